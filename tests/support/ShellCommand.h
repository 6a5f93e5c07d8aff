// Running a shell command line from a test and quoting words for it.
#pragma once

#include <cstdio>
#include <string>

// The command's standard output (empty if it could not be started).
inline std::string RunCommand(const std::string& strCommand) {
  std::string strOut;
  if (std::FILE* pf = popen(strCommand.c_str(), "r")) {
    char ach[4096];
    size_t n;
    while ((n = std::fread(ach, 1, sizeof ach, pf)) > 0) strOut.append(ach, n);
    pclose(pf);
  }
  return strOut;
}

// s as one single-quoted shell word, whatever it holds.
inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char ch : s) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return q + "'";
}
