// The depth and stencil half of the output merger.
#include "host/gpu/graphics/depth_target.h"

#include <algorithm>
#include <cmath>

#include "driver/formats/addressing/tile_registers.h"
#include "host/gpu/isa/opcodes.h"
#include "host/gpu/small_float.h"
#include "host/gpu/stop.h"

namespace qor::gpu {
namespace {

enum DepthFormat : u32 { kNoDepth, kUnorm16, kUnorm24, kFloat32 };

constexpr BitField kDepthFormat{0, 2}, kLog2Samples{2, 2}, kHasStencil{0}, kTileSplit{13, 3}, kOldTileIndex{20, 3};
constexpr BitField kHasMetadata{29}, kStencilLacksMetadata{29};
constexpr BitField kClearsDepth{0}, kClearsStencil{1};
// A slice's word of hierarchical depth: bits 0-3 (depth) and 8-9 (stencil) are 0 while the plane is cleared.
constexpr BitField kDepthState{0, 4}, kStencilState{8, 2}, kHasFixedBlock{0};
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

// The range of depths that a cleared slice keeps, in 14 bits: the clear value to 17 fractional bits, widened by 3 on
// each side and narrowed by 3 bits. With stencil the word keeps the greatest and the range's width from bit 12 on,
// and its stencil state as it was; without, the least from bit 4 and the greatest from bit 18.
u32 ClearedDepthWord(u32 word, float depth, bool withStencil) {
  constexpr double kFixedOne = 1 << 17, kGreatest = (1 << 14) - 1;
  const double fixed = std::trunc(double(depth) * kFixedOne);
  const auto narrow = [&](double x) { return u32(std::fmin(std::fmax(std::floor(x / 8), 0.0), kGreatest)); };
  const u32 least = narrow(fixed - 3), greatest = narrow(fixed + 3);
  if (withStencil) return (word & ~kDepthState.Mask() & 0xFFFu) | (greatest << 6 | (greatest - least)) << 12;
  return (least | greatest << 14) << 4;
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
    : machine_(machine),
      registers_(registers),
      firstSlice_(Bits<0, 11>(registers(ContextReg::DepthView))),
      lastSlice_(Bits<13, 11>(registers(ContextReg::DepthView))) {
  const u32 info = registers(ContextReg::DepthInfo), size = registers(ContextReg::DepthSize);
  layout_ = {.pitch = (Bits<0, 11>(size) + 1) * kMicroTileWidth,
             .height = (Bits<11, 11>(size) + 1) * kMicroTileHeight,
             .slices = lastSlice_ + 1,
             .samples = 1u << kLog2Samples.Get(info)};
  TiledSurface layout = layout_;
  if (kHasStencil.Get(registers(ContextReg::StencilInfo))) {
    layout.tileIndex = TileIndexOf(machine, registers, registers(ContextReg::StencilInfo));
    layout.bitsPerElement = 8;
    stencil_.emplace(machine, u64{registers(ContextReg::StencilWriteBase)} << 8, layout);
  }
  if (kDepthFormat.Get(info) == kNoDepth) return;
  layout.tileIndex = TileIndexOf(machine, registers, info);
  layout.bitsPerElement = kDepthFormat.Get(info) == kUnorm16 ? 16 : 32;
  layout_ = layout;
  depth_.emplace(machine, u64{registers(ContextReg::DepthWriteBase)} << 8, layout);
  hasMetadata_ = kHasMetadata.Get(info);
  if (!hasMetadata_) return;
  // A plane that this draw clears keeps its pending clear until the draw shows whether it covers the slice whole.
  const u32 control = registers(ContextReg::DepthRenderControl);
  const u64 samples = u64{layout_.pitch} * layout_.height * layout_.samples * (lastSlice_ - firstSlice_ + 1);
  const auto newClear = [&] { return PlaneClear{std::vector<bool>(samples), std::vector<u64>(lastSlice_ + 1)}; };
  if (kClearsDepth.Get(control)) depthClear_ = newClear();
  if (kClearsStencil.Get(control) && stencil_ && StencilHasMetadata()) stencilClear_ = newClear();
  ExpandFastClears(!depthClear_, !stencilClear_);
}

bool DepthTarget::StencilHasMetadata() const { return !kStencilLacksMetadata.Get(registers_(ContextReg::StencilInfo)); }

u64 DepthTarget::HierDepthWordAddress(u32 slice) const {
  const u64 sliceBytes =
      lastSlice_ > 0
          ? HierDepthSliceBytes(machine_, layout_, kHasFixedBlock.Get(registers_(ContextReg::HierDepthSurface)))
          : 0;
  return (u64{registers_(ContextReg::HierDepthBase)} << 8) + slice * sliceBytes;
}

void DepthTarget::ExpandFastClears(bool depth, bool stencil) {
  for (u32 slice = firstSlice_; slice <= lastSlice_; ++slice) ExpandSlice(slice, depth, stencil);
}

void DepthTarget::ExpandSlice(u32 slice, bool depth, bool stencil) {
  const u64 address = HierDepthWordAddress(slice);
  u32 word = machine_.memory.Read(address);
  if (depth && kDepthState.Get(word) == 0) {
    depth_->FillSlice(slice, Encode(FloatFromBits(registers_(ContextReg::DepthClear))));
    word |= kDepthState.Mask();
  }
  if (stencil && stencil_ && StencilHasMetadata() && kStencilState.Get(word) == 0) {
    stencil_->FillSlice(slice, {registers_(ContextReg::StencilClear)});
    word |= kStencilState.Mask();
  }
  machine_.memory.Write(address, word);
}

u64 DepthTarget::SampleIndex(const ElementCoord& coord) const {
  return ((u64{coord.slice - firstSlice_} * layout_.samples + coord.sample) * layout_.height + coord.y) *
             layout_.pitch +
         coord.x;
}

void DepthTarget::Cover(std::optional<PlaneClear>& clear, const ElementCoord& coord) {
  const u64 index = SampleIndex(coord);
  if (clear->covered[index]) return;
  clear->covered[index] = true;
  ++clear->counts[coord.slice];
}

void DepthTarget::Finish() {
  if (depthClear_) FinishClear(*depthClear_, *depth_, Encode(FloatFromBits(registers_(ContextReg::DepthClear))), true);
  if (stencilClear_) FinishClear(*stencilClear_, *stencil_, {registers_(ContextReg::StencilClear)}, false);
  depthClear_.reset();
  stencilClear_.reset();
}

// A slice covered whole keeps its texels and is marked cleared, with the depth's range in its word as the hierarchical
// depth keeps it. Elsewhere a pending clear is expanded first: a partial fast clear must be to the pending value.
void DepthTarget::FinishClear(PlaneClear& clear, Surface& plane, const Element& value, bool isDepth) {
  const u64 sliceSamples = u64{layout_.pitch} * layout_.height * layout_.samples;
  for (u32 slice = firstSlice_; slice <= lastSlice_; ++slice) {
    const u64 address = HierDepthWordAddress(slice);
    if (clear.counts[slice] == sliceSamples) {
      u32 word = machine_.memory.Read(address);
      if (isDepth) {
        word =
            ClearedDepthWord(word, FloatFromBits(registers_(ContextReg::DepthClear)), stencil_ && StencilHasMetadata());
      } else {
        word &= ~kStencilState.Mask();
      }
      machine_.memory.Write(address, word);
      continue;
    }
    if (clear.counts[slice] == 0) continue;
    ExpandSlice(slice, isDepth, !isDepth);
    for (ElementCoord coord{.slice = slice}; coord.sample < layout_.samples; ++coord.sample) {
      for (coord.y = 0; coord.y < layout_.height; ++coord.y) {
        for (coord.x = 0; coord.x < layout_.pitch; ++coord.x) {
          if (clear.covered[SampleIndex(coord)]) plane.Write(coord, value);
        }
      }
    }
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

  // A plane that the draw clears is not tested: each sample covered takes the clear value when the draw ends.
  const bool clearsDepth = depthClear_ && holds(depth_), clearsStencil = stencilClear_ && holds(stencil_);
  if (clearsDepth) Cover(depthClear_, coord);
  if (clearsStencil) Cover(stencilClear_, coord);
  const bool testsDepth = kTestsDepth.Get(control) && holds(depth_) && !clearsDepth;
  const auto value = [&](const Element& element) -> double {
    if (kDepthFormat.Get(registers_(ContextReg::DepthInfo)) == kFloat32) return FloatFromBits(element[0]);
    return Bits<0, 24>(element[0]);
  };
  const bool depthPasses =
      !testsDepth || Satisfies(kDepthFunction.Get(control), value(Encode(depth)), value(depth_->Read(coord)));

  bool stencilPasses = true;
  if (kTestsStencil.Get(control) && holds(stencil_) && !clearsStencil) {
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
