// The page control under the document frame with its four sheets: the task log, the validation
// results, the statistics and the node information. Its height is a share of its parent's.
#pragma once

#include <QTabWidget>

class QLabel;

#include "core/view_hooks.h"

namespace ql {

class TNodeInfoView;
class TStatusView;
class TTaskView;
class TValidateView;

// A share of the parent's size in percent, kept within 10..90.
int ClampPercent(int Percent);
// round(Size x Percent / 100) and round(Part x 100 / Whole), halves to the even neighbour;
// a whole below 1 gives 0.
int PercentOf(int Size, int Percent);
int PercentFrom(int Part, int Whole);

class TInfoPage : public QTabWidget, public IInfoPage {
 public:
  explicit TInfoPage(QWidget* Parent = nullptr);
  ~TInfoPage() override;

  int GetHeightPercent() const { return FHeightPercent; }
  // Clamped to 10..90; a change re-applies the parent's layout.
  void SetHeightPercent(int Value);

  TTaskView* GetTaskSheet() const { return FTaskView; }
  TValidateView* GetValidateView() const { return FValidateView; }
  // The line above the validation results: how many each check gave (hidden without results).
  QLabel* GetValidateSummary() const { return FValidateSummary; }
  TStatusView* GetStatusView() const { return FStatusView; }
  TNodeInfoView* GetNodeInfoView() const { return FNodeInfoView; }
  // The page mode of the active sheet.
  TPageMode GetActivePage() const { return static_cast<TPageMode>(currentIndex()); }

  // IInfoPage
  void ShowPage(TPageMode PageMode) override;
  ITaskView* GetTaskView() override;

 private:
  int FHeightPercent = 20;
  TTaskView* FTaskView;  // children, one per sheet
  TValidateView* FValidateView;
  QLabel* FValidateSummary;
  TStatusView* FStatusView;
  TNodeInfoView* FNodeInfoView;
};

class TDocumentPage : public TInfoPage {
 public:
  using TInfoPage::TInfoPage;
};

}  // namespace ql
