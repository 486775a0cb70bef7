/*
 * Rows hold a native value and one translation per project language, a translation's place in the
 * row's list being its language index. SetData or SetFirstData binds a row to its link and must
 * come first, since the field class, node and document are all reached through that link. Edits
 * through setters such as SetComment and SetStatus lead to TRow::Changed, which marks the document
 * modified and tells the row's link and sharing links. Translations live in pool blocks whose
 * first word leads back to the row. Seldom used data sits in a separate block, freed once empty.
 * TRowList finds rows by native text, by bisection once sorted.
 */
#include "document/rows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/comparisons.h"
#include "core/format.h"
#include "core/pseudo_translation.h"
#include "document/document.h"
#include "document/document_strings.h"
#include "document/items.h"
#include "document/languages.h"
#include "document/links.h"
#include "document/nodes.h"
#include "document/targets.h"
#include "document/typed_fields.h"
#include "document/typed_links.h"

namespace ql {

namespace {

// The source is made on the first call, so it can be set from another unit's static
// initialization. The reference serves both the setter, which writes through it, and the getter.
TTranslationEditSettingsSource& EditSettingsSource() {
  static TTranslationEditSettingsSource Source;
  return Source;
}

// A new field of the class; EInvalidCast for a class that makes no field. Text fields, nearly
// every field of a project, are made as their class description makes them, without the cast.
std::unique_ptr<TField> CreateField(TFieldClass FieldClass) {
  if (FieldClass == &TStringField::StaticClass()) return QlCreate<TStringField>();
  return FieldClass ? QlCast<TField>(FieldClass->Create()) : nullptr;
}

// The translation at Index, or nullptr for an index outside the list (no language selected).
TTranslation* TranslationAt(const TRow& Row, int Index) {
  return Index >= 0 && Index < Row.GetTranslationCount() ? Row.GetTranslation(Index) : nullptr;
}

// No document counts as not closing, so a row without one is still detached in its destructor.
bool IsDocumentClosing(const TDocument* Document) { return Document && Document->GetState() == dsClosing; }

// Characters of a context or native kept in a menu caption. The dots come on top: a text of 50
// characters shows as 30 plus "...", 33 in all, while one of exactly 30 is shown whole.
constexpr size_t CaptionLength = 30;

}  // namespace

void SetTranslationEditSettingsSource(TTranslationEditSettingsSource Source) { EditSettingsSource() = std::move(Source); }

// The source is asked on every call, so changed options take effect at the next edit. An empty
// function counts as no source.
TTranslationEditSettings GetTranslationEditSettings() {
  const auto& Source = EditSettingsSource();
  return Source ? Source() : TTranslationEditSettings{};
}

// ---- TTranslation -----------------------------------------------------------------------------

TTranslation::TTranslation() = default;
TTranslation::~TTranslation() = default;

// Fields are copied straight, not through the setters, so the row's Changed is not called for
// comment, percent or status. A source of another class leaves everything past the base part as it
// was.
void TTranslation::Assign(const TQlObject& Source) {
  TQlXmlObject::Assign(Source);
  const auto* Other = dynamic_cast<const TTranslation*>(&Source);
  if (!Other) return;
  FComment = Other->FComment;
  FLanguageIndex = Other->FLanguageIndex;
  FPercent = Other->FPercent;
  FHidden = Other->FHidden;
  FStatus = Other->FStatus;
  FTest = Other->FTest;
  if (!Other->FValue) {
    FValue.reset();
    return;
  }
  // A missing value is made in the class of the source's value, not of this row's field class, and
  // is attached before it is filled. A value already there is kept and only assigned to.
  if (!FValue) {
    FValue = QlCast<TField>(Other->FValue->CreateOfSameClass());
    FValue->SetRow(GetRow());
    FValue->SetTranslation(this);
  }
  FValue->Assign(*Other->FValue);
}

TDocument* TTranslation::GetDocument() const {
  const TRow* Row = GetRow();
  return Row ? Row->GetDocument() : nullptr;
}

// Gives nullptr when the index lies outside the document's languages, as well as for a translation
// without a row or document.
TLanguage* TTranslation::GetLanguage() const {
  const TDocument* Document = GetDocument();
  if (!Document || FLanguageIndex < 0 || FLanguageIndex >= Document->GetLanguageCount()) return nullptr;
  return Document->GetLanguage(FLanguageIndex);
}

TField* TTranslation::GetNative() const {
  const TRow* Row = GetRow();
  return Row ? Row->GetNative() : nullptr;
}

bool TTranslation::IsStringRow() const {
  const TRow* Row = GetRow();
  return Row && Row->IsStringRow();
}

// Percent, status and the flags do not count: a translation with nothing but a comment is not
// empty, though its row is not translated by it.
bool TTranslation::IsEmpty() const { return (!FValue || FValue->IsNull()) && FComment.empty(); }

void TTranslation::SetComment(const WideString& Text) {
  if (Text == FComment.Get()) return;
  FComment.Set(Text);
  if (TRow* Row = GetRow()) Row->Changed();
}

void TTranslation::SetPercent(uint8_t Value) {
  if (Value == FPercent) return;
  FPercent = Value;
  if (TRow* Row = GetRow()) Row->Changed();
}

// The refusal for an empty translation is silent. Code that empties a value can therefore still
// set tsNotReady afterwards, but a status meant for a new value must be set after that value.
void TTranslation::SetStatus(TTranslationStatus Value) {
  if (Value == FStatus) return;
  if (IsEmpty() && Value != tsNotReady) return;
  FStatus = Value;
  if (TRow* Row = GetRow()) Row->Changed();
}

// Steps through the numbers 0 to 5 and wraps: (5 + 1) % 6 = 0. Going through SetStatus keeps its
// rule, so an empty translation does not step to a status other than tsNotReady.
void TTranslation::CycleStatus() { SetStatus(static_cast<TTranslationStatus>((FStatus + 1) % 6)); }

// Writes the fields directly and leaves the language index and the hidden and test flags alone. It
// does not call the row's Changed itself; ClearRow does so once after resetting all translations.
void TTranslation::Reset() {
  FComment.clear();
  FPercent = 100;
  FStatus = tsNotReady;
  if (FValue) FValue->SetToNull();
}

// The new value learns its translation before it goes in. After the swap the parameter holds the
// former value, whose ownership passes to the caller; nullptr in leaves the translation without a
// value object, which IsEmpty treats like a null value.
std::unique_ptr<TField> TTranslation::ExchangeValue(std::unique_ptr<TField> Value) {
  if (Value) Value->SetTranslationOwner(this);
  FValue.swap(Value);
  return Value;
}

// Any former value is freed. Without a row, or with a row that has no link, there is no field
// class and the value stays nullptr. The owner is set before TranslationAttached, so the field can
// reach its translation there.
void TTranslation::CreateValue() {
  const TRow* Row = GetRow();
  FValue = CreateField(Row ? Row->GetFieldClass() : nullptr);
  if (!FValue) return;
  FValue->SetTranslationOwner(this);
  FValue->TranslationAttached();
}

void TTranslation::MakeTest() {
  if (!IsStringRow() || !FValue) return;
  const TField* Native = GetNative();
  const TLanguage* Language = GetLanguage();
  if (!Native || !Language) return;
  const WideString NativeText = Native->GetText();
  // A language without test settings gets the native text unchanged as its test translation.
  const WideString Text =
      Language->Test ? Language->Test->MakeTestTranslation(NativeText, Language->GetScript()) : NativeText;
  FValue->SetText(Text);
  FTest = true;  // after SetText, whose change protocol clears the flag
}

void TTranslation::ClearTest() {
  if (FValue) FValue->SetToNull();
  FTest = false;
}

// An integer translation equal to its native, say 5 for 5, is dropped as no translation; its
// comment, percent and status go with it through Reset. A missing value fails the cast and is left
// alone.
void TTranslation::DropIntegerSameAsNative() {
  const TField* Native = GetNative();
  if (Native && dynamic_cast<const TIntegerField*>(FValue.get()) && FValue->Equals(*Native)) Reset();
}

void TTranslation::ApplySelectStatus() {
  if (IsEmpty()) return;
  const TTranslationEditSettings Settings = GetTranslationEditSettings();
  if (Settings.AutoSelectStatus) SetStatus(Settings.SelectStatus);
}

// The settings are read once, so the whole pass works with one set of them. The value is settled
// first, then comment and status, and last the duplicates, which take the final text.
void TTranslation::ApplyEditRules() {
  const TTranslationEditSettings Settings = GetTranslationEditSettings();
  // A text edited down to nothing leaves no translation, as Clear leaves none: otherwise it would
  // keep its status and count as translated.
  if (FValue && !FValue->IsNull() && FValue->IsString() && FValue->GetText().empty()) FValue->SetToNull();
  // Also reached by a text just set to null above. tsNotReady is the one status SetStatus takes
  // from an empty translation; a comment kept by the settings makes it non-empty, and the status
  // still falls back.
  if (!FValue || FValue->IsNull()) {
    if (Settings.AutoClearComment) SetComment({});
    SetStatus(tsNotReady);
  } else if (Settings.AutoModifyStatus && FStatus < Settings.ModifyStatus) {
    // The status is only raised: one already at or past ModifyStatus in the order of the
    // enumeration stays.
    SetStatus(Settings.ModifyStatus);
  }
  TRow* Row = GetRow();
  if (!Row) return;
  Row->AutoTranslateDuplicates();
  if (TDocument* Document = GetDocument()) Document->UpdateStatusView();
}

// ---- TTranslationList -------------------------------------------------------------------------

static_assert(sizeof(TTranslation) == 32 && TTranslationList::BlockBytes(1) % alignof(std::max_align_t) != 0,
              "a row's block of translations takes no granule skipped to align it");

// First to last, as a vector of owners frees them.
TTranslationList::~TTranslationList() {
  // The translations were made by placement new in the blocks, so their destructors are called by
  // hand, and before any block goes back to the pool.
  for (std::uint32_t I = 0; I < FSize; ++I) (*this)[I]->~TTranslation();
  if (!FFirst) return;
  // The low bit of the owner word tells a TMore from a row. The first block is freed last because
  // its word is the way to the further blocks. Each block must go back with the size it was
  // allocated with, which is why its room is kept.
  if (FFirst->Owner & 1) {
    TMore* More = MoreOf(*FFirst);
    for (const TBlock& Block : More->Blocks) PoolFreeObject(Block.Head, BlockBytes(Block.Room));
    delete More;
  }
  PoolFreeObject(FFirst, BlockBytes(FFirstCount));
}

// Walks the further blocks, turning a list index into a slot. With a first block of 2 and further
// ones of 1 and 4, index 4 gives 4 - 2 = 2, past the first further block, then 4 - 3 = 1, slot 1
// of the next. Index must be at least FFirstCount, or the unsigned difference wraps, and the list
// must have a TMore.
TTranslationList::THead* TTranslationList::BlockOf(std::size_t Index, std::size_t& Slot) const {
  std::size_t Start = FFirstCount;  // the index of a block's first translation
  for (const TBlock& Block : MoreOf(*FFirst)->Blocks) {
    if (Index - Start < Block.Room) {
      Slot = Index - Start;
      return Block.Head;
    }
    Start += Block.Room;
  }
  std::abort();  // Index past the room
}

TTranslation* TTranslationList::Later(std::size_t Index) const {
  std::size_t Slot = 0;
  THead* Head = BlockOf(Index, Slot);
  return Items(Head) + Slot;
}

// Room is made before the size changes, so a failed allocation leaves the list with the
// translations it had. The sum is taken in size_t, where a full 32-bit count does not wrap to 0.
TTranslation* TTranslationList::EmplaceLater(TRow* Row) {
  Grow(Row, std::size_t(FSize) + 1, true);
  std::size_t Slot = FSize;
  // Slot goes in by value as the index and by reference as the result, so the same variable can
  // serve for both.
  THead* Head = Slot < FFirstCount ? FFirst : BlockOf(Slot, Slot);
  TTranslation* Translation = Place(Head, Slot);
  ++FSize;
  return Translation;
}

// The list must not be empty, or the size wraps. The room stays with the list, and a later
// emplace_back uses it again.
void TTranslationList::pop_back() noexcept {
  TTranslation* Last = (*this)[--FSize];
  Last->~TTranslation();
}

// Adds blocks and never moves or enlarges one, so pointers to translations stay valid and the slot
// arithmetic in GetRow holds.
void TTranslationList::Grow(TRow* Row, std::size_t Count, bool OneByOne) {
  static_assert(MostInBlock < TTranslation::NoSlot, "every slot of a block is told from none");
  // The size and the first block's room are 32-bit fields, so a larger count is refused before
  // anything is allocated.
  if (Count > UINT32_MAX) throw std::bad_alloc();
  auto Make = [](std::size_t Room, std::uintptr_t Owner) {
    auto* Head = static_cast<THead*>(PoolAllocateObject(BlockBytes(Room)));
    Head->Owner = Owner;
    return Head;
  };
  if (!FFirst) {
    // A count above what one block may hold fills the first block to its limit and goes on below
    // for the rest.
    const std::size_t Room = std::min(Count, MostInBlock);
    FFirst = Make(Room, reinterpret_cast<std::uintptr_t>(Row));
    FFirstCount = static_cast<std::uint32_t>(Room);
    if (Count <= Room) return;
  }
  TMore* More = (FFirst->Owner & 1) ? MoreOf(*FFirst) : nullptr;
  std::size_t Room = FFirstCount;
  if (More)
    for (const TBlock& Block : More->Blocks) Room += Block.Room;
  if (Room >= Count) return;
  const std::size_t Missing = Count - Room;
  // Division rounded up: if a block held 10, a shortfall of 25 would need (25 + 9) / 10 = 3
  // blocks.
  const std::size_t Needed = (Missing + MostInBlock - 1) / MostInBlock;
  // The TMore is released to the list only after its reserve has succeeded, so a throw frees it
  // and leaves the first block naming the row. From then on the first block reaches the row
  // through TMore, which is why the row is stored there too.
  if (!More) {
    auto Made = std::make_unique<TMore>();
    Made->Row = Row;
    Made->Blocks.reserve(Needed);
    More = Made.release();
    FFirst->Owner = reinterpret_cast<std::uintptr_t>(More) | 1;
  } else {
    // With the places reserved, push_back cannot fail after a block has been allocated, which
    // would lose that block.
    More->Blocks.reserve(More->Blocks.size() + Needed);
  }
  // Each block is the list's as soon as it is made: a failure leaves it for the list to free.
  while (Room < Count) {
    // Growing one by one doubles the room: with room for 3 and a fourth wanted, max(1, 3) = 3
    // makes it 6, and the next step makes it 12, up to the limit of a block. A plain reserve takes
    // just what is missing.
    const std::size_t Made = std::min(OneByOne ? std::max(Count - Room, Room) : Count - Room, MostInBlock);
    // Further blocks get the same tagged word as the first, so a translation in any of them finds
    // the row the same way.
    More->Blocks.push_back({Make(Made, FFirst->Owner), Made});
    Room += Made;
  }
}

// ---- TRow -------------------------------------------------------------------------------------

TRow::TRow() { NativesChanged(); }

TRow::~TRow() {
  NativesChanged();
  // The row is taken apart from its surroundings only when it goes alone; when the link or
  // document goes with it, this is skipped. The loop relies on Unshare taking the link off the
  // list. FRare is tested on every turn because RemoveSharingLink frees the block with the last
  // link.
  if (FLink && FNative && !FLink->IsLeavingWithDocument() && !IsDocumentClosing(GetDocument())) {
    while (FRare && !FRare->SharingLinks.empty()) FRare->SharingLinks.back()->Unshare();
    if (TNode* Node = GetNode()) Node->RemoveRow(this);
  }
}

// The null check comes before any change, so a refused call leaves the row as it was. The link is
// stored first because the field class for the native and translations is read through it.
void TRow::SetData(TLink* Link) {
  if (!Link) throw Exception(Format(res::SNullData, {AnsiString(ClassName())}));
  FLink = Link;
  FNative = CreateField(Link->GetFieldClass());
  if (FNative) FNative->SetRow(this);
  // Old translations may hold values of another link's field class, so they are made anew instead
  // of kept.
  ClearTranslations();
  // The link's node, looked up once: it gives the document and takes the row.
  TNode* Node = Link->GetNode();
  // Without a node or document the number of languages is unknown, and the row stays without
  // translations.
  if (const TDocument* Document = Node ? Node->GetDocument() : nullptr) AddTranslations(Document->GetLanguageCount());
  // Integer links hand their value reader to the row's field (checked by class: most rows are text).
  if (FNative && &Link->ClassType() != &TStringLink::StaticClass() && Link->InheritsFrom(TIntegerLink::StaticClass())) {
    // Both sides are checked by class before the static_casts: the link above and the field here.
    if (FNative->InheritsFrom(TIntegerField::StaticClass()))
      static_cast<TIntegerField&>(*FNative).OnGetValue = static_cast<const TIntegerLink*>(Link)->OnGetValue;
  }
  // The node gets the row last, when native and translations are in place.
  if (Node) Node->AddRow(this);
}

void TRow::SetFirstData(TLink* Link, TNode& Node, TDocument& Document, WideStringView Native, int32_t MaxLength) {
  if (!Link) throw Exception(Format(res::SNullData, {AnsiString(ClassName())}));
  FLink = Link;
  // The objects are made here as QlCreate makes them (constructor, then Initialize), without
  // its call and its owner's move for each: a scan makes three for every row.
  auto* Field = new TStringField();
  // Owned by the row before Initialize runs, so an exception there does not leak the field.
  FNative.reset(Field);  // a row given its first data has no native yet
  Field->Initialize();
  Field->SetRow(this);
  Field->SetFirstText(Native, MaxLength, Document);
  const int Languages = Document.GetLanguageCount();
  if (Languages == 1 && FTranslations.empty()) {
    // One language (most projects): its translation made as AddTranslations makes it, the row
    // being a text row without translations.
    FTranslations.reserve(this, 1);
    // Allocated before the translation is added, so a failed allocation does not leave a
    // translation without a value in the list.
    auto* Value = new TStringField();
    TTranslation* Translation = FTranslations.emplace_back(this);  // room reserved: no throw
    Translation->Initialize();
    Translation->Bind(0);
    Translation->FValue.reset(Value);
    Value->Initialize();
    Value->SetTranslationOwner(Translation);
    Value->TranslationAttached();
  } else {
    // Taken with several languages, with none, where it does nothing, or when the row already has
    // translations.
    AddTranslations(Languages);
  }
  Node.AddRow(this);
}

TFieldClass TRow::GetFieldClass() const { return FLink ? FLink->GetFieldClass() : nullptr; }

// Compares the exact class: a class derived from TStringField does not make a text row.
// AddTranslations relies on this when it makes plain TStringField values.
bool TRow::IsStringRow() const { return GetFieldClass() == &TStringField::StaticClass(); }

// Makes a field just to ask for its display name; it is freed on return.
WideString TRow::GetDataTypeName() const {
  const auto Field = CreateField(GetFieldClass());
  return Field ? Field->GetDisplayName() : WideString();
}

TItem* TRow::GetItem() const { return FLink ? FLink->GetParent() : nullptr; }

WideString TRow::GetLinkName() const { return FLink ? WideString(FLink->GetName()) : WideString(); }

AnsiString TRow::GetTypeName() const {
  const TItem* Item = GetItem();
  return Item ? Item->GetTypeName() : AnsiString();
}

// A property name is given only for a row whose item has a type name; other rows give an empty
// string, whatever their link is called.
AnsiString TRow::GetComponentPropertyName() const {
  return GetTypeName().empty() ? AnsiString() : WideToAnsi(GetLinkName(), 0);
}

// Drops bracketed indexes: "Items[0].Text" becomes "Items.Text". A closing bracket without an
// opening one is kept, and after an opening one that is never closed the rest is dropped.
AnsiString TRow::GetPropertyNameWithoutIndexes() const {
  const AnsiString Name = GetComponentPropertyName();
  AnsiString Result;
  bool InIndex = false;
  for (char C : Name) {
    if (C == '[') InIndex = true;
    else if (C == ']' && InIndex) InIndex = false;
    else if (!InIndex) Result += C;
  }
  return Result;
}

TNode* TRow::GetNode() const { return FLink ? FLink->GetNode() : nullptr; }

TTarget* TRow::GetTarget() const {
  const TNode* Node = GetNode();
  return Node ? Node->GetTarget() : nullptr;
}

TDocument* TRow::GetDocument() const { return FLink ? FLink->GetDocument() : nullptr; }

TLanguage* TRow::GetNativeLanguage() const {
  const TTarget* Target = GetTarget();
  return Target ? Target->GetNativeLanguage() : nullptr;
}

WideString TRow::GetRelativeContext() const { return FLink ? FLink->GetRelativeContext() : WideString(); }

void TRow::AppendRelativeContext(WideString& Out) const {
  if (FLink) FLink->AppendRelativeContext(Out);
}

WideString TRow::GetContextPath() const { return FLink ? FLink->GetContextPath() : WideString(); }

void TRow::ThrowTranslationIndexError() { throw EListError(res::SListIndexError); }

// Binds before the value is made, so the field can find its language when attached. The count
// already includes the new translation: with two present, it gets index 2. TranslationAt relies on
// index and language being the same.
TTranslation* TRow::AddTranslation() {
  TTranslation* Result = FTranslations.emplace_back(this);
  Result->Initialize();
  Result->Bind(GetTranslationCount() - 1);
  Result->CreateValue();
  return Result;
}

// A count of zero or less does nothing. The room for all is reserved first, so that emplace_back
// below allocates nothing.
void TRow::AddTranslations(int Count) {
  if (Count <= 0) return;
  FTranslations.reserve(this, FTranslations.size() + static_cast<size_t>(Count));
  if (GetFieldClass() != &TStringField::StaticClass()) {
    for (int I = 0; I < Count; ++I) AddTranslation();
    return;
  }
  // Text rows, nearly every row of a project: the translations are made in the room reserved,
  // their values mostly cut from the thread's run at once; each value is still owned and freed
  // on its own.
  constexpr int Batch = 8;
  // Works in batches bounded by the array on the stack: 20 languages are made as 8, 8 and 4.
  for (int Done = 0; Done < Count;) {
    const int N = std::min(Count - Done, Batch);
    void* Blocks[Batch];
    // Room to spare for the rounding of the sizes.
    if (PoolRunHasRoom(static_cast<std::size_t>(N) * (sizeof(TStringField) + sizeof(void*)))) {
      for (int I = 0; I < N; ++I) Blocks[I] = PoolCutFromRun<sizeof(TStringField)>();
    } else {
      // Too little room in the run: the blocks come from the pool in one call instead, and are
      // used and freed in the same way.
      std::size_t Sizes[Batch];
      for (int I = 0; I < N; ++I) Sizes[I] = sizeof(TStringField);
      PoolAllocateMany(Sizes, static_cast<std::size_t>(N), Blocks);
    }
    int ValuesTaken = 0;  // blocks that values own by now
    try {
      for (int I = 0; I < N; ++I) {
        TTranslation* Result = FTranslations.emplace_back(this);  // room reserved: no throw
        Result->Initialize();
        Result->Bind(GetTranslationCount() - 1);
        std::unique_ptr<TField> Value(::new (Blocks[I]) TStringField());
        ValuesTaken = I + 1;
        Value->Initialize();
        Result->FValue = std::move(Value);
        Result->FValue->SetTranslationOwner(Result);
        Result->FValue->TranslationAttached();
      }
    } catch (...) {
      // Frees just the blocks no value owns. If Initialize throws for the fourth of 8 values,
      // ValuesTaken is 4: blocks 0 to 3 belong to their values, and 4 to 7 are given back here.
      for (int I = ValuesTaken; I < N; ++I) PoolFree(Blocks[I], sizeof(TStringField));
      throw;
    }
    Done += N;
  }
}

// Last first, as owning lists free their items.
void TRow::ClearTranslations() {
  while (!FTranslations.empty()) FTranslations.pop_back();
}

// A negative index turns into a huge unsigned one, so at() throws for it too.
TLink* TRow::GetSharingLink(int Index) const {
  if (!FRare) throw std::out_of_range("TRow::GetSharingLink");
  return FRare->SharingLinks.at(static_cast<size_t>(Index));
}

// A null link or one already listed is ignored, so a link is notified once per change and removed
// by one call.
void TRow::AddSharingLink(TLink* Link) {
  if (!Link) return;
  std::vector<TLink*>& Sharing = Rare().SharingLinks;
  if (std::find(Sharing.begin(), Sharing.end(), Link) == Sharing.end()) Sharing.push_back(Link);
}

// A link not in the list is no error. The last removal may free the whole FRare block, so a
// reference to the list held by a caller does not outlive this call.
void TRow::RemoveSharingLink(TLink* Link) {
  if (!FRare) return;
  std::vector<TLink*>& Sharing = FRare->SharingLinks;
  const auto It = std::find(Sharing.begin(), Sharing.end(), Link);
  if (It != Sharing.end()) Sharing.erase(It);
  if (Sharing.empty()) {
    // Erasing keeps the vector's memory; swapping with an empty one gives it back even when a
    // comment or old native keeps the block alive.
    std::vector<TLink*>().swap(Sharing);
    if (FRare->empty()) FRare.reset();
  }
}

TRow::TRare::TRare() = default;
TRow::TRare::~TRare() = default;

// The reference holds until the block is freed, which FreeOldNative, DropRareComment,
// ExchangeComment and RemoveSharingLink do once it is empty.
TRow::TRare& TRow::Rare() {
  if (!FRare) FRare = std::make_unique<TRare>();
  return *FRare;
}

// FRare must exist; StoreComment tests it before calling.
void TRow::DropRareComment() {
  FRare->Comment.clear();
  if (FRare->empty()) FRare.reset();
}

void TRow::FreeOldNative() {
  if (!FRare) return;
  FRare->OldNative.reset();
  if (FRare->empty()) FRare.reset();
}

// ---- values

TTranslation* TRow::GetCurrentTranslation() const {
  const TDocument* Document = GetDocument();
  return Document ? TranslationAt(*this, Document->GetSelectedLanguageIndex()) : nullptr;
}

TField* TRow::GetCurrentTranslationValue() const {
  const TTranslation* Translation = GetCurrentTranslation();
  return Translation ? Translation->GetValue() : nullptr;
}

// A value counts as soon as it is not null, even with an empty text. That is why ApplyEditRules
// turns an empty text into null.
bool TRow::IsTranslated() const {
  const TField* Value = GetCurrentTranslationValue();
  return FNative && Value && !Value->IsNull();
}

TTranslation* TRow::GetRelatedTranslation() const {
  const TDocument* Document = GetDocument();
  return Document ? TranslationAt(*this, Document->GetRelatedLanguageIndex()) : nullptr;
}

TField* TRow::GetRelatedTranslationValue() const {
  const TTranslation* Translation = GetRelatedTranslation();
  return Translation ? Translation->GetValue() : nullptr;
}

bool TRow::IsTranslatedInRelated() const {
  const TField* Value = GetRelatedTranslationValue();
  return FNative && Value && !Value->IsNull();
}

// The default language comes from the row's target, while the selected and related ones come from
// the document.
TTranslation* TRow::GetDefaultTranslation() const {
  const TTarget* Target = GetTarget();
  return Target ? TranslationAt(*this, Target->GetDefaultLanguageIndex()) : nullptr;
}

TField* TRow::GetDefaultTranslationValue() const {
  const TTranslation* Translation = GetDefaultTranslation();
  return Translation ? Translation->GetValue() : nullptr;
}

bool TRow::IsTranslatedInDefault() const {
  const TField* Value = GetDefaultTranslationValue();
  return FNative && Value && !Value->IsNull();
}

bool TRow::NeedsTranslation() const { return FEnabled && !IsTranslated(); }

// Shows the selected language's value or the native, with no other language in between;
// GetLocalizedField tries the related and default ones as well.
TField* TRow::GetDisplayField() const {
  if (!FNative) return nullptr;
  const TDocument* Document = GetDocument();
  const bool ShowNatives = Document && Document->GetShowNatives();
  if (FEnabled && IsTranslated() && !ShowNatives) return GetCurrentTranslationValue();
  return FNative.get();
}

TField* TRow::GetLocalizedField() const {
  if (!FNative) return nullptr;
  const TDocument* Document = GetDocument();
  if (!FEnabled || (Document && Document->GetShowNatives())) return FNative.get();
  // The first value that is not null wins: with nothing in the selected language but a text in the
  // related one, the related text is returned, and the default language is not considered.
  for (TField* Value : {GetCurrentTranslationValue(), GetRelatedTranslationValue(), GetDefaultTranslationValue()})
    if (Value && !Value->IsNull()) return Value;
  return FNative.get();
}

bool TRow::HasTranslationContent() const {
  for (int I = 0; I < GetTranslationCount(); ++I)
    if (GetTranslation(I)->HasContent()) return true;
  return false;
}

// True for a row without translations. A comment alone counts as content here and in
// HasTranslationContent.
bool TRow::AllTranslationsHaveContent() const {
  for (int I = 0; I < GetTranslationCount(); ++I)
    if (GetTranslation(I)->IsEmpty()) return false;
  return true;
}

bool TRow::CanClear() const {
  return HasTranslationContent() || !GetComment().empty() || FMaxChars != 0 || FMaxPixels != 0 ||
         FMessageString != msAutomatic || !FEnabled || FStatus != rsNew;
}

// ---- settings

void TRow::SetComment(const WideString& Text) {
  if (Text == GetComment()) return;
  StoreComment(Text);
  Changed();
}

// Returns early when both sides are empty, so no block is made for nothing. After the swap the
// block may have lost its last content, and is then freed. No change is notified.
void TRow::ExchangeComment(TRareText& Comment) {
  if (Comment.empty() && !FRare) return;
  Rare().Comment.swap(Comment);
  if (FRare->empty()) FRare.reset();
}

void TRow::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  Changed();
  if (TDocument* Document = GetDocument()) Document->UpdateStatusView();
}

void TRow::SetMaxChars(int32_t Value) {
  if (Value == FMaxChars) return;
  FMaxChars = Value;
  Changed();
}

void TRow::SetMaxPixels(int32_t Value) {
  if (Value == FMaxPixels) return;
  FMaxPixels = Value;
  Changed();
}

void TRow::SetMessageString(TMessageString Value) {
  if (Value == FMessageString) return;
  FMessageString = Value;
  Changed();
}

// The old native belongs to rsChanged and is freed on leaving it. Setting rsChanged again returns
// at once, which lets NativeChanging replace the old native first and then call this without
// losing it.
void TRow::SetStatus(TRowStatus Value) {
  if (Value == FStatus) return;
  if (FStatus == rsChanged) FreeOldNative();
  FStatus = Value;
  Changed();
  if (TDocument* Document = GetDocument()) Document->UpdateStatusView();
}

// Unlike SetStatus, this neither frees an old native nor tells anyone.
void TRow::SetFieldsFromFile(WideStringView Comment, int32_t MaxChars, int32_t MaxPixels,
                             TMessageString MessageString, bool Enabled, bool Hidden, TRowStatus Status) {
  StoreComment(Comment);
  FMaxChars = MaxChars;
  FMaxPixels = MaxPixels;
  FMessageString = MessageString;
  FEnabled = Enabled;
  FHidden = Hidden;
  FStatus = Status;
}

// The row owns the result and replaces any earlier old native. Without a field class the earlier
// one is freed too. The status is not touched and has to be set separately.
TField* TRow::CreateOldNative() {
  std::unique_ptr<TField> Old = CreateField(GetFieldClass());
  if (!Old) {
    FreeOldNative();
    return nullptr;
  }
  Old->SetRow(this);
  Rare().OldNative = std::move(Old);
  return FRare->OldNative.get();
}

// ---- commands

void TRow::ClearRow() {
  // Fields are written directly so that one Changed at the end covers them all, instead of one for
  // each setter.
  StoreComment({});
  FMaxChars = 0;
  FMaxPixels = 0;
  FMessageString = msAutomatic;
  FEnabled = true;
  // The same rule as in SetStatus, which is bypassed here.
  if (FStatus == rsChanged) FreeOldNative();
  FStatus = rsNew;
  for (int I = 0; I < GetTranslationCount(); ++I) GetTranslation(I)->Reset();
  Changed();
}

void TRow::ClearStatus(TRowStatuses Statuses) {
  if (Statuses.Contains(FStatus)) SetStatus(rsInUse);
}

// Switches between new and in use; a row with another status stays as it is. Without the else the
// first change would be undone at once.
void TRow::ToggleNewStatus() {
  if (FStatus == rsNew) SetStatus(rsInUse);
  else if (FStatus == rsInUse) SetStatus(rsNew);
}

void TRow::ExcludeContext() {
  TDocument* Document = GetDocument();
  if (!Document) return;
  Document->AddExcludedContext(GetContextPath());
  Document->MarkModified();
}

void TRow::ExcludeNative() {
  TDocument* Document = GetDocument();
  if (!Document || !FNative) return;
  // The list of excluded natives gets a copy, so the row keeps its own native.
  std::unique_ptr<TField> Copy = QlCast<TField>(FNative->Clone());
  Document->GetExcludedNatives().Add(Copy);
  Document->MarkModified();
}

// Edited runs only when Edit reports true, so a refused edit does not set off the status and
// comment rules.
void TRow::EditTranslation() {
  TField* Value = GetCurrentTranslationValue();
  if (Value && Value->Edit()) Value->Edited();
}

WideString TRow::GetExcludeComponentCaption() const {
  return Format(res::SExcludeComponent, {GetTypeName()});
}

WideString TRow::GetExcludePropertyCaption() const {
  return Format(res::SExcludeProperty, {GetTypeName(), GetPropertyNameWithoutIndexes()});
}

WideString TRow::GetExcludeContextCaption(int Count) const {
  if (Count != 1) return res::SExcludeContexts;
  WideString Context = GetContextPath();
  // The end of the path is kept, the part nearest the row; a native's caption keeps its beginning
  // instead.
  if (Context.size() > CaptionLength) Context = u"..." + Context.substr(Context.size() - CaptionLength);
  return Format(res::SExcludeContext, {Context});
}

WideString TRow::GetExcludeNativeCaption(int Count) const {
  if (Count != 1) return res::SExcludeNatives;
  WideString Text = FNative ? FNative->GetDisplayText() : WideString();
  if (Text.size() > CaptionLength) Text = Text.substr(0, CaptionLength) + u"...";
  return Format(res::SExcludeNative, {Text});
}

bool TRow::CanExcludeComponent() const { return false; }

bool TRow::CanExcludeProperty() const { return false; }

// ---- notification

void TRow::NativeChanging() {
  // Must run before the native takes its new value, as the clone is what remains of the old one.
  // Loading and bulk updates keep no old native.
  const TDocument* Document = GetDocument();
  if (Document && (Document->IsLoading() || Document->GetUpdating())) return;
  if (!FNative || FNative->IsNull()) return;
  // After several changes the old native holds the value just before the latest one.
  std::unique_ptr<TField> Old = QlCast<TField>(FNative->Clone());
  // Stored before the status is set, so whoever is notified by SetStatus already finds the old
  // native.
  Old->SetRow(this);
  Rare().OldNative = std::move(Old);
  SetStatus(rsChanged);
}

void TRow::Changing() {
  const TDocument* Document = GetDocument();
  if (Document && (Document->GetUpdating() || Document->IsBusy())) return;
  if (FLink) FLink->Changing();
}

// How far a change goes depends on the document: while loading it is ignored, while processing it
// only marks the document modified, and during an update the links are told but the row is not
// refreshed. A link without a document is still told.
void TRow::Changed() {
  TDocument* Document = GetDocument();
  if (Document) {
    if (Document->IsLoading()) return;
    Document->MarkModified();
    if (Document->GetState() == dsProcessing) return;
  }
  if (FLink) FLink->Changed();
  // A handler may unshare a link; walk a copy.
  const std::vector<TLink*> Sharing = FRare ? FRare->SharingLinks : std::vector<TLink*>();
  for (TLink* Link : Sharing) Link->Changed();
  if (Document && !Document->GetUpdating()) Document->RefreshRow(this);
}

void TRow::CurrentRowChanged() {
  if (FLink) {
    if (TItem* Item = FLink->GetParent()) Item->RowChanged(this);
    FLink->CurrentRowChanged();
  }
  // A copy again, as in Changed: a handler that unshares a link would otherwise alter the list
  // being walked, or free it with FRare.
  const std::vector<TLink*> Sharing = FRare ? FRare->SharingLinks : std::vector<TLink*>();
  for (TLink* Link : Sharing) {
    if (TItem* Item = Link->GetParent()) Item->RowChanged(this);
    Link->CurrentRowChanged();
  }
}

// Does nothing unless the selected language has a non-null text to pass on and the row is a text
// row; an update in progress stops it too.
void TRow::AutoTranslateDuplicates() {
  const TField* Value = GetCurrentTranslationValue();
  if (!Value || Value->IsNull() || !IsStringRow() || !FNative) return;
  if (!GetTranslationEditSettings().AutoTranslateDuplicates) return;
  TDocument* Document = GetDocument();
  if (!Document || Document->GetUpdating()) return;
  Document->AutoTranslate(FNative->GetText(), Value->GetText());
}

// ---- TRowList ---------------------------------------------------------------------------------

namespace {
// A row without a native sorts and compares as an empty text.
WideString NativeTextOf(const TRow* Row) {
  const TField* Native = Row->GetNative();
  return Native ? Native->GetText() : WideString();
}
}  // namespace

// Clears Sorted even if the row happens to fit the order, so Find goes through the list one by one
// until Sort is called again.
int TRowList::Add(TRow* Row) {
  FRows.push_back(Row);
  Sorted = false;
  return static_cast<int>(FRows.size()) - 1;
}

void TRowList::Clear() {
  FRows.clear();
  Sorted = true;
}

// Each native text is fetched once and kept with its row, instead of at every comparison. The
// stable sort leaves rows with equal texts in the order they were in.
void TRowList::Sort() {
  std::vector<std::pair<WideString, TRow*>> Keyed;
  Keyed.reserve(FRows.size());
  for (TRow* Row : FRows) Keyed.emplace_back(NativeTextOf(Row), Row);
  std::stable_sort(Keyed.begin(), Keyed.end(),
                   [](const auto& A, const auto& B) { return CompareWideStrings(A.first, B.first) < 0; });
  for (size_t I = 0; I < Keyed.size(); ++I) FRows[I] = Keyed[I].second;
  Sorted = true;
}

// A sorted list is searched by text, an unsorted one by the field's Equals. Among equal texts the
// sorted search returns whichever it meets, the other the first. Sorted must be true of the
// current texts: after a native changes, Sort has to run again.
TRow* TRowList::Find(const TField& Field) const {
  if (Sorted) {
    const WideString Text = Field.GetText();
    size_t Low = 0, High = FRows.size();
    while (Low < High) {
      // With 5 rows the first look is at 2; a greater text moves Low to 3, the next look is at 4,
      // and a smaller text there leaves row 3 as the last candidate.
      const size_t Middle = Low + (High - Low) / 2;
      const int C = CompareWideStrings(Text, NativeTextOf(FRows[Middle]));
      if (C == 0) return FRows[Middle];
      if (C < 0) High = Middle;
      else Low = Middle + 1;
    }
    return nullptr;
  }
  for (TRow* Row : FRows) {
    const TField* Native = Row->GetNative();
    if (Native && Native->Equals(Field)) return Row;
  }
  return nullptr;
}

}  // namespace ql

namespace ql {

// Writes the fields directly and does not call Changed itself; a caller that needs the row's links
// told must do so.
void TRow::Assign(const TQlObject& Source) {
  const auto* Other = dynamic_cast<const TRow*>(&Source);
  if (!Other || Other == this) return;
  StoreComment(Other->GetComment());
  FEnabled = Other->FEnabled;
  FHidden = Other->FHidden;
  FMaxChars = Other->FMaxChars;
  FMaxPixels = Other->FMaxPixels;
  FMessageString = Other->FMessageString;
  // Translations are matched by index, and missing ones are added first: from a source with 3 to a
  // row with 1, two are made. Those the row has beyond the source's count stay unchanged.
  for (int I = 0; I < Other->GetTranslationCount(); ++I) {
    while (GetTranslationCount() <= I) AddTranslation();
    GetTranslation(I)->Assign(*Other->GetTranslation(I));
  }
}

}  // namespace ql
