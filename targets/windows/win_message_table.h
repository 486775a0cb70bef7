// Message tables: blocks of consecutive message ids, each text ANSI in a code page or UTF-16,
// read into a model that lives for one pass and written anew with lengths and offsets computed
// again.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/ql_object.h"
#include "core/ql_string.h"

namespace ql {

class TStringLink;
class TWinBinaryMessageNode;
class TWinBinaryStream;

class TWinMessageObject : public TQlObject {
 public:
  explicit TWinMessageObject(TWinBinaryMessageNode* Node) : Node(Node) {}
  // Computes the values and sizes to write.
  virtual void Prepare(uint32_t CodePage) = 0;
  virtual void ReadFromStream(TWinBinaryStream& Stream) = 0;
  virtual void WriteToStream(TWinBinaryStream& Stream) = 0;

  TWinBinaryMessageNode* Node;  // not owned
};

class TWinMessageEntry : public TWinMessageObject {
 public:
  using TWinMessageObject::TWinMessageObject;
  void Prepare(uint32_t CodePage) override;
  void ReadFromStream(TWinBinaryStream& Stream) override;
  void WriteToStream(TWinBinaryStream& Stream) override;

  uint32_t Id = 0;
  uint16_t Length = 0;
  uint16_t Flags = 0;
  WideString Text;
  TStringLink* Link = nullptr;  // the node's
  AnsiString Raw;      // the body of an entry that is neither ANSI nor UTF-16, kept as read
  AnsiString Encoded;  // the ANSI bytes to write
  uint32_t CodePage = 0;
};

class TWinMessageBlock : public TWinMessageObject {
 public:
  using TWinMessageObject::TWinMessageObject;
  void Prepare(uint32_t CodePage) override;
  void ReadFromStream(TWinBinaryStream& Stream) override;
  void WriteToStream(TWinBinaryStream& Stream) override;
  uint32_t EntriesSize() const;

  int Index = 0;
  uint32_t LowId = 0;
  uint32_t HighId = 0;
  uint32_t OffsetToEntries = 0;
  std::vector<std::unique_ptr<TWinMessageEntry>> Entries;
};

class TWinMessageData : public TWinMessageObject {
 public:
  using TWinMessageObject::TWinMessageObject;
  void Prepare(uint32_t CodePage) override;
  void ReadFromStream(TWinBinaryStream& Stream) override;
  void WriteToStream(TWinBinaryStream& Stream) override;

  uint32_t NumberOfBlocks = 0;
  std::vector<std::unique_ptr<TWinMessageBlock>> Blocks;
};

}  // namespace ql
