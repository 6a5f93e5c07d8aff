// The values of the slash options: numbers, the device number, the new-name
// mode and the file names, converted and checked as the option rows need.
#pragma once

#include "RunSettings.h"
#include "os2def.h"

// A number value; 2^32 or more ends the program (the truncation check).
ULONG OptionNumber(PCSZ pszValue);

// The device number keeps the low 16 bits (checked by the 16-bit narrowing).
USHORT OptionDeviceNumber(PCSZ pszValue);

// "/cfn" without a value: 1, numbered names; "/cfn:d" or "/cfn:default": 2,
// date-and-time names. Any other value raises a CString.
ULONG OptionNewNameMode(PCSZ pszValue);

// The first file word is the run's file name; further ones are kept in
// order for playing. Raises szFileNameTooLong for a name that does not fit.
void SetOptionFileName(CRunSettings& rs, PCSZ pszValue);

// The message for a file name that does not fit into the settings' buffer.
extern const char szFileNameTooLong[];
