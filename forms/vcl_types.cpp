/*
 * Supplies the value names of the component enumerations, the run-time descriptions built on them,
 * and the copying, comparing and XML storage of pens and brushes. A description holds a pointer to
 * a function that returns a name list, so control goes from the description through that pointer
 * to the names, and a list is built only when first asked for. Lists and descriptions are
 * function-local statics: one object per function, constant after construction and shared by its
 * callers. Pens and brushes bypass the descriptions and pass their name lists straight to the
 * attribute reader and writer, where both sides must agree on the default that an absent attribute
 * stands for.
 */
#include "forms/vcl_types.h"

#include "core/enum_names.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "forms/forms_strings.h"

namespace ql {

// Declared [[noreturn]] in the header, so callers may end a value-returning function with this
// call. It must therefore leave by exception on every path; returning normally would be undefined
// behaviour.
void AbstractError() { throw EAbstractError(res::SFormsAbstractError); }

// Defines a file-local accessor for one name list. The static inside the function is constructed
// on the first call, so code running during start-up of another translation unit can call it
// without depending on initialization order. The variadic part carries the commas between the
// names.
#define QL_ENUM_NAMES(Func, ...)             \
  static const TEnumNames& Func() {          \
    static const TEnumNames Names{__VA_ARGS__}; \
    return Names;                            \
  }

// A name's position is the ordinal of its enumerator, so each list must follow the declaration
// order in the header: "alClient" stands sixth and belongs to ordinal 5. Insert or move a name
// only together with its enumerator. The lists for TLeftRight and TBorderStyle are shorter because
// those types are subranges; ordinal 2, taCenter, has no name in the former.
QL_ENUM_NAMES(AlignNames, "alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom")
QL_ENUM_NAMES(AlignmentNames, "taLeftJustify", "taRightJustify", "taCenter")
QL_ENUM_NAMES(LeftRightNames, "taLeftJustify", "taRightJustify")
QL_ENUM_NAMES(TextLayoutNames, "tlTop", "tlCenter", "tlBottom")
QL_ENUM_NAMES(BevelCutNames, "bvNone", "bvLowered", "bvRaised", "bvSpace")
QL_ENUM_NAMES(BevelEdgeNames, "beLeft", "beTop", "beRight", "beBottom")
QL_ENUM_NAMES(BevelKindNames, "bkNone", "bkTile", "bkSoft", "bkFlat")
QL_ENUM_NAMES(BevelStyleNames, "bsLowered", "bsRaised")
QL_ENUM_NAMES(BorderStyleNames, "bsNone", "bsSingle")
QL_ENUM_NAMES(FormBorderStyleNames, "bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin")
QL_ENUM_NAMES(StaticBorderStyleNames, "sbsNone", "sbsSingle", "sbsSunken")
QL_ENUM_NAMES(BorderIconNames, "biSystemMenu", "biMinimize", "biMaximize", "biHelp")
QL_ENUM_NAMES(ScrollStyleNames, "ssNone", "ssHorizontal", "ssVertical", "ssBoth")
QL_ENUM_NAMES(ShapeTypeNames, "stRectangle", "stSquare", "stRoundRect", "stRoundSquare", "stEllipse", "stCircle")
QL_ENUM_NAMES(EdgeBorderNames, "ebLeft", "ebTop", "ebRight", "ebBottom")
QL_ENUM_NAMES(TabStyleNames, "tsTabs", "tsButtons", "tsFlatButtons")
QL_ENUM_NAMES(TabPositionNames, "tpTop", "tpBottom", "tpLeft", "tpRight")
QL_ENUM_NAMES(ViewStyleNames, "vsIcon", "vsSmallIcon", "vsList", "vsReport")
QL_ENUM_NAMES(ToolButtonStyleNames, "tbsButton", "tbsCheck", "tbsDropDown", "tbsSeparator", "tbsDivider")
QL_ENUM_NAMES(StatusPanelBevelNames, "pbNone", "pbLowered", "pbRaised")
QL_ENUM_NAMES(StatusPanelStyleNames, "psText", "psOwnerDraw")
QL_ENUM_NAMES(HeaderStyleNames, "hsButtons", "hsFlat")
QL_ENUM_NAMES(ComboBoxStyleNames, "csDropDown", "csSimple", "csDropDownList", "csOwnerDrawFixed",
              "csOwnerDrawVariable")
QL_ENUM_NAMES(ScrollBarKindNames, "sbHorizontal", "sbVertical")
QL_ENUM_NAMES(NavigateBtnNames, "nbFirst", "nbPrior", "nbNext", "nbLast", "nbInsert", "nbDelete", "nbEdit",
              "nbPost", "nbCancel", "nbRefresh")
QL_ENUM_NAMES(MPBtnTypeNames, "btPlay", "btPause", "btStop", "btNext", "btPrev", "btStep", "btBack", "btRecord",
              "btEject")
QL_ENUM_NAMES(TrackBarOrientationNames, "trHorizontal", "trVertical")
QL_ENUM_NAMES(TickMarkNames, "tmBottomRight", "tmTopLeft", "tmBoth")
QL_ENUM_NAMES(TickStyleNames, "tsNone", "tsAuto", "tsManual")
QL_ENUM_NAMES(ProgressBarOrientationNames, "pbHorizontal", "pbVertical")
QL_ENUM_NAMES(PageScrollerOrientationNames, "soHorizontal", "soVertical")
QL_ENUM_NAMES(BitBtnKindNames, "bkCustom", "bkOK", "bkCancel", "bkHelp", "bkYes", "bkNo", "bkClose", "bkAbort",
              "bkRetry", "bkIgnore", "bkAll")
QL_ENUM_NAMES(ButtonLayoutNames, "blGlyphLeft", "blGlyphRight", "blGlyphTop", "blGlyphBottom")
QL_ENUM_NAMES(BackgroundImageModeNames, "bimTile", "bimCenter", "bimStretch")
QL_ENUM_NAMES(FormKindNames, "fkForm", "fkDataModule", "fkFrame", "fkReport")
QL_ENUM_NAMES(RadShapeKindNames, "skBlack", "skGray", "skWhite", "skEtched")

#undef QL_ENUM_NAMES

const TEnumNames& PenStyleNames() {
  static const TEnumNames Names{"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear", "psInsideFrame"};
  return Names;
}
// The lists from PenStyleNames to QRBandTypeNames are written out because the macro makes its
// functions static, while these are declared in the header for use elsewhere. The order rule is
// the same: "pmCopy" at index 4 matches pmCopy = 4.
const TEnumNames& PenModeNames() {
  static const TEnumNames Names{"pmBlack", "pmWhite", "pmNop", "pmNot", "pmCopy", "pmNotCopy",
                                "pmMergePenNot", "pmMaskPenNot", "pmMergeNotPen", "pmMaskNotPen", "pmMerge",
                                "pmNotMerge", "pmMask", "pmNotMask", "pmXor", "pmNotXor"};
  return Names;
}
const TEnumNames& BrushStyleNames() {
  static const TEnumNames Names{"bsSolid", "bsClear", "bsHorizontal", "bsVertical",
                                "bsFDiagonal", "bsBDiagonal", "bsCross", "bsDiagCross"};
  return Names;
}
const TEnumNames& RadComponentPrefixNames() {
  static const TEnumNames Names{"cpObject", "cpInherited", "cpInline", "cpCopied"};
  return Names;
}
const TEnumNames& RadDefaultKindNames() {
  static const TEnumNames Names{"rdkControl", "rdkFrame"};
  return Names;
}
// Serves two routes: direct callers through the header, and the TQRBandType description below,
// which takes this function's address. A change to the list reaches both.
const TEnumNames& QRBandTypeNames() {
  static const TEnumNames Names{"rbTitle",       "rbPageHeader",  "rbDetail",       "rbPageFooter",
                                "rbSummary",     "rbGroupHeader", "rbGroupFooter",  "rbSubDetail",
                                "rbColumnHeader", "rbOverlay",    "rbChild"};
  return Names;
}

// Stores the address of the names function instead of calling it, so creating a description
// doesn't build the list. The size is 0 because only sets carry one.
#define QL_ENUM_TYPE(Func, TypeName, NamesFunc)                               \
  const TTypeInfo& Func() {                                                   \
    static const TTypeInfo Info{TypeName, tkEnumeration, &NamesFunc, 0};      \
    return Info;                                                              \
  }
// The names are those of the set's elements, one bit each, and Size is the bytes needed for those
// bits. It is given by hand: four edges fit in 1 byte, while nine player buttons or ten navigator
// buttons need 2. Adding a ninth element to a 1-byte set means raising its size here too.
#define QL_SET_TYPE(Func, TypeName, NamesFunc, Size)                          \
  const TTypeInfo& Func() {                                                   \
    static const TTypeInfo Info{TypeName, tkSet, &NamesFunc, Size};           \
    return Info;                                                              \
  }

// The quoted text is the type's name as the description reports it and may differ from the
// function's: TypeInfoNavigateButtons describes "TNavButtonSet". TLeftRight and TBorderStyle have
// descriptions of their own although the header declares no separate enum for them, which keeps
// their narrower range of names.
QL_ENUM_TYPE(TypeInfoAlign, "TAlign", AlignNames)
QL_ENUM_TYPE(TypeInfoAlignment, "TAlignment", AlignmentNames)
QL_ENUM_TYPE(TypeInfoLeftRight, "TLeftRight", LeftRightNames)
QL_ENUM_TYPE(TypeInfoTextLayout, "TTextLayout", TextLayoutNames)
QL_ENUM_TYPE(TypeInfoBevelCut, "TBevelCut", BevelCutNames)
QL_SET_TYPE(TypeInfoBevelEdges, "TBevelEdges", BevelEdgeNames, 1)
QL_ENUM_TYPE(TypeInfoBevelKind, "TBevelKind", BevelKindNames)
QL_ENUM_TYPE(TypeInfoBevelStyle, "TBevelStyle", BevelStyleNames)
QL_ENUM_TYPE(TypeInfoBorderStyle, "TBorderStyle", BorderStyleNames)
QL_ENUM_TYPE(TypeInfoFormBorderStyle, "TFormBorderStyle", FormBorderStyleNames)
QL_ENUM_TYPE(TypeInfoStaticBorderStyle, "TStaticBorderStyle", StaticBorderStyleNames)
QL_SET_TYPE(TypeInfoBorderIcons, "TBorderIcons", BorderIconNames, 1)
QL_ENUM_TYPE(TypeInfoScrollStyle, "TScrollStyle", ScrollStyleNames)
QL_ENUM_TYPE(TypeInfoShapeType, "TShapeType", ShapeTypeNames)
QL_SET_TYPE(TypeInfoEdgeBorders, "TEdgeBorders", EdgeBorderNames, 1)
QL_ENUM_TYPE(TypeInfoTabStyle, "TTabStyle", TabStyleNames)
QL_ENUM_TYPE(TypeInfoTabPosition, "TTabPosition", TabPositionNames)
QL_ENUM_TYPE(TypeInfoViewStyle, "TViewStyle", ViewStyleNames)
QL_ENUM_TYPE(TypeInfoToolButtonStyle, "TToolButtonStyle", ToolButtonStyleNames)
QL_ENUM_TYPE(TypeInfoStatusPanelBevel, "TStatusPanelBevel", StatusPanelBevelNames)
QL_ENUM_TYPE(TypeInfoStatusPanelStyle, "TStatusPanelStyle", StatusPanelStyleNames)
QL_ENUM_TYPE(TypeInfoHeaderStyle, "THeaderStyle", HeaderStyleNames)
QL_ENUM_TYPE(TypeInfoComboBoxStyle, "TComboBoxStyle", ComboBoxStyleNames)
QL_ENUM_TYPE(TypeInfoScrollBarKind, "TScrollBarKind", ScrollBarKindNames)
QL_ENUM_TYPE(TypeInfoQRBandType, "TQRBandType", QRBandTypeNames)
QL_SET_TYPE(TypeInfoNavigateButtons, "TNavButtonSet", NavigateBtnNames, 2)
QL_SET_TYPE(TypeInfoButtonSet, "TButtonSet", MPBtnTypeNames, 2)
QL_ENUM_TYPE(TypeInfoTrackBarOrientation, "TTrackBarOrientation", TrackBarOrientationNames)
QL_ENUM_TYPE(TypeInfoTickMark, "TTickMark", TickMarkNames)
QL_ENUM_TYPE(TypeInfoTickStyle, "TTickStyle", TickStyleNames)
QL_ENUM_TYPE(TypeInfoProgressBarOrientation, "TProgressBarOrientation", ProgressBarOrientationNames)
QL_ENUM_TYPE(TypeInfoPageScrollerOrientation, "TPageScrollerOrientation", PageScrollerOrientationNames)
QL_ENUM_TYPE(TypeInfoBitBtnKind, "TBitBtnKind", BitBtnKindNames)
QL_ENUM_TYPE(TypeInfoButtonLayout, "TButtonLayout", ButtonLayoutNames)
QL_ENUM_TYPE(TypeInfoBackgroundImageMode, "TBackgroundImageMode", BackgroundImageModeNames)
QL_ENUM_TYPE(TypeInfoFormKind, "TFormKind", FormKindNames)
QL_ENUM_TYPE(TypeInfoRadDefaultKind, "TRadDefaultKind", RadDefaultKindNames)
QL_ENUM_TYPE(TypeInfoRadShapeKind, "TRadShapeKind", RadShapeKindNames)

#undef QL_ENUM_TYPE
#undef QL_SET_TYPE

// --- pen and brush ---

void TPen::Assign(const TQlObject& Source) {
  // The pointer form of dynamic_cast gives null for an object that isn't a pen, so a foreign
  // source changes no field here and falls through to the base class. A new field must be added to
  // this copy, to Equals, and to Write and Read.
  if (const auto* Pen = dynamic_cast<const TPen*>(&Source)) {
    Color = Pen->Color;
    Mode = Pen->Mode;
    Style = Pen->Style;
    Width = Pen->Width;
    return;
  }
  // Reached only when the source isn't a TPen; the base class decides what happens then.
  TQlObject::Assign(Source);
}

bool TPen::Equals(const TQlObject& Obj) const {
  const auto* Pen = dynamic_cast<const TPen*>(&Obj);
  // The null test comes first and short-circuits, so an object of another class compares unequal
  // without its fields being touched.
  return Pen && Pen->Color == Color && Pen->Mode == Mode && Pen->Style == Style && Pen->Width == Width;
}

void TPen::Write(TQlXmlFile& XmlFile) const {
  TQlXmlAttributes Attributes;
  // Written without a default because Read leaves Color as it is when the attribute is absent;
  // omitting any colour here would let the reading pen keep its previous one.
  Attributes.InsertString(u"color", AsciiToWide(ColorToString(Color)));
  // The omitted values are not those of a new pen. A new pen has pmCopy and width 1, so both are
  // written, while its psSolid style is left out. The defaults given here must equal the ones in
  // Read, or an omitted value would come back as a different one.
  Attributes.WriteEnum(u"mode", &PenModeNames(), Mode, true, pmBlack);
  Attributes.WriteEnum(u"style", &PenStyleNames(), Style, true, psSolid);
  Attributes.WriteInteger(u"width", Width, true, 0);
  XmlFile.WriteEmptyElement(u"pen", &Attributes);
}

void TPen::Read(const TQlXmlTag& Tag) {
  const TQlXmlAttributes& A = Tag.Attributes();
  // Find yields null for a missing attribute, and the current colour then stays. Reading into a
  // used pen can thus keep its old colour, whereas the other three fields are overwritten in any
  // case.
  if (const TQlXmlAttribute* C = A.Find(u"color")) Color = StringToColor(WideToAscii(C->GetValue()));
  // A tag without "mode" gives pmBlack, even though a freshly constructed pen has pmCopy; likewise
  // a missing "width" gives 0, not 1. These fallbacks mirror what Write leaves out.
  Mode = static_cast<TPenMode>(A.ReadEnum(u"mode", &PenModeNames(), pmBlack));
  Style = static_cast<TPenStyle>(A.ReadEnum(u"style", &PenStyleNames(), psSolid));
  Width = static_cast<int32_t>(A.ReadInteger(u"width", 0));
}

void TBrush::Assign(const TQlObject& Source) {
  // Works as in TPen::Assign: both fields are copied from another brush, and any other source goes
  // to the base class.
  if (const auto* Brush = dynamic_cast<const TBrush*>(&Source)) {
    Color = Brush->Color;
    Style = Brush->Style;
    return;
  }
  TQlObject::Assign(Source);
}

bool TBrush::Equals(const TQlObject& Obj) const {
  const auto* Brush = dynamic_cast<const TBrush*>(&Obj);
  // A source that isn't a brush gives null and so false, before either field is read.
  return Brush && Brush->Color == Color && Brush->Style == Style;
}

void TBrush::Write(TQlXmlFile& XmlFile) const {
  TQlXmlAttributes Attributes;
  Attributes.InsertString(u"color", AsciiToWide(ColorToString(Color)));
  // Here the omitted value is also the constructor's, so a new brush is stored with its colour
  // alone. It must stay the same as the fallback in Read.
  Attributes.WriteEnum(u"style", &BrushStyleNames(), Style, true, bsSolid);
  XmlFile.WriteEmptyElement(u"brush", &Attributes);
}

void TBrush::Read(const TQlXmlTag& Tag) {
  const TQlXmlAttributes& A = Tag.Attributes();
  // As with the pen, a missing colour keeps the present one, while a missing style resets to
  // bsSolid on the next line.
  if (const TQlXmlAttribute* C = A.Find(u"color")) Color = StringToColor(WideToAscii(C->GetValue()));
  Style = static_cast<TBrushStyle>(A.ReadEnum(u"style", &BrushStyleNames(), bsSolid));
}

}  // namespace ql
