// The settings store: the registry keys the engine reads (tool locations, locales), kept in a small
// text file of our own in the user's configuration folder. Keys and value names are compared
// without regard to case, as the registry compares them; what the file does not hold reads as
// absent. The file is read, never written, by the program.
//
// File form, one entry a line:
//   ; comment (also "#")
//   [HKEY_LOCAL_MACHINE\SOFTWARE\AppForge]
//   ROOTDIR=/opt/appforge
//   @=the key's default value
// A key path may use "\" or "/" and may begin with a separator. Lines that fit none of these
// forms are skipped; the load notes them, and every other fault of the file, for the log.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ql {

// $XDG_CONFIG_HOME (when absolute) or ~/.config, then "quillory"; empty when neither is known.
std::filesystem::path UserConfigFolder();

// What the last load found wrong with the file.
enum TSettingsProblemKind {
  spUnreadable,   // Detail: the system's reason; nothing was read
  spNotRegular,   // a folder, a named pipe, a device...; nothing was read
  spTooLarge,     // larger than MaxFileSize; nothing was read
  spNotText,      // holds zero bytes; nothing was read
  spBadLine,      // Line (1-based) fits no form and was skipped; Detail: its text
  spCutShort,     // the last line has no line break and fits no form (a bad line too): the file ends early
};
struct TSettingsProblem {
  TSettingsProblemKind Kind;
  int Line = 0;
  std::string Detail;
};

class TSettingsStore {
 public:
  // Larger files are refused whole: the store stays empty.
  static constexpr size_t MaxFileSize = size_t(1) << 20;

  // A missing file leaves the store empty and answers true; an unreadable, oversized or binary
  // one leaves it empty and answers false. Problems() tells what was wrong either way.
  bool LoadFromFile(const std::filesystem::path& FileName);
  void LoadFromText(std::string_view Text);
  void Clear();
  const std::filesystem::path& GetFileName() const { return FFileName; }
  const std::vector<TSettingsProblem>& Problems() const { return FProblems; }

  // Name empty or "@": the key's default value.
  std::optional<std::string> ReadString(std::string_view Key, std::string_view Name) const;
  bool KeyExists(std::string_view Key) const;
  // The names of the key's direct subkeys, in the order the file first names them.
  std::vector<std::string> GetSubKeys(std::string_view Key) const;
  // In memory only (set-ups and tests).
  void WriteString(std::string_view Key, std::string_view Name, std::string_view Value);

 private:
  struct TValue {
    std::string Name;  // "" for the default value
    std::string Data;
  };
  struct TKey {
    std::string Path;  // normalized: "\" separators, no leading or trailing one
    std::vector<TValue> Values;
    std::unordered_map<std::string, size_t> ValueIndex;  // folded name -> index in Values
  };
  static std::string NormalizeKey(std::string_view Key);
  const TKey* FindKey(std::string_view NormalizedKey) const;
  TKey& AddKey(const std::string& NormalizedKey);
  static void SetValue(TKey& Key, std::string_view Name, std::string_view Data);

  std::filesystem::path FFileName;  // the file last loaded
  std::vector<TSettingsProblem> FProblems;
  std::vector<TKey> FKeys;  // in the order the file first names them
  // Folded path -> index in FKeys: large files load in linear time.
  std::unordered_map<std::string, size_t> FKeyIndex;
};

// The process-wide store; empty until LoadSettingsStore.
TSettingsStore& SettingsStore();
// UserConfigFolder() / "registry.ini".
std::filesystem::path SettingsStoreFileName();
// Start-up: reads SettingsStoreFileName() into the store (see LoadFromFile).
bool LoadSettingsStore();
void ResetSettingsStore();

}  // namespace ql
