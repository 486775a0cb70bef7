// Resource kinds of Windows binaries, their display texts, and resource types and names given by
// number or by text (the stored form of a target's disabled resource types).
#pragma once

#include <cstdint>

#include "core/ql_lists.h"
#include "core/ql_object.h"
#include "core/ql_string.h"

namespace ql {

class TEnumNames;

enum TWinResourceKind : uint8_t {
  rkCustom, rkAccelerator, rkAniCursor, rkAniIcon, rkBitmap, rkCursor, rkDialog, rkDlgInclude, rkFont,
  rkFontDir, rkGroupCursor, rkGroupIcon, rkHtml, rkIcon, rkManifest, rkMenu, rkMessageTable, rkPlugPlay,
  rkRcData, rkString, rkVersion, rkVxd, rkUnknown
};
inline constexpr int WinResourceKindCount = 23;
// "rkCustom" ... "rkUnknown".
const TEnumNames& WinResourceKindNames();

// A resource type or name as the platform passes it: a number below 65536, or a text.
struct TResourceValue {
  bool Named = false;
  uint16_t Id = 0;
  AnsiString Name;

  static TResourceValue Number(uint16_t Id) { return {false, Id, {}}; }
  static TResourceValue Text(AnsiString Name) { return {true, 0, std::move(Name)}; }
};

bool IsNamedResource(const TResourceValue& Value);
TWinResourceKind ResourceKindOf(const TResourceValue& Type);
uint16_t ResourceTypeOf(TWinResourceKind Kind);      // 0 for rkCustom and rkUnknown
WideString ResourceKindText(int Kind);               // "Custom" outside the table
AnsiString ResourceTypeText(const TResourceValue& Type, bool HasVclForms);
AnsiString ResourceTypeDescription(const TResourceValue& Type, bool HasVclForms);
AnsiString ResourceNameText(const TResourceValue& Name);

// One resource type or name: by number (Name empty) or by text (Id 0). Stored as one empty
// element with "name", or else "id".
class TWinResourceItem : public TQlXmlObject {
  QL_CLASS(TWinResourceItem, TQlXmlObject)

 public:
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;  // same Id and Name, exact
  int GetElementKind() const override { return ekEmpty; }
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void WriteChildren(TQlXmlFile&) const override {}
  void ReadFromTag(const TQlXmlTag& Tag) override;

  void SetFromValue(const TResourceValue& Value);
  TResourceValue AsValue() const;
  bool Matches(const TResourceValue& Value) const;

  uint16_t Id = 0;
  AnsiString Name;
};

class TWinResourceNameItem : public TWinResourceItem {
  QL_CLASS(TWinResourceNameItem, TWinResourceItem)

 public:
  uint16_t Language = 0;
};

class TWinResourceTypeItem : public TWinResourceItem {
  QL_CLASS(TWinResourceTypeItem, TWinResourceItem)

 public:
  int NameCount() const { return FNames.Count(); }
  TWinResourceNameItem* Names(int Index) const { return FNames.ItemAs<TWinResourceNameItem>(Index); }
  void AddName(TWinResourceNameItem* Item) { FNames.Add(Item); }

 private:
  TMyList FNames;  // owning
};

// An owning list of resource items.
class TWinResourceItems : public TQlObject {
  QL_CLASS(TWinResourceItems, TQlObject)

 public:
  void Assign(const TQlObject& Source) override;  // items cloned
  bool Equals(const TQlObject& Obj) const override;  // same items at the same indexes

  int Count() const { return FItems.Count(); }
  TWinResourceItem* Items(int Index) const { return FItems.ItemAs<TWinResourceItem>(Index); }
  bool Contains(const TResourceValue& Value) const;
  void Add(TWinResourceItem* Item) { FItems.Add(Item); }  // owned from now on
  void AddValue(const TResourceValue& Value);
  void Clear() override { FItems.Clear(); }

 private:
  TMyList FItems;
};

}  // namespace ql
