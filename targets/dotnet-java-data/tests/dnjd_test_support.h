// The fixture of the target tests: registrations, a task, a folder per test, documents with
// project languages, targets, translations, and a text dump of a target's nodes and rows.
#pragma once

#include <gtest/gtest.h>

#include "core/tests/test_file_bytes.h"
#include "forms/tests/test_target_fixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/ql_lists.h"
#include "core/task.h"
#include "core/task_ui.h"
#include "document/desktop.h"
#include "document/document.h"
#include "document/fields.h"
#include "document/languages.h"
#include "document/links.h"
#include "document/rows.h"
#include "document/scan_build.h"
#include "document/target_factory.h"
#include "document/targets.h"
#include "core/tests/test_peer_tools.h"
#include "document/tests/test_rows.h"
#include "document/typed_fields.h"
#include "document/typed_links.h"
#include "document/validation.h"
#include "document/view_coupling.h"
#include "platform/process.h"
#include "targets/dotnet-java-data/dnjd_registration.h"

namespace ql::dnjdtest {

namespace fs = std::filesystem;

using testfiles::ReadBytes;
using testfiles::WriteBytes;
using testfiles::WithoutDocumentDate;

inline fs::path DataPath(const std::string& Name) { return fs::path(QL_TEST_DATA) / Name; }

using ::ql::testrows::DumpText;

// One line per row, nodes depth first: node path below the target | link name | native text,
// followed by " | <translation>" for each project language that has a translation.
inline void DumpNode(const TNode& Node, const TNode& Root, std::string& Out) {
  const std::string Path = &Node == &Root ? "" : WideToUtf8(Node.GetPath(&Root));
  for (int I = 0; I < Node.GetRowCount(); ++I) {
    const TRow* Row = Node.GetRow(I);
    Out += Path + "|" + DumpText(Row->GetLink()->GetName()) + "|" + DumpText(Row->GetNative()->GetText());
    for (int L = 0; L < Row->GetTranslationCount(); ++L) {
      const TField* Value = Row->GetTranslation(L)->GetValue();
      if (Value && !Value->IsNull()) Out += "|" + DumpText(Value->GetText());
    }
    Out += "\n";
  }
  for (int I = 0; I < Node.GetNodeCount(); ++I) DumpNode(*Node.GetNode(I), Root, Out);
}

inline std::string Dump(const TNode& Target) {
  std::string Out;
  DumpNode(Target, Target, Out);
  return Out;
}

using ::ql::testrows::FindRow;
using ::ql::testrows::Translate;

using ::ql::testtools::HaveProgram;

// A peer's "key=value" lines with every non-empty value in angle brackets: what the peer must read
// from a build whose rows were translated as their natives in brackets.
inline std::string BracketedValues(const std::string& Reading) {
  std::string Out;
  std::istringstream Lines(Reading);
  for (std::string Line; std::getline(Lines, Line);) {
    const size_t At = Line.find('=');
    Out += At == std::string::npos || At + 1 == Line.size() ? Line + "\n"
                                                            : Line.substr(0, At + 1) + "<" + Line.substr(At + 1) + ">\n";
  }
  return Out;
}

// The lines of such a reading whose value is in brackets.
inline size_t BracketedCount(const std::string& Reading) {
  size_t Count = 0;
  std::istringstream Lines(Reading);
  for (std::string Line; std::getline(Lines, Line);) Count += Line.find("=<") != std::string::npos;
  return Count;
}

// Every row of Node translated, into the first language, as its native text in brackets.
inline void TranslateAsBracketedNatives(const TNode* Node) {
  for (int I = 0; Node && I < Node->GetRowCount(); ++I) {
    TRow* Row = Node->GetRow(I);
    Translate(Row, 0, u"<" + Row->GetNative()->GetText() + u">");
  }
}

// The rows of Node and of every node below it.
inline size_t RowCountBelow(const TNode& Node) {
  size_t Count = static_cast<size_t>(Node.GetRowCount());
  for (int I = 0; I < Node.GetNodeCount(); ++I) Count += RowCountBelow(*Node.GetNode(I));
  return Count;
}

// One base file of a peer sweep: its rows (Node and the nodes below it, may be null) against the peer's reading of the
// base file and of the file built from those bracketed rows. Every row must be one key of the
// built file, with the peer's own key and text. Differs names why the two differ by design, and
// BuiltThen what the peer then reads from the built file.
inline void ExpectPeerReading(const char* Peer, const TNode* Node, const std::string& Base, const std::string& Built,
                              const char* Differs, const char* BuiltThen) {
  const std::string Rows = Node ? Dump(*Node) : "(no node)\n";
  const size_t RowCount = Node ? RowCountBelow(*Node) : 0;
  const bool Same = Built == BracketedValues(Base) && RowCount == BracketedCount(Built);
  if (!Differs) {
    EXPECT_TRUE(Same) << Peer << " reads the base file as\n" << Base << "and the built file as\n" << Built
                      << "our rows:\n" << Rows;
  } else {
    EXPECT_FALSE(Same) << "no longer differs (" << Differs << "): " << Peer << " reads\n" << Base;
    EXPECT_EQ(Built, BuiltThen) << Differs << "; our rows:\n" << Rows;
  }
}

// A reading's "key=value" lines by key.
inline std::map<std::string, std::string> KeyValues(const std::string& Reading) {
  std::map<std::string, std::string> Values;
  std::istringstream Lines(Reading);
  for (std::string Line; std::getline(Lines, Line);) {
    const size_t At = Line.find('=');
    if (At != std::string::npos) Values[Line.substr(0, At)] = Line.substr(At + 1);
  }
  return Values;
}

// The node at this path below Root (as TNode::GetPath names it), Root itself for "".
inline const TNode* NodeAtPath(const TNode& Root, const std::string& Path, const TNode* From = nullptr) {
  const TNode& Node = From ? *From : Root;
  if (WideToUtf8(Node.GetPath(&Root)) == Path) return &Node;
  for (int I = 0; I < Node.GetNodeCount(); ++I)
    if (const TNode* Found = NodeAtPath(Root, Path, Node.GetNode(I))) return Found;
  return nullptr;
}

// resgen's form of a text in a ".txt" resource: backslash, CR, LF and TAB escaped.
inline std::string ResGenForm(WideStringView Text) {
  std::string Out;
  for (const char C : WideToUtf8(WideString(Text))) {
    switch (C) {
      case '\\': Out += "\\\\"; break;
      case '\r': Out += "\\r"; break;
      case '\n': Out += "\\n"; break;
      case '\t': Out += "\\t"; break;
      default: Out += C;
    }
  }
  return Out;
}

// resgen's reading of a file: its ".txt" lines, sorted.
inline std::string ResGenReading(const fs::path& File) {
  std::ifstream In(File, std::ios::binary);
  std::vector<std::string> Lines;
  for (std::string Line; std::getline(In, Line);) Lines.push_back(Line);
  std::sort(Lines.begin(), Lines.end());
  std::string Out;
  for (const std::string& Line : Lines) Out += Line + "\n";
  return Out;
}

// resgen's readings of the named resource files of Folder (Name + From), converted in one run into
// text resources (Name + To): by name. Failure gets what resgen said when it refused one.
inline std::map<std::string, std::string> ResGenReadings(const fs::path& Folder, const std::vector<std::string>& Names,
                                                         const std::string& From, const std::string& To,
                                                         std::string& Failure) {
  std::vector<std::string> Arguments = {"/compile"};
  for (const std::string& Name : Names)
    Arguments.push_back((Folder / (Name + From)).string() + "," + (Folder / (Name + To)).string());
  const TProcessResult ResGen = testtools::RunTool("resgen", Arguments);
  if (ResGen.StartError != 0 || ResGen.ExitCode != 0) Failure = ResGen.Output + ResGen.ErrorOutput;
  std::map<std::string, std::string> Readings;
  for (const std::string& Name : Names) Readings[Name] = ResGenReading(Folder / (Name + To));
  return Readings;
}

// A resgen sweep's comparison: every case's file of Files and its localized copy (Name + From and
// Name + ".de-DE" + From) read by resgen against the case's rows below Target (Prefix + "." +
// Name), as ExpectPeerReading judges them. Gives resgen's reading of the localized copy of the
// texts table ("Texts.de-DE"), empty when resgen refused a file.
template <class TCases>
std::string ExpectResGenReadings(const TNode& Target, const fs::path& Files, const TCases& Cases, const std::string& From,
                                 const std::string& To, const std::string& Prefix) {
  std::vector<std::string> Names = {"Texts.de-DE"};
  for (const auto& Case : Cases) {
    Names.push_back(Case.Name);
    Names.push_back(std::string(Case.Name) + ".de-DE");
  }
  std::string Failure;
  std::map<std::string, std::string> ResGen = ResGenReadings(Files, Names, From, To, Failure);
  if (!Failure.empty()) {
    ADD_FAILURE() << Failure;
    return {};
  }
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const std::string Name = Case.Name;
    ExpectPeerReading("resgen", NodeAtPath(Target, Prefix + "." + Name), ResGen[Name], ResGen[Name + ".de-DE"],
                      Case.Differs, Case.Built);
  }
  return ResGen["Texts.de-DE"];
}

// The tool's output, or "failed: " and all it wrote when it fails.
inline std::string RunTool(const std::string& Program, const std::vector<std::string>& Arguments) {
  const TProcessResult Result = testtools::RunTool(Program, Arguments);
  return Result.ExitCode == 0 ? Result.Output : "failed: " + Result.Output + Result.ErrorOutput;
}

class DnjdTest : public testtargets::TargetTest {
 protected:
  DnjdTest() : TargetTest(testtargets::clQueries | testtargets::clValidations, "ql_dnjd_tests") {}
  void RegisterFamily() override {
    RegisterDnjdTargets();
  }

  // Copies a file of the test data into the test's folder (under Name, or its own name).
  AnsiString CopyData(const std::string& Source, const std::string& Name = {}) {
    const fs::path Target = Folder / (Name.empty() ? fs::path(Source).filename() : fs::path(Name));
    fs::create_directories(Target.parent_path());
    fs::copy_file(DataPath(Source), Target, fs::copy_options::overwrite_existing);
    return Target.string();
  }

  // A document whose project file would lie in the test's folder, with these languages.
  std::unique_ptr<TDocument> NewDocument(std::initializer_list<const char*> Languages) {
    auto Document = QlCreate<TDocument>();
    Document->SetFileName(InFolder("project.qpr"));
    for (const char* Id : Languages) Document->AddLanguageById(Id);
    return Document;
  }

  template <class T>
  T* AddTarget(TDocument& Document, const AnsiString& FileName) {
    auto Target = QlCreate<T>();
    T* Raw = Target.get();
    Raw->SetDocument(&Document);
    Target.release();  // the document owns it now
    Raw->SetFileName(FileName);  // named relative to the project's folder
    return Raw;
  }

  // The project a user saved with one target of class T on FileName (a wildcard over a folder)
  // into "fi", as the program loads it back. Target gets its target, null when it is not there.
  template <class T>
  std::unique_ptr<TDocument> LoadSavedProject(const AnsiString& FileName, TTarget*& Target) {
    {
      auto Made = NewDocument({"fi"});
      AddTarget<T>(*Made, FileName);
      Made->SaveToFile(InFolder("project.qpr"));
    }
    auto Document = QlCreate<TDocument>();
    Document->LoadFromFile(InFolder("project.qpr"));
    Target = Document->GetNodeCount() == 1 ? dynamic_cast<T*>(Document->GetTarget(0)) : nullptr;
    return Document;
  }

  // Log lines of the task that are errors.
  std::vector<std::string> Errors() const {
    std::vector<std::string> Lines;
    for (int I = 0; I < Task->Log().Count(); ++I)
      if (Task->Log().GetValue(I) == lkError) Lines.push_back(WideToUtf8(Task->Log().GetString(I)));
    return Lines;
  }
};

}  // namespace ql::dnjdtest
