/*
 * Holds the criteria for the rows the grid lists, tests rows against them and reads and writes
 * them as XML. FilterGridRow judges each row alone and leaves the two text criteria to
 * GridTextMatches. KeepInconsistentDuplicates compares rows with one another, so it needs the
 * whole list. FilterGridRow does not look at Custom, so its caller has to apply the duplicates
 * mode itself. A new criterion belongs in Assign, Equals, IsDefault, Clear and both XML
 * directions, with the same default in each.
 */
#include "views/grid_filter.h"

#include "core/enum_names.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/fields.h"
#include "document/nodes.h"
#include "document/rows.h"
#include "platform/locale_services.h"

#include <unicode/uchar.h>

namespace ql {

// The names stand in the order of TTextOption, since a name's position is its member's value. They
// are also the words stored in the XML, so a renamed entry no longer matches older stored filters.
const TEnumNames& TextOptionNames() {
  static const TEnumNames Names{"toCaseSensitive", "toWholeStringOnly"};
  return Names;
}

const TEnumNames& CustomFilterNames() {
  static const TEnumNames Names{"cfNone", "cfDuplicate"};
  return Names;
}

namespace {

template <class S>
void WriteSetElement(TQlXmlFile& XmlFile, WideStringView Name, S Set, S Default, const TEnumNames& Names) {
  // A set at its default leaves no element; ReadSetElement turns the missing child back into the
  // same default, so both sides must be given the same one.
  if (Set == Default) return;
  XmlFile.WriteStringElement(Name, AsciiToWide(Names.SetToText(Set.Bits())), true, {}, false);
}

// Default when the child is missing or empty, else the members it names.
template <class S>
S ReadSetElement(const TQlXmlTag& Tag, WideStringView Name, S Default, const TEnumNames& Names) {
  const TQlXmlTag* Child = Tag.FindChild(Name);
  if (!Child) return Default;
  const WideString Text = Child->ReadChildText({});
  if (Text.empty()) return Default;
  uint64_t Bits = 0;
  Names.TextToSet(WideToUtf8(Text), Bits);
  // Keeps only bits that have a name: with the two text options the mask is (1 << 2) - 1 = 3. The
  // cast then fits the result into the byte the set is built from.
  const uint64_t Mask = (uint64_t(1) << Names.Count()) - 1;
  return S::FromBits(static_cast<uint8_t>(Bits & Mask));
}

}  // namespace

TGridFilter::TGridFilter() : FDataTypes(QlCreate<TDataTypes>()) {}

// Defaulted here and not in the header, where TDataTypes is only declared: unique_ptr needs the
// complete type to delete it.
TGridFilter::~TGridFilter() = default;

void TGridFilter::Assign(const TQlObject& Source) {
  TQlXmlObject::Assign(Source);
  // A source of another class gets only the base class's treatment and leaves the criteria as they
  // are. The data types are copied into this filter's own object, so two filters do not share one.
  if (const auto* S = dynamic_cast<const TGridFilter*>(&Source)) {
    FDataTypes->Assign(*S->FDataTypes);
    RowEnabled = S->RowEnabled;
    RowStatuses = S->RowStatuses;
    TranslationStatuses = S->TranslationStatuses;
    Priorities = S->Priorities;
    NativeText = S->NativeText;
    TranslationText = S->TranslationText;
    TextOptions = S->TextOptions;
    Custom = S->Custom;
  }
}

bool TGridFilter::Equals(const TQlObject& Obj) const {
  const auto* O = dynamic_cast<const TGridFilter*>(&Obj);
  return O && TQlXmlObject::Equals(Obj) && FDataTypes->Equals(*O->FDataTypes) && RowEnabled == O->RowEnabled &&
         RowStatuses == O->RowStatuses && TranslationStatuses == O->TranslationStatuses &&
         Priorities == O->Priorities && NativeText == O->NativeText && TranslationText == O->TranslationText &&
         TextOptions == O->TextOptions && Custom == O->Custom;
}

bool TGridFilter::IsDefault() const {
  return FDataTypes->IsDefault() && RowEnabled == bfBoth && RowStatuses == AllRowStatuses &&
         TranslationStatuses == AllTranslationStatuses && Priorities == AllTranslationPriorities &&
         NativeText.empty() && TranslationText.empty() && TextOptions.Empty() && Custom == cfNone;
}

// These values repeat the member initialisers in the header and the tests in IsDefault; a cleared
// filter counts as default only while the three agree.
void TGridFilter::Clear() {
  TQlXmlObject::Clear();
  FDataTypes->Clear();
  RowEnabled = bfBoth;
  RowStatuses = AllRowStatuses;
  TranslationStatuses = AllTranslationStatuses;
  Priorities = AllTranslationPriorities;
  NativeText.clear();
  TranslationText.clear();
  TextOptions = TTextOptions();
  Custom = cfNone;
}

void TGridFilter::WriteAttributes(TQlXmlAttributes& A) const {
  TQlXmlObject::WriteAttributes(A);
  A.WriteEnum(u"rowenabled", &BooleanFilterNames(), RowEnabled, true, bfBoth);
  A.WriteString(u"nativetext", NativeText, true, {});
  A.WriteString(u"translationtext", TranslationText, true, {});
  A.WriteEnum(u"custom", &CustomFilterNames(), Custom, true, cfNone);
}

void TGridFilter::WriteChildren(TQlXmlFile& XmlFile) const {
  TQlXmlObject::WriteChildren(XmlFile);
  FDataTypes->SaveToXml(XmlFile, u"datatypes");
  WriteSetElement(XmlFile, u"rowstatuses", RowStatuses, AllRowStatuses, RowStatusNames());
  WriteSetElement(XmlFile, u"translationstatuses", TranslationStatuses, AllTranslationStatuses,
                  TranslationStatusNames());
  WriteSetElement(XmlFile, u"priorities", Priorities, AllTranslationPriorities, TranslationPriorityNames());
  WriteSetElement(XmlFile, u"textoptions", TextOptions, TTextOptions(), TextOptionNames());
}

void TGridFilter::ReadFromTag(const TQlXmlTag& Tag) {
  TQlXmlObject::ReadFromTag(Tag);
  const TQlXmlAttributes& A = Tag.Attributes();
  RowEnabled = A.ReadEnumValue(u"rowenabled", BooleanFilterNames(), bfBoth);
  Custom = A.ReadEnumValue(u"custom", CustomFilterNames(), cfNone);
  NativeText = A.ReadString(u"nativetext");
  TranslationText = A.ReadString(u"translationtext");
  // The object is reused, not replaced, so it is reset first; otherwise data types of the filter
  // held before could survive the load.
  FDataTypes->Clear();
  FDataTypes->LoadFromXml(&Tag, u"datatypes");
  RowStatuses = ReadSetElement(Tag, u"rowstatuses", AllRowStatuses, RowStatusNames());
  TranslationStatuses =
      ReadSetElement(Tag, u"translationstatuses", AllTranslationStatuses, TranslationStatusNames());
  Priorities = ReadSetElement(Tag, u"priorities", AllTranslationPriorities, TranslationPriorityNames());
  TextOptions = ReadSetElement(Tag, u"textoptions", TTextOptions(), TextOptionNames());
}

namespace {

// Works on single UTF-16 units, so the length stays the same. Surrogate halves have no lower case
// and pass unchanged, which leaves characters outside the basic plane case-sensitive.
WideString LowerUnits(WideStringView Text) {
  WideString Result(Text);
  for (WideChar& C : Result) C = static_cast<WideChar>(u_tolower(C));
  return Result;
}

WideString FieldText(const TField* Field) { return Field ? Field->GetText() : WideString(); }

}  // namespace

bool GridTextMatches(WideStringView F, WideStringView T, TTextOptions Options) {
  const bool CaseSensitive = Options.Contains(toCaseSensitive);
  if (Options.Contains(toWholeStringOnly)) {
    if (CaseSensitive && F == T) return true;
    // The result follows CompareString: 0 is a failure, CSTR_EQUAL is a match, and the other
    // values mean less or greater. It must therefore be compared with CSTR_EQUAL and not used as a
    // truth value.
    const int R = PlatformCompareString(LOCALE_USER_DEFAULT, CaseSensitive ? 0 : NORM_IGNORECASE, F, T);
    // Without a collation for the locale: the code units decide.
    if (R == 0) return CaseSensitive ? F == T : LowerUnits(F) == LowerUnits(T);
    return R == CSTR_EQUAL;
  }
  // F is searched for inside T, not the reverse: "file" is found in "Open File" after
  // lower-casing, but not with toCaseSensitive. An empty F would match every text.
  if (CaseSensitive) return T.find(F) != WideStringView::npos;
  return LowerUnits(T).find(LowerUnits(F)) != WideString::npos;
}

bool FilterGridRow(const TGridFilter& Filter, const TRow& Row) {
  if (!Filter.GetDataTypes().Contains(Row.GetFieldClass())) return false;
  if (!Filter.RowStatuses.Contains(Row.GetStatus())) return false;
  const TTranslation* Translation = Row.GetCurrentTranslation();
  if (Translation && !Filter.TranslationStatuses.Contains(Translation->GetStatus())) return false;
  const TNode* Node = Row.GetNode();
  // A row without a node is judged as having normal priority, so it drops out when tpNormal is not
  // among the chosen priorities.
  if (!Filter.Priorities.Contains(Node ? Node->GetPriority() : tpNormal)) return false;
  if (Filter.RowEnabled == bfTrue && !Row.GetEnabled()) return false;
  if (Filter.RowEnabled == bfFalse && Row.GetEnabled()) return false;
  // An empty text means no criterion. Once one is set, rows that are not string rows are dropped
  // whatever they contain.
  if (!Filter.NativeText.empty()) {
    if (!Row.IsStringRow() || !GridTextMatches(Filter.NativeText, FieldText(Row.GetNative()), Filter.TextOptions))
      return false;
  }
  if (!Filter.TranslationText.empty()) {
    if (!Row.IsStringRow()) return false;
    // A missing translation or value is compared as empty text, so a search for contained text
    // rejects the row.
    const WideString Text = FieldText(Translation ? Translation->GetValue() : nullptr);
    if (!GridTextMatches(Filter.TranslationText, Text, Filter.TextOptions)) return false;
  }
  return true;
}

std::vector<TRow*> KeepInconsistentDuplicates(const std::vector<TRow*>& Rows) {
  TRowList Sorted;
  for (TRow* Row : Rows) Sorted.Add(Row);
  // Sorting puts rows with equal native texts side by side; the loop below compares each row only
  // with the current group and would split groups in an unsorted list.
  Sorted.Sort();
  std::vector<TRow*> Result;
  std::vector<TRow*> Group;
  WideString GroupNative;
  // Closes the current group. Comparing with the first translation is enough, since if any two
  // differ, at least one differs from the first. Translations "Ja", "Ja", "Nein" keep all three
  // rows; "Ja", "Ja" keeps none, and neither does a single row.
  const auto Flush = [&] {
    if (Group.size() > 1) {
      const WideString First = FieldText(Group.front()->GetCurrentTranslationValue());
      bool Differs = false;
      for (size_t I = 1; I < Group.size() && !Differs; ++I)
        Differs = FieldText(Group[I]->GetCurrentTranslationValue()) != First;
      if (Differs) Result.insert(Result.end(), Group.begin(), Group.end());
    }
    Group.clear();
  };
  for (int I = 0; I < Sorted.GetCount(); ++I) {
    TRow* Row = Sorted.GetRow(I);
    // Skipped rows neither join nor end a group, so an untranslated row between two equal natives
    // does not separate them.
    if (!Row->IsStringRow() || !Row->IsTranslated()) continue;
    WideString Native = FieldText(Row->GetNative());
    if (Group.empty() || Native != GroupNative) {
      Flush();
      GroupNative = std::move(Native);
    }
    Group.push_back(Row);
  }
  // The last group has no following row to close it, so without this call it would be lost.
  Flush();
  return Result;
}

}  // namespace ql
