// XML files over the format's space (encodings, constructs, structure), made and read by libxml2
// (tests/data/xml/read_sweep.py, through lxml) and scanned and built through a saved project: the
// rows are the texts libxml2 reads, an untranslated copy reads as the file did, and a translated
// copy is XML that xmllint takes, with each translation where its text was.
#include <algorithm>
#include <map>
#include <sstream>

#include "document/localized_files.h"
#include "targets/xml-source-device/tests/xml_src_test_support.h"
#include "targets/xml-source-device/xml_target.h"

// Its own namespace: the unity build puts it in one unit with the other sweeps.
namespace ql::xsdtest::xmlsweep {

struct TPeerFile {
  std::string Encoding;  // as declared, or "REFUSED ..." when the peer refused the file
  std::string Rules;     // key rules naming every element and attribute
  std::vector<std::pair<std::string, std::string>> Values;  // item path, text
};

std::map<std::string, TPeerFile> ParsePeer(const TProcessResult& Read) {
  EXPECT_EQ(Read.ExitCode, 0) << Read.ErrorOutput;
  std::map<std::string, TPeerFile> Files;
  std::istringstream Lines(Read.Output);
  std::string Line;
  TPeerFile* File = nullptr;
  while (std::getline(Lines, Line)) {
    const std::vector<std::string> Fields = testtools::TabFields(Line, 3);
    if (Fields[0] == "F") {
      File = &Files[Fields[1]];
      File->Encoding = Fields[2];
    } else if (File && Fields[0] == "K") {
      File->Rules = Fields[1];
    } else if (File && Fields[0] == "V") {
      File->Values.emplace_back(Fields[1], testtools::UnescapedPeerText(Fields[2]));
    }
  }
  return Files;
}

// The text without the XML white space around it.
std::string Trimmed(const std::string& Text) {
  const size_t B = Text.find_first_not_of(" \t\r\n");
  return B == std::string::npos ? "" : Text.substr(B, Text.find_last_not_of(" \t\r\n") + 1 - B);
}

std::vector<std::string> SplitRows(const std::string& Rows) {
  std::vector<std::string> Out;
  std::istringstream Split(Rows);
  for (std::string Row; std::getline(Split, Row, '\x1F');) Out.push_back(Row);
  return Out;
}

// The item path of a row's context: its text pieces ("#" items) belong to their element.
std::string ItemPath(const WideString& Context) {
  std::string Path;
  std::istringstream Split(WideToUtf8(Context));
  for (std::string Part; std::getline(Split, Part, '.');) {
    if (Part.empty() || Part[0] == '#') continue;
    Path += (Path.empty() ? "" : ".") + Part;
  }
  return Path;
}

void Rows(const TNode& Node, std::vector<std::pair<std::string, std::string>>& Out) {
  for (int I = 0; I < Node.GetRowCount(); ++I) {
    const TRow* Row = Node.GetRow(I);
    Out.emplace_back(ItemPath(Row->GetLink()->GetRelativeContext()), WideToUtf8(Row->GetNative()->GetText()));
  }
  for (int I = 0; I < Node.GetNodeCount(); ++I) Rows(*Node.GetNode(I), Out);
}

// The rows of a target whose texts are split into sentences, one entry per value: its item path
// and its segments in order.
void Segments(const TNode& Node, std::vector<std::pair<std::string, std::vector<std::string>>>& Out,
              std::string& LastValue) {
  for (int I = 0; I < Node.GetRowCount(); ++I) {
    const TRow* Row = Node.GetRow(I);
    const std::string Context = WideToUtf8(Row->GetLink()->GetRelativeContext());
    const std::string Value = Context.substr(0, Context.rfind('.'));  // less the segment's number
    if (Out.empty() || Value != LastValue) Out.emplace_back(ItemPath(Utf8ToWide(Value)), std::vector<std::string>{});
    LastValue = Value;
    Out.back().second.push_back(WideToUtf8(Row->GetNative()->GetText()));
  }
  for (int I = 0; I < Node.GetNodeCount(); ++I) Segments(*Node.GetNode(I), Out, LastValue);
}

// Markup to escape (quotes, "<" and the end of a CDATA section), and a character few code pages hold.
const WideString kMarks = u"&\"'<]]>\u263A";

void TranslateAll(TNode& Node) {
  for (int I = 0; I < Node.GetRowCount(); ++I) {
    TRow* Row = Node.GetRow(I);
    if (dynamic_cast<const TStringLink*>(Row->GetLink()))
      Translate(Row, 0, u"[" + Row->GetNative()->GetText() + kMarks + u"]");
  }
  for (int I = 0; I < Node.GetNodeCount(); ++I) TranslateAll(*Node.GetNode(I));
}

std::string Declared(const std::string& Encoding) {
  return "<?xml version=\"1.0\" encoding=\"" + Encoding + "\"?>\n";
}

std::string Plain(const std::string& Body, const std::string& Declaration = Declared("UTF-8")) {
  return Declaration + "<doc>\n  <t>" + Body + "</t>\n  <a v=\"" + Body + "\"/>\n</doc>\n";
}

struct TXmlCase {
  const char* Name;
  const char* Codec;  // the Python codec the file is written in
  std::string Text;   // the file, in UTF-8
  // The encoding a copy for German declares, when not the file's own: the language's code page of
  // the file's family.
  const char* Becomes = nullptr;
  // Values the program reads otherwise: by item path and the peer's text (a tab between), the
  // program's row ("" for none) and, when it differs from the row's translation, what the peer
  // reads in the translated copy instead ("{}" standing for the marks of the translation). Rows of
  // one value the program reads as several stand one after another, "\x1F" between.
  std::map<std::string, std::pair<std::string, std::string>> Differs = {};
  // The program reads the file otherwise than libxml2 (which may refuse it): its rows, by item path.
  std::vector<std::pair<std::string, std::string>> OwnReading = {};
  // The untranslated copy takes the writer's forms (references and entities expanded, the
  // characters it escapes escaped), not the bytes of the file.
  bool Reshaped = false;
};

class XmlSweep : public TargetTest {};

TEST_F(XmlSweep, RowsAndBuiltCopiesAsLibxml2ReadsThem) {
  if (RunTool("/usr/bin/python3", {"-c", "import lxml.etree"}).ExitCode != 0 || !HaveProgram("xmllint"))
    GTEST_SKIP() << "python3-lxml or xmllint is not installed";
  const std::string Deep = [] {
    std::string Open, Close;
    for (int I = 0; I < 200; ++I) {
      Open += "<n" + std::to_string(I % 3) + ">";
      Close = "</n" + std::to_string(I % 3) + ">" + Close;
    }
    return Open + "Bottom" + Close;
  }();
  std::string Long;
  for (int I = 0; I < 4000; ++I) Long += "word" + std::to_string(I) + " ";
  Long += "end";
  const std::vector<TXmlCase> Cases = {
      // Encodings, declared and used.
      {"Utf8", "utf-8", Plain("Grüße ☺ 日本")},
      {"Utf8Bom", "utf-8+bom", Plain("Grüße ☺ 日本")},
      {"Utf8BomUndeclared", "utf-8+bom", Plain("Grüße", "")},
      {"Utf16LeBom", "utf-16-le+bom", Plain("Wide ☺ \U0001F600", Declared("UTF-16"))},
      // The byte-order mark decides; libxml2 takes a declared one-byte encoding instead.
      {"Utf16LeBomDeclaredUtf8", "utf-16-le+bom", Plain("Wide ☺", Declared("UTF-8")), "UTF-16"},
      {"Utf8BomDeclaredLatin1", "utf-8+bom", Plain("Grüße", Declared("ISO-8859-1")), nullptr, {},
       {{"doc[0].t[0]", "Grüße"}, {"doc[0].a[0].=v", "Grüße"}}},
      {"Utf16BeBom", "utf-16-be+bom", Plain("Wide ☺ \U0001F600", Declared("UTF-16"))},
      {"Utf16LeBomUndeclared", "utf-16-le+bom", Plain("Wide ☺", ""), "UTF-16"},
      {"NoDeclaration", "utf-8", Plain("Undeclared ä €", "")},
      {"Latin1", "iso-8859-1", Plain("Grüße café ÿ", Declared("ISO-8859-1")), "iso-8859-1"},
      {"Latin2", "iso-8859-2", Plain("Żółć ĺ ő", Declared("ISO-8859-2")), "iso-8859-1"},
      {"Cyrillic", "iso-8859-5", Plain("Привет ђ", Declared("ISO-8859-5")), "iso-8859-1"},
      {"Greek", "iso-8859-7", Plain("Καλημέρα ΐ", Declared("ISO-8859-7")), "iso-8859-1"},
      {"Latin9", "iso-8859-15", Plain("€ œ Ÿ Š", Declared("ISO-8859-15")), "iso-8859-1"},
      {"Windows1250", "cp1250", Plain("Łódź š ť", Declared("windows-1250")), "windows-1252"},
      {"Windows1251", "cp1251", Plain("Привет ў", Declared("windows-1251")), "windows-1252"},
      {"Windows1252", "cp1252", Plain("café € „quoted“", Declared("windows-1252"))},
      {"Windows1253", "cp1253", Plain("Ελλάδα ΅", Declared("windows-1253")), "windows-1252"},
      {"Windows1254", "cp1254", Plain("İstanbul ğ ş", Declared("windows-1254")), "windows-1252"},
      {"Windows1255", "cp1255", Plain("שלום ₪", Declared("windows-1255")), "windows-1252"},
      {"Windows1256", "cp1256", Plain("مرحبا ک", Declared("windows-1256")), "windows-1252"},
      {"Windows1257", "cp1257", Plain("Ąžuolas ė", Declared("windows-1257")), "windows-1252"},
      // Without combining marks: iconv, under libxml2, joins a letter and its mark into one character.
      {"Windows1258", "cp1258", Plain("Đà ươ ₫", Declared("windows-1258")), "windows-1252"},
      {"Koi8R", "koi8-r", Plain("Привет мир", Declared("KOI8-R")), "utf-8"},
      {"ShiftJis", "shift_jis", Plain("日本語のテキスト ｱ", Declared("Shift_JIS")), "windows-1252"},
      {"EucJp", "euc-jp", Plain("日本語のテキスト", Declared("EUC-JP")), "utf-8"},
      {"Gb2312", "gb2312", Plain("中文文本", Declared("GB2312")), "windows-1252"},
      // Only the GB2312 part of GBK: the name "gbk" reads as the code page 20936, which lacks the
      // characters GBK adds (the README names it).
      {"Gbk", "gbk", Plain("中文文本", Declared("GBK")), "utf-8"},
      {"Big5", "big5", Plain("中文繁體", Declared("Big5")), "windows-1252"},
      {"DeclaredNameLowerCase", "iso-8859-1", Plain("café", Declared("iso-8859-1")), "iso-8859-1"},
      {"SingleQuotedDeclaration", "iso-8859-1",
       Plain("café", "<?xml version='1.0' encoding='ISO-8859-1' standalone='yes'?>\n"), "iso-8859-1"},
      // The name of no code page leaves the reading as it was (UTF-8 here).
      {"UnknownEncoding", "utf-8", Plain("text ä", Declared("x-no-such-encoding")), nullptr, {},
       {{"doc[0].t[0]", "text ä"}, {"doc[0].a[0].=v", "text ä"}}},

      // Constructs.
      {"MixedContent", "utf-8", "<doc><p>Click <b>here</b> to <i>open</i> the file.</p></doc>\n"},
      {"Attributes", "utf-8", "<doc><e a='single \"q\"' b=\"double 'q'\" c=\"\" d=\"x\"/></doc>\n"},
      {"EmptyElements", "utf-8", "<doc><e/><f></f><g> </g><h>after</h></doc>\n"},
      // CDATA sections are not texts to translate; the texts around one are texts of their own.
      {"CData", "utf-8", "<doc><c><![CDATA[Save & <quit>]]></c><m>A <![CDATA[<b>]]> B</m></doc>\n", nullptr,
       {{"doc[0].c[0]\tSave & <quit>", {"", ""}}, {"doc[0].m[0]\tA <b> B", {"A\x1F" "B", "[A{}] <b> [B{}]"}}}},
      {"CommentInText", "utf-8", "<doc><t>Open<!-- why --> file</t></doc>\n"},
      {"ProcessingInstructionInText", "utf-8", "<doc><t>Open<?pi data?> file</t></doc>\n"},
      {"PredefinedEntities", "utf-8",
       "<doc><t>Fish &amp; &lt;chips&gt; &quot;q&quot; &apos;s&apos;</t><a v=\"&amp;&lt;v&gt;&quot;&apos;\"/></doc>\n"},
      // The document's rule: a text of no letters (digits, marks) is not to translate.
      {"NoLetters", "utf-8", "<doc><t>12.5 %</t><a v=\"&amp;&lt;&gt;\"/><u>ok</u></doc>\n", nullptr,
       {{"doc[0].t[0]\t12.5 %", {"", ""}}, {"doc[0].a[0].=v\t&<>", {"", ""}}}},
      {"CharacterReferences", "utf-8",
       "<doc><t>&#65;&#x42; &#228; &#x263A; &#x1F600; &#128512;</t><a v=\"&#x263A;&#x1F600;\"/></doc>\n", nullptr,
       {}, {}, true},
      {"InternalEntities", "utf-8",
       "<!DOCTYPE doc [\n  <!ENTITY product \"Widget\">\n  <!ENTITY full \"The &product; &amp; more\">\n]>\n"
       "<doc><t>Buy &full;!</t><a v=\"&product;\"/></doc>\n", nullptr, {}, {}, true},
      {"DoctypeInternalSubset", "utf-8",
       "<!DOCTYPE doc [\n  <!ELEMENT doc (t)*>\n  <!ELEMENT t (#PCDATA)>\n  <!ATTLIST t id CDATA #IMPLIED>\n"
       "  <!-- a comment in the subset -->\n]>\n<doc><t id=\"a1\">Declared</t></doc>\n"},
      {"Namespaces", "utf-8",
       "<doc xmlns=\"urn:default\" xmlns:x=\"urn:x\"><x:t x:a=\"prefixed\" b=\"plain\">Prefixed</x:t>"
       "<t>Default</t><y:u xmlns:y=\"urn:y\">Local prefix</y:u></doc>\n"},
      {"SpacePreserve", "utf-8",
       "<doc xml:space=\"preserve\"><t>  spaced  </t><u xml:space=\"default\">  plain  </u></doc>\n"},
      {"WhiteSpaceAroundAndInside", "utf-8",
       "<doc>\n\t<t>\n\t\tTwo\n\t\tlines\n\t</t>\n  <u>in  side</u>\n  <v>\tTabbed\t</v>\n"
       "  <w a=\"  around  \" b=\"in\tside\"/>\n</doc>\n", nullptr,
       // A tab written as such in an attribute value is kept; XML readers read it as a space.
       {{"doc[0].w[0].=b\tin side", {"in\tside", "[in side{}]"}}}},
      // The no-break space is white space to this program, and stays around the translation.
      {"NoBreakSpace", "utf-8", "<doc><t>\u00A0kept\u00A0</t></doc>\n", nullptr,
       {{"doc[0].t[0]\t\u00A0kept\u00A0", {"kept", "\u00A0[kept{}]\u00A0"}}}, {}, true},
      {"RawMarkupCharacters", "utf-8", "<doc><t>x > y</t><a v='say \"hi\"' w=\"it's\"/></doc>\n"},
      {"LongText", "utf-8", "<doc><t>" + Long + "</t></doc>\n"},
      {"DeepNesting", "utf-8", "<doc>" + Deep + "</doc>\n"},
      {"SiblingsTwice", "utf-8", "<doc><t>One</t><t>Two</t><u>Other</u><t>Three</t></doc>\n"},
      {"ElementMissing", "utf-8", "<doc><item><t>Has</t></item><item/><item><t>Again</t></item></doc>\n"},
      {"RootText", "utf-8", "<doc>Root text</doc>\n"},
      {"Sentences", "utf-8",
       "<doc><t>One. Two? Three! Four: five. <b>Six.</b> Seven.</t><a v=\"First. Second? Third\"/></doc>\n"},
      {"MarkupCharactersInText", "utf-8", "<doc><t>a &gt; b ]]&gt; c</t><a v=\"x > y\"/></doc>\n", nullptr, {}, {},
       true},
      {"NonAsciiNames", "utf-8", "<文書><項目 名前=\"値\">テキスト</項目></文書>\n"},
      {"CommentsAndPiAroundRoot", "utf-8",
       "<?xml version=\"1.0\"?>\n<!-- before -->\n<?pi before?>\n<doc><t>Text</t></doc>\n<!-- after -->\n"},
  };

  // The files, written by Python's codecs and read by libxml2.
  fs::create_directories(Folder / "utf8");
  fs::create_directories(Folder / "cases");
  std::string Listing;
  for (const TXmlCase& C : Cases) {
    WriteBytes(Folder / "utf8" / C.Name, C.Text);
    Listing += std::string(C.Codec) + "\t" + (Folder / "utf8" / C.Name).string() + "\t" +
               (Folder / "cases" / (std::string(C.Name) + ".xml")).string() + "\n";
  }
  WriteBytes(Folder / "listing.txt", Listing);
  const std::string Script = DataPath("xml/read_sweep.py").string();
  const std::map<std::string, TPeerFile> Read =
      ParsePeer(RunTool("/usr/bin/python3", {Script, "make", (Folder / "listing.txt").string()}));
  auto Original = [&](const TXmlCase& C) { return (Folder / "cases" / (std::string(C.Name) + ".xml")).string(); };
  auto Refused = [](const TPeerFile& Peer) { return Peer.Encoding.rfind("REFUSED", 0) == 0; };

  std::string Targets;
  for (const TXmlCase& C : Cases) {
    ASSERT_EQ(Read.count(Original(C)), 1u) << C.Name;
    const TPeerFile& Peer = Read.at(Original(C));
    if (Refused(Peer)) {
      ASSERT_FALSE(C.OwnReading.empty()) << C.Name << ": " << Peer.Encoding;
    }
    const std::string File = std::string("cases\\") + C.Name + ".xml";
    Targets += "  <target name=\"" + File + "\" class=\"TXmlTarget\" filename=\"" + File + "\">" +
               (Refused(Peer) ? "<key name=\"doc\" checked=\"1\"><key name=\"t\"/>"
                                "<key name=\"a\"><attribute name=\"v\"/></key></key>"
                              : Peer.Rules) +
               "</target>\n";
  }
  auto Document = Load(Project(Targets));
  ASSERT_EQ(Document->GetNodeCount(), int(Cases.size()));
  ScanAll(*Document);
  ASSERT_TRUE(Errors().empty()) << Errors().front();

  // What the program reads of a value the peer reads: the text without the white space around
  // it (the file's layout, kept apart), or what the case names.
  auto RowOf = [](const TXmlCase& C, const std::string& Path, const std::string& Text) {
    const auto Differs = C.Differs.find(Path + "\t" + Text);
    return Differs != C.Differs.end() ? Differs->second.first : Trimmed(Text);
  };
  std::vector<std::pair<TXmlTarget*, const TXmlCase*>> Scanned;
  for (int T = 0; T < Document->GetNodeCount(); ++T) {
    auto* Target = dynamic_cast<TXmlTarget*>(Document->GetTarget(T));
    ASSERT_NE(Target, nullptr);
    const std::string Stem = fs::path(Target->FileName).stem().string();
    const auto Case = std::find_if(Cases.begin(), Cases.end(), [&](const TXmlCase& C) { return C.Name == Stem; });
    ASSERT_NE(Case, Cases.end()) << Target->FileName;
    SCOPED_TRACE(Case->Name);
    std::vector<std::pair<std::string, std::string>> Want = Case->OwnReading, Got;
    if (Want.empty()) {
      Scanned.emplace_back(Target, &*Case);
      for (const auto& [Path, Text] : Read.at(Original(*Case)).Values)
        for (const std::string& Row : SplitRows(RowOf(*Case, Path, Text))) Want.emplace_back(Path, Row);
    }
    Rows(*Target, Got);
    EXPECT_EQ(Got, Want);
  }

  // Untranslated: each copy is the document the file was.
  BuildDocument(*Document, nullptr, 0);
  ASSERT_TRUE(Errors().empty()) << Errors().front();
  auto Built = [&](TXmlTarget& Target) {
    return fs::path(Target.GetLocalizedFile().GetLocalizedFileName(Target.FileName, Document->GetLanguage(0), false));
  };
  fs::create_directories(Folder / "untranslated");
  std::vector<std::string> Copies;
  for (auto& [Target, C] : Scanned) {
    SCOPED_TRACE(C->Name);
    EXPECT_EQ(Canonical(Built(*Target)), Canonical(Original(*C)));
    if (std::string(C->Codec) == "utf-8" && !C->Reshaped) {
      // The same bytes, but that the declaration is there and names the encoding the program's way.
      std::string Bytes = ReadBytes(Original(*C));
      if (Bytes.rfind("<?xml", 0) != 0) Bytes = Declared("utf-8") + Bytes;
      if (const size_t At = Bytes.find("encoding=\"UTF-8\""); At != std::string::npos)
        Bytes.replace(At + 10, 5, "utf-8");
      EXPECT_EQ(ReadBytes(Built(*Target)), Bytes);
    }
    const fs::path Copy = Folder / "untranslated" / (std::string(C->Name) + ".xml");
    fs::rename(Built(*Target), Copy);
    Copies.push_back(Copy.string());
  }

  // Translated: every row's translation where its text was, the other texts as they were.
  for (auto& [Target, C] : Scanned) TranslateAll(*Target);
  BuildDocument(*Document, nullptr, 0);
  ASSERT_TRUE(Errors().empty()) << Errors().front();
  std::vector<std::string> Arguments = {Script, "read"};
  for (auto& [Target, C] : Scanned) {
    const TProcessResult Lint = RunTool("xmllint", {"--noout", Built(*Target).string()});
    EXPECT_EQ(Lint.ExitCode, 0) << C->Name << ": " << Lint.ErrorOutput;
    Arguments.push_back(Built(*Target).string());
  }
  Arguments.insert(Arguments.end(), Copies.begin(), Copies.end());
  const std::map<std::string, TPeerFile> Again = ParsePeer(RunTool("/usr/bin/python3", Arguments));
  const std::string Marks = WideToUtf8(kMarks);
  auto Lower = [](std::string Name) {
    std::transform(Name.begin(), Name.end(), Name.begin(), [](unsigned char C) { return char(std::tolower(C)); });
    return Name;
  };
  for (size_t I = 0; I < Scanned.size(); ++I) {
    auto& [Target, C] = Scanned[I];
    SCOPED_TRACE(C->Name);
    const TPeerFile& Before = Read.at(Original(*C));
    if (!Again.count(Copies[I]) || !Again.count(Built(*Target).string())) {
      ADD_FAILURE() << "the peer did not read the copies";
      continue;
    }
    const TPeerFile& Untranslated = Again.at(Copies[I]);
    const TPeerFile& Translated = Again.at(Built(*Target).string());
    const std::string Encoding = Lower(C->Becomes ? C->Becomes : Before.Encoding);
    EXPECT_EQ(Lower(Untranslated.Encoding), Encoding);
    EXPECT_EQ(Untranslated.Values, Before.Values);
    EXPECT_EQ(Lower(Translated.Encoding), Encoding);
    EXPECT_EQ(Translated.Values.size(), Before.Values.size());
    if (Translated.Values.size() != Before.Values.size()) continue;
    for (size_t V = 0; V < Before.Values.size(); ++V) {
      const auto& [Path, Text] = Before.Values[V];
      SCOPED_TRACE(Path + " " + Text);
      EXPECT_EQ(Translated.Values[V].first, Path);
      const std::string Row = RowOf(*C, Path, Text);
      std::string Want = Row.empty() ? Trimmed(Text) : "[" + Row + Marks + "]";
      if (const auto Differs = C->Differs.find(Path + "\t" + Text);
          Differs != C->Differs.end() && !Differs->second.second.empty()) {
        Want = Differs->second.second;
        for (size_t At; (At = Want.find("{}")) != std::string::npos;) Want.replace(At, 2, Marks);
      }
      EXPECT_EQ(Trimmed(Translated.Values[V].second), Want);
    }
  }

  // All languages in one file: XML too.
  for (auto& [Target, C] : Scanned) Target->SetOutputItems(TOutputItems{oiMultilingualFile});
  BuildDocument(*Document, nullptr, -1);
  ASSERT_TRUE(Errors().empty()) << Errors().front();
  for (auto& [Target, C] : Scanned) {
    const fs::path All = Target->GetLocalizedFile().GetLocalizedFileName(Target->FileName, nullptr, false);
    const TProcessResult Lint = RunTool("xmllint", {"--noout", All.string()});
    EXPECT_EQ(Lint.ExitCode, 0) << C->Name << ": " << Lint.ErrorOutput;
  }

  // Sentences: the segments of each value join to its row, each ends at its first delimiter, and
  // the copy holds their translations one after another.
  std::string SegmentedTargets;
  for (auto& [Target, C] : Scanned) {
    const std::string File = std::string("cases\\") + C->Name + ".xml";
    SegmentedTargets += "  <target name=\"" + File + "\" class=\"TXmlTarget\" filename=\"" + File + "\">" +
                        Read.at(Original(*C)).Rules + "<segmentation enabled=\"1\"/></target>\n";
  }
  auto Segmented = Load(Project(SegmentedTargets), "segmented.qpr");
  ScanAll(*Segmented);
  ASSERT_TRUE(Errors().empty()) << Errors().front();
  const std::vector<std::string> Delimiters = {". ", "? ", "! ", ": "};
  std::map<std::string, std::vector<std::pair<std::string, std::vector<std::string>>>> SegmentsOf;
  std::vector<std::string> SegmentedCopies = {Script, "read"};
  for (int T = 0; T < Segmented->GetNodeCount(); ++T) {
    auto* Target = dynamic_cast<TXmlTarget*>(Segmented->GetTarget(T));
    ASSERT_NE(Target, nullptr);
    const std::string Stem = fs::path(Target->FileName).stem().string();
    const TXmlCase& C = *std::find_if(Cases.begin(), Cases.end(), [&](const TXmlCase& X) { return X.Name == Stem; });
    SCOPED_TRACE(C.Name);
    std::string Last;
    auto& Values = SegmentsOf[Original(C)];
    Segments(*Target, Values, Last);
    std::vector<std::pair<std::string, std::string>> Want, Got;
    for (const auto& [Path, Text] : Read.at(Original(C)).Values)
      for (const std::string& Row : SplitRows(RowOf(C, Path, Text))) Want.emplace_back(Path, Row);
    for (const auto& [Path, Parts] : Values) {
      std::string Joined;
      for (size_t P = 0; P < Parts.size(); ++P) {
        Joined += Parts[P];
        for (const std::string& D : Delimiters) {
          const size_t At = Parts[P].find(D);
          if (P + 1 < Parts.size() || At != std::string::npos) {
            EXPECT_TRUE(At == std::string::npos || At + D.size() == Parts[P].size()) << Parts[P];
          }
        }
      }
      Got.emplace_back(Path, Joined);
    }
    EXPECT_EQ(Got, Want);
    TranslateAll(*Target);
    SegmentedCopies.push_back(
        fs::path(Target->GetLocalizedFile().GetLocalizedFileName(Target->FileName, Segmented->GetLanguage(0), false))
            .string());
  }
  BuildDocument(*Segmented, nullptr, 0);
  ASSERT_TRUE(Errors().empty()) << Errors().front();
  const std::map<std::string, TPeerFile> SegmentedRead = ParsePeer(RunTool("/usr/bin/python3", SegmentedCopies));
  for (size_t I = 0; I < Scanned.size(); ++I) {
    const TXmlCase& C = *Scanned[I].second;
    SCOPED_TRACE(C.Name);
    const std::string Copy = SegmentedCopies[I + 2];
    ASSERT_EQ(SegmentedRead.count(Copy), 1u) << Copy;
    const TPeerFile& Before = Read.at(Original(C));
    const TPeerFile& After = SegmentedRead.at(Copy);
    const auto& Values = SegmentsOf[Original(C)];
    EXPECT_EQ(After.Values.size(), Before.Values.size());
    if (After.Values.size() != Before.Values.size()) continue;
    size_t Next = 0;  // the next value of the rows
    for (size_t V = 0; V < Before.Values.size(); ++V) {
      const auto& [Path, Text] = Before.Values[V];
      SCOPED_TRACE(Path + " " + Text);
      std::string Want;
      for (size_t Pieces = SplitRows(RowOf(C, Path, Text)).size(); Pieces > 0 && Next < Values.size(); --Pieces, ++Next)
        for (const std::string& Part : Values[Next].second) Want += "[" + Part + Marks + "]";
      if (Want.empty()) Want = Trimmed(Text);
      if (const auto Differs = C.Differs.find(Path + "\t" + Text);
          Differs != C.Differs.end() && !Differs->second.second.empty()) {
        Want = Differs->second.second;
        for (size_t At; (At = Want.find("{}")) != std::string::npos;) Want.replace(At, 2, Marks);
      }
      EXPECT_EQ(Trimmed(After.Values[V].second), Want);
    }
  }
}

}  // namespace ql::xsdtest::xmlsweep
