// The layout editor of one form: the form in the view's root picture, 8 pixels from its corner,
// drawn by a fresh look of the form's look class, with the view's grid and read-only mode kept
// in the editor environment's graph settings.
#pragma once

#include "forms/ui/graph_view.h"

namespace ql {

class TEnvironment;
class TRadForm;

// The editor environment of the options; nullptr without options or their "environment" section.
TEnvironment* EditorEnvironment();

class TRadFormEditor : public TGraphView {
 public:
  explicit TRadFormEditor(QWidget* Parent = nullptr);
  ~TRadFormEditor() override;

  TRadForm* GetForm() const { return FForm; }
  void SetForm(TRadForm* Form);
  // The shown form lays itself out again.
  void Relayout();

  // Design units per pixel of the form; unchanged while no form is shown.
  int32_t FormToScreenX(int32_t V) const override;
  int32_t FormToScreenY(int32_t V) const override;
  int32_t ScreenToFormX(int32_t V) const override;
  int32_t ScreenToFormY(int32_t V) const override;

  void SaveState(TEnvironment& Environment) const;
  void RestoreState(const TEnvironment& Environment);
  void FillPopupMenu(TQlPopupMenu& Menu) override;

 private:
  void Detach();
  double UnitsX() const;
  double UnitsY() const;

  TRadForm* FForm = nullptr;  // not owned
};

}  // namespace ql
