#include "tm/translation_memories.h"

#include <algorithm>

#include "core/code_pages.h"
#include "core/enum_names.h"
#include "core/file_utils.h"
#include "core/format.h"
#include "core/ql_lists.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/document.h"
#include "document/options.h"
#include "tm/machine_translation.h"
#include "tm/password_cipher.h"
#include "tm/ql_database.h"
#include "tm/tm_strings.h"

namespace ql {

namespace {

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

}  // namespace

TTmLoginDefaults& TmLoginDefaults() { return LoginDefaultsInstance(); }

void ResetTmLoginDefaults() { LoginDefaultsInstance() = TTmLoginDefaults(); }

TTmStatus TmStatusOfTranslation(TTranslationStatus Status) {
  switch (Status) {
    case tsTranslated: return tmsTranslated;
    case tsQAed: return tmsQA;
    case tsReady: return tmsReady;
    default: return tmsInvalid;
  }
}

// ---- TTranslationMemory -------------------------------------------------------------------

TTranslationMemory::TTranslationMemory()
    : Name(res::SEmbedded),
      UserName(TmLoginDefaults().UserName),
      Password(TmLoginDefaults().Password),
      FDatabase(std::make_unique<TQlDatabase>()) {
  FDatabase->CreateConnection(dtDbisam, {}, Utf8ToWide(GetEmbeddedFolder()), {}, {}, {}, {}, false);
  Options = GetDefaultOptions();
}

TTranslationMemory::~TTranslationMemory() { Close(); }

void TTranslationMemory::Assign(const TQlObject& Source) {
  TQlXmlObject::Assign(Source);
  const auto* S = dynamic_cast<const TTranslationMemory*>(&Source);
  if (!S) throw EInvalidCast(res::SInvalidCast);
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
  if (!Password.empty()) {
    const AnsiString Plain = WideToAnsi(Password, 0);
    const int MinLength = static_cast<int>(std::max(PasswordMinLength, Plain.size()));
    A.WriteString(u"password", AsciiToWide(EncipherString(Plain, WideToAnsi(UserName, 0), MinLength, true)), false,
                  {});
  }
}

void TTranslationMemory::WriteChildren(TQlXmlFile& XmlFile) const {
  TQlXmlObject::WriteChildren(XmlFile);
  TQlXmlAttributes Attributes;
  FDatabase->WriteAttributes(Attributes);
  XmlFile.WriteEmptyElement(u"database", &Attributes);
}

void TTranslationMemory::ReadFromTag(const TQlXmlTag& Tag) {
  TQlXmlObject::ReadFromTag(Tag);
  const TQlXmlAttributes& A = Tag.Attributes();
  Name = A.ReadString(u"name", res::SEmbedded);
  Language = WideToAnsi(A.ReadString(u"language", u"en"), 0);
  UserName = A.ReadString(u"username", TmLoginDefaults().UserName);
  const AnsiString Stored = WideToAscii(A.ReadString(u"password"));
  Password = AnsiToWide(DecipherString(Stored, WideToAnsi(UserName, 0), true), 0);
  Mapped = A.ReadBoolean(u"mapped", true);
  if (const TQlXmlTag* Database = Tag.FindChild(u"database")) FDatabase->ReadAttributes(Database->Attributes());
}

AnsiString TTranslationMemory::GetEmbeddedFolder() { return AddTrailingBackslash(ProgramFolderText()) + "TM"; }

AnsiString TTranslationMemory::GetMapFileName() const {
  AnsiString File = WideToUtf8(Name);
  std::replace_if(File.begin(), File.end(), [](char C) { return C == '/' || C == '\\' || C == ':'; }, '_');
  return AddTrailingBackslash(AddTrailingBackslash(ProgramFolderText()) + "tm.maps") + File + ".tmm";
}

bool TTranslationMemory::IsEmbedded() const {
  return FIndex == 0 && FDatabase->GetDatabaseType() == dtDbisam &&
         WideSameText(FDatabase->GetDatabaseName(), Utf8ToWide(GetEmbeddedFolder()));
}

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

void TTranslationMemory::Open(bool) { throw TmException(res::STmEngineMissing); }

bool TTranslationMemory::AddTranslation(WideStringView Native, [[maybe_unused]] std::string_view SourceLanguage,
                                        [[maybe_unused]] TTranslationStatus Status,
                                        [[maybe_unused]] std::string_view TargetLanguage, WideStringView Translation) {
  const int32_t MaxLength = FOwner ? FOwner->MaxImportLength : 150;
  const bool DiscardEquals = FOwner ? FOwner->DiscardEquals : true;
  if (Native.empty() || Translation.empty()) return true;
  if (static_cast<int64_t>(Native.size()) > MaxLength || static_cast<int64_t>(Translation.size()) > MaxLength)
    return true;
  if (DiscardEquals && WideSameText(Native, Translation)) return true;
  // Callers open the memory first; the pair would go in under SourceLanguage with the memory
  // status TmStatusOfTranslation(Status). Without an engine no memory is ever open.
  if (!IsOpen()) throw TmException(res::STmNotAvailable);
  return false;
}

bool TTranslationMemory::ImportTranslation(WideStringView Native, std::string_view SourceLanguage,
                                           std::string_view TargetLanguage, WideStringView Translation) {
  return AddTranslation(Native, SourceLanguage, FOwner ? FOwner->ImportStatus : tsQAed, TargetLanguage, Translation);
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
  Memory->FIndex = GetCount();
  FItems.push_back(std::move(Memory));
  return FItems.back().get();
}

TTranslationMemory* TTranslationMemories::GetActiveMemory() const {
  return FActiveIndex >= 0 && FActiveIndex < GetCount() ? FItems[static_cast<size_t>(FActiveIndex)].get() : nullptr;
}

void TTranslationMemories::SetDefaultIndex(int64_t Position) {
  FDefaultIndex = Position >= 0 && Position < GetCount() ? static_cast<int32_t>(Position) : 0;
}

void TTranslationMemories::WriteAttributes(TQlXmlAttributes& A) const {
  TQlXmlObject::WriteAttributes(A);
  A.WriteEnum(u"savemode", &TaskActivationNames(), SaveMode, true, taManual);
  A.WriteEnum(u"savestatus", &TranslationStatusNames(), SaveStatus, true, tsReady);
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
  return Value < INT32_MIN || Value > INT32_MAX ? Default : static_cast<int32_t>(Value);
}

}  // namespace

void TTranslationMemories::ReadFromTag(const TQlXmlTag& Tag) {
  TQlXmlObject::ReadFromTag(Tag);
  const TQlXmlAttributes& A = Tag.Attributes();
  SaveMode = A.ReadEnumValue(u"savemode", TaskActivationNames(), SaveMode);
  SaveStatus = A.ReadEnumValue(u"savestatus", TranslationStatusNames(), SaveStatus);
  MaxTranslationCount = ReadInt32(A, u"maxtranslationcount", 5);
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
    if (Child->Kind != xkElement && Child->Kind != xkEmptyElement) continue;
    if (Child->Name() != u"item") continue;
    auto Memory = QlCreate<TTranslationMemory>();
    Memory->ReadFromTag(*Child);
    Add(std::move(Memory));
  }
  SetDefaultIndex(A.ReadInteger(u"default", 0));
  FActiveIndex = FDefaultIndex;
}

void TTranslationMemories::ApplyToDocumentSettings(TDocumentSettings& Settings) const { Settings.TmSaveMode = SaveMode; }

TTranslationMemories* GetTranslationMemories(const TOptions& Options) {
  return dynamic_cast<TTranslationMemories*>(Options.GetSection("tms"));
}

void RegisterTmOptionsSections() {
  SetOptionsSectionClass("tms", TTranslationMemories::StaticClass());
  SetOptionsSectionClass("mts", TMachineTranslators::StaticClass());
}

}  // namespace ql
