// The opcodes of the machine IR and what is known about each.
#pragma once

#include <array>
#include <string_view>

#include "common/flags.h"
#include "common/types.h"

namespace qor::sc {

enum class MachineOp : u16 {
#define QOR_MACHINE_OP(name, ...) name,
#include "compiler/machine/ir/opcodes.def"
#undef QOR_MACHINE_OP
  None,  // Not an opcode; it has no row.
};
inline constexpr u32 kNumMachineOps = ToUnderlying(MachineOp::None);

// The instruction class of an opcode: Vop2 stands for SCMachineInstVop2, and so on. Each family is one run.
enum class MachineClass : u8 {
  None,
  // clang-format off
  DsAtomic, DsGws, DsRead, DsWriteSrc2, DsWrite,
  DescriptorBfe,
  Export,
  FlatAtomic, FlatLoad, FlatStore,
  GlobalAtomic, GlobalLoad, GlobalStore,
  ImageAtomic, ImageGather, ImageLoad, ImageResInfo, ImageSample, ImageStore,
  Control, Fence, Note, InitValue, Label, Pseudo, Reloc, StackAlloc,
  BufferInvalidate,
  OperandTable,
  SmemLoad, SmemCache, SmemStore,
  Sop1, SopJump, Sop2, Sopc, Sopk,
  SoppBranch, SoppCondBranch, Sopp,
  ScratchLoad, ScratchStore,
  TbufferLoad, TbufferStore, BufferAtomic, BufferLoad, BufferStore,
  ValuCrossLane, Vintrp, VmovWide, Vop1, Vop2, Vop2Carry, Vcndmask, Vmadak, Vreadlane, Vwritelane, Vop3, Vop3p,
  VdivFmas, Vreceivelane, Vop3Binary, Vop3Sdst, Vopc,
  // clang-format on
};

enum class DataType : u8 { Bits = 0, Address = 1, Float = 2, Mask = 3, Uint = 4, Int = 5 };

enum class MachineOpTrait : u16 {
  Commutative = 1 << 0,      // Sources 0 and 1 may be exchanged.
  Symmetric3 = 1 << 1,       // Sources 0, 1 and 2 may stand in any order.
  MinMax = 1 << 2,           // The result depends on the instruction's MinMaxMode.
  Rounds = 1 << 3,           // The result depends on the instruction's RoundMode.
  FloatMode = 1 << 4,        // The result depends on the instruction's DenormMode.
  ImplicitMaskDst = 1 << 5,  // Writes a lane mask besides its result: destination 1, or else VCC.
  ImplicitMaskSrc = 1 << 6,  // Reads a lane mask, which the short encoding takes from VCC.
  TestsVcc = 1 << 7,
  TestsMask = 1 << 8,  // Branches on VCC or EXEC.
  NoSubDword = 1 << 9,
  WritesExec = 1 << 10,  // The save-exec and write-exec instructions.
  ReadsExec = 1 << 11,
  IntClamp = 1 << 12,  // An integer opcode that may carry the clamp bit.
  Packed16 = 1 << 13,
  Packed8 = 1 << 14,
};
QOR_FLAGS(MachineOpTrait)

inline constexpr u32 kFirstIsaGeneration = 13;
inline constexpr u32 kNumIsaGenerations = 4;

struct SCMachineOpcodeInfo {
  static constexpr u32 kNumSizedSrcs = 8;

  std::string_view name;
  MachineClass machineClass;
  DataType dstType;
  u8 dstSize;
  DataType srcType;
  u8 srcSizes[kNumSizedSrcs];  // 0 where the opcode prescribes none.
  u8 generations;              // Bit n: generation kFirstIsaGeneration + n has the opcode.
  i16 hwOpcodes[kNumIsaGenerations];
  Flags<MachineOpTrait> traits;
  u8 cost = 1;
  u8 instructionCount = 1;
  u8 bytesLoaded = 0;
  u8 bytesStored = 0;
  MachineOp counterpart = MachineOp::ScOpUnknown;  // The scalar opcode that computes the same.

  constexpr bool Has(MachineOpTrait trait) const { return traits.Has(trait); }

  // The bytes of one element of a packed result, or of the whole of any other.
  constexpr u32 DstElementSize() const {
    return Has(MachineOpTrait::Packed16) ? dstSize / 2 : Has(MachineOpTrait::Packed8) ? dstSize / 4 : dstSize;
  }
};

extern const SCMachineOpcodeInfo kMachineOpcodeInfos[kNumMachineOps];

inline const SCMachineOpcodeInfo& InfoOf(MachineOp op) { return kMachineOpcodeInfos[ToUnderlying(op)]; }

// The integer multiplies whose result is the low 32 bits of the product.
bool IsIntMultiplyOpcode(MachineOp op);

// For a table whose rows name their opcodes in a field `opcode`, the first row of each opcode, so that a lookup need
// not search the table: kNoOpcodeRow where the table has none.
inline constexpr u8 kNoOpcodeRow = UINT8_MAX;
template <typename Row, size_t kRows>
constexpr std::array<u8, kNumMachineOps> RowsByOpcode(const Row (&table)[kRows]) {
  static_assert(kRows < kNoOpcodeRow);
  std::array<u8, kNumMachineOps> rows{};
  rows.fill(kNoOpcodeRow);
  for (u32 i = kRows; i-- > 0;) rows[ToUnderlying(table[i].opcode)] = u8(i);
  return rows;
}

}  // namespace qor::sc
