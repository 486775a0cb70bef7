// The document's commands that clean the selected language's translations and import into it.
#pragma once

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
// The import for the selected language; the importer's result.
bool ImportIntoSelectedLanguage(TDocument& Document);

}  // namespace ql
