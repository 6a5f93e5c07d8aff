// Helpers of the WAV file tests: a fresh directory per test, byte builders
// for RIFF and Sun/NeXT fixtures, whole-file reads, and the message of a
// failed open.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Mem.h"
#include "TestDir.h"
#include "Wav.h"

// A fresh directory per test.
using WavDir = TestDir;

inline std::string Le32(uint32_t ul) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(ul >> (8 * i));
  return s;
}
inline std::string Le16(uint16_t us) {
  return std::string{static_cast<char>(us), static_cast<char>(us >> 8)};
}
inline std::string Be32(uint32_t ul) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(ul >> (8 * (3 - i)));
  return s;
}
inline uint32_t GetLe32(const std::string& s, size_t off) {
  uint32_t ul = 0;
  for (int i = 3; i >= 0; --i) ul = (ul << 8) | static_cast<unsigned char>(s.at(off + i));
  return ul;
}
inline uint16_t GetLe16(const std::string& s, size_t off) {
  return static_cast<uint16_t>(static_cast<unsigned char>(s.at(off)) |
                               (static_cast<unsigned char>(s.at(off + 1)) << 8));
}

// A chunk: identifier, size as stored (by default the payload's), payload.
inline std::string Chunk(const std::string& id, const std::string& payload) {
  return id + Le32(static_cast<uint32_t>(payload.size())) + payload;
}
inline std::string ChunkSized(const std::string& id, uint32_t ulSize, const std::string& payload) {
  return id + Le32(ulSize) + payload;
}
// The 16 format bytes, plus an extension.
inline std::string FmtFields(uint16_t usTag, uint16_t usChannels, uint32_t ulRate, uint16_t usBits,
                             const std::string& extension = "") {
  const uint16_t usBlock = static_cast<uint16_t>(usChannels * usBits / 8);
  return Le16(usTag) + Le16(usChannels) + Le32(ulRate) + Le32(ulRate * usBlock) + Le16(usBlock) +
         Le16(usBits) + extension;
}
inline std::string Riff(const std::string& body, const std::string& form = "WAVE") {
  return "RIFF" + Le32(static_cast<uint32_t>(body.size() + 4)) + form + body;
}
// A Sun/NeXT header with the data at ulOffset (the gap is an annotation).
inline std::string SunFile(uint32_t ulOffset, uint32_t ulEncoding, uint32_t ulRate,
                           uint32_t ulChannels, const std::string& data) {
  std::string s = ".snd" + Be32(ulOffset) + Be32(static_cast<uint32_t>(data.size())) +
                  Be32(ulEncoding) + Be32(ulRate) + Be32(ulChannels);
  if (ulOffset > s.size()) s += std::string(ulOffset - s.size(), 'A');
  return s + data;
}
// Bytes 0, 1, 2, ... (mod 251, so that no period matches a block size).
inline std::string Pattern(size_t cb, unsigned uStart = 0) {
  std::string s(cb, '\0');
  for (size_t i = 0; i < cb; ++i) s[i] = static_cast<char>((i + uStart) % 251);
  return s;
}

inline void WriteFile(const std::string& strPath, const std::string& strBytes) {
  std::ofstream(strPath, std::ios::binary | std::ios::trunc) << strBytes;
}
inline std::string ReadFile(const std::string& strPath) {
  std::ifstream in(strPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The format values of an open.
struct WavFormat {
  ULONG ulBits = 0;
  ULONG ulRate = 0;
  ULONG ulTag = 0;
  ULONG ulChannels = 0;
};

// Opens and answers the text of the CString thrown, or "" when the open
// succeeded.
inline std::string OpenMessage(CWav& wav, const std::string& strName, ULONG ulMode,
                               WavFormat* pFormat) {
  try {
    wav.Open(strName.c_str(), ulMode, 0, 0u, &pFormat->ulBits, &pFormat->ulRate,
             &pFormat->ulTag, &pFormat->ulChannels);
  } catch (const CString& e) {
    return e.Text();
  }
  return "";
}

// Reads everything that Read delivers, in pieces of cbPiece.
inline std::string ReadAll(CWav& wav, ULONG cbPiece = 1000) {
  std::string s;
  std::string buf(cbPiece, '\0');
  for (;;) {
    const ULONG cb = wav.Read(buf.data(), cbPiece);
    s.append(buf.data(), cb);
    if (cb < cbPiece) return s;
  }
}
