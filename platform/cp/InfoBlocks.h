// Prebuilding the process information block (at load).
#pragma once

namespace cp {

void InitInfoBlocks();

}  // namespace cp
