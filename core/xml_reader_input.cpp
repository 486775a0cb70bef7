// The reader's input: chunks of text up to each "<", read from blocks decoded a piece at a time,
// the progress reported and the cancel looked for as they are read, and the lines of the input,
// counted only where one is asked for.
#include <algorithm>
#include <fstream>
#include <limits>

#include "core/task.h"
#include "core/xml_reader.h"

namespace ql {

// A report for every chunk read.
void TQlXmlFile::TReader::ReportEachChunk() {
  CancelAsked = true;
  const int64_t Size = TF.GetSize();
  F.OnProgress(F, Size > 0 ? static_cast<int>(TF.GetPosition() * 100 / Size) : 0, F.Cancelled);
}

// A report when the percentage read has changed: until then the chunks of the block in hand may
// be taken without one (ProgressDue), which lets the steps of Wide take them.
void TQlXmlFile::TReader::ReportByPercent() {
  const int64_t Position = TF.GetPosition();
  if (Position < NextPercentAt) {
    ProgressDue = false;
    return;
  }
  CancelAsked = true;
  const int64_t Size = TF.GetSize();
  const int Percent = Size > 0 ? static_cast<int>(Position * 100 / Size) : 0;
  NextPercentAt = Size > 0 ? ((int64_t(Percent) + 1) * Size + 99) / 100 : std::numeric_limits<int64_t>::max();
  F.OnProgress(F, Percent, F.Cancelled);
}

// The global progress object takes size and position, processes a pending message and notices
// Escape.
void TQlXmlFile::TReader::ReportToProgress() {
  CancelAsked = true;
  Progress->SetProgress(TF.GetSize(), TF.GetPosition());
}

// With nothing to report to, the file's own flag is all there is.
void TQlXmlFile::TReader::ReportToNobody() {
  if (F.Cancelled) CancelAsked = true;
}

// Ends Wide: the buffer ends where the chunk at ChunkAt does, the chunks after it are unread.
// Nothing the steps of Wide consumed holds a "<" after ChunkAt.
[[gnu::noinline]] void TQlXmlFile::TReader::NarrowWide() {
  Wide = false;
  const WideChar* const B = Buf.data();
  const WideChar* const E = B + Buf.size();
  const WideChar* const From = std::max(B + Pos, ChunkAt + 1);
  const WideChar* const Next = From < E ? FindUnitFar(From, size_t(E - From), u'<') : nullptr;
  const WideChar* const End = Next ? Next : E;
  AheadPos = static_cast<size_t>(End - Ahead.data());
  Buf.View(B, static_cast<size_t>(End - B));
  if (Next) BufEndsCut = false;
  LastChunk = ChunkAt;
}

[[gnu::noinline]] void TQlXmlFile::TReader::NarrowWideDecoding() {
  PreDecoded.reset();
  const WideChar* const B = Buf.data();
  const size_t Left = Buf.size() - Pos;
  // As ReadText decodes a text of one piece: predefined entities, and no entity of the text
  // kinds declared, which it would expand in the buffer first.
  const TQlXmlEntityKinds TextKinds = Expand & (XmlExpandInternal | XmlExpandExternal);
  if (LeafTextSteps && (Expand & XmlExpandPredefined) && !(TextKinds && HasEntitiesOf(TextKinds)) &&
      Left > TQlXmlEntities::ShortTextUnits && B + Pos > ChunkAt) {
    size_t Length = 0;
    const WideStringView Text(B + Pos, std::min(Left, MaxPreDecodedUnits));
    const size_t Lt = F.FEntities->DecodeToBlockUntilLt(Text, PreDecoded, Length);
    // A short text goes the short decoding's way (ReadDecodedText), as before.
    if (Lt != TQlXmlEntities::NoLt && Lt > TQlXmlEntities::ShortTextUnits) {
      PreDecodedAt = Text.data();
      PreDecodedRaw = Lt;
      PreDecodedLength = Length;
      // NarrowWide, the "<" known.
      Wide = false;
      AheadPos = static_cast<size_t>(Text.data() + Lt - Ahead.data());
      Buf.View(B, Pos + Lt);
      BufEndsCut = false;
      LastChunk = ChunkAt;
      return;
    }
    PreDecoded.reset();
  }
  NarrowWide();
}

[[gnu::noinline]] bool TQlXmlFile::TReader::ReadChunkSlow(bool Context) {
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
  (this->*Report)();
  if (Context) Run->SetContext(WideStringView(Text.data(), std::min(Text.size(), MaxErrorContext)), true);
  DropConsumed();
  Buf.Append(Text, true);
  BufEndsCut = !Next && BlockCut;
  LastChunk = Text.data();
  return true;
}

// UTF-8 input is decoded a block of chunks at a time; a declaration ends a block, since it
// may switch the encoding of what follows.
[[gnu::noinline]] void TQlXmlFile::TReader::NextBlock() {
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
[[gnu::noinline]] bool TQlXmlFile::TReader::ReadSingleChunk(bool Context) {
  if (TF.Eof()) {
    InputEnded = true;
    return false;
  }
  WideString Single = TF.ReadLine(u'<');
  LinesBefore += CountLineFeeds(Single.data(), Single.data() + Single.size());
  (this->*Report)();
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

// The line at Offset of the file read by name (a line feed there is the one byte 0x0A).
int TQlXmlFile::TReader::FileLinesBefore(int64_t Offset) {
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
inline size_t TQlXmlFile::TReader::BlockOffsetOf(size_t At) const {
  const WideChar* const Block = Ahead.data();
  if (Buf.InBlock() && AheadEnd > 0 && Buf.data() >= Block && Buf.data() + Buf.size() <= Block + AheadEnd)
    return static_cast<size_t>(Buf.data() + std::min(At, Buf.size()) - Block);
  // The buffer ends where the reading has got to.
  const size_t After = Buf.size() - std::min(At, Buf.size());
  return Regions.empty() && After <= AheadPos ? AheadPos - After : NPos;
}

// The line at Ahead[0] (or, read a chunk at a time, at the end of what was read).
inline int TQlXmlFile::TReader::BaseLine() {
  if (InFileBlock) return FileLinesBefore(BlockStarts.back());
  return SwitchedAt >= 0 ? FileLinesBefore(SwitchedAt) + LinesBefore - 1 : LinesBefore;
}

// The line of the input at Buf[At].
[[gnu::noinline]] int TQlXmlFile::TReader::LineAt(size_t At) {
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
int32_t TQlXmlFile::TReader::MarkPlace(size_t At) {
  const size_t Offset = BlockOffsetOf(At);
  if (InFileBlock && Offset != NPos)
    Places.push_back({static_cast<int32_t>(Offset), static_cast<int32_t>(BlockStarts.size() - 1)});
  else
    Places.push_back({static_cast<int32_t>(LineAt(At)), -1});
  return static_cast<int32_t>(Places.size());
}

int TQlXmlFile::TReader::LineOfPlace(int32_t Number) {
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

[[gnu::noinline]] TQlXmlName TQlXmlFile::TReader::InternName(WideStringView N, size_t H) {
  if (const WideString* Former = FormerNames[H];
      Former && Former->size() == N.size() && SameUnits(Former->data(), N.data(), N.size()))
    return TQlXmlName::FromShared(Former);
  const WideString* S = TQlXmlName::Intern(N);
  if (!S) return TQlXmlName(N);
  FormerNames[H] = Names[H];
  Names[H] = S;
  return TQlXmlName::FromShared(S);
}

}  // namespace ql
