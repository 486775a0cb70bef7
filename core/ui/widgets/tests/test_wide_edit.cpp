// The Unicode edit control driven through QTest as a user drives it: typing, the key table,
// selection, the one-step undo that redoes, MaxLength on typing and on paste, the clipboard
// commands, input-method commits and clicks on mixed-direction text.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QMenu>
#include <QTest>

#include "core/ui/qt_text.h"
#include "core/ui/widgets/tests/offscreen_app.h"
#include "core/ui/widgets/wide_clipboard.h"
#include "core/ui/widgets/wide_edit.h"

namespace ql {
namespace {

// Drives a real TWideEdit with Qt key, mouse and input-method events, then compares its text,
// caret and selection. Each test gets a fresh control, shown and focused, with a fixed font and
// size that the pixel positions rely on; Beeps and Errors collect what its callbacks report. The
// clipboard wrapper is shared by the process, so its provider is restored before and after each
// test, but the clipboard's content is not cleared. Start loads a text and separates it from the
// edits that follow, so that undo returns to it. Positions count UTF-16 units, not visible
// characters.
class WideEdit : public ::testing::Test {
 protected:
  void SetUp() override {
    test::EnsureOffscreenApp();
    Edit = std::make_unique<TWideEdit>();
    QFont Font(QStringLiteral("DejaVu Sans Mono"));
    Font.setPixelSize(14);
    Edit->setFont(Font);
    Edit->resize(300, 120);
    Edit->OnBeep = [this] { ++Beeps; };
    Edit->OnError = [this](const WideString& Message) { Errors.push_back(Message); };
    Edit->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Edit.get()));
    Edit->setFocus();
    WideClipboard().Provider = DefaultProvider();
  }
  void TearDown() override { WideClipboard().Provider = DefaultProvider(); }
  static std::function<QClipboard*()> DefaultProvider() {
    return [] { return QGuiApplication::clipboard(); };
  }
  void Start(const WideString& Text, int Caret) {
    Edit->SetText(Text);
    Edit->SetCaret(Caret, false);
    Edit->BreakUndoGroup();
  }
  void Key(Qt::Key K, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) { QTest::keyClick(Edit.get(), K, Modifiers); }
  // Key presses with their text, as a keyboard layout delivers them (also outside ASCII).
  void Type(const char* Text) {
    for (QChar C : QString::fromUtf8(Text)) {
      // Qt's codes for letter keys are the capital letters, hence toUpper. Characters outside
      // ASCII have no such code here, so the control must take them from the event's text. The
      // loop goes by UTF-16 units, so a character made of a surrogate pair would arrive as two key
      // presses.
      QKeyEvent Press(QEvent::KeyPress, C.unicode() < 0x80 ? int(QChar(C).toUpper().unicode()) : int(Qt::Key_unknown),
                      Qt::NoModifier, QString(C));
      QCoreApplication::sendEvent(Edit.get(), &Press);
    }
  }
  QPoint ClientPointOf(int Index, bool RightHalf) {
    const TWideChar* Char = Edit->Area().Char(Index);
    // One pixel inside either edge, so that the click falls clearly in the wanted half of the
    // character. Index has to name a character that is in the text.
    const int X = RightHalf ? Char->Right() - 1 : Char->Left + 1;
    return QPoint(Edit->Area().ScreenX() + X, Edit->Area().ScreenY() + Char->Top + 2);
  }

  std::unique_ptr<TWideEdit> Edit;
  int Beeps = 0;
  std::vector<WideString> Errors;
};

TEST_F(WideEdit, TypingInsertsAtTheCaret) {
  Type("abc");
  EXPECT_EQ(Edit->GetText(), u"abc");
  EXPECT_EQ(Edit->GetCaretPos(), 3);
  Key(Qt::Key_Left);
  Type("\xC3\xA9");  // é
  EXPECT_EQ(Edit->GetText(), u"ab\u00E9c");
  // With WantSpaces off a typed space is dropped, and the text stays as it was.
  Edit->SetWantSpaces(false);
  Type(" ");
  EXPECT_EQ(Edit->GetText(), u"ab\u00E9c");
  Edit->SetReadOnly(true);
  Type("x");
  EXPECT_EQ(Edit->GetText(), u"ab\u00E9c");
}

TEST_F(WideEdit, KeyTable) {
  struct TCase {
    const char* Name;
    WideString Text;
    int Caret;
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
    WideString Expected;
    int ExpectedCaret;
  };
  // Carets are unit indexes. In "a\r\nb" position 3 is before the b, and Backspace removes both
  // units of the break to land on 1. DownKeepsColumn starts in column 2 and the second line begins
  // at 4, so it ends on 4 + 2 = 6. The control is tall enough for three lines, so PageDown goes
  // straight to the end of the text.
  const TCase Cases[] = {
      {"BackspaceRemovesCrLfAsOne", u"a\r\nb", 3, Qt::Key_Backspace, Qt::NoModifier, u"ab", 1},
      {"DeleteRemovesCrLfAsOne", u"a\r\nb", 1, Qt::Key_Delete, Qt::NoModifier, u"ab", 1},
      {"BackspaceRemovesLfCrAsOne", u"a\n\rb", 3, Qt::Key_Backspace, Qt::NoModifier, u"ab", 1},
      {"BackspaceRemovesWholePair", u"a\U0001F600", 3, Qt::Key_Backspace, Qt::NoModifier, u"a", 1},
      {"DeleteRemovesLetterWithItsMark", u"e\u0301x", 0, Qt::Key_Delete, Qt::NoModifier, u"x", 0},
      {"BackspaceAtStartDoesNothing", u"ab", 0, Qt::Key_Backspace, Qt::NoModifier, u"ab", 0},
      {"EnterInsertsCrLf", u"ab", 1, Qt::Key_Return, Qt::NoModifier, u"a\r\nb", 3},
      {"CtrlTabInsertsATab", u"ab", 1, Qt::Key_Tab, Qt::ControlModifier, u"a\tb", 2},
      {"LeftStepsOverCrLf", u"a\r\nb", 3, Qt::Key_Left, Qt::NoModifier, u"a\r\nb", 1},
      {"RightStepsOverPair", u"\U0001F600b", 0, Qt::Key_Right, Qt::NoModifier, u"\U0001F600b", 2},
      {"CtrlLeftToWordStart", u"ab cd ef", 7, Qt::Key_Left, Qt::ControlModifier, u"ab cd ef", 6},
      {"CtrlRightPastSpaces", u"ab  cd", 0, Qt::Key_Right, Qt::ControlModifier, u"ab  cd", 4},
      {"CtrlEndToTextEnd", u"ab\ncd", 0, Qt::Key_End, Qt::ControlModifier, u"ab\ncd", 5},
      {"EndStopsBeforeLineBreak", u"ab\r\ncd", 0, Qt::Key_End, Qt::NoModifier, u"ab\r\ncd", 2},
      {"HomeToLineStart", u"ab\ncd", 5, Qt::Key_Home, Qt::NoModifier, u"ab\ncd", 3},
      {"DownKeepsColumn", u"abc\nabc", 2, Qt::Key_Down, Qt::NoModifier, u"abc\nabc", 6},
      {"UpOnFirstLineStays", u"abc\nabc", 2, Qt::Key_Up, Qt::NoModifier, u"abc\nabc", 2},
      {"PageDownOnLastPageGoesToEnd", u"a\nb\nc", 0, Qt::Key_PageDown, Qt::NoModifier, u"a\nb\nc", 5},
      {"PageUpOnFirstPageGoesToStart", u"a\nb\nc", 5, Qt::Key_PageUp, Qt::NoModifier, u"a\nb\nc", 0},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Start(Case.Text, Case.Caret);
    Key(Case.Key, Case.Modifiers);
    EXPECT_EQ(Edit->GetText(), Case.Expected);
    EXPECT_EQ(Edit->GetCaretPos(), Case.ExpectedCaret);
  }
}

TEST_F(WideEdit, EnterFollowsWantReturnsAndNewLine) {
  Edit->SetWantReturns(false);
  Start(u"ab", 1);
  Key(Qt::Key_Return);
  EXPECT_EQ(Edit->GetText(), u"ab");
  // WantReturns holds back only the plain Enter; with Ctrl the break still goes in. The loop below
  // keeps using Ctrl because WantReturns stays off.
  Key(Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(Edit->GetText(), u"a\r\nb");
  for (const auto& [NewLine, Break] : {std::pair{nlLf, u"\n"}, {nlCr, u"\r"}, {nlLfCr, u"\n\r"}}) {
    Edit->SetNewLine(NewLine);
    Start(u"ab", 1);
    Key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(Edit->GetText(), WideString(u"a") + Break + u"b");
  }
}

TEST_F(WideEdit, ShiftSelectsAndPlainMovementClears) {
  Start(u"abcdefg", 2);
  for (int I = 0; I < 3; ++I) Key(Qt::Key_Right, Qt::ShiftModifier);
  ASSERT_TRUE(Edit->HasSelection());
  EXPECT_EQ(Edit->SelFirst(), 2);
  // SelLast is the last selected unit, not the one after it: three steps right from 2 select units
  // 2, 3 and 4.
  EXPECT_EQ(Edit->SelLast(), 4);
  EXPECT_EQ(Edit->GetSelText(), u"cde");
  Key(Qt::Key_Left);
  EXPECT_FALSE(Edit->HasSelection());
  // Typing over a selection replaces it.
  Edit->SetSelection(1, 3);
  // The end given to SetSelection is exclusive, unlike SelLast: (1, 3) covers "bc", and those two
  // units give way to the X.
  Type("X");
  EXPECT_EQ(Edit->GetText(), u"aXdefg");
}

TEST_F(WideEdit, UndoRestoresAndASecondUndoRedoes) {
  Start(u"x", 1);
  Type("abc");
  EXPECT_TRUE(Edit->CanUndo());
  // Characters typed in one run form a single step, so one undo removes all of "abc".
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Edit->GetText(), u"x");
  EXPECT_EQ(Edit->GetCaretPos(), 1);
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Edit->GetText(), u"xabc");
  // A caret move between two runs: the next undo takes back only the second.
  Start(u"", 0);
  Type("ab");
  Key(Qt::Key_Left);
  Type("cd");
  // Left put the caret between a and b, so the text is "acdb" by now, and undo has to take "cd"
  // out of the middle.
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Edit->GetText(), u"ab");
  // Deleting a selection is one step too.
  Start(u"hello", 0);
  Edit->SetSelection(1, 4);
  Key(Qt::Key_Delete);
  EXPECT_EQ(Edit->GetText(), u"ho");
  Edit->Undo();
  EXPECT_EQ(Edit->GetText(), u"hello");
  // Undo restores the selection together with the text, ready for the same command again.
  EXPECT_EQ(Edit->GetSelText(), u"ell");
  // The stored step no longer counts once the control is read-only, because undoing would change
  // the text.
  Edit->SetReadOnly(true);
  EXPECT_FALSE(Edit->CanUndo());
}

TEST_F(WideEdit, MaxLengthOnTypingAndOnText) {
  Edit->SetMaxLength(5);
  Start(u"abcd", 4);
  // Only one unit of room is left: "e" goes in, and "f" is refused with a single beep.
  Type("ef");
  EXPECT_EQ(Edit->GetText(), u"abcde");
  EXPECT_EQ(Beeps, 1);
  Edit->SetText(u"1234567");
  EXPECT_EQ(Edit->GetText(), u"12345");
  // A cut never leaves half of a surrogate pair.
  Edit->SetText(u"abcd\U0001F600");
  // The pair takes units 4 and 5, and a limit of 5 falls between its halves. The whole pair is
  // dropped, which leaves 4 units.
  EXPECT_EQ(Edit->GetText(), u"abcd");
  // Typing over a selection counts the room the selection leaves.
  Start(u"abcde", 0);
  Edit->SetSelection(0, 2);
  Type("X");
  // The text was full at 5, but replacing the two selected units makes room for the X, and 4 units
  // remain.
  EXPECT_EQ(Edit->GetText(), u"Xcde");
}

TEST_F(WideEdit, PasteIsCutAtMaxLengthAndUndoable) {
  WideClipboard().Provider = DefaultProvider();
  QGuiApplication::clipboard()->setText(QStringLiteral("12345"));
  Edit->SetMaxLength(5);
  Start(u"abc", 3);
  Key(Qt::Key_V, Qt::ControlModifier);
  // Three of the five units are taken, so only "12" of the pasted text fits, and the cut is
  // announced by one beep.
  EXPECT_EQ(Edit->GetText(), u"abc12");
  EXPECT_EQ(Edit->GetCaretPos(), 5);
  EXPECT_EQ(Beeps, 1);
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Edit->GetText(), u"abc");
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Edit->GetText(), u"abc12");
  // A paste over a selection is one step: undo brings the selection back.
  Edit->SetMaxLength(0);
  Start(u"hello", 0);
  Edit->SetSelection(1, 4);
  Key(Qt::Key_V, Qt::ControlModifier);
  // The maximum of 0 set above means no limit: these 7 units would not have fitted into the
  // earlier 5.
  EXPECT_EQ(Edit->GetText(), u"h12345o");
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Edit->GetText(), u"hello");
  EXPECT_EQ(Edit->GetSelText(), u"ell");
  // Typed text after a paste is a step of its own.
  Start(u"", 0);
  Key(Qt::Key_V, Qt::ControlModifier);
  Type("x");
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Edit->GetText(), u"12345");
}

TEST_F(WideEdit, CopyCutAndPasteThroughTheClipboard) {
  WideClipboard().Provider = DefaultProvider();
  Start(u"a\u05D0\U0001F600b", 0);
  // The emoji takes units 2 and 3, so (1, 4) covers the Hebrew letter and both halves of the pair.
  Edit->SetSelection(1, 4);
  Key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(FromQString(QGuiApplication::clipboard()->text()), u"\u05D0\U0001F600");
  // Copying leaves the selection in place, so Cut works on the same range, and the caret it leaves
  // behind is where Paste puts the text back.
  Key(Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(Edit->GetText(), u"ab");
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Edit->GetText(), u"a\u05D0\U0001F600b");
  // Our own text keeps even an unpaired surrogate.
  Start(u"x\xD800y", 0);
  Edit->SelectAll();
  Edit->CopyToClipboard();
  Start(u"", 0);
  Edit->PasteFromClipboard();
  // A lone surrogate is not valid Unicode and would be replaced on a trip through UTF-8, so this
  // text has to come back unit for unit.
  EXPECT_EQ(Edit->GetText(), u"x\xD800y");
}

TEST_F(WideEdit, AClipboardThatCannotBeOpenedIsReported) {
  WideClipboard().Provider = [] { return static_cast<QClipboard*>(nullptr); };
  Start(u"hello", 0);
  Edit->SetSelection(1, 4);
  Key(Qt::Key_V, Qt::ControlModifier);
  Key(Qt::Key_C, Qt::ControlModifier);
  // Cut may remove the text only after it has reached the clipboard; in the other order this
  // failure would lose "ell".
  Key(Qt::Key_X, Qt::ControlModifier);
  // Paste, Copy and Cut report one error each through OnError, and no exception leaves the key
  // handler.
  ASSERT_EQ(Errors.size(), 3u);
  EXPECT_EQ(Errors[0], u"Cannot open clipboard");
  // Nothing was lost: the text and the selection stay.
  EXPECT_EQ(Edit->GetText(), u"hello");
  EXPECT_EQ(Edit->GetSelText(), u"ell");
}

TEST_F(WideEdit, InputMethodCommitsAndComposition) {
  Start(u"ab", 1);
  QInputMethodEvent Preedit(QStringLiteral("ni"), {});
  QCoreApplication::sendEvent(Edit.get(), &Preedit);
  EXPECT_TRUE(Edit->Ime().IsComposing());
  EXPECT_EQ(Edit->GetText(), u"ab");  // nothing is inserted while composing
  const int FirstY = Edit->Ime().CompositionY();
  // By default the composition window opens below the caret's line, 4 pixels under it, so that it
  // does not cover the text.
  EXPECT_EQ(FirstY, Edit->GetCaretY() + Edit->Area().GetLineHeight() + 4);
  // A second start during the composition does not move its window.
  Edit->Ime().StartComposition(0, 999, Edit->font());
  EXPECT_EQ(Edit->Ime().CompositionY(), FirstY);
  QInputMethodEvent Commit;
  Commit.setCommitString(QString::fromUtf8("\xE4\xBD\xA0\xE5\xA5\xBD"));  // 你好
  QCoreApplication::sendEvent(Edit.get(), &Commit);
  EXPECT_EQ(Edit->GetText(), u"a\u4F60\u597Db");
  // The commit holds two characters of one unit each, inserted at 1, so the caret moves to 3.
  EXPECT_EQ(Edit->GetCaretPos(), 3);
  EXPECT_FALSE(Edit->Ime().IsComposing());
  // A commit is one undo step, and MaxLength holds for it too.
  Edit->Undo();
  EXPECT_EQ(Edit->GetText(), u"ab");
  Edit->SetMaxLength(3);
  // There is room for one more unit but the commit needs two. It is refused as a whole with one
  // beep, unlike a paste, which is cut to fit.
  QCoreApplication::sendEvent(Edit.get(), &Commit);
  EXPECT_EQ(Edit->GetText(), u"ab");
  EXPECT_EQ(Beeps, 1);
  // Japanese composes in place.
  Edit->Language().SetPrimaryLanguage(0x11);
  // sendEvent delivers at once and does not take the event over, so the same object can be sent
  // again.
  QCoreApplication::sendEvent(Edit.get(), &Preedit);
  EXPECT_EQ(Edit->Ime().CompositionY(), Edit->GetCaretY());
  EXPECT_EQ(Edit->inputMethodQuery(Qt::ImCursorPosition).toInt(), Edit->GetCaretPos());
}

TEST_F(WideEdit, MouseClicksAndWordSelection) {
  Start(u"ab cd\nef", 0);
  // The half that is clicked decides the side: the right half of the b at index 1 puts the caret
  // after it, at 2, and the left half before it, at 1.
  QTest::mouseClick(Edit.get(), Qt::LeftButton, {}, ClientPointOf(1, true));
  EXPECT_EQ(Edit->GetCaretPos(), 2);
  QTest::mouseClick(Edit.get(), Qt::LeftButton, {}, ClientPointOf(1, false));
  EXPECT_EQ(Edit->GetCaretPos(), 1);
  // Below the text: the last line.
  QTest::mouseClick(Edit.get(), Qt::LeftButton, {}, QPoint(Edit->Area().ScreenX() + 1, 110));
  EXPECT_EQ(Edit->Area().Line(Edit->GetCaretLine()), Edit->Area().Line(1));
  // Right of a line ending in a break: before the break.
  QTest::mouseClick(Edit.get(), Qt::LeftButton, {}, QPoint(250, ClientPointOf(0, false).y()));
  // Position 5 is the end of "ab cd", before the break. Position 6 would already be the start of
  // the next line.
  EXPECT_EQ(Edit->GetCaretPos(), 5);
  QTest::mouseDClick(Edit.get(), Qt::LeftButton, {}, ClientPointOf(0, true));
  EXPECT_EQ(Edit->GetSelText(), u"ab");
  // Dragging selects.
  QTest::mousePress(Edit.get(), Qt::LeftButton, {}, ClientPointOf(3, false));
  // The move names no button of its own but lists the left one as held, which is what makes it a
  // drag and not a plain hover.
  QMouseEvent Move(QEvent::MouseMove, ClientPointOf(4, true), Edit->mapToGlobal(ClientPointOf(4, true)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(Edit.get(), &Move);
  QTest::mouseRelease(Edit.get(), Qt::LeftButton, {}, ClientPointOf(4, true));
  // The press in the left half of unit 3 anchors at 3, and the move to the right half of unit 4
  // ends at 5, which gives "cd".
  EXPECT_EQ(Edit->GetSelText(), u"cd");
}

TEST_F(WideEdit, ClicksOnRightToLeftText) {
  // In a Hebrew word the left half of a letter lies after it.
  Start(u"\u05D0\u05D1\u05D2", 0);
  // The word's first letter stands at its right end. Its left half therefore means "after the
  // letter", position 1, and its right half means position 0.
  QTest::mouseClick(Edit.get(), Qt::LeftButton, {}, ClientPointOf(0, false));
  EXPECT_EQ(Edit->GetCaretPos(), 1);
  QTest::mouseClick(Edit.get(), Qt::LeftButton, {}, ClientPointOf(0, true));
  EXPECT_EQ(Edit->GetCaretPos(), 0);
  // The caret after a right-to-left letter stands at its left edge.
  Edit->SetCaret(1, false);
  EXPECT_EQ(Edit->GetCaretX(), Edit->Area().Char(0)->Left);
  // Clicks never part a letter from its mark.
  Start(u"e\u0301x", 0);
  QTest::mouseClick(Edit.get(), Qt::LeftButton, {}, ClientPointOf(0, true));
  // The letter and its accent are units 0 and 1 but a single stop for the caret, so a click on the
  // right half goes to 2 and not to 1.
  EXPECT_EQ(Edit->GetCaretPos(), 2);
}

TEST_F(WideEdit, ContextMenuFollowsTheState) {
  WideClipboard().Provider = DefaultProvider();
  QGuiApplication::clipboard()->setText(QStringLiteral("x"));
  Start(u"abc", 0);
  Edit->ShowContextMenu(5, 5);
  // Reads the menu afresh on each call, as pairs of text and enabled state. Separators become "-"
  // with true, so the comparison checks the order and grouping of the entries too.
  auto Enabled = [this] {
    std::vector<std::pair<std::string, bool>> Items;
    for (QAction* Action : Edit->ContextMenu()->actions())
      Items.emplace_back(Action->isSeparator() ? "-" : Action->text().toStdString(), Action->isSeparator() || Action->isEnabled());
    return Items;
  };
  using TItems = std::vector<std::pair<std::string, bool>>;
  // Nothing has been edited or selected yet, so only Paste, thanks to the "x" on the clipboard,
  // and Select All can be used.
  EXPECT_EQ(Enabled(), (TItems{{"Undo", false}, {"-", true}, {"Cut", false}, {"Copy", false}, {"Paste", true},
                               {"Delete", false}, {"-", true}, {"Select All", true}}));
  Edit->SetSelection(0, 2);
  Type("z");
  // Typing the z used up the first selection but left a step to undo. Cut, Copy and Delete need a
  // new selection before the menu is shown again.
  Edit->SetSelection(0, 1);
  Edit->ShowContextMenu(5, 5);
  EXPECT_EQ(Enabled(), (TItems{{"Undo", true}, {"-", true}, {"Cut", true}, {"Copy", true}, {"Paste", true},
                               {"Delete", true}, {"-", true}, {"Select All", true}}));
  // ShowContextMenu returns while the menu is still open, so the test closes it itself.
  Edit->ContextMenu()->close();
}

}  // namespace
}  // namespace ql
