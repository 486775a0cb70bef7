/*
 * Builds the picture for a button kind in memory instead of loading it from a resource. A kind
 * selects a 12 x 12 character figure, which is painted twice into a 36 x 18 pixel strip: in its
 * own colour on the left, and in grey with a white shadow on the right. The strip is then encoded
 * as a bitmap file and read back through the picture class. The figures are constants, and each
 * call returns a new picture that the caller owns.
 */
#include "forms/button_glyphs.h"

#include <string_view>

#include "core/streams.h"

namespace ql {

namespace {

constexpr int Side = 18;
// Pixels hold alpha in the top byte, then red, green and blue, so the leading FF makes each colour
// opaque.
constexpr uint32_t Olive = 0xFF808000u, Grey = 0xFF808080u, White = 0xFFFFFFFFu;

// 12 x 12 figures, drawn 3 pixels in from the glyph's top-left corner; '#' takes the kind's colour.
struct TFigure {
  // Used for the normal glyph only; the disabled one takes Grey and White whatever the kind.
  uint32_t Colour;
  // The painting loops read 12 characters from each row without looking for its end, so a row must
  // not be shorter.
  const char* Rows[12];
};

constexpr TFigure Check{0xFF008000u,
                        {"............", "..........##", ".........##.", "........##..", ".......##...", "##....##....",
                         ".##..##.....", "..####......", "...##.......", "............", "............", "............"}};
constexpr TFigure Cross{0xFFC00000u,
                        {"##........##", ".##......##.", "..##....##..", "...##..##...", "....####....", ".....##.....",
                         "....####....", "...##..##...", "..##....##..", ".##......##.", "##........##", "............"}};
constexpr TFigure Question{0xFF0000C0u,
                           {"...######...", "..##....##..", "..##....##..", "........##..", ".......##...", "......##....",
                            ".....##.....", ".....##.....", "............", ".....##.....", ".....##.....", "............"}};
constexpr TFigure NoEntry{0xFFC00000u,
                          {"....####....", "..##....##..", ".##......##.", ".#......###.", "#......##..#", "#.....##...#",
                           "#....##....#", "#...##.....#", ".###......#.", ".##......##.", "..##....##..", "....####...."}};
constexpr TFigure Door{0xFF804000u,
                       {"..########..", "..#......#..", "..#......#..", "..#......#..", "..#......#..", "..#....#.#..",
                        "..#....#.#..", "..#......#..", "..#......#..", "..#......#..", "..########..", "............"}};
constexpr TFigure Retry{0xFF008000u,
                        {"....####.#..", "..##....##..", ".##....###..", ".#..........", "#...........", "#...........",
                         "#.........#.", ".#........#.", ".##......##.", "..##....##..", "....####....", "............"}};
constexpr TFigure Ignore{0xFF0000C0u,
                         {".....##.....", ".....##.....", "............", "....####....", "...######...", "..#.####.#..",
                          "....####....", "....#..#....", "...##..##...", "..##....##..", "..#......#..", "............"}};
constexpr TFigure All{0xFF008000u,
                      {"............", "...........#", "..........##", ".........##.", "#..#....##..", "##.##..##...",
                       ".####.##....", "..######....", "...##.#.....", "............", "............", "............"}};

// Kinds with a similar meaning share a figure, such as bkOK and bkYes. A kind without a case gets
// nullptr, which LoadKindGlyph passes on as "no glyph".
const TFigure* FigureOf(TBitBtnKind Kind) {
  switch (Kind) {
    case bkOK: case bkYes: return &Check;
    case bkCancel: case bkAbort: return &Cross;
    case bkHelp: return &Question;
    case bkNo: return &NoEntry;
    case bkClose: return &Door;
    case bkRetry: return &Retry;
    case bkIgnore: return &Ignore;
    case bkAll: return &All;
    default: return nullptr;
  }
}

}  // namespace

std::unique_ptr<TQlPicture> LoadKindGlyph(TBitBtnKind Kind) {
  const TFigure* Figure = FigureOf(Kind);
  if (!Figure) return nullptr;
  // Everything starts olive. The lowest painted row is 15 (Y = 11 plus 4), so the bottom-left
  // pixel in row 17 keeps the transparent colour.
  TRgbaImage Strip{2 * Side, Side, std::vector<uint32_t>(static_cast<size_t>(2 * Side * Side), Olive)};
  for (int Y = 0; Y < 12; ++Y)
    for (int X = 0; X < 12; ++X) {
      if (Figure->Rows[Y][X] != '#') continue;
      // A row of the strip is 2 * Side = 36 pixels, so the figure's cell (0, 0) lands at 3 * 36 +
      // 3 = 111.
      Strip.Pixels[static_cast<size_t>((Y + 3) * 2 * Side + X + 3)] = Figure->Colour;
      // The disabled glyph: grey, with a white copy one pixel right and down.
      Strip.Pixels[static_cast<size_t>((Y + 4) * 2 * Side + Side + X + 4)] = White;
    }
  // Grey is painted after white and so wins where they meet: in Cross, cell (0, 0) puts white on
  // the place of cell (1, 1), which then turns grey.
  for (int Y = 0; Y < 12; ++Y)
    for (int X = 0; X < 12; ++X)
      if (Figure->Rows[Y][X] == '#') Strip.Pixels[static_cast<size_t>((Y + 3) * 2 * Side + Side + X + 3)] = Grey;
  TMemoryStream Stream(EncodeBitmapFile(Strip));
  auto Picture = std::make_unique<TQlPicture>();
  // A failed load also gives nullptr, so callers must expect it even for a kind that has a figure.
  if (!Picture->TryLoadFromStream(Stream)) return nullptr;
  return Picture;
}

}  // namespace ql
