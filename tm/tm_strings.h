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

// --- machine translation ---
inline constexpr char16_t SNoPtApiDll[] = u"No PTAPI DLL \"%s\" found!";
inline constexpr char16_t SPtApiMissingFunction[] = u"PTAPI DLL does not contain %s function!";
inline constexpr char16_t SDirectionNotInstalled[] = u"Translation direction %s has not been installed";
inline constexpr char16_t SPairNotSupported[] = u"%s to %s translation is not supported";
inline constexpr char16_t SMachineTranslationError[] = u"Translation error %0:d with translation \"%1:s\"";

}  // namespace ql::res
