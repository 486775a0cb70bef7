// The layout of the Unicode editor: the text as one object per UTF-16 unit, measured one by one
// with the area's font, grouped into words (a run of non-white characters and the white space
// after it) and lines (hard breaks and word wrapping), each line reordered for display by the
// Unicode bidirectional algorithm. The same layout measures and draws multi-line text on any
// canvas (WideEditDrawText). Coordinates are pixels relative to the area.
#pragma once

#include <QFont>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/ql_string.h"
#include "core/ui/widgets/wide_language.h"

class QPainter;

namespace ql {

class TWideArea;
class TWideEdit;
class TWideLine;
class TWideWord;

enum class TWideAlignment { taLeftJustify, taRightJustify, taCenter };

class TWideObject {
 public:
  explicit TWideObject(TWideArea* AArea) : Area(AArea) {}
  virtual ~TWideObject() = default;
  TWideObject(const TWideObject&) = delete;
  TWideObject& operator=(const TWideObject&) = delete;

  virtual int32_t GetWidth() const { return Width; }
  virtual void SetLeft(int32_t X) { Left = X; }
  virtual void SetTop(int32_t Y) { Top = Y; }

  int32_t Right() const { return Left + GetWidth(); }
  int32_t Bottom() const { return Top + Height; }
  int32_t CenterX() const { return GetWidth() / 2 + Left; }
  int32_t ScreenLeft() const;
  int32_t ScreenTop() const;
  bool Contains(int32_t X, int32_t Y) const { return Left <= X && X < Right() && Top <= Y && Y < Bottom(); }

  TWideArea* Area;
  int32_t Index = 0;
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
};

class TWideChar : public TWideObject {
 public:
  TWideChar(TWideArea* AArea, WideChar ACh) : TWideObject(AArea), DisplayChar(ACh), Ch(ACh) {}
  int32_t GetWidth() const override { return IsShown() ? Width : 0; }

  void SetChar(WideChar Value);
  void SetGlyph(uint16_t Value);
  void Measure();
  bool IsWhite() const { return Ch == u' ' || Ch == u'\t' || Ch == u'\r' || Ch == u'\n'; }
  bool IsShown() const;
  bool IsSelected() const;
  bool HasExtent() const { return IsShown() || IsHardBreak; }
  int32_t GetCaretX() const { return RightToLeft ? Left : Right(); }
  bool WrapsCaret() const;
  void SelectWord() const;
  void Paint(QPainter& Canvas) const;

  int32_t IndexInLine = 0;
  WideChar DisplayChar;
  uint16_t Glyph = 0;
  TWideWord* Word = nullptr;
  TWideLine* Line = nullptr;
  bool IsHardBreak = false;
  int32_t VisualIndex = 0;
  bool RightToLeft = false;
  // The second letter of a ligature its neighbour draws (Arabic lam-alef): no width, not drawn.
  bool Absorbed = false;
  WideChar Ch;
};

class TWideWord : public TWideObject {
 public:
  using TWideObject::TWideObject;
  int32_t Start = 0;
  std::vector<TWideChar*> Chars;  // not owned
  WideString Text;
};

class TWideLine : public TWideObject {
 public:
  using TWideObject::TWideObject;
  void SetLeft(int32_t X) override;
  void SetTop(int32_t Y) override;

  bool AddChar(TWideChar* Char);
  void Layout();
  void Home() const;
  void End() const;
  void ClickAt(int32_t X, int32_t Y) const;

  WideString Text;
  int32_t WrapIndex = 0;
  int32_t FirstCharIndex = 0;
  std::vector<TWideChar*> Chars;  // not owned, logical order
};

class TWideArea {
 public:
  explicit TWideArea(TWideEdit* AEdit = nullptr);
  virtual ~TWideArea();
  TWideArea(const TWideArea&) = delete;
  TWideArea& operator=(const TWideArea&) = delete;

  // The font to measure with; nullptr measures and lays out nothing.
  virtual const QFont* GetFont() const = 0;

  int32_t GetOriginX() const { return FOriginX; }
  int32_t GetOriginY() const { return FOriginY; }
  int32_t GetWidth() const { return FWidth; }
  int32_t GetHeight() const { return FHeight; }
  void SetOriginX(int32_t Value) { FOriginX = Value; }
  void SetOriginY(int32_t Value) { FOriginY = Value; }
  void SetWidth(int32_t Value) { FWidth = Value; }
  void SetHeight(int32_t Value) { FHeight = Value; }
  void SetRight(int32_t Value) { FWidth = Value - FOriginX; }
  void SetBottom(int32_t Value) { FHeight = Value - FOriginY; }
  int32_t ScreenX() const;
  int32_t ScreenY() const;

  TWideAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TWideAlignment Value);
  bool GetAutoAlignment() const { return FAutoAlignment; }
  void SetAutoAlignment(bool Value) { FAutoAlignment = Value; }
  bool GetDebug() const { return FDebug; }
  void SetDebug(bool Value);
  bool GetShowHidden() const { return FShowHidden; }
  void SetShowHidden(bool Value);
  bool GetWordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  TWideLanguage& Language() { return *FLanguage; }
  const TWideLanguage& Language() const { return *FLanguage; }
  TWideEdit* Edit() const { return FEdit; }
  int32_t GetLineHeight() const { return FLineHeight; }

  const WideString& GetText() const { return FText; }
  void SetText(const WideString& Value);
  void InsertText(int32_t Index, WideStringView Value);
  void DeleteChars(int32_t Index, int32_t Count);

  int CharCount() const { return static_cast<int>(FChars.size()); }
  TWideChar* Char(int Index) const { return FChars.at(static_cast<size_t>(Index)).get(); }
  int WordCount() const { return static_cast<int>(FWords.size()); }
  TWideWord* Word(int Index) const { return FWords.at(static_cast<size_t>(Index)).get(); }
  int LineCount() const { return static_cast<int>(FLines.size()); }
  TWideLine* Line(int Index) const { return FLines.at(static_cast<size_t>(Index)).get(); }

  TWideChar* CharAt(int32_t X, int32_t Y) const;
  TWideLine* LineAtY(int32_t Y) const;
  void MeasureHeight() { FHeight = LineCount() * FLineHeight; }
  void Remeasure();
  void Relayout();
  void PaintLines(QPainter& Canvas) const;

  std::function<void(TWideArea&)> OnChange;

 private:
  void Reindex();
  // Joining letters take the form their neighbours give them.
  void Shape();
  void BuildWords();
  void LanguageChanged();
  void Changed() {
    if (OnChange) OnChange(*this);
  }

  int32_t FOriginX = 0, FOriginY = 0, FWidth = 0, FHeight = 0;
  std::vector<std::unique_ptr<TWideChar>> FChars;
  std::vector<std::unique_ptr<TWideWord>> FWords;
  std::vector<std::unique_ptr<TWideLine>> FLines;
  TWideAlignment FAlignment = TWideAlignment::taLeftJustify;
  bool FAutoAlignment = false;
  bool FDebug = false;
  TWideEdit* FEdit;  // not owned; nullptr outside an editor
  std::unique_ptr<TWideLanguage> FLanguage;
  int32_t FLineHeight = 0;
  bool FShowHidden = false;
  WideString FText;
  bool FWordWrap = true;
};

// A layout on a canvas its user sets; measures with the canvas's font.
class TWideDrawArea : public TWideArea {
 public:
  QPainter* Canvas = nullptr;
  const QFont* GetFont() const override;
};

// The snapshot of the editor's one-step undo.
class TWideEditState {
 public:
  void Assign(const TWideEditState& Source) { *this = Source; }
  int32_t CaretPos = 0;
  bool Selecting = false;
  int32_t SelAnchor = 0, SelEnd = 0;
  WideString Text;
};

// A unit drawn with the unit before it that the caret never parts from it: the low half of a
// surrogate pair, or a combining mark after anything but a line break.
bool IsClusterContinuation(const TWideArea& Area, int Index);

// Draws Text into the rectangle, wrapped at its width (DT_RIGHT, DT_CENTER; bit 0x80000 shows
// hidden characters); with DT_CALCRECT only measures. Answers the height of the text (the
// rectangle's height when drawing), 0 for a rectangle whose right edge is left of its left.
int WideEditDrawText(QPainter& Canvas, WideStringView Text, int Left, int Top, int Right, int Bottom, uint32_t Flags);

}  // namespace ql
