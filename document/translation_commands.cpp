#include "document/translation_commands.h"

#include "core/pseudo_translation.h"
#include "core/task.h"
#include "document/document.h"
#include "document/document_strings.h"
#include "document/import_data.h"
#include "document/languages.h"

namespace ql {

void RemovePseudoTranslation(TDocument& Document) {
  TLanguage* Language = Document.GetCurrentLanguage();
  if (!Language) return;
  TTask* Task = GlobalTask();
  if (Task) Task->Start(res::SRemovePseudoTranslation, Document.CountNodes(false), true);
  struct TStop {
    TTask* Task;
    ~TStop() {
      if (Task) Task->Stop();
    }
  } Stop{Task};
  if (Language->Test) Language->Test->Clear();
  Language->SetPseudo(false);
  Document.BeginUpdate(true);
  try {
    Document.ClearPseudoTranslations();
    Document.MarkModified();
  } catch (...) {
    Document.EndUpdate();
    throw;
  }
  Document.EndUpdate();
}

bool ImportIntoSelectedLanguage(TDocument& Document) {
  TImporter Importer;
  Importer.Document = &Document;
  Importer.LanguageIndex = Document.GetSelectedLanguageIndex();
  return Importer.Execute();
}

}  // namespace ql
