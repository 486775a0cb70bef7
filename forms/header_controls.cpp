/*
 * Builds, lays out, saves and loads two kinds of column header. The older one keeps text links in
 * a list and places them itself; the header control owns its sections as blocks, each with its own
 * properties. In both, loading runs the base class first, then empties the section list and fills
 * it again by name. Sections addressed by number go through names of the form "Sections[2]", so
 * the naming must stay the same in reading and lookup.
 */
#include "forms/header_controls.h"

#include "core/core_strings.h"
#include "core/format.h"
#include "core/ql_lists.h"
#include "core/xml_tag.h"
#include "forms/forms_strings.h"

namespace ql {

// --- TRadHeader ---

TRadHeader::TRadHeader() { SetDefaultSize(250, 25); }

WideString TRadHeader::GetDisplayName() const { return res::SHeader; }

void TRadHeader::WriteChildren(TQlXmlFile& XmlFile) const {
  TRadCustomPanel::WriteChildren(XmlFile);
  WriteLinkList(XmlFile, u"sections", FSections);
}

void TRadHeader::ReadFromTag(const TQlXmlTag& Tag) {
  TRadCustomPanel::ReadFromTag(Tag);
  FSections.clear();
  ReadLinkList(Tag, u"sections", [this](const WideString& Name) { return SectionByName(Name); });
}

void TRadHeader::AdjustSize() {
  TRadCustomPanel::AdjustSize();
  // Sections run left to right from 4 with gaps of 8: text widths 30 and 40 put them at 4 and 42,
  // and a third at 90. Positions follow the text sizes and view height as the base class left
  // them.
  int32_t X = 4;
  for (TTextLink* Section : FSections) {
    Section->TextLeft = X;
    Section->TextTop = (GetViewHeight() - Section->TextHeight) / 2;
    X += Section->TextWidth + 8;
  }
}

TTextLink* TRadHeader::GetSection(int Index) const {
  if (Index < 0 || Index >= GetSectionCount()) throw EListError(res::SListIndexError);
  return FSections[static_cast<size_t>(Index)];
}

// The index becomes a name and is not checked against the count, unlike in GetSection.
TTextLink* TRadHeader::SectionByIndex(int Index) { return SectionByName(Format(u"Sections[%d]", {Index})); }

// --- TRadHeaderSection ---

TRadHeaderSection::TRadHeaderSection() {
  FAlignment = AddItemEnumProperty(*this, u"Alignment", TypeInfoAlignment(), taLeftJustify);
  FAutoSize = AddItemBooleanProperty(*this, u"AutoSize", false);
  FImageIndex = AddItemIntegerProperty(*this, u"ImageIndex", -1);
  FText = AddItemLink<TStringLink>(*this, u"Text");
  // The handler captures this, so it may run only while the section lives.
  FText->Events().OnChange = [this](TQlObject*) { Invalidate(); };
  FWidth = AddItemLink<TIntegerLink>(*this, u"Width");
  FWidth->LocalValue = 50;
}

int32_t TRadHeaderSection::GetScreenWidth() const {
  TRadBlockControl* Control = GetControl();
  // The control supplies the scale from form units to pixels; a section without one returns its
  // stored width unscaled.
  return Control ? Control->FormToScreenX(GetWidth()) : GetWidth();
}

// --- TRadHeaderControl ---

TRadHeaderControl::TRadHeaderControl() {
  FStyle = AddEnumProperty(u"Style", TypeInfoHeaderStyle(), hsButtons);
  SetAlignDefault(alTop);
  SetDefaultSize(200, 17);
}

TRadHeaderControl::~TRadHeaderControl() = default;

WideString TRadHeaderControl::GetDisplayName() const { return res::SHeaderControl; }

void TRadHeaderControl::WriteChildren(TQlXmlFile& XmlFile) const {
  TRadBlockControl::WriteChildren(XmlFile);
  for (const auto& Section : FSections) Section->SaveToXml(XmlFile, u"section");
}

void TRadHeaderControl::ReadFromTag(const TQlXmlTag& Tag) {
  TRadBlockControl::ReadFromTag(Tag);
  // Cleared before the sections, since it may point at one of those about to be destroyed.
  CurrentSection = nullptr;
  FSections.clear();
  for (int I = 0; I < Tag.GetChildCount(); ++I) {
    const TQlXmlTag* Child = Tag.GetChild(I);
    if ((Child->Kind != xkElement && Child->Kind != xkEmptyElement) || Child->Name() != u"section") continue;
    WideString Name = Child->Attributes().ReadString(u"name");
    // An unnamed section is named after the number of sections read so far, so the third one
    // becomes "Sections[2]".
    if (Name.empty()) Name = Format(u"Sections[%d]", {GetSectionCount()});
    AddSection(Name)->LoadFromTag(Child);
  }
}

TRadHeaderSection* TRadHeaderControl::GetSection(int Index) const {
  if (Index < 0 || Index >= GetSectionCount()) throw EListError(res::SListIndexError);
  return FSections[static_cast<size_t>(Index)].get();
}

TRadHeaderSection* TRadHeaderControl::SectionByIndex(int Index) {
  return AddSection(Format(u"Sections[%d]", {Index}));
}

}  // namespace ql
