// Single .NET resource files: ".resx" string tables and forms, ".txt" text resources. How one file
// is classified, named and placed below its target ("Forms", "Strings", "Texts"), how string
// tables become rows, how the localized copy (Form1.de-DE.resx) is written and handed on for
// compiling, and how the culture-suffixed copies of a file family are found.
#pragma once

#include <vector>

#include "core/ql_string.h"
#include "targets/dotnet-java-data/bundle_targets.h"
#include "targets/dotnet-java-data/net_targets.h"

namespace ql {

class TNetForm;
class TNetStringNode;
class TQlCulture;
class TQlWideStringList;
class TQlXmlFile;
class TQlXmlTag;
class TTarget;

// The ".txt" text resources: "#" and ";" start comments.
class TNetPropertiesScanner : public TPropertiesScanner {
  QL_CLASS(TNetPropertiesScanner, TPropertiesScanner)

 public:
  bool IsComment(const WideString& Text) const override {
    return !Text.empty() && (Text[0] == u'#' || Text[0] == u';');
  }
};

// Form1.resx for Form1.de-DE.resx; a name without culture suffix is its own base file.
AnsiString ResourceBaseFile(const AnsiString& FileName);
// "de_DE" of Form1.de-DE.resx; '' without suffix.
AnsiString CultureOfResourceFile(const AnsiString& FileName);
// The copy of FileName for Language next to it: Form1.resx gives Form1.de-DE.resx.
AnsiString LocalizedResourceFile(const AnsiString& FileName, const TQlCulture* Language);
// 1 C#, 2 Visual Basic, 3 J#, 4 Delphi: the first whose source file lies beside FileName; else 0.
int FindDesignerSourceLanguage(const AnsiString& FileName);
const char* DesignerSourceExtension(int SourceLanguage);

TNetResourceKind GetResxKind(const TQlXmlTag& Root);
// The base file relative to BaseFolder ('' : its own folder) without extension, folders joined
// with ".": Forms\Main.resx gives Forms.Main.
AnsiString ResourceNameOfFile(const AnsiString& FileName, const AnsiString& BaseFolder);
// All parts of the file's base name but the last: App.Forms.Main.resx gives App.Forms.
AnsiString NamespaceOfFileName(const AnsiString& FileName);
// The namespace the designer source beside the resource declares; RootNamespace when none.
AnsiString DesignerNamespace(const AnsiString& FileName, const AnsiString& RootNamespace);
// The first namespace a C# (Language 1) or Visual Basic (2) source declares, nested ones joined.
AnsiString SourceNamespace(const AnsiString& SourceFile, int Language);

// Scans (and while the document builds, localizes) one resource file below ParentNode.
void ScanResxFile(AnsiString& NodeName, const AnsiString& FileName, const AnsiString& BaseFolder, bool ShowProgress,
                  bool DeleteResx, bool CompileResource, TNode& ParentNode, int SourceLanguage,
                  const AnsiString& RootNamespace);
// The string entries of a ".resx" into the node's rows; while building, translated values are
// written into the tree and untranslated entries removed from it.
void ScanStringResx(TQlXmlTag& Root, const WideString& ResourceName, TNetStringNode& Node);
void ScanTextResource(TNode& ParentNode, TNetStringNode& StringNode, const AnsiString& FileName, bool DeleteResx);

// The cultures of the copies of FileName in its folder, added to Languages when new.
void FindResourceLanguages(const AnsiString& FileName, std::vector<AnsiString>& Languages);
// The localized copy of each file matching FileName for each project language (object: its index).
void FindLocalizedResourceFiles(const TTarget& Target, const AnsiString& FileName, bool SubFolders,
                                TQlWideStringList& Found);

// Loads a ".resx" keeping its layout for writing back; raises the XML reader's error.
std::unique_ptr<TQlXmlFile> LoadResxFile(const AnsiString& FileName);

}  // namespace ql
