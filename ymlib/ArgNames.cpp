// The parser's name dictionary.
#include <cstring>

#include "Arg.h"
#include "MapCase.h"
#include "Trap.h"

namespace {

// Unsigned bytes over the shorter length; then the shorter text first.
LONG CompareNames(PCSZ pch1, ULONG cb1, PCSZ pch2, ULONG cb2) {
  YM_GUARD("CompareNames");
  ULONG cb = cb1 < cb2 ? cb1 : cb2;
  int i = cb ? std::memcmp(pch1, pch2, cb) : 0;
  if (i != 0) return i < 0 ? -1 : 1;
  return cb1 < cb2 ? -1 : (cb1 > cb2 ? 1 : 0);
}

}  // namespace

CYmArgNames::SEARCH CYmArgNames::MakeSearch(PCSZ pchName, ULONG cbName, CMem& memMapped) {
  YM_GUARD("CYmArgNames::MakeSearch");
  PCHAR pchMapped = static_cast<PCHAR>(memMapped.AddSize(cbName + 1));
  if (cbName) std::memcpy(pchMapped, pchName, cbName);
  pchMapped[cbName] = 0;
  MapCase(pchMapped, cbName);
  return SEARCH{pchName, pchMapped, cbName, FALSE, FALSE};
}

// The names are ordered by their case-mapped text, so that names compared
// with and without case share one consistent order. Among equal mapped
// texts an entry with KArgCase matches only its exact text; such entries
// are ordered by their text as written.
LONG CYmArgNames::Compare(const void* pKey, ULONG, const void* pElement) {
  YM_GUARD("CYmArgNames::Compare");
  const SEARCH* pSearch = static_cast<const SEARCH*>(pKey);
  KEY key;
  std::memcpy(&key, pElement, sizeof(key));
  PCSZ pszName = reinterpret_cast<PCSZ>(memNames.Data()) + key.ulName;
  ULONG cbName = static_cast<ULONG>(std::strlen(pszName));
  bool fCase = (key.ulType & KArgCase) != 0;
  LONG l;
  if (fCase) {
    CHAR szMapped[KNameMax + 1];
    std::memcpy(szMapped, pszName, cbName + 1);
    MapCase(szMapped, cbName);
    l = CompareNames(pSearch->pchMapped, pSearch->cb, szMapped, cbName);
  } else {
    l = CompareNames(pSearch->pchMapped, pSearch->cb, pszName, cbName);
  }
  if (l != 0 || !fCase) return l;
  // A new name that is compared without case collides with every spelling.
  if (pSearch->fRegister && !pSearch->fCase) return 0;
  return CompareNames(pSearch->pchText, pSearch->cb, pszName, cbName);
}

BOOL CYmArgNames::Register(PCSZ pchName, ULONG cbName, ULONG ulId, ULONG ulType, ULONG ulIndex) {
  YM_GUARD("CYmArgNames::Register");
  CMem memMapped;
  SEARCH search = MakeSearch(pchName, cbName, memMapped);
  search.fRegister = TRUE;
  search.fCase = (ulType & KArgCase) ? TRUE : FALSE;
  SORTPOS pos;
  if (Find(&search, sizeof(search), &pos)) return FALSE;
  KEY key = {memNames.Length(), ulId, ulType, ulIndex};
  static const CHAR chZero = 0;
  memNames.Add(pchName, cbName);
  memNames.Add(&chZero, 1);
  InsertAt(pos, &key, nullptr);
  return TRUE;
}

BOOL CYmArgNames::Lookup(PCSZ pchName, ULONG cbName, KEY* pKey) {
  YM_GUARD("CYmArgNames::Lookup");
  CMem memMapped;
  SEARCH search = MakeSearch(pchName, cbName, memMapped);
  SORTPOS pos;
  if (!Find(&search, sizeof(search), &pos)) return FALSE;
  std::memcpy(pKey, At(pos), sizeof(*pKey));
  return TRUE;
}

void CYmArgNames::Reset() {
  YM_GUARD("CYmArgNames::Reset");
  Clear();
  memNames.Clear();
}
