/*
 * Fills, imports and clears translations in a document, and asks registered services to do the
 * same from memory or by machine. Two ways of recording undo meet here: the duplicate filler notes
 * each changed translation in its own event, while the import and the two service commands run
 * inside a shared wrapper that opens an event before the work and closes it afterwards. The
 * duplicate filler and the pseudo-translation cleanup bracket their changes with BeginUpdate and
 * EndUpdate, which have to stay paired when an exception passes through.
 */
#include "document/translation_commands.h"

#include <algorithm>
#include <functional>
#include <memory>

#include "core/format.h"
#include "core/pseudo_translation.h"
#include "core/task.h"
#include "document/document.h"
#include "document/document_strings.h"
#include "document/import_data.h"
#include "document/import_targets.h"
#include "document/languages.h"
#include "document/options.h"
#include "document/rows.h"
#include "document/undo.h"
#include "document/view_coupling.h"

namespace ql {

void RemovePseudoTranslation(TDocument& Document) {
  TLanguage* Language = Document.GetCurrentLanguage();
  if (!Language) return;
  TTask* Task = GlobalTask();
  if (Task) Task->Start(res::SRemovePseudoTranslation, Document.CountNodes(false), true);
  // Stops the task on normal return and on an exception alike. Being declared before BeginUpdate,
  // it acts after EndUpdate; without a global task it does nothing.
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

// A row with no slot at LanguageIndex yields false here and in LacksContentIn, so for that
// language it is neither a source nor a row to fill.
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
  // -1 passes as "every language"; with 3 languages, -1 to 2 are accepted and -2 or 3 return 0
  // before anything is touched.
  if (LanguageIndex < -1 || LanguageIndex >= Document.GetLanguageCount()) return 0;
  Document.BeginUpdate(true);
  int Filled = 0;
  try {
    TRowList Sources;
    // Sources are gathered in a full pass before any filling, so a row that had no content at the
    // start does not become a source during the run. The list is sorted before the first Find.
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
      // The two rows may hold different numbers of translations: with 3 and 2, only indexes 0 and
      // 1 are compared.
      const int Count = std::min(Row.GetTranslationCount(), Source->GetTranslationCount());
      for (int J = 0; J < Count; ++J) {
        if (LanguageIndex != -1 && J != LanguageIndex) continue;
        TTranslation& Target = *Row.GetTranslation(J);
        const TTranslation& From = *Source->GetTranslation(J);
        // Tested again for each slot, because with -1 a row gets this far when just one
        // translation is empty. Given "Haus", empty, empty against a source of "Heim", "maison",
        // empty, only index 1 is filled and "Haus" stays.
        if (!Target.IsEmpty() || From.IsEmpty()) continue;
        Target.Assign(From);
        // Set after Assign, so the status ends as tsAutoTranslated whatever Assign did to it, and
        // before Add, so the undo record receives the finished translation.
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

namespace {

// Runs a command that changes translations of LanguageIndex (-1: every language) as one undo
// step named Caption (also when it fails half-way); the grid reloads its rows afterwards.
template <class F>
auto RecordTranslations(TDocument& Document, int LanguageIndex, const WideString& Caption, F&& Command) {
  // Comes before the event is built, so that anything posting the edit changes is already in place
  // when recording starts.
  Document.PostEdit();
  auto Event = std::make_unique<TTranslationsEvent>(Document, LanguageIndex, Caption);
  // The destructor runs once Command has returned or thrown. Finish must be declared after Event:
  // it is then destroyed first, while the pointer it refers to still holds the event.
  struct TFinish {
    TDocument& Document;
    std::unique_ptr<TTranslationsEvent>& Event;
    ~TFinish() {
      Event->Finish();
      Document.GetUndoStack().Push(std::move(Event));
      Document.ReloadGrid();
    }
  } Finish{Document, Event};
  return Command();
}

}  // namespace

bool ImportIntoSelectedLanguage(TDocument& Document, const std::filesystem::path& FileName) {
  const int Index = Document.GetSelectedLanguageIndex();
  if (Index < 0) return false;
  std::unique_ptr<TFileImportTarget> Target = CreateFileImportTarget(FileName);
  // Raised before RecordTranslations, so an unknown file type leaves no undo step.
  if (!Target) throw Exception(Format(res::SImportUnknownFileType, {Utf8ToWide(FileName.string())}));
  // A CSV file holds one language: the one imported into.
  if (auto* Csv = dynamic_cast<TCsvImportTarget*>(Target.get())) Csv->Language = Document.GetSelectedLanguageId();
  // A text file without a layout: the native text, a TAB and the translation, in UTF-8.
  if (auto* Text = dynamic_cast<TTextImportTarget*>(Target.get()); Text && Text->Columns.empty()) {
    Text->Columns = {{tckNative, {}}, {tckTranslation, Document.GetSelectedLanguageId()}};
    Text->Format = tffUtf8;
    Text->QuoteType = qtNone;
  }
  const TOptions* Options = GlobalOptions();
  // A local copy, so that the change of Method below does not reach the stored options. Without
  // options or an import section the defaults of TImportOptions apply.
  TImportOptions Used;
  if (const auto* Settings = Options ? dynamic_cast<const TImportOptions*>(Options->GetSection("import")) : nullptr)
    Used.Assign(*Settings);
  // A source without contexts can only be matched by native text.
  if (Used.Method == imContext && !(Target->GetAvailableData() & adContexts)) Used.Method = imValue;
  RecordTranslations(Document, Index, res::SImportTranslations,
                     [&] { ImportIntoDocument(Document, *Target, Used, Index); });
  return true;
}

int TranslateUsingMemory(TDocument& Document, int LanguageIndex) {
  const auto& Command = DocumentServices().TranslateUsingMemory;
  // With no service registered the function leaves before RecordTranslations: no edit is posted,
  // no undo step pushed and no grid reloaded.
  if (!Command) return 0;
  return RecordTranslations(Document, LanguageIndex, res::STranslateUsingMemory,
                            [&] { return Command(Document, LanguageIndex); });
}

int TranslateUsingMachineTranslation(TDocument& Document, int LanguageIndex) {
  const auto& Command = DocumentServices().TranslateUsingMachineTranslation;
  if (!Command) return 0;
  return RecordTranslations(Document, LanguageIndex, res::STranslateUsingMachine,
                            [&] { return Command(Document, LanguageIndex); });
}

bool CanTranslateWithMachine(TDocument& Document, int LanguageIndex) {
  const auto& Can = DocumentServices().CanTranslateWithMachine;
  // Unlike the translating commands, this refuses -1, since one particular language is looked up
  // by the index below.
  if (!Can || !Document.GetActiveTarget() || LanguageIndex < 0 || LanguageIndex >= Document.GetLanguageCount())
    return false;
  return Can(Document, *Document.GetLanguage(LanguageIndex));
}

}  // namespace ql
