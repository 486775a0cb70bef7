/*
 * Manages the translation memories a user has configured: their settings in XML, opening and
 * closing them, storing pairs, looking texts up and importing in bulk. A list object holds the
 * shared settings and owns the memory entries; each entry holds a connection and, once opened, the
 * engine object that does the storing and searching. Entries read limits and match settings from
 * their owning list and use defaults without one. An entry must be open before pairs are added or
 * looked up. Imports run inside a batch, in which pairs may be refused after they were first
 * accepted.
 */
#include "tm/translation_memories.h"

#include <algorithm>
#include <cctype>

#include "core/code_pages.h"
#include "core/enum_names.h"
#include "core/file_utils.h"
#include "core/format.h"
#include "core/locale_tables.h"
#include "core/ql_lists.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/document.h"
#include "document/options.h"
#include "tm/machine_translation.h"
#include "tm/database/password_cipher.h"
#include "tm/database/ql_provider.h"
#include "tm/database/sql_engine.h"
#include "tm/database/ql_database.h"
#include "tm/tm_memory.h"
#include "tm/tm_shared.h"
#include "tm/tm_strings.h"

namespace ql {

namespace {

// Built on the first call, so it can be used whatever the order in which other static objects are
// initialised. Every caller gets the same instance and may change it.
TTmLoginDefaults& LoginDefaultsInstance() {
  static TTmLoginDefaults Defaults;
  return Defaults;
}

// The folder of the program, as start-up set it (the executable's folder otherwise).
AnsiString ProgramFolderText() {
  const AnsiString& Folder = ApplicationFolder();
  return Folder.empty() ? ProgramFolder().string() : Folder;
}

constexpr size_t PasswordMinLength = 48;

// A culture id whose language part is two or three ASCII letters (de, de_AT, de-AT, sr_SP.lat).
bool IsLanguageCode(std::string_view Code) {
  // Country, variant and script are parsed only because the parser returns them; they do not
  // affect the answer. An empty code, a one-letter language or one with a digit fails the test.
  std::string Language, Country, Variant;
  uint8_t Script = 0;
  ParseCultureId(Code, Language, Country, Variant, Script);
  if (Language.size() < 2 || Language.size() > 3) return false;
  return std::all_of(Language.begin(), Language.end(),
                     [](char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'); });
}

}  // namespace

TTmLoginDefaults& TmLoginDefaults() { return LoginDefaultsInstance(); }

// Memories built earlier keep the user name and password they copied; only later constructions and
// reads see the reset values.
void ResetTmLoginDefaults() { LoginDefaultsInstance() = TTmLoginDefaults(); }

TTmStatus TmStatusOfTranslation(TTranslationStatus Status) {
  switch (Status) {
    case tsTranslated: return tmsTranslated;
    case tsQAed: return tmsQA;
    case tsReady: return tmsReady;
    // Any status besides the three above, such as tsAutoTranslated, is stored as invalid.
    default: return tmsInvalid;
  }
}

// ---- TTranslationMemory -------------------------------------------------------------------

TTranslationMemory::TTranslationMemory()
    : Name(res::SEmbedded),
      UserName(TmLoginDefaults().UserName),
      Password(TmLoginDefaults().Password),
      FDatabase(std::make_unique<TQlDatabase>()) {
  // The connection has to exist before the next line, because GetDefaultOptions asks it for its
  // database type.
  FDatabase->CreateConnection(dtDbisam, {}, Utf8ToWide(GetEmbeddedFolder()), {}, {}, {}, {}, false);
  Options = GetDefaultOptions();
}

// Disconnects an open memory before the members are destroyed.
TTranslationMemory::~TTranslationMemory() { Close(); }

void TTranslationMemory::Assign(const TQlObject& Source) {
  TQlXmlObject::Assign(Source);
  const auto* S = dynamic_cast<const TTranslationMemory*>(&Source);
  // A null cast means the source is some other class, which has no memory settings to copy.
  if (!S) throw EInvalidCast(res::SInvalidCast);
  // The connection settings are copied into this object's own database. The engine object,
  // selected document, look-up cache, owner and index are not taken over from the source.
  FDatabase->Assign(*S->FDatabase);
  Name = S->Name;
  Options = S->Options;
  Language = S->Language;
  UserName = S->UserName;
  Password = S->Password;
}

void TTranslationMemory::WriteAttributes(TQlXmlAttributes& A) const {
  TQlXmlObject::WriteAttributes(A);
  A.WriteString(u"name", Name, true, res::SEmbedded);
  A.WriteString(u"language", AnsiToWide(Language, 0), true, u"en");
  A.WriteString(u"username", UserName, true, TmLoginDefaults().UserName);
  A.WriteBoolean(u"mapped", Mapped, true, true);
  // An empty password writes no attribute at all.
  if (!Password.empty()) {
    const AnsiString Plain = WideToAnsi(Password, 0);
    // The length handed to the cipher is at least 48 and never below the password's own: 10
    // characters give 48, 60 characters give 60. The user name takes part in the enciphering, so
    // the stored text belongs to that name.
    const int MinLength = static_cast<int>(std::max(PasswordMinLength, Plain.size()));
    A.WriteString(u"password", AsciiToWide(EncipherString(Plain, WideToAnsi(UserName, 0), MinLength, true)), false,
                  {});
  }
}

void TTranslationMemory::WriteChildren(TQlXmlFile& XmlFile) const {
  TQlXmlObject::WriteChildren(XmlFile);
  // The connection is saved as a child element with attributes only; ReadFromTag looks for it
  // under the same name.
  TQlXmlAttributes Attributes;
  FDatabase->WriteAttributes(Attributes);
  XmlFile.WriteEmptyElement(u"database", &Attributes);
}

void TTranslationMemory::ReadFromTag(const TQlXmlTag& Tag) {
  TQlXmlObject::ReadFromTag(Tag);
  const TQlXmlAttributes& A = Tag.Attributes();
  Name = A.ReadString(u"name", res::SEmbedded);
  Language = WideToAnsi(A.ReadString(u"language", u"en"), 0);
  // Must be read before the password, which is deciphered with this name.
  UserName = A.ReadString(u"username", TmLoginDefaults().UserName);
  // A value that does not decode costs that value alone: the memory and the other settings stay,
  // and the log names the setting and the memory.
  const auto Unreadable = [this](const char16_t* Setting, const Exception& E) {
    LogOptionsProblem(Format(res::STmSettingUnreadable, {WideString(Setting), Name, E.Message()}));
  };
  const AnsiString Stored = WideToAscii(A.ReadString(u"password"));
  try {
    Password = AnsiToWide(DecipherString(Stored, WideToAnsi(UserName, 0), true), 0);
  } catch (const EConvertError& E) {
    // The failed assignment left the old value in place, which in a new object is the login
    // default. Clearing it keeps that password from being used for this memory.
    Password.clear();
    Unreadable(u"password", E);
  }
  Mapped = A.ReadBoolean(u"mapped", true);
  if (const TQlXmlTag* Database = Tag.FindChild(u"database")) {
    try {
      FDatabase->ReadAttributes(Database->Attributes());
    } catch (const EConvertError& E) {
      // The connection itself is kept, without its password.
      TQlXmlAttributes WithoutPassword;
      // The tag is const, so the password is blanked in a copy. All attributes are then read
      // again, because the first attempt may have stopped partway. An error in this second read is
      // not caught here.
      WithoutPassword.Assign(Database->Attributes());
      WithoutPassword.WriteString(u"password", {}, false, {});
      FDatabase->ReadAttributes(WithoutPassword);
      Unreadable(u"database password", E);
    }
  }
}

AnsiString TTranslationMemory::GetEmbeddedFolder() { return AddTrailingBackslash(ProgramFolderText()) + "TM"; }

AnsiString TTranslationMemory::GetMapFileName() const {
  AnsiString File = WideToUtf8(Name);
  // Separators and colons in a name would otherwise be taken as part of the path: a memory called
  // "a/b:c" gets the file a_b_c.tmm in the tm.maps folder.
  std::replace_if(File.begin(), File.end(), [](char C) { return C == '/' || C == '\\' || C == ':'; }, '_');
  return AddTrailingBackslash(AddTrailingBackslash(ProgramFolderText()) + "tm.maps") + File + ".tmm";
}

// All three must hold: first place in the list, a DBISAM connection, and the embedded folder as
// database name, compared without regard to case. The same database further down the list does not
// count as embedded.
bool TTranslationMemory::IsEmbedded() const {
  return FIndex == 0 && FDatabase->GetDatabaseType() == dtDbisam &&
         WideSameText(FDatabase->GetDatabaseName(), Utf8ToWide(GetEmbeddedFolder()));
}

// A starting value only: once a memory is connected, Open replaces Options with what the memory
// itself reports.
uint8_t TTranslationMemory::GetDefaultOptions() const {
  if (IsEmbedded()) return 2;
  switch (FDatabase->GetDatabaseType()) {
    case dtDbisam: return 2;
    case dtInterbase:
    case dtOracle:
    case dtDb2:
    case dtAdo:
    case dtMySQL:
    case dtMySql322:
    case dtMySql323: return 3;
    default: return 0;  // Access, the TM server and the read-only back-ends
  }
}

// An attached engine object is not enough. One that was created but never connected still counts
// as closed, and the next Open replaces it.
bool TTranslationMemory::IsOpen() const { return FMemory && FMemory->IsConnected(); }

// Creates the engine object, checks its version, hands over the map settings and logs in. On a
// memory that is already open only the threshold is applied again, so repeated calls are cheap and
// pick up a changed setting.
void TTranslationMemory::Open(bool CreateIfMissing) {
  if (!IsOpen()) {
    FMemory = CreateTranslationMemory(Language, *FDatabase, CreateIfMissing, Options);
    if (!FMemory) throw TmException(res::STmNotAvailable);
    // A memory of another version stays attached: its own operations tell what is wrong.
    if (FMemory->GetVersion() != TmCurrentVersion && FDatabase->GetProviderKind() != pkExternal) return;
    try {
      // The map file's name and the mapped flag are set before Login, so that they are in place
      // when it connects. The name is passed with forward slashes only.
      AnsiString MapName = GetMapFileName();
      std::replace(MapName.begin(), MapName.end(), '\\', '/');
      FMemory->SetProperty("MapName", TQlVariant(Utf8ToWide(MapName)));
      FMemory->SetProperty("Mapped", TQlVariant(Mapped ? 1 : 0));
      FMemory->Login(UserName, Password);
    } catch (...) {
      // Drops the half-opened object, so that later checks of FMemory do not find it, and lets the
      // caller see the error.
      FMemory.reset();
      throw;
    }
    // Login can also fail without an exception, by reporting an error and returning false. Options
    // then keep their configured value.
    if (FMemory->IsConnected()) Options = FMemory->GetOptions();
  }
  ApplyThreshold();
}

void TTranslationMemory::Close() {
  // Cached answers are dropped even when nothing is open.
  FCache.Clear();
  if (!IsOpen()) return;
  // The document object came from this memory, so it is released before the memory is disconnected
  // and destroyed.
  FDocument.reset();
  FMemory->Disconnect(false);
  FMemory.reset();
}

void TTranslationMemory::SetLanguage(const AnsiString& Code) {
  // The engine is called only when the language really changes, since this runs for each pair
  // stored and each look-up.
  if (FMemory && FMemory->GetLanguage() != Code) FMemory->SetLanguage(Code);
}

void TTranslationMemory::SetOnError(TTmErrorEvent Event) {
  if (FMemory) FMemory->SetOnError(std::move(Event));
}

// Makes the document the one that later additions are filed under, adding it to the memory when it
// is not there yet. The former selection is dropped first, so a failure leaves none selected.
void TTranslationMemory::SelectDocument(WideStringView FileName, const AnsiString& Language) {
  FDocument.reset();
  if (!FMemory) throw TmException(res::STmNotAvailable);
  // The name without its folder, whichever separator the project's path used.
  const size_t Slash = FileName.find_last_of(u"/\\");
  // Both "C:\proj\app.exe" and "/proj/app.exe" give "app.exe"; a name without a separator is used
  // whole.
  const WideString DocumentName(Slash == WideStringView::npos ? FileName : FileName.substr(Slash + 1));
  std::vector<TQlVariant> Key(1, TQlVariant(DocumentName));
  std::unique_ptr<TTmBaseObject> Found = FMemory->FindObject(TTmDocumentObject::StaticClass(), "NAME", false, Key);
  if (auto* Document = dynamic_cast<TTmDocumentObject*>(Found.get())) {
    // Ownership passes to FDocument through the cast pointer, so Found must let go first or both
    // would delete the object. When the cast fails, Found keeps what it holds and frees it.
    Found.release();
    FDocument.reset(Document);
  } else {
    FDocument = FMemory->AddDocument(DocumentName, Language, {});
  }
  // The selected document has changed, so the memory is told to renew its fuzzy data;
  // DeselectDocument does the same.
  FMemory->RefreshFuzzyData();
}

void TTranslationMemory::DeselectDocument() {
  FDocument.reset();
  if (FMemory) FMemory->RefreshFuzzyData();
}

void TTranslationMemory::ApplyThreshold() {
  // The threshold belongs to the list. A memory without an owner keeps the one its engine has.
  if (FMemory && FOwner) FMemory->SetProperty("Threshold", TQlVariant(FOwner->Threshold));
}

// The answer is false only when a language code is malformed or the engine refuses the pair. Pairs
// skipped by the rules for empty, overlong or equal texts answer true, and are skipped before the
// check that the memory is open.
bool TTranslationMemory::AddTranslation(WideStringView Native, std::string_view SourceLanguage,
                                        TTranslationStatus Status, std::string_view TargetLanguage,
                                        WideStringView Translation) {
  const int32_t MaxLength = FOwner ? FOwner->MaxImportLength : 150;
  const bool DiscardEquals = FOwner ? FOwner->DiscardEquals : true;
  if (Native.empty() || Translation.empty()) return true;
  // Lengths are counted in UTF-16 units. With a limit of 150 a text of 150 is kept and one of 151
  // skipped. The signed casts keep a negative limit negative, which then skips every pair.
  if (static_cast<int64_t>(Native.size()) > MaxLength || static_cast<int64_t>(Translation.size()) > MaxLength)
    return true;
  if (DiscardEquals && WideSameText(Native, Translation)) return true;
  // Callers open the memory first.
  if (!IsOpen()) throw TmException(res::STmNotAvailable);
  // A missing or malformed code (a TMX variant without xml:lang, say) would make a language row
  // that no look-up names.
  for (const int I : {0, 1}) {
    const std::string_view Code = I == 0 ? SourceLanguage : TargetLanguage;
    // FGoodCodes holds the last accepted code for the source at 0 and the target at 1, so a long
    // run of pairs in the same languages parses each code once. An empty code is always sent on to
    // the check.
    if (!Code.empty() && Code == FGoodCodes[I]) continue;
    if (!IsLanguageCode(Code)) {
      FMemory->ReportError(Format(res::STmBadLanguage, {Utf8ToWide(Code), WideString(Native)}));
      return false;
    }
    FGoodCodes[I] = Code;
  }
  // The engine works in one source language at a time, so it is switched before the pair is
  // stored.
  SetLanguage(AnsiString(SourceLanguage));
  // A new pair may change what a cached look-up would answer.
  FCache.Clear();
  return FMemory->AddTranslation(Native, Translation, -1, TmStatusOfTranslation(Status), AnsiString(TargetLanguage),
                                 FDocument.get());
}

// Fills the list with the matches the engine reports and returns their number. Earlier contents of
// the list are discarded.
int TTranslationMemory::FindTranslations(WideStringView Text, const AnsiString& SourceLanguage,
                                         TTmTranslationList& List, const AnsiString& TargetLanguage) {
  if (!IsOpen()) throw TmException(res::STmNotAvailable);
  List.Clear();
  // Points at the caller's list only while the search runs. Both ways out below set it back to
  // null, so that it never outlives that list.
  FResults = &List;
  SetLanguage(SourceLanguage);
  // A memory without an owner searches with the settings of a newly built list.
  const TTranslationMemories Defaults;
  const TTranslationMemories& Settings = FOwner ? *FOwner : Defaults;
  const int MaxCount = Settings.MaxTranslationCount;
  try {
    FMemory->FindTranslations(
        Text, TargetLanguage, Settings.MatchType, Settings.Match, Settings.TmStatus,
        [&](TTmTranslationMemory&, const TTmSegmentObject& Source, const TTmSegmentObject& Translation, double Score) {
          // The test before adding keeps the list empty for a limit of 0. With a limit of 5 the
          // fifth match is still added and false is returned at once, asking the engine for no
          // more. Scores are fractions here and percentages in the list: 0.85 becomes 85.
          if (List.Count() >= MaxCount) return false;
          List.Add(Source, Translation, Score * 100);
          return List.Count() < MaxCount;
        },
        Settings.Bidirectional, Settings.StopOnPerfect);
  } catch (...) {
    FResults = nullptr;
    throw;
  }
  FResults = nullptr;
  return List.Count();
}

bool TTranslationMemory::ImportTranslation(WideStringView Native, std::string_view SourceLanguage,
                                           std::string_view TargetLanguage, WideStringView Translation) {
  // Imported pairs get the list's import status, or tsQAed without an owner, and then pass the
  // same filters as any other pair.
  return AddTranslation(Native, SourceLanguage, FOwner ? FOwner->ImportStatus : tsQAed, TargetLanguage, Translation);
}

void TTranslationMemory::BeginBatch(bool LateRefusals) {
  if (FMemory) FMemory->BeginBatch(LateRefusals);
}

void TTranslationMemory::EndBatch() {
  if (FMemory) FMemory->EndBatch();
}

int TTranslationMemory::TakeLateRefusals() { return FMemory ? FMemory->TakeLateRefusals() : 0; }

// ---- look-up results -----------------------------------------------------------------------

TTmTranslation::TTmTranslation() = default;
TTmTranslation::~TTmTranslation() = default;
TTmTranslation::TTmTranslation(const TTmTranslation& Other) { Assign(Other); }

// Both segments are copied into new objects, so the engine may reuse its own after the search
// callback returns.
TTmTranslation::TTmTranslation(const TTmSegmentObject& SourceSegment, const TTmSegmentObject& TranslationSegment,
                               double Value)
    : Source(CreateTmObject<TTmSegmentObject>()), Translation(CreateTmObject<TTmSegmentObject>()), Score(Value) {
  Source->Assign(SourceSegment);
  Translation->Assign(TranslationSegment);
}

void TTmTranslation::Assign(const TTmTranslation& Other) {
  // Both segments are emptied first, so one that is missing in the other object ends up null here
  // too.
  Source.reset();
  Translation.reset();
  if (Other.Source) {
    Source = CreateTmObject<TTmSegmentObject>();
    Source->Assign(*Other.Source);
  }
  if (Other.Translation) {
    Translation = CreateTmObject<TTmSegmentObject>();
    Translation->Assign(*Other.Translation);
  }
  Score = Other.Score;
}

void TTmTranslationList::Add(const TTmSegmentObject& Source, const TTmSegmentObject& Translation, double Score) {
  FItems.push_back(std::make_unique<TTmTranslation>(Source, Translation, Score));
}

namespace {

// Compares without regard to case, and a code that begins another sorts before it: "DE" equals
// "de", and "de" comes before "de_AT". The casts are needed because tolower is undefined for
// negative char values.
int CompareCodes(std::string_view A, std::string_view B) {
  for (size_t I = 0; I < A.size() && I < B.size(); ++I) {
    const int X = std::tolower(static_cast<unsigned char>(A[I])), Y = std::tolower(static_cast<unsigned char>(B[I]));
    if (X != Y) return X < Y ? -1 : 1;
  }
  return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
}

// Orders entries by upper-cased text, then source language, then target language. Add and Find
// both search with this order, so a change here applies to the two alike; "Open" and "OPEN" share
// one entry.
int CompareCacheKeys(const TTmTranslationsCache::TEntry& A, WideStringView Text, std::string_view Source,
                     std::string_view Target) {
  const WideString TextA = TmUpperCase(A.Text), TextB = TmUpperCase(Text);
  if (const int C = TextA.compare(TextB)) return C;
  if (const int C = CompareCodes(A.SourceLanguage, Source)) return C;
  return CompareCodes(A.TargetLanguage, Target);
}

}  // namespace

void TTmTranslationsCache::Add(TEntry Entry) {
  // Finds the first entry not below the new one. An equal key is overwritten and any other is
  // inserted at that spot, so the list stays sorted and without duplicates, as the binary search
  // in Find requires.
  auto At = std::lower_bound(FItems.begin(), FItems.end(), Entry, [&](const TEntry& Item, const TEntry& Key) {
    return CompareCacheKeys(Item, Key.Text, Key.SourceLanguage, Key.TargetLanguage) < 0;
  });
  if (At != FItems.end() && CompareCacheKeys(*At, Entry.Text, Entry.SourceLanguage, Entry.TargetLanguage) == 0)
    *At = std::move(Entry);
  else
    FItems.insert(At, std::move(Entry));
}

bool TTmTranslationsCache::Find(WideStringView Text, std::string_view SourceLanguage, std::string_view TargetLanguage,
                                double& Score, WideString& Translation) const {
  // The 0 is a dummy: the comparison takes the key from the captured arguments, which saves
  // building an entry for each look-up. On a miss Score and Translation are left untouched.
  auto At = std::lower_bound(FItems.begin(), FItems.end(), 0, [&](const TEntry& Item, int) {
    return CompareCacheKeys(Item, Text, SourceLanguage, TargetLanguage) < 0;
  });
  if (At == FItems.end() || CompareCacheKeys(*At, Text, SourceLanguage, TargetLanguage) != 0) return false;
  Score = At->Score;
  Translation = At->Translation;
  return true;
}

// Pairs refused late are counted here as the memory finds them.
TTmImportMemory::TTmImportMemory(TTranslationMemory& Memory) : FMemory(Memory) { FMemory.BeginBatch(true); }

TTmImportMemory::~TTmImportMemory() {
  try {
    Finish();
  } catch (const Exception&) {
    // Reported where the memory reports its errors; a destructor cannot pass it on.
  }
}

void TTmImportMemory::Finish() {
  if (FFinished) return;
  // Set before the batch is ended, so that if EndBatch throws, the destructor does not try to end
  // it a second time.
  FFinished = true;
  FMemory.EndBatch();
  // Ending the batch may bring out further refusals, so they are collected once more.
  CountLateRefusals();
}

// A pair refused late was counted as added when it was handed over, so it moves from one count to
// the other: with 10 added and 2 late refusals, 8 remain added and Refused grows by 2.
void TTmImportMemory::CountLateRefusals() {
  const int Late = FMemory.TakeLateRefusals();
  Added -= Late;
  Refused += Late;
}

// Counts each pair as refused, known or added. An accepted pair is known when the engine's count
// of known pairs changed during the call. An empty source language stands for the memory's own.
void TTmImportMemory::ImportTranslation(const WideString& Native, const AnsiString& SourceLanguage,
                                        const AnsiString& TargetLanguage, const WideString& Translation) {
  const TTmTranslationMemory* Memory = FMemory.GetMemory().get();
  const int64_t KnownBefore = Memory ? Memory->GetKnownPairCount() : 0;
  if (!FMemory.ImportTranslation(Native, SourceLanguage.empty() ? FMemory.Language : SourceLanguage, TargetLanguage,
                                 Translation))
    ++Refused;
  else if (Memory && Memory->GetKnownPairCount() != KnownBefore)
    ++Known;
  else
    ++Added;
  CountLateRefusals();
}

namespace {

// A native split on the reading thread, with the version of the stemmer its splitter copied.
class TPreparedSplit : public TImportPrepared {
 public:
  // Travels with the split and is handed back in OfferSplit, so the memory can tell which stemmer
  // state it was made with.
  uint64_t Version = 0;
  TTmSegment::TSplit Split;
};

// Works only with its own splitter, version and language, never with the memory itself, because it
// runs on the reading thread while the memory is in use elsewhere.
class TSplitPreparer : public IImportPreparer {
 public:
  TSplitPreparer(std::unique_ptr<TTmSegment> Splitter, uint64_t Version, AnsiString Language)
      : FSplitter(std::move(Splitter)), FVersion(Version), FLanguage(std::move(Language)) {}
  std::unique_ptr<TImportPrepared> Prepare(const WideString& Native, const AnsiString& SourceLanguage) override {
    // A native of another language is split by that language's stemmer, when it is stored.
    if (!SourceLanguage.empty() && SourceLanguage != FLanguage) return nullptr;
    // Split as the memory splits it: trimmed.
    WideString Text = Native;
    WideTrimVar(Text);
    FSplitter->SetText(Text);
    auto Prepared = std::make_unique<TPreparedSplit>();
    Prepared->Version = FVersion;
    Prepared->Split = FSplitter->TakeSplit();
    return Prepared;
  }

 private:
  std::unique_ptr<TTmSegment> FSplitter;
  uint64_t FVersion;
  AnsiString FLanguage;
};

}  // namespace

// Gives null when there is nothing to prepare with: no engine object, an engine set to another
// language, or one that supplies no splitter. The languages must agree because the splitter comes
// from the engine's present state, while Prepare compares natives with the memory's configured
// language.
std::unique_ptr<IImportPreparer> TTmImportMemory::MakePreparer() {
  TTmTranslationMemory* Memory = FMemory.GetMemory().get();
  if (!Memory || Memory->GetLanguage() != FMemory.Language) return nullptr;
  uint64_t Version = 0;
  std::unique_ptr<TTmSegment> Splitter = Memory->MakeSplitter(Version);
  if (!Splitter) return nullptr;
  return std::make_unique<TSplitPreparer>(std::move(Splitter), Version, FMemory.Language);
}

void TTmImportMemory::ImportPrepared(const WideString& Native, const AnsiString& SourceLanguage,
                                     const AnsiString& TargetLanguage, const WideString& Translation,
                                     std::unique_ptr<TImportPrepared> Prepared) {
  auto* Split = dynamic_cast<TPreparedSplit*>(Prepared.get());
  // The split must be offered before the pair is imported, so that it is at hand when the native
  // is stored. A null or foreign prepared object fails the cast, and the pair is imported without
  // one.
  if (TTmTranslationMemory* Memory = FMemory.GetMemory().get(); Split && Memory)
    Memory->OfferSplit(Split->Version, std::move(Split->Split));
  ImportTranslation(Native, SourceLanguage, TargetLanguage, Translation);
}

// ---- TTranslationMemories -----------------------------------------------------------------

TTranslationMemories::TTranslationMemories() = default;
TTranslationMemories::~TTranslationMemories() = default;

TTranslationMemory* TTranslationMemories::GetItem(int Position) const {
  if (Position < 0 || Position >= GetCount()) throw EListError(res::SListIndexError);
  return FItems[static_cast<size_t>(Position)].get();
}

TTranslationMemory* TTranslationMemories::Add(std::unique_ptr<TTranslationMemory> Memory) {
  Memory->FOwner = this;
  // Taken before the push, so the first memory gets index 0, which IsEmbedded depends on. The list
  // owns the memory; the returned pointer stays valid when the vector grows, since only the
  // unique_ptr moves.
  Memory->FIndex = GetCount();
  FItems.push_back(std::move(Memory));
  return FItems.back().get();
}

// Opens the active memory and, if that fails and the caller allows it, the first one. Without a
// valid active index nothing is opened, not even the first. Only an embedded memory may be created
// when missing.
void TTranslationMemories::OpenActive(bool FallBackToFirst) {
  FOpenError.clear();
  TTranslationMemory* Active = GetActiveMemory();
  if (!Active) return;
  try {
    Active->Open(Active->IsEmbedded());
  } catch (const Exception& E) {
    // The caller falls back or goes on without a memory; it may still tell why.
    FOpenError = E.Message();
  }
  if (Active->IsOpen() || !FallBackToFirst || FItems.empty()) return;
  // The first memory becomes the active one, but FDefaultIndex stays, so the configured default is
  // still what gets saved. An error from this second attempt goes to the caller.
  FActiveIndex = 0;
  TTranslationMemory* First = FItems.front().get();
  First->Open(First->IsEmbedded());
}

TTranslationMemory* TTranslationMemories::GetActiveMemory() const {
  return FActiveIndex >= 0 && FActiveIndex < GetCount() ? FItems[static_cast<size_t>(FActiveIndex)].get() : nullptr;
}

void TTranslationMemories::SetDefaultIndex(int64_t Position) {
  // The range is checked on the 64-bit value before it is narrowed. In a list of three, 2 is kept,
  // while 3 and -1 become 0.
  FDefaultIndex = Position >= 0 && Position < GetCount() ? static_cast<int32_t>(Position) : 0;
}

void TTranslationMemories::WriteAttributes(TQlXmlAttributes& A) const {
  TQlXmlObject::WriteAttributes(A);
  A.WriteEnum(u"savemode", &TaskActivationNames(), SaveMode, true, taManual);
  A.WriteEnum(u"savestatus", &TranslationStatusNames(), SaveStatus, true, tsReady);
  // The defaults given for numbers and booleans here are the ones ReadFromTag uses for a missing
  // attribute; the two must be changed together.
  A.WriteInteger(u"maxtranslationcount", MaxTranslationCount, true, 5);
  A.WriteEnum(u"matchtype", &TmFuzzyTypeNames(), MatchType, true, fmtPercentage);
  A.WriteEnum(u"tmstatus", &TmStatusNames(), TmStatus, true, tmsQA);
  A.WriteEnum(u"importstatus", &TranslationStatusNames(), ImportStatus, true, tsQAed);
  A.WriteFloat(u"match", Match, true, 1.0);
  A.WriteBoolean(u"bidirectional", Bidirectional, true, true);
  A.WriteBoolean(u"stoponperfect", StopOnPerfect, true, false);
  A.WriteInteger(u"threshold", Threshold, true, 200);
  A.WriteBoolean(u"discardequals", DiscardEquals, true, true);
  A.WriteBoolean(u"stripampersands", StripAmpersands, true, true);
  A.WriteInteger(u"maximportlength", MaxImportLength, true, 150);
  A.WriteEnum(u"overwrite", &TranslationOverwriteNames(), Overwrite, true, toNever);
  A.WriteEnum(u"status", &TranslationStatusNames(), Status, true, tsAutoTranslated);
  A.WriteBoolean(u"overwritelog", OverwriteLog, true, false);
  A.WriteInteger(u"default", FDefaultIndex, true, 0);
}

void TTranslationMemories::WriteChildren(TQlXmlFile& XmlFile) const {
  TQlXmlObject::WriteChildren(XmlFile);
  for (const auto& Memory : FItems) Memory->SaveToXml(XmlFile, u"item");
}

namespace {

int32_t ReadInt32(const TQlXmlAttributes& A, WideStringView Name, int32_t Default) {
  const int64_t Value = A.ReadInteger(Name, Default);
  // A value outside 32 bits gives the default instead of being cut: 4294967301 would otherwise
  // turn into 5.
  return Value < INT32_MIN || Value > INT32_MAX ? Default : static_cast<int32_t>(Value);
}

}  // namespace

void TTranslationMemories::ReadFromTag(const TQlXmlTag& Tag) {
  TQlXmlObject::ReadFromTag(Tag);
  const TQlXmlAttributes& A = Tag.Attributes();
  // An enum setting passes its present value as the fallback, unlike the numbers and booleans,
  // which fall back to fixed defaults.
  SaveMode = A.ReadEnumValue(u"savemode", TaskActivationNames(), SaveMode);
  SaveStatus = A.ReadEnumValue(u"savestatus", TranslationStatusNames(), SaveStatus);
  MaxTranslationCount = ReadInt32(A, u"maxtranslationcount", 5);
  // When min_diff is true it decides the match type, and the matchtype attribute is not read.
  if (A.ReadBoolean(u"min_diff", false)) MatchType = fmtCloseToMatch;
  else MatchType = A.ReadEnumValue(u"matchtype", TmFuzzyTypeNames(), MatchType);
  Match = A.ReadFloat(u"match", 1.0);
  Threshold = ReadInt32(A, u"threshold", 200);
  TmStatus = A.ReadEnumValue(u"tmstatus", TmStatusNames(), TmStatus);
  ImportStatus = A.ReadEnumValue(u"importstatus", TranslationStatusNames(), ImportStatus);
  Bidirectional = A.ReadBoolean(u"bidirectional", true);
  StopOnPerfect = A.ReadBoolean(u"stoponperfect", false);
  DiscardEquals = A.ReadBoolean(u"discardequals", true);
  StripAmpersands = A.ReadBoolean(u"stripampersands", true);
  MaxImportLength = ReadInt32(A, u"maximportlength", 150);
  Overwrite = A.ReadEnumValue(u"overwrite", TranslationOverwriteNames(), Overwrite);
  Status = A.ReadEnumValue(u"status", TranslationStatusNames(), Status);
  OverwriteLog = A.ReadBoolean(u"overwritelog", false);
  for (int I = 0; I < Tag.GetChildCount(); ++I) {
    const TQlXmlTag* Child = Tag.GetChild(I);
    // Only elements named "item" become memories; text, comments and other elements among the
    // children are passed over.
    if (Child->Kind != xkElement && Child->Kind != xkEmptyElement) continue;
    if (Child->Name() != u"item") continue;
    auto Memory = QlCreate<TTranslationMemory>();
    Memory->ReadFromTag(*Child);
    Add(std::move(Memory));
  }
  // Has to follow the loop: SetDefaultIndex checks against the number of memories, and with an
  // empty list every position would become 0.
  SetDefaultIndex(A.ReadInteger(u"default", 0));
  FActiveIndex = FDefaultIndex;
}

void TTranslationMemories::ApplyToDocumentSettings(TDocumentSettings& Settings) const { Settings.TmSaveMode = SaveMode; }

TTranslationMemories* GetTranslationMemories(const TOptions& Options) {
  // Gives null when the section is missing or is of another class, so callers must check the
  // result.
  return dynamic_cast<TTranslationMemories*>(Options.GetSection("tms"));
}

void RegisterTmOptionsSections() {
  // The section name must be the one GetTranslationMemories asks for, and the class the one it
  // casts to.
  SetOptionsSectionClass("tms", TTranslationMemories::StaticClass());
  SetOptionsSectionClass("mts", TMachineTranslators::StaticClass());
}

}  // namespace ql
