#include "core/ui/windows_faces.h"

#include <QByteArray>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainterPath>
#include <QRawFont>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <span>
#include <tuple>
#include <vector>

#include "core/ui/font_tables.h"

namespace ql {

namespace {

// Where the faces come from: Wine's own fonts (fonts-wine) as Wine's dialog manager uses them,
// and the Liberation fonts, metric-compatible with Arial, Times New Roman and Courier New.
const char* const WineFolders[] = {"/usr/share/wine/fonts", "/usr/local/share/wine/fonts",
                                   "/opt/wine-stable/share/wine/fonts"};
const char* const LiberationFolders[] = {"/usr/share/fonts/truetype/liberation",
                                         "/usr/share/fonts/truetype/liberation2"};

struct TStandIn {
  std::vector<const char*> Names;  // the Windows names, compared without regard to case
  bool Wine;                       // in Wine's folder, else in Liberation's
  const char* Regular;
  const char* Bold;  // nullptr: the regular face emboldened, one pixel wider a letter
  // nullptr: italics are the upright face slanted, as GDI slants a face without italics
  const char* Italic = nullptr;
  const char* BoldItalic = nullptr;
};

// "MS Shell Dlg" and "MS Shell Dlg 2" are Tahoma as Wine substitutes them; "Helv" is MS Sans Serif.
// "System" is the bold face of the system font, so its bold is itself.
const TStandIn StandIns[] = {
    {{"MS Shell Dlg", "MS Shell Dlg 2", "Tahoma"}, true, "tahoma.ttf", "tahomabd.ttf"},
    {{"MS Sans Serif", "Helv"}, true, "ms_sans_serif.ttf", nullptr},
    {{"Courier"}, true, "courier.ttf", nullptr},
    {{"Small Fonts"}, true, "small_fonts.ttf", nullptr},
    {{"System"}, true, "system.ttf", "system.ttf"},
    {{"Arial"}, false, "LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf", "LiberationSans-Italic.ttf",
     "LiberationSans-BoldItalic.ttf"},
    {{"Times New Roman"}, false, "LiberationSerif-Regular.ttf", "LiberationSerif-Bold.ttf",
     "LiberationSerif-Italic.ttf", "LiberationSerif-BoldItalic.ttf"},
    {{"Courier New"}, false, "LiberationMono-Regular.ttf", "LiberationMono-Bold.ttf", "LiberationMono-Italic.ttf",
     "LiberationMono-BoldItalic.ttf"},
};
// Where a dialog names a face the machine lacks, Wine's font mapper gives it its default sans-serif
// face, Arial's stand-in.
constexpr size_t FallbackStandIn = 5;

// A bitmap size of a face without outlines.
struct TStrike {
  int Ppem = 0;
  int Ascent = 0;
  int Descent = 0;
};

struct TLoadedFace {
  QString Regular, Bold, Italic, BoldItalic, Family;
  std::vector<TStrike> Strikes;  // empty for an outline face
  int DrawnPpem = 0;             // the size of a bitmap face that Qt draws: its first
};

struct TFaces {
  std::mutex Lock;
  bool Loaded = false;
  std::vector<TLoadedFace> Faces;  // by StandIns index; Regular empty when not installed
  QStringList StandInOnly;
  std::map<QString, bool> MachineFamilies;  // by case-folded name
  // Fonts selected, by face, em height, boldness and slant.
  std::map<std::tuple<size_t, int, bool, bool>, TWindowsFaceFont> Selected;
  // Base unit, text height and ascent by face, em height and boldness.
  std::map<std::tuple<size_t, int, bool>, std::tuple<int, int, int>> Measured;
};

TFaces& Faces() {
  static TFaces Instance;
  return Instance;
}

QString FindFile(const TStandIn& StandIn, const char* File) {
  if (!File) return {};
  const std::span<const char* const> Folders =
      StandIn.Wine ? std::span<const char* const>(WineFolders) : std::span<const char* const>(LiberationFolders);
  for (const char* Folder : Folders) {
    const QString Path = QString::fromUtf8(Folder) + '/' + QString::fromUtf8(File);
    if (QFile::exists(Path)) return Path;
  }
  return {};
}

// The bitmap sizes of a face without outlines (its letters have none), smallest first: the EBLC
// table's size records.
std::vector<TStrike> StrikesOf(const QString& File, int& DrawnPpem) {
  const QRawFont Raw(File, 12);
  std::vector<TStrike> Strikes;
  const QList<quint32> Letter = Raw.glyphIndexesForString(QStringLiteral("A"));
  if (!Raw.isValid() || Letter.isEmpty() || !Raw.pathForGlyph(Letter.front()).isEmpty()) return Strikes;
  const QByteArray Table = Raw.fontTable("EBLC");
  const auto Count = static_cast<int32_t>(FontTableU32(Table, 4));
  for (int32_t I = 0; I < Count && 8 + (I + 1) * 48 <= Table.size(); ++I) {
    const int Record = 8 + I * 48;
    TStrike Strike;
    Strike.Ascent = static_cast<int8_t>(Table[Record + 16]);
    Strike.Descent = -static_cast<int8_t>(Table[Record + 17]);
    Strike.Ppem = static_cast<uint8_t>(Table[Record + 45]);
    if (Strike.Ppem > 0 && Strike.Ascent > 0) Strikes.push_back(Strike);
  }
  if (!Strikes.empty()) DrawnPpem = Strikes.front().Ppem;
  std::sort(Strikes.begin(), Strikes.end(), [](const TStrike& A, const TStrike& B) { return A.Ppem < B.Ppem; });
  return Strikes;
}

void LoadLocked(TFaces& State) {
  // The font database needs the application; without one nothing is loaded yet.
  if (State.Loaded || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  State.Loaded = true;
  const QStringList Installed = QFontDatabase::families();
  for (const TStandIn& StandIn : StandIns) {
    TLoadedFace Face;
    Face.Regular = FindFile(StandIn, StandIn.Regular);
    if (!Face.Regular.isEmpty()) {
      const int Id = QFontDatabase::addApplicationFont(Face.Regular);
      Face.Family = QFontDatabase::applicationFontFamilies(Id).value(0);
      if (Face.Family.isEmpty()) {
        Face.Regular.clear();
      } else {
        Face.Bold = FindFile(StandIn, StandIn.Bold);
        if (!Face.Bold.isEmpty() && Face.Bold != Face.Regular) QFontDatabase::addApplicationFont(Face.Bold);
        // Italics are drawn from their files, not found by family.
        Face.Italic = FindFile(StandIn, StandIn.Italic);
        Face.BoldItalic = FindFile(StandIn, StandIn.BoldItalic);
        Face.Strikes = StrikesOf(Face.Regular, Face.DrawnPpem);
        if (!Installed.contains(Face.Family) && !State.StandInOnly.contains(Face.Family))
          State.StandInOnly.push_back(Face.Family);
      }
    }
    State.Faces.push_back(std::move(Face));
  }
}

// A family installed on the machine (not one the stand-ins brought), compared without regard to
// case; asked of the font database once per name.
bool IsMachineFamily(TFaces& State, QStringView Name) {
  const QString Key = Name.toString().toCaseFolded();
  if (const auto Known = State.MachineFamilies.find(Key); Known != State.MachineFamilies.end()) return Known->second;
  bool Found = false;
  for (const QString& Family : QFontDatabase::families())
    if (Name.compare(Family, Qt::CaseInsensitive) == 0 && !State.StandInOnly.contains(Family)) Found = true;
  State.MachineFamilies.emplace(Key, Found);
  return Found;
}

// The stand-in of Name, installed; for a face the machine lacks the default sans-serif stand-in;
// nullptr without one.
const TLoadedFace* FaceOf(TFaces& State, QStringView Name, size_t& Index) {
  if (!State.Loaded) return nullptr;
  for (size_t I = 0; I < std::size(StandIns); ++I)
    for (const char* Candidate : StandIns[I].Names)
      if (Name.compare(QLatin1StringView(Candidate), Qt::CaseInsensitive) == 0) {
        Index = I;
        return State.Faces[I].Regular.isEmpty() ? nullptr : &State.Faces[I];
      }
  if (Name.isEmpty() || IsMachineFamily(State, Name)) return nullptr;
  Index = FallbackStandIn;
  return State.Faces[Index].Regular.isEmpty() ? nullptr : &State.Faces[Index];
}

// The size a bitmap face is drawn at for an em height, as the dialog manager picks it: the
// largest size whose em (the ascent) does not exceed the height, else the smallest; a height of
// twice that em or more scales it by the whole factor.
const TStrike& PickStrike(const std::vector<TStrike>& Strikes, int EmPixels, int& Scale) {
  const TStrike* Best = &Strikes.front();
  for (const TStrike& Strike : Strikes)
    if (Strike.Ascent <= EmPixels && Strike.Ascent > Best->Ascent) Best = &Strike;
  Scale = std::max(1, EmPixels / Best->Ascent);
  return *Best;
}

// Units * Em / UnitsPerEm rounded half up.
int Scaled(int Units, int Em, int UnitsPerEm) {
  return static_cast<int>((2LL * Units * Em + UnitsPerEm) / (2LL * UnitsPerEm));
}

int LettersWidth(const QRawFont& Raw) {
  static const QString Letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  double Width = 0;
  for (const QPointF& Advance : Raw.advancesForGlyphIndexes(Raw.glyphIndexesForString(Letters))) Width += Advance.x();
  return static_cast<int>(std::lround(Width));
}

// The width of the 52 letters, and the ascent and height of the text metrics.
bool Measure(const TLoadedFace& Face, int EmPixels, bool Bold, int& Width, int& Height, int& Above) {
  if (!Face.Strikes.empty()) {
    int Scale = 1;
    const TStrike& Strike = PickStrike(Face.Strikes, EmPixels, Scale);
    const QRawFont Raw(Face.Regular, Strike.Ppem, QFont::PreferFullHinting);
    if (!Raw.isValid()) return false;
    Width = LettersWidth(Raw) * Scale + (Bold ? 52 : 0);
    Height = (Strike.Ascent + Strike.Descent) * Scale;
    Above = Strike.Ascent * Scale;
    return true;
  }
  // An outline face: hinted advances, and the height from the Windows ascent and descent.
  const QRawFont Raw(Bold && !Face.Bold.isEmpty() ? Face.Bold : Face.Regular, EmPixels, QFont::PreferFullHinting);
  if (!Raw.isValid()) return false;
  const QByteArray Head = Raw.fontTable("head"), Os2 = Raw.fontTable("OS/2"), Hhea = Raw.fontTable("hhea");
  const int UnitsPerEm = FontTableU16(Head, 18);
  if (UnitsPerEm <= 0) return false;
  int Ascent = FontTableU16(Os2, 74), Descent = FontTableU16(Os2, 76);
  if (Ascent + Descent == 0) Ascent = FontTableS16(Hhea, 4), Descent = -FontTableS16(Hhea, 6);
  Width = LettersWidth(Raw) + (Bold && Face.Bold.isEmpty() ? 52 : 0);
  Above = Scaled(Ascent, EmPixels, UnitsPerEm);
  Height = Above + Scaled(Descent, EmPixels, UnitsPerEm);
  return true;
}

// The measures of a face at an em height, once each.
bool MeasureOnce(TFaces& State, size_t Index, const TLoadedFace& Face, int EmPixels, bool Bold,
                 std::tuple<int, int, int>& Result) {
  const auto Key = std::make_tuple(Index, EmPixels, Bold);
  auto Found = State.Measured.find(Key);
  if (Found == State.Measured.end()) {
    int Width = 0, Height = 0, Above = 0;
    if (!Measure(Face, EmPixels, Bold, Width, Height, Above) || Width <= 0 || Height <= 0) return false;
    Found = State.Measured.emplace(Key, std::make_tuple((Width / 26 + 1) / 2, Height, Above)).first;
  }
  Result = Found->second;
  return true;
}

}  // namespace

void LoadWindowsFaces() {
  TFaces& State = Faces();
  std::lock_guard Guard(State.Lock);
  LoadLocked(State);
}

bool IsStandInOnlyFamily(const QString& Family) {
  TFaces& State = Faces();
  std::lock_guard Guard(State.Lock);
  return State.Loaded && State.StandInOnly.contains(Family);
}

bool FindWindowsFace(QStringView Name, int EmPixels, TWindowsFace& Face) {
  if (EmPixels <= 0) return false;
  TFaces& State = Faces();
  std::lock_guard Guard(State.Lock);
  size_t Index = 0;
  const TLoadedFace* Loaded = FaceOf(State, Name, Index);
  if (!Loaded) return false;
  Face.Family = Loaded->Family;
  Face.Emboldened = Loaded->Bold.isEmpty();
  if (Loaded->Strikes.empty()) {
    Face.PixelSize = EmPixels;
    return true;
  }
  int Scale = 1;
  Face.PixelSize = PickStrike(Loaded->Strikes, EmPixels, Scale).Ppem;
  return Scale == 1 && Face.PixelSize == Loaded->DrawnPpem;
}

QString WindowsFaceFallback(QStringView Name) {
  TFaces& State = Faces();
  std::lock_guard Guard(State.Lock);
  size_t Index = 0;
  const TLoadedFace* Loaded = FaceOf(State, Name, Index);
  return Loaded && Index == FallbackStandIn && !StandIns[Index].Names.empty() &&
                 Name.compare(QLatin1StringView(StandIns[Index].Names.front()), Qt::CaseInsensitive) != 0
             ? Loaded->Family
             : QString();
}

bool MeasureWindowsFace(QStringView Name, int EmPixels, bool Bold, int& BaseX, int& BaseY) {
  if (EmPixels <= 0) return false;
  TFaces& State = Faces();
  std::lock_guard Guard(State.Lock);
  size_t Index = 0;
  const TLoadedFace* Loaded = FaceOf(State, Name, Index);
  if (!Loaded) return false;
  std::tuple<int, int, int> Measures;
  if (!MeasureOnce(State, Index, *Loaded, EmPixels, Bold, Measures)) return false;
  BaseX = std::get<0>(Measures);
  BaseY = std::get<1>(Measures);
  return true;
}

namespace {

// The OS/2 table's average width at an em height, rounded as the text metrics round it.
int AverageWidth(const QString& File, int EmPixels) {
  const QRawFont Raw(File, std::max(EmPixels, 1));
  const QByteArray Head = Raw.fontTable("head"), Os2 = Raw.fontTable("OS/2");
  const int UnitsPerEm = FontTableU16(Head, 18);
  if (UnitsPerEm <= 0 || Os2.size() < 4) return std::max(1, EmPixels / 2);
  return std::max(1, Scaled(FontTableS16(Os2, 2), EmPixels, UnitsPerEm));
}

}  // namespace

namespace {

bool SelectLocked(TFaces& State, size_t Index, const TLoadedFace* Loaded, int EmPixels, bool Bold, bool Italic,
                  TWindowsFaceFont& Font) {
  const auto Key = std::make_tuple(Index, EmPixels, Bold, Italic);
  if (const auto Known = State.Selected.find(Key); Known != State.Selected.end()) {
    Font = Known->second;
    return true;
  }
  Font = {};
  Font.Family = Loaded->Family;
  Font.Bold = Bold;
  Font.Emboldened = Bold && Loaded->Bold.isEmpty();
  const QString& Slant = Bold ? Loaded->BoldItalic : Loaded->Italic;
  Font.Italic = Italic && !Slant.isEmpty();
  Font.Slanted = Italic && Slant.isEmpty();
  Font.File = Font.Italic ? Slant : Bold && !Loaded->Bold.isEmpty() ? Loaded->Bold : Loaded->Regular;
  std::tuple<int, int, int> Measures;
  if (!Loaded->Strikes.empty()) {
    const TStrike& Strike = PickStrike(Loaded->Strikes, EmPixels, Font.Scale);
    Font.Bitmap = true;
    Font.PixelSize = Strike.Ppem;
    Font.Ascent = Strike.Ascent * Font.Scale;
    Font.Height = (Strike.Ascent + Strike.Descent) * Font.Scale;
    // A bitmap face's average width is that of its small letters, as GDI gives it.
    const QRawFont Raw(Font.File, Strike.Ppem, QFont::PreferFullHinting);
    double Small = 0;
    const QList<QPointF> Advances =
        Raw.advancesForGlyphIndexes(Raw.glyphIndexesForString(QStringLiteral("abcdefghijklmnopqrstuvwxyz")));
    for (const QPointF& Advance : Advances) Small += Advance.x();
    Font.AveCharWidth =
        (Advances.size() == 26 ? static_cast<int>(std::lround(Small / 26)) : AverageWidth(Font.File, Strike.Ppem)) *
        Font.Scale;
  } else {
    if (!MeasureOnce(State, Index, *Loaded, EmPixels, Bold, Measures)) return false;
    Font.PixelSize = EmPixels;
    Font.Height = std::get<1>(Measures);
    Font.Ascent = std::get<2>(Measures);
    Font.AveCharWidth = AverageWidth(Font.File, EmPixels);
  }
  if (Font.Emboldened) ++Font.AveCharWidth;
  State.Selected.emplace(Key, Font);
  return true;
}

}  // namespace

bool SelectWindowsFace(QStringView Name, int EmPixels, bool Bold, bool Italic, TWindowsFaceFont& Font) {
  if (EmPixels <= 0) return false;
  TFaces& State = Faces();
  std::lock_guard Guard(State.Lock);
  size_t Index = 0;
  const TLoadedFace* Loaded = FaceOf(State, Name, Index);
  return Loaded && SelectLocked(State, Index, Loaded, EmPixels, Bold, Italic, Font);
}

namespace {

// The loaded face of a drawing font's family and the em height of its pixel size (a bitmap face
// is drawn at one of its sizes, whose em is its ascent); nullptr for a font that is no stand-in.
const TLoadedFace* DrawnFaceLocked(TFaces& State, const QString& Family, int PixelSize, size_t& Index,
                                   int& EmPixels) {
  if (PixelSize <= 0 || Family.isEmpty() || !State.Loaded) return nullptr;
  for (size_t I = 0; I < State.Faces.size(); ++I) {
    const TLoadedFace& Face = State.Faces[I];
    if (Face.Regular.isEmpty() || Face.Family != Family) continue;
    EmPixels = PixelSize;
    if (!Face.Strikes.empty()) {
      const auto Strike = std::find_if(Face.Strikes.begin(), Face.Strikes.end(),
                                       [&](const TStrike& S) { return S.Ppem == PixelSize; });
      if (Strike == Face.Strikes.end()) return nullptr;
      EmPixels = Strike->Ascent;
    }
    Index = I;
    return &Face;
  }
  return nullptr;
}

}  // namespace

bool SelectWindowsDrawingFace(const QString& Family, int PixelSize, bool Bold, bool Italic, TWindowsFaceFont& Font) {
  TFaces& State = Faces();
  std::lock_guard Guard(State.Lock);
  size_t Index = 0;
  int EmPixels = 0;
  const TLoadedFace* Face = DrawnFaceLocked(State, Family, PixelSize, Index, EmPixels);
  return Face && SelectLocked(State, Index, Face, EmPixels, Bold, Italic, Font);
}

bool WindowsFaceLineMetrics(const QString& Family, int PixelSize, bool Bold, int& Ascent, int& Height) {
  TFaces& State = Faces();
  std::lock_guard Guard(State.Lock);
  size_t Index = 0;
  int EmPixels = 0;
  const TLoadedFace* Face = DrawnFaceLocked(State, Family, PixelSize, Index, EmPixels);
  std::tuple<int, int, int> Measures;
  if (!Face || !MeasureOnce(State, Index, *Face, EmPixels, Bold, Measures)) return false;
  Height = std::get<1>(Measures);
  Ascent = std::get<2>(Measures);
  return true;
}

}  // namespace ql
