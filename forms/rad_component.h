// The form component: the design-time image of one component of a localized form, with typed
// properties (remembered values), typed links (translated values), child components in
// z-order and the prefix that tells how it came into the form. Also the text link that carries
// a component's caption or text, and the registry of component classes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/fonts.h"
#include "document/links.h"
#include "document/typed_links.h"
#include "forms/graph.h"
#include "forms/typed_properties.h"
#include "forms/vcl_types.h"

namespace ql {

class TRadComponent;
class TRadAction;
class TRadForm;
class TRadProperty;
class TVclProperty;

// The string link of a component's caption or text; knows where its text lies inside the
// component (view pixels) and how it is drawn.
class TTextLink : public TStringLink {
  QL_CLASS(TTextLink, TStringLink)

 public:
  void Assign(const TQlObject& Source) override;  // then Alignment and Layout
  // Fires the change event, then measures and repaints where the component is shown.
  void Changed() override;

  TRadComponent* GetComponent() const;
  int32_t GetTextLeft() const;
  int32_t GetTextTop() const;
  int32_t GetTextRight() const { return GetTextLeft() + TextWidth; }
  int32_t GetTextBottom() const { return GetTextTop() + TextHeight; }
  // The font object may be shared by the Caption and Text links of a component.
  const std::shared_ptr<TValueFont>& GetFont() const { return FFont; }
  void SetFont(std::shared_ptr<TValueFont> Font) { FFont = std::move(Font); }
  void SetFont(std::unique_ptr<TValueFont> Font) { FFont = std::move(Font); }
  bool GetPainted() const { return Painted; }
  void SetPainted(bool Value) { Painted = Value; }
  // Width and height of the display text (height only, for word wrap); nothing without a look.
  void Measure();
  // The rectangle DrawText's Format computes for the display text from (0, 0, Width, Height):
  // the widest line's width and the bottom; 0 x 0 without a look.
  TSize MeasureIn(int32_t Width, int32_t Height, uint32_t Format);
  // Measured in Room by Format and set where a button places its label there (ButtonLabelRect);
  // answers that box.
  TRect PlaceButtonLabel(const TRect& Room, uint32_t Format);

  int32_t TextLeft = 0;
  int32_t TextTop = 0;
  int32_t TextWidth = 0;
  int32_t TextHeight = 0;
  uint8_t Alignment = 0;  // 0 left, 1 right, 2 centre
  uint8_t Layout = 0;     // 0 top, 1 centre, 2 bottom
  // The DrawText flags the component's window draws the text with in its box (alignment,
  // breaks, prefixes, tabs, ellipses), clipped to the component's client area only; 0: the
  // flags follow Alignment, Layout, WordWrap and ShowAccelChar.
  uint32_t WindowsFormat = 0;
  // The window clips its text to the text's box (an edit to its format rectangle), not to its
  // client area.
  bool ClipToBox = false;
  bool ShowAccelChar = true;
  bool Painted = true;
  bool WordWrap = false;
  TBrushStyle BrushStyle = bsClear;

 private:
  std::shared_ptr<TValueFont> FFont;
};

class TRadComponent : public TGraph {
  QL_CLASS(TRadComponent, TGraph)

 public:
  TRadComponent();
  ~TRadComponent() override;
  // After every constructor ran: the Caption link takes the Text link's brush style, font and
  // painted flag, which subclass constructors set.
  void Initialize() override;

  // Inherited slots.
  void Assign(const TQlObject& Source) override;  // then Excluded, Stale, Prefix
  void AddAttributes(TQlXmlAttributes& Attributes) const override;
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  WideString GetName() const override;
  bool IsDummy() const override { return Dummy; }
  WideString MakeLinkName(const WideString& Id, const WideString& Name) const override;
  void GetLinkClassName(AnsiString& ClassName, const WideString& Name) const override;
  void RowChanged(TRow* Row) override;
  void Loaded() override;
  void AddXliffAttributes(TQlXmlAttributes& Attributes) const override;
  void WriteXliffUnits(TXliffFile& Xliff) const override;
  void WriteXliff(TXliffFile& Xliff) const override;
  // The component commands: mapping, properties, the new status and the status submenu.
  void FillPopupMenu(TQlPopupMenu& Menu) override;
  int32_t GetLeft() const override;
  int32_t GetTop() const override;
  int32_t GetWidth() const override { return 28; }
  int32_t GetHeight() const override { return 28; }
  bool IsVisible() const override;
  void AdjustSize() override;
  void SetBounds(int32_t Left, int32_t Top, int32_t Width, int32_t Height) override;
  WideString WhyBoundsKept(TBoundsPart Part) const override;
  TRadComponent* AsComponent() override { return this; }
  const TRadComponent* AsComponent() const override { return this; }

  // New virtual operations, in slot order.
  virtual bool IsStored() const;
  virtual bool IsGeneric() const;
  // The class's name for the user; raises EAbstractError for a class that has none.
  virtual WideString GetDisplayName() const;
  virtual WideString GetDescription() const;
  virtual bool IsNonVisual() const;
  virtual bool IsForm() const;
  virtual bool IsFrame() const;
  virtual AnsiString GetResourceType() const;
  virtual void SetExcluded(bool Value);
  virtual void UpdateFromAction();
  virtual void CaptionChanged();
  virtual void TextChanged();
  // The readers of one parsed form-file property: the class's own table of names. A Delphi or
  // C++Builder property that the target refuses goes to ReadUnlocalizedVclProperty instead.
  virtual void ReadVclProperty(TVclProperty& Property);
  virtual void ReadUnlocalizedVclProperty(TVclProperty& Property);
  virtual void ReadVbProperty(TRadProperty& Property);
  virtual void ReadNetProperty(TRadProperty& Property);

  // Entry points of the form readers: the class's table, then the generic link.
  void ApplyVclProperty(TVclProperty& Property);
  void ApplyVbProperty(TRadProperty& Property);
  void ApplyNetProperty(TRadProperty& Property);
  // Sets the property's refused flag from the target's mapping; false for an excluded component.
  bool CanApplyProperty(TRadProperty& Property);
  bool NeedsGenericLink(TRadProperty& Property);
  void ApplyGenericLink(TRadProperty& Property);
  // The font parts of a component without font links of its own.
  void ApplyFontProperty(TVclProperty& Property);
  // While building: the character set follows the project language unless Font is a
  // fixed-charset font or the value names another script's set.
  void ApplyFontCharset(TVclProperty& Property, const TValueFont* Font);
  void ApplyFontColor(TRadProperty& Property, TFontColorLink& Link);
  void ApplyFontName(TRadProperty& Property, TFontNameLink& Link);
  void ApplyFontSize(TRadProperty& Property, TFontSizeLink& Link);
  void ApplyFontStyle(TVclProperty& Property, TFontStyleLink& Link);

  // Accessors.
  int32_t GetTag() const { return FTag->GetValue(); }
  void SetTag(int32_t Value) { FTag->SetValue(Value); }
  bool GetEnabled() const { return FEnabled->GetValue(); }
  void SetEnabled(bool Value) { FEnabled->SetValue(Value); }
  void SetEnabledDefault(bool Value) { FEnabled->SetDefault(Value); }
  const WideString& GetActionName() const { return FActionName->GetValue(); }
  void SetActionName(const WideString& Value) { FActionName->SetValue(Value); }
  bool GetExcluded() const { return FExcluded; }
  bool GetStale() const { return FStale; }
  void SetStale(bool Value) { FStale = Value; }
  TRadComponentPrefix GetPrefix() const { return FPrefix; }
  void SetPrefix(TRadComponentPrefix Value) { FPrefix = Value; }
  TRadAction* GetAction() const { return FAction; }
  void SetAction(TRadAction* Action);
  TTextLink* GetCaptionLink() const { return FCaption; }
  TTextLink* GetTextLinkField() const { return FText; }

  WideString GetDisplayText() const;
  WideString GetLocalizedText() const;
  void SetNativeText(const WideString& Value);
  void SetStoredText(const WideString& Value);
  // The Caption link unless it has no value, else the Text link.
  TTextLink* GetTextLink() const;
  WideString GetVisibleText() const;
  TRow* GetTextRow() const;
  bool IsTextUnchanged() const;
  // The character after the first single "&" of the visible text; 0 when there is none.
  WideChar GetAccelChar() const;
  TRadComponent* GetChildComponent(int Index) const;
  TRadComponent* FindChildComponent(const WideString& Name, const AnsiString& TypeName) const;
  TRadForm* GetForm();
  void RevertText();
  void RevertAll();
  // The owning target's mapping of the component's class, edited through the user interface.
  void MapComponent();
  // The component and the rows of its links take the status.
  void SetStatusWithRows(TRowStatus Value);
  // Option bits of the owning VCL or .NET binary target; 3 for every other target.
  uint8_t GetTargetFormOptions() const;
  TRadForm* FindFormByName(const WideString& Name) const;

  // Form inheritance.
  void MergeAncestor(TRadComponent& Ancestor);
  void MergeInlineFrames();
  void CopyAncestor(TRadComponent& Source);
  void UnmergeAncestor();

  bool Dummy = false;

 protected:
  // How the layout editor's messages name the component: its path, the form by its own name.
  WideString GetBoundsCaption() const;
  static const char16_t* BoundsPartName(TBoundsPart Part);

  // Creates a typed property or link of the class, named and attached to the component.
  template <class P>
  P* AddProperty(const char16_t* Name) { return AddItemProperty<P>(*this, Name); }
  TEnumProperty* AddEnumProperty(const char16_t* Name, const TTypeInfo& TypeInfo, int32_t Default) {
    return AddItemEnumProperty(*this, Name, TypeInfo, Default);
  }
  TSetProperty* AddSetProperty(const char16_t* Name, const TTypeInfo& TypeInfo, uint64_t Default) {
    return AddItemSetProperty(*this, Name, TypeInfo, Default);
  }
  TBooleanProperty* AddBooleanProperty(const char16_t* Name, bool Default) {
    return AddItemBooleanProperty(*this, Name, Default);
  }
  TIntegerProperty* AddIntegerProperty(const char16_t* Name, int32_t Default) {
    return AddItemIntegerProperty(*this, Name, Default);
  }
  template <class L>
  L* AddLink(const char16_t* Name) { return AddItemLink<L>(*this, Name); }

 private:
  TRadAction* FAction = nullptr;  // not owned
  bool FExcluded = false;
  bool FStale = false;
  TRadComponentPrefix FPrefix = cpObject;
  TIntegerProperty* FLeft;
  TStringProperty* FActionName;
  TBooleanProperty* FEnabled;
  TIntegerProperty* FTag;
  TIntegerProperty* FTop;
  TTextLink* FCaption;
  TTextLink* FText;
};

// FindChildComponent for a reader that looks up every component it reads and adds those it does
// not find: each parent's children are listed by name once, and the reader reports each child
// it adds, so that a form of many components is read in linear time. Valid while only the
// reader adds, renames or removes children of the parents it asks about.
class TChildComponentFinder {
 public:
  // The first child of Parent with that name and, unless TypeName is empty, that type.
  TRadComponent* Find(const TRadComponent& Parent, const WideString& Name, const AnsiString& TypeName);
  // Child, named, has just joined the end of Parent's children.
  void Added(const TRadComponent& Parent, TRadComponent& Child);
  void Clear() { FParents.clear(); }

 private:
  using TByName = std::unordered_map<WideString, std::vector<TRadComponent*>>;
  std::unordered_map<const TRadComponent*, TByName> FParents;
};

// Writes Links, each as its own element, inside one element Name; nothing when there are none.
// Components whose item links stay out of their ordinary links store them so.
void WriteListStartTag(TQlXmlFile& XmlFile, WideStringView Name);
void WriteListEndTag(TQlXmlFile& XmlFile);
template <class L>
void WriteLinkList(TQlXmlFile& XmlFile, WideStringView Name, const std::vector<L*>& Links) {
  if (Links.empty()) return;
  WriteListStartTag(XmlFile, Name);
  for (const L* Link : Links) Link->SaveToXml(XmlFile);
  WriteListEndTag(XmlFile);
}

// The item's link of class L named Name, marked used, or a new one that stays out of the
// item's ordinary links; either way it ends up in List.
template <class L>
L* ListLinkByName(TItem& Item, std::vector<L*>& List, const WideString& Name) {
  if (auto* Found = dynamic_cast<L*>(Item.FindLink(Name, &L::StaticClass()))) {
    Found->MarkUsed();
    if (std::find(List.begin(), List.end(), Found) == List.end()) List.push_back(Found);
    return Found;
  }
  L* Link = AddItemLink<L>(Item, Name.c_str());
  Link->SetStored(false);
  List.push_back(Link);
  return Link;
}

// Reads the children of Tag's first child element ListName that have a non-empty "name", each
// into the link ByName gives for that name.
void ReadLinkList(const TQlXmlTag& Tag, WideStringView ListName, const std::function<TLink*(const WideString&)>& ByName);

// Creates a component of a known class the way creation by name does.
template <class T>
std::unique_ptr<T> CreateComponent() { return QlCreate<T>(); }

// The registered component classes, in registration order (classes are not owned).
class TRadComponentFactory {
 public:
  // Raises "Component %s has allready been registered" for a class listed already.
  void Register(const TQlClass& ComponentClass);
  int GetCount() const { return static_cast<int>(FClasses.size()); }
  const TQlClass& GetClass(int Index) const { return *FClasses.at(static_cast<size_t>(Index)); }

 private:
  std::vector<const TQlClass*> FClasses;
};

// The process-wide registry, created by the first registration.
TRadComponentFactory& RadComponentFactory();
void ResetRadComponentFactory();
// Enters the class in the component registry and in the class-by-name registry.
void RegisterRadComponentClass(const TQlClass& ComponentClass);
template <class T>
void RegisterRadComponentClass() { RegisterRadComponentClass(T::StaticClass()); }

}  // namespace ql
