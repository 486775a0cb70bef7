/*
 * Reads an INI-like text file into keys and values held in memory, then answers lookups that
 * ignore ASCII case. Loading from a file checks it first and hands its whole text to the line
 * parser, which stores entries through the same helpers as WriteString. Key paths are normalized
 * before they are stored or looked up; folded copies of names serve as index keys, while the
 * vectors keep the spelling and order first seen. The free functions at the end share one store,
 * which must be loaded before it can answer from the file.
 */
#include "platform/settings_store.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>
#include <unordered_set>

namespace ql {

namespace {

// Bytes outside A-Z pass unchanged, so UTF-8 text survives and the result does not depend on the C
// locale.
char FoldAscii(char C) { return C >= 'A' && C <= 'Z' ? char(C - 'A' + 'a') : C; }

std::string Folded(std::string_view S) {
  std::string Result(S);
  for (char& C : Result) C = FoldAscii(C);
  return Result;
}

bool SameAsciiText(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t I = 0; I < A.size(); ++I)
    if (FoldAscii(A[I]) != FoldAscii(B[I])) return false;
  return true;
}

// The carriage return is dropped at the end only, so a file with CRLF line breaks reads like one
// with LF.
std::string_view TrimSpaces(std::string_view S) {
  while (!S.empty() && (S.front() == ' ' || S.front() == '\t')) S.remove_prefix(1);
  while (!S.empty() && (S.back() == ' ' || S.back() == '\t' || S.back() == '\r')) S.remove_suffix(1);
  return S;
}

std::string ValueName(std::string_view Name) { return Name == "@" ? std::string() : std::string(Name); }

}  // namespace

std::filesystem::path UserConfigFolder() {
  if (const char* Xdg = std::getenv("XDG_CONFIG_HOME"); Xdg && *Xdg) {
    std::filesystem::path P(Xdg);
    if (P.is_absolute()) return P / "quillory";
  }
  if (const char* Home = std::getenv("HOME"); Home && *Home) return std::filesystem::path(Home) / ".config" / "quillory";
  return {};
}

// "/A//B\" becomes "A\B"; a path of separators alone becomes empty, which callers treat as no key.
std::string TSettingsStore::NormalizeKey(std::string_view Key) {
  std::string Result;
  Result.reserve(Key.size());
  for (char C : Key) {
    if (C == '/') C = '\\';
    // Runs of separators count as one.
    if (C == '\\' && (Result.empty() || Result.back() == '\\')) continue;
    Result += C;
  }
  while (!Result.empty() && Result.back() == '\\') Result.pop_back();
  return Result;
}

const TSettingsStore::TKey* TSettingsStore::FindKey(std::string_view NormalizedKey) const {
  const auto It = FKeyIndex.find(Folded(NormalizedKey));
  return It == FKeyIndex.end() ? nullptr : &FKeys[It->second];
}

// The reference points into FKeys, so it holds only until the next key is added or the store is
// cleared.
TSettingsStore::TKey& TSettingsStore::AddKey(const std::string& NormalizedKey) {
  const auto [It, Added] = FKeyIndex.try_emplace(Folded(NormalizedKey), FKeys.size());
  if (Added) FKeys.push_back(TKey{NormalizedKey, {}, {}});
  return FKeys[It->second];
}

// A repeated name, in whatever case, replaces the data but keeps the first spelling and position.
void TSettingsStore::SetValue(TKey& Key, std::string_view Name, std::string_view Data) {
  const auto [It, Added] = Key.ValueIndex.try_emplace(Folded(Name), Key.Values.size());
  if (Added)
    Key.Values.push_back(TValue{std::string(Name), std::string(Data)});
  else
    Key.Values[It->second].Data = std::string(Data);
}

void TSettingsStore::Clear() {
  FKeys.clear();
  FKeyIndex.clear();
  FProblems.clear();
}

bool TSettingsStore::LoadFromFile(const std::filesystem::path& FileName) {
  // Cleared before any check, so every refusal below leaves no entries of an earlier load behind.
  Clear();
  FFileName = FileName;
  std::error_code Error;
  const auto Refuse = [this](TSettingsProblemKind Kind, std::string Detail = {}) {
    FProblems.push_back({Kind, 0, std::move(Detail)});
    return false;
  };
  const auto Status = std::filesystem::status(FileName, Error);
  // Tested before Error, which a missing file may set too. An empty name, as given when no
  // configuration folder is known, counts as a missing file.
  if (FileName.empty() || Status.type() == std::filesystem::file_type::not_found) return true;
  if (Error) return Refuse(spUnreadable, Error.message());
  // Reading a named pipe would wait for a writer; a device may never end.
  if (!std::filesystem::is_regular_file(Status)) return Refuse(spNotRegular);
  const auto Size = std::filesystem::file_size(FileName, Error);
  if (Error) return Refuse(spUnreadable, Error.message());
  if (Size > MaxFileSize) return Refuse(spTooLarge);
  std::ifstream In(FileName, std::ios::binary);
  if (!In) return Refuse(spUnreadable, std::error_code(errno, std::generic_category()).message());
  std::string Text((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  if (In.bad()) return Refuse(spUnreadable, std::error_code(errno, std::generic_category()).message());
  if (Text.find('\0') != std::string::npos) return Refuse(spNotText);
  LoadFromText(Text);
  return true;
}

void TSettingsStore::LoadFromText(std::string_view Text) {
  Clear();
  // A UTF-8 byte-order mark is not part of the first line.
  if (Text.substr(0, 3) == "\xEF\xBB\xBF") Text.remove_prefix(3);
  // A last line without its line break is common in files written by hand; it says the file was
  // cut short only when that line fits no entry.
  const bool NoFinalBreak = !Text.empty() && Text.back() != '\n';
  const auto BadLine = [this](int LineNumber, std::string_view Line) {
    FProblems.push_back({spBadLine, LineNumber, std::string(Line)});
  };
  // Stays valid between headers: only AddKey grows FKeys, and its result replaces this pointer at
  // once.
  TKey* Current = nullptr;
  int LineNumber = 0;
  while (!Text.empty()) {
    const size_t End = Text.find('\n');
    std::string_view Line = TrimSpaces(Text.substr(0, End));
    Text = End == std::string_view::npos ? std::string_view() : Text.substr(End + 1);
    ++LineNumber;
    if (Line.empty() || Line.front() == ';' || Line.front() == '#') continue;
    if (Line.front() == '[') {
      // After a bad header the entries below it are reported as bad lines instead of landing in
      // the previous key.
      Current = nullptr;
      // A lone "[" does not end in "]", so the length never goes below zero; "[]" gives an empty
      // path and is a bad line.
      const std::string Path = Line.back() == ']' ? NormalizeKey(Line.substr(1, Line.size() - 2)) : std::string();
      if (!Path.empty())
        Current = &AddKey(Path);
      else
        BadLine(LineNumber, Line);
      continue;
    }
    const size_t Equals = Line.find('=');
    if (!Current || Equals == std::string_view::npos) {
      BadLine(LineNumber, Line);
      continue;
    }
    // Split at the first "=": "A=b=c" stores "b=c" under "A".
    SetValue(*Current, ValueName(TrimSpaces(Line.substr(0, Equals))), TrimSpaces(Line.substr(Equals + 1)));
  }
  // The last problem must belong to the last line counted; a bad line further up does not mean the
  // file was cut short.
  if (NoFinalBreak && !FProblems.empty() && FProblems.back().Kind == spBadLine && FProblems.back().Line == LineNumber)
    FProblems.push_back({spCutShort, 0, {}});
}

std::optional<std::string> TSettingsStore::ReadString(std::string_view Key, std::string_view Name) const {
  const TKey* K = FindKey(NormalizeKey(Key));
  // No such key and no such value both answer nullopt; a value stored without data answers an
  // empty string.
  if (!K) return std::nullopt;
  const auto It = K->ValueIndex.find(Folded(ValueName(Name)));
  if (It == K->ValueIndex.end()) return std::nullopt;
  return K->Values[It->second].Data;
}

bool TSettingsStore::KeyExists(std::string_view Key) const {
  const std::string Path = NormalizeKey(Key);
  if (FindKey(Path)) return true;
  // A key that only has subkeys in the file exists too.
  return !GetSubKeys(Path).empty();
}

std::vector<std::string> TSettingsStore::GetSubKeys(std::string_view Key) const {
  const std::string Parent = NormalizeKey(Key);
  std::vector<std::string> Result;
  std::unordered_set<std::string> Known;  // folded
  for (const TKey& K : FKeys) {
    // The length test keeps the index in range and skips the parent itself. For parent "A\B", the
    // path "a\b\C\D" has its separator at index 3, leaving "C\D" and so the child "C". An empty
    // parent matches nothing, as no stored path begins with a separator.
    if (K.Path.size() <= Parent.size() + 1 || K.Path[Parent.size()] != '\\') continue;
    if (!SameAsciiText(std::string_view(K.Path).substr(0, Parent.size()), Parent)) continue;
    std::string_view Rest = std::string_view(K.Path).substr(Parent.size() + 1);
    std::string Child(Rest.substr(0, Rest.find('\\')));
    if (Known.insert(Folded(Child)).second) Result.push_back(std::move(Child));
  }
  return Result;
}

void TSettingsStore::WriteString(std::string_view Key, std::string_view Name, std::string_view Value) {
  const std::string Path = NormalizeKey(Key);
  if (Path.empty()) return;
  SetValue(AddKey(Path), ValueName(Name), Value);
}

namespace {
TSettingsStore& StoreInstance() {
  static TSettingsStore Store;
  return Store;
}
}  // namespace

TSettingsStore& SettingsStore() { return StoreInstance(); }

std::filesystem::path SettingsStoreFileName() {
  const std::filesystem::path Folder = UserConfigFolder();
  return Folder.empty() ? Folder : Folder / "registry.ini";
}

bool LoadSettingsStore() { return StoreInstance().LoadFromFile(SettingsStoreFileName()); }

// The file name of the last load stays; only entries and problems go.
void ResetSettingsStore() { StoreInstance().Clear(); }

}  // namespace ql
