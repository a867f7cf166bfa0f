// The target's life cycle, and its answers about the pipeline and about registers.
#include "compiler/target/target.h"

#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {

SCTarget& SCCompiler::Target() const { return TargetFor("no target for the generation"); }

// The static_cast checks nothing itself, so the back end is tested first. Fail must not return
// here, because target_ may be null in the line after it.
SCTarget& SCCompiler::TargetFor(std::string_view step) const {
  if (!UsesScalarVectorBackend() || !target_) const_cast<SCCompiler*>(this)->Fail(SCError::UnsupportedGeneration, step);
  return static_cast<SCTarget&>(*target_);
}

void SCTarget::ResetForCompile() {
  // Must come first: the active stream and the stream registers set below live in state. It also
  // drops the constant table's definition, which belongs to the previous compile's unit.
  state = {};
  state.activeStream = ChooseActiveStream();
  constRegisters_.Reset();
  fixedConstants_.Reset();
  CollectStreamRegisters();
}

// The ring is addressed in bytes, as the offset already is, so a plain move is enough.
SCInst* SCTarget::ConvertHsAddress(SCShaderUnit& unit, SCIlSymbol* offset, SCIlSymbol* address) const {
  return SCCreateInst(unit, IrOp::Mov, {address, ChannelSet::Of(kX)}, {offset});
}

// A first choice, which SelectOutputStream revises once the declared streams are known, if there
// is stream output. In mask mode the value is a set of bits: 5 means streams 0 and 2.
i32 SCTarget::ChooseActiveStream() const {
  const SCStreamOutInfo& streamOut = Chip().streamOut;
  if (!HasStreamOutput()) return RasterizesSeveralStreams() ? i32(streamOut.rasterizedStream) : 0;
  return streamOut.rasterizedStreamMode == SCRasterizedStreamMode::None ? -1 : i32(streamOut.rasterizedStream);
}

// What is streamed out belongs to its stream even if that one is not rasterized.
void SCTarget::CollectStreamRegisters() {
  if (!HasStreamOutput()) return;
  const SCStreamOutInfo& streamOut = Chip().streamOut;
  // Checked before the span is cut, as first() requires a count within the array.
  if (streamOut.declarationCount > kMaxStreamOutDeclarations) compiler_.Fail(SCError::InvalidStream);
  for (const SCStreamOutDeclaration& row : std::span(streamOut.declarations).first(streamOut.declarationCount)) {
    // A gap names no register, so it is skipped before its fields are checked.
    if (row.outputRegister == SCStreamOutDeclaration::kGap) continue;
    if (row.stream >= kMaxStreams || row.outputRegister >= 64) compiler_.Fail(SCError::InvalidStream);
    SCStreamState& stream = state.streams[row.stream];
    // The limit of 64 keeps this shift within the mask. Rows for registers 0 and 5 give 0x21 and a
    // highest register of 5, so a vertex of this stream takes at least 6 registers in LDS.
    stream.registers |= u64{1} << row.outputRegister;
    stream.highestRegister = std::max(stream.highestRegister, i32(row.outputRegister));
  }
}

// ---- The pipeline

bool SCTarget::GeometryRingsInLds() const {
  // The flag has no effect on generation 13. The answer also sets the unit of the offsets:
  // registers in LDS, bytes in memory.
  return compiler_.Generation() >= 14 && Chip().flags.Has(SCChipFlag::GeometryRingInLds);
}

TessRingMode SCTarget::GetTessRingMode() const {
  // Tested first, so dynamic mode wins if both flags are set.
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

// Found by exclusion. For a stage other than vertex or domain, all three of these answers are
// false.
bool SCTarget::RunsAsHardwareVertexStage() const {
  return (compiler_.Stage() == SCStage::Vertex || compiler_.Stage() == SCStage::Domain) && !RunsAsExportStage() &&
         !RunsAsLocalStage();
}

// ---- The driver's constant buffers

SCInst* SCTarget::GetConstantTableInst() {
  // One definition serves every later request in the compile.
  if (state.constantTable) return state.constantTable;
  SCShaderUnit& unit = compiler_.Unit();
  SCIlSymbol* const buffer = unit.symbols.GetOrCreate(RegType::ConstBuffer, i32(GetFloatConstBuffer()));
  SCInst* const def = SCCreateInst(unit, IrOp::SymbolDef, buffer, {});
  def->SymbolDef().number = GetFloatConstBuffer();
  buffer->AddDef(def);
  unit.Entry()->AppendInst(def);
  return state.constantTable = def;
}

// ---- Registers

InputLocation SCTarget::LocateSystemValue(RegType type, i32 number) {
  const SCStage stage = compiler_.Stage();
  switch (type) {
    case RegType::PrimitiveId:
      // Asking for the location counts as a read, so callers should ask only if the shader uses
      // the id.
      state.readsPrimitiveId = true;
      return {0, stage == SCStage::Hull ? kXXXX : stage == SCStage::Domain ? kWWWW : kZZZZ};
    case RegType::GsInstanceId: return {stage == SCStage::Geometry ? 1 : 0, kWWWW};
    // The register supplies two coordinates; the last two channels repeat y.
    case RegType::DomainLocation: return {0, {kX, kY, kY, kY}};
    case RegType::ControlPointId: return {0, kZZZZ};
    default: return {number, Swizzle::Identity()};
  }
}

void SCTarget::CompletePositionOutput() { CompleteDefaultPosition(compiler_.Unit()); }

}  // namespace qor::sc
