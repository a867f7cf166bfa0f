#include "host/gpu/graphics/export_stage.h"

#include "host/gpu/stop.h"

namespace qor::gpu {

ExportStage::ExportStage(Machine& machine, const Registers& registers)
    : stage_(GraphicsStage(registers, ShaderReg::ExportProgram)),
      program_(machine, stage_.address, stage_.resourceWord1) {
  if (stage_.address == 0) Stop("the export stage is enabled without a program");
}

void ExportStage::Shade(std::span<const VertexStage::LaneInputs> inputs, u32 ringOffset) {
  Wave wave = stage_.Start(program_, LowMask<u64>(u32(inputs.size())));
  wave.PushSgpr(ringOffset);
  stage_.PushScratchOffset(wave, 0);
  for (u32 input = 0; input <= kLastVertexInput.Get(stage_.resourceWord1); ++input) {
    for (u32 lane = 0; lane < inputs.size(); ++lane) wave.VgprForWrite(input)[lane] = inputs[lane][input];
  }
  wave.RunToEnd();
  if (!wave.exports.empty()) {
    Stop("the export shader at 0x%lx exports to target %u", stage_.address, wave.exports.front().target);
  }
  if (!wave.messages.empty()) Stop("the export shader at 0x%lx sends a message", stage_.address);
}

}  // namespace qor::gpu
