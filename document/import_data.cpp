/*
 * Brings translations from outside into the string rows of a document. Entries sit in an owning
 * list with two hash look-ups, by native text and by context path, while a second list maps import
 * columns to translation indexes in a row. ImportRows runs one or two passes over the node tree; a
 * pass finds an entry for a row and hands its column values to MergeImportValue, which decides
 * whether the text is taken and with what status. Fill both lists first, since the passes only
 * look things up in them and count matches. The global task, when there is one, receives progress
 * and messages and can cancel a pass.
 */
#include "document/import_data.h"

#include "core/enum_names.h"
#include "core/exceptions.h"
#include "core/format.h"
#include "core/machine_text.h"
#include "core/str_utils.h"
#include "core/task.h"
#include "core/xml_tag.h"
#include "document/document.h"
#include "document/document_strings.h"
#include "document/fields.h"
#include "document/languages.h"
#include "document/nodes.h"
#include "document/options.h"
#include "document/rows.h"
#include "document/targets.h"

namespace ql {

// ---- TDocumentWorker ------------------------------------------------------------------------

TDocumentWorker::TDocumentWorker() : FStepper(std::make_unique<TStepper>()) {
  // Capturing this is sound because the worker owns the stepper and its unique_ptr member rules
  // out copying. The call is virtual and made when the event fires, so an override in a derived
  // class is reached.
  FStepper->OnFirst = [this](int Code, TQlObject* Object) { FirstNotification(Code, Object); };
  FStepper->OnSecond = [this](int Code, TQlObject* Object) { SecondNotification(Code, Object); };
}

TDocumentWorker::~TDocumentWorker() = default;

// ---- TImportDatas ---------------------------------------------------------------------------

TImportData* TImportDatas::GetItem(int Index) const {
  // With three entries, indexes 0 to 2 pass; -1 and 3 throw. The check has to precede the cast,
  // which would turn -1 into a huge size_t.
  if (Index < 0 || Index >= GetCount()) throw EListError(res::SListIndexError);
  return FItems[static_cast<size_t>(Index)].get();
}

// Takes ownership and returns a plain pointer that stays valid while the list lives: growing the
// vector moves the unique_ptrs, not the entries. Data must not be null, as its key texts are read
// here. The maps copy those texts, so a later change to Native or Context does not reach the
// look-ups.
TImportData* TImportDatas::Add(std::unique_ptr<TImportData> Data) {
  TImportData* Added = Data.get();
  FItems.push_back(std::move(Data));
  // The first entry of a text wins.
  FByNative.try_emplace(Added->Native, Added);
  // Entries without a context share the empty text as key, so just the first of them can be found
  // this way.
  FByContext.try_emplace(Added->Context, Added);
  return Added;
}

TImportData* TImportDatas::FindByNative(WideStringView Text) const {
  auto It = FByNative.find(WideString(Text));
  return It == FByNative.end() ? nullptr : It->second;
}

TImportData* TImportDatas::FindByContext(WideStringView Text) const {
  auto It = FByContext.find(WideString(Text));
  return It == FByContext.end() ? nullptr : It->second;
}

// ---- TImportLanguages -----------------------------------------------------------------------

const TImportLanguage& TImportLanguages::GetItem(int Index) const {
  if (Index < 0 || Index >= GetCount()) throw EListError(res::SListIndexError);
  return FItems[static_cast<size_t>(Index)];
}

// Columns without a language are passed over, so they can never match, not even an empty Id.
int TImportLanguages::IndexOfId(std::string_view Id) const {
  for (int I = 0; I < GetCount(); ++I)
    if (FItems[static_cast<size_t>(I)].Language && FItems[static_cast<size_t>(I)].Language->GetId() == Id) return I;
  return -1;
}

// ---- TImportOptions -------------------------------------------------------------------------

const TEnumNames& ImportMethodNames() {
  // The names follow the order of the enumerators in TImportMethod, and the other tables do the
  // same for their enums. The table is static because callers keep a reference or pass its address
  // on.
  static const TEnumNames Names{"imContext", "imValue", "imContextFirstThenValue"};
  return Names;
}
const TEnumNames& ImportOverwriteNames() {
  static const TEnumNames Names{"ioNever", "ioAtLeastEqualStatus", "ioGreaterStatus", "ioAlways"};
  return Names;
}
const TEnumNames& ImportStatusNames() {
  static const TEnumNames Names{"isNo", "isYes", "isSet"};
  return Names;
}
const TEnumNames& ImportCommentNames() {
  static const TEnumNames Names{"icNo", "icEmpty", "icAll"};
  return Names;
}

// The constructor calls this too. The same defaults are repeated in WriteAttributes and
// ReadFromTag, so change all of them together: a tag that lacks an attribute takes the default
// given in ReadFromTag.
void TImportOptions::Clear() {
  Method = imContext;
  ContextAndNativeMatch = true;
  Overwrite = ioAtLeastEqualStatus;
  NotEmpty = true;
  Differs = true;
  PromptOverwrite = false;
  Status = isYes;
  TranslationStatus = tsReady;
  DoNotTranslate = false;
  MaxLength = false;
  Comment = icEmpty;
  Upgrade = false;
  OnlyStrings = false;
}

void TImportOptions::Assign(const TQlObject& Source) {
  const auto* S = dynamic_cast<const TImportOptions*>(&Source);
  // A source of another type has no settings to copy, so the base class handles it.
  if (!S) return TQlXmlObject::Assign(Source);
  Method = S->Method;
  ContextAndNativeMatch = S->ContextAndNativeMatch;
  Overwrite = S->Overwrite;
  NotEmpty = S->NotEmpty;
  Differs = S->Differs;
  PromptOverwrite = S->PromptOverwrite;
  Status = S->Status;
  TranslationStatus = S->TranslationStatus;
  DoNotTranslate = S->DoNotTranslate;
  MaxLength = S->MaxLength;
  Comment = S->Comment;
  Upgrade = S->Upgrade;
  OnlyStrings = S->OnlyStrings;
}

// False for an object of another type. A new setting has to be added here as well as to Clear,
// Assign, WriteAttributes and ReadFromTag, or two differing objects would compare equal.
bool TImportOptions::Equals(const TQlObject& Obj) const {
  const auto* S = dynamic_cast<const TImportOptions*>(&Obj);
  return S && Method == S->Method && ContextAndNativeMatch == S->ContextAndNativeMatch && Overwrite == S->Overwrite &&
         NotEmpty == S->NotEmpty && Differs == S->Differs && PromptOverwrite == S->PromptOverwrite &&
         Status == S->Status && TranslationStatus == S->TranslationStatus && DoNotTranslate == S->DoNotTranslate &&
         MaxLength == S->MaxLength && Comment == S->Comment && Upgrade == S->Upgrade && OnlyStrings == S->OnlyStrings;
}

void TImportOptions::WriteAttributes(TQlXmlAttributes& A) const {
  TQlXmlObject::WriteAttributes(A);
  A.WriteEnum(u"method", &ImportMethodNames(), Method, true, imContext);
  A.WriteBoolean(u"contextandnativematch", ContextAndNativeMatch, true, true);
  A.WriteEnum(u"overwrite", &ImportOverwriteNames(), Overwrite, true, ioAtLeastEqualStatus);
  A.WriteBoolean(u"notempty", NotEmpty, true, true);
  A.WriteBoolean(u"differs", Differs, true, true);
  A.WriteBoolean(u"promptoverwrite", PromptOverwrite, true, false);
  A.WriteEnum(u"status", &ImportStatusNames(), Status, true, isYes);
  A.WriteEnum(u"translationstatus", &TranslationStatusNames(), TranslationStatus, true, tsReady);
  A.WriteBoolean(u"donottranslate", DoNotTranslate, true, false);
  A.WriteBoolean(u"maxlength", MaxLength, true, false);
  A.WriteEnum(u"comment", &ImportCommentNames(), Comment, true, icEmpty);
  A.WriteBoolean(u"upgrade", Upgrade, true, false);
  A.WriteBoolean(u"onlystrings", OnlyStrings, true, false);
}

void TImportOptions::ReadFromTag(const TQlXmlTag& Tag) {
  TQlXmlObject::ReadFromTag(Tag);
  const TQlXmlAttributes& A = Tag.Attributes();
  Method = A.ReadEnumValue(u"method", ImportMethodNames(), imContext);
  ContextAndNativeMatch = A.ReadBoolean(u"contextandnativematch", true);
  Overwrite = A.ReadEnumValue(u"overwrite", ImportOverwriteNames(), ioAtLeastEqualStatus);
  NotEmpty = A.ReadBoolean(u"notempty", true);
  Differs = A.ReadBoolean(u"differs", true);
  PromptOverwrite = A.ReadBoolean(u"promptoverwrite", false);
  Status = A.ReadEnumValue(u"status", ImportStatusNames(), isYes);
  TranslationStatus = A.ReadEnumValue(u"translationstatus", TranslationStatusNames(), tsReady);
  DoNotTranslate = A.ReadBoolean(u"donottranslate", false);
  MaxLength = A.ReadBoolean(u"maxlength", false);
  Comment = A.ReadEnumValue(u"comment", ImportCommentNames(), icEmpty);
  Upgrade = A.ReadBoolean(u"upgrade", false);
  OnlyStrings = A.ReadBoolean(u"onlystrings", false);
}

// ---- The merge ------------------------------------------------------------------------------

namespace {

TTranslationStatus ImportStatusSetting() {
  const TOptions* Options = GlobalOptions();
  // Without global options, imported values count as auto-translated.
  return Options ? Options->GetSettings().ImportStatus : tsAutoTranslated;
}

// A missing value field and a null one both give an empty text. An unset translation therefore
// equals an empty import value and is not rewritten by it.
WideString TranslationText(const TTranslation& Translation) {
  const TField* Value = Translation.GetValue();
  return Value && !Value->IsNull() ? Value->GetText() : WideString();
}

WideString LanguageName(const TTranslation& Translation) {
  const TLanguage* Language = Translation.GetLanguage();
  return Language ? Language->GetEnglishName() : WideString();
}

// Each line trimmed at both ends, joined without a separator.
WideString JoinTrimmedLines(WideStringView Text) {
  // For " Open \r\n file " the first line ends at index 6, the next starts at 8, and the result is
  // "Openfile". An empty text gives an empty result after one turn.
  WideString Joined;
  size_t Start = 0;
  while (Start <= Text.size()) {
    size_t End = Text.find_first_of(u"\r\n", Start);
    if (End == WideStringView::npos) End = Text.size();
    WideString Line(Text.substr(Start, End - Start));
    Joined += WideTrimVar(Line);
    if (End == Text.size()) break;
    Start = End + 1;
    // Steps over the second half of a "\r\n" pair, so that it counts as one line break.
    if (Text[End] == u'\r' && Start < Text.size() && Text[Start] == u'\n') ++Start;
  }
  return Joined;
}

// One walk over the nodes with one kind of look-up, by context or by native text. It holds
// references to the data, columns and options, so these must outlive it.
class TMergePass {
 public:
  TMergePass(const TImportDatas& Datas, const TImportLanguages& Languages, const TImportOptions& Options,
             bool ByContext)
      : FDatas(Datas), FLanguages(Languages), FOptions(Options), FByContext(ByContext) {}

  // False when the pass was cancelled.
  bool Visit(TNode& Node) {
    // The rows of a node come before its child nodes, depth first. Cancelling is checked after a
    // row has been merged, so no row is left half done, and false travels up through all levels of
    // the recursion.
    TTask* Task = GlobalTask();
    for (int I = 0; I < Node.GetRowCount(); ++I) {
      if (TRow* Row = Node.GetRow(I)) MergeRow(*Row);
      if (Task) {
        Task->Step();
        if (Task->Cancel()) return false;
      }
    }
    for (int I = 0; I < Node.GetNodeCount(); ++I) {
      if (!Visit(*Node.GetNode(I))) return false;
      if (Task && Task->Cancel()) return false;
    }
    return true;
  }

  // Values taken since the caller last reset it; a row with three imported languages can add
  // three.
  int Count = 0;

 private:
  void MergeRow(TRow& Row) {
    if (!Row.IsStringRow()) return;
    // Done before the look-up, so string rows that match no entry get this status too.
    if (FOptions.Upgrade) Row.SetStatus(rsInUse);
    const TField* NativeField = Row.GetNative();
    const WideString Native = NativeField ? NativeField->GetText() : WideString();
    const TImportData* Data = nullptr;
    bool Adapted = false;
    if (FByContext) {
      Data = FDatas.FindByContext(Row.GetContextPath());
    } else if (FOptions.Upgrade && FDatas.FindByContext(Row.GetContextPath())) {
      // An upgraded row whose own old row its location found keeps that row's translations: an
      // earlier old row of the same native text is another row's.
      return;
    } else {
      // Three attempts, strictest first: the exact text, its form prepared for machine
      // translation, then its lines trimmed and joined.
      Data = FDatas.FindByNative(Native);
      if (!Data) {
        Data = FDatas.FindByNative(PrepareTextForMachineTranslation(Native, true));
        // Remembers that the entry was found under the prepared text, because its values must then
        // be restored against this row's native text before they are merged.
        Adapted = Data != nullptr;
      }
      if (!Data) Data = FDatas.FindByNative(JoinTrimmedLines(Native));
    }
    if (!Data) return;
    // Counts matched rows, whether or not a value is taken afterwards. The counters are mutable,
    // so this works on a const entry.
    ++(FByContext ? Data->TakenByContext : Data->TakenByNative);

    // Under icAll the row comment is replaced even when the entry's comment is empty; under
    // icEmpty an existing comment stays.
    if (FOptions.Comment == icAll || (FOptions.Comment == icEmpty && Row.GetComment().empty()))
      Row.SetComment(Data->Comment);
    if (FOptions.Upgrade) {
      Row.SetMessageString(Data->MessageString);
      Row.SetMaxChars(Data->MaxChars);
      Row.SetMaxPixels(Data->MaxPixels);
      Row.SetEnabled(!Data->DoNotTranslate);
    }
    // The shorter list sets the limit: with three import columns and an entry holding two
    // translations, only columns 0 and 1 are read.
    const int Columns = std::min<int>(FLanguages.GetCount(), static_cast<int>(Data->Translations.size()));
    for (int J = 0; J < Columns; ++J) {
      const int P = FLanguages.GetItem(J).LanguageIndex;
      // Skips columns that are not imported, and an index the row lacks, such as 2 in a row with
      // two translations.
      if (P < 0 || P >= Row.GetTranslationCount()) continue;
      const TImportTranslation& Column = Data->Translations[static_cast<size_t>(J)];
      const WideString Value = Adapted ? RestoreMachineTranslatedText(Native, Column.Value) : Column.Value;
      if (MergeImportValue(Native, FByContext, FOptions, *Row.GetTranslation(P), Column.Status, Column.Comment, Value))
        ++Count;
    }
  }

  const TImportDatas& FDatas;
  const TImportLanguages& FLanguages;
  const TImportOptions& FOptions;
  bool FByContext;
};

}  // namespace

bool MergeImportValue(WideStringView Native, bool ByContext, const TImportOptions& Options, TTranslation& Translation,
                      TTranslationStatus Status, const WideString& Comment, const WideString& Value) {
  // These two filters return before the comment step below, so a value they reject leaves the
  // translation's comment untouched as well.
  if (Options.NotEmpty && Value.empty()) return false;
  if (Options.Differs && Value == Native) return false;
  const WideString Current = TranslationText(Translation);
  TTask* Task = GlobalTask();
  bool Take;
  if (Options.Overwrite != ioNever) {
    // An identical text is not taken, so the status of the translation stays as it is and the
    // value is not counted.
    Take = Value != Current;
    if (Take && !Current.empty() && Task) {
      const WideString Context = Translation.GetRow() ? Translation.GetRow()->GetContextPath() : WideString();
      Task->WriteFmt(res::SImportOverwritten, {LanguageName(Translation), Current, Context, Value});
    }
  } else {
    Take = Translation.IsEmpty();
    // Only the context pass reports a kept translation.
    if (!Take && ByContext && Value != Current && Task) {
      const WideString Context = Translation.GetRow() ? Translation.GetRow()->GetContextPath() : WideString();
      Task->WriteHintFmt(res::SImportNotOverwritten, {LanguageName(Translation), Context, Current, Value});
    }
  }
  // Independent of Take: a comment can be stored although the existing text is kept. Unlike the
  // row comment, an empty one never replaces anything, even under icAll.
  if (!Comment.empty() &&
      (Options.Comment == icAll || (Options.Comment == icEmpty && Translation.GetComment().empty())))
    Translation.SetComment(Comment);
  if (!Take) return false;
  if (!Translation.GetValue()) Translation.CreateValue();
  if (TField* Field = Translation.GetValue()) Field->SetText(Value);
  const TTranslationStatus Setting = ImportStatusSetting();
  // A context match keeps the entry's own status if it ranks higher in the enum than the
  // configured one. A match by native text always gets the configured status.
  Translation.SetStatus(ByContext ? std::max(Status, Setting) : Setting);
  return true;
}

void TImporter::ImportRows(TDocument& Document, const TImportDatas& Datas, const TImportLanguages& Languages,
                           const TImportOptions& Options) {
  Document.BeginUpdate(false);
  TTask* Task = GlobalTask();
  // Its destructor stops the task and then ends the update, in that order, on normal return and
  // also when an exception leaves the merge.
  struct TEnd {
    TDocument& Document;
    TTask* Task;
    ~TEnd() {
      if (Task) Task->Stop();
      Document.EndUpdate();
    }
  } End{Document, Task};
  // Twice the row count, because imContextFirstThenValue visits the rows in two passes.
  if (Task) Task->Start(res::SImportingData, Document.CountRows() * 2, true);
  int Count = 0;
  auto Pass = [&](bool ByContext) {
    TMergePass Merge(Datas, Languages, Options, ByContext);
    for (int I = 0; I < Document.GetNodeCount(); ++I) {
      TNode& Target = *Document.GetNode(I);
      if (Options.Upgrade) Target.ClearStatus(TRowStatuses{rsNew});
      const bool Completed = Merge.Visit(Target);
      Count += Merge.Count;
      // The same pass object goes on to the next node, so its counter must restart. With 3 and
      // then 4 values taken the total is 7; without the reset it would be 3 + 7 = 10.
      Merge.Count = 0;
      if (!Completed) break;
    }
  };
  // The context pass has to come first. In an upgrade, the native pass then leaves alone the rows
  // whose context path has an entry.
  if (Options.Method == imContext || Options.Method == imContextFirstThenValue) Pass(true);
  if (Options.Method == imValue || Options.Method == imContextFirstThenValue) Pass(false);
  if (Task) Task->WriteLnFmt(res::STranslationsImported, {Count});
}

}  // namespace ql
