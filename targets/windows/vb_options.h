// The Visual Basic section of the application options ("vb"): the development environments that
// compile a localized Visual Basic or eMbedded Visual Basic project, and the built-in mapping of
// Visual Basic control classes to form-model components.
#pragma once

#include "document/platform_options.h"

namespace ql {

class TVbOptions : public TRadOptions {
  QL_CLASS(TVbOptions, TRadOptions)

 public:
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;  // "vb", "ebv"
  // A missing attribute keeps the path held before.
  void ReadFromTag(const TQlXmlTag& Tag) override;
  // A missing Visual Basic 6 path comes from the "vb6.exe" open command; a missing eMbedded
  // Visual Basic path has no look-up and becomes empty.
  void DetectDefaults() override;
  TFontPurpose GetFontPurpose() const override { return fpWindows; }
  void AddDefaultMappings(TRadMappings& Mappings) const override;

  AnsiString VbPath;
  AnsiString EvbPath;
};

// The settings-store key whose default value is the command that opens a file in Visual Basic 6.
inline constexpr char Vb6CommandKey[] = "HKEY_CLASSES_ROOT\\Applications\\vb6.exe\\shell\\open\\command";
// The program part of such a command: everything from the character in front of "%1" on is
// dropped, then trailing white space.
AnsiString Vb6PathFromCommand(std::string_view Command);

}  // namespace ql
