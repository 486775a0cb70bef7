// Resource kinds and their texts, resource items and their stored form, key names, control
// names and the dialog styles a form shows.
#include "core/enum_names.h"
#include "forms/control_counter.h"
#include "forms/vcl_types.h"
#include "targets/windows/rc_target.h"
#include "targets/windows/win_form.h"
#include "targets/windows/win_nodes.h"
#include "targets/windows/win_resources.h"
#include "win_test_support.h"

namespace ql::wintest {

namespace {


}  // namespace

// Each row runs one resource type through three independent lookups. HasForms is passed only to
// the two text functions, so type 10 stays rkRcData in both of its rows while its type text
// changes from "Data" to "Form".
TEST(ResourceKinds, TypesKindsAndTexts) {
  struct Row {
    const char* Case;
    TResourceValue Type;
    bool HasForms;
    TWinResourceKind Kind;
    const char* TypeText;
    const char* Description;
  } Rows[] = {
      {"rcdata", ResId(10), false, rkRcData, "Data", "Data resource (RT_RCDATA)"},
      {"rcdata with forms", ResId(10), true, rkRcData, "Form", "Form resource (RT_RCDATA)"},
      {"unknown number", ResId(13), false, rkUnknown, "13", "13 resource (Unknown)"},
      {"named type", ResName("AVI"), false, rkCustom, "AVI", "\"AVI\" resource (Custom)"},
      {"group icon", ResId(14), false, rkGroupIcon, "Group icon", "Group icon resource (RT_GROUP_ICON)"},
      {"manifest", ResId(24), false, rkManifest, "Manifest", "Manifest resource (RT_MANIFEST)"},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Case);
    EXPECT_EQ(ResourceKindOf(R.Type), R.Kind);
    EXPECT_EQ(ResourceTypeText(R.Type, R.HasForms), R.TypeText);
    EXPECT_EQ(ResourceTypeDescription(R.Type, R.HasForms), R.Description);
  }
  // The reverse mapping works only for kinds tied to one number. rkCustom covers named types and
  // rkUnknown covers unlisted numbers, so both return 0, which callers must read as "no fixed
  // type".
  EXPECT_EQ(ResourceTypeOf(rkDialog), 5);
  EXPECT_EQ(ResourceTypeOf(rkCustom), 0);
  EXPECT_EQ(ResourceTypeOf(rkUnknown), 0);
  // A kind value outside the enumeration falls back to the custom text, unlike an unlisted type
  // number such as 13, which ResourceKindOf reports as rkUnknown.
  EXPECT_EQ(ResourceKindText(99), u"Custom");
  EXPECT_EQ(ResourceNameText(ResName("ABOUTBOX")), "ABOUTBOX");
  EXPECT_EQ(ResourceNameText(ResId(101)), "101");
}

TEST(ResourceItems, StoredFormAndComparison) {
  auto Named = QlCreate<TWinResourceItem>();
  Named->SetFromValue(ResName("AVI"));
  EXPECT_EQ(ToXml(*Named, u"disabled"), "<disabled name=\"AVI\"/>\r\n");
  auto Numbered = QlCreate<TWinResourceItem>();
  // Zero is a real id here: it has to be written out as id="0" rather than treated as unset and
  // dropped.
  Numbered->SetFromValue(ResId(0));
  EXPECT_EQ(ToXml(*Numbered, u"disabled"), "<disabled id=\"0\"/>\r\n");

  auto Read = QlCreate<TWinResourceItem>();
  Read->ReadFromTag(ParseXml("<disabled id=\"0\"/>").Root());
  EXPECT_TRUE(Read->Matches(ResId(0)));
  // The number 0 and the name "0" are different identifiers even though they print alike, so
  // matching has to compare the form as well as the text.
  EXPECT_FALSE(Read->Matches(ResName("0")));

  auto Lower = QlCreate<TWinResourceItem>();
  Lower->SetFromValue(ResName("abc"));
  auto Upper = QlCreate<TWinResourceItem>();
  Upper->SetFromValue(ResName("ABC"));
  EXPECT_FALSE(Lower->Equals(*Upper));

  TWinResourceItems Items;
  Items.AddValue(ResId(6));
  Items.AddValue(ResName("AVI"));
  EXPECT_TRUE(Items.Contains(ResId(6)));
  EXPECT_TRUE(Items.Contains(ResName("AVI")));
  EXPECT_FALSE(Items.Contains(ResName("avi")));
  TWinResourceItems Copy;
  Copy.Assign(Items);
  EXPECT_TRUE(Copy.Equals(Items));
  // Growing the copy must leave Items as it was; if Assign shared the list, the two would still
  // compare equal afterwards.
  Copy.AddValue(ResId(2));
  EXPECT_FALSE(Copy.Equals(Items));
}

// Codes without a name come back as decimal text, as with 32 and 200. Control codes are shown as a
// caret plus the code offset by 64, so 7 becomes 71, "G". Function keys count from 112, so 135 is
// 135 - 112 + 1 = 24.
TEST(KeyNames, AsciiAndVirtualKeys) {
  const TAsciiKeys Ascii;
  const TVirtualKeys Virtual;
  struct Row {
    const char* Case;
    const TKeys& Keys;
    uint16_t Code;
    const char16_t* Name;
  } Rows[] = {
      {"control letter", Ascii, 7, u"^G"},    {"printable", Ascii, 65, u"A"},
      {"space has no name", Ascii, 32, u"32"}, {"beyond the table", Ascii, 200, u"200"},
      {"letter key", Virtual, 0x46, u"VK_F"}, {"digit key", Virtual, 0x30, u"VK_0"},
      {"numpad", Virtual, 105, u"VK_NUMPAD9"}, {"function key", Virtual, 112, u"VK_F1"},
      {"last function key", Virtual, 135, u"VK_F24"}, {"named key", Virtual, 27, u"VK_ESCAPE"},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Case);
    EXPECT_EQ(R.Keys.GetName(R.Code), R.Name);
  }
  // The accelerator flags are remapped, not masked: the virtual key bit 0x01 adds nothing, while
  // control (0x08) and shift (0x04) become 2 and 4, giving 6.
  EXPECT_EQ(TWinAcceleratorItem::Modifiers(0x01 | 0x08 | 0x04), 6);
}

// Bit 0x01 picks the virtual key table, otherwise the key is read as a character. Prefixes keep
// the fixed order Alt, Ctrl, Shift whatever the bits. For a character entry the control bit 0x08
// adds no prefix, and the end-of-table bit 0x80 never shows in the text.
TEST(KeyNames, AcceleratorEntriesAsTheEditorShowsThem) {
  const TAsciiKeys Ascii;
  const TVirtualKeys Virtual;
  struct Row {
    const char* Case;
    int32_t Flags, Key;
    const char16_t* Type;
    const char16_t* Text;
  } Rows[] = {
      {"ctrl virtual key", 0x01 | 0x08, 0x46, u"VIRTKEY", u"Ctrl + VK_F"},
      {"translated key", 0x01 | 0x08, 0x42, u"VIRTKEY", u"Ctrl + VK_B"},
      {"every modifier", 0x01 | 0x04 | 0x08 | 0x10, 112, u"VIRTKEY", u"Alt + Ctrl + Shift + VK_F1"},
      {"control character", 0, 7, u"ASCII", u"^G"},
      {"beyond the names", 0, 200, u"ASCII", u"200"},
      {"alt character", 0x10 | 0x08, 'a', u"ASCII", u"Alt + a"},
      {"last entry flag", 0x01 | 0x80, 13, u"VIRTKEY", u"VK_RETURN"},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Case);
    EXPECT_EQ(AcceleratorTypeText(R.Flags), R.Type);
    EXPECT_EQ(AcceleratorKeyText(R.Flags, R.Key, Ascii, Virtual), R.Text);
  }
}

TEST(ControlNames, CountedPerKindCaseSensitive) {
  TControlCounter Counter;
  EXPECT_EQ(Counter.GenerateName(u"static"), u"#static1");
  EXPECT_EQ(Counter.GenerateName(u"static"), u"#static2");
  // The count follows the kind with no separator, so this is kind "1001" with count 1.
  EXPECT_EQ(Counter.GenerateName(u"1001"), u"#10011");
  EXPECT_EQ(Counter.GenerateName(u"Static"), u"#Static1");
  Counter.Clear();
  EXPECT_EQ(Counter.GenerateName(u"static"), u"#static1");

  TNameList Names;
  EXPECT_EQ(Names.MakeUnique(u"IDS_A"), u"IDS_A");
  EXPECT_EQ(Names.MakeUnique(u"IDS_A"), u"IDS_A_#1");
  EXPECT_EQ(Names.MakeUnique(u"IDS_A"), u"IDS_A_#2");
  EXPECT_EQ(Names.MakeUnique(u"IDS_B"), u"IDS_B");
  // Given names compare by full case folding; each spelling counts its own repeats.
  EXPECT_EQ(Names.MakeUnique(u"ids_a"), u"ids_a_#1");
  // Generated names are recorded like given ones. This text was handed out above for the second
  // IDS_A, so it gets a suffix of its own.
  EXPECT_EQ(Names.MakeUnique(u"IDS_A_#1"), u"IDS_A_#1_#1") << "a name made before is given too";
  EXPECT_EQ(Names.MakeUnique(u"STRASSE"), u"STRASSE");
  // Full case folding turns the sharp s into "ss", so this collides with STRASSE, yet the result
  // keeps the spelling it was given.
  EXPECT_EQ(Names.MakeUnique(u"stra\u00dfe"), u"stra\u00dfe_#1");
}

class DialogStyles : public WinTest {};

// WS_CAPTION (0x00C00000) contains the WS_BORDER bit (0x00800000), so a caption needs both of its
// bits: the bordered child has only one and reports none. The thick frame bit 0x00040000 outranks
// the plain border. The help icon comes from the extended style 0x400.
TEST_F(DialogStyles, CaptionBorderAndIcons) {
  struct Row {
    const char* Case;
    uint32_t Style, ExStyle;
    bool ShowCaption;
    TFormBorderStyle Border;
    uint64_t Icons;
  } Rows[] = {
      {"modal dialog", 0x80000000u | 0x00C00000u | 0x00080000u | 0x80u, 0, true, bsDialog, SetBit(biSystemMenu)},
      {"child with border", 0x40000000u | 0x00800000u, 0, false, bsSingle, 0},
      {"sizeable child", 0x40000000u | 0x00800000u | 0x00040000u, 0, false, bsSizeable, 0},
      {"no frame", 0x40000000u, 0, false, bsNone, 0},
      {"every icon", 0x00C00000u | 0x00080000u | 0x00020000u | 0x00010000u, 0x400, true, bsDialog,
       SetBit(biSystemMenu) | SetBit(biMinimize) | SetBit(biMaximize) | SetBit(biHelp)},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Case);
    auto Form = QlCreate<TWinForm>();
    Form->SetStyles(R.Style, R.ExStyle);
    EXPECT_EQ(Form->GetShowCaption(), R.ShowCaption);
    EXPECT_EQ(Form->GetFormBorderStyle(), R.Border);
    EXPECT_EQ(Form->GetBorderIcons(), R.Icons);
  }
}

TEST_F(DialogStyles, DialogUnitsFollowTheFont) {
  auto Document = QlCreate<TDocument>();
  Document->SetState(dsProcessing);  // a scan gives the font its row
  auto Target = QlCreate<TWindowsResourceBinaryTarget>();
  TTarget* RawTarget = Target.get();
  RawTarget->SetDocument(Document.get());
  // Without the release both the smart pointer and the document would delete the target. RawTarget
  // stays usable because the document lives until the end of the test.
  Target.release();  // the document owns it now
  auto* Node = static_cast<TWinBinaryDialogNode*>(RawTarget->FindOrCreateNode(u"100", &TWinBinaryDialogNode::StaticClass()));
  TWinForm& Form = Node->GetForm();
  Form.MeasureDialogUnits();
  EXPECT_FLOAT_EQ(Form.UnitsPerPixelX, 0.5f);  // the system font
  EXPECT_FLOAT_EQ(Form.UnitsPerPixelY, 0.5f);
  TValueFont Font;
  Font.SetName(u"MS Shell Dlg");
  Font.SetSize(8);
  Form.GetFontLink()->SetNative(Font);
  // Units are not refreshed by the font change alone in this sequence, so they are measured again.
  // A dialog unit is a quarter of the average character width and an eighth of its height: a 6 by
  // 13 pixel font gives 4/6 and 8/13, where the system font's 8 by 16 gave 0.5 for both.
  Form.MeasureDialogUnits();
  EXPECT_FLOAT_EQ(Form.UnitsPerPixelX, 4.0f / 6);
  EXPECT_FLOAT_EQ(Form.UnitsPerPixelY, 8.0f / 13);
}

}  // namespace ql::wintest
