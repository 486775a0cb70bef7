/*
 * Derives an editor's charset, ANSI code page and reading direction from a primary language id,
 * and tracks the input-method state of one widget. SetPrimaryLanguage stores the looked-up values
 * before it fires OnChange, so a listener sees the new settings; ToAnsi and FromAnsi convert with
 * the code page stored there. The measuring and drawing helpers use no language state. On the
 * input-method side, SetOpen reaches a widget only after Attach, while composition texts and
 * position are merely kept to be read back.
 */
#include "core/ui/widgets/wide_language.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputMethod>
#include <QWidget>
#include <QPainter>

#include "core/code_pages.h"
#include "core/locale_tables.h"
#include "core/ui/qt_text.h"

namespace ql {

// Copies the settings but not the OnChange handler, and does not call it: the target keeps its own
// listener, which is not told.
void TWideLanguage::Assign(const TWideLanguage& Source) {
  FPrimaryLanguage = Source.FPrimaryLanguage;
  Charset = Source.Charset;
  CodePage = Source.CodePage;
  RightToLeft = Source.RightToLeft;
}

void TWideLanguage::SetPrimaryLanguage(int Id) {
  if (Id == FPrimaryLanguage) return;
  FPrimaryLanguage = Id;
  // The language's default locale: sub-language 1.
  const uint32_t Lcid = (1u << 10) | (static_cast<uint32_t>(Id) & 0x3FF);
  // For id 0x11 the locale is 0x400 | 0x11 = 0x411.
  Charset = CharsetOfLocale(Lcid);
  CodePage = LcidToAnsiCodePage(Lcid);
  RightToLeft = IsLocaleRightToLeft(Lcid) ? 1 : 0;
  if (OnChange) OnChange(*this);
}

AnsiString TWideLanguage::ToAnsi(WideStringView Text) const { return Text.empty() ? AnsiString() : WideToAnsi(Text, CodePage); }

WideString TWideLanguage::FromAnsi(std::string_view Text) const {
  return Text.empty() ? WideString() : AnsiToWide(Text, CodePage);
}

void TWideLanguage::TextExtent(const QFont& Font, WideStringView Text, int& Width, int& Height) {
  const QFontMetrics Metrics(Font);
  Width = Metrics.horizontalAdvance(ToQString(Text));
  Height = Metrics.height();
}

int TWideLanguage::TextWidth(const QFont& Font, WideStringView Text) {
  int Width = 0, Height = 0;
  TextExtent(Font, Text, Width, Height);
  return Width;
}

int TWideLanguage::TextHeight(const QFont& Font, WideStringView Text) {
  int Width = 0, Height = 0;
  TextExtent(Font, Text, Width, Height);
  return Height;
}

void TWideLanguage::TextOut(QPainter& Canvas, int X, WideStringView Text, int Y) {
  // drawText takes a baseline, so the ascent is added to the top edge.
  Canvas.drawText(X, Y + Canvas.fontMetrics().ascent(), ToQString(Text));
}

void TWideIme::Attach(QWidget* Control) {
  if (FWindow || !Control) return;
  FWindow = Control;
  FWindow->setAttribute(Qt::WA_InputMethodEnabled, true);
}

void TWideIme::SetOpen(bool Value) {
  if (Value == FOpen) return;
  FOpen = Value;
  if (!FWindow) return;
  if (Value) FWindow->setAttribute(Qt::WA_InputMethodEnabled, true);
  // Without the focus only the flag and the widget attribute change, since the platform's input
  // method serves the focused widget.
  if (!FWindow->hasFocus()) return;
  QInputMethod* Method = QGuiApplication::inputMethod();
  Method->update(Qt::ImEnabled);
  if (Value) Method->show();
  else Method->hide();
}

void TWideIme::SetComposition(const WideString& Composing, const WideString& Result) {
  FComposition = Composing;
  FResult = Result;
}

bool TWideIme::GetCompositionString(int Index, const TWideLanguage&, WideString& Text) const {
  Text = Index == GCS_RESULTSTR ? FResult : Index == GCS_COMPSTR ? FComposition : WideString();
  return true;
}

void TWideIme::StartComposition(int X, int Y, const QFont& Font) {
  if (FComposing) return;
  FFont = Font;
  FX = X;
  FY = Y;
  FComposing = true;
}

}  // namespace ql
