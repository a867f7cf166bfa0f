// The depth and stencil half of the output merger.
#include "host/gpu/graphics/depth_target.h"

#include <algorithm>

#include "driver/formats/addressing/tile_registers.h"
#include "host/gpu/isa/opcodes.h"
#include "host/gpu/small_float.h"
#include "host/gpu/stop.h"

namespace qor::gpu {
namespace {

enum DepthFormat : u32 { kNoDepth, kUnorm16, kUnorm24, kFloat32 };

constexpr BitField kDepthFormat{0, 2}, kLog2Samples{2, 2}, kHasStencil{0}, kTileSplit{13, 3}, kOldTileIndex{20, 3};
constexpr BitField kHasMetadata{29}, kStencilLacksMetadata{29};
constexpr BitField kArrayMode{4, 4};
constexpr BitField kDepthIsReadOnly{24}, kStencilIsReadOnly{25};
constexpr BitField kTestsStencil{0}, kTestsDepth{1}, kWritesDepth{2}, kDepthFunction{4, 3}, kHasBackStencil{7};
constexpr BitField kFrontStencilFunction{8, 3}, kBackStencilFunction{20, 3};
constexpr BitField kReference{0, 8}, kCompareMask{8, 8}, kWriteMask{16, 8}, kOperand{24, 8};

// From generation 14 on the registers spell the tiling out; it must be that of a depth entry of the table.
i32 TileIndexOf(const Machine& machine, const Registers& registers, u32 planeInfo) {
  if (machine.generation == Generation::Gen13) return kOldTileIndex.Get(planeInfo);
  const u32 mode = kArrayMode.Get(registers(ContextReg::DepthTiling));
  for (i32 index = 0; const u32 entry : machine.tileModes) {
    if (MicroTileType(tile_mode_register::kGen6MicroType.Get(entry)) == MicroTileType::Depth &&
        tile_mode_register::kArrayMode.Get(entry) == mode &&
        (ArrayMode(mode) != ArrayMode::Thin2D ||
         tile_mode_register::kTileSplit.Get(entry) == kTileSplit.Get(planeInfo))) {
      return index;
    }
    ++index;
  }
  Stop("no depth tiling has array mode %u and tile split %u", mode, kTileSplit.Get(planeInfo));
}

u8 ApplyStencilOperation(u32 operation, u8 old, u8 reference, u8 operand) {
  const int results[16] = {old,
                           0,
                           0xFF,
                           reference,
                           operand,
                           std::min(old + operand, 0xFF),
                           std::max(old - operand, 0),
                           ~old,
                           old + operand,
                           old - operand};
  return u8(results[operation]);
}

}  // namespace

DepthTarget::DepthTarget(Machine& machine, const Registers& registers)
    : registers_(registers),
      firstSlice_(Bits<0, 11>(registers(ContextReg::DepthView))),
      lastSlice_(Bits<13, 11>(registers(ContextReg::DepthView))) {
  const u32 info = registers(ContextReg::DepthInfo), size = registers(ContextReg::DepthSize);
  TiledSurface layout{.pitch = (Bits<0, 11>(size) + 1) * kMicroTileWidth,
                      .height = (Bits<11, 11>(size) + 1) * kMicroTileHeight,
                      .slices = lastSlice_ + 1,
                      .samples = 1u << kLog2Samples.Get(info)};
  if (kHasStencil.Get(registers(ContextReg::StencilInfo))) {
    layout.tileIndex = TileIndexOf(machine, registers, registers(ContextReg::StencilInfo));
    layout.bitsPerElement = 8;
    stencil_.emplace(machine, u64{registers(ContextReg::StencilWriteBase)} << 8, layout);
  }
  if (kDepthFormat.Get(info) == kNoDepth) return;
  layout.tileIndex = TileIndexOf(machine, registers, info);
  layout.bitsPerElement = kDepthFormat.Get(info) == kUnorm16 ? 16 : 32;
  depth_.emplace(machine, u64{registers(ContextReg::DepthWriteBase)} << 8, layout);
  if (kHasMetadata.Get(info)) ExpandFastClears(machine, layout);
}

// A field of a metadata word is 0 while its plane is cleared.
void DepthTarget::ExpandFastClears(Machine& machine, const TiledSurface& layout) {
  constexpr BitField kDepthState{0, 4}, kStencilState{8, 2}, kHasFixedBlock{0};
  const u64 sliceBytes =
      lastSlice_ > 0
          ? HierDepthSliceBytes(machine, layout, kHasFixedBlock.Get(registers_(ContextReg::HierDepthSurface)))
          : 0;
  for (u32 slice = firstSlice_; slice <= lastSlice_; ++slice) {
    const u64 address = (u64{registers_(ContextReg::HierDepthBase)} << 8) + slice * sliceBytes;
    u32 word = machine.memory.Read(address);
    if (kDepthState.Get(word) == 0) {
      depth_->FillSlice(slice, Encode(FloatFromBits(registers_(ContextReg::DepthClear))));
      word |= kDepthState.Mask();
    }
    if (stencil_ && !kStencilLacksMetadata.Get(registers_(ContextReg::StencilInfo)) && kStencilState.Get(word) == 0) {
      stencil_->FillSlice(slice, {registers_(ContextReg::StencilClear)});
      word |= kStencilState.Mask();
    }
    machine.memory.Write(address, word);
  }
}

Element DepthTarget::Encode(float depth) const {
  const u32 format = kDepthFormat.Get(registers_(ContextReg::DepthInfo));
  return {format == kFloat32 ? FloatBits(depth) : ToUnorm(depth, format == kUnorm16 ? 16 : 24)};
}

bool DepthTarget::Test(ElementCoord coord, float depth, bool isFrontFacing, std::optional<u8> stencilReference) {
  const u32 control = registers_(ContextReg::DepthControl), view = registers_(ContextReg::DepthView);
  coord.slice = firstSlice_ + (coord.slice <= lastSlice_ - firstSlice_ ? coord.slice : 0);
  const auto holds = [&](const std::optional<Surface>& plane) {
    return plane && coord.sample < plane->Samples() && plane->Contains(coord.x, coord.y);
  };

  const bool testsDepth = kTestsDepth.Get(control) && holds(depth_);
  const auto value = [&](const Element& element) -> double {
    if (kDepthFormat.Get(registers_(ContextReg::DepthInfo)) == kFloat32) return FloatFromBits(element[0]);
    return Bits<0, 24>(element[0]);
  };
  const bool depthPasses =
      !testsDepth || Satisfies(kDepthFunction.Get(control), value(Encode(depth)), value(depth_->Read(coord)));

  bool stencilPasses = true;
  if (kTestsStencil.Get(control) && holds(stencil_)) {
    const bool isBack = !isFrontFacing && kHasBackStencil.Get(control);
    const u32 masks = registers_(ContextReg::StencilReferences, isBack);
    const u8 old = u8(stencil_->Read(coord)[0]), reference = stencilReference.value_or(kReference.Get(masks));
    stencilPasses = Satisfies((isBack ? kBackStencilFunction : kFrontStencilFunction).Get(control),
                              reference & kCompareMask.Get(masks), old & kCompareMask.Get(masks));
    // The operations of a face are for: stencil fails, both pass, depth fails.
    const u32 slot = 3 * isBack + (!stencilPasses ? 0 : depthPasses ? 1 : 2);
    const u8 updated = ApplyStencilOperation(ExtractBits(registers_(ContextReg::StencilOps), 4 * slot, 4), old,
                                             reference, kOperand.Get(masks));
    if (!kStencilIsReadOnly.Get(view))
      stencil_->Write(coord, {(old & ~kWriteMask.Get(masks)) | (updated & kWriteMask.Get(masks))});
  }
  if (!depthPasses || !stencilPasses) return false;
  if (testsDepth && kWritesDepth.Get(control) && !kDepthIsReadOnly.Get(view)) depth_->Write(coord, Encode(depth));
  return true;
}

}  // namespace qor::gpu
