// User-visible texts of the project converter and its XML document tree. Placeholders follow
// Format ("%s", "%d"). Each area keeps its texts in its own section.
#pragma once

namespace ql::res {

// --- XML document tree ---
inline constexpr char16_t SIllegalNodeName[] = u"Illegal character in node name \"%s\"";
inline constexpr char16_t SSignificantDigits[] = u"Significant digits out of range";
inline constexpr char16_t SStreamLength[] = u"Error while calculating streamlength";
inline constexpr char16_t SMissingBinaryData[] = u"Missing data in binary stream";

// --- XML reading and writing ---
inline constexpr char16_t SRootNotDefined[] = u"XML root element not defined.";
inline constexpr char16_t SIllegalElementType[] = u"Illegal element type";
inline constexpr char16_t SXmlHeaderError[] = u"Xml header error (empty stream?)";
inline constexpr char16_t SNoRootElement[] = u"No root element found in xml";
inline constexpr char16_t SMoreThanOneRoot[] = u"More than one root element found in xml";
inline constexpr char16_t SMoreThanOneDeclaration[] = u"More than one xml declaration found in xml";
inline constexpr char16_t SDeclarationNotFirst[] = u"Xml declaration must be first element";
inline constexpr char16_t SMoreThanOneDoctype[] = u"More than one doctype declaration found in root";
inline constexpr char16_t SDoctypeAfterRoot[] = u"Doctype declaration found after root element";
inline constexpr char16_t SCDataInRoot[] = u"No CDATA allowed in root";
inline constexpr char16_t SMissingElementName[] = u"Missing element name";
inline constexpr char16_t SMissingCloseTag[] = u"Missing close tag in element %s";
inline constexpr char16_t SMissingDataAfterLt[] = u"Missing data after \"<\" in element %s";
inline constexpr char16_t SMissingGtInCloseTag[] = u"Missing \">\" in close tag of element %s";
inline constexpr char16_t SIncorrectCloseTag[] = u"Incorrect close tag in element %s";
inline constexpr char16_t SNestingTooDeep[] = u"Elements nested deeper than %d levels in element %s";
inline constexpr char16_t SUnsupportedStreamEncoding[] = u"The encoding of the xml stream (code page %d) is not supported";

// --- project conversion ---

}  // namespace ql::res
