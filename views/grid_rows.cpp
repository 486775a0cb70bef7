#include "views/grid_rows.h"

#include "document/document.h"
#include "document/fields.h"
#include "document/nodes.h"
#include "document/rows.h"

namespace ql {

namespace {

WideString DisplayTextOf(const TField* Field) { return Field ? Field->GetDisplayText() : WideString(); }

}  // namespace

TFieldClass TGridRow::GetFieldClass() const { return FRow->GetFieldClass(); }

bool TGridRow::IsDisabled() const { return !FRow->GetEnabled(); }

bool TGridRow::IsTranslated() const {
  const TField* Value = GetTranslationField();
  return Value && !Value->IsNull();
}

WideString TGridRow::GetContextPath(const TNode* GridNode) const {
  WideString Result;
  const TNode* Node = FRow->GetNode();
  // Without a grid node the path runs from the document, as the row's own context does.
  if (Node && !(GridNode && GridNode->IsTemporary()))
    Result = Node->GetPath(GridNode ? GridNode : static_cast<const TNode*>(FRow->GetDocument()));
  if (!Result.empty()) Result += u'.';
  Result += FRow->GetRelativeContext();
  return Result;
}

TField* TGridRow::GetNativeField() const { return FRow->GetNative(); }
WideString TGridRow::GetNativeText() const { return DisplayTextOf(GetNativeField()); }
TField* TGridRow::GetOldNativeField() const { return FRow->GetOldNative(); }
WideString TGridRow::GetOldNativeText() const { return DisplayTextOf(GetOldNativeField()); }
TTranslation* TGridRow::GetCurrentTranslation() const { return FRow->GetCurrentTranslation(); }

TField* TGridRow::GetTranslationField() const {
  const TTranslation* Translation = GetCurrentTranslation();
  return Translation ? Translation->GetValue() : nullptr;
}

WideString TGridRow::GetTranslationText() const { return DisplayTextOf(GetTranslationField()); }

WideString TGridRow::GetTranslationComment() const {
  const TTranslation* Translation = GetCurrentTranslation();
  return Translation ? WideString(Translation->GetComment()) : WideString();
}

void TGridRow::SetTranslationComment(const WideString& Text) {
  if (TTranslation* Translation = GetCurrentTranslation()) Translation->SetComment(Text);
}

}  // namespace ql
