// The dialogs behind the commands of a Delphi form node: picking a form node to go to, and the
// list of the form's components with the classes they are shown with.
#pragma once

#include <QDialog>

#include <vector>

#include "core/ql_string.h"

class QListWidget;
class QPushButton;
class QTreeWidget;

namespace ql {

class TNode;
class TVclFormNode;

// One node among several, listed by caption; a double click or OK takes the current one.
class TNodeChoiceDialog : public QDialog {
 public:
  TNodeChoiceDialog(const WideString& Caption, const std::vector<TNode*>& Choices, QWidget* Parent = nullptr);
  QListWidget& List() const { return *FList; }
  // The node taken; nullptr before OK or without a current entry.
  TNode* GetChosen() const;

 private:
  std::vector<TNode*> FChoices;  // not owned
  QListWidget* FList;            // child
};

// The components of a form, depth first: name, class in the form file, the class they are shown
// with and the form-file class's ancestors as the binary's class information gives them. "Map..."
// closes the list and leaves the class of the current entry to be mapped.
class TFormComponentsDialog : public QDialog {
 public:
  explicit TFormComponentsDialog(TVclFormNode& Node, QWidget* Parent = nullptr);
  QTreeWidget& Tree() const { return *FTree; }
  QPushButton& MapButton() const { return *FMapButton; }
  // The class chosen with "Map..."; empty when the list was closed otherwise.
  const AnsiString& GetClassToMap() const { return FClassToMap; }

 private:
  void MapCurrent();

  QTreeWidget* FTree;         // child
  QPushButton* FMapButton;    // child
  AnsiString FClassToMap;
};

// Start-up of the Windows editors: the form commands' dialogs; shut-down takes them away.
void RegisterVclFormCommands();
void UnregisterVclFormCommands();

}  // namespace ql
