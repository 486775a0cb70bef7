/*
 * Cuts a text into segments after delimiters such as ". ", except near listed exceptions, and
 * reads and writes these settings as XML. The constructor starts from the default delimiters, and
 * WriteChildren stores just the differences from them: defaults that were removed, delimiters that
 * were added, and the exceptions. ReadFromTag applies those differences again, so it depends on
 * the object holding the defaults beforehand.
 */
#include "targets/xml-source-device/xml_segmentation.h"

#include <algorithm>

#include "core/xml_file.h"
#include "core/xml_tag.h"

namespace ql {

namespace {

// The position is the bit number in Flags, so reordering the names would change the meaning of
// stored flags: a value of 5 is whitespace and uppercase.
constexpr const char16_t* FlagNames[] = {u"whitespace", u"number", u"uppercase", u"lowercase"};

bool Contains(const std::vector<WideString>& List, const WideString& Text) {
  return std::find(List.begin(), List.end(), Text) != List.end();
}

}  // namespace

const std::vector<WideString>& TXmlSegmentation::DefaultDelimiters() {
  static const std::vector<WideString> Defaults{u". ", u"? ", u"! ", u": "};
  return Defaults;
}

TXmlSegmentation::TXmlSegmentation() : Delimiters(DefaultDelimiters()) {}

void TXmlSegmentation::Assign(const TQlObject& Source) {
  TQlXmlObject::Assign(Source);
  if (const auto* Other = dynamic_cast<const TXmlSegmentation*>(&Source)) {
    Enabled = Other->Enabled;
    MatchCase = Other->MatchCase;
    Flags = Other->Flags;
    Delimiters = Other->Delimiters;
    Exceptions = Other->Exceptions;
  }
}

bool TXmlSegmentation::Equals(const TQlObject& Obj) const {
  const auto* Other = dynamic_cast<const TXmlSegmentation*>(&Obj);
  return Other && Enabled == Other->Enabled && MatchCase == Other->MatchCase && Flags == Other->Flags &&
         Delimiters == Other->Delimiters && Exceptions == Other->Exceptions;
}

int TXmlSegmentation::GetElementKind() const {
  if (IsDefault()) return ekNotWritten;
  // The empty form is chosen when WriteChildren would have nothing to write.
  return Exceptions.empty() && Delimiters == DefaultDelimiters() ? ekEmpty : ekMultiLine;
}

void TXmlSegmentation::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TQlXmlObject::WriteAttributes(Attributes);
  Attributes.WriteBoolean(u"enabled", Enabled, true, false);
  Attributes.WriteBoolean(u"matchcase", MatchCase, true, false);
  // The last argument agrees with the default that ReadFromTag passes for the same name; the two
  // must change together.
  for (int I = 0; I < 4; ++I) Attributes.WriteBoolean(FlagNames[I], (Flags >> I) & 1, true, true);
}

void TXmlSegmentation::WriteChildren(TQlXmlFile& XmlFile) const {
  TQlXmlObject::WriteChildren(XmlFile);
  for (const WideString& D : DefaultDelimiters())
    if (!Contains(Delimiters, D)) XmlFile.WriteStringElement(u"disabled", D);
  for (const WideString& D : Delimiters)
    if (!Contains(DefaultDelimiters(), D)) XmlFile.WriteStringElement(u"delimiter", D);
  for (const WideString& E : Exceptions) XmlFile.WriteStringElement(u"exception", E);
}

void TXmlSegmentation::ReadFromTag(const TQlXmlTag& Tag) {
  TQlXmlObject::ReadFromTag(Tag);
  const TQlXmlAttributes& A = Tag.Attributes();
  Enabled = A.ReadBoolean(u"enabled", false);
  MatchCase = A.ReadBoolean(u"matchcase", false);
  Flags = 0;
  for (int I = 0; I < 4; ++I)
    if (A.ReadBoolean(FlagNames[I], true)) Flags |= static_cast<uint8_t>(1 << I);
  for (const TQlXmlTag* Child : Tag.Children()) {
    if (Child->Kind != xkElement && Child->Kind != xkEmptyElement) continue;
    const WideString Text = Child->Text();
    if (Child->Name() == u"disabled") {
      // A disabled text that is not in the list is ignored.
      auto It = std::find(Delimiters.begin(), Delimiters.end(), Text);
      if (It != Delimiters.end()) Delimiters.erase(It);
    } else if (Child->Name() == u"delimiter") {
      Delimiters.push_back(Text);
    } else if (Child->Name() == u"exception") {
      Exceptions.push_back(Text);
    }
  }
}

// Takes the earliest delimiter in each round and cuts after it, so the joined segments equal the
// input. "Hi. Go! Now" gives "Hi. ", "Go! " and "Now"; empty text gives no segments.
std::vector<WideString> TXmlSegmentation::Split(WideStringView Text) const {
  std::vector<WideString> Segments;
  while (!Text.empty()) {
    size_t Best = WideStringView::npos;
    size_t BestLength = 0;
    for (const WideString& D : Delimiters) {
      if (D.empty()) continue;
      const size_t P = Text.find(D);
      if (P == WideStringView::npos) continue;
      // On equal positions the delimiter listed first wins.
      if (Best != WideStringView::npos && P >= Best) continue;
      // For the exception "e.g." in "See e.g. this", ". " is found at 7 and L is 4. The window
      // starts at 3, takes 10 characters, " e.g. this", and contains the exception, so there is no
      // cut.
      bool Excepted = false;
      for (const WideString& E : Exceptions) {
        if (E.empty()) continue;
        const size_t L = E.size();
        // The window starts L characters before the delimiter (1-based P - L), 2L + 2 long.
        const size_t Start = P + 1 > L ? P + 1 - L - 1 : 0;
        const WideStringView Window = Text.substr(Start, 2 * L + 2);
        if (Window.find(E) != WideStringView::npos) {
          Excepted = true;
          break;
        }
      }
      if (Excepted) continue;
      Best = P;
      BestLength = D.size();
    }
    if (Best == WideStringView::npos) {
      Segments.emplace_back(Text);
      break;
    }
    Segments.emplace_back(Text.substr(0, Best + BestLength));
    Text.remove_prefix(Best + BestLength);
  }
  return Segments;
}

}  // namespace ql
