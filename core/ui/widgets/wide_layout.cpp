/*
 * Lays out editable Unicode text one UTF-16 unit at a time, and paints it and maps clicks to caret
 * positions from that layout. An edit of the text renumbers and measures the touched units, then
 * Reindex rebuilds the plain text, marks the hard breaks, applies Arabic shaping and has Relayout
 * break the units into lines. Each line is then put in visual order, aligned and stacked below the
 * one before. The area owns the units, while lines and words only point at them, so the lines have
 * to be rebuilt whenever units come or go. Caret and selection live in the edit control, which may
 * be absent when text is only drawn.
 */
#include "core/ui/widgets/wide_layout.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>

#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/ushape.h>

#include <algorithm>

#include "core/draw_text_flags.h"
#include "core/ui/font_metrics.h"
#include "core/ui/qt_text.h"
#include "core/ui/widgets/wide_edit.h"

namespace ql {

namespace {

// A tab has this fixed width wherever it stands; there are no tab stops.
constexpr int32_t TabWidth = 16;

bool IsHigh(WideChar C) { return C >= 0xD800 && C <= 0xDBFF; }
bool IsLow(WideChar C) { return C >= 0xDC00 && C <= 0xDFFF; }

// Spacing combining marks are not counted here, so they keep a width and a caret position of their
// own.
bool IsMark(WideChar C) {
  const int8_t Type = u_charType(C);
  return Type == U_NON_SPACING_MARK || Type == U_ENCLOSING_MARK;
}

// The Arabic blocks whose letters join: Arabic, Arabic Supplement, Arabic Extended-A.
bool IsArabic(WideChar C) { return (C >= 0x0600 && C <= 0x06FF) || (C >= 0x0750 && C <= 0x077F) || (C >= 0x08A0 && C <= 0x08FF); }

}  // namespace

// Tells whether the unit belongs to the one before it, as the low half of a surrogate pair or as a
// combining mark: in "e" followed by U+0301, index 1 does. A mark right after a line break has
// nothing to sit on and stands alone. An index outside the text answers false, which lets callers
// step forward until the answer is false without checking for the end.
bool IsClusterContinuation(const TWideArea& Area, int Index) {
  if (Index <= 0 || Index >= Area.CharCount()) return false;
  const WideChar C = Area.Char(Index)->Ch, Before = Area.Char(Index - 1)->Ch;
  if (IsLow(C)) return IsHigh(Before);
  return IsMark(C) && Before != u'\r' && Before != u'\n';
}

// ---- TWideObject ----------------------------------------------------------------------------

int32_t TWideObject::ScreenLeft() const { return Area->ScreenX() + Left; }
int32_t TWideObject::ScreenTop() const { return Area->ScreenY() + Top; }

// ---- TWideChar ------------------------------------------------------------------------------

void TWideChar::SetChar(WideChar Value) {
  if (Value == Ch) return;
  Ch = Value;
  Measure();
}

void TWideChar::SetGlyph(uint16_t Value) {
  if (!IsWhite()) Glyph = Value;
}

// Sets width, height and displayed character from the unit and its neighbours, so Index must be
// current, and a unit must be measured again when the one beside it changes. The first half of a
// surrogate pair carries the width of the whole pair and the second half gets 0. It also resets
// what Shape decided, so Shape has to run afterwards.
void TWideChar::Measure() {
  const QFont* Font = Area->GetFont();
  if (!Font) return;
  DisplayChar = Ch;
  Absorbed = false;
  if (Area->GetShowHidden()) {
    if (Ch == u'\t' || Ch == u'\r' || Ch == u'\n' || Ch == u' ') Glyph = 0;
    if (Ch == u'\t') DisplayChar = 0x00AC;
    else if (Ch == u'\r' || Ch == u'\n') DisplayChar = 0x00B6;
    else if (Ch == u' ') DisplayChar = 0x00B7;
  }
  const QFontMetrics Metrics(*Font);
  Height = Metrics.height();
  if (Ch == u'\t') {
    Width = TabWidth;
  } else if (IsClusterContinuation(*Area, Index)) {
    Width = 0;  // drawn and measured with the unit before it
  } else if (IsHigh(Ch) && Index + 1 < Area->CharCount() && IsLow(Area->Char(Index + 1)->Ch)) {
    const WideChar Pair[2] = {Ch, Area->Char(Index + 1)->Ch};
    Width = Metrics.horizontalAdvance(ToQString(WideStringView(Pair, 2)));
  } else if (IsHigh(Ch) || IsLow(Ch)) {
    Width = Metrics.horizontalAdvance(QChar(0xFFFD));  // an unpaired half shows as a replacement
  } else {
    Width = Metrics.horizontalAdvance(QChar(DisplayChar));
  }
}

// Of a CR LF pair only the second unit is a hard break, so the pair shows a single mark.
bool TWideChar::IsShown() const {
  if (Ch != u'\r' && Ch != u'\n') return true;
  return IsHardBreak && Area->GetShowHidden();
}

// SelLast is inclusive: with the anchor at 2 and the end at 5, units 2 to 4 are selected.
bool TWideChar::IsSelected() const {
  const TWideEdit* Edit = Area->Edit();
  return Edit && Edit->HasSelection() && Edit->SelFirst() <= Index && Index <= Edit->SelLast();
}

// Chars is in logical order, so back() is the last unit in the text's order, even where a
// right-to-left run shows it elsewhere on the line.
bool TWideChar::WrapsCaret() const {
  const TWideEdit* Edit = Area->Edit();
  if (Edit && Edit->GetCaretAtLineEnd()) return false;
  if (IsHardBreak) return true;
  return Line && !Line->Chars.empty() && Line->Chars.back() == this && Index < Area->CharCount() - 1;
}

// Widens from this unit to the nearest white unit on either side; the end is exclusive. In "ab
// cd", starting from "d" at 4, First goes to 3 and Last to 5.
void TWideChar::SelectWord() const {
  TWideEdit* Edit = Area->Edit();
  if (!Edit) return;
  int32_t First = Index;
  while (First > 0 && !Area->Char(First - 1)->IsWhite() && !Area->Char(First)->IsWhite()) --First;
  if (Area->Char(First)->IsWhite()) ++First;
  int32_t Last = Index;
  while (Last < Area->CharCount() && !Area->Char(Last)->IsWhite()) ++Last;
  // On a white unit First has stepped one past Last, and the minimum turns that into an empty
  // selection at the unit itself.
  Edit->SetSelection(std::min(First, Last), Last);
}

void TWideChar::Paint(QPainter& Canvas) const {
  // Continuation units are painted by the unit that starts their cluster, and an absorbed one is
  // already part of the ligature before it.
  if (!IsShown() || Absorbed || IsClusterContinuation(*Area, Index)) return;
  const TWideEdit* Edit = Area->Edit();
  const QFont* Font = Area->GetFont();
  if (Font) Canvas.setFont(*Font);
  const int X = ScreenLeft(), Y = ScreenTop();
  const bool Highlight = IsSelected() && Edit && (Edit->GetHasFocus() || !Edit->GetHideSelection());
  QColor FontColor = ToQColor(clWindowText);
  if (Highlight) {
    Canvas.fillRect(QRect(X, Y, GetWidth(), Height), ToQColor(clHighlight));
    FontColor = ToQColor(clHighlightText);
  }
  Canvas.setPen(FontColor);
  if (Ch == u'\t') {
    const int M = Y + Height / 2, R = X + GetWidth();
    Canvas.setBrush(FontColor);
    Canvas.drawPolygon(QPolygon({QPoint(X + 3, M), QPoint(R - 6, M), QPoint(R - 6, M - 3), QPoint(R - 3, M),
                                 QPoint(R - 6, M + 3), QPoint(R - 6, M)}));
    Canvas.setBrush(Qt::NoBrush);
  } else {
    // The unit with the units drawn with it: the other half of a pair, combining marks.
    WideString Cluster(1, IsHigh(Ch) || IsLow(Ch) ? Ch : DisplayChar);
    for (int I = Index + 1; I < Area->CharCount() && IsClusterContinuation(*Area, I); ++I) Cluster += Area->Char(I)->Ch;
    // A half without its partner is drawn as the replacement character, the same one Measure took
    // its width from.
    if (Cluster.size() == 1 && (IsHigh(Ch) || IsLow(Ch))) Cluster[0] = 0xFFFD;
    TWideLanguage::TextOut(Canvas, X, Cluster, Y);
  }
  if (Area->GetDebug() && Edit) {
    QFont Small = Canvas.font();
    Small.setPointSize(8);
    Canvas.save();
    Canvas.setFont(Small);
    Canvas.setPen(Qt::red);
    TWideLanguage::TextOut(Canvas, X, Utf8ToWide(std::to_string(GetWidth())), Y);
    Canvas.restore();
  }
}

// ---- TWideLine ------------------------------------------------------------------------------

void TWideLine::SetLeft(int32_t X) {
  const int32_t Delta = X - Left;
  Left = X;
  for (TWideChar* Char : Chars) Char->Left += Delta;
}

void TWideLine::SetTop(int32_t Y) {
  Top = Y;
  for (TWideChar* Char : Chars) Char->Top = Y;
}

// Appends a unit and answers whether the line can take more. When wrapping is on and the line gets
// too wide, it gives units back from its end, and the caller must restart from the last one kept.
// With units 10 wide and an area of 40, "ab cd" reaches 50 at "d"; WrapIndex is 3, so "c" and "d"
// go back and "ab " stays.
bool TWideLine::AddChar(TWideChar* Char) {
  Char->Line = this;
  Char->Left = Width;
  Char->IndexInLine = static_cast<int32_t>(Chars.size());
  Text += Char->Ch;
  Width += Char->GetWidth();
  Height = std::max(Height, Char->Height);
  // A break is possible where a non-space follows a space, so the spaces themselves stay at the
  // end of the upper line.
  if (!Chars.empty() && Chars.back()->Ch == u' ' && Char->Ch != u' ') WrapIndex = Char->IndexInLine;
  Chars.push_back(Char);
  if (Area->GetWordWrap() && Width > Area->GetWidth()) {
    size_t Keep = Chars.size();
    // Without such a place the line breaks just before the unit that did not fit. A lone unit
    // stays even when it is too wide, so each line holds at least one and the caller always
    // advances.
    if (WrapIndex > 0)
      Keep = static_cast<size_t>(WrapIndex);
    else if (Chars.size() > 1)
      Keep = Chars.size() - 1;
    // A pair or a letter with its marks moves as a whole, unless it is all the line holds.
    size_t Whole = Keep;
    while (Whole > 0 && Whole < Chars.size() && IsClusterContinuation(*Area, Chars[Whole]->Index)) --Whole;
    if (Whole > 0) Keep = Whole;
    while (Chars.size() > Keep) {
      Width -= Chars.back()->GetWidth();
      Chars.pop_back();
      Text.pop_back();
    }
    return false;
  }
  return !Char->IsHardBreak;
}

// Puts the units in visual order with ICU's bidirectional algorithm and sets their positions from
// Left onwards. Chars stays in logical order; only VisualIndex and the coordinates follow the
// display. If ICU fails, the logical order is shown from left to right.
void TWideLine::Layout() {
  const int32_t Count = static_cast<int32_t>(Chars.size());
  std::vector<int32_t> Map(static_cast<size_t>(Count));
  std::vector<UBiDiLevel> Levels(static_cast<size_t>(Count), 0);
  const UBiDiLevel Paragraph = Area->Language().IsRightToLeft() ? 1 : 0;
  bool Reordered = false;
  if (Count > 0) {
    UErrorCode Status = U_ZERO_ERROR;
    UBiDi* Bidi = ubidi_openSized(Count, 0, &Status);
    if (U_SUCCESS(Status)) ubidi_setPara(Bidi, reinterpret_cast<const UChar*>(Text.data()), Count, Paragraph, nullptr, &Status);
    if (U_SUCCESS(Status)) ubidi_getLogicalMap(Bidi, Map.data(), &Status);
    if (U_SUCCESS(Status)) {
      for (int32_t I = 0; I < Count; ++I) Levels[static_cast<size_t>(I)] = ubidi_getLevelAt(Bidi, I);
      Reordered = true;
    }
    if (Bidi) ubidi_close(Bidi);
  }
  std::vector<TWideChar*> Visual(static_cast<size_t>(Count));
  for (int32_t I = 0; I < Count; ++I) {
    TWideChar* Char = Chars[static_cast<size_t>(I)];
    Char->VisualIndex = Reordered && Map[static_cast<size_t>(I)] >= 0 ? Map[static_cast<size_t>(I)] : I;
    // Odd embedding levels are right-to-left.
    Char->RightToLeft = Reordered && (Levels[static_cast<size_t>(I)] & 1) != 0;
    Visual[static_cast<size_t>(Char->VisualIndex)] = Char;
  }
  int32_t X = Left;
  Width = 0;
  // A line without units still takes up one line of height, so the caret has room after a final
  // line break.
  Height = Count ? 0 : Area->GetLineHeight();
  for (TWideChar* Char : Visual) {
    if (!Char) continue;
    Char->Left = X;
    Char->Top = Top;
    X += Char->GetWidth();
    Width += Char->GetWidth();
    Height = std::max(Height, Char->Height);
  }
}

namespace {

// The caret position at the end of Line: before a line break that ends it (a CR LF or LF CR
// pair counts as one), so that typing there stays on this line.
int32_t LineEndPosition(const TWideLine& Line) {
  // For "ab" with CR LF starting at 0, the end is first 4, then 3 before the LF and 2 before the
  // CR.
  if (Line.Chars.empty()) return Line.FirstCharIndex;
  int32_t End = Line.Chars.back()->Index + 1;
  if (Line.Chars.back()->IsHardBreak) {
    --End;
    const size_t Count = Line.Chars.size();
    if (Count >= 2) {
      const WideChar A = Line.Chars[Count - 2]->Ch, B = Line.Chars[Count - 1]->Ch;
      if ((A == u'\r' && B == u'\n') || (A == u'\n' && B == u'\r')) --End;
    }
  }
  return End;
}

}  // namespace

void TWideLine::Home() const {
  if (TWideEdit* Edit = Area->Edit()) Edit->SetCaret(Chars.empty() ? FirstCharIndex : Chars.front()->Index, false);
}

void TWideLine::End() const {
  TWideEdit* Edit = Area->Edit();
  if (!Edit) return;
  if (Chars.empty()) return Edit->SetCaret(FirstCharIndex, false);
  // Behind a line break the caret would be on the next line; before it, it sticks to this one.
  const int32_t Position = LineEndPosition(*this);
  // Where a line merely wraps, its end and the start of the next line are the same position; the
  // flag tells the edit to show the caret on this line.
  Edit->SetCaret(Position, !Chars.back()->IsHardBreak);
}

// Finds the unit under the point and puts the caret on its nearer side in reading order. A click
// on the far half of a pair at 4 and 5 gives 5, which lies inside the pair, and is moved on to 6.
void TWideLine::ClickAt(int32_t X, int32_t Y) const {
  TWideEdit* Edit = Area->Edit();
  if (!Edit) return;
  for (TWideChar* Char : Chars) {
    if (!Char->Contains(X, Y)) continue;
    // The right half of a left-to-right character, the left half of a right-to-left one.
    const bool After = Char->RightToLeft ? X < Char->CenterX() : X > Char->CenterX();
    int32_t Position = Char->Index + (After ? 1 : 0);
    while (IsClusterContinuation(*Area, Position)) ++Position;
    if (Position > 0 && !Area->Char(Position - 1)->IsShown()) return Home();
    // With breaks shown, the far half of a break mark would give the first position of the next
    // line; End keeps the caret before the break.
    if (Position > LineEndPosition(*this) && Chars.back()->IsHardBreak) return End();
    return Edit->SetCaret(Position, false);
  }
  // No unit was hit, so the side on which the point lies decides.
  if (X > Left + Width)
    End();
  else
    Home();
}

// ---- TWideArea ------------------------------------------------------------------------------

TWideArea::TWideArea(TWideEdit* AEdit) : FEdit(AEdit), FLanguage(std::make_unique<TWideLanguage>()) {
  // The handler holds this area's address; the language belongs to the area and ends with it.
  FLanguage->OnChange = [this](TWideLanguage&) { LanguageChanged(); };
}

TWideArea::~TWideArea() = default;

int32_t TWideArea::ScreenX() const { return FOriginX + (FEdit ? FEdit->GetMarginLeft() : 0); }

// Scrolling goes by whole rows: with a top row of 3 and a line height of 16, everything moves up
// by 48.
int32_t TWideArea::ScreenY() const {
  return FOriginY + (FEdit ? FEdit->GetMarginTop() - FEdit->GetTopRow() * FLineHeight : 0);
}

void TWideArea::SetAlignment(TWideAlignment Value) {
  FAlignment = Value;
  if (FEdit) FEdit->update();
}

void TWideArea::SetDebug(bool Value) {
  FDebug = Value;
  if (FEdit) FEdit->update();
}

void TWideArea::SetShowHidden(bool Value) {
  FShowHidden = Value;
  Remeasure();
}

void TWideArea::SetWordWrap(bool Value) {
  FWordWrap = Value;
  Relayout();
}

// The lines are laid out again even if the alignment stays, because the reading direction is the
// base direction for ordering each line.
void TWideArea::LanguageChanged() {
  if (FEdit) FEdit->LanguageChanged();
  if (FAutoAlignment) FAlignment = FLanguage->IsRightToLeft() ? TWideAlignment::taRightJustify : TWideAlignment::taLeftJustify;
  Relayout();
}

void TWideArea::SetText(const WideString& Value) {
  if (Value == FText) return;
  FChars.clear();
  FText.clear();
  InsertText(0, Value);
  if (FEdit) FEdit->update();
}

// An index outside the text is clamped to its start or end. Indexes are renumbered before anything
// is measured, since Measure looks up neighbours by Index.
void TWideArea::InsertText(int32_t Index, WideStringView Value) {
  Index = std::clamp<int32_t>(Index, 0, CharCount());
  std::vector<std::unique_ptr<TWideChar>> New;
  New.reserve(Value.size());
  for (WideChar C : Value) New.push_back(std::make_unique<TWideChar>(this, C));
  FChars.insert(FChars.begin() + Index, std::make_move_iterator(New.begin()), std::make_move_iterator(New.end()));
  for (int I = 0; I < CharCount(); ++I) FChars[static_cast<size_t>(I)]->Index = I;
  // The new units and their neighbours, whose pairing with them may have changed.
  const int Last = std::min(CharCount() - 1, Index + static_cast<int>(Value.size()));
  // One unit inserted at 1 into "ab" measures units 0 to 2: the new one and its neighbour on each
  // side.
  for (int I = std::max(0, Index - 1); I <= Last; ++I) {
    FChars[static_cast<size_t>(I)]->VisualIndex = I;
    FChars[static_cast<size_t>(I)]->Measure();
  }
  Reindex();
  BuildWords();
  Changed();
}

// An index outside the text or a count below 1 changes nothing, and a count running past the end
// is cut: with 5 units, index 3 and count 10 delete 2.
void TWideArea::DeleteChars(int32_t Index, int32_t Count) {
  if (Index < 0 || Index >= CharCount() || Count <= 0) return;
  Count = std::min(Count, CharCount() - Index);
  FChars.erase(FChars.begin() + Index, FChars.begin() + Index + Count);
  for (int I = 0; I < CharCount(); ++I) FChars[static_cast<size_t>(I)]->Index = I;
  // Only the two units that now meet at the cut can have gained or lost a partner.
  for (int I = std::max(0, Index - 1); I <= std::min(CharCount() - 1, Index); ++I) FChars[static_cast<size_t>(I)]->Measure();
  Reindex();
  BuildWords();
  Changed();
}

// Rebuilds all that follows from the sequence of units. The order matters: shaping reads the new
// FText, and line breaking needs both the hard breaks and the widths that shaping sets.
void TWideArea::Reindex() {
  FText.clear();
  FText.reserve(FChars.size());
  for (int I = 0; I < CharCount(); ++I) {
    TWideChar* Char = FChars[static_cast<size_t>(I)].get();
    Char->Index = I;
    Char->IsHardBreak = false;
    FText += Char->Ch;
  }
  for (int I = 0; I < CharCount(); ++I) {
    const WideChar C = FText[static_cast<size_t>(I)];
    if (C != u'\r' && C != u'\n') continue;
    const WideChar Other = C == u'\r' ? u'\n' : u'\r';
    // CR LF CR LF gives breaks at 1 and 3, while two LF in a row are two breaks, as only unlike
    // neighbours pair up.
    if (I + 1 < CharCount() && FText[static_cast<size_t>(I + 1)] == Other) ++I;  // the pair's second unit breaks
    FChars[static_cast<size_t>(I)]->IsHardBreak = true;
  }
  Shape();
  if (FEdit) FEdit->Change();
  Relayout();
}

void TWideArea::Shape() {
  const QFont* Font = GetFont();
  if (!Font || std::none_of(FText.begin(), FText.end(), IsArabic)) return;
  // Each letter is drawn on its own, so it is drawn as the presentation form that its place in
  // the word calls for (isolated, initial, medial or final); a lam-alef pair becomes one ligature
  // whose second unit the shaper leaves as a space.
  const auto Length = static_cast<int32_t>(FText.size());
  WideString Shaped(FText.size(), u' ');
  UErrorCode Status = U_ZERO_ERROR;
  u_shapeArabic(reinterpret_cast<const UChar*>(FText.data()), Length, reinterpret_cast<UChar*>(Shaped.data()), Length,
                U_SHAPE_LETTERS_SHAPE | U_SHAPE_TEXT_DIRECTION_LOGICAL | U_SHAPE_LENGTH_FIXED_SPACES_NEAR, &Status);
  // On failure the units keep the characters and widths Measure gave them.
  if (U_FAILURE(Status)) return;
  const QFontMetrics Metrics(*Font);
  for (int32_t I = 0; I < Length; ++I) {
    TWideChar& Char = *FChars[static_cast<size_t>(I)];
    if (!IsArabic(Char.Ch) || IsClusterContinuation(*this, I)) continue;
    const WideChar Form = Shaped[static_cast<size_t>(I)];
    // The unit taken into a ligature stays in the text but has no width, so caret positions and
    // indexes still match FText.
    Char.Absorbed = Form == u' ';
    Char.DisplayChar = Char.Absorbed ? Char.Ch : Form;
    Char.Width = Char.Absorbed ? 0 : Metrics.horizontalAdvance(QChar(Char.DisplayChar));
  }
}

// White units belong to the word before them: "ab cd" gives "ab " and "cd". White units at the
// very start form a word of their own.
void TWideArea::BuildWords() {
  FWords.clear();
  for (int I = 0; I < CharCount(); ++I) {
    TWideChar* Char = FChars[static_cast<size_t>(I)].get();
    if (I == 0 || (!Char->IsWhite() && FChars[static_cast<size_t>(I - 1)]->IsWhite())) {
      FWords.push_back(std::make_unique<TWideWord>(this));
      FWords.back()->Start = I;
      FWords.back()->Index = WordCount() - 1;
    }
    TWideWord* Word = FWords.back().get();
    Char->Word = Word;
    Word->Chars.push_back(Char);
    Word->Text += Char->Ch;
  }
}

void TWideArea::Remeasure() {
  if (!GetFont()) return;
  for (auto& Char : FChars) Char->Measure();
  // Measure has just reset the joined forms and absorbed units, so they are set again before the
  // lines are broken.
  Shape();
  Relayout();
}

// Builds the lines anew from the units' widths, and does nothing without a font. An empty text
// gives no lines at all.
void TWideArea::Relayout() {
  const QFont* Font = GetFont();
  if (!Font) return;
  FLineHeight = QFontMetrics(*Font).height();
  FLines.clear();
  int Next = 0;
  while (Next < CharCount()) {
    auto Line = std::make_unique<TWideLine>(this);
    Line->Index = LineCount();
    Line->FirstCharIndex = Next;
    while (Next < CharCount() && Line->AddChar(FChars[static_cast<size_t>(Next)].get())) ++Next;
    // AddChar may have given units back, so the next line starts after the last unit kept, not
    // where the loop stopped.
    Next = Line->Chars.back()->Index + 1;
    FLines.push_back(std::move(Line));
  }
  // A break at the very end opens one more line without units: a letter and LF give two lines, the
  // second starting at position 2.
  if (CharCount() > 0 && FChars.back()->IsHardBreak) {
    auto Line = std::make_unique<TWideLine>(this);
    Line->Index = LineCount();
    Line->FirstCharIndex = CharCount();
    FLines.push_back(std::move(Line));
  }
  int32_t Y = 0;
  for (auto& Line : FLines) {
    // Layout comes first because alignment needs the final width: in an area of 100 a line of 60
    // starts at 40 when right-aligned and at 20 when centred.
    Line->Layout();
    switch (FAlignment) {
      case TWideAlignment::taLeftJustify: Line->SetLeft(0); break;
      case TWideAlignment::taRightJustify: Line->SetLeft(FWidth - Line->Width); break;
      case TWideAlignment::taCenter: Line->SetLeft((FWidth - Line->Width) / 2); break;
    }
    Line->SetTop(Y);
    Y += Line->Height;
  }
  if (FEdit) FEdit->LayoutChanged();
}

TWideChar* TWideArea::CharAt(int32_t X, int32_t Y) const {
  for (const auto& Char : FChars)
    if (Char->Contains(X, Y)) return Char.get();
  return nullptr;
}

TWideLine* TWideArea::LineAtY(int32_t Y) const {
  if (FLines.empty()) return nullptr;
  if (Y < 0 || FLineHeight <= 0) return FLines.front().get();
  return FLines[static_cast<size_t>(std::min<int32_t>(Y / FLineHeight, LineCount() - 1))].get();
}

void TWideArea::PaintLines(QPainter& Canvas) const {
  const int32_t TopRow = FEdit ? FEdit->GetTopRow() : 0;
  const int32_t Offset = TopRow * FLineHeight;
  bool Passed = false;
  for (int I = std::max(0, TopRow); I < LineCount(); ++I) {
    const TWideLine* Line = FLines[static_cast<size_t>(I)].get();
    // Lines that do not fit entirely are not drawn.
    if (Passed) break;
    // The top row is drawn even if it does not fit, so a very low area still shows something. With
    // a height of 50 and lines of 16, the bottoms are 16, 32, 48 and 64, and three lines are
    // drawn.
    if (Line->Bottom() - Offset > FHeight) Passed = true;
    if (Passed && I > std::max(0, TopRow)) break;
    for (TWideChar* Char : Line->Chars) Char->Paint(Canvas);
  }
}

// ---- TWideDrawArea --------------------------------------------------------------------------

const QFont* TWideDrawArea::GetFont() const { return Canvas ? &Canvas->font() : nullptr; }

// ---- WideEditDrawText -----------------------------------------------------------------------

int WideEditDrawText(QPainter& Canvas, WideStringView Text, int Left, int Top, int Right, int Bottom, uint32_t Flags) {
  if (Right < Left) return 0;
  TWideDrawArea Area;
  // Must come first: GetFont takes the font from the canvas, and without one nothing is measured
  // or laid out.
  Area.Canvas = &Canvas;
  if (Flags & DT_RIGHT)
    Area.SetAlignment(TWideAlignment::taRightJustify);
  else if (Flags & DT_CENTER)
    Area.SetAlignment(TWideAlignment::taCenter);
  Area.SetShowHidden((Flags & 0x80000) != 0);
  Area.SetOriginX(Left);
  Area.SetOriginY(Top);
  Area.SetWidth(Right - Left);
  Area.SetHeight(Bottom - Top);
  // Setting the text runs the layout, which reads the width and alignment given above.
  Area.SetText(WideString(Text));
  // Here the text is only measured and nothing is painted.
  if (Flags & DT_CALCRECT) {
    Area.MeasureHeight();
    return Area.GetHeight();
  }
  Area.PaintLines(Canvas);
  return Area.GetHeight();
}

}  // namespace ql
