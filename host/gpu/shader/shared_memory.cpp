// Accesses to a group's shared memory and to the global data share, and the lane exchanges that go through them.
#include <cstring>

#include "host/gpu/shader/atomics.h"
#include "host/gpu/shader/units.h"
#include "host/gpu/stop.h"

namespace qor::gpu {
namespace {

constexpr BitField kGlobalSize{0, 16}, kGlobalBase{16, 16};

// The bytes that M0 lets the wave reach.
class Window {
 public:
  Window(Wave& wave, bool isGlobal) {
    const u32 m0 = wave.M0();
    bytes_ = std::as_writable_bytes(isGlobal ? wave.machine.globalDataShare : wave.sharedMemory);
    if (isGlobal) bytes_ = bytes_.subspan(kGlobalBase.Get(m0));
    bytes_ = bytes_.first(std::min<size_t>(bytes_.size(), isGlobal ? kGlobalSize.Get(m0) : m0));
  }

  // A shader may read out of bounds and drop the value, so only writing there is a fault.
  u64 Read(u32 address, u32 size) const {
    u64 value = 0;
    address = Aligned(address, size);
    if (u64{address} + size > bytes_.size()) return Make64(kJunk, kJunk) & LowMask<u64>(8 * size);
    std::memcpy(&value, &bytes_[address], size);
    return value;
  }

  void Write(u32 address, u32 size, u64 value) {
    address = Aligned(address, size);
    if (u64{address} + size > bytes_.size()) {
      Stop("write at 0x%x is outside the %zu bytes of shared memory", address, bytes_.size());
    }
    std::memcpy(&bytes_[address], &value, size);
  }

 private:
  static u32 Aligned(u32 address, u32 size) { return AlignDown(address, std::min(size, 4u)); }

  std::span<std::byte> bytes_;
};

// Bits 14 and 15 set: from generation 15 the lanes of the mask in bits 0-4 (inverted) rotate by the count in bits 5-9,
// backward with bit 10. Bit 15 alone: each quad permuted. Bit 15 clear: and, or and xor masks on the lane in its 32.
u32 SwizzleSource(Generation generation, u32 pattern, u32 lane) {
  constexpr u32 kRotation = 0xC000, kGroup = 32, kGroupMask = kGroup - 1;
  if (HasNewEncoding(generation) && (pattern & kRotation) == kRotation) {
    const u32 rotating = ~Bits<0, 5>(pattern) & kGroupMask, count = Bits<5, 5>(pattern);
    const u32 moved = Bit<10>(pattern) ? lane - count : lane + count;
    return (lane & ~rotating) | (moved & rotating);
  }
  if (Bit<15>(pattern)) return AlignDown(lane, 4) + ExtractBits(pattern, lane % 4 * 2, 2);
  return AlignDown(lane, kGroup) + (((lane & Bits<0, 5>(pattern)) | Bits<5, 5>(pattern)) ^ Bits<10, 5>(pattern));
}

// A lane that is switched off gives 0.
void ExchangeLanes(Wave& wave, const Instruction& inst) {
  const bool isSwizzle = inst.info->op == Op::Swizzle;
  const Lanes addresses = wave.Vgpr(inst.address.index);
  const Lanes values = isSwizzle ? addresses : wave.Vgpr(inst.data[0].index);
  Lanes& results = wave.VgprForWrite(inst.dst.index);
  for (u32 lane : SetBits(wave.Exec())) {
    const u32 source = isSwizzle ? SwizzleSource(wave.machine.generation, inst.immediate, lane)
                                 : (addresses[lane] + inst.immediate) / 4 % kWaveSize;
    results[lane] = wave.Exec() >> source & 1 ? values[source] : 0;
  }
}

// Adds or subtracts the number of live lanes, and gives all of them the old count.
void Count(Wave& wave, const Instruction& inst) {
  Window window(wave, inst.isGlobal);
  const u32 old = u32(window.Read(inst.immediate, 4));
  const u32 lanes = std::popcount(wave.Exec());
  window.Write(inst.immediate, 4, inst.info->op == Op::Append ? old + lanes : old - lanes);
  Lanes& results = wave.VgprForWrite(inst.dst.index);
  for (u32 lane : SetBits(wave.Exec())) results[lane] = old;
}

u64 LaneValue(std::span<const Lanes> dwords, u32 lane) {
  return dwords.empty() ? 0 : Make64(dwords[0][lane], dwords.size() > 1 ? dwords[1][lane] : 0);
}

u64 ApplySharedAtomic(Window& window, const Instruction& inst, u32 base, u32 address, u64 operand, u64 second) {
  const OpInfo& info = *inst.info;
  if (info.operandInMemory) {
    // The distance to the operand, in dwords, is in the offset or in the top of the address.
    const bool inAddress = Bit<15>(inst.immediate);
    address = inAddress ? Bits<0, 17>(base) : base;
    operand = window.Read(address + 4 * SignExtend(inAddress ? base >> 17 : inst.immediate, 15), info.bytes);
  }
  // Here the value to compare with comes first.
  if (info.atomic == AtomicOp::CompareSwap || info.atomic == AtomicOp::FloatCompareSwap) std::swap(operand, second);
  const u64 old = window.Read(address, info.bytes);
  window.Write(address, info.bytes, ApplyAtomic(info.atomic, info.bytes, old, operand, second));
  return old;
}

void Access(Wave& wave, const Instruction& inst) {
  const OpInfo& info = *inst.info;
  Window window(wave, inst.isGlobal);
  const Lanes addresses = wave.Vgpr(inst.address.index);
  const std::span<const Lanes> data[] = {wave.Vector(inst.data[0]), wave.Vector(inst.data[1])};
  const std::span<Lanes> results = wave.VectorForWrite(inst.dst);
  const u32 dwords = DivRoundUp<u32>(info.bytes, 4);
  for (u32 lane : SetBits(wave.Exec())) {
    const u64 operands[] = {LaneValue(data[0], lane), LaneValue(data[1], lane)};
    for (u32 part = 0; part < (info.pairStride ? 2 : 1); ++part) {
      const u32 offset =
          info.pairStride ? ExtractBits(inst.immediate, 8 * part, 8) * info.pairStride * info.bytes : inst.immediate;
      const u32 address = addresses[lane] + offset;
      u64 result = 0;
      if (info.op == Op::Store) {
        window.Write(address, info.bytes, operands[part]);
      } else if (info.op == Op::Atomic) {
        result = ApplySharedAtomic(window, inst, addresses[lane], address, operands[part], operands[1]);
      } else {
        result = window.Read(address, info.bytes);
        if (info.isSigned) result = SignExtend(u32(result), 8 * info.bytes);
      }
      for (u32 i = 0; i < dwords && inst.dst; ++i) results[part * dwords + i][lane] = u32(result >> 32 * i);
    }
  }
}

}  // namespace

void ExecuteSharedMemory(Wave& wave, const Instruction& inst) {
  switch (inst.info->op) {
    case Op::Swizzle:
    case Op::Permute: return ExchangeLanes(wave, inst);
    case Op::Append:
    case Op::Consume: return Count(wave, inst);
    case Op::Load:
    case Op::Store:
    case Op::Atomic: return Access(wave, inst);
    default: Stop("the instruction is not modelled");
  }
}

}  // namespace qor::gpu
