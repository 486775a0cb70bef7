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
class QWidget;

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

// Index of GetCompositionString: the text being composed, and the text the input method gave.
inline constexpr int GCS_COMPSTR = 0x0008, GCS_RESULTSTR = 0x0800;

// The input method of one editor window, through Qt's input-method support: whether it is open
// (the editor takes input-method events and the platform's input method is shown for it), whether
// a composition runs, where its composition window should stand and the texts it composed.
class TWideIme {
 public:
  // Once per object: the editor whose input the method serves.
  void Attach(QWidget* Control);
  QWidget* Window() const { return FWindow; }
  bool GetOpen() const { return FOpen; }
  // On a change: the editor takes (or refuses) input-method events and, while it has the focus,
  // the platform's input method is told and shown (or hidden).
  void SetOpen(bool Value);
  void Open() { SetOpen(true); }
  bool IsComposing() const { return FComposing; }
  // Only when no composition runs: the composition window goes to X, Y with Font.
  void StartComposition(int X, int Y, const QFont& Font);
  void EndComposition() { FComposing = false; }
  int CompositionX() const { return FX; }
  int CompositionY() const { return FY; }
  const QFont& CompositionFont() const { return FFont; }

  // What the editor's input-method events carried: the text being composed, the text given.
  void SetComposition(const WideString& Composing, const WideString& Result);
  // GCS_COMPSTR or GCS_RESULTSTR; the language is kept for callers that convert. Always true.
  bool GetCompositionString(int Index, const TWideLanguage& Language, WideString& Text) const;

 private:
  QWidget* FWindow = nullptr;  // not owned
  bool FOpen = false;
  bool FComposing = false;
  int FX = 0, FY = 0;
  QFont FFont;
  WideString FComposition, FResult;
};

}  // namespace ql
