// Scanning and building XML, source-code and XLIFF targets in the tests: documents with project
// languages, targets, translations, a text dump of rows, and the outside tools that judge the
// files we write.
#pragma once

#include <string>
#include <vector>

#include "core/code_pages.h"
#include "core/streams.h"
#include "core/tests/test_peer_tools.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/languages.h"
#include "document/tests/test_rows.h"
#include "platform/process.h"
#include "targets/xml-source-device/tests/xsd_test_support.h"
#include "targets/xml-source-device/xml_keys.h"

namespace ql::xsdtest {

using ::ql::testrows::DumpText;

// One line per row, nodes depth first: node path | row context | native.
inline void DumpNode(const TNode& Node, const TNode& Root, std::string& Out) {
  const std::string Path = &Node == &Root ? "" : WideToUtf8(Node.GetPath(&Root));
  for (int I = 0; I < Node.GetRowCount(); ++I) {
    const TRow* Row = Node.GetRow(I);
    Out += Path + "|" + DumpText(Row->GetLink()->GetRelativeContext()) + "|" + DumpText(Row->GetNative()->GetText()) +
           "\n";
  }
  for (int I = 0; I < Node.GetNodeCount(); ++I) DumpNode(*Node.GetNode(I), Root, Out);
}

inline std::string Dump(const TNode& Target) {
  std::string Out;
  DumpNode(Target, Target, Out);
  return Out;
}

inline TRow* FindRowByNative(const TNode& Node, const WideString& Native) {
  for (int I = 0; I < Node.GetRowCount(); ++I)
    if (Node.GetRow(I)->GetNative()->GetText() == Native) return Node.GetRow(I);
  for (int I = 0; I < Node.GetNodeCount(); ++I)
    if (TRow* Row = FindRowByNative(*Node.GetNode(I), Native)) return Row;
  return nullptr;
}

using ::ql::testrows::Translate;

// The key rules of an XML target, written as its "key" elements.
inline std::unique_ptr<TXmlTagKey> Rules(const std::string& Xml) {
  TQlXmlFile File;
  File.Options = 0;
  TMemoryStream Stream(Xml);
  File.LoadFromStream(Stream);
  auto Key = QlCreate<TXmlTagKey>();
  Key->ReadFromTag(*File.Root());
  return Key;
}

using ::ql::testtools::HaveProgram;
using ::ql::testtools::RunTool;

class TargetTest : public XsdTest {
 protected:
  AnsiString InFolder(const std::string& Name) const { return (Folder / Name).string(); }

  std::unique_ptr<TDocument> NewDocument(std::initializer_list<const char*> Languages, const char* Native = "en") {
    auto Document = QlCreate<TDocument>();
    Document->SetFileName(InFolder("project.qpr"));
    Document->GetNativeLanguage()->SetId(Native);
    for (const char* Id : Languages) Document->AddLanguageById(Id);
    return Document;
  }

  template <class T>
  T* AddTarget(TDocument& Document, const std::string& FileName) {
    auto Target = QlCreate<T>();
    T* Raw = Target.get();
    Raw->SetDocument(&Document);
    Target.release();  // the document owns it now
    Raw->SetFileName(InFolder(FileName));
    return Raw;
  }

  std::vector<std::string> LogLines(TLogKind Kind) const {
    std::vector<std::string> Lines;
    for (int I = 0; I < Task->Log().Count(); ++I)
      if (Task->Log().GetValue(I) == Kind) Lines.push_back(WideToUtf8(Task->Log().GetString(I)));
    return Lines;
  }
  std::vector<std::string> Errors() const { return LogLines(lkError); }

  // The file after xmllint's canonical form (entities expanded, attributes sorted); "" when
  // xmllint refuses it as not well-formed.
  std::string Canonical(const fs::path& File) {
    const TProcessResult Result = RunTool("xmllint", {"--noent", "--c14n", File.string()});
    if (Result.StartError || Result.ExitCode) ADD_FAILURE() << "xmllint: " << File << "\n" << Result.ErrorOutput;
    return Result.Output;
  }
};

}  // namespace ql::xsdtest
