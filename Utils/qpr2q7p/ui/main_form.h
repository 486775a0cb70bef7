// The converter's main window: the Convert and Help buttons, the log and the list of converted
// targets. Its logic is TConverterController's; the window shows what the controller reports.
#pragma once

#include <QWidget>
#include <vector>

#include "Utils/qpr2q7p/converter_controller.h"

class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace ql {

class TMainForm : public QWidget, public IConverterView {
 public:
  explicit TMainForm(QWidget* Parent = nullptr);
  ~TMainForm() override;

  // The window's creation step: converts the project the first argument names, before the
  // window is first shown.
  void FormCreate(const std::vector<WideString>& Arguments);

  TConverterController& Controller() { return FController; }
  QPushButton* ConvertButton() const { return btnConvert; }
  QPushButton* HelpButton() const { return btnHelp; }
  QTableWidget* TargetList() const { return lstTargets; }
  QPlainTextEdit* LogMemo() const { return memLog; }

  // IConverterView.
  void ClearResults() override;
  void SetConvertEnabled(bool Enabled) override;
  void AppendLogLine(const WideString& Line) override;
  void AddTargetRow(const TTargetInfo& Info) override;
  void ProcessMessages() override;
  void ShowError(const WideString& Message) override;
  bool AskProjectFile(WideString& FileName) override;
  void OpenUrl(const WideString& Url) override;

 protected:
  void closeEvent(QCloseEvent* Event) override;

 private:
  TConverterController FController;
  QWidget* pnlTop = nullptr;
  QPushButton* btnConvert = nullptr;
  QPushButton* btnHelp = nullptr;
  QTabWidget* pgcMain = nullptr;
  QWidget* shtLog = nullptr;
  QPlainTextEdit* memLog = nullptr;
  QTableWidget* lstTargets = nullptr;
};

}  // namespace ql
