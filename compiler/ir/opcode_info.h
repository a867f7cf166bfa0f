// What is known about each middle-IR opcode, whatever the hardware.
#pragma once

#include <array>
#include <initializer_list>

#include "common/flags.h"
#include "compiler/core/channels.h"
#include "compiler/ir/opcodes.h"

namespace qor::sc {

// Which channels of its sources an opcode reads; see SCInst::GetSrcChannelUsage.
enum class OpCategory : u8 {
  PerChannel = 0,
  Scalar = 1,  // Never in the table: what PerChannel becomes for an opcode with the scalar layout.
  Xyw = 2,
  Dot2Add = 3,
  Xyz = 4,
  Dot4 = 5,
  RingWrite = 6,
  XyzThenW = 7,
  PerChannelImage = 8,
  Image = 9,
  WholeImage = 10,
  Buffer = 11,
  MemoryLoad = 13,
  MemoryStore = 14,
  Derivative = 15,
  Double = 16,
  ShareRead = 17,
  ShareWrite = 18,
  Sync = 19,
  UavLoad = 20,
  UavWrite = 21,
  Op389 = 22,
  ChannelPairs = 23,
  Int64 = 24,
  Shift64 = 26,
  Gds = 27,
  Lds = 28,
  Gds64 = 29,
  Lds64 = 30,
  Half = 31,
  SmallInteger = 32,
  Whole = 33,
};

// How a new instruction of the opcode starts out.
enum class OpLayout : u8 {
  Bare = 0,
  Dst = 1 << 0,   // The destination names a symbol.
  Root = 1 << 1,  // It joins the unit's root set.
  Kept = 1 << 2,  // It has the Root flag without joining the set.
  Held = 1 << 3,
  Decl = 1 << 4,  // It has the Slotless and WritesNothing flags.
};
QOR_FLAGS(OpLayout)

// The family of selection routines that takes the opcode.
enum class OpVisit : u8 {
  // clang-format off
  None, Alu, Move, Kill, Kill82, Export, RingWrite, Image, Buffer, LoadConstant, LoadArray, StoreArray, UavLoad, UavWrite,
  Gds, Gws, Fence, TableJump, ScopeCopy, Op42, ShareRead, ShareWrite, SpecialValues, Op474,
  // clang-format on
};

enum class OpTrait : u8 {
  TexResource = 0,        // Has an ImagePayload.
  QuadDerivative = 2,     // A difference between neighbouring pixels.
  BufResource = 3,        // Has a BufferPayload.
  ExplicitGradients = 4,  // A sample with gradient sources.
  MemAccess = 5,
  ExportCollector = 6,
  AluClass = 7,
  Export = 13,
  Kill = 16,
  UnaryKill = 17,
  CompareKill = 18,
  DeclarationLike = 19,   // Names a value that exists before the program runs: a literal, an input, a symbol.
  InputDeclaration = 20,  // A declared input that the targets may release.
  Interpolation = 21,
  SystemValue = 22,  // A value that the hardware hands the program when it starts.
  MemoryLoad = 26,   // Source 1 is the memory, source 2 the address.
  Trait27 = 27,      // Carried by the array load alone, where the target widens it (see SCOpcodeDescriptors).
  MemoryStore = 28,
  MoveLike = 30,
  WritesAllChannels = 33,  // Stands for every channel at once, whatever its mask says: the undefined value.
  FenceOrTimer = 37,
  ViewLoad = 38,
  UavWrite = 39,       // Stores and atomics.
  ReadWriteLoad = 40,  // Reads a view as a read-write resource.
  Lds = 42,
  LdsWrite = 43,       // Stores, and atomics that return nothing.
  LdsRead = 47,        // Source 1 is the address, source 2 the memory.
  LdsSingleRead = 52,  // Puts one value in the data share's output queue.
  LdsPairRead = 53,    // Puts two values in the queue, from two addresses.
  LdsReturning = 54,
  Gds = 55,
  GdsWrite = 56,
  GdsRead = 59,
  GdsReturning = 64,
  Trait65 = 65,  // Carried by the resource and memory accesses that the target model counts as fetches.
  Timer = 68,
  Trait74 = 74,  // Carried by the stores and, where the target does not widen it, the array load.

  ResourceUse = 80,     // The stage's result lists the resource as used.
  ImplicitDerivatives,  // Needs the other pixels of the quad to run.
  FloatModeSensitive,
  VariableSrcs,      // The source count of the table is only where a new instruction starts.
  IndexedResource,   // A source chooses the resource.
  IndexedSampler,    // One more source, the last, chooses the sampler.
  SeparateOperands,  // Bias, level and reference value are sources of their own.
  ExtraCoordinate,   // The last source is one more coordinate.
  CoordXY,           // These three: coordinate channels that are read whatever the resource's dimension.
  CoordZ,
  CoordW,
  ExplicitLod,
  LodBias,
  DepthCompare,
  Gather,
  CompareToMask,  // The compares that the hardware has; they yield all ones or zero.
  CompareToSet,
  ChannelSelect,
  WidenedLoad,  // An array load that the target widens into a fetch of its own (see SCOpcodeDescriptors).
};

class OpTraitSet {
 public:
  constexpr OpTraitSet() = default;
  constexpr OpTraitSet(std::initializer_list<OpTrait> traits) {
    for (OpTrait trait : traits) words_[ToUnderlying(trait) / 64] |= u64{1} << ToUnderlying(trait) % 64;
  }
  constexpr bool Has(OpTrait trait) const { return words_[ToUnderlying(trait) / 64] >> ToUnderlying(trait) % 64 & 1; }
  constexpr void Set(OpTrait trait) { words_[ToUnderlying(trait) / 64] |= u64{1} << ToUnderlying(trait) % 64; }

 private:
  u64 words_[2] = {};
};

struct SCOpcodeInfo {
  const char* name = nullptr;  // Null for a number that no opcode has.
  OpCategory category{};
  u8 numSrcs = 0;
  Flags<OpLayout> layout;
  OpVisit visit{};
  OpTraitSet traits;

  constexpr bool Has(OpTrait trait) const { return traits.Has(trait); }

  constexpr ChannelSet ExtraCoordChannels() const {
    ChannelSet channels = Has(OpTrait::CoordXY) ? kChannelsXY : ChannelSet();
    channels.Set(kZ, Has(OpTrait::CoordZ));
    channels.Set(kW, Has(OpTrait::CoordW));
    return channels;
  }
};

extern const std::array<SCOpcodeInfo, kNumIrOps> kOpcodeInfos;

inline const SCOpcodeInfo& InfoOf(IrOp op) { return kOpcodeInfos[ToUnderlying(op)]; }

class SCArena;

// The descriptors of one compile, each made from its opcode's row the first time an instruction or a question needs
// it. A few opcodes adjust their descriptor when their first instruction is made, by what the target does with them:
// from then on every instruction of the opcode in the compile sees the adjusted descriptor, and the next compile
// starts again from the rows.
class SCOpcodeDescriptors {
 public:
  explicit SCOpcodeDescriptors(SCArena& arena) : arena_(arena) {}

  // Null for a number that no opcode has.
  SCOpcodeInfo* Get(IrOp op);

 private:
  SCArena& arena_;
  std::array<SCOpcodeInfo*, kNumIrOps> descriptors_{};
};

// Declarations, inputs and the undefined value: their destinations are no computed values, so the allocation neither
// rebinds nor pins them.
constexpr bool HasSpecialOpcodeFlags(const SCOpcodeInfo& info) {
  return info.Has(OpTrait::DeclarationLike) || info.Has(OpTrait::InputDeclaration) || info.Has(OpTrait::SystemValue) ||
         info.Has(OpTrait::WritesAllChannels);
}

// Numbers without a row (0 to 12, 348, 349 and those past the table) name no opcode: no instruction may have them.
inline bool HasDescriptor(IrOp op) { return ToUnderlying(op) < kNumIrOps && InfoOf(op).name; }

// 42 and 103, which the descriptors set apart from the rest of their visit family.
constexpr bool IsGroup42Op(IrOp op) { return op == IrOp::Op42 || op == IrOp::Op103; }

// The level-zero form of a sampling opcode with an explicit level.
IrOp GetReducedOpcode(IrOp op);

// Whether the opcode's level is dropped by moving the coordinate's z selector to w, and not by dropping w.
bool DropsThirdChannel(IrOp op);

}  // namespace qor::sc
