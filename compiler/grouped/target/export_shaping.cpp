// The inputs that the earlier generations' stages receive beside their declarations, the scalar outputs that they
// export packed, and the counts by which a geometry shader places its vertices in the ring.
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/target/lowering/steps.h"

namespace qor::sc {
namespace {

// These chips count the vertices of one stream.
constexpr u32 kClassicStreams = 1;

// A write that emits another stream has no counter here.
void CheckStream(SCCompiler& compiler, const SCInst* inst) {
  if (inst->Io().stream >= kClassicStreams) compiler.Fail(SCError::InvalidStream, "one stream on this chip");
}

// The declaration of a pixel input of `type` that writes one component.
SCInst* FindSingleInputDeclaration(const SCShaderUnit& unit, RegType type) {
  for (SCInst* const inst : unit.Entry()->Insts()) {
    if (inst->IsLive() && inst->Is(IrOp::PixelInput) && inst->Io().declaredType == type) {
      return inst->WrittenChannels().Count() == 1 ? inst : nullptr;
    }
  }
  return nullptr;
}

}  // namespace

// In the pixel stage's first mode the primitive id would come in the free component of the declaration of the
// hardware's barycentrics. The translation declares no such input, so a program has none; one that had it would need
// the declaration's input modes, which these stages' declarations do not carry.
void SCTargetClassic::AddPrimitiveIdParams(SCShaderUnit& unit) const {
  if (IsVertexStateModeB()) ExportPrimitiveId(unit);
  if (!IsPixelStateModeA() || !FindSingleInputDeclaration(unit, RegType::BaryHos)) return;
  compiler_.Fail(SCError::UnsupportedGeneration, "the primitive id beside the barycentrics of the first pixel mode");
}

void SCTargetClassic::PackVertexOutputs(SCShaderUnit& unit) {
  StageOutputs& outputs = unit.outputs;
  const std::array<SCInst*, 3> packed{outputs.renderTargetIndex, outputs.viewportIndex, outputs.pointSize};
  const auto kept = std::find_if(packed.begin(), packed.end(), [](const SCInst* write) { return write; });
  if (kept == packed.end()) return;
  MergeScalarWrites({outputs.pointSize, nullptr, outputs.renderTargetIndex, outputs.viewportIndex}, *kept);
  for (SCInst** const write : {&outputs.renderTargetIndex, &outputs.viewportIndex, &outputs.pointSize}) {
    if (*write) *write = *kept;
  }
}

// A ring write lands at the stream's count of emitted dwords; an emit raises the count by a vertex, an element for
// each output, and, inside an if or a loop, first ends the program once the ring has no room for the vertex. The ring
// holds the declared vertices.
void SCTargetClassic::LowerStreamEmits(SCShaderUnit& unit) const {
  SCIlSymbol* const counter = unit.NewTempSymbol();
  SCSymbolBuilder::AtEnd(unit.Entry()).Emit(IrOp::Mov, {counter, ChannelMask::Of(kX)}, {FloatLiteral(0)});
  const u32 vertexDwords = unit.Has(UnitFlag::UsesStreams) ? 0 : GetNumOutputs() * grouped::kRingLayout.outputDwords;
  unit.classic.ringStride = GetNumOutputs() * unit.geometry.maxOutputVertices;
  const bool mayOverflow = unit.flags.HasAny(UnitFlag::EmitsInIf | UnitFlag::EmitsInLoop);
  const SCIlSource count(counter, kXXXX);

  for (SCBlock* const block : unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      if (inst->Is(IrOp::RingWrite)) {
        CheckStream(compiler_, inst);
        if (inst->numSrcs != 2) {
          inst->numSrcs = 2;
          count.BindTo(inst, 2);
          continue;
        }
        SCIlSymbol* const offset = inst->GetOperandSymbol(2);
        SCSymbolBuilder::Before(inst).Emit(IrOp::IAdd, {offset, ChannelMask::Of(kX)}, {offset, count});
      } else if (inst->Is(IrOp::Emit, IrOp::EmitThenCut)) {
        CheckStream(compiler_, inst);
        // The ring holds the declared number of vertices: an emit past them would write outside it.
        if (mayOverflow) {
          const u32 limit = vertexDwords * unit.geometry.maxOutputVertices;
          SCSymbolBuilder::Before(inst).Emit(IrOp::UKillGe, {inst->GetOperandSymbol(1), ChannelMask::Of(kX)},
                                             {count, IntLiteral(limit)});
        }
        SCSymbolBuilder::After(inst).Emit(IrOp::IAdd, {counter, ChannelMask::Of(kX)},
                                          {count, IntLiteral(vertexDwords)});
      }
    }
  }
}

}  // namespace qor::sc
