// CSort: the paged sorted array.
#include "Sort.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "SortSearch.h"
#include "Trap.h"

namespace {

inline ULONG Min(ULONG a, ULONG b) { return a < b ? a : b; }

}  // namespace

// Nothing is allocated here: the directory and the first page come with the first insert, so an
// array that stays empty owns no memory.
CSort::CSort(ULONG cbElement, BOOL fDuplicates)
    : pDirectory(nullptr),
      cbPage(KSortPageSize),
      ulPages(0),
      ulCount(0),
      cbElement(cbElement),
      fDuplicates(fDuplicates),
      ulValidPrefix(1) {
  YM_GUARD("CSort::CSort");
}

CSort::~CSort() {
  YM_GUARD("CSort::~CSort");
  Clear();
}

// ---------------------------------------------------------------- operations

PVOID CSort::Alloc(ULONG cb) {
  YM_GUARD("CSort::Alloc");
  return std::malloc(cb);
}

void CSort::Free(PVOID pv) {
  YM_GUARD("CSort::Free");
  std::free(pv);
}

LONG CSort::Compare(const void* pKey, ULONG cbKey, const void* pElement) {
  YM_GUARD("CSort::Compare");
  // Over the element size; a shorter key compares over its own length, so
  // nothing beyond it is read. A null key is an empty one.
  ULONG cb = pKey ? Min(cbKey, cbElement) : 0;
  int i = cb ? std::memcmp(pKey, pElement, cb) : 0;
  // memcmp promises only a sign, so its result is reduced to -1, 0 or 1. With zero bytes to
  // compare the answer is 0, which makes an empty key equal to whatever element it meets.
  return i < 0 ? -1 : (i > 0 ? 1 : 0);
}

void CSort::PageProc(PVOID, ULONG) { YM_GUARD("CSort::PageProc"); }

ULONG CSort::ElementProc(PVOID, ULONG) {
  YM_GUARD("CSort::ElementProc");
  return 0;
}

// --------------------------------------------------------------------- pages

CSortPage* CSort::Page(ULONG ulPage) const {
  YM_GUARD("CSort::Page");
  return reinterpret_cast<CSortPage**>(pDirectory->pData)[ulPage];
}

ULONG CSort::GetPageElements(ULONG ulPage) const {
  YM_GUARD("CSort::GetPageElements");
  // The element size is tested as well because ElementsOf divides by it.
  if (ulPage >= ulPages || cbElement == 0) return 0;
  return ElementsOf(Page(ulPage));
}

CSortPage* CSort::NewPage() {
  YM_GUARD("CSort::NewPage");
  PVOID pv = Alloc(sizeof(CSortPage));
  if (!pv) throw static_cast<unsigned long>(0);
  CSortPage* pPage = new (pv) CSortPage(this);
  try {
    // Even for 0 bytes this reserves a first 4096-byte step, so pData is set from the start and
    // InsertAt can take element addresses on an empty page.
    pPage->SetSize(0);
  } catch (...) {
    DeletePage(pPage);
    throw;
  }
  return pPage;
}

void CSort::DeletePage(CSortPage* pPage) {
  YM_GUARD("CSort::DeletePage");
  // The page was built by placement new in memory from Alloc, so it is destroyed by hand. The
  // destructor gives back the data block and has to run before the page object itself is freed.
  pPage->~CSortPage();
  Free(pPage);
}

void CSort::InsertPage(ULONG ulAt, CSortPage* pPage) {
  YM_GUARD("CSort::InsertPage");
  if (!pDirectory) {
    PVOID pv = Alloc(sizeof(CSortBlock));
    if (!pv) throw static_cast<unsigned long>(0);
    pDirectory = new (pv) CSortBlock(this);
  }
  // SetSize may move the directory, so apPages is read only afterwards. If it throws, ulPages is
  // unchanged and the page still belongs to the caller, which deletes it.
  pDirectory->SetSize((ulPages + 1) * static_cast<ULONG>(sizeof(CSortPage*)));
  CSortPage** apPages = reinterpret_cast<CSortPage**>(pDirectory->pData);
  std::memmove(apPages + ulAt + 1, apPages + ulAt, (ulPages - ulAt) * sizeof(CSortPage*));
  apPages[ulAt] = pPage;
  ulPages++;
}

void CSort::ComputePageSize() {
  YM_GUARD("CSort::ComputePageSize");
  // The division is integral: up to 255 pages give 8192 bytes, 256 pages give 2 * 8192 = 16384.
  // Existing pages are not rearranged; the new limit counts at the next insert into them.
  ULONG cb = (ulPages / 128) * KSortPageSize;
  cbPage = cb < KSortPageSize ? static_cast<ULONG>(KSortPageSize) : cb;
}

void CSort::SplitPage(ULONG ulPage) {
  YM_GUARD("CSort::SplitPage");
  ComputePageSize();
  CSortPage* pOld = Page(ulPage);
  ULONG ulElems = ElementsOf(pOld);
  // With an odd count the new page gets the larger part: of 5 elements 2 stay and 3 move.
  ULONG ulHalf = ulElems / 2;
  ULONG cbMoved = (ulElems - ulHalf) * cbElement;

  // Everything that can fail comes before the old page changes.
  CSortPage* pNew = NewPage();
  try {
    pNew->SetSize(cbMoved);
    InsertPage(ulPage + 1, pNew);
  } catch (...) {
    DeletePage(pNew);
    throw;
  }
  std::memcpy(pNew->pData, ElementOf(pOld, ulHalf), cbMoved);
  std::memset(ElementOf(pOld, ulHalf), 0xEE, cbMoved);
  pOld->SetSize(ulHalf * cbElement);
  pNew->ulFirst = pOld->ulFirst + ulHalf;
  // The new page's ulFirst is derived from the old page's, which may itself be out of date, so the
  // valid prefix must not reach past the old page.
  ulValidPrefix = Min(ulValidPrefix, ulPage + 1);
}

void CSort::UpdateFirstIndexes() {
  YM_GUARD("CSort::UpdateFirstIndexes");
  if (ulPages == 0) return;
  // Work resumes at the last page known to be right. With pages of 100, 50 and 70 elements and a
  // valid prefix of 2, only the third page is recomputed: 100 + 50 = 150. A prefix of 0, left when
  // the first page was removed, restarts at page 0.
  ULONG ulStart = ulValidPrefix ? ulValidPrefix - 1 : 0;
  if (ulStart >= ulPages) ulStart = ulPages - 1;
  if (ulStart == 0) Page(0)->ulFirst = 0;
  for (ULONG i = ulStart + 1; i < ulPages; i++) {
    CSortPage* pPrev = Page(i - 1);
    Page(i)->ulFirst = pPrev->ulFirst + ElementsOf(pPrev);
  }
  ulValidPrefix = ulPages;
}

BOOL CSort::IndexToPos(ULONG ulIndex, SORTPOS* pPos) {
  YM_GUARD("CSort::IndexToPos");
  if (ulIndex >= ulCount) return FALSE;
  // The search below relies on ascending first indexes, so they are refreshed first. With first
  // indexes 0, 100 and 150, index 120 narrows to page 1 and gives element 120 - 100 = 20.
  UpdateFirstIndexes();
  // The last page whose first index is at most ulIndex.
  ULONG ulLower = 0, ulUpper = ulPages;
  while (ulUpper - ulLower > 1) {
    ULONG ulMiddle = (ulLower + ulUpper) / 2;
    if (Page(ulMiddle)->ulFirst <= ulIndex)
      ulLower = ulMiddle;
    else
      ulUpper = ulMiddle;
  }
  pPos->ulPage = ulLower;
  pPos->ulElem = ulIndex - Page(ulLower)->ulFirst;
  return TRUE;
}

ULONG CSort::IndexOf(SORTPOS pos) {
  YM_GUARD("CSort::IndexOf");
  if (pos.ulPage >= ulPages) return ulCount;
  UpdateFirstIndexes();
  CSortPage* pPage = Page(pos.ulPage);
  return pPage->ulFirst + Min(pos.ulElem, ElementsOf(pPage));
}

// -------------------------------------------------------------------- search

BOOL CSort::FindInPage(ULONG ulPage, const void* pKey, ULONG cbKey, SORTPOS* pPos) {
  YM_GUARD("CSort::FindInPage");
  CSortPage* pPage = Page(ulPage);
  YMSEARCHRESULT r = YmBinarySearch(ElementsOf(pPage), [&](ULONG i) {
    return Compare(pKey, cbKey, ElementOf(pPage, i));
  });
  pPos->ulPage = ulPage;
  pPos->ulElem = r.ulPos;
  return r.fFound;
}

BOOL CSort::Find(const void* pKey, ULONG cbKey, SORTPOS* pPos) {
  YM_GUARD("CSort::Find");
  SORTPOS pos = {0, 0};
  if (!pPos) pPos = &pos;
  *pPos = pos;
  if (ulCount == 0 || cbElement == 0) return FALSE;
  if (ulPages == 1) return FindInPage(0, pKey, cbKey, pPos);

  // The last page whose first element is not larger than the key.
  ULONG ulLower = 0, ulUpper = ulPages;
  while (ulLower < ulUpper) {
    ULONG ulMiddle = (ulLower + ulUpper) / 2;
    LONG l = Compare(pKey, cbKey, Page(ulMiddle)->pData);
    // With duplicates allowed the search goes on after a match, to the last page that starts with
    // a key not larger than this one.
    if (l == 0 && !fDuplicates) {
      pPos->ulPage = ulMiddle;  // a match on a page's first element
      return TRUE;
    }
    if (l >= 0)
      ulLower = ulMiddle + 1;
    else
      ulUpper = ulMiddle;
  }
  if (ulLower == 0) return FALSE;  // before every element: {0, 0}
  ULONG ulPage = ulLower - 1;
  CSortPage* pPage = Page(ulPage);
  ULONG ulElems = ElementsOf(pPage);
  LONG l = Compare(pKey, cbKey, ElementOf(pPage, ulElems - 1));
  if (l == 0 && !fDuplicates) {
    pPos->ulPage = ulPage;  // a match on a page's last element
    pPos->ulElem = ulElems - 1;
    return TRUE;
  }
  if (l > 0) {
    // Between this page and the next one: the start of the next page, or the
    // end of the last page.
    if (ulPage + 1 < ulPages) {
      // ulElem is still 0 from the initialisation above, which makes this the start of the next
      // page.
      pPos->ulPage = ulPage + 1;
    } else {
      pPos->ulPage = ulPage;
      pPos->ulElem = ulElems;
    }
    return FALSE;
  }
  return FindInPage(ulPage, pKey, cbKey, pPos);
}

BOOL CSort::FindFirst(const void* pKey, ULONG cbKey, SORTPOS* pPos) {
  YM_GUARD("CSort::FindFirst");
  SORTPOS pos;
  if (!Find(pKey, cbKey, &pos)) {
    if (pPos) *pPos = pos;
    return FALSE;
  }
  // Equal elements can run across page borders, so the walk uses overall indexes, not positions.
  // If indexes 3 to 6 are equal and Find hit 5, it steps back to 3. Its cost grows with the length
  // of the run.
  ULONG ulIndex = IndexOf(pos);
  while (ulIndex > 0 && Compare(pKey, cbKey, AtIndex(ulIndex - 1)) == 0) ulIndex--;
  IndexToPos(ulIndex, &pos);
  if (pPos) *pPos = pos;
  return TRUE;
}

BOOL CSort::FindLast(const void* pKey, ULONG cbKey, SORTPOS* pPos) {
  YM_GUARD("CSort::FindLast");
  SORTPOS pos;
  if (!Find(pKey, cbKey, &pos)) {
    if (pPos) *pPos = pos;
    return FALSE;
  }
  // The same walk forwards: from a hit at 5 in a run from 3 to 6 it stops at 6, or at the last
  // element of the array.
  ULONG ulIndex = IndexOf(pos);
  while (ulIndex + 1 < ulCount && Compare(pKey, cbKey, AtIndex(ulIndex + 1)) == 0) ulIndex++;
  IndexToPos(ulIndex, &pos);
  if (pPos) *pPos = pos;
  return TRUE;
}

// --------------------------------------------------------- insert and remove

void CSort::InsertAt(SORTPOS pos, const void* pElement, SORTPOS* pPosOut) {
  YM_GUARD("CSort::InsertAt");
  if (ulPages == 0) {
    CSortPage* pPage = NewPage();
    try {
      InsertPage(0, pPage);
    } catch (...) {
      DeletePage(pPage);
      throw;
    }
    ulValidPrefix = 1;
    pos.ulPage = 0;
    pos.ulElem = 0;
  }
  if (pos.ulPage >= ulPages) {
    pos.ulPage = ulPages - 1;
    pos.ulElem = ElementsOf(Page(pos.ulPage));
  }
  CSortPage* pPage = Page(pos.ulPage);
  ULONG ulElems = ElementsOf(pPage);
  if (pos.ulElem > ulElems) pos.ulElem = ulElems;

  // A full page splits first; a page of a single (huge) element does not.
  if (pPage->cbUsed >= cbPage && ulElems >= 2) {
    SplitPage(pos.ulPage);
    ULONG ulHalf = ulElems / 2;
    // A 4-byte element array splits a full page of 2048 into 1024 and 1024: position 1500 becomes
    // element 476 of the new page, while 1024 stays as the end of the old one.
    if (pos.ulElem > ulHalf) {
      pos.ulPage++;
      pos.ulElem -= ulHalf;
    }
    pPage = Page(pos.ulPage);
    ulElems = ElementsOf(pPage);
  }

  // SetSize may move the data, so the element address is taken after it. If it throws, no element
  // has been shifted or counted yet.
  pPage->SetSize(pPage->cbUsed + cbElement);
  PBYTE p = ElementOf(pPage, pos.ulElem);
  std::memmove(p + cbElement, p, static_cast<size_t>(ulElems - pos.ulElem) * cbElement);
  std::memcpy(p, pElement, cbElement);  // a single store for 4-byte elements
  ulCount++;
  // This page still starts at the same overall index; only the pages behind it shift by one.
  ulValidPrefix = Min(ulValidPrefix, pos.ulPage + 1);
  if (pPosOut) *pPosOut = pos;
}

ULONG CSort::Insert(const void* pKey, ULONG cbKey, const void* pElement, SORTPOS* pPos) {
  YM_GUARD("CSort::Insert");
  if (!pElement || cbElement == 0) return 0;
  SORTPOS pos;
  // Find fills pos in either case. With duplicates the new element goes in front of the equal one
  // that was hit, so equal elements need not keep their order of insertion. The key must agree
  // with the element's own bytes as Compare sees them, or later searches miss it.
  if (Find(pKey, cbKey, &pos) && !fDuplicates) {
    if (pPos) *pPos = pos;
    return 0;
  }
  InsertAt(pos, pElement, pPos);
  return 1;
}

void CSort::RemoveAt(SORTPOS pos) {
  YM_GUARD("CSort::RemoveAt");
  CSortPage* pPage = Page(pos.ulPage);
  ULONG ulElems = ElementsOf(pPage);
  PBYTE p = ElementOf(pPage, pos.ulElem);
  std::memmove(p, p + cbElement, static_cast<size_t>(ulElems - pos.ulElem - 1) * cbElement);
  pPage->SetSize(pPage->cbUsed - cbElement);
  ulCount--;
  if (ulElems > 1) {
    ulValidPrefix = Min(ulValidPrefix, pos.ulPage + 1);
    return;
  }
  // The page is empty: it leaves the directory.
  CSortPage** apPages = reinterpret_cast<CSortPage**>(pDirectory->pData);
  std::memmove(apPages + pos.ulPage, apPages + pos.ulPage + 1,
               (ulPages - pos.ulPage - 1) * sizeof(CSortPage*));
  ulPages--;
  DeletePage(pPage);
  if (ulPages == 0) {
    // Besides the pages, Clear also drops the directory and resets the page size.
    Clear();
    return;
  }
  pDirectory->SetSize(ulPages * static_cast<ULONG>(sizeof(CSortPage*)));
  ComputePageSize();
  // The page that moved into this slot has an outdated first index, so the prefix ends before it,
  // unlike the case above where the page stays.
  ulValidPrefix = Min(ulValidPrefix, pos.ulPage);
}

ULONG CSort::Remove(const void* pKey, ULONG cbKey) {
  YM_GUARD("CSort::Remove");
  SORTPOS pos;
  if (!Find(pKey, cbKey, &pos)) return 0;
  // Among duplicates this removes whichever equal element Find hit, not necessarily the first.
  RemoveAt(pos);
  return 1;
}

ULONG CSort::RemoveIndex(ULONG ulIndex) {
  YM_GUARD("CSort::RemoveIndex");
  SORTPOS pos;
  if (!IndexToPos(ulIndex, &pos)) return 0;
  RemoveAt(pos);
  return 1;
}

// -------------------------------------------------------------------- access

PVOID CSort::At(SORTPOS pos) const {
  YM_GUARD("CSort::At");
  if (pos.ulPage >= ulPages) return nullptr;
  CSortPage* pPage = Page(pos.ulPage);
  if (pos.ulElem >= ElementsOf(pPage)) return nullptr;
  // The address points straight into the page, so a later insert or removal can leave it pointing
  // at another element or at freed memory.
  return ElementOf(pPage, pos.ulElem);
}

PVOID CSort::AtIndex(ULONG ulIndex) {
  YM_GUARD("CSort::AtIndex");
  SORTPOS pos;
  if (!IndexToPos(ulIndex, &pos)) return nullptr;
  return At(pos);
}

ULONG CSort::Append(const void* pData, ULONG cb) {
  YM_GUARD("CSort::Append");
  if (!pData || cbElement == 0) return 0;
  ULONG ulElems = cb / cbElement;
  const BYTE* p = static_cast<const BYTE*>(pData);
  for (ULONG i = 0; i < ulElems; i++) {
    SORTPOS pos = {0, 0};
    // The end is looked up again for each element because InsertAt may have split the last page.
    // Each such split leaves a half-full page behind. If an allocation fails midway, the elements
    // appended so far remain.
    if (ulPages) {
      pos.ulPage = ulPages - 1;
      pos.ulElem = ElementsOf(Page(pos.ulPage));
    }
    InsertAt(pos, p + static_cast<size_t>(i) * cbElement, nullptr);
  }
  return ulElems;
}

void CSort::Copy(const CSort& other) {
  YM_GUARD("CSort::Copy");
  if (&other == this) return;
  Clear();
  cbElement = other.cbElement;
  fDuplicates = other.fDuplicates;
  // Elements arrive in the source's order without comparing, so both arrays need a Compare that
  // orders alike. The old contents are already gone if an allocation fails here.
  for (ULONG i = 0; i < other.ulPages; i++) {
    CSortPage* pPage = other.Page(i);
    Append(pPage->pData, pPage->cbUsed);
  }
}

void CSort::DoAllPages() {
  YM_GUARD("CSort::DoAllPages");
  for (ULONG i = 0; i < ulPages; i++) {
    CSortPage* pPage = Page(i);
    // PageProc receives the live data; changes it makes must keep the elements in order.
    PageProc(pPage->pData, pPage->cbUsed);
  }
}

ULONG CSort::DoUntil() {
  YM_GUARD("CSort::DoUntil");
  ULONG ulIndex = 0;
  for (ULONG i = 0; i < ulPages; i++) {
    CSortPage* pPage = Page(i);
    // The count is read once per page, so ElementProc must not insert or remove elements during
    // the walk.
    ULONG ulElems = ElementsOf(pPage);
    for (ULONG j = 0; j < ulElems; j++, ulIndex++)
      if (ElementProc(ElementOf(pPage, j), ulIndex) != 0) return ulIndex;
  }
  return ulCount;
}

void CSort::Clear() {
  YM_GUARD("CSort::Clear");
  // Pages go first because Page reads their pointers from the directory.
  for (ULONG i = 0; i < ulPages; i++) DeletePage(Page(i));
  if (pDirectory) {
    pDirectory->~CSortBlock();
    Free(pDirectory);
    pDirectory = nullptr;
  }
  ulPages = 0;
  ulCount = 0;
  cbPage = KSortPageSize;
  ulValidPrefix = 1;
}
