// The statement readers of resource scripts: each reads one statement from the token stream,
// turns its localizable values into rows and puts the values to write back into the same tokens.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/file_utils.h"
#include "core/fonts.h"
#include "core/format.h"
#include "core/pictures.h"
#include "core/task.h"
#include "document/file_targets.h"
#include "document/links.h"
#include "document/scan_build.h"
#include "document/typed_links.h"
#include "forms/rad_control.h"
#include "forms/rad_menus.h"
#include "platform/system_settings.h"
#include "targets/windows/rc_stream.h"
#include "targets/windows/rc_target.h"
#include "targets/windows/win_dialog.h"
#include "targets/windows/win_strings.h"

namespace ql {

namespace {

struct TStyleData {
  const char* Name;
  uint32_t Value;
};

// Window, dialog and control style names with the values the Windows SDK gives them.
constexpr TStyleData StyleNames[] = {
    {"DS_CONTROL", 0x00000400},
    {"DS_CONTEXTHELP", 0x00002000},
    {"WS_BORDER", 0x00800000},
    {"WS_CAPTION", 0x00C00000},
    {"WS_CHILD", 0x40000000},
    {"WS_CHILDWINDOW", 0x40000000},
    {"WS_CLIPCHILDREN", 0x02000000},
    {"WS_CLIPSIBLINGS", 0x04000000},
    {"WS_DISABLED", 0x08000000},
    {"WS_DLGFRAME", 0x00400000},
    {"WS_GROUP", 0x00020000},
    {"WS_HSCROLL", 0x00100000},
    {"WS_ICONIC", 0x20000000},
    {"WS_MAXIMIZE", 0x01000000},
    {"WS_MAXIMIZEBOX", 0x00010000},
    {"WS_MINIMIZE", 0x20000000},
    {"WS_MINIMIZEBOX", 0x00020000},
    {"WS_OVERLAPPED", 0x00000000},
    {"WS_OVERLAPPEDWINDOW", 0x00CF0000},
    {"WS_POPUP", 0x80000000},
    {"WS_POPUPWINDOW", 0x80880000},
    {"WS_SIZEBOX", 0x00040000},
    {"WS_SYSMENU", 0x00080000},
    {"WS_TABSTOP", 0x00010000},
    {"WS_THICKFRAME", 0x00040000},
    {"WS_TILED", 0x00000000},
    {"WS_TILEDWINDOW", 0x00CF0000},
    {"WS_VISIBLE", 0x10000000},
    {"WS_VSCROLL", 0x00200000},
    {"WS_EX_ACCEPTFILES", 0x00000010},
    {"WS_EX_CONTEXTHELP", 0x00000400},
    {"WS_EX_CONTROLPARENT", 0x00010000},
    {"WS_EX_RIGHT", 0x00001000},
    {"WS_EX_STATICEDGE", 0x00020000},
    {"WS_EX_TRANSPARENT", 0x00000020},
    {"DS_ABSALIGN", 0x00000001},
    {"DS_MODALFRAME", 0x00000080},
    {"DS_SYSMODAL", 0x00000002},
    {"CBS_AUTOHSCROLL", 0x00000040},
    {"CBS_DISABLENOSCROLL", 0x00000800},
    {"CBS_DROPDOWN", 0x00000002},
    {"CBS_DROPDOWNLIST", 0x00000003},
    {"CBS_HASSTRINGS", 0x00000200},
    {"CBS_LOWERCASE", 0x00004000},
    {"CBS_NOINTEGRALHEIGHT", 0x00000400},
    {"CBS_OEMCONVERT", 0x00000080},
    {"CBS_OWNERDRAWFIXED", 0x00000010},
    {"CBS_OWNERDRAWVARIABLE", 0x00000020},
    {"CBS_SIMPLE", 0x00000001},
    {"CBS_SORT", 0x00000100},
    {"CBS_UPPERCASE", 0x00002000},
    {"BS_3STATE", 0x00000005},
    {"BS_AUTO3STATE", 0x00000006},
    {"BS_AUTOCHECKBOX", 0x00000003},
    {"BS_AUTORADIOBUTTON", 0x00000009},
    {"BS_BITMAP", 0x00000080},
    {"BS_BOTTOM", 0x00000800},
    {"BS_CENTER", 0x00000300},
    {"BS_CHECKBOX", 0x00000002},
    {"BS_DEFPUSHBUTTON", 0x00000001},
    {"BS_GROUPBOX", 0x00000007},
    {"BS_ICON", 0x00000040},
    {"BS_LEFT", 0x00000100},
    {"BS_LEFTTEXT", 0x00000020},
    {"BS_MULTILINE", 0x00002000},
    {"BS_NOTIFY", 0x00004000},
    {"BS_OWNERDRAW", 0x0000000B},
    {"BS_PUSHBUTTON", 0x00000000},
    {"BS_PUSHLIKE", 0x00001000},
    {"BS_RADIOBUTTON", 0x00000004},
    {"BS_RIGHT", 0x00000200},
    {"BS_RIGHTBUTTON", 0x00000020},
    {"BS_TEXT", 0x00000000},
    {"BS_TOP", 0x00000400},
    {"BS_VCENTER", 0x00000C00},
    {"ES_AUTOHSCROLL", 0x00000080},
    {"ES_AUTOVSCROLL", 0x00000040},
    {"ES_CENTER", 0x00000001},
    {"ES_LEFT", 0x00000000},
    {"ES_MULTILINE", 0x00000004},
    {"ES_NOHIDESEL", 0x00000100},
    {"ES_NUMBER", 0x00002000},
    {"ES_OEMCONVERT", 0x00000400},
    {"ES_PASSWORD", 0x00000020},
    {"ES_READONLY", 0x00000800},
    {"ES_RIGHT", 0x00000002},
    {"ES_UPPERCASE", 0x00000008},
    {"ES_WANTRETURN", 0x00001000},
    {"LBS_DISABLENOSCROLL", 0x00001000},
    {"LBS_EXTENDEDSEL", 0x00000800},
    {"LBS_HASSTRINGS", 0x00000040},
    {"LBS_MULTICOLUMN", 0x00000200},
    {"LBS_MULTIPLESEL", 0x00000008},
    {"LBS_NOINTEGRALHEIGHT", 0x00000100},
    {"LBS_NOTIFY", 0x00000001},
    {"LBS_OWNERDRAWFIXED", 0x00000010},
    {"LBS_SORT", 0x00000002},
    {"LBS_STANDARD", 0x00A00003},
    {"LBS_USETABSTOPS", 0x00000080},
    {"LBS_WANTKEYBOARDINPUT", 0x00000400},
    {"SBS_HORZ", 0x00000000},
    {"SBS_RIGHTALIGN", 0x00000004},
    {"SBS_VERT", 0x00000001},
    {"UDS_AUTOBUDDY", 0x00000010},
    {"UDS_ALIGNRIGHT", 0x00000004},
    {"UDS_ALIGNLEFT", 0x00000008},
    {"UDS_WRAP", 0x00000001},
    {"UDS_SETBUDDYINT", 0x00000002},
    {"UDS_ARROWKEYS", 0x00000020},
    {"UDS_HORZ", 0x00000040},
    {"UDS_NOTHOUSANDS", 0x00000080},
    {"UDS_HOTTRACK", 0x00000100},
    {"TCS_FIXEDWIDTH", 0x00000400},
    {"TCS_HOTTRACK", 0x00000040},
    {"TCS_TOOLTIPS", 0x00004000},
    {"LVS_AUTOARRANGE", 0x00000100},
    {"LVS_NOCOLUMNHEADER", 0x00004000},
    {"LVS_NOSORTHEADER", 0x00008000},
    {"LVS_OWNERDRAWFIXED", 0x00000400},
    {"LVS_REPORT", 0x00000001},
    {"LVS_SHOWSELALWAYS", 0x00000008},
    {"LVS_SINGLESEL", 0x00000004},
    {"LVS_SORTASCENDING", 0x00000010},
    {"LVS_SORTDESCENDING", 0x00000020},
    {"SS_BITMAP", 0x0000000E},
    {"SS_BLACKFRAME", 0x00000007},
    {"SS_BLACKRECT", 0x00000004},
    {"SS_CENTER", 0x00000001},
    {"SS_CENTERIMAGE", 0x00000200},
    {"SS_ETCHEDHORZ", 0x00000010},
    {"SS_ETCHEDVERT", 0x00000011},
    {"SS_ETCHEDFRAME", 0x00000012},
    {"SS_GRAYFRAME", 0x00000008},
    {"SS_GRAYRECT", 0x00000005},
    {"SS_ICON", 0x00000003},
    {"SS_LEFT", 0x00000000},
    {"SS_LEFTNOWORDWRAP", 0x0000000C},
    {"SS_NOPREFIX", 0x00000080},
    {"SS_REALSIZEIMAGE", 0x00000800},
    {"SS_RIGHT", 0x00000002},
    {"SS_SUNKEN", 0x00001000},
    {"SS_WHITEFRAME", 0x00000009},
    {"SS_WHITERECT", 0x00000006},
};
static_assert(std::size(StyleNames) == 143);

struct TStatementData {
  const char* Statement;
  bool HasText;
  // What the resource compiler makes of the statement: the style it always sets (WS_CHILD,
  // WS_VISIBLE and the control's type), and the bits it adds only when the statement gives no
  // style of its own (WS_TABSTOP, WS_GROUP); a given style starts from the first and takes bits
  // away with NOT.
  uint32_t Style;
  uint32_t DefaultStyle;
};

// Every control statement windres knows, as it compiles them (PUSHBOX with the SDK's BS_PUSHBOX,
// where windres writes 0xC).
constexpr TStatementData ControlStatements[] = {
    {"AUTO3STATE", true, 0x50000006, 0x10000},      {"AUTOCHECKBOX", true, 0x50010003, 0},
    {"AUTORADIOBUTTON", true, 0x50000009, 0x10000}, {"BEDIT", true, 0x50810000, 0},
    {"CHECKBOX", true, 0x50010002, 0},              {"COMBOBOX", false, 0x50000000, 0x10001},
    {"CONTROL", false, 0x50000000, 0},              {"CTEXT", true, 0x50000001, 0x20000},
    {"DEFPUSHBUTTON", true, 0x50010001, 0},         {"EDITTEXT", false, 0x50810000, 0},
    {"GROUPBOX", true, 0x50000007, 0},              {"HEDIT", true, 0x50810000, 0},
    {"ICON", true, 0x50000003, 0},                  {"IEDIT", true, 0x50810000, 0},
    {"LISTBOX", false, 0x50800001, 0},              {"LTEXT", true, 0x50000000, 0x20000},
    {"PUSHBOX", true, 0x5000000A, 0x10000},         {"PUSHBUTTON", true, 0x50010000, 0},
    {"RADIOBUTTON", true, 0x50000004, 0x10000},     {"RTEXT", true, 0x50000002, 0x20000},
    {"SCROLLBAR", false, 0x50000000, 0},            {"STATE3", true, 0x50000005, 0x10000},
    {"USERBUTTON", true, 0x50000000, 0},
};

constexpr uint32_t WS_CAPTION = 0x00C00000;
constexpr uint32_t DS_SETFONT = 0x40;

// Raised where a block runs into the end of the script.
[[noreturn]] void RaiseNotClosed(int32_t Line) { throw ERcScriptError(Format(res::SRcBlockNotClosed, {Line})); }

// The next token; a script that ends here is cut in the middle of a statement.
TRcTag& NextOperand(TRcStream& Stream, int32_t StatementLine) {
  if (Stream.AtEnd()) RaiseNotClosed(StatementLine);
  return *Stream.NextTag();
}

// Reads the option words up to the block's "BEGIN"; returns the line of that "BEGIN".
int32_t ReadUpToBegin(TRcStream& Stream, int32_t StatementLine) {
  while (TRcTag* Tag = Stream.NextToken())
    if (Tag->IsBegin()) return Tag->Line;
  RaiseNotClosed(StatementLine);
}

// Passes over a block whose "BEGIN" has been read, nested blocks included.
void SkipBlock(TRcStream& Stream, int32_t BeginLine) {
  int Depth = 1;
  while (TRcTag* Tag = Stream.NextToken()) {
    if (Tag->IsBegin()) ++Depth;
    else if (Tag->IsEnd() && --Depth == 0) return;
  }
  RaiseNotClosed(BeginLine);
}

// Sets the tag's text; a text its code page cannot hold is written all the same (with the page's
// default character), but not silently.
void SetTagText(TRcTag& Tag, const WideString& Text, TTask* Task) {
  Tag.SetWideText(Text);
  if (Tag.GetWideText() == Text) return;
  const uint32_t CodePage = Tag.CodePage ? Tag.CodePage : SystemSettings().AnsiCodePage;
  if (Task) Task->WriteWarningFmt(res::SRcTextNotInCodePage, {Tag.Line, static_cast<int32_t>(CodePage)});
}

// A token's text as the program shows it; NulEnds for the zero-terminated texts of dialogs and
// menus, which end at a "\0".
WideString ScriptText(const TRcTag& Tag, bool NulEnds) {
  return UnescapeRcText(Tag.GetWideText(), Tag.GetTextForm(NulEnds));
}

// A quoted narrow string as L"...": the compiler stores both as UTF-16, but only a wide one can
// spell every character.
void MakeWide(TRcTag& Tag) {
  if (!Tag.Quoted || Tag.Wide || Tag.LeadingText.empty()) return;
  Tag.LeadingText.insert(Tag.LeadingText.size() - 1, "L");
  Tag.Wide = true;
}

void PutEscaped(TRcTag& Tag, const WideString& Text, bool NulEnds, TTask* Task) {
  if (ScriptText(Tag, NulEnds) == Text) return;
  WideString Escaped = EscapeRcText(Text, Tag.GetTextForm(NulEnds));
  if (Tag.Quoted && !Tag.Wide) {
    // A translation the script's code page cannot hold goes into a wide string, not as "?".
    Tag.SetWideText(Escaped);
    if (Tag.GetWideText() != Escaped) {
      MakeWide(Tag);
      Escaped = EscapeRcText(Text, Tag.GetTextForm(NulEnds));
    }
  }
  SetTagText(Tag, Escaped, Task);
}

// Writes a plain text (no escapes read, as a font's face name) into Tag unless the tag already
// says it, so that untouched values keep their bytes; one the script's code page cannot hold goes
// into a wide string, not as "?".
void PutTextOrWide(TRcTag& Tag, const WideString& Text, TTask* Task) {
  if (Tag.GetWideText() == Text) return;
  if (Tag.Quoted && !Tag.Wide) {
    Tag.SetWideText(Text);
    if (Tag.GetWideText() == Text) return;
    MakeWide(Tag);
    SetTagText(Tag, EscapeRcText(Text, Tag.GetTextForm(false)), Task);
    return;
  }
  SetTagText(Tag, Text, Task);
}

// An accelerator's key. A character the code page cannot hold is written as its code: the
// compilers take a number for a character key, and no L"..." there.
void PutKey(TRcTag& Key, const WideString& Text, TTask* Task) {
  if (Key.GetWideText() == Text) return;
  if (Key.Quoted && !Key.Wide && Text.size() == 1 && !IsHighSurrogate(Text[0]) && !IsLowSurrogate(Text[0])) {
    Key.SetWideText(Text);
    if (Key.GetWideText() == Text) return;
    Key.Quoted = false;
    Key.LeadingText.pop_back();  // the opening quote
    if (!Key.TrailingText.empty() && Key.TrailingText[0] == '"') Key.TrailingText.erase(0, 1);
    Key.SetInteger(Text[0]);
    return;
  }
  SetTagText(Key, Text, Task);
}

// A text operand of a dialog statement: a quoted string, narrow or L"...", and the strings
// written right after it, which the compiler joins into one; or an unquoted word, a number (an
// ordinal: a resource's number, no text) or a name.
struct TRcText {
  std::vector<TRcTag*> Pieces;
  TRcTag* Word = nullptr;

  bool IsOrdinal() const { return Word && Word->IsInteger(); }
  // The zero-terminated text the compiler writes.
  WideString Get() const {
    if (Word) return IsOrdinal() ? WideString() : Word->GetWideText();
    WideString Text;
    for (const TRcTag* Piece : Pieces) Text += ScriptText(*Piece, false);
    if (const size_t Nul = Text.find(u'\0'); Nul != WideString::npos) Text.resize(Nul);
    return Text;
  }
  // Writes Value into the first string when the text reads otherwise; the pieces after it go.
  // With a wide piece among them the first becomes wide too, so nothing of the text is lost.
  void Put(const WideString& Value, TTask* Task) {
    if (Pieces.empty() || Get() == Value) return;
    TRcTag& First = *Pieces.front();
    if (std::any_of(Pieces.begin(), Pieces.end(), [](const TRcTag* Piece) { return Piece->Wide; })) MakeWide(First);
    PutEscaped(First, Value, true, Task);
    for (size_t I = 1; I < Pieces.size(); ++I) {
      TRcTag& Piece = *Pieces[I];
      if (Piece.Comma) Pieces.front()->TrailingText += ',';
      Pieces.front()->Comma = Piece.Comma;
      Piece.Quoted = Piece.Wide = Piece.Comma = false;
      Piece.LeadingText.clear();
      Piece.Text.clear();
      Piece.TrailingText.clear();
    }
    Pieces.resize(1);
  }
};

// Reads a text operand: its first token, and while no comma came yet, the strings after it.
TRcText ReadTextOperand(TRcStream& Stream, int32_t Line) {
  TRcText Text;
  TRcTag* Tag = &NextOperand(Stream, Line);
  if (!Tag->Quoted) {
    Text.Word = Tag;
    return Text;
  }
  Text.Pieces.push_back(Tag);
  while (!Tag->Comma && !Stream.AtEnd()) {
    Tag = Stream.NextTag();
    if (!Tag->Quoted) {
      Stream.StepBack(1);
      break;
    }
    Text.Pieces.push_back(Tag);
  }
  return Text;
}

void PutInteger(TRcTag& Tag, int32_t Value) {
  if (!Tag.IsInteger() || Tag.GetInteger() != Value) Tag.SetInteger(Value);
}

// One operand of a style expression.
uint32_t StyleOperand(const AnsiString& Operand, TTask* Task) {
  AnsiString Text = Operand;
  // A final "L" (or "U") marks a long constant.
  if (!Text.empty() && Text[0] >= '0' && Text[0] <= '9')
    while (Text.size() > 1 && (Text.back() == 'L' || Text.back() == 'l' || Text.back() == 'U' || Text.back() == 'u'))
      Text.pop_back();
  if (Text.size() > 2 && Text[0] == '0' && (Text[1] == 'x' || Text[1] == 'X')) {
    uint64_t Value = 0;
    for (size_t I = 2; I < Text.size(); ++I) {
      const char C = Text[I];
      int Digit = -1;
      if (C >= '0' && C <= '9') Digit = C - '0';
      else if (C >= 'a' && C <= 'f') Digit = C - 'a' + 10;
      else if (C >= 'A' && C <= 'F') Digit = C - 'A' + 10;
      if (Digit < 0 || I > 17) throw EConvertError(Format(res::SInvalidIntegerValue, {Utf8ToWide(Operand)}));
      Value = Value * 16 + static_cast<uint64_t>(Digit);
    }
    return static_cast<uint32_t>(Value);
  }
  if (!Text.empty() && Text[0] >= '0' && Text[0] <= '9') {
    TRcTag Number;
    Number.Text = Text;
    if (!Number.IsInteger()) throw EConvertError(Format(res::SInvalidIntegerValue, {Utf8ToWide(Operand)}));
    return static_cast<uint32_t>(Number.GetInteger());
  }
  for (const TStyleData& Style : StyleNames)
    if (Text == Style.Name) return Style.Value;
  if (Task) Task->WriteWarningFmt(res::SUnknownStyle, {Utf8ToWide(Operand)});
  return 0;
}

// Operands joined by "|", each ORed in or, after "NOT", taken out. "|" may stand apart or inside a
// token ("WS_CHILD|WS_VISIBLE"). The expression ends at its operand that carries a comma, or
// before the first token that does not continue it (that token is stepped back over).
uint32_t ReadStyle(TRcStream& Stream, uint32_t Start, TTask* Task) {
  uint32_t Value = Start;
  bool NeedOperand = true;
  bool Not = false;
  while (!Stream.AtEnd()) {
    TRcTag* Tag = Stream.NextTag();
    const AnsiString& Text = Tag->Text;
    if (!NeedOperand && (Text.empty() || Text[0] != '|')) {
      Stream.StepBack(1);
      break;
    }
    if (Tag->IsComment() || Tag->IsEnd() || Tag->IsBegin() || (Tag->Quoted && NeedOperand)) {
      Stream.StepBack(1);
      break;
    }
    size_t At = 0;
    while (At <= Text.size()) {
      const size_t Bar = Text.find('|', At);
      const AnsiString Piece = Text.substr(At, Bar == AnsiString::npos ? AnsiString::npos : Bar - At);
      if (!Piece.empty()) {
        if (Piece == "NOT") {
          Not = true;
        } else {
          const uint32_t Bits = StyleOperand(Piece, Task);
          Value = Not ? Value & ~Bits : Value | Bits;
          Not = false;
          NeedOperand = false;
        }
      }
      if (Bar == AnsiString::npos) break;
      NeedOperand = true;
      At = Bar + 1;
    }
    if (Tag->Comma) break;
  }
  return Value;
}

struct TControlData {
  AnsiString Keyword;
  TRcText Text;
  TRcTag* Identifier = nullptr;
  AnsiString ClassName;
  TRcTag* X = nullptr;
  TRcTag* Y = nullptr;
  TRcTag* Cx = nullptr;  // nullptr where the statement gives no size
  TRcTag* Cy = nullptr;
  uint32_t Style = 0;
  uint32_t ExStyle = 0;
};

TRcTag& ReadCoordinate(TRcStream& Stream, int32_t Line) {
  TRcTag& Tag = NextOperand(Stream, Line);
  Tag.GetInteger();  // a coordinate that is not a number ends the pass here
  return Tag;
}

// The window class a CONTROL statement names: a string, or the number of a predefined class.
AnsiString ControlClass(const TRcTag& Tag) {
  if (Tag.Quoted) return WideToUtf8(Tag.GetWideText());
  const AnsiString& Text = Tag.Text;
  uint32_t Ordinal = 0;
  if (Text.size() > 2 && Text[0] == '0' && (Text[1] == 'x' || Text[1] == 'X'))
    Ordinal = static_cast<uint32_t>(std::strtoul(Text.c_str() + 2, nullptr, 16));
  else if (Tag.IsInteger())
    Ordinal = static_cast<uint32_t>(Tag.GetInteger());
  else
    return Text;  // a name the preprocessor would have replaced
  return Ordinal <= 0xFFFF ? PredefinedClassName(static_cast<uint16_t>(Ordinal)) : AnsiString();
}

// After the rectangle: the extended style and a DIALOGEX help id, then a block of control data.
void ReadControlTail(TRcStream& Stream, TControlData& Data, bool ExStyleFollows, int32_t Line, TTask* Task) {
  if (ExStyleFollows) {
    Data.ExStyle = ReadStyle(Stream, 0, Task);
    if (Stream.CurrentHasComma()) NextOperand(Stream, Line);  // the help id
  }
  if (Stream.AtEnd()) return;
  TRcTag* Next = Stream.NextToken();
  if (Next && Next->IsBegin())
    SkipBlock(Stream, Next->Line);
  else if (Next)
    Stream.StepBack(1);
}

void ReadControl(TRcStream& Stream, const TStatementData& Statement, TControlData& Data, int32_t Line, TTask* Task) {
  Data.Keyword = Statement.Statement;
  if (Data.Keyword == "CONTROL") {
    Data.Text = ReadTextOperand(Stream, Line);
    Data.Identifier = &NextOperand(Stream, Line);
    Data.ClassName = ControlClass(NextOperand(Stream, Line));
    Data.Style = ReadStyle(Stream, Statement.Style, Task);
    Data.X = &ReadCoordinate(Stream, Line);
    Data.Y = &ReadCoordinate(Stream, Line);
    Data.Cx = &ReadCoordinate(Stream, Line);
    Data.Cy = &ReadCoordinate(Stream, Line);
    ReadControlTail(Stream, Data, Data.Cy->Comma, Line, Task);
    return;
  }
  if (Statement.HasText) Data.Text = ReadTextOperand(Stream, Line);
  Data.Identifier = &NextOperand(Stream, Line);
  Data.ClassName = Data.Keyword;
  Data.X = &ReadCoordinate(Stream, Line);
  Data.Y = &ReadCoordinate(Stream, Line);
  TRcTag* Last = Data.Y;
  // An icon's size may be left out.
  if (Data.Keyword != "ICON" || Data.Y->Comma) {
    Data.Cx = &ReadCoordinate(Stream, Line);
    Data.Cy = &ReadCoordinate(Stream, Line);
    Last = Data.Cy;
  }
  Data.Style = Statement.Style | Statement.DefaultStyle;
  if (!Last->Comma) {
    ReadControlTail(Stream, Data, false, Line, Task);
    return;
  }
  Data.Style = ReadStyle(Stream, Statement.Style, Task);
  ReadControlTail(Stream, Data, Stream.CurrentHasComma(), Line, Task);
}

const TStatementData* FindControlStatement(const TRcTag& Tag) {
  if (Tag.Quoted) return nullptr;
  for (const TStatementData& Statement : ControlStatements)
    if (Tag.Text == Statement.Statement) return &Statement;
  return nullptr;
}

}  // namespace

// ---- accelerators --------------------------------------------------------------------------------

void TWinRcAcceleratorNode::ReadStatement(TRcStream& Stream) {
  const int32_t Line = Stream.NextTag()->Line;  // the keyword
  ReadUpToBegin(Stream, Line);
  while (true) {
    TRcTag* Key = Stream.NextToken();
    if (!Key) RaiseNotClosed(Line);
    if (Key->IsEnd()) return;
    if (Key->Text.empty() && Stream.AtEnd()) RaiseNotClosed(Line);
    TRcTag& Command = NextOperand(Stream, Line);
    const WideString KeyText = Key->GetWideText();
    if (!KeyText.empty()) {
      TStringLink* Link = FindOrCreateStringLink(Format(u"%s_%s", {Command.GetWideText(), KeyText}));
      Link->SetNative(KeyText);
      PutKey(*Key, Link->GetLocalizedText(), ScanTaskOf(*this));
    }
    while (Stream.CurrentHasComma() && !Stream.AtEnd()) Stream.NextTag();
  }
}

// ---- dialogs -------------------------------------------------------------------------------------

void TWinRcDialogNode::ReadStatement(TRcStream& Stream) {
  TTask* Task = ScanTaskOf(*this);
  TRcTag* Keyword = Stream.NextTag();
  const int32_t Line = Keyword->Line;
  TWinForm& Form = *FForm;
  Form.SetName(GetNameField());
  Form.SetTypeName(Keyword->Text);

  // x, y, cx, cy: the first number after the option words.
  TRcTag* X = nullptr;
  while (!Stream.AtEnd()) {
    TRcTag* Tag = Stream.NextToken();
    if (Tag && Tag->IsInteger()) {
      X = Tag;
      break;
    }
    if (Tag && (Tag->IsBegin() || Tag->IsEnd())) {
      // No geometry: not a dialog statement after all; the pass reads on from here.
      Stream.StepBack(1);
      return;
    }
  }
  if (!X) RaiseNotClosed(Line);
  TRcTag* Geometry[4] = {X, nullptr, nullptr, nullptr};
  for (int I = 1; I < 4; ++I) Geometry[I] = &NextOperand(Stream, Line);
  Form.SetNativeLeft(Geometry[0]->GetInteger());
  Form.SetNativeTop(Geometry[1]->GetInteger());
  Form.SetNativeClientWidth(Geometry[2]->GetInteger());
  Form.SetNativeClientHeight(Geometry[3]->GetInteger());
  if (Form.GetLeftLink()->HasTranslation()) PutInteger(*Geometry[0], Form.GetLeft());
  if (Form.GetTopLink()->HasTranslation()) PutInteger(*Geometry[1], Form.GetTop());
  if (Form.GetClientWidthLink()->HasTranslation()) PutInteger(*Geometry[2], Form.GetClientWidth());
  if (Form.GetClientHeightLink()->HasTranslation()) PutInteger(*Geometry[3], Form.GetClientHeight());

  // Header statements up to the controls. Without STYLE the compiler gives WS_POPUP | WS_BORDER |
  // WS_SYSMENU; a caption adds WS_CAPTION and a font DS_SETFONT, wherever they stand.
  uint32_t Style = 0x80880000;
  uint32_t Implied = 0;
  uint32_t ExStyle = 0;
  int32_t BeginLine = 0;
  while (true) {
    TRcTag* Tag = Stream.NextToken();
    if (!Tag) RaiseNotClosed(Line);
    if (Tag->IsBegin()) {
      BeginLine = Tag->Line;
      break;
    }
    if (Tag->Quoted) continue;
    if (Tag->Text == "CAPTION") {
      TRcText Caption = ReadTextOperand(Stream, Line);
      Form.SetNativeText(Caption.Get());
      Caption.Put(Form.GetDisplayText(), Task);
      Implied |= WS_CAPTION;
    } else if (Tag->Text == "STYLE") {
      Style = ReadStyle(Stream, 0, Task);
    } else if (Tag->Text == "EXSTYLE") {
      ExStyle = ReadStyle(Stream, 0, Task);
    } else if (Tag->Text == "FONT") {
      Implied |= DS_SETFONT;
      TFontLink* FontLink = Form.GetFontLink();
      if (FontLink) FontLink->ApplyExclusion({});
      TRcTag& Size = NextOperand(Stream, Line);
      TValueFont Font;
      if (const TValueFont* Native = Form.GetNativeFont()) Font.Assign(*Native);
      Font.SetSize(Size.GetInteger());
      Form.SetNativeFont(Font);
      const bool Translated = FontLink && FontLink->HasTranslation();
      TValueFont Effective;
      if (Translated) Form.GetEffectiveFont({}, Effective);
      if (Translated) PutInteger(Size, static_cast<int32_t>(std::lround(Effective.GetSize())));
      if (!Size.Comma) continue;
      TRcTag& Face = NextOperand(Stream, Line);
      Font.SetName(Face.GetWideText());
      // A size of 0x7FFF with a face makes a template the dialog manager refuses: no such size.
      if (Size.GetInteger() == 0x7FFF) {
        Font.SetSize(0);
        if (Task) Task->WriteWarningFmt(res::SMessageBoxFontWithFace, {GetNameField(), Face.GetWideText()});
      }
      // DIALOGEX: the weight (bold from 600) and the italic flag are the font's style; they stay
      // in the script as written.
      if (Face.Comma) {
        TRcTag& Weight = NextOperand(Stream, Line);
        TFontStyles FontStyle = Font.GetStyle();
        FontStyle.Set(fsBold, Weight.IsInteger() && Weight.GetInteger() >= 600);
        bool Italic = false;
        if (Weight.Comma) {
          TRcTag& Slant = NextOperand(Stream, Line);
          Italic = Slant.IsInteger() && Slant.GetInteger() != 0;
          if (Slant.Comma) NextOperand(Stream, Line);
        }
        FontStyle.Set(fsItalic, Italic);
        Font.SetStyle(FontStyle);
      }
      Form.SetNativeFont(Font);
      if (Translated) PutTextOrWide(Face, Effective.GetName(), Task);
    }
  }
  Form.SetStyles(Style | Implied, ExStyle);

  // The controls up to the dialog's "END".
  int Index = 0;
  while (true) {
    TRcTag* Tag = Stream.NextToken();
    if (!Tag) RaiseNotClosed(BeginLine);
    if (Tag->IsEnd()) break;
    if (Tag->Text.empty() && Stream.AtEnd()) RaiseNotClosed(BeginLine);
    const TStatementData* Statement = FindControlStatement(*Tag);
    if (!Statement) {
      if (Task) Task->WriteWarningFmt(res::SUnknownControl, {Tag->GetWideText()});
      // The rest of its line is its operands, not control statements of their own.
      while (!Stream.AtEnd()) {
        TRcTag* Operand = Stream.NextTag();
        if (Operand->Line != Tag->Line || Operand->IsEnd()) {
          Stream.StepBack(1);
          break;
        }
      }
      continue;
    }
    TControlData Data;
    ReadControl(Stream, *Statement, Data, Tag->Line, Task);
    const WideString Title = Data.Text.Get();
    const int32_t TitleOrdinal = Data.Text.IsOrdinal() ? Data.Text.Word->GetInteger() : 0;
    const uint32_t Id = Data.Identifier->IsInteger() ? static_cast<uint32_t>(Data.Identifier->GetInteger()) : 0;
    WideString Name = Data.Identifier->GetWideText();
    if (Name.empty()) Name = u"-1";
    // The compiler writes an icon without the size the script may give it: the icon sizes itself.
    const bool Sized = Data.Cy && Data.Keyword != "ICON";
    TRadControl* Control = Form.AddControl(Index++, Data.ClassName, Sized ? Data.Cy->GetInteger() : 0,
                                           Sized ? Data.Cx->GetInteger() : 0, Data.Y->GetInteger(),
                                           Data.X->GetInteger(), Data.ExStyle, Data.Style, TitleOrdinal, Title, Id, Name);
    if (!Control) continue;
    Data.Text.Put(Control->GetDisplayText(), Task);
    if (Control->GetLeftLink()->HasTranslation()) PutInteger(*Data.X, Control->GetLeft());
    if (Control->GetTopLink()->HasTranslation()) PutInteger(*Data.Y, Control->GetTop());
    if (Sized && Control->GetWidthLink()->HasTranslation()) PutInteger(*Data.Cx, Control->GetWidth());
    if (Sized && Control->GetHeightLink()->HasTranslation()) PutInteger(*Data.Cy, Control->GetHeight());
  }
  Form.FinishControls();
}

// ---- menus ---------------------------------------------------------------------------------------

void TWinRcMenuNode::ReadStatement(TRcStream& Stream) {
  const int32_t Line = Stream.NextTag()->Line;  // the keyword
  int32_t OpenLine = ReadUpToBegin(Stream, Line);
  TRadMenu& Menu = *FMenu;
  TRadMenuItem* Parent = &Menu;
  int PopupCounter = 1;
  int ItemCounter = 1;
  // A command met twice in one menu gets a second item instead of sharing the first one's text.
  TNameList Names;
  auto Item = [&](const WideString& Wanted) { return UsedOrNewMenuItem(*Parent, this, Names.MakeUnique(Wanted)); };
  // A text of adjacent strings is one caption to the compiler, so it is read and written as one.
  auto TakeText = [&](TRadMenuItem& MenuItem, TRcText& Text) {
    if (Text.Word) {
      MenuItem.SetNativeText(ScriptText(*Text.Word, true));
      PutEscaped(*Text.Word, MenuItem.GetDisplayText(), true, ScanTaskOf(*this));
      return;
    }
    MenuItem.SetNativeText(Text.Get());
    Text.Put(MenuItem.GetDisplayText(), ScanTaskOf(*this));
  };
  while (true) {
    TRcTag* Tag = Stream.NextToken();
    if (!Tag) RaiseNotClosed(OpenLine);
    if (Tag->IsEnd()) {
      if (Parent == &Menu) return;
      Parent = dynamic_cast<TRadMenuItem*>(Parent->GetParent());
      if (!Parent) return;
      continue;
    }
    if (Tag->Text.empty() && Stream.AtEnd()) RaiseNotClosed(OpenLine);
    if (Tag->Quoted) continue;
    if (Tag->Text == "POPUP") {
      TRcText Text = ReadTextOperand(Stream, Tag->Line);
      TRadMenuItem* Popup = Item(Format(u"#POPUP%d", {PopupCounter++}));
      Popup->SetTypeName("POPUP");
      TakeText(*Popup, Text);
      Parent = Popup;
    } else if (Tag->Text == "MENUITEM") {
      TRcText Text = ReadTextOperand(Stream, Tag->Line);
      const bool Separator = Text.Word && Text.Word->Text == "SEPARATOR";
      WideString Name;
      if ((Text.Word ? Text.Word : Text.Pieces.back())->Comma) Name = NextOperand(Stream, Tag->Line).GetWideText();
      if (Name.empty()) Name = Format(u"#MENUITEM%d", {ItemCounter++});
      TRadMenuItem* MenuItem = Item(Name);
      MenuItem->SetTypeName("MENUITEM");
      if (!Separator) TakeText(*MenuItem, Text);
      while (Stream.CurrentHasComma() && !Stream.AtEnd()) Stream.NextTag();
    } else if (Tag->IsBegin()) {
      OpenLine = Tag->Line;
    }
  }
}

// ---- pictures ------------------------------------------------------------------------------------

void TWinRcPictureNode::ReadStatement(TRcStream& Stream) {
  const int32_t Line = Stream.NextTag()->Line;  // the keyword
  while (!Stream.AtEnd()) {
    TRcTag* Tag = Stream.NextTag();
    if (Tag->Quoted) {
      FileName = WideToUtf8(Tag->GetWideText());
      // The script writes "\\" for one backslash; relative names start at the script's folder.
      AnsiString Path;
      for (size_t I = 0; I < FileName.size(); ++I) {
        Path += FileName[I];
        if (FileName[I] == '\\' && I + 1 < FileName.size() && FileName[I + 1] == '\\') ++I;
      }
      std::filesystem::path File = ToSystemPath(Path);
      if (File.is_relative())
        if (const auto* Target = dynamic_cast<const TFileTarget*>(GetTarget()))
          File = ToSystemPath(Target->FileName).parent_path() / ToSystemPath(Path);
      std::error_code Ec;
      // Only a plain file: a device or folder named by a script is never read.
      if (std::filesystem::is_regular_file(File, Ec)) {
        TQlPicture Picture;
        if (Picture.TryLoadFromFile(File) && FImage) FImage->SetNative(Picture);
      }
      return;
    }
    if (Tag->IsBegin()) {
      SkipBlock(Stream, Tag->Line);  // inline data
      return;
    }
    // The statement ends with its line: an unquoted file name must not swallow what follows.
    if (Tag->IsEnd() || Tag->IsComment() || (Tag->Line > Line && !Tag->Text.empty())) {
      Stream.StepBack(1);
      return;
    }
  }
}

// ---- string tables -------------------------------------------------------------------------------

void TWinRcStringNode::ReadStatement(TRcStream& Stream) {
  TTask* Task = ScanTaskOf(*this);
  const int32_t Line = Stream.CurrentLine();
  const int32_t BeginLine = ReadUpToBegin(Stream, Line);
  TNameList Names;
  while (true) {
    TRcTag* Identifier = Stream.NextToken();
    if (!Identifier) RaiseNotClosed(BeginLine);
    if (Identifier->IsEnd()) return;
    if (Identifier->Text.empty() && Stream.AtEnd()) RaiseNotClosed(BeginLine);
    TRcTag* Kept = Stream.NextToken();
    if (!Kept) RaiseNotClosed(BeginLine);
    if (!Kept->Quoted) {
      // An identifier without its string: the next word starts the next entry.
      Stream.StepBack(1);
      continue;
    }
    // Adjacent pieces become one string. Their texts joined as written would read otherwise where
    // a piece is wide or an escape would run on into the next piece ("\x4" "1"): then the joined
    // text is written anew.
    WideString Joined = ScriptText(*Kept, false);
    bool Wide = Kept->Wide, Rewrite = false;
    while (!Stream.AtEnd()) {
      TRcTag* Piece = Stream.NextTag();
      if (!Piece->Quoted) {
        Stream.StepBack(1);
        break;
      }
      Joined += ScriptText(*Piece, false);
      Rewrite = Rewrite || Piece->Wide != Kept->Wide;
      Wide = Wide || Piece->Wide;
      Kept->Text += Piece->Text;
      Kept->Comma = Piece->Comma;
      Kept->TrailingText = Piece->TrailingText;
      Stream.DeleteCurrent();
    }
    if (Rewrite || ScriptText(*Kept, false) != Joined) {
      if (Wide) MakeWide(*Kept);
      SetTagText(*Kept, EscapeRcText(Joined, Kept->GetTextForm(false)), Task);
    }
    const WideString Name = Identifier->GetWideText();
    const WideString Text = ScriptText(*Kept, false);
    if (Name.empty() || Text.empty()) continue;
    TStringLink* Link = FindOrCreateStringLink(Names.MakeUnique(Name));
    Link->SetNative(Text);
    PutEscaped(*Kept, Link->GetLocalizedText(), false, Task);
  }
}

}  // namespace ql
