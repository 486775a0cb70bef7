// How delimited text files are split and read: the options of key files (delimiter, quote,
// comment marker, leading lines to skip), the options of text imports (adding the file's format
// and encoding family) and the column layout of a text import.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/code_pages.h"
#include "core/cultures.h"
#include "core/ql_object.h"
#include "core/str_utils.h"
#include "core/text_file.h"

namespace ql {

class TEnumNames;

// Value names of the stored enumerations.
const TEnumNames& QuoteTypeNames();
const TEnumNames& TextFileFormatValueNames();
const TEnumNames& EncodingFamilyNames();

class TBaseTextFileOptions : public TQlXmlObject {
  QL_CLASS(TBaseTextFileOptions, TQlXmlObject)

 public:
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  void Clear() override;
  // Attributes only: an owner adds them to its own element or saves the object by a name.
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;

  AnsiChar Delimiter = '\t';
  TQlQuoteType Quote = qtNone;
  AnsiString Comment;
  int32_t IgnoreCount = 0;
};

class TTextFileOptions : public TBaseTextFileOptions {
  QL_CLASS(TTextFileOptions, TBaseTextFileOptions)

 public:
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  void Clear() override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;

  TQlTextFileFormat Format = tffAnsi;
  TQlEncodingFamily Encoding = efAnsi;  // stored, read by nobody
};

// Column kinds of a text import.
inline constexpr int ckNative = 0;
inline constexpr int ckFirstText = 1;
inline constexpr int ckSecondText = 2;
inline constexpr int ckIgnored = 3;
inline constexpr int ckTranslation = 4;

// One column entry: nothing (native), a code 1 to 3, or a culture (native without a language
// code, else a translation column).
struct TTextColumn {
  int Code = 0;
  std::unique_ptr<TQlCulture> Culture;
};

class TTextColumns : public TQlObject {
  QL_CLASS(TTextColumns, TQlObject)

 public:
  ~TTextColumns() override;
  void Assign(const TQlObject& Source) override;

  int GetCount() const { return static_cast<int>(FColumns.size()); }
  const TTextColumn& GetColumn(int Index) const { return FColumns.at(static_cast<size_t>(Index)); }
  int GetColumnKind(int Index) const;
  int IndexOfKind(int Kind) const;
  void ClearColumns() { FColumns.clear(); }

  void AddEmpty();
  void AddCode(int Code);  // 1 to 3
  void AddCulture(const TQlCulture& Culture);  // a copy of its own

 private:
  std::vector<TTextColumn> FColumns;
};

}  // namespace ql
