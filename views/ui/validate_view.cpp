/*
 * Draws a validator's results as a list and turns mouse input on a line into calls on that result:
 * Show to go to its row, Fix for a click on its button. View and validator point at each other;
 * SetValidator joins and parts them, and UpdateList and Repaint refresh the list. UpdateColumns
 * has to run before drawing or hit testing, since DrawItem and IsOnFixButton share the x positions
 * it stores. A press on a button is held in FPressed until the release or the next UpdateList.
 * Both refresh paths can lead to ResultsChanged, which tells the owner to renew the summary line.
 */
#include "views/ui/validate_view.h"

#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>

#include "core/confirmation.h"
#include "core/format.h"
#include "core/task.h"
#include "core/tokenizers.h"
#include "core/ui/canvas_utils.h"
#include "core/ui/font_metrics.h"
#include "core/ui/qt_text.h"
#include "document/document.h"
#include "document/document_strings.h"
#include "document/validation.h"
#include "views/views_strings.h"

namespace ql {

std::vector<TMessagePart> ValidationMessageParts(const WideString& Message) {
  WideString Text = Message;
  // The test for an empty text comes first because back() on an empty string is undefined.
  if (!Text.empty() && Text.back() != u'.') Text += u'.';
  TStringParser Parser;
  Parser.SetText(Text);
  std::vector<TMessagePart> Parts;
  for (int I = 0; I < Parser.GetCount(); ++I) Parts.push_back({Parser.GetItem(I)->Text, Parser.GetItem(I)->Quoted});
  return Parts;
}

TValidateView::TValidateView(QWidget* Parent) : TMyListControl(Parent) {
  MarginX = 4;
  MarginY = 2;
  SetActiveSelection(false);
  SetBorderKind(0);
  setFocusPolicy(Qt::StrongFocus);
  // Move events then arrive only while a mouse button is held, which is the time mouseMoveEvent
  // needs them.
  setMouseTracking(false);
}

TValidateView::~TValidateView() {
  // The back pointer is cleared only while it still names this view, so a view that has since
  // taken over the validator stays connected.
  if (FValidator && FValidator->View == this) FValidator->View = nullptr;
}

void TValidateView::SetValidator(TValidator* Validator) {
  if (FValidator == Validator) return;
  if (FValidator && FValidator->View == this) FValidator->View = nullptr;
  FValidator = Validator;
  FPressed = nullptr;
  FPressedLook = false;
  if (FValidator) FValidator->View = this;
  UpdateColumns();
  UpdateList();
}

// Null for an index outside the results and when there is no validator, so callers can pass a hit
// test's or the selection's index unchecked.
TValidation* TValidateView::GetResult(int Index) const {
  if (!FValidator || Index < 0 || Index >= FValidator->GetResultCount()) return nullptr;
  return FValidator->GetResult(Index);
}

int TValidateView::GetItemCount() const { return FValidator ? FValidator->GetResultCount() : 0; }

int TValidateView::GetItemHeight(int) const { return QFontMetrics(font()).height(); }

// Lays the columns out from left to right in the current font. With MarginX 4, a widest type name
// of 60, two spaces of 6 and a button width of 30, the type starts at 4, the button at 4 + 60 + 6
// = 70 and the message at 70 + 30 + 6 = 106.
void TValidateView::UpdateColumns() {
  if (!FValidator) return;
  const QFontMetrics Metrics(font());
  FTypeWidth = 0;
  for (int I = 0; I < FValidator->GetTypeCount(); ++I)
    FTypeWidth = std::max(FTypeWidth, Metrics.horizontalAdvance(QString::fromStdString(FValidator->GetType(I)->GetName())));
  FButtonWidth = Metrics.horizontalAdvance(ToQString(res::SValidateFixed));
  const int Spaces = Metrics.horizontalAdvance(QStringLiteral("  "));
  FTypeX = MarginX;
  FButtonX = FTypeX + FTypeWidth + Spaces;
  FMessageX = FButtonX + FButtonWidth + Spaces;
}

void TValidateView::UpdateList() {
  // A result that left the list must not stay pressed.
  FPressed = nullptr;
  FPressedLook = false;
  FListing = true;
  ResetScrollPosition();
  SetItemIndex(FValidator ? 0 : -1);
  FListing = false;
  UpdateScrollBars();
  update();
  ResultsChanged();
}

void TValidateView::Repaint() {
  update();
  // A result taken out (excluded) changes the counts; while a run adds them one by one, they are
  // counted once it ends (UpdateList).
  const int Count = GetItemCount();
  if (Count == FSummarized || FSummaryPending || (GlobalTask() && GlobalTask()->Running())) return;
  FSummaryPending = true;
  // The zero timer fires from the event loop, so several results taken out in one go (10 down to
  // 7, say) cause one ResultsChanged. With this as context object, the call is dropped if the view
  // is destroyed first.
  QTimer::singleShot(0, this, [this] {
    FSummaryPending = false;
    ResultsChanged();
  });
}

void TValidateView::ResultsChanged() {
  // The count is stored before the callback, so a Repaint made from inside it finds nothing new to
  // count.
  FSummarized = GetItemCount();
  if (OnResultsChanged) OnResultsChanged();
}

WideString TValidateView::ResultsSummary() const {
  if (!FValidator || FValidator->GetResultCount() == 0) return {};
  WideString Checks;
  for (const auto& [Name, Count] : FValidator->CountResultsByCheck())
    Checks += (Checks.empty() ? u"" : u", ") + Format(res::SValidateSummaryCheck, {Utf8ToWide(Name), Count});
  return Format(res::SValidateSummary, {FValidator->GetResultCount(), Checks});
}

void TValidateView::showEvent(QShowEvent* Event) {
  TMyListControl::showEvent(Event);
  UpdateColumns();
  // Showing the sheet again also selects the first line and resets the scroll position.
  UpdateList();
}

void TValidateView::SelectionChanged() {
  if (FListing) return;
  if (TValidation* Result = GetResult(GetItemIndex())) Result->Show();
}

void TValidateView::DrawItem(QPainter& Canvas, int Index, int, int Top, int, int Height, bool Selected,
                             bool Active) {
  TValidation* Result = GetResult(Index);
  if (!Result) return;
  const bool Highlight = Selected && Active;
  const int Y = Top;
  const auto Color = [&](TColor Normal) { SetCanvasFontColor(Canvas, Highlight ? clHighlightText : Normal); };
  const WideString TypeName = Utf8ToWide(Result->GetName());
  if (Result->Fixed) {
    Color(clGreen);
    WideTextOut(Canvas, FTypeX, Y, TypeName);
    WideTextOut(Canvas, FButtonX, Y, res::SValidateFixed);
    return;
  }
  Color(clRed);
  WideTextOut(Canvas, FTypeX, Y, TypeName);
  if (Result->CanFix()) {
    const bool Pushed = FPressedLook && FPressed == Result;
    // The frame reaches one pixel beyond the column on each side: a button at 70 with width 30 is
    // framed from 69 with width 32.
    DrawFrameControlRect(Canvas, FButtonX - 1, Y - 1, FButtonWidth + 2, Height + 2, DFC_BUTTON,
                         DFCS_BUTTONPUSH | (Pushed ? DFCS_PUSHED : 0));
    SetCanvasFontColor(Canvas, clBlack);
    const int Shift = Pushed ? 1 : 0;
    WideDrawText(Canvas, FButtonX + Shift, Y + Shift, FButtonWidth, Height, res::SValidateFix,
                 DT_CENTER | DT_SINGLELINE | DT_VCENTER);
  }
  const TColor LineText = Highlight ? clHighlightText : clBlack;
  int X = FMessageX;
  const QFontMetrics Metrics(Canvas.font());
  for (const TMessagePart& Part : ValidationMessageParts(Result->GetMessage())) {
    // Quoted parts are navy only on unselected lines; a selected line has one text colour, black
    // when the list is not active.
    SetCanvasFontColor(Canvas, Selected ? LineText : (Part.Quoted ? RGB(0, 0, 128) : clBlack));
    WideTextOut(Canvas, X, Y, Part.Text);
    X += Metrics.horizontalAdvance(ToQString(Part.Text));
  }
}

bool TValidateView::IsOnFixButton(int X, int Y, int& Index) const {
  // Index is written even when the answer is false, so callers must test the result before they
  // use it.
  Index = ItemAtY(Y - ClientRect().top());
  TValidation* Result = GetResult(Index);
  if (!Result || Result->Fixed || !Result->CanFix()) return false;
  const int Cx = X - ClientRect().left();
  return Cx >= FButtonX && Cx <= FButtonX + FButtonWidth;
}

void TValidateView::paintEvent(QPaintEvent* Event) {
  TMyListControl::paintEvent(Event);
  if (GetItemCount() > 0) return;
  QPainter Canvas(this);
  Canvas.setFont(font());
  SetCanvasFontColor(Canvas, clGrayText);
  const QRect Client = ClientRect();
  WideTextOut(Canvas, Client.left() + MarginX, Client.top() + MarginY, res::SValidateNoResults);
}

void TValidateView::mousePressEvent(QMouseEvent* Event) {
  // Read before the base class handles the press and can move the selection. An unchanged index
  // means SelectionChanged will not go to the row, so the press has to do it below.
  const int Before = GetItemIndex();
  TMyListControl::mousePressEvent(Event);
  if (Event->button() != Qt::LeftButton && Event->button() != Qt::RightButton) return;
  int Index = -1;
  const QPoint P = Event->position().toPoint();
  const int Under = ItemAtY(P.y() - ClientRect().top());
  if (Event->button() == Qt::LeftButton && Under >= 0 && Under == Before && !IsOnFixButton(P.x(), P.y(), Index))
    if (TValidation* Result = GetResult(Under)) Result->Show();
  if (IsOnFixButton(P.x(), P.y(), Index)) {
    FPressed = GetResult(Index);
    FPressedLook = true;
    update();
  }
}

void TValidateView::mouseMoveEvent(QMouseEvent* Event) {
  TMyListControl::mouseMoveEvent(Event);
  if (!FPressed) return;
  int Index = -1;
  const QPoint P = Event->position().toPoint();
  const bool On = IsOnFixButton(P.x(), P.y(), Index);
  if (On != FPressedLook) {
    FPressedLook = On;
    update();
  }
}

void TValidateView::mouseReleaseEvent(QMouseEvent* Event) {
  TMyListControl::mouseReleaseEvent(Event);
  TValidation* Pressed = FPressed;
  // The pressed state is cleared before Fix runs, so a refresh that Fix sets off does not draw the
  // button as pushed.
  FPressed = nullptr;
  FPressedLook = false;
  if (Pressed) {
    int Index = -1;
    const QPoint P = Event->position().toPoint();
    // Fix needs the release on the button of the same result that was pressed; dragging off before
    // letting go cancels it.
    if (IsOnFixButton(P.x(), P.y(), Index) && GetResult(Index) == Pressed) Pressed->Fix();
  }
  update();
}

void TValidateView::FillPopupMenuAt(TQlPopupMenu& Menu, int, int Y) {
  if (TValidation* Result = GetResult(ItemAtY(Y - ClientRect().top()))) Result->FillPopupMenu(Menu);
  TValidator* Validator = FValidator;
  Menu.AddSeparator();
  Menu.AddItem(res::SValidateRun, "ProjectValidateMenu", [this](TQlMenuItem&) {
    // The handlers read FValidator when the item is chosen, not when the menu was built, and so
    // test it again.
    TDocument* Document = FValidator ? FValidator->GetDocument() : nullptr;
    if (!Document) return;
    try {
      Document->Validate();
    } catch (const Exception& E) {
      QMessageBox::warning(this, ToQString(res::SValidateRun), ToQString(E.Message()));
    }
  }, Validator && Validator->GetDocument());
  Menu.AddItem(res::SValidateOptions, "ProjectValidateOptionsMenu", {});
  Menu.AddItem(res::SValidateReport, "ProjectValidationReportMenu", [this](TQlMenuItem&) {
    if (FValidator) FValidator->OpenReport();
  }, Validator && !Validator->FileName.empty());
  // Every open result that can fix itself, from anywhere in the list (once: a fixable result
  // under the pointer offers it already).
  bool CanFixAny = false;
  // Stops at the first open result that can be fixed; one is enough to enable the item.
  for (int I = 0; I < GetItemCount() && !CanFixAny; ++I) CanFixAny = !GetResult(I)->Fixed && GetResult(I)->CanFix();
  if (!Menu.Items().Find(res::SMenuFixAll))
    Menu.AddItem(res::SMenuFixAll, "ValidationFixAll", [this](TQlMenuItem&) {
      if (FValidator && ConfirmDlg(res::SConfirmFixAll)) FValidator->FixAll();
    }, CanFixAny);
  Menu.AddItem(res::SValidateClear, "ProjectClearValidationsMenu", [this](TQlMenuItem&) {
    if (FValidator) FValidator->ClearResults();
  }, Validator && Validator->GetResultCount() > 0);
  Menu.AddSeparator();
  Menu.AddItem(res::SMenuOptions, "ValidateOptions", {});
}

}  // namespace ql
