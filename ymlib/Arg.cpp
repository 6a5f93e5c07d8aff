// CYmArg: construction, the table's registration, the results.
#include "Arg.h"

#include <cstring>

#include "MapCase.h"
#include "Trap.h"

namespace {

const YMARGENTRY aBuiltIns[] = {
    {"ExcDump", KArgIdBuiltIn, KArgTypNone, nullptr, 0},
    {"ExcSignal", KArgIdBuiltIn, KArgTypNone, nullptr, 0},
};

}  // namespace

CYmArg::CYmArg(PCYMARGENTRY paTable, ULONG cEntries, PCSZ pszText, ULONG cbText)
    : ulSubIndex(0),
      ulSubType(0),
      ulSubId(0),
      names(memNames),
      wResults(0, TRUE),
      wUsed(4, FALSE) {
  YM_GUARD("CYmArg::CYmArg");
  PCSZ pchArgs = "";
  // Read even when pszText is given, because this call also sets strProgram. If it fails, pchArgs
  // keeps the empty string.
  ReadProcessArguments(&pchArgs);
  if (pszText)
    SetLine(pszText, cbText);
  else
    SetLine(pchArgs, 0);
  RegisterTable(paTable, cEntries);
  // The destructor does not run for an object whose constructor throws, so the results must be
  // released here.
  try {
    ParseLine(0, strLine.Length() - 1);
  } catch (...) {
    ClearResults();  // the nested parsers made so far
    throw;
  }
}

CYmArg::~CYmArg() {
  YM_GUARD("CYmArg::~CYmArg");
  ClearResults();
}

void CYmArg::ReadProcessArguments(PCSZ* ppchArgs) {
  YM_GUARD("CYmArg::ReadProcessArguments");
  PPIB ppib = nullptr;
  if (DosGetInfoBlocks(nullptr, &ppib) != NO_ERROR || !ppib || !ppib->pib_pchcmd) return;
  PCSZ pszProgram = ppib->pib_pchcmd;
  strProgram = pszProgram;
  // The block holds the program name, a zero byte and then the arguments, hence the + 1. The loop
  // below skips blanks and control characters but stops at a zero byte.
  PCSZ pchArgs = pszProgram + std::strlen(pszProgram) + 1;
  while (*pchArgs >= 1 && *pchArgs <= ' ') ++pchArgs;
  *ppchArgs = pchArgs;
}

// The text to parse, always followed by one zero byte of its own.
void CYmArg::SetLine(PCSZ pszText, ULONG cbText) {
  YM_GUARD("CYmArg::SetLine");
  if (!pszText) pszText = "";
  // A length of 0 means "up to the zero byte", so a caller cannot pass 0 to cut a non-empty text
  // down to nothing.
  if (cbText == 0) cbText = static_cast<ULONG>(std::strlen(pszText));
  static const CHAR chZero = 0;
  strLine.Clear();
  if (cbText) strLine.Add(pszText, cbText);
  strLine.Add(&chZero, 1);
}

void CYmArg::RegisterTable(PCYMARGENTRY paTable, ULONG cEntries) {
  YM_GUARD("CYmArg::RegisterTable");
  for (ULONG i = 0; i < cEntries; ++i) {
    const YMARGENTRY& entry = paTable[i];
    if (entry.ulType & KArgTypSub) {
      // A non-empty memSubTable doubles as the mark that a sub-table was already seen. This works
      // because an entry without sub-arguments is refused below before anything is added.
      if (memSubTable.Length())
        throw CString("Programmierfehler, KArgTypSub ist nur einmal erlaubt, gefunden auf %lu",
                      static_cast<unsigned long>(i));
      if (!entry.paSub || !entry.cSub)
        throw CString("Programmierfehler, trotz KArgTypSub keine SubArgs auf %lu",
                      static_cast<unsigned long>(i));
      memSubTable.Add(entry.paSub, entry.cSub * sizeof(YMARGENTRY));
      ulSubIndex = i;
      ulSubType = entry.ulType;
      ulSubId = entry.ulId;
      continue;
    }
    RegisterEntry(entry.pszName, entry.ulId, entry.ulType, i);
  }
  // The built-ins get the indexes behind the caller's table, so they never share one with its
  // entries: after 5 entries they are 5 and 6.
  for (ULONG i = 0; i < 2; ++i)
    RegisterEntry(aBuiltIns[i].pszName, aBuiltIns[i].ulId, aBuiltIns[i].ulType, cEntries + i);
}

void CYmArg::RegisterEntry(PCSZ pszName, ULONG ulId, ULONG ulType, ULONG ulIndex) {
  YM_GUARD("CYmArg::RegisterEntry");
  if (!pszName) pszName = "";
  CHAR szName[KNameMax + 1];
  ULONG cb = 0;
  // The slash counts towards KNameMax, so a name that gets one keeps one character less of its own
  // before it is cut. "abc" becomes "/abc", and case mapping follows unless KArgCase is set.
  if (*pszName && !(ulType & KArgNoSlash)) szName[cb++] = '/';
  for (PCSZ p = pszName; *p && cb < KNameMax; ++p) szName[cb++] = *p;
  szName[cb] = 0;
  if (!(ulType & KArgCase)) MapCase(szName, cb);
  if (!*pszName) ulType |= KArgPositional;
  if (!names.Register(szName, cb, ulId, ulType, ulIndex))
    throw CString("Programmierfehler, doppelter Parameter \"%s\"", pszName);
  // Terminators are kept as the table spells them, without the slash, the cut or the case mapping.
  if (ulType & KArgTerm) wTerm.Add(pszName, static_cast<ULONG>(std::strlen(pszName)), 1);
}

CYmArg::RESULT CYmArg::Result(ULONG i) const {
  YM_GUARD("CYmArg::Result");
  RESULT result = {KNoValue, 0, 0, 0, nullptr};
  PVOID pv = wResults.GetWord(i);
  if (pv) std::memcpy(&result, pv, sizeof(result));
  return result;
}

PCSZ CYmArg::GetArg(ULONG i, ULONG& ulId, ULONG& ulType, ULONG& ulIndex) const {
  YM_GUARD("CYmArg::GetArg");
  // A null return has two meanings. For an index out of range the three outputs stay untouched;
  // for an argument without a value they are filled in first.
  if (i >= GetCount()) return nullptr;
  RESULT result = Result(i);
  ulId = result.ulId;
  ulType = result.ulType;
  ulIndex = result.ulIndex;
  if (result.ulValue == KNoValue) return nullptr;
  return reinterpret_cast<PCSZ>(memValues.Data()) + result.ulValue;
}

CYmArg* CYmArg::GetSubArg(ULONG i) const {
  YM_GUARD("CYmArg::GetSubArg");
  return i < GetCount() ? Result(i).pSub : nullptr;
}

BOOL CYmArg::AddResult(const CYmArgNames::KEY& key, PCSZ pchValue, ULONG cbValue, CYmArg* pSub) {
  YM_GUARD("CYmArg::AddResult");
  // An argument without KArgMulti is accepted once, tracked by its table index. On FALSE nothing
  // is stored, so pSub has not been taken over and still belongs to the caller.
  if (!(key.ulType & KArgMulti)) {
    if (wUsed.Find(&key.ulIndex, sizeof(key.ulIndex))) return FALSE;
    wUsed.Add(&key.ulIndex, sizeof(key.ulIndex));
  }
  RESULT result = {KNoValue, key.ulId, key.ulType, key.ulIndex, pSub};
  // A null pchValue means no value, while an empty value is stored as a lone zero byte. Values are
  // kept as offsets: "ab" followed by "c" gives 0 and 3, which GetArg adds to the buffer's current
  // start.
  if (pchValue) {
    static const CHAR chZero = 0;
    result.ulValue = memValues.Length();
    if (cbValue) memValues.Add(pchValue, cbValue);
    memValues.Add(&chZero, 1);
  }
  wResults.Add(&result, sizeof(result));
  return TRUE;
}

void CYmArg::ClearResults() {
  YM_GUARD("CYmArg::ClearResults");
  // The results own their nested parsers, so these must be deleted before the list that holds the
  // pointers is emptied.
  for (ULONG i = 0; i < GetCount(); ++i) delete Result(i).pSub;
  wResults.Clear();
  wResults.SetAppendMode(TRUE);
  wUsed.Clear();
  memValues.Clear();
}

void CYmArg::Parse(PCSZ pszText, ULONG cbText) {
  YM_GUARD("CYmArg::Parse");
  // Earlier results and the used marks stay, so a second call appends, and refuses a single-use
  // argument that an earlier line already gave. Reparse clears both first.
  SetLine(pszText, cbText);
  ParseLine(0, strLine.Length() - 1);
}

void CYmArg::Reparse(PCSZ pszText, ULONG cbText) {
  YM_GUARD("CYmArg::Reparse");
  ClearResults();
  Parse(pszText, cbText);
}

ULONG CYmArg::GetType(PCSZ pszName) {
  YM_GUARD("CYmArg::GetType");
  // A null name is looked up as the empty one, the name under which positional entries are
  // registered.
  if (!pszName) pszName = "";
  CYmArgNames::KEY key;
  if (!names.Lookup(pszName, static_cast<ULONG>(std::strlen(pszName)), &key)) return KArgNotFound;
  return key.ulType;
}
