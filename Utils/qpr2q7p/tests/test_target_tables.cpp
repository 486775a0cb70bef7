#include <gtest/gtest.h>

#include <set>

#include "Utils/qpr2q7p/target_tables.h"
#include "core/exceptions.h"

using namespace ql;

// Every old kind with its scanner, converter kind and scanner identifier, in table order.
TEST(TargetTables, EveryTargetRow) {
  struct Row { const char16_t* OldKind; const char16_t* Scanner; int Kind; const char* Guid; };
  const Row Rows[] = {
      {u"Database", u"Db", 1, "{5F6F7FDD-6C7F-47A0-B8AB-CFB380306D38}"},
      {u"Palm file", u"Palm", 2, "{808A6DAE-DCFC-4935-857F-317733031524}"},
      {u"Html", u"Html", 3, "{26628E8F-D57D-4A5B-80AF-C79D004BF3CC}"},
      {u"Delphi binary file", u"VCL", 4, "{B0885211-D5E5-4932-8222-A80BD737E4B6}"},
      {u"C++Builder binary file", u"VCL", 4, "{B0885211-D5E5-4932-8222-A80BD737E4B6}"},
      {u"Windows binary file", u"PE", 5, "{15E641C1-EBD7-48FB-B3FA-8CB95E26F550}"},
      {u"Windows CE binary file", u"PE", 5, "{15E641C1-EBD7-48FB-B3FA-8CB95E26F550}"},
      {u"Visual Basic binary file", u"VB", 6, "{E32C9FF6-624C-4CCF-90C7-C7593528CCEF}"},
      {u"Windows resource file", u"RC", 7, "{5F30D072-6B0D-4D6A-AD52-4936E37E5869}"},
      {u".NET resource file", u"Net", 8, "{3F7FD30B-EB71-4C3F-A824-5FC414B698CF}"},
      {u"Visual Studio .NET project file", u"Net", 8, "{3F7FD30B-EB71-4C3F-A824-5FC414B698CF}"},
      {u"Delphi .NET and C#Builder project file", u"Net", 8, "{3F7FD30B-EB71-4C3F-A824-5FC414B698CF}"},
      {u"Visual Studio .NET solution file", u"Net", 8, "{3F7FD30B-EB71-4C3F-A824-5FC414B698CF}"},
      {u"Delphi .NET and C#Builder project group file", u"", 0, ""},
      {u".NET assembly file", u"NetAssembly", 9, "{4680FF1D-54D7-4D06-8211-1EE7F50FD8CD}"},
      {u"Ini file", u"Text", 10, "{57BE2D5B-8B00-4E5F-B4E5-4B6FF97E7BEA}"},
      {u"Java archive file", u"Java", 12, "{599B329E-2F55-402B-9607-0D764AE126EA}"},
      {u"Java resource file", u"Java", 12, "{599B329E-2F55-402B-9607-0D764AE126EA}"},
      {u"JBuilder project file", u"", 0, ""},
      {u"Key file", u"Text", 11, "{57BE2D5B-8B00-4E5F-B4E5-4B6FF97E7BEA}"},
      {u"MobileVB project file", u"", 0, ""},
      {u"ReportBuilder file", u"VCL", 4, "{B0885211-D5E5-4932-8222-A80BD737E4B6}"},
      {u"Source code file", u"Source", 13, "{24B4F2FC-A33F-46E2-A77A-39062298923A}"},
      {u"StreamServe file", u"", 0, ""},
      {u"Symbian project file", u"", 0, ""},
      {u"Visual Basic form file", u"", 0, ""},
      {u"Visual Basic project file", u"", 0, ""},
      {u"Embedded Visual Basic project file", u"", 0, ""},
      {u"XML file", u"MSXML", 14, "{5D63EF46-5692-4E10-84DE-18603E406433}"},
      {u"XML Localization Interchange File Format file", u"Xlf", 15, "{A64092BE-3B3F-4172-B1C8-7D020A80619D}"},
  };
  ASSERT_EQ(TargetLUT().size(), std::size(Rows));
  for (int I = 0; I < static_cast<int>(std::size(Rows)); ++I) {
    const Row& R = Rows[I];
    const std::string Name = WideToUtf8(R.OldKind);
    EXPECT_EQ(FindTargetRow(R.OldKind), I) << Name;
    EXPECT_EQ(WideStringView(TargetLUT()[I].Scanner), R.Scanner) << Name;
    EXPECT_EQ(TargetLUT()[I].Kind, R.Kind) << Name;
    EXPECT_EQ(TargetRowScannerGuid(I), R.Guid) << Name;
  }
}

TEST(TargetTables, LookupsAreExact) {
  for (const char16_t* Text : {u"database", u"Database ", u"Text file", u"", u"XML"})
    EXPECT_EQ(FindTargetRow(Text), -1) << WideToUtf8(Text);
  EXPECT_THROW(TargetRowScannerGuid(-1), EAssertionFailed);
  EXPECT_THROW(TargetRowScannerGuid(TargetLUTCount), EAssertionFailed);
}

TEST(TargetTables, ScannerTable) {
  ASSERT_EQ(Sniffers().size(), 31u);
  EXPECT_STREQ(Sniffers()[0].Name, "Db");
  EXPECT_STREQ(Sniffers()[30].Name, "XPS");
  EXPECT_STREQ(Sniffers()[10].Extensions, ".resx; .resources; .bdsproj; .csproj; .vbproj; .sln");
  EXPECT_STREQ(Sniffers()[22].Extensions, ".*");
  EXPECT_STREQ(Sniffers()[27].Guid, "{AD71D440-1B17-470E-8433-D87002BA1E3D}");  // "XML", not "MSXML"
  std::set<std::string> Names, Guids;
  for (const TQlSnifferInfo& S : Sniffers()) {
    Names.insert(S.Name);
    Guids.insert(S.Guid);
    EXPECT_EQ(std::string(S.Guid).size(), 38u) << S.Name;
  }
  EXPECT_EQ(Names.size(), 31u);
  EXPECT_EQ(Guids.size(), 31u);
}
