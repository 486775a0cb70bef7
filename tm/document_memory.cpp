/*
 * Fills a document's empty or replaceable translations from the active translation memory or from
 * machine translators, and stores finished translations back into that memory. Memory lookups run
 * between a begin call and an end call that hold the document's update and the progress task open;
 * settings and counters set at the begin are shared by the rows of that run. A row is looked up by
 * its native text, first as it stands and then in prepared form, and a unique match is written
 * with a percent and a status. The registration function at the end hands these operations to the
 * document layer as callbacks, which look up the global options at each call.
 */
#include "tm/document_memory.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "core/format.h"
#include "core/machine_text.h"
#include "core/task.h"
#include "document/document.h"
#include "document/fields.h"
#include "document/languages.h"
#include "document/nodes.h"
#include "document/options.h"
#include "document/rows.h"
#include "document/links.h"
#include "document/targets.h"
#include "document/view_coupling.h"
#include "tm/machine_translation.h"
#include "tm/database/ql_database.h"
#include "tm/tm_memory.h"
#include "tm/tm_strings.h"

namespace ql {

namespace {

// Returned by reference so that the setter can assign it. Null means that nothing is installed and
// the defaults answer.
ITmUserQuestions*& InstalledQuestions() {
  static ITmUserQuestions* Questions = nullptr;
  return Questions;
}

// A missing field reads as empty text, so callers need no null check of their own.
WideString FieldText(const TField* Field) { return Field ? Field->GetText() : WideString(); }

// Every row of the subtree, rows of a node before those of its children.
template <class F>
void VisitRows(const TNode& Node, F&& Visit) {
  for (int I = 0; I < Node.GetRowCount(); ++I) Visit(*Node.GetRow(I));
  for (int I = 0; I < Node.GetNodeCount(); ++I) VisitRows(*Node.GetNode(I), Visit);
}

// Cuts the region off: "en_US" gives "en". Without an underscore find returns npos, and substr
// then keeps the whole name.
AnsiString LanguageCode(const AnsiString& Culture) { return Culture.substr(0, Culture.find('_')); }

// The culture id of a language, or Default when there is none (a project without a native
// language): the memory then takes its own source language.
AnsiString CultureOr(const TLanguage* Language, const AnsiString& Default) {
  // A language whose name is empty counts as none too.
  const AnsiString Name = Language ? Language->GetName() : AnsiString();
  return Name.empty() ? Default : Name;
}

// Regions are ignored, so "en_US" and "en_GB" are the same here.
bool SameCode(const AnsiString& A, const AnsiString& B) {
  return WideSameText(Utf8ToWide(LanguageCode(A)), Utf8ToWide(LanguageCode(B)));
}

}  // namespace

// The installed pointer is checked at each call, so setting it back to null brings the defaults
// back.
ITmUserQuestions& TmUserQuestions() {
  static ITmUserQuestions Defaults;
  return InstalledQuestions() ? *InstalledQuestions() : Defaults;
}

// The pointer is kept, not owned: the object must stay alive until another one, or null, is
// installed.
void SetTmUserQuestions(ITmUserQuestions* Questions) { InstalledQuestions() = Questions; }

// ---- translating from a memory -----------------------------------------------------------------------

namespace {

// Text becomes the translation's value; its row's limit may cut it (where a character ends), which
// the log says, naming the row, as the grid says it of a text typed or pasted.
void WriteTranslation(const TRow& Row, TTranslation& Translation, const WideString& Text) {
  // A translation may not have a value object yet; SetText below needs one.
  if (!Translation.GetValue()) Translation.CreateValue();
  Translation.GetValue()->SetText(Text);
  const int32_t Limit = Translation.GetValue()->GetMaxLength();
  // Compares the length of the incoming text, since the stored one may already be cut. With a
  // limit of 10, a text of 12 warns and one of 10 does not; a limit of 0 or less never warns.
  if (Limit > 0 && Text.size() > static_cast<size_t>(Limit))
    if (TTask* Task = GlobalTask()) Task->WriteWarning(Format(res::STranslationCut, {Row.GetContextPath(), Limit}));
}

}  // namespace

// Both are held by reference and must outlive the translator.
TTmDocumentTranslator::TTmDocumentTranslator(TDocument& Document, TTranslationMemories& Memories)
    : FDocument(Document), FMemories(Memories) {}

// An index of -1 takes all languages in turn. A standard exception is logged instead of passed on,
// so the end call still closes the update and the task, and the count so far is returned.
int TTmDocumentTranslator::TranslateUsingMemory(int LanguageIndex) {
  // Progress is counted in nodes, once per language: 40 nodes and 3 languages make 120 steps.
  int StepCount = FDocument.CountNodes(false);
  if (LanguageIndex == -1) StepCount *= FDocument.GetLanguageCount();
  BeginMemoryTranslation(StepCount, -1);
  TTask* Task = GlobalTask();
  try {
    if (Task) Task->WriteLn();
    for (int I = 0; I < FDocument.GetLanguageCount(); ++I) {
      if (LanguageIndex != -1 && I != LanguageIndex) continue;
      if (Task) Task->WriteLnFmt(u"Translate %s:", {FDocument.GetLanguage(I)->LocalizedName});
      // TranslateRowFromMemory reads the language from this field, so it must be set before the
      // walk. FAbort is not reset here: after an abort no row of a later language is translated.
      FLanguageIndex = I;
      TranslateNode(FDocument);
    }
  } catch (const std::exception& E) {
    if (Task) Task->WriteException(E);
  }
  EndMemoryTranslation();
  return FTranslated;
}

// Starts a run and clears what the last one left. It must be paired with EndMemoryTranslation,
// because it starts the task and opens an update on the document.
void TTmDocumentTranslator::BeginMemoryTranslation(int StepCount, int LanguageIndex) {
  FLanguageIndex = LanguageIndex;
  // May be null; Lookup then finds nothing.
  FMemory = FMemories.GetActiveMemory();
  FMatchCount = FMemories.MaxTranslationCount;
  FTranslated = 0;
  // A copy, so that a "to all" answer during the run changes this run and not the stored setting.
  FOverwrite = FMemories.Overwrite;
  FAbort = false;
  FNoUniqueMatch = false;
  // Answers of an earlier run may come from other settings (the minimum match, statuses).
  if (FMemory) FMemory->GetCache().Clear();
  if (TTask* Task = GlobalTask())
    Task->Start(Format(u"Translate using translation memory: %s", {FMemory ? FMemory->Name : WideString()}),
                StepCount, true);
  FDocument.BeginUpdate(false);
}

void TTmDocumentTranslator::EndMemoryTranslation() {
  FDocument.EndUpdate();
  if (TTask* Task = GlobalTask()) {
    Task->WriteLn();
    Task->WriteLnFmt(u"%d translations", {FTranslated});
    Task->Stop();
  }
}

// Goes depth first, with a node's own rows before its children. FAbort is tested before each row
// and child, so an abort unwinds the whole recursion.
void TTmDocumentTranslator::TranslateNode(TNode& Node) {
  if (TTask* Task = GlobalTask()) Task->Step();
  for (int I = 0; I < Node.GetRowCount() && !FAbort; ++I) TranslateRowFromMemory(*Node.GetRow(I), false);
  for (int I = 0; I < Node.GetNodeCount() && !FAbort; ++I) TranslateNode(*Node.GetNode(I));
}

// Step is true when the task counts rows, as in a batch, and false when TranslateNode has already
// counted the node.
void TTmDocumentTranslator::TranslateRowFromMemory(TRow& Row, bool Step) {
  if (Step)
    if (TTask* Task = GlobalTask()) Task->Step();
  if (!Row.GetEnabled() || !Row.IsStringRow()) return;
  // A row may hold fewer translations than the document has languages, and the index is -1 until a
  // language is chosen.
  if (FLanguageIndex < 0 || FLanguageIndex >= Row.GetTranslationCount()) return;
  TranslateTranslation(Row, *Row.GetTranslation(FLanguageIndex), Row.GetContextPath());
}

void TTmDocumentTranslator::TranslateTranslation(TRow& Row, TTranslation& Translation, const WideString& Context) {
  if (Translation.GetStatus() == tsReady) return;
  if (!Translation.IsEmpty()) {
    if (FOverwrite == toNever) return;
    // Statuses are compared by their order: one above the set limit is kept, one equal to it may
    // still be replaced.
    if (FOverwrite == toStatus && Translation.GetStatus() > FMemories.Status) return;
  }
  const WideString Native = FieldText(Row.GetNative());
  const WideString Current = FieldText(Translation.GetValue());
  // Cleared for each translation, since an ambiguous match rules out the second lookup for this
  // one alone.
  FNoUniqueMatch = false;
  // The second lookup, with the prepared text, runs when the first returns false. A match the user
  // declined returns true, so the same question is not asked twice.
  if (!LookupAndApply(Row, Translation, Native, Current, Context, Native))
    LookupAndApply(Row, Translation, Native, Current, Context, PrepareTextForMachineTranslation(Native, true));
}

// Returns true once a match has been dealt with, even if the user refused it. False means no
// match, several matches or a failed lookup.
bool TTmDocumentTranslator::LookupAndApply(TRow& Row, TTranslation& Translation, const WideString& Native,
                                           const WideString& Current, const WideString& Context,
                                           const WideString& LookupText) {
  // After several matches or a failure in the first lookup, the second one must not run.
  if (FNoUniqueMatch || FAbort) return false;
  WideString Found;
  double Percent = 0;
  try {
    if (!Lookup(LookupText, Row, Translation, Found, Percent)) return false;
  } catch (const Exception& E) {
    // The failure is shown once and ends the run; otherwise each further row could bring up the
    // same message.
    TmUserQuestions().ShowMessage(E.Message());
    FAbort = true;
    return false;
  }
  bool Apply = true;
  // Empty translations are filled without asking.
  if (FOverwrite == toPrompt && !Translation.IsEmpty()) {
    switch (TmUserQuestions().AskOverwrite(Current, Context, Found)) {
      case oaNo: Apply = false; break;
      case oaNoToAll:
        Apply = false;
        // From the next row on, TranslateTranslation returns before any lookup if the translation
        // is not empty.
        FOverwrite = toNever;
        break;
      case oaYesToAll: FOverwrite = toAlways; break;
      default: break;
    }
  }
  if (!Apply) return true;
  if (!Current.empty() && FMemories.OverwriteLog)
    if (TTask* Task = GlobalTask()) Task->WriteLnFmt(u"\"%0:s\" overwritten by \"%1:s\"", {Current, Found});
  // Takes the row's real native text, not the lookup text, whichever of the two lookups matched.
  Found = RestoreMachineTranslatedText(Native, Found);
  WriteTranslation(Row, Translation, Found);
  // Rounding comes before the status is chosen: 99.5 becomes 100 and tsAutoTranslated, 99.4
  // becomes 99 and tsBestGuess. The clamp keeps the percent within 0 to 100 before it is narrowed
  // to a byte.
  const int Rounded = static_cast<int>(std::lround(Percent));
  Translation.SetPercent(static_cast<uint8_t>(std::clamp(Rounded, 0, 100)));
  Translation.SetStatus(Rounded >= 100 ? tsAutoTranslated : tsBestGuess);
  ++FTranslated;
  return true;
}

// Asks the cache first, then the memory. Found and Percent are meaningful only when it returns
// true.
bool TTmDocumentTranslator::Lookup(const WideString& Text, TRow& Row, TTranslation& Translation, WideString& Found,
                                   double& Percent) {
  if (!FMemory) return false;
  TLanguage* Target = FDocument.GetLanguage(FLanguageIndex);
  TLanguage* Source = Row.GetNativeLanguage();
  const AnsiString SourceCode = CultureOr(Source, FMemory->Language);
  const AnsiString TargetCode = Target->GetName();
  (void)Translation;
  if (FMemory->GetCache().Find(Text, SourceCode, TargetCode, Percent, Found)) return true;
  TTmTranslationList List;
  FMemory->FindTranslations(Text, SourceCode, List, TargetCode);
  if (List.Count() == 0) return false;
  // With a match count below 2 the first result is taken even if there are more. With a count of
  // 5, a single result is taken but three are treated as ambiguous.
  if (FMatchCount < 2 || List.Count() == 1) {
    Found = List.GetItem(0).Translation->GetText();
    Percent = List.GetItem(0).Score;
    // Rows that share a native text (many in a project) are answered from the cache.
    FMemory->GetCache().Add({WideString(Text), Found, SourceCode, TargetCode, Percent});
    return true;
  }
  // Tells the callers that there were matches but no single one. Nothing is cached, so the next
  // row with this text asks the memory again.
  FNoUniqueMatch = true;
  return false;
}

// ---- machine translation -------------------------------------------------------------------------

int TranslateUsingMachineTranslation(TDocument& Document, TMachineTranslators& Translators, int LanguageIndex) {
  // Progress is counted in rows here, unlike the memory run, which counts nodes.
  int StepCount = Document.CountRows();
  if (LanguageIndex == -1) StepCount *= Document.GetLanguageCount();
  // The translators keep the count themselves; without the reset the returned total would include
  // earlier runs.
  Translators.ResetCount();
  TTask* Task = GlobalTask();
  if (Task) Task->Start(u"Translate using machine translation", StepCount, true);
  Document.BeginUpdate(false);
  // Polled before each top-level node, row and child node. Without a task nothing can cancel.
  auto Cancelled = [Task] { return Task && Task->Cancel(); };
  try {
    if (Task) Task->WriteLn();
    for (int I = 0; I < Document.GetLanguageCount(); ++I) {
      if (LanguageIndex != -1 && I != LanguageIndex) continue;
      TLanguage* Language = Document.GetLanguage(I);
      if (Task) Task->WriteLnFmt(u"Translate %s:", {Language->LocalizedName});
      // Top-level nodes are taken one by one because a file target may have its own native
      // language, and the translators are selected for one language pair at a time.
      for (int T = 0; T < Document.GetNodeCount() && !Cancelled(); ++T) {
        TNode* Target = Document.GetNode(T);
        const auto* FileTarget = dynamic_cast<const TTarget*>(Target);
        const TLanguage* Native = FileTarget ? FileTarget->GetNativeLanguage() : nullptr;
        // A target without a named native language uses the document's.
        if (!Native || Native->GetName().empty()) Native = Document.GetNativeLanguage();
        if (Native) Translators.Select(*Native, *Language);
        // A std::function, so that the lambda can call itself. It captures the language index and
        // Native by reference and is valid within this pass of the loop.
        std::function<void(TNode&)> Walk = [&](TNode& Node) {
          for (int R = 0; R < Node.GetRowCount() && !Cancelled(); ++R) {
            TRow& Row = *Node.GetRow(R);
            if (Task) Task->Step();
            if (!dynamic_cast<const TStringLink*>(Row.GetLink()) || I >= Row.GetTranslationCount()) continue;
            TTranslation& Translation = *Row.GetTranslation(I);
            // Existing translations are kept whatever the memory's overwrite setting says.
            if (!Translation.IsEmpty()) continue;
            try {
              // Without a native language no pair was selected, so the row gets an empty result
              // and is passed over.
              const WideString Result = Native ? Translators.Translate(FieldText(Row.GetNative())) : WideString();
              if (Result.empty()) continue;
              WriteTranslation(Row, Translation, Result);
              Translation.SetStatus(tsBestGuess);
            } catch (const ECancelException&) {
              // Rethrown so that a cancel ends the whole run, while another failure costs just its
              // own row.
              throw;
            } catch (const std::exception& E) {
              if (Task) Task->WriteException(E);
            }
          }
          for (int N = 0; N < Node.GetNodeCount() && !Cancelled(); ++N) Walk(*Node.GetNode(N));
        };
        Walk(*Target);
      }
    }
  } catch (const std::exception& E) {
    if (Task) Task->WriteException(E);
  }
  Document.EndUpdate();
  if (Task) {
    Task->WriteLn();
    Task->WriteLnFmt(u"%d translations", {Translators.GetTranslationCount()});
    Task->Stop();
  }
  return Translators.GetTranslationCount();
}

namespace {

// Why the active memory is not open: the reason OpenActive dropped (when it was the last to try),
// else which memory, where, and whether it exists yet.
WideString NotOpenReason(const TTranslationMemories& Memories, bool OpenedByOpenActive) {
  if (OpenedByOpenActive && !Memories.GetOpenError().empty()) return Memories.GetOpenError();
  // The active memory must not be null; both callers check that first.
  TTranslationMemory& Active = *Memories.GetActiveMemory();
  const TQlDatabase& Database = Active.GetDatabase();
  const WideString Address = Database.GetAddress();
  // Address "host" and database "tm" give "host:tm"; without an address the database name stands
  // alone.
  const WideString Where = Address.empty() ? Database.GetDatabaseName() : Address + u":" + Database.GetDatabaseName();
  // A memory object that is absent or reports version 0 counts as not made yet.
  const bool Missing = !Active.GetMemory() || Active.GetMemory()->GetVersion() == 0;
  return Format(Missing ? res::STmNotMadeYet : res::STmNotOpened, {Active.Name, Where});
}

// The first memory stood in at an earlier command for the one the options name: that one is
// tried again, and an import or a save fills it, not the stand-in.
void BackToTheNamedMemory(TTranslationMemories& Memories) {
  // Does nothing when the named memory is already active or its index lies past the end of the
  // list.
  const int32_t Named = Memories.GetDefaultIndex();
  if (Memories.GetActiveMemory() && Memories.GetActiveIndex() != Named && Named < Memories.GetCount())
    Memories.SetActiveIndex(Named);
}

}  // namespace

// ---- storing a project's translations ------------------------------------------------------------------

int SaveToTranslationMemory(TDocument& Document, TTranslationMemories& Memories) {
  TTranslationMemory* Memory = Memories.GetActiveMemory();
  if (!Memory) return 0;
  TTask* Task = GlobalTask();
  if (!Memory->IsOpen()) Memories.OpenActive(false);
  // Read again because OpenActive may have made another memory the active one.
  Memory = Memories.GetActiveMemory();
  if (!Memory) return 0;
  if (!Memory->IsOpen()) {
    // The project is saved all the same; its log says why its translations were not.
    if (Task) Task->WriteError(NotOpenReason(Memories, true));
    return 0;
  }
  int Count = 0;
  bool SameLanguageReported = false;
  // The memory's errors go to this save's task log, and only while it runs: the handler it had
  // comes back, so that no later error is written to a task that may be gone.
  struct TRestoreOnError {
    TTranslationMemory& Memory;
    TTmErrorEvent Previous;
    // Runs when the function is left, normally or by an exception, and so after DeselectDocument:
    // errors raised there still reach this save's log.
    ~TRestoreOnError() { Memory.SetOnError(std::move(Previous)); }
  } Restore{*Memory, Memory->GetMemory()->GetOnError()};
  Document.BeginUpdate(false);
  try {
    Memory->SetOnError([Task](TTmTranslationMemory&, const WideString& Message) {
      if (Task) Task->WriteError(Message);
    });
    const AnsiString NativeCode = CultureOr(Document.GetNativeLanguage(), Memory->Language);
    // Must be matched by DeselectDocument, which is why both the normal path and the catch block
    // call it.
    Memory->SelectDocument(Utf8ToWide(Document.GetFileName()), LanguageCode(NativeCode));
    std::function<void(TNode&)> Walk = [&](TNode& Node) {
      for (int R = 0; R < Node.GetRowCount(); ++R) {
        TRow& Row = *Node.GetRow(R);
        if (!Row.IsStringRow() || !Row.GetEnabled()) continue;
        const WideString Native = FieldText(Row.GetNative());
        TLanguage* RowNative = Row.GetNativeLanguage();
        // A row's own native language wins over the document's, and that in turn over the
        // memory's.
        const AnsiString RowCode = CultureOr(RowNative, NativeCode);
        for (int I = 0; I < Row.GetTranslationCount(); ++I) {
          TTranslation& Translation = *Row.GetTranslation(I);
          if (Translation.IsEmpty()) continue;
          const WideString Text = FieldText(Translation.GetValue());
          // A text equal to its native is not stored. A status equal to SaveStatus is enough, a
          // lower one is not.
          if (Text.empty() || Text == Native || Translation.GetStatus() < Memories.SaveStatus) continue;
          const AnsiString TargetCode = Document.GetLanguage(I)->GetName();
          // Compared without regions, so a row from "en_US" to "en_GB" is left out. The error is
          // written once per save, not once per row.
          if (SameCode(TargetCode, RowCode)) {
            if (!SameLanguageReported && Task) Task->WriteError(u"The translation language is the same as the native, ignored");
            SameLanguageReported = true;
            continue;
          }
          if (Memory->AddTranslation(Native, RowCode, Translation.GetStatus(), TargetCode, Text)) ++Count;
        }
      }
      // Steps once per node on whatever task is running; this function neither starts nor stops
      // it.
      if (Task) Task->Step();
      for (int N = 0; N < Node.GetNodeCount(); ++N) Walk(*Node.GetNode(N));
    };
    Walk(Document);
  } catch (...) {
    // The update has to be closed before the exception goes on, or the document would stay in it.
    Document.EndUpdate();
    Memory->DeselectDocument();
    throw;
  }
  Document.EndUpdate();
  Memory->DeselectDocument();
  if (Task) {
    Task->WriteLnFmt(u"%d translations saved to translation memory", {Count});
    if (Task->Errors() > 0)
      Task->WriteWarning(
          u"There were errors while saving to the translation memory, please try to save the project again. If the "
          u"errors persist you should attempt to repair it.");
  }
  return Count;
}

namespace {

// The grid's rows translated through one run of the document translator.
class TTmRowBatch : public ITmRowBatch {
 public:
  // The batch's lifetime is the run: the constructor begins it and the destructor ends it, so the
  // document stays in its update until the batch is destroyed.
  TTmRowBatch(TDocument& Document, TTranslationMemories& Memories, int RowCount, int LanguageIndex)
      : FTranslator(Document, Memories) {
    FTranslator.BeginMemoryTranslation(RowCount, LanguageIndex);
  }
  ~TTmRowBatch() override { FTranslator.EndMemoryTranslation(); }
  // Steps per row, to match the RowCount given to the task as its total.
  void TranslateRow(TRow& Row) override { FTranslator.TranslateRowFromMemory(Row, true); }

 private:
  TTmDocumentTranslator FTranslator;
};

}  // namespace

// Returns memories whose active one is open, or throws with a reason to show the user; callers
// need not check again.
TTranslationMemories& OpenActiveMemory(bool CreateIfMissing) {
  TOptions* Options = GlobalOptions();
  TTranslationMemories* Memories = Options ? GetTranslationMemories(*Options) : nullptr;
  if (!Memories || !Memories->GetActiveMemory())
    throw Exception(Format(res::SNoMemorySetUp, {Utf8ToWide(UserOptionsFileName().string())}));
  // Comes before the opening, so that the memory named in the options is the one tried.
  BackToTheNamedMemory(*Memories);
  // Creating goes straight to the active memory instead of through OpenActive. That is why the
  // exception below passes !CreateIfMissing: the stored open error belongs to OpenActive alone.
  if (CreateIfMissing) Memories->GetActiveMemory()->Open(true);
  else if (!Memories->GetActiveMemory()->IsOpen()) Memories->OpenActive(true);
  if (Memories->GetActiveMemory()->IsOpen()) return *Memories;
  // Opened without failing, yet not usable.
  throw Exception(NotOpenReason(*Memories, !CreateIfMissing));
}

void RegisterDocumentMemoryServices() {
  TDocumentServices& Services = DocumentServices();
  Services.SaveToTranslationMemory = [](TDocument& Document) {
    TOptions* Options = GlobalOptions();
    if (TTranslationMemories* Memories = Options ? GetTranslationMemories(*Options) : nullptr) {
      // Without options or memories a save passes silently, while the two memory translation
      // services throw through OpenActiveMemory.
      BackToTheNamedMemory(*Memories);
      SaveToTranslationMemory(Document, *Memories);
    }
  };
  Services.BeginTmRowBatch = [](TDocument& Document, int RowCount, int LanguageIndex) -> std::unique_ptr<ITmRowBatch> {
    return std::make_unique<TTmRowBatch>(Document, OpenActiveMemory(false), RowCount, LanguageIndex);
  };
  Services.TranslateUsingMemory = [](TDocument& Document, int LanguageIndex) {
    TTmDocumentTranslator Translator(Document, OpenActiveMemory(false));
    return Translator.TranslateUsingMemory(LanguageIndex);
  };
  Services.TranslateUsingMachineTranslation = [](TDocument& Document, int LanguageIndex) {
    TOptions* Options = GlobalOptions();
    TMachineTranslators* Translators = Options ? GetMachineTranslators(*Options) : nullptr;
    // No translators set up means zero translations, not an error.
    return Translators ? TranslateUsingMachineTranslation(Document, *Translators, LanguageIndex) : 0;
  };
  Services.CanTranslateWithMachine = [](TDocument& Document, const TLanguage& Language) {
    TOptions* Options = GlobalOptions();
    const TMachineTranslators* Translators = Options ? GetMachineTranslators(*Options) : nullptr;
    const TTarget* Target = Document.GetActiveTarget();
    const TLanguage* Native = Target ? Target->GetNativeLanguage() : nullptr;
    // The same fallback as in the machine translation run, but judged by the active target alone,
    // where the run looks at each top-level node.
    if (!Native || Native->GetName().empty()) Native = Document.GetNativeLanguage();
    return Translators && Native && Translators->SupportsPair(*Native, Language);
  };
}

}  // namespace ql
