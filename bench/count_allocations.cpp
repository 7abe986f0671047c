// Counts the heap allocations of a process it is preloaded into (LD_PRELOAD): malloc,
// calloc, realloc, reallocarray, valloc and the aligned ones, operator new's included (it
// calls malloc). Every 10 ms the count so far replaces the file COUNT_ALLOCATIONS_FILE names, so
// that a script can take it before and after a run of requests (the server takes the
// signals a script could send, and a thread of the counter's own is quieter than any).
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void __libc_free(void* block);
}

namespace {

std::atomic<unsigned long long> allocations{0};
const char* count_file = nullptr;

void count() { allocations.fetch_add(1, std::memory_order_relaxed); }

// Written by hand, with no allocation of its own, then renamed over the file: a reader
// never sees half a number.
void write_count() {
  char digits[32];
  int at = sizeof digits;
  unsigned long long value = allocations.load(std::memory_order_relaxed);
  do {
    digits[--at] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0 && at > 0);
  char part[4096];
  if (snprintf(part, sizeof part, "%s.part", count_file) >= static_cast<int>(sizeof part)) return;
  const int file = open(part, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (file < 0) return;
  const ssize_t written = write(file, digits + at, sizeof digits - at);
  close(file);
  if (written > 0) rename(part, count_file);
}

void* keep_writing(void*) {
  for (;;) {
    write_count();
    usleep(10000);
  }
  return nullptr;
}

__attribute__((constructor)) void start_counting() {
  count_file = std::getenv("COUNT_ALLOCATIONS_FILE");
  if (count_file == nullptr) return;
  // the writer takes no signal: the server's own thread waits for them, and a signal sent
  // to the process must reach it
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  pthread_t writer;
  if (pthread_create(&writer, nullptr, keep_writing, nullptr) == 0) pthread_detach(writer);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) noexcept {
  count();
  return __libc_malloc(size);
}

void* calloc(std::size_t count_of, std::size_t size) noexcept {
  count();
  return __libc_calloc(count_of, size);
}

void* realloc(void* block, std::size_t size) noexcept {
  count();
  return __libc_realloc(block, size);
}

void* memalign(std::size_t alignment, std::size_t size) noexcept {
  count();
  return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept { return memalign(alignment, size); }

void* valloc(std::size_t size) noexcept {
  count();
  return __libc_valloc(size);
}

void* reallocarray(void* block, std::size_t count_of, std::size_t size) noexcept {
  if (size != 0 && count_of > static_cast<std::size_t>(-1) / size) {
    errno = ENOMEM;
    return nullptr;
  }
  return realloc(block, count_of * size);
}

int posix_memalign(void** block, std::size_t alignment, std::size_t size) noexcept {
  // a power of two and a multiple of a pointer's size, or the call is refused untouched
  if (alignment == 0 || (alignment & (alignment - 1)) != 0 || alignment % sizeof(void*) != 0) return EINVAL;
  void* made = memalign(alignment, size);
  if (made == nullptr) return ENOMEM;
  *block = made;
  return 0;
}

void free(void* block) noexcept { __libc_free(block); }

}  // extern "C"
