// The list view: columns and items are blocks of the component; every column caption, item
// caption and sub-item text is a string link and so a translatable row. Stored as "column" and
// "item" elements, the sub-items of an item in its "subitems" element.
#pragma once

#include <memory>
#include <vector>

#include "forms/control_variants.h"

namespace ql {

class TRadListColumn : public TRadBlock {
  QL_CLASS(TRadListColumn, TRadBlock)

 public:
  TRadListColumn();
  TStringLink* GetCaptionLink() const { return FCaption; }
  TIntegerLink* GetWidthLink() const { return FWidth; }
  TAlignment GetAlignment() const { return static_cast<TAlignment>(FAlignment->GetValue()); }
  void SetAlignment(TAlignment Value) { FAlignment->SetValue(Value); }
  bool GetAutoSize() const { return FAutoSize->GetValue(); }
  int32_t GetImageIndex() const { return FImageIndex->GetValue(); }
  int32_t GetWidth() const { return FWidth->GetValue(); }
  int32_t GetScreenWidth() const;

 private:
  TEnumProperty* FAlignment;
  TBooleanProperty* FAutoSize;
  TIntegerProperty* FImageIndex;
  TStringLink* FCaption;
  TIntegerLink* FWidth;
};

class TRadListItem : public TRadBlock {
  QL_CLASS(TRadListItem, TRadBlock)

 public:
  TRadListItem();
  void WriteChildren(TQlXmlFile& XmlFile) const override;  // then "subitems"
  void ReadFromTag(const TQlXmlTag& Tag) override;

  TStringLink* GetCaptionLink() const { return FCaption; }
  int32_t GetImageIndex() const { return FImageIndex->GetValue(); }
  int32_t GetOverlayIndex() const { return FOverlayIndex->GetValue(); }
  int32_t GetStateIndex() const { return FStateIndex->GetValue(); }
  int GetSubItemCount() const { return static_cast<int>(FSubItems.size()); }
  TStringLink* GetSubItem(int Index) const;  // EListError outside the list
  // Sub-item Index: the existing link (marked used), else a new "SubItems[%d]" with the count.
  TStringLink* AddSubItem(int Index);

 private:
  TIntegerProperty* FImageIndex;
  TIntegerProperty* FOverlayIndex;
  TIntegerProperty* FStateIndex;
  TStringLink* FCaption;
  std::vector<TStringLink*> FSubItems;  // links of the item, kept out of its ordinary links
};

class TRadListView : public TRadWindowControl {
  QL_CLASS(TRadListView, TRadWindowControl)

 public:
  void ReadVclProperty(TVclProperty& Property) override;
  void ReadVbProperty(TRadProperty& Property) override;
  void ReadNetProperty(TRadProperty& Property) override;
  TRadListView();
  ~TRadListView() override;
  WideString GetDisplayName() const override;
  void WriteChildren(TQlXmlFile& XmlFile) const override;  // then "column" and "item" elements
  void ReadFromTag(const TQlXmlTag& Tag) override;

  TViewStyle GetViewStyle() const { return static_cast<TViewStyle>(FViewStyle->GetValue()); }
  void SetViewStyle(TViewStyle Value) { FViewStyle->SetValue(Value); }
  int GetColumnCount() const { return static_cast<int>(FColumns.size()); }
  TRadListColumn* GetColumn(int Index) const;  // EListError outside the list
  TRadListColumn* FindColumn(const WideString& Name) const;
  TRadListColumn* AddColumn(const WideString& Name);
  TRadListColumn* ColumnByIndex(int Index);
  int GetItemCount() const { return static_cast<int>(FItems.size()); }
  TRadListItem* GetItem(int Index) const;  // EListError outside the list
  TRadListItem* FindItem(const WideString& Name) const;
  TRadListItem* AddItem(const WideString& Name);
  TRadListItem* ItemByIndex(int Index);

  TRadListColumn* CurrentColumn = nullptr;  // not owned
  int32_t TextMarginX = 4;
  int32_t TextMarginY = 2;

 private:
  std::vector<std::unique_ptr<TRadListColumn>> FColumns;
  std::vector<std::unique_ptr<TRadListItem>> FItems;
  TEnumProperty* FViewStyle;
};

}  // namespace ql
