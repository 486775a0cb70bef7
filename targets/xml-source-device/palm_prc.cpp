/*
 * Cuts a Palm resource database into blocks keyed by type and id, offers their texts and positions
 * to the owner's callbacks, and joins the edited blocks into a new database. A pass consists of
 * ProcessResourceType calls, one for each wanted type over the same database bytes, and ends with
 * FinishBlocks. Inside a resource a handler fills a TPRCResource, and Report keeps a copy in
 * Current before the owner may edit it; with Localize and a true answer the edit goes back into
 * the block. ReplaceString leaves the growth in SizeDelta, which the handlers use to repair stored
 * offsets before the next Report resets it.
 */
#include "targets/xml-source-device/palm_prc.h"

#include <algorithm>
#include <cstring>

#include "core/code_pages.h"
#include "core/format.h"
#include "core/str_utils.h"
#include "core/task.h"
#include "targets/xml-source-device/palm_bytes.h"
#include "targets/xml-source-device/xsd_strings.h"

namespace ql {

// IsOverlayType matches these codes without regard to case, while ProcessResource compares
// exactly. A type listed here without a branch there, such as frmb, is announced through
// OnResource and otherwise kept as it is.
const TPalmResName PalmResNames[12] = {
    {"FORM_RESOURCE", "tFRM"},
    {"ALERT_RESOURCE", "Talt"},
    {"APP_ICON_BITMAP_RESOURCE", "tAIB"},
    {"STRING_RESOURCE", "tSTR"},
    {"STRING_LIST_RESOURCE", "tSTL"},
    {"APP_ICON_NAME_RESOURCE", "tAIN"},
    {"APP_INFO_STRINGS_RESOURCE", "tAIS"},
    {"MENU_BAR_RESOURCE", "MBAR"},
    {"APP_VERSION_RESOURCE", "tver"},
    {"APP_DEFAULT_CATEGORY_RESOURCE", "taic"},
    {"WINDOW_CONSTRAINTS_RESOURCE", "frmb"},
    {"BITMAP_RESOURCE", "Tbmp"},
};

// Indexed by the style byte at offset 16 of a control, so the order is fixed by the file format.
// ProcessForm keeps the general name "Control" for a style of 8 or more.
const char* const PalmControlStyleNames[8] = {"Button",          "PushButton",      "Checkbox", "PopupTrigger",
                                              "SelectorTrigger", "RepeatingButton", "Slider",   "FeedbackSlider"};

// Indexed by the low seven bits of an object's kind byte; ProcessForm skips kinds from 14 on
// before it looks here, so a longer table needs that limit raised too.
const char* const PalmFormObjectNames[14] = {"Field", "Control", "List",  "Table", "Bitmap",        "Line",   "Frame",
                                             "Rectangle", "Label", "Title", "Popup", "GraffitiState", "Gadget", "ScrollBar"};

namespace {

bool SameAsciiText(std::string_view A, std::string_view B) {
  // The sizes must be compared first, because std::equal reads as many characters of B as A has.
  // The casts matter because tolower is undefined for negative char values.
  return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) {
           return std::tolower(static_cast<unsigned char>(X)) == std::tolower(static_cast<unsigned char>(Y));
         });
}

// Case-insensitive equality of two texts, as the translation check uses it.
bool SameText(const WideString& A, const WideString& B) {
  if (A == B) return true;
  // Two empty texts have already returned true, so here exactly one side is empty, and that is a
  // difference whatever the locale rules say.
  if (A.size() != B.size() && (A.empty() || B.empty())) return false;
  return LocaleCompare(A, B, 0x0409, true) == 0;
}

[[noreturn]] void InvalidDatabase(const WideString& Reason) {
  throw EPalmDatabase(Format(res::SPalmInvalidDatabase, {Reason}));
}

}  // namespace

bool IsOverlayType(std::string_view Code) {
  for (const TPalmResName& R : PalmResNames)
    if (SameAsciiText(Code, R.Code)) return true;
  return false;
}

AnsiString TPalmHeader::Name() const {
  // The name field is at most 32 bytes. Without a zero byte in it find returns npos, and substr
  // then keeps the whole field.
  std::string_view N(Bytes.data(), std::min<size_t>(32, Bytes.size()));
  return AnsiString(N.substr(0, N.find('\0')));
}

uint32_t TPalmHeader::Field32(int Offset) const { return palmbytes::Get32(Bytes, size_t(Offset)); }
uint16_t TPalmHeader::ResourceCount() const { return palmbytes::Get16(Bytes, 76); }

void TPalmDatabase::Parse(std::string_view Bytes) {
  // This check has to come first: the subtraction below is unsigned and would wrap for a file
  // shorter than the header.
  if (Bytes.size() < size_t(PalmHeaderSize)) InvalidDatabase(res::SPalmTruncatedHeader);
  Header.Bytes.assign(Bytes.substr(0, PalmHeaderSize));
  const size_t Count = Header.ResourceCount();
  // Dividing the remaining bytes avoids multiplying an unchecked count. A 98-byte file has 20
  // bytes behind the header, room for 2 entries, so a count of 3 is refused before anything is
  // allocated.
  if ((Bytes.size() - PalmHeaderSize) / PalmEntrySize < Count) InvalidDatabase(res::SPalmTruncatedEntries);
  Entries.resize(Count);
  for (size_t i = 0; i < Count; ++i) {
    const size_t At = PalmHeaderSize + PalmEntrySize * i;
    TPalmEntry& E = Entries[i];
    E.Type.assign(Bytes.substr(At, 4));
    E.Id = palmbytes::Get16(Bytes, At + 4);
    E.Offset = palmbytes::Get32(Bytes, At + 6);
  }
  // A resource runs to the next entry's offset; offsets that leave the file or run backwards
  // would give lengths that do not exist.
  const size_t ListEnd = PalmHeaderSize + PalmEntrySize * Count;
  Resources.resize(Count);
  for (size_t i = 0; i < Count; ++i) {
    const size_t Start = Entries[i].Offset;
    // The last resource has no successor and runs to the end of the file. With 2 entries the list
    // ends at 98; offsets 98 and 110 in a 150-byte file give lengths 12 and 40. Equal neighbouring
    // offsets are accepted and give an empty resource.
    const size_t End = i + 1 < Count ? Entries[i + 1].Offset : Bytes.size();
    if (Start < ListEnd || Start > End || End > Bytes.size())
      InvalidDatabase(Format(res::SPalmBadOffset, {AsciiToWide(Entries[i].Type), int32_t(Entries[i].Id)}));
    Resources[i] = Bytes.substr(Start, End - Start);
  }
}

AnsiString PalmBlockKey(std::string_view Type, uint16_t Id) {
  uint32_t N = 0;
  // A type shorter than four characters is filled with zero bytes on the right. "tSTR" with id
  // 1000 gives 1951618130 followed by 1000; since the keys are compared as text, id 1000 sorts
  // before id 999 of the same type.
  for (size_t i = 0; i < 4; ++i) N = (N << 8) | (i < Type.size() ? static_cast<uint8_t>(Type[i]) : 0);
  return std::to_string(N) + std::to_string(Id);
}

AnsiString ReadStreamString(std::string_view Data, size_t& Position, int Layout, bool LittleEndian) {
  if (Position > Data.size()) throw palmbytes::TOutOfRange{};
  size_t Length;
  switch (Layout) {
    case 0:
      Length = palmbytes::Get8(Data, Position);
      Position += 1;
      break;
    case 1:
      Length = palmbytes::Get16(Data, Position);
      // The 16 bits were read high byte first, so a little-endian length has its bytes swapped: 05
      // 00 arrives as 0x0500 and becomes 5.
      if (LittleEndian) Length = uint16_t((Length >> 8) | (Length << 8));
      Position += 2;
      break;
    default: {
      std::string_view S = palmbytes::ZString(Data, Position);
      // The extra 1 steps over the terminating zero; the limit keeps Position inside the buffer
      // when the text runs to its end without one.
      Position = std::min(Position + S.size() + 1, Data.size());
      return AnsiString(S);
    }
  }
  // Position is within the data by now, so the subtraction cannot wrap, whereas adding an
  // unchecked length to Position would be the less certain test.
  if (Data.size() - Position < Length) throw palmbytes::TOutOfRange{};
  AnsiString S(Data.substr(Position, Length));
  Position += Length;
  return S;
}

void WriteStreamString(std::string_view S, AnsiString& Data, int Layout, bool LittleEndian) {
  switch (Layout) {
    case 0:
      Data += static_cast<char>(S.size() & 0xFF);
      Data += S;
      break;
    case 1: {
      // A length of 300 is 0x012C and is stored as 2C 01 in little-endian order, otherwise as 01
      // 2C. LittleEndian has no effect on the other two layouts.
      const uint16_t L = static_cast<uint16_t>(S.size());
      if (LittleEndian) {
        Data += static_cast<char>(L & 0xFF);
        Data += static_cast<char>(L >> 8);
      } else {
        Data += static_cast<char>(L >> 8);
        Data += static_cast<char>(L & 0xFF);
      }
      Data += S;
      break;
    }
    default:
      Data += S;
      Data += '\0';
  }
}

TPRC::TPRC(TQlNamedCodePage ANativeCodePage, TQlNamedCodePage ATargetCodePage)
    : NativeCodePage(ANativeCodePage), TargetCodePage(ATargetCodePage) {}

// ProcessResourceType calls this itself when no pass is open. Calling it in the middle of a pass
// drops the blocks collected so far together with their translations.
void TPRC::StartBlocks() {
  FBlocks.clear();
  FBlocksStarted = true;
}

int32_t TPRC::AddPicture(TRgbaImage Image) {
  // FinishBlocks empties the pictures but does not restart the numbering, so a reference kept from
  // an earlier pass finds nothing instead of a newer picture.
  const int32_t Ref = FNextPicture++;
  FPictures[Ref] = std::move(Image);
  return Ref;
}

const TRgbaImage* TPRC::FindPicture(int32_t Reference) const {
  // The map keeps its elements in place, so the returned pointer survives further AddPicture
  // calls, but not FinishBlocks, which clears the map.
  auto It = FPictures.find(Reference);
  return It == FPictures.end() ? nullptr : &It->second;
}

int32_t TPRC::MeasureText(std::string_view Text, int Font) const {
  if (OnMeasureText) return OnMeasureText(Text, Font);
  // Without a measuring canvas: the average advance of the Palm standard (5) and bold (6) fonts.
  return static_cast<int32_t>(Text.size()) * (Font == 1 ? 6 : 5);
}

// Returns false when the database has no entry of the type. Data is edited inside the blocks, so
// the calls of one pass build on each other while Database itself stays unchanged.
bool TPRC::ProcessResourceType(std::string_view TypeCode, std::string_view Database, bool Localize) {
  if (!FBlocksStarted) StartBlocks();
  TPalmDatabase Db;
  Db.Parse(Database);
  bool Result = false;
  for (size_t i = 0; i < Db.Entries.size(); ++i) {
    const TPalmEntry& E = Db.Entries[i];
    TBlockKey Key{PalmBlockKey(E.Type, E.Id), {E.Type, E.Id}};
    auto It = FBlocks.find(Key);
    // A block is created only when its key is absent. A later call for another type walks the same
    // entries again and must not replace already translated bytes with the originals.
    if (It == FBlocks.end()) It = FBlocks.emplace(Key, TRscBlock{E.Type, E.Id, E.Offset, AnsiString(Db.Resources[i])}).first;
    // The test stands behind the block's creation on purpose: entries of other types are collected
    // too, or FinishBlocks would write a database without them.
    if (E.Type != TypeCode) continue;
    Result = ProcessResource(E, TypeCode, Localize, It->second.Data);
    if (Task) Task->Step();
    if (!Result) break;
  }
  return Result;
}

// Database supplies only the header here; entries and data come from the blocks, in key order and
// not in the order of the source file. A null Output ends a pass that only read.
void TPRC::FinishBlocks(std::string_view Database, AnsiString* Output) {
  if (Output) {
    TPalmDatabase Db;
    Db.Parse(Database);
    AnsiString& Out = *Output;
    Out = Db.Header.Bytes;
    // The count follows the entries written: a duplicate type and id shares one block.
    palmbytes::Put16(Out, 76, static_cast<uint16_t>(FBlocks.size()));
    // The first resource starts right behind the entry list: three blocks give 78 + 30 = 108. The
    // offsets then follow the present block sizes, so changed lengths need no other repair.
    uint32_t Offset = PalmHeaderSize + PalmEntrySize * static_cast<uint32_t>(FBlocks.size());
    for (const auto& [Key, B] : FBlocks) {
      Out += B.Type;
      palmbytes::Append16(Out, B.Id);
      palmbytes::Append32(Out, Offset);
      Offset += static_cast<uint32_t>(B.Data.size());
    }
    // This loop must walk the map in the same order as the one above, since the offsets just
    // written assume it.
    for (const auto& [Key, B] : FBlocks) Out += B.Data;
  }
  FBlocks.clear();
  FBlocksStarted = false;
  FPictures.clear();
}

// Edits Data, the block's own bytes, in place. The unit prepared here is the pattern the handlers
// copy, which is how type and id reach the owner with every string and object.
bool TPRC::ProcessResource(const TPalmEntry& Entry, std::string_view TypeCode, bool Localize, AnsiString& Data) {
  TPRCResource Unit;
  Unit.ResType = AsciiToWide(Entry.Type);
  Unit.ResName = IntToWide(Entry.Id);
  Unit.Kind = AsciiToWide(TypeCode);
  Unit.Index = u"0";
  if (OnResource && !OnResource(*this, Unit)) return false;
  try {
    if (TypeCode == "tFRM") return ProcessForm(Data, Unit, Localize);
    if (TypeCode == "tSTR" || TypeCode == "tAIN" || TypeCode == "taic" || TypeCode == "tver")
      return ProcessStrings(Data, Unit, Localize, 1);
    if (TypeCode == "tAIS") return ProcessStrings(Data, Unit, Localize, 16);
    if (TypeCode == "Talt") return ProcessAlert(Data, Unit, Localize);
    if (TypeCode == "tSTL") return ProcessStringList(Data, Unit, Localize);
    if (TypeCode == "MBAR") return ProcessMenuBar(Data, Unit, Localize);
    if (TypeCode == "Tbmp" || TypeCode == "tAIB") return ProcessBitmapFamily(Unit, Data, Localize);
  } catch (const palmbytes::TOutOfRange&) {
    // Range errors of the byte readers are turned into EPalmDatabase here, where type and id are
    // still known for the message.
    InvalidDatabase(Format(res::SPalmBadResource, {Unit.ResType, int32_t(Entry.Id)}));
  }
  return true;
}

bool TPRC::Report(TPRCResource& Unit, bool Localize) {
  // The copy is taken before the owner can edit Unit. Later comparisons of text, shortcut and
  // width rely on Current holding the values as read.
  Current = Unit;
  SizeDelta = 0;
  return OnResourceItem ? OnResourceItem(*this, Unit, Localize) : true;
}

bool TPRC::ProcessString(AnsiString& Data, size_t& Position, TPRCResource& Unit, bool Localize, bool FormPad) {
  std::string_view S = palmbytes::ZString(Data, Position);
  Unit.Text = AnsiToWide(S, NativeCodePage);
  const bool Answer = Report(Unit, Localize);
  size_t Length = S.size();
  if (Localize && Answer) {
    ReplaceString(Data, Position, Unit, FormPad);
    // SizeDelta may be negative, hence the signed sum. If a 4-byte string becomes 6 bytes long,
    // the delta is 2 and Position advances by 7, to the start of the next string.
    Length = static_cast<size_t>(static_cast<int64_t>(Length) + SizeDelta);
  }
  Position = std::min(Position + Length + 1, Data.size());
  return Answer;
}

void TPRC::ReplaceString(AnsiString& Data, size_t Position, const TPRCResource& Unit, bool FormPad) {
  SizeDelta = 0;
  if (SameText(Unit.Text, Current.Text)) return;
  // The bytes actually stored, not a re-encoding of what was read, say how much to cut.
  const size_t OldLength = palmbytes::ZString(Data, Position).size();
  AnsiString New = WideToAnsi(Unit.Text, TargetCodePage);
  New.resize(std::strlen(New.c_str()));  // a zero inside would end the string early
  // The cut includes the old terminating zero, as a new one is written below; the limit covers a
  // string that ends with the data. Rest must be copied before the resize discards it.
  const size_t OldEnd = std::min(Position + OldLength + 1, Data.size());
  AnsiString Rest = Data.substr(OldEnd);
  Data.resize(Position);
  Data += New;
  Data += '\0';
  SizeDelta = static_cast<int32_t>(New.size()) - static_cast<int32_t>(OldLength);
  // An odd change gets one more zero, so whatever follows moves by an even distance and keeps its
  // alignment. Growing from 5 to 8 bytes gives 3, raised to 4; shrinking from 5 to 2 gives -3,
  // raised to -2.
  if (FormPad && (SizeDelta & 1)) {
    Data += '\0';
    ++SizeDelta;
  }
  Data += Rest;
}

bool TPRC::ProcessStrings(AnsiString& Data, TPRCResource& Unit, bool Localize, int Count) {
  size_t Position = 0;
  bool Result = true;
  for (int i = 0; i < Count; ++i) {
    TPRCResource U = Unit;
    U.Index = IntToWide(i);
    // Position already allows for a replaced length, so the next string is found at its new place.
    Result = ProcessString(Data, Position, U, Localize, false);
  }
  return Result;
}

bool TPRC::ProcessAlert(AnsiString& Data, TPRCResource& Unit, bool Localize) {
  Unit.Value = palmbytes::Get16(Data, 0);
  const uint16_t Buttons = palmbytes::Get16(Data, 4);
  // Each button needs at least its terminating zero.
  if (Buttons > Data.size() - 8) throw palmbytes::TOutOfRange{};
  size_t Position = 8;
  bool Result = true;
  // Title and message come before the buttons, hence the 2. An alert with two buttons yields Title
  // 0, Message 0, Button 1 and Button 2.
  for (int i = 0; i < Buttons + 2; ++i) {
    TPRCResource U = Unit;
    U.Kind = i == 0 ? u"Title" : i == 1 ? u"Message" : u"Button";
    U.Index = i < 2 ? WideString(u"0") : IntToWide(i - 1);
    Result = ProcessString(Data, Position, U, Localize, false);
  }
  return Result;
}

bool TPRC::ProcessStringList(AnsiString& Data, TPRCResource& Unit, bool Localize) {
  size_t Position = 0;
  TPRCResource Prefix = Unit;
  Prefix.Kind = u"ListItem";
  Prefix.Index = u"Prefix";
  bool Result = ProcessString(Data, Position, Prefix, Localize, false);
  // The count lies directly behind the prefix string, so it can be read only after ProcessString
  // has moved Position past the prefix, translated or not.
  const uint16_t Count = palmbytes::Get16(Data, Position);
  Position += 2;
  // Each item takes at least its terminating zero, so a count above the remaining bytes cannot be
  // true.
  if (Count > Data.size() - Position) throw palmbytes::TOutOfRange{};
  for (int i = 0; i < Count; ++i) {
    TPRCResource U = Unit;
    U.Kind = u"ListItem";
    U.Index = IntToWide(i);
    Result = ProcessString(Data, Position, U, Localize, false);
  }
  return Result;
}

namespace {

// Menu bar layout: a 32-byte header (menu count at 30), 34-byte pull-down records from 32, the
// 8-byte item records, then the strings.
constexpr size_t MenuRecord(size_t Menu) { return 32 + 34 * Menu; }

// Moves every string and record offset of the bar that points behind Position.
void ShiftMenuOffsets(AnsiString& Data, uint16_t Menus, size_t Position, int32_t Delta) {
  auto Shift = [&](size_t At) {
    const uint32_t V = palmbytes::Get32(Data, At);
    // The comparison is strict because the changed string still starts at Position; only what lies
    // behind it has moved.
    if (V > Position) palmbytes::Put32(Data, At, static_cast<uint32_t>(static_cast<int64_t>(V) + Delta));
  };
  for (size_t m = 0; m < Menus; ++m) {
    Shift(MenuRecord(m) + 24);
    Shift(MenuRecord(m) + 30);
  }
  // A second loop, because the offset at +30 locates the item records and must already be
  // corrected before they are visited.
  for (size_t m = 0; m < Menus; ++m) {
    const size_t Items = palmbytes::Get16(Data, MenuRecord(m) + 28) & ~0x10u;
    const size_t First = palmbytes::Get32(Data, MenuRecord(m) + 30);
    for (size_t k = 0; k < Items; ++k) Shift(First + 8 * k + 4);
  }
}

}  // namespace

bool TPRC::ProcessMenuBar(AnsiString& Data, TPRCResource& Unit, bool Localize) {
  const uint16_t Menus = palmbytes::Get16(Data, 30);
  if (MenuRecord(Menus) > Data.size()) throw palmbytes::TOutOfRange{};
  bool Result = true;
  auto TextWidth = [&](const WideString& Text, uint8_t Shortcut) {
    AnsiString S = WideToAnsi(Text, TargetCodePage);
    if (Shortcut) {
      S += ' ';
      S += static_cast<char>(Shortcut);
    }
    // A shortcut is measured with a blank before it and 9 more pixels. By the built-in estimate
    // "Copy" with shortcut C is 6 characters of 6 pixels plus 9, so 45.
    int32_t W = MeasureText(S, 1) + (Shortcut ? 9 : 0);
    if (Scale != 1.0) W = static_cast<int32_t>(W * Scale);
    return W;
  };
  // Reports one title or item string at the offset stored at OffsetAt; on a translation
  // replaces it and repairs the bar's offsets. Result: whether the text was replaced.
  auto ProcessMenuString = [&](TPRCResource& U, size_t OffsetAt, bool& Answer) {
    const size_t Position = palmbytes::Get32(Data, OffsetAt);
    U.Text = AnsiToWide(palmbytes::ZString(Data, Position), NativeCodePage);
    Answer = Report(U, Localize);
    if (!Localize || !Answer) return false;
    ReplaceString(Data, Position, U, false);
    // The offsets must be repaired before any further one is read from Data, or the next title or
    // item would be looked up at its old place.
    if (SizeDelta != 0) ShiftMenuOffsets(Data, Menus, Position, SizeDelta);
    SizeDelta = 0;
    return !SameText(U.Text, Current.Text);
  };
  for (size_t m = 0; m < Menus; ++m) {
    const size_t Rec = MenuRecord(m);
    TPRCResource Title = Unit;
    Title.Group = IntToWide(static_cast<int64_t>(m));
    Title.Kind = u"MenuTitle";
    Title.Index = Title.Group;
    if (ProcessMenuString(Title, Rec + 24, Result)) {
      // A wider title pushes the later menus along. By the estimate, "Edit" to "Bearbeiten" goes
      // from 24 to 60 pixels, so the title width at +20 grows by 36 and both left positions of
      // each later menu, at +16 and +4, move by 36.
      const int32_t Diff = TextWidth(Title.Text, 0) - TextWidth(Current.Text, 0);
      if (Diff != 0) {
        palmbytes::Put16(Data, Rec + 20, static_cast<uint16_t>(palmbytes::Get16(Data, Rec + 20) + Diff));
        for (size_t Later = m + 1; Later < Menus; ++Later) {
          const size_t R = MenuRecord(Later);
          palmbytes::Put16(Data, R + 16, static_cast<uint16_t>(palmbytes::Get16(Data, R + 16) + Diff));
          palmbytes::Put16(Data, R + 4, static_cast<uint16_t>(palmbytes::Get16(Data, R + 4) + Diff));
        }
      }
    }
    // Saved because each item's Report overwrites Current. Items thus carry the title as read, not
    // its translation, as their parent text.
    const WideString TitleText = Current.Text;
    const size_t Items = palmbytes::Get16(Data, Rec + 28) & ~0x10u;
    if (Items * 8 > Data.size()) throw palmbytes::TOutOfRange{};
    for (size_t k = 0; k < Items; ++k) {
      // The offset is read again for each item, since replacing the previous item's text may have
      // shifted it.
      const size_t Item = palmbytes::Get32(Data, Rec + 30) + 8 * k;
      palmbytes::Get32(Data, Item + 4);  // the record must be whole
      TPRCResource U = Unit;
      U.Group = Title.Group;
      U.Kind = u"MenuItem";
      U.ParentText = TitleText;
      U.Index = IntToWide(palmbytes::Get16(Data, Item));
      U.Shortcut = palmbytes::Get8(Data, Item + 2);
      bool Answer = false;
      const bool Changed = ProcessMenuString(U, Item + 4, Answer);
      Result = Answer;
      // Written apart from the text, so a new shortcut is stored even when the item's wording
      // stays the same.
      if (Localize && Answer && U.Shortcut != Current.Shortcut) Data[Item + 2] = static_cast<char>(U.Shortcut);
      if (!Changed) continue;
      const int32_t NewWidth = TextWidth(U.Text, U.Shortcut);
      if (NewWidth <= TextWidth(Current.Text, Current.Shortcut)) continue;
      // The pull-down only ever widens, to the text plus 12 pixels and at most 152. A text of 100
      // wants 112; if the left edge is at 60, the sum 172 exceeds 152 and the left edge moves to
      // 46.
      const int32_t Wanted = std::min(NewWidth + 12, 152);
      const int16_t Width = static_cast<int16_t>(palmbytes::Get16(Data, Rec + 8));
      if (Width < Wanted) {
        palmbytes::Put16(Data, Rec + 8, static_cast<uint16_t>(Wanted));
        const int16_t Left = static_cast<int16_t>(palmbytes::Get16(Data, Rec + 4));
        if (Left + Wanted > 152) palmbytes::Put16(Data, Rec + 4, static_cast<uint16_t>(158 - Wanted));
      }
    }
  }
  return Result;
}

bool TPRC::ProcessForm(AnsiString& Data, TPRCResource& Unit, bool Localize) {
  using namespace palmbytes;
  const bool Modal = (Get16(Data, 8) & 0x2000) != 0;
  const uint16_t Help = Get16(Data, 58);
  const uint16_t Objects = Get16(Data, 62);
  // The whole object list, 6 bytes an object from offset 68, must be present before anything in
  // the form is changed.
  if (68 + size_t(6) * Objects > Data.size()) throw TOutOfRange{};
  TPRCResource Form = Unit;
  Form.BoundsKind = 0;
  for (int i = 0; i < 4; ++i) Form.Bounds[i] = static_cast<int16_t>(Get16(Data, 10 + 2 * i));
  Form.Value = Modal ? (0x20u | (Help != 0 ? 0x1000u : 0u)) : 0u;
  // Taken before the owner sees the form, so objects start from the values as read. Units that do
  // not set Bounds or Value themselves, such as list items, report those of the form.
  const TPRCResource FormAsRead = Form;
  bool Result = Report(Form, Localize);
  if (Localize && Result)
    for (int i = 0; i < 4; ++i) Put16(Data, 10 + 2 * i, static_cast<uint16_t>(Form.Bounds[i]));

  auto ReadBounds = [&](TPRCResource& U, size_t At, int Count) {
    U.BoundsKind = Count == 4 ? 0 : 1;
    for (int i = 0; i < Count; ++i) U.Bounds[i] = static_cast<int16_t>(Get16(Data, At + 2 * i));
  };
  auto WriteBounds = [&](const TPRCResource& U, size_t At) {
    const int Count = U.BoundsKind == 0 ? 4 : 2;
    for (int i = 0; i < Count; ++i) Put16(Data, At + 2 * i, static_cast<uint16_t>(U.Bounds[i]));
  };
  // Object offsets behind a changed string move with it.
  auto ShiftObjects = [&](size_t Position) {
    // Works on the delta of the latest replacement and clears it, so the same growth cannot be
    // applied twice.
    if (SizeDelta != 0)
      for (size_t i = 0; i < Objects; ++i) {
        const uint32_t V = Get32(Data, 68 + 6 * i + 2);
        if (V > Position) Put32(Data, 68 + 6 * i + 2, static_cast<uint32_t>(static_cast<int64_t>(V) + SizeDelta));
      }
    SizeDelta = 0;
  };
  auto ReplaceAt = [&](const TPRCResource& U, size_t Position, bool Pad) {
    ReplaceString(Data, Position, U, Pad);
    ShiftObjects(Position);
  };

  for (size_t i = 0; i < Objects; ++i) {
    const uint8_t Kind = Get8(Data, 68 + 6 * i) & 0x7F;
    // Read inside the loop, because a text replaced in an earlier object may have moved this one.
    const size_t Obj = Get32(Data, 68 + 6 * i + 2);
    if (Kind >= 14) continue;
    TPRCResource U = FormAsRead;
    U.Kind = AsciiToWide(PalmFormObjectNames[Kind]);
    switch (Kind) {
      case 0: {  // field
        // The result is dropped: the read only proves that the 40 fixed bytes exist before the
        // direct write at +38. The similar reads in the other cases serve the same end.
        Get8(Data, Obj + 39);
        U.Index = IntToWide(Get16(Data, Obj));
        ReadBounds(U, Obj + 2, 4);
        U.Value = Get8(Data, Obj + 38);
        const bool Answer = Report(U, Localize);
        Result = Answer;
        if (Localize && Answer) {
          WriteBounds(U, Obj + 2);
          Data[Obj + 38] = static_cast<char>(U.Value & 0xFF);
        }
        break;
      }
      case 1: {  // control
        Get8(Data, Obj + 19);
        const uint32_t TextRef = Get32(Data, Obj + 10);
        const uint8_t Style = Get8(Data, Obj + 16);
        if (Style < 8) U.Kind = AsciiToWide(PalmControlStyleNames[Style]);
        U.Index = IntToWide(Get16(Data, Obj));
        ReadBounds(U, Obj + 2, 4);
        U.Number = Get16(Data, Obj + 10);
        U.Value = Get8(Data, Obj + 17);
        const bool HasText = TextRef == 0 && Style <= 2;
        bool Answer;
        if (HasText) {
          size_t Position = Obj + 20;
          U.Text = AnsiToWide(ZString(Data, Position), NativeCodePage);
          Answer = Report(U, Localize);
          if (Localize && Answer) {
            const bool Changed = !SameText(U.Text, Current.Text);
            // A check box grows to show its translated text; other controls keep their size.
            if (Style == 2 && Changed) {
              // Measured in the standard font, after the owner has answered, so it can also widen
              // bounds the owner set. By the estimate 12 characters need 60 pixels, and a width of
              // 40 becomes 60.
              const int32_t W = MeasureText(WideToAnsi(U.Text, TargetCodePage), 0);
              if (W > U.Bounds[2]) U.Bounds[2] = static_cast<int16_t>(W);
            }
            WriteBounds(U, Obj + 2);
            ReplaceAt(U, Position, true);
          }
        } else {
          Answer = Report(U, Localize);
          if (Localize && Answer) WriteBounds(U, Obj + 2);
        }
        Result = Answer;
        break;
      }
      case 2: {  // list: the list itself, then its items
        Get8(Data, Obj + 31);
        const uint16_t Count = Get16(Data, Obj + 16);
        U.Index = IntToWide(Get16(Data, Obj));
        ReadBounds(U, Obj + 2, 4);
        U.Value = Get8(Data, Obj + 22);
        const WideString ListId = U.Index;
        // Reported with Localize false and not written back: for the list itself the owner is only
        // informed, and only the items can change.
        Result = Report(U, false);
        // The item texts start behind the 32 fixed bytes and 4 bytes for each item, so 3 items put
        // the first text at Obj + 44.
        size_t Position = Obj + 32 + size_t(4) * Count;
        if (Position > Data.size()) throw TOutOfRange{};
        int32_t Total = 0;
        for (size_t n = 0; n < Count; ++n) {
          TPRCResource Item = FormAsRead;
          Item.Kind = U.Kind;
          Item.Index = ListId + u"." + IntToWide(static_cast<int64_t>(n));
          // ProcessString moves Position on, but ShiftObjects needs the place where the changed
          // string starts.
          const size_t At = Position;
          // Items follow each other with no padding between them: a pad byte would read as an
          // extra empty item, so the list is padded once behind its last item.
          Result = ProcessString(Data, Position, Item, Localize, false);
          if (SizeDelta != 0) {
            Total += SizeDelta;
            ShiftObjects(At);
          }
        }
        // Item changes of 2 and 1 add up to 3, so one zero is inserted. Position - 1 is passed
        // because the next object may start exactly at Position, and the strict comparison in
        // ShiftObjects would otherwise leave it behind.
        if (Total & 1) {
          Data.insert(Position, 1, '\0');
          SizeDelta = 1;
          ShiftObjects(Position > 0 ? Position - 1 : 0);
        }
        break;
      }
      case 3: {  // table
        Get8(Data, Obj + 73);
        U.Index = IntToWide(Get16(Data, Obj));
        ReadBounds(U, Obj + 2, 4);
        // Two 16-bit numbers share one value, the one at +12 in the high half: 3 and 10 give
        // 196618.
        U.Value = static_cast<uint32_t>(Get16(Data, Obj + 12)) * 65536u + Get16(Data, Obj + 14);
        Result = Report(U, Localize);
        if (Localize && Result) WriteBounds(U, Obj + 2);
        break;
      }
      case 4: {  // bitmap
        const uint16_t Id = Get16(Data, Obj + 6);
        // An object without a bitmap id is not reported and leaves Result as the previous unit set
        // it.
        if (Id == 0) break;
        U.Index = u"0";
        ReadBounds(U, Obj + 2, 2);
        U.Number = Id;
        Result = Report(U, Localize);
        if (Localize && Result) WriteBounds(U, Obj + 2);
        break;
      }
      case 8: {  // label
        Get8(Data, Obj + 13);
        U.Index = IntToWide(Get16(Data, Obj));
        ReadBounds(U, Obj + 2, 2);
        U.Value = Get8(Data, Obj + 8);
        size_t Position = Obj + 14;
        U.Text = AnsiToWide(ZString(Data, Position), NativeCodePage);
        Result = Report(U, Localize);
        if (Localize && Result) {
          // The fixed fields lie before the text, so writing them is unaffected by the
          // replacement, which moves only bytes behind the label's own string.
          WriteBounds(U, Obj + 2);
          Data[Obj + 8] = static_cast<char>(U.Value & 0xFF);
          ReplaceAt(U, Position, true);
        }
        break;
      }
      case 9: {  // title
        Get8(Data, Obj + 11);
        U.Index = u"0";
        // A title has no id and starts directly with its bounds, so its index is always 0 and its
        // text follows at +12.
        ReadBounds(U, Obj, 4);
        size_t Position = Obj + 12;
        U.Text = AnsiToWide(ZString(Data, Position), NativeCodePage);
        Result = Report(U, Localize);
        if (Localize && Result) {
          WriteBounds(U, Obj);
          ReplaceAt(U, Position, true);
        }
        break;
      }
      case 11: {  // Graffiti state indicator
        U.Index = u"GraffitiState";
        ReadBounds(U, Obj, 2);
        Result = Report(U, Localize);
        if (Localize && Result) WriteBounds(U, Obj);
        break;
      }
      case 13: {  // scroll bar
        Get8(Data, Obj + 23);
        // Here the bounds come first and the id follows them at +8, the reverse of fields,
        // controls, lists and tables.
        U.Index = IntToWide(Get16(Data, Obj + 8));
        ReadBounds(U, Obj, 4);
        Result = Report(U, Localize);
        if (Localize && Result) WriteBounds(U, Obj);
        break;
      }
      default:  // lines, frames, rectangles, popups, gadgets carry nothing to translate
        break;
    }
  }
  return Result;
}

}  // namespace ql
