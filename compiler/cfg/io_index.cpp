// The index under which an input or output is linked between stages.
#include "compiler/cfg/io_index.h"

#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

constexpr u32 kFogIndex = 10;

// The low four bits are a usage and the next four its index. Texture coordinates come first; behind them every usage
// has a pair of places for each two of its indices.
u32 IndexByUsage(SCCompiler& compiler, u32 declared) {
  static constexpr u32 kTexCoordUsage = 5;
  static constexpr std::array<u8, 14> kRanks = {3, 5, 6, 2, 7, 0, 8, 9, 10, 11, 1, 4, 12, 13};
  const u32 usage = Bits<0, 4>(declared);
  const u32 index = Bits<4, 4>(declared);
  if (usage >= kRanks.size()) compiler.Fail(SCError::InvalidShader, "a parameter's usage is unknown");
  return usage == kTexCoordUsage ? index : index + 2 * (kRanks[usage] + 7 + 13 * (index / 2));
}

}  // namespace

u32 GetFirstEnabledComponentValue(const SCInst* inst) {
  if (inst->WrittenChannels().Empty()) return 0;
  const ChannelSemantic channel = inst->Io().channels[inst->WrittenChannels().First()];
  const RegType type = inst->Is(IrOp::PixelInput) ? inst->Io().declaredType : inst->DstType();
  switch (inst->Unit().io.mode) {
    case IoDeclMode::ByRegisterType:
      if (type == RegType::InTexCoord) return channel.index;
      return type == RegType::InFog ? kFogIndex : ToUnderlying(channel.usage) + 1u;
    case IoDeclMode::ByUsage: return IndexByUsage(inst->Unit().Compiler(), channel.index);
    default: return channel.index;
  }
}

}  // namespace qor::sc
