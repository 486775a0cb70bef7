// The Symbian section of the options: the SDKs found on the machine (found at start-up; the
// options file only chooses the default one) and the environment the SDK tools run in.
//
// SDK paths are stored Windows-style ("D:\Symbian\6.1\Series60"). This platform has no drive
// letters: a drive exists here only when the environment's drive table lists it (empty by
// default, so nothing is found on a machine without SDK trees).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/ql_object.h"
#include "core/ql_string.h"
#include "document/platform_options.h"

namespace ql {

inline constexpr int SymbianVersionCount = 3;
inline constexpr char SymbianUninstallKey[] =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

struct TSymbianVersionData {
  const char* Text;           // as stored in "version"
  const char* Name;           // "6.1"
  const char* PlatformName;   // "Series 60"
  const char* ExamplesFolder;
  const char* Preprocessor;      // below the tools folder
  const char* ResourceCompiler;  // below the tools folder
  const char* Emulator[2];       // below the root; the second may be nullptr
  const char* ApplicationDir[2];
  const char* Device;
};
const TSymbianVersionData& SymbianVersionData(int Index);  // Index 0 to 2

// Drive types as the platform reports them; above dtRemovable counts (fixed, remote, CD, RAM).
inline constexpr int dtNoRootDir = 1;
inline constexpr int dtRemovable = 2;
inline constexpr int dtFixed = 3;

struct TSymbianDrive {
  char Letter;                  // "C" to "Z"
  int Type;
  std::filesystem::path Folder;  // where the drive's root is on this system
};

// The process-wide view of the SDK tools' environment.
class TSymbianEnvironment {
 public:
  // The variables "EPOCROOT" and "EPOCDEVICE"; empty when unset. Setting changes the variable
  // only when the value differs; an empty value removes it.
  static AnsiString GetEpocRoot();
  static void SetEpocRoot(std::string_view Value);
  static AnsiString GetEpocDevice();
  static void SetEpocDevice(std::string_view Value);

  // Per-version look-ups; each answers Default when nothing is found (the name always has one).
  AnsiString GetSdkName(int Index, std::string_view Default = {}) const;
  AnsiString GetPreprocessor(int Index, std::string_view Default = {}) const;
  AnsiString GetIncludeDir(int Index, std::string_view Default = {}) const;
  AnsiString GetResourceCompiler(int Index, std::string_view Default = {}) const;
  AnsiString GetDevice(int Index, std::string_view Default = {}) const;
  AnsiString GetEmulator(int Index, std::string_view Default = {}) const;
  AnsiString GetApplicationDir(int Index, std::string_view Default = {}) const;
  // The resource compiler is found and EPOCROOT does not name the folder of another SDK.
  bool IsSdkInstalled(int Index) const;

  // The first drive from C to Z above removable whose root holds the EPOCROOT folder: that
  // folder, drive letter first, without trailing backslash; empty when none.
  AnsiString GetEpocRootFolder() const;
  // The "Target" of the first uninstall entry named "Symbian OS Kit Installer UIQ_70".
  AnsiString GetUiqFolder() const;
  AnsiString GetRootDir(int Index) const;
  AnsiString GetToolsDir(int Index) const;

  // A stored path on this system: a listed drive letter becomes the drive's folder.
  std::filesystem::path SystemPath(std::string_view StoredPath) const;
  bool FileExists(std::string_view StoredPath) const;
  bool FolderExists(std::string_view StoredPath) const;

  std::vector<TSymbianDrive> Drives;
};

TSymbianEnvironment& SymbianEnvironment();
void ResetSymbianEnvironment();

// One SDK (attributes only).
class TSymbianSdk : public TQlXmlObject {
  QL_CLASS(TSymbianSdk, TQlXmlObject)

 public:
  TSymbianSdk() = default;
  // Version Index with every other field from the environment.
  static std::unique_ptr<TSymbianSdk> CreateForVersion(int Index);

  void Assign(const TQlObject& Source) override;  // all fields but the default flag
  bool Equals(const TQlObject& Obj) const override;
  int GetElementKind() const override { return ekEmpty; }
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;

  bool IsEmulatorPresent() const;
  bool IsApplicationDirPresent() const;
  bool CanRun() const { return !Name.empty() && IsEmulatorPresent() && IsApplicationDirPresent(); }
  // Versions 0 and 1: the include folder two levels up with a trailing backslash and without
  // its drive, the form of an EPOCROOT value; version 2: empty.
  AnsiString GetEpocRoot() const;
  // The same with the drive kept, for every version.
  AnsiString GetRootDir() const;

  AnsiString Name;
  int Version = 1;  // index 0 to 2
  AnsiString Preprocessor;
  AnsiString IncludeDir;
  AnsiString ResourceCompiler;
  AnsiString Device;
  AnsiString Emulator;
  AnsiString ApplicationDir;
  bool Default = false;
};

// Element "sdk": the default index ("default") and one "item" per SDK (written, not read back).
class TSymbianSdks : public TQlXmlObject {
  QL_CLASS(TSymbianSdks, TQlXmlObject)

 public:
  TSymbianSdks();
  ~TSymbianSdks() override;

  // Detection: the list is emptied and every installed version is added, newest first.
  void Clear() override;
  int GetElementKind() const override { return FItems.empty() ? ekEmpty : ekMultiLine; }
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;  // the default index only

  int GetCount() const { return static_cast<int>(FItems.size()); }
  // Empty SDKs are appended up to Index (a negative Index raises EListError).
  TSymbianSdk* GetItem(int Index);
  TSymbianSdk* GetFirst() const { return FItems.empty() ? nullptr : FItems.front().get(); }
  // nullptr for an empty list; a default index beyond the end is lowered to the last.
  TSymbianSdk* GetDefault();
  AnsiString GetDefaultName();
  TSymbianSdk* FindByName(std::string_view Name, bool OrFirst) const;
  void Add(std::unique_ptr<TSymbianSdk> Sdk);

  int32_t DefaultIndex = 0;

 private:
  std::vector<std::unique_ptr<TSymbianSdk>> FItems;
};

class TSymbianOptions : public TPlatformOptions {
  QL_CLASS(TSymbianOptions, TPlatformOptions)

 public:
  TSymbianOptions();
  ~TSymbianOptions() override;
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  void DetectDefaults() override;  // detects when the list is empty

  // The resource structure a statement declares: 0 TBUF..., 1 MENU_BAR, 2 MENU_PANE, 3 ARRAY,
  // 4 HOTKEYS, 5 anything else (case-sensitive).
  static int GetResourceKind(std::string_view StructName);

  TSymbianSdks& GetSdks() const { return *FSdks; }

 private:
  std::unique_ptr<TSymbianSdks> FSdks;
};

}  // namespace ql
