// Visual Basic, eMbedded Visual Basic and MobileVB targets as projects store them: a hand-written
// project with every kind loads and saves back unchanged, menus of loaded forms get their nodes,
// and the stored attributes read and write at and away from their defaults.
#include "vcl_vb_test_support.h"

#include "core/xml_tag.h"
#include "document/mappings.h"
#include "document/rows.h"
#include "forms/rad_menus.h"
#include "platform/settings_store.h"
#include "targets/windows/mvb_nodes.h"
#include "targets/windows/mvb_target.h"
#include "targets/windows/vb_forms.h"
#include "targets/windows/vb_options.h"
#include "targets/windows/vb_targets.h"

namespace ql::vclvbtest {

namespace {

// Checks how Visual Basic family targets survive storage and how their settings convert. The
// project tests load and save one sample document through LoadAndSave, then pick a target out of
// it by kind name and walk down to its forms, menus and rows. The remaining tests need no project:
// they create a target or an options object directly, or call the text conversions, and compare
// against small tables. The look-up takes the first top-level node of the wanted kind and gives
// nullptr when there is none, so callers assert before they use it.
TTarget* FindTarget(const TDocument& Document, const char* Kind) {
  for (int I = 0; I < Document.GetNodeCount(); ++I)
    if (auto* Target = dynamic_cast<TTarget*>(Document.GetNode(I)); Target && Target->GetKindName() == Kind)
      return Target;
  return nullptr;
}

}  // namespace

class VbProjects : public VclVbTest {};

TEST_F(VbProjects, EveryKindLoadsAndSavesBackUnchanged) {
  const TRoundTrip R = LoadAndSave(DataPath("projects/vb_kinds.qpr"));
  // The kinds are looked up as well, so that the equality is known to cover all four of them.
  EXPECT_EQ(R.Saved, R.Original);
  for (const char* Kind : {"Visual Basic project file", "Embedded Visual Basic project file",
                           "Visual Basic form file", "MobileVB project file"})
    EXPECT_NE(FindTarget(*R.Document, Kind), nullptr) << Kind;
}

TEST_F(VbProjects, LoadedFormShowsItsMenuAsATemporaryNode) {
  const TRoundTrip R = LoadAndSave(DataPath("projects/vb_kinds.qpr"));
  TTarget* Target = FindTarget(*R.Document, "Visual Basic project file");
  ASSERT_NE(Target, nullptr);
  auto* Form = dynamic_cast<TVbFormNode*>(Target->FindNode(u"Forms", nullptr, false)->FindNode(u"Main.frm", nullptr, false));
  ASSERT_NE(Form, nullptr);
  auto* Menu = dynamic_cast<TVbMenuNode*>(Form->FindNode(u"Menu", nullptr, false));
  ASSERT_NE(Menu, nullptr) << "the form holds only its source node, so its menu gets a node";
  // A node that is not stored stays out of the saved project, which is why adding it at load time
  // does not disturb the round trip.
  EXPECT_FALSE(Menu->IsStored());
  ASSERT_EQ(Menu->GetRowCount(), 2) << "captions of the menu and its sub-item, depth first";
  EXPECT_EQ(Menu->GetRow(0)->GetNative()->GetText(), u"&File");
  EXPECT_EQ(Menu->GetRow(1)->GetNative()->GetText(), u"E&xit");

  // A second load pass does not add a second set of menu nodes.
  const int Count = Form->GetNodeCount();
  // The node count was taken just before this call, so a second menu node would show as a
  // difference.
  Form->Loaded();
  EXPECT_EQ(Form->GetNodeCount(), Count);
}

TEST_F(VbProjects, FormRowsTakeTheirComponentContexts) {
  const TRoundTrip R = LoadAndSave(DataPath("projects/vb_kinds.qpr"));
  TTarget* Target = FindTarget(*R.Document, "Visual Basic form file");
  ASSERT_NE(Target, nullptr);
  // The count is asserted first because the next check reads row 1.
  ASSERT_EQ(Target->GetRowCount(), 2);
  EXPECT_EQ(Target->GetRow(1)->GetContextPath(), u"vb\\*.frm.Label1.Caption");
}

struct TDisabledCase {
  const char* Name;
  const char* Stored;
  // One bit per resource kind, at the position of its ordinal: 1 << vrForm stands for vrForm.
  TVbResources Set;
  const char* Written;
};

TEST_F(VbProjects, DisabledResourcesReadAndWriteByValueName) {
  // Reading and writing are not mirror images: "vrClass;vrForm" sets two bits and comes back as
  // "vrForm;vrClass", since the set keeps no order. Unknown names and empty parts between
  // semicolons set no bit.
  const TDisabledCase Cases[] = {
      {"none", "", 0, ""},
      {"membersInOrdinalOrder", "vrClass;vrForm", (1 << vrForm) | (1 << vrClass), "vrForm;vrClass"},
      {"unknownNamesSkipped", "vrModule;vrNothing;;", 1 << vrModule, "vrModule"},
      {"caseIgnored", "VRDESIGNER", 1 << vrDesigner, "vrDesigner"},
  };
  for (const TDisabledCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TVbResources Set = TextToVbResources(C.Stored);
    EXPECT_EQ(Set, C.Set);
    // Writes the set that was just read, so "VRDESIGNER" must come out in the declared spelling
    // "vrDesigner".
    EXPECT_EQ(VbResourcesToText(Set), C.Written);
  }
}

TEST_F(VbProjects, FormTargetDeclaresThreeFileTypes) {
  auto Target = QlCreate<TVisualBasicFormTarget>();
  EXPECT_EQ(Target->GetFileData(0).Extension, u"frm");
  EXPECT_EQ(Target->GetFileData(1).Extension, u"ctl");
  EXPECT_EQ(Target->GetFileData(2).Extension, u"pag");
  // Index 3 is one past the last type, so the throw fixes the number of types at three.
  EXPECT_THROW(Target->GetFileData(3), EListError);
  EXPECT_EQ(Target->GetMappingPlatform(), 3);
}

// ---- MobileVB -----------------------------------------------------------------------------------

struct TDeviceCase {
  const char* Name;
  const char* Ini;  // the project file; nullptr: none
  const char* Device;
  const char* Cpu;
  // Depends on the [AppForge Global] section alone: a section without a device still makes a
  // MobileVB project.
  bool IsMobileVb;
};

TEST_F(VbProjects, MobileVbProjectNamesItsDevice) {
  // The device value is split at its hyphen: "PocketPC-ARM" gives "PocketPC" and "ARM", and
  // "PalmOS" leaves the CPU empty. Section and key names match in either case, and blanks around
  // the equals sign are dropped.
  const TDeviceCase Cases[] = {
      {"deviceAndCpu", "Type=Exe\n[AppForge Global]\nTargetDevice=PocketPC-ARM\n", "PocketPC", "ARM", true},
      {"deviceOnly", "[appforge global]\r\ntargetdevice = PalmOS\r\n", "PalmOS", "", true},
      {"sectionWithoutDevice", "[AppForge Global]\nOther=1\n", "", "", true},
      {"plainVisualBasic", "Type=Exe\nForm=Main.frm\n", "", "", false},
      {"noFile", nullptr, "", "", false},
  };
  for (const TDeviceCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const fs::path File = Folder / (std::string(C.Name) + ".vbp");
    // The row without text writes nothing, so both calls below get a path that names no file and
    // must answer without throwing.
    if (C.Ini) WriteBytes(File, C.Ini);
    // Filled beforehand so that rows expecting empty text fail if the outputs are left untouched.
    AnsiString Device = "x", Cpu = "y";
    TMobileVbTarget::ReadProjectDevice(File.string(), Device, Cpu);
    EXPECT_EQ(Device, C.Device);
    EXPECT_EQ(Cpu, C.Cpu);
    EXPECT_EQ(TMobileVbTarget::IsMobileVbProject(File.string()), C.IsMobileVb);
  }
}

TEST_F(VbProjects, MobileVbCpuIsOmittedWhenItIsTheDevicesDefault) {
  struct TCase {
    const char* Name;
    const char* Device;
    const char* Cpu;
    const char16_t* CpuWritten;  // nullptr: not written
  };
  // A CPU is written only when it differs from the device's default: DragonBall on PalmOS is
  // dropped, SH3 on PocketPC is kept. An unknown device with an empty CPU writes nothing either.
  const TCase Cases[] = {
      {"palmDefault", "PalmOS", "DragonBall", nullptr},
      {"pocketPcOther", "PocketPC", "SH3", u"SH3"},
      {"symbianDefault", "nokiaseries60", "ARMI", nullptr},
      {"unknownDeviceEmptyCpu", "Gadget", "", nullptr},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto Target = QlCreate<TMobileVbTarget>();
    Target->Device = C.Device;
    Target->Cpu = C.Cpu;
    TQlXmlAttributes A;
    Target->WriteAttributes(A);
    // Looks for the attribute itself, because reading its text alone could not tell a missing
    // attribute from an empty one.
    const TQlXmlAttribute* Cpu = A.Find(u"cpu");
    if (C.CpuWritten) {
      ASSERT_NE(Cpu, nullptr);
      EXPECT_EQ(A.ReadString(u"cpu"), C.CpuWritten);
    } else {
      EXPECT_EQ(Cpu, nullptr);
    }
  }
  EXPECT_EQ(DeviceTable[FindDevice("UIQ208")].Kind, 2);
  // An unknown name gives index 0 rather than a negative number, so the result can still index
  // DeviceTable.
  EXPECT_EQ(FindDevice("nothing"), 0);
}

// ---- Options ------------------------------------------------------------------------------------

TEST_F(VbProjects, Vb6PathComesFromTheOpenCommand) {
  struct TCase {
    const char* Name;
    const char* Command;
    const char* Path;
  };
  // The trailing %1, quoted or not, and the blanks before it are cut off, while quotes around the
  // path itself stay. A command that starts with the argument leaves an empty path.
  const TCase Cases[] = {
      {"quotedPathAndArgument", "\"C:\\VB98\\VB6.EXE\" \"%1\"", "\"C:\\VB98\\VB6.EXE\""},
      {"plainArgument", "C:\\VB98\\VB6.EXE %1", "C:\\VB98\\VB6.EXE"},
      {"noArgument", "C:\\VB98\\VB6.EXE  ", "C:\\VB98\\VB6.EXE"},
      {"argumentFirst", "%1", ""},
      {"empty", "", ""},
  };
  for (const TCase& C : Cases) EXPECT_EQ(Vb6PathFromCommand(C.Command), C.Path) << C.Name;

  // The settings store is shared, so it is emptied before the test and again at the end; otherwise
  // the command written here would reach other tests.
  ResetSettingsStore();
  SettingsStore().WriteString(Vb6CommandKey, "", "\"C:\\VB98\\VB6.EXE\" \"%1\"");
  auto Options = QlCreate<TVbOptions>();
  // Set to a path first, so that the empty result below proves that DetectDefaults cleared it.
  Options->EvbPath = "C:\\missing\\evb.exe";
  Options->DetectDefaults();
  EXPECT_EQ(Options->VbPath, "\"C:\\VB98\\VB6.EXE\"") << "a stored path that names no file is looked up";
  EXPECT_EQ(Options->EvbPath, "") << "eMbedded Visual Basic has no look-up";
  ResetSettingsStore();
}

TEST_F(VbProjects, DefaultMappingsNameRegisteredComponentClasses) {
  auto Options = QlCreate<TVbOptions>();
  const TMapComponents& Components = Options->GetDefaultMappings().GetComponents();
  // Fixes the size of the default table: adding or removing a default mapping means changing this
  // number too.
  EXPECT_EQ(Components.GetCount(), 39);
  for (int I = 0; I < Components.GetCount(); ++I)
    EXPECT_NE(Components.GetItem(I)->ComponentClass, nullptr) << Components.GetItem(I)->Name;
  struct TCase {
    const char* ClassName;
    const char* Component;
  };
  // Several Visual Basic classes may share one component, as PictureBox and Image do, so the
  // look-up goes from class name to component.
  for (const TCase& C : {TCase{"VB.PictureBox", "TRadImage"}, TCase{"VB.Image", "TRadImage"},
                         TCase{"VB.Timer", "TRadVisibleComponent"}, TCase{"MenuBarLib.MenuBar", "TRadHiddenComponent"},
                         TCase{"VB.Menu", "TRadMenuItem"}}) {
    const TMapComponent* Mapping = Components.Find(C.ClassName);
    ASSERT_NE(Mapping, nullptr) << C.ClassName;
    EXPECT_STREQ(Mapping->ComponentClass->Name, C.Component) << C.ClassName;
  }
}

}  // namespace ql::vclvbtest
