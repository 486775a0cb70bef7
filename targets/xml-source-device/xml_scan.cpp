/*
 * Walks a parsed XML tree and keeps the target's item tree in step with it, turning values that a
 * key rule selects into links and writing translations back while building. ScanTag recurses over
 * elements and text nodes and hands each node and attribute to ScanXmlValue, which picks a text,
 * segment, binary or source handler by the rule's data type. The handlers share one pattern: store
 * the native value, then either overwrite the node or, with AllLanguages, fill a copy per language
 * from GetLanguageCopy. Building and AllLanguages must therefore be set before ScanTag is called
 * on the root.
 */
#include "targets/xml-source-device/xml_scan.h"

#include <algorithm>
#include <string>

#include "core/exceptions.h"
#include "core/pictures.h"
#include "core/str_utils.h"
#include "core/streams.h"
#include "core/xml_tag.h"
#include "document/document.h"
#include "document/fields.h"
#include "document/languages.h"
#include "document/links.h"
#include "document/options.h"
#include "document/rows.h"
#include "document/typed_fields.h"
#include "document/typed_links.h"
#include "targets/xml-source-device/xml_items.h"
#include "targets/xml-source-device/xml_target.h"
#include "targets/xml-source-device/xsd_strings.h"

namespace ql {

namespace {

// False for attributes and also for text nodes, which are TQlXmlTag objects too but have the kind
// xkText.
bool IsElementItem(const TQlXmlItem& Node) {
  const auto* Tag = dynamic_cast<const TQlXmlTag*>(&Node);
  return Tag && (Tag->Kind == xkElement || Tag->Kind == xkEmptyElement);
}

// Always returns three parts, so that two language names can be compared part by part. Missing
// parts stay empty and the third keeps any further separators: "zh-Hans-CN" gives "zh", "Hans",
// "CN", while "en" gives "en", "", "".
std::vector<WideString> SplitParts(const WideString& Text, WideChar Separator) {
  std::vector<WideString> Parts(3);
  size_t Start = 0;
  for (size_t I = 0; I < 3; ++I) {
    const size_t End = I == 2 ? WideString::npos : Text.find(Separator, Start);
    Parts[I] = Text.substr(Start, End == WideString::npos ? WideString::npos : End - Start);
    if (End == WideString::npos) break;
    Start = End + 1;
  }
  return Parts;
}

bool SameNoCase(const WideString& A, const WideString& B) { return SameTextAscii(A, B); }

// The translation of the link's row in language L; its native when that is empty.
WideString TextIn(const TLink* Link, int L, const WideString& Native) {
  const TRow* Row = Link ? Link->GetRow() : nullptr;
  // The language count of the document and the translation count of a row are checked separately
  // by the callers and here, so a row with fewer translations falls back to the native text
  // instead of being indexed past its end.
  if (!Row || L < 0 || L >= Row->GetTranslationCount()) return Native;
  const TField* Value = Row->GetTranslation(L)->GetValue();
  if (!Value || Value->IsNull()) return Native;
  const WideString Text = Value->GetText();
  return Text.empty() ? Native : Text;
}

WideString NodeText(const TQlXmlItem& Node) { return Node.GetText(); }

void SetNodeText(TQlXmlItem& Node, const WideString& Text) {
  if (auto* Attribute = dynamic_cast<TQlXmlAttribute*>(&Node)) {
    Attribute->SetValue(Text);
    return;
  }
  Node.SetItemText(Text);
}

AnsiString DecodeData(const TQlXmlItem& Node, TXmlDataEncoding Encoding) {
  const std::vector<uint8_t> Bytes = Encoding == TXmlDataEncoding::xdeHex ? Node.GetHexData() : Node.GetBase64Data();
  return AnsiString(Bytes.begin(), Bytes.end());
}

void EncodeData(TQlXmlItem& Node, const AnsiString& Bytes, TXmlDataEncoding Encoding) {
  if (Encoding == TXmlDataEncoding::xdeHex)
    Node.SetHexData(Bytes.data(), Bytes.size());
  else
    Node.SetBase64Data(Bytes.data(), Bytes.size());
}

// A missing picture or graphic gives empty bytes, which the callers then encode as an empty value.
AnsiString PictureBytes(const TQlPicture* Picture) {
  if (!Picture || !Picture->GetGraphic()) return {};
  TMemoryStream Stream;
  Picture->GetGraphic()->SaveToStream(Stream);
  return Stream.DataString();
}

// The item's one link named "Value", of the class its data type needs.
TLink* ValueLink(TXmlItem& Item) {
  // When the data type of a rule has changed since the last scan, for example from text to
  // picture, the existing link has the wrong class for the casts in the handlers. It is detached
  // and deleted first, so that FindOrCreateLink makes a new one under the same name.
  const TLinkClass Class = Item.GetLinkClass();
  TLink* Link = Item.FindLink(u"Value", nullptr);
  if (Link && &Link->ClassType() != Class) {
    Item.RemoveLink(Link);
    delete Link;
    Link = nullptr;
  }
  return Item.FindOrCreateLink(u"Value", Class);
}

}  // namespace

TXmlScan::TXmlScan(TXmlTarget& Target) : FTarget(Target), FDocument(Target.GetDocument()) {}

int TXmlScan::LanguageCount() const { return FDocument ? FDocument->GetLanguageCount() : 0; }
TLanguage* TXmlScan::Language(int Index) const { return FDocument->GetLanguage(Index); }

TQlXmlTag* TXmlScan::FindLanguageSibling(TQlXmlTag& Tag, const WideString& Lang) {
  // The sibling that belongs to this element: after it, before the next element of its name in
  // the native language, so that elements sharing a name keep their own translations.
  TQlXmlTag* Parent = Tag.Owner();
  if (!Parent) return nullptr;
  const auto Children = Parent->Children();
  auto It = std::find(Children.begin(), Children.end(), &Tag);
  if (It == Children.end()) return nullptr;
  for (++It; It != Children.end(); ++It) {
    TQlXmlTag* Sibling = *It;
    // Siblings of another kind or name, such as whitespace, are passed over and do not end the
    // group.
    if ((Sibling->Kind != xkElement && Sibling->Kind != xkEmptyElement) || Sibling->Name() != Tag.Name()) continue;
    const WideString SiblingLang = Sibling->GetLang();
    if (SiblingLang == Lang) return Sibling;
    // The two-argument overload is used so that merely looking at siblings does not set
    // CaseMismatch.
    bool Case = false;
    if (SiblingLang.empty() || MatchesNativeLanguage(SiblingLang, Case)) return nullptr;
  }
  return nullptr;
}

// Finds the child index just after the last translation in the element's group. With the children
// s, s(de), s(fr), s, where the plain ones are native, the first s gives 3: the index moves past
// de and fr and the next native s stops the loop. The tag must have a parent, which
// GetLanguageCopy checks before it calls this.
int TXmlScan::GroupEnd(TQlXmlTag& Tag) const {
  TQlXmlTag* Parent = Tag.Owner();
  const auto Children = Parent->Children();
  size_t I = static_cast<size_t>(std::find(Children.begin(), Children.end(), &Tag) - Children.begin());
  size_t End = I + 1;
  for (size_t J = I + 1; J < Children.size(); ++J) {
    const TQlXmlTag* Sibling = Children[J];
    if ((Sibling->Kind != xkElement && Sibling->Kind != xkEmptyElement) || Sibling->Name() != Tag.Name()) continue;
    bool Case = false;
    const WideString Lang = Sibling->GetLang();
    if (Lang.empty() || MatchesNativeLanguage(Lang, Case)) break;
    End = J + 1;
  }
  return static_cast<int>(End);
}

// Used for the elements being scanned: a match that differs in letter case is accepted, but it
// leaves CaseMismatch set for the rest of the pass.
bool TXmlScan::MatchesNativeLanguage(const WideString& Lang) {
  bool Case = false;
  const bool Matches = MatchesNativeLanguage(Lang, Case);
  if (Case) CaseMismatch = true;
  return Matches;
}

bool TXmlScan::MatchesNativeLanguage(const WideString& Lang, bool& CaseOnly) const {
  const TLanguage* Native = FTarget.GetNativeLanguage();
  // The target's own native language takes precedence; the document's is used when the target has
  // none or an empty one. With neither, each language matches and nothing is skipped.
  if ((!Native || Native->IsEmpty()) && FDocument) Native = FDocument->GetNativeLanguage();
  if (!Native) return true;
  const std::vector<WideString> Own = SplitParts(Utf8ToWide(Native->GetJoinedName('_')), u'_');
  // The file may write either separator. For a native "en_US", both "en-US" and "en_US" match
  // exactly, "en-us" matches with CaseOnly set, and plain "en" does not match because its second
  // part is empty.
  for (const WideChar Separator : {u'-', u'_'}) {
    const std::vector<WideString> Parts = SplitParts(Lang, Separator);
    if (Parts == Own) return true;
    bool Same = true;
    for (size_t I = 0; I < 3; ++I) Same = Same && SameNoCase(Parts[I], Own[I]);
    if (Same) {
      CaseOnly = true;
      return true;
    }
  }
  return false;
}

// Finds or creates the item for one element or text node, scans its attributes and its own value,
// then recurses into its children. A null ParentItem means the root element, which reuses the
// target's root item. Index is the position the item takes among its parent's tags when it is
// created.
void TXmlScan::ScanTag(TQlXmlTag& Node, TQlXmlTag* PreviousNode, int Index, TXmlTag* ParentItem) {
  const bool Text = Node.Kind == xkText;
  if (!Text && Node.Kind != xkElement && Node.Kind != xkEmptyElement) return;
  if (!Text) {
    const WideString Lang = Node.GetLang();
    if (!Lang.empty()) {
      if (std::find(LanguagesMet.begin(), LanguagesMet.end(), Lang) == LanguagesMet.end())
        LanguagesMet.push_back(Lang);
      // An element in another language is left out with its whole subtree, since it holds a
      // translation and not a native value. ScanText and GetLanguageCopy reach such elements
      // through FindLanguageSibling instead.
      if (!MatchesNativeLanguage(Lang)) {
        LanguageSkipped = true;
        return;
      }
    }
  }

  const WideString Name = Text ? u"#" + Utf8ToWide(std::to_string(Node.Ordinal)) : WideString(Node.Name());
  // The occurrence number keeps elements of the same name apart: an "item" with occurrence 2 is
  // looked up as "item[2]", though the item's name stays "item". Text nodes are already distinct
  // through their ordinal, as in "#1".
  const WideString PathName = Text ? Name : Name + u"[" + Utf8ToWide(std::to_string(Node.Occurrence)) + u"]";
  TXmlTag* Item = nullptr;
  if (ParentItem) {
    Item = ParentItem->FindChildByPathName(PathName);
    if (!Item) {
      auto Created = QlCreate<TXmlTag>();
      Item = Created.get();
      Item->SetNode(&FTarget);
      Item->SetName(Name);
      Item->Occurrence = Text ? -1 : Node.Occurrence;
      Item->SetParent(ParentItem);
      Created.release();  // the parent's tag list owns it now
      ParentItem->MoveTag(Item, Index);
    }
  } else {
    Item = &FTarget.GetRoot();
    Item->SetName(Name);
    Item->Occurrence = Node.Occurrence;
  }
  Item->MarkUsed();

  // The copies the build appends must not be visited themselves.
  const std::vector<TQlXmlAttribute*> Attributes(Node.Attributes().Items().begin(), Node.Attributes().Items().end());
  int Position = 0;
  for (TQlXmlAttribute* Attribute : Attributes) {
    TXmlAttribute* AttributeItem = Item->FindAttribute(Attribute->Name());
    if (!AttributeItem) {
      auto Created = QlCreate<TXmlAttribute>();
      AttributeItem = Created.get();
      AttributeItem->SetNode(&FTarget);
      AttributeItem->SetName(Attribute->Name());
      AttributeItem->SetParent(Item);
      Created.release();  // the tag's attribute list owns it now
      Item->MoveAttribute(AttributeItem, Position);
    }
    AttributeItem->MarkUsed();
    ScanXmlValue(*AttributeItem, *Attribute, FTarget.GetKeys().FindKeyByPath(AttributeItem->GetKeyPath()), nullptr);
    ++Position;
  }

  // The element comes after its attributes because GetLanguageCopy reads the attributes' "Value"
  // links when it fills an element's copy.
  ScanXmlValue(*Item, Node, FTarget.GetKeys().FindKeyByPath(Item->GetKeyPath()), PreviousNode);

  // A snapshot again, because the recursion can insert language copies into this very list, which
  // would otherwise disturb the loop.
  const std::vector<TQlXmlTag*> Children(Node.Children().begin(), Node.Children().end());
  int Count = 0;
  for (size_t I = 0; I < Children.size(); ++I) {
    TQlXmlTag* Child = Children[I];
    ScanTag(*Child, I > 0 ? Children[I - 1] : nullptr, Count, Item);
    // Counts the kinds that ScanTag handles and not whitespace or comments, so Index fits the
    // item's tag list. In whitespace, a, whitespace, b, the element b gets 1 and not 3.
    if (Child->Kind == xkElement || Child->Kind == xkEmptyElement || Child->Kind == xkText) ++Count;
  }
}

// Item.Data points into the rule, so the rule must outlive its use through the item. It is set
// together with DataType before the handlers run, since they read the encoding or source settings
// from it. A value without a rule counts as text, which ScanText keeps as plain text without a
// link.
void TXmlScan::ScanXmlValue(TXmlItem& Item, TQlXmlItem& Node, const TXmlKey* Rule, TQlXmlTag* PreviousNode) {
  Item.Data = Rule ? &Rule->GetData() : nullptr;
  Item.DataType = Rule ? Rule->GetData().GetDataType() : TXmlDataType::xdtText;
  switch (Item.DataType) {
    case TXmlDataType::xdtText:
      if (Rule && FTarget.GetSegmentation().Enabled)
        ScanSegments(Item, Node, PreviousNode);
      else
        ScanText(Item, Node, Rule, PreviousNode);
      break;
    case TXmlDataType::xdtBinary: ScanBinary(Item, Node, false, PreviousNode); break;
    case TXmlDataType::xdtImage: ScanBinary(Item, Node, true, PreviousNode); break;
    case TXmlDataType::xdtSource: ScanSource(Item, Node, PreviousNode); break;
    default: throw Exception(res::SXmlScanNotImplemented);
  }
  Item.HideLoneLinkName();
  // In a build for one language the element now holds that language's text, so an existing
  // xml:lang is changed to match. Elements without the attribute do not gain one.
  if (Building && !AllLanguages && IsElementItem(Node)) {
    auto& Tag = static_cast<TQlXmlTag&>(Node);
    const TLanguage* Current = FDocument ? FDocument->GetCurrentLanguage() : nullptr;
    if (Current && Tag.Attributes().Find(u"xml:lang")) Tag.SetLang(Utf8ToWide(Current->GetSpecificName()));
  }
}

void TXmlScan::ScanSegments(TXmlItem& Item, TQlXmlItem& Node, TQlXmlTag* PreviousNode) {
  const std::vector<WideString> Segments = FTarget.GetSegmentation().Split(NodeText(Node));
  std::vector<TStringLink*> Links;
  WideString Output;
  for (size_t I = 0; I < Segments.size(); ++I) {
    // Links are named by segment position, "0", "1" and so on, so a later scan finds the same link
    // for the same position.
    auto* Link = dynamic_cast<TStringLink*>(
        Item.FindOrCreateLink(Utf8ToWide(std::to_string(I)), &TStringLink::StaticClass()));
    if (!Link) throw EInvalidCast(u"Invalid class typecast");
    Link->SetNative(Segments[I]);
    Links.push_back(Link);
    // Split keeps the delimiters inside the segments, so plain joining restores the spacing of the
    // whole text.
    if (Building) Output += Link->GetDisplayText();
  }
  if (Building && !AllLanguages) SetNodeText(Node, Output);
  if (Building && AllLanguages && IsLeaf(Node))
    for (int L = 0; L < LanguageCount(); ++L) {
      WideString Text;
      // The fallback works per segment: a partly translated value mixes translated segments with
      // native ones.
      for (size_t I = 0; I < Links.size(); ++I) Text += TextIn(Links[I], L, Segments[I]);
      if (TQlXmlItem* Copy = GetLanguageCopy(Item, Node, PreviousNode, L)) SetNodeText(*Copy, Text);
    }
  Item.PlainText.clear();
}

void TXmlScan::ScanText(TXmlItem& Item, TQlXmlItem& Node, const TXmlKey* Rule, TQlXmlTag* PreviousNode) {
  const WideString Text = NodeText(Node);
  const auto* TagRule = dynamic_cast<const TXmlTagKey*>(Rule);
  // No row is made for an empty value, a value without a rule, or an element whose rule has child
  // rules and is not Checked. With a rule for "book" that has a child rule "title", the text of
  // book itself becomes a row only when book is Checked.
  if (Text.empty() || !Rule || (TagRule && TagRule->GetTagKeyCount() > 0 && !TagRule->Checked)) {
    Item.PlainText = Text;
    return;
  }
  auto* Link = dynamic_cast<TStringLink*>(ValueLink(Item));
  if (!Link) throw EInvalidCast(u"Invalid class typecast");
  Link->SetNative(Text);

  // While scanning a multilingual file, translations already present in sibling elements are read
  // into the row. A translation that has text is kept, so a rescan does not overwrite the user's
  // work with the file's text.
  if (IsElementItem(Node) && FTarget.Multilingual && !Building) {
    auto& Tag = static_cast<TQlXmlTag&>(Node);
    TRow* Row = Link->GetRow();
    for (int L = 0; Row && L < LanguageCount() && L < Row->GetTranslationCount(); ++L) {
      const TQlXmlTag* Sibling = FindLanguageSibling(Tag, Utf8ToWide(Language(L)->GetName()));
      TTranslation* Translation = Row->GetTranslation(L);
      const TField* Value = Translation->GetValue();
      if (!Sibling || (Value && !Value->IsNull() && !Value->GetText().empty())) continue;
      if (!Translation->GetValue()) Translation->CreateValue();
      Translation->GetValue()->SetText(Sibling->Text());
      const TOptions* Options = GlobalOptions();
      Translation->SetStatus(Options ? Options->GetSettings().ImportStatus : tsAutoTranslated);
    }
  }

  if (Building && !AllLanguages) SetNodeText(Node, Link->GetDisplayText());
  if (Building && AllLanguages && IsLeaf(Node))
    for (int L = 0; L < LanguageCount(); ++L)
      if (TQlXmlItem* Copy = GetLanguageCopy(Item, Node, PreviousNode, L)) SetNodeText(*Copy, TextIn(Link, L, Text));
  // The link now holds the text; PlainText is for values that have no row.
  Item.PlainText.clear();
}

void TXmlScan::ScanBinary(TXmlItem& Item, TQlXmlItem& Node, bool Image, TQlXmlTag* PreviousNode) {
  const TXmlDataEncoding Encoding = Item.Data ? Item.Data->GetEncoding() : TXmlDataEncoding::xdeHex;
  const AnsiString Bytes = DecodeData(Node, Encoding);
  TLink* Link = ValueLink(Item);
  if (Image) {
    auto* Picture = dynamic_cast<TPictureLink*>(Link);
    if (!Picture) throw EInvalidCast(u"Invalid class typecast");
    Picture->ApplyExclusion(u"");
    TQlPicture Native;
    TMemoryStream Stream(Bytes);
    Native.TryLoadFromStream(Stream);
    Picture->SetNative(Native);
    // The value goes back in the encoding it was read with, so the file still agrees with its key
    // rule.
    if (Building && !AllLanguages) EncodeData(Node, PictureBytes(Picture->GetValue()), Encoding);
    if (Building && AllLanguages && IsLeaf(Node))
      for (int L = 0; L < LanguageCount(); ++L) {
        const TRow* Row = Picture->GetRow();
        const TField* Value = Row && L < Row->GetTranslationCount() ? Row->GetTranslation(L)->GetValue() : nullptr;
        const TQlPicture* Translated = nullptr;
        if (const auto* Field = dynamic_cast<const TPictureField*>(Value); Field && !Field->IsNull())
          Translated = Field->GetAsQlPicture();
        if (TQlXmlItem* Copy = GetLanguageCopy(Item, Node, PreviousNode, L))
          EncodeData(*Copy, PictureBytes(Translated ? Translated : Picture->GetNative()), Encoding);
      }
  } else {
    auto* Binary = dynamic_cast<TBinaryLink*>(Link);
    if (!Binary) throw EInvalidCast(u"Invalid class typecast");
    Binary->SetNative(Bytes);
    if (Building && !AllLanguages) EncodeData(Node, Binary->GetValue(), Encoding);
    if (Building && AllLanguages && IsLeaf(Node))
      for (int L = 0; L < LanguageCount(); ++L) {
        const TRow* Row = Binary->GetRow();
        const TField* Value = Row && L < Row->GetTranslationCount() ? Row->GetTranslation(L)->GetValue() : nullptr;
        // The bytes from the file stand in for a language whose field is missing or null.
        AnsiString Data = Bytes;
        if (const auto* Field = dynamic_cast<const TDataField*>(Value); Field && !Field->IsNull())
          Data = Field->GetAsData();
        if (TQlXmlItem* Copy = GetLanguageCopy(Item, Node, PreviousNode, L)) EncodeData(*Copy, Data, Encoding);
      }
  }
  Item.PlainText.clear();
}

void TXmlScan::ScanSource(TXmlItem& Item, TQlXmlItem& Node, TQlXmlTag* PreviousNode) {
  TSourceItem* Source = Item.GetSourceItem();
  if (Source) {
    Source->MarkUsed();
  } else {
    auto Created = QlCreate<TSourceItem>();
    Source = Created.get();
    Source->SetNode(Item.GetNode());
    Source->SetParent(&Item);
    Created.release();  // the item owns it now
  }
  // Data cannot be null here: the source type comes only from a rule, and ScanXmlValue sets both
  // from that rule.
  const TSourceCode& Code = Item.Data->GetSourceCode();
  const WideString Text = NodeText(Node);
  // This call runs in each pass, with -1 in place of a language index, and its result is used in a
  // build for one language. A build with all languages calls again with each index that gets a
  // copy.
  const WideString Output = ScanSourceText(FTarget, *Source, Code, Text, -1);
  if (Building && !AllLanguages) SetNodeText(Node, Output);
  if (Building && AllLanguages && IsLeaf(Node))
    for (int L = 0; L < LanguageCount(); ++L)
      if (TQlXmlItem* Copy = GetLanguageCopy(Item, Node, PreviousNode, L))
        SetNodeText(*Copy, ScanSourceText(FTarget, *Source, Code, Text, L));
  Item.PlainText.clear();
}

// Decides which nodes get copies per language. A childless element is copied whole, attributes
// included, so its attributes need no copies of their own. Attributes of an element with children
// do, because that element is not copied. Text nodes get none.
bool TXmlScan::IsLeaf(const TQlXmlItem& Node) const {
  if (const auto* Tag = dynamic_cast<const TQlXmlTag*>(&Node)) return IsElementItem(*Tag) && Tag->GetChildCount() == 0;
  const TQlXmlTag* Owner = Node.Owner();
  return Owner && Owner->GetChildCount() > 0;
}

TQlXmlItem* TXmlScan::GetLanguageCopy(const TXmlItem& Item, TQlXmlItem& Node, TQlXmlTag* PreviousNode,
                                      int LanguageIndex) {
  const TLanguage* L = Language(LanguageIndex);
  const WideString Specific = Utf8ToWide(L->GetSpecificName());
  if (auto* Attribute = dynamic_cast<TQlXmlAttribute*>(&Node)) {
    TQlXmlTag* Owner = Attribute->Owner();
    if (!Owner) return nullptr;
    // An attribute cannot be repeated in one element, so the language goes into the name: "title"
    // with the specific name "de" becomes "title_de".
    auto Copy = std::make_unique<TQlXmlAttribute>(Attribute->Name() + u"_" + Specific, Attribute->GetValue());
    return Owner->AddAttribute(std::move(Copy));
  }
  auto& Tag = static_cast<TQlXmlTag&>(Node);
  TQlXmlTag* Parent = Tag.Owner();
  if (!Parent) return nullptr;  // the root element has no place for a sibling
  TQlXmlTag* Copy = nullptr;
  if (FTarget.Multilingual) Copy = FindLanguageSibling(Tag, Utf8ToWide(L->GetName()));
  if (!Copy) {
    // In a multilingual file the copy joins the element's own group of languages, where the
    // next scan finds it again; otherwise it goes to the end of the parent.
    int At = FTarget.Multilingual ? GroupEnd(Tag) : -1;
    auto Add = [&](std::unique_ptr<TQlXmlTag> Child) {
      if (At < 0) return Parent->AddChildBeforeSpace(std::move(Child));
      // The index advances after each insertion, so the copied whitespace comes first and the
      // element right after it.
      return Parent->AddChildAt(std::move(Child), At++);
    };
    // Repeating the whitespace before the original gives the copy the same line break and
    // indentation.
    if (PreviousNode && PreviousNode->Kind == xkWhiteSpace) {
      auto Space = std::make_unique<TQlXmlTag>();
      Space->Assign(*PreviousNode);
      Add(std::move(Space));
    }
    auto Made = std::make_unique<TQlXmlTag>();
    Made->Assign(Tag);
    Copy = Add(std::move(Made));
  }
  // The copy's attributes that are rows take that language's text.
  if (const auto* TagItem = dynamic_cast<const TXmlTag*>(&Item))
    for (TQlXmlAttribute* Attribute : Copy->Attributes().Items()) {
      const TXmlAttribute* AttributeItem = TagItem->FindAttribute(Attribute->Name());
      const auto* Link = AttributeItem ? dynamic_cast<const TStringLink*>(AttributeItem->FindLink(u"Value", nullptr))
                                       : nullptr;
      if (Link) Attribute->SetValue(TextIn(Link, LanguageIndex, Link->GetNative()));
    }
  // Set after the attribute loop, so that an xml:lang taken over from the original ends up naming
  // the copy's language.
  Copy->SetLang(Specific);
  return Copy;
}

}  // namespace ql
