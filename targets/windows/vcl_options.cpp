/*
 * Supplies the VCL section of the application options: fonts with a fixed character set, the font
 * set for VCL.NET forms and the built-in component mappings. The free functions look the section
 * up as "vcl" in the global options and fall back to built-in defaults when there are no options
 * or no such section. Writing stores the font list as differences from the default list, and
 * reading replays them on that same list, so both depend on it.
 */
#include "targets/windows/vcl_options.h"

#include <algorithm>

#include "core/fonts.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/mappings.h"
#include "document/options.h"
#include "document/targets.h"
#include "targets/windows/vcl_default_mappings.h"

namespace ql {

namespace {

bool SameFontName(const WideString& A, const WideString& B) { return CompareFolded(A, B) == 0; }

// Linear search by folded name, so "WEBDINGS" matches the default "Webdings".
bool Contains(const std::vector<WideString>& List, const WideString& Name) {
  return std::any_of(List.begin(), List.end(), [&](const WideString& S) { return SameFontName(S, Name); });
}

}  // namespace

std::unique_ptr<TChangeFonts> CreateVclFonts() {
  if (const TOptions* Options = GlobalOptions())
    if (const auto* Vcl = dynamic_cast<const TVclOptions*>(Options->GetSection("vcl")))
      return std::make_unique<TChangeFonts>(Vcl->GetFonts());
  return std::make_unique<TChangeFonts>(fpVcl);
}

bool IsVclFixedCharsetFont(const WideString& FontName) {
  if (const TOptions* Options = GlobalOptions())
    if (const auto* Vcl = dynamic_cast<const TVclOptions*>(Options->GetSection("vcl")))
      return Vcl->IsFixedCharsetFont(FontName);
  return Contains(TVclOptions::DefaultFixedCharsetFonts(), FontName);
}

TVclOptions::TVclOptions() : FixedCharsetFonts(DefaultFixedCharsetFonts()), FNetFonts(std::make_unique<TPurposeFonts>(fpNetVcl)) {}

TVclOptions::~TVclOptions() = default;

const std::vector<WideString>& TVclOptions::DefaultFixedCharsetFonts() {
  // Built on the first call and kept for the rest of the run, so callers may hold the reference.
  static const std::vector<WideString> Fonts{u"Webdings", u"WingDings", u"Wingdings 2", u"Wingdings 3"};
  return Fonts;
}

bool TVclOptions::IsFixedCharsetFont(const WideString& FontName) const { return Contains(FixedCharsetFonts, FontName); }

void TVclOptions::Assign(const TQlObject& Source) {
  TRadOptions::Assign(Source);
  // Another kind of options object passes only its base part on; here the own fields stay as they
  // are.
  if (const auto* S = dynamic_cast<const TVclOptions*>(&Source); S && S != this) {
    FixedCharsetFonts = S->FixedCharsetFonts;
    FNetFonts->Assign(*S->FNetFonts);
  }
}

bool TVclOptions::Equals(const TQlObject& Obj) const {
  const auto* Other = dynamic_cast<const TVclOptions*>(&Obj);
  // The name lists are compared element by element, so the same names in another order count as
  // different.
  return Other && TRadOptions::Equals(Obj) && FixedCharsetFonts == Other->FixedCharsetFonts &&
         FNetFonts->Equals(*Other->FNetFonts);
}

bool TVclOptions::NetFontsChanged() const { return !FNetFonts->Equals(TPurposeFonts(fpNetVcl)); }

int TVclOptions::GetElementKind() const {
  // Matches the conditions under which WriteChildren adds elements of its own; a new child element
  // there needs its condition here too.
  if (FixedCharsetFonts != DefaultFixedCharsetFonts() || NetFontsChanged()) return ekMultiLine;
  return TRadOptions::GetElementKind();
}

void TVclOptions::WriteChildren(TQlXmlFile& XmlFile) const {
  TRadOptions::WriteChildren(XmlFile);
  const std::vector<WideString>& Defaults = DefaultFixedCharsetFonts();
  if (FixedCharsetFonts != Defaults) {
    XmlFile.WriteStartTag(u"fixedcharsetfonts");
    // With "Symbol" added and "Webdings" removed, this writes one "add" for Symbol and one
    // "delete" for Webdings; the unchanged defaults are not written.
    for (const WideString& Name : FixedCharsetFonts)
      if (!Contains(Defaults, Name)) XmlFile.WriteStringElement(u"add", Name, true, {}, false);
    for (const WideString& Name : Defaults)
      if (!Contains(FixedCharsetFonts, Name)) XmlFile.WriteStringElement(u"delete", Name, true, {}, false);
    XmlFile.WriteEndTag(true);
  }
  FNetFonts->WriteChanged(XmlFile, u"netfonts", fpNetVcl);
}

void TVclOptions::ReadFromTag(const TQlXmlTag& Tag) {
  TRadOptions::ReadFromTag(Tag);
  // Starts from the defaults because the tag holds only differences; without this reset, names
  // from an earlier read would survive.
  FixedCharsetFonts = DefaultFixedCharsetFonts();
  if (const TQlXmlTag* List = Tag.FindChild(u"fixedcharsetfonts")) {
    for (const TQlXmlTag* Child : List->Children()) {
      const WideString Name = Child->ReadText();
      if (Child->Name() == u"add") {
        if (!Contains(FixedCharsetFonts, Name)) FixedCharsetFonts.push_back(Name);
      } else if (Child->Name() == u"delete") {
        std::erase_if(FixedCharsetFonts, [&](const WideString& S) { return SameFontName(S, Name); });
      }
    }
  }
  FNetFonts->LoadFromXml(&Tag, u"netfonts");
}

void TVclOptions::AddDefaultMappings(TRadMappings& Mappings) const {
  // The component classes register with the form model; before that an entry has no class.
  for (const TVclKeywordRow& Row : VclDefaultKeywords)
    Mappings.GetKeywords().AddKeyword(Row.Keyword, ClassRegistry().Find(Row.ComponentClass));
  for (const TVclMappingRow& Row : VclDefaultMappings) {
    // The group is switched only when the page changes, and before the mapping is added.
    if (Mappings.Group != Row.Page) Mappings.SetGroup(Row.Page);
    auto Mapping = std::make_unique<TMapComponent>(Row.ClassName, ClassRegistry().Find(Row.ComponentClass));
    // Splits the list at ";": for "Font;Color" the first pass takes 4 characters and moves P to
    // index 5. A null or empty list adds nothing, and a trailing ";" gives no empty name.
    for (const char* P = Row.ExcludedProperties; P && *P;) {
      const char* End = P;
      while (*End && *End != ';') ++End;
      Mapping->GetProperties().AddProperty(std::string_view(P, End - P), pmExcluded);
      P = *End ? End + 1 : End;
    }
    Mappings.GetComponents().Add(std::move(Mapping));
  }
}

}  // namespace ql
