// Failures and signals on the built program: every failure exits 232 with
// its reason once on a line of its own; a stopped output reader cannot hold
// a run; ending signals complete the header and end the process by the
// signal; a file being recorded is locked, also against flock(1); closed
// standard descriptors.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "FreshDir.h"
#include "RecordChild.h"
#include "RunProgram.h"
#include "WavFields.h"

namespace {

const int EXIT_ESC = 27;
const int EXIT_RUN_ERROR = 232;
const char* const kRealCounter = "SONILO_AUDIO_DEVICES=sim:capture=counter,pace=real";

// The non-empty lines of a text; each must be there only once.
std::vector<std::string> LinesOnce(const std::string& strText) {
  std::vector<std::string> v;
  std::set<std::string> setSeen;
  std::istringstream in(strText);
  for (std::string strLine; std::getline(in, strLine);) {
    if (strLine.empty()) continue;
    EXPECT_TRUE(setSeen.insert(strLine).second) << "twice: " << strLine;
    v.push_back(strLine);
  }
  return v;
}

void SleepSeconds(double d) { std::this_thread::sleep_for(std::chrono::duration<double>(d)); }

// A header that covers the whole file, and data that is the counter
// pattern from its start.
void ExpectCompleteCounterWav(const std::string& strWav, size_t cbAtLeast) {
  WavFields w = ParseWav(strWav);
  ASSERT_TRUE(w.fValid);
  EXPECT_EQ(w.ulDataSize, strWav.size() - 44);
  EXPECT_EQ(w.ulRiffSize, strWav.size() - 8);
  EXPECT_GE(strWav.size(), 44 + cbAtLeast);
  EXPECT_TRUE(strWav.substr(44) == CounterBytes(0, strWav.size() - 44));
}

TEST(RecordFailure, ABrokenOutputPipeEndsWith232AndItsReasonOnce) {
  RecordChild child;
  child.Start({"/r", "CON"}, {kRealCounter}, StdoutTo::Pipe);
  child.CloseStdout();
  EXPECT_EQ(child.Wait(20), EXIT_RUN_ERROR) << child.Stderr();
  std::vector<std::string> v = LinesOnce(child.Stderr());
  ASSERT_EQ(v.size(), 1u) << child.Stderr();
  EXPECT_EQ(v[0], "write error 109, the reader has gone: standard output");
}

TEST(RecordFailure, TheFileSizeLimitIsAWriteErrorNotADeath) {
  // SIGXFSZ from the system at the limit is ignored: the write fails.
  ProgramRun run;
  run.strProgram = "/bin/sh";
  run.vArgs = {"-c", "ulimit -f 200; exec \"$0\" /r take", SONILO_BIN};
  run.vEnv = {"SONILO_AUDIO_DEVICES=sim:capture=counter,pace=fast"};
  run.fStdinFromNull = true;
  ProgramResult r = RunProgram(run);
  EXPECT_EQ(r.iSignal, 0);
  EXPECT_EQ(r.iExit, EXIT_RUN_ERROR) << r.strStderr;
  std::vector<std::string> v = LinesOnce(r.strStderr);
  ASSERT_FALSE(v.empty());
  for (const std::string& s : v)
    EXPECT_EQ(s, "write error 50112, the file system refused more data: take.wav");
}

// A reader that stopped reading: the signal ends the run within the
// drain's 5.1 s limit, and the bytes left over are told.
TEST(RecordFailure, SignalsEndARunWhoseOutputReaderStopped) {
  for (int iSig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(iSig);
    RecordChild child;
    child.Start({"/r", "CON"}, {kRealCounter}, StdoutTo::Pipe);
    ASSERT_TRUE(child.WaitForTrace("start", 10));
    SleepSeconds(1.5);  // the pipe is full by now
    auto t0 = std::chrono::steady_clock::now();
    child.Signal(iSig);
    int iExit = child.Wait(15);
    double dTook = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(iExit, EXIT_RUN_ERROR) << child.Stderr();
    EXPECT_LT(dTook, 8.0);
    std::vector<std::string> v = LinesOnce(child.Stderr());
    ASSERT_EQ(v.size(), 1u) << child.Stderr();
    EXPECT_NE(v[0].find("of the recording were not delivered: standard output took nothing"),
              std::string::npos)
        << v[0];
  }
}

TEST(RecordEndingSignals, CompleteTheHeaderAndEndTheProcessByTheSignal) {
  for (int iSig : {SIGQUIT, SIGABRT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM,
                   SIGPROF, SIGSYS}) {
    SCOPED_TRACE(iSig);
    RecordChild child;
    child.Start({"/r", "take"}, {kRealCounter});
    ASSERT_TRUE(child.WaitForTrace("start", 10));
    SleepSeconds(1.2);
    child.Signal(iSig);
    EXPECT_EQ(child.Wait(15), -1) << child.Stderr();
    EXPECT_EQ(child.SignalNumber(), iSig);
    // More than the header refresh's second: the header was completed.
    ExpectCompleteCounterWav(ReadWholeFile(child.Path("take.wav")), 176400);
  }
}

TEST(RecordEndingSignals, EndPlaybackByTheSignalToo) {
  RecordChild rec;
  rec.Start({"/r", "/ct:5", "Take"}, {"SONILO_AUDIO_DEVICES=sim:capture=counter,pace=fast"});
  ASSERT_EQ(rec.Wait(15), 0) << rec.Stderr();
  for (int iSig : {SIGQUIT, SIGUSR2}) {
    SCOPED_TRACE(iSig);
    RecordChild child;
    child.Start({rec.Path("Take.wav")},
                {"SONILO_AUDIO_DEVICES=sim:play=" + child.Path("out.raw") + ",pace=real"});
    ASSERT_TRUE(child.WaitForTrace("start", 10));
    SleepSeconds(1.0);
    child.Signal(iSig);
    EXPECT_EQ(child.Wait(10), -1) << child.Stderr();
    EXPECT_EQ(child.SignalNumber(), iSig);
    // Stopped early: less than the file's five seconds reached the device.
    EXPECT_LT(ReadWholeFile(child.Path("out.raw")).size(), 4u * 176400u);
  }
}

// One writer per file: a second recording into a file being recorded is
// refused and leaves the file to the first.
TEST(RecordLock, ASecondWriterIsRefusedAndTheFirstIsUntouched) {
  struct Case {
    const char* pszOption;
    const char* pszTarget;  // the file the second writer names
    std::vector<std::string> vFirst;
    const char* pszFirstFile;
  };
  const Case aCases[] = {
      {"/o", "Take", {"/r", "Take"}, "Take.wav"},
      {"/app", "Take", {"/r", "Take"}, "Take.wav"},
      // The follow-on file is locked too.
      {"/o", "Take-001", {"/r", "/max:100000", "Take"}, "Take-001.wav"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(std::string(c.pszOption) + " " + c.pszTarget);
    RecordChild first;
    first.Start(c.vFirst, {kRealCounter});
    ASSERT_TRUE(first.WaitForTrace("start", 10));
    SleepSeconds(1.0);
    // The file the second writer names is open (a follow-on file comes
    // after 100000 bytes); on a loaded machine that may take longer.
    const std::string strTarget = first.Path(std::string(c.pszTarget) + ".wav");
    for (int i = 0; i < 100 && !std::filesystem::exists(strTarget); ++i) SleepSeconds(0.1);
    ASSERT_TRUE(std::filesystem::exists(strTarget));
    ProgramRun run;
    run.strProgram = SONILO_BIN;
    run.vArgs = {"/r", c.pszOption, "/ct:1", c.pszTarget};
    run.vEnv = {"SONILO_AUDIO_DEVICES=sim:capture=counter,pace=fast"};
    run.fStdinFromNull = true;
    run.strDir = first.Dir();
    ProgramResult r = RunProgram(run);
    EXPECT_EQ(r.iExit, EXIT_RUN_ERROR) << r.strStderr;
    std::vector<std::string> v = LinesOnce(r.strStderr);
    ASSERT_EQ(v.size(), 1u) << r.strStderr;
    EXPECT_NE(v[0].find("is being written by another recording: refused"), std::string::npos)
        << v[0];
    // A second of samples before the first writer ends (its start may lag
    // the trace's "start" by some milliseconds).
    const std::string strFirst = first.Path(c.pszFirstFile);
    const bool fWhole = c.vFirst.size() == 2;  // one file that the check below reads whole
    for (int i = 0; fWhole && i < 100 && ReadWholeFile(strFirst).size() < 44 + 176400; ++i)
      SleepSeconds(0.1);
    first.Signal(SIGTERM);
    EXPECT_EQ(first.Wait(15), EXIT_ESC) << first.Stderr();
    std::string strWav = ReadWholeFile(strFirst);
    WavFields w = ParseWav(strWav);
    ASSERT_TRUE(w.fValid);
    EXPECT_EQ(w.ulDataSize, strWav.size() - 44);
    EXPECT_GT(w.ulDataSize, 0u);
    if (fWhole) ExpectCompleteCounterWav(strWav, 176400);
  }
}

// The lock is one that every tool sees: a file that flock(1) holds is not
// overwritten nor appended to (refused, the file unchanged), and flock(1)
// finds a file being recorded held.
TEST(RecordLock, FlockHoldersAndRecordingsKeepEachOtherOut) {
  FreshDir dir("sonilo-flock");
  const std::string strFile = dir.Path() + "/take.wav";
  const std::string strHeld = dir.Path() + "/held";
  WriteWholeFile(strFile, "held by flock");
  const pid_t pidHolder = fork();
  ASSERT_GE(pidHolder, 0);
  if (pidHolder == 0) {
    setpgid(0, 0);  // flock and its command end together
    execlp("flock", "flock", "-x", strFile.c_str(), "sh", "-c",
           ("touch '" + strHeld + "'; exec sleep 60").c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  setpgid(pidHolder, pidHolder);
  for (int i = 0; i < 100 && !std::filesystem::exists(strHeld); ++i) SleepSeconds(0.05);
  const bool fHeld = std::filesystem::exists(strHeld);
  for (const char* pszMode : {"/o", "/app"}) {
    if (!fHeld) break;
    SCOPED_TRACE(pszMode);
    ProgramRun run;
    run.strProgram = SONILO_BIN;
    run.vArgs = {"/r", pszMode, "/ct:0.2", "take.wav"};
    run.vEnv = {"SONILO_AUDIO_DEVICES=sim:capture=counter,pace=fast"};
    run.fStdinFromNull = true;
    run.strDir = dir.Path();
    ProgramResult r = RunProgram(run);
    EXPECT_EQ(r.iExit, EXIT_RUN_ERROR) << r.strStderr;
    EXPECT_NE(r.strStderr.find("is being written by another recording: refused"),
              std::string::npos)
        << r.strStderr;
    EXPECT_EQ(ReadWholeFile(strFile), "held by flock");
  }
  kill(-pidHolder, SIGTERM);
  int iStatus = 0;
  waitpid(pidHolder, &iStatus, 0);
  ASSERT_TRUE(fHeld) << "flock(1) did not take the file";

  RecordChild child;
  child.Start({"/r", "take"}, {kRealCounter});
  ASSERT_TRUE(child.WaitForTrace("start", 10));
  const std::string strTake = child.Path("take.wav");
  for (int i = 0; i < 100 && !std::filesystem::exists(strTake); ++i) SleepSeconds(0.05);
  const std::string strProbe = "flock -n -x '" + strTake + "' true";
  const int iProbe = std::system(strProbe.c_str());
  EXPECT_TRUE(WIFEXITED(iProbe) && WEXITSTATUS(iProbe) == 1) << iProbe;
  child.Signal(SIGTERM);
  EXPECT_EQ(child.Wait(15), EXIT_ESC) << child.Stderr();
  EXPECT_EQ(std::system(strProbe.c_str()), 0);  // free once the run has ended
}

TEST(RecordLock, TheLockEndsWithTheRun) {
  RecordChild child;
  child.Start({"/r", "/ct:0.5", "Take"}, {"SONILO_AUDIO_DEVICES=sim:capture=counter,pace=fast"});
  ASSERT_EQ(child.Wait(15), 0) << child.Stderr();
  ProgramRun run;
  run.strProgram = SONILO_BIN;
  run.vArgs = {"/r", "/o", "/ct:1", "Take"};
  run.vEnv = {"SONILO_AUDIO_DEVICES=sim:capture=counter,pace=fast"};
  run.fStdinFromNull = true;
  run.strDir = child.Dir();
  ProgramResult r = RunProgram(run);
  EXPECT_EQ(r.iExit, 0) << r.strStderr;
  std::string strWav = ReadWholeFile(child.Path("Take.wav"));
  ExpectCompleteCounterWav(strWav, 176400);
  EXPECT_EQ(strWav.size(), 44u + 176400u);
}

// Started as a daemon with 0, 1 and 2 closed: the recording still gets
// its header and nothing but samples.
TEST(RecordDescriptors, ClosedStandardDescriptorsLeaveTheFileAlone) {
  ProgramRun run;
  run.strProgram = "/bin/sh";
  run.vArgs = {"-c", "exec \"$0\" /r /ct:1 take <&- >&- 2>&-", SONILO_BIN};
  run.vEnv = {"SONILO_AUDIO_DEVICES=sim:capture=counter,pace=fast"};
  FreshDir dir("sonilo-fd");
  run.strDir = dir.Path();
  ProgramResult r = RunProgram(run);
  EXPECT_EQ(r.iExit, 0);
  std::string strWav = ReadWholeFile(run.strDir + "/take.wav");
  ExpectCompleteCounterWav(strWav, 176400);
  EXPECT_EQ(strWav.size(), 44u + 176400u);
  EXPECT_TRUE(dir.Remove());
}

}  // namespace
