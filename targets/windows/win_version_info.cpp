/*
 * Parses a Windows version resource into a tree of length-prefixed blocks and, when localizing,
 * writes the tree back with translated strings and the built language's id and code page. Reading
 * runs top down: the root tells its children apart by peeking at their keys, and the containers
 * below it add up child sizes until their own wLength is reached. Strings get their links to the
 * node while they are read. Prepare must run between reading and writing, because it recomputes
 * lengths from the strings upwards and a block's length is written ahead of its contents.
 */
#include "targets/windows/win_version_info.h"

#include <algorithm>
#include <cstdio>

#include "core/file_utils.h"
#include "core/str_utils.h"
#include "document/languages.h"
#include "document/links.h"
#include "targets/windows/win_binary_stream.h"
#include "targets/windows/win_nodes.h"

namespace ql {

namespace {

// The read loops test this besides the declared lengths, so a block that claims more bytes than
// the resource holds stops at the end of the input.
int64_t Remaining(const TWinBinaryStream& Stream) { return Stream.Input->GetSize() - Stream.GetPosition(); }

uint32_t RoundUp4(uint32_t Value) { return (Value + 3) & ~3u; }

// Block lengths are 16-bit fields, so a larger sum is stored as 0xFFFF instead of wrapping round
// to a small number.
uint16_t Clamp16(uint32_t Value) { return static_cast<uint16_t>(std::min<uint32_t>(Value, 0xFFFF)); }

bool SameKey(const WideString& A, WideStringView B) { return SameTextAscii(A, B); }

}  // namespace

// The padding behind the key is kept because HeadSize counts it. For a block on a 4-byte boundary,
// an eight-character key gives 6 + 18 = 24 bytes and no padding, an eleven-character key 6 + 24 =
// 30 bytes and 2 of padding.
void TWinVersionObject::ReadHead(TWinBinaryStream& Stream) {
  wLength = Stream.ReadWord();
  wValueLength = Stream.ReadWord();
  wType = Stream.ReadWord();
  Key = Stream.ReadWideString();
  KeyPadding = Stream.ReadAlignment();
}

// The key is a parameter because a string table writes a key made for the built language; the
// other blocks pass the Key they read.
void TWinVersionObject::WriteHead(TWinBinaryStream& Stream, WideStringView WrittenKey) const {
  Stream.WriteWord(wLength);
  Stream.WriteWord(wValueLength);
  Stream.WriteWord(wType);
  Stream.WriteWideString(WrittenKey);
  Stream.WriteAlignment();
}

// ---- strings and tables --------------------------------------------------------------------------

void TWinString::ReadFromStream(TWinBinaryStream& Stream) {
  ReadHead(Stream);
  // With a value length of 0 no text is read, not even a terminator, and WriteToStream leaves it
  // out in the same way.
  if (wValueLength != 0) Value = Stream.ReadWideString();
  Padding = Stream.ReadAlignment();
  while (Remaining(Stream) >= 4 && Stream.PeekDWord() == 0) Padding += Stream.ReadFixedAnsi(4);
  // Only the first table of a StringFileInfo offers its strings for translation. Strings of later
  // tables, and empty ones, get no link and keep the value they were read with.
  if (Table && Table->Index == 0 && !Value.empty() && Node) Link = Node->SetStringLink(Key, Value);
}

// A string without a link keeps its lengths as read. For a linked one, wValueLength counts
// characters with the terminator, and wLength counts bytes without the padding behind the value:
// after a 32-byte head, "Demo" gives 5 and 32 + 10 = 42.
void TWinString::Prepare() {
  if (!Link) return;
  Value = Link->GetLocalizedText();
  wValueLength = Clamp16(static_cast<uint32_t>(Value.size()) + 1);
  wLength = Clamp16(HeadSize() + 2u * wValueLength);
}

void TWinString::WriteToStream(TWinBinaryStream& Stream, const TVersionLanguage&) {
  WriteHead(Stream, Key);
  if (wValueLength != 0) Stream.WriteWideString(Value);
  Stream.WriteAlignment();
}

void TWinStringTable::ReadFromStream(TWinBinaryStream& Stream) {
  ReadHead(Stream);
  Strings.clear();
  // Count is the offset inside the table, starting behind its head. A string's wLength leaves out
  // the zero bytes that follow it, so the Padding collected by the string is added to reach the
  // next one.
  for (uint32_t Count = HeadSize(); Count < wLength && Remaining(Stream) > 0;) {
    auto String = std::make_unique<TWinString>(Node);
    String->Table = this;
    String->Index = static_cast<int>(Strings.size());
    String->ReadFromStream(Stream);
    const uint32_t Size = String->wLength + static_cast<uint32_t>(String->Padding.size());
    Strings.push_back(std::move(String));
    if (Size == 0) break;  // a block without length would never end
    Count += Size;
  }
}

void TWinStringTable::Prepare() {
  uint32_t Length = HeadSize();
  for (auto& String : Strings) {
    String->Prepare();
    // Strings are aligned when written, so one of 42 bytes takes up 44 in the table.
    Length += RoundUp4(String->wLength);
  }
  wLength = Clamp16(Length);
}

void TWinStringTable::WriteToStream(TWinBinaryStream& Stream, const TVersionLanguage& Language) {
  char Text[9];
  // Both numbers are 16 bits wide, so four hex digits each always fill eight characters plus the
  // terminator: 0x0407 and 1252 give "040704e4".
  std::snprintf(Text, sizeof Text, "%04x%04x", Language.LangId, Language.CodePage);
  WriteHead(Stream, Utf8ToWide(Text));
  for (auto& String : Strings) String->WriteToStream(Stream, Language);
}

void TWinStringFileInfo::ReadFromStream(TWinBinaryStream& Stream) {
  ReadHead(Stream);
  Tables.clear();
  for (uint32_t Count = HeadSize(); Count < wLength && Remaining(Stream) > 0;) {
    auto Table = std::make_unique<TWinStringTable>(Node);
    Table->Index = static_cast<int>(Tables.size());
    Table->ReadFromStream(Stream);
    const uint32_t Size = Table->wLength;
    Tables.push_back(std::move(Table));
    if (Size == 0) break;
    // A table whose last string has no padding counted ends short of the next table: counting its
    // bare length would take the VarFileInfo after the last table for one more table.
    Count += RoundUp4(Size);
  }
  while (Remaining(Stream) >= 4 && Stream.PeekDWord() == 0) Stream.ReadDWord();
}

void TWinStringFileInfo::Prepare() {
  uint32_t Length = HeadSize();
  for (auto& Table : Tables) {
    Table->Prepare();
    // The strings were already rounded up inside the table's own sum, so nothing is rounded here.
    Length += Table->wLength;
  }
  wLength = Clamp16(Length);
}

void TWinStringFileInfo::WriteToStream(TWinBinaryStream& Stream, const TVersionLanguage& Language) {
  WriteHead(Stream, Key);
  for (auto& Table : Tables) Table->WriteToStream(Stream, Language);
}

// ---- declared translations -----------------------------------------------------------------------

void TWinVar::ReadFromStream(TWinBinaryStream& Stream) {
  ReadHead(Stream);
  Value = Stream.ReadFixedAnsi(std::min<int64_t>(wValueLength, Remaining(Stream)));
  Padding = Stream.ReadAlignment();
}

// Every pair declares the built language: a localized file holds that language only.
void TWinVar::WriteToStream(TWinBinaryStream& Stream, const TVersionLanguage& Language) {
  WriteHead(Stream, Key);
  if (wValueLength != 0) {
    AnsiString Bytes = Value;
    // A value cut short by the end of the input is filled up with zeros, so that wValueLength
    // still matches the bytes written.
    Bytes.resize(wValueLength, '\0');
    for (size_t At = 0; At + 4 <= Bytes.size(); At += 4) {
      // Low byte first: 0x0407 and 1252 become 07 04 E4 04. Up to three bytes behind the last full
      // pair stay as read.
      Bytes[At] = static_cast<char>(Language.LangId & 0xFF);
      Bytes[At + 1] = static_cast<char>(Language.LangId >> 8);
      Bytes[At + 2] = static_cast<char>(Language.CodePage & 0xFF);
      Bytes[At + 3] = static_cast<char>(Language.CodePage >> 8);
    }
    Stream.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  }
  Stream.WriteAlignment();
}

void TWinVarFileInfo::ReadFromStream(TWinBinaryStream& Stream) {
  ReadHead(Stream);
  Vars.clear();
  for (uint32_t Count = HeadSize(); Count < wLength && Remaining(Stream) > 0;) {
    auto Var = std::make_unique<TWinVar>(Node);
    Var->Index = static_cast<int>(Vars.size());
    Var->ReadFromStream(Stream);
    const uint32_t Size = Var->wLength + static_cast<uint32_t>(Var->Padding.size());
    Vars.push_back(std::move(Var));
    if (Size == 0) break;
    Count += Size;
  }
}

void TWinVarFileInfo::WriteToStream(TWinBinaryStream& Stream, const TVersionLanguage& Language) {
  WriteHead(Stream, Key);
  for (auto& Var : Vars) Var->WriteToStream(Stream, Language);
}

// ---- the root ------------------------------------------------------------------------------------

void TWinVersionInfo::ReadFromStream(TWinBinaryStream& Stream) {
  ReadHead(Stream);
  FixedFileInfo.reset();
  // A non-zero value length means that the 13 numbers (52 bytes) follow. Otherwise FixedFileInfo
  // stays null, and Prepare and WriteToStream pass over it.
  if (wValueLength != 0) {
    FixedFileInfo = std::make_unique<TWinFixedFileInfo>();
    for (uint32_t& Value : FixedFileInfo->Values) Value = Stream.ReadDWord();
  }
  FixedPadding = Stream.ReadAlignment();
  StringFileInfos.clear();
  VarFileInfos.clear();
  OtherChildren.clear();
  // Comparing the position itself with wLength relies on this block starting at position 0 of the
  // stream.
  while (Remaining(Stream) > 0 && Stream.GetPosition() < wLength) {
    // The key stands behind three 16-bit fields, hence offset 6. Peeking leaves the position
    // alone, so the child's own ReadFromStream still finds its whole head.
    const WideString ChildKey = Stream.PeekWideStringAt(6);
    if (SameKey(ChildKey, u"StringFileInfo")) {
      auto Info = std::make_unique<TWinStringFileInfo>(Node);
      Info->ReadFromStream(Stream);
      StringFileInfos.push_back(std::move(Info));
    } else if (SameKey(ChildKey, u"VarFileInfo")) {
      auto Info = std::make_unique<TWinVarFileInfo>(Node);
      Info->ReadFromStream(Stream);
      VarFileInfos.push_back(std::move(Info));
    } else {
      const uint16_t Length = Stream.PeekWord();
      // An unknown child is skipped by its length alone, so a length of 0 would leave the loop on
      // the same spot.
      if (Length == 0) break;
      OtherChildren.push_back(Stream.ReadFixedAnsi(std::min<int64_t>(Length, Remaining(Stream))));
    }
    Stream.ReadAlignment();
  }
}

void TWinVersionInfo::Prepare() {
  uint32_t Length = HeadSize() + static_cast<uint32_t>(FixedPadding.size());
  if (FixedFileInfo) Length += wValueLength;
  for (auto& Info : StringFileInfos) {
    Info->Prepare();
    Length += Info->wLength;
  }
  for (auto& Info : VarFileInfos) Length += Info->wLength;
  for (const AnsiString& Child : OtherChildren) Length += RoundUp4(static_cast<uint32_t>(Child.size()));
  wLength = Clamp16(Length);
}

void TWinVersionInfo::WriteToStream(TWinBinaryStream& Stream, const TVersionLanguage& Language) {
  WriteHead(Stream, Key);
  if (FixedFileInfo)
    for (const uint32_t Value : FixedFileInfo->Values) Stream.WriteDWord(Value);
  Stream.WriteAlignment();
  for (auto& Info : StringFileInfos) Info->WriteToStream(Stream, Language);
  for (auto& Info : VarFileInfos) Info->WriteToStream(Stream, Language);
  for (const AnsiString& Child : OtherChildren) {
    // The stored bytes do not include the padding that was skipped after reading, so each child is
    // aligned again before it is written.
    Stream.WriteAlignment();
    Stream.WriteBuffer(Child.data(), static_cast<int64_t>(Child.size()));
  }
}

// ---- the node ------------------------------------------------------------------------------------

void TWinBinaryVersionNode::ProcessResource(TWinBinaryStream& Stream) {
  TWinVersionInfo Info(this);
  Info.ReadFromStream(Stream);
  // Reading has already linked the strings to this node, so a pass that does not localize is
  // finished here and writes nothing.
  if (!Stream.IsLocalizing()) return;
  TVersionLanguage Language;
  // The sub-language is replaced by 1, so 0x0C07 becomes 0x0407. Without a language the id stays
  // 0.
  if (Stream.Language) Language.LangId = MakeLangId(PrimaryLangId(static_cast<uint32_t>(Stream.Language->GetLangId())), 1);
  Language.CodePage = static_cast<uint16_t>(AnsiCodePageOf(Stream.Language));
  Info.Prepare();
  Info.WriteToStream(Stream, Language);
}

}  // namespace ql
