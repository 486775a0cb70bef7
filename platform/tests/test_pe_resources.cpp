// The PE reader and resource writer judged by independent peers (pefile and llvm-readobj) on
// fixtures made by the MinGW-w64 tools, and fed forged images.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>

#include "platform/pe_update.h"
#include "platform/process.h"
#include "platform/system_settings.h"
#include "platform/tests/locale_environment.h"
#include "platform/tests/named_pipe.h"

namespace ql::pe {
namespace {

namespace fs = std::filesystem;

fs::path Fixture(const std::string& Name) { return fs::path(QL_TEST_DATA) / "pe" / Name; }

// A file that can't be opened gives an empty string, not an error, so a missing fixture shows up
// later as an image that fails to parse.
std::string ReadAll(const fs::path& File) {
  std::ifstream In(File, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the
// file, so the next line of a test can already read the bytes back.
void WriteAll(const fs::path& File, const std::string& Bytes) {
  std::ofstream(File, std::ios::binary) << Bytes;
}

// Numbers are written bare and names in quotes, so the number 5 and a resource named "5" stay
// distinct in a dump.
std::string IdText(const TPeResId& Id) {
  if (!Id.Named) return std::to_string(Id.Id);
  std::string Text = "'";
  // Works per UTF-16 unit: a character outside ASCII becomes one '?', a surrogate pair two.
  for (char16_t C : Id.Name) Text += C < 0x80 ? static_cast<char>(C) : '?';
  return Text + "'";
}

std::string Hex(std::string_view Data) {
  static const char Digits[] = "0123456789abcdef";
  std::string Text;
  // Taken as unsigned char because a negative char would give a negative index into Digits; the
  // byte 0xAB gives 10 and 11, hence "ab".
  for (unsigned char C : Data) {
    Text += Digits[C >> 4];
    Text += Digits[C & 15];
  }
  return Text;
}

// Our resource table in the peers' form.
std::string OurDump(const TPeResourceTree& Tree) {
  std::string Text;
  for (const TPeResType& T : Tree.Types) {
    // A broken type fails the test but doesn't stop the dump, so the comparison that follows still
    // shows what was read.
    EXPECT_FALSE(T.Broken) << T.Error;
    for (const TPeResName& N : T.Names)
      for (const TPeResLanguage& L : N.Languages)
        Text += "res " + IdText(T.Id) + " " + IdText(N.Id) + " " + std::to_string(L.Language) + " " +
                std::to_string(L.Data.size()) + " " + std::to_string(L.CodePage) + " " + Hex(L.Data) + "\n";
  }
  return Text;
}

// The temporary module lives until the whole expression ends, so its tree stays readable while the
// inner call builds the text.
std::string OurDump(const fs::path& File) { return OurDump(TPeModule(File).Tree()); }

// Prints a flat list in the same line format as OurDump, so that expected entries can be compared
// with what a reader finds in the file. The list is taken by value because it is sorted here.
std::string DumpOfEntries(std::vector<TPeResourceEntry> Entries) {
  // Brings entries into the order of the resource directories: by type, then name, then language.
  // Tests append new entries at the end of their list, and without this sort the texts would
  // differ in order alone.
  std::stable_sort(Entries.begin(), Entries.end(), [](const TPeResourceEntry& A, const TPeResourceEntry& B) {
    if (!(A.Type == B.Type)) return ResIdLess(A.Type, B.Type);
    if (!(A.Name == B.Name)) return ResIdLess(A.Name, B.Name);
    return A.Language < B.Language;
  });
  std::string Text;
  for (const TPeResourceEntry& E : Entries)
    Text += "res " + IdText(E.Type) + " " + IdText(E.Name) + " " + std::to_string(E.Language) + " " +
            std::to_string(E.Data.size()) + " " + std::to_string(E.CodePage) + " " + Hex(E.Data) + "\n";
  return Text;
}

struct TPeerDump {
  std::string Resources;  // the "res" lines
  std::string Warnings;   // the "warning" lines
  // Stays 0 when the script prints no checksum line.
  uint32_t Checksum = 0;
};

bool PefileMissing() {
  // A function-local static, so Python is started once per test process and later calls reuse the
  // answer.
  static const bool Missing = RunProcess({"/usr/bin/python3", {"-c", "import pefile"}, {}, true, true}).ExitCode != 0;
  return Missing;
}

bool LlvmReadobjMissing() {
  static const bool Missing = RunProcess({"llvm-readobj", {"--version"}, {}, true, true}).ExitCode != 0;
  return Missing;
}

// Runs the dump script on File and sorts its output lines by their first word; lines with another
// prefix are ignored. A failed script is recorded as a test failure, and whatever it printed is
// still returned, since a function with a return value can't use ASSERT_EQ.
TPeerDump PeerDump(const std::string& Mode, const fs::path& File) {
  const TProcessResult R = RunProcess(
      {"/usr/bin/python3", {(fs::path(QL_TEST_DATA) / "pe" / "pe_peer_dump.py").string(), Mode, File.string()}, {}, true, true});
  EXPECT_EQ(R.ExitCode, 0) << R.ErrorOutput;
  TPeerDump Dump;
  std::istringstream Lines(R.Output);
  for (std::string Line; std::getline(Lines, Line);) {
    if (Line.rfind("res ", 0) == 0) Dump.Resources += Line + "\n";
    else if (Line.rfind("warning ", 0) == 0) Dump.Warnings += Line + "\n";
    else if (Line.rfind("checksum ", 0) == 0) Dump.Checksum = static_cast<uint32_t>(std::stoul(Line.substr(9)));
  }
  return Dump;
}

// Has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper
// function it would leave the helper and let the test go on.
#define SKIP_WITHOUT_PEFILE() \
  if (PefileMissing()) GTEST_SKIP() << "python3-pefile is not installed (scripts/install-deps.sh installs it)"

// Feeds both the reading tests and the writing tests. With the five edits below, each name added
// here adds five writing cases.
const char* const AllFixtures[] = {"app32.exe",    "app64.dll",    "nores64.exe", "signed32.exe",   "delphi32.exe",
                                   "dotnet32.exe", "dotnet64.dll", "wince.exe",   "languages64.dll"};

class PeFixture : public ::testing::TestWithParam<const char*> {};

// GoogleTest accepts only letters, digits and underscores in these names, so "app32.exe" becomes
// "app32_exe".
std::string RowName(const ::testing::TestParamInfo<const char*>& Info) {
  std::string Name = Info.param;
  for (char& C : Name)
    if (!isalnum(static_cast<unsigned char>(C))) C = '_';
  return Name;
}

TEST_P(PeFixture, ResourceTableAndChecksumEqualPefile) {
  SKIP_WITHOUT_PEFILE();
  const fs::path File = Fixture(GetParam());
  const TPeerDump Peer = PeerDump("pefile", File);
  EXPECT_EQ(OurDump(File), Peer.Resources);
  const std::string Bytes = ReadAll(File);
  const TPeImage Image(Bytes);
  // Our sum is computed from the bytes, not read from the header. The offset of the checksum field
  // is passed along because the PE checksum leaves that field itself out.
  EXPECT_EQ(PeChecksum(Bytes, CheckSumOffset(Image)), Peer.Checksum);
}

TEST_P(PeFixture, ResourceTableEqualsLlvmReadobj) {
  if (LlvmReadobjMissing()) GTEST_SKIP() << "llvm-readobj is not installed (scripts/install-deps.sh installs llvm)";
  SKIP_WITHOUT_PEFILE();  // the dump script runs on Debian's python3
  const fs::path File = Fixture(GetParam());
  EXPECT_EQ(OurDump(File), PeerDump("llvm", File).Resources);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PeFixture, ::testing::ValuesIn(AllFixtures), RowName);

// A resource asked for by type and name is read in the language the loader picks: neutral, the
// user's interface language (from the locale variables), English, and only then the first.
struct TLanguageChoiceCase {
  const char* Name;
  // In this and the next two fields, null stands for a variable that is not set.
  const char* LcAll;
  const char* LcMessages;
  const char* Lang;
  uint32_t UserLcid;  // the user default locale, where the variables name no language
  uint16_t Type;
  uint16_t Id;
  // A Windows language id holds the primary language in its low 10 bits and the sublanguage above
  // them: 0x0407 is German (7) with sublanguage 1, 0x0807 is German with sublanguage 2, Swiss.
  uint16_t Expected;
};

// The rows depend on which languages languages64.dll holds for each resource. Resource 6/2, for
// instance, must have neither a neutral nor an English version, or the last row would not get
// Swiss German. In the row with "POSIX", LC_ALL hides the Arabic LANG and names no language
// itself, so the user default locale 0x0407 decides.
const TLanguageChoiceCase LanguageChoiceCases[] = {
    {"NoNeutralCLocaleTakesEnglish", "C", nullptr, nullptr, 0x0409, 6, 1, 0x0409},
    {"NoNeutralUnsetTakesEnglish", nullptr, nullptr, nullptr, 0x0409, 6, 1, 0x0409},
    {"NoNeutralGermanInterface", nullptr, nullptr, "de_DE.UTF-8", 0x0409, 6, 1, 0x0407},
    {"AustrianInterfaceTakesGermanDefault", nullptr, nullptr, "de_AT.UTF-8", 0x0409, 6, 1, 0x0407},
    {"ArabicInterface", nullptr, nullptr, "ar_EG.UTF-8", 0x0409, 6, 1, 0x0401},
    {"FrenchInterfaceFallsBackToEnglish", nullptr, nullptr, "fr_FR.UTF-8", 0x0409, 6, 1, 0x0409},
    {"LcAllBeforeLcMessagesBeforeLang", "de_DE.UTF-8", "fr_FR", "ar_EG", 0x0409, 6, 1, 0x0407},
    {"LcMessagesBeforeLang", nullptr, "de_DE@euro", "ar_EG.UTF-8", 0x0409, 6, 1, 0x0407},
    {"CLocaleTakesUserDefaultLocale", "POSIX", nullptr, "ar_EG", 0x0407, 6, 1, 0x0407},
    {"NeitherNeutralNorEnglishTakesFirst", "C", nullptr, nullptr, 0x0409, 4, 200, 0x0401},
    {"FrenchInterfaceFindsFrenchMenu", nullptr, nullptr, "fr_FR.UTF-8", 0x0409, 4, 200, 0x040C},
    {"NeutralBeforeInterfaceLanguage", nullptr, nullptr, "de_DE.UTF-8", 0x0409, 5, 300, 0x0000},
    {"SwissInterfaceFindsSwissGerman", nullptr, nullptr, "de_CH.UTF-8", 0x0409, 6, 2, 0x0807},
    {"OtherSublanguagesOnlyTakeFirst", "C", nullptr, nullptr, 0x0409, 6, 2, 0x0807},
};

class PeLanguageChoice : public ::testing::TestWithParam<TLanguageChoiceCase> {
 protected:
  // The test changes settings shared by the whole process. TearDown also runs after a failed
  // ASSERT, so a failing case can't pass its locale on to the next one.
  void TearDown() override { ResetSystemSettings(); }
};

TEST_P(PeLanguageChoice, LoaderOrderDecides) {
  const TLanguageChoiceCase& Case = GetParam();
  // Must stay in scope until Find has run, since the language is chosen from these variables.
  const test::TLocaleEnvironment Environment(Case.LcAll, Case.LcMessages, Case.Lang);
  SystemSettings().UserDefaultLcid = Case.UserLcid;
  const TPeModule Module(Fixture("languages64.dll"));
  const TPeResLanguage* Found = Module.Find(TPeResId::Number(Case.Type), TPeResId::Number(Case.Id));
  ASSERT_NE(Found, nullptr);
  EXPECT_EQ(Found->Language, Case.Expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PeLanguageChoice, ::testing::ValuesIn(LanguageChoiceCases),
                         [](const ::testing::TestParamInfo<TLanguageChoiceCase>& Info) { return std::string(Info.param.Name); });

// ---- writing ------------------------------------------------------------------------------------

class TempFolder {
 public:
  TempFolder() {
    // A writable array, not a pointer to a literal: mkdtemp replaces the X's in place.
    char Name[] = "/tmp/ql_pe_tests.XXXXXX";
    FPath = ::mkdtemp(Name);
  }
  ~TempFolder() { fs::remove_all(FPath); }
  const fs::path& Path() const { return FPath; }

 private:
  fs::path FPath;
};

// Opens the file for update without dropping what it holds, and never commits, so the file is left
// as it was. The entries are returned as a copy that outlives the update object.
std::vector<TPeResourceEntry> EntriesOf(const fs::path& File) {
  const TPeResourceUpdate Update(File, false);
  return Update.Entries();
}

TPeResId Num(uint16_t Id) { return TPeResId::Number(Id); }

struct TEditCase {
  const char* Name;
  // Changes the entries the file holds; the file must then hold exactly them.
  std::function<void(std::vector<TPeResourceEntry>&)> Edit;
};

// The edits cover data that fits its old place, data that outgrows it, new directories, and fewer
// or no entries. RemoveItems rounds down: of three entries it removes one, as 3 / 2 is 1.
const TEditCase EditCases[] = {
    {"ReplaceDataSameSize", [](auto& E) { E[1].Data = std::string(E[1].Data.size(), 'x'); E[1].CodePage = 0; }},
    {"ReplaceDataGrowsBeyondSection", [](auto& E) { E[2].Data = std::string(20000, 'g'); E[2].CodePage = 0; }},
    {"AddLanguagesAndNamedTypes",
     [](auto& E) {
       E.push_back({Num(5), Num(100), 1031, 0, "dialog in German"});
       // Built by count because a string literal would end at its first zero byte. The three zeros
       // check that data is handled by length.
       E.push_back({TPeResId::Text(u"ZZTYPE"), TPeResId::Text(u"ITEM"), 0, 0, std::string(3, '\0')});
     }},
    {"RemoveItems", [](auto& E) { E.erase(E.begin(), E.begin() + static_cast<std::ptrdiff_t>(E.size() / 2)); }},
    {"RemoveAll", [](auto& E) { E.clear(); }},
};

class PeWriteCase : public ::testing::TestWithParam<std::tuple<const char*, TEditCase>> {};

// The sections other than the resources' keep their bytes, by name and address.
void ExpectUntouchedSections(const std::string& Before, const std::string& After) {
  const TPeImage A(Before), B(After);
  // Zero when the image has no resources; then no section is skipped and each one must survive.
  const uint32_t OldRsrc = A.Directory(DirResource).Rva;
  for (const TPeSection& S : A.Sections()) {
    if (OldRsrc && S.VirtualAddress == OldRsrc) continue;
    bool Found = false;
    for (const TPeSection& T : B.Sections()) {
      // Sections are matched by address, so one that lies behind the resources must keep its
      // address even when the resources grow.
      if (T.VirtualAddress != S.VirtualAddress) continue;
      Found = true;
      EXPECT_EQ(T.Name, S.Name);
      // Each side is read at its own file position: a section may move within the file as long as
      // its bytes stay the same.
      EXPECT_EQ(After.substr(T.PointerToRawData, T.SizeOfRawData), Before.substr(S.PointerToRawData, S.SizeOfRawData))
          << "section " << S.Name;
    }
    EXPECT_TRUE(Found) << "section " << S.Name;
  }
}

TEST_P(PeWriteCase, OutputHoldsExactlyTheEntries) {
  SKIP_WITHOUT_PEFILE();
  const auto& [FixtureName, Case] = GetParam();
  TempFolder Temp;
  const fs::path File = Temp.Path() / FixtureName;
  // Works on a copy, since Commit rewrites the file and the fixtures are shared by the other
  // tests.
  fs::copy_file(Fixture(FixtureName), File);
  const std::string Before = ReadAll(File);
  std::vector<TPeResourceEntry> Entries = EntriesOf(File);
  // Tops up fixtures with few or no resources so that the edits can index three entries. The
  // commas keep all three calls under the one if; with semicolons, the second and third would run
  // for each fixture.
  if (Entries.size() < 3) Entries.push_back({Num(10), Num(1), 0, 0, "a"}), Entries.push_back({Num(10), Num(2), 0, 0, "b"}),
                              Entries.push_back({Num(10), Num(3), 0, 0, "c"});
  Case.Edit(Entries);

  // Passing true starts from an empty set, so the file ends up with the entries given below and
  // none of its old ones. That is what lets the removing edits work without a delete call.
  TPeResourceUpdate Update(File, true);
  for (const TPeResourceEntry& E : Entries) Update.Update(E.Type, E.Name, E.Language, E.Data, false);
  Update.Commit();
  // Updates set code page 0.
  for (TPeResourceEntry& E : Entries) E.CodePage = 0;

  const TPeerDump Peer = PeerDump("pefile", File);
  const std::string After = ReadAll(File);
  EXPECT_EQ(Peer.Resources, DumpOfEntries(Entries));
  // Compared with the warnings for the untouched fixture rather than with none, so a fixture that
  // pefile already complains about passes as long as writing adds nothing.
  EXPECT_EQ(Peer.Warnings, PeerDump("pefile", Fixture(FixtureName)).Warnings);
  // Here the field stored in the header is read, which shows that writing updated it; the fixture
  // test above computes the sum instead.
  EXPECT_EQ(Get32(After, CheckSumOffset(TPeImage(After))), Peer.Checksum);
  EXPECT_EQ(OurDump(File), DumpOfEntries(Entries));
  ExpectUntouchedSections(Before, After);
  // The folder must hold one entry, the file itself.
  EXPECT_EQ(std::distance(fs::directory_iterator(Temp.Path()), fs::directory_iterator()), 1) << "temporary file left";
}

// Puts the edit first, as in "RemoveAll_app32_exe".
std::string WriteRowName(const ::testing::TestParamInfo<std::tuple<const char*, TEditCase>>& Info) {
  std::string Name = std::string(std::get<1>(Info.param).Name) + "_" + std::get<0>(Info.param);
  for (char& C : Name)
    if (!isalnum(static_cast<unsigned char>(C)) && C != '_') C = '_';
  return Name;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PeWriteCase,
                         ::testing::Combine(::testing::ValuesIn(AllFixtures), ::testing::ValuesIn(EditCases)),
                         WriteRowName);

TEST(PeWrite, CertificateIsDroppedAndOverlayKept) {
  const std::string Before = ReadAll(Fixture("signed32.exe"));
  const std::vector<TPeResourceEntry> Entries = EntriesOf(Fixture("signed32.exe"));
  const std::string After = ReplaceImageResources(Before, Entries);
  const TPeImage Image(After);
  // For the security directory this field holds a file offset, not an address in memory. It has to
  // be cleared along with the certificate, or it would point at unrelated bytes.
  EXPECT_EQ(Image.Directory(DirSecurity).Rva, 0u);
  EXPECT_NE(After.find("OVERLAY-DATA"), std::string::npos);
  EXPECT_EQ(After.find("CERTBYTES"), std::string::npos);
}

TEST(PeWrite, OverlayFollowsTheSectionsOnce) {
  for (const char* Name : {"app32.exe", "app64.dll"}) {  // resources last; resources followed by relocations
    const std::string Before = ReadAll(Fixture(Name)) + "OVERLAY-TAIL";
    std::vector<TPeResourceEntry> Entries = EntriesOf(Fixture(Name));
    // 20000 bytes, to make the resources grow, so that the overlay has to move with the end of the
    // sections.
    Entries.push_back({Num(10), Num(999), 0, 0, std::string(20000, 'g')});
    const std::string After = ReplaceImageResources(Before, Entries);
    EXPECT_EQ(After.substr(After.size() - 12), "OVERLAY-TAIL") << Name;
    // The tag is 12 characters long. If its first occurrence is also the one at the very end, no
    // stale copy was left at the old place.
    EXPECT_EQ(After.find("OVERLAY-TAIL"), After.size() - 12) << Name;
    // The added entry is of type 10, so equal counts also rely on both fixtures already having a
    // resource of that type.
    EXPECT_EQ(ReadResourceTree(TPeImage(After)).Types.size(), ReadResourceTree(TPeImage(Before)).Types.size()) << Name;
  }
}

TEST(PeWrite, FailedWriteLeavesTheFileAndNoTemporary) {
  TempFolder Temp;
  // The parent folder does not exist, so no file can be created there.
  EXPECT_THROW(WriteFileReplacing(Temp.Path() / "missing" / "out.exe", "x"), EPeError);
  const fs::path File = Temp.Path() / "app.exe";
  WriteAll(File, "old");
  // Takes away the owner's write permission. An ordinary user could not open this file for writing
  // in place, so the call must put a new file there and carry the old permissions over to it.
  fs::permissions(File, fs::perms::owner_read | fs::perms::owner_exec);
  WriteFileReplacing(File, "new");
  EXPECT_EQ(ReadAll(File), "new");
  EXPECT_EQ(fs::status(File).permissions() & fs::perms::owner_all, fs::perms::owner_read | fs::perms::owner_exec);
  // Counts after both the failed and the successful write: app.exe alone may remain.
  EXPECT_EQ(std::distance(fs::directory_iterator(Temp.Path()), fs::directory_iterator()), 1);
}

// What is not a regular file is refused at once, naming the file: a named pipe would wait for a
// writer for ever.
TEST(PeModule, RefusesWhatIsNoRegularFile) {
  const test::TNamedPipe Pipe;
  // An empty path would make the named pipe case test something else, so the test stops here.
  ASSERT_FALSE(Pipe.Path().empty()) << "mkfifo failed";
  TempFolder Temp;
  struct TCase {
    const char* Name;
    fs::path File;
    const char* Reason;
  };
  const TCase Cases[] = {
      {"named_pipe", Pipe.Path(), "not a regular file"},
      {"character_device", "/dev/null", "not a regular file"},
      {"folder", Temp.Path(), "Is a directory"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // Reading and updating are separate ways to open a file, and both must refuse it with the same
    // message.
    for (const bool Update : {false, true}) {
      try {
        if (Update) TPeResourceUpdate(Case.File, false);
        else TPeModule Module(Case.File);
        ADD_FAILURE() << "opened";
      } catch (const EPeError& E) {
        const std::string Message = E.what();
        EXPECT_NE(Message.find("\"" + Case.File.string() + "\""), std::string::npos) << Message;
        EXPECT_NE(Message.find(Case.Reason), std::string::npos) << Message;
      }
    }
  }
}

TEST(PeWrite, UpdateRefusesNoPeFile) {
  TempFolder Temp;
  WriteAll(Temp.Path() / "text.exe", "This is text, not a program.");
  try {
    TPeResourceUpdate Update(Temp.Path() / "text.exe", false);
    // Reached only when the constructor did not throw.
    FAIL() << "no error";
  } catch (const EPeError& E) {
    EXPECT_NE(std::string(E.what()).find("text.exe"), std::string::npos) << E.what();
  }
}

// ---- forged and truncated images ----------------------------------------------------------------

// app32.exe with one change at the resource directory (file position of its start given).
struct TForgeCase {
  const char* Name;
  std::function<void(std::string&, uint32_t Root)> Forge;
  // When true, reading the tree throws. Otherwise the tree is returned with at least one type
  // marked broken.
  bool RootFails;  // the root directory itself is unreadable
};

// A resource directory has a 16-byte header, with the count of numbered entries at +14, then
// entries of 8 bytes: id or name at +0, target at +4. So R + 16 + 4 is the first entry's target
// and R + 16 + 8 + 4 the second's. Targets count from the root, and a set high bit means a
// subdirectory: 0x80000000 is the root itself, while 0x10 claims to be data where a directory
// belongs. A count of 0x7FFF needs 262136 bytes of entries.
const TForgeCase ForgeCases[] = {
    {"RootCountTooLarge", [](std::string& D, uint32_t R) { Put16(D, R + 14, 0x8001); }, true},
    {"RootEntriesRunPastFile", [](std::string& D, uint32_t R) { Put16(D, R + 14, 0x7FFF); }, true},
    {"TypeDirectoryLoopsToRoot", [](std::string& D, uint32_t R) { Put32(D, R + 16 + 4, 0x80000000u); }, false},
    {"TwoTypesShareADirectory",
     [](std::string& D, uint32_t R) { Put32(D, R + 16 + 8 + 4, Get32(D, R + 16 + 4)); }, false},
    {"NameOffsetPastSection", [](std::string& D, uint32_t R) { Put32(D, R + 16, 0xFFFFFFF0u); }, false},
    {"TypeEntryIsData", [](std::string& D, uint32_t R) { Put32(D, R + 16 + 4, 0x10); }, false},
    {"DataSizeHuge",
     [](std::string& D, uint32_t R) {
       // The first leaf of the first type: root -> type dir -> name dir -> leaf.
       const uint32_t TypeDir = R + (Get32(D, R + 16 + 4) & 0x7FFFFFFF);
       // The mask removes the subdirectory bit and leaves the offset from the root. The leaf below
       // needs no mask because its bit is clear.
       const uint32_t NameDir = R + (Get32(D, TypeDir + 16 + 4) & 0x7FFFFFFF);
       const uint32_t Leaf = R + Get32(D, NameDir + 16 + 4);
       // A leaf starts with the address of its data, followed at +4 by the size.
       Put32(D, Leaf + 4, 0x7FFFFFFF);
     },
     false},
    {"FourthLevel",
     [](std::string& D, uint32_t R) {
       const uint32_t TypeDir = R + (Get32(D, R + 16 + 4) & 0x7FFFFFFF);
       const uint32_t NameDir = R + (Get32(D, TypeDir + 16 + 4) & 0x7FFFFFFF);
       // The target stored in TypeDir is NameDir's own offset. Written with the high bit into
       // NameDir's first entry, it makes the language level list its own directory as a
       // subdirectory, where a leaf should be.
       Put32(D, NameDir + 16 + 4, 0x80000000u | (Get32(D, TypeDir + 16 + 4) & 0x7FFFFFFF));
     },
     false},
};

class PeForged : public ::testing::TestWithParam<TForgeCase> {};

TEST_P(PeForged, FaultIsReportedNotFollowed) {
  std::string Data = ReadAll(Fixture("app32.exe"));
  // The root's position is taken from the intact image, before the bytes change.
  const TPeImage Clean(Data);
  const uint32_t Root = static_cast<uint32_t>(Clean.RvaToOffset(Clean.Directory(DirResource).Rva));
  GetParam().Forge(Data, Root);
  // The forgeries leave the headers alone, so this constructor must succeed; the fault may show
  // only when the tree is read.
  const TPeImage Image(Data);
  if (GetParam().RootFails) {
    EXPECT_THROW(ReadResourceTree(Image), EPeError);
    return;
  }
  const TPeResourceTree Tree = ReadResourceTree(Image);
  bool Broken = false;
  // One broken type is enough, since the damage may be confined to a single branch.
  for (const TPeResType& T : Tree.Types) Broken = Broken || T.Broken;
  EXPECT_TRUE(Broken);
  // A damaged tree is never written back.
  TempFolder Temp;
  WriteAll(Temp.Path() / "forged.exe", Data);
  EXPECT_THROW(TPeResourceUpdate(Temp.Path() / "forged.exe", false), EPeError);
}

INSTANTIATE_TEST_SUITE_P(Cases, PeForged, ::testing::ValuesIn(ForgeCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(PeImage, TruncatedCopiesOfAFixtureNeverReadPastTheirEnd) {
  const std::string Data = ReadAll(Fixture("app64.dll"));
  // A step of 7 shares no factor with the powers of two that PE structures align to, so the cuts
  // also fall in the middle of fields and not just between them.
  for (size_t Size = 0; Size < Data.size(); Size += 7) {
    const std::string Cut = Data.substr(0, Size);
    // Either outcome is fine: an EPeError, or a tree whose data lies wholly inside the cut copy.
    // Another kind of exception fails the test.
    try {
      const TPeImage Image(Cut);
      const TPeResourceTree Tree = ReadResourceTree(Image);
      for (const TPeResType& T : Tree.Types)
        for (const TPeResName& N : T.Names)
          for (const TPeResLanguage& L : N.Languages)
            EXPECT_TRUE(L.Data.data() >= Cut.data() && L.Data.data() + L.Data.size() <= Cut.data() + Cut.size());
    } catch (const EPeError&) {
    }
  }
}

TEST(PeImage, HeaderFaults) {
  const std::string Good = ReadAll(Fixture("app32.exe"));
  // Supplies the header offsets for the forgeries; they hold for each row because each starts from
  // a copy of the same bytes.
  const TPeImage Image(Good);
  struct {
    const char* Name;
    std::function<void(std::string&)> Forge;
  } Rows[] = {
      {"NoMz", [](std::string& D) { D[0] = 'X'; }},
      {"NtOffsetPastEnd", [](std::string& D) { Put32(D, 0x3C, 0xFFFFFFF0u); }},
      {"BadMagic", [&](std::string& D) { Put16(D, Image.OptionalOffset, 0x107); }},
      {"SectionCountPastEnd", [&](std::string& D) { Put16(D, Image.NtOffset + 6, 0xFFFF); }},
      {"OptionalHeaderTooSmall", [&](std::string& D) { Put16(D, Image.NtOffset + 20, 8); }},
  };
  for (const auto& Row : Rows) {
    // A fresh copy per row, so that faults don't add up and each is refused for its own reason.
    std::string Data = Good;
    Row.Forge(Data);
    // The braces matter: TPeImage(Data) as a statement would declare a new variable called Data
    // instead of parsing the bytes.
    EXPECT_THROW(TPeImage{Data}, EPeError) << Row.Name;
  }
}

}  // namespace
}  // namespace ql::pe
