/*
 * Reads each supported import file and passes its translations either to a translation memory,
 * when one is set, or to a list of rows that is later merged into a document. ImportIntoDocument
 * lends a target its row list and languages, runs Import, and hands the collected rows to
 * TImporter. Rows are mostly found by native text, and a translation's column is its language's
 * index or its place in the file, depending on the format. Large TMX files bound for a memory are
 * parsed on a second thread while the calling thread stores. The factory at the end lists the
 * target classes, from which a file's extension picks one.
 */
#include "document/import_targets.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "core/code_pages.h"
#include "core/enum_names.h"
#include "core/file_utils.h"
#include "core/format.h"
#include "core/locale_tables.h"
#include "core/project_language.h"
#include "core/ql_object.h"
#include "core/task.h"
#include "core/tmx_file.h"
#include "core/tokenizers.h"
#include "core/translation_enums.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/document.h"
#include "document/document_strings.h"
#include "document/import_data.h"
#include "document/import_readers.h"
#include "document/languages.h"
#include "document/options.h"

namespace ql {

namespace {

// Keeps the order of first appearance; ids are compared exactly, and empty ones are dropped.
void AddUnique(std::vector<AnsiString>& List, const AnsiString& Id) {
  if (Id.empty()) return;
  for (const AnsiString& Item : List)
    if (Item == Id) return;
  List.push_back(Id);
}

// A scoped task run for the readers that show progress when a document drives them.
class TTaskRun {
 public:
  // FTask stays null when the run is not active or there is no global task, and the whole object
  // then does nothing.
  TTaskRun(bool Active, int Steps) : FTask(Active ? GlobalTask() : nullptr) {
    if (FTask) FTask->Start(res::SReadingImportData, Steps, true);
  }
  // Stops the task on every way out of the scope, including an exception. Copying is ruled out so
  // that one start is matched by one stop.
  ~TTaskRun() {
    if (FTask) FTask->Stop();
  }
  TTaskRun(const TTaskRun&) = delete;
  TTaskRun& operator=(const TTaskRun&) = delete;

 private:
  TTask* FTask;
};

// A TMX file read on a thread of its own while the caller stores the units read so far: they
// reach the caller in the file's order, a few dozen at a time, each with what the memory's
// preparer made of it there. The reading thread touches nothing but the file, the preparer and
// its own objects; the caller reports progress and decides when to stop.
class TTmxReadAhead {
 public:
  struct TUnit {
    TTmxFile::TUnitData Data;
    std::unique_ptr<TImportPrepared> Prepared;
  };
  // Preparer (may be null) prepares the units of a language other than Skipped.
  TTmxReadAhead(TTmxFile& Tmx, std::filesystem::path File, std::unique_ptr<IImportPreparer> Preparer,
                AnsiString Skipped)
      : FTmx(Tmx), FPreparer(std::move(Preparer)), FSkipped(std::move(Skipped)) {
    // Both callbacks run on the reading thread. FRead is touched only there and so needs no lock.
    FTmx.OnUnit = [this](const TTmxFile::TUnitData& Unit, bool& Cancel) {
      FRead.push_back({Unit, nullptr});
      if (FPreparer && Unit.Language != FSkipped)
        FRead.back().Prepared = FPreparer->Prepare(Unit.NativeText, Unit.NativeLanguage);
      if (FRead.size() >= UnitsPerHandOver) HandOver();
      Cancel = FStop;
    };
    // Not the global progress, which belongs to the caller's thread.
    FTmx.XmlFile().OnProgress = [this](TQlXmlFile&, int, bool& Cancel) { Cancel = FStop; };
    // Started last, when the callbacks are set and the members exist. The lambda owns its copy of
    // the path, so the thread does not depend on the caller's.
    FThread = std::thread([this, File = std::move(File)] { Run(File); });
  }
  // A std::thread destroyed while still joinable ends the program, so the join must happen here.
  // It also ends the use of FTmx, which has to outlive this object.
  ~TTmxReadAhead() { Stop(); }
  TTmxReadAhead(const TTmxReadAhead&) = delete;
  TTmxReadAhead& operator=(const TTmxReadAhead&) = delete;

  // The next units into Units (empty at the end of the file, where the reader's failure, if it
  // had one, is raised).
  void Next(std::vector<TUnit>& Units) {
    Units.clear();
    std::unique_lock Lock(FLock);
    // The condition is tested again after each wake-up, as FChanged also serves the reading thread
    // and may wake without cause.
    FChanged.wait(Lock, [this] { return !FReady.empty() || FDone; });
    // Waiting units come before the end mark, so everything read ahead of a failure is delivered
    // before that failure is raised.
    if (!FReady.empty()) {
      Units = std::move(FReady.front());
      FReady.pop_front();
      // There is room again for a reading thread that waits in HandOver.
      FChanged.notify_all();
      return;
    }
    Lock.unlock();
    // Once the thread has ended, FError can no longer change and is read without the lock.
    Join();
    if (FError) std::rethrow_exception(FError);
  }
  // The reading ends at its next unit; what it read is dropped.
  void Stop() {
    // Setting the flag, then taking the lock, then notifying leaves no gap: HandOver either sees
    // the flag or is already waiting when the notice comes.
    FStop = true;
    {
      std::lock_guard Lock(FLock);
      FReady.clear();
    }
    FChanged.notify_all();
    Join();
  }

 private:
  static constexpr size_t UnitsPerHandOver = 64;
  static constexpr size_t MostHandOvers = 16;

  // An exception that left the thread function would end the program, so it is kept in FError and
  // raised again by Next on the caller's thread.
  void Run(const std::filesystem::path& File) {
    try {
      FTmx.LoadFromFile(File);
      // The last units rarely fill a batch of 64 and would otherwise stay in FRead.
      HandOver();
    } catch (...) {
      // The units read before the failure are handed over first.
      HandOver();
      FError = std::current_exception();
    }
    std::lock_guard Lock(FLock);
    // Set after FError and under the lock, as the last thing the caller waits for.
    FDone = true;
    FChanged.notify_all();
  }
  void HandOver() {
    // An empty batch must never be queued, because the caller takes empty Units as the end of the
    // file.
    if (FRead.empty()) return;
    std::unique_lock Lock(FLock);
    // Holds the parser back when the caller stores more slowly than it reads. At most 16 batches
    // of 64 wait, which is 1024 units, besides the batch in hand.
    FChanged.wait(Lock, [this] { return FReady.size() < MostHandOvers || FStop; });
    if (!FStop) FReady.push_back(std::move(FRead));
    // Puts the vector back into a known empty state after the move; after a stop it drops the
    // units instead.
    FRead.clear();
    FChanged.notify_all();
  }
  void Join() {
    if (FThread.joinable()) FThread.join();
  }

  TTmxFile& FTmx;
  std::unique_ptr<IImportPreparer> FPreparer;
  const AnsiString FSkipped;
  std::vector<TUnit> FRead;
  // Guards FReady and FDone, which both threads use.
  std::mutex FLock;
  std::condition_variable FChanged;
  std::deque<std::vector<TUnit>> FReady;
  bool FDone = false;
  // Atomic because the parser callbacks look at it without taking the lock.
  std::atomic<bool> FStop{false};
  std::exception_ptr FError;
  std::thread FThread;
};

}  // namespace

// ---- TImportTarget --------------------------------------------------------------------------

bool TImportTarget::PrepareScan(int, int& StepCount) {
  StepCount = 100;
  return true;
}

// True asks the caller to stop. An event handler takes precedence over the global task; the task
// only counts steps and ignores Total and Position, and it is used only when importing into a
// document.
bool TImportTarget::ReportProgress(int64_t Total, int64_t Position) {
  if (OnProgress) {
    bool Cancel = false;
    OnProgress(*this, Cancel, Total, Position);
    return Cancel;
  }
  if (ImportDocument) {
    if (TTask* Task = GlobalTask()) {
      Task->Step();
      return Task->Cancel();
    }
  }
  return false;
}

int TImportTarget::ColumnCount() const { return Languages ? Languages->GetCount() : 0; }

// Rows are merged by native text, so files that give one language at a time fill the same row. A
// second value for the same text and language replaces the first.
void TImportTarget::DeliverByNative(const WideString& Native, const AnsiString& TargetLanguage,
                                    const WideString& Translation) {
  if (!Datas || !Languages) return;
  TImportData* Data = Datas->FindByNative(Native);
  if (!Data) {
    auto Created = std::make_unique<TImportData>(ColumnCount());
    Created->Native = Native;
    Data = Datas->Add(std::move(Created));
  }
  const int Column = Languages->IndexOfId(TargetLanguage);
  // The language may be unknown to the list, and a row already present may have fewer columns than
  // the list; in both cases the value is dropped.
  if (Column >= 0 && Column < static_cast<int>(Data->Translations.size()))
    Data->Translations[static_cast<size_t>(Column)].Value = Translation;
}

// ---- TProjectImportTarget -------------------------------------------------------------------

TTargetFileData TProjectImportTarget::GetFileData(int) const { return {u"Quillory project", u"qpr"}; }

// Looks for the tag in the last of at most two lines read, so a file of one line is judged by that
// line. The case of the letters matters.
void TProjectImportTarget::CheckFile() {
  TQlTextFile File(ToSystemPath(FileName));
  AnsiString Second;
  for (int I = 0; I < 2 && !File.Eof(); ++I) Second = File.ReadAnsiLine();
  FOldProject = Second.find("<PROJECT>") != AnsiString::npos;
}

// Handles two layouts: lang elements with an id, and a LANGUAGES element whose children carry a
// language attribute.
void TProjectImportTarget::FindLanguages(std::vector<AnsiString>& List) {
  TQlXmlFile Xml;
  Xml.Options = 0;
  Xml.NoExternalDtd = true;
  bool FoundLanguage = false;
  Xml.OnElement = [&](TQlXmlFile& Sender, TQlXmlTag& Tag, int& Action) {
    if (Tag.Name() == u"lang") {
      AddUnique(List, WideToUtf8(Tag.Attributes().ReadString(u"id")));
      FoundLanguage = true;
    } else if (Tag.Name() == u"target" && FoundLanguage) {
      // The first target after a lang ends the search, which saves parsing the rest of the file.
      // Without a lang seen before it, the parse goes on.
      Action = xeaStop;
    } else if (Tag.Name() == u"LANGUAGES") {
      TQlXmlTag& Languages = *Sender.GetCurrentTag();
      Action = xeaReadContent;
      for (const TQlXmlTag* Child : Languages.Children())
        if (Child->Kind == xkElement || Child->Kind == xkEmptyElement)
          AddUnique(List, WideToUtf8(Child->Attributes().ReadString(u"language")));
    }
  };
  Xml.LoadFromFile(ToSystemPath(FileName), false);
}

void TProjectImportTarget::Import() {
  TQlXmlFile Xml;
  Xml.Options = 0;
  Xml.NoExternalDtd = true;
  Xml.LoadFromFile(ToSystemPath(FileName), false);
  const TQlXmlTag* Root = Xml.Root();
  const TQlXmlTag* Data = Root ? Root->FindChild(u"DATA") : nullptr;
  const TQlXmlTag* LanguagesTag = Data ? Data->FindChild(u"LANGUAGES") : nullptr;
  const TQlXmlTag* Rows = Data ? Data->FindChild(u"ROWS") : nullptr;
  // Both sections are needed: the languages give the columns that the values of each row are
  // sorted into.
  if (!LanguagesTag || !Rows) throw Exception(Format(res::SInvalidImportProject, {Utf8ToWide(FileName)}));

  TQlProjectLanguages FileLanguages;
  for (const TQlXmlTag* Child : LanguagesTag->Children())
    if (Child->Kind == xkElement || Child->Kind == xkEmptyElement)
      FileLanguages.AddId(WideToUtf8(Child->Attributes().ReadString(u"language")));
  const int Count = FileLanguages.Count();
  for (const TQlXmlTag* Row : Rows->Children()) {
    if (!IsElementNamed(*Row, u"ROW")) continue;
    const WideString Native = WideDecodeHashCodes(Row->ReadChildText(u"NATIVE"), nlCrLf);
    // One slot for each language of the file. A language without a TRANSLATION keeps an empty
    // value, and a repeated one keeps its last.
    std::vector<WideString> Values(static_cast<size_t>(Count));
    for (const TQlXmlTag* Child : Row->Children()) {
      if (!IsElementNamed(*Child, u"TRANSLATION")) continue;
      const AnsiString Id = WideToUtf8(Child->Attributes().ReadString(u"language"));
      // The id is looked up with the flag on first and then off; a value that neither finds is
      // left out.
      int Index = FileLanguages.IndexOfId(Id, true);
      if (Index < 0) Index = FileLanguages.IndexOfId(Id, false);
      if (Index < 0) continue;
      Values[static_cast<size_t>(Index)] = WideDecodeHashCodes(Child->ReadChildText(u"VALUE"), nlCrLf);
    }
    // Empty values are not sent to a memory, and the source language is passed as empty.
    if (Memory) {
      for (int I = 0; I < Count; ++I)
        if (!Values[static_cast<size_t>(I)].empty())
          Memory->ImportTranslation(Native, {}, FileLanguages.GetItem(I)->GetId(), Values[static_cast<size_t>(I)]);
    } else if (Datas) {
      // Wide enough for the file and for the target: two languages in the file and five columns
      // give a row of five, with the first two filled.
      auto Entry = std::make_unique<TImportData>(std::max(Count, ColumnCount()));
      Entry->Native = Native;
      for (int I = 0; I < Count; ++I) Entry->Translations[static_cast<size_t>(I)].Value = Values[static_cast<size_t>(I)];
      Datas->Add(std::move(Entry));
    }
  }
}

// ---- TTextImportTarget ----------------------------------------------------------------------

TTargetFileData TTextImportTarget::GetFileData(int) const { return {u"Text file", u"txt"}; }

// Answers from the column setup alone; the file is not opened.
uint8_t TTextImportTarget::GetAvailableData() {
  uint8_t Result = 0;
  for (const TTextImportColumn& C : Columns) {
    if (C.Kind == tckContext) Result |= adContexts;
    if (C.Kind == tckComment) Result |= adComments;
  }
  return Result;
}

void TTextImportTarget::FindLanguages(std::vector<AnsiString>& List) {
  for (const TTextImportColumn& C : Columns)
    if (C.Kind == tckTranslation) AddUnique(List, C.Language);
}

void TTextImportTarget::Import() {
  TQlTextFile File(ToSystemPath(FileName), Format, 0);
  const bool Ansi = File.GetFormat() == tffAnsi;
  int Line = 0;
  while (!File.Eof()) {
    // Counts lines of every sort, blank and commented ones too, so an IgnoreCount of 1 skips
    // exactly the first line of the file.
    const int Index = Line++;
    WideString Text;
    AnsiString AnsiText;
    if (Ansi) AnsiText = File.ReadAnsiLine();
    else Text = File.ReadLine();
    if (Index < IgnoreCount) continue;
    // An empty line (the end of a file that ends in a line break) holds no string.
    if (Ansi ? AnsiText.empty() : Text.empty()) continue;
    if (!CommentMarker.empty()) {
      // Only a marker at the very start of the line counts; one after a space is read as text.
      const bool Commented = Ansi ? AnsiText.starts_with(WideToAnsi(CommentMarker, 0)) : Text.starts_with(CommentMarker);
      if (Commented) continue;
    }
    WideString Native, Context, Comment;
    std::vector<std::pair<WideString, AnsiString>> Values;  // value, language
    // Just one of the two parsers is made, according to the file's format. An ANSI line stays in
    // bytes until it is split, because its columns can be in different code pages.
    std::unique_ptr<TQlAnsiParser> AnsiParser;
    std::unique_ptr<TQlWideParser> WideParser;
    if (Ansi) AnsiParser = std::make_unique<TQlAnsiParser>(AnsiText, QuoteType, static_cast<AnsiChar>(Delimiter));
    else WideParser = std::make_unique<TQlWideParser>(Text, QuoteType, Delimiter);
    // One token is taken for each column, even of a kind that is not stored, as the parser can
    // only go forward and the later columns would shift.
    for (const TTextImportColumn& C : Columns) {
      WideString Token;
      if (Ansi) {
        const AnsiString Raw = AnsiParser->ReadToken();
        const uint32_t CodePage = C.Kind == tckTranslation ? GetCultureCodePage(C.Language) : 0;
        Token = AnsiToWide(Raw, CodePage);
      } else {
        Token = WideParser->ReadToken();
      }
      switch (C.Kind) {
        case tckNative: Native = WideDecodeHashCodes(Token, nlCrLf); break;
        case tckContext: Context = Token; break;
        case tckComment: Comment = Token; break;
        case tckTranslation: Values.emplace_back(WideDecodeHashCodes(Token, nlCrLf), C.Language); break;
        default: break;
      }
    }
    if (!Values.empty()) {
      size_t First = 0;
      AnsiString SourceLanguage;
      // Without a native text the first translation stands in for it. From Hello in en and Hallo
      // in de, Hello becomes the native text with en as its source, and only Hallo is stored.
      if (Native.empty()) {
        Native = Values[0].first;
        SourceLanguage = Values[0].second;
        First = 1;
      }
      if (Memory) {
        for (size_t I = First; I < Values.size(); ++I)
          Memory->ImportTranslation(Native, SourceLanguage, Values[I].second, Values[I].first);
      } else if (Datas) {
        const int DocumentColumns = ImportDocument ? ImportDocument->GetLanguageCount() : ColumnCount();
        // Sized for the larger of both counts, so that each value has a column even when the file
        // has more languages than the document.
        auto Entry = std::make_unique<TImportData>(std::max<int>(DocumentColumns, static_cast<int>(Values.size())));
        Entry->Native = Native;
        Entry->Context = Context;
        Entry->Comment = Comment;
        // A value goes to the column of its place among the language columns.
        for (size_t I = First; I < Values.size(); ++I) Entry->Translations[I].Value = Values[I].first;
        Datas->Add(std::move(Entry));
      }
    }
    // A cancelled import ends quietly, and the rows added so far stay.
    if (ReportProgress(File.GetSize(), File.GetPosition())) return;
  }
}

// ---- TTmxImportTarget -----------------------------------------------------------------------

TTargetFileData TTmxImportTarget::GetFileData(int) const { return {u"Translation Memory Exchange file", u"tmx"}; }

// Reads the whole file once and keeps the answer for both queries below. The flag is set last, so
// a read that raised is tried again on the next call.
void TTmxImportTarget::Analyse() {
  if (FAnalysed) return;
  TTmxFile Tmx;
  Tmx.LoadFromFile(ToSystemPath(FileName));
  FFoundData = Tmx.FoundData;
  for (int I = 0; I < Tmx.Languages().Count(); ++I) AddUnique(FLanguages, Tmx.Languages().GetItem(I)->GetId());
  FAnalysed = true;
}

uint8_t TTmxImportTarget::GetAvailableData() {
  Analyse();
  return FFoundData;
}

void TTmxImportTarget::FindLanguages(std::vector<AnsiString>& List) {
  Analyse();
  for (const AnsiString& Id : FLanguages) AddUnique(List, Id);
}

void TTmxImportTarget::Import() {
  TTaskRun Run(ImportDocument != nullptr, 100);
  TTmxFile Tmx;
  Tmx.NativeLanguage = Languages ? Languages->SourceLanguage : AnsiString();
  Tmx.ReportSourceVariant = ImportDocument != nullptr;
  const AnsiString MemorySource = Memory ? Memory->GetSourceLanguage() : AnsiString();
  // No percentage equals -1, so the first unit is reported even at 0 percent.
  int LastPercent = -1;
  // A memory reads on a thread of its own, reporting to the global progress here: see below.
  TQlProgress* Progress = Memory ? GlobalProgress() : nullptr;
  // What the reading thread prepared of the unit being stored.
  std::unique_ptr<TImportPrepared> Prepared;
  Tmx.OnUnit = [&](const TTmxFile::TUnitData& U, bool& Cancel) {
    if (Memory) {
      // A unit in the memory's own source language is no translation and is skipped; the reading
      // thread leaves those unprepared by the same test.
      if (U.Language != MemorySource)
        Memory->ImportPrepared(U.NativeText, U.NativeLanguage, U.Language, U.Text, std::move(Prepared));
    } else if (Datas && Languages) {
      // A context identifies a row more closely than its text, so units that have one are matched
      // by it alone.
      TImportData* Data = U.Context.empty() ? Datas->FindByNative(U.NativeText) : Datas->FindByContext(U.Context);
      if (!Data) {
        auto Entry = std::make_unique<TImportData>(ColumnCount());
        Entry->Context = U.Context;
        Entry->Native = U.NativeText;
        Entry->Comment = U.UnitNote;
        Data = Datas->Add(std::move(Entry));
      }
      const int Column = Languages->IndexOfId(U.Language);
      if (Column >= 0 && Column < static_cast<int>(Data->Translations.size())) {
        TImportTranslation& T = Data->Translations[static_cast<size_t>(Column)];
        T.Value = U.Text;
        T.Comment = U.VariantNote;
        const int Status = TranslationStatusNames().OrdinalOf(WideToUtf8(U.VariantStatus));
        // An unknown status name gives a negative ordinal, and the row keeps the status it had.
        if (Status >= 0) T.Status = static_cast<TTranslationStatus>(Status);
      }
    }
    // The global task steps once per percent; an event sees every unit.
    if (OnProgress || U.Percent != LastPercent) {
      if (Progress && U.Percent != LastPercent) {
        Progress->SetProgress(100, U.Percent);
        if (Progress->Cancelled) Cancel = true;
      }
      LastPercent = U.Percent;
      // ReportProgress stands on the left so that it runs even when Cancel is already set, and an
      // earlier cancel is not lost.
      Cancel = ReportProgress(100, U.Percent) || Cancel;
    }
  };
  try {
    if (!Memory) {
      Tmx.LoadFromFile(ToSystemPath(FileName));
      return;
    }
    // A memory stores its units while the file is read further on another thread (they are
    // stored here, in the file's order): the reading and the storing take about as long as
    // either. The global progress is the reading's, as when it is read here: it goes by the
    // file's position, and Escape does not count.
    auto Store = std::move(Tmx.OnUnit);
    const TProgressRun ProgressRun(Progress, false);
    // Declared after Tmx and ProgressRun, so it is destroyed before them and the thread has ended
    // by then.
    TTmxReadAhead Reader(Tmx, ToSystemPath(FileName), Memory->MakePreparer(), MemorySource);
    std::vector<TTmxReadAhead::TUnit> Units;
    for (Reader.Next(Units); !Units.empty(); Reader.Next(Units))
      for (TTmxReadAhead::TUnit& U : Units) {
        bool Cancel = false;
        // Store reaches this variable by reference, so it must hold the unit's own preparation
        // before the call.
        Prepared = std::move(U.Prepared);
        Store(U.Data, Cancel);
        // Leaving the scope destroys Reader, which stops the thread and drops the units read
        // ahead.
        if (Cancel) return;
      }
  } catch (const XMLException& E) {
    // The units before the fault stay imported; the user learns which file failed, why, and how
    // far it came, and the task counts the failure.
    const WideString Message = Format(res::STmxImportFailed, {Utf8ToWide(FileName), E.Message(), Tmx.UnitsRead});
    if (TTask* Task = GlobalTask()) Task->WriteError(Message);
    throw XMLException(Message);
  }
}

// ---- TCsvImportTarget -----------------------------------------------------------------------

TTargetFileData TCsvImportTarget::GetFileData(int) const { return {u"Comma Separated Values file", u"csv"}; }

// A language set by the caller wins over the one derived from the file name.
void TCsvImportTarget::FindLanguages(std::vector<AnsiString>& List) {
  AddUnique(List, Language.empty() ? TQlCsvFile::LanguageFromFileName(ToSystemPath(FileName)) : Language);
}

void TCsvImportTarget::Import() {
  TQlCsvFile Csv;
  Csv.SeparatorMode = Separator;
  Csv.Open(ToSystemPath(FileName));
  // The derived language is kept in the object, so later calls use it too.
  if (Language.empty()) Language = TQlCsvFile::LanguageFromFileName(ToSystemPath(FileName));
  if (Language.empty()) throw Exception(Format(res::SCsvLanguageUnknown, {Utf8ToWide(FileName)}));
  const uint32_t CodePage = GetCultureCodePage(Language);
  AnsiString Native, Translation;
  while (Csv.ReadPair(Native, Translation, true)) {
    const bool Utf8 = Csv.ReadsUtf8();
    // Without a byte-order mark the two fields need different code pages: the native text is taken
    // as 1252 and the translation as that of its language.
    const WideString WideNative = Utf8 ? Utf8ToWide(Native) : AnsiToWide(Native, 1252);
    const WideString WideTranslation = Utf8 ? Utf8ToWide(Translation) : AnsiToWide(Translation, CodePage);
    if (Memory) {
      if (Language != Memory->GetSourceLanguage()) Memory->ImportTranslation(WideNative, "en", Language, WideTranslation);
    } else {
      DeliverByNative(WideNative, Language, WideTranslation);
    }
    if (ReportProgress(Csv.TextFile().GetSize(), Csv.TextFile().GetPosition())) return;
  }
}

// ---- TQldImportTarget -----------------------------------------------------------------------

TTargetFileData TQldImportTarget::GetFileData(int) const { return {u"Quillory dictionary file", u"qld"}; }

// The first record is the source language; one without a language code adds nothing.
void TQldImportTarget::FindNativeLanguages(std::vector<AnsiString>& List) {
  TQlQldFile File;
  File.Open(ToSystemPath(FileName));
  TQlProjectLanguage& First = File.GotoLanguage(0);
  if (!First.GetLanguage().empty()) AddUnique(List, First.GetId());
}

void TQldImportTarget::FindLanguages(std::vector<AnsiString>& List) {
  TQlQldFile File;
  File.Open(ToSystemPath(FileName));
  File.SeekLanguages();
  const int Count = File.GetLanguageCount();
  for (int I = 0; I < Count; ++I) {
    // The source record is read as well, although it is not listed, because the records can only
    // be read in order. The id is taken at once, as the next read reuses the object.
    TQlProjectLanguage& L = File.ReadLanguage();
    if (I > 0) AddUnique(List, L.GetId());
  }
}

void TQldImportTarget::Import() {
  TQlQldFile File;
  File.Open(ToSystemPath(FileName));
  const int LanguageCount = File.GetLanguageCount();
  const int EntryCount = File.GetEntryCount();
  // Every entry holds at least one text count per language: refuse counts the file cannot hold.
  const int64_t Left = File.Size - File.Position();
  // The shortest record, that of version 1 with empty texts, takes 16 bytes. With 958 bytes left,
  // 59 languages need 944 and pass, while 60 need 960 and are refused. The 64-bit product cannot
  // overflow.
  if (int64_t(LanguageCount) * 16 > Left)
    throw Exception(Format(res::SQldForgedCount, {LanguageCount, u"languages", File.Size}));
  // An empty text still takes the two bytes of its count, so 100 entries in 3 languages need at
  // least 600 bytes.
  if (int64_t(EntryCount) * 2 * std::max(LanguageCount, 1) > Left)
    throw Exception(Format(res::SQldForgedCount, {EntryCount, u"entries", File.Size}));

  TTaskRun Run(ImportDocument != nullptr, LanguageCount + EntryCount);
  const int64_t Total = int64_t(LanguageCount) + EntryCount;
  int64_t Position = 0;
  File.SeekLanguages();
  std::vector<std::unique_ptr<TQlProjectLanguage>> FileLanguages;
  for (int I = 0; I < LanguageCount; ++I) {
    // Cloned because ReadLanguage fills the same object each time, while all code pages are needed
    // later for the entries.
    FileLanguages.push_back(File.ReadLanguage().CloneLanguage());
    ++Position;
    if (I > 0 && ReportProgress(Total, Position)) return;
  }
  if (FileLanguages.empty()) return;
  const AnsiString MemorySource = Memory ? Memory->GetSourceLanguage() : AnsiString();
  // The entries start where the last language record ended, so nothing may move the position
  // between the two loops.
  for (int E = 0; E < EntryCount; ++E) {
    const WideString Native = File.ReadText(static_cast<uint32_t>(FileLanguages[0]->GetCodePage()));
    // The optional texts are not imported, but they lie before the translations and have to be
    // read past.
    if (File.HasFirstOptional()) File.ReadText(0);
    if (File.HasSecondOptional()) File.ReadText(0);
    for (size_t L = 1; L < FileLanguages.size(); ++L) {
      // Read before any test on the target, since a text left unread would throw off the rest of
      // the file.
      const WideString Text = File.ReadText(static_cast<uint32_t>(FileLanguages[L]->GetCodePage()));
      if (Memory) {
        const AnsiString Target = FileLanguages[L]->GetName();
        if (Target != MemorySource) Memory->ImportTranslation(Native, FileLanguages[0]->GetName(), Target, Text);
      } else {
        DeliverByNative(Native, FileLanguages[L]->GetId(), Text);
      }
    }
    ++Position;
    if (ReportProgress(Total, Position)) return;
  }
}

// ---- TBorlandTrImportTarget -----------------------------------------------------------------

TTargetFileData TBorlandTrImportTarget::GetFileData(int) const {
  return {u"Borland translation repository file", u"xml"};
}

// The read stops after the head, so its result is false even when all went well and is not looked
// at.
void TBorlandTrImportTarget::FindNativeLanguages(std::vector<AnsiString>& List) {
  TQlBtrFile File;
  File.Read(ToSystemPath(FileName), true);
  if (TQlProjectLanguage* Base = File.GetLanguage(0)) AddUnique(List, Base->GetId());
}

// Starts at 1 because item 0 is the source language.
void TBorlandTrImportTarget::FindLanguages(std::vector<AnsiString>& List) {
  TQlBtrFile File;
  File.Read(ToSystemPath(FileName), true);
  for (int I = 1; I < File.Languages().Count(); ++I) AddUnique(List, File.Languages().GetItem(I)->GetId());
}

void TBorlandTrImportTarget::Import() {
  TQlBtrFile File;
  const AnsiString MemorySource = Memory ? Memory->GetSourceLanguage() : AnsiString();
  File.OnString = [&](TQlBtrFile& Sender, int Column, bool& Cancel, const AnsiString& TargetLanguage,
                      const WideString& Translation, const AnsiString& SourceLanguage, const WideString& Native) {
    if (Memory) {
      if (TargetLanguage != MemorySource) Memory->ImportTranslation(Native, SourceLanguage, TargetLanguage, Translation);
    } else if (Datas && Languages) {
      // The reader counts targets from 1 and the columns here count from 0, so the second
      // translation of a string goes to column 1. The place decides, not the language id.
      const int Index = Column - 1;
      // A negative LanguageIndex marks a language left out of this import; the test comes before
      // the lookup, so no row is made for it.
      if (Index < Languages->GetCount() && Languages->GetItem(Index).LanguageIndex >= 0) {
        TImportData* Data = Datas->FindByNative(Native);
        if (!Data) {
          auto Entry = std::make_unique<TImportData>(ColumnCount());
          Entry->Native = Native;
          Data = Datas->Add(std::move(Entry));
        }
        if (Index < static_cast<int>(Data->Translations.size()))
          Data->Translations[static_cast<size_t>(Index)].Value = Translation;
      }
    }
    Cancel = ReportProgress(Sender.XmlFile().TextFile().GetSize(), Sender.XmlFile().TextFile().GetPosition());
  };
  File.Read(ToSystemPath(FileName), false);
}

// ---- Registration ---------------------------------------------------------------------------

namespace {
// Held by pointer so that ResetImportTargetFactory can destroy the factory and a later call can
// make a new one.
std::unique_ptr<TImportTargetFactory>& FactoryInstance() {
  static std::unique_ptr<TImportTargetFactory> Instance;
  return Instance;
}
}  // namespace

// Classes are compared and kept by address, so a class object must outlive the factory.
void TImportTargetFactory::Register(const TQlClass& Class) {
  for (const TQlClass* Listed : FClasses)
    if (Listed == &Class) throw Exception(Format(res::SImportTargetRegistered, {AsciiToWide(Class.Name)}));
  FClasses.push_back(&Class);
}

// Created at first use. A reset ends the life of the returned reference, and the next call gives
// an empty factory.
TImportTargetFactory& ImportTargetFactory() {
  auto& Instance = FactoryInstance();
  if (!Instance) Instance = std::make_unique<TImportTargetFactory>();
  return *Instance;
}

void ResetImportTargetFactory() { FactoryInstance().reset(); }

// Each target goes into the factory, which is searched by extension, and into the class registry
// under its name. A second call without a reset in between raises, since the factory refuses
// duplicates.
void RegisterImportTargets() {
  for (const TQlClass* Class : {&TProjectImportTarget::StaticClass(), &TTextImportTarget::StaticClass(),
                                &TTmxImportTarget::StaticClass(), &TCsvImportTarget::StaticClass(),
                                &TQldImportTarget::StaticClass(), &TBorlandTrImportTarget::StaticClass()}) {
    ImportTargetFactory().Register(*Class);
    ClassRegistry().Register(*Class);
  }
  ClassRegistry().Register(TImportOptions::StaticClass());
  SetOptionsSectionClass("import", TImportOptions::StaticClass());
}

void ImportIntoDocument(TDocument& Document, TImportTarget& Target, const TImportOptions& Options,
                        int LanguageIndex) {
  TImportDatas Datas;
  TImportLanguages Languages;
  if (const TLanguage* Native = Document.GetNativeLanguage()) Languages.SourceLanguage = Native->GetId();
  // All languages are added so that a column has the same number as in the document; those not
  // wanted get -1. With four languages and LanguageIndex 2 that gives -1, -1, 2, -1, and a
  // negative LanguageIndex selects all.
  for (int I = 0; I < Document.GetLanguageCount(); ++I)
    Languages.Add(Document.GetLanguage(I), LanguageIndex < 0 || I == LanguageIndex ? I : -1);
  Target.Datas = &Datas;
  Target.Languages = &Languages;
  Target.ImportDocument = &Document;
  // Datas and Languages live only in this function, so the target must lose its pointers to them
  // even when Import raises.
  struct TDetach {
    TImportTarget& Target;
    ~TDetach() {
      Target.Datas = nullptr;
      Target.Languages = nullptr;
      Target.ImportDocument = nullptr;
    }
  } Detach{Target};
  Target.Import();
  // A cancelled Import returns like a finished one, so the rows collected up to then are still
  // merged.
  TImporter::ImportRows(Document, Datas, Languages, Options);
}

// The first registered class that lists the extension wins, compared without regard to ASCII case;
// null means that none does.
std::unique_ptr<TFileImportTarget> CreateFileImportTarget(const std::filesystem::path& FileName) {
  const WideString Extension = Utf8ToWide(FileName.extension().string());
  const TImportTargetFactory& Factory = ImportTargetFactory();
  for (int I = 0; I < Factory.GetCount(); ++I) {
    // An object of each class is made just to ask for its extensions; those that don't match are
    // destroyed at the end of the round.
    std::unique_ptr<TQlObject> Object = TQlObject::CreateByClassName(Factory.GetClass(I)->Name);
    auto* Target = dynamic_cast<TFileImportTarget*>(Object.get());
    if (!Target) continue;
    bool Reads = false;
    for (int F = 0; F < Target->GetFileDataCount() && !Reads; ++F)
      Reads = SameTextAscii(u"." + Target->GetFileData(F).Extension, Extension);
    if (!Reads) continue;
    // Target points to the same object, so Object gives up ownership before Result takes it, or it
    // would be deleted twice.
    Object.release();
    std::unique_ptr<TFileImportTarget> Result(Target);
    Result->FileName = FileName.string();
    // Comes after FileName is set, because the check opens the file by that name.
    Result->CheckFile();
    return Result;
  }
  return nullptr;
}

}  // namespace ql
