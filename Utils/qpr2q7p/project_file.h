// The elements of the new project file (".q7p") as the converter writes them: the document with
// its root, targets with their string rows and translations, excludes, languages and infos.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/ql_string.h"
#include "core/time_stamp.h"

namespace ql {

class TNativeXml;
class TXmlNode;
class TXmlElementWriter;

inline constexpr char16_t ProjectFileVersion[] = u"7.5.0.0";

// The old file's full path with ".q7p" appended.
WideString NewProjectFileName(WideStringView OldFileName);

// A document with its declaration and the root "xml" version="7.5.0.0".
std::unique_ptr<TNativeXml> CreateProjectDocument();
// Readable output (CR LF, two-space indentation) in UTF-8 with its byte-order mark; an existing
// file is replaced only once the new content is complete.
void SaveProjectDocument(TNativeXml& Document, const std::filesystem::path& FileName);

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

// Rows written as BeginRowElement, WriteLangElement and Writer.EndElement write them, for one
// writer and the project's language codes (a "lang" names its code by number). Where the writer
// takes shapes, the markup between the values is copied from samples those functions wrote once
// and only the values are escaped.
class TRowElementWriter {
 public:
  TRowElementWriter(TXmlElementWriter& Writer, std::vector<WideString> LanguageCodes);
  void BeginRow(WideStringView Name, WideStringView Native, WideStringView Comment, uint8_t Status, bool ReadOnly,
                int32_t MaxChars);
  void Lang(size_t Language, WideStringView Value, WideStringView Comment, uint8_t Status);
  void EndRow();
  // Between BeginRow and EndRow: whether the row is written from its shape.
  bool FromShape() const { return FRow != nullptr; }

 private:
  // The markup of a row of one kind (which of readonly, maxchar and comment it has), each run of
  // it between two values that vary joined into one piece.
  struct TRowShape {
    bool Usable = false;
    std::string Start;               // up to the name
    std::string AfterName[5];        // by row status (the last for any unknown), up to the next value
    std::string AfterMaxChars, AfterComment;  // up to the next value
    std::string End[2];              // after the native value, after a "lang" value
    std::vector<std::string> LangStart[2];  // per language: after the native value, after a "lang" value
    std::string AfterStatus[6][2];   // by status: without, with comment
    std::string AfterLangComment;
  };
  const TRowShape& ShapeOf(size_t Kind);

  TXmlElementWriter& FWriter;
  std::vector<WideString> FCodes;
  std::unique_ptr<TRowShape> FShapes[8];
  const TRowShape* FRow = nullptr;  // the row being written from its shape, if it is
  bool FHasLang = false;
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
