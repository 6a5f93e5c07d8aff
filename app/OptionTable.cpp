// The option rows. The parser rows stand in the order in which the parser
// registers their names (each name is an entry of its own, so "/sp" and
// "/sl", "/?" and "/h" may both be given); the long rows and the parser's own
// switches follow. The usage lines are the usage screen's text, byte for
// byte; the screen's layout (UsageText.cpp) says where each row's lines go.
#include "OptionTable.h"

#include <cstring>

#include "AudioSource.h"
#include "LongOptions.h"
#include "OptionValues.h"
#include "SpeedOptions.h"
#include "Trap.h"
#include "Usage.h"

namespace {

const ULONG RECORD = 1;  // the implication column: the option switches recording on
const ULONG PLAY = 0;    // it does not

const OPTIONROW* FindRow(ULONG ulStage, ULONG ulId, PCSZ pszWord) {
  for (const OPTIONROW& row : aOptionRows) {
    if (pszWord) {
      for (PCSZ pszName : row.apszNames)
        if (pszName && std::strcmp(pszName, pszWord) == 0) return &row;
    } else if (row.ulStage == ulStage && row.ulId == ulId) {
      return &row;
    }
  }
  return nullptr;
}

}  // namespace

extern constexpr OPTIONROW aOptionRows[OPTION_ROW_COUNT] = {
    {{"/LowPri"}, OPTSTAGE_PARSER, OPT_LOWPRI, KArgTypNone, PLAY,
     [](CRunSettings& rs, PCSZ) { rs.opt.fLowPriority = 1; }, nullptr},
    {{"/cfn"}, OPTSTAGE_PARSER, OPT_NEWNAME, KArgOptional | KArgTypStr, RECORD,
     [](CRunSettings& rs, PCSZ psz) { rs.opt.ulNewNameMode = OptionNewNameMode(psz); },
     "/cfn   change file name is file already exist, see parameter /max, imp. /r\n"},
    {{"/bufcnt"}, OPTSTAGE_PARSER, OPT_BUFCNT, KArgTypNum, PLAY,
     [](CRunSettings& rs, PCSZ psz) { rs.opt.ulPlayBufferCount = OptionNumber(psz); },
     "/bufcnt buffer count for playing, default is 4\n"},
    {{"/p"}, OPTSTAGE_PARSER, OPT_PAUSE, KArgTypNone, PLAY,
     [](CRunSettings& rs, PCSZ) { rs.opt.fPauseOnStart = 1; },
     "/p     pause on start program\n"},
    {{"/en"}, OPTSTAGE_PARSER, OPT_NEWFILEKEY, KArgTypNone, RECORD,
     [](CRunSettings& rs, PCSZ) { rs.opt.fNewFileKey = 1; },
     "/en    enable creating new file if press key N, implicate /r\n"},
    {{"/QApi"}, OPTSTAGE_PARSER, OPT_QAPI, KArgTypNone, PLAY,
     [](CRunSettings& rs, PCSZ) { rs.fQueryFileApi = 1; }, nullptr},
    {{"/o"}, OPTSTAGE_PARSER, OPT_OVERWRITE, KArgTypNone, RECORD,
     [](CRunSettings& rs, PCSZ) { rs.fOverwrite = 1; },
     "/o     overwrite file, implicate /r\n"},
    {{"/recdebug"}, OPTSTAGE_PARSER, OPT_RECDEBUG, KArgTypNone, PLAY,
     [](CRunSettings& rs, PCSZ) { rs.opt.fRecDebug = 1; }, nullptr},
    {{"/debug"}, OPTSTAGE_PARSER, OPT_DEBUG, KArgTypNone, PLAY,
     [](CRunSettings& rs, PCSZ) { rs.opt.fDebug = 1; }, nullptr},
    {{"/rexx"}, OPTSTAGE_PARSER, OPT_REXX, KArgTypStr, PLAY,
     [](CRunSettings& rs, PCSZ psz) {
       rs.fRexx = 1;
       rs.strRexx = psz ? psz : "";
     },
     nullptr},
    {{"/src"}, OPTSTAGE_PARSER, OPT_SOURCE, KArgTypStr, PLAY,
     [](CRunSettings& rs, PCSZ psz) { SetAudioSource(psz, &rs.ulSource); },
     "/src:x audio source, where x can be line, mic or cd, default is line\n"
     "       xmp: /src:line\n"},
    {{nullptr}, OPTSTAGE_PARSER, OPT_FILENAME, KArgMulti | KArgTypStr, PLAY, SetOptionFileName,
     nullptr},
    {{"/osz"}, OPTSTAGE_PARSER, OPT_OSZ, KArgTypNone, PLAY,
     [](CRunSettings& rs, PCSZ) { rs.opt.fOsz = 1; }, nullptr},
    {{"/nocp"}, OPTSTAGE_PARSER, OPT_NOCP, KArgTypNone, PLAY,
     [](CRunSettings& rs, PCSZ) { rs.opt.fNoCodePage = 1; },
     "/nocp  no change code page\n"},
    // "/?" goes on with the next option: the missing file name then ends the
    // run without a failure.
    {{"/?", "/h"}, OPTSTAGE_PARSER, OPT_USAGE, KArgTypNone, PLAY,
     [](CRunSettings& rs, PCSZ) {
       ShowUsage(nullptr);
       rs.fUsageAsked = 1;
     },
     "/h or /? displays this text\n"},
    {{"/r"}, OPTSTAGE_PARSER, OPT_RECORD, KArgTypNone, RECORD, nullptr,
     "/r       recording (default is playing)\n"},
    {{"/8"}, OPTSTAGE_PARSER, OPT_8BIT, KArgTypNone, RECORD,
     [](CRunSettings& rs, PCSZ) { rs.ulBitsPerSample = 8; },
     "/8       8 bit recording (default is 16), implicate /r\n"},
    {{"/u"}, OPTSTAGE_PARSER, OPT_ULAW, KArgTypNone, RECORD,
     [](CRunSettings& rs, PCSZ) { rs.ulDataType = DATATYPE_MULAW; },
     "/u       uLaw (8 bits), implicate /r\n"},
    {{"/a"}, OPTSTAGE_PARSER, OPT_ALAW, KArgTypNone, RECORD,
     [](CRunSettings& rs, PCSZ) { rs.ulDataType = DATATYPE_ALAW; },
     "/a       aLaw (8 bits), implicate /r\n"},
    {{"/m"}, OPTSTAGE_PARSER, OPT_MONO, KArgTypNone, RECORD,
     [](CRunSettings& rs, PCSZ) { rs.ulChannels = 1; },
     "/m       mono (default is stereo), implicate /r\n"},
    {{"/d"}, OPTSTAGE_PARSER, OPT_ADPCM, KArgTypNone, RECORD,
     [](CRunSettings& rs, PCSZ) { rs.ulDataType = DATATYPE_ADPCM; },
     "/d       IMA ADPCM hardware compression (16 bits; 4:1), implicate /r\n"},
    {{"/sp", "/sl"}, OPTSTAGE_PARSER, OPT_SHOWLEVEL, KArgTypNone, PLAY,
     [](CRunSettings& rs, PCSZ) { rs.fShowLevel = 1; },
     "/sp    show level (VU-meter)\n"},
    {{"/end"}, OPTSTAGE_PARSER, OPT_ENDTRAIL, KArgTypNone, PLAY,
     [](CRunSettings& rs, PCSZ) { rs.opt.fEndAfterTrail = 1; },
     "/end   program ended if trailing time elapsed\n"},
    {{"/app"}, OPTSTAGE_PARSER, OPT_APPEND, KArgTypNone, RECORD,
     [](CRunSettings& rs, PCSZ) { rs.fAppend = 1; },
     "/app   append to a existing file, the file MUST exist, implicate /r\n"},
    {{"/nyc"}, OPTSTAGE_PARSER, OPT_NOYELLOW, KArgTypNone, RECORD,
     [](CRunSettings& rs, PCSZ) { rs.opt.fYellowBar = 0; },
     "/nyc   no yellow color in VU-meter\n"},
    {{"/nrc"}, OPTSTAGE_PARSER, OPT_NORED, KArgTypNone, RECORD,
     [](CRunSettings& rs, PCSZ) { rs.opt.fRedBar = 0; },
     "/nrc   no red color in VU-meter\n"},
    {{"/ycl"}, OPTSTAGE_PARSER, OPT_YELLOWLVL, KArgTypNum, RECORD,
     [](CRunSettings& rs, PCSZ psz) { rs.opt.ulYellowLevel = OptionNumber(psz); },
     "/ycl:n level for yellow color in VU-meter\n"},
    {{"/max"}, OPTSTAGE_PARSER, OPT_MAXSIZE, KArgTypNum, RECORD,
     [](CRunSettings& rs, PCSZ psz) { rs.opt.ullMaxFileSize = OptionNumber(psz); },
     "/max:n max. file size, n is a value in bytes. If file size or max. file\n"
     "       size by file system is reached a new file will be created whith\n"
     "       a number appended on the file name.\n"},
    {{"/f"}, OPTSTAGE_PARSER, OPT_FREQUENCY, KArgTypNum, RECORD,
     [](CRunSettings& rs, PCSZ psz) { rs.ulSamplesPerSec = OptionNumber(psz); },
     "/f:n     frequency (2000hz up to 48000 hz, default=44100), implicate /r\n"},
    {{"/rb"}, OPTSTAGE_PARSER, OPT_RINGBUF, KArgTypNum, RECORD,
     [](CRunSettings& rs, PCSZ psz) { rs.ulRingBufferMB = OptionNumber(psz); },
     "/rb:n    buffersize for recording in MB (default is 16MB), implicate /r\n"},
    {{"/i"}, OPTSTAGE_PARSER, OPT_DEVICE, KArgTypNum, PLAY,
     [](CRunSettings& rs, PCSZ psz) { rs.usDevice = OptionDeviceNumber(psz); },
     "/i:x   device number, default=0\n"},
    {{"/t"}, OPTSTAGE_PARSER, OPT_TRAIL, KArgTypNum, RECORD,
     [](CRunSettings& rs, PCSZ psz) { rs.ulTrailTime = OptionNumber(psz); },
     "/t:n   trailing time in ms, used if /np:n > 0 (default is 200 ms), implicate /r\n"
     "       if /np:n > 0 recording stopped while real noise level < /np:n\n"},
    {{"/np"}, OPTSTAGE_PARSER, OPT_NOISE, KArgTypNum, RECORD,
     [](CRunSettings& rs, PCSZ psz) { rs.ulNoiseLevel = OptionNumber(psz); },
     "/np:n  noise level to recording in promille (0-1000, default=0), implicate /r\n"},
    {{"/v"}, OPTSTAGE_PARSER, OPT_VOLUME, KArgTypNum, PLAY,
     [](CRunSettings& rs, PCSZ psz) { rs.lVolume = static_cast<LONG>(OptionNumber(psz)); },
     "/v:n   set volume for playing or recording\n"
     "       If recording, volume can be the gain of mixer instead of vloume,\n"
     "       depending of hard- and software (driver)\n"},
    {{"/mv"}, OPTSTAGE_PARSER, OPT_MASTER, KArgTypNum, PLAY,
     [](CRunSettings& rs, PCSZ psz) { rs.lMasterVolume = static_cast<LONG>(OptionNumber(psz)); },
     "/mv:n  set master volume\n"},
    {{"/st"}, OPTSTAGE_PARSER, OPT_START, KArgTypTime, PLAY,
     [](CRunSettings& rs, PCSZ psz) { rs.dStartTime = CYmArg::GetTime(psz, FALSE); },
     "/st:n    if recording the clock time where the recording started\n"
     "         if playing the start time of file where the file played\n"},
    {{"/et"}, OPTSTAGE_PARSER, OPT_END, KArgTypTime, PLAY,
     [](CRunSettings& rs, PCSZ psz) { rs.dEndTime = CYmArg::GetTime(psz, FALSE); },
     "/et:n    if recording the clock time where the recording ended\n"
     "         if playing the end time of file where the file played\n"},
    {{"/ct"}, OPTSTAGE_PARSER, OPT_DURATION, KArgTypTime, PLAY,
     [](CRunSettings& rs, PCSZ psz) { rs.dDuration = CYmArg::GetTime(psz, TRUE); },
     "/ct:n    if recording the duration of recording\n"
     "         if playing the duration of playing\n"},

    // The parser's own switches: the trap report reads them (TrapReport.cpp).
    {{"/ExcDump"}, OPTSTAGE_BUILTIN, KArgIdBuiltIn, KArgTypNone, PLAY, nullptr, nullptr},
    {{"/ExcSignal"}, OPTSTAGE_BUILTIN, KArgIdBuiltIn, KArgTypNone, PLAY, nullptr, nullptr},

    // The long options; "--help" and "--version" end the run with status 0
    // whatever else the line holds, so they and the others of their stage are
    // taken before any value of the line is checked.
    {{"--help"}, OPTSTAGE_FIRST, 0, LONGVAL_NONE, PLAY, SetHelpOption, nullptr},
    {{"--version"}, OPTSTAGE_FIRST, 0, LONGVAL_NONE, PLAY, SetVersionOption, nullptr},
    {{"--list-devices"}, OPTSTAGE_FIRST, 0, LONGVAL_NONE, PLAY,
     [](CRunSettings& rs, PCSZ) { rs.fListDevices = 1; }, nullptr},
    {{"--quiet"}, OPTSTAGE_FIRST, 0, LONGVAL_NONE, PLAY,
     [](CRunSettings& rs, PCSZ) { rs.fQuiet = 1; },
     "--quiet      no panel and no messages but errors\n"},
    {{"--device"}, OPTSTAGE_FIRST, 0, LONGVAL_NAME, PLAY, SetDeviceOption,
     "--device=NAME the audio device by its ALSA name, see --list-devices (-D is /d)\n"},
    {{"--speed"}, OPTSTAGE_LONG, 0, LONGVAL_TEXT, PLAY, SetSpeedOption, nullptr},
    {{"--quality"}, OPTSTAGE_LONG, 0, LONGVAL_TEXT, PLAY, SetQualityOption, nullptr},
};

namespace {

struct OPTIONENTRIES {
  YMARGENTRY a[OPTION_TABLE_COUNT];
};

// One parser entry per name of a parser row, in row order, without the "/".
constexpr OPTIONENTRIES MakeOptionEntries() {
  OPTIONENTRIES entries{};
  ULONG c = 0;
  for (const OPTIONROW& row : aOptionRows) {
    if (row.ulStage != OPTSTAGE_PARSER) continue;
    for (ULONG i = 0; i < 2; ++i) {
      PCSZ pszName = row.apszNames[i];
      if (!pszName && i > 0) continue;
      PCSZ pszEntry = pszName ? pszName + 1 : nullptr;  // without the "/"
      entries.a[c++] = YMARGENTRY{pszEntry, row.ulId, row.ulType, nullptr, 0};
    }
  }
  return entries;
}

constexpr ULONG CountOptionEntries() {
  ULONG c = 0;
  for (const OPTIONROW& row : aOptionRows)
    if (row.ulStage == OPTSTAGE_PARSER) c += row.apszNames[1] ? 2 : 1;
  return c;
}
static_assert(CountOptionEntries() == OPTION_TABLE_COUNT, "every name of a parser row is an entry");

constexpr OPTIONENTRIES aEntries = MakeOptionEntries();

}  // namespace

const YMARGENTRY (&aOptionTable)[OPTION_TABLE_COUNT] = aEntries.a;

const OPTIONROW* FindOptionRow(PCSZ pszWord) {
  YM_GUARD("FindOptionRow");
  return pszWord ? FindRow(0, 0, pszWord) : nullptr;
}

const OPTIONROW* FindOptionRowById(ULONG ulId) {
  YM_GUARD("FindOptionRowById");
  return FindRow(OPTSTAGE_PARSER, ulId, nullptr);
}
