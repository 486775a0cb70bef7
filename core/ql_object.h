// Base of every object the system copies, compares, sorts or stores, the class-by-name registry
// that creates stored objects from the "class" attribute, and the base of XML-stored objects.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "core/core_strings.h"
#include "core/exceptions.h"
#include "core/ql_string.h"

namespace ql {

class TQlObject;
class TQlXmlAttributes;
class TQlXmlTag;
class TQlXmlFile;

// A failed class cast (Assign from an object of another class, a list assigned from a foreign list).
QL_EXCEPTION_CLASS(EInvalidCast, Exception);
// A second class registered under a name that another class already holds.
QL_EXCEPTION_CLASS(EClassRegistration, Exception);

// The run-time description of a class: its name, its base, and its virtual constructor.
// One static instance per class, made by QL_CLASS; registering it is a separate, explicit step.
struct TQlClass {
  const char* Name;
  const TQlClass* Parent;                  // nullptr for TQlObject
  std::unique_ptr<TQlObject> (*Factory)();  // nullptr for abstract classes

  bool InheritsFrom(const TQlClass& Other) const;
  // A new default instance (Initialize already run). Raises EInvalidCast for an abstract class.
  std::unique_ptr<TQlObject> Create() const;

  template <class T>
  static std::unique_ptr<TQlObject> Make();
};

// Declares the class description of a concrete class (it needs a default constructor); put it
// first in the class body. Every concrete subclass needs it: CreateOfSameClass, Clone and
// IsDefault rely on it, and CreateOfSameClass asserts it.
#define QL_CLASS(Name, Base)                                                                 \
 public:                                                                                     \
  static const ::ql::TQlClass& StaticClass() {                                               \
    static const ::ql::TQlClass C{#Name, &Base::StaticClass(), &::ql::TQlClass::Make<Name>}; \
    return C;                                                                                \
  }                                                                                          \
  const ::ql::TQlClass& ClassType() const override { return StaticClass(); }                 \
                                                                                             \
 private:

// The same for a class that cannot be instantiated (pure virtual operations).
#define QL_ABSTRACT_CLASS(Name, Base)                                        \
 public:                                                                     \
  static const ::ql::TQlClass& StaticClass() {                               \
    static const ::ql::TQlClass C{#Name, &Base::StaticClass(), nullptr};     \
    return C;                                                                \
  }                                                                          \
  const ::ql::TQlClass& ClassType() const override { return StaticClass(); } \
                                                                             \
 private:

class TQlObject {
 public:
  TQlObject() = default;
  virtual ~TQlObject() = default;
  TQlObject(const TQlObject&) = delete;
  TQlObject& operator=(const TQlObject&) = delete;

  static const TQlClass& StaticClass();
  virtual const TQlClass& ClassType() const { return StaticClass(); }
  const char* ClassName() const { return ClassType().Name; }
  bool InheritsFrom(const TQlClass& Class) const { return ClassType().InheritsFrom(Class); }

  // Second construction step, run by every creation through a class description (by name,
  // CreateOfSameClass, Clone, QlCreate): set-up that needs virtual calls goes here, after the
  // inherited Initialize.
  virtual void Initialize() {}

  // Copies the state of Source (same class or a base of it). Base: nothing, for any source.
  virtual void Assign(const TQlObject& Source);
  // True while the object has the state of a freshly constructed one.
  virtual bool IsDefault() const;
  // Value equality. Base: true.
  virtual bool Equals(const TQlObject& Obj) const;
  // Order used by sorted lists: negative, 0 or positive. Base: 0.
  virtual int Compare(const TQlObject& Obj) const;
  // Back to the default state. Base: nothing.
  virtual void Clear();

  // A new default instance of the object's own class.
  std::unique_ptr<TQlObject> CreateOfSameClass() const;
  // CreateOfSameClass, then Assign(*this); the caller owns the result.
  std::unique_ptr<TQlObject> Clone() const;
  // Creates an instance of the class registered under ClassName; EClassNotFound when none is.
  static std::unique_ptr<TQlObject> CreateByClassName(std::string_view ClassName);
};

// Every file that sees a class's QL_CLASS instantiates this, so it names no unique_ptr<T>: that
// and its conversion cost a tenth of the compile time of the engine's and the tests' files.
template <class T>
std::unique_ptr<TQlObject> TQlClass::Make() {
  std::unique_ptr<TQlObject> Object(new T());
  Object->Initialize();
  return Object;
}

// Creates an object of a known class the way creation by name does (constructor + Initialize).
template <class T>
std::unique_ptr<T> QlCreate() {
  auto Object = std::make_unique<T>();
  Object->Initialize();
  return Object;
}

// Casts a created object to the class the caller expects; EInvalidCast when it is not one.
// Objects of one dynamic type cast alike: the type last found to be a T is cast without the
// search of a dynamic cast (scans make objects of a few classes by the hundred thousand).
template <class T>
std::unique_ptr<T> QlCast(std::unique_ptr<TQlObject> Object) {
  static_assert(std::is_base_of_v<TQlObject, T>);
  if (!Object) return nullptr;
  thread_local const std::type_info* KnownType = nullptr;
  const std::type_info& Type = typeid(*Object);
  T* Typed;
  if (&Type == KnownType) {
    Typed = static_cast<T*>(Object.get());
  } else {
    Typed = dynamic_cast<T*>(Object.get());
    if (!Typed) throw EInvalidCast(res::SInvalidCast);
    KnownType = &Type;
  }
  Object.release();
  return std::unique_ptr<T>(Typed);
}

// The process-wide class-by-name registry. Filled by the registration functions that start-up
// calls in one place; lookup is by exact (case-sensitive) class name.
class TClassRegistry {
 public:
  // Registering the same class again does nothing; another class under a registered name
  // raises EClassRegistration ("A class named %s already exists").
  void Register(const TQlClass& Class);
  template <class T>
  void Register() { Register(T::StaticClass()); }
  void Unregister(std::string_view Name);

  // nullptr when no class of that name is registered.
  const TQlClass* Find(std::string_view Name) const;
  // Raises EClassNotFound ("Class %s not found") when no class of that name is registered.
  const TQlClass& Get(std::string_view Name) const;
  std::unique_ptr<TQlObject> Create(std::string_view Name) const { return Get(Name).Create(); }

  int Count() const { return static_cast<int>(FClasses.size()); }
  void Clear() { FClasses.clear(); }

 private:
  std::unordered_map<std::string, const TQlClass*> FClasses;
};

TClassRegistry& ClassRegistry();
// Empties the registry (tests; finalization).
void ResetClassRegistry();

template <class T>
void RegisterQlClass() { ClassRegistry().Register(T::StaticClass()); }

// Element kinds of stored objects (GetElementKind).
inline constexpr int ekNotWritten = 0;   // nothing at all is written
inline constexpr int ekEmpty = 1;        // an empty element with attributes only
inline constexpr int ekOneLine = 2;      // start tag, children and end tag on one line
inline constexpr int ekMultiLine = 3;    // start and end tag on lines of their own, children indented

// Base of every object stored as one XML element.
class TQlXmlObject : public TQlObject {
  QL_CLASS(TQlXmlObject, TQlObject)

 public:
  virtual WideString GetElementName() const;  // "object"
  virtual int GetElementKind() const;         // ekMultiLine
  // Identifying attributes (name, class, status, type); overrides add the inherited ones first.
  virtual void AddAttributes(TQlXmlAttributes& Attributes) const;
  // Value attributes.
  virtual void WriteAttributes(TQlXmlAttributes& Attributes) const;
  // Child elements, to a file in writing mode.
  virtual void WriteChildren(TQlXmlFile& XmlFile) const;
  // Reads the object from a parsed element.
  virtual void ReadFromTag(const TQlXmlTag& Tag);

  // Writes the object as one element named Name (the element name when Name is empty).
  void SaveToXml(TQlXmlFile& XmlFile, WideStringView Name = {}) const;
  // Reads from Tag itself (empty Name) or from its first child element named Name (exact
  // match); a missing Tag or child leaves the object unchanged.
  void LoadFromXml(const TQlXmlTag* Tag, WideStringView Name);
  // ReadFromTag when Tag is assigned.
  void LoadFromTag(const TQlXmlTag* Tag);
};

// Element helpers of the stored-object dialect.

// Element Name with one "item" child per string; MaxCount -1 writes all, else the first
// min(MaxCount, count). Nothing at all when that number is 0.
void WriteStringListElement(TQlXmlFile& XmlFile, WideStringView Name, const std::vector<AnsiString>& List,
                            int MaxCount = -1);
// When Tag has a child Name: List becomes the texts of its children that name existing folders.
// An absent element leaves List untouched.
void ReadDirectoryListElement(const TQlXmlTag& Tag, WideStringView Name, std::vector<AnsiString>& List);
void WriteWideStringListElement(TQlXmlFile& XmlFile, WideStringView Name, const std::vector<WideString>& List);
// When Tag has a child Name: List becomes the texts of all its children.
void ReadWideStringListElement(const TQlXmlTag& Tag, WideStringView Name, std::vector<WideString>& List);
// An empty element ElementName with "name" and "size", each left out when at its default.
void WriteFontElement(TQlXmlFile& XmlFile, WideStringView FontName, int FontSize, WideStringView ElementName,
                      int DefaultSize, WideStringView DefaultName);

}  // namespace ql
