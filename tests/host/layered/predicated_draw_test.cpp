// A draw predicated on an occlusion predicate, through the layered road: it is skipped when the predicate's result is
// the value that it is predicated on, and runs, giving the reference's pixels, when it is not.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <span>
#include <tuple>
#include <vector>

#include "driver/device/resource_operations.h"
#include "driver/device/tiles/tile_operations.h"
#include "driver/device/tiles/tile_record.h"
#include "driver/hwl/hwl_blit_client.h"
#include "driver/hwl/hwl_device.h"
#include "host/jobs/job.h"
#include "host/layered/layered_job.h"
#include "tests/host/layered/layered_fixture.h"
#include "tests/support/driver_fixture.h"
#include "tests/support/resource_requests.h"

namespace qor::host {
namespace {

// Of the eleven-counter statistics query's result.
constexpr u32 kVertexInvocations = 2, kPixelInvocations = 7;
using Statistics = std::array<u64, 11>;

class PredicatedDraws : public LayeredDeviceTest {
 protected:
  // The predicate is always made over textured_blend_depth; `drawn` is the job that it predicates.
  explicit PredicatedDraws(const char* drawn = kPredicateJob, bool tinyBuffers = false)
      : predicateJob_(ReadJob(test::TestFile(kPredicateJob))),
        job_(ReadJob(test::TestFile(drawn))),
        tinyBuffers_(tinyBuffers) {}
  ~PredicatedDraws() override {
    DestroyAll();
    ExpectNoErrors();
  }

  // An occlusion predicate over textured_blend_depth's draw, whose samples all fail the depth test against a clear
  // of 0.
  QueryObject* PredicateOver(bool visible) {
    Job job = predicateJob_;
    if (!visible) job.depth->clear = 0;
    QueryObject* predicate = MakeQuery(QueryType::OcclusionPredicate);
    device_.Call<LayerOp::BeginQuery>({predicate});
    RunLayeredJob(device_, job);
    device_.Call<LayerOp::EndQuery>({predicate});
    EXPECT_EQ(QueryData<u32>(predicate), u32{visible});
    return predicate;
  }

  struct Predicated {
    JobResults results;
    Statistics counted;
  };
  // The job under the predicate, or under none, and what a statistics query around it counted.
  Predicated RunPredicated(QueryObject* predicate, bool value) {
    QueryObject* statistics = MakeQuery(QueryType::PipelineStatistics11);
    device_.Call<LayerOp::SetPredication>({predicate, value});
    device_.Call<LayerOp::BeginQuery>({statistics});
    JobResults results = RunLayeredJob(device_, job_);
    device_.Call<LayerOp::EndQuery>({statistics});
    device_.Call<LayerOp::SetPredication>({nullptr, false});
    return {std::move(results), QueryData<Statistics>(statistics)};
  }

  // Both senses over a predicate that is true and one that is false. A draw that runs counts what it counts under no
  // predicate and gives the reference's pixels; a skipped one counts nothing and leaves its new target as it was
  // made, all zero.
  void CheckEachSense() {
    const Statistics unpredicated = RunPredicated(nullptr, false).counted;
    ASSERT_NE(unpredicated[kVertexInvocations], 0u);
    ASSERT_NE(unpredicated[kPixelInvocations], 0u);
    for (const auto& [visible, value] : {std::tuple{true, true}, {true, false}, {false, false}, {false, true}}) {
      SCOPED_TRACE(testing::Message() << "predicate " << visible << ", predicated on " << value);
      const auto [results, counted] = RunPredicated(PredicateOver(visible), value);
      if (visible == value) {
        EXPECT_EQ(results.at(kTargetName), Bytes(results.at(kTargetName).size(), 0));
        EXPECT_EQ(counted, Statistics{});
      } else {
        EXPECT_NO_THROW(CheckResults(job_, results));
        EXPECT_EQ(counted, unpredicated);
      }
    }
  }

  // A buffer is cleared through a view under a predicate: the clear is left to the GPU, which alone reads the
  // predicate, and the buffer keeps its bytes when the predicate says to skip. One colour repeats in every dword and is
  // filled; the other is not and is copied from a row of its elements.
  void CheckBufferClears() {
    constexpr u32 kBufferBytes = 64;
    struct Case {
      DxgiFormat format;
      std::array<float, 4> colour;
      std::vector<u32> element;  // the colour as the format lays it down
    };
    const std::vector<Case> cases = {
        {DxgiFormat::R32Uint, {7, 0, 0, 0}, {7}},
        {DxgiFormat::R32G32B32A32Uint, {7, 8, 9, 10}, {7, 8, 9, 10}},
    };
    for (const Case& c : cases) {
      const u32 elementBytes = u32(c.element.size() * sizeof(u32)), elements = kBufferBytes / elementBytes;
      for (const auto& [visible, value] : {std::tuple{true, true}, {true, false}, {false, false}, {false, true}}) {
        SCOPED_TRACE(testing::Message() << "format " << u32(c.format) << ", predicate " << visible << ", predicated on "
                                        << value);
        const std::vector<std::byte> kept(kBufferBytes, kKept);
        Resource* buffer = Buffer(kept, BindFlag::RenderTarget | BindFlag::UnorderedAccess);
        ASSERT_NE(buffer, nullptr);
        ViewObject* view = View(ViewKind::RenderTarget,
                                {buffer, c.format, ViewDimension::Buffer, 0, 1, 0, 1, 0, elements, 0, 0, 0, 0});
        ASSERT_NE(view, nullptr);
        QueryObject* predicate = PredicateOver(visible);
        device_.Call<LayerOp::SetPredication>({predicate, value});
        device_.Call<LayerOp::ClearView>({view, c.colour.data(), std::span<const ddi::Rect>()});
        device_.Call<LayerOp::SetPredication>({nullptr, false});
        device_.Call<LayerOp::Flush>({0});

        std::vector<std::byte> expected = kept;
        if (visible != value) {
          for (u32 element = 0; element < elements; ++element) {
            std::memcpy(&expected[element * elementBytes], c.element.data(), elementBytes);
          }
        }
        EXPECT_EQ(Contents(buffer), expected);
      }
    }
  }

  static constexpr std::byte kKept{0xEE};

  // A buffer that holds `bytes`. A tiled one has one tile, mapped to a pool of its own and written through the tiles.
  Resource* Buffer(std::span<const std::byte> bytes, Flags<BindFlag> bind, bool tiled = false) {
    if (!tiled) return UploadedBuffer(bytes, bind);
    const MipSize mip{u32(kTileBytes), 1, 1, u32(kTileBytes), 1, 1};
    ResourceCreateRequest request = test::OneLevelRequest(mip, ResourceDimension::Buffer, bind);
    request.miscFlags.Set(ResourceMiscFlag::Tiled);
    ResourceCreateRequest poolRequest{};
    const MipSize poolSize{u32(kTileBytes), 1, 1, u32(kTileBytes), 1, 1};
    poolRequest.mipSizes = &poolSize;
    CreateTilePoolArgs pool{&poolRequest};
    EXPECT_EQ(device_.Call<LayerOp::CreateTilePool>({&pool}), HResult::Ok);
    if (!pool.pool) return nullptr;
    undo_.push_back([this, made = pool.pool] {
      DestroyTilePoolArgs args{made};
      device_.Call<LayerOp::DestroyTilePool>({&args});
    });
    Resource* buffer = CreateResource(request);
    if (!buffer) return nullptr;
    UpdateTileMappingsArgs everyTile{buffer, {1}, pool.pool, {1}};
    EXPECT_EQ(device_.Call<LayerOp::UpdateTileMappings>({&everyTile}), HResult::Ok);
    std::vector<std::byte> tile(kTileBytes);
    std::ranges::copy(bytes, tile.begin());
    const TileCoordinate origin{};
    const TileRegionSize one{.tileCount = 1};
    UpdateTilesArgs update{buffer, &origin, &one, tile.data()};
    device_.Call<LayerOp::UpdateTiles>({&update});
    return buffer;
  }

  std::vector<std::byte> Contents(Resource* buffer) {
    Mapping mapping;
    device_.Call<LayerOp::MapSubresource>({buffer, 0, ToUnderlying(MapType::Read), 0, &mapping});
    EXPECT_NE(mapping.data, nullptr);
    if (!mapping.data) return {};
    const auto* bytes = static_cast<const std::byte*>(mapping.data);
    std::vector<std::byte> contents(bytes, bytes + buffer->SubresourceAt(0).Layout().width);
    device_.Call<LayerOp::UnmapSubresource>({buffer, 0});
    return contents;
  }

  // A region of a buffer, or of a tiled buffer's tile, is copied into a buffer under a predicate: the copy is left to
  // the GPU, which alone reads the predicate, and the destination keeps its bytes when the predicate says to skip.
  void CheckRegionCopies() {
    constexpr u32 kBufferBytes = 256, kFrom = 32, kTo = 16, kBytes = 64;
    std::vector<std::byte> copied(kBufferBytes);
    for (u32 i = 0; i < kBufferBytes; ++i) copied[i] = std::byte(i * 7 + 1);
    const std::vector<std::byte> kept(kBufferBytes, kKept);
    for (const bool tiled : {false, true}) {
      Resource* source = Buffer(copied, BindFlag::ShaderResource, tiled);
      ASSERT_NE(source, nullptr);
      for (const auto& [visible, value] : {std::tuple{true, true}, {true, false}, {false, false}, {false, true}}) {
        SCOPED_TRACE(testing::Message() << (tiled ? "tiled" : "plain") << " source, predicate " << visible
                                        << ", predicated on " << value);
        Resource* destination = Buffer(kept, BindFlag::ShaderResource);
        ASSERT_NE(destination, nullptr);
        QueryObject* predicate = PredicateOver(visible);
        const ddi::Box box{kFrom, 0, 0, kFrom + kBytes, 1, 1};
        CopySubresourceRegionArgs copy{destination, 0, kTo, 0, 0, source, 0, &box};
        device_.Call<LayerOp::SetPredication>({predicate, value});
        device_.Call<LayerOp::CopySubresourceRegion>({&copy});
        device_.Call<LayerOp::SetPredication>({nullptr, false});
        device_.Call<LayerOp::Flush>({0});

        std::vector<std::byte> expected = kept;
        if (visible != value) std::copy_n(copied.begin() + kFrom, kBytes, expected.begin() + kTo);
        EXPECT_EQ(Contents(destination), expected);
      }
    }
    // Boxes that overlap within one buffer are the CPU's to copy, which it cannot do under a predicate: the copy is
    // reported and writes nothing.
    Resource* buffer = Buffer(copied, BindFlag::ShaderResource);
    ASSERT_NE(buffer, nullptr);
    const ddi::Box box{kFrom, 0, 0, kFrom + kBytes, 1, 1};
    CopySubresourceRegionArgs copy{buffer, 0, kFrom + kBytes / 2, 0, 0, buffer, 0, &box};
    device_.Call<LayerOp::SetPredication>({PredicateOver(true), false});
    device_.Call<LayerOp::CopySubresourceRegion>({&copy});
    device_.Call<LayerOp::SetPredication>({nullptr, false});
    EXPECT_EQ(device_.TakeReportedErrors(), std::vector<HResult>{HResult::NotImplemented});
    EXPECT_EQ(Contents(buffer), copied);
  }

  // Whole depth targets of several samples and one format are copied as their memory lies, with their hierarchical
  // depth: under a predicate in a dispatch, which leaves every stored byte when the predicate says to skip.
  void CheckMultisampledCopies() {
    auto& hwl = static_cast<HwlDevice&>(device_.Device().Core());
    for (const auto& [visible, value] : {std::tuple{true, true}, {true, false}, {false, false}, {false, true}}) {
      SCOPED_TRACE(testing::Message() << "predicate " << visible << ", predicated on " << value);
      constexpr u32 kSide = 32;
      const MipSize size{kSide, kSide, 1, kSide, kSide, 1};
      ResourceCreateRequest request{};
      request.mipSizes = &size;
      request.dimension = ResourceDimension::Texture2D;
      request.format = DxgiFormat::D32Float;
      request.usage = ToUnderlying(ResourceUsage::Default);
      request.bindFlags = BindFlag::DepthStencil;
      request.mipLevels = request.arraySize = 1;
      request.sampleCount = 4;
      Resource* from = CreateResource(request);
      Resource* to = CreateResource(request);
      ASSERT_TRUE(from && to);
      Subresource& source = from->SubresourceAt(0);
      Subresource& destination = to->SubresourceAt(0);
      const u32 dwords = u32(StoredBytes(source).size() / 4);
      ASSERT_TRUE(hwl.FillMemory(*source.Allocation(), u32(source.Layout().offset), 0x01030507u, dwords));
      ASSERT_TRUE(hwl.FillMemory(*destination.Allocation(), u32(destination.Layout().offset), 0xDEADBEEF, dwords));
      device_.Call<LayerOp::Flush>({0});
      const std::vector<std::byte> before = StoredBytes(destination);
      QueryObject* predicate = PredicateOver(visible);
      device_.Call<LayerOp::SetPredication>({predicate, value});
      CopySubresourceRegionArgs whole{to, 0, 0, 0, 0, from, 0, nullptr};
      device_.Call<LayerOp::CopySubresourceRegion>({&whole});
      device_.Call<LayerOp::SetPredication>({nullptr, false});
      device_.Call<LayerOp::Flush>({0});
      EXPECT_TRUE(StoredBytes(destination) == (visible != value ? StoredBytes(source) : before));
    }
  }

  struct TextureDesc {
    DxgiFormat format = DxgiFormat::R8G8B8A8Unorm;
    Flags<BindFlag> bind = BindFlag::ShaderResource;
    u32 samples = 1;
    bool tiled = false;
    u32 mips = 1;
  };
  static constexpr u32 kSide = 64;

  // A square texture whose stored bytes are `seed`'s own. A tiled one has all its tiles mapped to a pool of its own.
  Resource* Texture(const TextureDesc& desc, u32 seed) {
    Vector<MipSize> sizes;
    BuildMipSizeList(1, desc.mips, kSide, kSide, 1, sizes);
    ResourceCreateRequest request{};
    request.mipSizes = sizes.begin();
    request.dimension = ResourceDimension::Texture2D;
    request.format = desc.format;
    request.usage = ToUnderlying(ResourceUsage::Default);
    request.bindFlags = desc.bind;
    request.miscFlags.Set(ResourceMiscFlag::Tiled, desc.tiled);
    request.mipLevels = desc.mips;
    request.arraySize = 1;
    request.sampleCount = desc.samples;
    Resource* texture = CreateResource(request);
    if (!texture) return nullptr;
    if (desc.tiled && !MapEveryTile(texture)) return nullptr;
    for (u32 mip = 0; mip < desc.mips; ++mip) {
      Subresource& subresource = texture->SubresourceAt(mip);
      if (desc.samples > 1 || desc.tiled) {
        auto& hwl = static_cast<HwlDevice&>(device_.Device().Core());
        const u32 dwords = u32(StoredBytes(subresource).size() / 4);
        EXPECT_TRUE(
            hwl.FillMemory(*subresource.Allocation(), u32(subresource.Layout().offset), 0x01030507u * seed, dwords));
      } else {
        const u32 side = kSide >> mip;
        const std::vector<std::byte> texels = Pattern(side * side * 4, seed + mip);
        UpdateSubresourceArgs upload{texture, mip, nullptr, texels.data(), side * 4, side * side * 4, 0};
        device_.Call<LayerOp::UpdateSubresource>({&upload});
      }
    }
    return texture;
  }

  bool MapEveryTile(Resource* resource) {
    ResourceCreateRequest poolRequest{};
    const u32 bytes = resource->Tiles()->TileCount() * u32(kTileBytes);
    const MipSize poolSize{bytes, 1, 1, bytes, 1, 1};
    poolRequest.mipSizes = &poolSize;
    CreateTilePoolArgs pool{&poolRequest};
    EXPECT_EQ(device_.Call<LayerOp::CreateTilePool>({&pool}), HResult::Ok);
    if (!pool.pool) return false;
    undo_.push_back([this, made = pool.pool] {
      DestroyTilePoolArgs args{made};
      device_.Call<LayerOp::DestroyTilePool>({&args});
    });
    UpdateTileMappingsArgs everyTile{resource, {1}, pool.pool, {1}};
    return device_.Call<LayerOp::UpdateTileMappings>({&everyTile}) == HResult::Ok;
  }

  static std::vector<std::byte> Pattern(u32 bytes, u32 seed) {
    std::vector<std::byte> pattern(bytes);
    for (u32 i = 0; i < bytes; ++i) pattern[i] = std::byte(i * 13 + seed * 101 + (i >> 8));
    return pattern;
  }

  // Each kind of copy that the core device records under a predicate is made on fresh resources three times: under no
  // predicate, which gives the bytes that it writes; under a predicate that says to skip, which leaves every stored
  // byte; and under one that says to run, which writes what the first did. A copy that only the CPU could make is
  // reported and writes nothing: so are the drawn copies where their drawing pass does not fit a tiny command buffer,
  // in which resolves, mip generation and copies of depth targets fail under no predicate too.
  void CheckEveryCopyKind() {
    struct Copy {
      Subresource* destination;
      std::function<void()> run;
    };
    enum class Outcome { Honoured, Reported, ReportedInTinyBuffers };
    struct Case {
      const char* name;
      std::function<Copy()> make;
      Outcome outcome = Outcome::Honoured;
      bool failsInTinyBuffers = false;  // even under no predicate
    };
    const ddi::Box box{3, 5, 0, 40, 33, 1};
    const auto region = [&](TextureDesc to, TextureDesc from) {
      return [=, this] {
        Resource* destination = Texture(to, 1);
        Resource* source = Texture(from, 2);
        return Copy{&destination->SubresourceAt(0), [=, this] {
                      CopySubresourceRegionArgs copy{destination, 0, 10, 2, 0, source, 0, &box};
                      device_.Call<LayerOp::CopySubresourceRegion>({&copy});
                    }};
      };
    };
    // The hardware layer's copy of a box into a box, predicated as the device is.
    const ddi::Box whole{0, 0, 0, kSide, kSide, 1};
    const auto boxes = [&](TextureDesc to, TextureDesc from, ddi::Box copied) {
      return [=, this] {
        Resource* destination = Texture(to, 1);
        Resource* source = Texture(from, 2);
        return Copy{&destination->SubresourceAt(0), [=, this] {
                      auto& hwl = static_cast<HwlDevice&>(device_.Device().Core());
                      RegionCopyRecord record;
                      record.flags.Set(RegionCopyFlag::Predicated, hwl.IsPredicated());
                      EXPECT_EQ(hwl.CopyRegionBoxes(source->SubresourceAt(0), destination->SubresourceAt(0), copied,
                                                    copied, record),
                                HResult::Ok);
                    }};
      };
    };
    const TextureDesc plain, tiled{.tiled = true}, target{.bind = BindFlag::ShaderResource | BindFlag::RenderTarget};
    const TextureDesc samples{.bind = BindFlag::ShaderResource | BindFlag::RenderTarget, .samples = 4};
    const TextureDesc depth{.format = DxgiFormat::D32Float, .bind = BindFlag::DepthStencil};
    const std::vector<std::byte> rows = Pattern(kSide * kSide * 4, 3);
    const std::vector<Case> cases = {
        {"a region of a texture", region(plain, plain), Outcome::ReportedInTinyBuffers},
        {"a whole texture",
         [&, this] {
           Resource* destination = Texture(plain, 1);
           Resource* source = Texture(plain, 2);
           return Copy{&destination->SubresourceAt(0), [=, this] {
                         device_.Call<LayerOp::CopyResource>({destination, source});
                       }};
         },
         Outcome::ReportedInTinyBuffers},
        {"rows uploaded into a texture",
         [&, this] {
           Resource* destination = Texture(plain, 1);
           return Copy{&destination->SubresourceAt(0), [&, this, destination] {
                         UpdateSubresourceArgs upload{destination, 0, &box, rows.data(), kSide * 4, 0, 0};
                         device_.Call<LayerOp::UpdateSubresource>({&upload});
                       }};
         },
         Outcome::ReportedInTinyBuffers},
        {"rows uploaded into a buffer",
         [&, this] {
           Resource* destination = Buffer(Pattern(256, 1), BindFlag::ShaderResource);
           return Copy{&destination->SubresourceAt(0), [&, this, destination] {
                         const ddi::Box bytes{16, 0, 0, 200, 1, 1};
                         UpdateSubresourceArgs upload{destination, 0, &bytes, rows.data(), 0, 0, 0};
                         device_.Call<LayerOp::UpdateSubresource>({&upload});
                       }};
         }},
        {"a region of a tiled texture", region(plain, tiled)},
        {"a region into a tiled texture", region(tiled, plain)},
        {"a region of a texture cleared in full",
         [&, this] {
           Resource* destination = Texture(plain, 1);
           Resource* source = Texture(target, 2);
           const std::array<float, 4> colour{0.25f, 0.5f, 1.0f, 0.0f};
           device_.Call<LayerOp::ClearView>(
               {View(ViewKind::RenderTarget, {source, DxgiFormat::R8G8B8A8Unorm, ViewDimension::Texture2D, 0, 1, 0, 1}),
                colour.data(), std::span<const ddi::Rect>()});
           return Copy{&destination->SubresourceAt(0), [=, this] {
                         CopySubresourceRegionArgs copy{destination, 0, 10, 2, 0, source, 0, &box};
                         device_.Call<LayerOp::CopySubresourceRegion>({&copy});
                       }};
         }},
        {"samples resolved",
         [&, this] {
           Resource* destination = Texture(target, 1);
           Resource* source = Texture(samples, 2);
           return Copy{&destination->SubresourceAt(0), [=, this] {
                         ResolveSubresourceArgs resolve{destination, 0, source, 0, DxgiFormat::R8G8B8A8Unorm};
                         device_.Call<LayerOp::ResolveSubresource>({&resolve});
                       }};
         },
         Outcome::Honoured, true},
        {"levels generated",
         [&, this] {
           Resource* texture = Texture({.bind = target.bind, .mips = 2}, 1);
           ViewObject* view = View(ViewKind::ShaderResource,
                                   {texture, DxgiFormat::R8G8B8A8Unorm, ViewDimension::Texture2D, 0, 2, 0, 1});
           return Copy{&texture->SubresourceAt(1), [=, this] { device_.Call<LayerOp::GenerateMips>({view}); }};
         },
         Outcome::Honoured, true},
        {"a whole target copied into another as it lies", boxes(target, target, whole), Outcome::Honoured, true},
        {"a box copied into a box of another target", boxes(target, target, box), Outcome::Honoured, true},
        {"a region of a depth target", region(depth, depth), Outcome::Reported, true},
        {"a region of samples", region(samples, samples), Outcome::Reported},
    };
    // What a case makes is in place before the copy is recorded.
    const auto make = [this](const Case& c) {
      Copy copy = c.make();
      device_.Call<LayerOp::Flush>({0});
      return copy;
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      if (tinyBuffers_ && c.failsInTinyBuffers) continue;
      const bool reported =
          c.outcome == Outcome::Reported || (tinyBuffers_ && c.outcome == Outcome::ReportedInTinyBuffers);
      const Copy unpredicated = make(c);
      ASSERT_EQ(device_.TakeReportedErrors(), std::vector<HResult>()) << "made";
      const std::vector<std::byte> before = StoredBytes(*unpredicated.destination);
      unpredicated.run();
      device_.Call<LayerOp::Flush>({0});
      ASSERT_EQ(device_.TakeReportedErrors(), std::vector<HResult>()) << "copied under no predicate";
      const std::vector<std::byte> copied = StoredBytes(*unpredicated.destination);
      ASSERT_FALSE(copied == before) << "the copy writes nothing";
      for (const bool skipped : {true, false}) {
        SCOPED_TRACE(skipped ? "predicated to skip" : "predicated to run");
        const Copy copy = make(c);
        ASSERT_TRUE(StoredBytes(*copy.destination) == before) << "fresh resources differ";
        device_.Call<LayerOp::SetPredication>({PredicateOver(true), skipped});
        copy.run();
        device_.Call<LayerOp::SetPredication>({nullptr, false});
        device_.Call<LayerOp::Flush>({0});
        if (reported) {
          EXPECT_EQ(device_.TakeReportedErrors(), std::vector<HResult>{HResult::NotImplemented});
          EXPECT_TRUE(StoredBytes(*copy.destination) == before);
        } else {
          EXPECT_EQ(device_.TakeReportedErrors(), std::vector<HResult>());
          EXPECT_TRUE(StoredBytes(*copy.destination) == (skipped ? before : copied));
        }
      }
      DestroyAll();
    }
  }

  static constexpr char kPredicateJob[] = "jobs/textured_blend_depth.json";
  const Job predicateJob_, job_;
  const bool tinyBuffers_;
};

TEST_P(PredicatedDraws, AreSkippedWhenThePredicateSaysSoAndRunWhenItDoesNot) { CheckEachSense(); }
TEST_P(PredicatedDraws, ABufferClearIsSkippedWhenThePredicateSaysSo) { CheckBufferClears(); }
TEST_P(PredicatedDraws, ARegionCopyIsSkippedWhenThePredicateSaysSo) { CheckRegionCopies(); }
TEST_P(PredicatedDraws, AMultisampledCopyIsSkippedWhenThePredicateSaysSo) { CheckMultisampledCopies(); }
TEST_P(PredicatedDraws, EveryKindOfCopyIsSkippedWhenThePredicateSaysSoOrReported) { CheckEveryCopyKind(); }

QOR_ON_EACH_CHIP(PredicatedDraws);

// Command buffers too small for a drawing pass of the blit library. The CPU clears a depth target in its place, which
// it cannot do under a predicate that only the GPU reads, so the drawn job has no depth.
struct PredicatedDrawsInTinyBuffers : TinyCommandBuffers, PredicatedDraws {
  PredicatedDrawsInTinyBuffers() : PredicatedDraws("jobs/textured_quad.json", true) {}
};

TEST_P(PredicatedDrawsInTinyBuffers, AreSkippedWhenThePredicateSaysSoAndRunWhenItDoesNot) { CheckEachSense(); }
TEST_P(PredicatedDrawsInTinyBuffers, ABufferClearIsSkippedWhenThePredicateSaysSo) { CheckBufferClears(); }
TEST_P(PredicatedDrawsInTinyBuffers, ARegionCopyIsSkippedWhenThePredicateSaysSo) { CheckRegionCopies(); }
TEST_P(PredicatedDrawsInTinyBuffers, EveryKindOfCopyIsSkippedWhenThePredicateSaysSoOrReported) { CheckEveryCopyKind(); }

QOR_ON_EACH_CHIP(PredicatedDrawsInTinyBuffers);

}  // namespace
}  // namespace qor::host
