// The memory's stored form as each engine's own client sees it. Texts of every shape a user
// stores (lengths around each column's limit, every script, escapes, line breaks) go in through
// the program and are read back by the sqlite3 tool and Python's sqlite3, the mariadb client or
// Firebird's isql, byte for byte; rows those clients insert in that stored form are found by the
// program, exactly and fuzzily.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "tm/database/password_cipher.h"
#include "tm/database/ql_dataset.h"
#include "tm/database/sql_engine.h"
#include "tm/database/tests/local_table_peers.h"
#include "tm/tests/tm_engine_memories.h"
#include "tm/tm_db_memory.h"
#include "tm/tm_records.h"

namespace ql {
namespace {

namespace fs = std::filesystem;
using tmtest::TTmEngine;
using tmtest::TTmEngineRow;

using TRows = std::vector<std::vector<std::string>>;

std::string Hex(std::string_view Bytes) {
  static const char Digits[] = "0123456789ABCDEF";
  std::string Text;
  for (const unsigned char C : Bytes) {
    Text += Digits[C >> 4];
    Text += Digits[C & 15];
  }
  return Text;
}

// A client's complaint, in any case ("ERROR 1406", "Error:", "Statement failed").
bool HasError(std::string Output) {
  std::transform(Output.begin(), Output.end(), Output.begin(), [](unsigned char C) { return std::tolower(C); });
  return Output.find("error") != std::string::npos || Output.find("failed") != std::string::npos;
}

std::string HexToBytes(const std::string& Text) {
  std::string Bytes;
  for (size_t I = 0; I + 1 < Text.size(); I += 2) Bytes += static_cast<char>(std::stoi(Text.substr(I, 2), nullptr, 16));
  return Bytes;
}

// A client's output (standard output and error) of one run.
std::string Peer(const std::vector<std::string>& Args) {
  int Status = 0;
  return dbtest::RunPeer(Args, Status);
}

std::vector<std::string> Split(const std::string& Text, char By) {
  std::vector<std::string> Parts;
  size_t Start = 0;
  for (;;) {
    const size_t At = Text.find(By, Start);
    Parts.push_back(Text.substr(Start, At - Start));
    if (At == std::string::npos) return Parts;
    Start = At + 1;
  }
}

TRows ParseLines(const std::string& Output, char Separator) {
  TRows Rows;
  for (const std::string& Line : Split(Output, '\n'))
    if (!Line.empty()) Rows.push_back(Split(Line, Separator));
  return Rows;
}

// The engine's own client on the memory's database. Queries give every value as text: integers
// in decimal, texts as the hexadecimal of their stored bytes, NULL as "NULL".
class TEngineClient {
 public:
  virtual ~TEngineClient() = default;
  // The expression that shows a text column's stored bytes, or a stored form other than text.
  virtual std::string TextOf(const std::string& Column) const = 0;
  virtual std::string IntOf(const std::string& Column) const { return Column; }
  // A text literal of exactly these UTF-8 bytes.
  virtual std::string Literal(const std::string& Utf8) const = 0;
  virtual std::string DateLiteral() const { return "'2024-02-29 13:14:15'"; }
  virtual TRows Query(const std::string& Sql) = 0;
  // Runs statements (each ended by ";") in one transaction; the client's complaints, if any.
  virtual std::string Exec(const std::string& Sql) = 0;
  // A second reader of the same rows where the engine has one (Python's sqlite3 for SQLite).
  virtual bool HasSecondReader() const { return false; }
  virtual TRows SecondQuery(const std::string& /*Columns*/, const std::string& /*From*/) { return {}; }
  // The declared type and length of a column, as the client names them.
  virtual std::string ColumnType(const std::string& Table, const std::string& Column) = 0;
};

class TSqliteClient : public TEngineClient {
 public:
  TSqliteClient(fs::path File, bool Python) : FFile(std::move(File)), FPython(Python) {}
  std::string TextOf(const std::string& C) const override {
    return "CASE WHEN " + C + " IS NULL THEN 'NULL' WHEN typeof(" + C + ")='text' THEN hex(" + C + ") ELSE typeof(" +
           C + ")||':'||hex(" + C + ") END";
  }
  std::string IntOf(const std::string& C) const override {
    return "CASE WHEN " + C + " IS NULL THEN 'NULL' WHEN typeof(" + C + ")='integer' THEN " + C + " ELSE typeof(" +
           C + ")||':'||" + C + " END";
  }
  std::string Literal(const std::string& Utf8) const override { return "CAST(X'" + Hex(Utf8) + "' AS TEXT)"; }
  TRows Query(const std::string& Sql) override { return ParseLines(Run(Sql + ";"), '|'); }
  std::string Exec(const std::string& Sql) override { return Run("BEGIN;\n" + Sql + "\nCOMMIT;"); }
  bool HasSecondReader() const override { return FPython; }
  // Python reads the raw values and shows them the same way, through its own conversions.
  TRows SecondQuery(const std::string& Columns, const std::string& From) override {
    const fs::path Script = FFile.string() + ".py";
    std::ofstream(Script) << "import sqlite3, sys\n"
                             "con = sqlite3.connect(sys.argv[1])\n"
                             "con.text_factory = lambda b: ('text', b)\n"
                             "for row in con.execute(sys.argv[2]):\n"
                             "    out = []\n"
                             "    for v in row:\n"
                             "        if v is None: out.append('NULL')\n"
                             "        elif isinstance(v, tuple): out.append(v[1].hex().upper())\n"
                             "        elif isinstance(v, int): out.append(str(v))\n"
                             "        elif isinstance(v, bytes): out.append('blob:' + v.hex().upper())\n"
                             "        else: out.append(type(v).__name__ + ':' + repr(v))\n"
                             "    sys.stdout.write('|'.join(out) + '\\n')\n";
    const std::string Output =
        Peer({"python3", Script.string(), FFile.string(), "SELECT " + Columns + " FROM " + From});
    fs::remove(Script);
    return ParseLines(Output, '|');
  }
  std::string ColumnType(const std::string& Table, const std::string& Column) override {
    const TRows Rows = Query("SELECT type FROM pragma_table_info('" + Table + "') WHERE name='" + Column + "'");
    return Rows.empty() ? "<none>" : Rows[0][0];
  }

 private:
  std::string Run(const std::string& Sql) {
    const fs::path Script = FFile.string() + ".sql";
    std::ofstream(Script) << Sql << "\n";
    std::string Output =
        Peer({"/usr/bin/sqlite3", "-batch", "-bail", "-nullvalue", "NULL", FFile.string(), ".read " + Script.string()});
    fs::remove(Script);
    return Output;
  }
  fs::path FFile;
  bool FPython;
};

class TMariaDbClient : public TEngineClient {
 public:
  TMariaDbClient(const fs::path& Folder, std::string Program, std::string Database)
      : FDatabase(std::move(Database)), FProgram(std::move(Program)) {
    dbtest::TMariaDbTestServer& Server = dbtest::TMariaDbTestServer::Instance();
    // The password goes in an option file of the test's own, not on a command line.
    FOptions = Folder / "client.cnf";
    std::ofstream(FOptions) << "[client]\nuser=" << Server.User << "\npassword=" << Server.Password
                            << "\nsocket=" << Server.Socket << "\ndefault-character-set=utf8mb4\n";
    FFolder = Folder;
  }
  std::string TextOf(const std::string& C) const override { return "IFNULL(HEX(" + C + "),'NULL')"; }
  std::string IntOf(const std::string& C) const override { return "IFNULL(" + C + ",'NULL')"; }
  std::string Literal(const std::string& Utf8) const override {
    return "CONVERT(X'" + Hex(Utf8) + "' USING utf8mb4)";
  }
  TRows Query(const std::string& Sql) override { return ParseLines(Run(Sql + ";", true), '\t'); }
  std::string Exec(const std::string& Sql) override { return Run("START TRANSACTION;\n" + Sql + "\nCOMMIT;", false); }
  std::string ColumnType(const std::string& Table, const std::string& Column) override {
    const TRows Rows = Query("SELECT COLUMN_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA='" + FDatabase +
                             "' AND TABLE_NAME='" + Table + "' AND COLUMN_NAME='" + Column + "'");
    return Rows.empty() ? "<none>" : Rows[0][0];
  }

 private:
  std::string Run(const std::string& Sql, bool Rows) {
    const fs::path Script = FFolder / "client.sql";
    std::ofstream(Script) << Sql << "\n";
    std::vector<std::string> Args = {FProgram, "--defaults-extra-file=" + FOptions.string()};
    if (Rows) Args.insert(Args.end(), {"-N", "-B", "-r"});
    Args.insert(Args.end(), {FDatabase, "-e", "source " + Script.string()});
    std::string Output = Peer(Args);
    fs::remove(Script);
    return Output;
  }
  std::string FDatabase, FProgram;
  fs::path FOptions, FFolder;
};

class TFirebirdClient : public TEngineClient {
 public:
  TFirebirdClient(const fs::path& Folder, std::string Isql, std::string Database)
      : FFolder(Folder), FIsql(std::move(Isql)), FDatabase(std::move(Database)) {}
  // isql shows a text of the octets character set as its bytes in hexadecimal.
  std::string TextOf(const std::string& C) const override {
    return "CAST(" + C + " AS VARCHAR(8000) CHARACTER SET OCTETS)";
  }
  // Firebird's literals carry UTF-8 as it stands, a quote doubled; control characters, which a
  // script's lines would not keep, are joined in by their codes.
  std::string Literal(const std::string& Utf8) const override {
    std::string Text = "'";
    for (const char C : Utf8) {
      if (static_cast<unsigned char>(C) < 0x20)
        Text += "' || ASCII_CHAR(" + std::to_string(static_cast<int>(C)) + ") || '";
      else
        Text += C == '\'' ? std::string("''") : std::string(1, C);
    }
    return Text + "'";
  }
  std::string DateLiteral() const override { return "TIMESTAMP '2024-02-29 13:14:15'"; }
  // List mode: one "name value" line per column, a blank line after each row.
  TRows Query(const std::string& Sql) override {
    const size_t From = Sql.find(" FROM ");
    const std::vector<std::string> Columns = SplitColumns(Sql.substr(7, From - 7));
    std::string Select = "SELECT ";
    for (size_t I = 0; I < Columns.size(); ++I) Select += (I ? ", " : "") + Columns[I] + " AS F" + std::to_string(I);
    const std::string Output = Run("SET LIST ON;\n" + Select + Sql.substr(From) + ";");
    TRows Rows;
    std::vector<std::string> Row;
    for (const std::string& Line : Split(Output, '\n')) {
      if (Line.size() > 1 && Line[0] == 'F' && isdigit(static_cast<unsigned char>(Line[1]))) {
        const size_t Start = Line.find_first_not_of(' ', Line.find(' '));
        std::string Value = Start == std::string::npos ? std::string() : Line.substr(Start);
        while (!Value.empty() && (Value.back() == ' ' || Value.back() == '\r')) Value.pop_back();
        Row.push_back(Value == "<null>" ? "NULL" : Value);
        if (Row.size() == Columns.size()) Rows.push_back(std::move(Row)), Row.clear();
      } else if (Line.find("Statement failed") != std::string::npos || Line.find("SQLSTATE") != std::string::npos) {
        Rows.push_back({"error: " + Output});
        break;
      }
    }
    return Rows;
  }
  std::string Exec(const std::string& Sql) override { return Run(Sql + "\nCOMMIT;"); }
  std::string ColumnType(const std::string& Table, const std::string& Column) override {
    const TRows Rows = Query(
        "SELECT F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE, F.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS R JOIN "
        "RDB$FIELDS F ON F.RDB$FIELD_NAME=R.RDB$FIELD_SOURCE WHERE R.RDB$RELATION_NAME='" + Table +
        "' AND R.RDB$FIELD_NAME='" + Column + "'");
    return Rows.empty() || Rows[0].size() < 3 ? "<none>"
                                              : Rows[0][0] + "/" + Rows[0][1] + "/" + Rows[0][2];
  }

 private:
  static std::vector<std::string> SplitColumns(const std::string& List) {
    std::vector<std::string> Columns;
    int Depth = 0;
    std::string Current;
    for (const char C : List) {
      if (C == '(') ++Depth;
      if (C == ')') --Depth;
      if (C == ',' && Depth == 0) {
        Columns.push_back(Current);
        Current.clear();
      } else {
        Current += C;
      }
    }
    Columns.push_back(Current);
    return Columns;
  }
  std::string Run(const std::string& Sql) {
    dbtest::TFirebirdTestServer& Server = dbtest::TFirebirdTestServer::Instance();
    const fs::path Script = FFolder / "client.sql";
    std::ofstream(Script) << "SET NAMES UTF8;\nCONNECT '" << Server.Address() << ":" << FDatabase << "' USER '"
                          << Server.User << "' PASSWORD '" << Server.Password << "';\n"
                          << Sql << "\n";
    std::string Output =
        Peer({FIsql, "-q", "-ch", "UTF8", "-i", Script.string()});
    fs::remove(Script);
    return Output;
  }
  fs::path FFolder;
  std::string FIsql, FDatabase;
};

// ---- the texts -------------------------------------------------------------------------------------------

// Length units of a repeating pattern that never ends in a space; Tag makes each text its own.
WideString Filled(size_t Units, const WideString& Tag, const WideString& Pattern = u"abcdefghij") {
  WideString Text = Tag;
  while (Text.size() < Units) Text += Pattern[Text.size() % Pattern.size()];
  Text.resize(Units);
  return Text;
}

// Count different made-up words ("kab kac kad ..."), one space between.
WideString DistinctWords(int Count) {
  WideString Text;
  for (int I = 0; I < Count; ++I) {
    if (I) Text += u' ';
    Text += u"k";
    Text += static_cast<char16_t>(u'a' + I / 26 % 26);
    Text += static_cast<char16_t>(u'a' + I % 26);
    Text += u"ol";
  }
  return Text;
}

struct TTextRow {
  std::string Name;
  WideString Text;
  // What the memory keeps: the text without its hotkey marker, with the hotkey apart, when it
  // differs from the text trimmed.
  std::string Stored;
  std::string Hotkey;
  // What the program gives back when it differs from the text (a hotkey marker put back).
  std::string Shown = {};
};

std::vector<TTextRow> TextRows() {
  std::vector<TTextRow> Rows = {
      {"OneCharacter", u"x", {}, {}},
      {"Latin", u"Grüße aus Ærøskøbing, façade, naïve", {}, {}},
      {"Cjk", u"文件已保存。日本語のテキスト、한국어", {}, {}},
      {"Arabic", u"تم حفظ الملف بنجاح", {}, {}},
      {"Hebrew", u"הקובץ נשמר", {}, {}},
      {"CombiningMarks", u"e\u0301 a\u0308 n\u0303 \u0915\u094D\u0937", {}, {}},
      {"AboveBmp", u"\U0001F600 \U00020000 \U0001D11E", {}, {}},
      {"Quotes", u"It's \"quoted\" `back` \u2019curly\u2019", {}, {}},
      {"Backslashes", u"C:\\new\\table \\' \\\\ \\0 \\Z \\%", {}, {}},
      {"Wildcards", u"100% of _all_ %s %% [a-z]*?", {}, {}},
      {"SqlText", u"x'); DROP TABLE QLSEGMENT; --", {}, {}},
      {"LineBreaks", u"one\rtwo\nthree\r\nfour\ttab", {}, {}},
      {"OuterSpaces", u"  padded text \t ", "padded text", {}},
      {"Hotkey", u"&Open the file", "Open the file", "O"},
      {"HotkeyAfterUmlaut", u"Ä&rger melden", "Ärger melden", "r"},
      {"HotkeyUmlaut", u"&Überblick zeigen", "Überblick zeigen", "Ü"},
      {"HotkeyAfterCjk", u"名前を付けて保存(&A)", "名前を付けて保存", "A"},
      // A marker before a character of two units marks no hotkey: the text is kept as it is.
      {"MarkerBeforeEmoji", u"&\U0001F600 smile", "&\U0001F600 smile", {}},
      // Trimmed before the marker goes: the space before it stays, and the marker comes back.
      {"HotkeyInParentheses", u"Datei öffnen (&O)", "Datei öffnen ", "O", "Datei öffnen (&O)"},
      // Its stems are longer than the stem column: a fuzzy memory refuses it.
      {"ManyWords", DistinctWords(120), {}, {}},
      {"LoneSurrogates", WideString(u"lone ") + char16_t(0xD800) + u" and " + char16_t(0xDC00), {}, {}},
      {"Nul", WideString(u"before") + char16_t(0) + u"after", {}, {}},
  };
  // The short column holds texts below 200 bytes, the long one the rest; each engine's text
  // columns have limits of 255, 1024 (Firebird's long column, in characters), 4000, 8000 and 65535.
  for (const size_t N : {199u, 200u, 201u, 253u, 254u, 255u, 256u, 1024u, 1025u, 4000u, 8000u, 65535u, 65536u,
                         300000u}) {
    const std::string Name = "Ascii" + std::to_string(N);
    Rows.push_back({Name, Filled(N, Utf8ToWide("A" + std::to_string(N) + ":")), {}, {}});
  }
  // Three bytes a character: 66 fit the short column, 67 do not; 21845 fill 65535 bytes.
  for (const size_t N : {66u, 67u, 85u, 86u, 1024u, 1025u, 21845u, 21846u}) {
    const std::string Name = "Cjk" + std::to_string(N);
    Rows.push_back({Name, Filled(N, Utf8ToWide("C" + std::to_string(N)), u"文件保存日本語"), {}, {}});
  }
  // Four bytes a character, in surrogate pairs.
  for (const size_t N : {49u, 50u, 16384u}) {
    const std::string Name = "Emoji" + std::to_string(N);
    Rows.push_back({Name, Filled(2 * N, {}, u"\U0001F600\U0001F680"), {}, {}});
  }
  return Rows;
}

// What the program stores of a text: trimmed, lone surrogates as U+FFFD.
std::string StoredUtf8(const TTextRow& Row) {
  if (!Row.Stored.empty()) return Row.Stored;
  WideString Text = Row.Text;
  WideTrimVar(Text);
  return WideToUtf8(Text);
}
// What the program gives back of it: the stored text with its hotkey marker.
std::string ShownUtf8(const TTextRow& Row) {
  if (!Row.Shown.empty()) return Row.Shown;
  return Row.Hotkey.empty() ? StoredUtf8(Row) : WideToUtf8(Row.Text);
}

// The engines' limits of the long column (DATA_L): bytes on MariaDB, characters on Firebird.
struct TEngineTraits {
  size_t LongBytes = 0;       // 0: no limit
  size_t LongCharacters = 0;  // 0: no limit
  bool TakesNul = true;
};

TEngineTraits TraitsOf(TTmEngine Engine) {
  switch (Engine) {
    case tmtest::teMariaDb: case tmtest::teOdbcMariaDb: return {65535, 0, true};
    case tmtest::teFirebird: return {0, 1024, true};
    default: return {};
  }
}

size_t CodePoints(const std::string& Utf8) {
  size_t Count = 0;
  for (const unsigned char C : Utf8) Count += (C & 0xC0) != 0x80;
  return Count;
}

bool Fits(const TEngineTraits& T, const TTextRow& Row) {
  const std::string Utf8 = StoredUtf8(Row);
  if (T.LongBytes && Utf8.size() > T.LongBytes) return false;
  if (T.LongCharacters && CodePoints(Utf8) > T.LongCharacters) return false;
  return T.TakesNul || Utf8.find('\0') == std::string::npos;
}

// ---- the sweep -------------------------------------------------------------------------------------------

class TmEngineClients : public tmtest::TTmEngineTest {
 protected:
  void SetUp() override {
    TTmEngineTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const TTmEngine Engine = GetParam().Engine;
    if (Engine == tmtest::teSqlite && access("/usr/bin/sqlite3", X_OK) != 0)
      GTEST_SKIP() << "the sqlite3 tool (package sqlite3) is not installed";
    if (Engine == tmtest::teMariaDb || Engine == tmtest::teOdbcMariaDb) {
      ClientProgram = dbtest::FindProgram({"/usr/bin/mariadb", "/usr/bin/mysql"});
      if (ClientProgram.empty()) GTEST_SKIP() << "the mariadb client (package mariadb-client) is not installed";
    }
    if (Engine == tmtest::teFirebird) {
      ClientProgram = dbtest::FindProgram({"/usr/bin/isql-fb", "/opt/firebird/bin/isql"});
      if (ClientProgram.empty()) GTEST_SKIP() << "Firebird's isql (package firebird3.0-utils) is not installed";
    }
  }
  void TearDown() override {
    Memory.reset();
    Client.reset();
    TTmEngineTest::TearDown();
  }

  // A new memory on Db, logged in, errors collected; and the client on its database.
  TDatabaseTranslationMemory& NewMemory(uint8_t Options) {
    Memory = CreateTranslationMemory("en", Db, true, Options);
    Memory->SetOnError([this](TTmTranslationMemory&, const WideString& Message) { Errors.push_back(Message); });
    EXPECT_TRUE(Memory->Login(u"quillory", u"parnovedik"));
    const std::string Name = WideToUtf8(Db.GetDatabaseName());
    switch (GetParam().Engine) {
      case tmtest::teSqlite:
        Client = std::make_unique<TSqliteClient>(fs::path(Name) / "database.sqlite",
                                                 Peer({"python3", "-c", "import sqlite3; print('ok')"}) == "ok\n");
        break;
      case tmtest::teFirebird: Client = std::make_unique<TFirebirdClient>(Folder, ClientProgram, Name); break;
      case tmtest::teOdbcMariaDb: {
        // The connection string names the database.
        static const std::regex Pattern("DATABASE=([A-Za-z0-9_]+)");
        std::smatch Match;
        std::regex_search(Name, Match, Pattern);
        Client = std::make_unique<TMariaDbClient>(Folder, ClientProgram, Match[1].str());
        break;
      }
      default: Client = std::make_unique<TMariaDbClient>(Folder, ClientProgram, Name);
    }
    return dynamic_cast<TDatabaseTranslationMemory&>(*Memory);
  }

  // The translations the program finds of Text into Language: "source => translation".
  std::multiset<std::string> Find(const WideString& Text, const AnsiString& Language, double MinMatch) {
    std::multiset<std::string> Found;
    Memory->FindTranslations(
        Text, Language, fmtPercentage, MinMatch, 0,
        [&](TTmTranslationMemory&, const TTmSegmentObject& Source, const TTmSegmentObject& Translation, double) {
          Found.insert(WideToUtf8(Source.GetText()) + " => " + WideToUtf8(Translation.GetText()));
          return true;
        },
        false, false);
    return Found;
  }

  // Every column of every segment row.
  std::string Segments() {
    return "SELECT " + Client->IntOf("ID") + "," + Client->IntOf("NODE") + "," + Client->IntOf("NATIVE") + "," +
           Client->IntOf("LANGID") + "," + Client->IntOf("STATUS") + "," + Client->IntOf("STEMID") + "," +
           Client->IntOf("LOCKID") + "," + Client->IntOf("EDITORID") + "," + Client->IntOf("MAPPED") + "," +
           Client->IntOf("HASHVALUE") + "," + Client->TextOf("HOTKEY") + "," + Client->TextOf("DATA") + "," +
           Client->TextOf("DATA_L") + " FROM QLSEGMENT";
  }

  void SweepTexts(uint8_t Options);

  std::string ClientProgram;
  IQlTranslationMemory Memory;
  std::unique_ptr<TEngineClient> Client;
  std::vector<WideString> Errors;
};

INSTANTIATE_TEST_SUITE_P(Engines, TmEngineClients, ::testing::ValuesIn(tmtest::TmEngineRows),
                         [](const auto& Info) { return std::string(Info.param.Name); });

enum { cId, cNode, cNative, cLang, cStatus, cStem, cLock, cEditor, cMapped, cHash, cHotkey, cData, cLong };

// An empty short or long column may read NULL or empty: both mean "no text" to every reader.
bool NoText(const std::string& Value) { return Value == "NULL" || Value.empty(); }

// Without the fuzzy tables and with them, each memory on a new database.
TEST_P(TmEngineClients, TextsTheProgramStoresReadByTheClientAsTheSchemaSays) {
  for (const uint8_t Options : {uint8_t(0), uint8_t(tmoFuzzy)}) {
    SCOPED_TRACE(Options ? "fuzzy" : "plain");
    if (Options) {
      Memory.reset();
      Client.reset();
      Db.Disconnect();
      tmtest::ConnectEngine(Db, GetParam().Engine, Folder);
    }
    SweepTexts(Options);
    if (HasFatalFailure()) return;
  }
}

void TmEngineClients::SweepTexts(uint8_t Options) {
  TDatabaseTranslationMemory& M = NewMemory(Options);
  ASSERT_FALSE(HasFailure());
  // Found without the fuzzy tables by the splitter alone.
  if (!Options) M.PrepareSegmenter("en");
  const TEngineTraits Traits = TraitsOf(GetParam().Engine);
  const int Limit = M.GetMaxDataLength();
  EXPECT_EQ(Limit, 200);
  auto Doc = M.AddDocument(u"sweep.qpr", "en", u"");
  ASSERT_TRUE(Doc);
  const std::vector<TTextRow> Rows = TextRows();
  std::map<std::string, const TTextRow*> ByStored;
  size_t LongStems = 0;
  for (size_t I = 0; I < Rows.size(); ++I) {
    const TTextRow& Row = Rows[I];
    SCOPED_TRACE(Row.Name);
    Errors.clear();
    // Every status in turn.
    const uint8_t Status = static_cast<uint8_t>(I % 4);
    const bool Added = M.AddTranslation(Row.Text, Row.Text, -1, Status, "de", Doc.get());
    if (!Fits(Traits, Row)) {
      // Refused whole, with the reason, never cut short.
      EXPECT_FALSE(Added);
      EXPECT_FALSE(Errors.empty());
      continue;
    }
    // A fuzzy memory refuses a text whose stem sequence is longer than the stem column (which
    // needs a text longer than that), saying so; many different words make one.
    if (Options && (!Added || Row.Name == "ManyWords")) {
      EXPECT_FALSE(Added);
      ASSERT_EQ(Errors.size(), 1u);
      EXPECT_EQ(WideToUtf8(Errors[0]).rfind("The following segment has a too long stem", 0), 0u) << WideToUtf8(Errors[0]);
      EXPECT_GT(CodePoints(StoredUtf8(Row)), 200u);
      ++LongStems;
      continue;
    }
    EXPECT_TRUE(Added) << (Errors.empty() ? "" : WideToUtf8(Errors[0]));
    ByStored[Hex(StoredUtf8(Row))] = &Row;
  }
  // The same source again: once more into German (known), once into French (a second translation
  // on the same node).
  const TTextRow& Twice = Rows[1];
  const int64_t KnownBefore = M.GetKnownPairCount();
  EXPECT_TRUE(M.AddTranslation(Twice.Text, Twice.Text, -1, tmsReady, "de", Doc.get()));
  EXPECT_EQ(M.GetKnownPairCount(), KnownBefore + 1);
  EXPECT_TRUE(M.AddTranslation(Twice.Text, u"Salutations d'Ærøskøbing", -1, tmsQA, "fr", Doc.get()));
  // Regional languages and scripts: one more translation of the same source each.
  const char* const Regional[] = {"de_AT", "pt_BR", "zh_CN", "zh_TW", "ar_SA", "en_GB"};
  for (const char* Code : Regional)
    EXPECT_TRUE(M.AddTranslation(Twice.Text, Utf8ToWide(std::string("in ") + Code), -1, tmsReady, Code, Doc.get()));
  // A text the column cannot carry as it stands is found again as stored, not stored twice.
  const TTextRow& Lone = *std::find_if(Rows.begin(), Rows.end(), [](const TTextRow& R) { return R.Name == "LoneSurrogates"; });
  const int64_t Known = M.GetKnownPairCount();
  EXPECT_TRUE(M.AddTranslation(Lone.Text, Lone.Text, -1, tmsReady, "de", Doc.get()));
  EXPECT_EQ(M.GetKnownPairCount(), Known + 1);

  // Each language row as the schema gives it: "$" for an empty part, the script's code.
  const struct {
    const char* Code;
    const char* Stored;  // LANG, COUNTRY, SCRIPT, VARIANT
  } LanguageTable[] = {{"en", "en $ lat $"},    {"de", "de $ lat $"},    {"fr", "fr $ lat $"},
                       {"de_AT", "de AT lat $"}, {"pt_BR", "pt BR lat $"}, {"zh_CN", "zh CN sim $"},
                       {"zh_TW", "zh TW tra $"}, {"ar_SA", "ar SA ara $"}, {"en_GB", "en GB lat $"}};
  std::map<std::string, std::string> LanguageIds;  // by the stored form
  for (const auto& L :
       Client->Query("SELECT " + Client->IntOf("ID") + "," + Client->TextOf("LANG") + "," + Client->TextOf("COUNTRY") +
                     "," + Client->TextOf("SCRIPT") + "," + Client->TextOf("VARIANT") + " FROM QLLANGUAGE")) {
    ASSERT_EQ(L.size(), 5u) << L[0];
    std::string Stored;
    for (size_t I = 1; I < 5; ++I) Stored += (I > 1 ? " " : "") + HexToBytes(L[I]);
    EXPECT_TRUE(LanguageIds.emplace(Stored, L[0]).second) << Stored;
  }
  EXPECT_EQ(LanguageIds.size(), std::size(LanguageTable));
  for (const auto& L : LanguageTable) {
    EXPECT_EQ(LanguageIds.count(L.Stored), 1u) << L.Code;
    EXPECT_EQ(std::to_string(M.GetLanguageId(L.Code, false)), LanguageIds[L.Stored]) << L.Code;
  }
  const std::string EnId = LanguageIds["en $ lat $"], DeId = LanguageIds["de $ lat $"];
  const std::string User = Client->Query("SELECT " + Client->IntOf("ID") + " FROM QLUSER WHERE NAME=" +
                                         Client->Literal("quillory"))
                               .at(0)
                               .at(0);

  std::set<std::string> SegmentStems;
  if (Options)
    for (const auto& G : Client->Query("SELECT " + Client->IntOf("ID") + " FROM QLSEGMENTSTEM")) SegmentStems.insert(G[0]);
  size_t WithStems = 0;
  const TRows Stored = Client->Query(Segments());
  std::map<std::string, std::vector<std::string>> Natives;  // by node
  std::multimap<std::string, std::vector<std::string>> Translations;
  for (const auto& S : Stored) {
    ASSERT_EQ(S.size(), 13u) << S[0];
    if (S[cNative] == "1")
      Natives[S[cNode]] = S;
    else
      Translations.emplace(S[cNode], S);
  }
  size_t Seen = 0;
  for (const auto& [Node, N] : Natives) {
    const std::string Text = NoText(N[cData]) ? N[cLong] : N[cData];
    ASSERT_TRUE(ByStored.count(Text)) << "a native the table does not hold: " << Text.substr(0, 80);
    const TTextRow& Row = *ByStored[Text];
    SCOPED_TRACE(Row.Name);
    ++Seen;
    const std::string Utf8 = StoredUtf8(Row);
    const bool Short = static_cast<int>(Utf8.size()) < Limit;
    EXPECT_EQ(N[cId], Node);
    EXPECT_EQ(N[cLang], EnId);
    EXPECT_EQ(N[cStatus], "1");
    // A fuzzy memory's native points to its stem sequence, when it has one.
    if (N[cStem] != "NULL") {
      EXPECT_TRUE(Options != 0) << N[cStem];
      EXPECT_EQ(SegmentStems.count(N[cStem]), 1u) << N[cStem];
      ++WithStems;
    }
    EXPECT_EQ(N[cLock], "NULL");
    EXPECT_EQ(N[cEditor], User);
    EXPECT_EQ(N[cMapped], "0");
    EXPECT_EQ(N[cHotkey].empty() || N[cHotkey] == "NULL" || N[cHotkey] == "0000" ? std::string() : N[cHotkey],
              Hex(Row.Hotkey));
    if (Short) {
      EXPECT_EQ(N[cData], Hex(Utf8));
      EXPECT_TRUE(NoText(N[cLong])) << N[cLong].substr(0, 80);
      EXPECT_EQ(N[cHash], "0");
    } else {
      EXPECT_TRUE(NoText(N[cData])) << N[cData].substr(0, 80);
      EXPECT_EQ(N[cLong].size(), 2 * Utf8.size());
      EXPECT_TRUE(N[cLong] == Hex(Utf8)) << "the long text differs";
      EXPECT_EQ(N[cHash], std::to_string(SegmentHash(Utf8ToWide(Utf8))));
    }
    // Its translations: German with the text as stored, French for the text stored twice.
    const auto [From, To] = Translations.equal_range(Node);
    std::map<std::string, std::string> ByLanguage;
    for (auto T = From; T != To; ++T) {
      const auto& R = T->second;
      EXPECT_TRUE(ByLanguage.emplace(R[cLang], R[cStatus]).second) << "a translation stored twice";
      if (R[cLang] != DeId) continue;
      EXPECT_EQ(R[cHotkey], N[cHotkey]);
      EXPECT_EQ(R[cData], N[cData]);
      EXPECT_TRUE(R[cLong] == N[cLong]);
      EXPECT_EQ(R[cHash], N[cHash]);
      EXPECT_EQ(R[cStem], "NULL");
      EXPECT_EQ(R[cEditor], User);
    }
    const size_t Index = static_cast<size_t>(&Row - Rows.data());
    EXPECT_EQ(ByLanguage[DeId], std::to_string(Index % 4));
    EXPECT_EQ(ByLanguage.size(), &Row == &Twice ? 2u + std::size(Regional) : 1u);
  }
  EXPECT_GT(ByStored.size(), 20u);
  EXPECT_EQ(Seen, ByStored.size());
  EXPECT_EQ(Stored.size(), 2 * ByStored.size() + 1 + std::size(Regional));
  if (Options) {
    EXPECT_GE(WithStems, 10u);
    EXPECT_GT(LongStems, 0u);
  }
  // Each segment linked once to the document that brought it; every change time a date and time.
  EXPECT_EQ(Client->Query("SELECT COUNT(*) FROM QLSEGMENTLINK").at(0).at(0), std::to_string(Stored.size()));
  static const std::regex DateTime(R"(\d{4}-\d\d-\d\d( \d\d:\d\d:\d\d(\.\d+)?)?)");
  for (const auto& C : Client->Query("SELECT CHANGED FROM QLSEGMENT")) {
    EXPECT_TRUE(std::regex_match(C.at(0), DateTime)) << C[0];
    EXPECT_EQ(C[0].size() == 10, GetParam().Engine == tmtest::teMariaDb) << C[0];
  }

  if (Client->HasSecondReader()) {
    // Python's module reads every stored byte the tool reads.
    const TRows Second = Client->SecondQuery(
        "ID,NODE,NATIVE,LANGID,STATUS,STEMID,LOCKID,EDITORID,MAPPED,HASHVALUE,HOTKEY,DATA,DATA_L", "QLSEGMENT");
    EXPECT_TRUE(Second == Stored) << "Python's sqlite3 reads other rows";
  } else if (GetParam().Engine == tmtest::teSqlite) {
    std::cout << "Python's sqlite3 is not here: the sqlite3 tool reads alone\n";
  }
  // Every stored text comes back through the program too.
  for (const auto& [Text, Row] : ByStored) {
    SCOPED_TRACE(Row->Name);
    const std::string Utf8 = StoredUtf8(*Row);
    const std::string WithHotkey = ShownUtf8(*Row);
    const auto Found = Find(Row->Text, "de", 1.0);
    ASSERT_EQ(Found.size(), 1u);
    EXPECT_TRUE(*Found.begin() == WithHotkey + " => " + WithHotkey) << Found.begin()->substr(0, 200);
  }
}

TEST_P(TmEngineClients, RowsTheClientStoresFoundByTheProgram) {
  TDatabaseTranslationMemory& M = NewMemory(tmoFuzzy);
  ASSERT_FALSE(HasFailure());
  const TEngineTraits Traits = TraitsOf(GetParam().Engine);
  // A native the program stores (with its stems), to which the client adds French translations.
  ASSERT_TRUE(M.AddTranslation(u"The file was saved", u"Die Datei wurde gespeichert", -1, tmsReady, "de", nullptr));
  const int En = M.GetLanguageId("en", false), De = M.GetLanguageId("de", false), Fr = M.GetLanguageId("fr", true);
  ASSERT_TRUE(En >= 0 && De >= 0 && Fr >= 0);
  const TRows Base =
      Client->Query("SELECT " + Client->IntOf("ID") + "," + Client->IntOf("EDITORID") + " FROM QLSEGMENT WHERE NATIVE=1");
  ASSERT_EQ(Base.size(), 1u);
  const std::string BaseNode = Base[0][0], User = Base[0][1];

  std::ostringstream Sql;
  std::multiset<std::string> FuzzyExpected;
  std::vector<const TTextRow*> Inserted;
  const std::vector<TTextRow> Rows = TextRows();
  int Id = 1000;
  auto Insert = [&](int Row, int Node, int Language, int Native, int Status, const std::string& Utf8,
                    const std::string& Hotkey) {
    const bool Short = Utf8.size() < 200;
    Sql << "INSERT INTO QLSEGMENT (ID,EDITORID,CHANGED,NODE,STEMID,LANGID,DATA,STATUS,HOTKEY,MAPPED,NATIVE,HASHVALUE,"
           "DATA_L) VALUES ("
        << Row << "," << User << "," << Client->DateLiteral() << "," << Node << ",NULL," << Language << ","
        << (Short ? Client->Literal(Utf8) : "NULL") << "," << Status << ","
        << (Hotkey.empty() ? "NULL" : Client->Literal(Hotkey)) << ",0," << Native << ","
        << (Short ? 0 : SegmentHash(Utf8ToWide(Utf8))) << "," << (Short ? "NULL" : Client->Literal(Utf8)) << ");\n";
  };
  for (const TTextRow& Row : Rows) {
    if (!Fits(Traits, Row)) continue;
    const std::string Utf8 = StoredUtf8(Row);
    // A native with its German translation, each its own row, as other clients store them.
    const int Native = Id++;
    Insert(Native, Native, En, 1, 1, Utf8, Row.Hotkey.empty() ? "" : Row.Hotkey);
    Insert(Id++, Native, De, 0, 3, Utf8, Row.Hotkey);
    // And the text as a French translation of the program's native.
    Insert(Id++, std::stoi(BaseNode), Fr, 0, 2, Utf8, Row.Hotkey);
    Inserted.push_back(&Row);
    const std::string WithHotkey = ShownUtf8(Row);
    FuzzyExpected.insert("The file was saved => " + WithHotkey);
  }
  const std::string Complaints = Client->Exec(Sql.str());
  ASSERT_TRUE(!HasError(Complaints)) << Complaints.substr(0, 2000);
  ASSERT_EQ(Client->Query("SELECT COUNT(*) FROM QLSEGMENT").at(0).at(0), std::to_string(1 + 3 * Inserted.size() + 1));

  for (const TTextRow* Row : Inserted) {
    SCOPED_TRACE(Row->Name);
    const std::string WithHotkey = ShownUtf8(*Row);
    const auto Found = Find(Row->Text, "de", 1.0);
    ASSERT_EQ(Found.size(), 1u);
    EXPECT_TRUE(*Found.begin() == WithHotkey + " => " + WithHotkey) << Found.begin()->substr(0, 200);
  }
  // Fuzzily, a near text finds the program's native with every French row the client stored.
  const auto Fuzzy = Find(u"The file were saved", "fr", 0.5);
  EXPECT_EQ(Fuzzy.size(), FuzzyExpected.size());
  EXPECT_TRUE(Fuzzy == FuzzyExpected);
  EXPECT_TRUE(Errors.empty()) << WideToUtf8(Errors[0]);
}

// The declared types of the columns that hold texts, numbers and times, as the client names them.
TEST_P(TmEngineClients, ColumnsDocumentsAndUsersAsTheClientSeesThem) {
  // Multi-user: a log-in checks the user's password; fuzzy: the stop words have their table.
  TDatabaseTranslationMemory& M = NewMemory(tmoMultiUser | tmoFuzzy);
  ASSERT_FALSE(HasFailure());
  const struct {
    const char* Table;
    const char* Column;
    const char* Types[4];  // Embedded, MariaDb, OdbcMariaDb, Firebird (type/sub-type/characters)
  } Columns[] = {
      {"QLSEGMENT", "DATA", {"VARCHAR(200)", "varchar(200)", "varchar(200)", "37/0/200"}},
      {"QLSEGMENT", "DATA_L", {"VARCHAR(1024)", "blob", "text", "37/0/1024"}},
      {"QLSEGMENT", "HOTKEY", {"VARCHAR(2)", "varchar(2)", "varchar(2)", "37/0/2"}},
      {"QLSEGMENT", "HASHVALUE", {"INTEGER", "int(11)", "int(11)", "8/0/NULL"}},
      {"QLSEGMENT", "CHANGED", {"TIMESTAMP", "date", "datetime", "35/NULL/NULL"}},
      {"QLDOCUMENT", "NAME", {"VARCHAR(100)", "varchar(100)", "varchar(100)", "37/0/100"}},
      {"QLDOCUMENT", "DESCR", {"VARCHAR(200)", "varchar(200)", "varchar(200)", "37/0/200"}},
      {"QLUSER", "PASS2", {"VARCHAR(200)", "varchar(200)", "varchar(200)", "37/0/200"}},
      {"QLLANGUAGE", "VARIANT", {"VARCHAR(30)", "varchar(30)", "varchar(30)", "37/0/30"}},
  };
  const size_t Engine = static_cast<size_t>(GetParam().Engine);
  for (const auto& C : Columns) EXPECT_EQ(Client->ColumnType(C.Table, C.Column), C.Types[Engine]) << C.Table << "." << C.Column;
  // The information rows and the default user; a shared server memory keeps the password in the
  // enciphered form every client reads (the embedded file, which only this program reads, a hash).
  std::map<std::string, std::string> Information;
  for (const auto& R : Client->Query("SELECT " + Client->TextOf("NAME") + "," + Client->TextOf("DATA") + " FROM QLINFORMATION"))
    Information[HexToBytes(R.at(0))] = HexToBytes(R.at(1));
  EXPECT_EQ(Information, (std::map<std::string, std::string>{{"OPTIONS", "3"}, {"VERSION", "589827"}}));
  const TRows Default = Client->Query("SELECT " + Client->TextOf("FULLNAME") + "," + Client->TextOf("PASS2") + "," +
                                      Client->IntOf("ACTIVESTAT") + "," + Client->IntOf("POLICY") +
                                      " FROM QLUSER WHERE NAME=" + Client->Literal("quillory"));
  ASSERT_EQ(Default.size(), 1u);
  ASSERT_EQ(Default[0].size(), 4u);
  EXPECT_EQ(HexToBytes(Default[0][0]), "Default User");
  EXPECT_EQ(Default[0][2] + " " + Default[0][3], "1 255");
  if (GetParam().Engine == tmtest::teSqlite)
    EXPECT_EQ(HexToBytes(Default[0][1]).rfind("$pbkdf2-sha256$", 0), 0u);
  else
    EXPECT_EQ(HexToBytes(Default[0][1]), EncipherString("parnovedik", "quillory", 48, true));

  // Documents: names and descriptions of every script, up to their columns' lengths.
  const WideString Documents[][2] = {{u"plain.qpr", u""},
                                     {u"Übersetzung «Ærø».qpr", u"Beschreibung mit Umlauten"},
                                     {u"文件 日本語.qpr", u"説明 한국어 \U0001F600"},
                                     {u"O'Brien \"quoted\" C:\\dir\\100% _x_.qpr", u"line one\r\nline two"},
                                     {Filled(100, u"N", u"文件"), Filled(200, u"D", u"éü")}};
  for (const auto& D : Documents) {
    Errors.clear();
    EXPECT_TRUE(M.AddDocument(D[0], "en", D[1])) << WideToUtf8(D[0]) << (Errors.empty() ? "" : WideToUtf8(Errors[0]));
  }
  const TRows Stored =
      Client->Query("SELECT " + Client->TextOf("NAME") + "," + Client->TextOf("DESCR") + "," + "CREATED" +
                    " FROM QLDOCUMENT");
  std::map<std::string, std::string> ByName;
  for (const auto& R : Stored) {
    ASSERT_EQ(R.size(), 3u) << R[0];
    ByName[R[0]] = R[1];
    // A date and time as the client shows it; MariaDB's DATE column keeps the day only.
    static const std::regex DateTime(R"(\d{4}-\d\d-\d\d( \d\d:\d\d:\d\d(\.\d+)?)?)");
    EXPECT_TRUE(std::regex_match(R[2], DateTime)) << R[2];
    EXPECT_EQ(R[2].size() == 10, GetParam().Engine == tmtest::teMariaDb) << R[2];
  }
  for (const auto& D : Documents) {
    const std::string Name = Hex(WideToUtf8(D[0]));
    ASSERT_EQ(ByName.count(Name), 1u) << WideToUtf8(D[0]);
    if (D[1].empty())
      EXPECT_TRUE(NoText(ByName[Name])) << ByName[Name];
    else
      EXPECT_EQ(ByName[Name], Hex(WideToUtf8(D[1])));
  }
  // Stop words with their counts, up to the column's 100 characters; a longer one is refused
  // whole or kept whole, never cut.
  const struct {
    const char* Language;
    WideString Word;
    int Count;
  } StopWords[] = {{"de", u"der", 0},
                   {"de", u"über", 1},
                   {"ja", u"日本語", 7},
                   {"fr", u"l'", 2147483647},
                   {"en", u"a\\b%_\"", -1},
                   {"en", Filled(100, u"w", u"文x"), 3}};
  for (const auto& W : StopWords) M.AddStopWord(W.Language, W.Word, W.Count);
  const WideString TooLong = Filled(101, u"t", u"long");
  try {
    M.AddStopWord("en", TooLong, 1);
  } catch (const Exception&) {
  }
  std::map<std::string, std::string> Words;
  for (const auto& R : Client->Query("SELECT " + Client->TextOf("DATA") + "," + Client->IntOf("REF") + "," +
                                     Client->IntOf("LANGID") + " FROM QLBLOCKWORD")) {
    ASSERT_EQ(R.size(), 3u) << R[0];
    Words[R[0]] = R[1] + " " + R[2];
  }
  for (const auto& W : StopWords)
    EXPECT_EQ(Words[Hex(WideToUtf8(W.Word))], std::to_string(W.Count) + " " + std::to_string(M.GetLanguageId(W.Language, false)))
        << W.Language << " " << WideToUtf8(W.Word);
  const size_t Kept = Words.count(Hex(WideToUtf8(TooLong)));
  EXPECT_EQ(Words.size(), std::size(StopWords) + Kept) << "a stop word was cut";

  // Users as other clients store them: the UTF-8 password padded to 48 bytes, enciphered with the
  // name, in upper-case hexadecimal; the program logs them in. (The key is the name in the Ansi
  // code page, so the names here keep to ASCII; their full names do not.)
  const WideString Users[][2] = {{u"juergen", u"Geheimnis ßöä"},
                                 {u"zhang.wei", u"密码 \U0001F511"},
                                 {u"o'brien", u"it's \"secret\" \\ % _"},
                                 {Filled(100, u"u", u"xyz"), Filled(60, u"p", u"0123")}};
  std::ostringstream Sql;
  int Id = 100;
  for (const auto& U : Users) {
    const std::string Name = WideToUtf8(U[0]);
    Sql << "INSERT INTO QLUSER (ID,NAME,FULLNAME,PASS2,ACTIVESTAT,POLICY) VALUES (" << Id++ << ","
        << Client->Literal(Name) << "," << Client->Literal("Vollständig 张伟 " + Name.substr(0, 20)) << ","
        << Client->Literal(EncipherString(WideToUtf8(U[1]), Name, 48, true)) << ",1,255);\n";
  }
  const std::string Complaints = Client->Exec(Sql.str());
  ASSERT_TRUE(!HasError(Complaints)) << Complaints.substr(0, 2000);
  // A new connection, which sees what the client committed.
  Memory.reset();
  Db.Disconnect();
  for (const auto& U : Users) {
    SCOPED_TRACE(WideToUtf8(U[0]));
    for (const bool Right : {true, false}) {
      Memory.reset();
      Memory = CreateTranslationMemory("en", Db, false, tmoMultiUser | tmoFuzzy);
      Errors.clear();
      Memory->SetOnError([this](TTmTranslationMemory&, const WideString& Message) { Errors.push_back(Message); });
      EXPECT_EQ(Memory->Login(U[0], Right ? U[1] : U[1] + u"x"), Right);
      EXPECT_EQ(Errors.empty(), Right) << (Errors.empty() ? std::string() : WideToUtf8(Errors[0]));
      if (Right) {
        EXPECT_EQ(Memory->GetUserName(), U[0]);
      }
    }
  }
}

// Texts bound as statement parameters through the ODBC engine reach MariaDB as their UTF-8 bytes,
// whatever the width of their characters, fresh statements and kept ones alike.
TEST_P(TmEngineClients, OdbcParametersReachTheServerAsTheirBytes) {
  if (GetParam().Engine != tmtest::teOdbcMariaDb) GTEST_SKIP() << "a case of the ODBC engine on MariaDB";
  NewMemory(0);
  ASSERT_FALSE(HasFailure());
  dbtest::TMariaDbTestServer& Server = dbtest::TMariaDbTestServer::Instance();
  auto Engine =
      OpenOdbcEngine(WideToUtf8(Db.GetDatabaseName()) + ";UID=" + Server.User + ";PWD=" + Server.Password);
  Engine->ExecDirect("CREATE TABLE PROBE (K INTEGER, A VARCHAR(200), B TEXT)");
  auto Kept = Engine->Prepare("INSERT INTO PROBE (K, A, B) VALUES (?, ?, ?)");
  std::map<std::string, std::string> Expected;
  int Key = 0;
  for (const WideString Pattern : {u"名前を付けて保存", u"äöüßéèêë", u"abcdefgh", u"\U0001F600\U0001F680"}) {
    for (size_t N = 1; N <= 24; ++N) {
      const WideString Text = Filled(N, {}, Pattern);
      for (const bool Fresh : {true, false}) {
        auto Own = Fresh ? Engine->Prepare("INSERT INTO PROBE (K, A, B) VALUES (?, ?, ?)") : nullptr;
        TQlSqlStatement& Statement = Fresh ? *Own : *Kept;
        Statement.Bind(0, TQlVariant(++Key));
        Statement.Bind(1, TQlVariant(Text));
        Statement.Bind(2, TQlVariant(Text + Text));
        Statement.Execute();
        Expected[std::to_string(Key)] = Hex(WideToUtf8(Text)) + " " + Hex(WideToUtf8(Text + Text));
      }
    }
  }
  Kept.reset();
  Engine.reset();
  std::map<std::string, std::string> Stored;
  for (const auto& R : Client->Query("SELECT K, HEX(A), HEX(B) FROM PROBE")) Stored[R.at(0)] = R.at(1) + " " + R.at(2);
  EXPECT_EQ(Stored.size(), Expected.size());
  for (const auto& [K, Bytes] : Expected) EXPECT_EQ(Stored[K], Bytes) << "row " << K;
}

}  // namespace
}  // namespace ql
