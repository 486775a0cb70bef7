/*
 * Draws a tree of XML tags as indented, collapsible markup with clickable values. A pass over the
 * tags turns the expanded part of the tree into a flat list of lines with vertical positions, and
 * painting then walks only the lines in view. The heights reserved in the first pass must agree
 * with what the drawing code puts out, or lines overlap. Painting also registers the hotspots that
 * clicks later arrive through. The lines hold bare tag pointers, so they are dropped whenever the
 * root changes or an item is freed.
 */
#include "targets/xml-source-device/ui/xml_editor.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

#include "core/pictures.h"
#include "core/str_utils.h"
#include "document/document.h"
#include "document/languages.h"
#include "document/links.h"
#include "document/rows.h"
#include "document/typed_links.h"
#include "targets/xml-source-device/xml_items.h"

namespace ql {

// From core/ui/text_renderer.h, whose alignment constants collide with the forms' TAlignment
// that this library's headers bring in.
void DrawRowStatusMark(QPainter& Canvas, int X, int Y, TRowStatus Status);

namespace {

constexpr THotspotTextStyle XmlStyles[] = {
    {clWhite, clRed, false},                          // 0 expander
    {clWhite, clBlue, false},                         // 1 markup characters and spaces
    {clWhite, TColor(153), false},                    // 2 tag and attribute names (dark red)
    {clWhite, clBlack, true},                         // 3 a localizable value
    {clHighlight, clHighlightText, true},             // 4 the value of the grid's current row
    {clWhite, clGray, false},                         // 5 plain text
};
// Pixels per tree level, and also the offset of pictures and listed values from their tag's left
// edge.
constexpr int Indent = 12;

// Tabs and line breaks, with the white space after them, become one space.
WideString CollapseWhite(WideStringView Text) {
  WideString Out;
  for (size_t I = 0; I < Text.size(); ++I) {
    const WideChar C = Text[I];
    if (C != u'\t' && C != u'\r' && C != u'\n') {
      Out += C;
      continue;
    }
    while (I + 1 < Text.size() && (Text[I + 1] == u' ' || Text[I + 1] == u'\t' || Text[I + 1] == u'\r' || Text[I + 1] == u'\n')) ++I;
    // Spaces before a break are kept, and so are runs of plain spaces: "a\r\n\t b" becomes "a b",
    // but "a \nb" keeps two spaces.
    Out += u' ';
  }
  return Out;
}

bool IsTextTag(const TXmlItem& Item) {
  const WideString& Name = Item.GetNameField();
  return !Name.empty() && Name[0] == u'#';
}

// A link without a row counts as shown; a null link does not.
bool Shown(const TLink* Link) { return Link && (!Link->GetRow() || Link->GetRow()->GetStatus() != rsUnused); }

// Gives a picture only when the item has exactly one link. The link's own value wins over the
// native one, and null means the item is to be drawn as something else.
const TGraphic* PictureOf(const TXmlItem& Item) {
  if (Item.GetLinkCount() != 1) return nullptr;
  const auto* Link = dynamic_cast<const TPictureLink*>(Item.GetLink(0));
  if (!Link) return nullptr;
  const TQlPicture* Picture = Link->GetValue() ? Link->GetValue() : Link->GetNative();
  return Picture ? Picture->GetGraphic() : nullptr;
}

// Counts by the same test that DrawValue uses to skip links, so the reserved height fits the lines
// drawn.
int ShownLinkCount(const TXmlItem& Item) {
  int Count = 0;
  for (int I = 0; I < Item.GetLinkCount(); ++I) Count += Shown(Item.GetLink(I)) ? 1 : 0;
  return Count;
}

// A source value as drawn: code as it is, strings as their localized text.
WideString SourceText(const TSourceItem& Root) {
  WideString Text;
  for (int I = 0; I < Root.GetChildCount(); ++I) {
    const auto* Piece = static_cast<const TSourceItem*>(Root.GetChild(I));
    Text += Piece->IsCode ? Piece->Text : Piece->GetLocalizedText();
  }
  return Text;
}

}  // namespace

TXmlEditor::TXmlEditor(QWidget* Parent) : THotspotEditor(Parent) {
  QFont Font(QStringLiteral("Verdana"));
  Font.setPointSize(10);
  setFont(Font);
}

// The root would otherwise keep a pointer to a destroyed editor.
TXmlEditor::~TXmlEditor() { Detach(); }

void TXmlEditor::Detach() {
  if (FRoot) FRoot->SetEditor(nullptr);
  FRoot = nullptr;
  FLines.clear();
}

// The old root is released before the new one is stored. A null tag is allowed and leaves an empty
// view of height 0.
void TXmlEditor::SetRoot(TXmlTag* Tag) {
  Detach();
  FRoot = Tag;
  ReadCurrentRow();
  if (FRoot) FRoot->SetEditor(this);
  BuildLines();
}

void TXmlEditor::ItemsChanged() {
  BuildLines();
  update();
}

// The freed item may be any tag in the list, so the whole list goes. Rebuilding waits for the next
// paint through FDirty, because the tree is still changing here. A freed root is just forgotten,
// without a call back into it.
void TXmlEditor::ItemFreed(TParentItem& Item) {
  THotspotEditor::ItemFreed(Item);
  FLines.clear();
  FDirty = true;
  if (&Item == FRoot) FRoot = nullptr;
}

// The cases are tested in the order DrawValue tests them. With three links, one of them unused,
// and no child tags, the height is 1 + 2 + 1 = 4 lines: opening tag, two values, closing tag. With
// child tags the closing line is a separate entry made by AddLines.
int TXmlEditor::StartHeight(const TXmlTag& Tag) const {
  const int LH = LineHeight();
  const bool Children = Tag.GetTagCount() > 0;
  if (const TSourceItem* Source = Tag.GetSourceItem()) return LH * (1 + CountLineBreaks(SourceText(*Source)));
  if (const TGraphic* Picture = PictureOf(Tag)) return LH + Picture->GetHeight() + (Children ? 0 : LH);
  if (Tag.GetLinkCount() > 1) return LH * (1 + ShownLinkCount(Tag) + (Children ? 0 : 1));
  return LH;
}

// Appends in document order with Y never decreasing, which the binary search in PaintContent
// relies on. An unused tag takes its whole subtree with it. An expanded root with two one-line
// children gives entries at 0, 1, 2 and 3 line heights, the last being its closing tag.
void TXmlEditor::AddLines(TXmlTag& Tag, int Depth, int& Y) {
  if (Tag.GetStatus() == rsUnused) return;
  Tag.Top = Y;
  for (int I = 0; I < Tag.GetAttributeCount(); ++I) Tag.GetAttribute(I)->Top = Y;
  if (TSourceItem* Source = Tag.GetSourceItem()) {
    Source->Top = Y;
    for (int I = 0; I < Source->GetChildCount(); ++I) Source->GetChild(I)->Top = Y;
  }
  FLines.push_back({&Tag, Y, Depth, false});
  Y += StartHeight(Tag);
  if (!Tag.GetExpanded() || Tag.GetTagCount() == 0) return;
  for (int I = 0; I < Tag.GetTagCount(); ++I) AddLines(*Tag.GetTag(I), Depth + 1, Y);
  FLines.push_back({&Tag, Y, Depth, true});
  Y += LineHeight();
}

void TXmlEditor::BuildLines() {
  FLines.clear();
  FDirty = false;
  int Y = 0;
  if (FRoot) AddLines(*FRoot, 0, Y);
  // The 8 pixels match the top margin that PaintContent adds.
  SetContentHeight(FRoot ? Y + LineHeight() + 8 : 0);
  UpdateScrollBars();
}

TParentItem* TXmlEditor::ItemOfRow(TParentItem& Item, TRow*) {
  // The value of a source piece belongs to the XML item that holds the source.
  for (TParentItem* Each = &Item; Each; Each = Each->GetParent())
    if (dynamic_cast<TXmlItem*>(Each)) return Each;
  // Reached only when neither the item nor any of its parents is an XML item.
  return &Item;
}

void TXmlEditor::HotspotClicked(THotspot& Hotspot) {
  if (auto* Tag = dynamic_cast<TTagHotspot*>(&Hotspot))
    Tag->Tag->SetExpanded(!Tag->Tag->GetExpanded());
  else if (auto* Value = dynamic_cast<TLinkHotspot*>(&Hotspot))
    SelectRow(Value->Link);
}

// Returns the position just after the run, so that calls can be chained along a line. Style
// indexes XmlStyles unchecked and must be 0 to 5.
int TXmlEditor::Text(QPainter& Canvas, int X, int Y, WideStringView Value, int Style) {
  return X + DrawRun(Canvas, X, Y, Value, XmlStyles[Style]);
}

// Returns the X where inline text ended, or the X passed in when the values went on lines below.
// Left is where continuation lines start again. Y is a copy, so the caller's line does not move.
int TXmlEditor::DrawValue(QPainter& Canvas, TXmlItem& Item, int X, int Y, int Left, bool InAttribute) {
  const int LH = LineHeight();
  // The row is tested first so that a link without one does not match when there is no current row
  // either.
  auto ValueStyle = [this](const TLink* Link) { return Link->GetRow() && Link->GetRow() == FCurrentRow ? 4 : 3; };
  auto Spot = [this](int From, int To, int Top, int Height, TLink* Link) {
    Hotspots().Add(std::make_unique<TLinkHotspot>(From, Top, To - From, Height, Link));
  };
  // The language attribute shows the language the editor shows.
  if (InAttribute && Item.GetNameField() == u"xml:lang" && GetNode() && GetNode()->GetDocument()) {
    if (TLanguage* Language = GetNode()->GetDocument()->GetCurrentLanguage())
      return Text(Canvas, X, Y, Utf8ToWide(Language->GetSpecificName()), 3);
  }
  if (TSourceItem* Source = Item.GetSourceItem()) {
    for (int I = 0; I < Source->GetChildCount(); ++I) {
      auto* Piece = static_cast<TSourceItem*>(Source->GetChild(I));
      WideString Value = Piece->IsCode ? Piece->Text : Piece->GetLocalizedText();
      // With the breaks gone, the loop below makes a single run and the attribute stays on its
      // line.
      if (InAttribute) Value = CollapseWhite(Value);
      TStringLink* Link = Piece->IsCode ? nullptr : Piece->FindStringLink();
      const int Style = Link ? ValueStyle(Link) : 5;
      size_t Start = 0;
      // Runs one step past the end so that the last segment is drawn too. Each segment gets its
      // own hotspot, so a string over several lines is clickable on all of them.
      for (size_t P = 0; P <= Value.size(); ++P) {
        if (P < Value.size() && Value[P] != u'\r' && Value[P] != u'\n') continue;
        const int From = X;
        X = Text(Canvas, X, Y, WideStringView(Value).substr(Start, P - Start), Style);
        if (Link) Spot(From, X, Y, LH, Link);
        if (P == Value.size()) break;
        // A pair of different break characters counts as one break. For "ab\r\ncd", P stops at 2
        // and draws "ab", moves to 3, and "cd" is drawn from 4 on the next line; "\n\n" still
        // gives two breaks.
        if (P + 1 < Value.size() && Value[P + 1] == (Value[P] == u'\r' ? u'\n' : u'\r')) ++P;
        Start = P + 1;
        X = Left;
        Y += LH;
      }
    }
    return X;
  }
  if (const TGraphic* Graphic = PictureOf(Item)) {
    const int PictureLeft = Left + Indent, PictureTop = Y + LH;
    try {
      const TRgbaImage Pixels = Graphic->Decode();
      // The image uses the buffer of Pixels without copying it, so Pixels must live until
      // drawImage is done.
      const QImage Image(reinterpret_cast<const uchar*>(Pixels.Pixels.data()), Pixels.Width, Pixels.Height,
                         Pixels.Width * 4, QImage::Format_ARGB32);
      Canvas.drawImage(PictureLeft, PictureTop, Image);
    } catch (const std::exception&) {
      // A picture that does not decode keeps its place empty.
    }
    // Added outside the try block, so a picture that fails to decode can still be clicked.
    Spot(PictureLeft, PictureLeft + Graphic->GetWidth(), PictureTop, Graphic->GetHeight(), Item.GetLink(0));
    return X;
  }
  if (Item.GetLinkCount() > 1) {
    for (int I = 0; I < Item.GetLinkCount(); ++I) {
      TLink* Link = Item.GetLink(I);
      // Skipped before Y advances, so unused links leave no gap.
      if (!Shown(Link)) continue;
      Y += LH;
      auto* String = dynamic_cast<TStringLink*>(Link);
      const int From = Left + Indent;
      const int To = Text(Canvas, From, Y, String ? CollapseWhite(String->GetDisplayText()) : WideString(), ValueStyle(Link));
      Spot(From, To, Y, LH, Link);
    }
    return X;
  }
  if (Item.GetLinkCount() == 1) {
    TLink* Link = Item.GetLink(0);
    auto* String = dynamic_cast<TStringLink*>(Link);
    WideString Value = String ? CollapseWhite(String->GetDisplayText()) : WideString();
    // Only text tags are trimmed; a value inside an element or attribute keeps its outer spaces.
    if (IsTextTag(Item)) WideTrimVar(Value);
    const int From = X;
    X = Text(Canvas, X, Y, Value, ValueStyle(Link));
    Spot(From, X, Y, LH, Link);
    return X;
  }
  WideString Plain = CollapseWhite(Item.PlainText);
  WideTrimVar(Plain);
  return Text(Canvas, X, Y, Plain, 5);
}

void TXmlEditor::DrawStart(QPainter& Canvas, const TLine& Line, int X, int Y, int& MaxX) {
  TXmlTag& Tag = *Line.Tag;
  const int LH = LineHeight(), Left = X;
  const bool Children = Tag.GetTagCount() > 0;
  // The expander; a tag without child tags gets its room but no spot.
  const int ExpanderWidth = TextWidth(u"-");
  if (Children) {
    Text(Canvas, X, Y, Tag.GetExpanded() ? u"-" : u"+", 0);
    Hotspots().Add(std::make_unique<TTagHotspot>(X, Y, ExpanderWidth, LH, &Tag));
  }
  X += ExpanderWidth + TextWidth(u" ");
  const WideString& Name = Tag.GetNameField();
  if (Name.empty() || IsTextTag(Tag)) {
    X = DrawValue(Canvas, Tag, X, Y, Left, false);
    MaxX = std::max(MaxX, X);
    return;
  }
  auto StatusMark = [&](const TItem& Item) {
    if (Item.GetStatus() == rsInUse) return;
    DrawRowStatusMark(Canvas, X, Y + LH / 2 - 2, Item.GetStatus());
    // Makes room for the mark, since the text that follows starts at X.
    X += 6;
  };
  X = Text(Canvas, X, Y, u"<", 1);
  StatusMark(Tag);
  X = Text(Canvas, X, Y, Name, 2);
  for (int I = 0; I < Tag.GetAttributeCount(); ++I) {
    TXmlAttribute& Attribute = *Tag.GetAttribute(I);
    X = Text(Canvas, X, Y, u" ", 1);
    X = Text(Canvas, X, Y, Attribute.GetNameField(), 2);
    StatusMark(Attribute);
    X = Text(Canvas, X, Y, u"=\"", 1);
    X = DrawValue(Canvas, Attribute, X, Y, Left, true);
    X = Text(Canvas, X, Y, u"\"", 1);
  }
  const bool Empty = !Children && !Tag.GetSourceItem() && Tag.GetLinkCount() == 0 && Tag.PlainText.empty();
  if (Empty) {
    X = Text(Canvas, X, Y, u"/>", 1);
  } else {
    X = Text(Canvas, X, Y, u">", 1);
    if (!Children) {
      const int AfterValue = DrawValue(Canvas, Tag, X, Y, Left, false);
      // Taken before X moves on to the closing tag, which may start back at Left and end short of
      // the value.
      MaxX = std::max(MaxX, AfterValue);
      // Values on lines of their own close on a line of their own.
      const bool OwnLines = Tag.GetLinkCount() > 1 || PictureOf(Tag);
      // The last line that StartHeight reserved. With two shown links and a line height of 16 it
      // reserves 64, so the values sit at Y + 16 and Y + 32 and the closing tag at Y + 48.
      const int CloseY = OwnLines ? Y + StartHeight(Tag) - LH : Y;
      const int CloseX = OwnLines ? Left : AfterValue;
      X = Text(Canvas, CloseX, CloseY, u"</", 1);
      X = Text(Canvas, X, CloseY, Name, 2);
      X = Text(Canvas, X, CloseY, u">", 1);
    }
  }
  MaxX = std::max(MaxX, X);
}

void TXmlEditor::PaintContent(QPainter& Canvas) {
  if (FDirty) BuildLines();
  if (FLines.empty()) return;
  const int Position = GetTopRow(), Bottom = ClientHeight();
  // The last line that starts at or above the top: a tall value may reach into view.
  auto First = std::upper_bound(FLines.begin(), FLines.end(), Position,
                                [](int Value, const TLine& Line) { return Value < Line.Y; });
  // With lines at 0, 16 and 80 and a position of 50, the search finds 80 and the step back gives
  // 16, whose value reaches down to 80.
  if (First != FLines.begin()) --First;
  int MaxX = 0;
  for (auto It = First; It != FLines.end(); ++It) {
    const int Y = It->Y - Position + 8;
    if (Y > Bottom) break;
    const int X = 8 - GetLeftCol() + Indent * It->Depth;
    if (It->End) {
      // Skips the expander's room so that the closing tag lines up under its opening tag.
      int Right = Text(Canvas, X + TextWidth(u"-") + TextWidth(u" "), Y, u"</", 1);
      Right = Text(Canvas, Right, Y, It->Tag->GetNameField(), 2);
      Right = Text(Canvas, Right, Y, u">", 1);
      MaxX = std::max(MaxX, Right);
    } else {
      DrawStart(Canvas, *It, X, Y, MaxX);
    }
  }
  // MaxX was measured after horizontal scrolling, so the scroll offset is added back. The width
  // only grows here, because lines out of view were not measured.
  SetMaxWidth(std::max(GetMaxWidth(), MaxX + GetLeftCol()));
}

}  // namespace ql
