#include "Utils/qpr2q7p/qpr_target.h"

#include <algorithm>
#include <cstdint>
#include <tuple>

#include "CommonLib/QlCore/converter_strings.h"
#include "CommonLib/QlCore/native_xml.h"
#include "Utils/qpr2q7p/context_rules.h"
#include "Utils/qpr2q7p/project_file.h"
#include "core/exceptions.h"
#include "document/document.h"
#include "document/fields.h"
#include "document/rows.h"
#include "document/targets.h"
#include "targets/dotnet-java-data/key_target.h"

namespace ql {

namespace {

TKeyFileSyntaxReader& KeyFileSyntaxReader() {
  static TKeyFileSyntaxReader Reader;
  return Reader;
}

WideString FieldText(const TField* Field) { return Field ? Field->GetStoredText() : WideString(); }

// The installed reader, else the key-file target's own options (the defaults for a target of
// another class).
TKeyFileSyntax KeyFileSyntaxOf(const TTarget& Target) {
  if (const TKeyFileSyntaxReader& Reader = KeyFileSyntaxReader()) return Reader(Target);
  TKeyFileSyntax Syntax;
  GetKeyFileSyntax(Target, Syntax.Delimiter, Syntax.Quote);  // leaves the defaults for another class
  return Syntax;
}

}  // namespace

void SetKeyFileSyntaxReader(TKeyFileSyntaxReader Reader) { KeyFileSyntaxReader() = std::move(Reader); }

// ---- TQPRTranslation ----

TQPRTranslation::TQPRTranslation(AnsiString ALanguageCode, WideString AValue, WideString AComment, uint8_t AStatus)
    : LanguageCode(std::move(ALanguageCode)), Value(std::move(AValue)), Comment(std::move(AComment)), Status(AStatus) {}

WideString TQPRTranslation::GetStatusText() const { return TranslationStatusText(Status); }

void TQPRTranslation::WriteXml(TXmlNode* Parent) const {
  if (!Parent) return;
  AddLangElement(*Parent, LanguageCode, Value, Comment, Status);
}

// ---- TQPRRow ----

TQPRRow::TQPRRow(WideString AName, WideString ANative, WideString AComment, uint8_t AStatus, bool AReadOnly,
                 int32_t AMaxChars)
    : Name(std::move(AName)),
      Native(std::move(ANative)),
      Comment(std::move(AComment)),
      Status(AStatus),
      ReadOnly(AReadOnly),
      MaxChars(AMaxChars) {}

void TQPRRow::AddTranslation(WideString Value, WideString TranslationComment, uint8_t TranslationStatus,
                             const AnsiString& LanguageCode, const std::string& LanguageKey) {
  auto It = std::lower_bound(FTranslations.begin(), FTranslations.end(), LanguageKey,
                             [](const auto& Entry, const std::string& K) { return *Entry.first < K; });
  if (It != FTranslations.end() && *It->first == LanguageKey) return;
  FTranslations.emplace(It, std::piecewise_construct, std::forward_as_tuple(&LanguageKey),
                        std::forward_as_tuple(LanguageCode, std::move(Value), std::move(TranslationComment),
                                              TranslationStatus));
}

WideString TQPRRow::GetStatusText() const { return RowStatusText(Status); }

void TQPRRow::WriteXml(TXmlNode* Parent) const {
  if (!Parent) return;
  TProjectRow Row;
  Row.Name = Name;
  Row.Native = Native;
  Row.Comment = Comment;
  Row.Status = Status;
  Row.ReadOnly = ReadOnly;
  Row.MaxChars = MaxChars;
  TXmlNode* Element = AddRowElement(*Parent, Row);
  for (const auto& Entry : FTranslations) Entry.second.WriteXml(Element);
}

// ---- TQPRTarget ----

TQPRTarget::TQPRTarget(TTarget& Target)
    : FTarget(Target), FName(Target.GetName()), FLutRow(FindTargetRow(Utf8ToWide(Target.GetKindName()))) {}

TQPRTarget::~TQPRTarget() = default;

ConverterKind TQPRTarget::GetKind() const { return FLutRow < 0 ? ckNone : TargetLUT()[size_t(FLutRow)].Kind; }

WideString TQPRTarget::GetOldKind() const { return FLutRow < 0 ? WideString() : TargetLUT()[size_t(FLutRow)].OldKind; }

WideString TQPRTarget::GetNewKind() const {
  if (FLutRow < 0) return {};
  WideString Scanner = TargetLUT()[size_t(FLutRow)].Scanner;
  return Scanner == u"Text" ? WideString(res::SCustomTextKind) : Scanner;
}

std::string TQPRTarget::GetScannerGuid() const { return FLutRow < 0 ? std::string() : TargetRowScannerGuid(FLutRow); }

void TQPRTarget::CollectRows(const AnsiString& LanguageCode) {
  FNext = 0;
  FLanguageCode = LanguageCode;
  FLanguageKey = &FLanguageKeys.emplace_back(FKeys.Key(Utf8ToWide(LanguageCode)));
  CollectNode(FTarget);
}

void TQPRTarget::CollectNode(const TNode& Node) {
  // Children first, then the node's own rows.
  for (int I = 0; I < Node.GetNodeCount(); ++I)
    if (const TNode* Child = Node.GetNode(I)) CollectNode(*Child);
  for (int I = 0; I < Node.GetRowCount(); ++I)
    if (const TRow* Row = Node.GetRow(I)) CollectRow(*Row);
}

TQPRRow* TQPRTarget::ConvertedRow(const TRow& Row) {
  if (FNext < FOrder.size()) {
    if (FOrder[FNext].first == &Row) return FOrder[FNext++].second;
    FNext = SIZE_MAX;  // out of step: look-ups for the rest of this pass
  }
  if (auto Known = FConverted.find(&Row); Known != FConverted.end()) return Known->second;
  TQPRRow* Result = nullptr;
  if (Row.IsStringRow()) {
    const WideString Context = Row.GetContextPath();
    QL_ASSERT(StartsWithText(FName, Context));
    // The target's name and the one separator after it.
    const WideStringView Relative =
        Context.size() > FName.size() ? WideStringView(Context).substr(FName.size() + 1) : WideStringView();
    WideString Name = TranslateContext(GetKind(), Relative, FName);
    if (!Name.empty()) {
      std::string Key = FKeys.Key(Name);
      auto It = FRows.find(Key);
      if (It == FRows.end()) {
        // The first old row of a name supplies the row's values.
        auto Converted = std::make_unique<TQPRRow>(std::move(Name), FieldText(Row.GetNative()), Row.GetComment(),
                                                   uint8_t(Row.GetStatus()), !Row.GetEnabled(), Row.GetMaxChars());
        if (const TDocument* Document = FTarget.GetDocument())
          Converted->ReserveTranslations(size_t(std::max(Document->GetLanguageCount(), 0)));
        It = FRows.emplace(std::move(Key), std::move(Converted)).first;
      }
      Result = It->second.get();
    }
  }
  FConverted.emplace(&Row, Result);
  if (FNext == FOrder.size()) {
    FOrder.emplace_back(&Row, Result);
    FNext = FOrder.size();
  }
  return Result;
}

void TQPRTarget::CollectRow(const TRow& Row) {
  TQPRRow* Converted = ConvertedRow(Row);
  if (!Converted) return;
  if (const TTranslation* Translation = Row.GetCurrentTranslation())
    Converted->AddTranslation(FieldText(Translation->GetValue()), Translation->GetComment(),
                              uint8_t(Translation->GetStatus()), FLanguageCode, *FLanguageKey);
}

TXmlNode* TQPRTarget::WriteTargetElement(TXmlNode* Targets) const {
  const std::string Guid = GetScannerGuid();
  if (!Targets || Guid.empty()) return nullptr;
  TXmlNode* Element = AddTargetElement(*Targets, Guid);
  TXmlNode& Options = *Element->NewChild(u"options");
  switch (GetKind()) {
    case ckIniFile: AddIniOptions(Options, FName); break;
    case ckKeyFile: AddKeyFileOptions(Options, FName, KeyFileSyntaxOf(FTarget)); break;
    default: AddFileNameOption(Options, FName);
  }
  return Element->FindOrNewChild(u"stringdata");
}

void TQPRTarget::WriteTargetXml(TXmlNode* Targets) const {
  TXmlNode* StringData = WriteTargetElement(Targets);
  if (!StringData) return;
  for (const auto& Entry : FRows) Entry.second->WriteXml(StringData);
}

void TQPRTarget::MoveTargetXml(TXmlNode* Targets) {
  TXmlNode* StringData = WriteTargetElement(Targets);
  if (!StringData) return;
  FConverted = {};  // points into the rows
  FOrder = {};
  for (auto It = FRows.begin(); It != FRows.end();) {
    It->second->WriteXml(StringData);
    It = FRows.erase(It);
    ++FMovedRows;
  }
}

void TQPRTarget::WriteContextExcludes(TXmlNode* Excludes) const {
  if (!Excludes || GetScannerGuid().empty()) return;
  const TDocument* Document = FTarget.GetDocument();
  if (!Document) return;
  // A context of "Form1X" also begins with "Form1": only the target whose name it continues
  // with a "." (the longest such name) owns it.
  std::vector<WideString> TargetNames;
  for (int I = 0; I < Document->GetNodeCount(); ++I)
    if (const TNode* Node = Document->GetNode(I)) TargetNames.push_back(Node->GetName());
  WideString Relative;
  for (const WideString& Context : Document->GetExcludedContexts()) {
    if (!ExcludedContextOfTarget(Context, FName, TargetNames, Relative)) continue;
    AddContextExclude(*Excludes, TranslateContext(GetKind(), Relative, FName), FName);
  }
}

}  // namespace ql
