/*
 * Writes the elements of an XLIFF document through the inherited XML writer and maps datatype
 * names to enum values. Callers drive the nesting: BeginFile, BeginBody, any groups with their
 * units, then the matching End calls in reverse order. The End methods pass no element name, so a
 * missed or extra call shifts what later ones close.
 */
#include "core/xliff_types.h"

#include "core/xml_tag.h"

namespace ql {

// Entries stand in the order of TXliffDataType, since StrToDataType casts the index it finds:
// "cpp" is entry 5, as xdtCpp is 5. A new value needs its name at the same place and a larger
// XliffDataTypeCount.
const char16_t* const XliffDataTypeNames[XliffDataTypeCount] = {
    u"",          u"asp",           u"c",        u"cdf",       u"cfm",         u"cpp",
    u"csharp",    u"cstring",       u"csv",      u"database",  u"documentfooter", u"documentheader",
    u"filedialog", u"form",         u"html",     u"htmlbody",  u"ini",         u"interleaf",
    u"javaclass", u"javapropertyresourcebundle", u"javalistresourcebundle", u"javascript", u"jscript",
    u"layout",    u"lisp",          u"margin",   u"menufile",  u"messagefile", u"mif",
    u"mimetype",  u"mo",            u"msglib",   u"pagefooter", u"pageheader", u"parameters",
    u"pascal",    u"php",           u"plaintext", u"po",       u"report",      u"resources",
    u"resx",      u"rtf",           u"sgml",     u"sgmldtd",   u"svg",         u"vbscript",
    u"warning",   u"winres",        u"xhtml",    u"xml",       u"xmldtd",      u"xsl",
    u"xul",
};

// The target language comes before the source language in the parameters, but after it in the
// element.
void TXliffFile::BeginFile(WideStringView Original, WideStringView DataType, WideStringView TargetLanguage,
                           WideStringView SourceLanguage) {
  TQlXmlAttributes A;
  A.WriteString(u"original", Original, true, u"");
  A.WriteString(u"datatype", DataType, true, u"");
  A.WriteString(u"source-language", SourceLanguage, true, u"");
  A.WriteString(u"target-language", TargetLanguage, true, u"");
  Writer().WriteStartTag(u"file", &A);
}

void TXliffFile::EndFile() { Writer().WriteEndTag(); }

void TXliffFile::BeginBody() { Writer().WriteStartTag(u"body"); }

void TXliffFile::EndBody() { Writer().WriteEndTag(); }

void TXliffFile::BeginGroup(const TQlXmlAttributes& Attributes) { Writer().WriteStartTag(u"group", &Attributes); }

void TXliffFile::BeginNamedGroup(WideStringView Id, WideStringView DataType) {
  TQlXmlAttributes A;
  A.WriteString(u"id", Id, true, u"");
  A.WriteString(u"datatype", DataType, true, u"");
  Writer().WriteStartTag(u"group", &A);
}

void TXliffFile::EndGroup() { Writer().WriteEndTag(); }

// With Options at its default 0, an empty Target gives no "target" and Comment is dropped even
// when it holds text.
void TXliffFile::WriteTransUnit(WideStringView Id, WideStringView Source, WideStringView Comment,
                                WideStringView Target) {
  TQlXmlAttributes A;
  A.WriteString(u"id", Id, true, u"");
  TQlXmlFile& W = Writer();
  W.WriteStartTag(u"trans-unit", &A);
  W.WriteStringElement(u"source", Source, true, u"", false);
  if (!Target.empty() || (Options & xfoWriteEmptyTarget)) W.WriteStringElement(u"target", Target, true, u"", false);
  if (!Comment.empty() && (Options & xfoWriteNote)) W.WriteStringElement(u"note", Comment, true, u"", false);
  W.WriteEndTag();
}

TXliffDataType TXliffFile::StrToDataType(WideStringView Text) {
  if (Text.empty()) return xdtUnknown;
  // Starts at 1 because entry 0 is the empty name of xdtUnknown. The comparison is case-sensitive,
  // so "CPP" gives xdtUnknown.
  for (int I = 1; I < XliffDataTypeCount; ++I)
    if (Text == XliffDataTypeNames[I]) return static_cast<TXliffDataType>(I);
  return xdtUnknown;
}

}  // namespace ql
