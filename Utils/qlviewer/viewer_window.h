// The viewer's window: one project of the old format in the document view, with a File menu
// (open, save) and the project's own menu (the document's commands, validation and the
// translation commands). The project is read and saved as the engine does.
#pragma once

#include <QMainWindow>

#include <filesystem>
#include <memory>

#include "core/popup_menu.h"
#include "core/ql_string.h"

class QCloseEvent;
class QMenu;

namespace ql {

class TDocument;
class TDocumentView;
class TTask;

class TViewerWindow : public QMainWindow {
 public:
  explicit TViewerWindow(QWidget* Parent = nullptr);
  ~TViewerWindow() override;

  TDocument* GetDocument() const { return FDocument.get(); }
  TDocumentView* GetView() const { return FView; }
  TTask& GetTask() const { return *FTask; }
  QMenu* GetFileMenu() const { return FFileMenu; }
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

  // The menu commands.
  void OpenCommand();
  void ValidateCommand();
  int TranslateFromMemoryCommand();
  int TranslateDuplicatesCommand();
  void RemovePseudoTranslationCommand();

 protected:
  // Dialogs, replaced by the tests: the file chosen (empty: cancelled), an error, whether to
  // save changes (Yes, No or Cancel as QMessageBox buttons).
  virtual std::filesystem::path AskOpenFileName();
  virtual void ShowError(const WideString& Message);
  virtual int AskSaveChanges();
  void closeEvent(QCloseEvent* Event) override;

 private:
  void BuildProjectMenu();
  void UpdateTitle();
  // Asks about unsaved changes; false when the user cancels.
  bool CanLeaveDocument();

  std::unique_ptr<TTask> FTask;
  std::unique_ptr<TDocument> FDocument;
  TDocumentView* FView;  // child
  QMenu* FFileMenu;      // children
  QMenu* FProjectMenu;
  std::unique_ptr<TQlPopupMenu> FProjectModel;
};

// The menu bar's counterpart of a menu model: entries, separators, submenus, enabled and check
// states; choosing an entry runs its handler. The model must outlive the menu's use.
void FillQMenu(QMenu& Menu, const TQlMenuItem& Items);

}  // namespace ql
