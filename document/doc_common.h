// Small pieces the document and its targets share: per-language encodings of a target, the
// project summary, the task-activation setting, the application folder and text helpers.
#pragma once

#include <cstdint>

#include "core/ql_object.h"
#include "core/ql_string.h"
#include "core/str_utils.h"
#include "document/document_types.h"

namespace ql {

// The encoding of one language's localized files, where it differs from the language's default.
class TEncodingItem : public TQlObject {
  QL_CLASS(TEncodingItem, TQlObject)

 public:
  TEncodingItem() = default;
  TEncodingItem(AnsiString ALanguageId, AnsiString AEncoding)
      : LanguageId(std::move(ALanguageId)), Encoding(std::move(AEncoding)) {}

  void Assign(const TQlObject& Source) override;  // EInvalidCast for another class
  bool Equals(const TQlObject& Obj) const override;  // both fields, exactly

  AnsiString LanguageId;
  AnsiString Encoding;
};

// Author, organization and description of a project (element "summary", attributes only).
class TDocumentSummary : public TQlXmlObject {
  QL_CLASS(TDocumentSummary, TQlXmlObject)

 public:
  int GetElementKind() const override { return ekEmpty; }
  void Assign(const TQlObject& Source) override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  bool IsEmpty() const { return Author.empty() && Organization.empty() && Description.empty(); }

  AnsiString Author;
  AnsiString Organization;
  AnsiString Description;
};

enum TTaskActivation : uint8_t { taManual, taPrompt, taAutomatic };
const TEnumNames& TaskActivationNames();

// The folder of the program's executable, without a trailing delimiter; set at start-up.
AnsiString& ApplicationFolder();

// The order of names in the document's sorted lists: the user default locale's collation,
// with and without regard to case. Only the same name (in another case, for WideCompareText)
// compares equal: names the collation ties go by their code units.
int WideCompareStr(WideStringView S1, WideStringView S2);
int WideCompareText(WideStringView S1, WideStringView S2);
// The collation key of S for WideCompareStr (CaseSensitive) or WideCompareText: keys compare
// bytewise as those compare the texts. False when the locale has no collation.
bool WideSortKey(WideStringView S, bool CaseSensitive, std::string& Key);
// WideSortKey's key appended to Keys (many keys in one block); Keys as it was on false.
bool AppendWideSortKey(WideStringView S, bool CaseSensitive, std::string& Keys);
// A hash of S under which every name that WideCompareStr (CaseSensitive) or WideCompareText
// finds equal to S hashes alike: a hash table of names, each hit confirmed by the comparison.
size_t NameHash(WideStringView S, bool CaseSensitive);

// Names of 1 to MaxRankedName ASCII letters and digits whose characters all have a rank other
// than 0 have keys (WideSortKey) that compare as their strings of ranks do, a string before the
// longer ones it begins, and are equal only when those are. Ranks gets each character's rank;
// false when the locale's keys are not so.
constexpr size_t MaxRankedName = 64;
bool PlainSortRanks(bool CaseSensitive, uint8_t (&Ranks)[128]);

AnsiString ExistingFileName(const AnsiString& FileName);
AnsiString ExistingFolderName(const AnsiString& FolderName);
WideString JoinDottedName(const WideString& A, const WideString& B, const WideString& C);
// The "#" codes of stored texts: NUL, "#", and TAB, LF and CR unless Keep holds them, as their
// letters; the other controls from U+0010 to U+001F as "#" and two hexadecimal digits, which the
// reader turns back, so that the file stays XML 1.0.
WideString EscapeControlChars(WideStringView Text, WideStringView Keep);
WideString EscapeControlCharsAndNewLines(WideStringView Text, WideStringView Keep);
// The first unit of Text that XML 1.0 cannot hold, not even as a reference, and that no "#" code
// gives either (with HashCoded; a text written without codes, such as an attribute's, has none):
// U+0001 to U+0008, U+000B, U+000C, U+000E and U+000F (their "#" and two digits would begin "#0",
// the code of NUL), U+FFFE, U+FFFF or a surrogate without its other half; without HashCoded also
// NUL and U+0010 to U+001F. Such a unit is written as it is. Its place; npos when there is none.
size_t FindUnwritableUnit(WideStringView Text, bool HashCoded);
// The first unwritable unit of Text as four hex digits ("000C"); empty when there is none.
WideString UnwritableUnitCode(WideStringView Text, bool HashCoded);
// The line break kind of the first CR or LF; nlLf without any.
TQlNewLine DetectNewLine(WideStringView Text);

}  // namespace ql
