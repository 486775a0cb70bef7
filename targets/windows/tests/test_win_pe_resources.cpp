// Resources of PE files through the Windows target classes: the binary resource stream, the
// resource reader, the writer's modes judged by pefile, single-resource replacement, the file checks
// and Delphi class information, on fixtures made by the MinGW-w64 tools.
#include <functional>
#include <map>
#include <set>

#include "platform/pe_update.h"
#include "platform/process.h"
#include "targets/windows/win_binary_stream.h"
#include "targets/windows/win_pe_checks.h"
#include "targets/windows/win_pe_file.h"
#include "targets/windows/win_resource_reader.h"
#include "targets/windows/win_resource_writer.h"
#include "win_test_support.h"

namespace ql::wintest {

namespace {



// Writes, reads and checks resources of PE files and compares the results with tables, with maps
// of whole files and with an independent Python reader. A fixture is copied into the test's folder
// before a test changes it, so the original stays as it is. ModuleWith passes bytes through the
// resource writer to get a module for the stream cases, so a broken writer fails those too.
// ResourcesOf flattens a file into a map keyed by the texts of Key, which lets a writer test state
// the whole expected file and compare it in one step.
std::string LogText(const TTask& Task) {
  std::string Text;
  for (int I = 0; I < Task.Log().Count(); ++I) Text += WideToUtf8(Task.Log().GetString(I)) + "\n";
  return Text;
}

// (type, name, language) -> data, as our reader sees a file.
using TResourceMap = std::map<std::tuple<std::string, std::string, uint16_t>, std::string>;

// A name is put in quotes, so a type named 4 and a type numbered 4 get different keys.
std::string Key(const pe::TPeResId& Id) { return Id.Named ? "'" + WideToUtf8(Id.Name) + "'" : std::to_string(Id.Id); }
// Must spell values exactly as the overload above does, because expected maps are keyed with this
// one and the maps read from files with the other.
std::string Key(const TResourceValue& V) { return V.Named ? "'" + V.Name + "'" : std::to_string(V.Id); }

TResourceMap ResourcesOf(const fs::path& File) {
  TResourceMap Map;
  const pe::TPeModule Module(File);
  // The data is copied into strings because the map outlives the module it was read from.
  for (const auto& T : Module.Tree().Types)
    for (const auto& N : T.Names)
      for (const auto& L : N.Languages) Map[{Key(T.Id), Key(N.Id), L.Language}] = std::string(L.Data);
  return Map;
}

class PeResourceTest : public WinTest {
 protected:
  // A copy of a fixture in the test's folder.
  AnsiString Copy(const std::string& Name) {
    const fs::path To = Folder / Name;
    fs::copy_file(PeFixture(Name), To, fs::copy_options::overwrite_existing);
    return To.string();
  }

  // A module whose RCDATA 1 holds Bytes.
  std::unique_ptr<pe::TPeModule> ModuleWith(const std::string& Bytes) {
    // Mode 0 discards the resources the file had, so type 10, name 1 is the only one in the
    // result.
    TWinResourceWriter Writer;
    Writer.FileName = Copy("nores64.exe");
    TMemoryStream Data(Bytes);
    Writer.AddResource(ResId(10), ResId(1), Data, 0);
    // An ASSERT would return without a value, which does not compile in a function that returns a
    // pointer, so a failure is only noted here.
    EXPECT_TRUE(Writer.Apply(0)) << WideToUtf8(Writer.GetLastErrorText());
    return std::make_unique<pe::TPeModule>(Writer.FileName);
  }
};

// ---- binary resource stream ---------------------------------------------------------------------

struct TStreamCase {
  const char* Name;
  // Becomes the data of the resource that the stream opens.
  std::string Input;
  // Reads from the stream and writes to it; the output it must give.
  std::function<void(TWinBinaryStream&)> Run;
  // Empty for a case that only reads.
  std::string Output;
};

const TStreamCase StreamCases[] = {
    {"OrdinalRoundTrip", std::string("\xFF\xFF\x05\x00", 4),
     [](TWinBinaryStream& S) {
       // A first word of 0xFFFF announces an ordinal in the next word. Name starts as x to show
       // that the read clears it, and writing the pair back must give the same four bytes.
       uint16_t Ordinal = 0;
       WideString Name = u"x";
       S.ReadNameOrOrdinal(Ordinal, Name);
       EXPECT_EQ(Ordinal, 5);
       EXPECT_TRUE(Name.empty());
       S.WriteNameOrOrdinal(Ordinal, Name);
     },
     std::string("\xFF\xFF\x05\x00", 4)},
    {"NameRoundTrip", std::string("A\0B\0\0\0", 6),
     [](TWinBinaryStream& S) {
       // The preset 9 must become 0, which tells that a name was read. The name takes 6 bytes with
       // its terminator and the empty string adds 2, which makes the 8 bytes of output.
       uint16_t Ordinal = 9;
       WideString Name;
       S.ReadNameOrOrdinal(Ordinal, Name);
       EXPECT_EQ(Ordinal, 0);
       EXPECT_EQ(Name, u"AB");
       S.WriteNameOrOrdinal(Ordinal, Name);
       S.WriteWideString(u"");
     },
     std::string("A\0B\0\0\0\0\0", 8)},
    {"AlignmentReadsUpToMultipleOfFour", std::string("abcdefghijkl", 12),
     [](TWinBinaryStream& S) {
       // Six bytes read leave the position at 6, so the alignment consumes gh and stops at 8. At a
       // multiple of four it reads nothing.
       S.ReadFixedAnsi(6);
       EXPECT_EQ(S.ReadAlignment(), "gh");
       EXPECT_EQ(S.GetPosition(), 8);
       EXPECT_EQ(S.ReadAlignment(), "");
       // Writing aligns by the output and not by the input position, which is 8 here: one byte
       // gets three zeros, and the second call adds none.
       S.WriteByte(1);
       S.WriteAlignment();
       S.WriteAlignment();
     },
     std::string("\x01\0\0\0", 4)},
    {"PeekDoesNotMove", std::string("\x34\x12\x78\x56", 4),
     [](TWinBinaryStream& S) {
       // Words are little-endian, so the bytes 34 12 give 0x1234. The read after the peeks has to
       // start at the same place.
       EXPECT_EQ(S.PeekDWord(), 0x56781234u);
       EXPECT_EQ(S.PeekWord(), 0x1234);
       EXPECT_EQ(S.PeekBytes(2), "\x34\x12");
       EXPECT_EQ(S.ReadWord(), 0x1234);
       EXPECT_EQ(S.GetPosition(), 2);
       EXPECT_EQ(S.ReadSmallInt(), 0x5678);
       EXPECT_TRUE(S.Eof());
     },
     ""},
    {"ReadPastEndGivesZeros", std::string("\x01\x02", 2),
     [](TWinBinaryStream& S) {
       // Bytes that the data lacks count as zero, so 01 02 read as a double word give 0x00000201.
       // Reads at the end go on returning zeros and do not throw.
       EXPECT_EQ(S.ReadDWord(), 0x0201u);
       EXPECT_TRUE(S.Eof());
       EXPECT_EQ(S.ReadByte(), 0);
       EXPECT_EQ(S.ReadFixedAnsi(3), std::string(3, '\0'));
       EXPECT_EQ(S.PeekBytes(2), std::string(2, '\0'));
     },
     ""},
    {"TextsWithoutTerminatorEndWithData", std::string("ab", 2),
     [](TWinBinaryStream& S) {
       // Starts as 7 to show that the read sets it even when the data ends before a terminator; it
       // is then 0.
       uint8_t Terminator = 7;
       EXPECT_EQ(S.ReadAnsiString(&Terminator), "ab");
       EXPECT_EQ(Terminator, 0);
       EXPECT_TRUE(S.Eof());
     },
     ""},
    {"WideTextKeepsUnpairedSurrogate", std::string("\x00\xD8\x41\x00\x00\x00\x07", 7),
     [](TWinBinaryStream& S) {
       // Two bytes in lies the unit for A. The read that follows still begins with the first unit,
       // so the peek has not moved the position.
       EXPECT_EQ(S.PeekWideStringAt(2), u"A");
       uint16_t Terminator = 9;
       const WideString Text = S.ReadWideString(&Terminator);
       // 0xD800 is the first half of a surrogate pair without its second half. It has to pass
       // through unchanged, as replacing it would alter the bytes written back.
       EXPECT_EQ(Text, WideString(u"\xD800" u"A"));
       EXPECT_EQ(Terminator, 0);
       S.WriteWideString(Text);
       EXPECT_EQ(S.ReadWideString(), u"");  // a last odd byte is no unit
       EXPECT_TRUE(S.Eof());
     },
     std::string("\x00\xD8\x41\x00\x00\x00", 6)},
    {"FixedTextsArePaddedWithZeros", std::string("\x41\x00\x42\x00", 4),
     [](TWinBinaryStream& S) {
       // The length counts bytes for ANSI text and units for wide text: xy fills 4 bytes, z fills
       // 2 units or 4 bytes, q takes 2 with its terminator and the number takes 4, in all 14.
       EXPECT_EQ(S.ReadFixedWide(2), u"AB");
       S.WriteFixedAnsi("xy", 4);
       S.WriteFixedWide(u"z", 2);
       S.WriteAnsiString("q");
       S.WriteDWord(0x01020304);
     },
     std::string("xy\0\0z\0\0\0q\0\x04\x03\x02\x01", 14)},
};

class WinBinaryStreamCase : public PeResourceTest, public ::testing::WithParamInterface<TStreamCase> {};

TEST_P(WinBinaryStreamCase, ReadsAndWrites) {
  // Held until the end of the test, because the stream gets only a pointer to the module.
  const auto Module = ModuleWith(GetParam().Input);
  // The stream takes the resource's name before its type, the reverse of the order in AddResource.
  TWinBinaryStream Stream(Module.get(), nullptr, 1, 0, ResId(1), ResId(10));
  // Reads past the end give zeros, so a resource that was not found would otherwise show up only
  // as puzzling values inside the case.
  ASSERT_EQ(Stream.Input->GetSize(), static_cast<int64_t>(GetParam().Input.size()));
  GetParam().Run(Stream);
  EXPECT_EQ(Stream.Output->DataString(), GetParam().Output);
}

INSTANTIATE_TEST_SUITE_P(Cases, WinBinaryStreamCase, ::testing::ValuesIn(StreamCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(PeResourceTest, StreamNamesAndMissingResources) {
  const pe::TPeModule Module(PeFixture("delphi32.exe"));
  // The third argument decides IsLocalizing: 0 gives false here and 1 gives true below.
  TWinBinaryStream Form(&Module, nullptr, 0, 0, ResName("TFORM1"), ResId(10));
  EXPECT_EQ(Form.GetResNameText(), "TFORM1");
  EXPECT_FALSE(Form.IsLocalizing());
  EXPECT_EQ(Form.PeekBytes(4), "TPF0");
  // Named resources are found without regard to case, as the loader finds them.
  EXPECT_EQ(TWinBinaryStream(&Module, nullptr, 0, 0, ResName("tform2"), ResId(10)).PeekBytes(4), "TPF0");
  // A resource that the module lacks gives an empty stream and no exception, and so does a null
  // module further down.
  TWinBinaryStream Missing(&Module, nullptr, 1, 0, ResId(101), ResId(5));
  EXPECT_EQ(Missing.GetResNameText(), "101");
  EXPECT_TRUE(Missing.IsLocalizing());
  EXPECT_TRUE(Missing.Eof());
  EXPECT_EQ(Missing.ReadWord(), 0);
  TWinBinaryStream NoModule(nullptr, nullptr, 0, 0, ResId(1), ResId(6));
  EXPECT_TRUE(NoModule.Eof());
}

// ---- resource reader ----------------------------------------------------------------------------

std::vector<std::string> TypeKeys(const TWinResourceReader& Reader) {
  // Keeps the reader's order, since the tests compare the order as well as the set.
  std::vector<std::string> Keys;
  for (int I = 0; I < Reader.TypeCount(); ++I) Keys.push_back(Key(Reader.Types(I)->AsValue()));
  return Keys;
}

TEST_F(PeResourceTest, ReaderListsGroupTypesFirstAndSkipsDisabledTypes) {
  TWinResourceReader Reader;
  Reader.FileName = PeFixture("app32.exe").string();
  ASSERT_TRUE(Reader.Open());
  // 12 and 14 are the cursor and icon groups. After them come the named type and then the other
  // numbers in ascending order.
  EXPECT_EQ(TypeKeys(Reader), (std::vector<std::string>{"12", "14", "'AVI'", "1", "2", "3", "4", "5", "6", "9", "10",
                                                        "11", "16", "24"}));
  EXPECT_FALSE(Reader.Open()) << "a second Open while loaded";
  // Dialog 100 exists in 1033 and 1036: listed once, with the language of the copy read.
  const TWinResourceTypeItem* Dialogs = Reader.Types(7);
  // Index 7 is type 5, the dialogs, in the order checked above.
  ASSERT_EQ(Dialogs->NameCount(), 1);
  EXPECT_EQ(Dialogs->Names(0)->Id, 100);
  const pe::TPeModule Module(PeFixture("app32.exe"));
  ASSERT_NE(Module.Find(ToPeResId(ResId(5)), ToPeResId(ResId(100))), nullptr);
  // The reader has to choose the same copy as a Find without a language. Which of the two
  // languages that is stays open here.
  EXPECT_EQ(Dialogs->Names(0)->Language, Module.Find(ToPeResId(ResId(5)), ToPeResId(ResId(100)))->Language);
  // Open refuses while a file is loaded, so the reader is closed before it is used again.
  Reader.Close();

  TWinResourceItems Disabled;
  Disabled.AddValue(ResId(6));
  Disabled.AddValue(ResName("AVI"));
  // The reader gets a pointer and no copy, so the list has to exist while Open runs.
  Reader.Disabled = &Disabled;
  ASSERT_TRUE(Reader.Open());
  EXPECT_EQ(TypeKeys(Reader),
            (std::vector<std::string>{"12", "14", "1", "2", "3", "4", "5", "9", "10", "11", "16", "24"}));
}

TEST_F(PeResourceTest, ReaderReportsFilesItCannotRead) {
  WriteBytes(Folder / "text.exe", "This is no program.");
  TWinResourceReader Reader;
  Reader.FileName = InFolder("text.exe");
  EXPECT_FALSE(Reader.Open());
  EXPECT_EQ(Reader.TypeCount(), 0);
  EXPECT_NE(LogText(*Task).find("Cannot open file \"" + InFolder("text.exe") + "\"."), std::string::npos) << LogText(*Task);

  // The third type's directory points back to the root: the types before it stay listed.
  std::string Data = ReadBytes(PeFixture("app32.exe"));
  const pe::TPeImage Image(Data);
  const uint64_t Root = Image.RvaToOffset(Image.Directory(pe::DirResource).Rva);
  // The root has a 16-byte header and entries of 8 bytes, so this is the second half of the third
  // entry. The high bit marks a subdirectory, and offset 0 is the root itself, which makes the
  // tree loop.
  pe::Put32(Data, Root + 16 + 8 * 2 + 4, 0x80000000u);
  WriteBytes(Folder / "forged.exe", Data);
  TWinResourceReader Forged;
  Forged.FileName = InFolder("forged.exe");
  Forged.HasVclForms = true;
  EXPECT_FALSE(Forged.Open());
  // Open reports failure but keeps what it has read. Type 2, whose names could not be listed, is
  // included; the groups 12 and 14 are not, as they come later in the file.
  EXPECT_EQ(TypeKeys(Forged), (std::vector<std::string>{"'AVI'", "1", "2"}));
  const std::string Log = LogText(*Task);
  // The log keeps one entry per line.
  EXPECT_NE(Log.find("Cannot enumerate \"Bitmap resource (RT_BITMAP)\".\nUncheck \"Bitmap resource (RT_BITMAP)\" "
                     "from target properties."),
            std::string::npos)
      << Log;
  EXPECT_NE(Log.find("Cannot enumerate resources.\nThe file \"" + InFolder("forged.exe") + "\" may be corrupted."),
            std::string::npos)
      << Log;
}

// ---- resource writer ----------------------------------------------------------------------------

TEST_F(PeResourceTest, WriterQueueAndNoteExistingResource) {
  TWinResourceWriter Writer;
  TMemoryStream Data(std::string("abc"));
  Data.SetPosition(2);  // the whole stream is copied, from its start
  Writer.AddResource(ResId(5), ResId(100), Data, 1036);
  ASSERT_EQ(Writer.AddCount(), 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Writer.Adds(0)->DataPointer()), Writer.Adds(0)->DataSize()), "abc");
  // Language -1 matches whatever language was queued, while 1033 does not match the queued 1036.
  EXPECT_TRUE(Writer.Adds(0)->Matches(ResId(5), ResId(100), -1));
  EXPECT_FALSE(Writer.Adds(0)->Matches(ResId(5), ResId(100), 1033));

  Writer.NoteExistingResource(ResId(5), ResId(101), 1033);  // not being replaced
  Writer.NoteExistingResource(ResId(5), ResId(100), 1036);  // replaced in place
  EXPECT_EQ(Writer.RemoveCount(), 0);
  // Another language of a queued resource is marked for removal, and noting it twice still gives
  // one entry.
  Writer.NoteExistingResource(ResId(5), ResId(100), 1033);
  Writer.NoteExistingResource(ResId(5), ResId(100), 1033);
  ASSERT_EQ(Writer.RemoveCount(), 1);
  EXPECT_TRUE(Writer.Removes(0)->Matches(ResId(5), ResId(100), 1033));
}

// Mode is passed to Apply as it is. 0 drops every resource the file had, 1 drops the other
// languages of a queued resource, and 2 keeps them.
struct TModeCase {
  const char* Name;
  int Mode;
};

// Each of the five fixtures is combined with each of the three modes, so the test runs 15 times.
class WriterModeCase : public PeResourceTest, public ::testing::WithParamInterface<std::tuple<const char*, TModeCase>> {};

// Dialog 100 (or the file's first resource) queued anew in 1036, and a resource added twice.
TEST_P(WriterModeCase, OutputHoldsTheExpectedResources) {
  const auto& [FixtureName, Case] = GetParam();
  const AnsiString File = Copy(FixtureName);
  // Taken before the writer changes the file, because the expected result is derived from it.
  const TResourceMap Before = ResourcesOf(File);
  ASSERT_FALSE(Before.empty());
  TResourceValue Type = ResId(5), Name = ResId(100);
  // A fixture without dialog 100 in 1033 falls back to the first resource in its tree, so that
  // each mode meets a resource that already exists. The module is local to this block and is gone
  // before the file is updated.
  if (!Before.count({"5", "100", 1033})) {
    const pe::TPeModule Module(File);
    Type = FromPeResId(Module.Tree().Types[0].Id);
    Name = FromPeResId(Module.Tree().Types[0].Names[0].Id);
  }
  TWinResourceWriter Writer;
  Writer.FileName = File;
  TMemoryStream New(std::string("new dialog"));
  Writer.AddResource(Type, Name, New, 1036);
  TMemoryStream First(std::string("first")), Second(std::string("second"));
  // Type, name and language are the same as in the call before, so the later data has to win.
  Writer.AddResource(ResName("EXTRA"), ResId(7), First, 0);
  Writer.AddResource(ResName("EXTRA"), ResId(7), Second, 0);
  ASSERT_TRUE(Writer.Apply(Case.Mode)) << WideToUtf8(Writer.GetLastErrorText());

  TResourceMap Expected;
  if (Case.Mode != 0) Expected = Before;
  // Every language of the replaced resource goes, even an old 1036, which is added again after the
  // loop with the new data. erase returns the next iterator, so the loop itself must not advance.
  if (Case.Mode == 1)
    for (auto It = Expected.begin(); It != Expected.end();)
      It = std::get<0>(It->first) == Key(Type) && std::get<1>(It->first) == Key(Name) ? Expected.erase(It) : std::next(It);
  Expected[{Key(Type), Key(Name), 1036}] = "new dialog";
  Expected[{"'EXTRA'", "7", 0}] = "second";
  EXPECT_EQ(ResourcesOf(File), Expected);

  // The peer reads the same resources, finds no fault in the headers and the same checksum.
  const TProcessResult Peer = RunProcess({"/usr/bin/python3",
                                          {(fs::path(QL_PE_FIXTURES) / "pe_peer_dump.py").string(), "pefile", File},
                                          {}, true, true});
  // The comparison with our own reader has already run, so a missing pefile skips only the second
  // opinion.
  if (Peer.ExitCode != 0 && Peer.ErrorOutput.find("No module named 'pefile'") != std::string::npos)
    GTEST_SKIP() << "python3-pefile is not installed (scripts/install-deps.sh installs it)";
  ASSERT_EQ(Peer.ExitCode, 0) << Peer.ErrorOutput;
  size_t Lines = 0;
  // The newline in the pattern ties a match to the start of a line, so the same letters inside
  // other text are not counted.
  for (size_t At = Peer.Output.find("\nres "); At != std::string::npos; At = Peer.Output.find("\nres ", At + 1)) ++Lines;
  EXPECT_EQ(Lines, Expected.size());
  EXPECT_EQ(Peer.Output.find("warning "), std::string::npos) << Peer.Output;
  const std::string Bytes = ReadBytes(File);
  // The checksum stored in the file's header must equal the one that the script prints.
  EXPECT_NE(Peer.Output.find("checksum " + std::to_string(pe::Get32(Bytes, pe::CheckSumOffset(pe::TPeImage(Bytes))))),
            std::string::npos);
}

// These names become part of the test names, so they have to stay distinct.
const TModeCase ModeCases[] = {{"DeleteExisting", 0}, {"RemoveOtherLanguages", 1}, {"KeepOtherLanguages", 2}};
const char* const WriterFixtures[] = {"app32.exe", "app64.dll", "signed32.exe", "delphi32.exe", "wince.exe"};

INSTANTIATE_TEST_SUITE_P(Fixtures, WriterModeCase,
                         ::testing::Combine(::testing::ValuesIn(WriterFixtures), ::testing::ValuesIn(ModeCases)),
                         [](const auto& Info) {
                           std::string Name = std::string(std::get<1>(Info.param).Name) + "_" + std::get<0>(Info.param);
                           // Test names may hold only letters, digits and underscores, so
                           // app32.exe in mode 0 becomes DeleteExisting_app32_exe. isalnum is
                           // undefined for negative values, hence the cast to unsigned char.
                           for (char& C : Name)
                             if (!isalnum(static_cast<unsigned char>(C))) C = '_';
                           return Name;
                         });

TEST_F(PeResourceTest, WriterLeavesAFileItCannotUpdate) {
  WriteBytes(Folder / "text.exe", "This is no program.");
  TWinResourceWriter Writer;
  Writer.FileName = InFolder("text.exe");
  TMemoryStream Data(std::string("x"));
  Writer.AddResource(ResId(6), ResId(1), Data, 1033);
  // Apply reports this failure through its result and the error text and does not throw. The file
  // must keep its bytes.
  EXPECT_FALSE(Writer.Apply(1));
  EXPECT_NE(WideToUtf8(Writer.GetLastErrorText()).find("text.exe"), std::string::npos);
  EXPECT_EQ(ReadBytes(Folder / "text.exe"), "This is no program.");
}

TEST_F(PeResourceTest, CopyResourcesOfFileUnderOneLanguage) {
  const AnsiString Target = Copy("app64.dll");
  // The target's own resources must be gone afterwards, since the expected map is filled from the
  // source alone.
  TWinResourceWriter::CopyResourcesOfFile(PeFixture("delphi32.exe").string(), Target, 1031);
  TResourceMap Expected;
  for (const auto& [Id, Data] : ResourcesOf(PeFixture("delphi32.exe"))) Expected[{std::get<0>(Id), std::get<1>(Id), 1031}] = Data;
  // Copies that differed only in language would merge under 1031. The count also rules out an
  // empty source, for which the comparison would prove little.
  EXPECT_EQ(Expected.size(), 3u);
  EXPECT_EQ(ResourcesOf(Target), Expected);
  EXPECT_THROW(TWinResourceWriter::CopyResourcesOfFile(InFolder("missing.exe"), Target, 0), EInOutError);
}

// ---- file checks and single-resource replacement ------------------------------------------------

struct TCheckCase {
  const char* Name;
  // A function and not a path, because the test's folder is known only when the test runs and some
  // files are made in it.
  std::function<AnsiString(const fs::path& Folder)> File;
  // When this is true, the two flags after it are not looked at.
  bool NotPe;
  bool DotNet;
  bool Vb6;
};

const TCheckCase CheckCases[] = {
    {"DotNet32", [](const fs::path&) { return PeFixture("dotnet32.exe").string(); }, false, true, false},
    {"DotNet64", [](const fs::path&) { return PeFixture("dotnet64.dll").string(); }, false, true, false},
    {"Native32", [](const fs::path&) { return PeFixture("app32.exe").string(); }, false, false, false},
    {"Native64Dll", [](const fs::path&) { return PeFixture("app64.dll").string(); }, false, false, false},
    {"VisualBasic6", [](const fs::path&) { return DataPath("pe/vb6app.exe").string(); }, false, false, true},
    {"TextFile",
     [](const fs::path& Folder) {
       WriteBytes(Folder / "text.exe", "Just text");
       return (Folder / "text.exe").string();
     },
     true, false, false},
    {"TruncatedHeaders",
     [](const fs::path& Folder) {
       // 200 bytes cannot hold the signature, the file header and a PE32 optional header with 16
       // directories, which take 4 + 20 + 224 = 248.
       WriteBytes(Folder / "cut.exe", ReadBytes(PeFixture("app32.exe")).substr(0, 200));
       return (Folder / "cut.exe").string();
     },
     true, false, false},
};

class FileCheckCase : public PeResourceTest, public ::testing::WithParamInterface<TCheckCase> {};

TEST_P(FileCheckCase, Recognised) {
  const AnsiString File = GetParam().File(Folder);
  if (GetParam().NotPe) {
    // The three checks return different things, so each is wrapped in a function without a result
    // and held to the same exception text.
    for (const std::function<void()>& Check : std::vector<std::function<void()>>{
             [&] { IsDotNetAssembly(File); }, [&] { ListImportedDlls(File); }, [&] { IsVb6Binary(File); }}) {
      try {
        Check();
        ADD_FAILURE() << "no error";
      } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), u"This is not a valid PE file");
      }
    }
    return;
  }
  EXPECT_EQ(IsDotNetAssembly(File), GetParam().DotNet);
  EXPECT_EQ(IsVb6Binary(File), GetParam().Vb6);
}

INSTANTIATE_TEST_SUITE_P(Files, FileCheckCase, ::testing::ValuesIn(CheckCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(PeResourceTest, ImportedDllsOfFixtures) {
  EXPECT_EQ(ListImportedDlls(PeFixture("app32.exe").string()), (std::vector<AnsiString>{"KERNEL32.dll"}));
  EXPECT_EQ(ListImportedDlls(DataPath("pe/vb6app.exe").string()),
            (std::vector<AnsiString>{"KERNEL32.dll", "msvbvm60.dll"}));
}

TEST_F(PeResourceTest, ReplaceResourceFromFile) {
  const AnsiString File = Copy("app64.dll");
  // The length is given because the data starts with a NUL, which would otherwise end the string
  // at once: 1 + 8 + 1 bytes make 10.
  WriteBytes(Folder / "embed.bin", std::string("\0embedded\xFF", 10));
  const TResourceMap Before = ResourcesOf(File);
  // The type comes before the name here, so this is number 1 of type EMBED. It is stored under
  // language 0.
  ReplaceResourceFromFile(File, InFolder("embed.bin"), ResName("EMBED"), ResId(1));
  TResourceMap Expected = Before;
  Expected[{"'EMBED'", "1", 0}] = std::string("\0embedded\xFF", 10);
  EXPECT_EQ(ResourcesOf(File), Expected);
  // Again with other bytes: replaced, not added.
  WriteBytes(Folder / "embed.bin", "v2");
  ReplaceResourceFromFile(File, InFolder("embed.bin"), ResName("EMBED"), ResId(1));
  Expected[{"'EMBED'", "1", 0}] = "v2";
  EXPECT_EQ(ResourcesOf(File), Expected);

  EXPECT_THROW(ReplaceResourceFromFile(File, InFolder("missing.bin"), ResId(10), ResId(1)), EFOpenError);
  WriteBytes(Folder / "text.exe", "Just text");
  // A missing source raises EFOpenError above, while a target that is no PE file raises
  // EInOutError and keeps its bytes.
  EXPECT_THROW(ReplaceResourceFromFile(InFolder("text.exe"), InFolder("embed.bin"), ResId(10), ResId(1)), EInOutError);
  EXPECT_EQ(ReadBytes(Folder / "text.exe"), "Just text");
  std::set<std::string> Left;
  // Taken after the failed calls as well as the successful ones, so leftovers of either would
  // show.
  for (const auto& Entry : fs::directory_iterator(Folder)) Left.insert(Entry.path().filename().string());
  EXPECT_EQ(Left, (std::set<std::string>{"app64.dll", "embed.bin", "text.exe"})) << "no temporary file stays";
}

// ---- Delphi class information -------------------------------------------------------------------

TEST_F(PeResourceTest, DelphiParentClasses) {
  TPeFile File;
  File.Open(PeFixture("delphi32.exe").string());
  ASSERT_FALSE(File.SectionData.empty());
  EXPECT_EQ(File.GetParentClassName("TForm2"), "TForm1");
  // The whole chain was read: the second query needs no search.
  ASSERT_NE(File.FindClassInfo("TForm1"), nullptr);
  EXPECT_EQ(File.FindClassInfo("TForm1")->ParentName, "TForm");
  // Without section data there is nothing to search, so the right answers below can come only from
  // the entries that the first query stored.
  File.SectionData.clear();
  EXPECT_EQ(File.GetParentClassName("TForm2"), "TForm1");
  EXPECT_EQ(File.GetParentClassName("TForm1"), "TForm");
  // Opening the file again loads the section data cleared above, which the searches below need.
  File.Open(PeFixture("delphi32.exe").string());
  // The root class gets no entry and its child no parent.
  EXPECT_EQ(File.GetParentClassName("TForm"), "");
  EXPECT_EQ(File.FindClassInfo("TObject"), nullptr);
  EXPECT_EQ(File.GetParentClassName("TPlainOnly"), "") << "only text, not type information";
  EXPECT_EQ(File.GetParentClassName("TStray"), "") << "its parent lies outside the section";
  // An unknown class gives the same empty name as a class without a listed parent, so a caller
  // cannot tell the two apart by this result.
  EXPECT_EQ(File.GetParentClassName("TMissing"), "");
}

TEST_F(PeResourceTest, DelphiClassInfoOfOtherFiles) {
  // The bytes look like a class name with its length, 6 before TForm1, but without PE headers
  // there is no section to find them in.
  WriteBytes(Folder / "text.exe", std::string("\x07\x06TForm1") + std::string(40, '\0'));
  for (const AnsiString& Name : {InFolder("text.exe"), InFolder("missing.exe"), PeFixture("app64.dll").string()}) {
    // A new object for each file, so no class entries carry over from the one before. Open does
    // not throw here, even for the missing file.
    TPeFile File;
    File.Open(Name);
    EXPECT_EQ(File.GetParentClassName("TForm1"), "") << Name;
  }
}

}  // namespace
}  // namespace ql::wintest
