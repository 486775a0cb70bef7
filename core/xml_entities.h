// The entity table of an XML file: expansion of entity and character references on reading,
// escaping on writing (each special character keeps the form it had in the file read), entity
// declarations of a document type, and the loader of external DTDs and entities.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/code_pages.h"
#include "core/exceptions.h"
#include "core/ql_object.h"
#include "core/task.h"
#include "core/ql_string.h"

namespace ql {

class TQlXmlFile;

// Reading failures: "XML error in line %d\r%s", the unknown-entity message, or a limit passed.
QL_EXCEPTION_CLASS(XMLException, Exception);

// The five special characters, always in this order: & ' " > <.
inline constexpr int XmlSpecialCount = 5;
inline constexpr WideChar XmlSpecialChars[XmlSpecialCount] = {u'&', u'\'', u'"', u'>', u'<'};
inline constexpr const char16_t* XmlSpecialNames[XmlSpecialCount] = {u"amp", u"apos", u"quot", u"gt", u"lt"};
// Index of C among the special characters, -1 for any other character.
inline int XmlSpecialIndex(WideChar C) {
  switch (C) {
    case u'&': return 0;
    case u'\'': return 1;
    case u'"': return 2;
    case u'>': return 3;
    case u'<': return 4;
    default: return -1;
  }
}

// Forms of a special character; the highest form met counts.
enum TQlXmlEntityForm : uint8_t { xfPlain, xfDecimal, xfHexadecimal, xfNamed };
// Per special character: either a set of forms (bit n = form n: FormsSeen, an attribute's
// EntityForms) or one form number (OutputForms), as each field says.
using TQlXmlEntityForms = std::array<uint8_t, XmlSpecialCount>;
// The highest form in a set of forms (plain for an empty set).
uint8_t HighestXmlForm(uint8_t FormSet);

// Entity kinds, and the sets of them that Decode expands (bit n = kind n).
// xekUnloaded: an external entity whose document was not read. No set of kinds holds it (bit 3
// is XmlExpandCharRefs), so its references stay in the text as written, and Encode writes them
// back as references, as it writes those of the kinds the reader did not expand.
enum TQlXmlEntityKind : uint8_t { xekPredefined, xekInternal, xekExternal, xekUnloaded = 4 };
using TQlXmlEntityKinds = uint8_t;
inline constexpr TQlXmlEntityKinds XmlExpandPredefined = 1;  // also character references
inline constexpr TQlXmlEntityKinds XmlExpandInternal = 2;
inline constexpr TQlXmlEntityKinds XmlExpandExternal = 4;
inline constexpr TQlXmlEntityKinds XmlExpandAll = 7;
// Character references alone, without the predefined entities (values of entity declarations).
inline constexpr TQlXmlEntityKinds XmlExpandCharRefs = 8;

// Escape modes of Encode.
inline constexpr uint8_t XmlEscapeSpecial = 0;    // the five special characters only
inline constexpr uint8_t XmlEscapeNbsp = 1;       // also U+00A0 as "&#160;"
inline constexpr uint8_t XmlEscapeAbove128 = 2;   // also every character above 128 as "&#n;"

// External DTDs and entities are loaded only while this process-wide setting allows it (off by
// default): a document must not make the program read local files or fetch web addresses it
// names unless the user asked for that. A table takes the setting when it is created.
bool XmlExternalDocumentsAllowed();
void SetXmlExternalDocumentsAllowed(bool Value);
// Upper bound of the characters that entity replacement may produce per table, declarations
// included (entity amplification such as "billion laughs" fails instead of exhausting memory).
inline constexpr uint64_t XmlDefaultExpansionLimit = 10'000'000;

// A malformed character reference: the number parser's conversion error, and the reference as
// the text holds it (its start only, for a long one), for a reading that says what is wrong.
class EXmlCharacterReference : public EConvertError {
 public:
  EXmlCharacterReference(WideString Message, WideString Reference)
      : EConvertError(std::move(Message)), FReference(std::move(Reference)) {}
  WideString ClassName() const override { return u"EConvertError"; }
  const WideString& Reference() const { return FReference; }

 private:
  WideString FReference;
};

class TQlXmlEntity : public TQlObject {
  QL_CLASS(TQlXmlEntity, TQlObject)

 public:
  TQlXmlEntity() = default;
  TQlXmlEntity(WideString AName, WideString AValue, uint8_t AKind)
      : Name(std::move(AName)), Value(std::move(AValue)), Kind(AKind) {}

  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  int Compare(const TQlObject& Obj) const override;  // by Name, ordinal

  WideString Name;   // without "&" and ";"
  WideString Value;  // replacement text
  bool Used = false;
  uint8_t Kind = xekPredefined;
};

// Units in a block of the general heap (::operator new), freed with ::operator delete: a decoded
// text that its holder may take over as it is.
struct TQlUnitBlockFree {
  void operator()(WideChar* Block) const noexcept { ::operator delete(Block); }
};
using TQlUnitBlock = std::unique_ptr<WideChar, TQlUnitBlockFree>;
inline TQlUnitBlock NewUnitBlock(size_t Units) {
  return TQlUnitBlock(static_cast<WideChar*>(::operator new(Units * sizeof(WideChar))));
}
// The units of room DecodeToBlock leaves before the text in its block: a holder that keeps a
// 32-bit length in front of its units takes the block over as it is.
inline constexpr size_t UnitBlockHead = 2;

class TQlXmlEntities : public TQlObject {
  QL_CLASS(TQlXmlEntities, TQlObject)

 public:
  TQlXmlEntities();  // holds the five predefined entities
  ~TQlXmlEntities() override;

  // --- the general entities ---
  int Count() const { return static_cast<int>(FItems.size()); }
  TQlXmlEntity* GetItem(int Index) const {  // EListError outside the list
    if (Index < 0 || Index >= Count()) ThrowIndexError(Index);
    return FItems[static_cast<size_t>(Index)].get();
  }
  void Add(std::unique_ptr<TQlXmlEntity> Entity);
  TQlXmlEntity* AddNew(WideStringView Name, WideStringView Value, uint8_t Kind);
  // The first entity added under Name (nullptr when none), through an index by name, so a
  // document declaring many entities does not re-sort the list on every look-up.
  TQlXmlEntity* Find(WideStringView Name);
  void Clear() override;  // back to the five predefined entities, forms and limits reset

  // --- parameter entities of the document type ---
  int ParameterEntityCount() const { return static_cast<int>(FParameterEntities.size()); }
  TQlXmlEntity* FindParameterEntity(WideStringView Name) const;

  // --- conversions ---
  // Expands the references of the kinds in Kinds; raises XMLException for an unknown entity,
  // EConvertError for a malformed character reference, XMLException when the expansion limit
  // is passed.
  WideString Decode(WideStringView Text, TQlXmlEntityKinds Kinds);
  // The same into Out (its memory reused); Out is unspecified when it raises.
  void DecodeInto(WideStringView Text, TQlXmlEntityKinds Kinds, WideString& Out);
  // The same into a block of its own (Out, its length in Length), the one it is decoded in: a
  // long text taken over whole by its holder is then not copied again. The text's units begin
  // UnitBlockHead units into the block.
  void DecodeToBlock(WideStringView Text, TQlXmlEntityKinds Kinds, TQlUnitBlock& Out, size_t& Length);
  // DecodeToBlock with the predefined kinds of the text Text begins with, up to its first "<":
  // the index of that "<", where Text holds one and nothing before it takes more than the steps
  // of usual texts (plain runs, predefined names as made, well-formed character references);
  // else NoLt, nothing handed over. A reader that has not found the text's end yet finds it so.
  static constexpr size_t NoLt = ~size_t(0);
  size_t DecodeToBlockUntilLt(WideStringView Text, TQlUnitBlock& Out, size_t& Length);
  // Decode with the predefined kinds of a text of at most ShortTextUnits units holding only the
  // usual references (predefined names as made, well-formed character references) into Out,
  // which has room for the text; the length written, or NotShort for any other text, which
  // then needs Decode (nothing was done that Decode would not do alike).
  static constexpr size_t ShortTextUnits = 256;
  static constexpr size_t NotShort = ~size_t(0);
  size_t DecodeShortInto(WideStringView Text, WideChar* Out);
  // True when Decode (Text, Kinds) would replace a reference; raises what Decode raises for
  // the references before it. Spares building a copy of a text that stays as it is.
  bool WouldReplace(WideStringView Text, TQlXmlEntityKinds Kinds);
  // Replaces the references to entities of the kinds in Kinds (internal, external) by their
  // values, the references inside those values in turn, at most MaxDepth levels deep;
  // predefined entities and character references stay as written. For attribute values, where
  // replacement text holds no markup to be read.
  WideString ExpandReferences(WideStringView Text, TQlXmlEntityKinds Kinds, int MaxDepth);
  // Escapes Text with OutputForms (or the given forms) in Mode.
  WideString Encode(WideStringView Text, uint8_t Mode) const;
  void AppendEncoded(WideString& Out, WideStringView Text, uint8_t Mode) const;
  void AppendEncoded(WideString& Out, WideStringView Text, uint8_t Mode, const TQlXmlEntityForms& Forms) const;
  // The code page the encoded texts are written in (0: a Unicode encoding). The characters of
  // texts and attribute values it cannot hold become character references, instead of the
  // page's default character.
  void SetOutputCodePage(TQlNamedCodePage Value);
  uint32_t GetOutputCodePage() const { return FOutputCodePage; }

  // --- document types and external documents ---
  void ParseDtd(WideStringView Text);
  void LoadExternalDtd(const WideString& FileName);
  // Text: what stands after "<!DOCTYPE " up to the closing ">", in the document XmlFile reads
  // (defined with the reader, in core/xml_reader_entities.cpp).
  void ProcessDocType(TQlXmlFile& XmlFile, WideStringView Text);
  // The same for a document in Folder; NoExternalDtd: the external DTD it names is not loaded.
  void ProcessDocType(WideStringView Text, WideString Folder, bool NoExternalDtd);
  // The text of an external document ("" when it is skipped, unreachable, or a missing DTD).
  // Loaded, when given, tells whether the document was read.
  WideString LoadExternalEntity(const WideString& FileName, bool* Loaded = nullptr);
  static bool IsWebAddress(WideStringView Name);
  // The reader of external documents that are XML, given by the reader of the document: true,
  // with the text after the document's declaration in Text (its byte-order mark and declaration
  // decide its encoding), for a file whose text begins with "<"; false for any other file, which
  // is read as plain text. Unset, every document is read as plain text.
  using TXmlDocumentReader = bool (*)(const std::filesystem::path& FileName, WideString& Text);
  TXmlDocumentReader ReadXmlDocument = nullptr;

  bool Sorted = false;  // cleared by Add; look-ups no longer depend on the order of the list
  TQlXmlEntityForms OutputForms{xfNamed, xfPlain, xfPlain, xfNamed, xfNamed};  // form numbers
  TQlXmlEntityForms FormsSeen{};  // sets of forms
  WideString BaseFolder;
  // Taken from XmlExternalDocumentsAllowed() at creation.
  bool AllowExternalDocuments;
  // A folder whose tree the document's own local DTDs and entities come from: files inside it
  // load even while external documents are refused (empty: none).
  WideString LocalFolder;
  // Where an external document passed over is told; unset: the process-wide task's log.
  std::optional<TLoadLog> Log;
  // The kinds the document's reader expanded: references to entities of the other kinds stayed
  // in the texts as written, and Encode writes them back as references.
  TQlXmlEntityKinds ExpandedKinds = XmlExpandAll;
  uint64_t ExpansionLimit = XmlDefaultExpansionLimit;
  uint64_t ExpandedChars = 0;  // characters produced by entity replacement so far

  // Records that special character Index was met in Form.
  void RecordForm(int Index, uint8_t Form) {
    FormsSeen[Index] |= uint8_t(1u << Form);
    OutputForms[Index] = HighestXmlForm(FormsSeen[Index]);
  }

 private:
  [[noreturn]] static void ThrowIndexError(int Index);
  // Text at Pos (just after an "&") is a reference the reader left as written: to an entity of
  // kind xekUnloaded, or of a kind it did not expand.
  bool IsKeptReferenceAt(WideStringView Text, size_t Pos) const;
  void AddPredefined();
  void AppendExpanded(WideString& Out, WideStringView Text, TQlXmlEntityKinds Kinds, int DepthLeft, int MaxDepth);
  void CountExpansion(size_t Chars);
  // The decoding of DecodeInto: into Small (SmallUnits long) while the text fits there, else
  // into Heap, made here; the units written at Heap (or at Small when Heap stays empty).
  // With UntilLt, the decoding stops at the first "<" (its index there) or, NoLt there, at a
  // reference the usual steps do not take.
  size_t DecodeCore(WideStringView Text, TQlXmlEntityKinds Kinds, WideChar* Small, size_t SmallUnits,
                    TQlUnitBlock& Heap, size_t* UntilLt = nullptr);
  // DecodeToBlock's block from Length units decoded into its room (or into Grown).
  void HandOverDecoded(size_t Length, TQlUnitBlock& Grown, TQlUnitBlock& Out);
  WideString ReadLiteral(WideString& Text, bool Resolve) const;
  WideString ResolveSystemLiteral(const WideString& Literal, const WideString& Folder) const;
  void NoteSkipped(const WideString& What) const;
  bool IsInLocalFolder(const WideString& FileName) const;

  std::vector<std::unique_ptr<TQlXmlEntity>> FItems;
  std::vector<std::unique_ptr<TQlXmlEntity>> FParameterEntities;
  // DecodeToBlock's room, as long as the longest text it decoded.
  TQlUnitBlock FDecodeRoom;
  size_t FDecodeRoomUnits = 0;
  // The first entity of each name in the two lists.
  std::map<WideString, TQlXmlEntity*, std::less<>> FIndex;
  std::map<WideString, TQlXmlEntity*, std::less<>> FParameterIndex;
  int FLoadDepth = 0;  // nesting of external documents being loaded
  uint32_t FOutputCodePage = 0;
  bool FOutputGbk = false;  // the page came as the name "gbk": its bytes are GBK
  mutable std::map<uint32_t, bool> FHeldChars;  // by code point, for FOutputCodePage
};

// The whole body of an HTTP GET of Url as bytes; false on any failure (or when the program is
// built without an HTTP client).
bool XmlHttpGet(const std::string& Url, std::string& Body);

}  // namespace ql
