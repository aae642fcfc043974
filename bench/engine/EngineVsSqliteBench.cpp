// SPDX-License-Identifier: MIT
// The engine beside SQLite on the same grade table, in one process: what a
// user who would otherwise hold the table in SQLite pays for opening,
// saving, sorting, searching, editing, deleting and walking, and the memory
// each record takes.
//
//   engine_sqlite_bench [--sizes 10000,100000,1000000] [--repetitions 3]
//                       [--dir DIRECTORY] [--only save]
//
// With --only save only the save figures are measured and shown.
//
// Every figure runs `repetitions` times. The first run (first touch: fresh
// heap, caches cold for that code) is shown apart from the median, minimum
// and maximum of the runs after it (warm); with one repetition the warm
// figures are those of the first run. The ratio is SQLite's time divided by
// the engine's: above 1 the engine is faster. For memory it is SQLite's
// bytes divided by the engine's. Goals apply from 1,000,000 records on; where
// two sizes are ten times apart, how the engine's figures grow between them
// is shown last.

#include <fcntl.h>
#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "BenchGrades.h"
#include "dataset/TField.h"
#include "engine/TIlvarTable.h"
#include "platform/LargeBlock.h"
#include "platform/LocaleText.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Bytes the heap hands out right now (small blocks and mapped ones), and the
// engine's large blocks, which it maps itself.
std::int64_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<std::int64_t>(info.uordblks) + static_cast<std::int64_t>(info.hblkhd) +
         plat::LargeBytesInUse();
}

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "engine_sqlite_bench: %s\n", what.c_str());
  std::exit(1);
}

// ---- The data

using bench::MakeGrades;
using bench::TGrade;

// The same name with the case of its Latin letters turned over: both sides
// then find it only when they ignore case (SQLite's NOCASE folds Latin only).
std::string FlipLatinCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    } else if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return text;
}

// ---- Timing

struct TSample {
  double First = 0;
  double Median = 0;
  double Min = 0;
  double Max = 0;
};

TSample Summarise(const std::vector<double>& runs) {
  TSample sample;
  sample.First = runs.front();
  std::vector<double> warm(runs.begin() + (runs.size() > 1 ? 1 : 0), runs.end());
  std::sort(warm.begin(), warm.end());
  sample.Min = warm.front();
  sample.Max = warm.back();
  const std::size_t n = warm.size();
  sample.Median = n % 2 == 1 ? warm[n / 2] : (warm[n / 2 - 1] + warm[n / 2]) / 2;
  return sample;
}

// Runs `setup` (untimed) and `measured` (timed) `repetitions` times; the
// measured step returns its own time when it times only part of itself.
TSample Measure(int repetitions, const std::function<void()>& setup,
                const std::function<double()>& measured) {
  std::vector<double> runs;
  for (int i = 0; i < repetitions; ++i) {
    if (setup) setup();
    runs.push_back(measured());
  }
  return Summarise(runs);
}

// ---- SQLite

void Check(sqlite3* db, int rc, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    Fail(std::string(what) + ": " + sqlite3_errmsg(db));
  }
}

void Exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = error != nullptr ? error : "?";
    sqlite3_free(error);
    Fail(std::string(sql) + ": " + message);
  }
}

sqlite3* OpenDb(const std::string& name) {
  sqlite3* db = nullptr;
  if (sqlite3_open(name.c_str(), &db) != SQLITE_OK) Fail("cannot open " + name);
  return db;
}

struct TStatement {
  sqlite3_stmt* stmt = nullptr;
  TStatement(sqlite3* db, const char* sql) {
    Check(db, sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), sql);
  }
  ~TStatement() { sqlite3_finalize(stmt); }
  TStatement(const TStatement&) = delete;
  TStatement& operator=(const TStatement&) = delete;
};

// The grade table inserted into `db` in one transaction.
void InsertGrades(sqlite3* db, const std::vector<TGrade>& grades) {
  Exec(db, "CREATE TABLE grade(MS TEXT, KOEF REAL)");
  Exec(db, "BEGIN");
  {
    TStatement insert(db, "INSERT INTO grade(MS, KOEF) VALUES(?1, ?2)");
    for (const TGrade& grade : grades) {
      sqlite3_bind_text(insert.stmt, 1, grade.MS.data(), static_cast<int>(grade.MS.size()),
                        SQLITE_STATIC);
      sqlite3_bind_double(insert.stmt, 2, grade.KOEF);
      Check(db, sqlite3_step(insert.stmt), "insert");
      sqlite3_reset(insert.stmt);
    }
  }
  Exec(db, "COMMIT");
}

void Backup(sqlite3* from, sqlite3* to) {
  sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
  if (backup == nullptr) Fail(std::string("backup: ") + sqlite3_errmsg(to));
  sqlite3_backup_step(backup, -1);
  Check(to, sqlite3_backup_finish(backup), "backup");
}

// A copy of the file database in memory.
// Runs `sql` once per rowid 1..records, bound to ?1, in one transaction;
// returns the seconds it took.
double PerRowInOneTransaction(sqlite3* db, const char* sql, int records, const char* what) {
  const auto start = Clock::now();
  Exec(db, "BEGIN");
  {
    TStatement statement(db, sql);
    for (int i = 1; i <= records; ++i) {
      sqlite3_bind_int(statement.stmt, 1, i);
      Check(db, sqlite3_step(statement.stmt), what);
      sqlite3_reset(statement.stmt);
    }
  }
  Exec(db, "COMMIT");
  return SecondsSince(start);
}

sqlite3* MemoryCopy(const std::string& file) {
  sqlite3* source = OpenDb(file);
  sqlite3* memory = OpenDb(":memory:");
  Backup(source, memory);
  sqlite3_close(source);
  return memory;
}

// ---- The engine

std::unique_ptr<ilvar::TIlvarTable> OpenEngine(const std::string& file) {
  auto table = std::make_unique<ilvar::TIlvarTable>();
  table->SetTableName(file);
  table->Open();
  return table;
}

// ---- The report

struct TRow {
  std::string Figure;
  std::string Unit;  // "ms", "µs", "B"
  TSample Engine;
  TSample Sqlite;
  double Goal = 0;  // 0: no goal
};

std::string Number(double value) {
  char text[32];
  if (value >= 100) {
    std::snprintf(text, sizeof text, "%.0f", value);
  } else if (value >= 10) {
    std::snprintf(text, sizeof text, "%.1f", value);
  } else {
    std::snprintf(text, sizeof text, "%.2f", value);
  }
  return text;
}

std::string Spread(const TSample& s) {
  return Number(s.Median) + " [" + Number(s.Min) + "–" + Number(s.Max) + "]";
}

void PrintTable(int records, int repetitions, const std::vector<TRow>& rows) {
  std::printf("\n### %d records, %d repetition(s)\n\n", records, repetitions);
  std::printf(
      "| figure | unit | engine first | engine warm median [min–max] | SQLite first | SQLite warm "
      "median [min–max] | SQLite ÷ engine first | SQLite ÷ engine warm | goal | met |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
  for (const TRow& row : rows) {
    const double first = row.Sqlite.First / row.Engine.First;
    const double warm = row.Sqlite.Median / row.Engine.Median;
    std::string goal = "–";
    std::string met = "–";
    if (row.Goal > 0) {
      goal = "≥ " + Number(row.Goal);
      if (records >= 1000000) met = warm >= row.Goal ? "yes" : "NO";
    }
    std::printf("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", row.Figure.c_str(),
                row.Unit.c_str(), Number(row.Engine.First).c_str(), Spread(row.Engine).c_str(),
                Number(row.Sqlite.First).c_str(), Spread(row.Sqlite).c_str(),
                Number(first).c_str(), Number(warm).c_str(), goal.c_str(), met.c_str());
  }
  std::fflush(stdout);
}

constexpr int kLocateCount = 100000;
// A search that scans the table is cut short after this many seconds and
// timed per call over the calls it made.
constexpr double kLocateBudget = 3.0;

std::vector<TRow> RunSize(int records, int repetitions, const std::string& dir, bool only_save) {
  const std::vector<TGrade> grades = MakeGrades(records);
  const std::string engine_file = dir + "/grades.d";
  const std::string sqlite_file = dir + "/grades.sqlite";
  const std::string sqlite_copy = dir + "/grades-copy.sqlite";
  std::vector<TRow> rows;
  const double ms = 1000.0;

  // The keys searched for: names of records spread over the table.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> pick(0, records - 1);
  std::vector<std::string> keys(kLocateCount);
  std::vector<std::string> flipped(kLocateCount);
  for (int i = 0; i < kLocateCount; ++i) {
    keys[static_cast<std::size_t>(i)] = grades[static_cast<std::size_t>(pick(random))].MS;
    flipped[static_cast<std::size_t>(i)] = FlipLatinCase(keys[static_cast<std::size_t>(i)]);
  }

  // ---- Save: the engine writes its whole table; SQLite inserts every row
  // and commits, or backs its in-memory copy up to a file.
  auto built = std::make_unique<ilvar::TIlvarTable>();
  built->FieldDefs().Add("MS", ds::ftString, 20);
  built->FieldDefs().Add("KOEF", ds::ftFloat);
  built->Open();
  {
    ds::TField* ms_field = built->FieldByName("MS");
    ds::TField* koef_field = built->FieldByName("KOEF");
    for (const TGrade& grade : grades) {
      built->Append();
      ms_field->SetAsString(grade.MS);
      koef_field->SetAsFloat(grade.KOEF);
      built->Post();
    }
  }
  TSample engine_save = Measure(repetitions, nullptr, [&] {
    const auto start = Clock::now();
    built->SaveToFile(engine_file);
    return SecondsSince(start) * ms;
  });
  built.reset();
  // The floor of a durable save: the same bytes written to a new file and
  // synced, as one write.
  std::string saved_bytes;
  {
    std::FILE* in = std::fopen(engine_file.c_str(), "rb");
    if (in == nullptr) Fail("cannot read " + engine_file);
    char buffer[1 << 16];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) saved_bytes.append(buffer, got);
    std::fclose(in);
  }
  const std::string written_file = dir + "/grades-written.d";
  TSample write_and_sync = Measure(
      repetitions, [&] { std::remove(written_file.c_str()); },
      [&] {
        const auto start = Clock::now();
        const int fd = ::open(written_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::write(fd, saved_bytes.data(), saved_bytes.size()) !=
                          static_cast<ssize_t>(saved_bytes.size()) ||
            ::fsync(fd) != 0 || ::close(fd) != 0) {
          Fail("cannot write " + written_file);
        }
        return SecondsSince(start) * ms;
      });
  std::remove(written_file.c_str());
  // What replacing a file whole or not at all costs beyond that, with the
  // same bytes: a new file without a name in the directory (a named one
  // where the file system has none), written and synced, given a name,
  // renamed over the file of the run before (whose pages and blocks the
  // rename then frees) and the directory synced.
  const std::string replaced_file = dir + "/grades-replaced.d";
  const std::string replaced_temporary = dir + "/.grades-replaced.d.tmp";
  {
    const int fd = ::open(replaced_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, saved_bytes.data(), saved_bytes.size()) !=
                      static_cast<ssize_t>(saved_bytes.size()) ||
        ::close(fd) != 0) {
      Fail("cannot write " + replaced_file);
    }
  }
  TSample safe_replace = Measure(repetitions, nullptr, [&] {
    const auto start = Clock::now();
    int fd = ::open(dir.c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC, 0644);
    const bool unnamed = fd >= 0;
    if (!unnamed)
      fd = ::open(replaced_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, saved_bytes.data(), saved_bytes.size()) !=
                      static_cast<ssize_t>(saved_bytes.size()) ||
        ::fsync(fd) != 0) {
      Fail("cannot write a new file in " + dir);
    }
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    if ((unnamed && ::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, replaced_temporary.c_str(),
                             AT_SYMLINK_FOLLOW) != 0) ||
        ::rename(replaced_temporary.c_str(), replaced_file.c_str()) != 0 || ::close(fd) != 0) {
      Fail("cannot replace " + replaced_file);
    }
    const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0 || ::fsync(dir_fd) != 0 || ::close(dir_fd) != 0) Fail("cannot sync " + dir);
    return SecondsSince(start) * ms;
  });
  std::remove(replaced_file.c_str());
  TSample sqlite_insert = Measure(
      repetitions, [&] { std::remove(sqlite_file.c_str()); },
      [&] {
        const auto start = Clock::now();
        sqlite3* db = OpenDb(sqlite_file);
        InsertGrades(db, grades);
        sqlite3_close(db);
        return SecondsSince(start) * ms;
      });
  sqlite3* memory = MemoryCopy(sqlite_file);
  TSample sqlite_backup_out = Measure(
      repetitions, [&] { std::remove(sqlite_copy.c_str()); },
      [&] {
        const auto start = Clock::now();
        sqlite3* db = OpenDb(sqlite_copy);
        Backup(memory, db);
        sqlite3_close(db);
        return SecondsSince(start) * ms;
      });
  std::remove(sqlite_copy.c_str());
  // Not SQLite: the ratio is the plain write's time over the save's, so the
  // goal of a save within 1.25 times the write is 0.8.
  const TRow save_vs_write{"durable save (vs writing and syncing its bytes, not SQLite)", "ms",
                           engine_save, write_and_sync, 0.8};
  const TRow save_vs_replace{
      "durable save (vs replacing the file safely with its bytes, not SQLite)", "ms", engine_save,
      safe_replace, 0};
  if (only_save) {
    sqlite3_close(memory);
    rows.push_back({"durable save (vs insert and commit)", "ms", engine_save, sqlite_insert, 8});
    rows.push_back({"durable save (vs backup of :memory: to a file)", "ms", engine_save,
                    sqlite_backup_out, 0});
    rows.push_back(save_vs_write);
    rows.push_back(save_vs_replace);
    std::remove(engine_file.c_str());
    std::remove(sqlite_file.c_str());
    PrintTable(records, repetitions, rows);
    return rows;
  }

  // ---- Open: the engine reads its file into memory; SQLite reads every row
  // of its file, or backs the file up into :memory:.
  std::int64_t engine_bytes = 0;
  TSample engine_open = Measure(repetitions, nullptr, [&] {
    const std::int64_t before = HeapInUse();
    const auto start = Clock::now();
    auto table = OpenEngine(engine_file);
    const double t = SecondsSince(start) * ms;
    engine_bytes = HeapInUse() - before;
    return t;
  });
  TSample sqlite_read = Measure(repetitions, nullptr, [&] {
    const auto start = Clock::now();
    sqlite3* db = OpenDb(sqlite_file);
    double sum = 0;
    {
      TStatement select(db, "SELECT MS, KOEF FROM grade");
      while (sqlite3_step(select.stmt) == SQLITE_ROW) {
        sum += sqlite3_column_double(select.stmt, 1) + sqlite3_column_bytes(select.stmt, 0);
      }
    }
    sqlite3_close(db);
    const double t = SecondsSince(start) * ms;
    if (sum == 0) Fail("nothing read");
    return t;
  });
  std::int64_t sqlite_bytes = 0;
  TSample sqlite_backup_in = Measure(repetitions, nullptr, [&] {
    const std::int64_t before = HeapInUse();
    const auto start = Clock::now();
    sqlite3* db = MemoryCopy(sqlite_file);
    const double t = SecondsSince(start) * ms;
    sqlite_bytes = HeapInUse() - before;
    sqlite3_close(db);
    return t;
  });
  rows.push_back({"open (vs backup of the file into :memory:)", "ms", engine_open,
                  sqlite_backup_in, 1.4});
  rows.push_back({"open (vs reading every row of the file)", "ms", engine_open, sqlite_read, 0});
  rows.push_back({"durable save (vs insert and commit)", "ms", engine_save, sqlite_insert, 8});
  rows.push_back(
      {"durable save (vs backup of :memory: to a file)", "ms", engine_save, sqlite_backup_out, 0});
  rows.push_back(save_vs_write);
  rows.push_back(save_vs_replace);

  // ---- Key order on MS.
  auto table = OpenEngine(engine_file);
  auto engine_order = [&](bool case_insensitive) {
    return Measure(
        repetitions,
        [&] {
          table->SetIndexFieldNames("");
          table->SetSortOptions(case_insensitive ? ilvar::TIlvarSortOptions{ilvar::vsoCaseInsensitive}
                                                 : ilvar::TIlvarSortOptions{});
        },
        [&] {
          const auto start = Clock::now();
          table->SetIndexFieldNames("MS");
          return SecondsSince(start) * ms;
        });
  };
  auto sqlite_order = [&](const char* create) {
    return Measure(
        repetitions, [&] { Exec(memory, "DROP INDEX IF EXISTS grade_ms"); },
        [&] {
          const auto start = Clock::now();
          Exec(memory, create);
          return SecondsSince(start) * ms;
        });
  };
  const TSample engine_sort_cs = engine_order(false);
  const TSample sqlite_index_cs = sqlite_order("CREATE INDEX grade_ms ON grade(MS)");

  // ---- Locate on the case-sensitive order, against the indexed look-up.
  int engine_found = 0;
  int sqlite_found = 0;
  const double us_each = 1e6 / kLocateCount;
  int engine_calls = 0;
  auto engine_locate = [&](const std::vector<std::string>& wanted, ds::TLocateOptions options) {
    return Measure(repetitions, nullptr, [&] {
      engine_found = 0;
      engine_calls = 0;
      const auto start = Clock::now();
      for (const std::string& key : wanted) {
        engine_found += table->Locate("MS", plat::TVariant(key), options);
        ++engine_calls;
        if (engine_calls % 64 == 0 && SecondsSince(start) > kLocateBudget) break;
      }
      return SecondsSince(start) * 1e6 / engine_calls;
    });
  };
  const TSample engine_locate_cs = engine_locate(keys, {});
  auto sqlite_lookup = [&](const char* sql, const std::vector<std::string>& wanted) {
    return Measure(repetitions, nullptr, [&] {
      sqlite_found = 0;
      TStatement select(memory, sql);
      const auto start = Clock::now();
      for (const std::string& key : wanted) {
        sqlite3_bind_text(select.stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (sqlite3_step(select.stmt) == SQLITE_ROW) ++sqlite_found;
        sqlite3_reset(select.stmt);
      }
      return SecondsSince(start) * us_each;
    });
  };
  const TSample sqlite_lookup_cs =
      sqlite_lookup("SELECT rowid, KOEF FROM grade WHERE MS = ?1", keys);
  if (engine_found != engine_calls || sqlite_found != kLocateCount) {
    Fail("case-sensitive look-ups found " + std::to_string(engine_found) + " and " +
         std::to_string(sqlite_found));
  }

  const TSample engine_sort_ci = engine_order(true);
  const TSample sqlite_index_ci = sqlite_order("CREATE INDEX grade_ms ON grade(MS COLLATE NOCASE)");
  const TSample engine_locate_ci = engine_locate(flipped, {ds::loCaseInsensitive});
  const TSample sqlite_lookup_ci = sqlite_lookup(
      "SELECT rowid, KOEF FROM grade WHERE MS = ?1 COLLATE NOCASE", flipped);
  if (engine_found != engine_calls || sqlite_found != kLocateCount) {
    Fail("case-insensitive look-ups found " + std::to_string(engine_found) + " and " +
         std::to_string(sqlite_found));
  }
  Exec(memory, "DROP INDEX IF EXISTS grade_ms");
  table->SetIndexFieldNames("");
  table->SetSortOptions({});

  rows.push_back({"key order on MS, case-sensitive (vs CREATE INDEX)", "ms", engine_sort_cs,
                  sqlite_index_cs, 2});
  rows.push_back({"key order on MS, case-insensitive (vs CREATE INDEX … COLLATE NOCASE)", "ms",
                  engine_sort_ci, sqlite_index_ci, records >= 10000000 ? 2.5 : 2});
  rows.push_back({"Locate MS, each (vs indexed prepared look-up)", "µs", engine_locate_cs,
                  sqlite_lookup_cs, 3});
  rows.push_back({"Locate MS with loCaseInsensitive on the case-insensitive order, each (vs "
                  "NOCASE look-up)",
                  "µs", engine_locate_ci, sqlite_lookup_ci, 3});

  // ---- Walk every record, reading KOEF.
  const TSample engine_walk = Measure(repetitions, nullptr, [&] {
    ds::TField* koef = table->FieldByName("KOEF");
    double sum = 0;
    const auto start = Clock::now();
    table->First();
    while (!table->Eof()) {
      sum += koef->AsFloat();
      table->Next();
    }
    const double t = SecondsSince(start) * ms;
    if (sum == 0) Fail("nothing walked");
    return t;
  });
  const TSample sqlite_walk = Measure(repetitions, nullptr, [&] {
    double sum = 0;
    TStatement select(memory, "SELECT KOEF FROM grade");
    const auto start = Clock::now();
    while (sqlite3_step(select.stmt) == SQLITE_ROW) sum += sqlite3_column_double(select.stmt, 0);
    const double t = SecondsSince(start) * ms;
    if (sum == 0) Fail("nothing walked");
    return t;
  });
  rows.push_back({"walk every record (vs stepping a SELECT)", "ms", engine_walk, sqlite_walk, 0});
  table.reset();
  sqlite3_close(memory);

  // ---- Edit and post KOEF of every record, on a freshly opened table.
  std::unique_ptr<ilvar::TIlvarTable> edited;
  const TSample engine_edit = Measure(
      repetitions, [&] { edited = OpenEngine(engine_file); },
      [&] {
        ds::TField* koef = edited->FieldByName("KOEF");
        const auto start = Clock::now();
        edited->First();
        while (!edited->Eof()) {
          edited->Edit();
          koef->SetAsFloat(koef->AsFloat() + 1);
          edited->Post();
          edited->Next();
        }
        return SecondsSince(start) * ms;
      });
  edited.reset();
  sqlite3* fresh = nullptr;
  const TSample sqlite_update = Measure(
      repetitions,
      [&] {
        if (fresh != nullptr) sqlite3_close(fresh);
        fresh = MemoryCopy(sqlite_file);
      },
      [&] {
        return PerRowInOneTransaction(fresh, "UPDATE grade SET KOEF = KOEF + 1 WHERE rowid = ?1",
                                      records, "update") *
               ms;
      });
  rows.push_back({"edit and post KOEF of every record (vs one UPDATE per row)", "ms", engine_edit,
                  sqlite_update, 0});

  // ---- Delete every record one at a time.
  const TSample engine_delete = Measure(
      repetitions, [&] { edited = OpenEngine(engine_file); },
      [&] {
        const auto start = Clock::now();
        edited->First();
        while (!edited->IsEmpty()) edited->Delete();
        return SecondsSince(start) * ms;
      });
  edited.reset();
  const TSample sqlite_delete = Measure(
      repetitions,
      [&] {
        if (fresh != nullptr) sqlite3_close(fresh);
        fresh = MemoryCopy(sqlite_file);
      },
      [&] {
        return PerRowInOneTransaction(fresh, "DELETE FROM grade WHERE rowid = ?1", records,
                                      "delete") *
               ms;
      });
  sqlite3_close(fresh);
  rows.push_back({"delete every record one at a time (vs one DELETE per row)", "ms",
                  engine_delete, sqlite_delete, 1});

  // ---- Memory per record: the heap taken by the open table, against the
  // heap taken by the :memory: copy. The ratio is SQLite's bytes over the
  // engine's, so the goal of at most twice SQLite's memory is 0.5.
  TSample engine_memory;
  engine_memory.First = engine_memory.Median = engine_memory.Min = engine_memory.Max =
      static_cast<double>(engine_bytes) / records;
  TSample sqlite_memory;
  sqlite_memory.First = sqlite_memory.Median = sqlite_memory.Min = sqlite_memory.Max =
      static_cast<double>(sqlite_bytes) / records;
  rows.push_back({"memory per record after open (vs :memory: copy)", "B", engine_memory,
                  sqlite_memory, 1 / 1.6});

  std::remove(engine_file.c_str());
  std::remove(sqlite_file.c_str());
  PrintTable(records, repetitions, rows);
  std::printf("\nThe first open in the process ÷ a warm open: %s (goal at 1M: ≤ 2)\n",
              Number(engine_open.First / engine_open.Median).c_str());
  std::fflush(stdout);
  return rows;
}

// How the engine's warm figures grow from `small` records to `large`: a
// linear figure by at most 12× for ten times the records, a sort by at most
// 1.3× what n log n predicts; a figure per call or per record is shown
// without a goal.
void PrintGrowth(int small, int large, const std::vector<TRow>& from, const std::vector<TRow>& to) {
  const double times = static_cast<double>(large) / small;
  const double sort_prediction = times * std::log(static_cast<double>(large)) /
                                 std::log(static_cast<double>(small));
  std::printf("\n### The engine from %d to %d records\n\n", small, large);
  std::printf("| figure | grows | expected | met |\n|---|---|---|---|\n");
  for (std::size_t i = 0; i < from.size() && i < to.size(); ++i) {
    const double grows = to[i].Engine.Median / from[i].Engine.Median;
    std::string expected = "–";
    std::string met = "–";
    if (from[i].Figure.rfind("key order", 0) == 0) {
      expected = "≤ " + Number(1.3 * sort_prediction) + " (1.3 × n log n's " +
                 Number(sort_prediction) + ")";
      met = grows <= 1.3 * sort_prediction ? "yes" : "NO";
    } else if (from[i].Unit == "ms") {
      expected = "≤ " + Number(1.2 * times);
      met = grows <= 1.2 * times ? "yes" : "NO";
    }
    std::printf("| %s | %s× | %s | %s |\n", from[i].Figure.c_str(), Number(grows).c_str(),
                expected.c_str(), met.c_str());
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes = {10000, 100000, 1000000};
  int repetitions = 3;
  std::string dir;
  bool only_save = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--sizes" && has_value) {
      const std::string text = argv[++i];
      sizes = bench::ParseSizes(text);
      if (sizes.empty()) Fail("bad size in --sizes: " + text);
    } else if (arg == "--repetitions" && has_value) {
      repetitions = std::atoi(argv[++i]);
      if (repetitions < 1) Fail("--repetitions must be at least 1");
    } else if (arg == "--dir" && has_value) {
      dir = argv[++i];
    } else if (arg == "--only" && has_value && std::string(argv[i + 1]) == "save") {
      only_save = true;
      ++i;
    } else {
      std::fprintf(stderr,
                   "usage: engine_sqlite_bench [--sizes 10000,100000,1000000] "
                   "[--repetitions 3] [--dir DIRECTORY] [--only save]\n");
      return 2;
    }
  }
  std::string made_dir;
  if (dir.empty()) {
    char pattern[] = "/tmp/engine-sqlite-XXXXXX";
    if (mkdtemp(pattern) == nullptr) Fail("cannot make a scratch directory");
    dir = made_dir = pattern;
  }
  std::printf("# The engine beside SQLite %s (times in ms unless marked µs; memory in bytes)\n",
              sqlite3_libversion());
  std::vector<std::pair<int, std::vector<TRow>>> runs;
  for (int records : sizes) runs.emplace_back(records, RunSize(records, repetitions, dir, only_save));
  for (const auto& [small, from] : runs) {
    for (const auto& [large, to] : runs) {
      if (large == small * 10) PrintGrowth(small, large, from, to);
    }
  }
  if (!made_dir.empty()) rmdir(made_dir.c_str());
  return 0;
}
