// Scanning database tables into the project and writing translations back, by the four
// localization methods. Table and column names come from project settings, so each is checked
// against the catalogue (the opened table) and quoted; values always travel as parameters.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/code_pages.h"
#include "core/file_utils.h"
#include "core/format.h"
#include "core/page_blocks.h"
#include "core/str_utils.h"
#include "core/task.h"
#include "document/doc_common.h"
#include "document/document.h"
#include "document/fields.h"
#include "document/languages.h"
#include "document/links.h"
#include "document/localized_files.h"
#include "document/pool_batch.h"
#include "document/rows.h"
#include "document/scan_build.h"
#include "document/typed_fields.h"
#include "targets/dotnet-java-data/db_target.h"
#include "targets/dotnet-java-data/dnjd_strings.h"
#include "tm/database/ql_dataset.h"
#include "tm/database/table_folder_engine.h"
#include "tm/database/ql_provider.h"
#include "tm/database/sql_engine.h"
#include "tm/database/database_strings.h"

namespace ql {

namespace {

bool SameName(const AnsiString& A, const AnsiString& B) { return SameTextAscii(A, B); }

AnsiString Quote(TQlDatabase& Db, const AnsiString& Name) { return Db.GetProvider().GetConnection()->QuoteName(Name); }

// ForwardOnly: the rows are passed over once and nothing writes to the table meanwhile, so they
// are fetched one by one instead of being held.
std::unique_ptr<TQlDataSet> OpenTable(TQlDatabase& Db, const AnsiString& Name, bool ReadOnly,
                                      bool ForwardOnly = false) {
  auto DataSet = Db.CreateTable(Name, ReadOnly);
  DataSet->ForwardOnly = ForwardOnly;
  Db.OpenDataSet(*DataSet);
  return DataSet;
}

// The number of rows of a table of the catalogue for the scan's progress: the figure the back-end
// keeps when it keeps one (counting them would read the whole table once more), else counted. A
// kept 0 may be a figure not gathered yet: such a table is counted.
int CountTableRows(TQlDatabase& Db, const AnsiString& Name) {
  std::vector<AnsiString> Tables;
  Db.GetTableNames(Tables);
  for (const AnsiString& Table : Tables)
    if (SameName(Table, Name)) {
      if (TQlSqlEngine* Engine = Db.GetProvider().GetConnection())
        if (const int64_t Kept = Engine->KeptRowCount(Table); Kept > 0)
          return static_cast<int>(std::min<int64_t>(Kept, INT32_MAX));
      auto Query = Db.CreateQuery("SELECT COUNT(*) FROM " + Quote(Db, Table), false);
      Db.OpenDataSet(*Query);
      return Query->IsEmpty() ? 0 : static_cast<int>(Query->Field(0).Value().AsInteger());
    }
  throw QlDBException(Format(res::STableNotFound, {Utf8ToWide(Name)}));
}

// The column as the table spells it; a column the table lacks is an error of the settings.
AnsiString ColumnOf(TQlDataSet& DataSet, const AnsiString& Name) {
  if (TQlField* Field = DataSet.FindField(Name)) return Field->FieldName;
  throw QlDBException(Format(res::SDbUnknownColumn, {Utf8ToWide(DataSet.TableName), Utf8ToWide(Name)}));
}

std::vector<AnsiString> ColumnsOf(TQlDataSet& DataSet, const std::vector<AnsiString>& Names) {
  std::vector<AnsiString> Result;
  for (const AnsiString& Name : Names) Result.push_back(ColumnOf(DataSet, Name));
  return Result;
}

// A key's value as a row's name. A Paradox bytes field's value, or an Access binary column's, is
// written in hex, as pxlib's readers and mdb-export show it: read as UTF-8 its bytes would run
// together (0x80 and 0x81 both one replacement character) and hold control characters.
void AssignKeyText(const TQlVariant& Value, WideString& Out, bool HexBytes) {
  const auto* Bytes = HexBytes ? std::get_if<TQlBytes>(&Value.Value()) : nullptr;
  if (!Bytes) return Value.AssignWideTo(Out);
  static constexpr char16_t Digits[] = u"0123456789abcdef";
  Out.clear();
  for (const char B : Bytes->Data) {
    Out += Digits[static_cast<unsigned char>(B) >> 4];
    Out += Digits[static_cast<unsigned char>(B) & 15];
  }
}

bool HexKeyBytes(TQlDatabase& Db) { return Db.GetDatabaseType() == dtParadox || Db.GetDatabaseType() == dtAccess; }

WideString KeyToText(const std::vector<TQlVariant>& Values, bool HexBytes) {
  WideString Text, Part;
  for (size_t I = 0; I < Values.size(); ++I) {
    if (I) Text += u';';
    AssignKeyText(Values[I], Part, HexBytes);
    Text += Part;
  }
  return Text;
}

// The keys (as rows are named) that more than one row of the table holds: a write by such a key
// would reach all of those rows.
std::unordered_set<WideString> RepeatedKeyTexts(TQlDatabase& Db, const AnsiString& Table,
                                                const std::vector<AnsiString>& Keys) {
  std::unordered_set<WideString> Texts;
  if (Keys.empty()) return Texts;
  AnsiString List;
  for (const AnsiString& Key : Keys) List += (List.empty() ? "" : ", ") + Quote(Db, Key);
  auto Query = Db.CreateQuery(
      "SELECT " + List + " FROM " + Quote(Db, Table) + " GROUP BY " + List + " HAVING COUNT(*) > 1", false);
  Db.OpenDataSet(*Query);
  std::vector<AnsiString> Names;
  for (int F = 0; F < Query->FieldCount(); ++F) Names.push_back(Query->Field(F).FieldName);
  for (Query->First(); !Query->Eof(); Query->Next()) Texts.insert(KeyToText(Query->FieldValues(Names), HexKeyBytes(Db)));
  return Texts;
}

// The key of each row of a dataset, read into the same values and text row after row (what
// FieldValues and KeyToText give, without new strings per row). The values and the text are
// taken from the row when first asked for, while the dataset stands on it: a scan that writes
// the key straight into its own blocks needs neither.
class TRowKey {
 public:
  TRowKey(TQlDataSet& DataSet, const std::vector<AnsiString>& Names, bool HexBytes)
      : FDataSet(&DataSet), FHexBytes(HexBytes) {
    for (const AnsiString& Name : Names) FFields.push_back(&DataSet.FieldByName(Name));
    FValues.resize(FFields.size());
  }
  // Moves to the current row's key.
  void Read() {
    FHasValues = FHasText = false;
    FRow = FDataSet->CursorRow();
  }
  // The value of a field of DataSet in the current row, while nothing moved or edited the dataset
  // since Read: a forward-only read's row is found once for all its fields.
  const TQlVariant& ValueOf(const TQlDataSet& DataSet, const TQlField& Field) const {
    return FRow && &DataSet == FDataSet ? FRow[Field.Index()] : Field.Value();
  }
  // The value of a key of one column, else null (as ValueOf).
  const TQlVariant* Single() const { return FFields.size() == 1 ? &ValueOf(*FDataSet, *FFields[0]) : nullptr; }
  // The current row's key values.
  const std::vector<TQlVariant>& Values() {
    if (!FHasValues) {
      for (size_t I = 0; I < FFields.size(); ++I) FValues[I] = FFields[I]->Value();
      FHasValues = true;
    }
    return FValues;
  }
  const WideString& Text() {
    if (FHasText) return FText;
    FHasText = true;
    if (FFields.size() == 1) {
      // A key of one column is that column's text.
      AssignKeyText(FFields[0]->Value(), FText, FHexBytes);
      return FText;
    }
    FText.clear();
    for (size_t I = 0; I < FFields.size(); ++I) {
      if (I) FText += u';';
      AssignKeyText(FFields[I]->Value(), FPart, FHexBytes);
      FText += FPart;
    }
    return FText;
  }

 private:
  const TQlDataSet* FDataSet;
  const TQlVariant* FRow = nullptr;  // the row's values, from Read on, when the dataset gives them
  std::vector<const TQlField*> FFields;
  std::vector<TQlVariant> FValues;
  bool FHasValues = false, FHasText = false;
  bool FHexBytes;  // bytes in hex (AssignKeyText)
  WideString FText, FPart;
};

AnsiString JoinKey(const std::vector<AnsiString>& Names) {
  AnsiString Text;
  for (size_t I = 0; I < Names.size(); ++I) Text += (I ? ";" : "") + Names[I];
  return Text;
}

std::vector<TQlDatabaseField*> Columns(const TQlDatabaseTable& Table, bool TaggedOnly, bool WithLanguageColumns) {
  std::vector<TQlDatabaseField*> Result;
  for (int I = 0; I < Table.GetItemCount(); ++I) {
    auto* Field = dynamic_cast<TQlDatabaseField*>(Table.GetItem(I));
    if (!Field) continue;
    if (TaggedOnly && !Field->Tagged) continue;
    if (WithLanguageColumns && Field->GetItemCount() == 0) continue;
    Result.push_back(Field);
  }
  return Result;
}

bool AnyBlob(TQlDataSet& DataSet, const std::vector<TQlDatabaseField*>& Fields) {
  for (const TQlDatabaseField* F : Fields)
    if (const TQlField* Field = DataSet.FindField(F->Name); Field && Field->IsBlob()) return true;
  return false;
}

void SetTranslationText(TTranslation& Translation, const WideString& Text) {
  if (!Translation.GetValue()) Translation.CreateValue();
  Translation.GetValue()->SetText(Text);
}

bool TranslationEmpty(const TTranslation& Translation) {
  return !Translation.GetValue() || Translation.GetValue()->IsNull() || Translation.GetValue()->GetText().empty();
}

// "SELECT * FROM t WHERE k1=:k0 AND UPPER(lang)=UPPER(:k1)": the language id is found without
// regard to case.
AnsiString BuildSelectSql(TQlDatabase& Db, const AnsiString& Table, const std::vector<AnsiString>& Keys,
                          const AnsiString& LangId) {
  AnsiString Sql = "SELECT * FROM " + Quote(Db, Table) + " WHERE ";
  for (size_t I = 0; I < Keys.size(); ++I) {
    if (I) Sql += " AND ";
    const AnsiString Param = ":k" + std::to_string(I);
    if (!LangId.empty() && Keys[I] == LangId) Sql += "UPPER(" + Quote(Db, Keys[I]) + ")=UPPER(" + Param + ")";
    else Sql += Quote(Db, Keys[I]) + "=" + Param;
  }
  return Sql;
}

AnsiString BuildUpdateSql(TQlDatabase& Db, const AnsiString& Table, const std::vector<AnsiString>& Columns,
                          const std::vector<AnsiString>& Keys) {
  AnsiString Sql = "UPDATE " + Quote(Db, Table) + " SET ";
  for (size_t I = 0; I < Columns.size(); ++I) Sql += (I ? ", " : "") + Quote(Db, Columns[I]) + "=:p" + std::to_string(I);
  for (size_t I = 0; I < Keys.size(); ++I)
    Sql += (I ? " AND " : " WHERE ") + Quote(Db, Keys[I]) + "=:k" + std::to_string(I);
  return Sql;
}

AnsiString BuildInsertSql(TQlDatabase& Db, const AnsiString& Table, const std::vector<AnsiString>& Fields) {
  AnsiString Names, Values;
  for (size_t I = 0; I < Fields.size(); ++I) {
    Names += (I ? ", " : "") + Quote(Db, Fields[I]);
    Values += (I ? ", :p" : ":p") + std::to_string(I);
  }
  return "INSERT INTO " + Quote(Db, Table) + " (" + Names + ") VALUES (" + Values + ")";
}

// Work memory of a first scan kept for the thread's next one, up to a limit: fresh pages cost a
// fault each on first touch, more than the scan's own work on them. At most 16 MB of work
// arrays stay, enough for a table of 100,000 short rows (the text blocks' pages are kept by
// the page blocks' chunks).
constexpr size_t KeptArrayBytes = size_t{16} << 20;

// The bytes the kept work arrays of the thread hold, all slots together.
inline size_t& KeptArrayTotal() {
  thread_local size_t Total = 0;
  return Total;
}

// One vector of T per Slot, kept with its room between scans while all of them together stay
// within KeptArrayBytes.
template <class T, int Slot>
struct TKeptVector {
  // Size elements of T (value-initialized, or as T's own default constructor leaves them) in the
  // room the last vector given back had.
  static std::vector<T> Take(size_t Size) {
    std::vector<T> V;
    V.swap(Kept());
    KeptArrayTotal() -= V.capacity() * sizeof(T);
    V.clear();
    V.resize(Size);
    return V;
  }
  static void GiveBack(std::vector<T>& V) {
    const size_t Old = Kept().capacity() * sizeof(T), New = V.capacity() * sizeof(T);
    if (New <= Old || KeptArrayTotal() - Old + New > KeptArrayBytes) return;
    V.clear();
    Kept().swap(V);
    KeptArrayTotal() += New - Old;
  }

 private:
  static std::vector<T>& Kept() {
    thread_local std::vector<T> V;
    return V;
  }
};

// A run's list of T (of trivial T), in page blocks of a fixed number each: items never move as
// more come, and the blocks, given back, take the document's new objects (or the next run's
// items) without new pages.
template <class T>
class TPagedArray {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  static constexpr size_t BlockBytes = 65536;
  static constexpr size_t PerBlock = BlockBytes / sizeof(T);

  TPagedArray() = default;
  TPagedArray(const TPagedArray&) = delete;
  TPagedArray& operator=(const TPagedArray&) = delete;
  ~TPagedArray() {
    for (T* Block : FBlocks) FreePageBlock(Block, BlockBytes);
  }

  const T& operator[](size_t I) const { return FBlocks[I / PerBlock][I % PerBlock]; }
  size_t size() const { return FCount; }
  void push_back(const T& Item) {
    MakeRoom();
    *FNext++ = Item;
    ++FCount;
  }
  // Room for one more item: the next push_back cannot fail.
  void MakeRoom() {
    if (FNext == FEnd) [[unlikely]] NewBlock();
  }

 private:
  [[gnu::noinline]] void NewBlock() {
    FBlocks.reserve(FBlocks.size() + 1);  // before the block, so that a failure leaks nothing
    FBlocks.push_back(static_cast<T*>(AllocatePageBlock(BlockBytes)));
    FNext = FBlocks.back();
    FEnd = FNext + PerBlock;
  }
  std::vector<T*> FBlocks;
  size_t FCount = 0;
  T* FNext = nullptr;
  T* FEnd = nullptr;
};
// A run's links made before their order is known, in table order.
using TScannedLinks = TPagedArray<TStringLink*>;

// The order of a node's keys and which of them are equal, by their collation keys: either byte
// strings (collation keys) one after another in a block, key I ending at Ends[I] (the block has
// eight bytes more), or the names of a run's links, whose keys compare as their strings of
// character ranks do (PlainSortRanks). Equal keys stay in the order of their places: a radix
// sort of the keys' prefixes (a key's first eight bytes, or its first ten ranks), then runs of
// equal prefixes by whole keys.
struct TSortedKeys {
  // Twelve bytes, not sixteen: the order and the sort's copy of it are a table's size twice over.
  struct [[gnu::packed]] TKeyed {
    TKeyed() {}  // left unset: every place is written before it is read
    TKeyed(uint64_t APrefix, uint32_t AIndex) : Prefix(APrefix), Index(AIndex) {}
    uint64_t Prefix;  // compares as the keys do as far as it reaches: zeros past a key's end
    uint32_t Index;
  };
  std::vector<TKeyed> Order;

  TSortedKeys(const char* Block, const std::vector<uint32_t>& Ends)
      : Order(TKeptVector<TKeyed, 0>::Take(Ends.size())), FBlock(Block), FEnds(Ends.data()) {
    const size_t Count = Ends.size();
    TKeyed* Keyed = Order.data();
    for (size_t I = 0; I < Count; ++I) {
      const uint32_t Start = I ? FEnds[I - 1] : 0, Length = FEnds[I] - Start;
      uint64_t Word = 0;
      std::memcpy(&Word, FBlock + Start, 8);
      if constexpr (std::endian::native == std::endian::little) Word = __builtin_bswap64(Word);
      if (Length < 8) Word &= Length ? ~uint64_t{0} << (64 - 8 * Length) : 0;
      Keyed[I] = {Word, static_cast<uint32_t>(I)};
    }
    Sort(0, 64);
  }

  // The keys of entries by the ranks of their characters. Ranked is false (and the order is
  // not made) when a key is empty, longer than MaxRankedName or has a character without rank.
  static constexpr size_t RanksInPrefix = 10;  // six bits each
  static constexpr uint64_t FieldOnes = 0x41041041041041;  // the lowest bit of each of those fields
  TSortedKeys(const TScannedLinks& Links, size_t Count, const uint8_t* Ranks, bool& Ranked)
      : Order(TKeptVector<TKeyed, 0>::Take(Count)), FLinks(&Links), FRanks(Ranks) {
    Ranked = false;
    size_t Longest = 0;
    for (size_t I = 0; I < Count; ++I) {
      const WideStringView Key = KeyOf(I);
      if (Key.empty() || Key.size() > MaxRankedName) return;
      uint64_t Prefix = 0;
      char16_t Units = 0;  // a unit past ASCII shows in the bits above the seventh
      const size_t InPrefix = std::min<size_t>(Key.size(), RanksInPrefix);
      for (size_t K = 0; K < InPrefix; ++K) {
        const char16_t C = Key[K];
        Units |= C;
        Prefix = Prefix << 6 | Ranks[C & 127];
      }
      // A character without rank is a field of six zero bits: borrowing one from every field
      // reaches the top bit of the lowest such field (and of no field when there is none).
      const uint64_t Ones = FieldOnes >> 6 * (RanksInPrefix - InPrefix);
      bool Missing = Units >= 128 || ((Prefix - Ones) & ~Prefix & Ones << 5) != 0;
      Prefix <<= 60 - 6 * InPrefix;  // the first rank in bits 54 to 59
      for (size_t K = InPrefix; K < Key.size(); ++K) Missing |= Key[K] >= 128 || Ranks[Key[K]] == 0;
      if (Missing) return;
      Order[I] = {Prefix, static_cast<uint32_t>(I)};
      Longest = std::max<size_t>(Longest, Key.size());
    }
    Ranked = true;
    // Ranks are not zero: keys that fit their prefixes are equal when their prefixes are.
    FWhole = Longest <= RanksInPrefix;
    // Only the bits that the longest key reaches differ.
    const int Bits = 6 * static_cast<int>(std::min(Longest, RanksInPrefix));
    Sort(60 - Bits, Bits);
  }

  // The keys of links whose names are all strings of at most MaxIntegerDigits decimal digits,
  // digits whose ranks rise with them: they compare as their digits do, a key before the longer
  // ones it begins. The prefix is a key's digits followed by zeros up to the longest key's
  // length, then its length.
  static constexpr uint32_t MaxIntegerDigits = 17;
  struct TDigitKeys {};
  TSortedKeys(const TScannedLinks& Links, size_t Count, TDigitKeys)
      : Order(TKeptVector<TKeyed, 0>::Take(Count)), FLinks(&Links), FWhole(true) {
    static constexpr auto Tens = [] {
      std::array<uint64_t, MaxIntegerDigits + 1> Powers{};
      Powers[0] = 1;
      for (size_t I = 1; I < Powers.size(); ++I) Powers[I] = Powers[I - 1] * 10;
      return Powers;
    }();
    uint32_t Longest = 0;
    for (size_t I = 0; I < Count; ++I) Longest = std::max(Longest, static_cast<uint32_t>(KeyOf(I).size()));
    const int LengthBits = std::bit_width(Longest);
    TKeyed* Keyed = Order.data();
    for (size_t I = 0; I < Count; ++I) {
      const WideStringView Key = KeyOf(I);
      uint64_t Value = 0;
      for (const char16_t Digit : Key) Value = Value * 10 + (Digit - u'0');
      const uint32_t Length = static_cast<uint32_t>(Key.size());
      Keyed[I] = {Value * Tens[Longest - Length] << LengthBits | Length, static_cast<uint32_t>(I)};
    }
    Sort(0, std::bit_width((Tens[Longest] - 1) << LengthBits | Longest));
  }

  ~TSortedKeys() { TKeptVector<TKeyed, 0>::GiveBack(Order); }
  TSortedKeys(const TSortedKeys&) = delete;
  TSortedKeys& operator=(const TSortedKeys&) = delete;

  // Are the keys at places I and J of the order equal?
  bool Same(size_t I, size_t J) const {
    return Order[I].Prefix == Order[J].Prefix && (FWhole || Compare(Order[I].Index, Order[J].Index) == 0);
  }

 private:
  // A stable radix sort of the prefixes' bits Low to Low + Bits (the others are alike in every
  // prefix), left out when they come in order; then runs of equal prefixes by whole keys.
  void Sort(int Low, int Bits) {
    const size_t Count = Order.size();
    const auto ByPrefix = [](const TKeyed& A, const TKeyed& B) { return A.Prefix < B.Prefix; };
    if (Count > 1 && Bits > 0 && !std::is_sorted(Order.begin(), Order.end(), ByPrefix)) {
      const int Digits = (Bits + 11) / 12, DigitBits = (Bits + Digits - 1) / Digits;
      const uint64_t DigitMask = (uint64_t{1} << DigitBits) - 1;
      // Room for three digits' counts at least: fewer are counted as three (the others all zeros).
      std::vector<uint32_t> Counts(static_cast<size_t>(std::max(Digits, 3)) << DigitBits, 0);
      uint32_t* Counted = Counts.data();
      // Every digit's counts in one pass over the prefixes (up to three digits, most keys, unrolled).
      if (Digits <= 2) {
        uint32_t* const Second = Counted + (size_t{1} << DigitBits);
        for (size_t I = 0; I < Count; ++I) {
          const uint64_t Prefix = Order[I].Prefix >> Low;
          ++Counted[Prefix & DigitMask];
          ++Second[(Prefix >> DigitBits) & DigitMask];
        }
      } else if (Digits == 3) {
        uint32_t* const Second = Counted + (size_t{1} << DigitBits);
        uint32_t* const Third = Second + (size_t{1} << DigitBits);
        for (size_t I = 0; I < Count; ++I) {
          const uint64_t Prefix = Order[I].Prefix >> Low;
          ++Counted[Prefix & DigitMask];
          ++Second[(Prefix >> DigitBits) & DigitMask];
          ++Third[(Prefix >> 2 * DigitBits) & DigitMask];
        }
      } else {
        for (size_t I = 0; I < Count; ++I) {
          uint64_t Prefix = Order[I].Prefix >> Low;
          for (uint32_t* Place = Counted; Place != Counted + (static_cast<size_t>(Digits) << DigitBits);
               Place += size_t{1} << DigitBits, Prefix >>= DigitBits)
            ++Place[Prefix & DigitMask];
        }
      }
      std::vector<TKeyed> Buffer = TKeptVector<TKeyed, 1>::Take(Count);
      for (int D = 0; D < Digits; ++D) {
        uint32_t* Place = Counted + (static_cast<size_t>(D) << DigitBits);
        const int Shift = Low + D * DigitBits;
        if (Place[(Order[0].Prefix >> Shift) & DigitMask] == Count) continue;  // one digit for all
        uint32_t Start = 0;
        for (size_t I = 0; I <= DigitMask; ++I) Start += std::exchange(Place[I], Start);
        const TKeyed* From = Order.data();
        TKeyed* To = Buffer.data();
        for (size_t I = 0; I < Count; ++I)
          std::memcpy(&To[Place[(From[I].Prefix >> Shift) & DigitMask]++], &From[I], sizeof(TKeyed));  // at once
        Order.swap(Buffer);
      }
      TKeptVector<TKeyed, 1>::GiveBack(Buffer);
    }
    if (FWhole) return;
    for (size_t I = 0; I < Count;) {
      size_t J = I + 1;
      while (J < Count && Order[J].Prefix == Order[I].Prefix) ++J;
      if (J - I > 1)
        std::sort(Order.begin() + static_cast<std::ptrdiff_t>(I), Order.begin() + static_cast<std::ptrdiff_t>(J),
                  [this](const TKeyed& A, const TKeyed& B) {
                    const int C = Compare(A.Index, B.Index);
                    return C != 0 ? C < 0 : A.Index < B.Index;
                  });
      I = J;
    }
  }

  // The whole keys of I and J compared (their prefixes being equal).
  int Compare(uint32_t I, uint32_t J) const {
    if (!FLinks) return Key(I).compare(Key(J));
    const WideStringView A = KeyOf(I), B = KeyOf(J);
    const size_t N = std::min(A.size(), B.size());
    for (size_t K = RanksInPrefix; K < N; ++K)
      if (FRanks[A[K]] != FRanks[B[K]]) return FRanks[A[K]] < FRanks[B[K]] ? -1 : 1;
    return A.size() < B.size() ? -1 : A.size() > B.size() ? 1 : 0;
  }

  std::string_view Key(uint32_t I) const {
    const uint32_t Start = I ? FEnds[I - 1] : 0;
    return std::string_view(FBlock + Start, FEnds[I] - Start);
  }
  WideStringView KeyOf(size_t I) const { return (*FLinks)[I]->GetName(); }
  const char* FBlock = nullptr;
  const uint32_t* FEnds = nullptr;
  const TScannedLinks* FLinks = nullptr;
  const uint8_t* FRanks = nullptr;
  bool FWhole = false;  // every key within its prefix
};

// Where a row's values go: a table dataset being edited or appended (the table path), or a
// prepared statement whose parameters ":pN" stand for Columns[N] and ":kN" for the key values.
struct TWriter {
  TQlDatabase* Db = nullptr;
  TQlDataSet* Table = nullptr;
  TQlDataSet* Query = nullptr;
  std::vector<AnsiString> Columns;

  explicit operator bool() const { return Table || Query; }

  void Write(const AnsiString& Column, const TQlVariant& Value) {
    if (Table) {
      if (Table->State() != dsEdit && Table->State() != dsInsert) Table->Edit();
      Table->FieldByName(Column).SetValue(Value);
      return;
    }
    for (size_t I = 0; I < Columns.size(); ++I)
      if (SameName(Columns[I], Column)) Query->ParamByName("p" + std::to_string(I)).Value = Value;
  }
  void SetKeys(const std::vector<TQlVariant>& Values) {
    if (!Query) return;
    for (size_t I = 0; I < Values.size(); ++I)
      if (TQlParam* P = Query->FindParam("k" + std::to_string(I))) P->Value = Values[I];
  }
  void Apply() {
    if (Table) Db->Post(*Table);
    else if (Query) Db->ExecQuery(*Query);
  }
  void Cancel() {
    if (Table) Table->Cancel();
  }
};

// The state of one table run.
struct TRun {
  TRun(TDatabaseTableNode& ANode, TQlDatabase& ADb, TQlDatabaseTable& ATable, int AMode)
      : Node(ANode), Db(ADb), Table(ATable), Mode(AMode), Task(ScanTaskOf(ANode)) {
    Target = dynamic_cast<TDatabaseTarget*>(Node.GetTarget());
    if (TDocument* Document = Node.GetDocument()) Selected = Document->GetCurrentLanguage();
    if (Target && Target->GetNativeLanguage()) NativeCodePage = static_cast<uint32_t>(Target->GetNativeLanguage()->GetCodePage());
    if (Selected) SelectedCodePage = static_cast<uint32_t>(Selected->GetCodePage());
  }

  WideString SelectedName() const { return Selected ? Utf8ToWide(Selected->GetDisplayName()) : WideString(); }
  AnsiString SelectedId() const { return Selected ? Selected->GetId() : AnsiString(); }
  AnsiString NativeId() const {
    return Target && Target->GetNativeLanguage() ? Target->GetNativeLanguage()->GetId() : AnsiString();
  }

  // Progress moves by blocks of rows (a step per row cost more than reading the row): the bar
  // and a cancel answer at most a block late, and Summary steps what is left.
  static constexpr int RowsPerStep = 64;
  void Step() {
    ++Rows;
    if (++PendingSteps == RowsPerStep) FlushSteps();
  }
  void FlushSteps() {
    int Count = PendingSteps;
    PendingSteps = 0;
    if (!Task || !Count) return;
    // The rows counted before the scan may be fewer than those read (a count the back-end keeps
    // is an estimate, and rows may come meanwhile): the bar stops at its end, Escape still answers.
    if (Task->SubStepCount() > 0) Count = std::min(Count, std::max(Task->SubStepCount() - Task->SubStepIndex(), 0));
    if (Count) {
      Task->StepBy(Count);
      return;
    }
    Task->ProcessMessages();
    if (Task->Cancel()) throw ECancelException();
  }
  // A Build's row that finds the link an earlier row of the run was written by (keys that read
  // alike, as the scan left it out) would be written with that row's text: false, and noted.
  bool FirstWrite(const TStringLink* Link, const WideString& Key) {
    if (!Link || WrittenLinks.insert(Link).second) return true;
    LeftOutKeys.push_back(Key);
    return false;
  }

  // The keys of rows not written, each once, sorted, the first ten.
  static WideString ListKeys(std::vector<WideString>& Keys) {
    std::sort(Keys.begin(), Keys.end());
    Keys.erase(std::unique(Keys.begin(), Keys.end()), Keys.end());
    WideString List;
    for (size_t I = 0; I < Keys.size() && I < MaxRepeatedKeysNamed; ++I) List += (I ? u", '" : u"'") + Keys[I] + u"'";
    if (Keys.size() > MaxRepeatedKeysNamed) List += u", ...";
    return List;
  }

  void Summary() {
    MakeDeferredLinks();
    FlushSteps();
    if (!Task) return;
    if (!LeftOutKeys.empty())
      Task->WriteWarningFmt(res::SDbRepeatedKeysLeftOut,
                            {Utf8ToWide(Table.Name), Utf8ToWide(JoinKey(Table.GetKeyFields())), ListKeys(LeftOutKeys)});
    // A row left out is not one processed: the count says so.
    WideString Text = Format(res::SDbProcessedRows, {Rows - Keyless});
    if (Keyless) Text += Format(res::SDbKeylessRows, {Keyless});
    if (Skipped) Text += Format(res::SDbSkippedRows, {Skipped});
    if (Added) Text += Format(res::SDbAddedRows, {Added});
    if (Node.HeldSummary && Mode == 1) {
      *Node.HeldSummary += Text;
      return;
    }
    Task->Write(Text);
    Task->WriteLn();
  }

  // The text of a column in the current row: byte columns through the native code page.
  WideString Text(TQlDataSet& DataSet, const AnsiString& Column) const {
    return GetFieldWideText(DataSet, Column, NativeCodePage);
  }

  // A value ready for a column of the writer's table: byte columns take the selected language's
  // code page, every other text column Unicode.
  TQlVariant ValueFor(TQlDataSet& Shape, const AnsiString& Column, const WideString& Text) const {
    if (const TQlField* Field = Shape.FindField(Column); Field && IsByteField(Field->DataType))
      return TQlVariant(TQlBytes{WideToAnsi(Text, SelectedCodePage)});
    return TQlVariant(Text);
  }

  // The rows of a field node that held no links when the run reached it (a first scan): each
  // row's link and row are made as the row comes, the link outside the node's list, and the
  // links enter the list when the run ends or stops, in key order at once (no search for each),
  // the later rows of a repeated key dropped. That gives the same links, rows and texts as
  // making them row by row, without keeping the rows' texts until then.
  struct TDeferred {
    explicit TDeferred(TDatabaseFieldNode& ANode)
        : Node(&ANode), Checks(TLink::ExclusionChecksFor(ANode, &TStringField::StaticClass())) {}
    TDeferred(const TDeferred&) = delete;
    TDeferred& operator=(const TDeferred&) = delete;
    // Links neither placed nor dropped (a run that failed making them) go with their rows.
    ~TDeferred() {
      for (size_t I = Handled; I < Count; ++I) Node->DropScannedLink(Links[I]);
    }

    TDatabaseFieldNode* Node;
    // Nothing a row does changes what decides exclusions: it is looked at once for the node.
    const TLink::TExclusionChecks Checks;
    // The links, Count of them, in table order; those from Handled on are still outside the list.
    TScannedLinks Links;
    size_t Count = 0, Handled = 0;
    // While every key so far is a string of at most TSortedKeys::MaxIntegerDigits decimal digits
    // (the keys of most tables, integers).
    bool DigitKeys = true;

    // The link of a row with Key (not empty) and its row, with Native, as a scanned row makes
    // them; its comment is the caller's.
    TStringLink* Add(WideStringView Key, WideStringView Native, int Length) {
      Links.MakeRoom();  // before the link, so that a failure leaves nothing unowned
      TStringLink* Link = Node->NewScannedLink(Key);
      Links.push_back(Link);
      ++Count;
      Link->SetFirstNative(Native, Checks);
      Node->SetDefaultMaxChars(Length);
      return Link;
    }
    // DigitKeys kept on with Key, the key of a row about to be added.
    void NoteKey(WideStringView Key) {
      if (!DigitKeys) return;
      DigitKeys = !Key.empty() && Key.size() <= TSortedKeys::MaxIntegerDigits &&
                  std::all_of(Key.begin(), Key.end(), [](char16_t C) { return C >= u'0' && C <= u'9'; });
    }
  };

  // What a run keeps of one column of its source: the field, and from the column's first row on
  // its field node and length, and where its rows wait while the links are deferred.
  struct TColumnState {
    const TQlDataSet* Source = nullptr;
    const TQlField* Field = nullptr;
    TDatabaseFieldNode* Node = nullptr;
    TDeferred* Deferred = nullptr;
    int Length = 0;
    bool Started = false;
    bool Bytes = false;  // a column of bytes in a code page
  };

  int KeylessRow = -1;  // the last row left out for its key, said once
  int Keyless = 0;      // the rows left out for their keys

  TColumnState& StateOf(TQlDataSet& Source, const AnsiString& Name) {
    TColumnState& State = FieldNodes[Name];
    if (State.Source != &Source) {
      State.Field = &Source.FieldByName(Name);
      State.Source = &Source;
    }
    return State;
  }

  // The tagged columns of the current record in mode 0, no link wanted. Each column's name and
  // state are looked up at the first record (Names and States start empty, one per column).
  void ScanTagged(TQlDataSet& Source, const std::vector<TQlDatabaseField*>& Tagged, std::vector<AnsiString>& Names,
                  std::vector<TColumnState*>& States, TRowKey& Key, WideString& Native) {
    for (size_t C = 0; C < Tagged.size(); ++C) {
      if (!States[C]) {
        Names[C] = ColumnOf(Source, Tagged[C]->Name);
        States[C] = &StateOf(Source, Names[C]);
      }
      ScanColumn(Source, Names[C], *States[C], Key, Native, false);
    }
  }

  // ScanColumn with the row's key read only when needed: a row whose link waits keeps its key
  // and native text written straight into the blocks when they are integers or ASCII text
  // (Native is then not set; callers that want no link do not read it).
  TStringLink* ScanColumn(TQlDataSet& Source, const AnsiString& Column, TColumnState& State, TRowKey& Key,
                          WideString& Native, bool LinkWanted) {
    if (State.Deferred && !LinkWanted && !State.Bytes &&
        DeferPlain(*State.Deferred, Source, Key, Key.ValueOf(Source, *State.Field), State.Length))
      return nullptr;
    return ScanColumn(Source, Column, State, Key.Text(), Native, LinkWanted);
  }

  // The link of a column in mode 0, with its native text, the column's length and the comment.
  // Unless the caller wants the link (LinkWanted), the links of a node that held none may be
  // made later (the answer is then null).
  TStringLink* ScanColumn(TQlDataSet& Source, const AnsiString& Column, const WideString& Key, WideString& Native) {
    return ScanColumn(Source, Column, StateOf(Source, Column), Key, Native);
  }
  TStringLink* ScanColumn(TQlDataSet& Source, const AnsiString& Column, TColumnState& State, const WideString& Key,
                          WideString& Native, bool LinkWanted = true) {
    ReadFieldWideText(*State.Field, NativeCodePage, Native);
    // One field node per column and run: looked up (and sized) once.
    TDatabaseFieldNode*& FieldNode = State.Node;
    if (!State.Started) {
      State.Started = true;
      FieldNode = Node.GetFieldNode(Utf8ToWide(Column));
      State.Length = Db.GetFieldLength(*State.Field);
      State.Bytes = IsByteField(State.Field->DataType);
      if (FieldNode) {
        if (Mode == 0 && !LinkWanted && Deferring && CanDefer(Source)) State.Deferred = DeferredOf(*FieldNode);
        // Keys come in the table's order, not in name order: the node's searches compare sort keys.
        if (!State.Deferred) KeyScopes.push_back(std::make_unique<TItem::TLinkKeyScope>(*FieldNode));
      }
    }
    if (Native.empty()) return nullptr;
    if (Mode == 0 && Key.empty()) {
      // A row whose key cannot be read has no link to be found by: it is left out, said once.
      if (KeylessRow != Rows) {
        ++Keyless;
        if (Task)
          Task->WriteWarningFmt(res::SDbKeyUnreadable,
                                {Utf8ToWide(Table.Name), Utf8ToWide(JoinKey(Table.GetKeyFields())), Rows});
      }
      KeylessRow = Rows;
      return nullptr;
    }
    if (Mode != 0) {
      // The row is still in the database: it stays (or is again) in use.
      auto* Link = dynamic_cast<TStringLink*>(FieldNode->FindLink(Key, &TStringLink::StaticClass()));
      if (Link) Link->MarkUsed();
      return Link;
    }
    if (State.Deferred) {
      if (!Key.empty()) {
        Defer(*State.Deferred, Source, Key, Native, State.Length);
        return nullptr;
      }
      // A row without a key fails as it would have, after the rows before it.
      MakeDeferredLinks(true);
    }
    return MakeLink(Source, *FieldNode, Key, Native, State.Length);
  }

  // The link of Key with its native text, as a scanned row makes it.
  TStringLink* MakeLink(TQlDataSet& Source, TDatabaseFieldNode& FieldNode, const WideString& Key,
                        const WideString& Native, int Length) {
    TStringLink* Link = FieldNode.FindOrCreateStringLink(Key);
    // A row with the key of an earlier row of the run is left out: one link stands for one row.
    if (!Linked[&FieldNode].insert(Link).second) {
      NoteRepeatedKey(Key);
      return nullptr;
    }
    Link->MarkUsed();
    Link->SetNative(Native);
    FieldNode.SetDefaultMaxChars(Length);
    if (!Table.Comment.empty() && Link->GetRow()) {
      const WideString Comment = Text(Source, ColumnOf(Source, Table.Comment));
      if (!Comment.empty()) Link->GetRow()->SetComment(Comment);
    }
    return Link;
  }

  // Links are deferred while every row so far was: a comment column must be there, since a
  // missing one fails at the first row.
  bool CanDefer(TQlDataSet& Source) const { return Table.Comment.empty() || Source.FindField(Table.Comment); }

  TDeferred* DeferredOf(TDatabaseFieldNode& FieldNode) {
    for (const std::unique_ptr<TDeferred>& D : Deferred)
      if (D->Node == &FieldNode) return D.get();
    if (FieldNode.GetLinkCount() != 0) return nullptr;
    Deferred.reserve(Deferred.size() + 1);
    auto D = std::make_unique<TDeferred>(FieldNode);
    // The rows' objects are cut from runs of the pool this thread holds, without its lock, until
    // the links are placed.
    if (!Objects) Objects.emplace();
    Deferred.push_back(std::move(D));
    return Deferred.back().get();
  }

  void Defer(TDeferred& D, TQlDataSet& Source, const WideString& Key, const WideString& Native, int Length) {
    ReadComment(Source);
    D.NoteKey(Key);
    SetComment(*D.Add(Key, Native, Length));
  }
  void ReadComment(TQlDataSet& Source) {
    if (!Table.Comment.empty()) ReadFieldWideText(*Source.FindField(Table.Comment), NativeCodePage, Comment);
    else Comment.clear();
  }
  void SetComment(TStringLink& Link) const {
    if (!Comment.empty() && Link.GetRow()) Link.GetRow()->SetComment(Comment);
  }
  // Room for Size units for a row's key and native text, written in place instead of into
  // strings of their own.
  char16_t* Scratch(size_t Size) {
    if (Size > ScratchSize) {
      ScratchText = std::make_unique_for_overwrite<char16_t[]>(Size);
      ScratchSize = Size;
    }
    return ScratchText.get();
  }

  // Defer for a row whose native text (Value, of a column not of bytes) is null, empty, an
  // integer or ASCII 8-bit text, read straight from the value with its key; false (nothing
  // done) for any other row.
  [[gnu::always_inline]] bool DeferPlain(TDeferred& D, TQlDataSet& Source, TRowKey& RowKey, const TQlVariant& Value,
                                         int Length) {
    const TQlVariant* KeyValue = RowKey.Single();
    // Most rows: text keyed by a small integer, without a comment.
    const AnsiString* Native = Value.TextIf();
    const int64_t* Key = KeyValue ? KeyValue->IntegerIf() : nullptr;
    if (!Native || !Key || static_cast<uint64_t>(*Key) >= SmallIntegerLimit || !Table.Comment.empty())
      return DeferOther(D, Source, RowKey, KeyValue, Value, Length);
    static_assert(SmallIntegerUnits <= TSortedKeys::MaxIntegerDigits);
    const size_t NativeLength = Native->size();
    if (NativeLength == 0) return true;  // no native text: no link
    char16_t* Text = Scratch(SmallIntegerUnits + NativeLength);
    const size_t KeyLength = WriteSmallIntegerWide(static_cast<uint32_t>(*Key), Text);
    if (WidenAsciiPrefix(*Native, Text + KeyLength) != NativeLength) return false;
    // The key is digits: DigitKeys stays as it is.
    D.Add(WideStringView(Text, KeyLength), WideStringView(Text + KeyLength, NativeLength), Length);
    return true;
  }
  // DeferPlain for the other rows.
  [[gnu::noinline]] bool DeferOther(TDeferred& D, TQlDataSet& Source, TRowKey& RowKey, const TQlVariant* KeyValue,
                                    const TQlVariant& Value, int Length) {
    if (Value.IsNull()) return true;  // no native text: no link
    const size_t NativeRoom = Value.PlainWideBound();
    if (NativeRoom == WideString::npos) return false;
    if (NativeRoom == 0) return true;
    size_t KeyRoom = KeyValue ? KeyValue->PlainWideBound() : WideString::npos;
    if (KeyRoom == WideString::npos) KeyRoom = RowKey.Text().size();
    if (KeyRoom == 0) return false;  // an empty key fails as the plain way fails
    ReadComment(Source);
    char16_t* Text = Scratch(KeyRoom + NativeRoom);
    size_t KeyLength = KeyValue ? KeyValue->WritePlainWide(Text) : WideString::npos;
    if (KeyLength == WideString::npos) {
      const WideString& Key = RowKey.Text();
      if (Key.size() > KeyRoom) return false;
      KeyLength = Key.size();
      std::copy(Key.begin(), Key.end(), Text);
    }
    if (KeyLength == 0) return false;  // as above
    const size_t NativeLength = Value.WritePlainWide(Text + KeyLength);
    if (NativeLength == WideString::npos) return false;
    const WideStringView Key(Text, KeyLength);
    D.NoteKey(Key);
    SetComment(*D.Add(Key, WideStringView(Text + KeyLength, NativeLength), Length));
    return true;
  }

  // Makes the deferred links, and every later row of the run makes its link at once (RowsFollow:
  // rows are still to come, which must not take the links made here).
  void MakeDeferredLinks(bool RowsFollow = false) {
    Deferring = false;
    std::vector<std::unique_ptr<TDeferred>> Waiting;
    Waiting.swap(Deferred);
    std::vector<TDatabaseFieldNode*> Nodes;
    for (auto& [Name, State] : FieldNodes) {
      if (!State.Deferred) continue;
      State.Deferred = nullptr;
      Nodes.push_back(State.Node);
    }
    for (const std::unique_ptr<TDeferred>& D : Waiting) MakeLinks(*D, RowsFollow);
    Waiting.clear();
    Objects.reset();
    if (!RowsFollow) {
      ReportRepeatedKeys();
      return;
    }
    // The later rows search the links: by their keys (a key for every link, so only then).
    for (TDatabaseFieldNode* FieldNode : Nodes) KeyScopes.push_back(std::make_unique<TItem::TLinkKeyScope>(*FieldNode));
  }

  // A key that a row of the run had after an earlier one (in the node's comparison), noted once.
  void NoteRepeatedKey(WideStringView Key) {
    if (RepeatedKeySet.emplace(Key).second) RepeatedKeys.emplace_back(Key);
  }
  // The rows left out for their repeated keys, said once for the run, before its summary.
  void ReportRepeatedKeys() {
    if (RepeatedKeys.empty()) return;
    // In one order however they were found (row by row, or in key order).
    std::sort(RepeatedKeys.begin(), RepeatedKeys.end());
    WideString List;
    for (size_t I = 0; I < RepeatedKeys.size() && I < MaxRepeatedKeysNamed; ++I) {
      List += I ? u", '" : u"'";
      // A key of bytes may hold control characters: they are no line breaks of the log.
      for (const char16_t C : RepeatedKeys[I]) List += C < u' ' ? u'\uFFFD' : C;
      List += u"'";
    }
    if (RepeatedKeys.size() > MaxRepeatedKeysNamed) List += u", ...";
    if (Task)
      Task->WriteWarningFmt(res::SDbRepeatedKeys,
                            {Utf8ToWide(Table.Name), Utf8ToWide(JoinKey(Table.GetKeyFields())), List});
    RepeatedKeys.clear();
  }

  void MakeLinks(TDeferred& D, bool RowsFollow) {
    TDatabaseFieldNode& FieldNode = *D.Node;
    const size_t Count = D.Count;
    const TScannedLinks& Links = D.Links;
    // The order of the links: their collation keys, the first row of equal keys first. (A place
    // of the order keeps its top bit for a mark below.)
    bool Keyed = FieldNode.GetLinkCount() == 0 && Count < INT32_MAX;
    const bool CaseSensitive = FieldNode.IsCaseSensitive();
    // Keys of letters and digits (most keys) are ordered by the ranks of their characters, which
    // order them as their collation keys do, without making those.
    uint8_t Ranks[128];
    bool Ranked = false;
    std::optional<TSortedKeys> Sorted;
    if (Keyed && PlainSortRanks(CaseSensitive, Ranks)) {
      // Keys that are all strings of digits (digits that rank in their order) by their values.
      bool DigitsInOrder = Ranks['0'] != 0;
      for (int Digit = '1'; Digit <= '9'; ++Digit) DigitsInOrder &= Ranks[Digit - 1] < Ranks[Digit];
      if (DigitsInOrder && D.DigitKeys) {
        Sorted.emplace(Links, Count, TSortedKeys::TDigitKeys{});
        Ranked = true;
      } else {
        Sorted.emplace(Links, Count, Ranks, Ranked);
        if (!Ranked) Sorted.reset();
      }
    }
    std::string Keys;  // read by the order of collation keys while the links are placed
    std::vector<uint32_t> KeyEnds;  // key I ends where key I + 1 begins
    if (Keyed && !Ranked) {
      KeyEnds.resize(Count);
      Keys.reserve(Count * 12);
      for (size_t I = 0; I < Count && Keyed; ++I) {
        Keyed = AppendWideSortKey(Links[I]->GetName(), CaseSensitive, Keys) && Keys.size() < UINT32_MAX;
        KeyEnds[I] = static_cast<uint32_t>(Keys.size());
      }
      if (Keyed) {
        Keys.append(8, '\0');  // a prefix is read eight bytes at a time
        Sorted.emplace(Keys.data(), KeyEnds);
      }
    }
    std::unordered_set<const TStringLink*>& Made = Linked[&FieldNode];
    if (Keyed) {
      // One link per run of equal keys (the first row's, equal keys being in table order); the
      // later rows of a key are told and marked first, while every name is there to compare.
      TSortedKeys::TKeyed* Order = Sorted->Order.data();
      constexpr uint32_t Repeated = uint32_t{1} << 31;
      size_t Runs = 0;
      bool Later = false;  // the place before holds a later row of its key (marked once passed)
      for (size_t I = 0; I <= Count; ++I) {
        const bool Same = I != 0 && I < Count && Sorted->Same(I - 1, I);
        if (Later) Order[I - 1].Index |= Repeated;
        Later = Same;
        if (Same) NoteRepeatedKey(Links[Order[I].Index]->GetName());
        else Runs += I < Count;
      }
      FieldNode.ReserveLinks(Runs);
      // Nothing below fails: the links go in (a batch at a time, marking the node changed once
      // each) or with their rows.
      constexpr size_t AtOnce = 1024;
      std::array<TStringLink*, AtOnce> Batch;
      size_t InBatch = 0;
      for (size_t I = 0; I < Count; ++I) {
        TStringLink* Link = Links[Order[I].Index & ~Repeated];
        if (Order[I].Index & Repeated) {
          FieldNode.DropScannedLink(Link);
          continue;
        }
        Batch[InBatch++] = Link;
        if (InBatch == AtOnce) {
          FieldNode.PlaceScannedLinks(Batch.data(), InBatch);
          InBatch = 0;
        }
      }
      FieldNode.PlaceScannedLinks(Batch.data(), InBatch);
      D.Handled = Count;
      Sorted.reset();
      // Rows still to come find these links, and must not take them.
      if (RowsFollow)
        for (int I = 0; I < FieldNode.GetLinkCount(); ++I) Made.insert(static_cast<TStringLink*>(FieldNode.GetLink(I)));
      return;
    }
    // Without keys (or when the node has links now) the links go in the plain way, in table order.
    TItem::TLinkKeyScope Scope(FieldNode);
    WideString Key, Native, Comment;
    for (size_t I = D.Handled; I < Count; I = D.Handled) {
      TStringLink* Ours = Links[I];
      Key.assign(Ours->GetName());
      if (!FieldNode.FindLink(Key, nullptr)) {
        FieldNode.AddLink(Ours);
        D.Handled = I + 1;
        FieldNode.Changed();
        Made.insert(Ours);
        continue;
      }
      // An earlier row's link, or one the node held: this row's goes.
      TStringLink* Link = FieldNode.FindOrCreateStringLink(Key);
      if (!Made.insert(Link).second) {
        NoteRepeatedKey(Key);
        FieldNode.DropScannedLink(Ours);
        D.Handled = I + 1;
        continue;
      }
      Native = Ours->GetNative();
      Comment = Ours->GetRow() ? Ours->GetRow()->GetComment() : WideString();
      FieldNode.DropScannedLink(Ours);
      D.Handled = I + 1;
      Link->MarkUsed();
      Link->SetFirstNative(Native, D.Checks);
      if (!Comment.empty() && Link->GetRow()) Link->GetRow()->SetComment(Comment);
    }
  }

  // The text to write for a column: the translation, or the native text when the translation is
  // longer than the column.
  WideString TranslationToWrite(TStringLink* Link, const WideString& Native, int Length, const AnsiString& Column,
                                const WideString& Key) {
    const TField* Value = Link ? Link->GetTranslationValue() : nullptr;
    const WideString Text = Value && !Value->IsNull() ? Value->GetDisplayText() : WideString();
    if (Length > 0 && static_cast<int>(Text.size()) > Length) {
      if (Task) Task->WriteWarningFmt(res::SDbTooLong, {Utf8ToWide(Column), Key, SelectedName()});
      return Native;
    }
    return Text;
  }

  bool CanInsertRow(TStringLink* Link) const {
    const TField* Value = Link ? Link->GetTranslationValue() : nullptr;
    if (!Value) return false;
    return !Value->GetDisplayText().empty() || Target->IncompleteRowAction != 2;
  }

  // Writes Value (or, when it is empty, what the incomplete-row setting says); false skips the row.
  bool WriteValue(TWriter& Writer, TQlDataSet& Shape, const WideString& Value, const WideString& Native,
                  const AnsiString& Column) {
    WideString Text = Value;
    if (Text.empty()) {
      switch (Target->IncompleteRowAction) {
        case 1: break;
        case 2: return false;
        default: Text = Native; break;
      }
    }
    Writer.Write(Column, ValueFor(Shape, Column, Text));
    return true;
  }

  // Mode 0 with a rescan: the value of Column becomes each translation of the link whose language
  // code is Code, by the rescan rule.
  void ReadBack(TStringLink* Link, TQlDataSet& DataSet, const AnsiString& Column, const AnsiString& Code,
                int RescanAction) const {
    if (!Link || !Link->GetRow() || Link->GetNative().empty()) return;
    const TQlField* Field = DataSet.FindField(Column);
    if (!Field || Field->IsNull()) return;
    TRow* Row = Link->GetRow();
    for (int I = 0; I < Row->GetTranslationCount(); ++I) {
      TTranslation* Translation = Row->GetTranslation(I);
      if (!Translation->GetLanguage() || Translation->GetLanguage()->GetLanguageCode() != Code) continue;
      if (RescanAction == 1 || (RescanAction == 2 && TranslationEmpty(*Translation)))
        SetTranslationText(*Translation,
                           GetFieldWideText(DataSet, Column, static_cast<uint32_t>(Translation->GetLanguage()->GetCodePage())));
    }
  }

  TDatabaseTarget* Target = nullptr;
  TDatabaseTableNode& Node;
  TQlDatabase& Db;
  TQlDatabaseTable& Table;
  int Mode;
  TTask* Task;
  TLanguage* Selected = nullptr;
  uint32_t NativeCodePage = 0;
  uint32_t SelectedCodePage = 0;
  int Rows = 0, Skipped = 0, Added = 0;
  int PendingSteps = 0;
  std::map<AnsiString, TColumnState> FieldNodes;
  std::vector<std::unique_ptr<TItem::TLinkKeyScope>> KeyScopes;  // one per field node, for the run
  bool Deferring = true;
  std::vector<std::unique_ptr<TDeferred>> Deferred;
  std::optional<TPoolAllocateBatch> Objects;  // while links are deferred
  std::unique_ptr<char16_t[]> ScratchText;     // Scratch
  size_t ScratchSize = 0;
  // The links that rows of the run made or found one by one, by field node (a run that makes
  // links in key order finds the repeated keys by that order).
  std::map<const TDatabaseFieldNode*, std::unordered_set<const TStringLink*>> Linked;
  static constexpr size_t MaxRepeatedKeysNamed = 10;
  std::unordered_set<const TStringLink*> WrittenLinks;  // a Build's links written in the run
  std::vector<WideString> LeftOutKeys;                  // a Build's rows left out by FirstWrite
  std::vector<WideString> RepeatedKeys;
  std::unordered_set<WideString> RepeatedKeySet;
  WideString Comment;
};

// The database layer's messages name what to mend: they are logged as they stand, without the
// name of their exception class in front.
void LogDatabaseFailure(TTask* Task, const Exception& E) {
  if (!Task || dynamic_cast<const ECancelException*>(&E)) return;
  Task->WriteErrorFmt(u"%s", {E.Message()});
}

// Access files are read through a driver that does not write: a write is refused before it connects.
void RefuseAccessWrite(TQlDatabase& Db) {
  const AnsiString AccessFile = AccessFileOf(Db.GetDatabaseType(), Db.GetDatabaseName());
  if (!AccessFile.empty()) throw QlDBException(Format(::ql::res::SAccessReadOnly, {Utf8ToWide(AccessFile)}));
}

void SetKeyFromDatabase(TQlDatabase& Db, TQlDatabaseTable& Table) {
  const AnsiString Key = Db.GetKeyFields(Table.Name);
  // A folder of tables says what stands beside the table that gives it no key.
  auto* Folder = Key.empty() && Db.IsConnected() ? dynamic_cast<TQlTableFolderEngine*>(Db.GetProvider().GetConnection()) : nullptr;
  if (const AnsiString Reason = Folder ? Folder->NoKeyReason(Table.Name) : AnsiString(); !Reason.empty())
    throw QlDBException(Format(res::SDbNoKeyBecause, {Utf8ToWide(Table.Name), Utf8ToWide(Reason)}));
  if (Key.empty())
    throw QlDBException(
        Format(Db.GetDatabaseType() == dtDbase ? res::SDbNoKeyDbase : res::SDbNoKey, {Utf8ToWide(Table.Name)}));
  // The key list splits at blanks too (Access names such as "Asset No" have them): such a name
  // goes in double quotes, a quote in it doubled.
  AnsiString Quoted;
  size_t Start = 0;
  while (Start <= Key.size()) {
    const size_t End = std::min(Key.find(';', Start), Key.size());
    const AnsiString Name = Key.substr(Start, End - Start);
    if (Start > 0) Quoted += ';';
    if (std::any_of(Name.begin(), Name.end(), [](char C) { return (C >= 1 && C <= ' ') || C == '"'; })) {
      Quoted += '"';
      for (char C : Name) Quoted += C == '"' ? AnsiString("\"\"") : AnsiString(1, C);
      Quoted += '"';
    } else {
      Quoted += Name;
    }
    Start = End + 1;
  }
  Table.SetKey(Quoted);
}

bool TablePath(TQlDatabase& Db, TDatabaseTableNode& Node) { return Db.UsesTables() || Node.UsesTableDataset; }

// Does a row with these key values exist in the finder (a table dataset, or a prepared query)?
bool RowExists(TQlDatabase& Db, TQlDataSet& Finder, const std::vector<TQlVariant>& Keys, const AnsiString& KeyList) {
  if (Finder.Kind() == TQlDataSet::dkTable) return Finder.Locate(KeyList, Keys, true);
  Finder.Close();
  Db.SetParams(Finder, Keys);
  Db.OpenDataSet(Finder);
  const bool Found = !Finder.IsEmpty();
  Finder.Close();
  return Found;
}

// A new row in the inserter holding the source row's values of the inserter's columns.
void InsertCopiedRow(TQlDataSet& Source, TWriter& Inserter) {
  if (Inserter.Table) {
    Inserter.Table->Append();
    for (const AnsiString& Name : Inserter.Table->FieldNames())
      if (const TQlField* Field = Source.FindField(Name)) Inserter.Table->FieldByName(Name).SetValue(Field->Value());
    return;
  }
  for (size_t I = 0; I < Inserter.Columns.size(); ++I) {
    const TQlField* Field = Source.FindField(Inserter.Columns[I]);
    Inserter.Query->ParamByName("p" + std::to_string(I)).Value = Field ? Field->Value() : TQlVariant();
  }
}

}  // namespace

// ---- the target ------------------------------------------------------------------------------------

bool TDatabaseTarget::PrepareScan(int Mode, int& StepCount) {
  StepCount = 0;
  TQlDatabase& Db = GetDatabase();
  try {
    if (Mode == 1) RefuseAccessWrite(Db);
    Db.Connect();
    if (!Db.IsConnected()) {
      Db.Disconnect();
      return false;
    }
    for (int I = 0; I < GetTableCount(); ++I) {
      const TQlDatabaseTable* Table = GetTable(I);
      if (Table->Method != 1 && Table->Method != 2 && Table->Method != 4) continue;
      // A table that cannot be read is reported by its own run; the others still scan.
      try {
        StepCount += CountTableRows(Db, Table->Name);
      } catch (const Exception&) {
      }
    }
  } catch (const QlDBException& E) {
    // Not connected: the scan driver says the scan was cancelled, after the reason.
    Db.Disconnect();
    LogDatabaseFailure(ScanTaskOf(*this), E);
    return false;
  } catch (...) {
    Db.Disconnect();
    throw;
  }
  // A folder of Paradox or dBase tables reads every table as it connects: the connection that
  // counted the rows stays for the scan that follows (Scan connects only when not connected, and
  // closes the connection as it ends).
  if (!(Db.GetProviderKind() == pkBde && Db.GetDatabaseType() != dtBde)) Db.Disconnect();
  return true;
}

void TDatabaseTarget::Scan(int Mode) {
  // A write looks at the rows it writes only: it must not leave the others unused.
  if (Mode == 1)
    for (int I = 0; I < GetNodeCount(); ++I)
      if (auto* Node = dynamic_cast<TDatabaseTableNode*>(GetNode(I))) Node->KeepUsed();
  if (GetTableCount() == 0) return;
  TTask* Task = ScanTaskOf(*this);
  TQlDatabase& Db = GetDatabase();
  if (Mode == 1) RefuseAccessWrite(Db);
  TDocument* Document = GetDocument();
  TLanguage* Selected = Document ? Document->GetCurrentLanguage() : nullptr;
  std::unique_ptr<TQlDatabase> Copy;
  auto Finish = [&] {
    // Paradox and dBase tables are written back as the connection closes: a table that cannot
    // be is reported like a table that failed on the way.
    try {
      Db.Disconnect();
    } catch (const QlDBException& E) {
      LogDatabaseFailure(Task, E);
      if (Task) Task->WriteLn(res::SDbInterrupted);
    }
    if (Copy) Copy->Disconnect();
  };
  try {
    if (Mode == 1 && HasLocalizedCopyTables()) {
      Copy = CreateLocalizedDatabase();
      std::error_code Error;
      if (Copy->GetFileName().empty() || !std::filesystem::exists(ToSystemPath(WideToUtf8(Copy->GetFileName())), Error))
        throw Exception(res::SDbCopyFailed);
      Copy->Connect();
    }
    Db.Connect();
    // Paradox and dBase tables are rewritten whole by each write: a build writes each table back
    // once, when the connection closes.
    const bool Deferring = Mode == 1 && Db.IsConnected() && Db.GetProviderKind() == pkBde && Db.GetDatabaseType() != dtBde;
    if (Deferring) Db.GetProvider().GetConnection()->DeferWrites(true);
    if (Db.IsConnected()) {
      if (Mode == 1 && Task) {
        const WideString Language = Selected ? Utf8ToWide(Selected->GetDisplayName()) : WideString();
        if (Copy) Task->WriteCreating(Db.GetDisplayName(), Copy->GetDisplayName(), false, Language);
        else Task->WriteLnFmt(res::SDbUpdatingVersion, {Language, Db.GetDisplayName()});
      }
      for (int I = 0; I < GetTableCount(); ++I) {
        TQlDatabaseTable& Table = *GetTable(I);
        auto* Node = dynamic_cast<TDatabaseTableNode*>(GetTableNode(Utf8ToWide(Table.Name)));
        if (!Node) continue;
        if (Mode == 0 && Task) Task->WriteScanning(Utf8ToWide(Table.Name), true);
        // What the table's reading took on trust (a code page its header does not name) is said once.
        if (auto* Folder = Task ? dynamic_cast<TQlTableFolderEngine*>(Db.GetProvider().GetConnection()) : nullptr)
          if (const AnsiString Note = Folder->ReadingNote(Table.Name); !Note.empty())
            Task->WriteWarningFmt(res::SDbReadingNote, {Utf8ToWide(Table.Name), Utf8ToWide(Note)});
        WideString Held;
        struct THold {
          TDatabaseTableNode& Node;
          ~THold() { Node.HeldSummary = nullptr; }
        } Hold{*Node};
        Node->HeldSummary = Deferring ? &Held : nullptr;
        try {
          switch (Table.Method) {
            case 1: Node->ProcessColumnsPerLanguage(Mode, Db, RescanAction, Table); break;
            case 2:
              Node->ProcessTablePerLanguage(Mode, Db, Table);
              if (Mode == 0 && RescanAction != 0) Node->ReadLanguageTables(Db, Table, RescanAction);
              break;
            case 3:
              Node->ProcessRowsPerLanguage(Mode, Db, Table);
              if (Mode == 0 && RescanAction != 0) Node->ReadLanguageRows(Db, Table, RescanAction);
              break;
            case 4: Node->ProcessLocalizedCopy(Mode, Db, Table, Mode == 1 ? Copy.get() : nullptr); break;
            default: break;
          }
          // The table is written back now: what refuses it is said, and its summary only when it was written.
          if (Deferring) {
            Db.GetProvider().GetConnection()->Drain();
            if (!Held.empty() && Task) {
              Task->Write(Held);
              Task->WriteLn();
            }
          }
        } catch (const Exception& E) {
          LogDatabaseFailure(Task, E);
          if (Task) Task->WriteLn(res::SDbInterrupted);
        }
      }
    }
  } catch (...) {
    Finish();
    throw;
  }
  Finish();
}

std::unique_ptr<TQlDatabase> TDatabaseTarget::CreateLocalizedDatabase() {
  TQlDatabase& Db = GetDatabase();
  TDocument* Document = GetDocument();
  TLanguage* Selected = Document ? Document->GetCurrentLanguage() : nullptr;
  const AnsiString Source = WideToUtf8(Db.GetDatabaseName());
  const AnsiString Localized = TLocalizedFile::BuildLocalizedFileName(Source, Selected, "all", true, {}, {}, {}, {},
                                                                      lfcQuillory, lfkDirectory);
  auto Copy = QlCreate<TQlDatabase>();
  Copy->CreateConnection(Db.GetDatabaseType(), Db.GetProtocol(), Utf8ToWide(Localized), Db.GetAddress(),
                         Db.GetUserName(), Db.GetPassword(), Db.GetSchema(), false);
  const WideString From = Db.GetFileName();
  const WideString To = Copy->GetFileName();
  if (From.empty() || To.empty()) return Copy;
  const std::filesystem::path Target = ToSystemPath(WideToUtf8(To));
  std::error_code Error;
  std::filesystem::create_directories(Target.parent_path(), Error);
  std::filesystem::copy_file(ToSystemPath(WideToUtf8(From)), Target, std::filesystem::copy_options::overwrite_existing,
                             Error);
  return Copy;
}

// ---- the table node --------------------------------------------------------------------------------

TDatabaseFieldNode* TDatabaseTableNode::GetFieldNode(const WideString& Name) {
  if (TNode* Node = FindNode(Name, &TDatabaseFieldNode::StaticClass(), false)) {
    Node->MarkUsed();
    return static_cast<TDatabaseFieldNode*>(Node);
  }
  auto Node = QlCreate<TDatabaseFieldNode>();
  Node->SetName(Name);
  TDatabaseFieldNode* Result = Node.get();
  Node->SetParent(this);
  Node.release();  // owned by the table node now
  return Result;
}

void TDatabaseTableNode::MarkAllUsed() {
  MarkUsed();
  for (int I = 0; I < GetNodeCount(); ++I) {
    TNode* Field = GetNode(I);
    Field->MarkUsed();
    for (int L = 0; L < Field->GetLinkCount(); ++L) Field->GetLink(L)->MarkUsed();
  }
}

void TDatabaseTableNode::KeepUsed() {
  if (GetStatus() != rsUnused) MarkUsed();
  for (int I = 0; I < GetNodeCount(); ++I) {
    TNode* Field = GetNode(I);
    if (Field->GetStatus() != rsUnused) Field->MarkUsed();
    for (int L = 0; L < Field->GetLinkCount(); ++L) {
      TLink* Link = Field->GetLink(L);
      if (!Link->GetRow() || Link->GetRow()->GetStatus() != rsUnused) Link->MarkUsed();
    }
  }
}

namespace {

// Methods 2 and 3 write through a finder, an inserter and an updater of one table.
struct TRowWriters {
  std::unique_ptr<TQlDataSet> Table, Finder, Insert, Update;
  TWriter Inserter, Updater;
  AnsiString KeyList;
};

void PrepareRowWriters(TQlDatabase& Db, TRowWriters& W, bool UseTable, const AnsiString& TableName,
                       const std::vector<AnsiString>& Keys, const std::vector<AnsiString>& Tagged,
                       const AnsiString& LangId) {
  W.Table = OpenTable(Db, TableName, !UseTable);
  const AnsiString Catalog = W.Table->CatalogTableName();
  const std::vector<AnsiString> KeyColumns = ColumnsOf(*W.Table, Keys);
  W.KeyList = JoinKey(KeyColumns);
  W.Inserter.Db = W.Updater.Db = &Db;
  if (UseTable) {
    W.Inserter.Table = W.Updater.Table = W.Table.get();
    return;
  }
  const std::vector<AnsiString> Fields = W.Table->FieldNames();
  W.Finder = Db.CreateQuery(BuildSelectSql(Db, Catalog, KeyColumns, LangId), true);
  W.Insert = Db.CreateQuery(BuildInsertSql(Db, Catalog, Fields), true);
  W.Inserter.Query = W.Insert.get();
  W.Inserter.Columns = Fields;
  const std::vector<AnsiString> Columns = ColumnsOf(*W.Table, Tagged);
  if (!Columns.empty()) {
    W.Update = Db.CreateQuery(BuildUpdateSql(Db, Catalog, Columns, KeyColumns), true);
    W.Updater.Query = W.Update.get();
    W.Updater.Columns = Columns;
  }
}

// One source row written into the row writers: the tagged columns into the existing row, or into
// a copy of the source row when none exists. WrittenKeys are the key values of the written row.
void WriteRow(TRun& Run, TRowWriters& W, TQlDataSet& Source, const std::vector<TQlDatabaseField*>& Tagged,
              const std::vector<TQlVariant>& FindKeys, const std::vector<TQlVariant>& WrittenKeys,
              const std::vector<AnsiString>& KeyColumns, const WideString& Key) {
  TQlDatabase& Db = Run.Db;
  bool Exists = RowExists(Db, W.Inserter.Table ? *W.Table : *W.Finder, FindKeys, W.KeyList);
  TWriter* Writer = nullptr;
  bool Inserted = false;
  for (TQlDatabaseField* Column : Tagged) {
    const AnsiString Name = ColumnOf(Source, Column->Name);
    WideString Native;
    TStringLink* Link = Run.ScanColumn(Source, Name, Key, Native);
    if (!Run.FirstWrite(Link, Key)) {
      if (Writer) Writer->Cancel();
      if (Inserted) --Run.Added;
      return;
    }
    if (!Writer) {
      if (Exists) {
        Writer = &W.Updater;
      } else if (Run.CanInsertRow(Link)) {
        InsertCopiedRow(Source, W.Inserter);
        Writer = &W.Inserter;
        Inserted = Exists = true;
        ++Run.Added;
      } else {
        ++Run.Skipped;
        return;
      }
    }
    const int Length = Db.GetFieldLength(Source.FieldByName(Name));
    const WideString Value = Native.empty() ? Native : Run.TranslationToWrite(Link, Native, Length, Name, Key);
    if (!Run.WriteValue(*Writer, *W.Table, Value, Native, ColumnOf(*W.Table, Column->Name))) {
      Writer->Cancel();
      ++Run.Skipped;
      if (Inserted) --Run.Added;
      return;
    }
  }
  if (!Writer || !*Writer) return;
  if (Inserted) {
    // The copied row takes the key of the written row.
    for (size_t I = 0; I < KeyColumns.size(); ++I) Writer->Write(KeyColumns[I], WrittenKeys[I]);
  } else {
    Writer->SetKeys(WrittenKeys);
  }
  Writer->Apply();
}



// The key columns of a method-3 table with the language-id column among them: rows of the
// languages share every other key value, so without it a write would hit the native row.
std::vector<AnsiString> LanguageRowKeys(TQlDataSet& Source, TQlDatabaseTable& Table, size_t& LangIndex) {
  std::vector<AnsiString> Keys = ColumnsOf(Source, Table.GetKeyFields());
  const AnsiString LangId = ColumnOf(Source, Table.LangId);
  auto It = std::find_if(Keys.begin(), Keys.end(), [&](const AnsiString& K) { return SameName(K, LangId); });
  if (It == Keys.end()) It = Keys.insert(Keys.end(), LangId);
  LangIndex = static_cast<size_t>(It - Keys.begin());
  return Keys;
}

// The rows of one language: the language-id column equal to Id without regard to case.
std::unique_ptr<TQlDataSet> LanguageRows(TQlDatabase& Db, TQlDataSet& Shape, const AnsiString& LangId,
                                         const AnsiString& Id, bool ForwardOnly = false) {
  auto Query = Db.CreateQuery("SELECT * FROM " + Quote(Db, Shape.CatalogTableName()) + " WHERE UPPER(" +
                                  Quote(Db, LangId) + ")=UPPER(:id)",
                              false);
  Query->ForwardOnly = ForwardOnly;
  Db.SetParamByName(*Query, "id", {TQlVariant(Id)});
  Db.OpenDataSet(*Query);
  return Query;
}


// The run of one method over a table, in the one shape all four share (RunMethod): Open readies
// the source rows and what the method writes through, or answers false where the table ends
// before its rows (no summary then); Row takes the current source row, its key read; Finish says
// what the run left behind.
struct TMethodRun {
  TMethodRun(TDatabaseTableNode& Node, TQlDatabase& Db, TQlDatabaseTable& Table, int Mode) : Run(Node, Db, Table, Mode) {}

  TRun Run;
  std::unique_ptr<TQlDataSet> Source;
  std::vector<AnsiString> Keys;
  WideString Native;  // the native text of the column last read
  void Finish() {}
};

template <class TMethod>
void RunMethod(TMethod& Method) {
  TRun& Run = Method.Run;
  if (!Method.Open()) return;
  TRowKey RowKey(*Method.Source, Method.Keys, HexKeyBytes(Run.Db));
  // A run that stops still makes the links of the rows it read.
  try {
    for (Method.Source->First(); !Method.Source->Eof(); Method.Source->Next()) {
      Run.Step();
      RowKey.Read();
      Method.Row(RowKey);
    }
  } catch (...) {
    Run.MakeDeferredLinks();
    throw;
  }
  Method.Finish();
  Run.Summary();
}

// Method 1: one translation column per language.
struct TColumnsPerLanguage : TMethodRun {
  TColumnsPerLanguage(TDatabaseTableNode& Node, TQlDatabase& Db, TQlDatabaseTable& Table, int Mode, int ARescanAction)
      : TMethodRun(Node, Db, Table, Mode), RescanAction(ARescanAction) {}

  bool Open() {
    TQlDatabase& Db = Run.Db;
    TQlDatabaseTable& Table = Run.Table;
    SetKeyFromDatabase(Db, Table);
    // Read forward first: a Build opens the table again below, to write it, and two copies of
    // the table's rows would be held at once.
    Source = OpenTable(Db, Table.Name, true, true);
    Localizable = Columns(Table, false, true);
    Keys = ColumnsOf(*Source, Table.GetKeyFields());
    Writer.Db = &Db;
    if (Run.Mode == 1) {
      for (TQlDatabaseField* Column : Localizable) {
        const TQlDatabaseObject* LanguageColumn = Column->FindByLang(Run.SelectedId());
        if (!LanguageColumn) {
          if (Run.Task)
            Run.Task->WriteWarningFmt(res::SDbNoLanguageColumn,
                                      {Run.SelectedName(), Utf8ToWide(Column->Name), Utf8ToWide(Table.Name)});
          Run.Node.MarkAllUsed();
          return false;
        }
        LanguageColumns.push_back(LanguageColumn);
      }
      Run.Node.UsesTableDataset = AnyBlob(*Source, Localizable);
      // A row is written by its key: where rows share one (a dBase index may be unique and its
      // table not), one row's text would go into the others, and those rows are not written.
      Repeated = RepeatedKeyTexts(Db, Source->CatalogTableName(), Keys);
      // The rows are read while the table is written: held, not read forward.
      Source.reset();
      if (TablePath(Db, Run.Node)) {
        Source = OpenTable(Db, Table.Name, false);
        Writer.Table = Source.get();
      } else {
        Source = OpenTable(Db, Table.Name, true);
        for (const TQlDatabaseObject* Column : LanguageColumns) Writer.Columns.push_back(ColumnOf(*Source, Column->Name));
        if (!Writer.Columns.empty()) {
          Update = Db.CreateQuery(BuildUpdateSql(Db, Source->CatalogTableName(), Writer.Columns, Keys), true);
          Writer.Query = Update.get();
        }
      }
      if (Run.Task) Run.Task->WriteLnFmt(res::SDbUpdatingColumns, {Utf8ToWide(Table.Name)});
    }
    // Each column is found in the table at its first row, as a per-row look-up would find it.
    ColumnNames.resize(Localizable.size());
    States.assign(Localizable.size(), nullptr);
    return true;
  }

  void Row(TRowKey& RowKey) {
    const int Mode = Run.Mode;
    if (Mode == 1) {
      RowKey.Values();  // before the row is written
      RowKey.Text();
    }
    bool Skip = false;
    for (size_t C = 0; C < Localizable.size() && !Skip; ++C) {
      if (!States[C]) {
        ColumnNames[C] = ColumnOf(*Source, Localizable[C]->Name);
        States[C] = &Run.StateOf(*Source, ColumnNames[C]);
      }
      const AnsiString& Column = ColumnNames[C];
      TStringLink* Link = Run.ScanColumn(*Source, Column, *States[C], RowKey, Native, RescanAction != 0);
      // A row that found the link of an earlier row (keys that read alike, as the scan left it
      // out) would be written with that row's text.
      if (Mode == 1 && !Run.FirstWrite(Link, RowKey.Text())) {
        Skip = true;
        break;
      }
      if (Mode == 0) {
        if (RescanAction != 0 && Link && Link->GetRow()) ReadBack(*Link, *Localizable[C]);
        continue;
      }
      const AnsiString Target = ColumnOf(*Source, LanguageColumns[C]->Name);
      const int Length = Run.Db.GetFieldLength(Source->FieldByName(Column));
      const WideString Value =
          Native.empty() ? Native : Run.TranslationToWrite(Link, Native, Length, Column, RowKey.Text());
      if (!Run.WriteValue(Writer, *Source, Value, Native, Target)) {
        Skip = true;
        ++Run.Skipped;
      }
    }
    if (Mode != 1 || !Writer) return;
    if (!Skip && !Repeated.empty() && Repeated.count(RowKey.Text())) {
      if (NotWritten.empty() || NotWritten.back() != RowKey.Text()) NotWritten.push_back(RowKey.Text());
      Skip = true;
    }
    if (Skip) {
      Writer.Cancel();
      return;
    }
    Writer.SetKeys(RowKey.Values());
    Writer.Apply();
  }

  // The translations of a column's row read back from its language columns.
  void ReadBack(TStringLink& Link, const TQlDatabaseField& Column) {
    TRow* Row = Link.GetRow();
    for (int T = 0; T < Row->GetTranslationCount(); ++T) {
      TLanguage* Language = Row->GetTranslation(T)->GetLanguage();
      if (!Language) continue;
      if (const TQlDatabaseObject* LanguageColumn = Column.FindByLang(Language->GetLanguageCode()))
        Run.ReadBack(&Link, *Source, ColumnOf(*Source, LanguageColumn->Name), Language->GetLanguageCode(), RescanAction);
    }
  }

  void Finish() {
    if (!NotWritten.empty() && Run.Task)
      Run.Task->WriteWarningFmt(res::SDbRepeatedKeysNotWritten, {Utf8ToWide(Run.Table.Name),
                                                                 Utf8ToWide(JoinKey(Run.Table.GetKeyFields())),
                                                                 TRun::ListKeys(NotWritten)});
  }

  int RescanAction;
  std::vector<TQlDatabaseField*> Localizable;
  TWriter Writer;
  std::unique_ptr<TQlDataSet> Update;
  std::unordered_set<WideString> Repeated;  // keys rows share, not written by the update
  std::vector<WideString> NotWritten;
  std::vector<const TQlDatabaseObject*> LanguageColumns;
  std::vector<AnsiString> ColumnNames;
  std::vector<TRun::TColumnState*> States;
};

// Methods 2 and 3: the tagged columns, written through a finder, an inserter and an updater.
struct TTaggedRun : TMethodRun {
  using TMethodRun::TMethodRun;

  // The table's tagged columns; each is found in the source at its first row.
  void TagColumns() {
    Tagged = Columns(Run.Table, true, false);
    ColumnNames.resize(Tagged.size());
    States.assign(Tagged.size(), nullptr);
  }
  // The writers of WriteTable (Shape: the table that shows which columns are blobs), and the log line.
  void PrepareWriters(TQlDataSet& Shape, const AnsiString& WriteTable, const AnsiString& LangId, const WideString& Line) {
    Run.Node.UsesTableDataset = AnyBlob(Shape, Tagged);
    std::vector<AnsiString> Names;
    for (const TQlDatabaseField* F : Tagged) Names.push_back(F->Name);
    PrepareRowWriters(Run.Db, W, TablePath(Run.Db, Run.Node), WriteTable, Keys, Names, LangId);
    if (Run.Task) Run.Task->WriteLn(Line);
  }
  // Mode 0: the row's tagged columns, no link wanted.
  void Scan(TRowKey& RowKey) { Run.ScanTagged(*Source, Tagged, ColumnNames, States, RowKey, Native); }

  std::vector<TQlDatabaseField*> Tagged;
  TRowWriters W;
  std::vector<AnsiString> ColumnNames;
  std::vector<TRun::TColumnState*> States;
};

// Method 2: one translation table per language.
struct TTablePerLanguage : TTaggedRun {
  using TTaggedRun::TTaggedRun;

  bool Open() {
    TQlDatabase& Db = Run.Db;
    TQlDatabaseTable& Table = Run.Table;
    const TQlDatabaseObject* LanguageTable = nullptr;
    if (Run.Mode == 1) {
      LanguageTable = Table.FindByLang(Run.SelectedId());
      if (!dynamic_cast<const TQlDatabaseTable*>(LanguageTable)) {
        if (Run.Task)
          Run.Task->WriteWarningFmt(res::SDbNoLanguageTable, {Run.SelectedName(), Utf8ToWide(Table.Name)});
        Run.Node.MarkAllUsed();
        return false;
      }
    }
    Source = OpenTable(Db, Table.Name, true, Run.Mode == 0);
    SetKeyFromDatabase(Db, Table);
    Keys = ColumnsOf(*Source, Table.GetKeyFields());
    TagColumns();
    if (Run.Mode == 1)
      PrepareWriters(*Source, LanguageTable->Name, {},
                     Format(res::SDbUpdatingTable, {Utf8ToWide(LanguageTable->Name), Utf8ToWide(Table.Name)}));
    return true;
  }

  void Row(TRowKey& RowKey) {
    if (Run.Mode != 1) return Scan(RowKey);
    const WideString& Key = RowKey.Text();
    const std::vector<TQlVariant>& KeyValues = RowKey.Values();
    WriteRow(Run, W, *Source, Tagged, KeyValues, KeyValues, ColumnsOf(*W.Table, Keys), Key);
  }
};

// Method 3: one row per language, told apart by the language-id column.
struct TRowsPerLanguage : TTaggedRun {
  using TTaggedRun::TTaggedRun;

  bool Open() {
    TQlDatabase& Db = Run.Db;
    TQlDatabaseTable& Table = Run.Table;
    const AnsiString NativeId = Run.NativeId();
    TargetId = Run.SelectedId();
    Shape = OpenTable(Db, Table.Name, true);
    SetKeyFromDatabase(Db, Table);
    Keys = LanguageRowKeys(*Shape, Table, LangIndex);
    const AnsiString LangId = Keys[LangIndex];
    Source = LanguageRows(Db, *Shape, LangId, NativeId, Run.Mode == 0);
    TagColumns();
    if (Run.Mode == 1) PrepareWriters(*Shape, Table.Name, LangId, Format(res::SDbUpdatingRows, {Utf8ToWide(Table.Name)}));
    return true;
  }

  void Row(TRowKey& RowKey) {
    if (Run.Mode != 1) return Scan(RowKey);
    const WideString& Key = RowKey.Text();
    std::vector<TQlVariant> Written = RowKey.Values();
    Written[LangIndex] = TQlVariant(TargetId);
    const int Position = Source->RecNo();
    WriteRow(Run, W, *Source, Tagged, Written, Written, Keys, Key);
    Source->SetRecNo(Position);
  }

  std::unique_ptr<TQlDataSet> Shape;  // the whole table, whose rows of one language are the source
  size_t LangIndex = 0;               // of the language-id column among the keys
  AnsiString TargetId;
};

// Method 4: every column of a file database, written into its localized copy.
struct TLocalizedCopy : TMethodRun {
  TLocalizedCopy(TDatabaseTableNode& Node, TQlDatabase& Db, TQlDatabaseTable& Table, int Mode, TQlDatabase* ACopy)
      : TMethodRun(Node, Db, Table, Mode), Copy(ACopy) {}

  bool Open() {
    TQlDatabase& Db = Run.Db;
    TQlDatabaseTable& Table = Run.Table;
    Source = OpenTable(Db, Table.Name, true, Run.Mode == 0);
    SetKeyFromDatabase(Db, Table);
    Keys = ColumnsOf(*Source, Table.GetKeyFields());
    for (int I = 0; I < Table.GetItemCount(); ++I) Items.push_back(ColumnOf(*Source, Table.GetItem(I)->Name));
    if (Run.Mode == 1) {
      if (!Copy) return false;
      std::vector<TQlDatabaseField*> Fields = Columns(Table, false, false);
      Run.Node.UsesTableDataset = AnyBlob(*Source, Fields);
      CopyTable = OpenTable(*Copy, Table.Name, false);
      if (Run.Task) Run.Task->WriteLnFmt(res::SDbUpdatingCopy, {Utf8ToWide(Table.Name)});
    }
    KeyList = JoinKey(Keys);
    States.assign(Items.size(), nullptr);
    return true;
  }

  void Row(TRowKey& RowKey) {
    const int Mode = Run.Mode;
    if (Mode == 1) {
      RowKey.Text();
      if (!CopyTable->Locate(KeyList, RowKey.Values(), false)) return;
    }
    bool LeftOut = false;
    for (size_t C = 0; C < Items.size() && !LeftOut; ++C) {
      const AnsiString& Column = Items[C];
      if (!States[C]) States[C] = &Run.StateOf(*Source, Column);
      TStringLink* Link = Run.ScanColumn(*Source, Column, *States[C], RowKey, Native, Mode == 1);
      if (Mode != 1) continue;
      if (!Run.FirstWrite(Link, RowKey.Text())) {
        if (CopyTable->State() == dsEdit) CopyTable->Cancel();
        LeftOut = true;
        continue;
      }
      TQlVariant Value;
      if (!Native.empty()) {
        const int Length = Run.Db.GetFieldLength(Source->FieldByName(Column));
        // An untranslated column keeps its native text in the copy rather than going blank.
        WideString Text = Run.TranslationToWrite(Link, Native, Length, Column, RowKey.Text());
        if (Text.empty()) Text = Native;
        Value = Run.ValueFor(*CopyTable, Column, Text);
      } else if (!Source->FieldByName(Column).IsNull()) {
        Value = TQlVariant(Native);
      }
      if (CopyTable->State() != dsEdit) CopyTable->Edit();
      CopyTable->FieldByName(Column).SetValue(Value);
    }
    if (Mode == 1 && !LeftOut) {
      try {
        Copy->Post(*CopyTable);
      } catch (...) {
        CopyTable->Cancel();
        throw;
      }
    }
  }

  TQlDatabase* Copy;
  std::vector<AnsiString> Items;
  std::unique_ptr<TQlDataSet> CopyTable;
  AnsiString KeyList;
  std::vector<TRun::TColumnState*> States;
};

}  // namespace

void TDatabaseTableNode::ProcessColumnsPerLanguage(int Mode, TQlDatabase& Db, int RescanAction,
                                                   TQlDatabaseTable& Table) {
  TColumnsPerLanguage Method(*this, Db, Table, Mode, RescanAction);
  RunMethod(Method);
}

void TDatabaseTableNode::ProcessTablePerLanguage(int Mode, TQlDatabase& Db, TQlDatabaseTable& Table) {
  TTablePerLanguage Method(*this, Db, Table, Mode);
  RunMethod(Method);
}

void TDatabaseTableNode::ProcessRowsPerLanguage(int Mode, TQlDatabase& Db, TQlDatabaseTable& Table) {
  TRowsPerLanguage Method(*this, Db, Table, Mode);
  RunMethod(Method);
}

void TDatabaseTableNode::ProcessLocalizedCopy(int Mode, TQlDatabase& Db, TQlDatabaseTable& Table, TQlDatabase* Copy) {
  TLocalizedCopy Method(*this, Db, Table, Mode, Copy);
  RunMethod(Method);
}

void TDatabaseTableNode::ReadLanguageTables(TQlDatabase& Db, TQlDatabaseTable& Table, int RescanAction) {
  TDocument* Document = GetDocument();
  if (!Document) return;
  const std::vector<TQlDatabaseField*> Tagged = Columns(Table, true, false);
  for (int L = 0; L < Document->GetLanguageCount(); ++L) {
    const AnsiString Code = Document->GetLanguage(L)->GetLanguageCode();
    const auto* LanguageTable = dynamic_cast<const TQlDatabaseTable*>(Table.FindByLang(Code));
    if (!LanguageTable) continue;
    TRun Run(*this, Db, Table, 0);
    if (Run.Task) Run.Task->WriteLnFmt(res::SDbScanningTable, {Utf8ToWide(LanguageTable->Name)});
    std::unique_ptr<TQlDataSet> Rows = OpenTable(Db, LanguageTable->Name, true, true);
    const std::vector<AnsiString> Keys = ColumnsOf(*Rows, Table.GetKeyFields());
    for (Rows->First(); !Rows->Eof(); Rows->Next()) {
      Run.Step();
      const WideString Key = KeyToText(Rows->FieldValues(Keys), HexKeyBytes(Db));
      for (TQlDatabaseField* Column : Tagged) {
        TDatabaseFieldNode* FieldNode = GetFieldNode(Utf8ToWide(Column->Name));
        auto* Link = dynamic_cast<TStringLink*>(FieldNode->FindLink(Key, &TStringLink::StaticClass()));
        if (const TQlField* Field = Rows->FindField(Column->Name))
          Run.ReadBack(Link, *Rows, Field->FieldName, LanguageTable->Lang, RescanAction);
      }
    }
    Run.Summary();
  }
}

void TDatabaseTableNode::ReadLanguageRows(TQlDatabase& Db, TQlDatabaseTable& Table, int RescanAction) {
  TDocument* Document = GetDocument();
  if (!Document) return;
  TRun Native(*this, Db, Table, 0);
  std::unique_ptr<TQlDataSet> Shape = OpenTable(Db, Table.Name, true);
  size_t LangIndex = 0;
  const std::vector<AnsiString> Keys = LanguageRowKeys(*Shape, Table, LangIndex);
  // The native id as the table stores it, whatever its letter case.
  TQlVariant StoredNativeId(Native.NativeId());
  if (!Native.NativeId().empty()) {
    auto Stored = LanguageRows(Db, *Shape, Keys[LangIndex], Native.NativeId());
    if (!Stored->IsEmpty()) StoredNativeId = Stored->FieldByName(Keys[LangIndex]).Value();
  }
  const std::vector<TQlDatabaseField*> Tagged = Columns(Table, true, false);
  for (int L = 0; L < Document->GetLanguageCount(); ++L) {
    TLanguage* Language = Document->GetLanguage(L);
    const AnsiString Id = Language->GetId();
    if (Id.empty()) continue;
    TRun Run(*this, Db, Table, 0);
    if (Run.Task)
      Run.Task->WriteLnFmt(res::SDbScanningRows, {Utf8ToWide(Table.Name), Utf8ToWide(Language->GetDisplayName())});
    auto Rows = LanguageRows(Db, *Shape, Keys[LangIndex], Id, true);
    for (Rows->First(); !Rows->Eof(); Rows->Next()) {
      Run.Step();
      std::vector<TQlVariant> KeyValues = Rows->FieldValues(Keys);
      KeyValues[LangIndex] = StoredNativeId;
      const WideString Key = KeyToText(KeyValues, HexKeyBytes(Db));
      for (TQlDatabaseField* Column : Tagged) {
        TDatabaseFieldNode* FieldNode = GetFieldNode(Utf8ToWide(Column->Name));
        auto* Link = dynamic_cast<TStringLink*>(FieldNode->FindLink(Key, &TStringLink::StaticClass()));
        Run.ReadBack(Link, *Rows, ColumnOf(*Rows, Column->Name), Language->GetLanguageCode(), RescanAction);
      }
    }
    Run.Summary();
  }
}

}  // namespace ql
