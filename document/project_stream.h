// A project file read element by element (TDocument::LoadFromFile): a target or node element
// that holds "node" children is read up to the first of them, its object reads what is there,
// and its node children come one at a time, each read and freed in turn. A large project is
// never held whole as a tree beside the document it becomes.
#pragma once

#include <memory>
#include <string_view>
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
class TQlXmlFile;
class TQlXmlTag;

// Raised where a child element follows what the reader already read without it (a row after a
// node's first child node): the load starts over with the whole tree.
struct ETreeNeeded {};

class TProjectStream {
 public:
  // Reads from File, positioned in the root element's content (its start tag the last one pulled).
  explicit TProjectStream(TQlXmlFile& File);
  ~TProjectStream();
  TProjectStream(const TProjectStream&) = delete;
  TProjectStream& operator=(const TProjectStream&) = delete;

  // Element's start tag was the last one pulled: reads its children whole into it up to its
  // first child element named Split. True when such a child follows: then Element's children
  // from that one on come from Next, until Close.
  bool ReadHead(TQlXmlTag& Element, WideStringView Split);
  // The next child element of Element (streamed, the innermost one open): its start tag, whose
  // content the caller reads (Whole, or ReadHead for a streamed one); nullptr after the last.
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
  };
  TOpen* Find(const TQlXmlTag& Element);
  // The next start tag of the level read, with its line (TQlXmlTag::Ordinal) when Line is set;
  // raises for a cancelled parse or input cut short.
  std::unique_ptr<TQlXmlTag> Pull(bool Line = true);

  TQlXmlFile& FFile;
  std::vector<TOpen> FOpen;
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
