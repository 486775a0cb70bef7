#include "core/tmx_file.h"

#include <algorithm>

#include "core/project_language.h"
#include "core/text_file.h"
#include "core/xml_tag.h"
#include "core/core_strings.h"

namespace ql {

const TTmxVersionData TmxVersionData[TmxVersionCount] = {
    {u"1.0", u"10"}, {u"1.1", u"11"}, {u"1.2", u"12"}, {u"1.3", u"13"}, {u"1.4", u"14"}};

const char16_t* const TmxSegTypes[TmxSegTypeCount] = {u"block", u"paragraph", u"sentence", u"phrase"};

namespace {

// The text of the last child element Name; empty when there is none.
WideString LastChildText(const TQlXmlTag& Tag, WideStringView Name) {
  WideString Text;
  for (const TQlXmlTag* Child : Tag.Children())
    if (IsElementNamed(*Child, Name)) Text = Child->ReadText();
  return Text;
}

WideString LastStatusProp(const TQlXmlTag& Tag) {
  WideString Text;
  for (const TQlXmlTag* Child : Tag.Children())
    if (IsElementNamed(*Child, u"prop") && Child->Attributes().ReadString(u"type") == u"status") Text = Child->ReadText();
  return Text;
}

const TQlXmlTag* FirstChildElement(const TQlXmlTag& Tag, WideStringView Name) {
  for (const TQlXmlTag* Child : Tag.Children())
    if (IsElementNamed(*Child, Name)) return Child;
  return nullptr;
}

}  // namespace

TTmxFile::TTmxFile() : FLanguages(std::make_unique<TQlProjectLanguages>()) {
  FXmlFile->Options = 0;
  FXmlFile->NoExternalDtd = true;
  // Files come from many tools: one that is no well-formed XML is refused with the line of its
  // fault rather than read past, and a CDATA section in a segment is its text.
  FXmlFile->WellFormed = true;
  FXmlFile->TextAsXml = true;
  FXmlFile->OnElement = [this](TQlXmlFile& Sender, TQlXmlTag& Tag, int& Action) { HandleElement(Sender, Tag, Action); };
}

TTmxFile::~TTmxFile() = default;

int TTmxFile::VersionIndex(WideStringView Text) {
  for (int I = 0; I < TmxVersionCount; ++I)
    if (Text == TmxVersionData[I].Text) return I;
  return TmxVersionCount - 1;
}

int TTmxFile::SegTypeIndex(WideStringView Text) {
  for (int I = 0; I < TmxSegTypeCount; ++I)
    if (Text == TmxSegTypes[I]) return I;
  return 2;
}

AnsiString TTmxFile::LanguageCode(WideStringView Lang) {
  WideString Code(Lang.substr(0, 2));
  for (WideChar& C : Code)
    if (C >= u'A' && C <= u'Z') C = static_cast<WideChar>(C - u'A' + u'a');
  // Only the first separator becomes "_"; whatever follows the third character stays.
  if (Lang.size() > 3) Code += u"_" + WideString(Lang.substr(3));
  return WideToUtf8(Code);
}

void TTmxFile::LoadFromFile(const std::filesystem::path& FileName) {
  FoundData = 0;
  UnitsRead = 0;
  FListedCodes.clear();
  FRootRead = false;
  // Text decoded in the wrong encoding is no translation: bytes the file's encoding
  // cannot hold end the reading like any other fault of the file.
  FXmlFile->TextFile().StrictEncoding = true;
  FXmlFile->LoadFromFile(FileName, false);
  // Half a file is not read as if it were all of it.
  if (FXmlFile->Truncated && !FXmlFile->Cancelled) throw XMLException(res::STmxCutShort);
  // An empty file, or another kind of XML chosen by mistake, is no memory of no units.
  if (!FRootRead) throw XMLException(res::STmxNoRoot);
  if (OnLanguages) OnLanguages(*FLanguages);
}

AnsiString TTmxFile::VariantLanguage(const TQlXmlTag& Variant) {
  WideString Lang = Variant.Attributes().ReadString(u"xml:lang");
  if (Lang.empty()) Lang = Variant.Attributes().ReadString(u"lang");
  AnsiString Code = LanguageCode(Lang);
  // A file names few languages: each code is looked up in the list once per load.
  if (std::find(FListedCodes.begin(), FListedCodes.end(), Code) != FListedCodes.end()) return Code;
  if (FLanguages->IndexOfId(Code, true) < 0) FLanguages->AddId(Code);
  FListedCodes.push_back(Code);
  return Code;
}

void TTmxFile::HandleElement(TQlXmlFile& Sender, TQlXmlTag& Tag, int& Action) {
  const WideString& Name = Tag.Name();
  if (Name == u"tmx") {
    FRootRead = true;
    Version = VersionIndex(Tag.Attributes().ReadString(u"version"));
  } else if (Name == u"header") {
    const TQlXmlAttributes& A = Tag.Attributes();
    Header.CreationTool = A.ReadString(u"creationtool");
    Header.CreationToolVersion = A.ReadString(u"creationtoolversion");
    Header.DataType = A.Find(u"datatype") ? A.ReadString(u"datatype") : WideString(u"unknown");
    Header.SegType = SegTypeIndex(A.ReadString(u"segtype"));
    Header.AdminLang = WideToUtf8(A.ReadString(u"adminlang"));
    Header.SrcLang = WideToUtf8(A.ReadString(u"srclang"));
    Header.OTmf = A.ReadString(u"o-tmf");
  } else if (Name == u"tu") {
    ReadUnit(Sender, Action);
  }
}

void TTmxFile::ReadUnit(TQlXmlFile& Sender, int& Action) {
  TQlXmlTag& Unit = *Sender.GetCurrentTag();
  Action = xeaReadContent;
  // A unit the file ends inside is not reported: its variants may be cut anywhere.
  if (Sender.Truncated) return;

  TUnitData Data;
  bool HaveNative = false;
  if (!NativeLanguage.empty()) {
    for (const TQlXmlTag* Child : Unit.Children()) {
      if (!IsElementNamed(*Child, u"tuv")) continue;
      const AnsiString Code = VariantLanguage(*Child);
      if (Code == NativeLanguage) {
        Data.NativeText = LastChildText(*Child, u"seg");
        Data.NativeLanguage = Code;
        HaveNative = true;
        break;
      }
    }
  }
  if (const TQlXmlTag* Note = FirstChildElement(Unit, u"note")) {
    Data.UnitNote = Note->ReadText();
    FoundData |= tfdNote;
  }

  int64_t Size = Sender.TextFile().GetSize();
  const int64_t Position = Sender.TextFile().GetPosition();
  bool HasContext = false;
  bool First = true;
  for (const TQlXmlTag* Child : Unit.Children()) {
    if (IsElementNamed(*Child, u"prop")) {
      const WideString Type = Child->Attributes().ReadString(u"type");
      if (Type == u"context") {
        Data.Context = Child->ReadText();
        HasContext = true;
        FoundData |= tfdContext;
      } else if (Type == u"status") {
        Data.UnitStatus = Child->ReadText();
        FoundData |= tfdStatus;
      }
      continue;
    }
    if (!IsElementNamed(*Child, u"tuv")) continue;
    if (const TQlXmlTag* Note = FirstChildElement(*Child, u"note")) Data.VariantNote = Note->ReadText();
    const AnsiString Code = VariantLanguage(*Child);
    Data.Text = LastChildText(*Child, u"seg");
    Data.Language = Code;
    Data.VariantStatus = LastStatusProp(*Child);
    bool Report;
    if (!HaveNative && First) {
      Data.NativeText = Data.Text;
      Data.NativeLanguage = Code;
      Report = ReportSourceVariant && HasContext;
    } else {
      // A variant without a language is passed on too, so that the receiver can refuse it aloud.
      Report = Code != NativeLanguage || Code.empty();
    }
    First = false;
    if (!Report || !OnUnit) continue;
    Data.Percent = Size > 0 ? static_cast<int>(std::min<int64_t>(Position * 100 / Size, 100)) : 0;
    bool Cancel = false;
    OnUnit(Data, Cancel);
    if (Cancel) {
      ++UnitsRead;
      Action = xeaStop;
      return;
    }
  }
  ++UnitsRead;
}

}  // namespace ql
