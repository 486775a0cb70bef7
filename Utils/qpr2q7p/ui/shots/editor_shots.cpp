// Pictures of the editors for docs/editors (scripts/editor-screenshots.sh runs it under Xvfb):
// the Unicode editor with mixed scripts and a selection, the XML and source editors on the
// example project's targets, the translation grid while it edits, and the layout editor with a
// selected control, on a form larger than the view too.
//   editor_shots OUT_FOLDER EXAMPLES_COPY SOURCE_ROOT
#include <QApplication>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "Utils/qpr2q7p/startup.h"
#include "Utils/qpr2q7p/ui/ui_startup.h"
#include "core/task.h"
#include "core/ui/widgets/wide_edit.h"
#include "document/document.h"
#include "document/editor_factories.h"
#include "document/fields.h"
#include "document/languages.h"
#include "document/rows.h"
#include "document/scan_build.h"
#include "document/storage_targets.h"
#include "forms/rad_form.h"
#include "forms/ui/form_editor.h"
#include "views/ui/cell_edit.h"
#include "views/ui/grid.h"
#include "views/ui/grid_selection.h"
#include "views/ui/tests/grid_view.h"

namespace fs = std::filesystem;
using namespace ql;

namespace {

fs::path Out;
int Failures = 0;

void Save(QWidget& Widget, const char* Name) {
  // The editors measure their content while they paint; the bars follow before the picture.
  Widget.grab();
  QApplication::processEvents();
  const fs::path File = Out / (std::string(Name) + ".png");
  const bool Saved = Widget.grab().save(QString::fromStdString(File.string()), "PNG");
  std::printf("%s: %s\n", File.filename().string().c_str(), Saved ? "written" : "NOT written");
  if (!Saved) ++Failures;
}

void Fail(const std::string& What) {
  std::fprintf(stderr, "%s\n", What.c_str());
  ++Failures;
}

// The first node below Node (depth first) that passes Wanted.
TNode* FindNode(TNode& Node, const std::function<bool(TNode&)>& Wanted) {
  if (Wanted(Node)) return &Node;
  for (int I = 0; I < Node.GetNodeCount(); ++I)
    if (TNode* Found = FindNode(*Node.GetNode(I), Wanted)) return Found;
  return nullptr;
}

// The first row below Node (depth first) that passes Wanted.
TRow* FindRow(TNode& Node, const std::function<bool(TRow&)>& Wanted) {
  for (int I = 0; I < Node.GetRowCount(); ++I)
    if (Wanted(*Node.GetRow(I))) return Node.GetRow(I);
  for (int I = 0; I < Node.GetNodeCount(); ++I)
    if (TRow* Found = FindRow(*Node.GetNode(I), Wanted)) return Found;
  return nullptr;
}

std::unique_ptr<TDocument> LoadProject(const fs::path& File) {
  auto Document = QlCreate<TDocument>();
  try {
    Document->LoadFromFile(File.string());
  } catch (const std::exception& E) {
    Fail(File.string() + ": " + E.what());
    return nullptr;
  }
  return Document;
}

// A document beside File of one target that scans it, with the example projects' languages.
std::unique_ptr<TDocument> ScanFile(const char* TargetClass, const fs::path& File) {
  auto Document = QlCreate<TDocument>();
  Document->SetFileName((File.parent_path() / "editor_shots.qpr").string());
  Document->AddLanguageById("de");
  Document->AddLanguageById("fi");
  auto Owned = TQlObject::CreateByClassName(TargetClass);
  auto* Target = dynamic_cast<TStorageTarget*>(Owned.get());
  if (!Target) {
    Fail(std::string("no target class ") + TargetClass);
    return nullptr;
  }
  Owned.release();  // the document owns it
  Target->SetDocument(Document.get());
  Target->SetFileName(File.string());
  ScanAll(*Document);
  return Document;
}

void SelectGerman(TDocument& Document) {
  const int German = Document.IndexOfLanguage(AnsiString("de"));
  if (German >= 0) Document.SwitchLanguage(German);
}

bool NativeIs(TRow& Row, const char* Text) {
  return Row.GetNative() && Row.GetNative()->GetText() == Utf8ToWide(Text);
}

// ---- The Unicode editor ------------------------------------------------------------------------

void ShootUnicodeEditor() {
  QWidget Window;
  Window.resize(440, 196);
  auto* Layout = new QVBoxLayout(&Window);
  Layout->setContentsMargins(4, 4, 4, 4);
  // Left-to-right input: Latin, Cyrillic, an Arabic sentence (reordered inside its line), Chinese
  // and Japanese, with a selection over the Cyrillic words.
  auto* Mixed = new TWideEdit(&Window);
  Mixed->SetHideSelection(false);
  const WideString Text = Utf8ToWide(
      "Save changes to the file?\r\n"
      "Сохранить изменения в файле?\r\n"
      "هل تريد حفظ التغييرات في الملف؟\r\n"
      "是否保存对文件的更改？\r\n"
      "ファイルへの変更を保存しますか？");
  Mixed->SetText(Text);
  const WideString Selected = Utf8ToWide("изменения в файле");
  const auto From = static_cast<int32_t>(Text.find(Selected));
  Mixed->SetSelection(From, From + static_cast<int32_t>(Selected.size()));
  Layout->addWidget(Mixed, 3);
  // Arabic input: the text is right-aligned and a Latin file name keeps its own order inside it;
  // the selection covers the file name.
  auto* Arabic = new TWideEdit(&Window);
  Arabic->SetHideSelection(false);
  Arabic->Area().SetAutoAlignment(true);
  Arabic->Language().SetPrimaryLanguage(0x01);
  const WideString RightToLeft = Utf8ToWide("احفظ الملف report.txt قبل الإغلاق");
  Arabic->SetText(RightToLeft);
  const auto Name = static_cast<int32_t>(RightToLeft.find(u"report.txt"));
  Arabic->SetSelection(Name, Name + 10);
  Layout->addWidget(Arabic, 1);
  Window.show();
  Save(Window, "unicode_editor");
}

// ---- The XML and source editors ----------------------------------------------------------------

// The node's editor in a window of Width x Height, the row whose native is Current shown as the
// grid's current row.
void ShootNodeEditor(TDocument& Document, const char* TargetClass, const char* Current, int Width, int Height,
                     const char* Name) {
  TNode* Node = FindNode(Document, [&](TNode& Candidate) {
    return std::string_view(Candidate.ClassType().Name) == TargetClass;
  });
  if (!Node) return Fail(std::string("no ") + TargetClass + " in the example project");
  QWidget Window;
  Window.resize(Width, Height);
  TNodeEditor* Editor = CreateRegisteredEditor(*Node, &Window);
  if (!Editor) return Fail(std::string("no editor for ") + TargetClass);
  Window.show();
  QApplication::processEvents();
  if (TRow* Row = FindRow(*Node, [&](TRow& R) { return NativeIs(R, Current); }))
    Row->CurrentRowChanged();
  else
    Fail(std::string("no row ") + Current);
  Save(Window, Name);
  delete Editor;
}

// ---- The translation grid ----------------------------------------------------------------------

// A tree and grid over Document showing Node, the German translation column current and, with
// Finnish, the Finnish one beside it.
struct TGridShot {
  TGridShot(TDocument& Document, TNode& Node, int Width, int Height, bool Finnish = true) {
    View.resize(Width, Height);
    View.Attach(Document);
    for (int I = 0; I < Document.GetNodeCount(); ++I) Document.GetNode(I)->ExpandAll(true);
    if (Document.GetLanguageCount() > 1) Document.GetLanguage(1)->SetColumnVisible(Finnish);
    View.Tree->Select(&Node);
    View.show();
    View.activateWindow();
    QApplication::processEvents();
    TGrid& Grid = *View.Grid;
    for (int I = 0; I < Grid.GetColCount(); ++I)
      if (Grid.GetCol(I) == Grid.FindColumnOfKind(7)) German = I;
    Grid.setFocus();
  }
  ~TGridShot() { View.Detach(); }
  int RowOf(const char* Native) {
    for (int I = 0; I < View.Grid->GetRowCount(); ++I)
      if (NativeIs(*View.Grid->GetRow(I)->GetRow(), Native)) return I;
    Fail(std::string("no grid row ") + Native);
    return 0;
  }
  gridtest::TTreeGridView View;
  int German = 0;
};

// The Visual Basic form of the tests' fixtures, copied with its binary part into the examples' copy.
fs::path OrderForm(const fs::path& Examples, const fs::path& Root) {
  const fs::path Folder = Examples / "vb";
  fs::create_directories(Folder);
  for (const char* Name : {"order.frm", "order.frx"})
    fs::copy_file(Root / "targets/windows/tests/data/vb" / Name, Folder / Name, fs::copy_options::overwrite_existing);
  return Folder / "order.frm";
}

void ShootGridEditing(const fs::path& Examples, const fs::path& Root) {
  if (auto Document = LoadProject(Examples / "windows.qpr")) {
    SelectGerman(*Document);
    TNode* Target = Document->GetNode(0);
    {
      // The cell editor open on a German translation, part of its text selected.
      TGridShot Shot(*Document, *Target, 900, 300);
      TGrid& Grid = *Shot.View.Grid;
      Grid.SetCurrentRow(Shot.RowOf("Version 1.0"));
      Grid.SetCurrentCol(Shot.German);
      Grid.BeginEdit(false);
      if (!Grid.IsEditing()) Fail("the grid did not open its cell editor");
      Grid.GetCellEdit().SetSelection(0, 7);
      Save(Shot.View, "grid_cell_editor");
      Grid.CancelEdit(false);
    }
    {
      // A block of natives and translations selected with Shift and the arrow keys.
      TGridShot Shot(*Document, *Target, 900, 300);
      TGrid& Grid = *Shot.View.Grid;
      Grid.SetCurrentRow(Shot.RowOf("&Open"));
      Grid.SetCurrentCol(std::max(Shot.German - 2, 0));
      for (int Key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down})
        Grid.GridKey(Key, Qt::ShiftModifier);
      Save(Shot.View, "grid_block_selection");
    }
  }
  // The value list of a colour: the Visual Basic form's colours are typed rows.
  if (auto Document = ScanFile("TVisualBasicFormTarget", OrderForm(Examples, Root))) {
    SelectGerman(*Document);
    TGridShot Shot(*Document, *Document->GetNode(0), 900, 340, false);
    TGrid& Grid = *Shot.View.Grid;
    int Colour = -1;
    for (int I = 0; I < Grid.GetRowCount() && Colour < 0; ++I)
      if (const TField* Native = Grid.GetRow(I)->GetRow()->GetNative(); Native && (Native->GetEditOptions() & eoValueList))
        Colour = I;
    if (Colour < 0) return Fail("no row with a value list in order.frm");
    Grid.SetCurrentRow(Colour);
    Grid.SetCurrentCol(Shot.German);
    Grid.OpenDropList();
    if (!Grid.IsDropListOpen()) Fail("the grid did not open its drop list");
    Save(Shot.View, "grid_drop_list");
    Grid.CloseDropList(false);
  }
}

// ---- The layout editor -------------------------------------------------------------------------

void ShootLayoutEditor(const fs::path& Examples, const fs::path& Root) {
  auto Document = ScanFile("TVisualBasicFormTarget", OrderForm(Examples, Root));
  if (!Document) return;
  TNode* Node = FindNode(*Document, [](TNode& Candidate) { return dynamic_cast<TRadForm*>(Candidate.GetRootElement()); });
  if (!Node) return Fail("no form in order.frm");
  QWidget Window;
  Window.resize(640, 480);
  auto* Editor = dynamic_cast<TRadFormEditor*>(CreateRegisteredEditor(*Node, &Window));
  if (!Editor) return Fail("no layout editor for order.frm");
  TRadForm* Form = Editor->GetForm();
  TGraph* Selected = Form ? Form->FindDescendant(u"cmdOK") : nullptr;
  if (!Selected) return Fail("no cmdOK on the form");
  const int Width = Editor->FormToScreenX(Editor->GetPicture().GetWidth());
  const int Height = Editor->FormToScreenY(Editor->GetPicture().GetHeight());
  Window.resize(Width, Height);
  Window.show();
  Editor->Select(Selected, false);
  Save(Window, "layout_editor");
  // The same form in a view too small for it, scrolled to the selected button.
  Window.resize(Width * 2 / 3, Height * 2 / 3);
  QApplication::processEvents();
  Editor->SetScrollPos(Editor->GetHorzRange(), Editor->GetVertRange());
  Save(Window, "layout_editor_scrolled");
  delete Editor;
}

}  // namespace

int main(int Argc, char** Argv) {
  if (Argc < 4) {
    std::fprintf(stderr, "usage: editor_shots OUT_FOLDER EXAMPLES_COPY SOURCE_ROOT\n");
    return 2;
  }
  QApplication App(Argc, Argv);
  Out = Argv[1];
  const fs::path Examples = Argv[2], Root = Argv[3];
  fs::create_directories(Out);
  TStartUpScope StartUp;
  TUserInterfaceScope UserInterface;
  InstallTranslationColumns();
  TTask Task;
  Task.Verbose = false;
  SetGlobalTask(&Task);
  ShootUnicodeEditor();
  if (auto Document = LoadProject(Examples / "xml_src_device.qpr")) {
    SelectGerman(*Document);
    ShootNodeEditor(*Document, "TXmlTarget", "Fresh coffee. Served hot.", 560, 170, "xml_editor");
    ShootNodeEditor(*Document, "TSourceTarget", "Hello", 560, 170, "source_editor");
  }
  ShootGridEditing(Examples, Root);
  ShootLayoutEditor(Examples, Root);
  SetGlobalTask(nullptr);
  return Failures ? 1 : 0;
}
