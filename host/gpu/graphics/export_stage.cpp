/*
 * Runs the export program one wave at a time: the constructor binds the program, and each call
 * fills scalar and vector registers, then runs the wave to its end. Results leave through memory
 * alone, so an export or a message from the shader stops the run.
 */
#include "host/gpu/graphics/export_stage.h"

#include "host/gpu/stop.h"

namespace qor::gpu {
namespace {

// An export wave finds in bit 0 of its patches' location what the vertex stage finds in bit 23.
constexpr u32 kPatchesInRingOfExports = 1;

}  // namespace

ExportStage::ExportStage(Machine& machine, const Registers& registers)
    : stage_(GraphicsStage(registers, ShReg::ExportProgram)),
      program_(machine, stage_.address, stage_.resourceWord1, PipelineStage::Export) {
  if (stage_.address == 0) Stop("the export stage is enabled without a program");
}

void ExportStage::Shade(std::span<const VertexStage::LaneInputs> inputs, u32 ringOffset, const PatchMemory& patches) {
  const bool readsPatches = reg::vertex_resources2::kOffchipPatches.Get(stage_.resourceWord2);
  if (readsPatches && !patches.offchip) {
    Stop("the export shader at 0x%lx reads off-chip patches, but no patches lie off chip", stage_.address);
  }
  Wave wave = stage_.Start(program_, LowMask<u64>(u32(inputs.size())));
  wave.sharedMemory = patches.sharedMemory;
  // The order of the pushes fixes which scalar register holds what, so the two patch words come
  // before the ring offset, and only for a shader that reads patches.
  if (readsPatches) {
    wave.PushSgpr(patches.offchip->offset);
    wave.PushSgpr(patches.offchip->location == 0 ? 0 : kPatchesInRingOfExports);
  }
  wave.PushSgpr(ringOffset);
  stage_.PushScratchOffset(wave, 0);
  // The field holds the highest register's index, not a count, so the bound is inclusive: 0 still
  // loads v0.
  for (u32 input = 0; input <= reg::program_resources1::kHighestInputVgpr.Get(stage_.resourceWord1); ++input) {
    for (u32 lane = 0; lane < inputs.size(); ++lane) wave.VgprForWrite(input)[lane] = inputs[lane][input];
  }
  wave.RunToEnd();
  if (!wave.exports.empty()) {
    Stop("the export shader at 0x%lx exports to target %u", stage_.address, wave.exports.front().target);
  }
  if (!wave.messages.empty()) Stop("the export shader at 0x%lx sends a message", stage_.address);
}

}  // namespace qor::gpu
