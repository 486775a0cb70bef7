// Non-visual components of the base: temporary components a reader makes on the fly, the
// generic hidden and visible components offered for unknown classes, actions, action lists and
// dataset fields.
#pragma once

#include "forms/rad_component.h"

namespace ql {

// Made by a reader for one pass; freed by the reader once its owner marks it for removal.
class TRadTemporaryComponent : public TRadComponent {
  QL_CLASS(TRadTemporaryComponent, TRadComponent)

 public:
  TRadTemporaryComponent() { SetVisible(false); }
  bool IsTemporary() const override { return true; }
  bool RemovalMark = false;
};

class TRadCustomHiddenComponent : public TRadComponent {
  QL_CLASS(TRadCustomHiddenComponent, TRadComponent)

 public:
  TRadCustomHiddenComponent() { SetVisible(false); }
};

class TRadHiddenComponent : public TRadCustomHiddenComponent {
  QL_CLASS(TRadHiddenComponent, TRadCustomHiddenComponent)

 public:
  bool IsGeneric() const override { return true; }
  WideString GetDisplayName() const override;
  WideString GetDescription() const override;
};

class TRadVisibleComponent : public TRadComponent {
  QL_CLASS(TRadVisibleComponent, TRadComponent)

 public:
  bool IsGeneric() const override { return true; }
  WideString GetDisplayName() const override;
  WideString GetDescription() const override;
};

class TRadActionList;

class TRadAction : public TRadCustomHiddenComponent {
  QL_CLASS(TRadAction, TRadCustomHiddenComponent)

 public:
  void ReadVclProperty(TVclProperty& Property) override;
  TRadAction();
  WideString GetDisplayName() const override;
  void ParentChanged() override;  // remembers the parent when it is an action list

  TRadActionList* GetActionList() const { return FActionList; }
  int32_t GetImageIndex() const { return FImageIndex->GetValue(); }
  TShortCutLink* GetShortCutLink() const { return FShortCut; }

 private:
  TRadActionList* FActionList = nullptr;  // not owned
  TIntegerProperty* FImageIndex;
  TShortCutLink* FShortCut;
};

class TRadActionList : public TRadComponent {
  QL_CLASS(TRadActionList, TRadComponent)

 public:
  WideString GetDisplayName() const override;
};

class TRadField : public TRadCustomHiddenComponent {
  QL_CLASS(TRadField, TRadCustomHiddenComponent)

 public:
  WideString GetDisplayName() const override;
};

}  // namespace ql
