#include "driver/hwl/hwl_blit_client.h"

#include <cstring>

#include "compiler/api/shader_result.h"
#include "driver/blit/core/blit_library.h"
#include "driver/device/core_device.h"
#include "driver/front/adapter.h"
#include "driver/front/ddi_device.h"
#include "driver/front/heap.h"
#include "driver/hwl/cmd_buffer.h"
#include "driver/hwl/hwl_device.h"
#include "driver/hwl/shader/hwl_compiler_pool.h"

namespace qor {
namespace {

using sc::SCHardwareStage;

struct ProgramStage {
  StageCode code;
  SCHardwareStage hardware;
};

// The library's programs are vertex, pixel and compute programs.
std::optional<ProgramStage> StageOf(std::span<const u32> il) {
  if (il.size() < il::kHeaderTokens) return std::nullopt;
  switch (il::ShaderTypeOf(il[1])) {
    case il::ShaderType::Vertex: return ProgramStage{StageCode::Vertex, SCHardwareStage::Vertex};
    case il::ShaderType::Pixel: return ProgramStage{StageCode::Pixel, SCHardwareStage::Pixel};
    case il::ShaderType::Compute: return ProgramStage{StageCode::Compute, SCHardwareStage::Compute};
    default: return std::nullopt;
  }
}

// Every descriptor that fits goes into the user-data registers, the rest through tables.
constexpr Flags<sc::SCLayoutFlag> kBlitLayout =
    sc::SCLayoutFlag::DescriptorsInRegisters | sc::SCLayoutFlag::TablesInRegisters;

// The code is compiled into memory of the device's and copied out: the library places it itself.
BlitResult CompileBlitProgram(BlitClient& client, std::span<const u32> il, BlitCompiledProgram& out) {
  const std::optional<ProgramStage> stage = StageOf(il);
  if (!stage) return BlitResult::Invalid;
  auto& pool = static_cast<HwlCompilerPool&>(client.Device().Compilers());
  CompileRecord record;
  pool.InitCompileRecord(stage->code, il, record, nullptr);
  sc::SCChipInfo& chip = record.chip;
  chip.hardwareStage = stage->hardware;
  chip.firstUserDataRegister = 0;
  chip.layoutFlags = kBlitLayout;
  chip.exportFormats.fill(sc::SCExportFormat::Float16);
  chip.userData.registerEntries = out.userData;
  chip.userData.registerEntryCount = BlitCompiledProgram::kUserDataCapacity;

  ShaderCode code{}, data{};
  sc::SCShaderResult& result = *out.result;
  result.codeBuffer = &code;
  result.dataBuffer = &data;
  const bool compiled = pool.CompileRecordInto(record, result);
  // The programs keep no constants behind their code.
  if (!compiled || !code.address || data.size != 0) return BlitResult::Failed;
  out.code = static_cast<u32*>(DriverAlloc(code.size));
  if (!out.code) return BlitResult::OutOfMemory;
  std::memcpy(out.code, code.address, code.size);
  out.codeBytes = code.size;
  result.code = out.code;
  return BlitResult::Ok;
}

}  // namespace

void HwlBlitClient::FillConfig(BlitLibraryCreateInfo& info) const {
  const Adapter& adapter = Device().Device().GetAdapter();
  for (u32 node = 0; node < adapter.NodeCount(); ++node) {
    const AdapterChipBlock& chip = adapter.Chip(node);
    info.gpus[node] = {chip.family,
                       chip.revision,
                       chip.registers.addressConfig,
                       chip.registers.activeUnitMasks,
                       {chip.registers.rasterConfig, chip.registers.rasterConfig1}};
  }
  info.tileModes = adapter.Chip().registers.tileModes;
  // The device stops and restarts its queries itself, when the stream changes its mode.
  info.options |= BlitOption::KeepCounters | BlitOption::KeepStatistics;
  info.callbacks.reserveSpace = [](CmdStream& stream, u32 dwords, u32 patchEntries) {
    HwlCmdBuffer::From(stream).ReserveWithPredication(dwords, patchEntries);
    return BlitResult::Ok;
  };
  info.callbacks.compileProgram = CompileBlitProgram;
}

}  // namespace qor
