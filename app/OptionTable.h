// Sonilo's command-line vocabulary: the 40 entries handed to the argument
// parser and the ids that the option loop acts on.
#pragma once

#include "Arg.h"

enum : ULONG {
  OPT_USAGE = 1,       // "/?", "/h"
  OPT_RECORD = 2,      // "/r"
  OPT_8BIT = 3,        // "/8"
  OPT_ULAW = 4,        // "/u"
  OPT_ALAW = 5,        // "/a"
  OPT_FREQUENCY = 6,   // "/f"
  OPT_MONO = 7,        // "/m"
  OPT_ADPCM = 8,       // "/d"
  OPT_START = 9,       // "/st"
  OPT_END = 10,        // "/et"
  OPT_DURATION = 11,   // "/ct"
  OPT_RINGBUF = 12,    // "/rb"
  OPT_DEVICE = 13,     // "/i"
  OPT_SHOWLEVEL = 14,  // "/sp", "/sl"
  OPT_NOISE = 15,      // "/np"
  OPT_TRAIL = 16,      // "/t"
  OPT_ENDTRAIL = 17,   // "/end"
  OPT_FILENAME = 18,   // the positional word
  OPT_SOURCE = 19,     // "/src"
  OPT_VOLUME = 20,     // "/v"
  OPT_MASTER = 21,     // "/mv"
  OPT_REXX = 22,       // "/rexx"
  OPT_DEBUG = 23,      // "/debug"
  OPT_NOCP = 24,       // "/nocp"
  OPT_OSZ = 25,        // "/osz"
  OPT_MAXSIZE = 26,    // "/max"
  OPT_APPEND = 27,     // "/app"
  OPT_NOYELLOW = 28,   // "/nyc"
  OPT_NORED = 29,      // "/nrc"
  OPT_YELLOWLVL = 30,  // "/ycl"
  OPT_OVERWRITE = 31,  // "/o"
  OPT_RECDEBUG = 32,   // "/recdebug"
  OPT_QAPI = 33,       // "/QApi"
  OPT_NEWFILEKEY = 34, // "/en"
  OPT_LOWPRI = 35,     // "/LowPri"
  OPT_PAUSE = 36,      // "/p"
  OPT_BUFCNT = 37,     // "/bufcnt"
  OPT_NEWNAME = 38,    // "/cfn"
};

const ULONG OPTION_TABLE_COUNT = 40;

// The option table, in the order in which the parser registers it.
extern const YMARGENTRY aOptionTable[OPTION_TABLE_COUNT];
