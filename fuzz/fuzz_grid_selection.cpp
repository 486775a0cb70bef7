// libFuzzer target: the translation grid's private clipboard format ("selection" documents), pasted
// into a small grid offscreen after the program's own start-up. The first byte picks the current
// cell (low nibble: row, high nibble: column). Data that is refused must change no cell and record
// no undo step; data that is pasted is one undo step, and undoing it brings back every cell.
#include <QApplication>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/exceptions.h"
#include "core/ui/widgets/wide_clipboard.h"
#include "document/document.h"
#include "document/fields.h"
#include "document/undo.h"
#include "fuzz_support.h"
#include "views/grid_columns.h"
#include "views/ui/grid.h"
#include "views/ui/grid_selection.h"
#include "views/ui/tests/grid_view.h"

using namespace ql;

namespace {

constexpr char Project[] = R"(<?xml version="1.0" encoding="utf-8"?>
<document name="All" class="TDocument" version="6.2.21">
  <lang id="de"/>
  <lang id="fr"/>
  <target name="app.ini" class="TIniTarget" filename="app.ini">
    <node name="Dialogs" class="TIniNode">
      <row name="Title" comment="Window title"><native>Open file</native><lang id="de" status="3">Datei öffnen</lang></row>
      <row name="Empty" status="0">Nothing yet</row>
      <row name="Ok"><native>OK</native><lang id="de" comment="checked">Okay</lang></row>
      <row name="Version" enabled="0">1.0</row>
      <row name="Colour" class="TColorLink">clRed</row>
      <row name="Width" class="TIntegerLink">75</row>
      <row name="Height" class="TIntegerLink"><native>20</native><lang id="de">21</lang></row>
      <row name="Cancel"><native>Cancel</native><lang id="de" status="1">Abbrechen</lang></row>
    </node>
  </target>
</document>
)";

struct TFixture {
  std::unique_ptr<TDocument> Document;
  // The document's view: undo finds the grid through it.
  gridtest::TTreeGridView* View = nullptr;
  TGrid* Grid = nullptr;
};

TFixture& Fixture() {
  static TFixture F = [] {
    const auto& Folder = fuzz::StartOnce("fuzz_grid_selection");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int Argc = 1;
    static char Name[] = "fuzz_grid_selection";
    static char* Argv[] = {Name, nullptr};
    new QApplication(Argc, Argv);
    InstallTranslationColumns();
    TFixture Made;
    const auto Path = Folder / "grid.qpr";
    std::ofstream(Path, std::ios::binary) << Project;
    Made.Document = QlCreate<TDocument>();
    Made.Document->LoadFromFile(Path.string());
    Made.Document->SwitchLanguage(0);
    Made.View = new gridtest::TTreeGridView();
    Made.View->resize(900, 400);
    Made.View->Attach(*Made.Document);
    Made.Grid = Made.View->Grid;
    Made.Document->SelectNode(Made.Document->GetNode(0)->GetNode(0));
    Made.Grid->FindColumnOfKind(ckTranslationComment)->SetVisible(true);
    Made.Grid->FindColumnOfKind(ckRowComment)->SetVisible(true);
    return Made;
  }();
  return F;
}

// Every cell, null values marked apart from empty texts.
std::u16string Dump(TGrid& G) {
  std::u16string Out;
  for (int R = 0; R < G.GetRowCount(); ++R) {
    for (int C = 0; C < G.GetColCount(); ++C) {
      TGridCol& Col = *G.GetCol(C);
      const TField* F = G.GetCellField(Col, *G.GetRow(R));
      Out += (F && F->IsNull()) ? u"\x1" : G.GetCellText(Col, *G.GetRow(R));
      Out += u'\x2';
    }
    Out += u'\n';
  }
  return Out;
}

// Shows both grids before stopping, so that a finding says which cell changed.
[[noreturn]] void Fail(const char* What, const std::u16string& Before, const std::u16string& After,
                       const std::string& Raised) {
  std::fprintf(stderr, "%s (raised: %s)\n--- before\n%s\n--- after\n%s\n", What, Raised.c_str(),
               WideToUtf8(Before).c_str(), WideToUtf8(After).c_str());
  __builtin_trap();
}

}  // namespace

// Set up before the first input, so that what Qt and the fonts keep for the process is not taken
// for an input's leak.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fixture();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0 || Size > (1u << 16)) return 0;
  TFixture& F = Fixture();
  TGrid& G = *F.Grid;
  TUndoStack& Stack = F.Document->GetUndoStack();
  Stack.Clear();
  const std::u16string Before = Dump(G);
  const int Events = 0;
  G.SetCurrentRow((Data[0] & 15) % G.GetRowCount());
  G.SetCurrentCol((Data[0] >> 4) % G.GetColCount());
  TWideClipboard& Clipboard = WideClipboard();
  Clipboard.Clear();
  Clipboard.Open();
  Clipboard.SetData(GridClipboardFormat(), Data + 1, static_cast<int>(Size - 1));
  Clipboard.Close();
  bool Refused = false;
  std::string Raised;
  try {
    G.PasteSelection();
  } catch (const EGridClipboard&) {
    Refused = true;
  } catch (const Exception& E) {
    // A value a cell cannot take: the others are written and the step recorded.
    Raised = E.what();
  }
  if (Refused) {
    if (Stack.GetCount() != Events || Dump(G) != Before) Fail("refused data changed the grid", Before, Dump(G), Raised);
    return 0;
  }
  if (Stack.GetCount() == Events) {
    if (Dump(G) != Before) Fail("a change without an undo step", Before, Dump(G), Raised);
    return 0;
  }
  Stack.Undo();
  if (Dump(G) != Before) Fail("undo left a change", Before, Dump(G), Raised);
  return 0;
}
