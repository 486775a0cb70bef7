#include "targets/xml-source-device/palm_nodes.h"

#include "forms/rad_menus.h"

namespace ql {

TPalmAlertNode::~TPalmAlertNode() { FAlert.reset(); }

void TPalmAlertNode::Initialize() {
  TPalmNode::Initialize();
  FAlert = QlCreate<TPalmAlert>();
  FAlert->SetNode(this);
}

TElement* TPalmAlertNode::GetRootElement() const { return FAlert.get(); }

TPalmFormNode::~TPalmFormNode() { FForm.reset(); }

void TPalmFormNode::Initialize() {
  TPalmNode::Initialize();
  FForm = QlCreate<TPalmForm>();
  FForm->SetNode(this);
}

TElement* TPalmFormNode::GetRootElement() const { return FForm.get(); }

TPalmMenuNode::~TPalmMenuNode() { FMenu.reset(); }

void TPalmMenuNode::Initialize() {
  TPalmNode::Initialize();
  FMenu = QlCreate<TRadMenu>();
  FMenu->SetNode(this);
}

TElement* TPalmMenuNode::GetRootElement() const { return FMenu.get(); }

WideString UnquoteXrdText(WideStringView Text, bool Quoted) {
  WideString Result;
  bool Inside = false;
  for (size_t I = 0; I < Text.size(); ++I) {
    const WideChar C = Text[I];
    if (Quoted && C == u'"') {
      Inside = !Inside;
      continue;
    }
    if (Quoted && !Inside) continue;
    if (C == u'\\' && I + 1 < Text.size() && Text[I + 1] == u'n') {
      Result += u'\r';
      ++I;
      continue;
    }
    Result += C;
  }
  return Result;
}

WideString QuoteXrdText(WideStringView Text, bool Quoted) {
  return Quoted ? u"\"" + WideString(Text) + u"\"" : WideString(Text);
}

}  // namespace ql
