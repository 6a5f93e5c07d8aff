// The entry points of the module MCIAPI.
#include "Export.h"
#include "WavPlayer.h"
#include "os2mci.h"

MMPM_EXPORT ULONG mciPlayFile(HWND, PSZ pszFile, ULONG, PSZ, HWND) { return mmpm::PlayWavFile(pszFile); }

MMPM_EXPORT ULONG mciRecordAudioFile(HWND, PSZ, PSZ, ULONG) { return MCIERR_UNSUPPORTED_FUNCTION; }
