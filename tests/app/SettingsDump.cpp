// The settings dump of the tests.
#include "SettingsDump.h"

#include <cstdio>
#include <sstream>


namespace {

// Turns run settings into text of "name=value" lines and reads such text back into a map, so that
// settings can be compared key by key. DumpSettings makes a string of each value, partly through
// Hex and Seconds, and Line appends it to the one string that is returned. ParseSettingsDump
// splits the lines again but leaves the values as strings; it does not rebuild a CRunSettings.
void Line(std::string& s, const char* pszName, const std::string& strValue) {
  s += pszName;
  s += '=';
  s += strValue;
  s += '\n';
}

// Capital digits without leading zeros: 9 gives "0x9", 0x8000000F gives "0x8000000F" and 0 gives
// "0x0".
std::string Hex(unsigned long ul) {
  char sz[16];
  std::snprintf(sz, sizeof(sz), "0x%lX", ul);
  return sz;
}

// Rounds to two decimals, so 1.5 becomes "1.50" and times that differ by less than a hundredth of
// a second can look the same in a dump.
std::string Seconds(double d) {
  char sz[64];
  std::snprintf(sz, sizeof(sz), "%.2f", d);
  return sz;
}

}  // namespace

std::string DumpSettings(const CRunSettings& rs) {
  std::string s;
  Line(s, "record", std::to_string(rs.fRecord));
  Line(s, "file", rs.szFileName);
  std::string strMore;
  // The separator goes in only once there is text before it: "a" and "b" give "a|b", with no bar
  // at either end.
  for (const CString& str : rs.vstrMoreFiles) strMore += (strMore.empty() ? "" : "|") + std::string(str.Text());
  Line(s, "files", strMore.empty() ? "(none)" : strMore);
  // The flag decides, not the text: a device that was set to an empty name shows as an empty
  // value, not as "(none)".
  Line(s, "devicename", rs.fDevice ? std::string(rs.strDevice.Text()) : std::string("(none)"));
  Line(s, "start", Seconds(rs.dStartTime));
  Line(s, "end", Seconds(rs.dEndTime));
  Line(s, "duration", Seconds(rs.dDuration));
  Line(s, "bits", std::to_string(rs.ulBitsPerSample));
  Line(s, "rate", std::to_string(rs.ulSamplesPerSec));
  Line(s, "channels", std::to_string(rs.ulChannels));
  Line(s, "datatype", Hex(rs.ulDataType));
  Line(s, "mixbuf", std::to_string(rs.ulMixBufSize));
  Line(s, "ringbuf", std::to_string(rs.ulRingBufferMB));
  Line(s, "source", Hex(rs.ulSource));
  Line(s, "device", std::to_string(rs.usDevice));
  Line(s, "showlevel", std::to_string(rs.fShowLevel));
  Line(s, "noise", std::to_string(rs.ulNoiseLevel));
  Line(s, "trail", std::to_string(rs.ulTrailTime));
  Line(s, "volume", std::to_string(rs.lVolume));
  Line(s, "mastervolume", std::to_string(rs.lMasterVolume));
  Line(s, "rexx", rs.fRexx ? std::string(rs.strRexx.Text()) : std::string("(none)"));
  Line(s, "append", std::to_string(rs.fAppend));
  Line(s, "overwrite", std::to_string(rs.fOverwrite));
  Line(s, "stdout", std::to_string(rs.fToStdout));
  Line(s, "64bit", std::to_string(rs.f64BitApi));
  Line(s, "fQueryFileApi", std::to_string(rs.fQueryFileApi));
  const CRunOptions& opt = rs.opt;
  // From here on the keys are the member names of CRunOptions, spelled as in the code.
  Line(s, "ulNewNameMode", std::to_string(opt.ulNewNameMode));
  Line(s, "fLowPriority", std::to_string(opt.fLowPriority));
  Line(s, "ulPlayBufferCount", std::to_string(opt.ulPlayBufferCount));
  Line(s, "fPauseOnStart", std::to_string(opt.fPauseOnStart));
  Line(s, "fNewFileKey", std::to_string(opt.fNewFileKey));
  Line(s, "fYellowBar", std::to_string(opt.fYellowBar));
  Line(s, "fRedBar", std::to_string(opt.fRedBar));
  Line(s, "ulYellowLevel", std::to_string(opt.ulYellowLevel));
  Line(s, "fOsz", std::to_string(opt.fOsz));
  Line(s, "fNoCodePage", std::to_string(opt.fNoCodePage));
  Line(s, "fDebug", std::to_string(opt.fDebug));
  Line(s, "fRecDebug", std::to_string(opt.fRecDebug));
  Line(s, "fEndAfterTrail", std::to_string(opt.fEndAfterTrail));
  Line(s, "ullMaxFileSize", std::to_string(opt.ullMaxFileSize));
  return s;
}

std::map<std::string, std::string> ParseSettingsDump(const std::string& strDump) {
  std::map<std::string, std::string> map;
  std::istringstream in(strDump);
  std::string strLine;
  while (std::getline(in, strLine)) {
    // Only the first "=" separates, so a value may itself contain one: "file=a=b" gives the key
    // "file" and the value "a=b". A line without "=" is skipped, and of two lines with the same
    // key the later one wins.
    size_t i = strLine.find('=');
    if (i != std::string::npos) map[strLine.substr(0, i)] = strLine.substr(i + 1);
  }
  return map;
}
