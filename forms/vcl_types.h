// The enumerations and sets of the visual class library that form components keep by value
// name (alignment, borders, bevels, pens, brushes, tab and list styles...), the run-time type
// descriptions that typed properties check, and the pen and brush of shapes. Value names stand
// in declaration order: stored ordinals and set texts depend on it.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "core/colors.h"
#include "core/exceptions.h"
#include "core/ql_object.h"

namespace ql {

class TEnumNames;
class TQlXmlAttributes;
class TQlXmlFile;
class TQlXmlTag;

[[noreturn]] void AbstractError();

// The run-time type of an enumeration or set: its name, kind and the value names (of the
// element enumeration, for a set).
enum TTypeKind : uint8_t { tkEnumeration, tkSet };
struct TTypeInfo {
  const char* Name;
  TTypeKind Kind;
  const TEnumNames& (*Names)();
  int SetSize;  // bytes of a set type; 0 for enumerations
};

// --- enumerations of the platform's class library ---
enum TAlign : uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };
// TLeftRight is the subrange taLeftJustify..taRightJustify of TAlignment.
enum TTextLayout : uint8_t { tlTop, tlCenter, tlBottom };
enum TBevelCut : uint8_t { bvNone, bvLowered, bvRaised, bvSpace };
enum TBevelEdge : uint8_t { beLeft, beTop, beRight, beBottom };
enum TBevelKind : uint8_t { bkNone, bkTile, bkSoft, bkFlat };
enum TBevelStyle : uint8_t { bsLowered, bsRaised };
// TBorderStyle is the subrange bsNone..bsSingle of TFormBorderStyle.
enum TFormBorderStyle : uint8_t { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TStaticBorderStyle : uint8_t { sbsNone, sbsSingle, sbsSunken };
enum TBorderIcon : uint8_t { biSystemMenu, biMinimize, biMaximize, biHelp };
enum TPenStyle : uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TPenMode : uint8_t {
  pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot, pmMergeNotPen,
  pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor
};
enum TBrushStyle : uint8_t { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };
enum TScrollStyle : uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TShapeType : uint8_t { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };
enum TEdgeBorder : uint8_t { ebLeft, ebTop, ebRight, ebBottom };
enum TTabStyle : uint8_t { tsTabs, tsButtons, tsFlatButtons };
enum TTabPosition : uint8_t { tpTop, tpBottom, tpLeft, tpRight };
enum TViewStyle : uint8_t { vsIcon, vsSmallIcon, vsList, vsReport };
enum TToolButtonStyle : uint8_t { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider };
enum TStatusPanelBevel : uint8_t { pbNone, pbLowered, pbRaised };
enum TStatusPanelStyle : uint8_t { psText, psOwnerDraw };
enum THeaderStyle : uint8_t { hsButtons, hsFlat };
enum TComboBoxStyle : uint8_t { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };
enum TScrollBarKind : uint8_t { sbHorizontal, sbVertical };
enum TQRBandType : uint8_t {
  rbTitle, rbPageHeader, rbDetail, rbPageFooter, rbSummary, rbGroupHeader, rbGroupFooter, rbSubDetail,
  rbColumnHeader, rbOverlay, rbChild
};
enum TNavigateBtn : uint8_t {
  nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh
};
enum TMPBtnType : uint8_t { btPlay, btPause, btStop, btNext, btPrev, btStep, btBack, btRecord, btEject };
enum TTrackBarOrientation : uint8_t { trHorizontal, trVertical };
enum TTickMark : uint8_t { tmBottomRight, tmTopLeft, tmBoth };
enum TTickStyle : uint8_t { tsNone, tsAuto, tsManual };
enum TProgressBarOrientation : uint8_t { pbHorizontal, pbVertical };
enum TPageScrollerOrientation : uint8_t { soHorizontal, soVertical };
enum TBitBtnKind : uint8_t { bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll };
enum TButtonLayout : uint8_t { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

// --- enumerations of the form component model ---
enum TBackgroundImageMode : uint8_t { bimTile, bimCenter, bimStretch };
enum TFormKind : uint8_t { fkForm, fkDataModule, fkFrame, fkReport };
enum TRadComponentPrefix : uint8_t { cpObject, cpInherited, cpInline, cpCopied };
enum TRadDefaultKind : uint8_t { rdkControl, rdkFrame };
enum TRadShapeKind : uint8_t { skBlack, skGray, skWhite, skEtched };
// Scaling option of VCL and .NET binary targets.
enum TVclScaling : uint8_t { vsSetScaledFalse, vsScaleForm, vsNone };

// Set values as the typed set property keeps them: bit i = member of ordinal i.
template <class E>
constexpr uint64_t SetOf(std::initializer_list<E> Members) {
  uint64_t Bits = 0;
  for (E M : Members) Bits |= uint64_t(1) << static_cast<unsigned>(M);
  return Bits;
}

// Type descriptions, one per enumeration and set the components use.
const TTypeInfo& TypeInfoAlign();
const TTypeInfo& TypeInfoAlignment();
const TTypeInfo& TypeInfoLeftRight();
const TTypeInfo& TypeInfoTextLayout();
const TTypeInfo& TypeInfoBevelCut();
const TTypeInfo& TypeInfoBevelEdges();  // set of TBevelEdge, 1 byte
const TTypeInfo& TypeInfoBevelKind();
const TTypeInfo& TypeInfoBevelStyle();
const TTypeInfo& TypeInfoBorderStyle();
const TTypeInfo& TypeInfoFormBorderStyle();
const TTypeInfo& TypeInfoStaticBorderStyle();
const TTypeInfo& TypeInfoBorderIcons();  // set of TBorderIcon, 1 byte
const TTypeInfo& TypeInfoScrollStyle();
const TTypeInfo& TypeInfoShapeType();
const TTypeInfo& TypeInfoEdgeBorders();  // set of TEdgeBorder, 1 byte
const TTypeInfo& TypeInfoTabStyle();
const TTypeInfo& TypeInfoTabPosition();
const TTypeInfo& TypeInfoViewStyle();
const TTypeInfo& TypeInfoToolButtonStyle();
const TTypeInfo& TypeInfoStatusPanelBevel();
const TTypeInfo& TypeInfoStatusPanelStyle();
const TTypeInfo& TypeInfoHeaderStyle();
const TTypeInfo& TypeInfoComboBoxStyle();
const TTypeInfo& TypeInfoScrollBarKind();
const TTypeInfo& TypeInfoQRBandType();
const TTypeInfo& TypeInfoNavigateButtons();  // set of TNavigateBtn, 2 bytes
const TTypeInfo& TypeInfoButtonSet();        // set of TMPBtnType, 2 bytes
const TTypeInfo& TypeInfoTrackBarOrientation();
const TTypeInfo& TypeInfoTickMark();
const TTypeInfo& TypeInfoTickStyle();
const TTypeInfo& TypeInfoProgressBarOrientation();
const TTypeInfo& TypeInfoPageScrollerOrientation();
const TTypeInfo& TypeInfoBitBtnKind();
const TTypeInfo& TypeInfoButtonLayout();
const TTypeInfo& TypeInfoBackgroundImageMode();
const TTypeInfo& TypeInfoFormKind();
const TTypeInfo& TypeInfoRadDefaultKind();
const TTypeInfo& TypeInfoRadShapeKind();

// Value names of the enumerations that components store outside typed properties.
const TEnumNames& PenStyleNames();
const TEnumNames& PenModeNames();
const TEnumNames& BrushStyleNames();
const TEnumNames& RadComponentPrefixNames();
const TEnumNames& RadDefaultKindNames();
const TEnumNames& QRBandTypeNames();

// The pen of shapes and lines; stored as the empty element "pen".
class TPen : public TQlObject {
  QL_CLASS(TPen, TQlObject)

 public:
  TColor Color = clBlack;
  TPenMode Mode = pmCopy;
  TPenStyle Style = psSolid;
  int32_t Width = 1;

  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  // "color" always; "mode" left out for pmBlack, "style" for psSolid, "width" for 0.
  void Write(TQlXmlFile& XmlFile) const;
  // "color" only when present; mode, style and width fall back to pmBlack, psSolid and 0.
  void Read(const TQlXmlTag& Tag);
};

// The brush of shapes; stored as the empty element "brush".
class TBrush : public TQlObject {
  QL_CLASS(TBrush, TQlObject)

 public:
  TColor Color = clWhite;
  TBrushStyle Style = bsSolid;

  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  // "color" always; "style" left out for bsSolid.
  void Write(TQlXmlFile& XmlFile) const;
  void Read(const TQlXmlTag& Tag);
};

}  // namespace ql
