// Geometry of the status panel: offsets from its top row T and left column
// L, the widths of its fields, the code page 437 bytes it is drawn with and
// its colours. Every writer of the panel takes its positions from here.
#pragma once

#include "LevelPeaks.h"
#include "os2def.h"

namespace panel {

enum : ULONG {
  WIDTH = 80,        // columns L .. L+79, borders included
  INNER_WIDTH = 78,  // columns L+1 .. L+78
  METER_CHANNELS_MAX = LEVEL_CHANNELS_MAX,  // level bars: one per channel measured

  // Rows below T.
  ROW_VOLUMES = 1,   // clock, volumes, pause, ring buffer or speed
  ROW_FILE = 3,
  ROW_PROGRESS = 4,  // the divider that carries the progress marker
  ROW_POSITION = 5,
  ROW_MESSAGE = 6,
  ROW_METER_RULE = 7,
  ROW_METER = 8,     // the first level bar (with the meter)

  // Columns right of L on the volume row.
  COL_CLOCK = 1,
  COL_MASTER_VOLUME = 17,
  COL_VOLUME = 29,
  COL_RESAMPLER = 36,  // "/osz" while playing
  COL_PAUSE = 38,
  COL_RING = 47,       // recording
  COL_FREQUENCY = 48,  // "/osz" while playing
  COL_PLAY_DIVIDER = 56,
  COL_SPEED = 57,      // playing

  // Text areas: first column right of L and width.
  COL_FILE = 1, WIDTH_FILE = 78,
  COL_BYTES = 1, WIDTH_BYTES = 22,
  COL_ELAPSED = 23, WIDTH_ELAPSED = 22,
  COL_REMAINING = 45, WIDTH_REMAINING = 34,
  COL_MESSAGE = 1, WIDTH_MESSAGE = 78,
  COL_DRIVE_SPACE = 1, WIDTH_DRIVE_SPACE = 48,
  COL_WAIT1 = 49, WIDTH_WAIT1 = 26,
  COL_WAIT2 = 76, WIDTH_WAIT2 = 2,
  WIDTH_SPEED = 21,

  // Panel heights including the cursor row below it.
  HEIGHT_BASE = 11,
  HEIGHT_METER_EXTRA = 12,  // with the meter: channels + 12
  LEGEND_ROWS_RECORD = 3,   // rule, keys, bottom border (playing: two key rows)
  // Cells of the progress marker: 0 .. 77.
  MARK_CELL_LAST = 77,
  // Seek steps of the mouse over the playing range.
  SEEK_STEPS = 77,
};

// Code page 437 bytes.
enum : UCHAR {
  CH_HORIZONTAL = 0xC4,    // ─
  CH_VERTICAL = 0xB3,      // │
  CH_TOP_LEFT = 0xDA,      // ┌
  CH_TOP_RIGHT = 0xBF,     // ┐
  CH_BOTTOM_LEFT = 0xC0,   // └
  CH_BOTTOM_RIGHT = 0xD9,  // ┘
  CH_TEE_DOWN = 0xC2,      // ┬
  CH_TEE_UP = 0xC1,        // ┴
  CH_TEE_RIGHT = 0xC3,     // ├
  CH_TEE_LEFT = 0xB4,      // ┤
  CH_FULL_BLOCK = 0xDB,    // █
  CH_HALF_BLOCK = 0xDD,    // ▌
  CH_MARK = 0xFE,          // ■
  CH_ARROW_UP = 0x18,
  CH_ARROW_DOWN = 0x19,
  CH_ARROW_RIGHT = 0x1A,
  CH_ARROW_LEFT = 0x1B,
};

// Cell attributes.
enum : UCHAR {
  ATTR_GREY = 0x07,
  ATTR_YELLOW = 0x0E,
  ATTR_RED = 0x0C,
};

}  // namespace panel
