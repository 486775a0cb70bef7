// The VCL section of the application options ("vcl"): the built-in component table of Delphi and
// C++Builder forms, the fonts whose character set is never changed, and the fonts of VCL.NET
// forms.
#pragma once

#include <memory>
#include <vector>

#include "document/platform_options.h"

namespace ql {

class TChangeFonts;

class TVclOptions : public TRadOptions {
  QL_CLASS(TVclOptions, TRadOptions)

 public:
  TVclOptions();
  ~TVclOptions() override;

  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  int GetElementKind() const override;
  // The base children, then "fixedcharsetfonts" (as differences from the default list) and
  // "netfonts" (only when a font differs).
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  TFontPurpose GetFontPurpose() const override { return fpVcl; }
  void AddDefaultMappings(TRadMappings& Mappings) const override;

  // The list holds the name (case ignored).
  bool IsFixedCharsetFont(const WideString& FontName) const;
  static const std::vector<WideString>& DefaultFixedCharsetFonts();

  std::vector<WideString> FixedCharsetFonts;
  TPurposeFonts& GetNetFonts() const { return *FNetFonts; }

 private:
  bool NetFontsChanged() const;
  std::unique_ptr<TPurposeFonts> FNetFonts;
};

// A new font set copied from the VCL options' fonts (the purpose's defaults without options).
std::unique_ptr<TChangeFonts> CreateVclFonts();
// The name is in the VCL options' fixed-charset list (the default list without options).
bool IsVclFixedCharsetFont(const WideString& FontName);

}  // namespace ql
