/*
 * Reads the keys that dBase index files (.mdx and .ndx) define, and builds the bytes of a new .ndx
 * from a table's records. ReadIndexTags picks the table's index files by name, ReadMdx and ReadNdx
 * check the headers against the file's size and turn them into tags, and Analyse works out which
 * fields a tag's expression names. KeyOfTags then chooses a key from those tags. RebuildNdx
 * touches no file: it takes the old index and the table as bytes and returns the new index as
 * bytes. A header that contradicts its file raises QlDBException, while RebuildNdx answers nullopt
 * for an index it cannot build.
 */
#include "tm/database/dbase_index.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "core/str_utils.h"
#include "tm/database/ql_database.h"
#include "tm/database/table_folder_files.h"

namespace ql::dbase {

namespace fs = std::filesystem;

namespace {

// Since this does not return, callers use it as a guard and carry on as if the check held: ReadMdx
// takes numbers out of its header right after the length test.
[[noreturn]] void Damaged(const fs::path& File, const AnsiString& Why) {
  throw QlDBException(Utf8ToWide("The index " + File.string() + " is damaged: " + Why));
}

// The first Count bytes at Offset of the file; fewer when the file ends before.
std::string ReadAt(std::ifstream& In, uint64_t Offset, size_t Count) {
  std::string Bytes(Count, '\0');
  // A read that ran into the end of the file leaves the stream failed, and the next seek would do
  // nothing. Clearing first lets one stream serve all the tags.
  In.clear();
  In.seekg(static_cast<std::streamoff>(Offset));
  In.read(Bytes.data(), static_cast<std::streamsize>(Count));
  // A short read is no error here: asking for 544 bytes of a 300-byte file gives a string of 300.
  // Callers must compare the size before they use the bytes.
  Bytes.resize(In ? Count : static_cast<size_t>(std::max<std::streamsize>(In.gcount(), 0)));
  return Bytes;
}

// An index file this process may not read says so with the cause, named as an index.
void RequireReadable(const fs::path& File) {
  // The system call leaves the cause in errno for the message. O_NONBLOCK keeps the open from
  // waiting if the name is a pipe.
  const int Fd = ::open(File.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (Fd < 0) throw QlDBException(Utf8ToWide("The index " + File.string() + " cannot be read: " + strerror(errno)));
  ::close(Fd);
}

uint64_t FileSize(const fs::path& File) {
  struct stat St;
  // A file whose size cannot be had counts as empty, so a header that counts any pages at all is
  // then reported as damaged.
  return ::stat(File.c_str(), &St) == 0 ? static_cast<uint64_t>(St.st_size) : 0;
}

unsigned U8(const std::string& B, size_t At) { return static_cast<unsigned char>(B[At]); }
// The low byte comes first: 0x20 0x02 gives 0x220, which is 544. Neither this nor U8 or U32 checks
// the length, so the caller must have done so.
unsigned U16(const std::string& B, size_t At) { return U8(B, At) | U8(B, At + 1) << 8; }
uint32_t U32(const std::string& B, size_t At) { return U16(B, At) | static_cast<uint32_t>(U16(B, At + 2)) << 16; }

// A text of a fixed place: up to its first zero byte, blanks trimmed.
AnsiString FixedText(const std::string& B, size_t At, size_t Length) {
  AnsiString Text = B.substr(At, Length);
  // The cut at the zero byte comes before the trimming, because blanks may stand in front of it
  // and leftover bytes behind it.
  Text.erase(std::find(Text.begin(), Text.end(), '\0'), Text.end());
  while (!Text.empty() && std::isspace(static_cast<unsigned char>(Text.back()))) Text.pop_back();
  size_t Start = 0;
  while (Start < Text.size() && std::isspace(static_cast<unsigned char>(Text[Start]))) ++Start;
  return Text.substr(Start);
}

// Which of the table's fields the expression names, and whether it is only those joined by "+".
void Analyse(TIndexTag& Tag, const std::vector<AnsiString>& FieldNames) {
  // Returns the table's own spelling of the name, so the tag's fields match the table's whatever
  // case the expression uses.
  auto Field = [&](const AnsiString& Name) -> const AnsiString* {
    for (const AnsiString& F : FieldNames)
      if (SameTextAscii(F, Name)) return &F;
    return nullptr;
  };
  const AnsiString& E = Tag.Expression;
  bool Plain = !E.empty();
  // One entry for each term between plus signs. An empty entry means that the term has named no
  // field of the table yet.
  std::vector<AnsiString> Parts{""};
  for (size_t I = 0; I < E.size();) {
    const unsigned char C = static_cast<unsigned char>(E[I]);
    if (std::isalpha(C) || C == '_') {
      size_t End = I;
      while (End < E.size() && (std::isalnum(static_cast<unsigned char>(E[End])) || E[End] == '_')) ++End;
      const AnsiString Word = E.substr(I, End - I);
      if (const AnsiString* Name = Field(Word)) {
        // Fields inside a function are gathered too, each once: UPPER(NAME)+CITY gives NAME and
        // CITY, though the expression is not plain.
        if (std::none_of(Tag.Fields.begin(), Tag.Fields.end(), [&](const AnsiString& F) { return F == *Name; }))
          Tag.Fields.push_back(*Name);
      }
      // A second word in the same term, as in "NAME CITY" with no plus between, makes the
      // expression more than joined fields.
      if (!Parts.back().empty()) Plain = false;
      Parts.back() = Field(Word) ? *Field(Word) : AnsiString();
      if (Parts.back().empty()) Plain = false;
      I = End;
    } else if (C == '+') {
      if (Parts.back().empty()) Plain = false;
      Parts.emplace_back();
      ++I;
    } else if (C == ' ') {
      ++I;
    } else {
      Plain = false;
      ++I;
    }
  }
  // Catches a plus at the end: "NAME+" leaves an empty last term.
  if (Parts.back().empty()) Plain = false;
  Tag.Plain = Plain;
  // The terms replace the gathered names because they keep repeats: "A+A" gives A twice here, as
  // the key holds it twice.
  if (Plain) Tag.Fields = Parts;
}

// dBase IV's production index: a header of 544 bytes whose table of tags follows it, each tag
// pointing at its own header (in 512-byte pages) that holds the unique flag and the expression.
void ReadMdx(const fs::path& File, const std::vector<AnsiString>& FieldNames, std::vector<TIndexTag>& Tags) {
  RequireReadable(File);
  std::ifstream In(File, std::ios::binary);
  if (!In) throw QlDBException(Utf8ToWide("The index " + File.string() + " cannot be read: " + strerror(errno)));
  const std::string Head = ReadAt(In, 0, 544);
  if (Head.size() < 544) Damaged(File, "its header is cut short");
  const unsigned EntryLength = U8(Head, 26), Used = U16(Head, 28);
  // Its pages are of the block size the header gives (in 512-byte units, and in bytes), and the
  // pages it counts are in the file: a write over an index that says otherwise would leave it wrong.
  const unsigned Blocks = U16(Head, 20), BlockBytes = U16(Head, 22);
  if (Blocks == 0 || Blocks > 32 || BlockBytes != Blocks * 512)
    Damaged(File, "its block size (" + std::to_string(Blocks) + " pages, " + std::to_string(BlockBytes) +
                      " bytes) is none an index can have");
  // The page count is widened to 64 bits, since a large 32-bit count times 512 would wrap round
  // and could pass the comparison.
  const uint64_t Pages = U32(Head, 32), Size = FileSize(File);
  if (Pages * 512 > Size) Damaged(File, "it counts " + std::to_string(Pages) + " pages, more than the file holds");
  // An index without tags is valid and ends here, before its entry length is judged.
  if (Used == 0) return;
  if (EntryLength < 21) Damaged(File, "its tags' entries are shorter than an entry can be");
  if (Used > 48) Damaged(File, "it has more tags than an index can have");
  const std::string Entries = ReadAt(In, 544, static_cast<size_t>(EntryLength) * Used);
  if (Entries.size() < static_cast<size_t>(EntryLength) * Used) Damaged(File, "its table of tags is cut short");
  for (unsigned I = 0; I < Used; ++I) {
    const size_t At = static_cast<size_t>(I) * EntryLength;
    TIndexTag Tag;
    Tag.File = File;
    Tag.Name = FixedText(Entries, At + 4, 11);
    const uint64_t Page = U32(Entries, At);
    if (Page == 0) Damaged(File, "the tag '" + Tag.Name + "' has no header");
    if (Page >= Pages) Damaged(File, "the header of the tag '" + Tag.Name + "' lies past the pages it counts");
    // Header positions count in 512-byte pages even when the block is larger: page 4 starts at
    // byte 2048.
    const std::string Header = ReadAt(In, Page * 512, 24 + 220);
    if (Header.size() < 24 + 220) Damaged(File, "the header of the tag '" + Tag.Name + "' runs past the end of the file");
    const uint64_t Root = U32(Header, 0);
    const unsigned KeyLength = U16(Header, 12);
    if (Root == 0 || Root >= Pages) Damaged(File, "the root page of the tag '" + Tag.Name + "' lies past its pages");
    if (KeyLength == 0 || KeyLength > 100)
      Damaged(File, "the key length of the tag '" + Tag.Name + "' (" + std::to_string(KeyLength) + ") is none a key can have");
    Tag.Unique = U8(Header, 23) != 0;
    Tag.Expression = FixedText(Header, 24, 220);
    Analyse(Tag, FieldNames);
    Tags.push_back(std::move(Tag));
  }
}

// dBase III's single index: a header page with the unique flag and the expression.
void ReadNdx(const fs::path& File, const std::vector<AnsiString>& FieldNames, std::vector<TIndexTag>& Tags) {
  RequireReadable(File);
  std::ifstream In(File, std::ios::binary);
  if (!In) throw QlDBException(Utf8ToWide("The index " + File.string() + " cannot be read: " + strerror(errno)));
  const std::string Head = ReadAt(In, 0, 512);
  if (Head.size() < 512) Damaged(File, "its header is cut short");
  // Its key, its entries and its root page as the header gives them, checked against the file.
  const uint64_t Root = U32(Head, 0), Pages = U32(Head, 4), Size = FileSize(File);
  const unsigned KeyLength = U16(Head, 12), PerPage = U16(Head, 14), EntryLength = U16(Head, 18);
  if (KeyLength == 0 || KeyLength > 100) Damaged(File, "its key length (" + std::to_string(KeyLength) + ") is none a key can have");
  // An entry is two 4-byte numbers and the key, and a page starts with a 4-byte count. With
  // entries of 20 bytes, 25 fit (4 + 500 = 504) and 26 do not (524).
  if (EntryLength < KeyLength + 8 || PerPage == 0 || 4 + static_cast<uint64_t>(PerPage) * EntryLength > 512)
    Damaged(File, "its entries (" + std::to_string(PerPage) + " of " + std::to_string(EntryLength) +
                      " bytes) do not fit its pages");
  if (Pages * 512 > Size) Damaged(File, "it counts " + std::to_string(Pages) + " pages, more than the file holds");
  if (Root == 0 || Root >= Pages) Damaged(File, "its root page (" + std::to_string(Root) + ") lies past its pages");
  TIndexTag Tag;
  Tag.File = File;
  // The tag takes its name from the file: KUNDEN_NAME.ndx gives KUNDEN_NAME.
  Tag.Name = File.stem().string();
  Tag.Unique = U8(Head, 23) != 0;
  Tag.Expression = FixedText(Head, 24, 512 - 24);
  Analyse(Tag, FieldNames);
  Tags.push_back(std::move(Tag));
}

}  // namespace

bool IsIndexFileOf(const AnsiString& Name, const AnsiString& TableName, bool ProductionIndex) {
  const fs::path Path(Name);
  const AnsiString Stem = Path.stem().string(), Extension = Path.extension().string();
  // An .mdx counts only when the caller says that the table has a production index; otherwise it
  // is passed over even if the name fits.
  if (SameTextAscii(Extension, ".mdx")) return ProductionIndex && SameTextAscii(Stem, TableName);
  // For the table KUNDEN both KUNDEN.ndx and KUNDEN_NAME.ndx belong. KUNDENX.ndx does not, nor
  // does KUNDEN_.ndx, as something must follow the underscore.
  return SameTextAscii(Extension, ".ndx") &&
         (SameTextAscii(Stem, TableName) || (Stem.size() > TableName.size() + 1 &&
                                             SameTextAscii(Stem.substr(0, TableName.size()), TableName) &&
                                             Stem[TableName.size()] == '_'));
}

std::vector<TIndexTag> ReadIndexTags(const fs::path& Folder, const AnsiString& TableName, bool ProductionIndex,
                                     const std::vector<AnsiString>& FieldNames) {
  std::vector<TIndexTag> Tags;
  std::vector<fs::path> Mdx, Ndx;
  std::error_code E;
  for (const std::string& Name : tablefolder::NamesStarting(Folder, TableName)) {
    const fs::path Path = Folder / Name;
    if (!IsIndexFileOf(Name, TableName, ProductionIndex) || !fs::is_regular_file(Path, E)) continue;
    (SameTextAscii(Path.extension().string(), ".mdx") ? Mdx : Ndx).push_back(Path);
  }
  if (!Mdx.empty()) ReadMdx(Mdx.front(), FieldNames, Tags);
  // Sorting makes the order of the tags independent of the folder listing. The order matters
  // because KeyOfTags lets a later tag win.
  std::sort(Ndx.begin(), Ndx.end());
  for (const fs::path& File : Ndx) ReadNdx(File, FieldNames, Tags);
  return Tags;
}

std::optional<std::string> RebuildNdx(const std::string& Old, const std::vector<TKeyField>& Key, const std::string& Table,
                                      size_t HeaderLength, size_t RecordLength, uint32_t Count) {
  constexpr size_t Page = 512;
  if (Old.size() < Page || Key.empty()) return std::nullopt;
  const bool Numeric = U16(Old, 16) != 0;
  const size_t KeyLength = U16(Old, 12), EntryLength = U16(Old, 18);
  const bool Unique = U8(Old, 23) != 0;
  size_t Sum = 0;
  for (const TKeyField& F : Key) {
    // A numeric index must rest on exactly one N or F field; any other may join several fields,
    // but all of type C.
    if (Numeric ? (F.Type != 'N' && F.Type != 'F') || Key.size() != 1 : F.Type != 'C') return std::nullopt;
    Sum += static_cast<size_t>(F.Length);
  }
  // Character fields of 10 and 5 need a key length of 15 and an entry of at least 23 bytes, so 24,
  // which puts 21 on a page. A page must hold at least 3: with 2, three pages would be shared out
  // as 2 and 1, leaving a branch page with no key.
  if (KeyLength != (Numeric ? 8 : Sum) || EntryLength < KeyLength + 8 || EntryLength % 4 != 0 ||
      (Page - 4) / EntryLength < 3)
    return std::nullopt;
  if (HeaderLength + static_cast<uint64_t>(Count) * RecordLength > Table.size()) return std::nullopt;
  // The keys of all records, deleted ones too, in order.
  std::vector<std::pair<std::string, uint32_t>> Entries;
  for (uint32_t R = 0; R < Count; ++R) {
    const size_t At = HeaderLength + static_cast<size_t>(R) * RecordLength;
    std::string K;
    for (const TKeyField& F : Key) K += Table.substr(At + F.Offset, static_cast<size_t>(F.Length));
    if (Numeric) {
      // Numeric keys are stored as the 8 bytes of a double, not as the field's text. A blank field
      // gives 0.
      const double Value = std::strtod(FixedText(K, 0, K.size()).c_str(), nullptr);
      K.assign(reinterpret_cast<const char*>(&Value), 8);
    }
    Entries.emplace_back(std::move(K), R + 1);
  }
  auto NumberOf = [](const std::string& K) {
    double V;
    std::memcpy(&V, K.data(), 8);
    return V;
  };
  // Doubles are compared as numbers, since their bytes do not sort in numeric order. The stable
  // sort leaves equal keys in record order, which the step for unique indexes relies on.
  std::stable_sort(Entries.begin(), Entries.end(), [&](const auto& A, const auto& B) {
    return Numeric ? NumberOf(A.first) < NumberOf(B.first) : A.first < B.first;
  });
  // A unique index keeps the first record of each key: B, A, B in records 1, 2, 3 leaves A for
  // record 2 and B for record 1.
  if (Unique) {
    std::vector<std::pair<std::string, uint32_t>> Kept;
    for (auto& E : Entries)
      if (Kept.empty() || Kept.back().first != E.first) Kept.push_back(std::move(E));
    Entries.swap(Kept);
  }
  // Leaves of as many keys as a page holds; above them pages of n keys and n + 1 pointers, each
  // key the last one below its pointer.
  const size_t PerPage = (Page - 4) / EntryLength;
  std::string Pages;
  auto NewPage = [&] {
    Pages.append(Page, '\0');
    return static_cast<uint32_t>(Pages.size() / Page);  // page 0 is the header
  };
  // Writes by offset rather than through a pointer, because each new page may move the string's
  // buffer.
  auto Put32 = [&](size_t At, uint32_t V) {
    for (int I = 0; I < 4; ++I) Pages[At + static_cast<size_t>(I)] = static_cast<char>(V >> (8 * I) & 0xFF);
  };
  std::vector<std::pair<uint32_t, std::string>> Level;  // page, its last key
  // The first pass runs even without entries, so an empty table still gets one leaf for the header
  // to name as root. With 21 keys a page, 45 entries make leaves of 21, 21 and 3.
  for (size_t I = 0; I == 0 || I < Entries.size(); I += PerPage) {
    const uint32_t Number = NewPage();
    const size_t Base = (Number - 1) * Page, N = std::min(PerPage, Entries.size() - std::min(I, Entries.size()));
    Put32(Base, static_cast<uint32_t>(N));
    for (size_t E = 0; E < N; ++E) {
      const size_t At = Base + 4 + E * EntryLength;
      // In a leaf the record number is set and the page pointer before it stays 0; in the pages
      // above it is the other way round.
      Put32(At + 4, Entries[I + E].second);
      Pages.replace(At + 8, KeyLength, Entries[I + E].first);
    }
    Level.emplace_back(Number, N ? Entries[I + N - 1].first : std::string(KeyLength, '\0'));
    if (Entries.empty()) break;
  }
  while (Level.size() > 1) {
    std::vector<std::pair<uint32_t, std::string>> Up;
    // Pages share the pointers evenly: none is left with a single pointer and no key.
    const size_t Count = (Level.size() + PerPage - 1) / PerPage;
    for (size_t P = 0, I = 0; P < Count; ++P) {
      // With room for 21, 22 pages below are shared as 11 and 11, not 21 and 1.
      const size_t N = Level.size() / Count + (P < Level.size() % Count ? 1 : 0);  // pointers; one fewer keys
      const uint32_t Number = NewPage();
      const size_t Base = (Number - 1) * Page;
      Put32(Base, static_cast<uint32_t>(N - 1));
      for (size_t E = 0; E < N; ++E) {
        const size_t At = Base + 4 + E * EntryLength;
        Put32(At, Level[I + E].first);
        // The last pointer of a page gets no key here; that key goes up with the page's number and
        // separates it from its neighbour one level higher.
        if (E + 1 < N) Pages.replace(At + 8, KeyLength, Level[I + E].second);
      }
      Up.emplace_back(Number, Level[I + N - 1].second);
      I += N;
    }
    Level.swap(Up);
  }
  // The old header is kept for its expression, unique flag and key sizes; only the root page and
  // the page count change. With three leaves and one page above them, the root is 4 and the count
  // 5, the header included.
  std::string File = Old.substr(0, Page);
  for (int I = 0; I < 4; ++I) {
    File[static_cast<size_t>(I)] = static_cast<char>(Level.front().first >> (8 * I) & 0xFF);
    File[static_cast<size_t>(4 + I)] = static_cast<char>((Pages.size() / Page + 1) >> (8 * I) & 0xFF);
  }
  return File + Pages;
}

std::vector<AnsiString> KeyOfTags(const std::vector<TIndexTag>& Tags) {
  std::vector<AnsiString> Key;
  for (const TIndexTag& Tag : Tags)
    if (Tag.Unique && Tag.Plain) Key = Tag.Fields;
  return Key;
}

}  // namespace ql::dbase
