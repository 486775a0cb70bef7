// The editor's layout and look settings (element "environment" of the options file): the main
// window's placement and bars, the project tree, the edit pane, the translation grid, the bottom
// page with its four views, and the layout editor ("graph"). Each part is written only when it
// differs from a fresh part of its class.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "core/colors.h"
#include "core/ql_object.h"
#include "core/ql_string.h"
#include "core/view_hooks.h"
#include "document/options.h"
#include "forms/graph_settings.h"

namespace ql {

class TEnumNames;
class TGraphGrid;
class TGridSearchParams;

// A set of up to 32 flags of an enumeration (bit i = ordinal i).
template <class E>
class TFlagSet {
 public:
  constexpr TFlagSet() = default;
  constexpr TFlagSet(std::initializer_list<E> Values) {
    for (E V : Values) Include(V);
  }
  static constexpr TFlagSet FromBits(uint32_t Bits) {
    TFlagSet S;
    S.FBits = Bits;
    return S;
  }
  constexpr uint32_t Bits() const { return FBits; }
  constexpr bool Contains(E V) const { return (FBits >> static_cast<unsigned>(V)) & 1u; }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr void Include(E V) { FBits |= 1u << static_cast<unsigned>(V); }
  constexpr void Exclude(E V) { FBits &= ~(1u << static_cast<unsigned>(V)); }
  friend constexpr bool operator==(TFlagSet A, TFlagSet B) { return A.FBits == B.FBits; }

 private:
  uint32_t FBits = 0;
};

enum TTreeOption : uint8_t { troAutoExpand, troAutoSize, troHideSelection };
enum TGridOption : uint8_t {
  groAutoIme, groAutoKeyboard, groHideSelection, groShowGraphicName, groShowHidden, groShowHint, groShowRowStatus,
  groMarkLong
};
enum TListViewOption : uint8_t { lvoHideSelection };  // the log and validation views
enum TStatusViewOption : uint8_t { svoShowProgressBar };
enum TNodeViewOption : uint8_t { nvoShowOriginal, nvoShowCaption, nvoShowDescription };
enum TWindowState : uint8_t { wsNormal, wsMinimized, wsMaximized };

using TTreeOptions = TFlagSet<TTreeOption>;
using TGridOptions = TFlagSet<TGridOption>;
using TListViewOptions = TFlagSet<TListViewOption>;
using TStatusViewOptions = TFlagSet<TStatusViewOption>;
using TNodeViewOptions = TFlagSet<TNodeViewOption>;
using TGraphOptions = TFlagSet<TGraphOption>;

// The stored names of the flags, as the "options" element's attributes.
const TEnumNames& TreeOptionNames();
const TEnumNames& GridOptionNames();
const TEnumNames& ListViewOptionNames();
const TEnumNames& StatusViewOptionNames();
const TEnumNames& NodeViewOptionNames();
const TEnumNames& GraphOptionNames();
const TEnumNames& WindowStateNames();
const TEnumNames& PageModeNames();

inline constexpr TGridOptions DefaultGridOptions{groAutoIme,    groAutoKeyboard, groShowGraphicName, groShowHidden,
                                                 groShowHint,   groShowRowStatus, groMarkLong};
inline constexpr TGraphOptions DefaultGraphOptions{goAutoBounds,  goCanReduce,      goClipChildren,
                                                   goMarkBounds,  goMarkInherited,  goShowComponents};

struct TEnvironmentFont {
  WideString Name;
  int32_t Size = 0;
  friend bool operator==(const TEnvironmentFont&, const TEnvironmentFont&) = default;
};

class TEnvironmentControl : public TQlXmlObject {
  QL_CLASS(TEnvironmentControl, TQlXmlObject)

 public:
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;

  bool Focused = false;
};

// A part with a font ("font": "name" and "size", each left out at the class's default).
class TEnvironmentFontControl : public TEnvironmentControl {
  QL_ABSTRACT_CLASS(TEnvironmentFontControl, TEnvironmentControl)

 public:
  TEnvironmentFontControl();  // the font starts at the base default
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  void Clear() override;
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;

  virtual WideString GetCaption() const = 0;
  virtual WideString GetDefaultFontName() const { return u"MS Sans Serif"; }
  virtual int32_t GetDefaultFontSize() const { return 8; }

  TEnvironmentFont Font;
};

class TEnvironmentTree : public TEnvironmentFontControl {
  QL_CLASS(TEnvironmentTree, TEnvironmentFontControl)

 public:
  WideString GetCaption() const override;
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;

  TTreeOptions Options;
  int32_t Width = 25;
};

class TEnvironmentEdit : public TEnvironmentControl {
  QL_CLASS(TEnvironmentEdit, TEnvironmentControl)

 public:
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;

  int32_t Height = 75;
};

class TEnvironmentGrid : public TEnvironmentFontControl {
  QL_CLASS(TEnvironmentGrid, TEnvironmentFontControl)

 public:
  TEnvironmentGrid();  // font "Arial" 10
  ~TEnvironmentGrid() override;
  WideString GetCaption() const override;
  WideString GetDefaultFontName() const override { return u"Arial"; }
  int32_t GetDefaultFontSize() const override { return 10; }
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;

  TGridSearchParams& GetSearchParams() const { return *FSearchParams; }

  TGridOptions Options = DefaultGridOptions;
  int32_t LongTextThreshold = 30;

 private:
  std::unique_ptr<TGridSearchParams> FSearchParams;
};

// A view whose settings are its font and one set of option flags (TSelf answers the flags'
// DefaultOptions and their OptionNames), stored as a flags element when they differ from the default.
template <class TSelf, class TOptionSet>
class TEnvironmentOptionsView : public TEnvironmentFontControl {
 public:
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;

  TOptionSet Options = TSelf::DefaultOptions();
};

class TEnvironmentTaskView : public TEnvironmentOptionsView<TEnvironmentTaskView, TListViewOptions> {
  QL_CLASS(TEnvironmentTaskView, TEnvironmentFontControl)

 public:
  static constexpr TListViewOptions DefaultOptions() { return {}; }
  static const TEnumNames& OptionNames() { return ListViewOptionNames(); }
  WideString GetCaption() const override;
};

class TEnvironmentValidateView : public TEnvironmentOptionsView<TEnvironmentValidateView, TListViewOptions> {
  QL_CLASS(TEnvironmentValidateView, TEnvironmentFontControl)

 public:
  static constexpr TListViewOptions DefaultOptions() { return {}; }
  static const TEnumNames& OptionNames() { return ListViewOptionNames(); }
  WideString GetCaption() const override;
};

class TEnvironmentStatusView : public TEnvironmentOptionsView<TEnvironmentStatusView, TStatusViewOptions> {
  QL_CLASS(TEnvironmentStatusView, TEnvironmentFontControl)

 public:
  static constexpr TStatusViewOptions DefaultOptions() { return {svoShowProgressBar}; }
  static const TEnumNames& OptionNames() { return StatusViewOptionNames(); }
  WideString GetCaption() const override;
};

class TEnvironmentNodeView : public TEnvironmentOptionsView<TEnvironmentNodeView, TNodeViewOptions> {
  QL_CLASS(TEnvironmentNodeView, TEnvironmentFontControl)

 public:
  static constexpr TNodeViewOptions DefaultOptions() { return {nvoShowOriginal, nvoShowCaption, nvoShowDescription}; }
  static const TEnumNames& OptionNames() { return NodeViewOptionNames(); }
  WideString GetCaption() const override;
};

// Defined once, in environment.cpp.
extern template class TEnvironmentOptionsView<TEnvironmentTaskView, TListViewOptions>;
extern template class TEnvironmentOptionsView<TEnvironmentValidateView, TListViewOptions>;
extern template class TEnvironmentOptionsView<TEnvironmentStatusView, TStatusViewOptions>;
extern template class TEnvironmentOptionsView<TEnvironmentNodeView, TNodeViewOptions>;

class TEnvironmentPage : public TEnvironmentControl {
  QL_CLASS(TEnvironmentPage, TEnvironmentControl)

 public:
  TEnvironmentPage();
  ~TEnvironmentPage() override;
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;

  TEnvironmentTaskView& GetTaskView() const { return *FTaskView; }
  TEnvironmentValidateView& GetValidateView() const { return *FValidateView; }
  TEnvironmentStatusView& GetStatusView() const { return *FStatusView; }
  TEnvironmentNodeView& GetNodeView() const { return *FNodeView; }

  TPageMode Mode = pmTask;
  int32_t Height = 20;
  bool Visible = true;

 private:
  std::unique_ptr<TEnvironmentTaskView> FTaskView;
  std::unique_ptr<TEnvironmentValidateView> FValidateView;
  std::unique_ptr<TEnvironmentStatusView> FStatusView;
  std::unique_ptr<TEnvironmentNodeView> FNodeView;
};

// The layout editor's settings, which the form renderers read.
class TEnvironmentGraph : public TQlXmlObject {
  QL_CLASS(TEnvironmentGraph, TQlXmlObject)

 public:
  TEnvironmentGraph();
  ~TEnvironmentGraph() override;
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  // Colours as identifiers ("clRed") or "$" with eight hexadecimal digits; another text raises
  // EConvertError.
  void ReadFromTag(const TQlXmlTag& Tag) override;

  TGraphGrid& GetGrid() const { return *FGrid; }

  TGraphOptions Options = DefaultGraphOptions;
  TColor TranslatedBoundsLowColor = clBlue;
  TColor TranslatedBoundsHighColor = clRed;
  TColor UntranslatedFontColor = clRed;

 private:
  std::unique_ptr<TGraphGrid> FGrid;
};

// The options' "environment" section.
class TEnvironment : public TQlXmlObject, public IOptionsSection {
  QL_CLASS(TEnvironment, TQlXmlObject)

 public:
  TEnvironment();
  ~TEnvironment() override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  void SetProgramVersion(const WideString& AVersion) override { Version = AVersion; }

  TEnvironmentTree& GetTree() const { return *FTree; }
  TEnvironmentEdit& GetEdit() const { return *FEdit; }
  TEnvironmentGrid& GetGrid() const { return *FGrid; }
  TEnvironmentPage& GetPage() const { return *FPage; }
  TEnvironmentGraph& GetGraph() const { return *FGraph; }
  // The parts that carry a font: tree, grid, log, validation and status views (not owned here).
  const std::vector<TEnvironmentFontControl*>& GetFontControls() const { return FFontControls; }

  // The program's version, written as "version" when not empty and never read back; the options
  // object sets it.
  WideString Version;
  bool Restore = true;
  TWindowState WindowState = wsNormal;
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  bool ToolBar = true;
  bool StatusBar = true;

 private:
  std::unique_ptr<TEnvironmentTree> FTree;
  std::unique_ptr<TEnvironmentEdit> FEdit;
  std::unique_ptr<TEnvironmentGrid> FGrid;
  std::unique_ptr<TEnvironmentPage> FPage;
  std::unique_ptr<TEnvironmentGraph> FGraph;
  std::vector<TEnvironmentFontControl*> FFontControls;
};

// The options' "environment" section; nullptr while its class is not registered.
TEnvironment* GetEnvironment(const TOptions& Options);
// Names the section's class for the options start-up makes.
void RegisterViewsOptionsSections();
// Hands the options' layout-editor settings (marks, automatic bounds, colours) to the form
// component model, which cannot see the views; call after the options are read or changed.
// Without an environment section the model keeps its defaults.
void ApplyGraphSettings(const TOptions& Options);

}  // namespace ql
