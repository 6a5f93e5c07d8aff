// CYmArg: the command-line parser. A program describes its options in a
// table of entries; constructing a CYmArg over the table reads the process's
// own arguments (or a text handed in), checks every word against the table
// and records the options found, in command-line order, with their values.
// Every error ends the construction with a CString exception holding the
// whole message; the parser prints nothing.
//
// Options are written with "/" or "-" and compared without regard to case;
// a word that is no option is the positional argument (the entry with the
// empty name). A word that begins with "/", matches no option and contains
// a further "/" or names an existing file is a path: the positional word.
// Values follow a ":" and keep their text as written, without enclosing
// double quotes. One entry may take braced blocks of sub-arguments, parsed
// by a nested CYmArg over a second table.
#pragma once

#include "Mem.h"
#include "Sort.h"
#include "Word.h"
#include "os2cp.h"

// Type word: the value kind in the low four bits, flags in the top byte.
enum : ULONG {
  KArgTypNone = 0,  // the option takes no value
  KArgTypNum = 1,   // number (GetNumber)
  KArgTypStr = 6,   // text
  KArgTypTime = 7,  // time (GetTime)
  KArgTypSub = 8,   // values are braced blocks of sub-arguments
  KArgTypMask = 0x0F,

  KArgOptional = 0x04000000,    // the value may be left out
  KArgTerm = 0x08000000,        // a one-character name also ends names and values
  KArgNoSlash = 0x10000000,     // the name is written without "/" or "-"
  KArgPositional = 0x20000000,  // set by the parser on the entry with the empty name
  KArgMulti = 0x40000000,       // the entry may occur more than once
  KArgCase = 0x80000000,        // the name is compared with case
};

// One option of a table.
struct YMARGENTRY {
  PCSZ pszName;               // without "/"; null is the empty name (the positional entry)
  ULONG ulId;                 // handed back for every occurrence
  ULONG ulType;               // type word
  const YMARGENTRY* paSub;    // KArgTypSub: the table of the sub-arguments
  ULONG cSub;                 // its number of entries
};
typedef const YMARGENTRY* PCYMARGENTRY;

// Id of the built-in switches "/ExcDump" and "/ExcSignal" of the trap report.
const ULONG KArgIdBuiltIn = 0xFFFFFFFF;
// GetType of a name that is not registered.
const ULONG KArgNotFound = 0xFFFFFFFF;

// The name dictionary: registered names ("/" and the name, upper-cased
// unless the entry has KArgCase), ordered by their case-mapped text; a name
// matches only with equal length, and an entry with KArgCase only its exact
// text. Names that differ only in case collide unless both entries have
// KArgCase.
class CYmArgNames : public CSort {
 public:
  // A dictionary element.
  struct KEY {
    ULONG ulName;   // offset of the registered name in memNames
    ULONG ulId;
    ULONG ulType;
    ULONG ulIndex;  // entry index in the table
  };
  // What is searched: the text as written and its case-mapped copy; when a
  // name is registered, whether it is compared with case.
  struct SEARCH {
    PCSZ pchText;
    PCSZ pchMapped;
    ULONG cb;
    BOOL fRegister;
    BOOL fCase;
  };
  enum : ULONG { KNameMax = 255 };  // longest registered name

  // The registered names are kept in memNames, which the owner holds.
  explicit CYmArgNames(CMem& memNames) : CSort(sizeof(KEY), FALSE), memNames(memNames) {}

  // Registers a name (already case-mapped where it should be). FALSE when it
  // is there already.
  BOOL Register(PCSZ pchName, ULONG cbName, ULONG ulId, ULONG ulType, ULONG ulIndex);
  // Looks a name up; FALSE when it is not registered.
  BOOL Lookup(PCSZ pchName, ULONG cbName, KEY* pKey);
  void Reset();

  CMem& memNames;  // the zero-terminated registered names

 protected:
  LONG Compare(const void* pKey, ULONG cbKey, const void* pElement) override;

 private:
  // The search for a name, with its case-mapped copy in memMapped.
  static SEARCH MakeSearch(PCSZ pchName, ULONG cbName, CMem& memMapped);
};

class CYmArg {
 public:
  // Registers the table's cEntries entries and the two built-ins, then
  // parses pszText (cbText bytes, or up to its zero when cbText is 0), or
  // the process's arguments when pszText is null.
  CYmArg(PCYMARGENTRY paTable, ULONG cEntries, PCSZ pszText = nullptr, ULONG cbText = 0);
  ~CYmArg();
  CYmArg(const CYmArg&) = delete;
  CYmArg& operator=(const CYmArg&) = delete;

  // Number of options found.
  ULONG GetCount() const { return wResults.GetCount(); }
  // Option i (0-based, command-line order): its id, type word and entry
  // index; returns its value text, or null for an option without value (or
  // for a block of sub-arguments, see GetSubArg). Null beyond the count.
  PCSZ GetArg(ULONG i, ULONG& ulId, ULONG& ulType, ULONG& ulIndex) const;
  // The parser of a block of sub-arguments of option i, else null.
  CYmArg* GetSubArg(ULONG i) const;
  // The program as it was called.
  PCSZ GetProgramName() const { return strProgram.Text(); }

  // Parses a further text into the same results.
  void Parse(PCSZ pszText, ULONG cbText = 0);
  // Clears the results and parses a new text.
  void Reparse(PCSZ pszText, ULONG cbText = 0);
  // The type word of a registered name ("/f"; case as the entry compares),
  // or KArgNotFound.
  ULONG GetType(PCSZ pszName);

  // Number value: the run of digits and "," at the start of the text ("," is
  // skipped); any other text gives 0, a value beyond 64 bits 2^64 - 1.
  static ULONGLONG GetNumber(PCSZ pszValue);
  // Time value "hh:mm:ss.ff", "mm:ss.ff" or "ss.ff" in seconds. Hours above
  // 23 only with fAllowHours; the errors are raised as CString.
  static double GetTime(PCSZ pszValue, BOOL fAllowHours);
  // The value as a decimal number (standard text-to-double conversion).
  static double GetDouble(PCSZ pszValue);
  // Dates are not supported: always raises "Time noch nicht implementiert".
  static double GetDate(PCSZ pszValue);

 private:
  // A result: 5 words, the last one pointer-sized.
  struct RESULT {
    ULONG ulValue;  // offset in memValues, KNoValue for none
    ULONG ulId;
    ULONG ulType;
    ULONG ulIndex;
    CYmArg* pSub;
  };
  enum : ULONG { KNoValue = 0xFFFFFFFF, KNameMax = 255 };

  void RegisterTable(PCYMARGENTRY paTable, ULONG cEntries);
  void RegisterEntry(PCSZ pszName, ULONG ulId, ULONG ulType, ULONG ulIndex);
  void ReadProcessArguments(PCSZ* ppchArgs);
  void SetLine(PCSZ pszText, ULONG cbText);
  void ParseLine(ULONG ulStart, ULONG ulEnd);
  ULONG ParseWord(ULONG ulPos, ULONG ulEnd, ULONG* pulWord, ULONG* pcbWord);
  ULONG WordValue(ULONG ulWord, ULONG cbWord, BOOL fQuoted, CString* pstrValue);
  ULONG ParseSubBlock(ULONG ulPos, ULONG ulEnd);
  ULONG ParseOption(ULONG ulPos, ULONG ulEnd);
  ULONG ScanName(ULONG ulPos, ULONG ulEnd);
  BOOL LookupName(ULONG ulName, ULONG cbName, ULONG ulEnd, CYmArgNames::KEY* pKey);
  BOOL IsPathWord(ULONG ulPos, ULONG ulEnd);
  BOOL IsTerminator(ULONG ulPos, ULONG ulEnd);
  BOOL IsBlank(ULONG ulPos) const { return static_cast<UCHAR>(Line()[ulPos]) <= ' '; }
  ULONG SkipBlanks(ULONG ulPos, ULONG ulEnd) const;
  BOOL AddResult(const CYmArgNames::KEY& key, PCSZ pchValue, ULONG cbValue, CYmArg* pSub);
  void ClearResults();
  PCHAR Line() const { return reinterpret_cast<PCHAR>(strLine.Data()); }
  RESULT Result(ULONG i) const;

  // The fields, in this order.
  CMem memSubTable;        // copy of the KArgTypSub entry's sub-table
  ULONG ulSubIndex;        // that entry's index, type word and id
  ULONG ulSubType;
  ULONG ulSubId;
  CString strProgram;      // the first text of the process's command string
  CString strLine;         // the text parsed, with its terminating zero
  CMem memNames;           // the registered names of the dictionary
  CYmArgNames names;       // name dictionary
  CWord wResults;          // RESULT records in order of occurrence
  CWord wUsed;             // entry indexes already given (32-bit keys)
  CMem memValues;          // zero-terminated value texts
  CWord wTerm;             // names of the KArgTerm entries
};
