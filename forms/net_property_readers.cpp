// The .NET readers of the component classes: each class's table of the property names of .NET
// forms (entry point TRadComponent::ApplyNetProperty).
#include <cstdio>
#include <iterator>

#include "core/format.h"
#include "core/net_scanner.h"
#include "core/task.h"
#include "document/typed_links.h"
#include "forms/forms_strings.h"
#include "forms/image_list.h"
#include "forms/list_controls.h"
#include "forms/list_view.h"
#include "forms/net_property.h"
#include "forms/nonvisual_components.h"
#include "forms/rad_form.h"
#include "forms/rad_menus.h"
#include "forms/standard_controls.h"
#include "forms/tab_controls.h"
#include "forms/tree_view.h"

namespace ql {

namespace {

// ContentAlignment indexes: BottomCenter, BottomLeft, BottomRight, MiddleCenter, MiddleLeft,
// MiddleRight, TopCenter, TopLeft, TopRight.
constexpr TAlignment ContentAlignments[] = {taCenter, taLeftJustify, taRightJustify, taCenter, taLeftJustify,
                                            taRightJustify, taCenter, taLeftJustify, taRightJustify};
constexpr TTextLayout ContentLayouts[] = {tlBottom, tlBottom, tlBottom, tlCenter, tlCenter, tlCenter, tlTop, tlTop, tlTop};
// TabAlignment indexes: Bottom, Left, Right, Top.
constexpr TTabPosition TabPositions[] = {tpBottom, tpLeft, tpRight, tpTop};

TNetProperty* AsNet(TRadProperty& Property) { return dynamic_cast<TNetProperty*>(&Property); }

WideString ItemName(int32_t Index) {
  char Buffer[32];
  std::snprintf(Buffer, sizeof Buffer, "Items[%d]", Index);
  return Utf8ToWide(Buffer);
}

bool SameFontValue(const TValueFont& A, const TValueFont& B) {
  return A.GetName() == B.GetName() && A.GetSize() == B.GetSize() && A.GetStyle() == B.GetStyle() &&
         A.GetColor() == B.GetColor();
}

// One serialized list-view item: its texts into the caption and sub-item links, and back while
// building. A failure is reported once; the items are not read again in this process.
void ReadNetItems(TRadListView& View, TNetProperty& P) {
  TQlNetScanner& Scanner = NetScanner();
  if (Scanner.HasFailed(nsfListViewItems)) return;
  try {
    Scanner.SetListViewItemData(Utf8ToWide(P.GetDataValue()));
    const int32_t Count = Scanner.GetListViewItemSubItemCount();
    TRadListItem* Item = View.ItemByIndex(P.ItemIndex);
    const bool Building = P.IsBuilding();
    for (int32_t I = 0; I < Count; ++I) {
      TStringLink* Link = I == 0 ? Item->GetCaptionLink() : Item->AddSubItem(I - 1);
      Link->SetNative(Scanner.GetListViewItemSubItem(I));
      if (Building) Scanner.SetListViewItemSubItem(I, Link->GetLocalizedText());
    }
    if (Building) P.SetDataValue(WideToUtf8(Scanner.GetListViewItemData()));
  } catch (const std::exception&) {
    WideString Error;
    try {
      Error = Scanner.GetLastError();
    } catch (const std::exception&) {
    }
    if (TTask* Task = P.ScanTask()) Task->AppendWarningFmt(res::SNetListViewItemsFailed, {Error});
    Scanner.SetFailed(nsfListViewItems);
  }
  P.SetHandled();
}

// The scanner's current node into Node, then its children the same way.
void ReadNetNode(TQlNetScanner& Scanner, TRadTreeNode& Node, bool Building, int Depth) {
  // Forged data may nest without end; so deep a tree is no real form's.
  if (Depth > 256) throw Exception(Format(res::STreeNodesTooDeep, {256}));
  Node.GetTextLink()->SetNative(Scanner.GetTreeNodeText());
  if (Building) Scanner.SetTreeNodeText(Node.GetTextLink()->GetLocalizedText());
  const int32_t Count = Scanner.GetTreeNodeCount();
  for (int32_t I = 0; I < Count; ++I) {
    Scanner.SetSubNode(I);
    ReadNetNode(Scanner, *Node.ChildByIndex(I), Building, Depth + 1);
    Scanner.SetParentNode();
  }
}

void ReadNetNodes(TRadTreeView& View, TNetProperty& P) {
  TQlNetScanner& Scanner = NetScanner();
  if (Scanner.HasFailed(nsfTreeNodes)) return;
  try {
    Scanner.SetTreeNodeData(Utf8ToWide(P.GetDataValue()));
    ReadNetNode(Scanner, *View.NodeByIndex(P.ItemIndex), P.IsBuilding(), 0);
    if (P.IsBuilding()) P.SetDataValue(WideToUtf8(Scanner.GetTreeNodeData()));
  } catch (const std::exception&) {
    if (TTask* Task = P.ScanTask()) Task->AppendWarning(res::SNetTreeViewNodesFailed);
    Scanner.SetFailed(nsfTreeNodes);
  }
  P.SetHandled();
}

}  // namespace

void TRadComponent::ReadNetProperty(TRadProperty& Property) {
  const AnsiString& Name = Property.GetNameField();
  if (Name == "Caption")
    FCaption->HandleProperty(Property);
  else if (Name == "Text")
    FText->HandleProperty(Property);
}

void TRadControl::ReadNetProperty(TRadProperty& Property) {
  TRadComponent::ReadNetProperty(Property);
  TNetProperty* P = AsNet(Property);
  if (!P) return;
  const AnsiString& Name = P->GetNameField();
  const bool Building = P->IsBuilding();
  if (Name == "Location" && P->Kind == nvkPoint) {
    FLeft->SetName(u"Location.X");
    FTop->SetName(u"Location.Y");
    FLeft->SetNative(P->Point.X);
    FTop->SetNative(P->Point.Y);
    if (Building && (FLeft->HasTranslation() || FTop->HasTranslation() || (P->GetTargetOptions() & 4) != 0))
      P->SetPointValue({FLeft->GetValue(), FTop->GetValue()});
    P->SetHandled();
  } else if ((Name == "Size" || Name == "ClientSize") && P->Kind == nvkSize) {
    const bool Client = Name == "ClientSize";
    TIntegerLink* Width = Client ? FClientWidth : FWidth;
    TIntegerLink* Height = Client ? FClientHeight : FHeight;
    Width->SetName(Client ? u"ClientSize.Width" : u"Size.Width");
    Height->SetName(Client ? u"ClientSize.Height" : u"Size.Height");
    Width->SetNative(P->Size.cx);
    Height->SetNative(P->Size.cy);
    if (Building && (Width->HasTranslation() || Height->HasTranslation()) && (Client || !GetAutoSize()))
      P->SetSizeValue({Width->GetValue(), Height->GetValue()});
    P->SetHandled();
  } else if (Name == "AutoSize") {
    FAutoSize->SetValue(P->GetBooleanValue());
  } else if (Name == "ImageAlign") {
    const uint8_t Index = P->GetEnumIndex();
    SetBackgroundImageMode(Index == 0 || Index == 3 || Index == 6 ? bimCenter : bimTile);
  } else if (Name == "BackgroundImage") {
    if (P->Kind == nvkData) P->ReadPicture(*FBackgroundImage);
  } else if (Name == "Font" && P->Kind == nvkFont) {
    TValueFont Native;
    if (P->Font) Native.Assign(*P->Font);
    if (Native.GetName().empty())
      if (const TValueFont* Existing = FFontLink->GetNative()) Native.Assign(*Existing);
    FFontLink->SetNative(Native);
    if (Building) {
      TValueFont Localized;
      if (const TValueFont* Value = P->GetLocalizedNetFont(*FFontLink)) Localized.Assign(*Value);
      // A control without a font of its own (a null font in the resource) keeps inheriting its
      // parent's font when both localized fonts are alike. A control with its own font always
      // writes its localized one: a satellite entry left out falls back to the neutral font, not
      // to the parent's.
      bool Inherited = false;
      if (auto* Parent = dynamic_cast<TRadControl*>(GetParent()); Parent && (!P->Font || P->Font->GetName().empty())) {
        TValueFont ParentFont;
        if (const TValueFont* Value = P->GetLocalizedNetFont(*Parent->FFontLink)) ParentFont.Assign(*Value);
        Inherited = SameFontValue(Localized, ParentFont);
      }
      if (!Inherited) P->SetFontValue(Localized);
    }
    P->SetHandled();
  } else if (Name == "ImeMode" && P->Kind == nvkImeMode) {
    FIme->SetName(u"ImeMode");
    FIme->SetNative(P->GetImeMode());
    if (Building) P->SetImeMode(P->GetLocalizedNetImeMode(*FIme));
    P->SetHandled();
  } else if (Name == "RightToLeft" && P->Kind == nvkReadingOrder) {
    FReadingOrder->SetName(u"RightToLeft");
    FReadingOrder->SetNative(P->GetReadingOrder());
    if (Building) P->SetReadingOrder(P->GetLocalizedReadingOrder(*FReadingOrder));
    P->SetHandled();
  } else if (P->GetPathName() == "BackColor") {
    FParentColor->SetValue(false);
    FColor->SetNative(P->GetAsColor());
    P->SetHandled();
  } else if (P->GetPathName() == "ForeColor") {
    FFontLink->ApplyExclusion({});
    TValueFont Font;
    if (const TValueFont* Native = FFontLink->GetNative()) Font.Assign(*Native);
    Font.SetColor(P->GetAsColor());
    FFontLink->SetNative(Font);
    P->SetHandled();
  }
}

void TRadForm::ReadNetProperty(TRadProperty& Property) {
  TRadControl::ReadNetProperty(Property);
  TNetProperty* P = AsNet(Property);
  if (!P) return;
  if (P->GetNameField() == "Icon") {
    if (P->Kind == nvkData) P->ReadPicture(*FIcon);
  } else if (P->GetNameField() == "FormBorderStyle") {
    SetBorderStyle(static_cast<TFormBorderStyle>(P->GetAsInteger()));
  }
}

void TRadMenuItem::ReadNetProperty(TRadProperty& Property) {
  TRadComponent::ReadNetProperty(Property);
  if (Property.GetNameField() == "Shortcut") FShortCut->HandleProperty(Property);
}

void TRadPageControl::ReadNetProperty(TRadProperty& Property) {
  TRadCustomTabControl::ReadNetProperty(Property);
  TNetProperty* P = AsNet(Property);
  if (P && P->GetNameField() == "Alignment" && P->Kind == nvkTabAlignment && P->GetEnumIndex() < std::size(TabPositions))
    SetTabPosition(TabPositions[P->GetEnumIndex()]);
}

void TRadLabel::ReadNetProperty(TRadProperty& Property) {
  TRadCaptionControl::ReadNetProperty(Property);
  TNetProperty* P = AsNet(Property);
  if (!P) return;
  const AnsiString& Name = P->GetNameField();
  if (Name == "TextAlign") {
    if (P->Kind == nvkContentAlignment && P->GetEnumIndex() < std::size(ContentAlignments)) {
      SetAlignment(ContentAlignments[P->GetEnumIndex()]);
      SetLayout(ContentLayouts[P->GetEnumIndex()]);
    }
  } else if (Name == "AutoSize") {
    SetWordWrap(!P->GetBooleanValue());
  } else if (Name == "Image") {
    if (P->Kind == nvkData) P->ReadPicture(*GetBackgroundImageLink());
  }
}

void TRadCustomEdit::ReadNetProperty(TRadProperty& Property) {
  TRadWindowControl::ReadNetProperty(Property);
  if (TNetProperty* P = AsNet(Property); P && P->GetNameField() == "ReadOnly") SetReadOnly(P->GetBooleanValue());
}

void TRadImage::ReadNetProperty(TRadProperty& Property) {
  TRadControl::ReadNetProperty(Property);
  TNetProperty* P = AsNet(Property);
  if (!P) return;
  if (P->GetNameField() == "Image") {
    if (P->Kind == nvkData) P->ReadPicture(*FPicture);
  } else if (P->GetNameField() == "SizeMode" && P->Kind == nvkPictureSizeMode) {
    if (P->GetEnumIndex() == 1) FCenter->SetValue(true);
    if (P->GetEnumIndex() == 3) FStretch->SetValue(true);
  }
}

void TRadPictureButton::ReadNetProperty(TRadProperty& Property) {
  TRadButton::ReadNetProperty(Property);
  if (TNetProperty* P = AsNet(Property); P && P->GetNameField() == "Image" && P->Kind == nvkData)
    P->ReadPicture(*FImageLink);
}

void TRadListView::ReadNetProperty(TRadProperty& Property) {
  TNetProperty* P = AsNet(Property);
  if (P && P->Column) {
    // A property of a column component, moved here by the reader.
    CurrentColumn = AddColumn(P->Column->GetNameField());
    const AnsiString& Name = P->GetNameField();
    if (Name == "Text") {
      CurrentColumn->GetCaptionLink()->SetName(u"Text");
      CurrentColumn->GetCaptionLink()->HandleProperty(*P);
    } else if (Name == "Width") {
      CurrentColumn->GetWidthLink()->SetName(u"Width");
      CurrentColumn->GetWidthLink()->HandleProperty(*P);
    } else if (Name == "TextAlign") {
      const uint8_t Index = P->Kind == nvkHorizontalAlignment ? P->GetEnumIndex() : 1;
      CurrentColumn->SetAlignment(Index == 0 ? taCenter : Index == 2 ? taRightJustify : taLeftJustify);
    }
    if (auto* Temporary = dynamic_cast<TRadTemporaryComponent*>(P->Column)) Temporary->RemovalMark = true;
    return;
  }
  TRadWindowControl::ReadNetProperty(Property);
  if (!P) return;
  const AnsiString& Name = P->GetNameField();
  if (P->Kind == nvkData && Name.starts_with("Items")) {
    ReadNetItems(*this, *P);
  } else if (Name == "View") {
    const int64_t View = P->GetAsInteger();
    if (View >= vsIcon && View <= vsReport) SetViewStyle(static_cast<TViewStyle>(View));
  }
}

void TRadTreeView::ReadNetProperty(TRadProperty& Property) {
  TRadWindowControl::ReadNetProperty(Property);
  if (TNetProperty* P = AsNet(Property); P && P->Kind == nvkData && P->GetNameField().starts_with("Nodes"))
    ReadNetNodes(*this, *P);
}

void TRadListControl::ReadNetProperty(TRadProperty& Property) {
  TRadWindowControl::ReadNetProperty(Property);
  if (TNetProperty* P = AsNet(Property); P && P->GetNameField().starts_with("Items"))
    ItemByName(ItemName(P->ItemIndex))->HandleProperty(*P);
}

void TRadImageList::ReadNetProperty(TRadProperty& Property) {
  TRadComponent::ReadNetProperty(Property);
  if (TNetProperty* P = AsNet(Property); P && P->GetNameField() == "ImageSize" && P->Kind == nvkSize) {
    FImageWidth->SetValue(P->Size.cx);
    FImageHeight->SetValue(P->Size.cy);
  }
}

}  // namespace ql
