// The pictures the program asks for by name, as its start-up leaves them: the tree image of every
// target kind it registered and of the node classes, the document's and folders' images, the
// priority marks, the mapping states, the inherited mark, the grid's sort marks, the media-player and data-navigator
// glyphs and the Palm pictures; each one decodes.
#include <gtest/gtest.h>

#include <string>

#include "Utils/qpr2q7p/startup.h"
#include "core/file_utils.h"
#include "core/pictures.h"
#include "core/ql_object.h"
#include "document/nodes.h"
#include "document/target_factory.h"
#include "document/targets.h"

namespace ql {
namespace {

// The picture's size; 0 by 0 when there is none or it does not decode.
std::pair<int, int> SizeOf(std::string_view Name) {
  const TQlPicture* Picture = LoadNamedBitmap(Name);
  if (!Picture || !Picture->GetGraphic()) return {0, 0};
  try {
    const TRgbaImage Pixels = Picture->GetGraphic()->Decode();
    return {Pixels.Width, Pixels.Height};
  } catch (const Exception&) {
    return {0, 0};
  }
}

// Node classes that scans make as they go (menus of forms, never stored) are left out: they are
// not registered, and their pictures are among those asked for by name below.
TEST(StartUpPictures, EveryTargetKindAndNodeClassHasItsTreeImage) {
  ASSERT_TRUE(IsStartedUp());
  int Targets = 0;
  for (int I = 0; I < TargetFactory().GetCount(); ++I) {
    const TQlClass& Class = *TargetFactory().GetClass(I);
    if (std::string_view(Class.Name).starts_with("TTest")) continue;  // this binary's own
    const auto Target = QlCast<TNode>(Class.Create());
    SCOPED_TRACE(std::string(Class.Name) + " " + Target->GetImage());
    EXPECT_EQ(SizeOf(Target->GetImage()), std::make_pair(16, 16));
    ++Targets;
  }
  EXPECT_GE(Targets, 25);
  for (const char* Name :
       {"TIniNode", "TDatabaseTableNode", "TDatabaseFieldNode", "TJavaImageNode", "TNetFormNode", "TNetMenuNode",
        "TNetStringNode", "TJavaNode", "TKeyNode", "TReportBuilderNode", "TWinBinaryStringNode",
        "TWinBinaryMenuNode", "TWinBinaryMessageNode", "TWinBinaryVersionNode", "TWinBinaryAcceleratorNode",
        "TWinBinaryBitmapNode", "TWinBinaryIconNode", "TWinBinaryCursorNode", "TWinBinaryCustomNode", "TVclFormNode",
        "TMobileVbFormNode", "TMobileVbMenuNode", "TMobileVbStringNode", "TWinRcAcceleratorNode",
        "TWinRcDialogNode", "TWinRcMenuNode", "TWinRcBitmapNode", "TWinRcCursorNode", "TWinRcIconNode",
        "TWinRcStringNode", "TVbFormNode", "TVbSourceNode", "TVbModuleNode", "TSymbianMenuNode",
        "TSymbianArrayNode", "TSymbianHotkeyNode", "TSymbianResourceNode", "TSymbianResourceFileNode",
        "TPalmAlertNode", "TPalmFormNode", "TPalmMenuNode", "TPalmIconBitmapNode", "TPalmIconNameNode",
        "TPalmStringNode", "TPalmVersionNode", "TXliffFormNode", "TXliffMenuNode", "TXliffStringNode"}) {
    SCOPED_TRACE(Name);
    const TQlClass* Class = ClassRegistry().Find(Name);
    ASSERT_NE(Class, nullptr) << "not registered";
    const auto Node = QlCast<TNode>(Class->Create());
    SCOPED_TRACE(Node->GetImage());
    EXPECT_EQ(SizeOf(Node->GetImage()), std::make_pair(16, 16));
  }
}

TEST(StartUpPictures, EveryPictureAskedForByNameIsThere) {
  ASSERT_TRUE(IsStartedUp());
  struct TRow {
    const char* Name;
    int Width, Height;
  } Rows[] = {
      // The document unit's images and the tree's priority marks.
      {"Document", 16, 16}, {"FolderClose", 16, 16}, {"FolderOpen", 16, 16}, {"Accelerator", 16, 16},
      {"Bitmap", 16, 16}, {"Cursor", 16, 16}, {"Custom", 16, 16}, {"Form", 16, 16}, {"Menu", 16, 16},
      {"Icon", 16, 16}, {"String", 16, 16}, {"Version1", 16, 16}, {"LowPriority", 9, 16}, {"HighPriority", 9, 16},
      {"IconPicture", 16, 16}, {"FormInherited", 16, 16}, {"InheritedForm", 16, 16},
      // Component mappings, the inherited mark.
      {"AutoMapping", 16, 16}, {"CustomMapping", 16, 16}, {"ModifiedMapping", 16, 16}, {"UnusedMapping", 16, 16},
      {"Inherited", 7, 7},
      // The grid's header marks of a sorted column.
      {"Asc", 7, 4}, {"Desc", 7, 4},
      // Media-player glyphs: every button enabled, play and eject in every state.
      {"EN_MPPLAY", 11, 9}, {"EN_MPPAUSE", 11, 9}, {"EN_MPSTOP", 11, 9}, {"EN_MPNEXT", 11, 9}, {"EN_MPPREV", 11, 9},
      {"EN_MPSTEP", 11, 9}, {"EN_MPBACK", 11, 9}, {"EN_MPRECORD", 11, 9}, {"EN_MPEJECT", 11, 9},
      {"DI_MPPLAY", 11, 9}, {"DI_MPEJECT", 11, 9}, {"CL_MPPLAY", 11, 9}, {"CL_MPEJECT", 11, 9},
      // Data-navigator strips of two glyphs.
      {"DBN_FIRST", 22, 11}, {"DBN_PRIOR", 22, 11}, {"DBN_NEXT", 22, 11}, {"DBN_LAST", 22, 11},
      {"DBN_INSERT", 22, 11}, {"DBN_DELETE", 22, 11}, {"DBN_EDIT", 22, 11}, {"DBN_POST", 22, 11},
      {"DBN_CANCEL", 22, 11}, {"DBN_REFRESH", 22, 11},
      // Palm forms and alerts.
      {"PalmInfo16", 16, 16}, {"PalmConf16", 16, 16}, {"PalmWarn16", 16, 16}, {"PalmErr16", 16, 16},
      {"PalmInfo32", 32, 32}, {"PalmConf32", 32, 32}, {"PalmWarn32", 32, 32}, {"PalmErr32", 32, 32},
      {"PalmGraffiti16", 9, 9}, {"PalmGraffiti32", 18, 18}, {"PalmFormHelp16", 9, 9}, {"PalmFormHelp32", 18, 18},
      // Non-visual components of forms, by the class the form file names.
      {"TMainMenu", 24, 24}, {"TPopupMenu", 24, 24}, {"TImageList", 24, 24}, {"TTimer", 24, 24},
      {"TOpenDialog", 24, 24}, {"TDataSource", 24, 24},
  };
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    EXPECT_EQ(SizeOf(Row.Name), std::make_pair(Row.Width, Row.Height));
  }
  // Resource names are found without regard to case; a name the program lacks finds nothing.
  EXPECT_EQ(LoadNamedBitmap("en_mpplay"), LoadNamedBitmap("EN_MPPLAY"));
  EXPECT_EQ(LoadNamedBitmap("CL_MPSTOP"), nullptr) << "only play and eject have coloured pictures";
  EXPECT_EQ(LoadNamedBitmap(""), nullptr);
}

}  // namespace
}  // namespace ql
