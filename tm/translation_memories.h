// The translation-memory settings of the options file (element "tms"): the memories the user has
// set up, each naming a database, a source language and a login, and how the document uses
// them (saving, look-up limits, statuses, imports). A memory setting opens its memory, selects the
// project's document in it, adds pairs and looks translations up.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/ql_object.h"
#include "core/ql_string.h"
#include "core/translation_enums.h"
#include "document/doc_common.h"
#include "document/import_targets.h"
#include "document/options.h"
#include "tm/tm_common.h"

namespace ql {

class TQlDatabase;
class TTranslationMemories;
class TTmTranslationMemory;
class TTmSegmentObject;
class TTmDocumentObject;
// As the memory's own header declares them (kept out of here: its record classes would meet the
// form classes' names in files that include both).
using IQlTranslationMemory = std::shared_ptr<TTmTranslationMemory>;
using TTmErrorEvent = std::function<void(TTmTranslationMemory& Sender, const WideString& Message)>;

// The login a new memory setting starts with. A setting rather than a constant so that an
// installation can give its embedded memory its own login; the defaults are those of the
// memories created so far. Never logged.
struct TTmLoginDefaults {
  WideString UserName = u"quillory";
  WideString Password = u"parnovedik";
};
TTmLoginDefaults& TmLoginDefaults();
void ResetTmLoginDefaults();

// The memory status a pair of a row with Status is stored with: tsTranslated, tsQAed and
// tsReady give tmsTranslated, tmsQA and tmsReady; lower statuses tmsInvalid.
TTmStatus TmStatusOfTranslation(TTranslationStatus Status);

// One translation a look-up found: copies of the source and translation segments, the score in
// percent.
class TTmTranslation {
 public:
  TTmTranslation();
  ~TTmTranslation();
  TTmTranslation(const TTmSegmentObject& Source, const TTmSegmentObject& Translation, double Score);
  TTmTranslation(const TTmTranslation& Other);
  TTmTranslation& operator=(const TTmTranslation& Other) {
    if (this != &Other) Assign(Other);
    return *this;
  }
  void Assign(const TTmTranslation& Source);

  std::unique_ptr<TTmSegmentObject> Source;
  std::unique_ptr<TTmSegmentObject> Translation;
  double Score = 0;
};

class TTmTranslationList {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  const TTmTranslation& GetItem(int Position) const { return *FItems.at(static_cast<size_t>(Position)); }
  void Add(const TTmSegmentObject& Source, const TTmSegmentObject& Translation, double Score);
  void Clear() { FItems.clear(); }

 private:
  std::vector<std::unique_ptr<TTmTranslation>> FItems;
};

// Look-up results kept by text, source and target language (all compared ignoring case).
class TTmTranslationsCache {
 public:
  struct TEntry {
    WideString Text;
    WideString Translation;
    AnsiString SourceLanguage;
    AnsiString TargetLanguage;
    double Score = 0;
  };
  // Replaces an entry of the same key.
  void Add(TEntry Entry);
  bool Find(WideStringView Text, std::string_view SourceLanguage, std::string_view TargetLanguage, double& Score,
            WideString& Translation) const;
  int Count() const { return static_cast<int>(FItems.size()); }
  void Clear() { FItems.clear(); }

 private:
  std::vector<TEntry> FItems;  // sorted by key
};

// One memory: element "item" with a "database" child.
class TTranslationMemory : public TQlXmlObject {
  QL_CLASS(TTranslationMemory, TQlXmlObject)

 public:
  // The embedded memory: a DBISAM database in the program's folder + "TM".
  TTranslationMemory();
  ~TTranslationMemory() override;

  // Database, Name, Options, Language, UserName and Password; Mapped, Index and Owner stay.
  void Assign(const TQlObject& Source) override;
  WideString GetElementName() const override { return u"item"; }
  // The "database" child on a line of its own.
  int GetElementKind() const override { return ekMultiLine; }
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;

  // Index 0, a DBISAM database, and its name the embedded folder (case ignored).
  bool IsEmbedded() const;
  static AnsiString GetEmbeddedFolder();
  // The memory's logical map: program folder, "tm.maps", Name + ".tmm". Separators and drive
  // colons in Name become "_", so a name cannot point outside that folder.
  AnsiString GetMapFileName() const;
  uint8_t GetDefaultOptions() const;

  // The memory is attached and connected.
  bool IsOpen() const;
  // Attaches the memory (creating it when asked), gives it its map file and logs in; a memory of
  // another schema version stays attached but not logged in. Failures pass on, the memory
  // released.
  void Open(bool CreateIfMissing);
  void Close();
  void SetLanguage(const AnsiString& Code);
  void SetOnError(TTmErrorEvent Event);
  // The memory's record of the project file (made when missing).
  void SelectDocument(WideStringView FileName, const AnsiString& Language);
  void DeselectDocument();
  void ApplyThreshold();
  // The translations of Text into TargetLanguage, at most the owner's MaxTranslationCount,
  // scores in percent; TmException when the memory is not open.
  int FindTranslations(WideStringView Text, const AnsiString& SourceLanguage, TTmTranslationList& List,
                       const AnsiString& TargetLanguage);
  const IQlTranslationMemory& GetMemory() const { return FMemory; }
  const TTmDocumentObject* GetDocument() const { return FDocument.get(); }
  TTmTranslationsCache& GetCache() { return FCache; }

  // True without adding when a text is empty, longer than the owner's MaxImportLength, or (with
  // DiscardEquals) equal to the other ignoring case; otherwise the pair goes to the open memory.
  bool AddTranslation(WideStringView Native, std::string_view SourceLanguage, TTranslationStatus Status,
                      std::string_view TargetLanguage, WideStringView Translation);
  bool ImportTranslation(WideStringView Native, std::string_view SourceLanguage, std::string_view TargetLanguage,
                         WideStringView Translation);
  // Pairs added between the two are committed together (see TTmTranslationMemory::BeginBatch).
  void BeginBatch(bool LateRefusals = false);
  void EndBatch();
  // See TTmTranslationMemory::TakeLateRefusals.
  int TakeLateRefusals();

  TQlDatabase& GetDatabase() const { return *FDatabase; }
  TTranslationMemories* GetOwner() const { return FOwner; }
  int32_t GetIndex() const { return FIndex; }

  WideString Name;
  uint8_t Options = 0;  // 1 multi-user, 2 fuzzy matching
  AnsiString Language = "en";
  WideString UserName;
  WideString Password;  // plain in memory, enciphered when stored
  bool Mapped = true;

 private:
  friend class TTranslationMemories;
  int32_t FIndex = 0;
  TTranslationMemories* FOwner = nullptr;
  std::unique_ptr<TQlDatabase> FDatabase;
  IQlTranslationMemory FMemory;
  std::unique_ptr<TTmDocumentObject> FDocument;
  TTmTranslationList* FResults = nullptr;
  TTmTranslationsCache FCache;
  // The source and target codes last found well-formed: an import names the same two each pair.
  AnsiString FGoodCodes[2];
};

// Lets the import targets (TMX, glossaries, exchange files) fill an open memory setting. The
// pairs go to the memory as one batch, committed by Finish (or when the adapter goes).
class TTmImportMemory : public IImportMemory {
 public:
  explicit TTmImportMemory(TTranslationMemory& Memory);
  ~TTmImportMemory() override;
  TTmImportMemory(const TTmImportMemory&) = delete;
  TTmImportMemory& operator=(const TTmImportMemory&) = delete;
  AnsiString GetSourceLanguage() const override { return FMemory.Language; }
  void ImportTranslation(const WideString& Native, const AnsiString& SourceLanguage, const AnsiString& TargetLanguage,
                         const WideString& Translation) override;
  // Splits natives into words and stems ahead, as the memory would when storing them.
  std::unique_ptr<IImportPreparer> MakePreparer() override;
  void ImportPrepared(const WideString& Native, const AnsiString& SourceLanguage, const AnsiString& TargetLanguage,
                      const WideString& Translation, std::unique_ptr<TImportPrepared> Prepared) override;
  // Commits the pairs added; a failure passes on.
  void Finish();
  // Pairs added, pairs the memory held already (neither added nor refused) and pairs refused by
  // the memory.
  int Added = 0;
  int Known = 0;
  int Refused = 0;

 private:
  // Pairs counted as added that the memory refused after.
  void CountLateRefusals();
  TTranslationMemory& FMemory;
  bool FFinished = false;
};

// The options' "tms" section.
class TTranslationMemories : public TQlXmlObject, public IOptionsSection {
  QL_CLASS(TTranslationMemories, TQlXmlObject)

 public:
  TTranslationMemories();
  ~TTranslationMemories() override;

  int GetCount() const { return static_cast<int>(FItems.size()); }
  TTranslationMemory* GetItem(int Position) const;  // EListError outside the list
  // Sets the memory's owner and index and appends it.
  TTranslationMemory* Add(std::unique_ptr<TTranslationMemory> Memory);
  // nullptr when ActiveIndex is outside the list.
  TTranslationMemory* GetActiveMemory() const;
  int32_t GetActiveIndex() const { return FActiveIndex; }
  void SetActiveIndex(int32_t Position) { FActiveIndex = Position; }
  int32_t GetDefaultIndex() const { return FDefaultIndex; }
  // Position when it names a memory of the list, else 0.
  void SetDefaultIndex(int64_t Position);
  // Opens the active memory (creating the embedded one when missing); an ordinary failure is
  // dropped (its message kept for GetOpenError). With FallBackToFirst a memory that did not open
  // gives way to the first, whose failure passes on.
  void OpenActive(bool FallBackToFirst);
  // The message of the failure the last OpenActive dropped; empty when it dropped none.
  const WideString& GetOpenError() const { return FOpenError; }

  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  // Memories read are appended to those already listed.
  void ReadFromTag(const TQlXmlTag& Tag) override;
  // Saving a project asks about the memories as SaveMode says.
  void ApplyToDocumentSettings(TDocumentSettings& Settings) const override;

  TTaskActivation SaveMode = taManual;
  TTranslationStatus SaveStatus = tsReady;
  int32_t MaxTranslationCount = 5;
  TTmFuzzyType MatchType = fmtPercentage;
  double Match = 1.0;
  bool StopOnPerfect = false;
  TTranslationOverwrite Overwrite = toNever;
  TTranslationStatus Status = tsAutoTranslated;
  bool OverwriteLog = false;
  int32_t Threshold = 200;
  bool DiscardEquals = true;
  bool StripAmpersands = true;
  int32_t MaxImportLength = 150;
  TTmStatus TmStatus = tmsQA;
  TTranslationStatus ImportStatus = tsQAed;
  bool Bidirectional = true;

 private:
  std::vector<std::unique_ptr<TTranslationMemory>> FItems;
  WideString FOpenError;
  int32_t FActiveIndex = 0;
  int32_t FDefaultIndex = 0;
};

// The options' sections of this library, and their classes named for the options start-up makes.
TTranslationMemories* GetTranslationMemories(const TOptions& Options);  // nullptr while not registered
void RegisterTmOptionsSections();  // "tms" and "mts"

}  // namespace ql
