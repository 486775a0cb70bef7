// The target, folder and node classes of generated benchmark projects ("TBenchTarget",
// "TBenchFolder", "TBenchNode"), and their registration with the document model's classes.
#pragma once

#include "document/file_targets.h"
#include "document/nodes.h"
#include "document/target_factory.h"
#include "document/typed_fields.h"
#include "document/typed_links.h"

namespace qlbench {

class TBenchTarget : public ql::TFileTarget {
  QL_CLASS(TBenchTarget, ql::TFileTarget)

 public:
  ql::AnsiString GetImage() const override { return "String"; }
  int GetFileDataCount() const override { return 1; }
  ql::TTargetFileData GetFileData(int) const override { return {u"Text files", u"txt"}; }
  ql::AnsiString GetKindName() const override { return "Bench text file"; }
  bool PrepareScan(int, int&) override { return false; }
  void Scan(int) override {}
};

class TBenchFolder : public ql::TFolder {
  QL_CLASS(TBenchFolder, ql::TFolder)

 public:
  ql::WideString GetFolderCaption() const override { return GetNameField(); }
};

class TBenchNode : public ql::TNode {
  QL_CLASS(TBenchNode, ql::TNode)

 public:
  ql::AnsiString GetImage() const override { return "String"; }
  ql::AnsiString GetXliffDataType() const override { return "x-bench"; }
};

// The field, link and document classes and the three above; once per process.
inline void RegisterBenchProjectClasses() {
  static bool Done = [] {
    ql::RegisterFieldClasses();
    ql::RegisterLinkClasses();
    ql::DocumentUnitInitialization();
    ql::RegisterTarget(&TBenchTarget::StaticClass());
    ql::RegisterNode(&TBenchFolder::StaticClass());
    ql::RegisterNode(&TBenchNode::StaticClass());
    return true;
  }();
  (void)Done;
}

}  // namespace qlbench
