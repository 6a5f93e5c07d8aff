// Reader of ".EXC" trap reports: splits a report into its records so that a
// maintainer (and the tests) can read what a user sends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace exc {

struct GuardEntry {
  bool fValues = false;
  uint32_t aulValue[4] = {};
  std::string name;   // empty for a registration that is not a named guard
  uint8_t cbName = 0; // name length including its NUL, as stored
};

struct RegisterRegion {
  std::string name;
  uint32_t ulValue = 0, cbSize = 0, ulBase = 0, cbBase = 0, flAttr = 0, rc = 0;
};

struct Dump {
  uint32_t ulLength = 0;  // the record's own length word: n + 12
  uint32_t cbReported = 0;
  uint32_t ulAddress = 0;
  std::vector<uint8_t> data;
};

struct Report {
  std::vector<uint32_t> recordLengths;  // of records 1 to 8 and the chain entries, in file order
  // header
  uint8_t hours = 0, minutes = 0, seconds = 0, hundredths = 0, day = 0, month = 0, weekday = 0;
  uint16_t year = 0;
  int16_t timezone = 0;
  uint32_t aulSysInfo[23] = {};
  uint32_t ulStackBase = 0, ulStackLimit = 0, ulTid = 0, ulPriority = 0, ulPid = 0, ulPpid = 0;
  bool fGuardValues = false;
  uint32_t aulGuardValues[4] = {};
  // module
  uint32_t hmod = 0, ulObject = 0, ulOffset = 0;
  std::string module;
  // command line block (program, NUL, arguments, NUL, NUL)
  std::string program, arguments;
  uint32_t cbCommandLine = 0;
  // exception
  uint32_t ulException = 0, ulFlags = 0, ulNested = 0, ulAddress = 0, cParameters = 0;
  uint32_t aulParameter[4] = {};
  // guard record (68 bytes)
  std::vector<uint8_t> guardRecord;
  std::string guardName;
  std::vector<GuardEntry> chain;
  std::vector<uint8_t> context;  // 176 bytes
  uint32_t ulEip = 0, ulEsp = 0;
  std::vector<RegisterRegion> registers;
  std::vector<Dump> dumps;
};

// Parses a whole report; returns false with a reason for a damaged file.
// No report is larger: a command line of the system's argument limit, a
// chain of guards as deep as a stack holds and twenty dumps of 64 KiB stay
// far below it.
constexpr uint64_t kMaxReportBytes = 64ull << 20;

bool Parse(const std::vector<uint8_t>& bytes, Report* pReport, std::string* pError);
bool ParseFile(const std::string& path, Report* pReport, std::string* pError);
// The report as readable text.
std::string Format(const Report& report);

}  // namespace exc
