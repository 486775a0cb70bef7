/*
 * Holds what a localization target knows about a database: its connection, a list of tables sorted
 * by name, and under each table a tree of nested tables and fields. Tables and fields copy,
 * compare, write and read their own part and leave the common part to their base class.
 * ReadFromTag takes the lower-case XML that the write methods produce, while ReadOldTag takes
 * another form with upper-case tags and works out a table's Method from them. A table node finds
 * its table by name in the target, so the two belong together only while the names match.
 */
#include "targets/dotnet-java-data/db_target.h"

#include <algorithm>

#include "core/enum_names.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/document.h"
#include "document/links.h"

namespace ql {

namespace {

// NUL does not count as a blank, so skipping blanks stops at one. Bytes from 0x80 up, as in UTF-8
// names, are not blanks either, whether char is signed or not.
bool IsBlank(char C) { return C >= 1 && C <= ' '; }

// The delimited-text rule of string lists: Delimiter and, outside double quotes, blanks separate
// the names; a doubled quote inside quotes stands for one; a delimiter at the end adds an empty
// name.
std::vector<AnsiString> SplitDelimited(const AnsiString& Text, char Delimiter) {
  std::vector<AnsiString> Names;
  size_t P = 0;
  const size_t N = Text.size();
  while (P < N && IsBlank(Text[P])) ++P;
  // Each pass takes one name and then at most one delimiter. Blanks alone also part names, so "a
  // b;c" gives a, b and c. A NUL outside quotes ends the text.
  while (P < N && Text[P] != '\0') {
    AnsiString Name;
    if (Text[P] == '"') {
      ++P;
      // Blanks and delimiters are plain characters in here, so a quoted a;b is one name. Without a
      // closing quote the name runs to the end of the text.
      while (P < N) {
        if (Text[P] == '"') {
          if (P + 1 < N && Text[P + 1] == '"') {
            Name += '"';
            P += 2;
            continue;
          }
          ++P;
          break;
        }
        Name += Text[P++];
      }
    } else {
      // The unsigned comparison matters where char is signed: a UTF-8 byte such as 0xC3 would be
      // negative, P would not move, and the outer loop would add empty names without end. The name
      // may be empty when P already stands on a delimiter, as for the middle one of "a;;b".
      const size_t Start = P;
      while (P < N && static_cast<unsigned char>(Text[P]) > ' ' && Text[P] != Delimiter) ++P;
      Name = Text.substr(Start, P - Start);
    }
    Names.push_back(Name);
    while (P < N && IsBlank(Text[P])) ++P;
    if (P < N && Text[P] == Delimiter) {
      // Tested before P moves on, and only against the character right after the delimiter: "a;"
      // gives a and an empty name, but "a; " gives just a.
      if (P + 1 >= N) Names.emplace_back();
      do ++P;
      while (P < N && IsBlank(Text[P]));
    }
  }
  return Names;
}

// Add keeps the list in this order and FindTable searches by it, so both must go on using the same
// comparison.
int CompareTableNames(const AnsiString& A, const AnsiString& B) { return CompareFolded(Utf8ToWide(A), Utf8ToWide(B)); }

}  // namespace

// ---- TQlDatabaseObject -------------------------------------------------------------------------------

TQlDatabaseObject::TQlDatabaseObject() = default;
TQlDatabaseObject::~TQlDatabaseObject() = default;

// A source of another class passes on only the base part. Self-assignment has to stop early,
// because Items is cleared before the source's children are read. The children are cloned, not
// shared, so each object owns its own.
void TQlDatabaseObject::Assign(const TQlObject& Source) {
  TQlXmlObject::Assign(Source);
  const auto* S = dynamic_cast<const TQlDatabaseObject*>(&Source);
  if (!S || S == this) return;
  Name = S->Name;
  Lang = S->Lang;
  Items.Clear();
  for (int I = 0; I < S->Items.Count(); ++I) {
    const TQlDatabaseObject* Item = S->GetItem(I);
    Items.Add(Item->Clone());
  }
}

// The child counts must match before the loop runs, since one index is used for both lists.
// Children are compared in order, so the same ones in another sequence count as different.
bool TQlDatabaseObject::Equals(const TQlObject& Obj) const {
  const auto* O = dynamic_cast<const TQlDatabaseObject*>(&Obj);
  if (!O || !TQlXmlObject::Equals(Obj) || Name != O->Name || Lang != O->Lang || Items.Count() != O->Items.Count())
    return false;
  for (int I = 0; I < Items.Count(); ++I)
    if (!GetItem(I)->Equals(*O->GetItem(I))) return false;
  return true;
}

void TQlDatabaseObject::WriteAttributes(TQlXmlAttributes& Attributes) const {
  Attributes.WriteString(u"name", Utf8ToWide(Name), true, {});
  Attributes.WriteString(u"lang", Utf8ToWide(Lang), true, {});
}

void TQlDatabaseObject::WriteChildren(TQlXmlFile& XmlFile) const {
  for (int I = 0; I < Items.Count(); ++I) GetItem(I)->WriteElement(XmlFile);
}

// Leaves child tags to the derived classes, which differ in what they accept: a field takes only
// fields, a table takes fields and tables.
void TQlDatabaseObject::ReadFromTag(const TQlXmlTag& Tag) {
  const TQlXmlAttributes& A = Tag.Attributes();
  Name = WideToUtf8(A.ReadString(u"name"));
  Lang = WideToUtf8(A.ReadString(u"lang"));
}

void TQlDatabaseObject::WriteElement(TQlXmlFile& XmlFile) const { SaveToXml(XmlFile, u"object"); }

// An EXCLUDED tag carries the name as its own text; other tags that come here keep it in a NAME
// child.
void TQlDatabaseObject::ReadOldTag(const TQlXmlTag& Tag) {
  Name = Tag.Name() == u"EXCLUDED" ? WideToUtf8(Tag.ReadText()) : WideToUtf8(Tag.ReadChildText(u"NAME"));
}

// Looks at direct children only and returns the first exact match, or null. Items keeps ownership
// of the result.
TQlDatabaseObject* TQlDatabaseObject::FindByLang(const AnsiString& Value) const {
  for (int I = 0; I < Items.Count(); ++I)
    if (GetItem(I)->Lang == Value) return GetItem(I);
  return nullptr;
}

// ---- TQlDatabaseField --------------------------------------------------------------------------------

void TQlDatabaseField::Assign(const TQlObject& Source) {
  TQlDatabaseObject::Assign(Source);
  if (const auto* S = dynamic_cast<const TQlDatabaseField*>(&Source)) {
    Tagged = S->Tagged;
    FieldType = S->FieldType;
  }
}

bool TQlDatabaseField::Equals(const TQlObject& Obj) const {
  const auto* O = dynamic_cast<const TQlDatabaseField*>(&Obj);
  return O && TQlDatabaseObject::Equals(Obj) && Tagged == O->Tagged && FieldType == O->FieldType;
}

void TQlDatabaseField::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TQlDatabaseObject::WriteAttributes(Attributes);
  Attributes.WriteBoolean(u"tagged", Tagged, true, false);
  Attributes.WriteEnum(u"type", &FieldTypeNames(), FieldType, true, ftUnknown);
}

void TQlDatabaseField::ReadFromTag(const TQlXmlTag& Tag) {
  TQlDatabaseObject::ReadFromTag(Tag);
  const TQlXmlAttributes& A = Tag.Attributes();
  Tagged = A.ReadBoolean(u"tagged", false);
  // A name that is no field type leaves the type as it is.
  const int Type = FieldTypeNames().OrdinalOf(WideToUtf8(A.ReadString(u"type")));
  if (Type >= 0) FieldType = static_cast<TFieldType>(Type);
  // Reading replaces earlier columns instead of adding to them. Nested fields are read by the same
  // method, to any depth.
  Items.Clear();
  for (const TQlXmlTag* Child : Tag.Children()) {
    if (!IsElementTag(*Child) || Child->Name() != u"field") continue;
    auto Column = QlCreate<TQlDatabaseField>();
    Column->ReadFromTag(*Child);
    Items.Add(std::move(Column));
  }
}

void TQlDatabaseField::WriteElement(TQlXmlFile& XmlFile) const { SaveToXml(XmlFile, u"field"); }

// The tag name decides where the name is found: COMMENTFIELD and LANGIDFIELD hold it as text, the
// rest follow the base class. Only FIELD goes on to nested FIELD tags, which are added to the
// columns already there.
void TQlDatabaseField::ReadOldTag(const TQlXmlTag& Tag) {
  if (Tag.Name() == u"COMMENTFIELD" || Tag.Name() == u"LANGIDFIELD")
    Name = WideToUtf8(Tag.ReadText());
  else
    TQlDatabaseObject::ReadOldTag(Tag);
  if (Tag.Name() == u"TAGFIELD") Tagged = true;
  if (Tag.Name() != u"FIELD") return;
  for (const TQlXmlTag* Child : Tag.Children()) {
    if (!IsElementTag(*Child) || Child->Name() != u"FIELD") continue;
    auto Column = QlCreate<TQlDatabaseField>();
    Column->ReadOldTag(*Child);
    Items.Add(std::move(Column));
  }
}

// ---- TQlDatabaseTable --------------------------------------------------------------------------------

void TQlDatabaseTable::SetKey(const AnsiString& Value) {
  // An equal key needs no work, as FKeyFields is rebuilt whenever FKey changes here. Set the key
  // through this method to keep the two in step: "id;lang" gives the fields id and lang.
  if (Value == FKey) return;
  FKey = Value;
  FKeyFields = SplitDelimited(Value, ';');
}

void TQlDatabaseTable::Assign(const TQlObject& Source) {
  TQlDatabaseObject::Assign(Source);
  if (const auto* S = dynamic_cast<const TQlDatabaseTable*>(&Source)) {
    Method = S->Method;
    Comment = S->Comment;
    // Going through SetKey rebuilds FKeyFields along with the key.
    SetKey(S->FKey);
    LangId = S->LangId;
  }
}

bool TQlDatabaseTable::Equals(const TQlObject& Obj) const {
  const auto* O = dynamic_cast<const TQlDatabaseTable*>(&Obj);
  // FKeyFields is not compared, since it follows from FKey.
  return O && TQlDatabaseObject::Equals(Obj) && Method == O->Method && Comment == O->Comment && FKey == O->FKey &&
         LangId == O->LangId;
}

void TQlDatabaseTable::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TQlDatabaseObject::WriteAttributes(Attributes);
  Attributes.WriteInteger(u"method", Method, true, 0);
  // Only the key text is stored; ReadFromTag splits it again through SetKey.
  Attributes.WriteString(u"key", Utf8ToWide(FKey), true, {});
  Attributes.WriteString(u"comment", Utf8ToWide(Comment), true, {});
  Attributes.WriteString(u"langid", Utf8ToWide(LangId), true, {});
}

void TQlDatabaseTable::ReadFromTag(const TQlXmlTag& Tag) {
  TQlDatabaseObject::ReadFromTag(Tag);
  const TQlXmlAttributes& A = Tag.Attributes();
  Method = static_cast<uint8_t>(A.ReadInteger(u"method", 0));
  SetKey(WideToUtf8(A.ReadString(u"key")));
  Comment = WideToUtf8(A.ReadString(u"comment"));
  LangId = WideToUtf8(A.ReadString(u"langid"));
  Items.Clear();
  for (const TQlXmlTag* Child : Tag.Children()) {
    if (!IsElementTag(*Child)) continue;
    // Held by the base type because fields and tables share one list. The tag name picks the
    // class, and ReadFromTag then reads the part that belongs to it.
    std::unique_ptr<TQlDatabaseObject> Item;
    if (Child->Name() == u"field")
      Item = QlCreate<TQlDatabaseField>();
    else if (Child->Name() == u"table")
      Item = QlCreate<TQlDatabaseTable>();
    else
      continue;
    Item->ReadFromTag(*Child);
    Items.Add(std::move(Item));
  }
}

void TQlDatabaseTable::WriteElement(TQlXmlFile& XmlFile) const { SaveToXml(XmlFile, u"table"); }

// Method is not stored in this form but follows from the child tags: FIELD gives 1, TABLE 2,
// TAGFIELD 3, and with none of them it stays 0. The last such child wins, so FIELD followed by
// TAGFIELD gives 3. EXCLUDED, COMMENTFIELD and LANGIDFIELD do not affect it.
void TQlDatabaseTable::ReadOldTag(const TQlXmlTag& Tag) {
  TQlDatabaseObject::ReadOldTag(Tag);
  Method = 0;
  for (const TQlXmlTag* Child : Tag.Children()) {
    if (!IsElementTag(*Child)) continue;
    const WideString& Kind = Child->Name();
    if (Kind == u"TABLE") {
      auto Table = QlCreate<TQlDatabaseTable>();
      Table->ReadOldTag(*Child);
      Items.Add(std::move(Table));
      Method = 2;
    } else if (Kind == u"EXCLUDED" || Kind == u"FIELD" || Kind == u"TAGFIELD" || Kind == u"COMMENTFIELD" ||
               Kind == u"LANGIDFIELD") {
      auto Column = QlCreate<TQlDatabaseField>();
      Column->ReadOldTag(*Child);
      if (Kind == u"FIELD") Method = 1;
      if (Kind == u"TAGFIELD") Method = 3;
      // The comment and language columns are remembered by name and also stay in Items as columns.
      // The names must be taken before the move below, which leaves Column null.
      if (Kind == u"COMMENTFIELD") Comment = Column->Name;
      if (Kind == u"LANGIDFIELD") LangId = Column->Name;
      Items.Add(std::move(Column));
    } else if (Kind == u"IDXFIELDS") {
      SetKey(WideToUtf8(Child->ReadText()));
    }
  }
}

// ---- TQlDatabaseTables --------------------------------------------------------------------------------

bool TQlDatabaseTables::Add(std::unique_ptr<TQlDatabaseTable> Table) {
  // The binary search finds the place that keeps the list sorted, so a table's name must not
  // change in a way that alters its order while it is in the list. If a table there already
  // compares equal, the new one is destroyed and the result is false. Table must not be null.
  auto It = std::lower_bound(FTables.begin(), FTables.end(), Table->Name,
                             [](const auto& T, const AnsiString& Name) { return CompareTableNames(T->Name, Name) < 0; });
  if (It != FTables.end() && CompareTableNames((*It)->Name, Table->Name) == 0) return false;
  FTables.insert(It, std::move(Table));
  return true;
}

TQlDatabaseTable* TQlDatabaseTables::FindTable(const AnsiString& Name) const {
  auto It = std::lower_bound(FTables.begin(), FTables.end(), Name,
                             [](const auto& T, const AnsiString& N) { return CompareTableNames(T->Name, N) < 0; });
  // The search gives the first table that does not sort before Name, which may be a different one
  // or the end, hence both checks. The list still owns the table, so the pointer does not outlive
  // a Clear or Assign.
  return It != FTables.end() && CompareTableNames((*It)->Name, Name) == 0 ? It->get() : nullptr;
}

void TQlDatabaseTables::Assign(const TQlDatabaseTables& Source) {
  // Clearing the list would destroy the source's tables if both were the same object.
  if (&Source == this) return;
  FTables.clear();
  for (const auto& Table : Source.FTables) {
    auto Copy = QlCreate<TQlDatabaseTable>();
    Copy->Assign(*Table);
    // The source is already sorted and free of duplicates, so appending keeps the order without a
    // search.
    FTables.push_back(std::move(Copy));
  }
}

// Both lists are sorted alike, so comparing index by index is enough. Names must match exactly
// here, unlike in FindTable.
bool TQlDatabaseTables::Equals(const TQlDatabaseTables& Other) const {
  if (FTables.size() != Other.FTables.size()) return false;
  for (size_t I = 0; I < FTables.size(); ++I)
    if (FTables[I]->Name != Other.FTables[I]->Name || !FTables[I]->Equals(*Other.FTables[I])) return false;
  return true;
}

// ---- TDatabaseTarget -----------------------------------------------------------------------------------

TDatabaseTarget::TDatabaseTarget() : FDatabase(QlCreate<TQlDatabase>()) {}
TDatabaseTarget::~TDatabaseTarget() = default;

void TDatabaseTarget::Assign(const TQlObject& Source) {
  TTarget::Assign(Source);
  const auto* S = dynamic_cast<const TDatabaseTarget*>(&Source);
  if (!S || S == this) return;
  FTables.Assign(S->FTables);
  FileName = S->FileName;
  // SetDatabase copies the contents into this target's own connection and marks the document only
  // if they differ.
  SetDatabase(*S->FDatabase);
  RescanAction = S->RescanAction;
  IncompleteRowAction = S->IncompleteRowAction;
}

bool TDatabaseTarget::IsCompatible(const TNode& Other) const {
  if (!TTarget::IsCompatible(Other)) return false;
  const auto* O = dynamic_cast<const TDatabaseTarget*>(&Other);
  return O && FDatabase->Equals(*O->FDatabase) && IncompleteRowAction == O->IncompleteRowAction &&
         RescanAction == O->RescanAction && FileName == O->FileName && FTables.Equals(O->FTables);
}

// Setting an equal connection leaves the document unmodified. A target that is in no document yet
// is changed without any mark.
void TDatabaseTarget::SetDatabase(const TQlDatabase& Value) {
  if (FDatabase->Equals(Value)) return;
  FDatabase->Assign(Value);
  if (TDocument* Document = GetDocument()) Document->MarkModified();
}

WideString TDatabaseTarget::GetDefaultProjectFileName() const {
  return FileName.empty() ? WideString() : Utf8ToWide(ChangeStoredFileExt(FileName, ".qpr"));
}

void TDatabaseTarget::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TTarget::WriteAttributes(Attributes);
  Attributes.WriteString(u"filename", Utf8ToWide(FileName), true, {});
  Attributes.WriteInteger(u"rescan_a", RescanAction, true, 0);
  Attributes.WriteInteger(u"incomplete_row_a", IncompleteRowAction, true, 0);
}

// The connection comes first, then the tables in sorted order, then the base class's children.
// ReadFromTag goes by tag name, so it does not depend on this order.
void TDatabaseTarget::WriteChildren(TQlXmlFile& XmlFile) const {
  // The password goes through the connection's attribute writer, which enciphers it.
  TQlXmlAttributes Connection;
  FDatabase->WriteAttributes(Connection);
  XmlFile.WriteEmptyElement(u"connection", &Connection);
  for (int I = 0; I < FTables.Count(); ++I) FTables.Get(I)->WriteElement(XmlFile);
  TTarget::WriteChildren(XmlFile);
}

void TDatabaseTarget::ReadFromTag(const TQlXmlTag& Tag) {
  const TQlXmlAttributes& A = Tag.Attributes();
  FileName = WideToUtf8(A.ReadString(u"filename"));
  RescanAction = static_cast<uint8_t>(A.ReadInteger(u"rescan_a", 0));
  IncompleteRowAction = static_cast<uint8_t>(A.ReadInteger(u"incomplete_row_a", 0));
  FTables.Clear();
  for (const TQlXmlTag* Child : Tag.Children()) {
    if (!IsElementTag(*Child)) continue;
    if (Child->Name() == u"connection") {
      // Read straight into FDatabase, bypassing SetDatabase and its modified mark. Without a
      // connection tag the present settings stay.
      FDatabase->ReadAttributes(Child->Attributes());
    } else if (Child->Name() == u"table") {
      auto Table = QlCreate<TQlDatabaseTable>();
      Table->ReadFromTag(*Child);
      // The result of Add is not used: of two tables whose names compare equal, the first is kept.
      FTables.Add(std::move(Table));
    }
  }
  // Connection and tables are in place by the time the base class reads the tag.
  TTarget::ReadFromTag(Tag);
}

void TDatabaseTarget::ReadOldTag(const TQlXmlTag& Tag) {
  if (const TQlXmlTag* Database = Tag.FindChild(u"DATABASE")) {
    FDatabase->ReadOldTag(*Database);
    // The target is named after its connection, so the connection has to be read first.
    SetName(FDatabase->GetDisplayName());
  }
  if (const TQlXmlTag* Tables = Tag.FindChild(u"TABLES")) {
    for (const TQlXmlTag* Child : Tables->Children()) {
      if (!IsElementTag(*Child)) continue;
      auto Table = QlCreate<TQlDatabaseTable>();
      Table->ReadOldTag(*Child);
      FTables.Add(std::move(Table));
    }
  }
}

// Checks only the target's own tables, not those nested in them. ReadOldTag yields Methods 0 to 3,
// so it does not produce a match by itself.
bool TDatabaseTarget::HasLocalizedCopyTables() const {
  for (int I = 0; I < FTables.Count(); ++I)
    if (FTables.Get(I)->Method == 4) return true;
  return false;
}

// An existing node is returned even if its table is gone or has Method 0, but it is marked used
// only when the table is localized. A new node is made only for a localized table; otherwise the
// result is null.
TNode* TDatabaseTarget::GetTableNode(const WideString& Name) {
  const TQlDatabaseTable* Table = FindTable(WideToUtf8(Name));
  const bool Localized = Table && Table->Method != 0;
  if (TNode* Node = FindNode(Name, &TDatabaseTableNode::StaticClass(), false)) {
    if (Localized) Node->MarkUsed();
    return Node;
  }
  if (!Localized) return nullptr;
  auto Node = QlCreate<TDatabaseTableNode>();
  Node->SetName(Name);
  // Kept now because release empties Node, while the caller still needs the pointer.
  TNode* Result = Node.get();
  Node->SetParent(this);
  Node.release();  // owned by the target now
  return Result;
}

// ---- Nodes -------------------------------------------------------------------------------------------------

TLink* TDatabaseNode::GetLink(const WideString& Key) { return FindOrCreateStringLink(Key); }

// Looks the table up on each call, so a reloaded table list cannot leave a stale pointer. The
// result is null if the node has no database target or no table matches its name.
TQlDatabaseTable* TDatabaseTableNode::GetTable() const {
  const auto* Target = dynamic_cast<const TDatabaseTarget*>(GetTarget());
  return Target ? Target->FindTable(WideToUtf8(GetNameField())) : nullptr;
}

}  // namespace ql
