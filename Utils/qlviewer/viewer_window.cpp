#include "Utils/qlviewer/viewer_window.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <malloc.h>
#include <unistd.h>

#include "Utils/qlviewer/viewer_strings.h"
#include "Utils/qpr2q7p/startup.h"
#include "Utils/qpr2q7p/ui/qt_task_ui.h"
#include "Utils/qpr2q7p/ui/ui_startup.h"
#include "core/file_utils.h"
#include "core/format.h"
#include "core/task.h"
#include "core/xml_tag.h"
#include "core/ui/qt_text.h"
#include "core/ui/widgets/printer.h"
#include "document/document.h"
#include "document/import_targets.h"
#include "document/languages.h"
#include "document/options.h"
#include "document/translation_commands.h"
#include "document/undo.h"
#include "tm/document_memory.h"
#include "tm/translation_memories.h"
#include "views/environment.h"
#include "views/ui/document_view.h"
#include "views/ui/grid.h"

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

// The folder of the file takes a new file beside it (the save writes a temporary file there).
bool CanWriteInFolder(const std::filesystem::path& FileName) {
  std::filesystem::path Folder = FileName.parent_path();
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

void FillQMenu(QMenu& Menu, const TQlMenuItem& Items) {
  for (int I = 0; I < Items.Count(); ++I) {
    TQlMenuItem* Item = Items.GetItem(I);
    if (Item->IsSeparator()) {
      Menu.addSeparator();
      continue;
    }
    const QString Caption = ToQString(Item->Caption);
    if (Item->HasSubMenu()) {
      QMenu* Sub = Menu.addMenu(Caption);
      Sub->setEnabled(Item->Enabled);
      FillQMenu(*Sub, *Item);
      continue;
    }
    QAction* Action = Menu.addAction(Caption);
    Action->setEnabled(Item->Enabled);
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
  QAction* Save = FFileMenu->addAction(ToQString(res::SViewerSave), this, [this] { SaveProject(); });
  Save->setShortcut(QKeySequence::Save);
  FFileMenu->addSeparator();
  QAction* Print =
      FFileMenu->addAction(ToQString(res::SViewerPrint), this, [this] { Run([this] { PrintCommand(); }); });
  Print->setShortcut(QKeySequence::Print);
  QAction* Pdf =
      FFileMenu->addAction(ToQString(res::SViewerPrintPdf), this, [this] { Run([this] { PrintToPdfCommand(); }); });
  FFileMenu->addSeparator();
  FFileMenu->addAction(ToQString(res::SViewerExit), this, [this] { close(); });
  connect(FFileMenu, &QMenu::aboutToShow, this, [this, Save, Print, Pdf] {
    for (QAction* Action : {Save, Print, Pdf}) Action->setEnabled(FDocument != nullptr);
  });
  FEditMenu = menuBar()->addMenu(ToQString(res::SViewerEditMenu));
  FUndo = FEditMenu->addAction(ToQString(res::SViewerUndo), this, [this] { Run([this] { UndoCommand(); }); });
  FUndo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
  FRedo = FEditMenu->addAction(ToQString(res::SViewerRedo), this, [this] { Run([this] { RedoCommand(); }); });
  FRedo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
  connect(FEditMenu, &QMenu::aboutToShow, this, [this] { UpdateEditMenu(); });
  UpdateEditMenu();
  FProjectMenu = menuBar()->addMenu(ToQString(res::SViewerProjectMenu));
  connect(FProjectMenu, &QMenu::aboutToShow, this, [this] { BuildProjectMenu(); });
  BuildProjectMenu();
  if (const TOptions* Options = GlobalOptions())
    if (const TEnvironment* Environment = GetEnvironment(*Options)) FView->ApplyEnvironment(*Environment);
  FView->GetFrame()->GetNodeView()->AutomaticMode = true;
  UpdateTitle();
  resize(1100, 720);
}

TViewerWindow::~TViewerWindow() {
  FView->SetDocument(nullptr);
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
  // The document's own entries (targets).
  if (Open) FDocument->FillPopupMenu(*Model);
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
}

void TViewerWindow::UpdateEditMenu() {
  const TUndoStack* Stack = FDocument ? &FDocument->GetUndoStack() : nullptr;
  const bool CanUndo = Stack && Stack->CanUndo();
  const bool CanRedo = Stack && Stack->CanRedo();
  FUndo->setText(ToQString(CanUndo ? Format(res::SViewerUndoEvent, {Stack->GetUndoCaption()})
                                   : WideString(res::SViewerUndo)));
  FRedo->setText(ToQString(CanRedo ? Format(res::SViewerRedoEvent, {Stack->GetRedoCaption()})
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

bool TViewerWindow::PrintCommand() {
  TMyPrinter* Printer = FDocument ? FDocument->GetPrinter() : nullptr;
  if (!Printer) return false;
  QPrinter Device(QPrinter::HighResolution);
  if (!AskPrinter(Device)) return false;
  FDocument->PostEdit();
  return Printer->Print(Device);
}

bool TViewerWindow::PrintToPdfCommand() {
  TMyPrinter* Printer = FDocument ? FDocument->GetPrinter() : nullptr;
  if (!Printer) return false;
  const std::filesystem::path Name = AskPdfFileName();
  if (Name.empty()) return false;
  FDocument->PostEdit();
  if (Printer->PrintToPdf(QString::fromStdString(Name.string()))) return true;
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
  TTranslationMemory& Memory = *OpenActiveMemory().GetActiveMemory();
  TTmImportMemory Adapter(Memory);
  auto Import = QlCreate<TTmxImportTarget>();
  Import->Memory = &Adapter;
  Import->FileName = Name.string();
  Import->Import();
  Adapter.Finish();
  if (TTask* Task = GlobalTask())
    Task->WriteLn(Format(res::SViewerTmxImported, {Adapter.Added, Utf8ToWide(Name.string()), Memory.Name}));
  return Adapter.Added;
}

void TViewerWindow::UpdateTitle() {
  if (!FDocument) {
    setWindowTitle(ToQString(res::SViewerTitle));
    return;
  }
  const std::filesystem::path Path = ToSystemPath(FDocument->GetFileName());
  setWindowTitle(ToQString(Format(res::SViewerTitleFile, {Utf8ToWide(Path.filename().string())})));
}

bool TViewerWindow::OpenProject(const std::filesystem::path& FileName) {
  AnsiString Name = FileName.string();
  auto Document = QlCreate<TDocument>();
  try {
    if (FileName.empty()) throw Exception(res::SViewerNoFileName);
    Name = std::filesystem::absolute(FileName).lexically_normal().string();
    // The shown project stays whole until the new one is read.
    Document->LoadFromFile(Name);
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
  // before that document goes.
  FView->SetDocument(nullptr);
  if (FDocument) TDocument::Close(std::move(FDocument));
  FDocument = std::move(Document);
  FView->SetDocument(FDocument.get());
  // Every recorded change shows in the Edit menu's captions (and keeps its keys enabled).
  FDocument->OnChange = [this](TQlObject*) { UpdateEditMenu(); };
  if (TNode* First = FDocument->GetFirstTarget()) FDocument->SelectNode(First);
  BuildProjectMenu();
  UpdateEditMenu();
  UpdateTitle();
  return true;
}

bool TViewerWindow::SaveProject() {
  if (!FDocument) return false;
  const AnsiString Name = FDocument->GetFileName();
  const std::filesystem::path Path = ToSystemPath(Name);
  if (FDocument->GetReadOnly()) {
    ShowError(Format(res::SViewerCannotSave, {Utf8ToWide(Name), res::SViewerReadOnly}));
    return false;
  }
  if (!CanWriteInFolder(Path)) {
    const WideString Folder = Utf8ToWide(Path.parent_path().string());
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
  return !FDocument->GetModified();
}

void TViewerWindow::OpenCommand() {
  if (!CanLeaveDocument()) return;
  const std::filesystem::path FileName = AskOpenFileName();
  if (!FileName.empty()) OpenProject(FileName);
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

std::filesystem::path TViewerWindow::AskPdfFileName() {
  const QString Name = QFileDialog::getSaveFileName(this, ToQString(res::SViewerPrintPdfTitle), QString(),
                                                    ToQString(res::SViewerPdfFilter));
  if (Name.isEmpty()) return {};
  std::filesystem::path Path(Name.toStdString());
  if (Path.extension().empty()) Path += ".pdf";
  return Path;
}

std::filesystem::path TViewerWindow::AskTmxFileName() {
  const QString Name = QFileDialog::getOpenFileName(this, ToQString(res::SViewerImportTmxTitle), QString(),
                                                    ToQString(res::SViewerTmxFilter));
  return Name.isEmpty() ? std::filesystem::path() : std::filesystem::path(Name.toStdString());
}

bool TViewerWindow::AskPrinter(QPrinter& Printer) {
  QPrintDialog Dialog(&Printer, this);
  return Dialog.exec() == QDialog::Accepted;
}

std::filesystem::path TViewerWindow::AskOpenFileName() {
  const QString Name = QFileDialog::getOpenFileName(this, ToQString(res::SViewerOpenTitle), QString(),
                                                    ToQString(res::SViewerOpenFilter));
  return Name.isEmpty() ? std::filesystem::path() : std::filesystem::path(Name.toStdString());
}

void TViewerWindow::ShowError(const WideString& Message) {
  QMessageBox::critical(this, ToQString(res::SViewerTitle), ToQString(Message));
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

void TViewerWindow::closeEvent(QCloseEvent* Event) {
  if (CanLeaveDocument()) Event->accept();
  else Event->ignore();
}

}  // namespace ql
