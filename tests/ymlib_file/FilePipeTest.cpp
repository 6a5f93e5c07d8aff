// Standard input as a pipe: reads wait for all the bytes asked for (a writer
// that sends in small pieces), seeks back within the history work, seeks
// before it are refused, seeks forwards drop the bytes, the end is known.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "File.h"

namespace {

std::string Bytes(size_t cb) {
  std::string s(cb, '\0');
  for (size_t i = 0; i < cb; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return s;
}

// Standard input becomes the read end of a pipe; a thread writes strData
// into it in pieces of cbPiece bytes, then closes it.
class FilePipe : public ::testing::Test {
 protected:
  void Feed(const std::string& strData, size_t cbPiece) {
    int afd[2];
    ASSERT_EQ(pipe(afd), 0);
    fdSaved = dup(0);
    ASSERT_GE(fdSaved, 0);
    ASSERT_EQ(dup2(afd[0], 0), 0);
    close(afd[0]);
    const int fdWrite = afd[1];
    writer = std::thread([fdWrite, strData, cbPiece] {
      for (size_t i = 0; i < strData.size(); i += cbPiece) {
        const size_t cb = std::min(cbPiece, strData.size() - i);
        if (write(fdWrite, strData.data() + i, cb) != static_cast<ssize_t>(cb)) break;
      }
      close(fdWrite);
    });
  }
  void TearDown() override {
    if (fdSaved >= 0) {
      dup2(fdSaved, 0);  // the writer sees the reader gone and ends
      close(fdSaved);
    }
    if (writer.joinable()) writer.join();
  }
  static void Open(CFile& file) {
    ASSERT_EQ(file.Open(nullptr, nullptr, _qword(0), OPEN_ACTION_OPEN_IF_EXISTS,
                        OPEN_ACCESS_READONLY),
              NO_ERROR);
  }
  static std::string Read(CFile& file, ULONG cb) {
    std::string s(cb, '\0');
    ULONG cbRead = 0;
    EXPECT_EQ(file.Read(s.data(), cb, &cbRead), NO_ERROR);
    s.resize(cbRead);
    return s;
  }

  int fdSaved = -1;
  std::thread writer;
};

TEST_F(FilePipe, ReadsWholePiecesAndTheEnd) {
  const std::string strData = Bytes(100000);
  Feed(strData, 777);
  CFile file;
  Open(file);
  ASSERT_TRUE(file.IsPipe());
  EXPECT_EQ(Read(file, 44), strData.substr(0, 44));
  EXPECT_EQ(Read(file, 60000), strData.substr(44, 60000)) << "one read waits for every byte";
  EXPECT_FALSE(file.PipeEnded());
  EXPECT_EQ(file.Tell(), _qword(60044u));
  EXPECT_EQ(Read(file, 60000), strData.substr(60044)) << "the rest, up to the end";
  EXPECT_TRUE(file.PipeEnded());
  EXPECT_EQ(Read(file, 10), "");
}

TEST_F(FilePipe, SeeksWithinTheHistoryForwardsAndNotBeforeIt) {
  const std::string strData = Bytes(YM_FILE_PIPE_HISTORY * 3);
  Feed(strData, 4096);
  CFile file;
  Open(file);
  ASSERT_EQ(Read(file, 1000).size(), 1000u);
  // Back within what came: the same bytes again.
  EXPECT_EQ(file.Seek(_qword(10u), FILE_BEGIN), _qword(10u));
  EXPECT_EQ(Read(file, 2000), strData.substr(10, 2000)) << "history, then fresh bytes";
  // Forwards: dropped up to the target.
  const ULONG ulFar = YM_FILE_PIPE_HISTORY * 2;
  EXPECT_TRUE(file.CanReach(_qword(2010u)));
  EXPECT_FALSE(file.CanReach(_qword(ulFar)));
  EXPECT_EQ(file.Seek(_qword(ulFar), FILE_BEGIN), _qword(ulFar));
  EXPECT_EQ(Read(file, 16), strData.substr(ulFar, 16));
  // The start has left the history: refused, the position stays.
  EXPECT_FALSE(file.CanReach(_qword(10u)));
  EXPECT_EQ(file.Seek(_qword(10u), FILE_BEGIN), _qword(ulFar + 16));
  EXPECT_EQ(file.Seek(_qword(0u), FILE_END), _qword(ulFar + 16)) << "no end to seek from";
  // A move back by FILE_CURRENT within the history.
  EXPECT_EQ(file.Seek(_qword(0u) - _qword(8u), FILE_CURRENT), _qword(ulFar + 8));
  EXPECT_EQ(Read(file, 8), strData.substr(ulFar + 8, 8));
  // Forwards past the end stops at the end.
  EXPECT_EQ(file.Seek(_qword(YM_FILE_PIPE_HISTORY * 5), FILE_BEGIN), _qword(strData.size()));
  EXPECT_TRUE(file.PipeEnded());
}

}  // namespace
