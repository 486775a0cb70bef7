// Writing the XML document: nodes into text builders, the document into streams and files.
#include "CommonLib/QlCore/converter_strings.h"
#include "CommonLib/QlCore/native_xml.h"
#include "CommonLib/QlCore/native_xml_internal.h"
#include "CommonLib/QlCore/sd_builders.h"
#include "core/code_pages.h"
#include "core/file_utils.h"
#include "core/format.h"
#include "core/small_utils.h"

namespace ql {

using namespace xmldoc_detail;

namespace {

// Trim of characters up to the space, as the declaration forms of the document type want it.
WideStringView TrimControls(WideStringView Text) {
  size_t B = 0, E = Text.size();
  while (B < E && Text[B] <= u' ') ++B;
  while (E > B && Text[E - 1] <= u' ') --E;
  return Text.substr(B, E - B);
}

const char16_t* DeclarationPrefix(TXmlNodeKind Kind) {
  switch (Kind) {
    case xeDoctype: return u"<!DOCTYPE ";
    case xeDtdElement: return u"<!ELEMENT ";
    case xeDtdAttList: return u"<!ATTLIST ";
    case xeDtdEntity: return u"<!ENTITY ";
    default: return u"<!NOTATION ";
  }
}

}  // namespace

bool TXmlNode::IsSelfClosing() const {
  return FNodeKind == xeElement && FValue.empty() && GetChildCount() == 0 && !SettingsOf(*this).FullEndTags &&
         GetLevel() >= 1;
}

void TXmlNode::WriteToBuilder(TsdStringBuilder& Builder) const {
  const WideString Indent = IndentOf(*this);
  const WideString Break = SettingsOf(*this).GetLineBreakText();
  switch (FNodeKind) {
    case xeElement: {
      Builder.AddText(Indent);
      Builder.AddChar(u'<');
      Builder.AddText(FName);
      Builder.AddText(GetAttributeText());
      Builder.AddChar(u'>');
      Builder.AddText(FValue);
      const int Count = GetChildCount();
      if (Count > 0) Builder.AddText(Break);
      for (int I = 0; I < Count; ++I) {
        const TXmlNode* Child = GetChild(I);
        Child->WriteToBuilder(Builder);
        const TXmlNode* Next = GetChild(I + 1);
        if (Child->FNodeKind != xeCharData && !(Next && Next->FNodeKind == xeCharData)) Builder.AddText(Break);
      }
      if (!IsSelfClosing()) {
        if (Count > 0) Builder.AddText(Indent);
        Builder.AddText(u"</");
        Builder.AddText(FName);
        Builder.AddChar(u'>');
      }
      break;
    }
    case xeComment:
      Builder.AddText(Indent + u"<!--" + FValue + u"-->");
      break;
    case xeCData:
      Builder.AddText(Indent + u"<![CDATA[" + FValue + u"]]>");
      break;
    case xeDeclaration:
      Builder.AddText(Indent + u"<?xml" + GetAttributeText() + u"?>");
      break;
    case xeStylesheet:
      Builder.AddText(Indent + u"<?xml-stylesheet" + GetAttributeText() + u"?>");
      break;
    case xeDoctype:
    case xeDtdElement:
    case xeDtdAttList:
    case xeDtdEntity:
    case xeDtdNotation: {
      const WideString Prefix = DeclarationPrefix(FNodeKind);
      Builder.AddText(Indent);
      if (GetChildCount() > 0) {
        Builder.AddText(Prefix + FName + u" " + FValue + u" [" + Break);
        for (int I = 0; I < GetChildCount(); ++I) {
          GetChild(I)->WriteToBuilder(Builder);
          Builder.AddText(Break);
        }
        Builder.AddText(u"]>");
      } else {
        const WideString Text = Prefix + FName + u" " + FValue;
        Builder.AddText(TrimControls(Text));
        Builder.AddChar(u'>');
      }
      break;
    }
    case xeOtherMarkup:
      Builder.AddText(Indent + u"<!" + FValue + u">");
      break;
    case xeOtherInstruction:
      Builder.AddText(Indent + u"<?" + FValue + u"?>");
      break;
    case xeCharData:
      Builder.AddText(FValue);
      break;
    case xeRawTag:
      Builder.AddText(Indent + u"<" + FValue + u">");
      break;
    default:
      throw ENativeXmlError(res::SIllegalElementType);
  }
  if (FDocument) FDocument->Progress(0, 0);
}

WideString TXmlNode::WriteToString() const {
  TsdStringBuilder Builder;
  WriteToBuilder(Builder);
  return Builder.GetText();
}

WideString TNativeXml::GetLineBreakText() const {
  switch (LineBreak) {
    case xlbCrLf: return u"\r\n";
    case xlbCr: return u"\r";
    case xlbLf: return u"\n";
    default: return {};
  }
}

void TNativeXml::WriteToBuilder(TsdStringBuilder& Builder, bool WithMark) {
  if (StrictChecks && !GetRoot()) throw ENativeXmlError(res::SRootNotDefined);
  Progress(0, 0);
  if (WithMark) Builder.AddChar(u'\uFEFF');
  const WideString Break = GetLineBreakText();
  for (int I = 0; I < FTopNodes->GetChildCount(); ++I) {
    FTopNodes->GetChild(I)->WriteToBuilder(Builder);
    Builder.AddText(Break);
  }
  Progress(0, 0);
}

void TNativeXml::SaveToStream(TStream& Stream, bool KeepEncoding) {
  if (!KeepEncoding) SetEncodingName(u"UTF-8");
  const WideString Encoding = GetEncodingName();
  const bool Utf8 = Encoding.empty() || SameTextFold(Encoding, u"utf-8");
  if (KeepEncoding && !Utf8 && !SameTextFold(Encoding, u"utf-16")) {
    TsdStringBuilder Builder;
    WriteToBuilder(Builder, true);
    // A code page has no byte-order mark: the mark character is not converted into one.
    WideStringView Text = Builder.GetText();
    if (!Text.empty() && Text[0] == u'\uFEFF') Text.remove_prefix(1);
    const int32_t CodePage = MimeCharsetToCodePage(Encoding);
    const AnsiString Bytes = WideToAnsi(Text, static_cast<uint32_t>(CodePage));
    if (Bytes.empty() && !Text.empty()) throw ENativeXmlError(Format(res::SUnsupportedStreamEncoding, {CodePage}));
    Stream.WriteBytes(Bytes);
    return;
  }
  TsdStreamBuilder Builder(Stream, Utf8);
  WriteToBuilder(Builder, true);
  Builder.Flush();
}

void TNativeXml::SaveToFile(const std::filesystem::path& FileName, bool KeepEncoding) {
  // The whole content is made first; an existing file is replaced only once it is complete.
  TMemoryStream Content;
  SaveToStream(Content, KeepEncoding);
  WriteFileReplacing(FileName, Content.DataString());
}

}  // namespace ql
