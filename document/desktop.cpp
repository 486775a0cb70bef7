/*
 * Holds the state of a project view (language, position, path, columns and filter) and moves it to
 * and from XML. A TDesktop starts with the filter and default columns that the shared view
 * services supply, so these must be set before it is constructed. Column entries share a width in
 * TDesktopCol, and the two derived classes add the key that tells which column is meant. Files and
 * the in-memory text go through the same writing methods, and loading a file ends in ReadFromTag.
 */
#include "document/desktop.h"

#include "core/format.h"
#include "core/streams.h"
#include "core/text_file.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/document_strings.h"

namespace ql {

// One instance for the whole program, built on the first call. The reference is mutable, so that
// callbacks can be installed through it.
TDesktopViewServices& DesktopViewServices() {
  static TDesktopViewServices Services;
  return Services;
}

// Assigns over the shared instance, so references to it stay valid. Desktops already constructed
// keep the filter and columns they were given.
void ResetDesktopViewServices() { DesktopViewServices() = TDesktopViewServices{}; }

// ---- Column entries -------------------------------------------------------------------------

int TDesktopCol::GetElementKind() const { return ekOneLine; }

void TDesktopCol::Assign(const TQlObject& Source) {
  TQlXmlObject::Assign(Source);
  // A source of another column class still passes on its width; the derived Assign methods copy
  // their key only from their own kind.
  if (const auto* Col = dynamic_cast<const TDesktopCol*>(&Source)) Width = Col->Width;
}

bool TDesktopCol::Equals(const TQlObject& Obj) const {
  const auto* Col = dynamic_cast<const TDesktopCol*>(&Obj);
  // The exact classes must match, so a field and a language entry of equal width are not equal.
  // The derived Equals methods rely on this check.
  return Col && &Col->ClassType() == &ClassType() && Col->Width == Width;
}

void TDesktopCol::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TQlXmlObject::WriteAttributes(Attributes);
  Attributes.WriteInteger(u"width", Width, true, 0);
}

void TDesktopCol::ReadFromTag(const TQlXmlTag& Tag) {
  TQlXmlObject::ReadFromTag(Tag);
  // An entry without a width attribute gets width 0, not the 100 of the default columns.
  Width = static_cast<int32_t>(Tag.Attributes().ReadInteger(u"width", 0));
}

void TDesktopField::Assign(const TQlObject& Source) {
  TDesktopCol::Assign(Source);
  if (const auto* Field = dynamic_cast<const TDesktopField*>(&Source)) ColumnClass = Field->ColumnClass;
}

bool TDesktopField::Equals(const TQlObject& Obj) const {
  const auto* Field = dynamic_cast<const TDesktopField*>(&Obj);
  return Field && TDesktopCol::Equals(Obj) && Field->ColumnClass == ColumnClass;
}

void TDesktopField::WriteAttributes(TQlXmlAttributes& Attributes) const {
  // The key is handed over before the base class adds the width. Reading goes by attribute name
  // and does not depend on this order.
  Attributes.WriteString(u"class", Utf8ToWide(ColumnClass), true, {});
  TDesktopCol::WriteAttributes(Attributes);
}

void TDesktopField::ReadFromTag(const TQlXmlTag& Tag) {
  TDesktopCol::ReadFromTag(Tag);
  ColumnClass = WideToUtf8(Tag.Attributes().ReadString(u"class"));
}

void TDesktopLanguage::Assign(const TQlObject& Source) {
  TDesktopCol::Assign(Source);
  if (const auto* Entry = dynamic_cast<const TDesktopLanguage*>(&Source)) Language = Entry->Language;
}

bool TDesktopLanguage::Equals(const TQlObject& Obj) const {
  const auto* Entry = dynamic_cast<const TDesktopLanguage*>(&Obj);
  return Entry && TDesktopCol::Equals(Obj) && Entry->Language == Language;
}

void TDesktopLanguage::WriteAttributes(TQlXmlAttributes& Attributes) const {
  Attributes.WriteString(u"lang", Utf8ToWide(Language), true, {});
  TDesktopCol::WriteAttributes(Attributes);
}

void TDesktopLanguage::ReadFromTag(const TQlXmlTag& Tag) {
  TDesktopCol::ReadFromTag(Tag);
  Language = WideToUtf8(Tag.Attributes().ReadString(u"lang"));
}

// ---- TDesktop -------------------------------------------------------------------------------

TDesktop::TDesktop() {
  const TDesktopViewServices& Services = DesktopViewServices();
  // Without a factory FFilter stays null, which is why writing and reading test it first.
  if (Services.CreateFilter) FFilter = Services.CreateFilter();
  if (Services.DefaultColumnClasses)
    for (const AnsiString& ClassName : Services.DefaultColumnClasses()) AddField(ClassName, 100);
}

TDesktop::~TDesktop() = default;

void TDesktop::AddField(const AnsiString& ColumnClass, int32_t Width) {
  auto* Field = new TDesktopField;
  Field->ColumnClass = ColumnClass;
  Field->Width = Width;
  FFields.Add(Field);
}

void TDesktop::AddLanguage(const AnsiString& ALanguage, int32_t Width) {
  auto* Entry = new TDesktopLanguage;
  Entry->Language = ALanguage;
  Entry->Width = Width;
  FLanguages.Add(Entry);
}

// AddField and AddLanguage only append, so a caller that wants its own set of columns clears the
// defaults first.
void TDesktop::ClearColumns() {
  FFields.Clear();
  FLanguages.Clear();
}

void TDesktop::LoadFromFile(const std::filesystem::path& File) {
  TQlXmlFile Xml;
  if (!Xml.LoadFromFile(File)) throw EFOpenError(Format(res::SDesktopNotRead, {Utf8ToWide(File.string())}));
  // Points into Xml, so it may be used only while Xml lives. The loop passes over nodes that are
  // not elements and stops at the first one that is.
  const TQlXmlTag* Root = nullptr;
  for (int I = 0; I < Xml.NodeCount() && !Root; ++I)
    if (const TQlXmlTag* Node = Xml.GetNode(I); Node->Kind == xkElement || Node->Kind == xkEmptyElement) Root = Node;
  // A missing or different root raises the same error as an unreadable file, before any member of
  // this desktop has changed.
  if (!Root || Root->Name() != u"desktop")
    throw EFOpenError(Format(res::SDesktopNotRead, {Utf8ToWide(File.string())}));
  ReadFromTag(*Root);
}

void TDesktop::SaveToFile(const std::filesystem::path& File) const {
  TQlXmlFile Xml;
  Xml.TextFile().SetFormat(tffUtf8);
  Xml.BeginWrite(File);
  try {
    SaveToXml(Xml, u"desktop");
    Xml.EndWrite();
  } catch (...) {
    // The write is abandoned on any exception, and the bare throw passes the original one on to
    // the caller.
    Xml.AbortWrite();
    throw;
  }
}

std::string TDesktop::WrittenText() const {
  TMemoryStream Stream;
  TQlXmlFile Xml;
  Xml.BeginWriteStream(Stream);
  SaveToXml(Xml, u"desktop");
  // Writing is finished before the stream's contents are taken.
  Xml.EndWrite();
  return Stream.DataString();
}

void TDesktop::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TQlXmlObject::WriteAttributes(Attributes);
  Attributes.WriteString(u"language", Utf8ToWide(Language), true, {});
  Attributes.WriteInteger(u"col", Col, true, 0);
  Attributes.WriteString(u"row", Utf8ToWide(Row), true, {});
}

void TDesktop::WriteChildren(TQlXmlFile& XmlFile) const {
  WriteWideStringListElement(XmlFile, u"path", Path);
  if (FLanguages.Count() > 0) {
    XmlFile.WriteStartTag(u"languages");
    for (int I = 0; I < FLanguages.Count(); ++I) GetLanguage(I)->SaveToXml(XmlFile, u"item");
    XmlFile.WriteEndTag(true);
  }
  if (FFields.Count() > 0) {
    XmlFile.WriteStartTag(u"fields");
    for (int I = 0; I < FFields.Count(); ++I) GetField(I)->SaveToXml(XmlFile, u"item");
    XmlFile.WriteEndTag(true);
  }
  // A default filter is left out of the XML.
  if (FFilter && !FFilter->IsDefault()) FFilter->SaveToXml(XmlFile, u"filter");
}

void TDesktop::ReadFromTag(const TQlXmlTag& Tag) {
  const TQlXmlAttributes& A = Tag.Attributes();
  Language = WideToUtf8(A.ReadString(u"language"));
  Col = static_cast<int32_t>(A.ReadInteger(u"col", 0));
  Row = WideToUtf8(A.ReadString(u"row"));
  ReadWideStringListElement(Tag, u"path", Path);
  // Without this element the present languages stay; with it they are replaced, not added to. The
  // same holds for the fields below, so a new desktop keeps its default columns when the tag has
  // no fields.
  if (const TQlXmlTag* Languages = Tag.FindChild(u"languages")) {
    FLanguages.Clear();
    for (const auto& Child : Languages->Children()) {
      // Other nodes between the entries are passed over. An empty element counts as an entry,
      // since all its data lies in attributes.
      if (Child->Name() != u"item" || (Child->Kind != xkElement && Child->Kind != xkEmptyElement)) continue;
      auto* Entry = new TDesktopLanguage;
      // Added before it is read, so that an exception while reading leaves the entry in the list
      // rather than lost.
      FLanguages.Add(Entry);
      Entry->ReadFromTag(*Child);
    }
  }
  if (const TQlXmlTag* Fields = Tag.FindChild(u"fields")) {
    FFields.Clear();
    for (const auto& Child : Fields->Children()) {
      if (Child->Name() != u"item" || (Child->Kind != xkElement && Child->Kind != xkEmptyElement)) continue;
      auto* Field = new TDesktopField;
      FFields.Add(Field);
      Field->ReadFromTag(*Child);
    }
  }
  if (FFilter) {
    // Cleared first, so that nothing of the former filter mixes with the one being loaded.
    FFilter->Clear();
    FFilter->LoadFromXml(&Tag, u"filter");
  }
}

}  // namespace ql
