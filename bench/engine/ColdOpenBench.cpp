// SPDX-License-Identifier: MIT
// The open a desktop user waits for: a fresh process per open (start, open
// the table, end), the engine beside SQLite's backup of its file into
// :memory:, beside a process that only read()s the engine's file (the
// floor) and beside one that only loads the shared C++ runtime (the floor
// of any C++ program, which the engine cannot go below), the files in the
// page cache.
//
//   engine_cold_bench [--sizes 24,10000,100000,1000000,10000000] [--runs 5]
//                     [--pause 3] [--dir DIRECTORY] [--keep] [--static-runtime]
//
// --keep leaves the files of each size in the folder (grades-N.d and
// grades-N.sqlite), for timing the programs by hand. --static-runtime adds
// a row for comparison only: the engine's program with the C++ runtime
// linked into it, timed in the same turns (no distributed build links it
// so; the row shows what the shared runtime's start costs an open).
//
// Each size is measured back to back (the four programs in turn, A B C D
// A B C D ...) and then with a pause of --pause seconds before every start, as
// a user starts a program after the system has had time to take back the
// memory it lent. Ratios are taken run by run, so that they hold while the
// machine's speed drifts; the table gives medians with their minimum and
// maximum. Peak memory is the largest resident size of each process.

#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchGrades.h"
#include "dataset/TField.h"
#include "engine/TIlvarTable.h"

extern char** environ;

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "engine_cold_bench: %s\n", what.c_str());
  std::exit(1);
}

// ---- The files

void MakeEngineFile(const std::vector<bench::TGrade>& grades, const std::string& file) {
  ilvar::TIlvarTable table;
  table.FieldDefs().Add("MS", ds::ftString, 20);
  table.FieldDefs().Add("KOEF", ds::ftFloat);
  table.Open();
  ds::TField* ms = table.FieldByName("MS");
  ds::TField* koef = table.FieldByName("KOEF");
  for (const bench::TGrade& grade : grades) {
    table.Append();
    ms->SetAsString(grade.MS);
    koef->SetAsFloat(grade.KOEF);
    table.Post();
  }
  table.SaveToFile(file);
}

void Exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string message = error != nullptr ? error : "?";
    sqlite3_free(error);
    Fail(std::string(sql) + ": " + message);
  }
}

void MakeSqliteFile(const std::vector<bench::TGrade>& grades, const std::string& file) {
  std::remove(file.c_str());
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) Fail("cannot open " + file);
  Exec(db, "CREATE TABLE grade(MS TEXT, KOEF REAL)");
  Exec(db, "BEGIN");
  sqlite3_stmt* insert = nullptr;
  if (sqlite3_prepare_v2(db, "INSERT INTO grade(MS, KOEF) VALUES(?1, ?2)", -1, &insert,
                         nullptr) != SQLITE_OK) {
    Fail("prepare");
  }
  for (const bench::TGrade& grade : grades) {
    sqlite3_bind_text(insert, 1, grade.MS.data(), static_cast<int>(grade.MS.size()),
                      SQLITE_STATIC);
    sqlite3_bind_double(insert, 2, grade.KOEF);
    if (sqlite3_step(insert) != SQLITE_DONE) Fail("insert");
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  Exec(db, "COMMIT");
  sqlite3_close(db);
}

// ---- One process

struct TRun {
  double Ms = 0;
  double PeakMb = 0;
};

// Runs `command` through cold_run, which starts it from a small process
// and reports its time and peak.
TRun RunProcess(const std::string& runner, const std::vector<std::string>& command) {
  std::vector<char*> argv{const_cast<char*>(runner.c_str())};
  for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  int out[2];
  if (::pipe(out) != 0) Fail("cannot make a pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    Fail("cannot start " + runner);
  }
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string text;
  char buffer[256];
  for (;;) {
    const ssize_t got = ::read(out[0], buffer, sizeof buffer);
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(out[0]);
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) Fail("cannot wait for " + runner);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Fail(command[0] + " failed");
  double ms = 0;
  long peak_kb = 0;
  if (std::sscanf(text.c_str(), "%lf %ld", &ms, &peak_kb) != 2) Fail("no figures from " + runner);
  return {ms, static_cast<double>(peak_kb) / 1024.0};
}

// ---- Figures

struct TSpread {
  double Median = 0;
  double Min = 0;
  double Max = 0;
};

TSpread SpreadOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return {n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2, values.front(),
          values.back()};
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, value >= 100 ? "%.0f" : value >= 10 ? "%.1f" : "%.2f", value);
  return text;
}

std::string Show(const TSpread& s) {
  return Number(s.Median) + " [" + Number(s.Min) + "–" + Number(s.Max) + "]";
}

struct TCommands {
  std::string Runner;
  std::vector<std::string> Engine;
  std::vector<std::string> Sqlite;
  std::vector<std::string> Floor;
  std::vector<std::string> Runtime;
  // Empty unless asked for: the engine's program with the C++ runtime
  // linked into it, which no distributed build does.
  std::vector<std::string> StaticEngine;
};

// One row of the table: `engine` beside the others' runs of the same turns.
// A row without goals (the engine without the shared C++ runtime) shows no
// verdicts and nothing measured against that runtime.
void PrintRow(int records, const std::string& mode, const std::vector<TRun>& engine,
              const std::vector<TRun>& sqlite, const std::vector<TRun>& floor,
              const std::vector<TRun>& runtime, bool goals) {
  std::vector<double> engine_ms, sqlite_ms, floor_ms, runtime_ms, over_engine, over_floor,
      engine_peak, sqlite_peak, peak_ratio, over_runtime, sqlite_over_runtime;
  for (std::size_t run = 0; run < engine.size(); ++run) {
    const TRun& e = engine[run];
    const TRun& s = sqlite[run];
    engine_ms.push_back(e.Ms);
    sqlite_ms.push_back(s.Ms);
    floor_ms.push_back(floor[run].Ms);
    runtime_ms.push_back(runtime[run].Ms);
    over_engine.push_back(s.Ms / e.Ms);
    over_floor.push_back(e.Ms / floor[run].Ms);
    engine_peak.push_back(e.PeakMb);
    sqlite_peak.push_back(s.PeakMb);
    peak_ratio.push_back(e.PeakMb / s.PeakMb);
    over_runtime.push_back(e.Ms / runtime[run].Ms);
    sqlite_over_runtime.push_back(s.Ms / runtime[run].Ms);
  }
  const TSpread ratio = SpreadOf(over_engine);
  const TSpread floor_ratio = SpreadOf(over_floor);
  const double sqlite_goal = records >= 1000000 ? 1.5 : 1.0;
  const double floor_goal = records >= 100000 ? 1.5 : 1.8;
  std::string ratio_text = Show(ratio);
  std::string floor_text = Show(floor_ratio);
  std::string runtime_text = "–";
  std::string over_runtime_text = "–";
  std::string sqlite_over_runtime_text = "–";
  if (goals) {
    runtime_text = Show(SpreadOf(runtime_ms));
    ratio_text += " (≥ " + Number(sqlite_goal) + ": " + (ratio.Median >= sqlite_goal ? "yes" : "NO") +
                  ")";
    floor_text += " (≤ " + Number(floor_goal) + ": " +
                  (floor_ratio.Median <= floor_goal ? "yes" : "NO") + ")";
    over_runtime_text = Show(SpreadOf(over_runtime));
    sqlite_over_runtime_text = Show(SpreadOf(sqlite_over_runtime));
  }
  std::printf("| %d | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", records,
              mode.c_str(), Show(SpreadOf(engine_ms)).c_str(), Show(SpreadOf(sqlite_ms)).c_str(),
              Show(SpreadOf(floor_ms)).c_str(), ratio_text.c_str(), floor_text.c_str(),
              Show(SpreadOf(engine_peak)).c_str(), Show(SpreadOf(sqlite_peak)).c_str(),
              Show(SpreadOf(peak_ratio)).c_str(), runtime_text.c_str(), over_runtime_text.c_str(),
              sqlite_over_runtime_text.c_str());
}

void MeasureMode(int records, const char* mode, const TCommands& commands, int runs,
                 double pause_seconds) {
  std::vector<TRun> engine, sqlite, floor, runtime, static_engine;
  auto pause = [&] {
    if (pause_seconds > 0) {
      std::this_thread::sleep_for(std::chrono::duration<double>(pause_seconds));
    }
  };
  for (int run = 0; run < runs; ++run) {
    pause();
    engine.push_back(RunProcess(commands.Runner, commands.Engine));
    pause();
    sqlite.push_back(RunProcess(commands.Runner, commands.Sqlite));
    pause();
    floor.push_back(RunProcess(commands.Runner, commands.Floor));
    pause();
    runtime.push_back(RunProcess(commands.Runner, commands.Runtime));
    if (!commands.StaticEngine.empty()) {
      pause();
      static_engine.push_back(RunProcess(commands.Runner, commands.StaticEngine));
    }
  }
  PrintRow(records, mode, engine, sqlite, floor, runtime, true);
  if (!static_engine.empty()) {
    PrintRow(records,
             std::string(mode) + ", C++ runtime linked in (comparison only, never shipped)",
             static_engine, sqlite, floor, runtime, false);
  }
  std::fflush(stdout);
}

// The folder this program was started from, where the four measured
// programs are built beside it.
std::string OwnFolder() {
  char path[4096];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) Fail("cannot find its own folder");
  std::string folder(path, static_cast<std::size_t>(length));
  return folder.substr(0, folder.rfind('/'));
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes = {24, 10000, 100000, 1000000, 10000000};
  int runs = 5;
  double pause_seconds = 3;
  std::string dir;
  bool keep = false;
  bool static_runtime = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--sizes" && has_value) {
      const std::string text = argv[++i];
      sizes = bench::ParseSizes(text);
      if (sizes.empty()) Fail("bad size in --sizes: " + text);
    } else if (arg == "--runs" && has_value) {
      runs = std::atoi(argv[++i]);
      if (runs < 1) Fail("--runs must be at least 1");
    } else if (arg == "--pause" && has_value) {
      pause_seconds = std::atof(argv[++i]);
      if (pause_seconds < 0) Fail("--pause must not be negative");
    } else if (arg == "--dir" && has_value) {
      dir = argv[++i];
    } else if (arg == "--keep") {
      keep = true;
    } else if (arg == "--static-runtime") {
      static_runtime = true;
    } else {
      std::fprintf(stderr,
                   "usage: engine_cold_bench [--sizes 24,10000,100000,1000000,10000000] "
                   "[--runs 5] [--pause 3] [--dir DIRECTORY] [--keep] [--static-runtime]\n");
      return 2;
    }
  }
  std::string made_dir;
  if (dir.empty()) {
    char pattern[] = "/tmp/engine-cold-XXXXXX";
    if (mkdtemp(pattern) == nullptr) Fail("cannot make a scratch directory");
    dir = made_dir = pattern;
  }
  const std::string folder = OwnFolder();
  std::printf("# Cold open: a fresh process per open, %d runs, pause %s s (times in ms, peak "
              "memory in MB)\n\n",
              runs, Number(pause_seconds).c_str());
  std::printf("| records | starts | engine | SQLite backup into :memory: | read() floor | SQLite ÷ "
              "engine | engine ÷ floor | engine peak | SQLite peak | peak engine ÷ SQLite | C++ "
              "runtime floor | engine ÷ C++ runtime floor | SQLite ÷ C++ runtime floor |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  std::fflush(stdout);
  for (const int records : sizes) {
    const std::string stem = dir + "/grades-" + std::to_string(records);
    const std::string engine_file = stem + ".d";
    const std::string sqlite_file = stem + ".sqlite";
    {
      const std::vector<bench::TGrade> grades = bench::MakeGrades(records);
      MakeEngineFile(grades, engine_file);
      MakeSqliteFile(grades, sqlite_file);
    }
    TCommands commands{folder + "/cold_run",
                       {folder + "/engine_cold_open", engine_file, std::to_string(records)},
                       {folder + "/sqlite_cold_open", sqlite_file},
                       {folder + "/read_cold", engine_file},
                       {folder + "/cxx_runtime_cold", engine_file},
                       {}};
    if (static_runtime) {
      commands.StaticEngine = {folder + "/engine_cold_open_static", engine_file,
                               std::to_string(records)};
    }
    // Once each unmeasured: the files into the page cache, the programs too.
    RunProcess(commands.Runner, commands.Engine);
    RunProcess(commands.Runner, commands.Sqlite);
    RunProcess(commands.Runner, commands.Floor);
    RunProcess(commands.Runner, commands.Runtime);
    if (static_runtime) RunProcess(commands.Runner, commands.StaticEngine);
    MeasureMode(records, "back to back", commands, runs, 0);
    if (pause_seconds > 0) {
      MeasureMode(records, "after a pause", commands, runs, pause_seconds);
    }
    if (!keep) {
      std::remove(engine_file.c_str());
      std::remove(sqlite_file.c_str());
    }
  }
  if (!made_dir.empty() && !keep) rmdir(made_dir.c_str());
  return 0;
}
