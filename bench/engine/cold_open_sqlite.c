/* SPDX-License-Identifier: MIT */
/* One cold open of an SQLite file as a program that holds its table in
 * memory pays it: the process starts, backs the file up into :memory: and
 * ends.
 *
 *   sqlite_cold_open FILE
 */

#include <sqlite3.h>
#include <stdio.h>

int main(int argc, char** argv) {
  sqlite3* file = NULL;
  sqlite3* memory = NULL;
  sqlite3_backup* backup = NULL;
  int rc = 1;
  if (argc != 2) {
    fprintf(stderr, "usage: sqlite_cold_open FILE\n");
    return 2;
  }
  if (sqlite3_open_v2(argv[1], &file, SQLITE_OPEN_READONLY, NULL) == SQLITE_OK &&
      sqlite3_open(":memory:", &memory) == SQLITE_OK) {
    backup = sqlite3_backup_init(memory, "main", file, "main");
    if (backup != NULL) {
      sqlite3_backup_step(backup, -1);
      rc = sqlite3_backup_finish(backup) == SQLITE_OK ? 0 : 1;
    }
  }
  if (rc != 0) fprintf(stderr, "sqlite_cold_open: %s\n", sqlite3_errmsg(memory ? memory : file));
  sqlite3_close(memory);
  sqlite3_close(file);
  return rc;
}
