/*
 * Sets up the root component of a form, computes its caption and menu-bar geometry, and merges
 * inherited forms. Loaded turns the stored ancestor and menu names into pointers, which
 * MergeAncestors and LayoutMenuBar then follow. AdjustSize sets the caption height, and
 * GetInsetTop adds it and the menu rows to the top inset. The free functions walk the component
 * tree recursively, either to carry row data from stale components to new ones before the stale
 * ones are freed, or to list component types held by default controls.
 */
#include "forms/rad_form.h"

#include <algorithm>
#include <cctype>

#include "core/str_utils.h"
#include "core/task.h"
#include "core/xml_tag.h"
#include "document/document.h"
#include "document/fields.h"
#include "document/nodes.h"
#include "document/rows.h"
#include "document/scan_build.h"
#include "forms/control_variants.h"
#include "forms/forms_strings.h"
#include "forms/rad_menus.h"

namespace ql {

TRadForm::TRadForm() {
  FBorderIcons = AddSetProperty(u"BorderIcons", TypeInfoBorderIcons(), SetOf({biSystemMenu, biMinimize, biMaximize}));
  FIcon = AddLink<TPictureLink>(u"Icon");
  FKind = AddEnumProperty(u"Kind", TypeInfoFormKind(), fkForm);
  FMenu = AddProperty<TStringProperty>(u"Menu");
  FShowCaption = AddBooleanProperty(u"ShowCaption", true);
  GetBorderStyleProperty()->SetTypeInfo(TypeInfoFormBorderStyle());
  GetBorderStyleProperty()->SetDefault(bsSizeable);

  SetDefaultColor(clBtnFace);
  SetParentFontDefault(false);
  SetDefaultSize(185, 145);
  TValueFont& Font = GetFont();
  Font.SetName(u"MS Sans Serif");
  Font.SetSize(8);
  Font.SetStyle({});
  auto CaptionFont = std::make_unique<TValueFont>();
  CaptionFont->Assign(Font);
  CaptionFont->SetColor(clCaptionText);
  CaptionFont->SetStyle({fsBold});
  GetTextLinkField()->SetFont(std::move(CaptionFont));
  // The editor places the form itself; translations of its position are not taken.
  GetLeftLink()->SetReadOnly(true);
  GetTopLink()->SetReadOnly(true);
}

void TRadForm::Assign(const TQlObject& Source) {
  TRadControl::Assign(Source);
  // Just the name is copied here, not the FAncestor pointer; Loaded looks the pointer up from the
  // name.
  if (const auto* Form = dynamic_cast<const TRadForm*>(&Source)) FAncestorName = Form->FAncestorName;
}

void TRadForm::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TRadControl::WriteAttributes(Attributes);
  if (!FAncestorName.empty()) Attributes.WriteString(u"ancestor", FAncestorName, false, {});
}

void TRadForm::ReadFromTag(const TQlXmlTag& Tag) {
  TRadControl::ReadFromTag(Tag);
  FAncestorName = Tag.Attributes().ReadString(u"ancestor");
}

WideString TRadForm::GetDisplayName() const { return res::SForm; }

int32_t TRadForm::GetDefaultBorderWidth() const {
  TFormKind Kind = GetKind();
  if (Kind == fkFrame || Kind == fkReport) return 1;
  switch (GetFormBorderStyle()) {
    case bsNone: return 0;
    case bsSizeable:
    case bsSizeToolWin: return 4;
    default: return 3;
  }
}

int32_t TRadForm::GetInsetTop() const {
  int32_t Inset = TRadControl::GetInsetTop();
  TFormKind Kind = GetKind();
  // A caption height of 18 and one menu row of 17 add 18 + 1 + 17 = 36. Without a border or
  // caption the menu rows are not added either.
  if ((Kind == fkForm || Kind == fkDataModule) && GetFormBorderStyle() != bsNone && GetShowCaption())
    Inset += FCaptionHeight + 1 + GetMenuBarHeight();
  return Inset;
}

void TRadForm::AdjustSize() {
  int32_t TextHeight = GetTextHeight(u"0", 0);
  // GetInsetTop reads FCaptionHeight, so it has to be current before the inset is asked for. With
  // a text height of 13 a sizeable form gets 18 and a tool window 15.
  switch (GetFormBorderStyle()) {
    case bsNone: FCaptionHeight = 0; break;
    case bsToolWindow:
    case bsSizeToolWin: FCaptionHeight = TextHeight + 2; break;
    default: FCaptionHeight = TextHeight + 5; break;
  }
  TRadControl::AdjustSize();
  LayoutMenuBar();
  OverrideLeft(ScreenToFormX(8));
  OverrideTop(ScreenToFormY(8));
  TTextLink* Caption = GetTextLink();
  Caption->TextLeft = IsRightToLeft() ? GetViewClientWidth() - Caption->TextWidth - 6 : 6;
  // Subtracting the inset makes the position relative to the area below caption and menu. The
  // centring is integer division: caption height 18 and text height 13 give an offset of 2.
  Caption->TextTop = (FCaptionHeight - Caption->TextHeight) / 2 + GetEffectiveBorderWidth() - GetInsetTop();
  Caption->SetPainted(GetFormBorderStyle() != bsNone);
}

// Places the items from left to right and wraps them into rows. With text height 13, client width
// 100 and captions 30, 40 and 30 wide, the limit is 90: the first two items get BarX 5 and 46, and
// the third, as 92 + 30 passes 90, starts row two at BarX 5, BarY 19. The bar is then 2 * 17 = 34
// high. A menu without items still takes one row.
void TRadForm::LayoutMenuBar() {
  FMenuRows = 0;
  FMenuRowHeight = 0;
  if (!FMainMenu) return;
  ResetCanvas();
  int32_t A = GetTextHeight(u"0", 0);
  FMenuRowHeight = A + 4;
  FMenuRows = 1;
  int32_t S = 0, T = 0;
  for (int I = 0; I < FMainMenu->GetItemCount(); ++I) {
    TRadMenuItem* Item = FMainMenu->GetItem(I);
    int32_t W = GetTextWidth(Item->GetCaptionText(), 0);
    // The test on S keeps an item that is too wide for the form in its row when it comes first
    // there; wrapping it would leave an empty row.
    if (S > 0 && GetViewClientWidth() - 10 < S + W) {
      ++FMenuRows;
      S = 0;
      T += FMenuRowHeight;
    }
    Item->BarX = S + 5;
    Item->BarY = T + 2;
    Item->BarWidth = W;
    Item->BarHeight = A;
    S += W + 11;
  }
}

void TRadForm::Loaded() {
  TRadControl::Loaded();
  // The ancestor is looked up while FAncestor is still null, starting at the parent of this form's
  // node. A form that finds itself under that name gets no ancestor.
  if (GetPrefix() == cpInherited && !FAncestorName.empty() && !FAncestor) {
    TNode* Node = GetOwnerNode();
    if (Node && Node->GetParent())
      if (TNode* Found = Node->GetParent()->FindNode(FAncestorName, nullptr, false)) {
        auto* Form = dynamic_cast<TRadForm*>(Found->GetRootElement());
        if (Form != this) FAncestor = Form;
      }
  }
  FMainMenu = nullptr;
  if (!GetMenu().empty()) FMainMenu = dynamic_cast<TRadMainMenu*>(FindInRoot(GetMenu()));
}

void TRadForm::MergeAncestors() {
  // A chain that loops back (a form inheriting from itself through others) stops here.
  if (FMerging) return;
  FMerging = true;
  try {
    if (GetPrefix() == cpInherited && FAncestor && !FAncestor->FMerging) {
      // The ancestor is completed first, so what this form merges already includes the ancestor's
      // own inheritance.
      FAncestor->MergeAncestors();
      MergeAncestor(*FAncestor);
    } else {
      MergeInlineFrames();
    }
    BringNonVisualToFront();
    Loaded();
  } catch (...) {
    // A flag left set would make later calls return at once without merging.
    FMerging = false;
    throw;
  }
  FMerging = false;
}

void TRadForm::UnmergeAncestors() {
  // Collects the chain from this form upwards, then unmerges from the top down: if C inherits from
  // B and B from A, the order is A, B, C. The search in Chain ends the walk when the ancestors
  // form a loop.
  std::vector<TRadForm*> Chain;
  for (TRadForm* Form = this; Form; Form = Form->GetPrefix() == cpInherited ? Form->FAncestor : nullptr) {
    if (std::find(Chain.begin(), Chain.end(), Form) != Chain.end()) break;
    Chain.push_back(Form);
  }
  for (auto It = Chain.rbegin(); It != Chain.rend(); ++It) (*It)->UnmergeAncestor();
}

void TRadForm::BringNonVisualToFront() {
  std::vector<TRadComponent*> NonVisual;
  for (int I = 0; I < GetChildCount(); ++I)
    if (TRadComponent* Child = GetChildComponent(I); Child && Child->IsNonVisual()) NonVisual.push_back(Child);
  for (TRadComponent* Child : NonVisual) Child->BringToFront();
}

namespace {

void CollectStaleRows(TRadComponent& Component, bool InStale, TRowList& Rows) {
  // Staleness passes down, so the rows of a child inside a stale component count even if the child
  // itself is not marked.
  InStale = InStale || Component.GetStale();
  if (InStale)
    for (int I = 0; I < Component.GetLinkCount(); ++I) {
      TRow* Row = Component.GetLink(I)->GetRow();
      if (Row && Row->IsStringRow() && Row->CanClear()) Rows.Add(Row);
    }
  for (int I = 0; I < Component.GetChildCount(); ++I)
    if (TRadComponent* Child = Component.GetChildComponent(I)) CollectStaleRows(*Child, InStale, Rows);
}

void ApplyStaleRows(TRadComponent& Component, const TRowList& Rows) {
  if (Component.GetStale()) return;
  // Rows are filled in components with status rsNew, but the walk goes on through the others to
  // reach new ones below them. A stale component ends the walk for its whole subtree.
  if (Component.GetStatus() == rsNew)
    for (int I = 0; I < Component.GetLinkCount(); ++I) {
      TRow* Row = Component.GetLink(I)->GetRow();
      if (!Row || !Row->IsStringRow() || !Row->GetNative()) continue;
      if (TRow* Old = Rows.FindByNative(*Row->GetNative()); Old && Old != Row) Row->Assign(*Old);
    }
  for (int I = 0; I < Component.GetChildCount(); ++I)
    if (TRadComponent* Child = Component.GetChildComponent(I)) ApplyStaleRows(*Child, Rows);
}

void FreeStaleComponents(TRadComponent& Component) {
  // Counts down so that removing a child leaves the indexes still to visit valid.
  for (int I = Component.GetChildCount() - 1; I >= 0; --I) {
    TRadComponent* Child = Component.GetChildComponent(I);
    if (!Child) continue;
    if (Child->GetStale())
      delete Child;
    else
      FreeStaleComponents(*Child);
  }
}

struct TUnknownComponent {
  AnsiString TypeName;
  TRadForm* Form;
};

void CollectUnknown(TRadComponent& Component, TRadForm& Form, std::vector<TUnknownComponent>& List) {
  auto* Default = dynamic_cast<TRadDefaultControl*>(&Component);
  if (Default && !Default->IsFrame()) {
    AnsiString TypeName = Default->GetTypeName();
    bool Known = std::any_of(List.begin(), List.end(),
                             [&](const TUnknownComponent& U) { return SameTextAscii(U.TypeName, TypeName); });
    // The list is shared by the whole document walk, so a type used in several forms is kept once,
    // with the first form it was met in.
    if (!Known) List.push_back({TypeName, &Form});
  }
  for (int I = 0; I < Component.GetChildCount(); ++I)
    if (TRadComponent* Child = Component.GetChildComponent(I)) CollectUnknown(*Child, Form, List);
}

void CollectUnknownInNodes(TNode& Node, std::vector<TUnknownComponent>& List) {
  if (auto* Form = dynamic_cast<TRadForm*>(Node.GetRootElement())) CollectUnknown(*Form, *Form, List);
  for (int I = 0; I < Node.GetNodeCount(); ++I) CollectUnknownInNodes(*Node.GetNode(I), List);
}

}  // namespace

void TRadForm::RemoveStaleComponents() {
  TRowList Rows;
  CollectStaleRows(*this, false, Rows);
  Rows.Sort();
  ApplyStaleRows(*this, Rows);
  FreeStaleComponents(*this);
}

void TRadForm::ReportUnknownComponents(TDocument& Document) {
  std::vector<TUnknownComponent> List;
  CollectUnknownInNodes(Document, List);
  TTask* Task = ScanTaskOf(Document);
  if (List.empty() || !Task) return;
  Task->WriteLn();
  for (const TUnknownComponent& Unknown : List) {
    AnsiString FormName = Unknown.Form->GetTypeName();
    WideString FormText = FormName.empty() ? Unknown.Form->GetNameField() : Utf8ToWide(FormName);
    Task->WriteHintFmt(res::SUnknownComponent, {Utf8ToWide(Unknown.TypeName), FormText});
  }
  Task->WriteLn();
  Task->WriteLn(res::SHowToMapComponent);
  Task->AddMessage(res::SUnknownComponentsFound);
}

}  // namespace ql
