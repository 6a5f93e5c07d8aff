// The values of the slash options.
#include "OptionValues.h"

#include <cstring>

#include "Arg.h"
#include "Trap.h"
#include "_qword.h"

// Turns the text given with a slash option into a number, a mode or a stored file name.
const char szFileNameTooLong[] = "filename too long, at most 255 characters";

ULONG OptionNumber(PCSZ pszValue) {
  YM_GUARD("OptionNumber");
  return _qword(CYmArg::GetNumber(pszValue)).ToUlong();
}

USHORT OptionDeviceNumber(PCSZ pszValue) {
  YM_GUARD("OptionDeviceNumber");
  return static_cast<USHORT>(_qword(CYmArg::GetNumber(pszValue)).ToShort());
}

ULONG OptionNewNameMode(PCSZ pszValue) {
  YM_GUARD("OptionNewNameMode");
  if (!pszValue) return 1;
  if (std::strcmp(pszValue, "d") == 0 || std::strcmp(pszValue, "default") == 0) return 2;
  throw CString("%s", "Invalid date format for new names in parameter /cfn");
}

void SetOptionFileName(CRunSettings& rs, PCSZ pszValue) {
  YM_GUARD("SetOptionFileName");
  if (!pszValue) pszValue = "";
  // Leaves room for the terminating zero: 255 characters pass and 256 are refused, which keeps the
  // strcpy below inside szFileName.
  if (std::strlen(pszValue) >= YM_FILENAME_SIZE) throw CString("%s", szFileNameTooLong);
  // The count decides, not an empty szFileName, so a second word goes to the list even after an
  // empty first one.
  if (rs.cFileWords++ == 0)
    std::strcpy(rs.szFileName, pszValue);
  else
    rs.vstrMoreFiles.emplace_back(pszValue);
}
