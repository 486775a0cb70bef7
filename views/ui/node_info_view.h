// The "Node info" sheet of the information page: the node selected in the project tree with its
// caption as title and, for a custom node, its original name, caption, description and priority.
// It reads the document whenever it paints and keeps no copy.
#pragma once

#include <vector>

#include "views/ui/sheet_control.h"
#include "views/environment.h"

class QFontMetrics;
class QPaintEvent;

namespace ql {

class TDocument;

class TNodeInfoView : public TSheetControl {
 public:
  explicit TNodeInfoView(QWidget* Parent = nullptr);
  ~TNodeInfoView() override;

  TDocument* GetDocument() const { return FDocument; }
  void SetDocument(TDocument* Document) {
    FDocument = Document;
    update();
  }
  TNodeViewOptions Options{nvoShowOriginal, nvoShowCaption, nvoShowDescription};

  // One text at its place: the title (bold), a label or a value.
  struct TText {
    int X = 0, Y = 0;
    WideString Text;
    bool Bold = false;
  };
  // What the sheet draws for the selected node; nothing without a selection.
  std::vector<TText> Layout(const QFontMetrics& Normal, const QFontMetrics& Bold) const;

  void FillPopupMenu(TQlPopupMenu& Menu) override;

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  TDocument* FDocument = nullptr;  // not owned
};

}  // namespace ql
