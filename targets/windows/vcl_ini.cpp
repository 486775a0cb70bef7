/*
 * Parses ini text into an ordered list of sections, each with its key/value pairs in the order
 * read. Loading a file and setting a string both clear the list and then pass one line at a time
 * to AddLine, which attaches a key to the latest section. Lookups scan the list linearly and keep
 * repeated sections and keys as separate entries.
 */
#include "targets/windows/vcl_ini.h"

#include "core/exceptions.h"
#include "core/file_utils.h"
#include "core/text_file.h"
#include "document/mappings.h"
#include "document/targets.h"

namespace ql {

namespace {

// The cast to unsigned keeps UTF-8 bytes from 0x80 up from counting as negative and being cut off.
// The result is a view into the caller's text.
std::string_view Trimmed(std::string_view S) {
  while (!S.empty() && static_cast<unsigned char>(S.front()) <= ' ') S.remove_prefix(1);
  while (!S.empty() && static_cast<unsigned char>(S.back()) <= ' ') S.remove_suffix(1);
  return S;
}

}  // namespace

bool TIniText::LoadFromFile(const AnsiString& FileName) {
  FSections.clear();
  if (!StoredFileExists(FileName)) return false;
  try {
    TQlTextFile File(ToSystemPath(FileName));
    while (!File.Eof()) AddLine(WideToUtf8(File.ReadLine()));
  } catch (const Exception&) {
    // Drops the sections read before the failure, so no half-loaded file remains.
    FSections.clear();
    return false;
  }
  return true;
}

void TIniText::SetText(std::string_view Text) {
  FSections.clear();
  while (!Text.empty()) {
    const size_t End = Text.find_first_of("\r\n");
    AddLine(Text.substr(0, End));
    if (End == std::string_view::npos) break;
    // A CRLF pair yields an extra empty line here, which AddLine ignores.
    Text.remove_prefix(End + 1);
  }
}

void TIniText::AddLine(std::string_view Line) {
  Line = Trimmed(Line);
  if (Line.empty() || Line.front() == ';') return;
  if (Line.front() == '[') {
    const size_t Close = Line.find(']');
    if (Close != std::string_view::npos) FSections.push_back({AnsiString(Trimmed(Line.substr(1, Close - 1))), {}});
    return;
  }
  if (FSections.empty()) return;  // keys before the first section belong to none
  // The first '=' splits the line, so "a = b=c" gives key "a" and value "b=c".
  const size_t Eq = Line.find('=');
  if (Eq == std::string_view::npos) return;
  FSections.back().Values.emplace_back(AnsiString(Trimmed(Line.substr(0, Eq))), AnsiString(Trimmed(Line.substr(Eq + 1))));
}

const TIniText::TSection* TIniText::Find(std::string_view Section) const {
  for (const TSection& S : FSections)
    if (SameText(S.Name, Section)) return &S;
  return nullptr;
}

bool TIniText::HasSection(std::string_view Section) const { return Find(Section) != nullptr; }

bool TIniText::Read(std::string_view Section, std::string_view Key, AnsiString& Value) const {
  // A section may stand twice in a file: the first holding the key gives it.
  for (const TSection& S : FSections) {
    if (!SameText(S.Name, Section)) continue;
    for (const auto& [Name, Text] : S.Values)
      if (SameText(Name, Key)) {
        Value = Text;
        return true;
      }
  }
  // Value keeps what the caller put in it, so a default set beforehand survives.
  return false;
}

std::vector<std::pair<AnsiString, AnsiString>> TIniText::ReadSection(std::string_view Section) const {
  std::vector<std::pair<AnsiString, AnsiString>> Result;
  for (const TSection& S : FSections)
    if (SameText(S.Name, Section)) Result.insert(Result.end(), S.Values.begin(), S.Values.end());
  return Result;
}

}  // namespace ql
