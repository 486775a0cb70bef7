/*
 * Reads the text of Delphi and C++Builder projects to learn which binary a project builds and
 * which forms it holds, without running any compiler. SetFileName stores the path, clears the
 * former results and calls the Parse of the concrete class, which fills OutputFile and adds one
 * item for each form it recognises. While parsing, the source or header beside a form is opened as
 * well, to look up the ancestor class. The scanning is textual, line by line and by fixed
 * keywords, so it depends on the layout the IDEs write, not on full Pascal or C++ grammar.
 */
#include "targets/windows/vcl_project_files.h"

#include <cctype>

#include "core/file_utils.h"
#include "core/text_file.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/mappings.h"
#include "document/targets.h"
#include "targets/windows/vcl_ini.h"

namespace ql {

namespace {

bool IsBlank(char C) { return C == ' ' || C == '\t'; }

std::string_view SkipBlanks(std::string_view S) {
  while (!S.empty() && IsBlank(S.front())) S.remove_prefix(1);
  return S;
}

// The count is clamped because substr throws when it starts past the end: Drop("ab", 5) gives an
// empty view. The ancestor readers can thus step over expected tokens on a line that is cut short.
std::string_view Drop(std::string_view S, size_t Count) { return S.substr(std::min(Count, S.size())); }

// The whole file is held in memory because callers look ahead: ReadPascalAncestor joins later
// lines to the one it found.
std::vector<AnsiString> ReadLines(const AnsiString& FileName) {
  TQlTextFile File(ToSystemPath(FileName));
  std::vector<AnsiString> Lines;
  while (!File.Eof()) Lines.push_back(WideToUtf8(File.ReadLine()));
  return Lines;
}

// Returns a byte offset into Text, so callers can cut the original line with it. An empty What
// counts as not found, not as a match at 0.
size_t FindNoCase(std::string_view Text, std::string_view What) {
  if (What.empty() || What.size() > Text.size()) return std::string_view::npos;
  for (size_t I = 0; I + What.size() <= Text.size(); ++I)
    if (SameText(Text.substr(I, What.size()), What)) return I;
  return std::string_view::npos;
}

AnsiString BaseNameOf(std::string_view Path) { return StoredFileName(ChangeStoredFileExt(Path, "")); }

}  // namespace

// ---- TVclProjectFile --------------------------------------------------------------------------

void TVclProjectFile::SetFileName(const AnsiString& Value) {
  // Parse reads the path from FFileName, so the name is stored first. An empty name stops here and
  // leaves the items and OutputFile of the former project in place.
  FFileName = Value;
  if (Value.empty()) return;
  FItems.Clear();
  OutputFile.clear();
  Parse();
}

// Items of a C++Builder project are added with an empty ClassName, so a search by class name finds
// only forms of Delphi projects.
TVclProjectItem* TVclProjectFile::FindByClass(std::string_view ClassName) const {
  for (int I = 0; I < GetCount(); ++I)
    if (SameText(GetItem(I)->ClassName, ClassName)) return GetItem(I);
  return nullptr;
}

void TVclProjectFile::AddItem(const AnsiString& FormFile, const AnsiString& ClassName, const AnsiString& Ancestor) {
  auto Item = QlCreate<TVclProjectItem>();
  Item->FormFile = FormFile;
  Item->ClassName = ClassName;
  Item->AncestorClassName = Ancestor;
  FItems.Add(std::move(Item));
}

// ---- Delphi -----------------------------------------------------------------------------------

AnsiString TDelphiProjectFile::GetSearchPath() const {
  // The options file is read again on each call; nothing is cached.
  TIniText Ini;
  AnsiString Value;
  if (Ini.LoadFromFile(ChangeStoredFileExt(FFileName, ".dof"))) Ini.Read("Directories", "SearchPath", Value);
  return Value;
}

void TDelphiProjectFile::Parse() {
  const AnsiString Folder = StoredFileDir(FFileName);
  const std::vector<AnsiString> Lines = ReadLines(FFileName);
  size_t I = 0;
  bool Found = false;
  for (; I < Lines.size(); ++I) {
    const AnsiString& Line = Lines[I];
    if (Line.find("uses") != AnsiString::npos || Line.find("contains") != AnsiString::npos) {
      Found = true;
      ++I;
      break;
    }
    // rfind with position 0 is a prefix test: "program" or "library" must stand in the first
    // column, in lower case.
    const char* Ext = Line.rfind("program", 0) == 0 ? ".exe" : Line.rfind("library", 0) == 0 ? ".dll" : nullptr;
    if (!Ext) continue;
    TIniText Ini;
    AnsiString OutputDir;
    if (Ini.LoadFromFile(ChangeStoredFileExt(FFileName, ".dof"))) Ini.Read("Directories", "OutputDir", OutputDir);
    const AnsiString Name = BaseNameOf(FFileName) + Ext;
    // For "C:\App\Demo.dpr", no OutputDir gives "C:\App\Demo.exe", the relative "bin" gives
    // "C:\App\bin\Demo.exe", and an absolute folder is used as it is.
    if (OutputDir.empty())
      OutputFile = ChangeStoredFileExt(FFileName, Ext);
    else if (IsRelativePath(OutputDir))
      OutputFile = StoredAbsolutePath(OutputDir + "\\" + Name, Folder);
    else
      OutputFile = OutputDir + "\\" + Name;
  }
  if (!Found) return;
  for (; I < Lines.size(); ++I) {
    const AnsiString& Line = Lines[I];
    const size_t Quote = Line.find('\'');
    if (Quote != AnsiString::npos) {
      const size_t Close = Line.find('\'', Quote + 1);
      const AnsiString Unit = ExpandPath(Line.substr(Quote + 1, Close == AnsiString::npos ? AnsiString::npos : Close - Quote - 1),
                                         Folder, false);
      const std::string_view Rest =
          Close == AnsiString::npos ? std::string_view() : std::string_view(Line).substr(Close + 1);
      // Only a unit followed by a brace comment has a form. "Main in 'Main.pas' {MainForm}," gives
      // the class "TMainForm" and the form file "Main.dfm" in the project's folder; a plain "Utils
      // in 'Utils.pas'," adds nothing.
      if (const size_t Brace = Rest.find('{'); Brace != std::string_view::npos) {
        const std::string_view Comment = Rest.substr(Brace + 1);
        const size_t Colon = Comment.find(':'), CloseBrace = Comment.find('}');
        // In "{Data1: TDataModule}" the name ends at the colon. A missing brace or colon is npos,
        // the largest value, so the comparison still holds and the name can run to the end of the
        // line.
        const std::string_view FormName =
            Colon != std::string_view::npos && Colon < CloseBrace ? Comment.substr(0, Colon) : Comment.substr(0, CloseBrace);
        const AnsiString ClassName = "T" + AnsiString(FormName);
        // A unit that cannot be opened raises its error through Parse; the items added before it
        // stay in the list.
        AddItem(ChangeStoredFileExt(Unit, ".dfm"), ClassName, ReadPascalAncestor(ClassName, Unit));
      }
    }
    if (Line.find(';') != AnsiString::npos) break;
  }
}

AnsiString ReadPascalAncestor(const AnsiString& ClassName, const AnsiString& UnitFile) {
  const std::vector<AnsiString> Lines = ReadLines(UnitFile);
  for (size_t I = 0; I < Lines.size(); ++I) {
    const AnsiString& Line = Lines[I];
    size_t Position = FindNoCase(Line, ClassName + " ");
    // A name followed by a space also turns up in ordinary code, so that match counts only when
    // "class" is on the same line.
    if (Position != AnsiString::npos && FindNoCase(Line, "class") == AnsiString::npos) Position = AnsiString::npos;
    if (Position == AnsiString::npos) Position = FindNoCase(Line, ClassName + "\t");
    if (Position == AnsiString::npos) Position = FindNoCase(Line, ClassName + "=");
    if (Position == AnsiString::npos) continue;
    AnsiString Text = Line;
    // A declaration may be spread over several lines; they are joined until a ")" or ";" shows
    // that the heading is complete.
    for (size_t J = I + 1; J < Lines.size() && Text.find(')') == AnsiString::npos && Text.find(';') == AnsiString::npos; ++J)
      Text += Lines[J];
    std::string_view Rest = std::string_view(Text).substr(Position + ClassName.size());
    Rest = Drop(SkipBlanks(Rest), 1);    // "="
    Rest = Drop(SkipBlanks(Rest), 5);    // "class"
    Rest = Drop(SkipBlanks(Rest), 1);    // "("
    // A declaration continued on the next line joins it with its indentation: blanks around the
    // ancestor are no part of its name.
    Rest = SkipBlanks(Rest);
    size_t Close = Rest.find(')');
    // A forward declaration such as "TMainForm = class;" has no ")", so the search goes on to the
    // full declaration further down.
    if (Close == std::string_view::npos) continue;
    while (Close > 0 && IsBlank(Rest[Close - 1])) --Close;
    if (Close > 0) return AnsiString(Rest.substr(0, Close));
  }
  return {};
}

// ---- C++Builder -------------------------------------------------------------------------------

void TCBuilderProjectFile::Parse() {
  const AnsiString Folder = StoredFileDir(FFileName);
  TQlXmlFile Xml;
  Xml.LoadFromFile(ToSystemPath(FFileName));
  const TQlXmlTag* Root = Xml.Root();
  const TQlXmlTag* Macros = Root ? Root->FindChild(u"MACROS") : nullptr;
  if (!Macros) return;
  for (const TQlXmlTag* Child : Macros->Children()) {
    // Only elements carry a macro; other nodes between them are passed over.
    if (Child->Kind != xkElement && Child->Kind != xkEmptyElement) continue;
    const AnsiString Name = WideToUtf8(Child->Name());
    const AnsiString Value = WideToUtf8(Child->Attributes().ReadString(u"value"));
    if (SameText(Name, "PROJECT")) {
      OutputFile = ExpandPath(Value, Folder, false);
    } else if (SameText(Name, "RESDEPEN")) {
      std::string_view Rest = Value;
      while (!Rest.empty()) {
        Rest = SkipBlanks(Rest);
        const size_t End = Rest.find_first_of(" \t");
        const std::string_view Token = Rest.substr(0, End);
        Rest = End == std::string_view::npos ? std::string_view() : Rest.substr(End);
        // A token beginning with "$" is a macro reference, not a form. With "$(RES) Main.dfm",
        // only "Main.dfm" becomes an item, its ancestor read from "Main.h". Trailing blanks yield
        // one empty token, skipped here too.
        if (Token.empty() || Token.front() == '$') continue;
        const AnsiString FormFile = ExpandPath(Token, Folder, false);
        AddItem(FormFile, {}, ReadCppAncestor(ChangeStoredFileExt(FormFile, ".h")));
      }
    }
  }
}

AnsiString ReadCppAncestor(const AnsiString& HeaderFile) {
  for (const AnsiString& Line : ReadLines(HeaderFile)) {
    const size_t Class = Line.find("class"), Public = Line.find("public");
    // Both words must be on one line and in this order. "class TMainForm : public TForm" loses the
    // name, the colon and "public" in turn and leaves "TForm".
    if (Class == AnsiString::npos || Public == AnsiString::npos || Class > Public) continue;
    std::string_view Rest = SkipBlanks(std::string_view(Line).substr(Class + 5));
    while (!Rest.empty() && !IsBlank(Rest.front()) && Rest.front() != ':') Rest.remove_prefix(1);
    Rest = Drop(SkipBlanks(Rest), 1);  // ":"
    Rest = Drop(SkipBlanks(Rest), 6);  // "public"
    return AnsiString(SkipBlanks(Rest));
  }
  return {};
}

}  // namespace ql
