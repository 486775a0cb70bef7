// The target, folder and node classes of generated benchmark projects ("TBenchTarget",
// "TBenchFolder", "TBenchNode"), and their registration with the document model's classes.
#pragma once

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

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

// A target that converts (as a Windows binary's strings would), so that the converter writes every
// row too.
class TBenchBinaryTarget : public TBenchTarget {
  QL_CLASS(TBenchBinaryTarget, TBenchTarget)

 public:
  ql::AnsiString GetKindName() const override { return "Windows binary file"; }
};

// The binary target, the folder and the node, after a program's start-up registered the rest.
inline void RegisterBenchBinaryClasses() {
  ql::RegisterTarget(&TBenchBinaryTarget::StaticClass());
  ql::RegisterNode(&TBenchFolder::StaticClass());
  ql::RegisterNode(&TBenchNode::StaticClass());
}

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

// Writes a generated project in five languages ("de", "fr_FR", "es", "it", "ja") to Path, through
// a ".part" file so that an interrupted run leaves none: one target "app.txt" (of TargetClass) of
// 20 folders "Group00".. of NodesPerFolder nodes "Form0000".. of RowsPerNode rows each. RowXml
// writes the element of a row given its place in its node and its number in the project.
inline void WriteGeneratedProject(const std::filesystem::path& Path, int NodesPerFolder, int RowsPerNode,
                                  const std::function<void(std::ostream& Out, int InNode, int Row)>& RowXml,
                                  const char* TargetClass = "TBenchTarget") {
  const std::filesystem::path Temp = Path.string() + ".part";
  std::ofstream Out(Temp, std::ios::binary);
  Out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<document version=\"6.2.21\">\n";
  for (const char* Id : {"de", "fr_FR", "es", "it", "ja"}) Out << "  <lang id=\"" << Id << "\"/>\n";
  Out << "  <target class=\"" << TargetClass << "\" filename=\"app.txt\" date=\"20230101120000\" native=\"en\">\n";
  char Line[128];
  int Row = 0;
  for (int Folder = 0; Folder < 20; ++Folder) {
    std::snprintf(Line, sizeof Line, "    <node name=\"Group%02d\" class=\"TBenchFolder\">\n", Folder);
    Out << Line;
    for (int Node = 0; Node < NodesPerFolder; ++Node) {
      std::snprintf(Line, sizeof Line, "      <node name=\"Form%04d\" class=\"TBenchNode\">\n", Node);
      Out << Line;
      for (int I = 0; I < RowsPerNode; ++I, ++Row) RowXml(Out, I, Row);
      Out << "      </node>\n";
    }
    Out << "    </node>\n";
  }
  Out << "  </target>\n</document>\n";
  Out.close();
  std::filesystem::rename(Temp, Path);
}

// A row element: its start tag's name and attributes (Head, e.g. "name=\"Label0001.Caption\""),
// the native and German texts (markup), and four more translations numbered Row in the statuses
// not ready, auto-translated, QAed and best guess (German is translated).
inline void WriteFiveLanguageRow(std::ostream& Out, const char* Head, const char* Native, const char* German,
                                 int Row) {
  char Line[2048];
  std::snprintf(Line, sizeof Line,
                "        <row %s>\n"
                "          <native>%s</native>\n"
                "          <lang id=\"de\" status=\"3\">%s</lang>\n"
                "          <lang id=\"fr_FR\">Bonjour le monde et bienvenue, num\xC3\xA9ro %d</lang>\n"
                "          <lang id=\"es\" status=\"2\">Hola mundo y bienvenido, n\xC3\xBAmero %d</lang>\n"
                "          <lang id=\"it\" status=\"4\">Ciao mondo e benvenuto, numero %d</lang>\n"
                "          <lang id=\"ja\" status=\"1\">\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF"
                " %d</lang>\n"
                "        </row>\n",
                Head, Native, German, Row, Row, Row, Row);
  Out << Line;
}

// The row of the plain generated projects: a caption with a comment and a limit.
inline void WriteCaptionRow(std::ostream& Out, int Name, int Row) {
  char Head[128], Native[96], German[96];
  std::snprintf(Head, sizeof Head, "name=\"Label%04d.Caption\" comment=\"Shown on the form\" chars=\"%d\"", Name,
                40 + Name % 20);
  std::snprintf(Native, sizeof Native, "Hello world &amp; welcome, number %d", Row);
  std::snprintf(German, sizeof German, "Hallo Welt und willkommen, Nummer %d", Row);
  WriteFiveLanguageRow(Out, Head, Native, German, Row);
}

// The viewers' benchmark project of Rows caption rows (a multiple of 20) in TargetClass: 20
// folders of nodes of 1,000 rows each once there are 20,000 rows or more, one node a folder below
// that. False when Rows is not a multiple of 20, nothing written.
inline bool WriteCaptionRowsProject(const std::filesystem::path& Path, int Rows, const char* TargetClass) {
  if (Rows < 20 || Rows % 20 != 0) return false;
  int Nodes = std::max(1, Rows / 20000);
  while (Rows % (20 * Nodes) != 0) --Nodes;
  WriteGeneratedProject(Path, Nodes, Rows / (20 * Nodes), WriteCaptionRow, TargetClass);
  return true;
}

}  // namespace qlbench
