/*
 * Builds a form's component tree from the entries of a ".resx" document, helped by the component
 * tree a scanner has already read. A reader first makes the scanned components, then turns each
 * data entry into a typed property, hands it to the component it names, and finishes with menus,
 * temporaries and fonts. In build mode a second pass over the same document applies the entries
 * again and writes changed values back. Both passes share the form and a list of its components by
 * name, which is dropped at the end of each pass, before stale components are removed.
 */
#include <cmath>
#include <deque>
#include <map>
#include <unordered_map>

#include "core/fonts.h"
#include "core/str_utils.h"
#include "core/xml_tag.h"
#include "document/document.h"
#include "document/storage_targets.h"
#include "forms/control_variants.h"
#include "forms/list_view.h"
#include "forms/net_property.h"
#include "forms/nonvisual_components.h"
#include "forms/rad_menus.h"
#include "targets/dotnet-java-data/net_build.h"
#include "targets/dotnet-java-data/net_designer_scanner.h"
#include "targets/dotnet-java-data/net_nodes.h"
#include "targets/dotnet-java-data/net_targets.h"

namespace ql {

namespace {

// One enumeration type as the resource spells it. A name's position is the value handed to the
// property, and Default is the position taken when the text matches no name: "Right" as a
// HorizontalAlignment gives 2, an unknown text gives 1, Left.
struct TEnumTable {
  const char* Type;
  TNetValueKind Kind;
  std::vector<const char16_t*> Names;
  uint8_t Default;
};

const std::vector<TEnumTable>& EnumTables() {
  // The order of the names must not change, since positions go to the components and are turned
  // back into names when a value is written. Defaults count from zero: 8 is TopLeft, 3 is Top, and
  // 2 is Normal among the picture size modes.
  static const std::vector<TEnumTable> Tables = {
      {"System.Windows.Forms.ImeMode", nvkImeMode,
       {u"Inherit", u"NoControl", u"On", u"Off", u"Disable", u"Hiragana", u"Katakana", u"KatakanaHalf", u"AlphaFull",
        u"Alpha", u"HangulFull", u"Hangul"},
       0},
      {"System.Windows.Forms.RightToLeft", nvkReadingOrder, {u"Inherit", u"No", u"Yes"}, 0},
      {"System.Windows.Forms.HorizontalAlignment", nvkHorizontalAlignment, {u"Center", u"Left", u"Right"}, 1},
      {"System.Drawing.ContentAlignment", nvkContentAlignment,
       {u"BottomCenter", u"BottomLeft", u"BottomRight", u"MiddleCenter", u"MiddleLeft", u"MiddleRight", u"TopCenter",
        u"TopLeft", u"TopRight"},
       8},
      {"System.Windows.Forms.TabAlignment", nvkTabAlignment, {u"Bottom", u"Left", u"Right", u"Top"}, 3},
      {"System.Windows.Forms.PictureBoxSizeMode", nvkPictureSizeMode,
       {u"AutoSize", u"CenterImage", u"Normal", u"StretchImage", u"Zoom"}, 2},
  };
  return Tables;
}

// The result has at least one field, so callers may take field 0 unchecked: an empty text gives
// one empty field. Fields are trimmed and empty ones kept, so "a, ,b" split at the comma gives
// "a", "" and "b".
std::vector<WideString> SplitFields(WideStringView Text, WideChar Separator) {
  std::vector<WideString> Fields;
  size_t Start = 0;
  for (;;) {
    const size_t At = Text.find(Separator, Start);
    WideString Field(Text.substr(Start, At == WideStringView::npos ? WideStringView::npos : At - Start));
    WideTrimVar(Field);
    Fields.push_back(std::move(Field));
    if (At == WideStringView::npos) return Fields;
    Start = At + 1;
  }
}

// "16, 24" of points and sizes; a text that is no pair raises the conversion error.
std::pair<int32_t, int32_t> Pair(const WideString& Text) {
  const std::vector<WideString> Fields = SplitFields(Text, u',');
  if (Fields.size() != 2) throw EConvertError(u"'" + Text + u"' is not a valid pair of integers");
  return {StrToInt(Fields[0]), StrToInt(Fields[1])};
}

// The index that follows "Items" or "Nodes" in a property name ("Items1" or "Items.1"); 0 without.
int32_t ItemIndexOf(const AnsiString& PropName, const AnsiString& Rest) {
  // "Items" and "Nodes" are both five letters long. "Items12" gives 12 from its tail; "Items.3"
  // arrives as "Items" with Rest "3" and gives 3; a tail that is no number gives 0.
  AnsiString Digits = PropName.size() > 5 ? PropName.substr(5) : AnsiString();
  if (Digits.empty()) Digits = Rest;
  int32_t Index = 0;
  return TryStrToInt(Digits, Index) ? Index : 0;
}

// The nearest target at or above the node decides. A node below none of these targets, or no node
// at all, has its images read.
bool ScanImages(const TNode* Node) {
  for (; Node; Node = Node->GetParent()) {
    if (const auto* P = dynamic_cast<const TNetProjectTarget*>(Node)) return HasNetOption(P->Settings.Options, nboScanImages);
    if (const auto* R = dynamic_cast<const TNetResourceTarget*>(Node)) return HasNetOption(R->Settings.Options, nboScanImages);
    if (const auto* B = dynamic_cast<const TNetBinaryTarget*>(Node)) return HasNetOption(B->Settings.Options, nboScanImages);
    if (const auto* G = dynamic_cast<const TNetProjectGroupTarget*>(Node)) return HasNetOption(G->Settings.Options, nboScanImages);
  }
  return true;
}

// Reads one form. It keeps references to the form and the scanner, so both must outlive it, and
// the same reader may run Pass more than once.
class TNetFormReader {
 public:
  TNetFormReader(TNetForm& Form, const TNetScanner& Scanner, bool SourceProperties)
      : F(Form), S(Scanner), FSourceProperties(SourceProperties) {}

  // Returns the component of that name, or makes it; an empty name is the form itself. MapRequired
  // gives up when the target maps the type to no class, and CreateWithoutType lets a component of
  // unknown type be made as a default control. Parent counts for mapping the class and for a new
  // component; an existing one stays where it is.
  TRadComponent* FindOrCreate(const WideString& Name, const AnsiString& TypeName, TRadComponent* Parent,
                              bool MapRequired, bool CreateWithoutType) {
    if (Name.empty()) return &F;
    const TQlClass* Class = nullptr;
    if (auto* Target = dynamic_cast<TRadTarget*>(F.GetNode() ? F.GetNode()->GetTarget() : nullptr)) {
      bool Excluded = false;
      if (!TypeName.empty()) Class = Target->MapComponentClass(Parent, TypeName, Excluded);
    }
    if (MapRequired && !Class) return nullptr;
    TRadComponent* Existing = FindListed(Name);
    if (Existing) {
      Existing->MarkUsed();
      // An existing component is kept while it still fits. With another type name, a component of
      // a specific class is dropped, but a default control only when the new type maps to a
      // different class. With the same type name, it is dropped only when the mapped class has
      // changed.
      const bool IsDefault = &Existing->ClassType() == &TRadDefaultControl::StaticClass();
      bool Drop = false;
      if (Existing->GetTypeName() != TypeName)
        Drop = !IsDefault || (Class && Class != &Existing->ClassType());
      else if (Class && Class != &Existing->ClassType())
        Drop = true;
      if (Drop) {
        // The old component is marked, not deleted. Searches pass over stale components, so a
        // replacement of the same name can stand beside it until the form removes the stale ones.
        Existing->SetStale(true);
        Existing = nullptr;
      }
    }
    if (Existing) return Existing;
    if (TypeName.empty() && !CreateWithoutType) return nullptr;
    std::unique_ptr<TRadComponent> Created = QlCast<TRadComponent>((Class ? Class : &TRadDefaultControl::StaticClass())->Create());
    TRadComponent* Component = Created.get();
    Component->SetParent(Parent ? Parent : &F);
    Created.release();  // the parent owns it now
    Component->SetNode(F.GetNode());
    Component->SetName(Name);
    // Keeps the list in step with the tree; without this the next entry for the same name would
    // not find the component and would make a second one.
    if (FListed) FByName[Name].push_back(Component);
    Component->SetTypeName(TypeName);
    if (dynamic_cast<TRadMainMenu*>(Component) || dynamic_cast<TRadPopupMenu*>(Component)) Component->SetVisible(false);
    return Component;
  }

  // A name the scanner does not know has an empty type. FindOrCreate then maps no class and makes
  // a new component only if CreateWithoutType is set.
  AnsiString TypeOf(const WideString& Name) const {
    const TNetComponent* C = S.FindComponent(WideToUtf8(Name));
    return C ? C->TypeName : AnsiString();
  }

  // The scanned components, depth first below the component made for their parent; a
  // component that maps to no class ends its branch.
  void Structure(const TNetComponent& C, TRadComponent* Parent) {
    TRadComponent* Made = FindOrCreate(Utf8ToWide(C.Name), C.TypeName, Parent, true, true);
    if (!Made) return;
    for (int I = 0; I < C.Count(); ++I) Structure(*C.GetChild(I), Made);
  }

  void Structure() {
    for (int I = 0; I < S.GetComponentCount(); ++I) Structure(*S.GetComponent(I), &F);
  }

  // Values only the designer source holds (colours, list-view and border styles).
  void ApplySourceProperties() {
    for (int I = 0; I < S.GetPropertyCount(); ++I) {
      TNetSourceProperty& P = *S.GetProperty(I);
      // The name is the key by which the component is found, so it is not applied as a value.
      if (P.Kind == nvkNone || P.GetNameField() == "Name") continue;
      TRadComponent* Component = FindOrCreate(P.ComponentName, TypeOf(P.ComponentName), &F, false, true);
      if (!Component) continue;
      P.SetForm(&F);
      P.SetComponent(Component);
      // These property objects belong to the scanner and are applied again in a second pass, so
      // the handled state left by the first must be cleared.
      P.ClearHandled();
      Component->ApplyNetProperty(P);
    }
  }

  // With WriteBack off the entries are only read into the form; with it on they are applied again
  // and the values that come out are stored in the document.
  void Pass(TQlXmlTag& Root, bool WriteBack) {
    // Entries only ever turn these flags on, so each pass has to start with them off.
    F.Localizable = false;
    F.CompactFramework = false;
    // The scanned components come before the entries, so that an entry finds its component already
    // made with the right class and parent.
    Structure();
    const bool Images = ScanImages(F.GetNode());
    for (TQlXmlTag* E : Root.Children()) {
      if (!IsElementTag(*E)) continue;
      TQlXmlTag* Value = E->FindChild(u"value");
      const WideString Text = Value ? Value->ReadText() : WideString();
      if (E->Name() == u"resheader") {
        if (CompareFolded(E->Attributes().ReadString(u"name"), u"reader") == 0 && Text.find(u"System.CF.Design") != WideString::npos)
          F.CompactFramework = true;
        continue;
      }
      if (E->Name() != u"data") continue;
      ApplyEntry(*E, Value, Text, WriteBack, Images);
      // The localized copy keeps only the entries whose value changed.
      if (WriteBack && Value && Value->ReadText() == Text) E->Enabled = false;
    }
    Finish();
  }

  // Handles one data entry, named like "button1.Text", "$this.Text" or ">>button1.Parent". The
  // text is converted by the entry's type into a property, which is passed to the component; in a
  // writing pass the property is then turned back into text, so a change made to it while it was
  // applied reaches the document.
  void ApplyEntry(TQlXmlTag& Entry, TQlXmlTag* Value, const WideString& Text, bool WriteBack, bool Images) {
    TQlXmlTag* E = &Entry;
    {
      const WideString EntryName = E->Attributes().ReadString(u"name");
      if (EntryName == u"$this.Localizable" && Text == u"True") F.Localizable = true;
      // The mere presence of a form text entry marks the form localizable, even without a
      // Localizable entry.
      if (EntryName == u"$this.Text") F.Localizable = true;
      // The text is a type name followed by its assembly, and only the part before the first comma
      // is kept. A UserControl makes the form a frame, a plain Form changes nothing, and another
      // base type marks it as inherited.
      if (EntryName == u">>$this.Type") {
        F.BaseTypeName = SplitFields(Text, u',')[0];
        if (F.BaseTypeName == u"System.Windows.Forms.UserControl") {
          F.SetPrefix(cpInline);
          F.SetKind(fkFrame);
        } else if (F.BaseTypeName != u"System.Windows.Forms.Form") {
          F.SetPrefix(cpInherited);
        }
      }
      // The form checks above need only the entry's name and text; everything below works on the
      // value element.
      if (!Value) return;
      std::vector<WideString> Parts = SplitFields(EntryName, u'.');
      WideString Comp = Parts[0];
      bool Meta = false;
      // A leading ">>" marks a meta entry: ">>button1.Parent" splits into ">>button1" and
      // "Parent", and dropping two characters leaves "button1".
      if (Comp.starts_with(u">")) {
        Comp = Comp.size() > 2 ? Comp.substr(2) : WideString();
        Meta = true;
      }
      // FindOrCreate knows the form by an empty name, not by "$this".
      if (Comp == u"$this") Comp.clear();
      const AnsiString PropName = Parts.size() > 1 ? WideToUtf8(Parts[1]) : AnsiString();
      const AnsiString Rest = Parts.size() > 2 ? WideToUtf8(Parts[2]) : AnsiString();
      const std::vector<WideString> TypeFields = SplitFields(E->Attributes().ReadString(u"type"), u',');
      const AnsiString TypeName = WideToUtf8(TypeFields[0]);
      const WideString Mime = E->Attributes().ReadString(u"mimetype");
      // An entry name without a dot has no property, so it must not cause a component to be made.
      TRadComponent* Component = FindOrCreate(Comp, TypeOf(Comp), &F, false, !PropName.empty());
      if (!Component || PropName.empty()) return;
      Component->MarkUsed();
      if (Meta) {
        // Parents are set in the reading pass alone; the writing pass does not move components
        // back to where the resource had them.
        if (PropName == "Parent" && WriteBack == false) {
          const WideString ParentName = SplitFields(Text, u',')[0];
          TRadComponent* P = FindOrCreate(ParentName == u"$this" ? WideString() : ParentName, TypeOf(ParentName), &F, false, true);
          // An entry naming the component as its own parent is ignored, as it would close a loop
          // in the tree.
          if (P && P != Component) Component->SetParent(P);
        } else if (PropName == "ZOrder") {
          int32_t ZOrder = 0;
          Component->SetStoredZOrder(TryStrToInt(WideToUtf8(Text), ZOrder) ? ZOrder : 0);
        }
        return;
      }
      TNetProperty Property;
      Property.SetForm(&F);
      // A list-view column's values belong to its list view, which reads them as a column.
      TRadComponent* Owner = Component;
      if (auto* Column = dynamic_cast<TNetListViewColumn*>(Component))
        if (auto* View = dynamic_cast<TRadListView*>(Column->GetParent())) {
          Property.Column = Column;
          Property.ColumnIndex = Column->GetIndex();
          Owner = View;
        }
      Property.SetComponent(Owner);
      Property.SetName(PropName);
      // The type reads "type, assembly, Version=..., Culture=..., ...", so field 2 is the version
      // and field 3 the culture. The part after "=" is kept; without a "=" the search result plus
      // one wraps to 0 and the whole field stays.
      if (TypeFields.size() > 2) Property.VersionText = WideToUtf8(TypeFields[2].substr(TypeFields[2].find(u'=') + 1));
      if (TypeFields.size() > 3) {
        const WideString Culture = TypeFields[3].substr(TypeFields[3].find(u'=') + 1);
        Property.CultureText = Culture == u"neutral" ? AnsiString() : WideToUtf8(Culture);
      }
      bool Apply = true;
      bool Shortcut = false;
      bool NullFont = false;
      const TEnumTable* Enum = nullptr;
      // Enum stays null for a type outside the tables, and the branches below and the writing part
      // both rely on that.
      for (const TEnumTable& T : EnumTables())
        if (TypeName == T.Type) Enum = &T;
      if (TypeName == "System.Boolean") {
        Property.SetBooleanValue(Text == u"True");
      } else if (TypeName == "System.Char") {
        // The character is stored in the property but, with Apply off, not handed to the
        // component.
        Property.Text = Text.substr(0, 1);
        Apply = false;
      } else if (TypeName == "System.Byte" || TypeName == "System.Int16" || TypeName == "System.UInt16" ||
                 TypeName == "System.Int32" || TypeName == "System.UInt32" || TypeName == "System.Int64" ||
                 TypeName == "System.UInt64") {
        int64_t Number = 0;
        try {
          // stoll throws for a text that starts with no number and for one outside the signed
          // 64-bit range; both become the conversion error.
          Number = std::stoll(WideToUtf8(Text));
        } catch (const std::exception&) {
          throw EConvertError(u"'" + Text + u"' is not a valid integer value");
        }
        Property.SetAsInteger(Number);
      } else if (TypeName == "System.Single" || TypeName == "System.Double" || TypeName == "System.Decimal") {
        // Invariant text: "." is the separator whatever the system's locale says.
        char* End = nullptr;
        const AnsiString Narrow = WideToUtf8(Text);
        const double Number = std::strtod(Narrow.c_str(), &End);
        // The number must use up the whole text: "1.5" passes, while "1.5x" stops at the "x" and
        // raises the error.
        if (Narrow.empty() || *End) throw EConvertError(u"'" + Text + u"' is not a valid floating point value");
        Property.SetFloatValue(Number);
      } else if (TypeName == "System.Windows.Forms.Shortcut") {
        const uint16_t Key = TNetProperty::ShortCutFromText(Text);
        Property.SetAsInteger(Key);
        // A text that gives no key leaves the component's shortcut alone.
        Apply = Key != 0;
        Shortcut = true;
      } else if (Enum) {
        // Names are compared without regard to case, and a text that matches none keeps the
        // default.
        uint8_t Index = Enum->Default;
        for (size_t I = 0; I < Enum->Names.size(); ++I)
          if (CompareFolded(Text, Enum->Names[I]) == 0) Index = static_cast<uint8_t>(I);
        Property.SetEnumValue(Enum->Kind, Index);
      } else if (TypeName == "System.Drawing.Point") {
        const auto [X, Y] = Pair(Text);
        Property.SetPointValue({X, Y});
      } else if (TypeName == "System.Drawing.Size") {
        const auto [W, H] = Pair(Text);
        Property.SetSizeValue({W, H});
      } else if ((TypeName == "System.Resources.ResXNullRef" || TypeName == "System.Windows.Forms.Design.ResXNullRef") &&
                 PropName == "Font") {
        // An empty font stands for the null one, which lets the writing part notice when a real
        // font has taken its place.
        Property.SetFontValue(TValueFont());
        NullFont = true;
      } else if (TypeName == "System.Drawing.Font") {
        // A font entry of its own means the control no longer follows its parent's font.
        if (auto* Control = dynamic_cast<TRadControl*>(Component)) Control->SetParentFont(false);
        TValueFont Font;
        Font.SetNetFontString(Text);
        Property.SetFontValue(Font);
      } else if (TypeName == "System.Drawing.Icon" || TypeName == "System.Drawing.Bitmap") {
        // With image reading off the entry is left untouched, so in a writing pass its text is
        // unchanged and Pass disables it.
        if (!Images) return;
        // Base64 text in a resource is usually broken into indented lines; the property gets it as
        // one unbroken run.
        WideString Data = Text;
        RemoveWideSpaces(Data);
        Property.SetDataValue(WideToUtf8(Data));
      } else if (TypeName.empty() && (Mime == u"text/microsoft-urt/binary-serialized/base64" ||
                                      Mime == u"application/x-microsoft.net.object.binary.base64")) {
        WideString Data = Text;
        RemoveWideSpaces(Data);
        Property.SetDataValue(WideToUtf8(Data));
        if (PropName.starts_with("Items") || PropName.starts_with("Nodes")) {
          Property.ItemIndex = ItemIndexOf(PropName, Rest);
          Property.HasItemIndex = true;
        }
      } else if ((TypeName.empty() && Mime.empty()) || TypeName == "System.String") {
        if (Text.empty()) return;
        Property.SetAsText(Text);
        if (PropName.starts_with("Items")) {
          Property.ItemIndex = ItemIndexOf(PropName, Rest);
          Property.HasItemIndex = true;
        }
      } else {
        return;  // colours and other types are not read from the resource
      }
      // The exclusion is looked up by the type of the component the entry names, even when the
      // value goes to another owner, as a column's does to its list view.
      if (Apply && PropName != "Name" && !IsExcluded(*Component, PropName)) Owner->ApplyNetProperty(Property);
      if (!WriteBack) return;
      // Starting from the original text means a kind the switch does not convert counts as
      // unchanged.
      WideString Written = Text;
      switch (Property.Kind) {
        case nvkBoolean: Written = Property.GetBooleanValue() ? u"True" : u"False"; break;
        case nvkText: case nvkInteger: case nvkFloat: Written = Property.Text; break;
        case nvkPoint: Written = Utf8ToWide(std::to_string(Property.Point.X) + ", " + std::to_string(Property.Point.Y)); break;
        case nvkSize: Written = Utf8ToWide(std::to_string(Property.Size.cx) + ", " + std::to_string(Property.Size.cy)); break;
        case nvkFont:
          if (NullFont) {
            // A null font that got a real one becomes a font entry, when the type names the
            // version and culture that the new type can carry over.
            if (Property.Font && !Property.Font->GetName().empty() && TypeFields.size() > 3) {
              const bool Compact = TypeName == "System.Windows.Forms.Design.ResXNullRef";
              E->Attributes().WriteString(u"type", u"System.Drawing.Font, " + WideString(Compact ? u"System.CF.Drawing" : u"System.Drawing") +
                                                       u", " + TypeFields[2] + u", " + TypeFields[3] +
                                                       u", PublicKeyToken=b03f5f7f11d50a3a",
                                         false, {});
              Written = Property.Font->GetNetFontString();
            }
          } else if (Property.Font) {
            Written = Property.Font->GetNetFontString();
          }
          break;
        case nvkData: Written = Utf8ToWide(Property.GetDataValue()); break;
        default:
          // The index is held to the last name, so with three names an index of 5 would give the
          // third.
          if (Enum) Written = Enum->Names[std::min<size_t>(Property.GetEnumIndex(), Enum->Names.size() - 1)];
          break;
      }
      // A shortcut travels as a key number, so the text chosen above is replaced by the shortcut's
      // name. This has to follow the switch.
      if (Shortcut) Written = TNetProperty::ShortCutToText(static_cast<uint16_t>(Property.GetAsInteger()));
      if (Property.Kind == nvkFloat && Written != Text) {
        // Numbers that did not change keep their original spelling.
        const double Before = std::strtod(WideToUtf8(Text).c_str(), nullptr);
        if (std::fabs(Before - static_cast<double>(Property.GetFloatValue())) < 1e-12) Written = Text;
      }
      if (Property.Kind == nvkData) {
        // Both sides are compared without white space, so the line breaks of the original do not
        // count as a change and its layout survives.
        WideString Compact = Text;
        RemoveWideSpaces(Compact);
        if (Compact == Written) Written = Text;
      }
      if (Written != Text) Value->SetText(Written);
    }
  }

 // After the entries: menu items gathered into the form's menu, the list-view columns freed, fonts
  // handed down.
  void Finish() {
    // The order matters. Source properties come after the entries, so they win where both set a
    // value, and they still search the list of names, so they must be done before temporaries are
    // freed. Fonts come last, when the tree has its final shape.
    if (dynamic_cast<const TResxNetScanner*>(&S)) GatherMenuItems();
    if (FSourceProperties) ApplySourceProperties();
    FreeMarkedTemporaries(F);
    // The list may now hold pointers to freed components. Emptying it and clearing the flag makes
    // the next search list the tree afresh.
    FByName.clear();
    FListed = false;
    InheritFonts();
  }

 private:
  // The target's excluded properties list "type.property".
  bool IsExcluded(const TRadComponent& Component, const AnsiString& PropName) const {
    // The key is the component's full type name and the property, as in
    // "System.Windows.Forms.Button.Text". A target without a list excludes nothing.
    const TNetTargetFormSettings Settings = GetNetTargetSettings(F.GetNode() ? F.GetNode()->GetTarget() : nullptr);
    return Settings.ExcludedProperties && Settings.ExcludedProperties->IsExcluded(Component.GetTypeName() + "." + PropName);
  }

  // Without a designer source nothing says which menu holds which item: every item at the form's
  // top level goes into the form's main menu, else its first popup menu.
  void GatherMenuItems() {
    TRadMenu* Menu = nullptr;
    // Two loops, so that a main menu is preferred even when a popup menu stands before it among
    // the children.
    for (int I = 0; I < F.GetChildCount() && !Menu; ++I) Menu = dynamic_cast<TRadMainMenu*>(F.GetChild(I));
    for (int I = 0; I < F.GetChildCount() && !Menu; ++I) Menu = dynamic_cast<TRadPopupMenu*>(F.GetChild(I));
    if (!Menu) return;
    // The items are collected first because moving one to the menu takes it out of the form's
    // children and would upset the running index. Menus are left out, which keeps the chosen menu
    // from becoming its own parent.
    std::vector<TRadMenuItem*> Items;
    for (int I = 0; I < F.GetChildCount(); ++I)
      if (auto* Item = dynamic_cast<TRadMenuItem*>(F.GetChild(I)); Item && !dynamic_cast<TRadMenu*>(Item)) Items.push_back(Item);
    for (TRadMenuItem* Item : Items) Item->SetParent(Menu);
  }

  static void FreeMarkedTemporaries(TGraph& Root) {
    // Runs from the last child to the first, so that deleting one does not shift those still to be
    // visited.
    for (int I = Root.GetChildCount() - 1; I >= 0; --I) {
      TGraph* Child = Root.GetChild(I);
      if (auto* Temporary = dynamic_cast<TRadTemporaryComponent*>(Child); Temporary && Temporary->RemovalMark)
        delete Temporary;
      else
        FreeMarkedTemporaries(*Child);
    }
  }

  // A control whose resource names no font shows its parent's; the form's own default is the
  // designer's "Microsoft Sans Serif", 8 points.
  void InheritFonts() {
    TValueFont FormFont;
    bool FormFontKnown = false;
    for (int I = 0; I < F.GetChildCount(); ++I) {
      auto* Control = dynamic_cast<TRadControl*>(F.GetChild(I));
      if (!Control) continue;
      // The form's font is settled at the first control found, so a form without controls at its
      // top level does not get the default font.
      if (!FormFontKnown) {
        if (const TValueFont* Native = F.GetNativeFont()) FormFont.Assign(*Native);
        if (FormFont.GetName().empty()) {
          FormFont.SetName(u"Microsoft Sans Serif");
          FormFont.SetSize(8);
          F.SetNativeFont(FormFont);
        }
        FormFontKnown = true;
      }
      InheritFont(*Control, FormFont);
    }
  }

  // A font without a name counts as none and is replaced by the parent's whole font, size
  // included. The resulting font is what the children inherit: a label without a font, in a panel
  // set to Tahoma, gets Tahoma and not the form's font.
  static void InheritFont(TRadControl& Control, const TValueFont& ParentFont) {
    TValueFont Font;
    if (const TValueFont* Native = Control.GetNativeFont()) Font.Assign(*Native);
    if (Font.GetName().empty()) {
      Font.Assign(ParentFont);
      Control.SetNativeFont(Font);
    }
    for (int I = 0; I < Control.GetChildCount(); ++I)
      if (auto* Child = dynamic_cast<TRadControl*>(Control.GetChild(I))) InheritFont(*Child, Font);
  }

  // Depth first, each component before its children, so the first match in tree order wins. A
  // stale component is skipped with everything below it.
  static TRadComponent* Find(TGraph& Root, const WideString& Name) {
    for (int I = 0; I < Root.GetChildCount(); ++I) {
      auto* Child = dynamic_cast<TRadComponent*>(Root.GetChild(I));
      if (!Child || Child->GetStale()) continue;
      if (Child->GetNameField() == Name) return Child;
      if (TRadComponent* Deeper = Find(*Child, Name)) return Deeper;
    }
    return nullptr;
  }

  // Find through the components listed by name: the list is made at the first search and the
  // reader adds each component it makes, so that a form of many components is read in linear
  // time. A name several components share is searched in the tree, for the first of them.
  TRadComponent* FindListed(const WideString& Name) {
    if (!FListed) {
      List(F);
      FListed = true;
    }
    const auto Named = FByName.find(Name);
    if (Named == FByName.end()) return nullptr;
    TRadComponent* Found = nullptr;
    for (TRadComponent* Component : Named->second) {
      // The list is not updated when a component is marked stale or moved, so each candidate is
      // checked against the tree as it now is.
      if (!Reachable(*Component, Name)) continue;
      // A second valid candidate means the list cannot tell which comes first in the tree, so the
      // tree search decides.
      if (Found) return Find(F, Name);
      Found = Component;
    }
    return Found;
  }

  // Stale components are listed too; Reachable sorts them out at each search.
  void List(TGraph& Root) {
    for (int I = 0; I < Root.GetChildCount(); ++I)
      if (auto* Child = dynamic_cast<TRadComponent*>(Root.GetChild(I))) {
        FByName[Child->GetNameField()].push_back(Child);
        List(*Child);
      }
  }

  // Would Find meet the component under that name: below the form through components none of
  // which is stale?
  bool Reachable(const TRadComponent& Component, const WideString& Name) const {
    if (Component.GetNameField() != Name) return false;
    // Walks up to the form. A component cut off from it ends at a null parent, where the cast
    // gives null and the answer is no.
    for (const TGraph* G = &Component; G != &F; G = G->GetParent()) {
      const auto* C = dynamic_cast<const TRadComponent*>(G);
      if (!C || C->GetStale()) return false;
    }
    return true;
  }

  TNetForm& F;
  const TNetScanner& S;
  bool FSourceProperties;
  // Holds pointers the tree owns, valid only within one pass. A name can have several entries, as
  // when a stale component and its replacement share it.
  std::unordered_map<WideString, std::vector<TRadComponent*>> FByName;
  bool FListed = false;
};

}  // namespace

// A component brought to the front lets the next child slide into its place, which the
// following index passes over: the order comes from one pass over a queue of the children not
// yet passed over, and is set at once.
void BringComponentsToFrontInTurn(TGraph& Form) {
  // Four components A, B, C, D come out as B, D, C, A: A goes to the back and B is passed over, C
  // goes to the back and D is passed over, then A goes behind C and C is taken, and A is left.
  std::deque<TGraph*> Ahead;
  for (int I = 0; I < Form.GetChildCount(); ++I) Ahead.push_back(Form.GetChild(I));
  std::vector<TGraph*> Order;
  Order.reserve(Ahead.size());
  while (!Ahead.empty()) {
    TGraph* Child = Ahead.front();
    Ahead.pop_front();
    // A child that is no component is passed over where it stands, and the last one left has no
    // neighbour to take its place.
    if (dynamic_cast<TRadComponent*>(Child) && !Ahead.empty()) {
      Ahead.push_back(Child);  // to the front, and the next child takes its place
      Child = Ahead.front();
      Ahead.pop_front();
    }
    Order.push_back(Child);
  }
  Form.SetChildOrder(Order);
}

void BuildNetFormFromResources(TNetForm& Form, TQlXmlTag& ResxRoot, const TQlXmlTag* BaseRoot, const WideString& Name) {
  // A designer source counts only when its language is known, its path is set and the file is
  // stored; otherwise the scanner works from the resource.
  const bool HasSource = Form.SourceLanguage != 0 && !Form.SourceFile.empty() && StoredFileExists(Form.SourceFile);
  std::unique_ptr<TNetScanner> Scanner = CreateNetScanner(Form.SourceLanguage, HasSource);
  // With a base document the scanner gets that one, while the entries still come from ResxRoot;
  // source properties are then not applied.
  Scanner->Scan(Form.SourceFile, BaseRoot ? BaseRoot : &ResxRoot);
  TNetFormReader Reader(Form, *Scanner, HasSource && !BaseRoot);
  Form.SetName(Name);
  Form.SetTypeName(WideToUtf8(Name));
  Reader.Pass(ResxRoot, false);
  // Stale components go before Loaded, so the form finishes loading with only the components that
  // replaced them. The reader holds no pointers to them by now, as its pass has emptied the list.
  Form.RemoveStaleComponents();
  Form.MarkUsed();
  Form.Loaded();
  const TDocument* Document = Form.GetNode() ? Form.GetNode()->GetDocument() : nullptr;
  // Writing back changes the caller's document, so it is done only in build mode, and after
  // Loaded, so that the components are complete when they get the values again.
  if (Document && Document->GetProcessMode() == pmBuild) Reader.Pass(ResxRoot, true);
  BringComponentsToFrontInTurn(Form);
}

}  // namespace ql
