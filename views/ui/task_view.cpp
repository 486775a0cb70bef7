/*
 * Shows a task's log as a scrolling list and saves, copies or prints it. The view holds no lines
 * of its own: painting and exporting read FTask->Log() each time, and a null task counts as an
 * empty log. Vertical positions are in lines, horizontal ones in pixels. During a run TaskStarted
 * locks the scroll bars, FollowLog keeps the end in sight, and TaskStopped unlocks the bars and
 * measures the lines; each TaskStarted therefore needs its TaskStopped.
 */
#include "views/ui/task_view.h"

#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>
#include <cmath>

#include "core/code_pages.h"
#include "core/exceptions.h"
#include "core/file_utils.h"
#include "core/format.h"
#include "core/task.h"
#include "core/ui/canvas_utils.h"
#include "core/ui/font_metrics.h"
#include "core/ui/qt_text.h"
#include "core/ui/widgets/printer.h"
#include "core/ui/widgets/wide_clipboard.h"
#include "views/views_strings.h"

namespace ql {

TTaskView::TTaskView(QWidget* Parent) : TSheetControl(Parent) {
  SetScrollBars(TScrollBarStyle::ssBoth);
  // The base class takes no focus; this sheet needs it for the scrolling keys in keyPressEvent.
  setFocusPolicy(Qt::ClickFocus);
}

TTaskView::~TTaskView() = default;

void TTaskView::SetTask(TTask* Task) {
  FTask = Task;
  ResetScrollPosition();
  UpdateMaxWidth();
}

int TTaskView::GetLineCount() const { return FTask ? FTask->Log().Count() : 0; }

int TTaskView::LineHeight() const { return const_cast<TTaskView*>(this)->GetFontHeight(); }

int32_t TTaskView::GetHorzPageSize() const { return std::max(ClientWidth() - 2 * Margin, 1); }

int32_t TTaskView::GetVertPageSize() const {
  const int H = LineHeight();
  if (H < 1) return 1;
  // Only whole lines count: 95 usable pixels at 20 a line give 4. The result is at least 1,
  // however small the window.
  return std::max((ClientHeight() - 2 * Margin) / H, 1);
}

// Measures every line of the log, so its cost grows with the log. FollowLog leaves it out, and the
// width is brought up to date in TaskStopped.
void TTaskView::UpdateMaxWidth() {
  FMaxWidth = 0;
  if (FTask) {
    const QFontMetrics Metrics(font());
    const TQlWideStringList& Log = FTask->Log();
    for (int I = 0; I < Log.Count(); ++I)
      FMaxWidth = std::max(FMaxWidth, Metrics.horizontalAdvance(ToQString(Log.GetString(I))));
  }
  UpdateScrollBars();
}

void TTaskView::ScrollToLastPage() {
  const int Count = GetLineCount();
  const int Page = GetPageDownSize(GetTopRow());
  // Moves only downwards. With 100 lines and a page of 20 a top row of 50 becomes 80, while one
  // already at 80 or beyond stays.
  if (GetTopRow() < Count - Page) SetTopRow(Count - Page);
}

void TTaskView::TaskStarted() {
  SetTopRow(0);
  LockScrollBars();
}

void TTaskView::TaskStopped() {
  // The bars first: a horizontal bar that appears makes the page a line shorter.
  UnlockScrollBars();
  UpdateMaxWidth();
  ScrollToLastPage();
  update();
}

void TTaskView::FollowLog() {
  ScrollToLastPage();
  update();
}

void TTaskView::LogCleared() {
  ResetScrollPosition();
  UpdateMaxWidth();
  update();
}

void TTaskView::ClearLog() {
  if (FTask) FTask->ClearLog();
  // A task not pointed at this view does not report back.
  LogCleared();
}

// Writes UTF-16 with the low byte first, after a byte order mark. Every line ends in CR LF, the
// last one too, unlike the clipboard text. Without a task the file holds just the two bytes of the
// mark.
void TTaskView::SaveToFile(const std::filesystem::path& FileName) const {
  std::u16string Text;
  if (FTask) {
    const TQlWideStringList& Log = FTask->Log();
    for (int I = 0; I < Log.Count(); ++I) {
      Text += Log.GetString(I);
      Text += u"\r\n";
    }
  }
  std::string Bytes("\xFF\xFE", 2);
  Bytes.reserve(2 + Text.size() * 2);
  for (char16_t Unit : Text) {
    // Splitting each unit by hand fixes the byte order whatever the machine's own: U+0041 becomes
    // 41 00.
    Bytes += static_cast<char>(Unit & 0xFF);
    Bytes += static_cast<char>(Unit >> 8);
  }
  WriteFileReplacing(FileName, Bytes);
}

void TTaskView::CopyToClipboard() const {
  WideString Text;
  if (FTask) {
    const TQlWideStringList& Log = FTask->Log();
    for (int I = 0; I < Log.Count(); ++I) {
      if (I > 0) Text += u"\r\n";
      Text += Log.GetString(I);
    }
  }
  // Clipboard text ends at its first NUL: one inside a line would cut off the rest of the log.
  std::replace(Text.begin(), Text.end(), u'\0', u'\u2400');
  TWideClipboard& Clipboard = WideClipboard();
  Clipboard.Clear();
  Clipboard.Open();
  // If setting either text throws, the clipboard is closed before the exception goes on, so it
  // does not stay open.
  try {
    Clipboard.SetAsText(WideToAnsi(Text));
    Clipboard.SetAsWideText(Text);
  } catch (...) {
    Clipboard.Close();
    throw;
  }
  Clipboard.Close();
}

void TTaskView::Print(TMyPrinter& Printer) const {
  // A page is begun only if the printer has no canvas yet.
  if (!Printer.GetCanvas()) Printer.BeginPage();
  QPainter* Canvas = Printer.GetCanvas();
  if (!Canvas || !FTask) return;
  // Printer canvases draw in dots: the point size becomes pixels at the printer's resolution.
  QFont Font = font();
  const double Points = Font.pointSizeF() > 0 ? Font.pointSizeF() : 8.0;
  // A point is 1/72 inch: 10 points at 600 dots per inch are 83.3, so 83 pixels.
  Font.setPixelSize(std::max(1, static_cast<int>(std::lround(Points * Printer.GetResolution() / 72.0))));
  Canvas->setFont(Font);
  Canvas->setPen(Qt::black);
  const TQlWideStringList& Log = FTask->Log();
  const int Bottom = Printer.GetPrintHeight();
  Printer.SetItemCount(Log.Count());
  int Y = 0;
  for (int I = 0; I < Log.Count(); ++I) {
    const WideString& Line = Log.GetString(I);
    // An empty line is measured as a blank so that it keeps its height on paper.
    const int H = std::max(WideTextHeight(*Canvas, Line.empty() ? WideString(u" ") : Line, DT_SINGLELINE), 1);
    // Y > 0 lets a line taller than the page print at its top, without an empty page before it.
    if (Y > 0 && Y + H > Bottom) {
      Printer.NewPage();
      // The canvas is fetched again after the page change, and font and pen are set anew rather
      // than assumed to carry over.
      Canvas = Printer.GetCanvas();
      Canvas->setFont(Font);
      Canvas->setPen(Qt::black);
      Y = 0;
    }
    WideTextOut(*Canvas, 0, Y, Line);
    Y += H;
    if (Printer.GetStopped()) break;
    Printer.StepProgress();
  }
}

std::filesystem::path TTaskView::AskSaveFileName() {
  // The filter's "name|pattern" pairs in Qt's "name" form.
  WideString Filter = res::SLogSaveFilter;
  const size_t Bar = Filter.find(u'|');
  // Keeps what stands before the first bar: "Text (*.txt)|*.txt" becomes "Text (*.txt)".
  if (Bar != WideString::npos) Filter.resize(Bar);
  const QString Name = QFileDialog::getSaveFileName(this, ToQString(res::SLogSaveTitle),
                                                    ToQString(res::SLogSaveFileName), ToQString(Filter));
  // A cancelled dialog gives an empty path, which SaveCommand takes as the sign to stop.
  return Name.isEmpty() ? std::filesystem::path() : std::filesystem::path(Name.toStdString());
}

bool TTaskView::AskPrinter(QPrinter& Printer) {
  QPrintDialog Dialog(&Printer, this);
  return Dialog.exec() == QDialog::Accepted;
}

void TTaskView::ShowError(const WideString& Message) {
  QMessageBox::warning(this, ToQString(res::SLogSaveTitle), ToQString(Message));
}

void TTaskView::SaveCommand() {
  const std::filesystem::path FileName = AskSaveFileName();
  if (FileName.empty()) return;
  try {
    SaveToFile(FileName);
  } catch (const Exception& E) {
    ShowError(Format(res::SLogSaveFailed, {E.Message()}));
  }
}

void TTaskView::PrintCommand() {
  QPrinter Device;
  if (!AskPrinter(Device)) return;
  TMyPrinter Printer;
  // The handler has to be set before the print call below, as the log is drawn through it.
  Printer.OnPrint = [this](TMyPrinter& P) { Print(P); };
  Printer.Print(Device);
}

void TTaskView::FillPopupMenu(TQlPopupMenu& Menu) {
  // An empty log offers none of the log commands, only the options.
  if (GetLineCount() > 0) {
    Menu.AddSeparator();
    Menu.AddItem(res::SLogSave, "FileLogSaveMenu", [this](TQlMenuItem&) { SaveCommand(); });
    Menu.AddItem(res::SLogPrint, "FileLogPrintMenu", [this](TQlMenuItem&) { PrintCommand(); });
    Menu.AddItem(res::SLogCopy, "FileLogCopyToClipboardMenu", [this](TQlMenuItem&) { CopyToClipboard(); });
    Menu.AddItem(res::SLogClear, "FileLogClearMenu", [this](TQlMenuItem&) { ClearLog(); });
  }
  Menu.AddSeparator();
  Menu.AddItem(res::SMenuOptions, "TaskViewOptions", {});
}

void TTaskView::paintEvent(QPaintEvent*) {
  QPainter Canvas(this);
  const QRect Client = BeginSheetPaint(Canvas);
  Canvas.setFont(font());
  Canvas.setPen(Qt::black);
  // A height of at least 1 makes Y grow with each line, which the stop below the client area
  // relies on.
  const int H = std::max(LineHeight(), 1);
  const int Count = GetLineCount();
  int Y = Margin;
  // Starts at the top row and ends below the client area, so a long log costs no more than the
  // visible lines. Count is 0 without a task, so FTask is not read then.
  for (int I = std::max(GetTopRow(), 0); I < Count; ++I) {
    WideTextOut(Canvas, Margin - GetLeftCol(), Y, FTask->Log().GetString(I));
    Y += H;
    if (Y > Client.height()) break;
  }
}

void TTaskView::keyPressEvent(QKeyEvent* Event) {
  const int Top = GetTopRow();
  const int Page = GetVertPageSize();
  switch (Event->key()) {
    case Qt::Key_PageUp: SetTopRow(Top - Page - 1); break;
    case Qt::Key_PageDown: SetTopRow(Top + Page - 1); break;
    case Qt::Key_End: SetTopRow(GetLineCount() - 1); break;
    case Qt::Key_Home: SetTopRow(0); break;
    case Qt::Key_Up: SetTopRow(Top - 1); break;
    case Qt::Key_Down: SetTopRow(Top + 1); break;
    // Other keys go to the base class and return early, so that they are not marked as handled
    // here.
    default: TSheetControl::keyPressEvent(Event); return;
  }
  Event->accept();
}

}  // namespace ql
