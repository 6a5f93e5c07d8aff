// excread: prints a Sonilo trap report (".EXC") as text; without a file name,
// the newest report where the program writes them.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "ExcReport.h"
#include "TrapReportDir.h"

namespace {

namespace fs = std::filesystem;

const char* EnvValue(const char* pszName) { return std::getenv(pszName); }

// The newest regular ".EXC" file in the report directories (symbolic links
// are not followed), or an empty path. szSearched lists the directories.
fs::path NewestReport(std::string* pstrSearched) {
  fs::path newest;
  fs::file_time_type tNewest{};
  for (int i = 0; i < YM_TRAP_DIR_COUNT; ++i) {
    char szDir[4096];
    if (!YmTrapDirCandidate(i, EnvValue, szDir, sizeof szDir)) continue;
    *pstrSearched += std::string(pstrSearched->empty() ? "" : ", ") + szDir;
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(szDir, ec))) continue;
    for (fs::directory_iterator it(szDir, ec), end; !ec && it != end; it.increment(ec)) {
      const fs::path& p = it->path();
      if (p.extension() != ".EXC" || !fs::is_regular_file(it->symlink_status(ec))) continue;
      const fs::file_time_type t = fs::last_write_time(p, ec);
      if (!ec && (newest.empty() || t > tNewest)) {
        newest = p;
        tNewest = t;
      }
    }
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
    std::string strSearched;
    strFile = NewestReport(&strSearched).string();
    if (strFile.empty()) {
      std::fprintf(stderr, "excread: no trap report in %s\n",
                   strSearched.empty() ? "(no directory: HOME is not set)" : strSearched.c_str());
      return 1;
    }
    std::printf("report      %s\n", strFile.c_str());
  }
  exc::Report report;
  std::string error;
  if (!exc::ParseFile(strFile, &report, &error)) {
    std::fprintf(stderr, "excread: %s: %s\n", strFile.c_str(), error.c_str());
    return 1;
  }
  std::fputs(exc::Format(report).c_str(), stdout);
  return 0;
}
