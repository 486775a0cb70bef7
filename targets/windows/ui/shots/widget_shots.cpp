// Renders each control of the user interface into a PNG file for the README (run by
// scripts/controls-screenshots.sh under Xvfb): widget_shots <output folder> <help file> <PE file>.
#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTimer>

#include <filesystem>
#include <iostream>

#include "core/ql_lists.h"
#include "core/task.h"
#include "core/ui/canvas_utils.h"
#include "core/ui/widgets/html_help.h"
#include "core/ui/widgets/list_view.h"
#include "core/ui/widgets/menu_controls.h"
#include "core/ui/widgets/printer.h"
#include "document/document.h"
#include "document/editor_factories.h"
#include "document/scan_build.h"
#include "document/target_factory.h"
#include "document/typed_fields.h"
#include "document/typed_links.h"
#include "forms/forms_registration.h"
#include "targets/windows/ui/accelerator_editor.h"
#include "targets/windows/win_target.h"
#include "targets/windows/windows_registration.h"

using namespace ql;

namespace {

// Set once by main from the first argument, before the first Save.
QString Folder;

// Pending events are processed between show and grab so that the widget is laid out before it is
// rendered. A failed write is reported on the error stream and the run goes on.
void Save(QWidget& Widget, const char* Name) {
  Widget.show();
  QApplication::processEvents();
  const QString File = Folder + "/" + Name + ".png";
  if (!Widget.grab().save(File)) std::cerr << "could not write " << File.toStdString() << "\n";
  std::cout << File.toStdString() << "\n";
}

// A list with fixed rows that draws text alone; the two state flags of DrawItem are ignored. Four
// rows of 18 pixels take 72, which fits the height of 100 given in main.
class TSampleList : public TMyListControl {
 public:
  std::vector<WideString> Items = {u"First item", u"Second item, selected", u"Third item", u"Fourth item"};
  int GetItemCount() const override { return static_cast<int>(Items.size()); }
  int GetItemHeight(int) const override { return 18; }
  void DrawItem(QPainter& Canvas, int Index, int Left, int Top, int Width, int Height, bool, bool) override {
    WideDrawText(Canvas, Left + 2, Top, Width, Height, Items[static_cast<size_t>(Index)],
                 DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
  }
};

}  // namespace

int main(int Argc, char** Argv) {
  if (Argc < 4) {
    std::cerr << "usage: widget_shots <output folder> <help file> <PE file>\n";
    return 2;
  }
  QApplication App(Argc, Argv);
  Folder = QString::fromLocal8Bit(Argv[1]);
  QDir().mkpath(Folder);

  // The owner-drawn list view with a sorted column and a selected row.
  TMyListView View;
  // Owns the row objects; the view gets bare pointers to them.
  std::vector<std::unique_ptr<TQlObject>> Rows;
  for (const char* Caption : {"Name", "Kind", "Size"}) View.AddColumn()->Caption = Utf8ToWide(Caption);
  View.GetColumn(0)->Weight = 2;
  View.OnText = [](int Col, int Row, TQlObject*, WideString& Text) {
    static const char* const Cells[][3] = {{"readme.txt", "Text", "1 KB"},
                                           {"a file with a name far too long for its column.txt", "Text", "12 KB"},
                                           {"logo.png", "Picture", "4 KB"}};
    // The text depends on the row number alone, and the remainder keeps the index inside the three
    // sample rows.
    Text = Utf8ToWide(Cells[Row % 3][Col]);
  };
  for (int I = 0; I < 3; ++I) View.AddItem(Rows.emplace_back(std::make_unique<TQlObject>()).get());
  View.resize(420, 120);
  View.SetItemIndex(1);
  Save(View, "list_view");

  TSampleList List;
  List.resize(240, 100);
  List.SetItemIndex(1);
  Save(List, "list_control");

  TMyHintWindow Hint;
  Hint.Lines = {u"Translated by the memory", u"Status: checked"};
  Hint.LineHeight = QFontMetrics(Hint.font()).height();
  // Room for the two lines plus 10 pixels: a line height of 15 gives 40.
  Hint.resize(200, 2 * Hint.LineHeight + 10);
  Hint.move(50, 50);
  Save(Hint, "hint_window");

  TQlPopupMenu Model;
  Model.AddItem(u"Open", "Open", nullptr);
  Model.AddSeparator();
  Model.BeginSubMenu(u"Status", "Status");
  Model.AddItem(u"Translated", {}, nullptr, true, true, true);
  Model.EndSubMenu();
  Model.AddItem(u"Revert", "Revert", nullptr, false);
  TQtPopupMenu Menu(Model.Items(), nullptr);
  // popup returns at once, whereas exec would wait for a user to close the menu.
  Menu.popup(QPoint(10, 10));
  Save(Menu, "popup_menu");
  Menu.close();

  TQlHtmlHelp Help;
  Help.FileName = Argv[2];
  Help.ReportError = [](const WideString& Message) { std::cerr << WideToUtf8(Message) << "\n"; };
  Help.ShowTopic(u"welcome");
  // Without a browser after ShowTopic this picture is left out.
  if (Help.Browser()) Save(*Help.Browser(), "help_browser");

  // The accelerator editor on a scanned Windows binary, its third key translated.
  RegisterFieldClasses();
  RegisterLinkClasses();
  RegisterListClasses();
  DocumentUnitInitialization();
  RegisterFormComponents();
  RegisterWindowsTargets();
  // Registers the factory through which CreateEditor below gets the accelerator editor.
  RegisterWindowsEditors();
  TTask Task;
  Task.Verbose = false;
  SetGlobalTask(&Task);
  {
    const std::filesystem::path Work = std::filesystem::path(Folder.toStdString()) / "shots_work";
    std::filesystem::create_directories(Work);
    // The scan works on a copy in a scratch folder; overwriting lets a run succeed after one that
    // left its files behind.
    std::filesystem::copy_file(Argv[3], Work / "app.exe", std::filesystem::copy_options::overwrite_existing);
    auto Document = QlCreate<TDocument>();
    Document->SetFileName((Work / "project.qpr").string());
    Document->AddLanguageById("de");
    auto Target = QlCreate<TWindowsResourceBinaryTarget>();
    TWindowsResourceBinaryTarget* Raw = Target.release();
    Raw->SetDocument(Document.get());
    Raw->SetFileName((Work / "app.exe").string());
    ScanAll(*Document);
    // Index 0 is the German language added above, the same index GetTranslation uses below.
    Document->SetCurrentLanguage(0);
    TNode* AcceleratorFolder = Raw->FindNode(u"Accelerators", nullptr, false);
    // The table is looked up by name. If the folder or the entry "300" is absent, Node is null,
    // the cast gives null and the picture is skipped.
    TNode* Node = AcceleratorFolder ? AcceleratorFolder->FindNode(u"300", nullptr, false) : nullptr;
    if (auto* Accelerators = dynamic_cast<TWinBinaryAcceleratorNode*>(Node)) {
      // Index 2 is the third entry, so the table in the given binary needs at least three.
      TRow* Key = Accelerators->GetAccelerators().GetItem(2)->GetAnsi()->GetRow();
      TTranslation* German = Key->GetTranslation(0);
      if (!German->GetValue()) German->CreateValue();
      German->GetValue()->SetText(u"66");
      German->SetStatus(tsTranslated);
      // Declared after Document and so destroyed before it. The editor is a child of the window
      // and goes with it, while the accelerator entries its destructor touches still exist.
      QWidget Window;
      Window.resize(520, 130);
      TNodeEditor* Editor = Node->CreateEditor(&Window);
      // The window has no layout, so the editor is sized by hand; its resizeEvent then stretches
      // the list over it.
      Editor->resize(520, 130);
      Save(Window, "accelerator_editor");
    }
    std::filesystem::remove_all(Work);
  }
  // Task is local to main, so the global pointer is cleared before it goes out of scope; the
  // document is already gone.
  SetGlobalTask(nullptr);

  // A printed page, as the first page of a PDF would show it, scaled down.
  TMyPrinter Printer(96);
  Printer.TestMode = true;
  Printer.BeginPage();
  Printer.GetCanvas()->drawText(QPoint(100, 300), QStringLiteral("Page 1 of the printout"));
  // An outline drawn with a one-pixel pen reaches one pixel past the rectangle's size, so the 1
  // taken off keeps the right and bottom edges on the page.
  Printer.GetCanvas()->drawRect(QRect(0, 0, Printer.GetPrintWidth() - 1, Printer.GetPrintHeight() - 1));
  // Recording has to end before the page can be replayed below.
  Printer.GetCanvas()->end();
  // A tenth of the page in each direction: 800 by 1100 becomes 80 by 110. A new QImage holds
  // undefined pixels, hence the white fill.
  QImage Page(Printer.PageWidth / 10, Printer.PageHeight / 10, QImage::Format_RGB32);
  Page.fill(Qt::white);
  {
    // The inner block ends this painter before the image is saved.
    QPainter Canvas(&Page);
    // The tenth is corrected by the ratio of the recording's logical resolution to the printer's:
    // 96 against 96 leaves 0.1, 96 against 192 gives 0.05.
    Canvas.scale(0.1 * Printer.GetPage(0)->Metafile.logicalDpiX() / Printer.GetResolution(),
                 0.1 * Printer.GetPage(0)->Metafile.logicalDpiY() / Printer.GetResolution());
    Canvas.drawPicture(0, 0, Printer.GetPage(0)->Metafile);
  }
  Page.save(Folder + "/printed_page.png");
  std::cout << (Folder + "/printed_page.png").toStdString() << "\n";
  return 0;
}
