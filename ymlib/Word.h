// CWord: a list of variable-length keys (words) in one text buffer, either
// sorted and searched by binary search, or kept in order of addition
// (append mode). Each word stores its key and, behind it, a number of extra
// bytes taken from the key's source (the terminating zero of a name, say).
//
// The list's memory is released as a cleanup of the thread that cleared it
// last (also at construction) when that thread is ended from outside. Not
// locked: one thread at a time.
#pragma once

#include "Mem.h"
#include "os2cp.h"

// One word: where its bytes start in the text buffer, the extra bytes stored
// behind the key, and the key length.
struct WORDITEM {
  ULONG ulOffset;
  USHORT usExtra;
  USHORT usKey;
};

class CWord {
 public:
  // A failed Add (key or extra length above 65535, null key).
  enum : ULONG { KWordError = 0xFFFFFFFF, KWordNoLimit = 0xFFFFFFFF };

  // ulFixedKey non-zero: keys of equal length compare byte by byte, without
  // the length rule; with 4, keys of 4 bytes compare as signed 32-bit
  // integers. Other pairs compare bytes over the shorter length and the
  // compare limit, then the shorter key first.
  explicit CWord(ULONG ulFixedKey = 0, BOOL fAppend = FALSE);
  ~CWord();
  CWord(const CWord&) = delete;
  CWord& operator=(const CWord&) = delete;

  // Inserts a word where its key belongs (append mode: at the end) and
  // returns its position; KWordError when refused. Stores cbKey + cbExtra
  // bytes from pKey. An equal key already present does not stop the insert.
  ULONG Add(const void* pKey, ULONG cbKey, ULONG cbExtra = 0);
  // Sorted lists: whether a word with an equal key exists; sets the last
  // insertion position (the equal word's, or where the key belongs). In
  // append mode: FALSE, the position is the count.
  BOOL Find(const void* pKey, ULONG cbKey);
  ULONG GetLastPos() const { return ulLastPos; }

  // The stored bytes of the word at a position; null beyond the count.
  PVOID GetWord(ULONG ulPos) const;
  ULONG GetKeyLength(ULONG ulPos) const;    // 0 beyond the count
  ULONG GetExtraLength(ULONG ulPos) const;  // 0 beyond the count
  ULONG GetCount() const { return ulCount; }

  // Removes the word at a position; FALSE beyond the count. The text buffer
  // is compacted once the removed bytes exceed the bytes in it.
  BOOL Remove(ULONG ulPos);
  // Releases every word; registers the release with the calling thread.
  void Clear();
  // Words then stay in order of addition (the list should be empty or
  // already in that order).
  void SetAppendMode(BOOL fOn) { fAppend = fOn ? 1 : 0; }
  BOOL GetAppendMode() const { return fAppend; }
  // The most bytes compared (KWordNoLimit after Clear).
  void SetCompareLimit(ULONG ulLimit) { ulCompareLimit = ulLimit; }
  // Replaces the contents by a copy of another list (its modes included).
  void Copy(const CWord& other);

  ULONG GetDeletedBytes() const { return cbDeleted; }
  ULONG GetTextBytes() const { return memText.Length(); }

 private:
  LONG Compare(const void* pKey, ULONG cbKey, ULONG ulPos) const;
  void ReleaseMemory();
  void Compact();
  static void Release(ULONG fTerminating, ULONG_PTR ulData, ULONG_PTR ulValue);

  // The fields, in this order.
  WORDITEM* pItems;      // grown through YmMalloc
  CMem memText;          // the stored bytes of all words
  ULONG ulCount;
  ULONG ulCompareLimit;
  ULONG cbDeleted;       // bytes of removed words still in memText
  ULONG ulFixedKey;
  ULONG fAppend;
  ULONG ulLastPos;
  ULONG fRegistered;     // the release is registered with a thread
};
