// The source editor: a source file as it will be written in the current language, code as it
// is and every string as its localized literal, each string a hot spot for its row.
#pragma once

#include "targets/xml-source-device/ui/hotspot_editor.h"

namespace ql {

class TSourceCode;
class TSourceItem;
class TStringLink;

class TSourceHotspot : public TLinkHotspot {
 public:
  using TLinkHotspot::TLinkHotspot;
};

class TSourceEditor : public THotspotEditor {
 public:
  explicit TSourceEditor(QWidget* Parent = nullptr);
  ~TSourceEditor() override;

  // Shows Root's pieces; Code quotes the literals. Neither is owned.
  void SetItem(TSourceItem* Root, const TSourceCode* Code);
  TSourceItem* GetItem() const { return FRoot; }
  int GetCharWidth() const { return FCharWidth; }
  // The pieces the last painting drew.
  int DrawnPieceCount() const { return FDrawnPieces; }
  // A piece as it is drawn: the code, or the quoted literal of its localized text.
  WideString PieceText(const TSourceItem& Piece) const;

  void ItemFreed(TParentItem& Item) override;

 protected:
  void HotspotClicked(THotspot& Hotspot) override;
  void PaintContent(QPainter& Canvas) override;
  TParentItem* ItemOfRow(TParentItem& Item, TRow* Row) override;

 private:
  void Detach();

  TSourceItem* FRoot = nullptr;          // not owned
  const TSourceCode* FCode = nullptr;  // not owned
  int FCharWidth = 0;
  int FDrawnPieces = 0;
};

}  // namespace ql
