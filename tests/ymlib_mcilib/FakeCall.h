// The recording of the latest call inside a fake module.
#pragma once

#include <cstring>

#include "FakeModules.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

FakeCall g_last;

// Takes at most seven arguments, the size of aulArgs, which mciPlayResource uses in full.
template <typename... T>
void Record(const char* pszName, T... args) {
  std::memset(&g_last, 0, sizeof g_last);
  std::strncpy(g_last.szName, pszName, sizeof g_last.szName - 1);
  // The extra 0 is not counted in cArgs; it keeps the array from being empty for a call without
  // arguments.
  const ULONG_PTR words[] = {(ULONG_PTR)(args)..., 0};
  g_last.cArgs = sizeof...(T);
  for (ULONG i = 0; i < g_last.cArgs; ++i) g_last.aulArgs[i] = words[i];
}

}  // namespace

FAKE_EXPORT void FakeLastCall(FakeCall* pCall) { *pCall = g_last; }
