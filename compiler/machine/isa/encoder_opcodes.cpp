// The hardware opcodes that are derived from another opcode, from an operation or from a size.
#include "compiler/machine/isa/encoder.h"

namespace qor::sc {
namespace {

using Op = MachineOp;

// Where the one-word vector formats lie among the three-operand opcodes. Pairs are for the two families.
constexpr u32 kVop2InVop3 = 256;
constexpr u32 kNumVop2Opcodes = 64;
constexpr u32 kVop1InVop3[] = {384, 320};
constexpr u32 kVintrpInVop3 = 624;
constexpr u32 kNumVintrpOpcodes = 4;

u32 Offset(u32 op, u32 distance) { return op == kNoHwOpcode ? op : op + distance; }

u32 OffsetIfAmong(u32 op, u32 distance, std::initializer_list<u32> ops) {
  return std::find(ops.begin(), ops.end(), op) == ops.end() ? kNoHwOpcode : op + distance;
}

// The opcodes of the 32-bit atomics of one format, -1 where there is none.
struct AtomicOpcodes {
  i16 signedMax, unsignedMax, floatMax, signedMin, unsignedMin, floatMin;
  std::array<i16, 9> others;  // From AtomicOp::Add on.
};
constexpr AtomicOpcodes kImageAtomics[] = {
    {22, 23, 31, 20, 21, 30, {17, 28, 27, 19, 18, 15, 24, 25, 26}},
    {22, 23, -1, 20, 21, -1, {18, 28, 27, -1, 19, 16, 24, 25, 26}},
};
constexpr AtomicOpcodes kBufferAtomics[] = {
    {55, 56, 64, 53, 54, 63, {50, 61, 60, 52, 51, 48, 57, 58, 59}},
    {70, 71, -1, 68, 69, -1, {66, 76, 75, -1, 67, 64, 72, 73, 74}},
};
constexpr AtomicOpcodes kDsAtomics = {6, 8, 19, 5, 7, 18, {0, 4, 3, 2, 1, 13, 9, 10, 11}};
constexpr u32 kBufferWide = 32, kDsReturns = 32, kDsWide = 64, kDsSrc2 = 128;

// `type` is the letter of the mnemonic's suffix.
u32 Pick(const AtomicOpcodes& opcodes, AtomicOp atomicOp, char type) {
  i32 opcode;
  if (atomicOp == AtomicOp::Max) {
    opcode = type == 'i' ? opcodes.signedMax : type == 'f' ? opcodes.floatMax : opcodes.unsignedMax;
  } else if (atomicOp == AtomicOp::Min) {
    opcode = type == 'i' ? opcodes.signedMin : type == 'f' ? opcodes.floatMin : opcodes.unsignedMin;
  } else {
    opcode = opcodes.others[ToUnderlying(atomicOp) - ToUnderlying(AtomicOp::Add)];
  }
  return opcode < 0 ? kNoHwOpcode : u32(opcode);
}

}  // namespace

u32 SCIsaEncoder::GetSopkOpcode(MachineOp op) const {
  const bool second = isa_.IsSecondFamily();
  switch (op) {
    case Op::SMovB32: return 0;
    case Op::SCmovB32: return second ? 1 : 2;
    case Op::SAddI32: return second ? 14 : 15;
    case Op::SMulI32: return second ? 15 : 16;
    default: return kNoHwOpcode;
  }
}

// The twelve integer compares follow the conditional move.
u32 SCIsaEncoder::GetSopkCompareOpcode(u32 sopcOpcode) const {
  return sopcOpcode < 12 ? GetSopkOpcode(Op::SCmovB32) + 1 + sopcOpcode : kNoHwOpcode;
}

u32 SCIsaEncoder::Vop1ToVop3Opcode(u32 op) const { return Offset(op, kVop1InVop3[isa_.IsSecondFamily()]); }
u32 SCIsaEncoder::Vop2ToVop3Opcode(u32 op) { return Offset(op, kVop2InVop3); }
u32 SCIsaEncoder::Vop3ToVop2Opcode(u32 op) {
  return op - kVop2InVop3 < kNumVop2Opcodes ? op - kVop2InVop3 : kNoHwOpcode;
}

u32 SCIsaEncoder::VintrpToVop3Opcode(u32 op) const {
  return isa_.IsSecondFamily() && op < kNumVintrpOpcodes ? op + kVintrpInVop3 : kNoHwOpcode;
}

// Each variant lies at a fixed distance from its plain opcode, with a shorter one among the coarse-derivative samples.
u32 SCIsaEncoder::GetSampleOffsetVariant(u32 op) {
  return std::min(OffsetIfAmong(op, 16, {32, 34, 36, 39, 64, 68, 71}), OffsetIfAmong(op, 4, {104}));
}

u32 SCIsaEncoder::GetSampleBiasVariant(u32 op) { return OffsetIfAmong(op, 5, {32, 48, 64, 80}); }

u32 SCIsaEncoder::GetSampleCompareVariant(u32 op) {
  return std::min(OffsetIfAmong(op, 8, {32, 34, 36, 37, 39, 48, 50, 52, 53, 55, 64, 71, 80, 87}),
                  OffsetIfAmong(op, 2, {104, 108}));
}

u32 SCIsaEncoder::GetSampleClampVariant(u32 op) {
  return OffsetIfAmong(op, 1,
                       {32, 34, 37, 40, 42, 45, 48, 50, 53, 56, 58, 61, 64, 69, 72, 80, 85, 88, 104, 106, 108, 110});
}

u32 SCIsaEncoder::GetAtomicOpcode(MachineOp op, AtomicOp atomicOp, bool returns) const {
  if (atomicOp == AtomicOp::None) return GetHwOpcode(op);
  if (atomicOp > AtomicOp::Xor || !isa_.HasOpcode(op)) return kNoHwOpcode;
  const SCMachineOpcodeInfo& info = InfoOf(op);
  const char type = info.name[info.name.rfind('_') + 1];
  const bool isWide = info.name.ends_with("64");

  if (info.machineClass == MachineClass::DsAtomic) {
    if (atomicOp == AtomicOp::Exchange && !returns) return kNoHwOpcode;
    const u32 form = returns ? kDsReturns : info.name.starts_with("ds_atomic_src2") ? kDsSrc2 : 0;
    return Pick(kDsAtomics, atomicOp, type) + form + (isWide ? kDsWide : 0);
  }
  if (atomicOp == AtomicOp::ReverseSubtract && isa_.Number() != 13) return kNoHwOpcode;
  const bool family = isa_.IsSecondFamily();
  if (info.machineClass == MachineClass::ImageAtomic) return Pick(kImageAtomics[family], atomicOp, type);
  return Offset(Pick(kBufferAtomics[family], atomicOp, type), isWide ? kBufferWide : 0);
}

// Each opcode after the one for a dword moves twice as much.
u32 SCIsaEncoder::GetScalarMemoryOpcode(MachineOp op, u32 bytes) const {
  const auto sized = [&](u32 first, u32 maxBytes) {
    return std::has_single_bit(bytes) && bytes >= 4 && bytes <= maxBytes ? first + Log2(bytes / 4) : kNoHwOpcode;
  };
  switch (op) {
    case Op::SLoadDwordx: return sized(0, 64);
    case Op::SBufferLoadDwordx: return sized(8, 64);
    case Op::SBufferStoreDwordx: return isa_.HasOpcode(op) ? sized(24, 16) : kNoHwOpcode;
    default: return kNoHwOpcode;
  }
}

// The natural format of a typed access has one 32-bit channel for each component that its opcode names; the 16-bit
// forms count a dword for each component too. An untyped access has none.
u32 SCIsaEncoder::GetBufferDataFormat(BufferDataFormat format, MachineOp op) {
  using enum BufferDataFormat;
  if (format != Natural) return ToUnderlying(format);
  const SCMachineOpcodeInfo& info = InfoOf(op);
  if (info.machineClass != MachineClass::TbufferLoad && info.machineClass != MachineClass::TbufferStore) {
    return ToUnderlying(Natural);
  }
  constexpr BufferDataFormat kByComponents[] = {Natural, X32, X32Y32, X32Y32Z32, X32Y32Z32W32};
  const u32 components = std::max(info.bytesLoaded, info.bytesStored) / 4;
  return ToUnderlying(components < std::size(kByComponents) ? kByComponents[components] : Natural);
}

u32 SCIsaEncoder::GetBufferNumberFormat(BufferNumberFormat format) {
  constexpr u8 kHwFormats[] = {7, 0, 1, 2, 3, 4, 5, 7};
  return kHwFormats[ToUnderlying(format)];
}

u32 SCIsaEncoder::GetFlatScratchLoEncoding() const {
  if (!isa_.HasOpcode(Op::InitFlatScratch)) Fail("this generation has no flat scratch");
  return isa_.IsSecondFamily() ? 102 : 104;
}

}  // namespace qor::sc
