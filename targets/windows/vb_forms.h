// Visual Basic forms below a Visual Basic target: the form as a tree of form components, the
// menus of a form shown as nodes of their own (in memory only), the code section behind a form
// and the standard and class modules of a project.
#pragma once

#include <memory>

#include "core/ql_lists.h"
#include "core/ql_string.h"
#include "document/nodes.h"
#include "forms/rad_form.h"

namespace ql {

class TQlXmlTag;
class TRadMenu;
class TSourceCode;
class TFileTarget;
class TMemoryStream;
class TVbStream;

// The root component of one Visual Basic form; its coordinates are twips.
class TVbForm : public TRadForm {
  QL_CLASS(TVbForm, TRadForm)

 public:
  TVbForm();
  double GetUnitsPerPixelX() const override { return 14.3; }
  double GetUnitsPerPixelY() const override { return 14.3; }
  // Every scan and build reads the controls in the order of the form text again.
  bool KeepsChildOrder() const override { return false; }

  // Reads the root block of the form text into the form and its components.
  void ReadForm(TVbStream& Stream);
  TRadComponent* ReadComponent(TRadComponent* Parent);

 private:
  void ReadPropertyOrGroup();
  void ReadProperty();

  TRadComponent* FCurrent = nullptr;  // the component whose block is being read
  TQlStringStack FGroups;             // names of the enclosing property groups
  TChildComponentFinder FFinder;      // the components read so far, while a form is read
  TVbStream* FStream = nullptr;       // during ReadForm only
};

// One pass over a form file: scans it into Form (Mode 0) or scans it and writes the localized
// copy for the document's current language (Mode 1). The code section goes to Node's "Source".
void ScanFormFile(const AnsiString& FileName, int Mode, TVbForm& Form, TNode& Node, TFileTarget* Target);

// The source-code description of Visual Basic (the Basic language) that source and module nodes
// scan and show their code with.
const TSourceCode& VbSourceCode();

class TVbNode : public TCustomNode {
  QL_ABSTRACT_CLASS(TVbNode, TCustomNode)

 public:
  AnsiString GetXliffDataType() const override { return {}; }
  // Scans the node's file (Mode 0) or scans it and writes its localized copy (Mode 1).
  virtual void Scan(int Mode);

  void SetFileName(const AnsiString& Value) {
    if (Value != FileName) FileName = Value;
  }

  AnsiString FileName;  // absolute; not stored
};

// A node whose content is Visual Basic source kept as source items. The source-item classes
// belong to the source-code targets: the root is made by class name, and while that class is
// not registered the stored "segments" element is kept as read, so a project saves back whole.
class TVbSegmentNode : public TVbNode {
  QL_ABSTRACT_CLASS(TVbSegmentNode, TVbNode)

 public:
  TVbSegmentNode();
  ~TVbSegmentNode() override;
  void Initialize() override;
  TElement* GetRootElement() const override { return FRoot.get(); }
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;

 private:
  std::unique_ptr<TElement> FRoot;
  std::unique_ptr<TQlXmlTag> FKeptSegments;
};

class TVbFormNode : public TVbNode {
  QL_CLASS(TVbFormNode, TVbNode)

 public:
  TVbFormNode();
  ~TVbFormNode() override;
  void Initialize() override;
  AnsiString GetImage() const override { return "Form"; }
  TElement* GetRootElement() const override { return FForm.get(); }
  // Then the menu nodes, when the node holds nothing but its source node.
  void Loaded() override;
  void Scan(int Mode) override;

  TVbForm& GetForm() const { return *FForm; }

 private:
  std::unique_ptr<TVbForm> FForm;
};

// One menu of a form, shown in the menu editor; never stored, made again after each load.
class TVbMenuNode : public TVbNode {
  QL_CLASS(TVbMenuNode, TVbNode)

 public:
  AnsiString GetImage() const override { return "Menu"; }
  bool IsTemporary() const override { return true; }

  TRadMenu* GetMenu() const { return FMenu; }
  // Lists the caption and shortcut rows of the menu and of every item below it, and takes the
  // menu's name.
  void SetMenu(TRadMenu* Menu);

 private:
  TRadMenu* FMenu = nullptr;  // not owned
};

// The code section of a form file, named "Source" below its form node.
class TVbSourceNode : public TVbSegmentNode {
  QL_CLASS(TVbSourceNode, TVbSegmentNode)

 public:
  AnsiString GetImage() const override { return "Source"; }
  // Scans Input; while building (Mode 1) writes the code with its strings translated to Output.
  void Scan(int Mode) override;

  TMemoryStream* Input = nullptr;   // handed over by the form pass; not owned
  TMemoryStream* Output = nullptr;  // only while building; not owned
};

// A standard module (".bas") or class module (".cls") of a project.
class TVbModuleNode : public TVbSegmentNode {
  QL_CLASS(TVbModuleNode, TVbSegmentNode)

 public:
  AnsiString GetImage() const override { return "Source"; }
  void Scan(int Mode) override;
};

}  // namespace ql
