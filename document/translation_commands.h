// The document's commands that clean the selected language's translations and import into it.
#pragma once

#include <filesystem>

#include "core/translation_enums.h"

namespace ql {

class TDocument;

// Copies translations from rows with the same native text (same letter case) into string rows
// whose translation is empty, as one undo step; LanguageIndex -1 for every language, an empty
// Statuses for rows of any status. The number of translations filled.
int TranslateDuplicates(TDocument& Document, int LanguageIndex, TRowStatuses Statuses);

// The selected language's pseudo translations go, with its pseudo-translation settings and
// flag; nothing without a selected language.
void RemovePseudoTranslation(TDocument& Document);
// The translations of the selected language read from an import file (its kind by its
// extension: an older project, TMX, CSV, dictionary or translation repository file) and merged
// by the options' import settings; the grid reloads. False without a selected language; a file
// of no import kind raises.
bool ImportIntoSelectedLanguage(TDocument& Document, const std::filesystem::path& FileName);

// The project from the active translation memory into one language (-1: every one); the grid
// reloads its rows afterwards, also when the run fails. Without the memory layer nothing is
// translated. The number of translations made.
int TranslateUsingMemory(TDocument& Document, int LanguageIndex);
// Empty translations of string rows through the machine translators, as above.
int TranslateUsingMachineTranslation(TDocument& Document, int LanguageIndex);
// An enabled machine translator serves the active target's native language and the language
// at LanguageIndex; false without an active target.
bool CanTranslateWithMachine(TDocument& Document, int LanguageIndex);

}  // namespace ql
