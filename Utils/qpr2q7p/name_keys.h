// Keys that order row names and language codes of the new project file without regard to case,
// by the collation of the user's locale. Equal keys mean the same entry.
#pragma once

#include <string>

#include "core/ql_string.h"

struct UCollator;

namespace ql {

class TNameKeys {
 public:
  // The collator of the user's locale (SystemSettings), case ignored.
  TNameKeys();
  ~TNameKeys();
  TNameKeys(const TNameKeys&) = delete;
  TNameKeys& operator=(const TNameKeys&) = delete;

  // The collation sort key, then the case-folded text in canonical form (NFC) as tie-break:
  // names that differ only in case or normal form share a key, while names that the collation
  // alone would merge although they differ in more (ignorable characters, compatibility forms)
  // stay apart, so no row is lost to a merge.
  std::string Key(WideStringView Name) const;

 private:
  UCollator* FCollator = nullptr;  // nullptr when the locale cannot sort: folded text only
};

}  // namespace ql
