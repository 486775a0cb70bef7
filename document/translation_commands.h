// The document's commands that clean the selected language's translations and import into it.
#pragma once

namespace ql {

class TDocument;

// The selected language's pseudo translations go, with its pseudo-translation settings and
// flag; nothing without a selected language.
void RemovePseudoTranslation(TDocument& Document);
// The import for the selected language; the importer's result.
bool ImportIntoSelectedLanguage(TDocument& Document);

}  // namespace ql
