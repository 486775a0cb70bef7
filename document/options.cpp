/*
 * Holds the program's options as a tree of XML sections, reads and writes them as one options
 * file, and hands chosen values to the log, document, translation and scan code. CreateOptions
 * builds a TOptions with detected defaults, tries the user's file and then the program's, and
 * installs the result as the global instance. Sections whose class is registered by element name
 * are made by a factory; without a registration a TKeptSection carries their XML through
 * unchanged. Registration therefore has to come before the options are created. Problems met while
 * reading raise a shared counter, which in the end decides whether SaveUserOptions may overwrite
 * the user's file.
 */
#include "document/options.h"

#include <cstdint>
#include <map>
#include <system_error>
#include <type_traits>

#include "core/core_strings.h"
#include "core/debug_log.h"
#include "core/enum_names.h"
#include "core/file_utils.h"
#include "core/format.h"
#include "core/str_utils.h"
#include "core/task.h"
#include "core/text_file.h"
#include "core/tokenizers.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/document.h"
#include "document/document_strings.h"
#include "document/mappings.h"
#include "document/platform_options.h"
#include "document/rows.h"
#include "document/scan_build.h"
#include "document/symbian_options.h"
#include "platform/settings_store.h"

namespace ql {

namespace {

// The option fields hold UTF-8 while the XML layer works with wide strings, so text crosses this
// pair of helpers on its way out and in.
WideString Text(std::string_view S) { return Utf8ToWide(S); }
AnsiString ReadText(const TQlXmlAttributes& A, WideStringView Name) { return WideToUtf8(A.ReadString(Name)); }

void LogLine(WideStringView Line, int Level) {
  // Options may be made before the log starts (and in tests without it).
  if (DebugLogRunning()) DebugLog(Line, Level);
}

// Throws EListError for the GetItem methods, which rely on it not returning: the indexing that
// follows their range check is reached only with a valid index.
[[noreturn]] void ListIndexError() { throw EListError(res::SListIndexError); }

}  // namespace

namespace {
// Settings of an options file that could not be read, counted over the process: a read that
// adds to it read the file only in part.
unsigned GOptionsProblems = 0;
}  // namespace

// Counts the problem before logging it, and counts it even when the log is not running, because
// TOptions::Load compares the counter before and after a read to tell olRead from olPartlyRead.
void LogOptionsProblem(WideStringView Message) {
  ++GOptionsProblems;
  LogLine(Message, 1);
}

// ---- ParseVersion --------------------------------------------------------------------------------

void ParseVersion(std::string_view Text, uint16_t& Major, uint16_t& Minor, uint16_t& Release) {
  // Splits at dots and fills the three parts in order. A token that is empty, not a number,
  // negative or above 65535 gives 0 for that part alone: "6.2.21" gives 6, 2 and 21, while
  // "6.2.70000" gives 6, 2 and 0. Inside this function Text is the parameter and hides the
  // conversion helper of the same name.
  TMyParser Parser;
  Parser.SetSeparators(".");
  Parser.SetText(AnsiString(Text));
  uint16_t* Parts[3] = {&Major, &Minor, &Release};
  for (uint16_t* Part : Parts) {
    const AnsiString& Token = Parser.NextToken();
    int32_t Value = 0;
    *Part = !Token.empty() && TryStrToInt(Token, Value) && Value >= 0 && Value <= 0xFFFF ? uint16_t(Value) : 0;
  }
}

// ---- TSettingsOptions ----------------------------------------------------------------------------

const TEnumNames& ClearNewStringFlagsNames() {
  // WriteAttributes and ReadFromTag share this table, so changing a name here makes files that
  // hold the old name unreadable for that setting.
  static const TEnumNames Names{"cnsfByCommand", "cnsfOnScan"};
  return Names;
}

// A source of another class still passes through the base Assign but changes none of the fields
// here. A new setting has to be added here and in Equals, WriteAttributes and ReadFromTag, or it
// is lost in a copy, missed in a comparison or not stored.
void TSettingsOptions::Assign(const TQlObject& Source) {
  TQlXmlObject::Assign(Source);
  auto* S = dynamic_cast<const TSettingsOptions*>(&Source);
  if (!S || S == this) return;
  Hint = S->Hint;
  LiveLog = S->LiveLog;
  PopupLogMessages = S->PopupLogMessages;
  ShowLog = S->ShowLog;
  ShowTips = S->ShowTips;
  TipIndex = S->TipIndex;
  UseBackup = S->UseBackup;
  AutoBuild = S->AutoBuild;
  AutoRescan = S->AutoRescan;
  AutoSave = S->AutoSave;
  AutoClearComment = S->AutoClearComment;
  AutoClearNewStatus = S->AutoClearNewStatus;
  AutoClearChangedStatus = S->AutoClearChangedStatus;
  AutoTranslateDuplicates = S->AutoTranslateDuplicates;
  AutoModifyStatus = S->AutoModifyStatus;
  AutoSelectStatus = S->AutoSelectStatus;
  AutoLoadStatus = S->AutoLoadStatus;
  ModifyStatus = S->ModifyStatus;
  SelectStatus = S->SelectStatus;
  LoadStatus = S->LoadStatus;
  ImportStatus = S->ImportStatus;
  DocumentStyleSheet = S->DocumentStyleSheet;
  ReportStyleSheet = S->ReportStyleSheet;
  ClearNewStringsFlags = S->ClearNewStringsFlags;
  Dirs = S->Dirs;
}

bool TSettingsOptions::Equals(const TQlObject& Obj) const {
  // A failed cast gives a null S, so an object of another class compares unequal before any field
  // is touched.
  auto* S = dynamic_cast<const TSettingsOptions*>(&Obj);
  return S && Hint == S->Hint && LiveLog == S->LiveLog && PopupLogMessages == S->PopupLogMessages &&
         ShowLog == S->ShowLog && ShowTips == S->ShowTips && TipIndex == S->TipIndex && UseBackup == S->UseBackup &&
         AutoBuild == S->AutoBuild && AutoRescan == S->AutoRescan && AutoSave == S->AutoSave &&
         AutoClearComment == S->AutoClearComment && AutoClearNewStatus == S->AutoClearNewStatus &&
         AutoClearChangedStatus == S->AutoClearChangedStatus && AutoTranslateDuplicates == S->AutoTranslateDuplicates &&
         AutoModifyStatus == S->AutoModifyStatus && AutoSelectStatus == S->AutoSelectStatus &&
         AutoLoadStatus == S->AutoLoadStatus && ModifyStatus == S->ModifyStatus && SelectStatus == S->SelectStatus &&
         LoadStatus == S->LoadStatus && ImportStatus == S->ImportStatus &&
         DocumentStyleSheet == S->DocumentStyleSheet && ReportStyleSheet == S->ReportStyleSheet &&
         ClearNewStringsFlags == S->ClearNewStringsFlags && Dirs == S->Dirs;
}

// The last argument of each call is the setting's default and matches what ReadFromTag falls back
// to for the same name. Change the two together, or a file without the attribute reads back as
// something other than what was saved.
void TSettingsOptions::WriteAttributes(TQlXmlAttributes& A) const {
  TQlXmlObject::WriteAttributes(A);
  const TEnumNames* Status = &TranslationStatusNames();
  A.WriteBoolean(u"hint", Hint, true, true);
  A.WriteBoolean(u"livelog", LiveLog, true, true);
  A.WriteBoolean(u"popuplogmessages", PopupLogMessages, true, true);
  A.WriteBoolean(u"showlog", ShowLog, true, true);
  A.WriteBoolean(u"showtips", ShowTips, true, true);
  A.WriteInteger(u"tipindex", TipIndex, true, -1);
  A.WriteBoolean(u"usebackup", UseBackup, true, true);
  A.WriteBoolean(u"autobuild", AutoBuild, true, true);
  A.WriteBoolean(u"autorescan", AutoRescan, true, true);
  A.WriteBoolean(u"autosave", AutoSave, true, true);
  A.WriteBoolean(u"autoclearcomment", AutoClearComment, true, false);
  A.WriteBoolean(u"autoclearnewstatus", AutoClearNewStatus, true, false);
  A.WriteBoolean(u"autoclearchangedstatus", AutoClearChangedStatus, true, false);
  A.WriteBoolean(u"autotranslateduplicates", AutoTranslateDuplicates, true, true);
  A.WriteBoolean(u"automodifystatus", AutoModifyStatus, true, true);
  A.WriteBoolean(u"autoselectstatus", AutoSelectStatus, true, false);
  A.WriteBoolean(u"autoloadstatus", AutoLoadStatus, true, false);
  A.WriteEnum(u"modifystatus", Status, ModifyStatus, true, tsTranslated);
  A.WriteEnum(u"selectstatus", Status, SelectStatus, true, tsNotReady);
  A.WriteEnum(u"loadstatus", Status, LoadStatus, true, tsNotReady);
  A.WriteEnum(u"importstatus", Status, ImportStatus, true, tsAutoTranslated);
  A.WriteString(u"documentstylesheet", Text(DocumentStyleSheet), true, {});
  A.WriteString(u"reportstylesheet", Text(ReportStyleSheet), true, {});
  A.WriteEnum(u"clearnewstringsflags", &ClearNewStringFlagsNames(), ClearNewStringsFlags, true, cnsfByCommand);
}

void TSettingsOptions::WriteChildren(TQlXmlFile& XmlFile) const {
  TQlXmlObject::WriteChildren(XmlFile);
  // Dirs is a list and so goes into a child element instead of an attribute; MaxDirs is passed
  // along with it.
  WriteStringListElement(XmlFile, u"dirs", Dirs, MaxDirs);
}

// Sets each field whether or not its attribute is present, so values from before the read do not
// survive: a missing attribute puts the default back.
void TSettingsOptions::ReadFromTag(const TQlXmlTag& Tag) {
  TQlXmlObject::ReadFromTag(Tag);
  const TQlXmlAttributes& A = Tag.Attributes();
  const TEnumNames& Status = TranslationStatusNames();
  Hint = A.ReadBoolean(u"hint", true);
  LiveLog = A.ReadBoolean(u"livelog", true);
  PopupLogMessages = A.ReadBoolean(u"popuplogmessages", true);
  ShowLog = A.ReadBoolean(u"showlog", true);
  ShowTips = A.ReadBoolean(u"showtips", true);
  // Read as 64 bits so that the range can be checked before narrowing. A stored 3000000000 does
  // not fit 32 bits and becomes -1, the default, instead of wrapping to an unrelated negative
  // index.
  const int64_t Tip = A.ReadInteger(u"tipindex", -1);
  TipIndex = Tip < INT32_MIN || Tip > INT32_MAX ? -1 : static_cast<int32_t>(Tip);
  UseBackup = A.ReadBoolean(u"usebackup", true);
  AutoBuild = A.ReadBoolean(u"autobuild", true);
  AutoRescan = A.ReadBoolean(u"autorescan", true);
  AutoSave = A.ReadBoolean(u"autosave", true);
  AutoClearComment = A.ReadBoolean(u"autoclearcomment", false);
  AutoClearNewStatus = A.ReadBoolean(u"autoclearnewstatus", false);
  AutoClearChangedStatus = A.ReadBoolean(u"autoclearchangedstatus", false);
  AutoTranslateDuplicates = A.ReadBoolean(u"autotranslateduplicates", true);
  AutoModifyStatus = A.ReadBoolean(u"automodifystatus", true);
  AutoSelectStatus = A.ReadBoolean(u"autoselectstatus", false);
  AutoLoadStatus = A.ReadBoolean(u"autoloadstatus", false);
  ModifyStatus = A.ReadEnumValue(u"modifystatus", Status, tsTranslated);
  SelectStatus = A.ReadEnumValue(u"selectstatus", Status, tsNotReady);
  LoadStatus = A.ReadEnumValue(u"loadstatus", Status, tsNotReady);
  ImportStatus = A.ReadEnumValue(u"importstatus", Status, tsAutoTranslated);
  DocumentStyleSheet = ReadText(A, u"documentstylesheet");
  ReportStyleSheet = ReadText(A, u"reportstylesheet");
  ClearNewStringsFlags = A.ReadEnumValue(u"clearnewstringsflags", ClearNewStringFlagsNames(), cnsfByCommand);
  ReadDirectoryListElement(Tag, u"dirs", Dirs);
}

// ---- TProjectsOptions, TLanguagesOptions ---------------------------------------------------------

void TProjectsOptions::Assign(const TQlObject& Source) {
  TQlXmlObject::Assign(Source);
  if (auto* S = dynamic_cast<const TProjectsOptions*>(&Source)) {
    Restore = S->Restore;
    Active = S->Active;
    Files = S->Files;
  }
}

bool TProjectsOptions::Equals(const TQlObject& Obj) const {
  auto* S = dynamic_cast<const TProjectsOptions*>(&Obj);
  return S && S->Restore == Restore && S->Active == Active && S->Files == Files;
}

void TProjectsOptions::WriteAttributes(TQlXmlAttributes& A) const {
  TQlXmlObject::WriteAttributes(A);
  A.WriteBoolean(u"restore", Restore, true, false);
  A.WriteBoolean(u"active", Active, true, false);
}

void TProjectsOptions::WriteChildren(TQlXmlFile& XmlFile) const {
  TQlXmlObject::WriteChildren(XmlFile);
  // The files are written as repeated item elements in list order, which is the order ReadFromTag
  // restores and GetItem indexes.
  for (const AnsiString& File : Files) XmlFile.WriteStringElement(u"item", Text(File), true, {}, false);
}

void TProjectsOptions::ReadFromTag(const TQlXmlTag& Tag) {
  TQlXmlObject::ReadFromTag(Tag);
  Restore = Tag.Attributes().ReadBoolean(u"restore", false);
  Active = Tag.Attributes().ReadBoolean(u"active", false);
  // Cleared first, since the loop appends: a second read into the same object would otherwise list
  // the files twice.
  Files.clear();
  for (const TQlXmlTag* Child : Tag.Children())
    if ((Child->Kind == xkElement || Child->Kind == xkEmptyElement) && Child->Name() == u"item")
      Files.push_back(WideToUtf8(Child->ReadText()));
}

const AnsiString& TProjectsOptions::GetItem(int Index) const {
  // Negative indexes are refused before the cast to size_t, which would turn -1 into a huge
  // position. On an empty list even index 0 throws.
  if (Index < 0 || Index >= GetCount()) ListIndexError();
  return Files[static_cast<size_t>(Index)];
}

void TLanguagesOptions::Assign(const TQlObject& Source) {
  TQlXmlObject::Assign(Source);
  if (auto* S = dynamic_cast<const TLanguagesOptions*>(&Source)) {
    Native = S->Native;
    DetectNative = S->DetectNative;
    Ui = S->Ui;
    Ids = S->Ids;
  }
}

bool TLanguagesOptions::Equals(const TQlObject& Obj) const {
  auto* S = dynamic_cast<const TLanguagesOptions*>(&Obj);
  return S && S->Native == Native && S->DetectNative == DetectNative && S->Ui == Ui && S->Ids == Ids;
}

void TLanguagesOptions::WriteAttributes(TQlXmlAttributes& A) const {
  TQlXmlObject::WriteAttributes(A);
  A.WriteString(u"native", Text(Native), true, {});
  A.WriteBoolean(u"detectnative", DetectNative, true, false);
  A.WriteString(u"ui", Text(Ui), true, {});
}

void TLanguagesOptions::WriteChildren(TQlXmlFile& XmlFile) const {
  TQlXmlObject::WriteChildren(XmlFile);
  // Unlike a project's file name, which is element text, a language id is stored in an id
  // attribute of an empty item element; ReadFromTag has to look in the same place.
  for (const AnsiString& Id : Ids) {
    TQlXmlAttributes A;
    A.InsertString(u"id", Text(Id));
    XmlFile.WriteEmptyElement(u"item", &A);
  }
}

void TLanguagesOptions::ReadFromTag(const TQlXmlTag& Tag) {
  TQlXmlObject::ReadFromTag(Tag);
  const TQlXmlAttributes& A = Tag.Attributes();
  Native = ReadText(A, u"native");
  DetectNative = A.ReadBoolean(u"detectnative", false);
  Ui = ReadText(A, u"ui");
  // Drops the ids already present, including the "en" and "fi" that the TOptions constructor adds,
  // so the list in the file replaces the default list instead of extending it.
  Ids.clear();
  for (const TQlXmlTag* Child : Tag.Children())
    if ((Child->Kind == xkElement || Child->Kind == xkEmptyElement) && Child->Name() == u"item")
      Ids.push_back(ReadText(Child->Attributes(), u"id"));
}

// Returns a reference into the list, which stays valid only until the list is next changed or read
// again.
const AnsiString& TLanguagesOptions::GetItem(int Index) const {
  if (Index < 0 || Index >= GetCount()) ListIndexError();
  return Ids[static_cast<size_t>(Index)];
}

// ---- TKeptSection --------------------------------------------------------------------------------

TKeptSection::TKeptSection() = default;
TKeptSection::~TKeptSection() = default;

// Two kept sections are equal only while neither holds a tag. Once something has been read the
// section is unequal to any other, even to itself, because the content is not compared.
bool TKeptSection::Equals(const TQlObject& Obj) const {
  auto* S = dynamic_cast<const TKeptSection*>(&Obj);
  return S && !S->FTag && !FTag;
}

int TKeptSection::GetElementKind() const {
  // Only child nodes call for an opening and a closing tag; a section with nothing but attributes,
  // or with no tag at all, is written as an empty element.
  return FTag && FTag->GetChildCount() > 0 ? ekMultiLine : ekEmpty;
}

void TKeptSection::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TQlXmlObject::WriteAttributes(Attributes);
  // Before anything has been read there is no tag, and the section is written without attributes
  // of its own.
  if (!FTag) return;
  for (const TQlXmlAttribute* A : FTag->Attributes().Items()) Attributes.InsertString(A->Name(), A->GetValueView());
}

void TKeptSection::WriteChildren(TQlXmlFile& XmlFile) const {
  TQlXmlObject::WriteChildren(XmlFile);
  // The stored child nodes are written back as they are, so the contents of a section that has no
  // registered class survive a load followed by a save.
  if (FTag)
    for (const TQlXmlTag* Child : FTag->Children()) XmlFile.WriteNode(*Child, true);
}

void TKeptSection::ReadFromTag(const TQlXmlTag& Tag) {
  TQlXmlObject::ReadFromTag(Tag);
  // Keeps a private copy because the parsed file in TOptions::Load is destroyed at the end of its
  // block. Clearing the owner detaches the copy from that tree. FTag is replaced last, so an
  // exception while copying leaves the earlier content in place.
  auto Copy = std::make_unique<TQlXmlTag>();
  Copy->Assign(Tag);
  Copy->SetOwner(nullptr);
  FTag = std::move(Copy);
}

// ---- Section classes -----------------------------------------------------------------------------

namespace {

// One section whose class can be chosen at run time. The table below also steers the loops that
// pass the program version to sections and let them add to the document settings.
struct TSectionKind {
  const char* Element;
  const char* ClassName;  // the class (or base) the section's class must be
};
constexpr TSectionKind SectionKinds[] = {{"import", "TImportOptions"},     {"tms", "TTranslationMemories"},
                                         {"mts", "TMachineTranslators"},   {"environment", "TEnvironment"},
                                         {"net", "TRadOptions"},           {"vb", "TRadOptions"},
                                         {"vcl", "TRadOptions"},           {"xliff", "TRadOptions"}};

// The map lives inside the function so that it exists on first use, even during static
// initialization elsewhere. It stores plain pointers, so a registered class object must outlive
// its registration. The transparent comparison lets a string_view be looked up without building a
// string.
std::map<std::string, const TQlClass*, std::less<>>& SectionClasses() {
  static std::map<std::string, const TQlClass*, std::less<>> Classes;
  return Classes;
}

std::unique_ptr<TQlXmlObject> CreateSection(std::string_view Element) {
  auto& Classes = SectionClasses();
  if (auto It = Classes.find(Element); It != Classes.end()) return QlCast<TQlXmlObject>(It->second->Create());
  auto Kept = std::make_unique<TKeptSection>();
  Kept->ElementName = AsciiToWide(Element);
  return Kept;
}

}  // namespace

// Accepts a class only if it has a factory, derives from TQlXmlObject and passes the name check
// for that element; otherwise it throws EInvalidCast. Registering an element again replaces the
// earlier class. Elements outside the table, such as "windows", whose class is fixed, end in the
// exception at the bottom.
void SetOptionsSectionClass(std::string_view ElementName, const TQlClass& Class) {
  for (const TSectionKind& Kind : SectionKinds) {
    if (ElementName != Kind.Element) continue;
    if (!Class.Factory || !Class.InheritsFrom(TQlXmlObject::StaticClass()) || !ClassIsNamed(&Class, Kind.ClassName))
      throw EInvalidCast(res::SInvalidCast);
    SectionClasses()[std::string(ElementName)] = &Class;
    return;
  }
  throw Exception(Format(res::SUnknownOptionsSection, {Text(ElementName)}));
}

// Affects sections created from now on; a TOptions that already exists keeps the objects it has.
void ResetOptionsSectionClasses() { SectionClasses().clear(); }

// ---- TOptions ------------------------------------------------------------------------------------

TOptions::TOptions() {
  FImport = CreateSection("import");
  FTranslationMemories = CreateSection("tms");
  FMachineTranslators = CreateSection("mts");
  FTemplates = std::make_unique<TTemplates>();
  FSettings = QlCreate<TSettingsOptions>();
  FDatabase = QlCreate<TDatabaseOptions>();
  FEnvironment = CreateSection("environment");
  FProjects = QlCreate<TProjectsOptions>();
  FLanguages = QlCreate<TLanguagesOptions>();
  // Starting languages for options that are not read from a file; reading the languages section
  // replaces them.
  FLanguages->Add("en");
  FLanguages->Add("fi");
  FNet = CreateSection("net");
  FVb = CreateSection("vb");
  FVcl = CreateSection("vcl");
  FWindows = QlCreate<TWindowsOptions>();
  FXliff = CreateSection("xliff");
  FJava = QlCreate<TJavaOptions>();
  FPalm = QlCreate<TPalmOptions>();
  FSymbian = QlCreate<TSymbianOptions>();
  FMobileVb = QlCreate<TMobileVbOptions>();
  const WideString Version = Text(GetVersion());
  // Runs last because GetSection looks the sections up through the members, which must have been
  // created by then. Sections that do not implement IOptionsSection are passed over.
  for (const TSectionKind& Kind : SectionKinds)
    if (auto* Hooks = dynamic_cast<IOptionsSection*>(GetSection(Kind.Element))) Hooks->SetProgramVersion(Version);
}

TOptions::~TOptions() {
  // Releases the sections in a fixed order that does not depend on how the members are declared;
  // the import section goes last, after the translation memories and machine translators.
  FTemplates.reset();
  FSettings.reset();
  FDatabase.reset();
  FEnvironment.reset();
  FProjects.reset();
  FLanguages.reset();
  FNet.reset();
  FVb.reset();
  FVcl.reset();
  FWindows.reset();
  FXliff.reset();
  FJava.reset();
  FPalm.reset();
  FSymbian.reset();
  FMobileVb.reset();
  FTranslationMemories.reset();
  FMachineTranslators.reset();
  FImport.reset();
}

// The three parts are joined with dots into "6.2.21", the form that ParseVersion splits again.
AnsiString TOptions::GetVersion() { return Format("%d.%d.%d", {6, 2, 21}); }

void TOptions::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TQlXmlObject::WriteAttributes(Attributes);
  Attributes.WriteString(u"version", Text(GetVersion()), false, {});
}

// The element names here must match those in ForEachSection, which reads them back, and in
// GetSection. A name changed in one place alone would make a saved section go unfound on the next
// read.
void TOptions::WriteChildren(TQlXmlFile& XmlFile) const {
  TQlXmlObject::WriteChildren(XmlFile);
  FSettings->SaveToXml(XmlFile, u"settings");
  FDatabase->SaveToXml(XmlFile, u"database");
  FEnvironment->SaveToXml(XmlFile, u"environment");
  FProjects->SaveToXml(XmlFile, u"projects");
  FLanguages->SaveToXml(XmlFile, u"languages");
  FNet->SaveToXml(XmlFile, u"net");
  FVb->SaveToXml(XmlFile, u"vb");
  // These two sections appear in the file only when they differ from their defaults; the others
  // are written unconditionally.
  if (!FVcl->IsDefault()) FVcl->SaveToXml(XmlFile, u"vcl");
  if (!FWindows->IsDefault()) FWindows->SaveToXml(XmlFile, u"windows");
  FXliff->SaveToXml(XmlFile, u"xliff");
  FJava->SaveToXml(XmlFile, u"java");
  FPalm->SaveToXml(XmlFile, u"palm");
  FSymbian->SaveToXml(XmlFile, u"symbian");
  FMobileVb->SaveToXml(XmlFile, u"mobilevb");
  FImport->SaveToXml(XmlFile, u"import");
  FTranslationMemories->SaveToXml(XmlFile, u"tms");
  FMachineTranslators->SaveToXml(XmlFile, u"mts");
}

// Passes each member by reference, not just the object it owns, so that a visitor can put another
// object in its place. The members differ in type, which is why the visitor has to be a generic
// callable.
template <class F>
void TOptions::ForEachSection(F&& Visit) {
  Visit("settings", FSettings);
  Visit("database", FDatabase);
  Visit("environment", FEnvironment);
  Visit("projects", FProjects);
  Visit("languages", FLanguages);
  Visit("net", FNet);
  Visit("vb", FVb);
  Visit("vcl", FVcl);
  Visit("windows", FWindows);
  Visit("xliff", FXliff);
  Visit("java", FJava);
  Visit("palm", FPalm);
  Visit("symbian", FSymbian);
  Visit("mobilevb", FMobileVb);
  Visit("import", FImport);
  Visit("tms", FTranslationMemories);
  Visit("mts", FMachineTranslators);
}

void TOptions::ReadFromTag(const TQlXmlTag& Tag) {
  TQlXmlObject::ReadFromTag(Tag);
  // A section that cannot be read costs that section alone: it goes back to what it was before,
  // the others are read.
  ForEachSection([&](const char* Element, auto& Section) {
    // Catches the library's own Exception for each section. Other exception types leave this
    // method and reach the handler in CreateOptions, which gives up the whole file.
    try {
      Section->LoadFromXml(&Tag, Text(Element));
    } catch (const Exception& E) {
      LogOptionsProblem(Format(res::SOptionsSectionFailed, {Text(Element), Text(FileName), E.Message()}));
      // A section may be half filled when it fails, so it is replaced, not repaired. The
      // replacement comes from a new TOptions with its platform defaults detected, the same state
      // NewOptions starts from.
      auto Fresh = QlCreate<TOptions>();
      Fresh->DetectPlatformDefaults();
      Fresh->ForEachSection([&](const char* Other, auto& Replacement) {
        // The swap compiles only for members of the same type, hence the compile-time test.
        // Sections such as "net" and "vb" share a type, so the name must match as well. The failed
        // object moves into Fresh and is destroyed with it.
        if constexpr (std::is_same_v<decltype(Replacement), decltype(Section)>)
          if (std::string_view(Other) == Element) std::swap(Section, Replacement);
      });
    }
  });
}

// Has to run before a file is read, because values found in the file should replace the detected
// ones. Run afterwards, it could overwrite what the user had saved.
void TOptions::DetectPlatformDefaults() {
  // The classes of these sections depend on registration, so the cast is checked and a section
  // that is not a TPlatformOptions is skipped.
  for (TQlXmlObject* Section : {FNet.get(), FVb.get(), FVcl.get()})
    if (auto* Platform = dynamic_cast<TPlatformOptions*>(Section)) Platform->DetectDefaults();
  FWindows->DetectDefaults();
  if (auto* Platform = dynamic_cast<TPlatformOptions*>(FXliff.get())) Platform->DetectDefaults();
  FJava->DetectDefaults();
  FPalm->DetectDefaults();
  FSymbian->DetectDefaults();
  FMobileVb->DetectDefaults();
}

TOptionsLoadResult TOptions::Load() {
  const std::filesystem::path Path = std::filesystem::path(FileName);
  std::error_code Error;
  // The error_code form of exists does not throw; a path that cannot be examined counts as
  // missing.
  if (FileName.empty() || !std::filesystem::exists(Path, Error)) return olMissing;
  if (!TQlXmlFile::IsXmlFile(Path)) return olNotXml;
  // Stands unless an options root is found below, so a file with no root or a differently named
  // one is reported as olWrongRoot.
  TOptionsLoadResult Result = olWrongRoot;
  {
    TQlXmlFile XmlFile;
    XmlFile.LoadFromFile(Path);
    // Half a file is not read as if it were all of it.
    if (XmlFile.Truncated) throw XMLException(Format(res::SOptionsFileCutShort, {Text(FileName)}));
    const TQlXmlTag* Root = RootElementOf(XmlFile);
    if (Root && Root->Name() == u"options") {
      // The counter covers the whole process and is not reset, so only its change during this read
      // matters. If it stands at 2 before and 3 after, one problem was reported and the result is
      // olPartlyRead.
      const unsigned Problems = GOptionsProblems;
      LoadFromTag(Root);
      Result = GOptionsProblems == Problems ? olRead : olPartlyRead;
    }
  }
  // An empty directory list receives the program folder once the file has been parsed, whatever
  // its root was; the early returns above leave the list alone.
  if (FSettings->Dirs.empty() && !ProgramFolder.empty()) FSettings->Dirs.push_back(ProgramFolder);
  return Result;
}

void TOptions::SaveToFile(const std::filesystem::path& Path) const {
  TQlXmlFile XmlFile;
  XmlFile.TextFile().SetFormat(tffUtf8);
  // Stays outside the try block, so AbortWrite is called only for a write that has begun. A
  // failure in saving or in EndWrite abandons the write and then goes on to the caller.
  XmlFile.BeginWrite(Path);
  try {
    SaveToXml(XmlFile);
    XmlFile.EndWrite();
  } catch (...) {
    XmlFile.AbortWrite();
    throw;
  }
}

TRadOptions* TOptions::GetRadOptions(int Platform) const {
  TQlXmlObject* Section = nullptr;
  // Only the low seven bits select the section, so 0x81 gives 1 and picks the same section as 1.
  // Other values, such as 0 or 6, give null.
  switch (Platform & 0x7F) {
    case 1: Section = FVcl.get(); break;
    case 2: Section = FNet.get(); break;
    case 3: Section = FVb.get(); break;
    case 4: Section = FWindows.get(); break;
    case 5: Section = FXliff.get(); break;
    default: return nullptr;
  }
  // Also gives null when the section exists but is not a TRadOptions, so callers must check the
  // result even for a known platform number.
  return dynamic_cast<TRadOptions*>(Section);
}

// Returns a pointer that TOptions still owns, or null for an unknown name. Reading a file can
// replace a section that fails, so the pointer should not be kept across a load.
TQlXmlObject* TOptions::GetSection(std::string_view ElementName) const {
  const std::pair<const char*, TQlXmlObject*> Sections[] = {
      {"settings", FSettings.get()}, {"database", FDatabase.get()},   {"environment", FEnvironment.get()},
      {"projects", FProjects.get()}, {"languages", FLanguages.get()}, {"net", FNet.get()},
      {"vb", FVb.get()},             {"vcl", FVcl.get()},             {"windows", FWindows.get()},
      {"xliff", FXliff.get()},       {"java", FJava.get()},           {"palm", FPalm.get()},
      {"symbian", FSymbian.get()},   {"mobilevb", FMobileVb.get()},   {"import", FImport.get()},
      {"tms", FTranslationMemories.get()}, {"mts", FMachineTranslators.get()}};
  for (const auto& [Name, Section] : Sections)
    if (ElementName == Name) return Section;
  return nullptr;
}

// ---- The process-wide options --------------------------------------------------------------------

namespace {

std::unique_ptr<TOptions>& OptionsInstance() {
  static std::unique_ptr<TOptions> Instance;
  return Instance;
}

// The readers capture nothing and ask for the global options at each call, so they follow a
// changed setting or a replaced instance. Without an instance they return the result structure's
// own defaults, or true for the live log.
void InstallSettingsReaders() {
  SetLiveLogQuery([] {
    const TOptions* O = GlobalOptions();
    return O ? O->GetSettings().LiveLog : true;
  });
  SetDocumentSettingsQuery([] {
    TDocumentSettings S;
    if (const TOptions* O = GlobalOptions()) {
      const TSettingsOptions& Settings = O->GetSettings();
      S.UseBackup = Settings.UseBackup;
      S.AutoBuild = Settings.AutoBuild;
      S.AutoSave = Settings.AutoSave;
      S.AutoLoadStatus = Settings.AutoLoadStatus;
      S.LoadStatus = Settings.LoadStatus;
      S.DocumentStyleSheet = Settings.DocumentStyleSheet;
      S.ReportStyleSheet = Settings.ReportStyleSheet;
      S.NativeLanguage = O->GetLanguages().Native;
      // Runs after the general settings have been copied, so a section sees those values and may
      // change them. Sections without the IOptionsSection interface add nothing.
      for (const TSectionKind& Kind : SectionKinds)
        if (auto* Hooks = dynamic_cast<const IOptionsSection*>(O->GetSection(Kind.Element)))
          Hooks->ApplyToDocumentSettings(S);
    }
    return S;
  });
  SetTranslationEditSettingsSource([] {
    TTranslationEditSettings S;
    if (const TOptions* O = GlobalOptions()) {
      const TSettingsOptions& Settings = O->GetSettings();
      S.AutoClearComment = Settings.AutoClearComment;
      S.AutoModifyStatus = Settings.AutoModifyStatus;
      S.ModifyStatus = Settings.ModifyStatus;
      S.AutoTranslateDuplicates = Settings.AutoTranslateDuplicates;
      S.AutoSelectStatus = Settings.AutoSelectStatus;
      S.SelectStatus = Settings.SelectStatus;
    }
    return S;
  });
  SetScanSettingsQuery([] {
    TScanSettings S;
    if (const TOptions* O = GlobalOptions()) {
      const TSettingsOptions& Settings = O->GetSettings();
      S.AutoClearNewStatus = Settings.AutoClearNewStatus;
      S.AutoClearChangedStatus = Settings.AutoClearChangedStatus;
      S.AutoTranslateDuplicates = Settings.AutoTranslateDuplicates;
      S.AutoRescan = Settings.AutoRescan;
    }
    return S;
  });
}

void RemoveSettingsReaders() {
  SetLiveLogQuery(nullptr);
  SetDocumentSettingsQuery(nullptr);
  SetTranslationEditSettingsSource(nullptr);
  SetScanSettingsQuery(nullptr);
}

// Gives the state that each attempt to read a file starts from: the program folder is stored
// without its trailing separator, the file name points into that folder, and platform defaults are
// detected.
std::unique_ptr<TOptions> NewOptions(const std::filesystem::path& ProgramFolder) {
  auto Options = QlCreate<TOptions>();
  Options->ProgramFolder = RemoveTrailingBackslash(ProgramFolder.string());
  Options->FileName = (ProgramFolder / OptionsFileName).string();
  Options->DetectPlatformDefaults();
  return Options;
}

}  // namespace

TOptions* GlobalOptions() { return OptionsInstance().get(); }

void SetGlobalOptions(std::unique_ptr<TOptions> Options) {
  // Destroys the previous instance, so references and pointers obtained from GlobalOptions or
  // CreateOptions are dead after this call.
  OptionsInstance() = std::move(Options);
  if (OptionsInstance())
    InstallSettingsReaders();
  else
    RemoveSettingsReaders();
}

void FreeOptions() { SetGlobalOptions(nullptr); }

std::filesystem::path UserOptionsFileName() {
  const std::filesystem::path Folder = UserConfigFolder();
  // An empty folder stays an empty path. Appending the file name to it would give a relative path,
  // and the options would land in the current directory; callers test for empty instead.
  return Folder.empty() ? Folder : Folder / OptionsFileName;
}

namespace {

// The registry stand-in the platform sections read their tool locations from: what was wrong
// with its file, in the log as the options file's own problems are.
void LogSettingsStoreProblems() {
  const TSettingsStore& Store = SettingsStore();
  const WideString Name = Text(Store.GetFileName().string());
  constexpr int ListedLines = 5;
  int BadLines = 0;
  for (const TSettingsProblem& Problem : Store.Problems()) {
    switch (Problem.Kind) {
      case spUnreadable: LogLine(Format(res::SSettingsFileFailed, {Name, Text(Problem.Detail)}), 1); break;
      case spNotRegular: LogLine(Format(res::SSettingsFileFailed, {Name, WideString(res::SSettingsFileNotRegular)}), 1); break;
      case spTooLarge:
        LogLine(Format(res::SSettingsFileFailed,
                       {Name, Format(res::SSettingsFileTooLarge, {static_cast<int64_t>(TSettingsStore::MaxFileSize)})}),
                1);
        break;
      case spNotText: LogLine(Format(res::SSettingsFileFailed, {Name, WideString(res::SSettingsFileNotText)}), 1); break;
      case spCutShort: LogLine(Format(res::SSettingsFileCutShort, {Name}), 1); break;
      case spBadLine:
        // Counts past the limit but lists only the first five lines, each with at most 200 bytes
        // of its text. With eight bad lines, five are logged and one closing message reports the
        // other three.
        if (++BadLines <= ListedLines)
          LogLine(Format(res::SSettingsFileBadLine, {Name, Problem.Line, Text(Problem.Detail.substr(0, 200))}), 1);
        break;
    }
  }
  if (BadLines > ListedLines) LogLine(Format(res::SSettingsFileMoreBadLines, {Name, BadLines - ListedLines}), 1);
}

}  // namespace

TOptions& CreateOptions(const std::filesystem::path& ProgramFolder) {
  // Removes the old instance and its readers first, so that code asking for settings during the
  // load gets defaults and not values about to be replaced.
  FreeOptions();
  LogSettingsStoreProblems();
  const std::filesystem::path ProgramFile = ProgramFolder / OptionsFileName;
  const std::filesystem::path UserFile = UserOptionsFileName();
  std::vector<std::filesystem::path> Candidates;
  // The user's file comes first and wins: the loop stops at the first file that is read, even
  // partly. The program's file is the fallback.
  if (!UserFile.empty()) Candidates.push_back(UserFile);
  Candidates.push_back(ProgramFile);

  std::unique_ptr<TOptions> Options = NewOptions(ProgramFolder);
  // Becomes true when the user's file exists but was not read in full. If that file is cut short,
  // for example, Load throws, the program's file is read instead, and the flag keeps a later
  // ordinary save from replacing the user's file with those values. Trouble in the program's file
  // does not set it.
  bool Protect = false;
  bool AnyFile = false;
  for (const std::filesystem::path& Candidate : Candidates) {
    std::error_code Error;
    if (!std::filesystem::exists(Candidate, Error)) continue;
    AnyFile = true;
    const bool IsUserFile = Candidate == UserFile;
    const WideString Name = Utf8ToWide(Candidate.string());
    // Load reads from FileName, so it is set for each candidate; after a successful read it names
    // the file the options came from.
    Options->FileName = Candidate.string();
    TOptionsLoadResult Result;
    try {
      Result = Options->Load();
    } catch (const std::exception& E) {
      const WideString Why = Utf8ToWide(E.what());
      LogLine(Format(res::SOptionsFileFailed, {Name, Why}), 1);
      // A half-read file leaves no trace: start again from the defaults.
      Options = NewOptions(ProgramFolder);
      Protect = Protect || IsUserFile;
      continue;
    }
    if (Result == olRead || Result == olPartlyRead) {
      LogLine(Format(res::SOptionsFileRead, {Name}), 2);
      // What was not read would be saved back as defaults.
      Protect = Protect || (Result == olPartlyRead && IsUserFile);
      break;
    }
    LogLine(Format(Result == olNotXml ? res::SOptionsFileNotXml : res::SOptionsFileWrongRoot, {Name}), 1);
    Protect = Protect || IsUserFile;
  }
  if (!AnyFile) LogLine(Format(res::SOptionsFileMissing, {Utf8ToWide(ProgramFile.string())}), 2);
  if (Protect) LogLine(Format(res::SOptionsFileKept, {Utf8ToWide(UserFile.string())}), 1);
  // Has to be stored before the next line moves the options away. SaveUserOptions checks it later.
  Options->UserFileProtected = Protect;
  SetGlobalOptions(std::move(Options));
  return *GlobalOptions();
}

// Returns false without writing when there are no global options, no user folder, or a protected
// file and no Force. With Force the protected file is overwritten. Errors from the save itself
// arrive as exceptions, not as false.
bool SaveUserOptions(bool Force) {
  const TOptions* Options = GlobalOptions();
  const std::filesystem::path File = UserOptionsFileName();
  if (!Options || File.empty() || (Options->UserFileProtected && !Force)) return false;
  std::error_code Error;
  // The error_code form does not throw and its result is not examined: the save below is attempted
  // either way.
  std::filesystem::create_directories(File.parent_path(), Error);
  Options->SaveToFile(File);
  return true;
}

}  // namespace ql
