// The output streams of a geometry shader: which registers each has, and which of them is rasterized.
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/target/target.h"

namespace qor::sc {

bool SCTarget::IsStreamRasterized(u32 stream) const {
  if (state.activeStream == -1) return false;
  return RasterizesSeveralStreams() ? (u32(state.activeStream) >> stream & 1) != 0 : i32(stream) == state.activeStream;
}

// A stream that is not rasterized has only the registers that are streamed out.
void SCTarget::DeclareStreamIo(u32 stream, il::Usage semantic, u32 reg, ChannelSet channels, bool isHalf) {
  SCStreamState& declared = state.streams[stream];
  if (reg >= sizeof(declared.registers) * CHAR_BIT) compiler_.Fail(SCError::InvalidStream);
  if (IsStreamRasterized(stream)) {
    declared.registers |= u64{1} << reg;
    declared.highestRegister = std::max(declared.highestRegister, i32(reg));
  }
  if (!IsStreamRegisterUsed(stream, reg)) return;

  for (SCIoDeclaration& earlier : declared.declarations) {
    if (earlier.semantic != semantic || earlier.reg != reg) continue;
    earlier.channels |= channels;
    return;
  }
  if (declared.declarations.IsFull()) compiler_.Fail(SCError::InvalidShader, "too many outputs");
  declared.declarations.Append(
      {.semantic = semantic, .semanticIndex = reg, .reg = reg, .channels = channels, .isHalf = isHalf});
}

void SCTarget::DeclareGeometryOutput(i32 section, il::Usage semantic, u32 reg, ChannelSet channels, bool isHalf) {
  if (section >= 0) return DeclareStreamIo(u32(section), semantic, reg, channels, isHalf);
  AddOutputDeclaration(
      {.semantic = semantic, .semanticIndex = reg, .reg = reg, .channels = channels, .isHalf = isHalf});
}

std::optional<u32> SCTarget::FindDeclaredOutputChannel(il::Usage semantic, u32 stream, u32 reg,
                                                       ChannelSet written) const {
  const bool usesStreams = compiler_.Unit().Has(UnitFlag::UsesStreams);
  for (const SCIoDeclaration& output : usesStreams ? state.streams[stream].declarations : state.outputs) {
    if (output.semantic == semantic && output.reg == reg && output.channels.HasAny(written)) {
      return (output.channels & written).First();
    }
  }
  return std::nullopt;
}

u32 SCTarget::GetStreamRegisterBound(u32 stream) const {
  return compiler_.Unit().Has(UnitFlag::UsesStreams) ? u32(state.streams[stream].highestRegister + 1) : GetNumOutputs();
}

i32 SCTarget::GetSingleDeclaredStream() const {
  if (!compiler_.Unit().Has(UnitFlag::UsesStreams)) return 0;
  i32 single = -1;
  for (u32 stream = 0; stream < kMaxStreams; ++stream) {
    if (state.streams[stream].isDeclared && std::exchange(single, i32(stream)) >= 0) return -1;
  }
  return single;
}

// The client's choice is taken again once the emits are known: a single stream to which nothing is emitted is not
// rasterized, where a mask of streams stays as the client gave it.
void SCTarget::SelectOutputStream() {
  if (!HasStreamOutput()) return;
  const SCStreamOutInfo& streamOut = Chip().streamOut;
  state.activeStream = i32(streamOut.rasterizedStream);
  if (RasterizesSeveralStreams()) return;
  const u32 stream = streamOut.rasterizedStream;
  const bool isEmitted = streamOut.rasterizedStreamMode != SCRasterizedStreamMode::None && stream < kMaxStreams &&
                         state.streams[stream].isDeclared;
  if (!isEmitted) state.activeStream = -1;
}

void SCTarget::EmitStreamOutputDeclarations() {
  for (u32 stream = 0; stream < kMaxStreams; ++stream) {
    if (!IsStreamRasterized(stream)) continue;
    for (const SCIoDeclaration& declaration : state.streams[stream].declarations) AddOutputDeclaration(declaration);
  }
}

}  // namespace qor::sc
