// The client's state block: the words through which the client describes the chip and the stage to the earlier
// generations' road, read by word number.
#pragma once

#include <array>
#include <span>

#include "common/types.h"

namespace qor::sc {

// Words whose driver setting is the client's affair keep their number as their name.
enum class SCClientStateWord : u32 {
  WindowSharing = 0,  // Non-zero: reads of compatible constant buffers may share constant-cache windows.
  // 32 words, one per window buffer: bit b mod 32 says that buffer b may read through that buffer's windows.
  CompatibleWindowBuffers = 1,
  SampleInfoConstBuffer = 18,      // An element for each resource's samples, and the rasterizer's.
  SamplePositionConstBuffer = 19,  // The positions of every sample pattern.
  ClampConstBuffer = 20,
  HardwareStage = 23,  // Of a vertex or domain shader.
  Word21 = 21,         // Asks for the fog register of a pixel shader.
  Word22 = 22,  // With Word21: colour outputs pass through Op176, which an export may have compute them in order.
  PixelStateMode = 24,
  Word25 = 25,  // 2 for two passes of the vertex-like and geometry stages.
  VertexStateMode = 26,
  DomainStateMode = 27,
  Word28 = 28,
  FirstStateRow = 29,  // Rows of five words: key, then four values.
  NumStateRows = 2589,
  StateArray = 2590,  // Read directly by index.
  Word2594 = 2594,
  Word2595 = 2595,
  Word2596 = 2596,
  Word2597 = 2597,  // Vertex modes, copied into the descriptor.
  Word2602 = 2602,
  RegisterPool = 2603,       // Registers that the waves of a thread group share.
  ReservedRegisters = 2604,  // Registers withheld from the 128 of a thread.
  Word2605 = 2605,
  WaveLimitHint = 2607,      // 4 when 0.
  LatencyHint = 2608,        // 60 when 0.
  RevisionFlags = 2611,      // Options of the chip's revision; the opcodes that they rename.
  HardwareStackSize = 2612,  // Units of the control-flow stack; 16 when 0.
  WaveSize = 2613,           // Threads per wave: 16, 32 or 64.
  AddressLimitConstBuffer = 2636,
  Word2696 = 2696,
  Word2697 = 2697,
  Word2698 = 2698,
};

// A row of the table that begins at FirstStateRow.
struct SCClientStateRow {
  u32 key;
  std::array<u32, 4> values;
};
inline constexpr u32 kClientStateRowWords = 5;
inline constexpr u32 kMaxClientStateRows = 512;

// A block must reach past the last word that the compiler reads.
inline constexpr u32 kClientStateWords = 2699;

inline constexpr u32 kWaveSizes[] = {16, 32, 64};

// Why a block cannot be used, or empty when it can.
std::string_view CheckClientState(std::span<const u32> block);

inline u32 ReadClientState(std::span<const u32> block, SCClientStateWord word) { return block[u32(word)]; }

}  // namespace qor::sc
