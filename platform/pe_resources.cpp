/*
 * Reads a PE resource directory into a tree of types, names and languages, and lays out a list of
 * entries as a new resource section. Reading goes through one TTreeReader, which follows offsets
 * relative to the directory's start and remembers the directories it has visited. Building sorts
 * the entries, drops duplicates and groups them, then computes the size of each region before
 * writing, so the write cursors must advance exactly as the sizes were counted. The data views in
 * a tree point into the image's bytes and must not outlive them.
 */
#include "platform/pe_resources.h"

#include <algorithm>
#include <unordered_set>

namespace ql::pe {

bool ResIdLess(const TPeResId& A, const TPeResId& B) {
  if (A.Named != B.Named) return A.Named;
  if (A.Named) return A.Name < B.Name;
  return A.Id < B.Id;
}

namespace {

// In a name field this bit marks the offset of a text instead of a number; in a data field it
// marks a subdirectory instead of a data entry.
constexpr uint32_t HighBit = 0x80000000u;

// Reads the directory below the image's resource directory entry; offsets are relative to it.
class TTreeReader {
 public:
  TTreeReader(const TPeImage& Image, uint32_t BaseRva) : FImage(Image), FBase(BaseRva) {}

  // The entries (name field, data field) of the directory at Offset.
  std::vector<std::pair<uint32_t, uint32_t>> Directory(uint32_t Offset) {
    // Refusing a second visit makes the walk end even when an offset points back to an ancestor.
    if (!FVisited.insert(Offset).second) throw EPeError("resource directory visited twice (a loop or shared subtree)");
    const std::string_view Head = Bytes(Offset, 16);
    // The header counts named and numbered entries separately in 16 bits each, so the sum needs a
    // wider type.
    const uint32_t Count = static_cast<uint32_t>(Get16(Head, 12)) + Get16(Head, 14);
    if (Count > MaxDirectoryEntries) throw EPeError("too many resource directory entries");
    const std::string_view Table = Bytes(Offset + 16ull, 8ull * Count);
    std::vector<std::pair<uint32_t, uint32_t>> Entries(Count);
    for (uint32_t I = 0; I < Count; ++I) Entries[I] = {Get32(Table, 8ull * I), Get32(Table, 8ull * I + 4)};
    return Entries;
  }

  TPeResId Id(uint32_t Field) {
    if ((Field & HighBit) == 0) return TPeResId::Number(static_cast<uint16_t>(Field));
    const uint32_t At = Field & ~HighBit;
    // The length prefix counts UTF-16 units, not bytes, and the text has no terminator to look
    // for.
    const uint16_t Length = Get16(Bytes(At, 2), 0);
    const std::string_view Text = Bytes(At + 2ull, 2ull * Length);
    std::u16string Name(Length, u'\0');
    for (uint16_t I = 0; I < Length; ++I) Name[I] = static_cast<char16_t>(Get16(Text, 2ull * I));
    return TPeResId::Text(std::move(Name));
  }

  TPeResLanguage Leaf(uint32_t Language, uint32_t Offset) {
    if (Offset & HighBit) throw EPeError("resource tree deeper than three levels");
    const std::string_view Entry = Bytes(Offset, 16);
    TPeResLanguage Leaf;
    Leaf.Language = static_cast<uint16_t>(Language);
    Leaf.DataRva = Get32(Entry, 0);
    Leaf.CodePage = Get32(Entry, 8);
    // The data's address is relative to the image, not to the resource directory like the other
    // offsets, so it is looked up without FBase.
    if (!FImage.BytesAtRva(Leaf.DataRva, Get32(Entry, 4), Leaf.Data)) throw EPeError("resource data outside the file");
    return Leaf;
  }

 private:
  std::string_view Bytes(uint64_t Offset, uint64_t Size) {
    std::string_view View;
    // Both values are tested in 64 bits before the casts below narrow them; a wrapped sum would
    // otherwise point at unrelated bytes.
    if (Offset + FBase > UINT32_MAX || Size > UINT32_MAX ||
        !FImage.BytesAtRva(static_cast<uint32_t>(FBase + Offset), static_cast<uint32_t>(Size), View))
      throw EPeError("resource directory outside the file");
    return View;
  }

  const TPeImage& FImage;
  uint32_t FBase;
  // Shared by the whole walk: a directory reached under one type, even a broken one, counts as
  // visited for the types after it.
  std::unordered_set<uint32_t> FVisited;
};

}  // namespace

TPeResourceTree ReadResourceTree(const TPeImage& Image) {
  TPeResourceTree Tree;
  const TPeDirectory Dir = Image.Directory(DirResource);
  if (Dir.Rva == 0) return Tree;
  TTreeReader Reader(Image, Dir.Rva);
  // Read outside the try block, so a fault in the root reaches the caller instead of marking one
  // type.
  const auto Types = Reader.Directory(0);
  Tree.Types.reserve(Types.size());
  for (const auto& [TypeField, TypeData] : Types) {
    // Added before anything below it is read, so a type that fails stays in the tree with its
    // error.
    TPeResType& Type = Tree.Types.emplace_back();
    try {
      Type.Id = Reader.Id(TypeField);
      if ((TypeData & HighBit) == 0) throw EPeError("resource type without a directory");
      const auto Names = Reader.Directory(TypeData & ~HighBit);
      Type.Names.reserve(Names.size());
      for (const auto& [NameField, NameData] : Names) {
        // Built locally and added only once its languages are read; a fault among them drops this
        // name but keeps the earlier ones.
        TPeResName Name;
        Name.Id = Reader.Id(NameField);
        if ((NameData & HighBit) == 0) throw EPeError("resource name without a directory");
        const auto Languages = Reader.Directory(NameData & ~HighBit);
        Name.Languages.reserve(Languages.size());
        for (const auto& [LanguageField, LeafOffset] : Languages) {
          if (LanguageField & HighBit) throw EPeError("resource language given by text");
          Name.Languages.push_back(Reader.Leaf(LanguageField, LeafOffset));
        }
        Type.Names.push_back(std::move(Name));
      }
    } catch (const EPeError& E) {
      Type.Broken = true;
      Type.Error = E.what();
    }
  }
  return Tree;
}

namespace {

// To must be a power of two for the mask to work: Align(13, 8) is 20 with its low three bits
// cleared, 16.
uint32_t Align(uint32_t Value, uint32_t To) { return (Value + To - 1) & ~(To - 1); }

// Languages are numbers.
const TPeResId& NotNamed() {
  // Static, because PutDirectory's callback returns a pointer to it.
  static const TPeResId Id;
  return Id;
}

// The groups hold pointers into the caller's entries, which must stay alive and unmoved until the
// section is built.
struct TNameGroup {
  const TPeResId* Id;
  std::vector<const TPeResourceEntry*> Leaves;
};

struct TTypeGroup {
  const TPeResId* Id;
  std::vector<TNameGroup> Names;
};

}  // namespace

std::string BuildResourceSection(std::vector<const TPeResourceEntry*> Entries, uint32_t SectionRva) {
  // The sort must be stable: entries with equal keys keep their input order, which decides the one
  // that survives below.
  std::stable_sort(Entries.begin(), Entries.end(), [](const TPeResourceEntry* A, const TPeResourceEntry* B) {
    if (!(A->Type == B->Type)) return ResIdLess(A->Type, B->Type);
    if (!(A->Name == B->Name)) return ResIdLess(A->Name, B->Name);
    return A->Language < B->Language;
  });
  // Of equal keys the later entry wins.
  std::vector<const TPeResourceEntry*> Unique;
  Unique.reserve(Entries.size());
  for (const TPeResourceEntry* E : Entries) {
    if (!Unique.empty() && Unique.back()->Type == E->Type && Unique.back()->Name == E->Name &&
        Unique.back()->Language == E->Language)
      Unique.back() = E;
    else
      Unique.push_back(E);
  }

  std::vector<TTypeGroup> Types;
  for (const TPeResourceEntry* E : Unique) {
    // Comparing with the last group is enough, since sorting has put equal types, and equal names
    // within a type, next to each other.
    if (Types.empty() || !(*Types.back().Id == E->Type)) Types.push_back({&E->Type, {}});
    auto& Names = Types.back().Names;
    if (Names.empty() || !(*Names.back().Id == E->Name)) Names.push_back({&E->Name, {}});
    Names.back().Leaves.push_back(E);
  }

  // Sizes of the parts, in the order they are laid out.
  uint32_t DirectoryBytes = 16 + 8 * static_cast<uint32_t>(Types.size());
  uint32_t StringBytes = 0;
  for (const TTypeGroup& T : Types) {
    DirectoryBytes += 16 + 8 * static_cast<uint32_t>(T.Names.size());
    if (T.Id->Named) StringBytes += 2 + 2 * static_cast<uint32_t>(T.Id->Name.size());
    for (const TNameGroup& N : T.Names) {
      DirectoryBytes += 16 + 8 * static_cast<uint32_t>(N.Leaves.size());
      if (N.Id->Named) StringBytes += 2 + 2 * static_cast<uint32_t>(N.Id->Name.size());
    }
  }
  const uint32_t LeafStart = Align(DirectoryBytes + StringBytes, 8);
  uint32_t DataStart = LeafStart + 16 * static_cast<uint32_t>(Unique.size());
  uint64_t Total = DataStart;
  // Must round as the write loop does, before each datum and not after the last: from 200, sizes 5
  // and 3 give 205, then 208 + 3 = 211.
  for (const TPeResourceEntry* E : Unique) Total = (Total + 7) / 8 * 8 + E->Data.size();
  // Keeps section offsets below 0x80000000, so that HighBit stays free as a flag, and lets
  // SectionRva be added without overflow.
  if (Total + SectionRva > UINT32_MAX / 2) throw EPeError("resources too large");

  std::string Out(static_cast<size_t>(Total), '\0');
  uint32_t NextDirectory = 0, NextString = DirectoryBytes, NextLeaf = LeafStart, NextData = DataStart;
  // Reserves the space and writes only the two counts; the other header fields stay zero from
  // Out's initial fill. The caller fills in the entries, since the children's offsets are not
  // known yet.
  auto PutDirectory = [&](auto& Children, auto IdOf) {
    const uint32_t At = NextDirectory;
    NextDirectory += 16 + 8 * static_cast<uint32_t>(Children.size());
    uint16_t Named = 0;
    for (auto& Child : Children)
      if (IdOf(Child)->Named) ++Named;
    Put16(Out, At + 12, Named);
    Put16(Out, At + 14, static_cast<uint16_t>(Children.size() - Named));
    return At;
  };
  // Writes a text at the string cursor each time it is called, so it must run once per type and
  // per name to match StringBytes.
  auto NameField = [&](const TPeResId& Id) -> uint32_t {
    if (!Id.Named) return Id.Id;
    const uint32_t At = NextString;
    Put16(Out, At, static_cast<uint16_t>(Id.Name.size()));
    for (size_t I = 0; I < Id.Name.size(); ++I) Put16(Out, At + 2 + 2 * I, static_cast<uint16_t>(Id.Name[I]));
    NextString += 2 + 2 * static_cast<uint32_t>(Id.Name.size());
    return HighBit | At;
  };

  // Breadth first: the root, every type's directory, then every name's directory.
  const uint32_t Root = PutDirectory(Types, [](const TTypeGroup& T) { return T.Id; });
  std::vector<uint32_t> TypeDirs;
  // All type directories are reserved before any name directory, which gives the breadth-first
  // layout.
  for (const TTypeGroup& T : Types) TypeDirs.push_back(PutDirectory(T.Names, [](const TNameGroup& N) { return N.Id; }));
  for (size_t I = 0; I < Types.size(); ++I) {
    Put32(Out, Root + 16 + 8 * I, NameField(*Types[I].Id));
    Put32(Out, Root + 16 + 8 * I + 4, HighBit | TypeDirs[I]);
  }
  for (size_t I = 0; I < Types.size(); ++I) {
    for (size_t J = 0; J < Types[I].Names.size(); ++J) {
      const TNameGroup& N = Types[I].Names[J];
      const uint32_t Dir = PutDirectory(N.Leaves, [](const TPeResourceEntry*) { return &NotNamed(); });
      Put32(Out, TypeDirs[I] + 16 + 8 * J, NameField(*N.Id));
      Put32(Out, TypeDirs[I] + 16 + 8 * J + 4, HighBit | Dir);
      for (size_t K = 0; K < N.Leaves.size(); ++K) {
        const TPeResourceEntry* E = N.Leaves[K];
        Put32(Out, Dir + 16 + 8 * K, E->Language);
        // Without HighBit, the offset tells a reader that this is a data entry and the tree ends
        // here.
        Put32(Out, Dir + 16 + 8 * K + 4, NextLeaf);
        NextData = Align(NextData, 8);
        // An address in the image, unlike the section-relative offsets above: with SectionRva
        // 0x5000, data at 0x58 is recorded as 0x5058. The section must therefore be placed at that
        // same SectionRva.
        Put32(Out, NextLeaf, SectionRva + NextData);
        Put32(Out, NextLeaf + 4, static_cast<uint32_t>(E->Data.size()));
        Put32(Out, NextLeaf + 8, E->CodePage);
        NextLeaf += 16;
        std::copy(E->Data.begin(), E->Data.end(), Out.begin() + NextData);
        NextData += static_cast<uint32_t>(E->Data.size());
      }
    }
  }
  return Out;
}

}  // namespace ql::pe
