// A target and a form node that stand in for the form target kinds, and the fixture that
// registers the document model, the component classes and those two.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/task.h"
#include "core/tests/test_xml_support.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/desktop.h"
#include "document/document.h"
#include "document/file_targets.h"
#include "document/links.h"
#include "document/target_factory.h"
#include "document/typed_fields.h"
#include "document/typed_links.h"
#include "document/view_coupling.h"
#include "forms/forms_registration.h"
#include "forms/graph_settings.h"
#include "forms/rad_component.h"
#include "forms/rad_form.h"
#include "forms/tests/test_target_fixture.h"

namespace ql::testforms {

class TFormTestTarget : public TFileTarget {
  QL_CLASS(TFormTestTarget, TFileTarget)

 public:
  AnsiString GetImage() const override { return "Form"; }
  int GetFileDataCount() const override { return 1; }
  TTargetFileData GetFileData(int) const override { return {u"Forms", u"frm"}; }
  AnsiString GetKindName() const override { return "Test form file"; }
  bool PrepareScan(int, int& StepCount) override {
    StepCount = 1;
    return true;
  }
  void Scan(int) override {}
};

// A node whose content is one form, stored as its "form" element.
class TFormTestNode : public TNode {
  QL_CLASS(TFormTestNode, TNode)

 public:
  ~TFormTestNode() override { FForm.reset(); }
  void Initialize() override {
    TNode::Initialize();
    FForm = QlCreate<TRadForm>();
    FForm->SetNode(this);
  }
  TElement* GetRootElement() const override { return FForm.get(); }
  AnsiString GetImage() const override { return "Form"; }
  AnsiString GetXliffDataType() const override { return "x-form"; }
  TRadForm& Form() const { return *FForm; }

 private:
  std::unique_ptr<TRadForm> FForm;
};

using ::ql::xmltest::ParseXml;
using ::ql::xmltest::ToXml;
using ::ql::xmltest::TParsedXml;

class FormsTest : public testtargets::TargetTest {
 protected:
  FormsTest() : TargetTest(testtargets::clComponents, "") {}
  void RegisterFamily() override {
    RegisterFormComponents();
    RegisterTarget(&TFormTestTarget::StaticClass());
    RegisterNode(&TFormTestNode::StaticClass());
  }

  // A document in the loading state with one target and one form node below it, as a project
  // load leaves them while the node reads its element.
  struct TFormFixture {
    std::unique_ptr<TDocument> Document;
    TFormTestTarget* Target = nullptr;
    TFormTestNode* Node = nullptr;
    TRadForm& Form() const { return Node->Form(); }
  };

  static TFormFixture MakeFormDocument(const char* NodeName = "Form1") {
    TFormFixture F;
    F.Document = QlCreate<TDocument>();
    auto Target = QlCreate<TFormTestTarget>();
    F.Target = Target.get();
    Target->SetName(u"app.frm");
    Target->SetParent(F.Document.get());
    Target.release();
    auto Node = QlCreate<TFormTestNode>();
    F.Node = Node.get();
    Node->SetName(Utf8ToWide(NodeName));
    Node->SetParent(F.Target);
    Node.release();
    return F;
  }
};

}  // namespace ql::testforms
