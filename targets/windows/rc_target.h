// Windows resource scripts (".rc", ".rc2") localized in place: the target, its folders per
// resource kind and the statement nodes (accelerator tables, dialogs, menus, pictures, string
// tables) with their stored forms.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/format_items.h"
#include "document/nodes.h"
#include "forms/rad_menus.h"
#include "targets/windows/win_form.h"
#include "targets/windows/win_nodes.h"
#include "targets/windows/win_target.h"

namespace ql {

class TPictureLink;
class TRcStream;

// The base of every statement node.
class TWinRcNode : public TCustomNode {
  QL_ABSTRACT_CLASS(TWinRcNode, TCustomNode)

 public:
  AnsiString GetXliffDataType() const override { return "winres"; }
  // Reads the statement from Stream and updates the node's content; the base reads nothing.
  virtual void ReadStatement(TRcStream& Stream);
};

// The base of the folders that group the statements of one resource kind.
class TWinRcFolder : public TFolder {
  QL_ABSTRACT_CLASS(TWinRcFolder, TFolder)

 public:
  WideString GetDefaultName() const override { return GetFolderCaption(); }
  virtual TNodeClass GetNodeClass() const = 0;
};

#define QL_RC_FOLDER(ClassName)                                      \
  class ClassName : public TWinRcFolder {                            \
    QL_CLASS(ClassName, TWinRcFolder)                                \
                                                                     \
   public:                                                           \
    WideString GetFolderCaption() const override;                    \
    TNodeClass GetNodeClass() const override;                        \
  };

QL_RC_FOLDER(TWinRcAcceleratorFolder)
QL_RC_FOLDER(TWinRcBitmapFolder)
QL_RC_FOLDER(TWinRcCursorFolder)
QL_RC_FOLDER(TWinRcDialogFolder)
QL_RC_FOLDER(TWinRcIconFolder)
QL_RC_FOLDER(TWinRcMenuFolder)
QL_RC_FOLDER(TWinRcStringFolder)

#undef QL_RC_FOLDER

// ---- statement nodes ---------------------------------------------------------------------------

// An accelerator table; the keys are string links of the node.
class TWinRcAcceleratorNode : public TWinRcNode {
  QL_CLASS(TWinRcAcceleratorNode, TWinRcNode)

 public:
  ~TWinRcAcceleratorNode() override;
  void Initialize() override;
  AnsiString GetImage() const override { return "Form"; }
  TElement* GetRootElement() const override;
  void ReadStatement(TRcStream& Stream) override;
  TWinAccelerators& GetAccelerators() const { return *FAccelerators; }

 private:
  std::unique_ptr<TWinAccelerators> FAccelerators;
};

class TWinRcDialogNode : public TWinRcNode {
  QL_CLASS(TWinRcDialogNode, TWinRcNode)

 public:
  ~TWinRcDialogNode() override;
  void Initialize() override;
  AnsiString GetImage() const override { return "Form"; }
  TElement* GetRootElement() const override;
  void ReadStatement(TRcStream& Stream) override;
  TWinForm& GetForm() const { return *FForm; }

 private:
  std::unique_ptr<TWinForm> FForm;
};

class TWinRcMenuNode : public TWinRcNode {
  QL_CLASS(TWinRcMenuNode, TWinRcNode)

 public:
  ~TWinRcMenuNode() override;
  void Initialize() override;
  AnsiString GetImage() const override { return "Menu"; }
  TElement* GetRootElement() const override;
  void ReadStatement(TRcStream& Stream) override;
  TRadMenu& GetMenu() const { return *FMenu; }

 private:
  std::unique_ptr<TRadMenu> FMenu;
};

// A picture statement: the file it names and its picture as the link "Image".
class TWinRcPictureNode : public TWinRcNode {
  QL_ABSTRACT_CLASS(TWinRcPictureNode, TWinRcNode)

 public:
  void Initialize() override;
  void Assign(const TQlObject& Source) override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;  // then "filename"
  void ReadFromTag(const TQlXmlTag& Tag) override;
  TLinkClass GetLinkClass() const override;  // TPictureLink
  void ReadStatement(TRcStream& Stream) override;
  TPictureLink* GetImageLink() const { return FImage; }

  AnsiString FileName;

 private:
  TPictureLink* FImage = nullptr;  // owned through the node's links
};

class TWinRcBitmapNode : public TWinRcPictureNode {
  QL_CLASS(TWinRcBitmapNode, TWinRcPictureNode)

 public:
  AnsiString GetImage() const override { return "Bitmap"; }
};

class TWinRcCursorNode : public TWinRcPictureNode {
  QL_CLASS(TWinRcCursorNode, TWinRcPictureNode)

 public:
  AnsiString GetImage() const override { return "Cursor"; }
};

class TWinRcIconNode : public TWinRcPictureNode {
  QL_CLASS(TWinRcIconNode, TWinRcPictureNode)

 public:
  AnsiString GetImage() const override { return "Icon"; }
};

// The strings of one string table as string links named by their identifiers.
class TWinRcStringNode : public TWinRcNode {
  QL_CLASS(TWinRcStringNode, TWinRcNode)

 public:
  AnsiString GetImage() const override { return "String"; }
  void ReadStatement(TRcStream& Stream) override;
};

// ---- target ------------------------------------------------------------------------------------

class TWinRcTarget : public TWindowsTarget {
  QL_CLASS(TWinRcTarget, TWindowsTarget)

 public:
  AnsiString GetImage() const override { return "VisualCpp"; }
  // Older projects stored every folder as "TWinRcFolder": its name gives its class.
  void MapChildClassName(AnsiString& ClassName, WideStringView Name, const TQlXmlTag& Tag) override;
  int GetFileDataCount() const override { return 1; }
  TTargetFileData GetFileData(int Index) const override;
  AnsiString GetKindName() const override { return "Windows resource file"; }
  bool PrepareScan(int Mode, int& StepCount) override;
  void Scan(int Mode) override;
  int CountFormatItems(const WideString& Text) const override { return CountFormatItemsOf(CFormatItems, Text); }
  void GetFormatItems(const WideString& Text, std::vector<WideString>& Items) const override {
    AppendFormatItemKeysOf(CFormatItems, Text, Items);
  }
  void ListResourceTypes(TWinResourceItems& Types) override;

 private:
  // Hands the statement of Keyword to the node Name (the token in front of the keyword when
  // empty) below the folder FolderName; false when the type is disabled or there is no name.
  bool ReadResource(TRcStream& Stream, const AnsiString& Keyword, TNodeClass FolderClass, uint16_t ResourceType,
                    const WideString& FolderName, const WideString& Name);

  int32_t FStringTableCounter = 1;
};

// Unique names within one string table (or one menu): a repeated name becomes "%s_#%d" with its repeat count.
class TNameList {
 public:
  WideString MakeUnique(const WideString& Name);

 private:
  std::unordered_map<WideString, int32_t> FCounts;  // of the names given again, by name
  std::unordered_set<WideString> FGiven;            // full case folding of each name given
};

}  // namespace ql
