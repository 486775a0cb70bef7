// Every component class that the program's start-up registers paints something where it stands
// once the user interface has started: the registry is walked as the program fills it (the test
// environment runs the program's start-up).
#include <gtest/gtest.h>

#include <QImage>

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

TEST(ComponentRegistryPainting, EveryVisibleClassPaintsWhereItStands) {
  test::EnsureOffscreenApp();
  TUserInterfaceScope UserInterface;
  // Pages are painted by the tab controls that hold them, never alone; the notebook and the tab
  // set paint with the tab controls (their painting comes with the tab strips).
  const std::set<std::string> Pages = {"TRadTabSheet", "TRadNotebookPage", "TRadNotebook", "TRadTabSet"};
  int Painted = 0;
  const TRadComponentFactory& Factory = RadComponentFactory();
  ASSERT_GT(Factory.GetCount(), 100);
  for (int I = 0; I < Factory.GetCount(); ++I) {
    const TQlClass& Class = Factory.GetClass(I);
    SCOPED_TRACE(Class.Name);
    auto Form = CreateComponent<TRadForm>();
    Form->SetName(u"Form1");
    Form->SetBounds(0, 0, 320, 220);
    const QImage Empty = PaintForm(*Form);
    std::unique_ptr<TQlObject> Made = TQlObject::CreateByClassName(Class.Name);
    auto* Component = dynamic_cast<TRadComponent*>(Made.get());
    ASSERT_NE(Component, nullptr);
    Made.release();
    Component->SetName(u"C");
    Form->AddChild(std::unique_ptr<TRadComponent>(Component));
    Component->SetBounds(40, 40, 120, 60);
    Component->SetStoredText(u"Ab");
    Component->GetCaptionLink()->Text = u"Ab";
    Form->Loaded();
    const QImage Shown = PaintForm(*Form);
    if (!Component->IsVisible() || Pages.count(Class.Name)) continue;
    const TRect R = Component->GetViewRect();
    int Changed = 0;
    for (int Y = R.Top; Y < R.Bottom; ++Y)
      for (int X = R.Left; X < R.Right; ++X) Changed += Empty.pixel(X, Y) != Shown.pixel(X, Y);
    EXPECT_GT(Changed, 0) << "nothing painted at " << R.Left << "," << R.Top << " " << R.Right - R.Left << "x"
                          << R.Bottom - R.Top;
    ++Painted;
  }
  EXPECT_GT(Painted, 90);
}

}  // namespace
}  // namespace ql
