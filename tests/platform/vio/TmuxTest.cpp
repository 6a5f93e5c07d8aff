// The terminal layer in a real terminal: tmux runs the demo program in a
// pane; the test types keys and mouse reports into it, reads the screen back
// and checks the terminal's modes after each way the program can end.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

std::string RunCommand(const std::string& cmd) {
  std::string out;
  if (std::FILE* p = popen(cmd.c_str(), "r")) {
    char ach[4096];
    size_t n;
    while ((n = std::fread(ach, 1, sizeof ach, p)) > 0) out.append(ach, n);
    pclose(p);
  }
  return out;
}

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char ch : s) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return q + "'";
}

std::string ReadFile(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

class TmuxPane {
 public:
  // Runs the demo in a 100 x 30 pane after cLinesBefore lines of shell output.
  explicit TmuxPane(int cLinesBefore) {
    std::random_device rd;
    sSocket_ = "sonilo-vio-" + std::to_string(rd()) + std::to_string(rd());
    dir_ = fs::temp_directory_path() / sSocket_;
    fs::create_directories(dir_);
    std::ofstream script(dir_ / "run.sh");
    script << "i=1; while [ $i -le " << cLinesBefore << " ]; do echo \"shell line $i\"; i=$((i+1)); done\n"
           << "LANG=C.UTF-8 LC_ALL= " << Quote(VIO_DEMO) << " " << Quote((dir_ / "pid").string()) << "\n"
           << "echo \"EXIT=$?\"\n"
           << "stty -a > " << Quote((dir_ / "stty").string()) << "\n"
           << "echo DONE\n"
           << "sleep 60\n";
    script.close();
    Tmux("-f /dev/null new-session -d -s t -x 100 -y 30 " + Quote("sh " + (dir_ / "run.sh").string()));
  }
  ~TmuxPane() {
    Tmux("kill-server");
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  std::string Tmux(const std::string& args) {
    return RunCommand("tmux -L " + sSocket_ + " " + args + " 2>&1");
  }
  std::string Screen(bool fColours = false) {
    return Tmux(std::string("capture-pane -p -J ") + (fColours ? "-e " : "") + "-t t");
  }
  void Keys(const std::string& keys) { Tmux("send-keys -t t " + keys); }
  void Literal(const std::string& s) { Tmux("send-keys -t t -l " + Quote(s)); }
  bool WaitFor(const std::string& text, int ms = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      if (Screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  std::string Pid() { return ReadFile(dir_ / "pid"); }
  std::string Stty() { return ReadFile(dir_ / "stty"); }

 private:
  std::string sSocket_;
  fs::path dir_;
};

bool TmuxAvailable() { return std::system("tmux -V > /dev/null 2>&1") == 0; }

// Whether stty -a lists the flag as set (it prints "-echo" when it is off).
bool FlagSet(const std::string& stty, const std::string& flag) {
  std::istringstream words(stty);
  std::string word;
  while (words >> word) {
    if (!word.empty() && word.back() == ';') word.pop_back();
    if (word == flag) return true;
  }
  return false;
}

// echo, icanon and isig are on again.
void ExpectSaneModes(const std::string& stty) {
  EXPECT_TRUE(FlagSet(stty, "echo")) << stty;
  EXPECT_TRUE(FlagSet(stty, "icanon")) << stty;
  EXPECT_TRUE(FlagSet(stty, "isig")) << stty;
}

// The text comes right after an SGR sequence that holds the colour number.
bool ColouredText(const std::string& screen, const std::string& colour, const std::string& text) {
  for (size_t i = screen.find(text); i != std::string::npos; i = screen.find(text, i + 1)) {
    size_t iEsc = screen.rfind("\x1b[", i);
    if (iEsc == std::string::npos || screen[i - 1] != 'm') continue;
    std::string params = screen.substr(iEsc + 2, i - 1 - (iEsc + 2));
    std::istringstream parts(params);
    std::string part;
    while (std::getline(parts, part, ';'))
      if (part == colour) return true;
  }
  return false;
}

struct KeyCase {
  const char* pszName;
  std::string keys;  // send-keys arguments, or a literal sequence with fLiteral
  bool fLiteral;
  const char* pszEcho;
};

TEST(VioTmux, DrawsEchoesAndRestoresOnNormalEnd) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux not installed";
  TmuxPane pane(2);
  ASSERT_TRUE(pane.WaitFor("READY")) << pane.Screen();
  std::string screen = pane.Screen();
  // Drawn inline below the shell's lines, in code page 437 as UTF-8.
  EXPECT_NE(screen.find("shell line 2\n\u250c\u2500\u2500"), std::string::npos) << screen;
  EXPECT_NE(screen.find("\u2502 DEMO  RED  \u2588\u258c  cols=100"), std::string::npos) << screen;
  EXPECT_NE(screen.find("\u2514\u2500"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("READY (no mouse)"), std::string::npos);

  std::string colours = pane.Screen(true);
  EXPECT_TRUE(ColouredText(colours, "93", "DEMO")) << colours;  // yellow
  EXPECT_TRUE(ColouredText(colours, "91", "RED")) << colours;   // light red
  // The normal attribute is the terminal's own colours: no black, no grey.
  EXPECT_FALSE(ColouredText(colours, "40", "\u250c")) << colours;
  EXPECT_FALSE(ColouredText(colours, "37", "\u250c")) << colours;

  const KeyCase aKeys[] = {
      {"letter", "a", false, "key ch=61 scan=1e st=40 sh=0000"},
      {"up", "Up", false, "key ch=e0 scan=48 st=42 sh=0000"},
      {"shift+up", "S-Up", false, "key ch=e0 scan=48 st=42 sh=0003"},
      {"shift+down", "S-Down", false, "key ch=e0 scan=50 st=42 sh=0003"},
      {"left", "Left", false, "key ch=e0 scan=4b st=42 sh=0000"},
      {"home", "Home", false, "key ch=e0 scan=47 st=42 sh=0000"},
      {"end", "End", false, "key ch=e0 scan=4f st=42 sh=0000"},
      {"pgup", "PPage", false, "key ch=e0 scan=49 st=42 sh=0000"},
      {"pgdn", "NPage", false, "key ch=e0 scan=51 st=42 sh=0000"},
      {"esc", "Escape", false, "key ch=1b scan=01 st=40 sh=0000"},
      {"space", "Space", false, "key ch=20 scan=39 st=40 sh=0000"},
      {"ctrl+]", "C-]", false, "key ch=1d scan=1b st=40 sh=0104"},
      {"ctrl+_", "C-_", false, "key ch=1f scan=0c st=40 sh=0104"},
      {"plus", "+", false, "key ch=2b scan=0d st=40 sh=0000"},
      {"ctrl+keypad plus", "\x1bO5k", true, "key ch=00 scan=90 st=42 sh=0104"},
      {"ctrl+keypad minus", "\x1b[1;5m", true, "key ch=00 scan=8e st=42 sh=0104"},
      {"unknown sequence then key", "\x1b[99;99Xb", true, "key ch=62 scan=30 st=40 sh=0000"},
  };
  for (const KeyCase& k : aKeys) {
    if (k.fLiteral)
      pane.Literal(k.keys);
    else
      pane.Keys(k.keys);
    EXPECT_TRUE(pane.WaitFor(k.pszEcho, 2000)) << k.pszName << "\n" << pane.Screen();
  }
  // Mouse: SGR reports; the demo's top row is row 2 (after two shell lines).
  pane.Literal("\x1b[<0;12;5M");
  EXPECT_TRUE(pane.WaitFor("mouse fs=04 row=4 col=11", 2000)) << pane.Screen();
  pane.Literal("\x1b[<32;13;5M");
  EXPECT_TRUE(pane.WaitFor("mouse fs=02 row=4 col=12", 2000)) << pane.Screen();
  pane.Literal("\x1b[<0;13;5m");
  EXPECT_TRUE(pane.WaitFor("mouse fs=00 row=4 col=12", 2000)) << pane.Screen();

  pane.Keys("q");
  ASSERT_TRUE(pane.WaitFor("DONE")) << pane.Screen();
  screen = pane.Screen();
  EXPECT_NE(screen.find("EXIT=0"), std::string::npos);
  // The panel stays, the shell's lines too, and the shell goes on below it.
  EXPECT_NE(screen.find("shell line 1"), std::string::npos) << screen;
  EXPECT_NE(screen.find("DEMO"), std::string::npos) << screen;
  EXPECT_LT(screen.find("\u2514\u2500"), screen.find("EXIT=0")) << screen;
  ExpectSaneModes(pane.Stty());
  // Mouse reporting is off again: tmux shows no mouse mode for the pane.
  EXPECT_EQ(pane.Tmux("display -p -t t '#{mouse_any_flag}#{mouse_sgr_flag}'"), "00\n");
}

TEST(VioTmux, ScrollsTheTerminalWhenTheCursorIsAtTheBottom) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux not installed";
  TmuxPane pane(40);
  ASSERT_TRUE(pane.WaitFor("READY")) << pane.Screen();
  std::string screen = pane.Screen();
  // The last shell line stands right above the frame, the frame is whole.
  EXPECT_NE(screen.find("shell line 40\n\u250c\u2500"), std::string::npos) << screen;
  EXPECT_NE(screen.find("\u2514\u2500"), std::string::npos) << screen;
  // Earlier lines went to the scrollback, not lost.
  std::string history = pane.Tmux("capture-pane -p -S -100 -t t");
  EXPECT_NE(history.find("shell line 1\n"), std::string::npos);
  pane.Keys("q");
  ASSERT_TRUE(pane.WaitFor("DONE")) << pane.Screen();
  ExpectSaneModes(pane.Stty());
}

TEST(VioTmux, GivesTheTerminalBackAroundCtrlZ) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux not installed";
  TmuxPane pane(1);
  ASSERT_TRUE(pane.WaitFor("READY")) << pane.Screen();
  std::string tty = pane.Tmux("display -p -t t '#{pane_tty}'");
  tty.erase(tty.find_last_not_of('\n') + 1);
  auto modes = [&] { return RunCommand("stty -a -F " + Quote(tty) + " 2>&1"); };
  EXPECT_NE(modes().find("-icanon"), std::string::npos);  // raw while it runs
  pane.Keys("C-z");
  bool fRestored = false;
  for (int i = 0; i < 100 && !fRestored; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    fRestored = modes().find("-icanon") == std::string::npos;
  }
  EXPECT_TRUE(fRestored) << modes();
  ExpectSaneModes(modes());
  EXPECT_EQ(pane.Tmux("display -p -t t '#{cursor_flag}'"), "1\n");
  std::system(("kill -CONT " + pane.Pid()).c_str());
  bool fRawAgain = false;
  for (int i = 0; i < 100 && !fRawAgain; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    fRawAgain = modes().find("-icanon") != std::string::npos;
  }
  EXPECT_TRUE(fRawAgain) << modes();
  pane.Keys("a");
  EXPECT_TRUE(pane.WaitFor("key ch=61", 2000)) << pane.Screen();
  pane.Keys("q");
  ASSERT_TRUE(pane.WaitFor("DONE")) << pane.Screen();
  EXPECT_NE(pane.Screen().find("EXIT=0"), std::string::npos) << pane.Screen();
  ExpectSaneModes(pane.Stty());
}

struct EndCase {
  const char* pszName;
  const char* pszKey;  // key that ends it, or null for SIGTERM
  const char* pszExit;
};

TEST(VioTmux, RestoresTheTerminalOnEveryWayOut) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux not installed";
  const EndCase aCases[] = {
      {"SIGTERM", nullptr, "EXIT=143"},
      {"crash", "s", "EXIT="},
      {"error exit", "x", "EXIT=5"},
  };
  for (const EndCase& c : aCases) {
    TmuxPane pane(1);
    ASSERT_TRUE(pane.WaitFor("READY")) << c.pszName << "\n" << pane.Screen();
    if (c.pszKey)
      pane.Keys(c.pszKey);
    else
      std::system(("kill -TERM " + pane.Pid()).c_str());
    ASSERT_TRUE(pane.WaitFor("DONE")) << c.pszName << "\n" << pane.Screen();
    std::string screen = pane.Screen();
    EXPECT_NE(screen.find(c.pszExit), std::string::npos) << c.pszName << "\n" << screen;
    EXPECT_EQ(screen.find("EXIT=0"), std::string::npos) << c.pszName;
    EXPECT_NE(screen.find("DEMO"), std::string::npos) << c.pszName;
    ExpectSaneModes(pane.Stty());
    EXPECT_EQ(pane.Tmux("display -p -t t '#{mouse_any_flag}#{cursor_flag}'"), "01\n") << c.pszName;
  }
}

}  // namespace
