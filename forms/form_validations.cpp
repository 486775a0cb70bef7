/*
 * Looks for problems in the form that owns a node and hands each finding to a validator.
 * ValidateNode stores the node and calls the subclass's CheckNode, which gets the form through
 * GetForm, walks its component tree and passes itself to AddResult. One object serves a whole
 * walk: it overwrites its Row, Component or Control field before each AddResult, and the Assign
 * overrides carry these fields from one validation object to another. Messages, Show, menu
 * commands and Revert work later from the stored, unowned pointers, so they need the components to
 * be still alive.
 */
#include "forms/form_validations.h"

#include <unicode/uchar.h>

#include <functional>
#include <vector>

#include "core/confirmation.h"
#include "core/format.h"
#include "core/geometry.h"
#include "core/popup_menu.h"
#include "document/document.h"
#include "document/document_strings.h"
#include "document/fields.h"
#include "document/nodes.h"
#include "document/rows.h"
#include "document/storage_targets.h"
#include "document/targets.h"
#include "forms/control_variants.h"
#include "forms/rad_control.h"
#include "forms/rad_form.h"
#include "forms/tab_controls.h"

namespace ql {

namespace {

// Depth first below Root, parent before children; Root itself is not visited.
void WalkComponents(const TGraph& Root, const std::function<void(TRadComponent&)>& Visit) {
  // Visit must not add or remove children on the path being walked: the index counts positions and
  // Child is used again after Visit returns.
  for (int I = 0; I < Root.GetChildCount(); ++I) {
    TGraph* Child = Root.GetChild(I);
    if (auto* Component = dynamic_cast<TRadComponent*>(Child)) Visit(*Component);
    // The descent does not depend on the cast above, so components below a child that is no
    // TRadComponent are reached too.
    WalkComponents(*Child, Visit);
  }
}

// Controls below a component that is no control are still found, because the filter sits in the
// visitor and not in the descent.
void WalkControls(const TGraph& Root, const std::function<void(TRadControl&)>& Visit) {
  WalkComponents(Root, [&](TRadComponent& Component) {
    if (auto* Control = dynamic_cast<TRadControl*>(&Component)) Visit(*Control);
  });
}

// Makes hotkeys compare without regard to case: the accelerators of "&Save" and "&search" both
// become 's'.
char16_t FoldCase(char16_t Ch) { return static_cast<char16_t>(u_foldCase(Ch, U_FOLD_CASE_DEFAULT)); }

// The rectangles share an area that is neither of them (containment and equal rectangles do
// not count; rectangles that only touch share none).
bool Overlaps(const TRect& A, const TRect& B) {
  // The intersection of both rectangles. For (0,0,10,10) and (5,5,15,15) it is (5,5,10,10), equal
  // to neither, so they overlap; with (2,2,4,4) as the second it equals that one, which is
  // containment.
  const TRect I{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
                std::min(A.Bottom, B.Bottom)};
  // An intersection with no width or height is empty. Equality counts as empty, so a right edge at
  // 10 beside a left edge at 10 gives no overlap.
  if (I.Left >= I.Right || I.Top >= I.Bottom) return false;
  const auto Same = [](const TRect& X, const TRect& Y) {
    return X.Left == Y.Left && X.Top == Y.Top && X.Right == Y.Right && X.Bottom == Y.Bottom;
  };
  return !Same(I, A) && !Same(I, B);
}

// Patterns get the control's name as argument 0 and its type name as argument 1. Without a control
// the message is empty rather than half filled.
WideString ControlMessage(const char16_t* Pattern, const TRadControl* Control) {
  if (!Control) return {};
  return Format(Pattern, {Control->GetNameField(), Utf8ToWide(Control->GetTypeName())});
}

}  // namespace

// ---- TNodeValidation ------------------------------------------------------------------------

void TNodeValidation::Assign(const TQlObject& Source) {
  TValidation::Assign(Source);
  // A source of another kind leaves Node as it was. Only the pointer is copied, so both
  // validations then refer to the same node.
  if (const auto* Other = dynamic_cast<const TNodeValidation*>(&Source)) Node = Other->Node;
}

// A node that is itself a target is returned directly; any other node is asked for the target it
// belongs to.
TTarget* TNodeValidation::GetTarget() const {
  if (!Node) return nullptr;
  if (auto* Target = dynamic_cast<TTarget*>(Node)) return Target;
  return Node->GetTarget();
}

// Node has to be set before CheckNode runs, since the checks reach their form through it. Without
// a validator the node is remembered but nothing is checked.
void TNodeValidation::ValidateNode(TNode& ANode) {
  Node = &ANode;
  if (Validator) CheckNode(*Validator);
}

TRadForm* TNodeValidation::GetForm() const { return Node ? dynamic_cast<TRadForm*>(Node->GetRootElement()) : nullptr; }

void TNodeValidation::Show() {
  if (TDocument* Document = GetDocument()) Document->SelectNode(Node);
}

// ---- Duplicate hotkeys ----------------------------------------------------------------------

void TDuplicateHotkeyValidation::Assign(const TQlObject& Source) {
  TNodeValidation::Assign(Source);
  if (const auto* Other = dynamic_cast<const TDuplicateHotkeyValidation*>(&Source)) Row = Other->Row;
}

// Goes to the row of the offending text instead of selecting the node, so the inherited Show is
// deliberately not called.
void TDuplicateHotkeyValidation::Show() {
  if (TDocument* Document = GetDocument()) Document->GotoRow(Row, true, 7, true);
}

AnsiString TDuplicateFormHotkeyValidation::GetName() const { return res::SValDuplicateHotkeyName; }

// A missing node, row or display field leaves its placeholder empty; the rest of the message is
// still produced.
WideString TDuplicateFormHotkeyValidation::GetMessage() const {
  const TField* Display = Row ? Row->GetDisplayField() : nullptr;
  return Format(res::SValDuplicateHotkeyMessage,
                {Node ? Node->GetCaption() : WideString(), Display ? Display->GetText() : WideString()});
}

// Works in two passes: the first gathers every accelerator with its page number, the second counts
// the clashes. A clash can lie later in the tree, so nothing can be reported while gathering.
void TDuplicateFormHotkeyValidation::CheckNode(TValidator& AValidator) {
  TRadForm* Form = GetForm();
  if (!Form) return;
  struct THotkey {
    TRadComponent* Component;
    char16_t Hotkey;
    int PageId;
  };
  std::vector<THotkey> Hotkeys;
  int PageId = 0;
  // One running counter for the whole walk: sheets after a page control keep their numbers.
  const auto Collect = [&](TRadComponent& Component) {
    // Numbering restarts at each page control and its first sheet gets 1. Number 0 therefore
    // stands for components met before any sheet.
    if (dynamic_cast<TRadPageControl*>(&Component)) PageId = 0;
    if (dynamic_cast<TRadTabSheet*>(&Component)) ++PageId;
    if (const char16_t Hotkey = Component.GetAccelChar()) Hotkeys.push_back({&Component, FoldCase(Hotkey), PageId});
  };
  // WalkComponents leaves out its root, so the form's own accelerator is collected separately.
  Collect(*Form);
  WalkComponents(*Form, Collect);
  for (const THotkey& H : Hotkeys) {
    int Count = 0;
    // Each entry matches itself, so a count of 1 means no clash. Entries of the same page count,
    // and so do those of page 0. With 's' on page 0 and on page 1, the page 1 entry counts 2 and
    // is reported, while the page 0 entry counts 1 and is not; the same letter on pages 1 and 2
    // alone gives no result.
    for (const THotkey& G : Hotkeys)
      if (G.Hotkey == H.Hotkey && (G.PageId == H.PageId || G.PageId == 0)) ++Count;
    if (Count <= 1) continue;
    Row = H.Component->GetTextRow();
    AValidator.AddResult(*this);
  }
}

// ---- Components -----------------------------------------------------------------------------

void TComponentValidation::Assign(const TQlObject& Source) {
  TNodeValidation::Assign(Source);
  if (const auto* Other = dynamic_cast<const TComponentValidation*>(&Source)) Component = Other->Component;
}

// The node is selected first and the component marked afterwards; a result without a component
// stops at the node.
void TComponentValidation::Show() {
  TNodeValidation::Show();
  if (Component) Component->SetSelected(true);
}

AnsiString TUnknownComponentValidation::GetName() const { return res::SValUnknownComponentName; }

WideString TUnknownComponentValidation::GetMessage() const {
  return Format(res::SValUnknownComponentMessage, {Component ? Utf8ToWide(Component->GetTypeName()) : WideString()});
}

// Components of no known class are represented by TRadDefaultControl, so finding that type is the
// whole test. Frames using it are left out.
void TUnknownComponentValidation::CheckNode(TValidator& AValidator) {
  TRadForm* Form = GetForm();
  if (!Form) return;
  WalkComponents(*Form, [&](TRadComponent& Found) {
    auto* Default = dynamic_cast<TRadDefaultControl*>(&Found);
    if (!Default || Default->IsFrame()) return;
    Component = Default;
    AValidator.AddResult(*this);
  });
}

void TUnknownComponentValidation::FillPopupMenu(TQlPopupMenu& Menu) {
  // The mapping entry needs a target with a mapping platform and a component that is neither form
  // nor frame. Otherwise the menu holds the inherited entries only.
  if (const TTarget* Target = GetTarget(); Target && Target->GetMappingPlatform() != 0 && Component &&
                                           !Component->IsForm() && !Component->IsFrame()) {
    // The rescan that follows a new mapping frees this result: the command keeps to the component.
    const auto* Mapped = dynamic_cast<const TRadTarget*>(Target);
    TRadComponent* Unknown = Component;
    // The lambda captures the component pointer by value and not this. The final argument is false
    // for a target that is no TRadTarget, and the short circuit keeps the null Mapped from being
    // used.
    Menu.AddItem(res::SMenuMapComponent, "ComponentMapping", [Unknown](TQlMenuItem&) { Unknown->MapComponent(); },
                 Mapped && Mapped->CanEditComponentMapping());
    Menu.AddSeparator();
  }
  TComponentValidation::FillPopupMenu(Menu);
}

// ---- Controls -------------------------------------------------------------------------------

void TControlValidation::Assign(const TQlObject& Source) {
  TNodeValidation::Assign(Source);
  if (const auto* Other = dynamic_cast<const TControlValidation*>(&Source)) Control = Other->Control;
}

void TControlValidation::Show() {
  TNodeValidation::Show();
  if (Control) Control->SetSelected(true);
}

AnsiString TOverlappingControlValidation::GetName() const { return res::SValOverlappingName; }

WideString TOverlappingControlValidation::GetMessage() const {
  return Format(res::SValOverlappingMessage, {Node ? Node->GetCaption() : WideString()});
}

// Reports a control at most once per walk, however many siblings it overlaps. When two controls
// overlap, each gets its own result, because the outer loop reaches both.
void TOverlappingControlValidation::CheckNode(TValidator& AValidator) {
  TRadForm* Form = GetForm();
  if (!Form) return;
  // Siblings are compared under every container, the form's own children included.
  const auto CheckChildren = [&](const TGraph& Parent) {
    for (int I = 0; I < Parent.GetChildCount(); ++I) {
      auto* C = dynamic_cast<TRadControl*>(Parent.GetChild(I));
      if (!C) continue;
      const TRect Rect = C->GetRect();
      for (int J = 0; J < Parent.GetChildCount(); ++J) {
        auto* S = dynamic_cast<TRadComponent*>(Parent.GetChild(J));
        // The sibling may be any visual component, while the reported side must be a TRadControl.
        // Non-visual components are skipped before their rectangle is compared.
        if (!S || S == C || S->IsNonVisual() || !Overlaps(Rect, S->GetRect())) continue;
        Control = C;
        AValidator.AddResult(*this);
        break;
      }
    }
  };
  // The walk does not visit the form itself, so its direct children need this separate call.
  CheckChildren(*Form);
  WalkComponents(*Form, CheckChildren);
}

AnsiString TOutOfClientControlValidation::GetName() const { return res::SValOutOfClientName; }
WideString TOutOfClientControlValidation::GetMessage() const {
  return ControlMessage(res::SValOutOfClientMessage, Control);
}

void TOutOfClientControlValidation::CheckNode(TValidator& AValidator) {
  TRadForm* Form = GetForm();
  if (!Form) return;
  WalkControls(*Form, [&](TRadControl& Found) {
    // Only a control whose parent is a TRadControl too can stick out; the parent cast comes first,
    // so IsOutsideParent is not asked for the others.
    if (!dynamic_cast<TRadControl*>(Found.GetParent()) || !Found.IsOutsideParent()) return;
    Control = &Found;
    AValidator.AddResult(*this);
  });
}

// Adds the revert entries ahead of the inherited ones. RevertCommand goes through the virtual
// Revert, so the same entry restores the position or the size depending on the result's class.
void TBoundsControlValidation::FillPopupMenu(TQlPopupMenu& Menu) {
  Menu.AddItem(res::SMenuRevert, "ValidationRevert", [this](TQlMenuItem&) { RevertCommand(); });
  Menu.AddItem(res::SMenuRevertAll, "ValidationRevertAll", [this](TQlMenuItem&) { RevertAllCommand(); });
  TControlValidation::FillPopupMenu(Menu);
}

void TBoundsControlValidation::RevertAllCommand() {
  // The validator is tested first, so no question is asked when there is nothing that could carry
  // out the answer.
  if (Validator && ConfirmDlg(res::SConfirmRevertAll)) Validator->RevertAll();
}

AnsiString TMovedControlValidation::GetName() const { return res::SValMovedName; }
WideString TMovedControlValidation::GetMessage() const { return ControlMessage(res::SValMovedMessage, Control); }

// Position and size are checked by separate validations: a control that was both moved and resized
// gets a result from each, and each Revert restores its own half.
void TMovedControlValidation::CheckNode(TValidator& AValidator) {
  TRadForm* Form = GetForm();
  if (!Form) return;
  WalkControls(*Form, [&](TRadControl& Found) {
    if (!Found.IsPositionChanged()) return;
    Control = &Found;
    AValidator.AddResult(*this);
  });
}

void TMovedControlValidation::Revert() {
  if (Control) Control->RevertPosition();
}

AnsiString TResizedControlValidation::GetName() const { return res::SValResizedName; }
WideString TResizedControlValidation::GetMessage() const { return ControlMessage(res::SValResizedMessage, Control); }

void TResizedControlValidation::CheckNode(TValidator& AValidator) {
  TRadForm* Form = GetForm();
  if (!Form) return;
  WalkControls(*Form, [&](TRadControl& Found) {
    if (!Found.IsSizeChanged()) return;
    Control = &Found;
    AValidator.AddResult(*this);
  });
}

void TResizedControlValidation::Revert() {
  if (Control) Control->RevertSize();
}

void RegisterFormValidations() {
  for (const TQlClass* Class : {&TDuplicateFormHotkeyValidation::StaticClass(),
                                &TUnknownComponentValidation::StaticClass(),
                                &TOverlappingControlValidation::StaticClass(),
                                &TOutOfClientControlValidation::StaticClass(),
                                &TMovedControlValidation::StaticClass(), &TResizedControlValidation::StaticClass()})
    ValidationFactory().Register(Class);
}

}  // namespace ql
