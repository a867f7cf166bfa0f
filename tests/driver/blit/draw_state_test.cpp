// The render state of a draw pass as the packets carry it: what the software GPU does not model (sample locations,
// centroid priorities, the raster configuration, the shader mask) is read back from the words written.
#include <functional>
#include <latch>
#include <map>
#include <thread>

#include "driver/blit/core/aux_surface_views.h"
#include "driver/blit/hwl/dither_texture.h"
#include "driver/blit/hwl/draw_setup.h"
#include "driver/blit/hwl/draw_targets.h"
#include "driver/blit/hwl/shaders/shader_registry.h"
#include "driver/blit/hwl/shaders/shader_selection.h"
#include "driver/formats/addressing/surface_addressing.h"
#include "driver/formats/addressing/tile_registers.h"
#include "driver/services/adapter.h"
#include "tests/driver/blit/blit_fixture.h"
#include "tests/support/packet_decoder.h"

namespace qor::test {
namespace {

using enum BlitFormat;

constexpr u32 kSetContextReg = 0x69, kSetShReg = 0x76, kExecuteOnGpus = 0x23, kNop = 0x10;
constexpr u32 kFiller = 0x80000000;
// Context registers, as offsets from the first.
constexpr u32 kRasterConfig = 0x0D4, kRasterConfig1 = 0x0D5, kShaderMask = 0x08F, kStencilOps = 0x10B,
              kStencilRefMask = 0x10C, kDepthControl = 0x200, kScanControl1 = 0x293, kCompare0 = 0x2B0,
              kCompare1 = 0x2B1, kCentroidPriority = 0x2F5, kSampleLocations = 0x2FE;

struct Written {
  std::vector<Packet> packets;
  std::map<u32, std::vector<u32>> context;  // each register's values, in the order written

  u32 Last(u32 reg) const { return context.at(reg).back(); }
  // The values of the last packet that begins at `reg`.
  std::vector<u32> Block(u32 reg) const {
    for (auto packet = packets.rbegin(); packet != packets.rend(); ++packet) {
      if (packet->opcode == kSetContextReg && packet->body[0] == reg)
        return {packet->body.begin() + 1, packet->body.end()};
    }
    return {};
  }
  // The packets from the first write of `reg` on, of the opcodes asked for.
  std::vector<Packet> Around(u32 reg, std::initializer_list<u32> opcodes) const {
    std::vector<Packet> out;
    for (const Packet& packet : packets) {
      if (std::find(opcodes.begin(), opcodes.end(), packet.opcode) == opcodes.end()) continue;
      if (out.empty() && !(packet.opcode == kSetContextReg && packet.body[0] == reg)) continue;
      out.push_back(packet);
    }
    return out;
  }
};

class BlitDrawStateTest : public BlitTest {
 protected:
  // What `write` puts into the library's command window.
  template <typename Write>
  Written Capture(Write&& write) {
    return Capture(Library(), write);
  }
  template <typename Write>
  static Written Capture(BlitDevice& library, Write&& write) {
    std::vector<u32> window(16384, kFiller);
    library.SetCommandWindow(std::span(window));
    write();
    library.SetCommandWindow(std::nullopt);
    Written out{DecodePackets(window)};
    for (const Packet& packet : out.packets) {
      if (packet.opcode != kSetContextReg || packet.body.empty()) continue;
      for (u32 i = 1; i < packet.body.size(); ++i) out.context[packet.body[0] + i - 1].push_back(packet.body[i]);
    }
    return out;
  }
  // The last value that each context register takes in what `write` puts into the main stream, through the
  // reservations of a real pass.
  template <typename Write>
  std::map<u32, u32> LastWrittenToStream(Write&& write) {
    CmdStream& stream = Core().MainStream();
    const auto writePointer = [&] { return Library().Callbacks().commitDwords(stream, 0).data(); };
    const u32* begin = writePointer();
    write();
    const u32* end = writePointer();
    std::vector<u32> words(begin, end);
    std::map<u32, u32> last;
    for (const Packet& packet : DecodePackets(words)) {
      if (packet.opcode != kSetContextReg || packet.body.empty()) continue;
      for (u32 i = 1; i < packet.body.size(); ++i) last[packet.body[0] + i - 1] = packet.body[i];
    }
    return last;
  }
  Written DrawState(BlitOperation& op, u32 vertexKind = kRectanglesOnly) {
    return Capture(op.engine.Device(), [&] {
      op.engine.BeginGraphicsOperation(op);
      EXPECT_EQ(SetupDrawState(op, vertexKind), BlitResult::Ok);
    });
  }
  // A library of its own, with other options and callbacks than the client's, and an engine context on the main stream.
  void MakeOwnLibrary(Flags<BlitOption> options, const BlitCallbacks& callbacks,
                      std::optional<std::array<u32, 2>> rasterConfig = std::nullopt,
                      const std::function<void(BlitGpuConfig&)>& configure = {}, std::span<const u32> tileModes = {}) {
    ReleaseOwnLibrary();
    const Adapter& adapter = Core().Device().GetAdapter();
    BlitLibraryCreateInfo info{.client = &Client(),
                               .callbacks = callbacks,
                               .options = ownMemoryAllowed ? options | BlitOption::GpuMemoryAllowed : options,
                               .gpuFamily = adapter.Caps().gpuFamily,
                               .tileModes = adapter.Chip().registers.tileModes,
                               .addressing = ownAddressing ? ownAddressing : Library().Tiling().Addressing()};
    info.gpus[0] = Library().Gpu();
    if (rasterConfig) info.gpus[0].rasterConfig = *rasterConfig;
    if (configure) configure(info.gpus[0]);
    if (!tileModes.empty()) info.tileModes = tileModes;
    info.gpuCount = ownGpuCount;
    for (u32 gpu = 1; gpu < ownGpuCount; ++gpu) info.gpus[gpu] = info.gpus[0];
    BlitLibraryCreateOutput output;
    ownResult = CreateBlitLibrary(info, output);
    own = output.device;
    ownReport = output.reported;
    if (own) ownEngine = own->CreateEngineContext(&Core().MainStream(), nullptr);
  }
  void ReleaseOwnLibrary() {
    LibraryDelete(std::exchange(ownEngine, nullptr));
    if (own) std::exchange(own, nullptr)->Release();
  }
  void TearDown() override {
    ReleaseOwnLibrary();
    BlitTest::TearDown();
  }

  BlitOperation Fill(ModelledSurface& target, u32 samples = 1, BlitEngineContext* engine = nullptr) {
    BlitOperation op = Library().NewOperation(engine ? *engine : Engine(), BlitKind::Fill);
    op.flags |= BlitFlag::ClearColor;
    op.sampleCount = samples;
    op.targets = {&target.surface, 1};
    op.destRects = {&whole, 1};
    return op;
  }

  BlitRect whole{0, 0, 16, 8};
  BlitResult ownResult = BlitResult::Ok;
  u32 ownGpuCount = 1;
  bool ownMemoryAllowed = true;
  BlitReportedWords ownReport{};
  BlitDevice* own = nullptr;
  BlitEngineContext* ownEngine = nullptr;
  const SurfaceAddressing* ownAddressing = nullptr;  // none: the client's
};
QOR_ON_EVERY_CHIP(BlitDrawStateTest);

class BlitShaderThreads : public BlitDrawStateTest {};
QOR_ON_EVERY_CHIP(BlitShaderThreads);

// An addressing library of a generation that lays nothing out as the dither texture needs.
class UnknownGenerationAddressing final : public SurfaceAddressing {
 public:
  UnknownGenerationAddressing() : SurfaceAddressing({}) {}
  u64 MaxBaseAlignment() const override { return 256; }
  u32 Generation() const override { return 8; }

 private:
  bool DecodeTables(const TilingConfig&) override { return true; }
  u32 MaxSamples() const override { return 8; }
  bool MatchesMacroEntry(const TileModeTableEntry&, const TileInfo&, bool) const override { return false; }
  void ReplaceUnsupportedMode(SurfaceInfoRequest&) const override {}
  void ChooseTileIndex(const SurfaceInfoRequest&, SurfaceInfoResult&) const override {}
  bool HasLargeFixedMetadataBlock(u32) const override { return false; }
};

// The dither texture is laid out only by an addressing library of a generation from 1 to 7; with another, the texture
// is not made and the dithered copy fails without writing.
TEST_P(BlitDrawStateTest, AnAddressingLibraryOfAnUnknownGenerationMakesNoDitherTexture) {
  const UnknownGenerationAddressing addressing;
  ownAddressing = &addressing;
  MakeOwnLibrary({}, Library().Callbacks());
  ASSERT_NE(ownEngine, nullptr);
  EXPECT_EQ(CreateDitherTexture(*ownEngine), BlitResult::Failed);
  EXPECT_EQ(ownEngine->ditherSurface.memory.allocation, nullptr);
  ReleaseOwnLibrary();
}

// Creation refuses a record without any callback that the library calls unasked, or without the buffer base that
// addresses the data it places in a stream. A library that is made reports its words to the client; one that is not
// reports none.
TEST_P(BlitDrawStateTest, ALibraryNeedsEachCallbackThatItCallsAndCountsNoLinkedGpusAsOne) {
  constexpr BlitReportedWords kReported{0, 0, 0, 5, 0, 0};
  using Drop = void (*)(BlitCallbacks&);
  constexpr Drop kDrops[] = {
      [](BlitCallbacks& c) { c.allocate = nullptr; },
      [](BlitCallbacks& c) { c.free = nullptr; },
      [](BlitCallbacks& c) { c.createGpuMemory = nullptr; },
      [](BlitCallbacks& c) { c.releaseGpuMemory = nullptr; },
      [](BlitCallbacks& c) { c.map = nullptr; },
      [](BlitCallbacks& c) { c.unmap = nullptr; },
      [](BlitCallbacks& c) { c.reserveSpace = nullptr; },
      [](BlitCallbacks& c) { c.referenceAllocation = nullptr; },
      [](BlitCallbacks& c) { c.commitDwords = nullptr; },
      [](BlitCallbacks& c) { c.getRemainingDwords = nullptr; },
      [](BlitCallbacks& c) { c.getBufferBase = nullptr; },
  };
  for (u32 i = 0; i < std::size(kDrops); ++i) {
    BlitCallbacks callbacks = Library().Callbacks();
    kDrops[i](callbacks);
    MakeOwnLibrary({}, callbacks);
    EXPECT_EQ(ownResult, BlitResult::Failed) << i;
    ASSERT_EQ(own, nullptr) << i;
    EXPECT_EQ(ownReport, BlitReportedWords{}) << i;
  }
  MakeOwnLibrary({}, Library().Callbacks());
  ASSERT_EQ(ownResult, BlitResult::Ok);
  EXPECT_EQ(own->GpuCount(), 1u);
  EXPECT_EQ(ownReport, kReported);
  EXPECT_EQ(Client().LibraryReport(), kReported);
  // Trimming releases nothing that a later operation needs.
  EXPECT_EQ(own->Trim(), BlitResult::Ok);
  ModelledSurface target(Core(), *own, R8G8B8A8Unorm, 16, 8, 1);
  BlitOperation op = Fill(target, 1, ownEngine);
  op.clearColor = {1, 0, 0, 1};
  EXPECT_EQ(own->Execute(op), BlitResult::Ok);
}

// The fence word is allocated while the library is made and freed while it is released. A client that allows no GPU
// memory has no fence, and so no library, and nothing is allocated for it. What the client answers to the freeing is
// the answer, and the handle is gone whatever it is.
TEST_P(BlitDrawStateTest, TheFenceGoesWithTheLibraryAndNeedsItsClientToAllowGpuMemory) {
  static BlitCallbacks client;
  static std::vector<GpuAllocation*> made;
  static std::vector<GpuAllocation*> freed;
  static BlitResult answer;
  client = Library().Callbacks();
  answer = BlitResult::Ok;
  BlitCallbacks callbacks = client;
  callbacks.createGpuMemory = [](BlitClient& owner, const BlitMemoryRequest& request, BlitMemory& memory) {
    const BlitResult result = client.createGpuMemory(owner, request, memory);
    if (result == BlitResult::Ok) made.push_back(memory.allocation);
    return result;
  };
  callbacks.releaseGpuMemory = [](BlitClient& owner, GpuAllocation& allocation) {
    freed.push_back(&allocation);
    EXPECT_EQ(client.releaseGpuMemory(owner, allocation), BlitResult::Ok);
    return answer;
  };

  made.clear();
  freed.clear();
  ownMemoryAllowed = false;
  MakeOwnLibrary({}, callbacks);
  ownMemoryAllowed = true;
  EXPECT_EQ(own, nullptr);
  EXPECT_TRUE(made.empty());
  EXPECT_TRUE(freed.empty());

  MakeOwnLibrary({}, callbacks);
  ASSERT_NE(own, nullptr);
  EXPECT_TRUE(own->HardwareReady());
  GpuAllocation* const fence = own->Fence().allocation;
  ASSERT_NE(fence, nullptr);
  answer = BlitResult::Failed;
  EXPECT_EQ(own->ReleaseFence(), BlitResult::Failed);
  answer = BlitResult::Ok;
  EXPECT_EQ(own->Fence().allocation, nullptr);
  EXPECT_EQ(own->ReleaseFence(), BlitResult::Ok) << "there is none to free";
  ReleaseOwnLibrary();
  EXPECT_EQ(std::ranges::count(freed, fence), 1);
}

// A library that records for compute engines refuses every draw before it writes anything; the same clear is
// dispatched.
TEST_P(BlitDrawStateTest, ALibraryForComputeEnginesDrawsNothing) {
  MakeOwnLibrary(BlitOption::ComputeEngines, Library().Callbacks());
  ASSERT_NE(ownEngine, nullptr);
  ModelledSurface target(Core(), *own, R8G8B8A8Unorm, 16, 8, 4);
  BlitOperation op = Fill(target, 1, ownEngine);
  op.clearColor = {1, 0, 0, 1};
  CmdStream& stream = Core().MainStream();
  const u32 before = Library().Callbacks().getRemainingDwords(stream);
  EXPECT_EQ(own->Execute(op), BlitResult::NotSupported);
  EXPECT_EQ(Library().Callbacks().getRemainingDwords(stream), before);
  EXPECT_TRUE(target.buffer.Matches());
  // Only the library's preparation names the compute path: a caller asks for a dispatch.
  op.path = BlitPath::Compute;
  EXPECT_EQ(own->Execute(op), BlitResult::NotSupported);
  EXPECT_EQ(Library().Callbacks().getRemainingDwords(stream), before);
  op.path = BlitPath::Draw;
  op.flags |= BlitFlag::NeedsCompute;
  ASSERT_EQ(own->Execute(op), BlitResult::Ok);
  target.Pack(whole, op.clearColor);
  EXPECT_TRUE(target.buffer.Matches());
}

// The colour hardware draws into a target that it can address as colour: on the later chips only a single-sampled one
// whose depth micro tiling, if any, is one-dimensional or keeps whole micro tiles of its depth. An operation kept on
// the graphics engine takes the answer only where its caller allows a depth draw; one for compute never.
TEST_P(BlitDrawStateTest, TheTargetsTilingSaysWhetherTheColourHardwareCanDrawIt) {
  using namespace tile_mode_register;
  const bool later = GetParam().family != 110;
  const auto word = [&](ArrayMode mode, MicroTileType micro, u32 split) {
    u32 w = kArrayMode(ToUnderlying(mode)) | kTileSplit(split);
    (later ? kGen6MicroType : kGen5MicroType).Set(w, ToUnderlying(micro));
    return w;
  };
  using enum ArrayMode;
  using enum MicroTileType;
  const std::array<u32, 5> table{word(Thin2D, Thin, 0), word(Thin2D, Depth, 1), word(Thin2D, Depth, 2),
                                 word(Thin1D, Depth, 0), word(Thick2D, Depth, 3)};
  MakeOwnLibrary({}, Library().Callbacks(), std::nullopt, {}, table);
  ASSERT_NE(ownEngine, nullptr);
  const struct {
    i32 tileIndex;
    u32 samples;
    BlitEngineChoice choice;
    Flags<BlitFlag> flags;
    bool drawable;  // on the later chips; family 110 draws every one
  } kCases[] = {
      {0, 1, BlitEngineChoice::Any, {}, true},
      {0, 2, BlitEngineChoice::Any, {}, false},
      {kNoTileIndex, 1, BlitEngineChoice::Any, {}, true},
      {1, 1, BlitEngineChoice::Any, {}, false},  // tiles of 128 bytes split 8 x 8 texels of 4 bytes
      {2, 1, BlitEngineChoice::Any, {}, true},
      {3, 1, BlitEngineChoice::Any, {}, true},
      {4, 1, BlitEngineChoice::Any, {}, false},
      {0, 1, BlitEngineChoice::GraphicsOnly, {}, false},
      {0, 1, BlitEngineChoice::GraphicsOnly, BlitFlag::AllowsDepthDraw, true},
      {0, 1, BlitEngineChoice::ComputeOnly, BlitFlag::AllowsDepthDraw, false},
  };
  for (u32 i = 0; i < std::size(kCases); ++i) {
    const auto& each = kCases[i];
    BlitSurface target{.width = 16, .height = 8, .pitch = 16, .alignedHeight = 8, .format = D32Float};
    target.sampleCount = each.samples;
    target.tileIndex = each.tileIndex;
    BlitOperation op = own->NewOperation(*ownEngine, BlitKind::Resolve);
    op.targets = {&target, 1};
    op.engineChoice = each.choice;
    op.flags |= each.flags;
    const bool byEngine = each.choice == BlitEngineChoice::Any ||
                          (each.choice == BlitEngineChoice::GraphicsOnly && each.flags.Has(BlitFlag::AllowsDepthDraw));
    EXPECT_EQ(own->Tiling().CheckTargetTiling(op), later ? each.drawable : byEngine) << i;
  }
}

// A dithered copy whose texture cannot be made fails with the client's answer before it writes anything, and leaves
// its engine without a texture, so that the next dithered copy makes it.
TEST_P(BlitDrawStateTest, ADitheredCopyWithoutItsTextureWritesNothing) {
  static BlitCallbacks client;
  static bool refuses;
  client = Library().Callbacks();
  refuses = false;
  BlitCallbacks callbacks = client;
  callbacks.createGpuMemory = [](BlitClient& owner, const BlitMemoryRequest& request, BlitMemory& memory) {
    return refuses ? BlitResult::OutOfMemory : client.createGpuMemory(owner, request, memory);
  };
  MakeOwnLibrary({}, callbacks);
  ASSERT_NE(ownEngine, nullptr);
  ModelledSurface source(Core(), *own, R8G8B8A8Unorm, 16, 8, 1), target(Core(), *own, R8G8B8A8Unorm, 16, 8, 2);
  BlitOperation op = own->NewOperation(*ownEngine, BlitKind::Copy);
  op.flags |= BlitFlag::Dither;
  op.sources = {&source.surface, 1};
  op.targets = {&target.surface, 1};
  op.destRects = {&whole, 1};
  CmdStream& stream = Core().MainStream();
  const u32 before = Library().Callbacks().getRemainingDwords(stream);
  refuses = true;
  EXPECT_EQ(own->Execute(op), BlitResult::OutOfMemory);
  EXPECT_EQ(Library().Callbacks().getRemainingDwords(stream), before);
  EXPECT_EQ(ownEngine->ditherSurface.memory.allocation, nullptr);
  EXPECT_TRUE(target.buffer.Matches());
  refuses = false;
  EXPECT_EQ(own->Execute(op), BlitResult::Ok);
  EXPECT_NE(ownEngine->ditherSurface.memory.allocation, nullptr);
  EXPECT_EQ(ownEngine->ReleaseSurfaceMemory(), BlitResult::Ok);
}

// A depth target's format words say what its hierarchical depth keeps: a depth above 0.1, a format without stencil
// and, where the samplers read the hierarchical depth on the newest chips, their sample code and what the last clear
// stored.
TEST_P(BlitDrawStateTest, TheDepthTargetSaysWhatItsHierarchicalDepthKeeps) {
  constexpr u32 kDepthInfo = ToUnderlying(pm4::ContextReg::DepthInfo);
  constexpr u32 kStencilInfo = ToUnderlying(pm4::ContextReg::StencilInfo);
  constexpr u32 kAboveTenth = 1u << 31, kNoStencil = 1u << 29, kStoredClear = 1u << 30, kSampleCodeBits = 15u << 23;
  constexpr u32 kHierDepthSurface = ToUnderlying(pm4::ContextReg::HierDepthSurface);
  constexpr u32 kLargeSurface = 1u << 1, kTextureCompatible = 1u << 17;
  constexpr u32 kHierDepthBase = ToUnderlying(pm4::ContextReg::HierDepthBase);
  ModelledSurface depth(Core(), Library(), D32Float, 16, 8, 2), hierDepth(Core(), Library(), R32Uint, 16, 8, 3);
  ASSERT_TRUE(Library().Tiling().HasEntry(
      Library().Tiling().AssignTileIndex(depth.surface, BlitTileMode::Thin1D, MicroTileClass::Thin, true)));
  depth.surface.clearMetadata.memory = hierDepth.surface.memory;
  depth.surface.clearMetadata.clearState =
      BlitMetadata::kUncommonDepthClear(1) | BlitMetadata::kNonZeroStencilClear(1) | BlitMetadata::kSampleCode(3);
  const bool newest = Library().Chip().isNewest;
  const struct {
    const char* name;
    Flags<BlitMetadataFlag> flags;
    u32 depthBits, stencilBits;
  } kCases[] = {
      {"nothing kept", {}, 0, 0},
      {"a depth above 0.1", BlitMetadataFlag::DepthAboveTenth, kAboveTenth, 0},
      {"no stencil", BlitMetadataFlag::NoStencil, 0, kNoStencil},
      {"read by the samplers", BlitMetadataFlag::Compressed, newest ? 3u << 23 | kStoredClear : 0,
       newest ? kStoredClear : 0},
  };
  for (const auto& each : kCases) {
    SCOPED_TRACE(each.name);
    depth.surface.clearMetadata.flags = each.flags | BlitMetadataFlag::Present;
    BlitOperation op = Library().NewOperation(Engine(), BlitKind::Fill);
    op.flags |= BlitFlag::FastDepthClear;
    op.depthTarget = &depth.surface;
    op.destRects = {&whole, 1};
    std::map<u32, u32> last = LastWrittenToStream([&] { ASSERT_EQ(Client().Execute(op), BlitResult::Ok); });
    EXPECT_EQ(last[kDepthInfo] & (kAboveTenth | kStoredClear | kSampleCodeBits), each.depthBits);
    EXPECT_EQ(last[kStencilInfo] & (kNoStencil | kStoredClear), each.stencilBits);
    const bool readBySamplers = newest && each.flags.Has(BlitMetadataFlag::Compressed);
    const u32 large = Library().Has(BlitOption::TrackStates) ? 0 : kLargeSurface;
    EXPECT_EQ(last[kHierDepthSurface], (readBySamplers ? kTextureCompatible : 0) | large);
    // The samplers address what they read with its swizzle.
    depth.surface.clearMetadata.addressBits = 0x7;
    const Written written = Capture([&] { ProgramDepthTarget(op); });
    EXPECT_EQ(written.Last(kHierDepthBase), u32(hierDepth.surface.memory.address >> 8) | (readBySamplers ? 0x7u : 0u));
    depth.surface.clearMetadata.addressBits = 0;
  }

  // A device that tracks states takes the second large-surface mode from the metadata alone.
  if (!Library().Has(BlitOption::TrackStates)) MakeOwnLibrary(BlitOption::TrackStates, Library().Callbacks());
  BlitDevice* tracking = own ? own : &Library();
  BlitEngineContext* engine = own ? ownEngine : &Engine();
  ASSERT_NE(engine, nullptr);
  for (const bool large : {false, true}) {
    SCOPED_TRACE(large);
    depth.surface.clearMetadata.flags = BlitMetadataFlag::Present | BlitMetadataFlag::Linear;
    depth.surface.clearMetadata.flags.Set(BlitMetadataFlag::LargeSurface, large);
    BlitOperation op = tracking->NewOperation(*engine, BlitKind::Fill);
    op.flags |= BlitFlag::FastDepthClear;
    op.depthTarget = &depth.surface;
    op.destRects = {&whole, 1};
    const Written written = Capture(*tracking, [&] { ProgramDepthTarget(op); });
    EXPECT_EQ(written.Last(kHierDepthSurface), 1 | (large ? kLargeSurface : 0));
  }
}

// A device with a preload unit has the GPU load ahead the hierarchical depth of a rectangle of 64 x 64 zones: the one
// the surface stored, else the whole surface, else, for a surface too large, a centred one of as many pixels as the
// unit allows in the surface's proportions. A client that keeps what the samplers read whole loads none ahead.
TEST_P(BlitDrawStateTest, TheHierarchicalDepthOfAPreloadingDeviceIsLoadedAheadByZones) {
  constexpr u32 kHierDepthSurface = ToUnderlying(pm4::ContextReg::HierDepthSurface);
  constexpr u32 kHierDepthPreload = ToUnderlying(pm4::ContextReg::HierDepthPreload);
  constexpr u32 kZoneTest = 1u << 2, kZones = 1u << 3, kSizeBits = 0xFFF0, kNoPreloadOfSampledDepth = 1u << 1;
  ModelledSurface depth(Core(), Library(), D32Float, 16, 8, 2), hierDepth(Core(), Library(), R32Uint, 16, 8, 3);
  depth.surface.clearMetadata.memory = hierDepth.surface.memory;
  const struct {
    const char* name;
    u32 unit, width, height;
    BlitPreloadZone stored;
    Flags<BlitMetadataFlag> flags;
    u32 depthCompression;
    u32 surfaceBits, preload;
  } kCases[] = {
      {"no unit", 0, 200, 100, {}, {}, 0, 0, 0},
      {"the whole surface", 1, 200, 100, {}, {}, 0, kZones, 0x01030000},
      {"the zone test", 1, 200, 100, {}, BlitMetadataFlag::NoBufferClear, 0, kZones | kZoneTest, 0x01030000},
      {"the stored zone", 1, 200, 100, {1, 2, 3, 4}, {}, 0, kZones, 0x04030201},
      {"a stored zone without its end", 1, 200, 100, {1, 2, 3, 0}, {}, 0, kZones, 0x01030000},
      {"a square too large", 1, 1024, 1024, {}, {}, 0, kZones | 0x900, 0x0D0D0202},
      {"a narrow one too large", 1, 64, 16384, {}, {}, 0, kZones | 0x1100, 0xBF004000},
      {"a wide one too large", 1, 16384, 64, {}, {}, 0, kZones | 0x100, 0x00BF0040},
      {"a larger unit", 4, 1024, 1024, {}, {}, 0, kZones, 0x0F0F0000},
      {"sampled depth kept whole", 1, 1024, 1024, {}, BlitMetadataFlag::Compressed, kNoPreloadOfSampledDepth, 0, 0},
      {"other depth of such a client", 1, 1024, 1024, {}, {}, kNoPreloadOfSampledDepth, kZones | 0x900, 0x0D0D0202},
  };
  for (const auto& each : kCases) {
    SCOPED_TRACE(each.name);
    MakeOwnLibrary({}, Library().Callbacks(), std::nullopt, [&](BlitGpuConfig& gpu) {
      gpu.preloadUnitSize = each.unit;
      gpu.depthCompression = each.depthCompression;
    });
    ASSERT_NE(ownEngine, nullptr);
    depth.surface.width = depth.surface.pitch = each.width;
    depth.surface.height = depth.surface.alignedHeight = each.height;
    depth.surface.preloadZone = each.stored;
    depth.surface.clearMetadata.flags = each.flags | BlitMetadataFlag::Present;
    BlitOperation op = own->NewOperation(*ownEngine, BlitKind::Fill);
    op.depthTarget = &depth.surface;
    op.destRects = {&whole, 1};
    const Written written = Capture(*own, [&] { ProgramDepthTarget(op); });
    EXPECT_EQ(written.Last(kHierDepthSurface) & (kZoneTest | kZones | kSizeBits), each.surfaceBits);
    EXPECT_EQ(written.Last(kHierDepthPreload), each.preload);
  }
}

// The hierarchical depth that the library lays out for a surface of its own keeps the chip's small block where the GPU
// loads it whole: on a device with a preload unit, for a surface of fewer than 0x80000 units. The depth view and the
// depth copy made from it say so.
TEST_P(BlitDrawStateTest, TheLibrarysOwnHierarchicalDepthKeepsTheSmallBlockWhereItIsLoadedWhole) {
  const struct {
    const char* name;
    u32 unit, side;
    bool fixedBlock;
  } kCases[] = {
      {"no unit", 0, 64, false},
      {"a small surface", 1, 64, true},
      {"a surface too large", 1, 1024, false},
      {"a larger unit", 4, 1024, true},
  };
  for (const auto& each : kCases) {
    SCOPED_TRACE(each.name);
    MakeOwnLibrary({}, Library().Callbacks(), std::nullopt,
                   [&](BlitGpuConfig& gpu) { gpu.preloadUnitSize = each.unit; });
    ASSERT_NE(own, nullptr);
    BlitAuxSurfaceViews cache(*own);
    const BlitSurface key{.width = each.side,
                          .height = each.side,
                          .pitch = each.side,
                          .alignedHeight = each.side,
                          .sampleCount = 1,
                          .format = D32Float};
    AuxEntry *view = nullptr, *copy = nullptr;
    ASSERT_EQ(cache.GetDepthAuxSurface(key, view), BlitResult::Ok);
    EXPECT_EQ(view->surface.clearMetadata.flags.Has(BlitMetadataFlag::Linear), each.fixedBlock);
    ASSERT_EQ(cache.GetKind10(key, copy), BlitResult::Ok);
    EXPECT_EQ(copy->surface.clearMetadata.flags.Has(BlitMetadataFlag::Linear), each.fixedBlock);
  }
}

// Where the library builds the compression state, a depth target that the samplers read takes the sample code of its
// sample count and marks the clear values other than 0.0 and 1.0 and stencil 0; else it takes what the surface stored.
TEST_P(BlitDrawStateTest, ADepthTargetReadBySamplersTakesTheLibrarysSampleCodeAndClearMarks) {
  constexpr u32 kDepthInfo = ToUnderlying(pm4::ContextReg::DepthInfo);
  constexpr u32 kStencilInfo = ToUnderlying(pm4::ContextReg::StencilInfo);
  constexpr u32 kUncommon = 1u << 30, kFourLikeEight = 1u << 0;
  if (!Library().Chip().isNewest) GTEST_SKIP() << "only the newest chips read hierarchical depth through the samplers";
  ModelledSurface depth(Core(), Library(), D32Float, 16, 8, 2), hierDepth(Core(), Library(), R32Uint, 16, 8, 3);
  depth.surface.clearMetadata.memory = hierDepth.surface.memory;
  depth.surface.clearMetadata.flags = BlitMetadataFlag::Present | BlitMetadataFlag::Compressed;
  depth.surface.clearMetadata.clearState = BlitMetadata::kSampleCode(6);  // what the surface stored
  const struct {
    bool builds;
    u32 samples, depthCompression;
    float depthClear;
    u32 stencilClear;
    u32 sampleCode;
    bool uncommonDepth, nonZeroStencil;
  } kCases[] = {
      {false, 4, 0, 0.5f, 3, 6, false, false},
      {true, 1, 0, 0.0f, 0, 5, false, false},
      {true, 2, 0, 1.0f, 0, 3, false, false},
      {true, 4, 0, 0.5f, 0, 3, true, false},
      {true, 4, kFourLikeEight, 0.0f, 3, 2, false, true},
      {true, 8, 0, 0.25f, 1, 2, true, true},
      {true, 16, 0, 1.0f, 0, 0, false, false},
  };
  for (const auto& each : kCases) {
    SCOPED_TRACE(testing::Message() << each.builds << " " << each.samples << " " << each.depthCompression);
    MakeOwnLibrary(each.builds ? Flags<BlitOption>(BlitOption::BuildsCompressionControl) : Flags<BlitOption>(),
                   Library().Callbacks(), std::nullopt,
                   [&](BlitGpuConfig& gpu) { gpu.depthCompression = each.depthCompression; });
    ASSERT_NE(ownEngine, nullptr);
    depth.surface.sampleCount = each.samples;
    BlitOperation op = own->NewOperation(*ownEngine, BlitKind::Fill);
    op.flags |= BlitFlag::FastDepthClear | BlitFlag::FastStencilClear;
    op.depthClearValue = each.depthClear;
    op.stencilClearValue = each.stencilClear;
    op.depthTarget = &depth.surface;
    op.destRects = {&whole, 1};
    const Written written = Capture(*own, [&] { ProgramDepthTarget(op); });
    EXPECT_EQ(written.Last(kDepthInfo) >> 23 & 15, each.sampleCode);
    EXPECT_EQ((written.Last(kDepthInfo) & kUncommon) != 0, each.uncommonDepth);
    EXPECT_EQ((written.Last(kStencilInfo) & kUncommon) != 0, each.nonZeroStencil);
  }
}

// Four bits a coordinate, four samples a word, four words a pixel of the quad.
std::array<u32, 16> LocationWords(std::span<const BlitSamplePosition> table, u32 samples, bool perPixel) {
  std::array<u32, 16> words{};
  for (u32 pixel = 0; pixel < 4; ++pixel) {
    for (u32 s = 0; s < samples; ++s) {
      const BlitSamplePosition& at = table[s + (perPixel ? pixel * samples : 0)];
      words[4 * pixel + s / 4] |= ((u32(at.x) & 15) | (u32(at.y) & 15) << 4) << 8 * (s % 4);
    }
  }
  return words;
}

std::vector<u32> Words(std::span<const u32> words) { return {words.begin(), words.end()}; }

TEST_P(BlitDrawStateTest, SampleLocationsAndPrioritiesComeFromTheOperationsTables) {
  ModelledSurface target(Core(), Library(), R8G8B8A8Unorm, 16, 8, 1);
  std::vector<BlitSamplePosition> positions;
  for (i32 i = 0; i < 32; ++i) positions.push_back({i % 8 - 4, 3 - i % 7});
  const std::span<const BlitSamplePosition> quad(positions.data(), 32), four(positions.data() + 5, 4);
  const std::vector<u32> priorities{3, 1, 0, 2, 7, 6, 5, 4};
  const struct {
    const char* name;
    u32 samples;
    std::span<const BlitSamplePosition> table;
    bool perPixel;
    std::span<const BlitSamplePosition> expected;
    bool expectPerPixel;
  } kCases[] = {
      {"one pattern for the quad", 4, four, false, four, false},
      {"a pattern for each pixel", 8, quad, true, quad, true},
      {"a per-pixel table too short for the quad serves each pixel", 8, std::span(quad).first(8), true, quad, false},
      {"no table of its own takes the device's", 4, {}, false, Library().SamplePatterns().Of(4), false},
  };
  for (const auto& each : kCases) {
    SCOPED_TRACE(each.name);
    BlitOperation op = Fill(target, each.samples);
    op.sampleLocations[0] = each.table;
    op.drawOptions.Set(BlitDrawOption::PerPixelSampleTable, each.perPixel);
    op.centroidPriorities[0] = std::span(priorities).first(std::min<u32>(each.samples, 6));
    const Written written = DrawState(op);
    EXPECT_EQ(written.Block(kSampleLocations), Words(LocationWords(each.expected, each.samples, each.expectPerPixel)));
    // Samples past the table keep their own numbers.
    const u32 expected = each.samples == 4 ? 0x2013 : 0x76672013;
    EXPECT_EQ(written.Block(kCentroidPriority), (std::vector<u32>{expected, 0}));
  }

  // A table for each linked GPU: each is written under its GPU's predicate.
  BlitOperation op = Fill(target, 2);
  op.drawOptions |= BlitDrawOption::PerGpuSampleTables;
  for (u32 gpu = 0; gpu < kSampleTables; ++gpu) op.sampleLocations[gpu] = std::span(positions).subspan(2 * gpu, 2);
  const Written written = DrawState(op);
  for (u32 gpu = 0; gpu < kSampleTables; ++gpu) {
    EXPECT_EQ(written.context.at(kSampleLocations)[gpu],
              LocationWords(std::span(positions).subspan(2 * gpu, 2), 2, false)[0]);
  }
  ASSERT_GE(written.packets.size(), 2u);
  u32 predicated = 0;
  for (size_t i = 0; i + 1 < written.packets.size(); ++i) {
    const Packet& next = written.packets[i + 1];
    if (written.packets[i].opcode != kExecuteOnGpus || next.opcode != kSetContextReg) continue;
    if (next.body[0] == kSampleLocations || next.body[0] == kCentroidPriority) ++predicated;
  }
  EXPECT_EQ(predicated, 2 * kSampleTables);
}

// A resolve, by the colour hardware or by a shader, takes where the samples lie from its multisampled source, as the
// client described the surface, not from the device's own patterns; a clear takes them from its target.
TEST_P(BlitDrawStateTest, AResolveTakesTheSampleTablesOfItsSource) {
  ModelledSurface samples(Core(), Library(), R8G8B8A8Unorm, 64, 16, 3);
  ASSERT_NO_FATAL_FAILURE(ClearFourSamples(samples));
  ModelledSurface target(Core(), Library(), R8G8B8A8Unorm, 64, 16, 4);
  const std::vector<BlitSamplePosition> locations{{-7, 1}, {3, -5}, {6, 6}, {-1, -2}};
  const std::vector<u32> priorities{2, 0, 3, 1};
  samples.surface.sampleLocations.fill(locations);
  samples.surface.centroidPriorities.fill(priorities);
  BlitRect whole = samples.surface.Extent();
  const BlitResolveRequest request{
      .mode = BlitResolveMode::Shader, .source = samples.surface, .destination = target.surface};
  const std::function<void()> resolves[] = {
      [&] { EXPECT_EQ(Library().Resolve(Engine(), request), BlitResult::Ok); },
      [&] {
        BlitOperation resolve = Library().NewOperation(Engine(), BlitKind::Resolve);
        resolve.subMode = 1;  // by the colour hardware
        resolve.sampleCount = resolve.resolveSamples = 4;
        resolve.sources = {&samples.surface, 1};
        resolve.targets = {&target.surface, 1};
        resolve.sourceRects = resolve.destRects = {&whole, 1};
        EXPECT_EQ(Client().Execute(resolve), BlitResult::Ok);
      },
      [&] {
        BlitClearRequest clear{.flags = BlitClearFlag::Color, .colorTarget = samples.surface, .color = kSampleColor};
        EXPECT_EQ(Library().Clear(Engine(), clear), BlitResult::Ok);
      }};
  for (const auto& resolve : resolves) {
    const std::map<u32, u32> last = LastWrittenToStream(resolve);
    const auto words = LocationWords(locations, 4, false);
    for (u32 i = 0; i < words.size(); ++i) EXPECT_EQ(last.at(kSampleLocations + i), words[i]) << i;
    EXPECT_EQ(last.at(kCentroidPriority), 0x1302u);
  }
}

// The colour hardware resolves while it draws the samples; a shader that reads them, directly or through the fragment
// mask, draws into its single-sampled target with multisampling off.
TEST_P(BlitDrawStateTest, OnlyTheColourHardwaresResolveDrawsMultisampled) {
  constexpr u32 kScanControl0 = 0x292, kMultisampleControl = 0x2F8, kMultisampleEnable = 1;
  ModelledSurface samples(Core(), Library(), R8G8B8A8Unorm, 64, 16, 3);
  ASSERT_NO_FATAL_FAILURE(ClearFourSamples(samples));
  ModelledBuffer mask(Core(), 0x10000, 5);
  samples.surface.fragmentCount = 2;
  samples.surface.compressionMetadata.memory = mask.Memory();
  ModelledSurface target(Core(), Library(), R8G8B8A8Unorm, 64, 16, 4);
  ModelledSurface tiled(Core(), Library(), R8G8B8A8Unorm, 64, 16, 6);
  tiled.surface.tileIndex = Library().Tiling().FindTileIndex(BlitTileMode::Thin1D, MicroTileClass::Thin);
  const struct {
    BlitResolveMode mode;
    bool multisampled;
  } kCases[] = {
      {BlitResolveMode::Hardware, true}, {BlitResolveMode::Shader, false}, {BlitResolveMode::FragmentMask, false}};
  for (const auto& each : kCases) {
    SCOPED_TRACE(ToUnderlying(each.mode));
    const BlitResolveRequest request{
        .mode = each.mode,
        .source = samples.surface,
        .destination = each.mode == BlitResolveMode::Hardware ? tiled.surface : target.surface};
    const std::map<u32, u32> last =
        LastWrittenToStream([&] { EXPECT_EQ(Library().Resolve(Engine(), request), BlitResult::Ok); });
    EXPECT_EQ((last.at(kScanControl0) & kMultisampleEnable) != 0, each.multisampled);
    EXPECT_EQ(last.at(kMultisampleControl) != 0, each.multisampled);
  }
}

// The device's per-pixel patterns hold one pixel's samples where the client gave none of its own: all four pixels of
// the quad take them.
TEST_P(BlitDrawStateTest, TheDevicesPatternServesEachPixelOfTheQuad) {
  MakeOwnLibrary(BlitOption::PerPixelSamplePatterns, Library().Callbacks());
  ASSERT_NE(ownEngine, nullptr);
  ModelledSurface target(Core(), *own, R8G8B8A8Unorm, 16, 8, 1);
  BlitOperation op = Fill(target, 8, ownEngine);
  const std::span<const BlitSamplePosition> pattern = own->SamplePatterns().Of(8);
  ASSERT_EQ(pattern.size(), 8u);
  EXPECT_EQ(DrawState(op).Block(kSampleLocations), Words(LocationWords(pattern, 8, false)));
}

// Where the device lets a target's mark decide, a marked target takes only the masked words, and an unmarked one only
// the plain words.
TEST_P(BlitDrawStateTest, AMarkedTargetDecidesTheRasterOverride) {
  constexpr u32 kRaster = 0x0100020A;
  MakeOwnLibrary(BlitOption::MarkedRasterOverride, Library().Callbacks(), std::array<u32, 2>{kRaster, 0x5});
  ASSERT_NE(ownEngine, nullptr);
  ModelledSurface target(Core(), *own, R8G8B8A8Unorm, 16, 8, 1);
  for (const bool marked : {false, true}) {
    SCOPED_TRACE(marked);
    target.surface.flags.Set(BlitSurfaceFlag::Marked, marked);
    BlitOperation op = Fill(target, 1, ownEngine);
    const Written written = DrawState(op);
    EXPECT_EQ(written.context.at(kRasterConfig), std::vector{marked ? 0u : kRaster});
    EXPECT_TRUE(written.Around(kRasterConfig, {kNop}).empty());
  }
}

u32 locksEntered = 0;

// A library that locks has its lock; a shader already placed is handed out without taking it.
TEST_P(BlitDrawStateTest, ALockingLibraryTakesItsLockOnlyToPlaceAShader) {
  BlitCallbacks callbacks = Library().Callbacks();
  callbacks.createLock = [] { return static_cast<Lock*>(nullptr); };
  MakeOwnLibrary(BlitOption::Locking, callbacks);
  EXPECT_NE(ownResult, BlitResult::Ok);
  EXPECT_EQ(own, nullptr);

  callbacks = Library().Callbacks();
  static BlitCallbacks client;
  client = callbacks;
  callbacks.enterLock = [](Lock& lock) {
    ++locksEntered;
    client.enterLock(lock);
  };
  locksEntered = 0;
  MakeOwnLibrary(BlitOption::Locking, callbacks);
  ASSERT_NE(own, nullptr);
  ASSERT_TRUE(own->Has(BlitOption::Locking));
  // The shaders that stay with the registry were placed under it when the library was made.
  EXPECT_EQ(locksEntered, 1u);
  const BlitShader *first = nullptr, *again = nullptr;
  ASSERT_EQ(own->Shaders().GetPixelShader(1, first), BlitResult::Ok);
  EXPECT_EQ(locksEntered, 1u);
  ASSERT_EQ(own->Shaders().GetPixelShader(3, first), BlitResult::Ok);
  ASSERT_EQ(own->Shaders().GetPixelShader(3, again), BlitResult::Ok);
  EXPECT_EQ(first, again);
  EXPECT_EQ(locksEntered, 2u);
  // Placing the rest at once takes it too, as another engine may be placing one of them.
  ASSERT_EQ(own->Shaders().UploadAll(), BlitResult::Ok);
  EXPECT_EQ(locksEntered, 3u);
}

// Every slot with a program, in slot order: vertex, pixel, then compute shaders.
std::vector<std::pair<BlitShaderStage, u32>> SlotsWithPrograms() {
  std::vector<std::pair<BlitShaderStage, u32>> slots;
  for (const auto& [stage, count] :
       {std::pair{BlitShaderStage::Vertex, kBlitVertexShaders}, std::pair{BlitShaderStage::Pixel, kBlitPixelShaders},
        std::pair{BlitShaderStage::Compute, kBlitComputeShaders}}) {
    for (u32 index = 0; index < count; ++index) {
      if (BlitShaderRegistry::ProgramOf(stage, index)) slots.emplace_back(stage, index);
    }
  }
  return slots;
}

BlitResult GetShader(BlitShaderRegistry& registry, BlitShaderStage stage, u32 index, const BlitShader*& shader) {
  switch (stage) {
    case BlitShaderStage::Vertex: return registry.GetVertexShader(index, shader);
    case BlitShaderStage::Pixel: return registry.GetPixelShader(index, shader);
    case BlitShaderStage::Compute: return registry.GetComputeShader(index, shader);
  }
  return BlitResult::Invalid;
}

// Placed when the library is made, the shaders lie in one block, each at the next multiple of 256 bytes in slot order;
// where shaders are placed at their first use, only those that stay with the registry are in the block. A clear draws
// with them.
TEST_P(BlitDrawStateTest, PlacesItsShadersInOneBlockInSlotOrder) {
  for (const bool onFirstUse : {false, true}) {
    SCOPED_TRACE(onFirstUse);
    if (own) {
      LibraryDelete(std::exchange(ownEngine, nullptr));
      std::exchange(own, nullptr)->Release();
    }
    MakeOwnLibrary(onFirstUse ? Flags<BlitOption>(BlitOption::Locking) : Flags<BlitOption>(), Library().Callbacks());
    ASSERT_NE(ownEngine, nullptr);
    BlitShaderRegistry& registry = own->Shaders();
    const BlitMemory block = registry.Block();
    ASSERT_NE(block.allocation, nullptr);
    u64 next = block.address;
    for (const auto& [stage, index] : SlotsWithPrograms()) {
      SCOPED_TRACE(testing::Message() << ToUnderlying(stage) << " " << index);
      const BlitShader* shader = nullptr;
      ASSERT_EQ(GetShader(registry, stage, index, shader), BlitResult::Ok);
      const bool inBlock = !onFirstUse || BlitShaderRegistry::ResidencyOf(stage, index) == BlitResidency::WithRegistry;
      EXPECT_EQ(shader->Memory().allocation == block.allocation, inBlock);
      if (!inBlock) continue;
      EXPECT_EQ(shader->Memory().address, next);
      next += (shader->ImageSize() + 255) / 256 * 256;
    }
    ModelledSurface target(Core(), *own, R8G8B8A8Unorm, 16, 8, 1);
    BlitOperation op = Fill(target, 1, ownEngine);
    op.clearColor = {0.25f, 0.5f, 0.75f, 1};
    ASSERT_EQ(own->Execute(op), BlitResult::Ok);
    target.Pack(whole, op.clearColor);
    EXPECT_TRUE(target.buffer.Matches());
  }
  // Which slots stay with the registry.
  using enum BlitShaderStage;
  EXPECT_EQ(BlitShaderRegistry::ResidencyOf(Vertex, 4), BlitResidency::WithRegistry);
  for (const u32 pixel : {0, 1, 2, 4})
    EXPECT_EQ(BlitShaderRegistry::ResidencyOf(Pixel, pixel), BlitResidency::WithRegistry);
  for (const u32 pixel : {3, 5, 29, 68})
    EXPECT_EQ(BlitShaderRegistry::ResidencyOf(Pixel, pixel), BlitResidency::OnFirstUse);
  for (const u32 compute : {0, 4, 9, 10, 11})
    EXPECT_EQ(BlitShaderRegistry::ResidencyOf(Compute, compute), BlitResidency::WithRegistry);
  for (const u32 compute : {5, 8})
    EXPECT_EQ(BlitShaderRegistry::ResidencyOf(Compute, compute), BlitResidency::OnFirstUse);
}

// A client that places the shaders itself has the engine write them: one write of data for each copy of a program
// and one for the export of each copy, before what the engine draws next.
TEST_P(BlitDrawStateTest, UploadsItsShadersThroughTheEngine) {
  EXPECT_EQ(Library().UploadShaders(Engine()), BlitResult::Failed);
  MakeOwnLibrary(BlitOption::DeferredShaderUpload, Library().Callbacks());
  ASSERT_NE(ownEngine, nullptr);
  // The words of an upload, which outgrow a command buffer: a window that holds them all takes them.
  const auto upload = [&] {
    std::vector<u32> window(1 << 20, kFiller);
    own->SetCommandWindow(std::span(window));
    EXPECT_EQ(own->UploadShaders(*ownEngine), BlitResult::Ok);
    own->SetCommandWindow(std::nullopt);
    return window;
  };
  const std::vector<u32> words = upload();
  u32 expected = 0;
  for (const auto& [stage, index] : SlotsWithPrograms()) {
    const BlitShader* shader = nullptr;
    ASSERT_EQ(GetShader(own->Shaders(), stage, index, shader), BlitResult::Ok);
    EXPECT_EQ(shader->Memory().allocation, own->Shaders().Block().allocation);
    // Ten copies and the export of each; or the code, each variant of each export, and the two words behind them.
    if (shader->HasWholeCopies())
      expected += 2 * BlitShaderDesc::kExportVariants;
    else
      expected += shader->PatchedInPlace() ? 2 + BlitShaderDesc::kExportVariants * shader->ColorOutputs() : 1;
  }
  const auto writes = [](std::span<const u32> words) {
    u32 count = 0;
    for (const Packet& packet : DecodePackets(words)) count += packet.opcode == ToUnderlying(pm4::Opcode::WriteData);
    return count;
  };
  EXPECT_EQ(writes(words), expected);
  // Each upload writes them all, into the same block: each linked GPU is given the shaders through its own engine.
  const BlitMemory block = own->Shaders().Block();
  EXPECT_EQ(writes(upload()), expected);
  EXPECT_EQ(own->Shaders().Block().address, block.address);
  // Through the stream, whose buffers the upload fills and flushes as it goes.
  ASSERT_EQ(own->UploadShaders(*ownEngine), BlitResult::Ok);
  EXPECT_EQ(own->Shaders().Block().address, block.address);

  ModelledSurface target(Core(), *own, R8G8B8A8Unorm, 16, 8, 1);
  BlitOperation op = Fill(target, 1, ownEngine);
  op.clearColor = {0.75f, 0.5f, 0.25f, 1};
  ASSERT_EQ(own->Execute(op), BlitResult::Ok);
  target.Pack(whole, op.clearColor);
  EXPECT_TRUE(target.buffer.Matches());
}

std::vector<Flags<BlitMemoryFlag>> requestFlags;

// The client's callbacks, which also note in `requestFlags` the flags of each request for GPU memory.
BlitCallbacks RecordingMemoryFlags(const BlitCallbacks& callbacks) {
  static BlitCallbacks client;
  client = callbacks;
  BlitCallbacks recording = client;
  recording.createGpuMemory = [](BlitClient& owner, const BlitMemoryRequest& request, BlitMemory& memory) {
    requestFlags.push_back(request.flags);
    return client.createGpuMemory(owner, request, memory);
  };
  return recording;
}

// The shaders' memory is asked for as placed from the CPU, or by the engine, and for each linked GPU where there are
// several; the fence's with its own flags.
TEST_P(BlitDrawStateTest, AsksForTheShadersMemoryWithTheRegistrysFlags) {
  const BlitCallbacks callbacks = RecordingMemoryFlags(Library().Callbacks());
  using enum BlitMemoryFlag;
  const Flags<BlitMemoryFlag> kFence{LinkedGpus, Bit2, Bit3};
  // The shaders' block is made with the library, before its fence.
  requestFlags.clear();
  MakeOwnLibrary({}, callbacks);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(requestFlags, (std::vector<Flags<BlitMemoryFlag>>{{CpuVisible, Bit2, Bit3}, kFence}));

  // Placed at its first use, a shader has memory of its own, asked for as the block is.
  requestFlags.clear();
  MakeOwnLibrary(BlitOption::Locking, callbacks);
  ASSERT_NE(own, nullptr);
  const BlitShader* shader = nullptr;
  ASSERT_EQ(own->Shaders().GetPixelShader(3, shader), BlitResult::Ok);
  EXPECT_EQ(requestFlags,
            (std::vector<Flags<BlitMemoryFlag>>{{CpuVisible, Bit2, Bit3}, kFence, {CpuVisible, Bit2, Bit3}}));

  ownGpuCount = 2;
  requestFlags.clear();
  MakeOwnLibrary(BlitOption::DeferredShaderUpload, callbacks);
  ASSERT_NE(ownEngine, nullptr);
  ASSERT_EQ(own->UploadShaders(*ownEngine), BlitResult::Ok);
  EXPECT_EQ(requestFlags, (std::vector<Flags<BlitMemoryFlag>>{kFence, {LinkedGpus, Bit2, Bit3}}));
  // Two linked GPUs need a client that places the shaders through each one's engine.
  MakeOwnLibrary({}, callbacks);
  EXPECT_EQ(own, nullptr);
  ownGpuCount = 1;
}

// Each auxiliary surface that takes memory asks for it with its kind's flags: the tables that the library fills on the
// CPU, the hierarchical-depth scratch, and the scratch surfaces that the CPU reaches and those that it does not.
TEST_P(BlitDrawStateTest, AsksForEachAuxiliarySurfacesMemoryWithItsKindsFlags) {
  const BlitCallbacks callbacks = RecordingMemoryFlags(Library().Callbacks());
  MakeOwnLibrary({}, callbacks);
  ASSERT_NE(own, nullptr);
  SurfaceInfoResult layout;
  ASSERT_EQ(own->Tiling().Addressing()->ComputeSurfaceInfo({.tileMode = TileMode::Thin2D,
                                                            .format = AddrFormat::C24_8,
                                                            .bitsPerElement = 32,
                                                            .width = 64,
                                                            .height = 64,
                                                            .slices = 1,
                                                            .flags = SurfaceFlag::Depth | SurfaceFlag::CompressedDepth},
                                                           layout),
            AddrResult::Ok);
  const BlitSurface key{.width = 64,
                        .height = 64,
                        .pitch = layout.pitch,
                        .alignedHeight = layout.height,
                        .sampleCount = 1,
                        .format = D24UnormS8,
                        .tileIndex = layout.tileIndex};
  BlitSurface depth{.width = 32, .height = 32, .pitch = 32, .alignedHeight = 32, .sampleCount = 1, .format = R32Uint};
  own->Tiling().AssignTileIndex(depth, BlitTileMode::Thin1D);

  using enum BlitMemoryFlag;
  const Flags<BlitMemoryFlag> kOwn{CpuVisible, Bit2}, kHierDepth{LinkedGpus, CpuVisible, Bit3},
      kVisible{LinkedGpus, CpuVisible, Bit2, Bit3}, kHidden{LinkedGpus, Bit2, Bit3};
  BlitAuxSurfaceViews cache(*own);
  using C = BlitAuxSurfaceCache;
  const struct {
    const char* name;
    std::function<BlitResult(AuxEntry*&)> get;
    Flags<BlitMemoryFlag> flags;
  } kCases[] = {
      {"clear-mask address table", [&](AuxEntry*& entry) { return cache.GetKind3(key, entry); }, kOwn},
      {"hierarchical-depth scratch", std::bind_front(&C::GetKind4, &cache, key), kHierDepth},
      {"8-bit scratch", std::bind_front(&C::GetKind6, &cache, key), kVisible},
      {"kind 7", std::bind_front(&C::GetKind7, &cache, key), kVisible},
      {"128-bit scratch", std::bind_front(&C::GetKind8, &cache, key), kHidden},
      {"64-bit scratch", std::bind_front(&C::GetKind9, &cache, key), kVisible},
      {"depth-stencil scratch", std::bind_front(&C::GetKind10, &cache, key), kVisible},
      {"second 8-bit scratch", std::bind_front(&C::GetKind11, &cache, key), kHidden},
      {"32-bit variant", [&](AuxEntry*& entry) { return cache.GetKind12(key, 0, entry); }, kHidden},
      {"16-bit variant", [&](AuxEntry*& entry) { return cache.GetKind12(key, kAuxKind12Indices - 1, entry); }, kHidden},
      {"hierarchical-depth address map",
       [&](AuxEntry*& entry) { return cache.GetHierDepthAddressMap(key, depth, entry); }, kOwn},
  };
  for (const auto& each : kCases) {
    SCOPED_TRACE(each.name);
    requestFlags.clear();
    AuxEntry* entry = nullptr;
    ASSERT_EQ(each.get(entry), BlitResult::Ok);
    EXPECT_EQ(requestFlags, std::vector{each.flags});
  }
}

// The memory that a scratch kind outgrows is the client's once it is given back, whatever the client answers: the
// kind gets its larger memory all the same, and never keeps a size without memory.
TEST_P(BlitDrawStateTest, AScratchKindOutgrowsItsMemoryWhateverTheClientAnswersToItsRelease) {
  static BlitCallbacks client;
  client = Library().Callbacks();
  BlitCallbacks callbacks = client;
  callbacks.releaseGpuMemory = [](BlitClient& owner, GpuAllocation& allocation) {
    EXPECT_EQ(client.releaseGpuMemory(owner, allocation), BlitResult::Ok);
    return BlitResult::Failed;
  };
  MakeOwnLibrary({}, callbacks);
  ASSERT_NE(own, nullptr);
  BlitAuxSurfaceViews cache(*own);
  const auto key = [](u32 side) {
    return BlitSurface{
        .width = side, .height = side, .pitch = side, .alignedHeight = side, .sampleCount = 1, .format = R8G8B8A8Unorm};
  };
  AuxEntry* entry = nullptr;
  ASSERT_EQ(cache.GetKind6(key(64), entry), BlitResult::Ok);
  for (const u32 side : {512u, 64u}) {
    SCOPED_TRACE(side);
    ASSERT_EQ(cache.GetKind6(key(side), entry), BlitResult::Ok);
    EXPECT_NE(entry->surface.memory.allocation, nullptr);
    EXPECT_EQ(entry->surface.memory, cache.Memory(AuxKind::Kind6).memory);
  }
}

std::atomic<u32> shaderAllocations = 0;

// Two engines that ask for one shader at once, on a device without the client's lock whose client has not yet placed
// the shaders, compile and place it once.
TEST_P(BlitShaderThreads, TwoEnginesAskingForOneShaderPlaceItOnce) {
  static BlitCallbacks client;
  client = Library().Callbacks();
  BlitCallbacks callbacks = client;
  callbacks.createGpuMemory = [](BlitClient& owner, const BlitMemoryRequest& request, BlitMemory& memory) {
    ++shaderAllocations;
    return client.createGpuMemory(owner, request, memory);
  };
  MakeOwnLibrary(BlitOption::DeferredShaderUpload, callbacks);
  ASSERT_NE(own, nullptr);
  for (const u32 slot : {2u, 17u}) {
    SCOPED_TRACE(slot);
    shaderAllocations = 0;
    std::array<const BlitShader*, 2> shaders{};
    std::array<BlitResult, 2> results{};
    std::latch start(2);
    const auto ask = [&](u32 engine) {
      start.arrive_and_wait();
      results[engine] = own->Shaders().GetPixelShader(slot, shaders[engine]);
    };
    std::thread first(ask, 0), second(ask, 1);
    first.join();
    second.join();
    EXPECT_EQ(results, (std::array{BlitResult::Ok, BlitResult::Ok}));
    EXPECT_EQ(shaders[0], shaders[1]);
    EXPECT_EQ(shaderAllocations, 1u);
  }
}

// An upload through the engine that ran out of room is made whole by the next one, into the same block.
TEST_P(BlitDrawStateTest, AnUploadThroughTheEngineThatRanOutOfRoomIsDoneAgain) {
  MakeOwnLibrary(BlitOption::DeferredShaderUpload, Library().Callbacks());
  ASSERT_NE(ownEngine, nullptr);
  std::vector<u32> window(64, kFiller);
  own->SetCommandWindow(std::span(window));
  EXPECT_EQ(own->UploadShaders(*ownEngine), BlitResult::WindowTooSmall);
  own->SetCommandWindow(std::nullopt);
  const BlitMemory block = own->Shaders().Block();
  ASSERT_NE(block.allocation, nullptr);
  ASSERT_EQ(own->UploadShaders(*ownEngine), BlitResult::Ok);
  EXPECT_EQ(own->Shaders().Block().address, block.address);
  ModelledSurface target(Core(), *own, R8G8B8A8Unorm, 16, 8, 1);
  BlitOperation op = Fill(target, 1, ownEngine);
  op.clearColor = {0.5f, 0.25f, 0.75f, 1};
  ASSERT_EQ(own->Execute(op), BlitResult::Ok);
  target.Pack(whole, op.clearColor);
  EXPECT_TRUE(target.buffer.Matches());
}

// The later chips take the pixel program's unit mask and its address in one packet.
TEST_P(BlitDrawStateTest, ThePixelProgramsAddressFollowsItsUnitMask) {
  const BlitShader *pixel = nullptr, *vertex = nullptr;
  ASSERT_EQ(Library().Shaders().GetPixelShader(2, pixel), BlitResult::Ok);
  ASSERT_EQ(Library().Shaders().GetVertexShader(kRectanglesWithSources, vertex), BlitResult::Ok);
  const Written written = Capture([&] { EXPECT_EQ(BindPixelShader(*pixel, Engine(), *vertex), BlitResult::Ok); });
  const u64 code = pixel->CodeFor(0).address;
  std::vector<std::vector<u32>> programWrites;
  for (const Packet& packet : written.packets) {
    if (packet.opcode == kSetShReg && (packet.body[0] == 0x007 || packet.body[0] == 0x008))
      programWrites.emplace_back(packet.body.begin(), packet.body.end());
  }
  const std::vector<u32> expected = Library().Chip().isLater
                                        ? std::vector<u32>{0x007, 0xFFFF, u32(code >> 8), u32(code >> 40)}
                                        : std::vector<u32>{0x008, u32(code >> 8), u32(code >> 40)};
  EXPECT_EQ(programWrites, std::vector<std::vector<u32>>{expected});
}

// Where the high half of an address is patched apart, each program's address registers both halves under its stage's
// kinds, the first marked as followed by the second; the exports that the command processor patches are written.
TEST_P(BlitDrawStateTest, AProgramsAddressRegistersBothHalvesWhereTheDeviceAsksForIt) {
  struct Patch {
    u32 kind, dword;
    bool highFollows;
    auto operator<=>(const Patch&) const = default;
  };
  static std::vector<Patch> patches;
  BlitCallbacks callbacks = Library().Callbacks();
  callbacks.referenceWide = nullptr;
  callbacks.referenceAllocation = [](CmdStream&, const BlitReference& reference) {
    constexpr u32 kHighPartFollows = 1 << 11;
    patches.push_back({ToUnderlying(reference.kind), reference.dword, (reference.flags & kHighPartFollows) != 0});
  };
  MakeOwnLibrary(BlitOption::SeparateHighPatch, callbacks);
  ASSERT_NE(ownEngine, nullptr);
  BlitShaderRegistry& shaders = own->Shaders();
  const bool later = own->Chip().isLater;
  const BlitShader *vertex = nullptr, *compute = nullptr;
  ASSERT_EQ(shaders.GetVertexShader(kRectanglesWithSources, vertex), BlitResult::Ok);
  ASSERT_EQ(shaders.GetComputeShader(1, compute), BlitResult::Ok);
  const auto patchesOf = [&](const std::function<void()>& bind) {
    patches.clear();
    Capture(*own, bind);
    return patches;
  };
  const auto codeAt = [](u32 low, u32 high, u32 dword) {
    return std::vector<Patch>{{low, dword, true}, {high, dword + 1, false}};
  };
  EXPECT_EQ(patchesOf([&] { EXPECT_EQ(BindVertexShader(*vertex, *ownEngine), BlitResult::Ok); }), codeAt(35, 164, 2));
  EXPECT_EQ(patchesOf([&] { EXPECT_EQ(BindComputeShader(*compute, *ownEngine), BlitResult::Ok); }),
            codeAt(126, 165, 2));
  // Buffer descriptors hold whole addresses too, whether the user data or a table in the stream holds them.
  BlitDescriptor buffer{.words = {0x1000, 0x12, 0, 0}, .allocation = reinterpret_cast<GpuAllocation*>(&patches)};
  for (BlitDescriptorTable* table : {&ownEngine->draw.computeSources, &ownEngine->draw.storage}) {
    table->slots.fill(buffer);
    table->count = BlitDescriptorTable::kSlots;
  }
  u32 buffersSeen = 0;
  for (u32 index = 0; index < kBlitComputeShaders; ++index) {
    if (!BlitShaderRegistry::ProgramOf(BlitShaderStage::Compute, index)) continue;
    ASSERT_EQ(shaders.GetComputeShader(index, compute), BlitResult::Ok);
    SCOPED_TRACE(index);
    const std::vector<Patch> written =
        patchesOf([&] { EXPECT_EQ(BindComputeShader(*compute, *ownEngine), BlitResult::Ok); });
    for (u32 i = 0; i < written.size(); ++i) {
      if (written[i].kind != 48) continue;
      ++buffersSeen;
      EXPECT_TRUE(written[i].highFollows);
      ASSERT_LT(i + 1, written.size());
      EXPECT_EQ(written[i + 1], (Patch{98, written[i].dword + 1, false}));
    }
  }
  EXPECT_GT(buffersSeen, 0u);
  ownEngine->draw = {};
  u32 checkedPatched = 0;
  for (u32 index = 0; index < kBlitPixelShaders; ++index) {
    if (!BlitShaderRegistry::ProgramOf(BlitShaderStage::Pixel, index)) continue;
    const BlitShader* pixel = nullptr;
    ASSERT_EQ(shaders.GetPixelShader(index, pixel), BlitResult::Ok);
    SCOPED_TRACE(index);
    const std::vector<Patch> written =
        patchesOf([&] { EXPECT_EQ(BindPixelShader(*pixel, *ownEngine, *vertex), BlitResult::Ok); });
    std::vector<Patch> expected = codeAt(36, 163, later ? 3 : 2);
    if (pixel->PatchedInPlace()) {
      // The command processor's copies and the selector's writes come first, the patched code's register last.
      ++checkedPatched;
      ASSERT_GE(written.size(), 3u);
      EXPECT_EQ(written[written.size() - 3], (Patch{1, 2, false}));
      EXPECT_EQ(std::vector(written.end() - 2, written.end()), expected);
    } else {
      EXPECT_EQ(written, expected);
    }
  }
  EXPECT_EQ(checkedPatched > 0, own->Chip().isNewest);
}

// The references of an image descriptor, and of its compression metadata, carry the slot that the descriptor fills,
// whether the user data or a table in the stream holds it; the code whose exports are patched carries its own.
TEST_P(BlitDrawStateTest, AnImageReferenceCarriesItsSlot) {
  struct Seen {
    u32 kind, dword, value, access;
  };
  static std::vector<Seen> seen;
  BlitCallbacks callbacks = Library().Callbacks();
  callbacks.referenceAllocation = [](CmdStream&, const BlitReference& reference) {
    seen.push_back({ToUnderlying(reference.kind), reference.dword, u32(reference.value), reference.access});
  };
  MakeOwnLibrary({}, callbacks);
  ASSERT_NE(ownEngine, nullptr);
  BlitShaderRegistry& shaders = own->Shaders();
  const BlitShader* vertex = nullptr;
  ASSERT_EQ(shaders.GetVertexShader(kRectanglesWithSources, vertex), BlitResult::Ok);
  auto* fake = reinterpret_cast<GpuAllocation*>(&seen);
  constexpr u32 kImageBase = 0x100, kMetadataBase = 0x200;
  BlitDescriptorTable& sources = ownEngine->draw.pixelSources;
  for (u32 slot = 0; slot < BlitDescriptorTable::kSlots; ++slot) {
    sources.slots[slot] = {
        .words = {kImageBase + slot, 0, 0, BlitDescriptor::kBufferMarker, 0, 0, 0, kMetadataBase + slot},
        .allocation = fake,
        .metadata = fake};
  }
  sources.count = BlitDescriptorTable::kSlots;
  u32 laterSlots = 0, patched = 0;
  for (u32 index = 0; index < kBlitPixelShaders; ++index) {
    if (!BlitShaderRegistry::ProgramOf(BlitShaderStage::Pixel, index)) continue;
    const BlitShader* pixel = nullptr;
    ASSERT_EQ(shaders.GetPixelShader(index, pixel), BlitResult::Ok);
    SCOPED_TRACE(index);
    seen.clear();
    Capture(*own, [&] { EXPECT_EQ(BindPixelShader(*pixel, *ownEngine, *vertex), BlitResult::Ok); });
    for (const Seen& each : seen) {
      if (each.kind == ToUnderlying(ReferenceKind::ColorTarget)) {
        ++patched;
        EXPECT_EQ(each.access, 7u);
        continue;
      }
      if (each.kind != ToUnderlying(ReferenceKind::Image)) continue;
      const bool metadata = each.value >= kMetadataBase;
      const u32 slot = each.value - (metadata ? kMetadataBase : kImageBase);
      EXPECT_EQ(each.access, slot);
      const u32 inPacket = 2 + (metadata ? 7 : 0), inTable = 8 * slot + (metadata ? 7 : 0);
      EXPECT_TRUE(each.dword == inPacket || each.dword == inTable) << each.dword;
      laterSlots += slot != 0;
    }
  }
  EXPECT_GT(laterSlots, 0u);
  EXPECT_EQ(patched > 0, own->Chip().isNewest);
}

// A stage's constant block is pointed at with a stride of one vector: the newest chips count its records in bytes,
// the others in vectors.
TEST_P(BlitDrawStateTest, AConstantBlockCountsItsRecordsAsTheChipsBuffersDo) {
  constexpr u32 kSetShRegOffset = 0x77, kVectorStride = 16, kFloatFormat = 0x77FAC;
  constexpr u32 kVectors = 3;
  const BlitShader *vertex = nullptr, *pixel = nullptr;
  ASSERT_EQ(Library().Shaders().GetVertexShader(kRectanglesWithSources, vertex), BlitResult::Ok);
  u32 checked = 0;
  for (u32 index = 0; index < kBlitPixelShaders; ++index) {
    if (!BlitShaderRegistry::ProgramOf(BlitShaderStage::Pixel, index)) continue;
    ASSERT_EQ(Library().Shaders().GetPixelShader(index, pixel), BlitResult::Ok);
    const auto block = std::ranges::find(pixel->Desc().userData, BlitUserData::ConstantBlock, &BlitUserDataEntry::kind);
    if (block == pixel->Desc().userData.end()) continue;
    SCOPED_TRACE(index);
    ++checked;
    BlitConstantBlock& constants = Engine().draw.Constants(BlitConstantStage::Pixel);
    constants = {};
    constants.SetFloats(kVectors - 1, {1, 2, 3, 4});
    const Written written = Capture([&] { EXPECT_EQ(BindPixelShader(*pixel, Engine(), *vertex), BlitResult::Ok); });
    const u32 reg = ToUnderlying(pm4::UserDataReg(pm4::HwStage::Pixel, block->reg));
    const auto at = [&](u32 opcode, u32 first) {
      return std::ranges::find_if(written.packets, [&](const Packet& packet) {
        return packet.opcode == opcode && !packet.body.empty() && packet.body[0] == first;
      });
    };
    const auto pointer = at(kSetShRegOffset, reg), record = at(kSetShReg, reg + 2);
    ASSERT_NE(pointer, written.packets.end());
    ASSERT_NE(record, written.packets.end());
    EXPECT_EQ(pointer->body.back(), kVectorStride << 16);
    const u32 records = Library().Chip().isNewest ? kVectors * kVectorStride : kVectors;
    EXPECT_EQ(record->body, (std::vector<u32>{reg + 2, records, kFloatFormat}));
  }
  EXPECT_GT(checked, 0u);
}

// Where the library writes the exports from its own copy of their variants, they follow the targets as well.
TEST_P(BlitDrawStateTest, WritesTheExportsOfAShaderPatchedInPlaceFromItsOwnCopy) {
  MakeOwnLibrary(BlitOption::CpuExportPatches, Library().Callbacks());
  ASSERT_NE(ownEngine, nullptr);
  u32 seed = 60;
  for (const BlitFormat format : {R32Float, R16G16B16A16Float, R16G16B16A16Float, R32G32B32A32Float}) {
    SCOPED_TRACE(ToUnderlying(format));
    HalveAVolume(*own, *ownEngine, format, seed);
    seed += 2;
  }
}

TEST(BlitRasterConfigTest, TheMaskedWordClearsItsFieldsOfOneAndTwo) {
  const struct {
    u32 word, masked;
  } kCases[] = {
      {0x00000000, 0x00000000}, {0x03000303, 0x03000303}, {0x0100020A, 0x00000000}, {0xFCFFFCF0, 0xFCFFFCF0},
      {0x02000100, 0x00000000}, {0x0000000D, 0x0000000C}, {0x0000FFFE, 0x0000FFFC}, {0x00400000, 0x00400000},
  };
  for (const auto& each : kCases) EXPECT_EQ(MaskedRasterConfig(each.word), each.masked) << std::hex << each.word;
}

TEST_P(BlitDrawStateTest, DrawsWithoutDepthTakeTheMaskedRasterConfiguration) {
  ModelledSurface target(Core(), Library(), R8G8B8A8Unorm, 16, 8, 1);
  ModelledSurface depth(Core(), Library(), D32Float, 16, 8, 2);
  const std::array<u32, 2> raster = Library().Gpu().rasterConfig;
  const bool later = Library().Chip().isLater;
  const struct {
    const char* name;
    bool depthTarget;
    bool override;
  } kCases[] = {
      {"colour only", false, false},
      {"with a depth target", true, false},
      {"overridden with a depth target", true, true},
  };
  for (const auto& each : kCases) {
    SCOPED_TRACE(each.name);
    BlitOperation op = Fill(target);
    if (each.depthTarget) op.depthTarget = &depth.surface;
    op.drawOptions.Set(BlitDrawOption::RasterOverride, each.override);
    const Written written = DrawState(op);
    EXPECT_EQ(written.context.at(kRasterConfig), std::vector{raster[0]});
    EXPECT_EQ(written.context.count(kRasterConfig1), later ? 1u : 0u);
    // The masked words follow in a block that the client may skip, for an unmarked target.
    const std::vector<Packet> around = written.Around(kRasterConfig, {kSetContextReg, kNop});
    ASSERT_GE(around.size(), 3u);
    const bool masked = !each.depthTarget || each.override;
    const Packet& block = around[later ? 2 : 1];
    ASSERT_EQ(block.opcode == kNop, masked);
    if (masked) {
      std::vector<Packet> expected{{kSetContextReg, {kRasterConfig, MaskedRasterConfig(raster[0])}}};
      if (later) expected.push_back({kSetContextReg, {kRasterConfig1, raster[1]}});
      EXPECT_EQ(DecodePackets(block.body), expected);
    }
    // Only an overriding operation clears the raster-override bit of the scan converter's walk.
    EXPECT_EQ(written.Last(kScanControl1) & 1u << 3, each.override ? 0u : 1u << 3);
  }
}

// A depth decompression reads its depth from elsewhere than its target unless the operation names the target as its
// source.
TEST_P(BlitDrawStateTest, ADepthDecompressionReadsItsTargetOnlyWhenItIsTheSource) {
  constexpr u32 kRenderOverride = 0x003;
  constexpr BitField kSeparateDepthSource{27, 5};
  ModelledSurface target(Core(), Library(), R8G8B8A8Unorm, 16, 8, 1);
  ModelledSurface depth(Core(), Library(), D32Float, 16, 8, 2), other(Core(), Library(), D32Float, 16, 8, 3);
  for (BlitSurface* const source : {&depth.surface, &other.surface, static_cast<BlitSurface*>(nullptr)}) {
    BlitOperation op = Library().NewOperation(Engine(), BlitKind::DecompressDepth);
    op.depthTarget = &depth.surface;
    op.depthSource = source;
    op.destRects = {&whole, 1};
    op.clearMask = 1;
    const Written written = DrawState(op);
    EXPECT_EQ(kSeparateDepthSource.Get(written.Last(kRenderOverride)), source == &depth.surface ? 0u : 0x1Fu);
  }
}

// A pass starts from the reset state image whatever the pass before it left, and the operation sets only its own.
TEST_P(BlitDrawStateTest, APassStartsFromTheResetStateImage) {
  constexpr u32 kRenderOverride = 0x003, kCoverage = 0x201, kColorControl = 0x202, kBlendFactor = 0x105;
  ModelledSurface target(Core(), Library(), R8G8B8A8Unorm, 16, 8, 1);
  BlitOperation op = Fill(target);
  BlitStateImage& image = Engine().draw.image;
  image.renderOverride = image.aaControl = image.colorControl = image.modeControl1 = image.extraColorControl = ~0u;
  const Written written = DrawState(op);
  EXPECT_EQ(written.Last(kRenderOverride), 0x2Au);
  EXPECT_EQ(written.Last(kCoverage), 0x10000u);
  EXPECT_EQ(written.Last(kColorControl), 0x00CC0010u);
  EXPECT_EQ(written.Last(kScanControl1), 0x060201B8u);
  const std::vector<u32> blend = written.Block(kBlendFactor);
  EXPECT_EQ(blend.size(), Library().Chip().isNewest ? 5u : 4u);
  if (blend.size() == 5) {
    EXPECT_EQ(blend[4], 0x12u);
  }
}

// The programs place their vertices in pixels and depth: the default state ends with the sample mask, no clipping,
// the front face, positions that take no viewport transform, and occlusion counting off, and sets no viewport.
TEST_P(BlitDrawStateTest, TheDefaultStateDrawsWithoutAViewportTransform) {
  constexpr u32 kSampleMask = 0x30E, kClipControl = 0x204, kRasterControl = 0x205, kViewportControl = 0x206,
                kCountControl = 0x001, kViewportTransforms = 0x10F;
  ModelledSurface target(Core(), Library(), R8G8B8A8Unorm, 16, 8, 1);
  BlitOperation op = Fill(target);
  const Written written = Capture([&] { Engine().BeginGraphicsOperation(op); });
  std::vector<u32> tail;
  for (const Packet& packet : written.Around(kSampleMask, {kSetContextReg})) {
    for (u32 i = 1; i < packet.body.size(); ++i) tail.push_back(packet.body[0] + i - 1);
  }
  EXPECT_THAT(tail, testing::ElementsAre(kSampleMask, kSampleMask + 1, kClipControl, kRasterControl, kViewportControl,
                                         kCountControl));
  EXPECT_EQ(written.Last(kClipControl), 0x90000u);
  EXPECT_EQ(written.Last(kRasterControl), 4u);
  EXPECT_EQ(written.Last(kViewportControl), 0x300u);
  EXPECT_EQ(written.Last(kCountControl), 1u);
  for (u32 reg = kViewportTransforms; reg < kViewportTransforms + 6; ++reg) EXPECT_FALSE(written.context.contains(reg));
}

TEST_P(BlitDrawStateTest, DrawingVerticesWithDepthTakesTheCallersDepthAndStencilState) {
  ModelledSurface target(Core(), Library(), R8G8B8A8Unorm, 16, 8, 1);
  ModelledSurface depth(Core(), Library(), D32Float, 16, 8, 2);
  const BlitDepthStencilState kLessWithStencil{
      .flags = BlitDepthStencilFlag::DepthTest | BlitDepthStencilFlag::DepthWrite | BlitDepthStencilFlag::StencilTest,
      .depthFunc = 1,
      .stencilFunc = 3,
      .stencilFailOp = 1,
      .depthFailOp = 2,
      .passOp = 5,
      .stencilRef = 0x42,
      .stencilReadMask = 0x0F,
      .stencilWriteMask = 0xF0,
      .compares = {{{.enable = true, .function = 4, .value = 9, .mask = 0x33}, {.function = 6, .value = 1}}}};
  const BlitDepthStencilState kTestOnly{.flags = BlitDepthStencilFlag::DepthTest, .depthFunc = 3};
  const struct {
    const char* name;
    const BlitDepthStencilState* state;
    bool hierStencil;
    u32 depthControl, stencilOps, stencilRefMask, compare0, compare1;
  } kCases[] = {
      // depth enable, write, "less"; stencil enable with function 3
      {"depth and stencil", &kLessWithStencil, false, 0x317, 0x251, 0xF00F42, 0, 0},
      {"and hierarchical stencil", &kLessWithStencil, true, 0x317, 0x251, 0xF00F42, 0x1033094, 0x16},
      {"a test that does not write", &kTestOnly, false, 0x32, 0, 0, 0, 0},
      {"no state of the caller's", nullptr, false, 0, 0, 0, 0, 0},
  };
  for (const auto& each : kCases) {
    SCOPED_TRACE(each.name);
    BlitOperation op = Library().NewOperation(Engine(), BlitKind::DrawVerticesWithDepth);
    op.targets = {&target.surface, 1};
    op.depthTarget = &depth.surface;
    op.destRects = {&whole, 1};
    op.depthStencil = each.state;
    depth.surface.flags.Set(BlitSurfaceFlag::HierStencil, each.hierStencil);
    depth.surface.clearMetadata.memory = each.hierStencil ? depth.buffer.Memory() : BlitMemory{};
    const Written written = DrawState(op, kExplicitVertices);
    EXPECT_EQ(written.Last(kDepthControl), each.depthControl);
    EXPECT_EQ(written.Last(kStencilOps), each.stencilOps);
    EXPECT_EQ(written.Last(kStencilRefMask), each.stencilRefMask);
    EXPECT_EQ(written.Last(kCompare0), each.compare0);
    EXPECT_EQ(written.Last(kCompare1), each.compare1);
  }
}

// The hierarchical stencil's two compares: a stencil clear leaves every tile equal to the cleared value, and the
// passes that test the stencil ask for the values that their test reads, where the target keeps hierarchical stencil.
TEST_P(BlitDrawStateTest, StencilPassesSetTheHierarchicalStencilCompares) {
  ModelledSurface target(Core(), Library(), R8G8B8A8Unorm, 16, 8, 1);
  ModelledSurface depth(Core(), Library(), D32Float, 16, 8, 2);
  const struct {
    const char* name;
    BlitKind kind;
    bool hierStencil;
    u32 compare0, compare1;
  } kCases[] = {
      // function 2 over all bits, enabled; then function 7
      {"a stencil clear", BlitKind::Fill, true, 0x10FF002, 0x7},
      {"a stencil clear without it", BlitKind::Fill, false, 0, 0},
      // function 2 over the value 0 and function 4 over the value 1, both over all bits and enabled
      {"a stencil test", BlitKind::Kind17, true, 0x10FF002, 0x10FF014},
      {"a stencil test without it", BlitKind::Kind17, false, 0x10FF002, 0x10FF014},
  };
  for (const auto& each : kCases) {
    SCOPED_TRACE(each.name);
    BlitOperation op = Library().NewOperation(Engine(), each.kind);
    op.targets = {&target.surface, 1};
    op.depthTarget = &depth.surface;
    op.destRects = {&whole, 1};
    if (each.kind == BlitKind::Fill) {
      op.flags |= BlitFlag::ClearStencil;
      op.clearMask = kStencilAspect;
      op.stencilClearValue = 0x5A;
    }
    depth.surface.flags.Set(BlitSurfaceFlag::HierStencil, each.hierStencil);
    depth.surface.clearMetadata.memory = each.hierStencil ? depth.buffer.Memory() : BlitMemory{};
    const Written written = DrawState(op);
    EXPECT_EQ(written.Last(kCompare0), each.compare0);
    EXPECT_EQ(written.Last(kCompare1), each.compare1);
  }
}

// A derived pass of a resolve sequence passes its stencil test where the first pass failed it; the first pass, where it
// succeeded. Neither reads its target as a source.
TEST_P(BlitDrawStateTest, ADerivedPassInvertsTheStencilTest) {
  ModelledSurface target(Core(), Library(), R8G8B8A8Unorm, 16, 8, 1);
  ModelledSurface depth(Core(), Library(), D32Float, 16, 8, 2);
  for (const bool derived : {false, true}) {
    BlitOperation op = Library().NewOperation(Engine(), BlitKind::Kind17);
    op.targets = {&target.surface, 1};
    op.depthTarget = &depth.surface;
    op.destRects = {&whole, 1};
    op.flags.Set(BlitFlag::DerivedPass, derived);
    const Written written = DrawState(op);
    constexpr BitField kFrontStencilFunction{8, 3};
    EXPECT_EQ(kFrontStencilFunction.Get(written.Last(kDepthControl)), derived ? 5u : 2u);
  }
}

// The passes that fit and rebuild colours test depth 0.5 (less, no write) under the stencil test, and take the
// geometry of their one sample table as pixel constants: the fit's moments, its fragments' offsets and its weights,
// which follow the offsets; the rebuild's sample offsets and coverage neighbours. Passes with a table for each linked
// GPU take none of it.
TEST_P(BlitDrawStateTest, TheReconstructionPassesTakeTheirSampleGeometryAsConstants) {
  ModelledSurface target(Core(), Library(), R8G8B8A8Unorm, 16, 8, 1);
  ModelledSurface depth(Core(), Library(), D32Float, 16, 8, 2);
  std::array<float, 4> moments{1, 2, 3, 4}, inverse{5, 6, 7, 8};
  std::array<float, 2 * kMaxFitSamples> offsets{};
  for (u32 i = 0; i < offsets.size(); ++i) offsets[i] = float(i) / 16;
  CoverageNeighbours neighbours{};
  for (u32 i = 0; i < neighbours.size(); ++i) neighbours[i] = 100 + i;
  const auto floats = [](std::span<const float> values) {
    std::vector<u32> words;
    for (float value : values) words.push_back(FloatBits(value));
    return words;
  };
  const auto vectors = [](const BlitConstantBlock& block, u32 first, u32 count) {
    return std::vector<u32>(block.vectors[first].begin(), block.vectors[first].begin() + 4 * count);
  };
  const std::vector<u32> kSteps = floats(std::array{0.5f, 3.0f, 0.0f, -1.0f});
  // A pass leaves its vectors to the next, which counts only those it writes: the passes that write fewer go first.
  for (const bool perGpu : {true, false}) {
    for (const u32 fragments : {2u, 4u, 16u}) {
      SCOPED_TRACE(::testing::Message() << "fragments " << fragments << (perGpu ? ", a table per GPU" : ""));
      BlitOperation fit = Library().NewOperation(Engine(), BlitKind::Kind18);
      fit.targets = {&target.surface, 1};
      fit.depthTarget = &depth.surface;
      fit.destRects = {&whole, 1};
      fit.resolveSamples = fragments;
      fit.drawOptions.Set(BlitDrawOption::PerGpuSampleTables, perGpu);
      fit.sampleFits[0] = {.inverseMoments = &inverse, .fragmentOffsets = &offsets};
      const Written written = DrawState(fit);
      // Depth enabled and tested for less, without writing; the stencil tested.
      EXPECT_EQ(written.Last(kDepthControl) & 0xFF, 0x13u);
      EXPECT_EQ(fit.depthClearValue, 0.5f);
      const BlitConstantBlock& pixel = Engine().draw.Constants(BlitConstantStage::Pixel);
      EXPECT_EQ(vectors(pixel, 0, 2), std::vector<u32>(8, 0u));  // no moments given
      EXPECT_EQ(vectors(pixel, 2, 1), perGpu ? std::vector<u32>(4, 0u) : floats(inverse));
      // One vector of offsets, whatever the count: the weights that follow it keep their places.
      EXPECT_EQ(vectors(pixel, 3, 1), perGpu ? std::vector<u32>(4, 0u) : floats(std::span(offsets).first(4)));
      if (fragments == 4) {
        EXPECT_EQ(vectors(pixel, 5, 1), kSteps);
        EXPECT_EQ(vectors(pixel, 6, 1), floats(std::array{4.0f, 0.027777778f, 0.25f, -10000.0f}));
      } else {
        EXPECT_EQ(vectors(pixel, 7, 1), floats(std::array{4.0f, 0.013888889f, 0.25f, -10000.0f}));
        EXPECT_EQ(vectors(pixel, 8, 1), kSteps);
      }
    }
    for (const u32 samples : {8u, 16u}) {
      SCOPED_TRACE(::testing::Message() << "samples " << samples << (perGpu ? ", a table per GPU" : ""));
      BlitOperation rebuild = Library().NewOperation(Engine(), BlitKind::Kind23);
      rebuild.targets = {&target.surface, 1};
      rebuild.depthTarget = &depth.surface;
      rebuild.destRects = {&whole, 1};
      rebuild.resolveSamples = samples;
      rebuild.drawOptions.Set(BlitDrawOption::PerGpuSampleTables, perGpu);
      rebuild.sampleFits[0] = {.moments = &moments, .sampleOffsets = &offsets, .neighbours = &neighbours};
      const Written written = DrawState(rebuild);
      EXPECT_EQ(written.Last(kDepthControl) & 0xFF, 0x13u);
      const BlitConstantBlock& pixel = Engine().draw.Constants(BlitConstantStage::Pixel);
      const u32 offsetVectors = samples == 16 ? 8 : 4;
      if (perGpu) {
        EXPECT_EQ(pixel.count, 0u);
        continue;
      }
      EXPECT_EQ(pixel.count, offsetVectors + 6);
      EXPECT_EQ(vectors(pixel, 0, offsetVectors), floats(std::span(offsets).first(4 * offsetVectors)));
      EXPECT_EQ(vectors(pixel, offsetVectors, 6), std::vector<u32>(neighbours.begin(), neighbours.end()));
    }
  }
}

// The level copy, the conversions from and into video and the encoding copy take their pixel constants from the
// operation: its words, its level, its source rectangle's texel centres and its colour matrix; without them, none.
// A copy that converts formats gets the rounding steps of its formats' widest channels and the weight of their alpha;
// without the conversion words that each format's function would make, it is refused before it writes any packet.
TEST_P(BlitDrawStateTest, AFormatConversionTakesItsRoundingStepsAndIsRefusedWithoutItsConversionWords) {
  ModelledSurface source(Core(), Library(), B8G8R8X8Unorm, 16, 8, 1), target(Core(), Library(), R16G16Unorm, 16, 8, 2);
  const float step8 = 0x1p-16f - 0x1p-40f, step16 = 0x1p-32f - 0x1p-56f;
  const struct {
    BlitFlag flag;
    u32 vector;
    float alpha;
  } kCases[] = {{BlitFlag::ConvertsSource, 4, 0.0f}, {BlitFlag::TargetAsSource, 5, 1.0f}};
  for (const auto& [flag, vector, alpha] : kCases) {
    SCOPED_TRACE(vector);
    BlitOperation op = Library().NewOperation(Engine(), BlitKind::Copy);
    op.sources = {&source.surface, 1};
    op.targets = {&target.surface, 1};
    op.destRects = {&whole, 1};
    op.flags |= flag;
    Engine().BeginGraphicsOperation(op);
    const Written written = Capture([&] { EXPECT_EQ(SetupDrawState(op, kRectanglesOnly), BlitResult::NotSupported); });
    EXPECT_TRUE(written.packets.empty());
    const BlitConstantBlock& pixel = Engine().draw.Constants(BlitConstantStage::Pixel);
    ASSERT_EQ(pixel.count, vector + 1);
    EXPECT_EQ(pixel.vectors[1], (BlitVector{FloatBits(step8), 0, 0, 0}));
    EXPECT_EQ(pixel.vectors[3], (BlitVector{FloatBits(step16), 0, 0, 0}));
    EXPECT_EQ(pixel.vectors[vector], (BlitVector{FloatBits(1), FloatBits(1), FloatBits(1), FloatBits(alpha)}));
  }
}

TEST_P(BlitDrawStateTest, ConversionsAndTheLevelCopyTakeTheirConstantsFromTheOperation) {
  ModelledSurface source(Core(), Library(), R8G8B8A8Unorm, 32, 16, 1),
      target(Core(), Library(), R8G8B8A8Unorm, 8, 8, 2);
  std::array<u32, 16> words{};
  for (u32 i = 0; i < words.size(); ++i) words[i] = 0x100 + i;
  const auto floats = [](std::initializer_list<float> values) {
    std::vector<u32> out;
    for (float value : values) out.push_back(FloatBits(value));
    return out;
  };
  const auto join = [](std::vector<u32> first, const std::vector<u32>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
  };
  const auto constantsOf = [&](BlitOperation& op) {
    DrawState(op);
    const BlitConstantBlock& pixel = Engine().draw.Constants(BlitConstantStage::Pixel);
    return std::vector<u32>(pixel.vectors[0].begin(), pixel.vectors[0].begin() + 4 * pixel.count);
  };
  const auto operation = [&](BlitKind kind) {
    BlitOperation op = Library().NewOperation(Engine(), kind);
    op.sources = {&source.surface, 1};
    op.targets = {&target.surface, 1};
    op.destRects = {&whole, 1};
    return op;
  };

  BlitOperation level = operation(BlitKind::Kind7);
  level.level = 3;
  level.constants = words.data();
  EXPECT_EQ(constantsOf(level), join({words.begin(), words.begin() + 8}, floats({3.0f / 15, 0, 0, 0})));

  BlitOperation packed = operation(BlitKind::ConvertPacked);
  BlitRect from{4, 2, 20, 10};
  packed.sourceRects = {&from, 1};
  EXPECT_TRUE(constantsOf(packed).empty());  // the target is no packed video format
  BlitSurface video = target.surface;
  video.format = BlitFormat::PackedYuyv;
  packed.targets = {&video, 1};
  // Then the element's order of Y0, U, Y1 and V, by channel, and what each channel adds.
  const std::vector<u32> placement =
      floats({0.25f / 8, 0, 0, 0, 4.5f / 32, 2.5f / 16, 0, 0, 19.5f / 32, 9.5f / 16, 0, 0});
  EXPECT_EQ(constantsOf(packed), join(placement, floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0})));
  // One pixel to the element: no quarter, Y in red, and an opaque alpha.
  video.format = BlitFormat::PackedVuya;
  EXPECT_EQ(constantsOf(packed), join(floats({0, 0, 0, 0, 4.5f / 32, 2.5f / 16, 0, 0, 19.5f / 32, 9.5f / 16, 0, 0}),
                                      floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1})));

  BlitOperation fromVideo = operation(BlitKind::CopyFromVideo);
  EXPECT_TRUE(constantsOf(fromVideo).empty());
  const YuvToRgb matrix{{1, 2, 3, 0}, {{{1, 0, 2, 0}, {0, 1, 0, 0}, {0.5f, 0.5f, 1, 0}}}};
  fromVideo.colorMatrix = &matrix;
  EXPECT_TRUE(constantsOf(fromVideo).empty());  // not asked to convert through it
  fromVideo.flags |= BlitFlag::ColorMatrix;
  EXPECT_EQ(constantsOf(fromVideo), floats({1, 0, 2, 7, 0, 1, 0, 2, 0.5f, 0.5f, 1, 4.5f}));

  BlitOperation encoding = operation(BlitKind::Kind25);
  EXPECT_TRUE(constantsOf(encoding).empty());
  encoding.constants = words.data();
  encoding.drawOptions |= BlitDrawOption::SrgbRead;
  EXPECT_EQ(constantsOf(encoding), join({words.begin(), words.end()}, floats({1, 0, 0, 0})));
}

// The program's export mask is narrowed to the channels the operation writes: a draw of vertices leaves alpha.
TEST_P(BlitDrawStateTest, TheShaderMaskKeepsTheOperationsChannels) {
  ModelledSurface target(Core(), Library(), R8G8B8A8Unorm, 16, 8, 1);
  BlitOperation op = Library().NewOperation(Engine(), BlitKind::DrawVertices);
  op.targets = {&target.surface, 1};
  op.destRects = {&whole, 1};
  BlitShaderRegistry& shaders = Library().Shaders();
  const BlitShader *pixel = nullptr, *vertex = nullptr;
  ASSERT_EQ(shaders.GetPixelShader(GetPixelShaderIndex(op), pixel), BlitResult::Ok);
  ASSERT_EQ(shaders.GetVertexShader(kExplicitVertices, vertex), BlitResult::Ok);
  ASSERT_EQ(pixel->ContextValue(pm4::ContextReg::ShaderMask), 0xFu);
  const Written written = Capture([&] {
    Engine().BeginGraphicsOperation(op);
    EXPECT_EQ(SetupDrawState(op, kExplicitVertices), BlitResult::Ok);
    EXPECT_EQ(BindPixelShader(*pixel, Engine(), *vertex), BlitResult::Ok);
  });
  EXPECT_EQ(written.Last(kShaderMask), 0x7u);
}

// Every vertex program is set up for two parameters and a position of four channels, whatever its code exports.
TEST_P(BlitDrawStateTest, AVertexProgramIsSetUpForTwoParametersAndAFullPosition) {
  for (const u32 kind : {kRectanglesOnly, kRectanglesWithSources, kOneRectangle, kExplicitVertices}) {
    const BlitShader* vertex = nullptr;
    ASSERT_EQ(Library().Shaders().GetVertexShader(kind, vertex), BlitResult::Ok);
    const Written written = Capture([&] { EXPECT_EQ(BindVertexShader(*vertex, Engine()), BlitResult::Ok); });
    EXPECT_EQ(written.Last(ToUnderlying(pm4::ContextReg::VertexOutputConfig)), 2u) << kind;
    EXPECT_EQ(written.Last(ToUnderlying(pm4::ContextReg::PositionExportFormats)), 4u) << kind;
  }
}

// Every program that reads data placed in the stream fails to bind where there is no room for it.
TEST_P(BlitDrawStateTest, ABindWithoutRoomForItsDataFails) {
  BlitShaderRegistry& shaders = Library().Shaders();
  const BlitShader* vertex = nullptr;
  ASSERT_EQ(shaders.GetVertexShader(kRectanglesWithSources, vertex), BlitResult::Ok);
  u32 checked = 0;
  for (const BlitShaderStage stage : {BlitShaderStage::Pixel, BlitShaderStage::Compute}) {
    for (u32 index = 0; index < kBlitPixelShaders; ++index) {
      if (!BlitShaderRegistry::ProgramOf(stage, index)) continue;
      const BlitShader* shader = nullptr;
      ASSERT_EQ(stage == BlitShaderStage::Pixel ? shaders.GetPixelShader(index, shader)
                                                : shaders.GetComputeShader(index, shader),
                BlitResult::Ok);
      const bool embeds = std::ranges::any_of(shader->Desc().userData, [](const BlitUserDataEntry& entry) {
        return IsOneOf(entry.kind, BlitUserData::ConstantBlock, BlitUserData::SourceTable, BlitUserData::StorageTable,
                       BlitUserData::SamplerTable);
      });
      if (!embeds) continue;
      SCOPED_TRACE(index);
      ++checked;
      Library().SetCommandWindow(std::span<u32>());
      const BlitResult result = stage == BlitShaderStage::Pixel ? BindPixelShader(*shader, Engine(), *vertex)
                                                                : BindComputeShader(*shader, Engine());
      Library().SetCommandWindow(std::nullopt);
      EXPECT_EQ(result, BlitResult::WindowTooSmall);
    }
  }
  EXPECT_GT(checked, 0u);
}

// A surface whose third metadata holds compressed state is decompressed in place by the colour hardware's own mode,
// asked for or found by the automatic mode. The draw is read back from the stream it went into.
TEST_P(BlitDrawStateTest, DecompressesASurfaceThroughItsThirdMetadata) {
  constexpr u32 kDecompressMode = 6;
  ModelledSurface target(Core(), Library(), R8G8B8A8Unorm, 16, 8, 3), metadata(Core(), Library(), R8Uint, 16, 8, 4);
  BlitSurface compressed = target.surface;
  compressed.thirdMetadata.memory = metadata.surface.memory;
  CmdStream& stream = Core().MainStream();
  const auto writePointer = [&] { return Library().Callbacks().commitDwords(stream, 0).data(); };
  for (const BlitDecompressMode mode : {BlitDecompressMode::Automatic, BlitDecompressMode::Decompress}) {
    SCOPED_TRACE(ToUnderlying(mode));
    const u32* begin = writePointer();
    ASSERT_EQ(Library().DecompressSurface(Engine(),
                                          {.flags = BlitDecompressFlag::InPlace, .mode = mode, .surface = compressed}),
              BlitResult::Ok);
    const u32* end = writePointer();
    ASSERT_GT(end, begin);
    std::vector<u32> words(begin, end);
    const std::vector<Packet> packets = DecodePackets(words);
    const auto state = std::ranges::find_if(packets, [](const Packet& packet) {
      return packet.opcode == kSetContextReg && packet.body.size() == 4 && packet.body[0] == kDepthControl;
    });
    ASSERT_NE(state, packets.end());
    EXPECT_EQ(state->body[3] >> 4 & 7, kDecompressMode);
  }
}

// The depth block's copy reads the surface and writes the depth target it is given: the second surface, or the
// surface itself in place. The copy bits follow the plane mask, and no colour target is bound.
TEST_P(BlitDrawStateTest, CopiesDepthIntoTheDepthTargetItNames) {
  constexpr u32 kDepthCopy = 1 << 2, kStencilCopy = 1 << 3, kColorInvalid = 0;
  ModelledSurface from(Core(), Library(), D32Float, 16, 8, 3), to(Core(), Library(), D32Float, 16, 8, 4);
  for (ModelledSurface* side : {&from, &to}) {
    ASSERT_TRUE(Library().Tiling().HasEntry(
        Library().Tiling().AssignTileIndex(side->surface, BlitTileMode::Thin1D, MicroTileClass::Thin, true)));
  }
  for (const bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace);
    const BlitDecompressRequest request{.flags = inPlace ? BlitDecompressFlag::InPlace : Flags<BlitDecompressFlag>(),
                                        .mode = BlitDecompressMode::CopyDepth,
                                        .surface = from.surface,
                                        .second = to.surface,
                                        .planeMask = kDepthAspect};
    std::map<u32, u32> last =
        LastWrittenToStream([&] { ASSERT_EQ(Library().DecompressSurface(Engine(), request), BlitResult::Ok); });
    const BlitSurface& target = inPlace ? from.surface : to.surface;
    const u32 base = u32(target.memory.address >> 8) | target.tileBits;
    ASSERT_TRUE(last.contains(ToUnderlying(pm4::ContextReg::DepthWriteBase)));
    EXPECT_EQ(last[ToUnderlying(pm4::ContextReg::DepthWriteBase)], base);
    EXPECT_NE(last[ToUnderlying(pm4::ContextReg::DepthInfo)], 0u);
    const u32 render = last[ToUnderlying(pm4::ContextReg::DepthRenderControl)];
    EXPECT_EQ(render & (kDepthCopy | kStencilCopy), kDepthCopy);
    const u32 colorInfo = ToUnderlying(pm4::ColorTargetReg(0, pm4::ColorField::Info));
    if (last.contains(colorInfo)) {
      EXPECT_EQ(last[colorInfo] >> 2 & 31, kColorInvalid);
    }
  }
  EXPECT_TRUE(from.buffer.Matches());

  // A multisampled copy is shaded for each sample, unless the request asks for each pixel once.
  constexpr u32 kPerSampleShading = 1 << 16;
  for (ModelledSurface* side : {&from, &to}) side->surface.sampleCount = 4;
  for (const bool once : {false, true}) {
    SCOPED_TRACE(once);
    BlitDecompressRequest request{.mode = BlitDecompressMode::CopyDepth,
                                  .surface = from.surface,
                                  .second = to.surface,
                                  .planeMask = kDepthAspect};
    request.flags.Set(BlitDecompressFlag::SamplesOnce, once);
    std::map<u32, u32> last =
        LastWrittenToStream([&] { ASSERT_EQ(Library().DecompressSurface(Engine(), request), BlitResult::Ok); });
    EXPECT_EQ(last[kScanControl1] & kPerSampleShading, once ? 0u : kPerSampleShading);
  }
}

// A turned clear keeps its one rectangle and draws it through its clip rectangles, which turn with it only when the
// request gives them unturned.
TEST_P(BlitDrawStateTest, ATurnedClearDrawsThroughItsClipRectangles) {
  constexpr u32 kInsideEitherOfTwo = 0xEEEE;
  constexpr i32 kSize = 16;
  ModelledSurface target(Core(), Library(), R8G8B8A8Unorm, kSize, kSize, 5);
  const BlitRect rect{0, 0, kSize, 8};
  const std::array<BlitRect, 2> clips{{{0, 0, 4, 4}, {8, 2, 12, 6}}};
  for (const bool turned : {false, true}) {
    SCOPED_TRACE(turned);
    BlitClearRequest request{.flags = BlitClearFlag::Color,
                             .rects = {&rect, 1},
                             .colorTarget = target.surface,
                             .color = {1, 0, 0, 1},
                             .clipRects = clips,
                             .rotation = 1};
    request.flags.Set(BlitClearFlag::RotatesClipRects, turned);
    std::map<u32, u32> last =
        LastWrittenToStream([&] { ASSERT_EQ(Library().Clear(Engine(), request), BlitResult::Ok); });
    EXPECT_EQ(last[ToUnderlying(pm4::ContextReg::ClipRectRule)], kInsideEitherOfTwo);
    for (u32 i = 0; i < clips.size(); ++i) {
      const BlitRect& c = clips[i];
      // A quarter turn within the target.
      const BlitRect expected = turned ? BlitRect{kSize - c.y1, c.x0, kSize - c.y0, c.x1} : c;
      const u32 first = ToUnderlying(pm4::ContextReg::ClipRects) + 2 * i;
      EXPECT_EQ(last[first], u32(expected.x0) | u32(expected.y0) << 16);
      EXPECT_EQ(last[first + 1], u32(expected.x1) | u32(expected.y1) << 16);
    }
  }
}

// The rows that turn a rectangle are the turn's only where the clip rectangles turn with it, and a copy tells its
// vertices whether the destination's corners turn.
TEST_P(BlitDrawStateTest, TurnedRectanglesTakeTheirRowsOnlyWithTheirClipRectangles) {
  ModelledSurface target(Core(), Library(), R8G8B8A8Unorm, 16, 8, 1);
  const auto floatWords = [](std::array<float, 4> values) {
    BlitVector words;
    for (u32 i = 0; i < 4; ++i) words[i] = FloatBits(values[i]);
    return words;
  };
  const BlitVector identity = floatWords({1, 0, 0, 0}), turned = floatWords({0, 0, 0, -1});
  for (const u32 vertexKind : {kRectanglesOnly, kRectanglesWithSources}) {
    const u32 firstRow = vertexKind == kRectanglesOnly ? 4 : 9;
    for (const bool clipsTurn : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "kind " << vertexKind << (clipsTurn ? ", clip rectangles turn" : ""));
      BlitOperation op = Fill(target);
      op.rotation = 1;
      op.flags |= BlitFlag::Rotated;
      op.flags.Set(BlitFlag::RotatesClipRects, clipsTurn);
      DrawState(op, vertexKind);
      const BlitConstantBlock& vertex = Engine().draw.Constants(BlitConstantStage::Vertex);
      EXPECT_EQ(vertex.vectors[firstRow], clipsTurn ? turned : identity);
      if (vertexKind == kRectanglesWithSources) {
        EXPECT_EQ(vertex.vectors[5], floatWords({1, 0, 0, 0}));
        op.flags |= BlitFlag::RotatedSource;
        DrawState(op, vertexKind);
        EXPECT_EQ(vertex.vectors[5], floatWords({1, 1, 0, 0}));
      }
    }
  }
}

// The multi-plane conversion places its source's corners, turned where it asks, and gives its pixel programs the
// placement of its planes, their words by the plane count, and its colour conversion.
TEST_P(BlitDrawStateTest, TheMultiPlaneConversionTakesItsCornersPlanesAndConversionAsConstants) {
  ModelledSurface source(Core(), Library(), R8G8B8A8Unorm, 32, 16, 1),
      target(Core(), Library(), R8G8B8A8Unorm, 16, 8, 2);
  using Floats = std::array<float, 4>;
  const auto floatWords = [](Floats values) {
    BlitVector words;
    for (u32 i = 0; i < 4; ++i) words[i] = FloatBits(values[i]);
    return words;
  };
  std::array<u32, 31> block{};
  for (u32 i = 0; i < block.size(); ++i) block[i] = 0x100 + i;
  BlitPlaneConversion planes{.block = block,
                             .planeRects = {{{0.25f, 0.5f, 0.75f, 1, 64, 32}, {0, 0.125f, 1, 0.375f, 64, 32}}},
                             .corners = {0.125f, 0.25f, 0.75f, 0.5f},
                             .size = {8, 4},
                             .normalized = true,
                             .offsetsBySize = true,
                             .turnsCorners = true};
  for (u32 i = 0; i < 12; ++i) planes.colorMatrix[i] = float(i + 1);
  const auto draw = [&](u32 count, u32 value) {
    block[0] = count;
    block[1] = value;
    BlitOperation op = Library().NewOperation(Engine(), BlitKind::Present);
    op.sources = {&source.surface, 1};
    op.targets = {&target.surface, 1};
    op.destRects = {&whole, 1};
    op.rotation = 1;
    op.planes = &planes;
    // What the draw leaves shows as zero, not as the draw before it wrote it.
    Engine().draw.Constants(BlitConstantStage::Pixel).vectors = {};
    DrawState(op, kMultiPlaneRectangles);
  };
  const BlitConstantBlock& vertex = Engine().draw.Constants(BlitConstantStage::Vertex);
  const BlitConstantBlock& pixel = Engine().draw.Constants(BlitConstantStage::Pixel);

  draw(3, 0);
  EXPECT_EQ(vertex.count, 10u);
  EXPECT_EQ(vertex.vectors[3], floatWords({0, -1, 1, 0}));
  EXPECT_EQ(vertex.vectors[4], floatWords({1.0f / 32, 1.0f / 16, 0, 0}));
  EXPECT_EQ(vertex.vectors[5], floatWords({1.0f / 16, 1.0f / 8, 0, 0}));
  // Pair i goes to corner i - 1.
  EXPECT_EQ(vertex.vectors[6], floatWords({0.75f, 0.25f, 0, 0}));
  EXPECT_EQ(vertex.vectors[7], floatWords({0.75f, 0.5f, 0, 0}));
  EXPECT_EQ(vertex.vectors[8], floatWords({0.125f, 0.5f, 0, 0}));
  EXPECT_EQ(vertex.vectors[9], floatWords({0.125f, 0.25f, 0, 0}));
  // Turned a quarter, the first plane is placed down its rectangle; the second, whose corners turn, across its own.
  EXPECT_EQ(pixel.vectors[0], floatWords({1, 0.5f, 0, 0.5f}));
  EXPECT_EQ(pixel.vectors[1], floatWords({1, 0.5f, 0, 0.25f}));
  EXPECT_EQ(pixel.vectors[2], floatWords({0.5f, 1, 0, 0}));
  EXPECT_EQ(pixel.vectors[3], floatWords({0.5f, 1, 0.5f, 0}));
  EXPECT_EQ(pixel.vectors[4], (BlitVector{0, 1, 1, 0}));
  for (u32 k = 0; k < 3; ++k) {
    EXPECT_EQ(pixel.vectors[5 + k],
              floatWords({float(4 * k + 1), float(4 * k + 2), float(4 * k + 3), float(4 * k + 4)}));
  }
  for (u32 v = 8; v < 14; ++v) {
    const u32 first = 0x100 + 7 + 4 * (v - 8);
    EXPECT_EQ(pixel.vectors[v], (BlitVector{first, first + 1, first + 2, first + 3}));
  }
  EXPECT_EQ(pixel.vectors[14], (BlitVector{0x103, 0x104, 0x105, 0x106}));
  EXPECT_EQ(pixel.vectors[15], floatWords({-1.0f / 8, -1.0f / 4, 0, 0}));
  EXPECT_EQ(Engine().draw.pixelSamplers.samplers[2][0] & 0x1FF, 0x1B6u);
  EXPECT_EQ(Engine().draw.pixelSamplers.samplers[3][0] & 0x1FF, 0x1B6u);

  // Two planes: their words apart, the placements halved; one plane: its words in the middle, and no placement.
  draw(2, 0);
  EXPECT_EQ(pixel.vectors[8], (BlitVector{0x107, 0x108, 0x109, 0x10A}));
  EXPECT_EQ(pixel.vectors[10], (BlitVector{}));
  EXPECT_EQ(pixel.vectors[12], (BlitVector{0x10F, 0x110, 0x111, 0x112}));
  EXPECT_EQ(pixel.vectors[0], floatWords({1, 0.5f, 0, 0.25f}));
  EXPECT_EQ(pixel.vectors[4], (BlitVector{0, 1, 0, 0}));
  draw(1, 0);
  EXPECT_EQ(pixel.vectors[10], (BlitVector{0x107, 0x108, 0x109, 0x10A}));
  EXPECT_EQ(pixel.vectors[0], (BlitVector{}));
  EXPECT_EQ(pixel.vectors[4], (BlitVector{0, 0, 1, 0}));

  // A value in word 1 keeps the planes' words out; the first placement alone leaves the second and the offsets; plane
  // rectangles in texels are placed by a texel to either side.
  planes.firstTransformOnly = true;
  planes.normalized = false;
  draw(3, 5);
  EXPECT_EQ(pixel.vectors[8], (BlitVector{}));
  EXPECT_EQ(pixel.vectors[4], (BlitVector{5, 1, 1, 1}));
  EXPECT_EQ(pixel.vectors[0], floatWords({1, 1, 0, 1.0f / 32}));
  EXPECT_EQ(pixel.vectors[2], (BlitVector{}));
  EXPECT_EQ(pixel.vectors[15], (BlitVector{}));
}

// A clear or a copy leaves out the synchronisation that its caller takes on, and takes the masked raster
// configuration when asked to, with a depth target too.
TEST_P(BlitDrawStateTest, AClearLeavesToItsCallerWhatTheRequestSays) {
  ModelledSurface depth(Core(), Library(), D32Float, 16, 8, 2);
  ASSERT_TRUE(Library().Tiling().HasEntry(
      Library().Tiling().AssignTileIndex(depth.surface, BlitTileMode::Thin1D, MicroTileClass::Thin, true)));
  CmdStream& stream = Core().MainStream();
  // A library that synchronises its operations itself, where the client's leaves that to the client.
  constexpr std::array<u32, 2> raster{0x0100020A, 0x5};
  ASSERT_NE(MaskedRasterConfig(raster[0]), raster[0]);
  MakeOwnLibrary({}, Library().Callbacks(), raster);
  ASSERT_NE(ownEngine, nullptr);
  ASSERT_FALSE(own->Has(BlitOption::TrackStates));
  u64 dwords = 0;
  const auto clear = [&](Flags<BlitClearFlag> flags) {
    BlitClearRequest request{.flags = BlitClearFlag::Depth | flags, .depthTarget = depth.surface, .depth = 0.5f};
    const auto writePointer = [&] { return Library().Callbacks().commitDwords(stream, 0).data(); };
    const u32* begin = writePointer();
    std::map<u32, u32> last = LastWrittenToStream([&] { ASSERT_EQ(own->Clear(*ownEngine, request), BlitResult::Ok); });
    dwords = u64(writePointer() - begin);
    return last;
  };
  EXPECT_EQ(clear({})[kRasterConfig], raster[0]);
  const u64 plain = dwords;
  std::map<u32, u32> overridden = clear(BlitClearFlag::RasterOverride);
  EXPECT_EQ(overridden[kRasterConfig], MaskedRasterConfig(raster[0]));
  EXPECT_EQ(overridden[kScanControl1] & 1u << 3, 0u);

  clear(BlitClearFlag::SkipsStartSync);
  const u64 noStart = dwords;
  clear(BlitClearFlag::SkipsEndSync);
  const u64 noEnd = dwords;
  clear(BlitClearFlag::SkipsStartSync | BlitClearFlag::SkipsEndSync);
  EXPECT_LT(noStart, plain);
  EXPECT_LT(noEnd, plain);
  EXPECT_EQ(dwords, noStart + noEnd - plain);

  // A copy into the depth target, which draws as a depth target too.
  ModelledSurface source(Core(), Library(), R32Float, 16, 8, 3);
  const auto copy = [&](Flags<BlitCopyFlag> flags) {
    BlitCopyRequest request{.flags = flags, .source = source.surface, .destination = depth.surface};
    const auto writePointer = [&] { return Library().Callbacks().commitDwords(stream, 0).data(); };
    const u32* begin = writePointer();
    std::map<u32, u32> last =
        LastWrittenToStream([&] { ASSERT_EQ(own->CopyImage(*ownEngine, request), BlitResult::Ok); });
    dwords = u64(writePointer() - begin);
    return last;
  };
  EXPECT_EQ(copy({})[kRasterConfig], raster[0]);
  const u64 plainCopy = dwords;
  EXPECT_EQ(copy(BlitCopyFlag::RasterOverride)[kRasterConfig], MaskedRasterConfig(raster[0]));
  copy(BlitCopyFlag::SkipsStartSync);
  EXPECT_EQ(dwords, plainCopy - (plain - noStart));
  copy(BlitCopyFlag::SkipsEndSync);
  EXPECT_EQ(dwords, plainCopy - (plain - noEnd));

  // A copy between planar video surfaces, plane by plane, synchronises once before and once after its planes.
  constexpr u32 kWidth = 64, kHeight = 16;
  ModelledSurface from(Core(), Library(), R8Unorm, kWidth, kHeight * 3 / 2, 5),
      to(Core(), Library(), R8Unorm, kWidth, kHeight * 3 / 2, 6);
  for (ModelledSurface* video : {&from, &to}) {
    video->surface.format = ThreePlanes;
    video->surface.height = video->surface.alignedHeight = kHeight;
  }
  const BlitRect part{0, 0, kWidth / 2, kHeight};
  const auto copyPlanes = [&](Flags<BlitCopyFlag> flags) {
    BlitCopyRequest request{.flags = flags,
                            .source = from.surface,
                            .destination = to.surface,
                            .sourceRects = {&part, 1},
                            .destRects = {&part, 1}};
    const auto writePointer = [&] { return Library().Callbacks().commitDwords(stream, 0).data(); };
    const u32* begin = writePointer();
    ASSERT_EQ(own->CopyImage(*ownEngine, request), BlitResult::Ok);
    dwords = u64(writePointer() - begin);
  };
  copyPlanes({});
  const u64 plainPlanes = dwords;
  copyPlanes(BlitCopyFlag::SkipsStartSync);
  EXPECT_EQ(dwords, plainPlanes - (plain - noStart));
  copyPlanes(BlitCopyFlag::SkipsEndSync);
  EXPECT_EQ(dwords, plainPlanes - (plain - noEnd));
}

// Ten copies of a program serve one target's export format: a clear of two targets is refused and writes nothing.
TEST_P(BlitDrawStateTest, AProgramOfOneOutputDrawsToOneTarget) {
  ModelledSurface first(Core(), Library(), R8G8B8A8Unorm, 16, 8, 1), second(Core(), Library(), R8G8B8A8Unorm, 16, 8, 2);
  std::array<BlitSurface, 2> targets{first.surface, second.surface};
  BlitOperation op = Fill(first);
  op.clearColor = {1, 0, 0, 1};
  op.targets = targets;
  EXPECT_EQ(Library().Execute(op), BlitResult::NotSupported);
  EXPECT_TRUE(first.buffer.Matches());
  EXPECT_TRUE(second.buffer.Matches());

  op.targets = {&first.surface, 1};
  ASSERT_EQ(Library().Execute(op), BlitResult::Ok);
  first.Pack(whole, op.clearColor);
  EXPECT_TRUE(first.buffer.Matches());
}

// The newest chips' samplers read a source with the metadata that holds its compressed state: the third, or the first
// of a depth surface or a fragment mask. Older chips keep none.
TEST_P(BlitDrawStateTest, SourcesAreReadWithTheMetadataOfTheirCompressedState) {
  ModelledSurface source(Core(), Library(), R8G8B8A8Unorm, 16, 8, 1);
  ModelledBuffer metadata(Core(), 4096, 2);
  const BlitMetadata compressed{.flags = BlitMetadataFlag::Compressed, .memory = metadata.Memory()};
  const struct {
    const char* name;
    BlitFormat format;
    bool third, first;
  } kCases[] = {
      {"third metadata", R8G8B8A8Unorm, true, false},
      {"first metadata of depth", D32Float, false, true},
      {"first metadata of colour", R8G8B8A8Unorm, false, true},
  };
  const bool newest = Library().Chip().isNewest;
  for (const auto& each : kCases) {
    SCOPED_TRACE(each.name);
    BlitSurface surface = source.surface;
    surface.format = each.format;
    if (each.third) surface.thirdMetadata = compressed;
    if (each.first) surface.clearMetadata = compressed;
    BlitDescriptorTable table;
    BindComputeSource(table, Library(), surface, {}, 0);
    const bool expected = newest && (each.third || each.format == D32Float);
    EXPECT_EQ(table.slots[0].metadata, expected ? metadata.allocation.get() : nullptr);
    EXPECT_EQ(table.slots[0].words[7], expected ? u32(metadata.Memory().address >> 8) : 0u);
    EXPECT_EQ(table.slots[0].words[6] >> 21 & 1, expected ? 1u : 0u);
  }
}

// A target's fragment mask is laid out by its own entry of the tile-mode table and, on the chips that read it apart,
// its own pitch; on the newest chips the third metadata is named in the info word and its address follows the clear
// values.
TEST_P(BlitDrawStateTest, ColorTargetsNameTheirFragmentMaskEntryAndCompressionMetadata) {
  constexpr u32 kColorBase = 0x318, kPitch = kColorBase + 1, kInfo = kColorBase + 4, kAttributes = kColorBase + 5,
                kMetadataBase = 0x31F;
  ModelledSurface target(Core(), Library(), R8G8B8A8Unorm, 16, 8, 1);
  ModelledBuffer mask(Core(), 4096, 2), compression(Core(), 4096, 3);
  target.surface.tileIndex = 2;
  target.surface.compressionMetadata.memory = mask.Memory();
  target.surface.fragmentMaskTileIndex = 5;
  target.surface.fragmentMaskPitch = 128;
  target.surface.thirdMetadata.memory = compression.Memory();
  // The fragment mask and the compression metadata are addressed with their swizzles; the clear mask only where the
  // samplers read it.
  ModelledBuffer clearMask(Core(), 4096, 4);
  target.surface.clearMetadata.memory = clearMask.Memory();
  target.surface.compressionMetadata.addressBits = 0x3;
  target.surface.thirdMetadata.addressBits = 0x5;
  target.surface.clearMetadata.addressBits = 0x6;
  const bool newest = Library().Chip().isNewest;
  for (const bool readBySamplers : {false, true}) {
    SCOPED_TRACE(readBySamplers);
    target.surface.clearMetadata.flags.Set(BlitMetadataFlag::Compressed, readBySamplers);
    BlitOperation op = Fill(target);
    const BlitShader* pixel = nullptr;
    ASSERT_EQ(Library().Shaders().GetPixelShader(GetPixelShaderIndex(op), pixel), BlitResult::Ok);
    const Written written = Capture([&] { ProgramColorTargets(op, *pixel); });
    EXPECT_EQ(written.Last(kAttributes) >> 5 & 31, 5u);
    EXPECT_EQ(written.Last(kAttributes) & 31, 2u);
    EXPECT_EQ(written.Last(kInfo) >> 28 & 1, newest ? 1u : 0u);
    const std::vector<u32> metadata = written.Block(kMetadataBase);
    ASSERT_EQ(metadata.size(), newest ? 7u : 6u);
    EXPECT_EQ(metadata[0], u32(clearMask.Memory().address >> 8) | (newest && readBySamplers ? 0x6u : 0u));
    EXPECT_EQ(metadata[2], u32(mask.Memory().address >> 8) | 0x3);
    EXPECT_EQ(metadata.back(), newest ? u32(compression.Memory().address >> 8) | 0x5 : 0u);
  }
  const auto pitchWord = [&] {
    BlitOperation op = Fill(target);
    const BlitShader* pixel = nullptr;
    EXPECT_EQ(Library().Shaders().GetPixelShader(GetPixelShaderIndex(op), pixel), BlitResult::Ok);
    return Capture([&] { ProgramColorTargets(op, *pixel); }).Last(kPitch);
  };
  const bool later = Library().Chip().isLater;
  const u32 lastTile = target.surface.pitch / 8 - 1;
  EXPECT_EQ(pitchWord(), lastTile | (later ? (128u / 8 - 1) << 20 : 0u));
  // Without a fragment mask the field repeats the target's own pitch.
  target.surface.compressionMetadata = {};
  EXPECT_EQ(pitchWord(), lastTile | (later ? lastTile << 20 : 0u));
}

// On the newest chips a target with compression metadata is given its control word: the surface's own, or, where the
// device builds it, the block size code of its elements and fragments.
TEST_P(BlitDrawStateTest, ACompressedTargetTakesItsCompressionControl) {
  constexpr u32 kControl = 0x318 + 6;
  if (!Library().Chip().isNewest) GTEST_SKIP() << "only the newest chips have compression metadata";
  MakeOwnLibrary(BlitOption::BuildsCompressionControl, Library().Callbacks());
  ASSERT_NE(ownEngine, nullptr);
  ModelledBuffer compression(Core(), 4096, 3);
  const struct {
    BlitDevice* library;
    BlitFormat format;
    u32 samples;
    bool compressed;
    u32 control;
  } kCases[] = {
      {&Library(), R8G8B8A8Unorm, 1, false, 0x1234},
      {own, R8G8B8A8Unorm, 1, false, 0x48},
      {own, R8G8B8A8Unorm, 1, true, 0x208},
      {own, R8G8B8A8Unorm, 4, false, 0x48},
      {own, R16Float, 4, false, 0x24},
      {own, R8Unorm, 4, true, 0x200},
  };
  for (const auto& each : kCases) {
    SCOPED_TRACE(testing::Message() << ToUnderlying(each.format) << " " << each.samples << " " << each.compressed);
    ModelledSurface target(Core(), *each.library, each.format, 16, 8, 1);
    target.surface.sampleCount = each.samples;
    target.surface.thirdMetadata.memory = compression.Memory();
    target.surface.thirdMetadata.flags.Set(BlitMetadataFlag::Compressed, each.compressed);
    target.surface.compressionControl = 0x1234;
    BlitOperation op = Fill(target, each.samples, each.library == own ? ownEngine : nullptr);
    const BlitShader* pixel = nullptr;
    ASSERT_EQ(each.library->Shaders().GetPixelShader(GetPixelShaderIndex(op), pixel), BlitResult::Ok);
    const Written written = Capture(*each.library, [&] { ProgramColorTargets(op, *pixel); });
    EXPECT_EQ(written.Last(kControl), each.control);
  }
}

}  // namespace
}  // namespace qor::test
