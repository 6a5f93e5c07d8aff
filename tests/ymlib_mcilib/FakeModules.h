// Fake multimedia modules of the loader tests. FakeMciApi has the MCIAPI
// entry points and mciPlayResource; FakeMdm has every MDM entry point but
// mciSendCommand and mciPlayResource. Each entry point records its name and
// arguments and returns its own value, so that a test sees that a stub
// reached it with the arguments unchanged.
#pragma once

#include "os2mci.h"

struct FakeCall {
  char szName[32];
  ULONG_PTR aulArgs[7];
  ULONG cArgs;
};

// Exported by both fakes besides the entry points: the latest call.
typedef void (*PFNFAKELASTCALL)(FakeCall* pCall);

// The values the fakes return.
enum : ULONG {
  FAKE_PLAYFILE = 0x1101,
  FAKE_RECORDAUDIOFILE = 0x1102,
  FAKE_PLAYRESOURCE_MCIAPI = 0x1103,
  FAKE_MDM_RESULT = 0x2200,  // + the entry point's row in the module's table
};
