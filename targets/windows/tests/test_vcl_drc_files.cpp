// Delphi resource-string map files: entry lines, duplicate full names and look-up by id.
#include <gtest/gtest.h>

#include "core/exceptions.h"
#include "targets/windows/vcl_drc_file.h"

namespace ql {
namespace {

// Checks how resource-string maps are read. ParseDrcDefine splits a single line into unit,
// identifier and id; TVclDrcFile applies this to a whole text, numbers entries that share a full
// name and finds them by id.
TEST(VclDrcFiles, DefineLinesSplitIntoUnitNameAndId) {
  struct Case {
    const char* Name;
    const char* Line;
    const char* Unit;
    const char* Ident;
    int32_t Id;
  };
  // The split is at the first underscore after any leading ones: "Consts_SMsg_Ok" gives "Consts"
  // and "SMsg_Ok".
  const Case Cases[] = {
      {"plain", "#define SysConst_SInvalidInteger 120", "SysConst", "SInvalidInteger", 120},
      {"identifier keeps its underscore", "#define Consts_SMsg_Ok 65000", "Consts", "SMsg_Ok", 65000},
      {"unit keeps leading underscores", "#define __Unit1_SHello 7", "__Unit1", "SHello", 7},
      {"spaces around", "  #define   Unit1_S  42  ", "Unit1", "S", 42},
  };
  for (const Case& C : Cases) {
    AnsiString Unit, Ident;
    int32_t Id = 0;
    ParseDrcDefine(C.Line, Unit, Ident, Id);
    EXPECT_EQ(Unit, C.Unit) << C.Name;
    EXPECT_EQ(Ident, C.Ident) << C.Name;
    EXPECT_EQ(Id, C.Id) << C.Name;
  }
  AnsiString Unit, Ident;
  int32_t Id = 0;
  // Digits followed by a letter are an error, not the number 12.
  EXPECT_THROW(ParseDrcDefine("#define Unit1_S 12x", Unit, Ident, Id), EConvertError);
}

TEST(VclDrcFiles, EntriesAreNumberedPerFullNameAndFoundById) {
  TVclDrcFile Map;
  // Mixes four line endings. Names are compared without case, so ids 100, 200 and 300 share one
  // full name.
  Map.LoadFromText(
      "/* VER150\r\n"
      "  Borland Delphi resource string map */\r\n"
      "#define Unit1_SHello 100\n"
      "\t#define unit1_shello 300\r"
      "#define Unit1_SHello 200\n\r"
      "#define Other_SBye 150\n"
      "text #define Unit1_SNot 400\n");
  ASSERT_EQ(Map.GetCount(), 4);
  EXPECT_EQ(Map.FindDrcItem(400), nullptr) << "text before #define: no entry";
  EXPECT_EQ(Map.FindDrcItem(1), nullptr);
  ASSERT_NE(Map.FindDrcItem(150), nullptr);
  EXPECT_EQ(Map.FindDrcItem(150)->Index, 0);
  std::vector<int32_t> Indexes;
  for (int32_t Id : {100, 200, 300}) {
    ASSERT_NE(Map.FindDrcItem(Id), nullptr) << Id;
    Indexes.push_back(Map.FindDrcItem(Id)->Index);
  }
  // Sorted because only the set of indexes matters here, not which id gets which.
  std::sort(Indexes.begin(), Indexes.end());
  EXPECT_EQ(Indexes, (std::vector<int32_t>{0, 1, 2}));

  TVclDrcFile Comments;
  Comments.LoadFromText("/* VER150 */\r\n// nothing here\r\n");
  EXPECT_EQ(Comments.GetCount(), 0);
  EXPECT_EQ(Comments.FindDrcItem(0), nullptr);
}

}  // namespace
}  // namespace ql
