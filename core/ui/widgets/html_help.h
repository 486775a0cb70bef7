// Help: a compiled HTML Help file (".chm") next to the program, read through libchm and shown in
// a text browser of our own, or handed to an external viewer started with an argument vector.
// Help requests carry topic names (an exception's help topic, a menu item's keyword) or context
// numbers of the topic map; a missing file or topic is reported by name in an error message.
#pragma once

#include <QByteArray>
#include <QPointer>
#include <QTextBrowser>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ql_string.h"

struct chmFile;

namespace ql {

// One open ".chm" file; objects are named by their path inside it ("/intro.htm").
class TChmFile {
 public:
  // Throws EFOpenError when the file cannot be opened as a help file.
  explicit TChmFile(const std::filesystem::path& FileName);
  ~TChmFile();
  TChmFile(const TChmFile&) = delete;
  TChmFile& operator=(const TChmFile&) = delete;

  bool Contains(const std::string& Path) const;
  // The object's bytes; nothing when it is not in the file.
  std::optional<QByteArray> Read(const std::string& Path) const;

 private:
  chmFile* FHandle;
};

// Shows the pages of one help file; links and pictures come out of the same file.
class THelpBrowser : public QTextBrowser {
 public:
  explicit THelpBrowser(QWidget* Parent = nullptr);
  // False when the file cannot be opened or has no such topic (the browser keeps its page).
  bool ShowTopic(const std::filesystem::path& FileName, const WideString& Topic);
  const std::filesystem::path& FileName() const { return FFileName; }

  // Pages, pictures and style sheets come out of the help file only.
  QVariant loadResource(int Type, const QUrl& Name) override;

 private:
  std::filesystem::path FFileName;
  std::unique_ptr<TChmFile> FFile;
};

// The widget property that holds a window's help keyword (a QByteArray or QString); a menu
// entry's action holds its own the same way.
inline constexpr char HelpKeywordProperty[] = "qlHelpKeyword";

// Help commands of a request.
inline constexpr int HELP_CONTEXT = 1, HELP_KEY = 0x101;

// A help request: a topic name when one is given, else a context number of the topic map.
struct THelpRequest {
  int Command = HELP_CONTEXT;
  int32_t Context = 0;
  WideString Topic;
};

class TQlHtmlHelp {
 public:
  TQlHtmlHelp();
  ~TQlHtmlHelp();

  // The program's path less its extension, "_" and the user-interface language's abbreviation
  // (when there is one and that file exists), and ".chm".
  void SetDefaultFileName(const std::filesystem::path& ProgramFile, uint32_t UILocale);

  void ShowTopic(const WideString& Topic);
  // HELP_CONTEXT and HELP_KEY are shown and answer true; other commands are left to the caller.
  bool HandleHelp(const THelpRequest& Request);
  // F1 on a menu item or a window: the topic the keyword's context leads to when the topic map
  // lists the keyword, else the topic named by the keyword itself (a HELP_KEY request).
  void ShowKeyword(const AnsiString& Keyword);
  // Takes F1 in every window of the application: the keyword of the focused widget or of the
  // nearest parent that has one (the widget property HelpKeywordProperty), in a menu that of
  // the highlighted entry's action. Undone on destruction.
  void TakeApplicationHelp();

  // The topic map; empty until someone fills it.
  void AddTopic(const WideString& Topic, int32_t Context);
  void AddKeyword(const AnsiString& Keyword, int32_t Context);
  int32_t ContextForKeyword(const AnsiString& Keyword) const;  // 0 when not listed
  WideString TopicForContext(int32_t Context) const;           // empty when not listed

  // Shows Topic of FileName (the browser, or the external viewer when one is set); errors go to
  // ReportError. With CopyTopic, "<topic>.htm" is put on the clipboard first.
  void ShowHelpTopic(const std::filesystem::path& FileName, const WideString& Topic, bool CopyTopic,
                     QWidget* Owner);

  std::filesystem::path FileName;
  QWidget* HelpWindow = nullptr;  // not owned; owns the viewer's window when set
  bool CopyTopic = false;
  // An external viewer: program and arguments, in which "{file}" and "{topic}" stand for the
  // help file and "<topic>.htm"; no shell sees them. Empty: the built-in browser.
  std::vector<std::string> ExternalViewer;
  // Error messages; a message box when empty.
  std::function<void(const WideString&)> ReportError;

  // The built-in browser after a topic was shown.
  THelpBrowser* Browser() const { return FBrowser.data(); }

 private:
  void Error(const WideString& Message);

  std::map<int32_t, WideString> FTopics;
  std::map<AnsiString, int32_t> FKeywords;
  QPointer<THelpBrowser> FBrowser;
  std::unique_ptr<QObject> FApplicationFilter;
};

// The process-wide help index (start-up creates it); nullptr before and after.
TQlHtmlHelp* HelpIndex();
void SetHelpIndex(std::unique_ptr<TQlHtmlHelp> Help);
// The programs' start-up: the help index for the program's file (the user-interface language's
// file when there is one), taking F1 in the application's windows.
void StartUpHelpIndex(const std::filesystem::path& ProgramFile);

}  // namespace ql
