// The common ground of the XML and source editors: a scrolling, read-only view of a target's
// content in which every localizable value is a hot spot. The spots of the last painting are
// kept; a left click on one goes to the subclass, the pointer turns into a hand above one.
#pragma once

#include <memory>
#include <vector>

#include "document/ui/node_editor.h"
#include "targets/xml-source-device/src_items.h"

class QPainter;

namespace ql {

class TLink;

// A rectangle of the editor's client area; subclasses say what it stands for.
class THotspot {
 public:
  THotspot(int ALeft, int ATop, int AWidth, int AHeight) : Left(ALeft), Top(ATop), Width(AWidth), Height(AHeight) {}
  virtual ~THotspot() = default;
  int Left, Top, Width, Height;
};

// A value: clicking selects its link's row.
class TLinkHotspot : public THotspot {
 public:
  TLinkHotspot(int ALeft, int ATop, int AWidth, int AHeight, TLink* ALink)
      : THotspot(ALeft, ATop, AWidth, AHeight), Link(ALink) {}
  TLink* Link;  // not owned
};

// Owned, in insertion order.
class THotspots {
 public:
  void Clear() { FItems.clear(); }
  THotspot* Add(std::unique_ptr<THotspot> Hotspot);
  // The first spot whose rectangle, edges included, holds the point; nullptr for none.
  THotspot* FindAt(int X, int Y) const;
  int Count() const { return static_cast<int>(FItems.size()); }
  THotspot* Get(int Index) const { return FItems.at(static_cast<size_t>(Index)).get(); }

 private:
  std::vector<std::unique_ptr<THotspot>> FItems;
};

// Line breaks of a text as the editors draw them: CR LF, LF CR, a lone CR and a lone LF count
// once each.
int CountLineBreaks(WideStringView Text);

// Brush colour, font colour and boldness of a run of text.
struct THotspotTextStyle {
  TColor Brush;
  TColor FontColor;
  bool Bold;
};

class THotspotEditor : public TNodeEditor, public IItemEditor {
 public:
  explicit THotspotEditor(QWidget* Parent = nullptr);
  ~THotspotEditor() override;

  THotspots& Hotspots() { return FHotspots; }
  int TextWidth(WideStringView Text) const;
  int LineHeight() const;
  TParentItem* GetCurrentItem() const { return FCurrentItem; }
  void SetCurrentItem(TParentItem* Item);
  // The grid's current row as this editor last heard of it.
  TRow* GetGridRow() const { return FCurrentRow; }
  // Scrolls so that Y stands at least three lines inside the client area.
  void ScrollIntoView(int Y);
  void SetHandCursor(bool On);
  int GetMaxWidth() const { return FMaxWidth; }
  int GetContentHeight() const { return FContentHeight; }

  // Scroll metrics in pixels.
  int32_t GetHorzRange() const override { return FMaxWidth; }
  int32_t GetVertRange() const override { return FContentHeight; }
  int32_t GetHorzLineSize() const override { return LineHeight(); }
  int32_t GetVertLineSize() const override { return LineHeight(); }
  int32_t GetHorzPageSize() const override { return ClientWidth() * 9 / 10; }
  int32_t GetVertPageSize() const override { return ClientHeight() * 9 / 10; }

  // IItemEditor.
  void ItemsChanged() override {}
  void ItemRowChanged(TParentItem& Item, TRow* Row) override;
  void ItemFreed(TParentItem& Item) override;

 protected:
  virtual void HotspotClicked(THotspot& Hotspot) = 0;
  // Draws the visible content and adds a hot spot for every value drawn.
  virtual void PaintContent(QPainter& Canvas) = 0;
  // The content item that shows Row; nullptr for none.
  virtual TParentItem* ItemOfRow(TParentItem& Item, TRow* Row) { (void)Row; return &Item; }
  // Draws one run of text (no line breaks) with its top-left corner at X, Y; answers its width.
  int DrawRun(QPainter& Canvas, int X, int Y, WideStringView Text, const THotspotTextStyle& Style) const;
  // A link's row goes to the grid (while the editor tracks its selection).
  void SelectRow(TLink* Link);
  // The widest line drawn; the scroll bars follow a change.
  void SetMaxWidth(int Value);
  void SetContentHeight(int Value);
  // Takes the grid's current row, when there is a grid.
  void ReadCurrentRow();

  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;

  TRow* FCurrentRow = nullptr;  // not owned

 private:
  THotspots FHotspots;
  int FMaxWidth = 0;
  int FContentHeight = 0;
  TParentItem* FCurrentItem = nullptr;  // not owned
};

}  // namespace ql
