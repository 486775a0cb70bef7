#include "Utils/qpr2q7p/project_file.h"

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

void BeginRowElement(TXmlElementWriter& Writer, WideStringView Name, WideStringView Native, WideStringView Comment,
                     uint8_t Status, bool ReadOnly, int32_t MaxChars) {
  Writer.BeginElement(u"row");
  Writer.Attribute(u"name", Name);
  Writer.Attribute(u"status", RowStatusView(Status));
  if (ReadOnly) Writer.Attribute(u"readonly", u"yes");
  if (MaxChars > 0) Writer.Attribute(u"maxchar", IntToWide(MaxChars));
  if (!Comment.empty()) Writer.Attribute(u"comment", Comment);
  Writer.BeginElement(u"native");
  Writer.QuotedText(Native);  // in double quotes, escaped as a whole
  Writer.EndElement();
}

void WriteLangElement(TXmlElementWriter& Writer, WideStringView LanguageCode, WideStringView Value,
                      WideStringView Comment, uint8_t Status) {
  if (Value.empty()) return;
  Writer.BeginElement(u"lang");
  Writer.Attribute(u"id", LanguageCode);
  const WideStringView StatusText = TranslationStatusView(Status);
  if (!StatusText.empty()) Writer.Attribute(u"status", StatusText);
  if (!Comment.empty()) Writer.Attribute(u"comment", Comment);
  Writer.QuotedText(Value);
  Writer.EndElement();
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
