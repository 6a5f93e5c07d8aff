// Validation of the run settings.
#include "Validate.h"

#include <cstdio>
#include <cstring>

#include "Entry.h"
#include "FileNameCase.h"
#include "FormatQword.h"
#include "OptionValues.h"
#include "StrCmp.h"
#include "Trap.h"
#include "Usage.h"
#include "Wav.h"

const char szNoFileName[] = "no filename specified";
const char szEndBeforeStart[] = "end befor start";

namespace {

const double SECONDS_PER_DAY = 86400.0;

// "/cfn", "/app" and "/o" exclude each other.
bool FileModesConflict(const CRunSettings& rs) {
  YM_GUARD("FileModesConflict");
  int cModes = (rs.opt.ulNewNameMode != 0) + (rs.fAppend != 0) + (rs.fOverwrite != 0);
  return cModes > 1;
}

void ReportMaxSize(PCSZ pszFormat, ULONGLONG ullOld, ULONGLONG ullNew) {
  YM_GUARD("ReportMaxSize");
  CHAR szOld[YM_QWORD_TEXT_MAX + 1];
  CHAR szNew[YM_QWORD_TEXT_MAX + 1];
  std::fprintf(stderr, pszFormat, FormatQword(szOld, 0, _qword(ullOld)),
               FormatQword(szNew, 0, _qword(ullNew)));
  std::fflush(stderr);
}

// Above 2 GiB - 1 only with 64-bit file access; at least 1024 bytes.
void CheckMaxFileSize(CRunSettings& rs) {
  YM_GUARD("CheckMaxFileSize");
  ULONGLONG& ullMax = rs.opt.ullMaxFileSize;
  if (ullMax > YM_MAX_FILE_SIZE_32 && !rs.f64BitApi) {
    ReportMaxSize("Max file size %s too big, change to %s\n", ullMax, YM_MAX_FILE_SIZE_32);
    ullMax = YM_MAX_FILE_SIZE_32;
  } else if (ullMax <= YM_MIN_FILE_SIZE) {
    ReportMaxSize("Max file size %s too small, change to %s\n", ullMax, YM_MIN_FILE_SIZE);
    ullMax = YM_MIN_FILE_SIZE;
  }
}

// A clock time of the day as an absolute time: today, or tomorrow when it
// has passed already.
double AbsoluteClockTime(double dTime, double dNow, double dMidnight) {
  YM_GUARD("AbsoluteClockTime");
  double dAbsolute = dTime + dMidnight;
  if (dAbsolute < dNow) dAbsolute += SECONDS_PER_DAY;
  return dAbsolute;
}

// Recording: start and end become clock times; playing: they are positions
// in the file and the start must not lie behind the end.
bool CheckTimes(CRunSettings& rs, double dNow, double dMidnight, LONG* plExit) {
  YM_GUARD("CheckTimes");
  bool fStart = rs.dStartTime != YM_NO_TIME;
  bool fEnd = rs.dEndTime != YM_NO_TIME;
  if (rs.fRecord) {
    if (fStart) rs.dStartTime = AbsoluteClockTime(rs.dStartTime, dNow, dMidnight);
    if (fEnd) rs.dEndTime = AbsoluteClockTime(rs.dEndTime, dNow, dMidnight);
    if (fStart && fEnd && rs.dStartTime > rs.dEndTime) rs.dEndTime += SECONDS_PER_DAY;
    return true;
  }
  if (fStart && fEnd && rs.dStartTime > rs.dEndTime) {
    ShowUsage(szEndBeforeStart, YM_EXIT_USAGE);
    *plExit = YM_EXIT_USAGE;
    return false;
  }
  return true;
}

// The compressed types fix their sample size; PCM keeps the options' bits.
void BitsOfDataType(CRunSettings& rs) {
  YM_GUARD("BitsOfDataType");
  switch (rs.ulDataType) {
    case DATATYPE_MULAW:
    case DATATYPE_ALAW: rs.ulBitsPerSample = 8; break;
    case DATATYPE_ADPCM: rs.ulBitsPerSample = 16; break;
    default: break;
  }
}

// A further file to play gets the first file's completions: ".wav" when it
// has no extension, the case of its first letter. False when it is too long.
bool CompleteMoreFile(CString& strName) {
  YM_GUARD("CompleteMoreFile");
  CHAR szName[YM_FILENAME_SIZE];
  std::strcpy(szName, strName.Text());  // its length was checked by the option loop
  if (IsWavStreamName(szName)) return true;
  if (!HasExtension(szName)) {
    if (std::strlen(szName) + 4 >= YM_FILENAME_SIZE) return false;
    std::strcat(szName, ".wav");
  }
  ChooseNameCase(szName, true);
  strName = szName;
  return true;
}

bool CompleteMoreFiles(CRunSettings& rs, LONG* plExit) {
  YM_GUARD("CompleteMoreFiles");
  for (CString& strName : rs.vstrMoreFiles) {
    if (!CompleteMoreFile(strName)) {
      ShowUsage(szFileNameTooLong, YM_EXIT_USAGE);
      *plExit = YM_EXIT_USAGE;
      return false;
    }
  }
  return true;
}

}  // namespace

bool ValidateSettings(CRunSettings& rs, double dNow, double dMidnight, LONG* plExit) {
  YM_GUARD("ValidateSettings");
  LONG lIgnored = 0;
  if (!plExit) plExit = &lIgnored;
  *plExit = 0;
  if (!rs.szFileName[0]) {
    // After "/?" or "/h" alone the screen was asked for: no failure.
    const LONG lExit = rs.fUsageAsked ? 0 : YM_EXIT_USAGE;
    ShowUsage(szNoFileName, static_cast<ULONG>(lExit));
    *plExit = lExit;
    return false;
  }
  if (rs.fRecord && !rs.vstrMoreFiles.empty()) {
    // A recording has one file: a second word is refused as before.
    CString strMessage("unexpected argument \"%s\"", rs.vstrMoreFiles.front().Text());
    ShowUsage(strMessage.Text(), YM_EXIT_USAGE);
    *plExit = YM_EXIT_USAGE;
    return false;
  }
  if (FileModesConflict(rs)) {
    std::fputs("/cfn, /a and /o can not together used\n", stdout);
    std::fflush(stdout);
    *plExit = YM_EXIT_USAGE;
    return false;
  }
  if (rs.opt.fDebug) rs.ulMixBufSize = 400;
  CheckMaxFileSize(rs);
  if (YmStrCmp(rs.szFileName, 0, "CON", 0, 0) == 0) {
    rs.szFileName[0] = 0;
    rs.fToStdout = 1;
  }
  if (rs.fRecord && IsWavStreamName(rs.szFileName)) {
    if (rs.fAppend || rs.opt.ulNewNameMode) {
      ShowUsage("/app and /cfn need a file, not - (standard output)", YM_EXIT_USAGE);
      *plExit = YM_EXIT_USAGE;
      return false;
    }
    rs.fWavStream = 1;
  }
  if (rs.fQueryFileApi) {
    std::fputs(rs.f64BitApi ? "64 bit file API is supportet\n" : "64 bit file API not supportet\n",
               stdout);
    std::fflush(stdout);
    return false;
  }
  // "-" names standard input (playing) or output (recording) as it stands.
  const bool fStandardStream = rs.fWavStream || IsWavStreamName(rs.szFileName);
  if (!rs.fToStdout && !fStandardStream && !HasExtension(rs.szFileName)) {
    if (std::strlen(rs.szFileName) + 4 >= YM_FILENAME_SIZE) {
      ShowUsage(szFileNameTooLong, YM_EXIT_USAGE);
      *plExit = YM_EXIT_USAGE;
      return false;
    }
    std::strcat(rs.szFileName, ".wav");
  }
  if (!CheckTimes(rs, dNow, dMidnight, plExit)) return false;
  BitsOfDataType(rs);
  // Only playing and appending look for a file stored under the capitalised
  // name; a new file goes to the name as typed.
  if (!rs.fToStdout && !fStandardStream) ChooseNameCase(rs.szFileName, !rs.fRecord || rs.fAppend);
  return CompleteMoreFiles(rs, plExit);
}
