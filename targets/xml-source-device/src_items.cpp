/*
 * Breaks source code into numbered pieces, code or string, and puts it together again with
 * translations when building. A TSourceScanner reports the pieces through the callbacks of
 * SetEvents, which store them in a root TSourceItem and, in a build, hand the translated text
 * back. Pieces hold the text, while the links to the translation rows sit on the root under the
 * escaped text, so pieces with equal text find the same link. TSourceTarget uses its own root for
 * its main file and a TSourceNode for any other file. TParentItem supplies the ownership: a parent
 * deletes its children.
 */
#include "targets/xml-source-device/src_items.h"

#include <algorithm>

#include "core/file_utils.h"
#include "core/format.h"
#include "core/format_items.h"
#include "core/source_code.h"
#include "core/str_utils.h"
#include "core/streams.h"
#include "core/task.h"
#include "core/text_file.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/doc_common.h"
#include "document/document.h"
#include "document/fields.h"
#include "document/languages.h"
#include "document/links.h"
#include "document/localized_files.h"
#include "document/rows.h"
#include "document/scan_build.h"
#include "document/source_scanner.h"
#include "targets/xml-source-device/xml_items.h"
#include "targets/xml-source-device/xsd_strings.h"

namespace ql {

namespace {

// This form is also the key of a string's link. AddString, FindStringLink and ReadFromTag all use
// it, so changing the escaping in one place alone would break the lookup.
WideString EscapedText(WideStringView Text) { return EscapeControlChars(Text, u"\t"); }

// Reverses the escaping when a project is read, with line breaks given as CR LF.
WideString DecodedText(WideStringView Text) { return WideDecodeHashCodes(Text, nlCrLf); }

// A save of a piece whose text holds a character no "#" code gives (a form feed of a scanned
// source) writes it as it is: the log says so, as it does for a row's text.
void TellUnwritable(const TSourceItem& Item, WideStringView Text) {
  const size_t At = FindUnwritableUnit(Text, true);
  if (At == WideStringView::npos) return;
  const TNode* Node = Item.GetNode();
  const TDocument* Document = Node ? Node->GetDocument() : nullptr;
  // Warns during a save only; writing the attributes for another purpose stays silent.
  if (!Document || Document->GetState() != dsSaving) return;
  WideString Code;
  // Takes the four hex digits from the highest down, so a form feed is reported as "000C".
  for (int Shift = 12; Shift >= 0; Shift -= 4) Code += static_cast<WideChar>("0123456789ABCDEF"[(Text[At] >> Shift) & 0xF]);
  if (TTask* Task = GlobalTask()) Task->WriteWarning(Format(res::SUnwritableSourceCharacter, {Node->GetPath(Document), Code}));
}

}  // namespace

// ---- TParentItem ----------------------------------------------------------------------------

TParentItem::~TParentItem() {
  // The editor is told first, while the item still has its parent and children. Then the item
  // leaves its parent's list, and its own children are deleted last.
  if (FEditor) FEditor->ItemFreed(*this);
  if (FParent) FParent->DetachChild(this);
  FParent = nullptr;
  FreeChildren(FChildren);
}

void TParentItem::FreeChildren(std::vector<TParentItem*>& List) {
  std::vector<TParentItem*> Children;
  // The list is emptied before the first delete, so nothing can meet a half-deleted child through
  // it.
  Children.swap(List);
  for (TParentItem* Child : Children) {
    // Without a parent the child's destructor does not call DetachChild on an item that is itself
    // being cleaned up.
    Child->FParent = nullptr;
    delete Child;
  }
}

// Joins the names from the top down with dots. An empty part adds no dot: "a" above "3" gives
// "a.3", and a nameless parent leaves just "3".
WideString TParentItem::GetName() const {
  const WideString Own = GetPathName();
  const WideString ParentName = FParent ? FParent->GetName() : WideString();
  if (ParentName.empty()) return Own;
  return Own.empty() ? ParentName : ParentName + u"." + Own;
}

int TParentItem::GetElementCount() const { return GetChildCount(); }
TElement* TParentItem::GetElement(int Index) const { return GetChild(Index); }

void TParentItem::RowChanged(TRow* Row) {
  if (FEditor) FEditor->ItemRowChanged(*this, Row);
}

// Passes the editor down the whole subtree. The item does not own it and merely reports to it.
void TParentItem::SetEditor(IItemEditor* Editor) {
  FEditor = Editor;
  for (TParentItem* Child : FChildren) Child->SetEditor(Editor);
}

// Moving an item also moves its ownership: the new parent will delete it, while with a null parent
// it belongs to the caller.
void TParentItem::SetParent(TParentItem* Item) {
  if (Item == FParent) return;
  if (FParent) FParent->DetachChild(this);
  FParent = nullptr;
  if (Item) {
    Item->BeforeAddChild(this);
    // AttachChild runs before FParent is set, and a TSourceItem may index the child by name at
    // this point, so the name has to be set before SetParent is called.
    Item->AttachChild(this);
    FParent = Item;
    Item->AfterAddChild(this);
  }
  ParentChanged();
}

void TParentItem::AttachChild(TParentItem* Child) { FChildren.push_back(Child); }

void TParentItem::DetachChild(TParentItem* Child) {
  // A child that is not in the list is ignored.
  auto It = std::find(FChildren.begin(), FChildren.end(), Child);
  if (It != FChildren.end()) FChildren.erase(It);
}

// ---- TSourceItem ----------------------------------------------------------------------------

WideString TSourceItem::GetElementName() const { return GetParent() ? u"segment" : u"segments"; }

int TSourceItem::GetElementKind() const {
  // Child pieces and links are written as nested tags. An item with text alone needs just its
  // attributes, and one with nothing at all is left out.
  if (GetChildCount() > 0 || GetLinkCount() > 0) return ekMultiLine;
  return Text.empty() ? ekNotWritten : ekEmpty;
}

void TSourceItem::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TParentItem::WriteAttributes(Attributes);
  // The same condition as for the two writes below, so the warning covers exactly the text that
  // goes into the file.
  if (IsCode || (GetLinkCount() == 0 && !Text.empty())) TellUnwritable(*this, Text);
  if (IsCode)
    Attributes.WriteString(u"code", EscapedText(Text), false, {});
  else if (GetLinkCount() == 0 && !Text.empty())
    Attributes.WriteString(u"string", EscapedText(Text), false, {});
  // The separator is left out when it equals that of the source language, because ReadFromTag
  // fills in the same default.
  if (GetChildCount() == 0 && Separator != 0 && Separator != GetDefaultSeparator())
    Attributes.WriteWideChar(u"separator", Separator, false, 0);
}

void TSourceItem::WriteChildren(TQlXmlFile& XmlFile) const {
  TParentItem::WriteChildren(XmlFile);
  for (int I = 0; I < GetChildCount(); ++I) GetChild(I)->SaveToXml(XmlFile, u"segment");
}

void TSourceItem::ReadFromTag(const TQlXmlTag& Tag) {
  TParentItem::ReadFromTag(Tag);
  const TQlXmlAttributes& A = Tag.Attributes();
  // "code" wins if both attributes are there. With neither, the text and the kind stay as they
  // are.
  if (const TQlXmlAttribute* Code = A.Find(u"code")) {
    IsCode = true;
    Text = DecodedText(Code->GetValueView());
  } else if (const TQlXmlAttribute* String = A.Find(u"string")) {
    IsCode = false;
    Text = DecodedText(String->GetValueView());
  }
  if (const TQlXmlAttribute* Sep = A.Find(u"separator")) {
    const WideString Value = Sep->GetValue();
    // Just the first character counts; an empty value means no separator.
    Separator = Value.empty() ? WideChar(0) : Value[0];
  } else if (const WideChar Default = GetDefaultSeparator()) {
    // Restores what WriteAttributes left out. If no source language is known the default is 0 and
    // the separator is not touched.
    Separator = Default;
  }
  int Position = 0;
  for (const TQlXmlTag* Child : Tag.Children()) {
    if (!IsElementTag(*Child) || Child->Name() != u"segment") continue;
    auto Piece = QlCreate<TSourceItem>();
    TSourceItem* Raw = Piece.get();
    // The name comes from the position among the segments: the first is "0", the next "1". Other
    // tags are skipped before counting and do not shift it.
    Raw->SetNameField(Utf8ToWide(std::to_string(Position++)));
    Raw->SetNode(GetNode());
    // Name and node are set before the piece joins its parent, since the parent may index it by
    // name. Until the release below, the smart pointer frees the piece if a step throws.
    Raw->SetParent(this);
    Piece.release();  // this item owns it now
    // Read after attaching, because the piece finds its default separator by way of its parents
    // and target.
    Raw->ReadFromTag(*Child);
    // Older projects kept a piece's link on the piece: the text goes to the piece, the link to
    // the item that holds the strings.
    while (Raw->GetLinkCount() > 0) {
      // Both branches below take the link away from the piece, which is what ends the loop.
      TLink* Link = Raw->GetLink(Raw->GetLinkCount() - 1);
      const auto* StringLink = dynamic_cast<TStringLink*>(Link);
      if (StringLink) Raw->Text = StringLink->GetNative();
      const WideString Name = EscapedText(Raw->Text);
      // A link that gives no text names no string: it has nothing to keep.
      if (Name.empty() || FindLink(Name, nullptr)) {
        // An equal string that came earlier has already brought a link under this name, so one
        // link serves both pieces.
        delete Link;
      } else {
        Link->SetParent(this);
        Link->SetName(Name);
      }
    }
  }
}

// An item with children is a mere container and adds nothing to the path; a piece adds its number.
WideString TSourceItem::GetPathName() const { return GetChildCount() > 0 ? WideString() : GetNameField(); }

// The nearest XML item above decides, even when it has no data and the answer is null. The
// target's own settings count just when there is no such item.
const TSourceCode* TSourceItem::GetSourceCode() const {
  for (const TParentItem* Item = GetParent(); Item; Item = Item->GetParent())
    if (const auto* Xml = dynamic_cast<const TXmlItem*>(Item)) return Xml->Data ? &Xml->Data->GetSourceCode() : nullptr;
  if (const auto* Target = dynamic_cast<const TSourceTarget*>(GetTarget())) return &Target->GetSourceCode();
  return nullptr;
}

WideChar TSourceItem::GetDefaultSeparator() const {
  const TSourceCode* Code = GetSourceCode();
  return Code ? Code->GetStringChar() : WideChar(0);
}

// Climbs as long as the parent is a source item too, so a root that sits below an item of another
// class is still found.
TSourceItem* TSourceItem::GetRoot() {
  TSourceItem* Item = this;
  while (auto* Parent = dynamic_cast<TSourceItem*>(Item->GetParent())) Item = Parent;
  return Item;
}

// Code has no link. A link on the piece itself comes first; otherwise the root is searched by the
// escaped text. The result is null if neither has a string link.
TStringLink* TSourceItem::FindStringLink() const {
  if (IsCode) return nullptr;
  if (GetLinkCount() > 0) return dynamic_cast<TStringLink*>(GetLink(0));
  const TSourceItem* Root = this;
  while (auto* Parent = dynamic_cast<const TSourceItem*>(Root->GetParent())) Root = Parent;
  return dynamic_cast<TStringLink*>(Root->FindLink(EscapedText(Text), nullptr));
}

WideString TSourceItem::GetLocalizedText() const {
  if (IsCode) return {};
  const TStringLink* Link = FindStringLink();
  // Without a link the text of the source is shown unchanged.
  return Link ? Link->GetDisplayText() : Text;
}

// Up to eight pieces are compared one by one. Above that an index is built on the first search and
// used until a piece is detached. The index holds names as they were on attaching, so an indexed
// piece must not be renamed.
TSourceItem* TSourceItem::FindPiece(const WideString& Name) const {
  constexpr int FewPieces = 8;
  if (!FPieceIndex && GetChildCount() <= FewPieces) {
    for (int I = 0; I < GetChildCount(); ++I)
      if (GetChild(I)->GetNameField() == Name) return static_cast<TSourceItem*>(GetChild(I));
    return nullptr;
  }
  if (!FPieceIndex) {
    FPieceIndex = std::make_unique<std::unordered_map<WideString, TSourceItem*>>();
    FPieceIndex->reserve(FChildren.size() * 2);
    // The emplace call does not replace an entry, so with equal names the first piece wins, just
    // as in the search above.
    for (TParentItem* Piece : FChildren) FPieceIndex->emplace(Piece->GetNameField(), static_cast<TSourceItem*>(Piece));  // first of equals
  }
  const auto Found = FPieceIndex->find(Name);
  return Found == FPieceIndex->end() ? nullptr : Found->second;
}

void TSourceItem::AttachChild(TParentItem* Child) {
  TParentItem::AttachChild(Child);
  // An existing index is kept up to date rather than rebuilt, which matters while a scan
  // alternates between searching and adding.
  if (FPieceIndex) FPieceIndex->emplace(Child->GetNameField(), static_cast<TSourceItem*>(Child));
}

void TSourceItem::DetachChild(TParentItem* Child) {
  // The whole index goes, not just one entry: another piece of the same name may have to take its
  // place. The next search builds it again if there are still enough pieces.
  FPieceIndex.reset();
  TParentItem::DetachChild(Child);
}

TSourceItem* TSourceItem::FindOrCreatePiece(const WideString& Name) {
  if (TSourceItem* Piece = FindPiece(Name)) {
    // Marks a piece that the scan has met again, before its content is compared.
    Piece->MarkUsed();
    return Piece;
  }
  auto Created = QlCreate<TSourceItem>();
  TSourceItem* Piece = Created.get();
  Piece->SetNameField(Name);
  Piece->SetNode(GetNode());
  Piece->SetParent(this);
  Created.release();  // this item owns it now
  return Piece;
}

void TSourceItem::AddCode(const WideString& Name, const WideString& Code) {
  TSourceItem* Piece = FindOrCreatePiece(Name);
  // Unchanged code returns early, so scanning the same source again does not mark the project as
  // changed. A piece that was a string before fails the test and becomes code.
  if (Piece->IsCode && Piece->Text == Code) return;
  Piece->IsCode = true;
  Piece->Text = Code;
  Changed();
}

// Stores the text on the piece, but puts the link on this item under the escaped text. Two pieces
// that both read "OK" therefore use one key, and the comment and limits of the later one end up in
// the row.
TStringLink* TSourceItem::AddString(const WideString& Name, const WideString& Value, int MaxPixels, int MaxChars,
                                    WideChar Quote, const WideString& Comment) {
  TSourceItem* Piece = FindOrCreatePiece(Name);
  Piece->IsCode = false;
  Piece->Text = Value;
  Piece->Separator = Quote;
  TStringLink* Link = SetStringLink(EscapedText(Value), Value);
  if (TRow* Row = Link->GetRow()) {
    // The setters are called just for values that differ.
    if (Row->GetComment() != Comment) Row->SetComment(Comment);
    if (Row->GetMaxChars() != MaxChars) Row->SetMaxChars(MaxChars);
    if (Row->GetMaxPixels() != MaxPixels) Row->SetMaxPixels(MaxPixels);
  }
  return Link;
}

// Falls back step by step: code gives an empty text, a string without a link its own text, and a
// missing, null or empty translation the native text. An index outside the row's translations,
// such as -1, also gives the native text.
WideString TSourceItem::GetTextForLanguage(int LanguageIndex) const {
  if (IsCode) return {};
  const TStringLink* Link = FindStringLink();
  if (!Link) return Text;
  const TRow* Row = Link->GetRow();
  if (Row && LanguageIndex >= 0 && LanguageIndex < Row->GetTranslationCount())
    if (const TField* Value = Row->GetTranslation(LanguageIndex)->GetValue(); Value && !Value->IsNull())
      if (WideString Translation = Value->GetText(); !Translation.empty()) return Translation;
  return Link->GetNative();
}

// ---- scanning ---------------------------------------------------------------------------------

namespace {

WideString CurrentLanguageText(const TNode& Node) {
  const TDocument* Document = Node.GetDocument();
  const TLanguage* Language = Document ? Document->GetCurrentLanguage() : nullptr;
  if (!Language) return {};
  // The localized name comes first and the English one fills in when it is empty.
  return Language->LocalizedName.empty() ? Language->GetEnglishName() : Language->LocalizedName;
}

void SetEvents(TSourceScanner& Scanner, TSourceItem& Root, int LanguageIndex) {
  // The callbacks keep a reference to Root, so it must live as long as the scanner uses them.
  Scanner.OnCode = [&Root](TSourceScanner&, const WideString& Name, const WideString& Code) { Root.AddCode(Name, Code); };
  Scanner.OnString = [&Root, LanguageIndex](TSourceScanner& Sender, const WideString& Name, const WideString& Value,
                                            const WideString& Comment, WideChar Quote, int MaxChars, int MaxPixels,
                                            WideString& Translation) {
    Root.AddString(Name, Value, MaxPixels, MaxChars, Quote, Comment);
    // In a plain scan the translation is left untouched, since nothing is written.
    if (!Sender.IsBuilding()) return;
    // AddString has just stored the piece under this name, so the search finds it and the pointer
    // needs no check.
    const TSourceItem* Piece = Root.FindPiece(Name);
    // A negative index means the link's display text; otherwise the translation of that language
    // is used.
    Translation = LanguageIndex >= 0 ? Piece->GetTextForLanguage(LanguageIndex) : Piece->GetLocalizedText();
  };
}

}  // namespace

// ProcessFile passes an empty Output when it is not building. Handlers and language are set before
// the file is opened.
void ScanSourceFile(TTarget& Target, TSourceItem& Root, const TSourceCode& Code, const AnsiString& Input,
                    const AnsiString& Output) {
  auto Scanner = QlCreate<TSourceScanner>();
  Scanner->SetSourceCode(Code);
  SetEvents(*Scanner, Root, -1);
  // Strings come in the file's order: their links are sorted in once, at the end.
  const TItem::TLinkKeyScope LinkKeys(Root);
  if (Code.Language == sclBasic)
    Scanner->OnSkipLine = [](const WideString& Line) { return Line.starts_with(u"Attribute "); };
  Scanner->OpenFile(&Target, Input, Output, bomUtf8AndUtf16);
  Scanner->Scan();
  Scanner->CloseFiles();
}

// Does for a text in memory what ScanSourceFile does for a file. The result is the translated
// text, or an empty string when the document is not building.
WideString ScanSourceText(TTarget& Target, TSourceItem& Root, const TSourceCode& Code, const WideString& Text,
                          int LanguageIndex) {
  auto Scanner = QlCreate<TSourceScanner>();
  Scanner->SetSourceCode(Code);
  SetEvents(*Scanner, Root, LanguageIndex);
  // The characters are passed on as raw bytes, two for each, so "AB" becomes four bytes. This
  // matches the UTF-16 little-endian format named below on a little-endian machine.
  AnsiString Bytes(reinterpret_cast<const char*>(Text.data()), Text.size() * sizeof(WideChar));
  TMemoryStream Input(std::move(Bytes));
  TMemoryStream Output;
  // No byte order mark is written, as it would come back as the first character of the result.
  Scanner->OpenStream(&Target, Input, tffUtf16Le, &Output, tffUtf16Le, bomNever);
  Scanner->Scan();
  Scanner->CloseFiles();
  if (!Scanner->IsBuilding()) return {};
  const AnsiString& Written = Output.DataString();
  // Turns the byte count back into characters: four bytes give a length of two.
  return WideString(reinterpret_cast<const char16_t*>(Written.data()), Written.size() / sizeof(WideChar));
}

// ---- TSourceNode ----------------------------------------------------------------------------

TSourceNode::TSourceNode() : FRoot(QlCreate<TSourceItem>()) { FRoot->SetNode(this); }

TSourceNode::~TSourceNode() {
  // The root's links leave while this node's row list still lives.
  FRoot.reset();
}

// ---- TSourceTarget --------------------------------------------------------------------------

namespace {

struct TSourceFileType {
  const char16_t* Description;
  const char16_t* Extension;
};

// The position in this table is the index that GetFileData takes, and the count is derived from
// it, so a new file type needs a row and nothing more.
constexpr TSourceFileType SourceFileTypes[] = {
    {u"C++ source files", u"cpp"},          {u"C source files", u"c"},
    {u"C++ header files", u"hpp"},          {u"C header files", u"h"},
    {u"Visual Basic source files", u"bas"}, {u"VBScript files", u"vbs"},
    {u"Visual Basic .NET files", u"vb"},    {u"Visual Basic CLS files", u"cls"},
    {u"Delphi source files", u"pas"},       {u"C# files", u"cs"},
    {u"Java files", u"java"},               {u"JavaScript files", u"js"},
    {u"Perl files", u"pl"}};

}  // namespace

TSourceTarget::TSourceTarget() : FSourceCode(QlCreate<TSourceCode>()), FRoot(QlCreate<TSourceItem>()) {
  // The root is tied to the target, through which its pieces find the document and the source
  // language.
  FRoot->SetNode(this);
}

// As in TSourceNode, the root goes first, while the rows its links use still exist.
TSourceTarget::~TSourceTarget() { FRoot.reset(); }

void TSourceTarget::Assign(const TQlObject& Source) {
  TFilesTarget::Assign(Source);
  if (const auto* Other = dynamic_cast<const TSourceTarget*>(&Source)) {
    // The setters report a change just when a value differs.
    SetSourceCode(*Other->FSourceCode);
    SetShowWysiwyg(Other->FShowWysiwyg);
  }
}

// Equal language settings are required as well, because they decide how a file is split into
// strings.
bool TSourceTarget::IsCompatible(const TNode& Other) const {
  if (!TFilesTarget::IsCompatible(Other)) return false;
  const auto* Target = dynamic_cast<const TSourceTarget*>(&Other);
  return Target && Target->FSourceCode->Equals(*FSourceCode) && Target->FShowWysiwyg == FShowWysiwyg;
}

void TSourceTarget::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TFilesTarget::WriteAttributes(Attributes);
  Attributes.WriteBoolean(u"showwysiwyg", FShowWysiwyg, true, true);
}

void TSourceTarget::WriteChildren(TQlXmlFile& XmlFile) const {
  // When the tag is left out, ReadFromTag derives the settings from the file name instead.
  if (FSourceCode->IsStored(FileName)) FSourceCode->SaveToXml(XmlFile, u"sourcecode");
  TFilesTarget::WriteChildren(XmlFile);
}

void TSourceTarget::ReadFromTag(const TQlXmlTag& Tag) {
  FShowWysiwyg = Tag.Attributes().ReadBoolean(u"showwysiwyg", true);
  // The language is settled before the pieces read their separators against it.
  if (const TQlXmlTag* Code = Tag.FindChild(u"sourcecode")) {
    // Starts from the defaults, so a setting missing in the tag does not keep its earlier value.
    FSourceCode->Assign(*QlCreate<TSourceCode>());
    FSourceCode->ReadFromTag(*Code);
  } else {
    // The file name is taken straight from the tag, since the base class has not read it yet.
    FSourceCode->SetLanguageOfFile(WideToUtf8(Tag.Attributes().ReadString(u"filename")));
  }
  // The base class may set the file name while reading, and FileNameChanged would then replace the
  // settings just read. The flag holds that off.
  FReading = true;
  try {
    TFilesTarget::ReadFromTag(Tag);
  } catch (...) {
    // Cleared on failure too, or later changes of the file name would no longer choose the
    // language.
    FReading = false;
    throw;
  }
  FReading = false;
}

void TSourceTarget::FileNameChanged() {
  TFilesTarget::FileNameChanged();
  if (!FReading) FSourceCode->SetLanguageOfFile(FileName);
}

// Gives the XLIFF data type of the language; one without a case here is reported as plain
// "sourcecode".
AnsiString TSourceTarget::GetXliffDataType() const {
  switch (FSourceCode->Language) {
    case sclBasic: return "vbscript";
    case sclCpp: return "cpp";
    case sclCSharp: return "csharp";
    case sclJava: return "javaclass";
    case sclJavaScript: return "javascript";
    case sclPascal: return "pascal";
    default: return "sourcecode";
  }
}

int TSourceTarget::GetFileDataCount() const { return static_cast<int>(std::size(SourceFileTypes)); }

TTargetFileData TSourceTarget::GetFileData(int Index) const {
  // An index out of range is clamped: -1 gives the first row and 99 the last.
  const TSourceFileType& Row = SourceFileTypes[std::clamp(Index, 0, GetFileDataCount() - 1)];
  return {Row.Description, Row.Extension};
}

// The target's own root is offered while it has no nodes. Once other files have brought nodes,
// those are shown instead.
TElement* TSourceTarget::GetRootElement() const { return GetNodeCount() > 0 ? nullptr : FRoot.get(); }

// The language decides which format syntax is counted. Languages without a case here, Basic among
// them, give 0.
int TSourceTarget::CountFormatItems(const WideString& Text) const {
  switch (FSourceCode->Language) {
    case sclCpp: return CountFormatItemsOf(CFormatItems, Text);
    case sclCSharp: return CountFormatItemsOf(NetFormatItems, Text);
    case sclJava:
    case sclJavaScript: return CountFormatItemsOf(JavaFormatItems, Text);
    case sclPascal: return CountFormatItemsOf(DelphiFormatItems, Text);
    default: return 0;
  }
}

void TSourceTarget::StartScanTask() {
  if (TTask* Task = ScanTaskOf(*this)) Task->WriteLn();
}

void TSourceTarget::ProcessFile(const AnsiString& AFileName, int Mode) {
  TFilesTarget::ProcessFile(AFileName, Mode);
  TTask* Task = ScanTaskOf(*this);
  const TDocument* Document = GetDocument();
  const bool Building = Document && Document->GetProcessMode() == pmBuild;
  // Stays empty in a scan, so that nothing is written.
  const AnsiString Output = Building ? GetLocalizedFile().GetCurrentLocalizedFileName(AFileName, false) : AnsiString();
  if (Task) {
    if (Building)
      Task->WriteCreating(Utf8ToWide(AFileName), Utf8ToWide(Output), false, CurrentLanguageText(*this));
    else
      Task->WriteScanning(Utf8ToWide(AFileName), false);
  }

  TSourceItem* Root = FRoot.get();
  const AnsiString Relative = MakeRelativePath(AFileName);
  // Both names are made relative before they are compared, so the main file is recognized however
  // its path was given. Its pieces go to the target's root, while another file gets a node named
  // by its relative path.
  if (Relative != MakeRelativePath(StoredFileName(FileName))) {
    auto* Node = dynamic_cast<TSourceNode*>(FindOrCreateNode(Utf8ToWide(Relative), &TSourceNode::StaticClass()));
    // The node found under this name must be a source node, as the pieces are stored in its root.
    if (!Node) throw EInvalidCast(u"Invalid class typecast");
    Root = static_cast<TSourceItem*>(Node->GetRootElement());
  }
  // The root is marked before the scan, so it counts as used even if the file has no pieces.
  Root->MarkUsed();
  ScanSourceFile(*this, *Root, *FSourceCode, AFileName, Output);
  if (Task) Task->WriteOK();
}

void TSourceTarget::SetSourceCode(const TSourceCode& Value) {
  if (Value.Equals(*FSourceCode)) return;
  // The settings are copied into the existing object, so pointers handed out by GetSourceCode stay
  // valid.
  FSourceCode->Assign(Value);
  Changed();
}

void TSourceTarget::SetShowWysiwyg(bool Value) {
  if (Value == FShowWysiwyg) return;
  FShowWysiwyg = Value;
  Changed();
}

}  // namespace ql
