/* SPDX-License-Identifier: MIT */
/* What the memory of a table costs a fresh process by itself: it is given
 * BYTES of new memory, writes a byte of every page of it from THREADS
 * threads (each a slice, as the load's workers do) and ends. Nothing is
 * read or parsed, so an open that must hold that many bytes can be no
 * faster than this.
 *
 *   touch_cold BYTES THREADS
 */

#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>

enum { kPage = 4096, kMaxThreads = 64 };

static char* memory;
static size_t total;
static int threads;

static void* Touch(void* argument) {
  const size_t slice = (size_t)argument;
  const size_t first = total / (size_t)threads * slice;
  const size_t end = slice + 1 == (size_t)threads ? total : total / (size_t)threads * (slice + 1);
  for (size_t at = first - first % kPage; at < end; at += kPage) memory[at] = 1;
  return NULL;
}

int main(int argc, char** argv) {
  pthread_t workers[kMaxThreads];
  if (argc != 3) {
    fprintf(stderr, "usage: touch_cold BYTES THREADS\n");
    return 2;
  }
  total = strtoull(argv[1], NULL, 10);
  threads = atoi(argv[2]);
  if (total == 0 || threads < 1 || threads > kMaxThreads) return 2;
  memory = mmap(NULL, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return 1;
  for (int i = 1; i < threads; ++i) {
    if (pthread_create(&workers[i], NULL, Touch, (void*)(size_t)i) != 0) return 1;
  }
  Touch((void*)0);
  for (int i = 1; i < threads; ++i) pthread_join(workers[i], NULL);
  return 0;
}
