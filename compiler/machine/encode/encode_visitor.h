// Chooses the hardware form of each machine instruction, and expands the pseudo instructions that are fixed sequences.
#pragma once

#include <optional>
#include <string>

#include "compiler/core/compiler.h"
#include "compiler/core/debug/debug_line.h"
#include "compiler/machine/encode/code_layout.h"
#include "compiler/machine/encode/export_encoder.h"
#include "compiler/machine/encode/hazards.h"
#include "compiler/machine/encode/operand_encoder.h"
#include "compiler/machine/ir/visitor.h"

namespace qor::sc {

class SCEncodeVisitor final : private SCMachineInstVisitor {
 public:
  explicit SCEncodeVisitor(SCCfg& cfg);

  // The words of the whole graph, in the pass arena.
  std::span<const u32> EncodeBlocks();

  // After EncodeBlocks: the rows of the line table, from the source line of every encoded instruction that has one.
  void AddLineRows(SCDwarfBuilder& dwarf) const;

  const EncodedInstCounts& Counts() const { return encoder_.Counts(); }
  const SCOperandEncoder& Operands() const { return fields_; }
  // The code takes the input register of the primitive id, which a pixel shader does not have.
  bool UsesPrimitiveId() const { return usesPrimitiveId_; }

 private:
  // encode_visitor.cpp
  void EncodeBlock(SCMachineBlock* block);
  void FindLongRuns(const SCMachineBlock& block);
  bool IsWide(const SCMachineInst& inst) const;
  SCCodeLayout::Place EncodeInst(SCMachineInst& inst);  // Answers where the instruction's own words start.
  static bool CarriesSourceLine(const SCMachineInst& inst);
  void EnterSourceLine(const SCMachineInst& inst);
  void RecordSourceLine(const SCMachineInst& inst, SCCodeLayout::Place place);
  void RecordPlacement(const SCMachineInst& inst, SCCodeLayout::Place place);
  void PlaceValues();
  void EmitWaitStates(u32 count);
  void EmitBranch(const SCBranch& branch);
  void EncodeBranch(const SCMachineInst& inst, MachineOp op, u32 forkMask = 0);
  static bool LaysOutBranch(const SCMachineInst& inst);
  void EncodeLaidOutBranch(const SCMachineInst& inst);
  // An instruction that cannot be encoded as it stands still takes its words, with 0 in the field at fault, and the
  // walk goes on; the compile fails once every block is encoded, for the first such instruction.
  void RaiseFailed(const SCMachineInst& inst, std::string_view reason);
  u32 Hw(MachineOp op) const { return isa_.GetHwOpcode(op); }
  u32 Hw(const SCMachineInst& inst) const;
  u32 Inline(u32 value) const { return isa_.EncodeInlineConstant32(value); }

  // vector_alu.cpp
  void VisitVop1(SCMachineInstVop1& inst) override;
  void VisitVop2(SCMachineInstValu& inst) override;
  void VisitVop2Carry(SCMachineInstVop2Carry& inst) override { VisitVop2(inst); }
  void VisitVcndmask(SCMachineInstVcndmask& inst) override;
  void VisitVmadak(SCMachineInstVmadak& inst) override;
  void VisitVop3(SCMachineInstValu& inst) override;
  void VisitVop3Binary(SCMachineInstVop3Binary& inst) override;
  void VisitVop3Sdst(SCMachineInstVop3Sdst& inst) override;
  void VisitVdivFmas(SCMachineInstVdivFmas& inst) override;
  void VisitVmovWide(SCMachineInstVmovWide& inst) override;
  void VisitVopc(SCMachineInstVopc& inst) override;
  void VisitVreadlane(SCMachineInstVreadlane& inst) override;
  void VisitVwritelane(SCMachineInstVwritelane& inst) override;
  void VisitValuCrossLane(SCMachineInstValuCrossLane& inst) override;
  void VisitVintrp(SCMachineInstVintrp& inst) override;
  Vop3Fields LongForm(const SCMachineInstValu& inst, u32 op, u32 vdst, std::initializer_list<u32> srcs);
  Vop3Fields ThreeSourceForm(const SCMachineInstValu& inst, u32 op);
  u32 SubDwordSrc(const SCMachineInstValu& inst);
  void EncodeSubDword(const SCMachineInstValu& inst, u32 op, u32 srcCount);
  void EncodeRelativeMove(const SCMachineInstValu& inst);
  u32 DstOfVop1(const SCMachineInstValu& inst);
  void EncodeLaneAccess(const SCMachineInstValu& inst, u32 dst);
  void EncodeMove16(const SCMachineInstValu& inst);
  void EncodeMove64(const SCMachineInstValu& inst);
  bool IsSingleMove64(const SCMachineInstValu& inst) const;
  void EmitShiftLeft64(u32 vdst, u32 value, u32 count);

  // scalar_alu.cpp
  void VisitSop1(SCMachineInst& inst) override;
  void VisitSopJump(SCMachineInstSopJump& inst) override;
  void VisitSop2(SCMachineInstSop2& inst) override;
  void VisitSopc(SCMachineInstSopc& inst) override;
  void VisitSopk(SCMachineInstSopk& inst) override;
  void VisitSoppBranch(SCMachineInst& inst) override;
  void VisitSopp(SCMachineInstSopp& inst) override;
  void EmitScalarMove(u32 sdst, u32 value);
  void EncodeAdd64(const SCMachineInst& inst);

  // memory_access.cpp
  void VisitSmem(SCMachineInstSmem& inst) override;
  void VisitDs(SCMachineInstDs& inst) override;
  void VisitDsGws(SCMachineInstDsGws& inst) override;
  void VisitBuffer(SCMachineInstBuffer& inst) override;
  void VisitBufferInvalidate(SCMachineInstBufferInvalidate& inst) override;
  void VisitFlat(SCMachineInstFlat& inst) override;
  void VisitImage(SCMachineInstImage& inst) override;
  void VisitMemory(SCMachineInstMemory& inst) override { FailToEncode(inst, "no generation has this kind of access"); }
  u32 AccessOpcode(const SCMachineInst& inst, AtomicOp atomicOp) const;
  u32 DataRegister(const SCMachineInst& inst);
  void BeginVectorAccess(const SCMachineInst& inst);
  void EndVectorAccess(const SCMachineInst& inst);

  // pseudo_expansion.cpp
  void VisitFence(SCMachineInstFence& inst) override;
  void VisitInitValue(SCMachineInstInitValue& inst) override;
  void VisitPseudo(SCMachineInst& inst) override;
  void VisitControl(SCMachineInstControl& inst) override;
  void VisitLabel(SCMachineInst& inst) override;
  void VisitDescriptorBfe(SCMachineInstDescriptorBfe& inst) override { VisitPseudo(inst); }
  void VisitExport(SCMachineInstExport& inst) override { exports_.Encode(inst); }
  void ExpandKill(const SCMachineInst& inst);
  void ExpandFlatScratchInit(const SCMachineInst& inst);
  void ExpandDivideStep(const SCMachineInst& inst);
  void ExpandLaneActive(const SCMachineInst& inst);
  void ExpandUniformArrayAccess(const SCMachineInst& inst);
  void ExpandArrayLoop(const SCMachineInst& inst);
  void ExpandLoopExit(const SCMachineInst& inst);
  void ExpandCall(const SCMachineInst& inst);
  void EmitIndexedMove(const SCMachineInst& inst, u32 index);
  void SetMoveIndex(u32 index);
  void SaveM0(const SCMachineInst& inst, u32 dst);
  void RestoreM0(const SCMachineInst& inst, u32 dst);
  void RecordInputVgprs(const SCMachineOperand& input);
  void RecordUserData(const SCMachineInstInitValue& inst);

  // What s_set_gpr_idx_on makes relative.
  static constexpr u32 kIndexSrc0 = 1, kIndexDst = 8;

  SCCfg& cfg_;
  SCCompiler& compiler_;
  const SCIsaGeneration& isa_;
  const bool marksLines_;
  const bool checksRanges_;
  i32 lastLine_ = MachineOrigin::kUnknownLine;
  bool usesPrimitiveId_ = false;
  std::optional<std::string> firstFailure_;
  SCHazardTracker hazards_{cfg_};
  SCIsaEncoder encoder_ = isa_.CreateEncoder(&hazards_);
  SCOperandEncoder fields_{encoder_};
  SCCodeLayout layout_{cfg_, encoder_};
  SCExportEncoder exports_{cfg_, encoder_, fields_, layout_};

  // The first instruction of each run of the block that is aligned, in order, and the next of them to meet.
  SCArenaVector<const SCMachineInst*> runStarts_;
  u32 nextRun_ = 0;

  // Of the instructions whose results the debug information follows.
  struct Placement {
    const SCMachineInst* inst;
    SCCodeLayout::Place place;
  };
  SCArenaVector<Placement> placements_;

  // Of the instructions that carry a source line, in encoding order.
  struct LinePlacement {
    i32 line;
    const SCMachineBlock* block;
    SCCodeLayout::Place place;
  };
  SCArenaVector<LinePlacement> linePlacements_;
};

}  // namespace qor::sc
