// XML reports that a browser shows through an XSL stylesheet saved next to them, the validation
// report with the statistics of a validation run, and the text counters of the statistics.
#pragma once

#include <filesystem>
#include <functional>

#include "core/ql_string.h"
#include "document/document_types.h"

namespace ql {

class TQlXmlFile;

class TXmlReport {
 public:
  virtual ~TXmlReport() = default;

  // Writes the report and puts "ql60.css" and "ql60.xsl" into its folder; EFCreateError when
  // it cannot, or when it would land outside Boundary.
  void Save(const std::filesystem::path& AFileName);

  // <?xml-stylesheet version="1.0" type="text/xsl" href="Href"?>
  static void WriteStylesheet(TQlXmlFile& File, WideStringView Href);

  // "Blank" is a character whose code is at most 32.
  static int CountWords(WideStringView Text);
  static int CountChars(WideStringView Text) { return static_cast<int>(Text.size()); }
  static int CountNonBlankChars(WideStringView Text);

  std::filesystem::path FileName;
  // The folder the report must land in at the moment it is written; empty: its own folder. The
  // style files must land in the report's folder.
  std::filesystem::path Boundary;
  AnsiString ReportType;
  WideString Title;

 protected:
  virtual void Prepare() {}
  virtual void WriteContent(TQlXmlFile& File) = 0;
};

class TValidationReport : public TXmlReport {
 public:
  explicit TValidationReport(TValidator* AValidator);

  TValidator* Validator;  // not owned

 protected:
  void WriteContent(TQlXmlFile& File) override;
};

// The report's style sheet and transformation, as program resources.
void RegisterReportResources();

// The date as the report shows it (the user's short date format); tests fix the clock.
WideString ReportDateText();
inline std::function<double()> ReportClock;
// Called with each file of the report just before it is written (tests change the folder there).
inline std::function<void(const std::filesystem::path&)> ReportWriteHook;

}  // namespace ql
