// Resource bundles: families of key=value files, one per language, named after the base file
// with a culture suffix. The bundle target base, the key=value scanners (Java SE with "=" and
// continued lines, Java ME with TAB), the scan of one file into rows that also writes its
// localized copy while the document builds, and the row update every bundle kind shares.
#pragma once

#include <cstdint>
#include <memory>

#include "core/translation_enums.h"
#include "document/file_targets.h"
#include "document/localized_files.h"
#include "document/text_scanner.h"
#include "targets/dotnet-java-data/java_files.h"

namespace ql {

class TTask;

enum TBundleOption : uint8_t { boComment, boEmpty };
using TBundleOptions = TByteSet<TBundleOption>;

// "comment" and "empty" ("1" when set, written only when set) / read back.
void WriteBundleOptions(TQlXmlAttributes& Attributes, TBundleOptions Options);
TBundleOptions ReadBundleOptions(const TQlXmlAttributes& Attributes);

class TBundleTarget : public TFilesTarget {
  QL_ABSTRACT_CLASS(TBundleTarget, TFilesTarget)

 public:
  // The localized-file rule names bundle files (Messages_fi.properties).
  void Initialize() override;
  void Assign(const TQlObject& Source) override;
  bool IsCompatible(const TNode& Other) const override;
  bool IsCaseSensitive() const override { return true; }
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;

  // New virtual operations, in slot order (they describe the target; nothing calls them).
  virtual bool IsUnicodeBundle() const;
  virtual WideChar GetSeparator() const;

  static bool SplitBundleFileName(const AnsiString& FileName, AnsiString& BaseName, AnsiString& Language,
                                  AnsiString& Country, AnsiString& Variant, char FileSeparator, char CultureSeparator) {
    return ql::SplitBundleFileName(FileName, BaseName, Language, Country, Variant, FileSeparator, CultureSeparator);
  }

  TBundleOptions Options;
};

class TBundleScanner : public TCommentScanner {
  QL_CLASS(TBundleScanner, TCommentScanner)

 public:
  bool CompleteBundle = false;  // every key with its text (archives), not only the differences
  TBundleOptions Options;
};

enum TBundleLineKind : uint8_t { blkBlank, blkComment, blkNoSeparator, blkEntry };

class TPropertiesScanner : public TBundleScanner {
  QL_ABSTRACT_CLASS(TPropertiesScanner, TBundleScanner)

 public:
  virtual bool IsComment(const WideString& Text) const = 0;
  virtual WideChar GetSeparator() const { return u'='; }
  // A comment line is copied whole.
  bool SkipComment() override;
  TBundleLineKind GetLineKind() const;
};

class TJavaPropertiesScanner : public TPropertiesScanner {
  QL_CLASS(TJavaPropertiesScanner, TPropertiesScanner)

 public:
  bool IsComment(const WideString& Text) const override { return !Text.empty() && Text[0] == u'#'; }
  // Joins every line that ends in a backslash with the next (its leading white space removed);
  // a comment line stands alone, as Java reads it.
  void NextLine() override;
};

class TJavaMePropertiesScanner : public TJavaPropertiesScanner {
  QL_CLASS(TJavaMePropertiesScanner, TJavaPropertiesScanner)

 public:
  WideChar GetSeparator() const override { return u'\t'; }
};

// The value text of an entry with its escapes decoded; a "\u" escape whose four characters are
// no hexadecimal number raises EConvertError.
WideString UnescapeBundleValue(WideStringView Text);
// The text as an 8-bit bundle line takes it: escapes for \ " ' BS TAB LF FF CR, "\u" and four
// lower-case hexadecimal digits above 127.
WideString EscapeBundleText(WideStringView Text);
// The same for a Java property file, as java.util.Properties reads it back: a BS, for which Java
// knows no "\b", and a last backslash, which would join the next line, go out as "\u" escapes.
WideString EscapeJavaPropertiesText(WideStringView Text);
// The text as a .NET text resource in UTF-8 or UTF-16 takes it: only a backslash, LF, CR and TAB
// are escaped, so that the entry stays on its line and reads back as written.
WideString EscapeNetTextLine(WideStringView Text);

// Scans one key=value file into rows of Node (a bundle target, a Java node or a .NET string
// node); while the document builds, also writes the file's localized copy for its language.
// Scanner: the line reader to use; none picks the Java kind of the file.
void ScanPropertiesBundle(TNode& Node, const AnsiString& FileName, TBundleOptions Options, bool IsSubFile,
                          TLocalizedFileCoding Coding, bool CompleteBundle,
                          std::unique_ptr<TPropertiesScanner> Scanner = nullptr);
// Makes or refreshes the row of one key; while building, Text is what to write for it ('' leaves
// the key out). Keys with an empty value (or an empty key) get no row.
void UpdateBundleEntry(TNode& Node, const WideString& Key, const WideString& Value, WideString& Text,
                       bool DifferenceOnly, int MaxPixels, int MaxChars, const WideString& Comment);
// The target's link of that name, marked used, or a new one; then its native text.
TStringLink* SetBundleString(TBundleTarget& Target, const WideString& Key, const WideString& Value);

// The document of Node builds localized files now.
bool DocumentBuilds(const TNode& Node);
// The display name of the document's selected language ('' when none).
WideString CurrentLanguageName(const TNode& Node);
// Tells Task (none: nothing) of the file a scan of a bundle reads: and, while Building, of the
// localized file it writes. A file that a larger one holds (IsSubFile) is told of as such.
void TellBundleFile(TTask* Task, const TNode& Node, const AnsiString& FileName, const AnsiString& OutputFileName,
                    bool Building, bool IsSubFile);

}  // namespace ql
