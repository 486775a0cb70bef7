// Scans of a folder's dBase and Paradox tables into a project, and a Build of a Paradox table's
// translations, beside the peers' plain reads of the same tables: python3-dbf iterating every
// field of every record of the dBase table, pxlib getting every record of the Paradox table and
// decoding its fields. Tables of 100,000 and 200,000 records, ITEMS (ID key, NAME, NAME_DE, and a
// memo NOTE in the dBase table), scanned by method 1 (NAME with its German column NAME_DE).
// Every job runs in a process of its own under GNU time, one after another in rounds; per job:
// the process's resident peak and its CPU (user + system), medians of the rounds, and for a
// Build the CPU of the Build alone (the scan and translating before it left out).
// "rows alone" scans the same rows from an SQLite file, which no table reading adds to: the
// project's rows themselves, under which no scan's peak can fall. Each scan's line gives its
// peak over those rows' peak too (the share of the table's reading), beside its whole peak.
// Aims: a scan's peak at most 1.5 times python3-dbf's at 200,000 records; a Build's CPU at most
// twice pxlib's plain read (100,000 records).
// "--child make FOLDER N" makes the tables alone (FOLDER/dbase, FOLDER/paradox), and "--child JOB
// FOLDER N" runs one job (scan-dbase, scan-paradox, build-paradox, pxlib-read), for a profiler.
// Then folders of 64, 257 and 1,024 small dBase tables: the CPU of connecting to one (every table
// read) and listing its tables, and that a table, which stays flat when the cost is linear.
// Options: --rounds=N (default 3); --records=N (one size instead of both); --tables=N (one
// folder instead of the three); --folders-only, --no-folders; --compare=NAME=PATH
// runs the same jobs through another build of this program too (say, main's), in the same rounds.
extern "C" {
#include <paradox.h>
}
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "bench/bench_rounds.h"
#include "bench/bench_temp_folder.h"
#include "bench/db_target_document.h"
#include "bench/table_folder_data.h"
#include "core/ql_lists.h"
#include "core/task.h"
#include "document/document.h"
#include "document/fields.h"
#include "document/languages.h"
#include "document/links.h"
#include "document/rows.h"
#include "document/scan_build.h"
#include "document/target_factory.h"
#include "document/typed_fields.h"
#include "document/typed_links.h"
#include "targets/dotnet-java-data/db_target.h"
#include "targets/dotnet-java-data/dnjd_registration.h"
#include "tm/database/ql_database.h"
#include "tm/database/ql_dataset.h"
#include "tm/database/ql_provider.h"
#include "tm/database/sql_engine.h"

namespace {

using namespace ql;
namespace fs = std::filesystem;

// ---- the tables ----

AnsiString Native(int I) { return "Native text of the row " + std::to_string(I); }

// ITEMS.DBF (dBase III) with its memo file, keyed by ID through ITEMS.qlx (or another Name).
void MakeDBase(const fs::path& Folder, int Records, const std::string& Name = "ITEMS") {
  using qlbench::tabledata::Put32;
  unsigned HeaderLength = 0, RecordLength = 0;
  std::string Table = qlbench::tabledata::DBaseHeader(
      {{"ID", 'N', 10}, {"NAME", 'C', 40}, {"NAME_DE", 'C', 40}, {"NOTE", 'M', 10}}, Records, HeaderLength, RecordLength);
  Table.reserve(Table.size() + static_cast<size_t>(Records) * RecordLength + 1);
  std::string Memo(512, '\0');
  Memo.reserve(static_cast<size_t>(Records + 1) * 512);
  char Buffer[128];
  for (int I = 1; I <= Records; ++I) {
    const uint32_t Block = static_cast<uint32_t>(Memo.size() / 512);
    std::string Text = qlbench::ItemNote(I) + "\x1A\x1A";
    Text.resize(512, '\x1A');
    Memo += Text;
    snprintf(Buffer, sizeof Buffer, " %10d%-40s%-40s%10u", I, Native(I).c_str(), "", Block);
    Table += Buffer;
  }
  Put32(Memo, 0, static_cast<uint32_t>(Memo.size() / 512));
  Table += '\x1A';
  std::ofstream(Folder / (Name + ".DBF"), std::ios::binary) << Table;
  std::ofstream(Folder / (Name + ".DBT"), std::ios::binary) << Memo;
  std::ofstream(Folder / (Name + ".qlx"), std::ios::binary) << "unique\tPK\tID\n";
}

// ITEMS.DB (Paradox, keyed by ID) with its primary index, written by the engine through pxlib.
void MakeParadox(const fs::path& Folder, int Records) {
  TQlDatabase Db;
  Db.CreateConnection(dtParadox, {}, Utf8ToWide(Folder.string()), {}, {}, {}, {}, false);
  Db.Connect();
  Db.ExecSQL("CREATE TABLE ITEMS (ID INTEGER, NAME VARCHAR(40), NAME_DE VARCHAR(40), PRIMARY KEY (ID))");
  Db.ExecSQL("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < " + std::to_string(Records) +
             ") INSERT INTO ITEMS (ID, NAME) SELECT I, 'Native text of the row ' || I FROM N");
  Db.Disconnect();
}

// The same rows in an SQLite database (the embedded engine's file), read forward by its own engine:
// what a scan of them costs beside what the table's reading adds.
void MakeSqlite(const fs::path& Folder, int Records) {
  TQlDatabase Db;
  Db.CreateConnection(dtDbisam, {}, Utf8ToWide(Folder.string()), {}, {}, {}, {}, false);
  Db.Connect();
  TQlSqlEngine* Engine = Db.GetProvider().GetConnection();
  Engine->ExecDirect("CREATE TABLE ITEMS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), NAME_DE VARCHAR(40))");
  Engine->ExecDirect("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < " +
                     std::to_string(Records) + ") INSERT INTO ITEMS (ID, NAME) SELECT I, 'Native text of the row ' || I FROM N");
  Db.Disconnect();
}

// ---- the jobs, each in a child process ----

using TSetup = qlbench::TDbTargetSetup;

std::unique_ptr<TDocument> NewDocument(const fs::path& Folder, TQlDatabaseType Type, TQlDatabase& Db,
                                       TDatabaseTarget*& Target) {
  Db.CreateConnection(Type, {}, Utf8ToWide(Folder.string()), {}, {}, {}, {}, false);
  return qlbench::NewDbTargetDocument(Db, Folder.parent_path() / "bench.qpr", "ITEMS", &Target);
}

void Rows(const TNode& Node, std::vector<TRow*>& Out) {
  for (int I = 0; I < Node.GetRowCount(); ++I) Out.push_back(Node.GetRow(I));
  for (int I = 0; I < Node.GetNodeCount(); ++I) Rows(*Node.GetNode(I), Out);
}

double ProcessCpu() {
  rusage U{};
  getrusage(RUSAGE_SELF, &U);
  return double(U.ru_utime.tv_sec + U.ru_stime.tv_sec) + double(U.ru_utime.tv_usec + U.ru_stime.tv_usec) * 1e-6;
}

// Prints the seconds of the measured part; fails unless every record became a row.
int ScanJob(const fs::path& Folder, TQlDatabaseType Type, int Records, bool Build) {
  TSetup Setup;
  TQlDatabase Db;
  TDatabaseTarget* Target = nullptr;
  auto Document = NewDocument(Folder, Type, Db, Target);
  double Start = ProcessCpu();
  ScanAll(*Document);
  std::vector<TRow*> All;
  Rows(*Target, All);
  if (static_cast<int>(All.size()) != Records) {
    std::fprintf(stderr, "the scan made %zu rows of %d records\n", All.size(), Records);
    return 1;
  }
  if (Build) {
    for (TRow* Row : All) {
      TTranslation* Translation = Row->GetTranslation(0);
      if (!Translation->GetValue()) Translation->CreateValue();
      Translation->GetValue()->SetText(Row->GetNative()->GetText() + u" de");
      Translation->SetStatus(tsTranslated);
    }
    Start = ProcessCpu();
    BuildDocument(*Document, Target, 0);
  }
  const double Seconds = ProcessCpu() - Start;
  if (Build) {
    Db.Connect();
    auto Count = Db.CreateQuery("SELECT COUNT(*) FROM ITEMS WHERE NAME_DE = NAME || ' de'", false);
    Db.OpenDataSet(*Count);
    const int64_t Written = Count->Field(0).Value().AsInteger();
    if (Written != Records) {
      std::fprintf(stderr, "the Build wrote %lld translations of %d\n", static_cast<long long>(Written), Records);
      return 1;
    }
  }
  std::printf("%.6f\n", Seconds);
  return 0;
}

// A connection to a folder of Tables dBase tables (each with its memo file and key lines): its
// connecting, which reads every table, and its list of the tables.
int ConnectJob(const fs::path& Folder, int Tables) {
  TQlDatabase Db;
  Db.CreateConnection(dtDbase, {}, Utf8ToWide(Folder.string()), {}, {}, {}, {}, false);
  const double Start = ProcessCpu();
  Db.Connect();
  std::vector<AnsiString> Names;
  Db.GetTableNames(Names);
  const double Seconds = ProcessCpu() - Start;
  if (static_cast<int>(Names.size()) != Tables) {
    std::fprintf(stderr, "the folder listed %zu tables of %d\n", Names.size(), Tables);
    return 1;
  }
  std::printf("%.6f\n", Seconds);
  return 0;
}

// pxlib's plain read: every record, every field decoded.
int PxReadJob(const fs::path& File, int Records) {
  PX_boot();
  pxdoc_t* Doc = PX_new();
  if (!Doc || PX_open_file(Doc, File.c_str()) < 0) return 1;
  const int Fields = PX_get_num_fields(Doc);
  pxfield_t* Field = PX_get_fields(Doc);
  std::vector<char> Data(static_cast<size_t>(PX_get_recordsize(Doc)));
  const int Count = PX_get_num_records(Doc);
  long Sum = 0;
  for (int R = 0; R < Count; ++R) {
    if (!PX_get_record(Doc, R, Data.data())) return 1;
    int Offset = 0;
    for (int F = 0; F < Fields; ++F) {
      char* Text = nullptr;
      long Long = 0;
      if (Field[F].px_ftype == pxfAlpha && PX_get_data_alpha(Doc, Data.data() + Offset, Field[F].px_flen, &Text) > 0) {
        Sum += static_cast<long>(strlen(Text));
        Doc->free(Doc, Text);
      } else if (Field[F].px_ftype == pxfLong && PX_get_data_long(Doc, Data.data() + Offset, Field[F].px_flen, &Long) > 0) {
        Sum += Long;
      }
      Offset += Field[F].px_flen;
    }
  }
  PX_close(Doc);
  PX_delete(Doc);
  if (Count != Records || Sum == 0) return 1;
  std::printf("0\n");
  return 0;
}

int Child(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string Job = argv[0];
  const fs::path Path = argv[1];
  const int Records = std::atoi(argv[2]);
  if (Job == "scan-dbase") return ScanJob(Path, dtDbase, Records, false);
  if (Job == "scan-paradox") return ScanJob(Path, dtParadox, Records, false);
  if (Job == "scan-sqlite") return ScanJob(Path, dtDbisam, Records, false);
  if (Job == "build-paradox") return ScanJob(Path, dtParadox, Records, true);
  if (Job == "pxlib-read") return PxReadJob(Path / "ITEMS.db", Records);
  if (Job == "connect-dbase") return ConnectJob(Path, Records);
  // The tables alone, for a profiler: FOLDER/dbase and FOLDER/paradox.
  if (Job == "make") {
    fs::create_directories(Path / "dbase");
    fs::create_directories(Path / "paradox");
    fs::create_directories(Path / "sqlite");
    MakeDBase(Path / "dbase", Records);
    MakeParadox(Path / "paradox", Records);
    MakeSqlite(Path / "sqlite", Records);
    return 0;
  }
  return 2;
}

// ---- the runs ----

struct TRun {
  double PeakMb = 0, Cpu = 0, Phase = 0;
  bool Ok = false;
};

std::string Quoted(const std::string& Text) {
  std::string Q = "'";
  for (char C : Text) Q += C == '\'' ? std::string("'\\''") : std::string(1, C);
  return Q + "'";
}

// One job under GNU time: its peak and CPU, and the seconds it printed itself.
TRun Measure(const std::string& Command, const fs::path& Scratch) {
  const fs::path Times = Scratch / "time.txt", Out = Scratch / "out.txt";
  const std::string Line = "/usr/bin/time -f '%M %U %S' -o " + Quoted(Times.string()) + " " + Command + " > " +
                           Quoted(Out.string()) + " 2>> " + Quoted((Scratch / "errors.txt").string());
  TRun Run;
  if (std::system(Line.c_str()) != 0) return Run;
  std::ifstream TimeIn(Times), OutIn(Out);
  double Kb = 0, User = 0, System = 0;
  std::string Last;
  // GNU time writes a line of its own first when the child failed.
  for (std::string L; std::getline(TimeIn, L);) Last = L;
  if (std::sscanf(Last.c_str(), "%lf %lf %lf", &Kb, &User, &System) != 3) return Run;
  Run.PeakMb = Kb / 1024, Run.Cpu = User + System;
  OutIn >> Run.Phase;
  Run.Ok = true;
  return Run;
}

const char* kPythonDbf =
    "import sys, dbf\n"
    "t = dbf.Table(sys.argv[1]); t.open(dbf.READ_ONLY); n = 0\n"
    "for r in t:\n"
    "    for v in r: n += 1\n"
    "t.close()\n"
    "assert n == 4 * int(sys.argv[2]), n\n"
    "print(0)\n";

struct TProgram {
  std::string Name, Path;
};

struct TCase {
  std::string Title;
  int Records;
  std::string Peer;
  bool BuildPhase;  // the Build's own CPU, not the process's
};

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--child") == 0) return Child(argc - 2, argv + 2);
  const int Rounds = static_cast<int>(qlbench::TakeSize(argc, argv, "--rounds=", 3));
  const int OneSize = static_cast<int>(qlbench::TakeSize(argc, argv, "--records=", 0));
  const int OneFolder = static_cast<int>(qlbench::TakeSize(argc, argv, "--tables=", 0));
  bool Scans = true, Folders = true;
  std::vector<TProgram> Programs{{"this", fs::canonical("/proc/self/exe").string()}};
  for (int I = 1; I < argc; ++I)
    if (std::strncmp(argv[I], "--compare=", 10) == 0) {
      const std::string Value = argv[I] + 10;
      const size_t Eq = Value.find('=');
      if (Eq != std::string::npos) Programs.push_back({Value.substr(0, Eq), Value.substr(Eq + 1)});
    } else if (std::strcmp(argv[I], "--folders-only") == 0) {
      Scans = false;
    } else if (std::strcmp(argv[I], "--no-folders") == 0) {
      Folders = false;
    }
  if (!fs::exists("/usr/bin/time")) {
    std::fprintf(stderr, "GNU time (/usr/bin/time) is needed\n");
    return 1;
  }
  qlbench::TTempFolder Root("ql-bench-table-scan");
  const fs::path Scratch = Root.Path();
  const fs::path Script = Scratch / "read_dbf.py";
  std::ofstream(Script) << kPythonDbf;
  std::vector<int> Sizes = !Scans ? std::vector<int>{} : OneSize > 0 ? std::vector<int>{OneSize} : std::vector<int>{100000, 200000};
  for (const int N : Sizes) {
    fs::create_directories(Scratch / ("dbase" + std::to_string(N)));
    fs::create_directories(Scratch / ("paradox" + std::to_string(N)));
    MakeDBase(Scratch / ("dbase" + std::to_string(N)), N);
    MakeParadox(Scratch / ("paradox" + std::to_string(N)), N);
    fs::create_directories(Scratch / ("sqlite" + std::to_string(N)));
    MakeSqlite(Scratch / ("sqlite" + std::to_string(N)), N);
  }
  // Per case and program: the runs of the rounds.
  std::map<std::string, std::map<std::string, std::vector<TRun>>> Runs;
  std::vector<TCase> Cases;
  for (const int N : Sizes) {
    Cases.push_back({"dBase scan " + std::to_string(N), N, "python3-dbf", false});
    // The same rows scanned from an SQLite file, which reads no table file whole: the project's
    // own rows, what a scan's peak cannot fall below.
    Cases.push_back({"rows alone " + std::to_string(N), N, "python3-dbf", false});
    Cases.push_back({"Paradox scan " + std::to_string(N), N, "pxlib", false});
    Cases.push_back({"Paradox Build " + std::to_string(N), N, "pxlib", true});
  }
  for (int Round = 0; Round < Rounds; ++Round)
    for (const TCase& C : Cases) {
      const std::string Size = std::to_string(C.Records);
      const bool DBase = C.Title.rfind("dBase", 0) == 0, Build = C.BuildPhase, Alone = C.Title.rfind("rows", 0) == 0;
      const fs::path Made = Scratch / ((DBase ? "dbase" : Alone ? "sqlite" : "paradox") + Size);
      for (const TProgram& P : Programs) {
        fs::path Folder = Made;
        if (Build) {
          // Each Build writes a fresh copy.
          Folder = Scratch / "build";
          fs::remove_all(Folder);
          fs::copy(Made, Folder);
        }
        const std::string Job = DBase ? "scan-dbase" : Alone ? "scan-sqlite" : Build ? "build-paradox" : "scan-paradox";
        Runs[C.Title][P.Name].push_back(
            Measure(Quoted(P.Path) + " --child " + Job + " " + Quoted(Folder.string()) + " " + Size, Scratch));
      }
      const std::string Peer = DBase || Alone ? "/usr/bin/python3 " + Quoted(Script.string()) + " " +
                                                    Quoted((Scratch / ("dbase" + Size) / "ITEMS.DBF").string()) + " " + Size
                                     : Quoted(Programs[0].Path) + " --child pxlib-read " + Quoted(Made.string()) + " " + Size;
      Runs[C.Title][C.Peer].push_back(Measure(Peer, Scratch));
    }
  std::printf("\n%-22s %-12s %9s %9s %9s   %s\n", "case", "program", "peak MB", "cpu s", "build s", "against the peer");
  for (const TCase& C : Cases) {
    auto Medians = [&](const std::vector<TRun>& V, double& Peak, double& Cpu, double& Phase) {
      std::vector<double> P, U, B;
      bool Ok = !V.empty();
      for (const TRun& R : V) {
        Ok = Ok && R.Ok;
        P.push_back(R.PeakMb), U.push_back(R.Cpu), B.push_back(R.Phase);
      }
      Peak = qlbench::Median(P), Cpu = qlbench::Median(U), Phase = qlbench::Median(B);
      return Ok;
    };
    double PeerPeak = 0, PeerCpu = 0, PeerPhase = 0;
    const bool PeerOk = Medians(Runs[C.Title][C.Peer], PeerPeak, PeerCpu, PeerPhase);
    for (const TProgram& P : Programs) {
      double Peak = 0, Cpu = 0, Phase = 0;
      if (!Medians(Runs[C.Title][P.Name], Peak, Cpu, Phase)) {
        std::printf("%-22s %-12s failed (see %s)\n", C.Title.c_str(), P.Name.c_str(), (Scratch / "errors.txt").c_str());
        continue;
      }
      std::string Against;
      char Buffer[160];
      if (PeerOk && C.BuildPhase) {
        snprintf(Buffer, sizeof Buffer, "Build cpu %.2fx (aim 2)", Phase / PeerCpu);
        Against = Buffer;
      } else if (PeerOk) {
        snprintf(Buffer, sizeof Buffer, "peak %.2fx%s, cpu %.2fx", Peak / PeerPeak,
                 C.Records == 200000 && C.Title.find("scan") != std::string::npos ? " (aim 1.5)" : "", Cpu / PeerCpu);
        Against = Buffer;
      }
      // A scan's peak over the same rows' own (from SQLite, by the same program): what reading
      // the table adds, beside the whole peak that the project's rows make.
      if (C.Title.find("scan") != std::string::npos) {
        double RowsPeak = 0, RowsCpu = 0, RowsPhase = 0;
        if (Medians(Runs["rows alone " + std::to_string(C.Records)][P.Name], RowsPeak, RowsCpu, RowsPhase) && RowsPeak > 0) {
          snprintf(Buffer, sizeof Buffer, "; over its rows alone %.2fx", Peak / RowsPeak);
          Against += Buffer;
        }
      }
      if (C.BuildPhase) snprintf(Buffer, sizeof Buffer, "%9.3f", Phase);
      else snprintf(Buffer, sizeof Buffer, "%9s", "");
      std::printf("%-22s %-12s %9.1f %9.3f %s   %s\n", C.Title.c_str(), P.Name.c_str(), Peak, Cpu, Buffer, Against.c_str());
    }
    if (PeerOk) std::printf("%-22s %-12s %9.1f %9.3f\n", C.Title.c_str(), C.Peer.c_str(), PeerPeak, PeerCpu);
    else std::printf("%-22s %-12s failed\n", C.Title.c_str(), C.Peer.c_str());
  }
  // Folders of many small tables: connecting (every table read) and listing them, per table.
  const std::vector<int> Counts =
      !Folders ? std::vector<int>{} : OneFolder > 0 ? std::vector<int>{OneFolder} : std::vector<int>{64, 257, 1024};
  std::map<int, std::map<std::string, std::vector<double>>> Connects;
  for (const int N : Counts) {
    const fs::path Folder = Scratch / ("tables" + std::to_string(N));
    fs::create_directories(Folder);
    char Name[16];
    for (int I = 0; I < N; ++I) {
      snprintf(Name, sizeof Name, "T%04d", I);
      MakeDBase(Folder, 20, Name);
    }
  }
  for (int Round = 0; Round < Rounds; ++Round)
    for (const int N : Counts)
      for (const TProgram& P : Programs) {
        const TRun Run = Measure(Quoted(P.Path) + " --child connect-dbase " +
                                     Quoted((Scratch / ("tables" + std::to_string(N))).string()) + " " + std::to_string(N),
                                 Scratch);
        Connects[N][P.Name].push_back(Run.Ok ? Run.Phase : -1);
      }
  if (!Counts.empty()) std::printf("\n%-22s %-12s %9s %12s\n", "folder of tables", "program", "connect s", "ms a table");
  for (const int N : Counts)
    for (const TProgram& P : Programs) {
      const std::vector<double>& V = Connects[N][P.Name];
      if (std::any_of(V.begin(), V.end(), [](double S) { return S < 0; })) {
        std::printf("%-22d %-12s failed (see %s)\n", N, P.Name.c_str(), (Scratch / "errors.txt").c_str());
        continue;
      }
      const double Seconds = qlbench::Median(V);
      std::printf("%-22d %-12s %9.3f %12.3f\n", N, P.Name.c_str(), Seconds, Seconds * 1000 / N);
    }
  std::printf("(%d rounds, medians; cpu: user + system of the process, GNU time)\n", Rounds);
  return 0;
}
