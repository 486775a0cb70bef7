#include "forms/ui/painting.h"

#include <array>
#include <memory>
#include <unordered_map>

#include "forms/ui/component_paint.h"

namespace ql {

namespace {

using TChains = std::array<std::vector<const TPaintStep*>, gsSlotCount>;

struct TRegistry {
  // The steps each class registered, in registration order; the steps themselves never move.
  std::unordered_map<const TQlClass*, std::array<std::vector<std::unique_ptr<TPaintStep>>, gsSlotCount>> Steps;
  // Per most derived class, each slot's steps from that class up to the root, the latest
  // registration of a class first; rebuilt after every registration.
  std::unordered_map<const TQlClass*, TChains> Chains;
};

TRegistry& PaintRegistry() {
  static TRegistry R;
  return R;
}

const TChains& ChainsOf(const TQlClass& Class) {
  TRegistry& R = PaintRegistry();
  if (const auto It = R.Chains.find(&Class); It != R.Chains.end()) return It->second;
  TChains Chains;
  for (const TQlClass* C = &Class; C; C = C->Parent) {
    const auto Own = R.Steps.find(C);
    if (Own == R.Steps.end()) continue;
    for (size_t Slot = 0; Slot < gsSlotCount; ++Slot)
      for (auto Step = Own->second[Slot].rbegin(); Step != Own->second[Slot].rend(); ++Step)
        Chains[Slot].push_back(Step->get());
  }
  return R.Chains.emplace(&Class, std::move(Chains)).first->second;
}

}  // namespace

TPaintCall::TPaintCall(TGraphSlot Slot_, TGraph& Graph_, TLook& Look_)
    : Slot(Slot_), Graph(Graph_), Look(Look_), FChain(&ChainsOf(Graph_.ClassType())[Slot_]) {}

void TPaintCall::Inherited() const {
  if (FNext >= FChain->size()) return;
  const TPaintStep& Step = *(*FChain)[FNext++];
  const size_t Mine = FNext;
  Step(Graph, *this);
  // A step that calls Inherited twice (or after its own work) finds the chain where it was.
  FNext = Mine - 1;
}

void TPaintCall::Run() {
  FNext = 0;
  Inherited();
}

void RegisterPaintStep(const TQlClass& Class, TGraphSlot Slot, TPaintStep Step) {
  PaintRegistry().Steps[&Class][Slot].push_back(std::make_unique<TPaintStep>(std::move(Step)));
  PaintRegistry().Chains.clear();
}

bool HasOwnPaintStep(const TQlClass& Class, TGraphSlot Slot) {
  const auto It = PaintRegistry().Steps.find(&Class);
  return It != PaintRegistry().Steps.end() && !It->second[Slot].empty();
}

void ResetPaintSteps() {
  PaintRegistry().Chains.clear();
  PaintRegistry().Steps.clear();
}

namespace {

void RunSlot(TGraphSlot Slot, TGraph& Graph, bool All = true, bool ReadOnly = false) {
  TLook* Look = Graph.GetLook();
  if (!Look || !Look->Canvas) return;
  TPaintCall Call(Slot, Graph, *Look);
  Call.All = All;
  Call.ReadOnly = ReadOnly;
  Call.Run();
}

}  // namespace

void ResetGraphCanvas(const TGraph& Graph) {
  // Resetting changes the look's canvas, never the graph.
  TLook* Look = Graph.GetLook();
  if (!Look) return;
  TPaintCall Call(gsResetCanvas, const_cast<TGraph&>(Graph), *Look);
  Call.Run();
}

void ResetViewCanvas(const TGraph& Graph, const TTextLink* Link) {
  TLook* Look = Graph.GetLook();
  if (!Look) return;
  try {
    if (!Link) {
      ResetGraphCanvas(Graph);
    } else if (auto* Component = const_cast<TGraph&>(Graph).AsComponent()) {
      PrepareTextCanvas(*Component, *Look, *Link);
    }
  } catch (const std::exception&) {
    // A control without a font measures in the reset canvas; its painting reports the fault.
    ResetLookCanvas(*Look);
  }
}

void PaintGraph(TGraph& Graph) { RunSlot(gsPaint, Graph); }
void PaintGraphClient(TGraph& Graph) { RunSlot(gsPaintClient, Graph); }
void PaintGraphOverlay(TGraph& Graph) { RunSlot(gsPaintOverlay, Graph); }
void PaintAll(TGraph& Graph) { RunSlot(gsPaintAll, Graph); }
void DrawOutline(TGraph& Graph) { RunSlot(gsDrawOutline, Graph); }
void DrawDragOutline(TGraph& Graph) { RunSlot(gsDrawDragOutline, Graph); }
void DrawTrackers(TGraph& Graph, bool All, bool ReadOnly) { RunSlot(gsDrawTrackers, Graph, All, ReadOnly); }

void RegisterFormPainting() {
  RegisterGraphPainting();
  RegisterComponentPainting();
  RegisterStandardControlPainting();
  RegisterListControlPainting();
  RegisterTabControlPainting();
  RegisterCommonControlPainting();
  RegisterDialogPicturePainting();
  RegisterListViewPainting();
  RegisterTreeViewPainting();
  RegisterToolStatusBarPainting();
  RegisterHeaderControlPainting();
  RegisterReportPainting();
  RegisterDataComponentPainting();
}

void UnregisterFormPainting() { ResetPaintSteps(); }

}  // namespace ql
