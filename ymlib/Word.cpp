// CWord: the word list.
#include "Word.h"

#include <cstring>

#include "Malloc.h"
#include "MustComplete.h"
#include "SortSearch.h"
#include "ThreadCleanup.h"
#include "Trap.h"

namespace {

// Keeps each word in two places: a fixed-size item in list order, and its key and extra bytes in
// one shared text buffer. Inserting or removing a word shifts only the items, while the text stays
// put until Remove finds too many dead bytes and has Compact rebuild it. Add and Find both order
// words through Compare and pass the position on in ulLastPos. The length of the buffer equals the
// bytes of the live words plus cbDeleted, and each change has to keep it so.
const ULONG kMaxLength = 0xFFFF;  // key and extra lengths are 16-bit
const BYTE kEmpty = 0;             // what an empty word points to

inline ULONG Min(ULONG a, ULONG b) { return a < b ? a : b; }

}  // namespace

CWord::CWord(ULONG ulFixedKey, BOOL fAppend)
    : pItems(nullptr),
      ulCount(0),
      ulCompareLimit(KWordNoLimit),
      cbDeleted(0),
      ulFixedKey(ulFixedKey),
      fAppend(fAppend ? 1 : 0),
      ulLastPos(0),
      fRegistered(0) {
  YM_GUARD("CWord::CWord");
  Clear();
}

CWord::~CWord() {
  YM_GUARD("CWord::~CWord");
  CYmMustComplete mc;
  // Unregister before the memory goes: an entry left behind would hand Release a pointer to a
  // destroyed object.
  if (fRegistered) YmRemoveThreadCleanup(Release, reinterpret_cast<ULONG_PTR>(this), 0);
  fRegistered = 0;
  ReleaseMemory();
}

void CWord::Release(ULONG fTerminating, ULONG_PTR ulData, ULONG_PTR) {
  YM_GUARD("CWord::Release");
  CWord* pWord = reinterpret_cast<CWord*>(ulData);
  pWord->ReleaseMemory();
  if (fTerminating) pWord->fRegistered = 0;  // the registry dropped the entry
}

void CWord::ReleaseMemory() {
  YM_GUARD("CWord::ReleaseMemory");
  YmFree(&pItems);
  pItems = nullptr;
  memText.Clear();
  ulCount = 0;
  cbDeleted = 0;
}

void CWord::Clear() {
  YM_GUARD("CWord::Clear");
  CYmMustComplete mc;
  ReleaseMemory();
  // The release belongs to the thread that clears the list.
  if (fRegistered) YmRemoveThreadCleanup(Release, reinterpret_cast<ULONG_PTR>(this), 0);
  YmAddThreadCleanup(Release, reinterpret_cast<ULONG_PTR>(this), 0);
  fRegistered = 1;
  ulCompareLimit = KWordNoLimit;
  ulLastPos = 0;
}

LONG CWord::Compare(const void* pKey, ULONG cbKey, ULONG ulPos) const {
  YM_GUARD("CWord::Compare");
  const WORDITEM& item = pItems[ulPos];
  const BYTE* pbWord = memText.Data() + item.ulOffset;
  ULONG cbWord = item.usKey;
  // Keys of equal length skip the compare limit here: with a limit of 2, "abc" and "abd" still
  // differ, while the path below would call them equal.
  if (ulFixedKey && cbKey == cbWord) {
    if (ulFixedKey == 4 && cbKey == 4) {
      // Compared, not subtracted: the difference of two 32-bit values can
      // overflow and get the wrong sign.
      LONG l1, l2;
      std::memcpy(&l1, pKey, 4);
      std::memcpy(&l2, pbWord, 4);
      return l1 < l2 ? -1 : (l1 > l2 ? 1 : 0);
    }
    int i = cbKey ? std::memcmp(pKey, pbWord, cbKey) : 0;
    return i < 0 ? -1 : (i > 0 ? 1 : 0);
  }
  // Example without a limit: "ab" against "abc" compares 2 bytes, finds them equal and returns 2 -
  // 3 = -1, so the shorter key sorts first.
  ULONG cb = Min(Min(cbKey, cbWord), ulCompareLimit);
  int i = cb ? std::memcmp(pKey, pbWord, cb) : 0;
  if (i != 0) return i < 0 ? -1 : 1;
  return static_cast<LONG>(cbKey) - static_cast<LONG>(cbWord);
}

BOOL CWord::Find(const void* pKey, ULONG cbKey) {
  YM_GUARD("CWord::Find");
  if (fAppend) {
    ulLastPos = ulCount;
    return FALSE;
  }
  if (!pKey) cbKey = 0;
  YMSEARCHRESULT r =
      YmBinarySearch(ulCount, [&](ULONG i) { return Compare(pKey, cbKey, i); });
  ulLastPos = r.ulPos;
  return r.fFound;
}

ULONG CWord::Add(const void* pKey, ULONG cbKey, ULONG cbExtra) {
  YM_GUARD("CWord::Add", static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(pKey)), cbKey, cbExtra,
           0);
  if (cbKey > kMaxLength || cbExtra > kMaxLength) return KWordError;
  // After the range check the sum is at most 131070 and cannot wrap. A null pointer passes only
  // when both lengths are 0, which stores an empty word.
  if (!pKey && cbKey + cbExtra > 0) return KWordError;
  ULONG ulPos = ulCount;
  if (!fAppend) {
    // Only the position matters, so the result is ignored: a duplicate goes in front of the equal
    // word found, which moves up by one.
    Find(pKey, cbKey);
    ulPos = ulLastPos;
  }

  CYmMustComplete mc;
  pItems = static_cast<WORDITEM*>(YmMalloc(pItems, (ulCount + 1) * sizeof(WORDITEM)));
  std::memmove(pItems + ulPos + 1, pItems + ulPos, (ulCount - ulPos) * sizeof(WORDITEM));
  WORDITEM& item = pItems[ulPos];
  item.ulOffset = memText.Length();
  item.usExtra = static_cast<USHORT>(cbExtra);
  item.usKey = static_cast<USHORT>(cbKey);
  if (cbKey + cbExtra) memText.Add(pKey, cbKey + cbExtra);
  ulCount++;
  ulLastPos = ulPos;
  return ulPos;
}

PVOID CWord::GetWord(ULONG ulPos) const {
  YM_GUARD("CWord::GetWord");
  if (ulPos >= ulCount) return nullptr;
  // A list of nothing but empty words has no text, so kEmpty stands in; null is kept for a
  // position out of range.
  if (!memText.Data()) return const_cast<BYTE*>(&kEmpty);
  return memText.Data() + pItems[ulPos].ulOffset;
}

ULONG CWord::GetKeyLength(ULONG ulPos) const {
  YM_GUARD("CWord::GetKeyLength");
  return ulPos < ulCount ? pItems[ulPos].usKey : 0;
}

ULONG CWord::GetExtraLength(ULONG ulPos) const {
  YM_GUARD("CWord::GetExtraLength");
  return ulPos < ulCount ? pItems[ulPos].usExtra : 0;
}

BOOL CWord::Remove(ULONG ulPos) {
  YM_GUARD("CWord::Remove");
  if (ulPos >= ulCount) return FALSE;
  CYmMustComplete mc;
  // With 10 bytes in the buffer, 5 dead ones are tolerated (5 > 5 fails) and 6 cause a rebuild (6
  // > 4).
  cbDeleted += pItems[ulPos].usKey + pItems[ulPos].usExtra;
  std::memmove(pItems + ulPos, pItems + ulPos + 1, (ulCount - ulPos - 1) * sizeof(WORDITEM));
  ulCount--;
  // Rebuild once the dead bytes outnumber the live ones.
  if (cbDeleted > memText.Length() - cbDeleted) Compact();
  return TRUE;
}

void CWord::Compact() {
  YM_GUARD("CWord::Compact");
  CMem memLive;
  // Each old offset is read before it is overwritten, and the rebuilt text ends up in list order.
  for (ULONG i = 0; i < ulCount; i++) {
    ULONG cb = pItems[i].usKey + pItems[i].usExtra;
    ULONG ulOffset = memLive.Length();
    if (cb) memLive.Add(memText.Data() + pItems[i].ulOffset, cb);
    pItems[i].ulOffset = ulOffset;
  }
  if (memLive.Length())
    memText = memLive;
  else
    memText.Clear();
  cbDeleted = 0;
}

void CWord::Copy(const CWord& other) {
  YM_GUARD("CWord::Copy");
  if (&other == this) return;
  Clear();
  CYmMustComplete mc;
  ulFixedKey = other.ulFixedKey;
  fAppend = other.fAppend;
  ulCompareLimit = other.ulCompareLimit;
  if (other.ulCount) {
    pItems = static_cast<WORDITEM*>(YmMalloc(nullptr, other.ulCount * sizeof(WORDITEM)));
    std::memcpy(pItems, other.pItems, other.ulCount * sizeof(WORDITEM));
    // The dead bytes come along, which keeps the copied offsets valid; cbDeleted must therefore be
    // taken over too.
    memText = other.memText;
  }
  ulCount = other.ulCount;
  cbDeleted = other.cbDeleted;
  ulLastPos = other.ulLastPos;
}
