// Entities whose replacement text holds markup, for the reader: the markup of such a value is
// read once and its nodes are copied at every further reference, so a document that uses one
// entity of markup many times costs a copy of a few nodes per reference instead of a parse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/ql_string.h"
#include "core/xml_entities.h"
#include "core/xml_tag.h"

namespace ql {

// Copying is on unless turned off (process-wide; tests turn it off to compare the two ways).
bool XmlEntityMarkupCopies();
void SetXmlEntityMarkupCopies(bool Value);
// How many times markup was copied instead of read, since the program started.
uint64_t XmlEntityMarkupCopyCount();
void CountXmlEntityMarkupCopy(uint64_t Copies = 1);

// The markup of an entity value that copies may stand for: from its first "<" to the end of its
// last piece of markup, each piece complete (start and end tags with quoted values only, comments,
// CDATA, processing instructions, scripts) and the elements balanced. False when the value holds
// none, or anything else (declarations, document types, markup the reader skips, a "/" or "?"
// inside a tag, stray quotes): such values are read where they are used.
bool FindEntityMarkup(WideStringView Value, size_t& Begin, size_t& End);

// Decode (Text, Kinds) for the kinds the reader replaces in texts (internal, external: no
// predefined entities, no character references), the same result and failures, and where it
// put the value of each entity it replaced (offsets into the result).
struct TQlXmlReplacement {
  size_t Offset;
  const TQlXmlEntity* Entity;
};
WideString DecodeMarked(TQlXmlEntities& Entities, WideStringView Text, TQlXmlEntityKinds Kinds,
                        std::vector<TQlXmlReplacement>& Marks);

// Decode (Text, Kinds) into Out when every reference in Text is to an entity of Kinds whose
// value holds neither "&" nor "<" (nothing left to replace, no markup brought in); Chars: the
// characters the values gave, not yet counted against the limit. False for any other reference.
// The entities used are marked so, or, with Used given, listed there to be marked later.
bool ReplacePlainReferences(TQlXmlEntities& Entities, WideStringView Text, TQlXmlEntityKinds Kinds, WideString& Out,
                            uint64_t& Chars, std::vector<TQlXmlEntity*>* Used = nullptr);

// The nodes the reader made of an entity's markup, and what reading it did besides: the
// characters references inside it produced, the forms of special characters it met first.
class TQlXmlEntityMarkup {
 public:
  WideString Source;                              // the markup text read
  std::vector<std::unique_ptr<TQlXmlTag>> Nodes;  // the top-level nodes, without owner
  int Depth = 0;                                  // deepest nesting of elements among them
  bool HasText = false;                           // a text among the top-level nodes
  uint64_t ExpandedChars = 0;
  TQlXmlEntityForms FormsAdded{};
  bool AddsForms = false;

  // Takes Parent's children as the nodes; FormsBefore: the forms the table had met before the
  // markup was read. The attributes keep only the forms met inside the markup, so that a copy
  // can add those met before it.
  void TakeNodes(TQlXmlTag& Parent, const TQlXmlEntityForms& FormsBefore);
  // A copy of node Index whose attributes have met the forms of FormsSeen as well.
  std::unique_ptr<TQlXmlTag> Copy(size_t Index, const TQlXmlEntityForms& FormsSeen) const {
    if (FBare[Index]) return std::unique_ptr<TQlXmlTag>(CopyBare(*Nodes[Index]));
    return CopyWhole(Index, FormsSeen);
  }
  // Node Index is a name, a kind and perhaps a text, nothing else.
  bool Bare(size_t Index) const { return FBare[Index]; }

 private:
  // Nodes that are a name, a kind and perhaps a text (most): copied without the general copy.
  std::vector<uint8_t> FBare;
  static TQlXmlTag* CopyBare(const TQlXmlTag& S) {
    std::unique_ptr<TQlXmlTag> C(new TQlXmlTag);
    C->SetName(S.SharedName());
    C->Kind = S.Kind;
    C->Enabled = S.Enabled;
    C->HasTextChild = S.HasTextChild;
    C->Ordinal = S.Ordinal;
    C->Occurrence = S.Occurrence;
    if (const WideStringView Text = S.TextView(); !Text.empty()) C->SetText(Text);
    return C.release();
  }
  std::unique_ptr<TQlXmlTag> CopyWhole(size_t Index, const TQlXmlEntityForms& FormsSeen) const;
};

}  // namespace ql
