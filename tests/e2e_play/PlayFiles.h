// Helpers of the whole-program playing tests: small WAV writers, the two
// devices (the simulated one writing a file, ALSA's file plugin), running
// the program on a file, and SoX's own decoding of a file to compare with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "RecordChild.h"

std::string Le32(uint32_t ul);
std::string Le16(uint16_t us);
// A chunk: identifier, size, the bytes, and the pad byte of an odd size.
std::string Chunk(const std::string& strId, const std::string& strBody);
// A canonical WAV file (PCM unless usTag says otherwise); strBefore goes
// between "fmt " and "data", strAfter behind the data chunk.
std::string Wav(uint32_t ulBits, uint32_t ulRate, uint32_t ulChannels, const std::string& strData,
                const std::string& strBefore = "", const std::string& strAfter = "",
                uint16_t usTag = 1);
// Pseudo-random bytes.
std::string Pattern(size_t cb, uint32_t ulSeed);

enum class Device { Sim, Alsa };
std::vector<std::string> DeviceEnv(const RecordChild& child, Device dev);
// Plays with the arguments; returns what reached the device.
std::string Play(RecordChild& child, Device dev, const std::vector<std::string>& vArgs);
// The data, then silence up to a whole number of buffers.
void ExpectPlayed(const std::string& strPlayed, const std::string& strData, size_t cbBuffer,
                  char chSilence);

bool HaveSox();
// Runs a shell command; true on exit 0.
bool Shell(const std::string& strCommand);
// The frames of a file in WAVE's speaker order (front left, front right,
// centre, LFE, back left, back right, side left, side right) as an ALSA
// device without a channel map takes them: front left, front right, rear
// left, rear right, centre, LFE, side left, side right (4, 5, 6 and 8
// channels; other counts as they are). The simulated device has no
// speakers and gets the file's order.
std::string ForDevice(Device dev, const std::string& strData, size_t cChannels, size_t cbSample);
// "sox FILE -t raw -": the samples as SoX reads them.
std::string SoxRaw(const RecordChild& child, const std::string& strFile);
