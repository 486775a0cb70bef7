// The Visual Basic form text read and written in one pass: unchanged forms come back byte for
// byte, parsed pieces keep their white space, control array members take their index, and
// malformed text stops the pass with a message.
#include <gtest/gtest.h>

#include "core/tests/test_file_bytes.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/exceptions.h"
#include "core/streams.h"
#include "core/task.h"
#include "forms/vb_property.h"
#include "targets/windows/vb_stream.h"

namespace ql {
namespace {

namespace fs = std::filesystem;
using testfiles::ReadBytes;
using testfiles::WriteBytes;

fs::path DataPath(const std::string& Name) { return fs::path(QL_TEST_DATA) / Name; }

// Reads a form text the way the form reader does, without components: one line per block and
// per property ("Class Name" / "Name=Value [kind] 'comment"), with a hook that may change values.
struct TWalker {
  // Must outlive the walker. The walker writes only properties and the code section itself; the
  // Begin, End and group lines get to the output through the calls that read them.
  TVbStream& Stream;
  // May be empty, which leaves the values as read. It is not called for properties that refer to a
  // side file.
  std::function<void(TVbProperty&)> Change;
  std::vector<std::string> Seen;
  // Names of the open groups with the innermost last. PropertyOrGroup pushes and pops them in
  // pairs, so the list is empty again between blocks.
  std::vector<std::string> Groups;

  // Reads one block by recursion: the properties come first, then child blocks, then End. The line
  // tests only look ahead. When the text breaks off they are all false, so the next read call
  // throws and no loop runs on forever.
  void Block() {
    WideString ClassName, Name;
    Stream.ReadBegin(ClassName, Name);
    Seen.push_back(WideToUtf8(ClassName) + " " + WideToUtf8(Name));
    while (!Stream.IsBeginOrEndLine()) PropertyOrGroup();
    while (!Stream.IsEndLine()) Block();
    Stream.ReadEnd();
  }

  void PropertyOrGroup() {
    if (Stream.IsBeginPropertyLine()) {
      WideString Group;
      Stream.ReadBeginProperty(Group);
      Groups.push_back(WideToUtf8(Group));
      while (!Stream.IsEndPropertyLine()) PropertyOrGroup();
      Stream.ReadEndProperty();
      Groups.pop_back();
      return;
    }
    // A new object per line, because GroupPath is appended to below and must start empty.
    TVbProperty Property;
    Stream.ReadProperty(Property);
    if (!Stream.HasFileReference()) {
      // Joins the open groups with dots: with A and B open, a member Name becomes "A.B.Name". The
      // full name serves Change and the record; the written line keeps the local name, as the
      // group case of the rebuild test checks.
      for (const std::string& G : Groups) Property.GroupPath += (Property.GroupPath.empty() ? "" : ".") + G;
      if (!Property.GroupPath.empty()) Property.SetName(Property.GroupPath + "." + Property.GetNameField());
      if (Change) Change(Property);
    }
    std::string Line = Property.GetNameField() + "=" + WideToUtf8(Property.Value) + " [" + std::to_string(Property.Kind) + "]";
    if (Stream.HasFileReference()) Line += " file";
    if (!Property.Comment.empty()) Line += " '" + WideToUtf8(Property.Comment);
    Seen.push_back(Line);
    // Every property that was read has to be written again, changed or not, or its line would be
    // missing from the output.
    Stream.WriteProperty(Property);
  }

  // The whole form pass over the text: root block, attribute lines, code section.
  void Form() {
    Block();
    while (Stream.IsAttributeLine() || Stream.IsBlankLine()) Stream.CopyLine();
    // A form may end after its block or its attribute lines, and then there is no code to copy.
    // Otherwise the rest goes through memory unchanged.
    if (!Stream.AtEnd()) {
      TMemoryStream Code;
      Stream.ReadRest(Code);
      Stream.WriteRest(Code);
    }
    Stream.Finish();
  }
};

class VbStream : public ::testing::Test {
 protected:
  void SetUp() override {
    Task = std::make_unique<TTask>();
    Task->Verbose = false;
    SetGlobalTask(Task.get());
    Folder = testfiles::MakeTestFolder("ql_vb_stream");
    fs::create_directories(Folder / "out");
  }
  // The global task pointer is cleared first, because Task is destroyed with the fixture and the
  // pointer would then be left dangling.
  void TearDown() override {
    SetGlobalTask(nullptr);
    testfiles::RemoveTestFolder(Folder);
  }
  // Writes Text as in.frm and walks it into out/in.frm.
  std::vector<std::string> Walk(const std::string& Text, std::function<void(TVbProperty&)> Change = {}) {
    WriteBytes(Folder / "in.frm", Text);
    // The output has the same file name in another folder, so the input is not overwritten. The
    // stream is local and is gone, also after an exception, before a test reads the result through
    // Output().
    TVbStream Stream((Folder / "in.frm").string(), (Folder / "out" / "in.frm").string());
    TWalker Walker{Stream, std::move(Change), {}, {}};
    Walker.Form();
    return Walker.Seen;
  }
  std::string Output() const { return ReadBytes(Folder / "out" / "in.frm"); }

  std::unique_ptr<TTask> Task;
  fs::path Folder;
};

TEST_F(VbStream, UnchangedFormIsWrittenBackByteForByteAndTheSideFileCopied) {
  // The form refers to order.frx, which is looked for beside the input, so it must be there before
  // the walk. The copy then appears beside the output form.
  fs::copy_file(DataPath("vb/order.frx"), Folder / "order.frx");
  const std::string Original = ReadBytes(DataPath("vb/order.frm"));
  const std::vector<std::string> Seen = Walk(Original);
  EXPECT_EQ(Output(), Original);
  EXPECT_EQ(ReadBytes(Folder / "out" / "order.frx"), ReadBytes(DataPath("vb/order.frx")));
  // Values are shown decoded: the outer quotes are gone, doubled quotes are single, and a comment
  // has lost its apostrophe. Quoted values have kind 4 and bare ones kind 3. The name optSize1 is
  // known at the Begin line although Index comes four lines later, so the stream has to look
  // ahead.
  const std::vector<std::string> Expected = {
      "VB.Form frmMain",
      "BorderStyle=3 [3] 'Fixed Dialog",
      "Caption=Order \"Entry\" Form [4]",
      "ClientHeight=3195 [3]",
      "ClientLeft=45 [3]",
      "ClientTop=330 [3]",
      "ClientWidth=4680 [3]",
      "Font.Name=MS Sans Serif [4]",
      "Font.Size=8.25 [3]",
      "Font.Charset=0 [3]",
      "Icon=order.frx [4] file",
      "LinkTopic=Form1 [4]",
      "ScaleHeight=3195 [3]",
      "StartUpPosition=3 [3] 'Windows Default",
      "VB.CommandButton cmdOK",
      "Caption=&OK [4]",
      "Default=-1 [3] 'True",
      "Height=375 [3]",
      "Left=3240 [3]",
      "TabIndex=1 [3]",
      "Top=2640 [3]",
      "Width=1215 [3]",
      "VB.Frame fraOptions",
      "Caption=Options [4]",
      "Height=1575 [3]",
      "Left=120 [3]",
      "TabIndex=2 [3]",
      "Top=120 [3]",
      "Width=4335 [3]",
      "VB.OptionButton optSize1",
      "Caption=Large [4]",
      "Height=255 [3]",
      "Index=1 [3]",
      "Left=240 [3]",
      "TabIndex=4 [3]",
      "Top=720 [3]",
      "Width=1815 [3]",
      "VB.OptionButton optSize0",
      "Caption=Small [4]",
      "Height=255 [3]",
      "Index=0 [3]",
      "Left=240 [3]",
      "TabIndex=3 [3]",
      "Top=360 [3]",
      "Width=1815 [3]",
      "VB.Label lblInfo",
      "BackColor=&H8000000F& [3]",
      "Caption=Caf\xc3\xa9 au lait [4]",
      "Height=255 [3]",
      "Left=120 [3]",
      "TabIndex=0 [3]",
      "Top=1800 [3]",
      "Width=4335 [3]",
      "VB.Menu mnuFile",
      "Caption=&File [4]",
      "VB.Menu mnuFileExit",
      "Caption=E&xit [4]",
      "Shortcut=^Q [3]",
  };
  EXPECT_EQ(Seen, Expected);
}

TEST_F(VbStream, ChangedValuesAreRebuiltWithTheirGapsQuotesAndComments) {
  struct {
    const char* Name;
    const char* Line;
    // Given to every property in the text, which works because each case holds exactly one.
    const char16_t* NewValue;
    const char* Written;
  } const Cases[] = {
      {"quoted value", "   Caption         =   \"Save\"", u"Tallenna", "   Caption         =   \"Tallenna\""},
      {"double quotes doubled again", "  Caption = \"a\"\"b\"\"c\"", u"x\"y\"z", "  Caption = \"x\"\"y\"\"z\""},
      {"number with comment", "   BorderStyle =  3  'Fixed", u"1", "   BorderStyle =  1  'Fixed"},
      {"group member written by its local name", "   BeginProperty Font \r\n      Name = \"Arial\"\r\n   EndProperty",
       u"Tahoma", "   BeginProperty Font \r\n      Name = \"Tahoma\"\r\n   EndProperty"},
      {"text after the value is kept", "   Tag = \"t\" more", u"u", "   Tag = \"u\" more"},
      {"unclosed quote ends at the line end", "   Caption = \"open", u"shut", "   Caption = \"shut\""},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // The blank after the form's name is deliberate: white space at the end of a Begin line has to
    // survive too.
    const std::string Head = "VERSION 5.00\r\nBegin VB.Form F \r\n";
    Walk(Head + Case.Line + "\r\nEnd\r\n", [&](TVbProperty& P) { P.Value = Case.NewValue; });
    EXPECT_EQ(Output(), Head + Case.Written + "\r\nEnd\r\n");
  }
}

TEST_F(VbStream, LineShapesThatMustSurvive) {
  struct {
    const char* Name;
    const char* Text;
    const char* LastBlock;  // the last block the walk met
  } const Cases[] = {
      {"no code section, last line an attribute without a line break",
       "VERSION 5.00\nBegin VB.Form F\n   Caption = \"x\"\nEnd\nAttribute VB_Name = \"F\"", "VB.Form F"},
      {"blank lines and lone CR breaks", "VERSION 5.00\r\r\nBegin VB.Form F\rEnd\r\r\nAttribute A = 1\r\n\r\nSub X()\rEnd Sub",
       "VB.Form F"},
      {"index look-ahead stops at a value holding End",
       "VERSION 5.00\r\nBegin VB.Form F\r\n Begin VB.Label L\r\n  Caption = \"The End\"\r\n  Index = 2\r\n End\r\nEnd\r\n",
       "VB.Label L"},
      {"index look-ahead skips property groups",
       "VERSION 5.00\r\nBegin VB.Form F\r\n Begin VB.Label L\r\n  BeginProperty Font\r\n   Index = 9\r\n  EndProperty\r\n"
       "  Index = 3\r\n End\r\nEnd\r\n",
       "VB.Label L3"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    std::vector<std::string> Blocks;
    // Keeps the block entries only. Property entries are told apart by their equal sign, so this
    // works as long as no class or control name contains one.
    for (const std::string& Line : Walk(Case.Text))
      if (Line.find('=') == std::string::npos) Blocks.push_back(Line);
    ASSERT_FALSE(Blocks.empty());
    // Shows how far the look for an index went. A value that ends in "End" stops it, so the label
    // stays "L" although Index = 2 follows. In the last case the 9 inside the Font group is passed
    // over and the 3 after it gives "L3". The written text is the same as the input in both cases.
    EXPECT_EQ(Blocks.back(), Case.LastBlock);
    EXPECT_EQ(Output(), Case.Text);
  }
}

TEST_F(VbStream, MalformedTextStopsWithAMessage) {
  struct {
    const char* Name;
    const char* Text;
    const char* Message;
  } const Cases[] = {
      {"empty file", "", "no \"Begin\" line"},
      {"no Begin line", "VERSION 5.00\r\nAttribute A = 1\r\n", "no \"Begin\" line"},
      {"property without equal sign", "VERSION 5.00\r\nBegin VB.Form F\r\n  Caption \"x\"\r\nEnd\r\n",
       "property line without \"=\" (line 3)"},
      {"truncated block", "VERSION 5.00\r\nBegin VB.Form F\r\n  Caption = \"x\"\r\n", "property line without \"=\" (line 4)"},
      {"truncated group", "VERSION 5.00\r\nBegin VB.Form F\r\n BeginProperty Font\r\n  Name = 1\r\n",
       "property line without \"=\""},
      {"truncated child", "VERSION 5.00\r\nBegin VB.Form F\r\n Begin VB.Label L\r\n End\r\n", "no \"Begin\" line"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    try {
      Walk(Case.Text);
      // Reached only if the walk did not throw. ADD_FAILURE records the failure without throwing,
      // so the handler below does not catch it and the remaining cases still run.
      ADD_FAILURE() << "no exception";
    } catch (const Exception& E) {
      EXPECT_NE(WideToUtf8(E.Message()).find(Case.Message), std::string::npos) << WideToUtf8(E.Message());
    }
  }
}

TEST_F(VbStream, GroupLinesMustHoldTheirKeywords) {
  WriteBytes(Folder / "g.frm", "VERSION 5.00\r\nBeginX\r\nEnd\r\n");
  TVbStream Stream((Folder / "g.frm").string(), "");
  WideString Name;
  // EXPECT_THROW checks only the type, so the inner handler compares the message and throws again
  // for the outer check to see. The same stream is used for both calls, so the first failure must
  // leave it usable.
  EXPECT_THROW(
      try { Stream.ReadEndProperty(); } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), u"No EndProperty found");
        throw;
      },
      Exception);
  EXPECT_THROW(
      try { Stream.ReadBeginProperty(Name); } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), u"No BeginProperty found");
        throw;
      },
      Exception);
}

TEST_F(VbStream, SideFileNamesThatLeaveTheFolderAreNotCopied) {
  fs::create_directories(Folder / "src");
  WriteBytes(Folder / "secret.bin", "s");
  WriteBytes(Folder / "src" / "ok.frx", "ok");
  const std::string Text =
      "VERSION 5.00\r\nBegin VB.Form F\r\n Icon = \"../secret.bin\":0000\r\n Picture = \"ok.frx\":0010\r\nEnd\r\n";
  WriteBytes(Folder / "src" / "f.frm", Text);
  // The output lies one level below "out", so "../secret.bin" taken from there would land in
  // "out", which is where the check below looks. Taken from "src", the name points at a file that
  // does exist, so it is not skipped merely for being absent.
  fs::create_directories(Folder / "out" / "deep");
  {
    // The inner scope destroys the stream before the files are read back.
    TVbStream Stream((Folder / "src" / "f.frm").string(), (Folder / "out" / "deep" / "f.frm").string());
    TWalker Walker{Stream, {}, {}, {}};
    Walker.Form();
  }
  EXPECT_EQ(ReadBytes(Folder / "out" / "deep" / "f.frm"), Text);
  EXPECT_EQ(ReadBytes(Folder / "out" / "deep" / "ok.frx"), "ok");
  EXPECT_FALSE(fs::exists(Folder / "out" / "secret.bin"));
  // The one warning is for the name that was not copied. The form text still keeps that reference
  // unchanged, and the pass goes on to copy ok.frx.
  EXPECT_EQ(Task->Warnings(), 1);
}

}  // namespace
}  // namespace ql
