/*
 * Loads the "#define" lines of a resource-string map into a list that can be searched by id.
 * LoadFromFile reads the bytes and leaves the work to LoadFromText, which splits the lines, has
 * ParseDrcDefine take each one apart and then sorts twice: by full name to number the duplicates,
 * and by id for the lookup. FindDrcItem relies on that last order, so it is only dependable after
 * a load that ended without an exception.
 */
#include "targets/windows/vcl_drc_file.h"

#include <fstream>
#include <sstream>

#include "core/core_strings.h"
#include "core/exceptions.h"
#include "core/format.h"
#include "core/str_utils.h"
#include "core/streams.h"
#include "document/mappings.h"

namespace ql {

namespace {

bool IsDrcSpace(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }

std::string_view Trim(std::string_view S) {
  while (!S.empty() && IsDrcSpace(S.front())) S.remove_prefix(1);
  while (!S.empty() && IsDrcSpace(S.back())) S.remove_suffix(1);
  return S;
}

int CompareFullNames(const TVclDrcItem& A, const TVclDrcItem& B) {
  return CompareTextAscii(A.GetFullName(), B.GetFullName());
}

}  // namespace

void TVclDrcItem::Assign(const TQlObject& Source) {
  TQlObject::Assign(Source);
  if (const auto* Other = dynamic_cast<const TVclDrcItem*>(&Source)) {
    UnitName = Other->UnitName;
    Name = Other->Name;
    Index = Other->Index;
    Id = Other->Id;
  }
}

bool TVclDrcItem::Equals(const TQlObject& Obj) const {
  const auto* Other = dynamic_cast<const TVclDrcItem*>(&Obj);
  return Other && TQlObject::Equals(Obj) && UnitName == Other->UnitName && Name == Other->Name &&
         Index == Other->Index && Id == Other->Id;
}

// Compares instead of subtracting, since the difference of two ids could overflow. Obj must be a
// TVclDrcItem, as the cast is unchecked.
int TVclDrcItem::Compare(const TQlObject& Obj) const {
  const auto& Other = static_cast<const TVclDrcItem&>(Obj);
  return Id > Other.Id ? 1 : Id < Other.Id ? -1 : 0;
}

// Leading underscores belong to the unit name and are set aside before the first "_" is looked
// for. "#define _Unit1_SHello 65000" gives "_Unit1", "SHello" and 65000.
void ParseDrcDefine(std::string_view Line, AnsiString& UnitName, AnsiString& Name, int32_t& Id) {
  const size_t Define = Line.find("#define");
  std::string_view S = Trim(Define == std::string_view::npos ? std::string_view() : Line.substr(Define + 7));
  AnsiString Prefix;
  while (!S.empty() && S.front() == '_') {
    Prefix += '_';
    S.remove_prefix(1);
  }
  const size_t Underscore = S.find('_');
  const size_t Blank = S.find(' ');
  UnitName = Prefix + AnsiString(S.substr(0, Underscore));
  // Without an underscore ahead of the first blank there is no name to cut out, and the length
  // computed below would be wrong.
  Name = Underscore == std::string_view::npos || Blank == std::string_view::npos || Blank <= Underscore
             ? AnsiString()
             : AnsiString(S.substr(Underscore + 1, Blank - Underscore - 1));
  const std::string_view Number = Blank == std::string_view::npos ? std::string_view() : Trim(S.substr(Blank + 1));
  if (!TryStrToInt(Number, Id)) throw EConvertError(Format(res::SInvalidIntegerValue, {AnsiString(Number)}));
}

TVclDrcFile::TVclDrcFile() { FItems.Owns = true; }

void TVclDrcFile::LoadFromFile(const std::filesystem::path& FileName) {
  TFileStream File(FileName, TFileMode::fmOpenRead);
  LoadFromText(File.ReadToEnd());
}

void TVclDrcFile::LoadFromText(std::string_view Text) {
  FItems.Clear();
  size_t Start = 0;
  while (Start < Text.size()) {
    size_t End = Start;
    while (End < Text.size() && Text[End] != '\r' && Text[End] != '\n') ++End;
    std::string_view Line = Text.substr(Start, End - Start);
    while (!Line.empty() && IsDrcSpace(Line.front())) Line.remove_prefix(1);
    // Leading blanks are already gone. Lines that do not start with the directive are skipped, not
    // reported.
    if (Line.substr(0, 7) == "#define") {
      auto Item = std::make_unique<TVclDrcItem>();
      ParseDrcDefine(Line, Item->UnitName, Item->Name, Item->Id);
      FItems.Add(std::move(Item));
    }
    // CR, LF, CR LF and LF CR each end one line.
    if (End < Text.size()) {
      const char First = Text[End++];
      if (End < Text.size() && (Text[End] == '\r' || Text[End] == '\n') && Text[End] != First) ++End;
    }
    Start = End;
  }
  // Brings entries with equal full names next to each other, which the numbering below depends on:
  // three equal names get 0, 1 and 2.
  FItems.Sort([](const TQlObject* A, const TQlObject* B) {
    return CompareFullNames(*static_cast<const TVclDrcItem*>(A), *static_cast<const TVclDrcItem*>(B));
  });
  for (int I = 1; I < FItems.Count(); ++I)
    if (CompareFullNames(*GetItem(I), *GetItem(I - 1)) == 0) GetItem(I)->Index = GetItem(I - 1)->Index + 1;
  // Sorts by id through Compare; the binary search in FindDrcItem needs this order.
  FItems.Sort();
}

TVclDrcItem* TVclDrcFile::FindDrcItem(int32_t Id) const {
  int Low = 0, High = FItems.Count() - 1;
  while (Low <= High) {
    const int Middle = (Low + High) / 2;
    TVclDrcItem* Item = GetItem(Middle);
    if (Item->Id == Id) return Item;
    if (Item->Id < Id) Low = Middle + 1;
    else High = Middle - 1;
  }
  return nullptr;
}

}  // namespace ql
