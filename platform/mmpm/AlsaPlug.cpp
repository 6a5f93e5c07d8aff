/*
 * Tests an open PCM for a sample format and builds the quoted plug name for another try; a failed
 * query counts as no refusal.
 */
#include "AlsaPlug.h"

namespace mmpm {

bool RefusesFormat(snd_pcm_t* pcm, snd_pcm_format_t format) {
  snd_pcm_hw_params_t* hw;
  snd_pcm_hw_params_alloca(&hw);
  if (snd_pcm_hw_params_any(pcm, hw) < 0) return false;
  return snd_pcm_hw_params_test_format(pcm, hw, format) < 0;
}

std::string PlugNameFor(const std::string& name) {
  if (name.empty() || name.compare(0, 4, "plug") == 0) return "";
  if (name.find('\'') != std::string::npos) return "";
  return "plug:'" + name + "'";
}

}  // namespace mmpm
