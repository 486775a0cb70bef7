// The painting slots of graphs, one set per class: each class of the form component model paints
// itself in its own step of each slot, beside the class's other user-interface code, and the
// user-interface start-up registers those steps here. A step runs in place of the step of its
// base classes and calls Inherited() where the class runs the inherited operation; the engine
// never includes this (it knows no canvas).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/ql_object.h"
#include "forms/graph.h"
#include "forms/ui/look.h"

namespace ql {

enum TGraphSlot : uint8_t {
  gsResetCanvas,      // pen, brush and font of the look's canvas before the graph draws or measures
  gsPaint,            // the graph itself
  gsPaintClient,      // its contents, clipped like its children
  gsPaintOverlay,     // marks over the graph once its children are painted
  gsPaintAll,         // the painting order
  gsDrawOutline,      // the view rectangle in the current pen and brush
  gsDrawDragOutline,  // the outline while it is dragged, then the children's
  gsDrawTrackers,     // the sizing handles
  gsSlotCount
};

class TPaintCall;
using TPaintStep = std::function<void(TGraph& Graph, const TPaintCall& Call)>;

// One run of a slot on one graph.
class TPaintCall {
 public:
  TPaintCall(TGraphSlot Slot, TGraph& Graph, TLook& Look);
  TGraphSlot Slot;
  TGraph& Graph;
  TLook& Look;
  // DrawTrackers: all eight handles (one graph selected) or the four disabled corners.
  bool All = true;
  // DrawTrackers: the view is read-only (every handle grey).
  bool ReadOnly = false;
  // The step of the nearest base class that has one for this slot; nothing when none has.
  void Inherited() const;
  // Runs the slot as the graph's class has it.
  void Run();

 private:
  const std::vector<const TPaintStep*>* FChain = nullptr;  // most derived first
  mutable size_t FNext = 0;
};

// Enters Class's step of Slot; a later step for the same class runs in place of the earlier one,
// which becomes its inherited step (a device look adds to a class's painting that way).
void RegisterPaintStep(const TQlClass& Class, TGraphSlot Slot, TPaintStep Step);
template <class T>
void RegisterPaintStep(TGraphSlot Slot, void (*Step)(T& Graph, const TPaintCall& Call)) {
  RegisterPaintStep(T::StaticClass(), Slot, [Step](TGraph& Graph, const TPaintCall& Call) {
    Step(static_cast<T&>(Graph), Call);
  });
}
// Whether Class (not a base) has a step of its own for Slot.
bool HasOwnPaintStep(const TQlClass& Class, TGraphSlot Slot);
// Shut-down and tests: no steps.
void ResetPaintSteps();

// The slots, run on a graph as its class has them; nothing without a look.
void ResetGraphCanvas(const TGraph& Graph);
// The reset of the graph base: black solid pen of width 0 in copy mode, clear white brush.
void ResetLookCanvas(TLook& Look);
// What a view does when the engine resets its canvas: the graph's canvas, then the link's own
// font when a text link is measured; a graph whose canvas cannot be prepared leaves it as the
// graph base resets it.
void ResetViewCanvas(const TGraph& Graph, const TTextLink* Link = nullptr);
void PaintGraph(TGraph& Graph);            // Paint
void PaintGraphClient(TGraph& Graph);      // PaintClient
void PaintGraphOverlay(TGraph& Graph);     // PaintOverlay
void PaintAll(TGraph& Graph);
void DrawOutline(TGraph& Graph);
void DrawDragOutline(TGraph& Graph);
void DrawTrackers(TGraph& Graph, bool All, bool ReadOnly);

// Frames the region with Colour, FrameWidth pixels thick at the sides and FrameHeight at top and
// bottom.
void FrameRegion(TLook& Look, const TRgn& Region, TColor Colour, int32_t FrameWidth, int32_t FrameHeight);

// The start-up of the form views' drawing: the steps of the graph, the figures and every
// component class of the form component model. The shut-down takes every step out again.
void RegisterFormPainting();
void UnregisterFormPainting();

// The steps of each family, in the order RegisterFormPainting enters them.
void RegisterGraphPainting();            // graphs and figures
void RegisterComponentPainting();        // component, control and their variants, forms
void RegisterStandardControlPainting();
void RegisterListControlPainting();
void RegisterTabControlPainting();
void RegisterCommonControlPainting();
void RegisterDialogPicturePainting();
void RegisterListViewPainting();
void RegisterTreeViewPainting();
void RegisterToolStatusBarPainting();
void RegisterHeaderControlPainting();
void RegisterReportPainting();
void RegisterDataComponentPainting();

}  // namespace ql
