// The checks that look at the form behind a node rather than at single rows: hotkeys used twice
// on one form, components whose class has no mapping, and controls that overlap, stick out of
// their parent, or were moved or resized by the translator.
#pragma once

#include "document/validation.h"

namespace ql {

class TRadComponent;
class TRadControl;
class TRadForm;

class TNodeValidation : public TValidation {
  QL_ABSTRACT_CLASS(TNodeValidation, TValidation)

 public:
  void Assign(const TQlObject& Source) override;
  TTarget* GetTarget() const override;
  TRow* GetRow() const override { return nullptr; }
  void ValidateNode(TNode& ANode) override;
  void Show() override;

  virtual void CheckNode(TValidator& AValidator) = 0;

  // The node's form; nullptr when its root element is none.
  TRadForm* GetForm() const;

  TNode* Node = nullptr;  // not owned
};

class TDuplicateHotkeyValidation : public TNodeValidation {
  QL_ABSTRACT_CLASS(TDuplicateHotkeyValidation, TNodeValidation)

 public:
  void Assign(const TQlObject& Source) override;
  TRow* GetRow() const override { return Row; }
  uint8_t GetKind() const override { return 1; }
  void Show() override;

  TRow* Row = nullptr;  // not owned: the row of the offending component's text
};

class TDuplicateFormHotkeyValidation : public TDuplicateHotkeyValidation {
  QL_CLASS(TDuplicateFormHotkeyValidation, TDuplicateHotkeyValidation)

 public:
  AnsiString GetName() const override;
  WideString GetMessage() const override;
  void CheckNode(TValidator& AValidator) override;
};

class TComponentValidation : public TNodeValidation {
  QL_ABSTRACT_CLASS(TComponentValidation, TNodeValidation)

 public:
  void Assign(const TQlObject& Source) override;
  uint8_t GetKind() const override { return 2; }
  void Show() override;

  TRadComponent* Component = nullptr;  // not owned
};

class TUnknownComponentValidation : public TComponentValidation {
  QL_CLASS(TUnknownComponentValidation, TComponentValidation)

 public:
  AnsiString GetName() const override;
  WideString GetMessage() const override;
  void CheckNode(TValidator& AValidator) override;
  void FillPopupMenu(TQlPopupMenu& Menu) override;
};

class TControlValidation : public TNodeValidation {
  QL_ABSTRACT_CLASS(TControlValidation, TNodeValidation)

 public:
  void Assign(const TQlObject& Source) override;
  uint8_t GetKind() const override { return 2; }
  bool IsEnabledByDefault() const override { return false; }
  void Show() override;

  TRadControl* Control = nullptr;  // not owned
};

class TOverlappingControlValidation : public TControlValidation {
  QL_CLASS(TOverlappingControlValidation, TControlValidation)

 public:
  AnsiString GetName() const override;
  WideString GetMessage() const override;
  void CheckNode(TValidator& AValidator) override;
};

class TOutOfClientControlValidation : public TControlValidation {
  QL_CLASS(TOutOfClientControlValidation, TControlValidation)

 public:
  AnsiString GetName() const override;
  WideString GetMessage() const override;
  void CheckNode(TValidator& AValidator) override;
};

class TBoundsControlValidation : public TControlValidation {
  QL_ABSTRACT_CLASS(TBoundsControlValidation, TControlValidation)

 public:
  void FillPopupMenu(TQlPopupMenu& Menu) override;
  void RevertCommand() { Revert(); }
  void RevertAllCommand();
};

class TMovedControlValidation : public TBoundsControlValidation {
  QL_CLASS(TMovedControlValidation, TBoundsControlValidation)

 public:
  AnsiString GetName() const override;
  WideString GetMessage() const override;
  void CheckNode(TValidator& AValidator) override;
  void Revert() override;
};

class TResizedControlValidation : public TBoundsControlValidation {
  QL_CLASS(TResizedControlValidation, TBoundsControlValidation)

 public:
  AnsiString GetName() const override;
  WideString GetMessage() const override;
  void CheckNode(TValidator& AValidator) override;
  void Revert() override;
};

// Registers the six form validations after the row validations, in their fixed order.
void RegisterFormValidations();

}  // namespace ql
