#include "targets/xml-source-device/xliff_target.h"

#include <algorithm>
#include <climits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/enum_names.h"
#include "core/format.h"
#include "core/task.h"
#include "core/xml_tag.h"
#include "core/code_pages.h"
#include "core/exceptions.h"
#include "core/file_utils.h"
#include "core/str_utils.h"
#include "core/text_file.h"
#include "core/xml_file.h"
#include "document/doc_common.h"
#include "document/document.h"
#include "document/languages.h"
#include "document/localized_files.h"
#include "document/scan_build.h"
#include "forms/rad_control.h"
#include "forms/rad_menus.h"
#include "targets/xml-source-device/xsd_strings.h"

namespace ql {

const TEnumNames& XliffDataTypeValueNames() {
  static const TEnumNames Names{
      "xdtUnknown", "xdtAsp", "xdtC", "xdtCdf", "xdtCfm", "xdtCpp", "xdtCSharp", "xdtCString", "xdtCsv",
      "xdtDatabase", "xdtDocumentFooter", "xdtDocumentHeader", "xdtFiledialog", "xdtForm", "xdtHtml",
      "xdtHtmlBody", "xdtIni", "xdtInterLeaf", "xdtJavaClass", "xdtJavaPropertyreSourceBundle",
      "xdtJavaListResourceBundle", "xdtJavaScript", "xdtJScript", "xdtLayout", "xdtLisp", "xdtMargin",
      "xdtMenuFile", "xdtMessageFile", "xdtMif", "xdtMimetype", "xdtMo", "xdtMsglib", "xdtPageFooter",
      "xdtPageHeader", "xdtParameters", "xdtPascal", "xdtPhp", "xdtPlainText", "xdtPo", "xdtReport",
      "xdtResources", "xdtResx", "xdtRtf", "xdtSgml", "xdtSgmlDtd", "xdtSvg", "xdtVBScript", "xdtWarning",
      "xdtWinRes", "xdtXhtml", "xdtXml", "xdtXmlDtd", "xdtXsl", "xdtXul"};
  return Names;
}

namespace {

WideString CurrentLanguageText(const TNode& Node) {
  const TDocument* Document = Node.GetDocument();
  const TLanguage* Language = Document ? Document->GetCurrentLanguage() : nullptr;
  if (!Language) return {};
  return Language->LocalizedName.empty() ? Language->GetEnglishName() : Language->LocalizedName;
}

bool Building(const TNode& Node) {
  const TDocument* Document = Node.GetDocument();
  return Document && Document->GetProcessMode() == pmBuild;
}

// An inline element of a source as the row shows it: a whole element (x, bx, ex, ph, bpt, ept,
// it, a comment...), or the start or end tag of one whose content is text to translate (g, mrk).
struct TInlinePiece {
  enum TKind : uint8_t { ipWhole, ipStart, ipEnd };
  WideString Markup;
  const TQlXmlTag* Element;
  TKind Kind;
};

// The text of a unit's "source" as its row holds it: texts as they read, inline elements as
// markup, and the pieces of that markup.
struct TUnitSource {
  WideString Text;
  std::vector<TInlinePiece> Pieces;
  const TQlXmlTag* Element = nullptr;  // the "source" element
};

// Escapes of the row's markup: the same for every file, so that pieces compare as texts.
const TQlXmlEntities& MarkupEntities() {
  static const TQlXmlEntities Entities;
  return Entities;
}

WideString OwnText(const TQlXmlTag& Tag) {
  if (Tag.LeadingSpace().empty() && Tag.TrailingSpace().empty()) return Tag.Text();
  return Tag.LeadingSpace() + Tag.Text() + Tag.TrailingSpace();
}

bool IsTextTag(const TQlXmlTag& Tag) { return Tag.Kind == xkText || Tag.Kind == xkWhiteSpace || Tag.Kind == xkCData; }

WideString StartTagMarkup(const TQlXmlTag& Tag) {
  return u"<" + Tag.Name() + Tag.Attributes().GetAttributesText({}, 0, MarkupEntities()) + u">";
}

void AppendWholeMarkup(WideString& Out, const TQlXmlTag& Tag) {
  const TQlXmlEntities& Entities = MarkupEntities();
  switch (Tag.Kind) {
    case xkText:
    case xkWhiteSpace: Entities.AppendEncoded(Out, OwnText(Tag), XmlEscapeSpecial); return;
    case xkCData: Out += u"<![CDATA[" + Tag.Text() + u"]]>"; return;
    case xkComment: Out += u"<!--" + Tag.Text() + u"-->"; return;
    case xkProcessingInstruction: Out += u"<?" + Tag.Text() + u"?>"; return;
    case xkElement:
    case xkEmptyElement: break;
    default: return;
  }
  const WideString Text = OwnText(Tag);
  if (Tag.Kind == xkEmptyElement && Text.empty() && Tag.GetChildCount() == 0) {
    Out += u"<" + Tag.Name() + Tag.Attributes().GetAttributesText({}, 0, Entities) + u"/>";
    return;
  }
  Out += StartTagMarkup(Tag);
  Entities.AppendEncoded(Out, Text, XmlEscapeSpecial);
  for (const TQlXmlTag* Child : Tag.Children()) AppendWholeMarkup(Out, *Child);
  Out += u"</" + Tag.Name() + u">";
}

void AppendContent(TUnitSource& Source, const TQlXmlTag& Tag) {
  Source.Text += OwnText(Tag);
  for (const TQlXmlTag* Child : Tag.Children()) {
    if (IsTextTag(*Child)) {
      Source.Text += OwnText(*Child);
    } else if (Child->Kind == xkElement && (Child->Name() == u"g" || Child->Name() == u"mrk")) {
      Source.Pieces.push_back({StartTagMarkup(*Child), Child, TInlinePiece::ipStart});
      Source.Text += Source.Pieces.back().Markup;
      AppendContent(Source, *Child);
      Source.Pieces.push_back({u"</" + Child->Name() + u">", Child, TInlinePiece::ipEnd});
      Source.Text += Source.Pieces.back().Markup;
    } else {
      WideString Markup;
      AppendWholeMarkup(Markup, *Child);
      Source.Text += Markup;
      Source.Pieces.push_back({std::move(Markup), Child, TInlinePiece::ipWhole});
    }
  }
}

// The unit's first "source" child ('' when it has none).
TUnitSource SourceOf(const TQlXmlTag& Unit) {
  TUnitSource Source;
  if (const TQlXmlTag* Element = Unit.FindChild(u"source")) {
    Source.Element = Element;
    if (Element->GetChildCount() == 0)
      Source.Text = Element->Text();
    else
      AppendContent(Source, *Element);
  }
  return Source;
}

// A copy of Element without its content (Whole: with it).
std::unique_ptr<TQlXmlTag> CopyOf(const TQlXmlTag& Element, bool Whole) {
  auto Copy = std::make_unique<TQlXmlTag>();
  Copy->Assign(Element);
  if (!Whole) {
    while (Copy->GetChildCount() > 0) Copy->DeleteChild(Copy->GetChildCount() - 1);
    Copy->SetText({});
    Copy->SetLeadingSpace({});
    Copy->SetTrailingSpace({});
    Copy->Kind = xkElement;
  }
  return Copy;
}

void ClearContent(TQlXmlTag& Target) {
  while (Target.GetChildCount() > 0) Target.DeleteChild(Target.GetChildCount() - 1);
  Target.SetLeadingSpace({});
  Target.SetTrailingSpace({});
  Target.SetItemText({});
}

// Text as the content of Target: each piece of Source's markup in it (each once, paired ones
// around their content) becomes a copy of its element, the rest text. False, with the markup
// of the first piece dropped or broken in Missing, when the pieces do not fit; Target is then
// unchanged.
bool FillContent(TQlXmlTag& Target, const WideString& Text, const TUnitSource& Source, WideString& Missing) {
  const std::vector<TInlinePiece>& Pieces = Source.Pieces;
  std::vector<bool> Used(Pieces.size(), false);
  std::vector<std::unique_ptr<TQlXmlTag>> Made;  // top-level nodes, in order
  struct TOpen {
    TQlXmlTag* Tag;
    size_t Start;  // its start piece
  };
  std::vector<TOpen> Open;
  WideString Run;
  auto Add = [&](std::unique_ptr<TQlXmlTag> Node) -> TQlXmlTag* {
    if (!Open.empty()) return Open.back().Tag->AddChildAt(std::move(Node));
    Made.push_back(std::move(Node));
    return Made.back().get();
  };
  auto Flush = [&] {
    if (Run.empty()) return;
    Add(TQlXmlTag::CreateText(Run, 0));
    Run.clear();
  };
  for (size_t I = 0; I < Text.size();) {
    size_t Match = Pieces.size();
    if (Text[I] == u'<') {
      for (size_t P = 0; P < Pieces.size(); ++P) {
        if (Used[P] || WideStringView(Text).substr(I, Pieces[P].Markup.size()) != Pieces[P].Markup) continue;
        // An end tag closes the element opened last.
        if (Pieces[P].Kind == TInlinePiece::ipEnd &&
            (Open.empty() || Pieces[Open.back().Start].Element != Pieces[P].Element))
          continue;
        if (Match == Pieces.size() || Pieces[P].Markup.size() > Pieces[Match].Markup.size()) Match = P;
      }
    }
    if (Match == Pieces.size()) {
      Run += Text[I++];
      continue;
    }
    Flush();
    const TInlinePiece& Piece = Pieces[Match];
    Used[Match] = true;
    I += Piece.Markup.size();
    if (Piece.Kind == TInlinePiece::ipWhole) {
      Add(CopyOf(*Piece.Element, true));
    } else if (Piece.Kind == TInlinePiece::ipStart) {
      Open.push_back({Add(CopyOf(*Piece.Element, false)), Match});
    } else {
      Open.pop_back();
    }
  }
  Flush();
  // An end tag is taken only for the element opened last: all taken, all are closed.
  for (size_t P = 0; P < Pieces.size(); ++P)
    if (!Used[P]) {
      Missing = Pieces[P].Markup;
      return false;
    }
  ClearContent(Target);
  if (!Made.empty()) Target.Kind = xkElement;  // "<target/>" holds content now
  for (auto& Node : Made) Target.AddChildAt(std::move(Node));
  return true;
}

// Target's content becomes a copy of Source's, text and elements as they stand.
void CopyContent(TQlXmlTag& Target, const TQlXmlTag& Source) {
  ClearContent(Target);
  Target.SetLeadingSpace(Source.LeadingSpace());
  Target.SetTrailingSpace(Source.TrailingSpace());
  Target.SetItemText(Source.TextView());
  if (Source.GetChildCount() > 0 || !Source.TextView().empty()) Target.Kind = xkElement;
  for (const TQlXmlTag* Child : Source.Children()) {
    auto Copy = std::make_unique<TQlXmlTag>();
    Copy->Assign(*Child);
    Target.AddChildAt(std::move(Copy));
  }
}

// The unit's first "target" child, or a new one appended as its last child: before the white
// space that closes the unit, on a line of its own indented as the unit's last element.
TQlXmlTag& TargetElement(TQlXmlTag& Unit) {
  if (TQlXmlTag* Target = Unit.FindChild(u"target")) return *Target;
  const auto Children = Unit.Children();
  int At = static_cast<int>(Children.size());
  if (At > 0 && Children[At - 1]->Kind == xkWhiteSpace) --At;
  for (int I = At; I-- > 1;) {
    if (!IsElementTag(*Children[I])) continue;
    if (Children[I - 1]->Kind == xkWhiteSpace) Unit.AddChildAt(TQlXmlTag::CreateWhiteSpace(Children[I - 1]->Text()), At++);
    break;
  }
  return *Unit.AddChildAt(TQlXmlTag::CreateNamed(u"target"), At);
}

// Text into the unit's "target". A source with inline elements gets them back in the target as
// they stand in the source; a translation that drops or breaks one is refused with a warning,
// and the source's content goes in its place. The row's text does not tell a "<" of the text
// from one of markup, so the source's own text is copied, never read back from the row.
TQlXmlTag& WriteTarget(TQlXmlTag& Unit, const TUnitSource& Source, const WideString& Text, const WideString& Id,
                       TTask* Task) {
  TQlXmlTag& Target = TargetElement(Unit);
  // A character XML cannot hold, written as it stands, would leave a copy no XML reader takes.
  if (const WideString Code = UnwritableUnitCode(Text, false); !Code.empty()) {
    if (Task) Task->WriteWarning(Format(res::SXliffCharacterRefused, {Id, Code}));
    if (Source.Element)
      CopyContent(Target, *Source.Element);
    else
      ClearContent(Target);
    return Target;
  }
  if (Source.Pieces.empty()) {
    ClearContent(Target);
    Target.SetItemText(Text);
    return Target;
  }
  WideString Missing;
  if (Text != Source.Text && FillContent(Target, Text, Source, Missing)) return Target;
  if (Text != Source.Text)
    if (Task) Task->WriteWarning(Format(res::SXliffInlineRefused, {Id, Missing}));
  CopyContent(Target, *Source.Element);
  return Target;
}

std::vector<WideString> SplitFields(const WideString& Text) {
  std::vector<WideString> Fields;
  size_t Start = 0;
  for (;;) {
    const size_t End = Text.find(u';', Start);
    Fields.push_back(Text.substr(Start, End == WideString::npos ? WideString::npos : End - Start));
    if (End == WideString::npos) return Fields;
    Start = End + 1;
  }
}

int32_t FieldInt(const std::vector<WideString>& Fields, size_t Index) {
  if (Index >= Fields.size()) return 0;
  return std::max<int32_t>(0, StrToIntDef(Fields[Index], 0));
}

void ReadGeometry(TRadControl& Control, TQlXmlTag& Element, bool Build) {
  TQlXmlAttributes& A = Element.Attributes();
  if (const TQlXmlAttribute* Coord = A.Find(u"coord"); Coord && !Coord->GetValue().empty()) {
    const std::vector<WideString> Fields = SplitFields(Coord->GetValue());
    Control.SetNativeLeft(FieldInt(Fields, 0));
    Control.SetNativeTop(FieldInt(Fields, 1));
    Control.SetNativeClientWidth(FieldInt(Fields, 2));
    Control.SetNativeClientHeight(FieldInt(Fields, 3));
    if (Build)
      A.WriteString(u"coord",
                    Format(u"%d;%d;%d;%d", {Control.GetLeft(), Control.GetTop(), Control.GetClientWidth(),
                                            Control.GetClientHeight()}),
                    false, {});
  }
  if (const TQlXmlAttribute* Font = A.Find(u"font"); Font && !Font->GetValue().empty()) {
    const std::vector<WideString> Fields = SplitFields(Font->GetValue());
    Control.SetParentFont(false);
    if (TLink* Link = Control.GetFontLink()) Link->ApplyExclusion(u"");
    const WideString SizeText = Fields.size() < 2 ? WideString() : Fields[1];
    const int32_t Size = StrToIntDef(SizeText, INT32_MIN);
    if (Size == INT32_MIN) throw EConvertError(Format(u"'%s' is not a valid integer value", {SizeText}));
    if (TValueFont* Native = Control.GetNativeFont()) {
      Native->SetName(Fields[0]);
      Native->SetSize(Size);
    }
    if (Build)
      A.WriteString(u"font", Format(u"%s;%d", {Control.GetFont().GetName(), Control.GetFont().GetIntSize()}), false,
                    {});
  }
}

// The row names of the units of Tags (the elements whose units one node takes) whose id other
// units of Tags share with another source, by id and source. The source that the id's row holds
// already keeps the id (else the first one met); each other one gets a row of its own, named as a
// dialog names a second control of one id ("#" id and a count, skipping the node's own ids), so
// that no unit's translation lands on another. Units of one id and one source share their row.
std::map<std::pair<WideString, WideString>, WideString> SharedIdNames(const TXliffNode& Node,
                                                                      std::span<TQlXmlTag* const> Tags) {
  std::map<std::pair<WideString, WideString>, WideString> Names;
  // Sources are looked at only for ids met twice (the ids seen in place, in the tags).
  std::unordered_map<WideStringView, int> Met;
  bool Twice = false;
  for (const TQlXmlTag* Tag : Tags)
    for (TQlXmlTag* Child : Tag->Children())
      if (IsElementTag(*Child) && Child->Name() == u"trans-unit")
        Twice |= ++Met[Child->Attributes().ReadView(u"id")] == 2;
  if (!Twice) return Names;
  std::map<WideString, std::vector<WideString>> Sources;  // by id, in the file's order
  for (const TQlXmlTag* Tag : Tags)
    for (TQlXmlTag* Child : Tag->Children()) {
      if (!IsElementTag(*Child) || Child->Name() != u"trans-unit") continue;
      if (Met[Child->Attributes().ReadView(u"id")] < 2) continue;
      const WideString Source = SourceOf(*Child).Text;
      if (Source.empty()) continue;
      std::vector<WideString>& Of = Sources[Child->Attributes().ReadString(u"id")];
      if (std::find(Of.begin(), Of.end(), Source) == Of.end()) Of.push_back(Source);
    }
  std::set<WideString> Generated;
  for (const auto& [Id, Of] : Sources) {
    if (Of.size() < 2) continue;
    size_t Kept = 0;
    if (const TXliffLink* Existing = Node.FindUnitLink(Id)) {
      const auto It = std::find(Of.begin(), Of.end(), Existing->GetNative());
      if (It != Of.end()) Kept = static_cast<size_t>(It - Of.begin());
    }
    int Count = 0;
    for (size_t I = 0; I < Of.size(); ++I) {
      WideString Name = Id;
      if (I != Kept) do
          Name = u"#" + Id + Utf8ToWide(std::to_string(++Count));
        while (Met.count(Name) || Generated.count(Name));
      Generated.insert(Name);
      Names[{Id, Of[I]}] = Name;
    }
  }
  return Names;
}

// The node class of a "group" element of resource type ResType.
const TQlClass* GroupClassOf(WideStringView ResType) {
  return ResType == u"dialog" ? &TXliffFormNode::StaticClass()
         : ResType == u"menu" ? &TXliffMenuNode::StaticClass()
                              : &TXliffGroupNode::StaticClass();
}

// The node name of a "group" element: its "resname", else its "id".
WideString GroupNameOf(const TQlXmlTag& Group) {
  WideString Name = Group.Attributes().ReadString(u"resname");
  if (Name.empty()) Name = Group.Attributes().ReadString(u"id");
  return Name;
}

}  // namespace

void TXliffNode::ScanUnits(TQlXmlTag* Tag, std::span<TQlXmlTag* const> Tags) {
  if (!Tag) return;
  const bool Build = Building(*this);
  if (std::find(Tags.begin(), Tags.end(), Tag) == Tags.end()) Tags = std::span<TQlXmlTag* const>(&Tag, 1);
  // Groups of one name and class share a node: by name and class, every such group of Tags.
  std::optional<std::map<std::pair<WideString, const TQlClass*>, std::vector<TQlXmlTag*>>> Groups;
  // Made when a unit meets its id's row holding another source: a second unit of the id, or a
  // source changed since the last scan (rows then look at the whole group once).
  std::optional<std::map<std::pair<WideString, WideString>, WideString>> Shared;
  // Units come in the file's order: their links are sorted in once, at the end.
  const TLinkKeyScope LinkKeys(*this);
  for (TQlXmlTag* Child : Tag->Children()) {
    if (!IsElementTag(*Child)) continue;
    const TQlXmlAttributes& A = Child->Attributes();
    if (Child->Name() == u"trans-unit") {
      const TUnitSource Source = SourceOf(*Child);
      if (Source.Text.empty()) continue;
      const WideString Id = A.ReadString(u"id");
      TXliffLink* Row = FindUnitLink(Id);
      if (!Shared && Row && Row->GetNative() != Source.Text) Shared = SharedIdNames(*this, Tags);
      const WideString* Name = &Id;
      if (Shared)
        if (const auto Named = Shared->find({Id, Source.Text}); Named != Shared->end() && Named->second != Id) {
          Name = &Named->second;
          Row = FindUnitLink(*Name);
        }
      TXliffLink* Link = SetFoundUnit(Row, *Name, A.ReadString(u"restype"), Source.Text);
      if (Build) WriteTarget(*Child, Source, Link->GetDisplayText(), Id, ScanTaskOf(*this));
    } else if (Child->Name() == u"group") {
      const WideString Name = GroupNameOf(*Child);
      const TQlClass* Class = GroupClassOf(A.ReadView(u"restype"));
      auto* Node = dynamic_cast<TXliffNode*>(FindOrCreateNode(Name, static_cast<TNodeClass>(Class)));
      if (!Node) continue;
      if (!Groups) {
        Groups.emplace();
        for (TQlXmlTag* Each : Tags)
          for (TQlXmlTag* Group : Each->Children())
            if (IsElementTag(*Group) && Group->Name() == u"group")
              (*Groups)[{GroupNameOf(*Group), GroupClassOf(Group->Attributes().ReadView(u"restype"))}].push_back(Group);
      }
      Node->ScanGroup(*Child, (*Groups)[{Name, Class}]);
    }
  }
}

void TXliffGroupNode::ScanGroup(TQlXmlTag& Tag, std::span<TQlXmlTag* const> Tags) {
  TXliffNode::ScanGroup(Tag, Tags);
  ScanUnits(&Tag, Tags);
}

void TXliffFileNode::ScanGroup(TQlXmlTag& Tag, std::span<TQlXmlTag* const> Tags) {
  TXliffNode::ScanGroup(Tag, Tags);
  Language = Tag.Attributes().ReadString(u"source-language");
  ScanUnits(Tag.FindChild(u"body"), Tags);
  if (Building(*this)) {
    const TDocument* Document = GetDocument();
    Tag.Attributes().WriteString(
        u"target-language",
        Utf8ToWide(TLocalizedFile::LanguageCodeForCoding(Document->GetCurrentLanguage(), lfcIso, "-")), true, {});
  }
}

void TXliffFormNode::ScanGroup(TQlXmlTag& Tag, std::span<TQlXmlTag* const>) {
  const bool Build = Building(*this);
  TXliffForm& Form = *FForm;
  Form.SetName(GetName());
  Form.MarkUsed();
  ReadGeometry(Form, Tag, Build);
  auto* Target = dynamic_cast<TRadTarget*>(GetTarget());
  const TLanguage* Current = GetDocument() ? GetDocument()->GetCurrentLanguage() : nullptr;
  for (TQlXmlTag* Unit : Tag.Children()) {
    if (!IsElementTag(*Unit) || Unit->Name() != u"trans-unit") continue;
    const TQlXmlAttributes& A = Unit->Attributes();
    const WideString ResType = A.ReadString(u"restype");
    WideString Id = A.ReadString(u"id");
    if (Id.empty()) Id = A.ReadString(u"resname");
    const TUnitSource UnitSource = SourceOf(*Unit);
    const WideString& Source = UnitSource.Text;
    WideString Text = Source;
    if (ResType == u"caption") {
      Form.SetNativeText(Source);
      Text = Form.GetDisplayText();
    } else {
      bool Excluded = false;
      const AnsiString TypeName = WideToUtf8(ResType);
      const TQlClass* Class = Target ? Target->MapComponentClass(&Form, TypeName, Excluded) : nullptr;
      TRadComponent* Component = Form.FindChildComponent(Id, TypeName);
      if (Component && Class && &Component->ClassType() != Class) {
        Component->SetStale(true);
        Component = nullptr;
      } else if (Component) {
        Component->MarkUsed();
      }
      if (!Component && Class && !Id.empty()) {
        std::unique_ptr<TRadComponent> Created = QlCast<TRadComponent>(Class->Create());
        Component = Created.get();
        Component->SetParent(&Form);
        Created.release();  // the form owns it now
        Component->SetNode(this);
        Component->SetName(Id);
        Component->SetTypeName(TypeName);
        Changed();
      }
      if (auto* Control = dynamic_cast<TRadControl*>(Component)) {
        Control->SetNativeText(Source);
        Text = Control->GetDisplayText();
        ReadGeometry(*Control, *Unit, Build);
      }
    }
    if (Build) {
      TQlXmlTag& TargetTag = WriteTarget(*Unit, UnitSource, Text, Id, ScanTaskOf(*this));
      if (Current) TargetTag.SetLang(Utf8ToWide(Current->GetId()));
    }
  }
}

void TXliffTarget::Scan(int) {
  TTask* Task = ScanTaskOf(*this);
  const TDocument* Document = GetDocument();
  const bool Build = Document && Document->GetProcessMode() == pmBuild;
  const AnsiString Output =
      Build ? GetLocalizedFile().GetLocalizedFileName(FileName, Document->GetCurrentLanguage(), false) : AnsiString();
  if (Task) {
    if (Build)
      Task->WriteCreating(Utf8ToWide(FileName), Utf8ToWide(Output), false, CurrentLanguageText(*this));
    else
      Task->WriteScanning(Utf8ToWide(FileName), false);
  }
  try {
    TQlXmlFile Xml;
    // Texts as read, white space included (a gettext string may end in a line break); the
    // copy keeps the file's own layout.
    Xml.Options = xoPreserveWhiteSpace;
    Xml.LoadFromFile(ToSystemPath(FileName));
    if (Xml.Truncated || !Xml.Root()) throw XMLException(Format(res::SXmlFileTruncated, {Utf8ToWide(FileName)}));
    // "file" elements of one "original" share a node: the bodies of each such node.
    std::vector<std::pair<TQlXmlTag*, AnsiString>> Files;  // each with its "original", relative
    std::map<AnsiString, std::vector<TQlXmlTag*>> Bodies;
    for (TQlXmlTag* Child : Xml.Root()->Children())
      if (IsElementTag(*Child) && Child->Name() == u"file") {
        Files.emplace_back(Child, MakeRelativePath(WideToUtf8(Child->Attributes().ReadString(u"original"))));
        if (TQlXmlTag* Body = Child->FindChild(u"body")) Bodies[Files.back().second].push_back(Body);
      }
    for (const auto& [Child, Original] : Files) {
      auto* Node = dynamic_cast<TXliffNode*>(FindOrCreateNode(Utf8ToWide(Original), &TXliffFileNode::StaticClass()));
      if (Node) Node->ScanGroup(*Child, Bodies[Original]);
    }
    if (Build) {
      if (Xml.TextFile().GetFormat() == tffAnsi && Document->GetCurrentLanguage()) {
        const std::string Encoding = EncodingNameOfScript(Document->GetCurrentLanguage()->GetScript(),
                                                          TQlEncodingFamilies(1) << EncodingFamilyOfCodePage(Xml.TextFile().GetCodePage()));
        if (!Encoding.empty()) Xml.TextFile().SetEncoding(Encoding);
      }
      if (!Xml.TextFile().GetByteOrderMarkFound()) Xml.TextFile().ByteOrderMark = bomUtf16Only;
      Xml.SaveToFile(ToSystemPath(Output));
    }
    if (Task) Task->WriteOK();
  } catch (const ECancelException&) {
    throw;
  } catch (const Exception& E) {
    if (Task) Task->WriteException(E);
  }
}

// ---- TXliffLink -----------------------------------------------------------------------------

void TXliffLink::Assign(const TQlObject& Source) {
  TStringLink::Assign(Source);
  if (const auto* Other = dynamic_cast<const TXliffLink*>(&Source)) ResType = Other->ResType;
}

void TXliffLink::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TStringLink::WriteAttributes(Attributes);
  Attributes.WriteString(u"restype", ResType, true, {});
}

void TXliffLink::ReadFromTag(const TQlXmlTag& Tag) {
  TStringLink::ReadFromTag(Tag);
  ResType = Tag.Attributes().ReadString(u"restype");
}

// ---- TXliffNode -----------------------------------------------------------------------------

void TXliffNode::Assign(const TQlObject& Source) {
  TCustomNode::Assign(Source);
  if (const auto* Other = dynamic_cast<const TXliffNode*>(&Source)) {
    DataType = Other->DataType;
    DataTypeValue = Other->DataTypeValue;
  }
}

void TXliffNode::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TCustomNode::WriteAttributes(Attributes);
  Attributes.WriteEnum(u"datatype", &XliffDataTypeValueNames(), DataType, true, xdtUnknown);
  if (DataType == xdtUnknown) Attributes.WriteString(u"datatypevalue", DataTypeValue, true, {});
}

void TXliffNode::ReadFromTag(const TQlXmlTag& Tag) {
  TCustomNode::ReadFromTag(Tag);
  // By name or, in older projects, by number.
  DataType = Tag.Attributes().ReadEnumValue(u"datatype", XliffDataTypeValueNames(), xdtUnknown);
  if (DataType == xdtUnknown) DataTypeValue = Tag.Attributes().ReadString(u"datatypevalue");
}

void TXliffNode::ScanGroup(TQlXmlTag& Tag, std::span<TQlXmlTag* const>) {
  SetDataTypeValue(Tag.Attributes().ReadString(u"datatype"));
}

void TXliffNode::SetDataTypeValue(const WideString& Text) {
  if (Text == DataTypeValue) return;
  DataTypeValue = Text;
  DataType = TXliffFile::StrToDataType(Text);
}

TXliffDataType TXliffNode::GetEffectiveDataType() const {
  for (const TNode* Node = this; Node; Node = Node->GetParent()) {
    const auto* Xliff = dynamic_cast<const TXliffNode*>(Node);
    if (!Xliff) break;
    if (Xliff->DataType != xdtUnknown) return Xliff->DataType;
  }
  return xdtUnknown;
}

TXliffLink* TXliffNode::FindUnitLink(const WideString& Name) const {
  // The sorted list's search; only names that the list's order counts as equal but that differ
  // (in case, say) need the look through every link.
  TLink* Link = FindLink(Name, nullptr);
  if (!Link) return nullptr;
  if (Link->GetName() == Name) return dynamic_cast<TXliffLink*>(Link);
  for (int I = 0; I < GetLinkCount(); ++I)
    if (GetLink(I)->GetName() == Name) return dynamic_cast<TXliffLink*>(GetLink(I));
  return nullptr;
}

TXliffLink* TXliffNode::SetUnit(const WideString& Id, const WideString& ResType, const WideString& Source) {
  return SetFoundUnit(FindUnitLink(Id), Id, ResType, Source);
}

TXliffLink* TXliffNode::SetFoundUnit(TXliffLink* Link, const WideString& Id, const WideString& ResType,
                                     const WideString& Source) {
  if (!Link) {
    auto Created = QlCreate<TXliffLink>();
    Link = Created.get();
    Created->SetNameField(Id);
    Link->SetParent(this);
    Created.release();  // the node owns it now
  }
  Link->SetName(Id);
  Link->ResType = ResType;
  Link->SetNative(Source);
  return Link;
}

// ---- forms and menus ------------------------------------------------------------------------

double TXliffForm::GetUnitsPerPixelX() const {
  const auto* Node = dynamic_cast<const TXliffNode*>(GetNode());
  return Node && Node->GetEffectiveDataType() == xdtWinRes ? static_cast<double>(0.6666667f) : 1.0;
}

TXliffFormNode::~TXliffFormNode() { FForm.reset(); }

void TXliffFormNode::Initialize() {
  TXliffGroupNode::Initialize();
  FForm = QlCreate<TXliffForm>();
  FForm->SetNode(this);
}

TXliffMenuNode::~TXliffMenuNode() { FMenu.reset(); }

void TXliffMenuNode::Initialize() {
  TXliffGroupNode::Initialize();
  FMenu = QlCreate<TRadMainMenu>();
  FMenu->SetNode(this);
}

TElement* TXliffMenuNode::GetRootElement() const { return FMenu.get(); }

// ---- TXliffFileNode -------------------------------------------------------------------------

void TXliffFileNode::Assign(const TQlObject& Source) {
  TXliffNode::Assign(Source);
  if (const auto* Other = dynamic_cast<const TXliffFileNode*>(&Source)) Language = Other->Language;
}

void TXliffFileNode::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TXliffNode::WriteAttributes(Attributes);
  Attributes.WriteString(u"language", Language, true, {});
}

void TXliffFileNode::ReadFromTag(const TQlXmlTag& Tag) {
  TXliffNode::ReadFromTag(Tag);
  Language = Tag.Attributes().ReadString(u"language");
}

// ---- TXliffTarget ---------------------------------------------------------------------------

TTargetFileData TXliffTarget::GetFileData(int) const { return {res::SXliffFiles, u"xlf"}; }

void TXliffTarget::StartScanTask() {
  if (TTask* Task = ScanTaskOf(*this)) Task->WriteLn();
}

bool TXliffTarget::PrepareScan(int, int& StepCount) {
  StepCount = 1;
  return true;
}


}  // namespace ql
