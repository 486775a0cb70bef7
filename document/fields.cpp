/*
 * Implements the value fields of the document and the two stored collections built on them. A
 * field packs its owners and null mark into one word, and every change of owner unpacks, alters
 * and repacks that word. Value changes are bracketed by BeforeChange and AfterChange, which pass
 * the news to the row, the translation and the document, and stay quieter while the document loads
 * or updates. Field lists and class sets write themselves as XML children and rebuild themselves
 * through the class registry. The set of all data types must be filled after the field classes are
 * registered, since new sets copy it.
 */
#include "document/fields.h"

#include "core/code_pages.h"
#include "core/comparisons.h"
#include "core/file_utils.h"
#include "core/format.h"
#include "core/streams.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/document.h"
#include "document/document_strings.h"
#include "document/links.h"
#include "document/rows.h"
#include "document/typed_fields.h"

namespace ql {

// ---- TField -----------------------------------------------------------------------------------

// Owners are objects of at least 8-byte alignment: the low bits of their address are free.
static_assert(alignof(TLink) >= 8 && alignof(TRow) >= 8 && alignof(TTranslation) >= 8);

// Only the okMixed block belongs to the field; links, rows and translations are merely pointed to.
TField::~TField() {
  if (OwnerKind() == okMixed) delete static_cast<TOwners*>(Owner());
}

// Unpacks the owner word into three pointers. The result is a copy, so the setters can alter it
// and hand it to SetOwners even though that call deletes the block it came from.
TField::TOwners TField::GetOwners() const {
  switch (OwnerKind()) {
    case okLink: return {static_cast<TLink*>(Owner()), nullptr, nullptr};
    case okRow: return {nullptr, static_cast<TRow*>(Owner()), nullptr};
    case okTranslation: {
      auto* Translation = static_cast<TTranslation*>(Owner());
      // The row is not stored for this kind but asked of the translation on each call, so it
      // follows the translation.
      return {nullptr, Translation->GetRow(), Translation};
    }
    case okMixed: return *static_cast<const TOwners*>(Owner());
    default: return {};
  }
}

// Chooses the most compact form that GetOwners can turn back into the same three pointers. A
// translation T with its own row R is stored as T alone, while a link together with a row needs a
// block. The old block is freed first, and the null mark survives because SetOwnerWord keeps it.
void TField::SetOwners(const TOwners& Owners) {
  if (OwnerKind() == okMixed) delete static_cast<TOwners*>(Owner());
  SetOwnerWord(nullptr, okNone);
  const int Count = (Owners.Link != nullptr) + (Owners.Row != nullptr) + (Owners.Translation != nullptr);
  if (Count == 0) return;
  // The row must be the translation's own: GetOwners would otherwise return a different row from
  // the one set.
  if (Owners.Translation && !Owners.Link && Owners.Row == Owners.Translation->GetRow()) {
    SetOwnerWord(Owners.Translation, okTranslation);
  } else if (Count == 1 && Owners.Link) {
    SetOwnerWord(Owners.Link, okLink);
  } else if (Count == 1 && Owners.Row) {
    SetOwnerWord(Owners.Row, okRow);
  } else {
    SetOwnerWord(new TOwners(Owners), okMixed);
  }
}

void TField::SetLink(TLink* Link) {
  TOwners Owners = GetOwners();
  Owners.Link = Link;
  SetOwners(Owners);
}

void TField::SetRowAmongOwners(TRow* Row) {
  // The rows by native text depend on which row owns the field, so they are told here just as on
  // the short path of SetRow.
  NativesChanged();
  TOwners Owners = GetOwners();
  Owners.Row = Row;
  SetOwners(Owners);
}

void TField::SetTranslation(TTranslation* Translation) {
  TOwners Owners = GetOwners();
  Owners.Translation = Translation;
  SetOwners(Owners);
}

void TField::FreeOwners() noexcept { delete static_cast<TOwners*>(Owner()); }

void TField::Assign(const TQlObject& Source) {
  TQlObject::Assign(Source);
  if (const auto* Field = dynamic_cast<const TField*>(&Source)) SetNull(Field->IsNull());
}

bool TField::Equals(const TQlObject& Obj) const {
  // The cast comes first because Compare goes on to treat an object of the same class name as a
  // field.
  return dynamic_cast<const TField*>(&Obj) && Compare(Obj) == 0;
}

// Equal class names are what makes the static_cast valid, and they give CompareValue the
// same-class argument it requires. With different classes the values are not looked at: a
// TColorField sorts before a TStringField whatever the two hold.
int TField::Compare(const TQlObject& Obj) const {
  const int C = CompareStrings(ClassName(), Obj.ClassName());
  if (C != 0) return C;
  return CompareValue(static_cast<const TField&>(Obj));
}

// The base getters answer a neutral value and the typed setters do nothing, not even start the
// change protocol. A subclass overrides the ones that suit its value, and callers may use any of
// them on any field.
AnsiString TField::GetAsData() const { return {}; }
bool TField::GetAsBoolean() const { return false; }
TColor TField::GetAsColor() const { return 0; }
int64_t TField::GetAsCurrency() const { return 0; }
TValueFont* TField::GetAsFont() const { return nullptr; }
TFontStyles TField::GetAsFontStyle() const { return {}; }
long double TField::GetAsFloat() const { return 0; }
const TGraphic* TField::GetAsPicture() const { return nullptr; }
int32_t TField::GetAsInteger() const { return 0; }
TPoint TField::GetAsPoint() const { return {}; }
TSize TField::GetAsSize() const { return {}; }
TQlPicture* TField::GetAsQlPicture() const { return nullptr; }
uint16_t TField::GetAsShortCut() const { return 0; }
bool TField::IsDataType() const { return false; }
WideString TField::GetDisplayText() const { return GetText(); }
int TField::GetEditOptions() const { return eoInline; }
bool TField::IsData() const { return false; }
bool TField::IsString() const { return false; }
bool TField::UpdatesWhileTyping() const { return IsString(); }
bool TField::CanUseClipboard() const { return true; }
void TField::SetAsData(const AnsiString&) {}
void TField::SetAsBoolean(bool) {}
void TField::SetAsColor(TColor) {}
void TField::SetAsCurrency(int64_t) {}
void TField::SetAsFont(const TValueFont*) {}
void TField::SetAsFontStyle(TFontStyles) {}
void TField::SetAsFloat(long double) {}
void TField::SetAsPicture(const TGraphic*) {}
void TField::SetAsInteger(int32_t) {}
void TField::SetAsPoint(const TPoint&) {}
void TField::SetAsSize(const TSize&) {}
void TField::SetAsQlPicture(const TQlPicture*) {}
void TField::SetAsShortCut(uint16_t) {}
void TField::SetDisplayText(const WideString& Text) { SetText(Text); }
WideString TField::EncodeXmlText(const WideString& Text) const { return Text; }
WideString TField::DecodeXmlText(const WideString& Text) const { return Text; }
void TField::TranslationAttached() {}
void TField::GetValueList(TFieldList&) const {}
bool TField::Edit() { return false; }

// An empty file returns before any setter runs, so the field keeps its value and no change is
// reported. Data fields take the bytes as they are; others convert them with the same code page
// argument that SaveToFile uses.
void TField::LoadFromFile(const std::filesystem::path& FileName) {
  TFileStream File(FileName, TFileMode::fmOpenRead);
  const AnsiString Bytes = File.ReadToEnd();
  if (Bytes.empty()) return;
  if (IsData()) SetAsData(Bytes);
  else SetText(AnsiToWide(Bytes, 0));
}

void TField::SaveToFile(const std::filesystem::path& FileName) const {
  // Written whole beside the file, then put in its place: a failed write leaves the old file.
  WriteFileReplacing(FileName, IsData() ? GetAsData() : WideToAnsi(GetText(), 0));
}

// The stored text is encoded here and decoded in ReadFromTag, so a subclass that overrides
// EncodeXmlText needs a DecodeXmlText that reverses it.
void TField::WriteToXml(TQlXmlFile& File, WideStringView ElementName, const TQlXmlAttributes* Attributes) const {
  const WideString Text = EncodeXmlText(GetStoredText());
  if (ElementName.empty()) File.WriteText(Text);
  else File.WriteStringElementWithAttributes(ElementName, Text, Attributes, true, {}, false);
}

void TField::ReadFromTag(const TQlXmlTag& Tag) { SetText(DecodeXmlText(Tag.ReadChildText({}))); }

// A field without a row counts as native. Within a row just the current native does; an old native
// or a translation value does not.
bool TField::IsNative() const {
  const TRow* Row = GetRow();
  return !Row || Row->GetNative() == this;
}

TField* TField::GetNative() const {
  const TRow* Row = GetRow();
  return Row ? Row->GetNative() : nullptr;
}

// A link is asked before the row. A translation is not asked itself, as its row normally comes
// with it from GetOwners.
TDocument* TField::GetDocument() const {
  const TOwners Owners = GetOwners();
  if (Owners.Link) return Owners.Link->GetDocument();
  if (Owners.Row) return Owners.Row->GetDocument();
  return nullptr;
}

// The row's own limit wins when positive: a row limit of 40 beats a node default of 100, and a row
// limit of 0 falls back to the 100. The result is 0 without a row or node.
int32_t TField::GetMaxLength() const {
  const TRow* Row = GetRow();
  if (!Row) return 0;
  if (Row->GetMaxChars() > 0) return Row->GetMaxChars();
  const TNode* Node = Row->GetNode();
  return Node ? Node->GetDefaultMaxChars() : 0;
}

void TField::SetToNull() {
  // A field that is already null reports nothing, so repeated calls do not mark the document
  // modified.
  if (IsNull()) return;
  BeforeChange();
  ClearValue();
  SetNull(true);
  AfterChange();
}

// Runs while the old value is still in place, so that the row can still see it. Loading and bulk
// updating suppress the notice, and a row's native field announces itself through NativeChanging
// before the general Changing.
void TField::BeforeChange() {
  const TOwners Owners = GetOwners();
  TRow* Row = Owners.Row;
  if (!Row) return;
  // As GetDocument, from the owners already at hand.
  const TDocument* Document = Owners.Link ? Owners.Link->GetDocument() : Row->GetDocument();
  if (Document && (Document->IsLoading() || Document->GetUpdating())) return;
  if (Row->GetNative() == this) Row->NativeChanging();
  Row->Changing();
}

// Loading suppresses everything, while updating still marks the document modified but skips the
// row and the translation. Outside both, a translation's value needs a native that is not null,
// and its test mark is cleared before the row hears of the change.
void TField::AfterChange() {
  TDocument* Document = GetDocument();
  if (!Document || Document->IsLoading()) return;
  Document->MarkModified();
  if (Document->GetUpdating()) return;
  const TOwners Owners = GetOwners();
  TRow* Row = Owners.Row;
  if (TTranslation* Translation = Owners.Translation) {
    const TField* Native = Row ? Row->GetNative() : nullptr;
    if (!Native || Native->IsNull())
      throw Exception(Format(res::SNativeFieldNotAssigned, {AnsiString(ClassName()), GetText()}));
    Translation->SetTest(false);
  }
  if (Row) Row->Changed();
}

void TField::Edited() {
  TTranslation* Translation = GetTranslation();
  // The edit rules apply just to the field that is the translation's current value, not to another
  // field that points to the same translation.
  if (Translation && Translation->GetValue() == this) Translation->ApplyEditRules();
}

// ---- TFieldList -------------------------------------------------------------------------------

void TFieldList::Assign(const TQlObject& Source) {
  TQlXmlObject::Assign(Source);
  if (const auto* List = dynamic_cast<const TFieldList*>(&Source)) FFields.Assign(List->FFields);
}

// Compares position by position, so lists with the same fields in a different order are unequal.
bool TFieldList::Equals(const TQlObject& Obj) const {
  const auto* Other = dynamic_cast<const TFieldList*>(&Obj);
  if (!Other || Other->GetCount() != GetCount()) return false;
  for (int I = 0; I < GetCount(); ++I)
    if (!GetField(I)->Equals(*Other->GetField(I))) return false;
  return true;
}

WideString TFieldList::GetElementName() const { return u"fields"; }

TField* TFieldList::FindByText(const WideString& Text) const {
  for (int I = 0; I < GetCount(); ++I)
    if (GetField(I)->GetText() == Text) return GetField(I);
  return nullptr;
}

bool TFieldList::Add(std::unique_ptr<TField>& Field) {
  // The duplicate test comes before release, so ownership moves once the list is sure to take the
  // field. OnChange therefore reports real additions only.
  if (!Field || FFields.IndexOf(*Field) >= 0) return false;
  FFields.Add(Field.release());
  if (OnChange) OnChange(this);
  return true;
}

void TFieldList::AddColor(TColor Color) {
  std::unique_ptr<TField> Field = QlCreate<TColorField>();
  Field->SetAsColor(Color);
  // When the colour is already listed, Add refuses and the local pointer frees the new field.
  Add(Field);
}

void TFieldList::AddString(const WideString& Text) {
  std::unique_ptr<TField> Field = QlCreate<TStringField>();
  Field->SetText(Text);
  Add(Field);
}

void TFieldList::RemoveAll() {
  FFields.Clear();
  if (OnChange) OnChange(this);
}

namespace {
// "<item/>" is an item as much as "<item></item>".
}  // namespace

void TFieldList::WriteChildren(TQlXmlFile& XmlFile) const {
  for (int I = 0; I < GetCount(); ++I) {
    const TField* Field = GetField(I);
    TQlXmlAttributes Attributes;
    // Plain string items carry no class attribute, and ReadFromTag takes its absence to mean
    // TStringField. The test is for the exact class, so a subclass of TStringField still writes
    // its name.
    if (&Field->ClassType() != &TStringField::StaticClass())
      Attributes.WriteString(u"class", AsciiToWide(Field->ClassName()), false, {});
    Field->WriteToXml(XmlFile, u"item", &Attributes);
  }
}

void TFieldList::ReadFromTag(const TQlXmlTag& Tag) {
  TQlXmlObject::ReadFromTag(Tag);
  for (const auto& Child : Tag.Children()) {
    if (!IsElementTag(*Child) || Child->Name() != u"item") continue;
    AnsiString ClassName = WideToAscii(Child->Attributes().ReadString(u"class"));
    if (ClassName.empty()) ClassName = TStringField::StaticClass().Name;
    std::unique_ptr<TField> Field = QlCast<TField>(ClassRegistry().Create(ClassName));
    Field->ReadFromTag(*Child);
    // An item equal to one already listed is refused and freed at the end of this pass, so
    // repeated items collapse into one.
    Add(Field);
  }
}

// ---- TDataTypes -------------------------------------------------------------------------------

void TDataTypes::Initialize() {
  TQlXmlObject::Initialize();
  Clear();
}

void TDataTypes::Assign(const TQlObject& Source) {
  TQlXmlObject::Assign(Source);
  if (const auto* Other = dynamic_cast<const TDataTypes*>(&Source)) FClasses = Other->FClasses;
}

// With equal counts, testing one direction is enough as long as each class is listed once; Add
// does not check for that.
bool TDataTypes::Equals(const TQlObject& Obj) const {
  const auto* Other = dynamic_cast<const TDataTypes*>(&Obj);
  if (!Other || Other->GetCount() != GetCount()) return false;
  for (TFieldClass Class : FClasses)
    if (!Other->Contains(Class)) return false;
  return true;
}

bool TDataTypes::IsDefault() const { return Equals(AllDataTypes()); }

void TDataTypes::Clear() {
  TQlXmlObject::Clear();
  // The default set has no other set to copy from, so its own Clear leaves its classes in place.
  if (this != &AllDataTypes()) Assign(AllDataTypes());
}

bool TDataTypes::Contains(TFieldClass FieldClass) const {
  for (TFieldClass Class : FClasses)
    if (Class == FieldClass) return true;
  return false;
}

void TDataTypes::WriteChildren(TQlXmlFile& XmlFile) const {
  for (TFieldClass Class : FClasses) XmlFile.WriteStringElement(u"class", AsciiToWide(Class->Name), true, {}, false);
}

void TDataTypes::ReadFromTag(const TQlXmlTag& Tag) {
  TQlXmlObject::ReadFromTag(Tag);
  // A new set starts with every data type, so it is emptied for the stored classes to replace the
  // defaults instead of adding to them.
  RemoveAll();
  for (const auto& Child : Tag.Children()) {
    if (!IsElementTag(*Child) || Child->Name() != u"class") continue;
    const TQlClass& Class = ClassRegistry().Get(WideToAscii(Child->ReadChildText({})));
    // The registry also knows classes that are not fields; such a name stops the reading with an
    // exception.
    if (!Class.InheritsFrom(TField::StaticClass())) throw EInvalidCast(res::SInvalidCast);
    Add(&Class);
  }
}

namespace {
std::unique_ptr<TDataTypes>& AllDataTypesInstance() {
  static std::unique_ptr<TDataTypes> Instance;
  return Instance;
}
}  // namespace

TDataTypes& AllDataTypes() {
  auto& Instance = AllDataTypesInstance();
  if (!Instance) Instance = std::make_unique<TDataTypes>();  // no Initialize: it is the source of defaults
  return *Instance;
}

// Refills the existing object, so references to it stay valid. Emptying it first keeps a second
// call from listing each class twice.
void FillAllDataTypes() {
  TDataTypes& All = AllDataTypes();
  All.RemoveAll();
  const TFieldFactory& Factory = FieldFactory();
  for (int I = 0; I < Factory.GetCount(); ++I)
    if (Factory.IsDataTypeAt(I)) All.Add(Factory.GetClass(I));
}

// Ends the life of the set, so references taken from AllDataTypes must not be used afterwards. A
// later AllDataTypes makes an empty set, which FillAllDataTypes has to fill again.
void ResetAllDataTypes() { AllDataTypesInstance().reset(); }

}  // namespace ql
