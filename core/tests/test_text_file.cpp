#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <vector>

#include "core/file_utils.h"
#include "core/streams.h"
#include "core/tests/test_file_size_limit.h"
#include "core/text_file.h"

using namespace ql;
namespace fs = std::filesystem;

namespace {

const fs::path Data = fs::path(QL_TEST_DATA) / "textfiles";

std::vector<WideString> ReadAll(TQlTextFile& F, WideChar Stop = 0) {
  std::vector<WideString> Lines;
  while (!F.Eof()) {
    Lines.push_back(F.ReadLine(Stop));
    if (Lines.size() > 10000) break;  // a broken Eof must not hang the test
  }
  return Lines;
}

std::vector<WideString> ReadBytes(const std::string& Bytes, TQlTextFileFormat Preset = tffAnsi, uint32_t CodePage = 1252) {
  TMemoryStream S(Bytes);
  TQlTextFile F;
  if (Preset == tffAnsi) F.SetCodePage(CodePage); else F.SetFormat(Preset);
  F.AttachReadStream(S);
  return ReadAll(F);
}

std::string FileBytes(const fs::path& P) {
  std::ifstream In(P, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

void PutFile(const fs::path& P, const std::string& Bytes) {
  std::ofstream Out(P, std::ios::binary);
  Out << Bytes;
}

class TextFileOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = fs::temp_directory_path() / ("ql_textfile_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Dir);
    fs::create_directories(Dir);
  }
  void TearDown() override {
    std::error_code Ec;
    fs::permissions(Dir, fs::perms::owner_all, fs::perm_options::add, Ec);
    fs::remove_all(Dir, Ec);
  }
  // Temporary files a write left behind in the target's folder.
  size_t Leftovers() const {
    size_t N = 0;
    for (auto& E : fs::directory_iterator(Dir))
      if (E.path().extension() == ".tmp") ++N;
    return N;
  }
  fs::path Dir;
};

// Do, under a file-size limit of Limit bytes (0: none).
void UnderSizeLimit(rlim_t Limit, const std::function<void()>& Do) {
  if (Limit == 0) return Do();
  qltest::TFileSizeLimit Limited(Limit);
  Do();
}

const std::vector<WideString> Smile = {u"Zo\u00EB", u"\U0001F600 smile", u""};

}  // namespace

// Files made by iconv: the mark picks the format whatever was set before.
TEST(TextFileRead, FixturesByByteOrderMark) {
  struct Row { const char* File; TQlTextFileFormat Preset; TQlTextFileFormat Expected; bool Mark; std::vector<WideString> Lines; };
  const Row Rows[] = {
      {"utf8_bom.txt", tffAnsi, tffUtf8, true, Smile},
      {"utf16le_bom.txt", tffUtf8, tffUtf16Le, true, Smile},
      {"utf16be_bom.txt", tffUtf16Le, tffUtf16Be, true, Smile},
      {"cp1252_lf.txt", tffAnsi, tffAnsi, false, {u"Zo\u00EB caf\u00E9", u"line 2", u""}},
      // A cut last unit reads as U+FFFD after the last line break.
      {"utf16le_odd.txt", tffAnsi, tffUtf16Le, true, {u"Zo\u00EB", u"\U0001F600 smile", u"\uFFFD"}},
      {"cesu8.txt", tffUtf8, tffUtf8, false, {u"\U0001F600 smile", u""}},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.File);
    TQlTextFile F;
    F.SetFormat(R.Preset);
    F.OpenRead(Data / R.File);
    EXPECT_EQ(ReadAll(F), R.Lines);
    EXPECT_EQ(F.GetFormat(), R.Expected);
    EXPECT_EQ(F.GetByteOrderMarkFound(), R.Mark);
    F.Close();
  }
}

TEST(TextFileRead, LineBreaksAndEof) {
  struct Row { const char* Name; std::string Bytes; std::vector<WideString> Lines; TQlLineBreaks Breaks; };
  const Row Rows[] = {
      {"empty", "", {}, 0},
      {"crlf_final", "a\r\nb\r\n", {u"a", u"b", u""}, lbCr | lbLf},
      {"crlf_no_final", "a\r\nb", {u"a", u"b"}, lbCr | lbLf},
      // A final LF gives the same trailing empty line as a final CR LF.
      {"lf_final", "a\nb\n", {u"a", u"b", u""}, lbLf},
      {"cr_only", "a\rb", {u"a", u"b"}, lbCr},
      {"lf_cr_pair", "a\n\rb", {u"a", u"b"}, lbCr | lbLf},
      {"cr_cr_two_lines", "a\r\rb", {u"a", u"", u"b"}, lbCr},
      {"lf_lf_two_lines", "a\n\nb", {u"a", u"", u"b"}, lbLf},
      {"mark_only", "\xEF\xBB\xBF", {u""}, 0},
      {"single_break", "\n", {u"", u""}, lbLf},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    TMemoryStream S(R.Bytes);
    TQlTextFile F;
    F.AttachReadStream(S);
    EXPECT_EQ(ReadAll(F), R.Lines);
    EXPECT_EQ(F.LineBreaks, R.Breaks);
  }
}

// Lines that end exactly at the 256-byte buffer's edge, in all widths.
TEST(TextFileRead, LinesAcrossBufferRefills) {
  for (size_t Len : {254u, 255u, 256u, 257u, 511u, 512u}) {
    SCOPED_TRACE(Len);
    const std::string Line(Len, 'x');
    EXPECT_EQ(ReadBytes(Line + "\r\n" + Line + "\n"), (std::vector<WideString>{WideString(Len, u'x'), WideString(Len, u'x'), u""}));
    // The same in UTF-16, where a unit may be cut by the buffer's end after an odd start.
    std::string Wide;
    for (char C : Line + "\r\n") Wide += std::string{C, '\0'};
    EXPECT_EQ(ReadBytes(Wide, tffUtf16Le), (std::vector<WideString>{WideString(Len, u'x'), u""}));
  }
  // A UTF-8 mark (3 bytes) followed by UTF-16 set by the caller: every unit sits at an odd offset.
  std::string Odd = "\xEF\xBB\xBF";
  for (int I = 0; I < 300; ++I) Odd += std::string{char('a' + I % 26), '\0'};
  TMemoryStream S(Odd);
  TQlTextFile F;
  F.AttachReadStream(S);
  EXPECT_FALSE(F.Eof());
  F.SetFormat(tffUtf16Le);
  const WideString Line = F.ReadLine();
  ASSERT_EQ(Line.size(), 300u);
  for (int I = 0; I < 300; ++I) ASSERT_EQ(Line[size_t(I)], WideChar(u'a' + I % 26)) << I;
}

TEST(TextFileRead, KeepLineBreaksAndStopChar) {
  {
    TMemoryStream S(std::string("a\r\nb\r\n"));
    TQlTextFile F;
    F.KeepLineBreaks = true;
    F.AttachReadStream(S);
    EXPECT_EQ(ReadAll(F), (std::vector<WideString>{u"a\r\n", u"b\r\n", u""}));
  }
  // The XML reader's pieces: each starts at "<"; line breaks are ordinary characters.
  const std::vector<WideString> Pieces = {u"\r\n", u"<a>x\r\n", u"</a>\n"};
  {
    TMemoryStream S(std::string("\r\n<a>x\r\n</a>\n"));
    TQlTextFile F;
    F.AttachReadStream(S);
    EXPECT_EQ(ReadAll(F, u'<'), Pieces);
    EXPECT_EQ(F.LineBreaks, lbCr | lbLf);
  }
  {
    std::string Be = "\xFE\xFF";
    for (char C : std::string("\r\n<a>x\r\n</a>\n")) Be += std::string{'\0', C};
    TMemoryStream S(Be);
    TQlTextFile F;
    F.AttachReadStream(S);
    EXPECT_EQ(ReadAll(F, u'<'), Pieces);
  }
}

// Stateful code pages: shift sequences hold the bytes of "<" (U+5BA4 is "<<" in JIS, U+808C is
// "<!" in HZ) and their state runs on across pieces, so the text is decoded before it is split.
TEST(TextFileRead, StatefulCodePagesSplitAfterDecoding) {
  const struct {
    const char* Name;
    uint32_t CodePage;
    const char* Bytes;
    WideChar Stop;
    std::vector<WideString> Expected;
  } Rows[] = {
      {"iso_2022_jp_pieces", 50220, "\x1B$B<<\x1B(B<a>\x1B$B<<\x1B(B\r\n<b>", u'<',
       {u"\u5BA4", u"<a>\u5BA4\r\n", u"<b>"}},
      {"iso_2022_jp_lines", 50220, "\x1B$B<<\x1B(B\r\nx", 0, {u"\u5BA4", u"x"}},
      {"hz_pieces", 52936, "~{<!~}<a>", u'<', {u"\u808C", u"<a>"}},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    TMemoryStream S{std::string(Row.Bytes)};
    TQlTextFile F;
    F.SetCodePage(Row.CodePage);
    F.AttachReadStream(S);
    EXPECT_EQ(ReadAll(F, Row.Stop), Row.Expected);
  }
}

TEST(TextFileRead, Utf8Decoding) {
  struct Row { const char* Name; std::string Bytes; WideString Expected; };
  const Row Rows[] = {
      {"two_byte", "caf\xC3\xA9", u"caf\u00E9"},
      {"four_byte_not_ansi", "\xF0\x9F\x98\x80!", u"\U0001F600!"},
      {"cesu_pair", "\xED\xA0\xBD\xED\xB8\x80", u"\U0001F600"},
      {"lone_lead_falls_back", "a\xC3", u"a\u00C3"},
      {"cut_sequence_falls_back", "\xE2\x82", u"\u00E2\u201A"},
      {"overlong_slash_falls_back", "\xC0\xAF", u"\u00C0\u00AF"},
      {"overlong_three_byte_falls_back", "\xE0\x80\xAF", u"\u00E0\u20AC\u00AF"},
      {"lead_F5_falls_back", "\xF5\x80\x80\x80", u"\u00F5\u20AC\u20AC\u20AC"},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    const auto Lines = ReadBytes(R.Bytes, tffUtf8);
    ASSERT_EQ(Lines.size(), 1u);
    EXPECT_EQ(Lines[0], R.Expected);
  }
  // Beyond U+10FFFF is no character: the line is code-page text, not a surrogate pair.
  WideString Out;
  EXPECT_FALSE(TQlTextFile::TryUtf8Decode("\xF4\x90\x80\x80", Out));
  EXPECT_TRUE(TQlTextFile::TryUtf8Decode("\xF4\x8F\xBF\xBF", Out));
  EXPECT_EQ(Out, u"\U0010FFFF");
}

// The chunks ReadChunks delivers, split at "<" again, with a ReadLine between blocks when Mixed.
std::vector<WideString> ReadInChunks(const std::string& Bytes, size_t MinBytes, bool Mixed, bool& UsedBlocks) {
  TMemoryStream S(Bytes);
  TQlTextFile F;
  F.SetFormat(tffUtf8);
  F.KeepLineBreaks = true;
  F.AttachReadStream(S);
  std::vector<WideString> Chunks;
  WideString Block;
  UsedBlocks = false;
  for (int Round = 0; Round < 100000; ++Round) {
    if (Mixed && Round % 2 == 1) {
      if (F.Eof()) break;
      Chunks.push_back(F.ReadLine(u'<'));
      continue;
    }
    const size_t N = F.ReadChunks('<', MinBytes, "<?xml", Block);
    if (N == 0) {
      if (F.Eof()) break;
      Chunks.push_back(F.ReadLine(u'<'));
      continue;
    }
    UsedBlocks = true;
    const WideStringView V(Block.data(), N);
    for (size_t P = 0; P < N;) {
      size_t E = V.find(u'<', P + 1);
      if (E == WideStringView::npos) E = N;
      Chunks.push_back(WideString(V.substr(P, E - P)));
      P = E;
    }
  }
  return Chunks;
}

// A block ends with the chunk that begins with the marker; "?" and "<?" elsewhere are no marker.
TEST(TextFileRead, ReadChunksEndsBlockAfterMarkerChunk) {
  const struct {
    const char* Name;
    const char* Bytes;
    const char16_t* Block;
  } Rows[] = {
      {"marker_inside", "<a>x<?xml v?>y<b/>", u"<a>x<?xml v?>y"},
      {"marker_first", "<?xml?>z<a/>", u"<?xml?>z"},
      {"question_marks_before", "<a>?x<?y?<?xm<?xml?><b/>", u"<a>?x<?y?<?xm<?xml?>"},
      {"no_marker", "<a>?<?x<b/>", u"<a>?<?x<b/>"},
      {"marker_last", "<a/><?xml", u"<a/><?xml"},
      {"marker_cut_at_end", "<a/><?xm", u"<a/><?xm"},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    TMemoryStream S{std::string(Row.Bytes)};
    TQlTextFile F;
    F.SetFormat(tffUtf8);
    F.AttachReadStream(S);
    WideString Block;
    const size_t N = F.ReadChunks('<', 64 << 10, "<?xml", Block);
    EXPECT_EQ(WideString(Block.data(), N), Row.Block);
  }
}

// ReadChunks delivers what ReadLine with "<" would, chunk for chunk: block sizes that cut
// sequences and chunks, chunks that are not UTF-8, a declaration, and ReadLine in between.
TEST(TextFileRead, ReadChunksMatchesReadLine) {
  std::string Long = "<t>";
  for (int I = 0; I < 3000; ++I) Long += "caf\xC3\xA9 \xE2\x82\xAC\xF0\x9F\x98\x80 ";
  Long += "</t>";
  const struct {
    const char* Name;
    std::string Bytes;
  } Rows[] = {
      {"ascii", "<a k=\"v\">text</a>\r\n<b/>"},
      {"text_before_markup", "  lead\r\n<a>x</a>tail"},
      {"multibyte", "<a>caf\xC3\xA9</a><b>\xE2\x82\xAC\xF0\x9F\x98\x80</b>"},
      {"one_chunk_not_utf8", "<a>caf\xC3\xA9</a><b>caf\xE9</b><c>\xE2\x82\xAC</c>"},
      {"byte_order_mark", "\xEF\xBB\xBF<a>\xC3\xA9</a>"},
      {"declaration_ends_a_block", "<?xml version=\"1.0\"?>\r\n<a>\xC3\xA9</a><?xml x?><b/>"},
      {"chunk_longer_than_blocks", Long + "<z/>"},
      {"no_markup", "just text \xC3\xA9"},
      {"stop_char_last", "<a><"},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    TMemoryStream S(Row.Bytes);
    TQlTextFile F;
    F.SetFormat(tffUtf8);
    F.KeepLineBreaks = true;
    F.AttachReadStream(S);
    const std::vector<WideString> Expected = ReadAll(F, u'<');
    for (size_t MinBytes : {size_t(1), size_t(5), size_t(64 << 10)}) {
      for (bool Mixed : {false, true}) {
        SCOPED_TRACE(std::to_string(MinBytes) + (Mixed ? " mixed" : ""));
        bool UsedBlocks = false;
        EXPECT_EQ(ReadInChunks(Row.Bytes, MinBytes, Mixed, UsedBlocks), Expected);
        EXPECT_TRUE(UsedBlocks);
      }
    }
  }
  // Letters of two bytes, well formed or not, at every place of the sixteen-byte steps, alone and
  // after one another.
  for (const char* Piece : {"\xC3\xA9", "\xC2\x80", "\xDF\xBF", "\xC3\xA9\xC3\xA9", "\xC3\xA9\xE2\x82\xAC", "\xC3" "A",
                            "\xC1\xBF", "\xC3\xC3\xA9", "\xC3"})
    for (size_t Place = 0; Place <= 40; ++Place) {
      std::string Text(40, 'x');
      Text.insert(Place, Piece);
      const std::string Bytes = "<a>" + Text + "</a><b>" + Text + "\xD0\xB6</b>";
      SCOPED_TRACE(std::to_string(Place) + " " + Piece);
      TMemoryStream S(Bytes);
      TQlTextFile F;
      F.SetFormat(tffUtf8);
      F.KeepLineBreaks = true;
      F.AttachReadStream(S);
      bool Used = false;
      EXPECT_EQ(ReadInChunks(Bytes, 64 << 10, false, Used), ReadAll(F, u'<'));
    }
  // Other formats stay with ReadLine.
  bool UsedBlocks = true;
  EXPECT_EQ(ReadInChunks(std::string("\xFF\xFE<\0a\0>\0", 8), 16, false, UsedBlocks),
            (std::vector<WideString>{u"<a>"}));
  EXPECT_FALSE(UsedBlocks);
}

// A text that runs on for megabytes without the stop character (a file padded with spaces or NUL
// bytes) comes in pieces that end after a blank, in every encoding, none much longer than a MiB;
// without a blank, twice as long, where a character ends, once past the ">" of its tag. Joined,
// they are the text. A name (no ">" yet) comes whole, and so does a run of letters in a code page
// (where only a byte below '0' surely ends a character).
TEST(TextFileRead, LongRunsWithoutTheStopCharacterComeInPieces) {
  WideString Run;
  while (Run.size() < (3u << 20)) Run += u"\u65e5\u672c  x\r\n \t";
  const WideString Letters(3u << 20, u'y'), Nuls(3u << 20, WideChar(0)), Name(3u << 20, u'n');
  const WideString Text = u"<a>x</a>" + Run + u"<b/>" + Letters + u"<c/>" + Nuls + u"<n" + Name + u"/>";
  const struct {
    const char* Name;
    TQlTextFileFormat Format;
    uint32_t CodePage;
    bool Blocks;         // read with ReadChunks
    bool LettersWhole;  // the run of letters comes whole
  } Rows[] = {
      {"utf8_blocks", tffUtf8, 0, true, false},
      {"utf8_lines", tffUtf8, 0, false, false},
      {"utf16", tffUtf16Le, 0, false, false},
      {"shift_jis", tffAnsi, 932, false, true},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    TMemoryStream Bytes;
    {
      TQlTextFile Out;
      Out.SetFormat(Row.Format);
      if (Row.CodePage) Out.SetCodePage(Row.CodePage);
      Out.ByteOrderMark = bomNever;
      Out.AttachWriteStream(Bytes);
      Out.WriteText(Text);
      Out.Close();
    }
    TMemoryStream In(Bytes.DataString());
    TQlTextFile F;
    F.SetFormat(Row.Format);
    if (Row.CodePage) F.SetCodePage(Row.CodePage);
    F.KeepLineBreaks = true;
    F.AttachReadStream(In);
    WideString Joined, Block;
    size_t Pieces = 0, Longest = 0, LongestLetters = 0, Cuts = 0;
    bool NameWhole = false;
    while (!F.Eof()) {
      WideString Piece;
      if (Row.Blocks) {
        const size_t N = F.ReadChunks('<', 64 << 10, {}, Block);
        if (N == 0) break;
        Piece.assign(Block.data(), N);
      } else {
        Piece = F.ReadLine(u'<');
      }
      if (Piece.empty()) break;
      ++Pieces;
      Cuts += F.LastPieceCut();
      // Each chunk of a block on its own (a block ends with a whole chunk or a cut).
      for (size_t P = 0; P < Piece.size();) {
        size_t E = Piece.find(u'<', P + 1);
        if (E == WideString::npos) E = Piece.size();
        const WideStringView Chunk = WideStringView(Piece).substr(P, E - P);
        if (Chunk.find(u'n') != WideStringView::npos && Chunk.size() > Name.size()) NameWhole = true;
        else if (Chunk.find(u'y') != WideStringView::npos) LongestLetters = std::max(LongestLetters, Chunk.size());
        else Longest = std::max(Longest, Chunk.size());
        P = E;
      }
      Joined += Piece;
    }
    EXPECT_EQ(Joined, Text);
    EXPECT_GT(Pieces, 6u);
    EXPECT_GE(Cuts, 4u);
    EXPECT_FALSE(F.LastPieceCut());  // the last piece ends with the input
    EXPECT_TRUE(NameWhole);
    EXPECT_LT(Longest, (2u << 20) + (64u << 10) + 16);
    if (Row.LettersWhole)
      EXPECT_EQ(LongestLetters, Letters.size() + 4);
    else
      EXPECT_LT(LongestLetters, (2u << 20) + (64u << 10) + 16);
  }
}

// A piece cut without a blank never ends inside a reference ("&name;" within a few hundred
// bytes) nor inside a character of several bytes, wherever the cut would fall.
TEST(TextFileRead, BareCutsKeepReferencesAndCharactersWhole) {
  for (const std::string& Unit : {std::string("&amp;"), std::string("\xF0\x9F\x98\x80"), std::string("&#x1F600;")}) {
    for (size_t Shift = 0; Shift < 8; ++Shift) {
      SCOPED_TRACE(Unit + " shifted " + std::to_string(Shift));
      std::string Bytes = "<a>" + std::string(Shift, 'z');
      while (Bytes.size() < (5u << 20)) Bytes += Unit;
      Bytes += "</a>";
      for (const bool Blocks : {true, false}) {
        TMemoryStream In(Bytes);
        TQlTextFile F;
        F.SetFormat(tffUtf8);
        F.AttachReadStream(In);
        WideString Block, Joined;
        size_t Cuts = 0;
        while (!F.Eof()) {
          WideString Piece;
          if (Blocks) {
            const size_t N = F.ReadChunks('<', 64 << 10, {}, Block);
            if (N == 0) break;
            Piece.assign(Block.data(), N);
          } else {
            Piece = F.ReadLine(u'<');
          }
          if (Piece.empty()) break;
          if (F.LastPieceCut()) {
            ++Cuts;
            // The piece ends with a whole unit of the run.
            const std::string Tail = WideToUtf8(Piece.substr(Piece.size() - std::min<size_t>(Piece.size(), 16)));
            EXPECT_TRUE(Tail.ends_with(Unit) || Tail.ends_with(std::string(Shift, 'z'))) << Blocks;
          }
          Joined += Piece;
        }
        EXPECT_EQ(WideToUtf8(Joined), Bytes);
        EXPECT_GE(Cuts, 1u) << Blocks;
      }
    }
  }
}

// UTF-8 output, ASCII runs and other characters at every place of an eight-unit step.
TEST(TextFileWrite, Utf8NarrowingAtEveryAlignment) {
  const WideString Lone(1, WideChar(0xDC00));
  const struct {
    const char* Name;
    WideString Piece;
    std::string Bytes;
  } Pieces[] = {
      {"latin", u"\u00E9", "\xC3\xA9"},
      {"bmp", u"\u20AC", "\xE2\x82\xAC"},
      {"pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
      {"lone_half", Lone, "\xED\xB0\x80"},
      {"del_and_nul", WideString(u"\x7F") + WideChar(0), std::string("\x7F\0", 2)},
  };
  for (const auto& P : Pieces) {
    for (size_t Before = 0; Before < 17; ++Before) {
      SCOPED_TRACE(std::string(P.Name) + " after " + std::to_string(Before));
      const WideString Text = WideString(Before, u'a') + P.Piece + u"0123456789";
      TMemoryStream S;
      TQlTextFile F;
      F.SetFormat(tffUtf8);
      F.ByteOrderMark = bomNever;
      F.AttachWriteStream(S);
      F.WriteText(Text);
      F.WriteText(u"z");
      F.Close();
      EXPECT_EQ(S.DataString(), std::string(Before, 'a') + P.Bytes + "0123456789z");
    }
  }
}

TEST_F(TextFileOnDisk, RoundTripAllFormats) {
  // Non-ASCII, a pair beyond U+FFFF, and an unpaired half that UTF-16 and UTF-8 must both keep.
  const WideString Lone(1, WideChar(0xDC00));
  struct Row { const char* Name; TQlTextFileFormat Format; uint8_t Bom; std::string Head; bool KeepsAll; };
  const Row Rows[] = {
      {"ansi", tffAnsi, bomUtf8AndUtf16, "Zo\xEB", false},
      {"utf8_mark", tffUtf8, bomUtf8AndUtf16, "\xEF\xBB\xBFZo", true},
      {"utf8_mode0", tffUtf8, bomUtf16Only, "Zo\xC3\xAB", true},
      {"utf8_never", tffUtf8, bomNever, "Zo\xC3\xAB", true},
      {"utf16le", tffUtf16Le, bomUtf16Only, std::string("\xFF\xFEZ\0", 4), true},
      {"utf16be_mode0", tffUtf16Be, bomUtf16Only, std::string("\xFE\xFF\0Z", 4), true},
      {"utf16be_never", tffUtf16Be, bomNever, std::string("\0Z", 2), true},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    const std::vector<WideString> Lines = {u"Zo\u00EB", u"\U0001F600 and " + Lone, u"", u"end"};
    const fs::path Target = Dir / (std::string(R.Name) + ".txt");
    {
      TQlTextFile W;
      if (R.Format == tffAnsi) W.SetCodePage(1252); else W.SetFormat(R.Format);
      W.ByteOrderMark = R.Bom;
      W.LineBreaks = lbLf;
      W.OpenWrite(Target);
      for (const WideString& L : Lines) W.WriteLine(L);
      W.Close();
    }
    const std::string Bytes = FileBytes(Target);
    EXPECT_EQ(Bytes.substr(0, R.Head.size()), R.Head);
    EXPECT_EQ(Bytes.find('\r'), std::string::npos);  // LF only, as read
    if (R.Format == tffUtf8) {
      EXPECT_NE(Bytes.find("\xF0\x9F\x98\x80"), std::string::npos);  // one 4-byte sequence
    }

    TQlTextFile F;
    if (R.Format == tffAnsi) F.SetCodePage(1252); else F.SetFormat(R.Format);
    F.OpenRead(Target);
    std::vector<WideString> Back = ReadAll(F);
    ASSERT_EQ(Back.size(), Lines.size() + 1);
    EXPECT_EQ(Back.back(), u"");
    Back.pop_back();
    if (R.KeepsAll) {
      EXPECT_EQ(Back, Lines);
    } else {
      EXPECT_EQ(Back[0], Lines[0]);
    }
    EXPECT_EQ(F.GetLineBreak(), u"\n");
    EXPECT_EQ(Leftovers(), 0u);
  }
}

TEST(TextFileWrite, LineBreakFollowsWhatWasRead) {
  struct Row { TQlLineBreaks Breaks; std::string Expected; };
  for (const Row& R : {Row{0, "x\r\n"}, Row{lbLf, "x\n"}, Row{lbCr, "x\r"}, Row{lbCr | lbLf, "x\r\n"}}) {
    TMemoryStream S;
    TQlTextFile F;
    F.LineBreaks = R.Breaks;
    F.AttachWriteStream(S);
    F.WriteLine(u"x");
    F.Close();
    EXPECT_EQ(S.DataString(), R.Expected);
  }
  // Escaped Ansi output, and UTF-16 line breaks in the file's byte order.
  TMemoryStream S;
  TQlTextFile F;
  F.SetFormat(tffUtf16Be);
  F.ByteOrderMark = bomNever;
  F.AttachWriteStream(S);
  F.WriteLineFormat(u"%d-%s", {7, WideString(u"z")});
  EXPECT_EQ(S.DataString(), std::string("\0" "7\0-\0z\0\r\0\n", 10));
  TMemoryStream E;
  TQlTextFile A;
  A.UnicodeEscape = true;
  A.AttachWriteStream(E);
  A.WriteText(u"caf\u00E9");
  EXPECT_EQ(E.DataString(), "caf\\u00e9");
}

TEST(TextFile, EscapeUnicodeText) {
  struct Row { WideString Text; WideString Chars; std::string Expected; };
  const Row Rows[] = {
      {u"\u00E9", u"", "\\u00e9"},
      {u"\t", u"\t", "\\t"},
      {u"\t", u"", "\t"},
      {u"\\\"'\b\t\n\f\r", u"\\\"'\b\t\n\f\r", "\\\\\\\"\\'\\b\\t\\n\\f\\r"},
      {u"a\"b", u"'", "a\"b"},
      {u"\U0001F600", u"", "\\ud83d\\ude00"},
  };
  for (const Row& R : Rows) EXPECT_EQ(TQlTextFile::EscapeUnicodeText(R.Text, R.Chars), R.Expected);
}

TEST(TextFile, EncodingNames) {
  {
    // A mark's byte order survives "UTF-16"; "unicodeFFFE" switches it.
    TMemoryStream S(std::string("\xFF\xFE" "a\0", 4));
    TQlTextFile F;
    F.SetFormat(tffUtf8);
    F.AttachReadStream(S);
    F.ReadLine();
    EXPECT_EQ(F.GetFormat(), tffUtf16Le);
    F.SetEncoding("UTF-16");
    EXPECT_EQ(F.GetFormat(), tffUtf16Le);
    F.SetEncoding("unicodeFFFE");
    EXPECT_EQ(F.GetFormat(), tffUtf16Be);
    EXPECT_EQ(F.GetEncoding(), "UTF-16");
  }
  {
    TQlTextFile F;
    F.SetCodePage(1250);
    F.SetEncoding("Windows-1252");  // table names match exactly
    EXPECT_EQ(F.GetFormat(), tffAnsi);
    EXPECT_EQ(F.GetCodePage(), 1250u);
    EXPECT_EQ(F.GetEncodingFamily(), efOther);
    F.SetEncoding(u"windows-1252");
    EXPECT_EQ(F.GetCodePage(), 1252u);
    EXPECT_EQ(F.GetEncodingFamily(), efAnsi);
    EXPECT_EQ(F.GetEncoding(), "windows-1252");
    F.SetEncoding("UTF-8");
    EXPECT_EQ(F.GetFormat(), tffUtf8);
    EXPECT_EQ(F.GetCodePage(), 0u);
    EXPECT_EQ(F.GetEncoding(), "utf-8");
  }
  struct Row { const char* Name; TQlTextFileFormat Format; };
  for (const Row& R : {Row{"UTF-8", tffUtf8}, Row{"Unicode", tffUtf16Le}, Row{"unicodefffe", tffUtf16Be},
                       Row{"UTF-16", tffAnsi}, Row{"", tffAnsi}})
    EXPECT_EQ(TQlTextFile::FormatOfEncodingName(R.Name), R.Format) << R.Name;
}

TEST(TextFile, FileFormatAndLineCount) {
  EXPECT_EQ(TQlTextFile::GetFileFormat(Data / "utf16be_bom.txt"), tffUtf16Be);
  EXPECT_EQ(TQlTextFile::GetFileFormat(Data / "utf16le_bom.txt"), tffUtf16Le);
  EXPECT_TRUE(TQlTextFile::IsUtf8File(Data / "utf8_bom.txt"));
  EXPECT_EQ(TQlTextFile::GetFileFormat(Data / "cesu8.txt"), tffAnsi);
  EXPECT_EQ(TQlTextFile::GetFileFormat(Data / "missing.txt"), tffAnsi);
  EXPECT_EQ(TQlTextFile::GetFileFormat(Data / "*.txt"), tffAnsi);
  EXPECT_EQ(TQlTextFile::CountLines(Data / "utf8_bom.txt"), 3);
  EXPECT_THROW(TQlTextFile F(Data / "missing.txt"), EFOpenError);
  EXPECT_THROW(TQlTextFile F(Data), EFOpenError);  // a folder
}

TEST(TextFile, Progress) {
  TMemoryStream Empty;
  TQlTextFile F;
  F.AttachReadStream(Empty);
  EXPECT_EQ(F.GetProgress(), 100);
  EXPECT_TRUE(F.Eof());
  TMemoryStream S(std::string(1000, 'a') + "\n" + std::string(999, 'b'));
  F.AttachReadStream(S);
  EXPECT_EQ(F.GetProgress(), 0);
  F.ReadLine();
  EXPECT_GE(F.GetProgress(), 50);
  EXPECT_LT(F.GetProgress(), 70);
  F.ReadLine();
  EXPECT_EQ(F.GetProgress(), 100);
}

TEST_F(TextFileOnDisk, CloseKeepsBackupAndCreatesFolders) {
  const fs::path Target = Dir / "x.qpr";
  PutFile(Target, "old");
  TQlTextFile W;
  W.SetBackupExtension(Target, "bak");
  EXPECT_EQ(W.GetBackupExtension(), "~qpr");
  W.OpenWrite(Target);
  W.WriteText(u"new");
  W.Close();
  EXPECT_EQ(FileBytes(Target), "new");
  EXPECT_EQ(FileBytes(Dir / "x.~qpr"), "old");
  EXPECT_TRUE(W.FileName.empty());
  EXPECT_TRUE(W.GetTempFileName().empty());

  TQlTextFile N;
  N.SetBackupExtension("noext", ".qpr");
  EXPECT_EQ(N.GetBackupExtension(), "~qpr");
  // A stored Windows path whose folders do not exist yet.
  const std::string Stored = Dir.string() + "\\Sub\\Deeper\\y.txt";
  N.OpenWrite(Stored);
  N.WriteText(u"y");
  N.Close();
  EXPECT_EQ(FileBytes(Dir / "Sub" / "Deeper" / "y.txt"), "y");
  EXPECT_EQ(Leftovers(), 0u);
}

// The backup holds the old bytes however the old file is named or held: alone (it becomes the
// backup itself), with a second name or a descriptor open for writing through which it may still be
// written in place (the backup must be a copy then). A link at the backup's name (to a file, to a
// folder, to nothing) is replaced by the backup, and what it points to stays as it was. Each save
// keeps the version before it.
TEST_F(TextFileOnDisk, BackupKeepsTheOldBytesHoweverTheFileIsNamed) {
  enum TKind { kAlone, kSecondName, kHeldOpen, kLinkToFile, kLinkToFolder, kDanglingLink };
  const struct {
    const char* Name;
    TKind Kind;
  } Cases[] = {{"alone", kAlone},
               {"second_name", kSecondName},
               {"held_open", kHeldOpen},
               {"link_to_a_file", kLinkToFile},
               {"link_to_a_folder", kLinkToFolder},
               {"dangling_link", kDanglingLink}};
  const fs::path Elsewhere = Dir / "elsewhere";
  fs::create_directories(Elsewhere / "folder");
  PutFile(Elsewhere / "file", "older");
  const auto Snapshot = [&] {
    std::map<std::string, std::string> Files;
    for (const auto& Entry : fs::recursive_directory_iterator(Elsewhere))
      Files[Entry.path().string()] = Entry.is_regular_file() ? FileBytes(Entry.path()) : "<folder>";
    return Files;
  };
  const auto Outside = Snapshot();
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const fs::path Project = Dir / C.Name;
    fs::create_directories(Project);
    const fs::path Target = Project / "p.qpr";
    const fs::path Backup = Project / "p.~qpr";
    const fs::path Other = Project / "p.other";
    PutFile(Target, "old");
    fs::permissions(Target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    if (C.Kind == kSecondName) fs::create_hard_link(Target, Other);
    int Writer = -1;
    if (C.Kind == kHeldOpen) {
      ASSERT_GE(Writer = ::open(Target.c_str(), O_WRONLY | O_CLOEXEC), 0);
    }
    if (C.Kind == kLinkToFile) fs::create_symlink(Elsewhere / "file", Backup);
    if (C.Kind == kLinkToFolder) fs::create_symlink(Elsewhere / "folder", Backup);
    if (C.Kind == kDanglingLink) fs::create_symlink(Elsewhere / "none", Backup);
    const auto Save = [&](std::u16string_view Text) {
      TQlTextFile W;
      W.SetBackupExtension(Target, "qpr");
      W.OpenWrite(Target);
      W.WriteText(Text);
      W.Close();
    };
    struct stat Old {};
    ASSERT_EQ(::stat(Target.c_str(), &Old), 0);
    Save(u"new");
    EXPECT_EQ(FileBytes(Target), "new");
    EXPECT_FALSE(fs::is_symlink(Backup));
    EXPECT_EQ(FileBytes(Backup), "old");
    struct stat Kept {};
    ASSERT_EQ(::stat(Backup.c_str(), &Kept), 0);
    // No byte of a file nothing else can write is copied.
    EXPECT_EQ(Kept.st_ino == Old.st_ino, C.Kind != kSecondName && C.Kind != kHeldOpen);
    EXPECT_EQ(fs::status(Target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    if (C.Kind == kSecondName) {
      std::ofstream(Other, std::ios::binary | std::ios::in | std::ios::out) << "OLD";  // in place
      EXPECT_EQ(FileBytes(Backup), "old");
    }
    if (C.Kind == kHeldOpen) {
      EXPECT_EQ(::pwrite(Writer, "OLD", 3, 0), 3);
      ::close(Writer);
      EXPECT_EQ(FileBytes(Backup), "old");
    }
    Save(u"newer");
    EXPECT_EQ(FileBytes(Target), "newer");
    EXPECT_EQ(FileBytes(Backup), "new");
    EXPECT_EQ(Snapshot(), Outside);
    for (const auto& Entry : fs::directory_iterator(Project)) EXPECT_NE(Entry.path().extension(), ".tmp") << Entry.path();
  }
  EXPECT_EQ(Leftovers(), 0u);
}

// A target named by a symbolic link is written through it, to the file at the end of its chain,
// also where nothing exists yet (a link to nothing, relative or through another link); the link
// stays. A chain that loops is replaced, as the link itself is all there is to write.
TEST_F(TextFileOnDisk, ALinkIsWrittenThroughAlsoWhenItLeadsToNothingYet) {
  const fs::path Real = Dir / "real";
  fs::create_directories(Real);
  PutFile(Real / "old.txt", "old");
  fs::create_symlink(Real / "chained.txt", Dir / "middle");
  fs::create_symlink(Dir / "loop2", Dir / "loop1");
  fs::create_symlink(Dir / "loop1", Dir / "loop2");
  const struct {
    const char* Name;
    fs::path Leads, Lands;  // what the link at Dir / Name leads to; where the text lands
  } Cases[] = {{"to_a_file", Real / "old.txt", Real / "old.txt"},
               {"to_nothing", Real / "new.txt", Real / "new.txt"},
               {"relative_to_nothing", "real/relative.txt", Real / "relative.txt"},
               {"to_a_link_to_nothing", Dir / "middle", Real / "chained.txt"},
               {"into_a_loop", Dir / "loop1", Dir / "into_a_loop"}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const fs::path Link = Dir / C.Name;
    fs::create_symlink(C.Leads, Link);
    TQlTextFile W;
    W.OpenWrite(Link);
    W.WriteText(u"new");
    W.Close();
    EXPECT_EQ(FileBytes(C.Lands), "new");
    EXPECT_EQ(fs::is_symlink(fs::symlink_status(Link)), C.Lands != Link);
  }
  for (const auto& Entry : fs::recursive_directory_iterator(Dir)) EXPECT_NE(Entry.path().extension(), ".tmp") << Entry.path();
  EXPECT_EQ(Leftovers(), 0u);
}

TEST_F(TextFileOnDisk, ReadOnlyTargetIsRefusedAndKept) {
  const fs::path Target = Dir / "ro.txt";
  PutFile(Target, "keep");
  fs::permissions(Target, fs::perms::owner_read | fs::perms::group_read);
  TQlTextFile W;
  W.OpenWrite(Target);
  W.WriteText(u"lost");
  const fs::path Temp = W.GetTempFileName();
  try {
    W.Close();
    FAIL() << "no error";
  } catch (const EFCreateError& E) {
    EXPECT_EQ(E.Message(), u"Could not create the file \"" + Utf8ToWide(Target.string()) + u"\" because it is read-only");
  }
  EXPECT_EQ(FileBytes(Target), "keep");
  EXPECT_FALSE(fs::exists(Temp));
}

TEST_F(TextFileOnDisk, FailedWriteLeavesTargetIntact) {
  const fs::path Target = Dir / "big.txt";
  PutFile(Target, "precious");
  TQlTextFile W;
  bool Raised = false;
  {
    // The file-size limit makes the disk refuse bytes, as a full disk would.
    qltest::TFileSizeLimit Limit(4096);
    W.OpenWrite(Target);
    try {
      for (int I = 0; I < 2000; ++I) W.WriteLine(u"0123456789012345678901234567890123456789");
      W.Close();
    } catch (const Exception&) {
      Raised = true;
    }
  }
  EXPECT_TRUE(Raised);
  EXPECT_EQ(FileBytes(Target), "precious");
  W.Discard();
  EXPECT_EQ(Leftovers(), 0u);
}

TEST_F(TextFileOnDisk, DiscardAndModes) {
  const fs::path Target = Dir / "d.txt";
  PutFile(Target, "same");
  fs::permissions(Target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  {
    TQlTextFile W;
    W.OpenWrite(Target);
    W.WriteText(u"other");
    W.Discard();
    EXPECT_EQ(Leftovers(), 0u);
  }
  EXPECT_EQ(FileBytes(Target), "same");
  {
    TQlTextFile W;  // closed by its destructor, as callers that free the object expect
    W.OpenWrite(Target);
    W.WriteText(u"changed");
  }
  EXPECT_EQ(FileBytes(Target), "changed");
  EXPECT_EQ(fs::status(Target).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
}

// A writer freed while an exception unwinds (the caller failed half-way) leaves the old file alone.
TEST_F(TextFileOnDisk, UnwindingDiscardsAnUnfinishedWrite) {
  const fs::path Target = Dir / "half.txt";
  PutFile(Target, "precious");
  try {
    TQlTextFile W;
    W.OpenWrite(Target);
    W.WriteLine(u"first half");
    throw Exception(u"caller failed");
  } catch (const Exception&) {
  }
  EXPECT_EQ(FileBytes(Target), "precious");
  EXPECT_EQ(Leftovers(), 0u);
  {
    TQlTextFile W;  // freed normally: the write completes as before
    W.OpenWrite(Target);
    W.WriteLine(u"whole");
  }
  EXPECT_EQ(FileBytes(Target), "whole\r\n");
}

// While it is written, the new text lies beside its target under the target's name and the
// writer's process id; one a killed writer left (no lock held on it) is removed by the next
// write of that target, one of a running writer (its lock held) is kept.
TEST_F(TextFileOnDisk, TemporaryFileIsNamedAfterTargetAndProcess) {
  const fs::path Target = Dir / "x.qpr";
  PutFile(Target, "old");
  // A process that has ended, and one that runs (the init process).
  pid_t Gone = ::fork();
  if (Gone == 0) ::_exit(0);
  ::waitpid(Gone, nullptr, 0);
  const fs::path Stale = Dir / (".x.qpr." + std::to_string(Gone) + ".tmp");
  const fs::path Running = Dir / ".x.qpr.1.tmp";
  const fs::path OtherTarget = Dir / (".y.qpr." + std::to_string(Gone) + ".tmp");
  for (const fs::path& P : {Stale, Running, OtherTarget}) PutFile(P, std::string(1000, 'x'));
  const int Held = ::open(Running.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_TRUE(LockWhole(Held, true, false));
  TQlTextFile W;
  W.OpenWrite(Target);
  EXPECT_EQ(W.GetTempFileName(), Dir / (".x.qpr." + std::to_string(::getpid()) + ".tmp"));
  EXPECT_FALSE(fs::exists(Stale)) << "left by a writer that is gone";
  EXPECT_TRUE(fs::exists(Running)) << "a running writer's";
  EXPECT_TRUE(fs::exists(OtherTarget)) << "another target's";
  W.WriteText(u"new");
  W.Close();
  EXPECT_EQ(FileBytes(Target), "new");
  EXPECT_FALSE(fs::exists(Dir / (".x.qpr." + std::to_string(::getpid()) + ".tmp")));
  ::close(Held);
}

// A write that fails says which file and the system's reason, and leaves the target, its backup
// and the folder as they were; a failed backup copy stops the write.
TEST_F(TextFileOnDisk, FailedWritesAndBackupsSayWhyAndChangeNothing) {
  struct TCase {
    const char* Name;
    std::string Old;       // the target before
    bool ReadOnlyBackup;   // the backup file exists and is read-only
    rlim_t Limit;          // file-size limit while writing; 0 for none
    std::string New;       // the text written
    int Error;             // the system's error the message quotes
    bool BackupMessage;    // the message is the backup's
    bool SecondName;       // the target has another name, so its backup is a copy
  };
  const TCase Cases[] = {
      {"disk_refuses_the_text", "precious", false, 4096, std::string(20000, 'n'), EFBIG, false, false},
      {"disk_refuses_the_text_midway", "precious", false, 4096, std::string(200000, 'n'), EFBIG, false, false},
      {"disk_refuses_the_backup", std::string(20000, 'o'), false, 4096, "small", EFBIG, true, true},
      {"backup_is_read_only", "precious", true, 0, "new", EACCES, true, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const fs::path Target = Dir / (std::string(C.Name) + ".qpr");
    const fs::path Backup = Dir / (std::string(C.Name) + ".~qpr");
    PutFile(Target, C.Old);
    if (C.SecondName) fs::create_hard_link(Target, Dir / (std::string(C.Name) + ".other"));
    if (C.ReadOnlyBackup) {
      PutFile(Backup, "older");
      fs::permissions(Backup, fs::perms::owner_read);
    }
    WideString Message;
    const auto Write = [&] {
      TQlTextFile W;
      W.SetBackupExtension(Target, "qpr");
      try {
        W.OpenWrite(Target);
        W.WriteText(Utf8ToWide(C.New));
        W.Close();
      } catch (const EFCreateError& E) {
        Message = E.Message();
        W.Discard();
      }
    };
    UnderSizeLimit(C.Limit, Write);
    const WideString Reason = Utf8ToWide(SystemErrorText(C.Error));
    if (C.BackupMessage) {
      EXPECT_EQ(Message, u"Could not make the backup copy \"" + Utf8ToWide(Backup.string()) + u"\" of \"" +
                             Utf8ToWide(Target.string()) + u"\" (" + Reason +
                             u"); the file was not saved and is as it was");
    } else {
      EXPECT_EQ(Message, u"Cannot create file \"" + Utf8ToWide(Target.string()) + u"\". " + Reason);
    }
    EXPECT_EQ(FileBytes(Target), C.Old);
    EXPECT_EQ(fs::exists(Backup) ? FileBytes(Backup) : std::string("none"), C.ReadOnlyBackup ? "older" : "none");
    EXPECT_EQ(Leftovers(), 0u);
  }
}

// The old file's size is taken on the disk before the text is written: whatever that size, the
// file holds the text and nothing after it, also through a link and under a size limit.
TEST_F(TextFileOnDisk, AWriteOverAnOldFileOfAnySizeHoldsJustItsText) {
  const std::string Text = std::string(70000, 't') + "end";
  const struct {
    const char* Name;
    size_t OldSize;  // SIZE_MAX: no old file
    bool ThroughLink;
    rlim_t Limit;  // file-size limit while writing; 0 for none
  } Cases[] = {
      {"no_old_file", SIZE_MAX, false, 0},         {"empty", 0, false, 0},
      {"smaller", 10, false, 0},                   {"as_large", Text.size(), false, 0},
      {"larger", 3 * Text.size(), false, 0},       {"much_larger", 40 * Text.size(), false, 0},
      {"larger_through_a_link", 3 * Text.size(), true, 0},
      {"larger_than_the_limit", 3 * Text.size(), false, 2 * Text.size()},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const fs::path Target = Dir / (std::string(C.Name) + ".txt");
    if (C.OldSize != SIZE_MAX) PutFile(Target, std::string(C.OldSize, 'o'));
    fs::path Named = Target;
    if (C.ThroughLink) {
      Named = Dir / (std::string(C.Name) + ".link");
      fs::create_symlink(Target, Named);
    }
    const auto Write = [&] {
      TQlTextFile W;
      W.OpenWrite(Named);
      W.WriteText(Utf8ToWide(Text));
      W.Close();
    };
    UnderSizeLimit(C.Limit, Write);
    EXPECT_EQ(fs::file_size(Target), Text.size());
    EXPECT_TRUE(FileBytes(Target) == Text);
    EXPECT_EQ(fs::is_symlink(fs::symlink_status(Named)), C.ThroughLink);
  }
  EXPECT_EQ(Leftovers(), 0u);
}
