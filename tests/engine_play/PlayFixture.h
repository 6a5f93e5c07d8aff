// Helpers of the play path tests: a recorder/player without a terminal, the
// work buffer filled with given samples, WAV files written into a fresh
// directory, and buffer fills collected from ReadHandler.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Record.h"

// Every test starts from the initial run options, without a terminal and
// without a code page switch; the players are built with opt_.
class PlayTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A player whose format is set by hand (for the resamplers): bits, tag,
  // channels; the silence byte follows the format.
  CRecord& Player(ULONG ulBits, ULONG ulChannels, ULONG ulTag = 1);
  // A player that has opened pszName; its play window is the whole file and
  // its mixer buffers have cbBuffer bytes. pView: the view it draws through
  // (null: none).
  CRecord& OpenPlayer(const std::string& strName, ULONG cbBuffer, CRecordView* pView = nullptr);
  std::string Path(const std::string& strName) const { return (dir_ / strName).string(); }

  CRunOptions opt_;
  std::filesystem::path dir_;
  std::string strOpened_;  // the name the player keeps a pointer to
  std::unique_ptr<CRecord> rec_;
};

// Writes a canonical WAV file: 44-byte header and the data.
void WriteWav(const std::string& strPath, ULONG ulBits, ULONG ulRate, ULONG ulChannels,
              ULONG ulTag, const std::vector<uint8_t>& data);

// 16-bit samples as little-endian bytes, and back.
std::vector<uint8_t> Bytes16(const std::vector<int16_t>& samples);
std::vector<int16_t> Samples16(const std::vector<uint8_t>& bytes);

// Puts the bytes into the player's work buffer (the resamplers' source).
void SetSource(CRecord& rec, const std::vector<uint8_t>& bytes);

// One call of ReadHandler with a buffer of cb bytes: its result and the
// buffer. The buffer starts filled with 0x5A, so that bytes a fill leaves
// alone show.
struct Fill {
  ULONG ulResult;
  std::vector<uint8_t> data;
};
Fill FillOnce(CRecord& rec, ULONG cb);
