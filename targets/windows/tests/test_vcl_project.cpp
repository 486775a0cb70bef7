// The ancestors of inherited forms worked out from small hand-made Delphi project trees: the
// project's units, its search path, the tool's library path; the kind a project file names.
#include "vcl_vb_test_support.h"

#include "core/xml_file.h"
#include "document/targets.h"
#include "platform/settings_store.h"
#include "targets/windows/vcl_project.h"

namespace ql::vclvbtest {

// Exercises, on small trees written to disk, how a project's kind is chosen and how its inherited
// forms find their ancestors. A full run sets the project file name, which fixes the kind,
// registers forms with their inherited flag, then resolves ancestors, which moves each linked form
// below its ancestor. Class scanning and search path loading are also tested on their own. The
// settings store holds the library paths and is shared between tests, so it is reset after each
// one.
class VclProject : public VclVbTest {
 protected:
  void TearDown() override {
    ResetSettingsStore();
    VclVbTest::TearDown();
  }
  AnsiString InFolder(const std::string& Name) const { return (Folder / Name).string(); }
  // A unit and its form file.
  void WriteForm(const std::string& Unit, const std::string& Declarations) {
    // The heading says X whatever the file is called, so lookups here rest on file names and class
    // declarations. Callers supply their own indentation and line breaks between classes.
    WriteBytes(Folder / (Unit + ".pas"), "unit X;\r\ninterface\r\ntype\r\n" + Declarations + "\r\nimplementation\r\nend.\r\n");
    // The stub content is enough because ancestors are read from the unit; the form file only has
    // to exist beside it.
    WriteBytes(Folder / (Unit + ".dfm"), "object\r\n");
  }
  // Gives "-" both for an unknown form and for a form without ancestor, so a test that cares about
  // the difference must also check the form itself.
  static AnsiString AncestorOf(const ql::TVclProject& Project, const char* Name) {
    const TVclProjectForm* Form = Project.FindForm(Name);
    return Form && Form->GetAncestor() ? Form->GetAncestor()->Name : AnsiString("-");
  }
};

TEST_F(VclProject, KindFollowsTheExtensionAndTheVersionTheProjectNames) {
  const char* Bpr = "<?xml version='1.0'?>\r\n<PROJECT>\r\n  <MACROS>\r\n    <VERSION value=\"%s\"/>\r\n  </MACROS>\r\n</PROJECT>\r\n";
  struct TRow {
    const char* Case;
    const char* File;
    // Null writes no companion file at all, while an empty string writes one whose version is
    // blank; both must fall back to a default kind.
    const char* Companion;  // the ".dof" of a ".dpr", the VERSION macro of a ".bpr"
    uint8_t Kind;
  };
  // For a ".dpr" only 6.0 selects Delphi 6; a missing, blank or other version gives Delphi 7. For
  // a ".bpr" the middle part decides, so BCB.05.03 gives 5, and a blank version gives 6.
  const TRow Rows[] = {
      {"dpr without options", "a.dpr", nullptr, vpkDelphi7},
      {"dof version 6", "b.dpr", "6.0", vpkDelphi6},
      {"dof version 7", "c.dpr", "7.0", vpkDelphi7},
      {"dof other version", "d.dpr", "5", vpkDelphi7},
      {"dof empty version", "e.dpr", "", vpkDelphi7},
      {"bpr version 5", "f.bpr", "BCB.05.03", vpkCBuilder5},
      {"bpr version 6", "g.bpr", "BCB.06.00", vpkCBuilder6},
      {"bpr empty version", "h.bpr", "", vpkCBuilder6},
      {"bdsproj", "i.BDSPROJ", nullptr, vpkBds},
      {"other", "j.txt", nullptr, vpkUnknown},
  };
  for (const TRow& Row : Rows) {
    const std::string Ext = fs::path(Row.File).extension().string();
    // A ".bpr" carries its version itself, whereas a ".dpr" takes it from the ".dof" beside it.
    // The ".dpr" is never written here, so finding the kind must not require it.
    if (Ext == ".bpr") {
      char Text[512];
      std::snprintf(Text, sizeof Text, Bpr, Row.Companion);
      WriteBytes(Folder / Row.File, Text);
    } else if (Row.Companion) {
      WriteBytes(Folder / ChangeStoredFileExt(Row.File, ".dof"), std::string("[FileVersion]\r\nVersion=") + Row.Companion + "\r\n");
    }
    ql::TVclProject Project;
    Project.SetFileName(InFolder(Row.File));
    EXPECT_EQ(Project.GetKind(), Row.Kind) << Row.Case;
  }
  ql::TVclProject Bds;
  Bds.SetFileName(InFolder("i.BDSPROJ"));
  EXPECT_EQ(StoredFileName(Bds.GetProjectFileName()), "i.dpr") << "read through the Delphi project of that name";

  // A version that is present but not numeric must raise an error instead of falling back as a
  // blank one does. The undefined entity in the last file makes the XML itself unreadable, hence
  // the different exception.
  WriteBytes(Folder / "bad.dof", "[FileVersion]\r\nVersion=x.1\r\n");
  WriteBytes(Folder / "bad.bpr", "<PROJECT><MACROS><VERSION value=\"BCB.six.00\"/></MACROS></PROJECT>");
  WriteBytes(Folder / "broken.bpr", "<PROJECT>&bogus;<MACROS/></PROJECT>");
  ql::TVclProject Bad;
  EXPECT_THROW(Bad.SetFileName(InFolder("bad.dpr")), EConvertError);
  EXPECT_THROW(Bad.SetFileName(InFolder("bad.bpr")), EConvertError);
  EXPECT_THROW(Bad.SetFileName(InFolder("broken.bpr")), XMLException);
}

TEST_F(VclProject, ClassDeclarationsOfAUnit) {
  struct TRow {
    const char* Case;
    const char* Text;
    std::vector<std::pair<AnsiString, AnsiString>> Classes;
  };
  // The ancestor is the whole text between the parentheses with outer blanks trimmed: a unit
  // prefix stays, and so does an interface list, as in "TForm1, IFoo".
  const TRow Rows[] = {
      {"frame and form", "  TFrame1 = class(TFrame)\r\n  end;\r\n  TMyForm = class(TBaseForm)\r\n",
       {{"TFrame1", "TFrame"}, {"TMyForm", "TBaseForm"}}},
      {"no blanks", "TForm1=class(TForm)", {{"TForm1", "TForm"}}},
      {"unindented after a line break", "type\nTForm1 = class ( Forms.TForm )", {{"TForm1", "Forms.TForm"}}},
      {"interfaces: the last parenthesis", "  TForm2 = class(TForm1, IFoo)", {{"TForm2", "TForm1, IFoo"}}},
      {"no equals sign", "  x : class(TForm)", {}},
      {"no parenthesis to the end", "  TFoo = class", {}},
      {"at the start of the text", "= class(TForm)", {}},
      {"subclass is no declaration", "TSubclass = record end; y = subclass(x)", {}},
  };
  for (const TRow& Row : Rows) {
    std::vector<std::pair<AnsiString, AnsiString>> Found;
    // Flattened to pairs so that one comparison covers the number of classes, their order and both
    // names.
    for (const TPascalClass& Class : FindPascalClasses(Row.Text)) Found.emplace_back(Class.Name, Class.Ancestor);
    EXPECT_EQ(Found, Row.Classes) << Row.Case;
  }
}

TEST_F(VclProject, SearchPathCollectsTheFormsOfExistingFolders) {
  // The project sits one level down, so "..\COMMON" reaches the Common folder only if entries are
  // resolved against the project's folder.
  WriteBytes(Folder / "proj/App.dpr", "program App;\r\n");
  // The form and its unit differ in case, as do the folders and their entries in the path below,
  // so matching must ignore case even where the file system does not.
  WriteBytes(Folder / "Common/Base.dfm", "x");
  WriteBytes(Folder / "Common/base.pas", "type\r\n  TBaseForm = class(TForm)\r\n  end;\r\n  TBaseFrame = class(TFrame)\r\n");
  WriteBytes(Folder / "Common/Lonely.DFM", "x");  // no unit: a form file without classes
  WriteBytes(Folder / "proj/sub/Frames.dfm", "x");
  WriteBytes(Folder / "proj/sub/Frames.pas", "  TFrame1 = class(TBaseFrame)\r\n");
  WriteBytes(Folder / "proj/sub/Notes.txt", "  TNot = class(TForm)\r\n");
  const fs::path Current = fs::current_path();

  TVclSearchPath Path;
  Path.FileName = InFolder("proj/App.dpr");
  // Only "..\COMMON" and "SUB" name existing folders; the macro entry, the empty one and "Missing"
  // must add no forms and raise no error.
  Path.Load("$(DELPHI)\\Lib;;..\\COMMON;Missing;SUB");
  EXPECT_EQ(fs::current_path(), Current) << "the working folder never changes";
  // Base, Lonely and Frames, in the order of the path's folders. Names keep the folder as the path
  // spells it, followed by the file's own spelling.
  ASSERT_EQ(Path.GetFormFileCount(), 3);
  EXPECT_EQ(Path.GetFormFile(0)->FileName, "..\\COMMON\\Base.dfm");
  EXPECT_EQ(Path.GetFormFile(2)->FileName, "SUB\\Frames.dfm");
  // Two classes come from Base and one from Frames; Lonely adds a form file but no class.
  ASSERT_EQ(Path.GetClassCount(), 3);
  EXPECT_EQ(Path.FindClass("tbaseform")->AncestorClassName, "TForm");
  EXPECT_EQ(Path.FindClass("TFrame1")->AncestorClassName, "TBaseFrame");
  EXPECT_EQ(Path.FindClass("TNot"), nullptr) << "only the units of forms are read";
  EXPECT_TRUE(StoredFileExists(Path.FindClass("TFrame1")->UnitFile));

  Path.Load("");
  EXPECT_EQ(Path.GetFormFileCount(), 0);
  EXPECT_EQ(Path.GetClassCount(), 0) << "every load starts afresh";
}

TEST_F(VclProject, AncestorsComeFromTheProjectThenItsSearchPathThenTheLibraryPath) {
  WriteBytes(Folder / "App.dpr",
             "program App;\r\nuses\r\n  Forms,\r\n  Main in 'Main.pas' {MainForm},\r\n"
             "  Child in 'Child.pas' {ChildForm};\r\n");
  // The version does double duty: it sets the kind and picks which library key is read later.
  WriteBytes(Folder / "App.dof", "[FileVersion]\r\nVersion=6.0\r\n[Directories]\r\nSearchPath=shared\r\n");
  WriteForm("Main", "  TMainForm = class(TBaseForm)");
  WriteForm("Child", "  TChildForm = class(TMainForm)");
  WriteBytes(Folder / "shared/Base.dfm", "x");
  // The second TChildForm is a decoy: taking it over the project's own declaration would lose the
  // link to TMainForm.
  WriteBytes(Folder / "shared/Base.pas", "  TBaseForm = class(TRootForm)\r\n  TChildForm = class(TOther)\r\n");
  WriteBytes(Folder / "lib/Root.dfm", "x");
  WriteBytes(Folder / "lib/Root.pas", "  TRootForm = class(TForm)\r\n  TLoose = class(TRootForm)\r\n");
  SettingsStore().WriteString("HKEY_CURRENT_USER\\Software\\Borland\\Delphi\\6.0\\Library", "Search Path",
                              "$(DELPHI)\\Lib;" + InFolder("lib"));
  // Reading this key by mistake would leave TLoose without an ancestor.
  SettingsStore().WriteString("HKEY_CURRENT_USER\\Software\\Borland\\Delphi\\7.0\\Library", "Search Path", "nothing");

  ql::TVclProject Project;
  Project.SetFileName(InFolder("App.dpr"));
  EXPECT_EQ(Project.GetKind(), vpkDelphi6);
  // Registered as the form folder does: the inherited flag from the form stream.
  Project.AddForm("TRootForm", false);
  Project.AddForm("TBaseForm", true);
  Project.AddForm("TMainForm", true);
  Project.AddForm("TChildForm", true);
  Project.AddForm("TLoose", true);
  // Flagged as inherited but declared in no unit, so it must stay unlinked without an error.
  Project.AddForm("TOrphan", true);
  Project.ResolveAncestors();

  EXPECT_EQ(AncestorOf(Project, "TChildForm"), "TMainForm") << "from the project; the search path is not asked again";
  EXPECT_EQ(AncestorOf(Project, "TMainForm"), "TBaseForm") << "from the project's unit";
  EXPECT_EQ(AncestorOf(Project, "tbaseform"), "TRootForm") << "from the project's search path";
  EXPECT_EQ(AncestorOf(Project, "TLoose"), "TRootForm") << "from the tool's library path of version 6";
  EXPECT_EQ(AncestorOf(Project, "TOrphan"), "-");
  // Six forms were registered and four linked below an ancestor, which leaves two at the top
  // level.
  ASSERT_EQ(Project.GetFormCount(), 2);
  EXPECT_EQ(Project.GetForm(0)->Name, "TRootForm");
  EXPECT_EQ(Project.GetForm(1)->Name, "TOrphan");
  EXPECT_EQ(Project.FindForm("TChildForm")->GetAncestor(), Project.FindForm("TMainForm")) << "found among descendants";
  EXPECT_EQ(Project.FindForm("TMissing"), nullptr);
}

TEST_F(VclProject, SearchPathLinksFromTheLastFormToTheFirst) {
  // Forms are linked from the last registered to the first: a form registered after its
  // descendant is linked first, so the descendant finds it below its own ancestor.
  WriteBytes(Folder / "App.dpr", "program App;\r\nuses\r\n  Forms;\r\n");
  WriteBytes(Folder / "App.dof", "[Directories]\r\nSearchPath=.\r\n");
  // The project file does not list this unit, so its classes can be found only through the search
  // path entry ".", the project's own folder.
  WriteForm("Units", "  TB = class(TA)\r\n  TC = class(TB)\r\n  TSelf = class(TSelf)\r\n");
  ql::TVclProject Project;
  Project.SetFileName(InFolder("App.dpr"));
  Project.AddForm("TA", false);
  Project.AddForm("TC", true);
  Project.AddForm("TB", true);
  Project.AddForm("TSelf", true);
  Project.ResolveAncestors();
  EXPECT_EQ(AncestorOf(Project, "TB"), "TA");
  EXPECT_EQ(AncestorOf(Project, "TC"), "TB");
  EXPECT_EQ(AncestorOf(Project, "TSelf"), "-") << "a form is never its own ancestor";
  // TSelf stays unlinked, TB goes below TA, then TC below TB, so of four forms only TA and TSelf
  // remain at the top.
  EXPECT_EQ(Project.GetFormCount(), 2);
}

TEST_F(VclProject, BdsProjectReadsItsDelphiProjectAndTheBdsLibraryPath) {
  WriteBytes(Folder / "App.bdsproj", "<BorlandProject/>");
  // The heading is "library" here, and the units must still be read as for a program.
  WriteBytes(Folder / "App.dpr", "library App;\r\nuses\r\n  Forms;\r\n");
  WriteBytes(Folder / "bds/Base.dfm", "x");
  WriteBytes(Folder / "bds/Base.pas", "TDerived = class(TBase)");
  // This kind takes its library path from the BDS key, not from a Delphi one; nothing else leads
  // to the folder with TDerived.
  SettingsStore().WriteString("HKEY_CURRENT_USER\\Software\\Borland\\BDS\\2.0\\Library", "Search Path", InFolder("bds"));
  ql::TVclProject Project;
  Project.SetFileName(InFolder("App.bdsproj"));
  Project.AddForm("TBase", false);
  Project.AddForm("TDerived", true);
  Project.ResolveAncestors();
  EXPECT_EQ(AncestorOf(Project, "TDerived"), "TBase");

  ql::TVclProject Missing;
  // Setting the name succeeds although neither file exists; the failure comes only when resolving
  // has to read the ".dpr".
  Missing.SetFileName(InFolder("None.bdsproj"));
  EXPECT_THROW(Missing.ResolveAncestors(), Exception) << "the Delphi project must exist";
}

}  // namespace ql::vclvbtest
