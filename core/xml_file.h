// TQlXmlFile: the one XML file class. It parses files into the TQlXmlTag tree (tree mode) or
// hands each top-level element to a callback (per-element mode), and writes XML as a stream of
// indented lines through its TQlTextFile (declaration, start and end tags, empty elements, text
// elements, binary blocks), or writes back a parsed tree in its own shape.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/exceptions.h"
#include "core/ql_string.h"
#include "core/xml_entities.h"
#include "core/xml_tag.h"

namespace ql {

class TQlTextFile;
class TStream;  // core/streams.h

// XMLException, the reader's failures: core/xml_entities.h.

// Actions an element callback may choose.
inline constexpr int xeaReadContent = 0;  // read the element's content into it, then free it
inline constexpr int xeaSkipInto = 1;     // free it; its children come to the callback in turn
inline constexpr int xeaStop = 2;         // cancel the parse

// Limits against hostile input: deeper nesting fails with a clear XMLException.
inline constexpr int XmlMaxDepth = 4096;
// A short piece of Text for a message: forty characters at most, on one line, without the white
// space around it.
WideString MessagePiece(WideStringView Text);
// The nesting a parse on the calling thread accepts: XmlMaxDepth, or fewer where the thread's
// stack has no room for the readers that walk a tree one call per level (a project's nodes).
int XmlDepthLimit();

// Whether the reader takes an element that holds one plain text in one step, the content of one
// made of such elements flat, and a long text with references decoded on the way to its end (on;
// tests turn it off to compare the trees read either way).
extern bool GXmlLeafTextStep;

class TQlXmlFile {
 public:
  using TElementEvent = std::function<void(TQlXmlFile& Sender, TQlXmlTag& Tag, int& Action)>;
  using TProgressEvent = std::function<void(TQlXmlFile& Sender, int Percent, bool& Cancel)>;

  explicit TQlXmlFile(WideStringView ARootName = {});
  ~TQlXmlFile();
  TQlXmlFile(const TQlXmlFile&) = delete;
  TQlXmlFile& operator=(const TQlXmlFile&) = delete;

  // --- settings (set after construction; a load takes them as they stand when it begins) ---
  bool DeclarationOnly = false;  // stop after the XML declaration
  bool Cancelled = false;
  // The input ended inside an open element: the file was cut short. Reading stays lenient (the
  // tree holds what was there); loaders of whole documents refuse such a file.
  bool Truncated = false;
  WideString Version = u"1.0";
  bool WriteEncoding = true;
  uint8_t EntityMode = XmlEscapeNbsp;
  WideString RootName;  // the expected root element; empty accepts any
  bool NoExternalDtd = false;
  TQlXmlOptions Options = xoSplitWhiteSpace;
  TQlXmlEntityKinds ExpandEntities = XmlExpandAll;  // bit 0 also switches escaping on in the writer
  TElementEvent OnElement;    // unset: tree mode
  TProgressEvent OnProgress;  // unset: the global progress object
  // OnProgress is called only when the percentage read changes (else once per chunk read): for
  // a handler that shows the percentage and cancels only from what showing it brought.
  bool ProgressByPercent = false;
  // Tree mode: the load numbers the tags as NumberTags does (see TagsNumberedWhileReading);
  // otherwise it leaves their numbers alone.
  bool NumberTagsWhileReading = false;
  // Faults that a lenient reading would read past by losing what follows them fail instead:
  // an end tag that does not name the open element (or closes none), an attribute without "="
  // and a quoted value, a "<" that begins no tag, a start tag that ">" or "/>" does not end,
  // text or elements outside the root element, markup cut off by the end of the file. White
  // space outside the root is checked as it is read, never held. Texts dropped between the
  // elements a pull session hands out are told to OnDroppedText. Error messages then name the
  // exact line of the input instead of the count of chunks read.
  bool WellFormed = false;
  // Texts read as XML defines them: in an element that holds no element, a CDATA section is
  // text and a comment or processing instruction is passed over, the text around it joined into
  // the element's one text (white space included). Off, such an element keeps them as children,
  // so that a file can be written back in its own shape.
  bool TextAsXml = false;
  // A pull session dropped Text (not white space only), read at Line inside the element Parent.
  std::function<void(WideStringView Text, int Line, WideStringView Parent)> OnDroppedText;
  bool CurrentTagParsed = false;

  bool PreserveWhiteSpace() const { return Options & xoPreserveWhiteSpace; }
  bool SplitWhiteSpace() const { return Options & xoSplitWhiteSpace; }

  // --- the tree ---
  TQlXmlTag* Root() const { return FRoot; }
  void SetRoot(TQlXmlTag* Value) {
    FRoot = Value;
    FTagsNumbered = -1;
  }
  int NodeCount() const { return static_cast<int>(FNodes.size()); }
  TQlXmlTag* GetNode(int Index) const;  // EListError outside the list
  // Appends a top-level node (for trees built to be written with SaveToFile).
  TQlXmlTag* AddNode(std::unique_ptr<TQlXmlTag> Node);
  void ClearNodes();
  // Where the pull session or parse has got to (right after PullElement, the start tag it
  // returned), marked for its line later (LineOfPlace): a number from 1, 0 without a parse. Its
  // lines are counted only when one is asked for.
  int32_t MarkPlace();
  // The line of the input at a place marked in this session or parse; 0 for none.
  int LineOfPlace(int32_t Place);
  // Numbers every node of Root's tree, children before their parent, from 0; the node count.
  int NumberTags();
  // The node count when the last load numbered Root's tree as NumberTags does
  // (NumberTagsWhileReading: a tree read whole from its first element, by the reading alone,
  // without copies of an entity's markup); -1 when it did not (then NumberTags walks the tree).
  int TagsNumberedWhileReading() const { return FTagsNumbered; }

  TQlTextFile& TextFile() { return *FTextFile; }
  TQlXmlEntities& Entities() { return *FEntities; }
  const TQlXmlEntities& Entities() const { return *FEntities; }
  // After a parse with DeclarationOnly: the document's text that follows the declaration (the
  // whole text when it has none), line breaks kept.
  WideString RemainingText();
  // After a reading by name that succeeded: a file read as UTF-8 that held a byte that is not
  // (read in the code page instead) gets the line and value of the first such byte
  // (SXmlNotUtf8Read); empty when there was none.
  WideString NotUtf8Note();
  // The same for a file read in a code page its declaration names whose bytes are UTF-8 all the
  // same (a character of several bytes, none that UTF-8 lacks): the first such character, its line
  // and what it was read as (SXmlUtf8ReadInCodePage); empty for any other file.
  WideString Utf8InCodePageNote();

  // --- reading ---
  // False when the parse was cancelled (no exception then). Raises XMLException on failure.
  bool LoadFromFile(const std::filesystem::path& FileName, bool AllowEscape = false);
  bool LoadFromStream(TStream& Input, bool AllowEscape = false);
  // Element by element at the caller's pace, each element as tree mode would read it: BeginPull
  // opens the file and reads up to the first element, whose start tag it returns (attributes,
  // no content; nullptr when there is none). For an element so returned the caller then either
  // reads its content into it (PullContent), or takes its children one by one: each PullElement
  // returns the next child's start tag, and nullptr at the element's end tag (or when the input
  // ended, Truncated, or the parse was cancelled, Cancelled or the global progress object's
  // flag). An empty-element tag has no content and no end tag. Texts and markup between the
  // elements taken one by one are dropped. Line counts and error contexts run through the whole
  // file, as in tree mode. EndPull closes the file (the next load or the destructor do too).
  std::unique_ptr<TQlXmlTag> BeginPull(const std::filesystem::path& FileName, bool AllowEscape = false);
  std::unique_ptr<TQlXmlTag> PullElement();
  void PullContent(TQlXmlTag& Element);
  // Instead of PullContent, for an element just pulled whose content is nothing but elements
  // that each hold one text (or are empty-element tags), with plain attributes and white space
  // between them: reads it in one step into the element's flat content (TQlXmlTag::FlatContent),
  // which becomes its children when anything asks for them; the reader is left as PullContent
  // leaves it. Only while the reader takes the file a decoded block at a time (reports by
  // percent), without white-space options or tag numbers, and with the whole content in the
  // block. False, nothing read, otherwise (then PullContent reads it).
  bool PullFlatContent(TQlXmlTag& Element);
  void EndPull();
  // Per-element mode, inside the callback: reads the content of the element handed over (once)
  // and returns it. Outside a callback raises "Not in process mode!".
  TQlXmlTag* GetCurrentTag();
  TQlXmlTag* CurrentTag() const { return FCurrentTag; }

  std::string GetEncoding() const;
  void SetEncoding(std::string_view Name);
  // The file exists and the first line of its text begins with "<".
  static bool IsXmlFile(const std::filesystem::path& FileName);

  // --- writing ---
  // Opens the file (a temporary file replaces it at EndWrite) and writes the declaration.
  void BeginWrite(const std::filesystem::path& FileName);
  void BeginWriteStream(TStream& Output);
  void EndWrite();
  // Abandons the output; the target stays as it was. True when a temporary file was dropped.
  bool AbortWrite();
  // The top-level nodes through WriteNode; the old file survives a failure.
  void SaveToFile(const std::filesystem::path& FileName);

  void Write(WideStringView Text, bool EndLine = false);
  void WriteStartTag(WideStringView Name, const TQlXmlAttributes* Attributes = nullptr, WideStringView Prefix = {},
                     bool EndLine = true);
  void WriteEndTag(bool Indent = true, WideStringView Suffix = {});
  void WriteEmptyElement(WideStringView Name, const TQlXmlAttributes* Attributes = nullptr,
                         WideStringView Suffix = {}, WideStringView Prefix = {});
  void WriteStringElement(WideStringView Name, WideStringView Value, bool NewLine = true,
                          WideStringView Default = {}, bool OmitDefault = true);
  void WriteStringElementWithAttributes(WideStringView Name, WideStringView Value, const TQlXmlAttributes* Attributes,
                                        bool NewLine = true, WideStringView Default = {}, bool OmitDefault = true);
  // The same element with the attributes a writer makes given as names and values, in their
  // order: the bytes an attribute list of them gives, without making one (a project's
  // translations are written by the million).
  struct TPair {
    WideStringView Name, Value;
  };
  void WriteStringElementWithPairs(WideStringView Name, WideStringView Value, std::span<const TPair> Attributes,
                                   bool NewLine = true);
  void WriteInt64Element(WideStringView Name, int64_t Value, bool NewLine = true, int64_t Default = 0,
                         bool OmitDefault = true);
  void WriteText(WideStringView Text);
  void WriteBinaryElement(WideStringView Name, const void* Data, const TQlXmlAttributes* Attributes, size_t Size);
  void WriteBinary(const void* Data, size_t Size);
  void WriteProcessingInstruction(WideStringView Name, const TQlXmlAttributes* Attributes);
  void WriteDocType(WideStringView Text);
  void WriteElementDecl(WideStringView Text);
  void WriteCData(WideStringView Text);
  void WriteComment(WideStringView Text);
  void WriteScript(WideStringView Text);
  void WriteInstruction(WideStringView Text);
  void WriteNode(const TQlXmlTag& Tag, bool EndLine);
  // The output is UTF-8 in the file's usual layout, with the escapes of a new file (no entity
  // kept as a reference, no code page, the five specials in their default forms): elements may
  // then be written as bytes (TQlXmlByteWriter).
  bool WritesUtf8Directly() const;
  // Bytes in the output's encoding, whole lines, as TQlXmlByteWriter makes them.
  void WriteEncodedLines(std::string_view Bytes);

  WideString Escape(WideStringView Text) const;
  // Escape for the text of a node: a carriage return that every XML reader would read as a line
  // feed goes out as "&#13;". In a file whose own line breaks hold CR, a CR LF or CR there is
  // taken as one of them (the reader kept it as such) and stays.
  WideString EscapeNodeText(WideStringView Text) const;
  WideString Indent(int Extra = 0) const;
  int Depth() const { return static_cast<int>(FElementStack.size()); }
  const std::vector<WideString>& ElementStack() const { return FElementStack; }
  const WideString& Line() const { return FLine; }

 private:
  struct TReader;
  friend struct TReader;

  // Layout of our own (indentation, line breaks) is off: white space is preserved, or mixed
  // content is being written.
  bool Compact() const { return PreserveWhiteSpace() || FCompact > 0; }
  void WriteDeclaration();
  void SetOutputCodePage();
  void AppendIndent(WideString& Out, int Extra) const;
  void WriteAttributesOf(WideString& Out, const TQlXmlAttributes* Attributes, WideStringView Prefix,
                         TQlXmlOptions AttrOptions, uint8_t Mode) const;
  void WriteElementNode(const TQlXmlTag& Tag, bool EndLine);
  void WriteEmptyNode(const TQlXmlTag& Tag);
  bool ParseDocument(bool AllowEscape);
  void ParseMain(TQlXmlTag* StartElement);

  std::unique_ptr<TQlTextFile> FTextFile;
  std::unique_ptr<TQlXmlEntities> FEntities;
  std::vector<std::unique_ptr<TQlXmlTag>> FNodes;
  TQlXmlTag* FRoot = nullptr;
  int FTagsNumbered = -1;
  TQlXmlTag* FCurrentTag = nullptr;
  std::unique_ptr<TReader> FReader;  // state of the parse in progress
  std::vector<WideString> FElementStack;
  WideString FLine;
  friend class TQlXmlByteWriter;
  std::string FByteBuffer;  // the bytes TQlXmlByteWriter makes before they go out
  bool FWritingByName = false;
  int FCompact = 0;  // depth of mixed-content elements being written
};

// Base of format readers that keep an XML file of their own (created with an empty root name).
// The file's root element; without one, its first element at the top level (an empty one too).
inline const TQlXmlTag* RootElementOf(const TQlXmlFile& XmlFile) {
  if (XmlFile.Root()) return XmlFile.Root();
  for (int I = 0; I < XmlFile.NodeCount(); ++I)
    if (const TQlXmlTag* Node = XmlFile.GetNode(I); IsElementTag(*Node)) return Node;
  return nullptr;
}

class TQlXmlFileObject {
 public:
  TQlXmlFileObject();
  virtual ~TQlXmlFileObject();
  TQlXmlFile& XmlFile() { return *FXmlFile; }

 protected:
  std::unique_ptr<TQlXmlFile> FXmlFile;
};

}  // namespace ql
