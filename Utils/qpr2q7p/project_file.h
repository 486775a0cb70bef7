// The elements of the new project file (".q7p") as the converter writes them: the document with
// its root, targets with their string rows and translations, excludes, languages and infos.
#pragma once

#include <initializer_list>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Utils/qpr2q7p/name_keys.h"
#include "core/latin1_units.h"
#include "core/ql_string.h"
#include "core/time_stamp.h"

namespace ql {

class TNativeXml;
class TXmlNode;
class TXmlElementWriter;

inline constexpr char16_t ProjectFileVersion[] = u"7.5.0.0";

// Text holds a unit XML 1.0 cannot hold, not even as a reference: a control character but TAB,
// LF and CR, or U+FFFE, U+FFFF. The writer puts them in as they are (NUL as "&null;", which the
// new format's reader turns back), so XML 1.0 tools refuse such a file.
bool HasXmlControlCharacters(WideStringView Text);
// Of the units XML 1.0 cannot hold in Texts: 1 when control characters are among them, 2 when
// U+FFFE or U+FFFF (noncharacters, no control characters), 3 for both, 0 for none.
int XmlRefusedKinds(std::initializer_list<WideStringView> Texts);
// What XmlRefusedKinds found, for a message ("control characters", the noncharacters, or both).
WideString XmlRefusedText(int Kinds);

// The first unit of Text that is a surrogate without its partner, which UTF-8 cannot hold (the
// writer puts U+FFFD in its place, as the new format's reader expects); 0 when there is none.
char16_t FirstLoneSurrogate(WideStringView Text);

// The old file's full path with ".q7p" appended.
WideString NewProjectFileName(WideStringView OldFileName);

// A document with its declaration and the root "xml" version="7.5.0.0".
std::unique_ptr<TNativeXml> CreateProjectDocument();
// Readable output (CR LF, two-space indentation) in UTF-8 with its byte-order mark; an existing
// file is replaced only once the new content is complete. A link at FileName is written through
// as TNativeXml::SaveToFile says.
void SaveProjectDocument(TNativeXml& Document, const std::filesystem::path& FileName,
                         const std::filesystem::path* ThroughLinkOnlyTo = nullptr);

// Status texts of the new file: translation status 0..5 ("translated" for 0, 3 and anything
// unknown) and row status 0..3 ("" for anything unknown).
WideString TranslationStatusText(uint8_t Status);
WideString RowStatusText(uint8_t Status);

// A new "target" under Targets: visible="True", enabled="True", scanner=ScannerGuid.
TXmlNode* AddTargetElement(TXmlNode& Targets, std::string_view ScannerGuid);
// A new "filename" under Options with Name as its text.
TXmlNode* AddFileNameOption(TXmlNode& Options, WideStringView Name);

// One converted string row.
struct TProjectRow {
  WideString Name;
  WideString Native;
  WideString Comment;
  uint8_t Status = 0;
  bool ReadOnly = false;
  int32_t MaxChars = 0;
};

// A new "row" under StringData (name, status, then readonly, maxchar and comment only when they
// say something) with its "native" child holding the quoted native text.
TXmlNode* AddRowElement(TXmlNode& StringData, const TProjectRow& Row);
// A new "lang" under Row (id, status, comment when not empty) holding the quoted translation;
// nothing (and nullptr) for an empty translation.
TXmlNode* AddLangElement(TXmlNode& Row, std::string_view LanguageCode, WideStringView Value, WideStringView Comment,
                         uint8_t Status);

// The same two elements written straight through Writer, without nodes: the row's start tag
// with its attributes and its "native" (the caller writes its "lang" elements, then ends the
// row with Writer.EndElement()), and one "lang" (nothing for an empty translation).
void BeginRowElement(TXmlElementWriter& Writer, WideStringView Name, WideStringView Native, WideStringView Comment,
                     uint8_t Status, bool ReadOnly, int32_t MaxChars);
void WriteLangElement(TXmlElementWriter& Writer, WideStringView LanguageCode, WideStringView Value,
                      WideStringView Comment, uint8_t Status);

// A row's translation into one language for TRowElementWriter (an empty value: none).
struct TLangText {
  size_t Language = 0;  // its place among the language codes
  TTextUnits Value;     // in either form
  WideStringView Comment;
  uint8_t Status = 0;
};

// The head of row names (TSplitName) as the writer puts it in, made once for the rows that share it.
struct TEscapedHead {
  std::string Bytes;     // escaped UTF-8
  bool Control = false;  // the head holds a unit XML 1.0 cannot hold
};

// Rows written as BeginRowElement, WriteLangElement and Writer.EndElement write them, for one
// writer and the project's language codes (a "lang" names its code by number). Where the writer
// takes shapes, the markup between the values is copied from samples those functions wrote once
// and only the values are escaped, the whole row into room taken once.
class TRowElementWriter {
 public:
  TRowElementWriter(TXmlElementWriter& Writer, std::vector<WideString> LanguageCodes);
  // Writes through Writer from now on, keeping the shapes made: Writer writes as the one before
  // it did (the same document's settings and level; Writes tells).
  void Rebind(TXmlElementWriter& Writer);
  bool Writes(const TXmlElementWriter& Writer, const std::vector<WideString>& LanguageCodes) const;
  // The row with its "lang" children in the order of Langs; whether it was written from its shape.
  // With Controls, also whether any of the texts (the comment of a "lang" left out included)
  // holds a unit that XML 1.0 cannot hold, as HasXmlControlCharacters tells. Head, when given,
  // is the name's head as the writer would put it in. With Lone, also whether a text written
  // from the shape (Head aside) holds a surrogate without its other half; always true when the
  // row was not written from its shape.
  // The native text and the translations' values may be held in one byte a unit: written from
  // their bytes, as their units would be.
  bool WriteRow(const TSplitName& Name, TTextUnits Native, WideStringView Comment, uint8_t Status, bool ReadOnly,
                int32_t MaxChars, std::span<const TLangText> Langs, bool* Controls = nullptr,
                const TEscapedHead* Head = nullptr, bool* Lone = nullptr);

 private:
  // The markup of a row of one kind (which of readonly, maxchar and comment it has), each run of
  // it between two values that vary joined into one piece.
  struct TRowShape {
    bool Usable = false;
    std::string Start;               // up to the name
    std::string AfterName[5];        // by row status (the last for any unknown), up to the next value
    std::string AfterMaxChars, AfterComment;  // up to the next value
    std::string End[2];              // after the native value, after a "lang" value
    // Up to a "lang"'s comment or value, after the native value or after a "lang" value, by
    // language, status and whether a comment follows: LangStart[LangIndex(...)].
    std::vector<std::string> LangStart;
    std::string AfterLangComment;
    size_t Longest = 0;      // the most markup a row has besides its "lang" children
    size_t LongestLang = 0;  // the most markup one "lang" child has
  };
  static size_t LangIndex(size_t Language, bool AfterLang, uint8_t Status, bool WithComment) {
    return ((Language * 2 + AfterLang) * 6 + Status) * 2 + WithComment;
  }
  const TRowShape& ShapeOf(size_t Kind) { return FShapes[Kind] ? *FShapes[Kind] : MakeShape(Kind); }
  const TRowShape& MakeShape(size_t Kind);
  void WriteUnshaped(const TSplitName& Name, TTextUnits Native, WideStringView Comment, uint8_t Status, bool ReadOnly,
                     int32_t MaxChars, std::span<const TLangText> Langs, bool* Controls);

  TXmlElementWriter* FWriter;
  const TNativeXml* FSettings;  // the writer's, kept: Writes may ask after that writer is gone
  int FLevel;
  std::vector<WideString> FCodes;
  std::unique_ptr<TRowShape> FShapes[8];
};

// Excludes: a converted context of a target, or an excluded native text.
TXmlNode* AddContextExclude(TXmlNode& Excludes, WideStringView Context, WideStringView TargetName);
TXmlNode* AddNativeExclude(TXmlNode& Excludes, WideStringView Native);

// A new "language" under Languages holding the culture id.
TXmlNode* AddLanguageElement(TXmlNode& Languages, std::string_view CultureId);

// "yyyy-mm-dd hh-nn-ss".
WideString InfoDateTimeText(TDateTime Value);
// A new "infos" under Root with the description entry and the log entry of this conversion.
TXmlNode* AddProjectInfos(TXmlNode& Root, WideStringView OldFileName, TDateTime Now);

}  // namespace ql
