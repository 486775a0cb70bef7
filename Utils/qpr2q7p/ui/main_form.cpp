/*
 * Builds the window by hand and turns the controller's calls into changes of its widgets. A click,
 * Enter or the command line goes to FController, which holds this form as its view and answers
 * through the view methods. Those methods keep no results of their own: the rows live in
 * lstTargets and the text in memLog. ClearResults empties both, so anything that must stay visible
 * has to be written after it. ProcessMessages lets input in while its caller is still at work,
 * which is why closeEvent asks the controller first.
 */
#include "Utils/qpr2q7p/ui/main_form.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "CommonLib/QlCore/converter_strings.h"
#include "core/format.h"
#include "core/ui/qt_text.h"

namespace ql {

namespace {

// The list's two images: 0 a converted target, 1 a target that was not converted.
QIcon TargetImage(int Index) {
  QPixmap Picture(16, 16);
  Picture.fill(Qt::transparent);
  QPainter Painter(&Picture);
  Painter.setRenderHint(QPainter::Antialiasing);
  Painter.setPen(Qt::NoPen);
  Painter.setBrush(Index == 0 ? QColor(0x2E, 0x9D, 0x3A) : QColor(0xC8, 0x2A, 0x2A));
  Painter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
  Painter.setPen(QPen(Qt::white, 2));
  if (Index == 0) {
    Painter.drawPolyline(QPolygonF({QPointF(4.5, 8.5), QPointF(7, 11), QPointF(11.5, 5.5)}));
  } else {
    Painter.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
    Painter.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
  }
  return QIcon(Picture);
}

// "Description|*.ext" -> "Description (*.ext)".
QString DialogFilter(WideStringView Filter) {
  // The filter is a flat list of description and pattern pairs: "A|*.a|B|*.b" becomes "A (*.a);;B
  // (*.b)", the form Qt's file dialog takes. A last part without a partner is dropped.
  const QStringList Parts = ToQString(Filter).split(QLatin1Char('|'));
  QStringList Result;
  for (qsizetype I = 0; I + 1 < Parts.size(); I += 2) Result << Parts[I] + QStringLiteral(" (") + Parts[I + 1] + QLatin1Char(')');
  return Result.join(QStringLiteral(";;"));
}

}  // namespace

// The controller receives this form before any widget exists, so no view method may be called
// until the constructor's body has made them: they use the widget pointers unchecked.
TMainForm::TMainForm(QWidget* Parent) : QWidget(Parent), FController(*this) {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(ToQString(res::SMainCaption));
  // Wide enough for the whole title beside the title bar's buttons.
  const int TitleWidth = fontMetrics().horizontalAdvance(windowTitle()) * 5 / 4 + 160;
  // A title 400 pixels wide gives 400 * 5 / 4 + 160 = 660; up to 328 pixels the minimum of 570
  // holds.
  setGeometry(287, 120, std::max(570, TitleWidth), 527);
  UrlOpener = [](const QUrl& Url) { return QDesktopServices::openUrl(Url); };

  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->setSpacing(0);

  pnlTop = new QWidget(this);
  pnlTop->setObjectName(QStringLiteral("pnlTop"));
  // The panel has no layout: its children stand at fixed coordinates, so a longer caption or
  // another button means moving the neighbours by hand.
  pnlTop->setFixedHeight(73);
  Layout->addWidget(pnlTop);

  btnConvert = new QPushButton(ToQString(res::SConvertButton), pnlTop);
  btnConvert->setObjectName(QStringLiteral("btnConvert"));
  btnConvert->setGeometry(8, 8, 129, 49);
  btnConvert->setToolTip(ToQString(res::SConvertHint));
  btnConvert->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
  btnConvert->setIconSize(QSize(24, 24));
  btnConvert->setDefault(true);
  connect(btnConvert, &QPushButton::clicked, this, [this] { FController.ConvertClick(); });
  // The form's default button: Enter presses it.
  for (int Key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
    // Qt honours a default button only inside a QDialog, and this form is a plain QWidget, so
    // shortcuts do the work. Return and the keypad's Enter are separate keys. A disabled button
    // ignores both.
    auto* Shortcut = new QShortcut(QKeySequence(Key), this);
    connect(Shortcut, &QShortcut::activated, btnConvert, [this] {
      if (btnConvert->isEnabled()) btnConvert->click();
    });
  }

  btnHelp = new QPushButton(ToQString(res::SHelpButton), pnlTop);
  btnHelp->setObjectName(QStringLiteral("btnHelp"));
  btnHelp->setGeometry(144, 8, 129, 49);
  btnHelp->setToolTip(ToQString(res::SHelpHint));
  btnHelp->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
  btnHelp->setIconSize(QSize(24, 24));
  connect(btnHelp, &QPushButton::clicked, this, [this] { FController.HelpClick(); });

  // The loading's progress, beside the buttons while a conversion runs.
  prbProgress = new QProgressBar(pnlTop);
  prbProgress->setObjectName(QStringLiteral("prbProgress"));
  prbProgress->setGeometry(288, 22, 200, 22);
  prbProgress->setRange(0, 100);
  prbProgress->hide();

  pgcMain = new QTabWidget(this);
  pgcMain->setObjectName(QStringLiteral("pgcMain"));
  pgcMain->tabBar()->setAttribute(Qt::WA_Hover);  // hot track
  Layout->addWidget(pgcMain, 1);

  // Made without a parent; addTab below hands the page to pgcMain, which then owns it.
  shtLog = new QWidget();
  shtLog->setObjectName(QStringLiteral("shtLog"));
  auto* PageLayout = new QVBoxLayout(shtLog);
  PageLayout->setContentsMargins(0, 0, 0, 0);
  PageLayout->setSpacing(0);

  lstTargets = new QTableWidget(0, 4, shtLog);
  lstTargets->setObjectName(QStringLiteral("lstTargets"));
  lstTargets->setHorizontalHeaderLabels({ToQString(res::SColumnNumber), ToQString(res::SColumnOldTarget),
                                         ToQString(res::SColumnNewTarget), ToQString(res::SColumnRows)});
  lstTargets->verticalHeader()->hide();
  lstTargets->setShowGrid(true);
  lstTargets->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lstTargets->setSelectionBehavior(QAbstractItemView::SelectRows);
  lstTargets->setIconSize(QSize(16, 16));
  lstTargets->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
  lstTargets->horizontalHeader()->resizeSection(0, 32);
  // The two target columns share whatever width the fixed number and row count columns leave.
  lstTargets->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  lstTargets->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
  lstTargets->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Fixed);
  lstTargets->horizontalHeader()->resizeSection(3, 64);
  if (QTableWidgetItem* Header = lstTargets->horizontalHeaderItem(3)) Header->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // The list and the log share the page; both grow with the window, and the user may move the
  // border between them.
  auto* Splitter = new QSplitter(Qt::Vertical, shtLog);
  Splitter->setObjectName(QStringLiteral("splLog"));
  Splitter->setChildrenCollapsible(false);
  PageLayout->addWidget(Splitter, 1);
  lstTargets->setParent(Splitter);
  Splitter->addWidget(lstTargets);

  memLog = new QPlainTextEdit(Splitter);
  memLog->setObjectName(QStringLiteral("memLog"));
  memLog->setMinimumHeight(60);
  memLog->setReadOnly(true);
  memLog->setLineWrapMode(QPlainTextEdit::NoWrap);
  memLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Splitter->addWidget(memLog);
  // Height gained by the window is shared between list and log at about 3 to 2.
  Splitter->setStretchFactor(0, 3);
  Splitter->setStretchFactor(1, 2);

  pgcMain->addTab(shtLog, ToQString(res::SLogPage));
  pgcMain->setCurrentWidget(shtLog);
}

// The controller, a member, is destroyed first; the child widgets go afterwards in QWidget's
// destructor, so none is deleted here.
TMainForm::~TMainForm() = default;

void TMainForm::FormCreate(const std::vector<WideString>& Arguments) {
  FController.ConvertCommandLine(Arguments);
  // Index 0 was the project just handed over. The others are logged after the conversion, because
  // a ClearResults during it would wipe lines written earlier.
  for (size_t I = 1; I < Arguments.size(); ++I) AppendLogLine(WideString(res::SWindowOneProject) + u"\t" + Arguments[I]);
}

QString TMainForm::DialogFolder() const {
  // Before the first conversion there is no name to take a folder from, and the dialog gets an
  // empty one.
  const WideString& Last = FController.LastFileName();
  return Last.empty() ? QString() : QFileInfo(ToQString(Last)).absolutePath();
}

void TMainForm::ClearResults() {
  // Removes the rows but keeps the column headers.
  lstTargets->setRowCount(0);
  memLog->clear();
}

void TMainForm::SetConvertEnabled(bool Enabled) { btnConvert->setEnabled(Enabled); }

void TMainForm::AppendLogLine(const WideString& Line) {
  memLog->appendPlainText(ToQString(Line));
  // Appending follows the text only when the log already stood at its end; this shows the new line
  // even after the user scrolled up.
  memLog->verticalScrollBar()->setValue(memLog->verticalScrollBar()->maximum());
}

void TMainForm::AddTargetRow(const TTargetInfo& Info) {
  // The old count is the new row's index. This relies on the table's sorting staying off:
  // otherwise a filled cell could move the row and the next cells would land in another one.
  const int Row = lstTargets->rowCount();
  lstTargets->insertRow(Row);
  const int Image = Info.Converted ? 0 : 1;
  auto* Number = new QTableWidgetItem(TargetImage(Image), QString());
  // The image's number is kept as data, since it cannot be read back from the icon.
  Number->setData(Qt::UserRole, Image);
  lstTargets->setItem(Row, 0, Number);
  lstTargets->setItem(Row, 1, new QTableWidgetItem(ToQString(Info.OldKind)));
  lstTargets->setItem(Row, 2, new QTableWidgetItem(ToQString(Info.NewKind)));
  auto* Rows = new QTableWidgetItem(QString::number(Info.Rows));
  Rows->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lstTargets->setItem(Row, 3, Rows);
}

void TMainForm::ProcessMessages() { QCoreApplication::processEvents(); }

void TMainForm::ShowError(const WideString& Message) {
  QString Text = ToQString(Message);
  // The pairs go first: replacing single "\r" before them would turn each "\r\n" into two line
  // feeds.
  Text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  // A hidden window is no use as a parent, so the box then stands alone.
  QMessageBox::critical(isVisible() ? this : nullptr, QApplication::applicationDisplayName(), Text);
}

bool TMainForm::AskProjectFile(WideString& FileName) {
  const QString Chosen =
      QFileDialog::getOpenFileName(this, ToQString(res::SOpenTitle), DialogFolder(), DialogFilter(res::SOpenFilter));
  // Cancelling leaves FileName as it was.
  if (Chosen.isEmpty()) return false;
  FileName = FromQString(Chosen);
  return true;
}

// The opener is tested before the call because calling an empty std::function throws.
void TMainForm::OpenUrl(const WideString& Url) {
  // Without a browser the address is in the log, to be opened by hand.
  if (!UrlOpener || !UrlOpener(QUrl(ToQString(Url)))) AppendLogLine(WideString(res::SHelpAddress) + u"\t" + Url);
}

void TMainForm::ShowProgress(int Percent) {
  // A negative percentage means there is nothing to show.
  if (Percent < 0) {
    prbProgress->hide();
    return;
  }
  // QProgressBar ignores a value outside its range, so 130 uncapped would leave the old position
  // standing. The value is set before the bar appears, so a former run's position is not shown.
  prbProgress->setValue(std::min(Percent, 100));
  prbProgress->show();
}

void TMainForm::LogError(const WideString& Message) {
  // Kept in the log after the message box closes; its "\r"-joined parts as lines of their own.
  QString Text = ToQString(Message);
  Text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  // Only the first line carries the caption and tab; the message's other lines follow bare.
  memLog->appendPlainText(ToQString(res::SErrorCaption) + QLatin1Char('\t') + Text);
}

void TMainForm::LogDeclined(const WideString& FileName, const WideString& NewFileName) {
  // The window would stay empty: it says what happened instead.
  ClearResults();
  AppendLogLine(WideString(res::SNotConverted) + u"\t" + FileName + u": " + Format(res::SNotOverwritten, {NewFileName}));
}

void TMainForm::closeEvent(QCloseEvent* Event) {
  // While a conversion runs the window stays.
  if (FController.CanClose())
    Event->accept();
  else
    Event->ignore();
}

}  // namespace ql
