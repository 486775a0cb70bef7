// Reading a Delphi or C++Builder form stream into the form model and, while building, writing the
// localized stream in the same pass: every byte read is copied or replaced at once by the value
// the component's link gives back.
#include <cfloat>
#include <cstring>
#include <unordered_map>

#include "core/colors.h"
#include "core/core_strings.h"
#include "core/format.h"
#include "core/str_utils.h"
#include "core/task.h"
#include "document/document.h"
#include "document/languages.h"
#include "document/mappings.h"
#include "document/nodes.h"
#include "document/scan_build.h"
#include "document/storage_targets.h"
#include "forms/control_counter.h"
#include "forms/control_variants.h"
#include "forms/graph_settings.h"
#include "forms/rad_menus.h"
#include "forms/vcl_property.h"
#include "platform/system_settings.h"
#include "targets/windows/rb_target.h"
#include "targets/windows/vcl_form.h"
#include "targets/windows/vcl_vb_strings.h"

namespace ql {

// The 10 bytes of a vaExtended value are copied straight into a long double, which is right only
// where long double has the 80-bit format with its 64-bit mantissa.
static_assert(LDBL_MANT_DIG == 64, "form streams hold 80-bit extended floats");

namespace {

// Value tags of the stream.
enum : uint8_t {
  // The position is the tag number found in the stream, from vaNull 0 to vaUTF8String 20, so the
  // order must not change. The same numbers are the bits of ValueTypesMet.
  vaNull, vaList, vaInt8, vaInt16, vaInt32, vaExtended, vaString, vaIdent, vaFalse, vaTrue, vaBinary, vaSet,
  vaLString, vaNil, vaCollection, vaSingle, vaCurrency, vaDate, vaWString, vaInt64, vaUTF8String
};

// Forged streams may nest lists, collections and components without end; each level costs stack.
constexpr int MaxNesting = 256;

// Each byte becomes the character with the same code. The cast through uint8_t prevents sign
// extension: 0xE4 becomes U+00E4, not U+FFE4.
WideString BytesToWide(std::string_view Bytes) {
  WideString Result(Bytes.size(), u'\0');
  for (size_t I = 0; I < Bytes.size(); ++I) Result[I] = static_cast<uint8_t>(Bytes[I]);
  return Result;
}

// The way back from BytesToWide; characters from 256 up have no byte here and become "?".
AnsiString WideToBytes(WideStringView Text) {
  AnsiString Result(Text.size(), '\0');
  for (size_t I = 0; I < Text.size(); ++I) Result[I] = Text[I] < 256 ? static_cast<char>(Text[I]) : '?';
  return Result;
}

bool IsOneOf(std::string_view Name, std::initializer_list<const char*> Names) {
  for (const char* N : Names)
    if (SameText(Name, N)) return true;
  return false;
}

// A break ends a line and does not open another one: "a\r\nb\r\n" gives "a" and "b". An empty text
// gives no lines at all.
std::vector<WideString> SplitLines(const WideString& Text) {
  std::vector<WideString> Lines;
  size_t Start = 0;
  while (Start < Text.size()) {
    size_t End = Start;
    while (End < Text.size() && Text[End] != u'\r' && Text[End] != u'\n') ++End;
    Lines.push_back(Text.substr(Start, End - Start));
    if (End < Text.size() && Text[End] == u'\r') ++End;
    if (End < Text.size() && Text[End] == u'\n') ++End;
    Start = End;
  }
  return Lines;
}

// One run of ProcessFormStream.
class TFormStreamRun {
 public:
  // With a null Output the same code only reads, because the write helpers do nothing then.
  // Document, target and task may be null too, so their users test them.
  TFormStreamRun(TVclForm& Form, TStream& Input, TStream* Output) : Form(Form), In(Input), Out(Output) {
    Document = Form.GetDocument();
    TNode* Node = Form.GetOwnerNode();
    Target = Node ? Node->GetTarget() : nullptr;
    RadTarget = dynamic_cast<TRadTarget*>(Target);
    Building = Document && Document->IsBuilding();
    // Remembered because WriteRootAdditions needs a kind before the stream has been read to its
    // end; it is the kind the form had from earlier.
    KindBefore = Form.GetKind();
    Task = ScanTaskOf(Node);
  }

  void Run() {
    ReadComponent(nullptr, 0);
    // Set only after the whole stream, as the kind comes from the root's property names. When
    // reading fails the old kind stays.
    Form.SetKind(Kind);
  }

 private:
  // ---- reading and copying ----
  uint8_t PeekTag() {
    // Looks at the next byte by reading it and stepping back, so the input stream must support
    // seeking.
    const uint8_t Tag = In.ReadByte();
    In.Seek(-1, TSeekOrigin::soCurrent);
    return Tag;
  }
  AnsiString ReadRaw(int64_t Count) { return In.ReadBytes(Count); }
  void Write(std::string_view Bytes) {
    if (Out) Out->WriteBytes(Bytes);
  }
  void WriteByte(uint8_t Value) {
    if (Out) Out->WriteByte(Value);
  }
  AnsiString CopyRaw(int64_t Count) {
    AnsiString Bytes = ReadRaw(Count);
    Write(Bytes);
    return Bytes;
  }
  uint8_t CopyByte() {
    const uint8_t Value = In.ReadByte();
    WriteByte(Value);
    return Value;
  }
  AnsiString ReadShortString() { return ReadRaw(In.ReadByte()); }
  AnsiString CopyShortString() {
    AnsiString Text = ReadShortString();
    WriteShortString(Text);
    return Text;
  }
  int32_t ReadLength() {
    const int32_t Length = In.ReadInt32();
    // Checked against what is left of the stream before anything is allocated, so a damaged length
    // cannot ask for gigabytes.
    if (Length < 0 || Length > In.Remaining()) throw EReadError(res::SReadError);
    return Length;
  }
  // The end of a list: a tag 0.
  bool EndOfList() { return PeekTag() == vaNull; }
  void CopyListEnd() {
    if (In.ReadByte() != vaNull) throw EReadError(res::SReadError);
    WriteByte(vaNull);
  }
  // The casts to signed types keep the sign: tag vaInt8 with byte 0xFE gives -2. vaInt64 is not
  // accepted here, since ReadValue copies such values without interpreting them.
  int64_t ReadIntegerValue() {
    switch (In.ReadByte()) {
      case vaInt8: return static_cast<int8_t>(In.ReadByte());
      case vaInt16: return static_cast<int16_t>(In.ReadUInt16());
      case vaInt32: return In.ReadInt32();
      default: throw EReadError(res::SReadError);
    }
  }

  // ---- writer encodings ----
  void WriteShortString(std::string_view Text) {
    // The length takes one byte, so Text may have at most 255 bytes. WriteIdent cuts to that size
    // and WriteAnsiString switches to another tag.
    WriteByte(static_cast<uint8_t>(Text.size()));
    Write(Text);
  }
  void WriteInteger(int64_t Value) {
    if (!Out) return;
    // Picks the smallest tag that holds the value: 100 goes out as vaInt8, while 200 exceeds 127
    // and becomes vaInt16 with the bytes C8 00.
    if (Value >= INT8_MIN && Value <= INT8_MAX) {
      Out->WriteByte(vaInt8);
      Out->WriteByte(static_cast<uint8_t>(Value));
    } else if (Value >= INT16_MIN && Value <= INT16_MAX) {
      Out->WriteByte(vaInt16);
      Out->WriteUInt16(static_cast<uint16_t>(Value));
    } else if (Value >= INT32_MIN && Value <= INT32_MAX) {
      Out->WriteByte(vaInt32);
      Out->WriteInt32(static_cast<int32_t>(Value));
    } else {
      Out->WriteByte(vaInt64);
      Out->WriteUInt32(static_cast<uint32_t>(Value));
      Out->WriteUInt32(static_cast<uint32_t>(static_cast<uint64_t>(Value) >> 32));
    }
  }
  // Four words have tags of their own and are written as a single byte; any other identifier
  // follows its tag as a short string.
  void WriteIdent(const WideString& Ident) {
    const AnsiString Text = WideToBytes(Ident);
    if (SameText(Text, "False")) WriteByte(vaFalse);
    else if (SameText(Text, "True")) WriteByte(vaTrue);
    else if (SameText(Text, "Null")) WriteByte(vaNull);
    else if (SameText(Text, "nil")) WriteByte(vaNil);
    else {
      WriteByte(vaIdent);
      WriteShortString(std::string_view(Text).substr(0, 255));
    }
  }
  void WriteAnsiString(std::string_view Bytes) {
    // 255 bytes still fit a short string; from 256 on the length needs the four bytes of
    // vaLString.
    if (Bytes.size() < 256) {
      WriteByte(vaString);
      WriteShortString(Bytes);
    } else {
      WriteByte(vaLString);
      if (Out) Out->WriteUInt32(static_cast<uint32_t>(Bytes.size()));
      Write(Bytes);
    }
  }
  void WriteWideString(const WideString& Text) {
    if (!Out) return;
    // UTF-8 is used only if some stream read into this form had such a value, so a form without
    // them gets no tag its reader may not know.
    if (Form.ValueTypesMet & (1u << vaUTF8String)) {
      const AnsiString Utf8 = WideToUtf8(Text);
      // Compares the byte counts: five ASCII letters take 5 bytes against 10 and go out as UTF-8,
      // two Chinese characters take 6 against 4 and stay UTF-16.
      if (Utf8.size() < 2 * Text.size()) {
        Out->WriteByte(vaUTF8String);
        Out->WriteUInt32(static_cast<uint32_t>(Utf8.size()));
        Out->WriteBytes(Utf8);
        return;
      }
    }
    Out->WriteByte(vaWString);
    // The length of a vaWString counts UTF-16 units, not bytes, which is why ReadWide doubles it.
    Out->WriteUInt32(static_cast<uint32_t>(Text.size()));
    for (char16_t C : Text) Out->WriteUInt16(C);
  }
  // The colour rule: system colours by name, other colours as numbers (ReportBuilder reports
  // name the colours that have a name).
  void WriteColor(TColor Color) {
    AnsiString Ident;
    // System colours have the top bit set and are negative as a signed number. One without a name
    // is written as a hexadecimal identifier such as "$FF0000FF".
    if (Color < 0) {
      if (!ColorToIdent(Color, Ident)) Ident = HexColor(Color);
      WriteIdent(BytesToWide(Ident));
    } else if (dynamic_cast<TReportBuilderTarget*>(Target) && ColorToIdent(Color, Ident)) {
      WriteIdent(BytesToWide(Ident));
    } else {
      WriteInteger(Color);
    }
  }
  static AnsiString HexColor(TColor Color) {
    char Buffer[16];
    std::snprintf(Buffer, sizeof Buffer, "$%.8X", static_cast<uint32_t>(Color));
    return Buffer;
  }
  // The string output rule: Ansi in the selected language's code page unless the target writes
  // that language in a Unicode encoding.
  void WriteText(const WideString& Text) {
    // Leaves before encoding, so a scan without output gives no code page warnings.
    if (!Out) return;
    const TLanguage* Language = Document ? Document->GetCurrentLanguage() : nullptr;
    AnsiString Encoding;
    if (Target && Language) Encoding = Target->GetLanguageEncoding(Language->GetId());
    // The Ansi form needs a language, a code page other than 0 and a target encoding that is not
    // Unicode; if one of these fails the text is written wide.
    if (Language && Encoding != "utf-8" && Encoding != "unicode" && Encoding != "unicodeFFFE" &&
        Language->GetCodePage() != 0)
      WriteAnsiString(EncodeSelected(Text));
    else
      WriteWideString(Text);
  }
  WideString DecodeAnsi(std::string_view Bytes) const {
    const TLanguage* Native = Document ? Document->GetNativeLanguage() : nullptr;
    // The target's own native language goes before the document's. With neither, the general
    // conversion without a language is used.
    if (Target && Target->GetNativeLanguage()) Native = Target->GetNativeLanguage();
    return Native ? Native->AnsiToWide(Bytes) : AnsiToWide(Bytes);
  }
  // Text in the selected language's code page; characters the page lacks become its default
  // character, but not silently.
  AnsiString EncodeSelected(const WideString& Text) const {
    const TLanguage* Language = Document ? Document->GetCurrentLanguage() : nullptr;
    const uint32_t CodePage = Language ? static_cast<uint32_t>(Language->GetCodePage()) : 0;
    AnsiString Bytes = WideToAnsi(Text, CodePage);
    // Converts the bytes back and compares, which reveals any character that was lost. The stack
    // must not be empty because its last property names the place in the warning.
    if (AnsiToWide(Bytes, CodePage) != Text && Stack.size() > 0)
      if (TTask* T = Task) {
        // The root has no name of its own: its class names it.
        WideString Where = !Current ? WideString()
                           : Current->GetName().empty() ? Utf8ToWide(Current->GetTypeName()) + u"."
                                                        : Current->GetName() + u".";
        Where += Utf8ToWide(Stack.back()->GetPathName());
        T->WriteWarningFmt(res::SFormTextNotInCodePage,
                           {Where, static_cast<int32_t>(CodePage ? CodePage : SystemSettings().AnsiCodePage)});
      }
    return Bytes;
  }
  WideString ReadWide() {
    const int32_t Count = In.ReadInt32();
    // The count is widened to 64 bits before doubling; a large 32-bit count would overflow and
    // slip past the test.
    if (Count < 0 || int64_t{Count} * 2 > In.Remaining()) throw EReadError(res::SReadError);
    const AnsiString Bytes = ReadRaw(int64_t{Count} * 2);
    WideString Text(static_cast<size_t>(Count), u'\0');
    // The low byte comes first: 41 00 is "A".
    for (size_t I = 0; I < Text.size(); ++I)
      Text[I] = static_cast<char16_t>(static_cast<uint8_t>(Bytes[2 * I]) | (static_cast<uint8_t>(Bytes[2 * I + 1]) << 8));
    return Text;
  }

  // ---- components ----
  TRadComponent* ReadComponent(TRadComponent* Parent, int Depth) {
    if (Depth > MaxNesting) throw EReadError(res::SFormStreamTooDeep);
    uint8_t Flags = 0;
    TRadComponentPrefix Prefix = cpObject;
    // A byte from 0xF0 up is a flags byte and not the length of a class name. 0xF1 means
    // inherited, 0xF4 inline, and 0xF2 announces a child position.
    if ((PeekTag() & 0xF0) == 0xF0) {
      Flags = In.ReadByte() & 0x0F;
      AnsiString Position;
      if (Flags & 2) {
        // The child position: an integer value copied as it stands.
        const uint8_t Tag = In.ReadByte();
        const int Size = Tag == vaInt8 ? 1 : Tag == vaInt16 ? 2 : Tag == vaInt32 ? 4 : -1;
        if (Size < 0) throw EReadError(res::SReadError);
        Position = AnsiString(1, static_cast<char>(Tag)) + ReadRaw(Size);
      }
      // Written back even without flags: the class name's length byte after it could read as one.
      WriteByte(0xF0 | Flags);
      Write(Position);
      // Inherited wins when both flags are set. The model keeps only this one prefix, but the
      // flags byte written above holds them all.
      Prefix = (Flags & 1) ? cpInherited : (Flags & 4) ? cpInline : cpObject;
    }
    const AnsiString ClassName = CopyShortString();
    const AnsiString ComponentName = CopyShortString();
    TTask* T = Task;
    if (T && IsOneOf(ClassName, {"TVkBinaryDictionary", "TVkTextDictionary", "TVkDatabaseDictionary",
                                 "TVkUserDictionary", "TVkTestDictionary", "TVkControlModule", "TVkDialogModule"}))
      T->WriteHintFmt(res::SOldDictionaryComponent,
                      {Form.GetTypeName(), ClassName, BytesToWide(ComponentName)});
    if (Target && ClassName.rfind("TTnt", 0) == 0) Target->SetEncoding("utf-8");
    WideString Name = BytesToWide(ComponentName);
    // The model needs a name to find the component again, so one is generated. The stream keeps
    // the empty name, which has already been copied.
    if (Name.empty()) {
      Name = Counter.GenerateName(BytesToWide(ClassName));
      if (T && GraphSettings().Has(goShowUnnamedComponentHint) && ClassName != "TPage" && ClassName != "TTabPage")
        T->WriteHintFmt(res::SUnnamedComponent, {Form.GetTypeName(), ClassName, Name});
    }

    // The root has no parent and is the form itself, so it is neither looked up nor created.
    TRadComponent* Component = &Form;
    bool Excluded = false;
    if (Parent) {
      TRadComponent* Found = FindChild(*Parent, Name, ClassName);
      // Children of a menu item are asked for as menu items, whatever their class name says.
      const TQlClass* ForcedClass = dynamic_cast<TRadMenuItem*>(Parent) ? &TRadMenuItem::StaticClass() : nullptr;
      const TQlClass* ModelClass = RadTarget ? RadTarget->MapComponentClass(Parent, ClassName, Excluded, ForcedClass)
                                             : (ForcedClass ? ForcedClass : &TRadDefaultControl::StaticClass());
      if (!ModelClass) ModelClass = &TRadDefaultControl::StaticClass();
      // An existing child of another model class cannot be reused, for instance after the mapping
      // changed. It is marked stale and a new component is created in its place.
      if (Found && &Found->ClassType() != ModelClass) {
        Found->SetStale(true);
        Found = nullptr;
      }
      if (Found) {
        Found->MarkUsed();
        Component = Found;
      } else {
        auto Created = QlCast<TRadComponent>(ModelClass->Create());
        Created->SetNode(Form.GetOwnerNode());
        Component = Parent->AddChild(std::move(Created));
        // Later look-ups use the index instead of searching, so the new child has to be entered.
        // emplace leaves an older entry of the same name untouched.
        ChildIndex[Parent].emplace(Name, Component);
        Form.Changed();
      }
    }
    Component->SetPrefix(Prefix);
    if (Parent) Component->SetParent(Parent);
    Component->SetNode(Form.GetOwnerNode());
    Component->SetName(Name);
    Component->SetTypeName(ClassName);
    Component->SetExcluded(Parent ? Excluded : false);
    Form.ScaledMet = false;
    Form.BiDiModeMet = false;
    Current = Component;

    while (!EndOfList()) ReadProperty();
    // New properties must stand behind the root's last one and before the list's end mark, which
    // is copied next.
    if (!Parent) WriteRootAdditions();
    CopyListEnd();
    int32_t Index = 0;
    while (!EndOfList()) {
      TRadComponent* Child = ReadComponent(Component, Depth + 1);
      Current = Child;
      // Numbers the children from 0 in stream order.
      Child->SetIndex(Index++);
    }
    CopyListEnd();
    return Component;
  }

  // The parent's child of that name and type: the first one in child order, as a search of the
  // children finds it, through an index made at the parent's first look-up (forms with many
  // components would otherwise be searched once per component).
  TRadComponent* FindChild(TRadComponent& Parent, const WideString& Name, const AnsiString& TypeName) {
    // The children are entered from last to first and overwrite each other, so the first of
    // several with the same name remains.
    auto [It, Made] = ChildIndex.try_emplace(&Parent);
    if (Made)
      for (int I = Parent.GetChildCount() - 1; I >= 0; --I)
        if (auto* Child = dynamic_cast<TRadComponent*>(Parent.GetChild(I)))
          It->second.insert_or_assign(Child->GetNameField(), Child);
    const auto Found = It->second.find(Name);
    if (Found == It->second.end()) return nullptr;
    TRadComponent* Child = Found->second;
    // The entry may be out of date if the child was moved or renamed since, so it is checked and
    // the full search is the fallback.
    if (Child->GetParent() != &Parent || Child->GetNameField() != Name) return Parent.FindChildComponent(Name, TypeName);
    // Another child with this name may have the wanted type; the index knows only one per name, so
    // the parent is searched.
    if (!TypeName.empty() && Child->GetTypeName() != TypeName) return Parent.FindChildComponent(Name, TypeName);
    return Child;
  }

  void WriteRootAdditions() {
    // Additions are made only while building, with an output, and for a form that was of kind
    // fkForm before this run.
    if (!Out || KindBefore != fkForm || !Building) return;
    const TLanguage* Language = Document ? Document->GetCurrentLanguage() : nullptr;
    // Only a missing property is added. One that the stream has is changed in ReadValue, and
    // adding it here as well would make it appear twice.
    if (!Form.ScaledMet && Form.GetTargetScaling() == vsSetScaledFalse) {
      WriteShortString("Scaled");
      WriteByte(vaFalse);
    }
    if ((Form.GetTargetFormOptions() & 2) != 0 && Language && Language->IsRightToLeftLayout() && !Form.BiDiModeMet) {
      WriteShortString("BiDiMode");
      WriteByte(vaIdent);
      WriteShortString("bdRightToLeft");
      WriteShortString("ParentBiDiMode");
      WriteByte(vaFalse);
    }
  }

  // ---- properties ----
  void ReadProperty() {
    auto Property = std::make_unique<TVclProperty>();
    Property->SetForm(&Form);
    Property->SetComponent(Current);
    // Properties inside a collection item get the collection's property as their enclosing one;
    // those directly on a component get null.
    Property->Enclosing = Stack.empty() ? nullptr : Stack.back();
    Stack.push_back(Property.get());
    // Pops in a destructor so that an exception also takes the entry off; otherwise the stack
    // would keep a pointer to a destroyed property.
    struct TPop {
      std::vector<TVclProperty*>& S;
      ~TPop() { S.pop_back(); }
    } Pop{Stack};
    const AnsiString Name = CopyShortString();
    Property->SetName(Name);
    if (Current == &Form) {
      // Property names of the root reveal the kind, compared exactly. A root with none of them
      // leaves Kind at its initial fkFrame.
      if (Name == "Functions.DATA" || Name == "Page.Columns") Kind = fkReport;
      else if (Name == "PixelsPerInch") Kind = fkForm;
    }
    ReadValue(*Property, 0);
    // Stands behind ReadValue because the path in Property->Text is known only then.
    if (Current->GetTypeName() == "TVkResDllDictionary" && Name == "ResourceDLLPath")
      if (TTask* T = Task) T->WriteHintFmt(res::SResourceDllPath, {Property->Text});
  }

  // Hands the value to the component, which may replace it in P. The callers therefore write from
  // P after this call and not from what they read.
  void Apply(TVclProperty& Property) { Current->ApplyVclProperty(Property); }

  void ReadValue(TVclProperty& P, int Depth) {
    if (Depth > MaxNesting) throw EReadError(res::SFormStreamTooDeep);
    const uint8_t Tag = PeekTag();
    // The range is tested first, since shifting by a tag of 32 or more is undefined. Unknown tags
    // end in the exception at the bottom.
    if (Tag <= vaUTF8String) Form.ValueTypesMet |= 1u << Tag;
    switch (Tag) {
      case vaNull:
      case vaNil: CopyByte(); break;
      case vaDate:
      // One tag byte and eight value bytes, copied without being offered to the component.
      case vaInt64: CopyRaw(9); break;
      case vaInt8:
      case vaInt16:
      case vaInt32:
        P.IntegerValue = static_cast<int32_t>(ReadIntegerValue());
        P.Kind = vkInteger;
        Apply(P);
        if (P.ColorSet) WriteColor(P.IntegerValue);
        else WriteInteger(P.IntegerValue);
        break;
      case vaExtended:
      case vaSingle: {
        In.ReadByte();
        long double Value = 0;
        AnsiString Raw;
        if (Tag == vaExtended) {
          Raw = ReadRaw(10);
          std::memcpy(&Value, Raw.data(), 10);
        } else {
          // Raw stays empty for a single, so its widened value is always written as an extended.
          // Writing the number back as four bytes would not match the vaExtended tag below.
          float Single = 0;
          const AnsiString Bytes = ReadRaw(4);
          std::memcpy(&Single, Bytes.data(), 4);
          Value = Single;
        }
        P.FloatValue = Value;
        P.Kind = vkFloat;
        Apply(P);
        WriteByte(vaExtended);
        // The bytes read stand for an unchanged value: NaN payloads and unnormal forms stay.
        if (!Raw.empty() && std::memcmp(&P.FloatValue, &Value, 10) == 0) {
          Write(Raw);
        } else {
          char Bytes[sizeof(long double)] = {};
          std::memcpy(Bytes, &P.FloatValue, sizeof(long double));
          Write(std::string_view(Bytes, 10));
        }
        break;
      }
      case vaCurrency: {
        In.ReadByte();
        const uint64_t Low = In.ReadUInt32();
        const uint64_t High = In.ReadUInt32();
        P.CurrencyValue = static_cast<int64_t>(Low | (High << 32));
        P.Kind = vkCurrency;
        Apply(P);
        WriteByte(vaCurrency);
        if (Out) {
          Out->WriteUInt32(static_cast<uint32_t>(P.CurrencyValue));
          Out->WriteUInt32(static_cast<uint32_t>(static_cast<uint64_t>(P.CurrencyValue) >> 32));
        }
        break;
      }
      case vaFalse:
      case vaTrue:
        In.ReadByte();
        P.BooleanValue = Tag == vaTrue;
        P.Kind = vkBoolean;
        Apply(P);
        if (Building && SameText(P.GetNameField(), "Scaled")) {
          Form.ScaledMet = true;
          // Border style 3 is bsDialog, and such forms keep their scaling. The style is known only
          // if "BorderStyle" came earlier in the stream; until then the form's previous value
          // counts.
          if (Form.BorderStyle != 3 && Form.GetTargetScaling() == vsSetScaledFalse) P.BooleanValue = false;
        }
        WriteByte(P.BooleanValue ? vaTrue : vaFalse);
        break;
      case vaIdent: {
        In.ReadByte();
        P.Text = BytesToWide(ReadShortString());
        P.Kind = vkIdent;
        Apply(P);
        // Runs after Apply, so these rules work on the text the component gave back and have the
        // last word.
        if (Building) IdentRules(P);
        if (P.ColorSet) WriteColor(P.IntegerValue);
        else WriteIdent(P.Text);
        break;
      }
      case vaString:
      case vaLString: {
        In.ReadByte();
        const AnsiString Bytes = Tag == vaString ? ReadShortString() : ReadRaw(ReadLength());
        P.Text = DecodeAnsi(Bytes);
        P.Kind = vkString;
        Apply(P);
        // The tag may change here: an Ansi string read can be written as a wide one, depending on
        // the selected language.
        WriteText(P.Text);
        break;
      }
      case vaWString:
      case vaUTF8String:
        In.ReadByte();
        P.Text = Tag == vaWString ? ReadWide() : Utf8ToWide(ReadRaw(ReadLength()));
        P.Kind = vkString;
        Apply(P);
        WriteWideString(P.Text);
        break;
      case vaBinary: {
        CopyByte();
        const int32_t Size = ReadLength();
        if (Size > 0) P.Data = ReadRaw(Size);
        P.Kind = vkBinary;
        Apply(P);
        if (Out) {
          if (Size > 0) {
            Out->WriteUInt32(static_cast<uint32_t>(P.Data.size()));
            Out->WriteBytes(P.Data);
          } else {
            Out->WriteUInt32(0);
          }
        }
        break;
      }
      case vaSet: {
        CopyByte();
        P.BeginElements();
        // A set is a row of short strings closed by an empty one: akLeft and akTop are stored as 6
        // "akLeft", 5 "akTop", 0. The elements are written after Apply, as the component may have
        // changed them.
        for (;;) {
          AnsiString Element = ReadShortString();
          if (Element.empty()) break;
          P.AddElement(Element);
        }
        Apply(P);
        for (const AnsiString& Element : P.GetElements()) WriteShortString(Element);
        WriteShortString("");
        P.EndElements();
        break;
      }
      case vaList:
        if (P.GetNameField() == "Lines.Strings" || P.GetNameField() == "SQL.Strings") ReadLines(P);
        else ReadList(P, Depth);
        break;
      case vaCollection: ReadCollection(P, Depth); break;
      default: throw Exception(Format(res::SUnknownValue, {int32_t{Tag}}));
    }
  }

  void IdentRules(TVclProperty& P) {
    const AnsiString& Name = P.GetNameField();
    if (SameText(Name, "BorderStyle")) {
      const AnsiString Value = WideToBytes(P.Text);
      const char* Styles[] = {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"};
      // The position in the table is the stored number, so "bsDialog" sets 3, the value the
      // "Scaled" rule tests.
      for (uint8_t I = 0; I < 6; ++I)
        if (SameText(Value, Styles[I])) Form.BorderStyle = I;
    } else if (SameText(Name, "BiDiMode")) {
      Form.BiDiModeMet = true;
      const TLanguage* Language = Document ? Document->GetCurrentLanguage() : nullptr;
      // Only an explicit left-to-right is turned round; other values stay as the form has them.
      if (Language && Language->IsRightToLeftLayout() && SameText(WideToBytes(P.Text), "bdLeftToRight"))
        P.Text = u"bdRightToLeft";
    }
  }

  // "Lines.Strings" and "SQL.Strings": the list is one text.
  void ReadLines(TVclProperty& P) {
    In.ReadByte();
    std::vector<WideString> Lines;
    uint8_t LastTag = vaString;
    while (!EndOfList()) {
      const uint8_t Tag = In.ReadByte();
      if (Tag <= vaUTF8String) Form.ValueTypesMet |= 1u << Tag;
      switch (Tag) {
        case vaString: Lines.push_back(DecodeAnsi(ReadShortString())); break;
        case vaLString: Lines.push_back(DecodeAnsi(ReadRaw(ReadLength()))); break;
        case vaWString: Lines.push_back(ReadWide()); break;
        case vaUTF8String: Lines.push_back(Utf8ToWide(ReadRaw(ReadLength()))); break;
        default: throw Exception(Format(res::SLineNotText, {P.GetNameField(), int32_t{Tag}}));
      }
      // The last line's tag decides how all lines are written. An empty list counts as Ansi
      // through the initial vaString.
      LastTag = Tag;
    }
    In.ReadByte();
    WideString Text;
    // Joins without a break at the end: "a" and "b" become "a\r\nb", which the component sees as
    // one text.
    for (size_t I = 0; I < Lines.size(); ++I) Text += (I ? u"\r\n" : u"") + Lines[I];
    P.Kind = vkString;
    P.Text = Text;
    Apply(P);
    // An unchanged text keeps its lines as read (an empty last line, say).
    if (P.Text != Text) Lines = SplitLines(P.Text);
    WriteByte(vaList);
    for (const WideString& Line : Lines) {
      // Stops before encoding when there is no output, which also avoids code page warnings during
      // a scan.
      if (!Out) break;
      if (LastTag == vaString || LastTag == vaLString) WriteAnsiString(EncodeSelected(Line));
      else WriteWideString(Line);
    }
    WriteByte(vaNull);
  }

  void ReadList(TVclProperty& P, int Depth) {
    CopyByte();
    P.BeginList();
    while (!EndOfList()) {
      // All items pass through the same property object, and NextItem moves it on after each. An
      // item may itself be a list, hence the greater depth.
      ReadValue(P, Depth + 1);
      P.NextItem();
    }
    P.EndList();
    CopyListEnd();
  }

  void ReadCollection(TVclProperty& P, int Depth) {
    CopyByte();
    P.BeginCollection();
    while (!EndOfList()) {
      const uint8_t Tag = PeekTag();
      // An item may have an integer in front of its property list; it is read like a normal value,
      // then the list tag must follow.
      if (Tag == vaInt8 || Tag == vaInt16 || Tag == vaInt32) ReadValue(P, Depth + 1);
      if (In.ReadByte() != vaList) throw EReadError(res::SReadError);
      WriteByte(vaList);
      Apply(P);
      while (!EndOfList()) {
        if (Depth >= MaxNesting) throw EReadError(res::SFormStreamTooDeep);
        // ReadProperty starts ReadValue at depth 0 again, so Depth alone would miss collections
        // inside collections. This counter lives in the run and limits them.
        ++Nesting;
        ReadPropertyNested();
        --Nesting;
      }
      CopyListEnd();
      P.NextItem();
    }
    P.EndCollection();
    CopyListEnd();
  }

  void ReadPropertyNested() {
    if (Nesting > MaxNesting) throw EReadError(res::SFormStreamTooDeep);
    ReadProperty();
  }

  TVclForm& Form;
  TStream& In;
  TStream* Out;
  TDocument* Document = nullptr;
  TTarget* Target = nullptr;
  TRadTarget* RadTarget = nullptr;
  TTask* Task = nullptr;  // where what the stream meets is told
  bool Building = false;
  TFormKind KindBefore = fkForm;
  TFormKind Kind = fkFrame;
  TControlCounter Counter;
  TRadComponent* Current = nullptr;
  // Does not own its entries: each belongs to a ReadProperty call still in progress, the innermost
  // last.
  std::vector<TVclProperty*> Stack;
  std::unordered_map<TRadComponent*, std::unordered_map<WideString, TRadComponent*>> ChildIndex;
  int Nesting = 0;
};

}  // namespace

void TVclForm::ProcessFormStream(uint8_t Localize, TStream& Input, TStream* Output) {
  // Any Localize value other than 1 drops the output, so a caller may pass a stream and still get
  // a mere scan.
  TFormStreamRun Run(*this, Input, Localize == 1 ? Output : nullptr);
  Run.Run();
  // Only after a complete run is it known which components the stream still has. If Run raises,
  // this is skipped, and those not reached yet are not removed.
  RemoveStaleComponents();
}

}  // namespace ql
