#include "document/translation_commands.h"

#include <algorithm>
#include <memory>

#include "core/pseudo_translation.h"
#include "core/task.h"
#include "document/document.h"
#include "document/document_strings.h"
#include "document/import_data.h"
#include "document/languages.h"
#include "document/rows.h"
#include "document/undo.h"

namespace ql {

void RemovePseudoTranslation(TDocument& Document) {
  TLanguage* Language = Document.GetCurrentLanguage();
  if (!Language) return;
  TTask* Task = GlobalTask();
  if (Task) Task->Start(res::SRemovePseudoTranslation, Document.CountNodes(false), true);
  struct TStop {
    TTask* Task;
    ~TStop() {
      if (Task) Task->Stop();
    }
  } Stop{Task};
  if (Language->Test) Language->Test->Clear();
  Language->SetPseudo(false);
  Document.BeginUpdate(true);
  try {
    Document.ClearPseudoTranslations();
    Document.MarkModified();
  } catch (...) {
    Document.EndUpdate();
    throw;
  }
  Document.EndUpdate();
}

namespace {

// Rows first, then the child nodes, from Node down.
template <class TVisit>
void WalkRows(const TNode& Node, const TVisit& Visit) {
  for (int I = 0; I < Node.GetRowCount(); ++I) Visit(*Node.GetRow(I));
  for (int I = 0; I < Node.GetNodeCount(); ++I) WalkRows(*Node.GetNode(I), Visit);
}

bool HasContentIn(const TRow& Row, int LanguageIndex) {
  if (LanguageIndex == -1) return Row.HasTranslationContent();
  return LanguageIndex < Row.GetTranslationCount() && Row.GetTranslation(LanguageIndex)->HasContent();
}

bool LacksContentIn(const TRow& Row, int LanguageIndex) {
  if (LanguageIndex == -1) return !Row.AllTranslationsHaveContent();
  return LanguageIndex < Row.GetTranslationCount() && Row.GetTranslation(LanguageIndex)->IsEmpty();
}

}  // namespace

int TranslateDuplicates(TDocument& Document, int LanguageIndex, TRowStatuses Statuses) {
  if (LanguageIndex < -1 || LanguageIndex >= Document.GetLanguageCount()) return 0;
  Document.BeginUpdate(true);
  int Filled = 0;
  try {
    TRowList Sources;
    WalkRows(Document, [&](TRow& Row) {
      if (Row.IsStringRow() && HasContentIn(Row, LanguageIndex)) Sources.Add(&Row);
    });
    Sources.Sort();
    auto Event = std::make_unique<TTranslateDuplicatesEvent>();
    WalkRows(Document, [&](TRow& Row) {
      if (!Row.IsStringRow() || !Row.GetNative()) return;
      if (!Statuses.Empty() && !Statuses.Contains(Row.GetStatus())) return;
      if (!LacksContentIn(Row, LanguageIndex)) return;
      TRow* Source = Sources.Find(*Row.GetNative());
      if (!Source) return;
      auto Duplicate = std::make_unique<TDuplicateRow>();
      Duplicate->Row = &Row;
      const int Count = std::min(Row.GetTranslationCount(), Source->GetTranslationCount());
      for (int J = 0; J < Count; ++J) {
        if (LanguageIndex != -1 && J != LanguageIndex) continue;
        TTranslation& Target = *Row.GetTranslation(J);
        const TTranslation& From = *Source->GetTranslation(J);
        if (!Target.IsEmpty() || From.IsEmpty()) continue;
        Target.Assign(From);
        Target.SetStatus(tsAutoTranslated);
        Duplicate->Add(J, Target);
        ++Filled;
      }
      Event->AddRow(std::move(Duplicate));
    });
    Document.GetUndoStack().Push(std::move(Event));
  } catch (...) {
    Document.EndUpdate();
    throw;
  }
  Document.EndUpdate();
  return Filled;
}

bool ImportIntoSelectedLanguage(TDocument& Document) {
  TImporter Importer;
  Importer.Document = &Document;
  Importer.LanguageIndex = Document.GetSelectedLanguageIndex();
  return Importer.Execute();
}

}  // namespace ql
