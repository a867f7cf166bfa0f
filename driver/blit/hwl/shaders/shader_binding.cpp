// The packets that make a built-in shader the one that the next draw or dispatch runs, with its user data.
#include <algorithm>

#include "driver/blit/hwl/engine_context.h"
#include "driver/blit/hwl/reference_kinds.h"
#include "driver/blit/hwl/shaders/shader_registry.h"
#include "driver/pm4/packet_writer.h"
#include "interface/result.h"

namespace qor {
namespace {

using namespace pm4;
using namespace blit_reference;

constexpr u32 kEveryUnit = 0xFFFF;
constexpr u32 kConstantBlockFormat = 0x77FAC;  // four 32-bit floats
constexpr u32 kVectorStride = 16;              // bytes
constexpr u32 kEmbeddedTableAlignment = 8;
constexpr u32 kMaxZeroWords = 2;
constexpr u32 kRegisterValueDword = 2;  // of a SET_SH_REG packet: the header, the register, then the values

struct StageTables {
  ShReg userData;
  BlitConstantStage constants;
  const BlitDescriptorTable* sources = nullptr;
  const BlitDescriptorTable* storage = nullptr;
  const BlitSamplerTable* samplers = nullptr;
};

// The program's address takes two registers, each half of it patched under the stage's kinds.
struct CodeKinds {
  ReferenceKind low, high;
};
constexpr CodeKinds kVertexCodeKinds{kVertexCode, kVertexCodeHigh}, kPixelCodeKinds{kPixelCode, kPixelCodeHigh},
    kComputeCodeKinds{kComputeCode, kComputeCodeHigh};

void WriteProgramAddress(BlitEngineContext& engine, ShReg reg, BlitMemory code, CodeKinds kinds) {
  engine.WriteSetShRegs(reg, {u32(code.address >> 8), u32(code.address >> 40)},
                        {code, kinds.low, kRegisterValueDword, kinds.high, kRegisterValueDword + 1});
}

void WriteRegisters(BlitEngineContext& engine, const BlitShaderDesc& desc) {
  for (const ShRegValue& value : desc.shRegs) engine.WriteSetShRegs(value.reg, {value.value});
}

// A buffer descriptor holds its whole address in words 0 and 1, which are patched apart as the device asks; an image
// descriptor holds its address, and that of its compression metadata, in units of 256 bytes.
BlitWideReference BufferReference(const BlitDescriptor& descriptor, u32 dword) {
  const u64 address = u64{descriptor.words[1] & 0xFFFF} << 32 | descriptor.words[0];
  return {{descriptor.allocation, address}, ReferenceKind::Descriptor, dword, ReferenceKind::DescriptorHigh, dword + 1};
}

// Both locations carry the descriptor's slot.
void ReferenceImage(const BlitDescriptor& descriptor, u32 slot, u32 dword, std::span<BlitReference, 2> out,
                    u32& count) {
  count = 0;
  out[count++] = {descriptor.allocation, descriptor.words[0], ReferenceKind::Image, dword, 0, slot};
  if (descriptor.metadata)
    out[count++] = {descriptor.metadata, descriptor.words[7], ReferenceKind::Image, dword + 7, 0, slot};
}

// The stream had no room for what the bind places in it: the reservation was too small, or the client's window is.
BlitResult NoRoom(const BlitEngineContext& engine) {
  return engine.Device().HasCommandWindow() ? BlitResult::WindowTooSmall : BlitResult::Failed;
}

void WriteDescriptor(BlitEngineContext& engine, ShReg reg, const BlitDescriptor& descriptor, u32 slot, u32 count) {
  const std::span<const u32> words = std::span(descriptor.words).first(std::min<u32>(count, 8));
  if (descriptor.IsBuffer()) {
    engine.WriteSetShRegs(reg, words, BufferReference(descriptor, kRegisterValueDword));
    return;
  }
  std::array<BlitReference, 2> references;
  u32 used = 0;
  ReferenceImage(descriptor, slot, kRegisterValueDword, references, used);
  engine.WriteSetShRegs(reg, words, std::span(references).first(used));
}

// Every slot of the table, eight words each, placed in the stream.
BlitResult WriteDescriptorTable(BlitEngineContext& engine, ShReg reg, const BlitDescriptorTable& table) {
  std::array<u32, BlitDescriptorTable::kSlots * 8> words{};
  for (u32 slot = 0; slot < table.count; ++slot) std::ranges::copy(table.slots[slot].words, &words[8 * slot]);
  const std::optional<u32> offset = engine.EmbedData(std::span(words).first(8 * table.count), kEmbeddedTableAlignment);
  if (!offset) return NoRoom(engine);
  const BlitDevice& device = engine.Device();
  for (u32 slot = 0; slot < table.count; ++slot) {
    const BlitDescriptor& descriptor = table.slots[slot];
    if (descriptor.IsBuffer()) {
      if (descriptor.allocation) device.ReferenceAllocation(*engine.Stream(), BufferReference(descriptor, 8 * slot));
      continue;
    }
    std::array<BlitReference, 2> references;
    u32 used = 0;
    ReferenceImage(descriptor, slot, 8 * slot, references, used);
    for (const BlitReference& reference : std::span(references).first(used)) {
      if (reference.allocation) device.Callbacks().referenceAllocation(*engine.Stream(), reference);
    }
  }
  engine.WriteSetShRegOffset(reg, *offset, 0);
  return BlitResult::Ok;
}

// The block is pointed at with a stride of one vector, which the newest chips count in bytes and the others in
// records.
BlitResult WriteConstantBlock(BlitEngineContext& engine, ShReg reg, const BlitConstantBlock& block) {
  const std::optional<u32> offset = engine.EmbedData(block.Words(), 0);
  if (!offset) return NoRoom(engine);
  engine.WriteSetShRegOffset(reg, *offset, kVectorStride);
  const u32 records = engine.Device().Chip().isNewest ? u32(block.Words().size_bytes()) : block.count;
  engine.WriteSetShRegs(reg + 2, {records, kConstantBlockFormat});
  return BlitResult::Ok;
}

BlitResult WriteSamplerTable(BlitEngineContext& engine, ShReg reg, const BlitSamplerTable& samplers) {
  const std::span<const u32> words(samplers.samplers[0].data(), 4 * samplers.count);
  const std::optional<u32> offset = engine.EmbedData(words, kEmbeddedTableAlignment);
  if (!offset) return NoRoom(engine);
  engine.WriteSetShRegOffset(reg, *offset, 0);
  return BlitResult::Ok;
}

BlitResult WriteUserData(BlitEngineContext& engine, const BlitShaderDesc& desc, const StageTables& stage) {
  const BlitConstantBlock& constants = engine.draw.Constants(stage.constants);
  for (const BlitUserDataEntry& entry : desc.userData) {
    const ShReg reg = stage.userData + entry.reg;
    switch (entry.kind) {
      case BlitUserData::ConstantBlock: QOR_TRY(WriteConstantBlock(engine, reg, constants)); break;
      case BlitUserData::Constants: {
        // A vector that no setter wrote reads as zeros.
        std::array<u32, 16> words{};
        const u32 count = std::min<u32>(entry.count, words.size());
        for (u32 i = 0; i < count; ++i) {
          const u32 vector = entry.vector + (entry.component + i) / 4;
          if (vector < constants.count) words[i] = constants.vectors[vector][(entry.component + i) % 4];
        }
        engine.WriteSetShRegs(reg, std::span(words).first(count));
        break;
      }
      case BlitUserData::Zeros: {
        const std::array<u32, kMaxZeroWords> zeros{};
        engine.WriteSetShRegs(reg, std::span(zeros).first(std::min(entry.count, kMaxZeroWords)));
        break;
      }
      case BlitUserData::Source:
        if (stage.sources && entry.slot < BlitDescriptorTable::kSlots)
          WriteDescriptor(engine, reg, stage.sources->slots[entry.slot], entry.slot, entry.count);
        break;
      case BlitUserData::Storage:
        if (stage.storage && entry.slot < BlitDescriptorTable::kSlots)
          WriteDescriptor(engine, reg, stage.storage->slots[entry.slot], entry.slot, entry.count);
        break;
      case BlitUserData::Samplers:
        if (stage.samplers) {
          std::array<u32, BlitSamplerTable::kSlots * 4> words{};
          for (u32 i = 0; i < BlitSamplerTable::kSlots; ++i)
            std::ranges::copy(stage.samplers->samplers[i], &words[4 * i]);
          const u32 first = std::min<u32>(entry.slot * 4, words.size());
          engine.WriteSetShRegs(reg, std::span(words).subspan(first, std::min<u32>(entry.count, words.size() - first)));
        }
        break;
      case BlitUserData::SourceTable:
        if (stage.sources) QOR_TRY(WriteDescriptorTable(engine, reg, *stage.sources));
        break;
      case BlitUserData::StorageTable:
        if (stage.storage) QOR_TRY(WriteDescriptorTable(engine, reg, *stage.storage));
        break;
      case BlitUserData::SamplerTable:
        if (stage.samplers) QOR_TRY(WriteSamplerTable(engine, reg, *stage.samplers));
        break;
    }
  }
  return BlitResult::Ok;
}

// The patched words reach the instruction cache only once it has dropped the code's old words.
constexpr Flags<CacheAction> kCodeCaches = {CacheAction::Instruction, CacheAction::Shared,
                                            CacheAction(ToUnderlying(CacheAction::WaitColorTarget0) << 7)};
constexpr u32 kExportFormatBits = 4;
constexpr u32 kPatchedCodeAccess = 7;

// Brings the exports of a shader patched in place to the formats that the targets take. The command processor copies
// the variants over the exports only when the code carries other formats than these, which the word behind the
// variants keeps.
void PatchExports(const BlitShader& shader, BlitEngineContext& engine, u32 exportFormats) {
  const BlitDevice& device = engine.Device();
  const BlitShaderDesc& desc = shader.Desc();
  const BlitMemory code = shader.Memory();
  const BlitMemory selector = code + shader.SelectorOffset(), condition = selector + sizeof(u32);
  const u32 sites = desc.patchOffsets.count;
  const bool fromCpu = device.Has(BlitOption::CpuExportPatches);
  if (!fromCpu) {
    engine.WriteCondWrite(selector, condition.address, exportFormats);
    engine.WriteData(selector, {exportFormats}, DataDestination::SynchronousMemory, Stage::Executor);
    engine.WritePfpSyncMe();
    engine.WriteCondExec(
        condition, engine.SurfaceSyncDwords() + sites * engine.CpDmaDwords() + WriteDataDwords(1) + SetRegsDwords(1));
  } else {
    engine.WriteData(selector, {exportFormats}, DataDestination::SynchronousMemory, Stage::Executor);
  }
  Flags<CacheAction> caches = kCodeCaches;
  caches.Set(CacheAction::WriteBackShared, device.Chip().isNewest);
  engine.WriteSurfaceSync(caches, code.allocation, code.address >> 8, shader.AllocationSize() >> 8);
  for (u32 site = 0; site < sites; ++site) {
    const u32 format = ExtractBits(exportFormats, kExportFormatBits * site, kExportFormatBits);
    const BlitMemory exportAt = code + desc.patchOffsets.entries[site] * sizeof(u32);
    if (fromCpu) {
      engine.WriteData(exportAt,
                       std::span(desc.patchRows[site][std::min(format, BlitShaderDesc::kExportVariants - 1)])
                           .first(desc.patchRowDwords),
                       DataDestination::SynchronousMemory, Stage::Executor);
    } else {
      engine.WriteCpDma({.destination = exportAt.address,
                         .source = code.address + shader.VariantOffset(site, format),
                         .byteCount = desc.patchRowDwords * u32(sizeof(u32))},
                        code.allocation, code.allocation);
    }
  }
  if (!fromCpu) engine.WriteData(condition, {0}, DataDestination::SynchronousMemory, Stage::Executor);
  const BlitReference reference{code.allocation,   code.address >> 8, kPatchedCode, kRegisterValueDword, 0,
                                kPatchedCodeAccess};
  engine.WriteSetContextRegs(ContextReg::Reg381, {u32(code.address >> 8)}, {&reference, 1});
}

}  // namespace

BlitResult BindVertexShader(const BlitShader& shader, BlitEngineContext& engine) {
  const BlitShaderDesc& desc = shader.Desc();
  if (engine.Device().Chip().isLater) engine.WriteSetShRegs(ShReg::VertexLimits, {kEveryUnit});
  WriteProgramAddress(engine, StageReg(HwStage::Vertex, StageField::ProgramLow), shader.Memory(), kVertexCodeKinds);
  WriteRegisters(engine, desc);
  // Every vertex program of the library is set up for two parameters and the four channels of its position, whatever
  // its own code exports.
  constexpr u32 kTwoParameters = 2, kFourChannelPosition = 4;
  for (const ContextValue& value : desc.contextRegs) {
    const u32 written = value.reg == ContextReg::VertexOutputConfig      ? kTwoParameters
                        : value.reg == ContextReg::PositionExportFormats ? kFourChannelPosition
                                                                         : value.value;
    engine.WriteSetContextReg(value.reg, written);
  }
  // The rectangle or vertex buffer is the draw's to write.
  StageTables stage{.userData = UserDataReg(HwStage::Vertex), .constants = BlitConstantStage::Vertex};
  return WriteUserData(engine, desc, stage);
}

BlitResult BindPixelShader(const BlitShader& shader, BlitEngineContext& engine, const BlitShader& vertexShader) {
  const BlitShaderDesc& desc = shader.Desc();
  if (shader.PatchedInPlace()) PatchExports(shader, engine, engine.draw.image.exportFormat);
  const BlitMemory code = shader.CodeFor(engine.draw.image.exportFormat);
  if (engine.Device().Chip().isLater) {
    // The unit mask comes just before the program's address, and one packet writes both.
    static_assert(ShReg::PixelLimits + 1 == StageReg(HwStage::Pixel, StageField::ProgramLow));
    engine.WriteSetShRegs(ShReg::PixelLimits, {kEveryUnit, u32(code.address >> 8), u32(code.address >> 40)},
                          {code, kPixelCode, kRegisterValueDword + 1, kPixelCodeHigh, kRegisterValueDword + 2});
  } else {
    WriteProgramAddress(engine, StageReg(HwStage::Pixel, StageField::ProgramLow), code, kPixelCodeKinds);
  }
  WriteRegisters(engine, desc);
  for (const ContextValue& value : desc.contextRegs) {
    if (value.reg == ContextReg::ColorExportFormats) continue;
    // The program exports what it writes, and the operation's masks say which of it reaches the targets.
    const u32 written = value.reg == ContextReg::ShaderMask ? value.value & engine.draw.image.shaderMask : value.value;
    engine.WriteSetContextReg(value.reg, written);
    // What the program reads is also what the hardware loads.
    if (value.reg == ContextReg::PixelInputsPlaced)
      engine.WriteSetContextReg(ContextReg::PixelInputsLoaded, value.value);
  }
  const StageTables stage{.userData = UserDataReg(HwStage::Pixel),
                          .constants = BlitConstantStage::Pixel,
                          .sources = &engine.draw.pixelSources,
                          .samplers = &engine.draw.pixelSamplers};
  QOR_TRY(WriteUserData(engine, desc, stage));

  constexpr u32 kFlatShading = 1 << 10, kParameterBits = 63;
  for (const BlitSemantic& input : desc.semantics) {
    for (const BlitSemantic& output : vertexShader.Desc().semantics) {
      if (output.semantic != input.semantic || output.index != input.index) continue;
      if (output.slot == BlitSemantic::kUnwritten) break;
      engine.WriteSetContextReg(ContextReg::PixelAttributes + input.slot,
                                (input.flat ? kFlatShading : 0) | (output.slot & kParameterBits));
      break;
    }
  }
  return BlitResult::Ok;
}

BlitResult BindComputeShader(const BlitShader& shader, BlitEngineContext& engine) {
  const BlitShaderDesc& desc = shader.Desc();
  WriteProgramAddress(engine, ShReg::ComputeProgram, shader.Memory(), kComputeCodeKinds);
  WriteRegisters(engine, desc);
  const StageTables stage{.userData = ShReg::ComputeUserData,
                          .constants = BlitConstantStage::Compute,
                          .sources = &engine.draw.computeSources,
                          .storage = &engine.draw.storage,
                          .samplers = &engine.draw.computeSamplers};
  return WriteUserData(engine, desc, stage);
}

}  // namespace qor
