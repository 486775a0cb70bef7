#include "Utils/qlviewer/viewer_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrintDialog>
#include <QElapsedTimer>
#include <QPrinter>
#include <QProgressDialog>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <malloc.h>
#include <unistd.h>

#include "Utils/qlviewer/viewer_strings.h"
#include "Utils/qpr2q7p/qpr_project.h"
#include "Utils/qpr2q7p/startup.h"
#include "Utils/qpr2q7p/ui/qt_task_ui.h"
#include "Utils/qpr2q7p/ui/ui_startup.h"
#include "core/file_name_bytes.h"
#include "core/file_utils.h"
#include "core/format.h"
#include "core/task.h"
#include "core/xml_tag.h"
#include "core/ui/qt_text.h"
#include "core/ui/widgets/html_help.h"
#include "core/ui/widgets/printer.h"
#include "document/desktop.h"
#include "document/document.h"
#include "document/import_targets.h"
#include "document/languages.h"
#include "document/nodes.h"
#include "document/options.h"
#include "document/translation_commands.h"
#include "document/undo.h"
#include "tm/document_memory.h"
#include "tm/translation_memories.h"
#include "views/environment.h"
#include "views/ui/document_view.h"
#include "views/ui/grid.h"
#include "views/ui/grid_search.h"
#include "views/ui/info_page.h"
#include "views/ui/task_view.h"

namespace ql {

struct TViewerStartUp::TScopes {
  TStartUpScope StartUp;
  TQtTaskUIScope TaskUI;
  TUserInterfaceScope UserInterface;
};

TViewerStartUp::TViewerStartUp() : FScopes(std::make_unique<TScopes>()) {
  InstallTranslationColumns();
  InstallDocumentPrinter();
}

TViewerStartUp::~TViewerStartUp() { SetTranslationColFactory(nullptr); }

namespace {

// The folder of the file takes a new file beside it (the save writes a temporary file there);
// a link is written through, so its file's folder.
bool CanWriteInFolder(const std::filesystem::path& FileName) {
  std::filesystem::path Folder = FollowLinks(FileName).parent_path();
  if (Folder.empty()) Folder = ".";
  return ::access(Folder.c_str(), W_OK | X_OK) == 0;
}

// A document whose load stopped: freed as a closing one is, then the reader's blocks and the
// heap's free pages go back to the system (a large project's load takes hundreds of megabytes).
void FreeUnreadDocument(std::unique_ptr<TDocument> Document) {
  TDocument::Close(std::move(Document));
  XmlReleasePool();
#ifdef __GLIBC__
  ::malloc_trim(0);
#endif
}

}  // namespace

namespace {

// F1 on the highlighted entry opens the topic of its keyword.
void SetHelpKeyword(QAction& Action, const AnsiString& Keyword) {
  Action.setProperty(HelpKeywordProperty, QByteArray::fromStdString(Keyword));
}

// The platform's keys for a command; where it has none (Save As, Quit and Replace under a plain
// X11 window manager), the common one.
QList<QKeySequence> KeysOf(QKeySequence::StandardKey Key, QKeyCombination Common) {
  QList<QKeySequence> Bound = QKeySequence::keyBindings(Key);
  return Bound.isEmpty() ? QList<QKeySequence>{QKeySequence(Common)} : Bound;
}

}  // namespace

void FillQMenu(QMenu& Menu, const TQlMenuItem& Items) {
  for (int I = 0; I < Items.Count(); ++I) {
    TQlMenuItem* Item = Items.GetItem(I);
    if (Item->IsSeparator()) {
      Menu.addSeparator();
      continue;
    }
    const QString Caption = ToMenuText(Item->Caption);
    if (Item->HasSubMenu()) {
      QMenu* Sub = Menu.addMenu(Caption);
      Sub->setEnabled(Item->Enabled);
      SetHelpKeyword(*Sub->menuAction(), Item->GetHelpKeyword());
      FillQMenu(*Sub, *Item);
      continue;
    }
    QAction* Action = Menu.addAction(Caption);
    Action->setEnabled(Item->Enabled);
    SetHelpKeyword(*Action, Item->GetHelpKeyword());
    if (Item->Checked || Item->RadioItem) {
      Action->setCheckable(true);
      Action->setChecked(Item->Checked);
    }
    QObject::connect(Action, &QAction::triggered, &Menu, [Item] { Item->Click(); });
  }
}

TViewerWindow::TViewerWindow(QWidget* Parent)
    : QMainWindow(Parent), FTask(std::make_unique<TTask>()), FView(new TDocumentView(this)) {
  FTask->Verbose = false;
  if (!GlobalTask()) SetGlobalTask(FTask.get());
  setCentralWidget(FView);
  FFileMenu = menuBar()->addMenu(ToQString(res::SViewerFileMenu));
  QAction* Open = FFileMenu->addAction(ToQString(res::SViewerOpen), this, [this] { OpenCommand(); });
  Open->setShortcut(QKeySequence::Open);
  SetHelpKeyword(*Open, "FileOpenMenu");
  QAction* Save = FFileMenu->addAction(ToQString(res::SViewerSave), this, [this] { SaveProject(); });
  Save->setShortcut(QKeySequence::Save);
  SetHelpKeyword(*Save, "FileSaveMenu");
  QAction* SaveAs = FFileMenu->addAction(ToQString(res::SViewerSaveAs), this, [this] { SaveAsCommand(); });
  SaveAs->setShortcuts(KeysOf(QKeySequence::SaveAs, Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  SetHelpKeyword(*SaveAs, "FileSaveAsMenu");
  FFileMenu->addSeparator();
  QAction* Print =
      FFileMenu->addAction(ToQString(res::SViewerPrint), this, [this] { Run([this] { PrintCommand(); }); });
  Print->setShortcut(QKeySequence::Print);
  SetHelpKeyword(*Print, "FilePrintMenu");
  QAction* Pdf =
      FFileMenu->addAction(ToQString(res::SViewerPrintPdf), this, [this] { Run([this] { PrintToPdfCommand(); }); });
  SetHelpKeyword(*Pdf, "FilePrintToPdfMenu");
  FFileMenu->addSeparator();
  QAction* Exit = FFileMenu->addAction(ToQString(res::SViewerExit), this, [this] { close(); });
  Exit->setShortcuts(KeysOf(QKeySequence::Quit, Qt::CTRL | Qt::Key_Q));
  SetHelpKeyword(*Exit, "FileExitMenu");
  connect(FFileMenu, &QMenu::aboutToShow, this, [this, Save, SaveAs, Print, Pdf] {
    for (QAction* Action : {Save, SaveAs, Print, Pdf}) Action->setEnabled(FDocument != nullptr);
  });
  FEditMenu = menuBar()->addMenu(ToQString(res::SViewerEditMenu));
  FUndo = FEditMenu->addAction(ToQString(res::SViewerUndo), this, [this] { Run([this] { UndoCommand(); }); });
  FUndo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
  SetHelpKeyword(*FUndo, "EditUndoMenu");
  FRedo = FEditMenu->addAction(ToQString(res::SViewerRedo), this, [this] { Run([this] { RedoCommand(); }); });
  FRedo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
  SetHelpKeyword(*FRedo, "EditRedoMenu");
  connect(FEditMenu, &QMenu::aboutToShow, this, [this] { UpdateEditMenu(); });
  BuildSearchCommands();
  UpdateEditMenu();
  FProjectMenu = menuBar()->addMenu(ToQString(res::SViewerProjectMenu));
  connect(FProjectMenu, &QMenu::aboutToShow, this, [this] { BuildProjectMenu(); });
  BuildProjectMenu();
  if (const TOptions* Options = GlobalOptions())
    if (const TEnvironment* Environment = GetEnvironment(*Options)) {
      FView->ApplyEnvironment(*Environment);
      statusBar()->setVisible(Environment->StatusBar);
    }
  FView->GetFrame()->GetNodeView()->AutomaticMode = true;
  // What a node's editor says of a command that changed nothing (a control its parent places).
  FView->GetNodeEdit()->ShowNotice = [this](const WideString& Text) {
    if (Text.empty()) statusBar()->clearMessage();
    else statusBar()->showMessage(ToQString(Text));
  };
  // The log shows the first load too, one cancelled or failed before any project is shown.
  if (TTask* Task = GlobalTask()) {
    FView->GetPage()->GetTaskSheet()->SetTask(Task);
    if (!Task->InfoPage) Task->InfoPage = FView->GetPage();
  }
  UpdateTitle();
  resize(1100, 720);
  qApp->installEventFilter(this);
}

TViewerWindow::~TViewerWindow() {
  qApp->removeEventFilter(this);
  FView->SetDocument(nullptr);
  if (TTask* Task = GlobalTask(); Task && Task->InfoPage == FView->GetPage()) Task->InfoPage = nullptr;
  FView->GetPage()->GetTaskSheet()->SetTask(nullptr);
  if (FDocument) TDocument::Close(std::move(FDocument));
  if (GlobalTask() == FTask.get()) SetGlobalTask(nullptr);
}

TQlPopupMenu& TViewerWindow::GetProjectMenuModel() {
  if (!FProjectModel) BuildProjectMenu();
  return *FProjectModel;
}

void TViewerWindow::BuildProjectMenu() {
  // The old entries go with the menu's actions, which point into the old model.
  FProjectMenu->clear();
  auto Model = std::make_unique<TQlPopupMenu>();
  const bool Open = FDocument != nullptr;
  const bool HasLanguage = Open && FDocument->GetLanguageCount() > 0;
  Model->AddItem(res::SViewerValidate, "ProjectValidateMenu", [this](TQlMenuItem&) { ValidateCommand(); }, Open);
  Model->BeginSubMenu(res::SViewerTranslate, "ProjectTranslateMenu", HasLanguage);
  Model->AddItem(res::SViewerUsingMemory, "ProjectTranslateMemoryMenu",
                 [this](TQlMenuItem&) { TranslateFromMemoryCommand(); }, HasLanguage);
  Model->AddItem(res::SViewerDuplicates, "ProjectTranslateDuplicatesMenu",
                 [this](TQlMenuItem&) { TranslateDuplicatesCommand(); }, HasLanguage);
  Model->AddItem(res::SViewerRemovePseudo, "ProjectRemovePseudoMenu",
                 [this](TQlMenuItem&) { RemovePseudoTranslationCommand(); }, HasLanguage);
  Model->EndSubMenu();
  Model->AddItem(res::SViewerImportTmx, "ProjectImportTmxMenu",
                 [this](TQlMenuItem&) { Run([this] { ImportTmxIntoMemoryCommand(); }); });
  // As the tree's menu of the selected node has them: that node's commands (status, priority,
  // expanding: of its subtree, not of the whole project), then the document's (targets).
  if (Open) {
    TNode* Node = FDocument->GetSelectedNode();
    if (Node && Node != FDocument.get()) {
      Node->FillPopupMenu(*Model);
      FDocument->FillDocumentCommands(*Model);
    } else {
      FDocument->FillPopupMenu(*Model);
    }
  }
  FProjectModel = std::move(Model);
  FillQMenu(*FProjectMenu, FProjectModel->Items());
}

void TViewerWindow::Run(const std::function<void()>& Command) {
  try {
    Command();
  } catch (const ECancelException&) {
  } catch (const std::exception& E) {
    ShowError(ExceptionMessage(E));
  }
  UpdateEditMenu();
  UpdateTitle();
  ScheduleStatus();
}

void TViewerWindow::BuildSearchCommands() {
  const auto Add = [this](QMenu* Menu, const char16_t* Caption, const char* HelpKeyword,
                          const QList<QKeySequence>& Keys, std::function<void(TGridSearch&)> Command) {
    QAction* Action = Menu->addAction(ToQString(Caption), this, [this, Command = std::move(Command)] {
      Run([&] {
        if (FDocument) Command(FView->GetNodeGrid()->GetSearch());
      });
    });
    Action->setShortcuts(Keys);
    SetHelpKeyword(*Action, HelpKeyword);
    FSearchActions.push_back(Action);
    return Action;
  };
  FEditMenu->addSeparator();
  Add(FEditMenu, res::SViewerFind, "EditFindMenu", KeysOf(QKeySequence::Find, Qt::CTRL | Qt::Key_F),
      [](TGridSearch& Search) { Search.FindCommand(); });
  Add(FEditMenu, res::SViewerFindNext, "EditFindNextMenu", KeysOf(QKeySequence::FindNext, QKeyCombination(Qt::Key_F3)),
      [](TGridSearch& Search) { Search.FindNextCommand(); });
  Add(FEditMenu, res::SViewerFindPrevious, "EditFindPreviousMenu", KeysOf(QKeySequence::FindPrevious, Qt::SHIFT | Qt::Key_F3),
      [](TGridSearch& Search) { Search.FindPreviousCommand(); });
  Add(FEditMenu, res::SViewerReplace, "EditReplaceMenu", KeysOf(QKeySequence::Replace, Qt::CTRL | Qt::Key_H),
      [](TGridSearch& Search) { Search.ReplaceCommand(); });
  FGoMenu = menuBar()->addMenu(ToQString(res::SViewerGoMenu));
  Add(FGoMenu, res::SViewerNextUntranslated, "GoNextUntranslatedMenu", {QKeySequence(Qt::CTRL | Qt::Key_U)},
      [](TGridSearch& Search) { Search.GoToRowNeedingWork(rwUntranslated, sdDown); });
  Add(FGoMenu, res::SViewerPreviousUntranslated, "GoPreviousUntranslatedMenu",
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U)},
      [](TGridSearch& Search) { Search.GoToRowNeedingWork(rwUntranslated, sdUp); });
  Add(FGoMenu, res::SViewerNextNotTranslated, "GoNextNotTranslatedMenu", {QKeySequence(Qt::CTRL | Qt::Key_PageDown)},
      [](TGridSearch& Search) { Search.GoToRowNeedingWork(rwNotTranslated, sdDown); });
  Add(FGoMenu, res::SViewerPreviousNotTranslated, "GoPreviousNotTranslatedMenu",
      {QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
      [](TGridSearch& Search) { Search.GoToRowNeedingWork(rwNotTranslated, sdUp); });
  FGoMenu->addSeparator();
  Add(FGoMenu, res::SViewerGoToRow, "GoToRowMenu", {QKeySequence(Qt::CTRL | Qt::Key_L)},
      [](TGridSearch& Search) { Search.GoToRowCommand(); });

  TGrid& Grid = *FView->GetNodeGrid();
  TGridSearch& Search = Grid.GetSearch();
  // A notice tells of the move that made it, or why a key did nothing to the cell: it goes with
  // the next move of the current cell.
  Search.ShowNotice = [this](const WideString& Notice) {
    if (Notice.empty()) statusBar()->clearMessage();
    else statusBar()->showMessage(ToQString(Notice));
  };
  Grid.ShowNotice = Search.ShowNotice;
  // The dialog's settings are the environment's, for the next start.
  Search.OnParamsChanged = [this] {
    TOptions* Options = GlobalOptions();
    TEnvironment* Environment = Options ? GetEnvironment(*Options) : nullptr;
    if (!Environment) return;
    Environment->GetGrid().GetSearchParams().Assign(FView->GetNodeGrid()->GetSearchParams());
    SaveUserOptions();
  };
  // A move of the current cell leaves the counts as they were; any other change counts again.
  Grid.OnCellChange = [this](TGrid*) {
    FCellMoved = true;
    if (!FNoticeHeld) statusBar()->clearMessage();
  };
  Grid.OnChange = [this](TGrid*) {
    ScheduleStatus(!FCellMoved);
    FCellMoved = false;
  };
  // What an edit or a paste did beyond its cell, or what a row's limit cut.
  Grid.OnNotice = [this](const WideString& Notice) {
    statusBar()->showMessage(ToQString(Notice));
    FNoticeHeld = true;
  };
  Grid.OnEditChange = [this](TGrid*) { ScheduleStatus(false); };
  FRowStatus = new QLabel(statusBar());
  FTranslatedStatus = new QLabel(statusBar());
  FLimitStatus = new QLabel(statusBar());
  for (QLabel* Panel : {FLimitStatus, FRowStatus, FTranslatedStatus}) {
    Panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    statusBar()->addPermanentWidget(Panel);
  }
  UpdateStatus();
}

void TViewerWindow::ScheduleStatus(bool Counts) {
  FCountsStale = FCountsStale || Counts;
  if (FStatusScheduled) return;
  FStatusScheduled = true;
  QTimer::singleShot(0, this, [this] { UpdateStatus(); });
}

void TViewerWindow::UpdateStatus() {
  FStatusScheduled = false;
  TGrid& Grid = *FView->GetNodeGrid();
  const int Rows = FDocument ? Grid.GetRowCount() : 0;
  const int Current = FDocument && Grid.GetCurrentGridRow() ? Grid.GetCurrentRowIndex() + 1 : 0;
  FRowStatus->setText(ToQString(Current > 0 ? Format(res::SViewerStatusRow, {Current, Rows})
                                            : WideString(res::SViewerStatusNoRow)));
  int Limit = 0, Length = 0;
  const bool Limited = FDocument && Grid.GetCurrentTextLimit(Limit, Length);
  FLimitStatus->setVisible(Limited);
  if (Limited) {
    FLimitStatus->setText(ToQString(Format(res::SViewerStatusLimit, {Length, Limit})));
    FLimitStatus->setToolTip(ToQString(Format(res::SViewerStatusLimitHint, {Limit})));
  }
  const TLanguage* Language = FDocument ? FDocument->GetCurrentLanguage() : nullptr;
  if (!Language) {
    FTranslatedStatus->clear();
    FCountsStale = true;
    return;
  }
  // Other rows or another language are counted again whatever changed.
  const TCounted Now{Grid.GetNode(), Rows, FDocument->GetSelectedLanguageIndex()};
  if (!FCountsStale && Now.Node == FCounted.Node && Now.Rows == FCounted.Rows && Now.Language == FCounted.Language)
    return;
  FCountsStale = false;
  FCounted = Now;
  int WithText = 0;
  const int Translated = Grid.GetSearch().CountTranslatedRows(&WithText);
  FTranslatedStatus->setText(
      ToQString(Format(res::SViewerStatusTranslated, {Translated, Rows, Language->LocalizedName, WithText})));
  FTranslatedStatus->setToolTip(ToQString(Format(res::SViewerStatusTranslatedHint, {Language->LocalizedName})));
}

void TViewerWindow::UpdateEditMenu() {
  for (QAction* Action : FSearchActions) Action->setEnabled(FDocument != nullptr);
  const TUndoStack* Stack = FDocument ? &FDocument->GetUndoStack() : nullptr;
  const bool CanUndo = Stack && Stack->CanUndo();
  const bool CanRedo = Stack && Stack->CanRedo();
  // The step's name (a cell's text) as it stands beside the entry's own key mark.
  const auto Step = [](const WideString& Caption) { return FromQString(ToMenuText(Caption)); };
  FUndo->setText(ToQString(CanUndo ? Format(res::SViewerUndoEvent, {Step(Stack->GetUndoCaption())})
                                   : WideString(res::SViewerUndo)));
  FRedo->setText(ToQString(CanRedo ? Format(res::SViewerRedoEvent, {Step(Stack->GetRedoCaption())})
                                   : WideString(res::SViewerRedo)));
  FUndo->setEnabled(CanUndo);
  FRedo->setEnabled(CanRedo);
}

void TViewerWindow::UndoCommand() {
  if (!FDocument) return;
  // An open cell edit is an undo step of its own: recorded first, then undone first.
  FDocument->PostEdit();
  if (FDocument->GetUndoStack().CanUndo()) FDocument->GetUndoStack().Undo();
}

void TViewerWindow::RedoCommand() {
  if (!FDocument) return;
  FDocument->PostEdit();
  if (FDocument->GetUndoStack().CanRedo()) FDocument->GetUndoStack().Redo();
}

bool TViewerWindow::PrintWithProgress(TMyPrinter& Printer, const std::function<bool()>& Job) {
  // The rows printed so far, with Cancel; the window takes no other command meanwhile.
  QProgressDialog Progress(ToQString(res::SViewerPrinting), ToQString(res::SViewerPrintCancel), 0, 1, this);
  Progress.setWindowTitle(ToQString(res::SViewerTitle));
  Progress.setWindowModality(Qt::WindowModal);
  Progress.setMinimumDuration(250);
  Progress.setAutoReset(false);
  Printer.Progress = std::make_unique<TPrintProgress>();
  QElapsedTimer Shown;
  Shown.start();
  Printer.OnProgress = [&](TMyPrinter& Sender) {
    if (Sender.GetPrintedCount() < Sender.GetItemCount() && Shown.elapsed() < 30) return;
    Shown.restart();
    Progress.setMaximum(std::max(1, Sender.GetItemCount()));
    Progress.setValue(std::min(Sender.GetPrintedCount(), Progress.maximum()));
    QApplication::processEvents();
    if (Progress.wasCanceled() && Sender.Progress) Sender.Progress->Cancelled = true;
  };
  struct TRestore {
    TMyPrinter& Printer;
    ~TRestore() {
      Printer.OnProgress = nullptr;
      Printer.Progress.reset();
    }
  } Restore{Printer};
  const bool Printed = Job();
  if (Printer.GetCancelled())
    statusBar()->showMessage(
        ToQString(Format(res::SViewerPrintStopped, {Printer.GetPrintedCount(), Printer.GetItemCount()})));
  return Printed;
}

bool TViewerWindow::PrintCommand() {
  TMyPrinter* Printer = FDocument ? FDocument->GetPrinter() : nullptr;
  if (!Printer) return false;
  QPrinter Device(QPrinter::HighResolution);
  // Printed into a file, the grid is proposed as the project's name in its folder (the current one).
  Device.setDocName(QString::fromStdString(ToSystemPath(FDocument->GetFileName()).stem().string()));
  if (!AskPrinter(Device)) return false;
  FDocument->PostEdit();
  // The pages chosen, as either job takes them before it starts.
  const TPrintPageRange Pages = TMyPrinter::ChosenPages(Device);
  // A PDF file asked for in the dialog is written as Print to PDF writes one, on the paper and in
  // the orientation chosen, of the pages chosen; what only Qt's printer does (grey, copies, last
  // page first) stays with it.
  if (Device.outputFormat() == QPrinter::PdfFormat && !Device.outputFileName().isEmpty() &&
      Device.colorMode() == QPrinter::Color && Device.copyCount() == 1 &&
      (Device.printRange() == QPrinter::AllPages || Device.printRange() == QPrinter::PageRange) &&
      Device.pageOrder() == QPrinter::FirstPageFirst) {
    const QString Name = Device.outputFileName();
    const QSizeF Paper(Device.pageLayout().fullRectPoints().size());
    if (!PrintWithProgress(*Printer, [&] { return Printer->PrintToPdf(Name, Paper, Pages); }))
      throw Exception(Format(res::SViewerCannotPrint, {FromQString(Name)}));
  } else if (!PrintWithProgress(*Printer, [&] { return Printer->Print(Device); })) {
    return false;
  }
  // A range wholly past the last page: every row laid out, no job started and no file written.
  if (Printer->GetJobPagesSent() == 0 && Printer->GetPrintedCount() >= Printer->GetItemCount())
    throw Exception(Format(res::SViewerPrintPastEnd, {Printer->GetJobPageCount(), Pages.First, Pages.Last}));
  return true;
}

bool TViewerWindow::PrintToPdfCommand() {
  TMyPrinter* Printer = FDocument ? FDocument->GetPrinter() : nullptr;
  if (!Printer) return false;
  const std::filesystem::path Name = AskPdfFileName();
  if (Name.empty()) return false;
  FDocument->PostEdit();
  if (PrintWithProgress(*Printer, [&] { return Printer->PrintToPdf(QString::fromStdString(Name.string())); }))
    return true;
  throw Exception(Format(res::SViewerCannotPrint, {Utf8ToWide(Name.string())}));
}

int TViewerWindow::ImportTmxIntoMemoryCommand() {
  TOptions* Options = GlobalOptions();
  TTranslationMemories* Memories = Options ? GetTranslationMemories(*Options) : nullptr;
  if (!Memories) return 0;
  const std::filesystem::path Name = AskTmxFileName();
  if (Name.empty()) return 0;
  if (Memories->GetCount() == 0) {
    // The embedded memory, kept in the user's options for the next start.
    Memories->Add(QlCreate<TTranslationMemory>());
    Memories->SetActiveIndex(0);
    SaveUserOptions();
  }
  // A memory the options name is made by its first import.
  TTranslationMemory& Memory = *OpenActiveMemory(true).GetActiveMemory();
  TTmImportMemory Adapter(Memory);
  auto Import = QlCreate<TTmxImportTarget>();
  Import->Memory = &Adapter;
  Import->FileName = Name.string();
  Import->Import();
  Adapter.Finish();
  if (TTask* Task = GlobalTask())
    Task->WriteLn(
        Format(res::SViewerTmxImported, {Adapter.Added, Utf8ToWide(Name.string()), Memory.Name, Adapter.Known}));
  return Adapter.Added;
}

void TViewerWindow::UpdateTitle() {
  if (!FDocument) {
    setWindowTitle(ToQString(res::SViewerTitle));
    return;
  }
  const std::filesystem::path Path = ToSystemPath(FDocument->GetFileName());
  setWindowTitle(ToQString(Format(res::SViewerTitleFile, {Utf8ToWide(Path.filename().string())})));
  setWindowModified(FDocument->GetModified());
}

void TViewerWindow::RestorePlacement() {
  const TOptions* Options = GlobalOptions();
  const TEnvironment* Environment = Options ? GetEnvironment(*Options) : nullptr;
  if (!Environment || !Environment->Restore || Environment->Width <= 0 || Environment->Height <= 0) return;
  QRect Placed(Environment->Left, Environment->Top, Environment->Width, Environment->Height);
  // A screen that went away (or shrank) since: the window comes back onto the screen it would
  // overlap most, else the primary one, no larger than it.
  QScreen* Screen = QGuiApplication::screenAt(Placed.center());
  if (!Screen) Screen = QGuiApplication::primaryScreen();
  if (Screen) {
    const QRect Room = Screen->availableGeometry();
    Placed.setSize(Placed.size().boundedTo(Room.size()));
    Placed.moveLeft(std::clamp(Placed.left(), Room.left(), Room.right() + 1 - Placed.width()));
    Placed.moveTop(std::clamp(Placed.top(), Room.top(), Room.bottom() + 1 - Placed.height()));
  }
  setGeometry(Placed);
  if (Environment->WindowState == wsMaximized) setWindowState(windowState() | Qt::WindowMaximized);
}

void TViewerWindow::ReadDesktop() {
  FDesktopKept = false;
  FDesktopOpened.clear();
  TDesktop* Desktop = FDocument ? FDocument->GetDesktop() : nullptr;
  if (!Desktop || Desktop->FileName.empty()) return;
  const std::filesystem::path File = ToSystemPath(Desktop->FileName);
  std::error_code Error;
  if (std::filesystem::exists(File, Error)) {
    try {
      Desktop->LoadFromFile(File);
      FView->GetNodeGrid()->ApplyDesktop(*Desktop);
    } catch (const std::exception& E) {
      if (TTask* Task = GlobalTask())
        Task->WriteHint(Format(res::SViewerDesktopUnread, {Utf8ToWide(File.string()), ExceptionMessage(E)}));
      return;
    }
  }
  FView->GetNodeGrid()->StoreDesktop(*Desktop);
  FDesktopOpened = Desktop->WrittenText();
  FDesktopKept = true;
}

void TViewerWindow::KeepDesktop() {
  TDesktop* Desktop = FDocument ? FDocument->GetDesktop() : nullptr;
  if (!FDesktopKept || !Desktop || Desktop->FileName.empty()) return;
  FView->GetNodeGrid()->StoreDesktop(*Desktop);
  if (Desktop->WrittenText() == FDesktopOpened) return;
  const std::filesystem::path File = ToSystemPath(Desktop->FileName);
  // A folder that takes no file (a project opened read-only from a shared place) keeps nothing.
  if (!CanWriteInFolder(File)) return;
  try {
    Desktop->SaveToFile(File);
    FDesktopOpened = Desktop->WrittenText();
  } catch (const std::exception& E) {
    if (TTask* Task = GlobalTask())
      Task->WriteHint(Format(res::SViewerDesktopUnwritten, {Utf8ToWide(File.string()), ExceptionMessage(E)}));
  }
}

bool TViewerWindow::OpenProject(const std::filesystem::path& FileName) {
  AnsiString Name = FileName.string();
  auto Document = QlCreate<TDocument>();
  try {
    if (FileName.empty()) throw Exception(res::SViewerNoFileName);
    Name = std::filesystem::absolute(FileName).lexically_normal().string();
    // What the converter says of a name that leads to no project.
    // The checks take the name's bytes as they are, also where they are not UTF-8.
    if (const WideString Reason = NoProjectFileReason(FileNameToWide(Name)); !Reason.empty()) throw Exception(Reason);
    CheckProjectFile(FileNameToWide(Name));
    // The shown project stays whole until the new one is read.
    // The load writes to the log the window shows: the process-wide task's, which the window
    // set up when there was none.
    Document->LoadFromFile(Name, TLoadLog(GlobalTask()));
  } catch (const ECancelException&) {
    // Escape: nothing to say; what the load took goes back.
    FreeUnreadDocument(std::move(Document));
    return false;
  } catch (const std::exception& E) {
    FreeUnreadDocument(std::move(Document));
    ShowError(Format(res::SViewerCannotOpen, {Utf8ToWide(Name), ExceptionMessage(E)}));
    return false;
  }
  // The view lets go of every node of the old document (grid rows, tree selection, node editor)
  // before that document goes; its columns are kept first.
  KeepDesktop();
  FView->SetDocument(nullptr);
  if (FDocument) TDocument::Close(std::move(FDocument));
  FDocument = std::move(Document);
  FView->SetDocument(FDocument.get());
  // Every recorded change shows in the Edit menu's captions (and keeps its keys enabled), in
  // the status bar, and unsaved changes in the title.
  FDocument->OnChange = [this](TQlObject*) {
    UpdateEditMenu();
    ScheduleStatus();
    setWindowModified(FDocument->GetModified());
  };
  if (TNode* First = FDocument->GetFirstTarget()) FDocument->SelectNode(First);
  ReadDesktop();
  BuildProjectMenu();
  UpdateEditMenu();
  UpdateTitle();
  ScheduleStatus();
  return true;
}

bool TViewerWindow::SaveProject() {
  if (!FDocument) return false;
  const AnsiString Name = FDocument->GetFileName();
  if (FDocument->GetReadOnly()) {
    ShowError(Format(res::SViewerCannotSave, {Utf8ToWide(Name), res::SViewerReadOnly}));
    return false;
  }
  return SaveDocumentTo(Name);
}

bool TViewerWindow::SaveProjectAs(const std::filesystem::path& FileName) {
  if (!FDocument) return false;
  if (FileName.empty()) {
    ShowError(Format(res::SViewerCannotSave, {WideString(), res::SViewerNoFileName}));
    return false;
  }
  const AnsiString Name = std::filesystem::absolute(FileName).lexically_normal().string();
  const AnsiString OldName = FDocument->GetFileName();
  if (Name == OldName) return SaveProject();
  const bool ReadOnly = FDocument->GetReadOnly();
  FDocument->SetReadOnly(false);
  if (SaveDocumentTo(Name)) return true;
  // The save took the new name before it failed: the project keeps the one it has.
  if (FDocument->GetFileName() != OldName) FDocument->SetFileName(OldName);
  FDocument->SetReadOnly(ReadOnly);
  UpdateTitle();
  return false;
}

bool TViewerWindow::SaveDocumentTo(const AnsiString& Name) {
  const std::filesystem::path Path = ToSystemPath(Name);
  if (!CanWriteInFolder(Path)) {
    const WideString Folder = Utf8ToWide(FollowLinks(Path).parent_path().string());
    ShowError(Format(res::SViewerCannotSave, {Utf8ToWide(Name), Format(res::SViewerFolderNotWritable, {Folder})}));
    return false;
  }
  try {
    FDocument->SaveToFile(Name);
  } catch (const std::exception& E) {
    ShowError(Format(res::SViewerCannotSave, {Utf8ToWide(Name), ExceptionMessage(E)}));
    return false;
  }
  UpdateTitle();
  // Texts XML tools will refuse: said now, whatever sheet shows, and the log that names them shown.
  if (const int Unwritable = FDocument->GetUnwritableCount(); Unwritable > 0 && !FDocument->GetModified()) {
    FView->GetPage()->ShowPage(pmTask);
    ShowWarning(Format(res::SViewerUnwritableSaved, {Utf8ToWide(Path.filename().string()), Unwritable}));
  }
  return !FDocument->GetModified();
}

void TViewerWindow::OpenCommand() {
  if (!CanLeaveDocument()) return;
  const std::filesystem::path FileName = AskOpenFileName();
  if (!FileName.empty()) OpenProject(FileName);
}

void TViewerWindow::SaveAsCommand() {
  if (!FDocument) return;
  const std::filesystem::path FileName = AskSaveFileName();
  if (!FileName.empty()) SaveProjectAs(FileName);
}

void TViewerWindow::ValidateCommand() {
  if (!FDocument) return;
  FDocument->PostEdit();
  try {
    FDocument->Validate();
  } catch (const std::exception& E) {
    ShowError(ExceptionMessage(E));
  }
}

int TViewerWindow::TranslateFromMemoryCommand() {
  if (!FDocument) return 0;
  if (FDocument->GetLanguageCount() == 0) {
    ShowError(res::SViewerNoLanguage);
    return 0;
  }
  int Count = 0;
  Run([&] { Count = TranslateUsingMemory(*FDocument, std::max(FDocument->GetSelectedLanguageIndex(), 0)); });
  return Count;
}

int TViewerWindow::TranslateDuplicatesCommand() {
  if (!FDocument || FDocument->GetLanguageCount() == 0) return 0;
  FDocument->PostEdit();
  const int Count = TranslateDuplicates(*FDocument, std::max(FDocument->GetSelectedLanguageIndex(), 0), {});
  FDocument->RefreshGrid();
  return Count;
}

void TViewerWindow::RemovePseudoTranslationCommand() {
  if (!FDocument) return;
  FDocument->PostEdit();
  RemovePseudoTranslation(*FDocument);
  FDocument->RefreshGrid();
}

QString TViewerWindow::DialogFolder() const {
  return FDocument ? QString::fromStdString(ToSystemPath(FDocument->GetFileName()).parent_path().string()) : QString();
}

std::filesystem::path TViewerWindow::AskPdfFileName() {
  const QString Proposed =
      FDocument ? QString::fromStdString(ToSystemPath(FDocument->GetFileName()).replace_extension(".pdf").string())
                : QString();
  const QString Name = QFileDialog::getSaveFileName(this, ToQString(res::SViewerPrintPdfTitle), Proposed,
                                                    ToQString(res::SViewerPdfFilter));
  if (Name.isEmpty()) return {};
  std::filesystem::path Path(Name.toStdString());
  if (Path.extension().empty()) Path += ".pdf";
  return Path;
}

std::filesystem::path TViewerWindow::AskTmxFileName() {
  const QString Name = QFileDialog::getOpenFileName(this, ToQString(res::SViewerImportTmxTitle), DialogFolder(),
                                                    ToQString(res::SViewerTmxFilter));
  return Name.isEmpty() ? std::filesystem::path() : std::filesystem::path(Name.toStdString());
}

bool TViewerWindow::AskPrinter(QPrinter& Printer) {
  QPrintDialog Dialog(&Printer, this);
  return Dialog.exec() == QDialog::Accepted;
}

std::filesystem::path TViewerWindow::AskOpenFileName() {
  const QString Name = QFileDialog::getOpenFileName(this, ToQString(res::SViewerOpenTitle), DialogFolder(),
                                                    ToQString(res::SViewerOpenFilter));
  return Name.isEmpty() ? std::filesystem::path() : std::filesystem::path(Name.toStdString());
}

std::filesystem::path TViewerWindow::AskSaveFileName() {
  const QString Name = QFileDialog::getSaveFileName(this, ToQString(res::SViewerSaveAsTitle),
                                                    QString::fromStdString(FDocument->GetFileName()),
                                                    ToQString(res::SViewerOpenFilter));
  if (Name.isEmpty()) return {};
  std::filesystem::path Path(Name.toStdString());
  if (Path.extension().empty()) Path += ".qpr";
  return Path;
}

void TViewerWindow::ShowError(const WideString& Message) {
  QMessageBox::critical(this, ToQString(res::SViewerTitle), ToQString(Message));
}

void TViewerWindow::ShowWarning(const WideString& Message) {
  QMessageBox::warning(this, ToQString(res::SViewerTitle), ToQString(Message));
}

int TViewerWindow::AskSaveChanges() {
  const std::filesystem::path Path = ToSystemPath(FDocument->GetFileName());
  return QMessageBox::question(
      this, ToQString(res::SViewerTitle),
      ToQString(Format(res::SViewerSaveChanges, {Utf8ToWide(Path.filename().string())})),
      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
}

bool TViewerWindow::CanLeaveDocument() {
  if (!FDocument || !FDocument->GetModified()) return true;
  switch (AskSaveChanges()) {
    case QMessageBox::Yes:
      return SaveProject();
    case QMessageBox::No:
      return true;
    default:
      return false;
  }
}

bool TViewerWindow::eventFilter(QObject* Watched, QEvent* Event) {
  switch (Event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      FNoticeHeld = false;
      [[fallthrough]];
    case QEvent::ShortcutOverride:
      // Not inside a run that records its step at its end (a cell typed into, a replace asking).
      if (FDocument && !FDocument->GetUpdating() && !FDocument->IsBusy() && !FView->GetNodeGrid()->IsEditing())
        FDocument->GetUndoStack().SealChanges();
      break;
    default:
      break;
  }
  return QMainWindow::eventFilter(Watched, Event);
}

void TViewerWindow::closeEvent(QCloseEvent* Event) {
  if (!CanLeaveDocument()) {
    Event->ignore();
    return;
  }
  Event->accept();
  KeepDesktop();
  // The window's place and the view's shares for the next run.
  if (TOptions* Options = GlobalOptions())
    if (TEnvironment* Environment = GetEnvironment(*Options)) {
      const QRect Normal = normalGeometry().isValid() ? normalGeometry() : geometry();
      Environment->Left = Normal.left();
      Environment->Top = Normal.top();
      Environment->Width = Normal.width();
      Environment->Height = Normal.height();
      Environment->WindowState = isMaximized() ? wsMaximized : wsNormal;
      FView->StoreEnvironment(*Environment);
      SaveUserOptions();
    }
  // The help window goes with the viewer: open, it would keep the program running alone.
  if (const TQlHtmlHelp* Help = HelpIndex())
    if (THelpBrowser* Browser = Help->Browser()) Browser->close();
}

}  // namespace ql
