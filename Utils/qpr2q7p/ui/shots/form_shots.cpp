// Pictures of the project's real forms in the layout editor and of a menu in the menu editor,
// for docs/forms (scripts/form-screenshots.sh runs it under Xvfb). Each form comes from a fixture
// that an independent tool made: windres dialogs, a Delphi binary, a Visual Basic form, a .NET
// form's resources and designer file, a Palm resource database.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QWidget>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "Utils/qpr2q7p/startup.h"
#include "Utils/qpr2q7p/ui/shots/shot_targets.h"
#include "Utils/qpr2q7p/ui/ui_startup.h"
#include "core/ql_object.h"
#include "document/document.h"
#include "document/editor_factories.h"
#include "document/languages.h"
#include "document/scan_build.h"
#include "document/storage_targets.h"
#include "forms/rad_form.h"
#include "forms/rad_menus.h"
#include "forms/ui/form_editor.h"
#include "forms/ui/menu_editor.h"

namespace fs = std::filesystem;
using namespace ql;

namespace {

// Takes one picture: scans File, finds the node to show, opens its registered editor and saves
// what that draws. Each failure prints its reason and returns false instead of throwing, so main
// can go on to the next picture. NodeName is read for forms only; null accepts the first form
// found.
bool Shoot(const char* TargetClass, const fs::path& File, const char* NodeName, bool Menu,
           const fs::path& Picture) {
  // Scanned owns the document and so the target and Node, and must outlive the editor that shows
  // them.
  shots::TScannedFile Scanned = shots::ScanFile(TargetClass, File, fs::temp_directory_path() / "form_shots.qpr");
  if (!Scanned.Target) {
    std::fprintf(stderr, "no target class %s\n", TargetClass);
    return false;
  }
  TNode* Node = shots::FindNode(*Scanned.Target, [&](TNode& Candidate) {
    if (Menu)  // menu nodes show their menu in the menu editor
      return HasEditorFactory(&Candidate.ClassType()) &&
             std::string_view(Candidate.ClassType().Name).find("Menu") != std::string_view::npos;
    // A node without a root element fails the cast, because dynamic_cast of a null pointer gives
    // null, and the search moves on.
    TElement* Root = Candidate.GetRootElement();
    return dynamic_cast<TRadForm*>(Root) != nullptr &&
           (!NodeName || (Root->GetNode() && Root->GetNode()->GetNameField() == Utf8ToWide(NodeName)));
  });
  if (!Node) {
    std::fprintf(stderr, "no %s in %s\n", Menu ? "menu" : "form", File.string().c_str());
    return false;
  }
  QWidget Window;
  Window.resize(640, 480);
  TNodeEditor* Editor = CreateRegisteredEditor(*Node, &Window);
  if (!Editor) {
    std::fprintf(stderr, "no editor for %s\n", File.string().c_str());
    return false;
  }
  if (auto* Form = dynamic_cast<TRadFormEditor*>(Editor)) {
    const TGraph& Picture_ = Form->GetPicture();
    // The editor takes the size of the form's picture in screen pixels, but at least 40 each way:
    // a picture 25 pixels wide on screen still gives 40.
    Form->resize(std::max(Form->FormToScreenX(Picture_.GetWidth()), 40),
                 std::max(Form->FormToScreenY(Picture_.GetHeight()), 40));
  } else {
    Editor->resize(360, 200);
  }
  Window.resize(Editor->size());
  Window.show();
  // Handles the pending show, layout and paint events before the editor is grabbed.
  QApplication::processEvents();
  const bool Saved = Editor->grab().save(QString::fromStdString(Picture.string()), "PNG");
  std::printf("%s: %s\n", Picture.filename().string().c_str(), Saved ? "written" : "NOT written");
  // Deleted while Window and the scanned document still exist. Qt takes a deleted widget out of
  // its parent, so Window does not delete it again.
  delete Editor;
  return Saved;
}

}  // namespace

int main(int Argc, char** Argv) {
  // Argc counts the program name too, so 3 means both folders were given.
  if (Argc < 3) {
    std::fprintf(stderr, "usage: ql_form_shots OUT_FOLDER SOURCE_ROOT\n");
    return 2;
  }
  QApplication App(Argc, Argv);
  const fs::path Out = Argv[1], Root = Argv[2];
  fs::create_directories(Out);
  // The .NET form's designer files stay beside its resources.
  const fs::path Net = fs::temp_directory_path() / "form_shots_net";
  fs::create_directories(Net);
  // Without overwrite_existing a second run would throw, as the copies of the first are still in
  // the temporary folder.
  for (const char* Name : {"Form1.resx", "Form1.cs", "Form1.Designer.cs"})
    fs::copy_file(Root / "targets/dotnet-java-data/tests/data/net/designer" / Name, Net / Name,
                  fs::copy_options::overwrite_existing);
  // Both scopes stay alive until main returns, since Shoot creates targets by class name and
  // editors through registered factories.
  TStartUpScope StartUp;
  TUserInterfaceScope UserInterface;
  const fs::path Pe = Root / "platform/tests/data/pe";
  const fs::path Vb = Root / "targets/windows/tests/data/vb";
  const fs::path Delphi = Root / "targets/windows/tests/data/forms/delphiapp.exe";
  bool Ok = true;
  static const struct {
    const char* Dialog;
    const char* Picture;
  } Dialogs[] = {{"100", "windres_dialog_standard.png"},
                 {"101", "windres_dialog_extended.png"},
                 {"102", "windres_dialog_fixedsys.png"},
                 {"103", "windres_dialog_system_font.png"}};
  // The &= operator does not short-circuit, so every picture is tried even after a failure; one
  // false keeps Ok false to the end.
  for (const auto& D : Dialogs)
    Ok &= Shoot("TWindowsResourceBinaryTarget", Pe / "dialogs32.exe", D.Dialog, false, Out / D.Picture);
  Ok &= Shoot("TWindowsResourceBinaryTarget", Pe / "dialogs32.exe", nullptr, true, Out / "windres_menu.png");
  Ok &= Shoot("TDelphiBinaryTarget", Delphi, "TMAINFORM", false, Out / "delphi_form.png");
  Ok &= Shoot("TDelphiBinaryTarget", Delphi, "TDERIVEDFORM", false, Out / "delphi_derived_form.png");
  Ok &= Shoot("TVisualBasicFormTarget", Vb / "order.frm", nullptr, false, Out / "visual_basic_form.png");
  Ok &= Shoot("TVisualBasicFormTarget", Vb / "controls.frm", nullptr, false, Out / "visual_basic_controls.png");
  Ok &= Shoot("TVisualBasicFormTarget", Vb / "about.frm", nullptr, false, Out / "visual_basic_about.png");
  // Scans the copy in Net, where the designer files lie beside it.
  Ok &= Shoot("TNetResourceTarget", Net / "Form1.resx", nullptr, false, Out / "dotnet_form.png");
  Ok &= Shoot("TPalmPRCTarget", Root / "targets/xml-source-device/tests/data/palm/app.prc", nullptr, false,
              Out / "palm_form.png");
  // Exit status 1 means at least one picture failed; 2 is kept for wrong usage.
  return Ok ? 0 : 1;
}
