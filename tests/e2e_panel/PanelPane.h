// The program in a tmux pane for the panel tests: started with the
// simulated device, driven by keys and mouse reports, its screen read back
// as text and as cells with their colours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One cell of the pane: its character (UTF-8) and its foreground colour
// (the SGR number: 93 yellow, 91 light red; -1 the terminal's own).
struct PaneCell {
  std::string strChar;
  int iForeground;
};

class PanelPane {
 public:
  // A pane of 100 x 40 cells in a private directory. Files the test needs
  // go into Dir() before Start.
  PanelPane();
  ~PanelPane();  // ends the tmux server and removes the directory
  PanelPane(const PanelPane&) = delete;
  PanelPane& operator=(const PanelPane&) = delete;

  static bool Available();
  const std::string& Dir() const { return strDir; }

  // The pane's size for Start and StartShell (default 100 x 40).
  void SetSize(int iCols, int iRows);
  // Whether Start sends the program's standard error into the file "err"
  // (the default) or leaves it on the terminal.
  void SetStderrToFile(bool fToFile) { fStderrToFile = fToFile; }
  // Runs the program with the arguments (a shell word list) and the audio
  // device entry; "EXIT=<code>" follows on the screen when it ends.
  // strEnv: more "NAME=value" words for the program's environment.
  void Start(const std::string& strArgs, const std::string& strDevices,
             const std::string& strEnv = "");
  // An interactive bash with job control in the directory, prompt "$ ",
  // the program as "sonilo" on its PATH; Run types a command line into it.
  // fInScreen: the shell runs in GNU screen inside the pane.
  void StartShell(const std::string& strDevices, bool fInScreen = false);
  static bool ScreenAvailable();
  void Run(const std::string& strCommandLine);
  // Resizes the pane (the window) and waits until the pane has that size.
  void Resize(int iCols, int iRows);
  // The pane terminal's modes as "stty -a" prints them.
  std::string Stty();
  // tmux's cursor, keypad and mouse flags of the pane: "cursor keypad mouse"
  // ("1 0 0" after a clean way out).
  std::string TerminalFlags();

  std::string Tmux(const std::string& strArgs);
  // send-keys with key names ("Escape", "S-Up"), and literal text.
  void Keys(const std::string& strKeys);
  void Literal(const std::string& strText);
  // A button-1 click (press and release, SGR report) at a 0-based cell.
  void Click(int iRow, int iCol, int iButton = 0);

  // The pane's rows as text, and as cells with colours.
  std::vector<std::string> Rows();
  std::vector<std::vector<PaneCell>> Cells();
  // Waits until some row holds the text; false after ms.
  bool WaitFor(const std::string& strText, int ms = 5000);
  // Waits until the predicate holds for the rows.
  template <class F>
  bool WaitUntil(F pred, int ms = 5000);
  // Waits until the shell's prompt ("$") is the screen's last written line.
  bool WaitForPromptLast(int ms = 8000);
  // Runs "echo EXIT=$?" and answers the shell's last exit status (-1: none seen).
  int EchoedExit();

  // The row of the panel's top line, -1 when none is shown.
  int PanelTop();
  // Characters from a cell on: cch characters of row iRow, from column iCol.
  std::string Text(int iRow, int iCol, int cch);
  // User and system time the running program has taken, -1 when unknown.
  double CpuSeconds();
  // The exit code the script shows, -1 while the program runs.
  int ExitCode();
  // The process group that has the pane's terminal (the program's ID when
  // the shell runs it in the foreground); -1 when unknown.
  int ForegroundPid();

 private:
  std::string strSocket;
  std::string strDir;
  int iCols = 100;
  int iRows = 40;
  bool fStderrToFile = true;
};

void SleepMs(int ms);

// The sample words of a counter-pattern recording after its 44-byte header
// when each is the one before plus 1; -1 at a break, 0 without samples.
long CounterWords(const std::string& strPath);

// A WAV file of a quiet 440 Hz tone, 16-bit stereo at 44100 Hz.
void WriteToneWav(const std::string& strPath, int iSeconds);
// A 16-bit WAV file at 44100 Hz with one channel per level: channel c
// swings between +levels[c] and -levels[c] from sample to sample.
void WriteLevelsWav(const std::string& strPath, const std::vector<int16_t>& levels, int iSeconds);

template <class F>
bool PanelPane::WaitUntil(F pred, int ms) {
  for (int i = 0; i * 25 < ms; ++i) {
    if (pred(Rows())) return true;
    SleepMs(25);
  }
  return pred(Rows());
}

// The number that the digits of s make, ignoring every other character
// (-1: none).
long Digits(const std::string& s);

// Characters of a UTF-8 string (one entry per code point).
std::vector<std::string> Utf8Chars(const std::string& s);
// Code page 437 frame characters and blocks as the pane shows them.
extern const char* const kH;      // ─
extern const char* const kV;      // │
extern const char* const kFull;   // █
extern const char* const kHalf;   // ▌
extern const char* const kMark;   // ■
std::string Repeat(const char* psz, int n);
