/* SPDX-License-Identifier: MIT */
/* The floor of a cold open: a process that only read()s the whole file, a
 * megabyte at a time into one buffer, and ends.
 *
 *   read_cold FILE
 */

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

static char buffer[1 << 20];

int main(int argc, char** argv) {
  struct stat info;
  long long total = 0;
  int fd;
  if (argc != 2) {
    fprintf(stderr, "usage: read_cold FILE\n");
    return 2;
  }
  fd = open(argv[1], O_RDONLY);
  if (fd < 0 || fstat(fd, &info) != 0) return 1;
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    total += got;
  }
  close(fd);
  return total == (long long)info.st_size ? 0 : 1;
}
