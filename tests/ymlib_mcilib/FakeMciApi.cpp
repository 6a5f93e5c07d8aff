/*
 * Plays the part of MCIAPI for the loader tests: its three entry points pass their arguments to
 * Record in declaration order and touch nothing else, and the included header adds the
 * FakeLastCall export that reads the record back.
 */
#include "FakeCall.h"

FAKE_EXPORT ULONG mciPlayFile(HWND hwndOwner, PSZ pszFile, ULONG ulFlags, PSZ pszTitle, HWND hwndViewport) {
  Record("mciPlayFile", hwndOwner, pszFile, ulFlags, pszTitle, hwndViewport);
  return FAKE_PLAYFILE;
}

FAKE_EXPORT ULONG mciRecordAudioFile(HWND hwndOwner, PSZ pszFile, PSZ pszTitle, ULONG ulFlags) {
  Record("mciRecordAudioFile", hwndOwner, pszFile, pszTitle, ulFlags);
  return FAKE_RECORDAUDIOFILE;
}

FAKE_EXPORT ULONG mciPlayResource(HWND hwndOwner, HMODULE hmod, ULONG resType, ULONG idRes, ULONG ulFlags,
                                  PSZ pszTitle, HWND hwndViewport) {
  Record("mciPlayResource", hwndOwner, hmod, resType, idRes, ulFlags, pszTitle, hwndViewport);
  return FAKE_PLAYRESOURCE_MCIAPI;
}
