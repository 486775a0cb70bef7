// Nodes of the XML document: structure, names, values, attributes and typed access.
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "CommonLib/QlCore/converter_strings.h"
#include "CommonLib/QlCore/native_xml.h"
#include "CommonLib/QlCore/native_xml_internal.h"
#include "CommonLib/QlCore/number_text.h"
#include "core/file_utils.h"
#include "core/format.h"
#include "core/str_utils.h"

namespace ql {

using namespace xmldoc_detail;

namespace xmldoc_detail {

// The result is a view into Text and lives no longer than it. Text of blanks alone gives an empty
// view.
WideStringView TrimBlanks(WideStringView Text) {
  size_t B = 0, E = Text.size();
  while (B < E && IsXmlBlank(Text[B])) ++B;
  while (E > B && IsXmlBlank(Text[E - 1])) --E;
  return Text.substr(B, E - B);
}

// Orders by the first unit that differs after folding; if there is none, the shorter text comes
// first. "ab" and "ABC" give -1, "b" and "A" give 1.
int CompareTextFold(WideStringView A, WideStringView B) {
  const size_t N = std::min(A.size(), B.size());
  for (size_t I = 0; I < N; ++I) {
    const UChar32 CA = u_foldCase(A[I], U_FOLD_CASE_DEFAULT);
    const UChar32 CB = u_foldCase(B[I], U_FOLD_CASE_DEFAULT);
    if (CA != CB) return CA < CB ? -1 : 1;
  }
  return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
}

// Folding works unit by unit and never changes the length, so texts of different length can be
// told apart without comparing them.
bool SameTextFold(WideStringView A, WideStringView B) { return A.size() == B.size() && CompareTextFold(A, B) == 0; }

const TNativeXml& SettingsOf(const TXmlNode& Node) {
  if (Node.GetDocument()) return *Node.GetDocument();
  // Built on first use and shared by all nodes without a document. Its constructor creates nodes
  // that do have a document, so they do not come back to this line while it is being built.
  static const TNativeXml Defaults;
  return Defaults;
}

WideString IndentOf(const TXmlNode& Node) {
  const TNativeXml& Settings = SettingsOf(Node);
  WideString Result;
  if (Settings.LineBreak == xlbCompact) return Result;
  // A top node has level 0 and gets no indentation; its children get IndentText once. A node
  // without a parent has level -1 and gets none either.
  for (int I = Node.GetLevel(); I > 0; --I) Result += Settings.IndentText;
  return Result;
}

}  // namespace xmldoc_detail

namespace {

// Name part of an attribute entry ("" without "="), and whether it has one.
bool EntryName(WideStringView Entry, WideStringView& Name) {
  // The first "=" ends the name, so one inside the value does no harm. Name is left as it was when
  // the result is false.
  const size_t Eq = Entry.find(u'=');
  if (Eq == WideStringView::npos) return false;
  Name = Entry.substr(0, Eq);
  return true;
}

// Puts nothing around the value: QuotedValue must bring its own quotation marks, as GetAttribute
// takes off the first and last unit.
WideString MakeEntry(WideStringView Name, WideStringView QuotedValue) {
  WideString Entry(Name);
  Entry.push_back(u'=');
  Entry.append(QuotedValue);
  return Entry;
}

// The strict conversion behind the Boolean readers: first letter F/N false, T/Y true.
bool TryTextToBool(WideStringView Text, bool& Value) {
  // Only the first letter counts, so "Yes", "y" and "true" are alike. Digits are not recognized:
  // for "1" or "0" the readers return their default.
  if (Text.empty()) return false;
  switch (Text[0]) {
    case u'F': case u'f': case u'N': case u'n': Value = false; return true;
    case u'T': case u't': case u'Y': case u'y': Value = true; return true;
    default: return false;
  }
}

const char16_t* BoolText(bool Value) { return Value ? u"True" : u"False"; }

// Copy(Text, Index, Count) with a 1-based index, clipped to the text.
WideStringView Mid(WideStringView Text, size_t Index, size_t Count) {
  if (Index < 1 || Index > Text.size()) return {};
  return Text.substr(Index - 1, Count);
}

bool TryDigits(WideStringView Text, int& Value) {
  int32_t V = 0;
  if (!TryReadInteger(Text, V)) return false;
  Value = V;
  return true;
}

bool TryXmlTextToDateTime(WideStringView Text, TDateTime& Value) {
  int Year, Month, Day, Hour = 0, Minute = 0, Second = 0, Milli = 0;
  // Fields are found by position, as in 2024-03-05T14:07:09.250Z: year at 1, month at 6, day at 9,
  // hour at 12, minute at 15, second at 18, milliseconds at 21. The separators are not looked at.
  if (!TryDigits(Mid(Text, 1, 4), Year) || !TryDigits(Mid(Text, 6, 2), Month) || !TryDigits(Mid(Text, 9, 2), Day))
    return false;
  if (Text.size() > 16) {
    // Once a time is present, hour and minute must be readable, while seconds and milliseconds
    // fall back to 0.
    if (!TryDigits(Mid(Text, 12, 2), Hour) || !TryDigits(Mid(Text, 15, 2), Minute)) return false;
    if (!TryDigits(Mid(Text, 18, 2), Second)) Second = 0;
    if (!TryDigits(Mid(Text, 21, 3), Milli)) Milli = 0;
  }
  return TryEncodeDateTime(Year, Month, Day, Hour, Minute, Second, Milli, Value);
}

WideString DateTimeToXmlText(TDateTime Value) {
  int Y, M, D, H, N, S, Z;
  DecodeDateTime(Value, Y, M, D, H, N, S, Z);
  // Midnight is written as the date alone; TryXmlTextToDateTime gives a text without a time the
  // hour 0, so the value comes back the same.
  if (H == 0 && N == 0 && S == 0 && Z == 0) return Format(u"%.4d-%.2d-%.2d", {Y, M, D});
  return Format(u"%.4d-%.2d-%.2dT%.2d:%.2d:%.2d.%.3dZ", {Y, M, D, H, N, S, Z});
}

// The number form of the float setters: Digits significant digits, trailing zeros of the
// fraction dropped, exponent form only for very small or very large numbers.
WideString FloatToXmlText(double Value, int Digits, bool UseExponent) {
  // The range also keeps the printed form well within Buffer.
  if (Digits < 1 || Digits > 9) throw ENativeXmlError(res::SSignificantDigits);
  // Zero has no leading digit to scale by and leaves early; -0.0 compares equal to 0 and is
  // written without a sign.
  if (Value == 0) return u"0";
  if (std::isnan(Value)) return u"NAN";
  WideString Result;
  if (Value < 0) {
    Result = u"-";
    Value = -Value;
  }
  if (std::isinf(Value)) return Result + u"INF";
  char Buffer[64];
  // One digit stands before the point, so Digits - 1 follow it. 1234.5 with 6 digits prints as
  // 1.23450e+03.
  std::snprintf(Buffer, sizeof Buffer, "%.*e", Digits - 1, Value);
  // "d.ddddde+XX": the digits and the place of the decimal point.
  std::string Mantissa;
  const char* P = Buffer;
  // Only digits are taken, so it does not matter which decimal separator the C locale prints.
  for (; *P && *P != 'e'; ++P)
    if (*P >= '0' && *P <= '9') Mantissa.push_back(*P);
  // Point is the number of digits before the decimal point, one more than the exponent: 4 for
  // 1234.5, 0 for 0.5, -1 for 0.012.
  const int Point = (*P == 'e' ? std::atoi(P + 1) : 0) + 1;
  // Zeros are dropped only while they belong to the fraction. 123450 with Point 4 becomes 12345
  // and then "1234.5"; 150000 with Point 4 stops at 1500, as further zeros are part of the whole
  // number.
  while (Mantissa.size() > 1 && Mantissa.back() == '0' && Point < static_cast<int>(Mantissa.size()))
    Mantissa.pop_back();
  const int D = static_cast<int>(Mantissa.size());
  std::string Text;
  // 0.00012345 has Point -3 and is written as 1.2345E-4, while 0.012 with Point -1 keeps the plain
  // form.
  if (UseExponent && (Point < -1 || Point > D + 2)) {
    Text = Mantissa.substr(0, 1);
    if (D > 1) Text += "." + Mantissa.substr(1);
    Text += "E" + std::to_string(Point - 1);
  } else if (Point <= 0) {
    // No zero is written before the point: 0.5 gives ".5" and 0.012 gives ".012".
    Text = "." + std::string(static_cast<size_t>(-Point), '0') + Mantissa;
  } else if (Point >= D) {
    Text = Mantissa + std::string(static_cast<size_t>(Point - D), '0');
  } else {
    Text = Mantissa.substr(0, static_cast<size_t>(Point)) + "." + Mantissa.substr(static_cast<size_t>(Point));
  }
  return Result + AsciiToWide(Text);
}

WideString HexText(uint32_t Value, int Digits) {
  static const char16_t kHex[] = u"0123456789ABCDEF";
  WideString Digs;
  // The test comes last so that 0 still yields one digit. Digits is a minimum: 255 with 4 digits
  // becomes $00FF, and longer numbers are not cut.
  do {
    Digs.insert(Digs.begin(), kHex[Value & 0xF]);
    Value >>= 4;
  } while (Value != 0);
  if (static_cast<int>(Digs.size()) < Digits) Digs.insert(0, static_cast<size_t>(Digits) - Digs.size(), u'0');
  return u"$" + Digs;
}

// Removes the line breaks and indentation that WriteBinary puts into the text, so that lengths can
// be computed from the digits alone.
WideString WithoutBlanks(WideStringView Text) {
  WideString Result;
  Result.reserve(Text.size());
  for (WideChar C : Text)
    if (!IsXmlBlank(C)) Result.push_back(C);
  return Result;
}

int HexNibble(WideChar C) {
  if (C >= u'0' && C <= u'9') return C - u'0';
  if (C >= u'A' && C <= u'F') return C - u'A' + 10;
  if (C >= u'a' && C <= u'f') return C - u'a' + 10;
  return -1;
}

}  // namespace

// ---- TXmlNodeList ---------------------------------------------------------------------------

TXmlNode* TXmlNodeList::Items(int Index) const {
  // An index out of range gives null, not an error. FindChild builds on this by passing on the -1
  // of a failed search.
  if (Index < 0 || Index >= Count()) return nullptr;
  return FItems[static_cast<size_t>(Index)].get();
}

// ---- Structure ------------------------------------------------------------------------------

TXmlNode::TXmlNode(TNativeXml* Document) : FDocument(Document) {}

TXmlNode::~TXmlNode() = default;

std::unique_ptr<TXmlNode> TXmlNode::CreateNamed(TNativeXml* Document, WideStringView Name) {
  auto Node = std::make_unique<TXmlNode>(Document);
  Node->SetName(Name);
  return Node;
}

// Value is UTF-8 plain text; it is converted and escaped on its way into the node.
std::unique_ptr<TXmlNode> TXmlNode::CreateNamedValue(TNativeXml* Document, WideStringView Name, std::string_view Value) {
  auto Node = CreateNamed(Document, Name);
  Node->SetValueUtf8(Value);
  return Node;
}

std::unique_ptr<TXmlNode> TXmlNode::CreateKind(TNativeXml* Document, TXmlNodeKind Kind) {
  auto Node = std::make_unique<TXmlNode>(Document);
  Node->FNodeKind = Kind;
  return Node;
}

void TXmlNode::Assign(const TXmlNode& Source) {
  if (&Source == this) return;
  // Copy first: Source may lie inside this node's own subtree, which ClearNode frees.
  auto Copy = std::make_unique<TXmlNode>(FDocument);
  Copy->FNodeKind = Source.FNodeKind;
  Copy->FName = Source.FName;
  Copy->UserData = Source.UserData;
  Copy->FValue = Source.FValue;
  Copy->FAttributes = Source.FAttributes;
  for (int I = 0; I < Source.GetChildCount(); ++I) {
    auto Child = std::make_unique<TXmlNode>(FDocument);
    Child->Assign(*Source.GetChild(I));
    Copy->AppendChild(std::move(Child));
  }
  ClearNode();
  FNodeKind = Copy->FNodeKind;
  FName = std::move(Copy->FName);
  UserData = Copy->UserData;
  FValue = std::move(Copy->FValue);
  FAttributes = std::move(Copy->FAttributes);
  FChildren = std::move(Copy->FChildren);
  // The children still point to Copy as their parent, which is destroyed at the end of this
  // method.
  if (FChildren)
    for (auto& Child : FChildren->FItems) Child->FParent = this;
}

// Copies the container of the top nodes, so this node receives the declaration, root and other top
// nodes of Source as its children.
void TXmlNode::Assign(const TNativeXml& Source) { Assign(Source.GetTopNodes()); }

int TXmlNode::GetChildCount() const { return FChildren ? FChildren->Count() : 0; }

TXmlNode* TXmlNode::GetChild(int Index) const { return FChildren ? FChildren->Items(Index) : nullptr; }

// The whole subtree must agree on its document, because each node takes its settings from its own
// pointer.
void TXmlNode::SetDocumentDeep(TNativeXml* Document) {
  FDocument = Document;
  if (FChildren)
    for (auto& Child : FChildren->FItems) Child->SetDocumentDeep(Document);
}

// Takes ownership and returns the index of the new child, or -1 for null. The child and all below
// it change over to this node's document. The node's address stays the same, so pointers taken
// earlier remain valid.
int TXmlNode::AppendChild(std::unique_ptr<TXmlNode> Node) {
  if (!Node) return -1;
  Node->FParent = this;
  Node->SetDocumentDeep(FDocument);
  if (!FChildren) FChildren = std::make_unique<TXmlNodeList>();
  FChildren->FItems.push_back(std::move(Node));
  return FChildren->Count() - 1;
}

// Node is passed by reference so that a refused call leaves it with the caller; it is moved from
// only on success. An Index equal to the number of children appends.
bool TXmlNode::InsertChild(int Index, std::unique_ptr<TXmlNode>& Node) {
  if (!Node || Index < 0 || Index > GetChildCount()) return false;
  Node->FParent = this;
  if (!FChildren) FChildren = std::make_unique<TXmlNodeList>();
  FChildren->FItems.insert(FChildren->FItems.begin() + Index, std::move(Node));
  return true;
}

TXmlNode* TXmlNode::NewChild(WideStringView Name) {
  auto Node = std::make_unique<TXmlNode>(FDocument);
  Node->SetName(Name);
  TXmlNode* Result = Node.get();
  AppendChild(std::move(Node));
  return Result;
}

TXmlNode* TXmlNode::NewChildAt(int Index, WideStringView Name) {
  // Checked before the node is built, with the same limits as in InsertChild, so the insertion
  // below is not refused and Result stays owned by the tree.
  if (Index < 0 || Index > GetChildCount()) return nullptr;
  std::unique_ptr<TXmlNode> Node = std::make_unique<TXmlNode>(FDocument);
  Node->SetName(Name);
  TXmlNode* Result = Node.get();
  InsertChild(Index, Node);
  return Result;
}

// Names are compared exactly, with regard to case, unlike those of attributes. A negative Start
// searches from the first child.
int TXmlNode::IndexOfChildFrom(WideStringView Name, int Start) const {
  for (int I = std::max(Start, 0); I < GetChildCount(); ++I)
    if (GetChild(I)->FName == Name) return I;
  return -1;
}

int TXmlNode::IndexOfChild(WideStringView Name) const { return IndexOfChildFrom(Name, 0); }

TXmlNode* TXmlNode::FindChild(WideStringView Name) const { return GetChild(IndexOfChild(Name)); }

// Returns the first child of that name or appends a new one, so repeated calls of the setters
// change the same child. The result is owned by this node.
TXmlNode* TXmlNode::FindOrNewChild(WideStringView Name) {
  TXmlNode* Node = FindChild(Name);
  return Node ? Node : NewChild(Name);
}

TXmlNode* TXmlNode::FirstChildOfKind(TXmlNodeKind Kind) const {
  for (int I = 0; I < GetChildCount(); ++I)
    if (GetChild(I)->FNodeKind == Kind) return GetChild(I);
  return nullptr;
}

// Frees the child with its subtree; ExtractChild is the way to keep it. An index out of range does
// nothing.
void TXmlNode::DeleteChild(int Index) {
  if (Index < 0 || Index >= GetChildCount()) return;
  FChildren->FItems.erase(FChildren->FItems.begin() + Index);
}

// Hands the child over to the caller without freeing it. Its parent is cleared, but it keeps its
// document pointer, so the document must outlive it or be replaced when it is appended elsewhere.
std::unique_ptr<TXmlNode> TXmlNode::ExtractChild(TXmlNode* Node) {
  if (!FChildren || !Node) return nullptr;
  auto& Items = FChildren->FItems;
  for (auto It = Items.begin(); It != Items.end(); ++It) {
    if (It->get() == Node) {
      std::unique_ptr<TXmlNode> Result = std::move(*It);
      Items.erase(It);
      Result->FParent = nullptr;
      return Result;
    }
  }
  return nullptr;
}

// Looks among the direct children only and frees the node if found; the pointer passed in must not
// be used after that.
void TXmlNode::RemoveNode(TXmlNode* Node) {
  for (int I = 0; I < GetChildCount(); ++I)
    if (GetChild(I) == Node) return DeleteChild(I);
}

// The caller becomes the owner; if the result is dropped, the node is destroyed. Null means that
// it had no parent.
std::unique_ptr<TXmlNode> TXmlNode::Remove() { return FParent ? FParent->ExtractChild(this) : nullptr; }

void TXmlNode::ClearChildren() {
  FChildren.reset();
  FChildSource.reset();
}

void TXmlNode::SetChildSource(std::unique_ptr<TXmlChildSource> Source) { FChildSource = std::move(Source); }

// The swap gives the memory back as well, which clear() need not do.
void TXmlNode::ClearAttributes() { WideString().swap(FAttributes); }

// Kind, UserData, parent and document stay as they are.
void TXmlNode::ClearNode() {
  FName.clear();
  FValue.clear();
  ClearAttributes();
  ClearChildren();
}

int TXmlNode::GetLevel() const {
  // Counts ancestors, starting at -1 to make up for the document's container node: a top node has
  // level 0 and its children level 1.
  int Level = -1;
  for (const TXmlNode* P = FParent; P; P = P->FParent) ++Level;
  return Level;
}

bool TXmlNode::IsBlank() const { return FValue.empty() && GetChildCount() == 0 && GetAttributeCount() == 0; }

// The kind plays no part here. The reader uses this test to find the nodes for which nothing was
// read.
bool TXmlNode::IsEmptyNode() const { return FName.empty() && IsBlank(); }

// ---- Name and value -------------------------------------------------------------------------

void TXmlNode::SetName(WideStringView Name) {
  if (Name == FName) return;
  // Blanks are refused because the parser splits a tag at them. The check comes before the
  // assignment, so a refused name leaves the old one. Other characters are not checked.
  for (WideChar C : Name)
    if (IsXmlBlank(C)) throw ENativeXmlError(Format(res::SIllegalNodeName, {Name}));
  FName = Name;
}

// FValue holds the escaped form, as it stands in the file; GetValue and SetValue convert between
// that and plain text.
WideString TXmlNode::GetValue() const { return UnescapeXml(FValue); }

void TXmlNode::SetValue(WideStringView Text) { FValue = EscapeXml(Text); }

std::string TXmlNode::GetValueUtf8() const { return WideToUtf8(GetValue()); }

void TXmlNode::SetValueUtf8(std::string_view Text) { SetValue(Utf8ToWide(Text)); }

// ---- Attributes -----------------------------------------------------------------------------

namespace {

// Header and text of one packed entry.
WideString PackedEntry(WideStringView Entry) {
  if (Entry.size() > 0xFFFFFFFFu) throw std::length_error("XML attribute too long");
  WideString Result;
  Result.reserve(kEntryHeader + Entry.size());
  // For a length of 70000 the high half is 1 and the low half 4464, as 65536 + 4464 = 70000.
  Result.push_back(WideChar(Entry.size() >> 16));
  Result.push_back(WideChar(Entry.size() & 0xFFFF));
  Result.append(Entry);
  return Result;
}

}  // namespace

// Entries differ in length, so finding one means walking over those before it. A negative index
// gives npos, which lets callers pass on the -1 of IndexOfAttribute directly.
size_t TXmlNode::AttributeOffset(int Index) const {
  if (Index < 0) return WideString::npos;
  size_t Offset = 0;
  for (; Offset < FAttributes.size() && Index > 0; --Index)
    Offset += kEntryHeader + EntryLength(FAttributes, Offset);
  return Offset < FAttributes.size() ? Offset : WideString::npos;
}

// A view into FAttributes, valid only until the attributes change.
WideStringView TXmlNode::AttributeEntry(int Index) const {
  const size_t Offset = AttributeOffset(Index);
  if (Offset == WideString::npos) return {};
  return WideStringView(FAttributes).substr(Offset + kEntryHeader, EntryLength(FAttributes, Offset));
}

void TXmlNode::InsertAttributeEntry(WideStringView Entry) {
  if (SettingsOf(*this).SortedAttributes) {
    // The same binary search as over a list of entries, so that the place is the same also
    // for entries that were added unsorted.
    std::vector<std::pair<size_t, WideStringView>> List;
    for (size_t Offset = 0; Offset < FAttributes.size();) {
      const size_t Length = EntryLength(FAttributes, Offset);
      List.emplace_back(Offset, WideStringView(FAttributes).substr(Offset + kEntryHeader, Length));
      Offset += kEntryHeader + Length;
    }
    auto Pos = std::lower_bound(List.begin(), List.end(), Entry, [](const auto& A, WideStringView B) {
      // The whole entry is compared, value included, so entries with the same name are ordered by
      // their values. An equal entry goes before the one present.
      return CompareTextFold(A.second, B) < 0;
    });
    // The stored offset is that of the header, so the new entry lands between two entries and not
    // inside one.
    const size_t At = Pos == List.end() ? FAttributes.size() : Pos->first;
    FAttributes.insert(At, PackedEntry(Entry));
  } else {
    // Entry must not be a view into FAttributes, since the appending below may move its memory.
    if (Entry.size() > 0xFFFFFFFFu) throw std::length_error("XML attribute too long");
    FAttributes.push_back(WideChar(Entry.size() >> 16));
    FAttributes.push_back(WideChar(Entry.size() & 0xFFFF));
    FAttributes.append(Entry);
  }
}

// Adds an entry without looking for one of the same name; SetAttribute is the one that replaces.
void TXmlNode::AddAttribute(WideStringView Name, WideStringView Value) {
  if (SettingsOf(*this).SortedAttributes) {
    InsertAttributeEntry(MakeEntry(Name, u"\"" + EscapeXml(Value) + u"\""));
    return;
  }
  // Built in place behind the other entries.
  const size_t Header = FAttributes.size();
  try {
    FAttributes.reserve(Header + kEntryHeader + Name.size() + Value.size() + 3);
    // Two units are held free for the length, which is known only after escaping. For id="7" it is
    // 6, and the entry takes 8 units in all.
    FAttributes.append(kEntryHeader, u'\0');
    FAttributes.append(Name);
    FAttributes.append(u"=\"");
    AppendEscapedXml(FAttributes, Value);
    FAttributes.push_back(u'"');
    const size_t Length = FAttributes.size() - Header - kEntryHeader;
    if (Length > 0xFFFFFFFFu) throw std::length_error("XML attribute too long");
    FAttributes[Header] = WideChar(Length >> 16);
    FAttributes[Header + 1] = WideChar(Length & 0xFFFF);
  } catch (...) {
    // Without this a half-written entry with a length of 0 would stay behind, and the walks over
    // the entries would take its text for headers.
    FAttributes.resize(Header);
    throw;
  }
}

int TXmlNode::GetAttributeCount() const {
  int Count = 0;
  for (size_t Offset = 0; Offset < FAttributes.size(); ++Count) Offset += kEntryHeader + EntryLength(FAttributes, Offset);
  return Count;
}

int TXmlNode::IndexOfAttribute(WideStringView Name) const {
  int Index = 0;
  for (size_t Offset = 0; Offset < FAttributes.size(); ++Index) {
    const size_t Length = EntryLength(FAttributes, Offset);
    WideStringView EntryNameText;
    // An entry without "=" is not found by name but still counts, so the result fits
    // AttributeOffset and the other index-based methods.
    if (EntryName(WideStringView(FAttributes).substr(Offset + kEntryHeader, Length), EntryNameText) &&
        SameTextFold(EntryNameText, Name))
      return Index;
    Offset += kEntryHeader + Length;
  }
  return -1;
}

bool TXmlNode::HasAttribute(WideStringView Name) const { return IndexOfAttribute(Name) >= 0; }

WideString TXmlNode::GetAttribute(WideStringView Name) const {
  const int Index = IndexOfAttribute(Name);
  // A missing attribute and an empty one give the same result; HasAttribute tells them apart.
  if (Index < 0) return {};
  const WideStringView Entry = AttributeEntry(Index);
  // The value is what follows the first "=", less the quotation mark at each end; it is unescaped
  // only after these are off.
  const WideStringView Quoted = Entry.substr(Entry.find(u'=') + 1);
  if (Quoted.size() < 2) return {};
  return UnescapeXml(Quoted.substr(1, Quoted.size() - 2));
}

WideString TXmlNode::GetAttributeName(int Index) const {
  if (AttributeOffset(Index) == WideString::npos) return {};
  WideStringView Name;
  return EntryName(AttributeEntry(Index), Name) ? WideString(Name) : WideString();
}

WideString TXmlNode::GetAttributePair(int Index) const { return WideString(AttributeEntry(Index)); }

void TXmlNode::SetAttribute(WideStringView Name, WideStringView Value) {
  // Built completely before FAttributes is touched. An existing entry is replaced where it stands,
  // so the order of attributes is kept.
  const WideString Entry = MakeEntry(Name, QuoteValue(EscapeXml(Value)));
  const size_t Offset = AttributeOffset(IndexOfAttribute(Name));
  if (Offset == WideString::npos)
    InsertAttributeEntry(Entry);
  else
    FAttributes.replace(Offset, kEntryHeader + EntryLength(FAttributes, Offset), PackedEntry(Entry));
}

void TXmlNode::SetAttributeAt(int Index, WideStringView Value) {
  const size_t Offset = AttributeOffset(Index);
  if (Offset == WideString::npos) return;
  const WideStringView Entry = AttributeEntry(Index);
  WideStringView Name;
  // An entry without "=" is taken as a name as a whole and gets its value now.
  if (!EntryName(Entry, Name)) Name = Entry;
  // Name still points into FAttributes, so the new entry must be a string of its own before the
  // replacement below.
  const WideString NewEntry = MakeEntry(Name, QuoteValue(EscapeXml(Value)));
  FAttributes.replace(Offset, kEntryHeader + EntryLength(FAttributes, Offset), PackedEntry(NewEntry));
}

WideString TXmlNode::GetAttributeText() const {
  WideString Result;
  for (size_t Offset = 0; Offset < FAttributes.size();) {
    const size_t Length = EntryLength(FAttributes, Offset);
    // The blank before an entry lets a caller append the result directly to the tag name; without
    // attributes nothing is added but a possible slash.
    Result.push_back(u' ');
    Result.append(FAttributes, Offset + kEntryHeader, Length);
    Offset += kEntryHeader + Length;
  }
  if (IsSelfClosing()) Result.push_back(u'/');
  return Result;
}

// ---- Typed access ---------------------------------------------------------------------------

bool TXmlNode::StoresValue(bool IsDefault) const { return !(IsDefault && FDocument && !FDocument->StoreDefaults); }

bool TXmlNode::AttributeAsBool(WideStringView Name, bool Default) const {
  bool Value;
  return TryTextToBool(GetAttribute(Name), Value) ? Value : Default;
}

// The default stands in for a missing attribute as well as for one that cannot be read as a
// number.
int32_t TXmlNode::AttributeAsInteger(WideStringView Name, int32_t Default) const {
  int32_t Value;
  return TryReadInteger(GetAttribute(Name), Value) ? Value : Default;
}

int64_t TXmlNode::AttributeAsInt64(WideStringView Name, int64_t Default) const {
  int64_t Value;
  return TryReadInt64(GetAttribute(Name), Value) ? Value : Default;
}

WideString TXmlNode::AttributeAsString(WideStringView Name, WideStringView Default) const {
  WideString Value = GetAttribute(Name);
  // An attribute that is present but empty also gives the default, whereas ChildAsString returns
  // the empty value of an existing child.
  return Value.empty() ? WideString(Default) : Value;
}

bool TXmlNode::ToBool(bool Default) const {
  bool Value;
  return TryTextToBool(GetValue(), Value) ? Value : Default;
}

int32_t TXmlNode::ToInteger(int32_t Default) const {
  int32_t Value;
  return TryReadInteger(GetValue(), Value) ? Value : Default;
}

int64_t TXmlNode::ToInt64(int64_t Default) const {
  int64_t Value;
  return TryReadInt64(GetValue(), Value) ? Value : Default;
}

double TXmlNode::ToFloat(double Default) const {
  WideString Text = GetValue();
  // A decimal comma is accepted: "1,5" is read as 1.5.
  WideReplaceChar(Text, u',', u'.');
  try {
    return StrToFloatDot(WideStringView(Text));
  } catch (const EConvertError&) {
    return Default;
  }
}

TDateTime TXmlNode::ToDateTime(TDateTime Default) const {
  TDateTime Value;
  const WideString Text = GetValue();
  return !Text.empty() && TryXmlTextToDateTime(Text, Value) ? Value : Default;
}

bool TXmlNode::ChildAsBool(WideStringView Name, bool Default) const {
  const TXmlNode* Child = FindChild(Name);
  return Child ? Child->ToBool(Default) : Default;
}

int32_t TXmlNode::ChildAsInteger(WideStringView Name, int32_t Default) const {
  const TXmlNode* Child = FindChild(Name);
  return Child ? Child->ToInteger(Default) : Default;
}

int64_t TXmlNode::ChildAsInt64(WideStringView Name, int64_t Default) const {
  const TXmlNode* Child = FindChild(Name);
  return Child ? Child->ToInt64(Default) : Default;
}

double TXmlNode::ChildAsFloat(WideStringView Name, double Default) const {
  const TXmlNode* Child = FindChild(Name);
  return Child ? Child->ToFloat(Default) : Default;
}

WideString TXmlNode::ChildAsString(WideStringView Name, WideStringView Default) const {
  const TXmlNode* Child = FindChild(Name);
  return Child ? Child->GetValue() : WideString(Default);
}

TDateTime TXmlNode::ChildAsDateTime(WideStringView Name, TDateTime Default) const {
  const TXmlNode* Child = FindChild(Name);
  return Child ? Child->ToDateTime(Default) : Default;
}

TColor TXmlNode::ChildAsColor(WideStringView Name, TColor Default) const {
  const TXmlNode* Child = FindChild(Name);
  if (!Child) return Default;
  const WideString Text = Child->GetValue();
  int32_t Value;
  // Unlike the other readers, an unreadable value here does not fall back to the default, which
  // serves only for a missing child.
  if (TryReadInteger(Text, Value)) return Value;
  return StrToInt(WideStringView(Text));  // raises the conversion error
}

void TXmlNode::ChildAsFont(WideStringView Name, TXmlFont& Font) const {
  const TXmlNode* Child = FindChild(Name);
  if (!Child) {
    // Without the child the font is reset as a whole. If the child exists, each part missing in it
    // gets the default given below.
    Font = TXmlFont();
    return;
  }
  Font.Name = Child->ChildAsString(u"Name", u"Arial");
  Font.Color = Child->ChildAsColor(u"Color", clBlack);
  Font.Size = Child->ChildAsInteger(u"Size", 14);
  Font.Bold = Child->ChildAsBool(u"Bold", false);
  Font.Italic = Child->ChildAsBool(u"Italic", false);
  Font.Underline = Child->ChildAsBool(u"Underline", false);
  Font.Strikeout = Child->ChildAsBool(u"Strikeout", false);
}

void TXmlNode::ChildAsPen(WideStringView Name, TXmlPen& Pen) const {
  const TXmlNode* Child = FindChild(Name);
  if (!Child) {
    Pen = TXmlPen();
    return;
  }
  Pen.Color = Child->ChildAsColor(u"Color", clBlack);
  Pen.Mode = Child->ChildAsInteger(u"Mode", 4);
  Pen.Style = Child->ChildAsInteger(u"Style", 0);
  Pen.Width = Child->ChildAsInteger(u"Width", 1);
}

void TXmlNode::ChildAsBrush(WideStringView Name, TXmlBrush& Brush) const {
  const TXmlNode* Child = FindChild(Name);
  if (!Child) {
    Brush = TXmlBrush();
    return;
  }
  Brush.Color = Child->ChildAsColor(u"Color", clWhite);
  Brush.Style = Child->ChildAsInteger(u"Style", 0);
}

void TXmlNode::SetAttributeBool(WideStringView Name, bool Value, bool Default) {
  if (StoresValue(Value == Default)) SetAttribute(Name, BoolText(Value));
}

void TXmlNode::SetAttributeInteger(WideStringView Name, int32_t Value, int32_t Default) {
  if (StoresValue(Value == Default)) SetAttribute(Name, IntToWide(Value));
}

void TXmlNode::SetAttributeFloat(WideStringView Name, double Value, double Default) {
  // The comparison is exact. A NaN is equal to nothing, so it is stored even when the default is
  // NaN too.
  if (!StoresValue(Value == Default)) return;
  const TNativeXml& Settings = SettingsOf(*this);
  SetAttribute(Name, FloatToXmlText(Value, Settings.FloatDigits, Settings.FloatExponent));
}

void TXmlNode::SetAttributeString(WideStringView Name, WideStringView Value, WideStringView Default) {
  if (StoresValue(Value == Default)) SetAttribute(Name, Value);
}

void TXmlNode::SetChildBool(WideStringView Name, bool Value, bool Default) {
  if (StoresValue(Value == Default)) FindOrNewChild(Name)->SetValue(BoolText(Value));
}

void TXmlNode::SetChildInteger(WideStringView Name, int32_t Value, int32_t Default) {
  if (StoresValue(Value == Default)) FindOrNewChild(Name)->SetValue(IntToWide(Value));
}

void TXmlNode::SetChildInt64(WideStringView Name, int64_t Value, int64_t Default) {
  if (StoresValue(Value == Default)) FindOrNewChild(Name)->SetValue(IntToWide(Value));
}

void TXmlNode::SetChildFloat(WideStringView Name, double Value, double Default) {
  if (!StoresValue(Value == Default)) return;
  const TNativeXml& Settings = SettingsOf(*this);
  // The text is made before the child is looked up: FloatToXmlText throws for a bad number of
  // digits, and an empty new child would otherwise remain.
  const WideString Text = FloatToXmlText(Value, Settings.FloatDigits, Settings.FloatExponent);
  FindOrNewChild(Name)->SetValue(Text);
}

void TXmlNode::SetChildString(WideStringView Name, WideStringView Value, WideStringView Default) {
  if (StoresValue(Value == Default)) FindOrNewChild(Name)->SetValue(Value);
}

void TXmlNode::SetChildDateTime(WideStringView Name, TDateTime Value, TDateTime Default) {
  if (!StoresValue(Value == Default)) return;
  const WideString Text = DateTimeToXmlText(Value);
  FindOrNewChild(Name)->SetValue(Text);
}

void TXmlNode::SetChildHex(WideStringView Name, int32_t Value, int32_t Default, int Digits) {
  // The cast makes negative values come out as their 32-bit pattern: -1 is written as $FFFFFFFF.
  if (StoresValue(Value == Default)) FindOrNewChild(Name)->SetValue(HexText(static_cast<uint32_t>(Value), Digits));
}

void TXmlNode::SetChildColor(WideStringView Name, TColor Value, TColor Default) {
  // The color is turned into its RGB value first and written with at least eight digits, so a
  // converted 255 reads $000000FF.
  SetChildHex(Name, ColorToRGB(Value), Default, 8);
}

void TXmlNode::SetChildFont(WideStringView Name, const TXmlFont& Font) {
  // The child is created even if all its parts are defaults that are not stored; an empty child
  // then tells the reader to use its own defaults for the parts.
  TXmlNode* Child = FindOrNewChild(Name);
  Child->SetChildString(u"Name", Font.Name, u"Arial");
  Child->SetChildColor(u"Color", Font.Color, clBlack);
  Child->SetChildInteger(u"Size", Font.Size, 14);
  Child->SetChildBool(u"Bold", Font.Bold, false);
  Child->SetChildBool(u"Italic", Font.Italic, false);
  Child->SetChildBool(u"Underline", Font.Underline, false);
  Child->SetChildBool(u"Strikeout", Font.Strikeout, false);
}

void TXmlNode::SetChildPen(WideStringView Name, const TXmlPen& Pen) {
  TXmlNode* Child = FindOrNewChild(Name);
  Child->SetChildColor(u"Color", Pen.Color, 0);
  Child->SetChildInteger(u"Mode", Pen.Mode, 0);
  Child->SetChildInteger(u"Style", Pen.Style, 0);
  Child->SetChildInteger(u"Width", Pen.Width, 0);
}

void TXmlNode::SetChildBrush(WideStringView Name, const TXmlBrush& Brush) {
  TXmlNode* Child = FindOrNewChild(Name);
  Child->SetChildColor(u"Color", Brush.Color, 0);
  Child->SetChildInteger(u"Style", Brush.Style, 0);
}

// ---- Binary values --------------------------------------------------------------------------

void TXmlNode::WriteBinary(const void* Buffer, size_t Count) {
  // Goes straight to FValue without escaping, as neither hexadecimal digits nor Base64 contain
  // markup characters. With Count 0 the value is left empty and Buffer is not used.
  FValue.clear();
  if (Count == 0) return;
  const auto* Bytes = static_cast<const uint8_t*>(Buffer);
  WideString Text;
  if (SettingsOf(*this).BinaryCoding == xbcHex) {
    static const char16_t kHex[] = u"0123456789ABCDEF";
    Text.reserve(Count * 2);
    for (size_t I = 0; I < Count; ++I) {
      Text.push_back(kHex[Bytes[I] >> 4]);
      Text.push_back(kHex[Bytes[I] & 0xF]);
    }
  } else {
    Text = AsciiToWide(Base64Encode(Buffer, Count));
  }
  const WideString Break = SettingsOf(*this).GetLineBreakText() + IndentOf(*this);
  // Lines hold 76 units, each after a break and indentation, and a last break sets off the closing
  // tag. 60 bytes in hexadecimal are 120 units, giving lines of 76 and 44.
  for (size_t Pos = 0; Pos < Text.size(); Pos += 76) {
    FValue += Break;
    FValue.append(Text, Pos, 76);
  }
  FValue += Break;
}

size_t TXmlNode::BinaryLength() const {
  const WideString Text = WithoutBlanks(GetValue());
  // The coding is not recorded in the node, so BinaryCoding must be the same as when the value was
  // written.
  if (SettingsOf(*this).BinaryCoding == xbcHex) {
    if (Text.size() % 2 != 0) throw ENativeXmlError(res::SStreamLength);
    return Text.size() / 2;
  }
  if (Text.size() % 4 != 0) throw ENativeXmlError(res::SStreamLength);
  // Four units stand for three bytes, less one for each "=" at the end: "TWE=" gives 2 and "TQ=="
  // gives 1.
  size_t Size = Text.size() / 4 * 3;
  if (!Text.empty() && Text.back() == u'=') --Size;
  if (Text.size() >= 2 && Text[Text.size() - 2] == u'=') --Size;
  return Size;
}

void TXmlNode::ReadBinary(void* Buffer, size_t Count) const {
  if (Count == 0) return;
  const WideString Text = WithoutBlanks(GetValue());
  std::vector<uint8_t> Bytes;
  if (SettingsOf(*this).BinaryCoding == xbcHex) {
    if (Text.size() % 2 != 0) throw ENativeXmlError(res::SStreamLength);
    for (size_t I = 0; I + 1 < Text.size(); I += 2) {
      const int Hi = HexNibble(Text[I]), Lo = HexNibble(Text[I + 1]);
      // Decoding ends at the first pair that is not hexadecimal; the size check below then decides
      // whether enough bytes were read.
      if (Hi < 0 || Lo < 0) break;
      Bytes.push_back(static_cast<uint8_t>(Hi * 16 + Lo));
    }
  } else {
    if (Text.size() % 4 != 0) throw ENativeXmlError(res::SStreamLength);
    Bytes = Base64Decode(WideStringView(Text));
  }
  // Checked before copying, so Buffer is unchanged on failure. More data than Count is no error;
  // the first Count bytes are delivered.
  if (Bytes.size() < Count) throw ENativeXmlError(res::SMissingBinaryData);
  std::memcpy(Buffer, Bytes.data(), Count);
}

}  // namespace ql
