// A small program for the tests that need a process of their own: the
// 32-bit path (SONILO_NO_LARGEFILE=1 hides the large-file calls from the
// first lookup on) and the truncation check, which ends the program.
//
//   file_probe MODE DIR
// Prints "ok" and ends with 0 when every check of the mode held, prints
// "FAIL: ..." and ends with 1 otherwise. The truncation modes do not return.
#include <cstdio>
#include <cstring>
#include <string>

#include "File.h"
#include "Trap.h"
#include "os2cp.h"

namespace {

constexpr ULONG kCreate = OPEN_ACTION_REPLACE_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW;
constexpr ULONG kReadWrite = OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYWRITE;
constexpr ULONGLONG kFourGiB = 1ull << 32;

std::string g_strFailure;

void Check(bool f, const char* pszWhat) {
  if (!f && g_strFailure.empty()) g_strFailure = pszWhat;
}

int Result() {
  if (!g_strFailure.empty()) {
    std::printf("FAIL: %s\n", g_strFailure.c_str());
    return 1;
  }
  std::printf("ok\n");
  return 0;
}

int NotEnded(const char* pszWhat) {
  std::printf("FAIL: %s returned\n", pszWhat);
  return 1;
}

// Open, write, seek, read and size through the 32-bit calls, up to just
// below 2 GiB (a sparse file).
int RoundTrip32(const std::string& strDir) {
  Check(!CFile::Has64BitApi(), "the large-file calls are still visible");
  CFile file;
  ULONG ulAction = 0;
  Check(file.Open((strDir + "/r32").c_str(), &ulAction, 16u, kCreate, kReadWrite) == NO_ERROR,
        "open");
  Check(ulAction == FILE_CREATED, "action code");
  Check(file.QuerySize() == _qword(16u), "initial size");
  const _qword qwFar(0x7FFFFFF0u);
  Check(file.Seek(qwFar, FILE_BEGIN) == qwFar, "seek near 2 GiB");
  ULONG cb = 0;
  Check(file.Write("abcd", 4, &cb) == NO_ERROR && cb == 4, "write");
  Check(file.Tell() == qwFar + 4u, "tell");
  Check(file.QuerySize() == qwFar + 4u, "size near 2 GiB");
  Check(file.Seek(0u, FILE_END) == qwFar + 4u, "seek to the end");
  Check(file.Seek(qwFar, FILE_BEGIN) == qwFar, "seek back");
  char ach[8] = {};
  Check(file.Read(ach, sizeof ach, &cb) == NO_ERROR && cb == 4 && std::memcmp(ach, "abcd", 4) == 0,
        "read back");
  Check(file.SetSize(0x10000u) == NO_ERROR && file.QuerySize() == _qword(0x10000u), "set size");
  Check(file.Close() == NO_ERROR, "close");
  return Result();
}

// The same far seek with the large-file calls in place.
int RoundTrip64(const std::string& strDir) {
  Check(CFile::Has64BitApi() == TRUE, "the large-file calls are missing");
  CFile file;
  Check(file.Open((strDir + "/r64").c_str(), nullptr, 0u, kCreate, kReadWrite) == NO_ERROR,
        "open");
  const _qword qwFar = _qword::FromUll(kFourGiB);
  Check(file.Seek(qwFar, FILE_BEGIN) == qwFar, "seek to 4 GiB");
  return Result();
}

int Truncate(const std::string& strMode, const std::string& strDir) {
  const _qword qwFourGiB = _qword::FromUll(kFourGiB);
  if (strMode == "ushort") return static_cast<int>(_qword::FromUll(kFourGiB + 5).ToUshort());
  if (strMode == "short") return static_cast<int>(_qword::FromUll(kFourGiB + 5).ToShort());
  CFile file;
  const std::string strName = strDir + "/t32";
  if (strMode == "open") {
    file.Open(strName.c_str(), nullptr, qwFourGiB, kCreate, kReadWrite);
    return NotEnded("open with 4 GiB");
  }
  if (file.Open(strName.c_str(), nullptr, 0u, kCreate, kReadWrite) != NO_ERROR)
    return NotEnded("open failed, nothing");
  if (strMode == "seek") file.Seek(qwFourGiB, FILE_BEGIN);
  if (strMode == "setsize") file.SetSize(qwFourGiB + 1u);
  return NotEnded(strMode.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  YM_GUARD("main");
  if (argc != 3) {
    std::fprintf(stderr, "usage: file_probe MODE DIR\n");
    return 2;
  }
  const std::string strMode = argv[1];
  const std::string strDir = argv[2];
  if (strMode == "roundtrip32") return RoundTrip32(strDir);
  if (strMode == "roundtrip64") return RoundTrip64(strDir);
  return Truncate(strMode, strDir);
}
