// The option loop over the parser's results.
#include "OptionLoop.h"

#include "OptionTable.h"
#include "Trap.h"

namespace {

void ApplyOption(ULONG ulId, PCSZ pszValue, CRunSettings& rs) {
  YM_GUARD("ApplyOption");
  const OPTIONROW* pRow = FindOptionRowById(ulId);
  if (!pRow) return;
  if (pRow->fImpliesRecord) rs.fRecord = 1;
  if (pRow->pfnSet) pRow->pfnSet(rs, pszValue);
}

}  // namespace

void ApplyOptions(CYmArg& arg, CRunSettings& rs) {
  YM_GUARD("ApplyOptions");
  for (ULONG i = 0; i < arg.GetCount(); ++i) {
    ULONG ulId = 0;
    ULONG ulType = 0;
    ULONG ulIndex = 0;
    // GetArg fills all three numbers, but only the id decides what happens; type and index are not
    // used further.
    PCSZ pszValue = arg.GetArg(i, ulId, ulType, ulIndex);
    ApplyOption(ulId, pszValue, rs);
  }
}
