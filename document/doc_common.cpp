#include "document/doc_common.h"

#include <filesystem>

#include "core/code_pages.h"
#include "core/enum_names.h"
#include "core/xml_tag.h"
#include "platform/locale_services.h"

namespace ql {

void TEncodingItem::Assign(const TQlObject& Source) {
  const auto* Item = dynamic_cast<const TEncodingItem*>(&Source);
  if (!Item) throw EInvalidCast(res::SInvalidCast);
  LanguageId = Item->LanguageId;
  Encoding = Item->Encoding;
}

bool TEncodingItem::Equals(const TQlObject& Obj) const {
  const auto* Item = dynamic_cast<const TEncodingItem*>(&Obj);
  return Item && Item->LanguageId == LanguageId && Item->Encoding == Encoding;
}

void TDocumentSummary::Assign(const TQlObject& Source) {
  TQlXmlObject::Assign(Source);
  if (const auto* Summary = dynamic_cast<const TDocumentSummary*>(&Source)) {
    Author = Summary->Author;
    Organization = Summary->Organization;
    Description = Summary->Description;
  }
}

void TDocumentSummary::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TQlXmlObject::WriteAttributes(Attributes);
  Attributes.WriteString(u"author", AnsiToWide(Author, 0), true, {});
  Attributes.WriteString(u"Organization", AnsiToWide(Organization, 0), true, {});
  Attributes.WriteString(u"Description", AnsiToWide(Description, 0), true, {});
}

void TDocumentSummary::ReadFromTag(const TQlXmlTag& Tag) {
  TQlXmlObject::ReadFromTag(Tag);
  Author = WideToAnsi(Tag.Attributes().ReadString(u"author"), 0);
  Organization = WideToAnsi(Tag.Attributes().ReadString(u"Organization"), 0);
  Description = WideToAnsi(Tag.Attributes().ReadString(u"Description"), 0);
}

const TEnumNames& TaskActivationNames() {
  static const TEnumNames Names{"taManual", "taPrompt", "taAutomatic"};
  return Names;
}

AnsiString& ApplicationFolder() {
  static AnsiString Folder;
  return Folder;
}

int WideCompareStr(WideStringView S1, WideStringView S2) { return LocaleCompare(S1, S2, LOCALE_USER_DEFAULT, false); }

int WideCompareText(WideStringView S1, WideStringView S2) { return LocaleCompare(S1, S2, LOCALE_USER_DEFAULT, true); }

bool WideSortKey(WideStringView S, bool CaseSensitive, std::string& Key) {
  return PlatformSortKey(LOCALE_USER_DEFAULT, CaseSensitive ? 0u : 1u, S, Key);
}

AnsiString ExistingFileName(const AnsiString& FileName) {
  std::error_code Error;
  return !FileName.empty() && std::filesystem::is_regular_file(FileName, Error) ? FileName : AnsiString();
}

AnsiString ExistingFolderName(const AnsiString& FolderName) {
  std::error_code Error;
  return !FolderName.empty() && std::filesystem::is_directory(FolderName, Error) ? FolderName : AnsiString();
}

WideString JoinDottedName(const WideString& A, const WideString& B, const WideString& C) {
  WideString Result = A;
  for (const WideString* Part : {&B, &C}) {
    if (Part->empty()) continue;
    if (!Result.empty()) Result += u'.';
    Result += *Part;
  }
  return Result;
}

WideString EscapeControlChars(WideStringView Text, WideStringView Keep) { return WideEncodeHashCodes(Text, Keep, false); }

WideString EscapeControlCharsAndNewLines(WideStringView Text, WideStringView Keep) {
  return WideEncodeHashCodes(Text, Keep, true);
}

TQlNewLine DetectNewLine(WideStringView Text) {
  for (size_t I = 0; I < Text.size(); ++I) {
    if (Text[I] == u'\r') return I + 1 < Text.size() && Text[I + 1] == u'\n' ? nlCrLf : nlCr;
    if (Text[I] == u'\n') return I + 1 < Text.size() && Text[I + 1] == u'\r' ? nlLfCr : nlLf;
  }
  return nlLf;
}

}  // namespace ql
