// The depth and stencil half of the output merger.
#include "host/gpu/graphics/depth_target.h"

#include <algorithm>
#include <cmath>

#include "common/register_fields.h"
#include "driver/formats/addressing/tile_registers.h"
#include "driver/formats/hw_format.h"
#include "host/gpu/isa/opcodes.h"
#include "host/gpu/small_float.h"
#include "host/gpu/stop.h"

namespace qor::gpu {
namespace {

namespace depth_control = reg::depth_control;
namespace depth_info = reg::depth_info;
namespace stencil_info = reg::stencil_info;
namespace stencil_reference = reg::stencil_reference;

// A slice's word of hierarchical depth: bits 0-3 (depth) and 8-9 (stencil) are 0 while the plane is cleared.
constexpr BitField kDepthState{0, 4}, kStencilState{8, 2};

HwDepthFormat DepthFormatOf(u32 info) { return HwDepthFormat(depth_info::kFormat.Get(info)); }

// From generation 14 on the registers spell the tiling out; it must be that of a depth entry of the table. The depth
// and the stencil plane keep their tile index and tile split in the same fields.
i32 TileIndexOf(const Machine& machine, const Registers& registers, u32 planeInfo) {
  // Callers pass either the depth or the stencil info word, and both are decoded with the depth
  // fields below. The build fails if the two layouts ever differ.
  static_assert(depth_info::kTileIndex.Mask() == stencil_info::kTileIndex.Mask() &&
                depth_info::kTileSplit.Mask() == stencil_info::kTileSplit.Mask());
  if (machine.generation == Generation::Gen13) return depth_info::kTileIndex.Get(planeInfo);
  const u32 mode = reg::depth_tiling::kArrayMode.Get(registers(ContextReg::DepthTiling));
  const u32 tileSplit = depth_info::kTileSplit.Get(planeInfo);
  // The index counts along with the entries, and the first match wins, so of equal entries the
  // lowest index is returned.
  for (i32 index = 0; const u32 entry : machine.tileModes) {
    // The tile split has to match for Thin2D alone; in other array modes an entry matches whatever
    // its split is.
    if (MicroTileType(tile_mode_register::kGen6MicroType.Get(entry)) == MicroTileType::Depth &&
        tile_mode_register::kArrayMode.Get(entry) == mode &&
        (ArrayMode(mode) != ArrayMode::Thin2D || tile_mode_register::kTileSplit.Get(entry) == tileSplit)) {
      return index;
    }
    ++index;
  }
  Stop("no depth tiling has array mode %u and tile split %u", mode, tileSplit);
}

// The range of depths that a cleared slice keeps, in 14 bits: the clear value to 17 fractional bits, widened by 3 on
// each side and narrowed by 3 bits. With stencil the word keeps the greatest and the range's width from bit 12 on,
// and its stencil state as it was; without, the least from bit 4 and the greatest from bit 18.
u32 ClearedDepthWord(u32 word, float depth, bool withStencil) {
  // Depth 0.5 gives 65536 in fixed point, so least is floor(65533 / 8) = 8191 and greatest
  // floor(65539 / 8) = 8192. Depth 1 gives 16383 for both, since 16384 is clamped to 14 bits.
  constexpr double kFixedOne = 1 << 17, kGreatest = (1 << 14) - 1;
  const double fixed = std::trunc(double(depth) * kFixedOne);
  // The clamp comes before the cast, so negative and oversized values convert within range. A NaN
  // becomes 0, because fmax returns its other operand.
  const auto narrow = [&](double x) { return u32(std::fmin(std::fmax(std::floor(x / 8), 0.0), kGreatest)); };
  const u32 least = narrow(fixed - 3), greatest = narrow(fixed + 3);
  // The bounds lie 6 apart before the division by 8, so the width is 0 or 1 and cannot run into
  // the greatest depth, which starts 6 bits higher. The mask zeroes bits 0-3, which marks the
  // depth cleared, and keeps bits 4-11 with the stencil state. Depth 0.5 gives 0x80001000 plus
  // those kept bits.
  if (withStencil) return (word & ~kDepthState.Mask() & 0xFFFu) | (greatest << 6 | (greatest - least)) << 12;
  // The shift leaves bits 0-3 zero, which marks the depth cleared. Here the least depth also takes
  // up bits 8-9, so this form must not be used while those bits hold a stencil state.
  return (least | greatest << 14) << 4;
}

// Computes the result of every operation and picks one, so `operation` must be below 16; entries
// 10 to 15 are zero. Sums are formed as int: with old 250 and operand 10, entry 5 saturates to
// 255, while entry 8 gives 260, which the final cast wraps to 4.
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
      firstSlice_(reg::target_view::kFirstSlice.Get(registers(ContextReg::DepthView))),
      lastSlice_(reg::target_view::kLastSlice.Get(registers(ContextReg::DepthView))) {
  const u32 info = registers(ContextReg::DepthInfo), size = registers(ContextReg::DepthSize);
  // The size register holds the last tile's number, so 0 means one tile. The slice count runs from
  // slice 0 rather than from the view's first, because the planes are addressed with absolute
  // slice numbers.
  layout_ = {.pitch = (reg::depth_size::kLastTileAcross.Get(size) + 1) * kMicroTileWidth,
             .height = (reg::depth_size::kLastTileDown.Get(size) + 1) * kMicroTileHeight,
             .slices = lastSlice_ + 1,
             .samples = 1u << depth_info::kLog2Samples.Get(info)};
  TiledSurface layout = layout_;
  // The stencil plane is set up before the early return for a missing depth plane, so a target
  // with stencil alone still works. The depth plane then overwrites the tile index and element
  // size in the working copy.
  if (HwStencilFormat(stencil_info::kFormat.Get(registers(ContextReg::StencilInfo))) != HwStencilFormat::Invalid) {
    layout.tileIndex = TileIndexOf(machine, registers, registers(ContextReg::StencilInfo));
    layout.bitsPerElement = 8;
    stencil_.emplace(machine, reg::AddressOf(registers(ContextReg::StencilWriteBase)), layout);
  }
  if (DepthFormatOf(info) == HwDepthFormat::Invalid) return;
  layout.tileIndex = TileIndexOf(machine, registers, info);
  layout.bitsPerElement = DepthFormatOf(info) == HwDepthFormat::Unorm16 ? 16 : 32;
  // This must precede any access to the hierarchical depth, because HierDepthWordAddress derives
  // the slice stride from `layout_`.
  layout_ = layout;
  depth_.emplace(machine, reg::AddressOf(registers(ContextReg::DepthWriteBase)), layout);
  hasMetadata_ = depth_info::kHierDepth.Get(info);
  // Without metadata both pending clears stay empty, so Test treats the planes as in any other
  // draw and Finish does nothing.
  if (!hasMetadata_) return;
  // A plane that this draw clears keeps its pending clear until the draw shows whether it covers the slice whole.
  const u32 cleared = reg::depth_render_control::kClearPlanes.Get(registers(ContextReg::DepthRenderControl));
  // The coverage bits span the view's slices alone, as SampleIndex counts from the view's first
  // slice. The counts are indexed by absolute slice and so need lastSlice_ + 1 entries.
  const u64 samples = u64{layout_.pitch} * layout_.height * layout_.samples * (lastSlice_ - firstSlice_ + 1);
  const auto newClear = [&] { return PlaneClear{std::vector<bool>(samples), std::vector<u64>(lastSlice_ + 1)}; };
  if (cleared & reg::kDepthPlane) depthClear_ = newClear();
  if (cleared & reg::kStencilPlane && stencil_ && StencilHasMetadata()) stencilClear_ = newClear();
  ExpandFastClears(!depthClear_, !stencilClear_);
}

bool DepthTarget::StencilHasMetadata() const {
  return !stencil_info::kNoHierStencil.Get(registers_(ContextReg::StencilInfo));
}

// Gives the one word that stands for the whole slice. When the view ends at slice 0 no stride is
// needed, and the size is not computed.
u64 DepthTarget::HierDepthWordAddress(u32 slice) const {
  const u64 sliceBytes =
      lastSlice_ > 0
          ? HierDepthSliceBytes(machine_, layout_,
                                reg::hier_depth_surface::kFixedBlock.Get(registers_(ContextReg::HierDepthSurface)))
          : 0;
  return reg::AddressOf(registers_(ContextReg::HierDepthBase)) + slice * sliceBytes;
}

void DepthTarget::ExpandFastClears(bool depth, bool stencil) {
  for (u32 slice = firstSlice_; slice <= lastSlice_; ++slice) ExpandSlice(slice, depth, stencil);
}

// Writes the clear value into the texels of a plane whose state bits are 0, then sets those bits,
// so that a second call leaves the plane alone. The depth plane is used unchecked: callers get
// here only once it exists and has metadata.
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

// Orders samples by slice, sample, row and column. With a pitch and height of 8 and 2 samples, x
// 3, y 2, sample 1 in the view's second slice gives ((1 * 2 + 1) * 8 + 2) * 8 + 3 = 211. The slice
// must not lie before the view's first.
u64 DepthTarget::SampleIndex(const ElementCoord& coord) const {
  return ((u64{coord.slice - firstSlice_} * layout_.samples + coord.sample) * layout_.height + coord.y) *
             layout_.pitch +
         coord.x;
}

void DepthTarget::Cover(std::optional<PlaneClear>& clear, const ElementCoord& coord) {
  const u64 index = SampleIndex(coord);
  // Overlapping primitives can reach a sample twice. Counting it once lets FinishClear take a full
  // count as proof that the slice is covered whole.
  if (clear->covered[index]) return;
  clear->covered[index] = true;
  ++clear->counts[coord.slice];
}

void DepthTarget::Finish() {
  if (depthClear_) FinishClear(*depthClear_, *depth_, Encode(FloatFromBits(registers_(ContextReg::DepthClear))), true);
  if (stencilClear_) FinishClear(*stencilClear_, *stencil_, {registers_(ContextReg::StencilClear)}, false);
  // Dropping the records makes a second call do nothing.
  depthClear_.reset();
  stencilClear_.reset();
}

// A slice covered whole keeps its texels and is marked cleared, with the depth's range in its word as the hierarchical
// depth keeps it. Elsewhere a pending clear is expanded first: a partial fast clear must be to the pending value.
void DepthTarget::FinishClear(PlaneClear& clear, Surface& plane, const Element& value, bool isDepth) {
  // Whole means the full pitch and height in every sample, including any tile padding beyond the
  // area drawn.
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
    // An untouched slice is skipped before the expansion, so a clear pending in it stays pending.
    if (clear.counts[slice] == 0) continue;
    // The expansion has to come before the writes, since FillSlice would overwrite the samples
    // written below. It changes no texels if no clear was pending.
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
  const HwDepthFormat format = DepthFormatOf(registers_(ContextReg::DepthInfo));
  return {format == HwDepthFormat::Float32 ? FloatBits(depth)
                                           : ToUnorm(depth, format == HwDepthFormat::Unorm16 ? 16 : 24)};
}

bool DepthTarget::Test(ElementCoord coord, float depth, bool isFrontFacing, std::optional<u8> stencilReference) {
  const u32 control = registers_(ContextReg::DepthControl), view = registers_(ContextReg::DepthView);
  // A slice past the view falls back to its first: in a view of slices 2 to 5, slice 1 becomes 3
  // and slice 4 becomes 2.
  coord.slice = firstSlice_ + (coord.slice <= lastSlice_ - firstSlice_ ? coord.slice : 0);
  const auto holds = [&](const std::optional<Surface>& plane) {
    // A sample outside a plane is treated as if the plane were absent: it passes that test and
    // writes nothing there. This also guards Cover, which indexes its bits unchecked.
    return plane && coord.sample < plane->Samples() && plane->Contains(coord.x, coord.y);
  };

  // A plane that the draw clears is not tested: each sample covered takes the clear value when the draw ends.
  const bool clearsDepth = depthClear_ && holds(depth_), clearsStencil = stencilClear_ && holds(stencil_);
  // Coverage is recorded before the tests, so a sample counts towards the clear even if the other
  // plane's test rejects it.
  if (clearsDepth) Cover(depthClear_, coord);
  if (clearsStencil) Cover(stencilClear_, coord);
  const bool testsDepth = depth_control::kDepthEnable.Get(control) && holds(depth_) && !clearsDepth;
  // Both sides are compared in the plane's own encoding, so a depth drawn again equals its stored
  // value despite rounding. A double holds floats and 24-bit integers exactly.
  const auto value = [&](const Element& element) -> double {
    if (DepthFormatOf(registers_(ContextReg::DepthInfo)) == HwDepthFormat::Float32) return FloatFromBits(element[0]);
    return Bits<0, 24>(element[0]);
  };
  const bool depthPasses = !testsDepth || Satisfies(depth_control::kDepthFunc.Get(control), value(Encode(depth)),
                                                    value(depth_->Read(coord)));

  bool stencilPasses = true;
  const u32 readOnly = reg::target_view::kReadOnlyPlanes.Get(view);
  if (depth_control::kStencilEnable.Get(control) && holds(stencil_) && !clearsStencil) {
    using namespace stencil_reference;
    // Back faces use the front state unless two-sided stencil is on.
    const bool isBack = !isFrontFacing && depth_control::kTwoSidedStencil.Get(control);
    const u32 masks = registers_(ContextReg::StencilReferences, isBack);
    const u8 old = u8(stencil_->Read(coord)[0]), reference = stencilReference.value_or(kReference.Get(masks));
    stencilPasses =
        Satisfies((isBack ? depth_control::kBackStencilFunc : depth_control::kFrontStencilFunc).Get(control),
                  reference & kReadMask.Get(masks), old & kReadMask.Get(masks));
    using namespace reg::stencil_ops;
    // The shift moves the back face's operations to where the front's lie, so the same fields
    // decode both.
    const u32 operations = registers_(ContextReg::StencilOps) >> (isBack ? kBackFaceShift : 0);
    // A stencil failure takes precedence over the depth result, which must be known by now to tell
    // the other two cases apart.
    const BitField operation = !stencilPasses ? kFail : depthPasses ? kPass : kDepthFail;
    const u8 updated = ApplyStencilOperation(operation.Get(operations), old, reference, kStep.Get(masks));
    // The update is stored before the return below, since failing samples change the stencil too.
    // With old 0x5A, updated 0xFF and write mask 0x0F, the plane receives 0x5F.
    if (!(readOnly & reg::kStencilPlane))
      stencil_->Write(coord, {(old & ~kWriteMask.Get(masks)) | (updated & kWriteMask.Get(masks))});
  }
  if (!depthPasses || !stencilPasses) return false;
  // Depth is written after both tests pass, and not at all when the depth test is disabled, even
  // if depth writes are on.
  if (testsDepth && depth_control::kDepthWrite.Get(control) && !(readOnly & reg::kDepthPlane))
    depth_->Write(coord, Encode(depth));
  return true;
}

}  // namespace qor::gpu
