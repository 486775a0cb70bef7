// One scan or build pass of an XML target over its parsed file: the item tree follows the
// file's elements, text nodes and attributes, the key rules choose the values that become rows,
// and while building the translations go back into the parsed tree.
#pragma once

#include <vector>

#include "core/ql_string.h"

namespace ql {

class TDocument;
class TLanguage;
class TQlXmlItem;
class TQlXmlTag;
class TXmlItem;
class TXmlKey;
class TXmlTag;
class TXmlTarget;

class TXmlScan {
 public:
  explicit TXmlScan(TXmlTarget& Target);

  // Building with one file per language, or all languages into one file.
  bool Building = false;
  bool AllLanguages = false;

  void ScanTag(TQlXmlTag& Node, TQlXmlTag* PreviousNode, int Index, TXmlTag* ParentItem);
  void ScanXmlValue(TXmlItem& Item, TQlXmlItem& Node, const TXmlKey* Rule, TQlXmlTag* PreviousNode);
  // The node that receives language L's text when every language goes into one file.
  TQlXmlItem* GetLanguageCopy(const TXmlItem& Item, TQlXmlItem& Node, TQlXmlTag* PreviousNode, int LanguageIndex);

  std::vector<WideString> LanguagesMet;
  bool LanguageSkipped = false;
  bool CaseMismatch = false;

 private:
  bool MatchesNativeLanguage(const WideString& Lang);
  bool MatchesNativeLanguage(const WideString& Lang, bool& CaseOnly) const;
  TQlXmlTag* FindLanguageSibling(TQlXmlTag& Tag, const WideString& Lang);
  int GroupEnd(TQlXmlTag& Tag) const;
  void ScanText(TXmlItem& Item, TQlXmlItem& Node, const TXmlKey* Rule, TQlXmlTag* PreviousNode);
  void ScanSegments(TXmlItem& Item, TQlXmlItem& Node, TQlXmlTag* PreviousNode);
  void ScanBinary(TXmlItem& Item, TQlXmlItem& Node, bool Image, TQlXmlTag* PreviousNode);
  void ScanSource(TXmlItem& Item, TQlXmlItem& Node, TQlXmlTag* PreviousNode);
  bool IsLeaf(const TQlXmlItem& Node) const;
  int LanguageCount() const;
  TLanguage* Language(int Index) const;

  TXmlTarget& FTarget;
  TDocument* FDocument;
};

}  // namespace ql
