// The viewer's window: one project of the old format in the document view, with a File menu
// (open, save), an Edit menu (undo, find and replace in the grid), a Go menu (the next row that
// needs work, a row by its number) and the project's own menu (validation, the translation
// commands, then the selected node's and the document's commands), and a status bar with the current row and how many
// rows shown are translated. The project is read and saved as the engine does.
#pragma once

#include <QMainWindow>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/popup_menu.h"
#include "core/ql_string.h"

class QCloseEvent;
class QLabel;
class QMenu;
class QPrinter;

namespace ql {
class TMyPrinter;
}

namespace ql {

class TDocument;
class TDocumentView;
class TGridSearch;
class TTask;

// What the viewer sets up before its window, and takes down after: the engine's start-up, the
// task's dialogs, the user interface's registrations, the grid's translation columns and the
// document's printer. The program and the programs that picture it use the same.
class TViewerStartUp {
 public:
  TViewerStartUp();
  ~TViewerStartUp();
  TViewerStartUp(const TViewerStartUp&) = delete;
  TViewerStartUp& operator=(const TViewerStartUp&) = delete;

 private:
  struct TScopes;
  std::unique_ptr<TScopes> FScopes;
};

class TViewerWindow : public QMainWindow {
 public:
  explicit TViewerWindow(QWidget* Parent = nullptr);
  ~TViewerWindow() override;

  TDocument* GetDocument() const { return FDocument.get(); }
  TDocumentView* GetView() const { return FView; }
  TTask& GetTask() const { return *FTask; }
  QMenu* GetFileMenu() const { return FFileMenu; }
  QMenu* GetEditMenu() const { return FEditMenu; }
  QMenu* GetGoMenu() const { return FGoMenu; }
  // The status bar's fields: the current row ("Row 3 of 120"), the rows translated in the edited
  // language. They follow the grid once the events waiting have run.
  QLabel* GetRowStatus() const { return FRowStatus; }
  QLabel* GetTranslatedStatus() const { return FTranslatedStatus; }
  // The current row's character limit and its text's length (the editor's while it is open);
  // hidden on rows without a limit.
  QLabel* GetLimitStatus() const { return FLimitStatus; }
  QMenu* GetProjectMenu() const { return FProjectMenu; }
  // The entries the project menu shows now (rebuilt each time it opens).
  TQlPopupMenu& GetProjectMenuModel();

  // Reads the project into a new document and shows it; the project shown before stays when
  // the file cannot be read (the error is shown). The view lets go of the old document's nodes
  // before that document goes.
  bool OpenProject(const std::filesystem::path& FileName);
  // Saves to the project's own file: a complete new file replaces the old one, so a failure
  // (shown) leaves the old file as it was.
  bool SaveProject();
  // Saves under another name, which the project takes (targets' files are named relative to it);
  // a failure (shown) leaves the project with its old name.
  bool SaveProjectAs(const std::filesystem::path& FileName);

  // The window's size, place and maximised state as the last run left them, when the options'
  // environment keeps them ("restore"); main() calls it before the window shows. Closing the
  // window stores them, with the view's shares, for the next run.
  void RestorePlacement();

  // The menu commands.
  void OpenCommand();
  void SaveAsCommand();
  // The grid's rows printed: on a printer the user chooses, or into a PDF file (false when
  // nothing was printed).
  bool PrintCommand();
  bool PrintToPdfCommand();
  // The document's undo stack, an open cell edit recorded first.
  void UndoCommand();
  void RedoCommand();
  void ValidateCommand();
  int TranslateFromMemoryCommand();
  // Fills the active memory (the embedded one, set up in the user's options when none is) from
  // a TMX file; the number of pairs added.
  int ImportTmxIntoMemoryCommand();
  int TranslateDuplicatesCommand();
  void RemovePseudoTranslationCommand();

 protected:
  // Dialogs, replaced by the tests: the file chosen (empty: cancelled), an error, whether to
  // save changes (Yes, No or Cancel as QMessageBox buttons).
  virtual std::filesystem::path AskOpenFileName();
  virtual std::filesystem::path AskSaveFileName();
  // The PDF file to print to, the TMX file to import (empty: cancelled); the printer chosen
  // (false: cancelled).
  virtual std::filesystem::path AskPdfFileName();
  virtual std::filesystem::path AskTmxFileName();
  virtual bool AskPrinter(QPrinter& Printer);
  virtual void ShowError(const WideString& Message);
  // Something done that the user must know of (a save XML tools will refuse).
  virtual void ShowWarning(const WideString& Message);
  virtual int AskSaveChanges();
  void closeEvent(QCloseEvent* Event) override;
  // Where a user's action begins (a key or a button pressed anywhere in the program), the
  // document's changes since the last undo step are no step's: undo cannot bring back the saved
  // state past them.
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void BuildProjectMenu();
  void UpdateEditMenu();
  // The find entries of the Edit menu, the Go menu and the status bar, tied to the grid.
  void BuildSearchCommands();
  // Runs a command of the grid's search on the current project.
  void RunSearch(const std::function<void(TGridSearch& Search)>& Command);
  // The status bar anew once the events waiting have run (many changes, one count); Counts:
  // the translated rows counted again.
  void ScheduleStatus(bool Counts = true);
  void UpdateStatus();
  // Runs a menu command; a failure is shown.
  void Run(const std::function<void()>& Command);
  // Where the file dialogs start: the project's folder (Qt's choice without a project).
  QString DialogFolder() const;
  // The project's name, marked while it has unsaved changes.
  void UpdateTitle();
  // A print job with a progress dialog of the rows printed and its Cancel, which stops the job
  // after the row in hand (the status bar says how far it came); Job's answer.
  bool PrintWithProgress(TMyPrinter& Printer, const std::function<bool()>& Job);
  // SaveToFile with the message of a failure shown.
  bool SaveDocumentTo(const AnsiString& Name);
  // Asks about unsaved changes; false when the user cancels.
  bool CanLeaveDocument();
  // The project's desktop file (".qds" beside it): the grid's columns and the language edited,
  // applied when the project opens, and written when it goes if they changed since then (a file
  // there that is no desktop file is left alone).
  void ReadDesktop();
  void KeepDesktop();

  std::unique_ptr<TTask> FTask;
  std::unique_ptr<TDocument> FDocument;
  TDocumentView* FView;  // child
  QMenu* FFileMenu;      // children
  QMenu* FEditMenu;
  QAction* FUndo;
  QAction* FRedo;
  QMenu* FProjectMenu;
  QMenu* FGoMenu;
  std::vector<QAction*> FSearchActions;  // enabled with a project
  QLabel* FRowStatus;                     // children of the status bar
  QLabel* FTranslatedStatus;
  QLabel* FLimitStatus;
  // The grid's notice stays past the move of the command that gave it, until the next move
  // after the user's next key or click.
  bool FNoticeHeld = false;
  bool FStatusScheduled = false;
  bool FCountsStale = true;  // the translated rows are counted again
  bool FCellMoved = false;   // the grid's change was a move of its current cell
  // What the translated rows were last counted for.
  struct TCounted {
    const void* Node = nullptr;
    int Rows = -1, Language = -1;
  } FCounted;
  std::unique_ptr<TQlPopupMenu> FProjectModel;
  std::string FDesktopOpened;   // the desktop as the project opened
  bool FDesktopKept = false;    // written when it goes
};

// The menu bar's counterpart of a menu model: entries, separators, submenus, enabled and check
// states; choosing an entry runs its handler. The model must outlive the menu's use.
void FillQMenu(QMenu& Menu, const TQlMenuItem& Items);

}  // namespace ql
