#include "Utils/qpr2q7p/project_file.h"

#include <charconv>

#include "CommonLib/QlCore/native_xml.h"
#include "core/format.h"

namespace ql {

namespace {

WideString Quoted(WideStringView Text) {
  WideString Result;
  Result.reserve(Text.size() + 2);
  Result.push_back(u'"');
  Result.append(Text);
  Result.push_back(u'"');
  return Result;
}

// The status texts, without a string of their own for each element written.
WideStringView TranslationStatusView(uint8_t Status) {
  switch (Status) {
    case 1: return u"fuzzy";
    case 2: return u"auto";
    case 4: return u"qaed";
    case 5: return u"ready";
    default: return u"translated";  // tsNotReady has no text of its own
  }
}

WideStringView RowStatusView(uint8_t Status) {
  switch (Status) {
    case 0: return u"new";
    case 1: return u"removed";
    case 2: return u"active";
    case 3: return u"changed";
    default: return {};
  }
}

}  // namespace

WideString NewProjectFileName(WideStringView OldFileName) { return WideString(OldFileName) + u".q7p"; }

std::unique_ptr<TNativeXml> CreateProjectDocument() {
  auto Document = std::make_unique<TNativeXml>(u"xml");
  Document->GetRoot()->AddAttribute(u"version", ProjectFileVersion);
  return Document;
}

void SaveProjectDocument(TNativeXml& Document, const std::filesystem::path& FileName) {
  Document.LineBreak = xlbCrLf;
  Document.SaveToFile(FileName, false);
}

WideString TranslationStatusText(uint8_t Status) { return WideString(TranslationStatusView(Status)); }

WideString RowStatusText(uint8_t Status) { return WideString(RowStatusView(Status)); }

TXmlNode* AddTargetElement(TXmlNode& Targets, std::string_view ScannerGuid) {
  TXmlNode* Target = Targets.NewChild(u"target");
  Target->AddAttribute(u"visible", u"True");
  Target->AddAttribute(u"enabled", u"True");
  Target->AddAttribute(u"scanner", AsciiToWide(ScannerGuid));
  return Target;
}

TXmlNode* AddFileNameOption(TXmlNode& Options, WideStringView Name) {
  TXmlNode* FileName = Options.NewChild(u"filename");
  FileName->SetValue(Name);
  return FileName;
}

TXmlNode* AddRowElement(TXmlNode& StringData, const TProjectRow& Row) {
  TXmlNode* Element = StringData.NewChild(u"row");
  Element->AddAttribute(u"name", Row.Name);
  Element->AddAttribute(u"status", RowStatusText(Row.Status));
  if (Row.ReadOnly) Element->AddAttribute(u"readonly", u"yes");
  if (Row.MaxChars > 0) Element->AddAttribute(u"maxchar", IntToWide(Row.MaxChars));
  if (!Row.Comment.empty()) Element->AddAttribute(u"comment", Row.Comment);
  Element->FindOrNewChild(u"native")->SetValue(Quoted(Row.Native));
  return Element;
}

TXmlNode* AddLangElement(TXmlNode& Row, std::string_view LanguageCode, WideStringView Value, WideStringView Comment,
                         uint8_t Status) {
  if (Value.empty()) return nullptr;
  TXmlNode* Lang = Row.NewChild(u"lang");
  Lang->AddAttribute(u"id", Utf8ToWide(LanguageCode));
  const WideStringView StatusText = TranslationStatusView(Status);
  if (!StatusText.empty()) Lang->AddAttribute(u"status", StatusText);
  if (!Comment.empty()) Lang->AddAttribute(u"comment", Comment);
  Lang->SetValue(Quoted(Value));
  return Lang;
}

namespace {

// The two elements with their values as texts (the samples of the shapes put holes in them).
void BeginRowWith(TXmlElementWriter& Writer, WideStringView Name, WideStringView Native, WideStringView Comment,
                  WideStringView StatusText, bool ReadOnly, WideStringView MaxCharsText) {
  Writer.BeginElement(u"row");
  Writer.Attribute(u"name", Name);
  Writer.Attribute(u"status", StatusText);
  if (ReadOnly) Writer.Attribute(u"readonly", u"yes");
  if (!MaxCharsText.empty()) Writer.Attribute(u"maxchar", MaxCharsText);
  if (!Comment.empty()) Writer.Attribute(u"comment", Comment);
  Writer.BeginElement(u"native");
  Writer.QuotedText(Native);  // in double quotes, escaped as a whole
  Writer.EndElement();
}

void WriteLangWith(TXmlElementWriter& Writer, WideStringView LanguageCode, WideStringView Value,
                   WideStringView Comment, WideStringView StatusText) {
  if (Value.empty()) return;
  Writer.BeginElement(u"lang");
  Writer.Attribute(u"id", LanguageCode);
  if (!StatusText.empty()) Writer.Attribute(u"status", StatusText);
  if (!Comment.empty()) Writer.Attribute(u"comment", Comment);
  Writer.QuotedText(Value);
  Writer.EndElement();
}

}  // namespace

void BeginRowElement(TXmlElementWriter& Writer, WideStringView Name, WideStringView Native, WideStringView Comment,
                     uint8_t Status, bool ReadOnly, int32_t MaxChars) {
  BeginRowWith(Writer, Name, Native, Comment, RowStatusView(Status), ReadOnly,
               MaxChars > 0 ? WideStringView(IntToWide(MaxChars)) : WideStringView());
}

void WriteLangElement(TXmlElementWriter& Writer, WideStringView LanguageCode, WideStringView Value,
                      WideStringView Comment, uint8_t Status) {
  WriteLangWith(Writer, LanguageCode, Value, Comment, TranslationStatusView(Status));
}

// ---- TRowElementWriter ----

TRowElementWriter::TRowElementWriter(TXmlElementWriter& Writer, std::vector<WideString> LanguageCodes)
    : FWriter(Writer), FCodes(std::move(LanguageCodes)) {}

// The pieces come from two samples: the row with two "lang" children (the second with a
// comment) and the row without. After the row's own values the first has: native to lang, id
// to status, status to value, lang to lang, id to status, status to comment, comment to value,
// lang to the row's end.
const TRowElementWriter::TRowShape& TRowElementWriter::ShapeOf(size_t Kind) {
  if (FShapes[Kind]) return *FShapes[Kind];
  auto Shape = std::make_unique<TRowShape>();
  const WideStringView H = TXmlElementWriter::Hole();
  const bool ReadOnly = Kind & 1, MaxChars = Kind & 2, Comment = Kind & 4;
  const auto Row = [&](TXmlElementWriter& W) {
    BeginRowWith(W, H, H, Comment ? H : WideStringView(), H, ReadOnly, MaxChars ? H : WideStringView());
  };
  const std::vector<std::string> With = FWriter.ShapePieces([&](TXmlElementWriter& W) {
    Row(W);
    WriteLangWith(W, H, H, {}, H);
    WriteLangWith(W, H, H, H, H);
    W.EndElement();
  });
  const std::vector<std::string> Without = FWriter.ShapePieces([&](TXmlElementWriter& W) {
    Row(W);
    W.EndElement();
  });
  const size_t Own = 3 + MaxChars + Comment;  // name, status, maxchar, comment, native
  // A hole marker met elsewhere (in the indentation) would misplace the values: then the rows
  // are written by the calls themselves.
  Shape->Usable = With.size() == Own + 8 && Without.size() == Own + 1;
  if (Shape->Usable) {
    size_t I = 0;
    Shape->Start = With[I++];
    const std::string& ToStatus = With[I++];
    const std::string& FromStatus = With[I++];
    for (uint8_t S = 0; S < 5; ++S)
      Shape->AfterName[S] = ToStatus + TXmlElementWriter::EscapedUtf8(RowStatusView(S)) + FromStatus;
    if (MaxChars) Shape->AfterMaxChars = With[I++];
    if (Comment) Shape->AfterComment = With[I++];
    const std::string* L = With.data() + I;
    Shape->End[0] = Without[I];
    Shape->End[1] = L[7];
    for (const WideString& Code : FCodes) {
      const std::string Id = TXmlElementWriter::EscapedUtf8(Code);
      Shape->LangStart[0].push_back(L[0] + Id + L[1]);
      Shape->LangStart[1].push_back(L[3] + Id + L[1]);
    }
    for (uint8_t S = 0; S < 6; ++S) {
      const std::string Status = TXmlElementWriter::EscapedUtf8(TranslationStatusView(S));
      Shape->AfterStatus[S][0] = Status + L[2];
      Shape->AfterStatus[S][1] = Status + L[5];
    }
    Shape->AfterLangComment = L[6];
  }
  FShapes[Kind] = std::move(Shape);
  return *FShapes[Kind];
}

void TRowElementWriter::BeginRow(WideStringView Name, WideStringView Native, WideStringView Comment, uint8_t Status,
                                 bool ReadOnly, int32_t MaxChars) {
  FRow = nullptr;
  FHasLang = false;
  if (FWriter.TakesShapes()) {
    const TRowShape& Shape = ShapeOf((ReadOnly ? 1 : 0) | (MaxChars > 0 ? 2 : 0) | (Comment.empty() ? 0 : 4));
    if (Shape.Usable) FRow = &Shape;
  }
  if (!FRow) return BeginRowElement(FWriter, Name, Native, Comment, Status, ReadOnly, MaxChars);
  FWriter.PutMarkup(FRow->Start);
  FWriter.PutValue(Name);
  FWriter.PutMarkup(FRow->AfterName[Status < 4 ? Status : 4]);
  if (MaxChars > 0) {
    char Digits[16];  // digits need no escaping
    const auto Made = std::to_chars(Digits, Digits + sizeof Digits, MaxChars);
    FWriter.PutMarkup(std::string_view(Digits, static_cast<size_t>(Made.ptr - Digits)));
    FWriter.PutMarkup(FRow->AfterMaxChars);
  }
  if (!Comment.empty()) {
    FWriter.PutValue(Comment);
    FWriter.PutMarkup(FRow->AfterComment);
  }
  FWriter.PutValue(Native);
}

void TRowElementWriter::Lang(size_t Language, WideStringView Value, WideStringView Comment, uint8_t Status) {
  if (!FRow) return WriteLangElement(FWriter, FCodes[Language], Value, Comment, Status);
  if (Value.empty()) return;
  FWriter.PutMarkup(FRow->LangStart[FHasLang][Language]);
  FWriter.PutMarkup(FRow->AfterStatus[Status < 6 ? Status : 0][!Comment.empty()]);
  if (!Comment.empty()) {
    FWriter.PutValue(Comment);
    FWriter.PutMarkup(FRow->AfterLangComment);
  }
  FWriter.PutValue(Value);
  FHasLang = true;
}

void TRowElementWriter::EndRow() {
  if (!FRow) return FWriter.EndElement();
  FWriter.PutMarkup(FRow->End[FHasLang]);
  FWriter.EndShape();
  FRow = nullptr;
}

TXmlNode* AddContextExclude(TXmlNode& Excludes, WideStringView Context, WideStringView TargetName) {
  TXmlNode* Exclude = Excludes.NewChild(u"exclude");
  Exclude->SetValue(Context);
  Exclude->AddAttribute(u"type", u"context");
  Exclude->AddAttribute(u"filename", TargetName);
  Exclude->AddAttribute(u"global", u"False");
  return Exclude;
}

TXmlNode* AddNativeExclude(TXmlNode& Excludes, WideStringView Native) {
  TXmlNode* Exclude = Excludes.NewChild(u"exclude");
  Exclude->SetValue(Native);
  Exclude->AddAttribute(u"type", u"native");
  Exclude->AddAttribute(u"filename", u"");
  Exclude->AddAttribute(u"global", u"True");
  return Exclude;
}

TXmlNode* AddLanguageElement(TXmlNode& Languages, std::string_view CultureId) {
  TXmlNode* Language = Languages.NewChild(u"language");
  Language->SetValue(Utf8ToWide(CultureId));
  return Language;
}

WideString InfoDateTimeText(TDateTime Value) {
  int Y, M, D, H, N, S, Z;
  DecodeDateTime(Value, Y, M, D, H, N, S, Z);
  return Format(u"%.4d-%.2d-%.2d %.2d-%.2d-%.2d", {Y, M, D, H, N, S});
}

TXmlNode* AddProjectInfos(TXmlNode& Root, WideStringView OldFileName, TDateTime Now) {
  TXmlNode* Infos = Root.NewChild(u"infos");
  TXmlNode* Description = Infos->NewChild(u"info");
  Description->SetValue(u"Upgraded Quillory 6 project.");
  Description->AddAttribute(u"infotype", u"description");
  TXmlNode* Log = Infos->NewChild(u"info");
  Log->SetValue(Format(u"\"%s\" converted and saved.", {OldFileName}));
  Log->AddAttribute(u"infotype", u"log");
  Log->AddAttribute(u"datetime", InfoDateTimeText(Now));
  Log->AddAttribute(u"action", u"S");
  return Infos;
}

}  // namespace ql
