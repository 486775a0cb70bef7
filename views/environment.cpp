/*
 * Turns the user's window, view and graph settings into XML and back, and passes the graph ones on
 * to the drawing code. TEnvironment owns the parts; each part calls its base class first, then
 * handles its own fields, in copying, comparing, writing and reading alike. Defaults are left out
 * on writing and filled in on reading, so the two sides must name the same default for a setting.
 * A new field of a part therefore needs its place in Assign, Equals, one of the write methods and
 * ReadFromTag. ApplyGraphSettings has to be called again after a change, as it copies values.
 */
#include "views/environment.h"

#include "core/enum_names.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "views/graph_grid.h"
#include "views/grid_search_params.h"
#include "views/settings_io.h"
#include "views/views_strings.h"

namespace ql {

// These tables hold the stored spelling of each option and no values, so only a name's position
// ties it to an option. Inserting or reordering names would give stored settings another meaning,
// and respelling one would keep files written before from matching. The static is built on the
// first call and shared from then on.
const TEnumNames& TreeOptionNames() {
  static const TEnumNames Names{"autoexpand", "autosize", "hideselection"};
  return Names;
}
const TEnumNames& GridOptionNames() {
  static const TEnumNames Names{"autoime",    "autokeyboard", "hideselection", "showgraphicname",
                                "showhidden", "showhint",     "showrowstaus",  "marklong"};
  return Names;
}
const TEnumNames& ListViewOptionNames() {
  static const TEnumNames Names{"hideselection"};
  return Names;
}
const TEnumNames& StatusViewOptionNames() {
  static const TEnumNames Names{"showprogressbar"};
  return Names;
}
const TEnumNames& NodeViewOptionNames() {
  static const TEnumNames Names{"showoriginal", "showcaption", "showdescription"};
  return Names;
}
// Nine names, for the options goAutoBounds to goShowUnnamedComponentHint that ApplyGraphSettings
// walks through; an option added to the enumeration needs its name here at the same position.
const TEnumNames& GraphOptionNames() {
  static const TEnumNames Names{"autobounds",    "canreduce", "clipchildren",   "markbounds",
                                "markinherited", "markstatus", "readonly",      "showcomponents",
                                "showunnamedcomponenthint"};
  return Names;
}
// Writing and reading the window state both go through this table, so the text in the file is the
// enumerator's own name, such as wsMaximized.
const TEnumNames& WindowStateNames() {
  static const TEnumNames Names{"wsNormal", "wsMinimized", "wsMaximized"};
  return Names;
}
const TEnumNames& PageModeNames() {
  static const TEnumNames Names{"pmTask", "pmValidate", "pmStatus", "pmNode"};
  return Names;
}

namespace {

// Reduces a typed option set to its bits, so that one untyped routine can store the sets of all
// the views. Default is the set the stored flags are measured against and must be the one given to
// ReadFlags for the same part.
template <class S>
void WriteFlags(TQlXmlFile& XmlFile, S Set, S Default, const TEnumNames& Names) {
  WriteFlagsElement(XmlFile, Set.Bits(), Default.Bits(), Names);
}

// Counterpart of WriteFlags: the bits read are turned back into the caller's set type, which is
// deduced from Default.
template <class S>
S ReadFlags(const TQlXmlTag& Tag, S Default, const TEnumNames& Names) {
  return S::FromBits(ReadFlagsElement(Tag, Default.Bits(), Names));
}

// A part is written only when it differs from a fresh part of its class.
void WritePart(TQlXmlFile& XmlFile, const TQlXmlObject& Part, WideStringView Name) {
  // A part left out has no child element at all, so reading must arrive at the same defaults
  // without one.
  if (!Part.IsDefault()) Part.SaveToXml(XmlFile, Name);
}

}  // namespace

// ---- TEnvironmentControl ------------------------------------------------------------------

void TEnvironmentControl::Assign(const TQlObject& Source) {
  TQlXmlObject::Assign(Source);
  // The cast lets a source of an unrelated class through without touching Focused; the derived
  // classes guard their own fields the same way, so a source of a sibling class hands over just
  // the fields of the shared bases.
  if (const auto* S = dynamic_cast<const TEnvironmentControl*>(&Source)) Focused = S->Focused;
}

bool TEnvironmentControl::Equals(const TQlObject& Obj) const {
  const auto* O = dynamic_cast<const TEnvironmentControl*>(&Obj);
  // The class check makes the comparison symmetric: the cast alone would accept a derived object
  // compared with a plain control, but not the reverse. Derived classes reach this line through
  // their base call, so they needn't repeat the check.
  return O && TQlXmlObject::Equals(Obj) && &ClassType() == &Obj.ClassType() && Focused == O->Focused;
}

void TEnvironmentControl::WriteAttributes(TQlXmlAttributes& A) const {
  TQlXmlObject::WriteAttributes(A);
  A.WriteBoolean(u"focused", Focused, true, false);
}

void TEnvironmentControl::ReadFromTag(const TQlXmlTag& Tag) {
  TQlXmlObject::ReadFromTag(Tag);
  Focused = Tag.Attributes().ReadBoolean(u"focused", false);
}

// ---- TEnvironmentFontControl --------------------------------------------------------------

TEnvironmentFontControl::TEnvironmentFontControl() : Font{u"MS Sans Serif", 8} {}

void TEnvironmentFontControl::Assign(const TQlObject& Source) {
  TEnvironmentControl::Assign(Source);
  if (const auto* S = dynamic_cast<const TEnvironmentFontControl*>(&Source)) Font = S->Font;
}

bool TEnvironmentFontControl::Equals(const TQlObject& Obj) const {
  const auto* O = dynamic_cast<const TEnvironmentFontControl*>(&Obj);
  return O && TEnvironmentControl::Equals(Obj) && Font == O->Font;
}

void TEnvironmentFontControl::Clear() {
  TEnvironmentControl::Clear();
  // Clearing goes back to the font the class names as its default, the same one WriteChildren
  // compares with, so a cleared control writes no font element.
  Font = {GetDefaultFontName(), GetDefaultFontSize()};
}

void TEnvironmentFontControl::WriteChildren(TQlXmlFile& XmlFile) const {
  TEnvironmentControl::WriteChildren(XmlFile);
  const WideString DefaultName = GetDefaultFontName();
  const int32_t DefaultSize = GetDefaultFontSize();
  // One differing half is enough to write the element. With a default size of 8, for example, the
  // default name at size 10 is written, while the default name at size 8 is not.
  if (Font.Name != DefaultName || Font.Size != DefaultSize)
    WriteFontElement(XmlFile, Font.Name, Font.Size, u"font", DefaultSize, DefaultName);
}

void TEnvironmentFontControl::ReadFromTag(const TQlXmlTag& Tag) {
  TEnvironmentControl::ReadFromTag(Tag);
  // The defaults go in before the lookup so that neither a missing font element nor a missing
  // attribute leaves the previous font behind. A font element that has only a size of 10 gives the
  // default name at size 10.
  Font = {GetDefaultFontName(), GetDefaultFontSize()};
  if (const TQlXmlTag* Stored = Tag.FindChild(u"font")) {
    Font.Name = Stored->Attributes().ReadString(u"name", Font.Name);
    Font.Size = ReadInt32(Stored->Attributes(), u"size", Font.Size);
  }
}

// ---- TEnvironmentTree ---------------------------------------------------------------------

WideString TEnvironmentTree::GetCaption() const { return res::STreeCaption; }

void TEnvironmentTree::Assign(const TQlObject& Source) {
  TEnvironmentFontControl::Assign(Source);
  if (const auto* S = dynamic_cast<const TEnvironmentTree*>(&Source)) {
    Options = S->Options;
    Width = S->Width;
  }
}

bool TEnvironmentTree::Equals(const TQlObject& Obj) const {
  const auto* O = dynamic_cast<const TEnvironmentTree*>(&Obj);
  return O && TEnvironmentFontControl::Equals(Obj) && Options == O->Options && Width == O->Width;
}

void TEnvironmentTree::WriteAttributes(TQlXmlAttributes& A) const {
  TEnvironmentFontControl::WriteAttributes(A);
  // The 25 is repeated as the fallback in ReadFromTag. If only one of them changed, a tree with
  // the width that was left out would come back with another.
  A.WriteInteger(u"width", Width, true, 25);
}

void TEnvironmentTree::WriteChildren(TQlXmlFile& XmlFile) const {
  TEnvironmentFontControl::WriteChildren(XmlFile);
  WriteFlags(XmlFile, Options, TTreeOptions(), TreeOptionNames());
}

void TEnvironmentTree::ReadFromTag(const TQlXmlTag& Tag) {
  TEnvironmentFontControl::ReadFromTag(Tag);
  Width = ReadInt32(Tag.Attributes(), u"width", 25);
  // Options are replaced as a whole by what the tag gives, not merged with those held before.
  Options = ReadFlags(Tag, TTreeOptions(), TreeOptionNames());
}

// ---- TEnvironmentEdit ---------------------------------------------------------------------

void TEnvironmentEdit::Assign(const TQlObject& Source) {
  TEnvironmentControl::Assign(Source);
  if (const auto* S = dynamic_cast<const TEnvironmentEdit*>(&Source)) Height = S->Height;
}

bool TEnvironmentEdit::Equals(const TQlObject& Obj) const {
  const auto* O = dynamic_cast<const TEnvironmentEdit*>(&Obj);
  return O && TEnvironmentControl::Equals(Obj) && Height == O->Height;
}

void TEnvironmentEdit::WriteAttributes(TQlXmlAttributes& A) const {
  TEnvironmentControl::WriteAttributes(A);
  // 75 is also the fallback in ReadFromTag; change both together.
  A.WriteInteger(u"height", Height, true, 75);
}

void TEnvironmentEdit::ReadFromTag(const TQlXmlTag& Tag) {
  TEnvironmentControl::ReadFromTag(Tag);
  Height = ReadInt32(Tag.Attributes(), u"height", 75);
}

// ---- TEnvironmentGrid ---------------------------------------------------------------------

TEnvironmentGrid::TEnvironmentGrid() : FSearchParams(std::make_unique<TGridSearchParams>()) {
  // The base constructor has already set MS Sans Serif at 8. This replaces it with the default
  // that WriteChildren compares with, so a new grid has no font element to write.
  Font = {GetDefaultFontName(), GetDefaultFontSize()};
}

// Defaulted here, where TGridSearchParams is a complete type, as deleting the owned object
// requires.
TEnvironmentGrid::~TEnvironmentGrid() = default;

WideString TEnvironmentGrid::GetCaption() const { return res::SGridCaption; }

void TEnvironmentGrid::Assign(const TQlObject& Source) {
  TEnvironmentFontControl::Assign(Source);
  if (const auto* S = dynamic_cast<const TEnvironmentGrid*>(&Source)) {
    Options = S->Options;
    LongTextThreshold = S->LongTextThreshold;
    // Copies the contents, not the pointer: both grids keep search parameters of their own, and a
    // later change in one does not show in the other.
    FSearchParams->Assign(*S->FSearchParams);
  }
}

bool TEnvironmentGrid::Equals(const TQlObject& Obj) const {
  const auto* O = dynamic_cast<const TEnvironmentGrid*>(&Obj);
  // The search parameters are compared by value through their own Equals; comparing the pointers
  // would make any two grids differ.
  return O && TEnvironmentFontControl::Equals(Obj) && Options == O->Options &&
         LongTextThreshold == O->LongTextThreshold && FSearchParams->Equals(*O->FSearchParams);
}

void TEnvironmentGrid::WriteAttributes(TQlXmlAttributes& A) const {
  TEnvironmentFontControl::WriteAttributes(A);
  // The attribute name and the default of 30 both have to match the read in ReadFromTag, or stored
  // thresholds would be lost or shifted.
  A.WriteInteger(u"longtreshold", LongTextThreshold, true, 30);
}

void TEnvironmentGrid::WriteChildren(TQlXmlFile& XmlFile) const {
  TEnvironmentFontControl::WriteChildren(XmlFile);
  // Unlike the tree, whose baseline is a default-constructed set, the grid measures its options
  // against DefaultGridOptions; ReadFromTag uses the same constant.
  WriteFlags(XmlFile, Options, DefaultGridOptions, GridOptionNames());
  WritePart(XmlFile, *FSearchParams, u"searchparams");
}

void TEnvironmentGrid::ReadFromTag(const TQlXmlTag& Tag) {
  TEnvironmentFontControl::ReadFromTag(Tag);
  LongTextThreshold = ReadInt32(Tag.Attributes(), u"longtreshold", 30);
  Options = ReadFlags(Tag, DefaultGridOptions, GridOptionNames());
  // The call gets the grid's own tag and the child's name, and fills the existing object instead
  // of making a new one.
  FSearchParams->LoadFromXml(&Tag, u"searchparams");
}

// ---- The views of the bottom page -----------------------------------------------------------

template <class TSelf, class TOptionSet>
void TEnvironmentOptionsView<TSelf, TOptionSet>::Assign(const TQlObject& Source) {
  TEnvironmentFontControl::Assign(Source);
  // The cast names the concrete view, not a common base: a task view assigned from a validate view
  // takes over its focus and font but keeps its own options, though both use TListViewOptions.
  if (const auto* S = dynamic_cast<const TSelf*>(&Source)) Options = S->Options;
}

template <class TSelf, class TOptionSet>
bool TEnvironmentOptionsView<TSelf, TOptionSet>::Equals(const TQlObject& Obj) const {
  const auto* O = dynamic_cast<const TSelf*>(&Obj);
  return O && TEnvironmentFontControl::Equals(Obj) && Options == O->Options;
}

template <class TSelf, class TOptionSet>
void TEnvironmentOptionsView<TSelf, TOptionSet>::WriteChildren(TQlXmlFile& XmlFile) const {
  TEnvironmentFontControl::WriteChildren(XmlFile);
  // The concrete view supplies its default set and name table as statics, so this one body serves
  // all four views. ReadFromTag asks for the same pair.
  WriteFlags(XmlFile, Options, TSelf::DefaultOptions(), TSelf::OptionNames());
}

template <class TSelf, class TOptionSet>
void TEnvironmentOptionsView<TSelf, TOptionSet>::ReadFromTag(const TQlXmlTag& Tag) {
  TEnvironmentFontControl::ReadFromTag(Tag);
  Options = ReadFlags(Tag, TSelf::DefaultOptions(), TSelf::OptionNames());
}

// The member bodies are in this source file, so other files can link to them only through these
// instantiations. A further view class built on the template needs its own line here.
template class TEnvironmentOptionsView<TEnvironmentTaskView, TListViewOptions>;
template class TEnvironmentOptionsView<TEnvironmentValidateView, TListViewOptions>;
template class TEnvironmentOptionsView<TEnvironmentStatusView, TStatusViewOptions>;
template class TEnvironmentOptionsView<TEnvironmentNodeView, TNodeViewOptions>;

WideString TEnvironmentTaskView::GetCaption() const { return res::SLogCaption; }
WideString TEnvironmentValidateView::GetCaption() const { return res::SValidateCaption; }
WideString TEnvironmentStatusView::GetCaption() const { return res::SStatusCaption; }
WideString TEnvironmentNodeView::GetCaption() const { return res::SNodeCaption; }

// ---- TEnvironmentPage ---------------------------------------------------------------------

TEnvironmentPage::TEnvironmentPage()
    : FTaskView(std::make_unique<TEnvironmentTaskView>()),
      FValidateView(std::make_unique<TEnvironmentValidateView>()),
      FStatusView(std::make_unique<TEnvironmentStatusView>()),
      FNodeView(std::make_unique<TEnvironmentNodeView>()) {}

// The four views are owned by the page and go with it, so references obtained from its getters
// must not outlive it.
TEnvironmentPage::~TEnvironmentPage() = default;

void TEnvironmentPage::Assign(const TQlObject& Source) {
  TEnvironmentControl::Assign(Source);
  if (const auto* S = dynamic_cast<const TEnvironmentPage*>(&Source)) {
    Mode = S->Mode;
    Height = S->Height;
    Visible = S->Visible;
    // The views are filled in place and never replaced. TEnvironment keeps raw pointers to three
    // of them in FFontControls from construction on, and swapping the objects would leave those
    // dangling.
    FTaskView->Assign(*S->FTaskView);
    FValidateView->Assign(*S->FValidateView);
    FStatusView->Assign(*S->FStatusView);
    FNodeView->Assign(*S->FNodeView);
  }
}

bool TEnvironmentPage::Equals(const TQlObject& Obj) const {
  const auto* O = dynamic_cast<const TEnvironmentPage*>(&Obj);
  return O && TEnvironmentControl::Equals(Obj) && Mode == O->Mode && Height == O->Height && Visible == O->Visible &&
         FTaskView->Equals(*O->FTaskView) && FValidateView->Equals(*O->FValidateView) &&
         FStatusView->Equals(*O->FStatusView) && FNodeView->Equals(*O->FNodeView);
}

void TEnvironmentPage::WriteAttributes(TQlXmlAttributes& A) const {
  TEnvironmentControl::WriteAttributes(A);
  A.WriteOrdinal(u"mode", Mode, true, pmTask);  // a number, not the value name
  // The default height of 20, like the visible default of true below, is repeated in ReadFromTag.
  A.WriteInteger(u"height", Height, true, 20);
  A.WriteBoolean(u"visible", Visible, true, true);
}

void TEnvironmentPage::WriteChildren(TQlXmlFile& XmlFile) const {
  TEnvironmentControl::WriteChildren(XmlFile);
  WritePart(XmlFile, *FTaskView, u"taskview");
  WritePart(XmlFile, *FValidateView, u"validateview");
  WritePart(XmlFile, *FStatusView, u"statusview");
  WritePart(XmlFile, *FNodeView, u"nodeview");
}

void TEnvironmentPage::ReadFromTag(const TQlXmlTag& Tag) {
  TEnvironmentControl::ReadFromTag(Tag);
  const TQlXmlAttributes& A = Tag.Attributes();
  Mode = A.ReadEnumValue(u"mode", PageModeNames(), pmTask);
  Height = ReadInt32(A, u"height", 20);
  Visible = A.ReadBoolean(u"visible", true);
  // Each view loads itself from the page's tag by the same child name that WriteChildren gave it.
  FTaskView->LoadFromXml(&Tag, u"taskview");
  FValidateView->LoadFromXml(&Tag, u"validateview");
  FStatusView->LoadFromXml(&Tag, u"statusview");
  FNodeView->LoadFromXml(&Tag, u"nodeview");
}

// ---- TEnvironmentGraph --------------------------------------------------------------------

TEnvironmentGraph::TEnvironmentGraph() : FGrid(std::make_unique<TGraphGrid>()) {}

TEnvironmentGraph::~TEnvironmentGraph() = default;

void TEnvironmentGraph::Assign(const TQlObject& Source) {
  TQlXmlObject::Assign(Source);
  if (const auto* S = dynamic_cast<const TEnvironmentGraph*>(&Source)) {
    Options = S->Options;
    TranslatedBoundsLowColor = S->TranslatedBoundsLowColor;
    TranslatedBoundsHighColor = S->TranslatedBoundsHighColor;
    UntranslatedFontColor = S->UntranslatedFontColor;
    // As with the page's views, the grid object stays and takes over the values, so the two graphs
    // share nothing.
    FGrid->Assign(*S->FGrid);
  }
}

bool TEnvironmentGraph::Equals(const TQlObject& Obj) const {
  const auto* O = dynamic_cast<const TEnvironmentGraph*>(&Obj);
  return O && TQlXmlObject::Equals(Obj) && Options == O->Options &&
         TranslatedBoundsLowColor == O->TranslatedBoundsLowColor &&
         TranslatedBoundsHighColor == O->TranslatedBoundsHighColor &&
         UntranslatedFontColor == O->UntranslatedFontColor && FGrid->Equals(*O->FGrid);
}

void TEnvironmentGraph::WriteAttributes(TQlXmlAttributes& A) const {
  TQlXmlObject::WriteAttributes(A);
  // Value and default pass through the same conversion, so equal colours give equal text and can
  // be recognised as the default.
  auto WriteColor = [&A](WideStringView Name, TColor Value, TColor Default) {
    A.WriteString(Name, AsciiToWide(ColorToString(Value)), true, AsciiToWide(ColorToString(Default)));
  };
  WriteColor(u"translatedboundslowcolor", TranslatedBoundsLowColor, clBlue);
  WriteColor(u"translatedboundshighcolor", TranslatedBoundsHighColor, clRed);
  WriteColor(u"untranslatedfontcolor", UntranslatedFontColor, clRed);
}

void TEnvironmentGraph::WriteChildren(TQlXmlFile& XmlFile) const {
  TQlXmlObject::WriteChildren(XmlFile);
  WriteFlags(XmlFile, Options, DefaultGraphOptions, GraphOptionNames());
  WritePart(XmlFile, *FGrid, u"grid");
}

void TEnvironmentGraph::ReadFromTag(const TQlXmlTag& Tag) {
  TQlXmlObject::ReadFromTag(Tag);
  const TQlXmlAttributes& A = Tag.Attributes();
  // The default makes the trip through text as well, so a missing attribute and a stored one take
  // the same path. This relies on StringToColor reading back what ColorToString writes: a missing
  // low colour becomes the text for clBlue and then clBlue again.
  auto ReadColor = [&A](WideStringView Name, TColor Default) {
    return StringToColor(WideToUtf8(A.ReadString(Name, AsciiToWide(ColorToString(Default)))));
  };
  TranslatedBoundsLowColor = ReadColor(u"translatedboundslowcolor", clBlue);
  TranslatedBoundsHighColor = ReadColor(u"translatedboundshighcolor", clRed);
  UntranslatedFontColor = ReadColor(u"untranslatedfontcolor", clRed);
  FGrid->LoadFromXml(&Tag, u"grid");
  Options = ReadFlags(Tag, DefaultGraphOptions, GraphOptionNames());
}

// ---- TEnvironment -------------------------------------------------------------------------

TEnvironment::TEnvironment()
    : FTree(std::make_unique<TEnvironmentTree>()),
      FEdit(std::make_unique<TEnvironmentEdit>()),
      FGrid(std::make_unique<TEnvironmentGrid>()),
      FPage(std::make_unique<TEnvironmentPage>()),
      FGraph(std::make_unique<TEnvironmentGraph>()),
      FFontControls{FTree.get(), FGrid.get(), &FPage->GetTaskView(), &FPage->GetValidateView(),
                    &FPage->GetStatusView()} {}

TEnvironment::~TEnvironment() = default;

void TEnvironment::WriteAttributes(TQlXmlAttributes& A) const {
  TQlXmlObject::WriteAttributes(A);
  // An empty version leaves no attribute behind; the test is made here because this attribute,
  // unlike those below, has no meaningful default to be compared with.
  if (!Version.empty()) A.WriteString(u"version", Version, false, {});
  A.WriteBoolean(u"restore", Restore, true, true);
  // Stored by name, so the file does not depend on the enumerators' numbers, but it does depend on
  // the spelling in WindowStateNames.
  A.WriteEnum(u"windowstate", &WindowStateNames(), WindowState, true, wsNormal);
  A.WriteInteger(u"left", Left, true, 0);
  A.WriteInteger(u"top", Top, true, 0);
  A.WriteInteger(u"width", Width, true, 0);
  A.WriteInteger(u"height", Height, true, 0);
  A.WriteBoolean(u"toolbar", ToolBar, true, true);
  A.WriteBoolean(u"statusbar", StatusBar, true, true);
}

void TEnvironment::WriteChildren(TQlXmlFile& XmlFile) const {
  TQlXmlObject::WriteChildren(XmlFile);
  WritePart(XmlFile, *FTree, u"tree");
  WritePart(XmlFile, *FEdit, u"edit");
  WritePart(XmlFile, *FGrid, u"grid");
  WritePart(XmlFile, *FPage, u"page");
  WritePart(XmlFile, *FGraph, u"graph");
}

void TEnvironment::ReadFromTag(const TQlXmlTag& Tag) {
  TQlXmlObject::ReadFromTag(Tag);
  // The parts made in the constructor are loaded in place, which keeps the pointers in
  // FFontControls valid after any number of reads.
  FTree->LoadFromXml(&Tag, u"tree");
  FEdit->LoadFromXml(&Tag, u"edit");
  FGrid->LoadFromXml(&Tag, u"grid");
  FPage->LoadFromXml(&Tag, u"page");
  FGraph->LoadFromXml(&Tag, u"graph");
  const TQlXmlAttributes& A = Tag.Attributes();
  // Every attribute gets a value, stored or default, so reading into a used object leaves none of
  // these fields at its earlier setting.
  Restore = A.ReadBoolean(u"restore", true);
  WindowState = A.ReadEnumValue(u"windowstate", WindowStateNames(), wsNormal);
  Left = ReadInt32(A, u"left", 0);
  Top = ReadInt32(A, u"top", 0);
  Width = ReadInt32(A, u"width", 0);
  Height = ReadInt32(A, u"height", 0);
  ToolBar = A.ReadBoolean(u"toolbar", true);
  StatusBar = A.ReadBoolean(u"statusbar", true);
}

TEnvironment* GetEnvironment(const TOptions& Options) {
  // The result is nullptr when there is no such section and also when the section is of another
  // class, so callers must test it.
  return dynamic_cast<TEnvironment*>(Options.GetSection("environment"));
}

// The section name has to be the one GetEnvironment asks for; with a different one the lookup
// there would not find this class.
void RegisterViewsOptionsSections() { SetOptionsSectionClass("environment", TEnvironment::StaticClass()); }

void ApplyGraphSettings(const TOptions& Options) {
  // Starts from the defaults of TGraphSettings, which are what gets applied when the options have
  // no environment section.
  TGraphSettings Settings;
  if (const TEnvironment* Environment = GetEnvironment(Options)) {
    const TEnvironmentGraph& Graph = Environment->GetGraph();
    // Counts from the first option to the last by number, so the enumerators must be consecutive.
    // An option placed after goShowUnnamedComponentHint would be skipped until this bound is
    // moved.
    for (int I = goAutoBounds; I <= goShowUnnamedComponentHint; ++I) {
      const auto Option = static_cast<TGraphOption>(I);
      // Sets each option on or off explicitly, so one that TGraphSettings has on by default is
      // turned off when the user's set lacks it.
      Settings.Set(Option, Graph.Options.Contains(Option));
    }
    Settings.TranslatedBoundsLowColor = Graph.TranslatedBoundsLowColor;
    Settings.TranslatedBoundsHighColor = Graph.TranslatedBoundsHighColor;
    Settings.UntranslatedFontColor = Graph.UntranslatedFontColor;
  }
  // The shared settings are replaced in one assignment after the local copy is complete, so
  // options from an earlier call do not linger.
  GraphSettings() = Settings;
}

}  // namespace ql
