// Machine translation: the text routines that take a row's decorations (hotkey marker, trailing
// colon or dots, outer white space) off before translating and put them back afterwards, the
// translator classes, and the translator list of the options file (element "mts").
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "core/exceptions.h"
#include "core/machine_text.h"
#include "core/ql_object.h"
#include "core/ql_string.h"

namespace ql {

class TEnumNames;
class TQlCulture;

QL_EXCEPTION_CLASS(EMachineTranslation, Exception);

// One direction an engine can translate, by language codes ("de", "en").
struct TLanguagePair {
  TLanguagePair(AnsiString ASource, AnsiString ATarget) : Source(std::move(ASource)), Target(std::move(ATarget)) {}
  AnsiString Source;
  AnsiString Target;
};

// A translation engine; stored as an empty element with "name" (its class name) and "enabled".
// Languages are compared by their language code alone.
class TMachineTranslator : public TQlXmlObject {
  QL_ABSTRACT_CLASS(TMachineTranslator, TQlXmlObject)

 public:
  int GetElementKind() const override { return ekEmpty; }
  void AddAttributes(TQlXmlAttributes& Attributes) const override;  // "name"
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;  // "enabled"
  void ReadFromTag(const TQlXmlTag& Tag) override;

  virtual bool IsOpen() const = 0;
  virtual void Open() = 0;
  virtual void Close() = 0;
  virtual bool SupportsPair(const TQlCulture& Source, const TQlCulture& Target) = 0;
  virtual void SelectPair(const TQlCulture& Source, const TQlCulture& Target) = 0;
  virtual WideString Translate(WideStringView Text) = 0;
  virtual void GetLanguagePairs(std::vector<TLanguagePair>& Pairs) = 0;

  bool Enabled = true;
};

// The engine library "PTApi.dll", found by name on the library search path. Entry points are
// looked up by name when they are called.
class IPtEngineLibrary {
 public:
  virtual ~IPtEngineLibrary() = default;
  virtual void* FindEntry(const char* Name) = 0;
};
// Loads a library by file name; nullptr when it cannot. Replaceable (tests stand in an engine).
using TPtLibraryLoader = std::function<std::unique_ptr<IPtEngineLibrary>(const char* FileName)>;
TPtLibraryLoader& PtLibraryLoader();
void ResetPtLibraryLoader();

inline constexpr char PtEngineLibraryName[] = "PTApi.dll";

enum TPtDirection : uint8_t {
  ptdGermanEnglish, ptdEnglishGerman, ptdReserved1, ptdReserved2, ptdReserved3, ptdGermanFrench, ptdReserved4,
  ptdFrenchGerman
};
const TEnumNames& PtDirectionNames();

class TPtMachineTranslator : public TMachineTranslator {
  QL_CLASS(TPtMachineTranslator, TMachineTranslator)

 public:
  TPtMachineTranslator();
  ~TPtMachineTranslator() override;

  bool IsOpen() const override { return FLibrary != nullptr; }
  void Open() override;
  void Close() override;
  bool SupportsPair(const TQlCulture& Source, const TQlCulture& Target) override;
  void SelectPair(const TQlCulture& Source, const TQlCulture& Target) override;
  WideString Translate(WideStringView Text) override;
  void GetLanguagePairs(std::vector<TLanguagePair>& Pairs) override;

  bool IsInstalled(TPtDirection Direction) const { return (FInstalled >> Direction) & 1; }
  TPtDirection GetDirection() const { return FDirection; }

 private:
  void* Entry(const char* Name) const;
  // The first direction of the table for the pair (-1 when none).
  static int FindDirection(const TQlCulture& Source, const TQlCulture& Target);

  std::unique_ptr<IPtEngineLibrary> FLibrary;
  uint8_t FInstalled = 0;
  TPtDirection FDirection = ptdGermanEnglish;
};

// The configured translators (element "mts", one "item" each) and the active one.
class TMachineTranslators : public TQlXmlObject {
  QL_CLASS(TMachineTranslators, TQlXmlObject)

 public:
  TMachineTranslators();
  ~TMachineTranslators() override;

  int GetCount() const { return static_cast<int>(FItems.size()); }
  TMachineTranslator* GetItem(int Index) const;  // EListError outside the list
  TMachineTranslator* Add(std::unique_ptr<TMachineTranslator> Translator);

  // Some enabled translator supports the pair (asked in list order).
  bool SupportsPair(const TQlCulture& Source, const TQlCulture& Target) const;
  // The first enabled translator that supports the pair becomes active, is opened and selects
  // the pair; -1 when none does.
  void Select(const TQlCulture& Source, const TQlCulture& Target);
  int GetActiveIndex() const { return FActiveIndex; }
  // Empty without an active translator; a non-empty result counts one translation.
  WideString Translate(WideStringView Text);
  int GetTranslationCount() const { return FCount; }
  void ResetCount() { FCount = 0; }

  void WriteChildren(TQlXmlFile& XmlFile) const override;
  // Appends every "item" whose "name" is a registered translator class; others are skipped.
  void ReadFromTag(const TQlXmlTag& Tag) override;

 private:
  std::vector<std::unique_ptr<TMachineTranslator>> FItems;
  int FActiveIndex = -1;
  int FCount = 0;
};

// Start-up registration of the translator classes with the class-by-name registry.
void RegisterMachineTranslators();

class TOptions;
// The options' "mts" section; nullptr while its class is not registered.
TMachineTranslators* GetMachineTranslators(const TOptions& Options);

}  // namespace ql
