// The input language of a Unicode editor (a Windows primary language id with the charset, ANSI
// code page and reading direction the locale tables give it, and the measuring, drawing and
// conversions that depend on it), and the input-method state of one editor. Qt delivers the
// input method's text through input-method events; this keeps what the editor needs of it.
#pragma once

#include <QFont>

#include <cstdint>
#include <functional>

#include "core/ql_string.h"

class QPainter;

namespace ql {

class TWideLanguage {
 public:
  void Assign(const TWideLanguage& Source);
  int GetPrimaryLanguage() const { return FPrimaryLanguage; }
  // Takes the charset, code page and direction of the language's default locale; fires OnChange
  // on a change only.
  void SetPrimaryLanguage(int Id);
  bool NeedsIme() const { return FPrimaryLanguage == 0x04 || FPrimaryLanguage == 0x11 || FPrimaryLanguage == 0x12; }
  bool IsRightToLeft() const { return RightToLeft == 1; }

  AnsiString ToAnsi(WideStringView Text) const;
  WideString FromAnsi(std::string_view Text) const;

  // One line of Text in Font.
  static void TextExtent(const QFont& Font, WideStringView Text, int& Width, int& Height);
  static int TextWidth(const QFont& Font, WideStringView Text);
  static int TextHeight(const QFont& Font, WideStringView Text);
  // Text with its top-left corner at X, Y in the pen's colour.
  static void TextOut(QPainter& Canvas, int X, WideStringView Text, int Y);

  uint8_t Charset = 1;  // DEFAULT_CHARSET
  uint32_t CodePage = 0;
  uint8_t RightToLeft = 0;
  std::function<void(TWideLanguage&)> OnChange;

 private:
  int FPrimaryLanguage = 0;
};

// The input method of one editor: whether it is open and whether a composition runs, and where
// its composition window should stand.
class TWideIme {
 public:
  bool GetOpen() const { return FOpen; }
  void SetOpen(bool Value) { FOpen = Value; }
  void Open() { SetOpen(true); }
  bool IsComposing() const { return FComposing; }
  // Only when no composition runs: the composition window goes to X, Y with Font.
  void StartComposition(int X, int Y, const QFont& Font);
  void EndComposition() { FComposing = false; }
  int CompositionX() const { return FX; }
  int CompositionY() const { return FY; }
  const QFont& CompositionFont() const { return FFont; }

 private:
  bool FOpen = false;
  bool FComposing = false;
  int FX = 0, FY = 0;
  QFont FFont;
};

}  // namespace ql
