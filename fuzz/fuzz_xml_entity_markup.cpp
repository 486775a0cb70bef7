// libFuzzer target: documents read with entities of markup copied at each reference and read in
// place must give the same tree, table state and failure; any difference aborts. The first byte
// picks the reader options.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/streams.h"
#include "core/xml_entity_markup.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"

using namespace ql;

namespace {

// Appends a tag and its subtree to R depth first, so that two trees compare as one string.
// Spacing, quote kinds and entity forms go in beside names and values, so a difference in the
// written form counts too.
void Dump(const TQlXmlTag& T, std::u16string& R) {
  R += u'[';
  R += char16_t(T.Kind);
  R += T.Name() + u'|' + T.Text() + u'|' + T.LeadingSpace() + u'|' + T.TrailingSpace() + u'|' + T.SpaceAfterName() +
       u'|' + T.SpaceInEndTag();
  R += char16_t(T.Occurrence & 0xFFFF);
  R += char16_t(T.HasTextChild);
  for (const TQlXmlAttribute* A : T.Attributes().Items()) {
    R += u'(' + A->Name() + u'=' + A->GetValue() + u'|' + A->LeadingSpace() + u'|' + A->TrailingSpace() + u'|' +
         A->SpaceBeforeEquals() + u'|' + A->SpaceAfterEquals() + u'|' + A->SpaceAfter();
    R += char16_t(A->QuoteKind);
    for (uint8_t F : A->EntityForms) R += char16_t(F);
    if (A->Owner() != &T) R += u"OWNER";
  }
  for (const TQlXmlTag* C : T.Children()) {
    if (C->Owner() != &T) R += u"OWNER";
    Dump(*C, R);
  }
  R += u']';
}

std::u16string Read(const std::string& Bytes, uint8_t Select, bool Copies) {
  SetXmlEntityMarkupCopies(Copies);
  TQlXmlFile F;
  // The low three bits of the first byte are the options: 0x0D gives 5.
  F.Options = Select & 7;
  F.Entities().ExpansionLimit = 1u << 18;
  std::u16string R;
  TMemoryStream Input(Bytes);
  try {
    F.LoadFromStream(Input, false);
  } catch (const XMLException& E) {
    // The message starts the result and the nodes held at the failure are still dumped after it,
    // so both readings must stop at the same point.
    R = u"failed: " + E.Message();
  }
  // Set back to true on either path, since the switch is not part of F and would outlast this
  // call.
  SetXmlEntityMarkupCopies(true);
  for (int I = 0; I < F.NodeCount(); ++I) Dump(*F.GetNode(I), R);
  for (uint8_t B : F.Entities().FormsSeen) R += char16_t(B);
  for (uint8_t B : F.Entities().OutputForms) R += char16_t(B);
  R += char16_t(F.Entities().ExpandedChars & 0xFFFF);
  R += char16_t(F.Truncated);
  return R;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0 || Size > (1u << 16)) return 0;
  const std::string Bytes(reinterpret_cast<const char*>(Data) + 1, Size - 1);
  // Each call sets the switch itself, so the order in which the two operands run does not matter.
  if (Read(Bytes, Data[0], true) != Read(Bytes, Data[0], false)) std::abort();
  return 0;
}
