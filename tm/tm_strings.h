// The user-visible texts of the translation memory (the database layer's are in
// tm/database/database_strings.h). Placeholders follow Format ("%s", "%0:d"...). Each area keeps
// its texts in its own section.
#pragma once

namespace ql::res {

// --- translation-memory settings ---
inline constexpr char16_t SEmbedded[] = u"Embedded";
// Takes the path of the options file. The sample is meant to be copied by the user, so its element
// names and nesting must stay in step with what the options reader accepts. "Embedded" is spelled
// out here and does not follow a change of SEmbedded.
inline constexpr char16_t SNoMemorySetUp[] =
    u"No translation memory is set up.\n\n"
    u"To set one up, add a \"tms\" element to the options file %0:s (inside its root element "
    u"\"options\"), for example\n\n"
    u"<options>\n  <tms>\n    <item name=\"Embedded\"/>\n  </tms>\n</options>\n\n"
    u"for the embedded memory, which is made in the folder \"TM\" beside the program the first time "
    u"it is used; or fill the embedded memory from a TMX file with Project > Import TMX into Memory... "
    u"in the viewer.";
inline constexpr char16_t STmNotAvailable[] = u"This translation memory is currently not available";
// Takes the folder first, then the reason it could not be made.
inline constexpr char16_t STmFolderNotMade[] = u"The translation memory's folder '%0:s' could not be made: %1:s";
// Takes the memory's name, then its place. The menu command is also named in SNoMemorySetUp; when
// the command is renamed, both texts have to change.
inline constexpr char16_t STmNotMadeYet[] =
    u"The translation memory \"%0:s\" does not exist yet in '%1:s'.\n\n"
    u"Project > Import TMX into Memory... makes it there and fills it from a TMX file.";
// Takes the same two arguments in the same order as STmNotMadeYet, but says that opening failed,
// not that the memory has still to be made.
inline constexpr char16_t STmNotOpened[] = u"The translation memory \"%0:s\" in '%1:s' could not be opened";

// --- translation-memory common definitions ---
inline constexpr char16_t STmStatusInvalid[] = u"Invalid";
inline constexpr char16_t STmStatusTranslated[] = u"Translated";
inline constexpr char16_t STmStatusQA[] = u"QAed";
inline constexpr char16_t STmStatusReady[] = u"Ready";
inline constexpr char16_t STmDisabled[] = u"Disabled";
inline constexpr char16_t STmEnabled[] = u"Enabled";
inline constexpr char16_t STmNotApplicable[] = u"N/A";
inline constexpr char16_t STmDoesNotExist[] = u"Specified translation memory doesn't exists";
// Covers three causes at once, so it fits where the caller cannot tell them apart; STmDoesNotExist
// claims only that the memory is absent.
inline constexpr char16_t STmInvalid[] =
    u"This translation memory appears to be invalid, its version is not supported or it doesn't exist";
// The pieces are joined without anything between them, so the space closing the first piece is
// needed to keep "a" and "new" apart. The carriage returns break the message into lines.
inline constexpr char16_t STmVersion51[] =
    u"This is a 5.1 translation memory, its version is not directly supported.\rIf you want to import it into a "
    u"new version please create a new translation \rmemory and use the import option from the Maintenance page";
// The placeholder takes the server's own message, which stands in quotes to set it off from this
// text.
inline constexpr char16_t STmCannotCreate[] = u"Translation memory could not be created.\rThe server reported: '%s'";
inline constexpr char16_t STmCannotInitialize[] =
    u"Translation memory could not be initialized correctly.\rThe server reported: '%s'";
inline constexpr char16_t STmNoPermission[] = u"You don't have permission for this operation";
inline constexpr char16_t STmBusyRemapping[] = u"Translation memory is currently busy with remapping, please retry";
inline constexpr char16_t STmUnknownUser[] = u"Specified user doesn't exist on this database";
inline constexpr char16_t STmDocumentNotFound[] = u"The document '%s' was not found";
// One text for a wrong name and a wrong password; it does not say which of them failed.
inline constexpr char16_t STmLoginFailed[] =
    u"Translation memory could not log you in. Make sure your User name and\rpassword are correct, then type your "
    u"password again. Letters in passwords\rmust be typed using the correct case.";
// The segment comes last and on a line of its own, so a long one does not split the sentence.
inline constexpr char16_t STmStemTooLong[] =
    u"The following segment has a too long stem and cannot be added to the \rTranslation Memory.\r%s";
// The first argument is the rejected code, the second the thing that is left out because of it.
inline constexpr char16_t STmBadLanguage[] = u"\"%0:s\" is not a language code, \"%1:s\" is not added";
inline constexpr char16_t STmSameLanguage[] = u"The translation language is the same as the native, cannot add it";
// Needs a string and then an integer, the limit in characters.
inline constexpr char16_t STmWordTooLong[] = u"The word \"%0:s\" is longer than a dictionary keeps (%1:d characters)";
inline constexpr char16_t STmBatchOtherThread[] =
    u"The batch of pairs was begun on another thread; end it on that thread";
// The number counts the pairs stored since the last commit and lost with it, not the pair that
// failed: if 40 were stored and the next one fails, it reads 40.
inline constexpr char16_t STmBatchLost[] =
    u"The failure also took back the %0:d pairs stored before it since the last commit; import them again";

// --- stemmers, stop words and map files ---
inline constexpr char16_t SNoDuplicates[] = u"This list doesn't accept duplicates";
inline constexpr char16_t SSearchItemUnassigned[] = u"The search item must be assigned";
inline constexpr char16_t SBadStopWordLine[] = u"Line %0:d of the stop-word list is not of the form word=count: \"%1:s\"";
// The page size of TTmDynamicMap is an unsigned 16-bit number, so 0 is the only value outside this
// range that can reach its constructor.
inline constexpr char16_t SBadMapPageSize[] = u"The page size of a map file must be 1 to 65535 bytes, not %d";

// --- import kinds ---
inline constexpr char16_t SImportQuilloryProject[] = u"Quillory Project";
inline constexpr char16_t SImportQuilloryDictionary[] = u"Quillory Dictionary";
inline constexpr char16_t SImportText[] = u"Text";
// Takes the setting, the memory and the reason, in that order. The last words promise a result, so
// the text fits only where the setting is really left empty and work goes on.
inline constexpr char16_t STmSettingUnreadable[] =
    u"Setting \"%0:s\" of translation memory \"%1:s\" could not be read (%2:s); it is left empty";
inline constexpr char16_t SImportTmx[] = u"Translation Memory eXchange (TMX)";
inline constexpr char16_t SImportGlossary[] = u"Microsoft Glossary";
inline constexpr char16_t SImportFileTarget[] = u"File target";
inline constexpr char16_t SImportDatabaseField[] = u"Database field";
inline constexpr char16_t SImportXliff[] = u"XML Localization Interchange File Format (XLIFF)";
inline constexpr char16_t SImportBorlandRepository[] = u"Borland Translation Repository";
inline constexpr char16_t SImportQtm[] = u"Quillory Translation Memory Exchange";
inline constexpr char16_t SImportOracle[] = u"Oracle Translation Builder";
inline constexpr char16_t SImportTbx[] = u"TermBase eXchange (TBX)";
inline constexpr char16_t SImportFamilyFile[] = u"File";
inline constexpr char16_t SImportFamilyDatabase[] = u"Database";

// --- translation-memory database ---
inline constexpr char16_t STmBusy[] = u"DB is busy";
inline constexpr char16_t STmCannotRepair[] = u"This translation memory currently cannot be repaired";
// The placeholder is the place where the memory was to be kept.
inline constexpr char16_t STmAccessReadOnly[] =
    u"Access files are read here but not written: no translation memory can be kept in '%s'";
inline constexpr char16_t STmNotAccess[] =
    u"Selected database is not an Access database, cannot create the translation memory";
inline constexpr char16_t STmNotSqlServer[] =
    u"Selected database is not a SQL Server database, cannot create the translation memory";
// The leading space belongs to the text and separates it from whatever it is appended to; trimming
// it would join the two words.
inline constexpr char16_t STmOptionsNone[] = u" None";
inline constexpr char16_t STmOptionMultiUser[] = u"Multi user";
inline constexpr char16_t STmOptionFuzzy[] = u"Fuzzy matching";
inline constexpr char16_t STmInvalidPassword[] = u"Invalid password";
// For an upgrade that stopped midway and left the memory unusable. The version is the one the
// upgrade started from.
inline constexpr char16_t STmHalfUpgraded[] =
    u"This translation memory was only partly upgraded from version %s and cannot be used; restore it from a "
    u"backup";
// Unlike STmHalfUpgraded, this one states that the memory is unchanged, so it fits only after the
// upgrade has been fully taken back. Takes the old version, then the server's message.
inline constexpr char16_t STmUpgradeFailed[] =
    u"This translation memory could not be upgraded from version %0:s; it is left as it was. The server reported: "
    u"'%1:s'";
inline constexpr char16_t STmTableMissing[] = u"This translation memory appears to be invalid: its table %s is missing";
// The column comes first and the table second; swapped arguments would still format, but blame the
// wrong name.
inline constexpr char16_t STmNotAColumn[] = u"'%0:s' is not a column of the table %1:s";
inline constexpr char16_t STmAbstractCall[] = u"Abstract Error";
inline constexpr char16_t STmBackEndWithoutMemory[] =
    u"There is no translation memory for the %s back-end in this version";
inline constexpr char16_t STmRemoteModuleMissing[] = u"The remote translation memory cannot be used here (%s)";
inline constexpr char16_t STmNotAConjunction[] = u"'%s' is not a conjunction of conditions";
// Takes what is being repaired, then the step under way.
inline constexpr char16_t STmRepairing[] = u"Now repairing %0:s, %1:s";
// Begins in lower case because it reads as the continuation of a sentence, such as the second part
// of STmRepairing.
inline constexpr char16_t STmRepairIndexes[] = u"rebuilding its indexes";
inline constexpr char16_t STmRebuildingIndex[] = u"Now rebuilding index: %s";
inline constexpr char16_t STmPleaseWait[] = u"Please wait...";
inline constexpr char16_t STmAccessNoRepair[] =
    u"This translation memory database cannot be repaired. If you experience errors whilst using it, you should "
    u"attempt to fix the database file from within Access";
// The placeholder is the table. The text speaks of repeated attempts, so it suits giving up after
// several identifiers, not a single collision.
inline constexpr char16_t STmIdsExhausted[] = u"No free identifier for a new row of %s: other writers took every one tried";
// The first number is the version found in the session, the second the highest one this program
// reads; both are integers.
inline constexpr char16_t STmSessionVersion[] =
    u"The translation memory session is of another version (%0:d); this program reads sessions up to version %1:d";
// For data that ends early or does not make sense, as opposed to a session of a version that is
// too new.
inline constexpr char16_t STmSessionTruncated[] = u"The translation memory session is cut short or damaged";
inline constexpr char16_t STmTradosMissing[] =
    u"The TRADOS translation memory does not exist here: TRADOS Translator's Workbench is not available on this "
    u"platform";
inline constexpr char16_t STmClearingMaps[] = u"Now clearing logical maps";
inline constexpr char16_t STmNotOpen[] = u"The translation memory is not open";

// --- machine translation ---
inline constexpr char16_t SNoPtApiDll[] = u"No PTAPI DLL \"%s\" found!";
// The placeholder takes the name of the function that was not found, whereas SNoPtApiDll takes the
// name of the library.
inline constexpr char16_t SPtApiMissingFunction[] = u"PTAPI DLL does not contain %s function!";
inline constexpr char16_t SDirectionNotInstalled[] = u"Translation direction %s has not been installed";
// Placeholders without an index take the arguments in order, so the source language must come
// first. A wording that names the target first would need %1:s and %0:s.
inline constexpr char16_t SPairNotSupported[] = u"%s to %s translation is not supported";
// Takes the error number as an integer, then the name of the translation it occurred with.
inline constexpr char16_t SMachineTranslationError[] = u"Translation error %0:d with translation \"%1:s\"";
// A translation a memory or a machine gave, longer than its row allows: the row's context, the limit.
inline constexpr char16_t STranslationCut[] =
    u"Row \"%0:s\": the translation was cut to the row's limit of %1:d characters";
// Translating from a memory that may overwrite only when asked: current text, context, found text.
inline constexpr char16_t SMemoryOverwriteQuestion[] = u"Do you want to overwrite \"%0:s\" (\"%1:s\") with \"%2:s\"";

}  // namespace ql::res
