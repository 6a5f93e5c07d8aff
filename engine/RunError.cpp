// The run's error result: reasons written once each, a flag for the exit code.
#include "RunError.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "Trap.h"

namespace {

std::mutex mtxReasons;
std::set<std::string>* psetReasons = nullptr;  // reasons written so far
std::atomic<bool> fFailed(false);

}  // namespace

void ReportRunError(const CString& strReason) {
  YM_GUARD("ReportRunError");
  fFailed = true;
  std::lock_guard<std::mutex> lock(mtxReasons);
  if (!psetReasons) psetReasons = new std::set<std::string>;
  PCSZ psz = strReason.Text();
  if (!psz || !psz[0]) return;
  if (!psetReasons->insert(psz).second) return;
  // The panel may have left the cursor inside a line: start a fresh one.
  std::fprintf(stderr, "\n%s\n", psz);
  std::fflush(stderr);
}

bool RunErrorReported() { return fFailed.load(); }

void ResetRunError() {
  std::lock_guard<std::mutex> lock(mtxReasons);
  fFailed = false;
  if (psetReasons) psetReasons->clear();
}
