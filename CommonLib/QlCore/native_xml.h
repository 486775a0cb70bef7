// The converter's own XML document: a tree of nodes on UTF-16 text with its reader and writer.
// It is independent of the stored-object XML layer of the core library.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CommonLib/QlCore/xml_encoding.h"
#include "core/colors.h"
#include "core/latin1_units.h"
#include "core/ql_string.h"
#include "core/time_stamp.h"

namespace ql {

class TNativeXml;
class TXmlNode;
class TsdStringBuilder;
class TStream;

enum TXmlNodeKind : uint8_t {
  xeElement,
  xeComment,
  xeCData,
  xeDeclaration,       // <?xml ...?>
  xeStylesheet,        // <?xml-stylesheet ...?>
  xeDoctype,
  xeDtdElement,
  xeDtdAttList,
  xeDtdEntity,
  xeDtdNotation,
  xeOtherMarkup,       // any other "<!"
  xeOtherInstruction,  // any other "<?"
  xeCharData,          // text
  xeRawTag             // written back as "<" value ">"
};

// The output form: compact, or lines ending in CR LF, CR or LF (then also indented).
enum TXmlLineBreak : uint8_t { xlbCompact, xlbCrLf, xlbCr, xlbLf };

enum TXmlBinaryCoding : uint8_t { xbcHex, xbcBase64 };

// Compound values kept as child elements.
struct TXmlFont {
  WideString Name = u"Arial";
  TColor Color = clBlack;
  int32_t Size = 14;
  bool Bold = false, Italic = false, Underline = false, Strikeout = false;
};
struct TXmlPen {
  TColor Color = clBlack;
  int32_t Mode = 4;  // copy
  int32_t Style = 0;  // solid
  int32_t Width = 1;
};
struct TXmlBrush {
  TColor Color = clWhite;
  int32_t Style = 0;  // solid
};

// Children made only while the document is written, so that a long list of them is never held
// as a tree: for each index the writer has the source append that child (an element) to the
// node, writes it and frees it again. They follow the node's own children.
class TXmlElementWriter;
class TXmlChildSource {
 public:
  virtual ~TXmlChildSource() = default;
  virtual size_t Count() const = 0;
  // Appends child Index (0 <= Index < Count) to Parent, as one element with its subtree.
  virtual void AppendChild(size_t Index, TXmlNode& Parent) const = 0;
  // Writes child Index through Writer, as AppendChild's element would be written, without
  // making nodes; false (and nothing written) when the source only appends.
  virtual bool WriteChild(size_t /*Index*/, TXmlElementWriter& /*Writer*/) const { return false; }
};

// Writes elements straight to a builder, byte for byte as the nodes of a document would be
// written at Level with the document's settings (attributes in the order given, unsorted).
// What PutValueAt found in a value it wrote.
inline constexpr uint8_t XmlFoundControl = 1, XmlFoundLone = 2;

// Per element: BeginElement, its attributes, then its text and child elements, EndElement; an
// outermost element reaches the builder at its end, as UTF-8 bytes made in the same pass as the
// escaping when the builder takes them, else as UTF-16 text.
class TXmlElementWriter {
 public:
  TXmlElementWriter(TsdStringBuilder& Builder, const TNativeXml& Settings, int Level);
  // Name must live until the element's EndElement.
  void BeginElement(WideStringView Name);
  // Escaped; only before the element's text and children.
  void Attribute(WideStringView Name, WideStringView Value);
  // Appends escaped text to the element's value; only before its children.
  void Text(WideStringView Value);
  // The same for Value in double quotes (Text of the quote, Value and the quote), in one piece.
  void QuotedText(WideStringView Value);
  void EndElement();
  // The document's line break between two outermost elements.
  void LineBreak();
  // Child elements of the element open now written by another writer, the one this writer keeps
  // for that depth (elements of a fixed shape among them: a writer within an element takes no
  // shapes): the start tag is closed and what this writer holds goes to the builder; the caller
  // writes each child through the writer returned, its LineBreak after each, then EndElement here.
  TXmlElementWriter& OpenChildren();

  // ---- Elements of a fixed shape ----
  // The markup of a shape as this writer writes it: the bytes between its values, found by
  // writing a sample of it (Sample writes one outermost element with Hole() for each value) so
  // that the shape's rules stay those of the calls above. One piece more than the sample has holes.
  static WideStringView Hole() { return u"\uFDD0"; }
  std::vector<std::string> ShapePieces(const std::function<void(TXmlElementWriter&)>& Sample) const;
  // Whether an element can be written from its shape now: between outermost elements, with a
  // builder that takes UTF-8 bytes. Then the shape is written at once: room for Count bytes (in
  // the builder's own buffer where it has one), filled by the caller (its values with PutValueAt)
  // up to the end it gives to EndShapeAt.
  bool TakesShapes() const;
  char* ShapeRoom(size_t Count);
  void EndShapeAt(const char* End);
  // A value escaped as Attribute and QuotedText escape it (markup follows it, so a high surrogate
  // at its end has no low half), at Out with room for six bytes a unit and ten more; returns the
  // end of its bytes. Control becomes true when Value holds a unit that XML 1.0 cannot hold (a
  // control but TAB, LF and CR, U+FFFE, U+FFFF), found in the same pass. Inline, in
  // native_xml_write.h.
  static char* PutValueAt(char* Out, WideStringView Value, bool& Control);
  // The same, telling in Found what Value holds: XmlFoundControl for such a unit, XmlFoundLone
  // for a surrogate without its other half (put in as U+FFFD).
  static char* PutValueAt(char* Out, WideStringView Value, uint8_t& Found);
  // The same for a text in either form: one held in one byte a unit is written from its bytes,
  // the same bytes as its units give.
  static char* PutValueAt(char* Out, const TTextUnits& Value, uint8_t& Found);
  // The bytes PutValueAt writes for Value.
  static std::string EscapedUtf8(WideStringView Value);
  // Different for every writer made in the process (for caches that belong to one writer).
  uint64_t Serial() const { return FSerial; }
  // What its shapes depend on: writers of one document's settings at one level write alike.
  const TNativeXml& Settings() const { return FSettings; }
  int Level() const { return FLevel; }

 private:
  struct TOpen {
    WideStringView Name;
    bool StartOpen;  // the start tag still lacks its ">"
    bool HasChildren;
  };
  void CloseStartTag(TOpen& Element);
  // What the writer holds goes to the builder.
  void HandOn();
  void WriteIndent(int Level);
  // Room for Count more units in FText.
  WideChar* Reserve(size_t Count) {
    if (FText.size() - FUsed < Count) Grow(Count);
    return FText.data() + FUsed;
  }
  void Grow(size_t Count);
  // Room for Count more bytes in FBytes.
  char* RoomBytes(size_t Count) {
    if (FBytes.size() - FUsedBytes < Count) GrowBytes(Count);
    return FBytes.data() + FUsedBytes;
  }
  void GrowBytes(size_t Count);
  void Put(WideStringView Text) {
    if (FUtf8) {
      // Markup is short and ASCII: copied as it is, or else encoded.
      if (!FPendingHigh) {
        char* Out = RoomBytes(Text.size());
        WideChar Any = 0;
        for (size_t I = 0; I < Text.size(); ++I) {
          Any |= Text[I];
          Out[I] = static_cast<char>(Text[I]);
        }
        if (Any < 0x80) {
          FUsedBytes += Text.size();
          return;
        }
      }
      return PutUtf8(Text, false);
    }
    WideChar* Out = Reserve(Text.size());
    for (const WideChar C : Text) *Out++ = C;
    FUsed += Text.size();
  }
  void Put(WideChar C) {
    if (FUtf8 && C < 0x80 && !FPendingHigh) {
      *RoomBytes(1) = static_cast<char>(C);
      ++FUsedBytes;
      return;
    }
    Put(WideStringView(&C, 1));
  }
  void PutEscaped(WideStringView Text);
  // Text encoded (and escaped) into FBytes; a high surrogate at its end waits for the next unit.
  void PutUtf8(WideStringView Text, bool Escape);

  TsdStringBuilder& FBuilder;
  const TNativeXml& FSettings;
  WideString FBreak;
  WideString FIndent;
  int FLevel;
  std::vector<TOpen> FOpen;
  // The element being written (its first FUsed units), handed on whole.
  WideString FText;
  size_t FUsed = 0;
  // Or, while FUtf8, its UTF-8 bytes (the first FUsedBytes).
  bool FUtf8 = false;
  WideChar FPendingHigh = 0;
  std::string FBytes;
  size_t FUsedBytes = 0;
  bool FIndentAscii;
  std::string FIndentBytes;
  uint64_t FSerial;
  char* FShapeRoom = nullptr;  // the room ShapeRoom gave, and whether the builder's own
  bool FInBuilder = false;
  // The writers of OpenChildren, by depth, kept for the next elements of that depth.
  std::vector<std::unique_ptr<TXmlElementWriter>> FChildWriters;
};

// The owned children of a node, in document order.
class TXmlNodeList {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  // Nothing for an index out of range.
  TXmlNode* Items(int Index) const;

 private:
  friend class TXmlNode;
  std::vector<std::unique_ptr<TXmlNode>> FItems;
};

class TXmlNode {
 public:
  explicit TXmlNode(TNativeXml* Document = nullptr);
  ~TXmlNode();
  TXmlNode(const TXmlNode&) = delete;
  TXmlNode& operator=(const TXmlNode&) = delete;

  static std::unique_ptr<TXmlNode> CreateNamed(TNativeXml* Document, WideStringView Name);
  // Value is UTF-8.
  static std::unique_ptr<TXmlNode> CreateNamedValue(TNativeXml* Document, WideStringView Name, std::string_view Value);
  static std::unique_ptr<TXmlNode> CreateKind(TNativeXml* Document, TXmlNodeKind Kind);

  // Deep copy of kind, name, user data, value, attributes and children.
  void Assign(const TXmlNode& Source);
  // Copy of the document's top nodes.
  void Assign(const TNativeXml& Source);

  // ---- Structure ----
  TNativeXml* GetDocument() const { return FDocument; }
  TXmlNode* GetParent() const { return FParent; }
  TXmlNodeKind GetNodeKind() const { return FNodeKind; }
  void SetNodeKind(TXmlNodeKind Kind) { FNodeKind = Kind; }
  int GetChildCount() const;
  TXmlNode* GetChild(int Index) const;
  const TXmlNodeList* GetChildren() const { return FChildren.get(); }
  // Takes the node, sets its parent and (on its whole subtree) the document; -1 for no node.
  int AppendChild(std::unique_ptr<TXmlNode> Node);
  // Takes the node when 0 <= Index <= child count (its document is left as it is); otherwise
  // Node stays with the caller and the answer is false.
  bool InsertChild(int Index, std::unique_ptr<TXmlNode>& Node);
  TXmlNode* NewChild(WideStringView Name);
  TXmlNode* NewChildAt(int Index, WideStringView Name);  // nothing for an index out of range
  TXmlNode* FindChild(WideStringView Name) const;        // exact name, case counts
  int IndexOfChild(WideStringView Name) const;
  int IndexOfChildFrom(WideStringView Name, int Start) const;
  TXmlNode* FindOrNewChild(WideStringView Name);
  TXmlNode* FirstChildOfKind(TXmlNodeKind Kind) const;
  void DeleteChild(int Index);  // out-of-range indexes are ignored
  std::unique_ptr<TXmlNode> ExtractChild(TXmlNode* Node);
  void RemoveNode(TXmlNode* Node);
  // Takes this node out of its parent and hands it to the caller (nothing without a parent).
  std::unique_ptr<TXmlNode> Remove();
  // Also drops the child source.
  void ClearChildren();
  void ClearAttributes();
  void ClearNode();
  // -1 without a parent; top nodes 0, children of the root 1.
  int GetLevel() const;
  bool IsBlank() const;      // no value, no children, no attributes
  bool IsEmptyNode() const;  // blank and unnamed

  // Children made while writing (see TXmlChildSource); nullptr drops the source. Not copied by
  // Assign and not seen by the child accessors.
  void SetChildSource(std::unique_ptr<TXmlChildSource> Source);
  const TXmlChildSource* GetChildSource() const { return FChildSource.get(); }
  TXmlChildSource* GetChildSource() { return FChildSource.get(); }

  // ---- Name and value ----
  const WideString& GetName() const { return FName; }
  // Raises ENativeXmlError for TAB, LF, CR or space in the name.
  void SetName(WideStringView Name);
  WideString GetValue() const;  // unescaped
  void SetValue(WideStringView Text);
  std::string GetValueUtf8() const;
  void SetValueUtf8(std::string_view Text);
  // The value as stored (escaped) and as the writer writes it.
  const WideString& GetValueDirect() const { return FValue; }
  void SetValueDirect(WideStringView Text) { FValue = Text; }

  int32_t UserData = 0;

  // ---- Attributes (entries name="escaped value") ----
  // Appends an entry; never checks for one of the same name.
  void AddAttribute(WideStringView Name, WideStringView Value);
  int GetAttributeCount() const;
  int IndexOfAttribute(WideStringView Name) const;  // names match without regard to case
  bool HasAttribute(WideStringView Name) const;
  WideString GetAttribute(WideStringView Name) const;  // unescaped, "" when absent
  WideString GetAttributeName(int Index) const;
  WideString GetAttributePair(int Index) const;
  void SetAttribute(WideStringView Name, WideStringView Value);
  void SetAttributeAt(int Index, WideStringView Value);
  // The attributes as a start tag holds them, with "/" at the end for a self-closing element.
  WideString GetAttributeText() const;

  // ---- Typed access: readers take a default; setters write nothing for a default value while
  // the document does not store defaults ----
  bool AttributeAsBool(WideStringView Name, bool Default) const;
  int32_t AttributeAsInteger(WideStringView Name, int32_t Default) const;
  int64_t AttributeAsInt64(WideStringView Name, int64_t Default) const;
  WideString AttributeAsString(WideStringView Name, WideStringView Default) const;
  bool ToBool(bool Default) const;
  int32_t ToInteger(int32_t Default) const;
  int64_t ToInt64(int64_t Default) const;
  double ToFloat(double Default) const;
  TDateTime ToDateTime(TDateTime Default) const;
  bool ChildAsBool(WideStringView Name, bool Default) const;
  int32_t ChildAsInteger(WideStringView Name, int32_t Default) const;
  int64_t ChildAsInt64(WideStringView Name, int64_t Default) const;
  double ChildAsFloat(WideStringView Name, double Default) const;
  WideString ChildAsString(WideStringView Name, WideStringView Default) const;
  TDateTime ChildAsDateTime(WideStringView Name, TDateTime Default) const;
  // Raises EConvertError for a value that is no integer.
  TColor ChildAsColor(WideStringView Name, TColor Default) const;
  void ChildAsFont(WideStringView Name, TXmlFont& Font) const;
  void ChildAsPen(WideStringView Name, TXmlPen& Pen) const;
  void ChildAsBrush(WideStringView Name, TXmlBrush& Brush) const;

  void SetAttributeBool(WideStringView Name, bool Value, bool Default);
  void SetAttributeInteger(WideStringView Name, int32_t Value, int32_t Default);
  void SetAttributeFloat(WideStringView Name, double Value, double Default);
  void SetAttributeString(WideStringView Name, WideStringView Value, WideStringView Default);
  void SetChildBool(WideStringView Name, bool Value, bool Default);
  void SetChildInteger(WideStringView Name, int32_t Value, int32_t Default);
  void SetChildInt64(WideStringView Name, int64_t Value, int64_t Default);
  void SetChildFloat(WideStringView Name, double Value, double Default);
  void SetChildString(WideStringView Name, WideStringView Value, WideStringView Default);
  void SetChildDateTime(WideStringView Name, TDateTime Value, TDateTime Default);
  void SetChildHex(WideStringView Name, int32_t Value, int32_t Default, int Digits);
  void SetChildColor(WideStringView Name, TColor Value, TColor Default);
  void SetChildFont(WideStringView Name, const TXmlFont& Font);
  void SetChildPen(WideStringView Name, const TXmlPen& Pen);
  void SetChildBrush(WideStringView Name, const TXmlBrush& Brush);

  // ---- Binary values (hexadecimal or Base64 by the document's coding) ----
  void WriteBinary(const void* Buffer, size_t Count);
  // Raise ENativeXmlError "Error while calculating streamlength" / "Missing data in binary stream".
  size_t BinaryLength() const;
  void ReadBinary(void* Buffer, size_t Count) const;

  // ---- Reading and writing ----
  // Reads one node from UTF-16 LE units at the stream's position; the stream is left after it.
  void ReadFromStream(TStream& Stream);
  void ReadFromString(WideStringView Text);
  void WriteToBuilder(TsdStringBuilder& Builder) const;
  WideString WriteToString() const;
  bool IsSelfClosing() const;

 private:
  friend class TNativeXml;
  friend class TXmlReader;
  void SetDocumentDeep(TNativeXml* Document);
  bool StoresValue(bool IsDefault) const;
  void InsertAttributeEntry(WideStringView Entry);
  // Offset of entry Index's header in FAttributes; npos when there is no such entry.
  size_t AttributeOffset(int Index) const;
  WideStringView AttributeEntry(int Index) const;

  TNativeXml* FDocument = nullptr;
  TXmlNode* FParent = nullptr;
  std::unique_ptr<TXmlNodeList> FChildren;
  std::unique_ptr<TXmlChildSource> FChildSource;
  WideString FName;
  WideString FValue;
  // The entries back to back, each after two units holding its length (high, low half): one
  // block for all of a node's attributes.
  WideString FAttributes;
  TXmlNodeKind FNodeKind = xeElement;
};

class TNativeXml {
 public:
  using TNodeEvent = std::function<void(TNativeXml& Sender, TXmlNode& Node)>;
  using TProgressEvent = std::function<void(TNativeXml& Sender, int64_t Position, int64_t Size)>;

  TNativeXml();
  // A document whose root element is named RootName.
  explicit TNativeXml(WideStringView RootName);
  ~TNativeXml();
  TNativeXml(const TNativeXml&) = delete;
  TNativeXml& operator=(const TNativeXml&) = delete;

  // Settings and tree of another document (not the number settings, events or KeepBlankText).
  void Assign(const TNativeXml& Source);
  // The node becomes the document's only top node.
  void Assign(const TXmlNode& Source);
  void SetFrom(const TNativeXml* Source);

  void ResetDefaults();
  // Defaults, then a declaration (version="1.0" encoding="utf-8") and an unnamed root element.
  void Clear();
  TXmlNode* GetRoot() const;
  TXmlNode& GetTopNodes() const { return *FTopNodes; }
  bool IsEmptyDocument() const;
  WideString GetEncodingName();
  void SetEncodingName(WideStringView Name);
  WideString GetLineBreakText() const;

  // Reading: the encoding comes from the byte-order mark or the declaration.
  void LoadFromFile(const std::filesystem::path& FileName);
  void LoadFromStream(TStream& Stream);
  // The rest of Stream as UTF-16 LE units.
  void ReadFromStream(TStream& Stream);

  // Writing: UTF-8 (declaration "UTF-8") unless KeepEncoding keeps the declared encoding.
  // The file is replaced only once the whole new content is written. A symbolic link at FileName
  // is written through when it leads to a regular file; with ThroughLinkOnlyTo, only when it
  // leads to that file (an empty one: never), else the link itself is replaced.
  void SaveToFile(const std::filesystem::path& FileName, bool KeepEncoding,
                  const std::filesystem::path* ThroughLinkOnlyTo = nullptr);
  void SaveToStream(TStream& Stream, bool KeepEncoding);
  // With WithMark the text begins with U+FEFF. Raises ENativeXmlError "XML root element not
  // defined." without a root while StrictChecks is on.
  void WriteToBuilder(TsdStringBuilder& Builder, bool WithMark);

  // Settings; the values are those of ResetDefaults.
  bool StopReading = false;
  TXmlBinaryCoding BinaryCoding = xbcBase64;
  bool SkipComments = false;
  bool FloatExponent = true;
  int32_t FloatDigits = 6;
  bool StrictChecks = false;  // not touched by ResetDefaults
  WideString IndentText = u"  ";
  bool FullEndTags = false;
  bool StoreDefaults = true;
  TXmlLineBreak LineBreak = xlbCompact;
  bool SortedAttributes = false;
  TNodeEvent OnNodeStart;
  TNodeEvent OnNodeRead;
  TProgressEvent OnProgress;
  bool KeepBlankText = false;

  // Elements nested deeper than this are refused while reading (keeps the stack bounded).
  static constexpr int MaxReadDepth = 1000;

 private:
  friend class TXmlNode;
  friend class TXmlReader;
  void ReadFromText(WideStringView Text);
  void Progress(int64_t Position, int64_t Size);

  std::unique_ptr<TXmlNode> FTopNodes;
  WideString FEncodingName;
};

}  // namespace ql
