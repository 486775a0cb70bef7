#include <random>

#include "dnjd_test_support.h"
#include "targets/dotnet-java-data/ini_target.h"
#include "targets/dotnet-java-data/java_targets.h"
#include "targets/dotnet-java-data/key_target.h"

namespace ql::dnjdtest {

// Scanning and building files made of the characters the scanners act on, in random order, ends
// (with rows or with an error in the log) and never reads out of bounds.
class MalformedInput : public DnjdTest {};

TEST_F(MalformedInput, ScansAndBuildsEnd) {
  static constexpr char Alphabet[] = "ab =:;,\t\n\r\\u0{}[]\"'/*#+!\xE9\xEF\xBB\xBF";
  std::mt19937 Random(20240102);
  std::uniform_int_distribution<size_t> Pick(0, sizeof Alphabet - 2);
  std::uniform_int_distribution<int> Length(0, 120);
  const char* Names[] = {"x.ini", "x.txt", "X.properties", "X.java"};
  for (int Round = 0; Round < 60; ++Round) {
    for (const char* Name : Names) {
      std::string Bytes;
      for (int I = Length(Random); I > 0; --I) Bytes += Alphabet[Pick(Random)];
      if (std::string(Name) == "X.java") Bytes = "class X extends ListResourceBundle {" + Bytes;
      WriteBytes(Folder / Name, Bytes);
      auto Document = NewDocument({"fi"});
      TTarget* Target = nullptr;
      if (std::string(Name) == "x.ini")
        Target = AddTarget<TIniTarget>(*Document, InFolder(Name));
      else if (std::string(Name) == "x.txt")
        Target = AddTarget<TKeyTarget>(*Document, InFolder(Name));
      else
        Target = AddTarget<TJavaResourceTarget>(*Document, InFolder(Name));
      ScanAll(*Document);
      BuildDocument(*Document, Target, 0);
      EXPECT_FALSE(Document->IsBusy()) << Name << " " << Bytes;
    }
  }
}

}  // namespace ql::dnjdtest
