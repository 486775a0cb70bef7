/*
 * Gives the grid's columns the texts and fields of one document row and builds that row's context
 * menu. The text getters go through FRow to a field, and a missing field or translation ends as
 * empty text. Menu ticks and enabled states come from this row, but the commands act through
 * TGridHost, mostly on the whole selection. The menu handlers hold a reference to the host, so it
 * must outlive the menu.
 */
#include "views/grid_rows.h"

#include "core/confirmation.h"
#include "core/popup_menu.h"
#include "core/translation_enums.h"
#include "document/document.h"
#include "document/fields.h"
#include "document/nodes.h"
#include "document/rows.h"
#include "views/grid_host.h"
#include "views/views_strings.h"

namespace ql {

namespace {

WideString DisplayTextOf(const TField* Field) { return Field ? Field->GetDisplayText() : WideString(); }

}  // namespace

TFieldClass TGridRow::GetFieldClass() const { return FRow->GetFieldClass(); }

bool TGridRow::IsDisabled() const { return !FRow->GetEnabled(); }

// No translation, no value and a null value all count as untranslated; the text itself is not
// looked at.
bool TGridRow::IsTranslated() const {
  const TField* Value = GetTranslationField();
  return Value && !Value->IsNull();
}

WideString TGridRow::GetContextPath(const TNode* GridNode) const {
  WideString Result;
  ContextPathFrom(GetContextNodePath(GridNode), Result);
  return Result;
}

// Depends on the row's node and the grid node but not on the row's own context, so rows of the
// same node can share one result and pass it to ContextPathFrom.
WideString TGridRow::GetContextNodePath(const TNode* GridNode) const {
  const TNode* Node = FRow->GetNode();
  // Without a grid node the path runs from the document, as the row's own context does.
  if (Node && !(GridNode && GridNode->IsTemporary()))
    return Node->GetPath(GridNode ? GridNode : static_cast<const TNode*>(FRow->GetDocument()));
  // A row without a node, or a grid on a temporary node, has no node part; its context path is
  // then the relative context alone.
  return {};
}

// Replaces whatever Out held. A node path "Main" gives "Main." before the row appends its part; an
// empty one adds no leading dot.
void TGridRow::ContextPathFrom(WideStringView NodePath, WideString& Out) const {
  Out.assign(NodePath);
  if (!Out.empty()) Out += u'.';
  FRow->AppendRelativeContext(Out);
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

// Without a current translation there is nothing to hold the comment, and Text is dropped.
void TGridRow::SetTranslationComment(const WideString& Text) {
  if (TTranslation* Translation = GetCurrentTranslation()) Translation->SetComment(Text);
}

void TGridRow::FillPopupMenu(TQlPopupMenu& Menu, TGridHost& Grid) const {
  TRow* Row = FRow;
  const TDocument* Document = Row->GetDocument();
  // A row without a document counts as not exchanged. In an exchanged document the
  // do-not-translate and message string entries stay visible but disabled, while the other editing
  // commands are left out.
  const bool Exchanged = Document && Document->GetExchanged();
  // Each command is one undo step over the selected rows, named by its menu entry.
  auto Change = [&Grid](const char16_t* Caption, bool Clears, std::function<void(TRow&)> Action) {
    return [&Grid, Caption, Clears, Action = std::move(Action)](TQlMenuItem&) {
      Grid.ChangeSelectedRows(Caption, Clears, Action);
    };
  };
  // Row comments and limits are edited in dialogs this program has not.
  if (!Exchanged) Menu.AddItem(res::SRowCommentMenu, "RowCommentMenu", nullptr);
  // Fixed from this row when the menu is built, not toggled for each row: opened on an enabled
  // row, Enable is false and every selected row becomes disabled, including those in a mixed
  // selection.
  const bool Enable = !Row->GetEnabled();
  Menu.AddItem(res::SRowDoNotTranslate, "RowDoNotTranslateMenu",
               Change(res::SRowDoNotTranslate, false, [Enable](TRow& R) { R.SetEnabled(Enable); }), !Exchanged,
               !Row->GetEnabled());
  if (!Exchanged) {
    Menu.AddItem(res::SRowMaxChars, "RowMaxCharactersMenu", nullptr);
    Menu.AddItem(res::SRowMaxPixels, "RowMaxPixelsMenu", nullptr);
  }
  Menu.BeginSubMenu(res::SRowMessageString, "RowMessageStringMenu", !Exchanged);
  // K serves both as enum value and as index into MessageStringTexts, so the texts must follow the
  // order of TMessageString.
  for (int K = msAutomatic; K <= msNo; ++K) {
    const auto Kind = static_cast<TMessageString>(K);
    Menu.AddItem(MessageStringTexts[K], "RowMessageStringMenu",
                 Change(res::SRowMessageString, false, [Kind](TRow& R) { R.SetMessageString(Kind); }), !Exchanged,
                 Row->GetMessageString() == Kind, true);
  }
  Menu.EndSubMenu();
  if (!Exchanged) {
    Menu.AddSeparator();
    if (Row->GetStatus() == rsNew)
      Menu.AddItem(res::SRowClearNewStatus, "RowClearNewStatusMenu",
                   Change(res::SRowClearNewStatus, false, [](TRow& R) { R.ClearStatus({rsNew}); }));
    if (Row->GetStatus() == rsChanged)
      Menu.AddItem(res::SRowClearChangedStatus, "RowClearChangedStatusMenu",
                   Change(res::SRowClearChangedStatus, false, [](TRow& R) { R.ClearStatus({rsChanged}); }));
    Menu.BeginSubMenu(res::SRowStatus, "RowStatusMenu");
    for (int S = rsNew; S <= rsChanged; ++S) {
      const auto Status = static_cast<TRowStatus>(S);
      // The unused status is listed, so that it can be shown as the row's present one, but it
      // cannot be chosen.
      Menu.AddItem(RowStatusTexts[S], "RowStatusMenu",
                   Change(res::SRowStatus, false, [Status](TRow& R) { R.SetStatus(Status); }), Status != rsUnused,
                   Row->GetStatus() == Status, true);
    }
    Menu.EndSubMenu();
    Menu.AddSeparator();
    // The question comes before ChangeSelectedRows, so it is asked once for the whole selection
    // and a refusal changes nothing. Whether the entry is enabled depends on this row alone.
    Menu.AddItem(res::SRowClear, "RowClearMenu", [Clear = Change(res::SRowClear, true, [](TRow& R) { R.ClearRow(); })](
                                                     TQlMenuItem& Item) {
      if (ConfirmDlg(res::SRowClearQuestion)) Clear(Item);
    }, Row->CanClear());
    // Components and properties are excluded through the form targets' maps.
    if (Row->CanExcludeComponent())
      Menu.AddItem(Row->GetExcludeComponentCaption(), "RowExcludeComponentMenu", nullptr);
    if (Row->CanExcludeProperty())
      Menu.AddItem(Row->GetExcludePropertyCaption(), "RowExcludePropertyMenu", nullptr);
    // The count only shapes the captions; which rows are excluded is settled by the host when the
    // command runs.
    const int Count = Grid.GetSelectedRowCount();
    Menu.AddItem(Row->GetExcludeContextCaption(Count), "RowExcludeContextMenu",
                 [&Grid](TQlMenuItem&) { Grid.ExcludeSelectedRows(false); });
    if (Row->IsStringRow())
      Menu.AddItem(Row->GetExcludeNativeCaption(Count), "RowExcludeNativeMenu",
                   [&Grid](TQlMenuItem&) { Grid.ExcludeSelectedRows(true); });
  }
  Menu.AddSeparator();
  // Copied so that the handler keeps the number and not a pointer to this grid row.
  const int RowIndex = Index;
  Menu.AddItem(res::SRowSelectAll, "RowSelectMenu", [&Grid, RowIndex](TQlMenuItem&) { Grid.SelectWholeRow(RowIndex); });
}

}  // namespace ql
