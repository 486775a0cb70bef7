// Control variants that several families share: controls made of sub-items (blocks) such as
// list-view columns and status panels, windowed controls, a bordered box, the generic basic
// control, the fallback control of unmapped classes, and captioned controls with word wrap.
#pragma once

#include <memory>
#include <vector>

#include "forms/rad_control.h"

namespace ql {

class TRadBlockControl;

// A sub-item of a control (a column, a panel, a tree node): an item, not a graph.
class TRadBlock : public TItem {
  QL_CLASS(TRadBlock, TItem)

 public:
  TRadBlock() = default;
  ~TRadBlock() override;

  WideString GetName() const override;  // the control's name, ".", the block name
  TNode* GetOwnerNode() const override;
  AnsiString GetTypeName() const override;
  bool IsDummy() const override;
  void RowChanged(TRow* Row) override;
  void Invalidate() override;

  // New virtual operation: the block's part of its context below the control.
  virtual WideString GetBlockName() const;

  TRadBlockControl* GetControl() const { return FControl; }
  void SetControl(TRadBlockControl* Control);

 private:
  TRadBlockControl* FControl = nullptr;  // not owned
};

class TRadBlockControl : public TRadControl {
  QL_CLASS(TRadBlockControl, TRadControl)

 public:
  ~TRadBlockControl() override;
  void CollectRows(TRowList& RowList) override;
  void BeginScan() override;
  void EndScan() override;
  void Loaded() override;
  void ClearStatus(TRowStatuses Statuses) override;
  void RemoveUnused() override;

  int GetBlockCount() const { return static_cast<int>(FBlocks.size()); }
  TRadBlock* GetBlock(int Index) const;  // EListError outside the list
  void AddBlock(TRadBlock* Block);
  void RemoveBlock(TRadBlock* Block);

 private:
  std::vector<TRadBlock*> FBlocks;  // not owned
};

// Blocks kept by a control in an owning list: the block of that name, or nullptr.
template <class T>
T* FindNamedBlock(const std::vector<std::unique_ptr<T>>& List, const WideString& Name) {
  for (const auto& Block : List)
    if (Block->GetNameField() == Name) return Block.get();
  return nullptr;
}

// The block of that name marked used, or a new one registered with Control.
template <class T>
T* AddNamedBlock(std::vector<std::unique_ptr<T>>& List, TRadBlockControl* Control, const WideString& Name) {
  if (T* Found = FindNamedBlock(List, Name)) {
    Found->MarkUsed();
    return Found;
  }
  auto Block = QlCreate<T>();
  Block->SetName(Name);
  Block->SetControl(Control);
  List.push_back(std::move(Block));
  return List.back().get();
}

class TRadWindowControl : public TRadBlockControl {
  QL_CLASS(TRadWindowControl, TRadBlockControl)

 public:
  TRadWindowControl();
  bool HasOwnScrollBars() const override { return true; }
};

class TRadBorderControl : public TRadWindowControl {
  QL_CLASS(TRadBorderControl, TRadWindowControl)

 public:
  TRadBorderControl();
  WideString GetDisplayName() const override;
};

class TRadBasicControl : public TRadBorderControl {
  QL_CLASS(TRadBasicControl, TRadBorderControl)

 public:
  bool IsGeneric() const override { return true; }
  WideString GetDisplayName() const override;
  WideString GetDescription() const override;
};

// The control given to a class that has no mapping; shows its class name.
class TRadDefaultControl : public TRadControl {
  QL_CLASS(TRadDefaultControl, TRadControl)

 public:
  TRadDefaultControl();
  void Assign(const TQlObject& Source) override;  // then Kind
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;  // then "kind"
  void ReadFromTag(const TQlXmlTag& Tag) override;
  // On a Visual Basic form the default size is 400 x 400 twips.
  void Loaded() override;
  void EndScan() override;
  bool IsContainer() const override { return true; }
  WideString GetDisplayName() const override;
  bool IsFrame() const override;
  int GetDialogZOrder() const override { return 1; }

  TRadDefaultKind GetKind() const { return FKind; }
  void SetKind(TRadDefaultKind Value) { FKind = Value; }

 private:
  TRadDefaultKind FKind = rdkControl;
};

class TRadCaptionControl : public TRadControl {
  QL_CLASS(TRadCaptionControl, TRadControl)

 public:
  TRadCaptionControl();
  void Loaded() override;  // the text link takes the WordWrap value

  bool GetWordWrap() const { return FWordWrap->GetValue(); }
  void SetWordWrap(bool Value) { FWordWrap->SetValue(Value); }
  void SetWordWrapDefault(bool Value) { FWordWrap->SetDefault(Value); }

 protected:
  // The layout fits a translated text's width (labels, buttons, check and radio buttons): the
  // editor's "autobounds" on, the control neither auto-sized nor wrapping, its text translated.
  bool TextSetsWidth() const;

 private:
  TBooleanProperty* FWordWrap;
};

}  // namespace ql
