/*
 * Keeps the link between an error code and its longer explanation. A failing call files its detail
 * under the device index and gets back a code whose high half leads to that entry; a later text
 * lookup splits the code again and joins the table text with the stored detail. Both sides meet in
 * one map behind one mutex. A newer failure for the same index replaces the entry, so an older
 * code looked up afterwards shows the newer detail.
 */
#include "MciError.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "os2mci.h"

namespace mmpm {

namespace {
std::mutex g_detailMutex;  // a leaf lock
std::map<ULONG, std::string> g_details;

struct CodeText {
  ULONG code;
  const char* text;
};
const CodeText kTexts[] = {
    {MCIERR_SUCCESS, "The command completed successfully"},
    {MCIERR_INVALID_DEVICE_ID, "The device ID is not that of an open device"},
    {MCIERR_UNRECOGNIZED_COMMAND, "The command is not known to the device"},
    {MCIERR_HARDWARE, "The audio device reported an error"},
    {MCIERR_INVALID_DEVICE_NAME, "There is no such audio device"},
    {MCIERR_OUT_OF_MEMORY, "Not enough memory"},
    {MCIERR_DEVICE_OPEN, "The audio device could not be opened"},
    {MCIERR_PARAM_OVERFLOW, "The text buffer has no room"},
    {MCIERR_MISSING_PARAMETER, "A required parameter block or field is missing"},
    {MCIERR_UNSUPPORTED_FUNCTION, "The function is not supported"},
    {MCIERR_FILE_NOT_FOUND, "The file was not found"},
    {MCIERR_DEVICE_NOT_READY, "The audio device is not ready"},
    {MCIERR_INTERNAL, "Internal error of the multimedia module"},
    {MCIERR_OUTOFRANGE, "A value is out of range"},
    {MCIERR_FLAGS_NOT_COMPATIBLE, "The flags cannot be used together"},
    {MCIERR_UNSUPPORTED_FLAG, "A flag is not supported by this command"},
    {MCIERR_INVALID_BUFFER, "A mixer buffer is not valid"},
    {MCIERR_INVALID_ITEM_FLAG, "The status item is not supported"},
    {MCIERR_INVALID_CONNECTOR_TYPE, "The connector type is not valid"},
    {MCIERR_INVALID_MODE, "The mixer mode or device type is not valid"},
    {MCIERR_UNSUPP_FORMAT_TAG, "The format tag is not supported"},
    {MCIERR_UNSUPP_BITSPERSAMPLE, "The bits per sample are not supported"},
    {MCIERR_UNSUPP_SAMPLESPERSEC, "The sample rate is not supported"},
    {MCIERR_UNSUPP_CHANNELS, "The number of channels is not supported"},
    {MCIERR_SEQUENCE, "The command is not valid in the device's current state"},
    {MCIERR_INVALID_FILE, "The file is not a WAV file that can be played"},
};
}  // namespace

// Index 2 gives a high half of 3, and the lookup subtracts the 1 again. The offset keeps a high
// half of 0 free to mean that no detail was stored, which index 0 could otherwise not be told
// from.
ULONG Fail(ULONG ulCode, ULONG ulIndex, const std::string& detail) {
  // Index 0xFFFF plus 1 would no longer fit into 16 bits, so such an index, kNoDevice included,
  // gets the bare code and its detail is dropped.
  if (ulIndex >= 0xFFFF || detail.empty()) return ulCode & 0xFFFF;
  std::lock_guard<std::mutex> lock(g_detailMutex);
  g_details[ulIndex] = detail;
  return (ulCode & 0xFFFF) | ((ulIndex + 1) << 16);
}

const char* BaseText(ULONG ulCode) {
  for (const CodeText& t : kTexts) {
    if (t.code == (ulCode & 0xFFFF)) return t.text;
  }
  return nullptr;
}

ULONG ErrorString(ULONG ulError, char* pszBuffer, USHORT usLength) {
  if (!pszBuffer) return MCIERR_MISSING_PARAMETER;
  // The length limit below subtracts 1 from usLength; with 0 it would wrap to a huge value and
  // limit nothing.
  if (usLength == 0) return MCIERR_PARAM_OVERFLOW;
  const char* base = BaseText(ulError);
  std::string text;
  ULONG rc = MCIERR_SUCCESS;
  if (!base) {
    char unknown[64];
    std::snprintf(unknown, sizeof unknown, "Unknown media control error %lu",
                  static_cast<unsigned long>(ulError));
    text = unknown;
    rc = MCIERR_OUTOFRANGE;
  } else {
    text = base;
    ULONG index = ulError >> 16;
    if (index != 0) {
      std::lock_guard<std::mutex> lock(g_detailMutex);
      auto it = g_details.find(index - 1);
      if (it != g_details.end()) text += ": " + it->second;
    }
  }
  size_t n = text.size();
  // A long text is cut without an error: usLength 10 keeps 9 characters and the terminator, and rc
  // stays as it was.
  if (n > static_cast<size_t>(usLength) - 1) n = usLength - 1;
  std::memcpy(pszBuffer, text.data(), n);
  pszBuffer[n] = '\0';
  return rc;
}

}  // namespace mmpm
