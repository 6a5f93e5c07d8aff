#include "AlsaBackend.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "AlsaPlug.h"
#include "ChannelMap.h"

namespace mmpm {

// ---------------------------------------------------------------- messages
namespace {
// Counts nested captures on this thread. Open, for example, holds one while Close opens another,
// and only the outermost clears the text, so inner captures add to the same message.
thread_local int t_captureDepth = 0;
thread_local char t_captured[512];

void ErrorHandler(const char*, int, const char*, int err, const char* fmt, ...) {
  if (t_captureDepth == 0) return;  // ALSA's chatter on other threads is dropped
  size_t used = std::strlen(t_captured);
  // Leaves room for the separator and a little text: at length 507 the separator brings it to 509,
  // and vsnprintf still has 3 bytes, terminator included. Longer messages are cut off, never
  // written past the buffer.
  if (used >= sizeof t_captured - 4) return;
  if (used > 0) {
    std::strcat(t_captured, "; ");
    used += 2;
  }
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(t_captured + used, sizeof t_captured - used, fmt, args);
  va_end(args);
  for (char* p = t_captured + used; *p; ++p) {
    if (*p == '\n' || *p == '\r') *p = ' ';  // one line per message
  }
  // Removes the blanks that trailing line breaks have just become, so that a following message
  // joins directly with its separator.
  for (size_t n = std::strlen(t_captured); n > 0 && t_captured[n - 1] == ' ';) t_captured[--n] = '\0';
  (void)err;
}

void InstallHandler() {
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(ErrorHandler); });
}

// Capture through the file plugin: the bytes read first in a transfer (see Open).
constexpr ULONG kLeadBytes = 2048;
// Playing through a sound server: a period of at least a sixth of a second,
// at least three periods to the buffer (see Configure).
constexpr snd_pcm_uframes_t kServerPeriodsPerSecond = 6;
constexpr unsigned kServerPeriods = 3;

snd_pcm_format_t AlsaFormat(SampleKind kind) {
  switch (kind) {
    case SampleKind::U8: return SND_PCM_FORMAT_U8;
    case SampleKind::MuLaw: return SND_PCM_FORMAT_MU_LAW;
    case SampleKind::ALaw: return SND_PCM_FORMAT_A_LAW;
    case SampleKind::S24_3: return SND_PCM_FORMAT_S24_3LE;
    case SampleKind::S32: return SND_PCM_FORMAT_S32_LE;
    case SampleKind::F32: return SND_PCM_FORMAT_FLOAT_LE;
    case SampleKind::F64: return SND_PCM_FORMAT_FLOAT64_LE;
    case SampleKind::S16: break;
  }
  return SND_PCM_FORMAT_S16_LE;
}
}  // namespace

AlsaErrorCapture::AlsaErrorCapture() {
  InstallHandler();
  if (t_captureDepth++ == 0) t_captured[0] = '\0';
}
AlsaErrorCapture::~AlsaErrorCapture() { --t_captureDepth; }
std::string AlsaErrorCapture::Text() const { return t_captured; }

// ------------------------------------------------------------------ device
AlsaBackend::AlsaBackend(std::string name) : name_(std::move(name)) {
  // Non-blocking, so that reading it with no interrupt pending returns at once. It belongs to the
  // object rather than to the open PCM: Close leaves it alone and a reopened device uses the same
  // descriptor.
  wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

AlsaBackend::~AlsaBackend() {
  Close();
  if (wakeFd_ >= 0) close(wakeFd_);
}

std::string AlsaBackend::Describe(const char* what, int err) const {
  std::string s = "ALSA device \"" + name_ + "\" (" + (play_ ? "playback" : "capture") +
                  "): " + what + ": " + snd_strerror(err);
  if (t_captureDepth > 0 && t_captured[0]) s += std::string(" [") + t_captured + "]";
  return s;
}

// Narrows hw from the device's full configuration space, one property at a time. Each call runs
// only if the one before succeeded, so step still names the failing one when the chain stops.
bool AlsaBackend::SetFormat(snd_pcm_hw_params_t* hw, std::string* pWhy) {
  const char* step = "no hardware configuration";
  int rc;
  if ((rc = snd_pcm_hw_params_any(pcm_, hw)) >= 0) {
    step = "interleaved access not supported";
    if ((rc = snd_pcm_hw_params_set_access(pcm_, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) >= 0) {
      step = "sample format not supported";
      if ((rc = snd_pcm_hw_params_set_format(pcm_, hw, AlsaFormat(format_.kind))) >= 0) {
        step = "number of channels not supported";
        if ((rc = snd_pcm_hw_params_set_channels(pcm_, hw, format_.channels)) >= 0) {
          // Direction 0 demands exactly this rate; a device that could only come near it is
          // refused rather than played at the wrong speed.
          step = "sample rate not supported (a \"plug\" device converts)";
          rc = snd_pcm_hw_params_set_rate(pcm_, hw, format_.rate, 0);
        }
      }
    }
  }
  if (rc >= 0) return true;
  char what[160];
  std::snprintf(what, sizeof what, "%s (%s, %lu channels, %lu Hz)", step, format_.KindName(),
                static_cast<unsigned long>(format_.channels), static_cast<unsigned long>(format_.rate));
  *pWhy = Describe(what, rc);
  return false;
}

bool AlsaBackend::Open(const AudioFormat& format, bool fPlay, std::string* pWhy) {
  AlsaErrorCapture capture;
  format_ = format;
  play_ = fPlay;
  lastError_.clear();
  TakeInterrupt();
  int rc = snd_pcm_open(&pcm_, name_.c_str(), fPlay ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE,
                        SND_PCM_NONBLOCK);
  if (rc < 0) {
    pcm_ = nullptr;
    *pWhy = Describe("cannot open", rc);
    return false;
  }
  if (snd_pcm_hw_params_malloc(&hw_) < 0 || !SetFormat(hw_, pWhy)) {
    if (pWhy->empty()) *pWhy = Describe("out of memory", -ENOMEM);
    // A device that takes no configuration in the format (a sound server's
    // plug-in that captures no G.711, a card without 24 bits) goes through
    // the plug layer, which converts; one that is a plug device already
    // has said all it can.
    const std::string plug = snd_pcm_type(pcm_) != SND_PCM_TYPE_PLUG && RefusesFormat(pcm_, AlsaFormat(format.kind))
                                 ? PlugNameFor(name_) : std::string();
    Close();
    if (!plug.empty()) return OpenThroughPlug(plug, format, pWhy);
    return false;
  }
  snd_pcm_info_t* info;
  snd_pcm_info_alloca(&info);
  if (snd_pcm_info(pcm_, info) == 0) card_ = snd_pcm_info_get_card(info);
  // ALSA's file plugin reads its input file into a buffer that malloc puts
  // 16 bytes past a page boundary, at the file position of the frames asked
  // for. Transfers of whole pages would keep that position on a page
  // boundary, and the kernel's copy into a destination 1-16 bytes ahead of
  // its source modulo 4096 runs about four times slower. Each transfer
  // therefore asks for half a page first: the rest, nearly all of it, is
  // read from half a page into a page.
  leadFrames_ = 0;
  if (!fPlay && snd_pcm_type(pcm_) == SND_PCM_TYPE_FILE)
    leadFrames_ = kLeadBytes / format_.FrameBytes() > 0 ? kLeadBytes / format_.FrameBytes() : 1;
  return true;
}

bool AlsaBackend::OpenThroughPlug(const std::string& plug, const AudioFormat& format, std::string* pWhy) {
  const std::string original = name_;
  name_ = plug;
  std::string why;
  if (!Open(format, play_, &why)) {
    name_ = original;
    return false;  // the device's own refusal in *pWhy says more
  }
  std::fprintf(stderr, "ALSA device \"%s\" does not take %s: ALSA's plug layer converts it\n",
               original.c_str(), format.KindName());
  pWhy->clear();
  return true;
}

bool AlsaBackend::SetSizes(snd_pcm_uframes_t period, unsigned periods, std::string* pWhy) {
  if (!SetFormat(hw_, pWhy)) return false;
  int dir = 0;
  int rc = snd_pcm_hw_params_set_period_size_near(pcm_, hw_, &period, &dir);
  if (rc >= 0) rc = snd_pcm_hw_params_set_periods_near(pcm_, hw_, &periods, &dir);
  if (rc >= 0) rc = snd_pcm_hw_params(pcm_, hw_);
  if (rc < 0) {
    *pWhy = Describe("buffer set-up failed", rc);
    return false;
  }
  return true;
}

bool AlsaBackend::Configure(ULONG ulPeriodBytes, ULONG ulPeriods, std::string* pWhy) {
  AlsaErrorCapture capture;
  if (snd_pcm_state(pcm_) > SND_PCM_STATE_PREPARED) snd_pcm_drop(pcm_);
  snd_pcm_uframes_t period = ulPeriodBytes / format_.FrameBytes();
  if (period == 0) period = 1;
  unsigned periods = ulPeriods < 2 ? 2 : (ulPeriods > 16 ? 16 : ulPeriods);
  // An external plug-in (a sound server's: PulseAudio, PipeWire) that plays
  // gets a buffer of about half a second, as aplay asks for, in periods of
  // whole mixer buffers and at least a sixth of a second, three or more to
  // the buffer (more where the mixer's buffers hold more). The server and
  // its plug-in's thread wake once per period, no more often than for
  // aplay's quarter-buffer periods; the mixer still moves one buffer per
  // transfer, several one after the other when a period's room comes. A
  // plug-in that cannot pause keeps one period per buffer: its pause lets
  // the device run dry, and that would take half a second.
  const snd_pcm_type_t type = snd_pcm_type(pcm_);
  const bool server = type == SND_PCM_TYPE_IOPLUG || type == SND_PCM_TYPE_EXTPLUG;
  bool serverSizes = false;
  if (server && play_) {
    const snd_pcm_uframes_t least = format_.rate / kServerPeriodsPerSecond;
    const snd_pcm_uframes_t serverPeriod = (least + period - 1) / period * period;
    const snd_pcm_uframes_t wanted = period * periods;
    unsigned serverPeriods = static_cast<unsigned>((wanted + serverPeriod - 1) / serverPeriod);
    if (serverPeriods < kServerPeriods) serverPeriods = kServerPeriods;
    std::string why;
    serverSizes = SetSizes(serverPeriod, serverPeriods, &why) && snd_pcm_hw_params_can_pause(hw_) != 0;
  }
  if (!serverSizes && !SetSizes(period, periods, pWhy)) return false;
  // The file's speakers: as the device's channel map where it takes one,
  // else by putting the samples in the device's order.
  reorder_ = play_ && !ApplyChannelMap(pcm_, format_.channelMask, format_.channels) &&
             DeviceChannelOrder(pcm_, format_.channelMask, format_.channels, from_);
  if (reorder_) reordered_.assign(static_cast<size_t>(kReorderFrames) * format_.FrameBytes(), 0);
  canPause_ = snd_pcm_hw_params_can_pause(hw_) != 0;
  // An external plug-in (a sound server's) counts its room from the
  // server's estimate; such a stream that has not started yet stalled when
  // given several buffers at once. It gets one buffer per transfer.
  batches_ = !server;
  snd_pcm_uframes_t buffer = 0;
  int dir = 0;
  snd_pcm_hw_params_get_buffer_size(hw_, &buffer);
  snd_pcm_hw_params_get_period_size(hw_, &period, &dir);
  periodFrames_ = period;
  bufferFrames_ = buffer;
  snd_pcm_sw_params_t* sw;
  snd_pcm_sw_params_alloca(&sw);
  int rc = snd_pcm_sw_params_current(pcm_, sw);
  if (rc >= 0) rc = snd_pcm_sw_params_set_avail_min(pcm_, sw, period);
  if (rc >= 0) rc = snd_pcm_sw_params_set_start_threshold(pcm_, sw, play_ ? buffer : 1);
  if (rc >= 0) rc = snd_pcm_sw_params(pcm_, sw);
  if (rc < 0) {
    *pWhy = Describe("software set-up failed", rc);
    return false;
  }
  return true;
}

IoResult AlsaBackend::NotOpen() {
  if (lastError_.empty()) lastError_ = Describe("the device is not open", -EBADFD);
  return IoResult::Failed;
}

// snd_pcm_recover handles interruption, underrun or overrun, and suspend, leaving the stream
// prepared; other codes come back as errors and end the transfer.
bool AlsaBackend::Recover(int err, const char* what) {
  AlsaErrorCapture capture;
  if (snd_pcm_recover(pcm_, err, 1) >= 0) return true;
  lastError_ = Describe(what, err);
  return false;
}

IoResult AlsaBackend::Write(const uint8_t* pData, ULONG cb) {
  if (!pcm_) return NotOpen();
  IoResult result = IoResult::Ok;
  ULONG fb = format_.FrameBytes();
  uint8_t tail[16 * 32];  // a partial last frame, completed with silence
  ULONG whole = cb / fb * fb;
  lastWriteFrames_ = (cb + fb - 1) / fb;
  if (whole < cb) {
    std::memset(tail, format_.SilenceByte(), fb);
    std::memcpy(tail, pData + whole, cb - whole);
  }
  for (int part = 0; part < 2; ++part) {
    const uint8_t* p = part == 0 ? pData : tail;
    snd_pcm_uframes_t left = part == 0 ? whole / fb : (whole < cb ? 1 : 0);
    while (left > 0) {
      snd_pcm_uframes_t n = left;
      const uint8_t* from = p;
      if (reorder_) {
        n = left < kReorderFrames ? left : kReorderFrames;
        Reorder(p, n);
        from = reordered_.data();
      }
      IoResult r = WriteFrames(from, n);
      if (r == IoResult::Interrupted || r == IoResult::Failed) return r;
      if (r == IoResult::Xrun) result = r;
      p += n * fb;
      left -= n;
    }
  }
  return result;
}

void AlsaBackend::Reorder(const uint8_t* pFrames, snd_pcm_uframes_t frames) {
  const ULONG bs = format_.BytesPerSample();
  const ULONG channels = format_.channels;
  uint8_t* out = reordered_.data();
  for (snd_pcm_uframes_t f = 0; f < frames; ++f, pFrames += bs * channels) {
    for (ULONG d = 0; d < channels; ++d, out += bs) std::memcpy(out, pFrames + from_[d] * bs, bs);
  }
}

IoResult AlsaBackend::WriteFrames(const uint8_t* p, snd_pcm_uframes_t left) {
  IoResult result = IoResult::Ok;
  const ULONG fb = format_.FrameBytes();
  int failures = 0;
  while (left > 0) {
    snd_pcm_sframes_t n = snd_pcm_writei(pcm_, p, left);
    if (n >= 0) {
      p += n * fb;
      left -= n;
      continue;
    }
    if (n == -EINTR) continue;
    if (n == -EAGAIN) {
      Wake w = WaitReady();
      if (w == Wake::Interrupted) return IoResult::Interrupted;
      if (w == Wake::Failed) return IoResult::Failed;
      continue;
    }
    if (n == -EPIPE) result = IoResult::Xrun;
    if (++failures > 3 || !Recover(static_cast<int>(n), "write failed")) {
      if (lastError_.empty()) lastError_ = Describe("write failed", static_cast<int>(n));
      return IoResult::Failed;
    }
  }
  return result;
}

// An overrun stops the stream at its trigger time, so the time since then approximates what was
// missed: 0.02 s at 44100 Hz gives 882 frames. Negative, zero or over-an-hour spans count as
// unusable timestamps and give 0.
ULONG AlsaBackend::EstimateLostFrames() {
  snd_pcm_status_t* status;
  snd_pcm_status_alloca(&status);
  if (snd_pcm_status(pcm_, status) < 0) return 0;
  snd_htimestamp_t now, trigger;
  snd_pcm_status_get_htstamp(status, &now);
  snd_pcm_status_get_trigger_htstamp(status, &trigger);
  double seconds = (now.tv_sec - trigger.tv_sec) + (now.tv_nsec - trigger.tv_nsec) / 1e9;
  if (seconds <= 0 || seconds > 3600) return 0;
  return static_cast<ULONG>(seconds * format_.rate);
}

IoResult AlsaBackend::Read(uint8_t* pData, ULONG cb, ULONG* pcbGot, ULONG* pulLost) {
  *pcbGot = 0;
  *pulLost = 0;
  caughtUp_ = false;
  if (!pcm_) return NotOpen();
  IoResult result = IoResult::Ok;
  ULONG fb = format_.FrameBytes();
  if (snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED) snd_pcm_start(pcm_);
  snd_pcm_uframes_t left = cb / fb;
  uint8_t* p = pData;
  int failures = 0;
  snd_pcm_uframes_t lead = leadFrames_ > 0 && leadFrames_ <= left / 2 ? leadFrames_ : 0;
  while (left > 0) {
    snd_pcm_sframes_t n = snd_pcm_readi(pcm_, p, lead > 0 ? lead : left);
    if (n >= 0) {
      if (n > 0) lead = 0;
      p += n * fb;
      left -= n;
      continue;
    }
    if (n == -EINTR) continue;
    if (n == -EAGAIN) {
      caughtUp_ = true;
      Wake w = WaitReady();
      *pcbGot = static_cast<ULONG>(p - pData);
      if (w == Wake::Interrupted) return IoResult::Interrupted;
      if (w == Wake::Failed) return IoResult::Failed;
      continue;
    }
    if (n == -EPIPE) {
      result = IoResult::Xrun;
      *pulLost += EstimateLostFrames();
    }
    if (++failures > 3 || !Recover(static_cast<int>(n), "read failed")) {
      if (lastError_.empty()) lastError_ = Describe("read failed", static_cast<int>(n));
      *pcbGot = static_cast<ULONG>(p - pData);
      return IoResult::Failed;
    }
    if (snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED) snd_pcm_start(pcm_);
  }
  *pcbGot = static_cast<ULONG>(p - pData);
  return result;
}

// Tells how many bytes can be moved without waiting. 0 also stands for no device, a device that
// takes one buffer per transfer, or an error.
ULONG AlsaBackend::Room() {
  if (!pcm_ || !batches_) return 0;
  snd_pcm_sframes_t n = snd_pcm_avail_update(pcm_);  // an error state: 0, the transfer reports it
  if (n <= 0) return 0;
  // Multiplied in 64 bits and capped, so a huge frame count cannot wrap round to a small answer.
  uint64_t cb = static_cast<uint64_t>(n) * format_.FrameBytes();
  return cb > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<ULONG>(cb);
}

ULONG AlsaBackend::Delay() {
  if (!pcm_ || !play_ || softPaused_) return 0;
  snd_pcm_sframes_t n = 0;
  if (snd_pcm_delay(pcm_, &n) != 0 || n <= 0) return 0;
  uint64_t cb = static_cast<uint64_t>(n) * format_.FrameBytes();
  return cb > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<ULONG>(cb);
}

bool AlsaBackend::HeardAt(std::chrono::steady_clock::time_point* pWhen) const {
  if (!pcm_ || !play_ || hwPaused_ || softPaused_ || snd_pcm_state(pcm_) != SND_PCM_STATE_RUNNING) return false;
  snd_pcm_sframes_t delay = 0;
  if (snd_pcm_delay(pcm_, &delay) != 0) return false;
  const snd_pcm_sframes_t before = delay - static_cast<snd_pcm_sframes_t>(lastWriteFrames_);
  *pWhen = std::chrono::steady_clock::now() +
           std::chrono::nanoseconds(before * 1000000000ll / static_cast<long long>(format_.rate ? format_.rate : 1));
  return true;
}

void AlsaBackend::Pause(bool fOn) {
  if (!pcm_) return;
  snd_pcm_state_t state = snd_pcm_state(pcm_);
  softPaused_ = false;
  if (fOn) {
    if (canPause_ && state == SND_PCM_STATE_RUNNING && snd_pcm_pause(pcm_, 1) == 0) hwPaused_ = true;
    softPaused_ = !hwPaused_;
    return;
  }
  if (hwPaused_) {
    hwPaused_ = false;
    if (snd_pcm_pause(pcm_, 0) == 0) return;
  }
  // Without a hardware pause the device ran dry while paused: start afresh quietly.
  if (state == SND_PCM_STATE_XRUN) snd_pcm_prepare(pcm_);
}

void AlsaBackend::Drop() {
  TakeInterrupt();  // an interrupt meant for the stream that ends here
  if (!pcm_) return;
  hwPaused_ = softPaused_ = false;
  snd_pcm_drop(pcm_);
  snd_pcm_prepare(pcm_);
}

// May be called repeatedly or after a partly failed Open, since both pointers are tested and then
// cleared. Later transfers see the null PCM and answer through NotOpen.
void AlsaBackend::Close() {
  if (pcm_) {
    AlsaErrorCapture capture;
    snd_pcm_close(pcm_);
  }
  pcm_ = nullptr;
  if (hw_) snd_pcm_hw_params_free(hw_);
  hw_ = nullptr;
}

}  // namespace mmpm
