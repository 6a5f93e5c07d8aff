// G.711 mu-law and A-law: 8-bit codes and their 16-bit linear values.
#pragma once

#include <cstdint>

namespace mmpm {

int16_t MuLawToLinear(uint8_t code);
uint8_t LinearToMuLaw(int16_t sample);
int16_t ALawToLinear(uint8_t code);
uint8_t LinearToALaw(int16_t sample);

}  // namespace mmpm
