// The XML editor: an XML target's item tree as indented markup. Tags expand and collapse; every
// localizable value is a hot spot for its row; the value of the grid's current row is shown
// highlighted.
#pragma once

#include <vector>

#include "targets/xml-source-device/ui/hotspot_editor.h"

namespace ql {

class TXmlItem;
class TXmlTag;

// The expander of a tag: clicking toggles the tag.
class TTagHotspot : public THotspot {
 public:
  TTagHotspot(int ALeft, int ATop, int AWidth, int AHeight, TXmlTag* ATag)
      : THotspot(ALeft, ATop, AWidth, AHeight), Tag(ATag) {}
  TXmlTag* Tag;  // not owned
};

class TXmlEditor : public THotspotEditor {
 public:
  // A start or end line of a tag at Y (content pixels).
  struct TLine {
    TXmlTag* Tag;
    int Y;
    int Depth;
    bool End;
  };

  explicit TXmlEditor(QWidget* Parent = nullptr);
  ~TXmlEditor() override;

  // Shows Tag's tree (not owned).
  void SetRoot(TXmlTag* Tag);
  TXmlTag* GetRoot() const { return FRoot; }
  const std::vector<TLine>& Lines() const { return FLines; }

  void ItemsChanged() override;
  void ItemFreed(TParentItem& Item) override;

 protected:
  void HotspotClicked(THotspot& Hotspot) override;
  void PaintContent(QPainter& Canvas) override;
  TParentItem* ItemOfRow(TParentItem& Item, TRow* Row) override;

 private:
  void Detach();
  void BuildLines();
  void AddLines(TXmlTag& Tag, int Depth, int& Y);
  // The height of a tag's start line with its value.
  int StartHeight(const TXmlTag& Tag) const;
  void DrawStart(QPainter& Canvas, const TLine& Line, int X, int Y, int& MaxX);
  // Draws an item's value from X on the line at Y; answers the x after it.
  int DrawValue(QPainter& Canvas, TXmlItem& Item, int X, int Y, int Left, bool InAttribute);
  int Text(QPainter& Canvas, int X, int Y, WideStringView Text, int Style);

  TXmlTag* FRoot = nullptr;  // not owned
  std::vector<TLine> FLines;
  bool FDirty = false;  // an item went: the lines are rebuilt before the next painting
};

}  // namespace ql
