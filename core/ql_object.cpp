/*
 * Creates, copies and compares objects through their run-time class descriptions, and writes or
 * reads them as XML elements. A class name leads through the registry to a TQlClass, whose factory
 * constructs the object and runs Initialize; cloning starts from the object's own ClassType
 * instead and finishes with Assign. SaveToXml and LoadFromXml fix the order of the steps and leave
 * the content to virtual methods that are empty here. The registry is a single shared object, so a
 * class must be registered before it can be created by name.
 */
#include "core/ql_object.h"

#include <filesystem>
#include <system_error>
#include <typeinfo>

#include "core/code_pages.h"
#include "core/core_strings.h"
#include "core/format.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"

namespace ql {

// --- class descriptions ---

bool TQlClass::InheritsFrom(const TQlClass& Other) const {
  // Descriptions are compared by address, which works because each class has one static instance.
  // The walk starts at this class itself, so a class inherits from itself.
  for (const TQlClass* C = this; C; C = C->Parent)
    if (C == &Other) return true;
  return false;
}

std::unique_ptr<TQlObject> TQlClass::Create() const {
  if (!Factory) throw EInvalidCast(Format(res::SAbstractClass, {Name}));
  return Factory();
}

// --- TQlObject ---

const TQlClass& TQlObject::StaticClass() {
  // Built on first use, so a derived description can take its parent's address whatever the order
  // of static initialization.
  static const TQlClass C{"TQlObject", nullptr, &TQlClass::Make<TQlObject>};
  return C;
}

void TQlObject::Assign(const TQlObject&) {}

bool TQlObject::IsDefault() const {
  // The fresh instance is freed also when Equals raises.
  std::unique_ptr<TQlObject> Fresh = CreateOfSameClass();
  // A class that leaves Equals at the base version always counts as default, since that version
  // returns true.
  return Equals(*Fresh);
}

bool TQlObject::Equals(const TQlObject&) const { return true; }

// Classes that don't override this rank all their items equal, so a binary search by Compare can't
// tell them apart.
int TQlObject::Compare(const TQlObject&) const { return 0; }

void TQlObject::Clear() {}

std::unique_ptr<TQlObject> TQlObject::CreateOfSameClass() const {
  std::unique_ptr<TQlObject> Object = ClassType().Create();
  // A concrete class without its own QL_CLASS would silently produce its base class.
  QL_ASSERT(typeid(*Object) == typeid(*this));
  return Object;
}

std::unique_ptr<TQlObject> TQlObject::Clone() const {
  std::unique_ptr<TQlObject> Copy = CreateOfSameClass();
  // The copy holds only what the class's Assign transfers; with the base Assign it stays a default
  // instance. If Assign raises, the copy is freed.
  Copy->Assign(*this);
  return Copy;
}

std::unique_ptr<TQlObject> TQlObject::CreateByClassName(std::string_view ClassName) {
  return ClassRegistry().Create(ClassName);
}

// --- registry ---

void TClassRegistry::Register(const TQlClass& Class) {
  auto It = FClasses.find(Class.Name);
  if (It != FClasses.end()) {
    // The address decides, not the name: repeating a registration is harmless, while a different
    // description under the same name raises and leaves the first in place.
    if (It->second == &Class) return;
    throw EClassRegistration(Format(res::SDuplicateClass, {Class.Name}));
  }
  // The name is copied but the description is only pointed to, so it must outlive its entry.
  FClasses.emplace(Class.Name, &Class);
}

void TClassRegistry::Unregister(std::string_view Name) { FClasses.erase(std::string(Name)); }

const TQlClass* TClassRegistry::Find(std::string_view Name) const {
  auto It = FClasses.find(std::string(Name));
  return It == FClasses.end() ? nullptr : It->second;
}

const TQlClass& TClassRegistry::Get(std::string_view Name) const {
  const TQlClass* Class = Find(Name);
  if (!Class) throw EClassNotFound(Format(res::SClassNotFound, {Name}));
  return *Class;
}

namespace {
TClassRegistry& RegistryInstance() {
  static TClassRegistry Registry;
  return Registry;
}
}  // namespace

TClassRegistry& ClassRegistry() { return RegistryInstance(); }

void ResetClassRegistry() { RegistryInstance().Clear(); }

// --- TQlXmlObject ---

WideString TQlXmlObject::GetElementName() const { return u"object"; }

int TQlXmlObject::GetElementKind() const { return ekMultiLine; }

void TQlXmlObject::AddAttributes(TQlXmlAttributes&) const {}

void TQlXmlObject::WriteAttributes(TQlXmlAttributes&) const {}

void TQlXmlObject::WriteChildren(TQlXmlFile&) const {}

void TQlXmlObject::ReadFromTag(const TQlXmlTag&) {}

void TQlXmlObject::SaveToXml(TQlXmlFile& XmlFile, WideStringView Name) const {
  const int Kind = GetElementKind();
  if (Kind == ekNotWritten) return;
  const WideString ElementName = Name.empty() ? GetElementName() : WideString(Name);
  TQlXmlAttributes Attributes;
  AddAttributes(Attributes);
  WriteAttributes(Attributes);
  if (Kind == ekEmpty) {
    XmlFile.WriteEmptyElement(ElementName, &Attributes);
    return;
  }
  // Any kind other than the three handled above counts as multi-line. Both tags get the same flag,
  // so ekOneLine passes false to each.
  const bool MultiLine = Kind != ekOneLine;
  XmlFile.WriteStartTag(ElementName, &Attributes, {}, MultiLine);
  WriteChildren(XmlFile);
  XmlFile.WriteEndTag(MultiLine);
}

void TQlXmlObject::LoadFromXml(const TQlXmlTag* Tag, WideStringView Name) {
  if (!Tag) return;
  // A child that isn't found makes Tag null, which LoadFromTag ignores.
  if (!Name.empty()) Tag = Tag->FindChild(Name);
  LoadFromTag(Tag);
}

void TQlXmlObject::LoadFromTag(const TQlXmlTag* Tag) {
  if (Tag) ReadFromTag(*Tag);
}

// --- element helpers ---

void WriteStringListElement(TQlXmlFile& XmlFile, WideStringView Name, const std::vector<AnsiString>& List,
                            int MaxCount) {
  size_t Count = List.size();
  // With five strings, a MaxCount of 3 writes three, 8 writes five and -1 writes five.
  if (MaxCount >= 0 && size_t(MaxCount) < Count) Count = size_t(MaxCount);
  if (Count == 0) return;
  XmlFile.WriteStartTag(Name);
  // Omission off: empty strings are items too.
  for (size_t I = 0; I < Count; ++I) XmlFile.WriteStringElement(u"item", AnsiToWide(List[I], 0), true, {}, false);
  XmlFile.WriteEndTag(true);
}

void ReadDirectoryListElement(const TQlXmlTag& Tag, WideStringView Name, std::vector<AnsiString>& List) {
  const TQlXmlTag* Element = Tag.FindChild(Name);
  if (!Element) return;
  // Cleared only once the element is found, so a present but childless element empties the list.
  List.clear();
  for (const auto& Child : Element->Children()) {
    const WideString& Text = Child->ReadText();
    if (Text.empty()) continue;
    // With an error code the folder test doesn't throw on a file system error; such an entry is
    // skipped like a missing folder.
    std::error_code Error;
    if (std::filesystem::is_directory(std::filesystem::path(WideToUtf8(Text)), Error))
      List.push_back(WideToAnsi(Text, 0));
  }
}

void WriteWideStringListElement(TQlXmlFile& XmlFile, WideStringView Name, const std::vector<WideString>& List) {
  // No element is written for an empty list, so reading it back leaves the target list as it was.
  if (List.empty()) return;
  XmlFile.WriteStartTag(Name);
  for (const WideString& S : List) XmlFile.WriteStringElement(u"item", S, true, {}, false);
  XmlFile.WriteEndTag(true);
}

void ReadWideStringListElement(const TQlXmlTag& Tag, WideStringView Name, std::vector<WideString>& List) {
  const TQlXmlTag* Element = Tag.FindChild(Name);
  if (!Element) return;
  List.clear();
  // Empty texts are kept, matching the empty items the writer puts out.
  for (const auto& Child : Element->Children()) List.push_back(Child->ReadText());
}

void WriteFontElement(TQlXmlFile& XmlFile, WideStringView FontName, int FontSize, WideStringView ElementName,
                      int DefaultSize, WideStringView DefaultName) {
  TQlXmlAttributes Attributes;
  Attributes.WriteString(u"name", FontName, true, DefaultName);
  Attributes.WriteInteger(u"size", FontSize, true, DefaultSize);
  // Written even when both attributes are left out.
  XmlFile.WriteEmptyElement(ElementName, &Attributes);
}

}  // namespace ql
