#include <gtest/gtest.h>

#include "core/colors.h"
#include "views/environment.h"
#include "views/graph_grid.h"
#include "views/grid_search_params.h"
#include "views/tests/views_test_support.h"

using namespace ql;
using namespace ql::viewtest;

namespace {

std::unique_ptr<TEnvironment> NewEnvironment() {
  auto E = QlCreate<TEnvironment>();
  E->Version = u"6.2.21";
  return E;
}

}  // namespace

TEST(Environment, FreshEnvironmentWritesOnlyTheVersion) {
  auto E = NewEnvironment();
  EXPECT_EQ(WriteXml(*E, u"environment"), "<environment version=\"6.2.21\">\n</environment>\n");
  E->Version.clear();
  EXPECT_EQ(WriteXml(*E, u"environment"), "<environment>\n</environment>\n");
  ASSERT_EQ(E->GetFontControls().size(), 5u);
  const char16_t* Captions[] = {u"Tree", u"Grid", u"Log", u"Validate", u"Status"};
  for (size_t I = 0; I < 5; ++I) EXPECT_EQ(E->GetFontControls()[I]->GetCaption(), Captions[I]);
  EXPECT_EQ(E->GetGrid().GetDefaultFontName(), u"Arial");
  EXPECT_EQ(E->GetGrid().Font, (TEnvironmentFont{u"Arial", 10}));
  EXPECT_EQ(E->GetTree().Font, (TEnvironmentFont{u"MS Sans Serif", 8}));
  EXPECT_EQ(WriteXml(E->GetGraph().GetGrid(), u"grid"), "<grid/>\n") << "a default grid on its own";
}

TEST(Environment, PartsWrittenOnlyWhenChanged) {
  struct Row {
    const char* Name;
    std::function<void(TEnvironment&)> Change;
    const char* Xml;  // the environment's children
  };
  const Row Rows[] = {
      {"grid font at its default", [](TEnvironment& E) { E.GetGrid().Font = {u"Arial", 10}; }, ""},
      {"grid font size only",
       [](TEnvironment& E) { E.GetGrid().Font.Size = 9; },
       "  <grid>\n    <font size=\"9\"/>\n  </grid>\n"},
      {"grid flags all cleared",
       [](TEnvironment& E) { E.GetGrid().Options = TGridOptions(); },
       "  <grid>\n    <options/>\n  </grid>\n"},
      {"grid flag order",
       [](TEnvironment& E) { E.GetGrid().Options = TGridOptions{groMarkLong, groHideSelection}; },
       "  <grid>\n    <options hideselection=\"1\" marklong=\"1\"/>\n  </grid>\n"},
      {"edit height 75 is the default", [](TEnvironment& E) { E.GetEdit().Height = 75; }, ""},
      {"edit height", [](TEnvironment& E) { E.GetEdit().Height = 60; }, "  <edit height=\"60\">\n  </edit>\n"},
      {"page mode as a number",
       [](TEnvironment& E) { E.GetPage().Mode = pmStatus; },
       "  <page mode=\"2\">\n  </page>\n"},
      {"status view flag cleared",
       [](TEnvironment& E) { E.GetPage().GetStatusView().Options = TStatusViewOptions(); },
       "  <page>\n    <statusview>\n      <options/>\n    </statusview>\n  </page>\n"},
      {"graph colour without identifier",
       [](TEnvironment& E) { E.GetGraph().UntranslatedFontColor = 0x123456; },
       "  <graph untranslatedfontcolor=\"$00123456\">\n  </graph>\n"},
      {"graph colour identifier",
       [](TEnvironment& E) { E.GetGraph().TranslatedBoundsLowColor = clGreen; },
       "  <graph translatedboundslowcolor=\"clGreen\">\n  </graph>\n"},
      {"graph grid",
       [](TEnvironment& E) { E.GetGraph().GetGrid().CX = 4; },
       "  <graph>\n    <grid cx=\"4\"/>\n  </graph>\n"},
      {"search list only (not stored, still not default)",
       [](TEnvironment& E) { E.GetGrid().GetSearchParams().FindList = {u"x"}; },
       "  <grid>\n    <searchparams>\n    </searchparams>\n  </grid>\n"},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    auto E = QlCreate<TEnvironment>();
    R.Change(*E);
    EXPECT_EQ(WriteXml(*E, u"environment"), std::string("<environment>\n") + R.Xml + "</environment>\n");
  }
}

TEST(Environment, EverythingRoundTrips) {
  auto E = NewEnvironment();
  E->Restore = false;
  E->WindowState = wsMaximized;
  E->Left = 10;
  E->Top = -20;
  E->Width = 800;
  E->Height = 600;
  E->ToolBar = false;
  E->StatusBar = false;
  E->GetTree().Focused = true;
  E->GetTree().Width = 30;
  E->GetTree().Options = TTreeOptions{troAutoExpand, troHideSelection};
  E->GetTree().Font = {u"Tahoma", 9};
  E->GetEdit().Height = 50;
  E->GetGrid().LongTextThreshold = 45;
  E->GetGrid().Options = TGridOptions{groShowHint};
  E->GetGrid().Font = {u"Courier New", 10};
  E->GetGrid().GetSearchParams().FindText = u"find";
  E->GetGrid().GetSearchParams().Options = TSearchOptions{soCaseSensitive, soReplaceAll};
  E->GetGrid().GetSearchParams().Direction = sdUp;
  E->GetPage().Mode = pmNode;
  E->GetPage().Height = 33;
  E->GetPage().Visible = false;
  E->GetPage().GetTaskView().Options = TListViewOptions{lvoHideSelection};
  E->GetPage().GetValidateView().Font.Size = 12;
  E->GetPage().GetNodeView().Options = TNodeViewOptions{nvoShowCaption};
  E->GetGraph().Options = TGraphOptions{goReadOnly, goShowUnnamedComponentHint};
  E->GetGraph().TranslatedBoundsHighColor = clYellow;
  E->GetGraph().GetGrid().Visible = true;
  E->GetGraph().GetGrid().Snap = false;
  E->GetGraph().GetGrid().CY = 5;

  const std::string Xml = WriteXml(*E, u"environment");
  EXPECT_EQ(Xml.substr(0, Xml.find('\n')),
            "<environment version=\"6.2.21\" restore=\"0\" windowstate=\"wsMaximized\" left=\"10\" top=\"-20\" "
            "width=\"800\" height=\"600\" toolbar=\"0\" statusbar=\"0\">");
  // Children in their order, each part's own children in theirs.
  const char* Order[] = {"<tree ", "<font name=\"Tahoma\" size=\"9\"/>", "autoexpand=\"1\" hideselection=\"1\"",
                         "<edit ", "<grid longtreshold=\"45\">", "<font name=\"Courier New\"/>",
                         "<options showhint=\"1\"/>",
                         "<searchparams findtext=\"find\" options=\"[soCaseSensitive,soReplaceAll]\" direction=\"sdUp\">",
                         "<page mode=\"3\" height=\"33\" visible=\"0\">", "<taskview>", "<validateview>",
                         "<nodeview>", "<graph translatedboundshighcolor=\"clYellow\">",
                         "<options readonly=\"1\" showunnamedcomponenthint=\"1\"/>",
                         "<grid visible=\"1\" snap=\"0\" cy=\"5\"/>"};
  size_t At = 0;
  for (const char* Part : Order) {
    const size_t Found = Xml.find(Part, At);
    ASSERT_NE(Found, std::string::npos) << Part << "\n" << Xml;
    At = Found;
  }

  auto Back = QlCreate<TEnvironment>();
  ReadXml(*Back, Xml);
  EXPECT_TRUE(Back->GetTree().Equals(E->GetTree()));
  EXPECT_TRUE(Back->GetEdit().Equals(E->GetEdit()));
  EXPECT_TRUE(Back->GetGrid().Equals(E->GetGrid()));
  EXPECT_TRUE(Back->GetPage().Equals(E->GetPage()));
  EXPECT_TRUE(Back->GetGraph().Equals(E->GetGraph()));
  EXPECT_TRUE(Back->GetTree().Focused);
  EXPECT_EQ(Back->Version, u"") << "the version is never read back";
  Back->Version = E->Version;
  EXPECT_EQ(WriteXml(*Back, u"environment"), Xml);
}

TEST(Environment, ReadingForms) {
  auto E = QlCreate<TEnvironment>();
  E->GetGrid().Options = TGridOptions();
  ReadXml(*E, "<environment><grid/></environment>");
  EXPECT_EQ(E->GetGrid().Options, DefaultGridOptions) << "a grid without options reads the default flags";
  ReadXml(*E, "<environment><grid><options marklong=\"1\" autoime=\"yes\" bogus=\"1\"/></grid></environment>");
  EXPECT_EQ(E->GetGrid().Options, TGridOptions{groMarkLong});
  ReadXml(*E, "<environment><page mode=\"pmStatus\"/></environment>");
  EXPECT_EQ(E->GetPage().Mode, pmStatus);
  ReadXml(*E, "<environment><page mode=\"2\"/></environment>");
  EXPECT_EQ(E->GetPage().Mode, pmStatus);
  ReadXml(*E, "<environment windowstate=\"1\"><page mode=\"9\"/></environment>");
  EXPECT_EQ(E->WindowState, wsMinimized);
  EXPECT_EQ(E->GetPage().Mode, pmTask);
  ReadXml(*E, "<environment><graph untranslatedfontcolor=\"$00123456\" translatedboundslowcolor=\"clGreen\"/>"
              "</environment>");
  EXPECT_EQ(E->GetGraph().UntranslatedFontColor, 0x123456);
  EXPECT_EQ(E->GetGraph().TranslatedBoundsLowColor, clGreen);
  EXPECT_EQ(E->GetGraph().TranslatedBoundsHighColor, clRed);
  EXPECT_EQ(E->GetGraph().Options, DefaultGraphOptions);
  EXPECT_THROW(ReadXml(*E, "<environment><graph untranslatedfontcolor=\"reddish\"/></environment>"), EConvertError);
  // A missing part stays as it is; a part read resets what it does not name.
  E->GetEdit().Height = 10;
  E->GetTree().Font = {u"X", 20};
  ReadXml(*E, "<environment><tree width=\"40\"/></environment>");
  EXPECT_EQ(E->GetEdit().Height, 10);
  EXPECT_EQ(E->GetTree().Font, (TEnvironmentFont{u"MS Sans Serif", 8}));
  EXPECT_EQ(E->GetTree().Width, 40);
  ReadXml(*E, "<environment><tree width=\"99999999999\"><font size=\"11\"/></tree></environment>");
  EXPECT_EQ(E->GetTree().Width, 25) << "out of range reads the default";
  EXPECT_EQ(E->GetTree().Font, (TEnvironmentFont{u"MS Sans Serif", 11}));
  E->GetTree().Clear();
  EXPECT_EQ(E->GetTree().Font, (TEnvironmentFont{u"MS Sans Serif", 8}));
}

TEST(GridSearchParams, OptionsText) {
  struct Row {
    const char* Name;
    const char* Stored;  // nullptr: attribute absent
    TSearchOptions Options;
  };
  const Row Rows[] = {
      {"absent", nullptr, TSearchOptions{soPromptOnReplace}},
      {"two names", "[soCaseSensitive,soWholeStringOnly]", TSearchOptions{soCaseSensitive, soWholeStringOnly}},
      {"spaces and an unknown name", "[ soBogus , soReplaceAll ]", TSearchOptions{soReplaceAll}},
      {"brackets only", "[]", TSearchOptions()},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    TGridSearchParams P;
    P.Options = TSearchOptions{soWholeStringOnly};
    ReadXml(P, R.Stored ? std::string("<p options=\"") + R.Stored + "\"></p>" : "<p></p>");
    EXPECT_EQ(P.Options, R.Options);
  }
  TGridSearchParams P;
  EXPECT_TRUE(P.IsDefault());
  EXPECT_EQ(WriteXml(P, u"searchparams"), "<searchparams>\n</searchparams>\n");
  P.Options = TSearchOptions{soCaseSensitive, soWholeStringOnly};
  P.ReplaceText = u"r";
  P.Scope = ssAllColumns;
  P.Origin = soEntireScope;
  const std::string Xml = WriteXml(P, u"searchparams");
  EXPECT_EQ(Xml.substr(0, Xml.find('\n')),
            "<searchparams replacetext=\"r\" options=\"[soCaseSensitive,soWholeStringOnly]\" scope=\"ssAllColumns\" "
            "origin=\"soEntireScope\">");
  TGridSearchParams Back;
  ReadXml(Back, Xml);
  EXPECT_TRUE(Back.Equals(P));
  P.Options = TSearchOptions();
  EXPECT_NE(WriteXml(P, u"s").find("options=\"[]\""), std::string::npos);
}
