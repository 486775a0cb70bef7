/*
 * Builds the columns and items of a list view and moves them to and from XML. The view owns both
 * as blocks, while an item holds its sub-item links by plain pointer. Saving writes what the base
 * class writes first, then the columns, then the items; loading drops the old blocks and makes new
 * ones in the order of the elements. Names such as "Columns[2]" are how a lookup by index finds
 * its block.
 */
#include "forms/list_view.h"

#include "core/core_strings.h"
#include "core/format.h"
#include "core/ql_lists.h"
#include "core/xml_tag.h"
#include "forms/forms_strings.h"

namespace ql {


// --- TRadListColumn ---

TRadListColumn::TRadListColumn() {
  FAlignment = AddItemEnumProperty(*this, u"Alignment", TypeInfoAlignment(), taLeftJustify);
  FAutoSize = AddItemBooleanProperty(*this, u"AutoSize", false);
  FImageIndex = AddItemIntegerProperty(*this, u"ImageIndex", -1);
  FCaption = AddItemLink<TStringLink>(*this, u"Caption");
  FCaption->Events().OnChange = [this](TQlObject*) { Invalidate(); };
  FWidth = AddItemLink<TIntegerLink>(*this, u"Width");
  // The width is in form units: GetScreenWidth scales it with FormToScreenX.
  FWidth->LocalValue = 50;
}

// A column that has no control has no scale to apply, so its width comes back unscaled.
int32_t TRadListColumn::GetScreenWidth() const {
  TRadBlockControl* Control = GetControl();
  return Control ? Control->FormToScreenX(GetWidth()) : GetWidth();
}

// --- TRadListItem ---

TRadListItem::TRadListItem() {
  FImageIndex = AddItemIntegerProperty(*this, u"ImageIndex", 0);
  FOverlayIndex = AddItemIntegerProperty(*this, u"OverlayIndex", 0);
  FStateIndex = AddItemIntegerProperty(*this, u"StateIndex", -1);
  FCaption = AddItemLink<TStringLink>(*this, u"Caption");
  FCaption->Events().OnChange = [this](TQlObject*) { Invalidate(); };
}

void TRadListItem::WriteChildren(TQlXmlFile& XmlFile) const {
  TRadBlock::WriteChildren(XmlFile);
  WriteLinkList(XmlFile, u"subitems", FSubItems);
}

void TRadListItem::ReadFromTag(const TQlXmlTag& Tag) {
  TRadBlock::ReadFromTag(Tag);
  // Drops only the pointers, as the vector does not own the links. It comes before the early
  // return, so an item stored without sub-items ends with an empty list.
  FSubItems.clear();
  const TQlXmlTag* SubItems = Tag.FindChild(u"subitems");
  if (!SubItems) return;
  int Index = 0;
  for (int I = 0; I < SubItems->GetChildCount(); ++I) {
    const TQlXmlTag* Child = SubItems->GetChild(I);
    // Index counts elements only, so text or comments between them do not shift the sub-items:
    // text, element, text, element gives 0 and 1.
    if (Child->Kind != xkElement && Child->Kind != xkEmptyElement) continue;
    AddSubItem(Index++)->LoadFromTag(Child);
  }
}

TStringLink* TRadListItem::GetSubItem(int Index) const {
  if (Index < 0 || Index >= GetSubItemCount()) throw EListError(res::SListIndexError);
  return FSubItems[static_cast<size_t>(Index)];
}

TStringLink* TRadListItem::AddSubItem(int Index) {
  if (Index >= 0 && Index < GetSubItemCount()) {
    TStringLink* Link = FSubItems[static_cast<size_t>(Index)];
    Link->MarkUsed();
    return Link;
  }
  // The name comes from the count and not from Index: with two sub-items, AddSubItem(7) asks for
  // "SubItems[2]". A negative Index ends here too.
  return ListLinkByName(*this, FSubItems, Format(u"SubItems[%d]", {GetSubItemCount()}));
}

// --- TRadListView ---

TRadListView::TRadListView() {
  FViewStyle = AddEnumProperty(u"ViewStyle", TypeInfoViewStyle(), vsIcon);
  SetDefaultSize(250, 150);
}

TRadListView::~TRadListView() = default;

WideString TRadListView::GetDisplayName() const { return res::SListView; }

void TRadListView::WriteChildren(TQlXmlFile& XmlFile) const {
  TRadWindowControl::WriteChildren(XmlFile);
  for (const auto& Column : FColumns) Column->SaveToXml(XmlFile, u"column");
  for (const auto& Item : FItems) Item->SaveToXml(XmlFile, u"item");
}

void TRadListView::ReadFromTag(const TQlXmlTag& Tag) {
  TRadWindowControl::ReadFromTag(Tag);
  // Cleared first, because emptying FColumns deletes the column it may point to.
  CurrentColumn = nullptr;
  FColumns.clear();
  FItems.clear();
  for (int I = 0; I < Tag.GetChildCount(); ++I) {
    const TQlXmlTag* Child = Tag.GetChild(I);
    if (Child->Kind != xkElement && Child->Kind != xkEmptyElement) continue;
    WideString Name = Child->Attributes().ReadString(u"name");
    if (Child->Name() == u"column") {
      // A column stored without a name is named by its position, so the third one becomes
      // "Columns[2]", the name ColumnByIndex(2) looks for.
      if (Name.empty()) Name = Format(u"Columns[%d]", {GetColumnCount()});
      AddColumn(Name)->LoadFromTag(Child);
    } else if (Child->Name() == u"item") {
      if (Name.empty()) Name = Format(u"Items[%d]", {GetItemCount()});
      AddItem(Name)->LoadFromTag(Child);
    }
  }
}

// The view keeps ownership; the pointer dies when ReadFromTag empties the list.
TRadListColumn* TRadListView::GetColumn(int Index) const {
  if (Index < 0 || Index >= GetColumnCount()) throw EListError(res::SListIndexError);
  return FColumns[static_cast<size_t>(Index)].get();
}

TRadListColumn* TRadListView::FindColumn(const WideString& Name) const { return FindNamedBlock(FColumns, Name); }
TRadListColumn* TRadListView::AddColumn(const WideString& Name) { return AddNamedBlock(FColumns, this, Name); }
// Goes by name, unlike GetColumn, which goes by position: a column with a name of its own at
// position 2 is not what ColumnByIndex(2) asks for.
TRadListColumn* TRadListView::ColumnByIndex(int Index) { return AddColumn(Format(u"Columns[%d]", {Index})); }

TRadListItem* TRadListView::GetItem(int Index) const {
  if (Index < 0 || Index >= GetItemCount()) throw EListError(res::SListIndexError);
  return FItems[static_cast<size_t>(Index)].get();
}

TRadListItem* TRadListView::FindItem(const WideString& Name) const { return FindNamedBlock(FItems, Name); }
TRadListItem* TRadListView::AddItem(const WideString& Name) { return AddNamedBlock(FItems, this, Name); }
TRadListItem* TRadListView::ItemByIndex(int Index) { return AddItem(Format(u"Items[%d]", {Index})); }

}  // namespace ql
