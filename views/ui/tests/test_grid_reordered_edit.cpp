// Editing after the rows were sorted, filtered or the language switched: an edit translates the
// row's duplicates and refreshes the grid, and every command must still write the row it was
// started on, record it for undo and never touch a grid row that the refresh replaced. These
// tests also run under AddressSanitizer (scripts/asan-grid.sh).
#include <gtest/gtest.h>

#include <QKeyEvent>

#include <functional>
#include <string>

#include "core/ui/widgets/wide_clipboard.h"
#include "document/document.h"
#include "document/fields.h"
#include "document/links.h"
#include "document/rows.h"
#include "document/undo.h"
#include "views/ui/cell_edit.h"
#include "views/ui/tests/grid_fixture.h"

using namespace ql;
using namespace ql::gridtest;

namespace {

class ReorderedEditTest : public GridViewTest {
 public:
  void Press(QWidget& To, int Key, const QString& Text = {}) {
    QKeyEvent Event(QEvent::KeyPress, Key, Qt::NoModifier, Text);
    QCoreApplication::sendEvent(&To, &Event);
  }
  void Type(const char* Text) {
    for (const char* P = Text; *P; ++P) {
      QWidget& To = Grid().IsEditing() ? static_cast<QWidget&>(Grid().GetCellEdit()) : Grid();
      Press(To, Qt::Key_unknown, QString(QChar(*P)));
    }
  }
  int TranslationCol() {
    for (int C = 0; C < Grid().GetColCount(); ++C)
      if (Grid().GetCol(C)->GetKind() == ckTranslation && !Grid().GetCol(C)->IsReadOnly()) return C;
    return -1;
  }
  int GridRowOf(const char16_t* Name) {
    for (int R = 0; R < Grid().GetRowCount(); ++R)
      if (Grid().GetRow(R)->GetRow()->GetLink()->GetName() == Name) return R;
    return -1;
  }
  TRow* ProjectRow(const char16_t* Name) {
    TRow* Found = nullptr;
    std::function<void(TNode&)> Walk = [&](TNode& Node) {
      for (int I = 0; I < Node.GetRowCount(); ++I)
        if (Node.GetRow(I)->GetLink()->GetName() == Name) Found = Node.GetRow(I);
      for (int I = 0; I < Node.GetNodeCount(); ++I) Walk(*Node.GetNode(I));
    };
    Walk(Target());
    return Found;
  }
  // The current language's translation of a row, "~" for none.
  std::string Value(const char16_t* Name) {
    const TField* Field = ProjectRow(Name)->GetCurrentTranslationValue();
    return !Field || Field->IsNull() ? "~" : WideToUtf8(Field->GetText());
  }
  void GoTo(const char16_t* Name) {
    Grid().SetCurrentRow(GridRowOf(Name));
    Grid().SetCurrentCol(TranslationCol());
  }
};

// How the rows came to stand where they stand.
struct TReorder {
  const char* Name;
  std::function<void(TDocument&, TGrid&)> Apply;
};

// A command on the grid, started on row Ok1 (native "OK"; Ok3 has the same native and no
// translation, so writing Ok1 translates Ok3 too).
struct TCommand {
  const char* Name;
  std::function<void(ReorderedEditTest&, TGrid&)> Run;
  const char* Ok1;  // what Ok1 holds then
  bool Duplicates;  // Ok3 takes it too (a block is written in one document update: no)
};

TEST_F(ReorderedEditTest, CommandsWriteTheirRowAndUndoItAfterTheRowsMoved) {
  const TReorder Reorders[] = {
      {"Sorted", [](TDocument&, TGrid& G) { G.FindColumnOfKind(ckNative)->SetSort(csDescending); }},
      {"Filtered",
       [](TDocument&, TGrid& G) {
         G.GetFilter().NativeText = u"o";
         G.ReloadRows();
       }},
      {"LanguageSwitched", [](TDocument& D, TGrid&) { D.SelectLanguage(1); }},
  };
  const TCommand Commands[] = {
      {"TypingEndedByEnter",
       [](ReorderedEditTest& T, TGrid& G) {
         T.Type("Fine");
         T.Press(G.GetCellEdit(), Qt::Key_Return);
       },
       "Fine", true},
      {"TypingEndedByTheDocument",
       [](ReorderedEditTest& T, TGrid& G) {
         T.Type("Fine");
         G.GetDocument()->PostEdit();
       },
       "Fine", true},
      {"PasteOfOneText",
       [](ReorderedEditTest&, TGrid& G) {
         WideClipboard().Clear();
         WideClipboard().SetAsWideText(u"Fine");
         G.PasteSelection();
       },
       "Fine", true},
      {"PasteOfABlock",
       [](ReorderedEditTest&, TGrid& G) {
         WideClipboard().Clear();
         WideClipboard().SetAsWideText(u"Fine\r\n");
         G.PasteSelection();
       },
       "Fine", false},
      {"Clear", [](ReorderedEditTest&, TGrid& G) { G.ClearSelection(); }, "~", false},
  };
  for (const TReorder& Reorder : Reorders) {
    for (const TCommand& Command : Commands) {
      SCOPED_TRACE(std::string(Reorder.Name) + "/" + Command.Name);
      TGrid& G = Show();
      Reorder.Apply(*Document, G);
      if (std::string(Reorder.Name) == "LanguageSwitched") {
        // French has no translation for Ok1: give it one so that clearing shows.
        ProjectRow(u"Ok1")->GetTranslation(1)->CreateValue();
        ProjectRow(u"Ok1")->GetTranslation(1)->GetValue()->SetText(u"D'accord");
      }
      ASSERT_GE(GridRowOf(u"Ok1"), 0);
      GoTo(u"Ok1");
      const std::string Before = Value(u"Ok1");
      const int Events = Document->GetUndoStack().GetCount();
      Command.Run(*this, G);
      EXPECT_FALSE(G.IsEditing());
      EXPECT_EQ(Value(u"Ok1"), Command.Ok1);
      EXPECT_EQ(Value(u"Ok3"), Command.Duplicates ? Command.Ok1 : "~") << "the duplicate's translation";
      ASSERT_GT(Document->GetUndoStack().GetCount(), Events);
      // The row the command wrote still shows its value; every grid row answers for a live row.
      for (int R = 0; R < G.GetRowCount(); ++R) ASSERT_NE(G.GetRow(R)->GetRow()->GetLink(), nullptr);
      while (Document->GetUndoStack().GetCurrentIndex() >= Events) Document->GetUndoStack().Undo();
      EXPECT_EQ(Value(u"Ok1"), Before);
      EXPECT_EQ(Value(u"Ok3"), "~");
      while (Document->GetUndoStack().CanRedo()) Document->GetUndoStack().Redo();
      EXPECT_EQ(Value(u"Ok1"), Command.Ok1);
      EXPECT_EQ(Value(u"Ok3"), Command.Duplicates ? Command.Ok1 : "~");
    }
  }
}

// A reload asked for while an edit writes its cell (a document command refreshing the grid)
// waits until the edit has recorded itself; the grid then shows the rows anew.
TEST_F(ReorderedEditTest, AReloadDuringAnEditWaitsForTheEditToEnd) {
  TGrid& G = Show();
  G.FindColumnOfKind(ckNative)->SetSort(csAscending);
  GoTo(u"Title");
  const TRow* Title = ProjectRow(u"Title");
  // Every recorded change reloads the rows: the edit's own event among them, while it ends.
  Document->OnChange = [&](TQlObject*) {
    if (!G.IsEditing()) Document->ReloadGrid();
  };
  Type("Neu");
  Press(G.GetCellEdit(), Qt::Key_Return);
  Document->OnChange = nullptr;
  EXPECT_EQ(Value(u"Title"), "Neu");
  ASSERT_GE(GridRowOf(u"Title"), 0);
  EXPECT_EQ(G.GetRow(GridRowOf(u"Title"))->GetRow(), Title);
  EXPECT_EQ(WideToUtf8(Document->GetUndoStack().GetUndoCaption()), "Typing \"Neu\"");
}

}  // namespace
