/*
 * Builds the tabbed page and connects its sheets. Tabs are addressed by position: ShowPage casts a
 * TPageMode to a tab index and the header's GetActivePage casts back, so the order of the addTab
 * calls has to match the enum. The sheets start without a parent and get one when they are added
 * to a tab or a layout. The height share is only stored here; the parent is told to lay itself out
 * again.
 */
#include "views/ui/info_page.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/ui/qt_text.h"
#include "views/ui/node_info_view.h"
#include "views/ui/status_view.h"
#include "views/ui/task_view.h"
#include "views/ui/validate_view.h"
#include "views/views_strings.h"

namespace ql {

int ClampPercent(int Percent) { return std::clamp(Percent, 10, 90); }

// Under the default rounding mode 50 at 25 percent is 12.5 and gives 12, while 54 gives 13.5 and
// becomes 14.
int PercentOf(int Size, int Percent) { return static_cast<int>(std::nearbyint(Size * static_cast<double>(Percent) / 100.0)); }

int PercentFrom(int Part, int Whole) {
  if (Whole < 1) return 0;
  return static_cast<int>(std::nearbyint(Part * 100.0 / Whole));
}

TInfoPage::TInfoPage(QWidget* Parent)
    : QTabWidget(Parent),
      FTaskView(new TTaskView),
      FValidateView(new TValidateView),
      FStatusView(new TStatusView),
      FNodeInfoView(new TNodeInfoView) {
  setTabPosition(QTabWidget::South);
  setDocumentMode(true);
  // The strip beside the tabs is painted too.
  setAutoFillBackground(true);
  addTab(FTaskView, ToQString(res::SPageLog));
  // The results under a line that counts them by check.
  auto* ValidateSheet = new QWidget;
  auto* Layout = new QVBoxLayout(ValidateSheet);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->setSpacing(0);
  FValidateSummary = new QLabel(ValidateSheet);
  FValidateSummary->setContentsMargins(4, 2, 4, 2);
  FValidateSummary->setWordWrap(true);
  FValidateSummary->hide();
  Layout->addWidget(FValidateSummary);
  Layout->addWidget(FValidateView, 1);
  // Runs on each change of the results, so the line disappears again once the summary is empty.
  FValidateView->OnResultsChanged = [this] {
    const WideString Summary = FValidateView->ResultsSummary();
    FValidateSummary->setText(ToQString(Summary));
    FValidateSummary->setVisible(!Summary.empty());
  };
  addTab(ValidateSheet, ToQString(res::SPageValidate));
  addTab(FStatusView, ToQString(res::SPageStatistics));
  addTab(FNodeInfoView, ToQString(res::SPageNodeInfo));
}

TInfoPage::~TInfoPage() = default;

void TInfoPage::SetHeightPercent(int Value) {
  Value = ClampPercent(Value);
  if (Value == FHeightPercent) return;
  FHeightPercent = Value;
  if (parentWidget()) {
    // sendEvent delivers at once, so the event can live on the stack.
    QEvent Event(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(parentWidget(), &Event);
  }
}

void TInfoPage::ShowPage(TPageMode PageMode) {
  if (PageMode < pmTask || PageMode > pmNode) return;
  setCurrentIndex(static_cast<int>(PageMode));
}

ITaskView* TInfoPage::GetTaskView() { return FTaskView; }

}  // namespace ql
