// What each instruction needs of the mode register, and a forward data flow over the ways that the wave takes.
#include "compiler/backend/passes/float_mode.h"

#include "common/bits.h"
#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/cfg.h"
#include "compiler/machine/ir/builder.h"
#include "compiler/machine/isa/isa_generation.h"
#include "compiler/machine/result/result_builder.h"

namespace qor::sc {
namespace {

using enum MachineOp;

// Modes are handled as 8-bit values. The markers kUnreached and kUnknown use the bits above these,
// so no mode can equal either of them.
constexpr u32 kModeBits = 8;
constexpr i32 kModeRegister = 1;

// The fields for single precision. Those for double and half precision lie two bits higher.
constexpr u32 kRoundingField = 0x03;
constexpr u32 kKeepSrcDenormals = 0x10;
// For double and half precision these two bits become 0x40 and 0x80, and the rounding field
// becomes 0x0C, so the fields together fill all 8 bits.
constexpr u32 kKeepDstDenormals = 0x20;

// Replaces one field and leaves the rest. Rounding value 2 for Double in mode 0xF0 clears 0x0C and
// sets 0x08, which gives 0xF8.
u32 WithField(u32 mode, FloatModeClass precision, u32 field, u32 value) {
  if (precision == FloatModeClass::None) return mode;
  const u32 shift = precision == FloatModeClass::Double ? 2 : 0;
  return (mode & ~(field << shift)) | (value & field) << shift;
}

// A side that runs as the mode register stands leaves the register as it is.
u32 WithDenormals(u32 mode, FloatModeClass precision, u32 field, DenormalRun run) {
  if (run == DenormalRun::AsModeRegister) return mode;
  return WithField(mode, precision, field, run == DenormalRun::Kept ? field : 0);
}

// Results narrower than 4 bytes do not count here, even with an output modifier.
bool ScalesFloatResult(const SCMachineInstValu& inst) {
  return inst.Info().dstType == DataType::Float && inst.Info().DstElementSize() >= 4 &&
         inst.omod != OutputModifier::None;
}

// The hardware ignores an output modifier while it keeps denormal results. The opcodes named here never keep them.
bool NeedsFlushedResult(const SCMachineInstValu& inst) {
  return ScalesFloatResult(inst) &&
         !inst.Is(VExpF32, VExpLegacyF32, VLogClampF32, VLogF32, VLogLegacyF32, VMadF32, VMadLegacyF32, VCosF32,
                  VCubeidF32, VCubemaF32, VCubescF32, VCubetcF32, VRcpClampF32, VRcpF32, VRcpIflagF32, VRcpLegacyF32,
                  VRsqClampF32, VRsqF32, VRsqLegacyF32, VSqrtF32);
}

// Works in two sweeps that share ModeAt: the first carries modes along the edges until the mode at
// each block's start settles, the second walks the blocks again and inserts the writes. Both must
// judge an instruction alike, or the writes would not match the modes that the flow assumed.
class FloatModeFlow {
 public:
  explicit FloatModeFlow(SCCfg& cfg)
      : cfg_(cfg),
        initial_(cfg.Compiler().Builder().floatMode & LowMask(kModeBits)),
        atStart_(cfg.Compiler().PassArena(), cfg.BlockCount(), kUnreached),
        pending_(atStart_.Arena()) {}

  u32 Run() {
    for (SCFunctionRegion* function : cfg_.functions) Reach(function->header, initial_);
    while (!pending_.empty()) Propagate(pending_.pop_back());

    u32 changes = 0;
    for (SCMachineBlock* block : cfg_.Blocks()) {
      u32 mode = atStart_[block->Id()];
      if (mode == kUnreached) continue;
      for (SCMachineInst* inst : block->Insts()) {
        // After kUnknown, an instruction that needs a mode gets a real one, which differs from the
        // marker, so a write is inserted even if the register might hold that mode already.
        const u32 before = std::exchange(mode, ModeAt(inst, mode));
        if (mode == before) continue;
        InsertModeChange(inst, mode);
        ++changes;
      }
    }
    return changes;
  }

 private:
  // Besides the modes themselves, a block can start with one of these.
  static constexpr u32 kUnreached = 1 << kModeBits;
  // A block's start only moves from kUnreached to one mode and from there to kUnknown, so it is
  // queued at most twice and the flow ends.
  static constexpr u32 kUnknown = 2 << kModeBits;

  // The driver's patches of a colour export convert the data, and expect the mode that it set.
  u32 ModeAt(const SCMachineInst* inst, u32 before) const {
    if (inst->IsExport() && cfg_.Compiler().Stage() == SCStage::Pixel) return initial_;
    // With an unknown mode before it, an instruction starts from the initial mode, so the fields
    // it does not care about get defined values too.
    return NeedsFloatMode(inst) ? ApplyInstMode(inst, before == kUnknown ? initial_ : before) : before;
  }

  void Reach(SCMachineBlock* block, u32 mode) {
    u32& known = atStart_[block->Id()];
    if (known == mode || known == kUnknown) return;
    // The first mode to arrive is taken as it is. A second, different one, such as 0xC0 after
    // 0xF0, makes the start unknown.
    known = known == kUnreached ? mode : kUnknown;
    pending_.push_back(block);
  }

  void Propagate(const SCMachineBlock* block) {
    u32 mode = atStart_[block->Id()];
    for (const SCMachineInst* inst : block->Insts()) {
      mode = ModeAt(inst, mode);
      // A kill can leave from the middle of the block, so the exit gets the mode in force at the
      // kill and not the one at the block's end.
      if (inst->IsKill()) Reach(cfg_.MainExit(), mode);
    }
    for (SCMachineBlock* succ : block->succs) Reach(succ, mode);
    for (SCMachineBlock* succ : block->secondarySuccs) Reach(succ, mode);
  }

  void InsertModeChange(SCMachineInst* inst, u32 mode) const {
    MachineBuilder b = MachineBuilder::Before(inst);
    const MachineReg modeRegister = MachineReg::Of(OperandKind::HwRegister, kModeRegister);
    // The write carries all 8 bits and not just the changed ones, so it holds whatever the
    // register contained before.
    const MachineSrc field = Imm16(u16(SCIsaGeneration::EncodeModeRead(kModeBits, 0)));
    SCMachineInst* const write = cfg_.Compiler().Isa().HasOpcode(SSetregImm32B32)
                                     ? b.EmitTo(modeRegister, SSetregImm32B32, field, mode)
                                     : b.EmitTo(modeRegister, SSetregB32, field, b.Emit(SMovB32, mode));
    write->SetKept();
  }

  SCCfg& cfg_;
  const u32 initial_;
  SCArenaVector<u32> atStart_;  // By block id.
  SCArenaVector<SCMachineBlock*> pending_;
};

}  // namespace

// Also guards ApplyInstMode, which takes the instruction as a VALU one without a test.
bool NeedsFloatMode(const SCMachineInst* inst) {
  if (!inst->IsValu()) return false;
  return inst->Info().traits.HasAny(MachineOpTrait::Rounds | MachineOpTrait::MinMax) ||
         inst->Compiler().Isa().IsFloatModeOpcode(inst->Opcode()) || ScalesFloatResult(*inst->AsValu());
}

u32 ApplyInstMode(const SCMachineInst* inst, u32 mode) {
  const SCMachineInstValu& valu = *inst->AsValu();
  const SCIsaGeneration& isa = inst->Compiler().Isa();
  const FloatModeClass src = isa.GetSrcFloatModeClass(inst->Opcode());
  const FloatModeClass dst = isa.GetDstFloatModeClass(inst->Opcode());
  if (inst->Info().Has(MachineOpTrait::Rounds)) {
    const u32 rounding = ToUnderlying(valu.roundMode) - ToUnderlying(RoundMode::NearestEven);
    // An instruction without a float class for its result is rounded by the field of its source's
    // class.
    mode = WithField(mode, dst != FloatModeClass::None ? dst : src, kRoundingField, rounding);
  }
  DenormalRuns needs = DenormalRunsOf(isa.IsFloatModeOpcode(inst->Opcode()) ? valu.denormMode : DenormMode::Any);
  // The output modifier wins over the denormal mode that the instruction itself asks for, and only
  // on the result's side.
  if (NeedsFlushedResult(valu)) needs.dst = DenormalRun::Flushed;
  return WithDenormals(WithDenormals(mode, src, kKeepSrcDenormals, needs.src), dst, kKeepDstDenormals, needs.dst);
}

u32 SetFloatModes(SCCfg& cfg) { return FloatModeFlow(cfg).Run(); }

}  // namespace qor::sc
