// Grid blocks on the clipboard shared with another program: xclip reads the text and the private
// format, and what xclip puts there pastes into the grid. The child test runs on a private Xvfb
// server that the parent test starts.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTest>

#include "core/ui/qt_text.h"
#include "core/ui/widgets/tests/x11_session.h"
#include "core/ui/widgets/wide_clipboard.h"
#include "core/pictures.h"
#include "document/typed_fields.h"
#include "document/undo.h"
#include "views/ui/grid_selection.h"
#include "views/ui/tests/grid_fixture.h"

using namespace ql;
using namespace ql::gridtest;

namespace {

constexpr char ChildFlag[] = "QL_GRID_X11_CHILD";

class GridX11Child : public GridViewTest {};

QByteArray Xclip(const QStringList& Arguments) {
  QByteArray Out;
  EXPECT_EQ(test::RunPumping(QStringLiteral("xclip"), test::XclipClipboard + Arguments, {}, &Out), 0);
  return Out;
}

// Puts Data on the clipboard through xclip (as text, or of the type "-t" names) and waits until
// this process has taken the news of the new owner (which brings the server's time a later copy
// of ours needs to take the clipboard back) and sees Data there.
void XclipIn(const QStringList& Arguments, const QByteArray& Data) {
  QClipboard* Clipboard = QGuiApplication::clipboard();
  bool Changed = false;
  const QMetaObject::Connection Watch = QObject::connect(Clipboard, &QClipboard::dataChanged, [&] { Changed = true; });
  ASSERT_EQ(test::RunPumping(QStringLiteral("xclip"), test::XclipClipboard + QStringList{QStringLiteral("-i")} + Arguments,
                             Data, nullptr),
            0);
  const qsizetype Type = Arguments.indexOf(QStringLiteral("-t"));
  const QString Mime = Type >= 0 ? Arguments.value(Type + 1) : QString();
  const ::testing::AssertionResult Seen = test::PumpUntil(
      [&] {
        const QMimeData* Offered = Changed ? Clipboard->mimeData() : nullptr;
        if (!Offered) return false;
        return Mime.isEmpty() ? Offered->text().toUtf8() == Data : Offered->data(Mime) == Data;
      },
      "xclip's " + (Mime.isEmpty() ? std::string("text") : Mime.toStdString()) + " on the clipboard");
  QObject::disconnect(Watch);
  ASSERT_TRUE(Seen) << (Changed ? "" : "(no news of a new owner)");
}

TEST_F(GridX11Child, BlocksGoToXclipAndComeBack) {
  if (qEnvironmentVariableIsEmpty(ChildFlag)) GTEST_SKIP() << "runs only inside GridClipboardX11.AcrossProcesses";
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  TGrid& G = Show();
  G.FindColumnOfKind(ckTranslationComment)->SetVisible(true);
  const int De = 2, Tc = 3;
  auto Cell = [&](int C, int R) { return WideToUtf8(G.GetCellText(*G.GetCol(C), *G.GetRow(R))); };
  const QString Mime = ClipboardFormatMime(GridClipboardFormat());

  // Ours to theirs: the text and the private format.
  G.SetCurrentRow(7);
  G.SetCurrentCol(De);
  G.GetSelection().SetArea(De, 7, Tc, 8);
  G.CopySelection();
  EXPECT_EQ(Xclip({QStringLiteral("-o")}).toStdString(),
            "Abbrechen\tchecked\r\nHallo Welt, wie geht es dir heute an diesem schönen Tag\t");
  EXPECT_TRUE(Xclip({QStringLiteral("-o"), QStringLiteral("-t"), QStringLiteral("TARGETS")}).contains(Mime.toUtf8()));
  const QByteArray Xml = Xclip({QStringLiteral("-o"), QStringLiteral("-t"), Mime});
  EXPECT_TRUE(Xml.contains("<selection>")) << Xml.toStdString();

  // Theirs to ours: a text block, one undo step.
  const int Events = Document->GetUndoStack().GetCount();
  XclipIn({}, QByteArray("eins\t\nzwei\tdrei"));
  G.SetCurrentRow(0);
  G.SetCurrentCol(De);
  G.PasteSelection();
  EXPECT_EQ(Cell(De, 0), "eins");
  EXPECT_EQ(Cell(Tc, 0), "");
  EXPECT_EQ(Cell(De, 1), "zwei");
  EXPECT_EQ(Cell(Tc, 1), "drei");
  EXPECT_EQ(Document->GetUndoStack().GetCount(), Events + 1);
  Document->GetUndoStack().Undo();
  EXPECT_EQ(Cell(De, 0), "Datei öffnen");

  // The private format back from xclip pastes typed values; a foreign document is refused.
  XclipIn({QStringLiteral("-t"), Mime}, Xml);
  G.SetCurrentRow(0);
  G.SetCurrentCol(De);
  G.PasteSelection();
  EXPECT_EQ(Cell(De, 0), "Abbrechen");
  EXPECT_EQ(Cell(Tc, 0), "checked");
  Document->GetUndoStack().Undo();
  EXPECT_EQ(Cell(De, 0), "Datei öffnen");
  XclipIn({QStringLiteral("-t"), Mime}, QByteArray("<html><body>not ours</body></html>"));
  EXPECT_THROW(G.PasteSelection(), EGridClipboard);
  EXPECT_EQ(Cell(De, 0), "Datei öffnen");
}

// A bitmap copied from a picture cell with Ctrl+C is read by xclip as image/png; the PNG put back
// by xclip pastes into an empty picture cell with Ctrl+V, equal to the one copied, as one undo step.
TEST_F(GridX11Child, PictureCellsGoToXclipAsPngAndComeBackEqual) {
  if (qEnvironmentVariableIsEmpty(ChildFlag)) GTEST_SKIP() << "runs only inside GridClipboardX11.AcrossProcesses";
  const QImage Logo = LogoImage();
  TGrid& G = Show(PictureProject(Logo).c_str());
  ASSERT_EQ(G.GetRowCount(), 2);
  ASSERT_TRUE(G.SelectColumnKind(ckNative));
  const int Native = G.GetCurrentColIndex();
  ASSERT_EQ(CellImage(G, Native, 0), Logo);
  G.setFocus();

  G.SetCurrentRow(0);
  QTest::keyClick(&G, Qt::Key_C, Qt::ControlModifier);
  const QByteArray Png = Xclip({QStringLiteral("-o"), QStringLiteral("-t"), QStringLiteral("image/png")});
  ASSERT_TRUE(Png.startsWith("\x89PNG")) << "xclip reads the bitmap as image/png";
  EXPECT_EQ(QImage::fromData(Png, "PNG").convertToFormat(QImage::Format_RGB32), Logo);

  XclipIn({QStringLiteral("-t"), QStringLiteral("image/png")}, Png);
  ASSERT_TRUE(G.SelectColumnKind(ckTranslation));
  const int De = G.GetCurrentColIndex();
  G.SetCurrentRow(1);
  EXPECT_TRUE(CellImage(G, De, 1).isNull());
  const int Events = Document->GetUndoStack().GetCount();
  QTest::keyClick(&G, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(CellImage(G, De, 1), Logo) << "the picture pasted back is the one copied";
  EXPECT_EQ(Document->GetUndoStack().GetCount(), Events + 1);
  Document->GetUndoStack().Undo();
  EXPECT_TRUE(CellImage(G, De, 1).isNull());
}

TEST(GridClipboardX11, AcrossProcesses) {
  if (!test::HaveProgram("Xvfb") || !test::HaveProgram("xclip"))
    GTEST_SKIP() << "Xvfb or xclip is not installed (bash scripts/install-deps.sh installs both)";
  if (!qEnvironmentVariableIsEmpty(ChildFlag)) GTEST_SKIP() << "the child runs only its own test";
  test::EnsureOffscreenApp();
  const std::string Failure = test::RunChildOnXvfb("GridX11Child.*", ChildFlag);
  EXPECT_TRUE(Failure.empty()) << Failure;
}

}  // namespace
