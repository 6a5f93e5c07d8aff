// Samples of every form that plays as floats of full scale 1.0, and back.
#include <cmath>
#include <cstring>

#include "G711.h"
#include "HighQuality.h"

namespace {

// Converts samples between their stored bytes and floats, in both directions. HighFormOf turns a
// coding and width into a form, and the two converters switch on that form once per call, then
// loop inside its case. Integer and companded output passes through Quantized, which rounds and
// clips; the two float forms bypass it and keep values beyond full scale. Get and Put use memcpy
// because a sample may lie at an address not aligned for its type.
template <class Raw>
Raw Get(const BYTE* pb) {
  Raw v;
  std::memcpy(&v, pb, sizeof v);
  return v;
}
template <class Raw>
void Put(BYTE* pb, Raw v) {
  std::memcpy(pb, &v, sizeof v);
}

// A float of full scale 1.0 as an integer of full scale dScale, rounded and
// clipped to lMin .. lMax.
LONGLONG Quantized(float f, double dScale, LONGLONG llMin, LONGLONG llMax) {
  // In the default rounding mode ties go to the even value: 2.5 becomes 2, 3.5 becomes 4.
  const double d = std::nearbyint(double(f) * dScale);
  // The limits are checked before the cast, since converting a double outside the integer's range
  // is undefined.
  if (!(d > double(llMin))) return llMin;  // NaN too
  return d >= double(llMax) ? llMax : LONGLONG(d);
}

// 1.0 scales to 32768 and is clipped to 32767; -1.0 gives -32768 exactly.
SHORT Linear16(float f) { return SHORT(Quantized(f, 32768.0, -32768, 32767)); }

}  // namespace

// A width that does not belong to the coding gives None, for example SignedLE with 8 or 20 bits.
HighForm HighFormOf(SampleCoding coding, ULONG ulBits) {
  switch (coding) {
    case SampleCoding::Unsigned8: return ulBits == 8 ? HighForm::Unsigned8 : HighForm::None;
    case SampleCoding::MuLaw: return ulBits == 8 ? HighForm::MuLaw : HighForm::None;
    case SampleCoding::ALaw: return ulBits == 8 ? HighForm::ALaw : HighForm::None;
    case SampleCoding::SignedLE:
      return ulBits == 16   ? HighForm::Int16
             : ulBits == 24 ? HighForm::Int24
             : ulBits == 32 ? HighForm::Int32
                            : HighForm::None;
    case SampleCoding::FloatLE:
      return ulBits == 32 ? HighForm::Float32 : ulBits == 64 ? HighForm::Float64 : HighForm::None;
    case SampleCoding::None: break;
  }
  return HighForm::None;
}

ULONG HighFormBytes(HighForm form) {
  switch (form) {
    case HighForm::Unsigned8: case HighForm::MuLaw: case HighForm::ALaw: return 1;
    case HighForm::Int16: return 2;
    case HighForm::Int24: return 3;
    case HighForm::Int32: case HighForm::Float32: return 4;
    case HighForm::Float64: return 8;
    case HighForm::None: break;
  }
  return 0;
}

void SamplesToFloat(HighForm form, const BYTE* pb, ULONG cSamples, float* pf) {
  switch (form) {
    case HighForm::Unsigned8:
      // Byte 0 becomes -1.0, 128 becomes 0.0 and 255 becomes 0.9921875.
      for (ULONG i = 0; i < cSamples; i++) pf[i] = float(int(pb[i]) - 128) / 128.0f;
      return;
    case HighForm::MuLaw:
      for (ULONG i = 0; i < cSamples; i++) pf[i] = float(mmpm::MuLawToLinear(pb[i])) / 32768.0f;
      return;
    case HighForm::ALaw:
      for (ULONG i = 0; i < cSamples; i++) pf[i] = float(mmpm::ALawToLinear(pb[i])) / 32768.0f;
      return;
    case HighForm::Int16:
      for (ULONG i = 0; i < cSamples; i++) pf[i] = float(Get<SHORT>(pb + 2 * i)) / 32768.0f;
      return;
    case HighForm::Int24:
      for (ULONG i = 0; i < cSamples; i++) {
        const BYTE* p = pb + 3 * i;
        // The three bytes go into the upper 24 bits so that the shift back down extends the sign:
        // FF FF FF becomes 0xFFFFFF00, then -1.
        const LONG l = LONG(ULONG(p[0]) << 8 | ULONG(p[1]) << 16 | ULONG(p[2]) << 24) >> 8;
        pf[i] = float(double(l) / 8388608.0);
      }
      return;
    case HighForm::Int32:
      // Divided as a double, which holds all 32 bits; precision is lost only in the final
      // conversion to float.
      for (ULONG i = 0; i < cSamples; i++) pf[i] = float(double(Get<LONG>(pb + 4 * i)) / 2147483648.0);
      return;
    case HighForm::Float32:
      std::memcpy(pf, pb, cSamples * sizeof(float));
      return;
    case HighForm::Float64:
      for (ULONG i = 0; i < cSamples; i++) pf[i] = float(Get<double>(pb + 8 * i));
      return;
    case HighForm::None: break;
  }
  // Reached only for a form without a case that returns, such as None: the output is silence.
  std::memset(pf, 0, cSamples * sizeof(float));
}

void FloatToSamples(HighForm form, const float* pf, ULONG cSamples, BYTE* pb) {
  switch (form) {
    case HighForm::Unsigned8:
      // Clipped as a signed value before the offset is added: 1.0 gives 127, stored as 255, and
      // -1.0 is stored as 0.
      for (ULONG i = 0; i < cSamples; i++) pb[i] = BYTE(Quantized(pf[i], 128.0, -128, 127) + 128);
      return;
    case HighForm::MuLaw:
      for (ULONG i = 0; i < cSamples; i++) pb[i] = mmpm::LinearToMuLaw(Linear16(pf[i]));
      return;
    case HighForm::ALaw:
      for (ULONG i = 0; i < cSamples; i++) pb[i] = mmpm::LinearToALaw(Linear16(pf[i]));
      return;
    case HighForm::Int16:
      for (ULONG i = 0; i < cSamples; i++) Put<SHORT>(pb + 2 * i, Linear16(pf[i]));
      return;
    case HighForm::Int24:
      for (ULONG i = 0; i < cSamples; i++) {
        const LONG l = LONG(Quantized(pf[i], 8388608.0, -8388608, 8388607));
        BYTE* p = pb + 3 * i;
        // Low byte first, the order SamplesToFloat reads.
        p[0] = BYTE(l);
        p[1] = BYTE(l >> 8);
        p[2] = BYTE(l >> 16);
      }
      return;
    case HighForm::Int32:
      // 1.0 scales to 2147483648, one more than a LONG holds, so it is clipped before the cast.
      for (ULONG i = 0; i < cSamples; i++)
        Put<LONG>(pb + 4 * i, LONG(Quantized(pf[i], 2147483648.0, -2147483647LL - 1, 2147483647LL)));
      return;
    case HighForm::Float32:
      std::memcpy(pb, pf, cSamples * sizeof(float));
      return;
    case HighForm::Float64:
      for (ULONG i = 0; i < cSamples; i++) Put<double>(pb + 8 * i, double(pf[i]));
      return;
    // Writes nothing, so pb keeps its contents; the other direction fills in zeros.
    case HighForm::None: break;
  }
}
