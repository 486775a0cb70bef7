// The project tree below a Symbian target: one node per resource script, below it one folder per
// resource kind and one node per named resource. Menu resources hold a menu.
#pragma once

#include <memory>

#include "document/nodes.h"
#include "forms/rad_menus.h"

namespace ql {

class TSymbianNode : public TCustomNode {
  QL_ABSTRACT_CLASS(TSymbianNode, TCustomNode)

 public:
  AnsiString GetXliffDataType() const override { return "symbian"; }
};

class TSymbianFolder : public TFolder {
  QL_ABSTRACT_CLASS(TSymbianFolder, TFolder)

 public:
  // New virtual operation: the class of the nodes the folder holds.
  virtual TNodeClass GetNodeClass() const = 0;
};

// A menu bar: its menu.
class TSymbianMenuNode : public TSymbianNode {
  QL_CLASS(TSymbianMenuNode, TSymbianNode)

 public:
  ~TSymbianMenuNode() override;
  void Initialize() override;
  AnsiString GetImage() const override { return "Menu"; }
  TElement* GetRootElement() const override;
  TRadMenu& GetMenu() const { return *FMenu; }

 private:
  std::unique_ptr<TRadMenu> FMenu;
};

class TSymbianArrayNode : public TSymbianNode {
  QL_CLASS(TSymbianArrayNode, TSymbianNode)

 public:
  AnsiString GetImage() const override { return "String"; }
};

class TSymbianHotkeyNode : public TSymbianNode {
  QL_CLASS(TSymbianHotkeyNode, TSymbianNode)

 public:
  AnsiString GetImage() const override { return "Accelerator"; }

  uint8_t ListKind = 0;  // 0 "plain", 1 "control", 2 any other list; noted while reading
};

class TSymbianResourceNode : public TSymbianNode {
  QL_CLASS(TSymbianResourceNode, TSymbianNode)

 public:
  AnsiString GetImage() const override { return "String"; }
};

// One resource script, named by its path relative to the target's folder.
class TSymbianResourceFileNode : public TSymbianNode {
  QL_CLASS(TSymbianResourceFileNode, TSymbianNode)

 public:
  AnsiString GetImage() const override { return "Key"; }
  // The name made absolute against the target's folder.
  AnsiString GetFileName() const;
  // Reads one preprocessed script (RppFile, deleted afterwards); while the document builds,
  // writes the localized ".rpp" beside the script's localized name and compiles it.
  void ScanFile(const AnsiString& RssFile, const AnsiString& RppFile);

  WideString ResourceName;  // the script's "NAME"
};

class TSymbianMenuFolder : public TSymbianFolder {
  QL_CLASS(TSymbianMenuFolder, TSymbianFolder)

 public:
  WideString GetFolderCaption() const override { return u"Menus"; }
  TNodeClass GetNodeClass() const override { return &TSymbianMenuNode::StaticClass(); }
};

class TSymbianArrayFolder : public TSymbianFolder {
  QL_CLASS(TSymbianArrayFolder, TSymbianFolder)

 public:
  WideString GetFolderCaption() const override { return u"Arrays"; }
  TNodeClass GetNodeClass() const override { return &TSymbianArrayNode::StaticClass(); }
};

class TSymbianHotkeyFolder : public TSymbianFolder {
  QL_CLASS(TSymbianHotkeyFolder, TSymbianFolder)

 public:
  WideString GetFolderCaption() const override { return u"Hotkeys"; }
  TNodeClass GetNodeClass() const override { return &TSymbianHotkeyNode::StaticClass(); }
};

// The folder of one other resource type, captioned by it.
class TSymbianResourceFolder : public TSymbianFolder {
  QL_CLASS(TSymbianResourceFolder, TSymbianFolder)

 public:
  void Assign(const TQlObject& Source) override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;  // then "resourcetype"
  void ReadFromTag(const TQlXmlTag& Tag) override;
  WideString GetFolderCaption() const override { return ResourceType; }
  TNodeClass GetNodeClass() const override { return &TSymbianResourceNode::StaticClass(); }

  WideString ResourceType;
};

}  // namespace ql
