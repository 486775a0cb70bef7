// The editor of an accelerator table: one row per entry with its command id, its type and its
// key as the source has it and as the current language translates it.
#pragma once

#include <functional>
#include <memory>

#include "core/ui/widgets/list_view.h"
#include "document/ui/node_editor.h"
#include "targets/windows/win_nodes.h"

namespace ql {

class TSourceCode;

class TWinAcceleratorEditor : public TNodeEditor {
 public:
  explicit TWinAcceleratorEditor(QWidget* Parent = nullptr);
  ~TWinAcceleratorEditor() override;

  // Shows Table (not owned); the first entry is selected.
  void SetAccelerators(TWinAccelerators* Table);
  TWinAccelerators* GetAccelerators() const { return FAccelerators; }
  TMyListView& List() const { return *FList; }
  // The text of a cell as the list shows it.
  WideString CellText(int Column, const TWinAcceleratorItem& Item) const;

 protected:
  void resizeEvent(QResizeEvent* Event) override;

 private:
  void Detach();
  void ItemChanged(TWinAcceleratorItem& Item);
  void RowClicked();

  TWinAccelerators* FAccelerators = nullptr;
  bool FUpdating = true;  // on while a click moves the document to the entry's row
  TAsciiKeys FAsciiKeys;
  TVirtualKeys FVirtualKeys;
  TMyListView* FList;  // child
};

// Start-up: the node editors of the Windows targets join the editor factories.
void RegisterWindowsEditors();
// Their form and menu nodes' layout and menu editors (RegisterWindowsEditors calls it).
void RegisterWindowsFormEditors();
// Visual Basic code and module nodes show their code in the source editor that Make gives (the
// source-code targets' editor, which the start-up hands over).
using TVbSourceEditorMaker = std::function<TNodeEditor*(TNode& Node, void* Parent, const TSourceCode& Code)>;
void RegisterVbSourceEditors(TVbSourceEditorMaker Make);

}  // namespace ql
