// Version information: the fixed version numbers, string tables per language and the declared
// translations, read into a model that lives for one pass and written anew for the language
// being built.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/ql_object.h"
#include "core/ql_string.h"

namespace ql {

class TQlProjectLanguage;
class TStringLink;
class TWinBinaryStream;
class TWinBinaryVersionNode;

// What a build writes for the language: its id with sub-language 1, and its ANSI code page.
struct TVersionLanguage {
  uint16_t LangId = 0;
  uint16_t CodePage = 0;
};

class TWinVersionObject : public TQlObject {
 public:
  explicit TWinVersionObject(TWinBinaryVersionNode* Node) : Node(Node) {}
  virtual void Prepare() = 0;
  virtual void ReadFromStream(TWinBinaryStream& Stream) = 0;
  virtual void WriteToStream(TWinBinaryStream& Stream, const TVersionLanguage& Language) = 0;

  // The head every block starts with.
  void ReadHead(TWinBinaryStream& Stream);
  void WriteHead(TWinBinaryStream& Stream, WideStringView WrittenKey) const;
  uint32_t HeadSize() const { return 6 + 2 * (static_cast<uint32_t>(Key.size()) + 1) + static_cast<uint32_t>(KeyPadding.size()); }

  TWinBinaryVersionNode* Node;  // not owned
  uint16_t wLength = 0;
  uint16_t wValueLength = 0;
  uint16_t wType = 0;
  WideString Key;
  AnsiString KeyPadding;
};

class TWinFixedFileInfo {
 public:
  uint32_t Values[13] = {};
};

class TWinStringTable;

class TWinString : public TWinVersionObject {
 public:
  using TWinVersionObject::TWinVersionObject;
  void Prepare() override;
  void ReadFromStream(TWinBinaryStream& Stream) override;
  void WriteToStream(TWinBinaryStream& Stream, const TVersionLanguage& Language) override;

  TWinStringTable* Table = nullptr;
  int Index = 0;
  WideString Value;
  AnsiString Padding;  // after the value, as read
  TStringLink* Link = nullptr;  // the node's
};

class TWinStringTable : public TWinVersionObject {
 public:
  using TWinVersionObject::TWinVersionObject;
  void Prepare() override;
  void ReadFromStream(TWinBinaryStream& Stream) override;
  void WriteToStream(TWinBinaryStream& Stream, const TVersionLanguage& Language) override;

  int Index = 0;
  std::vector<std::unique_ptr<TWinString>> Strings;
};

class TWinStringFileInfo : public TWinVersionObject {
 public:
  using TWinVersionObject::TWinVersionObject;
  void Prepare() override;
  void ReadFromStream(TWinBinaryStream& Stream) override;
  void WriteToStream(TWinBinaryStream& Stream, const TVersionLanguage& Language) override;

  std::vector<std::unique_ptr<TWinStringTable>> Tables;
};

class TWinVar : public TWinVersionObject {
 public:
  using TWinVersionObject::TWinVersionObject;
  void Prepare() override {}
  void ReadFromStream(TWinBinaryStream& Stream) override;
  void WriteToStream(TWinBinaryStream& Stream, const TVersionLanguage& Language) override;

  int Index = 0;
  AnsiString Value;
  AnsiString Padding;
};

class TWinVarFileInfo : public TWinVersionObject {
 public:
  using TWinVersionObject::TWinVersionObject;
  void Prepare() override {}
  void ReadFromStream(TWinBinaryStream& Stream) override;
  void WriteToStream(TWinBinaryStream& Stream, const TVersionLanguage& Language) override;

  std::vector<std::unique_ptr<TWinVar>> Vars;
};

class TWinVersionInfo : public TWinVersionObject {
 public:
  using TWinVersionObject::TWinVersionObject;
  void Prepare() override;
  void ReadFromStream(TWinBinaryStream& Stream) override;
  void WriteToStream(TWinBinaryStream& Stream, const TVersionLanguage& Language) override;

  std::unique_ptr<TWinFixedFileInfo> FixedFileInfo;
  AnsiString FixedPadding;
  std::vector<std::unique_ptr<TWinStringFileInfo>> StringFileInfos;
  std::vector<std::unique_ptr<TWinVarFileInfo>> VarFileInfos;
  // Children of any other key, passed over by their length and written back after the others.
  std::vector<AnsiString> OtherChildren;
};

}  // namespace ql
