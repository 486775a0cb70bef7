// The user-visible texts of the translation-memory and database layer. Placeholders follow
// Format ("%s", "%0:d"...). Each area keeps its texts in its own section.
#pragma once

namespace ql::res {

// --- translation-memory settings ---
inline constexpr char16_t SEmbedded[] = u"Embedded";
inline constexpr char16_t STmNotAvailable[] = u"This translation memory is currently not available";
inline constexpr char16_t STmEngineMissing[] =
    u"Translation memories can not be opened: this build has no translation-memory engine yet";

// --- translation-memory common definitions ---
inline constexpr char16_t STmStatusInvalid[] = u"Invalid";
inline constexpr char16_t STmStatusTranslated[] = u"Translated";
inline constexpr char16_t STmStatusQA[] = u"QAed";
inline constexpr char16_t STmStatusReady[] = u"Ready";

// --- database connection ---
inline constexpr char16_t SNoUserName[] = u"No user name given";
inline constexpr char16_t SNoPassword[] = u"No password given";
inline constexpr char16_t SNotConnectedAfterConnect[] = u"The database \"%s\" did not connect";
inline constexpr char16_t SDataSetNotConnected[] = u"The dataset is not connected to a database";
inline constexpr char16_t SParameterNotFound[] = u"Parameter '%s' not found";
inline constexpr char16_t SFieldNotFound[] = u"Field '%s' not found";
inline constexpr char16_t STableNotFound[] = u"Table '%s' does not exist";
inline constexpr char16_t STableHasNoKey[] = u"Table '%s' has no key to update its rows by";
inline constexpr char16_t SDataSetNotEditing[] = u"Dataset not in edit or insert mode";
inline constexpr char16_t SDataSetReadOnly[] = u"Cannot modify a read-only dataset";
inline constexpr char16_t SNotPlainSqlName[] = u"'%s' is not a valid table, field or index name";
inline constexpr char16_t SUnsupportedDriver[] =
    u"The ODBC driver '%s' is currently not supported. Please use the native drivers.";
inline constexpr char16_t SDataSourceNotFound[] = u"Could not find the data source name '%s'";
inline constexpr char16_t SGrantFailed[] = u"Could not give %0:s the access right for the %1:s table";
inline constexpr char16_t SUnknownDbExpressType[] = u"Unknown dbExpress type!";
inline constexpr char16_t SBackEndNotSupported[] = u"The %s back-end is not supported on this platform";
inline constexpr char16_t SDbisamFolderMissing[] = u"The database folder '%s' does not exist";

// --- machine translation ---
inline constexpr char16_t SNoPtApiDll[] = u"No PTAPI DLL \"%s\" found!";
inline constexpr char16_t SPtApiMissingFunction[] = u"PTAPI DLL does not contain %s function!";
inline constexpr char16_t SDirectionNotInstalled[] = u"Translation direction %s has not been installed";
inline constexpr char16_t SPairNotSupported[] = u"%s to %s translation is not supported";
inline constexpr char16_t SMachineTranslationError[] = u"Translation error %0:d with translation \"%1:s\"";

}  // namespace ql::res
