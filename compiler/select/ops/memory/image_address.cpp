// The address registers of an image instruction, in the order in which the hardware reads them.
#include "compiler/select/merges.h"
#include "compiler/select/ops/memory/access.h"
#include "compiler/select/ops/memory/images.h"

namespace qor::sc {
namespace {

using enum MachineOp;

constexpr u32 kCoordinateSrc = 1;
// A sampling instruction has its offsets in one register: six bits each, a byte apart.
constexpr u32 kOffsetMask = 63;
constexpr u32 kOffsetSpacing = 8;

i32 TexelOffsetOf(const SCInst* inst, u32 axis) {
  const SCSamplerState* const state = inst->Image().samplerState;
  return state && axis < state->texelOffsets.size() ? i8(state->texelOffsets[axis]) >> 1 : 0;
}

class AddressBuilder {
 public:
  AddressBuilder(SCSelector& s, const SCInst* inst, SCMachineInstImage& image)
      : s_(s),
        inst_(inst),
        image_(image),
        axes_(ChannelSet::FirstN(InfoOf(inst->GetResourceDimension()).numDimensions)),
        coordinates_(inst->GetSrcChannelUsage(kCoordinateSrc)),
        address_(s) {}

  MachineSrc Build();

 private:
  bool IsLoad() const { return image_.Class() == MachineClass::ImageLoad; }

  void AddOffsets();
  void AddExtraValue(u32 spareChannel);
  void AddGradients();
  void AddCoordinates(std::optional<u32> levelSrc);

  SCSelector& s_;
  const SCInst* inst_;
  SCMachineInstImage& image_;
  ChannelSet axes_;         // The coordinates that can have an offset.
  ChannelSet coordinates_;  // The channels of source 1 that are not placed yet.
  u32 nextSrc_ = kCoordinateSrc + 1;
  RegisterTuple address_;
};

MachineSrc AddressBuilder::Build() {
  const bool hasLevel = inst_->Has(OpTrait::ExplicitLod);
  if (!IsLoad()) AddOffsets();
  if (image_.withBias) AddExtraValue(kW);
  const std::optional<u32> levelSrc =
      hasLevel && inst_->Has(OpTrait::SeparateOperands) ? std::optional(nextSrc_++) : std::nullopt;
  if (image_.withCompare) AddExtraValue(hasLevel || image_.withBias ? kZ : kW);
  if (inst_->Has(OpTrait::ExplicitGradients)) AddGradients();
  AddCoordinates(levelSrc);
  return address_.Join();
}

void AddressBuilder::AddOffsets() {
  MachineBuilder b = s_.AtEnd();
  u32 constant = 0;
  for (const u32 axis : kChannelsXYZ) constant |= u32{u8(TexelOffsetOf(inst_, axis))} << kOffsetSpacing * axis;
  image_.withOffset = constant != 0 || HasOffsetOperand(inst_->Opcode());
  if (!image_.withOffset) return;

  SCMachineInst* offsets = nullptr;
  if (constant == 0) {
    const u32 k = inst_->GetNumFixedSrcs() - (inst_->Has(OpTrait::IndexedSampler) ? 2 : 0);
    // Every channel that the operand gives has its field; the hardware reads those of the texture's axes.
    for (const u32 axis : inst_->GetSwizzle(k).UsedPositions()) {
      SCMachineInst* field = b.Emit(VAndB32, ReadSrc(s_, inst_, k, axis), kOffsetMask);
      if (axis != kX) field = b.Emit(VLshlB32, field, kOffsetSpacing * axis);
      offsets = offsets ? b.Emit(VOrB32, offsets, field) : field;
    }
  }
  address_.Add(offsets ? offsets : b.Emit(VMovB32, constant));
}

// The bias or the reference value: a source of its own, or a channel that the coordinates do not need.
void AddressBuilder::AddExtraValue(u32 spareChannel) {
  if (inst_->Has(OpTrait::SeparateOperands)) return address_.AddChannels(inst_, nextSrc_++, kChannelsX);
  address_.AddChannels(inst_, kCoordinateSrc, ChannelSet::Of(spareChannel));
  coordinates_.Clear(spareChannel);
}

// Each gradient gives the channels x, y and z that it reads. With 16-bit addresses, two-dimensional gradients are
// packed in two registers, and three-dimensional ones in two packed pairs followed by the two z values.
void AddressBuilder::AddGradients() {
  RegisterTuple values(s_);
  for (const u32 k : {nextSrc_, nextSrc_ + 1})
    values.AddChannels(inst_, k, inst_->GetSrcChannelUsage(k) & kChannelsXYZ);
  const u32 n = values.size();
  if (!image_.a16 || (n != 4 && n != 6)) {
    for (u32 i = 0; i < n; ++i) address_.Add(values[i]);
    return;
  }
  const u32 secondPair = n == 4 ? 2 : 3;
  address_.Add(EmitPackLowHalves(s_.AtEnd(), values[0], values[1]));
  address_.Add(EmitPackLowHalves(s_.AtEnd(), values[secondPair], values[secondPair + 1]));
  if (n == 6) {
    address_.Add(values[2]);
    address_.Add(values[5]);
  }
}

// A load has no register for offsets, so they are added to its coordinates.
void AddressBuilder::AddCoordinates(std::optional<u32> levelSrc) {
  RegisterTuple values(s_);
  for (const u32 c : coordinates_) {
    const MachineSrc value = ReadSrc(s_, inst_, kCoordinateSrc, c);
    const i32 offset = IsLoad() && axes_.Has(c) ? TexelOffsetOf(inst_, c) : 0;
    values.Add(offset == 0 ? value : s_.AtEnd().Emit(VAddU32, offset, value));
  }
  if (levelSrc) values.AddChannels(inst_, *levelSrc, kChannelsX);

  const u32 perRegister = image_.a16 ? 2 : 1;
  for (u32 i = 0; i < values.size(); i += perRegister) {
    const bool isPair = image_.a16 && i + 1 < values.size();
    address_.Add(isPair ? EmitPackLowHalves(s_.AtEnd(), values[i], values[i + 1]) : values[i]);
  }
}

}  // namespace

void BuildImageAddress(SCSelector& s, const SCInst* inst, SCMachineInstImage& image) {
  const u32 firstNewId = s.compiler.counters.machineInst;
  SetSrcs(&image, {AddressBuilder(s, inst, image).Build(), 0});

  SCMachineInst* const merge = image.GetSrcDef(0);
  if (!merge || !merge->Is(Merge) || merge->Id() < firstNewId) return;
  // The other pixels of the quad must have their coordinates in the tuple, even if they do not take the branch.
  if (s.Stage() == SCStage::Pixel && inst->Has(OpTrait::ImplicitDerivatives)) HoistToOperandBlock(s, merge);
  CoalesceMergeParts(&image);
}

}  // namespace qor::sc
