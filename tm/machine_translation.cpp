/*
 * Translates texts through engines loaded at run time and keeps the configured engines as a list
 * in the options. The list's Select picks the first enabled translator that supports a language
 * pair, opens it and fixes the direction; Translate then sends texts to that translator and counts
 * the non-empty results. The engine translator resolves the library's entry points by name, learns
 * the installed directions when it opens and keeps them as bits until it closes. Loading the list
 * creates each translator through the class registry, so the classes must be registered before the
 * options are read.
 */
#include "tm/machine_translation.h"

#include <dlfcn.h>

#include <cstring>
#include <vector>

#include "core/code_pages.h"
#include "core/cultures.h"
#include "core/enum_names.h"
#include "core/format.h"
#include "core/ql_lists.h"
#include "core/str_utils.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/options.h"
#include "tm/tm_strings.h"

namespace ql {

// ---- TMachineTranslator -------------------------------------------------------------------

void TMachineTranslator::AddAttributes(TQlXmlAttributes& A) const {
  TQlXmlObject::AddAttributes(A);
  // The class name is what TMachineTranslators::ReadFromTag looks up to create the object again,
  // so renaming a class makes its stored items unreadable.
  A.WriteString(u"name", AsciiToWide(ClassName()), false, {});
}

void TMachineTranslator::WriteAttributes(TQlXmlAttributes& A) const {
  TQlXmlObject::WriteAttributes(A);
  A.WriteBoolean(u"enabled", Enabled, true, true);
}

void TMachineTranslator::ReadFromTag(const TQlXmlTag& Tag) {
  TQlXmlObject::ReadFromTag(Tag);
  Enabled = Tag.Attributes().ReadBoolean(u"enabled", true);
}

// ---- The engine library ---------------------------------------------------------------------

namespace {

// Owns the handle and unloads the library when destroyed. Entries found through it must not be
// called after that.
class TSharedLibrary : public IPtEngineLibrary {
 public:
  explicit TSharedLibrary(void* Handle) : FHandle(Handle) {}
  ~TSharedLibrary() override { ::dlclose(FHandle); }
  void* FindEntry(const char* Name) override { return ::dlsym(FHandle, Name); }

 private:
  void* FHandle;
};

std::unique_ptr<IPtEngineLibrary> LoadSharedLibrary(const char* FileName) {
  // RTLD_NOW resolves the library's undefined symbols at once, so a missing dependency fails here
  // and not in the middle of a translation. RTLD_LOCAL keeps its symbols out of the look-ups of
  // libraries loaded later.
  void* Handle = ::dlopen(FileName, RTLD_NOW | RTLD_LOCAL);
  if (!Handle) return nullptr;
  return std::make_unique<TSharedLibrary>(Handle);
}

TPtLibraryLoader& LoaderInstance() {
  static TPtLibraryLoader Loader = LoadSharedLibrary;
  return Loader;
}

using TPtApiInit = int (*)(int, const char*, int);
using TPtApiGetInstTransDirs = int (*)(int32_t*);
using TPtApiTranslateSentence = int (*)(int, const char*, char*, char*);
using TPtApiClose = int (*)();

// Raises an error that names the missing function, so callers never call through a null pointer.
void* FindIn(IPtEngineLibrary& Library, const char* Name) {
  void* Entry = Library.FindEntry(Name);
  if (!Entry) throw EMachineTranslation(Format(res::SPtApiMissingFunction, {Name}));
  return Entry;
}

// The cast is unchecked: F must match the parameters and result of the engine's function exactly.
template <class F>
F EntryAs(void* Entry) {
  return reinterpret_cast<F>(Entry);
}

struct TDirectionPair {
  const char* Source;  // nullptr for the reserved directions
  const char* Target;
};

// The index is the direction number handed to the engine, in the same order as TPtDirection and
// PtDirectionNames. German to French, for example, is entry 5, ptdGermanFrench. The three must
// change together.
constexpr TDirectionPair DirectionPairs[8] = {
    {"de", "en"}, {"en", "de"}, {nullptr, nullptr}, {nullptr, nullptr},
    {nullptr, nullptr}, {"de", "fr"}, {nullptr, nullptr}, {"fr", "de"},
};

constexpr size_t PtBufferSize = 2048;
constexpr uint32_t PtCodePage = 1252;

}  // namespace

TPtLibraryLoader& PtLibraryLoader() { return LoaderInstance(); }

void ResetPtLibraryLoader() { LoaderInstance() = LoadSharedLibrary; }

const TEnumNames& PtDirectionNames() {
  static const TEnumNames Names{"ptdGermanEnglish", "ptdEnglishGerman", "ptdReserved1", "ptdReserved2",
                                "ptdReserved3",     "ptdGermanFrench",  "ptdReserved4", "ptdFrenchGerman"};
  return Names;
}

// ---- TPtMachineTranslator -----------------------------------------------------------------

TPtMachineTranslator::TPtMachineTranslator() = default;

TPtMachineTranslator::~TPtMachineTranslator() {
  // An exception that leaves a destructor ends the process, so whatever Close raises stops here.
  try {
    Close();
  } catch (...) {
    // The engine is going away; a failing shut-down call has no one to report to.
  }
}

void* TPtMachineTranslator::Entry(const char* Name) const { return FindIn(*FLibrary, Name); }

void TPtMachineTranslator::Open() {
  // FLibrary is set only in the last step, so IsOpen stays false when loading or either engine
  // call fails, and a later Open starts afresh.
  if (IsOpen()) return;
  const TPtLibraryLoader& Loader = PtLibraryLoader();
  std::unique_ptr<IPtEngineLibrary> Library = Loader ? Loader(PtEngineLibraryName) : nullptr;
  if (!Library) throw EMachineTranslation(Format(res::SNoPtApiDll, {PtEngineLibraryName}));
  // A failure below unloads the library again with Library.
  EntryAs<TPtApiInit>(FindIn(*Library, "PTAPIInit"))(0, "", 0);
  int32_t Directions[8];
  for (int32_t& D : Directions) D = INT32_MAX;  // entries the engine leaves alone count as missing
  EntryAs<TPtApiGetInstTransDirs>(FindIn(*Library, "PTAPIGetInstTransDirs"))(Directions);
  FInstalled = 0;
  for (int I = 0; I < 8; ++I)
    if (Directions[I] <= 7) FInstalled = static_cast<uint8_t>(FInstalled | (1u << I));
  FLibrary = std::move(Library);
}

void TPtMachineTranslator::Close() {
  if (!IsOpen()) return;
  // Taking the library out first makes the translator count as closed even if the call below
  // fails. The local pointer keeps the library loaded until that call has returned.
  std::unique_ptr<IPtEngineLibrary> Library = std::move(FLibrary);
  FInstalled = 0;
  EntryAs<TPtApiClose>(FindIn(*Library, "PTAPIClose"))();
}

int TPtMachineTranslator::FindDirection(const TQlCulture& Source, const TQlCulture& Target) {
  const AnsiString SourceCode = Source.GetLanguage();
  const AnsiString TargetCode = Target.GetLanguage();
  for (int D = 0; D < 8; ++D) {
    const TDirectionPair& Pair = DirectionPairs[D];
    // The null test comes first because reserved entries have no text to compare. "de" to "fr"
    // gives 5, while "en" to "fr" matches nothing and gives -1.
    if (Pair.Source && SourceCode == Pair.Source && TargetCode == Pair.Target) return D;
  }
  return -1;
}

bool TPtMachineTranslator::SupportsPair(const TQlCulture& Source, const TQlCulture& Target) {
  // The installed directions are known only after opening, so merely asking about a pair loads the
  // engine and raises an error when it cannot be loaded.
  Open();
  const int D = FindDirection(Source, Target);
  return D >= 0 && IsInstalled(static_cast<TPtDirection>(D));
}

// Does not open the engine. While it is closed FInstalled is 0, so even a pair from the table is
// refused as not installed. FDirection changes only after both checks have passed.
void TPtMachineTranslator::SelectPair(const TQlCulture& Source, const TQlCulture& Target) {
  const int D = FindDirection(Source, Target);
  if (D < 0) throw EMachineTranslation(Format(res::SPairNotSupported, {Source.GetId(), Target.GetId()}));
  if (!IsInstalled(static_cast<TPtDirection>(D)))
    throw EMachineTranslation(Format(res::SDirectionNotInstalled, {PtDirectionNames().NameOf(D)}));
  FDirection = static_cast<TPtDirection>(D);
}

// Sends the prepared text in the direction chosen last by SelectPair. The original Text is needed
// again at the end, because the decorations removed before the call are put back from it.
WideString TPtMachineTranslator::Translate(WideStringView Text) {
  Open();
  const AnsiString Prepared = WideToAnsi(PrepareTextForMachineTranslation(Text, true), PtCodePage);
  // Zero filling makes an output the engine never wrote read as an empty string.
  std::vector<char> Output(PtBufferSize, 0), Work(PtBufferSize, 0);
  const int Code =
      EntryAs<TPtApiTranslateSentence>(Entry("PTAPITranslateSentenceT"))(FDirection, Prepared.c_str(), Output.data(),
                                                                          Work.data());
  const bool HasOutput = Output[0] != 0;
  // Codes 0 and 1020 give the output as it is, even when empty. Code 42 counts as success only
  // with output; without it the result is empty and the list does not count a translation. Other
  // codes raise an error.
  if (Code == 0 || Code == 1020 || (Code == 42 && HasOutput)) {
    const size_t Length = ::strnlen(Output.data(), PtBufferSize);
    return RestoreMachineTranslatedText(Text, AnsiToWide(std::string_view(Output.data(), Length), PtCodePage));
  }
  if (Code == 42) return {};
  throw EMachineTranslation(Format(res::SMachineTranslationError, {Code, Text}));
}

// Appends to Pairs without clearing it, so the pairs of several translators can be collected in
// one vector.
void TPtMachineTranslator::GetLanguagePairs(std::vector<TLanguagePair>& Pairs) {
  Open();
  for (int D = 0; D < 8; ++D) {
    const TDirectionPair& Pair = DirectionPairs[D];
    // A reserved direction has no languages to offer, even when the engine reports it.
    if (Pair.Source && IsInstalled(static_cast<TPtDirection>(D))) Pairs.emplace_back(Pair.Source, Pair.Target);
  }
}

// ---- TMachineTranslators ------------------------------------------------------------------

TMachineTranslators::TMachineTranslators() = default;
TMachineTranslators::~TMachineTranslators() = default;

TMachineTranslator* TMachineTranslators::GetItem(int Index) const {
  if (Index < 0 || Index >= GetCount()) throw EListError(res::SListIndexError);
  return FItems[static_cast<size_t>(Index)].get();
}

// The list owns the translator. The returned pointer stays valid while the list grows, because
// only the owning pointers move.
TMachineTranslator* TMachineTranslators::Add(std::unique_ptr<TMachineTranslator> Translator) {
  FItems.push_back(std::move(Translator));
  return FItems.back().get();
}

bool TMachineTranslators::SupportsPair(const TQlCulture& Source, const TQlCulture& Target) const {
  for (const auto& T : FItems)
    if (T->Enabled && T->SupportsPair(Source, Target)) return true;
  return false;
}

void TMachineTranslators::Select(const TQlCulture& Source, const TQlCulture& Target) {
  // Cleared before the search, so when no translator fits, Translate returns empty text and does
  // not go on with the previous language pair.
  FActiveIndex = -1;
  for (int I = 0; I < GetCount(); ++I) {
    TMachineTranslator& T = *FItems[static_cast<size_t>(I)];
    if (!T.Enabled || !T.SupportsPair(Source, Target)) continue;
    FActiveIndex = I;
    T.Open();
    T.SelectPair(Source, Target);
    return;
  }
}

WideString TMachineTranslators::Translate(WideStringView Text) {
  if (FActiveIndex < 0 || FActiveIndex >= GetCount()) return {};
  WideString Result = FItems[static_cast<size_t>(FActiveIndex)]->Translate(Text);
  if (!Result.empty()) ++FCount;
  return Result;
}

void TMachineTranslators::WriteChildren(TQlXmlFile& XmlFile) const {
  TQlXmlObject::WriteChildren(XmlFile);
  for (const auto& T : FItems) T->SaveToXml(XmlFile, u"item");
}

void TMachineTranslators::ReadFromTag(const TQlXmlTag& Tag) {
  TQlXmlObject::ReadFromTag(Tag);
  for (int I = 0; I < Tag.GetChildCount(); ++I) {
    const TQlXmlTag* Child = Tag.GetChild(I);
    if ((Child->Kind != xkElement && Child->Kind != xkEmptyElement) || Child->Name() != u"item") continue;
    const WideString Name = Child->Attributes().ReadString(u"name");
    if (Name.empty()) continue;
    const TQlClass* Class = ClassRegistry().Find(WideToUtf8(Name));
    // The name comes from the file, so the class must be registered, have a factory and descend
    // from TMachineTranslator before an object is created.
    if (!Class || !Class->Factory || !Class->InheritsFrom(TMachineTranslator::StaticClass())) continue;
    try {
      std::unique_ptr<TMachineTranslator> Translator = QlCast<TMachineTranslator>(Class->Create());
      // Reading comes before Add, so an item that fails half way is destroyed and never enters the
      // list.
      Translator->ReadFromTag(*Child);
      Add(std::move(Translator));
    } catch (const Exception&) {
      // An item that cannot be read is dropped; the rest of the list still loads.
    }
  }
}

void RegisterMachineTranslators() { ClassRegistry().Register<TPtMachineTranslator>(); }

TMachineTranslators* GetMachineTranslators(const TOptions& Options) {
  return dynamic_cast<TMachineTranslators*>(Options.GetSection("mts"));
}

}  // namespace ql
