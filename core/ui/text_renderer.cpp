/*
 * Draws and measures text and lists fonts through Qt, and lends these abilities to the engine. One
 * TRenderers object, created on first use, owns the list of renderers and keeps a pointer to the
 * standard one; both accessor functions go through it. InitializeTextRenderers registers a
 * catalogue that forwards to the standard renderer and a function that derives dialog base units
 * from a font, and FinalizeTextRenderers withdraws both while the renderers live on. The small row
 * status marks are painted independently of the renderers.
 */
#include "core/ui/text_renderer.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>

#include "core/code_pages.h"
#include "core/core_strings.h"
#include "core/debug_log.h"
#include "core/dialog_units.h"
#include "core/locale_tables.h"
#include "core/ui/canvas_utils.h"
#include "core/ui/font_metrics.h"
#include "core/ui/qt_text.h"
#include "core/ui/windows_faces.h"

namespace ql {

// ---- TFontStylesList --------------------------------------------------------------------------

void TFontStylesList::Add(TFontStyles Style) {
  if (!Contains(Style)) FItems.push_back(Style);
}

bool TFontStylesList::Contains(TFontStyles Style) const {
  return std::find(FItems.begin(), FItems.end(), Style) != FItems.end();
}

QImage TTextRenderer::GetFontImage(WideStringView) { return {}; }

// ---- TStandardTextRenderer --------------------------------------------------------------------

namespace {

// The writing system that stands for the character set of a script with a Windows code page.
bool WritingSystemOfScript(uint8_t Script, QFontDatabase::WritingSystem& System) {
  switch (Script) {
    case scLatin: System = QFontDatabase::Latin; return true;
    case scGreek: System = QFontDatabase::Greek; return true;
    case scCyrillic: System = QFontDatabase::Cyrillic; return true;
    case scArabic: System = QFontDatabase::Arabic; return true;
    case scHebrew: System = QFontDatabase::Hebrew; return true;
    case scJapanese: System = QFontDatabase::Japanese; return true;
    case scChineseTraditional: System = QFontDatabase::TraditionalChinese; return true;
    case scChineseSimplified: System = QFontDatabase::SimplifiedChinese; return true;
    case scKorean: System = QFontDatabase::Korean; return true;
    case scThai: System = QFontDatabase::Thai; return true;
    // System stays unset here, so a caller must test the result before using it.
    default: return false;
  }
}

// A family installed on the machine; the faces loaded only for the dialogs are not.
bool IsInstalled(const QString& Family) {
  // The name must match Qt's family name exactly, including case.
  return QFontDatabase::families().contains(Family) && !IsStandInOnlyFamily(Family);
}

// A family already in the list is skipped, so it keeps the character set it was first added with.
// When several scripts are asked for, that is the set of the lowest-numbered script that offers
// the family.
void AddFamilies(std::vector<TFontNameItem>& List, const QStringList& Families, uint8_t Charset) {
  for (const QString& Family : Families) {
    if (IsStandInOnlyFamily(Family)) continue;
    WideString Name = Family.toStdU16String();
    bool Listed = std::any_of(List.begin(), List.end(), [&](const TFontNameItem& I) { return I.Name == Name; });
    if (!Listed) List.push_back({std::move(Name), Charset});
  }
}

// The lines of a text as DrawText breaks them: at CR LF, LF or CR.
std::vector<QString> LinesOf(WideStringView Text) {
  std::vector<QString> Lines;
  size_t Start = 0;
  // The index runs one past the last character so that the text after the final break is stored
  // too. Empty text therefore gives one empty line, and "a\n" gives "a" and an empty line.
  for (size_t I = 0; I <= Text.size(); ++I) {
    if (I == Text.size() || Text[I] == u'\r' || Text[I] == u'\n') {
      Lines.push_back(ToQString(Text.substr(Start, I - Start)));
      if (I < Text.size() && Text[I] == u'\r' && I + 1 < Text.size() && Text[I + 1] == u'\n') ++I;
      Start = I + 1;
    }
  }
  return Lines;
}

}  // namespace

WideString TStandardTextRenderer::GetName() const { return res::SStandardRenderer; }

int TStandardTextRenderer::GetTextHeight(QPainter& Canvas) const { return MetricsOf(Canvas).height(); }

void TStandardTextRenderer::TextOut(QPainter& Canvas, WideStringView Text, int Y, int& X) {
  if (Text.empty()) return;
  QString S = ToQString(Text);
  QFontMetrics Metrics = MetricsOf(Canvas);
  Canvas.setBackgroundMode(Opaque ? Qt::OpaqueMode : Qt::TransparentMode);
  // Y is the top of the text cell; Qt draws on the base line.
  Canvas.drawText(X, Y + Metrics.ascent(), S);
  // Moving X by the advance lets the next call continue on the same line; empty text returns
  // earlier and leaves X alone.
  X += Metrics.horizontalAdvance(S);
}

void TStandardTextRenderer::DrawText(QPainter& Canvas, WideStringView Text, int HAlign, int VAlign, int Left, int Top,
                                     int Width, int Height) {
  // An alignment value that is neither centre nor right falls back to left.
  int Flags = HAlign == thCenter ? Qt::AlignHCenter : HAlign == thRight ? Qt::AlignRight : Qt::AlignLeft;
  if (VAlign == tvCenter)
    Flags |= Qt::AlignVCenter | Qt::TextSingleLine;
  else
    Flags |= (VAlign == tvBottom ? Qt::AlignBottom : Qt::AlignTop) | Qt::TextWordWrap;
  Canvas.drawText(QRect(Left, Top, Width, Height), Flags, ToQString(Text));
}

void TStandardTextRenderer::GetFontNames(std::vector<TFontNameItem>& List, TScriptSet Scripts) {
  List.clear();
  // True when no bit other than bit 0 is set, so both 0 and 1 list all families. If bit 0 comes
  // together with other scripts it adds nothing, because the loop below starts at 1.
  if ((Scripts & ~TScriptSet(1)) == 0) {
    AddFamilies(List, QFontDatabase::families(), 1);  // the default character set
    return;
  }
  for (uint8_t Script = 1; Script < ScriptCount; ++Script) {
    if (!(Scripts & ScriptSetOf(Script)) || !HasWindowsCodePage(Script)) continue;
    QFontDatabase::WritingSystem System;
    if (!WritingSystemOfScript(Script, System)) continue;
    AddFamilies(List, QFontDatabase::families(System), CharsetOfCodePage(DefaultCodePageOfScript(Script)));
  }
}

bool TStandardTextRenderer::IsNonTrueTypeFont(WideStringView FontName) {
  QString Family = ToQString(FontName);
  if (!IsInstalled(Family)) return false;
  return !QFontDatabase::isSmoothlyScalable(Family);
}

// The list stays empty both for a family that is not installed and for a scalable one, so an empty
// result does not tell the two apart.
void TStandardTextRenderer::GetFontSizes(WideStringView FontName, std::vector<int>& List) {
  List.clear();
  QString Family = ToQString(FontName);
  if (!IsInstalled(Family) || QFontDatabase::isSmoothlyScalable(Family)) return;
  for (int Size : QFontDatabase::pointSizes(Family)) List.push_back(Size);
}

void TStandardTextRenderer::GetFontStyles(WideStringView FontName, TFontStylesList& List) {
  List.Clear();
  QString Family = ToQString(FontName);
  if (!IsInstalled(Family)) return;
  for (const QString& Style : QFontDatabase::styles(Family)) {
    TFontStyles Set;
    // Qt's named styles are reduced to two flags, so several can become the same set: Light and
    // Regular both end up without bold, and the list keeps one of them.
    Set.Set(fsBold, QFontDatabase::weight(Family, Style) >= QFont::Bold);
    Set.Set(fsItalic, QFontDatabase::italic(Family, Style));
    List.Add(Set);
    // A scalable face stands for its whole family.
    if (QFontDatabase::isSmoothlyScalable(Family, Style)) break;
  }
}

QImage TStandardTextRenderer::GetFontImage(WideStringView FontName) {
  // A name that is not installed counts as not non-TrueType and so goes on to the base class, like
  // a scalable font.
  if (IsNonTrueTypeFont(FontName)) return {};
  return TTextRenderer::GetFontImage(FontName);
}

void TStandardTextRenderer::MeasureText(QPainter& Canvas, WideStringView Text, int& Height, int& Width) {
  QFontMetrics Metrics = MetricsOf(Canvas);
  std::vector<QString> Lines = LinesOf(Text);
  Width = 0;
  for (const QString& Line : Lines) Width = std::max(Width, Metrics.horizontalAdvance(Line));
  // Lines are not wrapped; only breaks in the text count. With a line height of 16, "a\nb" is 32
  // high and empty text is 16 high and 0 wide.
  Height = static_cast<int>(Lines.size()) * Metrics.height();
}

// ---- process-wide renderers -------------------------------------------------------------------

TTextRenderer* TTextRenderers::Add(std::unique_ptr<TTextRenderer> Renderer) {
  FItems.push_back(std::move(Renderer));
  return FItems.back().get();
}

namespace {

struct TRenderers {
  TTextRenderers List;
  // Borrowed from List, which owns the renderer. Growing the list moves only the owning pointers,
  // so this one stays valid.
  TStandardTextRenderer* Standard = nullptr;
};

TRenderers& Renderers() {
  static TRenderers Instance;
  if (!Instance.Standard)
    Instance.Standard =
        static_cast<TStandardTextRenderer*>(Instance.List.Add(std::make_unique<TStandardTextRenderer>()));
  return Instance;
}

// The engine's font catalogue: the standard renderer and the screen.
class TRendererCatalogue : public TFontCatalogue {
 public:
  void GetFontNames(std::vector<TFontNameItem>& List, TScriptSet Scripts) override {
    StandardTextRenderer().GetFontNames(List, Scripts);
  }
  int ScreenPixelsPerInch() override { return ScreenPixelsPerInchY(); }
};

// Lives as long as the process because the engine is given its address. It has no state and looks
// up the standard renderer on each call.
TRendererCatalogue GCatalogue;

// Says once per name which face a dialog font without a metric-compatible stand-in was measured
// with (the face Wine gives a face the machine lacks, or fontconfig's), so that a layout that
// differs from the program's can be traced to the font.
void NoteMeasuredFace(WideStringView FontName, const QString& Family) {
  static std::mutex Lock;
  static std::set<WideString> Noted;
  {
    // Guards only the shared set of names; the lock is released before anything is logged.
    std::lock_guard Guard(Lock);
    if (!Noted.emplace(FontName).second) return;
  }
  if (!DebugLogRunning()) return;
  DebugLog("Dialog font \"" + WideToUtf8(FontName) + "\" has no metric-compatible face installed: measured with \"" +
               Family.toStdString() + "\"",
           2);
}

// As the dialog manager derives a dialog font's base units: the font's height, and the average
// advance of the 52 letters rounded as (width / 26 + 1) / 2. The standard Windows faces are
// measured on their stand-ins; any other on the face fontconfig gives for the name.
bool MeasureDialogFont(WideStringView FontName, int PointSize, bool Bold, TDialogBaseUnits& Units) {
  // Points become pixels at 72 points to the inch: 8 points at 96 pixels per inch is 10.67,
  // rounded to 11. The lower bound of 1 keeps the size valid for setPixelSize, which needs a
  // positive value.
  const int Em = std::max(1, static_cast<int>(std::lround(PointSize * ScreenPixelsPerInchY() / 72.0)));
  const QString Name = QString::fromUtf16(FontName.data(), static_cast<qsizetype>(FontName.size()));
  if (MeasureWindowsFace(Name, Em, Bold, Units.X, Units.Y)) {
    if (const QString Fallback = WindowsFaceFallback(Name); !Fallback.isEmpty()) NoteMeasuredFace(FontName, Fallback);
    return true;
  }
  QFont Font(Name);
  Font.setPixelSize(Em);
  Font.setBold(Bold);
  const QFontMetrics Metrics(Font);
  const int Width = Metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // Integer arithmetic that rounds the average to the nearest unit: a width of 312 gives 12, then
  // 13 / 2 = 6, while 338 gives 13, then 14 / 2 = 7.
  Units.X = (Width / 26 + 1) / 2;
  Units.Y = Metrics.height();
  // QFontInfo names the face Qt really matched, which can differ from the one requested.
  NoteMeasuredFace(FontName, QFontInfo(Font).family());
  // A width below 26 makes the horizontal unit 0 and the call fails, although Units has already
  // been written.
  return Units.X > 0 && Units.Y > 0;
}

}  // namespace

TStandardTextRenderer& StandardTextRenderer() { return *Renderers().Standard; }
TTextRenderers& TextRenderers() { return Renderers().List; }

void InitializeTextRenderers() {
  Renderers();
  // Loaded before the measuring function is registered, so that the first dialog measured already
  // finds these faces.
  LoadWindowsFaces();
  SetFontCatalogue(&GCatalogue);
  SetDialogFontMeasure(&MeasureDialogFont);
}

void FinalizeTextRenderers() {
  SetDialogFontMeasure(nullptr);
  SetFontCatalogue(nullptr);
}

// ---- row status marks -------------------------------------------------------------------------

void DrawRowStatusMark(QPainter& Canvas, int X, int Y, TRowStatus Status) {
  const TRowStatusMark& Mark = RowStatusMarks(Status);
  if (Mark.Empty) return;
  for (int Row = 0; Row < 4; ++Row) {
    for (int Col = 0; Col < 4; ++Col) {
      TColor C = Mark.Pixels[Row][Col];
      // Skipped pixels leave whatever is already on the canvas visible.
      if (C == Mark.TransparentColor) continue;
      Canvas.fillRect(X + Col, Y + Row, 1, 1, ToQColor(C));
    }
  }
}

}  // namespace ql
