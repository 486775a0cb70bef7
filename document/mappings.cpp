/*
 * Decides which component class a control class name of a form becomes, and reads and writes the
 * lists that record those decisions. Entries sit in owning lists that look names up with ASCII
 * case ignored; properties hang below components, and TRadMappings joins a component list with a
 * keyword list. While a platform section is written, each object briefly borrows a pointer to its
 * built-in counterpart, so that only the differences reach the file, with "delete" elements for
 * what was removed. A target's list is instead written in full. MapComponentClass fills that list
 * during a scan, taking from the platform's entries and keywords what the list lacks, and the
 * property tests at the end read the patterns stored with each entry.
 */
#include "document/mappings.h"

#include <algorithm>

#include "core/enum_names.h"
#include "core/format.h"
#include "core/str_utils.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/document_strings.h"
#include "document/platform_options.h"

namespace ql {

namespace {

// Folds towards upper case, which also fixes the order of the characters between the two
// alphabets: "_" (95) sorts after "Z" (90), so "A_B" comes after "AZB" and also after "azb". Bytes
// outside a to z, including those of multi-byte UTF-8, pass unchanged.
char FoldAscii(char C) { return C >= 'a' && C <= 'z' ? char(C - 'a' + 'A') : C; }

WideString NameText(std::string_view Name) { return Utf8ToWide(Name); }
AnsiString ReadName(const TQlXmlAttributes& A, WideStringView Attribute) {
  return WideToUtf8(A.ReadString(Attribute));
}

// A missing or empty "class" yields nullptr, which is a valid state of an entry. A name that is
// present goes through Get, which raises for an unknown class, unlike the Find used by
// RegisteredClass.
const TQlClass* ReadClass(const TQlXmlAttributes& A) {
  const AnsiString Name = WideToUtf8(A.ReadString(u"class"));
  return Name.empty() ? nullptr : &ClassRegistry().Get(Name);
}

// A null class is written as empty text, which ReadClass turns back into nullptr.
void WriteClass(TQlXmlAttributes& A, const TQlClass* Class) {
  A.WriteString(u"class", Class ? AsciiToWide(Class->Name) : WideString(), true, {});
}

// For the fixed class names of the form model: yields nullptr instead of raising when the class is
// not registered, so callers must cope with a null result.
const TQlClass* RegisteredClass(std::string_view Name) { return ClassRegistry().Find(Name); }

}  // namespace

// These texts are what the "mode" attribute holds in files, so changing one makes files already
// written unreadable for that mode. Their order follows the values of TMapPropertyMode.
const TEnumNames& MapPropertyModeNames() {
  static const TEnumNames Names{"pmExcluded", "pmIncluded"};
  return Names;
}

// Compares the folded bytes as unsigned, so that bytes above 127 sort after ASCII whatever the
// signedness of char. When one name is a prefix of the other, the shorter comes first: "Edit"
// against "EDITOR" gives -1. The binary search of TMapComponents depends on this order, so a
// change here must keep it total and consistent.
int CompareText(std::string_view S1, std::string_view S2) {
  const size_t N = std::min(S1.size(), S2.size());
  for (size_t I = 0; I < N; ++I) {
    const auto C1 = static_cast<unsigned char>(FoldAscii(S1[I]));
    const auto C2 = static_cast<unsigned char>(FoldAscii(S2[I]));
    if (C1 != C2) return C1 < C2 ? -1 : 1;
  }
  return S1.size() == S2.size() ? 0 : (S1.size() < S2.size() ? -1 : 1);
}

bool SameText(std::string_view S1, std::string_view S2) { return S1.size() == S2.size() && CompareText(S1, S2) == 0; }

// Walks from the class itself up the Parent chain and compares names exactly, case included.
bool ClassIsNamed(const TQlClass* Class, std::string_view Name) {
  for (const TQlClass* C = Class; C; C = C->Parent)
    if (Name == C->Name) return true;
  return false;
}

// ---- TMapItem ----------------------------------------------------------------------------------

void TMapItem::Assign(const TQlObject& Source) {
  TMapObject::Assign(Source);
  if (auto* S = dynamic_cast<const TMapItem*>(&Source)) State = S->State;
}

// The reference is the counterpart that TMapList::WriteChildren sets just before it asks. Without
// one the answer is false, which makes the entry get written.
bool TMapItem::IsDefault() const { return FReference && Equals(*FReference); }

// Uses the same CompareText as TMapComponents::IndexOf; if the two orders differed, the binary
// search would miss entries that are present. An object that is not a mapping entry counts as
// smaller.
int TMapItem::Compare(const TQlObject& Obj) const {
  auto* Other = dynamic_cast<const TMapItem*>(&Obj);
  return Other ? CompareText(GetName(), Other->GetName()) : 1;
}

AnsiString TMapItem::GetImage() const {
  if (State == msModified) return "ModifiedMapping";
  if (State == msCustom) return "CustomMapping";
  return {};
}

// ---- TMapProperty --------------------------------------------------------------------------------

void TMapProperty::Assign(const TQlObject& Source) {
  TMapItem::Assign(Source);
  if (auto* S = dynamic_cast<const TMapProperty*>(&Source)) {
    Mode = S->Mode;
    Name = S->Name;
  }
}

// Stricter than the lookup by name: an entry "caption" finds the reference "Caption" but does not
// equal it, so it is written, and reading it back replaces the spelling. State is left out, as it
// is not stored in the file either.
bool TMapProperty::Equals(const TQlObject& Obj) const {
  auto* Other = dynamic_cast<const TMapProperty*>(&Obj);
  return Other && Other->Mode == Mode && Other->Name == Name;
}

void TMapProperty::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TMapItem::WriteAttributes(Attributes);
  Attributes.WriteString(u"name", NameText(Name), true, {});
  // The fallback mode must stay the same as the one in ReadFromTag, or an entry whose mode is left
  // out would come back with the other mode.
  Attributes.WriteEnum(u"mode", &MapPropertyModeNames(), Mode, true, pmExcluded);
}

void TMapProperty::ReadFromTag(const TQlXmlTag& Tag) {
  TMapItem::ReadFromTag(Tag);
  const TQlXmlAttributes& A = Tag.Attributes();
  Name = ReadName(A, u"name");
  Mode = A.ReadEnumValue(u"mode", MapPropertyModeNames(), pmExcluded);
}

// ---- TMapKeyword ---------------------------------------------------------------------------------

void TMapKeyword::Assign(const TQlObject& Source) {
  TMapItem::Assign(Source);
  if (auto* S = dynamic_cast<const TMapKeyword*>(&Source)) {
    ComponentClass = S->ComponentClass;
    Name = S->Name;
  }
}

// Classes are compared by the address of their description, not by name.
bool TMapKeyword::Equals(const TQlObject& Obj) const {
  auto* Other = dynamic_cast<const TMapKeyword*>(&Obj);
  return Other && Other->ComponentClass == ComponentClass && Other->Name == Name;
}

void TMapKeyword::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TMapItem::WriteAttributes(Attributes);
  Attributes.WriteString(u"name", NameText(Name), true, {});
  WriteClass(Attributes, ComponentClass);
}

void TMapKeyword::ReadFromTag(const TQlXmlTag& Tag) {
  TMapItem::ReadFromTag(Tag);
  const TQlXmlAttributes& A = Tag.Attributes();
  Name = ReadName(A, u"name");
  ComponentClass = ReadClass(A);
}

// ---- TMapList ------------------------------------------------------------------------------------

TMapList::TMapList() { FItems.Owns = true; }

void TMapList::Assign(const TQlObject& Source) {
  TMapObject::Assign(Source);
  if (auto* S = dynamic_cast<const TMapList*>(&Source)) {
    // Must come before Clear, which would otherwise empty the source as well.
    if (S == this) return;
    FItems.Clear();
    // Each entry is cloned because the list owns its entries; sharing them would free them twice.
    for (int I = 0; I < S->GetCount(); ++I) FItems.Add(S->FItems.GetItem(I)->Clone());
  }
}

bool TMapList::IsDefault() const { return FReference ? Equals(*FReference) : GetCount() == 0; }

// Lists of different classes are never equal, even when both are empty. Entries are compared by
// index, which matters for keywords: their order decides which one FindForClassName returns, so
// the same keywords in another order are a real difference.
bool TMapList::Equals(const TQlObject& Obj) const {
  auto* Other = dynamic_cast<const TMapList*>(&Obj);
  if (!Other || &Other->ClassType() != &ClassType() || Other->GetCount() != GetCount()) return false;
  for (int I = 0; I < GetCount(); ++I)
    if (!GetMapItem(I)->Equals(*Other->GetMapItem(I))) return false;
  return true;
}

void TMapList::Clear() {
  TMapObject::Clear();
  FItems.Clear();
}

// A linear search, since keyword lists are unsorted. TMapComponents overrides it with a binary
// search, and FindItem and the reading code reach whichever applies through the virtual call.
int TMapList::IndexOf(std::string_view Name) const {
  for (int I = 0; I < GetCount(); ++I)
    if (SameText(GetMapItem(I)->GetName(), Name)) return I;
  return -1;
}

TMapItem* TMapList::FindItem(std::string_view Name) const {
  const int Index = IndexOf(Name);
  return Index < 0 ? nullptr : GetMapItem(Index);
}

void TMapList::Delete(int Index) { FItems.Delete(Index); }

// Writes the list as a difference when a reference is set. With a reference holding A and B, and a
// list holding a changed A and a new C, the result is "item" for A and C and "delete" for B; an
// unchanged A would be left out. Without a reference every entry is written.
void TMapList::WriteChildren(TQlXmlFile& XmlFile) const {
  TMapObject::WriteChildren(XmlFile);
  // The cast is unchecked: whoever calls SetReference must pass a list of the same class.
  auto* Reference = static_cast<const TMapList*>(FReference);
  for (int I = 0; I < GetCount(); ++I) {
    const TMapItem* Item = GetMapItem(I);
    // A new entry has no counterpart and gets nullptr, so its IsDefault is false and it is
    // written.
    Item->SetReference(Reference ? Reference->FindItem(Item->GetName()) : nullptr);
    try {
      if (!Item->IsDefault()) Item->SaveToXml(XmlFile, u"item");
    } catch (...) {
      // The pointer is borrowed from the reference list, so it must not outlive this step, even on
      // failure; a later IsDefault would compare with an entry that may be gone.
      Item->SetReference(nullptr);
      throw;
    }
    Item->SetReference(nullptr);
  }
  if (!Reference) return;
  for (int I = 0; I < Reference->GetCount(); ++I) {
    const AnsiString& Name = Reference->GetMapItem(I)->GetName();
    if (IndexOf(Name) < 0) XmlFile.WriteStringElement(u"delete", NameText(Name), true, {}, false);
  }
}

void TMapList::ReadEntry(const TQlXmlTag& Element) {
  const AnsiString Name = ReadName(Element.Attributes(), u"name");
  // Reading over the entry leaves its place in a sorted list valid, because the new name can
  // differ from the old one only in ASCII case, which the order ignores.
  if (TMapItem* Existing = FindItem(Name)) {
    Existing->ReadFromTag(Element);
    return;
  }
  std::unique_ptr<TMapItem> Item = CreateEntry();
  // The entry must be read before it is inserted, since a sorted list places it by its name. If
  // reading raises, the entry is freed and the list has not gained a half-read one.
  Item->ReadFromTag(Element);
  Insert(std::move(Item));
}

void TMapList::ReadFromTag(const TQlXmlTag& Tag) {
  TMapObject::ReadFromTag(Tag);
  // Children take effect in file order, so an "item" after a "delete" of the same name adds the
  // entry again.
  for (const TQlXmlTag* Child : Tag.Children()) {
    if (Child->Kind != xkElement && Child->Kind != xkEmptyElement) continue;
    if (Child->Name() == u"item") {
      ReadEntry(*Child);
    } else if (Child->Name() == u"delete") {
      const int Index = IndexOf(WideToUtf8(Child->ReadText()));
      // A name that is not in the list is skipped, so a stored difference still loads when the
      // built-in list no longer has that entry.
      if (Index >= 0) Delete(Index);
    }
  }
}

void TMapList::SaveToFile(const std::filesystem::path& FileName) const {
  TQlXmlFile XmlFile;
  XmlFile.TextFile();
  XmlFile.BeginWrite(FileName);
  try {
    SaveToXml(XmlFile);
    // Inside the try block, so that a failure while finishing the file also ends in AbortWrite and
    // not only one while writing the content.
    XmlFile.EndWrite();
  } catch (...) {
    XmlFile.AbortWrite();
    throw;
  }
}

namespace {
// The root element of a parsed file, also when it is an empty element.
}  // namespace

void TMapList::LoadFromFile(const std::filesystem::path& FileName) {
  TQlXmlFile XmlFile;
  XmlFile.LoadFromFile(FileName);
  const TQlXmlTag* Root = RootElementOf(XmlFile);
  // A file without the expected root leaves the list as it was, without an error. The overrides in
  // the subclasses raise instead.
  if (Root && Root->Name() == GetElementName()) LoadFromTag(Root);
}

// ---- TMapProperties ------------------------------------------------------------------------------

TMapProperties::TMapProperties() { FItems.Sorted = true; }

void TMapProperties::LoadFromFile(const std::filesystem::path& FileName) {
  TQlXmlFile XmlFile;
  XmlFile.LoadFromFile(FileName);
  const TQlXmlTag* Root = RootElementOf(XmlFile);
  // Checked before LoadFromTag, so a file of another kind raises with the present entries
  // untouched.
  if (!Root || Root->Name() != GetElementName()) throw Exception(res::SFileHasNoProperties);
  LoadFromTag(Root);
}

// The cast relies on the list holding only TMapProperty entries, which is what Add and CreateEntry
// supply.
TMapProperty* TMapProperties::Find(std::string_view Name) const {
  return static_cast<TMapProperty*>(FindItem(Name));
}

// Names that differ only in case count as duplicates, so "Caption" is refused next to "caption";
// the rejected object is freed with the parameter. The returned pointer stays owned by the list
// and is valid until the entry is deleted or the list cleared.
TMapProperty* TMapProperties::Add(std::unique_ptr<TMapProperty> Property) {
  if (Find(Property->Name)) throw Exception(Format(res::SMapPropertyExists, {NameText(Property->Name)}));
  TMapProperty* Result = Property.get();
  Insert(std::move(Property));
  return Result;
}

TMapProperty* TMapProperties::AddProperty(std::string_view Name, TMapPropertyMode Mode) {
  return Add(std::make_unique<TMapProperty>(AnsiString(Name), Mode));
}

// The entry's name is the pattern and the argument the text: an entry "*Color" matches
// "FontColor". Several patterns may fit one name, so all entries of the mode are tried until one
// matches, which a lookup by name could not do.
bool TMapProperties::HasMatch(std::string_view Name, TMapPropertyMode Mode) const {
  const WideString Text = NameText(Name);
  for (int I = 0; I < GetCount(); ++I) {
    const TMapProperty* P = GetItem(I);
    if (P->Mode == Mode && WideWildcardMatch(NameText(P->Name), Text, true)) return true;
  }
  return false;
}

// ---- TMapKeywords --------------------------------------------------------------------------------

void TMapKeywords::LoadFromFile(const std::filesystem::path& FileName) {
  TQlXmlFile XmlFile;
  XmlFile.LoadFromFile(FileName);
  const TQlXmlTag* Root = RootElementOf(XmlFile);
  if (!Root || Root->Name() != GetElementName()) throw Exception(res::SFileHasNoKeywords);
  LoadFromTag(Root);
}

TMapKeyword* TMapKeywords::Find(std::string_view Name) const { return static_cast<TMapKeyword*>(FindItem(Name)); }

TMapKeyword* TMapKeywords::Add(std::unique_ptr<TMapKeyword> Keyword) {
  if (Find(Keyword->Name)) throw Exception(Format(res::SMapKeywordExists, {NameText(Keyword->Name)}));
  TMapKeyword* Result = Keyword.get();
  Insert(std::move(Keyword));
  return Result;
}

TMapKeyword* TMapKeywords::AddKeyword(std::string_view Name, const TQlClass* ComponentClass) {
  return Add(std::make_unique<TMapKeyword>(AnsiString(Name), ComponentClass));
}

TMapKeyword* TMapKeywords::FindForClassName(std::string_view ClassName) const {
  for (int I = 0; I < GetCount(); ++I) {
    TMapKeyword* K = GetItem(I);
    // The length test must come first: with a keyword longer than the class name the subtraction
    // would wrap around and substr would throw. For "TMyButton" (9) and "Button" (6) the tail
    // starts at 3 and matches. The first hit wins, so "RadioButton" has to stand before "Button"
    // to be found for "TMyRadioButton".
    if (K->Name.size() <= ClassName.size() && ClassName.substr(ClassName.size() - K->Name.size()) == K->Name)
      return K;
  }
  return nullptr;
}

// ---- TMapComponent -------------------------------------------------------------------------------

TMapComponent::TMapComponent() : FProperties(std::make_unique<TMapProperties>()) {}

// Delegates to the default constructor, which creates the property list that the other methods use
// without a null check. SetAuto(true) also sets State to msCustom, while false returns early and
// leaves msPlain.
TMapComponent::TMapComponent(AnsiString AName, const TQlClass* AClass, bool AAuto) : TMapComponent() {
  Name = std::move(AName);
  ComponentClass = AClass;
  SetAuto(AAuto);
}

TMapComponent::~TMapComponent() = default;

void TMapComponent::Assign(const TQlObject& Source) {
  TMapItem::Assign(Source);
  if (auto* S = dynamic_cast<const TMapComponent*>(&Source)) {
    if (S == this) return;
    Auto = S->Auto;
    ComponentClass = S->ComponentClass;
    Excluded = S->Excluded;
    Name = S->Name;
    UnusedFlag = S->UnusedFlag;
    // Copies the entries into this component's own list, so later changes to one component's
    // properties do not show in the other.
    FProperties->Assign(*S->FProperties);
  }
}

// UnusedFlag is left out, so marking entries at the start of a scan does not by itself make two
// mappings differ.
bool TMapComponent::Equals(const TQlObject& Obj) const {
  auto* Other = dynamic_cast<const TMapComponent*>(&Obj);
  return Other && Other->Auto == Auto && Other->ComponentClass == ComponentClass && Other->Excluded == Excluded &&
         Other->Name == Name && FProperties->Equals(*Other->FProperties);
}

int TMapComponent::GetElementKind() const {
  // A reference with properties this entry no longer has needs the children for their "delete".
  auto* Reference = static_cast<const TMapComponent*>(FReference);
  const bool ReferenceHasProperties = Reference && Reference->FProperties->GetCount() > 0;
  return FProperties->GetCount() > 0 || ReferenceHasProperties ? ekMultiLine : ekEmpty;
}

void TMapComponent::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TMapItem::WriteAttributes(Attributes);
  Attributes.WriteString(u"name", NameText(Name), true, {});
  WriteClass(Attributes, ComponentClass);
  // The fallback values of the three flags must match those in ReadFromTag, as they stand for an
  // attribute that is absent.
  Attributes.WriteBoolean(u"auto", Auto, true, false);
  Attributes.WriteBoolean(u"excluded", Excluded, true, false);
  Attributes.WriteBoolean(u"unused", UnusedFlag, true, false);
}

void TMapComponent::WriteChildren(TQlXmlFile& XmlFile) const {
  TMapItem::WriteChildren(XmlFile);
  auto* Reference = static_cast<const TMapComponent*>(FReference);
  // Hands the reference down one level, so the properties too are written as a difference from the
  // built-in component. With nullptr they are written in full, or not at all when there are none.
  FProperties->SetReference(Reference ? Reference->FProperties.get() : nullptr);
  try {
    if (!FProperties->IsDefault()) FProperties->SaveToXml(XmlFile);
  } catch (...) {
    FProperties->SetReference(nullptr);
    throw;
  }
  FProperties->SetReference(nullptr);
}

void TMapComponent::ReadFromTag(const TQlXmlTag& Tag) {
  TMapItem::ReadFromTag(Tag);
  const TQlXmlAttributes& A = Tag.Attributes();
  Name = ReadName(A, u"name");
  ComponentClass = ReadClass(A);
  Auto = A.ReadBoolean(u"auto", false);
  Excluded = A.ReadBoolean(u"excluded", false);
  UnusedFlag = A.ReadBoolean(u"unused", false);
  FProperties->LoadFromXml(&Tag, u"properties");
  // Older files list property names below "excluded" and "included".
  const auto ReadOld = [this, &Tag](WideStringView ElementName, TMapPropertyMode Mode) {
    const TQlXmlTag* Old = Tag.FindChild(ElementName);
    if (!Old) return;
    for (const TQlXmlTag* Child : Old->Children()) {
      const AnsiString PropertyName = WideToUtf8(Child->ReadText());
      if (Child->Name() == u"add") {
        // The check is needed because AddProperty raises for a duplicate. It also means that a
        // name already present keeps its mode.
        if (!FProperties->Find(PropertyName)) FProperties->AddProperty(PropertyName, Mode);
      } else if (Child->Name() == u"remove") {
        const int Index = FProperties->IndexOf(PropertyName);
        if (Index >= 0) FProperties->Delete(Index);
      }
    }
  };
  // "excluded" is read first, so a name listed under both elements ends up as pmExcluded. A
  // "remove" below "included" deletes the entry whatever its mode is.
  ReadOld(u"excluded", pmExcluded);
  ReadOld(u"included", pmIncluded);
}

// The automatic mark hides the picture that State would give.
AnsiString TMapComponent::GetImage() const { return Auto ? AnsiString("AutoMapping") : TMapItem::GetImage(); }

// Switching to automatic marks the entry as custom; switching back leaves State alone. Assign and
// ReadFromTag write the field directly and so do not touch State by this rule.
void TMapComponent::SetAuto(bool Value) {
  if (Auto == Value) return;
  Auto = Value;
  if (Value) State = msCustom;
}

// ---- TMapComponents ------------------------------------------------------------------------------

TMapComponents::TMapComponents() { FItems.Sorted = true; }

// Works only while the entries are ordered by CompareText, so the name of an entry must not be
// changed in place beyond its case. An empty list starts with High at -1 and returns -1 at once.
// With five entries the first probe is index 2; if that name is smaller, the search goes on in 3
// to 4, with 3 as the next probe.
int TMapComponents::IndexOf(std::string_view Name) const {
  int Low = 0, High = GetCount() - 1;
  while (Low <= High) {
    const int Middle = Low + (High - Low) / 2;
    const int C = CompareText(GetMapItem(Middle)->GetName(), Name);
    if (C == 0) return Middle;
    if (C < 0)
      Low = Middle + 1;
    else
      High = Middle - 1;
  }
  return -1;
}

void TMapComponents::LoadFromFile(const std::filesystem::path& FileName) {
  TQlXmlFile XmlFile;
  XmlFile.LoadFromFile(FileName);
  const TQlXmlTag* Root = RootElementOf(XmlFile);
  // A null root fails both tests and ends in the exception. The older root "mappings" has its
  // entries directly below it, so they are read one by one and not through LoadFromTag.
  if (Root && Root->Name() == GetElementName())
    LoadFromTag(Root);
  else if (Root && Root->Name() == u"mappings")
    ReadOldComponents(*Root);
  else
    throw Exception(res::SFileHasNoComponents);
}

TMapComponent* TMapComponents::Find(std::string_view Name) const {
  return static_cast<TMapComponent*>(FindItem(Name));
}

// The name must be set before the call, as it decides both the duplicate check and the place in
// the sorted list. Indexes of later entries shift by the insertion.
TMapComponent* TMapComponents::Add(std::unique_ptr<TMapComponent> Component) {
  if (Find(Component->Name)) throw Exception(Format(res::SMapComponentExists, {NameText(Component->Name)}));
  TMapComponent* Result = Component.get();
  Insert(std::move(Component));
  return Result;
}

void TMapComponents::ReadOldComponents(const TQlXmlTag& Tag) {
  for (const TQlXmlTag* Child : Tag.Children())
    if ((Child->Kind == xkElement || Child->Kind == xkEmptyElement) && Child->Name() == u"component")
      ReadEntry(*Child);
}

bool TMapComponents::Edit(TRadOptions*, const TRadMappings*) { return false; }

// ---- TRadMappings --------------------------------------------------------------------------------

TRadMappings::TRadMappings()
    : FComponents(std::make_unique<TMapComponents>()), FKeywords(std::make_unique<TMapKeywords>()) {}

TRadMappings::~TRadMappings() = default;

void TRadMappings::Assign(const TQlObject& Source) {
  TQlXmlObject::Assign(Source);
  if (auto* S = dynamic_cast<const TRadMappings*>(&Source)) {
    if (S == this) return;
    AutoMap = S->AutoMap;
    FComponents->Assign(*S->FComponents);
    FKeywords->Assign(*S->FKeywords);
  }
}

// The defaults here must agree with the fallback of "automap" in WriteAttributes and ReadFromTag,
// which is true.
bool TRadMappings::IsDefault() const {
  if (FReference) return Equals(*FReference);
  return AutoMap && FComponents->GetCount() == 0 && FKeywords->GetCount() == 0;
}

bool TRadMappings::Equals(const TQlObject& Obj) const {
  auto* Other = dynamic_cast<const TRadMappings*>(&Obj);
  return Other && Other->AutoMap == AutoMap && FComponents->Equals(*Other->FComponents) &&
         FKeywords->Equals(*Other->FKeywords);
}

void TRadMappings::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TQlXmlObject::WriteAttributes(Attributes);
  Attributes.WriteBoolean(u"automap", AutoMap, true, true);
}

void TRadMappings::WriteChildren(TQlXmlFile& XmlFile) const {
  TQlXmlObject::WriteChildren(XmlFile);
  const auto WriteList = [&XmlFile](const TMapList& List, const TMapList* Reference) {
    // Set only around the write of one list. With nullptr the list is at its defaults when empty,
    // so an empty list writes no element then.
    List.SetReference(Reference);
    try {
      if (!List.IsDefault()) List.SaveToXml(XmlFile);
    } catch (...) {
      List.SetReference(nullptr);
      throw;
    }
    List.SetReference(nullptr);
  };
  // Compares each list with its counterpart in the built-in mappings; TMapList::WriteChildren
  // carries the comparison on to the single entries.
  WriteList(*FComponents, FReference ? FReference->FComponents.get() : nullptr);
  WriteList(*FKeywords, FReference ? FReference->FKeywords.get() : nullptr);
}

void TRadMappings::ReadFromTag(const TQlXmlTag& Tag) {
  TQlXmlObject::ReadFromTag(Tag);
  AutoMap = Tag.Attributes().ReadBoolean(u"automap", true);
  FComponents->LoadFromXml(&Tag, u"components");
  FKeywords->LoadFromXml(&Tag, u"keywords");
  // Older files have "component" elements directly below this tag. They are read last, so one of
  // them is read over an entry of the same name that came from "components".
  FComponents->ReadOldComponents(Tag);
}

// ---- target rules --------------------------------------------------------------------------------

TComponentMapping MapComponentClass(TMapComponents& Components, const TRadOptions* Options, const TQlObject* Parent,
                                    std::string_view ClassName, const TQlClass* ForcedClass) {
  // The first rule that fits decides: the target's own entry, the forced class, the platform's
  // entry, a keyword, then the kind of parent. Whatever a later rule finds is added to the
  // target's list, so the next call for the same class name ends at the first rule.
  TComponentMapping Result;
  TMapComponent* M = Components.Find(ClassName);
  if (M) {
    // Takes back the mark set by MarkComponentsUnused: the scan has met this class again. The
    // entry's own settings win over the platform's, and a forced class replaces only its component
    // class, not its excluded flag or properties.
    M->UnusedFlag = false;
    if (ForcedClass) M->ComponentClass = ForcedClass;
  } else if (ForcedClass) {
    // The platform's entry is not consulted here, so its excluded flag and property patterns do
    // not carry over to a forced class.
    M = Components.Add(std::make_unique<TMapComponent>(AnsiString(ClassName), ForcedClass, false));
    Result.Changed = true;
  } else if (Options) {
    const TRadMappings& Mappings = Options->GetMappings();
    // Applies even when automatic mapping is off, since that switch governs only the keyword and
    // parent rules below.
    if (const TMapComponent* Platform = Mappings.GetComponents().Find(ClassName)) {
      auto Copy = std::make_unique<TMapComponent>();
      // The target gets its own copy, properties included, so editing it later leaves the
      // platform's mapping unchanged.
      Copy->Assign(*Platform);
      M = Components.Add(std::move(Copy));
      Result.Changed = true;
    } else if (Mappings.AutoMap) {
      // With a keyword "Edit", a class "TMyEdit" gets the keyword's component class in an entry
      // marked automatic.
      if (const TMapKeyword* Keyword = Mappings.GetKeywords().FindForClassName(ClassName)) {
        M = Components.Add(std::make_unique<TMapComponent>(AnsiString(ClassName), Keyword->ComponentClass, true));
        Result.Changed = true;
      } else if (Parent && (ClassIsNamed(&Parent->ClassType(), "TRadVisibleComponent") ||
                            ClassIsNamed(&Parent->ClassType(), "TRadHiddenComponent"))) {
        M = Components.Add(
            std::make_unique<TMapComponent>(AnsiString(ClassName), RegisteredClass("TRadHiddenComponent"), true));
        Result.Changed = true;
      }
    }
  }
  // M is still null when no rule applied, for instance with automatic mapping off. Nothing is then
  // added, Changed stays false, and the caller gets only the fallback class below.
  if (M) {
    Result.Excluded = M->Excluded;
    Result.ComponentClass = M->ComponentClass;
  }
  // A mapping without a class (an older file may exclude a class without naming one) still needs
  // a component class to create.
  if (!Result.ComponentClass) Result.ComponentClass = RegisteredClass("TRadDefaultControl");
  return Result;
}

TComponentMapping MapControlClass(TMapComponents& Components, const TRadOptions* Options, const TQlObject* Parent,
                                  std::string_view ClassName) {
  TComponentMapping Result = MapComponentClass(Components, Options, Parent, ClassName, nullptr);
  // Replaces the class in the result only. The entry in the list keeps its own class, for example
  // TRadHiddenComponent from the parent rule, and Excluded and Changed pass through. A null class
  // also ends up here, as ClassIsNamed is false for it.
  if (!ClassIsNamed(Result.ComponentClass, "TRadControl")) Result.ComponentClass = RegisteredClass("TRadDefaultControl");
  return Result;
}

// Tests only the property patterns; the component's own Excluded flag is not looked at and has to
// be checked by the caller. A matching pmIncluded pattern does not override an exclusion.
bool AcceptsProperty(const TMapComponents* Components, std::string_view ClassName, std::string_view PropertyName) {
  const TMapComponent* M = Components ? Components->Find(ClassName) : nullptr;
  return !M || !M->GetProperties().HasMatch(PropertyName, pmExcluded);
}

// Independent of AcceptsProperty: with "*" as pmExcluded and "Caption" as pmIncluded, this returns
// true for "Caption" while AcceptsProperty returns false, so the caller decides which answer
// counts first.
bool IsPropertyIncluded(const TMapComponents* Components, std::string_view ClassName,
                        std::string_view PropertyName) {
  const TMapComponent* M = Components ? Components->Find(ClassName) : nullptr;
  return M && M->GetProperties().HasMatch(PropertyName, pmIncluded);
}

// Runs before the classes are mapped; MapComponentClass clears the flag for each entry it meets.
// Run afterwards, it would mark the classes still in use as well.
void MarkComponentsUnused(TMapComponents& Components) {
  for (int I = 0; I < Components.GetCount(); ++I) Components.GetItem(I)->UnusedFlag = true;
}

void WriteTargetComponents(const TMapComponents& Components, TQlXmlFile& XmlFile) {
  if (Components.GetCount() == 0) return;
  // Without a reference no entry is at its defaults, so each one is written whole and the target
  // does not depend on the platform's mappings when read back.
  Components.SetReference(nullptr);
  Components.SaveToXml(XmlFile);
}

void ReadTargetComponents(TMapComponents& Components, const TQlXmlTag& TargetTag) {
  const TQlXmlTag* Mappings = TargetTag.FindChild(u"mappings");
  // When a "mappings" child exists, only that one is searched; a "components" element directly
  // below the target is then not read.
  Components.LoadFromXml(Mappings ? Mappings : &TargetTag, u"components");
}

}  // namespace ql
