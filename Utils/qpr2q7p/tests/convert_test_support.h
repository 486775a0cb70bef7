// Shared by the converter's test binaries: test-only target and node classes registered by name,
// the start-up of the engine for the whole binary, temporary folders and fixture files, a
// conversion's log and the check of target kinds against the look-up table.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Utils/qpr2q7p/qpr_project.h"
#include "Utils/qpr2q7p/qpr_target.h"
#include "Utils/qpr2q7p/startup.h"
#include "Utils/qpr2q7p/target_tables.h"
#include "core/ql_object.h"
#include "core/task.h"
#include "core/xml_tag.h"
#include "document/nodes.h"
#include "document/target_factory.h"
#include "document/targets.h"

namespace ql::test {

// A target class that reports Kind as its kind description and scans nothing.
#define QL_CONVERT_TEST_TARGET(ClassName, Kind)                                 \
  class ClassName : public ::ql::TTarget {                                      \
    QL_CLASS(ClassName, ::ql::TTarget)                                          \
                                                                                \
   public:                                                                      \
    ::ql::AnsiString GetImage() const override { return "Target"; }             \
    int GetFileDataCount() const override { return 0; }                         \
    ::ql::TTargetFileData GetFileData(int) const override { return {}; }        \
    ::ql::AnsiString GetKindName() const override { return Kind; }              \
    ::ql::WideString GetFileName() const override { return GetNameField(); }    \
    bool PrepareScan(int, int& StepCount) override {                            \
      StepCount = 0;                                                            \
      return false;                                                             \
    }                                                                           \
    void Scan(int) override {}                                                  \
  };

QL_CONVERT_TEST_TARGET(TTestPeTarget, "Windows binary file")
QL_CONVERT_TEST_TARGET(TTestVclTarget, "Delphi binary file")
QL_CONVERT_TEST_TARGET(TTestIniTarget, "Ini file")
QL_CONVERT_TEST_TARGET(TTestKeyTarget, "Key file")
QL_CONVERT_TEST_TARGET(TTestXmlTarget, "XML file")
QL_CONVERT_TEST_TARGET(TTestSymbianTarget, "Symbian project file")
QL_CONVERT_TEST_TARGET(TTestUnknownTarget, "Text file")

#undef QL_CONVERT_TEST_TARGET

// An XML-file target that reports the warnings and errors its element asks for while it loads.
class TTestNoisyTarget : public TTestXmlTarget {
  QL_CLASS(TTestNoisyTarget, TTestXmlTarget)

 public:
  void ReadFromTag(const TQlXmlTag& Tag) override {
    TTestXmlTarget::ReadFromTag(Tag);
    TTask* Task = GlobalTask();
    if (!Task) return;
    for (int64_t I = Tag.Attributes().ReadInteger(u"warnings", 0); I > 0; --I) Task->WriteWarning(u"test warning");
    for (int64_t I = Tag.Attributes().ReadInteger(u"errors", 0); I > 0; --I) Task->WriteError(u"test error");
  }
};

// A plain node of a target's tree.
class TTestNode : public TNode {
  QL_CLASS(TTestNode, TNode)

 public:
  AnsiString GetImage() const override { return "Node"; }
  AnsiString GetXliffDataType() const override { return "node"; }
};

inline void RegisterConvertTestClasses() {
  for (const TQlClass* Class : {&TTestPeTarget::StaticClass(), &TTestVclTarget::StaticClass(),
                                &TTestIniTarget::StaticClass(), &TTestKeyTarget::StaticClass(),
                                &TTestXmlTarget::StaticClass(), &TTestSymbianTarget::StaticClass(),
                                &TTestUnknownTarget::StaticClass(), &TTestNoisyTarget::StaticClass()})
    RegisterTarget(Class);
  RegisterNode(&TTestNode::StaticClass());
}

// The sample projects a user tries first (the folder examples/ of the tree).
inline std::filesystem::path ExamplesFolder() {
#ifdef QL_CONVERT_TEST_DATA
  const std::filesystem::path Data = QL_CONVERT_TEST_DATA;
#else
  const std::filesystem::path Data = QL_TEST_DATA;
#endif
  return (Data / ".." / ".." / ".." / ".." / "examples").lexically_normal();
}

inline std::filesystem::path TestTempRoot() {
  return std::filesystem::temp_directory_path() / ("ql_qpr2q7p_" + std::to_string(::getpid()));
}

// The engine started once for the test binary, with the test classes registered.
class TConvertEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    std::filesystem::create_directories(TestTempRoot());
    StartUp(TestTempRoot() / "debug.log");
    RegisterConvertTestClasses();
  }
  void TearDown() override {
    ShutDown();
    std::error_code Error;
    std::filesystem::remove_all(TestTempRoot(), Error);
  }
};

// A fresh folder per test.
class TTempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* Info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string Name = std::string(Info->test_suite_name()) + "." + Info->name();
    for (char& C : Name)
      if (C == '/') C = '_';
    Dir = TestTempRoot() / Name;
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir);
  }
  std::filesystem::path Dir;
};

inline std::string ReadBytes(const std::filesystem::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::ostringstream Out;
  Out << In.rdbuf();
  return Out.str();
}

inline void WriteBytes(const std::filesystem::path& Path, const std::string& Bytes) {
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  Out << Bytes;
}

// The XML-escaped form of a text as the new project file writes it.
inline std::string EscapeXml(const std::string& Text) {
  std::string Result;
  for (char C : Text) {
    switch (C) {
      case '&': Result += "&amp;"; break;
      case '<': Result += "&lt;"; break;
      case '>': Result += "&gt;"; break;
      case '\'': Result += "&apos;"; break;
      case '"': Result += "&quot;"; break;
      default: Result += C;
    }
  }
  return Result;
}

// A written project file with its variable parts replaced: the time of the conversion becomes
// "@DATETIME@" (after its form is checked) and the old file's path "@QPR@".
inline std::string NormalizeProjectFile(std::string Bytes, const std::filesystem::path& OldFile) {
  static const std::regex DateTime("datetime=\"[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}-[0-9]{2}-[0-9]{2}\"");
  Bytes = std::regex_replace(Bytes, DateTime, "datetime=\"@DATETIME@\"");
  const std::string Path = EscapeXml(OldFile.string());
  for (size_t P = Bytes.find(Path); P != std::string::npos; P = Bytes.find(Path, P + 5)) Bytes.replace(P, Path.size(), "@QPR@");
  return Bytes;
}

// The converter's log of converting OldFile into NewFile: a line per log entry ("caption", tab,
// text) and one per target ("#converted", old kind, new kind, rows; tab-separated).
inline std::vector<std::string> ConvertAndLog(const std::filesystem::path& OldFile,
                                              const std::filesystem::path& NewFile) {
  std::vector<std::string> Lines;
  TQPRProject Project(Utf8ToWide(OldFile.string()));
  Project.OnLog = [&](const WideString& Caption, const WideString& Text) {
    Lines.push_back(WideToUtf8(Caption) + "\t" + WideToUtf8(Text));
  };
  Project.OnTarget = [&](TTargetInfo& Info) {
    Lines.push_back("#" + std::to_string(Info.Converted) + "\t" + WideToUtf8(Info.OldKind) + "\t" +
                    WideToUtf8(Info.NewKind) + "\t" + std::to_string(Info.Rows));
  };
  Project.Save(Utf8ToWide(NewFile.string()));
  return Lines;
}

// A target class, the kind it names, and whether the look-up table converts that kind.
struct TKindCase {
  const char* ClassName;
  const char* Kind;
  bool Convertible;
};

// Each class is registered with the target factory and names its kind, and the kind has its row
// in the look-up table, with a scanner exactly when it converts.
inline void ExpectKindRows(std::initializer_list<TKindCase> Cases) {
  for (const TKindCase& C : Cases) {
    SCOPED_TRACE(C.ClassName);
    const TQlClass* Class = ClassRegistry().Find(C.ClassName);
    ASSERT_NE(Class, nullptr);
    EXPECT_TRUE(TargetFactory().Contains(Class));
    std::unique_ptr<TTarget> Target = QlCast<TTarget>(Class->Create());
    EXPECT_EQ(Target->GetKindName(), C.Kind);
    const int Row = FindTargetRow(Utf8ToWide(Target->GetKindName()));
    ASSERT_GE(Row, 0);
    EXPECT_EQ(!TargetRowScannerGuid(Row).empty(), C.Convertible);
  }
}

}  // namespace ql::test
