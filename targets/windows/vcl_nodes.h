// The forms of a Delphi or C++Builder binary: the folder "Forms", one node per form stream
// resource with its form model, and the menus of a merged form as temporary nodes.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "targets/windows/win_nodes.h"

namespace ql {

class TQlXmlFile;
class TRadMenu;
class TTarget;
class TVclForm;
class TVclFormFolder;
class TVclFormNode;
class TVclProject;

// Whether Target is a .NET binary target and, when it is, its project file. The .NET targets live
// in a library beside this one, so start-up sets the answer; unset, no target is one.
using TVclNetProjectHook = std::function<bool(const TTarget& Target, AnsiString& ProjectFile)>;
void SetVclNetProjectHook(TVclNetProjectHook Hook);

// The form streams of a VCL.NET assembly's "_VCLForms.resx" (a "data" element per form, its value
// a Base64 "TPF0" stream) into the form nodes of Target's folder "Forms"; while building each value
// becomes the localized stream. A value that is no form stream keeps its node and its text. An
// error is written and ends the walk.
void ProcessVclFormsResx(TTarget& Target, TQlXmlFile& Resx, bool Build, const WideString& Language);

// What the form commands ask of the user interface. Unset (no display), the commands that need
// it are shown disabled.
struct TVclFormCommandHooks {
  // The node the user picks among Choices (the list's title Caption); nullptr when none is picked.
  std::function<TNode*(const WideString& Caption, const std::vector<TNode*>& Choices)> ChooseNode;
  // Shows the form's components with their classes.
  std::function<void(TVclFormNode& Node)> ShowComponents;
};
void SetVclFormCommandHooks(TVclFormCommandHooks Hooks);
const TVclFormCommandHooks& GetVclFormCommandHooks();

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
  // Then a separator and the form commands: moving between ancestor and inherited forms, and
  // the form's components.
  void FillPopupMenu(TQlPopupMenu& Menu) override;
  // The signature copied, then the form stream read (and, while localizing, written).
  void ProcessResource(TWinBinaryStream& Stream) override;

  TVclForm& GetForm() const { return *FForm; }
  bool IsInherited() const;
  bool IsMerged() const { return FMerged; }
  void SetMerged(bool Value);
  TVclFormNode* GetAncestorNode() const { return FAncestorNode; }
  void SetAncestorNode(TVclFormNode* Node);
  const std::vector<TVclFormNode*>& GetDescendants() const { return FDescendants; }
  TVclFormFolder* GetFolder() const;

  // The form commands.
  void SelectParent();
  void SelectPrevious();
  void SelectChild();
  void SelectNode();
  void ShowComponents();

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

  // The nodes visited with "Select Parent" and the other selecting commands, last on top. Each is
  // kept by its names from the document down, so a node that a scan freed and made again is
  // found again and one that is gone is passed over.
  void PushHistory(const TNode& Node);
  // The top of the history that still names a node, taken off; nullptr when none is left.
  TNode* PopHistory();
  bool HasHistory() const { return !FHistory.empty(); }
  int GetHistoryCount() const { return static_cast<int>(FHistory.size()); }

 private:
  std::vector<std::vector<WideString>> FHistory;
  // From the counting of the end-of-scan steps to the end of the scan.
  mutable std::unique_ptr<TVclProject> FProject;
  mutable bool FNetTarget = false;
};

}  // namespace ql
