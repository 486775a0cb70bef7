/*
 * Gives read access to the resources of a PE file and rewrites them. TPeModule maps a file and
 * answers lookups through a type, name and language search over the tree it read at load.
 * TPeResourceUpdate copies the file's bytes and resources into a sorted map, takes changes there,
 * and on Commit passes image and entries to ReplaceImageResources. That function works purely on
 * bytes: it picks a place for the new section, patches the headers and reads the result back
 * before returning it. The target file is therefore touched only after a complete new image
 * exists.
 */
#include "platform/pe_update.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/locale_services.h"

namespace ql::pe {

namespace {

std::string FileError(const std::filesystem::path& FileName, const std::string& What) {
  return "\"" + FileName.string() + "\": " + What;
}

bool SameFolded(const std::u16string& A, const std::u16string& B) {
  auto Fold = [](char16_t C) { return C >= u'a' && C <= u'z' ? static_cast<char16_t>(C - 32) : C; };
  return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [&](char16_t X, char16_t Y) {
           return Fold(X) == Fold(Y);
         });
}

// Only neighbours are compared, so equal ids in a row still count as sorted. The result is kept as
// a flag because FindId may search by halves only over items in ResIdLess order.
template <class T>
bool SortedById(const std::vector<T>& Items) {
  return std::is_sorted(Items.begin(), Items.end(), [](const T& A, const T& B) { return ResIdLess(A.Id, B.Id); });
}

// Directories come sorted from every linker: searched by halves then, else one by one.
template <class T>
const T* FindId(const std::vector<T>& Items, const TPeResId& Id, bool Sorted) {
  if (Sorted) {
    const auto At = std::lower_bound(Items.begin(), Items.end(), Id,
                                     [](const T& Item, const TPeResId& Key) { return ResIdLess(Item.Id, Key); });
    if (At != Items.end() && At->Id == Id) return &*At;
  } else {
    for (const T& Item : Items)
      if (Item.Id == Id) return &Item;
  }
  // A numeric id has no case, so an exact miss is final. For a named one the scan is linear
  // because the sorted flag speaks for ResIdLess order, not for case-folded names; the first
  // folded match wins.
  if (!Id.Named) return nullptr;
  for (const T& Item : Items)
    if (Item.Id.Named && SameFolded(Item.Id.Name, Id.Name)) return &Item;
  return nullptr;
}

bool PowerOfTwo(uint32_t V) { return V != 0 && (V & (V - 1)) == 0; }

// To must not be 0, which is why ReplaceImageResources checks the alignments before its first
// call. AlignUp(0x1234, 0x200) is 0x1400, and a V of 0 stays 0.
uint64_t AlignUp(uint64_t V, uint32_t To) { return (V + To - 1) / To * To; }

uint32_t VirtualExtent(const TPeSection& S) { return S.VirtualSize ? S.VirtualSize : S.SizeOfRawData; }

}  // namespace

// ---- TPeModule ---------------------------------------------------------------------------------

TPeModule::TPeModule(const std::filesystem::path& FileName) : FFileName(FileName), FFile(FileName) {
  FLanguages = PreferredLanguages(PlatformUserUILanguage());
  try {
    // FFile is declared before FImage, so the mapping exists before the image is built from its
    // data and is destroyed after it.
    FImage = std::make_unique<TPeImage>(FFile.Data());
  } catch (const EPeError& E) {
    throw EPeError(FileError(FileName, E.what()));
  }
  // A bad resource directory does not fail the load: the text is kept in FTreeError, FTree stays
  // empty, and Find then returns nullptr for everything.
  try {
    FTree = ReadResourceTree(*FImage);
  } catch (const EPeError& E) {
    FTreeError = E.what();
  }
  FTypesSorted = SortedById(FTree.Types);
  // One flag per type, in the order of FTree.Types; Find relies on the two running in step.
  for (const TPeResType& Type : FTree.Types) FNamesSorted.push_back(SortedById(Type.Names));
}

const TPeResLanguage* TPeModule::Find(const TPeResId& Type, const TPeResId& Name) const {
  const TPeResType* T = FindId(FTree.Types, Type, FTypesSorted);
  if (!T) return nullptr;
  // T points into the storage of FTree.Types, so the pointer difference is the type's index and
  // selects its flag.
  const TPeResName* N = FindId(T->Names, Name, FNamesSorted[static_cast<size_t>(T - FTree.Types.data())]);
  return N ? ReadLanguage(*N) : nullptr;
}

const TPeResLanguage* TPeModule::ReadLanguage(const TPeResName& Name) const {
  if (Name.Languages.empty()) return nullptr;
  // The wanted languages form the outer loop, so preference beats listing order. With 0x0409 and
  // 0x0407 listed and an interface language of 0x0407, the second one is returned.
  for (const uint16_t Wanted : FLanguages)
    for (const TPeResLanguage& L : Name.Languages)
      if (L.Language == Wanted) return &L;
  return &Name.Languages.front();
}

std::vector<uint16_t> PreferredLanguages(uint16_t UILanguage) {
  // The low ten bits are the primary language, the rest the sublanguage. For 0x0C07 the primary is
  // 0x0007 and the list becomes 0, 0x0C07, 0x0007, 0x0407, 0x0409, 0x0009. For 0x0409 the
  // duplicates drop out and 0, 0x0409, 0x0009 remain.
  const uint16_t Primary = UILanguage & 0x3FF;
  std::vector<uint16_t> Result{0};
  auto Add = [&Result](uint16_t Language) {
    if (std::find(Result.begin(), Result.end(), Language) == Result.end()) Result.push_back(Language);
  };
  if (Primary != 0) {
    Add(UILanguage);
    Add(Primary);
    Add(static_cast<uint16_t>(Primary | 0x0400));
  }
  Add(0x0409);
  Add(0x0009);
  return Result;
}

// ---- ReplaceImageResources ---------------------------------------------------------------------

std::string ReplaceImageResources(std::string_view Data, const std::vector<TPeResourceEntry>& Entries) {
  // The pointers borrow from Entries, which outlives the call; no resource data is copied here.
  std::vector<const TPeResourceEntry*> Pointers;
  Pointers.reserve(Entries.size());
  for (const TPeResourceEntry& E : Entries) Pointers.push_back(&E);
  return ReplaceImageResources(Data, Pointers);
}

std::string ReplaceImageResources(std::string_view Data, const std::vector<const TPeResourceEntry*>& Entries) {
  const TPeImage Image(Data);
  if (Image.DirectoryCount <= DirResource) throw EPeError("the header has no resource directory entry");
  if (!PowerOfTwo(Image.FileAlignment) || !PowerOfTwo(Image.SectionAlignment))
    throw EPeError("section or file alignment is no power of two");
  const uint32_t FA = Image.FileAlignment, SA = Image.SectionAlignment;
  if (FA > 0x10000) throw EPeError("file alignment larger than 64 KB");
  const std::vector<TPeSection>& Sections = Image.Sections();
  // As the loader wants them: sections in ascending, non-overlapping virtual ranges after the
  // headers. Anything else could map the new resources through another section.
  uint64_t Previous = Image.SizeOfHeaders;
  // Each section must start at or after the aligned end of the one before. With an alignment of
  // 0x1000, a section at 0x1000 with extent 0x1234 puts the lowest allowed next address at 0x3000.
  for (const TPeSection& S : Sections) {
    if (S.VirtualAddress < Previous) throw EPeError("sections overlap or are out of order");
    Previous = uint64_t{S.VirtualAddress} + AlignUp(VirtualExtent(S), SA);
  }
  if (Previous > UINT32_MAX) throw EPeError("image too large");

  // Where the sections' raw data and virtual ranges end.
  uint64_t RawEnd = std::min<uint64_t>(Image.SizeOfHeaders, Data.size());
  uint64_t VirtualEnd = AlignUp(Image.SizeOfHeaders, SA);
  uint64_t FirstRaw = Data.size();
  for (const TPeSection& S : Sections) {
    if (S.SizeOfRawData) {
      // Clamped to the file size, so a section whose raw data runs past the end of the file cannot
      // push RawEnd beyond Data, where the substr calls below would throw.
      RawEnd = std::max<uint64_t>(RawEnd, std::min<uint64_t>(uint64_t{S.PointerToRawData} + S.SizeOfRawData, Data.size()));
      FirstRaw = std::min<uint64_t>(FirstRaw, S.PointerToRawData);
    }
    VirtualEnd = std::max<uint64_t>(VirtualEnd, S.VirtualAddress + AlignUp(VirtualExtent(S), SA));
  }

  // The overlay after the sections, without a certificate that ends the file.
  const TPeDirectory Security = Image.Directory(DirSecurity);
  std::string_view Overlay = Data.substr(RawEnd);
  // For the security directory the Rva field is a file offset, not a virtual address, so it is
  // compared with RawEnd and the file size directly. A certificate that does not reach exactly to
  // the end of the file stays in the overlay.
  if (Security.Rva != 0 && Security.Rva >= RawEnd && uint64_t{Security.Rva} + Security.Size == Data.size())
    Overlay = Data.substr(RawEnd, Security.Rva - RawEnd);

  // A section that holds nothing but the resources (the directory begins it) may be reused.
  const TPeDirectory Old = Image.Directory(DirResource);
  int Rs = -1;
  if (Old.Rva != 0) {
    const int I = Image.SectionOfRva(Old.Rva);
    if (I >= 0 && Sections[static_cast<size_t>(I)].VirtualAddress == Old.Rva &&
        Sections[static_cast<size_t>(I)].SizeOfRawData != 0)
      Rs = I;
  }

  const std::vector<const TPeResourceEntry*>& Pointers = Entries;

  std::string Out;
  uint32_t NewRva = 0, NewSize = 0;
  int Target = -1;       // the section that holds the resources afterwards
  bool Appended = false;  // a new section header is written
  TPeSection Header;

  // Header must be filled in before the call, since the in-place mode reads its SizeOfRawData.
  // With KeepTail the file keeps its layout up to RawEnd: the bytes overwrite the old ones and the
  // rest of the raw area is zeroed. Without it everything from RawPointer on is dropped and the
  // raw size is set anew: 700 bytes at a file alignment of 512 take 1024.
  auto Finish = [&](std::string Bytes, uint64_t RawPointer, bool KeepTail) {
    // Copies the file up to RawPointer, the new section's raw data, then the overlay.
    const uint64_t RawSize = AlignUp(Bytes.size(), FA);
    if (KeepTail) {
      Out.assign(Data.substr(0, RawEnd));
      std::copy(Bytes.begin(), Bytes.end(), Out.begin() + static_cast<std::ptrdiff_t>(RawPointer));
      std::fill(Out.begin() + static_cast<std::ptrdiff_t>(RawPointer + Bytes.size()),
                Out.begin() + static_cast<std::ptrdiff_t>(RawPointer + Header.SizeOfRawData), '\0');
    } else {
      Out.assign(Data.substr(0, std::min<uint64_t>(RawPointer, RawEnd)));  // the overlay follows later
      // Fills the gap when a new section starts beyond the old data: with RawEnd 0x1450 and a file
      // alignment of 0x200, RawPointer is 0x1600 and 0x1B0 zero bytes come between.
      Out.resize(RawPointer, '\0');
      Out += Bytes;
      Out.resize(RawPointer + RawSize, '\0');
      Header.SizeOfRawData = static_cast<uint32_t>(RawSize);
    }
    Out.append(Overlay);
    Header.PointerToRawData = static_cast<uint32_t>(RawPointer);
    Header.VirtualSize = static_cast<uint32_t>(Bytes.size());
    NewSize = Header.VirtualSize;
  };

  if (Rs >= 0) {
    const TPeSection& S = Sections[static_cast<size_t>(Rs)];
    // Last has to hold both in memory and in the file. A section at a higher address limits
    // virtual growth, and one with later raw data would be cut off by the truncating mode of
    // Finish.
    bool Last = true;
    uint64_t NextVa = UINT64_MAX;
    for (size_t J = 0; J < Sections.size(); ++J) {
      if (static_cast<int>(J) == Rs) continue;
      const TPeSection& O = Sections[J];
      if (O.VirtualAddress > S.VirtualAddress) {
        Last = false;
        NextVa = std::min<uint64_t>(NextVa, O.VirtualAddress);
      }
      if (O.SizeOfRawData && O.PointerToRawData > S.PointerToRawData) Last = false;
    }
    // The layout depends on the section's address, so when neither case below applies these bytes
    // are discarded and built again for the new section's address.
    std::string Bytes = BuildResourceSection(Pointers, S.VirtualAddress);
    Header = S;
    NewRva = S.VirtualAddress;
    if (Last && S.PointerToRawData <= Data.size()) {
      Target = Rs;
      Finish(std::move(Bytes), S.PointerToRawData, false);
    } else if (!Last && Bytes.size() <= S.SizeOfRawData && S.VirtualAddress + Bytes.size() <= NextVa &&
               uint64_t{S.PointerToRawData} + S.SizeOfRawData <= RawEnd) {
      Target = Rs;
      Finish(std::move(Bytes), S.PointerToRawData, true);
    }
  } else if (Entries.empty()) {
    // Nothing to store and no section to reuse: the file is copied without its certificate. A
    // filled Out also keeps the new-section block from running, and the directory entry is zeroed
    // further down.
    Out.assign(Data.substr(0, RawEnd));
    Out.append(Overlay);
  }

  // Also reached when the old resource section is too small and not last. That section then stays
  // in the file as it is, and only the directory entry moves to the new one.
  if (Target < 0 && Out.empty()) {
    // A new last section.
    const uint64_t TableEnd = Image.SectionTableOffset + 40ull * (Sections.size() + 1);
    if (TableEnd > Image.SizeOfHeaders || TableEnd > FirstRaw || Sections.size() >= 0xFFFF)
      throw EPeError("no room for another section header");
    NewRva = static_cast<uint32_t>(VirtualEnd);
    Header = TPeSection{};
    Header.Name = ".rsrc";
    Header.VirtualAddress = NewRva;
    Header.Characteristics = 0x40000040;  // initialized data, readable
    Header.HeaderOffset = static_cast<uint32_t>(Image.SectionTableOffset + 40 * Sections.size());
    Appended = true;
    Finish(BuildResourceSection(Pointers, NewRva), AlignUp(RawEnd, FA), false);
  }

  if (Target >= 0 || Appended) {
    const uint64_t H = Header.HeaderOffset;
    if (Appended) {
      // Replaces 40 bytes by 40, so the length of Out and every offset after it stay valid.
      Out.replace(H, 40, 40, '\0');
      Out.replace(H, Header.Name.size(), Header.Name);
      Put32(Out, H + 12, Header.VirtualAddress);
      Put32(Out, H + 36, Header.Characteristics);
      Put16(Out, Image.NtOffset + 6ull, static_cast<uint16_t>(Sections.size() + 1));
    }
    Put32(Out, H + 8, Header.VirtualSize);
    Put32(Out, H + 16, Header.SizeOfRawData);
    Put32(Out, H + 20, Header.PointerToRawData);
    Put32(Out, Image.DirectoryEntryOffset(DirResource), NewRva);
    Put32(Out, Image.DirectoryEntryOffset(DirResource) + 4ull, NewSize);
  } else {
    Put32(Out, Image.DirectoryEntryOffset(DirResource), 0);
    Put32(Out, Image.DirectoryEntryOffset(DirResource) + 4ull, 0);
  }

  // A COFF symbol table in the overlay moves with it.
  const uint32_t Symbols = Get32(Data, Image.NtOffset + 12ull);
  // The pointer keeps its distance from the overlay's start. If RawEnd was 0x1000, the table at
  // 0x1080 and the overlay now begins at 0x1200, the new value is 0x1280. A table outside the
  // overlay keeps its old offset.
  if (Symbols != 0 && Symbols >= RawEnd && Symbols - RawEnd < Overlay.size())
    Put32(Out, Image.NtOffset + 12ull, static_cast<uint32_t>(Symbols - RawEnd + (Out.size() - Overlay.size())));

  // The image size covers every section's virtual range.
  uint64_t End = AlignUp(Image.SizeOfHeaders, SA);
  // The target is left out because its header in Sections still has the old size, which would keep
  // the image too large after shrinking.
  for (size_t J = 0; J < Sections.size(); ++J)
    if (static_cast<int>(J) != Target) End = std::max<uint64_t>(End, Sections[J].VirtualAddress + AlignUp(VirtualExtent(Sections[J]), SA));
  // At least one byte is assumed, since AlignUp turns 0 into 0 and the section would then take up
  // no address range.
  if (Target >= 0 || Appended) End = std::max<uint64_t>(End, NewRva + AlignUp(std::max(NewSize, 1u), SA));
  if (End > UINT32_MAX) throw EPeError("image too large");
  Put32(Out, Image.OptionalOffset + 56ull, static_cast<uint32_t>(End));

  // An entry offset of 0 must be skipped, or the zeros would overwrite the start of the file.
  if (Image.DirectoryEntryOffset(DirSecurity) != 0 && Security.Rva != 0) {
    Put32(Out, Image.DirectoryEntryOffset(DirSecurity), 0);
    Put32(Out, Image.DirectoryEntryOffset(DirSecurity) + 4ull, 0);
  }
  // Has to be the last write: the checksum is computed over the finished bytes, so a later change
  // to Out would make it wrong.
  Put32(Out, CheckSumOffset(Image), PeChecksum(Out, CheckSumOffset(Image)));

  // What was written must read back whole.
  const TPeResourceTree Check = ReadResourceTree(TPeImage(Out));
  size_t Count = 0;
  for (const TPeResType& T : Check.Types) {
    if (T.Broken) throw EPeError("the rewritten resources do not read back: " + T.Error);
    for (const TPeResName& N : T.Names) Count += N.Languages.size();
  }
  if (Count > Entries.size()) throw EPeError("the rewritten resources do not read back");
  return Out;
}

// ---- TPeResourceUpdate -------------------------------------------------------------------------

bool TPeResourceUpdate::TKeyLess::operator()(const TPeResourceEntry* A, const TPeResourceEntry* B) const {
  // Data and CodePage take no part in the order, so Put may change them in an entry that is
  // already in the map.
  if (!(A->Type == B->Type)) return ResIdLess(A->Type, B->Type);
  if (!(A->Name == B->Name)) return ResIdLess(A->Name, B->Name);
  return A->Language < B->Language;
}

TPeResourceUpdate::TPeResourceUpdate(std::filesystem::path FileName, bool DeleteExisting)
    : FFileName(std::move(FileName)) {
  {
    // The inner block ends the mapping once the bytes are copied, so the file is not held mapped
    // until Commit replaces it.
    const TMappedFile File(FFileName);  // a regular file only: a named pipe would never end
    FImage.assign(File.Data());
  }
  try {
    const TPeImage Image(FImage);
    // The image has been parsed by now, so a file that is no PE image fails either way, but a
    // damaged resource tree does not matter when its contents are to be discarded.
    if (DeleteExisting) return;
    const TPeResourceTree Tree = ReadResourceTree(Image);
    for (const TPeResType& Type : Tree.Types) {
      if (Type.Broken) throw EPeError("damaged resource tree: " + Type.Error);
      // Put sets the code page to 0, so the original one is restored through the reference it
      // returns.
      for (const TPeResName& Name : Type.Names)
        for (const TPeResLanguage& L : Name.Languages)
          Put(Type.Id, Name.Id, L.Language, L.Data).CodePage = L.CodePage;
    }
  } catch (const EPeError& E) {
    throw EPeError(FileError(FFileName, E.what()));
  }
}

TPeResourceEntry& TPeResourceUpdate::Put(const TPeResId& Type, const TPeResId& Name, uint16_t Language,
                                         std::string_view Data) {
  auto Entry = std::make_unique<TPeResourceEntry>(TPeResourceEntry{Type, Name, Language, 0, std::string(Data)});
  const auto At = FEntries.find(Entry.get());
  if (At != FEntries.end()) {
    // The existing object is altered rather than exchanged, because the map's key points to it.
    At->second->Data.assign(Data);
    At->second->CodePage = 0;
    return *At->second;
  }
  // Moving the unique_ptr does not move the entry it owns, so this address stays valid as the key.
  const TPeResourceEntry* Key = Entry.get();
  return *FEntries.emplace(Key, std::move(Entry)).first->second;
}

void TPeResourceUpdate::Update(const TPeResId& Type, const TPeResId& Name, uint16_t Language, std::string_view Data,
                               bool Delete) {
  if (!Delete) {
    Put(Type, Name, Language, Data);
    return;
  }
  const TPeResourceEntry Key{Type, Name, Language, 0, {}};
  if (const auto At = FEntries.find(&Key); At != FEntries.end()) FEntries.erase(At);
}

std::vector<TPeResourceEntry> TPeResourceUpdate::Entries() const {
  std::vector<TPeResourceEntry> List;
  List.reserve(FEntries.size());
  for (const auto& [Key, Entry] : FEntries) List.push_back(*Entry);
  return List;
}

void TPeResourceUpdate::Commit() {
  std::vector<const TPeResourceEntry*> List;
  List.reserve(FEntries.size());
  for (const auto& [Key, Entry] : FEntries) List.push_back(Entry.get());
  std::string Bytes;
  try {
    Bytes = ReplaceImageResources(FImage, List);
  } catch (const EPeError& E) {
    throw EPeError(FileError(FFileName, E.what()));
  }
  WriteFileReplacing(FFileName, Bytes);
  // Reached only when the write did not throw, so a failed Commit leaves the old image in place.
  // After a successful one, a further Commit starts from the bytes just written.
  FImage = std::move(Bytes);
}

}  // namespace ql::pe
