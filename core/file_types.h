// The fixed table of the file types the system knows (its own files and those of the platforms it
// localizes), addressed by row number, and the builder of open and save dialog filter strings.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/ql_string.h"

namespace ql {

// One row of the file-type table.
struct TFileData {
  WideString Description;  // the file type's name for the user
  WideString Extensions;   // without dots; several separated by ";" ("rc;rc2")
};

inline constexpr int FileTypeCount = 78;
// Row Row (0 to 77) of the table; rows never move. Another number raises EListError.
const TFileData& GetFileType(int Row);

// One dialog entry.
struct TQlFilterItem {
  WideString Description;
  WideString Extensions;  // ";"-separated, without "*."
  int32_t Tag = 0;        // the caller's
};

// The filter string of a dialog: pairs of a caption and a pattern list, each part followed by "|".
class TQlFilterFormater {
 public:
  explicit TQlFilterFormater(WideString AllCaption);

  bool IncludeAll = true;       // first a combined entry with every extension of every item
  bool IncludeAllFiles = true;  // last the all-files entry
  WideString AllCaption;

  // A description already present (compared exactly) adds nothing; it only takes Tag when its
  // own is 0.
  void AddFilter(const WideString& Description, const WideString& Extensions, int32_t Tag);
  TQlFilterItem* FindFilter(WideStringView Description) const;
  TQlFilterItem& GetItem(int Index) const;  // raises EListError outside the list
  int GetCount() const { return static_cast<int>(FItems.size()); }
  // Each extension once, as first met (case ignored when looking up).
  const std::vector<WideString>& AllExtensions() const { return FAllExtensions; }
  WideString GetFilter() const;
  void Clear();

 private:
  std::vector<std::unique_ptr<TQlFilterItem>> FItems;
  std::vector<WideString> FAllExtensions;
};

// "*.jpg;*.jpeg" for "jpg;jpeg"; empty for an empty list.
WideString FilterPatternList(const WideString& Extensions);

}  // namespace ql
