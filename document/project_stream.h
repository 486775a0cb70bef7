// A project file read element by element (TDocument::LoadFromFile): a target or node element
// that holds "node" children is read up to the first of them, its object reads what is there,
// and its node children come one at a time, each read and freed in turn. A large project is
// never held whole as a tree beside the document it becomes.
#pragma once

#include <memory>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "core/lazy_text.h"
#include "core/ql_string.h"
#include "core/task.h"

namespace ql {

class TDocument;
class TItem;
class TClassList;
class TLanguageIndex;
class TQlClass;
class TQlXmlArena;
class TQlXmlFile;
class TQlXmlTag;

// Text without the XML white space around it.
WideStringView XmlSpaceTrimmed(WideStringView Text);

// Whether a streamed element's rows are read in turn where its reader allows it (TNode::
// ReadsRowsInTurn; on, tests turn it off to compare what a load tells either way).
extern bool GRowsReadInTurn;

// Raised where a child element follows what the reader already read without it (a row after a
// node's first child node): the load starts over with the whole tree.
struct ETreeNeeded {};

class TProjectStream {
 public:
  // Reads from File, positioned in the root element's content (its start tag the last one pulled);
  // the warnings held go to Task, or to Outer while it holds.
  explicit TProjectStream(TQlXmlFile& File, TTask* Task = nullptr, TWarningHold* Outer = nullptr);
  ~TProjectStream();
  TProjectStream(const TProjectStream&) = delete;
  TProjectStream& operator=(const TProjectStream&) = delete;

  // Element's start tag was the last one pulled: reads its children whole into it up to its
  // first child element named Split. True when such a child follows: then Element's children
  // from that one on come from Next, until Close. With RowsInTurn the head ends before its first
  // "row" instead (true then too): the rest of the head, up to Split, comes from NextInHead, a
  // few children at a time, and the warnings of Element's readers are held until it has come (Held),
  // so that they are told after what reading the whole head tells, as they would be.
  bool ReadHead(TQlXmlTag& Element, WideStringView Split, bool RowsInTurn = false);
  // Whether Element's head has more to come from NextInHead.
  bool InHead(const TQlXmlTag& Element) const;
  // The next children of Element's head (a few of short texts, or one of long ones), read whole
  // and appended to Element: the first of them; nullptr once the head is read (then the warnings
  // held go out).
  TQlXmlTag* NextInHead(const TQlXmlTag& Element);
  // Reads the rest of Element's head and drops it: a reader that failed on the head is told
  // of only when the head holds no fault of the file, which goes first.
  void FinishHead(const TQlXmlTag& Element);
  // Where the warnings of the readers of a head read in turn are held.
  TWarningHold& Held() { return FHeld; }
  // The next child element of Element (streamed, the innermost one open): its start tag, whose
  // content the caller reads (Whole, or ReadHead for a streamed one); nullptr after the last.
  // Raises ETreeNeeded while Element's head has more to come.
  std::unique_ptr<TQlXmlTag> Next(const TQlXmlTag& Element);
  // Reads Child's content (Child is what Next returned last).
  void Whole(TQlXmlTag& Child);
  // Reads Child's content and appends it to Element, where its reader looks for it.
  void Keep(const TQlXmlTag& Element, std::unique_ptr<TQlXmlTag> Child);
  // Element is read to its end: it is no longer streamed.
  void Close(const TQlXmlTag& Element);
  bool IsStreamed(const TQlXmlTag& Element) const;
  // The line of an element it handed out with its place marked (TQlXmlTag::Ordinal); else 0.
  int LineOf(const TQlXmlTag& Tag);
  int LineOfPlace(int32_t Place);

 private:
  struct TOpen {
    TQlXmlTag* Element;
    std::unique_ptr<TQlXmlTag> Pending;  // the child that ended the head, not yet handed out
    bool Ended = false;                  // its end tag was read
    bool InHead = false;                 // the head comes from NextInHead
    WideStringView Split = {};           // what ends the head (the caller's literal)
    TQlXmlArena* Arena = nullptr;        // what the rest of the head is cut from, held
  };
  TOpen* Find(const TQlXmlTag& Element);
  // The next child of Open's head, its content read (Keep: appended to the element); nullptr
  // where the head ends.
  TQlXmlTag* HeadChild(TOpen& Open, bool Keep);
  // The head has come whole (or will not): its arena goes, and the warnings held go out (Tell)
  // or are dropped.
  void EndHead(TOpen& Open, bool Tell);
  // A row is read flat where it can be: its reader takes it as it stands (TLink::ReadRow).
  void ReadChildContent(TQlXmlTag& Child);
  // The next start tag of the level read, with its line (TQlXmlTag::Ordinal) when Line is set;
  // raises for a cancelled parse or input cut short.
  std::unique_ptr<TQlXmlTag> Pull(bool Line = true);

  TQlXmlFile& FFile;
  TTask* const FTask;
  std::vector<TOpen> FOpen;
  TWarningHold FHeld;
};

// The class the last node read named, kept from one parent to the next: a project's nodes
// mostly share a few classes, and each of many small targets holds one node.
struct TNodeClasses {
  const TClassList* Aliases = nullptr;  // the list the alias was found in
  WideString ClassText;                 // the last "class" and its alias
  AnsiString Alias;
  AnsiString ClassName;  // the last class name (the alias as the parent maps it) and its class
  const TQlClass* Class = nullptr;
};

// What the reading of one project hands its readers (TDocument::LoadFromFile makes it, and the
// document holds it while it reads): where their warnings go and where the elements they read
// stand.
struct TProjectRead {
  // The log of the task that loads: what a reader passes over, or reads in a way of its own,
  // is told there.
  TLoadLog Log;
  // The project read element by element; nullptr while a whole tree is read. The elements it
  // hands out hold their places in their Ordinal (it marks them, TQlXmlFile::MarkPlace, the rows
  // of a head too; what elements hold goes without), so that readers passing an element over
  // can say on which line it is.
  TProjectStream* Stream = nullptr;
  // The whole tree being read, whose elements their readers free once read (XmlDoneWith);
  // nullptr while the project is streamed.
  const TQlXmlTag* Tree = nullptr;
  // The element whose rows the links being read come from (TItem::ReadFromTag): where a row
  // stands when its own line is not known.
  const TQlXmlTag* RowsElement = nullptr;
  // The index of the document's languages its rows find theirs in (reading rows changes no
  // language; the document's "lang" elements may come between its targets).
  TLanguageIndex* Languages = nullptr;
  // The nodes' classes, kept for the whole load; nullptr outside one.
  TNodeClasses* NodeClasses = nullptr;
  // The texts the file's reader passed over between the elements it handed out, and told as it
  // went (the element's name, the text without the white space around it): a load that starts
  // over with the whole tree tells only the others. nullptr outside a load.
  std::multiset<std::pair<WideString, WideString>>* ToldTexts = nullptr;

  // " near line N" (SNearLine) for an element of this load; else nothing. A row has nothing
  // here: the messages that name one say where the element holding it stands.
  WideString NearLine(const TQlXmlTag& Tag) const;
  // The same for any element, a row too.
  WideString RowNearLine(const TQlXmlTag& Tag) const;
  // Where an element other than a row stands, for NearLine's text later in the same load
  // (PlaceNearLine): counting its line waits until a message needs it. 0 where nothing would be
  // told.
  int32_t NearPlace(const TQlXmlTag& Tag) const;
  WideString PlaceNearLine(int32_t Place) const;
  // Warns of each attribute of Tag whose name an earlier one has (XML allows a name once; the
  // readers take the first), naming What holds it and the line.
  void TellAttributesTwice(const TQlXmlTag& Tag, const TLazyText& What) const;
  // Tells the texts beside the elements of Element (the document, a target, a node) while a whole
  // tree of a project is read; read element by element the file's reader passes them over and
  // tells them.
  void TellTexts(const TQlXmlTag& Element) const;
  // The stream when Element is streamed; nullptr otherwise.
  TProjectStream* StreamOf(const TQlXmlTag& Element) const;
  // Whether the project is read element by element (nodes then report their progress through
  // the reader, not by their tags' numbers).
  bool Streaming() const { return Stream != nullptr; }
  // The load's index of Document's languages, made again when a language came since; nullptr
  // outside a load.
  const TLanguageIndex* LanguageIndex(const TDocument& Document) const;
};

// The load of Item's document in progress; nullptr outside one.
TProjectRead* LoadOf(const TItem& Item);
// What Item's reader meets: its document's load; outside one (an item read on its own, pasted or
// imported) nothing streamed, and the process-wide task's log.
TProjectRead ReadOf(const TItem& Item);
// The same for what Document's reader meets (nullptr: no document).
TProjectRead ReadOf(const TDocument* Document);
// The same without a copy, for readers of every row: Document's load, else Outside, filled.
const TProjectRead& ReadOf(const TDocument* Document, TProjectRead& Outside);

// "XML error in line N" (the file's last line) and that the file ends before Root is closed.
WideString ProjectCutOffMessage(TQlXmlFile& File, WideStringView Root);

}  // namespace ql
