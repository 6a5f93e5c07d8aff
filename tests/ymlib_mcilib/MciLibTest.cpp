// The multimedia loader: missing modules, missing entry points, the German
// texts of mciGetErrorString for -1, the stubs passing their arguments on
// unchanged, and the real modules beside the program.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "FakeModules.h"
#include "mciLib.h"

namespace {

const char kNoMciApi[] = "/nonexistent/sonilo/MCIAPI.so";
const char kNoMdm[] = "/nonexistent/sonilo/MDM.so";
// Which of these three texts -1 gets depends on how far loading came: no MCIAPI, MCIAPI without
// MDM, or both present, where only a single function can be missing.
const char kTextFunction[] = "Funktion ist nicht geladen";
const char kTextMdm[] = "MDM.DLL ist nicht geladen";
const char kTextMciApi[] = "MCIAPI.DLL ist nicht geladen";

// Makes a recognisable pointer value out of a number; whatever receives it must not follow it.
PSZ P(ULONG_PTR ul) { return reinterpret_cast<PSZ>(ul); }

// Asks for a module that is already loaded and does not load it, so a module the loader never
// brought in shows up as a test failure. The record returned is then empty, with cArgs 0.
FakeCall LastCall(const char* pszModule) {
  FakeCall call = {};
  HMODULE h = 0;
  PFN pfn = nullptr;
  if (DosQueryModuleHandle(pszModule, &h) != NO_ERROR || DosQueryProcAddr(h, 0, "FakeLastCall", &pfn) != NO_ERROR) {
    ADD_FAILURE() << pszModule << " is not loaded";
    return call;
  }
  // The call has to go through the type FakeLastCall is defined with; calling a function through
  // another type is undefined.
  reinterpret_cast<PFNFAKELASTCALL>(reinterpret_cast<void (*)()>(pfn))(&call);
  return call;
}

std::string ErrorText(ULONG ulError) {
  // The array starts zeroed and is 40 bytes longer than the length passed on, so the result is
  // terminated even if the routine fills its whole length. The check for 0 rules this helper out
  // for codes answered by the fake MDM, which returns 0x220C.
  CHAR sz[300] = "";
  EXPECT_EQ(mciGetErrorString(ulError, sz, 260), 0u);
  return sz;
}

class MciLib : public testing::Test {
 protected:
  // The loader's modules and entry points outlive a single test, so they are dropped before and
  // after each one; a test that needs modules has to load them itself.
  void SetUp() override { MciLibUnload(); }
  void TearDown() override { MciLibUnload(); }
};

// Every stub, called with arguments that show truncation or reordering.
struct StubCall {
  const char* pszName;
  bool fInMciApi;  // found in the fake MCIAPI (else in the fake MDM)
  std::function<ULONG()> call;
  std::vector<ULONG_PTR> args;
  ULONG ulResult;  // from the fake
  ULONG ulMissing;  // the stub's result without its entry point
};

// Global because the lambda in the table captures nothing and its row also lists this address as
// an expected argument. It is real memory since the fake mciGetErrorString writes into it.
CHAR g_szBuffer[100];

// mciSendCommand has no row because neither fake exports it; the tests call it separately and
// expect -1.
std::vector<StubCall> StubCalls() {
  // Minus one in 32 bits. mciGetDeviceID returns a USHORT, so its row expects 0xFFFF instead.
  const ULONG kAll = 0xFFFFFFFFu;
  return {
      {"mciPlayFile", true, [] { return mciPlayFile(0x11, P(0xA1), 0xFFFFFFFFu, P(0xA2), 0x12); },
       {0x11, 0xA1, 0xFFFFFFFFu, 0xA2, 0x12}, FAKE_PLAYFILE, kAll},
      {"mciRecordAudioFile", true, [] { return mciRecordAudioFile(0x21, P(0xA1), P(0xA2), 0x80000001u); },
       {0x21, 0xA1, 0xA2, 0x80000001u}, FAKE_RECORDAUDIOFILE, kAll},
      {"mciPlayResource", true, [] { return mciPlayResource(0x31, 7, 0x32, 0x33, 0x34, P(0xA1), 0x35); },
       {0x31, 7, 0x32, 0x33, 0x34, 0xA1, 0x35}, FAKE_PLAYRESOURCE_MCIAPI, kAll},
      {"mciDeleteGroup", false, [] { return mciDeleteGroup(0xFFFF); }, {0xFFFF}, FAKE_MDM_RESULT + 1, kAll},
      {"mciSendString", false, [] { return mciSendString(P(0xA1), P(0xA2), 0xFFFF, 0x41, 0x8001); },
       {0xA1, 0xA2, 0xFFFF, 0x41, 0x8001}, FAKE_MDM_RESULT + 3, kAll},
      {"mciSetSysValue", false, [] { return mciSetSysValue(0xFFFE, P(0xA1)); }, {0xFFFE, 0xA1},
       FAKE_MDM_RESULT + 4, kAll},
      {"mciQueryDefaultConnections", false,
       [] { return mciQueryDefaultConnections(0xFFFF, P(0xA1), reinterpret_cast<PULONG>(0xA2)); },
       {0xFFFF, 0xA1, 0xA2}, FAKE_MDM_RESULT + 6, kAll},
      {"mciQuerySysValue", false, [] { return mciQuerySysValue(3, P(0xA1)); }, {3, 0xA1}, FAKE_MDM_RESULT + 7,
       kAll},
      {"mciQueryConnections", false,
       [] { return mciQueryConnections(0x1234, P(0xA1), reinterpret_cast<PULONG>(0xA2)); }, {0x1234, 0xA1, 0xA2},
       FAKE_MDM_RESULT + 8, kAll},
      {"mciGetDeviceID", false, [] { return static_cast<ULONG>(mciGetDeviceID(P(0xA1))); }, {0xA1},
       static_cast<USHORT>(FAKE_MDM_RESULT + 9), 0xFFFF},
      {"mciDefaultConnection", false,
       [] { return mciDefaultConnection(P(0xA1), 0xFFFFFFFFu, P(0xA2), P(0xA3), 0x51); },
       {0xA1, 0xFFFFFFFFu, 0xA2, 0xA3, 0x51}, FAKE_MDM_RESULT + 10, kAll},
      {"mciConnection", false, [] { return mciConnection(0xFFFF, 0x52, 0xFFFE, P(0xA3), 0x53); },
       {0xFFFF, 0x52, 0xFFFE, 0xA3, 0x53}, FAKE_MDM_RESULT + 11, kAll},
      {"mciMakeGroup", false,
       [] {
         return mciMakeGroup(reinterpret_cast<PUSHORT>(0xA1), 0xFFFF, reinterpret_cast<PUSHORT>(0xA2), 0x54, 0x55);
       },
       {0xA1, 0xFFFF, 0xA2, 0x54, 0x55}, FAKE_MDM_RESULT + 13, kAll},
      {"mciGetErrorString", false, [] { return mciGetErrorString(5001, g_szBuffer, 0xFFFF); },
       {5001, reinterpret_cast<ULONG_PTR>(g_szBuffer), 0xFFFF}, FAKE_MDM_RESULT + 12, kAll},
  };
}

TEST_F(MciLib, WithoutModulesEveryStubAnswersMinusOne) {
  for (const StubCall& c : StubCalls()) EXPECT_EQ(c.call(), c.ulMissing) << c.pszName;
  EXPECT_EQ(mciSendCommand(1, MCI_OPEN, MCI_WAIT, nullptr, 0), 0xFFFFFFFFu);
  // For -1 the stub answers by itself, with 0 and a text, even when nothing is loaded; 5001 in the
  // table gets -1 in the same state. With both modules absent, MCIAPI is the one named.
  EXPECT_EQ(ErrorText(0xFFFFFFFFu), kTextMciApi);
}

TEST_F(MciLib, AMissingMciApiFailsTheLoadAndLooksUpNothingElse) {
  EXPECT_EQ(MciLibLoadModules(kNoMciApi, SONILO_FAKE_MDM), 0u);
  HMODULE h = 0;
  // The fake MDM could have been loaded, so not finding it shows that the loader stopped at the
  // missing MCIAPI.
  EXPECT_EQ(DosQueryModuleHandle(SONILO_FAKE_MDM, &h), static_cast<APIRET>(ERROR_MOD_NOT_FOUND));
  for (const StubCall& c : StubCalls()) EXPECT_EQ(c.call(), c.ulMissing) << c.pszName;
  EXPECT_EQ(ErrorText(0xFFFFFFFFu), kTextMciApi);
}

TEST_F(MciLib, AMissingMdmLeavesItsEntryPointsEmptyButTheLoadSucceeds) {
  HMODULE h = MciLibLoadModules(SONILO_FAKE_MCIAPI, kNoMdm);
  ASSERT_NE(h, 0u);
  HMODULE hQueried = 0;
  EXPECT_EQ(DosQueryModuleHandle(SONILO_FAKE_MCIAPI, &hQueried), 0u);
  // The value returned on success is the handle of MCIAPI, not merely a flag.
  EXPECT_EQ(hQueried, h);
  for (const StubCall& c : StubCalls()) {
    SCOPED_TRACE(c.pszName);
    EXPECT_EQ(c.call(), c.fInMciApi ? c.ulResult : c.ulMissing);
  }
  EXPECT_EQ(mciSendCommand(1, MCI_OPEN, MCI_WAIT, nullptr, 0), 0xFFFFFFFFu);
  EXPECT_EQ(ErrorText(0xFFFFFFFFu), kTextMdm);
}

TEST_F(MciLib, StubsPassTheirArgumentsUnchangedAndAMissingFunctionIsNamed) {
  ASSERT_NE(MciLibLoadModules(SONILO_FAKE_MCIAPI, SONILO_FAKE_MDM), 0u);
  for (const StubCall& c : StubCalls()) {
    SCOPED_TRACE(c.pszName);
    EXPECT_EQ(c.call(), c.ulResult);
    // Read straight after the call, since a fake keeps only its latest one. Asking the module
    // named in the row also shows that mciPlayResource was served by MCIAPI.
    FakeCall last = LastCall(c.fInMciApi ? SONILO_FAKE_MCIAPI : SONILO_FAKE_MDM);
    EXPECT_STREQ(last.szName, c.pszName);
    EXPECT_EQ(std::vector<ULONG_PTR>(last.aulArgs, last.aulArgs + last.cArgs), c.args);
  }
  // The fake MDM has no mciSendCommand; mciPlayResource came from MCIAPI.
  EXPECT_EQ(mciSendCommand(1, MCI_CLOSE, MCI_WAIT, nullptr, 0), 0xFFFFFFFFu);
  EXPECT_EQ(ErrorText(0xFFFFFFFFu), kTextFunction);
  // Other codes go to the module's own routine.
  CHAR sz[40] = "";
  EXPECT_EQ(mciGetErrorString(5001, sz, sizeof sz), FAKE_MDM_RESULT + 12);
  EXPECT_STREQ(sz, "fake text 5001");
}

TEST_F(MciLib, MinusOneTextsAreCutToTheLengthWithoutATerminator) {
  struct State {
    const char* pszMciApi;
    const char* pszMdm;
    const char* pszText;
  } states[] = {{kNoMciApi, kNoMdm, kTextMciApi},
                {SONILO_FAKE_MCIAPI, kNoMdm, kTextMdm},
                {SONILO_FAKE_MCIAPI, SONILO_FAKE_MDM, kTextFunction}};
  for (const State& s : states) {
    // Each state needs a fresh start, or entry points from the previous one could decide the text.
    MciLibUnload();
    MciLibLoadModules(s.pszMciApi, s.pszMdm);
    const size_t cchText = std::strlen(s.pszText);
    // The lengths lie below, at and above the text's own. "MDM.DLL ist nicht geladen" has 25
    // characters: length 25 leaves no terminator, 26 leaves one zero, and 40 fills the remaining
    // 15 bytes with zeros. Length 0 must not touch the buffer.
    for (USHORT usLength : {USHORT(10), USHORT(1), USHORT(0), USHORT(cchText), USHORT(cchText + 1), USHORT(40)}) {
      SCOPED_TRACE(std::string(s.pszText) + ", length " + std::to_string(usLength));
      CHAR sz[64];
      std::memset(sz, 'X', sizeof sz);
      EXPECT_EQ(mciGetErrorString(0xFFFFFFFFu, sz, usLength), 0u);
      size_t cchCopied = std::min<size_t>(usLength, cchText);
      EXPECT_EQ(std::string(sz, cchCopied), std::string(s.pszText, cchCopied));
      for (size_t i = cchCopied; i < usLength; ++i) EXPECT_EQ(sz[i], 0) << "byte " << i;
      EXPECT_EQ(sz[usLength], 'X') << "written beyond the length";
    }
  }
  // A ten-character buffer: the text is cut without a terminator.
  CHAR sz[16];
  std::memset(sz, 'X', sizeof sz);
  // The modules of the last state are still loaded, so this is kTextFunction: ten characters,
  // "Funktion i", followed by the untouched X.
  ASSERT_EQ(mciGetErrorString(0xFFFFFFFFu, sz, 10), 0u);
  EXPECT_EQ(std::string(sz, 11), "Funktion iX");
}

TEST_F(MciLib, ANullBufferIsRefusedWithoutACrash) {
  EXPECT_EQ(mciGetErrorString(0xFFFFFFFFu, nullptr, 10), static_cast<ULONG>(MCIERR_MISSING_PARAMETER));
  // With length 0 there is nothing to write, so the null buffer is no error.
  EXPECT_EQ(mciGetErrorString(0xFFFFFFFFu, nullptr, 0), 0u);
}

// The real modules in the program's directory: the stubs reach them, and a
// stub is never what a lookup in a module finds.
TEST_F(MciLib, TheRealModulesBesideTheProgramAreLoadedAndReached) {
  HMODULE hMciApi = MciLibLoad();
  ASSERT_NE(hMciApi, 0u) << "MCIAPI.so is not in the test's directory";
  HMODULE hMdm = 0;
  ASSERT_EQ(DosQueryModuleHandle("MDM", &hMdm), 0u);
  PFN pfn = nullptr;
  ASSERT_EQ(DosQueryProcAddr(hMdm, 0, "mciSendCommand", &pfn), 0u);
  // The program defines functions with the same names as the modules' exports. If a lookup
  // returned the stub itself, the stub would call itself without end.
  EXPECT_NE(reinterpret_cast<void (*)()>(pfn), reinterpret_cast<void (*)()>(&mciSendCommand));
  ASSERT_EQ(DosQueryProcAddr(hMdm, 0, "mciGetErrorString", &pfn), 0u);
  EXPECT_NE(reinterpret_cast<void (*)()>(pfn), reinterpret_cast<void (*)()>(&mciGetErrorString));

  // The real module has to refuse this message with an error of its own; -1 would mean that the
  // stub had no entry point to call.
  ULONG rc = mciSendCommand(0, 9999, MCI_WAIT, nullptr, 0);
  EXPECT_NE(rc & 0xFFFF, 0u);
  EXPECT_NE(rc, 0xFFFFFFFFu);
  std::string text = ErrorText(rc);
  EXPECT_GT(text.size(), 5u);
  // "geladen" occurs in all three texts of the loader, so its absence shows that this text came
  // from the real MDM.
  EXPECT_EQ(text.find("geladen"), std::string::npos) << text;
  EXPECT_EQ(mciRecordAudioFile(0, P(0), P(0), 0), static_cast<ULONG>(MCIERR_UNSUPPORTED_FUNCTION));
  EXPECT_EQ(mciSendString(P(0), P(0), 0, 0, 0), static_cast<ULONG>(MCIERR_UNSUPPORTED_FUNCTION));
  EXPECT_EQ(ErrorText(0xFFFFFFFFu), kTextFunction);
}

}  // namespace
