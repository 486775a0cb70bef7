// Decimal and time-span values of a ".resx" as our support library compiles them, against Mono's
// resgen: the forms the framework's parsers take, their limits, and the texts both refuse.
#include "net_db_test_support.h"
#include "platform/net_resources_format.h"

namespace ql::dnjdtest {

namespace {

struct TValueCase {
  const char* Name;
  const char* Type;
  const char* Text;
};

std::string ResxOf(const TValueCase& Case) {
  return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n"
                     "  <resheader name=\"resmimetype\"><value>text/microsoft-resx</value></resheader>\n"
                     "  <resheader name=\"version\"><value>2.0</value></resheader>\n"
                     "  <resheader name=\"reader\"><value>System.Resources.ResXResourceReader, System.Windows.Forms, "
                     "Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089</value></resheader>\n"
                     "  <resheader name=\"writer\"><value>System.Resources.ResXResourceWriter, System.Windows.Forms, "
                     "Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089</value></resheader>\n"
                     "  <data name=\"Value\" type=\"") +
         Case.Type + ", mscorlib\"><value>" + Case.Text + "</value></data>\n</root>\n";
}

// The entry's type code and bytes.
std::string EntryOf(const fs::path& Resources) {
  const auto Entries = netres::ReadNetResources(ReadBytes(Resources));
  if (Entries.size() != 1) return "entries: " + std::to_string(Entries.size());
  std::string Hex = std::to_string(Entries[0].TypeCode) + ":";
  for (const unsigned char C : Entries[0].Data) {
    char Byte[4];
    std::snprintf(Byte, sizeof Byte, "%02x", C);
    Hex += Byte;
  }
  return Hex;
}

}  // namespace

using NetResxValues = NetScannerTest;

TEST_F(NetResxValues, DecimalsAndTimeSpansCompiledAsResGenCompilesThem) {
  if (!HaveProgram("resgen")) GTEST_SKIP() << "Mono's resgen is not installed (Debian mono-devel)";
  const TValueCase Good[] = {
      {"DecimalScale", "System.Decimal", "1.2500"},
      {"DecimalNegative", "System.Decimal", "-0.5"},
      {"DecimalPlus", "System.Decimal", "+7"},
      {"DecimalSpaces", "System.Decimal", " 42 "},
      {"DecimalZero", "System.Decimal", "0"},
      {"DecimalNegativeZero", "System.Decimal", "-0.00"},
      {"DecimalPointFirst", "System.Decimal", ".5"},
      {"DecimalPointLast", "System.Decimal", "5."},
      {"DecimalMax", "System.Decimal", "79228162514264337593543950335"},
      {"DecimalMin", "System.Decimal", "-79228162514264337593543950335"},
      {"Decimal28Places", "System.Decimal", "0.0000000000000000000000000001"},
      {"Decimal28Digits", "System.Decimal", "1.234567890123456789012345678"},
      {"DecimalExponent", "System.Decimal", "1.5e3"},
      {"DecimalExponentKeepsDigits", "System.Decimal", "1.50E1"},
      {"DecimalNegativeExponent", "System.Decimal", "-25e-2"},
      {"TimeSpanFull", "System.TimeSpan", "1.02:03:04.5000000"},
      {"TimeSpanShortFraction", "System.TimeSpan", "00:00:00.5"},
      {"TimeSpanTick", "System.TimeSpan", "-00:00:00.0000001"},
      {"TimeSpanDays", "System.TimeSpan", "3"},
      {"TimeSpanHoursMinutes", "System.TimeSpan", "1:02"},
      {"TimeSpanDaysHoursMinutes", "System.TimeSpan", "1.02:03"},
      {"TimeSpanSpaces", "System.TimeSpan", " 01:02:03 "},
      {"TimeSpanLastOfDay", "System.TimeSpan", "23:59:59.9999999"},
      {"TimeSpanSingleDigits", "System.TimeSpan", "1:2:3"},
      {"TimeSpanMax", "System.TimeSpan", "10675199.02:48:05.4775807"},
      {"TimeSpanMin", "System.TimeSpan", "-10675199.02:48:05.4775808"},
  };
  const TValueCase Bad[] = {
      {"DecimalEmpty", "System.Decimal", ""},
      {"DecimalWord", "System.Decimal", "one"},
      {"DecimalTwoPoints", "System.Decimal", "1.2.3"},
      {"DecimalThousands", "System.Decimal", "1,000"},
      {"DecimalOverflow", "System.Decimal", "79228162514264337593543950336"},
      {"TimeSpanWord", "System.TimeSpan", "noon"},
      {"TimeSpanHours", "System.TimeSpan", "24:00"},
      {"TimeSpanMinutes", "System.TimeSpan", "1:60"},
      {"TimeSpanSeconds", "System.TimeSpan", "1:00:60"},
      {"TimeSpanOverflow", "System.TimeSpan", "10675199.02:48:05.4775808"},
      {"TimeSpanLongFraction", "System.TimeSpan", "00:00:00.12345678"},
  };
  std::vector<std::string> Arguments = {"/compile"};
  for (const TValueCase& Case : Good) {
    WriteBytes(Folder / (std::string(Case.Name) + ".resx"), ResxOf(Case));
    Arguments.push_back((Folder / (std::string(Case.Name) + ".resx")).string() + "," +
                        (Folder / (std::string(Case.Name) + ".peer.resources")).string());
  }
  const TProcessResult ResGen = testtools::RunTool("resgen", Arguments);
  ASSERT_EQ(ResGen.ExitCode, 0) << ResGen.Output << ResGen.ErrorOutput;
  for (const TValueCase& Case : Good) {
    SCOPED_TRACE(std::string(Case.Name) + " \"" + Case.Text + "\"");
    const fs::path Resx = Folder / (std::string(Case.Name) + ".resx");
    ASSERT_TRUE(NetScanner().CompileResxFile(Resx.string())) << WideToUtf8(NetScanner().GetLastError());
    EXPECT_EQ(EntryOf(Folder / (std::string(Case.Name) + ".resources")),
              EntryOf(Folder / (std::string(Case.Name) + ".peer.resources")));
  }
  for (const TValueCase& Case : Bad) {
    SCOPED_TRACE(std::string(Case.Name) + " \"" + Case.Text + "\"");
    const fs::path Resx = Folder / (std::string(Case.Name) + ".resx");
    WriteBytes(Resx, ResxOf(Case));
    EXPECT_NE(testtools::RunTool("resgen", {Resx.string(), (Folder / "peer.resources").string()}).ExitCode, 0);
    EXPECT_FALSE(NetScanner().CompileResxFile(Resx.string()));
    EXPECT_NE(WideToUtf8(NetScanner().GetLastError()).find("Invalid value"), std::string::npos);
  }
}

}  // namespace ql::dnjdtest
