/*
 * Gives a child a private runtime directory and lets a test watch the run from outside. The path
 * made in the constructor reaches the program through Env and the test through PipeDir, so both
 * look in the same place. Fifos and WaitForFile learn about the run only from the file system.
 */
#include "RexxChild.h"

#include <dirent.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

// A lineout without text closes its file, and the mv then makes arg.txt appear whole, so a waiting
// test never reads half a path.
const char kLogProc[] =
    "parse arg pipe\n"
    "call lineout 'arg.tmp', pipe\n"
    "call lineout 'arg.tmp'\n"
    "'mv arg.tmp arg.txt'\n"
    "do while lines(pipe) > 0\n"
    "  l = linein(pipe)\n"
    "  if l \\== '' then call lineout 'levels.txt', l\n"
    "end\n"
    "call lineout 'levels.txt'\n"
    "return 0\n";

RexxChild::RexxChild() {
  strXdg = Path("xdg");
  mkdir(strXdg.c_str(), 0700);
}

std::vector<std::string> RexxChild::Env(const std::string& strDevice) const {
  return {"XDG_RUNTIME_DIR=" + strXdg, "SONILO_AUDIO_DEVICES=" + strDevice};
}

void RexxChild::WriteProc(const std::string& strName, const std::string& strText) const {
  WriteWholeFile(Path(strName), strText);
}

bool IsFifo(const std::string& strPath) {
  struct stat st;
  return lstat(strPath.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

std::vector<std::string> RexxChild::Fifos() const {
  std::vector<std::string> v;
  DIR* pDir = opendir(PipeDir().c_str());
  // A directory that does not exist yet counts as one without FIFOs.
  if (!pDir) return v;
  while (dirent* pEntry = readdir(pDir)) {
    const std::string strPath = PipeDir() + "/" + pEntry->d_name;
    if (IsFifo(strPath)) v.push_back(strPath);
  }
  closedir(pDir);
  return v;
}

bool RexxChild::WaitForFile(const std::string& strPath, double dSeconds) const {
  auto tEnd = std::chrono::steady_clock::now() + std::chrono::duration<double>(dSeconds);
  while (std::chrono::steady_clock::now() < tEnd) {
    struct stat st;
    if (stat(strPath.c_str(), &st) == 0 && st.st_size > 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

std::string ClockIn(double dSeconds) {
  // Both the clock and the cast drop fractions: ClockIn(4) at 12:00:00.9 gives 12:00:04, only 3.1
  // s ahead.
  std::time_t t = std::time(nullptr) + static_cast<std::time_t>(dSeconds);
  std::tm tm = {};
  localtime_r(&t, &tm);
  char sz[16];
  std::snprintf(sz, sizeof sz, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  return sz;
}
