// Reading preprocessed Symbian resource scripts: the scanner, the statement parser that binds
// every quoted text of a resource body to a row named by its dotted field path, and, while the
// document builds, the localized ".rpp" with each bound text replaced by its translation.
#include <filesystem>
#include <map>

#include "core/format.h"
#include "core/str_utils.h"
#include "core/task.h"
#include "core/text_file.h"
#include "core/cultures.h"
#include "document/doc_common.h"
#include "document/languages.h"
#include "document/document.h"
#include "document/links.h"
#include "document/localized_files.h"
#include "document/rows.h"
#include "document/scan_build.h"
#include "document/text_scanner.h"
#include "targets/xml-source-device/symbian_nodes.h"
#include "targets/xml-source-device/symbian_target.h"

namespace ql {

namespace fs = std::filesystem;

namespace {

// Thrown where a brace is missing and where a parsing loop makes no progress, so an unknown
// construct ends the scan instead of hanging it.
constexpr char16_t SInvalidRss[] = u"Invalid RSS file!";

// Adds to the resource scanner the preprocessor's line markers, the backslash escapes of string
// texts and the table of rls_string constants.
class TSymbianScanner : public TResourceScanner {
 public:
  TSymbianScanner() { StopChars = u"{/}"; }

  // Line markers of the preprocessor stay in the output and are otherwise ignored.
  bool SkipComment() override {
    // Returning true makes TStatementParser::Skip go round again, so a marker between two fields
    // counts as a blank.
    if (!Buffer.empty() && Buffer[0] == u'#') {
      ReadRest(true);
      return true;
    }
    return TResourceScanner::SkipComment();
  }

  // Escapes in a single pass, so the backslashes it adds are not escaped again: a tab between a
  // and b gives a\tb, and one backslash gives two. Characters not listed pass through unchanged.
  WideString EncodeText(const WideString& Text) override {
    WideString Out;
    for (WideChar C : Text) {
      switch (C) {
        case 7: Out += u"\\a"; break;
        case 8: Out += u"\\b"; break;
        case 9: Out += u"\\t"; break;
        case 10: Out += u"\\n"; break;
        case 11: Out += u"\\v"; break;
        case 12: Out += u"\\f"; break;
        case 13: Out += u"\\r"; break;
        case u'"': Out += u"\\\""; break;
        case u'\'': Out += u"\\'"; break;
        case u'\\': Out += u"\\\\"; break;
        default: Out += C;
      }
    }
    return Out;
  }

  // Constant name to text, filled by ScanFile as it meets rls_string statements and looked up by
  // ReadValue. A name defined twice keeps the later text.
  std::map<WideString, WideString> RlsStrings;
};

// A quoted property of a menu structure, kept until the whole structure is read, because the
// property that names the item may come last.
struct TSymbianProperty {
  WideString Name, Value;
  TQlQuoteType Quote;
};

// The statement parser over one scanner; links go to the node being read.
class TStatementParser {
 public:
  TStatementParser(TSymbianScanner& AScanner, TSymbianResourceFileNode& AFile) : S(AScanner), File(AFile) {}

  // Where the scanner stands; a loop whose round read nothing faces text the grammar does not
  // know, which would otherwise be met again forever.
  struct TMark {
    int32_t Line;
    size_t Size;
  };
  // Reading within a line shrinks the buffer and moving on changes the line count, so two equal
  // marks mean that nothing was read between them.
  TMark Mark() const { return {S.LineCount, S.Buffer.size()}; }
  void EnsureProgress(const TMark& Before) const {
    if (S.LineCount == Before.Line && S.Buffer.size() == Before.Size) throw Exception(SInvalidRss);
  }

  // Blanks, comments and line ends up to the next content (or the end of the input).
  void Skip() {
    // Afterwards the buffer starts with content, or the input has ended. A comment restarts the
    // round, since blanks or another comment may follow it.
    for (;;) {
      S.SkipWhiteSpace(true);
      if (S.SkipComment()) continue;
      if (!S.Buffer.empty() || S.Eof()) return;
      // Held output keeps its line breaks itself: it is not flushed line by line.
      if (S.OutputHeld) S.WriteText(S.GetOutputLineBreak());
      S.NextLine();
    }
  }
  // Gives 0 for an empty buffer, which after Skip means the end of the input. The block loops stop
  // on 0 as they do on a closing brace, and CloseBrace then throws for a script that ends too
  // early.
  WideChar Peek() { return S.Buffer.empty() ? WideChar(0) : S.Buffer[0]; }

  void OpenBrace() {
    Skip();
    if (Peek() != u'{') throw Exception(SInvalidRss);
    S.ReadChar(true);
    Skip();
  }
  // Takes the brace, at most one ; or , after it, and a trailing comment. After a nested block the
  // comma may therefore be gone already, which is why ParseList and ParseBlock treat theirs as
  // optional.
  void CloseBrace() {
    Skip();
    if (Peek() != u'}') throw Exception(SInvalidRss);
    S.ReadChar(true);
    S.SkipWhiteSpace(true);
    if (Peek() == u';' || Peek() == u',') {
      S.ReadChar(true);
      S.SkipWhiteSpace(true);
    }
    S.SkipComment();
  }
  void SkipSeparators() {
    for (;;) {
      Skip();
      if (Peek() == 0 || S.Separators.find(Peek()) == WideString::npos) return;
      S.ReadChar(true);
    }
  }

  // An unquoted value naming an rls_string constant stands for that constant's text.
  void ReadValue(WideString& Value, TQlQuoteType& Quote) {
    Skip();
    S.ReadValue(Value, Quote);
    if (Quote != qtNone) return;
    auto It = S.RlsStrings.find(Value);
    if (It == S.RlsStrings.end()) return;
    // While building, the constant's name is already at the end of the output. Cutting as many
    // characters as the name has makes room for the quoted text the caller writes: a name of 4
    // characters removes the last 4.
    if (S.IsBuilding() && S.Output.size() >= Value.size()) S.Output.resize(S.Output.size() - Value.size());
    Value = It->second;
    // Callers bind or write back quoted values only, so the constant has to pass for a literal
    // from here on.
    Quote = qtDouble;
  }

  // Reads one name and value pair; false at the closing brace, which is left for CloseBrace. With
  // a KeyName, output is flushed before that property's value only; with none, before each value.
  bool ReadResourceProperty(WideString& Name, WideString& Value, const WideString& KeyName, TQlQuoteType& Quote) {
    SkipSeparators();
    if (Peek() == u'}' || Peek() == 0) return false;
    const TMark Before = Mark();
    Name = S.ReadWord(true, true, true);
    SkipSeparators();
    // Held output must stay in the buffer until FormatHeld has filled its placeholders, so nothing
    // is flushed while it is held.
    if ((KeyName.empty() || KeyName == Name) && !S.OutputHeld) S.FlushOutput(false);
    ReadValue(Value, Quote);
    EnsureProgress(Before);
    return true;
  }

  // Puts back a quoted value that gets no translation. An unquoted value needs nothing, as reading
  // it has already copied it to the output.
  void WriteQuotedValue(const WideString& Value, TQlQuoteType Quote) {
    if (Quote != qtNone && S.IsBuilding()) S.WriteText(S.QuoteText(Value, Quote));
  }

  // Binds Value to the row named Path and, while building, writes its translation in the same
  // quotes. An empty value gets no row and is written as an empty literal.
  void BindStringRow(TSymbianNode& Node, const WideString& Path, const WideString& Value, TQlQuoteType Quote,
                     int32_t MaxChars = 0) {
    TStringLink* Link = Value.empty() ? nullptr : Node.SetStringLink(Path, Value);
    TRow* Row = Link ? Link->GetRow() : nullptr;
    if (Row) {
      if (!S.CommentText.empty()) Row->SetComment(S.CommentText);
      // The limit settles in steps: the caller's MaxChars replaces the row's, the scanner's may
      // lower it, and a row still without one gets 255. A limit below 255 is then raised to fit
      // the native text, so a limit of 10 with a text of 12 characters becomes 12.
      if (MaxChars > 0) Row->SetMaxChars(MaxChars);
      if (S.MaxChars > 0 && (Row->GetMaxChars() == 0 || Row->GetMaxChars() > S.MaxChars)) Row->SetMaxChars(S.MaxChars);
      if (Row->GetMaxChars() == 0) Row->SetMaxChars(255);
      if (Row->GetMaxChars() < 255 && static_cast<int32_t>(Value.size()) > Row->GetMaxChars())
        Row->SetMaxChars(static_cast<int32_t>(Value.size()));
    }
    if (!S.IsBuilding()) return;
    WideString Text = Link ? Link->GetDisplayText() : WideString();
    // Cuts the translation for limits of 255 and up: at 255, a text of 300 characters loses its
    // last 45. Under a smaller limit the text is written in full.
    if (Row && Row->GetMaxChars() >= 255 && static_cast<int32_t>(Text.size()) > Row->GetMaxChars())
      Text.resize(static_cast<size_t>(Row->GetMaxChars()));
    S.WriteText(S.QuoteText(Text, Quote == qtNone ? qtDouble : Quote));
  }

  // Name and kind of the next statement: 0 a bare name, 1 a simple assignment, 2 a structure,
  // 3 a list. False at the block's end.
  bool ClassifyStatement(WideString& Name, int& Kind) {
    // Reads the name and looks ahead at what follows without consuming the value, which is left to
    // the parser that the kind selects.
    Skip();
    if (Peek() == 0 || Peek() == u'}') return false;
    Name = S.ReadWord(true, true, true);
    S.SkipWhiteSpace(true);
    if (Peek() == u',' || Peek() == u'}') {
      Kind = 0;
      return true;
    }
    // The kind depends on whether ; or { comes first, so lines are joined until one of them is in
    // the buffer. The added space keeps the words on both sides of a line break apart.
    while (S.Buffer.find_first_of(u";{") == WideString::npos && !S.Eof()) {
      S.Buffer += u' ';
      S.ReadLine();
    }
    SkipSeparators();
    // After the name, a rest of "A"; is kind 1, LBUF { txt = "A"; } is kind 2, and a rest that
    // starts with { is kind 3. A quoted text with a { before its ; comes out as kind 2, but
    // ParseStructValue sees the quote and reads it as a string under the same path.
    const size_t Brace = S.Buffer.find(u'{');
    const size_t Semicolon = S.Buffer.find(u';');
    if (Peek() == u'{')
      Kind = 3;
    else if (Brace == WideString::npos || (Semicolon != WideString::npos && Semicolon < Brace))
      Kind = 1;
    else
      Kind = 2;
    return true;
  }

  // Parses a braced body statement by statement and extends the dotted path at each level, so txt
  // inside lbl is bound as lbl.txt. It recurses through ParseStructValue and ParseList for nested
  // bodies.
  void ParseBlock(TSymbianNode& Node, const WideString& Prefix) {
    OpenBrace();
    WideString Name;
    int Kind = 0;
    // The mark is taken before ClassifyStatement, so reading the name alone counts as progress. A
    // bare name, kind 0, needs no more than that.
    for (TMark Before = Mark(); ClassifyStatement(Name, Kind); EnsureProgress(Before), Before = Mark()) {
      const WideString Path = JoinDottedName(Prefix, Name, {});
      if (Kind == 1)
        ReadStringProperty(Node, Path);
      else if (Kind == 2)
        ParseStructValue(Node, Path, -1);
      else if (Kind == 3)
        ParseList(Node, Path, [&](const WideString& P, int I) { ParseStructValue(Node, P, I); });
      Skip();
      if (Peek() == u',') S.ReadChar(true);
    }
    CloseBrace();
  }

  // Parses "{ item, item, ... }". ItemParser gets the list's own path and the index from 0, and
  // builds the element's name itself; it has to consume the item, or EnsureProgress throws. A
  // comma after the last item is accepted.
  template <class F>
  void ParseList(TSymbianNode&, const WideString& Path, F ItemParser) {
    OpenBrace();
    for (int I = 0;; ++I) {
      Skip();
      if (Peek() == u'}' || Peek() == 0) break;
      const TMark Before = Mark();
      ItemParser(Path, I);
      Skip();
      if (Peek() == u',') S.ReadChar(true);
      EnsureProgress(Before);
    }
    CloseBrace();
  }

  // "{ name list name list ... }": each field name read, then its own list parsed by FieldParser.
  template <class F>
  void ParseFields(F FieldParser) {
    // The callers in ScanFile pass a FieldParser that goes straight to ParseList, so a field whose
    // value is not a braced list ends the scan with an exception.
    OpenBrace();
    while (true) {
      SkipSeparators();
      if (Peek() == u'}' || Peek() == 0) break;
      const TMark Before = Mark();
      const WideString Field = S.ReadWord(true, true, true);
      SkipSeparators();
      FieldParser(Field);
      EnsureProgress(Before);
    }
    CloseBrace();
  }

  void ParseStructValue(TSymbianNode& Node, const WideString& Path, int Index) {
    // Index -1 marks a single structure, which keeps the field's path; a list element gets its
    // index, so element 2 of items becomes items[2]. With an empty path no index is added.
    const WideString Element = Index < 0 || Path.empty() ? Path : Path + u"[" + IntToWide(Index) + u"]";
    Skip();
    if (Peek() == u'"' || Peek() == u'\'') {  // a list of plain texts
      ReadStringProperty(Node, Element);
      return;
    }
    // The structure's type name is read past and plays no part in the path. A word without a body,
    // such as a constant in a list, binds nothing.
    S.ReadWord(true, true, true);
    Skip();
    if (Peek() == u'{') ParseBlock(Node, Element);
  }

  void ReadStringProperty(TSymbianNode& Node, const WideString& Path) {
    // Sends out what precedes the value, unless the output is held for placeholders that are still
    // to be filled.
    if (!S.OutputHeld) S.FlushOutput(false);
    WideString Value;
    TQlQuoteType Quote = qtNone;
    ReadValue(Value, Quote);
    // Numbers and names of unknown constants come back unquoted and get no row.
    if (Quote != qtNone) BindStringRow(Node, Path, Value, Quote);
    S.SkipWhiteSpace(true);
    if (Peek() == u';') S.ReadChar(true);
  }

  // Collects a quoted property of a menu structure, leaving a placeholder for it in the output.
  void Collect(std::vector<TSymbianProperty>& Props, const WideString& Name, const WideString& Value,
               TQlQuoteType Quote) {
    // Props and the placeholders must grow in step, because FormatHeld matches them by position
    // alone.
    Props.push_back({Name, Value, Quote});
    if (S.IsBuilding()) S.HoldOutput();
  }

  TRadMenuItem* CreateMenuItem(TSymbianNode& Owner, const std::vector<TSymbianProperty>& Props, TRadMenuItem& Parent,
                               const WideString& ItemName) {
    // An item known from an earlier scan is used again and marked used, so it keeps its rows. The
    // search covers this parent's children, not the whole menu.
    TRadMenuItem* Item = dynamic_cast<TRadMenuItem*>(Parent.FindChild(ItemName, &TRadMenuItem::StaticClass()));
    if (Item) {
      Item->MarkUsed();
    } else {
      auto Made = QlCreate<TRadMenuItem>();
      Made->SetNode(&Owner);
      Item = Parent.AddChild(std::move(Made));
      Item->SetName(ItemName);
    }
    // One entry per property, in the order of Props, as FormatHeld requires. A property without a
    // link falls back to its native text.
    std::vector<WideString> Texts;
    for (const TSymbianProperty& P : Props) {
      if (P.Name == u"txt") {
        Item->ApplyTextLinkName();
        Item->SetNativeText(P.Value);
        Texts.push_back(S.QuoteText(Item->GetDisplayText(), P.Quote));
      } else {
        TStringLink* Link = Item->SetStringLink(P.Name, P.Value);
        Texts.push_back(S.QuoteText(Link ? Link->GetDisplayText() : P.Value, P.Quote));
      }
    }
    // Also ends the hold, so what the caller reads next goes to the output in the normal way.
    FormatHeld(Texts);
    return Item;
  }

  // Fills the held output and releases it. A held text of txt = %s; n = 5%%; with the one text
  // "Auf" becomes txt = "Auf"; n = 5%;. Without held output, as for an item with no quoted texts,
  // nothing happens.
  void FormatHeld(const std::vector<WideString>& Texts) {
    if (!S.IsBuilding() || !S.OutputHeld) return;
    // One placeholder per collected text, in reading order.
    WideString Out;
    size_t Next = 0;
    const WideString& Held = S.Output;
    for (size_t I = 0; I < Held.size(); ++I) {
      if (Held[I] == u'%' && I + 1 < Held.size()) {
        if (Held[I + 1] == u'%') {
          Out += u'%';
        } else if (Held[I + 1] == u's') {
          // Inserted texts go to Out and are not scanned again, so a percent sign in a translation
          // stays as it is. A placeholder beyond the last text is replaced by nothing.
          Out += Next < Texts.size() ? Texts[Next] : WideString();
          ++Next;
        }
        ++I;
        continue;
      }
      Out += Held[I];
    }
    S.Output = Out;
    S.OutputHeld = false;
  }

  // A menu title or menu item structure: its quoted properties become the item's texts.
  template <class F>
  void ParseMenuStruct(const WideString& Wanted, TSymbianNode& Node, F Make) {
    Skip();
    const WideString Type = S.ReadWord(true, true, true);
    Skip();
    // A structure of another type is still parsed, so its texts get rows on the node, but it makes
    // no menu item.
    if (Type != Wanted) {
      if (Peek() == u'{') ParseBlock(Node, {});
      return;
    }
    OpenBrace();
    std::vector<TSymbianProperty> Props;
    // Receives each property, quoted or not, so that Make can look up menu_pane, command or
    // cascade; a repeated name keeps its last value.
    std::map<WideString, WideString> Plain;
    WideString Name, Value;
    TQlQuoteType Quote = qtNone;
    while (ReadResourceProperty(Name, Value, {}, Quote)) {
      // These three name panes and commands instead of showing text, so a quoted one is written
      // back untranslated.
      if (Quote != qtNone && Name != u"menu_pane" && Name != u"command" && Name != u"cascade")
        Collect(Props, Name, Value, Quote);
      else if (Quote != qtNone)
        WriteQuotedValue(Value, Quote);
      Plain[Name] = Value;
      S.SkipWhiteSpace(true);
    }
    // Make runs before the closing brace is read because it fills the held output, through
    // CreateMenuItem, and so lets the brace follow the finished texts.
    Make(Props, Plain);
    CloseBrace();
  }

  TSymbianScanner& S;
  TSymbianResourceFileNode& File;
  TRadMenuItem* CurrentMenuItem = nullptr;
  TSymbianNode* CurrentMenuNode = nullptr;
  // The pane each cascading item of this scan opens.
  std::map<const TRadMenuItem*, WideString> Cascades;
};

// The first menu item named Name in the menus of the "Menus" folder, with its node.
TRadMenuItem* FindMenuItem(const TNode& Folder, const WideString& Name, TSymbianNode*& Owner) {
  for (int I = 0; I < Folder.GetNodeCount(); ++I) {
    auto* Menu = dynamic_cast<TSymbianMenuNode*>(Folder.GetNode(I));
    if (!Menu) continue;
    std::vector<TRadMenuItem*> Stack{&Menu->GetMenu()};
    while (!Stack.empty()) {
      TRadMenuItem* Item = Stack.back();
      Stack.pop_back();
      // Matches by name alone and leaves out the menu's root. A pane reached through a cascade is
      // not found here unless an item also bears its name; ScanFile then puts it on the pending
      // list.
      if (Item != &Menu->GetMenu() && Item->GetName() == Name) {
        Owner = Menu;
        return Item;
      }
      for (int C = 0; C < Item->GetItemCount(); ++C) Stack.push_back(Item->GetItem(C));
    }
  }
  return nullptr;
}

// The first item named Name, or cascading to Name, in the menus of the "Menus" folder other than
// Skip's; with its node.
TRadMenuItem* FindPaneOwner(const TNode& Folder, const WideString& Name, const TNode* Skip,
                            const std::map<const TRadMenuItem*, WideString>& Cascades, TSymbianMenuNode*& Owner) {
  for (int I = 0; I < Folder.GetNodeCount(); ++I) {
    auto* Menu = dynamic_cast<TSymbianMenuNode*>(Folder.GetNode(I));
    if (!Menu || Menu == Skip) continue;
    std::vector<TRadMenuItem*> Stack{&Menu->GetMenu()};
    while (!Stack.empty()) {
      TRadMenuItem* Item = Stack.back();
      Stack.pop_back();
      const auto Cascade = Cascades.find(Item);
      // An item with the command cmdMore and the cascade r_more matches the pane r_more through
      // Cascades, though its name differs.
      if (Item != &Menu->GetMenu() && (Item->GetName() == Name || (Cascade != Cascades.end() && Cascade->second == Name))) {
        Owner = Menu;
        return Item;
      }
      // Pushed last to first, so the stack hands the items out in menu order and the earliest
      // match wins.
      for (int C = Item->GetItemCount() - 1; C >= 0; --C) Stack.push_back(Item->GetItem(C));
    }
  }
  return nullptr;
}

// Item and the items below it, with their rows, go from node From to node To.
void MoveMenuItem(TRadMenuItem& Item, TNode& From, TNode& To) {
  // The rows leave From while the item still belongs to it and join To after SetNode, so each row
  // is listed by the node its item belongs to. The items below are moved the same way.
  for (int L = 0; L < Item.GetLinkCount(); ++L)
    if (TRow* Row = Item.GetLink(L)->GetRow()) From.RemoveRow(Row);
  Item.SetNode(&To);
  for (int L = 0; L < Item.GetLinkCount(); ++L)
    if (TRow* Row = Item.GetLink(L)->GetRow()) To.AddRow(Row);
  for (int C = 0; C < Item.GetItemCount(); ++C) MoveMenuItem(*Item.GetItem(C), From, To);
}

// The items of Source go under Target; an item Target holds already from an earlier scan keeps
// its rows and takes the texts just read.
void MergePane(TRadMenuItem& Target, TRadMenuItem& Source, TNode& From, TNode& To) {
  // The index advances past merged items only, since SetParent takes a moved item out of Source.
  // With A, B and C where Target knows B: A moves at index 0, B is merged at 0, and C moves at 1.
  for (int I = 0; I < Source.GetItemCount();) {
    TRadMenuItem* Child = Source.GetItem(I);
    auto* Known = dynamic_cast<TRadMenuItem*>(Target.FindChild(Child->GetName(), &TRadMenuItem::StaticClass()));
    if (!Known) {
      Child->SetParent(&Target);
      MoveMenuItem(*Child, From, To);
      continue;
    }
    Known->MarkUsed();
    for (int L = 0; L < Child->GetLinkCount(); ++L) {
      // Links that are not string links carry no native text to hand over and are passed by.
      const auto* Link = dynamic_cast<const TStringLink*>(Child->GetLink(L));
      if (!Link) continue;
      if (Link == Child->GetTextLink()) {
        Known->ApplyTextLinkName();
        Known->SetNativeText(Link->GetNative());
      } else {
        Known->SetStringLink(WideString(Link->GetName()), Link->GetNative());
      }
    }
    MergePane(*Known, *Child, From, To);
    ++I;
  }
}

// A pane read before the bar that names it was given a menu node of its own: its items go under
// the bar's item for it, and the stand-in node goes.
void AttachPendingPanes(TNode& Menus, const std::vector<WideString>& Pending,
                        const std::map<const TRadMenuItem*, WideString>& Cascades) {
  for (const WideString& Name : Pending) {
    auto* Pane = dynamic_cast<TSymbianMenuNode*>(Menus.FindNode(Name, &TSymbianMenuNode::StaticClass(), false));
    if (!Pane) continue;
    TSymbianMenuNode* Owner = nullptr;
    TRadMenuItem* Item = FindPaneOwner(Menus, Name, Pane, Cascades, Owner);
    // No item names this pane, so it keeps its own node in the "Menus" folder.
    if (!Item) continue;
    MergePane(*Item, Pane->GetMenu(), *Pane, *Owner);
    // The node is taken out of the folder before it is freed, so the folder keeps no pointer to
    // it.
    Menus.RemoveNode(Pane);
    delete Pane;
  }
}

}  // namespace

// Reads the script one top-level statement at a time, creating or reusing a node per resource.
// Scanning and building share this path: rows are bound in both, and output is written while
// building.
void TSymbianResourceFileNode::ScanFile(const AnsiString& RssFile, const AnsiString& RppFile) {
  auto* Target = dynamic_cast<TSymbianTarget*>(GetTarget());
  TDocument* Document = GetDocument();
  const bool Building = Document && Document->GetProcessMode() == pmBuild;
  AnsiString Output;
  if (Building && Target) {
    fs::path Localized(Target->GetLocalizedFile().GetLocalizedFileName(RssFile, Document->GetCurrentLanguage(), true));
    Localized.replace_extension(".rpp");
    Output = Localized.string();
  }
  TSymbianScanner S;
  // The destructor also runs when the parser throws, so a malformed script does not leave its
  // preprocessed copy to the caller. The error code overload keeps a failed removal from throwing
  // out of the destructor.
  struct TRemove {
    const AnsiString& File;
    ~TRemove() {
      std::error_code Ec;
      fs::remove(File, Ec);
    }
  } RemoveRpp{RppFile};
  S.OpenFile(Target, RppFile, Output, 0);
  TStatementParser P(S, *this);
  std::vector<WideString> PendingPanes;
  while (S.NextContent()) {
    const WideString Word = S.ReadWord(true, false, true);
    if (Word == u"NAME") {
      ResourceName = S.ReadWord(true, false, true);
    } else if (Word == u"CHARACTER_SET") {
      const WideString Set = S.ReadWord(true, false, true);
      if (Set == u"CP1252") S.InputFile->SetCodePage(1252);
      if (Set == u"UTF8") S.InputFile->SetFormat(tffUtf8);
      S.ClearOutput();
    } else if (Word == u"rls_string") {
      const WideString Name = S.ReadWord(true, false, true);
      WideString Value;
      TQlQuoteType Quote = qtNone;
      P.ReadValue(Value, Quote);
      S.RlsStrings[Name] = Value;
      S.ReadRest(false);
      S.ClearOutput();
    } else if (Word == u"enum") {
      // An enum holds no texts: its lines pass through up to the semicolon that ends it.
      while (S.Buffer.find(u';') == WideString::npos && !S.Eof()) {
        S.ReadRest(true);
        S.NextLine();
      }
      S.SkipPast(u';');
    } else if (Word == u"RESOURCE") {
      const WideString Type = S.ReadWord(true, true, true);
      P.Skip();
      // The name is optional: a brace right after the type means the resource has none.
      const WideString Name = P.Peek() == u'{' ? WideString() : S.ReadWord(true, true, true);
      if (Type.starts_with(u"TBUF")) {
        // The digits after TBUF give the length limit, so TBUF32 allows 32 characters; without a
        // readable number it is 518. The row goes on the script node itself, not into a folder.
        int32_t Max = 518;
        if (Type.size() > 4 && !TryStrToInt(WideStringView(Type).substr(4), Max)) Max = 518;
        P.OpenBrace();
        WideString Prop, Value;
        TQlQuoteType Quote = qtNone;
        while (P.ReadResourceProperty(Prop, Value, {}, Quote)) {
          if (Quote != qtNone && Prop == u"buf" && !Value.empty())
            P.BindStringRow(*this, Name.empty() ? WideString(u"QlApplicationName") : Name, Value, Quote, Max);
          else
            P.WriteQuotedValue(Value, Quote);
          S.SkipWhiteSpace(true);
        }
        P.CloseBrace();
      } else if (Type == u"MENU_BAR") {
        auto* Node = static_cast<TSymbianMenuNode*>(
            FindOrCreateNode(u"Menus", &TSymbianMenuFolder::StaticClass())
                ->FindOrCreateNode(Name, &TSymbianMenuNode::StaticClass()));
        P.ParseFields([&](const WideString& Field) {
          P.ParseList(*Node, Field, [&](const WideString&, int) {
            P.ParseMenuStruct(u"MENU_TITLE", *Node, [&](auto& Props, auto& Plain) {
              P.CreateMenuItem(*Node, Props, Node->GetMenu(), Plain[u"menu_pane"]);
            });
          });
        });
      } else if (Type == u"MENU_PANE") {
        TNode* Menus = FindOrCreateNode(u"Menus", &TSymbianMenuFolder::StaticClass());
        TSymbianNode* Owner = nullptr;
        TRadMenuItem* Item = FindMenuItem(*Menus, Name, Owner);
        if (!Item) {
          // A pane whose bar is not read yet gets a menu of its own until the scan ends.
          PendingPanes.push_back(Name);
          auto* Node = static_cast<TSymbianMenuNode*>(Menus->FindOrCreateNode(Name, &TSymbianMenuNode::StaticClass()));
          Owner = Node;
          Item = &Node->GetMenu();
        }
        P.ParseFields([&](const WideString& Field) {
          P.ParseList(*Owner, Field, [&](const WideString&, int Index) {
            // Items are named by their command. One without a command takes its list position, so
            // the third is unnamed2, and inserting an item ahead of it changes that name. Cascades
            // are noted for AttachPendingPanes.
            P.ParseMenuStruct(u"MENU_ITEM", *Owner, [&](auto& Props, auto& Plain) {
              const WideString Command = Plain[u"command"];
              TRadMenuItem* Made = P.CreateMenuItem(*Owner, Props, *Item,
                                                    Command.empty() ? u"unnamed" + IntToWide(Index) : Command);
              if (Made && !Plain[u"cascade"].empty()) P.Cascades[Made] = Plain[u"cascade"];
            });
          });
        });
      } else if (Type == u"ARRAY") {
        TSymbianNode* Node = static_cast<TSymbianNode*>(
            FindOrCreateNode(u"Arrays", &TSymbianArrayFolder::StaticClass())
                ->FindOrCreateNode(Name, &TSymbianArrayNode::StaticClass()));
        P.ParseFields([&](const WideString& Field) {
          P.ParseList(*Node, Field, [&](const WideString& Path, int I) { P.ParseStructValue(*Node, Path, I); });
        });
      } else if (Type == u"HOTKEYS") {
        auto* Node = static_cast<TSymbianHotkeyNode*>(
            FindOrCreateNode(u"Hotkeys", &TSymbianHotkeyFolder::StaticClass())
                ->FindOrCreateNode(Name, &TSymbianHotkeyNode::StaticClass()));
        P.ParseFields([&](const WideString& Field) {
          // Set anew for each list, so a resource with several lists keeps the kind of the last
          // one.
          Node->ListKind = Field == u"plain" ? 0 : Field == u"control" ? 1 : 2;
          P.ParseList(*Node, Field, [&](const WideString& Path, int Index) {
            P.Skip();
            const WideString Struct = S.ReadWord(true, true, true);
            P.Skip();
            if (Struct != u"HOTKEY") {
              if (P.Peek() == u'{') P.ParseBlock(*Node, {});
              return;
            }
            P.OpenBrace();
            WideString Prop, Value, Command, Key;
            TQlQuoteType Quote = qtNone, KeyQuote = qtNone;
            bool HasKey = false;
            while (P.ReadResourceProperty(Prop, Value, u"key", Quote)) {
              if (Prop == u"command") {
                Command = Value;
                P.WriteQuotedValue(Value, Quote);
              } else if (Prop == u"key" && Quote != qtNone && !HasKey) {
                HasKey = true;
                Key = Value;
                KeyQuote = Quote;
                if (S.IsBuilding()) S.HoldOutput();
              } else {
                P.WriteQuotedValue(Value, Quote);
              }
              S.SkipWhiteSpace(true);
            }
            // With the command cmdOpen in the list plain the row is plain.cmdOpen; without a
            // command, the first entry is plain[0].
            const WideString Row = Command.empty() ? Path + u"[" + IntToWide(Index) + u"]" : JoinDottedName(Path, Command, {});
            TStringLink* Link = Key.empty() ? nullptr : Node->SetStringLink(Row, Key);
            if (HasKey) P.FormatHeld({S.QuoteText(Link ? Link->GetDisplayText() : Key, KeyQuote)});
            P.CloseBrace();
          });
        });
      } else if (!Name.empty()) {
        auto* Folder = static_cast<TSymbianResourceFolder*>(
            FindOrCreateNode(Type, &TSymbianResourceFolder::StaticClass()));
        Folder->ResourceType = Type;
        auto* Node = static_cast<TSymbianNode*>(Folder->FindOrCreateNode(Name, &TSymbianResourceNode::StaticClass()));
        P.ParseBlock(*Node, {});
      }
    }
    // Whatever is left of the line after a statement, or after an unknown word, passes to the
    // output unparsed.
    S.ReadRest(true);
  }
  S.CopyLine(true);
  // The files are closed before CompileResourceFile is given the output's name, so the compiler
  // finds the complete text.
  S.CloseFiles();
  // Done once the whole script is read, because a bar may follow its panes.
  if (!PendingPanes.empty())
    if (TNode* Menus = FindNode(u"Menus", &TSymbianMenuFolder::StaticClass(), false)) AttachPendingPanes(*Menus, PendingPanes, P.Cascades);
  if (TTask* Task = ScanTaskOf(*this)) Task->Step();
  if (Building && Target && (Target->Options & TSymbianTarget::soCompile))
    Target->CompileResourceFile(Output, Document->GetCurrentLanguage(), false);
}

}  // namespace ql
