#include <gtest/gtest.h>

#include <algorithm>

#include "Utils/qpr2q7p/context_rules.h"

using namespace ql;

TEST(ContextRules, TranslateContextExamples) {
  struct Row { const char* Name; int Kind; const char16_t* Context; const char16_t* Target; const char16_t* Expected; };
  const Row Rows[] = {
      {"vcl_version_1", 4, u"Versions.1.FileDescription", u"app.exe", u"Version.FileDescription"},
      {"vcl_version_2_stays", 4, u"Versions.2.FileDescription", u"app.exe", u"Versions.2.FileDescription"},
      {"vcl_strings_block_dropped", 4, u"Strings.4064.65000", u"app.exe", u"String.65000"},
      {"vcl_no_dialog_fix", 4, u"Dialogs.100.1001.Text", u"app.exe", u"Dialog.100.1001.Text"},
      {"vcl_no_menu_rule", 4, u"Menus.MAINMENU.1", u"app.exe", u"Menus.MAINMENU.1"},
      {"vcl_manifest", 4, u"Manifests.1.Text", u"app.exe", u"Manifest.1.Text"},
      {"vcl_lower_case_stays", 4, u"strings.1.2", u"app.exe", u"strings.1.2"},
      {"vcl_form_unchanged", 4, u"TForm1.Button1.Caption", u"app.exe", u"TForm1.Button1.Caption"},
      {"pe_version_1", 5, u"Versions.1.FileDescription", u"app.exe", u"Version.FileDescription"},
      {"pe_version_2_stays", 5, u"Versions.2.FileDescription", u"app.exe", u"Versions.2.FileDescription"},
      {"pe_strings_block_dropped", 5, u"Strings.4064.65000", u"app.exe", u"String.65000"},
      {"pe_strings_block_not_integer", 5, u"Strings.A.65000", u"app.exe", u"String.A.65000"},
      {"pe_strings_hex_numbers", 5, u"Strings.$FE0.x10", u"app.exe", u"String.x10"},
      {"pe_lower_case_stays", 5, u"strings.1.2", u"app.exe", u"strings.1.2"},
      {"pe_dialog_control", 5, u"Dialogs.100.1001.Text", u"app.exe", u"Dialog.100.ID1001.Caption"},
      {"pe_dialog_caption", 5, u"Dialogs.ABOUTBOX.Text", u"app.exe", u"Dialog.ABOUTBOX.Caption"},
      {"pe_dialog_with_space", 5, u"Dialogs.ABOUT BOX.Text", u"app.exe", u"Dialog.ABOUT.BOX.Caption"},
      {"pe_dialog_named_control", 5, u"Dialogs.100.IDOK.Text", u"app.exe", u"Dialog.100.IDOK.Caption"},
      {"pe_dialog_other_property", 5, u"Dialogs.100.1001.Hint", u"app.exe", u"Dialog.100.ID1001.Hint"},
      {"pe_menu", 5, u"Menus.MAINMENU.1", u"app.exe", u"Menu.MAINMENU.1"},
      {"pe_manifest", 5, u"Manifests.1.Text", u"app.exe", u"Manifest.1.Text"},
      {"ini_file_name", 10, u"Main.Caption", u"C:\\App\\lang.ini", u"lang.ini.Main.Caption"},
      {"key_file_name", 11, u"Key1", u"D:lang.key", u"lang.key.Key1"},
      {"ini_empty_relative", 10, u"", u"C:\\App\\lang.ini", u"lang.ini."},
      {"ini_bare_name", 10, u"S.K", u"lang.ini", u"lang.ini.S.K"},
      {"key_absolute_path_here", 11, u"K1", u"/home/p/app/strings.key", u"strings.key.K1"},
      {"xml_unchanged", 14, u"Root.My Item.Text", u"a.xml", u"Root.My Item.Text"},
      {"database_unchanged", 1, u"Strings.1.2", u"db", u"Strings.1.2"},
  };
  for (const Row& R : Rows)
    EXPECT_EQ(WideToUtf8(TranslateContext(static_cast<ConverterKind>(R.Kind), R.Context, R.Target)),
              WideToUtf8(R.Expected))
        << R.Name;
}

// Names that no rule renames are handed back without running the renamings: the result is
// that of the full renaming for every kind of first character and part.
TEST(ContextRules, NamesNoRuleRenamesComeBackAsTheyAre) {
  const char16_t* const Names[] = {
      u"",          u"Form1.Label1.Caption", u"TForm1.Button1.Caption", u"Dialogs.100.Text",  u"DialogsX.1.Text",
      u"Dialog.1",  u"Manifests.1.Text",     u"Menus.M.1",              u"Strings.1.2",       u"Strings",
      u"Versions.1.X", u"Versions.2.X",      u"V",                      u"a b.Caption",       u"\"a.b\".Caption",
      u"Form1. Label1", u"Form1.\tLabel1",   u"dialogs.1.Text",         u"1.2.3",             u".Caption",
      u"Form1..Caption", u"\u00C4rger.Caption", u"Form\u00A01.Caption", u"Form1.",           u"x\"y.Caption",
      // Blanks, controls and quotes past the first eight units, in a block and in the tail; units
      // far above the space are no blanks.
      u"Form1234.Label1 .Caption", u"Form1234.Label12\x01.Caption", u"Form1234\".Caption", u"Form1234.Label1.Capti n",
      u"Form1234.\uFF21\u8000\uFFFF\u0021.Caption", u"Form1234Label123\x7F\x20", u"Form1234Label123",
  };
  for (const char16_t* Name : Names) {
    EXPECT_EQ(WideToUtf8(TranslateContext(ckPe, Name, u"app.exe")), WideToUtf8(TranslatePeContext(Name)))
        << WideToUtf8(Name);
    EXPECT_EQ(WideToUtf8(TranslateContext(ckVcl, Name, u"app.exe")), WideToUtf8(TranslateVclContext(Name)))
        << WideToUtf8(Name);
    // Appended after a text already there, for every kind.
    for (const ConverterKind Kind : {ckPe, ckVcl, ckIniFile, ckNone}) {
      WideString Out = u"before";
      AppendTranslatedContext(Kind, Name, u"C:\\x\\app.ini", Out);
      EXPECT_EQ(WideToUtf8(Out), "before" + WideToUtf8(TranslateContext(Kind, Name, u"C:\\x\\app.ini"))) << WideToUtf8(Name);
    }
  }
}

TEST(ContextRules, PartWiseFixes) {
  struct Row { const char* Name; const char16_t* Context; const char16_t* Strings; const char16_t* Dialogs; };
  const Row Rows[] = {
      {"strings_block", u"Strings.4064.65000", u"Strings.65000", u"Strings.4064.65000"},
      {"two_parts_untouched", u"Strings.1", u"Strings.1", u"Strings.1"},
      {"three_parts_rejoined", u"a b.c", u"a.b.c", u"a b.c"},
      {"dialog_three", u"Dialogs.ABOUTBOX.Text", u"Dialogs.ABOUTBOX.Text", u"Dialogs.ABOUTBOX.Caption"},
      {"dialog_four", u"Dialogs.100.1001.Text", u"Dialogs.100.1001.Text", u"Dialogs.100.ID1001.Caption"},
      {"dialog_five_rejoined", u"Dialogs.A B.1.2.Text", u"Dialogs.A B.1.2.Text", u"Dialogs.A.B.1.2.Text"},
      {"dialog_quoted_part", u"Dialogs.\"A.B\".Text", u"Dialogs.\"A.B\".Text", u"Dialogs.\"A.B\".Caption"},
      {"dialog_alone", u"Dialogs", u"Dialogs", u"Dialogs"},
      {"empty", u"", u"", u""},
  };
  for (const Row& R : Rows) {
    EXPECT_EQ(WideToUtf8(FixStringsContext(R.Context)), WideToUtf8(R.Strings)) << R.Name;
    EXPECT_EQ(WideToUtf8(FixDialogsContext(R.Context)), WideToUtf8(R.Dialogs)) << R.Name;
  }
}

TEST(ContextRules, SplitAndJoin) {
  using Parts = std::vector<WideString>;
  struct Row { const char* Name; const char16_t* Text; Parts Split; };
  const Row Rows[] = {
      {"dots", u"a.b", {u"a", u"b"}},
      {"blank_separates", u"a b", {u"a", u"b"}},
      {"blanks_around_dot", u"a . b", {u"a", u"b"}},
      {"four_parts", u"Dialogs.ABOUT BOX.Text", {u"Dialogs", u"ABOUT", u"BOX", u"Text"}},
      {"dot_at_end", u"a.", {u"a", u""}},
      {"dot_at_start", u".a", {u"", u"a"}},
      {"double_dot", u"a..b", {u"a", u"", u"b"}},
      {"quoted", u"\"a\"\"b.c\".d", {u"a\"b.c", u"d"}},
      {"unterminated_quote", u"\"a.b", {u"a.b"}},
      {"quote_then_text", u"\"x\"y", {u"x", u"y"}},
      {"leading_controls", u"\x01\t a", {u"a"}},
      {"empty", u"", {}},
      {"blanks_only", u"   ", {}},
  };
  for (const Row& R : Rows) EXPECT_EQ(SplitContext(R.Text), R.Split) << R.Name;

  struct JoinRow { const char* Name; Parts Parts_; const char16_t* Text; };
  const JoinRow Joins[] = {
      {"plain", {u"a", u"b"}, u"a.b"},
      {"blank_quoted", {u"a b"}, u"\"a b\""},
      {"quote_doubled", {u"a\"b"}, u"\"a\"\"b\""},
      {"dot_quoted", {u"a.b", u"c"}, u"\"a.b\".c"},
      {"single_empty", {u""}, u"\"\""},
      {"empty_first", {u"", u"a"}, u".a"},
      {"none", {}, u""},
  };
  for (const JoinRow& R : Joins) EXPECT_EQ(WideToUtf8(JoinContext(R.Parts_)), WideToUtf8(R.Text)) << R.Name;
}

TEST(ContextRules, PrefixHelpers) {
  WideString Result = u"stale";
  EXPECT_TRUE(ReplacePrefix(u"Strings.1", u"Strings.", u"String.", Result));
  EXPECT_EQ(Result, u"String.1");
  EXPECT_FALSE(ReplacePrefix(u"strings.1", u"Strings.", u"String.", Result));
  EXPECT_EQ(Result, u"");
  EXPECT_FALSE(ReplacePrefix(u"Str", u"Strings.", u"String.", Result));
  EXPECT_TRUE(StartsWithText(u"", u"x"));
  EXPECT_TRUE(StartsWithText(u"ab", u"ab"));
  EXPECT_FALSE(StartsWithText(u"abc", u"ab"));
  EXPECT_FALSE(StartsWithText(u"Ab", u"ab"));
}

TEST(ContextRules, ExcludedContextsBelongOnlyToTheirTarget) {
  const std::vector<WideString> Targets = {u"Form1", u"Form1X", u"app", u"app.exe"};
  struct Row { const char* Name; const char16_t* Context; const char16_t* Target; bool Owned; const char16_t* Relative; };
  const Row Rows[] = {
      {"own", u"Form1.Caption", u"Form1", true, u"Caption"},
      {"longer_name_not_ours", u"Form1X.Caption", u"Form1", false, u""},
      {"longer_name_is_its_own", u"Form1X.Caption", u"Form1X", true, u"Caption"},
      {"dotted_name_not_ours", u"app.exe.Strings.1", u"app", false, u""},
      {"dotted_name_is_its_own", u"app.exe.Strings.1", u"app.exe", true, u"Strings.1"},
      {"shorter_name_still_ours", u"app.Caption", u"app", true, u"Caption"},
      {"name_alone", u"Form1", u"Form1", false, u""},
      {"case_counts", u"form1.Caption", u"Form1", false, u""},
      {"empty_relative", u"Form1.", u"Form1", true, u""},
  };
  for (const Row& R : Rows) {
    WideString Relative = u"stale";
    EXPECT_EQ(ExcludedContextOfTarget(R.Context, R.Target, Targets, Relative), R.Owned) << R.Name;
    EXPECT_EQ(Relative, R.Relative) << R.Name;
  }
  // All contexts' owners at once agree with the question asked target by target.
  std::vector<WideString> Contexts;
  for (const Row& R : Rows) Contexts.emplace_back(R.Context);
  const auto Owned = ExcludedContextsByTarget(Contexts, Targets);
  for (size_t I = 0; I < std::size(Rows); ++I) {
    const auto Of = Owned.find(Rows[I].Target);
    const bool Listed = Of != Owned.end() && std::find(Of->second.begin(), Of->second.end(), I) != Of->second.end();
    EXPECT_EQ(Listed, Rows[I].Owned) << Rows[I].Name;
  }
  EXPECT_TRUE(ExcludedContextsByTarget({}, Targets).empty());
}
