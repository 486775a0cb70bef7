/*
 * Shows one borrowed form inside a graph view and converts between the form's design units and
 * pixels. SetForm unhooks the previous form, creates a look, attaches the new form to the root
 * picture and lays it out, then restores the grid and read-only mode from the environment. The
 * destructor detaches the form and saves that state. The conversions read their scale from the
 * current form, so they change with it.
 */
#include "forms/ui/form_editor.h"

#include <algorithm>
#include <cmath>

#include "document/options.h"
#include "forms/forms_strings.h"
#include "forms/rad_form.h"
#include "forms/rad_property.h"
#include "forms/ui/windows_look.h"
#include "views/environment.h"

namespace ql {

namespace {

// Ties go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4. The
// clamp keeps the cast within int32_t.
int32_t RoundHalfEven(double Value) {
  return static_cast<int32_t>(std::clamp(std::nearbyint(Value), -2147483648.0, 2147483647.0));
}

}  // namespace

TEnvironment* EditorEnvironment() {
  TOptions* Options = GlobalOptions();
  return Options ? GetEnvironment(*Options) : nullptr;
}

TRadFormEditor::TRadFormEditor(QWidget* Parent) : TGraphView(Parent) {
  setCursor(Qt::ArrowCursor);
  resize(185, 41);
}

TRadFormEditor::~TRadFormEditor() {
  Detach();
  if (TEnvironment* Environment = EditorEnvironment()) SaveState(*Environment);
}

void TRadFormEditor::Detach() {
  if (!FForm) return;
  // The form is not owned and may live on, so the selection and both of its links to this view go
  // before the pointer does.
  GetSelection().Clear();
  FForm->SetParent(nullptr);
  FForm->SetView(nullptr);
  FForm = nullptr;
}

// A form that answers no positive scale is drawn at one unit per pixel.
double TRadFormEditor::UnitsX() const {
  const double U = FForm ? FForm->GetUnitsPerPixelX() : 1.0;
  return U > 0 && std::isfinite(U) ? U : 1.0;
}

double TRadFormEditor::UnitsY() const {
  const double U = FForm ? FForm->GetUnitsPerPixelY() : 1.0;
  return U > 0 && std::isfinite(U) ? U : 1.0;
}

// A dialog's units go to pixels as the dialog manager maps them: each value on its own, by
// MulDiv with the base units, so that 7.5 pixels become 8 as on Windows.
int32_t TRadFormEditor::FormToScreenX(int32_t V) const {
  if (!FForm) return V;
  int32_t BaseX = 0, BaseY = 0;
  // MulDiv rounds halves away from zero: 3 units at a base of 6 are 4.5 pixels and give 5, where
  // RoundHalfEven would give 4.
  if (FForm->GetBaseUnits(BaseX, BaseY) && BaseX > 0) return MulDiv(V, BaseX, 4);
  return RoundHalfEven(V / UnitsX());
}

int32_t TRadFormEditor::FormToScreenY(int32_t V) const {
  if (!FForm) return V;
  int32_t BaseX = 0, BaseY = 0;
  if (FForm->GetBaseUnits(BaseX, BaseY) && BaseY > 0) return MulDiv(V, BaseY, 8);
  return RoundHalfEven(V / UnitsY());
}

// Rounds as well, so a round trip can shift a value: at 2 units per pixel and without base units,
// 3 becomes 2 pixels and comes back as 4.
int32_t TRadFormEditor::ScreenToFormX(int32_t V) const { return FForm ? RoundHalfEven(UnitsX() * V) : V; }
int32_t TRadFormEditor::ScreenToFormY(int32_t V) const { return FForm ? RoundHalfEven(UnitsY() * V) : V; }

void TRadFormEditor::SetForm(TRadForm* Form) {
  if (Form == FForm) return;
  Detach();
  // Set before the layout, because ScreenToFormX and ScreenToFormY below take their scale from
  // FForm.
  FForm = Form;
  if (Form) {
    const TLookClass* Class = FindLookClass(Form->GetLookClassName());
    std::unique_ptr<TLook> Look = Class ? Class->Create() : nullptr;
    // Covers both an unknown look class and a class that creates nothing.
    if (!Look) Look = std::make_unique<TWindowsLook>();
    Look->Document = Form->GetDocument();
    Look->Mirrored = Form->IsMirrored();
    SetLook(std::move(Look));
    Form->SetParent(&GetPicture());
    Form->SetView(this);
    Form->UpdateLayout();
    // Leaves 16 pixels beyond the form's size in each direction, converted to design units before
    // they are added.
    GetPicture().SetBounds(0, 0, ScreenToFormX(16) + Form->GetWidth(), ScreenToFormY(16) + Form->GetHeight());
  }
  if (TEnvironment* Environment = EditorEnvironment()) RestoreState(*Environment);
  // A new form is shown from its top-left corner.
  ResetScrollPosition();
  UpdateScrollBars();
  update();
}

void TRadFormEditor::Relayout() {
  if (FForm) FForm->UpdateLayout();
  UpdateScrollBars();
  update();
}

void TRadFormEditor::SaveState(TEnvironment& Environment) const {
  // Without a node the stored settings are left as they are.
  if (!GetNode()) return;
  if (GetReadOnly())
    Environment.GetGraph().Options.Include(goReadOnly);
  else
    Environment.GetGraph().Options.Exclude(goReadOnly);
  Environment.GetGraph().GetGrid().Assign(GetGrid());
}

void TRadFormEditor::RestoreState(const TEnvironment& Environment) {
  if (!GetNode()) return;
  SetReadOnly(Environment.GetGraph().Options.Contains(goReadOnly));
  SetGrid(Environment.GetGraph().GetGrid());
}

void TRadFormEditor::FillPopupMenu(TQlPopupMenu& Menu) {
  TGraphView::FillPopupMenu(Menu);
  Menu.AddSeparator();
  // Offered without an options dialog of its own: shown disabled.
  Menu.AddItem(res::SFormEditorOptions, "FormEditorOptions", nullptr, false);
}

}  // namespace ql
