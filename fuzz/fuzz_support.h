// Shared by the targets that need the whole engine: the program's own start-up once per process,
// a quiet task and user interface, and a private work folder removed at exit.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "Utils/qpr2q7p/startup.h"
#include "core/exceptions.h"
#include "core/task.h"
#include "core/task_ui.h"
#include "core/time_stamp.h"
#include "document/document.h"
#include "document/fields.h"
#include "document/nodes.h"
#include "document/rows.h"

namespace ql::fuzz {

namespace fs = std::filesystem;

// Answers every question with no; never waits.
class TQuietTaskUI : public ITaskUI {
 public:
  bool TakeMessage(bool& IsEscapeKeyDown) override {
    IsEscapeKeyDown = false;
    return false;
  }
  void DispatchTaken() override {}
  bool Confirm(WideStringView, bool) override { return false; }
  void ShowHourglass() override {}
  void RestoreCursor() override {}
  std::unique_ptr<ITaskTimer> CreateTimer(int, std::function<void()>) override { return nullptr; }
};

inline fs::path& WorkFolder() {
  static fs::path Folder;
  return Folder;
}

// The real registrations of every subsystem, as the program starts; answers the work folder.
inline const fs::path& StartOnce(const char* Name) {
  static const bool Ready = [&] {
    WorkFolder() = fs::temp_directory_path() / (std::string(Name) + "." + std::to_string(::getpid()));
    fs::create_directories(WorkFolder());
    StartUp(WorkFolder() / "debug.log");
    static TTask Task;
    Task.Verbose = false;
    Task.OnNow = [] { return EncodeDateTime(2024, 5, 6, 7, 8, 9, 0); };
    SetGlobalTask(&Task);
    static TQuietTaskUI UI;
    SetTaskUI(&UI);
    // No backup copies: every save writes one fresh file.
    SetDocumentSettingsQuery([] {
      TDocumentSettings Settings;
      Settings.UseBackup = false;
      return Settings;
    });
    std::atexit([] {
      std::error_code Ec;
      fs::remove_all(WorkFolder(), Ec);
    });
    return true;
  }();
  (void)Ready;
  return WorkFolder();
}

inline void WriteBytes(const fs::path& Path, const uint8_t* Data, size_t Size) {
  fs::create_directories(Path.parent_path());
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  Out.write(reinterpret_cast<const char*>(Data), static_cast<std::streamsize>(Size));
}

// A new target of class T for File, owned by Document.
template <class T>
T* AddTarget(TDocument& Document, const fs::path& File) {
  auto Target = QlCreate<T>();
  T* Raw = Target.get();
  Raw->SetDocument(&Document);
  Target.release();  // the document owns it now
  Raw->SetFileName(File.string());
  return Raw;
}

// Every row of Node and the nodes under it translated in Language: the native text and Suffix.
// A text the row's field refuses (no number for a number field) leaves the row as it was.
inline void TranslateTree(TNode& Node, int Language, const WideString& Suffix) {
  for (int I = 0; I < Node.GetRowCount(); ++I) {
    TRow* Row = Node.GetRow(I);
    TTranslation* Translation = Row->GetTranslation(Language);
    if (!Translation) continue;
    if (!Translation->GetValue()) Translation->CreateValue();
    try {
      Translation->GetValue()->SetText(Row->GetNative()->GetText() + Suffix);
    } catch (const Exception&) {
      continue;
    }
    Translation->SetStatus(tsTranslated);
  }
  for (int I = 0; I < Node.GetNodeCount(); ++I)
    if (TNode* Child = Node.GetNode(I)) TranslateTree(*Child, Language, Suffix);
}

inline std::string ReadBytes(const fs::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

}  // namespace ql::fuzz
