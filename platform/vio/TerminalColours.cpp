/*
 * Finds the compiled entry for a terminal name on disk and picks one number out of its bytes, with
 * a name table to fall back on. TerminalColourCount drives it: FindEntry leaves the file's bytes
 * in a vector and ColoursOfTerminfo parses them. A -1 from the parser leads to the table, while 0
 * is a final answer. No state is kept between calls.
 */
#include "TerminalColours.h"

#include <stdio.h>
#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

namespace vio {

namespace {

constexpr unsigned kMagic16 = 0432;   // numbers of 16 bits
constexpr unsigned kMagic32 = 01036;  // numbers of 32 bits
constexpr unsigned kColorsIndex = 13; // "colors" among the numbers
constexpr int kTableColours = 8;      // a type the table does not know as mono
constexpr long kMaxEntry = 65536;

unsigned Le16(const unsigned char* p) { return p[0] | static_cast<unsigned>(p[1]) << 8; }

bool ReadEntry(const std::string& strPath, std::vector<unsigned char>* pv) {
  FILE* pf = fopen(strPath.c_str(), "rb");
  if (!pf) return false;
  pv->resize(kMaxEntry);
  const size_t n = fread(pv->data(), 1, pv->size(), pf);
  fclose(pf);
  pv->resize(n);
  return n > 0;
}

// The entry's file in one directory (letter or hexadecimal subdirectory).
bool FindIn(const std::string& strDir, const std::string& strTerm, std::vector<unsigned char>* pv) {
  if (strDir.empty()) return false;
  char achHex[4];
  // The name must not be empty here, which TerminalColourCount ensures; "xterm" is tried as
  // x/xterm, then as 78/xterm.
  snprintf(achHex, sizeof achHex, "%02x", static_cast<unsigned char>(strTerm[0]));
  return ReadEntry(strDir + "/" + strTerm[0] + "/" + strTerm, pv) ||
         ReadEntry(strDir + "/" + achHex + "/" + strTerm, pv);
}

// Order decides: the first file that can be read ends the search, even if the parser then rejects
// it.
bool FindEntry(const std::string& strTerm, std::vector<unsigned char>* pv) {
  std::vector<std::string> dirs;
  if (const char* psz = getenv("TERMINFO")) dirs.push_back(psz);
  if (const char* psz = getenv("HOME")) dirs.push_back(std::string(psz) + "/.terminfo");
  if (const char* psz = getenv("TERMINFO_DIRS")) {
    std::string s = psz;
    for (size_t i = 0; i <= s.size();) {
      size_t j = s.find(':', i);
      if (j == std::string::npos) j = s.size();
      // An empty element stands for the system directory, so "/a::/b" gives /a,
      // /usr/share/terminfo, /b; the loop's <= lets a trailing colon count too.
      dirs.push_back(j > i ? s.substr(i, j - i) : "/usr/share/terminfo");
      i = j + 1;
    }
  }
  for (const char* psz : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"})
    dirs.push_back(psz);
  for (const std::string& strDir : dirs)
    if (FindIn(strDir, strTerm, pv)) return true;
  return false;
}

int ColoursOfTable(const std::string& strTerm) {
  if (strTerm.find("mono") != std::string::npos) return 0;
  for (const char* psz : {"vt52", "vt100", "vt102", "vt220", "vt320", "vt420", "ansi-m"})
    if (strTerm == psz) return 0;
  return kTableColours;
}

}  // namespace

int ColoursOfTerminfo(const unsigned char* pb, unsigned long cb) {
  if (cb < 12) return -1;
  const unsigned uMagic = Le16(pb);
  if (uMagic != kMagic16 && uMagic != kMagic32) return -1;
  const unsigned long cbNames = Le16(pb + 2), cBools = Le16(pb + 4), cNumbers = Le16(pb + 6);
  if (cNumbers <= kColorsIndex) return 0;
  unsigned long o = 12 + cbNames + cBools;
  // Numbers start on an even offset: 21 name bytes and 38 booleans end at 71, so they start at 72
  // and colors lies at 98 (16 bits) or 124 (32 bits).
  if (o % 2) ++o;
  const unsigned long cbNumber = uMagic == kMagic32 ? 4 : 2;
  o += kColorsIndex * cbNumber;
  if (o + cbNumber > cb) return -1;
  long l;
  if (cbNumber == 2) {
    // The sign matters: 0xFFFF marks an absent number and becomes -1, which is returned as 0
    // below.
    l = static_cast<short>(Le16(pb + o));
  } else {
    l = static_cast<int>(Le16(pb + o) | static_cast<unsigned long>(Le16(pb + o + 2)) << 16);
  }
  return l > 0 ? static_cast<int>(l) : 0;
}

int TerminalColourCount(const char* pszTerm) {
  if (!pszTerm || !*pszTerm) return 0;
  const std::string strTerm = pszTerm;
  // A name is a file name in the terminfo directories, never a path.
  if (strTerm.find('/') == std::string::npos && strTerm[0] != '.') {
    std::vector<unsigned char> v;
    if (FindEntry(strTerm, &v)) {
      const int i = ColoursOfTerminfo(v.data(), v.size());
      if (i >= 0) return i;
    }
  }
  return ColoursOfTable(strTerm);
}

}  // namespace vio
