// Building the command-line block from argv.
#include "CommandLineBlock.h"

#include <fstream>
#include <iterator>

namespace cp {

namespace {

// The cast keeps bytes from 0x80 up, as in UTF-8 names, from turning negative where char is signed
// and so counting as blanks.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

bool HasBlank(const std::string& s) {
  for (char c : s)
    if (IsBlank(c)) return true;
  return false;
}

// In double quotes, with every double quote inside doubled: the argument
// parser reads "" inside a quoted word as one double quote.
std::string Quoted(const std::string& s) {
  std::string sQuoted = "\"";
  for (char c : s) {
    sQuoted += c;
    if (c == '"') sQuoted += '"';
  }
  return sQuoted + '"';
}

std::string ArgumentWord(const std::string& sArg) {
  if (sArg.empty()) return "\"\"";
  if (!HasBlank(sArg) && sArg.find('"') == std::string::npos) return sArg;
  // The first colon ends the name, so /f:c:\my dir becomes /f:"c:\my dir"; with a blank before it,
  // as in /a b:c, the whole argument is quoted.
  const size_t iColon = sArg.find(':');
  if ((sArg[0] == '/' || sArg[0] == '-') && iColon != std::string::npos) {
    const std::string sName = sArg.substr(0, iColon);
    if (!HasBlank(sName) && sName.find('"') == std::string::npos)
      return sName + ':' + Quoted(sArg.substr(iColon + 1));
  }
  return Quoted(sArg);
}

}  // namespace

std::string BuildCommandLineBlock(const std::vector<std::string>& argv) {
  std::string s = argv.empty() ? std::string() : argv[0];
  s += '\0';
  for (size_t i = 1; i < argv.size(); ++i) {
    if (i > 1) s += ' ';
    s += ArgumentWord(argv[i]);
  }
  // One NUL ends the arguments, the other the block; with argv[0] alone, three NULs follow it.
  s += '\0';
  s += '\0';
  return s;
}

std::vector<std::string> ProcessArguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string sAll((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> v;
  size_t iStart = 0;
  while (iStart < sAll.size()) {
    size_t iEnd = sAll.find('\0', iStart);
    // A last piece without its NUL still counts; an empty argument stays as an empty string, so a,
    // NUL, NUL, b, NUL gives three entries.
    if (iEnd == std::string::npos) iEnd = sAll.size();
    v.push_back(sAll.substr(iStart, iEnd - iStart));
    iStart = iEnd + 1;
  }
  return v;
}

}  // namespace cp
