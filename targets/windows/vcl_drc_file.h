// Delphi resource-string map files (".drc"): for every resource string of a program, the unit that
// declares it, its identifier and the string-table id the compiler gave it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "core/ql_lists.h"
#include "core/ql_object.h"
#include "core/ql_string.h"

namespace ql {

class TVclDrcItem : public TQlObject {
  QL_CLASS(TVclDrcItem, TQlObject)

 public:
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  int Compare(const TQlObject& Obj) const override;  // by id

  AnsiString GetFullName() const { return UnitName + "_" + Name; }

  AnsiString UnitName;
  AnsiString Name;
  int32_t Index = 0;  // 0 for the first entry of a full name, then 1, 2...
  int32_t Id = 0;
};

class TVclDrcFile {
 public:
  TVclDrcFile();
  // Replaces the entries with the "#define" lines of the file. An id that is no number raises
  // EConvertError; a file that cannot be opened the file error.
  void LoadFromFile(const std::filesystem::path& FileName);
  // The same from the file's text.
  void LoadFromText(std::string_view Text);
  int GetCount() const { return FItems.Count(); }
  TVclDrcItem* GetItem(int Index) const { return FItems.ItemAs<TVclDrcItem>(Index); }
  // The entry with that id; nullptr when none.
  TVclDrcItem* FindDrcItem(int32_t Id) const;

 private:
  TMyList FItems;  // owning, sorted by id after loading
};

// Splits one "#define Unit_Name Id" line.
void ParseDrcDefine(std::string_view Line, AnsiString& UnitName, AnsiString& Name, int32_t& Id);

}  // namespace ql
