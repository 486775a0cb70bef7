/*
 * Tests the Palm target inside a document: scanning a database into folders, nodes and rows,
 * building translated copies and overlays, and laying out forms and alerts. The fixture gives each
 * test a document and a target over a file in the test folder. Tests then scan, translate rows
 * found by native text, build, and read the resulting files back with the low-level reader or a
 * second document. The layout tests skip the file and hand units straight to form objects before
 * asking for their size. Scanning must come before translating, since it creates the rows.
 */
#include <map>

#include "document/languages.h"
#include "document/tests/test_rows.h"
#include "targets/xml-source-device/palm_nodes.h"
#include "targets/xml-source-device/palm_overlay.h"
#include "targets/xml-source-device/palm_prc.h"
#include "targets/xml-source-device/palm_target.h"
#include "targets/xml-source-device/tests/xsd_test_support.h"

namespace ql::xsdtest {

namespace {

// Walks depth first and takes a node's own rows before those of its children. The pointers stay
// owned by the tree.
void CollectRows(const TNode& Node, std::vector<TRow*>& Out) {
  for (int I = 0; I < Node.GetRowCount(); ++I) Out.push_back(Node.GetRow(I));
  for (int I = 0; I < Node.GetNodeCount(); ++I) CollectRows(*Node.GetNode(I), Out);
}

// The row whose native text is Native.
TRow* RowOfNative(const TNode& Target, const WideString& Native) {
  std::vector<TRow*> Rows;
  CollectRows(Target, Rows);
  // With equal native texts only the first row in tree order is found. Rows without a native part
  // are passed over, and a missing text gives null.
  for (TRow* Row : Rows)
    if (Row->GetNative() && Row->GetNative()->GetText() == Native) return Row;
  return nullptr;
}

using ::ql::testrows::Translate;

// Files below Folder with the extension, other than Except.
std::vector<fs::path> FilesWith(const fs::path& Folder, const std::string& Extension, const fs::path& Except) {
  // Except is compared as a path and not resolved, so it must be spelled from the same folder
  // path. An empty path excludes nothing. The result is sorted because directory order is
  // unspecified.
  std::vector<fs::path> Out;
  for (const auto& E : fs::recursive_directory_iterator(Folder))
    if (E.is_regular_file() && E.path().extension() == Extension && E.path() != Except) Out.push_back(E.path());
  std::sort(Out.begin(), Out.end());
  return Out;
}

// The native texts of every unit a reading pass reports, by kind and index.
std::map<std::string, std::string> Units(const std::string& Database, TQlNamedCodePage Page = 1252) {
  std::map<std::string, std::string> Out;
  TPRC Prc(Page, Page);
  Prc.OnResourceItem = [&](TPRC&, TPRCResource& U, bool) {
    // Keys read as resource name, kind and index, for example "1000 tSTR 0". If a key occurred
    // twice, the later unit would win.
    Out[WideToUtf8(U.ResName + u" " + U.Kind + u" " + U.Index)] = WideToUtf8(U.Text);
    return true;
  };
  Prc.StartBlocks();
  for (const TPalmResName& R : PalmResNames) Prc.ProcessResourceType(R.Code, Database, false);
  Prc.FinishBlocks(Database, nullptr);
  return Out;
}

}  // namespace

class PalmTarget : public XsdTest {
 protected:
  // Languages keep the order given, so in these tests index 0 is "de". The project file name lies
  // in the test folder.
  std::unique_ptr<TDocument> NewDocument(std::initializer_list<const char*> Languages) {
    auto Document = QlCreate<TDocument>();
    Document->SetFileName((Folder / "project.qpr").string());
    for (const char* Id : Languages) Document->AddLanguageById(Id);
    return Document;
  }
  TPalmPRCTarget* AddTarget(TDocument& Document, const fs::path& File) {
    auto Target = QlCreate<TPalmPRCTarget>();
    // The raw pointer is taken before the unique pointer lets go. SetDocument hands over
    // ownership, and without the release the target would be deleted twice.
    TPalmPRCTarget* Raw = Target.get();
    Raw->SetDocument(&Document);
    Target.release();  // the document owns it now
    Raw->SetFileName(File.string());
    return Raw;
  }
  // Works on a copy, so the fixture stays untouched and build results land in the test folder.
  fs::path CopyApp() {
    const fs::path File = Folder / "app.prc";
    fs::copy_file(DataPath("palm/app.prc"), File, fs::copy_options::overwrite_existing);
    return File;
  }
};

TEST_F(PalmTarget, ScanMakesFoldersNodesAndRows) {
  auto Document = NewDocument({"de"});
  TPalmPRCTarget* Target = AddTarget(*Document, CopyApp());
  ScanAll(*Document);
  struct TNodeRow {
    const char* Folder;
    const char* Node;
    const char16_t* Native;
  };
  // The same node may be listed with several texts, as for the form with its check box and its
  // list entry. A line break inside a string is a carriage return in the native text.
  const TNodeRow Rows[] = {
      {"Strings", "1000", u"Hello world"},
      {"Strings", "200", u"Second \"quoted\" string\rwith a break"},
      {"StringLists", "1000", u"Blue"},
      {"AppInfoStrings", "1000", u"Personal"},
      {"IconNames", "1000", u"Demo"},
      {"AppDefaultCategoryString", "1000", u"Unfiled"},
      {"Menus", "1000", u"Preferences"},
      {"Forms", "1000", u"Remember"},
      {"Forms", "1000", u"Green"},
      {"Alerts", "1000", u"Delete the record?"},
  };
  for (const TNodeRow& R : Rows) {
    SCOPED_TRACE(R.Folder);
    TNode* Folder = Target->FindNode(Utf8ToWide(R.Folder), nullptr, false);
    ASSERT_NE(Folder, nullptr);
    TNode* Node = Folder->FindNode(Utf8ToWide(R.Node), nullptr, false);
    ASSERT_NE(Node, nullptr);
    EXPECT_NE(RowOfNative(*Node, R.Native), nullptr) << WideToUtf8(R.Native);
  }
  // Bitmap families give one picture row per depth.
  TNode* Bitmaps = Target->FindNode(u"Bitmaps", nullptr, false);
  ASSERT_NE(Bitmaps, nullptr);
  TNode* Family = Bitmaps->FindNode(u"1000", nullptr, false);
  ASSERT_NE(Family, nullptr);
  ASSERT_EQ(Family->GetRowCount(), 2);
  // The row's link is named after the depth of its picture, matching the unit index of the reader.
  EXPECT_EQ(Family->GetRow(0)->GetLink()->GetName(), u"1");
  EXPECT_EQ(Family->GetRow(1)->GetLink()->GetName(), u"8");
  TNode* Icons = Target->FindNode(u"AppIconBitmaps", nullptr, false);
  ASSERT_NE(Icons, nullptr);
  ASSERT_NE(Icons->FindNode(u"1000", nullptr, false), nullptr);
  EXPECT_EQ(Icons->FindNode(u"1000", nullptr, false)->GetRowCount(), 2);
  EXPECT_NE(Target->FindNode(u"Versions", nullptr, false), nullptr);
}

TEST_F(PalmTarget, BuildsLocalizedCopiesThatReadBack) {
  const fs::path Original = CopyApp();
  auto Document = NewDocument({"de"});
  TPalmPRCTarget* Target = AddTarget(*Document, Original);
  ScanAll(*Document);

  // Untranslated: the same bytes.
  BuildDocument(*Document, Target, 0);
  std::vector<fs::path> Built = FilesWith(Folder, ".prc", Original);
  ASSERT_EQ(Built.size(), 1u);
  EXPECT_EQ(ReadBytes(Built[0]), ReadBytes(Original));

  // Keys are native texts, so each must occur in the scanned file, and only the first row holding
  // it is translated.
  const std::map<std::u16string, std::u16string> Translations = {
      {u"Hello world", u"Hallo Welt"},          {u"Blue", u"Blau"},
      {u"Preferences", u"Einstellungen"},       {u"Record", u"Datensatz"},
      {u"Remember", u"Merken"},                 {u"Name:", u"Name:\u00e4"},
      {u"Green", u"Gr\u00fcn"},                 {u"Delete the record?", u"Datensatz l\u00f6schen?"},
      {u"Personal", u"Pers\u00f6nlich"},
  };
  for (const auto& [Native, Text] : Translations) Translate(RowOfNative(*Target, Native), 0, Text);
  // A wider check box goes into the form as its new width.
  auto* Form = Target->FindNode(u"Forms", nullptr, false)->FindNode(u"1000", nullptr, false);
  auto* Checkbox = dynamic_cast<TRadControl*>(
      static_cast<TPalmFormNode*>(Form)->GetForm().FindChildComponent(u"Checkbox.1003", "Checkbox"));
  ASSERT_NE(Checkbox, nullptr);
  // The width is a row of its own with a number as text. Adding 17 to the native width makes the
  // change recognizable when the built file is scanned again.
  const int32_t NativeWidth = Checkbox->GetNativeWidth();
  Translate(Checkbox->GetWidthLink()->GetRow(), 0, Utf8ToWide(std::to_string(NativeWidth + 17)));
  BuildDocument(*Document, Target, 0);
  // The second build writes to the same path as the first, so Built[0] now holds the translated
  // copy.
  const std::map<std::string, std::string> Read = Units(ReadBytes(Built[0]));
  const std::map<std::string, std::string> Expected = {
      {"1000 tSTR 0", "Hallo Welt"},      {"1000 ListItem 2", "Blau"},
      {"1000 MenuItem 1100", "Einstellungen"}, {"1000 MenuTitle 0", "Datensatz"},
      {"1000 Checkbox 1003", "Merken"},   {"1000 List 1006.1", "Gr\xc3\xbcn"},
      {"1000 tAIS 2", "Pers\xc3\xb6nlich"}, {"1000 Message 0", "Datensatz l\xc3\xb6schen?"},
      {"1000 Button 1002", "OK"},
  };
  // An absent key makes at() throw, which fails the test. "OK" was not translated and must come
  // through as the native text.
  for (const auto& [Key, Text] : Expected) EXPECT_EQ(Read.at(Key), Text) << Key;

  // A second document scanning the built file reads the translations as natives.
  auto Second = NewDocument({});
  TPalmPRCTarget* Again = AddTarget(*Second, Built[0]);
  ScanAll(*Second);
  EXPECT_NE(RowOfNative(*Again, u"Hallo Welt"), nullptr);
  EXPECT_NE(RowOfNative(*Again, u"Einstellungen"), nullptr);
  EXPECT_NE(RowOfNative(*Again, u"Merken"), nullptr);
  auto* AgainForm = Again->FindNode(u"Forms", nullptr, false)->FindNode(u"1000", nullptr, false);
  auto* AgainBox = dynamic_cast<TRadControl*>(
      static_cast<TPalmFormNode*>(AgainForm)->GetForm().FindChildComponent(u"Checkbox.1003", "Checkbox"));
  ASSERT_NE(AgainBox, nullptr);
  // The width translated in the first document is now the native width, which shows that it was
  // written into the form itself.
  EXPECT_EQ(AgainBox->GetNativeWidth(), NativeWidth + 17);
}

// A copy in the encoding named "gbk" holds GBK: what GBK adds to GB2312 (镕 E946, 丂 8140) is
// written as its bytes, not as "?".
TEST_F(PalmTarget, AGbkCopyKeepsWhatGbkAddsToGb2312) {
  const fs::path Original = CopyApp();
  auto Document = NewDocument({"de"});
  TPalmPRCTarget* Target = AddTarget(*Document, Original);
  Target->SetLanguageEncoding("de", "gbk");
  ScanAll(*Document);
  Translate(RowOfNative(*Target, u"Hello world"), 0, u"中文 镕丂");
  BuildDocument(*Document, Target, 0);
  const std::vector<fs::path> Built = FilesWith(Folder, ".prc", Original);
  ASSERT_EQ(Built.size(), 1u);
  const std::string Bytes = ReadBytes(Built[0]);
  // The pairs E9 46 and 81 40 have second bytes below A1, which GB2312 doesn't use. They therefore
  // appear only if the full GBK table did the encoding.
  EXPECT_NE(Bytes.find("\xD6\xD0\xCE\xC4 \xE9\x46\x81\x40"), std::string::npos);
  EXPECT_EQ(Units(Bytes, NamedCodePage("gbk")).at("1000 tSTR 0"), "中文 镕丂");
}

TEST_F(PalmTarget, BuildsOverlaysForTheLanguagesCountry) {
  const fs::path Original = CopyApp();
  auto Document = NewDocument({"de"});
  TPalmPRCTarget* Target = AddTarget(*Document, Original);
  // Limits the output to the resource file, with the stripped base requested as an addition on the
  // next line.
  Target->SetOutputItems(TOutputItems{oiResourceFile});
  Target->OverlayOptions = TPalmPRCTarget::poStrippedBase;
  ScanAll(*Document);
  Translate(RowOfNative(*Target, u"Hello world"), 0, u"Hallo Welt");
  BuildDocument(*Document, Target, 0);
  const std::vector<fs::path> Overlays = FilesWith(Folder, ".oprc", {});
  ASSERT_EQ(Overlays.size(), 1u);
  // The suffix joins the language and its country, here "deDE", and is the same in the file name
  // and in the database name below.
  EXPECT_EQ(Overlays[0].filename().string(), "app_deDE.oprc");
  const std::string Overlay = ReadBytes(Overlays[0]);
  TPalmDatabase Db;
  Db.Parse(Overlay);
  EXPECT_EQ(Db.Header.Name(), "DemoApp_deDE");
  EXPECT_EQ(Overlay.substr(60, 4), "ovly");
  EXPECT_EQ(Units(Overlay).at("1000 tSTR 0"), "Hallo Welt");
  // The stripped base keeps the code and the descriptor.
  std::vector<fs::path> Prcs = FilesWith(Folder, ".prc", Original);
  // The extension must match exactly, so the overlay with .oprc isn't counted here.
  ASSERT_EQ(Prcs.size(), 1u);
  TPalmDatabase Base;
  Base.Parse(ReadBytes(Prcs[0]));
  ASSERT_EQ(Base.Entries.size(), 2u);
  EXPECT_EQ(Base.Entries[1].Type, "ovly");
}

TEST_F(PalmTarget, MalformedDatabaseEndsTheScanWithAnError) {
  const fs::path File = Folder / "bad.prc";
  std::string Bytes = ReadBytes(DataPath("palm/app.prc"));
  // 100 bytes leave the 78-byte header and 22 bytes of the entry table, which is two entries and
  // the start of a third. The count in the header still promises more.
  Bytes.resize(100);
  WriteBytes(File, Bytes);
  auto Document = NewDocument({"de"});
  AddTarget(*Document, File);
  ScanAll(*Document);
  bool Reported = false;
  // The scan returns normally, and the error is to be found only in the task's log.
  for (int I = 0; I < Task->Log().Count(); ++I)
    if (WideToUtf8(Task->Log().GetString(I)).find("Invalid Palm database") != std::string::npos) Reported = true;
  EXPECT_TRUE(Reported);
}

}  // namespace ql::xsdtest

namespace ql::xsdtest {

// Alerts and forms laid out as the device does, from units handed to them.
class PalmLayout : public PalmTarget {
 protected:
  // Creates the node without scanning, so no database file is copied. The document keeps the
  // target and with it the returned node.
  template <class TNodeClass, class TFolderClass>
  TNodeClass& NewNode(TDocument& Document, const char16_t* Folder) {
    TPalmPRCTarget* Target = AddTarget(Document, Folder_ / "app.prc");
    return *static_cast<TNodeClass*>(Target->FindOrCreateNode(Folder, &TFolderClass::StaticClass())
                                         ->FindOrCreateNode(u"1000", &TNodeClass::StaticClass()));
  }
  // Passes one made-up unit to the form in the way the reader would report it. Fields not listed
  // keep their defaults.
  static void Hand(TPalmForm& Form, const char16_t* Kind, const char16_t* Index, const char16_t* Text,
                   uint32_t Value = 0) {
    TPRCResource Unit;
    Unit.Kind = Kind;
    Unit.Index = Index;
    Unit.Text = Text;
    Unit.Value = Value;
    Form.ProcessUnit(Unit);
  }
  // The parameter Folder of NewNode hides the fixture's member of that name, so the path is
  // reachable there under this second name.
  fs::path Folder_ = Folder;
};

TEST_F(PalmLayout, AlertButtonsGoLeftToRightAlongTheBottom) {
  auto Document = NewDocument({"de"});
  // Units are handed over while the document is in its processing state. It goes back to idle
  // before the layout is calculated.
  Document->SetState(dsProcessing);
  TPalmAlert& Alert = NewNode<TPalmAlertNode, TPalmAlertFolder>(*Document, u"Alerts").GetAlert();
  Hand(Alert, u"Title", u"0", u"Delete", 2);
  Hand(Alert, u"Message", u"0", u"Delete the record?");
  for (const char16_t* Index : {u"1", u"2", u"3"}) Hand(Alert, u"Button", Index, u"OK");
  Document->SetState(dsIdle);
  EXPECT_EQ(Alert.AlertType, 2);
  Alert.AdjustSize();
  auto Button = [&](const char16_t* N) {
    return dynamic_cast<TRadControl*>(Alert.FindChildComponent(WideString(u"Buttons[") + N + u"]", "Button"));
  };
  const auto* Message = dynamic_cast<TRadControl*>(Alert.FindChildComponent(u"Message", "Message"));
  ASSERT_NE(Message, nullptr);
  EXPECT_EQ(Message->GetLeft(), 34);
  EXPECT_EQ(Message->GetTop(), 18);
  ASSERT_NE(Button(u"1"), nullptr);
  // The height is built from the message downwards. With a message 11 high and buttons 12 high it
  // would be 18 + 11 + 16 + 12 = 57, and the buttons would start at 57 - 8 - 12 = 37.
  EXPECT_EQ(Alert.GetHeight(), Message->GetTop() + Message->GetHeight() + 16 + Button(u"1")->GetHeight());
  // Buttons start at 8 with gaps of 4, each placed after the actual width of the one before.
  // Widths of 36 would give 8, 48 and 88.
  int32_t Left = 8;
  for (const char16_t* N : {u"1", u"2", u"3"}) {
    SCOPED_TRACE(WideToUtf8(N));
    TRadControl* B = Button(N);
    ASSERT_NE(B, nullptr);
    EXPECT_EQ(B->GetLeft(), Left);
    EXPECT_EQ(B->GetTop(), Alert.GetHeight() - 8 - B->GetHeight());
    Left = B->GetLeft() + B->GetWidth() + 4;
  }
}

TEST_F(PalmLayout, TitleSpansAModalFormAndSitsLeftOnOthers) {
  struct TRow {
    const char* Name;
    // Flag 0x20 marks a modal form. The remaining fields are the title position and alignment
    // expected for it.
    uint32_t FormFlags;
    int32_t Left, Top;
    uint8_t Alignment;
  } Rows[] = {{"Modal", 0x20, 0, 0, 2}, {"Plain", 0, 3, 2, 0}};
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    auto Document = NewDocument({"de"});
    Document->SetState(dsProcessing);
    TPalmForm& Form = NewNode<TPalmFormNode, TPalmFormFolder>(*Document, u"Forms").GetForm();
    TPRCResource Unit;
    Unit.Kind = u"tFRM";
    Unit.Value = Row.FormFlags;
    // Bounds are left, top, width and height, so this form covers 2 to 158 across and 20 to 158
    // down.
    Unit.Bounds[0] = 2, Unit.Bounds[1] = 20, Unit.Bounds[2] = 156, Unit.Bounds[3] = 138;
    Form.ProcessUnit(Unit);
    Hand(Form, u"Title", u"0", u"Details");
    Document->SetState(dsIdle);
    Form.AdjustSize();
    EXPECT_EQ(Form.GetInsetTop(), Row.FormFlags ? 2 : 0);
    const TTextLink* Title = Form.GetTextLink();
    EXPECT_EQ(Title->TextLeft, Row.Left);
    EXPECT_EQ(Title->TextTop, Row.Top);
    EXPECT_EQ(Title->Alignment, Row.Alignment);
    if (Row.FormFlags) {
      // Only a modal title has to be as wide as the form. The plain title's width is left
      // unchecked.
      EXPECT_EQ(Title->TextWidth, Form.GetWidth());
    }
  }
}

}  // namespace ql::xsdtest
