/*
 * Tests how a JBuilder project file leads to the bundles to localize. The fixture lays out a small
 * source tree, each test writes its own project file into it, and the collected file list is
 * compared with the bundles expected; the first test goes on to scan, translate and build. XML
 * projects (.jpx) and text projects (.jpr) follow different rules.
 */
#include "dnjd_test_support.h"
#include "targets/dotnet-java-data/jbuilder_target.h"

namespace ql::dnjdtest {

class JBuilderTarget : public DnjdTest {
 protected:
  // The tree mixes bundles with files that must be left out in some or all tests: a localized
  // copy, a plain class, a bundle beside the source folder and one outside the project.
  void SetUp() override {
    DnjdTest::SetUp();
    WriteBytes(Folder / "proj/src/com/example/Messages.properties", "title=Example\n");
    WriteBytes(Folder / "proj/src/com/example/Messages_fi.properties", "title=Esimerkki\n");
    WriteBytes(Folder / "proj/src/com/example/List.java",
               "package com.example;\npublic class List extends java.util.ListResourceBundle {\n"
               "  static final Object[][] c = {\n    {\"ok\", \"OK\"},\n  };\n"
               "  protected Object[][] getContents() { return c; }\n}\n");
    WriteBytes(Folder / "proj/src/com/example/Plain.java", "package com.example;\npublic class Plain {}\n");
    WriteBytes(Folder / "proj/loose.properties", "loose=Not in the source path\n");
    WriteBytes(Folder / "other/x/Other.properties", "other=Elsewhere\n");
  }
};

TEST_F(JBuilderTarget, CollectsTheBundlesOfAJpxProject) {
  // SourcePath holds folders parted by semicolons; "src" is relative to the project's folder, the
  // other entry is absolute. Other.properties is named nowhere in the project, so it can only come
  // from searching that path.
  WriteBytes(Folder / "proj/project.jpx",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<project>\n"
             "  <property category=\"runtime.0\" name=\"application.class\" value=\"com.example.App\"/>\n"
             "  <property category=\"sys\" name=\"SourcePath\" value=\"src;" + (Folder / "other").string() + "\"/>\n"
             "  <file path=\"src/com/example/Messages.properties\"/>\n"
             "  <file path=\"src/com/example/Plain.java\"/>\n"
             "  <file path=\"src/com/example/List.java\"/>\n"
             "</project>\n");
  auto Document = NewDocument({"fi"});
  TJBuilderTarget* Target = AddTarget<TJBuilderTarget>(*Document, InFolder("proj/project.jpx"));
  // The main class and the bundle list are available before any scan.
  EXPECT_EQ(Target->GetMainClass(), "com.example.App");
  EXPECT_EQ(Target->CollectBundleFiles(),
            (std::vector<AnsiString>{InFolder("proj/src/com/example/Messages.properties"),
                                     InFolder("proj/src/com/example/List.java"), InFolder("other/x/Other.properties")}))
      << "named once though found twice; no plain source, no localized file, nothing outside the source path";

  ScanAll(*Document);
  EXPECT_TRUE(Errors().empty());
  // Nodes are named by their path relative to the project's folder, with backslashes, hence the
  // leading ".." for the bundle outside it.
  EXPECT_EQ(Dump(*Target),
            "..\\other\\x\\Other.properties|other|Elsewhere\n"
            "src\\com\\example\\List.java|ok|OK\n"
            "src\\com\\example\\Messages.properties|title|Example\n");
  EXPECT_EQ(Target->GetKindName(), "JBuilder project file");

  // The build replaces the old "Esimerkki" in Messages_fi.properties. The row of Other.properties
  // stays untranslated, so its localized bundle has nothing to hold.
  Translate(FindRow(*Target, u"title"), 0, u"Otsikko");
  BuildDocument(*Document, Target, 0);
  EXPECT_EQ(ReadBytes(Folder / "proj/src/com/example/Messages_fi.properties"), "title=Otsikko\n");
  EXPECT_EQ(ReadBytes(Folder / "other/x/Other_fi.properties"), "") << "a difference bundle without differences";
}

TEST_F(JBuilderTarget, ProjectWithoutSourcePathSearchesItsOwnFolder) {
  WriteBytes(Folder / "proj/project.jpx", "<?xml version=\"1.0\"?>\n<project/>\n");
  auto Document = NewDocument({});
  TJBuilderTarget* Target = AddTarget<TJBuilderTarget>(*Document, InFolder("proj/project.jpx"));
  EXPECT_EQ(Target->GetMainClass(), "");
  // List.java is a bundle inside the searched folder and yet is not expected: the search brings in
  // property files, while a Java source has to be named by the project, as in the test above.
  EXPECT_EQ(Target->CollectBundleFiles(), (std::vector<AnsiString>{InFolder("proj/loose.properties"),
                                                                   InFolder("proj/src/com/example/Messages.properties")}));
}

TEST_F(JBuilderTarget, TextProjectsNameBundlesOnHashLines) {
  // Only lines that begin with a hash sign name files, so file.3 is passed over. Plain.java is
  // named properly but is no bundle.
  WriteBytes(Folder / "proj/project.jpr",
             "#Borland JBuilder project\n"
             "#file.1=src/com/example/Messages.properties\n"
             "#file.2=src/com/example/Plain.java\n"
             "file.3=loose.properties\n");
  auto Document = NewDocument({});
  TJBuilderTarget* Target = AddTarget<TJBuilderTarget>(*Document, InFolder("proj/project.jpr"));
  EXPECT_EQ(Target->GetMainClass(), "");
  // The absence of loose.properties also shows that, unlike the XML project without a source path,
  // this one does not search its own folder.
  EXPECT_EQ(Target->CollectBundleFiles(), (std::vector<AnsiString>{InFolder("proj/src/com/example/Messages.properties")}));
}

}  // namespace ql::dnjdtest
