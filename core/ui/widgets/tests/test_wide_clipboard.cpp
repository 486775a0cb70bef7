// The clipboard wrapper and the input language: text blocks, named formats, open and close
// rules, failures; and the clipboard shared with another program (xclip) on a private Xvfb
// server, which this test starts itself.
#include <gtest/gtest.h>

#include <QImage>

#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QThread>

#include <filesystem>

#include "core/exceptions.h"
#include "core/streams.h"
#include "core/ui/qt_text.h"
#include "core/ui/widgets/tests/offscreen_app.h"
#include "core/ui/widgets/tests/x11_session.h"
#include "core/ui/widgets/wide_clipboard.h"
#include "core/ui/widgets/wide_language.h"

namespace ql {
namespace {

// Tests the shared clipboard wrapper against Qt's own clipboard, and the language object against
// known code pages. WideClipboard() hands every test the same object, so its provider and the
// clipboard's content outlive a test unless the fixture resets them. Raw data calls belong between
// Open and Close, while the text shortcuts and Clear are called on a closed clipboard. The X11
// part takes two processes: the outer test starts a child on a private display, and that child
// trades data with xclip.
const WideString RowsFormat = u"Quillory Rows";

class WideClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::EnsureOffscreenApp();
    // Set again for each test because OpenRulesAndFailures leaves a provider that returns null in
    // the shared object, and the next test could not open the clipboard with it.
    WideClipboard().Provider = [] { return QGuiApplication::clipboard(); };
    QGuiApplication::clipboard()->clear();
  }
};

// Turns a thrown Exception into its message so that failures compare as plain text. An action that
// does not throw gives an empty string, which then fails the comparison with the expected message.
WideString MessageOf(const std::function<void()>& Action) {
  try {
    Action();
  } catch (const Exception& Error) {
    return Error.Message();
  }
  return {};
}

TEST_F(WideClipboardTest, TextBlocksAndNulls) {
  TWideClipboard& Clipboard = WideClipboard();
  Clipboard.SetAsWideText(u"keep");
  // Setting empty text, wide or narrow, is ignored rather than treated as a clear, so "keep" has
  // to survive both calls.
  Clipboard.SetAsWideText(u"");
  Clipboard.SetAsText("");
  EXPECT_EQ(Clipboard.GetAsWideText(), u"keep");
  // Text placed by another program in a larger block reads back without its padding.
  QGuiApplication::clipboard()->setText(QStringLiteral("abc") + QChar(0) + QChar(0) + QChar(0));
  EXPECT_EQ(Clipboard.GetAsWideText(), u"abc");
  EXPECT_EQ(Clipboard.GetAsText(), "abc");
  // A block of our own, larger than its text.
  const char16_t Padded[8] = u"xyz\0\0\0\0";
  Clipboard.Clear();
  Clipboard.Open();
  // The size is in bytes: 8 units of 2 bytes make 16, of which only the first three units are
  // text.
  Clipboard.SetData(CF_UNICODETEXT, Padded, sizeof(Padded));
  Clipboard.Close();
  EXPECT_EQ(Clipboard.GetAsWideText(), u"xyz");
  EXPECT_EQ(Clipboard.GetDataSize(CF_UNICODETEXT), 8);  // three units and a null word
  // Only the Unicode format was set, yet the byte text has a size too: three one-byte characters
  // and a null make 4.
  EXPECT_EQ(Clipboard.GetDataSize(CF_TEXT), 4);
  EXPECT_TRUE(Clipboard.HasAnyText());
  EXPECT_FALSE(Clipboard.HasBitmap());
  Clipboard.Clear();
  EXPECT_FALSE(Clipboard.HasAnyText());
  EXPECT_EQ(Clipboard.GetAsWideText(), u"");
}

TEST_F(WideClipboardTest, BitmapsAreTheClipboardsImage) {
  TWideClipboard& Clipboard = WideClipboard();
  QImage Image(4, 2, QImage::Format_RGB32);
  Image.fill(qRgb(10, 200, 30));
  // One odd pixel in the last corner, because a single-coloured image would compare equal even if
  // it came back flipped or mirrored.
  Image.setPixel(3, 1, qRgb(250, 0, 0));
  Clipboard.Clear();
  Clipboard.Open();
  Clipboard.SetDataHandle(CF_BITMAP, QImage());  // a null image sets nothing
  Clipboard.SetDataHandle(CF_BITMAP, QVariant(QByteArray("not an image")));
  // Neither the null image nor the byte array was taken, so the handle reads back as an invalid
  // QVariant.
  EXPECT_EQ(Clipboard.GetDataHandle(CF_BITMAP), QVariant());
  Clipboard.SetDataHandle(CF_BITMAP, Image);
  Clipboard.Close();
  EXPECT_TRUE(Clipboard.HasBitmap());
  EXPECT_FALSE(Clipboard.HasAnyText());
  ASSERT_TRUE(QGuiApplication::clipboard()->mimeData()->hasImage());
  // QImage's comparison also looks at the pixel format, so the copy is converted to the original's
  // format first.
  EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), Image);
  // Back from the clipboard: the handle is the image, the data block its bitmap file.
  Clipboard.Open();
  EXPECT_EQ(qvariant_cast<QImage>(Clipboard.GetDataHandle(CF_BITMAP)).convertToFormat(QImage::Format_RGB32), Image);
  const QByteArray Bytes = Clipboard.GetBytes(CF_BITMAP);
  Clipboard.Close();
  // "BM" is the signature at the start of a bitmap file. The block therefore carries its file
  // header, and QImage::fromData can decode it below.
  EXPECT_TRUE(Bytes.startsWith("BM"));
  EXPECT_EQ(QImage::fromData(Bytes).convertToFormat(QImage::Format_RGB32), Image);
  // Another program's image.
  QImage Theirs(1, 1, QImage::Format_RGB32);
  Theirs.fill(qRgb(1, 2, 3));
  QGuiApplication::clipboard()->setImage(Theirs);
  EXPECT_TRUE(Clipboard.HasBitmap());
  EXPECT_GT(Clipboard.GetDataSize(CF_BITMAP), 0);
  Clipboard.Clear();
  EXPECT_FALSE(Clipboard.HasBitmap());
}

TEST_F(WideClipboardTest, NamedFormatsAreMimeTypes) {
  const uint32_t Rows = RegisterClipboardFormatName(RowsFormat);
  // Registered formats start at 0xC000, as on Windows, which keeps them apart from predefined ids
  // such as CF_TEXT. Registering a name again gives the same id.
  EXPECT_GE(Rows, 0xC000u);
  EXPECT_EQ(RegisterClipboardFormatName(RowsFormat), Rows);
  EXPECT_EQ(ClipboardFormatMime(Rows), QStringLiteral("application/x-qt-windows-mime;value=\"Quillory Rows\""));
  // A name that is already a mime type is used as it stands; a plain name such as "Quillory Rows"
  // is wrapped in Qt's form for Windows formats.
  EXPECT_EQ(ClipboardFormatMime(RegisterClipboardFormatName(u"image/png")), QStringLiteral("image/png"));
  TWideClipboard& Clipboard = WideClipboard();
  Clipboard.Clear();
  Clipboard.Open();
  const char Data[] = "r1\x01r2";
  // Five bytes leave out the literal's closing null, and the 0x01 among them shows that the block
  // is not treated as text. The Unicode text below does count its null: (4 + 1) * 2 = 10 bytes.
  Clipboard.SetData(Rows, Data, 5);
  Clipboard.SetData(CF_UNICODETEXT, u"text", 10);
  Clipboard.Close();
  const QMimeData* Mime = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(Mime, nullptr);
  EXPECT_EQ(Mime->data(ClipboardFormatMime(Rows)), QByteArray("r1\x01r2", 5));
  EXPECT_EQ(Mime->text(), QStringLiteral("text"));
  EXPECT_TRUE(Clipboard.HasFormat(Rows));
  Clipboard.Open();
  char Back[5] = {};
  Clipboard.GetData(Rows, Back, 5);
  EXPECT_EQ(std::string(Back, 5), std::string("r1\x01r2", 5));
  // The two iterators come from separate calls, so this relies on Formats() giving access to the
  // same container each time. The list belongs to the open clipboard and is empty again after
  // Close.
  EXPECT_NE(std::find(Clipboard.Formats().begin(), Clipboard.Formats().end(), Rows), Clipboard.Formats().end());
  Clipboard.Close();
  EXPECT_TRUE(Clipboard.Formats().empty());
  // Streams carry a format's bytes both ways.
  Clipboard.Open();
  TMemoryStream Out;
  Clipboard.GetStream(Rows, Out);
  EXPECT_EQ(Out.DataString(), std::string("r1\x01r2", 5));
  // The stream is handed back rewound, so a caller can read it at once.
  EXPECT_EQ(Out.GetPosition(), 0);
  TMemoryStream In(AnsiString("\0stream\0", 8));
  // SetStream has to store the whole stream, not the rest from position 3: all 8 bytes come back,
  // with the nulls at both ends.
  In.SetPosition(3);
  Clipboard.SetStream(Rows, In);
  Clipboard.Close();
  Clipboard.Open();
  EXPECT_EQ(Clipboard.GetBytes(Rows), QByteArray("\0stream\0", 8));
  Clipboard.Close();
  // Setting a format adds it: the text set before stays.
  Clipboard.Open();
  Clipboard.SetData(Rows, "x", 1);
  Clipboard.Close();
  EXPECT_EQ(Clipboard.GetAsWideText(), u"text");
}

TEST_F(WideClipboardTest, OpenRulesAndFailures) {
  TWideClipboard& Clipboard = WideClipboard();
  char Buffer[4];
  EXPECT_EQ(MessageOf([&] { Clipboard.GetData(CF_TEXT, Buffer, 4); }), u"Clipboard has not opened");
  EXPECT_EQ(MessageOf([&] { Clipboard.SetData(CF_TEXT, "a", 2); }), u"Clipboard has not opened");
  // No clipboard to open: reported, and the object stays closed.
  Clipboard.Provider = [] { return static_cast<QClipboard*>(nullptr); };
  // Open is tried next to calls that open the clipboard by themselves, and all four must report
  // the same failure. Checking GetOpened after each one also shows that the next action starts
  // from a closed object.
  for (const auto& Action : std::vector<std::function<void()>>{[&] { Clipboard.Open(); }, [&] { Clipboard.GetAsWideText(); },
                                                               [&] { Clipboard.SetAsWideText(u"x"); }, [&] { Clipboard.Clear(); }}) {
    EXPECT_EQ(MessageOf(Action), u"Cannot open clipboard");
    EXPECT_FALSE(Clipboard.GetOpened());
  }
  // A query does not throw when there is no clipboard; it answers false.
  EXPECT_FALSE(Clipboard.HasAnyText());
}

TEST(WideLanguage, PrimaryLanguages) {
  struct TCase {
    const char* Name;
    int Id;
    bool NeedsIme, RightToLeft;
    uint32_t CodePage;
  };
  // A code page of 0 means that the row does not check it. The value 0x0411 is the full id for
  // Japanese, whose low part is 0x11; it must not be cut down to that part, so it gets no input
  // method.
  const TCase Cases[] = {
      {"ChineseTraditionalByDefault", 0x04, true, false, 950},   {"Japanese", 0x11, true, false, 932},
      {"Korean", 0x12, true, false, 949},    {"FullLocaleIdIsNotAPrimaryId", 0x0411, false, false, 0},
      {"Hebrew", 0x0D, false, true, 1255},   {"Arabic", 0x01, false, true, 1256},
      {"German", 0x07, false, false, 1252},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TWideLanguage Language;
    Language.SetPrimaryLanguage(Case.Id);
    EXPECT_EQ(Language.NeedsIme(), Case.NeedsIme);
    EXPECT_EQ(Language.IsRightToLeft(), Case.RightToLeft);
    if (Case.CodePage) {
      EXPECT_EQ(Language.CodePage, Case.CodePage);
    }
  }
  TWideLanguage Language;
  int Changes = 0;
  Language.OnChange = [&](TWideLanguage&) { ++Changes; };
  Language.SetPrimaryLanguage(0x0D);
  // Setting the language it already has is no change, so OnChange is called once for the two
  // calls.
  Language.SetPrimaryLanguage(0x0D);
  EXPECT_EQ(Changes, 1);
  // Code page 1255 holds the Hebrew letters from 0xE0 in Unicode order: U+05E9 is 0x19 past
  // U+05D0, which gives 0xF9.
  EXPECT_EQ(Language.ToAnsi(u"\u05E9"), "\xF9");
  EXPECT_EQ(Language.FromAnsi("\xF9"), u"\u05E9");
  EXPECT_EQ(Language.ToAnsi(u""), "");
  TWideLanguage Copy;
  Copy.Assign(Language);
  EXPECT_EQ(Copy.GetPrimaryLanguage(), 0x0D);
  EXPECT_EQ(Copy.CodePage, 1255u);
  // Assign copies the language and its code page but not the handler, so the original's listener
  // does not hear about the copy.
  EXPECT_FALSE(Copy.OnChange);
}

// ---- the clipboard shared with another program ------------------------------------------------

using test::HaveProgram;
using test::PumpUntil;
using test::RunPumping;
using test::XclipClipboard;

// Runs in a child process on the Xvfb display (the parent test below starts it).
TEST(WideClipboardX11Child, TextAndNamedFormatReachXclipAndBack) {
  // AcrossProcesses passes this variable's name to the helper; the two spellings must match, or
  // the child would skip the test as well.
  if (qEnvironmentVariableIsEmpty("QL_X11_CLIPBOARD_CHILD")) GTEST_SKIP() << "runs only inside AcrossProcesses";
  test::EnsureOffscreenApp();
  // On the offscreen platform the clipboard stays inside the process and xclip could not see it.
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  TWideClipboard& Clipboard = WideClipboard();
  const WideString Text = u"Gr\u00FC\u00DFe \u05E9\u05DC\u05D5\u05DD \U0001F600";
  const uint32_t Rows = RegisterClipboardFormatName(RowsFormat);
  const QString RowsMime = ClipboardFormatMime(Rows);

  // Ours to theirs.
  Clipboard.Clear();
  Clipboard.Open();
  // The text has 13 units, two of them for the emoji, so with the closing null it takes 13 * 2 + 2
  // = 28 bytes.
  Clipboard.SetData(CF_UNICODETEXT, Text.c_str(), static_cast<int>(Text.size() * 2 + 2));
  Clipboard.SetData(Rows, "r1\tr2", 5);
  Clipboard.Close();
  QByteArray Out;
  // On X11 the clipboard's owner answers each request from its event loop. This process must go on
  // handling events while xclip reads, since a blocking wait would leave xclip without an answer.
  ASSERT_EQ(RunPumping(QStringLiteral("xclip"), XclipClipboard + QStringList{QStringLiteral("-o")}, {}, &Out), 0);
  EXPECT_EQ(Out, ToQString(Text).toUtf8());
  // TARGETS is the X11 request for the list of formats on offer.
  ASSERT_EQ(RunPumping(QStringLiteral("xclip"), XclipClipboard + QStringList{QStringLiteral("-o"), QStringLiteral("-t"), QStringLiteral("TARGETS")}, {}, &Out), 0);
  EXPECT_TRUE(Out.contains(RowsMime.toUtf8())) << Out.toStdString();
  ASSERT_EQ(RunPumping(QStringLiteral("xclip"), XclipClipboard + QStringList{QStringLiteral("-o"), QStringLiteral("-t"), RowsMime}, {}, &Out), 0);
  EXPECT_EQ(Out, QByteArray("r1\tr2"));

  // Theirs to ours: plain text, then a named format.
  const QByteArray Theirs = QString::fromUtf16(u"from xclip \u2713 \u0627\u0644").toUtf8();
  ASSERT_EQ(RunPumping(QStringLiteral("xclip"), XclipClipboard + QStringList{QStringLiteral("-i")}, Theirs, nullptr), 0);
  // Word of the new owner arrives as an event, so the text is polled for instead of being read
  // once.
  EXPECT_TRUE(PumpUntil([&] { return Clipboard.GetAsWideText() == FromQString(QString::fromUtf8(Theirs)); },
                        "xclip's text on the clipboard"));
  ASSERT_EQ(RunPumping(QStringLiteral("xclip"), XclipClipboard + QStringList{QStringLiteral("-i"), QStringLiteral("-t"), RowsMime},
                       QByteArray("rows\x01of\x02theirs"), nullptr),
            0);
  EXPECT_TRUE(PumpUntil([&] { return Clipboard.HasFormat(Rows); }, "xclip's rows format on the clipboard"));
  Clipboard.Open();
  EXPECT_EQ(Clipboard.GetBytes(Rows), QByteArray("rows\x01of\x02theirs"));
  Clipboard.Close();
}

TEST(WideClipboardX11, AcrossProcesses) {
  if (!HaveProgram("Xvfb") || !HaveProgram("xclip"))
    GTEST_SKIP() << "Xvfb or xclip is not installed (bash scripts/install-deps.sh installs both)";
  // Keeps a child from starting a child of its own if it is ever run with a wider test filter.
  if (!qEnvironmentVariableIsEmpty("QL_X11_CLIPBOARD_CHILD")) GTEST_SKIP() << "the child runs only its own test";
  test::EnsureOffscreenApp();
  // The server picks a free display itself, so that test runs side by side never race for one.
  const std::string Failure = test::RunChildOnXvfb("WideClipboardX11Child.*", "QL_X11_CLIPBOARD_CHILD");
  EXPECT_TRUE(Failure.empty()) << Failure;
}

}  // namespace
}  // namespace ql
