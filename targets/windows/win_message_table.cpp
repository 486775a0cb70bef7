/*
 * Reads a message table into blocks of entries, ties each non-empty text to a string link of the
 * node, and in a localizing pass writes the table out again. The node drives it: reading comes
 * first, then Prepare, then writing. Prepare has to run before writing, because it fetches the
 * localized texts and settles each entry's length, and the block offsets are summed from those
 * lengths. Data, blocks and entries pass each step down in turn, so the order of blocks and ids in
 * the output is that of the input.
 */
#include "targets/windows/win_message_table.h"

#include <algorithm>
#include <string>

#include "core/code_pages.h"
#include "core/format.h"
#include "core/task.h"
#include "document/languages.h"
#include "document/links.h"
#include "targets/windows/win_binary_stream.h"
#include "targets/windows/win_nodes.h"
#include "targets/windows/win_strings.h"

namespace ql {

namespace {

int64_t Remaining(const TWinBinaryStream& Stream) { return Stream.Input->GetSize() - Stream.GetPosition(); }

// Adding 3 and clearing the two low bits gives the next multiple of 4: 9 becomes 12, while 12
// stays 12.
uint32_t RoundUp4(uint32_t Value) { return (Value + 3) & ~3u; }

}  // namespace

// ---- entries -------------------------------------------------------------------------------------

void TWinMessageEntry::ReadFromStream(TWinBinaryStream& Stream) {
  Length = Stream.ReadWord();
  Flags = Stream.ReadWord();
  if (Flags == 0) {
    // Reading decodes with the code page of the native language; Prepare encodes with the one
    // passed in for the build, so the two may differ.
    CodePage = AnsiCodePageOf(Node && Node->GetTarget() ? Node->GetTarget()->GetNativeLanguage() : nullptr);
    Text = AnsiToWide(Stream.ReadAnsiString(), CodePage);
  } else if (Flags == 1) {
    Text = Stream.ReadWideString();
  } else {
    // No text this model knows: the body is carried over by its length.
    const int64_t Body = Length > 4 ? Length - 4 : 0;
    Raw = Stream.ReadFixedAnsi(std::min<int64_t>(Body, Remaining(Stream)));
  }
  Stream.ReadAlignment();
  // The link is named by the message id in decimal. An empty text gets no link, so Prepare leaves
  // it empty.
  if (!Text.empty() && Node) Link = Node->SetStringLink(Utf8ToWide(std::to_string(Id)), Text);
}

void TWinMessageEntry::Prepare(uint32_t BuildCodePage) {
  if (Link) Text = Link->GetLocalizedText();
  uint32_t Bytes = 0;
  if (Flags == 0) {
    // Converting back and comparing reveals characters lost in the code page.
    Encoded = WideToAnsi(Text, BuildCodePage);
    // A text the code page cannot hold is written as converted, but never silently.
    if (AnsiToWide(Encoded, BuildCodePage) != Text)
      if (TTask* Task = GlobalTask())
        Task->WriteWarningFmt(res::SMessageNotInCodePage, {static_cast<int64_t>(Id), static_cast<int64_t>(BuildCodePage)});
    // The extra byte is the terminating zero: a 5-byte text needs 6, and with the header 10, which
    // is rounded up to a Length of 12.
    Bytes = static_cast<uint32_t>(Encoded.size()) + 1;
  } else if (Flags == 1) {
    // UTF-16 takes two bytes per unit, terminator included: "Hi" needs 6.
    Bytes = 2 * (static_cast<uint32_t>(Text.size()) + 1);
  } else {
    Bytes = static_cast<uint32_t>(Raw.size());
  }
  Length = static_cast<uint16_t>(std::min<uint32_t>(RoundUp4(4 + Bytes), 0xFFFC));
}

void TWinMessageEntry::WriteToStream(TWinBinaryStream& Stream) {
  const int64_t Start = Stream.Output->GetPosition();
  Stream.WriteWord(Length);
  Stream.WriteWord(Flags);
  if (Flags == 0) {
    Stream.WriteAnsiString(Encoded);
  } else if (Flags == 1) {
    Stream.WriteWideString(Text);
  } else {
    Stream.WriteBuffer(Raw.data(), static_cast<int64_t>(Raw.size()));
  }
  // The entry fills exactly its length, so the offsets computed before hold.
  while (Stream.Output->GetPosition() - Start < Length) Stream.WriteByte(0);
}

// ---- blocks --------------------------------------------------------------------------------------

void TWinMessageBlock::ReadFromStream(TWinBinaryStream& Stream) {
  Entries.clear();
  // A reversed range holds no entries; the block itself stays in the table.
  if (HighId < LowId) return;
  // The counter is wider than the ids. With 32 bits it would wrap to 0 after a HighId of
  // 0xFFFFFFFF and the loop would not end.
  for (uint64_t Id = LowId; Id <= HighId; ++Id) {
    // Every entry takes at least its 4 header bytes: a range beyond the data ends here.
    if (Remaining(Stream) < 4) break;
    auto Entry = std::make_unique<TWinMessageEntry>(Node);
    Entry->Id = static_cast<uint32_t>(Id);
    Entry->ReadFromStream(Stream);
    Entries.push_back(std::move(Entry));
  }
}

void TWinMessageBlock::Prepare(uint32_t CodePage) {
  for (auto& Entry : Entries) Entry->Prepare(CodePage);
}

// Sums the current lengths, which are the ones to be written only once Prepare has run; before
// that they are those read from the input.
uint32_t TWinMessageBlock::EntriesSize() const {
  uint32_t Size = 0;
  for (const auto& Entry : Entries) Size += Entry->Length;
  return Size;
}

void TWinMessageBlock::WriteToStream(TWinBinaryStream& Stream) {
  for (auto& Entry : Entries) Entry->WriteToStream(Stream);
}

// ---- the table -----------------------------------------------------------------------------------

void TWinMessageData::ReadFromStream(TWinBinaryStream& Stream) {
  Blocks.clear();
  NumberOfBlocks = Stream.ReadDWord();
  // Each block header takes 12 bytes: no count beyond the data is believed.
  const uint64_t Count = std::min<uint64_t>(NumberOfBlocks, static_cast<uint64_t>(std::max<int64_t>(Remaining(Stream), 0)) / 12);
  for (uint64_t I = 0; I < Count; ++I) {
    auto Block = std::make_unique<TWinMessageBlock>(Node);
    Block->Index = static_cast<int>(I);
    Block->LowId = Stream.ReadDWord();
    Block->HighId = Stream.ReadDWord();
    Block->OffsetToEntries = Stream.ReadDWord();
    Blocks.push_back(std::move(Block));
  }
  // From here on the count matches the headers held in Blocks, which the first offset in
  // WriteToStream relies on.
  NumberOfBlocks = static_cast<uint32_t>(Blocks.size());
  // All headers stand before the first entry, so the entries can be read only after the loop above
  // is through.
  for (auto& Block : Blocks) Block->ReadFromStream(Stream);
}

void TWinMessageData::Prepare(uint32_t CodePage) {
  for (auto& Block : Blocks) Block->Prepare(CodePage);
}

void TWinMessageData::WriteToStream(TWinBinaryStream& Stream) {
  Stream.WriteDWord(NumberOfBlocks);
  // Offsets count from the start of the table, past the count and the 12-byte headers. With two
  // blocks the first begins at 4 + 24 = 28; if its entries take 40 bytes, the second begins at 68.
  uint32_t Offset = 4 + 12 * NumberOfBlocks;
  for (auto& Block : Blocks) {
    Stream.WriteDWord(Block->LowId);
    Stream.WriteDWord(Block->HighId);
    Stream.WriteDWord(Offset);
    Offset += Block->EntriesSize();
  }
  for (auto& Block : Blocks) Block->WriteToStream(Stream);
}

// ---- the node ------------------------------------------------------------------------------------

void TWinBinaryMessageNode::ProcessResource(TWinBinaryStream& Stream) {
  TWinMessageData Data(this);
  Data.ReadFromStream(Stream);
  // A pass that does not localize is done once the links are set; the model is dropped on return.
  if (!Stream.IsLocalizing()) return;
  Data.Prepare(AnsiCodePageOf(Stream.Language));
  Data.WriteToStream(Stream);
}

}  // namespace ql
