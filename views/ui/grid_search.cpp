#include "views/ui/grid_search.h"

#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QStyle>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/format.h"
#include "core/ui/qt_text.h"
#include "document/document.h"
#include "document/fields.h"
#include "document/languages.h"
#include "document/rows.h"
#include "document/undo.h"
#include "views/ui/grid.h"
#include "views/ui/grid_search_dialog.h"
#include "views/views_strings.h"

namespace ql {

namespace {

// The cell's text as the grid shows it; plain texts are read in place.
WideStringView CellText(TGridCol& Col, TGridRow& Row, WideString& Buffer) {
  if (const TField* Field = Col.GetField(Row); Field && &Field->ClassType() == &TStringField::StaticClass())
    return FieldDisplayText(Field, Buffer);
  Buffer = Col.GetText(Row);
  return Buffer;
}

// The cells' texts as the grid shows them, for one run over the cells (whose node captions do not
// change meanwhile): plain texts are read in place, and a context path is built from its nodes'
// part, made once for the rows of a node.
class TCellTexts {
 public:
  WideStringView Of(TGridCol& Col, TGridRow& Row) {
    if (const TField* Field = Col.GetField(Row); Field && &Field->ClassType() == &TStringField::StaticClass())
      return FieldDisplayText(Field, FBuffer);
    if (&Col.ClassType() == &TContextCol::StaticClass()) {
      const TNode* GridNode = Col.GetGrid() ? Col.GetGrid()->GetNode() : nullptr;
      const TNode* Node = Row.GetRow()->GetNode();
      if (!FHasPath || Node != FPathNode || GridNode != FPathGridNode) {
        FPath = Row.GetContextNodePath(GridNode);
        FPathNode = Node;
        FPathGridNode = GridNode;
        FHasPath = true;
      }
      Row.ContextPathFrom(FPath, FBuffer);
      return FBuffer;
    }
    FBuffer = Col.GetText(Row);
    return FBuffer;
  }

 private:
  WideString FBuffer;
  bool FHasPath = false;
  const TNode* FPathNode = nullptr;
  const TNode* FPathGridNode = nullptr;
  WideString FPath;
};

bool Before(int RowA, int ColA, int RowB, int ColB) { return RowA < RowB || (RowA == RowB && ColA < ColB); }

// The width a title bar takes to show the window's whole title, as the window manager shows it
// (the application's name after it), beside the icon and the three buttons.
int TitleBarWidth(const QWidget& Window) {
  QString Title = Window.windowTitle();
  if (const QString Name = QGuiApplication::applicationDisplayName(); !Name.isEmpty() && !Title.endsWith(Name))
    Title += QStringLiteral(" \u2014 ") + Name;
  const int Button = Window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &Window);
  return Window.fontMetrics().horizontalAdvance(Title) + 5 * Button;
}

}  // namespace

bool TGridSearch::Walk(const std::vector<TGridCol*>& Cols, TPlace First, TPlace Last, bool Down,
                       const std::function<bool(TGridCol& Col, TGridRow& Row)>& Visit) {
  const int Rows = FGrid.GetRowCount();
  if (Cols.empty() || Rows == 0) return false;
  // The cells between the two places, whatever order they were given in.
  if (!Down) std::swap(First, Last);
  const int From = std::clamp(First.Row, 0, Rows - 1), To = std::clamp(Last.Row, 0, Rows - 1);
  const int N = static_cast<int>(Cols.size());
  for (int Step = 0; Step <= To - From; ++Step) {
    const int R = Down ? From + Step : To - Step;
    TGridRow& Row = *FGrid.GetRow(R);
    for (int K = 0; K < N; ++K) {
      TGridCol& Col = *Cols[static_cast<size_t>(Down ? K : N - 1 - K)];
      if (Before(R, Col.Index, First.Row, First.Col) || Before(Last.Row, Last.Col, R, Col.Index)) continue;
      if (Visit(Col, Row)) return true;
    }
  }
  return false;
}

std::vector<TGridCol*> TGridSearch::ScopeColumns(const TGridSearchParams& Params) const {
  std::vector<TGridCol*> Cols;
  if (Params.Scope == ssAllColumns) {
    for (int C = 0; C < FGrid.GetColCount(); ++C) Cols.push_back(FGrid.GetCol(C));
  } else if (TGridCol* Current = FGrid.GetCurrentGridCol()) {
    Cols.push_back(Current);
  }
  return Cols;
}

void TGridSearch::Message(const WideString& Text) {
  if (ShowMessage) ShowMessage(Text);
  else QMessageBox::information(FGrid.window(), QString(), ToQString(Text));
}

TReplaceAnswer TGridSearch::Ask(const WideString& Question) {
  if (AskReplace) return AskReplace(Question);
  switch (QMessageBox::question(FGrid.window(), QString(), ToQString(Question),
                                QMessageBox::Yes | QMessageBox::No | QMessageBox::YesToAll | QMessageBox::Cancel)) {
    case QMessageBox::Yes: return TReplaceAnswer::Yes;
    case QMessageBox::No: return TReplaceAnswer::No;
    case QMessageBox::YesToAll: return TReplaceAnswer::All;
    default: return TReplaceAnswer::Cancel;
  }
}

void TGridSearch::Notice(const WideString& Text) {
  if (ShowNotice) ShowNotice(Text);
}

void TGridSearch::MoveTo(int Row, int Col) {
  FGrid.SetCurrentRow(Row);
  FGrid.SetCurrentCol(Col);
  // Only the cell found stays selected.
  FGrid.GetSelection().Reset();
}

WideString TGridSearch::LanguageName() const {
  const TDocument* Document = FGrid.GetDocument();
  const TLanguage* Language = Document ? Document->GetCurrentLanguage() : nullptr;
  return Language ? Language->LocalizedName : WideString();
}

bool TGridSearch::Find(TSearchDirection Direction, bool FromCursor) {
  if (!FGrid.GetDocument()) return false;
  // A notice of an earlier move says nothing of this one.
  Notice({});
  FGrid.FinishEdit(false);
  const TGridSearchParams& Params = FGrid.GetSearchParams();
  if (Params.FindText.empty()) return false;
  const TGridTextMatcher Matcher(Params.FindText, Params.Options);
  const std::vector<TGridCol*> Cols = ScopeColumns(Params);
  const bool Down = Direction == sdDown;
  int FoundRow = -1, FoundCol = -1;
  TCellTexts Texts;
  const auto Visit = [&](TGridCol& Col, TGridRow& Row) {
    if (!Matcher.Matches(Texts.Of(Col, Row))) return false;
    FoundRow = Row.Index;
    FoundCol = Col.Index;
    return true;
  };
  const TPlace Cursor{FGrid.GetCurrentRowIndex(), FGrid.GetCurrentColIndex()};
  bool Wrapped = false;
  if (!FromCursor || Cursor.Row < 0) {
    Walk(Cols, Down ? Start : End, Down ? End : Start, Down, Visit);
  } else {
    const TPlace Next{Cursor.Row, Down ? Cursor.Col + 1 : Cursor.Col - 1};
    if (!Walk(Cols, Next, Down ? End : Start, Down, Visit))
      Wrapped = Walk(Cols, Down ? Start : End, Cursor, Down, Visit);
  }
  if (FoundRow < 0) {
    Message(Format(res::SGridSearchNotFound, {Params.FindText}));
    return false;
  }
  MoveTo(FoundRow, FoundCol);
  if (Wrapped) Notice(Down ? res::SGridWrappedDown : res::SGridWrappedUp);
  return true;
}

TReplaceCount TGridSearch::Replace() {
  TReplaceCount Count;
  TDocument* Document = FGrid.GetDocument();
  if (!Document) return Count;
  // A notice of an earlier move says nothing of this one.
  Notice({});
  FGrid.FinishEdit(false);
  const TGridSearchParams& Params = FGrid.GetSearchParams();
  if (Params.FindText.empty()) return Count;
  std::vector<TGridCol*> Cols = ScopeColumns(Params);
  std::erase_if(Cols, [](const TGridCol* Col) { return Col->GetKind() != ckTranslation || Col->IsReadOnly(); });
  if (Cols.empty()) {
    Message(res::SGridReplaceNoColumn);
    return Count;
  }
  const TGridTextMatcher Matcher(Params.FindText, Params.Options);
  const bool Down = Params.Direction == sdDown;
  bool All = Params.Options.Contains(soReplaceAll);
  bool Prompt = Params.Options.Contains(soPromptOnReplace);
  bool Matched = false;
  auto Event = std::make_unique<TTranslationsEvent>(WideString());
  WideString Buffer;
  const TPlace Cursor{FGrid.GetCurrentRowIndex(), FGrid.GetCurrentColIndex()};
  // One at a time, the same search goes on after the text it replaced last while that cell is
  // current and as the replacement left it; a new search takes the current cell whole.
  const TResume Resume = std::exchange(FResume, TResume{});
  bool Resuming = false;
  if (!All && Resume.Row && Resume.FindText == Params.FindText && Resume.ReplaceText == Params.ReplaceText &&
      Resume.Options.Contains(soCaseSensitive) == Params.Options.Contains(soCaseSensitive) &&
      Resume.Options.Contains(soWholeStringOnly) == Params.Options.Contains(soWholeStringOnly))
    if (TGridRow* Row = FGrid.GetCurrentGridRow(); Row && Row->GetRow() == Resume.Row)
      if (TGridCol* Col = FGrid.GetCurrentGridCol(); Col == Resume.Col)
        Resuming = CellText(*Col, *Row, Buffer) == Resume.Text;
  const auto Writable = [&](TGridCol& Col, TGridRow& Row) {
    return !FGrid.IsCellReadOnly(Col, Row) && Row.GetRow()->IsStringRow() && Col.GetField(Row);
  };
  const auto TooLongFor = [](TGridCol& Col, TGridRow& Row, const WideString& NewText) {
    const int32_t Limit = Col.GetField(Row)->GetMaxLength();
    return Limit > 0 && NewText.size() > static_cast<size_t>(Limit);
  };
  const auto Question = [&] { return Format(res::SGridReplaceQuestion, {Params.FindText, Params.ReplaceText}); };
  // Writes the cell as the cell editor commits a typed text.
  const auto Write = [&](TGridCol& Col, TGridRow& Row, const WideString& NewText, int Occurrences) {
    TRow& Project = *Row.GetRow();
    const auto* Translation = dynamic_cast<const TTranslationCol*>(&Col);
    Event->Record(Project, Translation && Translation->GetLanguage() ? Translation->GetLanguage()->GetIndex() : -1);
    FGrid.SetCellText(Col, Row, NewText);
    Project.Changed();
    Count.Occurrences += Occurrences;
    ++Count.Translations;
  };
  // Every match of the cell (all at once).
  const auto VisitAll = [&](TGridCol& Col, TGridRow& Row) {
    if (!Writable(Col, Row)) return false;
    const WideStringView Text = CellText(Col, Row, Buffer);
    if (!Matcher.Matches(Text)) return false;
    Matched = true;
    int Occurrences = 0;
    const WideString NewText = Matcher.Replace(Text, Params.ReplaceText, Occurrences);
    // The cell would cut a text longer than its row allows: the translation is left whole, and
    // not offered.
    if (TooLongFor(Col, Row, NewText)) {
      ++Count.TooLong;
      return false;
    }
    if (Prompt) {
      MoveTo(Row.Index, Col.Index);
      switch (Ask(Question())) {
        case TReplaceAnswer::Yes: break;
        case TReplaceAnswer::No: return false;
        case TReplaceAnswer::All:
          Prompt = false;
          break;
        case TReplaceAnswer::Cancel: return true;
      }
    }
    Write(Col, Row, NewText, Occurrences);
    return false;
  };
  // The next match of the cell (one at a time): down the first one from the start, or after the
  // text replaced last; up the last one before it. With "All" answered, that match and the ones
  // after it in the search's direction.
  const auto VisitOne = [&](TGridCol& Col, TGridRow& Row) {
    if (All) return VisitAll(Col, Row);
    if (!Writable(Col, Row)) return false;
    const WideString Text(CellText(Col, Row, Buffer));
    const bool Resumed = Resuming && Row.Index == Cursor.Row && Col.Index == Cursor.Col;
    const size_t Length = Matcher.Length();
    size_t From = Resumed ? Resume.End : 0, End = Resumed ? Resume.Begin : Text.size();
    bool TooLong = false;
    const auto Done = [&](bool Result) {
      if (TooLong) ++Count.TooLong;
      return Result;
    };
    for (;;) {
      const size_t At = Down ? Matcher.Find(Text, From) : Matcher.FindLast(Text, End);
      if (At == WideString::npos) return Done(false);
      Matched = true;
      // Passed over: the search goes on beyond this match.
      const auto Pass = [&] {
        if (Down) From = At + Length;
        else End = At;
      };
      WideString NewText = Text.substr(0, At) + Params.ReplaceText + Text.substr(At + Length);
      int Occurrences = 1;
      if (TooLongFor(Col, Row, NewText)) {
        TooLong = true;
        Pass();
        continue;
      }
      if (Prompt) {
        MoveTo(Row.Index, Col.Index);
        switch (Ask(Question())) {
          case TReplaceAnswer::Yes: break;
          case TReplaceAnswer::No:
            Pass();
            continue;
          case TReplaceAnswer::All:
            All = true;
            Prompt = false;
            NewText = Down ? Text.substr(0, At) + Matcher.Replace(WideStringView(Text).substr(At), Params.ReplaceText,
                                                                  Occurrences)
                           : Matcher.Replace(WideStringView(Text).substr(0, At + Length), Params.ReplaceText,
                                             Occurrences) +
                                 Text.substr(At + Length);
            if (TooLongFor(Col, Row, NewText)) {
              ++Count.TooLong;
              return Done(false);
            }
            break;
          case TReplaceAnswer::Cancel: return Done(true);
        }
      }
      Write(Col, Row, NewText, Occurrences);
      if (All) return Done(false);
      FResume = {Row.GetRow(), &Col, NewText, At, At + Params.ReplaceText.size(),
                 Params.FindText, Params.ReplaceText, Params.Options};
      MoveTo(Row.Index, Col.Index);
      return Done(true);
    }
  };
  // The run so far as one undo step, named by what it became.
  const auto Keep = [&] {
    Event->SetCaption(All ? res::SGridReplaceAllEvent : res::SGridReplaceEvent);
    Event->Finish();
    Document->GetUndoStack().Push(std::move(Event));
  };
  bool Wrapped = false;
  {
    TGrid::THoldRows Hold(FGrid);
    // One refresh at the end, no duplicates translated meanwhile; no hourglass while a question
    // waits for the user.
    TDocumentUpdateBlock Update(Document, !Prompt);
    try {
      if (!All && Cursor.Row >= 0 && (Resuming || Params.Origin == soFromCursor)) {
        // One replacement: from the current cell on, past the end from the other end.
        if (!Walk(Cols, Cursor, Down ? End : Start, Down, VisitOne)) {
          const TPlace Before{Cursor.Row, Down ? Cursor.Col - 1 : Cursor.Col + 1};
          Wrapped = Walk(Cols, Down ? Start : End, Before, Down, VisitOne) && Count.Translations > 0;
        }
      } else if (!All) {
        Walk(Cols, Down ? Start : End, Down ? End : Start, Down, VisitOne);
      } else if (Cursor.Row >= 0 && Params.Origin == soFromCursor) {
        Walk(Cols, Cursor, Down ? End : Start, Down, VisitAll);
      } else {
        Walk(Cols, Down ? Start : End, Down ? End : Start, Down, VisitAll);
      }
    } catch (...) {
      // What was replaced before the failure can be undone too.
      Keep();
      throw;
    }
  }
  if (!Matched) {
    Message(Format(res::SGridReplaceNotFound, {Params.FindText}));
    return Count;
  }
  Keep();
  WideString Said;
  if (All) Said = Format(res::SGridReplaced, {Count.Occurrences, Count.Translations});
  if (Count.TooLong > 0 && (All || Count.Translations == 0))
    Said += (Said.empty() ? WideString() : WideString(u"\n")) + Format(res::SGridReplaceTooLong, {Count.TooLong});
  if (!Said.empty()) Message(Said);
  else if (Wrapped) Notice(Down ? res::SGridWrappedDown : res::SGridWrappedUp);
  return Count;
}

bool TGridSearch::GoToRowNeedingWork(TRowWork Work, TSearchDirection Direction) {
  TDocument* Document = FGrid.GetDocument();
  if (!Document) return false;
  // A notice of an earlier move says nothing of this one.
  Notice({});
  FGrid.FinishEdit(false);
  const int Language = Document->GetSelectedLanguageIndex();
  if (Language < 0 || Language >= Document->GetLanguageCount()) {
    Message(res::SGridNoLanguage);
    return false;
  }
  const int Rows = FGrid.GetRowCount();
  const int Current = FGrid.GetCurrentRowIndex();
  const int Step = Direction == sdDown ? 1 : -1;
  const auto Needs = [&](int R) { return RowNeedsWork(*FGrid.GetRow(R)->GetRow(), Language, Work); };
  int Found = -1;
  bool Wrapped = false;
  for (int R = Current + Step; R >= 0 && R < Rows; R += Step)
    if (Needs(R)) {
      Found = R;
      break;
    }
  if (Found < 0)
    for (int R = Step > 0 ? 0 : Rows - 1; R >= 0 && R < Rows && (Current < 0 || R != Current + Step); R += Step)
      if (Needs(R)) {
        Found = R;
        Wrapped = Current >= 0;
        break;
      }
  if (Found < 0) {
    Message(Format(Work == rwUntranslated ? res::SGridNoUntranslated : res::SGridNoNotTranslated, {LanguageName()}));
    return false;
  }
  FGrid.SetCurrentRow(Found);
  // The edited language's column, not the first translation column shown: making another one
  // current would switch the language edited.
  if (const TGridCol* Edited = FGrid.FindColumnOfKind(ckTranslation);
      Edited && Edited->GetVisible() && Edited->Index < FGrid.GetColCount() && FGrid.GetCol(Edited->Index) == Edited)
    FGrid.SetCurrentCol(Edited->Index);
  FGrid.GetSelection().Reset();
  if (Wrapped) Notice(Step > 0 ? res::SGridWrappedDown : res::SGridWrappedUp);
  return true;
}

bool TGridSearch::GoToRowNumber(int Number) {
  if (!FGrid.GetDocument()) return false;
  // A notice of an earlier move says nothing of this one.
  Notice({});
  FGrid.FinishEdit(false);
  const int Rows = FGrid.GetRowCount();
  if (Rows == 0) {
    Message(res::SGridNoRows);
    return false;
  }
  if (Number < 1 || Number > Rows) {
    Message(Format(res::SGridNoSuchRow, {Number, Rows}));
    return false;
  }
  FGrid.SetCurrentRow(Number - 1);
  FGrid.GetSelection().Reset();
  return true;
}

int TGridSearch::CountTranslatedRows(int* WithText) const {
  const TDocument* Document = FGrid.GetDocument();
  const int Language = Document ? Document->GetSelectedLanguageIndex() : -1;
  const int Rows = FGrid.GetRowCount();
  const auto Marks = [&](int R) -> uint8_t {
    const TRow& Row = *FGrid.GetRow(R)->GetRow();
    return (RowNeedsWork(Row, Language, rwNotTranslated) ? 0 : 1) | (RowNeedsWork(Row, Language, rwUntranslated) ? 0 : 2);
  };
  const auto Add = [this](uint8_t Mark, int Sign) {
    FTranslatedCount += Sign * (Mark & 1);
    FWithTextCount += Sign * ((Mark >> 1) & 1);
  };
  // After an edit only its row is looked at again: the count follows each edit at the cost of
  // the rows it changed, not of all rows shown.
  if (FCountedVersion == FGrid.GetRowsVersion() && FCountedLanguage == Language &&
      FTranslated.size() == static_cast<size_t>(Rows)) {
    for (const int32_t R : FGrid.GetChangedRows()) {
      if (R < 0 || R >= Rows) continue;  // a row not shown (filtered out) counts for nothing
      const uint8_t Now = Marks(R);
      Add(FTranslated[static_cast<size_t>(R)], -1);
      Add(Now, 1);
      FTranslated[static_cast<size_t>(R)] = Now;
    }
  } else {
    FTranslated.resize(static_cast<size_t>(Rows));
    FTranslatedCount = FWithTextCount = 0;
    for (int R = 0; R < Rows; ++R) Add(FTranslated[static_cast<size_t>(R)] = Marks(R), 1);
    FCountedVersion = FGrid.GetRowsVersion();
    FCountedLanguage = Language;
  }
  FGrid.ForgetChangedRows();
  if (WithText) *WithText = FWithTextCount;
  return FTranslatedCount;
}

// ---- commands

bool TGridSearch::RunDialog(bool Replace) {
  FGrid.FinishEdit(false);
  TGridSearchParams& Params = FGrid.GetSearchParams();
  bool Accepted = false;
  if (EditParams) {
    Accepted = EditParams(Params, Replace);
  } else {
    TGridSearchDialog Dialog(FGrid.window(), Params, Replace);
    Accepted = Dialog.exec() == QDialog::Accepted;
    if (Accepted) Dialog.Store(Params);
  }
  if (Accepted && OnParamsChanged) OnParamsChanged();
  return Accepted && !Params.FindText.empty();
}

void TGridSearch::FindCommand() {
  if (!FGrid.GetDocument() || !RunDialog(false)) return;
  const TGridSearchParams& Params = FGrid.GetSearchParams();
  Find(Params.Direction, Params.Origin == soFromCursor);
}

void TGridSearch::ReplaceCommand() {
  if (!FGrid.GetDocument()) return;
  if (EditParams) {
    if (RunDialog(true)) Replace();
    return;
  }
  // The dialog stays open: each press replaces (the next match, or all) with its settings, until
  // the user closes it.
  FGrid.FinishEdit(false);
  TGridSearchParams& Params = FGrid.GetSearchParams();
  TGridSearchDialog Dialog(FGrid.window(), Params, true);
  Dialog.OnReplace = [&](bool) {
    Dialog.Store(Params);
    if (OnParamsChanged) OnParamsChanged();
    // A failure is said and the dialog stays: nothing leaves the button's handler.
    if (!Params.FindText.empty() && FGrid.GetDocument()) FGrid.RunCommand([this] { Replace(); });
  };
  Dialog.exec();
}

void TGridSearch::FindNextCommand() {
  if (!FGrid.GetDocument()) return;
  if (FGrid.GetSearchParams().FindText.empty()) FindCommand();
  else Find(sdDown, true);
}

void TGridSearch::FindPreviousCommand() {
  if (!FGrid.GetDocument()) return;
  if (FGrid.GetSearchParams().FindText.empty()) FindCommand();
  else Find(sdUp, true);
}

void TGridSearch::GoToRowCommand() {
  if (!FGrid.GetDocument()) return;
  FGrid.FinishEdit(false);
  const int Rows = FGrid.GetRowCount();
  if (Rows == 0) {
    Message(res::SGridNoRows);
    return;
  }
  const int Current = std::max(FGrid.GetCurrentRowIndex(), 0) + 1;
  int Number = 0;
  if (AskRowNumber) {
    Number = AskRowNumber(Current, Rows);
  } else {
    QInputDialog Dialog(FGrid.window());
    Dialog.setWindowTitle(ToQString(res::SGridGoToRowTitle));
    Dialog.setLabelText(ToQString(Format(res::SGridGoToRowLabel, {Rows})));
    Dialog.setInputMode(QInputDialog::IntInput);
    Dialog.setIntRange(1, Rows);
    Dialog.setIntValue(Current);
    // Laid out for its label and number alone, the dialog is narrower than its title needs; its
    // layout sets its size from the widgets', so the label asks for the room.
    if (auto* Label = Dialog.findChild<QLabel*>()) {
      const int Margins = Dialog.style()->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, &Dialog) +
                          Dialog.style()->pixelMetric(QStyle::PM_LayoutRightMargin, nullptr, &Dialog);
      Label->setMinimumWidth(TitleBarWidth(Dialog) - Margins);
    }
    Number = Dialog.exec() == QDialog::Accepted ? Dialog.intValue() : 0;
  }
  if (Number != 0) GoToRowNumber(Number);
}

}  // namespace ql
