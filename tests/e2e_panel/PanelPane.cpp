/*
 * Runs a program on a private tmux server and tests it from outside: shell commands type into the
 * pane, and captures of its screen are read back as rows or coloured cells. The constructor makes
 * the directory and socket name that later calls share; size and stderr settings must be made
 * before Start or StartShell, which create the session "t" that the other pane calls address.
 * Nothing signals a change on the screen, so the waits capture it again and again until a
 * condition holds or time runs out. Helpers beside the class write WAV input and check recorded
 * output.
 */
#include "PanelPane.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <thread>

#include "ShellCommand.h"

namespace {

namespace fs = std::filesystem;

// Inner empty lines stay, so an index here is a screen row, but a final newline adds no row:
// "a\n\nb\n" gives "a", "", "b".
std::vector<std::string> SplitLines(const std::string& s) {
  std::vector<std::string> lines;
  size_t i = 0;
  while (i < s.size()) {
    size_t j = s.find('\n', i);
    if (j == std::string::npos) j = s.size();
    lines.push_back(s.substr(i, j - i));
    i = j + 1;
  }
  return lines;
}

// The foreground colour after an SGR parameter list.
void ApplySgr(const std::string& strParams, int* piForeground) {
  std::vector<int> params;
  size_t i = 0;
  // The bound is inclusive so that an empty list still yields one parameter, 0: "ESC[m" is a reset
  // just like "ESC[0m".
  while (i <= strParams.size()) {
    size_t j = strParams.find(';', i);
    if (j == std::string::npos) j = strParams.size();
    params.push_back(j > i ? std::atoi(strParams.substr(i, j - i).c_str()) : 0);
    i = j + 1;
  }
  for (size_t k = 0; k < params.size(); ++k) {
    int p = params[k];
    // 38 and 48 bring arguments of their own, "5;n" or "2;r;g;b", which are skipped. Without that,
    // the 31 in "48;5;31" would be taken for a red foreground.
    if (p == 0 || p == 39) *piForeground = -1;
    else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97)) *piForeground = p;
    else if (p == 38 || p == 48) k += (k + 1 < params.size() && params[k + 1] == 5) ? 2 : 4;
  }
}

}  // namespace

const char* const kH = "\u2500";
const char* const kV = "\u2502";
const char* const kFull = "\u2588";
const char* const kHalf = "\u258c";
const char* const kMark = "\u25a0";

std::string Repeat(const char* psz, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += psz;
  return s;
}

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

namespace {

void Put32(std::ofstream& f, uint32_t ul) {
  // Low byte first, whatever the host's byte order: 44100 (0xAC44) is written as 44 AC 00 00.
  for (int i = 0; i < 4; ++i) f.put(static_cast<char>(ul >> (8 * i)));
}
void Put16(std::ofstream& f, uint16_t us) {
  f.put(static_cast<char>(us));
  f.put(static_cast<char>(us >> 8));
}

// The header of a 16-bit PCM file at 44100 Hz of cChannels channels and
// ulDataBytes of samples.
void PutWavHeader(std::ofstream& f, uint32_t cChannels, uint32_t ulDataBytes) {
  const uint32_t cbFrame = 2 * cChannels;
  f.write("RIFF", 4);
  // The RIFF size leaves out its own 8 leading bytes: the 44-byte header less 8 is 36.
  Put32(f, ulDataBytes + 36);
  f.write("WAVEfmt ", 8);
  Put32(f, 16);
  Put16(f, 1);
  Put16(f, static_cast<uint16_t>(cChannels));
  Put32(f, 44100);
  Put32(f, 44100 * cbFrame);
  Put16(f, static_cast<uint16_t>(cbFrame));
  Put16(f, 16);
  f.write("data", 4);
  Put32(f, ulDataBytes);
}

}  // namespace

void WriteToneWav(const std::string& strPath, int iSeconds) {
  const uint32_t ulBytesPerSecond = 44100 * 4;
  const uint32_t ulDataBytes = static_cast<uint32_t>(iSeconds) * ulBytesPerSecond;
  std::ofstream f(strPath, std::ios::binary);
  PutWavHeader(f, 2, ulDataBytes);
  // One second is built and then written iSeconds times. 440 whole cycles fit into it, so the
  // copies join without a jump.
  std::vector<char> second(ulBytesPerSecond);
  for (int i = 0; i < 44100; ++i) {
    int16_t s = static_cast<int16_t>(3000 * std::sin(2 * M_PI * 440 * i / 44100.0));
    for (int c = 0; c < 2; ++c) {
      second[4 * i + 2 * c] = static_cast<char>(s & 0xFF);
      second[4 * i + 2 * c + 1] = static_cast<char>((s >> 8) & 0xFF);
    }
  }
  for (int i = 0; i < iSeconds; ++i) f.write(second.data(), ulBytesPerSecond);
}

void WriteLevelsWav(const std::string& strPath, const std::vector<int16_t>& levels, int iSeconds) {
  const uint32_t cChannels = static_cast<uint32_t>(levels.size());
  const uint32_t cbFrame = 2 * cChannels;
  const uint32_t ulDataBytes = static_cast<uint32_t>(iSeconds) * 44100 * cbFrame;
  std::ofstream f(strPath, std::ios::binary);
  PutWavHeader(f, cChannels, ulDataBytes);
  std::vector<char> second(44100 * cbFrame);
  for (uint32_t i = 0; i < 44100; ++i)
    for (uint32_t c = 0; c < cChannels; ++c) {
      // The sign alternates with the frame number. 44100 is even, so the swing also continues
      // correctly from one repeated second to the next.
      const int16_t s = static_cast<int16_t>(i % 2 ? -levels[c] : levels[c]);
      second[cbFrame * i + 2 * c] = static_cast<char>(s & 0xFF);
      second[cbFrame * i + 2 * c + 1] = static_cast<char>((s >> 8) & 0xFF);
    }
  for (int i = 0; i < iSeconds; ++i) f.write(second.data(), static_cast<std::streamsize>(second.size()));
}

// Digits on both sides of a separator run together: "1,940,400" gives 1940400, but "00:00:11 -
// 11.000" gives 1111000, so pass a single field.
long Digits(const std::string& s) {
  std::string d;
  for (char c : s)
    if (c >= '0' && c <= '9') d += c;
  return d.empty() ? -1 : std::stol(d);
}

std::vector<std::string> Utf8Chars(const std::string& s) {
  std::vector<std::string> chars;
  for (size_t i = 0; i < s.size();) {
    unsigned char uc = static_cast<unsigned char>(s[i]);
    // The lead byte tells the length: 0xE2 starts a 3-byte character. A combining accent is an
    // entry of its own, so entries can outnumber screen columns.
    size_t n = uc < 0x80 ? 1 : uc < 0xE0 ? 2 : uc < 0xF0 ? 3 : 4;
    chars.push_back(s.substr(i, n));
    i += n;
  }
  return chars;
}

PanelPane::PanelPane() {
  std::random_device rd;
  // Process ID and random number keep tests that run at the same time on separate servers and in
  // separate directories.
  strSocket = "sonilo-panel-" + std::to_string(getpid()) + "-" + std::to_string(rd());
  strDir = (fs::temp_directory_path() / strSocket).string();
  fs::create_directories(strDir);
}

PanelPane::~PanelPane() {
  // The server goes first, so that the pane is closed before its directory is removed.
  Tmux("kill-server");
  // With an error code remove_all reports failure here instead of throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(strDir, ec);
}

bool PanelPane::Available() { return std::system("tmux -V > /dev/null 2>&1") == 0; }

void PanelPane::SetSize(int iColsWanted, int iRowsWanted) {
  // Only a later Start or StartShell reads these; Resize changes a running pane and leaves them
  // alone.
  iCols = iColsWanted;
  iRows = iRowsWanted;
}

void PanelPane::Start(const std::string& strArgs, const std::string& strDevices,
                      const std::string& strEnv) {
  {
    // The program takes over the child shell's process: "pid" is its ID.
    std::ofstream child(strDir + "/child.sh");
    // strArgs and strEnv go in unquoted, so the shell splits them into words and expands forms
    // such as "$(printf ...)". env also replaces itself with the program, so the ID in "pid" holds
    // with strEnv too.
    child << "echo $$ > pid\n"
          << "exec " << (strEnv.empty() ? "" : "env " + strEnv + " ") << Quote(SONILO_BIN) << " "
          << strArgs << (fStderrToFile ? " 2>err" : "") << "\n";
  }
  std::ofstream script(strDir + "/run.sh");
  // The cd puts "pid", "err" and relative file names into strDir. The final sleep keeps the pane
  // open after the program ends; otherwise the session would close and take the EXIT= line with
  // it.
  script << "cd " << Quote(strDir) << "\n"
         << "export LANG=C.UTF-8 LC_ALL= SONILO_AUDIO_DEVICES=" << Quote(strDevices) << "\n"
         << "sh child.sh\n"
         << "echo \"EXIT=$?\"\n"
         << "sleep 60\n";
  // The script must be complete on disk before tmux runs it; child.sh was closed at the end of its
  // block.
  script.close();
  // -d is needed because the test has no terminal to attach, and -f /dev/null keeps the user's
  // tmux settings out.
  Tmux("-f /dev/null new-session -d -s t -x " + std::to_string(iCols) + " -y " +
       std::to_string(iRows) + " " + Quote("sh " + strDir + "/run.sh"));
}

bool PanelPane::ScreenAvailable() { return std::system("screen -v > /dev/null 2>&1") == 0; }

void PanelPane::StartShell(const std::string& strDevices, bool fInScreen) {
  fs::create_directories(strDir + "/bin");
  // This throws if the link exists, so StartShell can be called once per object.
  fs::create_symlink(SONILO_BIN, strDir + "/bin/sonilo");
  std::ofstream rc(strDir + "/bashrc");
  // The directory goes in front of PATH so that the link is found before an installed program.
  // WaitForPromptLast depends on this exact prompt.
  rc << "cd " << Quote(strDir) << "\n"
     << "export LANG=C.UTF-8 LC_ALL= SONILO_AUDIO_DEVICES=" << Quote(strDevices) << "\n"
     << "export PATH=" << Quote(strDir + "/bin") << ":\"$PATH\"\n"
     << "PS1='$ '\n";
  rc.close();
  const std::string strShell = "bash --noprofile --rcfile " + Quote(strDir + "/bashrc") + " -i";
  // screen's sockets in the directory, and no user's .screenrc.
  const std::string strScreen = "SCREENDIR=" + Quote(strDir + "/screens") +
                                " screen -c /dev/null -q -S " + strSocket + " ";
  fs::create_directories(strDir + "/screens");
  // screen refuses a socket directory that other users can access.
  fs::permissions(strDir + "/screens", fs::perms::owner_all);
  Tmux("-f /dev/null new-session -d -s t -x " + std::to_string(iCols) + " -y " +
       std::to_string(iRows) + " " + Quote((fInScreen ? strScreen : "") + strShell));
  // Typing should start only once bash reads input. A timeout is not reported here.
  WaitFor("$ ");
}

void PanelPane::Run(const std::string& strCommandLine) {
  Literal(strCommandLine);
  Keys("Enter");
}

void PanelPane::Resize(int iColsWanted, int iRowsWanted) {
  const std::string strWant = std::to_string(iColsWanted) + "x" + std::to_string(iRowsWanted);
  Tmux("resize-window -t t -x " + std::to_string(iColsWanted) + " -y " +
       std::to_string(iRowsWanted));
  // The new size may take effect after the command returns, so it is polled, with 100 pauses of 20
  // ms at most. The caller is not told if it never matches.
  for (int i = 0; i < 100; ++i) {
    if (Tmux("display -p -t t '#{pane_width}x#{pane_height}'") == strWant + "\n") return;
    SleepMs(20);
  }
}

std::string PanelPane::Stty() {
  std::string strTty = Tmux("display -p -t t '#{pane_tty}'");
  // tmux ends its answer with a newline, which would otherwise become part of the quoted device
  // path.
  strTty.erase(strTty.find_last_not_of('\n') + 1);
  return RunCommand("stty -a -F " + Quote(strTty) + " 2>&1");
}

std::string PanelPane::TerminalFlags() {
  std::string s = Tmux("display -p -t t '#{cursor_flag} #{keypad_flag} #{mouse_any_flag}'");
  s.erase(s.find_last_not_of('\n') + 1);
  return s;
}

std::string PanelPane::Tmux(const std::string& strArgs) {
  // -L picks this object's server, apart from any the user runs; 2>&1 mixes tmux's error messages
  // into the output.
  return RunCommand("tmux -L " + strSocket + " " + strArgs + " 2>&1");
}

// Unquoted, so "NPage NPage" is sent as two keys.
void PanelPane::Keys(const std::string& strKeys) { Tmux("send-keys -t t " + strKeys); }

void PanelPane::Literal(const std::string& strText) {
  // -l stops tmux from reading text such as "Enter" as a key name.
  Tmux("send-keys -t t -l " + Quote(strText));
}

void PanelPane::Click(int iRow, int iCol, int iButton) {
  // SGR reports count from 1 and put the column first: row 4, column 38 becomes "0;39;5", with M
  // for the press and m for the release.
  const std::string strAt =
      std::to_string(iButton) + ";" + std::to_string(iCol + 1) + ";" + std::to_string(iRow + 1);
  Literal("\x1b[<" + strAt + "M");
  Literal("\x1b[<" + strAt + "m");
}

std::vector<std::string> PanelPane::Rows() { return SplitLines(Tmux("capture-pane -p -t t")); }

std::vector<std::vector<PaneCell>> PanelPane::Cells() {
  const std::string strScreen = Tmux("capture-pane -p -e -t t");
  std::vector<std::vector<PaneCell>> rows(1);
  // The colour carries over line ends until an SGR sequence changes it. The capture's final
  // newline also leaves one empty row at the end.
  int iForeground = -1;
  for (size_t i = 0; i < strScreen.size();) {
    if (strScreen[i] == '\n') {
      rows.emplace_back();
      ++i;
    } else if (strScreen[i] == '\x1b' && i + 1 < strScreen.size() && strScreen[i + 1] == '[') {
      // j stops at the sequence's final byte. Only "m" affects colour; other sequences are
      // skipped, and an unfinished one ends the loop.
      size_t j = i + 2;
      while (j < strScreen.size() && !(strScreen[j] >= 0x40 && strScreen[j] <= 0x7E)) ++j;
      if (j < strScreen.size() && strScreen[j] == 'm')
        ApplySgr(strScreen.substr(i + 2, j - i - 2), &iForeground);
      i = j + 1;
    } else {
      unsigned char uc = static_cast<unsigned char>(strScreen[i]);
      size_t n = uc < 0x80 ? 1 : uc < 0xE0 ? 2 : uc < 0xF0 ? 3 : 4;
      // A wide character covers two columns but makes one entry, so later indexes in that row fall
      // behind the screen column.
      rows.back().push_back(PaneCell{strScreen.substr(i, n), iForeground});
      i += n;
    }
  }
  return rows;
}

bool PanelPane::WaitFor(const std::string& strText, int ms) {
  return WaitUntil(
      [&](const std::vector<std::string>& rows) {
        // Each row is searched by itself: text that wraps onto the next row is not found.
        for (const std::string& r : rows)
          if (r.find(strText) != std::string::npos) return true;
        return false;
      },
      ms);
}

int PanelPane::PanelTop() {
  const std::string strTop = std::string("\u250c") + Repeat(kH, 8) + "\u252c";
  std::vector<std::string> rows = Rows();
  // rfind with position 0 is a prefix test. The topmost match wins if several panels are on the
  // screen.
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].rfind(strTop, 0) == 0) return static_cast<int>(i);
  return -1;
}

std::string PanelPane::Text(int iRow, int iCol, int cch) {
  std::vector<std::string> rows = Rows();
  // An empty answer for a missing row lets a polling caller simply try again.
  if (iRow < 0 || iRow >= static_cast<int>(rows.size())) return "";
  // Frame characters take 3 bytes each, so columns are counted in characters, not bytes.
  std::vector<std::string> chars = Utf8Chars(rows[iRow]);
  // capture-pane drops trailing blanks: pad the row.
  while (static_cast<int>(chars.size()) < iCol + cch) chars.push_back(" ");
  std::string s;
  for (int i = iCol; i < iCol + cch; ++i) s += chars[i];
  return s;
}

double PanelPane::CpuSeconds() {
  std::ifstream fPid(strDir + "/pid");
  int iPid = 0;
  // The file is missing until child.sh has run.
  if (!(fPid >> iPid)) return -1;
  std::ifstream fStat("/proc/" + std::to_string(iPid) + "/stat");
  std::string strStat((std::istreambuf_iterator<char>(fStat)), std::istreambuf_iterator<char>());
  // Fields after the command's closing parenthesis: state is field 3,
  // utime and stime fields 14 and 15.
  size_t i = strStat.rfind(')');
  if (i == std::string::npos) return -1;
  // The command name may hold spaces or parentheses, hence the search for the last one. Two
  // characters on, past ") ", field 3 begins.
  std::istringstream fields(strStat.substr(i + 2));
  std::string strField;
  unsigned long long ullUser = 0, ullSystem = 0;
  for (int k = 3; k <= 15 && fields >> strField; ++k) {
    if (k == 14) ullUser = std::stoull(strField);
    if (k == 15) ullSystem = std::stoull(strField);
  }
  // The kernel counts clock ticks: 250 ticks at 100 a second are 2.5 s.
  return static_cast<double>(ullUser + ullSystem) / sysconf(_SC_CLK_TCK);
}

int PanelPane::ExitCode() {
  for (const std::string& r : Rows())
    if (r.rfind("EXIT=", 0) == 0) return std::atoi(r.c_str() + 5);
  return -1;
}

int PanelPane::ForegroundPid() {
  // This is the pane's first process, not the program; its stat line still names the group that
  // holds the terminal.
  std::string strPid = Tmux("display -p -t t '#{pane_pid}'");
  std::ifstream fStat("/proc/" + std::to_string(std::atoi(strPid.c_str())) + "/stat");
  std::string strStat((std::istreambuf_iterator<char>(fStat)), std::istreambuf_iterator<char>());
  // Field 8 (after the command's closing parenthesis: state is field 3) is
  // the terminal's foreground process group.
  size_t i = strStat.rfind(')');
  if (i == std::string::npos) return -1;
  std::istringstream fields(strStat.substr(i + 2));
  std::string strField;
  for (int k = 3; k <= 8 && fields >> strField; ++k) {
    if (k == 8) return std::atoi(strField.c_str());
  }
  return -1;
}

long CounterWords(const std::string& strPath) {
  std::ifstream f(strPath, std::ios::binary);
  std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // 44 header bytes and one 4-byte word are the least that can be counted.
  if (s.size() < 48) return 0;
  auto word = [&](size_t i) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data() + 44 + 4 * i);
    // The top byte is made unsigned before the shift, since 0x80 or more shifted by 24 does not
    // fit an int.
    return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
  };
  const size_t cWords = (s.size() - 44) / 4;
  // The first word may have any value, and unsigned arithmetic lets 0xFFFFFFFF be followed by 0.
  // Up to 3 odd bytes at the end are ignored.
  for (size_t i = 1; i < cWords; ++i)
    if (word(i) != word(i - 1) + 1) return -1;
  return static_cast<long>(cWords);
}

bool PanelPane::WaitForPromptLast(int ms) {
  return WaitUntil(
      [](const std::vector<std::string>& rows) {
        // Empty rows below the prompt are passed over; the first written row from the bottom
        // decides, so "$ ls" is not a waiting prompt.
        for (auto it = rows.rbegin(); it != rows.rend(); ++it)
          if (!it->empty()) return *it == "$" || *it == "$ ";
        return false;
      },
      ms);
}

int PanelPane::EchoedExit() {
  Run("echo EXIT=$?");
  int iExit = -1;
  WaitUntil([&](const std::vector<std::string>& rows) {
    // The typed command line begins with "$ " and so does not match, only its output does. Of
    // several matches the lowest row wins.
    for (const std::string& r : rows)
      if (r.rfind("EXIT=", 0) == 0) iExit = std::atoi(r.c_str() + 5);
    return iExit >= 0;
  });
  return iExit;
}
