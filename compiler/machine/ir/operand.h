// The operands of machine instructions, and the source slots that read them.
#pragma once

#include "common/types.h"

namespace qor::sc {

class SCIlSymbol;
class SCMachineBlock;
class SCMachineInst;
struct SCFunctionInterface;

enum class OperandKind : u8 {
  None = 0,  // The placeholder destination of branches and notes.
  Vgpr = 1,
  Sgpr = 2,
  M0 = 3,
  Exec = 4,
  Vcc = 5,
  Scc = 6,
  FlatScratch = 7,
  HwRegister = 8,  // What s_setreg writes.
  VirtualVgpr = 9,
  VirtualSgpr = 10,
  LaneMask = 11,  // A virtual SGPR pair with one bit for each lane.
  VirtualM0 = 12,
  Attribute = 13,  // An interpolated input; the register is 4 * attribute + channel.

  PositionExport = 15,
  NullExport = 16,
  DepthExport = 17,
  ColorExport = 18,
  ParamExport = 19,

  // A token stands for the contents of a memory space. Accesses read and define it, which keeps them in order.
  LdsToken = 20,
  GdsToken = 21,
  UavToken = 22,
  RingToken = 23,  // The rings between stages, and messages.
  GlobalToken = 24,
  ScratchToken = 25,  // The register is the scratch segment.
  TessFactorToken = 26,
  Token27 = 27,

  StackObject = 29,  // The register is the object's index in the graph.
  LiveMask = 30,     // The pixels that no kill has removed.
  StageOutput = 31,
  Immediate = 32,
  BlockRef = 33,
  FunctionRef = 34,
  Special35 = 35,
  Special36 = 36,
  Special37 = 37,
  Special38 = 38,
  Special39 = 39,
  SymbolRef = 40,  // The register holds four component selectors, or a write mask.
};

// The bytes of one register of the kind.
constexpr u32 GetTypeByteSize(OperandKind kind) {
  using enum OperandKind;
  return kind == Exec || kind == Vcc || kind == FlatScratch || kind == LaneMask || kind == LiveMask ? 8 : 4;
}

// A register operand is one object, shared by the instruction that defines it and every slot that reads it.
// Immediates and references belong to a single slot.
struct SCMachineOperand {
  using enum OperandKind;

  OperandKind kind = None;
  u16 size = 0;  // In bytes.
  i32 reg = -1;
  SCMachineInst* def = nullptr;  // Null for all but registers and tokens, and for those that nothing defines.
  union {
    u64 value = 0;  // Zero-extended.
    SCMachineBlock* block;
    SCFunctionInterface* function;
    SCIlSymbol* symbol;
  };
  void* passData = nullptr;  // Belongs to the running pass. Copies do not take it.

  bool IsVgpr() const { return kind == Vgpr || kind == VirtualVgpr; }
  bool IsSgpr() const { return kind == Sgpr || kind == VirtualSgpr || kind == LaneMask; }
  bool IsM0() const { return kind == M0 || kind == VirtualM0; }
  bool IsVirtual() const { return kind >= VirtualVgpr && kind <= VirtualM0; }
  bool IsExportTarget() const { return kind >= PositionExport && kind <= ParamExport; }
  bool IsMemoryToken() const { return kind >= LdsToken && kind <= Token27; }
  // A register or a token: what instructions define, and use maps record.
  bool IsRegisterOrToken() const {
    return kind != Immediate && kind != BlockRef && kind != FunctionRef && kind != SymbolRef;
  }
  bool IsImmediate() const { return kind == Immediate; }
  bool IsCopiedPerSlot() const { return kind == Immediate || kind == BlockRef; }
  u32 Imm32() const { return u32(value); }
  u32 Dwords() const { return (size + 3u) / 4; }
};

// Null is no value.
inline bool IsRegisterOrToken(const SCMachineOperand* operand) { return operand && operand->IsRegisterOrToken(); }

// One source of an instruction: `size` bytes of the operand, from byte `offset`.
struct SCMachineSrcSlot {
  SCMachineOperand* operand = nullptr;
  u16 size = 0;
  u16 offset = 0;

  i32 FirstReg() const { return operand->reg + offset / 4; }
  u32 Dwords() const { return (size + 3u) / 4; }
  bool operator==(const SCMachineSrcSlot&) const = default;
};

// How a source narrower than its opcode expects is widened.
enum class SrcExtension : u8 { None = 0, Zero = 1, Sign = 2 };

}  // namespace qor::sc
