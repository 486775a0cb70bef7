/*
 * Walks the records of a .NET binary-serialized stream and notes where the string records lie and
 * which object ids the members of class objects refer to, so that texts can be replaced without
 * interpreting the rest. Load keeps the original bytes and has the reader fill the string and
 * object tables; Save copies those bytes and splices in the changed strings. The list-view item
 * and the tree node look up member names in these tables and hold string ids, not texts. The nodes
 * of one tree share a stream, so a text set on one node is saved by the others too.
 */
#include "platform/netscanner/serialized_items.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace ql::netscan {

namespace {

[[noreturn]] void Fail(const std::string& What) { throw std::runtime_error("Invalid serialized object: " + What); }

// Writes a length seven bits to a byte, lowest group first, with the top bit set on each byte but
// the last: 300 becomes 0xAC 0x02. TNrbfReader::Length reads the same form.
void Put7Bit(std::string& Out, uint32_t Value) {
  while (Value >= 0x80) {
    Out += static_cast<char>((Value & 0x7F) | 0x80);
    Value >>= 7;
  }
  Out += static_cast<char>(Value);
}

// Bounds two recursions: records nested in records, and tree nodes below one another. Nodes linked
// by references do not nest as records, so the tree needs a check of its own.
constexpr int MaxDepth = 64;

}  // namespace

// Walks the records of a stream, each with its member values, and notes strings and classes.
class TNrbfReader {
 public:
  explicit TNrbfReader(TSerializedStream& S) : F(S), D(S.FBytes) {}

  // The header record is its kind byte 0 and 16 bytes that are skipped. The end record is accepted
  // only between top-level records; bytes after it are not read, yet Save still writes them out.
  void Run() {
    if (Byte() != 0) Fail("no stream header");
    Take(16);
    for (;;) {
      if (At >= D.size()) Fail("no end record");
      if (static_cast<uint8_t>(D[At]) == 11) {
        ++At;
        break;
      }
      Record(0, nullptr);
    }
  }

 private:
  struct TClassInfo {
    std::string Name;
    std::vector<std::string> Members;
    std::vector<uint8_t> Types;  // empty: untyped (every value a record)
    std::vector<uint8_t> Primitives;
  };

  uint8_t Byte() {
    if (At >= D.size()) Fail("unexpected end");
    return static_cast<uint8_t>(D[At++]);
  }
  std::string_view Take(size_t N) {
    if (N > D.size() - At) Fail("unexpected end");
    const std::string_view R = std::string_view(D).substr(At, N);
    At += N;
    return R;
  }
  int32_t Int() {
    int32_t V;
    std::memcpy(&V, Take(4).data(), 4);
    return V;
  }
  // Five groups at most: a shift of 28 is the last that reaches into 32 bits, so a longer prefix
  // is refused before its sixth byte is read.
  uint32_t Length() {
    uint32_t V = 0;
    for (int Shift = 0;; Shift += 7) {
      if (Shift > 28) Fail("bad length");
      const uint8_t B = Byte();
      V |= static_cast<uint32_t>(B & 0x7F) << Shift;
      if (!(B & 0x80)) return V;
    }
  }
  std::string Str() { return std::string(Take(Length())); }

  // Skips one value by its width alone. Types 5 and 18, decimal and string, are length-prefixed
  // text; a string met here gets no entry in FStrings and so cannot be replaced.
  void Primitive(uint8_t Type) {
    switch (Type) {
      case 1: case 2: case 10: Take(1); break;
      case 7: case 14: Take(2); break;
      case 8: case 11: case 15: Take(4); break;
      case 6: case 9: case 12: case 13: case 16: Take(8); break;
      // Null has no bytes: as an element or member it would let a count from the stream run
      // without reading anything.
      case 17: Fail("null as a value type");
      case 5: case 18: Str(); break;
      case 3: {  // a UTF-8 character
        const uint8_t B = Byte();
        Take(B >= 0xF0 ? 3 : B >= 0xE0 ? 2 : B >= 0xC0 ? 1 : 0);
        break;
      }
      default: Fail("unknown primitive type");
    }
  }

  void ClassInfo(TClassInfo& Info, int32_t& Id) {
    Id = Int();
    Info.Name = Str();
    const int32_t Count = Int();
    // Each name takes at least its length byte, so a count above the number of bytes left cannot
    // be true and is refused before the loop.
    if (Count < 0 || static_cast<size_t>(Count) > D.size() - At) Fail("bad member count");
    for (int32_t I = 0; I < Count; ++I) Info.Members.push_back(Str());
  }

  void TypeInfo(TClassInfo& Info) {
    // The stream lists the type bytes of all members first and their extra data afterwards, so the
    // two loops cannot be merged.
    for (size_t I = 0; I < Info.Members.size(); ++I) Info.Types.push_back(Byte());
    Info.Primitives.assign(Info.Members.size(), 0);
    for (size_t I = 0; I < Info.Members.size(); ++I) AdditionalInfo(Info.Types[I], Info.Primitives[I]);
  }

  void AdditionalInfo(uint8_t Type, uint8_t& Primitive) {
    switch (Type) {
      case 0: case 7: Primitive = Byte(); break;
      case 3: Str(); break;
      case 4: Str(); Int(); break;
      case 1: case 2: case 5: case 6: break;
      default: Fail("unknown member type");
    }
  }

  // One value of a member or array element: inline for primitives, else a record. The id the
  // record stands for (a string, a class or a reference), or -1.
  int32_t Value(uint8_t Type, uint8_t PrimitiveType, int Depth) {
    if (Type == 0) {
      Primitive(PrimitiveType);
      return -1;
    }
    return Record(Depth + 1, nullptr);
  }

  void Values(int32_t Id, const TClassInfo& Info, int Depth) {
    TSerializedStream::TObject Object;
    Object.ClassName = Info.Name;
    for (size_t I = 0; I < Info.Members.size(); ++I) {
      const int32_t Ref = Info.Types.empty() ? Record(Depth + 1, nullptr) : Value(Info.Types[I], Info.Primitives[I], Depth);
      // Primitives, nulls and any id below zero leave no entry, so a lookup by member name finds
      // nothing for them.
      if (Ref >= 0) Object.Members[Info.Members[I]] = Ref;
    }
    F.FObjects[Id] = std::move(Object);
    // Added once the members are read, so an object nested inline ends up ahead of the one that
    // holds it.
    F.FOrder.push_back(Id);
  }

  // Reads the record at At; Nulls receives the element count a null run stands for.
  int32_t Record(int Depth, int32_t* Nulls) {
    if (Depth > MaxDepth) Fail("nested too deeply");
    uint8_t Kind = Byte();
    // A loop, not a recursion, so a long run of libraries does not deepen the call stack.
    while (Kind == 12) {  // a library precedes the record it serves
      Int();
      Str();
      Kind = Byte();
    }
    switch (Kind) {
      case 1: {  // class with the metadata of an earlier one
        const int32_t Id = Int();
        const auto It = FMeta.find(Int());
        if (It == FMeta.end()) Fail("unknown class metadata");
        // Copied because a nested record may assign this same id in FMeta while Values is still
        // walking the members.
        const TClassInfo Info = It->second;
        Values(Id, Info, Depth);
        return Id;
      }
      case 2: case 3: case 4: case 5: {
        TClassInfo Info;
        int32_t Id = 0;
        ClassInfo(Info, Id);
        if (Kind == 4 || Kind == 5) TypeInfo(Info);
        if (Kind == 3 || Kind == 5) Int();  // library
        // Stored before the values are read, so that a nested record of kind 1 can already refer
        // to it.
        FMeta[Id] = Info;
        Values(Id, Info, Depth);
        return Id;
      }
      case 6: {
        const int32_t Id = Int();
        TSerializedStream::TStringRecord S;
        // Start takes in the length prefix, because Save writes a new prefix along with the new
        // text.
        S.Start = At;
        S.Text = Str();
        S.End = At;
        F.FStrings[Id] = std::move(S);
        return Id;
      }
      case 7: {
        const int32_t Id = Int();
        const uint8_t ArrayType = Byte();
        const int32_t Rank = Int();
        if (Rank < 1 || Rank > 32) Fail("bad array rank");
        uint64_t Count = 1;
        for (int32_t I = 0; I < Rank; ++I) {
          const int32_t L = Int();
          if (L < 0) Fail("negative array length");
          // Checked after each dimension, so that a product of large lengths is refused before
          // further factors could wrap it around. A length of 0 makes the whole count 0.
          Count *= static_cast<uint64_t>(L);
          if (Count > D.size()) Fail("array longer than the stream");
        }
        if (ArrayType >= 3) Take(4 * static_cast<size_t>(Rank));
        const uint8_t Type = Byte();
        uint8_t PrimitiveType = 0;
        AdditionalInfo(Type, PrimitiveType);
        Elements(Count, Type, PrimitiveType, Depth);
        return Id;
      }
      case 8: Primitive(Byte()); return -1;
      case 9: return Int();
      case 10: if (Nulls) *Nulls = 1; return -1;
      case 13: if (Nulls) *Nulls = Byte(); else Byte(); return -1;
      case 14: { const int32_t N = Int(); if (Nulls) *Nulls = N; return -1; }
      case 15: {
        const int32_t Id = Int();
        const int32_t Count = Int();
        const uint8_t Type = Byte();
        // Every element takes at least one byte.
        if (Count < 0 || static_cast<size_t>(Count) > D.size() - At) Fail("bad array length");
        for (int32_t I = 0; I < Count; ++I) Primitive(Type);
        return Id;
      }
      case 16: case 17: {
        const int32_t Id = Int();
        const int32_t Count = Int();
        if (Count < 0 || static_cast<size_t>(Count) > D.size() - At) Fail("bad array length");
        Elements(static_cast<uint64_t>(Count), 2, 0, Depth);
        return Id;
      }
      default: Fail("unknown record " + std::to_string(Kind));
    }
  }

  void Elements(uint64_t Count, uint8_t Type, uint8_t PrimitiveType, int Depth) {
    for (uint64_t I = 0; I < Count;) {
      if (Type == 0) {
        Primitive(PrimitiveType);
        ++I;
        continue;
      }
      int32_t Nulls = 0;
      Record(Depth + 1, &Nulls);
      I += Nulls > 1 ? static_cast<uint64_t>(Nulls) : 1;
    }
  }

  TSerializedStream& F;
  const std::string& D;
  size_t At = 0;
  std::map<int32_t, TClassInfo> FMeta;
};

void TSerializedStream::Load(std::string Bytes) {
  FBytes = std::move(Bytes);
  FStrings.clear();
  FObjects.clear();
  FOrder.clear();
  TNrbfReader(*this).Run();
}

std::string TSerializedStream::Save() const {
  std::string Out;
  size_t Pos = 0;
  // Strings are spliced in stream order.
  std::vector<const TStringRecord*> Changed;
  for (const auto& Entry : FStrings)
    if (Entry.second.Changed) Changed.push_back(&Entry.second);
  // The map is ordered by id, which says nothing about position; the splice needs ascending Start,
  // or S->Start - Pos would wrap.
  std::sort(Changed.begin(), Changed.end(), [](const auto* A, const auto* B) { return A->Start < B->Start; });
  for (const TStringRecord* S : Changed) {
    // For "First" with its prefix at bytes 40 to 45, this copies up to byte 39 and goes on from 46
    // after the new text. FBytes stays as loaded, so the offsets hold for later saves.
    Out.append(FBytes, Pos, S->Start - Pos);
    Put7Bit(Out, static_cast<uint32_t>(S->Text.size()));
    Out += S->Text;
    Pos = S->End;
  }
  Out.append(FBytes, Pos, std::string::npos);
  return Out;
}

int32_t TSerializedStream::FindClassId(std::string_view ClassName) const {
  for (const int32_t Id : FOrder)
    if (FObjects.at(Id).ClassName == ClassName) return Id;
  return -1;
}

const TSerializedStream::TObject* TSerializedStream::FindClass(std::string_view ClassName) const {
  return FindObject(FindClassId(ClassName));
}

const TSerializedStream::TObject* TSerializedStream::FindObject(int32_t Id) const {
  const auto It = FObjects.find(Id);
  return It == FObjects.end() ? nullptr : &It->second;
}

std::string TSerializedStream::String(int32_t Id) const {
  const auto It = FStrings.find(Id);
  return It == FStrings.end() ? std::string() : It->second.Text;
}

// An id without a string record, such as the -1 kept for a missing text, is ignored without an
// error. Members that refer to the same id all show the new text.
void TSerializedStream::SetString(int32_t Id, const std::string& Text) {
  const auto It = FStrings.find(Id);
  if (It == FStrings.end()) return;
  It->second.Text = Text;
  It->second.Changed = true;
}

// ---- list-view items ------------------------------------------------------------------------

void TSerializedListViewItem::Load(const std::string& Bytes) {
  FTexts.clear();
  FStream.Load(Bytes);
  const TSerializedStream::TObject* Item = FStream.FindClass("System.Windows.Forms.ListViewItem");
  if (!Item) throw std::runtime_error("The data holds no list-view item");
  const auto Text = Item->Members.find("Text");
  // The -1 holds the place, so index 0 remains the item's own text and the sub-items start at 1.
  FTexts.push_back(Text == Item->Members.end() ? -1 : Text->second);
  for (int I = 1;; ++I) {
    const auto Sub = Item->Members.find("SubItem" + std::to_string(I));
    if (Sub == Item->Members.end()) break;
    // A sub-item is an object of its own whose "text" field holds the text.
    int32_t Id = Sub->second;
    if (const TSerializedStream::TObject* Object = FStream.FindObject(Id)) {
      const auto Text = Object->Members.find("text");
      Id = Text == Object->Members.end() ? -1 : Text->second;
    }
    FTexts.push_back(Id);
  }
}

std::string TSerializedListViewItem::Text(int32_t Index) const {
  if (Index < 0 || static_cast<size_t>(Index) >= FTexts.size()) throw std::runtime_error("List-view text index out of range");
  return FStream.String(FTexts[static_cast<size_t>(Index)]);
}

void TSerializedListViewItem::SetText(int32_t Index, const std::string& Text) {
  if (Index < 0 || static_cast<size_t>(Index) >= FTexts.size()) throw std::runtime_error("List-view text index out of range");
  FStream.SetString(FTexts[static_cast<size_t>(Index)], Text);
}

// ---- tree nodes -----------------------------------------------------------------------------

void TSerializedTreeNode::Load(const std::string& Bytes) {
  // Read into a new stream first, so data that is malformed or holds no tree node leaves this node
  // as it was.
  auto Stream = std::make_shared<TSerializedStream>();
  Stream->Load(Bytes);
  const int32_t RootId = Stream->FindClassId("System.Windows.Forms.TreeNode");
  if (RootId < 0) throw std::runtime_error("The data holds no tree node");
  std::set<int32_t> Seen;
  Attach(Stream, RootId, 0, Seen);
}

// Seen spans the whole tree, so a reference back to an ancestor, the root included, is refused as
// well as a shared child.
void TSerializedTreeNode::Attach(std::shared_ptr<TSerializedStream> Stream, int32_t Id, int Depth, std::set<int32_t>& Seen) {
  if (Depth > MaxDepth) throw std::runtime_error("Tree nodes nested too deeply");
  // Children that refer to one node again would unfold into a tree of exponential size.
  if (!Seen.insert(Id).second) throw std::runtime_error("A tree node is the child of more than one node");
  FStream = std::move(Stream);
  FChildren.clear();
  FTextId = -1;
  const TSerializedStream::TObject* Node = FStream->FindObject(Id);
  if (!Node) return;
  if (const auto Text = Node->Members.find("Text"); Text != Node->Members.end()) FTextId = Text->second;
  for (int I = 0;; ++I) {
    // The framework names children "children0", Mono "Child-0".
    auto Child = Node->Members.find("children" + std::to_string(I));
    if (Child == Node->Members.end()) Child = Node->Members.find("Child-" + std::to_string(I));
    if (Child == Node->Members.end()) break;
    auto Sub = std::make_unique<TSerializedTreeNode>();
    // The child gets the same shared pointer, which is what lets the root save a text set on any
    // descendant.
    Sub->Attach(FStream, Child->second, Depth + 1, Seen);
    FChildren.push_back(std::move(Sub));
  }
}

std::string TSerializedTreeNode::Text() const { return FStream ? FStream->String(FTextId) : std::string(); }

void TSerializedTreeNode::SetText(const std::string& Text) {
  if (FStream) FStream->SetString(FTextId, Text);
}

TSerializedTreeNode& TSerializedTreeNode::Child(int32_t Index) {
  if (Index < 0 || static_cast<size_t>(Index) >= FChildren.size()) throw std::runtime_error("Tree node index out of range");
  return *FChildren[static_cast<size_t>(Index)];
}

}  // namespace ql::netscan
