// The viewer's tests: a window whose dialogs answer from the test, and a fresh folder per test.
#pragma once

#include <gtest/gtest.h>

#include <QMenu>
#include <QMessageBox>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Utils/qlviewer/viewer_window.h"
#include "core/tests/test_file_bytes.h"
#include "core/ui/widgets/wide_clipboard.h"
#include "document/import_targets.h"
#include "document/options.h"
#include "tm/translation_memories.h"

namespace ql::viewertest {

class TTestViewer : public TViewerWindow {
 public:
  std::filesystem::path OpenAnswer;
  std::filesystem::path SaveAsAnswer;
  std::filesystem::path PdfAnswer;
  std::filesystem::path TmxAnswer;
  std::function<bool(QPrinter&)> PrinterAnswer;  // the print dialog's choices; none: cancelled
  int SaveAnswer = QMessageBox::No;
  std::vector<WideString> Errors;
  std::vector<WideString> Warnings;

 protected:
  std::filesystem::path AskOpenFileName() override { return OpenAnswer; }
  std::filesystem::path AskSaveFileName() override { return SaveAsAnswer; }
  std::filesystem::path AskPdfFileName() override { return PdfAnswer; }
  std::filesystem::path AskTmxFileName() override { return TmxAnswer; }
  bool AskPrinter(QPrinter& Printer) override { return PrinterAnswer && PrinterAnswer(Printer); }
  void ShowError(const WideString& Message) override { Errors.push_back(Message); }
  void ShowWarning(const WideString& Message) override { Warnings.push_back(Message); }
  int AskSaveChanges() override { return SaveAnswer; }
};

// The options' active memory (the first one, made when there is none), open, with the pairs of
// a TMX file imported; the number of the file's pairs the memory holds now (added, or held
// already from an earlier import).
inline int ImportIntoActiveMemory(const std::filesystem::path& Tmx) {
  TTranslationMemories& Memories = *GetTranslationMemories(*GlobalOptions());
  if (Memories.GetCount() == 0) Memories.Add(QlCreate<TTranslationMemory>());
  Memories.SetActiveIndex(0);
  Memories.OpenActive(false);
  TTranslationMemory& Memory = *Memories.GetActiveMemory();
  if (!Memory.IsOpen()) return 0;
  TTmImportMemory Adapter(Memory);
  auto Import = QlCreate<TTmxImportTarget>();
  Import->Memory = &Adapter;
  Import->FileName = Tmx.string();
  Import->Import();
  Adapter.Finish();
  return Adapter.Added + Adapter.Known;
}

using testfiles::ReadBytes;
using testfiles::WriteBytes;

// A folder of its own for the running test, emptied first.
// The entry of a caption path in Menu as it shows now (the submenus' entries by their captions);
// nullptr when a caption is not there.
inline QAction* FindMenuEntry(const QMenu& Menu, std::initializer_list<const char*> Path) {
  const QMenu* In = &Menu;
  QAction* Found = nullptr;
  for (const char* Caption : Path) {
    Found = nullptr;
    for (QAction* Action : In->actions())
      if (Action->text() == QString::fromUtf8(Caption)) Found = Action;
    if (!Found) return nullptr;
    if (Found->menu()) In = Found->menu();
  }
  return Found;
}

inline std::filesystem::path TestFolder() { return testfiles::MakeTestFolder("ql_viewer_tests"); }

// The clipboard holds Text alone, as another program's copy leaves it.
inline void PutTextOnClipboard(const WideString& Text) {
  TWideClipboard& Clipboard = WideClipboard();
  Clipboard.Clear();
  Clipboard.Open();
  Clipboard.SetAsWideText(Text);
  Clipboard.Close();
}

}  // namespace ql::viewertest
