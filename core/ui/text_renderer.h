// Text renderers: drawing and measuring text on a canvas (a QPainter) and answering questions
// about installed fonts. TStandardTextRenderer stands on Qt; Qt writing systems stand in for the
// character sets fonts are enumerated for. The standard renderer is also the font catalogue of
// the engine once InitializeTextRenderers has run.
#pragma once

#include <QImage>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/fonts.h"
#include "core/ql_string.h"
#include "core/translation_enums.h"

class QPainter;

namespace ql {

// Distinct style sets; adding a listed one does nothing.
class TFontStylesList {
 public:
  void Add(TFontStyles Style);
  void Clear() { FItems.clear(); }
  int Count() const { return static_cast<int>(FItems.size()); }
  TFontStyles Get(int Index) const { return FItems.at(static_cast<size_t>(Index)); }
  bool Contains(TFontStyles Style) const;

 private:
  std::vector<TFontStyles> FItems;
};

// Horizontal alignments of DrawText.
inline constexpr int thLeft = 0, thCenter = 1, thRight = 2;
// Vertical alignments: top, centred on a single line, bottom.
inline constexpr int tvTop = 0, tvCenter = 1, tvBottom = 2;

class TTextRenderer {
 public:
  TTextRenderer() = default;
  virtual ~TTextRenderer() = default;
  TTextRenderer(const TTextRenderer&) = delete;
  TTextRenderer& operator=(const TTextRenderer&) = delete;

  bool Opaque = true;  // text drawn with an opaque background

  virtual bool IsSpecial() const { return false; }
  virtual WideString GetName() const = 0;
  virtual int GetKind() const = 0;
  virtual int GetTextHeight(QPainter& Canvas) const = 0;
  // Draws Text with its top-left corner at X,Y and moves X past it.
  virtual void TextOut(QPainter& Canvas, WideStringView Text, int Y, int& X) = 0;
  // Word-wrapped in the rectangle (a single line when centred vertically).
  virtual void DrawText(QPainter& Canvas, WideStringView Text, int HAlign, int VAlign, int Left, int Top, int Width,
                        int Height) = 0;
  // Empties List, then adds the families installed for the scripts, each once.
  virtual void GetFontNames(std::vector<TFontNameItem>& List, TScriptSet Scripts) = 0;
  virtual bool IsNonTrueTypeFont(WideStringView FontName) = 0;
  // Point sizes of the bitmap faces of the family.
  virtual void GetFontSizes(WideStringView FontName, std::vector<int>& List) = 0;
  virtual void GetFontStyles(WideStringView FontName, TFontStylesList& List) = 0;
  // A picture that marks scalable fonts in lists; none is registered (a null image).
  virtual QImage GetFontImage(WideStringView FontName);
  virtual void MeasureText(QPainter& Canvas, WideStringView Text, int& Height, int& Width) = 0;
};

class TStandardTextRenderer : public TTextRenderer {
 public:
  // The code page of text drawn as 8-bit text; Qt always draws wide text, so it is only kept.
  uint32_t CodePage = 0;

  WideString GetName() const override;  // "Standard"
  int GetKind() const override { return 0; }
  int GetTextHeight(QPainter& Canvas) const override;
  void TextOut(QPainter& Canvas, WideStringView Text, int Y, int& X) override;
  void DrawText(QPainter& Canvas, WideStringView Text, int HAlign, int VAlign, int Left, int Top, int Width,
                int Height) override;
  void GetFontNames(std::vector<TFontNameItem>& List, TScriptSet Scripts) override;
  // False for a family that is not installed.
  bool IsNonTrueTypeFont(WideStringView FontName) override;
  void GetFontSizes(WideStringView FontName, std::vector<int>& List) override;
  void GetFontStyles(WideStringView FontName, TFontStylesList& List) override;
  QImage GetFontImage(WideStringView FontName) override;
  void MeasureText(QPainter& Canvas, WideStringView Text, int& Height, int& Width) override;
};

class TTextRenderers {
 public:
  TTextRenderer* Add(std::unique_ptr<TTextRenderer> Renderer);
  int Count() const { return static_cast<int>(FItems.size()); }
  TTextRenderer* Get(int Index) const { return FItems.at(static_cast<size_t>(Index)).get(); }

 private:
  std::vector<std::unique_ptr<TTextRenderer>> FItems;
};

// The process-wide standard renderer and the list that holds it.
TStandardTextRenderer& StandardTextRenderer();
TTextRenderers& TextRenderers();
// Start-up: creates the renderers and makes the standard one the engine's font catalogue
// (needs a QGuiApplication). Finalization gives the engine its headless catalogue back.
void InitializeTextRenderers();
void FinalizeTextRenderers();

// The 4 by 4 marker of a row status with its top-left corner at X,Y; nothing for rsInUse.
void DrawRowStatusMark(QPainter& Canvas, int X, int Y, TRowStatus Status);

}  // namespace ql
