/*
 * Writes test procedures into the directory that the base class provides.
 */
#include "ProcDir.h"

#include <fstream>

// The temporary stream is destroyed at the end of its statement, so the file is flushed and closed
// before the path is returned and a test runs it. Binary mode keeps the line ends as given.
std::string ProcDir::Write(const std::string& name, const std::string& text) const {
  const std::string path = Path() + "/" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}
