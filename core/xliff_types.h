// The XLIFF vocabulary of exchanged projects: the datatype names that say where a text comes from,
// and TXliffFile, the writer of the elements "file", "body", "group" and "trans-unit".
#pragma once

#include <cstdint>

#include "core/ql_string.h"
#include "core/xml_file.h"

namespace ql {

enum TXliffDataType : uint8_t {
  xdtUnknown, xdtAsp, xdtC, xdtCdf, xdtCfm, xdtCpp, xdtCSharp, xdtCString, xdtCsv, xdtDatabase,
  xdtDocumentFooter, xdtDocumentHeader, xdtFiledialog, xdtForm, xdtHtml, xdtHtmlBody, xdtIni,
  xdtInterLeaf, xdtJavaClass, xdtJavaPropertyreSourceBundle, xdtJavaListResourceBundle, xdtJavaScript,
  xdtJScript, xdtLayout, xdtLisp, xdtMargin, xdtMenuFile, xdtMessageFile, xdtMif, xdtMimetype, xdtMo,
  xdtMsglib, xdtPageFooter, xdtPageHeader, xdtParameters, xdtPascal, xdtPhp, xdtPlainText, xdtPo,
  xdtReport, xdtResources, xdtResx, xdtRtf, xdtSgml, xdtSgmlDtd, xdtSvg, xdtVBScript, xdtWarning,
  xdtWinRes, xdtXhtml, xdtXml, xdtXmlDtd, xdtXsl, xdtXul
};
inline constexpr int XliffDataTypeCount = 54;

// The XLIFF 1.1 datatype name of each value ("" for xdtUnknown).
extern const char16_t* const XliffDataTypeNames[XliffDataTypeCount];

// Option bits of TXliffFile.
inline constexpr uint8_t xfoWriteEmptyTarget = 1;  // "target" even for an empty translation
inline constexpr uint8_t xfoWriteNote = 2;         // "note" for a non-empty comment

class TXliffFile : public TQlXmlFileObject {
 public:
  TQlXmlFile& Writer() { return XmlFile(); }
  uint8_t Options = 0;

  void BeginFile(WideStringView Original, WideStringView DataType, WideStringView TargetLanguage,
                 WideStringView SourceLanguage);
  void EndFile();
  void BeginBody();
  void EndBody();
  void BeginGroup(const TQlXmlAttributes& Attributes);
  void BeginNamedGroup(WideStringView Id, WideStringView DataType);
  void EndGroup();
  void WriteTransUnit(WideStringView Id, WideStringView Source, WideStringView Comment, WideStringView Target);

  // The value whose name equals Text exactly; xdtUnknown when none does.
  static TXliffDataType StrToDataType(WideStringView Text);
};

}  // namespace ql
