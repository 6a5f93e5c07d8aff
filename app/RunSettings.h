// The run settings: what one run takes from the command line. They start at
// the defaults below, the option loop overwrites them, validation completes
// them; afterwards they are only read (the run stage gets them const).
#pragma once

#include <vector>

#include "Mem.h"
#include "RunOptions.h"
#include "os2def.h"

// The value of a time setting that was not given.
const double YM_NO_TIME = -1.0;
// The file name: 255 characters and the terminating zero.
const ULONG YM_FILENAME_SIZE = 256;

enum : ULONG {
  DATATYPE_PCM = 0x001,
  DATATYPE_MULAW = 0x101,  // "/u"
  DATATYPE_ALAW = 0x102,   // "/a"
  DATATYPE_ADPCM = 0x103,  // "/d"
};

// Connector number of the default audio source ("audio_in"); the top bit
// marks a number given literally.
const ULONG YM_DEFAULT_SOURCE = 15;
const ULONG YM_SOURCE_LITERAL = 0x80000000u;

struct CRunSettings {
  ULONG fRecord = 0;                       // record into the file; else play it
  CHAR szFileName[YM_FILENAME_SIZE] = {};  // empty after validation: standard output
  ULONG cFileWords = 0;                    // file words on the command line
  std::vector<CString> vstrMoreFiles;      // playing: the files after the first, in order
  double dStartTime = YM_NO_TIME;
  double dEndTime = YM_NO_TIME;
  double dDuration = YM_NO_TIME;
  ULONG ulBitsPerSample = 16;
  ULONG ulSamplesPerSec = 44100;
  ULONG ulChannels = 2;
  ULONG ulDataType = DATATYPE_PCM;
  ULONG ulMixBufSize = 0;                  // bytes; 0: computed from the format
  ULONG ulRingBufferMB = 16;
  ULONG ulSource = YM_DEFAULT_SOURCE;
  USHORT usDevice = 0;
  ULONG fShowLevel = 0;
  ULONG ulNoiseLevel = 0;                  // promille
  ULONG ulTrailTime = 200;                 // ms
  LONG lVolume = -1;                       // -1: leave unchanged
  LONG lMasterVolume = -1;                 // -1: leave unchanged
  ULONG fRexx = 0;                         // a Rexx procedure was given
  CString strRexx;                         // its name
  ULONG fAppend = 0;
  ULONG fOverwrite = 0;
  ULONG fToStdout = 0;                     // the file name was "CON"
  ULONG fWavStream = 0;                    // recording into "-": a WAV stream on standard output
  ULONG f64BitApi = 0;                     // 64-bit file access is there
  ULONG fUsageAsked = 0;                   // "/?" or "/h" showed the usage screen
  ULONG fQueryFileApi = 0;                 // "/QApi": say whether 64-bit file access is there
  ULONG fHelp = 0;                         // "--help" came first of "--help" and "--version"
  ULONG fVersion = 0;                      // "--version" came first
  ULONG fListDevices = 0;                  // "--list-devices"
  ULONG fQuiet = 0;                        // "--quiet": no panel, no informational lines
  ULONG fDevice = 0;                       // "--device": the audio device by name
  CString strDevice;                       // its name
  double dSpeed = 1.0;                     // "--speed=X": the speed playing starts at
  ULONG fReal = 1;                         // "--quality=": 1 real, 0 block
  ULONG fHighQuality = 0;                  // "--quality=high"
  ULONG fSpeedGiven = 0;                   // either was given
  CRunOptions opt;                         // what the recorder/player and its console read
};
