// The record objects of a translation memory: one class per table, each reading itself from the
// current row of a dataset, writing itself into one, locating its own row, building its INSERT
// (and for segments UPDATE) statement with bound values, and storing itself as XML attributes
// named by column position. Records are made only by the record factory at the end.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/ql_object.h"
#include "core/ql_string.h"
#include "core/time_stamp.h"
#include "tm/database/ql_variant.h"

namespace ql {

class TQlDataSet;
class TTmBaseObject;

// Only the factory holds the token record constructors accept.
class TTmToken {
 public:
  TTmToken() = default;
  TTmToken(const TTmToken&) = delete;
  TTmToken& operator=(const TTmToken&) = delete;
};

// The callback of DeleteRowChecked: (record, its id, Arg1, Arg2) → delete it.
using TTmConfirmDelete = std::function<bool(TTmBaseObject& Record, int Id, int Arg1, int Arg2)>;

// The declaration of a record class: like QL_CLASS, but creation by class goes through the
// record factory.
#define QL_TM_CLASS(Name, Base)                                                                                \
 public:                                                                                                       \
  static const ::ql::TQlClass& StaticClass() {                                                                 \
    static const ::ql::TQlClass C{#Name, &Base::StaticClass(), &::ql::CreateTmObjectOfClass<Name>};            \
    return C;                                                                                                  \
  }                                                                                                            \
  const ::ql::TQlClass& ClassType() const override { return StaticClass(); }                                   \
  explicit Name(const ::ql::TTmToken& Token);                                                                  \
                                                                                                               \
 private:

#define QL_TM_ABSTRACT_CLASS(Name, Base)                                      \
 public:                                                                      \
  static const ::ql::TQlClass& StaticClass() {                                \
    static const ::ql::TQlClass C{#Name, &Base::StaticClass(), nullptr};      \
    return C;                                                                 \
  }                                                                           \
  const ::ql::TQlClass& ClassType() const override { return StaticClass(); }  \
                                                                              \
 private:

std::unique_ptr<TQlObject> CreateTmObjectByClass(const TQlClass& RecordClass);
template <class T>
std::unique_ptr<TQlObject> CreateTmObjectOfClass() {
  return CreateTmObjectByClass(T::StaticClass());
}

// One statement parameter: its name (the placeholder without ":") and value.
struct TTmParam {
  AnsiString Name;
  TQlVariant Value;
};
using TTmParams = std::vector<TTmParam>;

class TTmBaseObject : public TQlXmlObject {
  QL_TM_ABSTRACT_CLASS(TTmBaseObject, TQlXmlObject)

 public:
  explicit TTmBaseObject(const TTmToken& Token);
  int GetElementKind() const override { return ekEmpty; }

  const AnsiString& GetTableName() const { return FShape->Table; }
  const std::vector<AnsiString>& GetColumns() const { return FShape->Columns; }
  // TmKindOfClass of the record's class, worked out once per kind.
  int GetKind() const;
  // The attribute name of a column: its position in the column list, "-1" when absent.
  WideString GetColumnAttribute(std::string_view Column) const;

  virtual bool Locate(TQlDataSet& DataSet);
  virtual void WriteEditFields(TQlDataSet& DataSet);
  virtual bool ConfirmDelete(int Arg1, int Arg2, const TTmConfirmDelete& Callback);
  virtual void AddColumns(std::vector<AnsiString>& Columns) const;
  virtual void ReadFromDataSet(TQlDataSet& DataSet);
  virtual void WriteToDataSet(TQlDataSet& DataSet) const;
  // Under the record-class lock: deletes the row when Locate finds it.
  virtual void DeleteRow(TQlDataSet& DataSet);
  // Under the global lock: asks ConfirmDelete and, when it agrees and Locate finds the row,
  // deletes it. Returns the answer.
  virtual bool DeleteRowChecked(TQlDataSet& DataSet, int Arg1, int Arg2, const TTmConfirmDelete& Callback);
  virtual void GetInsertStatement(AnsiString& Sql, TTmParams& Params) const;
  virtual void GetUpdateStatement(AnsiString& Sql, TTmParams& Params) const;

  // Under the record-class lock: Locate, then ReadFromDataSet; whether the row was found.
  bool ReadRow(TQlDataSet& DataSet);
  // Under the record-class lock: Locate, then edit mode and WriteEditFields (the caller posts).
  bool EditRow(TQlDataSet& DataSet);

 private:
  friend std::unique_ptr<TQlObject> CreateTmObjectByClass(const TQlClass& RecordClass);
  // The table and columns every record of a kind shares (made once per kind).
  struct TShape {
    AnsiString Table;
    std::vector<AnsiString> Columns;
    int Kind = -1;
  };
  static const TShape& KindShape(int Kind);
  static const TShape NoShape;
  const TShape* FShape = &NoShape;
};

// The record as a T when its class is one: the class chain, cheaper than a dynamic cast on the
// path that stores every row.
template <class T>
T* TmRecordAs(TTmBaseObject& Record) {
  return Record.InheritsFrom(T::StaticClass()) ? static_cast<T*>(&Record) : nullptr;
}

class TTmIdObject : public TTmBaseObject {
  QL_TM_ABSTRACT_CLASS(TTmIdObject, TTmBaseObject)

 public:
  explicit TTmIdObject(const TTmToken& Token) : TTmBaseObject(Token) {}
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  void AddColumns(std::vector<AnsiString>& Columns) const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  void ReadFromDataSet(TQlDataSet& DataSet) override;
  void WriteToDataSet(TQlDataSet& DataSet) const override;
  bool Locate(TQlDataSet& DataSet) override;
  bool ConfirmDelete(int Arg1, int Arg2, const TTmConfirmDelete& Callback) override;

  int GetId() const { return FId; }
  void SetId(int Value) { FId = Value; }
  bool Identity = false;  // the database gives the ID

 protected:
  int FId = -1;
};

class TTmLinkObject : public TTmBaseObject {
  QL_TM_ABSTRACT_CLASS(TTmLinkObject, TTmBaseObject)

 public:
  explicit TTmLinkObject(const TTmToken& Token) : TTmBaseObject(Token) {}
  virtual AnsiString GetLeftColumn() const = 0;
  virtual AnsiString GetRightColumn() const = 0;
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  void AddColumns(std::vector<AnsiString>& Columns) const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  void ReadFromDataSet(TQlDataSet& DataSet) override;
  void WriteToDataSet(TQlDataSet& DataSet) const override;
  bool Locate(TQlDataSet& DataSet) override;
  void GetInsertStatement(AnsiString& Sql, TTmParams& Params) const override;

  int GetLeft() const { return FLeft; }
  void SetLeft(int Value) { FLeft = Value; }
  int GetRight() const { return FRight; }
  void SetRight(int Value) { FRight = Value; }

 protected:
  int FLeft = -1, FRight = -1;
};

class TTmAuthoredObject : public TTmIdObject {
  QL_TM_ABSTRACT_CLASS(TTmAuthoredObject, TTmIdObject)

 public:
  explicit TTmAuthoredObject(const TTmToken& Token);
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  void AddColumns(std::vector<AnsiString>& Columns) const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  void ReadFromDataSet(TQlDataSet& DataSet) override;
  void WriteToDataSet(TQlDataSet& DataSet) const override;
  void WriteEditFields(TQlDataSet& DataSet) override;
  // Locates the first row whose AUTHORID is AuthorId and reads it into Record (no lock).
  static bool FindByAuthor(TTmAuthoredObject& Record, int AuthorId, TQlDataSet& DataSet);

  int Author = -1;
  TDateTime Created = 0;
};

class TTmEditObject : public TTmIdObject {
  QL_TM_ABSTRACT_CLASS(TTmEditObject, TTmIdObject)

 public:
  explicit TTmEditObject(const TTmToken& Token);
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  void AddColumns(std::vector<AnsiString>& Columns) const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  void ReadFromDataSet(TQlDataSet& DataSet) override;
  void WriteToDataSet(TQlDataSet& DataSet) const override;

  int GetEditor() const { return FEditor; }
  void SetEditor(int Value);
  TDateTime GetChanged() const { return FChanged; }
  void SetChanged(TDateTime Value);
  bool SuppressChange = false;
  std::function<void(TTmEditObject& Sender)> OnChange;

 protected:
  void WriteEditColumns(TQlDataSet& DataSet) const;  // CHANGED, EDITORID
  int FEditor = -1;
  TDateTime FChanged = 0;
};

class TTmStemmedObject : public TTmEditObject {
  QL_TM_ABSTRACT_CLASS(TTmStemmedObject, TTmEditObject)

 public:
  explicit TTmStemmedObject(const TTmToken& Token) : TTmEditObject(Token) {}
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  void AddColumns(std::vector<AnsiString>& Columns) const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  void ReadFromDataSet(TQlDataSet& DataSet) override;
  void WriteToDataSet(TQlDataSet& DataSet) const override;
  void WriteEditFields(TQlDataSet& DataSet) override;
  virtual void SetData(WideStringView Text) { Data = WideString(Text); }
  // Under the record-class lock: the row with this DATA and LANGID (case-insensitive); its id
  // after reading it, or -1.
  int FindByDataAndLanguage(TQlDataSet& DataSet);

  WideString Data;
  int Language = -1;
  int Lock = -1;
  bool Native = false;
  int Node = -1;
  uint8_t Status = 0;
  int Stem = -1;
};

class TTmLDependentObject : public TTmAuthoredObject {
  QL_TM_ABSTRACT_CLASS(TTmLDependentObject, TTmAuthoredObject)

 public:
  explicit TTmLDependentObject(const TTmToken& Token) : TTmAuthoredObject(Token) {}
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  void AddColumns(std::vector<AnsiString>& Columns) const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  void ReadFromDataSet(TQlDataSet& DataSet) override;
  void WriteToDataSet(TQlDataSet& DataSet) const override;
  // Under the record-class lock: the row with this NAME (case-insensitive), or -1.
  virtual int FindByName(TQlDataSet& DataSet);

  int Language = -1;
  WideString Name;
  WideString Description;
};

// ---- the record classes, in kind order ----

class TTmBlockWordObject : public TTmBaseObject {
  QL_TM_CLASS(TTmBlockWordObject, TTmBaseObject)

 public:
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  void AddColumns(std::vector<AnsiString>& Columns) const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  void ReadFromDataSet(TQlDataSet& DataSet) override;
  void WriteToDataSet(TQlDataSet& DataSet) const override;
  void WriteEditFields(TQlDataSet& DataSet) override;
  bool Locate(TQlDataSet& DataSet) override;

  int Language = -1;
  WideString Data;
  int Count = 0;
};

class TTmConnectedUserObject : public TTmBaseObject {
  QL_TM_CLASS(TTmConnectedUserObject, TTmBaseObject)

 public:
  int GetElementKind() const override { return ekNotWritten; }
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  void ReadFromDataSet(TQlDataSet& DataSet) override;
  void WriteToDataSet(TQlDataSet& DataSet) const override;
  bool Locate(TQlDataSet& DataSet) override;

  int User = -1;
  TDateTime Created = 0;
};

class TTmContextObject : public TTmLDependentObject {
  QL_TM_CLASS(TTmContextObject, TTmLDependentObject)
};

class TTmContextLinkObject : public TTmLinkObject {
  QL_TM_CLASS(TTmContextLinkObject, TTmLinkObject)

 public:
  AnsiString GetLeftColumn() const override { return "CONTEXTID"; }
  AnsiString GetRightColumn() const override { return "DOCUMENTID"; }
};

class TTmDictionaryObject : public TTmLDependentObject {
  QL_TM_CLASS(TTmDictionaryObject, TTmLDependentObject)
};

class TTmDictionaryLanguageObject : public TTmLinkObject {
  QL_TM_CLASS(TTmDictionaryLanguageObject, TTmLinkObject)

 public:
  AnsiString GetLeftColumn() const override { return "DICTIONARYID"; }
  AnsiString GetRightColumn() const override { return "LANGID"; }
};

class TTmDocumentObject : public TTmLDependentObject {
  QL_TM_CLASS(TTmDocumentObject, TTmLDependentObject)

 public:
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  void AddColumns(std::vector<AnsiString>& Columns) const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  void ReadFromDataSet(TQlDataSet& DataSet) override;
  void WriteToDataSet(TQlDataSet& DataSet) const override;

  int RuleList = -1;
};

class TTmDocumentLanguageObject : public TTmLinkObject {
  QL_TM_CLASS(TTmDocumentLanguageObject, TTmLinkObject)

 public:
  AnsiString GetLeftColumn() const override { return "DOCUMENTID"; }
  AnsiString GetRightColumn() const override { return "LANGID"; }
};

class TTmInformationObject : public TTmBaseObject {
  QL_TM_CLASS(TTmInformationObject, TTmBaseObject)

 public:
  int GetElementKind() const override { return Name == "OPTIONS" ? ekNotWritten : ekEmpty; }
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  void AddColumns(std::vector<AnsiString>& Columns) const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  void ReadFromDataSet(TQlDataSet& DataSet) override;
  void WriteToDataSet(TQlDataSet& DataSet) const override;
  void WriteEditFields(TQlDataSet& DataSet) override;
  bool Locate(TQlDataSet& DataSet) override;

  AnsiString Name;
  AnsiString Data;
};

class TTmLanguageObject : public TTmIdObject {
  QL_TM_CLASS(TTmLanguageObject, TTmIdObject)

 public:
  using TTmIdObject::SetId;
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  void AddColumns(std::vector<AnsiString>& Columns) const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  void ReadFromDataSet(TQlDataSet& DataSet) override;
  void WriteToDataSet(TQlDataSet& DataSet) const override;
  // Language, country and variant joined with "_".
  AnsiString GetName() const;
  // Parses a culture id into language, country, script code and variant.
  void SetId(std::string_view CultureId);
  // Under the record-class lock: the row with these four values ("$" for each empty one of the
  // last three), case-insensitive; its id after reading it, or -1.
  int FindLanguage(TQlDataSet& DataSet);
  void UpdateDefaultCountry();

  AnsiString Lang, Country, Script, Variant;
  bool DefaultCountry = false;
};

class TTmLockObject : public TTmAuthoredObject {
  QL_TM_CLASS(TTmLockObject, TTmAuthoredObject)
};

class TTmMapObject : public TTmIdObject {
  QL_TM_CLASS(TTmMapObject, TTmIdObject)

 public:
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  void AddColumns(std::vector<AnsiString>& Columns) const override;
  void ReadFromDataSet(TQlDataSet& DataSet) override;
  void WriteToDataSet(TQlDataSet& DataSet) const override;

  std::string Data;  // a map page, as is
  int Header = -1;
};

class TTmMapHeaderObject : public TTmEditObject {
  QL_TM_CLASS(TTmMapHeaderObject, TTmEditObject)

 public:
  void Assign(const TQlObject& Source) override;
  void ReadFromDataSet(TQlDataSet& DataSet) override;
  void WriteToDataSet(TQlDataSet& DataSet) const override;
  void WriteEditFields(TQlDataSet& DataSet) override;

  uint16_t Pages = 0;
};

class TTmRuleObject : public TTmIdObject {
  QL_TM_CLASS(TTmRuleObject, TTmIdObject)

 public:
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  void AddColumns(std::vector<AnsiString>& Columns) const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  void ReadFromDataSet(TQlDataSet& DataSet) override;
  void WriteToDataSet(TQlDataSet& DataSet) const override;
  void WriteEditFields(TQlDataSet& DataSet) override;

  WideString Name;
  int RuleList = -1;
  WideChar StopChar = 0;
  int LeadingChars = 0, LeadingWords = 0, TrailingSpaces = 0, Flags = 0;
};

class TTmRuleListObject : public TTmLDependentObject {
  QL_TM_CLASS(TTmRuleListObject, TTmLDependentObject)
};

class TTmWordObject : public TTmStemmedObject {
  QL_TM_CLASS(TTmWordObject, TTmStemmedObject)
};

class TTmSegmentObject : public TTmStemmedObject {
  QL_TM_CLASS(TTmSegmentObject, TTmStemmedObject)

 public:
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  void AddColumns(std::vector<AnsiString>& Columns) const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  void ReadFromDataSet(TQlDataSet& DataSet) override;
  void WriteToDataSet(TQlDataSet& DataSet) const override;
  void WriteEditFields(TQlDataSet& DataSet) override;
  void GetInsertStatement(AnsiString& Sql, TTmParams& Params) const override;
  void GetUpdateStatement(AnsiString& Sql, TTmParams& Params) const override;
  // Keeps the hotkey apart from the text.
  void SetData(WideStringView Text) override;
  // Stores the long text and its hash.
  void SetLongData(WideStringView Text);
  // The text with its hotkey put back (the long text when there is no short one).
  WideString GetText() const;

  int HashValue = 0;
  WideString LongData;
  bool Mapped = false;
  WideChar Hotkey = 0;
  std::function<int(WideStringView)> HashFunction;
};

class TTmSegmentLinkObject : public TTmLinkObject {
  QL_TM_CLASS(TTmSegmentLinkObject, TTmLinkObject)

 public:
  AnsiString GetLeftColumn() const override { return "DOCUMENTID"; }
  AnsiString GetRightColumn() const override { return "SEGMENTID"; }
};

class TTmStemObject : public TTmIdObject {
  QL_TM_CLASS(TTmStemObject, TTmIdObject)

 public:
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  void AddColumns(std::vector<AnsiString>& Columns) const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  void ReadFromDataSet(TQlDataSet& DataSet) override;
  void WriteToDataSet(TQlDataSet& DataSet) const override;
  void GetInsertStatement(AnsiString& Sql, TTmParams& Params) const override;
  // Under the record-class lock: the row whose DATA is this data (case-sensitive), or -1.
  int FindByData(TQlDataSet& DataSet);

  WideString Data;
};

class TTmSegmentStemObject : public TTmStemObject {
  QL_TM_CLASS(TTmSegmentStemObject, TTmStemObject)
};

class TTmStemLinkObject : public TTmLinkObject {
  QL_TM_CLASS(TTmStemLinkObject, TTmLinkObject)

 public:
  AnsiString GetLeftColumn() const override { return "STEMID"; }
  AnsiString GetRightColumn() const override { return "SEGMENTSTEMID"; }
};

class TTmUserObject : public TTmIdObject {
  QL_TM_CLASS(TTmUserObject, TTmIdObject)

 public:
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  void AddColumns(std::vector<AnsiString>& Columns) const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  void ReadFromDataSet(TQlDataSet& DataSet) override;
  void WriteToDataSet(TQlDataSet& DataSet) const override;
  void WriteEditFields(TQlDataSet& DataSet) override;
  // The stored form every client of a shared memory reads: the UTF-8 password, padded to at
  // least 48 bytes, enciphered with the user name as key, as upper-case hexadecimal text.
  void SetPassword(WideStringView Plain);
  // A one-way salted hash instead (memories only this program reads); the password is kept nowhere.
  void SetPasswordHash(WideStringView Plain);
  // The password of the enciphered form; empty for a hashed one.
  WideString GetPassword() const;
  // Whether Plain is the password, in either stored form, without regard to case.
  bool CheckPassword(WideStringView Plain) const;
  bool IsPasswordHashed() const;

  WideString Name;
  WideString FullName;
  AnsiString Password;  // the stored form
  bool Active = false;
  uint8_t Policy = 0;

 private:
  void WriteEditFieldsOf(TQlDataSet& DataSet) const;
};

class TTmWordLinkObject : public TTmLinkObject {
  QL_TM_CLASS(TTmWordLinkObject, TTmLinkObject)

 public:
  AnsiString GetLeftColumn() const override { return "DICTIONARYID"; }
  AnsiString GetRightColumn() const override { return "WORD"; }
};

// ---- the factory and the kind table ----

inline constexpr int TmKindCount = 23;
inline constexpr int TmNoKind = 255;

// A new record of the class (EAssertionFailed for a class without a kind).
std::unique_ptr<TTmBaseObject> CreateTmObject(const TQlClass& RecordClass);
template <class T>
std::unique_ptr<T> CreateTmObject() {
  return std::unique_ptr<T>(static_cast<T*>(CreateTmObject(T::StaticClass()).release()));
}
std::unique_ptr<TTmBaseObject> CloneTmObject(const TTmBaseObject& Record);
// nullptr outside 0..22.
const TQlClass* TmClassOfKind(int Kind);
// The first kind whose class is RecordClass or one of its ancestors; 255 when none.
int TmKindOfClass(const TQlClass& RecordClass);
AnsiString TmTableNameOfKind(int Kind);
AnsiString TmTableNameOfClass(const TQlClass& RecordClass);
// -1 when no table has that name (case ignored).
int TmKindOfTableName(std::string_view Name);
// The record classes by name in the class registry (all but TTmConnectedUserObject).
void RegisterTmRecordClasses();

// The hash of a segment text: upper-cased, then h = (h * 27 + unit) mod 2^31 per UTF-16 unit.
int SegmentHash(WideStringView Text);

// The value of a key column that holds -1 as NULL.
TQlVariant TmNullableKey(int Value);

}  // namespace ql
