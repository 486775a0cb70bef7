// The dialogs of the grid's view menu: which project languages show a translation column and
// which one is edited ("Languages..."), and which of the other columns show ("Columns...").
#pragma once

#include <QDialog>

class QComboBox;
class QListWidget;

namespace ql {

class TGrid;

class TGridLanguagesDialog : public QDialog {
 public:
  // Filled from the grid's document: a line per project language, checked when its column shows.
  explicit TGridLanguagesDialog(TGrid& Grid);
  QListWidget& Languages() const { return *FLanguages; }
  // The language edited: its column always shows.
  QComboBox& Current() const { return *FCurrent; }
  // Shows the checked columns, makes the chosen language current (an undo step when it changes)
  // and hides the others.
  void Apply();

 private:
  TGrid& FGrid;
  QListWidget* FLanguages;  // children
  QComboBox* FCurrent;
};

class TGridColumnsDialog : public QDialog {
 public:
  // A line per registered column, checked when it shows; the native column always shows.
  explicit TGridColumnsDialog(TGrid& Grid);
  QListWidget& Columns() const { return *FColumns; }
  // Shows the checked columns and hides the others (each hide an undo step).
  void Apply();

 private:
  TGrid& FGrid;
  QListWidget* FColumns;  // child
};

// The view menu's commands: the dialog, applied when the user accepts it.
void ChooseGridLanguages(TGrid& Grid);
void ChooseGridColumns(TGrid& Grid);

}  // namespace ql
