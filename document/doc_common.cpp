#include "document/doc_common.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/code_pages.h"
#include "core/enum_names.h"
#include "core/xml_tag.h"
#include "document/name_order.h"
#include "platform/locale_services.h"
#include "platform/system_settings.h"

namespace ql {

void TEncodingItem::Assign(const TQlObject& Source) {
  const auto* Item = dynamic_cast<const TEncodingItem*>(&Source);
  if (!Item) throw EInvalidCast(res::SInvalidCast);
  LanguageId = Item->LanguageId;
  Encoding = Item->Encoding;
}

bool TEncodingItem::Equals(const TQlObject& Obj) const {
  const auto* Item = dynamic_cast<const TEncodingItem*>(&Obj);
  return Item && Item->LanguageId == LanguageId && Item->Encoding == Encoding;
}

void TDocumentSummary::Assign(const TQlObject& Source) {
  TQlXmlObject::Assign(Source);
  if (const auto* Summary = dynamic_cast<const TDocumentSummary*>(&Source)) {
    Author = Summary->Author;
    Organization = Summary->Organization;
    Description = Summary->Description;
  }
}

void TDocumentSummary::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TQlXmlObject::WriteAttributes(Attributes);
  Attributes.WriteString(u"author", AnsiToWide(Author, 0), true, {});
  Attributes.WriteString(u"Organization", AnsiToWide(Organization, 0), true, {});
  Attributes.WriteString(u"Description", AnsiToWide(Description, 0), true, {});
}

void TDocumentSummary::ReadFromTag(const TQlXmlTag& Tag) {
  TQlXmlObject::ReadFromTag(Tag);
  Author = WideToAnsi(Tag.Attributes().ReadString(u"author"), 0);
  Organization = WideToAnsi(Tag.Attributes().ReadString(u"Organization"), 0);
  Description = WideToAnsi(Tag.Attributes().ReadString(u"Description"), 0);
}

const TEnumNames& TaskActivationNames() {
  static const TEnumNames Names{"taManual", "taPrompt", "taAutomatic"};
  return Names;
}

AnsiString& ApplicationFolder() {
  static AnsiString Folder;
  return Folder;
}

namespace {

// Names the collation ties (ignorable control characters, other normal forms, other case when
// case is ignored) are still distinct names: ties go by the code units, case folded when case is
// ignored, so that only the same name compares equal.
template <class TSink>
void TieUnits(WideStringView S, bool CaseSensitive, TSink Sink) {
  for (size_t I = 0; I < S.size();) {
    const WideChar Unit = S[I];
    if (CaseSensitive || Unit < 0x80) {
      Sink(!CaseSensitive && Unit >= u'A' && Unit <= u'Z' ? static_cast<WideChar>(Unit + 0x20) : Unit);
      ++I;
      continue;
    }
    UChar32 C;
    U16_NEXT(S.data(), I, S.size(), C);
    if (U_IS_SURROGATE(C)) {  // unpaired: kept as it is
      Sink(static_cast<WideChar>(C));
      continue;
    }
    C = u_foldCase(C, U_FOLD_CASE_DEFAULT);
    if (C > 0xFFFF) {
      Sink(static_cast<WideChar>(U16_LEAD(C)));
      Sink(static_cast<WideChar>(U16_TRAIL(C)));
    } else {
      Sink(static_cast<WideChar>(C));
    }
  }
}

int TieBreak(WideStringView S1, WideStringView S2, bool CaseSensitive) {
  if (S1 == S2) return 0;
  if (CaseSensitive) return S1 < S2 ? -1 : 1;
  WideString A, B;
  TieUnits(S1, false, [&A](WideChar C) { A += C; });
  TieUnits(S2, false, [&B](WideChar C) { B += C; });
  return A == B ? 0 : (A < B ? -1 : 1);
}

// The tie's part of a sort key: a zero byte (which no collation key holds, so it orders a key
// before the longer ones it begins, as the key alone did), then the units big-endian.
void AppendTieKey(WideStringView S, bool CaseSensitive, std::string& Key) {
  Key.push_back('\0');
  TieUnits(S, CaseSensitive, [&Key](WideChar C) {
    Key.push_back(static_cast<char>(C >> 8));
    Key.push_back(static_cast<char>(C & 0xFF));
  });
}

}  // namespace

int WideCompareStr(WideStringView S1, WideStringView S2) {
  const int Result = LocaleCompare(S1, S2, LOCALE_USER_DEFAULT, false);
  return Result != 0 ? Result : TieBreak(S1, S2, true);
}

int WideCompareText(WideStringView S1, WideStringView S2) {
  const int Result = LocaleCompare(S1, S2, LOCALE_USER_DEFAULT, true);
  return Result != 0 ? Result : TieBreak(S1, S2, false);
}

namespace {

// Sort keys of short names of printable ASCII characters, built without the collator when it
// would give the same bytes: under a locale without tailoring, each such character (in the case
// the strength regards) is one collation element whose primary weight the key holds in full (its
// lead byte is not one the collator compresses between neighbours) and whose weights below are
// the common ones, so a name's key is its characters' primary weights one after another followed
// by what the collator writes below the primary level for that many characters. Both parts come
// from the collator itself, and the collator is asked whenever a name has another character or is
// longer.
class TPlainSortKeys {
 public:
  static constexpr size_t MaxLength = 64;

  // False when the name needs the collator. The key is written from Key[Start] on; on false,
  // Key is cut back to Start.
  bool Make(uint32_t Lcid, uint32_t Flags, WideStringView S, std::string& Key, size_t Start = 0) {
    if (S.empty() || S.size() > MaxLength) return false;
    if (!FKnown || Lcid != FLcid || Flags != FFlags) Prepare(Lcid, Flags);
    if (!FUsable) return false;
    const std::optional<std::string>& Known = FTails[S.size()];
    const std::string* Tail = Known ? &*Known : TailOf(S.size());
    if (!Tail) return false;
    // Each weight is copied as four bytes, of which the next one's overwrite those past its end.
    Key.resize(Start + S.size() * sizeof(uint32_t) + Tail->size());
    char* Out = Key.data() + Start;
    for (const WideChar C : S) {
      if (C >= 128 || FLength[C] == 0) {
        Key.resize(Start);
        return false;
      }
      std::memcpy(Out, &FWeight[C], sizeof(uint32_t));
      Out += FLength[C];
    }
    std::memcpy(Out, Tail->data(), Tail->size());
    Key.resize(static_cast<size_t>(Out - Key.data()) + Tail->size());
    return true;
  }

  // The ranks of the letters and digits Make takes with a primary weight of one byte (1 and up
  // in the order of those bytes, equal bytes equal ranks), 0 for the other characters; false
  // unless the key of every name of them is its primary bytes and then bytes that depend only on
  // its length, the first of them below every primary byte. Such keys compare as the names' rank
  // strings do, a string before the longer ones it begins, and are equal only when those are.
  bool Ranks(uint32_t Lcid, uint32_t Flags, uint8_t (&Out)[128]) {
    if (!FKnown || Lcid != FLcid || Flags != FFlags) Prepare(Lcid, Flags);
    if (!FUsable) return false;
    if (!FRanksKnown) {
      FRanksKnown = true;
      FRanked = false;
      for (size_t Length = 1; Length <= MaxLength; ++Length) {
        const std::string* Tail = TailOf(Length);
        if (!Tail || Tail->empty() || static_cast<uint8_t>((*Tail)[0]) > 2) return false;
      }
      uint8_t Primary[128] = {};
      for (int C = 0; C < 128; ++C)
        if (IsLetterOrDigit(C) && FLength[C] == 1) Primary[C] = static_cast<uint8_t>(FWeight[C] & 0xFF);
      bool Taken[256] = {};
      for (const uint8_t Byte : Primary)
        if (Byte) Taken[Byte] = true;
      uint8_t RankOf[256] = {}, Next = 0;
      for (int B = 0; B < 256; ++B)
        if (Taken[B]) RankOf[B] = ++Next;
      for (int C = 0; C < 128; ++C) FRanks[C] = Primary[C] ? RankOf[Primary[C]] : 0;
      FRanked = true;
    }
    if (!FRanked) return false;
    std::copy(std::begin(FRanks), std::end(FRanks), Out);
    return true;
  }

 private:
  static bool IsLetterOrDigit(int C) {
    return (C >= '0' && C <= '9') || (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z');
  }

  void Prepare(uint32_t Lcid, uint32_t Flags) {
    FKnown = true;
    FLcid = Lcid;
    FFlags = Flags;
    FUsable = false;
    FRanksKnown = false;
    FTails.assign(MaxLength + 1, std::nullopt);
    std::fill(std::begin(FWeight), std::end(FWeight), uint32_t{0});
    std::fill(std::begin(FLength), std::end(FLength), uint8_t{0});
    if (!UntailoredCollation(Lcid)) return;
    std::string Key, Twice;
    const std::string* One = TailOf(1);
    const std::string* Two = TailOf(2);
    if (!One || !Two) return;
    for (int C = 0x20; C < 0x7F; ++C) {
      const WideChar Text[2] = {static_cast<WideChar>(C), static_cast<WideChar>(C)};
      if (!PlatformSortKey(FLcid, FFlags, WideStringView(Text, 1), Key)) return;
      // One element with the common weights below: its primary weight, then the tail of one
      // character. Level separators and terminators sit below 3, so a lead byte above them
      // starts a whole primary weight; bytes below 2 never belong to one.
      if (Key.size() <= One->size() || Key.size() > One->size() + 3 ||
          Key.compare(Key.size() - One->size(), One->size(), *One) != 0 || static_cast<uint8_t>(Key[0]) <= 2)
        continue;
      const size_t Length = Key.size() - One->size();
      if (std::any_of(Key.begin(), Key.begin() + static_cast<std::ptrdiff_t>(Length),
                      [](char B) { return static_cast<uint8_t>(B) < 2; }))
        continue;
      // The weight twice in full: its lead byte is not compressed after an equal one (which would
      // also put a byte between it and a following weight of another lead byte).
      if (!PlatformSortKey(FLcid, FFlags, WideStringView(Text, 2), Twice) ||
          Twice != Key.substr(0, Length) + Key.substr(0, Length) + *Two)
        continue;
      std::memcpy(&FWeight[C], Key.data(), Length);
      FLength[C] = static_cast<uint8_t>(Length);
    }
    FUsable = true;
    // Names built both ways must agree, or the collator is asked for every name.
    std::string Made;
    for (const WideStringView Sample :
         {WideStringView(u"0a"), WideStringView(u"a0Z9"), WideStringView(u"Chll"), WideStringView(u"aAbB09zZ"),
          WideStringView(u"100000"), WideStringView(u"Label1.Caption"), WideStringView(u"a_b-c d.e"),
          WideStringView(u" !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~"), WideStringView(u"~a!b@c_0-9.Z"),
          WideStringView(u"__--..  ~~"), WideStringView(u"x{y}z[1]|2")}) {
      const bool Plain = Make(FLcid, FFlags, Sample, Made);
      if (Plain && (!PlatformSortKey(FLcid, FFlags, Sample, Key) || Key != Made)) {
        FUsable = false;
        return;
      }
    }
  }

  // What the collator writes below the primary level for Length characters with common weights,
  // taken from the key of as many zeros (each one primary byte).
  const std::string* TailOf(size_t Length) {
    std::optional<std::string>& Tail = FTails[Length];
    if (!Tail) {
      const WideString Zeros(Length, u'0');
      std::string Key;
      if (!PlatformSortKey(FLcid, FFlags, Zeros, Key) || Key.size() < Length) return nullptr;
      const uint8_t Zero = static_cast<uint8_t>(Key[0]);
      if (Zero <= 2) return nullptr;
      for (size_t I = 0; I < Length; ++I)
        if (static_cast<uint8_t>(Key[I]) != Zero) return nullptr;
      Tail = Key.substr(Length);
    }
    return &*Tail;
  }

  bool FKnown = false;
  bool FUsable = false;
  bool FRanksKnown = false;
  bool FRanked = false;
  uint8_t FRanks[128] = {};
  uint32_t FLcid = 0;
  uint32_t FFlags = 0;
  // The primary weight of each character Make takes, its bytes in key order, and their count (0
  // for the characters it leaves to the collator).
  uint32_t FWeight[128] = {};
  uint8_t FLength[128] = {};
  std::vector<std::optional<std::string>> FTails;
};

TPlainSortKeys& PlainSortKeys(bool CaseSensitive) {
  thread_local TPlainSortKeys Keys[2];
  return Keys[CaseSensitive ? 0 : 1];
}

}  // namespace

bool WideSortKey(WideStringView S, bool CaseSensitive, std::string& Key) {
  const uint32_t Flags = CaseSensitive ? 0u : NORM_IGNORECASE;
  // The collator of LOCALE_USER_DEFAULT follows the setting, so the plain keys do too.
  const uint32_t Lcid = SystemSettings().UserDefaultLcid;
  if (!PlainSortKeys(CaseSensitive).Make(Lcid, Flags, S, Key) && !PlatformSortKey(LOCALE_USER_DEFAULT, Flags, S, Key))
    return false;
  AppendTieKey(S, CaseSensitive, Key);
  return true;
}

bool AppendWideSortKey(WideStringView S, bool CaseSensitive, std::string& Keys) {
  const uint32_t Flags = CaseSensitive ? 0u : NORM_IGNORECASE;
  const uint32_t Lcid = SystemSettings().UserDefaultLcid;
  if (!PlainSortKeys(CaseSensitive).Make(Lcid, Flags, S, Keys, Keys.size())) {
    std::string Key;
    if (!PlatformSortKey(LOCALE_USER_DEFAULT, Flags, S, Key)) return false;
    Keys += Key;
  }
  AppendTieKey(S, CaseSensitive, Keys);
  return true;
}

// Names compare equal only when their tie units are the same: those are hashed.
size_t NameHash(WideStringView S, bool CaseSensitive) {
  uint64_t Hash = 0x9E3779B97F4A7C15ull;
  TieUnits(S, CaseSensitive, [&Hash](WideChar C) { Hash = (Hash ^ C) * 0x100000001B3ull; });
  return static_cast<size_t>(Hash ^ (Hash >> 29));
}

bool PlainSortRanks(bool CaseSensitive, uint8_t (&Ranks)[128]) {
  static_assert(MaxRankedName == TPlainSortKeys::MaxLength);
  return PlainSortKeys(CaseSensitive).Ranks(SystemSettings().UserDefaultLcid, CaseSensitive ? 0u : NORM_IGNORECASE,
                                            Ranks);
}

AnsiString ExistingFileName(const AnsiString& FileName) {
  std::error_code Error;
  return !FileName.empty() && std::filesystem::is_regular_file(FileName, Error) ? FileName : AnsiString();
}

AnsiString ExistingFolderName(const AnsiString& FolderName) {
  std::error_code Error;
  return !FolderName.empty() && std::filesystem::is_directory(FolderName, Error) ? FolderName : AnsiString();
}

WideString JoinDottedName(const WideString& A, const WideString& B, const WideString& C) {
  WideString Result = A;
  for (const WideString* Part : {&B, &C}) {
    if (Part->empty()) continue;
    if (!Result.empty()) Result += u'.';
    Result += *Part;
  }
  return Result;
}

namespace {

// U+0010 to U+001F: "#1" and the hexadecimal digit; the decoder reads any two digits.
bool HasHexCodedControl(WideStringView Text) {
  bool Any = false;
  for (const WideChar C : Text) Any |= (C & 0xFFF0) == 0x10;
  return Any;
}

WideString WithHexCodedControls(WideString Coded) {
  WideString Result;
  Result.reserve(Coded.size() + 16);
  for (const WideChar C : Coded) {
    if ((C & 0xFFF0) != 0x10) {
      Result += C;
      continue;
    }
    Result += u"#1";
    Result += static_cast<WideChar>("0123456789ABCDEF"[C & 0xF]);
  }
  return Result;
}

WideString EncodeHashCodes(WideStringView Text, WideStringView Keep, bool UseNewLineCode) {
  // The letter codes first: the "#" they double is not mistaken for a code afterwards, and the
  // controls from U+0010 on stand as they were.
  WideString Coded = WideEncodeHashCodes(Text, Keep, UseNewLineCode);
  return HasHexCodedControl(Text) ? WithHexCodedControls(std::move(Coded)) : Coded;
}

}  // namespace

WideString EscapeControlChars(WideStringView Text, WideStringView Keep) { return EncodeHashCodes(Text, Keep, false); }

WideString EscapeControlCharsAndNewLines(WideStringView Text, WideStringView Keep) {
  return EncodeHashCodes(Text, Keep, true);
}

namespace {

// Whether Text holds a unit below U+0020 or from U+D7FF on (controls, surrogates, U+FFFE and
// U+FFFF among them): most texts hold none, and a save asks it of every text.
bool HasSuspectUnit(WideStringView Text) {
  const WideChar* P = Text.data();
  const WideChar* const End = P + Text.size();
#if defined(__SSE2__)
  const __m128i Low = _mm_set1_epi16(0x1F), High = _mm_set1_epi16(static_cast<short>(0xD7FF)), Zero = _mm_setzero_si128();
  for (; End - P >= 8; P += 8) {
    const __m128i Units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P));
    // Saturating differences: 0 where a unit is at most 0x1F, or at least 0xD7FF.
    const __m128i Suspect = _mm_or_si128(_mm_cmpeq_epi16(_mm_subs_epu16(Units, Low), Zero),
                                         _mm_cmpeq_epi16(_mm_subs_epu16(High, Units), Zero));
    if (_mm_movemask_epi8(Suspect)) return true;
  }
#endif
  bool Suspect = false;
  for (; P < End; ++P) Suspect |= (*P < 0x20) | (*P >= 0xD7FF);
  return Suspect;
}

}  // namespace

size_t FindUnwritableUnit(WideStringView Text, bool HashCoded) {
  if (!HasSuspectUnit(Text)) return WideStringView::npos;
  for (size_t I = 0; I < Text.size(); ++I) {
    const WideChar C = Text[I];
    if (C < 0x20) {
      if (C == u'\t' || C == u'\n' || C == u'\r') continue;
      if (HashCoded && (C == 0 || C >= 0x10)) continue;
      return I;
    }
    if (C >= 0xFFFE) return I;
    if (C >= 0xD800 && C < 0xDC00 && I + 1 < Text.size() && Text[I + 1] >= 0xDC00 && Text[I + 1] < 0xE000) {
      ++I;
      continue;
    }
    if (C >= 0xD800 && C < 0xE000) return I;
  }
  return WideStringView::npos;
}

WideString UnwritableUnitCode(WideStringView Text, bool HashCoded) {
  const size_t At = FindUnwritableUnit(Text, HashCoded);
  WideString Code;
  if (At == WideStringView::npos) return Code;
  for (int Shift = 12; Shift >= 0; Shift -= 4) Code += static_cast<WideChar>("0123456789ABCDEF"[(Text[At] >> Shift) & 0xF]);
  return Code;
}

TQlNewLine DetectNewLine(WideStringView Text) {
  for (size_t I = 0; I < Text.size(); ++I) {
    if (Text[I] == u'\r') return I + 1 < Text.size() && Text[I + 1] == u'\n' ? nlCrLf : nlCr;
    if (Text[I] == u'\n') return I + 1 < Text.size() && Text[I + 1] == u'\r' ? nlLfCr : nlLf;
  }
  return nlLf;
}

}  // namespace ql
