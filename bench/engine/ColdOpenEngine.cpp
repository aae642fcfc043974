// SPDX-License-Identifier: MIT
// One cold open of a table file, as a program that holds its table in the
// engine pays it: the process starts, opens the table and ends.
//
//   engine_cold_open FILE RECORDS
//
// Exits 0 when the table opened with RECORDS records, 1 otherwise.

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "engine/TIlvarTable.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: engine_cold_open FILE RECORDS\n");
    return 2;
  }
  try {
    ilvar::TIlvarTable table;
    table.SetTableName(argv[1]);
    table.Open();
    return table.RecordCount() == std::atoi(argv[2]) ? 0 : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "engine_cold_open: %s\n", error.what());
    return 1;
  }
}
