// The visitor behind LegalizeOperands. Its visits are spread over the files of this folder by instruction family.
#pragma once

#include <string>

#include "compiler/machine/ir/builder.h"
#include "compiler/machine/ir/visitor.h"
#include "compiler/machine/isa/isa_generation.h"
#include "compiler/machine/legalize/constant_bus.h"
#include "compiler/machine/legalize/lds_addresses.h"
#include "compiler/machine/legalize/legalize_operands.h"
#include "compiler/machine/legalize/source_copies.h"
#include "compiler/machine/legalize/sub_dword_sources.h"

namespace qor::sc {

class SCCfg;

// The copies that a visit inserts are legal as they stand, and are not visited.
class SCOperandLegalizeVisitor final : public SCMachineInstVisitor {
 public:
  explicit SCOperandLegalizeVisitor(SCCfg& cfg, SCOperandLegalizeSwitches switches = {});

  // Whether some instruction had a form that no copy makes legal. Such an instruction is left as it was, and the walk
  // goes on.
  bool Run();
  // The first such instruction, printed with what is wrong with it.
  const std::string& UnsupportedForm() const { return unsupportedForm_; }

 private:
  // vector_alu.cpp
  void VisitVop1(SCMachineInstVop1& inst) override;
  void VisitVmovWide(SCMachineInstVmovWide& inst) override;
  void VisitVop2(SCMachineInstValu& inst) override;
  void VisitVcndmask(SCMachineInstVcndmask& inst) override;
  void VisitVop2Carry(SCMachineInstVop2Carry& inst) override;
  void VisitVopc(SCMachineInstVopc& inst) override;
  void VisitVmadak(SCMachineInstVmadak& inst) override;
  void VisitValuCrossLane(SCMachineInstValuCrossLane& inst) override;
  void VisitVreadlane(SCMachineInstVreadlane& inst) override;
  void VisitVwritelane(SCMachineInstVwritelane& inst) override;
  void VisitVintrp(SCMachineInstVintrp& inst) override;
  // An instruction that is to take the long form, which cannot select parts, has its fields extracted.
  void LegalizeSubDwordForm(SCMachineInstValu& inst, u32 srcCount, bool takesLongForm = false);
  void ReplaceMoveByMax(SCMachineInstValu& move);
  void LegalizeMove16(SCMachineInstValu& move);
  void MoveHalfToBottom(SCMachineInstValu& move);
  void SplitPackedInterpolation(SCMachineInstVintrp& inst);
  void PutVgprIntoSrc1(SCMachineInstValu& inst);
  struct MaskReaderSrcs {
    u32 maskSrc;
    u32 firstValueSrc;
    u32 secondValueSrc;
  };
  void LegalizeMaskReader(SCMachineInstValu& inst, MaskReaderSrcs srcs, bool takesLongForm);
  void LegalizeReadFirstLane(SCMachineInst& inst);
  // The constant bus, where the run legalizes scalar sources.
  void LegalizeScalarSources(SCMachineInst& inst, LiteralSharing sharing = LiteralSharing::On);
  void RequireVgprSource(SCMachineInst& inst, u32 index);

  // long_forms.cpp
  void VisitVop3(SCMachineInstValu& inst) override;
  void VisitVop3Binary(SCMachineInstVop3Binary& inst) override;
  void VisitVdivFmas(SCMachineInstVdivFmas& inst) override;
  void VisitVop3Sdst(SCMachineInstVop3Sdst& inst) override;
  void ExpandLongFormFields(SCMachineInstValu& inst);
  void ExpandPermSource(SCMachineInstValu& perm, u32 index);
  bool SimplifyPerm(SCMachineInstValu& perm);

  // packed_sources.cpp
  void VisitVop3p(SCMachineInstVop3p& inst) override;

  // scalar_operands.cpp
  void VisitSop1(SCMachineInst& inst) override;
  void VisitSop2(SCMachineInstSop2& inst) override;
  void VisitSopc(SCMachineInstSopc& inst) override;
  void VisitSoppBranch(SCMachineInst& inst) override;
  void VisitSopk(SCMachineInstSopk& inst) override;
  void VisitSmemLoad(SCMachineInstSmemLoad& inst) override;
  void VisitSmemStore(SCMachineInstSmemStore& inst) override;
  void VisitSmemCache(SCMachineInstSmemCache& inst) override;
  void VisitControl(SCMachineInstControl& inst) override;
  void VisitFence(SCMachineInstFence& inst) override;
  void VisitPseudo(SCMachineInst& inst) override;
  void LegalizeScalarAddress(SCMachineInst& inst);
  bool HasUnencodableOffset(const SCMachineInst& inst) const;

  // memory_operands.cpp. The slots of the groups keep doing nothing: each class of a group has a visit of its own,
  // and a buffer invalidation, which has no operands to legalize, has none.
  void VisitDsRead(SCMachineInstDsRead& inst) override { LegalizeDs(inst); }
  void VisitDsWrite(SCMachineInstDsWrite& inst) override { LegalizeDs(inst); }
  void VisitDsAtomic(SCMachineInstDsAtomic& inst) override { LegalizeDs(inst); }
  void VisitDsWriteSrc2(SCMachineInstDsWriteSrc2& inst) override { LegalizeDs(inst); }
  void VisitDsGws(SCMachineInstDsGws& inst) override;
  void VisitBufferLoad(SCMachineInstBufferLoad& inst) override { LegalizeBuffer(inst); }
  void VisitBufferStore(SCMachineInstBufferStore& inst) override { LegalizeBuffer(inst); }
  void VisitBufferAtomic(SCMachineInstBufferAtomic& inst) override { LegalizeBuffer(inst); }
  void VisitTbufferLoad(SCMachineInstTbufferLoad& inst) override { LegalizeBuffer(inst); }
  void VisitTbufferStore(SCMachineInstTbufferStore& inst) override { LegalizeBuffer(inst); }
  void VisitImageSample(SCMachineInstImageSample& inst) override { LegalizeImage(inst); }
  void VisitImageGather(SCMachineInstImageGather& inst) override { LegalizeImage(inst); }
  void VisitImageLoad(SCMachineInstImageLoad& inst) override { LegalizeImage(inst); }
  void VisitImageStore(SCMachineInstImageStore& inst) override { LegalizeImage(inst); }
  void VisitImageAtomic(SCMachineInstImageAtomic& inst) override { LegalizeImage(inst); }
  void VisitImageResInfo(SCMachineInstImageResInfo& inst) override { LegalizeImage(inst); }
  void VisitFlatLoad(SCMachineInstFlatLoad& inst) override { LegalizeFlat(inst); }
  void VisitFlatStore(SCMachineInstFlatStore& inst) override { LegalizeFlat(inst); }
  void VisitFlatAtomic(SCMachineInstFlatAtomic& inst) override { LegalizeFlat(inst); }
  void VisitGlobalLoad(SCMachineInstGlobalLoad& inst) override { LegalizeGlobal(inst); }
  void VisitGlobalStore(SCMachineInstGlobalStore& inst) override { LegalizeGlobal(inst); }
  void VisitGlobalAtomic(SCMachineInstGlobalAtomic& inst) override { LegalizeGlobal(inst); }
  void VisitScratchLoad(SCMachineInstScratchLoad& inst) override { LegalizeScratch(inst); }
  void VisitScratchStore(SCMachineInstScratchStore& inst) override { LegalizeScratch(inst); }
  void LegalizeDs(SCMachineInstDs& inst);
  void LegalizeBuffer(SCMachineInstBuffer& inst);
  void LegalizeImage(SCMachineInstImage& inst);
  void LegalizeFlat(SCMachineInstFlat& inst);
  void LegalizeGlobal(SCMachineInstGlobal& inst);
  void LegalizeScratch(SCMachineInstScratch& inst);
  void RequireWholeVgprs(SCMachineInst& inst, u32 index);
  void LegalizeStoredData(SCMachineInst& inst);

  // export_operands.cpp
  void VisitExport(SCMachineInstExport& inst) override;
  void PackExportHalves(SCMachineInstExport& inst, u32 first, bool holdsFloats);
  void MoveExportConstantToVgpr(SCMachineInstExport& inst, u32 channel);
  void LegalizeExportChannel(SCMachineInstExport& inst, u32 channel);
  void LegalizeExportHalves(SCMachineInstExport& inst);
  void AddExportTemporaries(SCMachineInstExport& inst);

  // Puts the instructions of `emit`, which returns the last one, in the place of `inst`, and legalizes them.
  void Rewrite(SCMachineInst& inst, auto emit) {
    SCMachineInst* const before = inst.Prev();
    SCMachineInst* const after = inst.Next();
    MachineBuilder b = MachineBuilder::Before(&inst);
    b.Replace(&inst, emit(b));
    VisitBetween(*inst.Block(), before, after);
  }
  void VisitBetween(SCMachineBlock& block, SCMachineInst* before, SCMachineInst* after);
  void VisitAndRepairCrossBlockSources(SCMachineInst& inst);
  // The visit that finds the form returns at once, before it has changed the instruction.
  void RaiseUnsupportedForm(const SCMachineInst& inst, std::string_view reason);

  SCCfg& cfg_;
  const SCOperandLegalizeSwitches switches_;
  const SCIsaGeneration& isa_;
  SCSubDwordExpander fields_;
  SCLdsAddressRematerializer ldsAddresses_;
  u32 instIndex_ = 0;  // Counts the instructions that the walk has passed.
  bool hasUnsupportedForm_ = false;
  std::string unsupportedForm_;
};

}  // namespace qor::sc
