// Where trap reports go, shared by the report writer and excread: the
// user's state directory, then the temporary directories the environment
// names. Header only and without allocation, since the writer runs in a
// signal handler.
#pragma once

#include <cstddef>

inline constexpr int YM_TRAP_DIR_COUNT = 4;
// The candidate that the writer makes (mode 0700) when it is missing.
inline constexpr int YM_TRAP_DIR_STATE = 0;

namespace ym_trap_dir {

inline bool Append(char* pch, size_t cb, size_t* pi, const char* psz) {
  for (; *psz; ++psz) {
    if (*pi + 1 >= cb) return false;
    pch[(*pi)++] = *psz;
  }
  pch[*pi] = '\0';
  return true;
}

inline bool Absolute(const char* psz) { return psz && psz[0] == '/'; }

}  // namespace ym_trap_dir

// Candidate iDir (0 .. YM_TRAP_DIR_COUNT - 1) into pchDir: 0 is
// $XDG_STATE_HOME/sonilo (an XDG_STATE_HOME that is not an absolute path
// counts as unset: $HOME/.local/state/sonilo), then $TMPDIR, $TMP and $TEMP.
// False when the candidate has no absolute path or it does not fit cbDir.
// fnEnv(name) gives a variable's value or nullptr.
template <class FnEnv>
bool YmTrapDirCandidate(int iDir, FnEnv fnEnv, char* pchDir, size_t cbDir) {
  using ym_trap_dir::Absolute;
  using ym_trap_dir::Append;
  if (!pchDir || cbDir == 0) return false;
  pchDir[0] = '\0';
  size_t i = 0;
  if (iDir == YM_TRAP_DIR_STATE) {
    const char* pszState = fnEnv("XDG_STATE_HOME");
    if (Absolute(pszState)) return Append(pchDir, cbDir, &i, pszState) &&
                                   Append(pchDir, cbDir, &i, "/sonilo");
    const char* pszHome = fnEnv("HOME");
    return Absolute(pszHome) && Append(pchDir, cbDir, &i, pszHome) &&
           Append(pchDir, cbDir, &i, "/.local/state/sonilo");
  }
  static const char* const apszTemp[] = {"TMPDIR", "TMP", "TEMP"};
  if (iDir < 1 || iDir >= YM_TRAP_DIR_COUNT) return false;
  const char* pszTemp = fnEnv(apszTemp[iDir - 1]);
  return Absolute(pszTemp) && Append(pchDir, cbDir, &i, pszTemp);
}
