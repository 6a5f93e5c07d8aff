// CFile's read-ahead block: random sequences of reads, seeks, writes and
// resizes on a read-write file, each checked against a model of the file
// (its bytes and the caller's position), and the handle's own file pointer
// after the calls that hand it back to the system; reads at the end of a
// file that grows.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "File.h"
#include "TestDir.h"
#include "os2cp.h"

namespace {

// Checks that a caller of CFile cannot notice its buffering. The parameterised test performs 4000
// random operations per case and repeats each on a string and an offset, comparing the two as it
// goes. Two smaller tests cover a file that another CFile appends to and one CFile opened on a
// second file. Contents come from Pattern, so bytes from a wrong offset or a stale block are
// likely to differ, and the fixed seeds let the same build repeat a failing step.
constexpr ULONG kOpenOrCreate = OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW;
constexpr ULONG kReplace = OPEN_ACTION_REPLACE_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW;
// Denies others nothing, so the writer and the reader of the growing file can hold it open
// together.
constexpr ULONG kReadWrite = OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE;

// Each byte is the top byte of a 32-bit state that wraps modulo 2^32. Seed 0 starts x at 1; the
// next state is 1015568748, and its top byte is 60. Equal seeds give equal bytes, whatever the
// length.
std::string Pattern(size_t cb, unsigned uSeed) {
  std::string s(cb, '\0');
  uint32_t x = uSeed * 2654435761u + 1;
  for (char& ch : s) ch = static_cast<char>((x = x * 1664525u + 1013904223u) >> 24);
  return s;
}

// The system's own position of the handle, past any block.
ULONG SystemPosition(HFILE h) {
  // A move by 0 from the current position only reports it.
  ULONG ul = 0;
  EXPECT_EQ(DosSetFilePtr(h, 0, FILE_CURRENT, &ul), NO_ERROR);
  return ul;
}

class FileReadAhead : public TestDir {};

enum class Op { Read, SeekBegin, SeekCurrent, SeekEnd, Tell, Write, SetSize };

struct ModelCase {
  // Becomes the suffix of the test's name, so it must be unique among the cases and hold only
  // letters, digits and underscores.
  const char* pszName;
  unsigned uSeed;
  ULONG cbMaxRead;  // reads of 1 .. cbMaxRead bytes
};

class FileReadAheadModel : public FileReadAhead,
                           public ::testing::WithParamInterface<ModelCase> {};

TEST_P(FileReadAheadModel, MatchesAPlainFile) {
  const ModelCase& c = GetParam();
  const std::string strPath = Path("model.bin");
  // Two and a half blocks and 123 bytes, so reading from start to end takes more than one block.
  std::string model = Pattern(5 * YM_FILE_READ_AHEAD / 2 + 123, c.uSeed);
  {
    // Closed at the end of this scope, so the CFile under test starts at position 0 with nothing
    // buffered.
    CFile f;
    ASSERT_EQ(f.Open(strPath.c_str(), nullptr, 0u, kReplace, kReadWrite), NO_ERROR);
    ULONG cb = 0;
    ASSERT_EQ(f.Write(model.data(), static_cast<ULONG>(model.size()), &cb), NO_ERROR);
  }
  CFile f;
  ASSERT_EQ(f.Open(strPath.c_str(), nullptr, 0u, kOpenOrCreate, kReadWrite), NO_ERROR);
  std::mt19937 rng(c.uSeed);
  size_t pos = 0;
  std::string buffer;
  for (int iStep = 0; iStep < 4000; ++iStep) {
    const unsigned uPick = rng() % 100;
    // The bounds are cumulative: of 100 values 55 read, 12 seek from the start, 10 from the
    // position and 4 from the end, 7 tell, 9 write and 3 resize.
    const Op op = uPick < 55   ? Op::Read
                  : uPick < 67 ? Op::SeekBegin
                  : uPick < 77 ? Op::SeekCurrent
                  : uPick < 81 ? Op::SeekEnd
                  : uPick < 88 ? Op::Tell
                  : uPick < 97 ? Op::Write
                               : Op::SetSize;
    SCOPED_TRACE("step " + std::to_string(iStep) + " op " + std::to_string(int(op)) + " at " +
                 std::to_string(pos));
    switch (op) {
      case Op::Read: {
        const ULONG cb = 1 + rng() % c.cbMaxRead;
        buffer.assign(cb, '\x5A');
        ULONG cbRead = 12345;
        ASSERT_EQ(f.Read(buffer.data(), cb, &cbRead), NO_ERROR);
        // The position may lie past the end after a seek or a shrink, where the unsigned
        // subtraction would wrap. With 1000 bytes, pos 990 and cb 100, the read must give 10.
        const size_t cbWant = pos < model.size() ? std::min<size_t>(cb, model.size() - pos) : 0;
        ASSERT_EQ(cbRead, cbWant);
        ASSERT_EQ(buffer.substr(0, cbRead), cbWant ? model.substr(pos, cbWant) : std::string());
        pos += cbRead;
        break;
      }
      // A near target lies between 10000 below and 9999 above the position. Close to the start the
      // subtraction is capped: from pos 300 the range is 0 to 19999. A target drawn from anywhere
      // can be up to 999 bytes past the end.
      case Op::SeekBegin: {
        // Mostly near the position (inside a block), sometimes anywhere.
        size_t target = rng() % 3 ? pos + (rng() % 20000) - std::min<size_t>(pos, 10000)
                                  : rng() % (model.size() + 1000);
        ASSERT_EQ(f.Seek(_qword::FromUll(target), FILE_BEGIN).Ull(), target);
        pos = target;
        break;
      }
      case Op::SeekCurrent: {
        const long long d = static_cast<long long>(rng() % 40000) - 20000;
        const bool fRefused = static_cast<long long>(pos) + d < 0;
        // A negative distance travels as its two's complement: -1 goes in as 2^64 - 1 and must
        // still move back by one byte.
        const _qword qwResult = f.Seek(_qword::FromUll(static_cast<ULONGLONG>(d)), FILE_CURRENT);
        if (!fRefused) pos = static_cast<size_t>(static_cast<long long>(pos) + d);
        ASSERT_EQ(qwResult.Ull(), pos);  // a refused move leaves the position
        break;
      }
      case Op::SeekEnd: {
        // At most the whole size, so the target never falls before the start.
        const size_t back = rng() % (model.size() + 1);
        const long long d = -static_cast<long long>(back);
        ASSERT_EQ(f.Seek(_qword::FromUll(static_cast<ULONGLONG>(d)), FILE_END).Ull(),
                  model.size() - back);
        pos = model.size() - back;
        break;
      }
      case Op::Tell:
        ASSERT_EQ(f.Tell().Ull(), pos);
        break;
      case Op::Write: {
        const std::string data = Pattern(1 + rng() % 9000, rng());
        ULONG cb = 0;
        ASSERT_EQ(f.Write(data.data(), static_cast<ULONG>(data.size()), &cb), NO_ERROR);
        ASSERT_EQ(cb, data.size());
        // A write past the end leaves a gap that reads as zeros.
        if (model.size() < pos) model.resize(pos, '\0');
        // Overwrites what overlaps and appends the rest: with 1000 bytes, pos 900 and 300 bytes of
        // data, the last 100 are replaced and the model grows to 1200.
        model.replace(pos, std::min(data.size(), model.size() - pos), data);
        pos += data.size();
        // Reading ahead can carry the handle beyond the caller's position; after a write the two
        // must agree again.
        ASSERT_EQ(SystemPosition(f.Handle()), pos);
        break;
      }
      case Op::SetSize: {
        // From half a block to just under three and a half, so the file both shrinks and grows.
        // The position stays put and may end up past the end.
        const size_t cb = YM_FILE_READ_AHEAD / 2 + rng() % (3 * YM_FILE_READ_AHEAD);
        ASSERT_EQ(f.SetSize(_qword::FromUll(cb)), NO_ERROR);
        model.resize(cb, '\0');
        ASSERT_EQ(SystemPosition(f.Handle()), pos);
        break;
      }
    }
    ASSERT_EQ(f.QuerySize().Ull(), model.size());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileReadAheadModel,
    ::testing::Values(ModelCase{"SmallReads", 1, 100}, ModelCase{"MixerBuffers", 2, 9000},
                      ModelCase{"AroundTheBlockSize", 3, 2 * YM_FILE_READ_AHEAD},
                      ModelCase{"LargeReads", 4, 5 * YM_FILE_READ_AHEAD}),
    [](const ::testing::TestParamInfo<ModelCase>& i) { return std::string(i.param.pszName); });

TEST_F(FileReadAhead, ReadsAtTheEndSeeWhatIsAppendedLater) {
  const std::string strPath = Path("growing.bin");
  const std::string first = Pattern(1000, 7), second = Pattern(3000, 8);
  CFile writer;
  ASSERT_EQ(writer.Open(strPath.c_str(), nullptr, 0u, kReplace, kReadWrite), NO_ERROR);
  ULONG cb = 0;
  ASSERT_EQ(writer.Write(first.data(), 1000, &cb), NO_ERROR);

  CFile reader;
  ASSERT_EQ(reader.Open(strPath.c_str(), nullptr, 0u, kOpenOrCreate, kReadWrite), NO_ERROR);
  std::string buffer(8192, '\0');
  ASSERT_EQ(reader.Read(buffer.data(), 600, &cb), NO_ERROR);
  EXPECT_EQ(buffer.substr(0, cb), first.substr(0, 600));
  // Only 400 of the 1000 bytes are left, so the count comes back short.
  ASSERT_EQ(reader.Read(buffer.data(), 8192, &cb), NO_ERROR);
  EXPECT_EQ(buffer.substr(0, cb), first.substr(600));
  ASSERT_EQ(reader.Read(buffer.data(), 8192, &cb), NO_ERROR);
  EXPECT_EQ(cb, 0u);  // at the end

  ASSERT_EQ(writer.Write(second.data(), 3000, &cb), NO_ERROR);
  // The end met by the previous read must not be remembered: the 3000 new bytes have to arrive,
  // which puts the position at 4000.
  ASSERT_EQ(reader.Read(buffer.data(), 8192, &cb), NO_ERROR);
  ASSERT_EQ(cb, 3000u);
  EXPECT_EQ(buffer.substr(0, cb), second);
  EXPECT_EQ(reader.Tell().Ull(), 4000u);
}

TEST_F(FileReadAhead, ReopeningStartsWithoutTheOldBlock) {
  const std::string strA = Path("a.bin"), strB = Path("b.bin");
  const std::string a = Pattern(5000, 1), b = Pattern(5000, 2);
  for (const auto& [path, data] : {std::pair{strA, a}, std::pair{strB, b}}) {
    CFile w;
    ULONG cb = 0;
    ASSERT_EQ(w.Open(path.c_str(), nullptr, 0u, kReplace, kReadWrite), NO_ERROR);
    ASSERT_EQ(w.Write(data.data(), 5000, &cb), NO_ERROR);
  }
  // One object serves both files. Only 100 of the first file's 5000 bytes are consumed, so more of
  // them may still be buffered when the second open comes.
  CFile f;
  std::string buffer(100, '\0');
  ULONG cb = 0;
  ASSERT_EQ(f.Open(strA.c_str(), nullptr, 0u, kOpenOrCreate, kReadWrite), NO_ERROR);
  ASSERT_EQ(f.Read(buffer.data(), 100, &cb), NO_ERROR);
  EXPECT_EQ(buffer, a.substr(0, 100));
  ASSERT_EQ(f.Open(strB.c_str(), nullptr, 0u, kOpenOrCreate, kReadWrite), NO_ERROR);
  EXPECT_EQ(f.Tell().Ull(), 0u);
  ASSERT_EQ(f.Read(buffer.data(), 100, &cb), NO_ERROR);
  EXPECT_EQ(buffer, b.substr(0, 100));
  // Steps back into the 100 bytes just read; the next read must give bytes 50 to 149 of the second
  // file.
  EXPECT_EQ(f.Seek(50u, FILE_BEGIN).Ull(), 50u);
  ASSERT_EQ(f.Read(buffer.data(), 100, &cb), NO_ERROR);
  EXPECT_EQ(buffer, b.substr(50, 100));
}

}  // namespace
