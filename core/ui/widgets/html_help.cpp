#include "core/ui/widgets/html_help.h"
#include "core/ui/widgets/widget_strings.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include <chm_lib.h>

#include <algorithm>
#include <cstring>

#include "core/core_strings.h"
#include "core/format.h"
#include "core/streams.h"
#include "core/ui/font_metrics.h"
#include "core/ui_locale.h"
#include "platform/process.h"

namespace ql {

namespace fs = std::filesystem;

namespace {

WideString PathText(const fs::path& Path) { return Utf8ToWide(Path.string()); }

// The object path of a topic: "/<topic>.htm"; a name that already carries a path inside the file
// keeps it.
std::string TopicPath(const WideString& Topic) {
  std::string Path = WideToUtf8(Topic) + ".htm";
  return Path.starts_with('/') ? Path : "/" + Path;
}

// The window F1 was pressed in: the active one, else the first main window shown.
QWidget* HelpedWindow(const QWidget* Browser) {
  QWidget* Active = QApplication::activeWindow();
  if (Active && Active != Browser) return Active->window();
  for (QWidget* Window : QApplication::topLevelWidgets())
    if (Window != Browser && Window->isVisible() && !Window->isMinimized() && Window->inherits("QMainWindow"))
      return Window;
  return nullptr;
}

// The help window's first place: beside the window F1 was pressed in, on its right where the
// screen has room (else on its left), as tall as that window, wholly on the screen; where neither
// side has room for a narrow page, at the screen's right edge over that window.
void PlaceBeside(QWidget& Browser, const QWidget* Helped) {
  constexpr int Wide = 640, Narrow = 360, Low = 480;
  const QScreen* Screen = Helped ? Helped->screen() : QGuiApplication::primaryScreen();
  if (!Screen) return;
  const QRect Room = Screen->availableGeometry();
  // A window not shown yet has no frame: it gets the one the helped window has.
  const QRect Main = Helped ? Helped->frameGeometry() : QRect(Room.topLeft(), QSize(0, 0));
  const QSize Frame = Helped ? Main.size() - Helped->geometry().size() : QSize(0, 0);
  const int Right = Room.right() - Main.right(), Left = Main.left() - Room.left();
  int Width = Wide, X;
  if (Right >= Wide) {
    X = Main.right() + 1;
  } else if (Left >= Wide) {
    X = Main.left() - Wide;
  } else if (Right >= Narrow) {
    Width = Right, X = Main.right() + 1;
  } else if (Left >= Narrow) {
    Width = Left, X = Room.left();
  } else {
    Width = std::min(Wide, Room.width()), X = Room.right() + 1 - Width;
  }
  const int Height = std::min(Room.height(), std::max(Low, Main.height()));
  const int Y = std::clamp(Main.top(), Room.top(), Room.bottom() + 1 - Height);
  Browser.resize(std::max(1, Width - Frame.width()), std::max(1, Height - Frame.height()));
  Browser.move(X, Y);
}

}  // namespace

// ---- TChmFile -----------------------------------------------------------------------------------

TChmFile::TChmFile(const fs::path& FileName) : FHandle(chm_open(FileName.c_str())) {
  if (!FHandle) throw EFOpenError(Format(res::SFOpenErrorEx, {PathText(FileName), WideString(res::SHelpNotAHelpFile)}));
}

TChmFile::~TChmFile() { chm_close(FHandle); }

bool TChmFile::Contains(const std::string& Path) const {
  chmUnitInfo Info{};
  return chm_resolve_object(FHandle, Path.c_str(), &Info) == CHM_RESOLVE_SUCCESS;
}

std::optional<QByteArray> TChmFile::Read(const std::string& Path) const {
  chmUnitInfo Info{};
  if (chm_resolve_object(FHandle, Path.c_str(), &Info) != CHM_RESOLVE_SUCCESS) return std::nullopt;
  // Help pages are small; a length beyond any page is not believed.
  constexpr LONGUINT64 MaxObject = 64u << 20;
  if (Info.length > MaxObject) return std::nullopt;
  QByteArray Data(static_cast<qsizetype>(Info.length), Qt::Uninitialized);
  const LONGINT64 Got = chm_retrieve_object(FHandle, &Info, reinterpret_cast<unsigned char*>(Data.data()), 0,
                                            static_cast<LONGINT64>(Info.length));
  if (Got < 0) return std::nullopt;
  Data.truncate(static_cast<qsizetype>(Got));
  return Data;
}

// ---- THelpBrowser -------------------------------------------------------------------------------

THelpBrowser::THelpBrowser(QWidget* Parent) : QTextBrowser(Parent) { setOpenExternalLinks(false); }

bool THelpBrowser::ShowTopic(const fs::path& FileName, const WideString& Topic) {
  std::unique_ptr<TChmFile> File;
  try {
    File = std::make_unique<TChmFile>(FileName);
  } catch (const EFOpenError&) {
    return false;
  }
  const std::string Path = TopicPath(Topic);
  if (!File->Contains(Path)) return false;
  FFile = std::move(File);
  FFileName = FileName;
  setSource(QUrl(QStringLiteral("chm:") + QString::fromStdString(Path)));
  return true;
}

QVariant THelpBrowser::loadResource(int Type, const QUrl& Name) {
  // Every page, picture and style sheet comes from the help file, never from the disk or the net.
  if (!FFile) return {};
  std::string Path = Name.path().toStdString();
  if (!Path.starts_with('/')) Path = "/" + Path;
  std::optional<QByteArray> Data = FFile->Read(Path);
  if (!Data) return {};
  if (Type == QTextDocument::HtmlResource || Type == QTextDocument::StyleSheetResource)
    return QString::fromUtf8(*Data);
  return *Data;
}

// ---- TQlHtmlHelp --------------------------------------------------------------------------------

TQlHtmlHelp::TQlHtmlHelp() = default;

namespace {

// The keyword of a menu entry: its own, or for a submenu's choice without one that of its submenu;
// empty for an entry without the property.
QString EntryKeyword(const QAction& Entry, const QMenu* In) {
  const QVariant Own = Entry.property(HelpKeywordProperty);
  if (!Own.isValid()) return {};
  QString Keyword = Own.toString();
  if (Keyword.isEmpty() && In) Keyword = In->menuAction()->property(HelpKeywordProperty).toString();
  return Keyword;
}

// F1 anywhere in the application: the keyword of the focused widget's chain. A dialog without a
// keyword of its own that a menu entry or its keys open takes the entry's, so F1 in it opens the
// page of the command that showed it.
class THelpKeyFilter : public QObject {
 public:
  explicit THelpKeyFilter(TQlHtmlHelp& Help) : FHelp(Help) {}
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    NoteCommand(Watched, Event);
    if (Event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(Event)->key() != Qt::Key_F1 ||
        static_cast<QKeyEvent*>(Event)->isAutoRepeat())
      return false;
    // In a menu, the highlighted entry's keyword; an entry with an empty one (a choice of a
    // submenu such as a status) that of its submenu, whose page explains the choices; an entry
    // without the property gets no topic.
    if (auto* Menu = qobject_cast<QMenu*>(Watched)) {
      const QAction* Entry = Menu->activeAction();
      const QVariant Own = Entry ? Entry->property(HelpKeywordProperty) : QVariant();
      if (!Own.isValid()) return false;
      QString Keyword = Own.toString();
      if (Keyword.isEmpty()) Keyword = Menu->menuAction()->property(HelpKeywordProperty).toString();
      FHelp.ShowKeyword(Keyword.toStdString());
      return true;
    }
    auto* Widget = qobject_cast<QWidget*>(Watched);
    if (!Widget) return false;
    for (QWidget* W = Widget; W; W = W->parentWidget()) {
      const QVariant Keyword = W->property(HelpKeywordProperty);
      if (!Keyword.isValid()) continue;
      FHelp.ShowKeyword(Keyword.toString().toStdString());
      return true;
    }
    return false;
  }

 private:
  // The entry chosen (a click or Return in a menu, a shortcut) is noted until the events queued
  // now are handled: a dialog its command shows meanwhile takes its keyword.
  void NoteCommand(QObject* Watched, QEvent* Event) {
    QString Keyword;
    switch (Event->type()) {
      case QEvent::Shortcut:
        if (const auto* Action = qobject_cast<QAction*>(Watched)) Keyword = EntryKeyword(*Action, nullptr);
        break;
      case QEvent::MouseButtonRelease:
      case QEvent::KeyPress: {
        const auto* Menu = qobject_cast<QMenu*>(Watched);
        if (!Menu || !Menu->activeAction()) break;
        if (Event->type() == QEvent::KeyPress) {
          const int Key = static_cast<QKeyEvent*>(Event)->key();
          if (Key != Qt::Key_Return && Key != Qt::Key_Enter && Key != Qt::Key_Space) break;
        }
        Keyword = EntryKeyword(*Menu->activeAction(), Menu);
        break;
      }
      case QEvent::Show: {
        auto* Dialog = qobject_cast<QDialog*>(Watched);
        if (Dialog && Dialog->isWindow() && !FCommand.isEmpty() && !Dialog->property(HelpKeywordProperty).isValid())
          Dialog->setProperty(HelpKeywordProperty, FCommand);
        return;
      }
      default:
        return;
    }
    if (Keyword.isEmpty()) return;
    FCommand = Keyword;
    QTimer::singleShot(0, this, [this] { FCommand.clear(); });
  }

  TQlHtmlHelp& FHelp;
  QString FCommand;
};

}  // namespace

void TQlHtmlHelp::TakeApplicationHelp() {
  if (FApplicationFilter || !QCoreApplication::instance()) return;
  FApplicationFilter = std::make_unique<THelpKeyFilter>(*this);
  QCoreApplication::instance()->installEventFilter(FApplicationFilter.get());
}

TQlHtmlHelp::~TQlHtmlHelp() {
  if (FApplicationFilter && QCoreApplication::instance())
    QCoreApplication::instance()->removeEventFilter(FApplicationFilter.get());
  // The browser has no owner unless HelpWindow gave it one.
  if (FBrowser && !FBrowser->parent()) delete FBrowser.data();
}

void TQlHtmlHelp::SetDefaultFileName(const fs::path& ProgramFile, uint32_t UILocale) {
  fs::path Base = ProgramFile;
  Base.replace_extension();
  const std::string Abbreviation = LocaleAbbreviation(UILocale);
  if (!Abbreviation.empty()) {
    FileName = Base.string() + "_" + Abbreviation + ".chm";
    std::error_code Error;
    if (fs::exists(FileName, Error)) return;
  }
  FileName = Base.string() + ".chm";
}

void TQlHtmlHelp::ShowTopic(const WideString& Topic) { ShowHelpTopic(FileName, Topic, CopyTopic, HelpWindow); }

bool TQlHtmlHelp::HandleHelp(const THelpRequest& Request) {
  if (Request.Command != HELP_CONTEXT && Request.Command != HELP_KEY) return false;
  ShowTopic(Request.Topic.empty() ? TopicForContext(Request.Context) : Request.Topic);
  return true;
}

void TQlHtmlHelp::ShowKeyword(const AnsiString& Keyword) {
  if (const int32_t Context = ContextForKeyword(Keyword); Context != 0) HandleHelp({HELP_CONTEXT, Context, {}});
  else HandleHelp({HELP_KEY, 0, Utf8ToWide(Keyword)});
}

void TQlHtmlHelp::AddTopic(const WideString& Topic, int32_t Context) { FTopics[Context] = Topic; }

void TQlHtmlHelp::AddKeyword(const AnsiString& Keyword, int32_t Context) { FKeywords[Keyword] = Context; }

int32_t TQlHtmlHelp::ContextForKeyword(const AnsiString& Keyword) const {
  const auto It = FKeywords.find(Keyword);
  return It == FKeywords.end() ? 0 : It->second;
}

WideString TQlHtmlHelp::TopicForContext(int32_t Context) const {
  const auto It = FTopics.find(Context);
  return It == FTopics.end() ? WideString() : It->second;
}

void TQlHtmlHelp::Error(const WideString& Message) {
  if (ReportError) {
    ReportError(Message);
    return;
  }
  if (qobject_cast<QApplication*>(QCoreApplication::instance()))
    QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationDisplayName(), ToQString(Message));
}

void TQlHtmlHelp::ShowHelpTopic(const fs::path& File, const WideString& Topic, bool Copy, QWidget* Owner) {
  std::error_code Missing;
  if (!fs::is_regular_file(File, Missing)) {
    Error(Format(res::SHelpFileMissing, {PathText(File)}));
    return;
  }
  if (Copy && QGuiApplication::clipboard()) QGuiApplication::clipboard()->setText(ToQString(Topic + u".htm"));
  if (!ExternalViewer.empty()) {
    // The viewer reads the file itself; its topic is checked here so the message names it.
    std::unique_ptr<TChmFile> Chm;
    try {
      Chm = std::make_unique<TChmFile>(File);
    } catch (const EFOpenError&) {
    }
    if (!Chm || !Chm->Contains(TopicPath(Topic))) {
      Error(Format(res::SHelpUnknownTopic, {PathText(File), Topic}));
      return;
    }
    TProcessOptions Viewer;
    Viewer.Program = ExternalViewer[0];
    for (size_t I = 1; I < ExternalViewer.size(); ++I) {
      QString Argument = QString::fromStdString(ExternalViewer[I]);
      Argument.replace(QStringLiteral("{file}"), QString::fromStdString(File.string()));
      Argument.replace(QStringLiteral("{topic}"), ToQString(Topic + u".htm"));
      Viewer.Arguments.push_back(Argument.toStdString());
    }
    Viewer.Wait = false;
    Viewer.NewSession = true;
    const TProcessResult Started = RunProcess(Viewer);
    if (Started.StartError != 0)
      Error(Format(res::SHelpViewerFailed, {Utf8ToWide(ExternalViewer[0]), Utf8ToWide(std::strerror(Started.StartError))}));
    return;
  }
  bool Place = false;
  if (!FBrowser) {
    FBrowser = new THelpBrowser(Owner);
    if (Owner) FBrowser->setWindowFlags(Qt::Window);
    FBrowser->resize(640, 480);
    Place = true;
  }
  if (!FBrowser->ShowTopic(File, Topic)) {
    Error(Format(res::SHelpUnknownTopic, {PathText(File), Topic}));
    return;
  }
  FBrowser->setWindowTitle(ToQString(PathText(File.filename())));
  // Where the user moved it, it stays for the next topic.
  if (Place) PlaceBeside(*FBrowser, HelpedWindow(FBrowser));
  FBrowser->show();
  FBrowser->raise();
}

namespace {
std::unique_ptr<TQlHtmlHelp>& HelpIndexSlot() {
  static std::unique_ptr<TQlHtmlHelp> Help;
  return Help;
}
}  // namespace

TQlHtmlHelp* HelpIndex() { return HelpIndexSlot().get(); }

void SetHelpIndex(std::unique_ptr<TQlHtmlHelp> Help) { HelpIndexSlot() = std::move(Help); }

void StartUpHelpIndex(const fs::path& ProgramFile) {
  auto Help = std::make_unique<TQlHtmlHelp>();
  Help->SetDefaultFileName(ProgramFile, GetUILocale(0));
  Help->TakeApplicationHelp();
  SetHelpIndex(std::move(Help));
}

}  // namespace ql
