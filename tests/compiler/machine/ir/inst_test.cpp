// Machine instructions: their classes, operands and form rules, the builder, the printer and the verifier.
#include <gmock/gmock.h>

#include <functional>
#include <map>

#include "compiler/machine/cfg/function_interface.h"
#include "compiler/machine/ir/match_wildcards.h"
#include "compiler/machine/ir/reserved_registers.h"
#include "compiler/machine/ir/source_positions.h"
#include "compiler/machine/ir/value_key.h"
#include "compiler/machine/ir/visitor.h"
#include "tests/support/machine_ir_fixture.h"

namespace qor::sc {
namespace {

using enum MachineOp;
using Class = MachineClass;
using testing::HasSubstr;

// The bases are built before these members, and the members in the order of their declaration, so
// x takes %v0, y takes %v1 and pair takes %s0 in every test. The printed texts below count on
// that: the first vector result that a test makes is %v2. A new member that makes an input shifts
// those numbers.
struct MachineInstTest : testing::Test, test::MachineIrFixture {
  MachineInstTest() : MachineIrFixture(15) {}

  SCMachineInst* const x = Input();
  SCMachineInst* const y = Input();
  // Eight bytes, so that Lo(pair) and Hi(pair) each name a 4-byte half, while x and y are 4-byte
  // vector registers.
  SCMachineInst* const pair = Input(MachineReg::NewSgpr(8));
};

// Gives the opcode name prefix of the group that an instruction reaches. The overrides do not call
// the base, so the walk stops at the first one that it meets: a typed buffer load stops at
// VisitTbuffer with "tbuffer_" and does not go on to VisitBuffer, which would overwrite it with
// "buffer_".
struct GroupVisitor : SCMachineInstVisitor {
  void VisitValu(SCMachineInstValu&) override { group = "v_"; }
  void VisitDs(SCMachineInstDs&) override { group = "ds_"; }
  void VisitBuffer(SCMachineInstBuffer&) override { group = "buffer_"; }
  void VisitTbuffer(SCMachineInstTbuffer&) override { group = "tbuffer_"; }
  void VisitImage(SCMachineInstImage&) override { group = "image_"; }
  void VisitFlat(SCMachineInstFlat&) override { group = "flat_"; }
  void VisitGlobal(SCMachineInstGlobal&) override { group = "global_"; }
  void VisitScratch(SCMachineInstScratch&) override { group = "scratch_"; }

  // Stays empty when the walk meets none of the overrides, as for scalar instructions, exports,
  // fences and labels.
  std::string_view group;
};

// Each class, the visit that its Accept calls, the root of the visits that this one passes the instruction on to, and
// how many opcodes the class has.
struct ClassRow {
  // The key by which the opcode test finds the row. The class of the operand table has no row,
  // because that test leaves its loop before the lookup.
  MachineClass machineClass;
  // Compared as text with what SlotVisitor stores, so it must be spelled exactly like the method.
  // Two classes may share a visit: SoppBranch and SoppCondBranch both arrive at VisitSoppBranch.
  std::string_view visit;
  // Equal to the visit itself where the class arrives at a root directly, as Export, Label and
  // Sop2 do.
  std::string_view root;
  // An exact count, so an opcode that is added, removed or moved to another class has to change
  // the number here too.
  u32 opcodes;
};
// clang-format off
constexpr ClassRow kClassRows[] = {
    {Class::DsAtomic, "VisitDsAtomic", "VisitMemory", 37},
    {Class::DsGws, "VisitDsGws", "VisitMemory", 5},
    {Class::DsRead, "VisitDsRead", "VisitMemory", 10},
    {Class::DsWriteSrc2, "VisitDsWriteSrc2", "VisitMemory", 2},
    {Class::DsWrite, "VisitDsWrite", "VisitMemory", 8},
    {Class::DescriptorBfe, "VisitDescriptorBfe", "VisitDescriptorBfe", 1},
    {Class::Export, "VisitExport", "VisitExport", 1},
    {Class::FlatAtomic, "VisitFlatAtomic", "VisitMemory", 10},
    {Class::FlatLoad, "VisitFlatLoad", "VisitMemory", 14},
    {Class::FlatStore, "VisitFlatStore", "VisitMemory", 8},
    {Class::GlobalAtomic, "VisitGlobalAtomic", "VisitMemory", 8},
    {Class::GlobalLoad, "VisitGlobalLoad", "VisitMemory", 14},
    {Class::GlobalStore, "VisitGlobalStore", "VisitMemory", 8},
    {Class::ImageAtomic, "VisitImageAtomic", "VisitImage", 8},
    {Class::ImageGather, "VisitImageGather", "VisitImage", 3},
    {Class::ImageLoad, "VisitImageLoad", "VisitImage", 2},
    {Class::ImageResInfo, "VisitImageResInfo", "VisitImage", 1},
    {Class::ImageSample, "VisitImageSample", "VisitImage", 6},
    {Class::ImageStore, "VisitImageStore", "VisitImage", 2},
    {Class::Control, "VisitControl", "VisitControl", 21},
    {Class::Fence, "VisitFence", "VisitMemory", 6},
    {Class::Note, "VisitNote", "VisitPseudo", 1},
    {Class::InitValue, "VisitInitValue", "VisitInitValue", 7},
    {Class::Label, "VisitLabel", "VisitLabel", 4},
    {Class::Pseudo, "VisitPseudo", "VisitPseudo", 12},
    {Class::Reloc, "VisitReloc", "VisitLabel", 1},
    {Class::StackAlloc, "VisitStackAlloc", "VisitPseudo", 2},
    {Class::BufferInvalidate, "VisitBufferInvalidate", "VisitMemory", 2},
    {Class::SmemLoad, "VisitSmemLoad", "VisitSmem", 3},
    {Class::SmemCache, "VisitSmemCache", "VisitSmem", 4},
    {Class::SmemStore, "VisitSmemStore", "VisitSmem", 2},
    {Class::Sop1, "VisitSop1", "VisitSop1", 46},
    {Class::SopJump, "VisitSopJump", "VisitSop1", 5},
    {Class::Sop2, "VisitSop2", "VisitSop2", 63},
    {Class::Sopc, "VisitSopc", "VisitSopc", 12},
    {Class::Sopk, "VisitSopk", "VisitSopk", 3},
    {Class::SoppBranch, "VisitSoppBranch", "VisitSoppBranch", 3},
    {Class::SoppCondBranch, "VisitSoppBranch", "VisitSoppBranch", 6},
    {Class::Sopp, "VisitSopp", "VisitSoppBranch", 9},
    {Class::ScratchLoad, "VisitScratchLoad", "VisitMemory", 14},
    {Class::ScratchStore, "VisitScratchStore", "VisitMemory", 8},
    {Class::TbufferLoad, "VisitTbufferLoad", "VisitMemory", 8},
    {Class::TbufferStore, "VisitTbufferStore", "VisitMemory", 8},
    {Class::BufferAtomic, "VisitBufferAtomic", "VisitMemory", 10},
    {Class::BufferLoad, "VisitBufferLoad", "VisitMemory", 23},
    {Class::BufferStore, "VisitBufferStore", "VisitMemory", 17},
    {Class::ValuCrossLane, "VisitValuCrossLane", "VisitValu", 3},
    {Class::Vintrp, "VisitVintrp", "VisitValu", 7},
    {Class::VmovWide, "VisitVmovWide", "VisitValu", 2},
    {Class::Vop1, "VisitVop1", "VisitValu", 91},
    {Class::Vop2, "VisitVop2", "VisitValu", 64},
    {Class::Vop2Carry, "VisitVop2Carry", "VisitValu", 3},
    {Class::Vcndmask, "VisitVcndmask", "VisitValu", 1},
    {Class::Vmadak, "VisitVmadak", "VisitValu", 4},
    {Class::Vreadlane, "VisitVreadlane", "VisitValu", 1},
    {Class::Vwritelane, "VisitVwritelane", "VisitValu", 1},
    {Class::Vop3, "VisitVop3", "VisitValu", 65},
    {Class::Vop3p, "VisitVop3p", "VisitValu", 48},
    {Class::VdivFmas, "VisitVdivFmas", "VisitValu", 2},
    {Class::Vreceivelane, "VisitVreceivelane", "VisitValu", 1},
    {Class::Vop3Binary, "VisitVop3Binary", "VisitValu", 48},
    {Class::Vop3Sdst, "VisitVop3Sdst", "VisitValu", 4},
    {Class::Vopc, "VisitVopc", "VisitValu", 24},
};
// clang-format on

// Overrides every operation that an instruction's Accept can call.
struct SlotVisitor : SCMachineInstVisitor {
  // No row names this visit, but with the override an Accept that lands here reports "VisitValu"
  // instead of nothing. The group visits such as VisitSmem, VisitDs and VisitBuffer have no
  // override, so an Accept that called one of them directly would leave the slot empty and fail
  // the comparison as well.
  void VisitValu(SCMachineInstValu&) override { slot = "VisitValu"; }
  void VisitVop1(SCMachineInstVop1&) override { slot = "VisitVop1"; }
  void VisitValuCrossLane(SCMachineInstValuCrossLane&) override { slot = "VisitValuCrossLane"; }
  // Takes the general vector type, since readlane, writelane and the madak forms are also passed
  // on to this visit by the base and are classes of their own. VisitVop3 takes it for the same
  // reason.
  void VisitVop2(SCMachineInstValu&) override { slot = "VisitVop2"; }
  void VisitVcndmask(SCMachineInstVcndmask&) override { slot = "VisitVcndmask"; }
  void VisitVop2Carry(SCMachineInstVop2Carry&) override { slot = "VisitVop2Carry"; }
  void VisitVreadlane(SCMachineInstVreadlane&) override { slot = "VisitVreadlane"; }
  void VisitVwritelane(SCMachineInstVwritelane&) override { slot = "VisitVwritelane"; }
  void VisitVmadak(SCMachineInstVmadak&) override { slot = "VisitVmadak"; }
  void VisitVop3(SCMachineInstValu&) override { slot = "VisitVop3"; }
  void VisitVreceivelane(SCMachineInstVreceivelane&) override { slot = "VisitVreceivelane"; }
  void VisitVop3Binary(SCMachineInstVop3Binary&) override { slot = "VisitVop3Binary"; }
  void VisitVmovWide(SCMachineInstVmovWide&) override { slot = "VisitVmovWide"; }
  void VisitVdivFmas(SCMachineInstVdivFmas&) override { slot = "VisitVdivFmas"; }
  void VisitVop3Sdst(SCMachineInstVop3Sdst&) override { slot = "VisitVop3Sdst"; }
  void VisitVop3p(SCMachineInstVop3p&) override { slot = "VisitVop3p"; }
  void VisitVopc(SCMachineInstVopc&) override { slot = "VisitVopc"; }
  void VisitVintrp(SCMachineInstVintrp&) override { slot = "VisitVintrp"; }
  void VisitSop1(SCMachineInst&) override { slot = "VisitSop1"; }
  void VisitSopJump(SCMachineInstSopJump&) override { slot = "VisitSopJump"; }
  void VisitSop2(SCMachineInstSop2&) override { slot = "VisitSop2"; }
  void VisitSopc(SCMachineInstSopc&) override { slot = "VisitSopc"; }
  void VisitSopk(SCMachineInstSopk&) override { slot = "VisitSopk"; }
  // Plain and conditional branches both come here, and VisitSopp passes its instruction on to it,
  // so the parameter is the common base type.
  void VisitSoppBranch(SCMachineInst&) override { slot = "VisitSoppBranch"; }
  void VisitSopp(SCMachineInstSopp&) override { slot = "VisitSopp"; }
  void VisitSmemLoad(SCMachineInstSmemLoad&) override { slot = "VisitSmemLoad"; }
  void VisitSmemStore(SCMachineInstSmemStore&) override { slot = "VisitSmemStore"; }
  void VisitSmemCache(SCMachineInstSmemCache&) override { slot = "VisitSmemCache"; }
  void VisitDsRead(SCMachineInstDsRead&) override { slot = "VisitDsRead"; }
  void VisitDsWrite(SCMachineInstDsWrite&) override { slot = "VisitDsWrite"; }
  void VisitDsAtomic(SCMachineInstDsAtomic&) override { slot = "VisitDsAtomic"; }
  void VisitDsWriteSrc2(SCMachineInstDsWriteSrc2&) override { slot = "VisitDsWriteSrc2"; }
  void VisitDsGws(SCMachineInstDsGws&) override { slot = "VisitDsGws"; }
  void VisitBufferLoad(SCMachineInstBufferLoad&) override { slot = "VisitBufferLoad"; }
  void VisitBufferStore(SCMachineInstBufferStore&) override { slot = "VisitBufferStore"; }
  void VisitBufferAtomic(SCMachineInstBufferAtomic&) override { slot = "VisitBufferAtomic"; }
  void VisitTbufferLoad(SCMachineInstTbufferLoad&) override { slot = "VisitTbufferLoad"; }
  void VisitTbufferStore(SCMachineInstTbufferStore&) override { slot = "VisitTbufferStore"; }
  void VisitBufferInvalidate(SCMachineInstBufferInvalidate&) override { slot = "VisitBufferInvalidate"; }
  void VisitDescriptorBfe(SCMachineInstDescriptorBfe&) override { slot = "VisitDescriptorBfe"; }
  void VisitImageSample(SCMachineInstImageSample&) override { slot = "VisitImageSample"; }
  void VisitImageGather(SCMachineInstImageGather&) override { slot = "VisitImageGather"; }
  void VisitImageLoad(SCMachineInstImageLoad&) override { slot = "VisitImageLoad"; }
  void VisitImageStore(SCMachineInstImageStore&) override { slot = "VisitImageStore"; }
  void VisitImageAtomic(SCMachineInstImageAtomic&) override { slot = "VisitImageAtomic"; }
  void VisitImageResInfo(SCMachineInstImageResInfo&) override { slot = "VisitImageResInfo"; }
  void VisitExport(SCMachineInstExport&) override { slot = "VisitExport"; }
  void VisitFence(SCMachineInstFence&) override { slot = "VisitFence"; }
  void VisitInitValue(SCMachineInstInitValue&) override { slot = "VisitInitValue"; }
  void VisitLabel(SCMachineInst&) override { slot = "VisitLabel"; }
  void VisitReloc(SCMachineInstReloc&) override { slot = "VisitReloc"; }
  void VisitPseudo(SCMachineInst&) override { slot = "VisitPseudo"; }
  void VisitNote(SCMachineInstNote&) override { slot = "VisitNote"; }
  void VisitStackAlloc(SCMachineInstStackAlloc&) override { slot = "VisitStackAlloc"; }
  void VisitControl(SCMachineInstControl&) override { slot = "VisitControl"; }
  void VisitFlatLoad(SCMachineInstFlatLoad&) override { slot = "VisitFlatLoad"; }
  void VisitFlatStore(SCMachineInstFlatStore&) override { slot = "VisitFlatStore"; }
  void VisitFlatAtomic(SCMachineInstFlatAtomic&) override { slot = "VisitFlatAtomic"; }
  void VisitGlobalLoad(SCMachineInstGlobalLoad&) override { slot = "VisitGlobalLoad"; }
  void VisitGlobalStore(SCMachineInstGlobalStore&) override { slot = "VisitGlobalStore"; }
  void VisitGlobalAtomic(SCMachineInstGlobalAtomic&) override { slot = "VisitGlobalAtomic"; }
  void VisitScratchLoad(SCMachineInstScratchLoad&) override { slot = "VisitScratchLoad"; }
  void VisitScratchStore(SCMachineInstScratchStore&) override { slot = "VisitScratchStore"; }

  // Holds the name of the one visit that Accept called: no override here passes the instruction
  // on, so nothing writes it a second time.
  std::string_view slot;
};

// Overrides only the roots, which every other visit passes its instruction on to.
struct RootVisitor : SCMachineInstVisitor {
  // The visits that are not overridden keep the base's behaviour and hand the instruction upwards
  // until one of these catches it. Were a root missing here, its classes would leave the name
  // empty.
  void VisitValu(SCMachineInstValu&) override { root = "VisitValu"; }
  void VisitSop1(SCMachineInst&) override { root = "VisitSop1"; }
  void VisitSop2(SCMachineInstSop2&) override { root = "VisitSop2"; }
  void VisitSopc(SCMachineInstSopc&) override { root = "VisitSopc"; }
  void VisitSopk(SCMachineInstSopk&) override { root = "VisitSopk"; }
  void VisitSoppBranch(SCMachineInst&) override { root = "VisitSoppBranch"; }
  // VisitSmem, VisitMemory, VisitImage and VisitValu are reached by passing on alone: no row has
  // one of them as the visit that Accept calls.
  void VisitSmem(SCMachineInstSmem&) override { root = "VisitSmem"; }
  void VisitMemory(SCMachineInstMemory&) override { root = "VisitMemory"; }
  void VisitDescriptorBfe(SCMachineInstDescriptorBfe&) override { root = "VisitDescriptorBfe"; }
  void VisitImage(SCMachineInstImage&) override { root = "VisitImage"; }
  void VisitExport(SCMachineInstExport&) override { root = "VisitExport"; }
  void VisitInitValue(SCMachineInstInitValue&) override { root = "VisitInitValue"; }
  void VisitLabel(SCMachineInst&) override { root = "VisitLabel"; }
  void VisitPseudo(SCMachineInst&) override { root = "VisitPseudo"; }
  void VisitControl(SCMachineInstControl&) override { root = "VisitControl"; }

  // Written once for an instruction, because the overrides end the walk.
  std::string_view root;
};

// Overrides every visit to note it, and passes the instruction on as the base does.
struct ChainVisitor : SCMachineInstVisitor {
// The name is noted before the instruction is passed on, so the chain runs from the visit that
// Accept called up to the root. The qualified call runs the base's version; an unqualified one
// would call this same override again without end. The base's own call to the next visit is
// virtual and so lands in the next override here.
#define QOR_NOTE(Visit, Type)          \
  void Visit(Type& inst) override {    \
    chain.push_back(#Visit);           \
    SCMachineInstVisitor::Visit(inst); \
  }
  // The list must hold the roots and the groups in between as well as the visits that Accept
  // calls, for a visit without a note is missing from the chain. A typed buffer load, for example,
  // has to give VisitTbufferLoad, VisitTbuffer, VisitBuffer, VisitMemory.
  QOR_NOTE(VisitValu, SCMachineInstValu)
  QOR_NOTE(VisitVop1, SCMachineInstVop1)
  QOR_NOTE(VisitValuCrossLane, SCMachineInstValuCrossLane)
  QOR_NOTE(VisitVop2, SCMachineInstValu)
  QOR_NOTE(VisitVcndmask, SCMachineInstVcndmask)
  QOR_NOTE(VisitVop2Carry, SCMachineInstVop2Carry)
  QOR_NOTE(VisitVreadlane, SCMachineInstVreadlane)
  QOR_NOTE(VisitVwritelane, SCMachineInstVwritelane)
  QOR_NOTE(VisitVmadak, SCMachineInstVmadak)
  QOR_NOTE(VisitVop3, SCMachineInstValu)
  QOR_NOTE(VisitVreceivelane, SCMachineInstVreceivelane)
  QOR_NOTE(VisitVop3Binary, SCMachineInstVop3Binary)
  QOR_NOTE(VisitVmovWide, SCMachineInstVmovWide)
  QOR_NOTE(VisitVdivFmas, SCMachineInstVdivFmas)
  QOR_NOTE(VisitVop3Sdst, SCMachineInstVop3Sdst)
  QOR_NOTE(VisitVop3p, SCMachineInstVop3p)
  QOR_NOTE(VisitVopc, SCMachineInstVopc)
  QOR_NOTE(VisitVintrp, SCMachineInstVintrp)
  QOR_NOTE(VisitSop1, SCMachineInst)
  QOR_NOTE(VisitSopJump, SCMachineInstSopJump)
  QOR_NOTE(VisitSop2, SCMachineInstSop2)
  QOR_NOTE(VisitSopc, SCMachineInstSopc)
  QOR_NOTE(VisitSopk, SCMachineInstSopk)
  QOR_NOTE(VisitSoppBranch, SCMachineInst)
  QOR_NOTE(VisitSopp, SCMachineInstSopp)
  QOR_NOTE(VisitSmem, SCMachineInstSmem)
  QOR_NOTE(VisitSmemLoad, SCMachineInstSmemLoad)
  QOR_NOTE(VisitSmemStore, SCMachineInstSmemStore)
  QOR_NOTE(VisitSmemCache, SCMachineInstSmemCache)
  QOR_NOTE(VisitMemory, SCMachineInstMemory)
  QOR_NOTE(VisitDs, SCMachineInstDs)
  QOR_NOTE(VisitDsRead, SCMachineInstDsRead)
  QOR_NOTE(VisitDsWrite, SCMachineInstDsWrite)
  QOR_NOTE(VisitDsAtomic, SCMachineInstDsAtomic)
  QOR_NOTE(VisitDsWriteSrc2, SCMachineInstDsWriteSrc2)
  QOR_NOTE(VisitDsGws, SCMachineInstDsGws)
  QOR_NOTE(VisitBuffer, SCMachineInstBuffer)
  QOR_NOTE(VisitBufferLoad, SCMachineInstBufferLoad)
  QOR_NOTE(VisitBufferStore, SCMachineInstBufferStore)
  QOR_NOTE(VisitBufferAtomic, SCMachineInstBufferAtomic)
  QOR_NOTE(VisitTbuffer, SCMachineInstTbuffer)
  QOR_NOTE(VisitTbufferLoad, SCMachineInstTbufferLoad)
  QOR_NOTE(VisitTbufferStore, SCMachineInstTbufferStore)
  QOR_NOTE(VisitBufferInvalidate, SCMachineInstBufferInvalidate)
  QOR_NOTE(VisitDescriptorBfe, SCMachineInstDescriptorBfe)
  QOR_NOTE(VisitImage, SCMachineInstImage)
  QOR_NOTE(VisitImageSample, SCMachineInstImageSample)
  QOR_NOTE(VisitImageGather, SCMachineInstImageGather)
  QOR_NOTE(VisitImageLoad, SCMachineInstImageLoad)
  QOR_NOTE(VisitImageStore, SCMachineInstImageStore)
  QOR_NOTE(VisitImageAtomic, SCMachineInstImageAtomic)
  QOR_NOTE(VisitImageResInfo, SCMachineInstImageResInfo)
  QOR_NOTE(VisitExport, SCMachineInstExport)
  QOR_NOTE(VisitFence, SCMachineInstFence)
  QOR_NOTE(VisitInitValue, SCMachineInstInitValue)
  QOR_NOTE(VisitLabel, SCMachineInst)
  QOR_NOTE(VisitReloc, SCMachineInstReloc)
  QOR_NOTE(VisitPseudo, SCMachineInst)
  QOR_NOTE(VisitNote, SCMachineInstNote)
  QOR_NOTE(VisitStackAlloc, SCMachineInstStackAlloc)
  QOR_NOTE(VisitControl, SCMachineInstControl)
  QOR_NOTE(VisitFlatAddress, SCMachineInstFlatAddress)
  QOR_NOTE(VisitFlat, SCMachineInstFlat)
  QOR_NOTE(VisitFlatLoad, SCMachineInstFlatLoad)
  QOR_NOTE(VisitFlatStore, SCMachineInstFlatStore)
  QOR_NOTE(VisitFlatAtomic, SCMachineInstFlatAtomic)
  QOR_NOTE(VisitGlobal, SCMachineInstGlobal)
  QOR_NOTE(VisitGlobalLoad, SCMachineInstGlobalLoad)
  QOR_NOTE(VisitGlobalStore, SCMachineInstGlobalStore)
  QOR_NOTE(VisitGlobalAtomic, SCMachineInstGlobalAtomic)
  QOR_NOTE(VisitScratch, SCMachineInstScratch)
  QOR_NOTE(VisitScratchLoad, SCMachineInstScratchLoad)
  QOR_NOTE(VisitScratchStore, SCMachineInstScratchStore)
#undef QOR_NOTE

  std::vector<std::string_view> chain;
};

// Each visit that is not a root, and the visit that it passes the instruction on to.
constexpr std::pair<std::string_view, std::string_view> kParentVisits[] = {
    {"VisitVop1", "VisitValu"},
    {"VisitValuCrossLane", "VisitValu"},
    {"VisitVop2", "VisitValu"},
    {"VisitVcndmask", "VisitValu"},
    {"VisitVop2Carry", "VisitValu"},
    {"VisitVreadlane", "VisitVop2"},
    {"VisitVwritelane", "VisitVop2"},
    {"VisitVmadak", "VisitVop2"},
    {"VisitVop3", "VisitValu"},
    {"VisitVreceivelane", "VisitVop3"},
    {"VisitVop3Binary", "VisitVop3"},
    {"VisitVmovWide", "VisitVop3"},
    {"VisitVdivFmas", "VisitVop3"},
    {"VisitVop3Sdst", "VisitVop3"},
    {"VisitVop3p", "VisitVop3"},
    {"VisitVopc", "VisitValu"},
    {"VisitVintrp", "VisitValu"},
    {"VisitSopJump", "VisitSop1"},
    {"VisitSopp", "VisitSoppBranch"},
    {"VisitSmemLoad", "VisitSmem"},
    {"VisitSmemStore", "VisitSmem"},
    {"VisitSmemCache", "VisitSmem"},
    {"VisitDs", "VisitMemory"},
    {"VisitDsRead", "VisitDs"},
    {"VisitDsWrite", "VisitDs"},
    {"VisitDsAtomic", "VisitDs"},
    {"VisitDsWriteSrc2", "VisitDs"},
    {"VisitDsGws", "VisitDs"},
    {"VisitBuffer", "VisitMemory"},
    {"VisitBufferLoad", "VisitBuffer"},
    {"VisitBufferStore", "VisitBuffer"},
    {"VisitBufferAtomic", "VisitBuffer"},
    {"VisitTbuffer", "VisitBuffer"},
    {"VisitTbufferLoad", "VisitTbuffer"},
    {"VisitTbufferStore", "VisitTbuffer"},
    {"VisitBufferInvalidate", "VisitBuffer"},
    {"VisitImageSample", "VisitImage"},
    {"VisitImageGather", "VisitImage"},
    {"VisitImageLoad", "VisitImage"},
    {"VisitImageStore", "VisitImage"},
    {"VisitImageAtomic", "VisitImage"},
    {"VisitImageResInfo", "VisitImage"},
    {"VisitFence", "VisitMemory"},
    {"VisitReloc", "VisitLabel"},
    {"VisitNote", "VisitPseudo"},
    {"VisitStackAlloc", "VisitPseudo"},
    {"VisitFlatAddress", "VisitMemory"},
    {"VisitFlat", "VisitFlatAddress"},
    {"VisitFlatLoad", "VisitFlat"},
    {"VisitFlatStore", "VisitFlat"},
    {"VisitFlatAtomic", "VisitFlat"},
    {"VisitGlobal", "VisitFlatAddress"},
    {"VisitGlobalLoad", "VisitGlobal"},
    {"VisitGlobalStore", "VisitGlobal"},
    {"VisitGlobalAtomic", "VisitGlobal"},
    {"VisitScratch", "VisitFlatAddress"},
    {"VisitScratchLoad", "VisitScratch"},
    {"VisitScratchStore", "VisitScratch"},
};

// The visits that an instruction meets, from the one that its Accept calls to its root.
std::vector<std::string_view> ChainFrom(std::string_view visit) {
  // A root has no entry in kParentVisits, so its chain is this one element.
  std::vector<std::string_view> chain{visit};
  // Looks up the current visit as a child, appends its parent and then looks the parent up as a
  // child in turn, until no entry is found. VisitGlobalLoad gives VisitGlobal, VisitFlatAddress
  // and VisitMemory. The table must hold no cycle, or the loop would not end.
  for (auto parent = std::ranges::find(kParentVisits, visit, &std::pair<std::string_view, std::string_view>::first);
       parent != std::end(kParentVisits);
       parent =
           std::ranges::find(kParentVisits, parent->second, &std::pair<std::string_view, std::string_view>::first)) {
    // The views refer to string literals of the table, so they stay valid after the return.
    chain.push_back(parent->second);
  }
  return chain;
}

// Walks through the opcode numbers and checks the instruction made for each against the tables
// above: which visit Accept calls, where the walk ends, the whole path between, the name prefix,
// the vector and cross-lane answers, and three ways of copying. The tally by class is compared at
// the end, when the loop has seen all opcodes.
TEST_F(MachineInstTest, EveryOpcodeIsMadeCopiedAndVisitedAsItsClass) {
  // A class that no opcode produced reads as 0 through operator[], so its row fails with its name
  // instead of being skipped.
  std::map<MachineClass, u32> counts;
  for (u32 number = 0; number < kNumMachineOps; ++number) {
    SCMachineInst* const inst = Create(MachineOp(number));
    const std::string_view name = InfoOf(MachineOp(number)).name;
    SCOPED_TRACE(name);
    // Checks both directions: the unknown opcode makes nothing, and no other opcode may make
    // nothing. Being an ASSERT, it also stops the test before a null instruction is used.
    ASSERT_EQ(inst == nullptr, MachineOp(number) == ScOpUnknown);
    if (!inst) continue;
    // Counted before the operand table is skipped, so that the last line of the test can still
    // find its one opcode.
    ++counts[inst->Class()];
    // The operand table has no row in kClassRows and cannot be cloned, so none of the checks below
    // apply to it.
    if (inst->Is(ScOpndTable)) continue;

    const auto row = std::ranges::find(kClassRows, inst->Class(), &ClassRow::machineClass);
    ASSERT_NE(row, std::end(kClassRows));
    // The visitors are made anew for each instruction. A visitor kept from the previous one would
    // still hold its name and could hide a walk that met no override.
    SlotVisitor slots;
    inst->Accept(slots);
    EXPECT_EQ(slots.slot, row->visit);
    RootVisitor roots;
    inst->Accept(roots);
    EXPECT_EQ(roots.root, row->root);
    ChainVisitor chain;
    inst->Accept(chain);
    EXPECT_EQ(chain.chain, ChainFrom(row->visit));
    // Ties the two tables together: following kParentVisits from the row's visit has to end at the
    // root that the row names.
    EXPECT_EQ(chain.chain.back(), row->root);
    GroupVisitor visitor;
    inst->Accept(visitor);
    // An empty group is a prefix of every name, so this line says something only about
    // instructions that belong to a group. The next line covers the others through IsVector.
    EXPECT_TRUE(name.starts_with(visitor.group));
    // Exports count as vector instructions although no group visit catches them. Fences go to
    // VisitMemory without passing a group, and so must not count.
    EXPECT_EQ(inst->IsVector(), !visitor.group.empty() || inst->IsExport());

    // Two opcodes are named one by one because their classes also hold opcodes that stay within a
    // lane; the other two classes are cross-lane as a whole.
    const bool crossLane = inst->Is(LaneActive, VReadfirstlaneB32) || inst->Class() == Class::ValuCrossLane ||
                           inst->Class() == MachineClass::Vreceivelane;
    EXPECT_EQ(inst->Has(MachineInstFlag::CrossLane), crossLane);
    for (const SCMachineInst* copy : {inst->CreateEmptyCopy(), inst->Clone(), inst->CloneWithNewRegs()}) {
      EXPECT_EQ(copy->Class(), inst->Class());
      // A copy is an instruction of its own and takes a new id, even when Clone keeps the
      // registers of the original.
      EXPECT_NE(copy->Id(), inst->Id());
      // The empty wildcards allow no difference, so the copy has to agree in all that
      // MatchesPattern compares.
      EXPECT_TRUE(copy->MatchesPattern(inst, {}));
    }
  }
  for (const ClassRow& row : kClassRows) EXPECT_EQ(counts[row.machineClass], row.opcodes) << row.visit;
  EXPECT_EQ(counts[MachineClass::OperandTable], 1u);
}

// The clone is changed through its immediate operand, and then both instructions are printed.
// Sharing the immediate would show 32 in the original too, and sharing the result would print %v2
// twice.
TEST_F(MachineInstTest, CopiesTakeFieldsButShareNoImmediatesOrResults) {
  auto& load = AtByteOffset(b.Emit(TbufferLoadFormatXy, x, 16, pair))->Cast<SCMachineInstTbuffer>();
  // Together with the byte offset this makes the address two dwords, index and offset, which is
  // why source 0 is expected to be 8 bytes wide below.
  load.idxen = true;
  load.dataFormat = BufferDataFormat::X16Y16;
  SCMachineInst* const copy = load.CloneWithNewRegs();
  // Writes into the operand object itself rather than through a setter, since a setter would give
  // the slot a new object and so hide the sharing that this test looks for.
  copy->GetSrc(1)->value = 32;
  EXPECT_EQ(PrintMachineInst(&load), "%v2:8 = tbuffer_load_format_xy %v0, 16, %s0 idxen offen dfmt:5");
  EXPECT_EQ(PrintMachineInst(copy), "%v3:8 = tbuffer_load_format_xy %v0, 32, %s0 idxen offen dfmt:5");
  EXPECT_EQ(load.GetSrcSize(0), 8u);
  // Cloning does not place the copy in a block; the caller has to insert it.
  EXPECT_FALSE(copy->IsLinked());
}

TEST_F(MachineInstTest, CreationTakesIdsFromTheCounterOnly) {
  const u32 next = compiler->counters.machineInst;
  // Asking for the unknown opcode still uses up an id: the counter moves by one although no
  // instruction comes back.
  EXPECT_EQ(Create(ScOpUnknown), nullptr);
  EXPECT_EQ(compiler->counters.machineInst, next + 1);
  // An id that the caller supplies is taken as it is and leaves the counter alone, so the caller
  // answers for its being unique.
  SCMachineInst* const given = SCMachineInst::CreateWithId(compiler->AttemptArena(), VMovB32, 7);
  EXPECT_EQ(given->Id(), 7u);
  EXPECT_EQ(compiler->counters.machineInst, next + 1);

  auto& alloc = Create(StackAlloc)->Cast<SCMachineInstStackAlloc>();
  EXPECT_EQ(alloc.level, 0u);
  // The alignment starts at 1, not 0. The value 16 set next differs from that default, so the copy
  // can only have it from the original.
  EXPECT_EQ(alloc.alignment, 1u);
  alloc.alignment = 16;
  EXPECT_EQ(alloc.CreateEmptyCopy()->Cast<SCMachineInstStackAlloc>().alignment, 16u);
  // The copies of these keep what tells how they work: the words of a stack allocation, the resource of a GWS
  // access and the barrier of a fence.
  auto& gws = Create(DsGwsBarrier)->Cast<SCMachineInstDsGws>();
  gws.gwsOffset = 5;
  EXPECT_EQ(gws.CreateEmptyCopy()->Cast<SCMachineInstDsGws>().gwsOffset, 5u);
  // The selector's mark on a data-share atomic belongs to the instruction it made; a copy starts without it.
  auto& swizzle = Create(DsSwizzleB32)->Cast<SCMachineInstDsAtomic>();
  EXPECT_EQ(swizzle.extraByte, 0u);
  swizzle.extraByte = 1;
  swizzle.offset0 = 0x8055;
  // Both ways of copying are tried, and in each the offset survives while the mark goes back to 0.
  // Code that copies a marked atomic and still needs the mark must set it again.
  for (const SCMachineInst* const copy : {swizzle.CreateEmptyCopy(), swizzle.Clone()}) {
    EXPECT_EQ(copy->Cast<SCMachineInstDsAtomic>().extraByte, 0u);
    EXPECT_EQ(copy->Cast<SCMachineInstDsAtomic>().offset0, 0x8055u);
  }
  auto& fence = Create(Fence)->Cast<SCMachineInstFence>();
  fence.barrier = true;
  EXPECT_TRUE(fence.CreateEmptyCopy()->Cast<SCMachineInstFence>().barrier);

  // A note, new or copied, has one placeholder destination of four bytes.
  SCMachineInst* const note = Create(Note);
  // The placeholder has kind None and register 0, yet it exists: code that reads GetDst() of a
  // note gets an operand, not null.
  for (const SCMachineInst* const made : {note, note->CreateEmptyCopy()}) {
    ASSERT_EQ(made->GetNumDsts(), 1u);
    ASSERT_NE(made->GetDst(), nullptr);
    EXPECT_EQ(made->GetDstKind(), OperandKind::None);
    EXPECT_EQ(made->GetDst()->reg, 0);
    EXPECT_EQ(made->GetDst()->size, 4u);
  }
  // The opcode that the cross-lane instruction wraps is not chosen by its creation; whoever makes
  // one has to set it.
  EXPECT_EQ(Create(VAluOtherB32)->Cast<SCMachineInstValuCrossLane>().innerOpcode, MachineOp::None);
  // A new receive checks the lane that it reads; an input value starts with its three words at 0 and copies them.
  EXPECT_EQ(Create(VReceivelaneB32)->Cast<SCMachineInstVreceivelane>().mode,
            SCMachineInstVreceivelane::kChecksActiveLanes);
  auto& input = Create(SysInput)->Cast<SCMachineInstInitValue>();
  EXPECT_TRUE(input.inputKind == 0 && input.inputWord == 0 && input.inputSlot == 0);
  // Three different values that are not 0, so that a word which is dropped, or swapped with
  // another, shows in the copy.
  input.inputKind = 3;
  input.inputWord = 9;
  input.inputSlot = 2;
  const auto& inputCopy = input.CreateEmptyCopy()->Cast<SCMachineInstInitValue>();
  EXPECT_TRUE(inputCopy.inputKind == 3 && inputCopy.inputWord == 9 && inputCopy.inputSlot == 2);
}

// The offset and the form flag of each memory form: the data-share accesses and fences keep no immediate offset.
TEST_F(MachineInstTest, MemoryFormsAnswerForTheirOffsetAndFormFlag) {
  // The flag is expected for the forms that access two places, such as DsRead2B32 and
  // DsWrite2st64B64, and for the ordered count; the single reads and writes, the swizzle and the
  // GWS access answer false.
  const struct {
    MachineOp op;
    bool formFlag;
  } kDataShare[] = {{DsReadB32, false},      {DsRead2B32, true},     {DsWriteB32, false},   {DsWrite2st64B64, true},
                    {DsWrxchg2RtnB32, true}, {DsOrderedCount, true}, {DsSwizzleB32, false}, {DsGwsInit, false}};
  for (const auto& c : kDataShare) {
    auto& ds = Create(c.op)->Cast<SCMachineInstDs>();
    SCMachineInstMemory& memory = ds;
    // The call is accepted but has no effect: both offset fields stay 0. Since IsLegalOffset
    // refuses even 0, code that asks first never comes to set one.
    memory.SetOffset(64);
    EXPECT_TRUE(ds.offset0 == 0 && ds.offset1 == 0) << InfoOf(c.op).name;
    for (const i32 offset : {0, 4, 4096}) EXPECT_FALSE(memory.IsLegalOffset(offset)) << InfoOf(c.op).name;
    EXPECT_EQ(memory.GetFormFlag(), c.formFlag) << InfoOf(c.op).name;
    EXPECT_EQ(memory.GetFenceKind(), 0u);
  }

  // Killnz is made as a fence too, so both opcodes must give the same answers.
  for (const MachineOp op : {Fence, Killnz}) {
    auto& fence = Create(op)->Cast<SCMachineInstFence>();
    SCMachineInstMemory& memory = fence;
    memory.SetOffset(64);
    EXPECT_FALSE(memory.IsLegalOffset(0));
    EXPECT_EQ(fence.GetFenceKind(), 0u);
    EXPECT_FALSE(memory.GetFormFlag());
    // Both fields are set together: the kind goes from 0 to 1 and the form flag from false to
    // true.
    fence.barrier = true;
    fence.groupScope = true;
    EXPECT_EQ(fence.GetFenceKind(), 1u);
    EXPECT_TRUE(memory.GetFormFlag());
  }

  auto& load = Create(BufferLoadDword)->Cast<SCMachineInstBufferLoad>();
  SCMachineInstMemory& loadMemory = load;
  // 4095 is the largest offset that fits the 12 bits of the field; -1 and 4096 lie just outside at
  // either end.
  loadMemory.SetOffset(4095);
  EXPECT_EQ(load.offset, 4095u);
  for (const auto& [offset, legal] : {std::pair{0, true}, {4095, true}, {-1, false}, {4096, false}}) {
    EXPECT_EQ(loadMemory.IsLegalOffset(offset), legal) << offset;
  }
  EXPECT_FALSE(loadMemory.GetFormFlag());
  // For a buffer load the form flag tells whether the data goes to LDS. A store has no such form
  // and answers false.
  load.toLds = true;
  EXPECT_TRUE(loadMemory.GetFormFlag());
  EXPECT_FALSE(Create(BufferStoreDword)->Cast<SCMachineInstMemory>().GetFormFlag());

  // The flat forms ask the generation for their offsets, and have no form flag.
  for (const MachineOp op : {FlatLoadDword, GlobalLoadDword, ScratchLoadDword}) {
    auto& flat = Create(op)->Cast<SCMachineInstFlatAddress>();
    SCMachineInstMemory& memory = flat;
    memory.SetOffset(16);
    EXPECT_EQ(flat.offset, 16u);
    // Compares the answer given through the memory base with that of the flat class itself, and
    // fixes no limits, because the legal range depends on the generation.
    for (const i32 offset : {0, 16, -4096, 4096}) EXPECT_EQ(memory.IsLegalOffset(offset), flat.IsLegalOffset(offset));
    // Try returns the error with which the call failed the compile. Asking a flat form for its
    // form flag is an internal error and not a plain false, so callers must know the form before
    // they ask.
    EXPECT_EQ(compiler->Try([&] { (void)memory.GetFormFlag(); }), SCError::Internal) << InfoOf(op).name;
  }
}

// A query that the instruction cannot answer fails the compile rather than reading or writing past it.
TEST_F(MachineInstTest, QueriesThatTheInstructionCannotAnswerFail) {
  // The operand table shows both ways of refusing: CreateEmptyCopy answers null, which a caller
  // has to test for, while the two clone calls fail the compile.
  SCMachineInst* const table = Create(ScOpndTable);
  EXPECT_EQ(table->CreateEmptyCopy(), nullptr);
  EXPECT_EQ(compiler->Try([&] { (void)table->Clone(); }), SCError::Internal);
  EXPECT_EQ(compiler->Try([&] { (void)table->CloneWithNewRegs(); }), SCError::Internal);
  SCMachineInst* const nop = Create(SNop);
  EXPECT_EQ(compiler->Try([&] { (void)nop->GetDstRegister(); }), SCError::Internal);
  EXPECT_EQ(compiler->Try([&] { nop->SetCondition(SCCompareCond::Eq); }), SCError::Internal);
  // The counterpart of the failure above: on an instruction that has a condition, SetCondition
  // replaces it.
  SCMachineInst* const compare = b.Compare(VCmpU32, SCCompareCond::Lt, x, y);
  compare->SetCondition(SCCompareCond::Eq);
  EXPECT_EQ(compare->GetCondition(), SCCompareCond::Eq);
}

// The register of a destination: an instruction with a single destination gives it for every index.
TEST_F(MachineInstTest, DestinationRegistersOfOneAndOfSeveralDestinations) {
  // Index 3 is far past the only destination and still gives its register, whereas GetDst(1) on
  // such an instruction gives null. GetDstRegister can therefore not be used to find out whether a
  // destination exists.
  SCMachineInst* const single = b.Emit(VAddU32, x, y);
  for (const u32 index : {0u, 1u, 3u}) EXPECT_EQ(single->GetDstRegister(index), single->GetDst()->reg) << index;
  SCMachineInst* const add = b.Emit(VAddCoU32, x, y);
  // With further destinations the index counts: 1 gives register 7 and 2 gives register 5, each
  // its own.
  add->SetDst(1, OperandKind::VirtualSgpr, 7, 8);
  add->SetDst(2, OperandKind::VirtualSgpr, 5, 4);
  EXPECT_EQ(add->GetDstRegister(0), add->GetDst()->reg);
  EXPECT_EQ(add->GetDstRegister(1), 7);
  EXPECT_EQ(add->GetDstRegister(2), 5);
}

TEST_F(MachineInstTest, DestinationsAndSourceSizesFollowTheOpcode) {
  SCMachineInst* const add = b.Emit(VAddCoU32, x, y);
  SCMachineOperand* const sum = add->GetDst();
  // Setting destination 2 directly makes the list grow to three. The operand at 0 has to be the
  // same object as before, as readers point to it, and the slot skipped at 1 stays null.
  add->SetDst(2, OperandKind::VirtualSgpr, 5, 4);
  ASSERT_EQ(add->GetNumDsts(), 3u);
  EXPECT_EQ(add->GetDst(0), sum);
  EXPECT_EQ(add->GetDst(1), nullptr);
  EXPECT_EQ(add->GetDstSize(1), 8u);  // The carry, which the opcode writes besides its result.

  // A new access takes a record index and nothing else; whoever makes one gives it the address form it needs.
  auto& load = Create(BufferLoadDword)->Cast<SCMachineInstBuffer>();
  EXPECT_TRUE(load.idxen && !load.offen && !load.addr64 && !load.glc && !load.slc && !load.tfe);
  EXPECT_TRUE(!load.scratchAccess && !load.rangeCheck && load.offset == 0 && load.stride == 0);
  EXPECT_EQ(load.GetSrcSize(0), 4u);
  for (const auto& [offset, legal] : {std::pair{0, true}, {4095, true}, {-1, false}, {4096, false}}) {
    EXPECT_EQ(SCMachineInstBuffer::IsLegalOffset(offset), legal) << offset;
  }
  // The index and the byte offset take 4 bytes each, so both make 8. A 64-bit address is 8 bytes
  // by itself, and offen beside it adds nothing: the last row expects 8, not 12.
  const struct {
    bool idxen, offen, addr64;
    u32 addressBytes;
  } forms[] = {{false, false, false, 0}, {true, false, false, 4}, {true, true, false, 8}, {false, true, true, 8}};
  for (const auto& form : forms) {
    load.idxen = form.idxen;
    load.offen = form.offen;
    load.addr64 = form.addr64;
    EXPECT_EQ(load.GetSrcSize(0), form.addressBytes);
  }
  EXPECT_EQ(load.GetSrcSize(2), 0u);  // The descriptor, which has no size of its own.

  // The 64-bit selects write both halves, as the s_cselect_b64 that encodes them does, wherever the result is made.
  for (const MachineOp op : {SCmpselI32B64, SCmpselU32B64}) {
    // Made by SetNewDst and by the builder, the destination must have the same 8 bytes, so the
    // size has to come from the opcode and not from the way it is made.
    EXPECT_EQ(Create(op)->SetNewDst(0, OperandKind::VirtualSgpr)->size, 8u) << InfoOf(op).name;
    EXPECT_EQ(b.Emit(op, Part(pair, 0, 4), 0, pair, pair)->GetDst()->size, 8u) << InfoOf(op).name;
  }

  // An export's four channels are a dword each. The live mask that a pixel export may carry behind them is no operand
  // of the opcode: its register pair gives its size.
  SCMachineInst* const exp = b.EmitTo({OperandKind::ColorExport, 0, 16}, Exp, x, x, x, x);
  // Placed behind the four channels at a fixed index. GetSrcSize asks the opcode and answers 0
  // there, so the width has to be taken from the slot, which holds the 8 bytes of the pair.
  exp->SetSrc(kExportLiveMaskSrc, pair->GetDst());
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(exp->GetSrcSize(i), 4u) << i;
  EXPECT_EQ(exp->GetSrcSize(kExportLiveMaskSrc), 0u);
  EXPECT_EQ(exp->GetSrcSlot(kExportLiveMaskSrc).size, 8u);

  // Half 1.0 is an inline constant only where the opcode reads halves; elsewhere it is the integer 15360.
  EXPECT_FALSE(b.Emit(VAddF16, Imm16(0x3C00), Part(x, 0, 2))->SrcNeedsLiteral(0));
  // The same bits with another opcode: the inline integers run from -16 to 64, so 15360 has to
  // follow the move as a literal.
  EXPECT_TRUE(b.Emit(VMovB32, Imm16(0x3C00))->SrcNeedsLiteral(0));
}

TEST_F(MachineInstTest, DestinationsMoveWithTheirReadersUnlessInterned) {
  // The carry goes to a register of its own as destination 1, and not to VCC, so the select can
  // read it by name.
  SCMachineInst* const add = b.EmitWithCarry(VAddCoU32, x, y);
  SCMachineInst* const reader = b.Emit(VCndmaskB32, Carry(add), 0, 1);
  EXPECT_FALSE(add->WritesVcc());
  // The operand itself moves to the compare. The reader keeps pointing to the same object and now
  // finds the compare as its definer, with no change to its source, and the add is left without a
  // destination 1.
  SCMachineInst* const compare = b.EmitTo(add->GetDst(1), VCmpU32, x, y);
  EXPECT_EQ(reader->GetSrcDef(0), compare);
  EXPECT_EQ(add->GetDst(1), nullptr);

  auto& table = Create(ScOpndTable)->Cast<SCMachineInstOperandTable>();
  SCMachineOperand* const interned = table.GetOperand(OperandKind::Vgpr, 3, 4);
  // The table finds an operand by kind and register alone: asking with 8 bytes gives the object
  // that was made with 4.
  EXPECT_EQ(table.GetOperand(OperandKind::Vgpr, 3, 8), interned);
  add->SetDstOperand(0, interned);
  // The interned operand is shared by all that name this register, so giving the add another
  // register must replace its operand and not write into the shared one. That one keeps register 3
  // and the table as its definer.
  add->SetDst(0, OperandKind::Vgpr, 9, 4);
  EXPECT_EQ(interned->reg, 3);
  EXPECT_EQ(interned->def, &table);
}

// Register copies and selection copy whole slots, so a constant's object can be read by more than one
// instruction: every rewrite of a source gives the slot an object of its own, and the other readers keep theirs.
TEST_F(MachineInstTest, RewritingASourceLeavesItsOtherReadersAlone) {
  // Held as std::function because the lambdas have different types and some of them capture the
  // fixture. They cover immediates as well as blocks, functions, symbols and stack objects; none
  // of them leaves a register as the source, which the last check of the loop needs.
  const std::function<void(SCMachineInst*)> rewrites[] = {
      [](SCMachineInst* inst) { inst->SetSrcImm16(0, 9); },
      [](SCMachineInst* inst) { inst->SetSrcImm32(0, 9); },
      [](SCMachineInst* inst) { inst->SetSrcImm64(0, 9); },
      [](SCMachineInst* inst) { inst->SetSrcImmF32(0, 2.0f); },
      [](SCMachineInst* inst) { inst->SetSrcImmF64(0, 2.0); },
      [&](SCMachineInst* inst) { inst->SetSrc(0, b.Emit(VMovB32, 9)->GetSrc(0)); },
      [&](SCMachineInst* inst) { inst->SetSrcBlock(0, b.Block()); },
      [](SCMachineInst* inst) { inst->SetSrcFunction(0, nullptr); },
      [](SCMachineInst* inst) { inst->SetSrcSymbol(0, nullptr); },
      [](SCMachineInst* inst) { inst->SetSrcStackObject(0, nullptr); },
  };
  for (u32 i = 0; i < std::size(rewrites); ++i) {
    SCMachineInst* const first = b.Emit(VMovB32, 5);
    SCMachineInst* const second = b.Emit(VMovB32, x);
    // Copying the slot makes both moves point to one immediate object, the state in which a
    // rewrite in place would also change the second move.
    second->MutableSrcSlot(0) = first->GetSrcSlot(0);
    rewrites[i](first);
    EXPECT_NE(first->GetSrc(0), second->GetSrc(0)) << i;
    EXPECT_EQ(second->GetSrc(0)->kind, OperandKind::Immediate) << i;
    EXPECT_EQ(second->GetSrc(0)->value, 5u) << i;

    // A register source is the definer's own destination.
    SCMachineInst* const reader = b.Emit(VMovB32, x);
    // Here the shared object is the destination of x. A rewrite in place would turn the result of
    // x into a constant or a block, so its kind must still be a virtual vector register
    // afterwards.
    rewrites[i](reader);
    EXPECT_EQ(x->GetDst()->kind, OperandKind::VirtualVgpr) << i;
    // The new source has no instruction that defines it, so the link to x must be gone.
    EXPECT_EQ(reader->GetSrcDef(0), nullptr) << i;
  }
}

// Reading a source or a destination past the last one answers nothing and adds no slot; a single destination is
// not taken for a second one that the instruction lacks.
TEST_F(MachineInstTest, ReadsPastTheLastOperandAnswerNothing) {
  SCMachineInst* const move = b.Emit(VMovB32, x);
  EXPECT_EQ(move->GetSrc(5), nullptr);
  // The slot returned for a missing source has size 0, by which a caller can tell it from a real
  // one. The count checked next shows that asking did not extend the list.
  EXPECT_EQ(move->GetSrcSlot(5).size, 0u);
  EXPECT_EQ(move->GetNumSrcSlots(), 1u);
  EXPECT_EQ(move->GetNumDsts(), 1u);
  EXPECT_EQ(move->GetDst(1), nullptr);
  EXPECT_EQ(move->GetDst(0)->kind, OperandKind::VirtualVgpr);
}

TEST_F(MachineInstTest, PartsOfImmediatesAreNarrowed) {
  // The two halves of 0x500000007 are 5 above and 7 below. Byte 0 of 0xF0FF is 0xFF, which sign
  // extension widens to 0xFFFFFFFF; byte 1 is 0xF0, which zero extension keeps. With no extension
  // the byte is not cut out, and the last case keeps the whole 0xF0FF.
  const struct {
    MachineSrc whole;
    u32 offset, size;
    SrcExtension extension;
    u32 expected;
  } cases[] = {
      {u64{0x500000007}, 4, 4, SrcExtension::None, 5}, {u64{0x500000007}, 0, 4, SrcExtension::None, 7},
      {0xF0FF, 0, 1, SrcExtension::Sign, 0xFFFFFFFF},  {0xF0FF, 1, 1, SrcExtension::Zero, 0xF0},
      {0xF0FF, 0, 1, SrcExtension::None, 0xF0FF},
  };
  for (const auto& c : cases) {
    SCMachineInst* const inst = b.Emit(VMovB32, c.whole);
    inst->SetSrcPart(0, inst->GetSrc(0), c.offset, c.size, c.extension);
    EXPECT_EQ(inst->GetSrc(0)->value, c.expected);
    // Once narrowed, the immediate fills a whole 4-byte slot in every case, whatever part was
    // asked for.
    EXPECT_EQ(inst->GetSrcSlot(0).size, 4);
  }
}

TEST_F(MachineInstTest, ModifiersFollowTheirSource) {
  SCMachineInst* const mad = b.Emit(VMadF32, Neg(x), Abs(y), Neg(Part(x, 2, 2, SrcExtension::Sign)));
  SCMachineInst* const mov = b.Emit(VMovB32);
  // Copies source 2 of the mad to source 0 of the move, with its sign, extension and part. It has
  // to come before the removal below, after which the mad has no source 2.
  mov->CopySrcFrom(0, 2, mad);
  // The last source moves down to index 1 and must bring its own modifiers along; otherwise it
  // would print with the absolute value that belonged to y.
  mad->RemoveSrc(1);
  EXPECT_EQ(PrintMachineInst(mad), "%v2 = v_mad_f32 -%v0, -sext(%v0<2,2>)");
  EXPECT_EQ(PrintMachineInst(mov), "%v3 = v_mov_b32 -sext(%v0<2,2>)");
  // The part and the extension are worked into the constant: the upper half of 0x80001234 is
  // 0x8000, which sign extension turns into 0xffff8000. The negation is not folded and stays on
  // the source as a modifier.
  mov->ReplaceSrcOperand(0, b.Emit(VMovB32, 0x80001234)->GetSrc(0));
  EXPECT_EQ(PrintMachineInst(mov), "%v3 = v_mov_b32 -0xffff8000");
}

TEST_F(MachineInstTest, KnowsWhenTheShortEncodingWillNotDo) {
  // Writes the result to VCC, the one destination that the short compare encoding has. The last
  // case uses b.Compare instead, which makes a register of its own and so needs the long form.
  const auto compare = [&](MachineOp op, MachineSrc a, MachineSrc c) {
    SCMachineInst* const inst = b.EmitTo(kVccReg, op, a, c);
    inst->SetCondition(SCCompareCond::Lt);
    return inst;
  };
  // The pairs of cases differ in one point. The short form takes a scalar as its first source but
  // not as its second; a carry or a selector has to be in VCC. A compare with a constant second
  // still fits, as x < 1.0 can be turned into 1.0 > x, whereas a class test has no such mirror
  // image.
  const std::pair<SCMachineInst*, bool> cases[] = {
      {b.Emit(VAddF32, Lo(pair), x), false},
      {b.Emit(VAddF32, x, Lo(pair)), true},
      {b.Emit(VAddF32, Neg(x), y), true},
      {b.Emit(VAddF32, Neg(x), Part(y, 2, 2)), false},
      {b.Emit(VCndmaskB32, kVccReg, 0, y), false},
      {b.Emit(VCndmaskB32, pair, x, y), true},
      {b.Emit(VAddCoU32, x, y), false},
      {b.EmitWithCarry(VAddCoU32, x, y), true},
      {b.Emit(VMadF32, x, x, x), true},
      {compare(VCmpF32, x, 1.0f), false},
      {compare(VCmpClassF32, x, 3), true},
      {b.Compare(VCmpF32, SCCompareCond::Lt, x, y), true},
  };
  for (const auto& [inst, needsVop3] : cases)
    EXPECT_EQ(inst->AsValu()->NeedsVop3(), needsVop3) << PrintMachineInst(inst);
}

TEST_F(MachineInstTest, DenormModes) {
  using enum DenormMode;
  // The starting mode follows the opcode: the integer add flushes, the 64-bit add keeps denormals,
  // and the conversion from 64 to 32 bits has a different mode for each side.
  EXPECT_EQ(Create(VAddU32)->AsValu()->denormMode, Flush);
  EXPECT_EQ(Create(VAddF64)->AsValu()->denormMode, Keep);
  EXPECT_EQ(Create(VCvtF32F64)->AsValu()->denormMode, FlushDstKeepSrc);
  // Uses a second fixture, for another generation, because the starting mode of this conversion is
  // asked for there. The fixture is a temporary that lives to the end of the statement, so the
  // instruction must not be kept beyond it.
  EXPECT_EQ(MachineIrFixture(13).Create(VCvtF16U16)->AsValu()->denormMode, AnyDstFlushSrc);
  EXPECT_EQ(SCCombineDenormModes(Unset, Unset), Any);
  // The results fit this reading: the source sides are merged, with Any giving way to the other,
  // and the destination side is that of the second argument. Flush with Any thus flushes sources
  // and leaves the destination open. Keep against Flush on the sources has no common mode and
  // gives Unset.
  EXPECT_EQ(SCCombineDenormModes(Flush, Any), AnyDstFlushSrc);
  EXPECT_EQ(SCCombineDenormModes(Flush, FlushDstAnySrc), Flush);
  EXPECT_EQ(SCCombineDenormModes(FlushDstKeepSrc, Flush), Unset);

  // Unset does not survive the way there and back: split into its two sides it puts no demand on
  // either, which reads back as Any. The modes in the loop must come back unchanged.
  EXPECT_EQ(DenormModeOf(DenormalSidesOf(Unset)), Any);
  // Counts through the enumerators by number, so it relies on their being consecutive from Flush
  // to AnyDstKeepSrc. A mode added outside that range would not be tested.
  for (u32 mode = ToUnderlying(Flush); mode <= ToUnderlying(AnyDstKeepSrc); ++mode) {
    EXPECT_EQ(DenormModeOf(DenormalSidesOf(DenormMode(mode))), DenormMode(mode));
  }
  EXPECT_EQ(DenormalSidesOf(FlushDstKeepSrc).src, Denormals::Keep);
}

TEST_F(MachineInstTest, PatternsMatchUpToTheirWildcards) {
  SCMachineInst* const pattern = b.Emit(VAddF32, x, y);
  SCMachineInstValu* const inst = b.Emit(VAddF32, x, Neg(y))->AsValu();
  inst->denormMode = DenormMode::Any;
  // The negated second source does not matter here: MatchesPattern leaves source modifiers to
  // SrcModifiersMatch. The match is one-sided, since an instruction whose mode is Any fits the
  // pattern's mode, but the pattern with its fixed mode does not fit Any.
  EXPECT_TRUE(inst->MatchesPattern(pattern, {}));
  EXPECT_FALSE(pattern->MatchesPattern(inst, {}));
  inst->clamp = true;
  EXPECT_FALSE(inst->MatchesPattern(pattern, {}));
  // Compares source 1 of the instruction with source 0 of the pattern. The two indices are
  // separate so that sources can also be compared crosswise.
  EXPECT_FALSE(inst->SrcModifiersMatch(1, pattern, 0, {}));

  SCMatchWildcards wildcards;
  wildcards.Allow(MatchAttribute::Clamp);
  // The index is that of the pattern's source, not the instruction's: the check below passes for
  // source 1 of the instruction against source 0 of the pattern.
  wildcards.Allow(0, MatchSrcAttribute::Neg);
  EXPECT_TRUE(inst->MatchesPattern(pattern, wildcards));
  EXPECT_TRUE(inst->SrcModifiersMatch(1, pattern, 0, wildcards));
  // A different number of sources is a mismatch that these wildcards do not cover.
  inst->AppendSrc(x->GetDst());
  EXPECT_FALSE(inst->MatchesPattern(pattern, wildcards));
}

TEST_F(MachineInstTest, ReceivesMatchOnTheirWholeMode) {
  SCMachineInst* const mask = Input(MachineReg::NewLaneMask());
  auto& pattern = b.Emit(VReceivelaneB32, x, y, 7, mask)->Cast<SCMachineInstVreceivelane>();
  auto& receive = b.Emit(VReceivelaneB32, x, y, 7, mask)->Cast<SCMachineInstVreceivelane>();
  pattern.mode = SCMachineInstVreceivelane::kReadsAnyLane;
  receive.mode = SCMachineInstVreceivelane::kReadsAnyLane;
  EXPECT_TRUE(receive.MatchesPattern(&pattern, {}));
  // Both read any lane, but the modes differ.
  receive.mode = 2;
  // Mode 2 differs from kReadsAnyLane, yet ChecksActiveLanes answers false for it too. Comparing
  // that answer alone would wrongly match the two, so the match has to compare the mode as stored.
  EXPECT_FALSE(receive.ChecksActiveLanes());
  EXPECT_FALSE(receive.MatchesPattern(&pattern, {}));
  SCMatchWildcards wildcards;
  // Despite its name, this wildcard lifts the comparison of the whole mode.
  wildcards.Allow(MatchAttribute::ChecksActiveLanes);
  EXPECT_TRUE(receive.MatchesPattern(&pattern, wildcards));
}

TEST_F(MachineInstTest, AddressKeysSeeThroughAnAdd) {
  SCMachineInst* const read = b.Emit(DsReadB32, b.Emit(VAddU32, x, 12));
  // The address of the read is the result of x + 12. Splitting its key takes the constant out as
  // the addend and leaves x as the base, so that accesses to x at different constant offsets share
  // one base.
  const SCOffsetKey key = SCOffsetKey::Split(SCDsAddressKey::FromSrc(read, 0));
  EXPECT_EQ(key.addend, 12u);
  EXPECT_EQ(key.base, SCDsAddressKey{x->GetDst()});
}

TEST_F(MachineInstTest, BuilderReplacesAnInstructionByASequence) {
  SCMachineInst* const old = b.Emit(VMovB64, pair);
  b.Emit(VAddF64, old, 1.0);
  // The upper half of 7 << 32 is taken when the operand is made, so the last source prints as a
  // plain 7, and -1 prints as 0xffffffff.
  b.Compare(SCmpselU32, SCCompareCond::Ge, Lo(pair), 3, -1, Hi(u64{7} << 32));
  b.Emit(SBranch, exit);

  // Stands in front of the old move, so what it emits comes before the add that reads the result.
  MachineBuilder before = MachineBuilder::Before(old);
  auto* lo = before.Emit(VMovB32, Lo(Src(old, 0)));
  auto* hi = before.Emit(VMovB32, Hi(Src(old, 0)));
  // The merge takes over the register of the old move, %v2, and the add goes on reading it
  // unchanged. That is why the expected text has %v4 and %v5 ahead of %v2. The halves have to be
  // emitted first, since they read the source of the old move.
  before.Replace(old, before.Emit(Merge, lo, hi));
  // Emitted after the replacement to show where the builder stands then: behind the merge and
  // still before the add.
  before.EmitTo(kExecReg, SAndB64, kExecReg, MachineReg::Sgpr(4, 8));

  EXPECT_EQ(VerifyMachineIr(cfg), "");
  EXPECT_EQ(PrintMachineIr(cfg), R"(B0: function header  to B1
  %v0 = init_opnd
  %v1 = init_opnd
  %s0:8 = init_opnd
  %v4 = v_mov_b32 %s0<0,4>
  %v5 = v_mov_b32 %s0<4,4>
  %v2:8 = merge %v4, %v5
  exec = s_and_b64 exec, s[4:5]
  %v3:8 = v_add_f64 %v2, 0x3ff0000000000000
  %s1 = s_cmpsel_u32.ge %s0<0,4>, 3, 0xffffffff, 7
  _ = s_branch B1
B1: function exit  from B0
)");
}

TEST_F(MachineInstTest, LaneReceiveGetsItsDefaultValue) {
  SCMachineInst* const mask = Input(MachineReg::NewLaneMask());
  auto& receive = b.Emit(VReceivelaneB32, x, y, 7, mask)->Cast<SCMachineInstVreceivelane>();
  SCMachineInst* const reader = b.Emit(VMovB32, &receive);
  // The order matters: the select needs the combined mask, and that mask is built from the
  // lane-active result, so each step takes what the previous one made.
  SCMachineInst* const active = receive.CreateLaneActive();
  receive.CreateCndmaskSelect(active, receive.CreateLaneMaskOrn2(active));
  // The reader was not touched, yet its source is now defined by the select, which writes %v2 in
  // place of the receive. The select gives the default 7 in the lanes whose mask bit is set and
  // %v5 in the others.
  EXPECT_EQ(PrintMachineInst(reader->GetSrcDef(0)), "%v2 = v_cndmask_b32 %mask2, %v5, 7");
  EXPECT_EQ(VerifyMachineIr(cfg), "");
}

TEST_F(MachineInstTest, VerifierFindsFaults) {
  // Checks the whole graph while the faulty instruction is in it, then takes the instruction out,
  // so that the next case starts from a graph without that fault. The text has to be kept before
  // the unlinking.
  const auto faultOf = [&](SCMachineInst* inst) {
    const std::string fault = VerifyMachineIr(cfg);
    inst->Unlink();
    return fault;
  };
  EXPECT_THAT(faultOf(b.Emit(VAddF32, x)), HasSubstr("missing"));
  EXPECT_THAT(faultOf(b.Emit(VAddF64, x, pair)), HasSubstr("too narrow"));
  // The upper half of x would be bytes 4 to 7 of a register that has only 4 bytes.
  EXPECT_THAT(faultOf(b.Emit(VMovB32, Hi(x))), HasSubstr("past its register"));
  EXPECT_THAT(faultOf(b.Emit(VCndmaskB32, x, 0, 1)), HasSubstr("lane mask"));
  EXPECT_THAT(faultOf(b.Emit(VCndmaskB32, Lo(pair), 0, 1)), HasSubstr("read in part"));
  // Clone keeps the destination register, so inserting the copy gives x a second definition. The
  // next case uses CloneWithNewRegs without inserting the copy, which leaves its new register with
  // none.
  EXPECT_THAT(faultOf(b.Insert(x->Clone())), HasSubstr("defined twice"));
  EXPECT_THAT(faultOf(b.Emit(VMovB32, x->CloneWithNewRegs())), HasSubstr("no definition"));
  // Inserted in front of x, and therefore before y is defined, which it reads.
  EXPECT_THAT(faultOf(MachineBuilder::Before(x).Emit(VMovB32, y)), HasSubstr("dominate"));
  // Needs no faulty instruction: the inputs of the fixture are virtual registers, which the
  // allocated form no longer permits.
  EXPECT_THAT(VerifyMachineIr(cfg, MachineIrForm::Allocated), HasSubstr("still virtual"));
  SCMachineInst* const legacy = b.Emit(VRcpLegacyF32, x);  // Lowering expands it: this generation has none.
  EXPECT_EQ(VerifyMachineIr(cfg), "");
  EXPECT_THAT(VerifyMachineIr(cfg, MachineIrForm::Lowered), HasSubstr("no such opcode"));
  legacy->Unlink();

  // Gives the exit a second predecessor, next to the header that leads to it already, so that the
  // phi cases have two ways in.
  SCMachineBlock* const arm = NewBlock();
  entry->AddEdge(arm);
  arm->AddEdge(exit);
  SCMachineInst* const inArm = MachineBuilder::AtEnd(arm).Emit(VMovB32, 1);
  MachineBuilder join = MachineBuilder::AtEnd(exit);
  // The sources of a phi follow the order of the predecessors, header first and arm second. A
  // value made in the arm is good for the second place alone; swapped, it would have to exist at
  // the end of the header.
  EXPECT_EQ(faultOf(join.Emit(Phi, x, inArm)), "");
  EXPECT_THAT(faultOf(join.Emit(Phi, inArm, x)), HasSubstr("dominate"));
  EXPECT_THAT(faultOf(join.Emit(Phi, x)), HasSubstr("predecessors"));
  // Removes the edge at the exit only, while the arm still lists the exit as its successor.
  // Putting it back at the end restores the old order, since the arm was the last predecessor.
  exit->preds.Remove(arm);
  EXPECT_THAT(VerifyMachineIr(cfg), HasSubstr("one end only"));
  exit->preds.push_back(arm);

  // The header leads to the arm and to the exit: a switch of two cases.
  auto* const table = cfg.NewRegion<SCSwitchRegion>(entry, exit);
  table->parent = function;
  // One value for a header with two successors is too few, so the verifier objects until the
  // second is added below. Each fault from here on is repaired before the next is made, so that
  // the message found belongs to the new one.
  table->caseValues.push_back(3);
  EXPECT_THAT(VerifyMachineIr(cfg), HasSubstr("case value"));
  EXPECT_EQ(VerifyMachineIr(cfg, MachineIrForm::Lowered), "");  // Lowering tests the cases one by one.
  table->caseValues.push_back(4);
  EXPECT_EQ(VerifyMachineIr(cfg), "");
  table->parent = nullptr;
  EXPECT_THAT(VerifyMachineIr(cfg), HasSubstr("in no function"));
  table->parent = function;
  arm->region = nullptr;
  EXPECT_THAT(VerifyMachineIr(cfg), HasSubstr("in no region"));
}

TEST_F(MachineInstTest, ReservedAndClobberedRegisters) {
  cfg.scratchDescriptorInput = pair;
  cfg.scratchOffsetInput = Input(MachineReg::NewSgpr());
  // The descriptor takes two dwords and the offset one, so 3 is rounded up to 4. The live mask
  // adds two more, and 5 is rounded up to 8.
  EXPECT_EQ(GetReservedSgprCount(compiler, nullptr), 4u);
  const SgprDemands liveMask{.usesLiveMask = true};
  EXPECT_EQ(GetReservedSgprCount(compiler, &liveMask), 8u);

  SCFunctionInterface* const callee = cfg.NewAnalysisRecord();
  // Thirty registers of 4 bytes from number 1 on, which are scalars 1 to 30; the return value
  // takes vectors 2 to 6. The interface holds pointers to these locals, so both must live until
  // the sets are computed.
  SCArgLocation scalars{.kind = ArgLocationKind::Scalar, .reg = 1, .size = 4 * 30};
  SCArgLocation vectors{.kind = ArgLocationKind::Vector, .reg = 2, .size = 4 * 5};
  callee->arguments.push_back(&scalars);
  callee->returnValues.push_back(&vectors);
  ComputeCallRegisterSets(*callee);
  // The set holds more than the 30 argument registers: 34 in all, with 35 as the highest.
  EXPECT_EQ(callee->clobberScalar.Count(), 34u);
  EXPECT_EQ(callee->clobberScalar.FindLastSet(), 35u);
  EXPECT_EQ(callee->preservedVector.FindFirstSet(2), 22u);

  // A 16-bit argument still overwrites its whole register.
  SCFunctionInterface* const narrow = cfg.NewAnalysisRecord();
  SCArgLocation half{.kind = ArgLocationKind::Vector, .reg = 40, .size = 2};
  narrow->arguments.push_back(&half);
  ComputeCallRegisterSets(*narrow);
  // The size of 2 bytes has to be rounded up to one register; divided by 4 and rounded down it
  // would cover none. A register that is clobbered must also be missing from the preserved set.
  EXPECT_TRUE(narrow->clobberVector.Test(40));
  EXPECT_FALSE(narrow->preservedVector.Test(40));
}

// The scratch inputs are spoken for wherever scratch may be set up: with spilling, and with debug information alone.
TEST(ReservedRegisters, DebugInformationReservesTheScratchInputs) {
  for (const bool debugInfo : {false, true}) {
    SCOPED_TRACE(debugInfo);
    test::MachineIrFixture f(14, SCStage::Compute, debugInfo ? SCChipFlag::DebugInfo : Flags<SCChipFlag>{});
    // Leaves debug information as the only reason to reserve, so the two rounds of the loop differ
    // in nothing else.
    f.compiler->Options().Clear(Option::RegisterSpilling);
    // Both inputs exist in each round. Without debug information the count is still 0, so their
    // presence alone reserves nothing.
    f.cfg.scratchDescriptorInput = f.Input(MachineReg::NewSgpr(8));
    f.cfg.scratchOffsetInput = f.Input(MachineReg::NewSgpr());
    EXPECT_EQ(GetReservedSgprCount(*f.compiler, nullptr), debugInfo ? 4u : 0u);
    const SgprDemands liveMask{.usesLiveMask = true};
    // Without the scratch inputs the live mask stands alone: two dwords, rounded up to 4. With
    // them it is 3 + 2 = 5, rounded up to 8.
    EXPECT_EQ(GetReservedSgprCount(*f.compiler, &liveMask), debugInfo ? 8u : 4u);
  }
}

// The scratch inputs count where spilling, a call stack or debug information may set scratch up; the live mask where
// the function uses it, or, asked without a function, in a pixel shader; a call stack also its pointer. The sum is
// rounded up to a multiple of 4.
TEST(ReservedRegisters, CountTheInputsTheLiveMaskAndTheStackPointer) {
  // One setting of the options and of the function, with the count of scalar registers expected
  // for it.
  struct Case {
    SCStage stage;
    bool spilling, callStack, hasCalls, debugInfo;
    std::optional<bool> usesLiveMask;  // Without a value, asked without a function.
    u32 count;
  };
  // With calls and a call stack the sum is 3 for the scratch inputs and 1 for the pointer, exactly
  // 4, so nothing is rounded; the live mask makes it 6, which gives 8. The pixel case with false
  // shows that, once a function is given, its own use of the mask decides and not the stage.
  const Case cases[] = {
      {SCStage::Pixel, false, false, false, false, std::nullopt, 4},
      {SCStage::Compute, false, false, false, false, std::nullopt, 0},
      {SCStage::Compute, true, false, false, false, std::nullopt, 4},
      {SCStage::Compute, true, false, false, false, true, 8},
      {SCStage::Pixel, true, false, false, false, false, 4},
      {SCStage::Compute, false, true, true, false, false, 4},
      {SCStage::Compute, false, true, true, false, true, 8},
      // The stack asks for nothing where nothing is called.
      {SCStage::Compute, false, true, false, false, false, 0},
      {SCStage::Compute, false, false, true, false, false, 0},
      {SCStage::Compute, false, false, false, true, false, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "stage " << u32(c.stage) << " spilling " << c.spilling << " stack "
                                    << c.callStack << " calls " << c.hasCalls << " debug " << c.debugInfo);
    test::MachineIrFixture f(14, c.stage, c.debugInfo ? SCChipFlag::DebugInfo : Flags<SCChipFlag>{});
    // Both options are set to the value of the case, on or off, so that no default of the fixture
    // decides the result.
    f.compiler->Options().Set(Option::RegisterSpilling, c.spilling);
    f.compiler->Options().Set(Option::CallStack, c.callStack);
    f.cfg.hasCalls = c.hasCalls;
    // Inputs of 8 and 4 bytes: three dwords.
    f.cfg.scratchDescriptorInput = f.Input(MachineReg::NewSgpr(8));
    f.cfg.scratchOffsetInput = f.Input(MachineReg::NewSgpr());
    // Where the case has no value, the false used here is not read, because the call below then
    // passes null in place of these demands.
    const SgprDemands demands{.usesLiveMask = c.usesLiveMask.value_or(false)};
    EXPECT_EQ(GetReservedSgprCount(*f.compiler, c.usesLiveMask ? &demands : nullptr), c.count);
  }
}

}  // namespace
}  // namespace qor::sc
