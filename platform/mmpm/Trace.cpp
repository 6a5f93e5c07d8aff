/*
 * Appends formatted, time-stamped lines to a file named by an environment variable. TraceReopen
 * sets a pair of descriptors: g_fd, used under the mutex, and its atomic copy, which TraceOn reads
 * without the lock. TraceEvent returns early on that copy, formats its line outside the lock, and
 * takes the mutex just for the write.
 */
#include "Trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

namespace mmpm {

namespace {
// g_traceMutex (a leaf lock) guards the file; g_traceFd mirrors
// the file for the cheap check of TraceOn.
std::mutex g_traceMutex;
int g_fd = -1;
std::atomic<int> g_traceFd{-1};
}  // namespace

void TraceReopen() {
  const char* name = std::getenv("SONILO_AUDIO_TRACE");
  std::lock_guard<std::mutex> lock(g_traceMutex);
  std::string wanted = name ? name : "";
  if (wanted.empty() && g_fd < 0) return;
  if (g_fd >= 0) close(g_fd);  // opened anew: the file may have been replaced
  g_fd = -1;
  if (!wanted.empty()) {
    g_fd = open(wanted.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (g_fd < 0) {
      std::fprintf(stderr, "sonilo: cannot open the audio trace %s: %s\n", wanted.c_str(),
                   std::strerror(errno));
    }
  }
  g_traceFd.store(g_fd, std::memory_order_release);
}

bool TraceOn() { return g_traceFd.load(std::memory_order_acquire) >= 0; }

void TraceEvent(USHORT usDeviceID, const char* pszFormat, ...) {
  if (!TraceOn()) return;
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  char line[512];
  int n = std::snprintf(line, sizeof line, "%lld.%06ld %u ", static_cast<long long>(ts.tv_sec),
                        ts.tv_nsec / 1000, usDeviceID);
  va_list args;
  va_start(args, pszFormat);
  // The size keeps one byte free for the newline. The result is the untruncated length, so a
  // 600-character text is clamped to 510 and the newline lands at index 510.
  int m = std::vsnprintf(line + n, sizeof line - n - 1, pszFormat, args);
  va_end(args);
  if (m < 0) m = 0;
  size_t len = n + static_cast<size_t>(m);
  if (len > sizeof line - 2) len = sizeof line - 2;
  line[len++] = '\n';
  std::lock_guard<std::mutex> lock(g_traceMutex);
  // TraceReopen may have closed the file since the unlocked test above.
  if (g_fd >= 0) {
    ssize_t w = write(g_fd, line, len);
    (void)w;
  }
}

}  // namespace mmpm
