// A disk that stalls and a disk that fills: the ring buffer carries a
// recording across a reader that stops for 10 s; a full file system ends
// the run with a complete header. Real-time and root-only cases.
#include <gtest/gtest.h>

#include "ScopedTmpfs.h"
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "RecordChild.h"
#include "WavFields.h"

namespace {

const int EXIT_ESC = 27;
const int EXIT_RUN_ERROR = 232;

TEST(RecordStall, EveryFrameArrivesOnceAndInOrderAcrossATenSecondStall) {
  RecordChild child;
  child.Start({"/r", "CON"}, {"SONILO_AUDIO_DEVICES=sim:capture=counter,pace=real"},
              StdoutTo::Pipe);
  std::string strOut;
  char ach[65536];
  auto tStart = std::chrono::steady_clock::now();
  auto Elapsed = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
  };
  while (Elapsed() < 1.5) {
    size_t n = child.ReadStdout(ach, sizeof ach);
    if (n == 0) break;
    strOut.append(ach, n);
  }
  std::this_thread::sleep_for(std::chrono::seconds(10));
  std::thread tReader([&] {
    for (;;) {
      size_t n = child.ReadStdout(ach, sizeof ach);
      if (n == 0) break;
      strOut.append(ach, n);
    }
  });
  std::this_thread::sleep_for(std::chrono::seconds(2));
  child.Signal(SIGTERM);
  int iExit = child.Wait(30);
  tReader.join();
  EXPECT_EQ(iExit, EXIT_ESC) << child.Stderr();
  // More than the 13.5 s of the run less the device's buffers.
  EXPECT_GT(strOut.size(), 13u * 176400u);
  for (size_t i = 0; i + 1 < strOut.size(); i += 2) std::swap(strOut[i], strOut[i + 1]);
  EXPECT_TRUE(strOut == CounterBytes(0, strOut.size()));
  EXPECT_EQ(child.Trace().find("overrun"), std::string::npos) << child.Trace();
}

TEST(RecordDiskFull, AFullFileSystemEndsTheRunWithACompleteHeader) {
  RecordChild child;
  ScopedTmpfs tmpfs;
  std::string why;
  if (!tmpfs.Mount(child.Path("small"), "size=1m", &why)) GTEST_SKIP() << why;
  child.Start({"/r", "small/full"}, {"SONILO_AUDIO_DEVICES=sim:capture=counter,pace=fast"});
  int iExit = child.Wait(30);
  std::string strWav = ReadWholeFile(child.Path("small/full.wav"));
  EXPECT_TRUE(tmpfs.Unmount());
  EXPECT_EQ(iExit, EXIT_RUN_ERROR) << child.Stderr();
  // Each reason once, on a line of its own.
  std::string strErr = child.Stderr();
  std::set<std::string> setLines;
  std::istringstream in(strErr);
  for (std::string strLine; std::getline(in, strLine);) {
    if (strLine.empty()) continue;
    EXPECT_TRUE(setLines.insert(strLine).second) << "twice: " << strLine;
    EXPECT_TRUE(strLine == "write error 10112, disk full: small/full.wav" ||
                strLine == "no space on disk for buffer: small/full.wav")
        << strLine;
  }
  EXPECT_FALSE(setLines.empty()) << strErr;
  WavFields w = ParseWav(strWav);
  ASSERT_TRUE(w.fValid);
  EXPECT_GT(strWav.size(), 512u * 1024u);
  EXPECT_EQ(w.ulDataSize, strWav.size() - 44);
  EXPECT_TRUE(strWav.substr(44) == CounterBytes(0, strWav.size() - 44));
}

}  // namespace
