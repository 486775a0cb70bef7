// help_pages SOURCE.md FOLDER NAME: turns the help page of the docs (sections "## Title" whose
// heading names its help keywords in a comment "<!-- help: Keyword ... -->") into one HTML page per
// keyword, a table of contents and the project file NAME.hhp from which chmcmd compiles NAME.chm.
// The page of the keyword NAME (the window's own) lists every section besides its text.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The first keyword names the page that links and the table of contents point to. Lines are kept
// untrimmed because Body needs their indentation.
struct TSection {
  std::string Title;
  std::vector<std::string> Keywords;
  std::vector<std::string> Lines;
};

// The carriage return counts as blank because the source is read in binary mode and getline
// removes only the line feed.
std::string Trim(const std::string& Text) {
  const size_t First = Text.find_first_not_of(" \t\r");
  if (First == std::string::npos) return {};
  return Text.substr(First, Text.find_last_not_of(" \t\r") - First + 1);
}

// The double quote is escaped too, since titles are also placed inside attribute values.
std::string Escape(const std::string& Text) {
  std::string Result;
  for (char C : Text) {
    switch (C) {
      case '&': Result += "&amp;"; break;
      case '<': Result += "&lt;"; break;
      case '>': Result += "&gt;"; break;
      case '"': Result += "&quot;"; break;
      default: Result += C;
    }
  }
  return Result;
}

// Escaped text with `code` spans.
std::string Inline(const std::string& Text) {
  std::string Result;
  bool Code = false;
  size_t From = 0;
  // Each backtick ends one piece and toggles Code, and pieces are escaped separately so that the
  // tags stay markup. "a `b` c" gives "a <code>b</code> c", with " c" added after the loop.
  for (size_t At = Text.find('`'); At != std::string::npos; At = Text.find('`', From)) {
    Result += Escape(Text.substr(From, At - From)) + (Code ? "</code>" : "<code>");
    Code = !Code;
    From = At + 1;
  }
  Result += Escape(Text.substr(From));
  // An unpaired backtick makes the rest of the text code; the span is closed here to keep the page
  // well formed.
  if (Code) Result += "</code>";
  return Result;
}

// Paragraphs (blank lines between them) and lists (lines starting "- ", continued by indented
// lines).
std::string Body(const std::vector<std::string>& Lines) {
  std::string Html, Paragraph;
  std::vector<std::string> Items;
  // At most one of Paragraph and Items is filled at a time, because each branch below flushes the
  // other kind before adding its own. That keeps the blocks in source order.
  const auto Flush = [&] {
    if (!Paragraph.empty()) Html += "<p>" + Inline(Paragraph) + "</p>\n";
    Paragraph.clear();
    if (!Items.empty()) {
      Html += "<ul>\n";
      for (const std::string& Item : Items) Html += "<li>" + Inline(Item) + "</li>\n";
      Html += "</ul>\n";
    }
    Items.clear();
  };
  for (const std::string& Raw : Lines) {
    const std::string Line = Trim(Raw);
    if (Line.empty()) {
      Flush();
    } else if (Line.rfind("- ", 0) == 0) {
      if (!Paragraph.empty()) Flush();
      Items.push_back(Line.substr(2));
    } else if (!Items.empty() && Raw.rfind("  ", 0) == 0) {
      // The indentation is tested on Raw, since Trim has removed it from Line. "- a", "  b", "- c"
      // gives the items "a b" and "c"; an indented line with no list open is ordinary paragraph
      // text.
      Items.back() += " " + Line;
    } else {
      if (!Items.empty()) Flush();
      Paragraph += (Paragraph.empty() ? "" : " ") + Line;
    }
  }
  // The last block usually has no blank line after it to flush it.
  Flush();
  return Html;
}

// Title is plain text and is escaped here; Content must already be HTML.
std::string Page(const std::string& Title, const std::string& Content) {
  return "<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n<title>" +
         Escape(Title) + "</title>\n</head>\n<body>\n<h1>" + Escape(Title) + "</h1>\n" + Content + "</body>\n</html>\n";
}

bool Write(const std::string& Path, const std::string& Text) {
  std::ofstream Out(Path, std::ios::binary);
  Out << Text;
  // Closing before the check forces buffered text out, so that a late write error shows in the
  // stream state, as does a failed open.
  Out.close();
  if (!Out) std::cerr << "help_pages: cannot write " << Path << "\n";
  return static_cast<bool>(Out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: help_pages SOURCE.md FOLDER NAME\n";
    return 2;
  }
  const std::string Folder = argv[2], Name = argv[3];
  std::ifstream In(argv[1], std::ios::binary);
  if (!In) {
    std::cerr << "help_pages: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::vector<TSection> Sections;
  bool InSection = false;
  int LineNumber = 0;
  for (std::string Line; std::getline(In, Line);) {
    ++LineNumber;
    if (Line.rfind("#", 0) != 0) {
      if (InSection) Sections.back().Lines.push_back(Line);
      continue;
    }
    // A line starting with "#", at any level, ends the current section. Only a "## " heading with
    // a help comment opens a new one, so the text under other headings is left out.
    InSection = false;
    const size_t Comment = Line.find("<!-- help:");
    if (Line.rfind("## ", 0) != 0 || Comment == std::string::npos) continue;
    const size_t End = Line.find("-->", Comment);
    if (End == std::string::npos) {
      std::cerr << argv[1] << ":" << LineNumber << ": the help comment is not closed\n";
      return 1;
    }
    TSection Section;
    Section.Title = Trim(Line.substr(3, Comment - 3));
    // The 10 skips "<!-- help:" and the 3 above skips "## ". From "## Open file <!-- help: open
    // load -->" come the title "Open file" and the keywords "open" and "load".
    std::istringstream Words(Line.substr(Comment + 10, End - Comment - 10));
    for (std::string Word; Words >> Word;) Section.Keywords.push_back(Word);
    Sections.push_back(std::move(Section));
    InSection = true;
  }
  // The map points into Sections, which must not grow or be reordered from here on.
  std::map<std::string, const TSection*> Keywords;
  for (const TSection& Section : Sections)
    for (const std::string& Keyword : Section.Keywords)
      if (!Keywords.emplace(Keyword, &Section).second) {
        std::cerr << argv[1] << ": the keyword " << Keyword << " has two sections\n";
        return 1;
      }
  // The project file names this keyword's page as its default topic, and Keywords.at(Name) below
  // relies on the entry.
  if (!Keywords.count(Name)) {
    std::cerr << argv[1] << ": no section for the window's keyword " << Name << "\n";
    return 1;
  }
  // The window's page lists every other section, by the page of its first keyword.
  std::string Contents = "<h2>Commands</h2>\n<ul>\n";
  for (const TSection& Section : Sections)
    if (Section.Keywords.front() != Name)
      Contents += "<li><a href=\"" + Section.Keywords.front() + ".htm\">" + Escape(Section.Title) + "</a></li>\n";
  Contents += "</ul>\n";
  std::string Files, Toc =
      "<html><head></head><body>\n<object type=\"text/site properties\"></object>\n<ul>\n";
  // A section with several keywords is written once for each, with the same text. The map's order
  // makes the file list sorted by keyword, while both contents lists follow the source.
  for (const auto& [Keyword, Section] : Keywords) {
    std::string Content = Body(Section->Lines);
    if (Keyword == Name) Content += Contents;
    if (!Write(Folder + "/" + Keyword + ".htm", Page(Section->Title, Content))) return 1;
    Files += Keyword + ".htm\n";
  }
  // Each section appears once here, under its first keyword, however many pages it has.
  for (const TSection& Section : Sections)
    Toc += "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"" + Escape(Section.Title) +
           "\"><param name=\"Local\" value=\"" + Section.Keywords.front() + ".htm\"></object>\n";
  Toc += "</ul>\n</body></html>\n";
  if (!Write(Folder + "/" + Name + ".hhc", Toc)) return 1;
  // The title goes in unescaped, because the project file is plain "key=value" text and not HTML.
  const std::string Project = "[OPTIONS]\nCompiled file=" + Name + ".chm\nContents file=" + Name +
                              ".hhc\nDefault topic=" + Name + ".htm\nTitle=" + Keywords.at(Name)->Title +
                              "\nLanguage=0x409\n\n[FILES]\n" + Files;
  // The project file comes last, after the pages it lists and the contents file have been written
  // without error.
  return Write(Folder + "/" + Name + ".hhp", Project) ? 0 : 1;
}
