/*
 * Supplies the plain fallback drawing for each control kind and keeps the list from which looks
 * are found by name. Many operations hand their rectangle to the virtual DrawBox, which sets the
 * brush and ends in Outline; others call Outline directly, fill a shape themselves or draw
 * nothing. A derived look that overrides DrawBox therefore changes the boxed kinds together, but
 * not the rest. The registry is separate shared state: it is created by the first registration,
 * searched by linear name comparison and dropped as a whole at shut-down.
 */
#include "forms/ui/look.h"

#include <cstring>

#include "core/format.h"
#include "document/document.h"
#include "forms/forms_strings.h"

namespace ql {

// The form's own flag decides first, so the document is asked only when Mirrored is off, and a
// null Document then means left to right.
bool TLook::IsRightToLeft() const { return Mirrored || (Document && Document->IsRightToLeft()); }

// Font stays untouched on false, so a caller must not read it unless the answer is true.
bool TLook::GetGraphFont(const TGraph&, TFontData&) const { return false; }

// Lookups compare TLookClass::Name, so finding a registered look does not depend on this method.
WideString TLook::GetName() const { throw EAbstractError(res::SFormsAbstractError); }

// The widths add up: efModal with efClient, efStatic and efSingle gives 3 + 2 + 0 + 1 = 6, while
// efStatic alone gives 1.
int32_t TLook::GetEdgeWidth(int32_t EdgeFlags) const {
  // A client edge hides the static edge inside it.
  return ((EdgeFlags & efModal) ? 3 : 0) + ((EdgeFlags & efClient) ? 2 : (EdgeFlags & efStatic) ? 1 : 0) +
         ((EdgeFlags & efSingle) ? 1 : 0);
}

// Sets the pen only. A caller that wants a certain interior must set the brush first, as DrawBox
// does.
void TLook::Outline(int32_t X, int32_t Y, int32_t W, int32_t H) {
  GetPen().Color = clBlack;
  GetPen().Style = psSolid;
  GetPen().Width = 1;
  DrawRectangle(X, Y, W, H);
}

void TLook::DrawComponent(int32_t X, int32_t Y, int32_t W, int32_t H) { Outline(X, Y, W, H); }

// Border width, edge flags and scroll bars are ignored here, but callers still pass them on
// because an overriding look receives them through the virtual call.
void TLook::DrawBox(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t, TColor Colour, int32_t, int32_t) {
  GetBrush().Color = Colour;
  GetBrush().Style = bsSolid;
  Outline(X, Y, W, H);
}

void TLook::DrawButtonFace(int32_t, int32_t, int32_t, int32_t, int32_t) {}
void TLook::DrawScrollButton(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}

void TLook::DrawLabel(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour,
                      int32_t EdgeFlags) {
  DrawBox(X, Y, W, H, BorderWidth, Colour, EdgeFlags, 0);
}

void TLook::DrawEdit(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour,
                     int32_t EdgeFlags, int32_t ScrollBars) {
  DrawBox(X, Y, W, H, BorderWidth, Colour, EdgeFlags, ScrollBars);
}

void TLook::DrawButton(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour,
                       int32_t EdgeFlags, int32_t) {
  DrawBox(X, Y, W, H, BorderWidth, Colour, EdgeFlags, 0);
}

// Only the square is drawn, centred vertically: with H = 17 and BoxSize = 13 it starts 2 below Y.
// In right-to-left reading it sits against the right edge, at X + W - BoxSize.
void TLook::DrawCheckBox(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t, TColor, int32_t, int32_t,
                         int32_t BoxSize, bool, bool) {
  const int32_t Left = IsRightToLeft() ? X + W - BoxSize : X;
  FillRectangle(Left, Y + (H - BoxSize) / 2, BoxSize, BoxSize, clWhite);
}

void TLook::DrawRadioButton(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t, TColor, int32_t, int32_t,
                            int32_t BoxSize, bool, bool) {
  const int32_t Left = IsRightToLeft() ? X + W - BoxSize : X;
  const int32_t Top = Y + (H - BoxSize) / 2;
  GetBrush().Color = clWhite;
  GetBrush().Style = bsSolid;
  // The pen takes the fill colour, so the disc shows no dark rim left over from an earlier
  // Outline.
  GetPen().Color = clWhite;
  GetPen().Style = psSolid;
  GetPen().Width = 1;
  // Ellipse takes the right and bottom coordinates, not a width and height, hence the added
  // BoxSize.
  Ellipse(Left, Top, Left + BoxSize, Top + BoxSize);
}

void TLook::DrawListBox(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour,
                        int32_t EdgeFlags, bool, int32_t) {
  // The 2 stands in contrast to the 1 that PaintListBox passes to DrawBox for the bottom bar of a
  // multi-column list.
  DrawBox(X, Y, W, H, BorderWidth, Colour, EdgeFlags, 2);
}

void TLook::DrawComboBox(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour,
                         int32_t EdgeFlags, bool, int32_t, int32_t, int32_t) {
  DrawBox(X, Y, W, H, BorderWidth, Colour, EdgeFlags, 0);
}

void TLook::DrawScrollBar(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t, TColor, int32_t, int32_t, bool,
                          int32_t) {
  // Bypasses DrawBox, so Colour has no effect and the interior comes from the brush the caller
  // left.
  Outline(X, Y, W, H);
}

void TLook::DrawGroupBox(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour,
                         int32_t EdgeFlags, int32_t FrameTop) {
  // The top moves down by FrameTop and the height shrinks by as much, which keeps the bottom in
  // place: Y = 10, H = 100, FrameTop = 6 gives a box from 16 to 110.
  DrawBox(X, Y + FrameTop, W, H - FrameTop, BorderWidth, Colour, EdgeFlags, 0);
}

void TLook::DrawBevel(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t, TColor, int32_t, int32_t, int32_t,
                      int32_t, int32_t) {
  Outline(X, Y, W, H);
}

void TLook::DrawPanel(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour,
                      int32_t EdgeFlags, int32_t, int32_t, int32_t) {
  DrawBox(X, Y, W, H, BorderWidth, Colour, EdgeFlags, 0);
}

void TLook::DrawImage(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour,
                      int32_t EdgeFlags) {
  DrawBox(X, Y, W, H, BorderWidth, Colour, EdgeFlags, 0);
}

void TLook::DrawGrid(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour,
                     int32_t EdgeFlags, int32_t ScrollBars) {
  DrawBox(X, Y, W, H, BorderWidth, Colour, EdgeFlags, ScrollBars);
}

void TLook::DrawSplitter(int32_t X, int32_t Y, int32_t W, int32_t H, TColor) { Outline(X, Y, W, H); }
// These kinds stay blank even in a look that overrides DrawBox, since they do not pass through it.
void TLook::DrawControlBar(int32_t, int32_t, int32_t, int32_t, TColor, int32_t) {}
void TLook::DrawTrackBar(int32_t, int32_t, int32_t, int32_t, TColor, bool, int32_t, int32_t) {}
void TLook::DrawProgressBar(int32_t, int32_t, int32_t, int32_t, TColor, int32_t, int32_t, int32_t, bool) {}
void TLook::DrawUpDown(int32_t, int32_t, int32_t, int32_t, TColor) {}
void TLook::DrawTreeView(int32_t, int32_t, int32_t, int32_t, int32_t, TColor, int32_t) {}
void TLook::DrawListView(int32_t, int32_t, int32_t, int32_t, int32_t, TColor, int32_t) {}

void TLook::DrawHeaderSection(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t, bool) { Outline(X, Y, W, H); }
void TLook::DrawStatusBar(int32_t, int32_t, int32_t, int32_t, TColor) {}
void TLook::DrawStatusPanel(int32_t X, int32_t Y, int32_t W, int32_t H) { Outline(X, Y, W, H); }
void TLook::DrawEdgeBar(int32_t, int32_t, int32_t, int32_t, TColor, int32_t) {}
void TLook::DrawToolButton(int32_t X, int32_t Y, int32_t W, int32_t H, bool, int32_t) { Outline(X, Y, W, H); }

void TLook::DrawTab(int32_t X, int32_t Y, int32_t W, int32_t H, TColor Colour, bool, int32_t, int32_t) {
  // The fill comes first so that it does not cover the lines drawn next.
  FillRectangle(X, Y, W, H, Colour);
  // Open at the bottom.
  const TPoint Points[] = {{X, Y + H - 1}, {X, Y}, {X + W, Y}, {X + W, Y + H - 1}};
  Polyline(Points, 3);
}

void TLook::DrawTabControl(int32_t, int32_t, int32_t, int32_t, TColor) {}

void TLook::DrawForm(int32_t X, int32_t Y, int32_t W, int32_t H, TColor Colour, int32_t, int32_t,
                     int32_t BorderWidth, int32_t CaptionHeight, bool, bool) {
  // Fills only the area inside the border and below the caption. For a 200 by 100 form at 0, 0
  // with border 4 and caption 20, that is 192 by 72 at 4, 24.
  FillRectangle(X + BorderWidth, Y + BorderWidth + CaptionHeight, W - 2 * BorderWidth,
                H - 2 * BorderWidth - CaptionHeight, Colour);
}

void TLook::DrawDataModule(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t, int32_t, bool) {
  Outline(X, Y, W, H);
}

void TLook::DrawFrame(int32_t X, int32_t Y, int32_t W, int32_t H) { Outline(X, Y, W, H); }
void TLook::DrawReport(int32_t X, int32_t Y, int32_t W, int32_t H) { Outline(X, Y, W, H); }

// ---- Look registry -----------------------------------------------------------------------------

namespace {

// Null before the first registration and again after UnregisterLooks, so each user has to test it
// or create the list.
std::unique_ptr<std::vector<TLookClass>>& Registry() {
  static std::unique_ptr<std::vector<TLookClass>> Instance;
  return Instance;
}

}  // namespace

void RegisterLook(const TLookClass& LookClass) {
  auto& R = Registry();
  if (!R) R = std::make_unique<std::vector<TLookClass>>();
  // The check runs before the insertion, so a refused duplicate leaves the list as it was.
  if (FindLookClass(LookClass.Name))
    throw Exception(Format(res::SLookAlreadyRegistered, {Utf8ToWide(LookClass.Name)}));
  // Copies the entry but not the characters of Name, which must outlive it. Growth may move the
  // entries, so pointers from FindLookClass do not survive a registration.
  R->push_back(LookClass);
}

void UnregisterLook(const char* Name) {
  auto& R = Registry();
  if (!R) return;
  std::erase_if(*R, [Name](const TLookClass& C) { return std::strcmp(C.Name, Name) == 0; });
}

const std::vector<TLookClass>& RegisteredLooks() {
  static const std::vector<TLookClass> None;
  // The empty static list lets callers iterate without a null test. A reference to the real list
  // dangles once UnregisterLooks has run.
  return Registry() ? *Registry() : None;
}

const TLookClass* FindLookClass(const char* Name) {
  for (const TLookClass& C : RegisteredLooks())
    if (std::strcmp(C.Name, Name) == 0) return &C;
  return nullptr;
}

// A second call without UnregisterLooks in between raises the duplicate error, because "TLook" is
// still listed.
void RegisterLooks() {
  RegisterLook({"TLook", [] { return std::make_unique<TLook>(); }});
}

// Drops every entry, including looks registered elsewhere; a later RegisterLook starts a new list.
void UnregisterLooks() { Registry().reset(); }

}  // namespace ql
