/*
 * Drives the text scanners step by step and checks what they take from the input and what they
 * write. Input is either a file, opened with a target whose document is in build mode so that
 * output is produced, or a memory stream without target, for tests of reading alone. A typical
 * test fetches a line, reads or copies parts of it and closes the files, after which the output
 * can be read from disk. Fields such as Buffer are also set directly to test one check in
 * isolation.
 */
#include "core/core_strings.h"
#include "core/streams.h"
#include "document/document_strings.h"
#include "document/text_scanner.h"
#include "platform/tests/named_pipe.h"
#include "test_document_classes.h"

namespace ql::testdoc {

namespace {

// Reads a text given as UTF-8 through a scanner without target (nothing is built).
template <class T = TResourceScanner>
std::unique_ptr<T> ScannerOver(TMemoryStream& Stream) {
  // The stream is taken by reference. Callers declare it before the scanner, so it is destroyed
  // after it.
  auto Scanner = QlCreate<T>();
  Scanner->OpenStream(nullptr, Stream, tffUtf8, nullptr, tffUtf8, bomNever);
  return Scanner;
}

}  // namespace

// A file target in a document whose output the scanner writes while the document builds.
class TextScanner : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    Document = QlCreate<TDocument>();
    // The target is released to the document, which frees it; the fixture keeps a plain pointer
    // for the tests.
    Target = QlCreate<TTestFileTarget>().release();
    Target->SetDocument(Document.get());
    // Output depends on this mode: in pmScan the same calls leave Output empty.
    Document->SetProcessMode(pmBuild);
  }

  // Scanner over In (bytes) writing to Out while the document builds.
  std::unique_ptr<TResourceScanner> Open(const std::string& In) {
    // The names are fixed, so a second call in one test overwrites the input of the first.
    WriteBytes(Folder / "in.txt", In);
    auto Scanner = QlCreate<TResourceScanner>();
    Scanner->OpenFile(Target, (Folder / "in.txt").string(), (Folder / "out.txt").string(), bomNever);
    return Scanner;
  }

  std::string Out() const { return ReadBytes(Folder / "out.txt"); }

  std::unique_ptr<TDocument> Document;
  TTestFileTarget* Target = nullptr;  // owned by the document
};

TEST_F(TextScanner, CopiedLinesKeepTheLineBreaksRead) {
  struct {
    const char* In;
    // Lines to fetch. A break at the end closes the last line and starts no further one, so a, an
    // empty line and b make 3 with or without it.
    int Lines;
    // Last lines without a break of their own are written with a carriage return and line feed, so
    // even one line grows by two bytes.
    const char* Out;
  } const Cases[] = {
      {"a\n\nb\n", 3, "a\n\nb\n"},
      {"a\r\n\r\nb", 3, "a\r\n\r\nb\r\n"},
      {"one line", 1, "one line\r\n"},
      {"a\rb\r", 2, "a\rb\r"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.In);
    auto Scanner = Open(Case.In);
    for (int I = 0; I < Case.Lines; ++I) {
      Scanner->NextLine();
      Scanner->CopyLine(true);
    }
    EXPECT_EQ(Scanner->LineCount, Case.Lines);
    // The output appears under its final name when the files are closed, so it is read after this
    // call.
    Scanner->CloseFiles();
    EXPECT_EQ(Out(), Case.Out);
  }
}

TEST_F(TextScanner, NothingIsWrittenWhileScanning) {
  // Replaces the build mode set by the fixture, before the scanner is opened.
  Document->SetProcessMode(pmScan);
  auto Scanner = Open("abc\n");
  Scanner->NextLine();
  Scanner->ReadRest(true);
  EXPECT_EQ(Scanner->Output, u"");
  EXPECT_FALSE(Scanner->IsBuilding());
}

// A named pipe is refused at once (a scan would wait for a writer for ever), and so is a file
// beyond the size a scanner reads (a sparse one here, so nothing big is written).
TEST_F(TextScanner, RefusesInputsItCannotReadSafely) {
  const test::TNamedPipe Pipe;
  ASSERT_FALSE(Pipe.Path().empty()) << "mkfifo failed";
  const std::filesystem::path Large = Folder / "large.ini";
  WriteBytes(Large, "[a]\n");
  // One byte above the limit, to pin the exact boundary; the message is expected to give both
  // sizes.
  std::filesystem::resize_file(Large, static_cast<uintmax_t>(MaxScannedTextFileSize) + 1);
  struct TCase {
    const char* Name;
    std::filesystem::path File;
    WideString Message;
  };
  const TCase Cases[] = {
      {"named_pipe", Pipe.Path(),
       Format(res::SFOpenErrorEx, {Utf8ToWide(Pipe.Path().string()), WideString(res::SNotRegularFile)})},
      {"one_byte_too_large", Large,
       Format(res::STextFileTooLarge, {Utf8ToWide(Large.string()), Utf8ToWide(std::to_string(MaxScannedTextFileSize + 1)),
                                       Utf8ToWide(std::to_string(MaxScannedTextFileSize))})},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    auto Scanner = QlCreate<TResourceScanner>();
    try {
      Scanner->OpenFile(Target, Case.File.string(), (Folder / "out.txt").string(), bomNever);
      // ADD_FAILURE carries on, unlike FAIL, so the remaining case still runs and the missing
      // output is still checked.
      ADD_FAILURE() << "opened";
    } catch (const EFOpenError& E) {
      EXPECT_EQ(E.Message(), Case.Message);
    }
    EXPECT_FALSE(std::filesystem::exists(Folder / "out.txt")) << "no output is begun";
  }
}

TEST_F(TextScanner, UnfinishedOutputIsNotMovedIntoPlace) {
  // The old content is the witness: a line is copied below, and it must still be there after the
  // scanner is gone.
  WriteBytes(Folder / "out.txt", "old");
  {
    auto Scanner = Open("new\n");
    Scanner->NextLine();
    Scanner->CopyLine(true);
  }  // freed without CloseFiles, as after a failure
  EXPECT_EQ(Out(), "old");
}

TEST_F(TextScanner, PeekReadsOneMoreLineAtMost) {
  TMemoryStream Stream("x\nyz\n");
  auto Scanner = ScannerOver(Stream);
  Scanner->NextLine();
  // Positions count from 1. The buffer holds just x, so the next line is appended without the
  // break, giving xyz, and the third character is z.
  EXPECT_EQ(Scanner->PeekChar(3), u'z');
  EXPECT_EQ(Scanner->Buffer, u"xyz");
  // The input has ended, so a position past the buffer gives 0, as does position 0.
  EXPECT_EQ(Scanner->PeekChar(9), 0);
  EXPECT_EQ(Scanner->PeekChar(0), 0);
  EXPECT_EQ(Scanner->ReadChar(false), u'x');
  EXPECT_EQ(Scanner->Consumed, u"x");
  // Takes z off the end after x has gone from the front. That leaves y, which is why asking for 10
  // characters next returns one and the following reads return 0.
  EXPECT_EQ(Scanner->ReadLastChar(), u'z');
  EXPECT_EQ(Scanner->ReadChars(10, false), u"y");
  EXPECT_EQ(Scanner->ReadChar(false), 0);
  EXPECT_EQ(Scanner->ReadLastChar(), 0);
}

TEST_F(TextScanner, IndexedNames) {
  EXPECT_EQ(TScanner::IndexedName(u"Items", 2), u"Items[2]");
  // An empty name stays empty whatever the index. A negative index means none, while 0 is an
  // ordinary one.
  EXPECT_EQ(TScanner::IndexedName(u"", 2), u"");
  EXPECT_EQ(TScanner::IndexedName(u"Items", -1), u"Items");
  EXPECT_EQ(TScanner::IndexedName(u"Items", 0), u"Items[0]");
}

TEST_F(TextScanner, CommentDirectivesAndExcludeTags) {
  // The tag is found in either case and on the first line alone. With maxpixels ahead of maxchars
  // both limits are read; the other way round the comment is still cut to x, but both limits are
  // 0. A value that is not a number also gives 0.
  struct {
    const char16_t* Buffer;
    const char16_t* Comment;
    int MaxChars;
    int MaxPixels;
  } const Cases[] = {
      {u" // QLZ: Title of the window maxchars=20", u"Title of the window", 20, 0},
      {u"// qlz: x maxpixels=120 maxchars=30", u"x", 30, 120},
      {u"// qlz: x maxchars=30 maxpixels=120", u"x", 0, 0},
      {u"// qlz maxlen=5", u"", 5, 0},
      {u"// qlz: y maxlen=abc", u"y", 0, 0},
      {u"// Title of the window maxchars=20", u"", 0, 0},
      {u"\"a\" // first line only\r\n qlz: not here", u"", 0, 0},
  };
  auto Scanner = QlCreate<TResourceScanner>();
  Scanner->Target = Target;
  for (const auto& Case : Cases) {
    SCOPED_TRACE(WideToUtf8(Case.Buffer));
    Scanner->Buffer = Case.Buffer;
    // Stale values are planted so that a buffer without directive has to reset the fields instead
    // of leaving them as they were.
    Scanner->CommentText = u"stale";
    Scanner->MaxChars = Scanner->MaxPixels = 99;
    Scanner->ReadCommentDirective();
    EXPECT_EQ(Scanner->CommentText, Case.Comment);
    EXPECT_EQ(Scanner->MaxChars, Case.MaxChars);
    EXPECT_EQ(Scanner->MaxPixels, Case.MaxPixels);
  }
  // The default exclude tag is noqlz; it matches here in another case, while qlz alone below must
  // not.
  Scanner->Buffer = u"\"x\"; // NoQlz";
  EXPECT_TRUE(Scanner->HasExcludeTag());
  Scanner->Buffer = u"\"x\"; // qlz";
  EXPECT_FALSE(Scanner->HasExcludeTag());
  Target->SetExcludeTags(u"");
  Scanner->Buffer = u"\"x\"; // NoQlz";
  EXPECT_FALSE(Scanner->HasExcludeTag()) << "an empty tag never occurs";
  Scanner->Target = nullptr;
  Scanner->Buffer = u"// qlz: x";
  Scanner->ReadCommentDirective();
  EXPECT_EQ(Scanner->CommentText, u"") << "no file target, no directive";
}

// The checks made after each literal look only at the rest of the buffer, however much of the
// line has been taken and whatever text joins it.
TEST_F(TextScanner, DirectivesAndExcludeTagsFollowTheRestOfTheBuffer) {
  auto Scanner = QlCreate<TResourceScanner>();
  Scanner->Target = Target;
  Target->SetExcludeTags(u"DropIt");
  Scanner->Buffer = u"\"a\" dropit \"b\" // qlz: c maxchars=9";
  struct {
    const char* Name;
    size_t Take;  // units taken off the front before the checks
    bool Excluded;
    const char16_t* Comment;
    int MaxChars;
  } const Steps[] = {
      {"whole line", 0, true, u"c", 9},
      {"inside the exclude tag", 6, false, u"c", 9},
      {"past the exclude tag", 6, false, u"c", 9},
      {"inside the comment tag", 7, false, u"", 0},
      {"all taken", 100, false, u"", 0},
  };
  for (const auto& Step : Steps) {
    SCOPED_TRACE(Step.Name);
    // The amounts add up. After 6 units the rest starts with opit, after 12 it starts behind the
    // opening quote of b, and after 19 with lz, so the tags are lost one by one.
    Scanner->ReadChars(static_cast<int>(Step.Take), false);
    EXPECT_EQ(Scanner->HasExcludeTag(), Step.Excluded);
    Scanner->ReadCommentDirective();
    EXPECT_EQ(Scanner->CommentText, Step.Comment);
    EXPECT_EQ(Scanner->MaxChars, Step.MaxChars);
  }
  Scanner->Buffer = u"\"x\" // first line\r\nqlz: d";
  Scanner->ReadCommentDirective();
  EXPECT_EQ(Scanner->CommentText, u"") << "the tag is on the next line";
  // The first line has 17 characters and its break 2, so taking 19 puts qlz at the front of the
  // buffer.
  Scanner->ReadChars(19, false);
  Scanner->ReadCommentDirective();
  EXPECT_EQ(Scanner->CommentText, u"d") << "the next line is the first";
  Scanner->Buffer = u"\"x\" // qlz: first";
  Scanner->ReadChars(3, false);
  Scanner->ReadCommentDirective();
  EXPECT_EQ(Scanner->CommentText, u"first");
  // Buffer is changed directly, without a call that tells the scanner. A result remembered from an
  // earlier check must not outlive such a change, whether the text grows or shrinks.
  Scanner->Buffer += u" DROPIT";
  EXPECT_TRUE(Scanner->HasExcludeTag()) << "appended text is searched";
  Scanner->ReadCommentDirective();
  EXPECT_EQ(Scanner->CommentText, u"first DROPIT");
  Scanner->Buffer.pop_back();
  EXPECT_FALSE(Scanner->HasExcludeTag()) << "a shortened text is searched again";
}

TEST_F(TextScanner, QuotedValues) {
  // Octal 101 and hexadecimal 41 are both 65, the letter A. A doubled quote stands for one, an
  // unknown escape gives a zero character, and a literal continued on the next line loses the
  // break and the indent there. An unclosed literal ends with the input, an unquoted word at the
  // comma.
  struct {
    const char* Text;
    const char16_t* Value;
    TQlQuoteType Quote;
  } const Cases[] = {
      {R"("a\tb")", u"a\tb", qtDouble},
      {R"("a""b")", u"a\"b", qtDouble},
      {R"("\101")", u"A", qtDouble},
      {R"("\x41")", u"A", qtDouble},
      {R"("\q")", u"\0", qtDouble},
      {R"('it''s')", u"it's", qtSingle},
      {"\"abc\n  def\"", u"abcdef", qtDouble},
      {"\"open", u"open", qtDouble},
      {"word, rest", u"word", qtNone},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Text);
    TMemoryStream Stream(Case.Text);
    auto Scanner = ScannerOver(Stream);
    Scanner->NextLine();
    WideString Value;
    TQlQuoteType Quote = qtNone;
    Scanner->ReadValue(Value, Quote);
    // The length of the zero character counted as a C string is 0, so 1 is added to expect a
    // string holding that one character.
    EXPECT_EQ(Value, WideString(Case.Value, std::char_traits<char16_t>::length(Case.Value) +
                                                (Case.Value[0] == 0 ? 1 : 0)));
    EXPECT_EQ(Quote, Case.Quote);
  }
}

TEST_F(TextScanner, BlockCommentsSpanLinesAndStopAtTheEnd) {
  auto Scanner = Open("x /* one\ntwo */ y\n/* never closed\nz\n");
  Scanner->NextLine();
  EXPECT_EQ(Scanner->ReadWord(true, false, true), u"x");
  Scanner->SkipWhiteSpace(true);
  EXPECT_TRUE(Scanner->SkipComment());
  // The comment is copied with its inner line break; y is still unread and follows with the
  // CopyLine below.
  EXPECT_EQ(Scanner->Output, u"x /* one\ntwo */");
  Scanner->CopyLine(true);
  Scanner->NextLine();
  // An unclosed comment still counts as skipped: it runs to the end of the input and returns true
  // instead of waiting for its end mark.
  EXPECT_TRUE(Scanner->SkipComment());
  EXPECT_TRUE(Scanner->Eof());
  Scanner->CopyLine(false);
  Scanner->SkipPast(u'#');  // never comes: returns at the end of the input
  Scanner->CloseFiles();
  EXPECT_EQ(Out(), "x /* one\ntwo */ y\n/* never closed\nz\n");
}

TEST_F(TextScanner, HeldOutputTakesItsValueAndKeepsPercentSigns) {
  auto Scanner = Open("");
  Scanner->WriteText(u"50% ");
  // Marks the place where a value is to go. Text written afterwards lands behind it, and flushing
  // is put off until the value is known.
  Scanner->HoldOutput();
  Scanner->WriteText(u" of 100%");
  Scanner->FlushOutput(true);  // held: nothing is written
  EXPECT_TRUE(Scanner->OutputHeld);
  // Fills the held place, giving 50%, done and then of 100%. The percent signs are plain text and
  // must not be taken for placeholders.
  Scanner->FormatOutput({u"done"});
  EXPECT_EQ(Scanner->Output, u"50% done of 100%");
  EXPECT_EQ(Scanner->QuoteText(u"it", qtSingle), u"'it'");
  EXPECT_EQ(Scanner->QuoteText(u"it", qtNone), u"it");
}

TEST_F(TextScanner, BaseOperationsThatMustBeOverridden) {
  // The base classes can be created, so a missing override shows up when the operation is called,
  // as an exception.
  auto Scanner = QlCreate<TScanner>();
  EXPECT_THROW(Scanner->Scan(), Exception);
  auto Comments = QlCreate<TCommentScanner>();
  EXPECT_THROW(Comments->SkipComment(), Exception);
}

}  // namespace ql::testdoc
