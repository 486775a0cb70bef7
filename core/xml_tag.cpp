#include "core/xml_tag.h"

#include <atomic>
#include <mutex>
#include <unordered_set>

#include "core/code_pages.h"
#include "core/core_strings.h"
#include "core/enum_names.h"
#include "core/file_utils.h"
#include "core/format.h"
#include "core/ql_lists.h"
#include "core/small_utils.h"
#include "core/time_stamp.h"

namespace ql {

namespace {

std::atomic<bool> GOmitDefaults{true};

[[noreturn]] void ListIndexError(int Index) {
  throw EListError(Format(u"%s (%d)", {WideStringView(res::SListIndexError), Index}));
}

// Decimal 64-bit number with an optional sign; false for anything else (overflow included).
bool TryParseInt64(WideStringView S, int64_t& Value) {
  size_t I = 0;
  bool Negative = false;
  if (I < S.size() && (S[I] == u'-' || S[I] == u'+')) Negative = S[I++] == u'-';
  if (I >= S.size()) return false;
  uint64_t Magnitude = 0;
  const uint64_t Limit = Negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
  for (; I < S.size(); ++I) {
    const WideChar C = S[I];
    if (C < u'0' || C > u'9') return false;
    const uint64_t Digit = uint64_t(C - u'0');
    if (Magnitude > (Limit - Digit) / 10) return false;
    Magnitude = Magnitude * 10 + Digit;
  }
  Value = Negative ? static_cast<int64_t>(0 - Magnitude) : static_cast<int64_t>(Magnitude);
  return true;
}

int64_t StrToInt64Zero(WideStringView S) {
  int64_t V = 0;
  return TryParseInt64(S, V) ? V : 0;
}

WideString FloatText(double Value) { return AsciiToWide(FloatToStrDot(Value)); }
WideString DateTimeText(TDateTime Value) { return AsciiToWide(DateTimeToTimeStamp(false, Value)); }

// Hexadecimal digits in pairs after removing white space; an odd last digit is ignored. "0" to
// "9" and "A" to "F" are digits; any other character counts as its code minus that of "0".
std::vector<uint8_t> HexDecode(WideStringView Text) {
  WideString Digits;
  Digits.reserve(Text.size());
  for (WideChar C : Text)
    if (!IsXmlSpace(C)) Digits += C;
  std::vector<uint8_t> Result(Digits.size() / 2);
  for (size_t I = 0; I < Result.size(); ++I)
    Result[I] = static_cast<uint8_t>(16 * HexDigitValue(Digits[2 * I]) + HexDigitValue(Digits[2 * I + 1]));
  return Result;
}

WideString HexEncode(const void* Data, size_t Size) {
  static const char16_t Digits[] = u"0123456789ABCDEF";
  WideString Result;
  Result.resize(Size * 2);
  const auto* P = static_cast<const uint8_t*>(Data);
  for (size_t I = 0; I < Size; ++I) {
    Result[2 * I] = Digits[P[I] >> 4];
    Result[2 * I + 1] = Digits[P[I] & 15];
  }
  return Result;
}

std::vector<uint8_t> Base64DecodeText(WideStringView Text) {
  WideString Clean;
  Clean.reserve(Text.size());
  for (WideChar C : Text)
    if (!IsXmlSpace(C)) Clean += C;
  return Base64Decode(WideStringView(Clean));
}

std::unique_ptr<TMemoryStream> StreamOf(const std::vector<uint8_t>& Bytes) {
  auto Stream = std::make_unique<TMemoryStream>(AnsiString(Bytes.begin(), Bytes.end()));
  Stream->SetPosition(0);
  return Stream;
}

// ---- shared names ----

constexpr size_t MaxSharedNameLength = 64;
constexpr size_t MaxSharedNames = 8192;

struct TNameTable {
  std::mutex Lock;
  std::unordered_set<WideString> Names;  // node-based: entries never move
};

TNameTable& NameTable() {
  static TNameTable* Table = new TNameTable;  // lives to the end of the process
  return *Table;
}

}  // namespace

bool XmlOmitDefaults() { return GOmitDefaults.load(std::memory_order_relaxed); }
void SetXmlOmitDefaults(bool Value) { GOmitDefaults.store(Value, std::memory_order_relaxed); }

// ---- TQlXmlName ----

const WideString& TQlXmlName::Empty() {
  static const WideString E;
  return E;
}

const WideString* TQlXmlName::Intern(WideStringView Name) {
  if (Name.empty() || Name.size() > MaxSharedNameLength) return nullptr;
  TNameTable& T = NameTable();
  std::lock_guard<std::mutex> Guard(T.Lock);
  auto It = T.Names.find(WideString(Name));
  if (It != T.Names.end()) return &*It;
  if (T.Names.size() >= MaxSharedNames) return nullptr;
  return &*T.Names.emplace(Name).first;
}

TQlXmlName TQlXmlName::FromShared(const WideString* Shared) {
  TQlXmlName N;
  N.FBits = reinterpret_cast<uintptr_t>(Shared);
  return N;
}

TQlXmlName::TQlXmlName(WideStringView Name) {
  if (Name.empty()) return;
  if (const WideString* Shared = Intern(Name)) {
    FBits = reinterpret_cast<uintptr_t>(Shared);
  } else {
    FBits = reinterpret_cast<uintptr_t>(new WideString(Name)) | 1;
  }
}

TQlXmlName::TQlXmlName(const TQlXmlName& Other) {
  if (Other.FBits & 1)
    FBits = reinterpret_cast<uintptr_t>(new WideString(Other.Get())) | 1;
  else
    FBits = Other.FBits;
}

TQlXmlName& TQlXmlName::operator=(const TQlXmlName& Other) {
  if (this != &Other) {
    TQlXmlName Copy(Other);
    *this = std::move(Copy);
  }
  return *this;
}

TQlXmlName& TQlXmlName::operator=(TQlXmlName&& Other) noexcept {
  if (this != &Other) {
    Release();
    FBits = Other.FBits;
    Other.FBits = 0;
  }
  return *this;
}

void TQlXmlName::Release() {
  if (FBits & 1) delete reinterpret_cast<WideString*>(FBits & ~uintptr_t(1));
  FBits = 0;
}

// ---- TQlXmlItem ----

TQlXmlItem::~TQlXmlItem() = default;

void TQlXmlItem::SetItemText(WideStringView Value) {
  if (WideStringView(FText) == Value) return;
  FText.assign(Value);
  Changed();
}

const WideString& TQlXmlItem::Space(int Slot) const {
  static const WideString Empty, Blank(u" ");
  if (FBlank & (1u << Slot)) return Blank;
  return FSpaces ? (*FSpaces)[Slot] : Empty;
}

void TQlXmlItem::SetSpace(int Slot, WideStringView Value) {
  if (Value.size() == 1 && Value[0] == u' ') {
    FBlank |= uint8_t(1u << Slot);
    if (FSpaces) (*FSpaces)[Slot].clear();
    return;
  }
  FBlank &= uint8_t(~(1u << Slot));
  if (!FSpaces) {
    if (Value.empty()) return;
    FSpaces = std::make_unique<std::array<WideString, spCount>>();
  }
  (*FSpaces)[Slot].assign(Value);
}

bool TQlXmlItem::SpacesEqual(const TQlXmlItem& Other) const {
  for (int I = 0; I < spCount; ++I)
    if (Space(I) != Other.Space(I)) return false;
  return true;
}

std::vector<uint8_t> TQlXmlItem::GetHexData() const { return HexDecode(GetText()); }
std::vector<uint8_t> TQlXmlItem::GetBase64Data() const { return Base64DecodeText(GetText()); }
void TQlXmlItem::SetHexData(const void* Data, size_t Size) { SetText(HexEncode(Data, Size)); }
void TQlXmlItem::SetBase64Data(const void* Data, size_t Size) { SetText(AsciiToWide(Base64Encode(Data, Size))); }
std::unique_ptr<TMemoryStream> TQlXmlItem::GetHexStream() const { return StreamOf(GetHexData()); }
std::unique_ptr<TMemoryStream> TQlXmlItem::GetBase64Stream() const { return StreamOf(GetBase64Data()); }

void TQlXmlItem::SetHexStream(TStream& Stream) {
  Stream.SetPosition(0);
  const AnsiString Bytes = Stream.ReadToEnd();
  SetHexData(Bytes.data(), Bytes.size());
}

void TQlXmlItem::Assign(const TQlObject& Source) {
  TQlObject::Assign(Source);
  if (const auto* S = dynamic_cast<const TQlXmlItem*>(&Source)) {
    if (S == this) return;
    FOwner = S->FOwner;
    FName = S->FName;
    FText = S->FText;
    if (S->FSpaces)
      FSpaces = std::make_unique<std::array<WideString, spCount>>(*S->FSpaces);
    else
      FSpaces.reset();
    FBlank = S->FBlank;
  }
}

// ---- TQlXmlAttribute ----

std::unique_ptr<TQlXmlAttribute> TQlXmlAttribute::CreateEx(WideStringView Name, const TQlXmlEntityForms& Forms,
                                                           WideString Value) {
  auto A = std::make_unique<TQlXmlAttribute>(Name, std::move(Value));
  A->EntityForms = Forms;
  return A;
}

std::unique_ptr<TQlXmlAttribute> TQlXmlAttribute::CreateString(WideStringView Name, WideStringView Value) {
  return CreateEx(Name, {}, WideString(Value));
}
std::unique_ptr<TQlXmlAttribute> TQlXmlAttribute::CreateWideChar(WideStringView Name, WideChar Value) {
  return CreateEx(Name, {}, WideString(1, Value));
}
std::unique_ptr<TQlXmlAttribute> TQlXmlAttribute::CreateChar(WideStringView Name, AnsiChar Value) {
  return CreateEx(Name, {}, AnsiToWide(std::string_view(&Value, 1), 0));
}
std::unique_ptr<TQlXmlAttribute> TQlXmlAttribute::CreateInt64(WideStringView Name, int64_t Value) {
  return CreateEx(Name, {}, IntToWide(Value));
}
std::unique_ptr<TQlXmlAttribute> TQlXmlAttribute::CreateFloat(WideStringView Name, double Value) {
  return CreateEx(Name, {}, FloatText(Value));
}
std::unique_ptr<TQlXmlAttribute> TQlXmlAttribute::CreateByte(WideStringView Name, uint8_t Value) {
  return CreateEx(Name, {}, IntToWide(Value));
}
std::unique_ptr<TQlXmlAttribute> TQlXmlAttribute::CreateDateTime(WideStringView Name, TDateTime Value) {
  return CreateEx(Name, {}, DateTimeText(Value));
}

WideChar TQlXmlAttribute::GetAsWideChar() const { return FText.empty() ? WideChar(0) : FText[0]; }
void TQlXmlAttribute::SetAsWideChar(WideChar Value) { FText.assign(1, Value); }

AnsiChar TQlXmlAttribute::GetAsChar() const {
  if (FText.empty()) return 0;
  const AnsiString A = WideToAnsi(WideStringView(FText).substr(0, 1), 0);
  return A.empty() ? AnsiChar(0) : A[0];
}

void TQlXmlAttribute::SetAsChar(AnsiChar Value) { FText = AnsiToWide(std::string_view(&Value, 1), 0); }
int64_t TQlXmlAttribute::GetAsInt64() const { return StrToInt64Zero(FText); }
void TQlXmlAttribute::SetAsInt64(int64_t Value) { FText = IntToWide(Value); }
double TQlXmlAttribute::GetAsFloat() const { return StrToFloatDot(WideStringView(FText)); }
void TQlXmlAttribute::SetAsFloat(double Value) { FText = FloatText(Value); }
TDateTime TQlXmlAttribute::GetAsDateTime() const { return TimeStampToDateTime(WideStringView(FText)); }
void TQlXmlAttribute::SetAsDateTime(TDateTime Value) { FText = DateTimeText(Value); }

bool TQlXmlAttribute::IsInteger() const {
  for (WideChar C : FText)
    if (C < u'0' || C > u'9') return false;
  return true;
}

void TQlXmlAttribute::Assign(const TQlObject& Source) {
  TQlXmlItem::Assign(Source);
  if (const auto* S = dynamic_cast<const TQlXmlAttribute*>(&Source)) {
    EntityForms = S->EntityForms;
    QuoteKind = S->QuoteKind;
  }
}

bool TQlXmlAttribute::Equals(const TQlObject& Obj) const {
  const auto* O = dynamic_cast<const TQlXmlAttribute*>(&Obj);
  if (!O) return false;
  return Name() == O->Name() && FText == O->FText && SpaceBeforeEquals() == O->SpaceBeforeEquals() &&
         SpaceAfterEquals() == O->SpaceAfterEquals() && SpaceAfter() == O->SpaceAfter() &&
         EntityForms == O->EntityForms && QuoteKind == O->QuoteKind;
}

// ---- TQlXmlAttributes ----

TQlXmlAttributes::~TQlXmlAttributes() = default;

TQlXmlAttribute* TQlXmlAttributes::GetItem(int Index) const {
  if (Index < 0 || Index >= Count()) ListIndexError(Index);
  return FItems[static_cast<size_t>(Index)].get();
}

void TQlXmlAttributes::Delete(int Index) {
  if (Index < 0 || Index >= Count()) ListIndexError(Index);
  FItems.erase(FItems.begin() + Index);
}

TQlXmlAttribute* TQlXmlAttributes::Find(WideStringView Name) const {
  for (const auto& A : FItems)
    if (WideStringView(A->Name()) == Name) return A.get();
  return nullptr;
}

TQlXmlAttribute* TQlXmlAttributes::Insert(std::unique_ptr<TQlXmlAttribute> Attribute, int Index) {
  TQlXmlAttribute* A = Attribute.get();
  if (Index < 0 || Index >= Count())
    FItems.push_back(std::move(Attribute));
  else
    FItems.insert(FItems.begin() + Index, std::move(Attribute));
  return A;
}

WideString TQlXmlAttributes::GetLang() const { return ReadString(u"xml:lang", {}); }
void TQlXmlAttributes::SetLang(WideStringView Value) { WriteString(u"xml:lang", Value, true, {}, 0); }

WideString TQlXmlAttributes::ReadString(WideStringView Name, WideStringView Default) const {
  const TQlXmlAttribute* A = Find(Name);
  return A ? A->GetValue() : WideString(Default);
}

WideChar TQlXmlAttributes::ReadWideChar(WideStringView Name, WideChar Default) const {
  const TQlXmlAttribute* A = Find(Name);
  return A ? A->GetAsWideChar() : Default;
}

AnsiChar TQlXmlAttributes::ReadChar(WideStringView Name, AnsiChar Default) const {
  const TQlXmlAttribute* A = Find(Name);
  return A ? A->GetAsChar() : Default;
}

int64_t TQlXmlAttributes::ReadInteger(WideStringView Name, int64_t Default) const {
  const TQlXmlAttribute* A = Find(Name);
  return A ? A->GetAsInt64() : Default;
}

double TQlXmlAttributes::ReadFloat(WideStringView Name, double Default) const {
  const TQlXmlAttribute* A = Find(Name);
  return A ? A->GetAsFloat() : Default;
}

bool TQlXmlAttributes::ReadBoolean(WideStringView Name, bool Default) const {
  const TQlXmlAttribute* A = Find(Name);
  if (!A) return Default;
  if (A->GetValue() == u"1") return true;
  if (A->GetValue() == u"0") return false;
  return Default;
}

TDateTime TQlXmlAttributes::ReadDateTime(WideStringView Name, TDateTime Default) const {
  const TQlXmlAttribute* A = Find(Name);
  return A ? A->GetAsDateTime() : Default;
}

int TQlXmlAttributes::ReadEnum(WideStringView Name, const TEnumNames* TypeInfo, int Default) const {
  if (!TypeInfo) throw EConvertError(Format(res::SXmlNotEnumType, {WideStringView(u"?")}));
  const TQlXmlAttribute* A = Find(Name);
  if (!A) return Default;
  int64_t Candidate;
  if (A->IsInteger()) {
    Candidate = 0;
    if (!TryParseInt64(A->GetValue(), Candidate)) Candidate = 0;  // empty or too large
  } else {
    Candidate = TypeInfo->OrdinalOf(WideToUtf8(A->GetValue()));
  }
  if (Candidate < 0 || Candidate >= TypeInfo->Count()) return Default;
  return static_cast<int>(Candidate);
}

TQlXmlAttribute* TQlXmlAttributes::SetOrAdd(WideStringView Name, WideString Value, int Index) {
  if (TQlXmlAttribute* A = Find(Name)) {
    A->SetValue(std::move(Value));
    return A;
  }
  return Insert(std::make_unique<TQlXmlAttribute>(Name, std::move(Value)), Index);
}

void TQlXmlAttributes::WriteString(WideStringView Name, WideStringView Value, bool OmitDefault,
                                   WideStringView Default, int Index) {
  if (OmitDefault && XmlOmitDefaults() && Value == Default) return;
  SetOrAdd(Name, WideString(Value), Index);
}

void TQlXmlAttributes::WriteWideChar(WideStringView Name, WideChar Value, bool OmitDefault, WideChar Default) {
  if (OmitDefault && XmlOmitDefaults() && Value == Default) return;
  SetOrAdd(Name, WideString(1, Value), -1);
}

void TQlXmlAttributes::WriteChar(WideStringView Name, AnsiChar Value, bool OmitDefault, AnsiChar Default) {
  if (OmitDefault && XmlOmitDefaults() && Value == Default) return;
  SetOrAdd(Name, AnsiToWide(std::string_view(&Value, 1), 0), -1);
}

void TQlXmlAttributes::WriteInteger(WideStringView Name, int64_t Value, bool OmitDefault, int64_t Default) {
  if (OmitDefault && XmlOmitDefaults() && Value == Default) return;
  SetOrAdd(Name, IntToWide(Value), -1);
}

void TQlXmlAttributes::WriteFloat(WideStringView Name, double Value, bool OmitDefault, double Default) {
  if (OmitDefault && XmlOmitDefaults() && Value == Default) return;
  SetOrAdd(Name, FloatText(Value), -1);
}

void TQlXmlAttributes::WriteBoolean(WideStringView Name, bool Value, bool OmitDefault, bool Default) {
  if (OmitDefault && XmlOmitDefaults() && Value == Default) return;
  SetOrAdd(Name, Value ? u"1" : u"0", -1);
}

void TQlXmlAttributes::WriteDateTime(WideStringView Name, TDateTime Value, bool OmitDefault, TDateTime Default) {
  if (OmitDefault && XmlOmitDefaults() && Value == Default) return;
  SetOrAdd(Name, DateTimeText(Value), -1);
}

void TQlXmlAttributes::WriteEnum(WideStringView Name, const TEnumNames* TypeInfo, int Value, bool OmitDefault,
                                 int Default) {
  if (OmitDefault && XmlOmitDefaults() && Value == Default) return;
  SetOrAdd(Name, TypeInfo ? Utf8ToWide(TypeInfo->NameOf(Value)) : IntToWide(Value), -1);
}

void TQlXmlAttributes::WriteOrdinal(WideStringView Name, int64_t Value, bool OmitDefault, int64_t Default) {
  if (OmitDefault && XmlOmitDefaults() && Value == Default) return;
  SetOrAdd(Name, IntToWide(Value), -1);
}

void TQlXmlAttributes::InsertString(WideStringView Name, WideStringView Value, int Index) {
  Insert(TQlXmlAttribute::CreateString(Name, Value), Index);
}
void TQlXmlAttributes::InsertWideChar(WideStringView Name, WideChar Value, int Index) {
  Insert(TQlXmlAttribute::CreateWideChar(Name, Value), Index);
}
void TQlXmlAttributes::InsertChar(WideStringView Name, AnsiChar Value, int Index) {
  Insert(TQlXmlAttribute::CreateChar(Name, Value), Index);
}
void TQlXmlAttributes::InsertInteger(WideStringView Name, int64_t Value, int Index) {
  Insert(TQlXmlAttribute::CreateInt64(Name, Value), Index);
}
void TQlXmlAttributes::InsertFloat(WideStringView Name, double Value, int Index) {
  Insert(TQlXmlAttribute::CreateFloat(Name, Value), Index);
}
void TQlXmlAttributes::InsertBoolean(WideStringView Name, bool Value, int Index) {
  Insert(TQlXmlAttribute::CreateString(Name, Value ? u"1" : u"0"), Index);
}
void TQlXmlAttributes::InsertDateTime(WideStringView Name, TDateTime Value, int Index) {
  Insert(TQlXmlAttribute::CreateDateTime(Name, Value), Index);
}

WideString TQlXmlAttributes::GetAttributesText(WideStringView Prefix, TQlXmlOptions Options,
                                               const TQlXmlEntities& Entities) const {
  WideString Out;
  AppendAttributesText(Out, Prefix, Options, Entities, EntityMode);
  return Out;
}

void TQlXmlAttributes::AppendAttributesText(WideString& Out, WideStringView Prefix, TQlXmlOptions Options,
                                            const TQlXmlEntities& Entities, uint8_t Mode) const {
  const bool Preserve = Options & xoPreserveWhiteSpace;
  if (!Prefix.empty())
    Out += Prefix;
  else if (!FItems.empty())
    Out += u' ';
  for (size_t I = 0; I < FItems.size(); ++I) {
    const TQlXmlAttribute& A = *FItems[I];
    // Each special character comes out in the highest form met in the file up to this value;
    // the attribute default is the named entity.
    TQlXmlEntityForms Forms;
    for (int C = 0; C < XmlSpecialCount; ++C)
      Forms[C] = A.EntityForms[C] ? HighestXmlForm(A.EntityForms[C]) : uint8_t(xfNamed);
    const WideChar Quote = A.QuoteKind == 0 ? u'"' : u'\'';
    Out += A.Name();
    if (Preserve) Out += A.SpaceBeforeEquals();
    Out += u'=';
    if (Preserve) Out += A.SpaceAfterEquals();
    Out += Quote;
    if (Preserve && (!A.LeadingSpace().empty() || !A.TrailingSpace().empty())) {
      const WideString Whole = A.LeadingSpace() + A.GetValue() + A.TrailingSpace();
      Entities.AppendEncoded(Out, Whole, Mode, Forms);
    } else {
      Entities.AppendEncoded(Out, A.GetValue(), Mode, Forms);
    }
    Out += Quote;
    const WideString& After = Preserve ? A.SpaceAfter() : WideString();
    if (!After.empty())
      Out += After;
    else if (I + 1 < FItems.size())
      Out += u' ';
  }
}

void TQlXmlAttributes::Assign(const TQlObject& Source) {
  TQlObject::Assign(Source);
  const auto* S = dynamic_cast<const TQlXmlAttributes*>(&Source);
  if (!S) throw EInvalidCast(res::SInvalidCast);
  if (S == this) return;
  FItems.clear();
  FItems.reserve(S->FItems.size());
  for (const auto& A : S->FItems) {
    auto Copy = std::make_unique<TQlXmlAttribute>();
    Copy->Assign(*A);
    FItems.push_back(std::move(Copy));
  }
  EntityMode = S->EntityMode;
}

bool TQlXmlAttributes::Equals(const TQlObject& Obj) const {
  const auto* O = dynamic_cast<const TQlXmlAttributes*>(&Obj);
  if (!O || O->FItems.size() != FItems.size()) return false;
  for (size_t I = 0; I < FItems.size(); ++I)
    if (!FItems[I]->Equals(*O->FItems[I])) return false;
  return true;
}

// ---- TQlXmlTag ----

TQlXmlTag::TQlXmlTag(TQlXmlTagKind AKind, WideStringView AName, WideString AText) : Kind(AKind) {
  SetName(AName);
  FText = std::move(AText);
}

TQlXmlTag::~TQlXmlTag() {
  // Deep trees are taken apart with a work list instead of nested destructor calls.
  if (FChildren.empty()) return;
  std::vector<std::unique_ptr<TQlXmlTag>> Work = std::move(FChildren);
  while (!Work.empty()) {
    std::unique_ptr<TQlXmlTag> T = std::move(Work.back());
    Work.pop_back();
    for (auto& C : T->FChildren) Work.push_back(std::move(C));
    T->FChildren.clear();
  }
}

std::unique_ptr<TQlXmlTag> TQlXmlTag::CreateNamed(WideStringView Name, WideString Text) {
  return std::make_unique<TQlXmlTag>(xkElement, Name, std::move(Text));
}
std::unique_ptr<TQlXmlTag> TQlXmlTag::CreateDeclaration() {
  return std::make_unique<TQlXmlTag>(xkDeclaration, WideStringView(), WideString());
}
std::unique_ptr<TQlXmlTag> TQlXmlTag::CreateDocType(WideString Text) {
  return std::make_unique<TQlXmlTag>(xkDocType, WideStringView(), std::move(Text));
}
std::unique_ptr<TQlXmlTag> TQlXmlTag::CreateCData(WideString Text) {
  return std::make_unique<TQlXmlTag>(xkCData, WideStringView(), std::move(Text));
}
std::unique_ptr<TQlXmlTag> TQlXmlTag::CreateWhiteSpace(WideString Text) {
  return std::make_unique<TQlXmlTag>(xkWhiteSpace, WideStringView(), std::move(Text));
}
std::unique_ptr<TQlXmlTag> TQlXmlTag::CreateComment(WideString Text) {
  return std::make_unique<TQlXmlTag>(xkComment, WideStringView(), std::move(Text));
}
std::unique_ptr<TQlXmlTag> TQlXmlTag::CreateScript(WideString Text) {
  return std::make_unique<TQlXmlTag>(xkScript, WideStringView(), std::move(Text));
}
std::unique_ptr<TQlXmlTag> TQlXmlTag::CreateProcessingInstruction(WideString Text) {
  return std::make_unique<TQlXmlTag>(xkProcessingInstruction, WideStringView(), std::move(Text));
}

std::unique_ptr<TQlXmlTag> TQlXmlTag::CreateText(WideString Text, TQlXmlOptions Options) {
  auto T = std::make_unique<TQlXmlTag>(xkText, WideStringView(), WideString());
  if (Options & xoSplitWhiteSpace) {
    size_t B = 0, E = Text.size();
    while (B < E && IsXmlSpace(Text[B])) ++B;
    while (E > B && IsXmlSpace(Text[E - 1])) --E;
    if (B > 0 || E < Text.size()) {
      if (Options & xoPreserveWhiteSpace) {
        T->SetLeadingSpace(WideStringView(Text).substr(0, B));
        T->SetTrailingSpace(WideStringView(Text).substr(E));
      }
      Text = Text.substr(B, E - B);
    }
  }
  T->FText = std::move(Text);
  return T;
}

void TQlXmlTag::Changed() {
  if (Kind == xkEmptyElement) {
    Kind = xkElement;
    SetSpaceAfterName({});
  }
}

TQlXmlAttribute* TQlXmlTag::AddAttribute(std::unique_ptr<TQlXmlAttribute> Attribute, bool AtFront) {
  Attribute->SetOwner(this);
  return FAttributes.Insert(std::move(Attribute), AtFront ? 0 : -1);
}

TQlXmlTag* TQlXmlTag::GetChild(int Index) const {
  if (Index < 0 || Index >= GetChildCount()) ListIndexError(Index);
  return FChildren[static_cast<size_t>(Index)].get();
}

void TQlXmlTag::DeleteChild(int Index) {
  if (Index < 0 || Index >= GetChildCount()) ListIndexError(Index);
  FChildren.erase(FChildren.begin() + Index);
}

namespace {
bool CountsOccurrence(TQlXmlTagKind K) { return K == xkElement || K == xkEmptyElement || K == xkText; }
bool SameOccurrenceClass(TQlXmlTagKind A, TQlXmlTagKind B) {
  const bool EA = A == xkElement || A == xkEmptyElement, EB = B == xkElement || B == xkEmptyElement;
  return A == B || (EA && EB);
}
}  // namespace

int32_t TQlXmlTag::NextOccurrence(const TQlXmlTag& Child, size_t Before) const {
  if (!CountsOccurrence(Child.Kind)) return 0;
  const WideString& Name = Child.Name();
  for (size_t I = std::min(Before, FChildren.size()); I-- > 0;) {
    const TQlXmlTag& S = *FChildren[I];
    if (SameOccurrenceClass(S.Kind, Child.Kind) && S.Name() == Name) return S.Occurrence + 1;
  }
  return 0;
}

TQlXmlTag* TQlXmlTag::AddChildAt(std::unique_ptr<TQlXmlTag> Child, int Index) {
  TQlXmlTag* C = Child.get();
  const bool Append = Index < 0 || Index >= GetChildCount();
  C->Occurrence = NextOccurrence(*C, Append ? FChildren.size() : static_cast<size_t>(Index));
  C->SetOwner(this);
  if (Append)
    FChildren.push_back(std::move(Child));
  else
    FChildren.insert(FChildren.begin() + Index, std::move(Child));
  return C;
}

TQlXmlTag* TQlXmlTag::AddChild(WideStringView Name) { return AddChildAt(CreateNamed(Name), -1); }

TQlXmlTag* TQlXmlTag::AddChildOrFree(std::unique_ptr<TQlXmlTag> Child, bool FreeIfEmpty) {
  if (FreeIfEmpty && Child->IsEmpty()) return nullptr;
  return AddChildAt(std::move(Child), -1);
}

TQlXmlTag* TQlXmlTag::AddChildBeforeSpace(std::unique_ptr<TQlXmlTag> Child) {
  if (!FChildren.empty() && FChildren.back()->Kind == xkWhiteSpace)
    return AddChildAt(std::move(Child), GetChildCount() - 1);
  return AddChildAt(std::move(Child), -1);
}

const TQlXmlTag* TQlXmlTag::FindChild(WideStringView Name, int AOccurrence,
                                      std::optional<WideStringView> Lang) const {
  if (Name.empty()) return this;
  for (const auto& C : FChildren) {
    if (WideStringView(C->Name()) != Name) continue;
    if (AOccurrence != -1 && C->Occurrence != AOccurrence) continue;
    if (Lang && WideStringView(C->GetLang()) != *Lang) continue;
    return C.get();
  }
  return nullptr;
}

TQlXmlTag* TQlXmlTag::FindChild(WideStringView Name, int AOccurrence, std::optional<WideStringView> Lang) {
  return const_cast<TQlXmlTag*>(static_cast<const TQlXmlTag*>(this)->FindChild(Name, AOccurrence, Lang));
}

WideString TQlXmlTag::ReadChildText(WideStringView Name, WideStringView Default) const {
  const TQlXmlTag* C = FindChild(Name);
  return C ? C->FText : WideString(Default);
}

AnsiString TQlXmlTag::ReadChildAnsiText(WideStringView Name, std::string_view Default) const {
  const TQlXmlTag* C = FindChild(Name);
  return C ? WideToAnsi(C->FText, 0) : AnsiString(Default);
}

WideChar TQlXmlTag::ReadChildChar(WideStringView Name, WideChar Default) const {
  const TQlXmlTag* C = FindChild(Name);
  return C && !C->FText.empty() ? C->FText[0] : Default;
}

int64_t TQlXmlTag::ReadChildInt64(WideStringView Name, int64_t Default) const {
  const TQlXmlTag* C = FindChild(Name);
  int64_t V;
  return C && TryParseInt64(C->FText, V) ? V : Default;
}

bool TQlXmlTag::ReadChildBoolean(WideStringView Name, bool Default) const {
  const TQlXmlTag* C = FindChild(Name);
  if (!C) return Default;
  if (C->FText == u"1") return true;
  if (C->FText == u"0") return false;
  return Default;
}

int64_t TQlXmlTag::ReadInt64(int64_t Default) const {
  int64_t V;
  return TryParseInt64(FText, V) ? V : Default;
}

std::vector<uint8_t> TQlXmlTag::ReadChildHexData(WideStringView Name) const {
  const TQlXmlTag* C = FindChild(Name);
  return C ? C->GetHexData() : std::vector<uint8_t>();
}

AnsiString TQlXmlTag::ReadBinaryString() const {
  const std::vector<uint8_t> Bytes = GetHexData();
  return AnsiString(Bytes.begin(), Bytes.end());
}

void TQlXmlTag::WriteChildText(WideStringView Name, WideStringView Text, bool OmitDefault, WideStringView Default) {
  if (OmitDefault && Text == Default) return;
  if (TQlXmlTag* C = FindChild(Name))
    C->SetItemText(Text);
  else
    AddChildAt(CreateNamed(Name, WideString(Text)), -1);
}

WideString TQlXmlTag::GetTextWithoutWhitespace() const {
  WideString R;
  R.reserve(FText.size());
  for (WideChar C : FText)
    if (!IsXmlSpace(C)) R += C;
  return R;
}

void TQlXmlTag::Assign(const TQlObject& Source) {
  TQlXmlItem::Assign(Source);
  const auto* S = dynamic_cast<const TQlXmlTag*>(&Source);
  if (!S || S == this) return;
  Kind = S->Kind;
  Enabled = S->Enabled;
  HasTextChild = S->HasTextChild;
  Ordinal = S->Ordinal;
  Occurrence = S->Occurrence;
  FAttributes.Assign(S->FAttributes);
  for (auto& A : FAttributes.FItems) A->SetOwner(this);
  // Copies of the children, level by level, without recursion.
  std::vector<std::pair<const TQlXmlTag*, TQlXmlTag*>> Work{{S, this}};
  while (!Work.empty()) {
    auto [From, To] = Work.back();
    Work.pop_back();
    const size_t Count = From->FChildren.size();  // a tag assigned from itself copies once
    To->FChildren.reserve(To->FChildren.size() + Count);
    for (size_t I = 0; I < Count; ++I) {
      const TQlXmlTag& FC = *From->FChildren[I];
      auto Copy = std::make_unique<TQlXmlTag>();
      Copy->TQlXmlItem::Assign(FC);
      Copy->Kind = FC.Kind;
      Copy->Enabled = FC.Enabled;
      Copy->HasTextChild = FC.HasTextChild;
      Copy->Ordinal = FC.Ordinal;
      Copy->Occurrence = FC.Occurrence;
      Copy->FAttributes.Assign(FC.FAttributes);
      for (auto& A : Copy->FAttributes.FItems) A->SetOwner(Copy.get());
      Copy->SetOwner(To);
      TQlXmlTag* C = Copy.get();
      To->FChildren.push_back(std::move(Copy));
      if (!FC.FChildren.empty()) Work.push_back({&FC, C});
    }
  }
}

}  // namespace ql
