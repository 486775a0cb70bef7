// Cells edited in the viewer as a translator edits them: Arabic and Hebrew right to left with the
// caret where a reader expects it, a colour and a font translation through their dialogs (the
// dialogs driven as a user drives them), and the cell menu's memory translation of the selected
// rows from a memory filled from a po2tmx file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QLabel>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <utility>
#include <memory>
#include <string_view>

#include "Utils/qlviewer/tests/viewer_test_support.h"
#include "core/fonts.h"
#include "core/ui/widgets/wide_layout.h"
#include "document/document.h"
#include "document/fields.h"
#include "document/links.h"
#include "document/nodes.h"
#include "document/rows.h"
#include "document/ui/field_dialogs.h"
#include "document/undo.h"
#include "tm/translation_memories.h"
#include "views/ui/cell_edit.h"
#include "views/ui/document_view.h"
#include "views/grid_search_params.h"
#include "views/ui/grid_search.h"
#include "views/ui/tests/pdf_text.h"

namespace ql::viewertest {
namespace {

// Three languages, two written right to left; a text, a colour and two font rows (one translated
// into a family that is not installed), and rows the po2tmx memory knows.
constexpr char CellProject[] = R"(<?xml version="1.0" encoding="utf-8"?>
<document name="All" class="TDocument" version="6.2.21">
  <lang id="ar_SA"/>
  <lang id="he_IL"/>
  <lang id="de"/>
  <target name="strings.txt" class="TKeyTarget" status="0" filename="strings.txt">
    <row name="OPEN" status="0">
      <native>Open the file</native>
      <lang id="ar_SA" status="3">فتح الملف</lang>
      <lang id="he_IL" status="3">פתח את הקובץ</lang>
      <lang id="de" status="3">Datei öffnen</lang>
    </row>
    <row name="BACK" class="TColorLink" status="0">clRed</row>
    <row name="FONT" class="TFontLink" status="0">Arial,10,clBlack</row>
    <row name="TITLE" class="TFontLink" status="0">
      <native>Arial,10,clBlack</native>
      <lang id="de" status="3">Tahoma,8,clRed,style=Bold</lang>
    </row>
    <row name="DOCS" status="0">Documents</row>
    <row name="MUSIC" status="0">Music</row>
    <row name="PICS" status="0">Pictures</row>
    <row name="TMPL" status="0">Templates</row>
  </target>
</document>
)";

constexpr int Arabic = 0, Hebrew = 1, German = 2;

class ViewerCellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Folder = TestFolder();
    Viewer = std::make_unique<TTestViewer>();
    Viewer->resize(1000, 600);
    Viewer->show();
    const std::filesystem::path Path = Folder / "cells.qpr";
    WriteBytes(Path, CellProject);
    ASSERT_TRUE(Viewer->OpenProject(Path));
    Grid().OnError = [this](const WideString& Message) { Errors.push_back(Message); };
  }
  void TearDown() override {
    Viewer.reset();
    testfiles::RemoveTestFolder(Folder);
  }

  TNodeGrid& Grid() { return *Viewer->GetView()->GetNodeGrid(); }
  TDocument& Document() { return *Viewer->GetDocument(); }
  int RowOf(const char16_t* Name) {
    for (int I = 0; I < Grid().GetRowCount(); ++I)
      if (Grid().GetRow(I)->GetRow()->GetLink()->GetName() == Name) return I;
    return -1;
  }
  // The translation column of the language current, on the named row.
  void GoTo(int Language, const char16_t* Row) {
    Document().SwitchLanguage(Language);
    ASSERT_TRUE(Grid().SelectColumnKind(ckTranslation));
    Grid().SetCurrentRow(RowOf(Row));
    ASSERT_GE(Grid().GetCurrentRowIndex(), 0);
  }
  TField* CellField() { return Grid().GetCellField(*Grid().GetCurrentGridCol(), *Grid().GetCurrentGridRow()); }
  WideString CellText() { return Grid().GetCellText(*Grid().GetCurrentGridCol(), *Grid().GetCurrentGridRow()); }
  static void Press(QWidget& To, int Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier, const QString& Text = {}) {
    QKeyEvent Event(QEvent::KeyPress, Key, Modifiers, Text);
    QCoreApplication::sendEvent(&To, &Event);
  }
  QPoint CellCenter(int Col, int Row) {
    TGridCol& C = *Grid().GetCol(Col);
    TGridRow& R = *Grid().GetRow(Row);
    const QRect Client = Grid().ClientRect();
    return {Client.left() + Grid().ColScreenLeft(C) + C.GetWidth() / 2,
            Client.top() + Grid().GetRowTop(Row) + Grid().GetRowHeight(R) / 2};
  }
  static QAction* FindAction(QMenu& Menu, const char* Name) {
    for (QAction* Action : Menu.actions()) {
      if (Action->objectName() == QLatin1String(Name)) return Action;
      if (Action->menu())
        if (QAction* Inner = FindAction(*Action->menu(), Name)) return Inner;
    }
    return nullptr;
  }
  // Answers the modal dialog that the next command opens, as a user would, once it shows.
  // A dialog the answer leaves open (a failed expectation) is cancelled, so no test waits.
  static void WhenDialogShows(std::function<void(QWidget& Dialog)> Answer) {
    QTimer::singleShot(0, [Answer = std::move(Answer)] {
      auto* Dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!Dialog) {
        ADD_FAILURE() << "no dialog";
        return;
      }
      Answer(*Dialog);
      if (Dialog->isVisible()) Dialog->reject();
    });
  }
  static void ClickButton(QWidget& Dialog, QDialogButtonBox::StandardButton Which) {
    for (QDialogButtonBox* Box : Dialog.findChildren<QDialogButtonBox*>())
      if (QPushButton* Button = Box->button(Which); Button && Button->isVisible()) {
        QTest::mouseClick(Button, Qt::LeftButton);
        return;
      }
    ADD_FAILURE() << "no such button";
    static_cast<QDialog&>(Dialog).reject();
  }
  // Clicks the entry of the list view that shows Text.
  static bool ClickListEntry(QWidget& Dialog, const QString& Text) {
    for (QListView* List : Dialog.findChildren<QListView*>()) {
      const QModelIndexList Found = List->model()->match(List->model()->index(0, 0), Qt::DisplayRole, Text, 1,
                                                         Qt::MatchExactly);
      if (Found.isEmpty()) continue;
      List->scrollTo(Found.front());
      QTest::mouseClick(List->viewport(), Qt::LeftButton, Qt::NoModifier, List->visualRect(Found.front()).center());
      return true;
    }
    return false;
  }

  std::filesystem::path Folder;
  std::unique_ptr<TTestViewer> Viewer;
  std::vector<WideString> Errors;
};

// The leftmost and rightmost columns of dark pixels in the widget's picture; -1 without any.
std::pair<int, int> InkColumns(QWidget& Widget) {
  const QImage Image = Widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
  int Left = -1, Right = -1;
  for (int X = 0; X < Image.width(); ++X)
    for (int Y = 0; Y < Image.height(); ++Y)
      if (qGray(Image.pixel(X, Y)) < 100) {
        if (Left < 0) Left = X;
        Right = X;
        break;
      }
  return {Left, Right};
}

TEST_F(ViewerCellTest, ArabicAndHebrewCellsAreEditedRightToLeft) {
  const struct {
    const char* Name;
    int Language;
    uint32_t CodePage;
    bool RightToLeft;
    const char16_t* Typed;
  } Cases[] = {
      {"Arabic", Arabic, 1256, true, u"\u0628"},
      {"Hebrew", Hebrew, 1255, true, u"\u05E9"},
      {"GermanStaysLeftToRight", German, 1252, false, u"x"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    GoTo(Case.Language, u"OPEN");
    // Room for the text on one line.
    Grid().SetColumnWidth(*Grid().GetCurrentGridCol(), 320);
    TGridRow& Open = *Grid().GetCurrentGridRow();
    const WideString Before = CellText();
    Press(Grid(), Qt::Key_F2);
    ASSERT_TRUE(Grid().IsEditing());
    TCellEdit& Edit = Grid().GetCellEdit();
    QApplication::processEvents();
    EXPECT_EQ(Edit.Language().IsRightToLeft(), Case.RightToLeft);
    EXPECT_EQ(Edit.Language().CodePage, Case.CodePage);
    EXPECT_EQ(Edit.Area().GetAlignment(),
              Case.RightToLeft ? TWideAlignment::taRightJustify : TWideAlignment::taLeftJustify);
    EXPECT_TRUE(Edit.Area().GetShowHidden()) << "the grid shows hidden characters by default";
    ASSERT_EQ(Edit.Area().LineCount(), 1);
    const TWideLine& Line = *Edit.Area().Line(0);
    // The text stands against the edge it starts from; the caret, after its last letter, at the
    // other end.
    if (Case.RightToLeft) {
      EXPECT_NEAR(Line.Right(), Edit.Area().GetWidth(), 1);
      EXPECT_EQ(Edit.GetCaretX(), Line.Left);
    } else {
      EXPECT_EQ(Line.Left, 0);
      EXPECT_EQ(Edit.GetCaretX(), Line.Right());
    }
    const auto [InkLeft, InkRight] = InkColumns(Edit);
    ASSERT_GE(InkLeft, 0);
    if (Case.RightToLeft) EXPECT_GT(InkLeft, Edit.width() / 3) << "drawn at the right";
    else EXPECT_LT(InkRight, Edit.width() * 2 / 3) << "drawn at the left";

    // A letter typed at the end goes where the reading goes on, and the caret follows it.
    Press(Edit, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf16(Case.Typed));
    const TWideChar& Typed = *Edit.Area().Char(Edit.Area().CharCount() - 1);
    const TWideLine& After = *Edit.Area().Line(0);
    if (Case.RightToLeft) {
      EXPECT_EQ(Typed.Left, After.Left) << "the new letter is the leftmost";
      EXPECT_EQ(Edit.GetCaretX(), Typed.Left);
    } else {
      EXPECT_EQ(Typed.Right(), After.Right());
      EXPECT_EQ(Edit.GetCaretX(), Typed.Right());
    }
    // Home goes to where the text begins for its reader.
    Press(Edit, Qt::Key_Home);
    EXPECT_EQ(Edit.GetCaretPos(), 0);
    EXPECT_EQ(Edit.GetCaretX(), Case.RightToLeft ? After.Right() : After.Left);
    Press(Edit, Qt::Key_Return);
    EXPECT_FALSE(Grid().IsEditing());
    EXPECT_EQ(Grid().GetCellText(*Grid().GetCurrentGridCol(), Open), Before + Case.Typed);
  }
  // Without "showhidden" the editor shows no marks for blanks.
  Grid().Flags.Exclude(gfShowHidden);
  GoTo(Hebrew, u"OPEN");
  Press(Grid(), Qt::Key_F2);
  EXPECT_FALSE(Grid().GetCellEdit().Area().GetShowHidden());
  Press(Grid().GetCellEdit(), Qt::Key_Escape);
  EXPECT_TRUE(Errors.empty());
}

TEST_F(ViewerCellTest, AColourTranslationThroughTheColourDialog) {
  GoTo(German, u"BACK");
  TField* Value = CellField();
  ASSERT_NE(Value, nullptr);
  ASSERT_TRUE(Value->IsNull());
  QMenu* Menu = Grid().BuildCellMenu(Grid().GetCurrentColIndex(), Grid().GetCurrentRowIndex());
  QAction* Edit = FindAction(*Menu, "GridCellEdit");
  ASSERT_NE(Edit, nullptr);
  ASSERT_TRUE(Edit->isEnabled());
  TUndoStack& Stack = Document().GetUndoStack();
  const int Events = Stack.GetCount();

  // Cancel: nothing changes. The dialog starts from the native's colour while there is no
  // translation.
  QColor Preset;
  WhenDialogShows([&](QWidget& Dialog) {
    auto* Colors = qobject_cast<QColorDialog*>(&Dialog);
    ASSERT_NE(Colors, nullptr);
    Preset = Colors->currentColor();
    ClickButton(Dialog, QDialogButtonBox::Cancel);
  });
  Edit->trigger();
  EXPECT_EQ(Preset, QColor(255, 0, 0));
  EXPECT_TRUE(Value->IsNull());
  EXPECT_EQ(Stack.GetCount(), Events);

  // Blue typed into the dialog's HTML field and OK.
  WhenDialogShows([](QWidget& Dialog) {
    QLineEdit* Html = nullptr;
    for (QLineEdit* Line : Dialog.findChildren<QLineEdit*>())
      if (Line->text().startsWith(QLatin1Char('#'))) Html = Line;
    ASSERT_NE(Html, nullptr);
    Html->selectAll();
    QTest::keyClicks(Html, QStringLiteral("#0000ff"));
    ClickButton(Dialog, QDialogButtonBox::Ok);
  });
  Edit->trigger();
  EXPECT_EQ(WideToUtf8(CellText()), "clBlue");
  EXPECT_EQ(Value->GetAsColor(), clBlue);
  EXPECT_EQ(Grid().GetCurrentGridRow()->GetCurrentTranslation()->GetStatus(), tsTranslated);
  ASSERT_EQ(Stack.GetCount(), Events + 1);
  Stack.Undo();
  EXPECT_TRUE(Value->IsNull());
  Stack.Redo();
  EXPECT_EQ(Value->GetAsColor(), clBlue);
  EXPECT_TRUE(Errors.empty());
}

TEST_F(ViewerCellTest, AFontTranslationThroughTheFontDialog) {
  GoTo(German, u"FONT");
  TField* Value = CellField();
  ASSERT_NE(Value, nullptr);
  ASSERT_TRUE(Value->IsNull());
  EXPECT_TRUE(Grid().GetCellEditFlags(*Grid().GetCurrentGridCol(), *Grid().GetCurrentGridRow()) & eoDialog);
  TUndoStack& Stack = Document().GetUndoStack();
  const int Events = Stack.GetCount();
  double PresetSize = 0;
  QString PresetColor;
  WhenDialogShows([&](QWidget& Dialog) {
    auto* Fonts = dynamic_cast<TFontColorDialog*>(&Dialog);
    ASSERT_NE(Fonts, nullptr);
    PresetSize = Fonts->FontDialog().currentFont().pointSizeF();
    PresetColor = Fonts->ColorList().currentText();
    // Another family, size 14, bold, red.
    ASSERT_TRUE(ClickListEntry(Dialog, QStringLiteral("DejaVu Serif")));
    ASSERT_TRUE(ClickListEntry(Dialog, QStringLiteral("Bold")));
    for (QLineEdit* Line : Dialog.findChildren<QLineEdit*>())
      if (Line->text() == QLatin1String("10")) {
        Line->selectAll();
        QTest::keyClicks(Line, QStringLiteral("14"));
      }
    QComboBox& Colors = Fonts->ColorList();
    for (int I = 0; I < Colors.count() && Colors.currentText() != QLatin1String("clRed"); ++I)
      QTest::keyClick(&Colors, Qt::Key_Down);
    ClickButton(Dialog, QDialogButtonBox::Ok);
  });
  Press(Grid(), Qt::Key_E, Qt::ControlModifier);
  EXPECT_EQ(PresetSize, 10) << "the native's font while there is no translation";
  EXPECT_EQ(PresetColor.toStdString(), "clBlack");
  ASSERT_FALSE(Value->IsNull());
  const TValueFont& Font = *Value->GetAsFont();
  EXPECT_EQ(WideToUtf8(Font.GetName()), "DejaVu Serif");
  EXPECT_EQ(Font.GetSize(), 14);
  EXPECT_EQ(Font.GetColor(), clRed);
  EXPECT_TRUE(Font.GetStyle().Contains(fsBold));
  const WideString Shown = CellText();
  EXPECT_EQ(Shown, u"(" + Value->GetText() + u")");
  ASSERT_EQ(Stack.GetCount(), Events + 1);
  Stack.Undo();
  EXPECT_TRUE(Value->IsNull());
  // The shown text puts back the same font.
  Stack.Redo();
  EXPECT_EQ(CellText(), Shown);
  EXPECT_EQ(WideToUtf8(Value->GetAsFont()->GetName()), "DejaVu Serif");
  EXPECT_TRUE(Errors.empty());
}

// The dialog stands an installed family (and its styles) in for one that is not installed: OK
// takes only what the user changed, so the rest of the font stays exactly.
TEST_F(ViewerCellTest, TheFontDialogKeepsWhatTheUserDidNotChange) {
  ASSERT_TRUE(QFontDatabase::families().filter(QStringLiteral("Verdana")).isEmpty())
      << "the fixture's font is installed";
  const struct {
    const char* Name;
    std::function<void(TFontColorDialog&)> Change;
    const char* Expected;
  } Cases[] = {
      {"OkUnchanged", [](TFontColorDialog&) {}, "Verdana,8,clRed,style=Bold"},
      {"SizeOnly",
       [](TFontColorDialog& Dialog) {
         for (QLineEdit* Line : Dialog.findChildren<QLineEdit*>())
           if (Line->text() == QLatin1String("8")) {
             Line->selectAll();
             QTest::keyClicks(Line, QStringLiteral("12"));
           }
       },
       "Verdana,12,clRed,style=Bold"},
      {"ColourOnly",
       [](TFontColorDialog& Dialog) {
         QComboBox& Colors = Dialog.ColorList();
         Colors.setCurrentIndex(Colors.findText(QStringLiteral("clBlue")));
       },
       "Verdana,8,clBlue,style=Bold"},
      {"FamilyOnly", [](TFontColorDialog& Dialog) { ASSERT_TRUE(ClickListEntry(Dialog, QStringLiteral("DejaVu Serif"))); },
       "DejaVu Serif,8,clRed,style=Bold"},
  };
  TUndoStack& Stack = Document().GetUndoStack();
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    GoTo(German, u"TITLE");
    TField* Value = CellField();
    ASSERT_NE(Value, nullptr);
    Value->SetText(u"Verdana,8,clRed,style=Bold");
    const int Events = Stack.GetCount();
    WhenDialogShows([&](QWidget& Dialog) {
      auto* Fonts = dynamic_cast<TFontColorDialog*>(&Dialog);
      ASSERT_NE(Fonts, nullptr);
      Case.Change(*Fonts);
      ClickButton(Dialog, QDialogButtonBox::Ok);
    });
    Press(Grid(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(WideToUtf8(Value->GetText()), Case.Expected);
    EXPECT_EQ(Stack.GetCount(), Events + (std::string_view(Case.Name) == "OkUnchanged" ? 0 : 1));
  }
  EXPECT_TRUE(Errors.empty());
}

// The dialog opens on the value's family, size and styles; a family that is not installed shows
// by its name (the styles and size on the family that stands in for it), and OK keeps the value.
TEST_F(ViewerCellTest, TheFontDialogShowsTheValuesFamilySizeAndStyles) {
  const struct {
    const char* Value;
    const char* Family;
    const char* Style;  // the names a family may give it, "|" between them
    const char* Size;
    bool Underline, StrikeOut;
  } Cases[] = {
      {"Tahoma,8,clRed,style=Bold", "Tahoma", "Bold", "8", false, false},
      {"Verdana,11,clRed,style=Italic,Underline", "Verdana", "Italic|Oblique", "11", true, false},
      {"Courier New,9,style=Bold,Italic,StrikeOut", "Courier New", "Bold Italic|Bold Oblique", "9", false, true},
      {"DejaVu Serif,9,clBlue,style=Bold,Italic", "DejaVu Serif", "Bold Italic", "9", false, false},
      {"Liberation Sans,12", "Liberation Sans", "Regular|Book|Normal", "12", false, false},
      // The Windows dialogs' font, whose face the installed family stands in for, upright.
      {"MS Shell Dlg,8", "MS Shell Dlg", "Regular|Book|Normal", "8", false, false},
  };
  TUndoStack& Stack = Document().GetUndoStack();
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Value);
    GoTo(German, u"TITLE");
    TField* Value = CellField();
    ASSERT_NE(Value, nullptr);
    Value->SetText(Utf8ToWide(Case.Value));
    const int Events = Stack.GetCount();
    std::vector<std::string> Fields;
    bool Underline = !Case.Underline, StrikeOut = !Case.StrikeOut, Bold = false, Italic = false;
    WhenDialogShows([&](QWidget& Dialog) {
      auto* Fonts = dynamic_cast<TFontColorDialog*>(&Dialog);
      ASSERT_NE(Fonts, nullptr);
      // Family, style and size, as the dialog's fields show them.
      for (QLineEdit* Line : Fonts->FontDialog().findChildren<QLineEdit*>())
        if (Line->isReadOnly() || Line->validator()) Fields.push_back(Line->text().toStdString());
      for (QCheckBox* Box : Fonts->FontDialog().findChildren<QCheckBox*>()) {
        if (Box->text().remove(QLatin1Char('&')) == QLatin1String("Underline")) Underline = Box->isChecked();
        if (Box->text().remove(QLatin1Char('&')) == QLatin1String("Strikeout")) StrikeOut = Box->isChecked();
      }
      Bold = Fonts->FontDialog().currentFont().bold();
      Italic = Fonts->FontDialog().currentFont().italic();
      ClickButton(Dialog, QDialogButtonBox::Ok);
    });
    Press(Grid(), Qt::Key_E, Qt::ControlModifier);
    ASSERT_EQ(Fields.size(), 3u);
    EXPECT_EQ(Fields[0], Case.Family);
    EXPECT_TRUE(QString::fromUtf8(Case.Style).split(QLatin1Char('|')).contains(QString::fromStdString(Fields[1])))
        << Fields[1];
    EXPECT_EQ(Fields[2], Case.Size);
    EXPECT_EQ(Underline, Case.Underline);
    EXPECT_EQ(StrikeOut, Case.StrikeOut);
    EXPECT_EQ(Bold, std::string_view(Case.Style).find("Bold") != std::string_view::npos) << "the sample's font";
    EXPECT_EQ(Italic, std::string_view(Case.Style).find("Italic") != std::string_view::npos) << "the sample's font";
    EXPECT_EQ(WideToUtf8(Value->GetText()), Case.Value) << "OK keeps the value";
    EXPECT_EQ(Stack.GetCount(), Events);
  }
  EXPECT_TRUE(Errors.empty());
}

// The font dialog's list that holds Entry (its family, style or size list).
QListView* FontList(TFontColorDialog& Dialog, const QString& Entry) {
  for (QListView* List : Dialog.FontDialog().findChildren<QListView*>())
    if (!List->model()->match(List->model()->index(0, 0), Qt::DisplayRole, Entry, 1, Qt::MatchExactly).isEmpty())
      return List;
  return nullptr;
}

// The dark pixels of the sample text the dialog shows.
int SampleInk(TFontColorDialog& Dialog) {
  int Ink = 0;
  for (QLineEdit* Line : Dialog.FontDialog().findChildren<QLineEdit*>()) {
    if (!qobject_cast<QGroupBox*>(Line->parentWidget()) || !Line->isVisibleTo(&Dialog)) continue;
    const QImage Image = Line->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int Y = 0; Y < Image.height(); ++Y)
      for (int X = 0; X < Image.width(); ++X) Ink += qGray(Image.pixel(X, Y)) < 128;
  }
  return Ink;
}

// Escape in the font dialog's style or size list, after a click there, closes the whole dialog
// and changes nothing (Qt's part of the dialog would close alone, leaving the colour, OK and
// Cancel, whose OK applied the click).
TEST_F(ViewerCellTest, EscapeInTheFontDialogsListsClosesItAndChangesNothing) {
  const struct {
    const char* Name;
    const char* Clicked;
  } Cases[] = {{"StyleList", "Regular"}, {"SizeList", "12"}};
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    GoTo(German, u"TITLE");
    TField* Value = CellField();
    ASSERT_NE(Value, nullptr);
    const WideString Before = Value->GetText();
    const int Events = Document().GetUndoStack().GetCount();
    bool Closed = false;
    WhenDialogShows([&](QWidget& Dialog) {
      auto& Fonts = dynamic_cast<TFontColorDialog&>(Dialog);
      ASSERT_TRUE(ClickListEntry(Dialog, QString::fromUtf8(Case.Clicked)));
      QListView* List = FontList(Fonts, QString::fromUtf8(Case.Clicked));
      ASSERT_NE(List, nullptr);
      List->setFocus();
      QTest::keyClick(List, Qt::Key_Escape);
      Closed = !Dialog.isVisible();
    });
    Press(Grid(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_TRUE(Closed) << "the dialog closed whole";
    EXPECT_EQ(Value->GetText(), Before);
    EXPECT_EQ(Document().GetUndoStack().GetCount(), Events);
  }
  EXPECT_TRUE(Errors.empty());
}

// The sample shows the style chosen: Bold for Tahoma (the dialogs' face) draws it bold, Regular
// upright and thin again.
TEST_F(ViewerCellTest, TheFontDialogsSampleShowsTheStyleChosen) {
  GoTo(German, u"TITLE");
  CellField()->SetText(u"Tahoma,8,clBlack");
  int Regular = 0, Bold = 0, RegularAgain = 0;
  WhenDialogShows([&](QWidget& Dialog) {
    auto& Fonts = dynamic_cast<TFontColorDialog&>(Dialog);
    QApplication::processEvents();
    Regular = SampleInk(Fonts);
    ASSERT_TRUE(ClickListEntry(Dialog, QStringLiteral("Bold")));
    QApplication::processEvents();
    Bold = SampleInk(Fonts);
    EXPECT_TRUE(Fonts.FontDialog().currentFont().bold());
    ASSERT_TRUE(ClickListEntry(Dialog, QStringLiteral("Regular")) || ClickListEntry(Dialog, QStringLiteral("Normal")));
    QApplication::processEvents();
    RegularAgain = SampleInk(Fonts);
    static_cast<QDialog&>(Dialog).reject();
  });
  Press(Grid(), Qt::Key_E, Qt::ControlModifier);
  ASSERT_GT(Regular, 0);
  EXPECT_GT(Bold, Regular * 5 / 4) << "Regular " << Regular << ", Bold " << Bold;
  EXPECT_EQ(RegularAgain, Regular);
  EXPECT_TRUE(Errors.empty());
}

// A translation emptied, by typing it away in its cell or by a replacement with nothing, is no
// translation any more: "Not ready" (and no other status offered), saved without its status,
// counted untranslated in the status bar, and a stop of Go > Previous Row Not Yet Translated.
TEST_F(ViewerCellTest, AnEmptiedTranslationIsNotReady) {
  const std::filesystem::path Path = Folder / "cells.qpr";
  const struct {
    const char* Name;
    std::function<void()> Empty;
  } Ways[] = {
      {"TypedAway",
       [&] {
         Grid().setFocus();
         Press(Grid(), Qt::Key_F2);
         ASSERT_TRUE(Grid().IsEditing());
         Grid().GetCellEdit().SelectAll();
         Press(Grid().GetCellEdit(), Qt::Key_Backspace);
         Press(Grid().GetCellEdit(), Qt::Key_Return);
         ASSERT_FALSE(Grid().IsEditing());
       }},
      {"ReplacedByNothing",
       [&] {
         TGridSearchParams& Params = Grid().GetSearchParams();
         Params.FindText = u"Datei öffnen";
         Params.ReplaceText.clear();
         Params.Options = TSearchOptions{soWholeStringOnly, soReplaceAll};
         Params.Origin = soEntireScope;
         Grid().GetSearch().ShowMessage = [](const WideString&) {};
         EXPECT_EQ(Grid().GetSearch().Replace().Translations, 1);
       }},
  };
  for (const auto& Way : Ways) {
    SCOPED_TRACE(Way.Name);
    WriteBytes(Path, CellProject);
    ASSERT_TRUE(Viewer->OpenProject(Path));
    GoTo(German, u"OPEN");
    TTranslation& Open = *Grid().GetCurrentGridRow()->GetRow()->GetTranslation(German);
    ASSERT_EQ(Open.GetStatus(), tsTranslated);
    Way.Empty();
    EXPECT_TRUE(Open.GetValue()->IsNull());
    EXPECT_EQ(Open.GetStatus(), tsNotReady);
    // The cell menu offers no status for it; the status column's space gives it none.
    Grid().SetCurrentRow(RowOf(u"OPEN"));
    QMenu* Menu = Grid().BuildCellMenu(Grid().GetCurrentColIndex(), Grid().GetCurrentRowIndex());
    EXPECT_EQ(FindAction(*Menu, "GridCellStatus"), nullptr);
    Open.CycleStatus();
    EXPECT_EQ(Open.GetStatus(), tsNotReady);
    QTRY_COMPARE(Viewer->GetTranslatedStatus()->text(), QStringLiteral("Translated in German: 1 of 8"));
    // From the row after it, the previous row not yet translated is this one.
    GoTo(German, u"BACK");
    QMenu* Go = Viewer->GetGoMenu();
    emit Go->aboutToShow();
    for (QAction* Action : Go->actions())
      if (Action->text() == QLatin1String("Previous Row Not Yet Translated")) Action->trigger();
    EXPECT_EQ(Grid().GetCurrentRowIndex(), RowOf(u"OPEN"));
    ASSERT_TRUE(Viewer->SaveProject());
    const std::string Saved = ReadBytes(Path);
    const size_t Row = Saved.find("name=\"OPEN\"");
    ASSERT_NE(Row, std::string::npos);
    const std::string Written = Saved.substr(Row, Saved.find("</row>", Row) - Row);
    EXPECT_EQ(Written.find("lang id=\"de\""), std::string::npos) << Written;
    EXPECT_NE(Written.find("lang id=\"he_IL\" status=\"3\""), std::string::npos) << Written;
  }
  EXPECT_TRUE(Errors.empty());
}

// A translation a file gives without text, with the status "Translated" older saves kept for a
// cell they emptied, is "Not ready" and counted untranslated; Go > Next Row Not Yet Translated
// (Ctrl+PgDown) stops at it, and at one that keeps a status for its comment alone, as Next
// Untranslated Row (Ctrl+U) does.
TEST_F(ViewerCellTest, AnEmptyTranslationReadFromAFileIsNotReady) {
  const std::filesystem::path Path = Folder / "empty.qpr";
  WriteBytes(Path, R"(<?xml version="1.0" encoding="utf-8"?>
<document name="All" class="TDocument" version="6.2.21">
  <lang id="de"/>
  <target name="strings.txt" class="TKeyTarget" status="0" filename="strings.txt">
    <row name="A" status="0"><native>One</native><lang id="de" status="3">Eins</lang></row>
    <row name="B" status="0"><native>Two</native><lang id="de" status="3"></lang></row>
    <row name="C" status="0"><native>Three</native><lang id="de" status="4">Drei</lang></row>
    <row name="D" status="0"><native>Four</native><lang id="de" comment="ask" status="4"/></row>
    <row name="E" status="0"><native>Five</native><lang id="de">Fünf</lang></row>
  </target>
</document>
)");
  ASSERT_TRUE(Viewer->OpenProject(Path));
  GoTo(0, u"A");
  const TTranslation& B = *Grid().GetRow(RowOf(u"B"))->GetRow()->GetTranslation(0);
  EXPECT_TRUE(B.GetValue()->IsNull());
  EXPECT_EQ(B.GetStatus(), tsNotReady);
  EXPECT_EQ(Grid().GetRow(RowOf(u"D"))->GetRow()->GetTranslation(0)->GetStatus(), tsQAed)
      << "a comment keeps its status";
  QTRY_COMPARE(Viewer->GetTranslatedStatus()->text(), QStringLiteral("Translated in German: 3 of 5"));
  Grid().GetSearch().ShowNotice = [](const WideString&) {};
  std::vector<WideString> Said;
  Grid().GetSearch().ShowMessage = [&](const WideString& Message) { Said.push_back(Message); };
  QMenu* Go = Viewer->GetGoMenu();
  for (const char* Entry : {"Next Row &Not Yet Translated", "Next &Untranslated Row"}) {
    SCOPED_TRACE(Entry);
    emit Go->aboutToShow();
    QAction* Next = FindMenuEntry(*Go, {Entry});
    ASSERT_NE(Next, nullptr);
    std::vector<int> Stops;
    Grid().SetCurrentRow(RowOf(u"A"));
    for (int I = 0; I < 3; ++I) {
      Next->trigger();
      Stops.push_back(Grid().GetCurrentRowIndex());
    }
    EXPECT_EQ(Stops, (std::vector<int>{RowOf(u"B"), RowOf(u"D"), RowOf(u"B")}));
  }
  EXPECT_TRUE(Said.empty());
  emit Go->aboutToShow();
  EXPECT_EQ(FindMenuEntry(*Go, {"Next Row &Not Yet Translated"})->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_PageDown));
  EXPECT_TRUE(Errors.empty());
}

// File > Print to PDF: font values are printed in their own size, as tall as the grid's text for
// the same points, each inside its row.
TEST_F(ViewerCellTest, FontRowsArePrintedInTheirOwnSize) {
  if (!test::HavePdfToText()) GTEST_SKIP() << "poppler-utils (pdftotext) is not installed";
  GoTo(German, u"OPEN");
  Viewer->PdfAnswer = Folder / "cells.pdf";
  emit Viewer->GetFileMenu()->aboutToShow();
  for (QAction* Action : Viewer->GetFileMenu()->actions())
    if (Action->text() == QLatin1String("Print to P&DF...")) Action->trigger();
  ASSERT_TRUE(std::filesystem::exists(Folder / "cells.pdf"));
  // The top and bottom of each word's box, by its text (the first one of a text).
  std::map<std::string, std::pair<double, double>> Boxes;
  const std::string Words = test::PdfText(Folder / "cells.pdf", {"-bbox"});
  for (size_t At = Words.find("<word "); At != std::string::npos; At = Words.find("<word ", At + 1)) {
    const auto Number = [&](const char* Name) { return std::atof(Words.c_str() + Words.find(Name, At) + std::strlen(Name)); };
    const size_t Text = Words.find('>', At) + 1;
    Boxes.emplace(Words.substr(Text, Words.find('<', Text) - Text), std::pair(Number("yMin=\""), Number("yMax=\"")));
  }
  const auto Height = [&](const char* Word) { return Boxes[Word].second - Boxes[Word].first; };
  ASSERT_GT(Height("Documents"), 0) << Words;
  EXPECT_NEAR(Height("(Arial,10)") / Height("Documents"), 1.0, 0.15) << "Arial 10 as the grid's Arial 10";
  EXPECT_NEAR(Height("(Tahoma,8,clRed,style=Bold)") / Height("Documents"), 0.8, 0.15);
  EXPECT_NEAR(Boxes["(Arial,10)"].first, Boxes["FONT"].first, 1);
  EXPECT_GE(Boxes["(Tahoma,8,clRed,style=Bold)"].first, Boxes["TITLE"].first);
  EXPECT_LE(Boxes["(Tahoma,8,clRed,style=Bold)"].second, Boxes["DOCS"].first) << "inside the row of TITLE";
}

TEST_F(ViewerCellTest, TheCellMenuTranslatesTheSelectedRowsFromAPo2TmxMemory) {
  GoTo(German, u"DOCS");
  const int Col = Grid().GetCurrentColIndex();
  auto TranslateItem = [&] {
    return FindAction(*Grid().BuildCellMenu(Col, RowOf(u"PICS")), "GridCellTranslateUsingTranslationMemory");
  };
  // Without an active memory the command says so and changes nothing.
  TTranslationMemories& Memories = *GetTranslationMemories(*GlobalOptions());
  Memories.SetActiveIndex(-1);
  ASSERT_NE(TranslateItem(), nullptr);
  TranslateItem()->trigger();
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(WideToUtf8(Errors.front()).rfind("No translation memory is set up.", 0), 0u);
  Errors.clear();

  // Pairs that po2tmx wrote (tm/tests/data/tmx/make-xdg-user-dirs-de.sh); a second import adds
  // none.
  ImportIntoActiveMemory(QL_TMX_FIXTURES "/xdg-user-dirs-de.tmx");
  ASSERT_TRUE(Memories.GetActiveMemory()->IsOpen());
  // Two areas: Documents, and Pictures added with Ctrl; Music between them stays out.
  QTest::mouseClick(&Grid(), Qt::LeftButton, Qt::NoModifier, CellCenter(Col, RowOf(u"DOCS")));
  QTest::mouseClick(&Grid(), Qt::LeftButton, Qt::ControlModifier, CellCenter(Col, RowOf(u"PICS")));
  ASSERT_EQ(Grid().GetSelection().GetAddedAreas().size(), 1u);
  QAction* Translate = TranslateItem();
  ASSERT_NE(Translate, nullptr);
  ASSERT_TRUE(Translate->isEnabled());
  Translate->trigger();
  EXPECT_TRUE(Errors.empty());
  auto German = [this](const char16_t* Name) {
    const TField* Value = Grid().GetRow(RowOf(Name))->GetRow()->GetTranslation(2)->GetValue();
    return Value && !Value->IsNull() ? WideToUtf8(Value->GetText()) : std::string();
  };
  EXPECT_EQ(German(u"DOCS"), "Dokumente");
  EXPECT_EQ(German(u"PICS"), "Bilder");
  EXPECT_EQ(German(u"MUSIC"), "") << "not selected";
  EXPECT_EQ(German(u"TMPL"), "");
  EXPECT_EQ(Grid().GetRow(RowOf(u"PICS"))->GetRow()->GetTranslation(2)->GetStatus(), tsAutoTranslated);
  EXPECT_EQ(Grid().GetSelection().GetAddedAreas().size(), 1u) << "the selection stays";
}

}  // namespace
}  // namespace ql::viewertest
