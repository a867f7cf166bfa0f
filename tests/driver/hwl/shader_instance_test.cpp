// Shader objects of the hardware layer: their instances, compiled now or on the compile workers, and the cache that
// holds them.
#include <atomic>
#include <bit>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

#include "common/dxbc/container.h"
#include "common/register_fields.h"
#include "common/registers.h"
#include "driver/device/state_objects.h"
#include "driver/hwl/shader/hwl_compiler_pool.h"
#include "driver/hwl/shader/hwl_shaders.h"
#include "driver/hwl/state/hwl_states.h"
#include "driver/hwl/state/register_shadow.h"
#include "driver/services/settings/settings_block.h"
#include "driver/services/system/processors.h"
#include "driver/shader/translator_b/translator.h"
#include "tests/driver/hwl/hwl_fixture.h"
#include "tests/driver/hwl/shader_programs.h"
#include "tests/support/dxbc_builder.h"
#include "tests/support/meeting_threads.h"
#include "tests/support/test_files.h"

namespace qor::test {
namespace {

using namespace std::chrono_literals;

class ShaderInstanceTest : public HwlTest {
 public:
  void SetUp() override {
    Settings().compileLayeredShaders = true;
    ASSERT_EQ(CreateDevice(), HResult::Ok);
  }

  Owned<ShaderObject> Create(StageCode stage, std::span<const u32> il) {
    return CreateShaderObject(Core(), stage, {.il = il});
  }
  Owned<ShaderObject> CreateFromFile(StageCode stage, const std::string& file) {
    std::ifstream stream(TestFile(file), std::ios::binary);
    const std::vector<u8> bytes{std::istreambuf_iterator<char>(stream), {}};
    const std::optional<dxbc::Container> container = dxbc::ParseContainer(bytes);
    return container ? CreateShaderObject(Core(), stage, {.dxbc = container->program}) : nullptr;
  }
  HwlStateObjectCache& Cache() { return Hwl().Pipelines().Cache(); }
};

TEST_P(ShaderInstanceTest, AVertexShaderCompilesItsVertexStageInstanceWhenCreated) {
  const std::vector<u32> il = VertexShaderIl({{4, 0}, {2, 1}});
  Owned<ShaderObject> shader = Create(StageCode::Vertex, il);
  ASSERT_TRUE(shader);
  auto* instance = static_cast<VertexInstance*>(Cache().Lookup({.shader = shader.get()}));
  ASSERT_TRUE(instance);
  EXPECT_TRUE(instance->IsReady());
  EXPECT_NE(instance->Code(), nullptr);
  EXPECT_EQ(instance->Vertex().inputs.count, 2u);
  EXPECT_TRUE(instance->FetchSubroutineRegister());
  EXPECT_TRUE(instance->VertexBufferTableRegister());
  // The same key finds the same instance, through the shortcut and through the table.
  EXPECT_EQ(Cache().Lookup({.shader = shader.get()}), instance);
  EXPECT_EQ(Cache().FindOrCreate({.shader = shader.get()}, false), instance);
}

// The program word goes to the register of the stage that the variant runs in; a key of no known variant writes none.
TEST_P(ShaderInstanceTest, AVertexInstanceWritesItsProgramWordToItsVariantsStage) {
  const std::vector<u32> il = VertexShaderIl({{4, 0}});
  Owned<ShaderObject> shader = Create(StageCode::Vertex, il);
  ASSERT_TRUE(shader);
  const struct {
    u32 variant;
    std::optional<u32> reg;
  } cases[] = {{0, 0x2C4A}, {1, 0x2CCA}, {2, 0x2D4A}, {3, std::nullopt}};
  for (const auto& c : cases) {
    auto* instance =
        static_cast<VertexInstance*>(Cache().FindOrCreate({.shader = shader.get(), .variant = c.variant}, false));
    ASSERT_TRUE(instance) << c.variant;
    Submit();
    instance->WriteProgramWord(nullptr);
    const DecodedBuffer written = Submit();
    for (const u32 reg : {0x2C4Au, 0x2CCAu, 0x2D4Au}) {
      EXPECT_EQ(written.registers.contains(reg), reg == c.reg) << "variant " << c.variant << ", register " << reg;
    }
    if (c.reg) {
      EXPECT_EQ(written.registers.at(*c.reg), instance->ComputeProgramWord(nullptr));
    }
  }
}

// A bind takes room for what it writes, the high half of the program address where the chip has one; the geometry
// stage's reset keeps room for more than its one register.
TEST_P(ShaderInstanceTest, TheVertexStageBindAndTheGeometryResetReserveTheirRoom) {
  const std::vector<u32> il = VertexShaderIl({{4, 0}});
  const Owned<ShaderObject> shader = Create(StageCode::Vertex, il);
  ASSERT_TRUE(shader);
  auto* instance = static_cast<VertexInstance*>(Cache().FindOrCreate({.shader = shader.get()}, false));
  ASSERT_TRUE(instance);
  HwlCmdBuffer& stream = Hwl().Commands();
  // A buffer's first reservation writes its preambles.
  const auto freshBuffer = [&] {
    Submit();
    stream.Reserve(0);
  };
  const auto leaveFree = [&](u32 dwords) {
    freshBuffer();
    const std::span<u32> space = stream.GetSpace(stream.FreeDwords() - dwords);
    stream.WritePadding(space);
    stream.Advance(u32(space.size()));
    ASSERT_EQ(stream.FreeDwords(), dwords);
  };
  freshBuffer();
  const u32 before = stream.FreeDwords();
  instance->Bind();
  const u32 written = before - stream.FreeDwords();
  leaveFree(written);
  instance->Bind();
  EXPECT_EQ(stream.FreeDwords(), 0u) << "a bind of " << written << " dwords that fits flushed";

  constexpr u32 kResetRoom = 15;
  leaveFree(kResetRoom - 1);
  GeometryInstance::ResetGeometryMode(Hwl());
  EXPECT_EQ(stream.FreeDwords(), before - pm4::SetRegsDwords(1));
}

// The geometry and pixel binds write each of their registers with a packet of its own, the geometry stage's four
// vertex sizes and the pixel stage's two program words among them.
TEST_P(ShaderInstanceTest, TheGeometryAndPixelBindsWriteOneRegisterAPacket) {
  constexpr u32 kSetContextReg = 0x69, kSetShReg = 0x76;
  const Owned<ShaderObject> geometry = CreateFromFile(StageCode::Geometry, "driver/hwl/shaders/viewport_index.gs.dxbc");
  const std::vector<u32> il = PixelShaderIl();
  const Owned<ShaderObject> pixel = Create(StageCode::Pixel, il);
  ASSERT_TRUE(geometry && pixel);
  auto* geometryInstance = static_cast<GeometryInstance*>(Cache().FindOrCreate({.shader = geometry.get()}, false));
  PixelInstance* pixelInstance = static_cast<HwlPixelShader&>(*pixel).GetDefaultInstance();
  ASSERT_TRUE(geometryInstance && pixelInstance);
  const struct {
    ShaderInstance* instance;
    u32 opcode;
    std::vector<u32> offsets;
  } cases[] = {
      {geometryInstance, kSetContextReg, {0x2D7, 0x2D8, 0x2D9, 0x2DA}},
      {pixelInstance, kSetShReg, {0x0A, 0x0B}},
  };
  for (const auto& c : cases) {
    Submit();
    c.instance->Bind();
    const DecodedBuffer bound = Submit();
    for (const u32 offset : c.offsets) {
      const auto writes = [&](const Packet& packet) {
        return packet.opcode == c.opcode && !packet.body.empty() && packet.body[0] == offset;
      };
      const auto packet = std::ranges::find_if(bound.packets, writes);
      ASSERT_NE(packet, bound.packets.end()) << std::hex << offset;
      EXPECT_EQ(packet->body.size(), 2u) << "register offset " << std::hex << offset << " shares its packet";
    }
  }
}

// A copy program that writes its parameters to memory finds where in v1, which the vertex stage then has to load.
TEST_P(ShaderInstanceTest, ACopyProgramThatWritesItsParametersToMemoryHasItsSecondInputLoaded) {
  for (const u32 inMemory : {0u, 1u}) {
    DestroyDevice();
    Settings().setting438 = inMemory;
    ASSERT_EQ(CreateDevice(), HResult::Ok);
    const Owned<ShaderObject> geometry =
        CreateFromFile(StageCode::Geometry, "driver/hwl/shaders/viewport_index.gs.dxbc");
    ASSERT_TRUE(geometry);
    auto* instance = static_cast<GeometryInstance*>(Cache().FindOrCreate({.shader = geometry.get()}, false));
    ASSERT_TRUE(instance);
    Submit();
    instance->Bind();
    const DecodedBuffer bound = Submit();
    EXPECT_EQ(reg::program_resources1::kHighestInputVgpr.Get(bound.registers.at(0x2C4A)), inMemory)
        << "parameters in memory: " << inMemory;
  }
}

// A shader whose program cannot be made is refused as one that does not compile, whatever was short.
TEST_P(ShaderInstanceTest, AShaderThatCannotBeCompiledIsRefusedAsSuch) {
  const std::vector<u32> il = VertexShaderIl({{4, 0}});
  kernel.FailAllocation(1);
  const Owned<ShaderObject> shader = Create(StageCode::Vertex, il);
  const bool failed = kernel.HasFailedCall();
  kernel.FailAllocation(0);
  ASSERT_TRUE(failed);
  EXPECT_EQ(shader, nullptr);
  EXPECT_EQ(std::exchange(reportedErrors, {}), std::vector{HResult::Fail});
  // The device's own pixel program is made only for a shader whose instances were.
  EXPECT_EQ(Hwl().Pipelines().DefaultPs(), nullptr);
}

// The clip control's viewport-index bit follows the vertex program that writes the index: a commit that changes only
// the blend state keeps it, and so does the next buffer where each buffer writes the whole state again. A geometry
// stage clears it.
TEST_P(ShaderInstanceTest, TheViewportIndexOfTheClipControlStandsUntilTheProgramsChange) {
  constexpr u32 kClipControl = 0xA204, kViewportIndexClip = 1u << 25;
  auto& settings = const_cast<SettingsBlock&>(Core().Settings());  // the device's own copy
  settings.stateShadowingMode = ToUnderlying(StateShadowing::Rewrite);
  const Owned<ShaderObject> vertex = CreateFromFile(StageCode::Vertex, "jobs/special_outputs.vs.dxbc");
  const std::vector<u32> pixelIl = PixelShaderIl();
  const Owned<ShaderObject> pixel = Create(StageCode::Pixel, pixelIl);
  Owned<ElementLayout> layout;
  ASSERT_EQ(Hwl().ConstructElementLayout(layout), HResult::Ok);
  ASSERT_EQ(layout->Init({.elements = nullptr, .elementCount = 0}, 0), HResult::Ok);
  ASSERT_TRUE(vertex && pixel);
  RasterizerState* rasterizer =
      Core().NewRasterizerState({ddi::FillMode::Solid, ddi::CullMode::None, 0, 0, 0, 0, 0}, 0);
  ASSERT_TRUE(rasterizer);
  Core().SetRasterizerState(rasterizer);
  BindTriangleDraw(*vertex, *pixel, *layout);
  const auto committed = [&] {
    Hwl().CommitState();
    Core().MarkDirty(DirtyState::Blend);
    Hwl().CommitState();
    const DecodedBuffer buffer = Submit();
    return buffer.registers.contains(kClipControl) ? buffer.registers.at(kClipControl) : 0;
  };
  EXPECT_NE(committed() & kViewportIndexClip, 0u);
  EXPECT_NE(committed() & kViewportIndexClip, 0u) << "in the next buffer";
  // Where a geometry stage runs, the index that its program writes does not clip.
  const Owned<ShaderObject> geometry = CreateFromFile(StageCode::Geometry, "driver/hwl/shaders/viewport_index.gs.dxbc");
  ASSERT_TRUE(geometry);
  Core().Bindings().Stage(StageCode::Geometry).shader = geometry.get();
  Core().MarkShaderDirty(StageCode::Geometry);
  EXPECT_EQ(committed() & kViewportIndexClip, 0u) << "with a geometry stage";
  Core().Bindings().Stage(StageCode::Geometry).shader = nullptr;
  settings.stateShadowingMode = ToUnderlying(StateShadowing::InMemory);
  UnbindTriangleDraw();
  Core().SetRasterizerState(nullptr);
  Core().DestroyRasterizerState(rasterizer);
}

// The device makes its own pixel program, for draws that bind none, once a shader's instances are made.
TEST_P(ShaderInstanceTest, AShadersProgramIsMadeBeforeThePixelProgramOfTheDevice) {
  const std::vector<u32> il = VertexShaderIl({{4, 0}});
  const Owned<ShaderObject> shader = Create(StageCode::Vertex, il);
  ASSERT_TRUE(shader);
  const ShaderInstance* own = Cache().Lookup({.shader = shader.get()});
  auto* device = static_cast<HwlPixelShader*>(Hwl().Pipelines().DefaultPs());
  const ShaderInstance* devices = device ? device->GetDefaultInstance() : nullptr;
  ASSERT_TRUE(own && devices);
  EXPECT_LT(own->CodeAddress(), devices->CodeAddress());
}

// A pixel shader's first instance is keyed by the shader alone, so the pipeline's key finds it; no shader has none.
TEST_P(ShaderInstanceTest, AShadersFirstInstanceIsFoundByItsPlainKeyAndNoShaderHasNone) {
  const std::vector<u32> il = PixelShaderIl();
  Owned<ShaderObject> shader = Create(StageCode::Pixel, il);
  ASSERT_TRUE(shader);
  const PixelInstance* first = static_cast<HwlPixelShader&>(*shader).GetDefaultInstance();
  ASSERT_TRUE(first);
  EXPECT_EQ(Cache().FindOrCreate({.shader = shader.get()}, false), first);
  EXPECT_EQ(Cache().Lookup({.shader = shader.get()}), first);

  EXPECT_FALSE(Cache().GetVertexInstance(nullptr, VertexVariant::Vertex, false, false));
  EXPECT_FALSE(Cache().GetHullInstance(nullptr, 1, false));
  EXPECT_FALSE(Cache().GetDomainInstance(nullptr, 0, 1, false, false));
  EXPECT_FALSE(Cache().GetGeometryInstance(nullptr, false, false));
  EXPECT_FALSE(Cache().GetPixelInstance(nullptr, false));
  EXPECT_EQ(Cache().Lookup({}), nullptr);
}

TEST_P(ShaderInstanceTest, DestroyingAShaderDeletesItsInstancesAlone) {
  const std::vector<u32> il = VertexShaderIl({{4, 0}});
  Owned<ShaderObject> first = Create(StageCode::Vertex, il);
  Owned<ShaderObject> second = Create(StageCode::Vertex, il);
  ASSERT_TRUE(first && second);
  ShaderInstance* kept = Cache().Lookup({.shader = second.get()});
  first.reset();
  EXPECT_EQ(Cache().FindOrCreate({.shader = second.get()}, false), kept);
}

// The instance that a shader found last goes with the stream output that its key names, while the shader stays: the
// shader's shortcut to it goes too, and the next lookup makes an instance of its own.
TEST_P(ShaderInstanceTest, AnInstanceThatGoesWithItsStreamOutputIsNoLongerTheShadersLast) {
  const std::vector<u32> il = VertexShaderIl({{4, 0}});
  Owned<ShaderObject> shader = Create(StageCode::Vertex, il);
  ASSERT_TRUE(shader);
  auto& vertex = static_cast<HwlShader&>(*shader);
  {
    HwlStreamOutState streamOut(Hwl());
    const InstanceKey key{.shader = shader.get(), .streamOut = &streamOut};
    ASSERT_TRUE(Cache().Lookup(key));
    EXPECT_EQ(vertex.LastInstance(), Cache().FindOrCreate(key, false));
  }
  EXPECT_EQ(vertex.LastInstance(), nullptr);
  ShaderInstance* instance = Cache().Lookup({.shader = shader.get()});
  ASSERT_TRUE(instance);
  EXPECT_EQ(vertex.LastInstance(), instance);
}

TEST_P(ShaderInstanceTest, AComputeShaderHasOneDefaultInstance) {
  const std::vector<u32> il = ComputeShaderIl();
  Owned<ShaderObject> shader = Create(StageCode::Compute, il);
  ASSERT_TRUE(shader);
  auto& compute = static_cast<HwlComputeShader&>(*shader);
  ComputeInstance* instance = compute.GetDefaultInstance();
  ASSERT_TRUE(instance);
  EXPECT_EQ(compute.GetDefaultInstance(), instance);
  EXPECT_EQ(instance->GroupSize(), (std::array<u32, 3>{64, 1, 1}));
  instance->Bind();
  const DecodedBuffer buffer = Submit();
  EXPECT_EQ(buffer.registers.at(0x2E0C), u32(instance->CodeAddress() >> 8));
  EXPECT_EQ(buffer.registers.at(0x2E07), 64u);
}

// A compute shader linked to another is compiled from the other's default instance, whatever the device: the other
// gets its instance, and the linked one, which cannot share that code yet, none.
TEST_P(ShaderInstanceTest, ALinkedComputeShaderIsCompiledFromItsParentsInstance) {
  const std::vector<u32> il = ComputeShaderIl();
  Owned<ShaderObject> parent = Create(StageCode::Compute, il);
  ASSERT_TRUE(parent);
  auto& source = static_cast<HwlComputeShader&>(*parent);
  Owned<ShaderObject> linked = CreateShaderObject(Core(), StageCode::Compute, {.linked = parent.get()});
  EXPECT_FALSE(linked) << "no code of its own";
  EXPECT_EQ(std::exchange(reportedErrors, {}), std::vector{HResult::Fail});
  EXPECT_NE(source.DefaultInstance(), nullptr);
}

// The CPU sees the code that the GPU runs, through one mapping that lasts until the instance ends its mappings.
TEST_P(ShaderInstanceTest, TheCodeIsMappedOnceForTheCpu) {
  const std::vector<u32> il = ComputeShaderIl();
  Owned<ShaderObject> shader = Create(StageCode::Compute, il);
  ASSERT_TRUE(shader);
  ComputeInstance* instance = static_cast<HwlComputeShader&>(*shader).GetDefaultInstance();
  ASSERT_TRUE(instance && instance->Code());
  const std::span<const std::byte> code = instance->MapCode();
  ASSERT_EQ(code.size(), instance->Code()->GetSize());
  const std::vector<u32> gpu = Read(instance->CodeAddress(), u32(code.size() / sizeof(u32)));
  EXPECT_EQ(std::memcmp(code.data(), gpu.data(), code.size()), 0);
  EXPECT_EQ(instance->MapCode().data(), code.data());
  instance->UnmapAll();
  EXPECT_EQ(instance->MapCode().size(), code.size()) << "mapped again";
  instance->UnmapAll();
}

// A pixel program that reads a multisampled texture through its fragment mask finds the stage's table of masks in its
// user data.
TEST_P(ShaderInstanceTest, AProgramThatReadsFragmentMasksTakesTheStagesMaskTable) {
  const std::vector<u32> il = PixelShaderReadingFragmentMasksIl();
  ASSERT_FALSE(il.empty());
  Owned<ShaderObject> shader = Create(StageCode::Pixel, il);
  ASSERT_TRUE(shader);
  const PixelInstance* instance = static_cast<HwlPixelShader&>(*shader).GetDefaultInstance();
  ASSERT_TRUE(instance);
  const auto& writes = instance->UserData().writes;
  EXPECT_TRUE(std::ranges::any_of(writes, [](const auto& write) { return write.table == TableType::FragmentMasks; }));
}

// A caller maps the code of the compute program that the last commit bound, and unmaps it; a request of another form
// is not served, and without a bound program the code is empty.
TEST_P(ShaderInstanceTest, TheBoundComputeProgramsCodeCanBeMappedForTheCaller) {
  std::span<const std::byte> code;
  EXPECT_EQ(Hwl().MapComputeCode(0, code), HResult::Ok);
  EXPECT_TRUE(code.empty());
  const std::vector<u32> il = ComputeShaderIl();
  Owned<ShaderObject> shader = Create(StageCode::Compute, il);
  ASSERT_TRUE(shader);
  Core().SetComputeShader(shader.get());
  Hwl().CommitState();
  ComputeInstance* instance = static_cast<HwlComputeShader&>(*shader).GetDefaultInstance();
  ASSERT_TRUE(instance && instance->Code());
  EXPECT_EQ(Hwl().MapComputeCode(1, code), HResult::NotImplemented);
  EXPECT_EQ(Hwl().UnmapComputeCode(1), HResult::NotImplemented);
  ASSERT_EQ(Hwl().MapComputeCode(0, code), HResult::Ok);
  ASSERT_EQ(code.size(), instance->Code()->GetSize());
  const std::vector<u32> gpu = Read(instance->CodeAddress(), u32(code.size() / sizeof(u32)));
  EXPECT_EQ(std::memcmp(code.data(), gpu.data(), code.size()), 0);
  EXPECT_EQ(Hwl().UnmapComputeCode(0), HResult::Ok);
  EXPECT_EQ(Hwl().UnmapComputeCode(0), HResult::Ok) << "unmapped once";
  Core().SetComputeShader(nullptr);
  Hwl().CommitState();
}

// A variant is a copy of the program with its exports patched; one that cannot be made leaves nothing to draw with.
TEST_P(ShaderInstanceTest, APixelInstancePatchesItsExportsForEachKey) {
  const std::vector<u32> il = PixelShaderIl();
  Owned<ShaderObject> shader = Create(StageCode::Pixel, il);
  ASSERT_TRUE(shader);
  PixelInstance* instance = static_cast<HwlPixelShader&>(*shader).GetDefaultInstance();
  ASSERT_TRUE(instance);
  EXPECT_EQ(instance->ExportMask() & 0xF, 0xFu);
  EXPECT_EQ(instance->CurrentVariant(), instance->Code());
  instance->SelectExportVariant(ToUnderlying(sc::SCExportFormat::Float16));
  EXPECT_EQ(instance->CurrentVariant(), instance->Code());  // the form it was compiled in

  constexpr u32 kWide = ToUnderlying(sc::SCExportFormat::RGBA32);
  instance->SelectExportVariant(kWide);
  GpuAllocation* variant = instance->CurrentVariant();
  ASSERT_TRUE(variant);
  EXPECT_NE(variant, instance->Code());
  const sc::SCExportPatchTable& patches = instance->Pixel().exportPatches[0];
  const sc::SCExportPatch& patch = patches.targets[0];
  ASSERT_NE(patch.codeOffset, sc::SCExportPatch::kNoExport);
  const std::vector<u32> patched = Read(variant->GetGpuAddress() + 4 * patch.codeOffset, patches.dwordsPerVariant);
  EXPECT_TRUE(std::ranges::equal(patched, std::span(patch.variants[kWide]).first(patches.dwordsPerVariant)));
  instance->Bind();
  const DecodedBuffer bound = Submit();
  EXPECT_EQ(bound.registers.at(0x2C08), u32(variant->GetGpuAddress() >> 8));
  // Only the first generation of wide shader addresses has the high register.
  const bool highRegister = Core().Settings().variantA && Core().Settings().wideShaderAddresses;
  EXPECT_EQ(bound.registers.contains(0x2C09), highRegister);
  if (highRegister) {
    EXPECT_EQ(bound.registers.at(0x2C09), u32(variant->GetGpuAddress() >> 40) & 0xFF);
  }

  kernel.FailAllocation(1);
  instance->SelectExportVariant(ToUnderlying(sc::SCExportFormat::R32));
  kernel.FailAllocation(0);
  EXPECT_FALSE(instance->CanDraw());
  instance->Bind();
  EXPECT_FALSE(Submit().registers.contains(0x2C08));
  instance->SelectExportVariant(kWide);
  EXPECT_EQ(instance->CurrentVariant(), variant);
  // A variant that could not be made is made when its key is asked for again, else its draws would stay skipped.
  kernel.FailAllocation(1);
  instance->SelectExportVariant(ToUnderlying(sc::SCExportFormat::R32));
  kernel.FailAllocation(0);
  EXPECT_FALSE(instance->CanDraw());
  instance->SelectExportVariant(ToUnderlying(sc::SCExportFormat::R32));
  EXPECT_TRUE(instance->CanDraw());
  EXPECT_NE(instance->CurrentVariant(), variant);
}

// Each of the six option words of the settings overrides the bits of its mask in the record that a compile starts from.
TEST_P(ShaderInstanceTest, EveryOptionWordOfTheSettingsOverridesTheCompilersOptions) {
  constexpr u32 kBit = 1u << 30;
  const u32 program[] = {0};
  const auto optionsOfRecord = [&] {
    CompileRecord record;
    static_cast<HwlCompilerPool&>(Core().Compilers()).InitCompileRecord(StageCode::Pixel, program, record, nullptr);
    return record.input.optionFlags;
  };
  const sc::SCOptionWords computed = optionsOfRecord();
  DestroyDevice();
  SettingsBlock& settings = Settings();
  u32* const values[] = {&settings.compilerOptionValues0, &settings.compilerOptionValues1,
                         &settings.compilerOptionValues2, &settings.compilerOptionValues3,
                         &settings.compilerOptionValues4, &settings.compilerOptionValues5};
  u32* const masks[] = {&settings.compilerOptionMask0, &settings.compilerOptionMask1, &settings.compilerOptionMask2,
                        &settings.compilerOptionMask3, &settings.compilerOptionMask4, &settings.compilerOptionMask5};
  static_assert(std::size(values) == std::tuple_size_v<sc::SCOptionWords>);
  for (size_t k = 0; k < std::size(values); ++k) {
    *values[k] = ~computed[k] & kBit;
    *masks[k] = kBit;
  }
  ASSERT_EQ(CreateDevice(), HResult::Ok);
  const sc::SCOptionWords overridden = optionsOfRecord();
  for (size_t k = 0; k < std::size(values); ++k) EXPECT_EQ(overridden[k], computed[k] ^ kBit) << "word " << k;
}

// Where the settings have the compiler move the exports behind all the conversions, a variant patches both.
TEST_P(ShaderInstanceTest, AVariantPatchesTheExportsThatStandApartFromTheirConversions) {
  constexpr u32 kScheduleExports = 155, kOptionWordBits = 32;
  static_assert(kScheduleExports / kOptionWordBits == 4);
  DestroyDevice();
  Settings().compilerOptionValues4 = Settings().compilerOptionMask4 = 1u << kScheduleExports % kOptionWordBits;
  ASSERT_EQ(CreateDevice(), HResult::Ok);
  const std::vector<u32> il = PixelShaderOfTwoTargetsIl();
  const Owned<ShaderObject> shader = Create(StageCode::Pixel, il);
  ASSERT_TRUE(shader);
  PixelInstance* instance = static_cast<HwlPixelShader&>(*shader).GetDefaultInstance();
  ASSERT_TRUE(instance);
  const sc::SCExportPatchTable& exports = instance->Pixel().exportPatches[1];
  ASSERT_EQ(instance->Pixel().exportSequenceMode, sc::SCExportSequenceMode::ExportsApart);
  ASSERT_NE(exports.dwordsPerVariant, 0u);
  constexpr u32 kWide = ToUnderlying(sc::SCExportFormat::RGBA32);
  instance->SelectExportVariant(kWide | kWide << 4);
  GpuAllocation* variant = instance->CurrentVariant();
  ASSERT_TRUE(variant);
  ASSERT_NE(variant, instance->Code());
  for (const u32 target : {0u, 1u}) {
    const sc::SCExportPatch& patch = exports.targets[target];
    ASSERT_NE(patch.codeOffset, sc::SCExportPatch::kNoExport) << target;
    const std::vector<u32> patched = Read(variant->GetGpuAddress() + 4 * patch.codeOffset, exports.dwordsPerVariant);
    EXPECT_TRUE(std::ranges::equal(patched, std::span(patch.variants[kWide]).first(exports.dwordsPerVariant)))
        << target;
  }
}

// A key may ask for a program that a companion generator derives from the shader's translation: the pixel program of
// wide lines, which scales what it writes by the coverage of the line, or one whose samples are split.
TEST_P(ShaderInstanceTest, KeysThatAskForDerivedProgramsCompileThem) {
  const DxbcArg output = DxbcArg(dxbc::OperandType::Output, {0}).Mask("xyzw");
  DxbcBuilder builder(dxbc::ProgramType::Pixel);
  builder.Add(dxbc::Opcode::DclOutput, {output})
      .Add(dxbc::Opcode::Mov, {output, ImmediateArg({0x3F800000, 0x3F000000, 0, 0x3F800000})})
      .Add(dxbc::Opcode::Ret);
  Owned<ShaderObject> shader = CreateShaderObject(Core(), StageCode::Pixel, {.dxbc = builder.Words()});
  ASSERT_TRUE(shader);
  const ShaderInstance* plain = Cache().FindOrCreate({.shader = shader.get()}, false);
  ASSERT_TRUE(plain && plain->IsReady());
  const ShaderInstance* wideLines = Cache().FindOrCreate({.shader = shader.get(), .variant = kPixelKeyCompanion}, true);
  ASSERT_TRUE(wideLines);
  EXPECT_TRUE(wideLines->IsReady()) << "a derived program is compiled at once, even when a worker was asked";
  EXPECT_NE(wideLines, plain);
  EXPECT_GT(wideLines->Output().statistics.instructions, plain->Output().statistics.instructions);
  const ShaderInstance* split = Cache().FindOrCreate({.shader = shader.get(), .derivation = 1}, false);
  ASSERT_TRUE(split);
  EXPECT_TRUE(split->IsReady());
  EXPECT_NE(split, plain);
  EXPECT_EQ(static_cast<HwlPixelShader&>(*shader).GetDefaultInstance(), plain) << "the plain program stays the default";
}

// Fragments may finish out of order only while nothing can tell: a pixel program that declares a UAV may write it from
// overlapping fragments.
TEST_P(ShaderInstanceTest, APixelProgramThatDeclaresAUavKeepsItsFragmentsInOrder) {
  constexpr u32 kShadingControl = 0xA293, kOutOfOrder = 1u << 27;
  constexpr u32 kOutOfOrderWithRejects = 2;
  const auto program = [](bool declaresUav) {
    DxbcBuilder builder(dxbc::ProgramType::Pixel);
    if (declaresUav) builder.Bind(dxbc::Opcode::DclUavRaw, dxbc::OperandType::Uav, 1, {});
    const DxbcArg output = builder.Bind(dxbc::Opcode::DclOutput, dxbc::OperandType::Output, 0, {});
    builder.Add(dxbc::Opcode::Mov, {output.Mask("x"), ImmediateArg({0x3F800000})}).Add(dxbc::Opcode::Ret);
    return builder.Words();
  };
  const_cast<SettingsBlock&>(Core().Settings()).outOfOrderMode = kOutOfOrderWithRejects;  // the device's own copy
  for (const bool declaresUav : {false, true}) {
    SCOPED_TRACE(declaresUav);
    const std::vector<u32> dxbc = program(declaresUav);
    Owned<ShaderObject> shader = CreateShaderObject(Core(), StageCode::Pixel, {.dxbc = dxbc});
    ASSERT_TRUE(shader);
    Core().SetPixelShader(shader.get());
    Core().MarkDirty(DirtyState::Blend);
    Hwl().CommitState();
    const DecodedBuffer buffer = Submit();
    ASSERT_TRUE(buffer.registers.contains(kShadingControl));
    EXPECT_EQ((buffer.registers.at(kShadingControl) & kOutOfOrder) != 0, !declaresUav);
    Core().SetPixelShader(nullptr);
  }
}

// Linear attributes are clipped while the bound pixel program has an input that its compile result marks negative.
TEST_P(ShaderInstanceTest, APixelProgramWithANegativeInputClipsLinearAttributes) {
  constexpr u32 kClipControl = 0xA204, kLinearAttributeClip = 1u << 24, kLinear = 2;
  DxbcBuilder builder(dxbc::ProgramType::Pixel);
  const DxbcArg input = DxbcArg(dxbc::OperandType::Input, {1}).Mask("xyzw");
  builder.Add(dxbc::Opcode::DclInputPs, {input}, {dxbc::opcode_token::kInterpolation(kLinear)});
  const DxbcArg output = builder.Bind(dxbc::Opcode::DclOutput, dxbc::OperandType::Output, 0, {});
  builder.Add(dxbc::Opcode::Mov, {output.Mask("xyzw"), input}).Add(dxbc::Opcode::Ret);
  Owned<ShaderObject> shader = CreateShaderObject(Core(), StageCode::Pixel, {.dxbc = builder.Words()});
  ASSERT_TRUE(shader);
  PixelInstance* instance = static_cast<HwlPixelShader&>(*shader).GetDefaultInstance();
  ASSERT_TRUE(instance);
  ASSERT_NE(instance->Pixel().inputs.count, 0u);
  EXPECT_FALSE(instance->HasNegativeInput()) << "the compiler marks no input negative";
  const auto clipControl = [&] {
    Core().SetPixelShader(shader.get());
    Hwl().CommitState();
    const DecodedBuffer buffer = Submit();
    Core().SetPixelShader(nullptr);
    Hwl().CommitState();
    return buffer.registers.contains(kClipControl) ? buffer.registers.at(kClipControl) : 0;
  };
  EXPECT_EQ(clipControl() & kLinearAttributeClip, 0u);
  auto& entries = const_cast<sc::SCPixelResult&>(instance->Pixel()).inputs.entries;
  entries[0].isNegative = true;
  EXPECT_NE(clipControl() & kLinearAttributeClip, 0u);
  entries[0].isNegative = false;
}

// A bound shader that goes leaves the pipeline manager holding neither it nor its instance: until the next commit
// the stage answers as one without a shader, not as one whose shader lacks its program.
TEST_P(ShaderInstanceTest, AShaderThatGoesIsNoLongerHeld) {
  DxbcBuilder builder(dxbc::ProgramType::Compute);
  builder.Add(dxbc::Opcode::DclThreadGroup, {}, {.trailing = {64, 1, 1}}).Add(dxbc::Opcode::Ret);
  const std::vector<u32> dxbc = builder.Words();
  Owned<ShaderObject> shader = CreateShaderObject(Core(), StageCode::Compute, {.dxbc = dxbc});
  ASSERT_TRUE(shader);
  Core().SetComputeShader(shader.get());
  Hwl().CommitState();
  ASSERT_FALSE(Hwl().Pipelines().LacksComputeProgram());
  Core().SetComputeShader(nullptr);
  shader.reset();
  EXPECT_FALSE(Hwl().Pipelines().LacksComputeProgram());
}

// A full commit rewrites the stages that changed, or, under the setting for it, every stage.
TEST_P(ShaderInstanceTest, EveryCommitRewritesEveryStageUnderItsSetting) {
  const std::vector<u32> vertexIl = VertexShaderIl({{4, 0}}), pixelIl = PixelShaderIl();
  Owned<ShaderObject> vertex = Create(StageCode::Vertex, vertexIl), pixel = Create(StageCode::Pixel, pixelIl);
  ASSERT_TRUE(vertex && pixel);
  Core().SetVertexShader(vertex.get());
  Core().SetPixelShader(pixel.get());
  const u32 pixelProgram =
      reg::kShaderSpace + ToUnderlying(pm4::StageReg(pm4::HwStage::Pixel, pm4::StageField::ProgramLow));
  Hwl().CommitState();
  EXPECT_TRUE(Submit().registers.contains(pixelProgram));
  // A change that reaches no stage: only under the setting are the stages written again.
  Core().MarkDirty(DirtyState::Rasterizer);
  Hwl().CommitState();
  EXPECT_FALSE(Submit().registers.contains(pixelProgram));
  const_cast<SettingsBlock&>(Core().Settings()).allStagesAlwaysDirty = true;
  Core().MarkDirty(DirtyState::Rasterizer);
  Hwl().CommitState();
  EXPECT_TRUE(Submit().registers.contains(pixelProgram));
  Core().SetVertexShader(nullptr);
  Core().SetPixelShader(nullptr);
}

QOR_ON_EACH_CHIP(ShaderInstanceTest);

// A compute program's resource limits: the device's limits cut to their fields, and one wave per unit where the
// setting asks for it or, by default, where a group's threads fill whole sets of four waves.
using ComputeLimits = HwlTest;

TEST_P(ComputeLimits, TakeTheDevicesSettingsAndTheGroupsSize) {
  using namespace pm4::compute_limits;
  const struct {
    std::array<u32, 3> group;
    u32 oneWaveSetting;
    bool oneWave;
  } kCases[] = {
      {{8, 8, 1}, 0, false}, {{16, 16, 1}, 0, true},  {{4, 4, 4}, 0, false},
      {{8, 8, 1}, 1, true},  {{16, 16, 1}, 2, false},
  };
  for (const auto& [group, oneWaveSetting, oneWave] : kCases) {
    SCOPED_TRACE(testing::Message() << group[0] << "x" << group[1] << "x" << group[2] << ", " << oneWaveSetting);
    SettingsBlock& settings = Settings();
    settings.compileLayeredShaders = true;
    settings.computeWaveLimit = 100;
    settings.computeGroupLimit = 20;
    settings.computeLockThreshold = 0x3F;
    settings.setting389 = oneWaveSetting;
    ASSERT_EQ(CreateDevice(), HResult::Ok);
    DxbcBuilder builder(dxbc::ProgramType::Compute);
    builder.Add(dxbc::Opcode::DclThreadGroup, {}, {.trailing = {group[0], group[1], group[2]}}).Add(dxbc::Opcode::Ret);
    const std::vector<u32> dxbc = builder.Words();
    Owned<ShaderObject> shader = CreateShaderObject(Core(), StageCode::Compute, {.dxbc = dxbc});
    ASSERT_TRUE(shader);
    ComputeInstance* instance = static_cast<HwlComputeShader&>(*shader).GetDefaultInstance();
    ASSERT_TRUE(instance);
    EXPECT_EQ(instance->GroupSize(), group);
    instance->Bind();
    const u32 limits = Submit().registers.at(reg::kShaderSpace + ToUnderlying(pm4::ShReg::ComputeLimits));
    EXPECT_EQ(kWaves.Get(limits), 63u);
    EXPECT_EQ(kGroups.Get(limits), 15u);
    EXPECT_EQ(kLockThreshold.Get(limits), 0x3Cu >> 2);
    EXPECT_EQ(kOneWavePerUnit.Get(limits), oneWave);
    shader.reset();
    DestroyDevice();
  }
}

// While the device keeps a compute override, every compute program is bound with its program words marked: the second
// always, and more where the override holds its buffer or its second word is 1.
TEST_P(ComputeLimits, AComputeOverrideMarksTheProgramWords) {
  Settings().compileLayeredShaders = true;
  ASSERT_EQ(CreateDevice(), HResult::Ok);
  DxbcBuilder builder(dxbc::ProgramType::Compute);
  builder.Add(dxbc::Opcode::DclThreadGroup, {}, {.trailing = {8, 8, 1}}).Add(dxbc::Opcode::Ret);
  const std::vector<u32> dxbc = builder.Words();
  Owned<ShaderObject> shader = CreateShaderObject(Core(), StageCode::Compute, {.dxbc = dxbc});
  ASSERT_TRUE(shader);
  ComputeInstance* instance = static_cast<HwlComputeShader&>(*shader).GetDefaultInstance();
  ASSERT_TRUE(instance);
  const auto bound = [&] {
    instance->Bind();
    const auto& registers = Submit().registers;
    const u32 first = reg::kShaderSpace + ToUnderlying(pm4::ShReg::ComputeResources);
    return std::array{registers.at(first), registers.at(first + 1)};
  };
  const std::array<u32, 2> plain = bound();
  const struct {
    HwlDevice::ComputeOverride computeOverride;
    u32 word1Bits, word2Bits;
  } kCases[] = {
      {{.word = 0, .secondWord = 1, .holdsBuffer = true}, 0, 0},
      {{.word = 5}, 0, 1u << 13},
      {{.word = 5, .secondWord = 1}, 1u << 22, 1u << 13},
      {{.word = 5, .secondWord = 2, .holdsBuffer = true}, 0, 1u << 13 | 1u << 6},
  };
  for (const auto& [computeOverride, word1Bits, word2Bits] : kCases) {
    SCOPED_TRACE(testing::Message() << computeOverride.word << ", " << computeOverride.secondWord << ", "
                                    << computeOverride.holdsBuffer);
    Hwl().SetComputeOverride(computeOverride);
    EXPECT_EQ(bound(), (std::array{plain[0] | word1Bits, plain[1] | word2Bits}));
  }
  shader.reset();
}

QOR_ON_EACH_CHIP(ComputeLimits);

// Hull instances of each tessellation mode over the device's tessellation settings.
class HullInstances : public HwlTest {
 public:
  static constexpr float kDeviceLimit = 16.0f;
  static constexpr u32 kWavesPerSimd = 5, kDistributionSetting = 3;

  void SetUp() override {
    SettingsBlock& settings = Settings();
    settings.compileLayeredShaders = true;
    settings.tessellation = kDeviceLimit;
    settings.setting375 = 1;
    settings.onChipTessellationLimit = kWavesPerSimd;
    settings.setting411 = kDistributionSetting;
    ASSERT_EQ(CreateDevice(), HResult::Ok);
  }

  Owned<ShaderObject> Create(const std::string& file) {
    std::ifstream stream(TestFile(file), std::ios::binary);
    const std::vector<u8> bytes{std::istreambuf_iterator<char>(stream), {}};
    const std::optional<dxbc::Container> container = dxbc::ParseContainer(bytes);
    if (!container) return {};
    return CreateShaderObject(Core(), StageCode::Hull, {.dxbc = container->program});
  }

  HullInstance* InstanceOf(const ShaderObject& shader, u32 mode) {
    constexpr u32 kHullVariant = 1;
    HwlStateObjectCache& cache = Hwl().Pipelines().Cache();
    return static_cast<HullInstance*>(
        cache.FindOrCreate({.shader = &shader, .variant = kHullVariant, .flags = mode}, false));
  }

  // The smallest and largest factors that binding the instance sets.
  std::pair<float, float> BoundFactors(HullInstance& instance) {
    instance.Bind();
    const DecodedBuffer buffer = Submit();
    const auto factor = [&](pm4::ContextReg reg) {
      return std::bit_cast<float>(buffer.registers.at(reg::kContextSpace + ToUnderlying(reg)));
    };
    return {factor(pm4::ContextReg::MinTessellationFactor), factor(pm4::ContextReg::MaxTessellationFactor)};
  }
};

// The mode of the key chooses what the device's settings give the tessellation word: waves per unit for the dynamic
// mode, the distribution for the off-chip one on chips of the second generation, nothing for any other mode.
TEST_P(HullInstances, TakeTheirModesTessellationSettings) {
  using namespace pm4::tessellation_parameters;
  Owned<ShaderObject> shader = Create("jobs/tessellation.hs.dxbc");
  ASSERT_TRUE(shader);
  const u32 distribution = Hwl().Settings().variantB ? kDistributionSetting : 0;
  const struct {
    u32 mode, wavesPerSimd, distribution;
  } kCases[] = {{1, kWavesPerSimd, 0}, {2, 0, distribution}, {3, 0, 0}, {0, 0, 0}};
  for (const auto& [mode, wavesPerSimd, expectedDistribution] : kCases) {
    SCOPED_TRACE(mode);
    HullInstance* instance = InstanceOf(*shader, mode);
    ASSERT_TRUE(instance);
    const u32 word = instance->TessellationWord();
    EXPECT_EQ(kDomain.Get(word), 1u) << "triangles";
    EXPECT_EQ(kPartitioning.Get(word), 2u) << "fractional odd";
    EXPECT_TRUE(kSetting375.Get(word));
    EXPECT_EQ(kDomainWavesPerSimd.Get(word), wavesPerSimd);
    EXPECT_EQ(kDistribution.Get(word), expectedDistribution);
  }
}

// A program without a largest factor of its own takes the device's; one with a larger one is held to the device's.
TEST_P(HullInstances, HoldTheLargestFactorToTheDevicesLimit) {
  for (const std::string file : {"jobs/tessellation.hs.dxbc", "driver/hwl/shaders/hull.hs.dxbc"}) {
    SCOPED_TRACE(file);
    Owned<ShaderObject> shader = Create(file);
    ASSERT_TRUE(shader);
    HullInstance* instance = InstanceOf(*shader, 0);
    ASSERT_TRUE(instance);
    EXPECT_EQ(instance->Hull().maxTessFactor, file.ends_with("hull.hs.dxbc") ? 64.0f : 0.0f);
    EXPECT_EQ(BoundFactors(*instance), std::pair(1.0f, kDeviceLimit));
  }
}

QOR_ON_EACH_CHIP(HullInstances);

// With one worker, which waits for a compiler while the test holds them all. Every device that the driver creates
// compiles on the thread that asks, so the test clears that flag of its device and remakes the pool.
class AsyncCompileThreads : public HwlDriver, public testing::Test {
 public:
  void SetUp() override {
    Settings().compileLayeredShaders = true;
    Settings().asyncCompileEnable = true;
    Settings().asyncCompileThreadCount = 1;
    Settings().asyncCompileStartDelay = 0;
    ASSERT_EQ(CreateDevice(), HResult::Ok);
    if (GetProcessorCount(Settings().asyncCompileCoreKind) < 2) {
      GTEST_SKIP() << "shaders compile on workers only where the process has two processors";
    }
    ASSERT_FALSE(Pool().AsyncThreadPool());
    ASSERT_TRUE(Device().Has(DeviceFlag::SynchronousCompile));
    DeviceFlagsAccess::Set(Device(), DeviceFlag::SynchronousCompile, false);
    ASSERT_EQ(CompilePoolAccess::Remake(Core()), HResult::Ok);
    ASSERT_TRUE(Pool().AsyncThreadPool());
  }

  HwlCompilerPool& Pool() { return static_cast<HwlCompilerPool&>(Hwl().Compilers()); }
  HwlStateObjectCache& Cache() { return Hwl().Pipelines().Cache(); }

  void HoldCompilers() {
    for (sc::SCCompiler*& compiler : held_) ASSERT_NE(compiler = Pool().AcquireCompiler(), nullptr);
  }
  void ReleaseCompilers() { ReleaseCompilers(Pool()); }
  // The compiles that the device queued for itself, such as its own pixel program's, are done: from here on the
  // kernel calls that the worker makes are those of the test's programs alone.
  void FinishQueuedCompiles() { Pool().AsyncThreadPool()->Drain(); }
  // False when `count` threads have not come to wait for the compile of `instance` within a time that no loaded
  // machine takes: they do not wait, which the caller reports once it has let them go.
  static bool AwaitWaiters(const ShaderInstance& instance, u32 count) {
    return Await([&] { return instance.CompileWaiters() >= count; });
  }
  // Into a pool that the caller found while the device stood.
  void ReleaseCompilers(HwlCompilerPool& pool) {
    for (sc::SCCompiler*& compiler : held_) pool.ReleaseCompiler(std::exchange(compiler, nullptr));
  }

 private:
  std::array<sc::SCCompiler*, 2> held_{};  // the worker's and the application's
};

TEST_F(AsyncCompileThreads, ALookupWaitsForTheCompileThatIsStillRunning) {
  const std::vector<u32> il = VertexShaderIl({{4, 0}});
  HoldCompilers();
  Owned<ShaderObject> shader = CreateShaderObject(Core(), StageCode::Vertex, {.il = il});
  ASSERT_TRUE(shader);
  ShaderInstance* queued = Cache().FindOrCreate({.shader = shader.get()}, true);
  ASSERT_TRUE(queued);
  EXPECT_FALSE(queued->IsReady());

  // What the draw asks for, on the application's thread.
  std::future<ShaderInstance*> drawn =
      std::async(std::launch::async, [&] { return Cache().Lookup({.shader = shader.get()}); });
  const bool waits = AwaitWaiters(*queued, 1);
  EXPECT_EQ(drawn.wait_for(0ms), std::future_status::timeout);
  ReleaseCompilers();
  EXPECT_TRUE(waits);
  EXPECT_EQ(drawn.get(), queued);
  EXPECT_TRUE(queued->IsReady());
}

TEST_F(AsyncCompileThreads, TwoThreadsWaitForOneJobAndItIsReleasedOnce) {
  const std::vector<u32> il = VertexShaderIl({{4, 0}});
  HoldCompilers();
  Owned<ShaderObject> shader = CreateShaderObject(Core(), StageCode::Vertex, {.il = il});
  ShaderInstance* instance = Cache().FindOrCreate({.shader = shader.get()}, true);
  ASSERT_TRUE(instance);
  std::thread first([&] { instance->WaitCompile(); });
  std::thread second([&] { instance->WaitCompile(); });
  const bool together = AwaitWaiters(*instance, 2);
  ReleaseCompilers();
  first.join();
  second.join();
  EXPECT_TRUE(together);
  EXPECT_TRUE(instance->IsReady());
}

// A compile that failed on a worker, for want of memory for its code, is made again when the draw asks for the
// instance, as one that failed at once would be: a vertex program of a key that the shader was not made with, and the
// default programs of a compute and of a pixel shader.
TEST_F(AsyncCompileThreads, ACompileThatFailedOnAWorkerIsMadeAgainWhenTheDrawAsks) {
  const std::vector<u32> vertexIl = VertexShaderIl({{4, 0}});
  const std::vector<u32> computeIl = ComputeShaderIl();
  const std::vector<u32> pixelIl = PixelShaderIl();
  // The device's own pixel program is compiled first, so that the allocation that fails is the program's code.
  Owned<ShaderObject> vertex = CreateShaderObject(Core(), StageCode::Vertex, {.il = vertexIl});
  ASSERT_TRUE(vertex && Cache().Lookup({.shader = vertex.get()}));
  FinishQueuedCompiles();
  const InstanceKey key{.shader = vertex.get(), .flags = kVertexKeyFlag};
  Owned<ShaderObject> compute, pixel;
  struct Case {
    const char* name;
    std::function<ShaderInstance*()> queue, ask;
  };
  const Case cases[] = {
      {"vertex", [&] { return Cache().FindOrCreate(key, true); }, [&] { return Cache().Lookup(key); }},
      {"compute",
       [&]() -> ShaderInstance* {
         compute = CreateShaderObject(Core(), StageCode::Compute, {.il = computeIl});
         return compute ? static_cast<HwlComputeShader&>(*compute).DefaultInstance() : nullptr;
       },
       [&] { return static_cast<HwlComputeShader&>(*compute).GetDefaultInstance(); }},
      {"pixel",
       [&]() -> ShaderInstance* {
         pixel = CreateShaderObject(Core(), StageCode::Pixel, {.il = pixelIl});
         return pixel ? Cache().FindOrCreate({.shader = pixel.get()}, true) : nullptr;
       },
       [&] { return static_cast<HwlPixelShader&>(*pixel).GetDefaultInstance(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kernel.FailAllocation(1);
    ShaderInstance* queued = c.queue();
    ASSERT_TRUE(queued);
    queued->WaitCompile();
    const bool failed = kernel.HasFailedCall();
    kernel.FailAllocation(0);
    ASSERT_TRUE(failed);
    EXPECT_FALSE(queued->IsReady());

    ShaderInstance* drawn = c.ask();
    EXPECT_TRUE(drawn && drawn->IsReady());
    EXPECT_EQ(c.ask(), drawn);
  }
}

// Two threads that find together an instance whose compile fails on the worker each make it again; neither lets the
// failed one go while the other may still be waiting for it.
TEST_F(AsyncCompileThreads, TwoThreadsThatFindAFailedCompileBothMakeItAgain) {
  const std::vector<u32> il = VertexShaderIl({{4, 0}});
  Owned<ShaderObject> vertex = CreateShaderObject(Core(), StageCode::Vertex, {.il = il});
  ASSERT_TRUE(vertex && Cache().Lookup({.shader = vertex.get()}));
  FinishQueuedCompiles();
  const InstanceKey key{.shader = vertex.get(), .flags = kVertexKeyFlag};
  HoldCompilers();
  ShaderInstance* queued = Cache().FindOrCreate(key, true);
  ASSERT_TRUE(queued);
  std::array<ShaderInstance*, 2> found{};
  const auto find = [&](u32 thread) { found[thread] = Cache().FindOrCreate(key, false); };
  std::thread first(find, 0), second(find, 1);
  const bool together = AwaitWaiters(*queued, 2);
  // Every allocation fails from here, the worker's for the code first, and so do the threads' compiles.
  kernel.FailAllocation(1);
  ReleaseCompilers();
  first.join();
  second.join();
  ASSERT_TRUE(together);
  ASSERT_TRUE(kernel.HasFailedCall());
  EXPECT_TRUE(queued->CompileFailed());
  kernel.FailAllocation(0);
  EXPECT_EQ(found, (std::array<ShaderInstance*, 2>{}));
  ShaderInstance* drawn = Cache().Lookup(key);
  EXPECT_TRUE(drawn && drawn->IsReady());
}

// Two threads that ask together for the default program of a compute or a pixel shader, whose compile then fails on
// the worker, both get it made again; neither lets the failed instance go while the other may still be waiting for it.
TEST_F(AsyncCompileThreads, TwoThreadsThatAskForADefaultProgramThatFailedBothGetItMadeAgain) {
  const std::vector<u32> vertexIl = VertexShaderIl({{4, 0}});
  const std::vector<u32> computeIl = ComputeShaderIl();
  const std::vector<u32> pixelIl = PixelShaderIl();
  // The device makes its own pixel program with its first shader; each case lets it finish before it counts calls.
  Owned<ShaderObject> vertex = CreateShaderObject(Core(), StageCode::Vertex, {.il = vertexIl});
  ASSERT_TRUE(vertex);
  struct Case {
    const char* name;
    StageCode stage;
    std::span<const u32> il;
    std::function<ShaderInstance*(ShaderObject&)> queued, ask;
  };
  const Case cases[] = {
      {"compute", StageCode::Compute, computeIl,
       [](ShaderObject& shader) { return static_cast<HwlComputeShader&>(shader).DefaultInstance(); },
       [](ShaderObject& shader) { return static_cast<HwlComputeShader&>(shader).GetDefaultInstance(); }},
      {"pixel", StageCode::Pixel, pixelIl,
       [&](ShaderObject& shader) { return Cache().FindOrCreate({.shader = &shader}, true); },
       [](ShaderObject& shader) { return static_cast<HwlPixelShader&>(shader).GetDefaultInstance(); }},
  };
  // The worker allocates its code with the first call that can fail, and gives it a GPU address with the second.
  constexpr u32 kCodeAddressCall = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FinishQueuedCompiles();
    HoldCompilers();
    Owned<ShaderObject> shader = CreateShaderObject(Core(), c.stage, {.il = c.il});
    ASSERT_TRUE(shader);
    ShaderInstance* queued = c.queued(*shader);
    ASSERT_TRUE(queued);
    std::array<ShaderInstance*, 2> found{};
    const auto ask = [&](u32 thread) { found[thread] = c.ask(*shader); };
    std::thread first(ask, 0), second(ask, 1);
    // Both wait for the queued compile, so the worker's calls are the only ones until it has failed; that call alone
    // fails, and the threads' compiles get what they ask for.
    const bool together = AwaitWaiters(*queued, 2);
    kernel.FailCall(kCodeAddressCall);
    ReleaseCompilers();
    first.join();
    second.join();
    ASSERT_TRUE(together);
    ASSERT_TRUE(kernel.HasFailedCall());
    EXPECT_TRUE(queued->CompileFailed());
    for (ShaderInstance* instance : found) EXPECT_TRUE(instance && instance != queued && instance->IsReady());
    ShaderInstance* drawn = c.ask(*shader);
    EXPECT_TRUE(drawn && drawn->IsReady());
  }
}

TEST_F(AsyncCompileThreads, DestroyingAShaderTakesBackItsQueuedJob) {
  const std::vector<u32> il = VertexShaderIl({{4, 0}});
  HoldCompilers();
  Owned<ShaderObject> shader = CreateShaderObject(Core(), StageCode::Vertex, {.il = il});
  ASSERT_TRUE(Cache().FindOrCreate({.shader = shader.get()}, true));
  // The worker has one job; the second waits in the queue and is taken back.
  Owned<ShaderObject> other = CreateShaderObject(Core(), StageCode::Vertex, {.il = il});
  ASSERT_TRUE(Cache().FindOrCreate({.shader = other.get()}, true));
  other.reset();
  ReleaseCompilers();
  shader.reset();
}

// A device destroyed while a worker's compile waits for a compiler lets it finish before any part of the device goes:
// the compile calls back into the device for its code memory.
TEST_F(AsyncCompileThreads, ADeviceLetsTheRunningCompileFinishBeforeItGoes) {
  const std::vector<u32> il = VertexShaderIl({{4, 0}});
  HwlCompilerPool& pool = Pool();
  HoldCompilers();
  // The worker takes the job of the device's own pixel program and waits for a compiler; the vertex program's job
  // stays queued and is taken back.
  ASSERT_EQ(Hwl().Pipelines().EnsureDefaultPs(), HResult::Ok);
  if (!Await([&] { return pool.AcquireWaiters() != 0; })) {
    ReleaseCompilers();
    FAIL() << "the worker did not take the device's pixel program";
  }
  Owned<ShaderObject> shader = CreateShaderObject(Core(), StageCode::Vertex, {.il = il});
  ASSERT_TRUE(shader);
  shader.reset();
  // The device's last commands wait until both compilers are back: the first lets the compile finish, and the device
  // then goes on to free the pool that the second is still to go into.
  std::atomic<u32> submitted = 0;
  std::promise<void> compilersBack;
  const std::shared_future<void> back = compilersBack.get_future().share();
  kernel.SetSubmissionObserver([&](const gpu::Submission&) {
    ++submitted;
    back.wait();
  });
  // The destroyer either waits for the running compile or sends its last commands without it; the workers stay
  // until that compile has finished, so their pool can be watched.
  const AsyncCompileThreadPool& workers = *pool.AsyncThreadPool();
  std::thread destroyer([&] { DestroyDevice(); });
  const bool stopped = Await([&] { return workers.DrainWaiters() != 0 || submitted != 0; });
  const u32 whileCompiling = submitted;
  ReleaseCompilers(pool);
  compilersBack.set_value();
  destroyer.join();
  kernel.SetSubmissionObserver({});
  EXPECT_TRUE(stopped) << "the destroyer neither waited for the compile nor sent its commands";
  EXPECT_EQ(whileCompiling, 0u) << "the device's last commands left while a compile ran";
  EXPECT_NE(submitted, 0u);
}

// The draw that needs a program still compiling on the worker waits for it, and points the vertex stage at its code.
TEST_F(AsyncCompileThreads, ADrawRecordedWhileItsShaderCompilesWaitsForIt) {
  constexpr u32 kDrawIndexAuto = 0x2D;
  constexpr u32 kVertexProgram = 0x2C48;
  const std::vector<u32> vertexIl = VertexShaderIl({{4, 0}});
  const std::vector<u32> pixelIl = PixelShaderIl();
  // The pixel program is made first: the vertex program's is the compile that the draw finds running.
  Owned<ShaderObject> pixel = CreateShaderObject(Core(), StageCode::Pixel, {.il = pixelIl});
  ASSERT_TRUE(pixel);
  FinishQueuedCompiles();
  HoldCompilers();
  Owned<ShaderObject> vertex = CreateShaderObject(Core(), StageCode::Vertex, {.il = vertexIl});
  ASSERT_TRUE(vertex);
  ShaderInstance* queued = Cache().FindOrCreate({.shader = vertex.get()}, true);
  ASSERT_TRUE(queued);
  EXPECT_FALSE(queued->IsReady());

  const InputElementRecord element{0, 0, DxgiFormat::R32G32B32A32Float, 0, 0, 0};
  Owned<ElementLayout> layout;
  ASSERT_EQ(Hwl().ConstructElementLayout(layout), HResult::Ok);
  ASSERT_EQ(layout->Init({.elements = &element, .elementCount = 1}, 0), HResult::Ok);
  BindTriangleDraw(*vertex, *pixel, *layout);

  bool waited = false;
  std::thread releaser([&] {
    waited = AwaitWaiters(*queued, 1);
    ReleaseCompilers();
  });
  Core().DrawInstanced(3, 1, 0, 0);
  releaser.join();
  EXPECT_TRUE(waited);
  EXPECT_TRUE(queued->IsReady());
  const DecodedBuffer buffer = Submit();
  EXPECT_EQ(buffer.Count(kDrawIndexAuto), 1u);
  EXPECT_EQ(buffer.registers.at(kVertexProgram), u32(queued->CodeAddress() >> 8));
  UnbindTriangleDraw();
}

}  // namespace
}  // namespace qor::test
