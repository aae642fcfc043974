/* SPDX-License-Identifier: MIT */
/* Runs one program as a fresh process and prints its wall time in
 * milliseconds and its peak resident size in kilobytes:
 *
 *   cold_run PROGRAM [ARG ...]
 *
 * A process's peak counts the memory of whatever started it until its exec,
 * so the measured program is started from this small one rather than from
 * the benchmark, which holds the tables it made. Exits 0 when the program
 * ran and exited 0. */

#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
  struct timespec start, end;
  struct rusage usage;
  int status = 0;
  pid_t pid;
  if (argc < 2) {
    fprintf(stderr, "usage: cold_run PROGRAM [ARG ...]\n");
    return 2;
  }
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid = fork();
  if (pid < 0) return 1;
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDOUT_FILENO);
    execv(argv[1], argv + 1);
    _exit(127);
  }
  if (wait4(pid, &status, 0, &usage) != pid) return 1;
  clock_gettime(CLOCK_MONOTONIC, &end);
  printf("%.6f %ld\n",
         (double)(end.tv_sec - start.tv_sec) * 1e3 + (double)(end.tv_nsec - start.tv_nsec) / 1e6,
         usage.ru_maxrss);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
