// View clears, queries, state objects and the bindings of the later stages, called through the entry table as a
// layered runtime calls them: each arrives, does its work and leaves nothing wrong with the kernel.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstring>

#include "driver/device/binding_state.h"
#include "driver/device/core_device.h"
#include "driver/device/query_object.h"
#include "driver/device/resource.h"
#include "driver/device/state_objects.h"
#include "driver/device/view_object.h"
#include "driver/services/ddi_device.h"
#include "host/kernel/kernel.h"
#include "host/layered/layered_device.h"
#include "platform/posix/testing.h"
#include "tests/host/layered/layered_driver.h"
#include "tests/support/resource_requests.h"

namespace qor::host {
namespace {

// Creates textures, views, queries and states through the device's Call, then checks the result in
// mapped memory or in the core device's own records. The fixture keeps the textures its helpers
// make until teardown, while a view, query or state is the test's to destroy unless it is put in
// the fixture's list. Teardown expects no reported error, so a test that provokes one must take it
// first, and taking it empties the report. The mip tests work out the expected levels on the CPU
// and compare floats for equality, which holds because their inputs average without rounding.
constexpr u32 kSide = 8;

struct CoreOperations : testing::Test, LayeredDriver {
  ~CoreOperations() override {
    // Views go before resources because a view refers to the resource it was made over.
    for (ViewObject* view : views) device.Call<LayerOp::DestroyRenderTargetView>({view});
    for (Resource* resource : resources) device.Call<LayerOp::DestroyResource>({resource});
    // Checked after the destroy calls, so that an error reported by destruction fails the test as
    // well.
    EXPECT_EQ(device.TakeReportedErrors(), std::vector<HResult>());
    EXPECT_EQ(kernel.TakeErrors(), std::vector<std::string>());
  }

  // Makes a texture of one level, kSide texels square, and lists it for teardown. A failed
  // creation is recorded without ending the test and gives null, so callers assert on the result
  // before they use it.
  Resource* Texture(DxgiFormat format, Flags<BindFlag> bind) {
    const MipSize size{kSide, kSide, 1, kSide, kSide, 1};
    ResourceCreateRequest request = test::OneLevelRequest(size, ResourceDimension::Texture2D, bind, format);
    Resource* resource = device.Call<LayerOp::CreateResource>({&request});
    EXPECT_NE(resource, nullptr);
    if (resource) resources.push_back(resource);
    return resource;
  }

  // Four floats a texel, with its levels, that shaders read and draws write.
  Resource* LevelledTexture(ResourceDimension dimension, u32 mips, u32 width, u32 height, u32 depth) {
    Vector<MipSize> sizes;
    BuildMipSizeList(1, mips, width, height, depth, sizes);
    ResourceCreateRequest request{};
    // The request points into sizes and does not hold the list, so sizes must stay alive and
    // unchanged until the create call has returned.
    request.mipSizes = sizes.begin();
    request.dimension = dimension;
    request.usage = ToUnderlying(ResourceUsage::Default);
    request.bindFlags = BindFlag::ShaderResource | BindFlag::RenderTarget;
    request.mipLevels = mips;
    // A volume has an array size of 1 too: its slices are counted by the depth given to the size
    // list.
    request.arraySize = request.sampleCount = 1;
    request.format = DxgiFormat::R32G32B32A32Float;
    Resource* resource = device.Call<LayerOp::CreateResource>({&request});
    EXPECT_NE(resource, nullptr);
    if (resource) resources.push_back(resource);
    return resource;
  }

  // Each kind of view has its own entry and argument struct but takes the same request, so both
  // are template parameters. The view has the resource's own format and covers one level. It is
  // not listed for teardown: the caller destroys it or, for a render target view, adds it to
  // views.
  template <LayerOp create, typename Args>
  ViewObject* View(Resource* resource) {
    const ViewRequest request{.resource = resource,
                              .format = resource->Desc().format,
                              .dimension = ViewDimension::Texture2D,
                              .mipCount = 1,
                              .count = 1};
    Args args{{&request, 0, nullptr}};
    EXPECT_EQ(device.Call<create>({&args}), HResult::Ok);
    return args.view;
  }

  // Every texel of subresource 0 as four bytes.
  std::vector<u32> Texels(Resource* resource) {
    // Zeroed first, because the call's result is not looked at: data that is still null is how a
    // failed map is noticed.
    Mapping mapped{};
    device.Call<LayerOp::MapSubresource>({resource, 0, ToUnderlying(MapType::Read), 0, &mapped});
    std::vector<u32> texels(kSide * kSide);
    if (!mapped.data) {
      ADD_FAILURE() << "not mapped";
      // The caller still gets 64 zero texels, so its comparison runs on a vector of the right
      // size.
      return texels;
    }
    for (u32 y = 0; y < kSide; ++y) {
      // Rows are copied one by one because the mapped pitch may be larger than the 32 bytes of
      // texels in a row. Row 3 is read at 3 * rowPitch and lands at texel 24, which leaves the
      // result tightly packed.
      std::memcpy(&texels[y * kSide], static_cast<const std::byte*>(mapped.data) + y * mapped.rowPitch, kSide * 4);
    }
    device.Call<LayerOp::UnmapSubresource>({resource, 0});
    return texels;
  }

  std::vector<Resource*> resources;
  // Teardown destroys every entry as a render target view, so views of other kinds must not be
  // added.
  std::vector<ViewObject*> views;
};

TEST_F(CoreOperations, ClearsATargetThroughItsView) {
  Resource* colour = Texture(DxgiFormat::R8G8B8A8Unorm, BindFlag::RenderTarget | BindFlag::ShaderResource);
  Resource* depth = Texture(DxgiFormat::D32Float, BindFlag::DepthStencil);
  ASSERT_TRUE(colour && depth);
  ViewObject* target = View<LayerOp::CreateRenderTargetView, CreateRenderTargetViewArgs>(colour);
  ViewObject* depthView = View<LayerOp::CreateDepthStencilView, CreateDepthStencilViewArgs>(depth);
  ASSERT_TRUE(target && depthView);
  views.push_back(target);
  // Addresses are compared: the view must lead back to this very resource, not to an equal one.
  EXPECT_EQ(&depthView->GetResource(), depth);

  const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  device.Call<LayerOp::ClearRenderTargetView>({target, red});
  // A channel of 1.0 is stored as 255. Red is the lowest byte of the little-endian word and alpha
  // the highest, so opaque red reads as 0xFF0000FF.
  EXPECT_EQ(Texels(colour), std::vector<u32>(kSide * kSide, 0xFF0000FFu));
  // Read after Texels has mapped the texture, so this also requires that mapping for reading
  // leaves the recorded state alone.
  EXPECT_EQ(colour->SubresourceAt(0).Usage(), UsageState::ClearedInFull);
  // Destroyed here by its own entry, since the list holds render target views.
  device.Call<LayerOp::DestroyDepthStencilView>({depthView});
}

// An alias is a second resource over the first one's description and layouts. Of a texture, which does not share its
// source's memory by default, it has no memory of its own.
TEST_F(CoreOperations, AnAliasTakesTheDescriptionAndLayoutsOfItsSource) {
  Resource* source = Texture(DxgiFormat::R8G8B8A8Unorm, BindFlag::ShaderResource);
  ASSERT_NE(source, nullptr);
  std::vector<u32> texels(kSide * kSide);
  // The 64 values all differ, and the largest, 0x01020304 * 64 = 0x4080C100, still fits in 32
  // bits, so a misplaced texel cannot go unnoticed.
  for (u32 i = 0; i < texels.size(); ++i) texels[i] = 0x01020304u * (i + 1);
  // No box is given, so the whole subresource is written. The pitches describe packed data: 32
  // bytes a row and 256 in all.
  UpdateSubresourceArgs upload{source, 0, nullptr, texels.data(), kSide * 4, kSide * kSide * 4, 0};
  device.Call<LayerOp::UpdateSubresource>({&upload});
  CreateResourceAliasArgs alias{source, 0x77, nullptr};
  ASSERT_EQ(device.Call<LayerOp::CreateResourceAlias>({&alias}), HResult::Ok);
  ASSERT_NE(alias.resource, nullptr);
  // The addresses must match: the alias shares the description object itself and has no copy.
  EXPECT_EQ(&alias.resource->Desc(), &source->Desc());
  EXPECT_EQ(alias.resource->SubresourceAt(0).Layout().pitch, source->SubresourceAt(0).Layout().pitch);
  EXPECT_FALSE(source->Desc().Has(ResourceDescFlag::SharesSourceAllocation));
  EXPECT_EQ(alias.resource->SubresourceAt(0).Allocation(), nullptr);
  // Without memory of its own, it has no slice that a rename could have given it.
  const RenameRecord rename{source->SubresourceAt(0).Allocation(), 0};
  // The record names the source's allocation, which the alias does not hold. The call gives no
  // result to test, so the refusal shows in the reported errors.
  ApplySubresourceRenameArgs apply{alias.resource, 0, &rename};
  device.Call<LayerOp::ApplySubresourceRename>({&apply});
  EXPECT_EQ(device.TakeReportedErrors(), std::vector{HResult::InvalidArg});
  // The alias is in no list, so it is destroyed here, while its source is still alive. The texels
  // are read afterwards to show that this did not release or change the source's memory.
  device.Call<LayerOp::DestroyResource>({alias.resource});
  EXPECT_EQ(Texels(source), texels) << "the source keeps its memory";
  CreateResourceAliasArgs none{nullptr, 0x78, nullptr};
  EXPECT_EQ(device.Call<LayerOp::CreateResourceAlias>({&none}), HResult::Fail);
  // A null source is both returned as a failure and reported, so the report has to be taken here
  // or teardown would fail.
  EXPECT_EQ(device.TakeReportedErrors(), std::vector{HResult::Fail});
}

// Eight texels of one bit share a byte: an upload moves whole rows of them, and reading them back gives the same bits.
TEST_F(CoreOperations, UploadsIntoATextureOfOneBitTexels) {
  // A row of 64 texels takes 64 / 8 = 8 bytes, and the eight rows take 64 bytes.
  constexpr u32 kWidth = 64, kHeight = 8, kRowBytes = kWidth / 8;
  const MipSize size{kWidth, kHeight, 1, kWidth, kHeight, 1};
  ResourceCreateRequest request =
      test::OneLevelRequest(size, ResourceDimension::Texture2D, BindFlag::ShaderResource, DxgiFormat::R1Unorm);
  Resource* texture = device.Call<LayerOp::CreateResource>({&request});
  ASSERT_NE(texture, nullptr);
  resources.push_back(texture);
  std::vector<u8> bits(kRowBytes * kHeight);
  // 37 is odd, so the products differ in their low byte for all 64 indices and no two bytes of the
  // pattern are equal: the first are 0x5A and 0x7F. A swapped row or a shifted byte therefore
  // shows.
  for (u32 i = 0; i < bits.size(); ++i) bits[i] = u8(0x5A ^ (i * 37));
  // The row pitch counts bytes, 8 here, and not the 64 texels of the row.
  UpdateSubresourceArgs upload{texture, 0, nullptr, bits.data(), kRowBytes, kRowBytes * kHeight, 0};
  device.Call<LayerOp::UpdateSubresource>({&upload});
  EXPECT_EQ(device.TakeReportedErrors(), std::vector<HResult>());
  Mapping mapped{};
  device.Call<LayerOp::MapSubresource>({texture, 0, ToUnderlying(MapType::Read), 0, &mapped});
  ASSERT_NE(mapped.data, nullptr);
  for (u32 y = 0; y < kHeight; ++y) {
    const auto* row = static_cast<const u8*>(mapped.data) + y * mapped.rowPitch;
    // Only the first 8 bytes of a mapped row are texels; what the pitch adds after them is not
    // compared.
    EXPECT_EQ(std::vector<u8>(row, row + kRowBytes),
              std::vector<u8>(bits.data() + y * kRowBytes, bits.data() + (y + 1) * kRowBytes))
        << y;
  }
  device.Call<LayerOp::UnmapSubresource>({texture, 0});
}

// A clear of a compressed texture counts its boxes in blocks; where there is no memory for them the clear is reported
// and nothing is cleared.
TEST_F(CoreOperations, AClearThatCannotCountItsBlocksIsReported) {
  Resource* texture = Texture(DxgiFormat::BC1Unorm, BindFlag::ShaderResource);
  ASSERT_NE(texture, nullptr);
  Subresource& subresource = texture->SubresourceAt(0);
  const UsageState before = subresource.Usage();
  // The box is given in texels: 4 by 4 of them make one BC1 block.
  const ddi::Box box{0, 0, 0, 4, 4, 1};
  // The next heap allocation is made to fail, which is the first one the clear attempts. The
  // failure is withdrawn straight after the clear so that nothing later can meet it.
  platform::testing::FailHeapAllocationAfter(0);
  // Called on the subresource itself and not through the entry table; the error still arrives
  // among those the device reports.
  subresource.Clear({.boxes = &box, .format = DxgiFormat::BC1Unorm, .boxCount = 1});
  platform::testing::FailHeapAllocationAfter(std::nullopt);
  EXPECT_EQ(device.TakeReportedErrors(), std::vector{HResult::OutOfMemory});
  EXPECT_EQ(subresource.Usage(), before);
}

// A query without a begin is ended only; its result is there once the end has been submitted, which a caller that may
// not flush waits for.
TEST_F(CoreOperations, QueriesAnswerOnceTheirEndIsSubmitted) {
  const QueryDesc event{QueryType::Event, 0};
  CreateQueryArgs create{&event, 1, nullptr};
  ASSERT_EQ(device.Call<LayerOp::CreateQuery>({&create}), HResult::Ok);
  QueryObject* query = create.query;
  ASSERT_NE(query, nullptr);
  device.Call<LayerOp::EndQuery>({query});
  u32 signalled = 0;
  // This must come before the call that may flush: that one submits the end, after which there
  // would be no unfinished query left to ask about. False means not ready yet and is no error, so
  // nothing is reported.
  EXPECT_EQ(device.Call<LayerOp::GetQueryData>({query, &signalled, 4, ToUnderlying(QueryDataFlag::DoNotFlush)}),
            HResult::False);
  EXPECT_EQ(device.Call<LayerOp::GetQueryData>({query, &signalled, 4, 0}), HResult::Ok);
  EXPECT_EQ(signalled, 1u);
  device.Call<LayerOp::DestroyQuery>({query});

  const QueryDesc disjoint{QueryType::TimestampDisjoint, 0};
  // The arguments are used again for a second query; the first has been destroyed by now, so no
  // pointer is lost.
  create = {&disjoint, 1, nullptr};
  ASSERT_EQ(device.Call<LayerOp::CreateQuery>({&create}), HResult::Ok);
  device.Call<LayerOp::BeginQuery>({create.query});
  device.Call<LayerOp::EndQuery>({create.query});
  // Eight bytes and four, padded to the 16 that are passed as the size. Both fields start at
  // values the checks reject, so an answer that was never written fails.
  struct {
    u64 frequency;
    u32 disjoint;
  } answer{0, 1};
  EXPECT_EQ(device.Call<LayerOp::GetQueryData>({create.query, &answer, 16, 0}), HResult::Ok);
  EXPECT_NE(answer.frequency, 0u);
  EXPECT_EQ(answer.disjoint, 0u);
  device.Call<LayerOp::DestroyQuery>({create.query});
}

// The later stages keep their bindings as the vertex and pixel stages do, and a depth-stencil state its reference.
TEST_F(CoreOperations, BindsTheStatesAndViewsOfEveryStage) {
  ddi::DepthStencilDesc desc{};
  desc.depthEnable = 1;
  desc.depthWriteMask = 1;
  desc.depthFunc = ddi::CompareFunc(2);
  CreateDepthStencilStateArgs state{&desc, 1, nullptr};
  ASSERT_EQ(device.Call<LayerOp::CreateDepthStencilState>({&state}), HResult::Ok);
  ASSERT_NE(state.state, nullptr);
  device.Call<LayerOp::SetDepthStencilState>({state.state, 3});
  // Read from the core device's own bindings, which shows that the call through the table reached
  // it.
  EXPECT_EQ(Core().Bindings().depthStencilState, state.state);
  EXPECT_EQ(Core().Bindings().stencilRef, 3u);

  Resource* texture = Texture(DxgiFormat::R8G8B8A8Unorm, BindFlag::ShaderResource);
  ASSERT_NE(texture, nullptr);
  ViewObject* view = View<LayerOp::CreateShaderResourceView, CreateShaderResourceViewArgs>(texture);
  ASSERT_NE(view, nullptr);
  // The entry is a template argument and cannot be chosen by a loop at run time. A lambda without
  // captures converts to a plain function pointer, so a table of them can be walked instead.
  struct StageSetter {
    StageCode stage;
    void (*set)(LayeredDevice&, ViewObject*);
  };
  const StageSetter setters[] = {
      {StageCode::Hull,
       [](LayeredDevice& d, ViewObject* v) {
         // The span covers the lambda's own parameter, so it is valid only during the call. The
         // view goes to slot 2, with the two slots before it left empty.
         d.Call<LayerOp::SetHullShaderResources>({2, std::span(&v, 1)});
       }},
      {StageCode::Domain,
       [](LayeredDevice& d, ViewObject* v) {
         d.Call<LayerOp::SetDomainShaderResources>({2, std::span(&v, 1)});
       }},
      {StageCode::Geometry,
       [](LayeredDevice& d, ViewObject* v) {
         d.Call<LayerOp::SetGeometryShaderResources>({2, std::span(&v, 1)});
       }},
  };
  for (const StageSetter& setter : setters) {
    setter.set(device, view);
    const auto bound = Core().Bindings().Stage(setter.stage).resourceViews.Used();
    // The used range runs from slot 0 to the highest bound slot, so one view in slot 2 gives a
    // size of 3.
    ASSERT_EQ(bound.size(), 3u);
    EXPECT_EQ(bound[2], view);
  }
  // A second loop, so that the view is bound to all three stages at once before the first of them
  // lets go of it.
  for (const StageSetter& setter : setters) {
    setter.set(device, nullptr);
    // Read from the slots and not from Used(), whose range need not reach slot 2 once that is
    // empty.
    EXPECT_EQ(Core().Bindings().Stage(setter.stage).resourceViews.slots[2], nullptr) << "a view that stays bound";
  }
  // Every stage has released the view by now. The depth-stencil state is likewise replaced by null
  // before it is destroyed, so that the bindings keep no pointer to a destroyed object.
  device.Call<LayerOp::DestroyShaderResourceView>({view});
  device.Call<LayerOp::SetDepthStencilState>({nullptr, 0});
  device.Call<LayerOp::DestroyDepthStencilState>({state.state});
}

// A resource's memory is resident, can be offered and taken back whole, and is not busy while nothing uses it.
TEST_F(CoreOperations, AnswersForTheMemoryOfAResource) {
  Resource* texture = Texture(DxgiFormat::R8G8B8A8Unorm, BindFlag::ShaderResource);
  ASSERT_NE(texture, nullptr);
  Resource* const listed[] = {texture};
  // Lists this short take nothing of the heap: a failure kept ready for its next operation is still to come after.
  ResidencyStatus status{};
  // One armed failure covers the three calls below. If any of them used the heap, it would use the
  // failure up, and the pending check after them would be false.
  platform::testing::FailHeapAllocationAfter(0);
  EXPECT_EQ(device.Call<LayerOp::QueryResourceResidency>({listed, &status}), HResult::Ok);
  EXPECT_EQ(status, ResidencyStatus::GpuMemory);
  EXPECT_EQ(device.Call<LayerOp::OfferResources>({listed, OfferPriority::Low}), HResult::Ok);
  // Starts at 1, so the 0 that says the contents were kept has to come from the call.
  u32 discarded = 1;
  EXPECT_EQ(device.Call<LayerOp::ReclaimResources>({listed, &discarded}), HResult::Ok);
  EXPECT_EQ(discarded, 0u);
  EXPECT_TRUE(platform::testing::HeapFailurePending());
  // Withdrawn before the flush, which is not held to do without the heap.
  platform::testing::FailHeapAllocationAfter({});
  device.Call<LayerOp::Flush>({0});
  EXPECT_FALSE(device.Call<LayerOp::ResourceIsStagingBusy>({texture}));
  // Starts at 0, so any bit set afterwards was put there by the call.
  u32 support = 0;
  device.Call<LayerOp::CheckFormatSupport>({DxgiFormat::R8G8B8A8Unorm, &support});
  EXPECT_NE(support, 0u);
}

// A predicate holds while it is set, and only then are the copies that honour it predicated.
TEST_F(CoreOperations, SetsAndClearsThePredicate) {
  const QueryDesc predicate{QueryType::OcclusionPredicate, 0};
  CreateQueryArgs create{&predicate, 1, nullptr};
  ASSERT_EQ(device.Call<LayerOp::CreateQuery>({&create}), HResult::Ok);
  ASSERT_NE(create.query, nullptr);
  // The query has been neither begun nor ended: being set is enough for the device to count as
  // predicated.
  device.Call<LayerOp::SetPredication>({create.query, true});
  EXPECT_TRUE(Core().IsPredicated());
  EXPECT_TRUE(Core().Bindings().predicateValue);
  // A null query removes the predicate. This comes before the query is destroyed, so the device
  // does not keep a pointer to it.
  device.Call<LayerOp::SetPredication>({nullptr, false});
  EXPECT_FALSE(Core().IsPredicated());
  device.Call<LayerOp::DestroyQuery>({create.query});
}

// Each level of the view is the mean of four texels of the one before it; the first is left alone.
TEST_F(CoreOperations, GeneratesTheMipLevelsOfAView) {
  // The levels are 16 by 8, 8 by 4 and 4 by 2 texels.
  constexpr u32 kMips = 3;
  constexpr u32 kWidth = 16, kHeight = 8;
  Resource* texture = LevelledTexture(ResourceDimension::Texture2D, kMips, kWidth, kHeight, 1);
  ASSERT_NE(texture, nullptr);

  using Texel = std::array<float, 4>;
  std::vector<std::vector<Texel>> model(kMips);
  model[0].resize(kWidth * kHeight);
  for (u32 y = 0; y < kHeight; ++y) {
    // Red follows x and green follows y at different rates, so swapped axes show, and blue depends
    // on both. Texel (1, 0) of the next level averages x = 2, 3 and y = 0, 1, which gives red 10,
    // green 4 and blue 20.
    for (u32 x = 0; x < kWidth; ++x) model[0][y * kWidth + x] = {float(4 * x), float(8 * y), float(16 * x * y), 1.0f};
  }
  for (u32 mip = 1; mip < kMips; ++mip) {
    // The row length of the level before is needed to index it: for mip 1, width is 8 and above is
    // 16.
    const u32 width = kWidth >> mip, height = kHeight >> mip, above = kWidth >> (mip - 1);
    model[mip].resize(width * height);
    for (u32 y = 0; y < height; ++y) {
      for (u32 x = 0; x < width; ++x) {
        Texel& mean = model[mip][y * width + x];
        for (u32 dy : {0u, 1u}) {
          for (u32 dx : {0u, 1u}) {
            // resize has set the texel to zero, so four quarters add up to the mean. The values
            // are small multiples of powers of two, so neither the division nor the sum rounds.
            for (u32 c = 0; c < 4; ++c) mean[c] += model[mip - 1][(2 * y + dy) * above + 2 * x + dx][c] / 4;
          }
        }
      }
    }
  }
  // Level 0 alone is uploaded, so whatever the later levels hold must come from GenerateMips. The
  // depth pitch can be 0 because there is a single slice.
  UpdateSubresourceArgs upload{texture, 0, nullptr, model[0].data(), kWidth * sizeof(Texel), 0, 0};
  device.Call<LayerOp::UpdateSubresource>({&upload});
  const ViewRequest view{.resource = texture,
                         .format = DxgiFormat::R32G32B32A32Float,
                         .dimension = ViewDimension::Texture2D,
                         .mipCount = kMips,
                         .count = 1};
  CreateShaderResourceViewArgs create{{&view, 0, nullptr}};
  ASSERT_EQ(device.Call<LayerOp::CreateShaderResourceView>({&create}), HResult::Ok);
  device.Call<LayerOp::GenerateMips>({create.view});
  EXPECT_EQ(device.TakeReportedErrors(), std::vector<HResult>());
  for (u32 mip = 0; mip < kMips; ++mip) {
    const u32 width = kWidth >> mip, height = kHeight >> mip;
    Mapping mapped{};
    // With one array slice, the subresource index is the mip level itself.
    device.Call<LayerOp::MapSubresource>({texture, mip, ToUnderlying(MapType::Read), 0, &mapped});
    ASSERT_NE(mapped.data, nullptr);
    for (u32 y = 0; y < height; ++y) {
      const auto* row =
          reinterpret_cast<const Texel*>(static_cast<const std::byte*>(mapped.data) + y * mapped.rowPitch);
      for (u32 x = 0; x < width; ++x) EXPECT_EQ(row[x], model[mip][y * width + x]) << mip << " " << x << "," << y;
    }
    device.Call<LayerOp::UnmapSubresource>({texture, mip});
  }
  device.Call<LayerOp::DestroyShaderResourceView>({create.view});
  // A null view is refused with a reported error, which is taken here so that teardown finds none.
  device.Call<LayerOp::GenerateMips>({nullptr});
  EXPECT_EQ(device.TakeReportedErrors(), std::vector{HResult::InvalidArg});
}

// Slice s of a volume's level is filtered from slices 2s and 2s + 1 of the level before. A texel of the first level
// takes its value from its slice's quarter, so that the slices blended hold equal values and a wrong pair shows.
TEST_F(CoreOperations, GeneratesEverySliceOfTheLevelsOfAVolumeView) {
  constexpr u32 kMips = 3, kSize = 8;
  Resource* texture = LevelledTexture(ResourceDimension::Texture3D, kMips, kSize, kSize, kSize);
  ASSERT_NE(texture, nullptr);

  using Texel = std::array<float, 4>;
  std::vector<std::vector<Texel>> model(kMips);
  model[0].resize(kSize * kSize * kSize);
  for (u32 i = 0; i < model[0].size(); ++i) {
    // Undoes i = (z * 8 + y) * 8 + x: index 300 is x = 4, y = 5, z = 4.
    const u32 x = i % kSize, y = i / kSize % kSize, z = i / (kSize * kSize);
    // z / 4 is an integer division, so blue is 1 in slices 0 to 3 and 2 in slices 4 to 7. The next
    // level's slices hold 1, 1, 2, 2 and the last level's 1, 2.
    model[0][i] = {float(4 * x), float(8 * y), float(z / 4 + 1), 1.0f};
  }
  for (u32 mip = 1; mip < kMips; ++mip) {
    const u32 size = kSize >> mip, above = kSize >> (mip - 1);
    model[mip].resize(size * size * size);
    for (u32 i = 0; i < model[mip].size(); ++i) {
      const u32 x = i % size, y = i / size % size, z = i / (size * size);
      for (u32 dy : {0u, 1u}) {
        for (u32 dx : {0u, 1u}) {
          // Only slice 2z is read, since slice 2z + 1 holds the same values and blending the two
          // changes nothing. For mip 1, the first texel of slice 1 starts at index 2 * 8 * 8 =
          // 128, the start of slice 2.
          const Texel& texel = model[mip - 1][(2 * z * above + 2 * y + dy) * above + 2 * x + dx];
          for (u32 c = 0; c < 4; ++c) model[mip][i][c] += texel[c] / 4;
        }
      }
    }
  }
  // Unlike the flat texture, a volume needs its depth pitch: 8 rows of 128 bytes, 1024 bytes from
  // one slice to the next.
  UpdateSubresourceArgs upload{
      texture, 0, nullptr, model[0].data(), kSize * sizeof(Texel), kSize * kSize * sizeof(Texel), 0};
  device.Call<LayerOp::UpdateSubresource>({&upload});
  const ViewRequest view{.resource = texture,
                         .format = DxgiFormat::R32G32B32A32Float,
                         .dimension = ViewDimension::Texture3D,
                         .mipCount = kMips};
  CreateShaderResourceViewArgs create{{&view, 0, nullptr}};
  ASSERT_EQ(device.Call<LayerOp::CreateShaderResourceView>({&create}), HResult::Ok);
  device.Call<LayerOp::GenerateMips>({create.view});
  EXPECT_EQ(device.TakeReportedErrors(), std::vector<HResult>());
  for (u32 mip = 1; mip < kMips; ++mip) {
    const u32 size = kSize >> mip;
    Mapping mapped{};
    device.Call<LayerOp::MapSubresource>({texture, mip, ToUnderlying(MapType::Read), 0, &mapped});
    ASSERT_NE(mapped.data, nullptr);
    for (u32 z = 0; z < size; ++z) {
      for (u32 y = 0; y < size; ++y) {
        // A slice is found by the mapped depth pitch and a row by the row pitch, as either may
        // exceed the packed size.
        const auto* row = reinterpret_cast<const Texel*>(static_cast<const std::byte*>(mapped.data) +
                                                         z * mapped.depthPitch + y * mapped.rowPitch);
        for (u32 x = 0; x < size; ++x) {
          EXPECT_EQ(row[x], model[mip][(z * size + y) * size + x]) << mip << ": " << x << ", " << y << ", " << z;
        }
      }
    }
    device.Call<LayerOp::UnmapSubresource>({texture, mip});
  }
  device.Call<LayerOp::DestroyShaderResourceView>({create.view});
}

}  // namespace
}  // namespace qor::host
