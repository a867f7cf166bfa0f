#include "driver/hwl/hwl_blit_client.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "common/register_fields.h"
#include "compiler/api/shader_result.h"
#include "driver/blit/core/blit_format.h"
#include "driver/blit/core/blit_library.h"
#include "driver/blit/core/blit_requests.h"
#include "driver/blit/core/blit_surface.h"
#include "driver/device/blit_client/format_map.h"
#include "driver/device/core_device.h"
#include "driver/device/resource.h"
#include "driver/device/subresource.h"
#include "driver/formats/sample_pattern.h"
#include "driver/hwl/cmd_buffer.h"
#include "driver/hwl/hwl_device.h"
#include "driver/hwl/resource/hwl_resource.h"
#include "driver/hwl/resource/hwl_surface_addressing_client.h"
#include "driver/hwl/resource/subresource_meta.h"
#include "driver/hwl/sample_tables.h"
#include "driver/hwl/shader/hwl_compiler_pool.h"
#include "driver/services/adapter.h"
#include "driver/services/ddi_device.h"
#include "driver/services/heap.h"
#include "driver/services/settings/settings_block.h"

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

// A program's code is a function of the program and of the compiler's configuration alone. The library keeps its
// programs as tables of code: each is compiled once in the process for each configuration that asks for it, and every
// later device of that configuration copies it. The tables outlive the library's heap, which every unload destroys.
class BlitProgramTables {
 public:
  struct Program {
    HwlCompilePoolConfig config;
    std::vector<u32> il;
    std::vector<u32> code;  // whole words: the compiler pads its code to them
    u32 codeBytes = 0;
    sc::SCShaderResult result{};  // without its pointers
    std::array<sc::SCUserRegEntry, BlitCompiledProgram::kUserDataCapacity> userData{};
    u32 exportFormats = 0;
  };

  static BlitProgramTables& Get() {
    static BlitProgramTables tables;
    return tables;
  }

  // A copy of the program's compiled code for the client, and its records; false when it was not compiled yet.
  bool Find(const HwlCompilePoolConfig& config, std::span<const u32> il, BlitCompiledProgram& out) const {
    const std::lock_guard guard(mutex_);
    const auto found = std::ranges::find_if(programs_, [&](const std::unique_ptr<Program>& program) {
      return program->config == config && std::ranges::equal(program->il, il);
    });
    if (found == programs_.end()) return false;
    const Program& program = **found;
    out.code = static_cast<u32*>(DriverAlloc(program.codeBytes));
    if (!out.code) return false;
    std::memcpy(out.code, program.code.data(), program.codeBytes);
    out.codeBytes = program.codeBytes;
    *out.result = program.result;
    std::ranges::copy(program.userData, out.userData);
    out.result->code = out.code;
    out.result->registerEntries = out.userData;
    out.exportFormats = program.exportFormats;
    return true;
  }

  // Without the memory for the table the program is simply compiled again by the next device.
  void Add(const HwlCompilePoolConfig& config, std::span<const u32> il, const BlitCompiledProgram& compiled) {
    try {
      auto program = std::make_unique<Program>();
      program->config = config;
      program->il.assign(il.begin(), il.end());
      program->code.resize((compiled.codeBytes + sizeof(u32) - 1) / sizeof(u32));
      std::memcpy(program->code.data(), compiled.code, compiled.codeBytes);
      program->codeBytes = compiled.codeBytes;
      program->result = *compiled.result;
      program->result.codeBuffer = program->result.dataBuffer = nullptr;
      program->result.code = nullptr;
      program->result.registerEntries = program->result.tableEntries = nullptr;
      std::copy_n(compiled.userData, BlitCompiledProgram::kUserDataCapacity, program->userData.begin());
      program->exportFormats = compiled.exportFormats;
      const std::lock_guard guard(mutex_);
      programs_.push_back(std::move(program));
    } catch (const std::bad_alloc&) {
    }
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<Program>> programs_;
};

// The code is compiled into memory of the device's and copied out: the library places it itself.
BlitResult CompileBlitProgram(BlitClient& client, std::span<const u32> il, BlitCompiledProgram& out) {
  const std::optional<ProgramStage> stage = StageOf(il);
  if (!stage) return BlitResult::Invalid;
  auto& pool = static_cast<HwlCompilerPool&>(client.Device().Compilers());
  BlitProgramTables& tables = BlitProgramTables::Get();
  if (tables.Find(pool.HwlConfig(), il, out)) return BlitResult::Ok;
  CompileRecord record;
  pool.InitCompileRecord(stage->code, il, record, nullptr);
  sc::SCChipInfo& chip = record.chip;
  chip.hardwareStage = stage->hardware;
  chip.firstUserDataRegister = 0;
  chip.layoutFlags = kBlitLayout;
  constexpr sc::SCExportFormat kCompiledFormat = sc::SCExportFormat::Float16;
  chip.exportFormats.fill(kCompiledFormat);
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
  out.exportFormats = 0;
  for (u32 target = 0; stage->hardware == SCHardwareStage::Pixel && target < sc::kMaxColorTargets; ++target) {
    if (ExtractBits(result.pixel.colorExportMask, 4 * target, 4) != 0)
      out.exportFormats |= ToUnderlying(kCompiledFormat) << 4 * target;
  }
  tables.Add(pool.HwlConfig(), il, out);
  return BlitResult::Ok;
}

// A box of the subresource, cut to its extent. An edge at the extent reaches on to the aligned pitch and height,
// which the clear may then write whole.
BlitRect ClearRectOf(const ddi::Box& box, const SubresourceLayout& layout) {
  const u32 right = std::min(box.right, layout.width), bottom = std::min(box.bottom, layout.height);
  return {i32(std::min(box.left, right)), i32(std::min(box.top, bottom)),
          i32(right == layout.width ? std::max(layout.pitch, right) : right),
          i32(bottom == layout.height ? std::max(layout.alignedHeight, bottom) : bottom)};
}

// The library reads tables of its own types: copies of the hardware's, made once.
std::span<const BlitSamplePosition> LibrarySampleLocations(u32 sampleCount, u32 quality) {
  static const auto rows = [] {
    std::array<std::array<BlitSamplePosition, kSamplesPerPatternRow>, kSamplePatternRows> copies{};
    for (u32 row = 0; row < kSamplePatternRows; ++row) {
      std::ranges::transform(SamplePositionsOfRow(row), copies[row].begin(), [](SamplePosition p) {
        return BlitSamplePosition{p.x, p.y};
      });
    }
    return copies;
  }();
  const u64 count = SelectSampleLocationTable(sampleCount, quality).size();
  return std::span(rows[SampleLocationRow(sampleCount, quality)]).first(count);
}

std::span<const u32> LibraryCentroidPriorities(u32 sampleCount) {
  static const auto orders = [] {
    std::array<std::array<u32, kMaxSampleCount>, Log2(kMaxSampleCount) + 1> copies{};
    for (u32 log2 = 0; log2 < copies.size(); ++log2) {
      std::ranges::copy(CentroidOrder(1u << log2, false), copies[log2].begin());
    }
    return copies;
  }();
  return std::span(orders[Log2(sampleCount)]).first(CentroidOrder(sampleCount, false).size());
}

// A depth-stencil resource stores as many samples as it tests; a colour resource may test coverage at more points than
// it stores fragments. The tables are those of the samples that the library sees, the same for every linked GPU.
void DescribeSamples(const Resource& resource, BlitSurface& surface) {
  const ResourceDesc& desc = resource.Desc();
  if (desc.sampleCount <= 1) return;
  const u32 quality = u32(std::max(desc.sampleQuality, 0));
  const SamplePattern pattern = SamplePatternOf(desc.sampleCount, quality);
  if (resource.HasBind(BindFlag::DepthStencil)) {
    surface.sampleCount = surface.fragmentCount = 1u << pattern.log2DepthSamples;
  } else {
    surface.sampleCount = 1u << pattern.log2CoverageSamples;
    surface.fragmentCount = 1u << pattern.log2Fragments;
  }
  surface.sampleLocations.fill(LibrarySampleLocations(surface.sampleCount, quality));
  surface.centroidPriorities.fill(LibraryCentroidPriorities(surface.sampleCount));
  surface.maxSampleDistance = MaxSampleDistance(surface.sampleCount);
}

// The hierarchical depth of a depth-stencil subresource, and the clear values that it stands for.
void DescribeHierDepth(const HwlSubresource& subresource, const SettingsBlock& settings, BlitSurface& surface) {
  const HwlHierDepthMeta* meta = subresource.HierDepth();
  if (!meta) return;
  const Flags<HierDepthFlag> flags = meta->HierFlags();
  surface.flags.Set(BlitSurfaceFlag::DepthCompressed, flags.Has(HierDepthFlag::DepthCompression));
  surface.flags.Set(BlitSurfaceFlag::StencilCompressed, flags.Has(HierDepthFlag::StencilCompression));
  surface.flags.Set(BlitSurfaceFlag::HierDepth, settings.hierDepthTestEnable);
  surface.flags.Set(BlitSurfaceFlag::HierStencil, settings.hierStencilEnable);
  BlitMetadata& metadata = surface.clearMetadata;
  metadata.memory = {meta->Allocation(), meta->GpuAddress()};
  metadata.size = u32(meta->Size());
  metadata.addressBits = meta->AddressBits();
  metadata.flags = BlitMetadataFlag::Present;
  metadata.flags.Set(BlitMetadataFlag::Linear, flags.Has(HierDepthFlag::SmallSurface));
  metadata.flags.Set(BlitMetadataFlag::DepthAboveTenth, flags.Has(HierDepthFlag::DepthAboveTenth));
  metadata.flags.Set(BlitMetadataFlag::NoBufferClear, flags.Has(HierDepthFlag::ExpandedClear));
  metadata.flags.Set(BlitMetadataFlag::NoStencil, flags.Has(HierDepthFlag::NoStencil));
  metadata.flags.Set(BlitMetadataFlag::LargeSurface, flags.Has(HierDepthFlag::LargeSurface));
  // Where the zones are tested, the library loads ahead the zones that the subresource placed, as they stand.
  if (reg::hier_depth_surface::kZoneTest.Get(meta->Control()) != 0) {
    metadata.flags.Set(BlitMetadataFlag::ZonesKept);
    surface.preloadZone = BlitPreloadZone::OfWord(meta->Zones());
  }
  metadata.clearState = BlitMetadata::kUncommonDepthClear(flags.Has(HierDepthFlag::UncommonDepthClear)) |
                        BlitMetadata::kNonZeroStencilClear(flags.Has(HierDepthFlag::StencilClearNonZero)) |
                        BlitMetadata::kSampleCode(meta->SampleCode());
  const DepthStencilClearValues& clear = meta->ClearValues();
  surface.clearWords = {std::bit_cast<u32>(clear.depth), clear.stencil};
}

BlitMetadata DescribeMetadata(const HwlSubresourceMeta& meta, u32 lastSliceBlock, u32 addressBits) {
  return {.flags = BlitMetadataFlag::Present,
          .memory = {meta.Allocation(), meta.GpuAddress()},
          .size = u32(meta.Size()),
          .lastSliceBlock = lastSliceBlock,
          .addressBits = addressBits};
}

// The colour metadata of a subresource: its clear mask and compressed blocks, its fragment mask, and a fast clear
// that they may still hold.
void DescribeColorMetadata(const HwlSubresource& subresource, BlitSurface& surface) {
  const bool readable = subresource.ShaderReadable();
  if (const HwlClearMaskMeta* clearMask = subresource.ClearMask())
    surface.clearMetadata = DescribeMetadata(*clearMask, clearMask->SliceWord(), clearMask->AddressBits());
  if (const HwlCompressedColorMeta* compressed = subresource.CompressedColor(); compressed && compressed->Enabled()) {
    surface.thirdMetadata =
        DescribeMetadata(*compressed, compressed->Layout().sliceSize, subresource.Layout().swizzles[0]);
    surface.thirdMetadata.flags.Set(BlitMetadataFlag::Compressed, readable);
  }
  if (const HwlFragmentMaskMeta* fragmentMask = subresource.FragmentMask()) {
    surface.compressionMetadata =
        DescribeMetadata(*fragmentMask, fragmentMask->SliceWord(), fragmentMask->AddressBits());
    surface.compressionMetadata.flags.Set(BlitMetadataFlag::Compressed, readable);
    surface.fragmentMaskTileIndex = fragmentMask->Layout().tileIndex;
    surface.fragmentMaskPitch = fragmentMask->Layout().pitch;
    surface.flags.Set(BlitSurfaceFlag::FragmentsCompressed, subresource.MetadataEnabled());
  }
  const HwlColorMeta* meta = subresource.ColorMeta();
  if (!meta || !subresource.ClearPending()) return;
  surface.flags.Set(BlitSurfaceFlag::FastClearPending);
  surface.clearWords = meta->ClearWords();
}

// What a clear through the CPU writes past the metadata: the texels alone.
void DropMetadata(BlitSurface& surface) {
  surface.clearMetadata = surface.compressionMetadata = surface.thirdMetadata = {};
  surface.fragmentMaskTileIndex = kNoTileIndex;
  surface.fragmentMaskPitch = 0;
  surface.flags.Clear(BlitSurfaceFlag::DepthCompressed | BlitSurfaceFlag::StencilCompressed |
                      BlitSurfaceFlag::HierDepth | BlitSurfaceFlag::HierStencil | BlitSurfaceFlag::FastClearPending |
                      BlitSurfaceFlag::FragmentsCompressed);
}

}  // namespace

BlitSurface HwlBlitClient::DescribeSurface(Subresource& subresource) const {
  BlitSurface surface = DescribeSubresource(subresource);
  const Resource& resource = subresource.Owner();
  // The chips with a macro-mode table take the shape from the resource's tile word where no table entry is named.
  if (Device().Settings().newPacketSet) {
    surface.tiling = HwlSurfaceAddressingClient::ShapeOfTileWord(resource.Desc().tilingWord);
  }
  // Rows of any pitch have no entry of the table: its linear entry aligns the pitch.
  if (surface.tileMode == BlitTileMode::LinearGeneral) surface.tileIndex = kLinearTileIndex;
  DescribeSamples(resource, surface);
  const auto& hwlSubresource = static_cast<const HwlSubresource&>(subresource);
  DescribeHierDepth(hwlSubresource, Device().Settings(), surface);
  DescribeColorMetadata(hwlSubresource, surface);
  // The samplers read the surface through its metadata.
  surface.clearMetadata.flags.Set(BlitMetadataFlag::Compressed, hwlSubresource.ShaderReadable());
  // Only the addressing client lays the levels out as one chain, padded as the descriptors' mip-chain bit tells the
  // hardware; rows laid out level by level are each one level alone, and a volume's slices would be read padded.
  surface.flags.Set(BlitSurfaceFlag::MipChain,
                    resource.Desc().mipLevels > 1 && subresource.Layout().tileIndex != kNoTileIndex);
  if (!resource.HasBind(BindFlag::DepthStencil) || resource.Desc().planeCount < 2) return surface;
  const SubresourceLayout& layout = subresource.Layout();
  surface.stencil = {subresource.Allocation(), subresource.GpuAddress() + layout.plane1Offset};
  surface.stencilTileIndex = surface.tileIndex;
  surface.stencilTileBits = layout.swizzles[1];
  return surface;
}

BlitResult HwlBlitClient::ClearSubresource(Subresource& subresource, const ClearRecord& record, bool fastDepth,
                                           bool fastStencil) {
  const SubresourceLayout& layout = subresource.Layout();
  const Flags<DepthStencilAspect> aspects = record.Aspects();
  Flags<BlitClearFlag> flags;
  flags.Set(BlitClearFlag::FastDepth, fastDepth);
  flags.Set(BlitClearFlag::FastStencil, fastStencil);
  flags.Set(BlitClearFlag::Depth, aspects.Has(DepthStencilAspect::Depth));
  flags.Set(BlitClearFlag::Stencil, aspects.Has(DepthStencilAspect::Stencil));
  flags.Set(BlitClearFlag::Predicated, record.flags.Has(ClearFlag::Predicated));
  flags.Set(BlitClearFlag::OnCpu, Device().Settings().cpuCopies);
  if (!flags.HasAny(BlitClearFlag::Depth | BlitClearFlag::Stencil)) return BlitResult::Ok;
  BlitSurface surface = DescribeSurface(subresource);
  surface.format = ToBlitFormat(record.format);
  const auto& hwlSubresource = static_cast<HwlSubresource&>(subresource);
  HwlHierDepthMeta* hierDepth = hwlSubresource.HierDepth();
  const bool metadataExpanded = !hwlSubresource.FastCleared() || hwlSubresource.ExpandedWhole();
  const ddi::Box whole{0, 0, 0, layout.width, layout.height, 1};
  const std::span<const ddi::Box> boxes =
      record.boxCount == 0 ? std::span(&whole, 1) : std::span(record.boxes, record.boxCount);
  for (const ddi::Box& box : boxes) {
    const BlitRect rect = ClearRectOf(box, layout);
    if (rect.Width() == 0 || rect.Height() == 0) continue;
    BlitClearRequest request{.flags = flags,
                             .rects = {&rect, 1},
                             .depthTarget = surface,
                             .depth = std::bit_cast<float>(record.values[0]),
                             .stencil = record.values[1] & 0xFF,
                             .writeMask = kAllChannels};
    if (const BlitResult result = RunClear(request, metadataExpanded); result != BlitResult::Ok) return result;
    // The CPU wrote the texels: the metadata keeps no clear.
    if (request.flags.Has(BlitClearFlag::OnCpu) && hierDepth) hierDepth->ForgetFastClear();
  }
  return BlitResult::Ok;
}

BlitResult HwlBlitClient::ClearSubresourceRects(Subresource& subresource, const ClearRecord& record, bool& fast) {
  if (!Library()) return BlitResult::Invalid;
  const SubresourceLayout& layout = subresource.Layout();
  const ddi::Box whole = layout.WholeBox();
  const std::span<const ddi::Box> boxes =
      record.boxCount == 0 ? std::span(&whole, 1) : std::span(record.boxes, record.boxCount);
  BlitRect* rects = GetScratchArray(u32(boxes.size()));
  if (!rects) return BlitResult::OutOfMemory;
  for (size_t i = 0; i < boxes.size(); ++i) {
    rects[i] = {i32(boxes[i].left), i32(boxes[i].top), i32(boxes[i].right), i32(boxes[i].bottom)};
  }
  BlitSurface surface = DescribeSurface(subresource);
  surface.format = ToBlitFormat(record.format);
  const ddi::Box& first = boxes.front();
  if (subresource.Owner().Desc().dimension == ResourceDimension::Texture3D) surface.sliceOffset = first.front;
  Flags<BlitClearFlag> flags = BlitClearFlag::Color;
  flags.Set(BlitClearFlag::Predicated, record.flags.Has(ClearFlag::Predicated));
  flags.Set(BlitClearFlag::SrgbWrite, record.flags.Has(ClearFlag::SrgbFormat));
  // The caller's flag gives the colour as the integer words to write, not as values of the format.
  flags.Set(BlitClearFlag::PackedColor, record.flags.Has(ClearFlag::CallerFlag));
  flags.Set(BlitClearFlag::OnCpu, Device().Settings().cpuCopies);
  flags.Set(BlitClearFlag::FastColor, fast);
  BlitClearRequest request{.flags = flags,
                           .rects = {rects, boxes.size()},
                           .colorTarget = surface,
                           .writeMask = kAllChannels,
                           .firstSlice = first.front,
                           .endSlice = first.back};
  for (u32 channel = 0; channel < 4; ++channel) request.color[channel] = std::bit_cast<float>(record.values[channel]);
  const BlitResult result = RunClear(request, !static_cast<HwlSubresource&>(subresource).ClearPending());
  fast = fast && request.flags.Has(BlitClearFlag::FastColor);
  return result;
}

BlitResult HwlBlitClient::ClearTexelsOnCpu(Subresource& subresource, const ClearRecord& record, u32 slice) {
  if (!Library()) return BlitResult::Invalid;
  const SubresourceLayout& layout = subresource.Layout();
  BlitSurface surface = DescribeSurface(subresource);
  DropMetadata(surface);
  surface.format = ToBlitFormat(record.format);
  const BlitRect whole = BlitRect::OfSize(layout.width, layout.height);
  Flags<BlitClearFlag> flags = BlitClearFlag::Color | BlitClearFlag::OnCpu;
  flags.Set(BlitClearFlag::SrgbWrite, record.flags.Has(ClearFlag::SrgbFormat));
  BlitClearRequest request{.flags = flags, .rects = {&whole, 1}, .colorTarget = surface, .writeMask = kAllChannels};
  if (subresource.Owner().Desc().dimension == ResourceDimension::Texture3D) {
    request.colorTarget.sliceOffset = request.firstSlice = slice;
    request.endSlice = slice + 1;
  }
  for (u32 channel = 0; channel < 4; ++channel) request.color[channel] = std::bit_cast<float>(record.values[channel]);
  return Clear(request);
}

BlitResult HwlBlitClient::ClearAllocationRect(GpuAllocation& allocation, const ClearColorValue& value, u32 width,
                                              u32 height, BlitEngineSlot slot) {
  if (!Library()) return BlitResult::Invalid;
  if (height > 1 && width % kMicroTileWidth != 0) return BlitResult::Invalid;
  const BlitRect rect = BlitRect::OfSize(width, height);
  BlitSurface surface = BlitSurface::Row({&allocation, allocation.GetGpuAddress()}, ToBlitFormat(value.format), width);
  surface.height = surface.alignedHeight = height;
  BlitClearRequest request{.flags = BlitClearFlag::Color | BlitClearFlag::PackedColor,
                           .rects = {&rect, 1},
                           .colorTarget = surface,
                           .writeMask = kAllChannels};
  for (u32 channel = 0; channel < 4; ++channel) request.color[channel] = std::bit_cast<float>(value.values[channel]);
  return Clear(request, slot);
}

BlitResult HwlBlitClient::RunClear(BlitClearRequest& request, bool metadataExpanded) {
  BlitResult result = Clear(request);
  // A whole-surface clear that its metadata cannot take draws the colour into the texels.
  if (result == BlitResult::NotSupported && request.flags.Has(BlitClearFlag::FastColor)) {
    request.flags.Clear(BlitClearFlag::FastColor);
    result = Clear(request);
  }
  if (result == BlitResult::NotSupported && request.flags.Has(BlitClearFlag::OnCpu)) {
    request.flags.Clear(BlitClearFlag::OnCpu);
    result = Clear(request);
  }
  // A pass of the drawing path needs more room than the smallest command buffers hold; the CPU's clear needs none.
  // It writes the texels past the hierarchical depth, which stays right while every word of it stands for the
  // texels' own depths: a fast clear that still lies in the metadata would be lost.
  if (result == BlitResult::Failed && !request.flags.Has(BlitClearFlag::OnCpu)) {
    const bool metadata =
        request.depthTarget.clearMetadata.memory.allocation || request.colorTarget.clearMetadata.memory.allocation;
    if (metadata && !metadataExpanded) return result;
    DropMetadata(request.depthTarget);
    DropMetadata(request.colorTarget);
    request.flags.Clear(BlitClearFlag::FastColor | BlitClearFlag::FastDepth | BlitClearFlag::FastStencil);
    request.flags.Set(BlitClearFlag::OnCpu);
    result = Clear(request);
  }
  return result;
}

void HwlBlitClient::FillConfig(BlitLibraryCreateInfo& info) const {
  const Adapter& adapter = Device().Device().GetAdapter();
  const bool macroModes = Device().Settings().newPacketSet;
  for (u32 node = 0; node < adapter.NodeCount(); ++node) {
    const AdapterChipBlock& chip = adapter.Chip(node);
    const ChipRegisters& registers = chip.registers;
    info.gpus[node] = {.family = chip.family,
                       .revision = chip.revision,
                       .pipeCount = adapter.Caps(node).pipeCount,
                       .addressConfig = registers.addressConfig,
                       .activeUnitMasks = registers.activeUnitMasks,
                       .rasterConfig = {registers.rasterConfig, macroModes ? registers.rasterConfig1 : 0}};
  }
  info.tileModes = adapter.Chip().registers.tileModes;
  if (macroModes) info.macroTileModes = adapter.Chip().registers.macroTileModes;
  // The device stops and restarts its queries itself, when the stream changes its mode.
  info.options |= BlitOption::KeepCounters | BlitOption::KeepStatistics;
  info.callbacks.reserveSpace = [](CmdStream& stream, u32 dwords, u32 patchEntries) {
    HwlCmdBuffer::From(stream).ReserveWithPredication(dwords, patchEntries);
    return BlitResult::Ok;
  };
  info.callbacks.compileProgram = CompileBlitProgram;
}

}  // namespace qor
