// Below a .NET target or project folder: the "Forms", "Strings" and "Texts" folders, one node per
// form (with its component tree), string table or text resource, the menu nodes a form node
// rebuilds when it loads, and the list-view column component of .NET forms.
#pragma once

#include <cstdint>
#include <memory>

#include "document/project_targets.h"
#include "forms/nonvisual_components.h"
#include "forms/rad_form.h"

namespace ql {

class TRadMenu;

// A Windows Forms form read from a ".resx" file and its designer source.
class TNetForm : public TRadForm {
  QL_CLASS(TNetForm, TRadForm)

 public:
  WideString GetDisplayName() const override;
  // Every scan takes the order of the resource's Z-order again.
  bool KeepsChildOrder() const override { return false; }

  // Not stored: the reader sets them from the resource each scan.
  bool Localizable = false;
  bool CompactFramework = false;
  WideString BaseTypeName;
  AnsiString SourceFile;
  uint8_t SourceLanguage = 0;
};

class TNetFolder : public TFolder {
  QL_CLASS(TNetFolder, TFolder)

 public:
  WideString GetFolderCaption() const override { return GetNameField(); }
};

class TNetFormFolder : public TNetFolder {
  QL_CLASS(TNetFormFolder, TNetFolder)

 public:
  WideString GetDefaultName() const override { return u"Forms"; }
  WideString GetFolderCaption() const override;
  // Links the forms of the folder: an inherited form gets the form of its base class as its
  // ancestor (and that form's kind); a component whose type is a user control of the folder is
  // marked inline.
  void EndScan() override;
};

class TNetStringFolder : public TNetFolder {
  QL_CLASS(TNetStringFolder, TNetFolder)

 public:
  WideString GetDefaultName() const override { return u"Strings"; }
  WideString GetFolderCaption() const override;
};

class TNetTextFolder : public TNetFolder {
  QL_CLASS(TNetTextFolder, TNetFolder)

 public:
  WideString GetDefaultName() const override { return u"Texts"; }
  WideString GetFolderCaption() const override;
};

class TNetNode : public TCustomNode {
  QL_ABSTRACT_CLASS(TNetNode, TCustomNode)

 public:
  AnsiString GetXliffDataType() const override { return "resx"; }
  // The name after its last backslash, worked out once.
  WideString GetShortName() const override;

 private:
  mutable WideString FShortName;
  mutable bool FShortNameKnown = false;
};

class TNetFormNode : public TNetNode {
  QL_CLASS(TNetFormNode, TNetNode)

 public:
  ~TNetFormNode() override;
  void Initialize() override;

  WideString GetDefaultName() const override;
  TElement* GetRootElement() const override { return FForm.get(); }
  AnsiString GetImage() const override;
  void Activate() override;
  void Deactivate() override;
  // Menu nodes are never stored: a loaded form node without child nodes makes one per menu.
  void Loaded() override;

  TNetForm& GetForm() const { return *FForm; }

 private:
  std::unique_ptr<TNetForm> FForm;
};

class TNetMenuNode : public TNetNode {
  QL_CLASS(TNetMenuNode, TNetNode)

 public:
  AnsiString GetImage() const override { return "Menu"; }
  WideString GetCaption() const override;
  bool IsTemporary() const override { return true; }

  TRadMenu* GetMenu() const { return FMenu; }
  // Hides the menu, takes the rows of its items' text and shortcut links (depth first) and
  // names the node after it.
  void SetMenu(TRadMenu* Menu);

 private:
  TRadMenu* FMenu = nullptr;  // not owned
};

// The menu node of forms outside assemblies, edited in place; made only by TNetFormNode.
class TNetWysiwygMenuNode : public TNetMenuNode {
  QL_CLASS(TNetWysiwygMenuNode, TNetMenuNode)
};

class TNetStringNode : public TDataNode {
  QL_CLASS(TNetStringNode, TDataNode)

 public:
  AnsiString GetImage() const override { return "StringTable"; }
  AnsiString GetXliffDataType() const override { return "resx"; }
  WideString GetShortName() const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;

  const WideString& GetResourceName() const { return FResourceName; }
  // Renames the node after it.
  void SetResourceName(const WideString& Value);

 private:
  WideString FResourceName;
};

// A list-view column while a .NET form is read; the list view takes its properties.
class TNetListViewColumn : public TRadTemporaryComponent {
  QL_CLASS(TNetListViewColumn, TRadTemporaryComponent)

 public:
  WideString GetDisplayName() const override;
};

}  // namespace ql
