// Sonilo's command-line vocabulary as one table: a row per option with its
// names, the value it takes, what it sets and implies, and its lines on the
// usage screen. The parser's 40 entries, the option loop, the long options
// and the usage screen all read these rows.
#pragma once

#include "Arg.h"
#include "RunSettings.h"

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

// Where an option is read.
enum : ULONG {
  OPTSTAGE_FIRST = 1,    // a long option taken out of the line first of all ("--help" answers
                         // before any other value is checked)
  OPTSTAGE_LONG = 2,     // a long option taken out of what the first ones left
  OPTSTAGE_PARSER = 3,   // an entry of the parser's table: "/name" or "-name"
  OPTSTAGE_BUILTIN = 4,  // a switch that the parser registers itself (the trap report's)
};

// How a long option takes its value (the value type of a long row).
enum : ULONG {
  LONGVAL_NONE = 0,  // "--name" alone
  LONGVAL_TEXT = 1,  // "--name=TEXT", the text as written
  LONGVAL_NAME = 2,  // "--name=NAME" or "--name NAME", double quotes removed ("" is one quote)
};

// What an option does with its value (null: it has none).
typedef void (*PFNSETOPTION)(CRunSettings& rs, PCSZ pszValue);

struct OPTIONROW {
  PCSZ apszNames[2];     // as written: "/r", "--device"; null first: the file names
  ULONG ulStage;         // OPTSTAGE_*
  ULONG ulId;            // parser and built-in rows: the id the parser hands back; else 0
  ULONG ulType;          // parser rows: the type word; long rows: LONGVAL_*
  ULONG fImpliesRecord;  // the option switches recording on, as "/r" does
  PFNSETOPTION pfnSet;   // what it sets, after the implication; null: nothing more
  PCSZ pszUsage;         // its lines on the usage screen; null: not listed there
};

const ULONG OPTION_ROW_COUNT = 47;
const ULONG OPTION_TABLE_COUNT = 40;

// The rows; the parser rows in the order in which the parser registers them.
extern const OPTIONROW aOptionRows[OPTION_ROW_COUNT];

// The parser's table, made from the parser rows: one entry per name. Names
// are registered with a leading "/" and compared without regard to case; the
// entry with the null name takes the file names.
extern const YMARGENTRY (&aOptionTable)[OPTION_TABLE_COUNT];

// The row with the name pszWord as written ("/sl", "--quiet"), else null.
const OPTIONROW* FindOptionRow(PCSZ pszWord);
// The parser row of an id, else null (the built-in switches, unknown ids).
const OPTIONROW* FindOptionRowById(ULONG ulId);
