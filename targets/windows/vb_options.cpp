/*
 * Keeps the paths of two Visual Basic environments as UTF-8 text beside the base class settings,
 * and supplies the built-in mapping table for their controls. Copying, comparing, saving and
 * loading run the base class version as well and then handle the two paths. Detection changes a
 * path only when FileMissing reports it. The mapping table is fixed data, added row by row, with
 * the component classes looked up by name at run time.
 */
#include "targets/windows/vb_options.h"

#include "core/ql_string.h"
#include "core/xml_tag.h"
#include "document/mappings.h"
#include "platform/settings_store.h"

namespace ql {

// For the command C:\VB\vb6.exe "%1" the marker is found at 15, so the cut starts at 14 and takes
// the quote too; the space left at 13 is then trimmed. A command without "%1" only loses its
// trailing white space.
AnsiString Vb6PathFromCommand(std::string_view Command) {
  AnsiString Result(Command);
  // With the marker at 0 there is no character in front to drop, and P - 1 would wrap round to an
  // invalid position.
  if (const size_t P = Result.find("%1"); P != AnsiString::npos) Result.erase(P == 0 ? 0 : P - 1);
  while (!Result.empty() && static_cast<unsigned char>(Result.back()) <= ' ') Result.pop_back();
  return Result;
}

void TVbOptions::Assign(const TQlObject& Source) {
  TRadOptions::Assign(Source);
  // A source of another options class still passes its base settings on, but leaves both paths as
  // they are.
  if (const auto* S = dynamic_cast<const TVbOptions*>(&Source)) {
    VbPath = S->VbPath;
    EvbPath = S->EvbPath;
  }
}

bool TVbOptions::Equals(const TQlObject& Obj) const {
  const auto* Other = dynamic_cast<const TVbOptions*>(&Obj);
  // The null test must come first, as it guards the reads of Other. Paths are compared exactly, so
  // a difference in letter case counts as a change.
  return Other && TRadOptions::Equals(Obj) && VbPath == Other->VbPath && EvbPath == Other->EvbPath;
}

void TVbOptions::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TRadOptions::WriteAttributes(Attributes);
  Attributes.WriteString(u"vb", Utf8ToWide(VbPath), true, {});
  // The attribute is spelled "ebv" here and in ReadFromTag; changing one without the other would
  // lose the stored path.
  Attributes.WriteString(u"ebv", Utf8ToWide(EvbPath), true, {});
}

void TVbOptions::ReadFromTag(const TQlXmlTag& Tag) {
  TRadOptions::ReadFromTag(Tag);
  const TQlXmlAttributes& A = Tag.Attributes();
  if (A.Find(u"vb")) VbPath = WideToUtf8(A.ReadString(u"vb"));
  if (A.Find(u"ebv")) EvbPath = WideToUtf8(A.ReadString(u"ebv"));
}

void TVbOptions::DetectDefaults() {
  // A key without a value gives an empty command and so an empty path.
  if (FileMissing(VbPath)) VbPath = Vb6PathFromCommand(SettingsStore().ReadString(Vb6CommandKey, "").value_or(""));
  if (FileMissing(EvbPath)) EvbPath.clear();
}

void TVbOptions::AddDefaultMappings(TRadMappings& Mappings) const {
  struct TRow {
    const char* Group;
    const char* ClassName;
    const char* Component;
  };
  static constexpr TRow Rows[] = {
      {"VB", "VB.CheckBox", "TRadCheckBox"},
      {"VB", "VB.ComboBox", "TRadComboBox"},
      {"VB", "VB.CommandButton", "TRadButton"},
      {"VB", "VB.DirListBox", "TRadDirectoryListBox"},
      {"VB", "VB.DriveListBox", "TRadDriveComboBox"},
      {"VB", "VB.FileListBox", "TRadFileListBox"},
      {"VB", "VB.Frame", "TRadGroupBox"},
      {"VB", "VB.HScrollBar", "TRadHorizontalScrollBar"},
      {"VB", "VB.Image", "TRadImage"},
      {"VB", "VB.Label", "TRadLabel"},
      {"VB", "VB.Line", "TRadLine"},
      {"VB", "VB.ListBox", "TRadListBox"},
      {"VB", "VB.Menu", "TRadMenuItem"},
      {"VB", "VB.OptionButton", "TRadRadioButton"},
      {"VB", "VB.PictureBox", "TRadImage"},
      {"VB", "VB.Shape", "TRadShape"},
      {"VB", "VB.TextBox", "TRadEdit"},
      {"VB", "VB.Timer", "TRadVisibleComponent"},
      {"VB", "VB.VScrollBar", "TRadVerticalScrollBar"},
      {"Microsoft Windows Common Controls", "MSComctlLib.ListView", "TRadListView"},
      {"Microsoft Windows Common Controls", "MSComctlLib.TreeView", "TRadTreeView"},
      {"Microsoft Windows Common Controls", "MSComctlLib.StatusBar", "TRadStatusBar"},
      {"Microsoft Windows Common Controls", "MSComctlLib.TabStrip", "TRadPageControl"},
      {"Microsoft Windows Common Controls", "MSComctlLib.Toolbar", "TRadToolBar"},
      {"Microsoft Windows Common Controls", "MSComctlLib.Slider", "TRadTrackBar"},
      {"Microsoft Windows Common Controls", "MSComctlLib.ProgressBar", "TRadProgressBar"},
      {"Microsoft Windows Common Controls", "MSComCtl2.FlatScrollBar", "TRadScrollBar"},
      {"Microsoft Windows Common Controls", "MSComCtl2.UpDown", "TRadUpDown"},
      {"EVB", "VBCE.Label", "TRadLabel"},
      {"EVB", "VBCE.Frame", "TRadGroupBox"},
      {"EVB", "VBCE.CommandButton", "TRadButton"},
      {"EVB", "VBCE.OptionButton", "TRadRadioButton"},
      {"EVB", "VBCE.ListBox", "TRadListBox"},
      {"EVB", "VBCE.ComboBox", "TRadComboBox"},
      {"EVB", "VBCE.TextBox", "TRadEdit"},
      {"EVB", "VBCE.CheckBox", "TRadCheckBox"},
      {"EVB", "VBCE.HScrollBar", "TRadHorizontalScrollBar"},
      {"EVB", "VBCE.VScrollBar", "TRadVerticalScrollBar"},
      {"EVB", "MenuBarLib.MenuBar", "TRadHiddenComponent"},
  };
  for (const TRow& Row : Rows) {
    // The group is switched only when a row's group differs from the current one, so rows of one
    // group should stay together in the table.
    if (Mappings.Group != Row.Group) Mappings.SetGroup(Row.Group);
    // Component is plain text to the compiler, so a misspelled name shows up only in this look-up.
    Mappings.GetComponents().Add(std::make_unique<TMapComponent>(Row.ClassName, ClassRegistry().Find(Row.Component)));
  }
}

}  // namespace ql
