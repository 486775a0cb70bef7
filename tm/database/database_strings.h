// The user-visible texts of the database layer. Placeholders follow Format ("%s", "%0:d"...).
#pragma once

namespace ql::res {

// --- database connection ---
inline constexpr char16_t SNoUserName[] = u"No user name given";
inline constexpr char16_t SNoPassword[] = u"No password given";
inline constexpr char16_t SNotConnectedAfterConnect[] = u"The database \"%s\" did not connect";
inline constexpr char16_t SDataSetNotConnected[] = u"The dataset is not connected to a database";
inline constexpr char16_t SParameterNotFound[] = u"Parameter '%s' not found";
inline constexpr char16_t SFieldNotFound[] = u"Field '%s' not found";
// Also raised for an Access file: TMdbTable closes the file first and then formats this text with
// the table's name when mdbtools finds no such table.
inline constexpr char16_t STableNotFound[] = u"Table '%s' does not exist";
inline constexpr char16_t STableHasNoKey[] = u"Table '%s' has no key to update its rows by";
inline constexpr char16_t SDataSetNotEditing[] = u"Dataset not in edit or insert mode";
inline constexpr char16_t SDataSetReadOnly[] = u"Cannot modify a read-only dataset";
inline constexpr char16_t SNotPlainSqlName[] = u"'%s' is not a valid table, field or index name";
inline constexpr char16_t SUnsupportedDriver[] =
    u"The ODBC driver '%s' is currently not supported. Please use the native drivers.";
inline constexpr char16_t SNoDriverNamed[] = u"(none: the connection names neither a DRIVER nor a DSN)";
// The text opens with a blank so that it can follow straight on another message's full stop;
// without it the two sentences would run together.
inline constexpr char16_t SSupportedDrivers[] = u" The ODBC drivers supported: %s.";
inline constexpr char16_t SAccessDriverMissing[] =
    u"Access files are read through mdbtools' ODBC driver, which is not installed (package odbc-mdbtools)";
inline constexpr char16_t SAccessFileMissing[] = u"The Access file '%s' does not exist";
inline constexpr char16_t SAccessFileName[] = u"The Access file name '%s' cannot be given to the ODBC driver";
// Argument 0 is the file and argument 1 the reason. TMdbTable passes SAccessNoCatalog as the
// reason, which gives "The Access file 'a.mdb' could not be read: mdbtools' library finds no table
// catalogue in it".
inline constexpr char16_t SAccessFileUnreadable[] = u"The Access file '%0:s' could not be read: %1:s";
// The argument is the loader's own error text, which Mdb() turns from UTF-8 into wide characters
// before formatting.
inline constexpr char16_t SAccessLibraryMissing[] =
    u"The keys of Access tables are read through mdbtools' library, which cannot be loaded (package libmdb3): %s";
// A clause with no capital and no full stop, as it is set in after the colon of
// SAccessFileUnreadable. TMdbTable gives it both when the file does not open and when its
// catalogue cannot be read.
inline constexpr char16_t SAccessNoCatalog[] = u"mdbtools' library finds no table catalogue in it";
// The wording matches the test of HasAccessHeader, which compares the file's first 20 bytes with
// the Jet and the ACE signature.
inline constexpr char16_t SAccessNotAccessFile[] =
    u"it is not an Access file (it does not begin as a Jet or ACE database does)";
inline constexpr char16_t SAccessStatementFailed[] = u"mdbtools' driver could not run \"%0:s\": %1:s";
// The arguments are the column, the type wanted and the reason, in that order. The reason follows
// a colon, so it should be a lower-case clause such as SColumnNotNumber.
inline constexpr char16_t SColumnUnreadable[] = u"The column '%0:s' could not be read as %1:s: %2:s";
inline constexpr char16_t SColumnNotNumber[] = u"the driver gave '%s', which is no number";
inline constexpr char16_t SNoDriverReason[] = u"the ODBC driver gave no reason";
inline constexpr char16_t SAccessReadOnly[] =
    u"Access files are read here but not written: nothing was written to '%s'";
inline constexpr char16_t SDataSourceNotFound[] = u"Could not find the data source name '%s'";
// Both arguments are texts, so swapping them would still format without an error but name the
// table as the receiver of the right.
inline constexpr char16_t SGrantFailed[] = u"Could not give %0:s the access right for the %1:s table";
inline constexpr char16_t SUnknownDbExpressType[] = u"Unknown dbExpress type!";
inline constexpr char16_t SBackEndNotSupported[] = u"The %s back-end is not supported on this platform";
inline constexpr char16_t SDbisamFolderMissing[] = u"The database folder '%s' does not exist";
inline constexpr char16_t SLanguageDriverNotExclusive[] =
    u"Table must be opened in exclusive mode to change the language driver";
inline constexpr char16_t SPasswordNotExclusive[] = u"Table must be opened in exclusive mode to add passwords";
// --- table folders: writing tables back ---
inline constexpr char16_t SLinkNotWritten[] =
    u"%0:s is a link (to %1:s): the table is read through it but never written, as a write would put a file in the link's place";
inline constexpr char16_t STableNotWritten[] = u"The table '%0:s' is not written: %1:s";
inline constexpr char16_t SBrokenWriteDropped[] =
    u"A write broken off in a table folder is not completed (%0:s): %1:s was written since, and that later write is kept";
inline constexpr char16_t SWriteWaits[] =
    u"the write of %s is kept beside it and is completed by the next connection that can write it";
inline constexpr char16_t STableWriteWaits[] =
    u"The table '%0:s' cannot be read: a write of it is not complete and waits to be completed (%1:s) by its writer or a connection that may write the folder";
// The arguments are the table, the folder and the seconds waited. The last is a whole number
// (%2:d), unlike the two texts before it.
inline constexpr char16_t STableBusy[] =
    u"The table '%0:s' is not written: another connection writes the folder %1:s, and it was still writing after %2:d seconds";
inline constexpr char16_t SNoFolderLocks[] =
    u"The folder %0:s gives no locks of open files (%1:s): its tables are read here but never written, as two writers could not be kept apart";
inline constexpr char16_t SNotLocalTable[] = u"The table is not a Paradox or dBase table of a folder";

}  // namespace ql::res
