// CYmArg: the scan of the command line. Blanks are the characters 0 to 32;
// positions are offsets into the parser's own copy of the line.
#include <cstring>

#include "Arg.h"
#include "IfPath.h"
#include "Trap.h"

namespace {

// At most this many characters of an unknown name are quoted.
const int KQuotedNameMax = 255;

int Int(ULONG cb) { return static_cast<int>(cb); }

}  // namespace

ULONG CYmArg::SkipBlanks(ULONG ulPos, ULONG ulEnd) const {
  YM_GUARD("CYmArg::SkipBlanks");
  while (ulPos < ulEnd && IsBlank(ulPos)) ++ulPos;
  return ulPos;
}

// Whether a one-character terminator name begins at the position.
BOOL CYmArg::IsTerminator(ULONG ulPos, ULONG ulEnd) {
  YM_GUARD("CYmArg::IsTerminator");
  if (ulPos >= ulEnd || wTerm.GetCount() == 0) return FALSE;
  return wTerm.Find(Line() + ulPos, 1);
}

void CYmArg::ParseLine(ULONG ulStart, ULONG ulEnd) {
  YM_GUARD("CYmArg::ParseLine");
  ULONG ulPos = SkipBlanks(ulStart, ulEnd);
  while (ulPos < ulEnd) {
    ulPos = SkipBlanks(ulPos, ulEnd);
    if (ulPos >= ulEnd) break;
    if (Line()[ulPos] == '{' && memSubTable.Length())
      ulPos = ParseSubBlock(ulPos, ulEnd);
    else
      ulPos = ParseOption(ulPos, ulEnd);
    ulPos = SkipBlanks(ulPos, ulEnd);
  }
}

// "{...}": the block's text parsed by a nested parser over the sub-table.
// Returns the position after the "}".
ULONG CYmArg::ParseSubBlock(ULONG ulPos, ULONG ulEnd) {
  YM_GUARD("CYmArg::ParseSubBlock");
  ULONG ulClose = ulPos + 1;
  while (ulClose < ulEnd && Line()[ulClose] != '}') ++ulClose;
  if (ulClose >= ulEnd) throw CString("%s", "missing '}'");
  ULONG cbText = ulClose - ulPos - 1;
  CString strText;
  strText.Append(Line() + ulPos + 1, cbText);
  CYmArg* pSub = new CYmArg(reinterpret_cast<PCYMARGENTRY>(memSubTable.Data()),
                            memSubTable.Length() / sizeof(YMARGENTRY), strText.Text(), cbText);
  CYmArgNames::KEY key = {0, ulSubId, ulSubType, ulSubIndex};
  if (!AddResult(key, nullptr, 0, pSub)) {
    delete pSub;
    throw CString("argument \"%.*s\" already defined", Int(ulClose - ulPos), Line() + ulPos);
  }
  return ulClose + 1;
}

// The name: characters up to a blank, ":" or a one-character terminator,
// at least one; a terminator is a name of its own. Returns its length.
ULONG CYmArg::ScanName(ULONG ulPos, ULONG ulEnd) {
  YM_GUARD("CYmArg::ScanName");
  if (IsTerminator(ulPos, ulEnd)) return 1;
  ULONG ulName = ulPos;
  do {
    ++ulPos;
  } while (ulPos < ulEnd && !IsBlank(ulPos) && Line()[ulPos] != ':' && !IsTerminator(ulPos, ulEnd));
  return ulPos - ulName;
}

// A word that begins with "/" and is a path rather than an option: it holds
// a further "/" or names an existing file.
BOOL CYmArg::IsPathWord(ULONG ulPos, ULONG ulEnd) {
  YM_GUARD("CYmArg::IsPathWord");
  ULONG ulWord = 0;
  ULONG cbWord = 0;
  ParseWord(ulPos, ulEnd, &ulWord, &cbWord);
  if (cbWord > 1 && std::memchr(Line() + ulWord + 1, '/', cbWord - 1)) return TRUE;
  CString strWord;
  strWord.Append(Line() + ulWord, cbWord);
  static const CHAR chZero = 0;
  strWord.Append(&chZero, 1);
  return IsExistingFile(strWord.Text()) ? TRUE : FALSE;
}

// Looks the name at ulName up: "/name" and "-name" as "/name", a word
// without them as an entry with KArgNoSlash, else as the positional word. A "/" word that matches nothing but is a
// path is positional too, and so is "-" alone.
BOOL CYmArg::LookupName(ULONG ulName, ULONG cbName, ULONG ulEnd, CYmArgNames::KEY* pKey) {
  YM_GUARD("CYmArg::LookupName");
  PCHAR pchName = Line() + ulName;
  // "-" alone is a word of its own (standard input or output), no option.
  const bool fDashAlone = cbName == 1 && *pchName == '-';
  if ((*pchName == '/' || *pchName == '-') && !fDashAlone) {
    // "-name" is looked up as "/name"; the line keeps the "-" as typed, so
    // that messages quote the option as the user wrote it.
    const CHAR chTyped = *pchName;
    *pchName = '/';
    const BOOL fFound = names.Lookup(pchName, cbName, pKey);
    *pchName = chTyped;
    if (fFound) return TRUE;
    return chTyped == '/' && IsPathWord(ulName, ulEnd) && names.Lookup("", 0, pKey);
  }
  if (names.Lookup(pchName, cbName, pKey) && (pKey->ulType & KArgNoSlash)) return TRUE;
  return names.Lookup("", 0, pKey);
}

// One option or the positional word at ulPos; returns the position after it.
ULONG CYmArg::ParseOption(ULONG ulPos, ULONG ulEnd) {
  YM_GUARD("CYmArg::ParseOption");
  ULONG ulName = ulPos;
  ULONG cbName = ScanName(ulPos, ulEnd);
  CYmArgNames::KEY key;
  if (!LookupName(ulName, cbName, ulEnd, &key))
    throw CString("unknown parameter \"%.*s\"", Int(cbName < KNameMax ? cbName : KNameMax),
                  Line() + ulName);
  ULONG ulAfter = ulName + cbName;
  bool fColon = ulAfter < ulEnd && Line()[ulAfter] == ':';

  if (key.ulType & KArgPositional) {
    ULONG ulWord = 0;
    ULONG cbWord = 0;
    ULONG cbTaken = ParseWord(ulName, ulEnd, &ulWord, &cbWord);
    CString strValue;
    ULONG cbValue = WordValue(ulWord, cbWord, Line()[ulWord] == '"', &strValue);
    if (!AddResult(key, strValue.Text(), cbValue, nullptr))
      throw CString("unexpected argument \"%.*s\"", Int(cbValue), strValue.Text());
    return ulName + cbTaken;
  }

  if ((key.ulType & KArgTypMask) == KArgTypNone) {
    if (fColon) {
      ULONG ulValue = ulAfter + 1;
      ULONG ulValueEnd = ulValue;
      while (ulValueEnd < ulEnd && !IsBlank(ulValueEnd)) ++ulValueEnd;
      throw CString("Unexpected value \"%.*s\" after \"%.*s\"", Int(ulValueEnd - ulValue),
                    Line() + ulValue, Int(cbName), Line() + ulName);
    }
    if (!AddResult(key, nullptr, 0, nullptr))
      throw CString("argument \"%.*s\" already defined", Int(cbName), Line() + ulName);
    return ulAfter;
  }

  if (!fColon) {
    if (!(key.ulType & KArgOptional))
      throw CString("missing argument after \"%.*s\"", Int(cbName), Line() + ulName);
    if (!AddResult(key, nullptr, 0, nullptr))
      throw CString("argument \"%.*s\" already defined", Int(cbName), Line() + ulName);
    return ulAfter;
  }

  ULONG ulWord = 0;
  ULONG cbWord = 0;
  ULONG cbTaken = ParseWord(ulAfter + 1, ulEnd, &ulWord, &cbWord);
  ULONG ulArgEnd = ulAfter + 1 + cbTaken;
  CString strValue;
  ULONG cbValue = WordValue(ulWord, cbWord, Line()[ulAfter + 1] == '"', &strValue);
  if (!AddResult(key, strValue.Text(), cbValue, nullptr))
    throw CString("argument \"%.*s\" already defined", Int(ulArgEnd - ulName), Line() + ulName);
  return ulArgEnd;
}

// The value of a word: as it stands, or (fQuoted, a word in double quotes)
// without its quotes and with every "" inside made one double quote. The
// text goes to *pstrValue; returns its length.
ULONG CYmArg::WordValue(ULONG ulWord, ULONG cbWord, BOOL fQuoted, CString* pstrValue) {
  YM_GUARD("CYmArg::WordValue");
  if (!fQuoted || cbWord < 2) {
    pstrValue->Append(Line() + ulWord, cbWord);
    return cbWord;
  }
  ULONG cbValue = 0;
  const ULONG ulLast = ulWord + cbWord - 1;
  for (ULONG ulPos = ulWord + 1; ulPos < ulLast; ++ulPos, ++cbValue) {
    pstrValue->Append(Line() + ulPos, 1);
    if (Line()[ulPos] == '"') ++ulPos;  // the second quote of a pair
  }
  return cbValue;
}

// A word from ulPos: spaces skipped, then a quoted text with both quotes, or
// the characters up to a blank, "}", a one-character terminator or the end
// (at least one, unless the line ends). *pulWord and *pcbWord receive the
// word; the result counts the characters taken, the spaces included.
ULONG CYmArg::ParseWord(ULONG ulPos, ULONG ulEnd, ULONG* pulWord, ULONG* pcbWord) {
  YM_GUARD("CYmArg::ParseWord");
  ULONG ulStart = ulPos;
  while (ulPos < ulEnd && Line()[ulPos] == ' ') ++ulPos;
  ULONG ulWord = ulPos;
  if (ulPos < ulEnd && Line()[ulPos] == '"') {
    // Inside the quotes "" stands for one double quote.
    ULONG ulClose = ulPos + 1;
    while (ulClose < ulEnd &&
           (Line()[ulClose] != '"' || (ulClose + 1 < ulEnd && Line()[ulClose + 1] == '"'))) {
      ulClose += Line()[ulClose] == '"' ? 2 : 1;
    }
    if (ulClose >= ulEnd) throw CString("%s", "missing '\"'");
    ulPos = ulClose + 1;
  } else {
    while (ulPos < ulEnd && !IsBlank(ulPos) && Line()[ulPos] != '}' && !IsTerminator(ulPos, ulEnd))
      ++ulPos;
    if (ulPos == ulWord && ulPos < ulEnd) ++ulPos;
  }
  *pulWord = ulWord;
  *pcbWord = ulPos - ulWord;
  return ulPos - ulStart;
}
