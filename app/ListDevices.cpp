// The device list, asked of the media control module as a string command.
#include "ListDevices.h"

#include <cstdio>

#include "Entry.h"
#include "Mem.h"
#include "Trap.h"
#include "mciLib.h"

namespace {

const USHORT LIST_SIZE = 65535;

}  // namespace

LONG ListDevices() {
  YM_GUARD("ListDevices");
  if (!MciLibLoad()) {
    std::fputs("Multimedia-DLLs not found\n", stderr);
    return YM_EXIT_NO_MULTIMEDIA;
  }
  CMem memList;
  memList.SetLength(LIST_SIZE);
  PSZ pszList = reinterpret_cast<PSZ>(memList.Data());
  CHAR szCommand[] = "list devices";
  const ULONG ulResult = mciSendString(szCommand, pszList, LIST_SIZE, 0, 0);
  if ((ulResult & 0xFFFF) != MCIERR_SUCCESS && (ulResult & 0xFFFF) != MCIERR_PARAM_OVERFLOW) {
    std::fprintf(stderr, "the audio devices cannot be listed (error %lu)\n",
                 static_cast<unsigned long>(ulResult));
    return YM_EXIT_NO_MULTIMEDIA;
  }
  std::fputs(pszList, stdout);
  if ((ulResult & 0xFFFF) == MCIERR_PARAM_OVERFLOW) std::fputs("...\n", stdout);
  std::fflush(stdout);
  return 0;
}
