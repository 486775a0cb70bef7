// Rows in the tests of every library above the document: find one by its link's name and give it a
// translation.
#pragma once

#include <gtest/gtest.h>

#include "core/ql_string.h"
#include "document/fields.h"
#include "document/links.h"
#include "document/nodes.h"
#include "document/rows.h"

namespace ql::testrows {

// The first row named Name at or below Node: a node's own rows before its children's.
inline TRow* FindRow(const TNode& Node, const WideString& Name) {
  for (int I = 0; I < Node.GetRowCount(); ++I)
    if (Node.GetRow(I)->GetLink()->GetName() == Name) return Node.GetRow(I);
  for (int I = 0; I < Node.GetNodeCount(); ++I)
    if (TRow* Row = FindRow(*Node.GetNode(I), Name)) return Row;
  return nullptr;
}

// Text becomes the row's translated text in the language.
inline void Translate(TRow* Row, int LanguageIndex, const WideString& Text) {
  ASSERT_NE(Row, nullptr);
  TTranslation* Translation = Row->GetTranslation(LanguageIndex);
  if (!Translation->GetValue()) Translation->CreateValue();
  Translation->GetValue()->SetText(Text);
  Translation->SetStatus(tsTranslated);
}

}  // namespace ql::testrows
