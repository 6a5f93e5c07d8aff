// Connector names of the audio source, numbered from 1 in this order.
#include "AudioSource.h"

#include "RunSettings.h"
#include "StrCmp.h"
#include "Trap.h"

namespace {

// Turns the text of a source option into the number kept in the settings. A position in this table
// is a connector's number, so new names belong at the end: YM_DEFAULT_SOURCE is 15 and has to stay
// on "audio_in". Text that starts with a digit never reaches the table.
const PCSZ apszConnectors[] = {
    "midi_stream", "cd",        "wave_stream", "amp_stream", "xa_stream",  "headphones",
    "speakers",    "mic",       "line",        "line_out",   "video_in",   "video_out",
    "phone_set",   "phone_line", "audio_in",   "audio_out",  "universal",  "internal_audio",
    "midi_in",     "midi_out",  "null",
};

bool IsDigit(CHAR ch) { return ch >= '0' && ch <= '9'; }

}  // namespace

ULONG ConnectorNumber(PCSZ pszName) {
  YM_GUARD("ConnectorNumber");
  ULONG ulNumber = 1;
  for (PCSZ pszConnector : apszConnectors) {
    if (YmStrCmp(pszName, 0, pszConnector, 0, 0) == 0) return ulNumber;
    ++ulNumber;
  }
  return 0;
}

void SetAudioSource(PCSZ pszValue, PULONG pulSource) {
  YM_GUARD("SetAudioSource");
  if (!pszValue || !*pszValue) return;
  if (IsDigit(*pszValue)) {
    ULONG ulValue = 0;  // wraps like the unsigned 32-bit conversion
    // Stops at the first character that is no digit, so "12ab" gives 12.
    for (PCSZ p = pszValue; IsDigit(*p); ++p) ulValue = ulValue * 10 + static_cast<ULONG>(*p - '0');
    *pulSource = ulValue | YM_SOURCE_LITERAL;
    return;
  }
  ULONG ulNumber = ConnectorNumber(pszValue);
  if (ulNumber) *pulSource = ulNumber;
}
