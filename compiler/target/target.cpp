// The target's life cycle, and its answers about the pipeline and about registers.
#include "compiler/target/target.h"

#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {

SCTarget& SCCompiler::Target() const { return TargetFor("no target for the generation"); }

SCTarget& SCCompiler::TargetFor(std::string_view step) const {
  if (!UsesScalarVectorBackend() || !target_) const_cast<SCCompiler*>(this)->Fail(SCError::UnsupportedGeneration, step);
  return static_cast<SCTarget&>(*target_);
}

void SCTarget::ResetForCompile() {
  state = {};
  state.activeStream = ChooseActiveStream();
  constRegisters_.Reset();
  CollectStreamRegisters();
}

i32 SCTarget::ChooseActiveStream() const {
  const SCStreamOutInfo& streamOut = Chip().streamOut;
  if (!HasStreamOutput()) return RasterizesSeveralStreams() ? i32(streamOut.rasterizedStream) : 0;
  return streamOut.rasterizedStreamMode == SCRasterizedStreamMode::None ? -1 : i32(streamOut.rasterizedStream);
}

// What is streamed out belongs to its stream even if that one is not rasterized.
void SCTarget::CollectStreamRegisters() {
  if (!HasStreamOutput()) return;
  const SCStreamOutInfo& streamOut = Chip().streamOut;
  if (streamOut.declarationCount > kMaxStreamOutDeclarations) compiler_.Fail(SCError::InvalidStream);
  for (const SCStreamOutDeclaration& row : std::span(streamOut.declarations).first(streamOut.declarationCount)) {
    if (row.outputRegister == SCStreamOutDeclaration::kGap) continue;
    if (row.stream >= kMaxStreams || row.outputRegister >= 64) compiler_.Fail(SCError::InvalidStream);
    SCStreamState& stream = state.streams[row.stream];
    stream.registers |= u64{1} << row.outputRegister;
    stream.highestRegister = std::max(stream.highestRegister, i32(row.outputRegister));
  }
}

// ---- The pipeline

bool SCTarget::GeometryRingsInLds() const {
  return compiler_.Generation() >= 14 && Chip().flags.Has(SCChipFlag::GeometryRingInLds);
}

TessRingMode SCTarget::GetTessRingMode() const {
  if (Chip().flags.Has(SCChipFlag::DynamicOffchipTessellation)) return TessRingMode::Dynamic;
  return Chip().flags.Has(SCChipFlag::OffchipTessellation) ? TessRingMode::Offchip : TessRingMode::Lds;
}

bool SCTarget::RunsAsLocalStage() const {
  return compiler_.Stage() == SCStage::Vertex && Chip().hardwareStage == SCHardwareStage::Local;
}

bool SCTarget::RunsAsExportStage() const {
  return (compiler_.Stage() == SCStage::Vertex || compiler_.Stage() == SCStage::Domain) &&
         Chip().hardwareStage == SCHardwareStage::Export;
}

bool SCTarget::RunsAsHardwareVertexStage() const {
  return (compiler_.Stage() == SCStage::Vertex || compiler_.Stage() == SCStage::Domain) && !RunsAsExportStage() &&
         !RunsAsLocalStage();
}

// ---- Registers

i32 SCConstRegisterCursor::Take(SCCompiler& compiler) {
  const std::optional<i32> number = TryTake();
  if (!number) compiler.Fail(SCError::OutOfLiteralRegisters);
  return *number;
}

i32 SCTarget::GetSpecialRegNumber(RegType type) {
  return type == RegType::ThreadIdInGroup || type == RegType::FlatThreadIdInGroup ? 0 : 1;
}

InputLocation SCTarget::LocateSystemValue(RegType type, i32 number) {
  const SCStage stage = compiler_.Stage();
  switch (type) {
    case RegType::PrimitiveId:
      state.readsPrimitiveId = true;
      return {0, stage == SCStage::Hull ? kXXXX : stage == SCStage::Domain ? kWWWW : kZZZZ};
    case RegType::GsInstanceId: return {stage == SCStage::Geometry ? 1 : 0, kWWWW};
    case RegType::DomainLocation: return {0, {kX, kY, kY, kY}};
    case RegType::ControlPointId: return {0, kZZZZ};
    default: return {number, Swizzle::Identity()};
  }
}

// The primitive id lies between the second and the third.
InputLocation SCTargetBase::LocateVertexOffset(u32 vertex) {
  static constexpr InputLocation kLocations[] = {{0, kXXXX}, {0, kYYYY}, {0, kWWWW},
                                                 {1, kXXXX}, {1, kYYYY}, {1, kZZZZ}};
  assert(vertex < std::size(kLocations));
  return kLocations[vertex];
}

ComponentDefaults SCTargetBase::GetComponentDefaults(u32 kind) {
  static constexpr ComponentDefaults kDefaults[kNumComponentDefaultKinds] = {
      {0, {0, 0, 0, 0}}, {0, {1, 1, 1, 1}}, {0, {3, 3, 3, 3}}, {1, {0, 0, 0, 0}}, {1, {1, 1, 1, 1}}, {1, {2, 2, 2, 2}},
  };
  assert(kind < kNumComponentDefaultKinds);
  return kDefaults[kind];
}

SCInst* SCTargetBase::CreateRegisterInst(SCShaderUnit& unit, u32 reg) {
  SCInst* const inst = SCCreateInst(unit, IrOp::RegisterInput);
  // Unlike the declarations, it fills a slot of its group, as the reader's register inputs do.
  inst->Clear(InstFlag::Slotless);
  inst->RegisterInput().number = reg;
  return inst;
}

SCInst* SCTargetBase::CreateOp402(SCShaderUnit& unit) { return SCCreateInst(unit, IrOp::LdsAtomic402); }
SCInst* SCTargetBase::CreateOp408(SCShaderUnit& unit) { return SCCreateInst(unit, IrOp::LdsAtomic408); }

SCInst* SCTargetBase::CreateOp246(SCShaderUnit& unit, SCIlSymbol* source, SCIlSymbol* destination) {
  SCInst* const shift = SCCreateInst(unit, IrOp::UShr, {destination, ChannelSet::Of(kX)}, {source});
  shift->SetSrcLiteralInt(2, 2, 2, 2, 2);
  return shift;
}

u32 SCTargetBase::GetBlockCost(const SCBlock* block) { return block->CountInsts(); }

u32 SCTarget::GetAddressLimitConstBuffer() const {
  compiler_.Fail(SCError::UnsupportedGeneration, "no address limit buffer on these chips");
}

void SCTarget::CompletePositionOutput() { CompleteDefaultPosition(compiler_.Unit()); }

void SCTargetBase::CompleteDefaultPosition(SCShaderUnit& unit) const {
  if (unit.outputs.position || !RunsAsHardwareVertexStage()) return;

  SCInst* const move = SCCreateInst(unit, IrOp::Mov);
  move->SetOperandReg(0, RegType::Position, 0);
  move->SetSrcLiteralF32(1, 0, 0, 0, 1);
  unit.AppendInst(move, unit.Entry());
  unit.outputs.position->Io().noStreamOut = true;
}

}  // namespace qor::sc
