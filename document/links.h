// Links: the binding of one named value of an item to its row (translatable) or to a field of
// its own (excluded); the string link; the interface through which parsed form values arrive.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/colors.h"
#include "core/ql_object.h"
#include "core/ql_string.h"
#include "document/document_types.h"
#include "document/object_pool.h"

namespace ql {

class TDocument;
class TLanguage;
class TQlXmlByteWriter;
class TTranslation;

// Whether a save writes the rows of text links straight as bytes (TLink::WriteRowBytes; on,
// tests turn it off to compare the files written either way).
extern bool GRowsWrittenAsBytes;

// The bytes of the rows of one item's links, at the file's current depth, for
// TLink::WriteRowBytes; what repeats from row to row (the tags that open and close a row's
// elements at that depth, with their indents and line breaks, and each language's start tag up
// to its id) is made once.
class TRowBytesWriter {
 public:
  explicit TRowBytesWriter(TQlXmlFile& File);
  ~TRowBytesWriter();
  TQlXmlByteWriter& Out() { return *FOut; }
  int Depth() const { return FDepth; }

  // Bytes made once and copied as one piece: PieceRoom bytes at once where they fit, so that the
  // room for a piece is the larger of its size and PieceRoom.
  static constexpr size_t PieceRoom = 32;
  struct TPiece {
    size_t Size = 0;
    char Short[PieceRoom] = {};  // the bytes of a piece of up to PieceRoom, then padding
    std::string Long;            // those of a longer one
    size_t Room() const { return Size > PieceRoom ? Size : PieceRoom; }
    // Lead, Spaces spaces, then Parts.
    void Set(std::string_view Lead, int Spaces, std::initializer_list<std::string_view> Parts);
  };
  [[gnu::always_inline]] static char* Put(char* Out, const TPiece& Piece) {
    if (Piece.Size <= PieceRoom) std::memcpy(Out, Piece.Short, PieceRoom);
    else std::memcpy(Out, Piece.Long.data(), Piece.Size);
    return Out + Piece.Size;
  }
  // The indent and "<row"; the line break, the indent and "<native>" after the start tag; then
  // "</native>" and the line break; "</lang>" and the line break; the indent, "</row>" and the line
  // break; "</row>" and the line break after a row's only text.
  const TPiece& RowStart() const { return FRowStart; }
  const TPiece& NativeStart() const { return FNativeStart; }
  const TPiece& NativeEnd() const { return FNativeEnd; }
  const TPiece& LangEnd() const { return FLangEnd; }
  const TPiece& RowEnd() const { return FRowEnd; }
  const TPiece& OneLineEnd() const { return FOneLineEnd; }
  // The room of the pieces a row may write but the languages' start tags.
  size_t PiecesRoom() const { return FPiecesRoom; }

  // Room for the start tags of Count translations of the next row.
  void BeginRow(int Count) {
    if (FIds.size() < static_cast<size_t>(Count)) FIds.resize(static_cast<size_t>(Count));
  }
  // The indent, "<lang", and the id attribute of the language of Translation (the row's
  // translation at Index, whose document is Document) as the attribute list writes it, with its
  // closing quote; kept until the next BeginRow that needs more. The document's languages stay as
  // they are while its links are written.
  const TPiece& LanguageStart(int Index, const TTranslation& Translation, const TDocument* Document);
  // Set by the writes of a row whose texts may hold a character without a code (a save then has
  // TLink::TellUnwritableText look at that row alone); TakeSuspect reads and clears it.
  bool* Suspect() { return &FSuspect; }
  bool TakeSuspect() { return std::exchange(FSuspect, false); }
  // The document of a row that Link owns (its row's GetDocument), found once for the links of
  // one parent: it depends on the parent alone, which stays while the rows are written.
  const TDocument* OwnRowDocument(const TLink& Link, const TItem* Parent);
  // Whether the parent of a link (not null) was checked (TLink::CheckParent) for a link before:
  // what that checks is the parent's alone, which stays while the rows are written.
  bool IsCheckedParent(const TItem* Parent) const { return Parent && Parent == FCheckedParent; }
  void SetCheckedParent(const TItem* Parent) { FCheckedParent = Parent; }

 private:
  struct TId {
    const TDocument* Document = nullptr;
    int Language = -1;
    bool Made = false;
    TPiece Start;
  };
  const TPiece& MakeLanguageStart(int Index, const TTranslation& Translation, const TDocument* Document);
  std::unique_ptr<TQlXmlByteWriter> FOut;
  int FDepth;
  TPiece FRowStart, FNativeStart, FNativeEnd, FLangEnd, FRowEnd, FOneLineEnd;
  size_t FPiecesRoom = 0;
  std::vector<TId> FIds;  // by translation index
  bool FSuspect = false;
  const TItem* FDocumentParent = nullptr;
  const TDocument* FDocument = nullptr;
  const TItem* FCheckedParent = nullptr;
};

// A value parsed from a form file; the form component model implements it.
class TParameter : public TQlObject {
  QL_ABSTRACT_CLASS(TParameter, TQlObject)

 public:
  virtual TColor GetAsColor() = 0;
  virtual int64_t GetAsInteger() = 0;
  virtual const TQlPicture* GetAsPicture() = 0;
  virtual WideString GetAsText() = 0;
  virtual void SetAsColor(TColor Value) = 0;
  virtual void SetAsInteger(int64_t Value) = 0;
  virtual void SetAsPicture(const TQlPicture* Value) = 0;
  virtual void SetAsText(const WideString& Value) = 0;
  virtual void SetHandled() = 0;
};

class TLink : public TQlXmlObject {
  QL_ABSTRACT_CLASS(TLink, TQlXmlObject)
  QL_POOLED_OBJECTS

 public:
  TLink() = default;  // inline: a scan makes links by the hundred thousand
  ~TLink() override;

  // Inherited slots.
  void Assign(const TQlObject& Source) override;
  int Compare(const TQlObject& Obj) const override;
  WideString GetElementName() const override;  // "field" with an own value, else "row"
  int GetElementKind() const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  // The element SaveToXml writes, for a string link whose row holds plain text (no old native,
  // no test translation), written by Out at Depth levels of indentation: the same bytes, with no
  // attribute list and no wide string made. False, nothing written, for any other link.
  bool WriteRowBytes(TRowBytesWriter& Rows) const;
  // The save tells of a row whose texts hold a character that XML 1.0 refuses and that no "#"
  // code gives (FindUnwritableUnit): it is written as it is, and XML tools refuse the file.
  void TellUnwritableText() const;

  // New virtual operations, in slot order.
  virtual TFieldClass GetFieldClass() const = 0;
  virtual int GetEditOptions() const;
  virtual bool IsDataLink() const;
  virtual void Changed();
  virtual void Changing();
  virtual void CurrentRowChanged();
  virtual void HandleParameter(TParameter& Parameter);
  virtual void WriteValueAttribute(TQlXmlAttributes& Attributes) const;
  virtual void ReadValueAttribute(const WideString& Attribute);

  // Structure.
  // Kept as long as the name stays as it is.
  WideStringView GetName() const { return FName.View(); }
  void SetName(WideString Value);  // taken, not copied, by a link just made
  // SetName, the id following: the link is stored, and found again when read, by Value alone.
  void SetNameAndId(WideString Value);
  // Stores the name without moving the link in its parent's list (readers).
  void SetNameField(const WideString& Value) { StoreName(Value); }
  // The first name the link was given through SetName.
  WideStringView GetId() const;
  TItem* GetParent() const { return FParent; }
  void SetParent(TItem* Item);
  TNode* GetNode() const;
  TTarget* GetTarget() const;
  TDocument* GetDocument() const;
  WideString GetAttributeName() const;
  WideString GetRelativeContext() const;
  // The same added to Out (a search reads it for every row).
  void AppendRelativeContext(WideString& Out) const;
  WideString GetContextPath() const;
  bool IsStringLink() const;
  // Set for links created by class (reader, scanner); the class is written unless it is the
  // parent's default link class.
  bool IsClassStored() const { return FClassStored; }
  void SetClassStored(bool Value) { FClassStored = Value; }
  bool GetStored() const { return FStored; }
  void SetStored(bool Value) { FStored = Value; }
  bool GetReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  bool GetNameLeftOutOfContext() const { return FNameLeftOutOfContext; }
  void SetNameLeftOutOfContext(bool Value) { FNameLeftOutOfContext = Value; }
  void ItemChanged();

  // Values.
  TRow* GetRow() const { return FRow; }
  TField* GetOwnValue() const { return FOwnValue; }
  bool IsNull() const;
  TField* GetNativeField() const;
  TField* GetTranslationValue() const;
  TField* GetDisplayField() const;
  TField* GetLocalizedField() const;
  TTranslation* GetCurrentTranslation() const;
  bool IsTranslated() const;
  bool IsTranslatedInRelated() const;
  bool IsTranslatedInDefault() const;
  bool HasTranslation() const;
  bool BuildsTranslation() const;
  bool NeedsTranslation() const;
  bool IsSameAsNative() const;
  bool HasTranslationData() const;
  void ClearTranslation();
  void ClearStatus(TRowStatuses Statuses);

  // Life.
  void CreateOwnField();
  void CreateRow();
  void ApplyExclusion(const WideString& Native);
  bool IsExcluded(const WideString& Native) const;
  // What IsExcluded finds alike for every link of one class under one parent while the
  // document's settings and state stay as they are, taken once for many links (a scan making the links
  // of a node). PerLink: each link's own context decides, so each is asked in full.
  struct TExclusionChecks {
    const TItem* Parent = nullptr;
    TFieldClass FieldClass = nullptr;
    const TDocument* Document = nullptr;
    bool PerLink = true;
    bool Excluded = false;  // the class is excluded whatever the text
    bool TextRule = false;  // the excluded characters apply (text links)
    TNode* Node = nullptr;  // the parent's owner node
    // The document's excluded-text rule for units below 128, taken once: a text is excluded
    // when every unit is one of TextSkips (an excluded character, or a control character or white
    // space the document excludes). TextRuleOn: the document uses a set of excluded characters.
    bool TextRuleOn = false;
    uint64_t TextSkips[2] = {0, 0};
    // A link under Parent without row and value gets its row in one step (MakeFirstRow): the
    // document is busy and no context is excluded. FirstText: the row's native text is set in
    // that step too (text links while the document processes).
    bool FirstRows = false;
    bool FirstText = false;
    // PerLink: the path of the parent's node, which begins the context of each of its links.
    WideString NodePath;
  };
  static TExclusionChecks ExclusionChecksFor(const TItem& Parent, TFieldClass FieldClass);
  bool IsExcluded(WideStringView Native, const TExclusionChecks& Checks) const;
  void FreeRow();
  void FreeValue();
  void RemoveIfUnused();
  void ShareRow(TRow* Row);
  void ShareWith(TLink* Other);
  void Unshare();
  bool IsShared() const { return FShared; }
  bool IsUnused() const { return FUnused; }
  // Being freed with the whole document: its item, node and row go too, so it leaves them as
  // they are.
  bool IsLeavingWithDocument() const { return FLeavingWithDocument; }
  void BeginScan();
  void MarkUsed();
  void EndScan();
  void HandleProperty(TParameter& Parameter);
  void CheckParent() const;
  void CheckName() const;
  void CheckNative() const;

  // The events of a link, almost never set: a block of their own (from the pool that holds the
  // links), made the first time one is assigned.
  struct TEvents {
    QL_POOLED_OBJECTS
   public:
    TNotifyEvent OnChange;
    TNotifyEvent OnShare;
    TNotifyEvent OnChanging;
    TNotifyEvent OnCurrentRow;
  };
  // Made when not yet made: to assign one.
  TEvents& Events();

 protected:
  // The text of a string link that has neither own value nor row (TStringLink).
  WideStringView GetLocalText() const { return FRare ? FRare->LocalText.View() : WideStringView(); }
  void SetLocalText(WideStringView Value);

 private:
  void StoreName(const WideString& Value);
  // IsExcluded but for the excluded contexts.
  bool IsExcludedBesidesContext(const WideString& Native, const TDocument& Document) const;

  // What few links have, in one block made when first needed: the id while it differs from
  // the name (none: an empty id), the events, a string link's text of its own.
  struct TRare {
    QL_POOLED_OBJECTS
   public:
    std::unique_ptr<WideString> OtherId;
    std::unique_ptr<TEvents> Events;
    TPooledText LocalText;
    bool empty() const { return !OtherId && !Events && LocalText.empty(); }
  };
  TRare& Rare() {
    if (!FRare) FRare = std::make_unique<TRare>();
    return *FRare;
  }
  const WideString* OtherId() const { return FRare ? FRare->OtherId.get() : nullptr; }
  // No id apart from the name any more; the block goes when nothing is left in it.
  void DropOtherId();

  // Ordered by size: a project holds one link per row. The id is nearly always the name, so
  // only an id that differs from the current name is kept apart.
  TPooledText FName;
  std::unique_ptr<TRare> FRare;
  TField* FOwnValue = nullptr;  // owned unless shared
  TItem* FParent = nullptr;  // not owned
  TRow* FRow = nullptr;  // owned unless shared
  bool FIdIsName = false;
  bool FStored = true;
  bool FClassStored = false;
  bool FShared = false;
  bool FReadOnly = false;
  bool FNameLeftOutOfContext = false;
  bool FUnused = false;
  // Set by the item that frees the link while the whole document goes.
  bool FLeavingWithDocument = false;

  // Reads the row from its element; whether the element marks the link "excluded" (found in the
  // same pass over the attributes).
  bool ReadRow(const TQlXmlTag& Tag);
  // A translation of the row's element RowTag whose language id (Id) names no project language
  // is left out, and the user told.
  void PassOverTranslation(const TQlXmlTag& RowTag, WideStringView Id) const;
  // Names each attribute of a row's element (TranslationId empty) or of a translation's element
  // that is not among Known in a warning: its reader passes it over.
  template <class TAttributes, size_t N>
  void TellUnknownAttributes(const TAttributes& Attributes, const WideStringView (&Known)[N],
                             WideStringView TranslationId) const;
  // The row ApplyExclusion makes for a link that has neither row nor value yet and is not
  // excluded, made in one step; false (nothing done) in any other case. TextSet: the native
  // text of a text row made while the document processes is set too, as SetText sets it.
  bool MakeFirstRow(WideStringView Native, const TExclusionChecks& Checks, bool& TextSet);
  friend class TStringLink;
  friend class TItem;  // appends the links of a scan by the batch (AppendStringLinks)
  static void ReadTranslation(TTranslation& Translation, const TQlXmlTag& Tag);
};

// The default link class of items: a string value.
class TStringLink : public TLink {
  QL_CLASS(TStringLink, TLink)

 public:
  TFieldClass GetFieldClass() const final;  // TStringField, whatever the subclass
  void Assign(const TQlObject& Source) override;  // then the text
  void HandleParameter(TParameter& Parameter) override;

  WideString GetNative() const;
  void SetNative(const WideString& Text);
  // SetNative with the exclusion checks of the link's parent taken once (Checks): the same
  // result, in one step for a link just made.
  void SetFirstNative(WideStringView Text, const TExclusionChecks& Checks);
  WideString GetDisplayText() const;
  WideString GetLocalizedText() const;
  // The value of a link without own value and row (also the owner's default): nearly every
  // link has a row, so the text is kept with what few links have.
  using TLink::GetLocalText;
  using TLink::SetLocalText;
};

}  // namespace ql
