// The version 5 format swept: projects generated over the elements the upgrade reads (targets of
// the text and database kinds and of refused and unknown kinds, their files beside the project,
// in folders, at Windows paths, missing, one file name in two folders; locations in every form;
// languages, translations and statuses present, missing, twice, empty and odd), each converted by
// the console as a user runs it. The generator keeps its own model of every text it wrote: each
// is either in the new project, in the row its location names (or one of its native text, where
// the location names only the target), or named in a warning or error of the conversion, by its
// line or by what it names. A row whose location names it never holds another row's text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Utils/qpr2q7p/console_view.h"
#include "Utils/qpr2q7p/tests/convert_test_support.h"

using namespace ql;

namespace {

enum TKind { kIni, kKey, kBundle, kXml, kDatabase, kRefused, kUnknown };

struct TKey {
  std::string Section, Key, Native;
};

// One target element as written, and what the upgrade makes of it.
struct TTargetModel {
  TKind Kind;
  std::string Stored;  // FILENAME (or the database's NAME) as the project writes it
  std::string Disk;    // where its file is made, relative to the project; empty: nowhere
  std::string Name;    // the target's name in the upgraded project
  std::vector<TKey> Keys;
  bool Utf8 = false;   // its file is UTF-8 without a byte-order mark
};

// One translation's text the project holds, with what names it.
struct TText {
  std::string Lang, Value;
  int RowLine = 0, TranslationLine = 0;
  int LanguageLine = 0;     // of the LANGUAGE element of its language, when that one has no id
  const TTargetModel* Target = nullptr;  // the target its location names (as a user means it)
  std::vector<const TTargetModel*> Shared;  // named by a file name several targets have
  std::string Named, Type;  // its location's TARGET and TYPE
  std::string RowName;      // the row of the new project its location gives
  std::string Native;
  bool ByNative = false;    // found by its native text only (an XML file's)
  bool Kept = false;        // the first text of its language in a row its location finds
};

struct TProjectModel {
  std::vector<TTargetModel> Targets;
  std::vector<TText> Texts;
  std::string File;  // the project's text
};

const char* const Natives[] = {"Open", "Save", "Close", "Settings", "Open", "Quit"};
const char* const Utf8Natives[] = {"\xc3\x96" "ffnen", "Schlie\xc3\x9f" "en", "\xc3\x9c" "ber"};

std::string Upper(std::string Text) {
  for (char& C : Text) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
  return Text;
}

std::string BareName(const std::string& Path) {
  const size_t Slash = Path.find_last_of("\\/");
  return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

std::string Escaped(const std::string& Text) { return test::EscapeXml(Text); }

// The generator: one project of the seed's choices.
TProjectModel Generate(unsigned Seed) {
  std::mt19937 Random(Seed);
  const auto Pick = [&](int N) { return static_cast<int>(Random() % static_cast<unsigned>(N)); };
  TProjectModel Model;
  std::vector<std::string> Lines = {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<PROJECT>", "  <VERSION>5.1</VERSION>",
                                    "  <DATA>", "    <LANGUAGES>"};
  const auto Line = [&](std::string Text) {
    Lines.push_back(std::move(Text));
    return static_cast<int>(Lines.size());
  };

  // Languages: by attribute, by "ID", by an empty attribute (which wins over its "ID"), or none.
  struct TLanguage {
    std::string Id;
    int Line;
    bool Listed;
  };
  std::vector<TLanguage> Languages;
  std::vector<std::string> Ids = {"de", "fi", "sv"};
  std::shuffle(Ids.begin(), Ids.end(), Random);
  for (int I = 0, N = 1 + Pick(3); I < N; ++I) {
    const std::string& Id = Ids[static_cast<size_t>(I)];
    switch (Pick(6)) {
      case 0: Languages.push_back({Id, Line("      <LANGUAGE><ID>" + Id + "</ID></LANGUAGE>"), true}); break;
      case 1:
        Languages.push_back({Id, Line("      <LANGUAGE language=\"\"><ID>" + Id + "</ID></LANGUAGE>"), false});
        break;
      case 2: Languages.push_back({Id, Line("      <LANGUAGE/>"), false}); break;
      default: Languages.push_back({Id, Line("      <LANGUAGE language=\"" + Id + "\"/>"), true}); break;
    }
  }
  Line("    </LANGUAGES>");

  // Targets, one to three of the kinds and places below (the two folders of one name together).
  struct TSpec {
    TKind Kind;
    std::vector<std::pair<std::string, std::string>> Files;  // stored, on disk
  };
  const std::vector<TSpec> Specs = {
      {kIni, {{"app.ini", "app.ini"}}},
      {kIni, {{"sub\\app.ini", "sub/app.ini"}}},
      {kIni, {{"C:\\Proj\\win.ini", "win.ini"}}},
      {kIni, {{"missing.ini", ""}}},
      {kIni, {{"a\\dup.ini", "a/dup.ini"}, {"b\\dup.ini", "b/dup.ini"}}},
      {kIni, {{"utf8.ini", "utf8.ini"}}},
      {kKey, {{"texts.txt", "texts.txt"}}},
      {kBundle, {{"java\\Messages.properties", "java/Messages.properties"}}},
      {kXml, {{"catalog.xml", "catalog.xml"}}},
      {kDatabase, {{"px", "px"}}},
      {kRefused, {{"site.wml", ""}}},
      {kUnknown, {{"mind.tp", ""}}},
  };
  std::vector<int> Chosen;
  for (int I = 0, N = 1 + Pick(3); I < N; ++I) {
    const int S = Pick(static_cast<int>(Specs.size()));
    if (std::find(Chosen.begin(), Chosen.end(), S) == Chosen.end()) Chosen.push_back(S);
  }
  for (const int S : Chosen)
    for (const auto& [Stored, Disk] : Specs[static_cast<size_t>(S)].Files) {
      TTargetModel Target;
      Target.Kind = Specs[static_cast<size_t>(S)].Kind;
      Target.Stored = Stored;
      Target.Disk = Disk;
      Target.Name = Stored.rfind("C:\\", 0) == 0 ? BareName(Stored) : Stored;
      Target.Utf8 = Stored == "utf8.ini";
      const std::vector<std::string> Sections = {"General", "Dialogs"};
      if (Target.Kind == kDatabase) {
        Target.Keys = {{"FRUITS", "1", "Apple"}, {"FRUITS", "5", "Apple"}, {"FRUITS", "7", "Pear"}};
      } else if (Target.Kind == kXml) {
        Target.Keys = {{"", "", "Hammer"}, {"", "", "Saw"}};
      } else {
        // Targets of one file name share their keys: a location by the file name alone fits both.
        const unsigned KeySeed = Stored.find("dup.ini") != std::string::npos ? 7u : Seed * 31u + static_cast<unsigned>(S);
        std::mt19937 Keys(KeySeed);
        for (int K = 0, N = 2 + static_cast<int>(Keys() % 3); K < N; ++K)
          Target.Keys.push_back({Target.Kind == kIni ? Sections[Keys() % 2] : "", "K" + std::to_string(K),
                                 Target.Utf8 ? Utf8Natives[Keys() % 3] : Natives[Keys() % 6]});
      }
      Model.Targets.push_back(std::move(Target));
    }

  // Rows: an old row for most keys, each with its location in one of the forms; rows of keys no
  // file has, of a target the project lacks, of types the upgrade drops or does not know.
  Line("    <ROWS>");
  std::string LastLocation;
  const auto TypeOf = [](TKind Kind) {
    return Kind == kIni ? "INI" : Kind == kKey ? "TEXT" : Kind == kBundle ? "BUNDLE" : Kind == kXml ? "XML"
           : Kind == kDatabase ? "DATABASE" : "INI";
  };
  const auto LocationText = [](const std::string& Type, const std::string& Target, const TKey& Key) {
    std::string Text = "<LOCATION>";
    if (!Type.empty()) Text += "<TYPE>" + Type + "</TYPE>";
    if (!Target.empty()) Text += "<TARGET>" + Escaped(Target) + "</TARGET>";
    if (Type == "DATABASE")
      Text += "<TABLE>" + Key.Section + "</TABLE><FIELD>NAME</FIELD><PKVALUES>" + Key.Key + "</PKVALUES>";
    else if (Type == "INI")
      Text += "<SECTION>" + Key.Section + "</SECTION><KEY>" + Key.Key + "</KEY>";
    else if (Type != "XML")
      Text += "<KEY>" + Key.Key + "</KEY>";
    return Text + "</LOCATION>";
  };
  const auto WriteRow = [&](const TTargetModel* Target, const TKey& Key, int Form) {
    // A second row at the location of a row before it that its location found.
    if (Form == 8 && LastLocation.empty()) Form = 0;
    const int RowLine = Line("      <ROW>");
    if (Pick(8) == 0) Line("        <NOTE>checked</NOTE>");
    Line("        <NATIVE>" + Escaped(Key.Native) + "</NATIVE>");
    if (Pick(10) == 0) Line("        <NATIVE>Other " + Escaped(Key.Native) + "</NATIVE>");
    TText Base;
    Base.RowLine = RowLine;
    Base.Native = Key.Native;
    Base.Target = Target;
    Base.Type = Target ? TypeOf(Target->Kind) : "INI";
    Base.Named = Target ? Target->Stored : "gone.ini";
    bool Exact = Target && Form <= 2;
    if (Form == 1) Base.Named = Upper(Base.Named);
    if (Form == 2) {
      Base.Named = BareName(Base.Named);
      for (const TTargetModel& Other : Model.Targets)
        if (BareName(Other.Stored) == Base.Named && &Other != Target) Base.Shared.push_back(&Other);
      if (!Base.Shared.empty()) Base.Shared.push_back(Target), Exact = false;
    }
    if (Form == 4) Base.Type = "HOLOGRAM";
    if (Form == 5) Base.Type.clear();
    if (Form == 6) Base.Type = "SOURCE";
    if (Target) {
      const std::string File = BareName(Target->Name);
      Base.RowName = Target->Kind == kIni        ? File + "." + Key.Section + "." + Key.Key
                     : Target->Kind == kKey      ? File + "." + Key.Key
                     : Target->Kind == kDatabase ? Key.Section + ".NAME." + Key.Key
                                                 : Key.Key;
      Base.ByNative = Target->Kind == kXml;
    }
    // The translations: one a listed or unlisted language, some twice, some without language.
    std::set<std::string> Seen;
    for (const TLanguage& Language : Languages) {
      for (int Copy = 0, Copies = Pick(6) == 0 ? 2 : 1; Copy < Copies; ++Copy) {
        const int Shape = Pick(12);
        const std::string Value =
            Shape == 0 ? "" : Key.Native + " " + Language.Id + std::to_string(RowLine) + (Copy ? " again" : "");
        const std::string Status = Shape == 1 ? "" : Shape == 2 ? "<STATUS>9</STATUS>" : Shape == 3 ? "<STATUS>abc</STATUS>"
                                   : Shape == 4 ? "<STATUS>0</STATUS>" : Shape == 5 ? "<STATUS/>" : "<STATUS>1</STATUS>";
        const std::string Attribute = Shape == 6 ? "" : " language=\"" + Language.Id + "\"";
        TText Text = Base;
        Text.Lang = Language.Id;
        Text.Value = Value;
        Text.TranslationLine =
            Line("        <TRANSLATION" + Attribute + "><VALUE>" + Escaped(Value) + "</VALUE>" + Status + "</TRANSLATION>");
        if (!Language.Listed) Text.LanguageLine = Language.Line;
        Text.Kept = Exact && Language.Listed && Shape != 6 && !Value.empty() && Form <= 2 && Seen.insert(Language.Id).second;
        if (!Value.empty()) Model.Texts.push_back(Text);
      }
    }
    if (Pick(12) == 0) {
      TText Text = Base;
      Text.Lang = "xx";
      Text.Value = Key.Native + " xx";
      Text.TranslationLine = Line("        <TRANSLATION language=\"xx\"><VALUE>" + Text.Value + "</VALUE></TRANSLATION>");
      Model.Texts.push_back(Text);
    }
    const std::string Location = Form == 8 ? LastLocation : LocationText(Base.Type, Base.Named, Key);
    if (Form != 7) Line("        " + Location);
    // A second row at one location: the first is kept, this one is named.
    if (Form == 8)
      for (TText& Text : Model.Texts)
        if (Text.RowLine == RowLine) Text.Kept = false, Text.Target = nullptr, Text.Shared.clear();
    const bool Located = Target && (Form == 0 || Form == 1) && Target->Kind != kXml;
    LastLocation = Located ? Location : std::string();
    Line("      </ROW>");
  };
  for (const TTargetModel& Target : Model.Targets) {
    for (const TKey& Key : Target.Keys) {
      if (Pick(6) == 0) continue;
      const int Form = Pick(3) == 0 ? Pick(9) : 0;
      WriteRow(&Target, Key, Form == 3 ? 0 : Form);
    }
    // A key the file does not have.
    if (Pick(3) == 0 && Target.Kind != kXml) WriteRow(&Target, {"General", "Obsolete", "Gone"}, 0);
  }
  if (Pick(4) == 0) WriteRow(nullptr, {"General", "K0", "Elsewhere"}, 0);
  Line("    </ROWS>");
  Line("  </DATA>");
  Line("  <TARGETS>");
  for (const TTargetModel& Target : Model.Targets) {
    switch (Target.Kind) {
      case kIni: Line("    <INI><FILENAME>" + Escaped(Target.Stored) + "</FILENAME></INI>"); break;
      case kKey: Line("    <TEXT><FILENAME>" + Target.Stored + "</FILENAME></TEXT>"); break;
      case kBundle: Line("    <JAVA_SE_RESOURCE><FILENAME>" + Target.Stored + "</FILENAME></JAVA_SE_RESOURCE>"); break;
      case kXml: Line("    <XML><FILENAME>" + Target.Stored + "</FILENAME></XML>"); break;
      case kDatabase:
        Line("    <DATABASE><DATABASE><TYPE>dBase</TYPE><NAME>" + Target.Stored + "</NAME></DATABASE><TABLES><TABLE><NAME>"
             "FRUITS</NAME><FIELD><NAME>NAME</NAME><FIELD><NAME>NAME_DE</NAME></FIELD></FIELD></TABLE></TABLES>"
             "</DATABASE>");
        break;
      case kRefused: Line("    <WML><FILENAME>" + Target.Stored + "</FILENAME></WML>"); break;
      case kUnknown: Line("    <TELEPATHY><FILENAME>" + Target.Stored + "</FILENAME></TELEPATHY>"); break;
    }
  }
  Line("  </TARGETS>");
  Line("</PROJECT>");
  for (const std::string& Text : Lines) Model.File += Text + "\n";
  return Model;
}

void WriteTargetFiles(const TProjectModel& Model, const std::filesystem::path& Dir) {
  for (const TTargetModel& Target : Model.Targets) {
    if (Target.Disk.empty()) continue;
    const std::filesystem::path Path = Dir / Target.Disk;
    std::filesystem::create_directories(Path.parent_path());
    std::string Text;
    switch (Target.Kind) {
      case kIni: {
        for (const std::string Section : {"General", "Dialogs"}) {
          Text += "[" + Section + "]\n";
          for (const TKey& Key : Target.Keys)
            if (Key.Section == Section) Text += Key.Key + "=" + Key.Native + "\n";
        }
        break;
      }
      case kKey:
        for (const TKey& Key : Target.Keys) Text += Key.Key + "\t" + Key.Native + "\n";
        break;
      case kBundle:
        for (const TKey& Key : Target.Keys) Text += Key.Key + "=" + Key.Native + "\n";
        break;
      case kXml: Text = test::ReadBytes(std::filesystem::path(QL_TEST_DATA) / "upgrade/xml/catalog.xml"); break;
      case kDatabase:
        std::filesystem::create_directories(Path);
        for (const char* File : {"FRUITS.DBF", "FRUITS.qlx"})
          std::filesystem::copy_file(std::filesystem::path(QL_TEST_DATA) / "upgrade/database/px" / File, Path / File);
        continue;
      default: break;
    }
    test::WriteBytes(Path, Text);
  }
}

std::string Unescaped(std::string Text) {
  for (const auto& [From, To] : std::vector<std::pair<std::string, std::string>>{
           {"&lt;", "<"}, {"&gt;", ">"}, {"&apos;", "'"}, {"&quot;", "\""}, {"&amp;", "&"}})
    for (size_t At = Text.find(From); At != std::string::npos; At = Text.find(From, At + To.size()))
      Text.replace(At, From.size(), To);
  return Text;
}

// The new project as its lines give it: target file name -> row name -> native and language -> text.
struct TNewRow {
  std::string Native;
  std::map<std::string, std::string> Langs;
};
std::map<std::string, std::map<std::string, TNewRow>> ReadNewProject(const std::string& Bytes) {
  std::map<std::string, std::map<std::string, TNewRow>> Targets;
  std::map<std::string, TNewRow>* Rows = nullptr;
  TNewRow* Row = nullptr;
  const auto Between = [](const std::string& Line, const std::string& Open, const std::string& Close) {
    const size_t From = Line.find(Open);
    if (From == std::string::npos) return std::string();
    const size_t To = Line.find(Close, From + Open.size());
    return Line.substr(From + Open.size(), To - From - Open.size());
  };
  for (size_t At = 0; At < Bytes.size();) {
    const size_t End = std::min(Bytes.find('\n', At), Bytes.size());
    std::string Line = Bytes.substr(At, End - At);
    At = End + 1;
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    if (Line.find("<filename>") != std::string::npos) {
      std::string Name = Unescaped(Between(Line, "<filename>", "</filename>"));
      if (Name.rfind(".\\", 0) == 0) Name.erase(0, 2);
      Rows = &Targets[Name];
    } else if (Line.find("<row name=\"") != std::string::npos && Rows) {
      Row = &(*Rows)[Unescaped(Between(Line, "<row name=\"", "\""))];
    } else if (Line.find("<native>") != std::string::npos && Row) {
      Row->Native = Unescaped(Between(Line, "<native>&quot;", "&quot;</native>"));
    } else if (Line.find("<lang id=\"") != std::string::npos && Row) {
      Row->Langs[Between(Line, "<lang id=\"", "\"")] = Unescaped(Between(Line, "\">&quot;", "&quot;</lang>"));
    }
  }
  return Targets;
}

class UpgradeSweep : public test::TTempDirTest {};

TEST_F(UpgradeSweep, EveryTextIsConvertedOrNamed) {
  const unsigned Projects = 240;
  size_t Texts = 0, Converted = 0, Named = 0, Neither = 0, Wrong = 0, Refused = 0, RefusedTexts = 0;
  for (unsigned Seed = 1; Seed <= Projects; ++Seed) {
    const TProjectModel Model = Generate(Seed);
    const std::filesystem::path Case = Dir / std::to_string(Seed);
    std::filesystem::create_directories(Case);
    test::WriteBytes(Case / "old.qpr", Model.File);
    WriteTargetFiles(Model, Case);
    std::FILE* Out = std::tmpfile();
    std::FILE* Err = std::tmpfile();
    ASSERT_TRUE(Out && Err);
    const int Status = RunConsoleConverter({Utf8ToWide((Case / "old.qpr").string())}, Out, Err);
    std::string ErrText;
    std::rewind(Err);
    for (int C; (C = std::fgetc(Err)) != EOF;) ErrText.push_back(static_cast<char>(C));
    std::fclose(Out);
    std::fclose(Err);
    std::vector<std::string> Said;  // the warning and error lines
    for (size_t At = 0; At < ErrText.size();) {
      const size_t End = std::min(ErrText.find('\n', At), ErrText.size());
      Said.push_back(ErrText.substr(At, End - At));
      At = End + 1;
    }
    const auto Names = [&](const TText& Text) {
      for (const std::string& Line : Said) {
        for (const int L : {Text.RowLine, Text.TranslationLine, Text.LanguageLine}) {
          const std::string Near = " line " + std::to_string(L);
          const size_t At = L > 0 ? Line.find(Near) : std::string::npos;
          if (At != std::string::npos && (At + Near.size() == Line.size() || !std::isdigit(Line[At + Near.size()])))
            return true;
        }
        // Named with all rows of its target, or of its location's type.
        if (Line.find("Rows that name \"" + Text.Named + "\"") != std::string::npos) return true;
        if (Text.Target && Line.find("is missing") != std::string::npos &&
            Line.find(BareName(Text.Target->Stored) + "\"") != std::string::npos)
          return true;
        if (!Text.Type.empty() && Line.find("location type " + Text.Type + " ") != std::string::npos) return true;
      }
      return false;
    };
    const bool Written = std::filesystem::exists(Case / "old.qpr.q7p");
    // A project with no target left to upgrade is refused whole, which its message says.
    if (Status == ceFailed && !Written && ErrText.find("Could not upgrade Quillory 5.x project") != std::string::npos) {
      ++Refused;
      RefusedTexts += Model.Texts.size();
      Texts += Model.Texts.size();
      continue;
    }
    EXPECT_TRUE(Written) << "project " << Seed << " (status " << Status << ")\n" << Model.File << ErrText;
    const auto New = Written ? ReadNewProject(test::ReadBytes(Case / "old.qpr.q7p"))
                             : std::map<std::string, std::map<std::string, TNewRow>>();
    const auto Holds = [&](const TTargetModel& Target, const TText& Text) {
      auto Rows = New.end();
      for (auto It = New.begin(); It != New.end(); ++It)
        if (It->first == Target.Name || (Target.Kind == kDatabase && It->first.ends_with("/" + Target.Stored))) Rows = It;
      if (Rows == New.end()) return false;
      for (const auto& [Name, Row] : Rows->second) {
        if (Text.ByNative ? Row.Native != Text.Native : Name != Text.RowName) continue;
        const auto Lang = Row.Langs.find(Text.Lang);
        if (Lang != Row.Langs.end() && Lang->second == Text.Value) return true;
      }
      return false;
    };
    for (const TText& Text : Model.Texts) {
      ++Texts;
      bool In = false;
      if (Text.Target) In = Holds(*Text.Target, Text);
      for (const TTargetModel* Target : Text.Shared) In = In || Holds(*Target, Text);
      if (In) {
        ++Converted;
      } else if (Names(Text)) {
        ++Named;
      } else {
        ++Neither;
        ADD_FAILURE() << "project " << Seed << " (status " << Status << "): the text \"" << Text.Value << "\" into "
                      << Text.Lang << " of the row on line " << Text.RowLine << " is neither converted nor named\n"
                      << Model.File << ErrText;
      }
      // The row its location names holds its text, never another row's.
      if (Text.Kept && Text.Target && !Text.ByNative) {
        for (const auto& [File, Rows] : New) {
          if (File != Text.Target->Name && !(Text.Target->Kind == kDatabase && File.ends_with("/" + Text.Target->Stored)))
            continue;
          const auto Row = Rows.find(Text.RowName);
          if (Row == Rows.end()) continue;
          const auto Lang = Row->second.Langs.find(Text.Lang);
          if (Lang != Row->second.Langs.end() && Lang->second != Text.Value) {
            ++Wrong;
            ADD_FAILURE() << "project " << Seed << ": row " << Text.RowName << " holds \"" << Lang->second
                          << "\" in place of its own \"" << Text.Value << "\"\n"
                          << Model.File;
          }
        }
      }
    }
  }
  std::cout << "[          ] " << Projects << " projects, " << Texts << " texts: " << Converted << " converted, " << Named
            << " named in a warning, " << RefusedTexts << " in the " << Refused << " projects refused whole, " << Neither
            << " neither; " << Wrong << " rows with another row's text\n";
  EXPECT_EQ(Neither, 0u);
  EXPECT_EQ(Wrong, 0u);
  EXPECT_GT(Converted, Texts / 4);
  EXPECT_GT(Named, Texts / 8);
}

}  // namespace
