/*
 * Shows a document's nodes as a scrolling tree, one row per visible node, with the document itself
 * as row 0. Rows are not stored: WalkVisible goes through the visible nodes in order whenever a
 * row, a count or a width is needed, and PaintNode recurses in the same order. Mouse and keyboard
 * handlers work out a node and pass it to Select, which opens its ancestors, finds its row and
 * informs the nodes and the document. FSelected and FSelectedRow must agree, so a change in the
 * visible rows has to be followed by UpdateContentWidth.
 */
#include "document/ui/node_tree.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>

#include <algorithm>

#include "core/ui/canvas_utils.h"
#include "core/ui/font_metrics.h"
#include "core/ui/picture_images.h"
#include "core/ui/widgets/menu_controls.h"
#include "document/document.h"
#include "document/nodes.h"

namespace ql {

namespace {

// Every second pixel, starting with the first, in grey.
void DottedVLine(QPainter& Canvas, int X, int Y, int Length) {
  // Starting at even coordinates, the dots of neighbouring rows join into one even pattern;
  // PaintNode rounds its positions for this.
  for (int I = 0; I < Length; I += 2) Canvas.drawPoint(X, Y + I);
}

void DottedHLine(QPainter& Canvas, int X, int Y, int Length) {
  for (int I = 0; I < Length; I += 2) Canvas.drawPoint(X + I, Y);
}

bool HasChildren(const TNode& Node) { return Node.GetNodeCount() > 0; }

TNode* PrevSibling(const TNode& Node) {
  const TNode* Parent = Node.GetParent();
  const int Index = Node.GetIndex();
  // A node without a parent has no siblings, and an index outside the parent's range gives null
  // rather than a wrong neighbour.
  return Parent && Index > 0 && Index <= Parent->GetNodeCount() ? Parent->GetNode(Index - 1) : nullptr;
}

TNode* NextSibling(const TNode& Node) {
  const TNode* Parent = Node.GetParent();
  const int Index = Node.GetIndex();
  return Parent && Index >= 0 && Index + 1 < Parent->GetNodeCount() ? Parent->GetNode(Index + 1) : nullptr;
}

TNode* LastNode(const TNode& Node) { return HasChildren(Node) ? Node.GetNode(Node.GetNodeCount() - 1) : nullptr; }

// Visits the visible nodes in pre-order until Visit answers false.
template <class F>
bool WalkVisible(TNode& Node, F&& Visit) {
  if (!Visit(Node)) return false;
  // A node without a parent counts as open whatever its expanded flag says. NextVisibleNode and
  // PaintNode repeat this rule and must change together with it, or rows, keys and painting drift
  // apart.
  if (Node.GetExpanded() || !Node.GetParent())
    for (int I = 0; I < Node.GetNodeCount(); ++I)
      if (!WalkVisible(*Node.GetNode(I), Visit)) return false;
  return true;
}

}  // namespace

TNodeTree::TNodeTree(QWidget* Parent) : TMyScrollControl(Parent) {
  SetColor(clWhite);
  SetScrollBars(TScrollBarStyle::ssBoth);
  resize(121, 97);
}

// The shown menu points into the entries FPopupMenu owns. The body runs before the members are
// destroyed, so the menu goes first.
TNodeTree::~TNodeTree() { delete FShownMenu; }

void TNodeTree::SetDocument(TDocument* Document) {
  if (FDocument == Document) return;
  // The old selection is forgotten without a Deactivate call, so the old document's nodes are not
  // touched here. The width is computed last because it walks the new document.
  FSelected = nullptr;
  FSelectedRow = 0;
  FDocument = Document;
  ResetScrollPosition();
  UpdateContentWidth();
}

void TNodeTree::SetShowImages(bool Value) {
  if (FShowImages == Value) return;
  FShowImages = Value;
  update();
}

int TNodeTree::GetRowHeight() const {
  int Height = const_cast<TNodeTree*>(this)->GetFontHeight() + 4;
  // An even height keeps the two-pixel dot pattern unbroken from row to row: a font height of 13
  // gives 17, then 18. The picture height is applied after the rounding and is taken as it is.
  if (Height % 2) ++Height;
  if (FShowImages && Height < ImageHeight) Height = ImageHeight;
  return Height;
}

int32_t TNodeTree::GetVertPageSize() const {
  const int Height = GetRowHeight();
  // Whole rows alone count: a client height of 100 with rows of 18 gives 5.
  return Height > 0 ? ClientHeight() / Height : 0;
}

int TNodeTree::GetLevel(const TNode& Node) {
  int Level = 0;
  for (const TNode* P = Node.GetParent(); P; P = P->GetParent()) ++Level;
  return Level;
}

int TNodeTree::GetCaptionRight(const TNode& Node) const {
  const QFontMetrics Metrics(font());
  return GetCaptionLeft(Node) + Metrics.horizontalAdvance(ToQString(GetTreeCaption(Node))) + 10;
}

WideString TNodeTree::GetTreeCaption(const TNode& Node) const {
  WideString Caption = Node.GetCaption();
  // Without AutoSize the full caption is used and the tree scrolls sideways; with it the caption
  // is shortened to the room left after the indent, the box and a margin of 8 pixels.
  if (!AutoSize) return Caption;
  const QFontMetrics Metrics(font());
  const int Room = ClientWidth() - GetIndent(Node) - IndentWidth - 8;
  if (Room < Metrics.horizontalAdvance(ToQString(Caption))) Caption = ShortenCaption(Metrics, Caption, Room);
  return Caption;
}

// Puts three dots in the middle and drops up to one character on either side in each pass until
// the text fits: "abcdefghij" becomes "ab...gij", "a...gj", "...g" and at last "...". Texts of
// three characters or fewer stay whole, so the result can still be wider than Room.
WideString TNodeTree::ShortenCaption(const QFontMetrics& Metrics, const WideString& Text, int Room) {
  WideString R = Text;
  // Positions count from 1, as the steps are described.
  int I = static_cast<int>(Text.size()) / 2;
  const auto Width = [&] { return Metrics.horizontalAdvance(ToQString(R)); };
  while (R.size() > 3 && I > 1 && Width() > Room) {
    for (int P = I - 1; P <= I + 1; ++P)
      if (P >= 1 && P <= static_cast<int>(R.size())) R[static_cast<size_t>(P - 1)] = u'.';
    if (I - 2 >= 1 && I - 2 <= static_cast<int>(R.size())) R.erase(static_cast<size_t>(I - 3), 1);
    if (I + 2 <= static_cast<int>(R.size())) R.erase(static_cast<size_t>(I + 1), 1);
    --I;
  }
  return R;
}

TNode* TNodeTree::PrevVisibleNode(TNode* Node) {
  TNode* Prev = PrevSibling(*Node);
  // Without an earlier sibling the row above is the parent; otherwise it is the last visible
  // descendant of that sibling. The root answers itself, so callers can step repeatedly without a
  // null check.
  if (!Prev) return Node->GetParent() ? Node->GetParent() : Node;
  while (Prev->GetExpanded() && HasChildren(*Prev)) Prev = LastNode(*Prev);
  return Prev;
}

TNode* TNodeTree::NextVisibleNode(TNode* Node) {
  if ((Node->GetExpanded() || !Node->GetParent()) && HasChildren(*Node)) return Node->GetNode(0);
  // Climbs until some ancestor has a next sibling. On the last visible row there is none, and the
  // node itself is returned.
  for (TNode* N = Node; N; N = N->GetParent())
    if (TNode* Next = NextSibling(*N)) return Next;
  return Node;
}

void TNodeTree::MakeVisible(TNode& Node) {
  std::vector<TNode*> Ancestors;
  for (TNode* P = Node.GetParent(); P; P = P->GetParent()) Ancestors.push_back(P);
  // Opens from the root downwards. Node's own expanded state is left as it is.
  for (auto It = Ancestors.rbegin(); It != Ancestors.rend(); ++It) (*It)->SetExpanded(true);
}

int TNodeTree::GetVisibleCount() const {
  if (!FDocument) return 0;
  int Count = 0;
  WalkVisible(*FDocument, [&](TNode&) {
    ++Count;
    return true;
  });
  return Count;
}

TNode* TNodeTree::NodeAtRow(int Row) const {
  if (!FDocument || Row < 0) return nullptr;
  TNode* Found = nullptr;
  int Index = 0;
  WalkVisible(*FDocument, [&](TNode& Node) {
    // Row 0 is the document. The walk stops at the match, and a row past the end leaves Found
    // null.
    if (Index++ == Row) Found = &Node;
    return !Found;
  });
  return Found;
}

int TNodeTree::RowOf(const TNode* Node) const {
  if (!FDocument || !Node) return -1;
  int Row = -1, Index = 0;
  WalkVisible(*FDocument, [&](TNode& N) {
    // A node under a collapsed ancestor is not visited and gives -1, as does one from another
    // document.
    if (&N == Node) Row = Index;
    ++Index;
    return Row < 0;
  });
  return Row;
}

void TNodeTree::Select(TNode* Node) {
  if (Node == FSelected) return;
  // The old node is deactivated while FSelected still points to it, and the new one is activated
  // after the fields are set.
  if (FSelected) FSelected->Deactivate();
  FSelected = nullptr;
  FSelectedRow = 0;
  if (Node && FDocument) {
    MakeVisible(*Node);
    // The row is looked up after MakeVisible, since opening ancestors shifts rows. A node not
    // found in this document leaves nothing selected.
    const int Row = RowOf(Node);
    if (Row >= 0) {
      FSelected = Node;
      FSelectedRow = Row;
    }
  }
  if (FSelected) FSelected->Activate();
  UpdateContentWidth();
  // Scrolling comes after UpdateContentWidth so that it works with scroll bars already fitted to
  // the newly opened rows.
  ScrollToCurrentRow();
  update();
  if (FDocument) FDocument->NodeSelected();
}

TNode* TNodeTree::NodeAt(int X, int Y, bool Toggle) {
  const int Height = GetRowHeight();
  if (Height <= 0 || Y < 0) return nullptr;
  TNode* Node = NodeAtRow(Y / Height + GetTopRow());
  if (!Node) return nullptr;
  // Tree coordinates: the document's own expand box lies left of the client area.
  const int TX = X + GetLeftCol() + 18;
  const int Indent = GetIndent(*Node);
  // A click on the expand box changes the node's state and answers null, so mousePressEvent does
  // not move the selection.
  if (Toggle && Indent < TX && TX < Indent + IndentWidth) {
    Node->SetExpanded(!Node->GetExpanded());
    update();
    return nullptr;
  }
  const bool OnCaption = GetCaptionLeft(*Node) < TX && TX < GetCaptionRight(*Node) + 18;
  // With AutoExpand, one press on the caption of a collapsed node opens it and also returns it for
  // selection.
  if (Toggle && AutoExpand && !Node->GetExpanded() && HasChildren(*Node) && OnCaption) {
    Node->SetExpanded(true);
    update();
    return Node;
  }
  return OnCaption ? Node : nullptr;
}

std::vector<WideString> TNodeTree::GetSelectionPath() const {
  std::vector<WideString> Path;
  for (const TNode* N = FSelected; N; N = N->GetParent()) Path.insert(Path.begin(), N->GetNameField());
  return Path;
}

void TNodeTree::SelectPath(const std::vector<WideString>& Path) {
  if (Path.empty() || !FDocument) return;
  TNode* Node = FDocument;
  // Entry 0 is the document, as GetSelectionPath writes it, so the search starts at 1. If a name
  // is not found, the deepest node reached so far is selected.
  for (size_t I = 1; I < Path.size(); ++I) {
    TNode* Child = Node->FindNode(Path[I], nullptr, false);
    if (!Child) break;
    Node = Child;
  }
  // Select returns early when Node is already selected, so its ancestors are opened here as well.
  MakeVisible(*Node);
  Select(Node);
}

void TNodeTree::UpdateContentWidth() {
  FContentWidth = 0;
  if (FDocument) {
    WalkVisible(*FDocument, [&](TNode& Node) {
      FContentWidth = std::max(FContentWidth, GetWidth(Node));
      return true;
    });
    // A collapse may have moved the selected node's row (or hidden it).
    const int Row = RowOf(FSelected);
    // A selected node that is now hidden has no row; the last known one is kept as the position.
    if (Row >= 0) FSelectedRow = Row;
  }
  UpdateScrollBars();
  update();
}

void TNodeTree::PopupMenuAt(int X, int Y) {
  // The shown menu points into the model's entries: both go before the next pair is made.
  delete FShownMenu;
  FShownMenu = nullptr;
  FPopupMenu = std::make_unique<TQlPopupMenu>();
  TNode* Node = NodeAtPoint(X, Y);
  if (Node) Node->FillPopupMenu(*FPopupMenu);
  // Below another node the document adds only its own commands: the node's commands (status,
  // priority, expanding) are that node's, not the whole project's.
  if (FDocument && Node != FDocument) FDocument->FillDocumentCommands(*FPopupMenu);
  // Derived trees add their entries through this hook, after those of the node and the document.
  // If the menu is still empty, nothing pops up.
  FillPopupMenu(*FPopupMenu);
  if (!FPopupMenu->Items().Count()) return;
  FShownMenu = PopupAt(*FPopupMenu, this, X, Y);
}

void TNodeTree::FillPopupMenu(TQlPopupMenu& /*Menu*/) {}

// ---- painting

void TNodeTree::RepaintNode(const TNode& Node) {
  // A node hidden under a collapsed ancestor has no row to repaint.
  const int Row = RowOf(&Node);
  if (Row < 0) return;
  const QRect Client = ClientRect();
  const int Height = GetRowHeight();
  update(QRect(Client.left(), Client.top() + (Row - GetTopRow()) * Height, Client.width(), Height).intersected(Client));
}

void TNodeTree::paintEvent(QPaintEvent* Event) {
  QPainter Canvas(this);
  Canvas.fillRect(rect(), ToQColor(GetColor()));
  if (FDocument) {
    const QRect Client = ClientRect();
    // Rows outside the update are not drawn (one node's caption repaints that row alone).
    FPaintTop = Event->rect().top() - Client.top();
    FPaintBottom = Event->rect().bottom() - Client.top();
    Canvas.setClipRect(Client);
    Canvas.translate(Client.topLeft());
    Canvas.setFont(font());
    const int Height = GetRowHeight();
    // The first row starts above the client area when scrolled: top row 3 with rows of 18 gives
    // -54. PaintNode takes Y by reference and moves it on row by row.
    int Y = -GetTopRow() * Height;
    PaintNode(Canvas, *FDocument, -GetLeftCol() - 18, Y, Height);
    Canvas.resetTransform();
    Canvas.setClipping(false);
  }
  PaintBorder(Canvas);
}

void TNodeTree::PaintNode(QPainter& Canvas, const TNode& Node, int OriginX, int& Y, int H) {
  const int Indent = GetIndent(Node);
  const int X0 = OriginX + 9;
  // M is the row of the horizontal line and BT the top of the box, both kept on even offsets so
  // the dots meet. With H = 18 and Y = 0, M is 10 and BT is 6, so the sign at BT + 4 lies on row
  // 10 too.
  int M = Y + H / 2 + 1;
  if (M % 2) --M;
  int Offset = (H - 9) / 2 + 1;
  if (Offset % 2) ++Offset;
  const int BT = Y + Offset;
  const int BL = OriginX + Indent + 5, BR = BL + 9, BB = BT + 9;
  // Equals BL + 4, the middle column of the box, so the vertical lines run into its centre.
  const int C = X0 + Indent;
  // Rows outside the update skip the drawing but still advance Y below, which keeps the later rows
  // in place.
  if (Y + H > std::max(0, FPaintTop) && Y <= std::min(ClientHeight(), FPaintBottom)) {
    Canvas.setPen(ToQColor(clGray));
    // An ancestor's line passes through this row when a later sibling of that ancestor is still to
    // come further down.
    for (const TNode* A = Node.GetParent(); A; A = A->GetParent())
      if (NextSibling(*A)) DottedVLine(Canvas, X0 + GetLevel(*A) * IndentWidth, Y, H);
    if (HasChildren(Node)) {
      if (GetLevel(Node) > 0 || PrevSibling(Node)) DottedVLine(Canvas, C, Y, BT - Y);
      Canvas.setPen(ToQColor(clGray));
      Canvas.setBrush(Qt::NoBrush);
      Canvas.drawRect(BL, BT, BR - BL - 1, BB - BT - 1);
      Canvas.setPen(isEnabled() ? QColor(Qt::black) : ToQColor(clBtnShadow));
      Canvas.drawLine(BL + 2, BT + 4, BL + 6, BT + 4);
      // The second stroke turns the minus into a plus. The root shows a minus even when its flag
      // says collapsed, as its children are shown anyway.
      if (!Node.GetExpanded() && Node.GetParent()) Canvas.drawLine(BL + 4, BT + 2, BL + 4, BT + 6);
      Canvas.setPen(ToQColor(clGray));
      if (NextSibling(Node)) DottedVLine(Canvas, C, BB + 1, Y + H - BB - 1);
      DottedHLine(Canvas, BR + 1, M, 3);
    } else {
      if (Node.GetParent() || PrevSibling(Node)) DottedVLine(Canvas, C, Y, H / 2 + 2);
      DottedHLine(Canvas, C + 2, M, 7);
      // The lower half of the line is drawn if a sibling follows; otherwise the line ends in a
      // corner at this node.
      if (NextSibling(Node)) DottedVLine(Canvas, C, M, H / 2);
    }
    PaintCaption(Canvas, Node, BR, Y, H);
  }
  Y += H;
  if (Node.GetExpanded() || !Node.GetParent())
    for (int I = 0; I < Node.GetNodeCount(); ++I) {
      // Y stays past the bottom after this return, so the loops of the calling levels stop as
      // well.
      if (Y > ClientHeight()) {
        // Rows below the client area only advance Y; no need to visit them.
        return;
      }
      PaintNode(Canvas, *Node.GetNode(I), OriginX, Y, H);
    }
}

QImage TNodeTree::NodeImage(const AnsiString& Name) const {
  // A provider that is set has the final word: there is no fallback to the named pictures when it
  // returns an empty image.
  return ImageProvider ? ImageProvider(Name) : NamedPictureImage(Name);
}

void TNodeTree::PaintCaption(QPainter& Canvas, const TNode& Node, int BR, int Y, int H) {
  QFont Font = font();
  TColor Color = isEnabled() && Node.GetEnabled() ? static_cast<TColor>(Node.GetTextColor()) : clBtnShadow;
  // The status comes after the enabled check, so a new or unused node keeps its status colour even
  // when disabled.
  switch (Node.GetStatus()) {
    case rsNew:
      Color = RGB(96, 96, 0);
      Font.setBold(true);
      break;
    case rsUnused:
      Color = RGB(0, 0, 96);
      Font.setBold(true);
      break;
    default:
      Font.setBold(false);
      break;
  }
  Canvas.setFont(Font);
  const WideString Caption = GetTreeCaption(Node);
  const QFontMetrics Metrics(Font);
  const int W = Metrics.horizontalAdvance(ToQString(Caption));
  const int TextH = Metrics.height();
  QImage Image;
  if (FShowImages) Image = NodeImage(Node.GetImage());
  const int IW = Image.isNull() ? 0 : Image.width();
  if (IW > 0) {
    // A disabled node's picture in the embossed look, on the window colour.
    if (!Node.GetEnabled()) Image = CreateDisabledGlyph(Image, clWindow);
    Canvas.drawImage(BR + 7, Y + (H - IW) / 2, Image);
  }
  // The picture starts 7 pixels after the box, which leaves 5 before the text: a 16 pixel picture
  // puts the caption at BR + 28.
  const int TX = BR + 12 + IW;
  const int TY = Y + (H - TextH) / 2 + 2;
  const bool Focused = hasFocus();
  const bool Selected = &Node == FSelected;
  if (Selected) {
    DrawSelectionRect(Canvas, TX - 2, TY - 2, W + 4, TextH + 4, Focused, HideSelection);
    // The colour is read back from the canvas after DrawSelectionRect has run. With HideSelection
    // and no focus, the node keeps its own colour.
    if (Focused || !HideSelection) Color = CanvasFontColor(Canvas);
  }
  Canvas.setPen(ToQColor(Color));
  Canvas.drawText(QRect(TX, TY, W, TextH), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, ToQString(Caption));
  const char* Mark = Node.GetPriority() == tpLow ? "LowPriority" : Node.GetPriority() == tpHigh ? "HighPriority" : nullptr;
  if (Mark) {
    const QImage Priority = NodeImage(Mark);
    if (!Priority.isNull()) Canvas.drawImage(TX + W + 2, Y + (H - IW) / 2, Priority);
  }
  if (Selected && Focused) DrawFocusRectangle(Canvas, TX - 2, TY - 2, W + 4, TextH + 4);
  Canvas.setFont(font());
}

// ---- input

void TNodeTree::mousePressEvent(QMouseEvent* Event) {
  TMyScrollControl::mousePressEvent(Event);
  // The right button selects too, so the menu opened on release belongs to the node under the
  // pointer.
  if (Event->button() != Qt::LeftButton && Event->button() != Qt::RightButton) return;
  const QPoint P = Event->position().toPoint() - ClientRect().topLeft();
  if (TNode* Node = NodeAt(P.x(), P.y(), true)) Select(Node);
}

void TNodeTree::mouseDoubleClickEvent(QMouseEvent* Event) {
  if (Event->button() != Qt::LeftButton) return;
  const QPoint P = Event->position().toPoint() - ClientRect().topLeft();
  // Toggle is false, so NodeAt just finds the node and the expanded state is flipped once, below.
  if (TNode* Node = NodeAt(P.x(), P.y(), false)) {
    Select(Node);
    Node->SetExpanded(!Node->GetExpanded());
    update();
  }
}

void TNodeTree::mouseReleaseEvent(QMouseEvent* Event) {
  TMyScrollControl::mouseReleaseEvent(Event);
  if (Event->button() != Qt::RightButton) return;
  const QPoint P = Event->position().toPoint() - ClientRect().topLeft();
  PopupMenuAt(P.x(), P.y());
}

void TNodeTree::keyPressEvent(QKeyEvent* Event) {
  if (!FSelected || !FDocument) {
    TMyScrollControl::keyPressEvent(Event);
    return;
  }
  TNode* Node = FSelected;
  TNode* Target = Node;
  switch (Event->key()) {
    case Qt::Key_Up: Target = PrevVisibleNode(Node); break;
    case Qt::Key_Down: Target = NextVisibleNode(Node); break;
    case Qt::Key_PageUp:
      // PrevVisibleNode stops at the root by returning it, so a page longer than the rows above
      // ends there.
      for (int I = 0; I < GetPageUpSize(FSelectedRow) - 1; ++I) Target = PrevVisibleNode(Target);
      break;
    case Qt::Key_PageDown:
      for (int I = 0; I < GetPageDownSize(FSelectedRow) - 1; ++I) Target = NextVisibleNode(Target);
      break;
    case Qt::Key_Home: Target = FDocument; break;
    case Qt::Key_End:
      Target = LastNode(*FDocument);
      while (Target && Target->GetExpanded() && HasChildren(*Target)) Target = LastNode(*Target);
      break;
    case Qt::Key_Left:
      // Left closes an open node first; on a closed one it moves to the parent.
      if (Node->GetParent() && Node->GetExpanded()) Node->SetExpanded(false);
      else if (GetLevel(*Node) >= 1) Target = Node->GetParent();
      break;
    case Qt::Key_Right:
      if (!HasChildren(*Node)) break;
      // Right on an open node enters its first child; on a closed one it opens the node and the
      // selection stays.
      if (Node->GetExpanded() || !Node->GetParent()) Target = Node->GetNode(0);
      else Node->SetExpanded(true);
      break;
    default:
      // Text typed with Ctrl or Alt goes to the base class, so shortcuts do not start a search.
      // KeyboardSearch selects by itself, hence the return past Select.
      if (const QString Text = Event->text(); !Text.isEmpty() && Text[0].isPrint() &&
                                              !(Event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        KeyboardSearch(Text);
        return;
      }
      TMyScrollControl::keyPressEvent(Event);
      return;
  }
  Select(Target);
}

void TNodeTree::KeyboardSearch(const QString& Text) {
  if (!FDocument || Text.isEmpty()) return;
  // After a pause as long as the platform's keyboard interval, the typed text starts afresh.
  if (!FSearchTyped.isValid() || FSearchTyped.elapsed() >= QApplication::keyboardInputInterval()) FSearch.clear();
  FSearchTyped.start();
  FSearch += Text;
  // "bbb" steps through the nodes that start with "b"; "bin" narrows the search from where it is.
  bool Repeated = true;
  for (const QChar Char : FSearch) Repeated = Repeated && Char.toCaseFolded() == FSearch[0].toCaseFolded();
  const QString Key = Repeated ? FSearch.left(1) : FSearch;
  const bool StepOn = Repeated;
  std::vector<TNode*> Shown;
  WalkVisible(*FDocument, [&](TNode& Node) {
    Shown.push_back(&Node);
    return true;
  });
  const int Count = static_cast<int>(Shown.size());
  int From = 0;
  // With rows Doc, bar, bin, box and bar selected, "b" starts after bar and finds bin; a following
  // "i" makes "bi", which starts at bin and stays there, while a second "b" goes on to box.
  // Without a selection the search starts at row 0.
  for (int I = 0; I < Count; ++I)
    if (Shown[static_cast<size_t>(I)] == FSelected) From = StepOn ? I + 1 : I;
  for (int I = 0; I < Count; ++I) {
    // The modulo wraps past the last row and also covers From being equal to Count, when the last
    // row is selected.
    TNode* Node = Shown[static_cast<size_t>((From + I) % Count)];
    if (ToQString(Node->GetCaption()).startsWith(Key, Qt::CaseInsensitive)) {
      Select(Node);
      return;
    }
  }
}

void TNodeTree::resizeEvent(QResizeEvent* Event) {
  TMyScrollControl::resizeEvent(Event);
  // With AutoSize the captions are cut to the client width, so a new size changes the widths.
  UpdateContentWidth();
}

void TNodeTree::showEvent(QShowEvent* Event) {
  TMyScrollControl::showEvent(Event);
  UpdateContentWidth();
}

}  // namespace ql
