// No waits on files that cannot be ended: a FIFO or a device to play is
// refused at once; a recording into a FIFO waits for its reader, and Esc or
// a signal ends that wait; "/debug" playback ends at the end of its file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "RecordChild.h"
#include "WavFields.h"

namespace {

const int EXIT_ESC = 27;
const int EXIT_RUN_ERROR = 232;
const char* const kFastCounter = "SONILO_AUDIO_DEVICES=sim:capture=counter,pace=fast";

void SleepSeconds(double d) { std::this_thread::sleep_for(std::chrono::duration<double>(d)); }

TEST(PlayFileType, AFileToPlayMustBeARegularFile) {
  struct Case {
    const char* pszWhat;
    bool fWriter;  // a writer holds the FIFO open
  };
  for (const Case& c : {Case{"fifo", false}, Case{"fifo", true}, Case{"device", false}}) {
    SCOPED_TRACE(std::string(c.pszWhat) + (c.fWriter ? " with a writer" : ""));
    RecordChild child;
    std::string strName = child.Path("f.wav");
    int fdWriter = -1;
    if (std::string(c.pszWhat) == "fifo") {
      ASSERT_EQ(mkfifo(strName.c_str(), 0600), 0);
      if (c.fWriter) fdWriter = open(strName.c_str(), O_RDWR);  // both ends, never blocks
    } else {
      ASSERT_EQ(symlink("/dev/zero", strName.c_str()), 0);
    }
    child.Start({strName}, {"SONILO_AUDIO_DEVICES=sim:play=" + child.Path("played.raw")});
    EXPECT_EQ(child.Wait(10), EXIT_RUN_ERROR) << child.Stderr();
    EXPECT_NE(child.Stderr().find("\nfile " + strName + " is not a regular file\n"),
              std::string::npos)
        << child.Stderr();
    if (fdWriter >= 0) close(fdWriter);
  }
}

TEST(RecordFifo, ASignalEndsTheWaitForAReader) {
  for (int iSig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(iSig);
    RecordChild child;
    ASSERT_EQ(mkfifo(child.Path("f.wav").c_str(), 0600), 0);
    child.Start({"/r", "/o", "f"}, {kFastCounter});
    SleepSeconds(1.0);
    child.Signal(iSig);
    EXPECT_EQ(child.Wait(5), EXIT_ESC) << child.Stderr();
    EXPECT_LT(TraceTime(child.Trace(), "open"), 0) << "no device opened";
  }
}

TEST(RecordFifo, TheRecordingStartsWhenTheReaderComes) {
  RecordChild child;
  const std::string strFifo = child.Path("f.wav");
  ASSERT_EQ(mkfifo(strFifo.c_str(), 0600), 0);
  child.Start({"/r", "/o", "/ct:1", "f"}, {kFastCounter});
  SleepSeconds(0.5);
  int fd = open(strFifo.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  std::string strGot;
  char ach[65536];
  for (ssize_t n; (n = read(fd, ach, sizeof ach)) > 0;) strGot.append(ach, static_cast<size_t>(n));
  close(fd);
  EXPECT_EQ(child.Wait(10), 0) << child.Stderr();
  ASSERT_EQ(strGot.size(), 44u + 176400u);
  EXPECT_EQ(strGot.substr(0, 4), "RIFF");
  EXPECT_TRUE(strGot.substr(44) == CounterBytes(0, 176400));
}

TEST(DebugPlayback, EndsAtTheEndOfItsFile) {
  RecordChild rec;
  rec.Start({"/r", "/ct:0.5", "Take"}, {kFastCounter});
  ASSERT_EQ(rec.Wait(10), 0) << rec.Stderr();
  RecordChild child;
  // No reader of the graph pipe: playback goes on without it.
  child.Start({"/debug", rec.Path("Take.wav")}, {});
  EXPECT_EQ(child.Wait(10), 0) << child.Stderr();
}

TEST(DebugPlayback, AGraphReaderThatStopsReadingIsGivenUp) {
  RecordChild rec;
  rec.Start({"/r", "/ct:3", "Take"}, {kFastCounter});
  ASSERT_EQ(rec.Wait(10), 0) << rec.Stderr();
  // The graph pipe's FIFO in the run's own runtime directory, with a reader
  // that holds it open and never reads.
  RecordChild child;
  const std::string strRuntime = child.Path("run");
  ASSERT_EQ(mkdir(strRuntime.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((strRuntime + "/sonilo").c_str(), 0700), 0);
  const std::string strFifo = strRuntime + "/sonilo/graph";
  ASSERT_EQ(mkfifo(strFifo.c_str(), 0600), 0);
  const int fdReader = open(strFifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(fdReader, 0);
  child.Start({"/debug", rec.Path("Take.wav")}, {"XDG_RUNTIME_DIR=" + strRuntime});
  EXPECT_EQ(child.Wait(15), 0) << child.Stderr();
  // The pipe got the hello and the records up to its fill, nothing torn.
  char ach[65536];
  size_t cbGot = 0;
  for (ssize_t n; (n = read(fdReader, ach, sizeof ach)) > 0;) cbGot += static_cast<size_t>(n);
  close(fdReader);
  EXPECT_GT(cbGot, 2u);
  EXPECT_EQ((cbGot - 2) % 4, 0u);
}

}  // namespace
