/*
 * Puts a fopencookie stream in front of standard output and standard error where they are
 * terminals, and assigns it to stdout or stderr. stdio passes its bytes to WriteVisible, which
 * filters them through AppendVisible and sends the result with write(). A Stream record per
 * descriptor carries a trailing 0xC2 from one write to the next; CloseStream sends one that is
 * still held.
 */
#include "TerminalStreams.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

#include "../vio/CodePage.h"

namespace cp {

namespace {

struct Stream {
  int fd;
  bool fUtf8;
  bool fPendingC2;
};

void AppendHex(std::string& out, unsigned char b) {
  static const char kDigits[] = "0123456789abcdef";
  out += "\\x";
  out += kDigits[b >> 4];
  out += kDigits[b & 0x0F];
}

bool Passes(unsigned char b) { return b == '\n' || b == '\r' || b == '\t' || b == '\b'; }

bool WriteAll(int fd, const char* p, size_t cb) {
  while (cb) {
    const ssize_t n = write(fd, p, cb);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    cb -= static_cast<size_t>(n);
  }
  return true;
}

ssize_t WriteVisible(void* pv, const char* pch, size_t cb) {
  Stream& s = *static_cast<Stream*>(pv);
  std::string out;
  out.reserve(cb + 16);
  AppendVisible(out, pch, cb, s.fUtf8, &s.fPendingC2);
  if (!WriteAll(s.fd, out.data(), out.size())) return -1;
  // Counts the bytes taken from stdio, not those sent: one Esc becomes four characters in out, yet
  // the answer must be 1.
  return static_cast<ssize_t>(cb);
}

int CloseStream(void* pv) {
  Stream& s = *static_cast<Stream*>(pv);
  if (s.fPendingC2) WriteAll(s.fd, "\xC2", 1);
  s.fPendingC2 = false;
  return 0;
}

// The state of the two streams (they live until the process ends).
Stream g_aStreams[2];

FILE* VisibleStream(int fd, bool fUtf8, int iBuffering) {
  Stream* ps = &g_aStreams[fd == STDOUT_FILENO ? 0 : 1];
  *ps = Stream{fd, fUtf8, false};
  cookie_io_functions_t io = {nullptr, WriteVisible, nullptr, CloseStream};
  FILE* pf = fopencookie(ps, "w", io);
  if (!pf) return nullptr;
  setvbuf(pf, nullptr, iBuffering, BUFSIZ);
  return pf;
}

}  // namespace

void AppendVisible(std::string& out, const char* pch, size_t cb, bool fUtf8, bool* pfPendingC2) {
  for (size_t i = 0; i < cb; ++i) {
    const unsigned char b = static_cast<unsigned char>(pch[i]);
    if (*pfPendingC2) {
      *pfPendingC2 = false;
      if (b >= 0x80 && b < 0xA0) {  // U+0080..U+009F
        AppendHex(out, 0xC2);
        AppendHex(out, b);
        continue;
      }
      // The held byte began no C1 control, so it goes out unchanged and b still takes the tests
      // below: C2 A9 passes whole, C2 1B gives C2 and then "\x1b", and C2 C2 holds the second.
      out += '\xC2';
    }
    if ((b < 0x20 && !Passes(b)) || b == 0x7F) {
      AppendHex(out, b);
    } else if (fUtf8 && b == 0xC2) {
      *pfPendingC2 = true;
    } else if (!fUtf8 && b >= 0x80 && b < 0xA0) {
      AppendHex(out, b);  // a single-byte C1 control in an 8-bit character set
    } else {
      out += static_cast<char>(b);
    }
  }
}

void GuardTerminalStreams() {
  const bool fUtf8 =
      vio::LocaleIsUtf8(getenv("LC_ALL"), getenv("LC_CTYPE"), getenv("LANG"));
  if (isatty(STDOUT_FILENO)) {
    if (FILE* pf = VisibleStream(STDOUT_FILENO, fUtf8, _IOLBF)) stdout = pf;
  }
  if (isatty(STDERR_FILENO)) {
    // Unbuffered, so the two bytes of one character can arrive in separate writes; fPendingC2
    // joins them.
    if (FILE* pf = VisibleStream(STDERR_FILENO, fUtf8, _IONBF)) stderr = pf;
  }
}

}  // namespace cp
