// How the earlier generations' target fits a translated unit to its stage: the work of each phase, then what every
// phase does to the unit's memory accesses.
#include <algorithm>
#include <vector>

#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/target/lowering/steps.h"

namespace qor::sc {
namespace {

// The point of the unit build at which the target gets the unit, by the stage it builds.
enum class ClassicPhase : u8 {
  VertexOutputs = 0,
  PixelStage = 1,
  GeometryStreams = 2,
  None = 4,
  DomainOutputs = 5,
  HullOutputs = 6,
};

ClassicPhase PhaseOf(SCStage stage) {
  switch (stage) {
    case SCStage::Vertex: return ClassicPhase::VertexOutputs;
    case SCStage::Pixel: return ClassicPhase::PixelStage;
    case SCStage::Geometry: return ClassicPhase::GeometryStreams;
    case SCStage::Domain: return ClassicPhase::DomainOutputs;
    case SCStage::Hull: return ClassicPhase::HullOutputs;
    default: return ClassicPhase::None;
  }
}

bool ExportsVertices(SCStage stage) {
  return stage == SCStage::Vertex || stage == SCStage::Hull || stage == SCStage::Domain;
}

// The edge flag leaves in y of the point-size export; without a point size, one is made for it. Both outputs then
// name that export, and none the write that the merge erased. The stages that export vertices do this.
void MergeEdgeFlag(SCShaderUnit& unit) {
  StageOutputs& outputs = unit.outputs;
  if (!ExportsVertices(unit.Stage()) || !outputs.edgeFlag) return;
  SCInst* const kept = outputs.pointSize ? outputs.pointSize : outputs.edgeFlag;
  // A layer or viewport index already packed into the point-size export stays in its channel.
  ChannelSet carried;
  for (const u32 channel : {kZ, kW}) {
    if (outputs.pointSize && outputs.pointSize->WrittenChannels().Has(channel)) carried.Set(channel);
  }
  MergeScalarWrites({outputs.pointSize, outputs.edgeFlag, nullptr, nullptr}, kept, carried);
  ExportAsPointSize(unit, kept);
  outputs.edgeFlag = kept;
}

// The mode of the sample index's own declaration.
constexpr u8 kInputModeSplit = 1;

bool IsGlobalMemory(RegType type) { return type == RegType::P || type == RegType::Global; }

// A kill that orders itself after the global memory reads the memory, so that no access moves past it.
void OrderKillAfterGlobalMemory(SCShaderUnit& unit, SCInst* kill) {
  SCIlSymbol* const global = unit.symbols.GetOrCreate(RegType::Global, 0);
  SCInst* const order = SCSymbolBuilder::After(kill).Emit(IrOp::SecondaryResult, global, {kill->GetDstSymbol()});
  kill->AppendSrc(order->GetDstSymbol());
}

// Depth, stencil and sample mask leave together in x, y and z of one export, the first of them that the program
// writes, where it writes two or more.
void MergeClassicPixelOutputs(SCShaderUnit& unit) {
  StageOutputs& outputs = unit.outputs;
  const std::array<SCInst*, kNumChannels> writes{outputs.depth, outputs.stencil, outputs.sampleMask, nullptr};
  if (std::count(writes.begin(), writes.end(), nullptr) > 2) return;
  SCInst* const kept = MergeScalarWrites(writes, *std::find_if(writes.begin(), writes.end(), std::identity()));
  for (SCInst** const output : {&outputs.depth, &outputs.stencil, &outputs.sampleMask}) {
    if (*output) *output = kept;
  }
}

// The sample index comes in w of a declaration of its own, which is read per sample with the perspective of the
// declaration that named it.
void SplitSampleIndexInput(SCShaderUnit& unit) {
  const auto [declaration, found] = SCTargetClassic::FindDeclByInputCode(ChannelUsage::SampleIndex, unit);
  if (!declaration) return;
  SCInst* const split =
      SCSymbolBuilder::AtEnd(unit.Entry()).Emit(IrOp::PixelInput, {unit.NewTempSymbol(), ChannelMask::Of(kW)});
  IoPayload& io = split->Io();
  io.channels[kW] = {0, ChannelUsage::SampleIndex, kInputModeSplit};
  io.interpolation = {.atSample = true, .noPerspective = declaration->Io().interpolation.noPerspective};
  SCTargetClassic::SplitDeclUses(declaration, split->GetDstSymbol(), ChannelSet::Of(found.First()), kWWWW);
}

// A count is known only of a view the program declares; the write of another is no write to erase.
bool IsDeclaredView(const SCShaderUnit& unit, i32 view) { return view >= 0 && u32(view) < unit.uavs.size(); }

}  // namespace

void SCTargetClassic::RunPhaseHook() {
  SCShaderUnit& unit = compiler_.Unit();
  switch (PhaseOf(unit.Stage())) {
    case ClassicPhase::VertexOutputs:
      AddPrimitiveIdParams(unit);
      PackVertexOutputs(unit);
      MergeEdgeFlag(unit);
      break;
    case ClassicPhase::PixelStage:
      FixSpecialInputs(unit);
      AddPrimitiveIdParams(unit);
      MergeClassicPixelOutputs(unit);
      SplitSampleIndexInput(unit);
      break;
    case ClassicPhase::GeometryStreams:
      ClearPendingWord();
      if (unit.Has(UnitFlag::UsesStreams)) PropagateState(unit);
      LowerStreamEmits(unit);
      break;
    case ClassicPhase::DomainOutputs:
      PackVertexOutputs(unit);
      MergeEdgeFlag(unit);
      break;
    case ClassicPhase::HullOutputs: MergeEdgeFlag(unit); break;
    case ClassicPhase::None: break;
  }
  MarkMemoryAccesses(unit);
  unit.ApplyResourceValueList();
}

// Which of the two kinds of memory barrier the unit needs, and the kills that must stay behind global memory.
void SCTargetClassic::MarkMemoryAccesses(SCShaderUnit& unit) {
  unit.classic.readsGlobalMemory = false;
  unit.classic.writesGlobalMemory = false;
  const bool ordersKills = compiler_.IsOptionEnabled(Option::SetVpmForScatter);
  std::vector<SCInst*> uncounted;
  for (SCBlock* const block : unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      if (!inst->IsLive()) continue;
      const SCOpcodeInfo& info = inst->Info();
      // A store of "P" or "G" memory and a view's write need the barrier of writes; a load of that memory, where the
      // target reads it by a fetch of its own, and a view's read the barrier of reads. The counted write needs
      // neither, and goes where its view counts nothing.
      const bool storesMemory = info.Has(OpTrait::MemoryStore) && IsGlobalMemory(inst->DstType());
      const bool isCountedWrite = inst->Is(IrOp::Uav388);
      const bool writesView = info.Has(OpTrait::UavWrite) && !isCountedWrite;
      const bool readsMemory = (info.Has(OpTrait::Trait27) && IsGlobalMemory(inst->GetSrcType(1))) ||
                               info.Has(OpTrait::ViewLoad) || info.Has(OpTrait::ReadWriteLoad);
      if (storesMemory || writesView) {
        unit.classic.writesGlobalMemory = true;
      } else if (readsMemory) {
        unit.classic.readsGlobalMemory = true;
      } else if (info.Has(OpTrait::Kill) && inst->DstType() == RegType::Kill && ordersKills) {
        OrderKillAfterGlobalMemory(unit, inst);
      } else if (isCountedWrite && !IsDeclaredView(unit, inst->Uav().resource)) {
        compiler_.Fail(SCError::InvalidShader, "a counted write names a view that the program does not declare");
      } else if (isCountedWrite && inst->GetResourceCount() == 0) {
        uncounted.push_back(inst);
      }
    }
  }
  for (SCInst* const inst : uncounted) inst->Block()->EraseInst(inst);
}

}  // namespace qor::sc
