// What the document asks of the editor views and of the translation-memory layer beyond
// core/view_hooks.h, and the bookmark that keeps the tree and grid position across a scan or
// build. Everything here is optional: with no view attached and no service installed (the
// converter, the tests) the document's calls do nothing.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "core/ql_string.h"
#include "core/view_hooks.h"
#include "document/document_types.h"

namespace ql {

// The node tree of the document view.
class INodeTreeView {
 public:
  virtual ~INodeTreeView() = default;
  virtual TNode* GetSelectedNode() const = 0;
  // Selects Node; nullptr clears the selection.
  virtual void SelectNode(TNode* Node) = 0;
  // The names of the nodes from the document down to the selected node.
  virtual std::vector<WideString> GetSelectionPath() const = 0;
  // Selects the deepest node still found along Path, starting below the document (the document
  // itself when not even the first name is found).
  virtual void SelectPath(const std::vector<WideString>& Path) = 0;
  virtual void Repaint() = 0;
  // Node's row alone, where it shows.
  virtual void RepaintNode(const TNode& /*Node*/) { Repaint(); }
  // Recomputes the content width and the scroll bars.
  virtual void UpdateContentWidth() = 0;
  virtual void SetEnabled(bool Value) = 0;
};

// What a document view offers besides IDocumentView; a view implements both.
class IDocumentViewEx {
 public:
  virtual ~IDocumentViewEx() = default;
  virtual INodeTreeView* GetNodeTreeView() = 0;
  // The whole view repaints.
  virtual void Repaint() = 0;
  // What shows whether the document is busy repaints (the default: the whole view).
  virtual void RepaintState() { Repaint(); }
  // The grid accepts input (the tree's switch is INodeTreeView::SetEnabled).
  virtual void SetGridEnabled(bool Value) = 0;
  // An information box with one OK button.
  virtual void ShowInformation(WideStringView Text) = 0;
};

// The saved tree and grid position.
class TDocumentBookmark {
 public:
  void Clear();
  std::vector<WideString> Path;  // node names from the document down to the selected node
  int32_t Column = 0;            // the grid's current column
  int32_t Row = 0;               // the grid's current row index
  WideString Context;            // the current row's context relative to the grid's node
};

// A batch of rows translated from the active translation memory into one language: the memory
// is opened and the run started when the batch is made, and the run ends with it.
class ITmRowBatch {
 public:
  virtual ~ITmRowBatch() = default;
  virtual void TranslateRow(TRow& Row) = 0;
};

// The translation-memory and database layer's part in the document's life.
struct TDocumentServices {
  // The database layer's working folder follows the project file's folder. The process's
  // current folder is never changed: relative paths are resolved against the project's folder.
  std::function<void(const AnsiString& Folder)> SetWorkingFolder;
  // Stores the project's translations in the active memory (the save modes prompt and
  // automatic of the memory settings).
  std::function<void(TDocument& Document)> SaveToTranslationMemory;
  // The batch for RowCount rows into the language of LanguageIndex; raises the memory's error
  // (or that none is set up) when no memory can be opened.
  std::function<std::unique_ptr<ITmRowBatch>(TDocument& Document, int RowCount, int LanguageIndex)> BeginTmRowBatch;
  // The translation column's memory and machine commands for one project language (-1: every
  // one); the number of translations made. The memory command raises when no memory is set up.
  std::function<int(TDocument& Document, int LanguageIndex)> TranslateUsingMemory;
  std::function<int(TDocument& Document, int LanguageIndex)> TranslateUsingMachineTranslation;
  // Some enabled machine translator serves the pair of the active target's native language and
  // the language.
  std::function<bool(TDocument& Document, const TLanguage& Language)> CanTranslateWithMachine;
  // The document's printer, made by the user interface's print support.
  std::function<std::shared_ptr<TMyPrinter>(TDocument& Document)> CreatePrinter;
};

TDocumentServices& DocumentServices();
void ResetDocumentServices();

}  // namespace ql
