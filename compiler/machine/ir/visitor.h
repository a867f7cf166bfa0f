// Dispatch on the class of a machine instruction.
#pragma once

#include "compiler/machine/ir/inst.h"

namespace qor::sc {

// SCMachineInst::Accept calls the visit of the instruction's class. A visit that is not overridden passes the
// instruction on to the visit of its group, so an override of a group catches every class below it.
class SCMachineInstVisitor {
 public:
  // The visits have default bodies and none is pure, so a pass overrides just the ones it needs.
  // The virtual destructor lets a visitor be deleted through a pointer to this base.
  virtual ~SCMachineInstVisitor() = default;

  // An empty body ends a chain: VisitVmadak calls VisitVop2, which calls this. An override cuts
  // the chain at its own level, so a pass that wants the group's work as well must call the
  // group's visit itself.
  virtual void VisitValu(SCMachineInstValu&) {}
  virtual void VisitVop1(SCMachineInstVop1& inst) { VisitValu(inst); }
  // Goes straight to VisitValu, so overrides of VisitVop1 and VisitVop2 do not see cross-lane
  // instructions.
  virtual void VisitValuCrossLane(SCMachineInstValuCrossLane& inst) { VisitValu(inst); }
  // The parameter is the common vector class, because lane reads, lane writes and VisitVmadak
  // arrive here too. An override must not assume a more exact class.
  virtual void VisitVop2(SCMachineInstValu& inst) { VisitValu(inst); }
  // This and VisitVop2Carry skip VisitVop2. A pass that treats two-source instructions in
  // VisitVop2 has to override these as well, or they land in VisitValu.
  virtual void VisitVcndmask(SCMachineInstVcndmask& inst) { VisitValu(inst); }
  virtual void VisitVop2Carry(SCMachineInstVop2Carry& inst) { VisitValu(inst); }
  virtual void VisitVreadlane(SCMachineInstVreadlane& inst) { VisitVop2(inst); }
  virtual void VisitVwritelane(SCMachineInstVwritelane& inst) { VisitVop2(inst); }
  virtual void VisitVmadak(SCMachineInstVmadak& inst) { VisitVop2(inst); }
  // Also receives the six visits below that forward to it, from VisitVreceivelane to VisitVop3p,
  // unless they are overridden.
  virtual void VisitVop3(SCMachineInstValu& inst) { VisitValu(inst); }
  virtual void VisitVreceivelane(SCMachineInstVreceivelane& inst) { VisitVop3(inst); }
  virtual void VisitVop3Binary(SCMachineInstVop3Binary& inst) { VisitVop3(inst); }
  virtual void VisitVmovWide(SCMachineInstVmovWide& inst) { VisitVop3(inst); }
  virtual void VisitVdivFmas(SCMachineInstVdivFmas& inst) { VisitVop3(inst); }
  virtual void VisitVop3Sdst(SCMachineInstVop3Sdst& inst) { VisitVop3(inst); }
  virtual void VisitVop3p(SCMachineInstVop3p& inst) { VisitVop3(inst); }
  virtual void VisitVopc(SCMachineInstVopc& inst) { VisitValu(inst); }
  virtual void VisitVintrp(SCMachineInstVintrp& inst) { VisitValu(inst); }

  virtual void VisitSop1(SCMachineInst&) {}
  virtual void VisitSopJump(SCMachineInstSopJump& inst) { VisitSop1(inst); }
  // The scalar formats have no common group. A pass that wants them all must override each root:
  // Sop1, Sop2, Sopc, Sopk and SoppBranch.
  virtual void VisitSop2(SCMachineInstSop2&) {}
  virtual void VisitSopc(SCMachineInstSopc&) {}
  virtual void VisitSopk(SCMachineInstSopk&) {}
  // Here the branch visit is the group: an override also receives the SCMachineInstSopp
  // instructions unless VisitSopp is overridden too.
  virtual void VisitSoppBranch(SCMachineInst&) {}
  virtual void VisitSopp(SCMachineInstSopp& inst) { VisitSoppBranch(inst); }

  // Scalar memory is a root of its own and does not reach VisitMemory.
  virtual void VisitSmem(SCMachineInstSmem&) {}
  virtual void VisitSmemLoad(SCMachineInstSmemLoad& inst) { VisitSmem(inst); }
  virtual void VisitSmemStore(SCMachineInstSmemStore& inst) { VisitSmem(inst); }
  virtual void VisitSmemCache(SCMachineInstSmemCache& inst) { VisitSmem(inst); }

  // Reached from data share, buffer, fence and flat address visits, but not from scalar memory or
  // images, which need overrides of their own.
  virtual void VisitMemory(SCMachineInstMemory&) {}
  virtual void VisitDs(SCMachineInstDs& inst) { VisitMemory(inst); }
  virtual void VisitDsRead(SCMachineInstDsRead& inst) { VisitDs(inst); }
  virtual void VisitDsWrite(SCMachineInstDsWrite& inst) { VisitDs(inst); }
  virtual void VisitDsAtomic(SCMachineInstDsAtomic& inst) { VisitDs(inst); }
  virtual void VisitDsWriteSrc2(SCMachineInstDsWriteSrc2& inst) { VisitDs(inst); }
  virtual void VisitDsGws(SCMachineInstDsGws& inst) { VisitDs(inst); }
  virtual void VisitBuffer(SCMachineInstBuffer& inst) { VisitMemory(inst); }
  virtual void VisitBufferLoad(SCMachineInstBufferLoad& inst) { VisitBuffer(inst); }
  virtual void VisitBufferStore(SCMachineInstBufferStore& inst) { VisitBuffer(inst); }
  virtual void VisitBufferAtomic(SCMachineInstBufferAtomic& inst) { VisitBuffer(inst); }
  // Typed buffers sit one level deeper: VisitTbufferLoad goes through VisitTbuffer and VisitBuffer
  // to VisitMemory, and does not pass VisitBufferLoad.
  virtual void VisitTbuffer(SCMachineInstTbuffer& inst) { VisitBuffer(inst); }
  virtual void VisitTbufferLoad(SCMachineInstTbufferLoad& inst) { VisitTbuffer(inst); }
  virtual void VisitTbufferStore(SCMachineInstTbufferStore& inst) { VisitTbuffer(inst); }
  virtual void VisitBufferInvalidate(SCMachineInstBufferInvalidate& inst) { VisitBuffer(inst); }

  virtual void VisitDescriptorBfe(SCMachineInstDescriptorBfe&) {}
  virtual void VisitImage(SCMachineInstImage&) {}
  virtual void VisitImageSample(SCMachineInstImageSample& inst) { VisitImage(inst); }
  virtual void VisitImageGather(SCMachineInstImageGather& inst) { VisitImage(inst); }
  virtual void VisitImageLoad(SCMachineInstImageLoad& inst) { VisitImage(inst); }
  virtual void VisitImageStore(SCMachineInstImageStore& inst) { VisitImage(inst); }
  virtual void VisitImageAtomic(SCMachineInstImageAtomic& inst) { VisitImage(inst); }
  virtual void VisitImageResInfo(SCMachineInstImageResInfo& inst) { VisitImage(inst); }

  virtual void VisitExport(SCMachineInstExport&) {}
  // A fence arrives in VisitMemory, so an override there must not take its argument for an access
  // with an address.
  virtual void VisitFence(SCMachineInstFence& inst) { VisitMemory(inst); }
  virtual void VisitInitValue(SCMachineInstInitValue&) {}
  virtual void VisitLabel(SCMachineInst&) {}
  virtual void VisitReloc(SCMachineInstReloc& inst) { VisitLabel(inst); }
  virtual void VisitPseudo(SCMachineInst&) {}
  virtual void VisitNote(SCMachineInstNote& inst) { VisitPseudo(inst); }
  virtual void VisitStackAlloc(SCMachineInstStackAlloc& inst) { VisitPseudo(inst); }
  virtual void VisitControl(SCMachineInstControl&) {}

  // Flat, global and scratch accesses meet here before VisitMemory, so one override covers the
  // three.
  virtual void VisitFlatAddress(SCMachineInstFlatAddress& inst) { VisitMemory(inst); }
  virtual void VisitFlat(SCMachineInstFlat& inst) { VisitFlatAddress(inst); }
  virtual void VisitFlatLoad(SCMachineInstFlatLoad& inst) { VisitFlat(inst); }
  virtual void VisitFlatStore(SCMachineInstFlatStore& inst) { VisitFlat(inst); }
  virtual void VisitFlatAtomic(SCMachineInstFlatAtomic& inst) { VisitFlat(inst); }
  virtual void VisitGlobal(SCMachineInstGlobal& inst) { VisitFlatAddress(inst); }
  virtual void VisitGlobalLoad(SCMachineInstGlobalLoad& inst) { VisitGlobal(inst); }
  virtual void VisitGlobalStore(SCMachineInstGlobalStore& inst) { VisitGlobal(inst); }
  virtual void VisitGlobalAtomic(SCMachineInstGlobalAtomic& inst) { VisitGlobal(inst); }
  virtual void VisitScratch(SCMachineInstScratch& inst) { VisitFlatAddress(inst); }
  virtual void VisitScratchLoad(SCMachineInstScratchLoad& inst) { VisitScratch(inst); }
  virtual void VisitScratchStore(SCMachineInstScratchStore& inst) { VisitScratch(inst); }
};

}  // namespace qor::sc
