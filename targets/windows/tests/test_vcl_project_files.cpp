// Delphi and C++Builder project files: the binary a project builds and its forms with their
// ancestor classes.
#include "vcl_vb_test_support.h"

#include "document/targets.h"
#include "targets/windows/vcl_project_files.h"

namespace ql::vclvbtest {

// Each test writes small project and source files below Folder, points a project object at the
// project file and reads back the output path, search path or form items. SetFileName does the
// loading, so the files have to be on disk before it is called.
class VclProjectFiles : public VclVbTest {};

TEST_F(VclProjectFiles, DelphiProjectNamesItsBinaryAndForms) {
  WriteBytes(Folder / "proj/Project1.dpr",
             "program Project1;\r\n\r\nuses\r\n  Forms,\r\n"
             "  Unit1 in 'Unit1.pas' {Form1},\r\n"
             "  Unit2 in 'sub\\Unit2.pas' {DataModule2: TDataModule},\r\n"
             "  Helpers in 'Helpers.pas',\r\n"
             "  Unit3 in 'Unit3.pas' {Form3};\r\n\r\n{$R *.res}\r\nbegin\r\nend.\r\n");
  // OutputDir is relative to the project's own folder, proj, so "..\bin" with the program name and
  // ".exe" added gives Folder\bin\Project1.exe.
  WriteBytes(Folder / "proj/Project1.dof", "[Directories]\r\nOutputDir=..\\bin\r\nSearchPath=$(DELPHI)\\Lib;..\\common\r\n");
  WriteBytes(Folder / "proj/Unit1.pas", "unit Unit1;\r\ninterface\r\ntype\r\n  TForm1 = class(TBaseForm)\r\n  end;\r\n");
  // The ancestor stands on the line after the opening parenthesis, so the reader has to cross a
  // line break to find TDataModule.
  WriteBytes(Folder / "proj/sub/Unit2.pas",
             "type\r\n  TDataModule2 = class;\r\n  TDataModule2 = class(\r\n    TDataModule)\r\n  end;\r\n");
  WriteBytes(Folder / "proj/Unit3.pas", "type\r\n  TForm3=class(TForm)\r\n  end;\r\n");

  TDelphiProjectFile Project;
  Project.SetFileName((Folder / "proj/Project1.dpr").string());
  EXPECT_EQ(Project.OutputFile, StoredAbsolutePath("bin\\Project1.exe", Folder.string()));
  EXPECT_EQ(Project.GetSearchPath(), "$(DELPHI)\\Lib;..\\common");
  // An assertion, because the loop below indexes items 0 to 2.
  ASSERT_EQ(Project.GetCount(), 3) << "the unit without a form comment adds no item";
  struct TRow {
    const char* ClassName;
    const char* Ancestor;
  };
  const TRow Rows[] = {{"TForm1", "TBaseForm"},
                       {"TDataModule2", "TDataModule"},  // the forward declaration is passed over
                       {"TForm3", "TForm"}};             // found through "="
  for (int I = 0; I < 3; ++I) {
    EXPECT_EQ(Project.GetItem(I)->ClassName, Rows[I].ClassName);
    EXPECT_EQ(Project.GetItem(I)->AncestorClassName, Rows[I].Ancestor) << Rows[I].ClassName;
  }
  // The project names only the unit; the form file takes the unit's base name, so sub\Unit2.pas
  // gives Unit2.dfm.
  EXPECT_EQ(StoredFileName(Project.GetItem(1)->FormFile), "Unit2.dfm");
  // The lookup ignores case and returns the project's own item, not a copy.
  EXPECT_EQ(Project.FindByClass("tform3"), Project.GetItem(2));
  EXPECT_EQ(Project.FindByClass("TForm9"), nullptr);
}

TEST_F(VclProjectFiles, DelphiLibraryWithoutOptionsIsBuiltBesideTheProject) {
  // The keyword "library" in place of "program" selects the .dll extension. With no Lib.dof there
  // is no OutputDir, so the output stays in the project's folder.
  WriteBytes(Folder / "Lib.dpr", "library Lib;\r\nuses\r\n  SysUtils;\r\n");
  TDelphiProjectFile Project;
  Project.SetFileName((Folder / "Lib.dpr").string());
  EXPECT_EQ(Project.OutputFile, (Folder / "Lib.dll").string());
  EXPECT_EQ(Project.GetCount(), 0);
  EXPECT_EQ(Project.GetSearchPath(), "");
}

TEST_F(VclProjectFiles, MissingFilesRaise) {
  TDelphiProjectFile Project;
  EXPECT_THROW(Project.SetFileName((Folder / "none.dpr").string()), Exception);
  // P.dpr itself exists this time, so the exception can come only from the unit it lists.
  WriteBytes(Folder / "P.dpr", "program P;\r\nuses\r\n  U in 'Missing.pas' {Form1};\r\n");
  EXPECT_THROW(Project.SetFileName((Folder / "P.dpr").string()), Exception) << "a form's unit must open";
}

TEST_F(VclProjectFiles, CBuilderProjectReadsItsMacros) {
  // RESDEPEN is split at blanks, and the double blank before Unit2.dfm must not produce an empty
  // item.
  WriteBytes(Folder / "Project1.bpr",
             "<?xml version='1.0' encoding='utf-8' ?>\r\n<PROJECT>\r\n  <MACROS>\r\n"
             "    <VERSION value=\"BCB.06.00\"/>\r\n    <PROJECT value=\"bin\\Project1.exe\"/>\r\n"
             "    <RESDEPEN value=\"$(RESFILES) Unit1.dfm  Unit2.dfm\"/>\r\n  </MACROS>\r\n</PROJECT>\r\n");
  WriteBytes(Folder / "Unit1.h", "#include <Forms.hpp>\r\nclass TForm1 : public TBaseForm\r\n{\r\n};\r\n");
  // The forward declaration ends in a comment and the real one has no blanks around its colon;
  // both forms must lead to TForm.
  WriteBytes(Folder / "Unit2.h", "class TForm2;  // forward\r\nclass TForm2:public TForm\r\n{\r\n};\r\n");
  TCBuilderProjectFile Project;
  Project.SetFileName((Folder / "Project1.bpr").string());
  EXPECT_EQ(StoredFileName(Project.OutputFile), "Project1.exe");
  ASSERT_EQ(Project.GetCount(), 2) << "the macro reference gives no item";
  EXPECT_EQ(Project.GetItem(0)->AncestorClassName, "TBaseForm");
  EXPECT_EQ(Project.GetItem(1)->AncestorClassName, "TForm");
}

}  // namespace ql::vclvbtest
