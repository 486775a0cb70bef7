#include "views/grid_columns.h"

#include "document/desktop.h"
#include "document/document.h"
#include "document/languages.h"
#include "views/grid_col_factory.h"
#include "views/grid_filter.h"
#include "views/views_strings.h"

namespace ql {

void TFixedGridObject::SetPressed(bool Value) {
  if (FPressed == Value) return;
  FPressed = Value;
  Invalidate();
}

void TGridCol::Initialize() {
  TFixedGridObject::Initialize();
  FVisible = IsVisibleByDefault();
}

void TGridCol::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  if (!Value) Hidden();
}

void TGridCol::SetSort(TColumnSort Value) {
  if (FSort == Value) return;
  FSort = Value;
  Invalidate();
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

bool TTranslationCol::IsReadOnly() const {
  const TDocument* Document = FLanguage ? FLanguage->GetDocument() : nullptr;
  return !Document || Document->GetCurrentLanguage() != FLanguage;
}

namespace {

template <class T>
void RegisterGridColumn() {
  const bool Visible = QlCreate<T>()->IsVisibleByDefault();
  GridColFactory().Register(T::StaticClass(), Visible);
}

}  // namespace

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
  Desktop.DefaultColumnClasses = [] {
    std::vector<AnsiString> Classes;
    const TGridColFactory& Factory = GridColFactory();
    for (int I = 0; I < Factory.GetCount(); ++I)
      if (Factory.IsVisibleByDefault(I)) Classes.emplace_back(Factory.GetClass(I).Name);
    return Classes;
  };
}

}  // namespace ql
