// The sweep of the table formats, made by the peers themselves: Python's dbf module writes dBase
// III, Clipper, FoxPro and Visual FoxPro tables of every field type it has and of every code page
// it knows, Perl's XBase dBase IV tables with their memos, pxlib Paradox tables of versions 4, 5
// and 7 of every field type. Every cell is read here and compared with the peer's own reading; a
// translation is written back into every table, and a Build of a database target into one table
// of each kind, and the peers read the tables again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include <unistd.h>

#include "db_target_test_support.h"
#include "dnjd_test_support.h"
#include "document/scan_build.h"
#include "tm/database/ql_dataset.h"
#include "tm/database/table_folder_engine.h"
#include "tm/database/tests/local_table_peers.h"

namespace ql::dnjdtest {
namespace {

using TCells = std::map<std::string, std::string>;  // "TABLE|record|FIELD" -> value

// A number's text in one form ("1.50", "15e-1", "+1.5" -> "1.5"; "-0" -> "0"), as both sides
// write numbers their own way.
std::string CanonicalNumber(const std::string& Text) {
  size_t I = 0;
  bool Negative = false;
  if (I < Text.size() && (Text[I] == '-' || Text[I] == '+')) Negative = Text[I++] == '-';
  std::string Digits;
  long Point = -1, Exponent = 0;
  for (; I < Text.size(); ++I) {
    const char C = Text[I];
    if (C >= '0' && C <= '9') Digits += C;
    else if (C == '.' && Point < 0) Point = static_cast<long>(Digits.size());
    else if (C == 'e' || C == 'E') {
      Exponent = std::strtol(Text.c_str() + I + 1, nullptr, 10);
      break;
    } else return "?" + Text;
  }
  if (Digits.empty()) return "?" + Text;
  if (Point < 0) Point = static_cast<long>(Digits.size());
  Point += Exponent;
  // Digits with the point at Point: leading and trailing zeros go.
  while (!Digits.empty() && Digits.front() == '0') Digits.erase(0, 1), --Point;
  while (!Digits.empty() && Digits.back() == '0') Digits.pop_back();
  if (Digits.empty()) return "0";
  std::string Out;
  if (Point <= 0) Out = "0." + std::string(static_cast<size_t>(-Point), '0') + Digits;
  else if (Point >= static_cast<long>(Digits.size())) Out = Digits + std::string(static_cast<size_t>(Point) - Digits.size(), '0');
  else Out = Digits.substr(0, static_cast<size_t>(Point)) + "." + Digits.substr(static_cast<size_t>(Point));
  return (Negative ? "-" : "") + Out;
}

std::string Canonical(const std::string& Value) {
  return Value.rfind("n:", 0) == 0 ? "n:" + CanonicalNumber(Value.substr(2)) : Value;
}

std::string Hex(const std::string& Bytes) {
  static const char* Digits = "0123456789abcdef";
  std::string Out;
  for (unsigned char C : Bytes) Out += std::string{Digits[C >> 4], Digits[C & 15]};
  return Out;
}

// The shortest text of a double that reads back the same.
std::string ShortestDouble(double Value) {
  char Text[64];
  for (int Digits = 1; Digits <= 17; ++Digits) {
    snprintf(Text, sizeof Text, "%.*g", Digits, Value);
    if (strtod(Text, nullptr) == Value) break;
  }
  return Text;
}

// A cell as the peers print it, from what a statement of ours gives.
std::string CellOf(const TQlVariant& V, TFieldType Type) {
  if (V.IsNull()) return "-";
  if (V.IsBytes()) {
    const std::string& Data = std::get<TQlBytes>(V.Value()).Data;
    return Data.empty() ? "-" : "x:" + Hex(Data);
  }
  if (V.IsInteger()) return Type == ftBoolean ? "l:" + std::to_string(V.AsInteger() ? 1 : 0) : "n:" + std::to_string(V.AsInteger());
  if (V.IsFloat()) return "n:" + ShortestDouble(V.AsFloat());
  std::string Text = V.AsString();
  switch (Type) {
    case ftDate: return "d:" + Text;
    case ftTime: return "h:" + Text;
    case ftDateTime: return "s:" + Text;
    case ftFMTBcd:
    case ftFloat:
    case ftInteger:
    case ftLargeint:
    case ftSmallint: return "n:" + Text;
    default: break;
  }
  if (Text.empty()) return "-";
  std::string Escaped;
  for (char C : Text) Escaped += C == '\\' ? std::string("\\\\") : C == '\n' ? std::string("\\n") : std::string(1, C);
  return "t:" + Escaped;
}

// Every cell of the tables as a connection to their folder reads them.
void AddOurCells(TCells& Cells, const fs::path& Folder, TQlTableFormat Format, const std::vector<std::string>& Tables) {
  auto Engine = OpenTableFolderEngine(Folder.string(), Format, "");
  for (const std::string& Table : Tables) {
    auto S = Engine->Prepare("SELECT rowid, * FROM " + Engine->QuoteName(Table) + " ORDER BY rowid");
    S->Execute();
    std::vector<TQlVariant> Row;
    while (S->Fetch(Row))
      for (size_t C = 1; C < Row.size(); ++C)
        Cells[Table + "|" + std::to_string(Row[0].AsInteger()) + "|" + S->Columns()[C].Name] =
            Canonical(CellOf(Row[C], S->Columns()[C].DataType));
  }
}
TCells OurCells(const fs::path& Folder, TQlTableFormat Format, const std::vector<std::string>& Tables) {
  TCells Cells;
  AddOurCells(Cells, Folder, Format, Tables);
  return Cells;
}

// A peer's lines "TABLE|record|FIELD=value" (Prefix: "TABLE|" when the peer names no table).
void AddPeerCells(TCells& Cells, const std::string& Output, const std::string& Prefix = {}) {
  std::istringstream In(Output);
  for (std::string Line; std::getline(In, Line);) {
    const size_t Equals = Line.find('=');
    if (Equals == std::string::npos) {
      Cells["?" + Line] = "unreadable line";
      continue;
    }
    Cells[Prefix + Line.substr(0, Equals)] = Canonical(Line.substr(Equals + 1));
  }
}

struct TDifference {
  std::string Cell, Ours, Peer;
};
// The cells of A and B that differ (one missing on a side is "missing").
std::vector<TDifference> Differences(const TCells& Ours, const TCells& Peer, size_t& Compared) {
  std::vector<TDifference> List;
  std::set<std::string> Keys;
  for (const auto& [K, V] : Ours) Keys.insert(K);
  for (const auto& [K, V] : Peer) Keys.insert(K);
  for (const std::string& K : Keys) {
    ++Compared;
    auto A = Ours.find(K), B = Peer.find(K);
    const std::string X = A == Ours.end() ? "missing" : A->second, Y = B == Peer.end() ? "missing" : B->second;
    if (X != Y) List.push_back({K, X, Y});
  }
  return List;
}

// Where two values part, with a little of each from there (whole characters of UTF-8).
std::string Parting(const std::string& A, const std::string& B) {
  size_t At = 0;
  while (At < A.size() && At < B.size() && A[At] == B[At]) ++At;
  while (At > 0 && (static_cast<unsigned char>(A[At]) & 0xC0) == 0x80) --At;
  auto Piece = [&](const std::string& S) {
    size_t End = std::min(S.size(), At + 24);
    while (End < S.size() && (static_cast<unsigned char>(S[End]) & 0xC0) == 0x80) ++End;
    return S.substr(At, End - At);
  };
  return "at byte " + std::to_string(At) + ": ours \"" + Piece(A) + "\", the peer's \"" + Piece(B) + "\"";
}

std::string Describe(const std::vector<TDifference>& List, size_t Max = 20) {
  std::string Text;
  for (size_t I = 0; I < List.size() && I < Max; ++I)
    Text += List[I].Cell + " " + Parting(List[I].Ours, List[I].Peer) + "\n";
  if (List.size() > Max) Text += "... " + std::to_string(List.size() - Max) + " more\n";
  return Text;
}

// The first Count characters of a text in UTF-8.
std::string FirstCharacters(const std::string& Text, size_t Count) {
  size_t End = 0;
  for (size_t N = 0; End < Text.size() && N < Count; ++N)
    for (++End; End < Text.size() && (static_cast<unsigned char>(Text[End]) & 0xC0) == 0x80;) ++End;
  return Text.substr(0, End);
}

struct TManifestRow {
  std::string Folder;  // of the sweep's folder
  std::string Table, Type;
  int Ldid = 0;
  std::string Name, Memo;  // the translations written back
};
std::vector<TManifestRow> ReadManifest(const fs::path& File) {
  std::vector<TManifestRow> Rows;
  std::ifstream In(File);
  for (std::string Line; std::getline(In, Line);) {
    std::vector<std::string> Parts;
    for (size_t Start = 0;;) {
      const size_t Tab = Line.find('\t', Start);
      Parts.push_back(Line.substr(Start, Tab == std::string::npos ? std::string::npos : Tab - Start));
      if (Tab == std::string::npos) break;
      Start = Tab + 1;
    }
    if (Parts.size() == 6) Rows.push_back({Parts[0], Parts[1], Parts[2], std::atoi(Parts[3].c_str()), Parts[4], Parts[5]});
  }
  return Rows;
}

// The figures the sweep reports.
struct TFigures {
  size_t Tables = 0, Cells = 0, Differences = 0, WrittenBack = 0, Builds = 0;
  std::map<std::string, size_t> CellsOf;  // by comparison: reading, written back, read again, built
  std::string Text(const char* Peers) const {
    std::string Out = std::to_string(Tables) + " tables, " + std::to_string(Cells) + " cells compared (";
    for (const auto& [What, N] : CellsOf) Out += (Out.back() == '(' ? "" : ", ") + What + " " + std::to_string(N);
    return Out + "), " + std::to_string(Differences) + " differences, " + std::to_string(WrittenBack) +
           " tables written back, " + std::to_string(Builds) + " Builds read back by " + Peers;
  }
};

class DbTableSweepTest : public DnjdTest {
 protected:
  // The sweep's tables are written a few hundred times, each write flushed to its disk: in memory
  // (a tmpfs) where there is one, so that the sweep takes seconds on a busy disk too.
  void SetUp() override {
    DnjdTest::SetUp();
    std::error_code E;
    Space = Folder;
    if (fs::is_directory("/dev/shm", E) && ::access("/dev/shm", W_OK) == 0) {
      Space = fs::path("/dev/shm") / ("ql_table_sweep_" + std::to_string(::getpid()) + "_" +
                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
      fs::remove_all(Space, E);
      if (!fs::create_directories(Space, E)) Space = Folder;
    }
  }
  void TearDown() override {
    std::error_code E;
    if (Space != Folder) fs::remove_all(Space, E);
    DnjdTest::TearDown();
  }
  fs::path Space;  // where the tables are made

  std::string Peer(const std::vector<std::string>& Args) {
    int Status = 0;
    std::string Out = dbtest::RunPeer(Args, Status);
    EXPECT_EQ(Status, 0) << Out.substr(0, 2000);
    return Out;
  }
  static std::string Tool(const char* Name) { return (fs::path(QL_TABLE_SWEEP_TOOLS) / Name).string(); }

  // Compares a reading of ours with the peer's, counting into the figures; a difference fails.
  void Compare(const TCells& Ours, const TCells& Theirs, const std::string& What) {
    size_t Compared = 0;
    const std::vector<TDifference> List = Differences(Ours, Theirs, Compared);
    Figures.Cells += Compared;
    Figures.CellsOf[What] += Compared;
    Figures.Differences += List.size();
    EXPECT_TRUE(List.empty()) << What << ": " << List.size() << " of " << Compared << " cells differ\n" << Describe(List);
  }

  // Writes the translations into each table's NAME_DE and NOTE_DE of record 1, through a
  // connection of ours (a table whose write is refused: its message in Refusals); the tables of
  // every field type get a new record too, a copy of record 1 with the key 99 (but the pictures
  // and OLE objects, not written here): Copies has its record number.
  void WriteTranslations(const fs::path& Folder, TQlTableFormat Format, const std::vector<TManifestRow>& Rows,
                         std::map<std::string, std::string>& Refusals, std::map<std::string, int>& Copies) {
    auto Engine = OpenTableFolderEngine(Folder.string(), Format, "");
    for (const TManifestRow& Row : Rows) {
      const AnsiString Table = Engine->QuoteName(Row.Table);
      try {
        auto S = Engine->Prepare("UPDATE " + Table + " SET NAME_DE = ?, NOTE_DE = ? WHERE rowid = 1");
        S->Bind(0, TQlVariant(Utf8ToWide(Row.Name)));
        S->Bind(1, TQlVariant(Utf8ToWide(Row.Memo)));
        S->Execute();
        ++Figures.WrittenBack;
      } catch (const Exception& E) {
        Refusals[Row.Table] = WideToUtf8(E.Message());
        continue;
      }
      if (Row.Table.rfind("CP_", 0) == 0 || Row.Table.rfind("LONG_", 0) == 0 || Refusals.count(Row.Table)) continue;
      AnsiString Columns;
      for (const TQlColumnInfo& C : Engine->TableColumns(Row.Table))
        if (C.Name != "ID" && C.Name != "PIC" && C.Name != "GEN") Columns += ", " + Engine->QuoteName(C.Name);
      // A dBase table appends its new record; a Paradox table keeps its records in key order.
      int Records = 0;
      for (auto S = Engine->Prepare("SELECT COUNT(*) FROM " + Table); S;) {
        S->Execute();
        std::vector<TQlVariant> Count;
        if (S->Fetch(Count)) Records = static_cast<int>(Count[0].AsInteger());
        break;
      }
      if (Format == TQlTableFormat::DBase) {
        const std::string Header = dbtest::FileBytes(Folder / (Row.Table + ".dbf")).substr(0, 8);
        Records = static_cast<unsigned char>(Header[4]) | static_cast<unsigned char>(Header[5]) << 8;
      }
      try {
        Engine->ExecDirect("INSERT INTO " + Table + " (ID" + Columns + ") SELECT 99" + Columns + " FROM " + Table +
                           " WHERE rowid = 1");
        Copies[Row.Table] = Records + 1;
      } catch (const Exception& E) {
        ADD_FAILURE() << Row.Table << ": the new record was not written: " << WideToUtf8(E.Message());
      }
    }
  }

  // What the peer must read after the translations went in: what it read before, the
  // translations in record 1 of the tables that were written, and the copies of record 1.
  static TCells Translated(TCells Cells, const std::vector<TManifestRow>& Rows,
                           const std::map<std::string, std::string>& Refusals, const std::map<std::string, int>& Copies) {
    for (const TManifestRow& Row : Rows) {
      if (Refusals.count(Row.Table)) continue;
      Cells[Row.Table + "|1|NAME_DE"] = "t:" + Row.Name;
      Cells[Row.Table + "|1|NOTE_DE"] = "t:" + Row.Memo;
    }
    for (const auto& [Table, Record] : Copies)
      for (const auto& [Cell, Value] : TCells(Cells))
        if (Cell.rfind(Table + "|1|", 0) == 0) {
          const std::string Field = Cell.substr(Table.size() + 3);
          Cells[Table + "|" + std::to_string(Record) + "|" + Field] =
              Field == "ID" ? "n:99" : Field == "PIC" || Field == "GEN" ? "-" : Value;
        }
    return Cells;
  }

  // Scans the table of Folder through a database target (NAME into NAME_DE, NOTE into NOTE_DE),
  // translates the rows of records 1 and 4 (Translation and the record's key, a text the table's
  // code page holds) and builds German; Expected gets what the Build writes (the translations,
  // the native texts in the other rows), and the log has no error.
  void Build(TQlDatabaseType Type, const fs::path& Folder, const std::string& Table, const std::string& Translation,
             TCells& Expected) {
    const char *KeyOf1 = "1", *KeyOf4 = "4";
    SCOPED_TRACE("Build of " + Table);
    Task->ClearLog();
    TQlDatabase Connection;
    Connection.CreateConnection(Type, {}, Utf8ToWide(Folder.string()), {}, {}, {}, {}, false);
    auto Document = NewDocument({"de"});
    auto* Spec = OneColumnTable(Table.c_str(), "NAME");
    auto* Note = QlCreate<TQlDatabaseField>().release();
    Note->Name = "NOTE";
    auto* German = QlCreate<TQlDatabaseField>().release();
    German->Name = "NOTE_DE";
    German->Lang = "de";
    Note->AddItem(std::unique_ptr<TQlDatabaseObject>(German));
    Spec->AddItem(std::unique_ptr<TQlDatabaseObject>(Note));
    TDatabaseTarget* Target = NewDatabaseTarget(*Document, Connection, {Spec});
    ScanAll(*Document);
    std::string Log;
    for (int I = 0; I < Task->Log().Count(); ++I) Log += WideToUtf8(Task->Log().GetString(I)) + "\n";
    ASSERT_TRUE(Errors().empty()) << Log;
    TNode* Node = Target->GetTableNode(Utf8ToWide(Table));
    for (const char* Field : {"NAME", "NOTE"})
      for (const char* Key : {KeyOf1, KeyOf4}) {
        TNode* Column = Node ? Node->FindNode(Utf8ToWide(Field), nullptr, false) : nullptr;
        TRow* Row = Column ? FindRow(*Column, Utf8ToWide(Key)) : nullptr;
        if (!Row) {
          ADD_FAILURE() << "no row " << Field << " " << Key << "\n" << Dump(*Target);
          Connection.Disconnect();
          return;
        }
        Translate(Row, 0, Utf8ToWide(Translation + " " + Key));
      }
    BuildDocument(*Document, Target, 0);
    Connection.Disconnect();
    Log.clear();
    for (int I = 0; I < Task->Log().Count(); ++I) Log += WideToUtf8(Task->Log().GetString(I)) + "\n";
    EXPECT_TRUE(Errors().empty()) << Log;
    // Each row's German: its translation, or its native text (a row without one keeps its value).
    for (const auto& [Cell, Value] : TCells(Expected)) {
      const size_t Bar = Cell.find('|'), Second = Cell.find('|', Bar + 1);
      if (Cell.substr(0, Bar) != Table) continue;
      const std::string Record = Cell.substr(Bar + 1, Second - Bar - 1), Field = Cell.substr(Second + 1);
      if (Field != "NAME" && Field != "NOTE") continue;
      if (Value == "-") continue;
      const bool Done = Record == "1" || Record == "4";
      const std::string Key = Record == "1" ? KeyOf1 : KeyOf4;
      Expected[Table + "|" + Record + "|" + Field + "_DE"] = Done ? "t:" + Translation + " " + Key : Value;
    }
    ++Figures.Builds;
  }

  TFigures Figures;
};

// dBase III, Clipper, FoxPro and Visual FoxPro tables of Python's dbf module, of every field type
// and every code page it knows, and dBase IV tables of Perl's XBase.
TEST_F(DbTableSweepTest, DBaseTablesOfThePeersReadAndWrittenAsThePeersReadThem) {
  const std::string Python = dbtest::DbfPython();
  if (Python.empty()) GTEST_SKIP() << "Python's dbf module (package python3-dbf) is not installed";
  const std::string Perl = dbtest::XBasePerl();
  const fs::path Dbf = Space / "dbf", XBase = Space / "xbase";
  fs::create_directories(Dbf);
  fs::create_directories(XBase);
  Peer({Python, Tool("dbf_sweep.py"), "make", Dbf.string()});
  if (!Perl.empty()) Peer({Perl, Tool("xbase_sweep.pl"), "make", XBase.string()});
  struct TSide {
    fs::path Folder;
    std::vector<std::string> Reader;
  };
  std::vector<TSide> Sides{{Dbf, {Python, Tool("dbf_sweep.py"), "read", Dbf.string()}}};
  if (!Perl.empty()) Sides.push_back({XBase, {Perl, Tool("xbase_sweep.pl"), "read", XBase.string()}});
  for (const TSide& Side : Sides) {
    SCOPED_TRACE(Side.Folder.string());
    const std::vector<TManifestRow> Rows = ReadManifest(Side.Folder / "manifest.txt");
    ASSERT_FALSE(Rows.empty());
    // The tables by their folder; each names its key beside it, all under one index name.
    std::map<std::string, std::vector<TManifestRow>> Folders;
    for (const TManifestRow& Row : Rows) {
      Folders[Row.Folder].push_back(Row);
      std::ofstream(Side.Folder / Row.Folder / (Row.Table + ".qlx")) << "unique\tPK\tID\n";
    }
    Figures.Tables += Rows.size();
    auto Ours = [&](const fs::path& Root) {
      TCells Cells;
      for (const auto& [Sub, List] : Folders) {
        std::vector<std::string> Names;
        for (const TManifestRow& Row : List) Names.push_back(Row.Table);
        if (fs::exists(Root / Sub)) AddOurCells(Cells, Root / Sub, TQlTableFormat::DBase, Names);
      }
      return Cells;
    };
    // Read as the peer reads them.
    TCells Before;
    AddPeerCells(Before, Peer(Side.Reader));
    Compare(Ours(Side.Folder), Before, "reading");
    // A copy for the Builds of the tables of every field type, before the translations are written.
    const fs::path Builds = Side.Folder.string() + "-builds";
    std::vector<TManifestRow> Built;
    for (const TManifestRow& Row : Rows) {
      if (Row.Table.rfind("ALL_", 0) != 0 && Row.Table.rfind("D4_", 0) != 0) continue;
      Built.push_back(Row);
      fs::create_directories(Builds / Row.Folder);
      for (const auto& Entry : fs::directory_iterator(Side.Folder / Row.Folder))
        if (Entry.path().stem().string() == Row.Table) fs::copy_file(Entry.path(), Builds / Row.Folder / Entry.path().filename());
    }
    // Translations written into every table: the peer reads them, and the rest as it was.
    std::map<std::string, std::string> Refusals;
    std::map<std::string, int> Copies;
    for (const auto& [Sub, List] : Folders) WriteTranslations(Side.Folder / Sub, TQlTableFormat::DBase, List, Refusals, Copies);
    for (const auto& [Table, Why] : Refusals) ADD_FAILURE() << Table << " was not written: " << Why;
    TCells After;
    AddPeerCells(After, Peer(Side.Reader));
    Compare(Translated(Before, Rows, Refusals, Copies), After, "written back");
    Compare(Ours(Side.Folder), After, "read again");
    // A Build into the table of every field type of each kind, read back by the peer.
    std::ofstream Manifest(Builds / "manifest.txt");
    for (const TManifestRow& Row : Built)
      Manifest << Row.Folder << '\t' << Row.Table << '\t' << Row.Type << '\t' << Row.Ldid << '\t' << Row.Name << '\t'
               << Row.Memo << '\n';
    Manifest.close();
    std::vector<std::string> Reader = Side.Reader;
    Reader.back() = Builds.string();
    TCells Expected;
    AddPeerCells(Expected, Peer(Reader));
    for (const TManifestRow& Row : Built)
      Build(dtDbase, Builds / Row.Folder, Row.Table, FirstCharacters(Row.Name, 20), Expected);
    TCells Read;
    AddPeerCells(Read, Peer(Reader));
    Compare(Expected, Read, "built");
  }
  std::cout << "dBase sweep: " << Figures.Text("the peers") << "\n";
}

// Paradox tables of versions 4, 5 and 7 of every field type, made by pxlib.
TEST_F(DbTableSweepTest, ParadoxTablesOfEveryVersionReadAndWrittenAsPxlibReadsThem) {
  const fs::path Px = Space / "paradox";
  fs::create_directories(Px);
  Peer({dbtest::PxTableTool(), "sweep", Px.string()});
  const std::vector<std::string> Names{"SWEEP4", "SWEEP5", "SWEEP7", "SWEEP4W", "SWEEP5W", "SWEEP7W"};
  auto PeerCells = [&](const fs::path& In) {
    TCells Cells;
    for (const std::string& T : Names)
      if (fs::exists(In / (T + ".DB")))
        AddPeerCells(Cells, Peer({dbtest::PxTableTool(), "cells", (In / (T + ".DB")).string(), (In / (T + ".MB")).string()}),
                     T + "|");
    return Cells;
  };
  auto Heads = [&](const fs::path& In) {
    std::string Text;
    for (const std::string& T : Names)
      if (fs::exists(In / (T + ".DB"))) Text += T + " " + Peer({dbtest::PxTableTool(), "head", (In / (T + ".DB")).string()});
    return Text;
  };
  Figures.Tables = Names.size();
  const TCells Before = PeerCells(Px);
  const std::string HeadsBefore = Heads(Px);
  Compare(OurCells(Px, TQlTableFormat::Paradox, Names), Before, "reading");
  const fs::path Builds = Space / "paradox-builds";
  fs::create_directories(Builds);
  for (const auto& Entry : fs::directory_iterator(Px)) fs::copy_file(Entry.path(), Builds / Entry.path().filename());
  // The translations go into the tables of the types this program writes; the others refuse the
  // write by the field that stops it.
  std::vector<TManifestRow> Rows;
  for (const std::string& T : Names) {
    const std::string Text = T[5] == '7' ? "\u041f\u0435\u0440\u0435\u0432\u043e\u0434" : "\u00dcbersetzt \u00bd";
    Rows.push_back({"", T, "paradox", 0, Text, Text + ", " + Text + ", lang genug"});
  }
  std::map<std::string, std::string> Refusals;
  std::map<std::string, int> Copies;
  WriteTranslations(Px, TQlTableFormat::Paradox, Rows, Refusals, Copies);
  EXPECT_EQ(Copies.size(), 3u);
  EXPECT_EQ(Refusals.size(), 3u);
  for (const char* T : {"SWEEP4", "SWEEP5", "SWEEP7"})
    EXPECT_NE(Refusals[T].find("' of a type that is read here but not written: nothing is written to the table"), std::string::npos)
        << T << ": " << Refusals[T];
  const TCells After = PeerCells(Px);
  Compare(Translated(Before, Rows, Refusals, Copies), After, "written back");
  Compare(OurCells(Px, TQlTableFormat::Paradox, Names), After, "read again");
  // Each table keeps its version, its stored name and its code page (the written ones have a record more).
  std::string Grown = HeadsBefore;
  for (size_t At = 0; (At = Grown.find("W version=", At)) != std::string::npos; ++At)
    Grown.replace(Grown.find("records=4", At), 9, "records=5");
  EXPECT_EQ(Heads(Px), Grown);
  // A Build into the table of each version that is written.
  TCells Expected = PeerCells(Builds);
  Build(dtParadox, Builds, "SWEEP4W", "\u00dcbersetzt \u00bd", Expected);
  Build(dtParadox, Builds, "SWEEP5W", "\u00dcbersetzt \u20ac", Expected);
  Build(dtParadox, Builds, "SWEEP7W", "\u041f\u0435\u0440\u0435\u0432\u043e\u0434", Expected);
  Compare(Expected, PeerCells(Builds), "built");
  EXPECT_EQ(Heads(Builds), HeadsBefore);
  std::cout << "Paradox sweep: " << Figures.Text("pxlib") << "\n" << HeadsBefore;
}

}  // namespace
}  // namespace ql::dnjdtest

namespace ql::dnjdtest {
namespace {

// Each variant of the formats that read wrong before, as a row: the tables a peer makes, the
// target's tables, the rows the scan must give and what its log says, the translations a Build
// writes, and what the peer reads of the table after it.
class DbTableVariantsTest : public DbTableSweepTest {
 protected:
  // A translation of the row of Key in the column Field of Table (Field's node holds the row).
  static void TranslateIn(TDatabaseTarget& Target, const std::string& Table, const std::string& Field,
                          const std::string& Key, const std::string& Text) {
    TNode* Node = Target.GetTableNode(Utf8ToWide(Table));
    TNode* Column = Node ? Node->FindNode(Utf8ToWide(Field), nullptr, false) : nullptr;
    TRow* Row = Column ? FindRow(*Column, Utf8ToWide(Key)) : nullptr;
    ASSERT_NE(Row, nullptr) << Table << "." << Field << " " << Key << "\n" << Dump(Target);
    Translate(Row, 0, Utf8ToWide(Text));
  }
  // A table of NAME into NAME_DE and, with Memo, NOTE into NOTE_DE.
  static TQlDatabaseTable* Names(const char* Table, bool Memo = false, const char* Column = "NAME") {
    TQlDatabaseTable* Spec = OneColumnTable(Table, Column);
    if (!Memo) return Spec;
    auto* Note = QlCreate<TQlDatabaseField>().release();
    Note->Name = "NOTE";
    auto* German = QlCreate<TQlDatabaseField>().release();
    German->Name = "NOTE_DE";
    German->Lang = "de";
    Note->AddItem(std::unique_ptr<TQlDatabaseObject>(German));
    Spec->AddItem(std::unique_ptr<TQlDatabaseObject>(Note));
    return Spec;
  }
  // A table of Python's dbf module: File, its fields, type, code page and rows (Python literals).
  void Dbf(const fs::path& File, const std::string& Fields, const std::string& Type, const std::string& CodePage,
           const std::string& Rows) {
    Peer({dbtest::DbfPython(), "-c",
          "import dbf, sys, datetime\nfrom decimal import Decimal\nNull = dbf.Null\n"
          "t = dbf.Table(sys.argv[1], sys.argv[2], dbf_type=sys.argv[3], codepage=" + CodePage + ")\n"
          "t.open(dbf.READ_WRITE)\nfor r in [" + Rows + "]: t.append(r)\nt.close()",
          File.string(), Fields, Type});
  }
  // Every record of a dBase table as Python's dbf module reads it: "a|b|c" a line, blanks off.
  std::string DbfRows(const fs::path& File, const std::string& Type = "db3") {
    return Peer({dbtest::DbfPython(), "-c",
                 "import dbf, sys\nt = dbf.Table(sys.argv[1], dbf_type=sys.argv[2]); t.open()\n"
                 "for r in t: print('|'.join('' if v is None or v is dbf.Null else str(v).rstrip() for v in r))",
                 File.string(), Type});
  }
  static void Key(const fs::path& Folder, const std::string& Table, const std::string& Fields) {
    std::ofstream(Folder / (Table + ".qlx")) << "unique\tPK\t" << Fields << "\n";
  }
  std::string LogText() const {
    std::string Text;
    for (int I = 0; I < Task->Log().Count(); ++I) Text += WideToUtf8(Task->Log().GetString(I)) + "\n";
    return Text;
  }
};

TEST_F(DbTableVariantsTest, VariantsOfTheFormatsReadAndBuildAsTheirToolsReadThem) {
  if (dbtest::DbfPython().empty()) GTEST_SKIP() << "Python's dbf module (package python3-dbf) is not installed";
  struct TTranslation {
    const char* Field;
    const char* Key;
    const char* Text;
  };
  struct TCase {
    const char* Name;
    TQlDatabaseType Type;
    std::function<void(const fs::path&)> Make;
    std::function<std::vector<TQlDatabaseTable*>()> Tables;
    std::vector<std::string> Scanned;  // lines of the rows the scan gives
    std::vector<std::string> Logged, NotLogged;
    std::vector<TTranslation> Translations;  // none: no Build
    std::function<std::string(const fs::path&)> ReadBack;
    std::vector<std::string> ReadBackHolds;  // lines of what the peer reads after the Build
  };
  const char* Fields = "ID N(6,0); NAME C(30); NAME_DE C(30)";
  const char* MemoFields = "ID N(6,0); NAME C(30); NAME_DE C(30); NOTE M; NOTE_DE M";
  auto Rows = [&](const char* Table, const char* Type = "db3") {
    return [this, Table, Type](const fs::path& F) { return DbfRows(F / (std::string(Table) + ".dbf"), Type); };
  };
  const TCase Cases[] = {
      {"1: language driver 0x26 is code page 866", dtDbase,
       [&](const fs::path& F) {
         Dbf(F / "RU.dbf", Fields, "db3", "0x26", "(1, 'Яблоко', ''), (2, 'Груша', '')");
         Key(F, "RU", "ID");
       },
       [] { return std::vector<TQlDatabaseTable*>{Names("RU")}; }, {"RU.NAME|1|Яблоко", "RU.NAME|2|Груша"}, {},
       {"code page 1252", "cannot be kept"}, {{"NAME", "1", "Яблуко"}}, Rows("RU"), {"1|Яблоко|Яблуко", "2|Груша|Груша"}},
      {"1: language driver 0x1B is code page 437", dtDbase,
       [&](const fs::path& F) {
         Dbf(F / "US.dbf", Fields, "db3", "0x1B", "(1, 'Ça coûte ½', '')");
         Key(F, "US", "ID");
       },
       [] { return std::vector<TQlDatabaseTable*>{Names("US")}; }, {"US.NAME|1|Ça coûte ½"}, {}, {"code page 1252"},
       {{"NAME", "1", "Größe ░"}}, Rows("US"), {"1|Ça coûte ½|Größe ░"}},
      {"1: language driver 0x0F is code page 437", dtDbase,
       [&](const fs::path& F) {
         Dbf(F / "DE.dbf", Fields, "db3", "0x0F", "(1, 'Grüße', '')");
         Key(F, "DE", "ID");
       },
       [] { return std::vector<TQlDatabaseTable*>{Names("DE")}; }, {"DE.NAME|1|Grüße"}, {}, {"code page 1252"},
       {{"NAME", "1", "Straße ▒"}}, Rows("DE"), {"1|Grüße|Straße ▒"}},
      {"1: no language driver (0x00) is said, and code page 1252 taken", dtDbase,
       [&](const fs::path& F) {
         Dbf(F / "NONE.dbf", Fields, "db3", "'ascii'", "(1, 'Plain', '')");
         Key(F, "NONE", "ID");
       },
       [] { return std::vector<TQlDatabaseTable*>{Names("NONE")}; }, {"NONE.NAME|1|Plain"},
       {"Table 'NONE': its header names no language driver (byte 0x00): its texts are read in the code page 1252"}, {},
       {{"NAME", "1", "Schlicht"}}, Rows("NONE"), {"1|Plain|Schlicht"}},
      {"1: a language driver byte not known is said, and code page 1252 taken", dtDbase,
       [&](const fs::path& F) {
         Dbf(F / "ODD.dbf", Fields, "db3", "'cp1252'", "(1, 'Café', '')");
         std::fstream File(F / "ODD.dbf", std::ios::in | std::ios::out | std::ios::binary);
         File.seekp(29);
         File.put('\x33');
         Key(F, "ODD", "ID");
       },
       [] { return std::vector<TQlDatabaseTable*>{Names("ODD")}; }, {"ODD.NAME|1|Café"},
       {"Table 'ODD': the language driver byte 0x33 of its header names no code page known here: its texts are read "
        "in the code page 1252"},
       {}, {}, {}, {}},
      {"2: code page 437 (0x01) is read", dtDbase,
       [&](const fs::path& F) {
         Dbf(F / "OEM.dbf", Fields, "db3", "'cp437'", "(1, 'Größe ░▒▓', '')");
         Key(F, "OEM", "ID");
       },
       [] { return std::vector<TQlDatabaseTable*>{Names("OEM")}; }, {"OEM.NAME|1|Größe ░▒▓"}, {}, {"cannot be read here"},
       {{"NAME", "1", "Maß ½"}}, Rows("OEM"), {"1|Größe ░▒▓|Maß ½"}},
      {"3: FoxPro with its .FPT memos", dtDbase,
       [&](const fs::path& F) {
         Dbf(F / "FP_1252.dbf", MemoFields, "fp", "'cp1252'", "(1, 'Apple', '', 'A red apple', ''), (2, 'Pear', '', '', '')");
         Key(F, "FP_1252", "ID");
       },
       [] { return std::vector<TQlDatabaseTable*>{Names("FP_1252", true)}; },
       {"FP_1252.NAME|1|Apple", "FP_1252.NOTE|1|A red apple"}, {}, {"is missing"},
       {{"NAME", "1", "Apfel"}, {"NOTE", "1", "Ein roter Apfel"}}, Rows("FP_1252", "fp"),
       {"1|Apple|Apfel|A red apple|Ein roter Apfel", "2|Pear|Pear||"}},
      {"3: Visual FoxPro keyed by its Integer field, every field nullable", dtDbase,
       [&](const fs::path& F) {
         Dbf(F / "VFP.dbf",
             "ID I null; NAME C(30) null; NAME_DE C(30) null; PRICE Y null; RATE B null; SEEN T null; NOTE M null; "
             "NOTE_DE M null",
             "vfp", "'cp1252'",
             "(7, 'Apple', Null, Decimal('1.25'), 0.5, datetime.datetime(2024, 2, 29, 13, 45, 30), 'A red apple', Null), "
             "(8, 'Pear', Null, Null, Null, Null, Null, Null)");
         Key(F, "VFP", "ID");
       },
       [] { return std::vector<TQlDatabaseTable*>{Names("VFP", true)}; }, {"VFP.NAME|7|Apple", "VFP.NAME|8|Pear"}, {},
       {"cannot be read", "left out"}, {{"NAME", "7", "Apfel"}, {"NOTE", "7", "Ein roter Apfel"}}, Rows("VFP", "vfp"),
       {"7|Apple|Apfel|1.2500|0.5|2024-02-29 13:45:30|A red apple|Ein roter Apfel", "8|Pear|Pear|||||"}},
      {"3: Visual FoxPro keyed by Currency", dtDbase,
       [&](const fs::path& F) {
         Dbf(F / "PRICES.dbf", "CODE Y; NAME C(30); NAME_DE C(30)", "vfp", "'cp1252'",
             "(Decimal('12.5'), 'Dozen', ''), (Decimal('-0.0001'), 'Less', '')");
         Key(F, "PRICES", "CODE");
       },
       [] { return std::vector<TQlDatabaseTable*>{Names("PRICES")}; }, {"PRICES.NAME|12.5|Dozen", "PRICES.NAME|-0.0001|Less"},
       {}, {"cannot be read"}, {{"NAME", "12.5", "Dutzend"}}, Rows("PRICES", "vfp"),
       {"12.5000|Dozen|Dutzend", "-0.0001|Less|Less"}},
      {"3: Visual FoxPro keyed by DateTime", dtDbase,
       [&](const fs::path& F) {
         Dbf(F / "EVENTS.dbf", "SEEN T; NAME C(30); NAME_DE C(30)", "vfp", "'cp1252'",
             "(datetime.datetime(2024, 2, 29, 13, 45, 30), 'Leap', '')");
         Key(F, "EVENTS", "SEEN");
       },
       [] { return std::vector<TQlDatabaseTable*>{Names("EVENTS")}; }, {"EVENTS.NAME|2024-02-29 13:45:30|Leap"}, {},
       {"cannot be read"}, {{"NAME", "2024-02-29 13:45:30", "Schalttag"}}, Rows("EVENTS", "vfp"),
       {"2024-02-29 13:45:30|Leap|Schalttag"}},
      {"3: a dBase 7 table is refused by name", dtDbase,
       [&](const fs::path& F) {
         // dBase 7's header: the language driver's name after the first 32 bytes, descriptions of 48.
         std::string B(32 + 36 + 48 + 1, '\0');
         B[0] = 0x04, B[8] = static_cast<char>(B.size()), B[10] = 11;
         B.replace(32, 8, "DBWINUS0");
         B.replace(68, 4, "NAME");
         B[68 + 32] = 'C', B[68 + 33] = 10;
         B.back() = 0x0D;
         std::ofstream(F / "LEVEL7.dbf", std::ios::binary) << B << '\x1A';
       },
       [] { return std::vector<TQlDatabaseTable*>{Names("LEVEL7")}; }, {},
       {"cannot be read here: it is a dBase 7 table (version byte 0x04), whose fields are described in another form"},
       {}, {}, {}, {}},
      {"4: dBase IV memos (version byte 0x84) are written in their own form", dtDbase,
       [&](const fs::path& F) {
         if (dbtest::XBasePerl().empty()) return;
         Peer({"/usr/bin/perl", "-MXBase", "-e",
               "my $t = XBase->create(name => $ARGV[0], version => 4, field_names => [qw(ID NAME NAME_DE NOTE NOTE_DE)], "
               "field_types => [qw(N C C M M)], field_lengths => [6, 30, 30, 10, 10], field_decimals => [0]) or die;"
               "$t->set_record(0, 1, 'Apple', undef, 'A red apple', undef); $t->set_record(1, 2, 'Pear', undef, 'Yellow', undef);"
               "$t->close();",
               (F / "D4.dbf").string()});
         Key(F, "D4", "ID");
       },
       [] { return std::vector<TQlDatabaseTable*>{Names("D4", true)}; }, {"D4.NOTE|1|A red apple"}, {}, {},
       {{"NOTE", "1", "Ein roter Apfel"}},
       [this](const fs::path& F) {
         return Peer({"/usr/bin/perl", "-MXBase", "-e",
                      "my $t = XBase->new($ARGV[0]) or die; for my $r (0 .. $t->last_record) { my ($d, @v) = "
                      "$t->get_record($r); print join('|', map { defined $_ ? $_ : '' } @v[0, 3, 4]), \"\\n\" }",
                      (F / "D4.dbf").string()});
       },
       {"1|A red apple|Ein roter Apfel", "2|Yellow|Yellow"}},
      {"5: Paradox 5 keeps its version and stored name, its primary index too", dtParadox,
       [&](const fs::path& F) {
         Peer({dbtest::PxTableTool(), "sweep", F.string()});
         Peer({dbtest::PxTableTool(), "primindex", (F / "SWEEP5W.DB").string(), (F / "SWEEP5W.PX").string()});
       },
       [] { return std::vector<TQlDatabaseTable*>{Names("SWEEP5W")}; }, {"SWEEP5W.NAME|1|Café Grüße €"}, {}, {},
       {{"NAME", "1", "Kaffee"}},
       [this](const fs::path& F) {
         return Peer({dbtest::PxTableTool(), "head", (F / "SWEEP5W.DB").string()}) +
                Peer({dbtest::PxTableTool(), "head", (F / "SWEEP4W.DB").string()}) + "index " +
                Peer({dbtest::PxTableTool(), "head", (F / "SWEEP5W.PX").string()}).substr(0, 10) + "\n" +
                Peer({dbtest::PxTableTool(), "index", (F / "SWEEP5W.DB").string(), (F / "SWEEP5W.PX").string()});
       },
       {"version=11 name=Sweep of Paradox 5 codepage=1252 keys=1 records=4",
        "version=9 name=Sweep of Paradox 4 codepage=437 keys=1 records=4", "index version=11", "records=4 table=4"}},
      {"6: two tables' .qlx files name one index name", dtDbase,
       [&](const fs::path& F) {
         for (const char* T : {"ONE", "TWO"}) {
           Dbf(F / (std::string(T) + ".dbf"), Fields, "db3", "'cp1252'", "(1, 'Apple', '')");
           Key(F, T, "ID");
         }
       },
       [] { return std::vector<TQlDatabaseTable*>{Names("ONE"), Names("TWO")}; }, {"ONE.NAME|1|Apple", "TWO.NAME|1|Apple"},
       {}, {"has no primary key"}, {}, {}, {}},
      {"6: a .qlx of Windows line ends, or with a byte-order mark, keys its table", dtDbase,
       [&](const fs::path& F) {
         Dbf(F / "CRLF.dbf", Fields, "db3", "'cp1252'", "(1, 'Apple', '')");
         std::ofstream(F / "CRLF.qlx", std::ios::binary) << "unique\tPK\tID\r\n";
         Dbf(F / "MARKED.dbf", Fields, "db3", "'cp1252'", "(1, 'Pear', '')");
         std::ofstream(F / "MARKED.qlx", std::ios::binary) << "\xEF\xBB\xBFunique\tPK\tID\n";
       },
       [] { return std::vector<TQlDatabaseTable*>{Names("CRLF"), Names("MARKED")}; },
       {"CRLF.NAME|1|Apple", "MARKED.NAME|1|Pear"}, {}, {"has no primary key"}, {}, {}, {}},
      {"6: a .qlx line that is not read is named, not asked for", dtDbase,
       [&](const fs::path& F) {
         Dbf(F / "ODDKEY.dbf", Fields, "db3", "'cp1252'", "(1, 'Apple', '')");
         std::ofstream(F / "ODDKEY.qlx") << "unique\tMy Key\tID\n";
       },
       [] { return std::vector<TQlDatabaseTable*>{Names("ODDKEY")}; }, {},
       {"Table 'ODDKEY' has no primary key or unique index to identify its rows: in its file ODDKEY.qlx, line 1, the "
        "index 'My Key' over 'ID', is not read: its name and fields are not all plain names"},
       {"name its key fields in the file"}, {}, {}, {}},
      {"6: a Build keeps the .qlx lines it does not read as they stand", dtDbase,
       [&](const fs::path& F) {
         Dbf(F / "KEEP.dbf", Fields, "db3", "'cp1252'", "(1, 'Apple', '')");
         std::ofstream(F / "KEEP.qlx") << "unique\tPK\tID\nindex\tMy Key\tNAME\n# typed by hand\n";
       },
       [] { return std::vector<TQlDatabaseTable*>{Names("KEEP")}; }, {"KEEP.NAME|1|Apple"}, {}, {}, {{"NAME", "1", "Apfel"}},
       [&](const fs::path& F) { return dbtest::FileBytes(F / "KEEP.qlx") + DbfRows(F / "KEEP.dbf"); },
       {"unique\tPK\tID", "index\tMy Key\tNAME", "# typed by hand", "1|Apple|Apfel"}},
      {"7: an Access binary key column is read whole, named by its bytes in hex", dtAccess,
       [&](const fs::path& F) { ASSERT_EQ(testtools::MakePatchedAccessFile(F / "patched.accdb"), ""); },
       [] {
         auto* Table = QlCreate<TQlDatabaseTable>().release();
         Table->Name = "MSysObjects";
         Table->Method = 2;
         auto* Field = QlCreate<TQlDatabaseField>().release();
         Field->Name = "Name";
         Field->Tagged = true;
         Table->AddItem(std::unique_ptr<TQlDatabaseObject>(Field));
         return std::vector<TQlDatabaseTable*>{Table};
       },
       {"MSysObjects.Name|251658240;26f0|Tables"}, {}, {"\uFFFD"}, {}, {}, {}},
      {"8: field names read in the table's code page", dtDbase,
       [&](const fs::path& F) {
         Dbf(F / "FNAMES.dbf", "ID N(6,0); ИМЯ C(20); ИМЯ_DE C(20)", "db3", "'cp1251'", "(1, 'Яблоко', '')");
         Key(F, "FNAMES", "ID");
       },
       [] { return std::vector<TQlDatabaseTable*>{Names("FNAMES", false, "имя")}; }, {"FNAMES.имя|1|Яблоко"}, {},
       {"has no column"}, {{"имя", "1", "Яблуко"}}, Rows("FNAMES"), {"1|Яблоко|Яблуко"}},
      {"8: the log counts the rows left out for their keys", dtDbase,
       [&](const fs::path& F) {
         Dbf(F / "HOLES.dbf", Fields, "db3", "'cp1252'", "(1, 'Apple', ''), (None, 'Pear', ''), (3, 'Plum', '')");
         Key(F, "HOLES", "ID");
       },
       [] { return std::vector<TQlDatabaseTable*>{Names("HOLES")}; }, {"HOLES.NAME|1|Apple", "HOLES.NAME|3|Plum"},
       {"Table 'HOLES': the key (ID) of record 2 cannot be read; the row is left out",
        "Processed successfully 2 rows 1 rows left out because their key cannot be read"},
       {"Processed successfully 3 rows"}, {}, {}, {}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const fs::path Tables = Space / ("case" + std::to_string(&Case - Cases));
    fs::create_directories(Tables);
    Case.Make(Tables);
    if (Case.Type == dtDbase && fs::is_empty(Tables)) continue;  // a peer that is not installed
    Task->ClearLog();
    TQlDatabase Connection;
    const fs::path Name = Case.Type == dtAccess ? Tables / "patched.accdb" : Tables;
    Connection.CreateConnection(Case.Type, {}, Utf8ToWide(Name.string()), {}, {}, {}, {}, false);
    auto Document = NewDocument({"de"});
    std::vector<TQlDatabaseTable*> Specs = Case.Tables();
    TDatabaseTarget* Target = NewDatabaseTarget(*Document, Connection, {});
    for (TQlDatabaseTable* Spec : Specs) Target->GetTables().Add(std::unique_ptr<TQlDatabaseTable>(Spec));
    ScanAll(*Document);
    const std::string Scan = Dump(*Target), Log = LogText();
    for (const std::string& Line : Case.Scanned) EXPECT_NE(Scan.find(Line + "\n"), std::string::npos) << Line << "\n" << Scan << Log;
    for (const std::string& Text : Case.Logged) EXPECT_NE(Log.find(Text), std::string::npos) << Text << "\n" << Log;
    for (const std::string& Text : Case.NotLogged) EXPECT_EQ(Log.find(Text), std::string::npos) << Text << "\n" << Log;
    if (Case.Translations.empty()) {
      Connection.Disconnect();
      continue;
    }
    for (const TTranslation& T : Case.Translations) TranslateIn(*Target, Specs[0]->Name, T.Field, T.Key, T.Text);
    Task->ClearLog();
    BuildDocument(*Document, Target, 0);
    Connection.Disconnect();
    EXPECT_TRUE(Errors().empty()) << LogText();
    const std::string Read = Case.ReadBack(Tables);
    for (const std::string& Line : Case.ReadBackHolds) EXPECT_NE(Read.find(Line + "\n"), std::string::npos) << Line << "\n" << Read;
  }
}

}  // namespace
}  // namespace ql::dnjdtest
