/*
 * Reads and writes properties-style bundle files of key and value lines. ScanPropertiesBundle
 * takes a file line by line from a scanner, splits each entry at the separator, unescapes the
 * value and hands it to UpdateBundleEntry, which stores it as the native text of a link. In a scan
 * that is all; in a build the same call also gives back the text for the current language, which
 * goes to the output under the original key. An empty text there means the entry is left out. The
 * options decide whether blank and comment lines are kept.
 */
#include "targets/dotnet-java-data/bundle_targets.h"

#include "core/core_strings.h"
#include "core/file_utils.h"
#include "core/format.h"
#include "core/task.h"
#include "core/text_file.h"
#include "core/xml_tag.h"
#include "targets/dotnet-java-data/net_resources.h"
#include "document/document.h"
#include "document/fields.h"
#include "document/languages.h"
#include "document/links.h"
#include "document/project_targets.h"
#include "document/rows.h"
#include "document/scan_build.h"

namespace ql {

namespace {

constexpr char16_t EscapedChars[] = u"\\\"'\b\t\n\f\r";

// Takes digits of either case: u'C' gives 2 + 10 = 12. Any other character gives -1, which the
// caller must test before adding the value up.
int HexValue(WideChar C) {
  if (C >= u'0' && C <= u'9') return C - u'0';
  if (C >= u'a' && C <= u'f') return C - u'a' + 10;
  if (C >= u'A' && C <= u'F') return C - u'A' + 10;
  return -1;
}

// A missing field reads as empty text, so UpdateBundleEntry needs no null test of its own for
// translations.
WideString FieldText(const TField* Field) { return Field ? Field->GetText() : WideString(); }

}  // namespace

void WriteBundleOptions(TQlXmlAttributes& Attributes, TBundleOptions Options) {
  Attributes.WriteBoolean(u"comment", Options.Contains(boComment), true, false);
  Attributes.WriteBoolean(u"empty", Options.Contains(boEmpty), true, false);
}

// Starts from an empty set, so the flags of the tag replace earlier ones. The attribute names must
// stay the same as in WriteBundleOptions.
TBundleOptions ReadBundleOptions(const TQlXmlAttributes& Attributes) {
  TBundleOptions Options;
  if (Attributes.ReadBoolean(u"comment", false)) Options.Include(boComment);
  if (Attributes.ReadBoolean(u"empty", false)) Options.Include(boEmpty);
  return Options;
}

// A node without a document counts as not building. ScanPropertiesBundle relies on this: once it
// is true, the document pointer can be used without a test.
bool DocumentBuilds(const TNode& Node) {
  const TDocument* Document = Node.GetDocument();
  return Document && Document->GetProcessMode() == pmBuild;
}

// Prefers the localized name and falls back to the English one; without a document or a current
// language the result is empty.
WideString CurrentLanguageName(const TNode& Node) {
  const TDocument* Document = Node.GetDocument();
  const TLanguage* Language = Document ? Document->GetCurrentLanguage() : nullptr;
  if (!Language) return {};
  return Language->LocalizedName.empty() ? Language->GetEnglishName() : Language->LocalizedName;
}

// Building and IsSubFile together choose one of four messages. The output name and the language
// matter only in a build; without a task nothing is told.
void TellBundleFile(TTask* Task, const TNode& Node, const AnsiString& FileName, const AnsiString& OutputFileName,
                    bool Building, bool IsSubFile) {
  if (!Task) return;
  if (Building) {
    const WideString Language = CurrentLanguageName(Node);
    if (IsSubFile)
      Task->WriteCreatingFile(Utf8ToWide(FileName), Utf8ToWide(OutputFileName), Language);
    else
      Task->WriteCreating(Utf8ToWide(FileName), Utf8ToWide(OutputFileName), false, Language);
  } else if (IsSubFile) {
    Task->WriteOutputFile(Utf8ToWide(FileName));
  } else {
    Task->WriteScanning(Utf8ToWide(FileName), false);
  }
}

// ---- TBundleTarget --------------------------------------------------------------------------

void TBundleTarget::Initialize() {
  TFilesTarget::Initialize();
  // Set after the base class has initialized, so that whatever kind it chose does not remain.
  GetLocalizedFile().Kind = lfkBundle;
}

void TBundleTarget::Assign(const TQlObject& Source) {
  TFilesTarget::Assign(Source);
  // A source of another type hands over only what the base class copies; the options here then
  // stay as they were.
  if (const auto* Other = dynamic_cast<const TBundleTarget*>(&Source)) Options = Other->Options;
}

bool TBundleTarget::IsCompatible(const TNode& Other) const {
  if (!TFilesTarget::IsCompatible(Other)) return false;
  const auto* Target = dynamic_cast<const TBundleTarget*>(&Other);
  // Targets that keep different lines do not match, even if the base class finds them compatible.
  return Target && Target->Options == Options;
}

void TBundleTarget::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TFilesTarget::WriteAttributes(Attributes);
  WriteBundleOptions(Attributes, Options);
}

void TBundleTarget::ReadFromTag(const TQlXmlTag& Tag) {
  TFilesTarget::ReadFromTag(Tag);
  Options = ReadBundleOptions(Tag.Attributes());
}

bool TBundleTarget::IsUnicodeBundle() const { return false; }
WideChar TBundleTarget::GetSeparator() const { return u'='; }

// ---- scanners -------------------------------------------------------------------------------

bool TPropertiesScanner::SkipComment() {
  if (!IsComment(Buffer.Str())) return false;
  ReadRest(true);
  return true;
}

TBundleLineKind TPropertiesScanner::GetLineKind() const {
  // Works on a trimmed copy, since the buffer itself may still go to the output. The order of the
  // tests matters: a comment that holds a separator must be recognised before it can pass for an
  // entry.
  WideString Trimmed = Buffer.Str();
  WideTrimVar(Trimmed);
  if (Trimmed.empty()) return blkBlank;
  if (IsComment(Trimmed)) return blkComment;
  if (Trimmed.find(GetSeparator()) == WideString::npos) return blkNoSeparator;
  return blkEntry;
}

void TJavaPropertiesScanner::NextLine() {
  TPropertiesScanner::NextLine();
  // A comment ends with its line in Java properties, so a backslash at its end must not draw in
  // the entry below.
  if (IsComment(WideTrimLeft(Buffer.Str()))) return;
  // A backslash on the last line of the file has nothing to continue with and stays.
  while (!Buffer.empty() && Buffer.back() == u'\\' && !Eof()) {
    // The backslash goes and the next line joins without its leading blanks: "key=a\" and "   b"
    // become "key=ab". The loop tests the joined text again, so a value may run over several
    // lines.
    Buffer.pop_back();
    WideString Next = ReadNextLine();
    WideTrimLeftVar(Next);
    Buffer += Next;
  }
}

// ---- escapes --------------------------------------------------------------------------------

WideString UnescapeBundleValue(WideStringView Text) {
  WideString Result;
  Result.reserve(Text.size());
  size_t I = 0;
  while (I < Text.size()) {
    const WideChar C = Text[I];
    if (C != u'\\') {
      Result += C;
      ++I;
      continue;
    }
    if (I + 1 >= Text.size()) break;  // a lone backslash at the end is dropped
    const WideChar E = Text[I + 1];
    if (E == u'u') {
      // I + 1 is inside the text, so this start is at most its length and substr cannot throw; too
      // short a rest gives fewer than four digits and fails the test below.
      const WideStringView Digits = Text.substr(I + 2, 4);
      int Value = 0;
      bool Valid = Digits.size() == 4;
      for (const WideChar D : Digits) {
        const int H = HexValue(D);
        if (H < 0) Valid = false;
        Value = Value * 16 + (H < 0 ? 0 : H);
      }
      if (!Valid) throw EConvertError(Format(res::SInvalidIntegerValue, {WideString(u"$") + WideString(Digits)}));
      Result += static_cast<WideChar>(Value);
      I += 6;
      continue;
    }
    if (E >= u'0' && E <= u'7') {
      // The digit and the two characters after it, each taken as its code less that of "0".
      int Value = 0;
      // For example \101 gives (1 * 8 + 0) * 8 + 1 = 65, "A"; J then stands behind the last
      // character taken, where reading goes on.
      size_t J = I + 1;
      for (int K = 0; K < 3 && J < Text.size(); ++K, ++J) Value = Value * 8 + (static_cast<int>(Text[J]) - '0');
      Result += static_cast<WideChar>(Value & 0xFFFF);
      I = J;
      continue;
    }
    switch (E) {
      case u'b': Result += WideChar(8); break;
      case u'f': Result += WideChar(12); break;
      case u'n': Result += WideChar(10); break;
      case u'r': Result += WideChar(13); break;
      case u't': Result += WideChar(9); break;
      default: Result += E; break;  // \" \' \\ and any other character stand for themselves
    }
    I += 2;
  }
  return Result;
}

WideString EscapeBundleText(WideStringView Text) {
  return Utf8ToWide(TQlTextFile::EscapeUnicodeText(Text, EscapedChars));
}

WideString EscapeJavaPropertiesText(WideStringView Text) {
  // Backspace is cut out and written as a Unicode escape because Java properties have no \b: Java
  // would read it as a plain "b". The pieces between go through EscapeBundleText. The loop runs up
  // to and including the text's length, where the last piece may be empty.
  WideString Result;
  for (size_t Start = 0; Start <= Text.size();) {
    const size_t At = std::min(Text.find(WideChar(8), Start), Text.size());
    Result += EscapeBundleText(Text.substr(Start, At - Start));
    if (At < Text.size()) Result += u"\\u0008";
    Start = At + 1;
  }
  // A doubled backslash still ends the line in a backslash, which TJavaPropertiesScanner::NextLine
  // takes for a continuation. The last two characters are that pair, and the Unicode escape
  // replaces them.
  if (!Text.empty() && Text.back() == u'\\') Result.replace(Result.size() - 2, 2, u"\\u005c");
  return Result;
}

WideString EscapeNetTextLine(WideStringView Text) {
  // Keeps the text on one line and readable by UnescapeBundleValue. Without the doubling, the "\n"
  // in "C:\new" would come back as a line break.
  WideString Result;
  Result.reserve(Text.size());
  for (const WideChar C : Text) {
    switch (C) {
      case u'\\': Result += u"\\\\"; break;
      case u'\n': Result += u"\\n"; break;
      case u'\r': Result += u"\\r"; break;
      case u'\t': Result += u"\\t"; break;
      default: Result += C;
    }
  }
  return Result;
}

// ---- rows -----------------------------------------------------------------------------------

TStringLink* SetBundleString(TBundleTarget& Target, const WideString& Key, const WideString& Value) {
  // Reuses the link of that name or makes a new one. When a key is found again its native text is
  // overwritten, so the later value stands.
  TStringLink* Link = nullptr;
  if (TLink* Found = Target.FindLink(Key, nullptr)) {
    Link = dynamic_cast<TStringLink*>(Found);
    if (!Link) return nullptr;  // a value of another kind under that name: not ours to change
    Link->MarkUsed();
  } else {
    auto Created = QlCreate<TStringLink>();
    Created->SetName(Key);
    // The parent must be set before release(), or nothing would own the link.
    Created->SetParent(&Target);
    Link = Created.release();  // the target's link list owns it now
  }
  Link->SetNative(Value);
  return Link;
}

void UpdateBundleEntry(TNode& Node, const WideString& Key, const WideString& Value, WideString& Text,
                       bool DifferenceOnly, int MaxPixels, int MaxChars, const WideString& Comment) {
  // Cleared first, so that every early return below leaves an empty text, which a build takes as
  // "leave the entry out".
  Text.clear();
  // A link needs a name: an entry without a key is treated like one without a value.
  if (Value.empty() || Key.empty()) return;
  TStringLink* Link = nullptr;
  if (auto* Target = dynamic_cast<TBundleTarget*>(&Node))
    Link = SetBundleString(*Target, Key, Value);
  else if (auto* Data = dynamic_cast<TDataNode*>(&Node))
    Link = Data->SetString(Key, Value);
  // Null when the name belongs to a link of another kind, or when the node is neither a bundle
  // target nor a data node.
  if (!Link) return;

  // An empty comment or a limit of zero means none was given and leaves the row's own value alone.
  if (TRow* Row = Link->GetRow()) {
    if (!Comment.empty()) Row->SetComment(Comment);
    if (MaxChars > 0) Row->SetMaxChars(MaxChars);
    if (MaxPixels > 0) Row->SetMaxPixels(MaxPixels);
  }
  // The native text and row data are stored by now, which is all a scan needs.
  if (!DocumentBuilds(Node)) return;

  if (!DifferenceOnly) {
    Text = Link->GetLocalizedText();
    return;
  }
  TRow* Row = Link->GetRow();
  if (!Row) return;
  // From here only text that adds something is kept. If the native is "Open" and both the
  // translation and the related language have "Ouvrir", the text is cleared and the entry is left
  // out.
  Text = FieldText(Link->GetTranslationValue());
  const TDocument* Document = Node.GetDocument();
  const TLanguage* Language = Document ? Document->GetCurrentLanguage() : nullptr;
  if (!Language || Language->GetLanguageCode().empty() || !Document || Document->GetRelatedLanguageIndex() < 0) {
    // The default translation fills in only where no related language applies; with one, an empty
    // translation stays empty.
    if (Text.empty()) Text = FieldText(Row->GetDefaultTranslationValue());
  } else if (const TField* Related = Row->GetRelatedTranslationValue(); Related && !Related->IsNull()) {
    if (Text == Related->GetText()) Text.clear();
  }
  // Comes last, so that a default translation equal to the native value is left out too.
  if (Text == Value) Text.clear();
}

// ---- the scan of one file -------------------------------------------------------------------

void ScanPropertiesBundle(TNode& Node, const AnsiString& FileName, TBundleOptions Options, bool IsSubFile,
                          TLocalizedFileCoding Coding, bool CompleteBundle,
                          std::unique_ptr<TPropertiesScanner> Scanner) {
  TTarget* Target = Node.GetTarget();
  const TDocument* Document = Node.GetDocument();
  const bool Building = DocumentBuilds(Node);
  TTask* Task = ScanTaskOf(Node);

  AnsiString OutputFileName;
  if (Building) {
    // Building implies a document, so it is used untested here. In a scan the output name stays
    // empty.
    OutputFileName = TLocalizedFile::BuildLocalizedFileName(FileName, Document->GetCurrentLanguage(), "all", false, {},
                                                            {}, {}, {}, Coding, lfkBundle);
  }
  TellBundleFile(Task, Node, FileName, OutputFileName, Building, IsSubFile);

  // A caller may pass its own scanner, as for another separator or comment form; otherwise the
  // kind of Java file decides.
  if (!Scanner) {
    if (GetJavaKindOfFile(FileName) == jkMe)
      Scanner = QlCreate<TJavaMePropertiesScanner>();
    else
      Scanner = QlCreate<TJavaPropertiesScanner>();
  }
  Scanner->Options = Options;
  Scanner->CompleteBundle = CompleteBundle;
  Scanner->OpenFile(Target, FileName, OutputFileName, bomNever);
  const WideChar Separator = Scanner->GetSeparator();
  // Keys come in the file's order: their links are sorted in once, at the end.
  const TItem::TLinkKeyScope LinkKeys(Node);

  // Cancelling is noticed between lines only, and the files are still closed below.
  while (!Scanner->Eof() && !(Task && Task->Cancel())) {
    Scanner->NextLine();
    bool Keep = true;
    switch (Scanner->GetLineKind()) {
      case blkBlank:
        if (Options.Contains(boEmpty))
          Scanner->SkipBlanks();
        else
          Keep = false;
        break;
      case blkComment:
        if (Options.Contains(boComment))
          Scanner->SkipBlanks();
        else
          Keep = false;
        break;
      case blkNoSeparator:
        Keep = false;
        break;
      case blkEntry: {
        // GetLineKind has found a separator, so this cannot fail. Only the first one splits:
        // "a=b=c" gives key "a" and value "b=c".
        const size_t At = Scanner->Buffer.find(Separator);
        const WideString Key = Scanner->Buffer.substr(0, At);
        const WideString Value = UnescapeBundleValue(WideStringView(Scanner->Buffer).substr(At + 1));
        // Key and Value are copies by now; the buffer is emptied so that the source line does not
        // go out beside the text written below.
        Scanner->ClearBuffer();
        WideString Text;
        // An incomplete bundle asks for differences only. The zeros and the empty comment leave
        // the row's limits and comment as they are.
        UpdateBundleEntry(Node, Key, Value, Text, !CompleteBundle, 0, 0, {});
        if (Building) {
          if (Text.empty()) {
            Keep = false;
          } else {
            const bool Ansi = Scanner->OutputFile && Scanner->OutputFile->GetFormat() == tffAnsi;
            const bool Java = dynamic_cast<const TJavaPropertiesScanner*>(Scanner.get()) != nullptr;
            const bool Net = dynamic_cast<const TNetPropertiesScanner*>(Scanner.get()) != nullptr;
            Scanner->WriteText(Key + Separator +
                               (!Ansi ? (Net ? EscapeNetTextLine(Text) : Text)
                                      : Java ? EscapeJavaPropertiesText(Text) : EscapeBundleText(Text)));
          }
        }
        break;
      }
    }
    if (!Keep) {
      // A dropped line must not reach ReadRest and FlushOutput below, which send kept lines to the
      // output.
      Scanner->DiscardLine();
      continue;
    }
    // Every kept line, also an empty one, reaches the output; the last one without a line break.
    Scanner->ReadRest(true);
    Scanner->FlushOutput(!Scanner->Eof());
  }
  Scanner->CopyLine(false);
  Scanner->CloseFiles();
  if (Task) Task->WriteOK();
}

}  // namespace ql
