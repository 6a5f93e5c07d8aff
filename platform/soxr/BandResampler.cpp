// libsoxr, found with dlopen on first use: the entry points this resampler
// calls, resolved once for the process.
#include "BandResampler.h"

#include <dlfcn.h>
#include <soxr.h>

#include <mutex>



namespace {

// Streams float frames through a soxr handle, using function pointers that are looked up once and
// shared by every resampler. A non-null pState means that Open succeeded, so the other methods
// test only pState before they call through this table.
struct CLibrary {
  decltype(&::soxr_create) pfnCreate = nullptr;
  decltype(&::soxr_process) pfnProcess = nullptr;
  decltype(&::soxr_set_io_ratio) pfnSetIoRatio = nullptr;
  decltype(&::soxr_delay) pfnDelay = nullptr;
  decltype(&::soxr_delete) pfnDelete = nullptr;
  decltype(&::soxr_quality_spec) pfnQualitySpec = nullptr;
  decltype(&::soxr_io_spec) pfnIoSpec = nullptr;
  const char* pszError = "";
  bool fLoaded = false;
};

template <class F>
bool Resolve(void* hLib, const char* pszName, F* ppfn) {
  *ppfn = reinterpret_cast<F>(dlsym(hLib, pszName));
  return *ppfn != nullptr;
}

// The first caller does the load and concurrent callers wait in call_once. A failed load is not
// tried again, and the library is never closed, so the pointers stay valid until the process ends.
const CLibrary& Library() {
  static CLibrary lib;
  static std::once_flag once;
  std::call_once(once, [] {
    void* hLib = dlopen("libsoxr.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!hLib) {
      lib.pszError = "libsoxr.so.0 cannot be loaded (Debian package libsoxr0)";
      return;
    }
    // The chain stops at the first missing symbol and leaves the later pointers null, so nothing
    // may be called through the table unless fLoaded is true.
    lib.fLoaded = Resolve(hLib, "soxr_create", &lib.pfnCreate) &&
                  Resolve(hLib, "soxr_process", &lib.pfnProcess) &&
                  Resolve(hLib, "soxr_set_io_ratio", &lib.pfnSetIoRatio) &&
                  Resolve(hLib, "soxr_delay", &lib.pfnDelay) &&
                  Resolve(hLib, "soxr_delete", &lib.pfnDelete) &&
                  Resolve(hLib, "soxr_quality_spec", &lib.pfnQualitySpec) &&
                  Resolve(hLib, "soxr_io_spec", &lib.pfnIoSpec);
    if (!lib.fLoaded) lib.pszError = "libsoxr.so.0 lacks an entry point this program calls";
  });
  return lib;
}

double Clamped(double dRatio) {
  // The negated test also catches NaN, which fails every comparison: NaN and 0 both give 0.001,
  // while 250 gives 100.
  if (!(dRatio >= CBandResampler::MIN_RATIO)) return CBandResampler::MIN_RATIO;
  return dRatio > CBandResampler::MAX_RATIO ? CBandResampler::MAX_RATIO : dRatio;
}

soxr_t Handle(void* p) { return static_cast<soxr_t>(p); }

}  // namespace

CBandResampler::~CBandResampler() { Close(); }

bool CBandResampler::Open(unsigned cChannels, double dRatio) {
  // Closing first drops the old stream and its history, so a failed Open leaves the object closed.
  Close();
  const CLibrary& lib = Library();
  if (!lib.fLoaded || cChannels == 0) return false;
  // The variable-rate engine at 20-bit precision: its input-to-output rate
  // ratio may change anywhere up to the ratio it was made for.
  soxr_quality_spec_t q = lib.pfnQualitySpec(SOXR_HQ, SOXR_VR);
  soxr_io_spec_t io = lib.pfnIoSpec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  soxr_error_t err = nullptr;
  soxr_t h = lib.pfnCreate(MAX_RATIO, 1.0, cChannels, &err, &io, &q, nullptr);
  if (!h || err) {
    if (h) lib.pfnDelete(h);
    return false;
  }
  pState = h;
  cCh = cChannels;
  // The handle was created at MAX_RATIO, so the wanted ratio is set before any frame passes,
  // without a glide. SetRatio does nothing while pState is null, hence the assignment above comes
  // first.
  SetRatio(dRatio, 0);
  return true;
}

void CBandResampler::Close() {
  if (!pState) return;
  Library().pfnDelete(Handle(pState));
  pState = nullptr;
  cCh = 0;
}

void CBandResampler::SetRatio(double dRatio, size_t cSlewFrames) {
  if (pState) Library().pfnSetIoRatio(Handle(pState), Clamped(dRatio), cSlewFrames);
}

void CBandResampler::Process(const float* pIn, size_t cIn, size_t* pcUsed, float* pOut,
                             size_t cOut, size_t* pcMade) {
  *pcUsed = 0;
  *pcMade = 0;
  if (!pState) return;
  // No null input: that would end the stream for good.
  static const float fZero = 0.0f;
  // With cIn 0 nothing is read from fZero, and the call only collects output that is still due.
  Library().pfnProcess(Handle(pState), cIn ? pIn : &fZero, cIn, pcUsed, pOut, cOut, pcMade);
}

double CBandResampler::Delay() const { return pState ? Library().pfnDelay(Handle(pState)) : 0.0; }

// Asking before any Open performs the load itself.
const char* CBandResampler::LoadError() { return Library().pszError; }


