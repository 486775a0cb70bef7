// TQlXmlFile::TReader: the state of one parse, and the steps the readers share. The readers
// stand in files by what they do, each picking its variant once, when its parse begins:
//   xml_reader_input.cpp     the input: chunks of text up to each "<" from decoded blocks, the
//                            progress they report, the lines of the input
//   xml_tree_reader.cpp      the main loop with its tags, attributes and texts, building the
//                            tree or handing each top-level element to OnElement
//   xml_pull_reader.cpp      the same file element by element at the caller's pace
//   xml_flat_rows.cpp        a pulled element of one-text elements read in one step
//   xml_reader_entities.cpp  entities in texts and values, markup of entities copied, the
//                            encoding a declaration names
// Private to the XML files of core.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/task.h"
#include "core/text_file.h"
#include "core/text_primitives.h"
#include "core/xml_arena.h"
#include "core/xml_entity_markup.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"

namespace ql {


struct TQlXmlFile::TReader {
  // ---- text helpers ----
  static constexpr size_t NPos = WideString::npos;
  // The piece of input an error message quotes is cut to this many characters.
  static constexpr size_t MaxErrorContext = 256;
  // Above this many children the occurrence of a new child is counted through a map.
  static constexpr size_t OccurrenceMapThreshold = 48;
  // References inside the text of references, the levels allowed.
  static constexpr int MaxEntityNesting = 64;
  // Input decoded at a time.
  static constexpr size_t ChunkBlockBytes = 64 << 10;

  // S.find(C, From) through FindUnit.
  [[gnu::always_inline]] static size_t FindIn(WideStringView S, WideChar C, size_t From) {
    if (From >= S.size()) return WideString::npos;
    const WideChar* const Hit = FindUnit(S.data() + From, S.size() - From, C);
    return Hit ? static_cast<size_t>(Hit - S.data()) : WideString::npos;
  }

  // S.find(T, From), its first unit looked for through FindUnit.
  static size_t FindIn(WideStringView S, WideStringView T, size_t From) {
    if (T.empty()) return From <= S.size() ? From : WideString::npos;
    for (;;) {
      const size_t P = FindIn(S, T[0], From);
      if (P == WideString::npos || S.size() - P < T.size()) return WideString::npos;
      if (S.substr(P, T.size()) == T) return P;
      From = P + 1;
    }
  }

  [[gnu::always_inline]] static bool StartsAt(WideStringView S, size_t Pos, WideStringView Prefix) {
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
  [[gnu::always_inline]] static bool IsSpaceUnit(WideChar C) {
    constexpr uint64_t Spaces = (1ull << ' ') | (1ull << '\n') | (1ull << '\r') | (1ull << '\t');
    return C < 64 ? (Spaces >> C) & 1 : C == u'\u00A0';
  }

  // The first unit of [P, E) that is no XML white space, or E; eight units at a time where the
  // machine allows (indentation between tags is most of a project file's white space).
  [[gnu::always_inline]] static const WideChar* SkipSpaces(const WideChar* P, const WideChar* const E) { return SkipXmlSpaces(P, E); }

  // The N units at A and B are equal; names are short, shorter than a call of memcmp costs.
  [[gnu::always_inline]] static bool SameUnits(const WideChar* A, const WideChar* B, size_t N) {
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

  static bool IsSpaceOnly(WideStringView S) {
    for (WideChar C : S)
      if (!IsXmlSpace(C)) return false;
    return true;
  }

  // The first of the characters that decoding with predefined entities changes or records a form
  // of (& ' " < >) in [P, E), or E; eight units at a time where the machine allows.
  [[gnu::always_inline]] static const WideChar* FindSpecial(const WideChar* P, const WideChar* const E) { return FindXmlSpecial(P, E); }

  // True when decoding with predefined entities would change Text or record a form.
  static bool NeedsPredefinedDecode(WideStringView Text) {
    const WideChar* const E = Text.data() + Text.size();
    return FindSpecial(Text.data(), E) != E;
  }

  static WideString FolderOfPath(const std::filesystem::path& FileName) {
    const WideString S = Utf8ToWide(FileName.string());
    const size_t P = S.find_last_of(u"\\/");
    return P == NPos ? WideString() : S.substr(0, P);
  }
  // TAB, LF and CR in Text.
  static size_t CountControls(WideStringView Text) {
    size_t N = 0;
    for (const WideChar C : Text) N += C == u'\t' || C == u'\n' || C == u'\r';
    return N;
  }
  static int CountLineFeeds(const WideChar* P, const WideChar* E) {
    return static_cast<int>(CountUnit(P, static_cast<size_t>(E - P), u'\n'));
  }

  // ---- the variants of a reading, picked when the parse begins ----
  // What a run of the main loop does with what stands outside the elements it builds: the tree
  // reader places it in the file's nodes (or hands a top-level element to OnElement); the pull
  // reader stops at each start tag there and hands it out; a reading of the declaration only
  // stops at the first markup that is none. WellFormed: the faults a well-formed reading refuses
  // are checked (TQlXmlFile::WellFormed), and messages name the exact line.
  enum TReading : uint8_t { xrTree, xrPerElement, xrPull, xrDeclaration };
  template <TReading AReading, bool AWellFormed>
  struct TMode {
    static constexpr TReading Reading = AReading;
    static constexpr bool WellFormed = AWellFormed;
    static constexpr bool Pulling = AReading == xrPull;
    static constexpr bool PerElement = AReading == xrPerElement;
    static constexpr bool DeclarationOnly = AReading == xrDeclaration;
  };
  using TLoop = void (TReader::*)(TQlXmlTag* StartElement);
  using TReport = void (TReader::*)();
  // The main loop of a reading (xml_tree_reader.cpp).
  static TLoop LoopFor(TReading Reading, bool WellFormed);

  // The file's settings as the parse reads by them: taken when the reader is made, for the loads
  // that make one (LoadFromFile, LoadFromStream, BeginPull).
  explicit TReader(TQlXmlFile& AFile);
  ~TReader() {
    XmlArenaRelease(Arena);
    if (PullProgress) PullProgress->AllowEscape = PullSavedEscape;
  }
  TReader(const TReader&) = delete;
  TReader& operator=(const TReader&) = delete;
  TQlXmlFile& F;
  TQlTextFile& TF;
  // The nesting this parse accepts, as the stack of the thread that runs it allows.
  const int MaxDepth = XmlDepthLimit();
  const bool Preserve;                  // Options: white space preserved
  const bool Split;                     // Options: white space split off texts
  const TQlXmlEntityKinds Expand;       // ExpandEntities
  const bool LeafTextSteps;             // GXmlLeafTextStep
  TQlProgress* const Progress;          // the global progress object, unless OnProgress is set
  TLoop Loop;                           // the main loop of this reading
  const TReport Report;                 // the report of a chunk read (ReportEachChunk...)

  // ---- the input (xml_reader_input.cpp) ----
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
  // A parse is cancelled from a progress report or an element callback (or from another thread,
  // which shows at the next report): the flags are looked at again only after one of those.
  bool CancelAsked = true;
  bool IsCancelled() const { return F.Cancelled || (Progress && Progress->Cancelled); }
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
  // The progress of a chunk read, told as the file asks: to OnProgress every chunk or when the
  // percentage changes (ProgressByPercent), else to the global progress object, else nobody.
  void ReportEachChunk();
  void ReportByPercent();
  void ReportToProgress();
  void ReportToNobody();
  static TReport ReportFor(const TQlXmlFile& File, const TQlProgress* Progress);
  // Wide: the buffer views the whole rest of the decoded block, of which only the chunks up to
  // the one at ChunkAt count as read. The usual steps of a parse (tags, attributes, texts) stop
  // at a "<" anyway, so they need not know where a chunk ends: a text that ends at a "<" reads
  // the chunk there (StepTo), and a tag that ends right before one leaves it for the main loop,
  // which takes every "<" it meets for the start of a chunk read. Any other step narrows the
  // buffer to the chunks read first (Narrow), and reads on chunk by chunk from there.
  // Only while chunks make no progress report (which is due once per block at most then).
  bool Wide = false;
  const WideChar* ChunkAt = nullptr;
  [[gnu::noinline]] void NarrowWide();
  // NarrowWide for a text at Pos with a special character before its end, which ReadText is
  // to read next: a long one with the usual references decoded on the way to its "<" (kept in
  // PreDecoded for ReadText), so that its units are gone over once.
  [[gnu::noinline]] void NarrowWideDecoding();
  // A text as ReadText decodes it: the raw text (PreDecodedAt, PreDecodedRaw units), its units in
  // PreDecoded, PreDecodedLength of them.
  TQlUnitBlock PreDecoded;
  const WideChar* PreDecodedAt = nullptr;
  size_t PreDecodedRaw = 0;
  size_t PreDecodedLength = 0;
  // Texts decoded on the way to their end are searched this far: longer ones are few, and a
  // block of room as long is kept.
  static constexpr size_t MaxPreDecodedUnits = 32767;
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
  [[gnu::noinline]] bool ReadChunkSlow(bool Context);
  [[gnu::noinline]] void NextBlock();
  [[gnu::noinline]] bool ReadSingleChunk(bool Context);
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
  [[gnu::noinline]] TQlXmlName InternName(WideStringView N, size_t H);
  std::array<const WideString*, 256> Names;  // recently used shared names
  // The name a slot held before, looked at by InternName: two names of one slot that take turns
  // (a target's "class" and a row's "chars") are both found without the shared table.
  std::array<const WideString*, 256> FormerNames;

  // ---- lines, counted only where one is asked for (xml_reader_input.cpp) ----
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
  int FileLinesBefore(int64_t Offset);
  size_t BlockOffsetOf(size_t At) const;
  int BaseLine();
  [[gnu::noinline]] int LineAt(size_t At);
  int32_t MarkPlace(size_t At);
  int LineOfPlace(int32_t Number);
  // The line a message names: the exact line of the input at Pos while the file must be
  // well-formed (a project), else the count of chunks read (Run->Line), as it always was.
  template <class M>
  int MessageLine() {
    if constexpr (M::WellFormed)
      return LineAt(Pos);
    else
      return Run->Line;
  }

  // ---- the tree being built (xml_tree_reader.cpp) ----
  // The memory of the tree the parse builds (none in per-element mode, where each element is
  // freed once handed over). It is let go with the reader; the tree keeps it as long as needed.
  TQlXmlArena* Arena = nullptr;
  bool ArenaInUse = false;  // the parse in progress builds its tree in Arena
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
    // Texts read as XML (TQlXmlFile::TextAsXml): a CDATA section, comment or instruction joined
    // the element, whose end tag may make one text of its parts (JoinTextParts).
    bool JoinsTexts = false;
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
  // An element was opened outside any other: the root (WellFormed refuses a second one).
  bool RootSeen = false;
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
  std::vector<TQlXmlAttribute*> Scratch;
  WideString TextScratch, LeadScratch, TrailScratch, EarlyText;
  // Makes the text child that Frame's element holds in its own text.
  void Unstash(TFrame& Frame) {
    if (!Frame.TextStashed) return;
    Frame.TextStashed = false;
    auto Node = std::make_unique<TQlXmlTag>(xkText, WideStringView(), WideStringView());
    Node->FText = std::move(Frame.Tag->FText);
    AppendChild(&Frame, std::move(Node));
  }
  void UnstashAll(std::vector<TFrame>& Stack) noexcept;
  void TakeKids(TFrame& Frame);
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
    Kids.push_back(N);
    Node.release();
    return N;
  }
  template <class M>
  TQlXmlTag* Place(std::vector<TFrame>& Stack, std::unique_ptr<TQlXmlTag> Node);

  // ---- the main loop and its steps: tags, attributes, texts (xml_tree_reader.cpp) ----
  template <class M>
  void MainLoop(TQlXmlTag* StartElement);
  // The value of A, cut at white space when the options say so.
  [[gnu::always_inline]] void StoreValue(TQlXmlAttribute& A, WideStringView Value) {
    if (Split && !Value.empty() && (IsXmlSpace(Value.front()) || IsXmlSpace(Value.back())))
      StoreCutValue(A, Value);
    else
      A.SetValue(Value);
  }
  [[gnu::noinline]] void StoreCutValue(TQlXmlAttribute& A, WideStringView Value) {
    size_t B = 0, E = Value.size();
    while (B < E && IsXmlSpace(Value[B])) ++B;
    while (E > B && IsXmlSpace(Value[E - 1])) --E;
    if (Preserve) {
      A.SetLeadingSpace(Value.substr(0, B));
      A.SetTrailingSpace(Value.substr(E));
    }
    A.SetValue(Value.substr(B, E - B));
  }
  template <class M>
  std::unique_ptr<TQlXmlAttribute> ReadAttribute(WideStringView Element);
  [[gnu::noinline]] void CheckValue(size_t End, const TQlXmlAttribute& A, WideStringView Element);
  struct TPlainAttribute {
    WideStringView Name;
    WideStringView Value;
    uint8_t QuoteKind;
    bool BlankAfter;
  };
  [[gnu::always_inline]] TQlXmlAttribute* ReadPlainAttribute();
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
    const WideChar* const Special = FindXmlValueStop(B + Open + 1, B + N);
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
    if (Split && !Value.empty() && (IsXmlSpace(Value.front()) || IsXmlSpace(Value.back()))) {
      Pos = Start;
      return false;
    }
    A = {Name, Value, uint8_t(Quote == u'"' ? 0 : 1), Blank};
    Pos = After + Blank;
    return true;
  }
  template <class M>
  void ReadAttributes(TQlXmlTag& Tag);
  [[gnu::always_inline]] int TakeSpaceBeforeMarkup();
  template <class M>
  bool SkipsOuterText() const;
  template <class M>
  bool SkipOuterSpace();
  [[gnu::always_inline]] bool ReadPlainText(std::vector<TFrame>& Stack);
  [[gnu::noinline]] bool ReadDecodedText(TFrame& Frame);
  [[gnu::noinline]] std::unique_ptr<TQlXmlTag> ReadText(std::vector<TFrame>& Stack, bool SpaceRead);
  size_t FindSubsetEnd(size_t From);
  template <class M>
  WideString TakeUpTo(WideStringView Terminator);
  template <class M>
  void EndTag(std::vector<TFrame>& Stack);
  bool JoinTextParts(TQlXmlTag& Parent);
  [[gnu::noinline]] void CheckEndTag(WideStringView Name, size_t Gt);
  template <class M>
  void Declaration(std::vector<TFrame>& Stack);
  [[gnu::always_inline]] bool ReadLeafText(TQlXmlTag& Tag);
  // What ReadLeafText reads at Pos for an element named Name: the text up to the "<" at Lt (Raw,
  // Plain when nothing in it is decoded) and the end tag whose ">" stands at Gt. False for any
  // other content, and for a text to decode that is longer than the short decoding takes (both
  // callers give such a text up: it is not searched to its end twice); nothing is consumed either
  // way.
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
    const WideChar* const Next =
        Plain ? Special : FindUnit(Special, std::min(size_t(B + N - Special), TQlXmlEntities::ShortTextUnits + 1), u'<');
    if (!Next) return false;
    const size_t Lt = static_cast<size_t>(Next - B);
    if (Split && IsSpaceUnit(B[Lt - 1])) return false;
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
  [[gnu::noinline]] bool ReadDecodedLeafText(TQlXmlTag& Tag, WideStringView Raw);
  static bool IsNameStart(WideChar C);
  [[noreturn]] void FailOutsideRoot(WideStringView Markup);
  [[gnu::always_inline]] void CheckStartTag(const TQlXmlTag& Node);
  [[gnu::noinline]] void CheckStartTagSlowly(const TQlXmlTag& Node);
  template <class M>
  bool StartTag(std::vector<TFrame>& Stack, TQlXmlTag* StartElement);
  bool HandOver(std::unique_ptr<TQlXmlTag> Node);

  // ---- the pull session (xml_pull_reader.cpp) ----
  // A pull session (BeginPull): each call reads up to the next element at the level the caller
  // streams, whose start tag waits in Pulled; one run counts the lines of the whole file.
  bool Pulling = false;
  bool RootPulled = false;  // the first element was handed out: what stands beside it is dropped
  TRun PullRun;
  std::unique_ptr<TQlXmlTag> Pulled;
  TQlProgress* PullProgress = nullptr;  // the global progress object, its Escape switch to restore
  bool PullSavedEscape = false;

  // ---- flat rows (xml_flat_rows.cpp) ----
  // ReadFlatContent's pieces, kept from element to element: the elements, their attributes, and
  // the decoded texts (FlatText), which follow the content's own units in the flat content
  // (FlatDecoded: the elements whose text is one of them).
  std::vector<TQlXmlFlatElement> FlatElements;
  std::vector<TQlXmlFlatAttribute> FlatAttributes;
  WideString FlatText;
  std::vector<size_t> FlatDecoded;
  bool ReadFlatContent(TQlXmlTag& Element);
  struct TFlatScan {
    int Lines = 0;          // the chunks the steps would have read
    size_t Stepped = NPos;  // the "<" at which the last text or white space ended
    size_t EndAt = NPos;    // the "<" of the element's end tag
  };
  bool ScanFlatContent(WideStringView Name, TFlatScan& Scan);
  bool ScanFlatTag(size_t Start, TQlXmlFlatElement& Child);
  // The last start tags ScanFlatTag read whole within 32 units, and what it read. A tag reads alike
  // when it has the stops (units at most '>' or U+00A0) at the same offsets up to its end, the
  // same units at those of them that the reading looks at, any unit it passes over at the others
  // (digits, '.', '-'...: Free), and no '?' where an attribute starts (the one unit not a stop
  // that the reading looks at). A row's children take turns among a few shapes.
  struct TFlatTagShape {
    char16_t Units[32] = {};
    uint32_t Stops = 0;
    uint32_t Free = 0;
    uint32_t Through = 0;  // the units compared, as bits; 0: no tag
    uint32_t End = 0;      // the offset of the ">" or "/"
    uint32_t NameSize = 0;
    uint32_t Count = 0;
    bool BlankAfterName = false;
    TQlXmlFlatAttribute Attributes[8];  // at their offsets from the tag's first unit
  };
  std::array<TFlatTagShape, 4> FlatTagShapes;
  unsigned NextFlatTagShape = 0;

  // ---- entities and encodings (xml_reader_entities.cpp) ----
  std::vector<std::pair<size_t, int>> Regions;  // end of replacement text in Buf, nesting depth
  WideString DecodePredefined(WideStringView Raw);
  [[gnu::noinline]] WideString DecodeReferencesInValue(WideStringView Raw);
  [[gnu::noinline]] void StoreDecodedValue(TQlXmlAttribute& A, WideStringView Raw);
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
  bool ExpandTextEntities(TQlXmlEntityKinds Kinds);
  size_t PlaceInFront(size_t Lt, size_t Prefix, WideStringView Text);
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
  // Markup of entities is copied (XmlEntityMarkupCopies); never per element, where each element
  // goes once handed over, nor in the reader that reads an entity's markup once.
  bool CopiesMarkup;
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
  bool MarkupEntitiesDeclared();
  [[gnu::always_inline]] TMarkupOf& MarkupOfEntity(const TQlXmlEntity* E) {
    if (E == LastEntity) return *LastOf;
    return NewMarkupOf(E);
  }
  [[gnu::noinline]] TMarkupOf& NewMarkupOf(const TQlXmlEntity* E);
  void NoteMarkup(size_t At, int Depth);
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
  int DepthAt(size_t At) const;
  bool MadeAsItStands(WideStringView Text) const;
  bool RepeatedMarkup(WideStringView Raw, TQlXmlEntityKinds Kinds, TRepeated& R);
  WideString ExpandRepeated(WideStringView Raw, const TRepeated& R);
  void NoteRepeated(size_t At, int Depth, const TRepeated& R);
  bool RepeatsFit(std::vector<TFrame>& Stack);
  void Materialize();
  void CopyRepeats(TFrame& Frame, const TQlXmlEntityMarkup& M, size_t Repeat);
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
  bool StampsOf(TFrame& Frame, const TQlXmlEntityMarkup& M);
  void StampRepeats(size_t Count);
  template <size_t Slots>
  [[gnu::noinline]] void StampRun(size_t Count);
  void StampAny(size_t Count);
  [[gnu::noinline]] void StampRepeatsSlowly(size_t Count);
  void FinishStamps(size_t Count);
  template <bool Wide>
  void CopyOnce(TFrame& Frame, const TQlXmlEntityMarkup& M);
  template <bool Wide>
  [[gnu::always_inline]] void AppendCopy(TFrame& Frame, TQlXmlTag* N, size_t Slot);
  void AddFormsOf(const TQlXmlEntityMarkup& M);
  bool CopyMarkup(std::vector<TFrame>& Stack);
  const TQlXmlEntityMarkup* ReadOf(TMarkupOf& Of, WideStringView Source, int Depth);
  bool PlainTextBefore(const TMarkupAt& Next, TFrame& Frame);
  // Reads Source (markup of a replacement at nesting Depth) alone (xml_tree_reader.cpp): the
  // copies are made of what the tree reader, which makes them, read (ReadAlone).
  std::unique_ptr<TQlXmlEntityMarkup> ReadMarkupOnce(WideStringView Source, int Depth);
  std::unique_ptr<TQlXmlEntityMarkup> (TReader::*const ReadAlone)(WideStringView Source, int Depth);
  // Raw (a whole text, not empty) decoded with the short decoding (TQlXmlEntities::DecodeShortInto)
  // into Out, which has room for ShortTextUnits: its length, or NotShort, with nothing done that
  // ReadText does not do alike, for a text that ReadText must read.
  size_t DecodeShortText(WideStringView Raw, WideChar* Out) {
    // Entities declared for texts are expanded in the buffer first (ReadText).
    const TQlXmlEntityKinds TextKinds = Expand & (XmlExpandInternal | XmlExpandExternal);
    if (!(Expand & XmlExpandPredefined) || (TextKinds && HasEntitiesOf(TextKinds)))
      return TQlXmlEntities::NotShort;
    const size_t Length = F.FEntities->DecodeShortInto(Raw, Out);
    // A decoded text with white space at an end that the options cut becomes a child of its own.
    const bool Cut = Split && Length != TQlXmlEntities::NotShort && Length > 0 &&
                     (IsSpaceUnit(Out[0]) || IsSpaceUnit(Out[Length - 1]));
    if (Cut) return TQlXmlEntities::NotShort;
    return Length;
  }
  void DeclaredEncoding(WideStringView Name, bool WellFormed);
  WideString NotUtf8Cause(int ErrorLine);
  WideString NotUtf8Message(const char16_t* Message, int Line) const;
};

}  // namespace ql
