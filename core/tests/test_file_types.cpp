// The file-type table and the dialog filter strings built from descriptions and extensions.
#include <gtest/gtest.h>

#include "core/file_types.h"
#include "core/ql_lists.h"

using namespace ql;

// Rows pin the number under which a type is stored, since the number and not the text is the key:
// 67 and 68 share one description and differ only in their extensions. Extension lists are joined
// by semicolons and carry no dots.
TEST(FileTypes, FixedRows) {
  struct Row { int Number; const char* Extensions; const char16_t* Description; };
  const Row Rows[] = {
      {0, "qpr", u"Quillory project files"},
      {31, "rc;rc2", u"Windows resource files"},
      {34, "xrd", u"Palm resource file"},
      {43, "jpx;jpr", u"JBuilder projects files"},
      {67, "resx", u".NET resource files"},
      {68, "resources", u".NET resource files"},
      {72, "vbproj;vbdproj", u"Visual Basic .NET project files"},
      {77, "sls", u"StreamServe files"},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Number);
    EXPECT_EQ(WideToUtf8(GetFileType(R.Number).Extensions), R.Extensions);
    EXPECT_EQ(GetFileType(R.Number).Description, R.Description);
  }
  // Walks the range from 0 to FileTypeCount - 1, so a slot left blank fails with its number.
  for (int I = 0; I < FileTypeCount; ++I) {
    EXPECT_FALSE(GetFileType(I).Description.empty()) << I;
    EXPECT_FALSE(GetFileType(I).Extensions.empty()) << I;
  }
  // Both neighbours of the valid range have to throw instead of reading outside the table.
  EXPECT_THROW(GetFileType(-1), EListError);
  EXPECT_THROW(GetFileType(FileTypeCount), EListError);
}

// An entry is its description, the masks in brackets, a bar, the masks again and a closing bar.
// The "All files" entry comes last and has no closing bar.
TEST(FileTypes, FilterStrings) {
  struct Filter { const char16_t* Description; const char16_t* Extensions; };
  struct Row {
    const char* Name;
    bool IncludeAll;
    bool IncludeAllFiles;
    std::vector<Filter> Filters;
    const char16_t* Expected;
  };
  // The combined entry compares extensions without regard to case and keeps the first spelling:
  // JPG;jpeg followed by jpg gives *.JPG;*.jpeg there, while the Photo entry still shows its own
  // *.jpg.
  const Row Rows[] = {
      {"combined_items_and_all_files", true, true, {{u"JPEG", u"jpg;jpeg"}, {u"Bitmap", u"bmp"}},
       u"Image (*.jpg;*.jpeg;*.bmp)|*.jpg;*.jpeg;*.bmp|JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg|Bitmap (*.bmp)|*.bmp|"
       u"All files (*.*)|*.*"},
      {"without_all_files_ends_with_separator", false, false, {{u"Bitmap", u"bmp"}}, u"Bitmap (*.bmp)|*.bmp|"},
      {"both_off_no_items_is_empty", false, false, {}, u""},
      {"no_items_keeps_empty_combined_entry", true, true, {}, u"Image ()||All files (*.*)|*.*"},
      {"shared_extension_once_in_combined_entry", true, false, {{u"JPEG", u"JPG;jpeg"}, {u"Photo", u"jpg"}},
       u"Image (*.JPG;*.jpeg)|*.JPG;*.jpeg|JPEG (*.JPG;*.jpeg)|*.JPG;*.jpeg|Photo (*.jpg)|*.jpg|"},
      {"repeated_description_adds_nothing", true, false, {{u"Bitmap", u"bmp"}, {u"Bitmap", u"dib"}},
       u"Image (*.bmp)|*.bmp|Bitmap (*.bmp)|*.bmp|"},
      {"empty_extension_list_gives_no_entry", false, true, {{u"A", u"a"}, {u"None", u""}, {u"B", u"b"}},
       u"A (*.a)|*.a|B (*.b)|*.b|All files (*.*)|*.*"},
      {"descriptions_differing_in_case_are_two", false, false, {{u"Text", u"txt"}, {u"TEXT", u"txt"}},
       u"Text (*.txt)|*.txt|TEXT (*.txt)|*.txt|"},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    // The text given here becomes the description of the combined entry.
    TQlFilterFormater Formater(u"Image");
    Formater.IncludeAll = R.IncludeAll;
    Formater.IncludeAllFiles = R.IncludeAllFiles;
    for (const Filter& F : R.Filters) Formater.AddFilter(F.Description, F.Extensions, 0);
    EXPECT_EQ(WideToUtf8(Formater.GetFilter()), WideToUtf8(R.Expected));
  }
}

TEST(FileTypes, FilterItemsTagsAndClear) {
  TQlFilterFormater Formater(u"All");
  Formater.AddFilter(u"Bitmap", u"bmp", 0);
  Formater.AddFilter(u"Bitmap", u"dib", 7);  // takes the tag only
  Formater.AddFilter(u"Bitmap", u"dib", 9);  // a tag already set stays
  Formater.AddFilter(u"GIF", u"gif", 3);
  ASSERT_EQ(Formater.GetCount(), 2);
  EXPECT_EQ(Formater.GetItem(0).Tag, 7);
  EXPECT_EQ(Formater.GetItem(0).Extensions, u"bmp");
  // The pointer leads to the item the formater holds, not to a copy.
  EXPECT_EQ(Formater.FindFilter(u"GIF"), &Formater.GetItem(1));
  EXPECT_EQ(Formater.FindFilter(u"gif"), nullptr);
  EXPECT_THROW(Formater.GetItem(2), EListError);
  EXPECT_EQ(Formater.AllExtensions(), (std::vector<WideString>{u"bmp", u"gif"}));
  Formater.IncludeAllFiles = false;
  Formater.Clear();
  EXPECT_EQ(Formater.GetCount(), 0);
  EXPECT_TRUE(Formater.AllExtensions().empty());
  // IncludeAll is not set in this test, so it starts out on, and Clear keeps the constructor's
  // description.
  EXPECT_EQ(WideToUtf8(Formater.GetFilter()), "All ()||");
}
