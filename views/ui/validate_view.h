// The "Validate" sheet of the information page: one line per result of the document's validator
// with the validation's type name, a "Fix" button for a result that can be fixed (or "Fixed"),
// and the message with its quoted parts in navy. Selecting a line goes to the row concerned.
#pragma once

#include <functional>
#include <vector>

#include "core/ui/widgets/menu_controls.h"
#include "core/view_hooks.h"

class QMouseEvent;
class QShowEvent;

namespace ql {

class TValidation;
class TValidator;

// One piece of a result's message as the view draws it.
struct TMessagePart {
  WideString Text;
  bool Quoted = false;
  friend bool operator==(const TMessagePart&, const TMessagePart&) = default;
};

// The message with a "." appended unless it is empty or ends with one, cut into quoted and plain
// parts; line breaks are dropped.
std::vector<TMessagePart> ValidationMessageParts(const WideString& Message);

class TValidateView : public TMyListControl, public IValidateView {
 public:
  explicit TValidateView(QWidget* Parent = nullptr);
  ~TValidateView() override;

  TValidator* GetValidator() const { return FValidator; }
  // The validator's results are listed (nullptr: none); the validator reports back to the view.
  void SetValidator(TValidator* Validator);
  TValidation* GetResult(int Index) const;
  TValidation* GetPressedValidation() const { return FPressed; }
  bool GetPressedLook() const { return FPressedLook; }

  // Column geometry; needs the validator.
  void UpdateColumns();
  int GetTypeX() const { return FTypeX; }
  int GetButtonX() const { return FButtonX; }
  int GetMessageX() const { return FMessageX; }
  int GetButtonWidth() const { return FButtonWidth; }
  // Whether the client point lies on the "Fix" button of an open, fixable result; its index.
  bool IsOnFixButton(int X, int Y, int& Index) const;

  // How many results each check gave, as the sheet's line above the list says it; empty without
  // results.
  WideString ResultsSummary() const;
  // The results changed (a run, a clear, one taken out): the sheet's summary follows.
  std::function<void()> OnResultsChanged;

  // IValidateView
  void Repaint() override;
  void UpdateList() override;

  // TMyListControl
  int GetItemCount() const override;
  int GetItemHeight(int Index) const override;
  void SelectionChanged() override;
  void DrawItem(QPainter& Canvas, int Index, int Left, int Top, int Width, int Height, bool Selected,
                bool Active) override;
  void FillPopupMenuAt(TQlPopupMenu& Menu, int X, int Y) override;

 protected:
  void showEvent(QShowEvent* Event) override;
  // An empty list says so.
  void paintEvent(QPaintEvent* Event) override;
  // A click on a result goes to its row, also when the result was selected already.
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;

 private:
  TValidator* FValidator = nullptr;  // not owned
  int FTypeWidth = 0;
  int FTypeX = 0;
  int FButtonX = 0;
  int FMessageX = 0;
  int FButtonWidth = 0;
  TValidation* FPressed = nullptr;  // not owned
  bool FPressedLook = false;
  int FSummarized = -1;  // the result count the summary was made for
  bool FSummaryPending = false;
  void ResultsChanged();
  bool FListing = false;  // the list itself moves the selection: no jump to the row
};

}  // namespace ql
