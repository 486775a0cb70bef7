/*
 * Reads the designer source of a .NET form, or its resource entries when there is no source, and
 * rebuilds the tree of components on the form. CreateNetScanner picks the scanner for the
 * language, and its Scan works on trimmed lines or XML elements by text search, not with a real
 * parser. AddComponent first puts each component at the root; AddRule and SetComponentParent then
 * move it below its container, so a component has to be known before the line that nests it is
 * applied. The C# and J# scanner also collects colours and a few enumeration values as properties.
 * Components owns the tree, and FDetached keeps what belongs to containers outside it.
 */
#include "targets/dotnet-java-data/net_designer_scanner.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "core/debug_log.h"
#include "core/exceptions.h"
#include "core/file_utils.h"
#include "core/str_utils.h"
#include "core/text_file.h"
#include "core/xml_tag.h"
#include "targets/dotnet-java-data/dnjd_strings.h"

namespace ql {

namespace {

// Real forms nest a few levels; a deeper chain only comes from a broken or hostile source.
constexpr int MaxNesting = 64;

// Compares with a fixed ASCII set. The lines are UTF-8, whose bytes above 127 may be negative as
// char; here they are simply not white space, and the locale plays no part.
bool IsWhite(char C) { return C == ' ' || C == '\t' || C == '\v' || C == '\f' || C == '\r' || C == '\n'; }

// A case-sensitive search, also for the languages that ignore case.
bool Contains(std::string_view Text, std::string_view Part) { return Text.find(Part) != std::string_view::npos; }

// Returns a view into the same text, so the caller's string must outlive the result. Text of white
// space alone gives an empty view.
std::string_view TrimLeft(std::string_view S) {
  size_t I = 0;
  while (I < S.size() && IsWhite(S[I])) ++I;
  return S.substr(I);
}

// Like TrimLeft this copies nothing. It is used where a whole word or list entry is compared,
// since white space at the end would make the comparison fail.
std::string_view Trim(std::string_view S) {
  S = TrimLeft(S);
  while (!S.empty() && IsWhite(S.back())) S.remove_suffix(1);
  return S;
}

// Leading white space off; a line comment counts as an empty line.
AnsiString Prepare(std::string_view Line) {
  Line = TrimLeft(Line);
  // Only a comment at the start of the line is dropped. One that follows code stays in the text,
  // so later searches can still see its words.
  return Line.starts_with("//") ? AnsiString() : AnsiString(Line);
}

// Splits at runs of white space and leaves punctuation on the words: "private Label label1;" gives
// "private", "Label" and "label1;". The fields are views into S and are valid only as long as S
// is.
std::vector<std::string_view> SplitWhite(std::string_view S) {
  std::vector<std::string_view> Fields;
  size_t I = 0;
  for (;;) {
    while (I < S.size() && IsWhite(S[I])) ++I;
    // The check comes after the white space is skipped, so blanks at the end of the text do not
    // produce an empty last field.
    if (I >= S.size()) return Fields;
    const size_t Start = I;
    while (I < S.size() && !IsWhite(S[I])) ++I;
    Fields.push_back(S.substr(Start, I - Start));
  }
}

// The text from At up to (not including) the first of Stops.
std::string_view UpTo(std::string_view S, size_t At, std::string_view Stops) {
  // Callers compute At by adding to a found position and may land behind the end. Here that gives
  // an empty view, where substr would throw for a start beyond the size.
  if (At >= S.size()) return {};
  const size_t End = S.find_first_of(Stops, At);
  // Without a stop character the rest of the text is the answer, so an unfinished line still
  // yields its name.
  return S.substr(At, End == std::string_view::npos ? std::string_view::npos : End - At);
}

// Cuts an assembly-qualified type down to the class: "System.Windows.Forms.Label,
// System.Windows.Forms" gives "System.Windows.Forms.Label". Text without a comma is only trimmed.
std::string_view FirstCommaField(std::string_view S) { return Trim(UpTo(S, 0, ",")); }

// The whole source, line by line; the byte-order mark decides the encoding.
std::vector<AnsiString> ReadSourceLines(const AnsiString& FileName) {
  TQlTextFile File;
  File.OpenRead(ToSystemPath(FileName));
  // Kept as UTF-8, so the scanners can search for ASCII markers byte by byte; a byte of a
  // multi-byte character never equals an ASCII character.
  std::vector<AnsiString> Lines;
  while (!File.Eof()) Lines.push_back(WideToUtf8(File.ReadLine()));
  return Lines;
}

// The values of the "data" elements with a "value" child, by name (the first of a name wins).
std::map<AnsiString, AnsiString> DataValues(const TQlXmlTag* Root) {
  std::map<AnsiString, AnsiString> Values;
  // A form without a resource gives an empty map. The C# scanner then finds no entry for any field
  // and adds no components.
  if (!Root) return Values;
  for (const TQlXmlTag* E : Root->Children()) {
    if (!IsElementTag(*E) || E->Name() != u"data") continue;
    const TQlXmlTag* Value = E->FindChild(u"value");
    if (!Value) continue;
    Values.emplace(WideToUtf8(E->Attributes().ReadString(u"name")), WideToUtf8(Value->ReadText()));
  }
  return Values;
}

// Levels below C: a leaf has height 0, a panel holding one label has 1. SetComponentParent needs
// it because a moved component takes its whole subtree along.
int Height(const TNetComponent& C) {
  int Result = 0;
  for (int I = 0; I < C.Count(); ++I) Result = std::max(Result, 1 + Height(*C.GetChild(I)));
  return Result;
}

// Counts C itself, so a root has depth 1 and a null pointer 0.
int Depth(const TNetComponent* C) {
  int Result = 0;
  for (; C; C = C->Parent) ++Result;
  return Result;
}

// C counts as within itself. The walk goes up the Parent links and ends with false at a root or
// for a null C.
bool IsWithin(const TNetComponent* C, const TNetComponent* Ancestor) {
  for (; C; C = C->Parent)
    if (C == Ancestor) return true;
  return false;
}

// The first digit runs of S, each capped so that no text overflows.
std::vector<uint32_t> DigitRuns(std::string_view S, size_t Count) {
  // Whatever is not a digit separates the runs, so brackets, commas and casts around the numbers
  // do not matter.
  std::vector<uint32_t> Runs;
  size_t I = 0;
  while (Runs.size() < Count && I < S.size()) {
    if (S[I] < '0' || S[I] > '9') {
      ++I;
      continue;
    }
    uint32_t Value = 0;
    // The cap is applied after each digit. The largest step is 0xFFFFFF * 10 + 9 = 167772159,
    // which fits in 32 bits, so the multiplication cannot wrap however long the run is.
    for (; I < S.size() && S[I] >= '0' && S[I] <= '9'; ++I) Value = std::min<uint32_t>(Value * 10 + (S[I] - '0'), 0xFFFFFFu);
    Runs.push_back(Value);
  }
  // Fills missing runs with 0, so the caller may index up to Count - 1 without a check: "(255,
  // 128)" with Count 3 gives 255, 128 and 0.
  Runs.resize(Count, 0);
  return Runs;
}

// Characters that end an enumeration name on the right side of an assignment. The dot is not among
// them.
constexpr std::string_view ValueStops = " \t=;";

}  // namespace

// ---- components ---------------------------------------------------------------------------

void TNetComponent::AddChild(std::unique_ptr<TNetComponent> Child) {
  // The back pointer is set first because Child is empty after the move. Parent does not own
  // anything; the child is owned by this component's list.
  Child->Parent = this;
  Add(std::move(Child));
}

// ---- scanner ------------------------------------------------------------------------------

bool TNetScanner::NamesEqual(std::string_view A, std::string_view B) const {
  // CaseSensitive decides for every name lookup of the scanner. The relaxed comparison folds ASCII
  // letters only.
  return CaseSensitive ? A == B : SameTextAscii(A, B);
}

// Searches the tree under Components, top down, and returns the first match or nullptr. Components
// below a container in FDetached are not found, since that list is not searched. An explicit stack
// takes the place of recursion.
TNetComponent* TNetScanner::FindComponent(std::string_view Name) const {
  // Each list's components in order, each before its children.
  struct TFrame {
    const TQlItems* List;
    int Index;
  };
  std::vector<TFrame> Stack{{&Components, 0}};
  while (!Stack.empty()) {
    TFrame& Top = Stack.back();
    // This list is done; the walk goes on in the list below it on the stack.
    if (Top.Index >= Top.List->Count()) {
      Stack.pop_back();
      continue;
    }
    // The index is advanced before the push below. That push may reallocate the vector and leave
    // Top dangling, so Top must not be used after it.
    auto* C = Top.List->ItemAs<TNetComponent>(Top.Index++);
    if (NamesEqual(C->Name, Name)) return C;
    // A component is itself a list of its children. Pushing it here means they are searched before
    // its next sibling.
    if (C->Count()) Stack.push_back({C, 0});
  }
  return nullptr;
}

// Adds a new root, without looking for an existing component of the same name. The returned
// pointer is borrowed, as Components owns the object.
TNetComponent* TNetScanner::AddComponent(const AnsiString& Name, const AnsiString& TypeName) {
  auto C = QlCreate<TNetComponent>();
  C->Name = Name;
  C->TypeName = TypeName;
  // Taken before the move, which leaves C empty.
  Current = C.get();
  Components.Add(std::move(C));
  return Current;
}

// Moves a root component below Parent. Only the roots are searched, so a component that already
// has a parent stays where it is and the first successful nesting wins. The depth limit counts the
// moved subtree: under a parent at depth 63 a leaf gives 63 + 1 + 0 = 64 and is accepted, while a
// panel with one child gives 65 and stays a root.
void TNetScanner::SetComponentParent(std::string_view Name, TNetComponent* Parent) {
  if (Name.empty()) return;
  for (int I = 0; I < Components.Count(); ++I) {
    auto* C = Components.ItemAs<TNetComponent>(I);
    if (!NamesEqual(C->Name, Name)) continue;
    // A component named as its own container stays a root, and nothing is logged for it.
    if (C == Parent) return;
    // A missing parent, a loop (the parent inside the moved component) or a chain deeper than
    // any real form would lose components or never end: the component stays a root.
    if (!Parent || IsWithin(Parent, C) || Depth(Parent) + 1 + Height(*C) > MaxNesting) {
      // The refusal goes to the debug log and no exception is thrown, so the scan continues with
      // the next entry.
      if (DebugLogRunning()) DebugLog("Exception in NetScanner.pas; SetComponentParent.", 3);
      return;
    }
    // Extract takes the object out of the list without destroying it, so ownership passes to Moved
    // and on to the parent. The list is shorter afterwards, which is why the loop must end here.
    std::unique_ptr<TQlObject> Moved = Components.Extract(I);
    // The cast fits because AddComponent puts nothing but TNetComponent objects into this list.
    // release and the new unique_ptr change the pointer type without a copy.
    Parent->AddChild(std::unique_ptr<TNetComponent>(static_cast<TNetComponent*>(Moved.release())));
    return;
  }
}

// Counts the roots only; nested components are reached through their parents. An index out of
// range gives nullptr.
TNetComponent* TNetScanner::GetComponent(int Index) const {
  return Index >= 0 && Index < Components.Count() ? Components.ItemAs<TNetComponent>(Index) : nullptr;
}

// Properties are kept in one flat list in source order, not per component; the ComponentName of
// each one tells where it belongs.
TNetSourceProperty* TNetScanner::GetProperty(int Index) const {
  return Index >= 0 && Index < Properties.Count() ? Properties.ItemAs<TNetSourceProperty>(Index) : nullptr;
}

// Both calls have to be tested, as "AddRange(" does not contain "Add(". The collection name keeps
// out Add calls on other objects.
bool TNetScanner::IsAddLine(std::string_view Text) {
  return (Contains(Text, ".Columns.") || Contains(Text, ".Controls.") || Contains(Text, ".MenuItems.")) &&
         (Contains(Text, "AddRange(") || Contains(Text, "Add("));
}

void TNetScanner::AddProperty(std::unique_ptr<TNetSourceProperty> Property) { Properties.Add(std::move(Property)); }

// Takes one nesting line apart. "this.panel1.Controls.Add(this.label1);" gives the container
// panel1, then skips Controls, reads the entry "this.label1" and moves label1 below panel1.
// SelfWord is the language's word for the form, and Open and Close are the brackets around an
// AddRange list.
void TNetScanner::AddRule(std::string_view Line, std::string_view SelfWord, bool SelfCaseInsensitive, char Open,
                          char Close) {
  size_t At = Line.find('.');
  if (At == std::string_view::npos) return;
  std::string_view Container = Line.substr(0, At);
  if (SelfCaseInsensitive ? SameTextAscii(Container, SelfWord) : Container == SelfWord) {
    // Behind the self word the container is the next part of the path. At is moved to its end, so
    // that the search below starts at the collection. For panel1 in the example it goes from 4 to
    // 11.
    Container = UpTo(Line, At + 1, ". \t=");
    At += 1 + Container.size();
  }
  // The collection (Controls, Columns, MenuItems) is skipped; on the form itself this swallows
  // the call, so its components stay at the root.
  At = Line.find('.', At + 1);
  if (At == std::string_view::npos) return;
  const std::string_view Rest = Line.substr(At);
  std::vector<std::string_view> Entries;
  if (const size_t Add = Rest.find("Add("); Add != std::string_view::npos) {
    // The 4 is the length of "Add(", as the 9 below is that of "AddRange(".
    Entries.push_back(UpTo(Rest, Add + 4, ")"));
  } else if (const size_t Range = Rest.find("AddRange("); Range != std::string_view::npos) {
    // Skips the array type in front of the list: in "AddRange(new Control[] {this.a, this.b})" the
    // entries start after the brace.
    const size_t From = Rest.find(Open, Range + 9);
    if (From == std::string_view::npos) return;
    const std::string_view List = UpTo(Rest, From + 1, std::string_view(&Close, 1));
    size_t Start = 0;
    for (;;) {
      const size_t Comma = List.find(',', Start);
      // A comma before the closing bracket gives an empty last entry, which the loop below drops.
      Entries.push_back(List.substr(Start, Comma == std::string_view::npos ? std::string_view::npos : Comma - Start));
      if (Comma == std::string_view::npos) break;
      Start = Comma + 1;
    }
  } else {
    // Reached for a call on the form itself: in "this.Controls.Add(this.panel1);" the container is
    // taken as Controls, Rest begins at ".panel1" and no call is left in it.
    return;
  }
  // Looked up once for the line, before any entry is moved.
  TNetComponent* Parent = FindComponent(Container);
  for (std::string_view Entry : Entries) {
    Entry = Trim(Entry);
    const size_t Dot = Entry.rfind('.');
    // The last part of the path is the name, so "this.label1" and "label1" give the same result.
    const std::string_view Name = Dot == std::string_view::npos ? Entry : Entry.substr(Dot + 1);
    if (Name.empty()) continue;
    // Done for the first usable entry only. Parent is set afterwards, so the other entries of the
    // line join the same detached container.
    if (!Parent) {
      // A container outside the tree: whatever it takes leaves the tree with it.
      auto Detached = QlCreate<TNetComponent>();
      Detached->Name = AnsiString(Container);
      Parent = Detached.get();
      FDetached.Add(std::move(Detached));
    }
    SetComponentParent(Name, Parent);
  }
}

// ---- resource meta entries ----------------------------------------------------------------

void TResxNetScanner::Scan(const AnsiString&, const TQlXmlTag* ResxTag) {
  if (!ResxTag) return;
  struct TMeta {
    AnsiString Component, Property, Value;
  };
  // Gathered first because the resource may name a component's parent before its type. The two
  // passes below add all components and then nest them.
  std::vector<TMeta> Entries;
  for (const TQlXmlTag* E : ResxTag->Children()) {
    if (!IsElementTag(*E) || E->Name() != u"data") continue;
    const TQlXmlTag* Value = E->FindChild(u"value");
    const AnsiString Name = WideToUtf8(E->Attributes().ReadString(u"name"));
    // Only names such as ">>label1.Type" describe the design; ordinary resource values are passed
    // over.
    if (!Value || !Name.starts_with(">>")) continue;
    const std::string_view Rest = std::string_view(Name).substr(2);
    const size_t Dot = Rest.find('.');
    // Without a dot the count is npos, so the whole rest is the component and the property stays
    // empty. Neither pass uses such an entry.
    const std::string_view Component = Rest.substr(0, Dot);
    const std::string_view Property =
        Dot == std::string_view::npos ? std::string_view() : UpTo(Rest, Dot + 1, ".");
    Entries.push_back({AnsiString(Component), AnsiString(Property), WideToUtf8(Value->ReadText())});
  }
  // "$this" stands for the form, which is not a component of its own tree. Entries other than Type
  // and Parent have no effect.
  for (const TMeta& M : Entries)
    if (M.Component != "$this" && M.Property == "Type") AddComponent(M.Component, AnsiString(FirstCommaField(M.Value)));
  for (const TMeta& M : Entries) {
    if (M.Property != "Parent") continue;
    const std::string_view Parent = FirstCommaField(M.Value);
    // A child of the form is already in place as a root. For an unknown parent FindComponent gives
    // nullptr and SetComponentParent leaves the component at the root.
    if (Parent != "$this") SetComponentParent(M.Component, FindComponent(Parent));
  }
}

// ---- C# and J# ----------------------------------------------------------------------------

namespace {

// "this.label1.BackColor = ..." gives label1 and BackColor; "this.BackColor = ..." the form's.
void AssignmentTarget(std::string_view Line, WideString& ComponentName, AnsiString& PropertyName) {
  // The line must contain "this.", which the caller has checked; the 5 is its length.
  const size_t At = Line.find("this.") + 5;
  const std::string_view First = UpTo(Line, At, ". \t=");
  std::string_view Second;
  // The dot is not a stop here, so a longer path stays whole: "this.label1.Font.Name = ..." gives
  // the property "Font.Name".
  if (At + First.size() < Line.size() && Line[At + First.size()] == '.') Second = UpTo(Line, At + First.size() + 1, " \t=");
  if (Second.empty()) {
    ComponentName.clear();
    PropertyName = AnsiString(First);
  } else {
    ComponentName = Utf8ToWide(First);
    PropertyName = AnsiString(Second);
  }
}

// The value of an assignment line by its marker; nullptr for a line that sets nothing we keep.
std::unique_ptr<TNetSourceProperty> AssignedValue(std::string_view Line) {
  // Tries the markers in turn; the first one found decides the type of the value. The property
  // gets no name here, except for a transparent colour, and the caller fills in the rest.
  auto Property = QlCreate<TNetSourceProperty>();
  // Gives the position just behind the marker, where the value name or the arguments start.
  auto After = [&](std::string_view Marker) {
    const size_t At = Line.find(Marker);
    return At == std::string_view::npos ? std::optional<size_t>() : std::optional<size_t>(At + Marker.size());
  };
  // Must come before the plain colour marker, which is a prefix of this one and would read
  // "FromArgb" as a colour name.
  if (const auto At = After("System.Drawing.Color.FromArgb")) {
    const std::vector<uint32_t> Rgb = DigitRuns(UpTo(Line, *At, ";"), 3);
    // Red goes into the lowest byte: FromArgb(255, 128, 0) gives 255 + 128 * 256 + 0 = 33023, or
    // 0x0080FF.
    Property->SetAsColor(static_cast<TColor>(Rgb[0] + Rgb[1] * 256u + Rgb[2] * 65536u));
  } else if (const auto At = After("System.Drawing.Color.")) {
    const std::string_view Name = UpTo(Line, *At, ValueStops);
    // Has no colour value, so it is stored as a Boolean. Its name is set here and Scan then keeps
    // it instead of the property name from the line.
    if (Name == "Transparent") {
      Property->SetBooleanValue(true);
      Property->SetName("Transparent");
      return Property;
    }
    // An unknown name falls back to white, so the assignment is kept.
    Property->SetAsColor(NetNamedColor(Name).value_or(clWhite));
  } else if (const auto At = After("System.Drawing.SystemColors.")) {
    // An unknown system colour falls back to Control. Dereferencing that lookup is valid because
    // the table in NetSystemColor has the entry.
    Property->SetAsColor(NetSystemColor(UpTo(Line, *At, ValueStops)).value_or(*NetSystemColor("Control")));
  } else if (const auto At = After("System.Windows.Forms.View.")) {
    const std::string_view Name = UpTo(Line, *At, ValueStops);
    // A name not listed, Details among them, gives 3.
    Property->SetAsInteger(Name == "LargeIcon" ? 0 : Name == "SmallIcon" ? 1 : Name == "List" ? 2 : 3);
  } else if (const auto At = After("System.Windows.Forms.FormBorderStyle.")) {
    const std::string_view Name = UpTo(Line, *At, ValueStops);
    int64_t Style = 0;
    // Both fixed borders share the value 1. A name that matches nothing, such as None, keeps the 0
    // from above.
    if (Name == "Fixed3D" || Name == "FixedSingle") Style = 1;
    else if (Name == "FixedDialog") Style = 3;
    else if (Name == "FixedToolWindow") Style = 4;
    else if (Name == "Sizable") Style = 2;
    else if (Name == "SizableToolWindow") Style = 5;
    Property->SetAsInteger(Style);
  } else {
    return nullptr;
  }
  return Property;
}

}  // namespace

// Works in two steps: the first loop takes the namespace, the fields and the property values and
// sets nesting lines aside, the second applies those. The resource decides which fields count as
// components.
void TCSharpAndJavaScanner::Scan(const AnsiString& FileName, const TQlXmlTag* ResxTag) {
  const std::vector<AnsiString> Lines = ReadSourceLines(FileName);
  const std::map<AnsiString, AnsiString> Meta = DataValues(ResxTag);
  // Newer designers declare the fields after InitializeComponent: the lines that nest
  // components wait until every field is known.
  std::vector<AnsiString> Nesting;
  // An index is needed because a statement spread over several lines is joined by reading ahead.
  for (size_t I = 0; I < Lines.size(); ++I) {
    AnsiString Line = Prepare(Lines[I]);
    if (Line.starts_with("/*")) {
      const size_t End = Line.find("*/", 2);
      // Code after a comment that closes on the same line is still scanned. If the comment does
      // not close there, the line counts as empty.
      Line = End == AnsiString::npos ? AnsiString() : Prepare(std::string_view(Line).substr(End + 2));
    }
    if (Line.starts_with("namespace")) {
      Namespace = Utf8ToWide(UpTo(TrimLeft(std::string_view(Line).substr(9)), 0, "/ \t"));
      // Lets a caller that wants just the namespace stop early; no components or properties are
      // read then.
      if (StopAfterNamespace) return;
    } else if (Contains(Line, "private ") && Contains(Line, ";")) {
      const std::vector<std::string_view> Fields = SplitWhite(Line);
      // Type and name are the second and third word, as in "private System.Windows.Forms.Label
      // label1;".
      if (Fields.size() < 3) continue;
      AnsiString Type(Fields[1]);
      std::string_view Name = Fields[2];
      while (Name.ends_with(';')) Name.remove_suffix(1);
      const AnsiString Key = ">>" + AnsiString(Name);
      const auto TypeEntry = Meta.find(Key + ".Type");
      // A type without a dot relies on a using directive, so the full name is taken from the
      // resource if it has one. A type with a dot is kept as written.
      if (Type.find('.') == AnsiString::npos && TypeEntry != Meta.end()) Type = AnsiString(FirstCommaField(TypeEntry->second));
      // Only the components the resource knows are part of the form.
      if (TypeEntry != Meta.end() || Meta.count(Key + ".Name")) AddComponent(AnsiString(Name), Type);
    } else if (IsAddLine(Line)) {
      while (Line.find(';') == AnsiString::npos && I + 1 < Lines.size()) Line += Prepare(Lines[++I]);
      Nesting.push_back(std::move(Line));
    } else if (Contains(Line, ".MainView") && Contains(Line, " = ")) {
      // Tested before the general assignment below, which would take the line too and drop it for
      // want of a known value.
      Nesting.push_back(std::move(Line));
    } else if (Contains(Line, "this.") && Contains(Line, " = ")) {
      std::unique_ptr<TNetSourceProperty> Property = AssignedValue(Line);
      if (!Property) continue;
      AnsiString PropertyName;
      AssignmentTarget(Line, Property->ComponentName, PropertyName);
      // The name is still empty unless AssignedValue has set "Transparent".
      if (Property->GetNameField().empty()) Property->SetName(PropertyName);
      AddProperty(std::move(Property));
    }
  }
  for (const AnsiString& Line : Nesting) {
    if (IsAddLine(Line)) {
      AddRule(Line, "this", false, '{', '}');
      continue;
    }
    // A grid's main view belongs to the grid.
    std::string_view Container = UpTo(Line, 0, ".");
    // In "this.gridControl1.MainView = this.gridView1;" this gives gridControl1, and the part
    // after the equals sign gives gridView1.
    if (Container == "this") Container = UpTo(Line, 5, ". \t=");
    TNetComponent* Grid = FindComponent(Container);
    // The grid may be missing from the resource and so from the tree; its view then stays a root.
    if (!Grid) continue;
    std::string_view Assigned = TrimLeft(std::string_view(Line).substr(Line.find('=') + 1));
    if (Assigned.starts_with("this.")) Assigned.remove_prefix(5);
    // Moves the view if it is a root component; a name that is not among the roots changes
    // nothing.
    SetComponentParent(UpTo(Assigned, 0, " ;\t"), Grid);
  }
}

// ---- Visual Basic -------------------------------------------------------------------------

void TVisualBasicNetScanner::Scan(const AnsiString& FileName, const TQlXmlTag*) {
  // As in C#, the fields may follow InitializeComponent.
  std::vector<AnsiString> Nesting;
  for (const AnsiString& Read : ReadSourceLines(FileName)) {
    const AnsiString Line = Prepare(Read);
    if (Line.starts_with("Namespace")) {
      // The apostrophe ends the name because it starts a comment in Visual Basic.
      Namespace = Utf8ToWide(UpTo(TrimLeft(std::string_view(Line).substr(9)), 0, "' \t"));
      if (StopAfterNamespace) return;
    } else if (Contains(Line, " WithEvents ") && Contains(Line, " As ")) {
      const std::vector<std::string_view> Fields = SplitWhite(Line);
      // "Friend WithEvents Label1 As System.Windows.Forms.Label" has the name in field 2 and the
      // type in field 4. Five fields are required before either is read.
      if (Fields.size() >= 5) AddComponent(AnsiString(Fields[2]), AnsiString(Fields[4]));
    } else if (IsAddLine(Line)) {
      Nesting.push_back(Line);
    }
  }
  // Runs after the whole source is read, so each field is known. "Me" is matched without regard to
  // case, as the language does.
  for (const AnsiString& Line : Nesting) AddRule(Line, "Me", true, '{', '}');
}

// ---- Delphi for .NET ----------------------------------------------------------------------

void TDelphiNetScanner::Scan(const AnsiString& FileName, const TQlXmlTag*) {
  const std::vector<AnsiString> Lines = ReadSourceLines(FileName);
  // The same kind of line means different things in the two sections: fields are read in the
  // interface, nesting calls in the implementation.
  enum { None, Interface, Implementation } Section = None;
  bool InRegion = false;
  for (size_t I = 0; I < Lines.size(); ++I) {
    AnsiString Line = Prepare(Lines[I]);
    // Directives also start with a brace and must survive, because the region markers are read
    // from them below.
    if (Line.starts_with("{") && !Line.starts_with("{$")) {
      const size_t End = Line.find('}');
      Line = End == AnsiString::npos ? AnsiString() : Prepare(std::string_view(Line).substr(End + 1));
    }
    // The whole line is compared, so a type declaration that ends in "interface" does not switch
    // the section.
    const std::string_view Word = Trim(Line);
    if (SameTextAscii(Word, "interface")) {
      Section = Interface;
    } else if (SameTextAscii(Word, "implementation")) {
      Section = Implementation;
    } else if (Contains(Line, "{$REGION '")) {
      InRegion = true;
    } else if (Contains(Line, "{$ENDREGION}")) {
      InRegion = false;
    } else if (!InRegion) {
      // Outside a region nothing is read. The section words and region markers are therefore
      // tested before this branch.
      continue;
    } else if (Section == Implementation && IsAddLine(Line)) {
      while (Line.find(';') == AnsiString::npos && I + 1 < Lines.size()) Line += Prepare(Lines[++I]);
      // Applied at once, without a waiting list: the interface section of a unit precedes its
      // implementation, so the fields are already known.
      AddRule(Line, "Self", true, '(', ')');
    } else if (Section == Interface && Contains(Line, ":") && Contains(Line, ";") && !Contains(Line, "procedure ") &&
               !Contains(Line, "function ")) {
      const std::vector<std::string_view> Fields = SplitWhite(Line);
      if (Fields.size() < 2) continue;
      std::string_view Name = Fields[0], Type = Fields[1];
      // In "label1: System.Windows.Forms.Label;" the colon belongs to the first word and the
      // semicolon to the second.
      if (Name.ends_with(':')) Name.remove_suffix(1);
      if (Type.ends_with(';')) Type.remove_suffix(1);
      AddComponent(AnsiString(Name), AnsiString(Type));
    }
  }
}

// ---- choice and colour tables -------------------------------------------------------------

std::unique_ptr<TNetScanner> CreateNetScanner(int SourceLanguage, bool SourceExists) {
  // Language 0 means the form has no designer source at all.
  if (!SourceExists || SourceLanguage == 0) return QlCreate<TResxNetScanner>();
  // Languages 1 and 3 share a scanner. An unknown language throws here, but only when a source
  // exists; without one the resource scanner has already been returned.
  switch (SourceLanguage) {
    case 1:
    case 3: return QlCreate<TCSharpAndJavaScanner>();
    case 2: return QlCreate<TVisualBasicNetScanner>();
    case 4: return QlCreate<TDelphiNetScanner>();
    default: throw Exception(res::SNetScannerNotImplemented);
  }
}

// The match is exact in case. "Transparent" is not in the table, as AssignedValue deals with it
// before calling.
std::optional<TColor> NetNamedColor(std::string_view Name) {
  struct TNamed {
    const char* Name;
    uint32_t Rgb;  // 0xRRGGBB as the web writes it
  };
  static constexpr TNamed Colors[] = {
      {"AliceBlue", 0xF0F8FF}, {"AntiqueWhite", 0xFAEBD7}, {"Aqua", 0x00FFFF}, {"Aquamarine", 0x7FFFD4},
      {"Azure", 0xF0FFFF}, {"Beige", 0xF5F5DC}, {"Bisque", 0xFFE4C4}, {"Black", 0x000000},
      {"BlanchedAlmond", 0xFFEBCD}, {"Blue", 0x0000FF}, {"BlueViolet", 0x8A2BE2}, {"Brown", 0xA52A2A},
      {"BurlyWood", 0xDEB887}, {"CadetBlue", 0x5F9EA0}, {"Chartreuse", 0x7FFF00}, {"Chocolate", 0xD2691E},
      {"Coral", 0xFF7F50}, {"CornflowerBlue", 0x6495ED}, {"Cornsilk", 0xFFF8DC}, {"Crimson", 0xDC143C},
      {"Cyan", 0x00FFFF}, {"DarkBlue", 0x00008B}, {"DarkCyan", 0x008B8B}, {"DarkGoldenrod", 0xB8860B},
      {"DarkGray", 0xA9A9A9}, {"DarkGreen", 0x006400}, {"DarkKhaki", 0xBDB76B}, {"DarkMagenta", 0x8B008B},
      {"DarkOliveGreen", 0x556B2F}, {"DarkOrange", 0xFF8C00}, {"DarkOrchid", 0x9932CC}, {"DarkRed", 0x8B0000},
      {"DarkSalmon", 0xE9967A}, {"DarkSeaGreen", 0x8FBC8F}, {"DarkSlateBlue", 0x483D8B},
      {"DarkSlateGray", 0x2F4F4F}, {"DarkTurquoise", 0x00CED1}, {"DarkViolet", 0x9400D3},
      {"DeepPink", 0xFF1493}, {"DeepSkyBlue", 0x00BFFF}, {"DimGray", 0x696969}, {"DodgerBlue", 0x1E90FF},
      {"Firebrick", 0xB22222}, {"FloralWhite", 0xFFFAF0}, {"ForestGreen", 0x228B22}, {"Fuchsia", 0xFF00FF},
      {"Gainsboro", 0xDCDCDC}, {"GhostWhite", 0xF8F8FF}, {"Gold", 0xFFD700}, {"Goldenrod", 0xDAA520},
      {"Gray", 0x808080}, {"Green", 0x008000}, {"GreenYellow", 0xADFF2F}, {"Honeydew", 0xF0FFF0},
      {"HotPink", 0xFF69B4}, {"IndianRed", 0xCD5C5C}, {"Indigo", 0x4B0082}, {"Ivory", 0xFFFFF0},
      {"Khaki", 0xF0E68C}, {"Lavender", 0xE6E6FA}, {"LavenderBlush", 0xFFF0F5}, {"LawnGreen", 0x7CFC00},
      {"LemonChiffon", 0xFFFACD}, {"LightBlue", 0xADD8E6}, {"LightCoral", 0xF08080}, {"LightCyan", 0xE0FFFF},
      {"LightGoldenrodYellow", 0xFAFAD2}, {"LightGray", 0xD3D3D3}, {"LightGreen", 0x90EE90},
      {"LightPink", 0xFFB6C1}, {"LightSalmon", 0xFFA07A}, {"LightSeaGreen", 0x20B2AA},
      {"LightSkyBlue", 0x87CEFA}, {"LightSlateGray", 0x778899}, {"LightSteelBlue", 0xB0C4DE},
      {"LightYellow", 0xFFFFE0}, {"Lime", 0x00FF00}, {"LimeGreen", 0x32CD32}, {"Linen", 0xFAF0E6},
      {"Magenta", 0xFF00FF}, {"Maroon", 0x800000}, {"MediumAquamarine", 0x66CDAA}, {"MediumBlue", 0x0000CD},
      {"MediumOrchid", 0xBA55D3}, {"MediumPurple", 0x9370DB}, {"MediumSeaGreen", 0x3CB371},
      {"MediumSlateBlue", 0x7B68EE}, {"MediumSpringGreen", 0x00FA9A}, {"MediumTurquoise", 0x48D1CC},
      {"MediumVioletRed", 0xC71585}, {"MidnightBlue", 0x191970}, {"MintCream", 0xF5FFFA},
      {"MistyRose", 0xFFE4E1}, {"Moccasin", 0xFFE4B5}, {"NavajoWhite", 0xFFDEAD}, {"Navy", 0x000080},
      {"OldLace", 0xFDF5E6}, {"Olive", 0x808000}, {"OliveDrab", 0x6B8E23}, {"Orange", 0xFFA500},
      {"OrangeRed", 0xFF4500}, {"Orchid", 0xDA70D6}, {"PaleGoldenrod", 0xEEE8AA}, {"PaleGreen", 0x98FB98},
      {"PaleTurquoise", 0xAFEEEE}, {"PaleVioletRed", 0xDB7093}, {"PapayaWhip", 0xFFEFD5},
      {"PeachPuff", 0xFFDAB9}, {"Peru", 0xCD853F}, {"Pink", 0xFFC0CB}, {"Plum", 0xDDA0DD},
      {"PowderBlue", 0xB0E0E6}, {"Purple", 0x800080}, {"Red", 0xFF0000}, {"RosyBrown", 0xBC8F8F},
      {"RoyalBlue", 0x4169E1}, {"SaddleBrown", 0x8B4513}, {"Salmon", 0xFA8072}, {"SandyBrown", 0xF4A460},
      {"SeaGreen", 0x2E8B57}, {"SeaShell", 0xFFF5EE}, {"Sienna", 0xA0522D}, {"Silver", 0xC0C0C0},
      {"SkyBlue", 0x87CEEB}, {"SlateBlue", 0x6A5ACD}, {"SlateGray", 0x708090}, {"Snow", 0xFFFAFA},
      {"SpringGreen", 0x00FF7F}, {"SteelBlue", 0x4682B4}, {"Tan", 0xD2B48C}, {"Teal", 0x008080},
      {"Thistle", 0xD8BFD8}, {"Tomato", 0xFF6347}, {"Turquoise", 0x40E0D0}, {"Violet", 0xEE82EE},
      {"Wheat", 0xF5DEB3}, {"White", 0xFFFFFF}, {"WhiteSmoke", 0xF5F5F5}, {"Yellow", 0xFFFF00},
      {"YellowGreen", 0x9ACD32},
  };
  // Swaps the outer bytes and keeps green in place: Tomato, 0xFF6347, becomes 0x4763FF.
  for (const TNamed& C : Colors)
    if (Name == C.Name)
      // Windows colour values keep red in the lowest byte.
      return static_cast<TColor>(((C.Rgb >> 16) & 0xFF) | (C.Rgb & 0xFF00) | ((C.Rgb & 0xFF) << 16));
  // The choice of a substitute is left to the caller.
  return std::nullopt;
}

// Returns a reference to a system colour, not a fixed value. Control has index 15 and gives
// 0x8000000F; the top bit keeps such results apart from those of NetNamedColor, which never exceed
// 24 bits.
std::optional<TColor> NetSystemColor(std::string_view Name) {
  struct TSystem {
    const char* Name;
    uint32_t Index;
  };
  static constexpr TSystem Colors[] = {
      {"ActiveBorder", 10}, {"ActiveCaption", 2}, {"ActiveCaptionText", 9}, {"AppWorkspace", 12},
      {"Control", 15}, {"ControlDark", 16}, {"ControlDarkDark", 21}, {"ControlLight", 20},
      {"ControlLightLight", 22}, {"ControlText", 18}, {"Desktop", 1}, {"GrayText", 17},
      {"Highlight", 13}, {"HighlightText", 14}, {"HotTrack", 26}, {"InactiveBorder", 11},
      {"InactiveCaption", 3}, {"InactiveCaptionText", 19}, {"Info", 24}, {"InfoText", 23},
      {"Menu", 4}, {"MenuText", 7}, {"ScrollBar", 0}, {"Window", 5},
      {"WindowFrame", 6}, {"WindowText", 8},
  };
  for (const TSystem& C : Colors)
    if (Name == C.Name) return static_cast<TColor>(0x80000000u | C.Index);
  // Unknown names give no value, so a caller can tell them from ScrollBar, whose index is 0.
  return std::nullopt;
}

}  // namespace ql
