// The standard family: edge and action bars, labels, edits, panels, the additional controls
// (grid, shape, line, bevel, scroll box, check list box, splitter, control bar, value list
// editor, colour box, chart), the image, buttons, group boxes, shades and radio groups.
#pragma once

#include <vector>

#include "core/pictures.h"
#include "forms/list_controls.h"
#include "forms/nonvisual_components.h"

namespace ql {

// The edges are kept as one bit mask inside a set property object. The accessors only forward to
// that object, so the bar holds no second copy of the mask that could fall out of step.
class TRadEdgeBar : public TRadControl {
  // Repeats the class and its direct base from the line above; when a class is given another base,
  // both places have to change together.
  QL_CLASS(TRadEdgeBar, TRadControl)

 public:
  void ReadVclProperty(TVclProperty& Property) override;
  TRadEdgeBar();
  uint64_t GetEdgeBorders() const { return FEdgeBorders->GetBits(); }
  void SetEdgeBorders(uint64_t Value) { FEdgeBorders->SetBits(Value); }
  // Goes to SetDefaultBits, where SetEdgeBorders goes to SetBits: it says what counts as the
  // default, so that a kind of bar can have its own.
  void SetDefaultEdgeBorders(uint64_t Value) { FEdgeBorders->SetDefaultBits(Value); }

 private:
  // The accessors use this pointer without a test, so the constructor must have set it before any
  // of them is called. The same holds for the property and link pointers of the classes below.
  TSetProperty* FEdgeBorders;
};

// Adds only a constructor to the edge bar. The main menu bar and the tool bar below share it and
// differ from each other in nothing but the display name.
class TRadActionBar : public TRadEdgeBar {
  QL_CLASS(TRadActionBar, TRadEdgeBar)

 public:
  TRadActionBar();
};

class TRadActionMainMenuBar : public TRadActionBar {
  QL_CLASS(TRadActionMainMenuBar, TRadActionBar)

 public:
  WideString GetDisplayName() const override;
};

class TRadActionToolBar : public TRadActionBar {
  QL_CLASS(TRadActionToolBar, TRadActionBar)

 public:
  WideString GetDisplayName() const override;
};

class TRadLabel : public TRadCaptionControl {
  QL_CLASS(TRadLabel, TRadCaptionControl)

 public:
  // The answer is asked of TextSetsWidth at each call and not stored, so it cannot become stale
  // when the label's settings change.
  bool FitsWidthToText() const override { return TextSetsWidth(); }
  void ReadVclProperty(TVclProperty& Property) override;
  // The VB and .NET readers take the same parameter type, so only the method's name tells the two
  // sources apart. Support for a property in one reader does nothing for the other two.
  void ReadVbProperty(TRadProperty& Property) override;
  void ReadNetProperty(TRadProperty& Property) override;
  TRadLabel();
  WideString GetDisplayName() const override;
  AnsiString GetResourceType() const override { return "label"; }
  // The text link draws with the label's alignment, layout and accelerator setting.
  void Loaded() override;
  void AdjustSize() override;

  // The enum property holds a plain number and the cast does not check it, so only values of
  // TAlignment may be stored there. The other enum getters in these classes rely on the same rule.
  TAlignment GetAlignment() const { return static_cast<TAlignment>(FAlignment->GetValue()); }
  void SetAlignment(TAlignment Value) { FAlignment->SetValue(Value); }
  TTextLayout GetLayout() const { return static_cast<TTextLayout>(FLayout->GetValue()); }
  void SetLayout(TTextLayout Value) { FLayout->SetValue(Value); }
  bool GetShowAccelChar() const { return FShowAccelChar->GetValue(); }

 private:
  TEnumProperty* FAlignment;
  TEnumProperty* FLayout;
  TBooleanProperty* FShowAccelChar;
};

// A label with bevel settings. Alignment, layout and accelerator handling come from TRadLabel; the
// four bevel values have getters only, so outside code reads them here but cannot set them through
// this class.
class TRadStaticText : public TRadLabel {
  QL_CLASS(TRadStaticText, TRadLabel)

 public:
  void ReadVclProperty(TVclProperty& Property) override;
  TRadStaticText();
  WideString GetDisplayName() const override;

  uint64_t GetBevelEdges() const { return FBevelEdges->GetBits(); }
  TBevelCut GetBevelInner() const { return static_cast<TBevelCut>(FBevelInner->GetValue()); }
  TBevelKind GetBevelKind() const { return static_cast<TBevelKind>(FBevelKind->GetValue()); }
  TBevelCut GetBevelOuter() const { return static_cast<TBevelCut>(FBevelOuter->GetValue()); }

 private:
  TSetProperty* FBevelEdges;
  TEnumProperty* FBevelInner;
  TEnumProperty* FBevelKind;
  TEnumProperty* FBevelOuter;
};

// A text of links (the SysLink control): its text carries the links as <a>...</a>; it draws the
// text without them, the links' words underlined in the link colour.
class TRadLinkLabel : public TRadLabel {
  QL_CLASS(TRadLinkLabel, TRadLabel)

 public:
  TRadLinkLabel();
  WideString GetDisplayName() const override;
  // The text includes the link marks, which are not drawn, so a size taken from the raw text would
  // come out too large.
  void AdjustSize() override;

  // A run of the text between the link marks, in order.
  struct TRun {
    // If the word "here" is the link in "Click here now", the runs are "Click " and " now" with
    // Link false and "here" with Link true. Joined in order, they give the text as it is drawn.
    WideString Text;
    bool Link = false;
  };
  // The runs of a text with link marks ("<a href=...>", "</a>", the tag names in any case).
  static std::vector<TRun> Runs(const WideString& Text);
};

// Holds what the edits have in common: the read-only flag, the "edit" resource type, the sizing
// and the scroll bar query. Several of the edits below add no more than a display name, so a
// change here reaches them directly.
class TRadCustomEdit : public TRadWindowControl {
  QL_CLASS(TRadCustomEdit, TRadWindowControl)

 public:
  void ReadVclProperty(TVclProperty& Property) override;
  void ReadNetProperty(TRadProperty& Property) override;
  TRadCustomEdit();
  AnsiString GetResourceType() const override { return "edit"; }
  // The same number that TRadButton returns; changing one alone would alter how edits and buttons
  // rank against each other in a dialog.
  int GetDialogZOrder() const override { return 3; }
  void AdjustSize() override;
  // New virtual operation: the scroll bars the edit shows (a dialog's edit: those of its styles).
  virtual TScrollStyle GetScrollBars() const;

  bool GetReadOnly() const { return FReadOnly->GetValue(); }
  void SetReadOnly(bool Value) { FReadOnly->SetValue(Value); }

 private:
  // Private and not virtual, so derived edits cannot call or replace it; what they can override is
  // AdjustSize.
  void AdjustAsDialogControl();

  TBooleanProperty* FReadOnly;
};

class TRadEdit : public TRadCustomEdit {
  QL_CLASS(TRadEdit, TRadCustomEdit)

 public:
  WideString GetDisplayName() const override;
};

class TRadMemo : public TRadCustomEdit {
  QL_CLASS(TRadMemo, TRadCustomEdit)

 public:
  void ReadVclProperty(TVclProperty& Property) override;
  TRadMemo();
  WideString GetDisplayName() const override;
  AnsiString GetResourceType() const override { return "memo"; }
  // Replaces the base's answer with the memo's own property. A caller holding a TRadCustomEdit
  // pointer therefore gets the right scroll bars without knowing that it has a memo.
  TScrollStyle GetScrollBars() const override { return static_cast<TScrollStyle>(FScrollBars->GetValue()); }
  void AdjustSize() override;

 private:
  TEnumProperty* FScrollBars;
};

// Inherits the memo's scroll bar property, its sizing and also its "memo" resource type, so code
// that goes by the resource type cannot tell the two apart.
class TRadRichEdit : public TRadMemo {
  QL_CLASS(TRadRichEdit, TRadMemo)

 public:
  WideString GetDisplayName() const override;
};

class TRadButtonEdit : public TRadCustomEdit {
  QL_CLASS(TRadButtonEdit, TRadCustomEdit)

 public:
  WideString GetDisplayName() const override;
};

// The label's caption and colour are links and not plain properties. Their getters hand out the
// link itself, so a caller can change the label through it; the transparency is returned by value
// and can only be read.
class TRadLabeledEdit : public TRadCustomEdit {
  QL_CLASS(TRadLabeledEdit, TRadCustomEdit)

 public:
  void ReadVclProperty(TVclProperty& Property) override;
  TRadLabeledEdit();
  WideString GetDisplayName() const override;

  bool GetLabelTransparent() const { return FLabelTransparent->GetValue(); }
  TStringLink* GetLabelCaptionLink() const { return FLabelCaption; }
  TColorLink* GetLabelColorLink() const { return FLabelColor; }

 private:
  TBooleanProperty* FLabelTransparent;
  TStringLink* FLabelCaption;
  TColorLink* FLabelColor;
};

class TRadSpinEdit : public TRadCustomEdit {
  QL_CLASS(TRadSpinEdit, TRadCustomEdit)

 public:
  WideString GetDisplayName() const override;
};

class TRadUpDownEdit : public TRadCustomEdit {
  QL_CLASS(TRadUpDownEdit, TRadCustomEdit)

 public:
  WideString GetDisplayName() const override;
};

class TRadIPAddress : public TRadCustomEdit {
  QL_CLASS(TRadIPAddress, TRadCustomEdit)

 public:
  WideString GetDisplayName() const override;
  // No other control declared here overrides this. Code that draws edges has to ask the control
  // first, or the edges would be drawn twice.
  bool DrawsOwnEdges() const override { return true; }
};

class TRadCustomPanel : public TRadControl {
  QL_CLASS(TRadCustomPanel, TRadControl)

 public:
  void ReadVclProperty(TVclProperty& Property) override;
  TRadCustomPanel();
  AnsiString GetResourceType() const override { return "panel"; }
  // The chart derives from this class and does not override the answer, so it counts as a
  // container too.
  bool IsContainer() const override { return true; }
  void AdjustSize() override;

  TAlignment GetAlignment() const { return static_cast<TAlignment>(FAlignment->GetValue()); }
  TBevelCut GetBevelInner() const { return static_cast<TBevelCut>(FBevelInner->GetValue()); }
  TBevelCut GetBevelOuter() const { return static_cast<TBevelCut>(FBevelOuter->GetValue()); }
  int32_t GetBevelWidth() const { return FBevelWidth->GetValue(); }

 private:
  TEnumProperty* FAlignment;
  TEnumProperty* FBevelInner;
  TEnumProperty* FBevelOuter;
  TIntegerProperty* FBevelWidth;
};

class TRadPanel : public TRadCustomPanel {
  QL_CLASS(TRadPanel, TRadCustomPanel)

 public:
  TRadPanel();
  WideString GetDisplayName() const override;
  WideString GetDescription() const override;
};

class TRadGrid : public TRadWindowControl {
  QL_CLASS(TRadGrid, TRadWindowControl)

 public:
  void ReadVclProperty(TVclProperty& Property) override;
  TRadGrid();
  WideString GetDisplayName() const override;

  int32_t GetColCount() const { return FColCount->GetValue(); }
  void SetColCount(int32_t Value) { FColCount->SetValue(Value); }
  int32_t GetRowCount() const { return FRowCount->GetValue(); }
  void SetRowCount(int32_t Value) { FRowCount->SetValue(Value); }
  // A plain getter, unrelated to the edits' virtual of the same name: the grid derives from
  // TRadWindowControl beside TRadCustomEdit, so a call through an edit pointer never arrives here.
  TScrollStyle GetScrollBars() const { return static_cast<TScrollStyle>(FScrollBars->GetValue()); }
  void SetScrollBars(TScrollStyle Value) { FScrollBars->SetValue(Value); }
  // Sets the property's default where SetScrollBars sets its value; the two calls are not
  // interchangeable.
  void SetDefaultScrollBars(TScrollStyle Value) { FScrollBars->SetDefault(Value); }

 private:
  TIntegerProperty* FColCount;
  TIntegerProperty* FRowCount;
  TEnumProperty* FScrollBars;
};

class TRadShape : public TRadControl {
  QL_CLASS(TRadShape, TRadControl)

 public:
  void ReadVclProperty(TVclProperty& Property) override;
  TRadShape();
  WideString GetDisplayName() const override;
  TShapeType GetShape() const { return static_cast<TShapeType>(FShape->GetValue()); }

 private:
  TEnumProperty* FShape;
};

// Overrides only the VB reader and has no fields of its own; VCL and .NET properties go to the
// inherited readers.
class TRadLine : public TRadControl {
  QL_CLASS(TRadLine, TRadControl)

 public:
  void ReadVbProperty(TRadProperty& Property) override;
  TRadLine();
  WideString GetDisplayName() const override;
};

class TRadBevel : public TRadControl {
  QL_CLASS(TRadBevel, TRadControl)

 public:
  void ReadVclProperty(TVclProperty& Property) override;
  TRadBevel();
  WideString GetDisplayName() const override;
  TBevelStyle GetStyle() const { return static_cast<TBevelStyle>(FStyle->GetValue()); }

 private:
  TEnumProperty* FStyle;
};

// Does not override IsContainer as the panel does, so whether it can hold controls is decided by
// TRadWindowControl.
class TRadScrollBox : public TRadWindowControl {
  QL_CLASS(TRadScrollBox, TRadWindowControl)

 public:
  TRadScrollBox();
  WideString GetDisplayName() const override;
};

class TRadCheckListBox : public TRadCustomListBox {
  QL_CLASS(TRadCheckListBox, TRadCustomListBox)

 public:
  WideString GetDisplayName() const override;
};

class TRadSplitter : public TRadControl {
  QL_CLASS(TRadSplitter, TRadControl)

 public:
  TRadSplitter();
  WideString GetDisplayName() const override;
};

class TRadControlBar : public TRadControl {
  QL_CLASS(TRadControlBar, TRadControl)

 public:
  void ReadVclProperty(TVclProperty& Property) override;
  TRadControlBar();
  WideString GetDisplayName() const override;
  uint64_t GetBevelEdges() const { return FBevelEdges->GetBits(); }

 private:
  TSetProperty* FBevelEdges;
  TIntegerProperty* FRowSize;
  TBooleanProperty* FRowSnap;
};

class TRadValueListEditor : public TRadWindowControl {
  QL_CLASS(TRadValueListEditor, TRadWindowControl)

 public:
  // The base constructor has already run when this line is reached, so this size replaces any
  // default size set there. The colour box and the chart below count on the same order.
  TRadValueListEditor() { SetDefaultSize(306, 300); }
  WideString GetDisplayName() const override;
};

class TRadColorBox : public TRadCustomComboBox {
  QL_CLASS(TRadColorBox, TRadCustomComboBox)

 public:
  TRadColorBox() { SetDefaultSize(145, 22); }
  WideString GetDisplayName() const override;
};

class TRadChart : public TRadCustomPanel {
  QL_CLASS(TRadChart, TRadCustomPanel)

 public:
  TRadChart() { SetDefaultSize(400, 250); }
  WideString GetDisplayName() const override;
};

// Not related to TRadChart by inheritance: this one is a hidden component and that one a panel, so
// a cast from one to the other fails.
class TRadChartComponent : public TRadCustomHiddenComponent {
  QL_CLASS(TRadChartComponent, TRadCustomHiddenComponent)

 public:
  WideString GetDisplayName() const override;
};

class TRadImage : public TRadControl {
  QL_CLASS(TRadImage, TRadControl)

 public:
  void ReadVclProperty(TVclProperty& Property) override;
  void ReadNetProperty(TRadProperty& Property) override;
  TRadImage();
  WideString GetDisplayName() const override;
  AnsiString GetResourceType() const override { return "bitmap"; }

  bool GetCenter() const { return FCenter->GetValue(); }
  bool GetStretch() const { return FStretch->GetValue(); }
  // Hands out the link and not the picture, so the caller can reach whatever the link refers to;
  // SetPicture below replaces only its native picture.
  TPictureLink* GetPictureLink() const { return FPicture; }
  // The native picture of the Picture link.
  void SetPicture(const TQlPicture& Picture) { FPicture->SetNative(Picture); }

 private:
  TBooleanProperty* FCenter;
  TBooleanProperty* FStretch;
  TPictureLink* FPicture;
};

class TRadButton : public TRadCaptionControl {
  QL_CLASS(TRadButton, TRadCaptionControl)

 public:
  bool FitsWidthToText() const override { return TextSetsWidth(); }
  void ReadVclProperty(TVclProperty& Property) override;
  void ReadVbProperty(TRadProperty& Property) override;
  TRadButton();
  WideString GetDisplayName() const override;
  AnsiString GetResourceType() const override { return "button"; }
  int GetDialogZOrder() const override { return 3; }
  void AdjustSize() override;

  bool GetDefault() const { return FDefault->GetValue(); }
  void SetDefault(bool Value) { FDefault->SetValue(Value); }
  bool GetFlat() const { return FFlat->GetValue(); }
  // Flat has no ordinary setter here. This call changes the property's default, while SetDefault
  // and SetImage beside it change values; note that SetDefault sets the property called Default.
  void SetFlatDefault(bool Value) { FFlat->SetDefault(Value); }
  // Only a yes or no. The picture itself belongs to TRadPictureButton, which hands it out through
  // GetImageLink and GetGlyph.
  bool GetImage() const { return FImage->GetValue(); }
  void SetImage(bool Value) { FImage->SetValue(Value); }

 private:
  TBooleanProperty* FDefault;
  TBooleanProperty* FFlat;
  TBooleanProperty* FImage;
};

class TRadFlatButton : public TRadButton {
  QL_CLASS(TRadFlatButton, TRadButton)

 public:
  TRadFlatButton();
  WideString GetDisplayName() const override;
};

// The picture can come from two places, the button's kind or the Image link, and GetGlyph chooses
// between them. Drawing and measuring should both ask GetGlyph, or the room kept for the glyph may
// not match the one drawn.
class TRadPictureButton : public TRadButton {
  QL_CLASS(TRadPictureButton, TRadButton)

 public:
  void ReadVclProperty(TVclProperty& Property) override;
  void ReadNetProperty(TRadProperty& Property) override;
  TRadPictureButton();
  WideString GetDisplayName() const override;
  // A kind other than bkCustom brings its caption and two glyphs.
  void Loaded() override;
  // The glyph and the text placed side by side (or one above the other) by Layout, centred.
  void AdjustSize() override;

  TBitBtnKind GetKind() const { return static_cast<TBitBtnKind>(FKind->GetValue()); }
  TButtonLayout GetLayout() const { return static_cast<TButtonLayout>(FLayout->GetValue()); }
  int32_t GetNumGlyphs() const { return FNumGlyphs->GetValue(); }
  TPictureLink* GetImageLink() const { return FImageLink; }
  // The native picture of the Image link.
  void SetGlyph(const TQlPicture& Picture) { FImageLink->SetNative(Picture); }
  // The caption the kind shows when the button has no text of its own; empty for bkCustom.
  const WideString& GetKindCaption() const { return FKindCaption; }
  // The kind's picture for a kind other than bkCustom, else the Image link's; nullptr for none.
  const TGraphic* GetGlyph() const;

  // Results of the layout and not settings: both are 0 until AdjustSize has placed the glyph, so
  // they mean nothing before that, and a value written from outside lasts only until the next
  // layout.
  int32_t GlyphLeft = 0;
  int32_t GlyphTop = 0;

 private:
  TEnumProperty* FKind;
  TEnumProperty* FLayout;
  TIntegerProperty* FNumGlyphs;
  TPictureLink* FImageLink;
  WideString FKindCaption;
  // Owned by the button, unlike the property and link pointers above. A graphic taken from it must
  // not be used after the button is gone or the kind's picture has been replaced.
  std::unique_ptr<TQlPicture> FKindPicture;
};

class TRadSpeedButton : public TRadPictureButton {
  QL_CLASS(TRadSpeedButton, TRadPictureButton)

 public:
  // Runs after the picture button's constructor, so 23 by 22 replaces any default size set there.
  TRadSpeedButton() { SetDefaultSize(23, 22); }
  WideString GetDisplayName() const override;
};

class TRadGroupBox : public TRadControl {
  QL_CLASS(TRadGroupBox, TRadControl)

 public:
  TRadGroupBox();
  WideString GetDisplayName() const override;
  AnsiString GetResourceType() const override { return "groupbox"; }
  bool IsContainer() const override { return true; }
  void AdjustSize() override;
  // With a caption height of 16 and FrameTop at -1 the frame starts 8 below the top. A FrameTop of
  // 0 is a real position, the very top, which is why -1 and not 0 means unset.
  int32_t CaptionHeight = 0;
  // Where the frame starts below the top; -1: half the caption's height.
  int32_t FrameTop = -1;
};

class TRadShade : public TRadControl {
  QL_CLASS(TRadShade, TRadControl)

 public:
  TRadShade();
  WideString GetDisplayName() const override;
  bool IsContainer() const override { return true; }
  void AdjustSize() override;
};

// A group box of radio items; the items are text links kept in an "items" element.
class TRadRadioGroup : public TRadGroupBox {
  QL_CLASS(TRadRadioGroup, TRadGroupBox)

 public:
  void ReadVclProperty(TVclProperty& Property) override;
  TRadRadioGroup();
  WideString GetDisplayName() const override;
  // ReadFromTag is the counterpart: a change to the element's name or form has to be made in both,
  // or saved items are not found again.
  void WriteChildren(TQlXmlFile& XmlFile) const override;  // then "items"
  void ReadFromTag(const TQlXmlTag& Tag) override;
  void AdjustSize() override;

  int32_t GetColumns() const { return FColumns->GetValue(); }
  int32_t GetItemIndex() const { return FItemIndex->GetValue(); }
  // Cast to int to match the index that GetItem takes; valid indexes run from 0 to one less than
  // this.
  int GetItemCount() const { return static_cast<int>(FItems.size()); }
  TTextLink* GetItem(int Index) const;  // EListError outside the list
  // Finds an item by its name, where GetItem goes by position.
  TTextLink* FindOrCreateItem(const WideString& Name);

 private:
  TIntegerProperty* FColumns;
  TIntegerProperty* FItemIndex;
  // The order here is the item order that GetItem indexes. These are bare pointers, so clearing
  // the vector frees no link; the links have to be kept alive elsewhere.
  std::vector<TTextLink*> FItems;
};

}  // namespace ql
