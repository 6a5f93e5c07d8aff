#include "HeardLog.h"

#include "Trap.h"

CHeardLog::CHeardLog(ULONG ulEntries) : entries_(ulEntries ? ulEntries : 1) {}

void CHeardLog::Restart(ULONGLONG ullStart) {
  ulNext_ = cLogged_ = 0;
  ullBytes_ = ullStart;
}

// No guard: runs for every buffer, under ReadHandler's.
void CHeardLog::Add(ULONG cb, _qword qwFrom, _qword qwTo) {
  entries_[ulNext_] = Entry{ullBytes_, cb, qwFrom, qwTo};
  ulNext_ = (ulNext_ + 1) % entries_.size();
  if (cLogged_ < entries_.size()) ++cLogged_;
  ullBytes_ += cb;
}

bool CHeardLog::FilePos(ULONG ulHeardFrames, ULONG ulAlign, _qword* pqwPos) const {
  YM_GUARD("CHeardLog::FilePos");
  if (!cLogged_ || !ulAlign) return false;
  // The heard frame count is the logged one or a little below it, mod 2^32.
  const ULONGLONG ullLogged = ullBytes_ / ulAlign;
  const ULONG ulBehind = static_cast<ULONG>(ullLogged) - ulHeardFrames;
  const ULONGLONG ullHeard = (ulBehind > ullLogged ? 0 : ullLogged - ulBehind) * ulAlign;
  for (ULONG i = 1; i <= cLogged_; ++i) {
    const Entry& e = entries_[(ulNext_ + entries_.size() - i) % entries_.size()];
    if (e.ullStart > ullHeard && i < cLogged_) continue;
    if (ullHeard >= e.ullStart + e.cb) {
      *pqwPos = e.qwTo;  // all of it heard (the newest buffer, or one the log no longer holds)
      return true;
    }
    const ULONGLONG ullInto = ullHeard > e.ullStart ? ullHeard - e.ullStart : 0;
    const ULONGLONG ullFrom = e.qwFrom.Ull(), ullTo = e.qwTo.Ull();
    const ULONGLONG ullSpan = ullTo >= ullFrom ? ullTo - ullFrom : ullFrom - ullTo;
    ULONGLONG ullMoved = e.cb ? ullSpan * ullInto / e.cb : 0;
    ullMoved -= ullMoved % ulAlign;
    *pqwPos = _qword::FromUll(ullTo >= ullFrom ? ullFrom + ullMoved : ullFrom - ullMoved);
    return true;
  }
  return false;
}
