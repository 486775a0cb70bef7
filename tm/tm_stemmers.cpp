/*
 * Turns words into stems, with one stemmer object per language. The factory picks a class by the
 * first two characters of a language code, falls back to the neutral stemmer, and initializes the
 * object before handing it out. Stem lower-cases a word, turns it away when it holds a character
 * outside the language's letters or is a stop word, then lets DoStem work and GetResult deliver.
 * The current word lives in members of the stemmer, so an object serves one thread at a time and
 * Copy makes one for another thread. RegisterSnowballStemmers has to run before the factory can
 * find the Snowball languages.
 */
#include "tm/tm_stemmers.h"

#include <libstemmer.h>
#include <unicode/normalizer2.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

#include "core/format.h"
#include "core/str_utils.h"
#include "tm/tm_common.h"
#include "tm/tm_shared.h"
#include "tm/tm_strings.h"

namespace ql {

namespace {

// Insertion and look-up both search with this order; if they differed, the binary searches would
// miss entries.
bool KeyLess(const WideString& A, const WideString& B) { return A < B; }

}  // namespace

// ---- TBlockList ----------------------------------------------------------------------------

TBlockList::TBlockList(int Threshold, const std::vector<WideString>* Source) : FThreshold(Threshold) {
  // Without a source the list starts empty and is filled through Add.
  if (!Source) return;
  int LineNo = 0;
  for (const WideString& Line : *Source) {
    // Empty lines are counted too, so the number in the error matches the line's place in the
    // source.
    ++LineNo;
    WideString Text = Line;
    WideTrimVar(Text);
    if (Text.empty()) continue;
    // A plain word list takes the whole trimmed line as the word, even when it contains an equals
    // sign.
    if (FThreshold < 0) {
      AddEntry(TmLowerCase(Text), {});
      continue;
    }
    // With "The=5" the sign is found at 3, the word is "The" and the value 5, stored as "the" and
    // "5". A line "=5" has an empty word and raises, as does a line without the sign.
    const size_t Eq = Text.find(u'=');
    int32_t Value = 0;
    WideString Word = Eq == WideString::npos ? WideString() : Text.substr(0, Eq);
    WideTrimVar(Word);
    if (Eq == WideString::npos || Word.empty() || !TryStrToInt(WideStringView(Text).substr(Eq + 1), Value))
      throw TmException(Format(res::SBadStopWordLine, {LineNo, Line}));
    AddEntry(TmLowerCase(Word), IntToWide(Value));
  }
}

// Word must be lower-cased already, as both callers do, because IsStopWord looks up lower-cased
// keys only.
void TBlockList::AddEntry(WideString Word, WideString Value) {
  auto It = std::lower_bound(FItems.begin(), FItems.end(), Word,
                             [](const auto& Item, const WideString& W) { return KeyLess(Item.first, W); });
  // The first entry of a word decides, as a look-up by name finds it.
  if (It != FItems.end() && It->first == Word) return;
  // It points at the first entry not less than Word, so inserting there keeps the list sorted.
  FItems.emplace(It, std::move(Word), std::move(Value));
}

void TBlockList::Add(const WideString& Word, int Count) {
  AddEntry(TmLowerCase(Word), FThreshold < 0 ? WideString() : IntToWide(Count));
}

// An index outside the list raises std::out_of_range from at.
WideString TBlockList::GetString(int Index) const {
  const auto& Item = FItems.at(Index);
  return FThreshold < 0 ? Item.first : Item.first + u"=" + Item.second;
}

bool TBlockList::IsStopWord(WideStringView Word) const {
  if (FItems.empty()) return false;
  const WideString Key = TmLowerCase(Word);
  auto It = std::lower_bound(FItems.begin(), FItems.end(), Key,
                             [](const auto& Item, const WideString& W) { return KeyLess(Item.first, W); });
  if (It == FItems.end() || It->first != Key) return false;
  // In a plain word list being listed is enough. Otherwise the count must exceed the threshold:
  // with threshold 0, "the=1" is a stop word and "the=0" is not.
  if (FThreshold < 0) return true;
  int32_t Count = 0;
  return !It->second.empty() && TryStrToInt(It->second, Count) && Count > FThreshold;
}

// ---- TTmStemmer ----------------------------------------------------------------------------

namespace {
// Versions no two stemmers, nor two states of one, share.
uint64_t NewStemmerVersion() {
  static std::atomic<uint64_t> Last{0};
  // The first number given is 1, so 0 stays with the default Version of ITmStemmer. The counter is
  // atomic because stemmers may be made on several threads.
  return ++Last;
}
}  // namespace

// Starts with an empty stop list, never a null one, since Stem and Copy use FStopWords without a
// check.
TTmStemmer::TTmStemmer(AnsiString Language)
    : FStopWords(std::make_unique<TBlockList>(0)), FLanguage(std::move(Language)), FVersion(NewStemmerVersion()) {}

// ReleaseTables cannot be reached from here, as the derived part is gone by now; a class that owns
// tables frees them in its own destructor.
TTmStemmer::~TTmStemmer() = default;

// A null list means no stop words. Results cached by a derived class stay valid, because Stem asks
// the stop list before it calls DoStem.
void TTmStemmer::SetStopWords(std::unique_ptr<TBlockList> List) {
  FStopWords = List ? std::move(List) : std::make_unique<TBlockList>(0);
  FVersion = NewStemmerVersion();
}

ITmStemmerRef TTmStemmer::Copy() const {
  std::unique_ptr<TTmStemmer> Result = NewOfKind();
  if (!Result) return nullptr;
  Result->Initialize();
  // The list is copied, not shared, so a later SetStopWords on either stemmer leaves the other
  // alone. The copy has version numbers of its own; to learn whether it is out of date, compare
  // the original's version with the one it had when copied.
  Result->SetStopWords(std::make_unique<TBlockList>(*FStopWords));
  return ITmStemmerRef(std::move(Result));
}

// Positions outside the word count as consonants, so rules may look past either end. In "tea"
// index 2 is a vowel, while 1 and 4 give true. Accented vowels count as consonants.
bool TTmStemmer::IsConsonant(int Index) const {
  if (Index < 1 || Index > static_cast<int>(FWord.size())) return true;
  switch (FWord[Index - 1]) {
    case u'a': case u'e': case u'i': case u'o': case u'u': return false;
    default: return true;
  }
}

void TTmStemmer::SetWordChars(const std::vector<char16_t>& Chars) {
  FWordBits.clear();
  if (Chars.empty()) return;
  // 65536 bits in 1024 elements, one for each UTF-16 code unit. The letter "a" is 97, which gives
  // element 1 (97 / 64) and bit 33 (97 - 64).
  FWordBits.resize(0x10000 / 64);
  for (char16_t C : Chars) FWordBits[C >> 6] |= uint64_t(1) << (C & 63);
}

WideString TTmStemmer::Stem(WideStringView Word) {
  FWord.assign(Word);
  TmLowerCaseInPlace(FWord.data(), FWord.size());
  FLength = static_cast<int>(FWord.size());
  // No word characters means no stems at all, which is how a stemmer without tables answers.
  if (FWordBits.empty() || FWord.empty()) return {};
  for (char16_t C : FWord)
    if (!IsWordChar(C)) return {};
  if (FStopWords->IsStopWord(FWord)) return {};
  // The whole word counts as the stem until DoStem sets another end.
  FStemEnd = FLength;
  WideString Result = FWord;
  try {
    DoStem();
  } catch (...) {
    // An exception from DoStem ends here. With FWord empty, a GetResult that returns FWord gives
    // no stem.
    FWord.clear();
    FLength = 0;
  }
  GetResult(Result);
  return Result;
}

// ---- TTmStemmerFactory ---------------------------------------------------------------------

ITmStemmerRef TTmStemmerFactory::GetStemmer(const AnsiString& Language) const {
  // "en-US" becomes "en", and the stemmer reports that short code as its language. Case matters:
  // "EN" does not match a class registered as "en".
  const AnsiString Code = Language.substr(0, 2);
  std::unique_ptr<TTmStemmer> Stemmer;
  if (const TTmStemmerClass* Class = FindClass(Code)) Stemmer = (*Class)(Code);
  if (!Stemmer) Stemmer = std::make_unique<TTmNeutralStemmer>(Code);
  // Initialize is virtual and so cannot do its work from the base constructor; it must run before
  // the first Stem.
  Stemmer->Initialize();
  return ITmStemmerRef(std::move(Stemmer));
}

// The pointer leads into FItems, so a later Register or Clear may leave it dangling.
const TTmStemmerClass* TTmStemmerFactory::FindClass(const AnsiString& Code) const {
  for (const auto& [C, Class] : FItems)
    if (C == Code) return &Class;
  return nullptr;
}

void TTmStemmerFactory::GetLanguages(std::vector<AnsiString>& Strings) const {
  for (const auto& Item : FItems) Strings.push_back(Item.first);
}

void TTmStemmerFactory::Register(const AnsiString& Code, TTmStemmerClass Class) {
  for (auto& Item : FItems)
    if (Item.first == Code) {
      Item.second = std::move(Class);
      return;
    }
  FItems.emplace_back(Code, std::move(Class));
}

namespace {
// Held by pointer so that ResetStemmerFactory can drop the registry and the next StemmerFactory
// call can make a new one.
std::unique_ptr<TTmStemmerFactory>& FactoryInstance() {
  static std::unique_ptr<TTmStemmerFactory> Instance;
  return Instance;
}
}  // namespace

TTmStemmerFactory& StemmerFactory() {
  auto& Instance = FactoryInstance();
  if (!Instance) Instance = std::make_unique<TTmStemmerFactory>();
  return *Instance;
}

// References obtained from StemmerFactory before this call dangle afterwards. The next registry
// starts empty and needs its registrations again; stemmers already handed out live on.
void ResetStemmerFactory() { FactoryInstance().reset(); }

// ---- Snowball ------------------------------------------------------------------------------

namespace {

// The strings are literals that last as long as the program, so stemmers and factory functions
// keep bare pointers to them.
struct TSnowballLanguage {
  const char* Code;
  const char* Algorithm;
  // Several scripts are separated by single spaces, as ScriptLetters splits them.
  const char* Scripts;  // ICU script property values of the language's letters
};

// Norwegian covers Bokmål and Nynorsk; Serbian is written in both Cyrillic and Latin letters.
constexpr TSnowballLanguage SnowballTable[] = {
    {"ar", "arabic", "Arab"},      {"ca", "catalan", "Latn"},   {"da", "danish", "Latn"},
    {"de", "german", "Latn"},      {"el", "greek", "Grek"},     {"en", "english", "Latn"},
    {"es", "spanish", "Latn"},     {"eu", "basque", "Latn"},    {"fi", "finnish", "Latn"},
    {"fr", "french", "Latn"},      {"ga", "irish", "Latn"},     {"hi", "hindi", "Deva"},
    {"hu", "hungarian", "Latn"},   {"hy", "armenian", "Armn"},  {"id", "indonesian", "Latn"},
    {"it", "italian", "Latn"},     {"lt", "lithuanian", "Latn"}, {"nb", "norwegian", "Latn"},
    {"ne", "nepali", "Deva"},      {"nl", "dutch", "Latn"},     {"nn", "norwegian", "Latn"},
    {"no", "norwegian", "Latn"},   {"pt", "portuguese", "Latn"}, {"ro", "romanian", "Latn"},
    {"ru", "russian", "Cyrl"},     {"sr", "serbian", "Cyrl Latn"}, {"sv", "swedish", "Latn"},
    {"ta", "tamil", "Taml"},       {"tr", "turkish", "Latn"},   {"yi", "yiddish", "Hebr"},
};

// Words whose stems a Snowball stemmer keeps.
constexpr size_t KnownStemsLimit = 1 << 14;

template <class View>
bool IsAscii(const View& Text) {
  // A negative char becomes a very large unsigned number through the cast, so bytes of multi-byte
  // UTF-8 sequences fail the test on either kind of char.
  return std::all_of(Text.begin(), Text.end(), [](auto C) { return static_cast<uint32_t>(C) < 0x80; });
}

const TSnowballLanguage* FindSnowball(const AnsiString& Code) {
  for (const auto& L : SnowballTable)
    if (Code == L.Code) return &L;
  return nullptr;
}

// The BMP letters and combining marks of the scripts, sorted; shared by all stemmers of a language.
const std::vector<char16_t>& ScriptLetters(const char* Scripts) {
  static std::mutex Lock;
  static std::map<std::string, std::vector<char16_t>> Cache;
  // Held until the letters are complete, so no other thread sees a half-filled entry. The returned
  // reference stays good after unlocking, because a std::map does not move its elements and none
  // is removed.
  std::lock_guard<std::mutex> Guard(Lock);
  auto [It, Added] = Cache.try_emplace(Scripts);
  if (!Added) return It->second;
  // Selects letters and marks that belong to a listed script or to Zinh, the inherited script of
  // marks shared between scripts; without it words with decomposed accents could be turned away.
  std::string Pattern = "[[[:L:][:M:]]&[[:scx=Zinh:]";
  std::string S = Scripts;
  for (size_t Pos = 0; Pos < S.size();) {
    // For "Cyrl Latn" the first pass ends at 4 and takes "Cyrl", the second finds no space, ends
    // at 9 and takes "Latn"; Pos is then 10 and the loop stops.
    const size_t End = std::min(S.find(' ', Pos), S.size());
    Pattern += "[:scx=" + S.substr(Pos, End - Pos) + ":]";
    Pos = End + 1;
  }
  Pattern += "]]";
  UErrorCode Status = U_ZERO_ERROR;
  icu::UnicodeSet Set(icu::UnicodeString::fromUTF8(Pattern), Status);
  if (U_SUCCESS(Status)) {
    for (int32_t R = 0; R < Set.getRangeCount(); ++R)
      for (UChar32 C = Set.getRangeStart(R); C <= Set.getRangeEnd(R) && C <= 0xFFFF; ++C)
        if (!U_IS_SURROGATE(C)) It->second.push_back(static_cast<char16_t>(C));
  }
  return It->second;
}

}  // namespace

TTmSnowballStemmer::TTmSnowballStemmer(AnsiString Language, const char* Algorithm)
    : TTmStemmer(std::move(Language)), FAlgorithm(Algorithm) {}

TTmSnowballStemmer::~TTmSnowballStemmer() { ReleaseTables(); }

void TTmSnowballStemmer::Initialize() {
  // A repeated call keeps the existing handle. The encoding named here must match the UTF-8 buffer
  // that DoStem passes.
  if (!FStemmer) FStemmer = sb_stemmer_new(FAlgorithm, "UTF_8");
  const TSnowballLanguage* L = FindSnowball(GetLanguage());
  // Without its algorithm the stemmer gives no stems, like the neutral one.
  if (FStemmer && L) SetWordChars(ScriptLetters(L->Scripts));
}

std::unique_ptr<TTmStemmer> TTmSnowballStemmer::NewOfKind() const {
  // Only the algorithm is passed on; the copy gets its own libstemmer handle in Initialize, since
  // a handle holds working state and cannot serve two threads at once.
  return std::make_unique<TTmSnowballStemmer>(GetLanguage(), FAlgorithm);
}

void TTmSnowballStemmer::ReleaseTables() {
  if (FStemmer) sb_stemmer_delete(FStemmer);
  // The null handle makes a second release harmless and lets Initialize build the tables again.
  FStemmer = nullptr;
  SetWordChars({});
  FKnown.clear();
}

void TTmSnowballStemmer::DoStem() {
  // Cleared first, so that an early return gives no stem instead of the previous word's.
  FResult.clear();
  if (!FStemmer) return;
  // The key is the lower-cased word before normalization, so the composed and decomposed spellings
  // of a word take an entry each.
  if (auto It = FKnown.find(FWord); It != FKnown.end()) {
    FResult = It->second;
    FStemEnd = static_cast<int>(FResult.size());
    return;
  }
  std::string Utf8;
  if (IsAscii(FWord)) {
    // Plain ASCII is composed already and is its own UTF-8.
    Utf8.assign(FWord.size(), '\0');
    std::copy(FWord.begin(), FWord.end(), Utf8.begin());
  } else {
    // Snowball's rules are written for composed letters: a decomposed "é" stems as the composed one.
    UErrorCode Status = U_ZERO_ERROR;
    // A shared instance owned by ICU; it must not be deleted.
    const icu::Normalizer2* Nfc = icu::Normalizer2::getNFCInstance(Status);
    icu::UnicodeString Word(reinterpret_cast<const UChar*>(FWord.data()), static_cast<int32_t>(FWord.size()));
    if (Nfc && U_SUCCESS(Status)) Word = Nfc->normalize(Word, Status);
    Word.toUTF8String(Utf8);
  }
  const sb_symbol* Out =
      sb_stemmer_stem(FStemmer, reinterpret_cast<const sb_symbol*>(Utf8.data()), static_cast<int>(Utf8.size()));
  // The failure is not cached, so the same word is tried again next time.
  if (!Out) return;
  // The buffer belongs to the stemmer and is overwritten by its next call, so the stem is copied
  // out right away.
  const std::string_view Stem(reinterpret_cast<const char*>(Out), sb_stemmer_length(FStemmer));
  if (IsAscii(Stem)) FResult.assign(Stem.begin(), Stem.end());
  else FResult = Utf8ToWide(Stem);
  FStemEnd = static_cast<int>(FResult.size());
  // Bounded: a long import of rare words starts over rather than growing without end.
  if (FKnown.size() >= KnownStemsLimit) FKnown.clear();
  FKnown.emplace(FWord, FResult);
}

// Built once, on first use, by trying to create each algorithm of the table.
const std::vector<std::pair<AnsiString, const char*>>& SnowballLanguages() {
  static const std::vector<std::pair<AnsiString, const char*>> List = [] {
    std::vector<std::pair<AnsiString, const char*>> Result;
    for (const auto& L : SnowballTable) {
      ::sb_stemmer* S = sb_stemmer_new(L.Algorithm, "UTF_8");
      // A language missing from the installed libstemmer is left out and so gets the neutral
      // stemmer unless another class is registered for it.
      if (!S) continue;
      sb_stemmer_delete(S);
      Result.emplace_back(L.Code, L.Algorithm);
    }
    return Result;
  }();
  return List;
}

void RegisterSnowballStemmers() {
  for (const auto& [Code, Algorithm] : SnowballLanguages()) {
    // A plain copy for the lambda, as C++17 does not allow capturing a structured binding. The
    // pointer leads to a literal and outlives the registry.
    const char* A = Algorithm;
    StemmerFactory().Register(Code, [A](const AnsiString& Language) {
      return std::make_unique<TTmSnowballStemmer>(Language, A);
    });
  }
}

}  // namespace ql
