/*
 * Lays out the child items of one root as continuous text, each beginning where the one before it
 * ended. SetItem adds up line breaks to get the scrolling height; PaintContent walks the same
 * items in order, passes over those above the view and records a hot spot for each string it
 * draws. Both take their text from PieceText and count breaks by the same rule, which keeps
 * heights and drawing in step. Root and editor point at each other, so Detach and ItemFreed must
 * break that tie when either goes.
 */
#include "targets/xml-source-device/ui/source_editor.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

#include "core/source_code.h"
#include "document/links.h"
#include "core/ui/qt_text.h"
#include "document/rows.h"

namespace ql {

namespace {

constexpr THotspotTextStyle CodeStyle{clWhite, clGray, false};
constexpr THotspotTextStyle StringStyle{clWhite, clBlack, true};
constexpr THotspotTextStyle CurrentStyle{clHighlight, clHighlightText, true};

// The text after the last line break.
WideStringView LastLine(WideStringView Text) {
  // A text that ends in a break gives an empty view, one without a break gives itself.
  const size_t Break = Text.find_last_of(u"\r\n");
  return Break == WideStringView::npos ? Text : Text.substr(Break + 1);
}

// A tab draws as two spaces.
WideString TabsAsSpaces(WideStringView Text) {
  WideString Out;
  for (WideChar C : Text) {
    if (C == u'\t')
      Out += u"  ";
    else
      Out += C;
  }
  return Out;
}

}  // namespace

TSourceEditor::TSourceEditor(QWidget* Parent) : THotspotEditor(Parent) {
  QFont Font(QStringLiteral("Courier New"));
  Font.setStyleHint(QFont::Monospace);
  Font.setPointSize(10);
  setFont(Font);
}

TSourceEditor::~TSourceEditor() { Detach(); }

void TSourceEditor::Detach() {
  if (FRoot) FRoot->SetEditor(nullptr);
  FRoot = nullptr;
}

void TSourceEditor::SetItem(TSourceItem* Root, const TSourceCode* Code) {
  // The old root must drop its editor while FRoot still names it.
  Detach();
  FCharWidth = TextWidth(u"w");
  SetMaxWidth(0);
  SetContentHeight(0);
  FRoot = Root;
  FCode = Code;
  ReadCurrentRow();
  if (!Root) return;
  Root->SetEditor(this);
  int Height = 0;
  for (int I = 0; I < Root->GetChildCount(); ++I) {
    auto* Piece = static_cast<TSourceItem*>(Root->GetChild(I));
    if (I > 0) Piece->Top = Height;
    // Pieces can share a line, so a piece without a break adds no height and the next gets the
    // same Top.
    Height += CountLineBreaks(PieceText(*Piece)) * LineHeight();
  }
  // The last line and the margin above the first.
  SetContentHeight(Height + LineHeight() + 8);
  UpdateScrollBars();
  update();
}

void TSourceEditor::ItemFreed(TParentItem& Item) {
  THotspotEditor::ItemFreed(Item);
  if (&Item == FRoot) FRoot = nullptr;
}

WideString TSourceEditor::PieceText(const TSourceItem& Piece) const {
  if (Piece.IsCode) return Piece.Text;
  const WideChar Separator = Piece.Separator ? Piece.Separator : Piece.GetDefaultSeparator();
  const WideString Text = Piece.GetLocalizedText();
  // Without a TSourceCode the text is wrapped in the separator as it stands, with no escaping.
  return FCode ? FCode->QuoteString(Text, Separator) : WideString(1, Separator) + Text + WideString(1, Separator);
}

TParentItem* TSourceEditor::ItemOfRow(TParentItem& Item, TRow* Row) {
  // The root holds the links; the first piece of the row's string is shown.
  for (int I = 0; I < Item.GetChildCount(); ++I) {
    auto* Piece = static_cast<TSourceItem*>(Item.GetChild(I));
    const TStringLink* Link = Piece->IsCode ? nullptr : Piece->FindStringLink();
    if (Link && Link->GetRow() == Row) return Piece;
  }
  return &Item;
}

void TSourceEditor::HotspotClicked(THotspot& Hotspot) {
  if (auto* Spot = dynamic_cast<TSourceHotspot*>(&Hotspot)) SelectRow(Spot->Link);
}

void TSourceEditor::PaintContent(QPainter& Canvas) {
  FDrawnPieces = 0;
  if (!FRoot) return;
  const int LH = LineHeight(), Position = GetTopRow(), Bottom = ClientHeight();
  const int Left = 8 - GetLeftCol();
  // MaxX starts from the widest line so far, so scrolling to shorter lines does not shrink the
  // range; SetItem resets it.
  int X = Left, Y = 0, MaxX = GetMaxWidth();
  bool Started = false;
  int Sum = 0;  // line breaks before the piece, in pixels
  for (int I = 0; I < FRoot->GetChildCount(); ++I) {
    const auto* Piece = static_cast<const TSourceItem*>(FRoot->GetChild(I));
    const WideString Text = PieceText(*Piece);
    const int Before = Sum;
    Sum += CountLineBreaks(Text) * LH;
    if (!Started) {
      // One line of slack is kept above the view. With lines of 16 pixels and a position of 160, a
      // piece is passed over while Sum is below 144.
      if (Sum < Position - LH) continue;
      Started = true;
      Y = Before - Position + 8;
      // A piece that begins inside a line starts where the pieces before it on that line end.
      WideString LineStart;
      // Walks back to the nearest piece with a line break, putting each tail in front of those
      // already found.
      for (int J = I - 1; J >= 0; --J) {
        const WideString Earlier = PieceText(*static_cast<const TSourceItem*>(FRoot->GetChild(J)));
        LineStart.insert(0, LastLine(Earlier));
        if (CountLineBreaks(Earlier) > 0) break;
      }
      X = Left + TextWidth(TabsAsSpaces(LineStart));
    }
    if (Y > Bottom) break;
    ++FDrawnPieces;
    const THotspotTextStyle* Style = &CodeStyle;
    if (!Piece->IsCode) {
      TStringLink* Link = Piece->FindStringLink();
      // The row is tested for null first, or a string without a row would match when no row is
      // current.
      const bool Current = Link && Link->GetRow() && Link->GetRow() == FCurrentRow;
      Style = Current ? &CurrentStyle : &StringStyle;
      QFont Bold = font();
      Bold.setBold(true);
      // The literal's first line: a translation with a line break goes on inside the literal.
      const WideStringView FirstLine = WideStringView(Text).substr(0, WideStringView(Text).find_first_of(u"\r\n"));
      const int Width = QFontMetrics(Bold).horizontalAdvance(ToQString(TabsAsSpaces(FirstLine)));
      Hotspots().Add(std::make_unique<TSourceHotspot>(X, Y, Width, LH, Link));
    }
    // Runs split at tabs and line breaks.
    size_t Start = 0;
    // P runs one past the last character so that the final run is drawn as well.
    for (size_t P = 0; P <= Text.size(); ++P) {
      const bool End = P == Text.size();
      const WideChar C = End ? 0 : Text[P];
      if (!End && C != u'\t' && C != u'\r' && C != u'\n') continue;
      if (P > Start) X += DrawRun(Canvas, X, Y, WideStringView(Text).substr(Start, P - Start), *Style);
      if (End) break;
      if (C == u'\t') {
        X += DrawRun(Canvas, X, Y, u"  ", *Style);
      } else {
        // A mixed pair is one break, as in CountLineBreaks; counting two would push later pieces
        // below their Top.
        if (P + 1 < Text.size() && Text[P + 1] == (C == u'\r' ? u'\n' : u'\r')) ++P;
        // Adding the scroll offset turns X back into a content position.
        MaxX = std::max(MaxX, X + GetLeftCol());
        Y += LH;
        X = Left;
      }
      Start = P + 1;
    }
    MaxX = std::max(MaxX, X + GetLeftCol());
  }
  SetMaxWidth(MaxX);
}

}  // namespace ql
