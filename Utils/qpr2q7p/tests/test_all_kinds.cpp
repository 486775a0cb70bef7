// The converter's look-up table against the target classes that start-up registers: each row's
// kind is reported by a registered class, and every registered class reports a kind of the table,
// so no project target is ever looked up under a misspelt kind.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "Utils/qpr2q7p/target_tables.h"
#include "core/ql_string.h"
#include "document/target_factory.h"
#include "document/targets.h"

using namespace ql;

TEST(AllKinds, LookUpTableAndRegisteredTargetsAgree) {
  // Kind -> the classes reporting it, for the real target classes (the test binary adds its own
  // stand-ins, whose names begin with "TTest").
  std::map<std::string, std::set<std::string>> Kinds;
  for (int I = 0; I < TargetFactory().GetCount(); ++I) {
    const TQlClass* Class = TargetFactory().GetClass(I);
    if (std::string(Class->Name).rfind("TTest", 0) == 0 || !Class->Factory) continue;
    auto Object = Class->Create();
    auto* Target = dynamic_cast<TTarget*>(Object.get());
    ASSERT_NE(Target, nullptr) << Class->Name;
    Kinds[Target->GetKindName()].insert(Class->Name);
  }

  // Rows no registered class reports by default, each with the reason.
  const std::map<std::string, const char*> Unreported = {
      {"Html", "a kind of the new format only: no old project holds it"},
      {"StreamServe file", "no longer supported: older projects naming it are refused"},
      {"Windows CE binary file", "the Windows binary class reports it when its platform is CE"},
  };

  std::set<std::string> TableKinds;
  for (const TargetLUTEntry& Row : TargetLUT()) {
    const std::string Kind = WideToUtf8(Row.OldKind);
    TableKinds.insert(Kind);
    SCOPED_TRACE(Kind);
    if (Unreported.count(Kind)) {
      EXPECT_EQ(Kinds.count(Kind), 0u) << Unreported.at(Kind);
    } else {
      EXPECT_EQ(Kinds.count(Kind), 1u) << "no registered target class reports this kind";
    }
  }
  EXPECT_EQ(TableKinds.size(), static_cast<size_t>(TargetLUTCount));
  for (const auto& [Kind, Classes] : Kinds)
    EXPECT_TRUE(TableKinds.count(Kind)) << Kind << " (" << *Classes.begin() << ") is not a kind of the table";
}
