// The converter's main window: the Convert and Help buttons, the log and the list of converted
// targets. Its logic is TConverterController's; the window shows what the controller reports.
#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "Utils/qpr2q7p/converter_controller.h"

class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QUrl;
class QTabWidget;
class QTableWidget;

namespace ql {

class TMainForm : public QWidget, public IConverterView {
 public:
  explicit TMainForm(QWidget* Parent = nullptr);
  ~TMainForm() override;

  // Converts the project the first argument names (the program calls it once the window is
  // shown); further arguments are logged as not converted.
  void FormCreate(const std::vector<WideString>& Arguments);
  // Where the open dialog starts: the folder of the project converted last, else empty.
  QString DialogFolder() const;

  TConverterController& Controller() { return FController; }
  QPushButton* ConvertButton() const { return btnConvert; }
  QPushButton* HelpButton() const { return btnHelp; }
  QTableWidget* TargetList() const { return lstTargets; }
  QPlainTextEdit* LogMemo() const { return memLog; }
  QProgressBar* ProgressBar() const { return prbProgress; }
  // Opens a web address; false when no browser could be started (tests replace it).
  std::function<bool(const QUrl&)> UrlOpener;

  // IConverterView.
  void ClearResults() override;
  void SetConvertEnabled(bool Enabled) override;
  void AppendLogLine(const WideString& Line) override;
  void AddTargetRow(const TTargetInfo& Info) override;
  void ProcessMessages() override;
  void ShowError(const WideString& Message) override;
  bool AskProjectFile(WideString& FileName) override;
  void OpenUrl(const WideString& Url) override;
  void ShowProgress(int Percent) override;
  void LogError(const WideString& Message) override;
  void LogDeclined(const WideString& FileName, const WideString& NewFileName) override;

 protected:
  void closeEvent(QCloseEvent* Event) override;

 private:
  TConverterController FController;
  QWidget* pnlTop = nullptr;
  QPushButton* btnConvert = nullptr;
  QPushButton* btnHelp = nullptr;
  QProgressBar* prbProgress = nullptr;
  QTabWidget* pgcMain = nullptr;
  QWidget* shtLog = nullptr;
  QPlainTextEdit* memLog = nullptr;
  QTableWidget* lstTargets = nullptr;
};

}  // namespace ql
