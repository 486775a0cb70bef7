// Painting the largest form of the project's fixtures (windres dialogs, a Delphi binary's forms,
// Visual Basic forms, a .NET form, a Palm form) in the layout editor, 100 times, offscreen
// (QT_QPA_PLATFORM=offscreen unless set); aim: under 2 ms a paint. Beside it, the reference: the
// same controls drawn straight with QPainter (a filled and framed rectangle and the visible text
// each), the floor any painting through looks and classes stands on; the ratio is printed.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Utils/qpr2q7p/startup.h"
#include "Utils/qpr2q7p/ui/shots/shot_targets.h"
#include "Utils/qpr2q7p/ui/ui_startup.h"
#include "document/editor_factories.h"
#include "forms/rad_form.h"
#include "forms/ui/form_editor.h"

namespace {

using namespace ql;
namespace fs = std::filesystem;

// Document owns the tree that Node points into, so Node is valid only as long as Document lives
// and the two must be moved on together. A null Node with zero Components means no form has been
// found yet.
struct TFixture {
  std::unique_ptr<TDocument> Document;
  TNode* Node = nullptr;
  int Components = 0;
  std::string Name;
};

// Counts the descendants at every depth but not Graph itself: a form with two children, one of
// which holds three more, gives 5.
int CountComponents(const TGraph& Graph) {
  int N = 0;
  for (int I = 0; I < Graph.GetChildCount(); ++I) N += 1 + CountComponents(*Graph.GetChild(I));
  return N;
}

// Nodes are tested by the type of their root element, and the walk goes on below a node that
// matched.
void CollectForms(TNode& Node, std::vector<TNode*>& Forms) {
  if (dynamic_cast<TRadForm*>(Node.GetRootElement())) Forms.push_back(&Node);
  for (int I = 0; I < Node.GetNodeCount(); ++I) CollectForms(*Node.GetNode(I), Forms);
}

// The form of the fixtures with the most components, with the document that holds it.
TFixture LargestForm() {
  const fs::path Root = QL_SOURCE_ROOT;
  const fs::path Net = fs::temp_directory_path() / "ql_bench_form_paint_net";
  fs::create_directories(Net);
  // Without overwrite_existing the second run would fail on the copies left by the first.
  for (const char* Name : {"Form1.resx", "Form1.cs", "Form1.Designer.cs"})
    fs::copy_file(Root / "targets/dotnet-java-data/tests/data/net/designer" / Name, Net / Name,
                  fs::copy_options::overwrite_existing);
  const std::pair<const char*, fs::path> Files[] = {
      {"TWindowsResourceBinaryTarget", Root / "platform/tests/data/pe/dialogs32.exe"},
      {"TDelphiBinaryTarget", Root / "targets/windows/tests/data/forms/delphiapp.exe"},
      {"TVisualBasicFormTarget", Root / "targets/windows/tests/data/vb/order.frm"},
      {"TVisualBasicFormTarget", Root / "targets/windows/tests/data/vb/controls.frm"},
      {"TNetResourceTarget", Net / "Form1.resx"},
      {"TPalmPRCTarget", Root / "targets/xml-source-device/tests/data/palm/app.prc"},
  };
  TFixture Best;
  for (const auto& [Class, File] : Files) {
    shots::TScannedFile Scanned = shots::ScanFile(Class, File, fs::temp_directory_path() / "ql_bench_form_paint.qpr");
    if (!Scanned.Target) continue;
    TFixture F;
    // Moving the pointer leaves the document where it is, so Scanned.Target can still be walked
    // below.
    F.Document = std::move(Scanned.Document);
    std::vector<TNode*> Forms;
    CollectForms(*Scanned.Target, Forms);
    for (TNode* Node : Forms) {
      const int N = CountComponents(*dynamic_cast<TRadForm*>(Node->GetRootElement()));
      // The cast above cannot give null, as CollectForms kept only nodes that pass it. On a tie
      // the earlier form stays, and a form without components is never taken.
      if (N > Best.Components) {
        // With a best of 12 from an earlier file and forms of 15 and 20 here, the 15 frees the
        // earlier document; at the 20 Best.Document is already empty and only Node, Components and
        // Name change.
        if (Best.Document != F.Document) Best.Document.reset();
        Best.Node = Node, Best.Components = N;
        Best.Name = File.filename().string() + " " + WideToUtf8(Node->GetNameField());
      }
    }
    // Until here F still owns the document of a new best node. It has to be handed over before F
    // ends with this pass; a document without the best form is freed there.
    if (Best.Node && Best.Node->GetDocument() == F.Document.get()) Best.Document = std::move(F.Document);
  }
  return Best;
}

struct TScene {
  TFixture Fixture;
  std::unique_ptr<QWidget> Window;
  TRadFormEditor* Editor = nullptr;
  QImage Image;
};

// Built on the first call, which needs the QApplication to exist, and kept until the process ends,
// so no widget is destroyed after main's application object.
TScene& Scene() {
  static TScene* S = [] {
    auto* Made = new TScene;
    Made->Fixture = LargestForm();
    Made->Window = std::make_unique<QWidget>();
    Made->Editor = dynamic_cast<TRadFormEditor*>(CreateRegisteredEditor(*Made->Fixture.Node, Made->Window.get()));
    const TGraph& Picture = Made->Editor->GetPicture();
    Made->Editor->resize(Made->Editor->FormToScreenX(Picture.GetWidth()), Made->Editor->FormToScreenY(Picture.GetHeight()));
    // The image takes its size from the editor, so the resize has to come first.
    Made->Image = QImage(Made->Editor->size(), QImage::Format_RGB32);
    std::printf("largest fixture form: %s, %d components, %dx%d pixels\n", Made->Fixture.Name.c_str(),
                Made->Fixture.Components, Made->Image.width(), Made->Image.height());
    return Made;
  }();
  return *S;
}

void PaintForm(TScene& S) {
  S.Image.fill(Qt::white);
  QPainter Painter(&S.Image);
  S.Editor->PaintView(Painter);
}

void BM_PaintLargestForm(benchmark::State& State) {
  // Fetched before the loop, so that scanning the fixtures is not timed.
  TScene& S = Scene();
  for (auto _ : State) PaintForm(S);
}

// The reference: each control as a filled, framed rectangle with its text, straight on QPainter.
void DrawPlain(QPainter& Painter, const TGraph& Graph) {
  for (int I = 0; I < Graph.GetChildCount(); ++I) {
    const TGraph& Child = *Graph.GetChild(I);
    // Skips everything inside an invisible control too.
    if (!Child.IsVisible()) continue;
    const TRect R = Child.GetViewRect();
    const QRect Box(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
    Painter.fillRect(Box, QColor(240, 240, 240));
    // An outline drawn with the default pen reaches one pixel past the rectangle's width and
    // height; an 80 pixel wide box is drawn as 79 to stay within its own area.
    Painter.drawRect(Box.adjusted(0, 0, -1, -1));
    if (const TRadComponent* Component = Child.AsComponent()) {
      const WideString Text = Component->GetVisibleText();
      Painter.drawText(Box, Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic,
                       QString::fromUtf16(Text.data(), static_cast<qsizetype>(Text.size())));
    }
    // Children come after their parent's fill, which would otherwise cover them. No parent offset
    // is added: each view rectangle is used as it stands.
    DrawPlain(Painter, Child);
  }
}

void PaintPlain(TScene& S) {
  S.Image.fill(Qt::white);
  QPainter Painter(&S.Image);
  DrawPlain(Painter, S.Editor->GetPicture());
}

void BM_PaintPlainRectangles(benchmark::State& State) {
  TScene& S = Scene();
  for (auto _ : State) PaintPlain(S);
}

// CPU milliseconds a paint, over 100 paints.
double CpuMsPerPaint(const std::function<void(TScene&)>& Paint) {
  // Processor time of the whole process, not elapsed time: 0.15 s over the 100 paints gives 1.5
  // ms. The scene should exist by now, or building it would be counted; main calls this after the
  // benchmarks.
  const std::clock_t Start = std::clock();
  for (int I = 0; I < 100; ++I) Paint(Scene());
  return 1000.0 * static_cast<double>(std::clock() - Start) / CLOCKS_PER_SEC / 100;
}

BENCHMARK(BM_PaintLargestForm)->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintPlainRectangles)->Iterations(100)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int Argc, char** Argv) {
  // Has to precede the QApplication, which chooses its platform plugin when constructed.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication App(Argc, Argv);
  // Both scopes are declared after App and so end before it, in reverse order.
  ql::TStartUpScope StartUp;
  ql::TUserInterfaceScope UserInterface;
  benchmark::Initialize(&Argc, Argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const double Form = CpuMsPerPaint(PaintForm), Plain = CpuMsPerPaint(PaintPlain);
  std::printf("CPU a paint: layout editor %.3f ms, plain rectangles %.3f ms, ratio %.2fx (aim: under 2 ms)\n", Form,
              Plain, Form / Plain);
  return 0;
}
