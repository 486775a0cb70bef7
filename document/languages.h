// The project language as the document holds it: a project language that knows its document,
// its index in the document's language list, its translation column and its pseudo flag.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/project_language.h"
#include "document/document_types.h"

namespace ql {

class ITranslationCol;

// Makes the grid's translation column of a new language. The editor views install it; without it
// (the converter, the tests) languages have no column.
using TTranslationColFactory = std::function<std::unique_ptr<ITranslationCol>(TLanguage& Language)>;
void SetTranslationColFactory(TTranslationColFactory Factory);

class TLanguage : public TQlProjectLanguage {
  QL_CLASS(TLanguage, TQlProjectLanguage)

 public:
  TLanguage();
  ~TLanguage() override;

  void Assign(const TQlObject& Source) override;  // the project language's values and the pseudo flag
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;  // then "pseudo"
  void ReadFromTag(const TQlXmlTag& Tag) override;

  TDocument* GetDocument() const { return FDocument; }
  void SetDocument(TDocument* Document) { FDocument = Document; }
  int32_t GetIndex() const { return FIndex; }
  void SetIndex(int32_t Index) { FIndex = Index; }
  bool GetPseudo() const { return FPseudo; }
  void SetPseudo(bool Value) { FPseudo = Value; }

  // The grid's column of this language, owned; nullptr without views. 0 width without a column.
  ITranslationCol* GetColumn() const { return FColumn.get(); }
  void SetColumnVisible(bool Visible);
  int32_t GetColumnWidth() const;
  void SetColumnWidth(int32_t Width);  // below 1 becomes 1

 private:
  std::unique_ptr<ITranslationCol> FColumn;
  TDocument* FDocument = nullptr;  // not owned
  int32_t FIndex = -1;
  bool FPseudo = false;
};

}  // namespace ql
