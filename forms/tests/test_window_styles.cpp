// The window styles of dialog controls as the controls draw their texts: the DrawText flags of
// static controls and buttons, the places of button labels, and the runs of a SysLink text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ql_string.h"
#include "forms/standard_controls.h"
#include "forms/window_styles.h"

namespace ql {
namespace {

// As the static control of each style draws its text; one line (DT_SINGLELINE) outweighs the word
// break it keeps.
TEST(WindowStyles, StaticTextsDrawByTheirStyles) {
  const struct {
    const char* Name;
    uint32_t Style, ExStyle, Format;
  } Rows[] = {
      {"LeftWrapsAndExpandsTabs", 0x50000000, 0, DT_EXPANDTABS | DT_WORDBREAK},
      {"Centred", 0x50000001, 0, DT_CENTER | DT_EXPANDTABS | DT_WORDBREAK},
      {"RightAligned", 0x50000002, 0, DT_RIGHT | DT_EXPANDTABS | DT_WORDBREAK},
      {"SimpleIsOneLineWithoutTabs", 0x5000000B, 0, DT_SINGLELINE},
      {"LeftNoWordWrapIsOneLineCut", 0x5000000C, 0, DT_EXPANDTABS},
      {"NoPrefix", 0x50000080, 0, DT_EXPANDTABS | DT_WORDBREAK | DT_NOPREFIX},
      {"CentreImageCentresOneLine", 0x50000200, 0, DT_EXPANDTABS | DT_WORDBREAK | DT_SINGLELINE | DT_VCENTER},
      {"EditControlBreaksLongWords", 0x50002000, 0, DT_EXPANDTABS | DT_WORDBREAK | DT_EDITCONTROL},
      {"EndEllipsis", 0x50004000, 0, DT_EXPANDTABS | DT_WORDBREAK | DT_SINGLELINE | DT_END_ELLIPSIS},
      {"PathEllipsis", 0x50008000, 0, DT_EXPANDTABS | DT_WORDBREAK | DT_SINGLELINE | DT_PATH_ELLIPSIS},
      {"WordEllipsis", 0x5000C000, 0, DT_EXPANDTABS | DT_WORDBREAK | DT_SINGLELINE | DT_WORD_ELLIPSIS},
      {"SimpleTakesNoEllipsis", 0x5000C08B, 0, DT_SINGLELINE | DT_NOPREFIX},
      {"RightExStyleAlignsRight", 0x50000001, WS_EX_RIGHT_STYLE, DT_RIGHT | DT_EXPANDTABS | DT_WORDBREAK},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    EXPECT_EQ(StaticTextFormat(Row.Style, Row.ExStyle), Row.Format);
  }
}

// As each kind of button places its label: push
// buttons centred, the others on the left, vertically centred but for a group box's caption; one
// pixel in from the side aligned to; a label of 20 by 13 in a room of 100 by 30.
TEST(WindowStyles, ButtonLabelsArePlacedByTheirStyles) {
  const struct {
    const char* Name;
    uint32_t Style;
    bool GroupBox;
    uint32_t Format;
    TRect Label;
  } Rows[] = {
      {"PushButtonCentred", 0x50010000, false, DT_NOCLIP | DT_SINGLELINE | DT_CENTER | DT_VCENTER, {40, 8, 60, 21}},
      {"PushButtonLeft", 0x50010100, false, DT_NOCLIP | DT_SINGLELINE | DT_VCENTER, {1, 8, 21, 21}},
      {"PushButtonRight", 0x50010200, false, DT_NOCLIP | DT_SINGLELINE | DT_RIGHT | DT_VCENTER, {79, 8, 99, 21}},
      {"PushButtonTop", 0x50010400, false, DT_NOCLIP | DT_SINGLELINE | DT_CENTER, {40, 1, 60, 14}},
      {"PushButtonBottom", 0x50010800, false, DT_NOCLIP | DT_SINGLELINE | DT_CENTER | DT_BOTTOM, {40, 16, 60, 29}},
      {"MultiLineWraps", 0x50012000, false, DT_NOCLIP | DT_WORDBREAK | DT_CENTER | DT_VCENTER, {40, 8, 60, 21}},
      {"UserButtonCentredAsAPushButton", 0x50010008, false, DT_NOCLIP | DT_SINGLELINE | DT_CENTER | DT_VCENTER,
       {40, 8, 60, 21}},
      {"CheckBoxOnTheLeft", 0x50010003, false, DT_NOCLIP | DT_SINGLELINE | DT_VCENTER, {1, 8, 21, 21}},
      {"CheckBoxCentred", 0x50010303, false, DT_NOCLIP | DT_SINGLELINE | DT_CENTER | DT_VCENTER, {40, 8, 60, 21}},
      {"PushLikeCheckBoxCentred", 0x50011003, false, DT_NOCLIP | DT_SINGLELINE | DT_CENTER | DT_VCENTER,
       {40, 8, 60, 21}},
      {"RadioButtonRight", 0x50010209, false, DT_NOCLIP | DT_SINGLELINE | DT_RIGHT | DT_VCENTER, {79, 8, 99, 21}},
      {"GroupBoxCaptionAtTheTop", 0x50000007, true, DT_NOCLIP | DT_SINGLELINE, {1, 1, 21, 14}},
      {"GroupBoxCaptionCentred", 0x50000307, true, DT_NOCLIP | DT_SINGLELINE | DT_CENTER, {40, 1, 60, 14}},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    const uint32_t Format = ButtonTextFormat(Row.Style, 0, Row.GroupBox);
    EXPECT_EQ(Format, Row.Format);
    EXPECT_EQ(ButtonLabelRect({0, 0, 100, 30}, Format, 20, 13), Row.Label);
  }
  // WS_EX_RIGHT puts any label on the right.
  EXPECT_EQ(ButtonTextFormat(0x50010003, WS_EX_RIGHT_STYLE, false) & (DT_RIGHT | DT_CENTER), DT_RIGHT);
}

// A SysLink text's runs: the text between "<a ...>" and "</a>" is a link, the marks left out; a
// mark of another name, or a closing mark outside a link, is text.
TEST(WindowStyles, LinkTextsAreCutIntoRunsAtTheirLinkMarks) {
  const struct {
    const char* Name;
    const char16_t* Text;
    std::vector<std::pair<std::u16string, bool>> Runs;
  } Rows[] = {
      {"PlainText", u"Plain link text", {{u"Plain link text", false}}},
      {"LinkInTheMiddle", u"Read the <a>licence</a> now.", {{u"Read the ", false}, {u"licence", true}, {u" now.", false}}},
      {"MarkWithAttributesAndCapitals", u"A <A HREF=\"https://example.org\" ID=\"x\">link</A>!",
       {{u"A ", false}, {u"link", true}, {u"!", false}}},
      {"LinkAtTheStart", u"<a>Here</a> and there", {{u"Here", true}, {u" and there", false}}},
      {"UnclosedLinkRunsToTheEnd", u"Go <a>on and on", {{u"Go ", false}, {u"on and on", true}}},
      {"OtherMarksAreText", u"<b>bold</b> <abbr>x</abbr>", {{u"<b>bold</b> <abbr>x</abbr>", false}}},
      {"ClosingMarkOutsideALinkIsText", u"a</a>b", {{u"a</a>b", false}}},
      {"MarkWithoutItsEndIsText", u"a <a href=", {{u"a <a href=", false}}},
      {"TwoLinks", u"<a>one</a><a>two</a>", {{u"onetwo", true}}},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    std::vector<std::pair<std::u16string, bool>> Runs;
    for (const TRadLinkLabel::TRun& Run : TRadLinkLabel::Runs(Row.Text)) Runs.emplace_back(Run.Text, Run.Link);
    EXPECT_EQ(Runs, Row.Runs);
  }
}

}  // namespace
}  // namespace ql
