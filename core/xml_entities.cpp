#include "core/xml_entities.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <filesystem>
#include <memory>

#include "core/code_pages.h"
#include "core/core_strings.h"
#include "core/debug_log.h"
#include "core/file_utils.h"
#include "core/format.h"
#include "core/ql_lists.h"
#include "core/str_utils.h"
#include "core/task.h"
#include "core/text_file.h"
#include "core/text_primitives.h"
#include "core/xml_tag.h"

#if QL_HAVE_CURL
// The calls go through a table bound at the first download: the option macros' type checks
// would take the table's member for the function.
#define CURL_DISABLE_TYPECHECK 1
#include <curl/curl.h>

#include "platform/client_library.h"
#endif

namespace ql {

namespace {

std::atomic<bool> GAllowExternal{false};

// External documents one table may load; a DTD that includes itself stops here.
constexpr int MaxExternalLoads = 256;

inline bool StartsWith(WideStringView S, size_t Pos, WideStringView Prefix) {
  return Pos <= S.size() && S.size() - Pos >= Prefix.size() && S.compare(Pos, Prefix.size(), Prefix) == 0;
}

void SkipSpaces(WideStringView S, size_t& Pos) {
  while (Pos < S.size() && IsXmlSpace(S[Pos])) ++Pos;
}

// A quoted literal at Pos (white space before and after it skipped), as ReadLiteral reads it,
// moving Pos past it instead of cutting the text; empty when no quote stands there.
WideString LiteralAt(WideStringView S, size_t& Pos) {
  SkipSpaces(S, Pos);
  if (Pos >= S.size() || (S[Pos] != u'"' && S[Pos] != u'\'')) return {};
  const WideChar Quote = S[Pos++];
  const size_t End = S.find(Quote, Pos);
  WideString Literal(S.substr(Pos, End == WideStringView::npos ? WideStringView::npos : End - Pos));
  Pos = End == WideStringView::npos ? S.size() : End + 1;
  SkipSpaces(S, Pos);
  return Literal;
}

// The folder part of a stored path (up to its last separator), "" when it has none.
WideString FolderOf(WideStringView Path) {
  const size_t P = Path.find_last_of(u"\\/");
  return P == WideStringView::npos ? WideString() : WideString(Path.substr(0, P));
}

bool EndsWithDtd(WideStringView Name) {
  return Name.size() >= 4 && SameTextAscii(Name.substr(Name.size() - 4), u".dtd");
}

// The five special characters as bits of one word (all lie below 64).
constexpr uint64_t SpecialMask =
    (uint64_t(1) << '&') | (uint64_t(1) << '\'') | (uint64_t(1) << '"') | (uint64_t(1) << '<') | (uint64_t(1) << '>');

// Letters and digits of an entity name are tested on the low 8 bits of each character.
bool IsRefStart(WideChar C) {
  const uint8_t B = uint8_t(C & 0xFF);
  return (B >= 'A' && B <= 'Z') || (B >= 'a' && B <= 'z') || B == '_';
}
bool IsRefChar(WideChar C) {
  const uint8_t B = uint8_t(C & 0xFF);
  return IsRefStart(C) || (B >= '0' && B <= '9') || B == '-' || B == '.' || B == ':';
}

// True when Text at Pos (just after an "&") reads as "name;".
bool IsEntityReferenceAt(WideStringView Text, size_t Pos) {
  if (Pos >= Text.size() || !IsRefStart(Text[Pos])) return false;
  for (size_t I = Pos + 1; I < Text.size(); ++I) {
    if (Text[I] == u';') return true;
    if (!IsRefChar(Text[I])) return false;
  }
  return false;
}

void AppendDecimal(WideString& Out, uint32_t Code) {
  char16_t Digits[12];
  int N = 0;
  do {
    Digits[N++] = char16_t(u'0' + Code % 10);
    Code /= 10;
  } while (Code);
  while (N) Out += Digits[--N];
}

void AppendCharRef(WideString& Out, uint32_t Code) {
  Out += u"&#";
  AppendDecimal(Out, Code);
  Out += u';';
}

void AppendForm(WideString& Out, int Index, uint8_t Form) {
  const WideChar C = XmlSpecialChars[Index];
  switch (Form) {
    case xfDecimal:
      AppendCharRef(Out, C);
      break;
    case xfHexadecimal: {
      static const char16_t Hex[] = u"0123456789ABCDEF";
      Out += u"&#x";
      Out += Hex[(C >> 4) & 15];
      Out += Hex[C & 15];
      Out += u';';
      break;
    }
    case xfNamed:
      Out += u'&';
      Out += XmlSpecialNames[Index];
      Out += u';';
      break;
    default:
      Out += C;
  }
}

// The next ";" at or after a position, each part of the text searched once: a text of many
// "&" and no ";" would otherwise be searched to its end at every "&".
class TSemicolons {
 public:
  explicit TSemicolons(WideStringView Text) : FText(Text) {}
  size_t Next(size_t From) {
    if (!FKnown || (FNext != WideStringView::npos && FNext < From)) {
      // A plain loop: the ";" of a reference stands a few characters on.
      const WideChar* const T = FText.data();
      const size_t N = FText.size();
      size_t I = From;
      while (I < N && T[I] != u';') ++I;
      FNext = I < N ? I : WideStringView::npos;
      FKnown = true;
    }
    return FNext;
  }

 private:
  WideStringView FText;
  size_t FNext = WideStringView::npos;
  bool FKnown = false;
};

// The entity named Name when it is the predefined one Find looks at first (the first five of
// Items), else nullptr: Find's own first step, compared in place, as texts are full of them.
TQlXmlEntity* LeadingMatch(const std::vector<std::unique_ptr<TQlXmlEntity>>& Items, WideStringView Name) {
  // Told apart by length and first letter, as Find does: "amp", "apos", "quot", "gt", "lt".
  size_t Head;
  switch (Name.size()) {
    case 2:
      if (Name[0] == u'g') Head = 3;
      else if (Name[0] == u'l') Head = 4;
      else return nullptr;
      break;
    case 3: Head = 0; break;
    case 4:
      if (Name[0] == u'a') Head = 1;
      else if (Name[0] == u'q') Head = 2;
      else return nullptr;
      break;
    default: return nullptr;
  }
  if (Head >= Items.size()) return nullptr;
  const WideString& S = Items[Head]->Name;
  if (S.size() != Name.size()) return nullptr;
  for (size_t K = 0; K < S.size(); ++K)
    if (S[K] != Name[K]) return nullptr;
  return Items[Head].get();
}

// The value of C as a digit of a decimal or hexadecimal reference, or -1.
inline int DigitValue(WideChar C, bool Hex) {
  if (C >= u'0' && C <= u'9') return C - u'0';
  if (Hex && C >= u'a' && C <= u'f') return C - u'a' + 10;
  if (Hex && C >= u'A' && C <= u'F') return C - u'A' + 10;
  return -1;
}

// Digits of a character reference; EConvertError as the number parser gives it. A reference
// without ";" runs to the end of its text, which may be megabytes long: the message quotes its
// start only.
uint32_t ParseCharCode(WideStringView Digits, bool Hex) {
  auto Fail = [&]() -> uint32_t {
    constexpr size_t Quoted = 64;
    WideString Shown(Hex ? u"$" : u"");
    Shown += Digits.substr(0, Quoted);
    if (Digits.size() > Quoted) Shown += u"...";
    WideString Reference(Hex ? u"&#x" : u"&#");
    Reference += Digits.substr(0, Quoted);
    Reference += Digits.size() > Quoted ? u"..." : u";";
    throw EXmlCharacterReference(Format(res::SInvalidIntegerValue, {Shown}), Reference);
  };
  if (Digits.empty()) return Fail();
  uint32_t Code = 0;
  for (WideChar C : Digits) {
    const int D = DigitValue(C, Hex);
    if (D < 0) return Fail();
    Code = Code * (Hex ? 16 : 10) + static_cast<uint32_t>(D);
    if (Code > 0x10FFFF) return Fail();
  }
  return Code;
}

}  // namespace

bool XmlExternalDocumentsAllowed() { return GAllowExternal.load(std::memory_order_relaxed); }
void SetXmlExternalDocumentsAllowed(bool Value) { GAllowExternal.store(Value, std::memory_order_relaxed); }

uint8_t HighestXmlForm(uint8_t FormSet) {
  // By the bits of the decimal, hexadecimal and named forms (the plain one never outranks).
  static constexpr uint8_t Highest[16] = {xfPlain, xfPlain, xfDecimal, xfDecimal, xfHexadecimal, xfHexadecimal,
                                          xfHexadecimal, xfHexadecimal, xfNamed, xfNamed, xfNamed, xfNamed,
                                          xfNamed, xfNamed, xfNamed, xfNamed};
  return Highest[FormSet & 15];
}

// ---- TQlXmlEntity ----

void TQlXmlEntity::Assign(const TQlObject& Source) {
  TQlObject::Assign(Source);
  if (const auto* S = dynamic_cast<const TQlXmlEntity*>(&Source)) {
    Name = S->Name;
    Value = S->Value;
    Used = S->Used;
    Kind = S->Kind;
  }
}

bool TQlXmlEntity::Equals(const TQlObject& Obj) const {
  const auto* O = dynamic_cast<const TQlXmlEntity*>(&Obj);
  return O && &O->ClassType() == &ClassType() && O->Name == Name && O->Value == Value && O->Used == Used;
}

int TQlXmlEntity::Compare(const TQlObject& Obj) const {
  const auto* O = dynamic_cast<const TQlXmlEntity*>(&Obj);
  if (!O) return 0;
  const int C = Name.compare(O->Name);
  return C < 0 ? -1 : C > 0 ? 1 : 0;
}

// ---- TQlXmlEntities ----

TQlXmlEntities::TQlXmlEntities() : AllowExternalDocuments(XmlExternalDocumentsAllowed()) { AddPredefined(); }
TQlXmlEntities::~TQlXmlEntities() = default;

void TQlXmlEntities::AddPredefined() {
  for (int I = 0; I < XmlSpecialCount; ++I)
    Add(std::make_unique<TQlXmlEntity>(XmlSpecialNames[I], WideString(1, XmlSpecialChars[I]), xekPredefined));
}

void TQlXmlEntities::Clear() {
  FItems.clear();
  FParameterEntities.clear();
  FIndex.clear();
  FParameterIndex.clear();
  AddPredefined();
  OutputForms = {xfNamed, xfPlain, xfPlain, xfNamed, xfNamed};
  FormsSeen = {};
  ExpandedChars = 0;
  FLoadDepth = 0;
}

void TQlXmlEntities::ThrowIndexError(int Index) {
  throw EListError(Format(u"%s (%d)", {WideStringView(res::SListIndexError), Index}));
}

void TQlXmlEntities::Add(std::unique_ptr<TQlXmlEntity> Entity) {
  // Of two declarations of one name the first counts, as XML wants.
  FIndex.try_emplace(Entity->Name, Entity.get());
  FItems.push_back(std::move(Entity));
  Sorted = false;
}

TQlXmlEntity* TQlXmlEntities::AddNew(WideStringView Name, WideStringView Value, uint8_t Kind) {
  auto E = std::make_unique<TQlXmlEntity>(WideString(Name), WideString(Value), Kind);
  TQlXmlEntity* R = E.get();
  Add(std::move(E));
  return R;
}

TQlXmlEntity* TQlXmlEntities::Find(WideStringView Name) {
  // The first entities of the list are the predefined ones, which texts use most: looked at
  // first, in the order they were added, they give what the index gives.
  // Told apart by length and first letter, so a text full of them costs no hashing.
  int Head = -1;
  switch (Name.size()) {
    case 2: Head = Name[0] == u'g' ? 3 : Name[0] == u'l' ? 4 : -1; break;
    case 3: Head = 0; break;
    case 4: Head = Name[0] == u'a' ? 1 : Name[0] == u'q' ? 2 : -1; break;
    default: break;
  }
  if (Head >= 0 && size_t(Head) < FItems.size() && WideStringView(FItems[size_t(Head)]->Name) == Name)
    return FItems[size_t(Head)].get();
  const auto It = FIndex.find(Name);
  return It != FIndex.end() ? It->second : nullptr;
}

TQlXmlEntity* TQlXmlEntities::FindParameterEntity(WideStringView Name) const {
  const auto It = FParameterIndex.find(Name);
  return It != FParameterIndex.end() ? It->second : nullptr;
}

void TQlXmlEntities::CountExpansion(size_t Chars) {
  ExpandedChars += Chars;
  if (ExpandedChars > ExpansionLimit)
    throw XMLException(Format(res::SXmlExpansionLimit, {static_cast<long long>(ExpansionLimit)}));
}

namespace {

// Texts up to this long are tried the usual way first (see DecodeUsual).
constexpr size_t UsualTextUnits = TQlXmlEntities::ShortTextUnits;

// The entity of the predefined one at Head, when it is still as it was made (its name Lit, its
// kind, its one character): its references are then written here without more ado.
template <size_t L>
TQlXmlEntity* UsualEntity(const TQlXmlEntities& Table, int Head, const char16_t (&Lit)[L]) {
  if (Head >= Table.Count()) return nullptr;
  TQlXmlEntity* const E = Table.GetItem(Head);
  const WideString& S = E->Name;
  // A name of constant length: compared in place, unit by unit, not by a call.
  if (S.size() != L - 1) return nullptr;
  for (size_t K = 0; K + 1 < L; ++K)
    if (S[K] != Lit[K]) return nullptr;
  return E->Kind == xekPredefined && E->Value.size() == 1 ? E : nullptr;
}

// Decode with predefined entities of a short text that holds only what texts mostly hold: plain
// characters, the special characters as themselves, references of the predefined entities as
// they were made, and well-formed character references. Anything else returns NotUsual, having
// done nothing that the general way does not do alike (forms met, entities used), so that it
// starts over from the beginning. The decoded text goes to Out, with room for the text's length:
// nothing makes it longer (a reference gives one unit for at least four, or two for at least
// nine). Its length is returned.
constexpr size_t NotUsual = TQlXmlEntities::NotShort;
size_t DecodeUsual(TQlXmlEntities& Table, WideStringView Text, WideChar* const Out) {
  const WideChar* const T = Text.data();
  const size_t N = Text.size();
  WideChar* W = Out;
  size_t I = 0;
  TQlXmlEntity* Known[XmlSpecialCount] = {};
  for (;;) {
    {
      // Copied up to the next special (W never passes I, so the room is there).
      const size_t K = CopyUntilAny<u'&', u'\'', u'"', u'<', u'>'>(T + I, N - I, W);
      W += K;
      I += K;
    }
    while (I < N && !(T[I] < 64 && ((SpecialMask >> T[I]) & 1))) *W++ = T[I++];
    if (I >= N) break;
    const WideChar C = T[I];
    if (C != u'&') {
      Table.RecordForm(XmlSpecialIndex(C), xfPlain);
      *W++ = C;
      ++I;
      continue;
    }
    if (N - I < 4) return NotUsual;  // "&lt;" is the shortest
    const WideChar* const R = T + I + 1;
    const size_t Left = N - I - 1;
    if (R[0] == u'#') {
      const bool Hex = R[1] == u'x';
      const size_t First = I + (Hex ? 3 : 2);
      size_t K = First;
      uint32_t Code = 0;
      if (Hex) {
        for (; K < N; ++K) {
          const int V = DigitValue(T[K], true);
          if (V < 0) break;
          Code = Code * 16 + static_cast<uint32_t>(V);
          if (Code > 0x10FFFF) return NotUsual;
        }
      } else {
        for (; K < N; ++K) {
          const uint32_t V = static_cast<uint32_t>(T[K]) - u'0';
          if (V > 9) break;
          Code = Code * 10 + V;
          if (Code > 0x10FFFF) return NotUsual;
        }
      }
      if (K == First || K >= N || T[K] != u';') return NotUsual;
      if (Code > 0xFFFF) {
        const uint32_t V = Code - 0x10000;
        *W++ = WideChar(0xD800 + (V >> 10));
        *W++ = WideChar(0xDC00 + (V & 0x3FF));
      } else {
        *W++ = WideChar(Code);
        const int Index = XmlSpecialIndex(WideChar(Code));
        if (Index >= 0) Table.RecordForm(Index, Hex ? xfHexadecimal : xfDecimal);
      }
      I = K + 1;
      continue;
    }
    // The entity named, looked at once per text (a caller may rename or change it).
    size_t Len;
    TQlXmlEntity* E;
    switch (R[0]) {
      case u'a':
        if (R[1] == u'm' && R[2] == u'p' && Left > 3 && R[3] == u';') {
          Len = 3;
          E = Known[0] ? Known[0] : (Known[0] = UsualEntity(Table, 0, u"amp"));
        } else if (R[1] == u'p' && Left > 4 && R[2] == u'o' && R[3] == u's' && R[4] == u';') {
          Len = 4;
          E = Known[1] ? Known[1] : (Known[1] = UsualEntity(Table, 1, u"apos"));
        } else {
          return NotUsual;
        }
        break;
      case u'q':
        if (Left > 4 && R[1] == u'u' && R[2] == u'o' && R[3] == u't' && R[4] == u';') {
          Len = 4;
          E = Known[2] ? Known[2] : (Known[2] = UsualEntity(Table, 2, u"quot"));
        } else {
          return NotUsual;
        }
        break;
      case u'g':
        if (R[1] != u't' || R[2] != u';') return NotUsual;
        Len = 2;
        E = Known[3] ? Known[3] : (Known[3] = UsualEntity(Table, 3, u"gt"));
        break;
      case u'l':
        if (R[1] != u't' || R[2] != u';') return NotUsual;
        Len = 2;
        E = Known[4] ? Known[4] : (Known[4] = UsualEntity(Table, 4, u"lt"));
        break;
      default:
        return NotUsual;
    }
    if (!E) return NotUsual;
    const WideChar V = E->Value[0];
    *W++ = V;
    E->Used = true;
    const int Index = XmlSpecialIndex(V);
    if (Index >= 0) Table.RecordForm(Index, xfNamed);
    I += 2 + Len;
  }
  return static_cast<size_t>(W - Out);
}

}  // namespace

WideString TQlXmlEntities::Decode(WideStringView Text, TQlXmlEntityKinds Kinds) {
  WideString Result;
  DecodeInto(Text, Kinds, Result);
  return Result;
}

size_t TQlXmlEntities::DecodeShortInto(WideStringView Text, WideChar* Out) {
  return Text.size() <= UsualTextUnits ? DecodeUsual(*this, Text, Out) : NotUsual;
}

void TQlXmlEntities::DecodeInto(WideStringView Text, TQlXmlEntityKinds Kinds, WideString& Result) {
  if (Kinds == 0) {
    Result.assign(Text.data(), Text.size());
    return;
  }
  if (Kinds == XmlExpandPredefined && Text.size() <= UsualTextUnits) {
    WideChar Out[UsualTextUnits];
    if (const size_t N = DecodeUsual(*this, Text, Out); N != NotUsual) {
      Result.assign(Out, N);
      return;
    }
  }
  // Written into a buffer that is never filled first (a string's filling is a loop over its
  // units unless the compiler happens to inline it as a memset): a short text on the stack, a
  // longer one on the heap, then copied once.
  // Result is written only at the end: Text may be a piece of it.
  WideChar Small[256];
  TQlUnitBlock Heap;
  const size_t Length = DecodeCore(Text, Kinds, Small, std::size(Small), Heap);
  // Not assign: its general case (a source inside the string) costs more than the copy.
  Result.clear();
  Result.append(Heap ? Heap.get() : Small, Length);
}

void TQlXmlEntities::DecodeToBlock(WideStringView Text, TQlXmlEntityKinds Kinds, TQlUnitBlock& Out, size_t& Length) {
  // Decoded into room kept from text to text, then copied into a block of the text's own size:
  // a holder that keeps the block keeps none of the room the references gave back. A text of
  // many pages is handed over in the room itself (new room is made for the next one): such texts
  // are few, so the room they keep adds little, and a copy would be one more pass over each.
  if (FDecodeRoomUnits < Text.size()) {
    FDecodeRoom.reset();
    FDecodeRoom = NewUnitBlock(UnitBlockHead + Text.size());
    FDecodeRoomUnits = Text.size();
  }
  TQlUnitBlock Grown;  // an entity value longer than its reference made the text longer
  Length = DecodeCore(Text, Kinds, FDecodeRoom.get() + UnitBlockHead, FDecodeRoomUnits, Grown);
  HandOverDecoded(Length, Grown, Out);
}

void TQlXmlEntities::HandOverDecoded(size_t Length, TQlUnitBlock& Grown, TQlUnitBlock& Out) {
  constexpr size_t HandedOver = 32768;
  if (!Grown && Length >= HandedOver) {
    Out = std::move(FDecodeRoom);
    FDecodeRoomUnits = 0;
    return;
  }
  Out = NewUnitBlock(Length + UnitBlockHead);
  std::char_traits<WideChar>::copy(Out.get() + UnitBlockHead, Grown ? Grown.get() : FDecodeRoom.get() + UnitBlockHead,
                                   Length);
}

size_t TQlXmlEntities::DecodeToBlockUntilLt(WideStringView Text, TQlUnitBlock& Out, size_t& Length) {
  if (FDecodeRoomUnits < Text.size()) {
    FDecodeRoom.reset();
    FDecodeRoom = NewUnitBlock(UnitBlockHead + Text.size());
    FDecodeRoomUnits = Text.size();
  }
  TQlUnitBlock Grown;  // never made: only the general way makes a text longer, and it stops
  size_t Lt = NoLt;
  Length = DecodeCore(Text, XmlExpandPredefined, FDecodeRoom.get() + UnitBlockHead, FDecodeRoomUnits, Grown, &Lt);
  if (Lt == NoLt) return NoLt;
  HandOverDecoded(Length, Grown, Out);
  return Lt;
}

namespace {

// The four units after an "&" as one word, told from the names "amp;", "lt;" and "gt;" at once:
// the index of the predefined entity (0, 4 and 3), or XmlSpecialCount for any other units.
static_assert(std::endian::native == std::endian::little, "units read as one word, the first lowest");
constexpr uint64_t UnitsWord(const char16_t (&Name)[5], size_t Units) {
  uint64_t W = 0;
  for (size_t K = 0; K < Units; ++K) W |= uint64_t(Name[K]) << (16 * K);
  return W;
}
[[gnu::always_inline]] inline size_t UsualHead(const WideChar* AfterAmpersand) {
  constexpr uint64_t Three = (uint64_t(1) << 48) - 1;
  constexpr uint64_t Amp = UnitsWord(u"amp;", 4), Lt = UnitsWord(u"lt; ", 3), Gt = UnitsWord(u"gt; ", 3);
  uint64_t After;
  std::memcpy(&After, AfterAmpersand, sizeof After);
  return After == Amp ? 0 : (After & Three) == Lt ? 4 : (After & Three) == Gt ? 3 : XmlSpecialCount;
}

// The units of T from I on copied to W (room up to RoomEnd) while the stop after each run is a
// usual reference whose head Taken holds, written as the character of Values; I and W are left
// at the first other stop, or the end. Out of line, with its few values in registers: long texts
// hold such a reference every few dozen units.
[[gnu::noinline]] void CopyTakingUsual(const WideChar* const T, const size_t N, size_t& At, WideChar*& Out,
                                       const WideChar* const RoomEnd, const unsigned Taken, const WideChar* const Values) {
  size_t I = At;
  WideChar* W = Out;
  for (;;) {
    const size_t K = CopyUntilXmlSpecial(T + I, std::min(N - I, static_cast<size_t>(RoomEnd - W)), W);
    W += K;
    I += K;
    if (N - I <= 4 || T[I] != u'&') break;
    const size_t Head = UsualHead(T + I + 1);
    if (Head >= XmlSpecialCount || !(Taken >> Head & 1)) break;
    *W++ = Values[Head];
    I += Head ? 4 : 5;
  }
  At = I;
  Out = W;
}

}  // namespace

size_t TQlXmlEntities::DecodeCore(WideStringView Text, TQlXmlEntityKinds Kinds, WideChar* Small, size_t SmallUnits,
                                  TQlUnitBlock& Heap, size_t* const UntilLt) {
  const bool Predefined = Kinds & XmlExpandPredefined;
  const bool CharRefs = Kinds & (XmlExpandPredefined | XmlExpandCharRefs);
  // Character references alone (an entity value being declared): names are not looked up, so a
  // value may refer to an entity declared after it.
  const bool Names = Kinds & XmlExpandAll;
  TSemicolons Semis(Text);
  const WideChar* const T = Text.data();
  const size_t N = Text.size();
  // Written through a pointer: nothing but an entity value longer than its reference makes the
  // text longer (a character reference gives at most two units for at least three), so the
  // room left always covers what is left of the input.
  WideChar* Base = Small;
  size_t Room = SmallUnits;
  size_t Capacity = Room;
  if (N > Room) {
    Heap = NewUnitBlock(N);
    Base = Heap.get();
    Room = Capacity = N;
  }
  WideChar* W = Base;
  const uint64_t Stops = Predefined ? SpecialMask : uint64_t(1) << '&';
  // The predefined entities still as they were made, by head (see below).
  TQlXmlEntity* Usual[XmlSpecialCount] = {};
  unsigned Looked = 0;
  // Those taken in this text already, and their characters: taking one again writes only that.
  unsigned Taken = 0;
  WideChar TakenValue[XmlSpecialCount] = {};
  size_t I = 0;
  // The predefined entity of Head still as it was made, referred to by Len units after the "&"
  // at I: its character written, I moved past the ";".
  const auto TakeUsual = [&](size_t Head, size_t Len) {
    if (!(Looked >> Head & 1)) {
      Looked |= 1u << Head;
      TQlXmlEntity* const P = Head < FItems.size() ? FItems[Head].get() : nullptr;
      Usual[Head] =
          P && P->Name == XmlSpecialNames[Head] && P->Kind == xekPredefined && P->Value.size() == 1 ? P : nullptr;
    }
    TQlXmlEntity* const P = Usual[Head];
    if (!P) return false;
    const WideChar V = P->Value[0];
    *W++ = V;
    P->Used = true;
    const int Index = XmlSpecialIndex(V);
    if (Index >= 0) RecordForm(Index, xfNamed);
    I += 2 + Len;
    Taken |= 1u << Head;
    TakenValue[Head] = V;
    return true;
  };
  while (I < N) {
    {
      // Copied while input and room both last, then the write position moves up to the first
      // stop only.
      const size_t Count = std::min(N - I, static_cast<size_t>(Base + Room - W));
      const size_t K = Predefined ? CopyUntilXmlSpecial(T + I, Count, W) : CopyUntilAny<u'&'>(T + I, Count, W);
      W += K;
      I += K;
    }
    // The references long texts are full of, taken before anything else is looked at.
    if (Predefined && Names && N - I > 4 && T[I] == u'&') {
      const size_t Head = UsualHead(T + I + 1);
      if (Head < XmlSpecialCount && TakeUsual(Head, Head ? 2 : 3)) {
        // The copy goes on while the next stop is one of these taken already.
        CopyTakingUsual(T, N, I, W, Base + Room, Taken, TakenValue);
        continue;
      }
    }
    // Ordinary characters are copied as they are scanned: the runs between references are
    // mostly a few characters, shorter than a call of memcpy costs.
    while (I < N) {
      const WideChar C = T[I];
      if (C < 64 && ((Stops >> C) & 1)) break;
      *W++ = C;
      ++I;
    }
    if (I >= N) break;
    const WideChar C = T[I];
    if (C != u'&') {
      if (C == u'<' && UntilLt) {
        *UntilLt = I;
        return static_cast<size_t>(W - Base);
      }
      RecordForm(XmlSpecialIndex(C), xfPlain);
      *W++ = C;
      ++I;
      continue;
    }
    // A reference as texts mostly hold it (a predefined name or a character reference, then
    // ";"): taken in place. Anything else, failures included, goes the general way below.
    TQlXmlEntity* E = nullptr;
    size_t After = 0;
    if (I + 2 < N) {
      const WideChar C1 = T[I + 1];
      if (C1 == u'#') {
        if (CharRefs) {
          const bool Hex = T[I + 2] == u'x';
          const size_t First = I + (Hex ? 3 : 2);
          size_t K = First;
          uint32_t Code = 0;
          if (Hex) {
            for (; K < N; ++K) {
              const int V = DigitValue(T[K], true);
              if (V < 0) break;
              Code = Code * 16 + static_cast<uint32_t>(V);
              if (Code > 0x10FFFF) break;
            }
          } else {
            for (; K < N; ++K) {
              const uint32_t V = static_cast<uint32_t>(T[K]) - u'0';
              if (V > 9) break;
              Code = Code * 10 + V;
              if (Code > 0x10FFFF) break;
            }
          }
          if (K > First && K < N && T[K] == u';' && Code <= 0x10FFFF) {
            if (Code > 0xFFFF) {
              const uint32_t V = Code - 0x10000;
              *W++ = WideChar(0xD800 + (V >> 10));
              *W++ = WideChar(0xDC00 + (V & 0x3FF));
            } else {
              *W++ = WideChar(Code);
              const int Index = XmlSpecialIndex(WideChar(Code));
              if (Index >= 0 && Predefined) RecordForm(Index, Hex ? xfHexadecimal : xfDecimal);
            }
            I = K + 1;
            continue;
          }
        }
      } else if (Names) {
        // "amp", "apos", "quot", "gt", "lt": the entity LeadingMatch would give, while it
        // still bears its own name.
        const WideChar* const R = T + I + 1;
        const size_t Left = N - I - 1;
        size_t Head = XmlSpecialCount, Len = 0;
        switch (C1) {
          case u'a':
            if (Left > 3 && R[1] == u'm' && R[2] == u'p' && R[3] == u';')
              Head = 0, Len = 3;
            else if (Left > 4 && R[1] == u'p' && R[2] == u'o' && R[3] == u's' && R[4] == u';')
              Head = 1, Len = 4;
            break;
          case u'q':
            if (Left > 4 && R[1] == u'u' && R[2] == u'o' && R[3] == u't' && R[4] == u';') Head = 2, Len = 4;
            break;
          case u'g':
            if (Left > 2 && R[1] == u't' && R[2] == u';') Head = 3, Len = 2;
            break;
          case u'l':
            if (Left > 2 && R[1] == u't' && R[2] == u';') Head = 4, Len = 2;
            break;
          default:
            break;
        }
        // The predefined entity as it was made, looked at once per text: its character written
        // here.
        if (Predefined && Head < XmlSpecialCount && TakeUsual(Head, Len)) continue;
        if (Head < FItems.size()) {
          TQlXmlEntity* const P = FItems[Head].get();
          const WideString& Name = P->Name;
          bool Bears = Name.size() == Len;  // a few units: compared here, not by a call
          for (size_t K = 0; Bears && K < Len; ++K) Bears = Name[K] == R[K];
          if (Bears) {  // given another value or kind, or not expanded: the general way below
            E = P;
            After = I + 2 + Len;
          }
        }
      }
    }
    if (UntilLt) return 0;  // the end of the text is not known: its names neither
    if (!E) {
      // A reference: the name runs to the next ";" (consumed) or to the end of the text.
      const size_t NameStart = I + 1;
      const size_t Semi = Semis.Next(NameStart);
      const size_t NameEnd = Semi == WideStringView::npos ? N : Semi;
      const WideStringView Name(T + NameStart, NameEnd - NameStart);
      After = Semi == WideStringView::npos ? N : Semi + 1;
      if (Name.size() >= 2 && Name[0] == u'#') {
        if (!CharRefs) {
          *W++ = u'&';
          ++I;
          continue;
        }
        const bool Hex = Name[1] == u'x';
        const uint32_t Code = ParseCharCode(Name.substr(Hex ? 2 : 1), Hex);
        if (Code > 0xFFFF) {
          const uint32_t V = Code - 0x10000;
          *W++ = WideChar(0xD800 + (V >> 10));
          *W++ = WideChar(0xDC00 + (V & 0x3FF));
        } else {
          *W++ = WideChar(Code);
          const int Index = XmlSpecialIndex(WideChar(Code));
          if (Index >= 0 && Predefined) RecordForm(Index, Hex ? xfHexadecimal : xfDecimal);
        }
        I = After;
        continue;
      }
      if (Names) {
        E = LeadingMatch(FItems, Name);
        if (!E) E = Find(Name);
      }
      if (!E && Names) throw XMLException(Format(res::SXmlUnknownEntity, {Name}));
    }
    if (!E || !(Kinds & (1u << E->Kind))) {
      *W++ = u'&';
      ++I;
      continue;
    }
    if (E->Kind != xekPredefined) CountExpansion(E->Value.size());
    const size_t V = E->Value.size();
    if (V > After - I) {
      Room += V - (After - I);
      if (Room > Capacity) {
        // Doubled, so that many long values cost a copy of the text only now and then.
        const size_t Used = static_cast<size_t>(W - Base);
        Capacity = std::max(Room, 2 * Capacity);
        TQlUnitBlock Grown = NewUnitBlock(Capacity);
        std::char_traits<WideChar>::copy(Grown.get(), Base, Used);
        Heap = std::move(Grown);
        Base = Heap.get();
        W = Base + Used;
      }
    }
    if (V == 1)
      *W++ = E->Value[0];
    else if (V > 0) {
      std::char_traits<WideChar>::copy(W, E->Value.data(), V);
      W += V;
    }
    E->Used = true;
    if (E->Kind == xekPredefined && V == 1) {
      const int Index = XmlSpecialIndex(E->Value[0]);
      if (Index >= 0) RecordForm(Index, xfNamed);
    }
    I = After;
  }
  return static_cast<size_t>(W - Base);
}

bool TQlXmlEntities::WouldReplace(WideStringView Text, TQlXmlEntityKinds Kinds) {
  if (Kinds == 0) return false;
  // Predefined entities and character references change the text as soon as one stands there.
  if (Kinds & (XmlExpandPredefined | XmlExpandCharRefs)) return true;
  // Internal and external ones only: every "&" in turn, as Decode meets them.
  const bool Names = Kinds & XmlExpandAll;
  TSemicolons Semis(Text);
  const size_t N = Text.size();
  for (size_t I = Text.find(u'&'); I != WideStringView::npos; I = Text.find(u'&', I + 1)) {
    const size_t NameStart = I + 1;
    const size_t Semi = Semis.Next(NameStart);
    const WideStringView Name = Text.substr(NameStart, (Semi == WideStringView::npos ? N : Semi) - NameStart);
    if (Name.size() >= 2 && Name[0] == u'#') continue;
    TQlXmlEntity* E = nullptr;
    if (Names) {
      E = LeadingMatch(FItems, Name);
      if (!E) E = Find(Name);
    }
    if (!E && Names) throw XMLException(Format(res::SXmlUnknownEntity, {Name}));
    if (E && (Kinds & (1u << E->Kind))) return true;
  }
  return false;
}

WideString TQlXmlEntities::ExpandReferences(WideStringView Text, TQlXmlEntityKinds Kinds, int MaxDepth) {
  WideString Out;
  Out.reserve(Text.size());
  AppendExpanded(Out, Text, Kinds & (XmlExpandInternal | XmlExpandExternal), MaxDepth, MaxDepth);
  return Out;
}

void TQlXmlEntities::AppendExpanded(WideString& Out, WideStringView Text, TQlXmlEntityKinds Kinds, int DepthLeft,
                                    int MaxDepth) {
  TSemicolons Semis(Text);
  size_t I = 0;
  const size_t N = Text.size();
  while (I < N) {
    const size_t Amp = Text.find(u'&', I);
    if (Amp == WideStringView::npos) {
      Out.append(Text.data() + I, N - I);
      break;
    }
    Out.append(Text.data() + I, Amp - I);
    const size_t NameStart = Amp + 1;
    const size_t Semi = Semis.Next(NameStart);
    const size_t NameEnd = Semi == WideStringView::npos ? N : Semi;
    const WideStringView Name = Text.substr(NameStart, NameEnd - NameStart);
    TQlXmlEntity* E = Name.size() >= 2 && Name[0] == u'#' ? nullptr : Find(Name);
    if (!E && !(Name.size() >= 2 && Name[0] == u'#')) throw XMLException(Format(res::SXmlUnknownEntity, {Name}));
    if (!E || !(Kinds & (1u << E->Kind))) {
      Out += u'&';  // a character reference or a predefined entity, read later
      I = NameStart;
      continue;
    }
    if (DepthLeft <= 0) throw XMLException(Format(res::SXmlEntityNesting, {MaxDepth}));
    CountExpansion(E->Value.size());
    E->Used = true;
    AppendExpanded(Out, E->Value, Kinds, DepthLeft - 1, MaxDepth);
    I = Semi == WideStringView::npos ? N : Semi + 1;
  }
}

WideString TQlXmlEntities::Encode(WideStringView Text, uint8_t Mode) const {
  WideString Out;
  AppendEncoded(Out, Text, Mode, OutputForms);
  return Out;
}

void TQlXmlEntities::AppendEncoded(WideString& Out, WideStringView Text, uint8_t Mode) const {
  AppendEncoded(Out, Text, Mode, OutputForms);
}

void TQlXmlEntities::AppendEncoded(WideString& Out, WideStringView Text, uint8_t Mode,
                                   const TQlXmlEntityForms& Forms) const {
  const size_t N = Text.size();
  size_t I = 0;
  while (I < N) {
    size_t J = I;
    while (J < N) {
      const WideChar C = Text[J];
      if (C == u'&' || C == u'\'' || C == u'"' || C == u'<' || C == u'>') break;
      if (Mode == XmlEscapeNbsp && C == 0xA0) break;
      if (Mode == XmlEscapeAbove128 && C > 128) break;
      if (FOutputCodePage && Mode != XmlEscapeAbove128 && C >= 0x80) break;
      ++J;
    }
    Out.append(Text.data() + I, J - I);
    I = J;
    if (I >= N) break;
    const WideChar C = Text[I];
    const int Index = XmlSpecialIndex(C);
    if (Index == 0 && IsKeptReferenceAt(Text, I + 1)) {
      Out += u'&';  // the reference the reader kept, as it was written
    } else if (Index == 0 && IsEntityReferenceAt(Text, I + 1)) {
      // Something that reads as a reference must not become one when read back.
      Out += u"&amp;";
    } else if (Index >= 0) {
      // A ">" after "]]" would end a CDATA section none began.
      const bool EndsCData = C == u'>' && Out.size() >= 2 && Out[Out.size() - 1] == u']' && Out[Out.size() - 2] == u']';
      AppendForm(Out, Index, EndsCData && Forms[Index] == xfPlain ? uint8_t(xfNamed) : Forms[Index]);
    } else if (Mode == XmlEscapeAbove128 && IsHighSurrogate(C) && I + 1 < N && IsLowSurrogate(Text[I + 1])) {
      // One reference for the pair: a reference to a surrogate half is no XML character.
      AppendCharRef(Out, 0x10000 + ((uint32_t(C) - 0xD800) << 10) + (uint32_t(Text[I + 1]) - 0xDC00));
      ++I;
    } else if (FOutputCodePage && Mode != XmlEscapeAbove128 && !(Mode == XmlEscapeNbsp && C == 0xA0)) {
      const bool Pair = IsHighSurrogate(C) && I + 1 < N && IsLowSurrogate(Text[I + 1]);
      const uint32_t Code = Pair ? 0x10000 + ((uint32_t(C) - 0xD800) << 10) + (uint32_t(Text[I + 1]) - 0xDC00) : C;
      const WideStringView Char = Text.substr(I, Pair ? 2 : 1);
      auto Held = FHeldChars.find(Code);
      if (Held == FHeldChars.end()) Held = FHeldChars.emplace(Code, CodePageHolds(Char, TQlNamedCodePage(FOutputCodePage, FOutputGbk))).first;
      if (Held->second)
        Out.append(Char);
      else
        AppendCharRef(Out, Code);
      if (Pair) ++I;
    } else {
      AppendCharRef(Out, C);
    }
    ++I;
  }
}

bool TQlXmlEntities::IsKeptReferenceAt(WideStringView Text, size_t Pos) const {
  if (!IsEntityReferenceAt(Text, Pos)) return false;
  const auto It = FIndex.find(Text.substr(Pos, Text.find(u';', Pos) - Pos));
  if (It == FIndex.end()) return false;
  const uint8_t Kind = It->second->Kind;
  return Kind == xekUnloaded || ((Kind == xekInternal || Kind == xekExternal) && !(ExpandedKinds & (1u << Kind)));
}

void TQlXmlEntities::SetOutputCodePage(TQlNamedCodePage Value) {
  if (Value.CodePage == FOutputCodePage && Value.Gbk == FOutputGbk) return;
  FOutputCodePage = Value.CodePage;
  FOutputGbk = Value.Gbk;
  FHeldChars.clear();
}

// ---- document types ----

WideString TQlXmlEntities::ReadLiteral(WideString& Text, bool) const {
  // Text starts at the opening quote; the literal ends at the same quote character.
  size_t Pos = 0;
  SkipSpaces(Text, Pos);
  if (Pos >= Text.size() || (Text[Pos] != u'"' && Text[Pos] != u'\'')) {
    Text.erase(0, Pos);
    return {};
  }
  const WideChar Quote = Text[Pos++];
  size_t End = Text.find(Quote, Pos);
  WideString Literal = Text.substr(Pos, End == WideString::npos ? WideString::npos : End - Pos);
  Pos = End == WideString::npos ? Text.size() : End + 1;
  SkipSpaces(Text, Pos);
  Text.erase(0, Pos);
  return Literal;
}

namespace {

// The path of a "file:" address ("file:/etc/x", "file:///etc/x", "file://localhost/etc/x", its
// "%" escapes decoded); empty for another text. One on another host is no file here.
WideString FileAddressPath(const WideString& Literal) {
  if (Literal.size() < 6 || !SameTextAscii(WideStringView(Literal).substr(0, 5), u"file:")) return {};
  WideString Path = Literal.substr(5);
  if (Path.starts_with(u"//")) {
    const size_t Slash = Path.find(u'/', 2);
    const WideString Host = Path.substr(2, Slash == WideString::npos ? WideString::npos : Slash - 2);
    if (!Host.empty() && !SameTextAscii(Host, u"localhost")) return {};
    Path = Slash == WideString::npos ? WideString(u"/") : Path.substr(Slash);
  }
  if (!Path.starts_with(u"/")) return {};
  WideString Decoded;
  for (size_t I = 0; I < Path.size(); ++I) {
    const auto Hex = [](WideChar C) {
      return C >= u'0' && C <= u'9' ? C - u'0' : (C | 0x20) >= u'a' && (C | 0x20) <= u'f' ? (C | 0x20) - u'a' + 10 : -1;
    };
    if (Path[I] == u'%' && I + 2 < Path.size() && Hex(Path[I + 1]) >= 0 && Hex(Path[I + 2]) >= 0) {
      std::string Bytes(1, static_cast<char>(Hex(Path[I + 1]) * 16 + Hex(Path[I + 2])));
      // A run of escaped bytes is one UTF-8 text.
      I += 2;
      while (I + 3 < Path.size() && Path[I + 1] == u'%' && Hex(Path[I + 2]) >= 0 && Hex(Path[I + 3]) >= 0) {
        Bytes += static_cast<char>(Hex(Path[I + 2]) * 16 + Hex(Path[I + 3]));
        I += 3;
      }
      Decoded += Utf8ToWide(Bytes);
    } else {
      Decoded += Path[I];
    }
  }
  return Decoded;
}

}  // namespace

WideString TQlXmlEntities::ResolveSystemLiteral(const WideString& Literal, const WideString& Folder) const {
  if (Literal.empty() || IsWebAddress(Literal)) return Literal;
  // An address names its file itself, not a name in the folder.
  if (const WideString Path = FileAddressPath(Literal); !Path.empty()) return Path;
  if (IsWebAddress(Folder)) return Folder + u"/" + Literal;
  return Utf8ToWide(ExpandPath(WideToUtf8(Literal), WideToUtf8(Folder), false));
}

void TQlXmlEntities::ParseDtd(WideStringView Source) {
  WideString T(Source);
  size_t Pos = 0;
  auto Skip = [&]() { SkipSpaces(T, Pos); };
  auto SkipPast = [&](WideStringView Marker) {
    const size_t P = T.find(Marker.data(), Pos, Marker.size());
    Pos = P == WideString::npos ? T.size() : P + Marker.size();
  };
  while (Pos < T.size()) {
    if (StartsWith(T, Pos, u"<!--")) {
      Pos += 4;
      SkipPast(u"-->");
    } else if (StartsWith(T, Pos, u"<!ENTITY")) {
      Pos += 8;
      Skip();
      bool Parameter = false;
      if (Pos < T.size() && T[Pos] == u'%') {
        Parameter = true;
        ++Pos;
        Skip();
      }
      const size_t NameStart = Pos;
      while (Pos < T.size() && !IsXmlSpace(T[Pos])) ++Pos;
      WideString Name = T.substr(NameStart, Pos - NameStart);
      Skip();
      WideString Value;
      uint8_t Kind;
      // Positions, not copies of the rest: a DTD of many declarations stays linear.
      if (StartsWith(T, Pos, u"SYSTEM") || StartsWith(T, Pos, u"PUBLIC")) {
        const bool Public = T[Pos] == u'P';
        Pos += 6;
        if (Public) LiteralAt(T, Pos);
        const WideString System = ResolveSystemLiteral(LiteralAt(T, Pos), BaseFolder);
        if (!Parameter && StartsWith(T, Pos, u"NDATA")) {
          // An unparsed entity (a picture, say) is never read as text: it is only named by
          // attributes, and a reference to it is no reference to a declared text.
          SkipPast(u">");
          continue;
        }
        bool Loaded = false;
        Value = LoadExternalEntity(System, &Loaded);
        Kind = Loaded ? xekExternal : xekUnloaded;
      } else {
        WideString Raw;
        if (Pos < T.size() && (T[Pos] == u'"' || T[Pos] == u'\'')) {
          const WideChar Quote = T[Pos++];
          const size_t End = T.find(Quote, Pos);
          Raw = T.substr(Pos, End == WideString::npos ? WideString::npos : End - Pos);
          Pos = End == WideString::npos ? T.size() : End + 1;
        }
        // Only character references are replaced now; references to entities are replaced
        // where the value is used (so a value may name an entity declared after it, and a
        // reference inside a CDATA section of the value stays text), and "&amp;" expanded
        // twice would become a stray "&".
        Value = Decode(Raw, XmlExpandCharRefs);
        CountExpansion(Value.size());
        Kind = xekInternal;
      }
      SkipPast(u">");
      auto E = std::make_unique<TQlXmlEntity>(std::move(Name), std::move(Value), Kind);
      if (Parameter) {
        FParameterIndex.try_emplace(E->Name, E.get());
        FParameterEntities.push_back(std::move(E));
      } else {
        Add(std::move(E));
      }
    } else if (StartsWith(T, Pos, u"<!")) {
      Pos += 2;
      SkipPast(u">");
    } else if (T[Pos] == u'%') {
      const size_t NameStart = Pos + 1;
      const size_t Semi = T.find(u';', NameStart);
      const size_t NameEnd = Semi == WideString::npos ? T.size() : Semi;
      const TQlXmlEntity* E = FindParameterEntity(WideStringView(T).substr(NameStart, NameEnd - NameStart));
      Pos = Semi == WideString::npos ? T.size() : Semi + 1;
      if (E) {
        // The value is parsed next: it takes the place of the text already consumed.
        const WideString& Value = E->Value;  // the table's own text, never a part of T
        CountExpansion(Value.size());
        if (Value.size() <= Pos) {
          Pos -= Value.size();
          T.replace(Pos, Value.size(), Value);
        } else {
          // Unused room in front as large as what follows, so a chain of references (a value
          // that refers to itself) moves the rest only now and then instead of every time.
          const size_t Room = T.size() - Pos + Value.size();
          WideString Next;
          Next.reserve(Room + Value.size() + (T.size() - Pos));
          Next.append(Room, u' ');
          Next += Value;
          Next.append(T, Pos, WideString::npos);
          T = std::move(Next);
          Pos = Room;
        }
      }
    } else {
      ++Pos;  // white space and any other character
    }
  }
}

void TQlXmlEntities::LoadExternalDtd(const WideString& FileName) {
  if (IsWebAddress(FileName)) {
    const size_t Slash = FileName.rfind(u'/');
    BaseFolder = Slash == WideString::npos ? FileName : FileName.substr(0, Slash);
  } else {
    BaseFolder = FolderOf(FileName);
  }
  ParseDtd(LoadExternalEntity(FileName));
}

void TQlXmlEntities::ProcessDocType(WideStringView Text, WideString Folder, bool NoExternalDtd) {
  WideString T(Text);
  size_t Pos = 0;
  SkipSpaces(T, Pos);
  while (Pos < T.size() && !IsXmlSpace(T[Pos]) && T[Pos] != u'[') ++Pos;  // the root element's name
  SkipSpaces(T, Pos);
  T.erase(0, Pos);
  if (Folder.empty()) Folder = BaseFolder;
  WideString System;
  bool External = false;
  if (StartsWith(T, 0, u"SYSTEM") || StartsWith(T, 0, u"PUBLIC")) {
    const bool Public = T[0] == u'P';
    T.erase(0, 6);
    if (Public) ReadLiteral(T, false);
    System = ResolveSystemLiteral(ReadLiteral(T, true), Folder);
    External = !NoExternalDtd;
  }
  // The internal subset is read before the external DTD, so that its declarations win, as XML
  // wants; it counts also when the declaration names an external DTD.
  if (StartsWith(T, 0, u"[")) {
    const size_t Close = T.rfind(u']');  // the subset's own; literals inside it may hold "]"
    if (Close != WideString::npos) T.erase(Close);
    ParseDtd(WideStringView(T).substr(1));
  }
  if (External) LoadExternalDtd(System);
}

bool TQlXmlEntities::IsWebAddress(WideStringView Name) {
  return (Name.size() >= 7 && SameTextAscii(Name.substr(0, 7), u"http://")) ||
         (Name.size() >= 8 && SameTextAscii(Name.substr(0, 8), u"https://"));
}

void TQlXmlEntities::NoteSkipped(const WideString& What) const {
  (Log ? *Log : TLoadLog(GlobalTask())).Warning(Format(res::SXmlExternalSkipped, {What}));
}

bool TQlXmlEntities::IsInLocalFolder(const WideString& FileName) const {
  if (LocalFolder.empty() || IsWebAddress(FileName)) return false;
  return IsPathInsideFolder(ToSystemPath(WideToUtf8(FileName)), ToSystemPath(WideToUtf8(LocalFolder)));
}

WideString TQlXmlEntities::LoadExternalEntity(const WideString& FileName, bool* Loaded) {
  if (Loaded) *Loaded = false;
  if (FileName.empty()) return {};
  if (!AllowExternalDocuments && !IsInLocalFolder(FileName)) {
    NoteSkipped(FileName);
    return {};
  }
  if (++FLoadDepth > MaxExternalLoads)
    throw XMLException(Format(res::SXmlTooManyExternal, {MaxExternalLoads}));
  WideString Result;
  if (IsWebAddress(FileName)) {
    std::string Body;
    if (!XmlHttpGet(WideToUtf8(FileName), Body)) return {};
    Result = AnsiToWide(Body, 0);
  } else {
    const std::string Utf8Name = WideToUtf8(FileName);
    const std::filesystem::path Path = ToSystemPath(Utf8Name);
    std::error_code Ec;
    if (!std::filesystem::is_regular_file(Path, Ec)) {
      if (EndsWithDtd(FileName)) return {};
      throw Exception(Format(res::SXmlIncludedFileNotFound, {FileName}));
    }
    if (!ReadXmlDocument || !ReadXmlDocument(Path, Result)) {
      TQlTextFile File(Path);
      bool First = true;
      while (!File.Eof()) {
        if (!First) Result += u"\r\n";
        Result += File.ReadLine();
        First = false;
      }
    }
  }
  CountExpansion(Result.size());
  if (Loaded) *Loaded = true;
  return Result;
}

// ---- HTTP ----

#if QL_HAVE_CURL
namespace {
constexpr size_t MaxHttpBody = 16 * 1024 * 1024;

#define QL_CURL_FUNCTIONS(X) X(curl_global_init) X(curl_easy_init) X(curl_easy_setopt) X(curl_easy_perform) \
  X(curl_easy_cleanup)

QL_CLIENT_TABLE(TCurlCalls, QL_CURL_FUNCTIONS)

size_t CollectBody(char* Data, size_t Size, size_t Count, void* User) {
  auto* Body = static_cast<std::string*>(User);
  const size_t N = Size * Count;
  if (Body->size() + N > MaxHttpBody) return 0;  // too large: the transfer fails
  Body->append(Data, N);
  return N;
}
}  // namespace

bool XmlHttpGet(const std::string& Url, std::string& Body) {
  Body.clear();
  // libcurl (and its TLS stack) is loaded only when a download is allowed and asked for; without
  // it the document is unreachable, as when the server does not answer.
  std::string Error;
  const TCurlCalls* Calls = BindClientLibrary<TCurlCalls>("libcurl.so.4", Error);
  if (!Calls) {
    if (DebugLogRunning()) DebugLog(std::string_view(Error), 1);
    return false;
  }
  const TCurlCalls& C = *Calls;
  static const bool Initialized = C.curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!Initialized) return false;
  CURL* Curl = C.curl_easy_init();
  if (!Curl) return false;
  C.curl_easy_setopt(Curl, CURLOPT_URL, Url.c_str());
  C.curl_easy_setopt(Curl, CURLOPT_WRITEFUNCTION, &CollectBody);
  C.curl_easy_setopt(Curl, CURLOPT_WRITEDATA, &Body);
  C.curl_easy_setopt(Curl, CURLOPT_FOLLOWLOCATION, 1L);
  C.curl_easy_setopt(Curl, CURLOPT_MAXREDIRS, 5L);
  // Only web addresses: a library that cannot keep to them (older than the header) gets no download.
#if LIBCURL_VERSION_NUM >= 0x075500
  const bool Restricted = C.curl_easy_setopt(Curl, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
                          C.curl_easy_setopt(Curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
#else
  const bool Restricted =
      C.curl_easy_setopt(Curl, CURLOPT_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS)) == CURLE_OK &&
      C.curl_easy_setopt(Curl, CURLOPT_REDIR_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS)) == CURLE_OK;
#endif
  if (!Restricted) {
    C.curl_easy_cleanup(Curl);
    return false;
  }
  C.curl_easy_setopt(Curl, CURLOPT_CONNECTTIMEOUT, 15L);
  C.curl_easy_setopt(Curl, CURLOPT_TIMEOUT, 60L);
  C.curl_easy_setopt(Curl, CURLOPT_NOSIGNAL, 1L);
  C.curl_easy_setopt(Curl, CURLOPT_FAILONERROR, 1L);
  const CURLcode Code = C.curl_easy_perform(Curl);
  C.curl_easy_cleanup(Curl);
  if (Code != CURLE_OK) Body.clear();
  return Code == CURLE_OK;
}
#else
bool XmlHttpGet(const std::string&, std::string& Body) {
  Body.clear();
  return false;
}
#endif

}  // namespace ql
