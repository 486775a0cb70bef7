// Platform sections of the application options: the bases of every section, the database type,
// the Windows resource mappings, the MobileVB compiler and fonts, the Java emulators, the Palm OS
// emulator and simulator, and the list of excluded properties that .NET targets keep.
//
// Detection at start-up looks tool locations up in the settings store (the registry's stand-in)
// and on disk; what this machine lacks stays empty. Tools run with argument vectors: no value of
// a setting ever passes through a shell.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/fonts.h"
#include "core/ql_object.h"
#include "core/ql_string.h"

namespace ql {

class TEnumNames;
class TQlCulture;
class TRadMappings;

// ---- Small helpers the sections share ----------------------------------------------------------

// The stored path (Windows- or Linux-style) names an existing file / folder.
bool StoredPathIsFile(std::string_view Path);
bool StoredPathIsFolder(std::string_view Path);
// The folder part of a stored path ("" when it has none), without trailing separator.
AnsiString StoredPathFolder(std::string_view Path);
// Path, a separator in the path's own style, and Name.
AnsiString JoinStoredPath(std::string_view Path, std::string_view Name);

// Registry keys the sections read, in the settings store.
inline constexpr char AppForgeKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\AppForge";
inline constexpr char PsfFileIconKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\psffile\\DefaultIcon";

// Starts Program with Arguments. With Wait: its exit code; without: 0 once started. A program
// that cannot be started gives the system's error number.
int RunToolProgram(std::string_view Program, const std::vector<std::string>& Arguments, bool Wait);

// ---- Bases ---------------------------------------------------------------------------------------

class TPlatformOptions : public TQlXmlObject {
  QL_ABSTRACT_CLASS(TPlatformOptions, TQlXmlObject)

 public:
  // Looks tool defaults up on the machine; the options file read afterwards may replace them.
  virtual void DetectDefaults() {}
  // FileName is empty or names no existing file.
  static bool FileMissing(std::string_view FileName);
};

// A section with fonts for its platform's purpose (child "fonts", written only when a font
// differs from the purpose's defaults).
class TGuiOptions : public TPlatformOptions {
  QL_ABSTRACT_CLASS(TGuiOptions, TPlatformOptions)

 public:
  TGuiOptions();
  ~TGuiOptions() override;

  // Fonts count: a section whose fonts were changed is not at its defaults.
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  int GetElementKind() const override;  // with children only when a font differs
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;

  virtual TFontPurpose GetFontPurpose() const = 0;
  // Some font differs from the purpose's defaults.
  bool FontsChanged() const;
  // Made for the section's purpose on first use (the purpose is a virtual query).
  TPurposeFonts& GetFonts() const;

 private:
  mutable std::unique_ptr<TPurposeFonts> FFonts;
};

// A section with component mappings: the mappings in force and the built-in ones (the reference
// the mappings are written against, as differences).
class TRadOptions : public TGuiOptions {
  QL_ABSTRACT_CLASS(TRadOptions, TGuiOptions)

 public:
  TRadOptions();
  ~TRadOptions() override;

  void Assign(const TQlObject& Source) override;  // the fonts and the mappings in force
  bool Equals(const TQlObject& Obj) const override;
  int GetElementKind() const override;
  // The fonts, then "mappings" unless equal to the built-in mappings.
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  // The stored differences apply to the built-in mappings; then the older "excludedcomponents".
  void ReadFromTag(const TQlXmlTag& Tag) override;

  // The platform's built-in keywords and component mappings.
  virtual void AddDefaultMappings(TRadMappings& Mappings) const = 0;
  // Whether a component of a form may get a mapping of its own.
  virtual bool IsMappableComponent(const TQlObject& Component) const;

  // Both start with the built-in mappings, made on first use (a virtual query).
  TRadMappings& GetMappings() const;
  const TRadMappings& GetDefaultMappings() const;

 private:
  void MakeMappings() const;
  mutable std::unique_ptr<TRadMappings> FMappings;
  mutable std::unique_ptr<TRadMappings> FDefaultMappings;
};

// ---- Database, Windows, MobileVB -----------------------------------------------------------------

// Element "database": the database type (a TQlDatabaseType), stored as its number.
class TDatabaseOptions : public TQlXmlObject {
  QL_CLASS(TDatabaseOptions, TQlXmlObject)

 public:
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  int GetElementKind() const override { return ekEmpty; }
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;  // number or value name

  uint8_t DatabaseType = 0;  // dtDbisam
};

// Element "windows": keywords of the standard Windows controls.
class TWindowsOptions : public TRadOptions {
  QL_CLASS(TWindowsOptions, TRadOptions)

 public:
  TFontPurpose GetFontPurpose() const override { return fpWindows; }
  void AddDefaultMappings(TRadMappings& Mappings) const override;
  // Only components drawn on the form (controls).
  bool IsMappableComponent(const TQlObject& Component) const override;
};

// Element "mobilevb": the compiler and the fonts of the five device families.
class TMobileVbOptions : public TQlXmlObject {
  QL_CLASS(TMobileVbOptions, TQlXmlObject)

 public:
  TMobileVbOptions();
  ~TMobileVbOptions() override;

  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  int GetElementKind() const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;

  // A missing compiler: ROOTDIR of the AppForge key + "\VB Toolkit\bin\afvbc.exe" when it exists.
  void DetectDefaults();

  TPurposeFonts& GetPalmFonts() const { return *FFonts[0]; }
  TPurposeFonts& GetSeries60Fonts() const { return *FFonts[1]; }
  TPurposeFonts& GetSeries80Fonts() const { return *FFonts[2]; }
  TPurposeFonts& GetUiqFonts() const { return *FFonts[3]; }
  TPurposeFonts& GetCeFonts() const { return *FFonts[4]; }

  AnsiString Compiler;

 private:
  std::unique_ptr<TPurposeFonts> FFonts[5];
};

// ---- Java ----------------------------------------------------------------------------------------

enum TJ2MeEmulatorStart : uint8_t { esDirect, esJad };
enum TJ2MeEmulatorLanguage : uint8_t { elNone, elNokia };
const TEnumNames& J2MeEmulatorStartNames();
const TEnumNames& J2MeEmulatorLanguageNames();

struct TJ2MeEmulatorData {
  const char* Name;
  const char* Program;
  TJ2MeEmulatorStart Start;
  TJ2MeEmulatorLanguage Language;
};
// The known emulator whose program file name (case ignored) is that of Application; nullptr.
const TJ2MeEmulatorData* FindJ2MeEmulator(std::string_view Application);

// An emulator or runtime program (attributes only).
class TJavaEmulator : public TQlXmlObject {
  QL_ABSTRACT_CLASS(TJavaEmulator, TQlXmlObject)

 public:
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  int GetElementKind() const override { return ekEmpty; }
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;

  // Spare is not used. Language may be nullptr. Answer as RunToolProgram.
  virtual int RunMidlet(std::string_view MidletName, std::string_view ClassPath, std::string_view MidletClass,
                        std::string_view Spare, const TQlCulture* Language) = 0;
  virtual int RunClass(std::string_view ClassPath, std::string_view MainClass, const TQlCulture* Language) = 0;

  // The folder above the application's folder with "lib" when that exists, else with
  // "classes" when that exists, else empty.
  static AnsiString DefaultClassPath(std::string_view Application);
  static TJ2MeEmulatorStart DefaultStart(std::string_view Application);
  static TJ2MeEmulatorLanguage DefaultLanguage(std::string_view Application);

  AnsiString Application;
  AnsiString ClassPath;
  AnsiString Parameters;
};

class TJ2MeEmulator : public TJavaEmulator {
  QL_CLASS(TJ2MeEmulator, TJavaEmulator)

 public:
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;

  // Writes the descriptor file first when the emulator starts from one.
  int RunMidlet(std::string_view MidletName, std::string_view ClassPath, std::string_view MidletClass,
                std::string_view Spare, const TQlCulture* Language) override;
  int RunClass(std::string_view, std::string_view, const TQlCulture*) override { return 0; }

  // The arguments of a MIDlet run; JadFile is the descriptor written for esJad.
  std::vector<std::string> MidletArguments(std::string_view ClassPath, std::string_view MidletClass,
                                           const TQlCulture* Language, std::string_view JadFile) const;
  // The temporary folder, MidletName reduced to a plain file name, ".jad".
  static std::string JadFileName(std::string_view MidletName);

  TJ2MeEmulatorStart Start = esDirect;
  TJ2MeEmulatorLanguage Language = elNone;
};

class TJ2SeEmulator : public TJavaEmulator {
  QL_CLASS(TJ2SeEmulator, TJavaEmulator)

 public:
  // Starts the application without arguments, without waiting.
  int RunMidlet(std::string_view MidletName, std::string_view ClassPath, std::string_view MidletClass,
                std::string_view Spare, const TQlCulture* Language) override;
  int RunClass(std::string_view ClassPath, std::string_view MainClass, const TQlCulture* Language) override;

  std::vector<std::string> ClassArguments(std::string_view ClassPath, std::string_view MainClass,
                                          const TQlCulture* Language) const;
};

// Element "java": children "j2me" and "j2se".
class TJavaOptions : public TPlatformOptions {
  QL_CLASS(TJavaOptions, TPlatformOptions)

 public:
  TJavaOptions();
  ~TJavaOptions() override;
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;

  TJ2MeEmulator& GetJ2Me() const { return *FJ2Me; }
  TJ2SeEmulator& GetJ2Se() const { return *FJ2Se; }

 private:
  std::unique_ptr<TJ2MeEmulator> FJ2Me;
  std::unique_ptr<TJ2SeEmulator> FJ2Se;
};

// ---- Palm OS -------------------------------------------------------------------------------------

// A skin or ROM file of a tester for one language (none: the tester's default file).
class TPalmItem : public TQlXmlObject {
  QL_CLASS(TPalmItem, TQlXmlObject)

 public:
  TPalmItem() = default;
  TPalmItem(AnsiString AFileName, AnsiString ALanguage)
      : Language(std::move(ALanguage)), FileName(std::move(AFileName)) {}
  static std::unique_ptr<TPalmItem> CreateItem(std::string_view FileName, std::string_view Language);
  // The code of the language whose English name is the file's base name; empty when none is.
  static AnsiString LanguageOfFile(std::string_view FileName);

  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;  // same file name and language, exactly
  int GetElementKind() const override { return ekEmpty; }
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;

  AnsiString Language;
  AnsiString FileName;
};

class TPalmTester : public TQlXmlObject {
  QL_ABSTRACT_CLASS(TPalmTester, TQlXmlObject)

 public:
  TPalmTester();
  ~TPalmTester() override;

  void Clear() override;
  bool Equals(const TQlObject& Obj) const override;
  void Assign(const TQlObject& Source) override;
  int GetElementKind() const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;

  // Tests AppFile (named AppName on the device) in Language (may be nullptr).
  virtual int Run(std::string_view AppFile, std::string_view AppName, const TQlCulture* Language) = 0;
  virtual void DetectDefaults() = 0;

  bool ProgramExists() const { return StoredPathIsFile(ProgramFile); }
  int GetItemCount() const { return static_cast<int>(FItems.size()); }
  TPalmItem* GetItem(int Index) const;  // EListError outside the list
  // Nothing when an item of that language exists.
  void AddItem(std::string_view FileName, std::string_view Language);
  void AddItemObject(std::unique_ptr<TPalmItem> Item);
  int IndexOfLanguage(std::string_view Language) const;  // case ignored; -1
  // Over the items whose files exist: the exact language, else the last with the same first two
  // characters, else the last without language; empty when none.
  AnsiString FindFileForLanguage(std::string_view CultureName) const;

  AnsiString ProgramFile;
  bool Close = true;  // the tester ends when the tested application ends

 protected:
  std::vector<std::unique_ptr<TPalmItem>> FItems;
};

class TPalmEmulator : public TPalmTester {
  QL_CLASS(TPalmEmulator, TPalmTester)

 public:
  int Run(std::string_view AppFile, std::string_view AppName, const TQlCulture* Language) override;
  void DetectDefaults() override;
  std::vector<std::string> RunArguments(std::string_view AppFile, std::string_view AppName,
                                        const TQlCulture* Language) const;
};

class TPalmSimulator : public TPalmTester {
  QL_CLASS(TPalmSimulator, TPalmTester)

 public:
  // Prepares the auto-run folder beside the simulator, then starts it.
  int Run(std::string_view AppFile, std::string_view AppName, const TQlCulture* Language) override;
  void DetectDefaults() override;
  std::vector<std::string> RunArguments(const TQlCulture* Language) const;
};

// Element "palm": fonts, then "emulator" and "simulator" when they are not at their defaults.
class TPalmOptions : public TGuiOptions {
  QL_CLASS(TPalmOptions, TGuiOptions)

 public:
  TPalmOptions();
  ~TPalmOptions() override;
  TFontPurpose GetFontPurpose() const override { return fpPalm; }
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  int GetElementKind() const override;
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  void DetectDefaults() override;

  bool HasTester() const { return FEmulator->ProgramExists() || FSimulator->ProgramExists(); }
  TPalmEmulator& GetEmulator() const { return *FEmulator; }
  TPalmSimulator& GetSimulator() const { return *FSimulator; }

  bool PreferEmulator = true;  // not stored

 private:
  std::unique_ptr<TPalmEmulator> FEmulator;
  std::unique_ptr<TPalmSimulator> FSimulator;
};

// ---- Excluded properties of a .NET target ----------------------------------------------------------

class TTargetExcludeProperties : public TQlXmlObject {
  QL_CLASS(TTargetExcludeProperties, TQlXmlObject)

 public:
  void Assign(const TQlObject& Source) override;  // the patterns, not the flag
  bool Equals(const TQlObject& Obj) const override;
  int GetElementKind() const override { return FPatterns.empty() ? ekNotWritten : ekMultiLine; }
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  // Appends the text of every "item" child.
  void ReadFromTag(const TQlXmlTag& Tag) override;

  // A pattern matches Name (case-sensitive while CaseSensitive is set).
  bool IsExcluded(std::string_view Name) const;
  void Clear() override { FPatterns.clear(); }
  int GetCount() const { return static_cast<int>(FPatterns.size()); }
  const AnsiString& GetItem(int Index) const;  // EListError outside the list
  void Add(std::string_view Pattern) { FPatterns.emplace_back(Pattern); }

  bool CaseSensitive = true;  // not stored

 private:
  std::vector<AnsiString> FPatterns;
};

}  // namespace ql
