// CSort: a sorted array of fixed-size elements, kept in pages so that an
// insert into a large array moves little memory. The order is given by
// Compare, which a derived class may replace (together with the allocator
// and the two per-page / per-element procedures).
//
// Pages start at 8192 bytes; a page whose used bytes reach the page size is
// split in halves before the next insert into it. The page size is
// (page count / 128) * 8192, at least 8192, recomputed at every split and at
// every removal of a page. A position is {page, element within the page}.
//
// Allocation failures raise an exception of type unsigned long, value 0.
// A derived class that replaces Alloc and Free calls Clear() in its own
// destructor, since the base destructor can only reach the base operations.
// Not locked: one thread at a time.
#pragma once

#include "os2cp.h"

struct SORTPOS {
  ULONG ulPage;
  ULONG ulElem;
};

class CSort;

// A block of bytes owned by a CSort and allocated through its Alloc/Free:
// asking for n bytes reserves n + 16 rounded up to whole 4096-byte steps, and
// moves the data only when that reservation is too small or more than 4096
// bytes smaller than the current one.
class CSortBlock {
 public:
  explicit CSortBlock(CSort* pOwner) : cbUsed(0), cbReserved(0), pOwner(pOwner), pData(nullptr) {}
  ~CSortBlock() { Release(); }
  CSortBlock(const CSortBlock&) = delete;
  CSortBlock& operator=(const CSortBlock&) = delete;

  // Sets the used bytes to cb (contents kept up to the smaller size).
  void SetSize(ULONG cb);
  // Releases the data; used and reserved become 0.
  void Release();
  // The reservation for cb bytes.
  static ULONG Reservation(ULONG cb);

  ULONG cbUsed;
  ULONG cbReserved;
  CSort* pOwner;
  PBYTE pData;
};

// A page: a block with the overall index of its first element.
class CSortPage : public CSortBlock {
 public:
  explicit CSortPage(CSort* pOwner) : CSortBlock(pOwner), ulFirst(0) {}
  ULONG ulFirst;
};

class CSort {
 public:
  enum : ULONG { KSortPageSize = 8192 };

  CSort(ULONG cbElement, BOOL fDuplicates);
  virtual ~CSort();
  CSort(const CSort&) = delete;
  CSort& operator=(const CSort&) = delete;

  // Looks a key up. Returns TRUE with the position of an equal element, or
  // FALSE with the position where the key belongs (with no elements {0, 0}).
  BOOL Find(const void* pKey, ULONG cbKey, SORTPOS* pPos);
  // The first / the last of the elements equal to the key (for lists with
  // duplicates); FALSE with the insertion position when there is none.
  BOOL FindFirst(const void* pKey, ULONG cbKey, SORTPOS* pPos);
  BOOL FindLast(const void* pKey, ULONG cbKey, SORTPOS* pPos);

  // Inserts a copy of the element (element size bytes) where the key
  // belongs. Returns 0 (nothing changed) when the key is present and
  // duplicates are not allowed, or for a null element; 1 when inserted.
  // pPos, if given, receives the element's position.
  ULONG Insert(const void* pKey, ULONG cbKey, const void* pElement, SORTPOS* pPos = nullptr);

  // Removes one element equal to the key; 1 when one was removed, else 0.
  ULONG Remove(const void* pKey, ULONG cbKey);
  // Removes the element at an overall index; 1 when removed, else 0.
  ULONG RemoveIndex(ULONG ulIndex);

  // Address of the element at a position; null while there are no pages or
  // for a position outside the array.
  PVOID At(SORTPOS pos) const;
  // Address of the element at an overall index, null beyond the count.
  PVOID AtIndex(ULONG ulIndex);
  // Overall index of a position (the element count for a position past the
  // end of the last page).
  ULONG IndexOf(SORTPOS pos);

  // Appends cb bytes of elements at the end, in the order given, without
  // comparing (the caller keeps the order). cb is cut to whole elements;
  // returns the number of elements appended.
  ULONG Append(const void* pData, ULONG cb);
  // Replaces the contents by a copy of another array's elements (element
  // size and duplicates flag included).
  void Copy(const CSort& other);

  // Calls PageProc for every page in order with its data and used bytes.
  void DoAllPages();
  // Calls ElementProc for the elements in order until it answers non-zero;
  // returns the index of that element, or the element count.
  ULONG DoUntil();

  // Releases every page, then the directory.
  void Clear();

  ULONG GetCount() const { return ulCount; }
  ULONG GetElementSize() const { return cbElement; }
  ULONG GetPageCount() const { return ulPages; }
  ULONG GetPageSize() const { return cbPage; }
  // Elements on one page (0 for a page that does not exist).
  ULONG GetPageElements(ULONG ulPage) const;
  BOOL AllowsDuplicates() const { return fDuplicates; }

 protected:
  friend class CSortBlock;
  // The operation table. Base: the language runtime's heap, and a byte
  // comparison over the element size (over cbKey when the key is shorter)
  // answering -1, 0 or 1.
  virtual PVOID Alloc(ULONG cb);
  virtual void Free(PVOID pv);
  virtual LONG Compare(const void* pKey, ULONG cbKey, const void* pElement);
  virtual void PageProc(PVOID pData, ULONG cbUsed);
  virtual ULONG ElementProc(PVOID pElement, ULONG ulIndex);

  // Inserts the element at a position (no compare); splits a full page.
  void InsertAt(SORTPOS pos, const void* pElement, SORTPOS* pPosOut);
  // Removes the element at a valid position; drops a page that empties.
  void RemoveAt(SORTPOS pos);

 private:
  CSortPage* Page(ULONG ulPage) const;
  PBYTE ElementOf(const CSortPage* pPage, ULONG ulElem) const {
    return pPage->pData + static_cast<size_t>(ulElem) * cbElement;
  }
  ULONG ElementsOf(const CSortPage* pPage) const { return pPage->cbUsed / cbElement; }
  BOOL FindInPage(ULONG ulPage, const void* pKey, ULONG cbKey, SORTPOS* pPos);
  CSortPage* NewPage();
  void DeletePage(CSortPage* pPage);
  void InsertPage(ULONG ulAt, CSortPage* pPage);
  void SplitPage(ULONG ulPage);
  void ComputePageSize();
  void UpdateFirstIndexes();
  BOOL IndexToPos(ULONG ulIndex, SORTPOS* pPos);

  CSortBlock* pDirectory;  // data: array of CSortPage pointers
  ULONG cbPage;
  ULONG ulPages;
  ULONG ulCount;
  ULONG cbElement;
  BOOL fDuplicates;
  ULONG ulValidPrefix;  // leading pages whose ulFirst is right
};

#include "FindBinInList.h"
