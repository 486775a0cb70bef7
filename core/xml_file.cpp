#include "core/xml_file.h"

#include <pthread.h>

#include <algorithm>
#include <cctype>
#include <limits>
#include <array>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <new>
#include <unordered_map>

#include "core/code_pages.h"
#include "core/core_strings.h"
#include "core/format.h"
#include "core/ql_lists.h"
#include "core/str_utils.h"
#include "core/streams.h"
#include "core/task.h"
#include "core/text_file.h"
#include "core/text_primitives.h"
#include "core/xml_arena.h"
#include "core/xml_entity_markup.h"
#include "platform/system_settings.h"

namespace ql {

bool GXmlLeafTextStep = true;

namespace {

constexpr size_t NPos = WideString::npos;
// The piece of input an error message quotes is cut to this many characters.
constexpr size_t MaxErrorContext = 256;
// Above this many children the occurrence of a new child is counted through a map.
constexpr size_t OccurrenceMapThreshold = 48;
// References inside the text of references, the levels allowed.
constexpr int MaxEntityNesting = 64;
// Input decoded at a time.
constexpr size_t ChunkBlockBytes = 64 << 10;

// S.find(C, From) through FindUnit.
inline size_t FindIn(WideStringView S, WideChar C, size_t From) {
  if (From >= S.size()) return WideString::npos;
  const WideChar* const Hit = FindUnit(S.data() + From, S.size() - From, C);
  return Hit ? static_cast<size_t>(Hit - S.data()) : WideString::npos;
}

// S.find(T, From), its first unit looked for through FindUnit.
inline size_t FindIn(WideStringView S, WideStringView T, size_t From) {
  if (T.empty()) return From <= S.size() ? From : WideString::npos;
  for (;;) {
    const size_t P = FindIn(S, T[0], From);
    if (P == WideString::npos || S.size() - P < T.size()) return WideString::npos;
    if (S.substr(P, T.size()) == T) return P;
    From = P + 1;
  }
}

inline bool StartsAt(WideStringView S, size_t Pos, WideStringView Prefix) {
  return S.size() - std::min(Pos, S.size()) >= Prefix.size() && S.compare(Pos, Prefix.size(), Prefix) == 0;
}

// The input read and not yet consumed. Mostly a window over the block of decoded chunks: the
// chunks follow each other there, so reading one only moves the window's end. It holds a string
// of its own when it must outlive the block (which is written over by the next one), when text
// replaces references in it, and for input read a chunk at a time; it goes back to being a
// window once all of that is consumed. Indices stay valid across the switch.
class TParseBuffer {
 public:
  size_t size() const { return FSize; }
  bool empty() const { return FSize == 0; }
  const WideChar* data() const { return FData; }
  WideChar operator[](size_t I) const { return FData[I]; }
  operator WideStringView() const { return WideStringView(FData, FSize); }
  WideString substr(size_t From, size_t Count = WideString::npos) const {
    return WideString(WideStringView(*this).substr(From, Count));
  }
  size_t find(WideChar C, size_t From) const { return WideStringView(*this).find(C, From); }
  // The buffer views the decoded block (which changes only when the next block is decoded).
  bool InBlock() const { return !FOwned; }

  // Appends Text; InBlock says it lies in the decoded block, where it may be viewed.
  void Append(WideStringView Text, bool InBlock) {
    if (!FOwned && FSize == 0 && InBlock) {
      FData = Text.data();
      FSize = Text.size();
    } else if (!FOwned && InBlock && FData + FSize == Text.data()) {
      FSize += Text.size();
    } else {
      Own().append(Text);
      Sync();
    }
  }
  // Views Size units at Text in the decoded block instead of what it holds (all consumed).
  void View(const WideChar* Text, size_t Size) {
    FData = Text;
    FSize = Size;
  }
  // Takes a chunk read on its own, when nothing is buffered.
  void Take(WideString&& Text) {
    FOwn.swap(Text);
    FOwned = true;
    Sync();
  }
  void Consume(size_t Count) {
    if (Count >= FSize) {
      clear();
    } else if (FOwned) {
      FOwn.erase(0, Count);
      Sync();
    } else {
      FData += Count;
      FSize -= Count;
    }
  }
  void clear() {
    // Empty, the buffer may view the block again; its string keeps its memory for later.
    FOwn.clear();
    FOwned = false;
    FData = FOwn.data();
    FSize = 0;
  }
  // The buffer as a string of its own, to be changed in place; Sync after a change.
  WideString& Own() {
    if (!FOwned) {
      FOwn.assign(FData, FSize);
      FOwned = true;
    }
    return FOwn;
  }
  void Sync() {
    FData = FOwn.data();
    FSize = FOwn.size();
  }
  // Called before the block is written over: what is viewed there is copied.
  void Detach() {
    if (!FOwned && FSize > 0) {
      Own();
      Sync();
    }
  }

 private:
  WideString FOwn;
  const WideChar* FData = FOwn.data();
  size_t FSize = 0;
  bool FOwned = false;
};

// IsXmlSpace for the reader's inner loops, where the compiler would not always inline it.
[[gnu::always_inline]] inline bool IsSpaceUnit(WideChar C) {
  constexpr uint64_t Spaces = (1ull << ' ') | (1ull << '\n') | (1ull << '\r') | (1ull << '\t');
  return C < 64 ? (Spaces >> C) & 1 : C == u'\u00A0';
}

// The first unit of [P, E) that is no XML white space, or E; eight units at a time where the
// machine allows (indentation between tags is most of a project file's white space).
inline const WideChar* SkipSpaces(const WideChar* P, const WideChar* const E) { return SkipXmlSpaces(P, E); }

// The N units at A and B are equal; names are short, shorter than a call of memcmp costs.
inline bool SameUnits(const WideChar* A, const WideChar* B, size_t N) {
  for (; N >= 4; A += 4, B += 4, N -= 4) {
    uint64_t X, Y;
    std::memcpy(&X, A, sizeof X);
    std::memcpy(&Y, B, sizeof Y);
    if (X != Y) return false;
  }
  for (; N > 0; ++A, ++B, --N)
    if (*A != *B) return false;
  return true;
}

bool IsSpaceOnly(WideStringView S) {
  for (WideChar C : S)
    if (!IsXmlSpace(C)) return false;
  return true;
}

// The first of the characters that decoding with predefined entities changes or records a form
// of (& ' " < >) in [P, E), or E; eight units at a time where the machine allows.
inline const WideChar* FindSpecial(const WideChar* P, const WideChar* const E) { return FindXmlSpecial(P, E); }

// True when decoding with predefined entities would change Text or record a form.
bool NeedsPredefinedDecode(WideStringView Text) {
  const WideChar* const E = Text.data() + Text.size();
  return FindSpecial(Text.data(), E) != E;
}

// Encoding names in XML are case-insensitive ("Shift_JIS", "ISO-8859-2"): the table's own
// spelling of a name that differs from one of its rows only in case, else the name as declared.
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

// The lowest address of the calling thread's stack; 0 when the system does not say.
uintptr_t StackLimitOfThread() {
  thread_local uintptr_t Limit = [] {
    uintptr_t Low = 0;
    pthread_attr_t Attributes;
    if (pthread_getattr_np(pthread_self(), &Attributes) == 0) {
      void* Address = nullptr;
      size_t Size = 0;
      if (pthread_attr_getstack(&Attributes, &Address, &Size) == 0) Low = reinterpret_cast<uintptr_t>(Address);
      pthread_attr_destroy(&Attributes);
    }
    return Low;
  }();
  return Limit;
}

// What one level of a tree costs the readers that walk it one call per level (a project's nodes
// being read, converted, shown and freed), with room to spare; sanitizers make frames larger.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t StackPerLevel = 6144;
#else
constexpr size_t StackPerLevel = 1536;
#endif
// What the caller of a parse keeps for itself below the deepest level.
constexpr size_t StackReserve = 256 << 10;

WideString FolderOfPath(const std::filesystem::path& FileName) {
  const WideString S = Utf8ToWide(FileName.string());
  const size_t P = S.find_last_of(u"\\/");
  return P == NPos ? WideString() : S.substr(0, P);
}

}  // namespace

WideString MessagePiece(WideStringView Text) {
  constexpr size_t Most = 40;
  while (!Text.empty() && IsXmlSpace(Text.front())) Text.remove_prefix(1);
  while (!Text.empty() && IsXmlSpace(Text.back())) Text.remove_suffix(1);
  WideString Piece(Text.substr(0, Most));
  for (WideChar& C : Piece)
    if (C == u'\r' || C == u'\n' || C == u'\t') C = u' ';
  if (Text.size() > Most) Piece += u"...";
  return Piece;
}

int XmlDepthLimit() {
  const uintptr_t Low = StackLimitOfThread();
  const auto Here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  if (Low == 0 || Here <= Low) return XmlMaxDepth;
  const size_t Room = Here - Low;
  if (Room <= StackReserve + StackPerLevel) return 1;
  return static_cast<int>(std::min<size_t>(XmlMaxDepth, (Room - StackReserve) / StackPerLevel));
}

// ---- the state of a parse ----

struct TQlXmlFile::TReader {
  explicit TReader(TQlXmlFile& AFile) : F(AFile), TF(*AFile.FTextFile) { Names.fill(nullptr); }
  ~TReader() {
    XmlArenaRelease(Arena);
    if (PullProgress) PullProgress->AllowEscape = PullSavedEscape;
  }
  TReader(const TReader&) = delete;
  TReader& operator=(const TReader&) = delete;

  // The memory of the tree the parse builds (none in per-element mode, where each element is
  // freed once handed over). It is let go with the reader; the tree keeps it as long as needed.
  TQlXmlArena* Arena = nullptr;
  bool ArenaInUse = false;  // the parse in progress builds its tree in Arena

  // One run of the main loop (the whole file, or the content of one element).
  // Its error context is a view of the decoded block until the block is written over: most
  // runs end without an error, and a copy per chunk would cost more than the rest of the chunk.
  struct TRun {
    int Line = 1;
    TRun* Outer = nullptr;
    WideString Kept;
    WideStringView Viewed;
    bool IsViewed = false;
    // The chunk is known by its start alone (ViewEnd: the end of the block): it is measured
    // only when the context is needed.
    const WideChar* ViewEnd = nullptr;
    void SetContext(WideStringView Text, bool InBlock) {
      ViewEnd = nullptr;
      if (InBlock) {
        Viewed = Text;
        IsViewed = true;
      } else {
        Kept.assign(Text);
        IsViewed = false;
      }
    }
    // The chunk at At, in the block that ends at End.
    void SetContextAt(const WideChar* At, const WideChar* End) {
      Viewed = WideStringView(At, 0);
      ViewEnd = End;
      IsViewed = true;
    }
    void Keep() {
      if (IsViewed) Kept.assign(Context());
      IsViewed = false;
      ViewEnd = nullptr;
    }
    WideStringView Context() const {
      if (!IsViewed) return Kept;
      if (!ViewEnd) return Viewed;
      const WideChar* const At = Viewed.data();
      const WideChar* const Next = ViewEnd - At > 1 ? FindUnit(At + 1, size_t(ViewEnd - At - 1), u'<') : nullptr;
      return WideStringView(At, std::min(size_t((Next ? Next : ViewEnd) - At), MaxErrorContext));
    }
  };
  // A child's occurrence class: texts apart from elements, then the name. The name is viewed in
  // place: the children live while their parent's frame does.
  struct TOccurrenceKey {
    WideStringView Name;
    bool Text;
    bool operator==(const TOccurrenceKey&) const = default;
  };
  struct TOccurrenceHash {
    size_t operator()(const TOccurrenceKey& K) const noexcept {
      return std::hash<WideStringView>()(K.Name) ^ size_t(K.Text);
    }
  };
  struct TFrame {
    TFrame(TQlXmlTag* ATag, size_t AKidsFrom) : Tag(ATag), KidsFrom(AKidsFrom) {}
    TQlXmlTag* Tag;
    size_t KidsFrom;  // the element's children read so far: Kids[KidsFrom..] (see Kids)
    std::unique_ptr<std::unordered_map<TOccurrenceKey, int32_t, TOccurrenceHash>> Occurrences;
    // The element's only content so far is a text, held in the element's own text instead of
    // a text child: most elements hold one text, which the end tag folds into the element,
    // and a child made for it would be freed again at once. The child is made when anything
    // else joins the element, or when the run ends with the element open.
    bool TextStashed = false;
    // The last two counters of Occurrences used, by the name's characters as the key holds them:
    // wide elements mostly repeat one or two kinds of child, and the same characters are the
    // same name (shared names are one string), which spares hashing it again.
    struct TRecent {
      const WideChar* Name = nullptr;
      size_t Length = 0;
      bool Text = false;
      int32_t* Next = nullptr;
    } Recent[2];
    unsigned RecentTurn = 0;
  };

  TQlXmlFile& F;
  TQlTextFile& TF;
  // The nesting this parse accepts, as the stack of the thread that runs it allows.
  const int MaxDepth = XmlDepthLimit();
  // An element was opened outside any other: the root (WellFormed refuses a second one).
  bool RootSeen = false;
  TParseBuffer Buf;  // input read and not consumed: Buf[Pos..]
  // Chunks decoded and not yet read: Ahead[AheadPos..AheadEnd); the string keeps its size, so
  // that refilling it writes over what is there.
  WideString Ahead;
  size_t AheadPos = 0;
  size_t AheadEnd = 0;
  size_t Pos = 0;
  size_t GtCache = NPos;  // a ">" known to stand at or after Pos
  bool InputEnded = false;
  // The input in hand goes on with the same text where the text file cut a long piece: at the
  // end of the block (BlockCut), at the end of the buffer (BufEndsCut).
  bool BlockCut = false;
  bool BufEndsCut = false;
  TRun* Run = nullptr;
  // A pull session (BeginPull): each call reads up to the next element at the level the caller
  // streams, whose start tag waits in Pulled; one run counts the lines of the whole file.
  bool Pulling = false;
  bool RootPulled = false;  // the first element was handed out: what stands beside it is dropped
  TRun PullRun;
  std::unique_ptr<TQlXmlTag> Pulled;
  TQlProgress* PullProgress = nullptr;  // the global progress object, its Escape switch to restore
  bool PullSavedEscape = false;
  // A white-space run read and not yet placed. Kept as text: without preserved white space it
  // is mostly dropped at the next tag, and a node for it would be made for nothing. A run read
  // straight from the decoded block is only viewed there, until the block is written over.
  struct TPendingSpace {
    bool Set = false;
    WideStringView Text;
    WideString Kept;
    explicit operator bool() const { return Set; }
    void Assign(WideStringView Value) {
      Kept.assign(Value);
      Text = Kept;
      Set = true;
    }
    void View(WideStringView Value) {
      Text = Value;
      Set = true;
    }
    // Called before the block is written over.
    void Keep() {
      if (Set && Text.data() != Kept.data()) Assign(WideString(Text));
    }
    void reset() { Set = false; }
  } PendingSpace;
  // The text being read, while it is one piece viewed in the decoded block (most texts: one
  // chunk holds a text up to the "<" that ends it); kept as PendingSpace is.
  TPendingSpace TextPiece;

  std::unique_ptr<TQlXmlTag> TakePendingSpace() {
    PendingSpace.reset();
    return TQlXmlTag::CreateWhiteSpace(PendingSpace.Text);
  }
  std::vector<TQlXmlName> NameStack;
  std::vector<TFrame> SpareStack;  // see ParseMain
  // The children of the open elements, innermost last, not yet in their elements: each one's
  // come here until its end tag (or the end of the run) moves them into an array of their
  // number, instead of an array grown, copied and dropped step by step per element.
  std::vector<TQlXmlTag*> Kids;
  std::array<const WideString*, 256> Names;  // recently used shared names
  std::vector<std::pair<size_t, int>> Regions;  // end of replacement text in Buf, nesting depth
  std::vector<TQlXmlAttribute*> Scratch;
  // ReadFlatContent's pieces, kept from element to element: the elements, their attributes, and
  // the decoded texts (FlatText), which follow the content's own units in the flat content
  // (FlatDecoded: the elements whose text is one of them).
  std::vector<TQlXmlFlatElement> FlatElements;
  std::vector<TQlXmlFlatAttribute> FlatAttributes;
  WideString FlatText;
  std::vector<size_t> FlatDecoded;
  WideString TextScratch, LeadScratch, TrailScratch, EarlyText;

  bool BufferEmpty() const { return Pos >= Buf.size(); }

  // The start of the chunk the buffer's window ends with. In the window every "<" begins a
  // chunk (the block is cut before each one), so none stands after that start.
  const WideChar* LastChunk = nullptr;
  // The first "<" at or after From in the buffer, or NPos.
  size_t FindLt(size_t From) const {
    const auto At = reinterpret_cast<uintptr_t>(Buf.data() + From);
    const auto Last = reinterpret_cast<uintptr_t>(LastChunk);
    if (Buf.InBlock() && LastChunk && Last >= reinterpret_cast<uintptr_t>(Buf.data()) && At > Last) return NPos;
    return FindIn(Buf, u'<', From);
  }

  bool IsCancelled() const {
    if (F.OnProgress) return F.Cancelled;
    if (F.Cancelled) return true;
    const TQlProgress* P = GlobalProgress();
    return P && P->Cancelled;
  }
  // A parse is cancelled from a progress report or an element callback (or from another thread,
  // which shows at the next report): the flags are looked at again only after one of those.
  bool CancelAsked = true;
  bool CancelledNow() {
    if (!CancelAsked) return false;
    if (IsCancelled()) return true;
    CancelAsked = false;
    return false;
  }

  // ProgressByPercent: the position from which the percentage read is the next one.
  int64_t NextPercentAt = 0;
  // A chunk read must report: always, unless reports go by percent and the next percentage lies
  // beyond the position, which moves only when the next block is read.
  bool ProgressDue = true;
  void ReportProgress() {
    if (F.OnProgress) {
      const int64_t Position = TF.GetPosition();
      if (F.ProgressByPercent && Position < NextPercentAt) {
        ProgressDue = false;
        return;
      }
      CancelAsked = true;
      const int64_t Size = TF.GetSize();
      const int Percent = Size > 0 ? static_cast<int>(Position * 100 / Size) : 0;
      if (F.ProgressByPercent)
        NextPercentAt = Size > 0 ? ((int64_t(Percent) + 1) * Size + 99) / 100 : std::numeric_limits<int64_t>::max();
      F.OnProgress(F, Percent, F.Cancelled);
    } else if (TQlProgress* P = GlobalProgress()) {
      CancelAsked = true;
      P->SetProgress(TF.GetSize(), TF.GetPosition());
    } else if (F.Cancelled) {
      CancelAsked = true;  // with nothing to report to, the file's own flag is all there is
    }
  }

  // Wide: the buffer views the whole rest of the decoded block, of which only the chunks up to
  // the one at ChunkAt count as read. The usual steps of a parse (tags, attributes, texts) stop
  // at a "<" anyway, so they need not know where a chunk ends: a text that ends at a "<" reads
  // the chunk there (StepTo), and a tag that ends right before one leaves it for the main loop,
  // which takes every "<" it meets for the start of a chunk read. Any other step narrows the
  // buffer to the chunks read first (Narrow), and reads on chunk by chunk from there.
  // Only while chunks make no progress report (which is due once per block at most then).
  bool Wide = false;
  const WideChar* ChunkAt = nullptr;

  // Ends Wide: the buffer ends where the chunk at ChunkAt does, the chunks after it are unread.
  // Nothing the steps of Wide consumed holds a "<" after ChunkAt.
  [[gnu::noinline]] void NarrowWide() {
    Wide = false;
    const WideChar* const B = Buf.data();
    const WideChar* const E = B + Buf.size();
    const WideChar* const From = std::max(B + Pos, ChunkAt + 1);
    const WideChar* const Next = From < E ? FindUnit(From, size_t(E - From), u'<') : nullptr;
    const WideChar* const End = Next ? Next : E;
    AheadPos = static_cast<size_t>(End - Ahead.data());
    Buf.View(B, static_cast<size_t>(End - B));
    if (Next) BufEndsCut = false;
    LastChunk = ChunkAt;
  }
  [[gnu::always_inline]] void Narrow() {
    if (Wide) NarrowWide();
  }
  // Wide: what was read ends at the "<" at At, whose chunk is read now, as the error context of
  // the run when Context is set.
  [[gnu::always_inline]] void StepTo(size_t At, bool Context) {
    Pos = At;
    ChunkAt = Buf.data() + At;
    if (Context) Run->SetContextAt(ChunkAt, Buf.data() + Buf.size());
    GtCache = NPos;
    MarkupAt.clear();
  }

  // Mostly the buffer is used up and views the block, whose next chunk it may then view
  // instead: nothing buffered to keep, no report due.
  bool MayViewNext() const {
    return AheadPos < AheadEnd && Pos >= Buf.size() && Buf.InBlock() && !ProgressDue && Regions.empty() &&
           !InputEnded;
  }

  // Appends the next chunk (the text up to the next "<"); false when the input brought nothing.
  // With Context set, the chunk is remembered as the error context of the run.
  bool ReadChunk(bool Context = false) {
    Narrow();
    if (MayViewNext()) [[likely]] {
      const WideChar* const Text = Ahead.data() + AheadPos;
      const size_t Left = AheadEnd - AheadPos;
      const WideChar* const Next = Left > 1 ? FindUnit(Text + 1, Left - 1, u'<') : nullptr;
      const size_t Size = Next ? static_cast<size_t>(Next - Text) : Left;
      AheadPos += Size;
      if (Context) Run->SetContext(WideStringView(Text, std::min(Size, MaxErrorContext)), true);
      Buf.View(Text, Size);
      BufEndsCut = !Next && BlockCut;
      Pos = 0;
      GtCache = NPos;
      MarkupAt.clear();
      LastChunk = Text;
      return true;
    }
    return ReadChunkSlow(Context);
  }
  // ReadChunk where the steps that follow are those that Wide allows (the main loop's next
  // markup): the buffer views the rest of the block where it may.
  bool ReadChunkWide(bool Context = false) {
    if (Wide || !MayViewNext()) return ReadChunk(Context);
    const WideChar* const Text = Ahead.data() + AheadPos;
    const size_t Left = AheadEnd - AheadPos;
    AheadPos = AheadEnd;
    Buf.View(Text, Left);
    BufEndsCut = BlockCut;
    Wide = true;
    ChunkAt = Text;
    if (Context) Run->SetContextAt(Text, Text + Left);
    Pos = 0;
    GtCache = NPos;
    MarkupAt.clear();
    return true;
  }
  [[gnu::noinline]] bool ReadChunkSlow(bool Context) {
    if (InputEnded) return false;
    if (AheadPos >= AheadEnd) NextBlock();
    if (AheadPos >= AheadEnd) return ReadSingleChunk(Context);
    // The usual case: the next chunk of the decoded block, which the buffer views.
    const WideChar* const B = Ahead.data();
    const size_t N = AheadEnd;
    const WideChar* const Next = AheadPos + 1 < N ? FindUnit(B + AheadPos + 1, N - AheadPos - 1, u'<') : nullptr;
    const size_t E = Next ? static_cast<size_t>(Next - B) : N;
    const WideStringView Text(B + AheadPos, E - AheadPos);  // never empty
    AheadPos = E;
    ReportProgress();
    if (Context) Run->SetContext(WideStringView(Text.data(), std::min(Text.size(), MaxErrorContext)), true);
    DropConsumed();
    Buf.Append(Text, true);
    BufEndsCut = !Next && BlockCut;
    LastChunk = Text.data();
    return true;
  }

  // UTF-8 input is decoded a block of chunks at a time; a declaration ends a block, since it
  // may switch the encoding of what follows.
  [[gnu::noinline]] void NextBlock() {
    // Input not read again for its lines has those of the block done with counted now.
    if (!InFileBlock && AheadEnd > 0) LinesBefore += CountLineFeeds(Ahead.data(), Ahead.data() + AheadEnd);
    const bool WasInFileBlock = InFileBlock;
    const int64_t WasEnd = TF.LastChunksEnd();
    AheadPos = AheadEnd = 0;
    ProgressDue = true;
    LastChunk = nullptr;
    for (TRun* R = Run; R; R = R->Outer) R->Keep();
    PendingSpace.Keep();
    TextPiece.Keep();
    // Consumed whole, the buffer is not copied (read without narrowing, it may view most of the
    // block); ReadChunkSlow would drop it next.
    if (Pos >= Buf.size()) DropConsumed();
    Buf.Detach();
    if (!F.DeclarationOnly) AheadEnd = TF.ReadChunks('<', ChunkBlockBytes, "<?xml", Ahead);
    BlockCut = AheadEnd > 0 && TF.LastPieceCut();
    InFileBlock = AheadEnd > 0 && !LinesFile.empty();
    if (InFileBlock) {
      BlockStarts.push_back(TF.LastChunksAt());
    } else if (WasInFileBlock) {
      // Read on a chunk at a time (or at its end): counted as it goes from there.
      SwitchedAt = WasEnd;
      LinesBefore = 1;
    }
  }

  // A chunk read on its own (input that is not decoded in blocks).
  [[gnu::noinline]] bool ReadSingleChunk(bool Context) {
    if (TF.Eof()) {
      InputEnded = true;
      return false;
    }
    WideString Single = TF.ReadLine(u'<');
    LinesBefore += CountLineFeeds(Single.data(), Single.data() + Single.size());
    ReportProgress();
    if (Single.empty()) {
      if (TF.Eof()) InputEnded = true;
      return false;
    }
    if (Context) Run->SetContext(WideStringView(Single).substr(0, MaxErrorContext), false);
    DropConsumed();
    if (Buf.empty())
      Buf.Take(std::move(Single));
    else
      Buf.Append(Single, false);
    BufEndsCut = TF.LastPieceCut();
    return true;
  }

  // ---- lines, counted only where one is asked for (a message, a place handed out) ----
  // A file read by name, in blocks of UTF-8, where a line feed is one byte and one unit: for what
  // lies before the block in hand it is read again, and a place in it is a block and an offset.
  // Other input has each block's line feeds counted as it goes.
  std::filesystem::path LinesFile;   // the file read by name; empty for other input
  std::vector<int64_t> BlockStarts;  // where in the file each block read from it begins
  bool InFileBlock = false;          // Ahead holds the last of them
  int LinesBefore = 1;               // otherwise: the line at Ahead[0] (or at the end of what was read)
  int64_t SwitchedAt = -1;           // ...counted from this offset of the file read by name, if any
  int64_t FileCountedTo = 0;         // the file's line feeds counted before this offset
  int FileCountedLines = 1;          // make the line there
  struct TPlace {
    int32_t Value;  // a unit offset in the block, or (Block < 0) the line
    int32_t Block;
  };
  std::vector<TPlace> Places;

  static int CountLineFeeds(const WideChar* P, const WideChar* E) {
    return static_cast<int>(CountUnit(P, static_cast<size_t>(E - P), u'\n'));
  }
  // The line at Offset of the file read by name (a line feed there is the one byte 0x0A).
  int FileLinesBefore(int64_t Offset) {
    // Asked again where it stopped (every element of a block): nothing to open or read.
    if (Offset == FileCountedTo) return FileCountedLines;
    if (Offset < FileCountedTo) {
      FileCountedTo = 0;
      FileCountedLines = 1;
    }
    std::ifstream In(LinesFile, std::ios::binary);
    In.seekg(FileCountedTo);
    char Piece[1 << 16];
    while (In && FileCountedTo < Offset) {
      In.read(Piece, std::min<int64_t>(sizeof Piece, Offset - FileCountedTo));
      const std::streamsize Got = In.gcount();
      if (Got <= 0) break;
      FileCountedLines += static_cast<int>(CountByte(Piece, static_cast<size_t>(Got), '\n'));
      FileCountedTo += Got;
    }
    return FileCountedLines;
  }
  // Where the block in hand holds Buf[At] (the units of it before), or NPos where that cannot be
  // told (the buffer holds text of a block read before, or text that replaced references).
  size_t BlockOffsetOf(size_t At) const {
    const WideChar* const Block = Ahead.data();
    if (Buf.InBlock() && AheadEnd > 0 && Buf.data() >= Block && Buf.data() + Buf.size() <= Block + AheadEnd)
      return static_cast<size_t>(Buf.data() + std::min(At, Buf.size()) - Block);
    // The buffer ends where the reading has got to.
    const size_t After = Buf.size() - std::min(At, Buf.size());
    return Regions.empty() && After <= AheadPos ? AheadPos - After : NPos;
  }
  // The line at Ahead[0] (or, read a chunk at a time, at the end of what was read).
  int BaseLine() {
    if (InFileBlock) return FileLinesBefore(BlockStarts.back());
    return SwitchedAt >= 0 ? FileLinesBefore(SwitchedAt) + LinesBefore - 1 : LinesBefore;
  }
  // The line of the input at Buf[At].
  [[gnu::noinline]] int LineAt(size_t At) {
    const WideChar* const Block = Ahead.data();
    const int Base = BaseLine();
    if (Buf.InBlock() && AheadEnd > 0 && Buf.data() >= Block && Buf.data() + Buf.size() <= Block + AheadEnd)
      return Base + CountLineFeeds(Block, Buf.data() + std::min(At, Buf.size()));
    // The buffer ends where the reading has got to (read a chunk at a time, Base is the line
    // there already).
    const int AtEnd = Base + CountLineFeeds(Block, Block + AheadPos);
    if (!Regions.empty() || At >= Buf.size()) return AtEnd;
    return AtEnd - CountLineFeeds(Buf.data() + At, Buf.data() + Buf.size());
  }
  // A place in the input for its line later on: in a block of the file read by name, the block
  // and the offset (nothing counted now); elsewhere the line itself. Its number, from 1.
  int32_t MarkPlace(size_t At) {
    const size_t Offset = BlockOffsetOf(At);
    if (InFileBlock && Offset != NPos)
      Places.push_back({static_cast<int32_t>(Offset), static_cast<int32_t>(BlockStarts.size() - 1)});
    else
      Places.push_back({static_cast<int32_t>(LineAt(At)), -1});
    return static_cast<int32_t>(Places.size());
  }
  int LineOfPlace(int32_t Number) {
    if (Number <= 0 || size_t(Number) > Places.size()) return 0;
    const TPlace Place = Places[size_t(Number) - 1];
    if (Place.Block < 0) return static_cast<int>(Place.Value);
    const int64_t Start = BlockStarts[size_t(Place.Block)];
    int Line = FileLinesBefore(Start);
    if (InFileBlock && size_t(Place.Block) + 1 == BlockStarts.size())
      return Line + CountLineFeeds(Ahead.data(), Ahead.data() + std::min<size_t>(size_t(Place.Value), AheadEnd));
    // A block read before: its bytes again, as many characters as the place's units (a
    // character beyond the BMP is two), the line feeds among them counted.
    std::ifstream In(LinesFile, std::ios::binary);
    In.seekg(Start);
    int64_t Units = 0;
    char Piece[1 << 12];
    while (In && Units < Place.Value) {
      In.read(Piece, sizeof Piece);
      const std::streamsize Got = In.gcount();
      if (Got <= 0) break;
      for (std::streamsize I = 0; I < Got && Units < Place.Value; ++I) {
        const auto B = static_cast<unsigned char>(Piece[I]);
        if ((B & 0xC0) == 0x80) continue;  // a continuation byte: part of the character before
        Units += B >= 0xF0 && B <= 0xF4 ? 2 : 1;
        Line += B == '\n';
      }
    }
    return Line;
  }
  // The line a message names: the exact line of the input at Pos while the file must be
  // well-formed (a project), else the count of chunks read (Run->Line), as it always was.
  int MessageLine() { return F.WellFormed ? LineAt(Pos) : Run->Line; }

  // Drops what was consumed before the buffer grows.
  [[gnu::always_inline]] void DropConsumed() {
    if (Pos > 0 && (Pos >= Buf.size() || (Pos >= 4096 && Pos * 2 >= Buf.size()))) {
      Buf.Consume(Pos);
      if (GtCache != NPos) GtCache = GtCache >= Pos ? GtCache - Pos : NPos;
      for (auto& R : Regions) R.first = R.first > Pos ? R.first - Pos : 0;
      MarkupAt.clear();  // all passed: noted markup stands before a "<" of the buffer
      Pos = 0;
    }
  }

  // Reads chunks until T occurs at or after Pos; its index, or NPos when the input ended first.
  size_t Ensure(WideStringView T) {
    if (T.size() == 1) return Ensure(T[0]);
    Narrow();
    size_t From = Pos;
    for (;;) {
      const size_t P = FindIn(Buf, T, From);
      if (P != NPos) return P;
      size_t Rel = Buf.size() - Pos;
      Rel = Rel >= T.size() ? Rel - (T.size() - 1) : 0;
      if (!ReadChunk()) return NPos;
      From = Pos + Rel;
    }
  }

  size_t Ensure(WideChar C) {
    Narrow();
    size_t From = Pos;
    for (;;) {
      const size_t P = FindIn(Buf, C, From);
      if (P != NPos) return P;
      From = Buf.size() - Pos;  // relative: reading a chunk may move the buffer
      if (!ReadChunk()) return NPos;
      From += Pos;
    }
  }

  size_t EnsureGt() {
    Narrow();
    if (GtCache != NPos && GtCache >= Pos && GtCache < Buf.size() && Buf[GtCache] == u'>') return GtCache;
    GtCache = Ensure(u'>');
    return GtCache;
  }

  [[gnu::always_inline]] WideStringView TakeSpace() {
    // Most calls meet no white space at all.
    if (Pos >= Buf.size() || !IsSpaceUnit(Buf[Pos])) return {};
    // Scanned in locals: the member would be stored at every step.
    const WideChar* const B = Buf.data();
    const size_t N = Buf.size();
    const size_t S = Pos;
    size_t P = S + 1;
    while (P < N && IsSpaceUnit(B[P])) ++P;
    Pos = P;
    return WideStringView(B + S, P - S);
  }

  // A name that ends at white space or one of the stop characters.
  [[gnu::always_inline]] WideStringView TakeName(bool StopAtEquals) {
    const size_t S = Pos;
    const size_t N = Buf.size();
    constexpr uint64_t Stops = (1ull << '>') | (1ull << '/') | (1ull << ' ') | (1ull << '\n') | (1ull << '\r') | (1ull << '\t');
    // Wide, the buffer ends for the name at the next "<".
    const uint64_t Mask = (StopAtEquals ? Stops | (1ull << '=') : Stops) | (uint64_t(Wide) << '<');
    const WideChar* const B = Buf.data();
    size_t P = S;  // a local: the member would be stored at every step
    // Up to the first unit that may stop the name: one at or below '>' (every stop but U+00A0
    // is) or U+00A0; the loop below tells whether it does.
    P = static_cast<size_t>(FindAtMostOr(B + P, B + N, u'>', u'\u00A0') - B);
    while (P < N) {
      const WideChar C = B[P];
      if (C < 64 ? (Mask >> C) & 1 : C == u'\u00A0') break;
      ++P;
    }
    Pos = P;
    return WideStringView(B + S, P - S);
  }

  // Inline: nearly every name is one of the recently used ones, found in a few steps.
  [[gnu::always_inline]] TQlXmlName MakeName(WideStringView N) {
    if (N.empty()) return {};
    const size_t H = (N.size() * 31 + N[0] * 7 + N[N.size() - 1] * 13 + N[N.size() / 2]) & 255;
    const WideString* S = Names[H];
    if (S && S->size() == N.size()) {
      // Names of up to eight units in one compare: a shared name's string holds at least eight
      // (the short-string room, or a block with room for the terminator); the buffer must too.
      if (N.size() <= 8 && Buf.data() + Buf.size() - N.data() >= 8) {
        if (SameShortUnits(S->data(), N.data(), N.size())) return TQlXmlName::FromShared(S);
      } else
      if (SameUnits(S->data(), N.data(), N.size()))
        return TQlXmlName::FromShared(S);
    }
    return InternName(N, H);
  }
  [[gnu::noinline]] TQlXmlName InternName(WideStringView N, size_t H) {
    const WideString* S = TQlXmlName::Intern(N);
    if (!S) return TQlXmlName(N);
    Names[H] = S;
    return TQlXmlName::FromShared(S);
  }

  WideString DecodePredefined(WideStringView Raw) {
    if (!(F.ExpandEntities & XmlExpandPredefined) || !NeedsPredefinedDecode(Raw)) return WideString(Raw);
    return F.FEntities->Decode(Raw, XmlExpandPredefined);
  }

  // Declared entities are replaced in attribute values as in text; then the predefined ones
  // and character references.
  [[gnu::noinline]] WideString DecodeReferencesInValue(WideStringView Raw) {
    const TQlXmlEntityKinds Kinds = F.ExpandEntities & (XmlExpandInternal | XmlExpandExternal);
    if (Kinds && Raw.find(u'&') != WideStringView::npos)
      return DecodePredefined(F.FEntities->ExpandReferences(Raw, Kinds, MaxEntityNesting));
    return DecodePredefined(Raw);
  }

  // The value of A, cut at white space when the options say so.
  [[gnu::always_inline]] void StoreValue(TQlXmlAttribute& A, WideStringView Value) {
    if (F.SplitWhiteSpace() && !Value.empty() && (IsXmlSpace(Value.front()) || IsXmlSpace(Value.back())))
      StoreCutValue(A, Value);
    else
      A.SetValue(Value);
  }
  [[gnu::noinline]] void StoreCutValue(TQlXmlAttribute& A, WideStringView Value) {
    size_t B = 0, E = Value.size();
    while (B < E && IsXmlSpace(Value[B])) ++B;
    while (E > B && IsXmlSpace(Value[E - 1])) --E;
    if (F.PreserveWhiteSpace()) {
      A.SetLeadingSpace(Value.substr(0, B));
      A.SetTrailingSpace(Value.substr(E));
    }
    A.SetValue(Value.substr(B, E - B));
  }
  // Apart, so that the usual value costs no string of its own.
  [[gnu::noinline]] void StoreDecodedValue(TQlXmlAttribute& A, WideStringView Raw) {
    const WideString Decoded = DecodeReferencesInValue(Raw);
    // Controls of the raw text kept as such when none came from a reference.
    const size_t AsSuch = CountControls(Raw);
    A.RawControls = AsSuch > 0 && CountControls(Decoded) == AsSuch;
    StoreValue(A, Decoded);
  }
  // TAB, LF and CR in Text.
  static size_t CountControls(WideStringView Text) {
    size_t N = 0;
    for (const WideChar C : Text) N += C == u'\t' || C == u'\n' || C == u'\r';
    return N;
  }

  // An attribute of the element named Element.
  std::unique_ptr<TQlXmlAttribute> ReadAttribute(WideStringView Element) {
    EnsureGt();
    if (BufferEmpty()) return nullptr;
    const WideChar First = Buf[Pos];
    if (First == u'>' || First == u'/' || First == u'?') return nullptr;
    // Not make_unique: its value-initialisation would clear the object before the constructor
    // sets every member anyway.
    std::unique_ptr<TQlXmlAttribute> A(new TQlXmlAttribute);
    A->SetName(MakeName(TakeName(true)));
    if (F.WellFormed && A->Name().empty())
      throw XMLException(Format(res::SXmlNoAttributeName, {MessageLine(), WideString(Element)}));
    // A new attribute holds no white space: only what is there is stored.
    if (const WideStringView S = TakeSpace(); !S.empty()) A->SetSpaceBeforeEquals(S);
    // Most values are taken straight from the buffer, which does not change before they are stored.
    WideStringView Value;
    bool Stored = false, Plain = false;
    if (!BufferEmpty() && Buf[Pos] == u'=') {
      ++Pos;
      if (const WideStringView S = TakeSpace(); !S.empty()) A->SetSpaceAfterEquals(S);
      if (BufferEmpty()) Ensure(u">");
      if (F.WellFormed && (BufferEmpty() || (Buf[Pos] != u'"' && Buf[Pos] != u'\'')))
        throw XMLException(Format(res::SXmlValueNotQuoted, {MessageLine(), A->Name(), WideString(Element)}));
      if (!BufferEmpty()) {
        const WideChar Quote = Buf[Pos];
        A->QuoteKind = Quote == u'"' ? 0 : 1;
        ++Pos;
        // One scan finds the closing quote of most values, and tells that nothing in them is
        // decoded (the quotes are among the special characters) and that they hold no TAB, LF
        // or CR.
        const WideChar* const Begin = Buf.data();
        const WideChar* const Special =
            FindAnyUnit<u'&', u'\'', u'"', u'<', u'>', u'\t', u'\n', u'\r'>(Begin + Pos, Begin + Buf.size());
        Plain = Special != Begin + Buf.size() && *Special == Quote;
        size_t End = Plain ? static_cast<size_t>(Special - Begin) : FindIn(Buf, Quote, Pos);
        if (End == NPos) End = Ensure(WideStringView(&Quote, 1));
        if (F.WellFormed) CheckValue(End, *A, Element);
        if (End != NPos) {
          const WideStringView Raw(Buf.data() + Pos, End - Pos);
          if (!Plain && NeedsPredefinedDecode(Raw)) {
            StoreDecodedValue(*A, Raw);
            Stored = true;
          } else {
            Value = Raw;
          }
          Pos = End + 1;
        }
      }
    } else if (F.WellFormed) {
      throw XMLException(Format(res::SXmlNoAttributeValue, {MessageLine(), A->Name(), WideString(Element)}));
    }
    if (!Stored) {
      A->RawControls = !Plain && CountControls(Value) > 0;
      StoreValue(*A, Value);
    }
    A->EntityForms = F.FEntities->FormsSeen;
    if (const WideStringView S = TakeSpace(); !S.empty()) A->SetSpaceAfter(S);
    return A;
  }

  // A value ends at End (NPos: never), and holds no "<": a quote left out before it would
  // make the value swallow the markup that follows.
  [[gnu::noinline]] void CheckValue(size_t End, const TQlXmlAttribute& A, WideStringView Element) {
    if (End == NPos) throw XMLException(Format(res::SXmlValueNotClosed, {MessageLine(), A.Name(), WideString(Element)}));
    if (FindUnit(Buf.data() + Pos, End - Pos, u'<'))
      throw XMLException(Format(res::SXmlLtInValue, {MessageLine(), A.Name(), WideString(Element)}));
  }

  struct TPlainAttribute {
    WideStringView Name;
    WideStringView Value;
    uint8_t QuoteKind;
    bool BlankAfter;
  };
  // An attribute of the usual form, read without the steps the others need: name="value" (or in
  // single quotes) with nothing in the value to decode, cut or keep as raw controls, then one
  // blank or none. Nullptr, and nothing consumed, for any other form; ReadAttribute reads it the
  // same way. Reading ahead for the tag's ">" is left to that: a value in the buffer needs none.
  [[gnu::always_inline]] TQlXmlAttribute* ReadPlainAttribute() {
    TPlainAttribute P;
    if (!ScanPlainAttribute(P)) return nullptr;
    return new TQlXmlAttribute(MakeName(P.Name), P.Value, F.FEntities->FormsSeen, P.QuoteKind, P.BlankAfter);
  }
  // ReadPlainAttribute's reading, the attribute's parts in A (views into the buffer): false, and
  // nothing consumed, for another form.
  [[gnu::always_inline]] bool ScanPlainAttribute(TPlainAttribute& A) {
    const size_t Start = Pos;
    const WideStringView Name = TakeName(true);
    const WideChar* const B = Buf.data();
    const size_t N = Buf.size();
    const size_t Open = Pos + 1;
    if (Name.empty() || Name[0] == u'?' || Open >= N || B[Pos] != u'=' || (B[Open] != u'"' && B[Open] != u'\'')) {
      Pos = Start;
      return false;
    }
    const WideChar Quote = B[Open];
    const WideChar* const Special =
        FindAnyUnit<u'&', u'\'', u'"', u'<', u'>', u'\t', u'\n', u'\r'>(B + Open + 1, B + N);
    const size_t Close = static_cast<size_t>(Special - B);
    // After the value: one blank that no other white space follows, or none.
    const size_t After = Close + 1;
    const bool Blank = After < N && B[After] == u' ';
    if (Close == N || *Special != Quote || (After + Blank < N && IsSpaceUnit(B[After + Blank])) ||
        (Blank && (After + 1 == N || (Wide && B[After + 1] == u'<')))) {
      Pos = Start;
      return false;
    }
    const WideStringView Value(B + Open + 1, Close - Open - 1);
    if (F.SplitWhiteSpace() && !Value.empty() && (IsXmlSpace(Value.front()) || IsXmlSpace(Value.back()))) {
      Pos = Start;
      return false;
    }
    A = {Name, Value, uint8_t(Quote == u'"' ? 0 : 1), Blank};
    Pos = After + Blank;
    return true;
  }

  // The attributes of a start tag, collected first so that the list gets its exact size.
  void ReadAttributes(TQlXmlTag& Tag) {
    Scratch.clear();
    try {
      // A tag mostly ends at its ">" right after the last attribute: no call to find that out.
      while (!(Pos < Buf.size() && Buf[Pos] == u'>')) {
        // Room first, so that the attribute made is held at once.
        if (Scratch.size() == Scratch.capacity()) Scratch.reserve(Scratch.size() * 2 + 16);
        if (TQlXmlAttribute* Plain = ReadPlainAttribute()) {
          Plain->SetOwner(&Tag);
          Scratch.push_back(Plain);
          continue;
        }
        // The end of an empty-element tag, its ">" in the chunk: ReadAttribute would find no
        // attribute, nor read on.
        if (Wide && Pos + 1 < Buf.size() && Buf[Pos] == u'/' && Buf[Pos + 1] == u'>') break;
        auto A = ReadAttribute(Tag.Name());
        if (!A) break;
        A->SetOwner(&Tag);
        Scratch.push_back(A.get());
        A.release();
      }
      auto& Items = Tag.FAttributes.FItems;
      Items.reserve(Items.size() + Scratch.size());
    } catch (...) {
      for (TQlXmlAttribute* A : Scratch) delete A;
      Scratch.clear();
      throw;
    }
    Tag.FAttributes.FItems.append(Scratch.data(), Scratch.size());
    Scratch.clear();
  }

  // Makes the text child that Frame's element holds in its own text.
  void Unstash(TFrame& Frame) {
    if (!Frame.TextStashed) return;
    Frame.TextStashed = false;
    auto Node = std::make_unique<TQlXmlTag>(xkText, WideStringView(), WideStringView());
    Node->FText = std::move(Frame.Tag->FText);
    AppendChild(&Frame, std::move(Node));
  }

  // After a failure or at the end of a run with elements still open: the tree as it would be
  // without stashed texts. Never throws (it runs while an exception is on its way).
  void UnstashAll(std::vector<TFrame>& Stack) noexcept {
    // Innermost first: its children are the last ones waiting. Only the innermost element can
    // hold its text stashed (any child, an element too, unstashes it).
    for (size_t I = Stack.size(); I-- > 0;) {
      TFrame& Frame = Stack[I];
      try {
        Unstash(Frame);
      } catch (...) {
        Frame.TextStashed = false;
      }
      try {
        TakeKids(Frame);
      } catch (...) {
        // No room for the array: the children are dropped rather than leaked.
        for (size_t K = Frame.KidsFrom; K < Kids.size(); ++K) delete Kids[K];
        Kids.resize(Frame.KidsFrom);
      }
    }
  }

  // Moves the children Frame's element got while open into the element, in one array.
  void TakeKids(TFrame& Frame) {
    const size_t From = Frame.KidsFrom;
    if (Kids.size() <= From) return;
    Frame.Tag->FChildren.append(Kids.data() + From, Kids.size() - From);
    Kids.resize(From);
  }

  // The Occurrence of Child (an element or a text) appended to Frame's element: one more than
  // the last sibling of its kind and name, read while open or before.
  int32_t NextOccurrence(const TFrame& Frame, const TQlXmlTag& Child) const {
    const WideString& Name = Child.Name();
    const bool Element = Child.Kind != xkText;
    for (size_t I = Kids.size(); I-- > Frame.KidsFrom;) {
      const TQlXmlTag& S = *Kids[I];
      const bool Same = Element ? S.Kind == xkElement || S.Kind == xkEmptyElement : S.Kind == xkText;
      // Shared names are one string: the same address is the same name.
      if (Same && (&S.Name() == &Name || S.Name() == Name)) return S.Occurrence + 1;
    }
    const TQlXmlTag& Parent = *Frame.Tag;
    return Parent.FChildren.empty() ? 0 : Parent.NextOccurrence(Child, Parent.FChildren.size());
  }

  TQlXmlTag* AppendChild(TFrame* Frame, std::unique_ptr<TQlXmlTag> Node) {
    if (Frame->TextStashed) Unstash(*Frame);
    TQlXmlTag& Parent = *Frame->Tag;
    TQlXmlTag* N = Node.get();
    const bool Counted = N->Kind == xkElement || N->Kind == xkEmptyElement || N->Kind == xkText;
    const size_t Count = Parent.FChildren.size() + (Kids.size() - Frame->KidsFrom);
    if (!Counted) {
      N->Occurrence = 0;
    } else if (Count < OccurrenceMapThreshold && !Frame->Occurrences) {
      N->Occurrence = NextOccurrence(*Frame, *N);
    } else {
      // Many children: counting by name keeps wide elements linear.
      auto KeyOf = [](const TQlXmlTag& T) { return TOccurrenceKey{WideStringView(T.Name()), T.Kind == xkText}; };
      if (!Frame->Occurrences) {
        Frame->Occurrences = std::make_unique<std::unordered_map<TOccurrenceKey, int32_t, TOccurrenceHash>>();
        auto Note = [&](const TQlXmlTag* C) {
          if (C->Kind == xkElement || C->Kind == xkEmptyElement || C->Kind == xkText)
            (*Frame->Occurrences)[KeyOf(*C)] = C->Occurrence + 1;
        };
        for (const TQlXmlTag* C : Parent.FChildren.Span()) Note(C);
        for (size_t I = Frame->KidsFrom; I < Kids.size(); ++I) Note(Kids[I]);
      }
      const TOccurrenceKey Key = KeyOf(*N);
      int32_t* Next = nullptr;
      for (const TFrame::TRecent& R : Frame->Recent)
        if (R.Next && R.Name == Key.Name.data() && R.Length == Key.Name.size() && R.Text == Key.Text) Next = R.Next;
      if (!Next) {
        Next = &(*Frame->Occurrences)[Key];  // the map's nodes never move
        Frame->Recent[Frame->RecentTurn++ & 1] = {Key.Name.data(), Key.Name.size(), Key.Text, Next};
      }
      N->Occurrence = (*Next)++;
    }
    N->SetOwner(&Parent);
    // Numbered children first, as they close: a leaf now, an element at its end tag.
    if (Numbering && N->Kind != xkElement) N->Ordinal = Closed++;
    Kids.push_back(N);
    Node.release();
    return N;
  }
  // The nodes closed so far in elements, while the file numbers tags (NumberTagsWhileReading).
  bool Numbering = false;
  int32_t Closed = 0;

  TQlXmlTag* Place(std::vector<TFrame>& Stack, std::unique_ptr<TQlXmlTag> Node) {
    if (!Stack.empty()) return AppendChild(&Stack.back(), std::move(Node));
    // Texts and markup between the elements the caller streams belong to no element it keeps.
    if (Pulling && RootPulled) {
      if ((Node->Kind == xkText || Node->Kind == xkCData) && F.OnDroppedText && !IsSpaceOnly(Node->TextView()))
        F.OnDroppedText(Node->TextView(), LineAt(Pos), NameStack.empty() ? WideStringView() : NameStack.back().Get());
      return nullptr;
    }
    TQlXmlTag* N = Node.get();
    // An empty-element root is a whole document too (a project or options file with nothing in it);
    // refusing it would call a well-formed file corrupted.
    if (!F.FRoot && (N->Kind == xkElement || N->Kind == xkEmptyElement) &&
        (F.RootName.empty() || N->Name() == F.RootName))
      F.FRoot = N;
    F.FNodes.push_back(std::move(Node));
    return N;
  }

  // True when the entity table holds an entity of one of Kinds; counted again only when the
  // table has grown (a document type declares its entities before the texts that use them).
  bool HasEntitiesOf(TQlXmlEntityKinds Kinds) {
    const int Count = F.FEntities->Count();
    if (Count != KindsCounted) {
      KindsPresent = 0;
      for (int I = 0; I < Count; ++I) KindsPresent |= uint8_t(1u << F.FEntities->GetItem(I)->Kind);
      KindsCounted = Count;
    }
    return KindsPresent & Kinds;
  }
  int KindsCounted = -1;
  uint8_t KindsPresent = 0;

  // Internal and external entities in the text before the next "<" are expanded in the buffer,
  // so that markup inside a value is read as markup; true when something was replaced. The
  // references inside replacement text before its first "<" are expanded by the next call.
  // Text that replaced references is remembered as a region of the buffer; a reference met
  // inside such a region is one level deeper. An entity that brings back its own reference
  // ("<x/>&#38;e;") would otherwise produce elements without end.
  // The replacement is put in place of the consumed input in front of it (the rest of the
  // buffer never moves), so an entity of text and markup used many times stays linear.
  bool ExpandTextEntities(TQlXmlEntityKinds Kinds) {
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
  size_t PlaceInFront(size_t Lt, size_t Prefix, WideStringView Text) {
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

  // ---- entities of markup: read once, copied at every further reference ----
  // The replacement of a reference stays in the buffer as text (the texts around its markup
  // join their neighbours as they always did); where its markup stands is noted, and the main
  // loop, reaching that "<", copies the nodes the markup gave when it was first read.
  struct TMarkupAt {
    size_t Start;  // in Buf
    const TQlXmlEntity* Entity;
    int Depth;  // nesting of the replacement text it stands in
    uint32_t Expansion;  // which replacement
    size_t Repeat = 0;  // references to the same entity that follow it in the input (see RepeatedMarkup)
    uint32_t Tail = 0;  // the input text after each of them but the last: Tails[Tail - 1]; 0: none
  };
  struct TMarkupOf {
    bool Has = false;           // the value holds markup that copies may stand for
    size_t Begin = 0, End = 0;  // where, in the value
    bool AnyDepth = false;      // no reference inside: read alike at every nesting depth
    // As read at a nesting depth (key 0 when AnyDepth);
    // nullptr when it could not be read alone.
    std::vector<std::pair<int, std::unique_ptr<TQlXmlEntityMarkup>>> Read;
    int LastKey = -1;  // the last one asked for
    const TQlXmlEntityMarkup* Last = nullptr;
  };
  bool CopiesMarkup = XmlEntityMarkupCopies();  // off in the reader that reads an entity's markup once
  std::vector<TMarkupAt> MarkupAt;  // noted and not yet reached, the next one last
  std::unordered_map<const TQlXmlEntity*, TMarkupOf> MarkupOf;
  const TQlXmlEntity* LastEntity = nullptr;
  TMarkupOf* LastOf = nullptr;
  std::vector<TQlXmlReplacement> Replacements;
  uint32_t Expansions = 0;
  // The last text PlainTextBefore replaced references in, and what it became.
  WideString PlainRaw, PlainScratch;
  std::vector<TQlXmlEntity*> PlainUsed;
  uint64_t PlainChars = 0;
  bool PlainKnown = false;
  int MarkupCounted = -1;
  bool MarkupDeclared = false;

  bool MarkupEntitiesDeclared() {
    const int Count = F.FEntities->Count();
    if (Count != MarkupCounted) {
      MarkupDeclared = false;
      for (int I = 0; I < Count; ++I) {
        const TQlXmlEntity* E = F.FEntities->GetItem(I);
        if (E->Kind != xekPredefined && E->Value.find(u'<') != NPos) MarkupDeclared = true;
      }
      MarkupCounted = Count;
    }
    return MarkupDeclared && !F.OnElement;
  }

  [[gnu::always_inline]] TMarkupOf& MarkupOfEntity(const TQlXmlEntity* E) {
    if (E == LastEntity) return *LastOf;
    return NewMarkupOf(E);
  }
  [[gnu::noinline]] TMarkupOf& NewMarkupOf(const TQlXmlEntity* E) {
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
  void NoteMarkup(size_t At, int Depth) {
    const size_t First = MarkupAt.size();
    ++Expansions;
    for (const TQlXmlReplacement& R : Replacements) {
      const TMarkupOf& Of = MarkupOfEntity(R.Entity);
      if (Of.Has) MarkupAt.push_back({At + R.Offset + Of.Begin, R.Entity, Depth, Expansions});
    }
    Replacements.clear();
    std::reverse(MarkupAt.begin() + static_cast<std::ptrdiff_t>(First), MarkupAt.end());
  }

  // ---- one reference repeated: its replacement put in the buffer once ----
  // "&e;&e;&e;..." up to the next "<", with e's value markup between texts: the replacement of
  // the first reference goes into the buffer, the others are copies of e's nodes and of the text
  // between two of its markups, made when the main loop reaches that markup; when copies cannot
  // stand for it there, the replacements are written into the buffer after all (Materialize).
  struct TRepeated {
    const TQlXmlEntity* Entity = nullptr;
    size_t Count = 0;      // references
    size_t Rest = 0;       // where the rest of the raw text starts
    // The text after each of them (or each but the last), its references (to entities of plain
    // values) replaced, the characters they gave and the entities they used.
    size_t Tails = 0;
    WideString Tail;
    uint64_t TailChars = 0;
    std::vector<TQlXmlEntity*> TailUsed;
  };
  std::vector<WideString> Tails;  // of the repeated references noted (see TMarkupAt::Tail)
  // The text between two markups of the repeated entity, as PlainTextBefore makes it.
  struct TRepeatedText {
    uint32_t Expansion = 0;
    bool Has = false;  // a text node between them
    WideString Text;
    uint64_t Chars = 0;                // characters references in it gave
    std::vector<TQlXmlEntity*> Used;   // entities its references used, marked when first made
  } RepeatedText;

  // Where there is no region of replacement text at At: 1, else one more than its depth.
  int DepthAt(size_t At) const {
    for (auto It = Regions.rbegin(); It != Regions.rend(); ++It)
      if (It->first > At) return It->second + 1;
    return 1;
  }

  // Text becomes a text node as it stands: no special character in one pass, something besides
  // white space, and nothing for white-space splitting to cut.
  bool MadeAsItStands(WideStringView Text) const {
    constexpr uint64_t Special = (1ull << '&') | (1ull << '\'') | (1ull << '"') | (1ull << '>') | (1ull << '<');
    bool Solid = false;
    for (WideChar C : Text) {
      if (C < 64 && ((Special >> C) & 1)) return false;
      Solid |= !IsSpaceUnit(C);
    }
    return Solid && !(F.SplitWhiteSpace() && (IsSpaceUnit(Text.front()) || IsSpaceUnit(Text.back())));
  }

  // True when Raw (from its first "&") is one reference to an entity of markup many times over,
  // each followed by the same text (mostly none; references in it only to entities of plain
  // values), and then text without references; and the text between two of its markups is plain.
  bool RepeatedMarkup(WideStringView Raw, TQlXmlEntityKinds Kinds, TRepeated& R) {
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
  WideString ExpandRepeated(WideStringView Raw, const TRepeated& R) {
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

  void NoteRepeated(size_t At, int Depth, const TRepeated& R) {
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

  // Copies can stand for the repeated references of the mark at Pos: the same checks
  // CopyMarkup and PlainTextBefore make at each, for all of them at once.
  bool RepeatsFit(std::vector<TFrame>& Stack) {
    const TMarkupAt& At = MarkupAt.back();
    if (Stack.empty() || F.OnElement || RepeatedText.Expansion != At.Expansion) return false;
    TMarkupOf& Of = MarkupOfEntity(At.Entity);
    const size_t Size = Of.End - Of.Begin;
    const WideChar* const Source = At.Entity->Value.data() + Of.Begin;
    if (Buf.size() - Pos < Size || std::memcmp(Buf.data() + Pos, Source, Size * sizeof(WideChar)) != 0) return false;
    const TQlXmlEntityMarkup* M = ReadOf(Of, WideStringView(Source, Size), At.Depth);
    if (!M || NameStack.size() + size_t(M->Depth) > size_t(MaxDepth)) return false;
    const TQlXmlEntities& Table = *F.FEntities;
    const uint64_t Room = Table.ExpansionLimit - std::min(Table.ExpandedChars, Table.ExpansionLimit);
    const uint64_t Each = M->ExpandedChars + RepeatedText.Chars;
    if (M->ExpandedChars > Room) return false;
    return !Each || At.Repeat <= (Room - M->ExpandedChars) / Each;
  }

  // The repeated references of the mark at Pos written into the buffer after all, each its
  // replacement with a mark of its own, as if decoded one by one.
  void Materialize() {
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

  // After the first copy of a repeated reference's markup: the copies for the others.
  void CopyRepeats(TFrame& Frame, const TQlXmlEntityMarkup& M, size_t Repeat) {
    if (RepeatedText.Has)
      for (TQlXmlEntity* E : RepeatedText.Used) E->Used = true;
    size_t J = 0;
    // Appended as any node until the element counts its children by name (it is wide);
    // then with the counters of the first copy kept, and room made once.
    for (; J < Repeat && !Frame.Occurrences; ++J) {
      CopyOnce<false>(Frame, M);
      CountXmlEntityMarkupCopy();
    }
    if (J == Repeat) return;
    if (Frame.TextStashed) Unstash(Frame);
    const size_t Slots = M.Nodes.size() + RepeatedText.Has;
    Kids.reserve(Kids.size() + (Repeat - J) * Slots);
    if (StampsOf(Frame, M)) {
      StampRepeats(Repeat - J);
      TQlXmlEntities& Table = *F.FEntities;
      Table.ExpandedChars += (Repeat - J) * ((RepeatedText.Has ? RepeatedText.Chars : 0) + M.ExpandedChars);
      if (RepeatedText.Has || M.HasText) Frame.Tag->HasTextChild = true;
      AddFormsOf(M);
      CountXmlEntityMarkupCopy(Repeat - J);
      return;
    }
    Stamps.clear();
    Counters.assign(Slots, nullptr);
    const size_t First = J;
    for (; J < Repeat; ++J) CopyOnce<true>(Frame, M);
    CountXmlEntityMarkupCopy(Repeat - First);
  }
  std::vector<int32_t*> Counters;  // of each node of a copy, in a wide element

  // A node of a copy that is a name, a kind and a short text (most) is stamped: the bytes of a
  // node made once for the run are copied into each new block.
  // Such a node holds nothing of its own (its name is shared, its text in place, no attributes,
  // no children), so that its bytes are all of it, as they are for the teardown.
  std::vector<std::unique_ptr<TQlXmlTag>> Stamps;  // the text between, then the markup's nodes
  struct TStampCount {
    int32_t* Counter;  // of its name and kind in the wide element; nullptr: not counted
    int32_t Next;      // its occurrence in the next copy
    int32_t Step;      // nodes of a copy that share its counter
  };
  std::vector<TStampCount> StampCounts;

  // The stamps of a copy in Frame's wide element; false when a node is more than a stamp holds.
  bool StampsOf(TFrame& Frame, const TQlXmlEntityMarkup& M) {
    Stamps.clear();
    StampCounts.clear();
    auto Add = [&](const TQlXmlName& Name, TQlXmlTagKind Kind, WideStringView Text, bool Enabled, bool HasTextChild,
                   int32_t Ordinal) {
      // Owned names and texts in a block of their own are not all in the node.
      const WideString& N = Name.Get();
      if (Text.size() > 7 || (!N.empty() && TQlXmlName::Intern(N) != &N)) return false;
      std::unique_ptr<TQlXmlTag> T(new TQlXmlTag);
      T->FName = Name;
      T->FText.Assign(Text);
      T->Kind = Kind;
      T->Enabled = Enabled;
      T->HasTextChild = HasTextChild;
      T->Ordinal = Ordinal;
      T->SetOwner(Frame.Tag);
      int32_t* Counter = nullptr;
      if (Kind == xkElement || Kind == xkEmptyElement || Kind == xkText)
        Counter = &(*Frame.Occurrences)[TOccurrenceKey{WideStringView(N), Kind == xkText}];
      Stamps.push_back(std::move(T));
      StampCounts.push_back({Counter, 0, 0});
      return true;
    };
    if (RepeatedText.Has && !Add(TQlXmlName(), xkText, RepeatedText.Text, true, false, 0)) return false;
    for (size_t I = 0; I < M.Nodes.size(); ++I) {
      const TQlXmlTag& S = *M.Nodes[I];
      if (!M.Bare(I) || !Add(S.SharedName(), S.Kind, S.TextView(), S.Enabled, S.HasTextChild, S.Ordinal)) return false;
    }
    // Nodes of one copy that share a counter take its numbers in turn.
    for (TStampCount& C : StampCounts) {
      if (!C.Counter) continue;
      C.Next = *C.Counter;
      for (const TStampCount& O : StampCounts) {
        if (&O == &C) break;
        if (O.Counter == C.Counter) ++C.Next;
      }
      for (const TStampCount& O : StampCounts) C.Step += O.Counter == C.Counter;
    }
    return true;
  }

  // Count copies of the stamps appended to Frame's element (room in Kids made).
  void StampRepeats(size_t Count) {
    switch (Stamps.size()) {
      case 1:
        return StampRun<1>(Count);
      case 2:
        return StampRun<2>(Count);
      case 3:
        return StampRun<3>(Count);
      default:
        return StampAny(Count);
    }
  }
  // The same for a few stamps, held in registers: the blocks of the nodes are cut from the arena
  // as many at once as its slab holds, and each node is a few stores.
  template <size_t Slots>
  [[gnu::noinline]] void StampRun(size_t Count) {
    constexpr size_t Size = sizeof(TQlXmlTag);
    static_assert(Size % 8 == 0);
    using TPair = uint64_t __attribute__((vector_size(16)));
    constexpr size_t Pairs = Size / 16, Singles = Size % 16 / 8;
    struct TImage {
      TPair Pair[Pairs];
      uint64_t Single[Singles ? Singles : 1];
    };
    TImage Image[Slots];
    int32_t Next[Slots], Step[Slots];
    for (size_t K = 0; K < Slots; ++K) {
      const auto* From = reinterpret_cast<const char*>(Stamps[K].get());
      for (size_t W = 0; W < Pairs; ++W) std::memcpy(&Image[K].Pair[W], From + 16 * W, 16);
      for (size_t W = 0; W < Singles; ++W) std::memcpy(&Image[K].Single[W], From + 16 * Pairs + 8 * W, 8);
      Next[K] = StampCounts[K].Next;
      Step[K] = StampCounts[K].Step;
    }
    // The nodes wait in a small buffer and join Kids (room made: no throw) a buffer at a time.
    constexpr size_t Buffer = 128 / Slots * Slots;
    TQlXmlTag* Out[Buffer];
    size_t Made = 0;
    char* P = nullptr;
    size_t Room = 0;  // blocks cut from the arena and not yet made into nodes
    auto Make = [&](size_t K) [[gnu::always_inline]] {
#pragma GCC unroll 16
      for (size_t W = 0; W < Pairs; ++W) std::memcpy(P + 16 * W, &Image[K].Pair[W], 16);
#pragma GCC unroll 4
      for (size_t W = 0; W < Singles; ++W) std::memcpy(P + 16 * Pairs + 8 * W, &Image[K].Single[W], 8);
      auto* N = std::launder(reinterpret_cast<TQlXmlTag*>(P));
      N->Occurrence = Next[K];
      Next[K] += Step[K];
      Out[Made++] = N;
      P += Size;
    };
    try {
      for (size_t Left = Count; Left;) {
        if (Room >= Slots && Made < Buffer) {
          // Whole copies in the blocks cut and the buffer: no test per node.
          const size_t Copies = std::min({Left, Room / Slots, (Buffer - Made) / Slots});
          for (size_t I = 0; I < Copies; ++I) {
#pragma GCC unroll 4
            for (size_t K = 0; K < Slots; ++K) Make(K);
          }
          Room -= Copies * Slots;
          Left -= Copies;
        } else if (Made == Buffer) {
          Kids.insert(Kids.end(), Out, Out + Made);
          Made = 0;
        } else {
          // A copy across the end of a slab: block by block, never more cut than nodes are made.
          for (size_t K = 0; K < Slots; ++K) {
            if (!Room) {
              void* First;
              Room = XmlAllocateRun(Size, Left * Slots - K, First);
              P = static_cast<char*>(First);
            }
            Make(K);
            --Room;
          }
          --Left;
        }
      }
    } catch (...) {
      Kids.insert(Kids.end(), Out, Out + Made);  // the nodes made belong to the tree
      throw;
    }
    Kids.insert(Kids.end(), Out, Out + Made);
    FinishStamps(Count);
  }
  void StampAny(size_t Count) {
    static_assert(sizeof(TQlXmlTag) % 8 == 0);
    constexpr size_t Size = sizeof(TQlXmlTag);
    const size_t Slots = Stamps.size();
    // In locals, so that the loop reads no member.
    constexpr size_t MaxSlots = 16;
    const void* Source[MaxSlots];
    int32_t Next[MaxSlots], Step[MaxSlots];
    if (Slots > MaxSlots) return StampRepeatsSlowly(Count);
    for (size_t K = 0; K < Slots; ++K) {
      Source[K] = Stamps[K].get();
      Next[K] = StampCounts[K].Next;
      Step[K] = StampCounts[K].Step;
    }
    size_t Slot = 0;
    TQlXmlTag* Out[256];
    for (size_t Left = Count * Slots; Left;) {
      const size_t Run = std::min(Left, std::size(Out));
      size_t Made = 0;
      try {
        for (; Made < Run; ++Made) {
          // A block as the node's own operator new takes it (cut inline from the arena).
          void* const P = XmlAllocate(Size);
          std::memcpy(P, Source[Slot], Size);
          auto* N = std::launder(static_cast<TQlXmlTag*>(P));
          N->Occurrence = Next[Slot];
          Next[Slot] += Step[Slot];
          Out[Made] = N;
          Slot = Slot + 1 == Slots ? 0 : Slot + 1;
        }
      } catch (...) {
        Kids.insert(Kids.end(), Out, Out + Made);  // the nodes made belong to the tree
        throw;
      }
      Kids.insert(Kids.end(), Out, Out + Run);  // room made: no throw
      Left -= Run;
    }
    FinishStamps(Count);
  }
  [[gnu::noinline]] void StampRepeatsSlowly(size_t Count) {
    size_t Slot = 0;
    for (size_t I = 0, N = Count * Stamps.size(); I < N; ++I) {
      auto* P = static_cast<char*>(XmlAllocate(sizeof(TQlXmlTag)));
      std::memcpy(static_cast<void*>(P), static_cast<const void*>(Stamps[Slot].get()), sizeof(TQlXmlTag));
      auto* Node = std::launder(reinterpret_cast<TQlXmlTag*>(P));
      TStampCount& C = StampCounts[Slot];
      Node->Occurrence = C.Next;
      C.Next += C.Step;
      Kids.push_back(Node);  // room made: no throw
      if (++Slot == Stamps.size()) Slot = 0;
    }
    FinishStamps(Count);
  }
  void FinishStamps(size_t Count) {
    for (TStampCount& C : StampCounts)
      if (C.Counter) *C.Counter += static_cast<int32_t>(Count);
    Stamps.clear();
  }

  // One reference's copies: the text before its markup, then its nodes.
  template <bool Wide>
  void CopyOnce(TFrame& Frame, const TQlXmlEntityMarkup& M) {
    TQlXmlEntities& Table = *F.FEntities;
    size_t Slot = 0;
    if (RepeatedText.Has) {
      Table.ExpandedChars += RepeatedText.Chars;
      std::unique_ptr<TQlXmlTag> Node(new TQlXmlTag);
      Node->Kind = xkText;
      Node->SetText(RepeatedText.Text);
      Frame.Tag->HasTextChild = true;
      AppendCopy<Wide>(Frame, Node.release(), Slot++);
    }
    for (size_t I = 0; I < M.Nodes.size(); ++I) AppendCopy<Wide>(Frame, M.Copy(I, Table.FormsSeen).release(), Slot++);
    if (M.HasText) Frame.Tag->HasTextChild = true;
    Table.ExpandedChars += M.ExpandedChars;
    AddFormsOf(M);
  }

  // AppendChild; in a wide element with room, the counter of each node of a copy looked up
  // once. Takes N.
  template <bool Wide>
  [[gnu::always_inline]] void AppendCopy(TFrame& Frame, TQlXmlTag* N, size_t Slot) {
    if constexpr (!Wide) {
      AppendChild(&Frame, std::unique_ptr<TQlXmlTag>(N));
    } else {
      if (N->Kind == xkElement || N->Kind == xkEmptyElement || N->Kind == xkText) {
        int32_t*& Next = Counters[Slot];
        if (!Next) Next = &(*Frame.Occurrences)[TOccurrenceKey{WideStringView(N->Name()), N->Kind == xkText}];
        N->Occurrence = (*Next)++;
      } else {
        N->Occurrence = 0;
      }
      N->SetOwner(Frame.Tag);
      Kids.push_back(N);  // the element's children wait there until its end tag
    }
  }

  void AddFormsOf(const TQlXmlEntityMarkup& M) {
    if (!M.AddsForms) return;
    TQlXmlEntities& Table = *F.FEntities;
    for (int I = 0; I < XmlSpecialCount; ++I)
      if (M.FormsAdded[I]) {
        Table.FormsSeen[I] |= M.FormsAdded[I];
        Table.OutputForms[I] = HighestXmlForm(Table.FormsSeen[I]);
      }
  }

  // At a "<": true when noted markup stood here and its nodes were copied; false when it is to
  // be read as it stands (not noted, or what copies cannot stand for: no parent element, a
  // document too deep, the expansion limit, markup that could not be read alone).
  bool CopyMarkup(std::vector<TFrame>& Stack) {
    while (!MarkupAt.empty() && MarkupAt.back().Start < Pos) MarkupAt.pop_back();
    if (MarkupAt.empty() || MarkupAt.back().Start != Pos) return false;
    if (MarkupAt.back().Repeat && !RepeatsFit(Stack)) Materialize();
    if (Stack.empty() || F.OnElement) {
      MarkupAt.pop_back();
      return false;
    }
    TFrame& Frame = Stack.back();
    TQlXmlEntities& Table = *F.FEntities;
    // Markup and plain text in turn, as long as both can be copied; the main loop goes on
    // where they stop.
    for (bool Copied = false;; Copied = true) {
      const TMarkupAt At = MarkupAt.back();
      TMarkupOf& Of = MarkupOfEntity(At.Entity);
      const size_t Size = Of.End - Of.Begin;
      const WideChar* const Source = At.Entity->Value.data() + Of.Begin;
      const TQlXmlEntityMarkup* M = nullptr;
      if (Buf.size() - Pos >= Size && std::memcmp(Buf.data() + Pos, Source, Size * sizeof(WideChar)) == 0)
        M = ReadOf(Of, WideStringView(Source, Size), At.Depth);
      if (!M || Table.ExpandedChars + M->ExpandedChars > Table.ExpansionLimit ||
          NameStack.size() + size_t(M->Depth) > size_t(MaxDepth)) {
        // Read where it stands (the main loop asks again for markup met after a copy).
        if (!Copied) MarkupAt.pop_back();
        return Copied;
      }
      MarkupAt.pop_back();
      for (size_t I = 0; I < M->Nodes.size(); ++I) AppendChild(&Frame, M->Copy(I, Table.FormsSeen));
      if (M->HasText) Frame.Tag->HasTextChild = true;
      Table.ExpandedChars += M->ExpandedChars;
      AddFormsOf(*M);
      Pos += Size;
      CountXmlEntityMarkupCopy();
      if (At.Repeat) CopyRepeats(Frame, *M, At.Repeat);
      // What the main loop does after a piece of markup.
      if (!F.PreserveWhiteSpace()) PendingSpace.reset();
      if (MarkupAt.empty() || MarkupAt.back().Expansion != At.Expansion || MarkupAt.back().Start < Pos) return true;
      if (MarkupAt.back().Start > Pos && !PlainTextBefore(MarkupAt.back(), Frame)) return true;
    }
  }

  // The markup as read at Depth, read now when it was not yet.
  const TQlXmlEntityMarkup* ReadOf(TMarkupOf& Of, WideStringView Source, int Depth) {
    const int Key = Of.AnyDepth ? 0 : Depth;
    if (Of.LastKey == Key) return Of.Last;
    const TQlXmlEntityMarkup* M = nullptr;
    auto Known = std::find_if(Of.Read.begin(), Of.Read.end(), [&](const auto& R) { return R.first == Key; });
    if (Known != Of.Read.end()) {
      M = Known->second.get();
    } else {
      Of.Read.emplace_back(Key, ReadMarkupOnce(Source, Depth));
      M = Of.Read.back().second.get();
    }
    Of.LastKey = Key;
    Of.Last = M;
    return M;
  }

  // The text between copied markup and the next markup of the same replacement: when it is
  // plain (references only to entities of plain values, no special character, not white space
  // alone, nothing for white-space splitting to cut), the text node ReadText would make of it.
  bool PlainTextBefore(const TMarkupAt& Next, TFrame& Frame) {
    if (Next.Start <= Pos || Next.Start > Buf.size()) return false;
    WideStringView Text(Buf.data() + Pos, Next.Start - Pos);
    const WideChar* const AmpAt = FindUnit(Text.data(), Text.size(), u'&');
    uint64_t Chars = 0;
    if (AmpAt) {
      const size_t Amp = static_cast<size_t>(AmpAt - Text.data());
      TQlXmlEntities& Table = *F.FEntities;
      const TQlXmlEntityKinds Kinds = F.ExpandEntities & (XmlExpandInternal | XmlExpandExternal);
      if (!Kinds) return false;
      // The same text as last time (most often: the end of one replacement and the start of
      // the next) gives the same text again; the entities were marked used then.
      if (!PlainKnown || WideStringView(PlainRaw) != Text) {
        PlainKnown = false;
        PlainUsed.clear();
        if (!ReplacePlainReferences(Table, Text, Kinds, PlainScratch, PlainChars, &PlainUsed)) return false;
        PlainRaw.assign(Text);
        PlainKnown = true;
      }
      Chars = PlainChars;
      // As ExpandTextEntities would check the reference at Amp.
      const size_t At = Pos + Amp;
      while (!Regions.empty() && Regions.back().first <= At) Regions.pop_back();
      const int Depth = Regions.empty() ? 1 : Regions.back().second + 1;
      if (Depth > MaxEntityNesting || Table.ExpandedChars + Chars > Table.ExpansionLimit) return false;
      Text = PlainScratch;
    }
    if (!MadeAsItStands(Text)) return false;
    F.FEntities->ExpandedChars += Chars;
    if (AmpAt)  // used once the text is made (a failure before leaves them as reading in place does)
      for (TQlXmlEntity* E : PlainUsed) E->Used = true;
    std::unique_ptr<TQlXmlTag> Node(new TQlXmlTag);
    Node->Kind = xkText;
    Node->SetText(Text);
    Frame.Tag->HasTextChild = true;
    AppendChild(&Frame, std::move(Node));
    Pos = Next.Start;
    return true;
  }

  // Reads Source (markup of a replacement at nesting Depth) alone, with this file's settings
  // and entities, as the main loop would read it in place; the table is left as it was.
  // nullptr when it fails or does not end where the markup ends.
  std::unique_ptr<TQlXmlEntityMarkup> ReadMarkupOnce(WideStringView Source, int Depth) {
    TQlXmlTag Parent;
    TQlXmlFile Sub;
    Sub.Options = F.Options;
    Sub.ExpandEntities = F.ExpandEntities;
    Sub.OnProgress = [](TQlXmlFile&, int, bool&) {};
    TQlXmlEntities& Table = *F.FEntities;
    const uint64_t Expanded = Table.ExpandedChars;
    const TQlXmlEntityForms Seen = Table.FormsSeen, Output = Table.OutputForms;
    struct TLend {
      TQlXmlFile& Sub;
      TQlXmlFile& F;
      ~TLend() { Sub.FEntities.swap(F.FEntities); }
    } Lend{Sub, F};
    Sub.FEntities.swap(F.FEntities);
    auto Markup = std::make_unique<TQlXmlEntityMarkup>();
    bool Read = false;
    try {
      Sub.FReader = std::make_unique<TReader>(Sub);
      TReader& R = *Sub.FReader;
      R.CopiesMarkup = false;
      WideString Text(Source);
      Text += u"</r>";  // closes Parent
      R.Buf.Take(std::move(Text));
      R.InputEnded = true;
      R.Regions.push_back({size_t(1) << 60, Depth});  // a region that never ends
      Sub.ParseMain(&Parent);
      const auto Nodes = Parent.Children();
      Read = R.Pos == R.Buf.size() && !Sub.Truncated && !Sub.Cancelled && !Nodes.empty() &&
             Nodes[0]->Kind != xkText && Nodes[0]->Kind != xkWhiteSpace;
      if (Read) {
        Markup->Source.assign(Source);
        Markup->ExpandedChars = Table.ExpandedChars - Expanded;
        for (int I = 0; I < XmlSpecialCount; ++I) {
          Markup->FormsAdded[I] = uint8_t(Table.FormsSeen[I] & ~Seen[I]);
          Markup->AddsForms |= Markup->FormsAdded[I] != 0;
        }
        Markup->TakeNodes(Parent, Seen);
      }
    } catch (...) {
      Read = false;
    }
    Table.ExpandedChars = Expanded;
    Table.FormsSeen = Seen;
    Table.OutputForms = Output;
    return Read ? std::move(Markup) : nullptr;
  }

  // White space up to the end of the chunk, followed by markup (indentation between tags, the
  // usual text), taken without ReadText's set-up: 0 when the text is not that (nothing taken),
  // 1 when it was, 2 when the run was taken and text follows it (ReadText goes on from there).
  [[gnu::always_inline]] int TakeSpaceBeforeMarkup() {
    const WideChar* const B = Buf.data();
    const size_t N = Buf.size();
    if (PendingSpace || !IsSpaceUnit(B[Pos])) return 0;
    const size_t E = static_cast<size_t>(SkipSpaces(B + Pos + 1, B + N) - B);
    if (E != N) {
      // Wide, the run ends its chunk at a "<".
      if (!Wide || B[E] != u'<') return 0;
      PendingSpace.View(WideStringView(B + Pos, E - Pos));
      StepTo(E, true);
      ++Run->Line;
      return 1;
    }
    // Straight into the pending run (never set here: a run left over was dropped or placed at
    // the "<" before this text). Viewed where the block holds it: reading the next chunk keeps
    // it when the block is written over.
    const WideStringView Space(B + Pos, E - Pos);
    if (Buf.InBlock())
      PendingSpace.View(Space);
    else
      PendingSpace.Assign(Space);
    Pos = E;
    if (!ReadChunkWide(true)) return 1;
    ++Run->Line;
    return Buf[Pos] == u'<' ? 1 : 2;
  }

  // Outside the root element, white space means nothing and goes as it is read, however much of
  // it there is (padding after the root), never collected. True at the
  // next "<" or the end of the input; false at any other character, where the text is read as
  // it always is (a well-formed reading refuses it outside the root element).
  bool SkipsOuterText() const { return NameStack.empty() && !F.PreserveWhiteSpace() && (F.WellFormed || Pulling); }
  bool SkipOuterSpace() {
    for (;;) {
      if (BufferEmpty()) {
        if (!ReadChunkWide(true)) return true;
        ++Run->Line;
        continue;
      }
      const WideChar* const B = Buf.data();
      const size_t N = Buf.size();
      const size_t E = static_cast<size_t>(SkipSpaces(B + Pos, B + N) - B);
      if (E == N) {
        Pos = N;
        continue;
      }
      if (B[E] == u'<') {
        if (Wide) {
          StepTo(E, true);
          ++Run->Line;
        } else {
          Pos = E;
        }
        return true;
      }
      Pos = E;
      if (F.WellFormed && NameStack.empty()) {
        const size_t Lt = FindLt(Pos);
        throw XMLException(Format(res::SXmlTextOutsideRoot,
                                  {MessageLine(), MessagePiece(WideStringView(Buf).substr(Pos, Lt == NPos ? NPos : Lt - Pos))}));
      }
      return false;
    }
  }

  // The usual text, the first content of its element: one piece up to the end of the buffer with
  // nothing in it to decode or cut, held in the element's own text as ReadText would hold it.
  // False, nothing consumed, for any other text.
  [[gnu::always_inline]] bool ReadPlainText(std::vector<TFrame>& Stack) {
    if (Stack.empty() || PendingSpace || !Buf.InBlock()) return false;
    TFrame& Frame = Stack.back();
    TQlXmlTag& Parent = *Frame.Tag;
    if (Frame.TextStashed || !Parent.FChildren.empty() || Kids.size() != Frame.KidsFrom || !Parent.FText.empty())
      return false;
    const WideChar* const B = Buf.data();
    if (IsSpaceUnit(B[Pos])) return false;
    const WideChar* const Special = FindSpecial(B + Pos, B + Buf.size());
    if (Wide) {
      if (Special != B + Buf.size() && *Special == u'<') {
        // The text ends its chunk.
        const size_t Lt = static_cast<size_t>(Special - B);
        if (F.SplitWhiteSpace() && IsSpaceUnit(B[Lt - 1])) return false;
        TextPiece.View(WideStringView(B + Pos, Lt - Pos));
        StepTo(Lt, true);
        ++Run->Line;
        Parent.FText.Assign(TextPiece.Text);
        TextPiece.reset();
        Frame.TextStashed = true;
        Parent.HasTextChild = true;
        return true;
      }
      NarrowWide();  // Special stands before the chunk's end, or at the block's
    }
    // A long text cut by the text file goes on in the next chunk: ReadText joins the pieces.
    if (BufEndsCut) return false;
    const size_t N = Buf.size();
    if (F.SplitWhiteSpace() && IsSpaceUnit(B[N - 1])) return false;
    if (Special != B + N) return ReadDecodedText(Frame);
    TextPiece.View(WideStringView(B + Pos, N - Pos));
    Pos = N;
    if (ReadChunkWide(true)) ++Run->Line;
    Parent.FText.Assign(TextPiece.Text);
    TextPiece.reset();
    Frame.TextStashed = true;
    Parent.HasTextChild = true;
    return true;
  }

  // Raw (a whole text, not empty) decoded with the short decoding (TQlXmlEntities::DecodeShortInto)
  // into Out, which has room for ShortTextUnits: its length, or NotShort, with nothing done that
  // ReadText does not do alike, for a text that ReadText must read.
  size_t DecodeShortText(WideStringView Raw, WideChar* Out) {
    // Entities declared for texts are expanded in the buffer first (ReadText).
    const TQlXmlEntityKinds TextKinds = F.ExpandEntities & (XmlExpandInternal | XmlExpandExternal);
    if (!(F.ExpandEntities & XmlExpandPredefined) || (TextKinds && HasEntitiesOf(TextKinds)))
      return TQlXmlEntities::NotShort;
    const size_t Length = F.FEntities->DecodeShortInto(Raw, Out);
    // A decoded text with white space at an end that the options cut becomes a child of its own.
    const bool Cut = F.SplitWhiteSpace() && Length != TQlXmlEntities::NotShort && Length > 0 &&
                     (IsSpaceUnit(Out[0]) || IsSpaceUnit(Out[Length - 1]));
    if (Cut) return TQlXmlEntities::NotShort;
    return Length;
  }

  // A text as ReadPlainText takes it, but with references or special characters that the short
  // decoding takes (TQlXmlEntities::DecodeShortInto): decoded straight into the element's text,
  // as ReadText would hold it. False, nothing consumed, for any other text.
  [[gnu::noinline]] bool ReadDecodedText(TFrame& Frame) {
    Narrow();
    WideChar Out[TQlXmlEntities::ShortTextUnits];
    const size_t Length = DecodeShortText(WideStringView(Buf).substr(Pos), Out);
    if (Length == TQlXmlEntities::NotShort) return false;
    Pos = Buf.size();
    if (ReadChunkWide(true)) ++Run->Line;
    Frame.Tag->FText.Assign(WideStringView(Out, Length));
    Frame.TextStashed = true;
    Frame.Tag->HasTextChild = true;
    return true;
  }

  // SpaceRead: TakeSpaceBeforeMarkup took a run of white space, which the text begins with.
  [[gnu::noinline]] void ReadText(std::vector<TFrame>& Stack, bool SpaceRead) {
    Narrow();
    const bool Split = F.SplitWhiteSpace();
    const TQlXmlEntityKinds TextKinds = F.ExpandEntities & (XmlExpandInternal | XmlExpandExternal);
    // The reader's own strings, so that a text costs no allocation of its own.
    WideString& Collected = TextScratch;
    WideString& Lead = LeadScratch;
    WideString& Trail = TrailScratch;
    Collected.clear();
    Lead.clear();
    Trail.clear();
    TextPiece.reset();
    // Set once a piece holds one of the characters that decoding changes or records.
    bool Special = false;
    // The text of the first piece decoded as soon as it is read (see below), or the failure of
    // that decoding, raised where decoding the whole text would raise it.
    int Pieces = 0;
    bool EarlyDecoded = false;
    std::exception_ptr EarlyFailure;
    if (SpaceRead) {
      (Split ? Lead : Collected) = PendingSpace.Text;
      PendingSpace.reset();
    }
    while (!BufferEmpty() || !InputEnded) {
      if (BufferEmpty()) {
        if (!ReadChunk()) break;
        continue;
      }
      if (Buf[Pos] == u'<') break;
      // With no entity of the text kinds declared (the usual case), expanding them would only
      // look for unknown names, which decoding meets as well: the first piece is decoded at
      // once instead, in one pass, where its names would have been looked for.
      const bool Early = TextKinds && Pieces == 0 && (F.ExpandEntities & XmlExpandPredefined) && !HasEntitiesOf(TextKinds);
      if (TextKinds && !Early)
        while (ExpandTextEntities(TextKinds)) {
        }
      if (Collected.empty() && Split) Lead += TakeSpace();
      const size_t Lt = FindLt(Pos);
      const size_t End = Lt == NPos ? Buf.size() : Lt;
      size_t TextEnd = End;
      if (Lt != NPos && Split) {
        while (TextEnd > Pos && IsXmlSpace(Buf[TextEnd - 1])) --TextEnd;
        Trail.assign(Buf, TextEnd, End - TextEnd);
      }
      const WideChar* const PieceEnd = Buf.data() + End;
      const WideChar* const FirstSpecial = FindSpecial(Buf.data() + Pos, PieceEnd);
      Special |= FirstSpecial != PieceEnd;
      if (Early && FirstSpecial != PieceEnd && FindUnit(FirstSpecial, size_t(PieceEnd - FirstSpecial), u'&')) {
        const WideStringView Raw(Buf.data() + Pos, End - Pos);
        if (TextEnd == End) {
          // The names are those of the whole piece: the first unknown one fails here as the
          // look-up would; a malformed character reference fails later, where it would.
          try {
            F.FEntities->DecodeInto(Raw, XmlExpandPredefined, EarlyText);
            EarlyDecoded = true;
          } catch (const EConvertError&) {
            F.FEntities->WouldReplace(Raw, TextKinds);
            EarlyFailure = std::current_exception();
          }
        } else {
          F.FEntities->WouldReplace(Raw, TextKinds);  // white space cut off: names differ
        }
      }
      ++Pieces;
      const WideStringView Piece(Buf.data() + Pos, TextEnd - Pos);
      if (Pieces == 1 && Collected.empty() && Buf.InBlock()) {
        TextPiece.View(Piece);
      } else {
        if (TextPiece) {
          Collected.assign(TextPiece.Text);
          TextPiece.reset();
        }
        Collected.append(Piece);
      }
      if (Lt != NPos) {
        Pos = Lt;
        break;
      }
      Pos = Buf.size();
      if (!ReadChunk(true)) break;
      ++Run->Line;
    }
    const WideStringView Whole = TextPiece ? TextPiece.Text : WideStringView(Collected);
    TextPiece.reset();  // Whole stays valid: no chunk is read from here on
    if (Whole.empty() && !Lead.empty()) {
      PendingSpace.Assign(Lead);
    } else if (IsSpaceOnly(Whole)) {
      PendingSpace.Assign(Whole);
    } else {
      WideStringView Text = Whole;
      // One piece holds a special character where Special says (what a cut leaves off is white
      // space); pieces joined are looked at again.
      if ((F.ExpandEntities & XmlExpandPredefined) && Special && (Pieces == 1 || NeedsPredefinedDecode(Text))) {
        if (Pieces == 1 && EarlyFailure) std::rethrow_exception(EarlyFailure);
        if (!(Pieces == 1 && EarlyDecoded)) F.FEntities->DecodeInto(Text, XmlExpandPredefined, EarlyText);
        Text = EarlyText;
      }
      if (Text.empty()) return;
      if (!Stack.empty() && Lead.empty() && Trail.empty()) {
        TFrame& Frame = Stack.back();
        TQlXmlTag& Parent = *Frame.Tag;
        // What CreateText would cut off must be absent, so that the text is the child's whole.
        const bool Uncut = !Split || (!IsXmlSpace(Text.front()) && !IsXmlSpace(Text.back()));
        if (Uncut && !Frame.TextStashed && Parent.FChildren.empty() && Kids.size() == Frame.KidsFrom &&
            Parent.FText.empty()) {
          Parent.FText.Assign(Text);
          Frame.TextStashed = true;
          Parent.HasTextChild = true;
          return;
        }
      }
      auto Node = TQlXmlTag::CreateText(Text, F.Options);
      // Around what CreateText cut off (kept only with preserved white space) goes what was cut
      // while the text was collected.
      if (!Lead.empty()) Node->SetLeadingSpace(Lead + Node->LeadingSpace());
      if (!Trail.empty()) Node->SetTrailingSpace(Node->TrailingSpace() + Trail);
      if (!Stack.empty()) Stack.back().Tag->HasTextChild = true;
      Place(Stack, std::move(Node));
    }
  }

  // The "]" that closes an internal subset opened before From: quoted literals and comments
  // may hold "]". NPos when the input ends first.
  size_t FindSubsetEnd(size_t From) {
    size_t Rel = From - Pos;  // relative: reading chunks may move the buffer
    WideChar Quote = 0;
    bool InComment = false;
    for (;;) {
      while (Pos + Rel < Buf.size()) {
        const size_t I = Pos + Rel;
        const WideChar C = Buf[I];
        if (InComment) {
          if (C == u'>' && I >= Pos + 2 && Buf[I - 1] == u'-' && Buf[I - 2] == u'-') InComment = false;
        } else if (Quote) {
          if (C == Quote) Quote = 0;
        } else if (C == u'"' || C == u'\'') {
          Quote = C;
        } else if (C == u'<' && StartsAt(Buf, I, u"<!--")) {
          InComment = true;
          Rel += 3;
        } else if (C == u']') {
          return I;
        }
        ++Rel;
      }
      if (!ReadChunk()) return NPos;
    }
  }

  // Everything up to Terminator (all that is there when it never comes), which is removed.
  WideString TakeUpTo(WideStringView Terminator) {
    const size_t P = Ensure(Terminator);
    if (P == NPos && F.WellFormed) throw XMLException(Format(res::SXmlMarkupCutOff, {MessageLine(), WideString(Terminator)}));
    const size_t End = P == NPos ? Buf.size() : P;
    WideString Text = Buf.substr(Pos, End - Pos);
    Pos = P == NPos ? Buf.size() : P + Terminator.size();
    return Text;
  }

  void EndTag(std::vector<TFrame>& Stack) {
    // Mostly the ">" stands in the buffer with no "<" before it: one scan tells both.
    const WideChar* const B = Buf.data();
    const WideChar* const Hit = FindAnyUnit<u'<', u'>'>(B + Pos, B + Buf.size());
    size_t Gt = static_cast<size_t>(Hit - B);
    if (Hit == B + Buf.size() || *Hit != u'>') {
      Gt = Ensure(u'>');
      // A "<" before the ">" (or anywhere, when the input ended first) breaks the tag.
      const size_t Lt = Gt == NPos ? FindIn(Buf, u'<', Pos) : Gt > Pos && FindUnit(Buf.data() + Pos, Gt - Pos, u'<') ? 0 : NPos;
      if (Lt != NPos) throw Exception(u"'<' in an end tag");
    }
    const WideStringView Name = TakeName(false);
    const WideStringView Space = TakeSpace();
    if (F.WellFormed) CheckEndTag(Name, Gt);
    if (Gt == NPos) F.Truncated = true;  // the input ended inside this end tag
    Pos = Gt == NPos ? Buf.size() : Gt + 1;
    if (!Stack.empty()) {
      TQlXmlTag& Parent = *Stack.back().Tag;
      TakeKids(Stack.back());
      // Mostly there is none, neither read nor stored (a blank bit or a side-table entry).
      if (!Space.empty() || (Parent.FBlank & (TQlXmlTag::HasSideSpaces | (1u << TQlXmlTag::spFourth))))
        if (!Space.empty() || !Parent.SpaceInEndTag().empty()) Parent.SetSpaceInEndTag(Space);
      if (F.TextAsXml && !Stack.back().TextStashed && JoinTextParts(Parent)) {
        // Read as XML: one text made of its parts.
      } else if (Stack.back().TextStashed) {
        // The fold of a text child into its parent, the text being in place already.
        Stack.back().TextStashed = false;
        Parent.SetLeadingSpace({});
        Parent.Changed();
        Parent.SetTrailingSpace({});
      } else if (Parent.FChildren.size() == 1) {
        TQlXmlTag& Child = *Parent.FChildren[0];
        if (Child.Kind == xkWhiteSpace) {
          Parent.FText = std::move(Child.FText);
          delete &Child;
          Parent.FChildren.clear();
          Closed -= Numbering;  // the last one numbered
        } else if (Child.Kind == xkText && Parent.HasTextChild) {
          Parent.SetLeadingSpace(Child.LeadingSpace());
          if (Parent.FText.View() != Child.FText.View()) {
            Parent.FText = std::move(Child.FText);
            Parent.Changed();
          }
          Parent.SetTrailingSpace(Child.TrailingSpace());
          delete &Child;
          Parent.FChildren.clear();
          Closed -= Numbering;  // the last one numbered
        }
      } else if (Parent.FChildren.empty() && Parent.Text().empty() && PendingSpace) {
        Parent.SetText(PendingSpace.Text);
        PendingSpace.reset();
      }
      // In the arena a smaller copy would only add to the memory: what it leaves is not reused.
      if (!ArenaInUse) Parent.FChildren.shrink_to_fit();
      if (Numbering) Parent.Ordinal = Closed++;
      Stack.pop_back();
    }
    if (!NameStack.empty()) NameStack.pop_back();
  }

  // Texts as XML (TextAsXml): an element whose children are texts, CDATA sections, comments and
  // processing instructions, one of them not a text, gets them as its one text: texts and CDATA
  // joined with the white space between the parts, comments and instructions passed over. False
  // for any other element (one that holds an element keeps its children as they are).
  bool JoinTextParts(TQlXmlTag& Parent) {
    bool Markup = false;
    for (const TQlXmlTag* C : Parent.FChildren.Span()) {
      switch (C->Kind) {
        case xkText:
        case xkWhiteSpace:
          break;
        case xkCData:
        case xkComment:
        case xkProcessingInstruction:
          Markup = true;
          break;
        default:
          return false;
      }
    }
    if (!Markup) return false;
    WideString Text;
    for (const TQlXmlTag* C : Parent.FChildren.Span()) {
      Text += C->LeadingSpace();
      if (C->Kind == xkText || C->Kind == xkWhiteSpace || C->Kind == xkCData) Text += C->TextView();
      if (C->Kind == xkText) Text += C->TrailingSpace();
    }
    // White space between the last part and the end tag.
    if (PendingSpace) {
      Text += PendingSpace.Text;
      PendingSpace.reset();
    }
    if (Numbering) Closed -= static_cast<int32_t>(Parent.FChildren.size());  // the last ones numbered
    for (TQlXmlTag* C : Parent.FChildren.Span()) delete C;
    Parent.FChildren.clear();
    Parent.SetLeadingSpace({});
    Parent.FText.Assign(Text);
    Parent.HasTextChild = !Text.empty();
    Parent.Changed();
    Parent.SetTrailingSpace({});
    return true;
  }

  // An end tag named Name closes the innermost element open, and ends at Gt after its name and
  // white space.
  [[gnu::noinline]] void CheckEndTag(WideStringView Name, size_t Gt) {
    if (Gt == NPos) return;  // the file ends inside it: cut short, which the caller says
    if (NameStack.empty()) throw XMLException(Format(res::SXmlEndTagUnopened, {MessageLine(), WideString(Name)}));
    const WideString& Open = NameStack.back().Get();
    if (WideStringView(Open) != Name)
      throw XMLException(Format(res::SXmlEndTagMismatch, {MessageLine(), WideString(Name), Open}));
    if (Pos != Gt) {
      const size_t From = static_cast<size_t>(Name.data() - Buf.data());
      throw XMLException(
          Format(res::SXmlEndTagMismatch, {MessageLine(), MessagePiece(WideStringView(Buf).substr(From, Gt - From)), Open}));
    }
  }

  // The XML declaration; false when the parse stops after it.
  void Declaration(std::vector<TFrame>& Stack) {
    auto Node = TQlXmlTag::CreateDeclaration();
    Node->SetSpaceAfterName(TakeSpace());
    while (auto A = ReadAttribute(u"?xml")) {
      if (SameTextAscii(A->Name(), u"version")) {
        F.Version = A->GetValue();
        if (F.Version != u"1.0")
          throw XMLException(Format(res::SXmlError, {MessageLine(), Format(res::SXmlVersionNotRead, {F.Version})}));
      } else if (SameTextAscii(A->Name(), u"encoding")) {
        // A byte-order mark has already told the encoding; a contrary declaration would turn the
        // rest of the file into garbage.
        if (!TF.GetByteOrderMarkFound()) {
          const bool Bytes = TF.GetFormat() == tffUtf8 || TF.GetFormat() == tffAnsi;
          TF.SetEncoding(XmlEncodingName(A->GetValueView()));
          // The declaration itself was read one byte a character: the file is no UTF-16, and
          // reading the rest as such would make it garbage without a word.
          const bool Wide = TF.GetFormat() != tffUtf8 && TF.GetFormat() != tffAnsi;
          const bool Said = Wide || NamesWideEncoding(A->GetValueView());
          if (Bytes && ((TF.StrictEncoding && Wide) || (F.WellFormed && Said)))
            throw EEncodingError(Format(res::SXmlDeclaredUtf16, {A->GetValue()}));
        }
      }
      Node->AddAttribute(std::move(A));
    }
    if (StartsAt(Buf, Pos, u"?>"))
      Pos += 2;
    else if (!BufferEmpty() && Buf[Pos] == u'>')
      ++Pos;
    Place(Stack, std::move(Node));
  }

  // An element just opened that holds one text and ends right after it, "<a ...>text</a>" (most
  // elements of a project's rows), read to its end in one step: the text and the end tag as
  // ReadPlainText (or ReadDecodedText) and EndTag read them, without a frame for the element.
  // False, nothing consumed, for any other content. Only Wide, where a text ends its chunk at the
  // "<" that follows, and while no cancel is to be looked for: the main loop would look between
  // the steps.
  [[gnu::always_inline]] bool ReadLeafText(TQlXmlTag& Tag) {
    if (!Wide || CancelAsked || !GXmlLeafTextStep || !Buf.InBlock()) return false;
    TLeafText L;
    if (!ScanLeafText(Tag.Name(), L)) return false;
    if (L.Plain) Tag.FText.Assign(L.Raw);
    else if (!ReadDecodedLeafText(Tag, L.Raw)) return false;
    Tag.HasTextChild = true;
    StepTo(L.Lt, true);
    ++Run->Line;
    Pos = L.Gt + 1;
    // The fold of the stashed text at the end tag.
    Tag.SetLeadingSpace({});
    Tag.Changed();
    Tag.SetTrailingSpace({});
    if (Numbering) Tag.Ordinal = Closed++;
    NameStack.pop_back();
    return true;
  }

  // What ReadLeafText reads at Pos for an element named Name: the text up to the "<" at Lt (Raw,
  // Plain when nothing in it is decoded) and the end tag whose ">" stands at Gt. False for any
  // other content; nothing is consumed either way.
  struct TLeafText {
    WideStringView Raw;
    size_t Lt;
    size_t Gt;
    bool Plain;
  };
  [[gnu::always_inline]] bool ScanLeafText(WideStringView Name, TLeafText& L) const {
    const WideChar* const B = Buf.data();
    const size_t N = Buf.size();
    if (Pos >= N || B[Pos] == u'<' || IsSpaceUnit(B[Pos])) return false;
    const WideChar* const Special = FindSpecial(B + Pos, B + N);
    if (Special == B + N) return false;
    const bool Plain = *Special == u'<';
    const WideChar* const Next = Plain ? Special : FindUnit(Special, size_t(B + N - Special), u'<');
    if (!Next) return false;
    const size_t Lt = static_cast<size_t>(Next - B);
    if (F.SplitWhiteSpace() && IsSpaceUnit(B[Lt - 1])) return false;
    // The end tag right there, of the same name and without white space.
    const size_t Gt = EndTagAt(Lt, Name);
    if (Gt == NPos) return false;
    L = {WideStringView(B + Pos, Lt - Pos), Lt, Gt, Plain};
    return true;
  }
  // When an end tag of Name without white space ("</name>") stands at Lt: where its ">" stands;
  // NPos otherwise.
  [[gnu::always_inline]] size_t EndTagAt(size_t Lt, WideStringView Name) const {
    const WideChar* const B = Buf.data();
    const size_t Gt = Lt + 2 + Name.size();
    if (Gt >= Buf.size() || B[Lt + 1] != u'/' || B[Gt] != u'>' || !SameUnits(B + Lt + 2, Name.data(), Name.size()))
      return NPos;
    return Gt;
  }

  // The text of ReadLeafText that holds references or special characters, decoded into Tag as
  // ReadDecodedText decodes it; false where ReadDecodedText would give it to ReadText.
  [[gnu::noinline]] bool ReadDecodedLeafText(TQlXmlTag& Tag, WideStringView Raw) {
    WideChar Out[TQlXmlEntities::ShortTextUnits];
    const size_t Length = DecodeShortText(Raw, Out);
    if (Length == TQlXmlEntities::NotShort) return false;
    Tag.FText.Assign(WideStringView(Out, Length));
    return true;
  }

  // The content of Element, the innermost element open, read flat (TQlXmlFlatContent): when it
  // is nothing but elements that ReadLeafText takes in one step or empty-element tags, their
  // attributes all of ReadPlainAttribute's form, with white space between them, up to Element's
  // end tag, all in the block the buffer views, and the reader is in the state those steps need.
  // The reader is left as the steps one by one leave it: lines counted, the error context, the
  // forms of the special characters met, the names open. False, and nothing consumed, otherwise.
  bool ReadFlatContent(TQlXmlTag& Element) {
    if (!Wide || !GXmlLeafTextStep || !Buf.InBlock() || PendingSpace || Numbering || !Regions.empty() ||
        !MarkupAt.empty() || F.PreserveWhiteSpace() || F.SplitWhiteSpace() || NameStack.empty() ||
        NameStack.size() >= size_t(MaxDepth) || WideStringView(NameStack.back().Get()) != Element.Name())
      return false;
    // As a run of the main loop begins: a cancel asked for stops it before anything is read.
    CancelAsked = true;
    if (CancelledNow()) return false;
    const size_t Start = Pos;
    TQlXmlEntities& Entities = *F.FEntities;
    const TQlXmlEntityForms SeenBefore = Entities.FormsSeen, OutputBefore = Entities.OutputForms;
    const auto GiveUp = [&] {
      Pos = Start;
      Entities.FormsSeen = SeenBefore;
      Entities.OutputForms = OutputBefore;
    };
    TFlatScan Scan;
    TQlXmlFlatContent* Content = nullptr;
    try {
      if (ScanFlatContent(Element.Name(), Scan)) {
        const WideStringView Own(Buf.data() + Start, Scan.EndAt - Start);
        // The decoded texts follow the content's own units.
        if (Own.size() + FlatText.size() <= UINT32_MAX) {
          for (const size_t I : FlatDecoded) FlatElements[I].TextAt += static_cast<uint32_t>(Own.size());
          Content = TQlXmlFlatContent::Create(FlatElements, FlatAttributes, Own, FlatText);
        }
      }
    } catch (...) {
      GiveUp();  // no room: nothing is consumed either
      throw;
    }
    if (!Content) {
      GiveUp();
      return false;
    }
    Element.SetFlatContent(Content);
    const size_t After = Pos;
    Run->Line += Scan.Lines;
    if (Scan.Stepped != NPos) StepTo(Scan.Stepped, true);  // the error context, as the last step left it
    ChunkAt = Buf.data() + Scan.EndAt;                     // the main loop's mark at the end tag
    Pos = After;
    NameStack.pop_back();
    return true;
  }
  struct TFlatScan {
    int Lines = 0;          // the chunks the steps would have read
    size_t Stepped = NPos;  // the "<" at which the last text or white space ended
    size_t EndAt = NPos;    // the "<" of the element's end tag
  };
  // ReadFlatContent's reading from Pos, into FlatElements, FlatAttributes and FlatText, up to the
  // end tag of the element named Name, which Pos is left after; false where the content is not
  // of the flat form (Pos and the forms met are then where the reading stopped).
  bool ScanFlatContent(WideStringView Name, TFlatScan& Scan) {
    const WideChar* const B = Buf.data();
    const size_t N = Buf.size();
    const size_t Start = Pos;
    // Where a piece of the content starts, counted from the content's start.
    const auto At = [B, Start](WideStringView Piece) { return static_cast<uint32_t>(Piece.data() - (B + Start)); };
    FlatElements.clear();
    FlatAttributes.clear();
    FlatText.clear();
    FlatDecoded.clear();
    for (;;) {
      if (Pos < N && IsSpaceUnit(B[Pos])) {
        // White space up to a "<", a chunk read as TakeSpaceBeforeMarkup reads it.
        const size_t E = static_cast<size_t>(SkipSpaces(B + Pos + 1, B + N) - B);
        if (E == N || B[E] != u'<') return false;
        ++Scan.Lines;
        Scan.Stepped = E;
        Pos = E;
      }
      if (Pos + 1 >= N || B[Pos] != u'<') return false;
      const WideChar First = B[Pos + 1];
      if (First == u'/') {
        // The element's own end tag, as ReadLeafText takes one. An element without children is
        // left to the steps: the end tag gives it the white space in it as its text.
        const size_t Gt = EndTagAt(Pos, Name);
        if (FlatElements.empty() || Gt == NPos) return false;
        Scan.EndAt = Pos;
        Pos = Gt + 1;
        return true;
      }
      if (First == u'?' || First == u'!' || First == u'%') return false;
      ++Pos;
      // Made in place; one given up with the content is cleared with it at the next.
      TQlXmlFlatElement& Child = FlatElements.emplace_back();
      const WideStringView ChildName = TakeName(false);
      if (ChildName.empty() || Pos >= N) return false;
      Child.NameAt = At(ChildName);
      Child.NameSize = static_cast<uint32_t>(ChildName.size());
      if (IsSpaceUnit(B[Pos])) {
        if (B[Pos] != u' ' || Pos + 1 >= N || IsSpaceUnit(B[Pos + 1])) return false;
        Child.BlankAfterName = true;
        ++Pos;
      }
      Child.Forms = F.FEntities->FormsSeen;
      Child.FirstAttribute = static_cast<uint32_t>(FlatAttributes.size());
      while (Pos < N && B[Pos] != u'>' && B[Pos] != u'/') {
        TPlainAttribute A;
        if (!ScanPlainAttribute(A)) return false;
        FlatAttributes.push_back({At(A.Name), static_cast<uint32_t>(A.Name.size()), At(A.Value),
                                  static_cast<uint32_t>(A.Value.size()), A.QuoteKind, A.BlankAfter});
      }
      Child.AttributeCount = static_cast<uint32_t>(FlatAttributes.size() - Child.FirstAttribute);
      if (Pos >= N) return false;
      if (B[Pos] == u'/') {
        if (Pos + 1 >= N || B[Pos + 1] != u'>') return false;
        Child.Empty = true;
        Pos += 2;
        continue;
      }
      ++Pos;
      TLeafText L;
      if (!ScanLeafText(ChildName, L)) return false;
      if (L.Plain) {
        Child.TextAt = At(L.Raw);
        Child.TextSize = static_cast<uint32_t>(L.Raw.size());
      } else {
        WideChar Out[TQlXmlEntities::ShortTextUnits];
        const size_t Length = DecodeShortText(L.Raw, Out);
        if (Length == TQlXmlEntities::NotShort) return false;
        // Where in FlatText for now: the texts follow the content's own units.
        Child.TextAt = static_cast<uint32_t>(FlatText.size());
        Child.TextSize = static_cast<uint32_t>(Length);
        FlatDecoded.push_back(FlatElements.size() - 1);
        FlatText.append(Out, Length);
      }
      ++Scan.Lines;
      Scan.Stepped = L.Lt;
      Pos = L.Gt + 1;
    }
  }

  // A unit that may begin an XML name (a high surrogate begins a character beyond the BMP).
  static bool IsNameStart(WideChar C) {
    return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || C == u'_' || C == u':' ||
           (C >= 0xC0 && C <= 0xD6) || (C >= 0xD8 && C <= 0xF6) || (C >= 0xF8 && C <= 0x2FF) ||
           (C >= 0x370 && C <= 0x37D) || (C >= 0x37F && C <= 0x1FFF) || C == 0x200C || C == 0x200D ||
           (C >= 0x2070 && C <= 0x218F) || (C >= 0x2C00 && C <= 0x2FEF) || (C >= 0x3001 && C <= 0xDB7F) ||
           (C >= 0xF900 && C <= 0xFDCF) || (C >= 0xFDF0 && C <= 0xFFFD);
  }

  [[noreturn]] void FailOutsideRoot(WideStringView Markup) {
    throw XMLException(Format(res::SXmlMarkupOutsideRoot, {MessageLine(), WideString(Markup)}));
  }

  // A start tag has a name, and stands in the root element or is the root.
  [[gnu::always_inline]] void CheckStartTag(const TQlXmlTag& Node) {
    const WideString& Name = Node.Name();
    // Mostly a name of ASCII letters, inside the root.
    if (!Name.empty() && ((Name[0] | 0x20) >= u'a' && (Name[0] | 0x20) <= u'z') && !NameStack.empty()) return;
    CheckStartTagSlowly(Node);
  }
  [[gnu::noinline]] void CheckStartTagSlowly(const TQlXmlTag& Node) {
    if (Node.Name().empty() || !IsNameStart(Node.Name()[0])) {
      // What follows up to the next markup (as far as the buffer holds it, whichever way the
      // input is read).
      const size_t Lt = FindIn(Buf, u'<', Pos);
      throw XMLException(Format(res::SXmlNoTagName, {MessageLine(), MessagePiece(u"<" + Node.Name() + Buf.substr(Pos, Lt == NPos ? NPos : Lt - Pos))}));
    }
    if (!NameStack.empty()) return;
    if (RootSeen) throw XMLException(Format(res::SXmlAfterRoot, {MessageLine(), Node.Name()}));
    RootSeen = true;
  }

  // Returns false when the parse must end (a callback stopped it).
  bool StartTag(std::vector<TFrame>& Stack, TQlXmlTag* StartElement) {
    std::unique_ptr<TQlXmlTag> Node(new TQlXmlTag);  // see ReadAttribute
    Node->SetName(MakeName(TakeName(false)));
    if (F.WellFormed) CheckStartTag(*Node);
    if (const WideStringView S = TakeSpace(); !S.empty()) Node->SetSpaceAfterName(S);
    ReadAttributes(*Node);
    if (!BufferEmpty() && Buf[Pos] == u'/') {
      Node->Kind = xkEmptyElement;
      ++Pos;
      if (!BufferEmpty() && Buf[Pos] == u'>') ++Pos;
      else if (F.WellFormed) throw XMLException(Format(res::SXmlStartTagOpen, {MessageLine(), Node->Name()}));
    } else {
      if (!BufferEmpty() && Buf[Pos] == u'>') ++Pos;
      else if (F.WellFormed && !BufferEmpty()) throw XMLException(Format(res::SXmlStartTagOpen, {MessageLine(), Node->Name()}));
      if (NameStack.size() >= size_t(MaxDepth))
        throw XMLException(
            Format(MaxDepth < XmlMaxDepth ? res::SXmlTooDeepForStack : res::SXmlTooDeep, {MessageLine(), MaxDepth}));
      NameStack.push_back(Node->SharedName());
    }
    if (Pulling && !StartElement) {
      Pulled = std::move(Node);
      return false;
    }
    if (!F.OnElement || StartElement) {
      const bool IsParent = Node->Kind == xkElement;
      const bool InElement = !Stack.empty();
      TQlXmlTag* N = InElement ? AppendChild(&Stack.back(), std::move(Node)) : Place(Stack, std::move(Node));
      if (IsParent && !(InElement && ReadLeafText(*N))) Stack.emplace_back(N, Kids.size());
      return true;
    }
    int Action = xeaSkipInto;
    F.CurrentTagParsed = false;
    F.FCurrentTag = Node.get();
    struct TClear {
      TQlXmlFile& F;
      ~TClear() { F.FCurrentTag = nullptr; }
    } Clear{F};
    // Whitespace before the element belongs to no element of the callback's.
    if (!F.PreserveWhiteSpace()) PendingSpace.reset();
    F.OnElement(F, *Node, Action);
    CancelAsked = true;
    if (Action == xeaReadContent) {
      if (!F.CurrentTagParsed && Node->Kind == xkElement) {
        F.CurrentTagParsed = true;
        F.ParseMain(Node.get());
        CancelAsked = true;
      }
    } else if (Action == xeaStop) {
      F.Cancelled = true;
      return false;
    }
    return true;
  }
};

// ---- TQlXmlFile ----

TQlXmlFile::TQlXmlFile(WideStringView ARootName)
    : RootName(ARootName), FTextFile(std::make_unique<TQlTextFile>()), FEntities(std::make_unique<TQlXmlEntities>()) {
  FTextFile->SetFormat(tffUtf8);
  FTextFile->KeepLineBreaks = true;
}

TQlXmlFile::~TQlXmlFile() {
  // An unfinished write by name never replaces its target.
  if (FWritingByName) FTextFile->Discard();
  FReader.reset();
  FNodes.clear();
}

TQlXmlTag* TQlXmlFile::GetNode(int Index) const {
  if (Index < 0 || Index >= NodeCount())
    throw EListError(Format(u"%s (%d)", {WideStringView(res::SListIndexError), Index}));
  return FNodes[static_cast<size_t>(Index)].get();
}

TQlXmlTag* TQlXmlFile::AddNode(std::unique_ptr<TQlXmlTag> Node) {
  FNodes.push_back(std::move(Node));
  return FNodes.back().get();
}

void TQlXmlFile::ClearNodes() {
  FRoot = nullptr;
  FTagsNumbered = -1;
  FNodes.clear();
}

int TQlXmlFile::NumberTags() {
  if (!FRoot) return 0;
  int Count = 0;
  std::vector<std::pair<TQlXmlTag*, size_t>> Stack{{FRoot, 0}};
  while (!Stack.empty()) {
    TQlXmlTag* T = Stack.back().first;
    const size_t I = Stack.back().second;
    T->MakeChildren();
    if (I < T->FChildren.size()) {
      Stack.back().second = I + 1;
      Stack.push_back({T->FChildren[I], 0});
    } else {
      T->Ordinal = Count++;
      Stack.pop_back();
    }
  }
  return Count;
}

std::string TQlXmlFile::GetEncoding() const { return FTextFile->GetEncoding(); }
void TQlXmlFile::SetEncoding(std::string_view Name) { FTextFile->SetEncoding(Name); }

bool TQlXmlFile::IsXmlFile(const std::filesystem::path& FileName) {
  try {
    TQlTextFile File(FileName);
    // The text up to the second "<" tells as much as the first line: does it begin with "<"?
    const WideString Start = File.ReadLine(u'<');
    return !Start.empty() && Start[0] == u'<';
  } catch (const std::exception&) {
    return false;
  }
}

// ---- reading ----

bool TQlXmlFile::LoadFromFile(const std::filesystem::path& FileName, bool AllowEscape) {
  FTextFile->OpenRead(FileName);
  FEntities->BaseFolder = FolderOfPath(FileName);
  struct TCloser {
    TQlXmlFile& F;
    ~TCloser() {
      // The input stays open after a declaration-only parse: RemainingText reads on.
      if (!F.DeclarationOnly) {
        try {
          F.FTextFile->Close();
        } catch (...) {
        }
      }
    }
  } Closer{*this};
  FReader.reset();
  FNodes.clear();
  FRoot = nullptr;
  FReader = std::make_unique<TReader>(*this);
  FReader->LinesFile = FileName;
  return ParseDocument(AllowEscape);
}

bool TQlXmlFile::LoadFromStream(TStream& Input, bool AllowEscape) {
  FReader.reset();
  FNodes.clear();
  FRoot = nullptr;
  FTextFile->AttachReadStream(Input);
  FReader = std::make_unique<TReader>(*this);
  return ParseDocument(AllowEscape);
}

bool TQlXmlFile::ParseDocument(bool AllowEscape) {
  Cancelled = false;
  Truncated = false;
  FEntities->ExpandedChars = 0;
  FEntities->ExpandedKinds = ExpandEntities;
  TQlProgress* Progress = OnProgress ? nullptr : GlobalProgress();
  const TProgressRun ProgressRun(Progress, AllowEscape);
  if (!OnElement && !FReader->Arena) FReader->Arena = XmlArenaCreate();
  FReader->ArenaInUse = !OnElement;
  const TQlXmlArenaScope ArenaScope(OnElement ? nullptr : FReader->Arena);
  FTagsNumbered = -1;
  FReader->Numbering = NumberTagsWhileReading && !OnElement;
  FReader->Closed = 0;
  const uint64_t MarkupCopies = XmlEntityMarkupCopyCount();
  ParseMain(nullptr);
  // The numbers hold when the root's whole tree was read and closed here, and it is the first
  // element (another one's nodes would have been counted). Copies of markup bring numbers of
  // their own, and an element callback keeps no tree.
  const bool Completed = OnProgress ? !Cancelled : !(Cancelled || (Progress && Progress->Cancelled));
  if (FReader->Numbering && FRoot && FRoot->Kind == xkElement && Completed && !Truncated &&
      XmlEntityMarkupCopyCount() == MarkupCopies) {
    bool First = true;
    for (const auto& Node : FNodes) {
      if (Node.get() == FRoot) break;
      if (Node->Kind == xkElement) First = false;
    }
    if (First) FTagsNumbered = FRoot->Ordinal + 1;
  }
  return Completed;
}

void TQlXmlFile::ParseMain(TQlXmlTag* StartElement) {
  TReader& R = *FReader;
  // A pull session reads the whole file in one run, however many calls it takes.
  TReader::TRun OwnRun;
  TReader::TRun& ThisRun = R.Pulling ? R.PullRun : OwnRun;
  TReader::TRun* OuterRun = R.Run;
  if (!R.Pulling) {
    ThisRun.Outer = OuterRun;
    R.Run = &ThisRun;
  }
  struct TRestoreRun {
    TReader& R;
    TReader::TRun* Outer;
    ~TRestoreRun() { R.Run = Outer; }
  } RestoreRun{R, OuterRun};

  const bool Preserve = PreserveWhiteSpace();
  // The stack's memory is the reader's, for the next run (a pull session runs once per element).
  std::vector<TReader::TFrame> Stack;
  Stack.swap(R.SpareStack);
  struct TGiveBack {
    std::vector<TReader::TFrame>& Stack;
    std::vector<TReader::TFrame>& Spare;
    ~TGiveBack() {
      Stack.clear();
      Spare.swap(Stack);
    }
  } GiveBack{Stack, R.SpareStack};
  if (StartElement) Stack.emplace_back(StartElement, R.Kids.size());
  if (!Preserve) R.PendingSpace.reset();
  R.CancelAsked = true;
  try {
    bool Stop = false;
    while (!Stop && !R.CancelledNow()) {
      if (R.BufferEmpty() && !R.ReadChunkWide()) break;
      if (R.Buf[R.Pos] != u'<') {
        if (Stack.empty() && R.SkipsOuterText() && R.SkipOuterSpace()) continue;
        const int Space = R.TakeSpaceBeforeMarkup();
        if (Space == 0 && R.ReadPlainText(Stack)) continue;
        if (Space != 1) R.ReadText(Stack, Space == 2);
        continue;
      }
      if (DeclarationOnly && !StartsAt(R.Buf, R.Pos, u"<?xml")) break;  // the rest is the caller's
      if (R.Wide) {
        // Every "<" met here begins a chunk read; markup other than tags is read chunk by chunk.
        R.ChunkAt = R.Buf.data() + R.Pos;
        const WideChar Next = R.Pos + 1 < R.Buf.size() ? R.Buf[R.Pos + 1] : 0;
        if (Next == u'?' || Next == u'!' || Next == u'%') R.NarrowWide();
      }
      if (R.PendingSpace && Preserve) R.Place(Stack, R.TakePendingSpace());
      if (!R.MarkupAt.empty() && R.CopyMarkup(Stack)) {
        if (R.PendingSpace && !Preserve) R.PendingSpace.reset();
        continue;
      }
      ++R.Pos;
      const TParseBuffer& B = R.Buf;
      const size_t P = R.Pos;
      const WideChar First = P < B.size() ? B[P] : 0;
      // Texts as XML: the white space before markup inside an element may belong to its text.
      const auto PlaceInText = [&](std::unique_ptr<TQlXmlTag> Node, const WideString& Space) {
        if (!Space.empty()) Node->SetLeadingSpace(Space);
        R.Place(Stack, std::move(Node));
      };
      const auto SpaceBefore = [&] {
        const bool Kept = TextAsXml && !Preserve && R.PendingSpace && !Stack.empty();
        return Kept ? WideString(R.PendingSpace.Text) : WideString();
      };
      if (First == u'?') {
        ++R.Pos;
        const size_t NameStart = R.Pos;
        while (R.Pos < B.size() && !IsXmlSpace(B[R.Pos]) && B[R.Pos] != u'?' && B[R.Pos] != u'>') ++R.Pos;
        if (WideStringView(B).substr(NameStart, R.Pos - NameStart) == u"xml") {
          R.Declaration(Stack);
          if (DeclarationOnly) Stop = true;
        } else {
          R.Pos = NameStart;
          const WideString Space = SpaceBefore();
          PlaceInText(TQlXmlTag::CreateProcessingInstruction(R.TakeUpTo(u"?>")), Space);
        }
      } else if (First == u'!' && StartsAt(B, P, u"![CDATA[")) {
        if (WellFormed && R.NameStack.empty()) R.FailOutsideRoot(u"<![CDATA[");
        R.Pos += 8;
        const WideString Space = SpaceBefore();
        PlaceInText(TQlXmlTag::CreateCData(R.TakeUpTo(u"]]>")), Space);
      } else if (First == u'!' && StartsAt(B, P, u"!DOCTYPE")) {
        if (WellFormed && (R.RootSeen || !R.NameStack.empty())) R.FailOutsideRoot(u"<!DOCTYPE");
        R.Pos = std::min(R.Pos + 9, R.Buf.size());
        const size_t Gt = R.Ensure(u">");
        const size_t Open = R.Buf.find(u'[', R.Pos);
        WideString Text;
        if (Open != NPos && (Gt == NPos || Open < Gt)) {
          const size_t Close = R.FindSubsetEnd(Open + 1);
          const size_t End = Close == NPos ? R.Buf.size() : Close + 1;
          Text = R.Buf.substr(R.Pos, End - R.Pos);
          R.Pos = End;
        }
        Text += R.TakeUpTo(u">");
        FEntities->ProcessDocType(*this, Text);
        R.Place(Stack, TQlXmlTag::CreateDocType(std::move(Text)));
      } else if (First == u'%') {
        if (WellFormed && R.NameStack.empty()) R.FailOutsideRoot(u"<%");
        ++R.Pos;
        R.Place(Stack, TQlXmlTag::CreateScript(R.TakeUpTo(u"%>")));
      } else if (First == u'!' && StartsAt(B, P, u"!--")) {
        R.Pos += 3;
        const WideString Space = SpaceBefore();
        PlaceInText(TQlXmlTag::CreateComment(R.TakeUpTo(u"-->")), Space);
      } else if (First == u'!') {
        if (WellFormed && R.NameStack.empty()) R.FailOutsideRoot(u"<!");
        R.TakeUpTo(u">");
      } else if (First == u'/') {
        ++R.Pos;
        R.EndTag(Stack);
        // Pulling, an end tag at this level ends the element streamed into.
        if ((StartElement && Stack.empty()) || (!StartElement && R.Pulling)) Stop = true;
      } else {
        if (!R.StartTag(Stack, StartElement)) Stop = true;
      }
      if (R.PendingSpace && !Preserve) R.PendingSpace.reset();
    }
    if (!Stop && !DeclarationOnly && !R.IsCancelled() && !Stack.empty()) Truncated = true;
    // Per element, the elements the callback passed into are on no stack of a run: the names
    // still open tell that the input ended inside them.
    if (!Stop && !DeclarationOnly && !R.IsCancelled() && (OnElement || R.Pulling) && !StartElement &&
        !R.NameStack.empty())
      Truncated = true;
    // White space last: in an element left open it waits with the other children read there.
    if (R.PendingSpace) {
      if (Preserve)
        R.Place(Stack, R.TakePendingSpace());
      else
        R.PendingSpace.reset();
    }
    R.UnstashAll(Stack);
  } catch (const XMLException& E) {
    R.UnstashAll(Stack);
    const int ErrorLine = WellFormed ? R.LineAt(R.Pos) : ThisRun.Line;
    // A well-formed reading names the line of every fault, an unknown entity's too.
    const bool Placed = !WellFormed || E.Message().starts_with(u"XML error");
    const WideString Message = Placed ? E.Message() : Format(res::SXmlError, {ErrorLine, E.Message()});
    // A fault that may follow from bytes that are not UTF-8, taken in the code page before it,
    // names them too: the stray byte is the cause to look for.
    const int64_t At = FTextFile->NotUtf8At();
    const int Line = At < 0 || R.LinesFile.empty() ? 0 : R.FileLinesBefore(At);
    if (At < 0 || R.LinesFile.empty() || Line > ErrorLine) {
      if (Placed) throw;
      throw XMLException(Message);
    }
    char Hex[8];
    std::snprintf(Hex, sizeof Hex, "%02X", unsigned(FTextFile->NotUtf8Byte()));
    const WideString Taken = AnsiToWide(std::string(1, static_cast<char>(FTextFile->NotUtf8Byte())), FTextFile->CodePage());
    throw XMLException(Message + u"\r" +
                       Format(res::SXmlNotUtf8Byte, {Line, AsciiToWide(Hex), Taken,
                                                     int(FTextFile->CodePage() ? FTextFile->CodePage()
                                                                               : SystemSettings().AnsiCodePage)}));
  } catch (const EEncodingError& E) {
    R.UnstashAll(Stack);
    throw XMLException(Format(res::SXmlError, {WellFormed ? R.LineAt(R.Pos) : ThisRun.Line, E.Message()}));
  } catch (const EXmlCharacterReference& E) {
    R.UnstashAll(Stack);
    // A well-formed reading says which reference is wrong; a lenient one quotes the context.
    if (WellFormed) throw XMLException(Format(res::SXmlBadCharacterReference, {R.LineAt(R.Pos), E.Reference()}));
    throw XMLException(Format(res::SXmlError, {ThisRun.Line, AnsiToWide(WideToAnsi(ThisRun.Context(), 0), 0)}));
  } catch (const std::bad_alloc&) {
    // No room is no fault of the file: said as such by the caller.
    R.UnstashAll(Stack);
    throw;
  } catch (...) {
    R.UnstashAll(Stack);
    // The context is quoted as 8-bit text in the system code page.
    const WideString Context = AnsiToWide(WideToAnsi(ThisRun.Context(), 0), 0);
    throw XMLException(Format(res::SXmlError, {WellFormed ? R.LineAt(R.Pos) : ThisRun.Line, Context}));
  }
}

TQlXmlTag* TQlXmlFile::GetCurrentTag() {
  if (!FCurrentTag || !FReader) throw Exception(res::SXmlNotInProcessMode);
  if (!CurrentTagParsed) {
    CurrentTagParsed = true;
    if (FCurrentTag->Kind == xkElement) ParseMain(FCurrentTag);
  }
  return FCurrentTag;
}

std::unique_ptr<TQlXmlTag> TQlXmlFile::BeginPull(const std::filesystem::path& FileName, bool AllowEscape) {
  FReader.reset();
  FNodes.clear();
  FRoot = nullptr;
  FTagsNumbered = -1;
  FTextFile->OpenRead(FileName);
  FEntities->BaseFolder = FolderOfPath(FileName);
  FReader = std::make_unique<TReader>(*this);
  TReader& R = *FReader;
  R.LinesFile = FileName;
  Cancelled = false;
  Truncated = false;
  FEntities->ExpandedChars = 0;
  FEntities->ExpandedKinds = ExpandEntities;
  if (!OnProgress) {
    if (TQlProgress* Progress = GlobalProgress()) {
      R.PullProgress = Progress;
      R.PullSavedEscape = Progress->AllowEscape;
      Progress->Cancelled = false;
      Progress->AllowEscape = AllowEscape;
    }
  }
  R.Pulling = true;
  R.Run = &R.PullRun;
  std::unique_ptr<TQlXmlTag> Root = PullElement();
  R.RootPulled = true;
  return Root;
}

std::unique_ptr<TQlXmlTag> TQlXmlFile::PullElement() {
  if (!FReader || !FReader->Pulling) throw Exception(res::SXmlNotInProcessMode);
  FReader->Pulled.reset();
  ParseMain(nullptr);
  return std::move(FReader->Pulled);
}

bool TQlXmlFile::PullFlatContent(TQlXmlTag& Element) {
  if (!FReader || !FReader->Pulling) throw Exception(res::SXmlNotInProcessMode);
  try {
    return Element.Kind == xkElement && !Element.FFlat && Element.FChildren.empty() && Element.FText.empty() &&
           FReader->ReadFlatContent(Element);
  } catch (const XMLException& E) {
    // As ParseMain does: a well-formed reading names the line of an unknown entity too.
    if (!WellFormed || E.Message().starts_with(u"XML error")) throw;
    throw XMLException(Format(res::SXmlError, {FReader->LineAt(FReader->Pos), E.Message()}));
  } catch (const EXmlCharacterReference& E) {
    if (!WellFormed) throw;
    throw XMLException(Format(res::SXmlBadCharacterReference, {FReader->LineAt(FReader->Pos), E.Reference()}));
  }
}

void TQlXmlFile::PullContent(TQlXmlTag& Element) {
  if (!FReader || !FReader->Pulling) throw Exception(res::SXmlNotInProcessMode);
  if (Element.Kind == xkElement) ParseMain(&Element);
}

int32_t TQlXmlFile::MarkPlace() { return FReader ? FReader->MarkPlace(FReader->Pos) : 0; }

int TQlXmlFile::LineOfPlace(int32_t Place) { return FReader ? FReader->LineOfPlace(Place) : 0; }

void TQlXmlFile::EndPull() {
  FReader.reset();
  FTextFile->Close();
}

WideString TQlXmlFile::NotUtf8Note() {
  const int64_t At = FTextFile->NotUtf8At();
  if (At < 0 || !FReader || FReader->LinesFile.empty()) return {};
  char Hex[8];
  std::snprintf(Hex, sizeof Hex, "%02X", unsigned(FTextFile->NotUtf8Byte()));
  const WideString Taken = AnsiToWide(std::string(1, static_cast<char>(FTextFile->NotUtf8Byte())), FTextFile->CodePage());
  const int CodePage = int(FTextFile->CodePage() ? FTextFile->CodePage() : SystemSettings().AnsiCodePage);
  return Format(res::SXmlNotUtf8Read, {FReader->FileLinesBefore(At), AsciiToWide(Hex), Taken, CodePage});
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

// ---- writing ----

WideString TQlXmlFile::Indent(int Extra) const {
  if (Compact()) return {};
  const int N = std::max(0, Depth() + Extra);
  return WideString(static_cast<size_t>(N) * 2, u' ');
}

void TQlXmlFile::AppendIndent(WideString& Out, int Extra) const {
  if (Compact()) return;
  Out.append(static_cast<size_t>(std::max(0, Depth() + Extra)) * 2, u' ');
}

WideString TQlXmlFile::Escape(WideStringView Text) const {
  if (!(ExpandEntities & XmlExpandPredefined)) return WideString(Text);
  return FEntities->Encode(Text, EntityMode);
}

void TQlXmlFile::WriteAttributesOf(WideString& Out, const TQlXmlAttributes* Attributes, WideStringView Prefix,
                                   TQlXmlOptions AttrOptions, uint8_t Mode) const {
  if (Attributes)
    Attributes->AppendAttributesText(Out, Prefix, AttrOptions, *FEntities, Mode);
  else
    Out += Prefix;
}

void TQlXmlFile::Write(WideStringView Text, bool EndLine) {
  if (!Text.empty()) FTextFile->WriteText(Text);
  if (EndLine) FTextFile->WriteLineBreak();
  if (EndLine || Text.find_first_of(u"\r\n") != WideStringView::npos)
    FLine.clear();
  else
    FLine += Text;
}

void TQlXmlFile::WriteDeclaration() {
  if (!FNodes.empty() && FNodes.front()->Kind == xkDeclaration) return;
  WideString S = u"<?xml version=\"1.0\"";
  if (WriteEncoding) {
    S += u" encoding=\"";
    S += Utf8ToWide(FTextFile->GetEncoding());
    S += u'"';
  }
  S += u"?>";
  Write(S, true);
}

void TQlXmlFile::SetOutputCodePage() {
  // A code page's default character would stand for what it cannot hold; a reference keeps it.
  const bool Paged = FTextFile->GetFormat() == tffAnsi && !FTextFile->UnicodeEscape;
  const uint32_t CodePage = FTextFile->GetCodePage() ? FTextFile->GetCodePage() : SystemSettings().AnsiCodePage;
  FEntities->SetOutputCodePage(Paged ? CodePage : 0);
}

void TQlXmlFile::BeginWrite(const std::filesystem::path& FileName) {
  if (FileName.empty()) throw Exception(res::SXmlNoFileName);
  FTextFile->OpenWrite(FileName);
  FWritingByName = true;
  SetOutputCodePage();
  FElementStack.clear();
  FLine.clear();
  WriteDeclaration();
}

void TQlXmlFile::BeginWriteStream(TStream& Output) {
  FTextFile->AttachWriteStream(Output);
  FWritingByName = false;
  SetOutputCodePage();
  FElementStack.clear();
  FLine.clear();
  WriteDeclaration();
}

void TQlXmlFile::EndWrite() {
  FRoot = nullptr;
  FWritingByName = false;
  FTextFile->Close();
}

bool TQlXmlFile::AbortWrite() {
  const bool HadTemp = !FTextFile->GetTempFileName().empty();
  FWritingByName = false;
  FTextFile->Discard();
  return HadTemp;
}

void TQlXmlFile::SaveToFile(const std::filesystem::path& FileName) {
  BeginWrite(FileName);
  try {
    for (const auto& Node : FNodes) WriteNode(*Node, false);
    EndWrite();
  } catch (...) {
    AbortWrite();  // no partial file: the old one stays as it was
    throw;
  }
}

void TQlXmlFile::WriteStartTag(WideStringView Name, const TQlXmlAttributes* Attributes, WideStringView Prefix,
                               bool EndLine) {
  WideString S;
  AppendIndent(S, 0);
  S += u'<';
  S += Name;
  WriteAttributesOf(S, Attributes, Prefix, Options, Attributes ? Attributes->EntityMode : EntityMode);
  S += u'>';
  Write(S, EndLine);
  FElementStack.emplace_back(Name);
}

void TQlXmlFile::WriteEndTag(bool AIndent, WideStringView Suffix) {
  if (FElementStack.empty()) throw ERangeError(res::SStringListRange);
  const WideString Name = std::move(FElementStack.back());
  FElementStack.pop_back();
  WideString S;
  if (AIndent) AppendIndent(S, 0);
  S += u"</";
  S += Name;
  if (PreserveWhiteSpace()) S += Suffix;
  S += u'>';
  Write(S, !Compact());
}

void TQlXmlFile::WriteEmptyElement(WideStringView Name, const TQlXmlAttributes* Attributes, WideStringView Suffix,
                                   WideStringView Prefix) {
  WideString S;
  AppendIndent(S, 0);
  S += u'<';
  S += Name;
  WriteAttributesOf(S, Attributes, Prefix, Options, Attributes ? Attributes->EntityMode : EntityMode);
  S += Suffix;
  S += u"/>";
  Write(S, !Compact());
}

void TQlXmlFile::WriteStringElementWithAttributes(WideStringView Name, WideStringView Value,
                                                  const TQlXmlAttributes* Attributes, bool NewLine,
                                                  WideStringView Default, bool OmitDefault) {
  if (OmitDefault && Value == Default) return;
  const bool Line = NewLine && !Compact();
  WideString S;
  if (Line) AppendIndent(S, 0);
  S += u'<';
  S += Name;
  WriteAttributesOf(S, Attributes, {}, 0, EntityMode);
  S += u'>';
  S += Escape(Value);
  S += u"</";
  S += Name;
  S += u'>';
  Write(S, Line);
}

void TQlXmlFile::WriteStringElementWithPairs(WideStringView Name, WideStringView Value,
                                             std::span<const TPair> Attributes, bool NewLine) {
  const bool Line = NewLine && !Compact();
  WideString S;
  if (Line) AppendIndent(S, 0);
  S += u'<';
  S += Name;
  for (const TPair& A : Attributes) {
    S += u' ';
    AppendNewAttributeText(S, A.Name, A.Value, *FEntities, EntityMode);
  }
  S += u'>';
  S += Escape(Value);
  S += u"</";
  S += Name;
  S += u'>';
  Write(S, Line);
}

void TQlXmlFile::WriteStringElement(WideStringView Name, WideStringView Value, bool NewLine, WideStringView Default,
                                    bool OmitDefault) {
  WriteStringElementWithAttributes(Name, Value, nullptr, NewLine, Default, OmitDefault);
}

void TQlXmlFile::WriteInt64Element(WideStringView Name, int64_t Value, bool NewLine, int64_t Default,
                                   bool OmitDefault) {
  if (OmitDefault && Value == Default) return;
  WriteStringElementWithAttributes(Name, IntToWide(Value), nullptr, NewLine, {}, false);
}

void TQlXmlFile::WriteText(WideStringView Text) { Write(Escape(Text), false); }

bool TQlXmlFile::WritesUtf8Directly() const {
  constexpr TQlXmlEntityForms NewFileForms{xfNamed, xfPlain, xfPlain, xfNamed, xfNamed};
  return FTextFile->GetFormat() == tffUtf8 && !FTextFile->UnicodeEscape && !Compact() &&
         (ExpandEntities & XmlExpandPredefined) && EntityMode == XmlEscapeNbsp && FEntities->GetOutputCodePage() == 0 &&
         FEntities->Count() == XmlSpecialCount && FEntities->OutputForms == NewFileForms;
}

void TQlXmlFile::WriteEncodedLines(std::string_view Bytes) {
  FTextFile->WriteEncoded(Bytes);
  FLine.clear();
}

void TQlXmlFile::WriteBinaryElement(WideStringView Name, const void* Data, const TQlXmlAttributes* Attributes,
                                    size_t Size) {
  WriteStartTag(Name, Attributes, {}, true);
  WriteBinary(Data, Size);
  WriteEndTag(true, {});
}

void TQlXmlFile::WriteBinary(const void* Data, size_t Size) {
  static const char16_t Hex[] = u"0123456789ABCDEF";
  const size_t PerLine = static_cast<size_t>(std::max(20, 39 - Depth()));
  const auto* Bytes = static_cast<const uint8_t*>(Data);
  WideString Digits, Remembered;
  auto Flush = [&]() {
    if (Digits.empty()) return;
    if (!FLine.empty()) {
      // A start tag left its line open: the digits go below it, and the end tag will line up.
      Remembered = FLine.substr(0, std::min(FLine.find(u'<'), FLine.size()));
      Write({}, true);
    }
    Write(Indent(0) + Digits, true);
    Digits.clear();
  };
  size_t InLine = 0;
  for (size_t I = 0; I < Size; ++I) {
    Digits += Hex[Bytes[I] >> 4];
    Digits += Hex[Bytes[I] & 15];
    if (!PreserveWhiteSpace() && ++InLine == PerLine) {
      Flush();
      InLine = 0;
    }
  }
  Flush();
  Write(Remembered, false);
}

void TQlXmlFile::WriteProcessingInstruction(WideStringView Name, const TQlXmlAttributes* Attributes) {
  WideString S;
  AppendIndent(S, 0);
  S += u"<?xml";
  S += Name;
  WriteAttributesOf(S, Attributes, {}, Options, Attributes ? Attributes->EntityMode : EntityMode);
  S += u"?>";
  Write(S, !Compact());
}

namespace {
bool IsMixedContent(const TQlXmlTag& Tag) {
  for (const TQlXmlTag* C : Tag.Children())
    if (C->Kind == xkText) return true;
  return false;
}

WideString Declaration(WideStringView Keyword, WideStringView Text) {
  WideString S(Keyword);
  if (Text.empty() || Text[0] != u' ') S += u' ';
  S += Text;
  S += u'>';
  return S;
}
}  // namespace

void TQlXmlFile::WriteDocType(WideStringView Text) { Write(Indent(0) + Declaration(u"<!DOCTYPE", Text), !Compact()); }
void TQlXmlFile::WriteElementDecl(WideStringView Text) {
  Write(Indent(0) + Declaration(u"<!ELEMENT", Text), !Compact());
}

void TQlXmlFile::WriteCData(WideStringView Text) {
  WideString S = Indent(0);
  S += u"<![CDATA[";
  S += Text;
  S += u"]]>";
  Write(S, !Compact());
}

// While white space is preserved the file's own line breaks follow these nodes; one of ours
// would double them.
void TQlXmlFile::WriteComment(WideStringView Text) {
  WideString S = Indent(0);
  S += u"<!--";
  S += Text;
  S += u"-->";
  Write(S, !Compact());
}

void TQlXmlFile::WriteScript(WideStringView Text) {
  WideString S = u"<%";
  S += Text;
  S += u"%>";
  Write(S, !Compact());
}

void TQlXmlFile::WriteInstruction(WideStringView Text) {
  WideString S = u"<?";
  S += Text;
  S += u"?>";
  Write(S, !Compact());
}

// Elements are walked with a list of the open ones instead of by recursion: a tree may be as
// deep as the reader allows (or deeper, when built by code), deeper than a thread's stack holds.
void TQlXmlFile::WriteElementNode(const TQlXmlTag& Top, bool TopLine) {
  enum TLayout : uint8_t { lyOneText, lyMixed, lyLines };
  struct TOpen {
    const TQlXmlTag* Tag;
    size_t Next;
    TLayout Layout;
  };
  std::vector<TOpen> Open;
  int CompactAdded = 0;  // given back if writing fails half-way
  // Writes an element without children, or its start tag (and then it is open).
  const auto Begin = [&](const TQlXmlTag& Tag, bool EndLine) {
    const bool Preserve = PreserveWhiteSpace();
    const WideStringView Prefix = Preserve ? WideStringView(Tag.SpaceAfterName()) : WideStringView();
    if (!Tag.Children().empty()) {
      if (Tag.Children().size() == 1 && Tag.Children()[0]->Kind == xkText) {
        WriteStartTag(Tag.Name(), &Tag.Attributes(), Prefix, false);
        Open.push_back({&Tag, 0, lyOneText});
      } else if (IsMixedContent(Tag)) {
        // Mixed content goes out as it stands: white space of ours around its texts would be
        // read back as part of them and grow with every save.
        WriteStartTag(Tag.Name(), &Tag.Attributes(), Prefix, false);
        ++FCompact;
        ++CompactAdded;
        Open.push_back({&Tag, 0, lyMixed});
      } else {
        WriteStartTag(Tag.Name(), &Tag.Attributes(), Prefix, !Compact());
        Open.push_back({&Tag, 0, lyLines});
      }
      return;
    }
    if (Tag.Text().empty() && (Options & xoEmptyElements)) {
      WriteEmptyNode(Tag);
      return;
    }
    const bool Line = EndLine && !Compact();
    WideString S;
    if (Line) AppendIndent(S, 0);
    S += u'<';
    S += Tag.Name();
    Tag.Attributes().AppendAttributesText(S, Prefix, Options, *FEntities, EntityMode);
    S += u'>';
    if (Tag.LeadingSpace().empty() && Tag.TrailingSpace().empty())
      S += Escape(Tag.Text());
    else
      S += Escape(Tag.LeadingSpace() + Tag.Text() + Tag.TrailingSpace());
    S += u"</";
    S += Tag.Name();
    S += Tag.SpaceInEndTag();
    S += u'>';
    Write(S, Line);
  };
  try {
    Begin(Top, TopLine);
    while (!Open.empty()) {
      TOpen& Current = Open.back();
      const TQlXmlTag& Tag = *Current.Tag;
      if (Current.Next < Tag.Children().size()) {
        const TQlXmlTag& Child = *Tag.Children()[Current.Next++];
        const bool Line = Current.Layout == lyLines;
        if (Child.Kind == xkElement) {
          if (Child.Enabled) Begin(Child, Line);  // Current may move from here on
        } else {
          WriteNode(Child, Line);
        }
        continue;
      }
      switch (Current.Layout) {
        case lyOneText: WriteEndTag(false, {}); break;
        case lyMixed:
          --FCompact;
          --CompactAdded;
          WriteEndTag(false, PreserveWhiteSpace() ? WideStringView(Tag.SpaceInEndTag()) : WideStringView());
          break;
        case lyLines: WriteEndTag(true, Tag.SpaceInEndTag()); break;
      }
      Open.pop_back();
    }
  } catch (...) {
    FCompact -= CompactAdded;
    throw;
  }
}

void TQlXmlFile::WriteEmptyNode(const TQlXmlTag& Tag) {
  WideString S;
  AppendIndent(S, 0);
  S += u'<';
  S += Tag.Name();
  Tag.Attributes().AppendAttributesText(S, Tag.SpaceAfterName(), Options, *FEntities, EntityMode);
  S += Tag.SpaceInEndTag();
  S += u"/>";
  Write(S, !Compact());
}

void TQlXmlFile::WriteNode(const TQlXmlTag& Tag, bool EndLine) {
  if (!Tag.Enabled) return;
  const bool Preserve = PreserveWhiteSpace();
  switch (Tag.Kind) {
    case xkDeclaration: {
      WideString S;
      AppendIndent(S, 0);
      S += u"<?xml";
      const TQlXmlAttributes& Attrs = Tag.Attributes();
      if (Preserve && !Tag.SpaceAfterName().empty())
        S += Tag.SpaceAfterName();
      else if (Attrs.Count() > 0)
        S += u' ';
      // Values in the file's forms; the encoding named is the one actually written.
      for (int I = 0; I < Attrs.Count(); ++I) {
        const TQlXmlAttribute& A = *Attrs.GetItem(I);
        const WideChar Quote = A.QuoteKind == 0 ? u'"' : u'\'';
        S += A.Name();
        if (Preserve) S += A.SpaceBeforeEquals();
        S += u'=';
        if (Preserve) S += A.SpaceAfterEquals();
        S += Quote;
        WideString Value = SameTextAscii(A.Name(), u"encoding") ? Utf8ToWide(FTextFile->GetEncoding()) : A.GetValue();
        if (Preserve) Value = A.LeadingSpace() + Value + A.TrailingSpace();
        FEntities->AppendEncoded(S, Value, EntityMode);
        S += Quote;
        const WideString& After = Preserve ? A.SpaceAfter() : WideString();
        if (!After.empty())
          S += After;
        else if (I + 1 < Attrs.Count())
          S += u' ';
      }
      S += u"?>";
      Write(S, !Compact());
      break;
    }
    case xkDocType: WriteDocType(Tag.Text()); break;
    case xkElementDecl: WriteElementDecl(Tag.Text()); break;
    case xkCData: WriteCData(Tag.Text()); break;
    case xkElement: WriteElementNode(Tag, EndLine); break;
    case xkEmptyElement: WriteEmptyNode(Tag); break;
    case xkText: {
      const TQlXmlTag* Owner = Tag.Owner();
      if (!Compact() && Owner && Owner->GetChildCount() > 1) {
        Write(Indent(0) + Escape(Tag.Text()), true);
      } else if (Preserve && (!Tag.LeadingSpace().empty() || !Tag.TrailingSpace().empty())) {
        // The white space cut off a text in mixed content goes back around it.
        Write(Escape(Tag.LeadingSpace() + Tag.Text() + Tag.TrailingSpace()), false);
      } else {
        Write(Escape(Tag.Text()), false);
      }
      break;
    }
    case xkWhiteSpace:
      if (Preserve) Write(Tag.Text(), false);
      break;
    case xkComment: WriteComment(Tag.Text()); break;
    case xkScript: WriteScript(Tag.Text()); break;
    case xkProcessingInstruction: WriteInstruction(Tag.Text()); break;
  }
}

// ---- TQlXmlFileObject ----

TQlXmlFileObject::TQlXmlFileObject() : FXmlFile(std::make_unique<TQlXmlFile>(u"")) {}
TQlXmlFileObject::~TQlXmlFileObject() = default;

}  // namespace ql
