/*
 * Connects controls with their blocks and defines the variants built on that link. A block answers
 * questions about name, owner and type through its control, and passes row changes and repaint
 * requests up to it. In the other direction the control runs its own part of loading, scanning and
 * clean-up first and then repeats the call on its blocks. SetControl is the entry point that keeps
 * both sides of the link in step.
 */
#include "forms/control_variants.h"

#include <algorithm>

#include "core/core_strings.h"
#include "core/ql_lists.h"
#include "core/xml_tag.h"
#include "forms/forms_strings.h"
#include "forms/rad_form.h"

namespace ql {

// --- TRadBlock ---

TRadBlock::~TRadBlock() {
  // The control holds a plain pointer to the block, so the block has to leave the list before it
  // dies.
  if (FControl) FControl->RemoveBlock(this);
}

WideString TRadBlock::GetName() const {
  // Without a control the name starts with the dot: a block called "Item" is then ".Item".
  WideString Result = FControl ? FControl->GetName() : WideString();
  Result += u'.';
  Result += GetBlockName();
  return Result;
}

TNode* TRadBlock::GetOwnerNode() const { return FControl ? FControl->GetOwnerNode() : nullptr; }
AnsiString TRadBlock::GetTypeName() const { return FControl ? FControl->GetTypeName() : AnsiString(); }
// A block without a control is not a dummy.
bool TRadBlock::IsDummy() const { return FControl && FControl->Dummy; }

void TRadBlock::RowChanged(TRow* Row) {
  if (FControl) FControl->RowChanged(Row);
}

void TRadBlock::Invalidate() {
  if (FControl) FControl->Invalidate();
}

WideString TRadBlock::GetBlockName() const { return GetNameField(); }

void TRadBlock::SetControl(TRadBlockControl* Control) {
  // Setting the same control again changes nothing, so the block keeps its place in the list.
  if (Control == FControl) return;
  // Leaving the old control comes before joining the new one, so a block is not listed in two
  // controls at once.
  if (FControl) FControl->RemoveBlock(this);
  FControl = Control;
  if (FControl) FControl->AddBlock(this);
}

// --- TRadBlockControl ---

TRadBlockControl::~TRadBlockControl() {
  // Blocks owned elsewhere must not call back into a control that is gone.
  for (TRadBlock* Block : FBlocks) Block->SetControl(nullptr);
}

TRadBlock* TRadBlockControl::GetBlock(int Index) const {
  // The sign is tested before the cast to size_t, which would turn -1 into a huge index.
  if (Index < 0 || Index >= GetBlockCount()) throw EListError(res::SListIndexError);
  return FBlocks[static_cast<size_t>(Index)];
}

void TRadBlockControl::AddBlock(TRadBlock* Block) {
  // A block already present is not added twice, as it would then receive each forwarded call
  // twice. This changes the list only; the block's own pointer is set by SetControl.
  if (std::find(FBlocks.begin(), FBlocks.end(), Block) == FBlocks.end()) FBlocks.push_back(Block);
}

void TRadBlockControl::RemoveBlock(TRadBlock* Block) {
  auto It = std::find(FBlocks.begin(), FBlocks.end(), Block);
  // Removing a block that is not listed does nothing.
  if (It != FBlocks.end()) FBlocks.erase(It);
}

void TRadBlockControl::CollectRows(TRowList& RowList) {
  TRadControl::CollectRows(RowList);
  // The control's own rows come first, then the blocks' rows in the order the blocks were added.
  for (TRadBlock* Block : FBlocks) Block->CollectRows(RowList);
}

void TRadBlockControl::BeginScan() {
  TRadControl::BeginScan();
  for (TRadBlock* Block : FBlocks) Block->BeginScan();
}

void TRadBlockControl::EndScan() {
  TRadControl::EndScan();
  for (TRadBlock* Block : FBlocks) Block->EndScan();
}

void TRadBlockControl::Loaded() {
  TRadControl::Loaded();
  for (TRadBlock* Block : FBlocks) Block->Loaded();
}

void TRadBlockControl::ClearStatus(TRowStatuses Statuses) {
  TRadControl::ClearStatus(Statuses);
  for (TRadBlock* Block : FBlocks) Block->ClearStatus(Statuses);
}

void TRadBlockControl::RemoveUnused() {
  TRadControl::RemoveUnused();
  for (TRadBlock* Block : FBlocks) Block->RemoveUnused();
}

// --- window, border and basic controls ---

TRadWindowControl::TRadWindowControl() {
  // These are defaults for the whole branch, including the border and basic controls derived from
  // this class.
  SetDefaultColor(clWindow);
  SetClientEdgeDefault(true);
}

TRadBorderControl::TRadBorderControl() { SetDefaultSize(100, 50); }
WideString TRadBorderControl::GetDisplayName() const { return res::SBorderControl; }

WideString TRadBasicControl::GetDisplayName() const { return res::SBasicControl; }
WideString TRadBasicControl::GetDescription() const { return res::SBasicControlDescription; }

// --- TRadDefaultControl ---

TRadDefaultControl::TRadDefaultControl() {
  SetDefaultSize(28, 28);
  // Turns on painting of the text link.
  GetTextLinkField()->Painted = true;
}

void TRadDefaultControl::Assign(const TQlObject& Source) {
  TRadControl::Assign(Source);
  // The kind is copied only from another default control; any other source leaves it as it was.
  if (const auto* Control = dynamic_cast<const TRadDefaultControl*>(&Source)) FKind = Control->FKind;
}

void TRadDefaultControl::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TRadControl::WriteAttributes(Attributes);
  // Uses rdkControl as the default, the same value ReadFromTag falls back to, so the two must be
  // changed together.
  Attributes.WriteEnum(u"kind", &RadDefaultKindNames(), FKind, true, rdkControl);
}

void TRadDefaultControl::ReadFromTag(const TQlXmlTag& Tag) {
  TRadControl::ReadFromTag(Tag);
  FKind = static_cast<TRadDefaultKind>(Tag.Attributes().ReadEnum(u"kind", &RadDefaultKindNames(), rdkControl));
}

void TRadDefaultControl::Loaded() {
  TRadControl::Loaded();
  // The Visual Basic form class lives with its targets: it is known here by name.
  const TRadForm* Form = GetForm();
  // Walks from the form's class up through its parents, so a class derived from TVbForm matches
  // too. Without a form the loop does not run and the 28 x 28 default remains.
  for (const TQlClass* Class = Form ? &Form->ClassType() : nullptr; Class; Class = Class->Parent)
    if (std::string_view(Class->Name) == "TVbForm") {
      SetDefaultSize(400, 400);
      return;
    }
}

void TRadDefaultControl::EndScan() {
  TRadControl::EndScan();
  // An inherited control is known as a frame only when a form with its class name can be found.
  // The kind is only ever raised to rdkFrame here and not set back.
  if (GetPrefix() == cpInherited && FindFormByName(Utf8ToWide(GetTypeName()))) FKind = rdkFrame;
}

WideString TRadDefaultControl::GetDisplayName() const { return res::SDefaultControl; }

// The inline prefix is enough by itself, so this can be true while GetKind still returns
// rdkControl.
bool TRadDefaultControl::IsFrame() const { return GetPrefix() == cpInline || FKind == rdkFrame; }

// --- TRadCaptionControl ---

TRadCaptionControl::TRadCaptionControl() { FWordWrap = AddBooleanProperty(u"WordWrap", false); }

void TRadCaptionControl::Loaded() {
  TRadControl::Loaded();
  // Done after the base class has loaded, so the link gets the value the property holds by then.
  GetTextLink()->WordWrap = GetWordWrap();
}

bool TRadCaptionControl::TextSetsWidth() const {
  // All four conditions must hold; an untranslated text, for instance, leaves the width alone even
  // with "autobounds" on.
  return IsAutoBounds() && !GetAutoSize() && !GetWordWrap() && GetTextLink()->HasTranslation();
}

}  // namespace ql
