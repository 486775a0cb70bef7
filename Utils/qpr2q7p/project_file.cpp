/*
 * Builds the parts of the new project file in two ways: as nodes under a TNativeXml document, or
 * as text sent straight through a TXmlElementWriter. Both ways share the status texts and must
 * keep the same attribute order, so that a row looks alike however it was written.
 * TRowElementWriter is the quick form of the second way: it has the plain writing functions write
 * sample rows with holes, keeps the markup between the holes as pieces, and then copies pieces and
 * escaped values in turn. It falls back to the plain functions when the writer takes no shapes or
 * a sample did not split as expected. The small text checks at the top find units that XML or
 * UTF-8 cannot hold.
 */
#include "Utils/qpr2q7p/project_file.h"

#include "CommonLib/QlCore/converter_strings.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <stdexcept>

#include "CommonLib/QlCore/native_xml.h"
#include "CommonLib/QlCore/native_xml_write.h"
#include "core/format.h"
#include "core/text_primitives.h"

namespace ql {

namespace {

// The quotes are put around the text as it stands: a quote inside it is not doubled here. An empty
// text gives two quotes.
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
  // The views point at literals, so they stay valid after the return. MakeShape calls this for 0
  // to 5 only; a new status with its own text needs its loops, the LangIndex factor and the bound
  // in WriteRow widened too.
  switch (Status) {
    case 1: return u"fuzzy";
    case 2: return u"auto";
    case 4: return u"qaed";
    case 5: return u"ready";
    default: return u"translated";  // tsNotReady has no text of its own
  }
}

// Unlike a translation status, an unknown row status gives an empty text. MakeShape relies on
// this: it asks for status 4 to make the piece for all unknown ones.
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

bool HasXmlControlCharacters(WideStringView Text) {
  // The search answers with the end pointer when it finds nothing, so an empty text gives false.
  const char16_t* const E = Text.data() + Text.size();
  return FindXmlControl(Text.data(), E) != E;
}

// The two kinds are separate bits, gathered over all the texts: one text with U+0001 and another
// with U+FFFF give 1 | 2 = 3.
int XmlRefusedKinds(std::initializer_list<WideStringView> Texts) {
  int Kinds = 0;
  for (const WideStringView Text : Texts)
    for (const char16_t C : Text) {
      if (C < 0x20 && C != u'\t' && C != u'\n' && C != u'\r') Kinds |= 1;
      // A unit has 16 bits, so this matches U+FFFE and U+FFFF and nothing else.
      if (C >= 0xFFFE) Kinds |= 2;
    }
  return Kinds;
}

// Kinds 0 gets the same text as 1, so the answer means something only after XmlRefusedKinds has
// found a unit.
WideString XmlRefusedText(int Kinds) {
  return Kinds == 2 ? res::SNonCharacters : Kinds == 3 ? res::SControlAndNonCharacters : res::SControlCharacterKind;
}

char16_t FirstLoneSurrogate(WideStringView Text) {
  // Most texts hold no surrogate at all: one pass eight units a step says so.
  if (!ContainsSurrogate(Text.data(), Text.size())) return 0;
  // A high surrogate followed by a low one is a pair, and both are stepped over. D83D DE00 passes,
  // D83D 0041 returns D83D, and DE00 D83D returns DE00, as a low half that comes first has no
  // partner.
  for (size_t I = 0; I < Text.size(); ++I) {
    const char16_t C = Text[I];
    if (C >= 0xD800 && C <= 0xDBFF && I + 1 < Text.size() && Text[I + 1] >= 0xDC00 && Text[I + 1] <= 0xDFFF) {
      ++I;
      continue;
    }
    // The mask keeps the top five bits, which are the same for all of D800 to DFFF: one test
    // covers a high half without its low one and a low half on its own.
    if ((C & 0xF800) == 0xD800) return C;
  }
  return 0;
}

// The old extension stays: "app.qpr" becomes "app.qpr.q7p".
WideString NewProjectFileName(WideStringView OldFileName) { return WideString(OldFileName) + u".q7p"; }

std::unique_ptr<TNativeXml> CreateProjectDocument() {
  auto Document = std::make_unique<TNativeXml>(u"xml");
  Document->GetRoot()->AddAttribute(u"version", ProjectFileVersion);
  return Document;
}

void SaveProjectDocument(TNativeXml& Document, const std::filesystem::path& FileName,
                         const std::filesystem::path* ThroughLinkOnlyTo) {
  // Set on the document before saving, so a caller's own choice of line break is overwritten.
  Document.LineBreak = xlbCrLf;
  Document.SaveToFile(FileName, false, ThroughLinkOnlyTo);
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

// The order of the attributes here must match BeginRowWith, or rows made as nodes would differ
// from rows written through a writer.
TXmlNode* AddRowElement(TXmlNode& StringData, const TProjectRow& Row) {
  TXmlNode* Element = StringData.NewChild(u"row");
  Element->AddAttribute(u"name", Row.Name);
  Element->AddAttribute(u"status", RowStatusText(Row.Status));
  if (Row.ReadOnly) Element->AddAttribute(u"readonly", u"yes");
  // Zero and negative limits are both left out, as in BeginRowElement and WriteRow.
  if (Row.MaxChars > 0) Element->AddAttribute(u"maxchar", IntToWide(Row.MaxChars));
  if (!Row.Comment.empty()) Element->AddAttribute(u"comment", Row.Comment);
  Element->FindOrNewChild(u"native")->SetValue(Quoted(Row.Native));
  return Element;
}

TXmlNode* AddLangElement(TXmlNode& Row, std::string_view LanguageCode, WideStringView Value, WideStringView Comment,
                         uint8_t Status) {
  // Tested before the child is made, so an untranslated language leaves no empty element behind.
  // Callers must expect nullptr.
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
  // The "row" is still open on return, while "native" is closed. MakeShape counts and names its
  // pieces by the order of the values here, so a new or moved attribute must be changed there as
  // well.
  Writer.BeginElement(u"row");
  Writer.Attribute(u"name", Name);
  Writer.Attribute(u"status", StatusText);
  if (ReadOnly) Writer.Attribute(u"readonly", u"yes");
  // An empty text stands for no limit. The samples pass a hole instead of digits, which is why the
  // limit comes in as text.
  if (!MaxCharsText.empty()) Writer.Attribute(u"maxchar", MaxCharsText);
  if (!Comment.empty()) Writer.Attribute(u"comment", Comment);
  Writer.BeginElement(u"native");
  Writer.QuotedText(Native);  // in double quotes, escaped as a whole
  Writer.EndElement();
}

void WriteLangWith(TXmlElementWriter& Writer, WideStringView LanguageCode, WideStringView Value,
                   WideStringView Comment, WideStringView StatusText) {
  // The samples pass a hole as the value, so this does not drop the "lang" elements they need.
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
  // The text made by IntToWide lives until the end of this whole statement, so the view of it
  // holds during the call. Kept in a variable, the view would outlive its text.
  BeginRowWith(Writer, Name, Native, Comment, RowStatusView(Status), ReadOnly,
               MaxChars > 0 ? WideStringView(IntToWide(MaxChars)) : WideStringView());
}

void WriteLangElement(TXmlElementWriter& Writer, WideStringView LanguageCode, WideStringView Value,
                      WideStringView Comment, uint8_t Status) {
  WriteLangWith(Writer, LanguageCode, Value, Comment, TranslationStatusView(Status));
}

// ---- TRowElementWriter ----

TRowElementWriter::TRowElementWriter(TXmlElementWriter& Writer, std::vector<WideString> LanguageCodes)
    : FWriter(&Writer), FSettings(&Writer.Settings()), FLevel(Writer.Level()), FCodes(std::move(LanguageCodes)) {}

// The language codes and the shapes stay as they are. The shapes hold the indentation and escaped
// codes of the first writer, so Writes should have said true for the new one.
void TRowElementWriter::Rebind(TXmlElementWriter& Writer) {
  FWriter = &Writer;
  FSettings = &Writer.Settings();
  FLevel = Writer.Level();
}

bool TRowElementWriter::Writes(const TXmlElementWriter& Writer, const std::vector<WideString>& LanguageCodes) const {
  // The settings are compared by address and not read, so the earlier document need not exist any
  // more. The codes must match in order too, as a "lang" finds its code by position.
  return &Writer.Settings() == FSettings && Writer.Level() == FLevel && LanguageCodes == FCodes;
}

// The pieces come from two samples: the row with two "lang" children (the second with a
// comment) and the row without. After the row's own values the first has: native to lang, id
// to status, status to value, lang to lang, id to status, status to comment, comment to value,
// lang to the row's end.
const TRowElementWriter::TRowShape& TRowElementWriter::MakeShape(size_t Kind) {
  auto Shape = std::make_unique<TRowShape>();
  const WideStringView H = TXmlElementWriter::Hole();
  // The bits are those WriteRow puts together: Kind 6 is a row with maxchar and comment but not
  // readonly.
  const bool ReadOnly = Kind & 1, MaxChars = Kind & 2, Comment = Kind & 4;
  const auto Row = [&](TXmlElementWriter& W) {
    BeginRowWith(W, H, H, Comment ? H : WideStringView(), H, ReadOnly, MaxChars ? H : WideStringView());
  };
  // The second "lang" is needed because the markup before a "lang" differs after "native" and
  // after another "lang", and because only one of the two has a comment.
  const std::vector<std::string> With = FWriter->ShapePieces([&](TXmlElementWriter& W) {
    Row(W);
    WriteLangWith(W, H, H, {}, H);
    WriteLangWith(W, H, H, H, H);
    W.EndElement();
  });
  const std::vector<std::string> Without = FWriter->ShapePieces([&](TXmlElementWriter& W) {
    Row(W);
    W.EndElement();
  });
  // Each hole splits the sample once, so the pieces are one more than the holes. The two "lang"
  // elements add 3 and 4 holes. With maxchar and comment, Own is 5, and the samples must give 13
  // and 6 pieces.
  const size_t Own = 3 + MaxChars + Comment;  // name, status, maxchar, comment, native
  // A hole marker met elsewhere (in the indentation) would misplace the values: then the rows
  // are written by the calls themselves.
  Shape->Usable = With.size() == Own + 8 && Without.size() == Own + 1;
  if (Shape->Usable) {
    size_t I = 0;
    Shape->Start = With[I++];
    const std::string& ToStatus = With[I++];
    const std::string& FromStatus = With[I++];
    size_t LongestAfterName = 0;
    // A row status has only five possible texts, so each is escaped and joined into the markup
    // now, and WriteRow copies one piece instead of three.
    for (uint8_t S = 0; S < 5; ++S) {
      Shape->AfterName[S] = ToStatus + TXmlElementWriter::EscapedUtf8(RowStatusView(S)) + FromStatus;
      LongestAfterName = std::max(LongestAfterName, Shape->AfterName[S].size());
    }
    if (MaxChars) Shape->AfterMaxChars = With[I++];
    if (Comment) Shape->AfterComment = With[I++];
    const std::string* L = With.data() + I;
    // Both samples begin with the same row, so the same index finds the piece after the native
    // value; here it is the last one and closes the row.
    Shape->End[0] = Without[I];
    Shape->End[1] = L[7];
    Shape->AfterLangComment = L[6];
    std::string Status[6];
    for (uint8_t S = 0; S < 6; ++S) Status[S] = TXmlElementWriter::EscapedUtf8(TranslationStatusView(S));
    // The index of the first language past the end is the number of slots, 24 for each language.
    // With two languages there are 48, and language 1 after another "lang", with status 2 and a
    // comment, is ((1 * 2 + 1) * 6 + 2) * 2 + 1 = 41.
    Shape->LangStart.resize(LangIndex(FCodes.size(), false, 0, false));
    size_t LongestLang = 0;
    for (size_t Language = 0; Language < FCodes.size(); ++Language) {
      const std::string Id = TXmlElementWriter::EscapedUtf8(FCodes[Language]);
      for (const bool AfterLang : {false, true})
        for (uint8_t S = 0; S < 6; ++S)
          for (const bool WithComment : {false, true}) {
            std::string& Piece = Shape->LangStart[LangIndex(Language, AfterLang, S, WithComment)];
            // L[1] serves both places, as the markup from id to status does not depend on what
            // came before. The last piece leads either to the comment or straight to the value.
            Piece = (AfterLang ? L[3] : L[0]) + Id + L[1] + Status[S] + (WithComment ? L[5] : L[2]);
            LongestLang = std::max(LongestLang, Piece.size());
          }
    }
    // These are upper bounds, not exact sizes: a "lang" without a comment is counted as if it had
    // one. WriteRow takes its room by them, so any new piece must be added here.
    Shape->LongestLang = LongestLang + Shape->AfterLangComment.size();
    // The 10 is for the digits of maxchar: the largest int32_t, 2147483647, has ten.
    Shape->Longest = Shape->Start.size() + LongestAfterName + 10 + Shape->AfterMaxChars.size() +
                     Shape->AfterComment.size() + std::max(Shape->End[0].size(), Shape->End[1].size());
  }
  // An unusable shape is kept too, so the samples are not written again for each row of that kind.
  // The shapes are held by pointer, so the reference returned stays good when others are made.
  FShapes[Kind] = std::move(Shape);
  return *FShapes[Kind];
}

namespace {

// Nothing is checked against the end of the room: the caller must have counted the piece in what
// it asked of ShapeRoom.
char* PutPiece(char* Out, const std::string& Piece) {
  std::memcpy(Out, Piece.data(), Piece.size());
  return Out + Piece.size();
}

}  // namespace

// Through the element calls, for a writer that takes no shapes.
void TRowElementWriter::WriteUnshaped(const TSplitName& Name, TTextUnits Native, WideStringView Comment,
                                      uint8_t Status, bool ReadOnly, int32_t MaxChars, std::span<const TLangText> Langs,
                                      bool* Controls) {
  const WideString Joined = Name.Joined();
  // Each text as the calls take it, looked at for controls on its way to them.
  bool Found = false;
  // The search stops being made after the first find, and is not made at all when the caller did
  // not ask.
  const auto Checked = [&](WideStringView Text) {
    if (Controls && !Found) Found = HasXmlControlCharacters(Text);
    return Text;
  };
  // The calls take UTF-16: a text held in one byte a unit is widened for them.
  WideString Wide;
  // Each wide form made here goes into the one buffer and replaces the last, so a single call may
  // take only one such text. Each call below does; a second one would change the first under the
  // callee.
  const auto WideOf = [&](const TTextUnits& Text) {
    if (!Text.Narrow) return Checked(WideStringView(Text.Wide, Text.Size));
    Wide.resize(Text.Size);
    WidenLatin1(Text.Narrow, Text.Size, Wide.data());
    return Checked(WideStringView(Wide));
  };
  BeginRowElement(*FWriter, Checked(Joined), WideOf(Native), Checked(Comment), Status, ReadOnly, MaxChars);
  // An empty translation is passed on too: WriteLangElement leaves it out, but its comment has
  // been checked by then, as WriteRow does it.
  for (const TLangText& Lang : Langs)
    WriteLangElement(*FWriter, FCodes.at(Lang.Language), WideOf(Lang.Value), Checked(Lang.Comment), Lang.Status);
  // Ends the "row" that BeginRowElement left open.
  FWriter->EndElement();
  if (Controls) *Controls = Found;
}

bool TRowElementWriter::WriteRow(const TSplitName& Name, TTextUnits Native, WideStringView Comment, uint8_t Status,
                                 bool ReadOnly, int32_t MaxChars, std::span<const TLangText> Langs, bool* Controls,
                                 const TEscapedHead* Head, bool* Lone) {
  const TRowShape* Shape = nullptr;
  if (FWriter->TakesShapes()) {
    // A read-only row with a comment and no limit is kind 1 + 4 = 5. The tests must be the same as
    // those further down that decide which values are put in.
    const TRowShape& Kind = ShapeOf((ReadOnly ? 1 : 0) | (MaxChars > 0 ? 2 : 0) | (Comment.empty() ? 0 : 4));
    if (Kind.Usable) Shape = &Kind;
  }
  if (!Shape) {
    WriteUnshaped(Name, Native, Comment, Status, ReadOnly, MaxChars, Langs, Controls);
    // Nothing looked for surrogates on this way, so the answer is the one that cannot hide any.
    if (Lone) *Lone = true;
    return false;
  }
  // Room for the most markup and every value at its longest (six bytes a unit) at once.
  size_t Units = Name.Tail().size() + Native.size() + Comment.size(), Markup = Shape->Longest;
  // The given head is escaped already, so its bytes count once; an unescaped head counts as units,
  // at six bytes each.
  if (Head) {
    Markup += Head->Bytes.size();
  } else {
    Units += Name.Head().size();
  }
  // All language numbers are checked before any room is taken, so a bad one throws with nothing of
  // the row written.
  for (const TLangText& Lang : Langs) {
    if (Lang.Language >= FCodes.size()) throw std::out_of_range("language");
    Units += Lang.Value.size() + Lang.Comment.size();
    Markup += Shape->LongestLang;
  }
  // The controls and lone surrogates are found as the values are escaped.
  uint8_t Found = Head && Head->Control ? XmlFoundControl : 0;
  // For 400 bytes of markup and 100 units this asks for 400 + 600 + 16 = 1016 bytes. Everything
  // below writes through Out without further checks, so each value and piece put in must be part
  // of these sums.
  char* Out = FWriter->ShapeRoom(Markup + Units * 6 + 16);
  Out = PutPiece(Out, Shape->Start);
  // The given bytes replace the name's own head without being compared with it: they must come
  // from the same head.
  if (Head)
    Out = PutPiece(Out, Head->Bytes);
  else if (!Name.Head().empty())
    Out = TXmlElementWriter::PutValueAt(Out, Name.Head(), Found);
  Out = TXmlElementWriter::PutValueAt(Out, Name.Tail(), Found);
  // Every unknown status uses slot 4, made with an empty status text.
  Out = PutPiece(Out, Shape->AfterName[Status < 4 ? Status : 4]);
  if (MaxChars > 0) {
    // The limit is above zero here, so there is no sign and ten characters are enough.
    Out = std::to_chars(Out, Out + 10, MaxChars).ptr;  // digits need no escaping
    Out = PutPiece(Out, Shape->AfterMaxChars);
  }
  if (!Comment.empty()) {
    Out = TXmlElementWriter::PutValueAt(Out, Comment, Found);
    Out = PutPiece(Out, Shape->AfterComment);
  }
  Out = TXmlElementWriter::PutValueAt(Out, Native, Found);
  bool HasLang = false;
  for (const TLangText& Lang : Langs) {
    if (Lang.Value.empty()) {  // not written, its comment neither, but told of all the same
      if (Controls && !(Found & XmlFoundControl) && HasXmlControlCharacters(Lang.Comment)) Found |= XmlFoundControl;
      continue;
    }
    const bool WithComment = !Lang.Comment.empty();
    // HasLang tells of a "lang" really written, not of the place in Langs: when the first is
    // empty, the second still takes the piece that follows "native". A status above 5 uses slot 0,
    // which has the same text, "translated".
    Out = PutPiece(Out, Shape->LangStart[LangIndex(Lang.Language, HasLang, Lang.Status < 6 ? Lang.Status : 0, WithComment)]);
    if (WithComment) {
      Out = TXmlElementWriter::PutValueAt(Out, Lang.Comment, Found);
      Out = PutPiece(Out, Shape->AfterLangComment);
    }
    Out = TXmlElementWriter::PutValueAt(Out, Lang.Value, Found);
    HasLang = true;
  }
  // The flag is the index: 0 closes a row that has only "native", 1 a row whose last child is a
  // "lang".
  Out = PutPiece(Out, Shape->End[HasLang]);
  // The room was an upper bound, so the writer is given the place where the row really ends.
  FWriter->EndShapeAt(Out);
  if (Controls) *Controls = Found & XmlFoundControl;
  if (Lone) *Lone = Found & XmlFoundLone;
  return true;
}

// A context exclude names its target and is not global, while AddNativeExclude leaves the file
// name empty and is global.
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
  // Dashes stand between the parts of the time too: five past two in the afternoon on 3 March 2024
  // gives "2024-03-03 14-05-00". The last part decoded, Z, is not written.
  return Format(u"%.4d-%.2d-%.2d %.2d-%.2d-%.2d", {Y, M, D, H, N, S});
}

// The time comes from the caller, so the same arguments give the same entries. The old file's name
// goes into the log text as it was passed, between quotes.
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
