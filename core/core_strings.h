// The core library's user-visible texts. Placeholders follow Format ("%s", "%0:d"...).
// Each area keeps its texts in its own section.
#pragma once

namespace ql::res {

// --- base ---
inline constexpr char16_t SFormatInvalid[] = u"Format '%s' invalid or incompatible with argument";

// --- code pages and locale tables ---
inline constexpr char16_t SCouldNotInitializeConverter[] = u"Could not initialize converter";
inline constexpr char16_t SCouldConvertTheString[] = u"Could convert the string";
// Unlike the other two converter failures, this one leaves TMLang switched on: it concerns one
// page, and other pages may still convert.
inline constexpr char16_t SUnknownCodePage[] = u"Unknown code page";
// Argument 0 must be an integer and argument 1 a string, so a missing name has to be passed as an
// empty string, not left out.
inline constexpr char16_t SNoCodePageConverter[] =
    u"Code page %0:d (%1:s) cannot be converted: this system has no converter for it";

// --- string utilities, tokenizers, time stamps ---
inline constexpr char16_t SLocaleSortFailed[] = u"Locale (%0:d) based sorting of \"%1:s\" and \"%2:s\" failed";
inline constexpr char16_t SDateEncodeError[] = u"Invalid argument to date encode";
inline constexpr char16_t STimeEncodeError[] = u"Invalid argument to time encode";
inline constexpr char16_t SDateTimeOutOfRange[] = u"Date-time value outside the years 1 to 9999";

// --- XML ---
inline constexpr char16_t SXmlNotEnumType[] = u"Type %s in not an enumeration type";
// The arguments go in by position: the line number, then the detail. The two parts are divided by
// a bare carriage return, not a line feed, so code that splits or prints the message must handle
// "\r". The numbered "XML error in line" texts below are laid out the same way.
inline constexpr char16_t SXmlError[] = u"XML error in line %d\r%s";
// Starts in lower case and names no file, so it reads as a clause after a prefix that says which
// file is meant.
inline constexpr char16_t STmxCutShort[] = u"the file ends inside an element: it was cut short";
inline constexpr char16_t STmxNoRoot[] = u"the file holds no \"tmx\" element: it is empty or no TMX file";
// Neighbouring literals are joined with nothing between them, so the space before a closing quote
// counts: without it this text would read "init (a project". The same holds for the other texts
// split over lines.
inline constexpr char16_t SXmlVersionNotRead[] =
    u"The declaration names XML version \"%s\", and this program reads version 1.0 only: write version=\"1.0\" in "
    u"it (a project uses nothing that later versions add)";
// The two statements exclude each other: in UTF-16 even a plain letter takes two bytes, so a file
// with one byte a character cannot be in the encoding it declares.
inline constexpr char16_t SXmlDeclaredUtf16[] =
    u"the file declares the encoding \"%s\" but is written one byte a character";
// The text supplies "&" and ";" itself, so the argument is the bare name: "nbsp" gives "&nbsp;".
// Both numeric samples stand for "A": hexadecimal 41 is 4 * 16 + 1 = 65.
inline constexpr char16_t SXmlUnknownEntity[] =
    u"Entity \"&%s;\" is unknown. Use plain characters (e.g. \"A\") or numeric entities (e.g. \"&#65;\" or \"&#x41;\").";
inline constexpr char16_t SXmlNotInProcessMode[] = u"Not in process mode!";
inline constexpr char16_t SXmlNoFileName[] = u"No file name given";
inline constexpr char16_t SXmlIncludedFileNotFound[] = u"Could not find the included file: %s";
// The argument is the permitted maximum, not the size reached. Depth alone does not bound the
// size: if each entity refers ten times to the next, six levels already give 1,000,000 copies of
// the innermost text.
inline constexpr char16_t SXmlExpansionLimit[] =
    u"XML error: entity expansion produces more than %d characters; the document was not read";
// Argument 1 is a fixed limit of the program, so a larger stack does not help. SXmlTooDeepForStack
// is for the limit that a larger stack does raise; keep the two apart, since they send the user to
// different remedies.
inline constexpr char16_t SXmlTooDeep[] =
    u"XML error in line %0:d\rElements are nested deeper than %1:d levels, the most this program reads, whatever "
    u"its stack";
inline constexpr char16_t SXmlTooDeepForStack[] =
    u"XML error in line %0:d\rElements are nested deeper than %1:d levels, the most the stack of this thread has room "
    u"for (\"ulimit -s\" sets it for a program)";
// Faults a well-formed reading refuses (TQlXmlFile::WellFormed).
inline constexpr char16_t SXmlEndTagMismatch[] =
    u"XML error in line %0:d\rThe end tag \"</%1:s>\" does not close the open element \"%2:s\"";
// Argument 1 is the byte already written as hexadecimal digits, without "0x", because the
// placeholder takes a string. For the byte E9 read in code page 1252 the arguments are the line,
// "E9", "é" and 1252.
inline constexpr char16_t SXmlNotUtf8Byte[] =
    u"Line %0:d holds the byte 0x%1:s, which is not UTF-8: it was read as \"%2:s\" (code page %3:d), and the fault "
    u"may follow from it";
// Takes the same four arguments in the same order as SXmlNotUtf8Byte, although the code page (3)
// appears before the character (2) here. The indexes make that possible; plain "%s" and "%d" would
// pair the values wrongly.
inline constexpr char16_t SXmlNotUtf8Read[] =
    u"Line %0:d holds the byte 0x%1:s, which is not UTF-8, the encoding the file is read in: the text around it was "
    u"read in code page %3:d (\"%2:s\" for this byte), as was any other text that holds such a byte; check those "
    u"texts, or declare the encoding the file is written in";
// Argument 2 is the text as UTF-8 reads it, argument 3 the same bytes as the code page read them.
// For example "é" is C3 A9 in UTF-8, which code page 1252 shows as "Ã©". Swapping the two would
// turn the advice upside down.
inline constexpr char16_t SXmlUtf8ReadInCodePage[] =
    u"The file declares the encoding \"%0:s\", but its bytes are UTF-8: line %1:d holds \"%2:s\" in UTF-8, which was "
    u"read as \"%3:s\" (code page %4:d), as were the other texts; if the file is UTF-8, write encoding=\"UTF-8\" in "
    u"its declaration";
inline constexpr char16_t SXmlEndTagUnopened[] = u"XML error in line %0:d\rThe end tag \"</%1:s>\" closes no open element";
// Argument 1 is the element here, since there is no attribute name to give. In the attribute texts
// that follow, argument 1 is the attribute and the element moves to argument 2.
inline constexpr char16_t SXmlNoAttributeName[] = u"XML error in line %0:d\rAn attribute of the element \"%1:s\" has no name";
inline constexpr char16_t SXmlNoAttributeValue[] =
    u"XML error in line %0:d\rThe attribute \"%1:s\" of the element \"%2:s\" has no value: \"=\" and a value in quotes "
    u"must follow its name";
inline constexpr char16_t SXmlValueNotQuoted[] =
    u"XML error in line %0:d\rThe value of the attribute \"%1:s\" of the element \"%2:s\" is not in quotes";
inline constexpr char16_t SXmlValueNotClosed[] =
    u"XML error in line %0:d\rThe value of the attribute \"%1:s\" of the element \"%2:s\" has no closing quote";
// XML forbids a bare "<" in an attribute value. A forgotten closing quote also ends up here, since
// the value then runs on into the next tag; hence the two possible causes in the text.
inline constexpr char16_t SXmlLtInValue[] =
    u"XML error in line %0:d\rThe value of the attribute \"%1:s\" of the element \"%2:s\" holds a \"<\": a quote is "
    u"missing, or the \"<\" must be written \"&lt;\"";
inline constexpr char16_t SXmlNoTagName[] = u"XML error in line %0:d\rA \"<\" that begins no tag: \"%1:s\"";
inline constexpr char16_t SXmlStartTagOpen[] =
    u"XML error in line %0:d\rThe start tag of the element \"%1:s\" does not end with \">\" or \"/>\"";
// 10FFFF is the last Unicode code point, 1114111 in decimal, so "&#x10FFFF;" and "&#1114111;" are
// the highest references by number. Argument 1 is the whole reference as written, since the text
// adds no "&#" of its own.
inline constexpr char16_t SXmlBadCharacterReference[] =
    u"XML error in line %0:d\rThe character reference \"%1:s\" names no character: \"&#\" and a decimal number, or "
    u"\"&#x\" and a hexadecimal one, up to 10FFFF, then \";\"";
inline constexpr char16_t SXmlTextOutsideRoot[] = u"XML error in line %0:d\rText outside the root element: \"%1:s\"";
// An XML document has exactly one root element, so a second one at the top level is an error even
// if it is well formed in itself.
inline constexpr char16_t SXmlAfterRoot[] =
    u"XML error in line %0:d\rThe element \"%1:s\" follows the end of the root element";
inline constexpr char16_t SXmlMarkupOutsideRoot[] =
    u"XML error in line %0:d\r\"%1:s\" may not stand here (outside the root element, or a document type once it began)";
inline constexpr char16_t SXmlMarkupCutOff[] =
    u"XML error in line %0:d\rThe file ends before \"%1:s\" closes the markup begun there";
inline constexpr char16_t SXmlExternalSkipped[] =
    u"External document \"%s\" was not loaded: external documents are not allowed";
// An entity that refers to itself would expand without end, and a limit on depth stops it.
// SXmlExpansionLimit covers the other case, shallow nesting that yields too much text.
inline constexpr char16_t SXmlEntityNesting[] =
    u"XML error: entity references nest deeper than %d levels (an entity that refers to itself?)";
inline constexpr char16_t SXmlTooManyExternal[] =
    u"XML error: more than %d external documents are referenced; the document was not read";

// --- text files, files and processes, debug log ---
inline constexpr char16_t STffAnsi[] = u"Ansi";
inline constexpr char16_t STffUtf8[] = u"UTF-8";
inline constexpr char16_t STffUtf16Le[] = u"UTF-16, little endian";
inline constexpr char16_t STffUtf16Be[] = u"UTF-16, big endian";
inline constexpr char16_t STextFileReadOnly[] = u"Could not create the file \"%s\" because it is read-only";
// Argument 0 is the source of the copy and argument 1 its destination; both are strings, so a swap
// would go unnoticed by Format.
inline constexpr char16_t STextFileCopyFailed[] = u"Could not copy the temporary \"%0:s\" file to the target file \"%1:s\"";
inline constexpr char16_t STextFileNotUtf8[] =
    u"the bytes at offset %d are not UTF-8, the encoding the file is read in";
// Argument 0 is the backup, 1 the file itself, 2 the reason. The ending promises that the file is
// unchanged, so the text fits only a failure that comes before anything is written to the file.
inline constexpr char16_t STextFileBackupFailed[] =
    u"Could not make the backup copy \"%0:s\" of \"%1:s\" (%2:s); the file was not saved and is as it was";
// Two strings taken by position and joined by a dot, so both are needed even if one is empty.
inline constexpr char16_t SResourceNotFound[] = u"%s.%s resource was not found";
inline constexpr char16_t SInvalidFloatValue[] = u"'%s' is not a valid floating point value";

// --- stored objects, lists, task ---
inline constexpr char16_t SClassNotFound[] = u"Class %s not found";
inline constexpr char16_t SDuplicateClass[] = u"A class named %s already exists";
inline constexpr char16_t SInvalidCast[] = u"Invalid class typecast";
inline constexpr char16_t SAbstractClass[] = u"Cannot create an instance of the abstract class %s";
inline constexpr char16_t SListIndexError[] = u"List index out of bounds";
inline constexpr char16_t SStringListRange[] = u"Out of string list range";
inline constexpr char16_t STaskCanceled[] = u"Task canceled";
inline constexpr char16_t SCancelQuestion[] = u"Do you want to cancel the process?";
inline constexpr char16_t SOK[] = u"OK";
inline constexpr char16_t SFailed[] = u"FAILED";
inline constexpr char16_t SCanceled[] = u"CANCELED";
// The message goes in whole as the argument; a "%" inside it is not read as a placeholder, which
// it would be if the message were joined to the pattern.
inline constexpr char16_t SErrorLine[] = u"Error: %s";
inline constexpr char16_t SHintLine[] = u"Hint: %s";
inline constexpr char16_t SNoteLine[] = u"Note: %s";
inline constexpr char16_t SWarningLine[] = u"Warning: %s";
inline constexpr char16_t SDate[] = u"Date";
inline constexpr char16_t SElapsedMs[] = u"Elapsed time: %d ms";
inline constexpr char16_t SElapsedS[] = u"Elapsed time: %d s";
// Argument 0 is the whole minutes and argument 1 the seconds left over, not the total: 95 s gives
// 1 and 35.
inline constexpr char16_t SElapsedMinS[] = u"Elapsed time: %0:d min %1:d s";
// The number stands after the label, here and in the counts below, so one wording serves 0, 1 and
// many without a plural form.
inline constexpr char16_t SStepsCount[] = u"Steps: %d";
inline constexpr char16_t SErrorsCount[] = u"Errors: %d";
inline constexpr char16_t SWarningsCount[] = u"Warnings: %d";
inline constexpr char16_t SHintsCount[] = u"Hints: %d";
inline constexpr char16_t SNotesCount[] = u"Notes: %d";
// Ends with a space and no line break, so a result such as SOK or SFailed can follow on the same
// line. Trimming the text would run the two together.
inline constexpr char16_t SScanning[] = u"Scanning \"%s\" ... ";
inline constexpr char16_t SCreating[] = u"Creating \"%0:s\", the %1:s version of \"%2:s\" ... ";
inline constexpr char16_t SCreatingResource[] = u"Creating \"%0:s\", the %1:s resource file of \"%2:s\" ... ";
inline constexpr char16_t SOutputFile[] = u"-> %s ... ";
// Here the version is argument 0 and the file argument 1, unlike SCreating, where argument 0 is
// the file created, 1 the version and 2 the file it is made from.
inline constexpr char16_t SCreatingVersion[] = u"Creating the %0:s version of \"%1:s\" ... ";
inline constexpr char16_t SArrow[] = u"-> ";

// --- languages, fonts, translation vocabulary ---
inline constexpr char16_t SInvalidIntegerValue[] = u"'%s' is not a valid integer value";
inline constexpr char16_t SNativeLanguage[] = u"Native";
inline constexpr char16_t SQualSimplified[] = u"Simplified";
inline constexpr char16_t SQualTraditional[] = u"Traditional";
inline constexpr char16_t SQualJohab[] = u"Johab";
inline constexpr char16_t SQualCyrillic[] = u"Cyrillic";
inline constexpr char16_t SQualLatin[] = u"Latin";
inline constexpr char16_t SQualNynorsk[] = u"Nynorsk";
inline constexpr char16_t SQualModern[] = u"Modern";
inline constexpr char16_t SStandardRenderer[] = u"Standard";
// The method name is plain text inside the message, so renaming the method does not change it, and
// no placeholder tells which purpose was asked for.
inline constexpr char16_t SDefaultNameNotImplemented[] = u"TPurposeFont.GetDefaultName for the purpose not implemented";
inline constexpr char16_t SDefaultSizeNotImplemented[] = u"TPurposeFont.GetDefaultSize for the purpose not implemented";
inline constexpr char16_t SMsAutomatic[] = u"Automatic";
inline constexpr char16_t SMsYes[] = u"Yes";
inline constexpr char16_t SMsNo[] = u"No";
inline constexpr char16_t STsNotReady[] = u"Not ready";
inline constexpr char16_t STsBestGuess[] = u"Best guess";
inline constexpr char16_t STsAutoTranslated[] = u"Auto translated";
inline constexpr char16_t STsTranslated[] = u"Translated";
inline constexpr char16_t STsQAed[] = u"QAed";
inline constexpr char16_t STsReady[] = u"Ready";
inline constexpr char16_t STpLow[] = u"Low";
inline constexpr char16_t STpNormal[] = u"Normal";
inline constexpr char16_t STpHigh[] = u"High";
inline constexpr char16_t SRsNew[] = u"New";
inline constexpr char16_t SRsUnused[] = u"Unused";
inline constexpr char16_t SRsInUse[] = u"In use";
inline constexpr char16_t SRsChanged[] = u"Changed";
inline constexpr char16_t SImDefault[] = u"Default";
inline constexpr char16_t SImParent[] = u"Parent";
inline constexpr char16_t SImNone[] = u"None";
inline constexpr char16_t SImOn[] = u"On";
inline constexpr char16_t SImOff[] = u"Off";
inline constexpr char16_t SImDisable[] = u"Disable";
// "Full" and "half" are character widths: a full-width "A" is U+FF21, the half-width one the
// ordinary U+0041. Katakana has both forms too, such as U+30A2 and U+FF71.
inline constexpr char16_t SImAlphaFull[] = u"Alphanumeric, full";
inline constexpr char16_t SImAlphaHalf[] = u"Alphanumeric, half";
inline constexpr char16_t SImChinese[] = u"Chinese";
inline constexpr char16_t SImHiragana[] = u"Hiragana";
inline constexpr char16_t SImKatakanaFull[] = u"Katakana, full";
inline constexpr char16_t SImKatakanaHalf[] = u"Katakana, half";
inline constexpr char16_t SImHangulFull[] = u"Hangul, full";
inline constexpr char16_t SImHangulHalf[] = u"Hangul, half";
inline constexpr char16_t SImDoNotLocalize[] = u"Do not localize";
inline constexpr char16_t SRorLeftToRight[] = u"Left to right";
inline constexpr char16_t SRorRightToLeft[] = u"Right to left";

// --- pictures and small utilities ---
inline constexpr char16_t SReadError[] = u"Stream read error";
inline constexpr char16_t SWriteError[] = u"Stream write error";
inline constexpr char16_t SInvalidStreamPosition[] = u"Invalid stream position";
// The file name comes first, then the reason. The full stop after the name belongs to the text, so
// the reason should be a sentence of its own.
inline constexpr char16_t SFOpenErrorEx[] = u"Cannot open file \"%s\". %s";
inline constexpr char16_t SFCreateErrorEx[] = u"Cannot create file \"%s\". %s";
inline constexpr char16_t SNotRegularFile[] = u"Not a regular file (a named pipe, a device or a socket)";
inline constexpr char16_t SDirectoryError[] = u"Cannot enter or create directory \"%s\". %s";
inline constexpr char16_t SGraphicFormatNotSupported[] = u"This graphic format is currently not supported";
inline constexpr char16_t SUnknownPictureFormat[] = u"Unknown picture format";
// Takes the format, then the reason. SPictureTooLarge and SPictureTruncated begin in lower case
// and so fit the second place: "PNG" and the latter give "Invalid PNG picture: data truncated".
inline constexpr char16_t SInvalidPicture[] = u"Invalid %s picture: %s";
inline constexpr char16_t SPictureTooLarge[] = u"picture dimensions too large";
inline constexpr char16_t SPictureTruncated[] = u"data truncated";

// --- file types and dialog filters ---
// The descriptions of the file-type table, by row number.
inline constexpr const char16_t* SFileTypeDescriptions[] = {
    u"Quillory project files",
    u"Quillory package files",
    u"Quillory dictionary files",
    u"Quillory translation memory files",
    u"Windows executable files",
    u"Windows dynamic library files",
    u"Windows component files",
    u"Delphi project files",
    u"Delphi package files",
    u"Delphi form files",
    u"CLX form files",
    u"Delphi source files",
    u"Include files",
    u"ReportBuilder files",
    u"Borland package files",
    u"C++Builder project files",
    u"C++ source files",
    u"C source files",
    u"C++ header files",
    u"C header files",
    u"Visual Basic project files",
    u"Visual Basic source files",
    u"Visual Basic form files",
    u"Visual Basic CLS files",
    u"Visual Basic CTL files",
    u"Visual Basic PAG files",
    u"Visual Basic DSR files",
    u"Visual Basic DOB files",
    u"VBScript files",
    u"Embedded Visual Basic project files",
    u"Embedded Visual Basic form files",
    u"Windows resource files",
    u"Visual C++ project files",
    u"Embedded Visual C++ project files",
    u"Palm resource file",
    u"Palm application files",
    u"Palm overlay files",
    u"Symbian resource files",
    u"Preprocessed Symbian resource files",
    u"Symbian project files",
    u"WML files",
    u"ASP files",
    u"JSP files",
    u"JBuilder projects files",
    u"Visual J++ projects files",
    u"Java files",
    u"Property files",
    u"Java archive files",
    u"JavaScript files",
    u"Perl files",
    u"Interbase database files",
    u"Access database files",
    u"Paradox database files",
    u"dBase database files",
    u"DBISAM database files",
    u"Ini files",
    u"Install Shield string table files",
    u"XML files",
    u"TMX files",
    u"XLIFF files",
    u"TBX files",
    u"Text files",
    u"XHTML files",
    u"XSL files",
    u"Comma separated value files",
    u"C# files",
    u"Visual Basic .NET files",
    u".NET resource files",
    u".NET resource files",
    u"Visual Studio .NET solution files",
    u"C# project files",
    u"Visual J# project files",
    u"Visual Basic .NET project files",
    u"Delphi .NET and C#Builder project files",
    u"Delphi .NET and C#Builder project group files",
    u"Oracle Forms files",
    u"Oracle Menu files",
    u"StreamServe files",
};
// One entry of a dialog filter: the visible text, a bar, the mask, a bar. Argument 1 is used
// twice, so "XML files" and "*.xml" give "XML files (*.xml)|*.xml|". The closing bar lets entries
// be joined with no separator.
inline constexpr char16_t SFilterEntry[] = u"%0:s (%1:s)|%1:s|";
// Has no closing bar, unlike SFilterEntry, so it fits at the end of a joined filter; an entry put
// after it would run into its mask.
inline constexpr char16_t SAllFilesFilter[] = u"All files (*.*)|*.*";

// --- .NET support library ---
inline constexpr char16_t SNoNetScannerDll[] = u"No .NET scanner DLL \"%s\" found!";
// The argument is the name of the function looked for; the DLL itself is not named, unlike in
// SNoNetScannerDll.
inline constexpr char16_t SNetScannerNoFunction[] = u".NET scanner DLL does not contain %s function!";

}  // namespace ql::res
