// The resource folders and nodes of a Windows binary target: strings, dialogs, menus, message
// tables, versions, accelerators, pictures, custom resources and manifests, with their stored
// forms in the project file.
#pragma once

#include <cstdint>
#include <memory>

#include "core/ql_lists.h"
#include "document/items.h"
#include "forms/rad_menus.h"
#include "targets/windows/win_form.h"
#include "targets/windows/win_strings.h"
#include "targets/windows/win_target.h"

namespace ql {

class TIntegerLink;
class TQlProjectLanguage;
class TStringLink;

// Every resource folder's name, when the project file gives none, is its caption.
#define QL_WIN_FOLDER(ClassName, Caption, NodeClass)                      \
  class ClassName : public TWinBinaryFolder {                             \
    QL_CLASS(ClassName, TWinBinaryFolder)                                 \
                                                                          \
   public:                                                                \
    WideString GetFolderCaption() const override { return Caption; }      \
    WideString GetDefaultName() const override { return Caption; }        \
    TNodeClass GetNodeClass() const override;                             \
  };

// ---- Strings -----------------------------------------------------------------------------------

// The strings of one block (or of one Delphi unit) as string links named by their ids.
class TWinBinaryStringNode : public TWinBinaryNode {
  QL_CLASS(TWinBinaryStringNode, TWinBinaryNode)

 public:
  AnsiString GetImage() const override { return "String"; }
};

// ---- Dialogs -----------------------------------------------------------------------------------

class TWinBinaryFormNode : public TWinBinaryNode {
  QL_ABSTRACT_CLASS(TWinBinaryFormNode, TWinBinaryNode)

 public:
  AnsiString GetImage() const override { return "Form"; }
};

// A dialog template as a form of components.
class TWinBinaryDialogNode : public TWinBinaryFormNode {
  QL_CLASS(TWinBinaryDialogNode, TWinBinaryFormNode)

 public:
  ~TWinBinaryDialogNode() override;
  void Initialize() override;
  TElement* GetRootElement() const override;
  bool HasBounds() const override { return true; }
  // Reads the template into the form; a build writes it back with the translated captions,
  // sizes and font.
  void ProcessResource(TWinBinaryStream& Stream) override;

  TWinForm& GetForm() const { return *FForm; }

 private:
  std::unique_ptr<TWinForm> FForm;
};

// ---- Menus -------------------------------------------------------------------------------------

class TWinBinaryMenuNode;

// One item of a menu template: its flags in the standard-template meaning, its command id and
// its caption.
class TWinMenuItem : public TItem {
  QL_CLASS(TWinMenuItem, TItem)

 public:
  void Initialize() override;  // the "Text" link
  ~TWinMenuItem() override;
  WideString GetElementName() const override { return u"item"; }
  TNode* GetOwnerNode() const override;
  bool IsClassStored() const override { return false; }
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;  // "id", "option"
  void ReadFromTag(const TQlXmlTag& Tag) override;

  bool IsGrayed() const { return (Option & 0x01) != 0; }
  bool IsPopup() const { return (Option & 0x10) != 0; }
  bool IsEnd() const { return (Option & 0x80) != 0; }
  TStringLink* GetText() const { return FText; }

  TWinBinaryMenuNode* Node = nullptr;  // not owned
  uint16_t Option = 0;
  int32_t Id = 0;

 private:
  TStringLink* FText = nullptr;  // owned through the item's links
};

class TWinBinaryMenuNode : public TWinBinaryNode {
  QL_CLASS(TWinBinaryMenuNode, TWinBinaryNode)

 public:
  ~TWinBinaryMenuNode() override;
  AnsiString GetImage() const override { return "Menu"; }
  void WriteChildren(TQlXmlFile& XmlFile) const override;  // then every item as "item"
  void ReadFromTag(const TQlXmlTag& Tag) override;
  void ClearContent() override;
  // The items take part in a scan as the node's own: an item the template no longer has ends
  // unused, with its row.
  void BeginScan() override;
  void EndScan() override;
  // Reads the template into the items; a build writes it back with the translated captions.
  void ProcessResource(TWinBinaryStream& Stream) override;

  int GetItemCount() const { return FItems.Count(); }
  TWinMenuItem* GetItem(int Index) const { return FItems.ItemAs<TWinMenuItem>(Index); }
  TWinMenuItem* FindItem(const WideString& Name) const;
  TWinMenuItem* FindOrCreateItem(const WideString& Name);
  // The menu of form components the menu editor shows, made from the items.
  void BuildPreview();
  TRadMainMenu* GetMenu() const { return FMenu.get(); }

 private:
  TMyList FItems;  // owning, template order
  std::unique_ptr<TRadMainMenu> FMenu;
};

// ---- Message tables, versions ------------------------------------------------------------------

class TWinBinaryMessageNode : public TWinBinaryNode {
  QL_CLASS(TWinBinaryMessageNode, TWinBinaryNode)

 public:
  AnsiString GetImage() const override { return "String"; }
  void ProcessResource(TWinBinaryStream& Stream) override;
};

class TWinBinaryVersionNode : public TWinBinaryNode {
  QL_CLASS(TWinBinaryVersionNode, TWinBinaryNode)

 public:
  AnsiString GetImage() const override { return "Version1"; }
  void ProcessResource(TWinBinaryStream& Stream) override;
};

// ---- Accelerators ------------------------------------------------------------------------------

// One entry of an accelerator table: the key and the flags as integer links.
class TWinAcceleratorItem : public TElement {
  QL_CLASS(TWinAcceleratorItem, TElement)

 public:
  void Initialize() override;  // the "Ansi" and "Flags" links
  ~TWinAcceleratorItem() override;
  bool IsClassStored() const override { return false; }
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;  // "id"
  void ReadFromTag(const TQlXmlTag& Tag) override;

  int32_t GetNativeKey() const;
  void SetNativeKey(int32_t Value);
  int32_t GetNativeFlags() const;
  void SetNativeFlags(int32_t Value);
  int32_t GetKey() const;
  int32_t GetFlags() const;
  static bool IsVirtKey(int32_t Flags) { return (Flags & 0x01) != 0; }
  // Bit 0 FALT, bit 1 FCONTROL, bit 2 FSHIFT.
  static uint8_t Modifiers(int32_t Flags);
  bool IsTranslated() const;
  void Revert();
  TIntegerLink* GetAnsi() const { return FAnsi; }
  TIntegerLink* GetFlagsLink() const { return FFlags; }

  int32_t Id = 0;
  uint16_t Padding = 0;

 private:
  TIntegerLink* FAnsi = nullptr;   // owned through the item's links
  TIntegerLink* FFlags = nullptr;  // owned through the item's links
};

// An accelerator table; the table of a binary node writes its items straight into the node.
class TWinAccelerators : public TElement {
  QL_CLASS(TWinAccelerators, TElement)

 public:
  ~TWinAccelerators() override;
  WideString GetElementName() const override { return IsNodeRoot ? WideString() : WideString(u"accelerators"); }
  void WriteChildren(TQlXmlFile& XmlFile) const override;  // then every item as "item"
  void ReadFromTag(const TQlXmlTag& Tag) override;
  int GetElementCount() const override { return FItems.Count(); }
  TElement* GetElement(int Index) const override { return FItems.ItemAs<TElement>(Index); }

  TWinAcceleratorItem* FindItem(const WideString& Name) const;
  void AddItem(TWinAcceleratorItem* Item);  // owned from now on
  int GetItemCount() const { return FItems.Count(); }
  TWinAcceleratorItem* GetItem(int Index) const { return FItems.ItemAs<TWinAcceleratorItem>(Index); }

  bool IsNodeRoot = false;

 private:
  TMyList FItems;  // owning, table order
};

class TWinBinaryAcceleratorNode : public TWinBinaryNode {
  QL_CLASS(TWinBinaryAcceleratorNode, TWinBinaryNode)

 public:
  ~TWinBinaryAcceleratorNode() override;
  void Initialize() override;
  AnsiString GetImage() const override { return "Accelerator"; }
  TElement* GetRootElement() const override;
  void ProcessResource(TWinBinaryStream& Stream) override;

  TWinAccelerators& GetAccelerators() const { return *FAccelerators; }

 private:
  std::unique_ptr<TWinAccelerators> FAccelerators;
};

// Key names of accelerator entries: characters and virtual keys.
struct TKey {
  uint16_t Code;
  WideString Name;
};

class TKeys {
 public:
  int Count() const { return static_cast<int>(FKeys.size()); }
  const TKey& Get(int Index) const { return FKeys.at(static_cast<size_t>(Index)); }
  int IndexOf(uint16_t Code) const;
  WideString GetName(uint16_t Code) const;  // the code in decimal when it has no name
  void Add(uint16_t Code, WideString Name) { FKeys.push_back({Code, std::move(Name)}); }

 private:
  std::vector<TKey> FKeys;
};

class TAsciiKeys : public TKeys {
 public:
  TAsciiKeys();
};

class TVirtualKeys : public TKeys {
 public:
  TVirtualKeys();
};

// What the accelerator editor shows of an entry: its type ("ASCII" or "VIRTKEY") and its key
// with the modifiers in front ("Ctrl + Shift + VK_F1"; an ASCII key takes only "Alt + ").
WideString AcceleratorTypeText(int32_t Flags);
WideString AcceleratorKeyText(int32_t Flags, int32_t Key, const TAsciiKeys& AsciiKeys, const TVirtualKeys& VirtualKeys);

// ---- Pictures, custom resources, manifests -----------------------------------------------------

class TWinBinaryPictureNode : public TWinBinaryNode {
  QL_ABSTRACT_CLASS(TWinBinaryPictureNode, TWinBinaryNode)

 public:
  TLinkClass GetLinkClass() const override;  // TPictureLink
};

class TWinBinaryBitmapNode : public TWinBinaryPictureNode {
  QL_CLASS(TWinBinaryBitmapNode, TWinBinaryPictureNode)

 public:
  void Initialize() override;  // the "Bitmap" link
  ~TWinBinaryBitmapNode() override;
  AnsiString GetImage() const override { return "Bitmap"; }
  void ProcessResource(TWinBinaryStream& Stream) override;
};

// An icon group: one picture link per image, named by the image's id.
class TWinBinaryIconNode : public TWinBinaryPictureNode {
  QL_CLASS(TWinBinaryIconNode, TWinBinaryPictureNode)

 public:
  AnsiString GetImage() const override { return "Icon"; }
  void ProcessResource(TWinBinaryStream& Stream) override;
};

class TWinBinaryCursorNode : public TWinBinaryPictureNode {
  QL_CLASS(TWinBinaryCursorNode, TWinBinaryPictureNode)

 public:
  AnsiString GetImage() const override { return "Cursor"; }
  void ProcessResource(TWinBinaryStream& Stream) override;
};

// One resource of a custom type as raw bytes: the binary link "Item".
class TWinBinaryCustomNode : public TWinBinaryNode {
  QL_CLASS(TWinBinaryCustomNode, TWinBinaryNode)

 public:
  TLinkClass GetLinkClass() const override;  // TBinaryLink
  AnsiString GetImage() const override { return "Custom"; }
  void ProcessResource(TWinBinaryStream& Stream) override;
};

// The folder of a resource type given by number or by name; its caption is its own name.
class TWinBinaryCustomFolder : public TWinBinaryFolder {
  QL_CLASS(TWinBinaryCustomFolder, TWinBinaryFolder)

 public:
  void Assign(const TQlObject& Source) override;
  WideString GetFolderCaption() const override { return GetNameField(); }
  TNodeClass GetNodeClass() const override;
  // "resourceid" (default 0), "resourcetype" (default empty).
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  // A folder without a name takes its type's name, or its number.
  void ReadFromTag(const TQlXmlTag& Tag) override;

  int32_t ResourceId = 0;
  WideString ResourceType;
};

class TWinBinaryManifestFolder : public TWinBinaryCustomFolder {
  QL_CLASS(TWinBinaryManifestFolder, TWinBinaryCustomFolder)

 public:
  WideString GetFolderCaption() const override;  // "Manifests"
};

QL_WIN_FOLDER(TWinBinaryAcceleratorFolder, res::SAccelerators, TWinBinaryAcceleratorNode)
QL_WIN_FOLDER(TWinBinaryBitmapFolder, res::SBitmaps, TWinBinaryBitmapNode)
QL_WIN_FOLDER(TWinBinaryMenuFolder, res::SMenus, TWinBinaryMenuNode)
QL_WIN_FOLDER(TWinBinaryMessageFolder, res::SMessages, TWinBinaryMessageNode)
QL_WIN_FOLDER(TWinBinaryVersionFolder, res::SVersions, TWinBinaryVersionNode)

class TWinBinaryDialogFolder : public TWinBinaryFolder {
  QL_CLASS(TWinBinaryDialogFolder, TWinBinaryFolder)

 public:
  WideString GetFolderCaption() const override;
  WideString GetDefaultName() const override { return GetFolderCaption(); }
  TNodeClass GetNodeClass() const override;
  bool HasBounds() const override { return true; }
};

// Reads each string block itself: every string goes to the node of its block.
class TWinBinaryStringFolder : public TWinBinaryFolder {
  QL_CLASS(TWinBinaryStringFolder, TWinBinaryFolder)

 public:
  WideString GetFolderCaption() const override { return res::SStrings; }
  WideString GetDefaultName() const override { return res::SStrings; }
  TNodeClass GetNodeClass() const override;
  void ProcessResource(TWinBinaryStream& Stream) override;
};

// Groups go to their nodes; each image fills the picture link a group made for it.
class TWinBinaryIconFolder : public TWinBinaryFolder {
  QL_CLASS(TWinBinaryIconFolder, TWinBinaryFolder)

 public:
  WideString GetFolderCaption() const override { return res::SIcons; }
  WideString GetDefaultName() const override { return res::SIcons; }
  TNodeClass GetNodeClass() const override;
  void ProcessResource(TWinBinaryStream& Stream) override;
};

class TWinBinaryCursorFolder : public TWinBinaryFolder {
  QL_CLASS(TWinBinaryCursorFolder, TWinBinaryFolder)

 public:
  WideString GetFolderCaption() const override { return res::SCursors; }
  WideString GetDefaultName() const override { return res::SCursors; }
  TNodeClass GetNodeClass() const override;
  void ProcessResource(TWinBinaryStream& Stream) override;
};

#undef QL_WIN_FOLDER

// The folder (name and class) a resource of Type goes to; an empty name for none (RCDATA that is
// no form stream in a target with forms). FormStream: the resource begins with "TPF0".
struct TResourceFolder {
  WideString Name;
  TNodeClass FolderClass = nullptr;
};
// The ANSI code page of a language: its own, else its locale's, else 1252.
uint32_t AnsiCodePageOf(const TQlProjectLanguage* Language);

TResourceFolder ResourceTypeFolder(const TWindowsBinaryTarget& Target, const TResourceValue& Type, bool FormStream);

}  // namespace ql
