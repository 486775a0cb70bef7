// Listing a directory, and splitting a path into its folders to create them.
#pragma once

#include <cstdint>
#include <vector>

#include "core/ql_lists.h"
#include "core/ql_object.h"
#include "core/ql_string.h"
#include "core/time_stamp.h"

namespace ql {

class TMyDirItem : public TQlObject {
  QL_CLASS(TMyDirItem, TQlObject)

 public:
  TDateTime Time = 0;  // modification time, local
  int32_t Size = 0;    // bytes; larger files report the 32-bit maximum
  AnsiString Name;
};

class TMyDir : public TQlObject {
  QL_CLASS(TMyDir, TQlObject)

 public:
  AnsiString Mask = "*.*";  // wildcards; "*.*" matches every name, letter case is ignored
  uint8_t Kind = 0;         // 0 files, 1 directories, anything else every entry
  AnsiString Directory;

  // Enters Directory (the process's current directory changes) and appends the matching
  // entries, in name order; a folder that cannot be entered raises EInOutError.
  void Read();
  void Clear() override { FItems.Clear(); }
  int GetCount() const { return FItems.Count(); }
  TMyDirItem* GetItem(int Index) const { return FItems.ItemAs<TMyDirItem>(Index); }

 private:
  TMyList FItems;
};

class TMyFileName : public TQlObject {
  QL_CLASS(TMyFileName, TQlObject)

 public:
  AnsiString Root;
  std::vector<AnsiString> Directories;
  AnsiString Name;

  void Assign(const TQlObject& Source) override;
  // Splits at backslashes (and, on this platform, slashes too): the root up to and including the
  // first separator, each further folder, and the name after the last separator.
  void SetFileName(const AnsiString& Path);
  int GetDirectoryCount() const { return static_cast<int>(Directories.size()); }
  const AnsiString& GetDirectory(int Index) const { return Directories.at(static_cast<size_t>(Index)); }
  // Enters Root, then creates (when missing) and enters each folder; EInOutError on failure. The
  // process is left in the last folder.
  void CreateDirectories();
};

}  // namespace ql
