// The grid's columns as a project's desktop keeps them between runs: the language edited, the
// translation columns shown and the other columns shown, each with its width.
#include "document/desktop.h"
#include "document/document.h"
#include "document/languages.h"
#include "views/ui/grid.h"

namespace ql {

namespace {

TGridCol* DesktopColumnOf(const TLanguage& Language) { return dynamic_cast<TGridCol*>(Language.GetColumn()); }

}  // namespace

void TGrid::StoreDesktop(TDesktop& Desktop) const {
  Desktop.ClearColumns();
  Desktop.Language.clear();
  if (!FDocument) return;
  if (const TLanguage* Current = FDocument->GetCurrentLanguage()) Desktop.Language = Current->GetId();
  for (const auto& Col : FRegistered)
    if (Col->GetVisible()) Desktop.AddField(Col->ClassName(), Col->GetWidth());
  for (int I = 0; I < FDocument->GetLanguageCount(); ++I) {
    const TLanguage& Language = *FDocument->GetLanguage(I);
    if (const TGridCol* Col = DesktopColumnOf(Language); Col && Col->GetVisible())
      Desktop.AddLanguage(Language.GetId(), Col->GetWidth());
  }
}

void TGrid::ApplyDesktop(const TDesktop& Desktop) {
  if (!FDocument) return;
  // The language first, without an undo step: hiding the others then never moves the edit.
  if (const int Index = FDocument->IndexOfLanguage(Desktop.Language); Index >= 0) FDocument->SwitchLanguage(Index);
  const TLanguage* Current = FDocument->GetCurrentLanguage();
  const auto LanguageEntry = [&](const TLanguage& Language) -> const TDesktopLanguage* {
    for (int I = 0; I < Desktop.GetLanguageCount(); ++I)
      if (Desktop.GetLanguage(I)->Language == Language.GetId()) return Desktop.GetLanguage(I);
    return nullptr;
  };
  const auto FieldEntry = [&](const TGridCol& Col) -> const TDesktopField* {
    for (int I = 0; I < Desktop.GetFieldCount(); ++I)
      if (Desktop.GetField(I)->ColumnClass == Col.ClassName()) return Desktop.GetField(I);
    return nullptr;
  };
  bool Named = false;  // the desktop names a language of this project
  for (int I = 0; I < FDocument->GetLanguageCount(); ++I) Named = Named || LanguageEntry(*FDocument->GetLanguage(I));
  FColumnUpdates = false;
  std::vector<std::pair<TGridCol*, int32_t>> Widths;
  if (Named)
    for (int I = 0; I < FDocument->GetLanguageCount(); ++I) {
      const TLanguage& Language = *FDocument->GetLanguage(I);
      TGridCol* Col = DesktopColumnOf(Language);
      if (!Col) continue;
      const TDesktopLanguage* Entry = LanguageEntry(Language);
      Col->SetVisible(Entry || &Language == Current);
      if (Entry) Widths.emplace_back(Col, Entry->Width);
    }
  if (Desktop.GetFieldCount() > 0)
    for (const auto& Col : FRegistered) {
      const TDesktopField* Entry = FieldEntry(*Col);
      Col->SetVisible(Entry || Col->IsFixed());
      if (Entry) Widths.emplace_back(Col.get(), Entry->Width);
    }
  // After the columns are shown: showing one sets the widths back to their defaults.
  for (const auto& [Col, Width] : Widths)
    if (Width > 0) Col->SetWidth(Width);
  FColumnUpdates = true;
  UpdateColumns();
  SelectColumnKind(ckTranslation);
  if (OnChange) OnChange(this);
}

}  // namespace ql
