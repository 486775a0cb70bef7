// Ini texts of Delphi option files, C++Builder project options and MobileVB projects: sections
// of "key=value" lines, names compared without regard to case.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "core/ql_string.h"

namespace ql {

class TIniText {
 public:
  // False (and empty) when the file does not exist or cannot be read.
  bool LoadFromFile(const AnsiString& FileName);
  void SetText(std::string_view Text);

  bool HasSection(std::string_view Section) const;
  // False when the section or the key is missing.
  bool Read(std::string_view Section, std::string_view Key, AnsiString& Value) const;
  // The keys and values of a section, in file order.
  std::vector<std::pair<AnsiString, AnsiString>> ReadSection(std::string_view Section) const;

 private:
  struct TSection {
    AnsiString Name;
    std::vector<std::pair<AnsiString, AnsiString>> Values;
  };
  void AddLine(std::string_view Line);
  const TSection* Find(std::string_view Section) const;
  std::vector<TSection> FSections;
};

}  // namespace ql
