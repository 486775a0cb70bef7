// Header checks of PE files: .NET assemblies, imported DLLs, Visual Basic 6 binaries and the
// resource types a binary holds, on images laid out here field by field.
#include "platform/tests/named_pipe.h"
#include "targets/windows/rc_target.h"
#include "targets/windows/win_pe_checks.h"
#include "targets/windows/win_target.h"
#include "win_test_support.h"

namespace ql::wintest {

namespace {

// Lays out small PE images in memory and runs the header checks on them, with two linked binaries
// and a resource script beside them. MakePe turns a TPeSpec into bytes through Put32 and Put16,
// which store little-endian and overwrite in place, so the image must already have its full size.
// The fixture's Place writes such bytes to the test folder and returns the path that the checks
// take. Broken headers are made by patching a good image at a file offset, so the layout in MakePe
// and the offsets in the tests must change together.
void Put16(std::string& Image, size_t At, uint16_t Value) {
  Image[At] = static_cast<char>(Value & 0xFF);
  Image[At + 1] = static_cast<char>(Value >> 8);
}

// The low half goes first, so 0x1000 is stored as the bytes 00 10 00 00.
void Put32(std::string& Image, size_t At, uint32_t Value) {
  Put16(Image, At, static_cast<uint16_t>(Value & 0xFFFF));
  Put16(Image, At + 2, static_cast<uint16_t>(Value >> 16));
}

// Zero or empty members leave their directory entry zero, which means the directory is absent. The
// tests fill this struct by position, so a new member belongs at the end.
struct TPeSpec {
  bool Plus = false;           // PE32+ (magic 0x20B)
  uint32_t ClrRva = 0, ClrSize = 0;
  std::vector<std::string> Imports;
  std::vector<TResourceValue> ResourceTypes;
};

// DOS header, NT headers, one section at RVA 0x1000 (file offset 0x400) holding the import
// descriptors (0x1000), their names (0x1100) and the resource directory (0x1200).
std::string MakePe(const TPeSpec& Spec) {
  // 0x400 bytes of headers and 0x400 of section. The zero filling supplies the NUL after each
  // import name and the empty descriptor that ends the import table.
  std::string Image(0x800, '\0');
  Image[0] = 'M';
  Image[1] = 'Z';
  // The field at 0x3C holds the offset of the NT headers, here right after the 64-byte DOS header.
  Put32(Image, 0x3C, 0x40);
  Image.replace(0x40, 4, std::string("PE\0\0", 4));
  Put16(Image, 0x44, Spec.Plus ? 0x8664 : 0x14C);
  Put16(Image, 0x46, 1);
  // 16 directories of 8 bytes follow 96 bytes of fixed fields in PE32 and 112 in PE32+, hence 224
  // and 240. The section table is found by this size, so a wrong value would misplace it.
  const uint16_t OptionalSize = Spec.Plus ? 240 : 224;
  Put16(Image, 0x54, OptionalSize);
  const size_t Optional = 0x58;
  Put16(Image, Optional, Spec.Plus ? 0x20B : 0x10B);
  Put32(Image, Optional + (Spec.Plus ? 108 : 92), 16);
  const size_t Directories = Optional + (Spec.Plus ? 112 : 96);
  // Directory entry 14 describes the CLR header, which marks a .NET assembly.
  Put32(Image, Directories + 8 * 14, Spec.ClrRva);
  Put32(Image, Directories + 8 * 14 + 4, Spec.ClrSize);
  const size_t Section = Optional + OptionalSize;
  Image.replace(Section, 5, ".data");
  Put32(Image, Section + 8, 0x400);
  Put32(Image, Section + 12, 0x1000);
  Put32(Image, Section + 16, 0x400);
  Put32(Image, Section + 20, 0x400);
  // The section maps RVA 0x1000 to offset 0x400, so 0x1200 lies at 0x600. Only addresses from
  // 0x1000 to 0x13FF have a place in the file.
  auto Raw = [](uint32_t Rva) { return static_cast<size_t>(Rva - 0x1000 + 0x400); };
  if (!Spec.Imports.empty()) {
    Put32(Image, Directories + 8, 0x1000);
    Put32(Image, Directories + 12, static_cast<uint32_t>(20 * (Spec.Imports.size() + 1)));
    uint32_t Name = 0x1100;
    // A descriptor takes 20 bytes and holds its name's address at +12. Eleven imports and the end
    // marker fill 240 of the 256 bytes before the names; a twelfth would push the marker into
    // them.
    for (size_t I = 0; I < Spec.Imports.size(); ++I) {
      Put32(Image, Raw(0x1000) + 20 * I + 12, Name);
      Image.replace(Raw(Name), Spec.Imports[I].size(), Spec.Imports[I]);
      Name += static_cast<uint32_t>(Spec.Imports[I].size() + 1);
    }
  }
  if (!Spec.ResourceTypes.empty()) {
    Put32(Image, Directories + 16, 0x1200);
    Put32(Image, Directories + 20, 0x100);
    const size_t Root = Raw(0x1200);
    uint16_t Named = 0, Numbered = 0;
    // Entries of 8 bytes start 16 bytes into the root, so at most 14 types fit before the names at
    // 0x80.
    size_t Strings = 0x80;  // names from the root's start
    for (size_t I = 0; I < Spec.ResourceTypes.size(); ++I) {
      const TResourceValue& Type = Spec.ResourceTypes[I];
      if (Type.Named) {
        ++Named;
        // The high bit says that the rest is the offset of a name, stored as a 16-bit length and
        // UTF-16 units without a terminator. AVI takes 2 + 6 bytes, so the next name would start
        // at 0x88.
        Put32(Image, Root + 16 + 8 * I, 0x80000000u | static_cast<uint32_t>(Strings));
        Put16(Image, Root + Strings, static_cast<uint16_t>(Type.Name.size()));
        for (size_t C = 0; C < Type.Name.size(); ++C) Put16(Image, Root + Strings + 2 + 2 * C, Type.Name[C]);
        Strings += 2 + 2 * Type.Name.size();
      } else {
        ++Numbered;
        Put32(Image, Root + 16 + 8 * I, Type.Id);
      }
    }
    // The format puts named entries before numbered ones and tells them apart by these counts, so
    // a spec has to give its named types first.
    Put16(Image, Root + 12, Named);
    Put16(Image, Root + 14, Numbered);
  }
  return Image;
}

}  // namespace

class PeChecks : public WinTest {
 protected:
  AnsiString Place(const std::string& Name, const std::string& Bytes) {
    WriteBytes(Folder / Name, Bytes);
    return (Folder / Name).string();
  }
};

// An address alone does not make an assembly, as the row with size 0 shows. In the first two rows
// 0x2008 lies outside the only section, so the expected answer rests on the directory entry and
// not on a readable CLR header.
TEST_F(PeChecks, DotNetAssemblies) {
  struct Row {
    const char* Case;
    TPeSpec Spec;
    bool Assembly;
  } Rows[] = {
      {"32-bit assembly", {false, 0x2008, 0x48, {}, {}}, true},
      {"64-bit assembly", {true, 0x2008, 0x48, {}, {}}, true},
      {"native with empty entry", {false, 0, 0, {}, {}}, false},
      {"address without size", {true, 0x2008, 0, {}, {}}, false},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Case);
    EXPECT_EQ(IsDotNetAssembly(Place("a.dll", MakePe(R.Spec))), R.Assembly);
  }
}

TEST_F(PeChecks, NotAPeFile) {
  struct Row {
    const char* Case;
    std::string Bytes;
  } Rows[] = {
      {"text file", "This is a text file with the extension .exe\r\n"},
      {"empty file", ""},
      {"MZ without NT headers", std::string("MZ") + std::string(62, '\0')},
      {"NT headers beyond the file", [] {
         std::string Image = MakePe({});
         // From 0x7F0 only 16 bytes of the image remain, fewer than the 24 of the signature and
         // the file header.
         Put32(Image, 0x3C, 0x7F0);
         return Image;
       }()},
      {"unknown magic", [] {
         std::string Image = MakePe({});
         // The magic is neither 0x10B nor 0x20B, so the position of the directories cannot be
         // known.
         Put16(Image, 0x58, 0x107);
         return Image;
       }()},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Case);
    const AnsiString File = Place("bad.exe", R.Bytes);
    try {
      IsDotNetAssembly(File);
      ADD_FAILURE() << "no exception";
    } catch (const Exception& E) {
      EXPECT_EQ(E.Message(), u"This is not a valid PE file");
    }
    EXPECT_THROW(ListImportedDlls(File), Exception);
  }
}

// A named pipe named as a binary is refused at once instead of waiting for a writer.
TEST_F(PeChecks, NamedPipeIsRefused) {
  const test::TNamedPipe Pipe;
  ASSERT_FALSE(Pipe.Path().empty()) << "mkfifo failed";
  const AnsiString File = Pipe.Path().string();
  EXPECT_THROW(IsDotNetAssembly(File), EFOpenError);
  EXPECT_THROW(ListImportedDlls(File), EFOpenError);
}

TEST_F(PeChecks, ImportedDllsAndVisualBasic) {
  const AnsiString Vb = Place("vb.exe", MakePe({false, 0, 0, {"MSVBVM60.DLL", "kernel32.dll", "KERNEL32.dll"}, {}}));
  // Names that differ only in case are listed once, here in the spelling met first. The order
  // ignores case too: by byte values MSVBVM60.DLL would come before kernel32.dll.
  EXPECT_EQ(ListImportedDlls(Vb), (std::vector<AnsiString>{"kernel32.dll", "MSVBVM60.DLL"}));
  EXPECT_TRUE(IsVb6Binary(Vb));
  const AnsiString Native = Place("c.exe", MakePe({true, 0, 0, {"user32.dll"}, {}}));
  EXPECT_FALSE(IsVb6Binary(Native));
  EXPECT_TRUE(ListImportedDlls(Place("none.exe", MakePe({}))).empty());
  // A name address outside every section lists nothing for that descriptor.
  std::string Stray = MakePe({false, 0, 0, {"user32.dll"}, {}});
  // Offset 0x400 is RVA 0x1000, where the first descriptor starts, and +12 is its name address.
  Put32(Stray, 0x400 + 12, 0x9000);
  EXPECT_TRUE(ListImportedDlls(Place("stray.exe", Stray)).empty());
}

TEST_F(PeChecks, ResourceTypesOfABinaryAndAScript) {
  const AnsiString Exe = Place("app.exe", MakePe({false, 0, 0, {}, {TResourceValue::Text("AVI"), TResourceValue::Number(4),
                                                                     TResourceValue::Number(6)}}));
  // MakePe lays out only the root directory, so listing the types has to work without names or
  // data below them.
  auto Target = QlCreate<TWindowsResourceBinaryTarget>();
  Target->SetFileName(Exe);
  TWinResourceItems Types;
  Target->ListResourceTypes(Types);
  ASSERT_EQ(Types.Count(), 3);
  EXPECT_TRUE(Types.Items(0)->Matches(TResourceValue::Text("AVI")));
  EXPECT_TRUE(Types.Items(1)->Matches(TResourceValue::Number(4)));
  EXPECT_TRUE(Types.Items(2)->Matches(TResourceValue::Number(6)));

  Target->SetFileName(Place("text.exe", "not a binary"));
  try {
    Target->ListResourceTypes(Types);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& E) {
    EXPECT_NE(E.Message().find(u"is not a valid PE file."), WideString::npos);
  }

  const AnsiString Script = Place("app.rc",
                                  "// MENU in a comment\r\nIDR_MAIN MENU\r\nBEGIN\r\nEND\r\n"
                                  "IDD_A DIALOGEX 0, 0, 10, 10\r\nCAPTION \"STRINGTABLE\"\r\nBEGIN\r\nEND\r\n"
                                  "IDD_B DIALOG 0, 0, 10, 10\r\nBEGIN\r\nEND\r\nSTRINGTABLE\r\nBEGIN\r\nEND\r\n");
  auto Rc = QlCreate<TWinRcTarget>();
  Rc->SetFileName(Script);
  TWinResourceItems ScriptTypes;
  Rc->ListResourceTypes(ScriptTypes);
  // DIALOGEX and DIALOG both count as type 5, and the two dialogs give one entry. The keywords in
  // the comment and in the quoted caption must not add to the list.
  ASSERT_EQ(ScriptTypes.Count(), 3);
  EXPECT_TRUE(ScriptTypes.Items(0)->Matches(TResourceValue::Number(4)));
  EXPECT_TRUE(ScriptTypes.Items(1)->Matches(TResourceValue::Number(5)));
  EXPECT_TRUE(ScriptTypes.Items(2)->Matches(TResourceValue::Number(6)));
}

// Binaries linked by binutils-mingw-w64 (data/pe/make_fixtures.sh).
TEST_F(PeChecks, LinkedBinaries) {
  const AnsiString Vb = DataPath("pe/vb6app.exe").string();
  const AnsiString Dll = DataPath("pe/resources.dll").string();
  EXPECT_EQ(ListImportedDlls(Vb), (std::vector<AnsiString>{"KERNEL32.dll", "msvbvm60.dll"}));
  EXPECT_TRUE(IsVb6Binary(Vb));
  EXPECT_FALSE(IsVb6Binary(Dll));
  EXPECT_FALSE(IsDotNetAssembly(Vb));
  EXPECT_FALSE(IsDotNetAssembly(Dll));
  for (const AnsiString& File : {Vb, Dll}) {
    SCOPED_TRACE(File);
    const std::vector<TResourceValue> Types = ListPeResourceTypes(File);
    // The named type comes first and the numbers follow in ascending order.
    ASSERT_EQ(Types.size(), 3u);
    EXPECT_TRUE(Types[0].Named);
    EXPECT_EQ(Types[0].Name, "AVI");
    EXPECT_EQ(Types[1].Id, 4);
    EXPECT_EQ(Types[2].Id, 6);
  }
}

TEST_F(PeChecks, VisualBasicTargetAcceptsOnlyItsOwnBinaries) {
  Place("vb.exe", MakePe({false, 0, 0, {"msvbvm60.dll"}, {}}));
  auto Target = QlCreate<TVisualBasicBinaryTarget>();
  // For the same existing file, false as the last argument gives a name and true gives none.
  EXPECT_FALSE(Target->GetLocalizedFileName(Utf8ToWide(Folder.string()), u"vb.exe", false).empty());
  EXPECT_TRUE(Target->GetLocalizedFileName(Utf8ToWide(Folder.string()), u"vb.exe", true).empty());
  fs::remove(Folder / "vb.exe");
  // This file exists as well, so it is the missing Visual Basic import that makes the target turn
  // it down.
  Place("c.exe", MakePe({false, 0, 0, {"user32.dll"}, {}}));
  EXPECT_TRUE(Target->GetLocalizedFileName(Utf8ToWide(Folder.string()), u"c.exe", false).empty());
}

}  // namespace ql::wintest
