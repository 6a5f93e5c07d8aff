// The case of the run's file name.
#include "FileNameCase.h"

#include <cstring>

#include "IfPath.h"
#include "Trap.h"

namespace {

// The last path component ("/" separates them).
PSZ LastComponent(PSZ pszName) {
  YM_GUARD("LastComponent");
  PSZ pszSlash = std::strrchr(pszName, '/');
  return pszSlash ? pszSlash + 1 : pszName;
}

}  // namespace

bool HasExtension(PCSZ pszName) {
  YM_GUARD("HasExtension");
  // Only the last component counts: "a.b/take" has no extension.
  PCSZ pszSlash = std::strrchr(pszName, '/');
  return std::strchr(pszSlash ? pszSlash + 1 : pszName, '.') != nullptr;
}

void ChooseNameCase(PSZ pszName, bool fFindStored) {
  YM_GUARD("ChooseNameCase");
  if (!fFindStored || !pszName[0] || IsNameInUse(pszName)) return;
  CHAR& ch = *LastComponent(pszName);
  if (ch < 'a' || ch > 'z') return;
  const CHAR chTyped = ch;
  ch = static_cast<CHAR>(ch - 'a' + 'A');
  if (!IsNameInUse(pszName)) ch = chTyped;
}
