// Which form each colour export of a pixel program takes, from the bound blend state and colour targets.
#include <bit>

#include "driver/hwl/resource/hwl_views.h"
#include "driver/hwl/shader/instances.h"
#include "driver/hwl/state/hwl_states.h"
#include "interface/d3d12/pipeline.h"

namespace qor {
namespace {

constexpr u32 kNibbleBits = 4;
// A nibble of the export mask whose high bit asks for full precision.
constexpr u32 kFullPrecisionBit = 1 << 3;
// What an unwritten or unbound target's nibble of the key holds.
constexpr u32 kUnusedTargetCode = ToUnderlying(sc::SCExportFormat::Float16);

// The blend factors that read the source's alpha.
bool ReadsSourceAlpha(ddi::Blend factor) {
  using enum ddi::Blend;
  return factor == SrcAlpha || factor == InvSrcAlpha || factor == SrcAlphaSaturate || factor == Src1Alpha ||
         factor == InvSrc1Alpha;
}

}  // namespace

u32 PixelInstance::ChooseExportKey(const HwlBlendState* blend, std::span<HwlColorTargetView* const> targets) const {
  const u32 mask = ExportMask();
  const u32 used = mask == 0 ? 0 : (std::bit_width(mask) - 1) / kNibbleBits + 1;
  u32 key = 0;
  for (u32 i = 0; i < used; ++i) {
    const u32 nibble = mask >> kNibbleBits * i & 0xF;
    const HwlColorTargetView* target = i < targets.size() ? targets[i] : nullptr;
    u32 code = kUnusedTargetCode;
    if (nibble != 0 && target) {
      const bool blends = blend && blend->IsEnabled(i);
      const BlendTargetRecord* record = blend ? &blend->Desc().targets[i] : nullptr;
      const bool readsAlpha = blends && (ReadsSourceAlpha(record->srcBlend) || ReadsSourceAlpha(record->dstBlend));
      const bool alphaToCoverage = blend && blend->AlphaToCoverage() && i == 0;
      code = ToUnderlying(
          target->ChooseExportFormat(blends, (nibble & kFullPrecisionBit) != 0, readsAlpha, alphaToCoverage));
    }
    key |= (code & 0xF) << kNibbleBits * i;
  }
  // The second source colour leaves the shader as target 1, in target 0's form.
  if (blend && blend->IsDualSource()) key = (key & ~0xF0u) | (key & 0xF) << kNibbleBits;
  return key;
}

}  // namespace qor
