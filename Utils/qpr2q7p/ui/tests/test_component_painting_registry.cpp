// Every component class that the program's start-up registers paints itself where it stands
// once the user interface has started, and not only its caption: outside the caption's text
// rectangle something changes for every class whose own painting draws more than text, and the
// pixels at its look's own coordinates (edges, faces, frames, marks) have that look's colours; the
// caption is drawn once, from the link that carries it. The registry is walked as the program
// fills it (the test environment runs the program's start-up).
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "Utils/qpr2q7p/startup.h"
#include "Utils/qpr2q7p/ui/ui_startup.h"
#include "core/colors.h"
#include "core/ui/widgets/tests/offscreen_app.h"
#include "forms/rad_form.h"
#include "forms/ui/look_view.h"
#include "forms/ui/windows_look.h"

namespace ql {
namespace {

// The form, with or without the component, drawn in the Windows look.
QImage PaintForm(TRadForm& Form) {
  TLookView View(std::make_unique<TWindowsLook>(), 360, 260);
  View.PaintForm(Form);
  View.Look().Canvas->end();
  QImage Image = View.Image().copy();
  Form.SetView(nullptr);
  return Image;
}

std::unique_ptr<TRadForm> NewForm() {
  auto Form = CreateComponent<TRadForm>();
  Form->SetName(u"Form1");
  Form->SetBounds(0, 0, 320, 220);
  return Form;
}

// A component of Class named "C" at (40, 40) 120 x 60 whose visible text is Caption, in its Text
// link (without a document no link gets a value, so the Caption link cannot carry it), and whose
// Caption link, still without value, keeps the stored text Hidden; nullptr for a class that makes
// no component.
TRadComponent* AddComponent(TRadForm& Form, const TQlClass& Class, const WideString& Caption,
                            const WideString& Hidden = {}) {
  std::unique_ptr<TQlObject> Made = TQlObject::CreateByClassName(Class.Name);
  auto* Component = dynamic_cast<TRadComponent*>(Made.get());
  if (!Component) return nullptr;
  Made.release();
  Component->SetName(u"C");
  Form.AddChild(std::unique_ptr<TRadComponent>(Component));
  Component->SetBounds(40, 40, 120, 60);
  Component->SetStoredText(Caption);
  Component->GetCaptionLink()->SetLocalText(Hidden);
  Form.Loaded();
  return Component;
}

struct TBox {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;  // Right and Bottom excluded
  bool Contains(int X, int Y) const { return X >= Left && X < Right && Y >= Top && Y < Bottom; }
  void Add(int X, int Y) {
    if (Right <= Left) *this = {X, Y, X + 1, Y + 1};
    Left = std::min(Left, X);
    Top = std::min(Top, Y);
    Right = std::max(Right, X + 1);
    Bottom = std::max(Bottom, Y + 1);
  }
};

QRgb Rgb(TColor Colour) {
  const TColor C = ColorToRGB(Colour);
  return static_cast<QRgb>(GetRValue(C)) << 16 | static_cast<QRgb>(GetGValue(C)) << 8 | GetBValue(C);
}

// The painted component: its view rectangle in the image, read at coordinates from its edges.
struct TShown {
  const QImage& Image;
  TRect R;
  QRgb At(int X, int Y) const { return Image.pixel(X, Y) & 0xFFFFFF; }
  int Left() const { return R.Left; }
  int Top() const { return R.Top; }
  int Right() const { return R.Right - 1; }
  int Bottom() const { return R.Bottom - 1; }
  int MidX() const { return (R.Left + R.Right) / 2; }
  int MidY() const { return (R.Top + R.Bottom) / 2; }
  // Changes between black and not black along the top edge: a dashed outline has many.
  int DashesAlongTop() const {
    int Changes = 0;
    for (int X = Left() + 1; X < Right() - 1; ++X) Changes += (At(X, Top()) == 0) != (At(X + 1, Top()) == 0);
    return Changes;
  }
};

using TLookCheck = std::function<void(const TShown&)>;

// Each look by the pixels that only it has where the component stands (120 x 60, caption "Ab").
void SunkenEdges(const TShown& S) {  // a window box: shadow, then dark shadow, light at the right
  EXPECT_EQ(S.At(S.Left(), S.MidY()), Rgb(clBtnShadow));
  EXPECT_EQ(S.At(S.Left() + 1, S.MidY()), Rgb(cl3DDkShadow));
  EXPECT_EQ(S.At(S.Right(), S.MidY()), Rgb(clBtnHighlight));
}
void SunkenWindow(const TShown& S) {
  SunkenEdges(S);
  EXPECT_EQ(S.At(S.Left() + 8, S.Bottom() - 8), Rgb(clWindow));
}
void SunkenFace(const TShown& S) {
  SunkenEdges(S);
  EXPECT_EQ(S.At(S.MidX(), S.MidY()), Rgb(clBtnFace));
}
void ButtonEdges(const TShown& S) {  // light corner at the top left, dark one at the bottom right
  EXPECT_EQ(S.At(S.Left(), S.Top()), Rgb(cl3DLight));
  EXPECT_EQ(S.At(S.Left() + 1, S.Top() + 1), Rgb(clBtnHighlight));
  EXPECT_EQ(S.At(S.Right(), S.Bottom()), Rgb(cl3DDkShadow));
}
void RaisedPanel(const TShown& S) {  // highlight at the top left, shadow at the bottom right
  EXPECT_EQ(S.At(S.Left(), S.Top()), Rgb(clBtnHighlight));
  EXPECT_EQ(S.At(S.Right(), S.Bottom()), Rgb(clBtnShadow));
  EXPECT_EQ(S.At(S.Left() + 1, S.MidY()), Rgb(clBtnFace));
}
void LoweredBevel(const TShown& S) {  // shadow at the top left, highlight at the bottom right, one line
  EXPECT_EQ(S.At(S.Left(), S.Top()), Rgb(clBtnShadow));
  EXPECT_EQ(S.At(S.Right(), S.Bottom()), Rgb(clBtnHighlight));
  EXPECT_NE(S.At(S.Left() + 1, S.MidY()), Rgb(cl3DDkShadow));
}
void GroupFrame(const TShown& S) {  // an etched frame that starts below the top, behind the caption
  EXPECT_EQ(S.At(S.Left(), S.MidY()), Rgb(clBtnShadow));
  EXPECT_EQ(S.At(S.Left() + 1, S.MidY()), Rgb(clBtnHighlight));
  EXPECT_EQ(S.At(S.MidX(), S.Top()), Rgb(clBtnFace));
}
void BlackFrame(const TShown& S) {  // a solid black outline round a filled or empty inside
  EXPECT_EQ(S.DashesAlongTop(), 0);
  for (const auto& [X, Y] : {std::pair{S.Left(), S.MidY()}, {S.MidX(), S.Top()}, {S.Right(), S.Bottom()}})
    EXPECT_EQ(S.At(X, Y), 0u) << X << "," << Y;
  EXPECT_NE(S.At(S.Left() + 1, S.MidY()), 0u);
}
void DashedOutline(const TShown& S) {
  EXPECT_GT(S.DashesAlongTop(), 10);
  EXPECT_EQ(S.At(S.MidX(), S.MidY()), Rgb(clBtnFace));
}
void ReportCorners(const TShown& S) {  // a white box with black corner marks, no edge between them
  EXPECT_EQ(S.At(S.Left(), S.Top()), 0u);
  EXPECT_EQ(S.At(S.Left() + 3, S.Top()), 0u);
  EXPECT_EQ(S.At(S.Right(), S.Bottom()), 0u);
  EXPECT_EQ(S.At(S.MidX(), S.Top()), Rgb(clWhite));
  EXPECT_EQ(S.At(S.MidX(), S.MidY()), Rgb(clWhite));
}
void WhiteBox(const TShown& S) {
  for (const auto& [X, Y] : {std::pair{S.Left(), S.Top()}, {S.MidX(), S.MidY()}, {S.Right(), S.Bottom()}})
    EXPECT_EQ(S.At(X, Y), Rgb(clWhite)) << X << "," << Y;
}
void TopLine(const TShown& S) {  // a bar: a shadow line along its top over the face
  EXPECT_EQ(S.At(S.MidX(), S.Top()), Rgb(clBtnShadow));
  EXPECT_EQ(S.At(S.MidX(), S.MidY()), Rgb(clBtnFace));
}

const std::map<std::string, TLookCheck>& Looks() {
  static const std::map<std::string, TLookCheck> Table = [] {
    std::map<std::string, TLookCheck> T;
    for (const char* Name :
         {"TRadBorderControl", "TRadBasicControl", "TRadEdit", "TRadMemo", "TRadRichEdit", "TRadButtonEdit",
          "TRadLabeledEdit", "TRadSpinEdit", "TRadUpDownEdit", "TRadIPAddress", "TRadCheckListBox",
          "TRadValueListEditor", "TRadDateTimePicker", "TRadOleContainer", "TRadOutline", "TRadFileListBox",
          "TRadDirectoryListBox", "TRadDriveComboBox", "TRadFilterComboBox", "TRadListView", "TRadTreeView",
          "TRadListBox", "TRadComboBox", "TRadQRPreview", "TRadColorComboBox", "TRadColorListBox",
          "TRadFontComboBox", "TRadComboEdit", "TRadCalendar"})
      T[Name] = SunkenWindow;
    for (const char* Name : {"TRadScrollBox", "TRadGrid", "TRadDataGrid", "TRadPalmTable"}) T[Name] = SunkenEdges;
    T["TRadScrollBox"] = SunkenFace;
    for (const char* Name : {"TRadButton", "TRadPictureButton", "TRadSpeedButton", "TRadToolButton", "TRadTabControl",
                             "TRadPageControl", "TRadHeaderControl", "TRadScrollBar", "TRadHorizontalScrollBar",
                             "TRadVerticalScrollBar", "TRadDataNavigator", "TRadUpDown"})
      T[Name] = ButtonEdges;
    for (const char* Name : {"TRadVisibleComponent", "TRadActionList", "TRadMainMenu", "TRadPopupMenu", "TRadTimer",
                             "TRadImageList", "TRadPanel", "TRadChart", "TRadFlatButton", "TRadHeader"})
      T[Name] = RaisedPanel;
    for (const char* Name :
         {"TRadBevel", "TRadControlBar", "TRadProgressBar", "TRadStatusBar", "TRadStaticText", "TRadCoolBar"})
      T[Name] = LoweredBevel;
    for (const char* Name : {"TRadGroupBox", "TRadShade", "TRadRadioGroup"}) T[Name] = GroupFrame;
    for (const char* Name : {"TRadShape", "TRadGauge", "TRadColorGrid", "TRadFramePicture", "TRadIconPicture",
                             "TRadBitmapPicture", "TRadMetafilePicture"})
      T[Name] = BlackFrame;
    // The notebook's outline is dashed, like the placeholders of pictures and animations.
    for (const char* Name : {"TRadNotebook", "TRadImage", "TRadAnimate", "TRadPaintBox"}) T[Name] = DashedOutline;
    for (const char* Name : {"TRadQRLabel", "TRadQRMemo", "TRadQRRichText", "TRadQRShape", "TRadQRLine",
                             "TRadQRVerticalDivider", "TRadQRImage"})
      T[Name] = ReportCorners;
    for (const char* Name : {"TRadQuickRep", "TRadWebBrowser", "TRadPageScroller"}) T[Name] = WhiteBox;
    for (const char* Name : {"TRadActionMainMenuBar", "TRadActionToolBar", "TRadToolBar"}) T[Name] = TopLine;
    T["TRadDefaultControl"] = [](const TShown& S) {  // an info box with a grey frame
      EXPECT_EQ(S.At(S.Left(), S.MidY()), Rgb(clGray));
      EXPECT_EQ(S.At(S.Right() - 3, S.Bottom() - 3), Rgb(clInfoBk));
    };
    T["TRadMediaPlayer"] = [](const TShown& S) {  // button faces side by side
      EXPECT_EQ(S.At(S.Left(), S.Top()), Rgb(cl3DLight));
      EXPECT_EQ(S.At(S.MidX(), S.Bottom()), Rgb(cl3DDkShadow));
    };
    T["TRadMonthCalendar"] = [](const TShown& S) {
      EXPECT_EQ(S.At(S.MidX(), S.Top() + 2), Rgb(clNavy));
      EXPECT_EQ(S.At(S.MidX(), S.Bottom() - 2), Rgb(clWindow));
    };
    T["TRadLine"] = [](const TShown& S) {  // from corner to corner
      EXPECT_EQ(S.At(S.Left(), S.Top()), 0u);
      EXPECT_EQ(S.At(S.Right(), S.Bottom()), 0u);
      EXPECT_EQ(S.At(S.Right(), S.Top()), Rgb(clBtnFace));
    };
    T["TRadSplitter"] = [](const TShown& S) {  // aligned to the left: a face with a dark right edge
      EXPECT_EQ(S.At(S.Right(), S.MidY()), 0u);
      EXPECT_EQ(S.At(S.MidX(), S.MidY()), Rgb(clBtnFace));
    };
    T["TRadTrackBar"] = [](const TShown& S) {  // the wide channel of a selection, ticks below
      int Channel = 0;
      for (int Y = S.Top(); Y < S.MidY(); ++Y) Channel += S.At(S.MidX(), Y) == Rgb(clWhite);
      EXPECT_GT(Channel, 0);
    };
    T["TRadCheckBox"] = [](const TShown& S) {  // the box left of the caption
      EXPECT_EQ(S.At(S.Left(), S.MidY()), Rgb(clBtnShadow));
      EXPECT_EQ(S.At(S.Left() + 1, S.MidY()), Rgb(cl3DDkShadow));
    };
    T["TRadRadioButton"] = [](const TShown& S) {  // the round button left of the caption
      EXPECT_EQ(S.At(S.Left(), S.MidY()), Rgb(clBtnShadow));
      EXPECT_EQ(S.At(S.Left() + 1, S.MidY()), Rgb(clBtnHighlight));
    };
    T["TRadColorBox"] = [](const TShown& S) {  // the black swatch of its colour
      SunkenEdges(S);
      EXPECT_EQ(S.At(S.Left() + 8, S.Bottom() - 8), 0u);
    };
    T["TRadRectanglePicture"] = [](const TShown& S) {  // filled black by its default kind
      EXPECT_EQ(S.At(S.MidX(), S.MidY()), 0u);
      EXPECT_EQ(S.At(S.Left() + 1, S.Top() + 1), 0u);
    };
    T["TRadQRBand"] = [](const TShown& S) {  // a white band with a silver frame at the right and bottom
      EXPECT_EQ(S.At(S.MidX(), S.MidY()), Rgb(clWhite));
      EXPECT_EQ(S.At(S.Right(), S.MidY()), Rgb(clSilver));
    };
    T["TRadTabSet"] = [](const TShown& S) {  // the dithered background: white and face by turns
      for (int X = S.MidX(); X < S.MidX() + 2; ++X) {
        const QRgb Here = S.At(X, S.MidY()), Right = S.At(X + 1, S.MidY()), Below = S.At(X, S.MidY() + 1);
        EXPECT_TRUE((Here == Rgb(clWhite)) != (Right == Rgb(clWhite))) << X;
        EXPECT_TRUE((Here == Rgb(clWhite)) != (Below == Rgb(clWhite))) << X;
        EXPECT_TRUE(Here == Rgb(clWhite) || Here == Rgb(clBtnFace)) << X;
      }
    };
    return T;
  }();
  return Table;
}

TEST(ComponentRegistryPainting, EveryVisibleClassPaintsMoreThanItsCaption) {
  test::EnsureOffscreenApp();
  TUserInterfaceScope UserInterface;
  // Pages are painted by the tab controls that hold them, never alone.
  const std::set<std::string> Pages = {"TRadTabSheet", "TRadNotebookPage"};
  // Classes whose own painting is their caption and nothing else.
  const std::set<std::string> TextOnly = {"TRadLabel", "TRadLinkLabel"};
  // Classes laid out as labels: their text box is the whole control, so all they draw lies in it.
  const std::set<std::string> WholeTextBox = {"TRadStaticText"};
  int Painted = 0;
  const QImage Empty = PaintForm(*NewForm());
  const TRadComponentFactory& Factory = RadComponentFactory();
  ASSERT_GT(Factory.GetCount(), 100);
  for (int I = 0; I < Factory.GetCount(); ++I) {
    const TQlClass& Class = Factory.GetClass(I);
    SCOPED_TRACE(Class.Name);
    auto Bare = NewForm();
    ASSERT_NE(AddComponent(*Bare, Class, u""), nullptr);
    const QImage Uncaptioned = PaintForm(*Bare);
    auto Form = NewForm();
    TRadComponent* Component = AddComponent(*Form, Class, u"Ab");
    const QImage Shown = PaintForm(*Form);
    if (!Component->IsVisible() || Pages.count(Class.Name)) continue;
    // The caption is drawn once: a text in the link that does not carry it changes nothing.
    auto Twice = NewForm();
    AddComponent(*Twice, Class, u"Ab", u"Xy");
    EXPECT_TRUE(PaintForm(*Twice) == Shown) << "the Caption link is drawn beside the visible text";
    // The caption's text rectangle: the link's own, with every pixel the caption changed.
    const TTextLink& Caption = *Component->GetTextLink();
    TBox Text{Caption.GetTextLeft(), Caption.GetTextTop(), Caption.GetTextRight(), Caption.GetTextBottom()};
    const TRect R = Component->GetViewRect();
    int Changed = 0, Outside = 0;
    for (int Y = R.Top; Y < R.Bottom; ++Y)
      for (int X = R.Left; X < R.Right; ++X)
        if (Shown.pixel(X, Y) != Uncaptioned.pixel(X, Y)) Text.Add(X, Y);
    for (int Y = R.Top; Y < R.Bottom; ++Y)
      for (int X = R.Left; X < R.Right; ++X) {
        if (Empty.pixel(X, Y) == Shown.pixel(X, Y)) continue;
        ++Changed;
        Outside += !Text.Contains(X, Y);
      }
    EXPECT_GT(Changed, 0) << "nothing painted at " << R.Left << "," << R.Top << " " << R.Right - R.Left << "x"
                          << R.Bottom - R.Top;
    if (!TextOnly.count(Class.Name)) {
      if (!WholeTextBox.count(Class.Name)) {
        EXPECT_GT(Outside, 0) << "only the caption painted, in " << Text.Left << "," << Text.Top << " "
                              << Text.Right - Text.Left << "x" << Text.Bottom - Text.Top;
      }
      const auto Look = Looks().find(Class.Name);
      if (Look == Looks().end()) ADD_FAILURE() << "no look to check";
      else Look->second(TShown{Shown, R});
    }
    ++Painted;
  }
  EXPECT_GT(Painted, 90);
}

}  // namespace
}  // namespace ql
