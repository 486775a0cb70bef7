// Delphi, C++Builder and ReportBuilder targets as projects store them: a hand-written project
// with nested and inherited forms loads and saves back unchanged, inherited forms find their
// ancestors, merged forms show their menus, and the form options read and write at and away
// from their defaults.
#include "vcl_vb_test_support.h"

#include "core/streams.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/rows.h"
#include "forms/rad_menus.h"
#include "targets/windows/rb_target.h"
#include "targets/windows/vcl_form.h"
#include "targets/windows/vcl_nodes.h"
#include "targets/windows/vcl_target.h"

namespace ql::vclvbtest {

namespace {

// Looks through the document's direct nodes only and returns the first target whose kind name
// matches exactly, or nullptr. The target belongs to the document, so the TRoundTrip it came from
// has to stay alive while the pointer is used.
TTarget* FindTarget(const TDocument& Document, const char* Kind) {
  for (int I = 0; I < Document.GetNodeCount(); ++I)
    if (auto* Target = dynamic_cast<TTarget*>(Document.GetNode(I)); Target && Target->GetKindName() == Kind)
      return Target;
  return nullptr;
}

}  // namespace

class VclProjects : public VclVbTest {};

TEST_F(VclProjects, EveryKindLoadsAndSavesBackUnchanged) {
  const TRoundTrip R = LoadAndSave(DataPath("projects/vcl_kinds.qpr"));
  EXPECT_EQ(R.Saved, R.Original);
  for (const char* Kind : {"Delphi binary file", "C++Builder binary file", "ReportBuilder file"})
    EXPECT_NE(FindTarget(*R.Document, Kind), nullptr) << Kind;
}

TEST_F(VclProjects, SampleProjectLoadsAndSavesBackUnchanged) {
  // The examples folder is reached by climbing four levels from the test data; lexically_normal
  // folds the ".." parts as text, without asking the disk.
  const fs::path Examples = (fs::path(QL_TEST_DATA) / ".." / ".." / ".." / ".." / "examples").lexically_normal();
  const TRoundTrip R = LoadAndSave(Examples / "vcl_vb.qpr");
  EXPECT_EQ(R.Saved, R.Original);
  EXPECT_EQ(R.Document->GetNodeCount(), 7);
}

TEST_F(VclProjects, StoredAttributesAndDefaults) {
  const TRoundTrip R = LoadAndSave(DataPath("projects/vcl_kinds.qpr"));
  auto* Delphi = dynamic_cast<TDelphiBinaryTarget*>(FindTarget(*R.Document, "Delphi binary file"));
  auto* CBuilder = dynamic_cast<TCBuilderBinaryTarget*>(FindTarget(*R.Document, "C++Builder binary file"));
  ASSERT_NE(Delphi, nullptr);
  ASSERT_NE(CBuilder, nullptr);
  // The defaults are foScanImages with foSetBiDi, as the first case of FormOptionsReadAndWrite
  // shows, so foScanImages alone means the project's stored value for setbidi was read as off.
  EXPECT_EQ(Delphi->GetFormOptions(), foScanImages);
  EXPECT_EQ(Delphi->GetScaling(), vsScaleForm);
  EXPECT_TRUE(Delphi->GetOutputItems() == TOutputItems{oiResourceFile}) << "resource DLLs by default";
  EXPECT_EQ(CBuilder->GetFormOptions(), foScanImages | foSetBiDi | foMirrorForms);
  EXPECT_TRUE(CBuilder->GetOutputItems() == TOutputItems{oiLocalizedFile});
  EXPECT_EQ(Delphi->GetMappingPlatform(), 1);
  EXPECT_TRUE(Delphi->HasVclForms());
  // The form model hangs below the node: the Forms folder, its first form node, then that node's
  // root element. ScaledMet and TextHeight are filled in while the form is loaded.
  auto* Form = dynamic_cast<TVclForm*>(Delphi->FindNode(u"Forms", nullptr, false)->GetNode(0)->GetRootElement());
  ASSERT_NE(Form, nullptr);
  EXPECT_TRUE(Form->ScaledMet);
  EXPECT_EQ(Form->TextHeight, 13);
}

// One pass through ReadFormOptions and then WriteFormOptions. Before matters because a missing or
// unknown scaling leaves the caller's value as it was.
struct TFormOptionsCase {
  const char* Name;
  const char16_t* Attributes;  // as read
  TVclScaling Before;          // the scaling held before reading
  uint8_t Options;
  TVclScaling Scaling;
  const char16_t* Written;  // the attributes written back
};

TEST_F(VclProjects, FormOptionsReadAndWrite) {
  // The value vsSetScaledFalse is the one that is not written. That is why olderCheckScaled, which
  // turns vsScaleForm into it through checkscaled="1", writes nothing back, while
  // missingScalingKeeps writes the vsNone it was given.
  const TFormOptionsCase Cases[] = {
      {"defaults", u"", vsSetScaledFalse, foScanImages | foSetBiDi, vsSetScaledFalse, u""},
      {"allChanged", u"scanimages=\"0\" setbidi=\"0\" mirrorforms=\"1\" scaling=\"vsNone\"", vsSetScaledFalse,
       foMirrorForms, vsNone, u" scanimages=\"0\" setbidi=\"0\" mirrorforms=\"1\" scaling=\"vsNone\""},
      {"scalingByAnyCase", u"scaling=\"VSSCALEFORM\"", vsSetScaledFalse, foScanImages | foSetBiDi, vsScaleForm,
       u" scaling=\"vsScaleForm\""},
      {"olderCheckScaled", u"checkscaled=\"1\"", vsScaleForm, foScanImages | foSetBiDi, vsSetScaledFalse, u""},
      {"missingScalingKeeps", u"", vsNone, foScanImages | foSetBiDi, vsNone, u" scaling=\"vsNone\""},
      {"unknownScalingKeeps", u"scaling=\"vsOther\"", vsScaleForm, foScanImages | foSetBiDi, vsScaleForm,
       u" scaling=\"vsScaleForm\""},
  };
  for (const TFormOptionsCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TQlXmlFile Xml;
    // The attribute text is wrapped in an element so that the real parser produces the attributes
    // handed to ReadFormOptions.
    TMemoryStream In(WideToUtf8(WideString(u"<t ") + C.Attributes + u"/>"));
    Xml.LoadFromStream(In);
    const TQlXmlTag* Tag = Xml.Root();
    ASSERT_NE(Tag, nullptr);
    // Starting from 0 shows that the default bits are set by ReadFormOptions and are not left over
    // from the caller.
    uint8_t Options = 0;
    TVclScaling Scaling = C.Before;
    TVclBinaryTarget::ReadFormOptions(Tag->Attributes(), Options, Scaling);
    EXPECT_EQ(Options, C.Options);
    EXPECT_EQ(Scaling, C.Scaling);
    TQlXmlAttributes Written;
    TVclBinaryTarget::WriteFormOptions(Written, Options, Scaling);
    // Every attribute is written with a blank before it, so the expected texts begin with one
    // unless nothing is written.
    EXPECT_EQ(Written.GetAttributesText({}, {}, TQlXmlEntities()), C.Written);
  }
}

TEST_F(VclProjects, InheritedFormFindsItsAncestorNode) {
  const TRoundTrip R = LoadAndSave(DataPath("projects/vcl_kinds.qpr"));
  TNode* Forms = FindTarget(*R.Document, "Delphi binary file")->FindNode(u"Forms", nullptr, false);
  auto* Base = dynamic_cast<TVclFormNode*>(Forms->FindNode(u"TFORM1", nullptr, false));
  auto* Derived = dynamic_cast<TVclFormNode*>(Forms->FindNode(u"TFORM2", nullptr, false));
  ASSERT_NE(Base, nullptr);
  ASSERT_NE(Derived, nullptr);
  EXPECT_FALSE(Base->IsInherited());
  EXPECT_TRUE(Derived->IsInherited());
  EXPECT_EQ(Derived->GetAncestorNode(), Base);
  EXPECT_EQ(Base->GetDescendants(), std::vector<TVclFormNode*>{Derived});
  EXPECT_EQ(Derived->GetImage(), "FormInherited");
  EXPECT_EQ(Base->GetImage(), "Form");

  // Freeing the ancestor leaves no dangling link behind.
  Base->SetParent(nullptr);
  // Detached from its parent first, so that the tree no longer frees the node and this is its only
  // deletion.
  delete Base;
  EXPECT_EQ(Derived->GetAncestorNode(), nullptr);
}

TEST_F(VclProjects, RowsTakeTheFormNodeAndComponentPath) {
  const TRoundTrip R = LoadAndSave(DataPath("projects/vcl_kinds.qpr"));
  TNode* Forms = FindTarget(*R.Document, "Delphi binary file")->FindNode(u"Forms", nullptr, false);
  TNode* Node = Forms->FindNode(u"TFORM1", nullptr, false);
  std::vector<std::string> Contexts;
  for (int I = 0; I < Node->GetRowCount(); ++I) Contexts.push_back(WideToUtf8(Node->GetRow(I)->GetContextPath()));
  // Sorting makes the check one of which contexts exist, independent of the order of the rows.
  std::sort(Contexts.begin(), Contexts.end());
  // A context joins the target's file, the folder, the form and the chain of components, so Exit1
  // appears below File1, which is below MainMenu1.
  EXPECT_EQ(Contexts, (std::vector<std::string>{"bin\\Project1.exe.Forms.TForm1.Caption",
                                                "bin\\Project1.exe.Forms.TForm1.MainMenu1.File1.Caption",
                                                "bin\\Project1.exe.Forms.TForm1.MainMenu1.File1.Exit1.Caption",
                                                "bin\\Project1.exe.Forms.TForm1.Panel1.Button1.Caption",
                                                "bin\\Project1.exe.Forms.TForm1.Panel1.Caption"}));
}

TEST_F(VclProjects, MergedFormShowsItsMenusOnce) {
  const TRoundTrip R = LoadAndSave(DataPath("projects/vcl_kinds.qpr"));
  TNode* Forms = FindTarget(*R.Document, "Delphi binary file")->FindNode(u"Forms", nullptr, false);
  auto* Node = dynamic_cast<TVclFormNode*>(Forms->FindNode(u"TFORM1", nullptr, false));
  ASSERT_NE(Node, nullptr);
  // Activating adds the menu nodes of a merged form. The second call must find them already there,
  // or the count below would be 2.
  Node->Activate();
  Node->Activate();
  ASSERT_EQ(Node->GetNodeCount(), 1);
  auto* Menu = dynamic_cast<TVclMenuNode*>(Node->GetNode(0));
  ASSERT_NE(Menu, nullptr);
  EXPECT_EQ(Menu->GetNameField(), u"MainMenu1");
  EXPECT_FALSE(Menu->IsStored());
  // The two rows are the menu captions, File1 and Exit1, whose contexts the previous test lists.
  ASSERT_EQ(Menu->GetRowCount(), 2);
  EXPECT_EQ(Menu->GetRow(0)->GetNative()->GetText(), u"&File");
  // Ending the merge takes the menu nodes away again.
  Node->SetMerged(false);
  EXPECT_EQ(Node->GetNodeCount(), 0);
}

TEST_F(VclProjects, DrcFileBesideTheBinaryIsTheDefault) {
  // Two bytes are enough, since this test never scans the binary; only its name and its neighbour
  // matter.
  WriteBytes(Folder / "bin/App.exe", "MZ");
  WriteBytes(Folder / "bin/App.drc", "/* VER150 */\r\n#define X 1\r\n");
  auto Document = QlCreate<TDocument>();
  Document->SetFileName((Folder / "p.qpr").string());
  auto Owned = QlCreate<TDelphiBinaryTarget>();
  TDelphiBinaryTarget* Target = Owned.get();
  Target->SetDocument(Document.get());
  // The document took ownership in SetDocument; without the release the target would be freed
  // twice.
  Owned.release();
  Target->SetFileName((Folder / "bin/App.exe").string());
  EXPECT_EQ(WideToUtf8(Target->GetDrcFileName()), (Folder / "bin/App.drc").string());
  EXPECT_EQ(Target->GetCompilerVersion(), 150);
  TQlXmlAttributes A;
  Target->WriteAttributes(A);
  EXPECT_EQ(A.Find(u"drcfile"), nullptr) << "the default drc file is not written";

  // A drc file without a version define resets the version to 0, so the 150 read from the earlier
  // file does not linger.
  WriteBytes(Folder / "dcu/Other.drc", "no version here\r\n");
  Target->SetDrcFileName(Utf8ToWide((Folder / "dcu/Other.drc").string()));
  EXPECT_EQ(Target->GetCompilerVersion(), 0);
  TQlXmlAttributes B;
  Target->WriteAttributes(B);
  // The path is written relative to the binary's folder, not the project's: from Folder\bin, the
  // file Folder\dcu\Other.drc is ..\dcu\Other.drc.
  EXPECT_EQ(B.ReadString(u"drcfile"), u"..\\dcu\\Other.drc");
}

}  // namespace ql::vclvbtest
