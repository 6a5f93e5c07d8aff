// excread: prints a Sonilo trap report (".EXC") as text; without a file name,
// the newest report where the program writes them. It reads only reports of
// the user it runs as, in pieces, and none larger than a report can be.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "ExcReport.h"
#include "TrapReportDir.h"
#include "os2cp.h"

namespace {

namespace fs = std::filesystem;

constexpr ULONG kPiece = 65536;

const char* EnvValue(const char* pszName) { return std::getenv(pszName); }

std::string Bytes(ULONGLONG ull) { return std::to_string(ull) + " bytes"; }

// Reads the report at strPath: a regular file of the user's own of at most
// exc::kMaxReportBytes. False with the reason in *pstrError.
bool ReadReport(const std::string& strPath, std::vector<uint8_t>* pBytes, std::string* pstrError) {
  HFILE hf = 0;
  ULONG ulAction = 0;
  APIRET rc = DosOpen(strPath.c_str(), &hf, &ulAction, 0, FILE_NORMAL,
                      OPEN_ACTION_FAIL_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_FLAGS_FAIL_ON_ERROR | OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY, nullptr);
  if (rc != NO_ERROR) {
    *pstrError = "cannot open it (error " + std::to_string(rc) + ")";
    return false;
  }
  struct Closer {
    HFILE hf;
    ~Closer() { DosClose(hf); }
  } closer{hf};
  ULONG ulType = 0, ulAttr = 0;
  LONGLONG llSize = 0;
  if (DosQueryHType(hf, &ulType, &ulAttr) != NO_ERROR || (ulType & 0xFF) != HANDTYPE_FILE) {
    *pstrError = "not a regular file";
    return false;
  }
  if (DosQueryFileOwned(hf) != NO_ERROR) {
    *pstrError = "not your own file: excread reads only the reports of the user it runs as";
    return false;
  }
  if (DosQueryFileSizeL(hf, &llSize) != NO_ERROR ||
      static_cast<ULONGLONG>(llSize) > exc::kMaxReportBytes) {
    *pstrError = "holds " + Bytes(static_cast<ULONGLONG>(llSize)) + ", more than any trap report (" +
                 Bytes(exc::kMaxReportBytes) + " at most): it is no report";
    return false;
  }
  pBytes->clear();
  for (;;) {
    const size_t cbHave = pBytes->size();
    if (cbHave > exc::kMaxReportBytes) {
      *pstrError = "grew beyond " + Bytes(exc::kMaxReportBytes) + " while it was read: it is no report";
      return false;
    }
    pBytes->resize(cbHave + kPiece);
    ULONG cbGot = 0;
    rc = DosRead(hf, pBytes->data() + cbHave, kPiece, &cbGot);
    pBytes->resize(cbHave + (rc == NO_ERROR ? cbGot : 0));
    if (rc != NO_ERROR) {
      *pstrError = "cannot read it (error " + std::to_string(rc) + ")";
      return false;
    }
    if (cbGot == 0) return true;
  }
}

// The newest regular ".EXC" file of the user's own in the report
// directories that are the user's own (symbolic links are not followed), or
// an empty path. *pstrSearched lists the directories; *pstrPassed those that
// hold reports of other users, which are passed over.
fs::path NewestReport(std::string* pstrSearched, std::string* pstrPassed) {
  fs::path newest;
  fs::file_time_type tNewest{};
  for (int i = 0; i < YM_TRAP_DIR_COUNT; ++i) {
    char szDir[4096];
    if (!YmTrapDirCandidate(i, EnvValue, szDir, sizeof szDir)) continue;
    // The program writes only into directories of the user's own.
    if (DosQueryOwnDir(szDir, FALSE) != NO_ERROR) continue;
    *pstrSearched += std::string(pstrSearched->empty() ? "" : ", ") + szDir;
    std::error_code ec;
    bool fPassed = false;
    for (fs::directory_iterator it(szDir, ec), end; !ec && it != end; it.increment(ec)) {
      const fs::path& p = it->path();
      if (p.extension() != ".EXC" || !fs::is_regular_file(it->symlink_status(ec))) continue;
      HFILE hf = 0;
      ULONG ulAction = 0;
      if (DosOpen(p.c_str(), &hf, &ulAction, 0, FILE_NORMAL, OPEN_ACTION_FAIL_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS,
                  OPEN_FLAGS_FAIL_ON_ERROR | OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY, nullptr) != NO_ERROR)
        continue;
      const bool fOwn = DosQueryFileOwned(hf) == NO_ERROR;
      DosClose(hf);
      if (!fOwn) {
        fPassed = true;
        continue;
      }
      const fs::file_time_type t = fs::last_write_time(p, ec);
      if (!ec && (newest.empty() || t > tNewest)) {
        newest = p;
        tNewest = t;
      }
    }
    if (fPassed) *pstrPassed += std::string(pstrPassed->empty() ? "" : ", ") + szDir;
  }
  return newest;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "usage: excread [REPORT.EXC]\n");
    return 2;
  }
  std::string strFile;
  if (argc == 2) {
    strFile = argv[1];
  } else {
    std::string strSearched, strPassed;
    strFile = NewestReport(&strSearched, &strPassed).string();
    if (!strPassed.empty())
      std::fprintf(stderr, "excread: reports of other users passed over in %s\n", strPassed.c_str());
    if (strFile.empty()) {
      std::fprintf(stderr, "excread: no trap report in %s\n",
                   strSearched.empty() ? "(no directory of your own: is HOME set?)" : strSearched.c_str());
      return 1;
    }
    std::printf("report      %s\n", strFile.c_str());
    std::fflush(stdout);
  }
  std::vector<uint8_t> bytes;
  exc::Report report;
  std::string error;
  if (!ReadReport(strFile, &bytes, &error) || !exc::Parse(bytes, &report, &error)) {
    std::fprintf(stderr, "excread: %s: %s\n", strFile.c_str(), error.c_str());
    return 1;
  }
  std::fputs(exc::Format(report).c_str(), stdout);
  return 0;
}
