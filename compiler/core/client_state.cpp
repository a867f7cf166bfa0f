// The client's state block of the earlier generations.
#include <algorithm>

#include "compiler/api/client_state.h"

namespace qor::sc {

std::string_view CheckClientState(std::span<const u32> block) {
  if (block.size() < kClientStateWords) return "the client state block is too short";
  if (std::ranges::count(kWaveSizes, ReadClientState(block, SCClientStateWord::WaveSize)) == 0) {
    return "the client state block gives no wave size of 16, 32 or 64";
  }
  return {};
}

}  // namespace qor::sc
