/*
 * Classifies Java bundle files by their names and, where the name is not enough, by their content.
 * The culture suffix found by SplitBundleFileName tells a localized name from a base name, and the
 * base-file test builds on it. Files are opened for two questions: whether a source is a list
 * bundle, and which kind a property file is. A read failure counts as a no in both.
 */
#include "targets/dotnet-java-data/java_files.h"

#include "core/enum_names.h"
#include "core/exceptions.h"
#include "core/file_utils.h"
#include "core/locale_tables.h"
#include "core/str_utils.h"
#include "core/text_file.h"
#include "document/targets.h"

namespace ql {

const TEnumNames& JavaKindNames() {
  static const TEnumNames Names{"jkSe", "jkMe"};
  return Names;
}

bool HasFileExt(const AnsiString& FileName, std::string_view Ext) {
  return SameTextAscii(StoredFileExt(FileName), Ext);
}

bool SplitBundleFileName(const AnsiString& FileName, AnsiString& BaseName, AnsiString& Language, AnsiString& Country,
                         AnsiString& Variant, char FileSeparator, char CultureSeparator) {
  BaseName.clear();
  Language.clear();
  Country.clear();
  Variant.clear();
  const AnsiString Ext = StoredFileExt(FileName);
  AnsiString Rest = FileName.substr(0, FileName.size() - Ext.size());
  // Tries the suffix from the leftmost separator on, so the longest fitting one wins:
  // Messages_old_fi first offers "old_fi", whose language has three letters, then "fi", which
  // gives the base name Messages_old.
  for (size_t P = Rest.find(FileSeparator); P != AnsiString::npos; P = Rest.find(FileSeparator)) {
    BaseName += Rest.substr(0, P);
    Rest.erase(0, P + 1);
    SplitCultureName(Rest, CultureSeparator, Language, Country, Variant);
    if (Language.size() == 2 && (Country.empty() || Country.size() == 2)) {
      BaseName += Ext;
      return true;
    }
    BaseName += FileSeparator;
  }
  BaseName = FileName;
  Language.clear();
  Country.clear();
  Variant.clear();
  return false;
}

AnsiString GetJavaCultureOfFileName(const AnsiString& FileName) {
  AnsiString Base, Language, Country, Variant;
  if (!SplitBundleFileName(FileName, Base, Language, Country, Variant, '_', '_')) return {};
  return JoinCultureName(Language, Country, Variant, '_');
}

bool IsJavaListSource(const AnsiString& FileName) { return HasFileExt(FileName, ".java"); }

bool IsJavaBundleBaseFile(const AnsiString& FileName) {
  const bool Java = HasFileExt(FileName, ".java");
  if (!Java && !HasFileExt(FileName, ".properties") && !HasFileExt(FileName, ".translations")) return false;
  if (!GetJavaCultureOfFileName(FileName).empty()) return false;
  if (!Java) return true;
  try {
    TQlTextFile File(FileName);
    while (!File.Eof())
      if (File.ReadAnsiLine().find("ListResourceBundle") != AnsiString::npos) return true;
  } catch (const Exception&) {
    // A source that cannot be read is no bundle.
  }
  return false;
}

bool IsJavaMeFile(const AnsiString& FileName) {
  try {
    if (TQlTextFile::IsUtf8File(ToSystemPath(FileName))) return true;
    TQlTextFile File(FileName);
    // Line outlives the loop because the tests after it need the line that ended the search; an
    // empty file leaves it empty, and the answer is then true.
    WideString Line;
    while (!File.Eof()) {
      Line = File.ReadLine();
      WideString Trimmed = Line;
      WideTrimVar(Trimmed);
      if (!Trimmed.empty() && Trimmed[0] != u'#') break;
    }
    const size_t Equal = Line.find(u'=');
    if (Equal == WideString::npos) return true;
    // In a line "key=a", TAB, "b" the TAB at 5 follows the "=" at 3, so it belongs to the value
    // and the answer is false.
    const size_t Tab = Line.find(u'\t');
    return Tab != WideString::npos && Tab < Equal;
  } catch (const Exception&) {
    return false;
  }
}

TJavaKind GetJavaKindOfFile(const AnsiString& FileName) {
  if (FileName.empty() || !StoredFileExists(FileName) || !HasFileExt(FileName, ".properties")) return jkSe;
  return IsJavaMeFile(FileName) ? jkMe : jkSe;
}

}  // namespace ql
