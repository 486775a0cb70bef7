// The forms of a Delphi or C++Builder binary: the folder "Forms", one node per form stream
// resource with its form model, and the menus of a merged form as temporary nodes.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "targets/windows/win_nodes.h"

namespace ql {

class TRadMenu;
class TTarget;
class TVclForm;
class TVclProject;

// Whether Target is a .NET binary target and, when it is, its project file. The .NET targets live
// in a library beside this one, so start-up sets the answer; unset, no target is one.
using TVclNetProjectHook = std::function<bool(const TTarget& Target, AnsiString& ProjectFile)>;
void SetVclNetProjectHook(TVclNetProjectHook Hook);

class TVclFormNode : public TWinBinaryFormNode {
  QL_CLASS(TVclFormNode, TWinBinaryFormNode)

 public:
  TVclFormNode();
  // Inherited forms that name this node as their ancestor forget it.
  ~TVclFormNode() override;
  void Initialize() override;

  WideString GetDefaultName() const override;  // the form's type name
  void BeginScan() override;                    // unmerged first
  // Then an inherited form finds its ancestor's node among its siblings.
  void Loaded() override;
  AnsiString GetImage() const override;      // "FormInherited" for an inherited form
  WideString GetCaption() const override;    // its own caption, else the form's type name
  TElement* GetRootElement() const override;
  int32_t GetTextColor() const override;     // red for an inherited form without its ancestor
  bool HasBounds() const override { return true; }
  bool UsesInPath(const TNode* Node) const override;
  void Activate() override;                  // merged while selected
  // The signature copied, then the form stream read (and, while localizing, written).
  void ProcessResource(TWinBinaryStream& Stream) override;

  TVclForm& GetForm() const { return *FForm; }
  bool IsInherited() const;
  bool IsMerged() const { return FMerged; }
  void SetMerged(bool Value);
  TVclFormNode* GetAncestorNode() const { return FAncestorNode; }
  void SetAncestorNode(TVclFormNode* Node);
  const std::vector<TVclFormNode*>& GetDescendants() const { return FDescendants; }

 private:
  void AddMenuNodes();
  void RemoveMenuNodes();

  std::unique_ptr<TVclForm> FForm;
  std::vector<TVclFormNode*> FDescendants;  // not owned
  TVclFormNode* FAncestorNode = nullptr;    // not owned
  bool FMerged = false;
};

// One menu of a merged form; never stored, freed by every scan.
class TVclMenuNode : public TWinBinaryNode {
  QL_CLASS(TVclMenuNode, TWinBinaryNode)

 public:
  AnsiString GetImage() const override { return "Menu"; }
  bool IsTemporary() const override { return true; }

  TRadMenu* GetMenu() const { return FMenu; }
  // Lists the caption and shortcut rows of the menu's items, depth first, and takes the menu's
  // name.
  void SetMenu(TRadMenu* Menu);

 private:
  TRadMenu* FMenu = nullptr;  // not owned
};

class TVclFormFolder : public TWinBinaryFolder {
  QL_CLASS(TVclFormFolder, TWinBinaryFolder)

 public:
  TVclFormFolder();
  ~TVclFormFolder() override;
  WideString GetDefaultName() const override;    // "Forms"
  WideString GetFolderCaption() const override;  // "Forms"
  bool HasBounds() const override { return true; }
  TNodeClass GetNodeClass() const override;
  // Then every inherited form takes its ancestor class: from the binary's class information, or
  // for a .NET assembly from its Delphi project.
  void EndScan() override;
  // One step more per form; for a .NET assembly with an existing project file the project is
  // made here and the forms registered with it.
  void CountEndScanSteps(int& Count) const override;

  // The nodes visited with "Select Parent".
  std::vector<TNode*> History;

 private:
  // From the counting of the end-of-scan steps to the end of the scan.
  mutable std::unique_ptr<TVclProject> FProject;
  mutable bool FNetTarget = false;
};

}  // namespace ql
