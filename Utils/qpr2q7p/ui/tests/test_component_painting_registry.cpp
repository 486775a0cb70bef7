// Every component class that the program's start-up registers paints itself where it stands
// once the user interface has started, and not only its caption: outside the caption's text
// rectangle something changes for every class whose own painting draws more than text. The
// registry is walked as the program fills it (the test environment runs the program's start-up).
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <set>
#include <string>

#include "Utils/qpr2q7p/startup.h"
#include "Utils/qpr2q7p/ui/ui_startup.h"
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

// A component of Class named "C" at (40, 40) 120 x 60 with Caption; nullptr for a class that makes
// no component.
TRadComponent* AddComponent(TRadForm& Form, const TQlClass& Class, const WideString& Caption) {
  std::unique_ptr<TQlObject> Made = TQlObject::CreateByClassName(Class.Name);
  auto* Component = dynamic_cast<TRadComponent*>(Made.get());
  if (!Component) return nullptr;
  Made.release();
  Component->SetName(u"C");
  Form.AddChild(std::unique_ptr<TRadComponent>(Component));
  Component->SetBounds(40, 40, 120, 60);
  Component->SetStoredText(Caption);
  Component->GetCaptionLink()->Text = Caption;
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

TEST(ComponentRegistryPainting, EveryVisibleClassPaintsMoreThanItsCaption) {
  test::EnsureOffscreenApp();
  TUserInterfaceScope UserInterface;
  // Pages are painted by the tab controls that hold them, never alone.
  const std::set<std::string> Pages = {"TRadTabSheet", "TRadNotebookPage"};
  // Classes whose own painting is their caption and nothing else.
  const std::set<std::string> TextOnly = {"TRadLabel"};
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
    // The caption's text rectangle: the link's own, with every pixel the caption changed.
    const TTextLink& Caption = *Component->GetCaptionLink();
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
    if (!TextOnly.count(Class.Name))
      EXPECT_GT(Outside, 0) << "only the caption painted, in " << Text.Left << "," << Text.Top << " "
                            << Text.Right - Text.Left << "x" << Text.Bottom - Text.Top;
    ++Painted;
  }
  EXPECT_GT(Painted, 90);
}

}  // namespace
}  // namespace ql
