// Effects of the options on the settings.
#include "OptionLoop.h"

#include <cstring>

#include "AudioSource.h"
#include "OptionTable.h"
#include "Trap.h"
#include "Usage.h"
#include "_qword.h"

const char szFileNameTooLong[] = "filename too long, at most 255 characters";

namespace {

// A number value; 2^32 or more ends the program (the truncation check).
ULONG Number(PCSZ pszValue) {
  YM_GUARD("Number");
  return _qword(CYmArg::GetNumber(pszValue)).ToUlong();
}

// The device number keeps the low 16 bits (checked by the 16-bit narrowing).
USHORT DeviceNumber(PCSZ pszValue) {
  YM_GUARD("DeviceNumber");
  return static_cast<USHORT>(_qword(CYmArg::GetNumber(pszValue)).ToShort());
}

// "/cfn" without a value: numbered names; "/cfn:d" or "/cfn:default":
// date-and-time names.
ULONG NewNameMode(PCSZ pszValue) {
  YM_GUARD("NewNameMode");
  if (!pszValue) return 1;
  if (std::strcmp(pszValue, "d") == 0 || std::strcmp(pszValue, "default") == 0) return 2;
  throw CString("%s", "Invalid date format for new names in parameter /cfn");
}

// The first file word is the run's file name; further ones are kept in
// order for playing.
void SetFileName(CRunSettings& rs, PCSZ pszValue) {
  YM_GUARD("SetFileName");
  if (!pszValue) pszValue = "";
  if (std::strlen(pszValue) >= YM_FILENAME_SIZE) throw CString("%s", szFileNameTooLong);
  if (rs.cFileWords++ == 0)
    std::strcpy(rs.szFileName, pszValue);
  else
    rs.vstrMoreFiles.emplace_back(pszValue);
}

void ApplyOption(ULONG ulId, PCSZ pszValue, CRunSettings& rs) {
  YM_GUARD("ApplyOption");
  switch (ulId) {
    case OPT_USAGE: ShowUsage(nullptr); rs.fUsageAsked = 1; break;
    case OPT_RECORD: rs.fRecord = 1; break;
    case OPT_8BIT: rs.fRecord = 1; rs.ulBitsPerSample = 8; break;
    case OPT_ULAW: rs.fRecord = 1; rs.ulDataType = DATATYPE_MULAW; break;
    case OPT_ALAW: rs.fRecord = 1; rs.ulDataType = DATATYPE_ALAW; break;
    case OPT_FREQUENCY: rs.fRecord = 1; rs.ulSamplesPerSec = Number(pszValue); break;
    case OPT_MONO: rs.fRecord = 1; rs.ulChannels = 1; break;
    case OPT_ADPCM: rs.fRecord = 1; rs.ulDataType = DATATYPE_ADPCM; break;
    case OPT_START: rs.dStartTime = CYmArg::GetTime(pszValue, FALSE); break;
    case OPT_END: rs.dEndTime = CYmArg::GetTime(pszValue, FALSE); break;
    case OPT_DURATION: rs.dDuration = CYmArg::GetTime(pszValue, TRUE); break;
    case OPT_RINGBUF: rs.fRecord = 1; rs.ulRingBufferMB = Number(pszValue); break;
    case OPT_DEVICE: rs.usDevice = DeviceNumber(pszValue); break;
    case OPT_SHOWLEVEL: rs.fShowLevel = 1; break;
    case OPT_NOISE: rs.fRecord = 1; rs.ulNoiseLevel = Number(pszValue); break;
    case OPT_TRAIL: rs.fRecord = 1; rs.ulTrailTime = Number(pszValue); break;
    case OPT_ENDTRAIL: rs.opt.fEndAfterTrail = 1; break;
    case OPT_FILENAME: SetFileName(rs, pszValue); break;
    case OPT_SOURCE: SetAudioSource(pszValue, &rs.ulSource); break;
    case OPT_VOLUME: rs.lVolume = static_cast<LONG>(Number(pszValue)); break;
    case OPT_MASTER: rs.lMasterVolume = static_cast<LONG>(Number(pszValue)); break;
    case OPT_REXX: rs.fRexx = 1; rs.strRexx = pszValue ? pszValue : ""; break;
    case OPT_DEBUG: rs.opt.fDebug = 1; break;
    case OPT_NOCP: rs.opt.fNoCodePage = 1; break;
    case OPT_OSZ: rs.opt.fOsz = 1; break;
    case OPT_MAXSIZE: rs.fRecord = 1; rs.opt.ullMaxFileSize = Number(pszValue); break;
    case OPT_APPEND: rs.fRecord = 1; rs.fAppend = 1; break;
    case OPT_NOYELLOW: rs.fRecord = 1; rs.opt.fYellowBar = 0; break;
    case OPT_NORED: rs.fRecord = 1; rs.opt.fRedBar = 0; break;
    case OPT_YELLOWLVL: rs.fRecord = 1; rs.opt.ulYellowLevel = Number(pszValue); break;
    case OPT_OVERWRITE: rs.fRecord = 1; rs.fOverwrite = 1; break;
    case OPT_RECDEBUG: rs.opt.fRecDebug = 1; break;
    case OPT_QAPI: rs.fQueryFileApi = 1; break;
    case OPT_NEWFILEKEY: rs.fRecord = 1; rs.opt.fNewFileKey = 1; break;
    case OPT_LOWPRI: rs.opt.fLowPriority = 1; break;
    case OPT_PAUSE: rs.opt.fPauseOnStart = 1; break;
    case OPT_BUFCNT: rs.opt.ulPlayBufferCount = Number(pszValue); break;
    case OPT_NEWNAME: rs.fRecord = 1; rs.opt.ulNewNameMode = NewNameMode(pszValue); break;
    default: break;  // "/ExcDump", "/ExcSignal" and unknown ids
  }
}

}  // namespace

void ApplyOptions(CYmArg& arg, CRunSettings& rs) {
  YM_GUARD("ApplyOptions");
  for (ULONG i = 0; i < arg.GetCount(); ++i) {
    ULONG ulId = 0;
    ULONG ulType = 0;
    ULONG ulIndex = 0;
    PCSZ pszValue = arg.GetArg(i, ulId, ulType, ulIndex);
    ApplyOption(ulId, pszValue, rs);
  }
}
