// Class names of older project files and the classes that now take their place. Every reader
// that creates an object from a "class" attribute maps the name through its document's table
// first: one exact, case-sensitive look-up.
#pragma once

#include <string_view>

#include "core/ql_lists.h"
#include "core/ql_object.h"
#include "core/ql_string.h"

namespace ql {

// One alias.
class TClassItem : public TQlObject {
  QL_CLASS(TClassItem, TQlObject)

 public:
  TClassItem() = default;
  TClassItem(AnsiString AOldName, AnsiString ANewName) : OldName(std::move(AOldName)), NewName(std::move(ANewName)) {}

  AnsiString OldName;  // as older files write it
  AnsiString NewName;  // the current class

  // Ordinal, case-sensitive order of the old names.
  int Compare(const TQlObject& Obj) const override;
};

// Aliases kept in ascending order of their old names.
class TClassList {
 public:
  TClassList();
  virtual ~TClassList() = default;
  TClassList(const TClassList&) = delete;
  TClassList& operator=(const TClassList&) = delete;

  void Add(const AnsiString& OldName, const AnsiString& NewName);
  int Count() const { return FItems.Count(); }
  TClassItem* GetItem(int Index) const { return FItems.ItemAs<TClassItem>(Index); }
  // Binary search by old name; nullptr when there is no alias.
  TClassItem* Find(std::string_view Name) const;
  // The new name of the alias, or Name unchanged.
  AnsiString Map(std::string_view Name) const;
  AnsiString MapClassName(std::string_view Name) const { return Map(Name); }

 private:
  TMyList FItems;
};

// The fixed table of the project format.
class TDocumentClassList : public TClassList {
 public:
  TDocumentClassList();
};

}  // namespace ql
