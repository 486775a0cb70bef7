// The dialog of the grid's "Find..." and "Replace..." commands: the text to find (and its
// replacement), the options, the direction, the scope and the origin of the search parameters.
#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace ql {

class TGridSearchParams;

class TGridSearchDialog : public QDialog {
 public:
  // Starts with Params. Replace adds the replacement text, "Prompt on replace" and the
  // "Replace All" button.
  TGridSearchDialog(QWidget* Parent, const TGridSearchParams& Params, bool Replace);
  // Set, the replace dialog stays open as the platform's does: "Replace" and "Replace All" call
  // it (All for the second) and the user closes the dialog. Unset, either button closes it.
  std::function<void(bool All)> OnReplace;
  // The settings as the user left them; with Replace, soReplaceAll is set when "Replace All"
  // was pressed last and cleared otherwise.
  void Store(TGridSearchParams& Params) const;
  bool IsReplace() const { return FReplaceText != nullptr; }

  QLineEdit& FindText() const { return *FFindText; }
  QLineEdit* ReplaceText() const { return FReplaceText; }
  QCheckBox& CaseSensitive() const { return *FCaseSensitive; }
  QCheckBox& WholeString() const { return *FWholeString; }
  QCheckBox* PromptOnReplace() const { return FPromptOnReplace; }
  QRadioButton& Down() const { return *FDown; }
  QRadioButton& Up() const { return *FUp; }
  QRadioButton& SelectedColumn() const { return *FSelectedColumn; }
  QRadioButton& AllColumns() const { return *FAllColumns; }
  QRadioButton& FromCursor() const { return *FFromCursor; }
  QRadioButton& EntireScope() const { return *FEntireScope; }
  // "Find" or "Replace"; "Replace All" (nullptr in the find dialog).
  QPushButton& OkButton() const { return *FOk; }
  QPushButton* ReplaceAllButton() const { return FReplaceAll; }

 private:
  QLineEdit* FFindText;  // children
  QLineEdit* FReplaceText = nullptr;
  QCheckBox* FCaseSensitive;
  QCheckBox* FWholeString;
  QCheckBox* FPromptOnReplace = nullptr;
  QRadioButton* FDown;
  QRadioButton* FUp;
  QRadioButton* FSelectedColumn;
  QRadioButton* FAllColumns;
  QRadioButton* FFromCursor;
  QRadioButton* FEntireScope;
  QPushButton* FOk;
  QPushButton* FReplaceAll = nullptr;
  bool FAll = false;  // "Replace All" pressed last
};

}  // namespace ql
