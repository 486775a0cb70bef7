#include "targets/windows/mvb_nodes.h"

#include "core/code_pages.h"
#include "core/cultures.h"
#include "core/file_utils.h"
#include "core/format.h"
#include "core/pictures.h"
#include "core/streams.h"
#include "core/task.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/document.h"
#include "document/file_targets.h"
#include "document/languages.h"
#include "document/links.h"
#include "document/localized_files.h"
#include "document/scan_build.h"
#include "forms/rad_form.h"
#include "forms/rad_menus.h"
#include "forms/standard_controls.h"
#include "targets/windows/mvb_stream.h"
#include "targets/windows/vb_strings.h"

namespace ql {

const TMobileVbMap MobileVbMaps[MobileVbMapCount] = {
    {"AFButton", "20D10CDA-2019-4DE3-93A3-C3EA875F6831", "TRadButton"},
    {"AFCheckBox", "6CD1EE33-6B8B-469E-876D-AC1E83EEDA68", "TRadCheckBox"},
    {"AFComboBox", "10962B66-EAB8-4B07-9EEF-C7F7CE8324C6", "TRadComboBox"},
    {"AFLabel", "D2F13EE0-7D3A-4609-864B-F4AEAAD2A9A5", "TRadLabel"},
    {"AFListBox", "22BCDD72-60DC-4D64-97C1-44EBBA1A5550", "TRadListBox"},
    {"AFRadioButton", "D24182AB-26A4-4E90-A1C0-84DF0C66BAB1", "TRadRadioButton"},
    {"AFShape", "82BE98D7-7CEA-4E8F-AA75-6435DEAF7D23", "TRadShape"},
    {"AFTextBox", "0731D15C-2B1C-413C-A690-8EB2382F6C8F", "TRadEdit"},
    {"AFTimer", "D76C0F10-BA5F-4FB7-9980-78689DBA8890", "TRadTimer"},
    {"AFINetHTTP", "B505429C-AED3-4E51-A9CF-9F2ACBC0BCA7", "TRadHiddenComponent"},
    {"AFScanner", "A7A10085-E0B7-4CAF-9D09-67DD5B987238", "TRadHiddenComponent"},
    {"AFSerial", "AE54D6CF-7FBF-4D81-813D-99D9829D1977", "TRadHiddenComponent"},
    {"AFSignatureCapture", "D567CD52-48B6-4BD2-92CA-14910F4FC944", "TRadHiddenComponent"},
    {"AFClientSocket", "D627BEEE-F20A-4628-9537-685DD160A7D7", "TRadHiddenComponent"},
    {"AFAlarm", "C08F0302-006A-4900-80D1-E11DFF88D843", "TRadHiddenComponent"},
    {"AFDatePicker", "6458A9ED-89B5-467F-87FF-FAD0F99373E5", "TRadDateTimePicker"},
    {"AFGraphic", "0EB5CA45-28EE-4537-A762-A746C9DE9CB4", "TRadImage"},
    {"AFGraphicButton", "002A7879-5900-4015-9807-DEF16B156AA0", "TRadPictureButton"},
    {"AFGrid", "93BA7B4F-1BDE-44AA-9B25-AD6CB2865F86", "TRadGrid"},
    {"AFSlider", "D3FB90B3-2D5C-4801-842F-E94432C14EE5", "TRadTrackBar"},
    {"AFTimePicker", "26422FB0-F5D5-4CA5-883B-1681539EB6D1", "TRadDateTimePicker"},
    {"AFUpDown", "97FEA50A-6795-4C05-A7AA-7D3D38CD8BE7", "TRadUpDown"},
    {"AFHScrollBar", "11E9B784-FF68-441F-9265-D1061C22D1A4", "TRadScrollBar"},
    {"AFVScrollBar", "956D788A-4DE9-4737-8D55-CC401EB5FE10", "TRadScrollBar"},
    {"AFCamera", "A5BA6581-3390-4837-9E1F-48C6762A5693", "TRadHiddenComponent"},
    {"AFMovie", "FEF16CC1-27C8-4F61-9298-67F77F3A4B0F", "TRadHiddenComponent"},
    {"AFTone", "5B887480-57A5-4A61-9CD0-1D7E5799C9A4", "TRadHiddenComponent"},
    {"AFNaviPaneNS60", "354070C8-F56A-45CB-8970-42061CC4E50E", "TRadHiddenComponent"},
    {"AFScrollNS60", "8BFC04A7-89D6-4A2B-8D8B-1C1B9935E9E8", "TRadScrollBar"},
    {"AFCommandBtnAreaNS80", "9FE64C7A-7B21-46F0-B49B-79A66B4D457A", "TRadScrollBar"},
    {"AFTitleBarNS80", "E1BAFA59-6751-4C67-B882-09AE5D023CE1", "TRadHiddenComponent"},
    {"AFWindowBkgNS80", "30C14005-D661-466B-AC5D-AD83A9930EF2", "TRadHiddenComponent"},
    {"AFFormScroller", "FD8FD046-72EB-4B42-A43C-B5DF0672210F", "TRadHiddenComponent"},
    {"AFSoundFX", "B89F3382-D596-48EE-AF35-373BA58F2A55", "TRadHiddenComponent"},
    {"AFSoundtrack", "75F8A379-B0C4-465D-BB90-C4893378A2C7", "TRadHiddenComponent"},
    {"AFSpriteField", "47BBDEBD-72D6-4AA6-83DB-CFE69BBDD1D2", "TRadHiddenComponent"},
    {"AFSpriteTemplate", "6A98900C-379E-471F-B1F7-0A2F18F08D7E", "TRadHiddenComponent"},
    {"AFSpriteFilmstrip", "B2356500-7D35-4DE8-91BB-E7226C7E2E88", "TRadHiddenComponent"},
    {"AFOwnerDrawGrid", "EA3A69AD-C6EA-49F0-B171-F76CC45A96CE", "TRadHiddenComponent"},
    {"AFWidget", "1B3B61BE-5E3A-4C4D-8C9C-D4BB8841EFBB", "TRadHiddenComponent"},
};

namespace {

constexpr uint32_t EndMark = 0xAFDECADE;

TFileTarget* FileTargetOf(const TNode& Node) {
  for (const TNode* N = &Node; N; N = N->GetParent())
    if (auto* Target = dynamic_cast<const TFileTarget*>(N)) return const_cast<TFileTarget*>(Target);
  return nullptr;
}

const TLanguage* CurrentLanguage(const TNode& Node) {
  const TDocument* Document = Node.GetDocument();
  return Document ? Document->GetCurrentLanguage() : nullptr;
}

WideString LanguageName(const TLanguage* Language) {
  if (!Language) return {};
  return Language->LocalizedName.empty() ? Language->GetEnglishName() : Language->LocalizedName;
}

bool DocumentBuilds(const TNode& Node) {
  const TDocument* Document = Node.GetDocument();
  return Document && Document->GetProcessMode() == pmBuild;
}

TMemoryStream ReadWhole(const AnsiString& FileName) {
  TMemoryStream Stream;
  Stream.LoadFromFile(ToSystemPath(FileName));
  return Stream;
}

std::unique_ptr<TRadComponent> CreateByName(const char* Name) {
  const TQlClass* Class = ClassRegistry().Find(Name);
  if (!Class || !Class->InheritsFrom(TRadComponent::StaticClass())) Class = &TRadHiddenComponent::StaticClass();
  return QlCast<TRadComponent>(Class->Create());
}

}  // namespace

AnsiString TMobileVbNode::GetLocalizedFile(const AnsiString& FileName, bool Log) const {
  const TFileTarget* Target = FileTargetOf(*this);
  const AnsiString Result =
      Target ? Target->GetLocalizedFile().GetLocalizedFileName(FileName, CurrentLanguage(*this), false) : AnsiString();
  if (Log)
    if (TTask* Task = ScanTaskOf(*this))
      Task->WriteCreating(Utf8ToWide(FileName), Utf8ToWide(Result), false, LanguageName(CurrentLanguage(*this)));
  return Result;
}

// ---- TMobileVbFormNode ------------------------------------------------------------------------

TMobileVbFormNode::TMobileVbFormNode() : FPicture(std::make_unique<TQlPicture>()) {}

TMobileVbFormNode::~TMobileVbFormNode() { FForm.reset(); }

TElement* TMobileVbFormNode::GetRootElement() const { return FForm.get(); }

void TMobileVbFormNode::Scan(const AnsiString& FileName) {
  // The form of an earlier pass stays: its components keep their rows, so translations made
  // since reach the build.
  if (!FForm) {
    FForm = QlCreate<TRadForm>();
    FForm->SetNode(this);
  }
  FForm->MarkUsed();
  FFileName = FileName;
  const TMemoryStream Input = ReadWhole(FileName);
  TTask* Task = ScanTaskOf(*this);
  const bool Building = DocumentBuilds(*this);
  AnsiString OutputName;
  if (Building)
    OutputName = GetLocalizedFile(FileName, true);
  else if (Task)
    Task->WriteScanning(Utf8ToWide(FileName), false);
  // The target's encoding of the language decides how strings go out.
  const TFileTarget* Target = FileTargetOf(*this);
  AnsiString Output;
  TMobileVbReader R(Input.DataString(), Building ? &Output : nullptr, Target && Target->GetCurrentCodePage() == 1252);
  FCurrent = FForm.get();
  FMenuItems.clear();
  const WideString Name = MobileVbFormName(FileName);
  FForm->SetName(Name);
  if (GetNameField() != Name && !Name.empty() && (!GetParent() || !GetParent()->FindNode(Name, nullptr, false)))
    SetName(Name);
  try {
    ReadForm(R);
  } catch (...) {
    FCurrent = nullptr;
    FMenuItems.clear();
    throw;
  }
  FCurrent = nullptr;
  FMenuItems.clear();
  if (Building && !OutputName.empty()) {
    if (const size_t P = OutputName.find_last_of("\\/"); P != AnsiString::npos) CreateFolderPath(OutputName.substr(0, P));
    WriteFileReplacing(ToSystemPath(OutputName), Output);
  }
  if (Task) Task->WriteOK();
}

void TMobileVbFormNode::ReadForm(TMobileVbReader& R) {
  TRadForm& Form = *FForm;
  R.I32();
  R.Bool();
  R.Bool();
  const int16_t Left = R.I16(), Top = R.I16(), Width = R.I16(), Height = R.I16();
  Form.SetNativeLeft(Left);
  Form.SetNativeTop(Top);
  Form.SetNativeClientWidth(Width);
  Form.SetNativeClientHeight(Height);
  Form.SetNativeColor(R.Color());
  R.Color();
  for (int I = 0; I < 3; ++I) R.Bool();
  for (int I = 0; I < 3; ++I) R.U8();
  NativeText(R, Form);
  StringLink(R, Form, u"Tag");
  const int16_t Controls = R.I16();
  R.I16();
  for (int I = 0; I < Controls; ++I) ReadControl(R);
  if (static_cast<uint32_t>(R.I32()) != EndMark) throw Exception(res::SInvalidRppFile);
  const int16_t MenuItems = R.I16();
  R.I16();
  if (MenuItems > 0) {
    auto* MenuNode = dynamic_cast<TMobileVbMenuNode*>(FindOrCreateNode(u"Menu", &TMobileVbMenuNode::StaticClass()));
    if (!MenuNode) throw EInvalidCast(u"Invalid class typecast");
    MenuNode->MarkUsed();
    for (int I = 0; I < MenuItems; ++I) ReadMenuItem(R, *MenuNode);
  }
  if (static_cast<uint32_t>(R.I32()) != EndMark) throw Exception(res::SInvalidRppFile);
  R.CopyRest();
}

void TMobileVbFormNode::ReadControl(TMobileVbReader& R) {
  const int16_t Number = R.I16();
  const int16_t ArrayIndex = R.I16();
  const AnsiString Clsid = R.Guid();
  R.Guid();
  int Row = -1;
  for (int I = 0; I < MobileVbMapCount; ++I)
    if (Clsid == MobileVbMaps[I].Clsid) Row = I;
  if (Row < 0) throw Exception(Format(res::SUnknownIgnot, {Utf8ToWide(Clsid)}));
  const TMobileVbMap& Map = MobileVbMaps[Row];
  WideString Name = Format(u"%s%d", {Utf8ToWide(Map.Name), Number + 1});
  if (ArrayIndex >= 0) Name += Format(u"[%d]", {ArrayIndex});
  std::unique_ptr<TRadComponent> Made = CreateByName(Map.ComponentClass);
  TRadComponent* Component = FForm->FindChildComponent(Name, Map.Name);
  if (Component && (&Component->ClassType() != &Made->ClassType() || !Component->IsUnused())) {
    if (&Component->ClassType() != &Made->ClassType()) Component->SetStale(true);
    Component = nullptr;
  }
  if (Component) {
    Component->MarkUsed();
  } else {
    Made->SetNode(this);
    Made->SetName(Name);
    Made->SetTypeName(Map.Name);
    Component = FForm->AddChild(std::move(Made));
  }
  FCurrent = Component;
  auto* Control = dynamic_cast<TRadControl*>(Component);
  if (Control) {
    Control->SetParentFont(false);
    const int16_t Left = R.I16(), Top = R.I16(), Width = R.I16(), Height = R.I16();
    Control->SetNativeLeft(Left);
    Control->SetNativeTop(Top);
    Control->SetNativeWidth(Width);
    Control->SetNativeHeight(Height);
  }
  R.Bool();
  R.U8();
  StringLink(R, *Component, u"Tag");
  R.I16();

  auto BackColor = [&] {
    const int32_t Color = R.Color();
    if (Control) Control->SetNativeColor(Color);
  };
  int32_t V = 0;
  switch (Row) {
    case 0:
      if ((V = R.I32()) > 4) {
        NativeText(R, *Component);
        BackColor();
        R.Color(); R.Bool(); R.I32(); R.I32(); FontA(R); R.I32();
      }
      break;
    case 1:
      if ((V = R.I32()) > 2) {
        NativeText(R, *Component);
        BackColor();
        R.Color(); R.Bool(); R.I32(); R.I32(); FontA(R); R.I32(); R.Bool(); R.I32();
      }
      break;
    case 2:
      V = R.I32();
      NativeText(R, *Component);
      R.Bool(); R.I16(); R.I16(); R.I16(); FontB(R); R.Color(); BackColor(); R.Bool();
      if (V > 1) R.Bool();
      if (V > 2) R.I32();
      break;
    case 3:
      if ((V = R.I32()) > 1) {
        NativeText(R, *Component);
        R.Color(); R.I32(); R.Color(); R.Bool(); R.I32(); FontA(R);
      }
      if (V > 2) R.I32();
      break;
    case 4:
      if ((V = R.I32()) >= 2) {
        R.Bool(); R.I16(); R.I16(); R.I16(); R.Color(); BackColor(); FontB(R); R.Bool(); R.Bool();
      }
      if (V > 2) R.I32();
      if (V > 3) R.I32();
      break;
    case 5:
      if ((V = R.I32()) > 1) {
        BackColor();
        R.Color(); R.Bool(); R.Bool(); R.I16(); R.I16(); R.I16(); FontA(R);
        NativeText(R, *Component);
      }
      break;
    case 6:
      if ((V = R.I32()) >= 3) {
        BackColor();
        R.Color(); R.I32(); R.I32(); R.Color(); R.I32(); R.I32(); R.Bool();
      }
      break;
    case 7: {
      V = R.I32();
      R.I32(); BackColor(); R.I32(); R.Bool(); FontA(R); R.Color(); R.Bool(); R.I32(); R.Bool(); R.Str(); R.I32();
      const WideString Text = R.ReadStr();
      WideString Written = Text;
      if (!Text.empty()) {
        Component->SetNativeText(Text);
        if (R.Building()) Written = Component->GetLocalizedText();
      }
      R.WriteStr(Written);
      R.I32();
      if (V > 1) R.I32();
      if (V > 2) StringLink(R, *Component, u"Tag");
      break;
    }
    case 8:
      if (R.I32() > 0) {
        R.Bool(); R.I32();
      }
      break;
    case 9:
      if (R.I32() > 0) {
        R.I16(); R.I16(); R.I32();
        StringLink(R, *Component, u"ContentType");
        StringLink(R, *Component, u"Document");
        StringLink(R, *Component, u"URL");
      }
      break;
    case 10:
      R.I32(); R.I32(); R.Skip(16); R.Skip(9); R.Bool(); R.Bool();
      break;
    case 11:
      if (R.I32() >= 1) {
        for (int I = 0; I < 8; ++I) R.I32();
        R.I16();
      }
      break;
    case 12:
      if (R.I32() >= 2) {
        R.I32(); R.I32(); R.I32(); R.I16(); R.I16(); R.Bool(); R.I16();
        Picture(R);
      }
      break;
    case 13:
      if ((V = R.I32()) > 0) {
        R.I16();
        StringLink(R, *Component, u"RemoteHostIP");
        R.I32();
      }
      if (V > 1) R.I32();
      break;
    case 14:
      if ((V = R.I32()) > 0) R.Bool();
      if (V > 1) {
        R.Bool(); R.Bool();
        StringLink(R, *Component, u"Decription");
      }
      break;
    case 15:
      if (R.I32() >= 1) {
        R.I32(); R.I32(); BackColor();
        for (int I = 0; I < 4; ++I) R.Color();
        R.Bool();
        for (int I = 0; I < 21; ++I) R.I32();
        FontA(R);
        FontA(R);
      }
      break;
    case 16:
      if ((V = R.I32()) > 2) {
        BackColor();
        R.Bool();
        Picture(R);
        if (auto* Image = dynamic_cast<TRadImage*>(Component)) Image->SetPicture(*FPicture);
      }
      if (V == 3) R.Bool();
      break;
    case 17:
      if (R.I32() >= 2) {
        BackColor();
        R.Bool(); R.I32(); Picture(R); Picture(R);
        Picture(R);
        if (auto* Button = dynamic_cast<TRadPictureButton*>(Component)) Button->SetGlyph(*FPicture);
        Picture(R);
      }
      break;
    default:
      throw Exception(Format(res::SIgnotNotImplemented, {Utf8ToWide(Map.Name)}));
  }
}

void TMobileVbFormNode::ReadMenuItem(TMobileVbReader& R, TMobileVbMenuNode& MenuNode) {
  TRadMainMenu* Menu = MenuNode.GetMenu();
  const int16_t Number = R.I16();
  R.I16();
  const int16_t ParentNumber = R.I16();
  R.I16();
  R.U8();
  const WideString Name = Format(u"Item%d", {Number});
  TRadComponent* Parent = Menu;
  if (ParentNumber != -1) {
    const WideString ParentName = Format(u"Item%d", {ParentNumber});
    for (TRadMenuItem* Item : FMenuItems)
      if (Item->GetNameField() == ParentName) Parent = Item;
  }
  TRadMenuItem* Item = nullptr;
  for (int I = 0; I < Parent->GetChildCount() && !Item; ++I)
    if (auto* Child = dynamic_cast<TRadMenuItem*>(Parent->GetChild(I)); Child && Child->GetNameField() == Name)
      Item = Child;
  // A number met twice in one pass gets an item of its own.
  if (Item && std::find(FMenuItems.begin(), FMenuItems.end(), Item) != FMenuItems.end()) Item = nullptr;
  if (Item) {
    Item->MarkUsed();
  } else {
    std::unique_ptr<TRadMenuItem> Made = QlCreate<TRadMenuItem>();
    Made->SetNode(&MenuNode);
    Made->SetName(Name);
    Item = Parent->AddChild(std::move(Made));
  }
  NativeText(R, *Item);
  StringLink(R, *Item, u"Tag");
  FMenuItems.push_back(Item);
}

void TMobileVbFormNode::NativeText(TMobileVbReader& R, TRadComponent& Component) {
  const WideString Text = R.ReadStr();
  Component.SetNativeText(Text);
  R.WriteStr(R.Building() ? Component.GetLocalizedText() : Text);
}

void TMobileVbFormNode::StringLink(TMobileVbReader& R, TRadComponent& Component, const char16_t* Name) {
  const WideString Text = R.ReadStr();
  TStringLink* Link = Component.SetStringLink(Name, Text);
  R.WriteStr(R.Building() && Link ? Link->GetDisplayText() : Text);
}

void TMobileVbFormNode::SetFont(const WideString& Name, int Size, int Style) {
  auto* Control = dynamic_cast<TRadControl*>(FCurrent);
  if (!Control || !Control->GetNativeFont()) return;
  TValueFont* Font = Control->GetNativeFont();
  Font->SetName(Name);
  Font->SetSize(Size);
  Font->SetStyle(TFontStyles::FromBits(static_cast<uint8_t>(Style >= 1 && Style <= 3 ? Style : 0)));
}

void TMobileVbFormNode::FontA(TMobileVbReader& R) {
  const WideString Name = R.Str();
  const int16_t Size = R.I16();
  const int16_t Style = R.I16();
  SetFont(Name, Size, Style);
}

void TMobileVbFormNode::FontB(TMobileVbReader& R) {
  R.I32();
  const int16_t Size = R.I16();
  const int16_t Style = R.I16();
  SetFont(R.Str(), Size, Style);
}

void TMobileVbFormNode::Picture(TMobileVbReader& R) {
  const WideString Name = R.Str();
  FPicture->Clear();
  if (Name.empty()) return;
  const TFileTarget* Target = FileTargetOf(*this);
  const AnsiString File = ExpandPath(WideToUtf8(Name), Target ? Target->GetFileDir() : AnsiString(), false);
  FPicture->TryLoadFromFile(ToSystemPath(File));
}

// ---- TMobileVbMenuNode ------------------------------------------------------------------------

TMobileVbMenuNode::TMobileVbMenuNode() = default;

TMobileVbMenuNode::~TMobileVbMenuNode() { FMenu.reset(); }

void TMobileVbMenuNode::Initialize() {
  TMobileVbNode::Initialize();
  NewMenu();
}

void TMobileVbMenuNode::NewMenu() {
  FMenu = QlCreate<TRadMainMenu>();
  FMenu->SetNode(this);
  FMenu->SetName(u"Menu");
}

void TMobileVbMenuNode::WriteChildren(TQlXmlFile& XmlFile) const {
  TMobileVbNode::WriteChildren(XmlFile);
  if (FMenu) FMenu->SaveToXml(XmlFile);
}

void TMobileVbMenuNode::ReadFromTag(const TQlXmlTag& Tag) {
  TMobileVbNode::ReadFromTag(Tag);
  FMenu.reset();
  if (Tag.FindChild(u"menu")) {
    NewMenu();
    FMenu->LoadFromXml(&Tag, FMenu->GetElementName());
  }
}

// ---- TMobileVbStringNode ----------------------------------------------------------------------

WideString TMobileVbStringNode::GetDefaultName() const { return res::SStrings; }

void TMobileVbStringNode::Scan(const AnsiString& FileName) {
  const TMemoryStream Input = ReadWhole(FileName);
  const AnsiString& Data = Input.DataString();
  TTask* Task = ScanTaskOf(*this);
  const bool Building = DocumentBuilds(*this);
  AnsiString OutputName;
  if (Building)
    OutputName = GetLocalizedFile(FileName, true);
  else if (Task)
    Task->WriteScanning(Utf8ToWide(FileName), false);
  auto Get32 = [&Data](size_t At) {
    const auto* P = reinterpret_cast<const uint8_t*>(Data.data() + At);
    return uint32_t(P[0]) << 24 | uint32_t(P[1]) << 16 | uint32_t(P[2]) << 8 | P[3];
  };
  if (Data.size() < 4) throw Exception(res::SInvalidRspFile);
  const uint32_t Count = Get32(0);
  if (Count > (Data.size() - 4) / 4) throw Exception(res::SInvalidRspFile);
  size_t Pos = 4 + size_t(Count) * 4;
  const TFileTarget* Target = FileTargetOf(*this);
  const TQlNamedCodePage CodePage = Target ? Target->GetCurrentBytes() : 0;
  std::vector<AnsiString> Written;
  for (uint32_t I = 0; I < Count; ++I) {
    const size_t End = Data.find('\0', Pos);
    if (End == AnsiString::npos) throw Exception(res::SInvalidRspFile);
    const AnsiString Bytes = Data.substr(Pos, End - Pos);
    Pos = End + 1;
    TStringLink* Link = SetStringLink(Utf8ToWide(std::to_string(I)), AnsiToWide(Bytes, 0));
    if (!Building) continue;
    const WideString Text = Link ? Link->GetDisplayText() : AnsiToWide(Bytes, 0);
    // A string that comes back unchanged keeps its bytes.
    Written.push_back(Text == AnsiToWide(Bytes, 0) ? Bytes : WideToAnsi(Text, CodePage));
  }
  if (Building && !OutputName.empty()) {
    AnsiString Output;
    auto Put32 = [&Output](uint32_t V) {
      const char B[4] = {char(V >> 24), char(V >> 16), char(V >> 8), char(V)};
      Output.append(B, 4);
    };
    Put32(Count);
    uint32_t Offset = (Count + 1) * 4;
    for (const AnsiString& S : Written) {
      Put32(Offset);
      Offset += static_cast<uint32_t>(S.size() + 1);
    }
    for (const AnsiString& S : Written) {
      Output += S;
      Output.push_back('\0');
    }
    if (const size_t P = OutputName.find_last_of("\\/"); P != AnsiString::npos) CreateFolderPath(OutputName.substr(0, P));
    WriteFileReplacing(ToSystemPath(OutputName), Output);
  }
  if (Task) Task->WriteOK();
}

// ---- TMobileVbFolder --------------------------------------------------------------------------

WideString TMobileVbFolder::GetDefaultName() const { return res::SForms; }

WideString TMobileVbFolder::GetFolderCaption() const { return res::SForms; }

}  // namespace ql
