// User-visible texts of the .NET, Java and data-file targets. Placeholders follow Format.
#pragma once

namespace ql::res {

// --- file types ---
inline constexpr char16_t SIniFiles[] = u"Ini files";
// TIniTarget::GetFileData pairs this text with the extension "shl", and SIniFiles with "ini".
inline constexpr char16_t SInstallShieldFiles[] = u"Install Shield string table files";
inline constexpr char16_t STextFiles[] = u"Text files";
inline constexpr char16_t SPropertyFiles[] = u"Property files";
inline constexpr char16_t SJavaFiles[] = u"Java files";
inline constexpr char16_t SJavaArchiveFiles[] = u"Java archive files";
inline constexpr char16_t SJBuilderProjectFiles[] = u"JBuilder projects files";
inline constexpr char16_t SNetCSharpProjectFiles[] = u"Visual C# .NET project files";
inline constexpr char16_t SNetVisualBasicProjectFiles[] = u"Visual Basic .NET project files";
inline constexpr char16_t SNetJSharpProjectFiles[] = u"Visual J# .NET project files";
inline constexpr char16_t SNetBorlandProjectFiles[] = u"Delphi .NET and C#Builder project files";
inline constexpr char16_t SNetSolutionFiles[] = u"Visual Studio .NET solution files";
inline constexpr char16_t SNetProjectGroupFiles[] = u"Delphi .NET and C#Builder project group files";
inline constexpr char16_t SNetResxFiles[] = u".NET resource files";
inline constexpr char16_t SNetTextResourceFiles[] = u".NET text resource files";
inline constexpr char16_t SNetProgramFiles[] = u".NET program files";
inline constexpr char16_t SNetLibraryFiles[] = u".NET library files";

// --- .NET nodes ---
inline constexpr char16_t SNetForms[] = u"Forms";
inline constexpr char16_t SNetStrings[] = u"Strings";
inline constexpr char16_t SNetTexts[] = u"Texts";
inline constexpr char16_t SNetUnknownMenu[] = u"Unknown";
inline constexpr char16_t SNetListViewColumn[] = u".NET list view column";
inline constexpr char16_t SNetForm[] = u".NET form";

// --- .NET resource files ---
inline constexpr char16_t SNetInvalidResx[] = u"\"%s\" is not a valid .NET resource file.";
// An indexed placeholder takes its argument by position, not by its place in the sentence: %0:s is
// the data resource, %1:s the resource that holds it. A translation may swap the two, but callers
// must keep the argument order.
inline constexpr char16_t SNetSkippingNonString[] = u"Skipping non-string data resource \"%0:s\" in resource \"%1:s\".";
inline constexpr char16_t SNetNotLocalizable[] =
    u"The Localizable property of the \"%0:s\" form in the \"%1:s\" file is not set to true.";
// Ends in a blank, so that text written after it on the same line stands apart from the dots.
inline constexpr char16_t SNetCompiling[] = u"-> Compiling '%0:s' to '%1:s' ... ";
inline constexpr char16_t SNetCompileFailed[] = u"Could not compile the resource file: %s";
// Spells out a menu path, so it has to change together with the captions of that menu.
inline constexpr char16_t SNetNoCfResGen[] =
    u".NET Compact Framework resource generator is not defined. Can't compile the resource file! Choose Tools | Options -> .NET to set the resource generator.";
inline constexpr char16_t SNetNoAl[] = u".NET assembly generation tool is not defined. Can't create the satellite assembly dll!";
inline constexpr char16_t SNetResourcesMissing[] =
    u"-> \"%s\" resource file does not exist. Can't create the satellite assembly file.";
inline constexpr char16_t SNetWritingSatellite[] = u"-> Writing the %0:s satellite assembly file '%1:s' ... ";
// The first argument is a number, the second a text: 2 and "no input" give "Could not create the
// assembly file. Error code 2: no input".
inline constexpr char16_t SNetAssemblyFailed[] = u"Could not create the assembly file. Error code %0:d: %1:s";
inline constexpr char16_t SNetScannerUnavailable[] = u"QlNetScanner is not available. Can't scan .NET asseblies.";
inline constexpr char16_t SNetExtractFailed[] = u"Could not extract resources from the assembly file: %s";
inline constexpr char16_t SNetResourceStrings[] = u"Resource strings";
inline constexpr char16_t SNetScannerNotImplemented[] = u".NET source code scanner not implemented";
inline constexpr char16_t SNetNoProductVersion[] = u"Visual Studiop version information not found in project '%s' ";
inline constexpr char16_t SNetNoAssemblyFile[] = u"Assembly file \"%s\" does not exist.";
inline constexpr char16_t SNetFileMissing[] = u"The file does not exist";
// The argument opens the text and should read well there: "Delphi" gives "Delphi resource files".
inline constexpr char16_t SNetResourceFilesFilter[] = u"%s resource files";
// For a start that was tried and failed, with the reason as second argument; SNetMonoMissing is
// for the case where there is no Mono to try.
inline constexpr char16_t SNetCannotRun[] = u"Could not start \"%0:s\" with Mono: %1:s";
inline constexpr char16_t SNetMonoMissing[] =
    u"Could not start \"%s\": .NET programs run through Mono, which is not installed (no \"mono\" on the search path)";
inline constexpr char16_t SNetVclFormsSkipped[] = u"Delphi forms of \"%s\" are not scanned here.";

// --- databases ---
inline constexpr char16_t SDatabase[] = u"Database";

// --- ini files ---
inline constexpr char16_t SInvalidIniFile[] = u"Invalid ini file: Missing ] character at line %d";

// --- Java archives ---
inline constexpr char16_t SArchiveOpenError[] = u"Cannot open archive \"%0:s\": %1:s";
// Meant for an entry whose name leads out of the folder, as "../a.txt" does.
inline constexpr char16_t SArchiveEntryOutside[] =
    u"Archive entry \"%s\" is refused: it would be written outside the extraction folder";
// A link may lie inside the folder and still lead out of it, so it has a refusal of its own,
// whatever its name.
inline constexpr char16_t SArchiveEntryLink[] = u"Archive entry \"%s\" is refused: links are not extracted";
inline constexpr char16_t SArchiveReadError[] = u"Cannot read archive entry \"%0:s\": %1:s";
// The limit it speaks of is on the unpacked data: a small archive can exceed it too.
inline constexpr char16_t SArchiveTooLarge[] = u"Archive \"%s\" unpacks to more data than allowed";
inline constexpr char16_t SArchiveWriteError[] = u"Cannot write archive \"%0:s\": %1:s";
inline constexpr char16_t STempFolderError[] = u"Cannot create a temporary folder: %s";

// --- database targets ---
inline constexpr char16_t SDbUpdatingVersion[] = u"Updating the %0:s version of \"%1:s\"";
inline constexpr char16_t SDbInterrupted[] = u"Interrupted due to fatal errors";
// Takes a row count: 12 gives "Processed successfully 12 rows ", with the blank at the end kept.
inline constexpr char16_t SDbProcessedRows[] = u"Processed successfully %d rows ";
inline constexpr char16_t SDbSkippedRows[] = u"%d rows skipped because incomplete";
inline constexpr char16_t SDbKeylessRows[] = u"%d rows left out because their key cannot be read ";
inline constexpr char16_t SDbAddedRows[] = u"%d rows where not found: added ";
inline constexpr char16_t SDbUpdatingColumns[] = u"Updating localized columns in table '%s'";
// Belongs to method 1, one column per language. The arguments are language, native column and
// table, in that order.
inline constexpr char16_t SDbNoLanguageColumn[] =
    u"There is no column associated with language '%0:s' for the native column '%1:s' in table '%2:s'. Ignored";
// Promises the whole native text in place of the translation, not a shortened translation; code
// that reports this has to store the native text.
inline constexpr char16_t SDbTooLong[] =
    u"The translation for column '%0:s(%1:s)' with id '%2:s' is too long. Using native instead";
// The counterpart of SDbNoLanguageColumn for method 2, where a language has a table of its own.
inline constexpr char16_t SDbNoLanguageTable[] = u"There is no table associated with language '%0:s' for table '%1:s'. Ignored";
// The table being written comes first, the native one second: "Updating table 'Items_de',
// localized version of 'Items'".
inline constexpr char16_t SDbUpdatingTable[] = u"Updating table '%0:s', localized version of '%1:s'";
inline constexpr char16_t SDbScanningTable[] = u"Scanning table '%s' for existing data";
inline constexpr char16_t SDbUpdatingRows[] = u"Updating localized rows in table '%s'";
// The second argument stands before "data" as an adjective would: "German" gives "for existing
// German data".
inline constexpr char16_t SDbScanningRows[] = u"Scanning localized rows in table '%0:s' for existing %1:s data";
inline constexpr char16_t SDbUpdatingCopy[] = u"Updating table '%s'";
// Has no placeholder, so a known cause cannot be passed along with it.
inline constexpr char16_t SDbCopyFailed[] = u"There was an unknown error when creating the localized file";
inline constexpr char16_t SDbNoKey[] = u"Table '%s' has no primary key or unique index to identify its rows";
// One argument fills all four places, which the index makes possible. It has to be the bare table
// name, because extensions are added to it: "ITEMS" gives ITEMS.MDX, ITEMS.NDX and ITEMS.qlx. A
// line of the last file for a key of two fields would hold unique, a tab, BYID, a tab and ID;LANG.
inline constexpr char16_t SDbNoKeyDbase[] =
    u"Table '%0:s' has no primary key or unique index to identify its rows: give it a unique index of plain field "
    u"names in its production index (%0:s.MDX) or in an index file %0:s.NDX, or name its key fields in the file "
    u"\"%0:s.qlx\" beside it (a line: unique, a tab, a name, a tab, the fields joined by \";\")";
// The same lack as SDbNoKey, for a caller that can tell why; the reason is the second argument and
// ends the sentence.
inline constexpr char16_t SDbNoKeyBecause[] =
    u"Table '%0:s' has no primary key or unique index to identify its rows: %1:s";
// The record is given as a number, since its key, the usual way to name a row, is what cannot be
// read.
inline constexpr char16_t SDbKeyUnreadable[] =
    u"Table '%0:s': the key (%1:s) of record %2:d cannot be read; the row is left out";
inline constexpr char16_t SDbUnknownColumn[] = u"Table '%0:s' has no column '%1:s'";
inline constexpr char16_t SDbReadingNote[] = u"Table '%0:s': %1:s";
// The strictest of three texts on repeated keys. With rows keyed 7, 7 and 8, this one says that
// neither row with 7 is written; SDbRepeatedKeysLeftOut says that the first 7 is written and the
// second left out; SDbRepeatedKeys says the same of scanning.
inline constexpr char16_t SDbRepeatedKeysNotWritten[] =
    u"Table '%0:s': rows share the value of the key (%1:s): none of them is written, a write by that value "
    u"would reach them all (%2:s)";
inline constexpr char16_t SDbRepeatedKeysLeftOut[] =
    u"Table '%0:s': rows that cannot be told apart share the value of the key (%1:s): only the first row of each "
    u"value was written, the others are left out (%2:s)";
// The literals are joined without a separator, so each piece that ends within a sentence carries
// its own blank at the end.
inline constexpr char16_t SDbRepeatedKeys[] =
    u"Table '%0:s': rows that cannot be told apart share the value of the key (%1:s): only the first row of each "
    u"value was scanned, the others are left out (%2:s)";
// TIniTarget::Scan passes section and key, so the warning starts like "[Menu] Open:" and leads to
// the line in the file.
inline constexpr char16_t SIniLineBreaksWritten[] =
    u"[%0:s] %1:s: an ini value cannot hold a line break; its translation's line breaks were written as spaces";

}  // namespace ql::res
