/*
 * Builds an XML report in memory and writes it to disk with its CSS and XSL files beside it. Save
 * writes the stylesheet reference and the root element, and the report class fills the root
 * through WriteContent; nothing reaches the disk until the whole text is made. The validation
 * report counts string rows and results per check and target, then writes the same counts for the
 * project, by target and by check, linked by numeric ids. The style files are looked up under the
 * resource names that RegisterReportResources enters.
 */
#include "document/xml_report.h"

#include <ctime>
#include <memory>
#include <utility>
#include <vector>

#include "core/core_strings.h"
#include "core/exceptions.h"
#include "core/file_utils.h"
#include "core/format.h"
#include "core/streams.h"
#include "core/task.h"
#include "core/time_stamp.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/document.h"
#include "document/document_strings.h"
#include "document/languages.h"
#include "document/nodes.h"
#include "document/options.h"
#include "document/report_resources.h"
#include "document/rows.h"
#include "document/targets.h"
#include "document/validation.h"

namespace ql {

namespace {

constexpr char16_t KCssName[] = u"ql60.css";
constexpr char KXslName[] = "ql60.xsl";

// Takes in tabs, line breaks and the other control characters as well as the space, but not the
// no-break space (U+00A0).
bool IsBlank(char16_t Ch) { return Ch <= 32; }

WideString Number(int64_t Value) { return Utf8ToWide(std::to_string(Value)); }

// String rows of a node tree.
int64_t CountStringRows(const TNode& Node) {
  int64_t Count = 0;
  // The bool adds 1 for a string row and 0 for any other.
  for (int I = 0; I < Node.GetRowCount(); ++I) Count += Node.GetRow(I)->IsStringRow();
  for (int I = 0; I < Node.GetNodeCount(); ++I) Count += CountStringRows(*Node.GetNode(I));
  return Count;
}

// What a fresh instance of each type's class answers, asked once per report.
struct TTypeInfo {
  const TQlClass* Class;
  uint8_t Kind;
  AnsiString Name;
};

}  // namespace

// The date comes from ReportClock when one is set, which makes the output repeatable, and from the
// system otherwise. Only the day is passed on; the time fields stay zero.
WideString ReportDateText() {
  const TDateTime Now = ReportClock ? ReportClock() : CurrentDateTime(false);
  int Year, Month, Day, Hour, Minute, Second, MilliSecond;
  DecodeDateTime(Now, Year, Month, Day, Hour, Minute, Second, MilliSecond);
  std::tm Tm{};
  // std::tm counts years from 1900 and months from 0, so March 2024 becomes 124 and 2.
  Tm.tm_year = Year - 1900;
  Tm.tm_mon = Month - 1;
  Tm.tm_mday = Day;
  char Buffer[64];
  // The form of %x depends on the C locale in force. If the text didn't fit the buffer, the length
  // would be 0 and the result empty.
  const size_t Length = std::strftime(Buffer, sizeof Buffer, "%x", &Tm);
  return Utf8ToWide(std::string(Buffer, Length));
}

// ---- TXmlReport ------------------------------------------------------------------------------

void TXmlReport::WriteStylesheet(TQlXmlFile& File, WideStringView Href) {
  TQlXmlAttributes Attributes;
  Attributes.WriteString(u"version", u"1.0", false, {});
  Attributes.WriteString(u"type", u"text/xsl", false, {});
  Attributes.WriteString(u"href", WideString(Href), false, {});
  File.WriteProcessingInstruction(u"-stylesheet", &Attributes);
}

// Raises EReportPath when the report would land outside its permitted folder and EFCreateError
// when the system can't write a file. An error in Prepare or WriteContent leaves an existing
// report untouched, because the writing starts only afterwards.
void TXmlReport::Save(const std::filesystem::path& AFileName) {
  auto File = std::make_unique<TQlXmlFile>();
  Prepare();
  FileName = AFileName;
  // Made in memory first: where it lands is decided at the moment it is written.
  TMemoryStream Text;
  File->BeginWriteStream(Text);
  // The setting changes only the reference in the report; the built-in XSL file is still written
  // below under its own name.
  AnsiString StyleSheet = GetDocumentSettings().ReportStyleSheet;
  if (StyleSheet.empty()) StyleSheet = KXslName;
  WriteStylesheet(*File, Utf8ToWide(StyleSheet));
  TQlXmlAttributes Attributes;
  Attributes.WriteString(u"type", Utf8ToWide(ReportType), false, {});
  Attributes.WriteString(u"title", Title, false, {});
  Attributes.WriteString(u"reportdate", ReportDateText(), false, {});
  Attributes.WriteString(u"version", Utf8ToWide(TOptions::GetVersion()), false, {});
  Attributes.WriteString(u"css", KCssName, false, {});
  File->WriteStartTag(u"qlstatistics", &Attributes);
  WriteContent(*File);
  File->WriteEndTag();
  File->EndWrite();

  // A bare file name has an empty parent path, which stands for the current folder.
  const std::filesystem::path Folder = AFileName.parent_path().empty() ? std::filesystem::path(".") : AFileName.parent_path();
  std::error_code Ec;
  if (!std::filesystem::is_directory(Folder, Ec)) CreateFolderPath(Folder.string());
  // Resolved after the folder has been created, so that links in the path are followed to real
  // places. Without a Boundary, the report's own folder is the limit. The call sets Ec anew, so
  // the test below concerns this step and not is_directory.
  const std::filesystem::path Home = std::filesystem::weakly_canonical(Boundary.empty() ? Folder : Boundary, Ec);
  const auto Refused = [&] {
    return EReportPath(ql::Format(res::SReportLandsOutside, {AFileName.string(), Home.string()}));
  };
  if (Ec) throw Refused();
  if (ReportWriteHook) ReportWriteHook(AFileName);
  // Filled in by the report's write and then used as the limit for the style files, which are thus
  // held to where the report really went and not to the possibly wider Home.
  std::filesystem::path Written;
  // Zero means written, a negative result that the place lies outside Home, and a positive one is
  // a system error code.
  if (const int Error = WriteFileInside(AFileName, Text.DataString(), Home, &Written)) {
    if (Error < 0) throw Refused();
    throw EFCreateError(ql::Format(res::SFCreateErrorEx, {AFileName.string(), SystemErrorText(Error)}));
  }
  // The style files go beside the report, never through a link that leads out of its folder.
  const std::pair<const char*, std::filesystem::path> Styles[] = {{"ReportCss", Folder / KCssName},
                                                                   {"ReportXsl", Folder / KXslName}};
  for (const auto& [Resource, Path] : Styles) {
    const std::string Bytes = ModuleResourceBytes("QUILLORY", Resource);
    if (ReportWriteHook) ReportWriteHook(Path);
    const int Error = WriteFileInside(Path, Bytes, Written);
    if (Error > 0) throw EFCreateError(ql::Format(res::SFCreateErrorEx, {Path.string(), SystemErrorText(Error)}));
    // The report itself is already on disk at this point, so a style file that would land
    // elsewhere is left out with a warning instead of an exception; without a running task nothing
    // is shown.
    if (Error < 0)
      if (TTask* Task = GlobalTask()) Task->WriteWarning(ql::Format(res::SReportStyleOutside, {Path.string()}));
  }
}

// Starts at one word and adds one at each step from a blank to a non-blank, so a run of blanks
// counts once: "a  b c" gives 1 + 2 = 3. A trailing blank adds nothing, as no character follows
// it.
int TXmlReport::CountWords(WideStringView Text) {
  if (Text.empty()) return 0;
  int Count = 1;
  for (size_t I = 0; I + 1 < Text.size(); ++I)
    if (IsBlank(Text[I]) && !IsBlank(Text[I + 1])) ++Count;
  return Count;
}

// Counts UTF-16 units, so a character stored as a surrogate pair counts as two.
int TXmlReport::CountNonBlankChars(WideStringView Text) {
  int Count = 0;
  for (char16_t Ch : Text) Count += !IsBlank(Ch);
  return Count;
}

// ---- TValidationReport -----------------------------------------------------------------------

TValidationReport::TValidationReport(TValidator* AValidator) : Validator(AValidator) {
  ReportType = "validate";
  Title = res::SValidationReportTitle;
}

// Works without a validator or document as well: the lists are then empty, the counts zero and the
// names blank, but the elements are still written.
void TValidationReport::WriteContent(TQlXmlFile& File) {
  const TDocument* Document = Validator ? Validator->GetDocument() : nullptr;
  std::vector<TTypeInfo> Types;
  if (Validator) {
    for (int I = 0; I < Validator->GetTypeCount(); ++I) {
      const TQlClass* Class = Validator->GetType(I)->ValidationClass;
      // Types without a class are skipped, so a check's id is its position in Types and can differ
      // from its index in the validator.
      if (!Class) continue;
      // Kind and name are virtual methods of an instance, so one has to be created to ask for
      // them.
      const auto Fresh = QlCast<TValidation>(Class->Create());
      Types.push_back({Class, Fresh->GetKind(), Fresh->GetName()});
    }
  }
  std::vector<TTarget*> Targets;
  for (int I = 0; Document && I < Document->GetNodeCount(); ++I)
    if (auto* Target = dynamic_cast<TTarget*>(Document->GetNode(I))) Targets.push_back(Target);

  // Counts by [type][target]; the last column holds the project's.
  const size_t TargetCount = Targets.size();
  // Two targets with 10 and 5 string rows give 10, 5, 15.
  std::vector<int64_t> StringRows(TargetCount + 1, 0);
  for (size_t X = 0; X < TargetCount; ++X) {
    StringRows[X] = CountStringRows(*Targets[X]);
    StringRows[TargetCount] += StringRows[X];
  }
  std::vector<std::vector<int64_t>> Errors(Types.size(), std::vector<int64_t>(TargetCount + 1, 0));
  for (int R = 0; Validator && R < Validator->GetResultCount(); ++R) {
    const TValidation* Result = Validator->GetResult(R);
    const TTarget* Target = Result->GetTarget();
    for (size_t T = 0; T < Types.size(); ++T) {
      // Derived classes match too, so a result counts under every listed type it inherits from,
      // and the error counts of the checks need not add up to the number of results.
      if (!Result->InheritsFrom(*Types[T].Class)) continue;
      // The project's total grows even when the result's target is not in Targets, so it can
      // exceed the sum of the target columns.
      ++Errors[T][TargetCount];
      for (size_t X = 0; X < TargetCount; ++X)
        if (Targets[X] == Target) ++Errors[T][X];
    }
  }
  // Kind 2 checks look at components and not at string rows, so their count of checked rows is
  // reported as 0. The other kinds share the same row count.
  const auto Count = [&](size_t T, size_t X) { return Types[T].Kind == 2 ? int64_t{0} : StringRows[X]; };

  TQlXmlAttributes Options;
  Options.WriteString(u"legend", Validator && Validator->Legend ? u"1" : u"0", false, {});
  File.WriteEmptyElement(u"options", &Options);

  File.WriteStartTag(u"summary");
  const AnsiString ProjectFile = Document ? Document->GetFileName() : AnsiString();
  File.WriteStringElement(u"name", Utf8ToWide(std::filesystem::path(ProjectFile).filename().string()), true, {}, false);
  File.WriteStringElement(u"location", Utf8ToWide(ProjectFile), true, {}, false);
  File.WriteStringElement(u"created", ReportDateText(), true, {}, false);
  File.WriteStringElement(u"targetcount", Number(static_cast<int64_t>(TargetCount)), true, {}, false);
  const TLanguage* Current = Document ? Document->GetCurrentLanguage() : nullptr;
  File.WriteStringElement(u"targetlanguage", Current ? Current->GetEnglishName() : WideString(), true, {}, false);
  File.WriteStartTag(u"validations");
  for (size_t T = 0; T < Types.size(); ++T) {
    TQlXmlAttributes A;
    // Kinds 0 to 2 are written as 1 to 3. The addition also turns the uint8_t into an int, so it
    // is printed as a number.
    A.WriteString(u"kind", Number(Types[T].Kind + 1), false, {});
    // The later sections repeat this id without the name, so they must go through Types in the
    // same order.
    A.WriteString(u"id", Number(static_cast<int64_t>(T)), false, {});
    A.WriteString(u"name", Utf8ToWide(Types[T].Name), false, {});
    A.WriteString(u"count", Number(Count(T, TargetCount)), false, {});
    A.WriteString(u"errorcount", Number(Errors[T][TargetCount]), false, {});
    File.WriteEmptyElement(u"validation", &A);
  }
  File.WriteEndTag();
  File.WriteEndTag();

  File.WriteStartTag(u"targets");
  for (size_t X = 0; X < TargetCount; ++X) {
    // The position in Targets; the section by check refers to targets by this id alone.
    TQlXmlAttributes Id;
    Id.WriteString(u"id", Number(static_cast<int64_t>(X)), false, {});
    File.WriteStartTag(u"target", &Id);
    File.WriteStringElement(u"type", Utf8ToWide(Targets[X]->GetKindName()), true, {}, false);
    File.WriteStringElement(u"file", Targets[X]->GetFileName(), true, {}, false);
    const TLanguage* Native = Targets[X]->GetNativeLanguage();
    File.WriteStringElement(u"native", Native ? Native->GetEnglishName() : WideString(), true, {}, false);
    File.WriteStartTag(u"validations");
    for (size_t T = 0; T < Types.size(); ++T) {
      TQlXmlAttributes A;
      A.WriteString(u"kind", Number(Types[T].Kind + 1), false, {});
      A.WriteString(u"id", Number(static_cast<int64_t>(T)), false, {});
      A.WriteString(u"count", Number(Count(T, X)), false, {});
      A.WriteString(u"errorcount", Number(Errors[T][X]), false, {});
      File.WriteEmptyElement(u"validation", &A);
    }
    File.WriteEndTag();
    File.WriteEndTag();
  }
  File.WriteEndTag();

  // The same figures turned round: for each check, one entry per target.
  File.WriteStartTag(u"validations");
  for (size_t T = 0; T < Types.size(); ++T) {
    TQlXmlAttributes Id;
    Id.WriteString(u"id", Number(static_cast<int64_t>(T)), false, {});
    File.WriteStartTag(u"validation", &Id);
    File.WriteStartTag(u"targets");
    for (size_t X = 0; X < TargetCount; ++X) {
      TQlXmlAttributes A;
      A.WriteString(u"id", Number(static_cast<int64_t>(X)), false, {});
      A.WriteString(u"count", Number(Count(T, X)), false, {});
      A.WriteString(u"errorcount", Number(Errors[T][X]), false, {});
      File.WriteEmptyElement(u"target", &A);
    }
    File.WriteEndTag();
    File.WriteEndTag();
  }
  File.WriteEndTag();

  File.WriteStartTag(u"items");
  File.WriteEndTag();
}

// The module and resource names must match those Save asks for, and the call has to come before
// the first Save.
void RegisterReportResources() {
  RegisterModuleResource("QUILLORY", "ReportCss", ReportCssText());
  RegisterModuleResource("QUILLORY", "ReportXsl", ReportXslText());
}

}  // namespace ql
