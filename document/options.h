// The application options: one process-wide TOptions, created and read at start-up before any
// window exists, with the engine's general settings, recent folders and projects, languages, and
// one section per platform and service. They live in "Quillory.qlo" (root element "options").
//
// Where the file is: the program's folder is usually read-only, so the options are saved to the
// user's configuration folder (UserConfigFolder() of platform/settings_store.h) and that copy is
// read first at the next start; the program's folder holds the installation's copy.
//
// Sections whose classes belong to libraries above the document model (translation memories,
// machine translators, the editor's environment, import settings, and the mapping sections of
// the VCL, .NET, Visual Basic and XLIFF targets) are created from the classes their libraries
// register with SetOptionsSectionClass. The options know them only by element, class name and
// IOptionsSection; each owning library has the typed accessor. A section without a class keeps
// its element as read and writes it back unchanged, so nothing of the user's file is lost.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "core/ql_lists.h"
#include "core/ql_object.h"
#include "core/ql_string.h"
#include "core/translation_enums.h"

namespace ql {

class TEnumNames;
class TJavaOptions;
class TMobileVbOptions;
class TPalmOptions;
class TRadOptions;
class TSymbianOptions;
class TWindowsOptions;
class TDatabaseOptions;
struct TDocumentSettings;

inline constexpr char OptionsFileName[] = "Quillory.qlo";

// Splits Text at "." and converts the first three parts to 16-bit numbers; a missing, non-numeric
// or out-of-range part gives 0.
void ParseVersion(std::string_view Text, uint16_t& Major, uint16_t& Minor, uint16_t& Release);

// ---- General sections -------------------------------------------------------------------------

enum TClearNewStringFlags : uint8_t { cnsfByCommand, cnsfOnScan };
const TEnumNames& ClearNewStringFlagsNames();

// Element "settings".
class TSettingsOptions : public TQlXmlObject {
  QL_CLASS(TSettingsOptions, TQlXmlObject)

 public:
  static constexpr int MaxDirs = 40;  // folders written at most

  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  int GetElementKind() const override { return Dirs.empty() ? ekEmpty : ekMultiLine; }
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void WriteChildren(TQlXmlFile& XmlFile) const override;  // "dirs"
  // Only folders that exist are kept from "dirs"; without "dirs" the list stays.
  void ReadFromTag(const TQlXmlTag& Tag) override;

  bool Hint = true;
  bool LiveLog = true;
  bool PopupLogMessages = true;
  bool ShowLog = true;
  bool ShowTips = true;
  int32_t TipIndex = -1;
  bool UseBackup = true;
  bool AutoBuild = true;
  bool AutoRescan = true;
  bool AutoSave = true;
  bool AutoClearComment = false;
  bool AutoClearNewStatus = false;
  bool AutoClearChangedStatus = false;
  bool AutoTranslateDuplicates = true;
  bool AutoModifyStatus = true;
  bool AutoSelectStatus = false;
  bool AutoLoadStatus = false;
  TTranslationStatus ModifyStatus = tsTranslated;
  TTranslationStatus SelectStatus = tsNotReady;
  TTranslationStatus LoadStatus = tsNotReady;
  TTranslationStatus ImportStatus = tsAutoTranslated;
  AnsiString DocumentStyleSheet;
  AnsiString ReportStyleSheet;
  TClearNewStringFlags ClearNewStringsFlags = cnsfByCommand;
  std::vector<AnsiString> Dirs;  // recently used folders
};

// Element "projects": recently used project files.
class TProjectsOptions : public TQlXmlObject {
  QL_CLASS(TProjectsOptions, TQlXmlObject)

 public:
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  int GetElementKind() const override { return Files.empty() ? ekEmpty : ekMultiLine; }
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;  // the list becomes the "item" texts

  int GetCount() const { return static_cast<int>(Files.size()); }
  const AnsiString& GetItem(int Index) const;  // EListError outside the list

  bool Restore = false;
  bool Active = false;
  std::vector<AnsiString> Files;
};

// Element "languages".
class TLanguagesOptions : public TQlXmlObject {
  QL_CLASS(TLanguagesOptions, TQlXmlObject)

 public:
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  int GetElementKind() const override { return Ids.empty() ? ekEmpty : ekMultiLine; }
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;  // the list becomes the "item" ids

  int GetCount() const { return static_cast<int>(Ids.size()); }
  const AnsiString& GetItem(int Index) const;  // EListError outside the list
  void Add(std::string_view Id) { Ids.emplace_back(Id); }

  AnsiString Native;  // the culture id a target without native language gets
  bool DetectNative = false;
  AnsiString Ui;
  std::vector<AnsiString> Ids;
};

// Templates: an owned list that nothing fills in this system.
class TTemplates : public TQlObject {
  QL_CLASS(TTemplates, TQlObject)

 public:
  TMyList Items;
};

// A section whose class this build does not carry: its element as read, written back as it was
// (an empty element when none was read).
class TKeptSection : public TQlXmlObject {
  QL_CLASS(TKeptSection, TQlXmlObject)

 public:
  TKeptSection();
  ~TKeptSection() override;

  bool IsDefault() const override { return !FTag; }
  bool Equals(const TQlObject& Obj) const override;  // both without element
  WideString GetElementName() const override { return ElementName; }
  int GetElementKind() const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;

  const TQlXmlTag* GetTag() const { return FTag.get(); }

  WideString ElementName;

 private:
  std::unique_ptr<TQlXmlTag> FTag;
};

// ---- Section classes from other libraries --------------------------------------------------------

// What the options ask of a section whose class another library owns, beyond its stored form. A
// section class may also derive from this; the options find it by cross-cast.
class IOptionsSection {
 public:
  virtual ~IOptionsSection() = default;
  // The program's version, handed to each section when the options are made.
  virtual void SetProgramVersion(const WideString& Version) { (void)Version; }
  // The section's part of what the document reads of the options.
  virtual void ApplyToDocumentSettings(TDocumentSettings& Settings) const { (void)Settings; }
};

// Names the class of the section ElementName: "import" (a TImportOptions), "tms"
// (TTranslationMemories), "mts" (TMachineTranslators), "environment" (TEnvironment), or one of
// "net", "vb", "vcl", "xliff" (a TRadOptions); the kind is checked by class name. The library that
// owns the class calls this from its registration. Another name raises Exception; a class of the
// wrong kind raises EInvalidCast. Options created afterwards use it.
void SetOptionsSectionClass(std::string_view ElementName, const TQlClass& Class);
void ResetOptionsSectionClasses();

// ---- The options ---------------------------------------------------------------------------------

enum TOptionsLoadResult : uint8_t {
  olMissing,    // no file: the defaults stay
  olNotXml,     // empty, or not beginning like XML: the defaults stay
  olWrongRoot,  // the root is not "options": the defaults stay
  olRead,
  olPartlyRead  // read, but a section or setting could not be: it has its default
};

class TOptions : public TQlXmlObject {
  QL_CLASS(TOptions, TQlXmlObject)

 public:
  TOptions();
  ~TOptions() override;

  WideString GetElementName() const override { return u"options"; }
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;  // "version"
  // Every section in the file's order; "vcl" and "windows" only when not at their defaults.
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;

  // Every platform section looks its tool defaults up on this machine.
  void DetectPlatformDefaults();
  // Reads FileName. A file that begins like XML but is malformed or cut short raises
  // XMLException (sections may then be partly read: start-up replaces such options). After a file that looked
  // like XML, an empty folder list gets the program's folder.
  TOptionsLoadResult Load();
  // Writes the options through a temporary file that replaces FileName only when complete.
  void SaveToFile(const std::filesystem::path& FileName) const;

  // The mapping section of a target's platform code (low seven bits: 1 vcl, 2 net, 3 vb,
  // 4 windows, 5 xliff); nullptr otherwise or when that section's class is not in this build.
  TRadOptions* GetRadOptions(int Platform) const;
  static AnsiString GetVersion();  // "6.2.21"

  TTemplates& GetTemplates() const { return *FTemplates; }
  TSettingsOptions& GetSettings() const { return *FSettings; }
  TDatabaseOptions& GetDatabase() const { return *FDatabase; }
  TProjectsOptions& GetProjects() const { return *FProjects; }
  TLanguagesOptions& GetLanguages() const { return *FLanguages; }
  TWindowsOptions& GetWindows() const { return *FWindows; }
  TJavaOptions& GetJava() const { return *FJava; }
  TPalmOptions& GetPalm() const { return *FPalm; }
  TSymbianOptions& GetSymbian() const { return *FSymbian; }
  TMobileVbOptions& GetMobileVb() const { return *FMobileVb; }
  // Any section by element name ("tms", "vcl"...); nullptr for an unknown name. The typed sections
  // of other libraries come through their own accessors (GetTranslationMemories(Options)...).
  TQlXmlObject* GetSection(std::string_view ElementName) const;

  AnsiString FileName;       // the file read (or to read)
  AnsiString ProgramFolder;  // without trailing separator
  // Set when the user's own options file exists but could not be read, whole or in part: it is
  // not saved over.
  bool UserFileProtected = false;

 private:
  // Visit(element name, the section's owning pointer) for every section in the file's order.
  template <class F>
  void ForEachSection(F&& Visit);

  std::unique_ptr<TQlXmlObject> FImport;
  std::unique_ptr<TQlXmlObject> FTranslationMemories;
  std::unique_ptr<TQlXmlObject> FMachineTranslators;
  std::unique_ptr<TTemplates> FTemplates;
  std::unique_ptr<TSettingsOptions> FSettings;
  std::unique_ptr<TDatabaseOptions> FDatabase;
  std::unique_ptr<TQlXmlObject> FEnvironment;
  std::unique_ptr<TProjectsOptions> FProjects;
  std::unique_ptr<TLanguagesOptions> FLanguages;
  std::unique_ptr<TQlXmlObject> FNet;
  std::unique_ptr<TQlXmlObject> FVb;
  std::unique_ptr<TQlXmlObject> FVcl;
  std::unique_ptr<TWindowsOptions> FWindows;
  std::unique_ptr<TQlXmlObject> FXliff;
  std::unique_ptr<TJavaOptions> FJava;
  std::unique_ptr<TPalmOptions> FPalm;
  std::unique_ptr<TSymbianOptions> FSymbian;
  std::unique_ptr<TMobileVbOptions> FMobileVb;
};

// ---- The process-wide options --------------------------------------------------------------------

// nullptr before CreateOptions and after FreeOptions.
TOptions* GlobalOptions();
// A setting of the options file that could not be read, in the debug log as the file's own
// problems are (sections of other libraries report theirs here too); the read then counts as
// partial (olPartlyRead).
void LogOptionsProblem(WideStringView Message);
// Start-up: creates the options for the program in ProgramFolder, lets the platform sections
// detect their tools, and reads the user's copy of the options file (UserOptionsFileName) when it
// exists, else the one in ProgramFolder. A file that cannot be read is logged and the next one
// (or the defaults) used; start-up always goes on. Also hands the settings to the task, the
// document and the translation rules. Replaces options created before.
TOptions& CreateOptions(const std::filesystem::path& ProgramFolder);
// Shut-down (and tests): frees the options and takes the settings back from their readers.
void FreeOptions();
// Tests: installs Options as the process-wide object (nullptr frees it).
void SetGlobalOptions(std::unique_ptr<TOptions> Options);

// UserConfigFolder() / "Quillory.qlo"; empty when there is no user configuration folder.
std::filesystem::path UserOptionsFileName();
// Saves the process-wide options to UserOptionsFileName(), creating its folder. False (nothing
// written) without options, without a user configuration folder, or while the user's file is
// protected, unless Force.
bool SaveUserOptions(bool Force = false);

}  // namespace ql
