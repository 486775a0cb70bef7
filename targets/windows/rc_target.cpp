#include "targets/windows/rc_target.h"

#include <fstream>
#include <sstream>
#include <string>

#include "core/format.h"
#include "core/str_utils.h"
#include "core/task.h"
#include "core/xml_tag.h"
#include "document/links.h"
#include "document/typed_links.h"
#include "forms/rad_menus.h"
#include "forms/typed_properties.h"
#include "core/file_utils.h"
#include "targets/windows/win_nodes.h"
#include "targets/windows/win_strings.h"

namespace ql {

// ---- folders -----------------------------------------------------------------------------------

#define QL_RC_FOLDER_IMPL(ClassName, Caption, NodeClass)                                   \
  WideString ClassName::GetFolderCaption() const { return Caption; }                      \
  TNodeClass ClassName::GetNodeClass() const { return &NodeClass::StaticClass(); }

QL_RC_FOLDER_IMPL(TWinRcAcceleratorFolder, res::SAccelerators, TWinRcAcceleratorNode)
QL_RC_FOLDER_IMPL(TWinRcBitmapFolder, res::SBitmaps, TWinRcBitmapNode)
QL_RC_FOLDER_IMPL(TWinRcCursorFolder, res::SCursors, TWinRcCursorNode)
QL_RC_FOLDER_IMPL(TWinRcDialogFolder, res::SDialogs, TWinRcDialogNode)
QL_RC_FOLDER_IMPL(TWinRcIconFolder, res::SIcons, TWinRcIconNode)
QL_RC_FOLDER_IMPL(TWinRcMenuFolder, res::SMenus, TWinRcMenuNode)
QL_RC_FOLDER_IMPL(TWinRcStringFolder, res::SStrings, TWinRcStringNode)

#undef QL_RC_FOLDER_IMPL

// ---- nodes -------------------------------------------------------------------------------------

void TWinRcNode::ReadStatement(TRcStream&) {}

TWinRcAcceleratorNode::~TWinRcAcceleratorNode() { FAccelerators.reset(); }

void TWinRcAcceleratorNode::Initialize() {
  TWinRcNode::Initialize();
  FAccelerators = QlCreate<TWinAccelerators>();
  FAccelerators->SetNode(this);
  FAccelerators->SetName(u"Accelerators");
}

TElement* TWinRcAcceleratorNode::GetRootElement() const { return FAccelerators.get(); }

TWinRcDialogNode::~TWinRcDialogNode() { FForm.reset(); }

void TWinRcDialogNode::Initialize() {
  TWinRcNode::Initialize();
  FForm = QlCreate<TWinForm>();
  FForm->SetNode(this);
}

TElement* TWinRcDialogNode::GetRootElement() const { return FForm.get(); }

TWinRcMenuNode::~TWinRcMenuNode() { FMenu.reset(); }

void TWinRcMenuNode::Initialize() {
  TWinRcNode::Initialize();
  FMenu = QlCreate<TRadMenu>();
  FMenu->SetNode(this);
}

TElement* TWinRcMenuNode::GetRootElement() const { return FMenu.get(); }

void TWinRcPictureNode::Initialize() {
  TWinRcNode::Initialize();
  FImage = AddItemLink<TPictureLink>(*this, u"Image");
}

void TWinRcPictureNode::Assign(const TQlObject& Source) {
  TWinRcNode::Assign(Source);
  if (const auto* Other = dynamic_cast<const TWinRcPictureNode*>(&Source)) FileName = Other->FileName;
}

void TWinRcPictureNode::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TWinRcNode::WriteAttributes(Attributes);
  Attributes.WriteString(u"filename", Utf8ToWide(FileName), true, {});
}

void TWinRcPictureNode::ReadFromTag(const TQlXmlTag& Tag) {
  TWinRcNode::ReadFromTag(Tag);
  FileName = WideToUtf8(Tag.Attributes().ReadString(u"filename"));
}

TLinkClass TWinRcPictureNode::GetLinkClass() const { return &TPictureLink::StaticClass(); }

// ---- target ------------------------------------------------------------------------------------

void TWinRcTarget::MapChildClassName(AnsiString& ClassName, const WideString& Name, const TQlXmlTag& Tag) {
  TWindowsTarget::MapChildClassName(ClassName, Name, Tag);
  if (ClassName != "TWinRcFolder") return;
  static const struct {
    const char16_t* Name;
    const char* ClassName;
  } Folders[] = {{u"Accelerators", "TWinRcAcceleratorFolder"}, {u"Bitmaps", "TWinRcBitmapFolder"},
                 {u"Cursors", "TWinRcCursorFolder"},           {u"Dialogs", "TWinRcDialogFolder"},
                 {u"Icons", "TWinRcIconFolder"},               {u"Menus", "TWinRcMenuFolder"},
                 {u"Strings", "TWinRcStringFolder"}};
  for (const auto& Folder : Folders)
    if (Name == Folder.Name) ClassName = Folder.ClassName;
}

TTargetFileData TWinRcTarget::GetFileData(int) const { return {res::SWindowsResourceFiles, u"rc;rc2"}; }

// The statement pass comes with a later version; until then a scan stops before it starts and
// leaves the stored rows alone.
bool TWinRcTarget::PrepareScan(int, int& StepCount) {
  StepCount = 0;
  if (TTask* Task = GlobalTask()) Task->WriteLnFmt(res::SScanNotAvailable, {Utf8ToWide(FileName)});
  return false;
}

void TWinRcTarget::Scan(int) {}

namespace {

// The words of a script outside "//" comments and quoted strings, in order.
std::vector<AnsiString> ScriptWords(const AnsiString& Source) {
  std::vector<AnsiString> Words;
  size_t I = 0;
  const size_t N = Source.size();
  auto IsBlank = [](char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; };
  while (I < N) {
    while (I < N && IsBlank(Source[I])) ++I;
    if (I >= N) break;
    if (Source[I] == '"') {
      for (++I; I < N; ++I) {
        if (Source[I] != '"') continue;
        if (I + 1 < N && Source[I + 1] == '"') {
          ++I;
          continue;
        }
        ++I;
        break;
      }
    } else {
      const size_t Start = I;
      while (I < N && !IsBlank(Source[I]) && Source[I] != ',') ++I;
      AnsiString Word = Source.substr(Start, I - Start);
      if (Word.rfind("//", 0) == 0) {
        const size_t End = Source.find("\r\n", I);
        I = End == AnsiString::npos ? N : End;
        continue;
      }
      Words.push_back(std::move(Word));
    }
    if (I < N && Source[I] == ',') ++I;
  }
  return Words;
}

}  // namespace

void TWinRcTarget::ListResourceTypes(TWinResourceItems& Types) {
  const AnsiString& Path = FileName;
  std::ifstream In(ToSystemPath(Path), std::ios::binary);
  if (!In) return;
  std::ostringstream Text;
  Text << In.rdbuf();
  static const struct {
    const char* Keyword;
    uint16_t Type;
  } Keywords[] = {{"ACCELERATORS", 9}, {"BITMAP", 2}, {"CURSOR", 1}, {"DIALOG", 5},       {"DIALOGEX", 5},
                  {"ICON", 3},         {"MENU", 4},   {"MENUEX", 4}, {"STRINGTABLE", 6}, {"FONT", 8},
                  {"MESSAGETABLE", 11}};
  for (const AnsiString& Word : ScriptWords(Text.str()))
    for (const auto& Keyword : Keywords)
      if (Word == Keyword.Keyword && !Types.Contains(TResourceValue::Number(Keyword.Type)))
        Types.AddValue(TResourceValue::Number(Keyword.Type));
}

// ---- TNameList ---------------------------------------------------------------------------------

WideString TNameList::MakeUnique(const WideString& Name) {
  bool Given = false;
  for (const WideString& Old : FGiven) Given = Given || CompareFolded(Old, Name) == 0;
  WideString Result = Name;
  if (Given) {
    TNameItem* Item = nullptr;
    for (TNameItem& Candidate : FItems)
      if (Candidate.Name == Name) Item = &Candidate;
    if (!Item) {
      FItems.push_back({Name, 0});
      Item = &FItems.back();
    }
    ++Item->Count;
    Result = Format(u"%s_#%d", {Name, Item->Count});
  }
  FGiven.push_back(Result);
  return Result;
}

}  // namespace ql
