// The "net" section of the application options: the paths of the assembly linker and of the two
// resource generators that building .NET targets runs, the fonts of .NET forms and the mappings
// of .NET control classes to form components.
#pragma once

#include "document/platform_options.h"

namespace ql {

class TNetOptions : public TRadOptions {
  QL_CLASS(TNetOptions, TRadOptions)

 public:
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  // The mapping section's attributes, then "al", "resgen" and "cfresgen" when not empty.
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  // A missing path attribute keeps the value held (the detected tool).
  void ReadFromTag(const TQlXmlTag& Tag) override;
  // Each path that names no existing file becomes the newest tool the framework keys name.
  void DetectDefaults() override;
  TFontPurpose GetFontPurpose() const override { return fpNet; }
  void AddDefaultMappings(TRadMappings& Mappings) const override;

  AnsiString AlPath;
  AnsiString ResGenPath;
  AnsiString CfResGenPath;
};

// Registry keys the detection reads, in the settings store.
inline constexpr char NetFrameworkKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\.NETFramework";
inline constexpr char NetCompactFrameworkKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\.NETCompactFramework";

// The executable Name in a folder of PATH; '' when none.
AnsiString FindToolOnPath(const AnsiString& Name);

// The number a version text stands for ("1.1"); 0 for a text that is not a number.
double NetToolVersion(std::string_view Text);

}  // namespace ql
