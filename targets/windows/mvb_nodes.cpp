#include "targets/windows/mvb_nodes.h"

#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "forms/rad_form.h"
#include "forms/rad_menus.h"
#include "targets/windows/vcl_vb_strings.h"

namespace ql {

// ---- TMobileVbFormNode ------------------------------------------------------------------------

TMobileVbFormNode::TMobileVbFormNode() = default;

TMobileVbFormNode::~TMobileVbFormNode() { FForm.reset(); }

TElement* TMobileVbFormNode::GetRootElement() const { return FForm.get(); }

void TMobileVbFormNode::Scan(const AnsiString&) {}

// ---- TMobileVbMenuNode ------------------------------------------------------------------------

TMobileVbMenuNode::TMobileVbMenuNode() = default;

TMobileVbMenuNode::~TMobileVbMenuNode() { FMenu.reset(); }

void TMobileVbMenuNode::Initialize() {
  TMobileVbNode::Initialize();
  NewMenu();
}

void TMobileVbMenuNode::NewMenu() {
  FMenu = QlCreate<TRadMainMenu>();
  FMenu->SetNode(this);
  FMenu->SetName(u"Menu");
}

void TMobileVbMenuNode::WriteChildren(TQlXmlFile& XmlFile) const {
  TMobileVbNode::WriteChildren(XmlFile);
  if (FMenu) FMenu->SaveToXml(XmlFile);
}

void TMobileVbMenuNode::ReadFromTag(const TQlXmlTag& Tag) {
  TMobileVbNode::ReadFromTag(Tag);
  FMenu.reset();
  if (Tag.FindChild(u"menu")) {
    NewMenu();
    FMenu->LoadFromXml(&Tag, FMenu->GetElementName());
  }
}

// ---- TMobileVbStringNode ----------------------------------------------------------------------

WideString TMobileVbStringNode::GetDefaultName() const { return res::SStrings; }

void TMobileVbStringNode::Scan(const AnsiString&) {}

// ---- TMobileVbFolder --------------------------------------------------------------------------

WideString TMobileVbFolder::GetDefaultName() const { return res::SForms; }

WideString TMobileVbFolder::GetFolderCaption() const { return res::SForms; }

}  // namespace ql
