// Reader of ".EXC" trap reports.
#include "ExcReport.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace exc {

namespace {

// Decodes a binary trap report held in memory into a Report and prints that as text. A Cursor
// walks the bytes without copying them, so the vector must outlive it; its U32 and Bytes check no
// bounds, which is why a Left test has to come first. Parse takes the records in one fixed order
// through Record, which does that test and compares lengths, then picks fields out of the copied
// record by offset. ParseFile only loads a file and hands it to Parse, and Format works from a
// filled Report alone.
class Cursor {
 public:
  explicit Cursor(const std::vector<uint8_t>& b) : m_b(b) {}
  bool Left(size_t n) const { return m_pos + n <= m_b.size(); }
  bool AtEnd() const { return m_pos >= m_b.size(); }
  uint32_t U32() {
    uint32_t v = 0;
    // Lowest byte first, whatever the host's byte order: 98 00 00 00 gives 0x98, or 152.
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(m_b[m_pos + i]) << (8 * i);
    m_pos += 4;
    return v;
  }
  std::vector<uint8_t> Bytes(size_t n) {
    std::vector<uint8_t> v(m_b.begin() + m_pos, m_b.begin() + m_pos + n);
    m_pos += n;
    return v;
  }

 private:
  const std::vector<uint8_t>& m_b;
  size_t m_pos = 0;
};

// Checks no bounds: the caller relies on Record having enforced a fixed length that covers off +
// 3.
uint32_t Get32(const std::vector<uint8_t>& b, size_t off) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(b[off + i]) << (8 * i);
  return v;
}

// Stops at the first NUL or after max bytes, so a field filled to its end without a NUL is still
// read within bounds.
std::string CString(const uint8_t* p, size_t max) {
  size_t n = 0;
  while (n < max && p[n]) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

// Returns false in every case, so a caller can set the reason and leave in one statement; a null
// pError drops the reason.
bool Fail(std::string* pError, const std::string& why) {
  if (pError) *pError = why;
  return false;
}

// Reads one length word and that many bytes after it; the length doesn't count its own four bytes.
// An expected of 0 accepts any length, as the command line needs.
bool Record(Cursor& c, uint32_t expected, std::vector<uint8_t>* pData, Report* r, std::string* pError,
            const char* what) {
  if (!c.Left(4)) return Fail(pError, std::string("report ends before the ") + what);
  uint32_t len = c.U32();
  if (expected && len != expected)
    return Fail(pError, std::string(what) + " record has length " + std::to_string(len) +
                            ", expected " + std::to_string(expected));
  // Must precede Bytes, which would otherwise copy past the end of the report on a damaged length.
  if (!c.Left(len)) return Fail(pError, std::string(what) + " record is cut short");
  r->recordLengths.push_back(len);
  *pData = c.Bytes(len);
  return true;
}

}  // namespace

// Resets *r first and fills it as it goes, so after a failure it holds the records decoded up to
// that point.
bool Parse(const std::vector<uint8_t>& bytes, Report* r, std::string* pError) {
  *r = Report();
  Cursor c(bytes);
  std::vector<uint8_t> d;

  if (!Record(c, 152, &d, r, pError, "header")) return false;
  r->hours = d[4];
  r->minutes = d[5];
  r->seconds = d[6];
  r->hundredths = d[7];
  r->day = d[8];
  r->month = d[9];
  r->year = static_cast<uint16_t>(d[10] | d[11] << 8);
  // The cast restores the sign: C4 FF is 0xFFC4, which becomes -60.
  r->timezone = static_cast<int16_t>(d[12] | d[13] << 8);
  r->weekday = d[14];
  for (int i = 0; i < 23; ++i) r->aulSysInfo[i] = Get32(d, 15 + 4 * i);
  r->ulStackBase = Get32(d, 107);
  r->ulStackLimit = Get32(d, 111);
  r->ulTid = Get32(d, 115);
  r->ulPriority = Get32(d, 119);
  r->ulPid = Get32(d, 123);
  r->ulPpid = Get32(d, 127);
  r->fGuardValues = d[131] != 0;
  // The last value starts at 136 + 12 = 148 and ends with the record's 152nd byte.
  for (int i = 0; i < 4; ++i) r->aulGuardValues[i] = Get32(d, 136 + 4 * i);

  if (!Record(c, 273, &d, r, pError, "module")) return false;
  r->hmod = Get32(d, 0);
  r->ulObject = Get32(d, 4);
  r->ulOffset = Get32(d, 8);
  r->module = CString(d.data() + 12, 261);

  if (!Record(c, 0, &d, r, pError, "command line")) return false;
  r->cbCommandLine = static_cast<uint32_t>(d.size());
  r->program = CString(d.data(), d.size());
  // For "A.EXE", NUL, "x y", NUL, NUL the size is 11 and the program 5, so the arguments start at
  // offset 6. A block with nothing after the program's NUL leaves them empty.
  if (r->program.size() + 1 < d.size())
    r->arguments = CString(d.data() + r->program.size() + 1, d.size() - r->program.size() - 1);

  if (!Record(c, 36, &d, r, pError, "exception")) return false;
  r->ulException = Get32(d, 0);
  r->ulFlags = Get32(d, 4);
  r->ulNested = Get32(d, 8);
  r->ulAddress = Get32(d, 12);
  r->cParameters = Get32(d, 16);
  for (int i = 0; i < 4; ++i) r->aulParameter[i] = Get32(d, 20 + 4 * i);

  if (!Record(c, 68, &d, r, pError, "guard")) return false;
  r->guardRecord = d;
  r->guardName = CString(d.data() + 8, 31);

  // Chain entries (length 22, then the name bytes) until the context (176).
  for (;;) {
    if (!c.Left(4)) return Fail(pError, "report ends inside the guard chain");
    // A copy has its own position, so the length can be looked at while c stays put for the Record
    // call that consumes it. Any length but 22 ends the chain and is then judged as the context
    // record.
    Cursor peek = c;
    uint32_t len = peek.U32();
    if (len != 22) break;
    if (!Record(c, 22, &d, r, pError, "chain")) return false;
    GuardEntry e;
    e.fValues = d[0] != 0;
    for (int i = 0; i < 4; ++i) e.aulValue[i] = Get32(d, 5 + 4 * i);
    e.cbName = d[21];
    // The name bytes follow the record and aren't part of its 22, so they must be consumed here or
    // the next length word would be read from inside the name.
    if (e.cbName) {
      if (!c.Left(e.cbName)) return Fail(pError, "guard name is cut short");
      std::vector<uint8_t> name = c.Bytes(e.cbName);
      e.name = CString(name.data(), name.size());
    }
    r->chain.push_back(e);
  }

  if (!Record(c, 176, &d, r, pError, "context")) return false;
  r->context = d;
  r->ulEip = Get32(d, 112 + 4 * 11);
  r->ulEsp = Get32(d, 112 + 4 * 14);

  if (!Record(c, 252, &d, r, pError, "register regions")) return false;
  // Nine entries of 28 bytes make up the 252 checked above: a name of up to four characters, then
  // six words.
  for (int i = 0; i < 9; ++i) {
    RegisterRegion reg;
    reg.name = CString(d.data() + 28 * i, 4);
    reg.ulValue = Get32(d, 28 * i + 4);
    reg.cbSize = Get32(d, 28 * i + 8);
    reg.ulBase = Get32(d, 28 * i + 12);
    reg.cbBase = Get32(d, 28 * i + 16);
    reg.flAttr = Get32(d, 28 * i + 20);
    reg.rc = Get32(d, 28 * i + 24);
    r->registers.push_back(reg);
  }

  while (!c.AtEnd()) {
    if (!c.Left(12)) return Fail(pError, "memory dump header is cut short");
    Dump dump;
    // Unlike the records above, this length counts its own 12-byte header: 65548 means 65536 bytes
    // of data.
    dump.ulLength = c.U32();
    dump.cbReported = c.U32();
    dump.ulAddress = c.U32();
    // The test for less than 12 must come first, since the unsigned subtraction would wrap to a
    // huge count.
    if (dump.ulLength < 12 || !c.Left(dump.ulLength - 12)) return Fail(pError, "memory dump is cut short");
    dump.data = c.Bytes(dump.ulLength - 12);
    r->dumps.push_back(std::move(dump));
  }
  return true;
}

bool ParseFile(const std::string& path, Report* pReport, std::string* pError) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(pError, "cannot open " + path);
  // In pieces, and never more than a report can hold.
  std::vector<uint8_t> bytes;
  char ach[65536];
  // A short last piece makes read fail yet leaves gcount above 0, so the tail is still appended;
  // the next pass gets 0 and ends the loop.
  while (in.read(ach, sizeof ach) || in.gcount() > 0) {
    bytes.insert(bytes.end(), ach, ach + in.gcount());
    // Tested after each piece, so memory use passes the limit by at most one piece.
    if (bytes.size() > kMaxReportBytes) return Fail(pError, "larger than any trap report");
  }
  return Parse(bytes, pReport, pError);
}

std::string Format(const Report& r) {
  std::ostringstream o;
  char sz[160];
  std::snprintf(sz, sizeof sz, "date        %04u-%02u-%02u %02u:%02u:%02u.%02u (zone %d min, weekday %u)\n",
                r.year, r.month, r.day, r.hours, r.minutes, r.seconds, r.hundredths, r.timezone,
                r.weekday);
  o << sz;
  std::snprintf(sz, sizeof sz, "process     %u (parent %u), thread %u, priority 0x%04X\n", r.ulPid,
                r.ulPpid, r.ulTid, r.ulPriority);
  o << sz;
  std::snprintf(sz, sizeof sz, "stack       base 0x%08X limit 0x%08X\n", r.ulStackBase, r.ulStackLimit);
  o << sz;
  std::snprintf(sz, sizeof sz, "module      %s, object %u, offset 0x%08X\n", r.module.c_str(), r.ulObject,
                r.ulOffset);
  o << sz;
  o << "command     " << r.program << " " << r.arguments << "\n";
  std::snprintf(sz, sizeof sz, "exception   0x%08X at 0x%08X, flags 0x%X, %u parameters:", r.ulException,
                r.ulAddress, r.ulFlags, r.cParameters);
  o << sz;
  // The count comes from the file and is printed as stored, but only four values exist to be
  // shown.
  for (uint32_t i = 0; i < r.cParameters && i < 4; ++i) {
    std::snprintf(sz, sizeof sz, " 0x%08X", r.aulParameter[i]);
    o << sz;
  }
  o << "\nguards, innermost first:\n";
  auto guardLine = [&](const std::string& name, bool fValues, const uint32_t* aul) {
    o << "  " << (name.empty() ? "(no name)" : name);
    if (fValues) {
      std::snprintf(sz, sizeof sz, "  values 0x%08X 0x%08X 0x%08X 0x%08X", aul[0], aul[1], aul[2], aul[3]);
      o << sz;
    }
    o << "\n";
  };
  // The innermost guard is pieced together from two records: its name from the guard record, its
  // values from the header.
  guardLine(r.guardName, r.fGuardValues, r.aulGuardValues);
  for (const GuardEntry& e : r.chain) guardLine(e.name, e.fValues, e.aulValue);
  o << "registers:\n";
  for (const RegisterRegion& reg : r.registers) {
    std::snprintf(sz, sizeof sz, "  %s 0x%08X  size 0x%08X base 0x%08X (size 0x%08X) attr 0x%05X rc %u\n",
                  reg.name.c_str(), reg.ulValue, reg.cbSize, reg.ulBase, reg.cbBase, reg.flAttr, reg.rc);
    o << sz;
  }
  for (const Dump& d : r.dumps) {
    std::snprintf(sz, sizeof sz, "dump 0x%08X: %zu bytes (region 0x%08X)\n", d.ulAddress, d.data.size(),
                  d.cbReported);
    o << sz;
  }
  return o.str();
}

}  // namespace exc
