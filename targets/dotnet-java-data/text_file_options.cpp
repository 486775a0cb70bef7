#include "targets/dotnet-java-data/text_file_options.h"

#include "core/enum_names.h"
#include "core/xml_tag.h"

namespace ql {

const TEnumNames& QuoteTypeNames() {
  static const TEnumNames Names{"qtNone", "qtSingle", "qtDouble"};
  return Names;
}

const TEnumNames& TextFileFormatValueNames() {
  static const TEnumNames Names{"tffAnsi", "tffUtf8", "tffUtf16Le", "tffUtf16Be"};
  return Names;
}

const TEnumNames& EncodingFamilyNames() {
  static const TEnumNames Names{"efUtf8", "efUtf16Le", "efUtf16Be", "efUnicodeEscape", "efAnsi",
                                "efIso",  "efMac",     "efOem",     "efEbcdic",        "efOther"};
  return Names;
}

// ---- TBaseTextFileOptions -------------------------------------------------------------------

void TBaseTextFileOptions::Assign(const TQlObject& Source) {
  TQlXmlObject::Assign(Source);
  if (const auto* Other = dynamic_cast<const TBaseTextFileOptions*>(&Source)) {
    Delimiter = Other->Delimiter;
    Quote = Other->Quote;
    Comment = Other->Comment;
    IgnoreCount = Other->IgnoreCount;
  }
}

bool TBaseTextFileOptions::Equals(const TQlObject& Obj) const {
  if (!TQlXmlObject::Equals(Obj)) return false;
  const auto* Other = dynamic_cast<const TBaseTextFileOptions*>(&Obj);
  return Other && Delimiter == Other->Delimiter && Quote == Other->Quote && Comment == Other->Comment &&
         IgnoreCount == Other->IgnoreCount;
}

void TBaseTextFileOptions::Clear() {
  TQlXmlObject::Clear();
  Delimiter = '\t';
  Quote = qtNone;
  Comment.clear();
  IgnoreCount = 0;
}

void TBaseTextFileOptions::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TQlXmlObject::WriteAttributes(Attributes);
  // The delimiter is one 8-bit character; it travels as the character of that code.
  if (Delimiter != '\t')
    Attributes.WriteString(u"delimiter", WideString(1, static_cast<WideChar>(static_cast<uint8_t>(Delimiter))), false,
                           {});
  Attributes.WriteEnum(u"quote", &QuoteTypeNames(), Quote, true, qtNone);
  Attributes.WriteString(u"comment", Utf8ToWide(Comment), true, {});
  Attributes.WriteInteger(u"ignorecount", IgnoreCount, true, 0);
}

void TBaseTextFileOptions::ReadFromTag(const TQlXmlTag& Tag) {
  TQlXmlObject::ReadFromTag(Tag);
  const TQlXmlAttributes& A = Tag.Attributes();
  if (const TQlXmlAttribute* Attribute = A.Find(u"delimiter")) {
    const WideString Value = Attribute->GetValue();
    Delimiter = Value.empty() ? '\0' : static_cast<AnsiChar>(static_cast<uint8_t>(Value[0] & 0xFF));
  } else {
    Delimiter = '\t';
  }
  Quote = static_cast<TQlQuoteType>(A.ReadEnum(u"quote", &QuoteTypeNames(), Quote));
  Comment = WideToUtf8(A.ReadString(u"comment"));
  const int64_t Count = A.ReadInteger(u"ignorecount", 0);
  IgnoreCount = Count >= 0 && Count <= INT32_MAX ? static_cast<int32_t>(Count) : 0;
}

// ---- TTextFileOptions -----------------------------------------------------------------------

void TTextFileOptions::Assign(const TQlObject& Source) {
  TBaseTextFileOptions::Assign(Source);
  if (const auto* Other = dynamic_cast<const TTextFileOptions*>(&Source)) {
    Format = Other->Format;
    Encoding = Other->Encoding;
  }
}

bool TTextFileOptions::Equals(const TQlObject& Obj) const {
  if (!TBaseTextFileOptions::Equals(Obj)) return false;
  const auto* Other = dynamic_cast<const TTextFileOptions*>(&Obj);
  return Other && Format == Other->Format && Encoding == Other->Encoding;
}

void TTextFileOptions::Clear() {
  TBaseTextFileOptions::Clear();
  Format = tffAnsi;
  Encoding = efAnsi;
}

void TTextFileOptions::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TBaseTextFileOptions::WriteAttributes(Attributes);
  Attributes.WriteEnum(u"format", &TextFileFormatValueNames(), Format, true, tffAnsi);
  Attributes.WriteEnum(u"encoding", &EncodingFamilyNames(), Encoding, true, efAnsi);
}

void TTextFileOptions::ReadFromTag(const TQlXmlTag& Tag) {
  TBaseTextFileOptions::ReadFromTag(Tag);
  const TQlXmlAttributes& A = Tag.Attributes();
  Format = static_cast<TQlTextFileFormat>(A.ReadEnum(u"format", &TextFileFormatValueNames(), Format));
  Encoding = static_cast<TQlEncodingFamily>(A.ReadEnum(u"encoding", &EncodingFamilyNames(), Encoding));
}

// ---- TTextColumns ---------------------------------------------------------------------------

TTextColumns::~TTextColumns() { ClearColumns(); }

void TTextColumns::Assign(const TQlObject& Source) {
  TQlObject::Assign(Source);
  const auto* Other = dynamic_cast<const TTextColumns*>(&Source);
  if (!Other || Other == this) return;
  ClearColumns();
  for (const TTextColumn& Column : Other->FColumns) {
    if (Column.Culture)
      AddCulture(*Column.Culture);
    else if (Column.Code >= 1 && Column.Code <= 3)
      AddCode(Column.Code);
    else
      AddEmpty();
  }
}

int TTextColumns::GetColumnKind(int Index) const {
  const TTextColumn& Column = GetColumn(Index);
  if (Column.Culture) return Column.Culture->GetLanguageCode().empty() ? ckNative : ckTranslation;
  return Column.Code >= 1 && Column.Code <= 3 ? Column.Code : ckNative;
}

int TTextColumns::IndexOfKind(int Kind) const {
  for (int I = 0; I < GetCount(); ++I)
    if (GetColumnKind(I) == Kind) return I;
  return -1;
}

void TTextColumns::AddEmpty() { FColumns.emplace_back(); }

void TTextColumns::AddCode(int Code) {
  TTextColumn Column;
  Column.Code = Code;
  FColumns.push_back(std::move(Column));
}

void TTextColumns::AddCulture(const TQlCulture& Culture) {
  TTextColumn Column;
  Column.Culture = QlCast<TQlCulture>(Culture.Clone());
  FColumns.push_back(std::move(Column));
}

}  // namespace ql
