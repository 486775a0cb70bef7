// Entities and encodings of the reader: references replaced in texts and attribute values, the
// markup of entities read once and copied at every further reference, the encoding a declaration
// names, and what the reading of bytes that are not of the encoding tells.
#include <algorithm>
#include <cctype>
#include <fstream>

#include "core/code_pages.h"
#include "core/core_strings.h"
#include "core/format.h"
#include "core/str_utils.h"
#include "core/xml_reader.h"
#include "platform/system_settings.h"

namespace ql {

namespace {

// Encoding names in XML are case-insensitive ("Shift_JIS", "ISO-8859-2"): the table's own
// spelling of a name that differs from one of its rows only in case, or of another name of its
// page, else the name as declared.
std::string XmlEncodingName(WideStringView Declared) {
  std::string Name;
  Name.reserve(Declared.size());
  for (WideChar C : Declared) Name += C < 0x80 ? char(C) : '\x7F';  // no name holds other characters
  if (FindCodePageByName(std::string_view(Name))) return Name;
  auto Lower = [](char C) { return C >= 'A' && C <= 'Z' ? char(C + 32) : C; };
  for (const TQlCodePageData& Row : CodePageTable()) {
    const std::string_view RowName = Row.Name;
    if (RowName.size() == Name.size() &&
        std::equal(RowName.begin(), RowName.end(), Name.begin(), [&](char X, char Y) { return Lower(X) == Lower(Y); }))
      return std::string(RowName);
  }
  // Another usual name of a page of the table ("cp936", "latin1").
  if (const char* Page = CodePageNameOfAlias(Name)) return Page;
  return Name;
}

// An encoding of 16 or 32 bits a character ("UTF-16LE", "UCS-4"...), whatever the text file
// makes of its name: a file whose declaration was read a byte a character is in none of them.
bool NamesWideEncoding(WideStringView Name) {
  std::string Lower;
  for (const WideChar C : Name)
    if (C != u'-' && C != u'_') Lower += static_cast<char>(C < 0x80 ? std::tolower(static_cast<int>(C)) : '?');
  for (const char* Prefix : {"utf16", "utf32", "ucs2", "ucs4"})
    if (Lower.starts_with(Prefix)) return true;
  return false;
}

}  // namespace

inline WideString TQlXmlFile::TReader::DecodePredefined(WideStringView Raw) {
  if (!(Expand & XmlExpandPredefined) || !NeedsPredefinedDecode(Raw)) return WideString(Raw);
  return F.FEntities->Decode(Raw, XmlExpandPredefined);
}

// Declared entities are replaced in attribute values as in text; then the predefined ones
// and character references.
[[gnu::noinline]] WideString TQlXmlFile::TReader::DecodeReferencesInValue(WideStringView Raw) {
  const TQlXmlEntityKinds Kinds = Expand & (XmlExpandInternal | XmlExpandExternal);
  if (Kinds && Raw.find(u'&') != WideStringView::npos)
    return DecodePredefined(F.FEntities->ExpandReferences(Raw, Kinds, MaxEntityNesting));
  return DecodePredefined(Raw);
}

// Apart, so that the usual value costs no string of its own.
[[gnu::noinline]] void TQlXmlFile::TReader::StoreDecodedValue(TQlXmlAttribute& A, WideStringView Raw) {
  const WideString Decoded = DecodeReferencesInValue(Raw);
  // Controls of the raw text kept as such when none came from a reference.
  const size_t AsSuch = CountControls(Raw);
  A.RawControls = AsSuch > 0 && CountControls(Decoded) == AsSuch;
  StoreValue(A, Decoded);
}

// Internal and external entities in the text before the next "<" are expanded in the buffer,
// so that markup inside a value is read as markup; true when something was replaced. The
// references inside replacement text before its first "<" are expanded by the next call.
// Text that replaced references is remembered as a region of the buffer; a reference met
// inside such a region is one level deeper. An entity that brings back its own reference
// ("<x/>&#38;e;") would otherwise produce elements without end.
// The replacement is put in place of the consumed input in front of it (the rest of the
// buffer never moves), so an entity of text and markup used many times stays linear.
bool TQlXmlFile::TReader::ExpandTextEntities(TQlXmlEntityKinds Kinds) {
  size_t Lt = FindIn(Buf, u'<', Pos);
  if (Lt == NPos) Lt = Buf.size();
  const WideChar* const Begin = Buf.data();
  const WideChar* const AmpAt = FindUnit(Begin + Pos, Lt - Pos, u'&');
  if (!AmpAt) return false;
  const size_t Amp = static_cast<size_t>(AmpAt - Begin);
  const WideStringView Raw = WideStringView(Buf).substr(Amp, Lt - Amp);
  // Without a reference to replace (no entity of these kinds declared, the usual case) the
  // text stays where it is.
  if (!F.FEntities->WouldReplace(Raw, Kinds)) return false;
  const bool Marking = CopiesMarkup && MarkupEntitiesDeclared();
  if (Marking) Replacements.clear();
  TRepeated Repeated;
  WideString Expanded;
  if (Marking && RepeatedMarkup(Raw, Kinds, Repeated))
    Expanded = ExpandRepeated(Raw, Repeated);
  else
    Expanded = Marking ? DecodeMarked(*F.FEntities, Raw, Kinds, Replacements) : F.FEntities->Decode(Raw, Kinds);
  if (WideStringView(Expanded) == Raw) return false;
  while (!Regions.empty() && Regions.back().first <= Amp) Regions.pop_back();
  const int Depth = Regions.empty() ? 1 : Regions.back().second + 1;
  if (Depth > MaxEntityNesting) throw XMLException(Format(res::SXmlEntityNesting, {MaxEntityNesting}));
  const size_t Prefix = Amp - Pos;  // text before the first reference, kept in front
  if (Marking)  // marks before Lt were passed: the text up to Lt holds no "<"
    while (!MarkupAt.empty() && MarkupAt.back().Start < Lt) MarkupAt.pop_back();
  const size_t NewLt = PlaceInFront(Lt, Prefix, Expanded);
  // Regions that ended inside the replaced text end with the replacement now.
  for (auto& R : Regions) R.first = std::max(R.first, NewLt);
  Regions.push_back({NewLt, Depth});
  if (Repeated.Entity) {
    NoteRepeated(Pos + Prefix, Depth, Repeated);
  } else if (Marking) {
    NoteMarkup(Pos + Prefix, Depth);
  }
  return true;
}

// Puts the text from Pos (Prefix units of it) and then Text in place of what Lt ends, the text
// up to Lt consumed (the rest of the buffer never moves when there is room in front); the
// position that was Lt.
inline size_t TQlXmlFile::TReader::PlaceInFront(size_t Lt, size_t Prefix, WideStringView Text) {
  const size_t Need = Prefix + Text.size();
  size_t NewLt = Lt;
  if (Need <= Lt) {
    const size_t NewPos = Lt - Need;
    WideChar* const Data = Buf.Own().data();  // never the block: error contexts view it
    std::char_traits<WideChar>::move(Data + NewPos, Data + Pos, Prefix);  // the ranges may overlap
    std::char_traits<WideChar>::copy(Data + NewPos + Prefix, Text.data(), Text.size());
    Buf.Sync();
    Pos = NewPos;
  } else {
    // Not enough room in front: make room for as much again as the buffer holds.
    const size_t Rest = Buf.size() - Lt;
    const size_t Room = Need + Rest;
    WideString Next;
    Next.reserve(Room + Need + Rest);
    Next.append(Room, u' ');
    Next.append(Buf, Pos, Prefix);
    Next += Text;
    Next.append(Buf, Lt, Rest);
    NewLt = Room + Need;
    for (auto& R : Regions)
      if (R.first >= Lt) R.first = R.first - Lt + NewLt;
    for (TMarkupAt& M : MarkupAt)
      if (M.Start >= Lt) M.Start = M.Start - Lt + NewLt;
    Buf.Own().swap(Next);
    Buf.Sync();
    Pos = Room;
  }
  GtCache = NPos;
  return NewLt;
}

inline bool TQlXmlFile::TReader::MarkupEntitiesDeclared() {
  const int Count = F.FEntities->Count();
  if (Count != MarkupCounted) {
    MarkupDeclared = false;
    for (int I = 0; I < Count; ++I) {
      const TQlXmlEntity* E = F.FEntities->GetItem(I);
      if (E->Kind != xekPredefined && E->Value.find(u'<') != NPos) MarkupDeclared = true;
    }
    MarkupCounted = Count;
  }
  return MarkupDeclared;
}

[[gnu::noinline]] TQlXmlFile::TReader::TMarkupOf& TQlXmlFile::TReader::NewMarkupOf(const TQlXmlEntity* E) {
  auto [It, New] = MarkupOf.try_emplace(E);
  if (New) {
    TMarkupOf& Of = It->second;
    Of.Has = FindEntityMarkup(E->Value, Of.Begin, Of.End);
    Of.AnyDepth = Of.Has && WideStringView(E->Value).substr(Of.Begin, Of.End - Of.Begin).find(u'&') == NPos;
  }
  LastEntity = E;
  LastOf = &It->second;
  return It->second;
}

// The replacement now stands at At: notes where the markup of each reference is.
inline void TQlXmlFile::TReader::NoteMarkup(size_t At, int Depth) {
  const size_t First = MarkupAt.size();
  ++Expansions;
  for (const TQlXmlReplacement& R : Replacements) {
    const TMarkupOf& Of = MarkupOfEntity(R.Entity);
    if (Of.Has) MarkupAt.push_back({At + R.Offset + Of.Begin, R.Entity, Depth, Expansions});
  }
  Replacements.clear();
  std::reverse(MarkupAt.begin() + static_cast<std::ptrdiff_t>(First), MarkupAt.end());
}

// Where there is no region of replacement text at At: 1, else one more than its depth.
inline int TQlXmlFile::TReader::DepthAt(size_t At) const {
  for (auto It = Regions.rbegin(); It != Regions.rend(); ++It)
    if (It->first > At) return It->second + 1;
  return 1;
}

// Text becomes a text node as it stands: no special character in one pass, something besides
// white space, and nothing for white-space splitting to cut.
bool TQlXmlFile::TReader::MadeAsItStands(WideStringView Text) const {
  constexpr uint64_t Special = (1ull << '&') | (1ull << '\'') | (1ull << '"') | (1ull << '>') | (1ull << '<');
  bool Solid = false;
  for (WideChar C : Text) {
    if (C < 64 && ((Special >> C) & 1)) return false;
    Solid |= !IsSpaceUnit(C);
  }
  return Solid && !(Split && (IsSpaceUnit(Text.front()) || IsSpaceUnit(Text.back())));
}

// True when Raw (from its first "&") is one reference to an entity of markup many times over,
// each followed by the same text (mostly none; references in it only to entities of plain
// values), and then text without references; and the text between two of its markups is plain.
inline bool TQlXmlFile::TReader::RepeatedMarkup(WideStringView Raw, TQlXmlEntityKinds Kinds, TRepeated& R) {
  if (F.DeclarationOnly) return false;  // the text is handed on as it stands
  size_t Semi = 1;
  while (Semi < Raw.size() && Raw[Semi] != u';') ++Semi;
  if (Semi >= Raw.size()) return false;
  const size_t L = Semi + 1;
  // The piece that repeats: the reference and the text up to its next use.
  const WideChar* const NextAmp = FindUnit(Raw.data() + L, Raw.size() - L, u'&');
  if (!NextAmp) return false;
  size_t U = static_cast<size_t>(NextAmp - Raw.data());
  if (Raw.size() < U + L || std::memcmp(Raw.data() + U, Raw.data(), L * sizeof(WideChar)) != 0) {
    U = Raw.find(Raw.substr(0, L), U + 1);
    if (U == NPos) return false;
  }
  const WideStringView Name = Raw.substr(1, Semi - 1);
  if (Name.size() >= 2 && Name[0] == u'#') return false;
  TQlXmlEntities& Table = *F.FEntities;
  TQlXmlEntity* E = Table.Find(Name);
  if (!E || !(Kinds & (1u << E->Kind))) return false;
  const TMarkupOf& Of = MarkupOfEntity(E);
  if (!Of.Has || !Of.AnyDepth) return false;
  const WideStringView V = E->Value;
  if (V.substr(0, Of.Begin).find(u'&') != NPos) return false;
  // The references run as far as the text repeats every U units: compared with the text U
  // units before it, a block at a time.
  const WideChar* const T = Raw.data();
  size_t Same = U + L;  // units from the start that repeat
  constexpr size_t Block = 64;
  while (Same + Block <= Raw.size() && std::memcmp(T + Same, T + Same - U, Block * sizeof(WideChar)) == 0)
    Same += Block;
  while (Same < Raw.size() && T[Same] == T[Same - U]) ++Same;
  // Whole references within it, and the text after the last one when it is the same too;
  // what follows is the rest.
  const size_t Count = (Same - L) / U + 1, Tails = Same >= Count * U ? Count : Count - 1;
  const size_t I = (Count - 1) * U + L + (Tails == Count ? U - L : 0);
  if (Raw.substr(I).find(u'&') != NPos) return false;
  // The text after each reference, replaced as Decode replaces it in Raw: a reference's name
  // runs to the next ";", which must stand in that text.
  const WideStringView Tail = Raw.substr(L, U - L);
  if (const size_t LastAmp = Tail.rfind(u'&'); LastAmp != NPos) {
    if (Tail.find(u';', LastAmp) == NPos) return false;
    if (!ReplacePlainReferences(Table, Tail, Kinds, R.Tail, R.TailChars, &R.TailUsed)) return false;
  } else {
    R.Tail.assign(Tail);
  }
  // All the references' characters, counted at once as Decode counts them one by one.
  const uint64_t Room = Table.ExpansionLimit - std::min(Table.ExpandedChars, Table.ExpansionLimit);
  if (Count > Room / V.size()) return false;
  if (R.TailChars && Tails > (Room - Count * V.size()) / R.TailChars) return false;
  // The text between two markups: what PlainTextBefore finds there, its references one
  // level deeper than the replacement.
  WideString Joined(V.substr(Of.End));
  Joined.append(R.Tail);
  Joined.append(V.substr(0, Of.Begin));
  TRepeatedText Between;
  Between.Has = !Joined.empty();
  if (Between.Has) {
    if (Joined.find(u'&') != NPos) {
      if (DepthAt(static_cast<size_t>(Raw.data() - Buf.data())) + 1 > MaxEntityNesting) return false;
      if (!ReplacePlainReferences(Table, Joined, Kinds, Between.Text, Between.Chars, &Between.Used)) return false;
    } else {
      Between.Text = std::move(Joined);
    }
    if (!MadeAsItStands(Between.Text)) return false;
  }
  Between.Expansion = RepeatedText.Expansion;  // NoteRepeated sets it
  RepeatedText = std::move(Between);
  R.Entity = E;
  R.Count = Count;
  R.Rest = I;
  R.Tails = Tails;
  return true;
}

// What decoding Raw gives, with the references after the first one left out.
inline WideString TQlXmlFile::TReader::ExpandRepeated(WideStringView Raw, const TRepeated& R) {
  TQlXmlEntities& Table = *F.FEntities;
  Table.ExpandedChars += R.Count * R.Entity->Value.size() + R.Tails * R.TailChars;  // checked against the limit
  const_cast<TQlXmlEntity*>(R.Entity)->Used = true;
  if (R.Tails)
    for (TQlXmlEntity* E : R.TailUsed) E->Used = true;
  WideString Out(R.Entity->Value);
  if (R.Tails == R.Count) Out += R.Tail;
  Out.append(Raw.substr(R.Rest));
  return Out;
}

inline void TQlXmlFile::TReader::NoteRepeated(size_t At, int Depth, const TRepeated& R) {
  ++Expansions;
  RepeatedText.Expansion = Expansions;
  uint32_t Tail = 0;
  if (!R.Tail.empty()) {
    if (MarkupAt.empty()) Tails.clear();  // none refers to them
    Tails.emplace_back(R.Tail);
    Tail = static_cast<uint32_t>(Tails.size());
  }
  MarkupAt.push_back({At + MarkupOfEntity(R.Entity).Begin, R.Entity, Depth, Expansions, R.Count - 1, Tail});
}

// The repeated references of the mark at Pos written into the buffer after all, each its
// replacement with a mark of its own, as if decoded one by one.
void TQlXmlFile::TReader::Materialize() {
  const TMarkupAt At = MarkupAt.back();
  MarkupAt.pop_back();
  const WideStringView V = At.Entity->Value;
  const size_t Begin = MarkupOfEntity(At.Entity).Begin;
  // From one markup to the next: the markup, the text after it, the input text after the
  // reference, the text before the next.
  WideString Piece(V.substr(Begin));
  if (At.Tail) Piece.append(Tails[At.Tail - 1]);
  Piece.append(V.substr(0, Begin));
  WideString Text;
  Text.reserve(Piece.size() * At.Repeat);
  for (size_t I = 0; I < At.Repeat; ++I) Text += Piece;
  const size_t Last = PlaceInFront(Pos, 0, Text);
  MarkupAt.push_back({Last, At.Entity, At.Depth, At.Expansion});
  for (size_t I = At.Repeat; I-- > 0;) MarkupAt.push_back({Pos + I * Piece.size(), At.Entity, At.Depth, At.Expansion});
}

// The encoding the declaration names: a byte-order mark has already told the encoding, and a
// contrary declaration would turn the rest of the file into garbage.
void TQlXmlFile::TReader::DeclaredEncoding(WideStringView Name, bool WellFormed) {
  if (TF.GetByteOrderMarkFound()) return;
  const bool Bytes = TF.GetFormat() == tffUtf8 || TF.GetFormat() == tffAnsi;
  TF.SetEncoding(XmlEncodingName(Name));
  // The declaration itself was read one byte a character: the file is no UTF-16, and
  // reading the rest as such would make it garbage without a word.
  const bool Wide = TF.GetFormat() != tffUtf8 && TF.GetFormat() != tffAnsi;
  const bool Said = Wide || NamesWideEncoding(Name);
  if (Bytes && ((TF.StrictEncoding && Wide) || (WellFormed && Said)))
    throw EEncodingError(Format(res::SXmlDeclaredUtf16, {WideString(Name)}));
}

// Message about the first byte of the file that was not UTF-8, read in the code page instead, which
// stands on Line: the byte, what it was read as, the code page.
WideString TQlXmlFile::TReader::NotUtf8Message(const char16_t* Message, int Line) const {
  char Hex[8];
  std::snprintf(Hex, sizeof Hex, "%02X", unsigned(TF.NotUtf8Byte()));
  const WideString Taken = AnsiToWide(std::string(1, static_cast<char>(TF.NotUtf8Byte())), TF.CodePage());
  const int CodePage = int(TF.CodePage() ? TF.CodePage() : SystemSettings().AnsiCodePage);
  return Format(Message, {Line, AsciiToWide(Hex), Taken, CodePage});
}

// A fault met at ErrorLine may follow from bytes that are not UTF-8, taken in the code page
// before it: the stray byte is then the cause to look for, named after the fault. Empty when the
// file had none, or none up to that line.
WideString TQlXmlFile::TReader::NotUtf8Cause(int ErrorLine) {
  const int64_t At = TF.NotUtf8At();
  if (At < 0 || LinesFile.empty()) return {};
  const int Line = FileLinesBefore(At);
  return Line > ErrorLine ? WideString() : NotUtf8Message(res::SXmlNotUtf8Byte, Line);
}

void TQlXmlEntities::ProcessDocType(TQlXmlFile& XmlFile, WideStringView Text) {
  // Relative system literals are made absolute against the folder of the file being read.
  const WideString Name = Utf8ToWide(XmlFile.TextFile().FileName.string());
  const size_t Slash = Name.find_last_of(u"\\/");
  ProcessDocType(Text, Slash == WideString::npos ? WideString() : Name.substr(0, Slash), XmlFile.NoExternalDtd);
}

WideString TQlXmlFile::NotUtf8Note() {
  const int64_t At = FTextFile->NotUtf8At();
  if (At < 0 || !FReader || FReader->LinesFile.empty()) return {};
  return FReader->NotUtf8Message(res::SXmlNotUtf8Read, FReader->FileLinesBefore(At));
}

WideString TQlXmlFile::Utf8InCodePageNote() {
  if (FTextFile->GetFormat() != tffAnsi || !FReader || FReader->LinesFile.empty()) return {};
  std::ifstream In(FReader->LinesFile, std::ios::binary);
  // The bytes are UTF-8 when every one above 0x7F stands in a whole sequence of it; the first
  // such sequence is the one named.
  int Line = 1, FirstLine = 0, Need = 0;
  std::string First, Sequence;
  char Piece[1 << 16];
  while (In) {
    In.read(Piece, sizeof Piece);
    const std::streamsize Got = In.gcount();
    if (Got <= 0) break;
    for (std::streamsize I = 0; I < Got; ++I) {
      const auto B = static_cast<uint8_t>(Piece[I]);
      if (Need > 0) {
        if ((B & 0xC0) != 0x80) return {};
        Sequence += static_cast<char>(B);
        if (--Need == 0 && First.empty()) {
          First = Sequence;
          FirstLine = Line;
        }
        continue;
      }
      if (B == '\n') ++Line;
      if (B < 0x80) continue;
      if (B >= 0xC2 && B <= 0xDF) Need = 1;
      else if (B >= 0xE0 && B <= 0xEF) Need = 2;
      else if (B >= 0xF0 && B <= 0xF4) Need = 3;
      else return {};
      Sequence.assign(1, static_cast<char>(B));
    }
  }
  if (Need > 0 || First.empty()) return {};
  const int CodePage = int(FTextFile->CodePage() ? FTextFile->CodePage() : SystemSettings().AnsiCodePage);
  return Format(res::SXmlUtf8ReadInCodePage, {Utf8ToWide(GetEncoding()), FirstLine, Utf8ToWide(First),
                                              AnsiToWide(First, FTextFile->CodePage()), CodePage});
}

WideString TQlXmlFile::RemainingText() {
  WideString Text;
  if (FReader) {
    Text = FReader->Buf.substr(std::min(FReader->Pos, FReader->Buf.size()));
    FReader->Buf.clear();
    FReader->Pos = 0;
  }
  if (FTextFile->HasStream()) {
    while (!FTextFile->Eof()) Text += FTextFile->ReadLine();
    FTextFile->Discard();
  }
  return Text;
}

}  // namespace ql
