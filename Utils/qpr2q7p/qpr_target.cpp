#include "Utils/qpr2q7p/qpr_target.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <forward_list>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <typeinfo>
#include <vector>

#include "CommonLib/QlCore/converter_strings.h"
#include "CommonLib/QlCore/native_xml.h"
#include "CommonLib/QlCore/native_xml_write.h"
#include "Utils/qpr2q7p/block_allocator.h"
#include "Utils/qpr2q7p/context_rules.h"
#include "Utils/qpr2q7p/project_file.h"
#include "core/exceptions.h"
#include "core/page_blocks.h"
#include "document/document.h"
#include "document/object_pool.h"
#include "document/fields.h"
#include "document/languages.h"
#include "document/links.h"
#include "document/rows.h"
#include "document/targets.h"
#include "document/typed_fields.h"
#include "targets/dotnet-java-data/key_target.h"

namespace ql {

namespace {

TKeyFileSyntaxReader& KeyFileSyntaxReader() {
  static TKeyFileSyntaxReader Reader;
  return Reader;
}

WideString FieldText(const TField* Field) { return Field ? Field->GetStoredText() : WideString(); }

WideStringView OtherFieldView(const TField* Field, WideString& Copy) {
  if (const auto* String = dynamic_cast<const TStringField*>(Field)) return String->GetTextView(Copy);
  Copy = FieldText(Field);
  return Copy;
}

// The same text without a copy for a string field that holds UTF-16 units; Copy holds it for
// any other field, and widened for a text held in one byte a unit.
inline WideStringView FieldView(const TField* Field, WideString& Copy) {
  // Nearly every field is a plain string field: known by its type alone, without a cast's search.
  if (Field && typeid(*Field) == typeid(TStringField)) return static_cast<const TStringField*>(Field)->GetTextView(Copy);
  return OtherFieldView(Field, Copy);
}

// The same text as the field holds it, in either form (a string field's units, not widened);
// Copy holds it for any other field.
inline TTextUnits FieldUnits(const TField* Field, WideString& Copy) {
  if (Field && typeid(*Field) == typeid(TStringField)) return static_cast<const TStringField*>(Field)->GetTextUnits();
  if (const auto* String = dynamic_cast<const TStringField*>(Field)) return String->GetTextUnits();
  Copy = FieldText(Field);
  return WideStringView(Copy);
}

// FieldView(Field, Copy).empty(), without reading a string field's text.
inline bool FieldTextEmpty(const TField* Field, WideString& Copy) {
  if (Field && typeid(*Field) == typeid(TStringField)) return static_cast<const TStringField*>(Field)->IsTextEmpty();
  return OtherFieldView(Field, Copy).empty();
}

// The installed reader, else the key-file target's own options (the defaults for a target of
// another class).
TKeyFileSyntax KeyFileSyntaxOf(const TTarget& Target) {
  if (const TKeyFileSyntaxReader& Reader = KeyFileSyntaxReader()) return Reader(Target);
  TKeyFileSyntax Syntax;
  GetKeyFileSyntax(Target, Syntax.Delimiter, Syntax.Quote);  // leaves the defaults for another class
  return Syntax;
}

// The rows of Node and the nodes under it: room for the index's entries at once.
size_t CountRows(const TNode& Node) {
  size_t Count = size_t(std::max(Node.GetRowCount(), 0));
  for (int I = 0; I < Node.GetNodeCount(); ++I)
    if (const TNode* Child = Node.GetNode(I)) Count += CountRows(*Child);
  return Count;
}

}  // namespace

void SetKeyFileSyntaxReader(TKeyFileSyntaxReader Reader) { KeyFileSyntaxReader() = std::move(Reader); }

// ---- TQPRRowIndex ----

// Converted names back to back in blocks that never move: a name is stored without copying the
// ones before it, and the blocks come from the page blocks the loaded document's reader gave
// back, so a large project's names touch no fresh memory.
class TNameStore {
 public:
  TNameStore() = default;
  TNameStore(const TNameStore&) = delete;
  TNameStore& operator=(const TNameStore&) = delete;
  ~TNameStore() {
    for (const auto& [Block, Bytes] : FBlocks) Free(Block, Bytes);
  }

  WideStringView Add(WideStringView Name) { return Add({Name}); }
  // Pieces joined as one name.
  WideStringView Add(std::initializer_list<WideStringView> Pieces) {
    size_t Size = 0;
    for (const WideStringView Piece : Pieces) Size += Piece.size();
    if (Size > size_t(FEnd - FNext)) {
      if (Size > kLargestUnits) {  // longer than a block: a block of its own
        WideString& Long = FLong.emplace_front();
        Long.reserve(Size);
        for (const WideStringView Piece : Pieces) Long.append(Piece);
        return Long;
      }
      // The blocks grow with the names: a target of a few rows (a project may hold thousands of
      // them) takes a small block, a large one soon takes the largest.
      size_t Bytes = FBlocks.empty() ? kSmallestBytes : std::min(FBlocks.back().second * 2, kLargestBytes);
      while (Bytes < Size * sizeof(char16_t)) Bytes *= 2;
      FBlocks.reserve(FBlocks.size() + 1);
      FNext = Allocate(Bytes);
      FEnd = FNext + Bytes / sizeof(char16_t);
      FBlocks.emplace_back(FNext, Bytes);
    }
    char16_t* const Text = FNext;
    for (const WideStringView Piece : Pieces) {
      // An empty view may hold no pointer at all, which memcpy must not get even for no bytes.
      if (!Piece.empty()) std::memcpy(FNext, Piece.data(), Piece.size() * sizeof(char16_t));
      FNext += Piece.size();
    }
    return WideStringView(Text, Size);
  }

 private:
  // Blocks below a page come from the heap, the larger ones are page blocks.
  static char16_t* Allocate(size_t Bytes) {
    return Bytes < kPageBytes ? new char16_t[Bytes / sizeof(char16_t)] : static_cast<char16_t*>(AllocatePageBlock(Bytes));
  }
  static void Free(char16_t* Block, size_t Bytes) {
    if (Bytes < kPageBytes)
      delete[] Block;
    else
      FreePageBlock(Block, Bytes);
  }
  static constexpr size_t kPageBytes = size_t(4) << 10;
  static constexpr size_t kSmallestBytes = 256;
  static constexpr size_t kLargestBytes = size_t(256) << 10;
  static constexpr size_t kLargestUnits = kLargestBytes / sizeof(char16_t);
  static constexpr size_t kFirstUnits = 64;
  std::vector<std::pair<char16_t*, size_t>> FBlocks;
  std::forward_list<WideString> FLong;  // unlike a deque, allocates nothing while empty
  // The first names go into room of the store's own: a target of a row or two (a project may
  // hold thousands of them) allocates no block.
  char16_t FFirst[kFirstUnits];
  char16_t* FNext = FFirst;
  char16_t* FEnd = FFirst + kFirstUnits;
};

struct TRowWriterCache::TRowTexts {
  std::vector<TLangText> LangTexts;
  // The texts of fields that are not plain strings, one per value.
  std::vector<WideString> Copies;
};

// The index entries of one target sorted by key; the entries of one key (old rows that convert
// to the same name) stay in the order met, the first of them giving the row whole.
class TQPRRowIndex {
  // One for each target: a project of many small targets makes them by the ten thousand.
  QL_POOLED_OBJECTS

 public:
  struct TLanguageEntry {
    std::string Key;
    int Index;
    AnsiString Code;
    WideString WideCode;
  };

  // An entry in the order met: a row's converted name (its texts kept in NameTexts or the
  // document: a node's part of it once for its rows) and the row.
  void Add(const TSplitName& Name, const TRow* Row) {
    if (Entries == 0) {
      FirstName = Name;
      FirstRow = Row;
    } else {
      if (Entries == 1) {
        Names.push_back(FirstName);
        Rows.push_back(FirstRow);
      }
      Names.push_back(Name);
      Rows.push_back(Row);
      NameData = Names.data();
      RowData = Rows.data();
    }
    ++Entries;
  }
  // Room for Count entries at once.
  void Reserve(size_t Count) {
    if (Count < 2) return;
    Names.reserve(Count);
    Rows.reserve(Count);
  }
  std::span<const TSplitName> EntryNames() const { return {NameData, Entries}; }
  TNameStore NameTexts;
  std::vector<uint32_t> Order;  // the entries sorted by key
  TBlockVector<uint32_t> Starts;  // the first place in Order of each key, then the entries' count
  // Order as read: a fixed one where the entries stand in order (a target of one row keeps none
  // of its own).
  const uint32_t* SortedOrder = kInOrder;
  static constexpr uint32_t kInOrder[2] = {0, 1};
  // Starts as read, unless every key has one entry (the rule; Starts is then kept empty, each
  // place starting a key): the entries' count then.
  std::span<const uint32_t> SortedStarts;
  size_t OneToAKey = 0;
  // The first entry is held here, the lists taking the entries from the second on: a target of
  // one row (a project may hold thousands) allocates none. NameData and RowData view the one
  // that holds them.
  size_t Entries = 0;
  TSplitName FirstName;
  const TRow* FirstRow = nullptr;
  TBlockVector<TSplitName> Names;
  TBlockVector<const TRow*> Rows;
  const TSplitName* NameData = &FirstName;
  const TRow* const* RowData = &FirstRow;
  // By key, one per key (the first language of it); shared by the project's targets.
  std::shared_ptr<const std::vector<TLanguageEntry>> Languages = NoLanguages();
  // One list of no languages for every index that has none of its own.
  static const std::shared_ptr<const std::vector<TLanguageEntry>>& NoLanguages() {
    static const auto None = std::make_shared<const std::vector<TLanguageEntry>>();
    return None;
  }
  // Told the target's name and the name of each row written whose texts hold characters XML
  // 1.0 cannot (the writer puts them in as they are, NUL as "&null;").
  std::function<void(const WideString& TargetName, WideStringView RowName, int Kinds)> OnControlCharacters;
  // Told the same of each row written whose texts hold a lone surrogate, with the first.
  std::function<void(const WideString& TargetName, WideStringView RowName, char16_t Unit)> OnLoneSurrogate;
  // The target's name for the reports: held by whoever converts or writes the rows, as long as
  // the index lives.
  const WideString* TargetName = nullptr;
  // The first lone surrogate among the texts of a row (its translations' comments only where
  // their "lang" is written); 0 for none.
  static char16_t LoneSurrogateOf(std::initializer_list<WideStringView> Texts) {
    for (const WideStringView Text : Texts)
      if (const char16_t Unit = FirstLoneSurrogate(Text)) return Unit;
    return 0;
  }

  // Sorts the entries stably by the names' keys and groups them by key.
  void Finish(const TNameKeys& Keys) {
    const size_t N = Entries;
    Starts.clear();
    SortedStarts = {};
    OneToAKey = N;
    if (N < 2) {  // in order as it stands (a target of one row): nothing to sort, nothing kept
      Order.clear();
      SortedOrder = kInOrder;
      return;
    }
    TNameOrder Keyed = Keys.Sort(EntryNames());
    Order = std::move(Keyed.Order);
    SortedOrder = Order.data();
    if (std::find(Keyed.SameKey.begin(), Keyed.SameKey.end(), true) == Keyed.SameKey.end()) return;
    OneToAKey = 0;
    Starts.reserve(N + 1);
    for (size_t I = 0; I < N; ++I)
      if (!Keyed.SameKey[I]) Starts.push_back(static_cast<uint32_t>(I));
    Starts.push_back(static_cast<uint32_t>(N));
    SortedStarts = Starts;
  }
  size_t RowCount() const { return SortedStarts.empty() ? OneToAKey : SortedStarts.size() - 1; }
  // The first place in key order of converted row Number (of RowCount() + 1: the entries' count).
  size_t Start(size_t Number) const { return SortedStarts.empty() ? Number : SortedStarts[Number]; }
  // The name and row of the I-th entry in key order.
  const TSplitName& SortedName(size_t I) const { return NameData[SortedOrder[I]]; }
  const TRow& SortedRow(size_t I) const { return *RowData[SortedOrder[I]]; }

  // The "row" element of converted row Number with its "native" and "lang" children.
  void AppendRow(size_t Number, TXmlNode& StringData) const {
    const size_t First = Start(Number);
    const TRow& Row = SortedRow(First);
    TProjectRow Values;
    Values.Name = SortedName(First).Joined();
    Values.Native = FieldText(Row.GetNative());
    Values.Comment = Row.GetComment();
    Values.Status = uint8_t(Row.GetStatus());
    Values.ReadOnly = !Row.GetEnabled();
    Values.MaxChars = Row.GetMaxChars();
    TXmlNode* Element = AddRowElement(StringData, Values);
    bool Control = HasXmlControlCharacters(Values.Name) || HasXmlControlCharacters(Values.Native) ||
                   HasXmlControlCharacters(Values.Comment);
    char16_t Lone = OnLoneSurrogate ? LoneSurrogateOf({Values.Name, Values.Native, Values.Comment}) : 0;
    WideString Copy;
    for (const TLanguageEntry& Language : *Languages) {
      // The row of the name kept gives its own translations, never another's.
      if (Language.Index >= Row.GetTranslationCount()) continue;
      const TTranslation* Translation = Row.GetTranslation(Language.Index);
      const WideStringView Value = FieldView(Translation->GetValue(), Copy);
      Control = Control || HasXmlControlCharacters(Value) || HasXmlControlCharacters(Translation->GetComment());
      if (OnLoneSurrogate && !Lone && !Value.empty()) Lone = LoneSurrogateOf({Value, Translation->GetComment()});
      AddLangElement(*Element, Language.Code, Value, Translation->GetComment(), uint8_t(Translation->GetStatus()));
    }
    if (Control && OnControlCharacters) OnControlCharacters(*TargetName, Values.Name, RefusedKinds(Row, Values.Name));
    if (Lone) OnLoneSurrogate(*TargetName, Values.Name, Lone);
  }

  // The same row written straight through Writer (made for this index's languages), its texts
  // gathered in Texts.
  void WriteRow(size_t Number, TRowElementWriter& Writer, TRowWriterCache::TRowTexts& Texts) const {
    const size_t First = Start(Number);
    const TRow& Row = SortedRow(First);
    std::vector<TLangText>& LangTexts = Texts.LangTexts;
    std::vector<WideString>& Copies = Texts.Copies;
    const size_t Count = Languages->size();
    if (LangTexts.size() != Count) {
      LangTexts.assign(Count, TLangText{});
      Copies.resize(Count + 1);
    }
    for (size_t L = 0; L < Count; ++L) {
      TLangText& Text = LangTexts[L];
      Text = TLangText{};
      Text.Language = L;
      const int Index = (*Languages)[L].Index;
      if (Index >= Row.GetTranslationCount()) continue;
      const TTranslation* Translation = Row.GetTranslation(Index);
      Text.Value = FieldUnits(Translation->GetValue(), Copies[L]);
      Text.Comment = Translation->GetComment();
      Text.Status = uint8_t(Translation->GetStatus());
    }
    const TTextUnits Native = FieldUnits(Row.GetNative(), Copies[Count]);
    // The writer finds the controls as it escapes the texts.
    bool Controls = false;
    const TSplitName& Name = SortedName(First);
    // A head made once pays for rows that share it, not for the one row of a target.
    const THead* Head = Name.Head().empty() || RowCount() < 2 ? nullptr : &HeadOf(Name.Head());
    // So are the lone surrogates: only a row that holds one is looked at again, for the first.
    bool Replaced = false;
    Writer.WriteRow(Name, Native, Row.GetComment(), uint8_t(Row.GetStatus()), !Row.GetEnabled(), Row.GetMaxChars(),
                    LangTexts, OnControlCharacters ? &Controls : nullptr, Head ? &Head->Escaped : nullptr,
                    OnLoneSurrogate ? &Replaced : nullptr);
    if (Controls) {
      const WideString Joined = Name.Joined();
      OnControlCharacters(*TargetName, Joined, RefusedKinds(Row, Joined));
    }
    if (OnLoneSurrogate && (Replaced || (Head && Head->Lone))) {
      // The head ends in no surrogate: its own lone one is the joined name's first. A text held
      // in one byte a unit holds none.
      char16_t Lone = Head ? Head->Lone : 0;
      if (!Lone)
        Lone = LoneSurrogateOf({Head ? WideStringView() : Name.Head(), Name.Tail(), Native.WideView(), Row.GetComment()});
      for (const TLangText& Text : LangTexts)
        if (!Lone && !Text.Value.empty()) Lone = LoneSurrogateOf({Text.Value.WideView(), Text.Comment});
      if (Lone) OnLoneSurrogate(*TargetName, Name.Joined(), Lone);
    }
  }
  // A head of names as the rows that share it are written, made for the last one met (a node's
  // rows mostly come one after another).
  struct THead {
    WideStringView Text;
    TEscapedHead Escaped;
    char16_t Lone = 0;
  };
  const THead& HeadOf(WideStringView Text) const {
    if (Text.data() != LastHead.Text.data() || Text.size() != LastHead.Text.size()) {
      LastHead.Text = Text;
      LastHead.Escaped.Bytes = TXmlElementWriter::EscapedUtf8(Text);
      LastHead.Escaped.Control = HasXmlControlCharacters(Text);
      LastHead.Lone = FirstLoneSurrogate(Text);
    }
    return LastHead;
  }
  mutable THead LastHead;
  // What the texts of a row written hold that XML 1.0 cannot (XmlRefusedKinds), looked at only
  // for a row that holds some.
  int RefusedKinds(const TRow& Row, WideStringView Name) const {
    WideString Copy;
    int Kinds = XmlRefusedKinds({Name, FieldView(Row.GetNative(), Copy), Row.GetComment()});
    for (const TLanguageEntry& Language : *Languages) {
      if (Language.Index >= Row.GetTranslationCount()) continue;
      const TTranslation* Translation = Row.GetTranslation(Language.Index);
      const WideStringView Value = FieldView(Translation->GetValue(), Copy);
      // A comment is written with its translation's text only.
      if (!Value.empty()) Kinds |= XmlRefusedKinds({Value, Translation->GetComment()});
    }
    return Kinds;
  }
  std::vector<WideString> LanguageCodes() const {
    std::vector<WideString> Codes;
    for (const TLanguageEntry& Language : *Languages) Codes.push_back(Language.WideCode);
    return Codes;
  }
};

namespace {

// The rows of a "stringdata" element, made from the index as the document is written.
class TRowSource : public TXmlChildSource {
 public:
  TRowSource(std::unique_ptr<TQPRRowIndex> Index, std::shared_ptr<TRowWriterCache> Shared)
      : FIndex(std::move(Index)), FShared(std::move(Shared)) {}
  size_t Count() const override { return FIndex->RowCount(); }
  void AppendChild(size_t Number, TXmlNode& Parent) const override { FIndex->AppendRow(Number, Parent); }
  // The target's name the rows' reports tell, which must outlive this source.
  void SetTargetName(const WideString& Name) { FIndex->TargetName = &Name; }
  bool WriteChild(size_t Number, TXmlElementWriter& Writer) const override {
    if (!FRows || FRowsFor != Writer.Serial()) {
      // The shapes of the targets before it serve this one when they write alike: a project of
      // many small targets makes them once, not once a target. Targets that share their
      // languages (all of a project's) and writer are known alike without comparing them.
      std::unique_ptr<TRowElementWriter>& Rows = FShared ? FShared->Rows : FOwnRows;
      const void* Languages = FIndex->Languages.get();
      if (FShared && Rows && FShared->RowsFor == Writer.Serial() && FShared->RowsLanguages == Languages) {
        // written by the same writer for the same languages already
      } else {
        std::vector<WideString> Codes = FIndex->LanguageCodes();
        if (Rows && Rows->Writes(Writer, Codes))
          Rows->Rebind(Writer);
        else
          Rows = std::make_unique<TRowElementWriter>(Writer, std::move(Codes));
        if (FShared) {
          FShared->RowsFor = Writer.Serial();
          FShared->RowsLanguages = Languages;
        }
      }
      FRows = Rows.get();
      FRowsFor = Writer.Serial();
    }
    if (!FShared) {
      if (!FOwnTexts) FOwnTexts = std::make_unique<TRowWriterCache::TRowTexts>();
      FIndex->WriteRow(Number, *FRows, *FOwnTexts);
      return true;
    }
    if (!FShared->Texts) FShared->Texts = std::make_unique<TRowWriterCache::TRowTexts>();
    FIndex->WriteRow(Number, *FRows, *FShared->Texts);
    return true;
  }

 private:
  std::unique_ptr<TQPRRowIndex> FIndex;
  std::shared_ptr<TRowWriterCache> FShared;
  // The rows' writer for the element writer of the current pass.
  mutable std::unique_ptr<TRowElementWriter> FOwnRows;
  mutable TRowElementWriter* FRows = nullptr;
  mutable uint64_t FRowsFor = 0;
  mutable std::unique_ptr<TRowWriterCache::TRowTexts> FOwnTexts;
};

// The scanner's options of a target of Kind named Name.
void AddTargetOptions(TXmlNode& Options, ConverterKind Kind, WideStringView Name, const TKeyFileSyntax& Syntax) {
  switch (Kind) {
    case ckIniFile: AddIniOptions(Options, Name); break;
    case ckKeyFile: AddKeyFileOptions(Options, Name, Syntax); break;
    default: AddFileNameOption(Options, Name);
  }
}

// The rows of one target for each "stringdata" element made from it (the document may be written
// more than once).
class TSharedRowSource : public TXmlChildSource {
 public:
  explicit TSharedRowSource(std::shared_ptr<const TRowSource> Rows) : FRows(std::move(Rows)) {}
  size_t Count() const override { return FRows->Count(); }
  void AppendChild(size_t Number, TXmlNode& Parent) const override { FRows->AppendChild(Number, Parent); }
  bool WriteChild(size_t Number, TXmlElementWriter& Writer) const override { return FRows->WriteChild(Number, Writer); }

 private:
  std::shared_ptr<const TRowSource> FRows;
};

// The "options" and "stringdata" of a "target" element, made only while it is written: a project
// of many small targets then holds no tree of options for each of them. Its rows are held in
// the same piece of memory (shared with each "stringdata" element made from them).
class TTargetChildren : public TXmlChildSource, public std::enable_shared_from_this<TTargetChildren> {
 public:
  TTargetChildren(ConverterKind Kind, WideString Name, TKeyFileSyntax Syntax, std::unique_ptr<TQPRRowIndex> Index,
                  std::shared_ptr<TRowWriterCache> Shared)
      : FKind(Kind), FName(std::move(Name)), FSyntax(Syntax), FRowSource(std::move(Index), Shared),
        FShared(std::move(Shared)) {
    FRowSource.SetTargetName(FName);  // the converted target's is gone when the rows are written
  }
  const WideString& Name() const { return FName; }
  size_t Count() const override { return 2; }
  void AppendChild(size_t Number, TXmlNode& Parent) const override {
    if (Number == 0) return AddTargetOptions(*Parent.NewChild(u"options"), FKind, FName, FSyntax);
    Parent.NewChild(u"stringdata")
        ->SetChildSource(std::make_unique<TSharedRowSource>(std::shared_ptr<const TRowSource>(shared_from_this(), FRows)));
  }
  // The options straight through the writer: no tree of them is made and freed for each target.
  // Only the file name differs between targets of a kind: the markup around it is found once.
  // The "stringdata" element with its rows likewise.
  bool WriteChild(size_t Number, TXmlElementWriter& Writer) const override {
    if (Number != 0) {
      Writer.BeginElement(u"stringdata");
      if (const size_t Rows = FRows->Count()) {
        TXmlElementWriter& Inside = Writer.OpenChildren();
        for (size_t I = 0; I < Rows; ++I) {
          FRows->WriteChild(I, Inside);
          Inside.LineBreak();
        }
      }
      Writer.EndElement();
      return true;
    }
    // The file name's text is its prefix and the name, written one after the other.
    const WideStringView Prefix =
        FKind == ckIniFile || FKind == ckKeyFile ? ScannerFilePrefix(FName) : WideStringView();
    if ((!Prefix.empty() || !FName.empty()) && Writer.TakesShapes()) {
      const std::vector<std::string>& Pieces = ShapeFor(Writer);
      if (Pieces.size() == 2) {
        bool Control = false;
        char* Out =
            Writer.ShapeRoom(Pieces[0].size() + Pieces[1].size() + (Prefix.size() + FName.size()) * 6 + 16);
        std::memcpy(Out, Pieces[0].data(), Pieces[0].size());
        Out = TXmlElementWriter::PutValueAt(Out + Pieces[0].size(), Prefix, Control);
        Out = TXmlElementWriter::PutValueAt(Out, FName, Control);
        std::memcpy(Out, Pieces[1].data(), Pieces[1].size());
        Writer.EndShapeAt(Out + Pieces[1].size());
        return true;
      }
    }
    if (Prefix.empty())
      WriteOptions(Writer, FName);
    else
      WriteOptions(Writer, ScannerFileName(FName));
    return true;
  }

 private:
  void WriteOptions(TXmlElementWriter& Writer, WideStringView FileText) const {
    Writer.BeginElement(u"options");
    switch (FKind) {
      case ckIniFile: WriteIniOptions(Writer, FileText); break;
      case ckKeyFile: WriteKeyFileOptions(Writer, FileText, FSyntax); break;
      default:
        Writer.BeginElement(u"filename");
        Writer.Text(FileText);
        Writer.EndElement();
    }
    Writer.EndElement();
  }
  // The markup before and after the file name as Writer writes it (a hole marker met elsewhere
  // gives more pieces: then the options are written by the calls themselves).
  const std::vector<std::string>& ShapeFor(TXmlElementWriter& Writer) const {
    std::vector<TRowWriterCache::TOptionsShape> Own;
    std::vector<TRowWriterCache::TOptionsShape>& Shapes = FShared ? FShared->OptionsShapes : Own;
    for (const auto& Shape : Shapes)
      if (Shape.Settings == &Writer.Settings() && Shape.Level == Writer.Level() && Shape.Kind == FKind &&
          Shape.Delimiter == FSyntax.Delimiter && Shape.Quote == FSyntax.Quote)
        return Shape.Pieces;
    Shapes.push_back({&Writer.Settings(), Writer.Level(), FKind, FSyntax.Delimiter, FSyntax.Quote,
                      Writer.ShapePieces([&](TXmlElementWriter& W) { WriteOptions(W, TXmlElementWriter::Hole()); })});
    if (FShared) return Shapes.back().Pieces;
    FOwnPieces = Shapes.back().Pieces;
    return FOwnPieces;
  }

  ConverterKind FKind;
  WideString FName;
  TKeyFileSyntax FSyntax;
  TRowSource FRowSource;
  const TRowSource* const FRows = &FRowSource;
  std::shared_ptr<TRowWriterCache> FShared;
  mutable std::vector<std::string> FOwnPieces;
};

// The children of a "target" element for each element made from them (the document may be
// written more than once).
class TSharedTargetChildren : public TXmlChildSource {
 public:
  explicit TSharedTargetChildren(std::shared_ptr<const TTargetChildren> Children) : FChildren(std::move(Children)) {}
  size_t Count() const override { return FChildren->Count(); }
  void AppendChild(size_t Number, TXmlNode& Parent) const override { FChildren->AppendChild(Number, Parent); }
  bool WriteChild(size_t Number, TXmlElementWriter& Writer) const override {
    return FChildren->WriteChild(Number, Writer);
  }

 private:
  std::shared_ptr<const TTargetChildren> FChildren;
};

// The scanner identifier of a look-up row as the writer takes it, made once per row.
WideStringView ScannerGuidText(int LutRow) {
  static const std::vector<WideString> Texts = [] {
    std::vector<WideString> Made;
    for (int Row = 0; Row < TargetLUTCount; ++Row) Made.push_back(AsciiToWide(TargetRowScannerGuid(Row)));
    return Made;
  }();
  return Texts.at(size_t(LutRow));
}

}  // namespace

// The "target" elements of the converted targets, made only while the document is written: a
// project of many small targets holds no node, attribute list or child list for each of them.
class TTargetSource : public TXmlChildSource {
 public:
  void Add(int LutRow, std::shared_ptr<const TTargetChildren> Children) {
    FEntries.push_back({LutRow, std::move(Children)});
  }
  size_t Count() const override { return FEntries.size(); }
  void AppendChild(size_t Number, TXmlNode& Parent) const override {
    const TEntry& Entry = FEntries[Number];
    TXmlNode* Element = AddTargetElement(Parent, TargetRowScannerGuid(Entry.LutRow));
    Element->SetChildSource(std::make_unique<TSharedTargetChildren>(Entry.Children));
  }
  // As AddTargetElement's element with its two children is written.
  bool WriteChild(size_t Number, TXmlElementWriter& Writer) const override {
    const TEntry& Entry = FEntries[Number];
    Writer.BeginElement(u"target");
    Writer.Attribute(u"visible", u"True");
    Writer.Attribute(u"enabled", u"True");
    Writer.Attribute(u"scanner", ScannerGuidText(Entry.LutRow));
    TXmlElementWriter& Inside = Writer.OpenChildren();
    for (size_t I = 0; I < Entry.Children->Count(); ++I) {
      Entry.Children->WriteChild(I, Inside);
      Inside.LineBreak();
    }
    Writer.EndElement();
    return true;
  }

 private:
  struct TEntry {
    int LutRow;
    std::shared_ptr<const TTargetChildren> Children;
  };
  std::vector<TEntry> FEntries;
};

// ---- TQPRTarget ----

namespace {

// The target's path from its document (TNode::GetName): right under the document, its caption
// alone, without the path's turning round.
WideString TargetPath(const TTarget& Target) {
  const TDocument* Document = Target.GetDocument();
  if (Document && Target.GetParent() == static_cast<const TNode*>(Document))
    return Target.UsesInPath(&Target) ? Target.GetCaption() : WideString();
  return Target.GetName();
}

// The look-up row of a target's kind. Kind names are ASCII: widened into room kept from one
// target to the next, with no text made for each.
int KindRow(const AnsiString& Kind) {
  if (!std::all_of(Kind.begin(), Kind.end(), [](char C) { return static_cast<unsigned char>(C) < 0x80; }))
    return FindTargetRow(Utf8ToWide(Kind));
  thread_local WideString Wide;
  // Unit by unit: assign from the bytes' iterators would make a text of them first.
  Wide.resize(Kind.size());
  std::copy(Kind.begin(), Kind.end(), Wide.begin());
  return FindTargetRow(Wide);
}

}  // namespace

TQPRTarget::TQPRTarget(TTarget& Target)
    : FTarget(Target), FName(TargetPath(Target)), FLutRow(KindRow(Target.GetKindName())) {}

TQPRTarget::~TQPRTarget() = default;

const TNameKeys& TQPRTarget::Keys() {
  std::unique_ptr<TNameKeys>& Keys = RowWriters ? RowWriters->Keys : FKeys;
  if (!Keys) Keys = std::make_unique<TNameKeys>();
  return *Keys;
}

struct TRowWriterCache::TLanguages {
  const TDocument* Document = nullptr;
  std::vector<const TLanguage*> Of;
  std::shared_ptr<const std::vector<TQPRRowIndex::TLanguageEntry>> Entries;
};

TRowWriterCache::TRowWriterCache() = default;
TRowWriterCache::~TRowWriterCache() = default;

ConverterKind TQPRTarget::GetKind() const { return FLutRow < 0 ? ckNone : TargetLUT()[size_t(FLutRow)].Kind; }

WideStringView TQPRTarget::GetOldKind() const {
  return FLutRow < 0 ? WideStringView() : WideStringView(TargetLUT()[size_t(FLutRow)].OldKind);
}

WideStringView TQPRTarget::GetNewKind() const {
  if (FLutRow < 0) return {};
  const WideStringView Scanner = TargetLUT()[size_t(FLutRow)].Scanner;
  return Scanner == u"Text" ? WideStringView(res::SCustomTextKind) : Scanner;
}

const std::string& TQPRTarget::GetScannerGuid() const {
  static const std::string None;
  return FLutRow < 0 ? None : TargetRowScannerGuid(FLutRow);
}

void TQPRTarget::CollectRows() {
  auto Index = std::make_unique<TQPRRowIndex>();
  const TDocument* Document = FTarget.GetDocument();
  if (Document && Document->GetLanguageCount() > 0) {
    TRowWriterCache::TLanguages* Shared = RowWriters ? RowWriters->Languages.get() : nullptr;
    // The languages the targets before this one found, while the document lists the same.
    const auto SameLanguages = [&] {
      if (Shared->Document != Document || Shared->Of.size() != size_t(Document->GetLanguageCount())) return false;
      for (size_t I = 0; I < Shared->Of.size(); ++I)
        if (Shared->Of[I] != Document->GetLanguage(int(I))) return false;
      return true;
    };
    if (Shared && SameLanguages()) {
      Index->Languages = Shared->Entries;
    } else {
      std::vector<const TLanguage*> Of;
      for (int I = 0; I < Document->GetLanguageCount(); ++I) Of.push_back(Document->GetLanguage(I));
      auto Languages = std::make_shared<std::vector<TQPRRowIndex::TLanguageEntry>>();
      for (int I = 0; I < Document->GetLanguageCount(); ++I) {
        const TLanguage* Language = Of[size_t(I)];
        const AnsiString Code = Language ? Language->GetId() : AnsiString();
        std::string Key = Keys().Key(Utf8ToWide(Code));
        auto It = std::lower_bound(Languages->begin(), Languages->end(), Key,
                                   [](const TQPRRowIndex::TLanguageEntry& Entry, const std::string& K) { return Entry.Key < K; });
        if (It != Languages->end() && It->Key == Key) continue;
        Languages->insert(It, TQPRRowIndex::TLanguageEntry{std::move(Key), I, Code, Utf8ToWide(Code)});
      }
      Index->Languages = Languages;
      if (RowWriters) {
        if (!RowWriters->Languages) RowWriters->Languages = std::make_unique<TRowWriterCache::TLanguages>();
        *RowWriters->Languages = {Document, std::move(Of), Index->Languages};
      }
    }
    const size_t Rows = CountRows(FTarget);
    Index->Reserve(Rows);
    CollectNode(FTarget, *Index);
  }
  Index->Finish(Keys());
  FRowCount = static_cast<int>(Index->RowCount());
  // Old rows that become one row of the new project: the first is kept whole, the others are
  // left out, each with a word.
  if (OnRowLeftOut)
    for (size_t Number = 0; Number < Index->RowCount(); ++Number)
      for (size_t I = Index->Start(Number) + 1; I < Index->Start(Number + 1); ++I)
        if (const TRow& Kept = Index->SortedRow(Index->Start(Number)); &Index->SortedRow(I) != &Kept)
          OnRowLeftOut(GetName(), Index->SortedName(Index->Start(Number)).Joined(), Kept, Index->SortedRow(I));
  if (OnEmptyTranslation)
    for (size_t Number = 0; Number < Index->RowCount(); ++Number) {
      const TRow& Row = Index->SortedRow(Index->Start(Number));
      for (const TQPRRowIndex::TLanguageEntry& Language : *Index->Languages) {
        if (Language.Index >= Row.GetTranslationCount()) continue;
        const TTranslation& Translation = *Row.GetTranslation(Language.Index);
        const TField* Value = Translation.GetValue();
        const bool Stored = Value && !Value->IsNull();
        WideString Copy;
        if ((Stored || !Translation.GetComment().empty()) && FieldTextEmpty(Value, Copy))
          OnEmptyTranslation(GetName(), Index->SortedName(Index->Start(Number)).Joined(), Language.WideCode,
                             Translation);
      }
    }
  FIndex = std::move(Index);
}

void TQPRTarget::CollectNode(const TNode& Node, TQPRRowIndex& Index) {
  // Children first, then the node's own rows.
  for (int I = 0; I < Node.GetNodeCount(); ++I)
    if (const TNode* Child = Node.GetNode(I)) CollectNode(*Child, Index);
  // The node's path once for all its rows (a row's context is its node's path and its own part);
  // none for a node without rows, since a path costs as much as the node is deep.
  if (Node.GetRowCount() <= 0) return;
  const WideString& TargetName = GetName();
  // The path and a "." after it, for the contexts and the head that continue it.
  WideString& Dotted = RowWriters ? RowWriters->Path : FPath;
  PathOf(Node, Dotted);
  Dotted.push_back(u'.');
  const WideStringView Path(Dotted.data(), Dotted.size() - 1);
  const ConverterKind Kind = GetKind();
  // The contexts of the node's own rows begin with the path: whether they begin with the
  // target's name is the path's answer when the path is as long as the name.
  const bool PathDecides = Path.size() >= TargetName.size();
  const bool PathBegins = PathDecides && StartsWithText(TargetName, Path);
  // Then the converted name of a row whose link is right under the node is often the path
  // after the target's name and its separator, a ".", and the link's name: the converted path
  // and "." (the head, held once for the node's rows) followed by the link's name, when the
  // conversion keeps such a name as it is.
  const bool ByParts = PathBegins && !Path.empty();
  const WideStringView Prefix = ByParts && Path.size() > TargetName.size()
                                     ? WideStringView(Dotted).substr(TargetName.size() + 1)
                                     : WideStringView();
  std::optional<WideStringView> Head;
  WideString Context, Name;
  for (int I = 0; I < Node.GetRowCount(); ++I) {
    const TRow* Row = Node.GetRow(I);
    if (!Row || !Row->IsStringRow()) continue;
    if (ByParts) {
      const TLink* Link = Row->GetLink();
      if (Link && Link->GetParent() == static_cast<const TItem*>(&Node) && !Link->GetNameLeftOutOfContext() &&
          Row->GetNode() == &Node && KeepsContext(Kind, Prefix, Link->GetName())) {
        if (!Head) {
          const std::array<WideStringView, 3> Pieces = TranslatedHead(Kind, Prefix, TargetName);
          Head = Index.NameTexts.Add({Pieces[0], Pieces[1], Pieces[2]});
        }
        if (Head->empty() && Link->GetName().empty()) continue;  // no name
        Index.Add(TSplitName(*Head, Link->GetName()), Row);
        continue;
      }
    }
    if (Row->GetNode() == &Node) {
      Context.assign(Path.empty() ? Path : WideStringView(Dotted));
      // A link right under the node (nearly every one) has its own name as its relative context.
      const TLink* Link = Row->GetLink();
      if (Link && Link->GetParent() == static_cast<const TItem*>(&Node)) {
        if (!Link->GetNameLeftOutOfContext()) Context += Link->GetName();
      } else {
        Context += Row->GetRelativeContext();
      }
      QL_ASSERT(PathDecides ? PathBegins : StartsWithText(TargetName, Context));
    } else {
      Context = Row->GetContextPath();
      QL_ASSERT(StartsWithText(TargetName, Context));
    }
    // The target's name and the one separator after it.
    const WideStringView Relative = Context.size() > TargetName.size()
                                        ? WideStringView(Context).substr(TargetName.size() + 1)
                                        : WideStringView();
    Name.clear();
    AppendTranslatedContext(Kind, Relative, TargetName, Name);
    if (Name.empty()) continue;  // no name
    Index.Add(Index.NameTexts.Add(Name), Row);
  }
}

void TQPRTarget::PathOf(const TNode& Node, WideString& Path) const {
  const TDocument* Document = Node.GetDocument();
  // The target's own path is its name. Below a target that lies right under the document and
  // names itself in its nodes' paths, a node's path is the target's name, ".", and its path
  // below the target (when that is not empty): the target's caption, which costs more than the
  // rest, is not asked for again for each node.
  // Each path gets room for one unit more (CollectNode puts a "." after it).
  const WideString& Name = GetName();
  const auto Joined = [&Path](WideStringView Head, WideStringView Tail) {
    Path.clear();
    Path.reserve(Head.size() + 2 + Tail.size());
    Path.append(Head);
    if (!Tail.empty()) {
      Path.push_back(u'.');
      Path.append(Tail);
    }
  };
  if (&Node == &FTarget && !Name.empty()) return Joined(Name, {});
  if (Name.empty() || !Document || FTarget.GetParent() != static_cast<const TNode*>(Document) ||
      !Node.UsesInPath(&FTarget)) {
    Path = Node.GetPath(Document);
    return;
  }
  // A node right under the target (nearly every one) continues the name with its caption.
  if (Node.GetParent() == static_cast<const TNode*>(&FTarget))
    return Node.UsesInPath(&Node) ? Joined(Name, Node.GetCaption()) : Joined(Name, {});
  Joined(Name, Node.GetPath(&FTarget));
}

TXmlNode* TQPRTarget::WriteTargetElement(TXmlNode* Targets) const {
  const std::string& Guid = GetScannerGuid();
  if (!Targets || Guid.empty()) return nullptr;
  TXmlNode* Element = AddTargetElement(*Targets, Guid);
  AddTargetOptions(*Element->NewChild(u"options"), GetKind(), GetName(),
                   GetKind() == ckKeyFile ? KeyFileSyntaxOf(FTarget) : TKeyFileSyntax());
  return Element->FindOrNewChild(u"stringdata");
}

void TQPRTarget::WriteTargetXml(TXmlNode* Targets, bool Streamed) {
  if (Streamed) {
    const std::string& Guid = GetScannerGuid();
    if (!Targets || Guid.empty() || !FIndex) return;
    SetRowReports();
    // All of a project's targets are one source of "target" elements under Targets.
    // Nearly always a source of this very kind, known by its type without a cast's search.
    auto* Held = Targets->GetChildSource();
    auto* Source = Held && typeid(*Held) == typeid(TTargetSource) ? static_cast<TTargetSource*>(Held)
                                                                   : dynamic_cast<TTargetSource*>(Held);
    if (!Source) {
      auto Made = std::make_unique<TTargetSource>();
      Source = Made.get();
      Targets->SetChildSource(std::move(Made));
    }
    // From the pool: one for each target. It takes the name over, which is then read from it.
    auto Children = std::allocate_shared<const TTargetChildren>(
        TPoolAllocator<TTargetChildren>(), GetKind(), std::move(FName),
        GetKind() == ckKeyFile ? KeyFileSyntaxOf(FTarget) : TKeyFileSyntax(), std::move(FIndex), RowWriters);
    FNameOf = &Children->Name();
    FHolder = Children;
    Source->Add(FLutRow, std::move(Children));
    return;
  }
  TXmlNode* StringData = WriteTargetElement(Targets);
  if (!StringData || !FIndex) return;
  SetRowReports();
  for (size_t I = 0; I < FIndex->RowCount(); ++I) FIndex->AppendRow(I, *StringData);
  FIndex.reset();
}

void TQPRTarget::SetRowReports() {
  if (!OnControlCharacters && !OnLoneSurrogate) return;
  FIndex->OnControlCharacters = OnControlCharacters;
  FIndex->OnLoneSurrogate = OnLoneSurrogate;
  FIndex->TargetName = &GetName();
}

void TQPRTarget::WriteContextExcludes(TXmlNode* Excludes, const std::vector<size_t>* Owned) const {
  if (!Excludes || GetScannerGuid().empty()) return;
  const TDocument* Document = FTarget.GetDocument();
  if (!Document) return;
  const std::vector<WideString>& Contexts = Document->GetExcludedContexts();
  std::vector<size_t> Mine;
  if (Owned) {
    Mine = *Owned;
  } else if (!Contexts.empty()) {
    // A context of "Form1X" also begins with "Form1": only the target whose name it continues
    // with a "." (the longest such name) owns it.
    std::vector<WideString> TargetNames;
    for (int I = 0; I < Document->GetNodeCount(); ++I)
      if (const TNode* Node = Document->GetNode(I)) TargetNames.push_back(Node->GetName());
    WideString Relative;
    for (size_t I = 0; I < Contexts.size(); ++I)
      if (ExcludedContextOfTarget(Contexts[I], GetName(), TargetNames, Relative)) Mine.push_back(I);
  }
  for (const size_t Place : Mine) {
    const WideString& Context = Contexts.at(Place);
    const WideString Relative = Context.substr(GetName().size() + 1);
    const WideString Written = TranslateContext(GetKind(), Relative, GetName());
    AddContextExclude(*Excludes, Written, GetName());
    if (OnControlContext && (HasXmlControlCharacters(Written) || HasXmlControlCharacters(GetName())))
      OnControlContext(GetName(), Context);
    if (OnLoneSurrogateContext)
      if (const char16_t Unit = FirstLoneSurrogate(Written)) OnLoneSurrogateContext(GetName(), Context, Unit);
  }
}

}  // namespace ql
