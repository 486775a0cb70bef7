// The project language as the document holds it: a project language that knows its document,
// its index in the document's language list, its translation column and its pseudo flag.
#pragma once

#include <cstdint>

#include "core/project_language.h"
#include "document/document_types.h"

namespace ql {

class ITranslationCol;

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

  // The grid's column of this language (editor views); nullptr in the engine.
  ITranslationCol* GetColumn() const { return FColumn; }
  void SetColumn(ITranslationCol* Column) { FColumn = Column; }
  void SetColumnVisible(bool Visible);
  int32_t GetColumnWidth() const;
  void SetColumnWidth(int32_t Width);  // below 1 becomes 1

 private:
  ITranslationCol* FColumn = nullptr;
  TDocument* FDocument = nullptr;  // not owned
  int32_t FIndex = -1;
  bool FPseudo = false;
};

}  // namespace ql
