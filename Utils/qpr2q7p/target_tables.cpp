/*
 * Links an old target's kind text to the identifier of the new scanner through two constant
 * tables. FindTargetRow turns the text into a row index, and TargetRowScannerGuid takes that
 * index, follows the row's scanner name into the second table and returns the identifier found
 * there. A result of -1 must be sorted out between the two calls, because the second asserts a
 * valid index. Both keep what they found: the first its last hit per thread, the second a list of
 * identifiers for the whole table.
 */
#include "Utils/qpr2q7p/target_tables.h"

#include <string>
#include <vector>

#include "core/exceptions.h"

namespace ql {

namespace {

// Several kinds may share a scanner and still differ in converter kind: "Ini file" and "Key file"
// both name "Text" but carry 10 and 11. Rows without a scanner have an empty name and kind 0.
// TargetLUTCount must equal the number of rows, since a missing one would leave null pointers that
// the search then compares.
const TargetLUTEntry kTargetLUT[TargetLUTCount] = {
    {u"Database", u"Db", 1},
    {u"Palm file", u"Palm", 2},
    {u"Html", u"Html", 3},
    {u"Delphi binary file", u"VCL", 4},
    {u"C++Builder binary file", u"VCL", 4},
    {u"Windows binary file", u"PE", 5},
    {u"Windows CE binary file", u"PE", 5},
    {u"Visual Basic binary file", u"VB", 6},
    {u"Windows resource file", u"RC", 7},
    {u".NET resource file", u"Net", 8},
    {u"Visual Studio .NET project file", u"Net", 8},
    {u"Delphi .NET and C#Builder project file", u"Net", 8},
    {u"Visual Studio .NET solution file", u"Net", 8},
    {u"Delphi .NET and C#Builder project group file", u"", 0},
    {u".NET assembly file", u"NetAssembly", 9},
    {u"Ini file", u"Text", 10},
    {u"Java archive file", u"Java", 12},
    {u"Java resource file", u"Java", 12},
    {u"JBuilder project file", u"", 0},
    {u"Key file", u"Text", 11},
    {u"MobileVB project file", u"", 0},
    {u"ReportBuilder file", u"VCL", 4},
    {u"Source code file", u"Source", 13},
    {u"StreamServe file", u"", 0},
    {u"Symbian project file", u"", 0},
    {u"Visual Basic form file", u"", 0},
    {u"Visual Basic project file", u"", 0},
    {u"Embedded Visual Basic project file", u"", 0},
    {u"XML file", u"MSXML", 14},
    {u"XML Localization Interchange File Format file", u"Xlf", 15},
};

// The names are the join key for the Scanner column above and must match it exactly, case
// included. Extensions overlap, as with ".exe" under "PE", "VB" and "VCL", so an extension alone
// does not settle a row.
const TQlSnifferInfo kSniffers[SnifferCount] = {
    {"Db", ".mdb; .gds; .mdf", "{5F6F7FDD-6C7F-47A0-B8AB-CFB380306D38}"},
    {"CHM", ".chm", "{254FEE17-C217-43D8-83EB-68E82FB02C68}"},
    {"DelphiCBSource", ".dpr; .bpr; .dpk; .cbproj", "{95E3B58F-A92C-4C8B-9B91-9E49A31D5F6D}"},
    {"Dita", ".dita", "{788615AF-A62A-4B81-83E5-5C16616173CD}"},
    {"Flash", ".swf", "{C303FF97-D8F4-4E1F-971C-5EA1CE263780}"},
    {"Html", ".htm; .html; .asp; .aspx", "{26628E8F-D57D-4A5B-80AF-C79D004BF3CC}"},
    {"Java", ".java; .jar; .properties", "{599B329E-2F55-402B-9607-0D764AE126EA}"},
    {"Loc", ".loc", "{637D5F45-F2C4-4B89-A353-F4A4D4F8B24B}"},
    {"MSI", ".msi", "{E8BCD3C6-AB13-4991-A348-146C9664AC9A}"},
    {"MSXML", ".xml", "{5D63EF46-5692-4E10-84DE-18603E406433}"},
    {"Net", ".resx; .resources; .bdsproj; .csproj; .vbproj; .sln", "{3F7FD30B-EB71-4C3F-A824-5FC414B698CF}"},
    {"NetAssembly", ".exe; .dll", "{4680FF1D-54D7-4D06-8211-1EE7F50FD8CD}"},
    {"OpenOffice", ".odt; .odg; .odp; .ods", "{A1256251-1FDA-4CBE-AD2C-2E84968AB958}"},
    {"Palm", ".prc; .ovl", "{808A6DAE-DCFC-4935-857F-317733031524}"},
    {"PDF", ".pdf", "{3DD0C05C-F5B5-44FD-A77A-8E832CC25300}"},
    {"PE", ".exe; .dll; .ocx", "{15E641C1-EBD7-48FB-B3FA-8CB95E26F550}"},
    {"PO", ".po", "{935D248E-3601-4CF3-8CD9-6D5A92A46752}"},
    {"Ppt", ".ppt", "{B7ED0018-103E-4D37-BD6C-7B968C82C3CE}"},
    {"Rave", ".rav", "{353797E3-E123-407B-A490-E94F7755062B}"},
    {"RoboHelp", ".hhp", "{4328401E-5119-41F2-881F-0E87DB85AA66}"},
    {"RC", ".rc", "{5F30D072-6B0D-4D6A-AD52-4936E37E5869}"},
    {"Source", ".pas; .sql; .vb; .vbs", "{24B4F2FC-A33F-46E2-A77A-39062298923A}"},
    {"Text", ".*", "{57BE2D5B-8B00-4E5F-B4E5-4B6FF97E7BEA}"},
    {"VB", ".exe; .dll; .ocx", "{E32C9FF6-624C-4CCF-90C7-C7593528CCEF}"},
    {"VCL", ".exe; .dll; .bpl; .dfm; .rtm; .ocx", "{B0885211-D5E5-4932-8222-A80BD737E4B6}"},
    {"Xlf", ".xlf", "{A64092BE-3B3F-4172-B1C8-7D020A80619D}"},
    {"Xls", ".xls", "{CBBB6C8C-3259-4551-9F18-DBE9832FAB73}"},
    {"XML", ".xml; .xsd", "{AD71D440-1B17-470E-8433-D87002BA1E3D}"},
    {"XMLAttribute", ".xml", "{744B97BA-CFB1-4833-9806-DF1D6B18C670}"},
    {"XMLHyperText", ".dita; .xhtml", "{D29216E0-C77D-46AC-9D1A-C71480FE6A22}"},
    {"XPS", ".xps", "{3E4EF19D-82DA-4FF3-90E8-7C92ECDF7CB7}"},
};

}  // namespace

std::span<const TargetLUTEntry> TargetLUT() { return kTargetLUT; }

std::span<const TQlSnifferInfo> Sniffers() { return kSniffers; }

int FindTargetRow(WideStringView KindText) {
  // The table never changes: a project's targets mostly are of one kind after another.
  thread_local int Last = -1;
  // The kind texts in the table are distinct, so a repeated hit is the same row that the full
  // search would find.
  if (Last >= 0 && KindText == kTargetLUT[Last].OldKind) return Last;
  for (int I = 0; I < TargetLUTCount; ++I)
    if (KindText == kTargetLUT[I].OldKind) return Last = I;
  // A failed search leaves Last alone, so an unknown kind between two known ones does not lose the
  // remembered row.
  return -1;
}

namespace {

std::string FindScannerGuid(int Row) {
  const WideStringView Scanner = kTargetLUT[Row].Scanner;
  // Compared unit by unit as AsciiToWide would widen the name, with no text made per target.
  const auto SameName = [Scanner](std::string_view Name) {
    // Equal lengths are needed before the loop, which indexes Scanner by positions in Name.
    if (Name.size() != Scanner.size()) return false;
    for (size_t I = 0; I < Name.size(); ++I) {
      // Where char is signed, a byte from 0x80 up would be negative and pass the ASCII test below;
      // the cast prevents that.
      const auto B = static_cast<unsigned char>(Name[I]);
      if (Scanner[I] != (B < 0x80 ? char16_t(B) : char16_t(0xFFFD))) return false;
    }
    return true;
  };
  for (const TQlSnifferInfo& Sniffer : kSniffers)
    if (SameName(Sniffer.Name)) return Sniffer.Guid;
  // Reached for an empty scanner name too, since the names in kSniffers all have at least one
  // character.
  return {};
}

}  // namespace

const std::string& TargetRowScannerGuid(int Row) {
  QL_ASSERT(Row >= 0 && Row < TargetLUTCount);
  // Filled for all rows on the first call, and the language makes that initialization happen once
  // even with several threads. The list is not changed afterwards, so the returned references stay
  // valid. Row 15, "Ini file", gets the identifier of "Text"; row 13, the project group file, gets
  // an empty string.
  static const std::vector<std::string> Guids = [] {
    std::vector<std::string> Found;
    for (int I = 0; I < TargetLUTCount; ++I) Found.push_back(FindScannerGuid(I));
    return Found;
  }();
  return Guids[size_t(Row)];
}

}  // namespace ql
