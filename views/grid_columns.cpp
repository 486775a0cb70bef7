/*
 * Supplies the translation grid's columns: what each cell shows, how an edit reaches the row, and
 * what the column menu offers. Most columns only pass calls on to the TRow behind a TGridRow,
 * while the translation column finds its field through the index of its language and accepts edits
 * only while that language is the document's current one. Visibility, sorting and selection go
 * through the TGridHost when there is one, and a column without a grid just keeps its own flags.
 * RegisterGridClasses has to run before a desktop asks for its default columns, as they are read
 * from the column factory.
 */
#include "views/grid_columns.h"

#include "core/code_pages.h"
#include "core/popup_menu.h"
#include "document/desktop.h"
#include "document/document.h"
#include "document/fields.h"
#include "document/languages.h"
#include "document/rows.h"
#include "document/scan_build.h"
#include "document/targets.h"
#include "document/translation_commands.h"
#include "views/grid_col_factory.h"
#include "views/grid_filter.h"
#include "views/views_strings.h"

#include <climits>
#include <cmath>
#include <string>

namespace ql {

void TFixedGridObject::SetPressed(bool Value) {
  if (FPressed == Value) return;
  FPressed = Value;
  Invalidate();
}

// Sets the field directly, because SetVisible would also run Hidden and set width and sort on a
// column that is only being made.
void TGridCol::Initialize() {
  TFixedGridObject::Initialize();
  FVisible = IsVisibleByDefault();
}

void TGridCol::Invalidate() {
  if (TGridHost* Grid = GetGrid()) Grid->InvalidateColumn(*this);
}

// Hidden runs after the flag has changed but before the grid is looked up, so a column without a
// grid gets it too. The width, sort and host steps need both a grid and a document; without them
// only the flag changes.
void TGridCol::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  if (!Value) Hidden();
  TGridHost* Grid = GetGrid();
  if (!Grid || !GetDocument()) return;
  SetWidth(100);
  Grid->UpdateColumns();
  if (Value) Grid->ResetColumnWidths();
  // Showing and hiding both drop the sort, so a hidden column does not go on ordering the rows.
  SetSort(csNone);
  Grid->ColumnVisibilityChanged(*this, Value);
}

// Both tables are indexed by the ordinal of TColumnSort and must keep its order: none, ascending,
// descending. The actions capture this, so the menu must not be used after the column is gone.
void TGridCol::FillPopupMenu(TQlPopupMenu& Menu) {
  static constexpr const char16_t* Captions[] = {res::SColSortNone, res::SColSortAsc, res::SColSortDesc};
  static constexpr const char* Keywords[] = {"ColSortNoneMenu", "ColSortAscMenu", "ColSortDescMenu"};
  for (int I = csNone; I <= csDescending; ++I) {
    const auto Sort = static_cast<TColumnSort>(I);
    Menu.AddItem(Captions[I], Keywords[I], [this, Sort](TQlMenuItem&) { SetSort(Sort); }, true, FSort == Sort, true);
  }
  Menu.AddSeparator();
  if (!IsFixed()) Menu.AddItem(res::SColHide, "GridColHide", [this](TQlMenuItem&) { Hide(); });
  Menu.AddItem(res::SColSelectAll, "ColSelectMenu", [this](TQlMenuItem&) { SelectAll(); });
}

// With a grid the host carries out the hiding; SetVisible is called directly only when there is
// none.
void TGridCol::Hide() {
  if (TGridHost* Grid = GetGrid()) Grid->HideColumn(*this);
  else SetVisible(false);
}

void TGridCol::SelectAll() {
  if (TGridHost* Grid = GetGrid()) Grid->SelectColumnCells(*this);
}

void TGridCol::Activated() {
  if (TGridHost* Grid = GetGrid()) Grid->ActivateKeyboardLanguage(GetKeyboardLanguage());
}

void TGridCol::SetSort(TColumnSort Value) {
  if (FSort == Value) return;
  // The host receives the new value while FSort still holds the old one, and this method does not
  // write the field itself in that case. Only a column without a grid stores it here.
  if (TGridHost* Grid = GetGrid()) Grid->ApplyColumnSort(*this, Value);
  else FSort = Value;
  Invalidate();
}

// The base answer is the document's native language, whatever the row; columns whose language
// depends on the row or on themselves override it. Without a document it is nullptr.
TLanguage* TGridCol::GetLanguage(const TGridRow& /*Row*/) const {
  const TDocument* Document = GetDocument();
  return Document ? Document->GetNativeLanguage() : nullptr;
}

bool TGridCol::IsExchanged() const {
  const TDocument* Document = GetDocument();
  return Document && Document->GetExchanged();
}

WideString TIndexCol::GetCaption() const { return res::SColIndex; }
WideString TDataTypeCol::GetCaption() const { return res::SColDataType; }
WideString TComponentCol::GetCaption() const { return res::SColComponent; }
WideString TPropertyCol::GetCaption() const { return res::SColProperty; }
WideString TContextCol::GetCaption() const { return res::SColContext; }
WideString TNativeCol::GetCaption() const { return res::SColNative; }
WideString TOldNativeCol::GetCaption() const { return res::SColOldNative; }
WideString TTranslationCommentCol::GetCaption() const { return res::SColTranslationComment; }
WideString TTranslationStatusCol::GetCaption() const { return res::SColTranslationStatus; }
WideString TMaxCharsCol::GetCaption() const { return res::SColMaxChars; }
WideString TMaxPixelsCol::GetCaption() const { return res::SColMaxPixels; }
WideString TMessageStringCol::GetCaption() const { return res::SColMessageString; }
WideString TRowCommentCol::GetCaption() const { return res::SColRowComment; }
WideString TRowStatusCol::GetCaption() const { return res::SColRowStatus; }

WideString TTranslationCol::GetCaption() const { return FLanguage ? FLanguage->LocalizedName : WideString(); }

uint8_t TTranslationCol::GetAlignment() const { return FLanguage && FLanguage->IsRightToLeft() ? 1 : 0; }

// A translation column can be edited only while its language is the current one, so SetText and
// Clear do nothing on the others until Activated has switched to them. A column without a language
// or document is read-only.
bool TTranslationCol::IsReadOnly() const {
  const TDocument* Document = FLanguage ? FLanguage->GetDocument() : nullptr;
  return !Document || Document->GetCurrentLanguage() != FLanguage;
}

// ---- cell texts and edits

namespace {

// Zero means no limit text to show: 0 becomes an empty cell, and NumberOf turns an empty cell back
// into 0.
WideString NumberOrEmpty(int32_t Value) { return Value == 0 ? WideString() : AsciiToWide(std::to_string(Value)); }

// A decimal integer, 0 when the text is not one.
int32_t NumberOf(const WideString& Text) {
  const std::string Ascii = WideToUtf8(Text);
  if (Ascii.empty()) return 0;
  // Used must reach the end of the text, so "12a" stops at 2 of 3 characters and gives 0. Leading
  // blanks are skipped and counted, so " 12" gives 12, but "12 " gives 0. The text "3000000000"
  // parses as a long long and is then refused by the 32-bit range test.
  size_t Used = 0;
  try {
    const long long Value = std::stoll(Ascii, &Used, 10);
    if (Used != Ascii.size() || Value < INT32_MIN || Value > INT32_MAX) return 0;
    return static_cast<int32_t>(Value);
  } catch (const std::exception&) {
    // stoll throws when it finds no digits and when the number exceeds long long; both count as 0.
    return 0;
  }
}

}  // namespace

WideString TIndexCol::GetText(const TGridRow& Row) const { return AsciiToWide(std::to_string(Row.Index)); }
WideString TDataTypeCol::GetText(const TGridRow& Row) const { return Row.GetRow()->GetDataTypeName(); }
WideString TComponentCol::GetText(const TGridRow& Row) const { return AnsiToWide(Row.GetRow()->GetTypeName(), 0); }

// A row without a type name shows nothing here, even if it has a link name.
WideString TPropertyCol::GetText(const TGridRow& Row) const {
  return Row.GetRow()->GetTypeName().empty() ? WideString() : Row.GetRow()->GetLinkName();
}

WideString TContextCol::GetText(const TGridRow& Row) const {
  return Row.GetContextPath(GetGrid() ? GetGrid()->GetNode() : nullptr);
}

WideString TNativeCol::GetText(const TGridRow& Row) const { return Row.GetNativeText(); }
TField* TNativeCol::GetField(const TGridRow& Row) const { return Row.GetNativeField(); }
TField* TNativeCol::GetNativeField(const TGridRow& Row) const { return Row.GetNativeField(); }
TLanguage* TNativeCol::GetLanguage(const TGridRow& Row) const { return Row.GetRow()->GetNativeLanguage(); }

// The run item exists only while the document has an active target, and CanOpenOriginal is asked
// when the menu is filled, not when the item is chosen. The common column items follow because the
// base is called last.
void TNativeCol::FillPopupMenu(TQlPopupMenu& Menu) {
  TDocument* Document = GetDocument();
  if (const TTarget* Target = Document ? Document->GetActiveTarget() : nullptr) {
    Menu.AddItem(res::SColRun, "GridColRun", [Document](TQlMenuItem&) { Document->OpenActiveOriginal(); },
                 Target->CanOpenOriginal());
    Menu.AddSeparator();
  }
  TFieldCol::FillPopupMenu(Menu);
}

WideString TOldNativeCol::GetText(const TGridRow& Row) const { return Row.GetOldNativeText(); }
// The cell's own field is the old native one, while GetNativeField still answers the row's present
// native field.
TField* TOldNativeCol::GetField(const TGridRow& Row) const { return Row.GetOldNativeField(); }
TField* TOldNativeCol::GetNativeField(const TGridRow& Row) const { return Row.GetNativeField(); }
TLanguage* TOldNativeCol::GetLanguage(const TGridRow& Row) const { return Row.GetRow()->GetNativeLanguage(); }

WideString TTranslationCommentCol::GetText(const TGridRow& Row) const { return Row.GetTranslationComment(); }
void TTranslationCommentCol::SetText(TGridRow& Row, const WideString& Text) { Row.SetTranslationComment(Text); }
void TTranslationCommentCol::Clear(TGridRow& Row) { Row.SetTranslationComment({}); }

WideString TTranslationStatusCol::GetText(const TGridRow& Row) const {
  const TTranslation* Translation = Row.GetCurrentTranslation();
  if (!Translation || !Row.IsTranslated()) return {};
  return TranslationStatusTexts[Translation->GetStatus()];
}

void TTranslationStatusCol::Select(TGridRow& Row) {
  if (TTranslation* Translation = Row.GetCurrentTranslation()) Translation->ApplySelectStatus();
}

// Keys other than 32 and 229, and rows that are not translated, leave Key unchanged for the
// caller. Otherwise Key is zeroed, even when the row has no current translation to cycle.
void TTranslationStatusCol::KeyDown(TGridRow& Row, int& Key) {
  if (Key != 32 && Key != 229) return;
  if (!Row.GetRow()->IsTranslated()) return;
  if (TTranslation* Translation = Row.GetCurrentTranslation()) Translation->CycleStatus();
  Key = 0;
}

WideString TMaxCharsCol::GetText(const TGridRow& Row) const { return NumberOrEmpty(Row.GetRow()->GetMaxChars()); }
// Text that is not a valid number is stored as 0, the same value Clear sets.
void TMaxCharsCol::SetText(TGridRow& Row, const WideString& Text) { Row.GetRow()->SetMaxChars(NumberOf(Text)); }
void TMaxCharsCol::Clear(TGridRow& Row) { Row.GetRow()->SetMaxChars(0); }

WideString TMaxPixelsCol::GetText(const TGridRow& Row) const { return NumberOrEmpty(Row.GetRow()->GetMaxPixels()); }
void TMaxPixelsCol::SetText(TGridRow& Row, const WideString& Text) { Row.GetRow()->SetMaxPixels(NumberOf(Text)); }
void TMaxPixelsCol::Clear(TGridRow& Row) { Row.GetRow()->SetMaxPixels(0); }

// Only yes and no have a text; the automatic setting shows as an empty cell.
WideString TMessageStringCol::GetText(const TGridRow& Row) const {
  switch (Row.GetRow()->GetMessageString()) {
    case msYes:
    case msNo: return MessageStringTexts[Row.GetRow()->GetMessageString()];
    default: return {};
  }
}

// The text is the value's ordinal, not the caption GetText shows. The range test guards the cast:
// 3 or -1 leaves the row as it was, while an empty text reads as 0.
void TMessageStringCol::SetText(TGridRow& Row, const WideString& Text) {
  const int32_t Value = NumberOf(Text);
  if (Value >= 0 && Value <= 2) Row.GetRow()->SetMessageString(static_cast<TMessageString>(Value));
}

void TMessageStringCol::Clear(TGridRow& Row) { Row.GetRow()->SetMessageString(msAutomatic); }

WideString TRowCommentCol::GetText(const TGridRow& Row) const { return WideString(Row.GetRow()->GetComment()); }
void TRowCommentCol::SetText(TGridRow& Row, const WideString& Text) { Row.GetRow()->SetComment(Text); }
void TRowCommentCol::Clear(TGridRow& Row) { Row.GetRow()->SetComment({}); }

WideString TRowStatusCol::GetText(const TGridRow& Row) const { return RowStatusTexts[Row.GetRow()->GetStatus()]; }

// Switches between new and in use only. A row in another status keeps it, but the key is still
// zeroed; a read-only column leaves the key alone.
void TRowStatusCol::KeyDown(TGridRow& Row, int& Key) {
  if (Key != 32 || IsReadOnly()) return;
  TRow* R = Row.GetRow();
  if (R->GetStatus() == rsNew) R->SetStatus(rsInUse);
  else if (R->GetStatus() == rsInUse) R->SetStatus(rsNew);
  Key = 0;
}

// ---- translation column

TTranslationCol::~TTranslationCol() {
  // The host is told here, while the column is still a complete TTranslationCol and the base
  // destructors have not run.
  if (TGridHost* Grid = GetGrid()) Grid->ColumnRemoved(*this);
}

// A row's translations are addressed by language index. The bounds test covers a row holding fewer
// translations than the index needs: with two translations, index 2 gives nullptr, which the
// callers treat as an empty cell.
TTranslation* TTranslationCol::GetTranslation(const TRow& Row) const {
  if (!FLanguage) return nullptr;
  const int Index = FLanguage->GetIndex();
  return Index >= 0 && Index < Row.GetTranslationCount() ? Row.GetTranslation(Index) : nullptr;
}

TField* TTranslationCol::GetField(const TGridRow& Row) const {
  const TTranslation* Translation = GetTranslation(*Row.GetRow());
  return Translation ? Translation->GetValue() : nullptr;
}

TField* TTranslationCol::GetNativeField(const TGridRow& Row) const { return Row.GetNativeField(); }
TLanguage* TTranslationCol::GetLanguage(const TGridRow& /*Row*/) const { return FLanguage; }

WideString TTranslationCol::GetText(const TGridRow& Row) const {
  const TField* Field = GetField(Row);
  return Field ? Field->GetDisplayText() : WideString();
}

bool TTranslationCol::GetCellFont(const TGridRow& /*Row*/, WideString& Name, int& Size) const {
  if (!FLanguage || FLanguage->IsFontDefault()) return false;
  Name = FLanguage->Font->GetName();
  Size = static_cast<int>(std::nearbyint(FLanguage->Font->GetSize()));
  return true;
}

void TTranslationCol::SetText(TGridRow& Row, const WideString& Text) {
  if (IsReadOnly()) return;
  TField* Field = GetField(Row);
  if (!Field) return;
  Field->SetDisplayText(Text);
  // While Typing is set, the text reaches the field but Edited is held back. Clear has no such
  // case and calls it at once.
  if (!Typing) Field->Edited();
}

void TTranslationCol::Clear(TGridRow& Row) {
  if (IsReadOnly()) return;
  TField* Field = GetField(Row);
  if (!Field) return;
  Field->SetToNull();
  Field->Edited();
}

void TTranslationCol::Select(TGridRow& Row) {
  if (TTranslation* Translation = GetTranslation(*Row.GetRow())) Translation->ApplySelectStatus();
}

// Answers the document's current language rather than FLanguage; the two agree once Activated has
// switched.
TLanguage* TTranslationCol::GetKeyboardLanguage() const {
  const TDocument* Document = FLanguage ? FLanguage->GetDocument() : nullptr;
  return Document ? Document->GetCurrentLanguage() : nullptr;
}

void TTranslationCol::Activated() {
  if (!FLanguage) return;
  TDocument* Document = FLanguage->GetDocument();
  // The switch must come before the base call: TGridCol::Activated asks GetKeyboardLanguage, which
  // reads the document's current language, and would otherwise pick the language of the column
  // just left.
  if (Document && Document->GetCurrentLanguage() != FLanguage) Document->SwitchLanguage(FLanguage->GetIndex());
  TFieldCol::Activated();
}

void TTranslationCol::FillPopupMenu(TQlPopupMenu& Menu) {
  TDocument* Document = FLanguage ? FLanguage->GetDocument() : nullptr;
  // Items that act on the whole language appear only in the current language's column; the others
  // get just the common items from the base.
  if (Document && Document->GetCurrentLanguage() == FLanguage) {
    // The actions keep this index by value, so a menu filled before languages are moved or removed
    // must not be used afterwards.
    const int Index = FLanguage->GetIndex();
    TTarget* Target = Document->GetActiveTarget();
    Menu.AddItem(res::SColBuild, "GridColBuild", [Document](TQlMenuItem&) { BuildAll(*Document); });
    if (Target)
      Menu.AddItem(res::SColRun, "GridColRun", [Document](TQlMenuItem&) { Document->RunActiveTarget(); },
                   Target->CanRun());
    Menu.AddSeparator();
    Menu.BeginSubMenu(res::SColTranslate, "ColTranslateMenu");
    Menu.AddItem(res::SColTranslateMemory, "ColTranslateUsingTranslationMemoryMenu",
                 [Document, Index](TQlMenuItem&) { TranslateUsingMemory(*Document, Index); });
    if (Target && CanTranslateWithMachine(*Document, Index))
      Menu.AddItem(res::SColTranslateMachine, "ColTranslateUsingMachineTranslationMenu",
                   [Document, Index](TQlMenuItem&) { TranslateUsingMachineTranslation(*Document, Index); });
    Menu.AddItem(res::SColTranslateDuplicates, "ColTranslateDuplicatesMenu", [Document, Index](TQlMenuItem&) {
      // The open cell edit is posted first so that its text takes part, and the grid is refreshed
      // last to show the filled rows.
      Document->PostEdit();
      TranslateDuplicates(*Document, Index, {});
      Document->RefreshGrid();
    });
    Menu.EndSubMenu();
    // Pseudo translations are filled by a dialog of their settings, which this program has not.
    Menu.AddItem(res::SColFillPseudo, "ColFillPseudoTranslationMenu", nullptr);
    if (FLanguage->GetPseudo())
      Menu.AddItem(res::SColRemovePseudo, "ColRemovePseudoTranslationMenu", [Document](TQlMenuItem&) {
        Document->PostEdit();
        RemovePseudoTranslation(*Document);
        Document->RefreshGrid();
      });
    Menu.AddItem(res::SColImport, "GridColImport", [this](TQlMenuItem&) {
      if (TGridHost* Grid = GetGrid()) Grid->ImportTranslations();
    });
    Menu.AddSeparator();
    Menu.AddItem(res::SColProperties, "ColPropertiesMenu", nullptr);
    Menu.AddSeparator();
  }
  TFieldCol::FillPopupMenu(Menu);
}

// When the current language's column is hidden, the document moves to a language whose column is
// still shown. If there is none, the current language stays. A language without a translation
// column fails the cast and is passed over.
void TTranslationCol::Hidden() {
  TDocument* Document = FLanguage ? FLanguage->GetDocument() : nullptr;
  if (!Document || Document->GetCurrentLanguage() != FLanguage) return;
  for (int I = 0; I < Document->GetLanguageCount(); ++I) {
    const TLanguage* Language = Document->GetLanguage(I);
    const auto* Col = dynamic_cast<const TTranslationCol*>(Language->GetColumn());
    if (Col && Col != this && Col->GetVisible()) Document->SelectLanguage(I);
  }
}

// ---- registration

namespace {

template <class T>
void RegisterGridColumn() {
  // The default visibility is a method of the object, so a temporary column is made just to ask it
  // and is destroyed at the end of the statement.
  const bool Visible = QlCreate<T>()->IsVisibleByDefault();
  GridColFactory().Register(T::StaticClass(), Visible);
}

}  // namespace

// The order of the calls is the factory's order. A second call without ResetGridColFactory in
// between raises an exception, since Register refuses a class it already holds. TTranslationCol is
// not listed, as each of its columns is bound to a language.
void RegisterGridClasses() {
  RegisterGridColumn<TIndexCol>();
  RegisterGridColumn<TDataTypeCol>();
  RegisterGridColumn<TComponentCol>();
  RegisterGridColumn<TPropertyCol>();
  RegisterGridColumn<TContextCol>();
  RegisterGridColumn<TNativeCol>();
  RegisterGridColumn<TOldNativeCol>();
  RegisterGridColumn<TTranslationCommentCol>();
  RegisterGridColumn<TTranslationStatusCol>();
  RegisterGridColumn<TMaxCharsCol>();
  RegisterGridColumn<TMaxPixelsCol>();
  RegisterGridColumn<TMessageStringCol>();
  RegisterGridColumn<TRowCommentCol>();
  RegisterGridColumn<TRowStatusCol>();
  ClassRegistry().Register<TGridFilter>();
  // Every document's desktop keeps a grid filter and the columns shown by default.
  TDesktopViewServices& Desktop = DesktopViewServices();
  Desktop.CreateFilter = []() -> std::unique_ptr<TQlXmlObject> { return QlCreate<TGridFilter>(); };
  // The factory is read when the desktop asks, not now, so classes registered later count too, and
  // after a reset the list is empty.
  Desktop.DefaultColumnClasses = [] {
    std::vector<AnsiString> Classes;
    const TGridColFactory& Factory = GridColFactory();
    for (int I = 0; I < Factory.GetCount(); ++I)
      if (Factory.IsVisibleByDefault(I)) Classes.emplace_back(Factory.GetClass(I).Name);
    return Classes;
  };
}

}  // namespace ql
