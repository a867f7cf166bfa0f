/*
 * Runs a vertex shader on one wave of vertices and turns its exports into Vertex records. The
 * constructor takes the stage's state from the registers once; each call to Shade then starts a
 * wave with one lane per input, loads its scalar and vector registers, runs it to the end and
 * reads one Vertex back from each lane. The exports are checked before they are read, because
 * VertexOf derives array indices from their targets.
 */
#include "host/gpu/graphics/vertex_stage.h"

#include "host/gpu/stop.h"

namespace qor::gpu {
namespace {

namespace vertex_outputs = reg::vertex_outputs;
namespace vertex_resources2 = reg::vertex_resources2;
constexpr u32 kPositionExports = 4, kViewports = 16;

}  // namespace

// The registers of a stage are consecutive from `program`: the address in two halves, two resource
// words, then the user data from the fifth on.
Stage GraphicsStage(const Registers& registers, ShReg program) {
  Stage stage{
      .address = reg::AddressOf(Make64(registers(program), reg::program_high::kAddress.Get(registers(program, 1)))),
      .resourceWord1 = registers(program, 2),
      .resourceWord2 = registers(program, 3),
      .scratchRing = registers(ContextReg::GraphicsScratchRing)};
  for (u32 i = 0; i < stage.userData.size(); ++i) stage.userData[i] = registers(program, 4 + i);
  return stage;
}

VertexStage::VertexStage(Machine& machine, const Registers& registers)
    : outputs_(registers(ContextReg::VertexOutputs)),
      stage_(GraphicsStage(registers, ShReg::VertexProgram)),
      program_(machine, stage_.address, stage_.resourceWord1, PipelineStage::Vertex) {
  if (stage_.address == 0) Stop("the vertex stage is enabled without a program");
}

// The stream-out configuration and the patches' location share one register.
std::vector<Vertex> VertexStage::Shade(std::span<const LaneInputs> inputs, const StreamOutInputs& streamOut,
                                       std::span<u32> sharedMemory, const std::optional<OffchipPatches>& patches) {
  const bool streamsOut = vertex_resources2::kStreamOutInfo.Get(stage_.resourceWord2);
  const bool readsPatches = reg::vertex_resources2::kOffchipPatches.Get(stage_.resourceWord2);
  if (readsPatches && !patches) {
    Stop("the vertex shader at 0x%lx reads off-chip patches, but no patches lie off chip", stage_.address);
  }
  Wave wave = stage_.Start(program_, LowMask<u64>(u32(inputs.size())));
  wave.sharedMemory = sharedMemory;
  // Pushed values take their places by order, and one that the resource word does not ask for
  // takes none, so reordering these pushes would hand the shader the wrong values.
  if (streamsOut || readsPatches) wave.PushSgpr(streamOut.configuration | (readsPatches ? patches->location : 0));
  if (streamsOut) wave.PushSgpr(streamOut.writeIndex);
  for (u32 buffer : SetBits(vertex_resources2::kStreamOutBuffers.Get(stage_.resourceWord2)))
    wave.PushSgpr(streamOut.offsets[buffer]);
  if (readsPatches) wave.PushSgpr(patches->offset);
  stage_.PushScratchOffset(wave, 0);
  // The field holds the highest index, not a count: 2 loads registers 0, 1 and 2.
  for (u32 input = 0; input <= reg::program_resources1::kHighestInputVgpr.Get(stage_.resourceWord1); ++input) {
    for (u32 lane = 0; lane < inputs.size(); ++lane) wave.VgprForWrite(input)[lane] = inputs[lane][input];
  }
  wave.RunToEnd();
  CheckExports(wave);
  std::vector<Vertex> vertices;
  for (u32 lane = 0; lane < inputs.size(); ++lane) vertices.push_back(VertexOf(wave, lane));
  return vertices;
}

void VertexStage::CheckExports(const Wave& wave) const {
  bool done = false;
  for (const Export& sent : wave.exports) {
    if (sent.target < kExportPosition0)
      Stop("the vertex shader at 0x%lx exports to target %u", stage_.address, sent.target);
    // The last position export decides, so a later one without the flag undoes an earlier one that
    // had it. Parameter exports do not count.
    if (sent.target < kExportParameter0) done = sent.done;
  }
  if (!done) Stop("a wave of the vertex shader at 0x%lx ends without its final position export", stage_.address);
}

// Channels that the lane never exports stay 0 in positions and kJunk in parameters.
Vertex VertexStage::VertexOf(const Wave& wave, u32 lane) const {
  Vertex vertex;
  std::array<std::array<u32, 4>, kPositionExports> positions = {};
  vertex.parameters.fill({kJunk, kJunk, kJunk, kJunk});
  for (const Export& sent : wave.exports) {
    // An export writes only the lanes that were active when it was sent.
    if (!(sent.exec >> lane & 1)) continue;
    auto& vector = sent.target >= kExportParameter0 ? vertex.parameters[sent.target - kExportParameter0]
                                                    : positions[sent.target - kExportPosition0];
    for (u32 channel : SetBits(sent.channelMask)) vector[channel] = sent.data[channel][lane];
  }
  // The vectors that are present follow the position without gaps.
  u32 next = 0;
  // With the miscellaneous vector and both distance vectors present, they are read from positions
  // 1, 2 and 3; without the miscellaneous one, the distances move up to 1 and 2.
  vertex.position = std::bit_cast<std::array<float, 4>>(positions[next++]);
  if (vertex_outputs::kMiscVector.Get(outputs_)) {
    const std::array<u32, 4>& miscellaneous = positions[next++];
    if (vertex_outputs::kRenderTargetIndex.Get(outputs_)) vertex.slice = miscellaneous[2];
    // An index of 16 or more leaves the vertex's initial viewport in place.
    if (vertex_outputs::kViewportIndex.Get(outputs_) && miscellaneous[3] < kViewports)
      vertex.viewport = miscellaneous[3];
  }
  for (u32 half : SetBits(vertex_outputs::kDistanceVectors.Get(outputs_))) {
    for (u32 i = 0; i < 4; ++i) vertex.distances[4 * half + i] = FloatFromBits(positions[next][i]);
    ++next;
  }
  return vertex;
}

}  // namespace qor::gpu
