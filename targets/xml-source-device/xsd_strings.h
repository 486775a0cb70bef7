// User-visible texts of the XML, source-code, XLIFF and device targets. Placeholders follow Format.
#pragma once

namespace ql::res {

// --- kind descriptions ---
inline constexpr char16_t SXmlFile[] = u"XML file";
inline constexpr char16_t SSourceCodeFile[] = u"Source code file";
inline constexpr char16_t SXliffFile[] = u"XML Localization Interchange File Format file";
inline constexpr char16_t SPalmFile[] = u"Palm file";
inline constexpr char16_t SSymbianProjectFile[] = u"Symbian project file";

// --- file types ---
inline constexpr char16_t SXmlFiles[] = u"XML files";
inline constexpr char16_t SXliffFiles[] = u"XLIFF files";
inline constexpr char16_t SPalmFiles[] = u"Palm application files";
inline constexpr char16_t SPalmOverlayFiles[] = u"Palm overlay files";
inline constexpr char16_t SSymbianProjectFiles[] = u"Symbian project files";
inline constexpr char16_t SSymbianResourceFiles[] = u"Symbian resource files";

// --- XML rules ---
inline constexpr char16_t SXmlText[] = u"Text";
inline constexpr char16_t SXmlBinary[] = u"Binary";
inline constexpr char16_t SXmlImage[] = u"Image";
inline constexpr char16_t SXmlSourceCode[] = u"Source code";
inline constexpr char16_t SInvalidDataEncoding[] = u"Invalid data tpe/encoding combination";
inline constexpr char16_t SXmlScanNotImplemented[] = u"XML scanning not implemented for this data type";
// TXmlTarget::Scan reports this once after the scan when any tag was passed over; it has no
// placeholder and goes out without Format.
inline constexpr char16_t SXmlLanguageSkipped[] =
    u"One or more tags were not scanned, because tag's language didn't match native language (specified in target "
    u"options).";
// A warning, not an error: the scan has finished by the time it is shown. By its rule "en-US" is
// correct, while "en-us" and "EN-US" are not.
inline constexpr char16_t SXmlLanguageCase[] =
    u"Some language identifiers were not specified in correct case: language in lower case, country in upper case "
    u"(see http://www.w3.org/International/articles/language-tags/)";
// The text of the XMLException that TXmlTarget::Scan throws when the reader reports a cut-off file
// or finds no root. The placeholder takes the file name as the target stores it.
inline constexpr char16_t SXmlFileTruncated[] = u"The XML file %s ends before its root element is closed";
// Plain %s placeholders are filled in the order they stand: first the unit, then the inline
// element. A translated wording has to keep that order.
inline constexpr char16_t SXliffInlineRefused[] =
    u"The translation of unit \"%s\" drops or breaks its inline element %s: the unit keeps its source text";
// The second argument is the bare code, since "U+" belongs to the text: passing "0001" gives
// U+0001.
inline constexpr char16_t SXliffCharacterRefused[] =
    u"The translation of unit \"%s\" holds the character U+%s, which an XML file cannot hold: the unit keeps "
    u"its source text";
// Takes the output file, the encoding that was wanted and the encoding used instead, in that
// order. For example: markup of a.xml cannot be written in windows-1251; the file is written in
// iso-8859-1.
inline constexpr char16_t SXmlMarkupEncodingKept[] =
    u"Element names, comments or other markup of %s cannot be written in %s; the file is written in %s";

// --- Palm folders ---
inline constexpr char16_t SPalmAlerts[] = u"Alerts";
inline constexpr char16_t SPalmForms[] = u"Forms";
inline constexpr char16_t SPalmMenus[] = u"Menus";
inline constexpr char16_t SPalmBitmaps[] = u"Bitmaps";
inline constexpr char16_t SPalmAppIconBitmaps[] = u"App Icon Bitmaps";
inline constexpr char16_t SPalmIconNames[] = u"Icon names";
inline constexpr char16_t SPalmAppDefCat[] = u"App Default Category String";
inline constexpr char16_t SPalmAppInfoStrings[] = u"App Info Strings";
inline constexpr char16_t SPalmStrings[] = u"Strings";
inline constexpr char16_t SPalmStringLists[] = u"String lists";
inline constexpr char16_t SPalmVersions[] = u"Versions";
inline constexpr char16_t SPalmLook[] = u"Palm";

// --- Palm databases and bitmaps ---
inline constexpr char16_t SPalmInvalidDatabase[] = u"Invalid Palm database: %s";
inline constexpr char16_t SPalmTruncatedHeader[] = u"the file is shorter than its header";
inline constexpr char16_t SPalmTruncatedEntries[] = u"the resource list runs past the end of the file";
// Here and in the next text the arguments are a string and then a number, the type and the ID of
// the resource. These placeholders have to be filled before the result goes into
// SPalmInvalidDatabase.
inline constexpr char16_t SPalmBadOffset[] = u"resource %s %d starts outside the file or before the previous one";
inline constexpr char16_t SPalmBadResource[] = u"resource %s %d is damaged";
inline constexpr char16_t SPalmScanResource[] = u"%s %s...";
// Numbered placeholders name their argument, counted from 0, so a rewording may move them about
// without a change to the caller. Here 0 is the overlay, 1 what it is made for and 2 the base
// file.
inline constexpr char16_t SPalmGeneratingOverlay[] = u"Generating \"%0:s\", the %1:s overlay of \"%2:s\"...";
inline constexpr char16_t SPalmBuildingOverlay[] = u"Building \"%0:s\", the %1:s overlay file of \"%2:s\"";
// The base file is argument 1 here, not 2 as in the two texts above, so the same argument list
// does not serve all three.
inline constexpr char16_t SPalmBuildingAllOverlays[] = u"Building all \"%0:s\" country specific overlays of \"%1:s\"";
inline constexpr char16_t SPalmCreatingStrippedBase[] = u"Creating \"%0:s\", the stripped base version of \"%1:s\"...";

// --- Symbian folders ---
inline constexpr char16_t SSymbianMenus[] = u"Menus";
inline constexpr char16_t SSymbianArrays[] = u"Arrays";
inline constexpr char16_t SSymbianHotkeys[] = u"Hotkeys";
inline constexpr char16_t SSymbianUnknown[] = u"Unknown";
inline constexpr char16_t SSymbianNoSdkScan[] = u"No Symbian SDK defined. Can not scan resource files.";
inline constexpr char16_t SSymbianNoWorkingDir[] = u"Could not set the working directory %s";
// This and the next text report the same failure, here with a message as argument 1 and there with
// a numeric code. The argument's type has to match: %1:s takes a string, %1:d an integer.
inline constexpr char16_t SSymbianPreprocessText[] = u"Could not preprocess %0:s resource file: %1:s.";
inline constexpr char16_t SSymbianPreprocessCode[] = u"Could not preprocess %0:s resource file: %1:d.";
inline constexpr char16_t SSymbianNoSdkCompile[] = u"Can not compile the localized resource file: No Symbian SDK specified.";
inline constexpr char16_t SSymbianNoDirectory[] = u"Could not set the directory";
// The placeholder takes the platform's name; with SSymbian it reads "No Symbian emulator
// specified".
inline constexpr char16_t SNoEmulator[] = u"No %s emulator specified";
inline constexpr char16_t SSymbian[] = u"Symbian";
inline constexpr char16_t SSymbianEmulatorCopyFailed[] = u"Could not copy \"%0:s\" to \"%1:s\": %2:s";
inline constexpr char16_t SSymbianEmulatorStartFailed[] = u"Could not start the emulator \"%0:s\": %1:s";
// Code and message appear together here, and the code comes first, as argument 0, unlike in the
// two preprocessing texts above.
inline constexpr char16_t SSymbianPreprocessBuild[] = u"Could not preprocess the resource file. Error code %0:d: %1:s";
// The open end with dots and a space leaves room for the outcome on the same line, as in the
// caption TXmlTarget::Scan writes before its OK.
inline constexpr char16_t SSymbianCompiling[] = u"-> Compiling '%0:s' to '%1:s' ... ";
inline constexpr char16_t SSymbianCompileText[] = u"Could not compile the resource file: %s";
inline constexpr char16_t SSymbianCompileCode[] = u"Could not compile the resource file. Error code %d";
inline constexpr char16_t SSymbianCopying[] =
    u"-> Copying the resource file to \"%0:s\" that uses the %1:s language extension ... ";
inline constexpr char16_t SSymbianInstallationName[] = u"%s application";
inline constexpr char16_t SSymbianCreatingPackage[] = u"Creating \"%s\", a skeleton installation package file ... ";
inline constexpr char16_t SSymbianPackageTitle[] = u"A skeleton installation package file created by Quillory";
inline constexpr char16_t SSymbianPackageLanguages[] = u"Languages";
// The two question marks are literal text, the code that stands in for the missing one; the
// language is the single argument.
inline constexpr char16_t SSymbianNoInstallationCode[] =
    u"Warning: Language %s does not have a Symbian installation code. Using ??.";
inline constexpr char16_t SSymbianPackageHeader[] = u"Installation header";
// The argument is the UID that is used in place of the missing one, not a UID from the project.
inline constexpr char16_t SSymbianNoUid[] = u"Warning: No component UID specified in the project file. Using %s.";
inline constexpr char16_t SSymbianPackageFiles[] = u"Files to be installed";
inline constexpr char16_t SSymbianPackageOneOf[] = u"List of files of which only one will be installed";
inline constexpr char16_t SSymbianCreatingAif[] = u"Creating \"%s\", a skeleton AIF resource file ... ";

}  // namespace ql::res

namespace ql::res {
// --- not built yet ---
inline constexpr char16_t SScanNotAvailable[] =
    u"Scanning and building targets of the kind \"%s\" is not available in this version";

// --- saving ---
inline constexpr char16_t SUnwritableSourceCharacter[] =
    u"Source \"%0:s\": the character U+%1:s has no code in a project file and is written as it is; XML 1.0 tools "
    u"will refuse the file";

}  // namespace ql::res
