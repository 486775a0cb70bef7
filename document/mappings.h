// Component mappings: which component class of the form model a control class name of a form,
// dialog or layout becomes, whether it is excluded, and which of its properties are excluded from
// or added to localization. A platform section of the options keeps the built-in mappings and the
// user's changes (TRadMappings, written as differences from the built-in ones); a target keeps the
// mappings of the classes its files hold (TMapComponents).
//
// Component classes are referred to by their class description and stored by class name; reading
// a name resolves it in the class-by-name registry.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

#include "core/ql_lists.h"
#include "core/ql_object.h"
#include "core/ql_string.h"

namespace ql {

class TEnumNames;
class TRadMappings;
class TRadOptions;

enum TMapPropertyMode : uint8_t { pmExcluded, pmIncluded };
const TEnumNames& MapPropertyModeNames();

// States of a mapping entry (the picture it shows).
inline constexpr uint8_t msPlain = 0;
inline constexpr uint8_t msModified = 1;
inline constexpr uint8_t msCustom = 2;

// ASCII-case-insensitive order and equality of 8-bit names.
int CompareText(std::string_view S1, std::string_view S2);
bool SameText(std::string_view S1, std::string_view S2);
// Class or one of its ancestors is named Name (classes of libraries above this one are known by
// name only). False for a null Class.
bool ClassIsNamed(const TQlClass* Class, std::string_view Name);

class TMapObject : public TQlXmlObject {
  QL_ABSTRACT_CLASS(TMapObject, TQlXmlObject)

 public:
  // The built-in counterpart while a platform section writes its mappings: with one set, the
  // object is at its defaults when it equals it. The writer sets it before and clears it after
  // each object it writes.
  const TMapObject* GetReference() const { return FReference; }
  void SetReference(const TMapObject* Reference) const { FReference = Reference; }

 protected:
  mutable const TMapObject* FReference = nullptr;
};

class TMapItem : public TMapObject {
  QL_ABSTRACT_CLASS(TMapItem, TMapObject)

 public:
  void Assign(const TQlObject& Source) override;
  // An entry is never at its defaults without a reference.
  bool IsDefault() const override;
  int Compare(const TQlObject& Obj) const override;  // CompareText of the names
  // The name of the picture the entry shows; empty for none.
  virtual AnsiString GetImage() const;

  virtual const AnsiString& GetName() const = 0;

  uint8_t State = msPlain;
};

class TMapProperty : public TMapItem {
  QL_CLASS(TMapProperty, TMapItem)

 public:
  TMapProperty() = default;
  TMapProperty(AnsiString AName, TMapPropertyMode AMode) : Mode(AMode), Name(std::move(AName)) {}

  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;  // same mode and name (case-sensitive)
  int GetElementKind() const override { return ekEmpty; }
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  const AnsiString& GetName() const override { return Name; }

  TMapPropertyMode Mode = pmExcluded;
  AnsiString Name;  // may hold the wildcards "*" and "?"
};

class TMapKeyword : public TMapItem {
  QL_CLASS(TMapKeyword, TMapItem)

 public:
  TMapKeyword() = default;
  TMapKeyword(AnsiString AName, const TQlClass* AClass) : ComponentClass(AClass), Name(std::move(AName)) {}

  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;  // same class and name (case-sensitive)
  int GetElementKind() const override { return ekEmpty; }
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  // "class" is resolved in the class-by-name registry (EClassNotFound for an unknown name).
  void ReadFromTag(const TQlXmlTag& Tag) override;
  const AnsiString& GetName() const override { return Name; }

  const TQlClass* ComponentClass = nullptr;
  AnsiString Name;
};

class TMapList : public TMapObject {
  QL_ABSTRACT_CLASS(TMapList, TMapObject)

 public:
  TMapList();

  void Assign(const TQlObject& Source) override;  // clones of the source's entries
  // Without a reference: at its defaults when empty.
  bool IsDefault() const override;
  bool Equals(const TQlObject& Obj) const override;  // equal entry by entry in order
  void Clear() override;
  // Entries as "item" unless at their defaults, then (with a reference) a "delete" for every
  // reference entry this list lacks.
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  // "item": read over the entry of that name, or a new entry; "delete": removes the entry named.
  void ReadFromTag(const TQlXmlTag& Tag) override;

  int GetCount() const { return FItems.Count(); }
  TMapItem* GetMapItem(int Index) const { return FItems.ItemAs<TMapItem>(Index); }
  // -1 when no entry has the name (case ignored).
  virtual int IndexOf(std::string_view Name) const;
  TMapItem* FindItem(std::string_view Name) const;
  void Delete(int Index);  // frees the entry

  // The list as the root element of a new file under its element name (written in full).
  void SaveToFile(const std::filesystem::path& FileName) const;
  // The file's root must have the list's element name (see the subclasses for the others).
  virtual void LoadFromFile(const std::filesystem::path& FileName);

 protected:
  virtual std::unique_ptr<TMapItem> CreateEntry() const = 0;
  // Reads one entry element ("item" or an older "component").
  void ReadEntry(const TQlXmlTag& Element);
  // Inserts without the duplicate check.
  void Insert(std::unique_ptr<TMapItem> Item) { FItems.Add(Item.release()); }

  TMyList FItems;
};

class TMapProperties : public TMapList {
  QL_CLASS(TMapProperties, TMapList)

 public:
  TMapProperties();  // sorted by name
  WideString GetElementName() const override { return u"properties"; }
  void LoadFromFile(const std::filesystem::path& FileName) override;

  TMapProperty* GetItem(int Index) const { return FItems.ItemAs<TMapProperty>(Index); }
  TMapProperty* Find(std::string_view Name) const;
  // Raises "Property '%s' allready exists".
  TMapProperty* Add(std::unique_ptr<TMapProperty> Property);
  TMapProperty* AddProperty(std::string_view Name, TMapPropertyMode Mode);
  // Some entry of that mode matches Name as a wildcard pattern, case ignored.
  bool HasMatch(std::string_view Name, TMapPropertyMode Mode) const;

 protected:
  std::unique_ptr<TMapItem> CreateEntry() const override { return std::make_unique<TMapProperty>(); }
};

class TMapKeywords : public TMapList {
  QL_CLASS(TMapKeywords, TMapList)

 public:
  WideString GetElementName() const override { return u"keywords"; }
  void LoadFromFile(const std::filesystem::path& FileName) override;

  TMapKeyword* GetItem(int Index) const { return FItems.ItemAs<TMapKeyword>(Index); }
  TMapKeyword* Find(std::string_view Name) const;
  // Appended (keywords keep the order added); raises "Keyword %s allready exists".
  TMapKeyword* Add(std::unique_ptr<TMapKeyword> Keyword);
  TMapKeyword* AddKeyword(std::string_view Name, const TQlClass* ComponentClass);
  // The first keyword, in list order, that ClassName ends with (case-sensitive); nullptr when none.
  TMapKeyword* FindForClassName(std::string_view ClassName) const;

 protected:
  std::unique_ptr<TMapItem> CreateEntry() const override { return std::make_unique<TMapKeyword>(); }
};

class TMapComponent : public TMapItem {
  QL_CLASS(TMapComponent, TMapItem)

 public:
  TMapComponent();
  TMapComponent(AnsiString AName, const TQlClass* AClass, bool AAuto = false);
  ~TMapComponent() override;

  void Assign(const TQlObject& Source) override;
  // Auto flag, class, excluded flag, name (case-sensitive) and properties; not the unused flag.
  bool Equals(const TQlObject& Obj) const override;
  // With children when it has properties, or when its reference has some (their deletions).
  int GetElementKind() const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  AnsiString GetImage() const override;
  const AnsiString& GetName() const override { return Name; }

  void SetAuto(bool Value);
  TMapProperties& GetProperties() const { return *FProperties; }

  bool Auto = false;
  const TQlClass* ComponentClass = nullptr;
  bool Excluded = false;
  AnsiString Name;
  bool UnusedFlag = false;

 private:
  std::unique_ptr<TMapProperties> FProperties;
};

class TMapComponents : public TMapList {
  QL_CLASS(TMapComponents, TMapList)

 public:
  TMapComponents();  // sorted by name
  WideString GetElementName() const override { return u"components"; }
  int IndexOf(std::string_view Name) const override;  // binary search
  // Also accepts the older root "mappings" with "component" children.
  void LoadFromFile(const std::filesystem::path& FileName) override;

  TMapComponent* GetItem(int Index) const { return FItems.ItemAs<TMapComponent>(Index); }
  TMapComponent* Find(std::string_view Name) const;
  // Raises "Component %s allready exists".
  TMapComponent* Add(std::unique_ptr<TMapComponent> Component);
  // Every child element "component" of Tag, read as an "item" is.
  void ReadOldComponents(const TQlXmlTag& Tag);
  // Interactive editing next to the platform's mappings; this system has no editor: false.
  bool Edit(TRadOptions* Options, const TRadMappings* Mappings);

 protected:
  std::unique_ptr<TMapItem> CreateEntry() const override { return std::make_unique<TMapComponent>(); }
};

// The mappings of one platform: the automatic-mapping switch, the component mappings and the
// keywords (element "mappings").
class TRadMappings : public TQlXmlObject {
  QL_CLASS(TRadMappings, TQlXmlObject)

 public:
  TRadMappings();
  ~TRadMappings() override;

  void Assign(const TQlObject& Source) override;
  // With a reference: equal to it. Without: automatic mapping on and both lists empty.
  bool IsDefault() const override;
  bool Equals(const TQlObject& Obj) const override;
  WideString GetElementName() const override { return u"mappings"; }
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;

  void SetReference(const TRadMappings* Reference) const { FReference = Reference; }
  // The palette page whose built-in mappings follow (nothing reads it).
  void SetGroup(std::string_view Name) { Group = AnsiString(Name); }
  TMapComponents& GetComponents() const { return *FComponents; }
  TMapKeywords& GetKeywords() const { return *FKeywords; }

  bool AutoMap = true;
  AnsiString Group;

 private:
  std::unique_ptr<TMapComponents> FComponents;
  std::unique_ptr<TMapKeywords> FKeywords;
  mutable const TRadMappings* FReference = nullptr;
};

// ---- What a target with component mappings does with its list ------------------------------
// (TRadTarget keeps the list; these carry the rules so that every such target shares them.)

struct TComponentMapping {
  const TQlClass* ComponentClass = nullptr;  // nullptr only when the form model is not registered
  bool Excluded = false;
  bool Changed = false;  // an entry was added: the target is to be marked changed
};

// Maps ClassName for a target whose list is Components and whose platform section is Options
// (nullptr: none). Parent is the component the new one is created below (may be nullptr).
TComponentMapping MapComponentClass(TMapComponents& Components, const TRadOptions* Options, const TQlObject* Parent,
                                    std::string_view ClassName, const TQlClass* ForcedClass);
// The same without forced class; a result that is not a control class becomes TRadDefaultControl.
TComponentMapping MapControlClass(TMapComponents& Components, const TRadOptions* Options, const TQlObject* Parent,
                                  std::string_view ClassName);
// True without a mapping for the class, else unless a pmExcluded pattern matches the property.
bool AcceptsProperty(const TMapComponents* Components, std::string_view ClassName, std::string_view PropertyName);
// A mapping for the class has a matching pmIncluded pattern.
bool IsPropertyIncluded(const TMapComponents* Components, std::string_view ClassName,
                        std::string_view PropertyName);
// At the start of a scan: every entry is marked unused until the scan meets its class again.
void MarkComponentsUnused(TMapComponents& Components);
// The target's "components" element (in full) when the list is not empty.
void WriteTargetComponents(const TMapComponents& Components, TQlXmlFile& XmlFile);
// From "components" below the target's child "mappings" (older files), else below the target.
void ReadTargetComponents(TMapComponents& Components, const TQlXmlTag& TargetTag);

}  // namespace ql
