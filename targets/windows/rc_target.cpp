/*
 * Reads a Windows resource script token by token, hands the statements it knows to nodes of the
 * document tree and, in mode 1, writes the same token stream out as the localized script. Scan
 * drives the pass: it matches keywords, and ReadResource finds or creates the folder and the node,
 * whose ReadStatement then takes its statement from the shared stream. A folder tells which node
 * class belongs below it; a node holds the element or picture link for the content. An error
 * inside a statement ends the pass before any output is written.
 */
#include "targets/windows/rc_target.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include "core/format.h"
#include "core/str_utils.h"
#include "core/task.h"
#include "core/xml_tag.h"
#include "document/document.h"
#include "document/languages.h"
#include "document/links.h"
#include "document/scan_build.h"
#include "document/typed_links.h"
#include "forms/rad_menus.h"
#include "forms/typed_properties.h"
#include "core/file_utils.h"
#include "targets/windows/rc_stream.h"
#include "targets/windows/win_nodes.h"
#include "targets/windows/win_strings.h"

namespace ql {

// ---- folders -----------------------------------------------------------------------------------

#define QL_RC_FOLDER_IMPL(ClassName, Caption, NodeClass)                                   \
  WideString ClassName::GetFolderCaption() const { return Caption; }                      \
  TNodeClass ClassName::GetNodeClass() const { return &NodeClass::StaticClass(); }

// The caption also serves as the folder's default name, through TWinRcFolder::GetDefaultName. The
// node class is what ReadResource passes on when it creates a node below the folder.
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

// reset clears the pointer before it deletes the element, so GetRootElement gives null to a caller
// that asks while the element is being destroyed. The dialog and menu nodes do the same.
TWinRcAcceleratorNode::~TWinRcAcceleratorNode() { FAccelerators.reset(); }

void TWinRcAcceleratorNode::Initialize() {
  TWinRcNode::Initialize();
  // The element exists from here on. GetAccelerators dereferences the pointer without a check, so
  // it must not be called before Initialize.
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
  // FImage only borrows the link that the node's links own, so it must not be deleted here.
  FImage = AddItemLink<TPictureLink>(*this, u"Image");
}

void TWinRcPictureNode::Assign(const TQlObject& Source) {
  TWinRcNode::Assign(Source);
  // A source of another class has no file name to give, and FileName then keeps its value.
  if (const auto* Other = dynamic_cast<const TWinRcPictureNode*>(&Source)) FileName = Other->FileName;
}

void TWinRcPictureNode::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TWinRcNode::WriteAttributes(Attributes);
  // FileName is held as UTF-8 and the attribute as UTF-16. ReadFromTag converts back and must use
  // the same attribute name.
  Attributes.WriteString(u"filename", Utf8ToWide(FileName), true, {});
}

void TWinRcPictureNode::ReadFromTag(const TQlXmlTag& Tag) {
  TWinRcNode::ReadFromTag(Tag);
  FileName = WideToUtf8(Tag.Attributes().ReadString(u"filename"));
}

TLinkClass TWinRcPictureNode::GetLinkClass() const { return &TPictureLink::StaticClass(); }

// ---- target ------------------------------------------------------------------------------------

void TWinRcTarget::MapChildClassName(AnsiString& ClassName, WideStringView Name, const TQlXmlTag& Tag) {
  TWindowsTarget::MapChildClassName(ClassName, Name, Tag);
  // The base mapping runs first, and only a result of exactly this name is refined. TWinRcFolder
  // is abstract, so a stored folder needs one of the concrete classes below.
  if (ClassName != "TWinRcFolder") return;
  static const struct {
    const char16_t* Name;
    const char* ClassName;
  } Folders[] = {{u"Accelerators", "TWinRcAcceleratorFolder"}, {u"Bitmaps", "TWinRcBitmapFolder"},
                 {u"Cursors", "TWinRcCursorFolder"},           {u"Dialogs", "TWinRcDialogFolder"},
                 {u"Icons", "TWinRcIconFolder"},               {u"Menus", "TWinRcMenuFolder"},
                 {u"Strings", "TWinRcStringFolder"}};
  // The comparison is exact, including case. A folder named "Menus" becomes TWinRcMenuFolder,
  // while a name outside the table leaves the class name as it was.
  for (const auto& Folder : Folders)
    if (Name == Folder.Name) ClassName = Folder.ClassName;
}

TTargetFileData TWinRcTarget::GetFileData(int) const { return {res::SWindowsResourceFiles, u"rc;rc2"}; }

bool TWinRcTarget::PrepareScan(int, int& StepCount) {
  // Scan reports its progress as a percentage of the source text, so a file counts as 100 steps
  // whatever its size.
  StepCount = 100;
  return true;
}

namespace {

// Ends the pass after the task line has shown what went wrong.
struct TPassEnded {};

// Passes over a "DESIGNINFO" (nested) or "TEXTINCLUDE" (flat) block after its name and keyword.
void SkipDesignBlock(TRcStream& Stream, bool Nested) {
  // Taken before the search moves on, so that a block without a "BEGIN" is reported at the line
  // where the search started.
  const int32_t Line = Stream.CurrentLine();
  TRcTag* Tag = nullptr;
  while ((Tag = Stream.NextToken()) && !Tag->IsBegin()) {
  }
  if (!Tag) throw ERcScriptError(Format(res::SRcBlockNotClosed, {Line}));
  const int32_t BeginLine = Tag->Line;
  int Depth = 1;
  while ((Tag = Stream.NextToken())) {
    // With Nested, the tokens BEGIN, BEGIN, END, END take Depth through 1, 2, 1, 0 and the last
    // one returns. Without it, inner "BEGIN" tokens are not counted and the first "END" closes the
    // block.
    if (Nested && Tag->IsBegin()) ++Depth;
    else if (Tag->IsEnd() && (!Nested || --Depth == 0)) return;
  }
  throw ERcScriptError(Format(res::SRcBlockNotClosed, {BeginLine}));
}

}  // namespace

bool TWinRcTarget::ReadResource(TRcStream& Stream, const AnsiString& Keyword, TNodeClass FolderClass,
                                uint16_t ResourceType, const WideString& FolderName, const WideString& Name) {
  // Nothing has been consumed yet at this point. Scan goes on with the tokens after the keyword
  // and counts the block's "BEGIN" and "END" itself.
  if (GetDisabledResources().Contains(TResourceValue::Number(ResourceType))) return false;
  WideString NodeName = Name;
  if (NodeName.empty()) {
    // The token in front of the keyword names the resource.
    const int Index = Stream.GetCurrentIndex();
    // A keyword that is the first token of the script has nothing in front that could name it.
    if (Index < 1) return false;
    const TRcTag* Front = Stream.GetTag(Index - 1);
    if (Front->Text.empty() || Front->IsComment()) return false;
    NodeName = Front->GetWideText();
    Stream.StepBack(1);  // the statement reads its keyword again
  }
  TTask* T = ScanTaskOf(*this);
  if (T) T->WriteFmt(res::SScanningResource, {Utf8ToWide(Keyword), NodeName});
  const int32_t Line = Stream.CurrentLine();
  try {
    // An existing folder and node are reused, so that a repeated scan updates the nodes of the
    // previous one.
    TNode* Folder = FindOrCreateNode(FolderName, FolderClass);
    auto* RcFolder = dynamic_cast<TWinRcFolder*>(Folder);
    if (!RcFolder) return false;
    auto* Node = dynamic_cast<TWinRcNode*>(RcFolder->FindOrCreateNode(NodeName, RcFolder->GetNodeClass()));
    if (!Node) return false;
    Node->ReadStatement(Stream);
  } catch (const std::exception& E) {
    // Errors of the script name their line already; others get the statement's.
    if (!T) throw TPassEnded{};
    // A script error is passed on as it is, since adding the statement's line would give the
    // message two line numbers.
    if (dynamic_cast<const ERcScriptError*>(&E))
      T->WriteException(E);
    else
      T->WriteException(Exception(Format(res::SRcErrorAtLine, {Utf8ToWide(E.what()), Line})));
    // TPassEnded is not derived from std::exception. It passes through to Scan, which ends the
    // pass without reporting the error a second time.
    throw TPassEnded{};
  }
  if (T) T->WriteOK();
  return true;
}

void TWinRcTarget::Scan(int Mode) {
  TTask* T = ScanTaskOf(*this);
  if (T) {
    const TDocument* Document = GetDocument();
    const TLanguage* Language = Document ? Document->GetCurrentLanguage() : nullptr;
    if (Mode == 1)
      T->WriteCreating(Utf8ToWide(FileName), Utf8ToWide(GetOutputFileName()), false,
                       Language ? Language->LocalizedName : WideString());
    else
      T->WriteScanning(Utf8ToWide(FileName), false);
  }
  // String tables have no name of their own and are called "1", "2" and so on by their order in
  // the script. The count must restart with each scan for the tables to meet their nodes again.
  FStringTableCounter = 1;
  TRcStream Stream;
  Stream.LoadFromFile(FileName);
  // At least 1, so that the percentage of an empty script does not divide by zero.
  const double Length = std::max<size_t>(1, Stream.GetSourceText().size());
  // The blocks the pass meets itself (statements it does not read, disabled types): an "END"
  // without its "BEGIN", or a "BEGIN" without its "END", means a broken script.
  std::vector<int32_t> OpenBlocks;
  try {
    while (!Stream.AtEnd()) {
      if (T && T->Cancel()) return;  // a cancelled build writes no half-read script
      TRcTag* Tag = Stream.NextToken();
      if (!Tag) break;
      // Position 250 in a text of length 1000 gives step 25.
      if (T) T->SetSubStep(static_cast<int32_t>(std::lround(Stream.GetReadPosition() * 100.0 / Length)));
      // A quoted text such as "MENU" is content, not a keyword.
      if (Tag->Quoted) continue;
      const AnsiString& Word = Tag->Text;
      if (Word == "ACCELERATORS") {
        ReadResource(Stream, Word, &TWinRcAcceleratorFolder::StaticClass(), 9, res::SAccelerators, {});
      } else if (Word == "BITMAP") {
        ReadResource(Stream, Word, &TWinRcBitmapFolder::StaticClass(), 2, res::SBitmaps, {});
      } else if (Word == "CURSOR") {
        ReadResource(Stream, Word, &TWinRcCursorFolder::StaticClass(), 1, res::SCursors, {});
      } else if (Word == "DIALOG" || Word == "DIALOGEX") {
        ReadResource(Stream, Word, &TWinRcDialogFolder::StaticClass(), 5, res::SDialogs, {});
      } else if (Word == "ICON") {
        ReadResource(Stream, Word, &TWinRcIconFolder::StaticClass(), 3, res::SIcons, {});
      } else if (Word == "MENU" || Word == "MENUEX") {
        ReadResource(Stream, Word, &TWinRcMenuFolder::StaticClass(), 4, res::SMenus, {});
      } else if (Word == "STRINGTABLE") {
        const WideString Name = Utf8ToWide(std::to_string(FStringTableCounter++));
        ReadResource(Stream, Word, &TWinRcStringFolder::StaticClass(), 6, res::SStrings, Name);
      } else if (Word == "DESIGNINFO" || Word == "TEXTINCLUDE") {
        // The contents must be passed over here, because a resource keyword inside the block would
        // otherwise be taken for a statement of its own.
        SkipDesignBlock(Stream, Word == "DESIGNINFO");
      } else if (Tag->IsBegin()) {
        OpenBlocks.push_back(Tag->Line);
      } else if (Tag->IsEnd()) {
        if (OpenBlocks.empty()) throw ERcScriptError(Format(res::SRcStrayEnd, {Tag->GetWideText(), Tag->Line}));
        OpenBlocks.pop_back();
      }
    }
    if (!OpenBlocks.empty()) throw ERcScriptError(Format(res::SRcBlockNotClosed, {OpenBlocks.back()}));
  } catch (const TPassEnded&) {
    return;  // the task line shows why; no localized file is written
  }
  // Reached only when the whole script was read. Cancelling, a failed statement and a script error
  // all leave before this point.
  if (Mode == 1) {
    const AnsiString Output = GetOutputFileName();
    std::error_code Ec;
    // A localized file named like its script would destroy the original.
    if (std::filesystem::equivalent(ToSystemPath(Output), ToSystemPath(FileName), Ec))
      throw Exception(Format(res::SRcOutputIsSource, {Utf8ToWide(Output)}));
    Stream.WriteToFile(Output);
  }
}

void TWinRcTarget::ListResourceTypes(TWinResourceItems& Types) {
  // Without the file, Types keeps what the caller put in.
  if (!StoredFileExists(FileName)) return;
  TRcStream Stream;
  Stream.LoadFromFile(FileName);
  static const struct {
    const char* Keyword;
    uint16_t Type;
  } Keywords[] = {{"ACCELERATORS", 9}, {"BITMAP", 2}, {"CURSOR", 1}, {"DIALOG", 5},       {"DIALOGEX", 5},
                  {"ICON", 3},         {"MENU", 4},   {"MENUEX", 4}, {"STRINGTABLE", 6}, {"FONT", 8},
                  {"MESSAGETABLE", 11}};
  // Only keywords are looked at and no node is touched. DIALOG and DIALOGEX share type 5, which
  // the Contains test adds once. FONT and MESSAGETABLE are listed although Scan reads no such
  // statements.
  while (const TRcTag* Tag = Stream.NextToken()) {
    if (Tag->Quoted) continue;
    for (const auto& Keyword : Keywords)
      if (Tag->Text == Keyword.Keyword && !Types.Contains(TResourceValue::Number(Keyword.Type)))
        Types.AddValue(TResourceValue::Number(Keyword.Type));
  }
}

// ---- TNameList ---------------------------------------------------------------------------------

namespace {

// The full case folding CompareFolded compares by: two names compare equal exactly when their
// foldings are the same.
WideString FullCaseFolding(const WideString& Name) {
  // Folding can lengthen a name, as "ß" becomes "ss". The spare room lets most names do with one
  // call.
  WideString Folded(Name.size() + 8, u'\0');
  UErrorCode Status = U_ZERO_ERROR;
  int32_t Length = u_strFoldCase(reinterpret_cast<UChar*>(Folded.data()), static_cast<int32_t>(Folded.size()),
                                 reinterpret_cast<const UChar*>(Name.data()), static_cast<int32_t>(Name.size()),
                                 U_FOLD_CASE_DEFAULT, &Status);
  if (Status == U_BUFFER_OVERFLOW_ERROR) {
    Folded.assign(static_cast<size_t>(Length), u'\0');
    // ICU functions return at once when the status they are given is already a failure, so it must
    // be cleared before the second call. Length now holds the size the first call asked for.
    Status = U_ZERO_ERROR;
    Length = u_strFoldCase(reinterpret_cast<UChar*>(Folded.data()), Length, reinterpret_cast<const UChar*>(Name.data()),
                           static_cast<int32_t>(Name.size()), U_FOLD_CASE_DEFAULT, &Status);
  }
  // A name that cannot be folded stands for itself, and is then matched by its exact spelling.
  if (U_FAILURE(Status)) return Name;
  Folded.resize(static_cast<size_t>(Length));
  return Folded;
}

}  // namespace

// "Open" given three times to a fresh list comes back as "Open", "Open_#1" and "Open_#2".
WideString TNameList::MakeUnique(const WideString& Name) {
  // Names given are kept by their folding, so that each name is looked up once, not compared
  // with every name before it.
  WideString Result = Name;
  if (FGiven.count(FullCaseFolding(Name)) > 0) Result = Format(u"%s_#%d", {Name, ++FCounts[Name]});
  FGiven.insert(FullCaseFolding(Result));
  return Result;
}

}  // namespace ql
