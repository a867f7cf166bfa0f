// Random uploads, copies, clears and maps on resources of every dimension, read back by mapping, against a plain
// byte array for each subresource.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <tuple>

#include "driver/device/blit_record.h"
#include "driver/device/core_device.h"
#include "driver/device/resource.h"
#include "driver/formats/format_info.h"
#include "driver/formats/format_table.h"
#include "driver/memory/stream/cmd_stream.h"
#include "driver/services/ddi_device.h"
#include "host/kernel/kernel.h"
#include "host/layered/layered_device.h"
#include "tests/support/setting_values.h"

namespace qor::host {
namespace {

// Applies random operations to driver resources and to a plain byte array beside each subresource,
// then compares the two through read maps. Create turns a row of kShapes into a resource with its
// models, and Fill must run before a comparison, since a new model's zeros say nothing of what the
// resource holds. Upload, Copy, Clear and MapWrite each make the same change twice, by CPU in the
// model and through the driver. Model boxes count elements while uploads and copies reach the
// driver in texels, which differ for block-compressed formats. Every random choice comes from one
// generator, so adding or removing a draw changes all later steps.
struct Shape {
  const char* name;
  ResourceDimension dimension;
  DxgiFormat format;
  u32 width, height, depth, mips, slices;
  Flags<BindFlag> bind;
  ResourceUsage usage = ResourceUsage::Default;
  Flags<CpuAccess> cpu = {};
};

// Two formats of one class share an element size, and so can be copied into each other.
const Shape kShapes[] = {
    {"buffer", ResourceDimension::Buffer, DxgiFormat::Unknown, 700, 1, 1, 1, 1, BindFlag::VertexBuffer},
    {"dynamic buffer", ResourceDimension::Buffer, DxgiFormat::Unknown, 300, 1, 1, 1, 1, BindFlag::ConstantBuffer,
     ResourceUsage::Dynamic, CpuAccess::Write},
    {"1d array", ResourceDimension::Texture1D, DxgiFormat::R8G8B8A8Unorm, 45, 1, 1, 3, 2, BindFlag::ShaderResource},
    {"2d target", ResourceDimension::Texture2D, DxgiFormat::R8G8B8A8Unorm, 37, 23, 1, 3, 2,
     BindFlag::ShaderResource | BindFlag::RenderTarget},
    {"2d integer", ResourceDimension::Texture2D, DxgiFormat::R8G8B8A8Uint, 29, 31, 1, 2, 1, BindFlag::ShaderResource},
    {"3d", ResourceDimension::Texture3D, DxgiFormat::R32Float, 9, 7, 5, 2, 1, BindFlag::ShaderResource},
    {"cube", ResourceDimension::TextureCube, DxgiFormat::R8G8B8A8Unorm, 16, 16, 1, 1, 6, BindFlag::ShaderResource},
    {"compressed", ResourceDimension::Texture2D, DxgiFormat::BC1Unorm, 20, 12, 1, 2, 1, BindFlag::ShaderResource},
    // With the smallest staging buffer, a row is more than it holds and goes over in columns.
    {"wide", ResourceDimension::Texture2D, DxgiFormat::R32G32B32A32Float, 4500, 3, 1, 1, 1, BindFlag::ShaderResource},
};

// What one subresource holds, row after row of elements, without padding.
struct Model {
  u32 width = 0;  // elements
  u32 height = 0;
  u32 depth = 0;
  u32 elementBytes = 0;
  std::vector<std::byte> bytes;

  u32 RowBytes() const { return width * elementBytes; }
  // With width 9, height 7 and 4-byte elements a row is 36 bytes, so At(2, 1, 3) is byte (3 * 7 +
  // 1) * 36 + 2 * 4 = 800. The coordinates are widened to u64 before they are multiplied. They
  // must lie inside the subresource, as nothing here checks them.
  std::byte* At(u32 x, u32 y, u32 z) { return &bytes[(u64(z) * height + y) * RowBytes() + u64(x) * elementBytes]; }
};

// The shape is borrowed and must outlive the surface, which the static kShapes does. The models
// are indexed by subresource, and the resource lives until TearDown destroys it.
struct Surface {
  const Shape* shape = nullptr;
  Resource* resource = nullptr;
  std::vector<Model> models;
  bool blocks = false;
};

// With the smallest command and staging buffers or not, on one chip.
class ResourceContents : public testing::TestWithParam<std::tuple<bool, ChipProfile>> {
 protected:
  // The adapter is built from the library and the kernel, and the device from the adapter, which
  // fixes the order. The settings come first, so that anything read during creation already sees
  // the small values.
  void SetUp() override {
    if (std::get<bool>(GetParam())) {
      // A command buffer that flushes after a few packets, and the smallest staging buffer.
      SetSetting(&SettingsBlock::graphicsMinCommandBytes0, "4096");
      SetSetting(&SettingsBlock::graphicsMaxCommandBytes0, "4096");
      // A row of the "wide" shape is 4500 * 16 = 72000 bytes, more than these 65536.
      SetSetting(&SettingsBlock::graphicsStagingBytes, "65536");
      SetSetting(&SettingsBlock::graphicsStagingMinTail, "4096");
    }
    library_.emplace(DllMain, OpenAdapter12);
    kernel_.emplace(std::get<ChipProfile>(GetParam()));
    adapter_.emplace(*library_, *kernel_);
    device_.emplace(*adapter_);
    // Installed after the device is made, so submissions during its creation are not counted,
    // while those from filling the surfaces are.
    kernel_->SetSubmissionObserver([this](const gpu::Submission&) { ++submissions_; });
  }
  // Resources are destroyed through the device, so they go first, and the registry is cleared only
  // once the device is gone. This also runs after a fatal failure in the test body.
  void TearDown() override {
    for (Surface& surface : surfaces_) device_->Call<LayerOp::DestroyResource>({surface.resource});
    device_.reset();
    platform::testing::ClearRegistry();
  }

  CoreDevice& Core() const { return device_->Device().Core(); }

  // The returned reference points into surfaces_, so the next Create can invalidate it; the test
  // fills each surface before it creates another.
  Surface& Create(const Shape& shape) {
    const FormatInfo& format = StaticFormatInfo(shape.format);
    Surface surface{&shape};
    surface.blocks = format.Has(FormatFlag::BlockCompressed);
    Vector<MipSize> sizes;
    BuildMipSizeList(shape.slices, shape.mips, shape.width, shape.height, shape.depth, sizes);
    ResourceCreateRequest request{};
    // The request only points at the list, so `sizes` has to stay alive through the CreateResource
    // call.
    request.mipSizes = sizes.begin();
    request.dimension = shape.dimension;
    request.usage = ToUnderlying(shape.usage);
    request.bindFlags = shape.bind;
    request.cpuAccess = shape.cpu;
    request.mipLevels = shape.mips;
    request.arraySize = shape.slices;
    request.format = shape.format;
    request.sampleCount = 1;
    // The surface count makes each handle distinct: 0x1000, 0x1001 and so on.
    request.runtimeHandle = 0x1000 + surfaces_.size();
    surface.resource = device_->Call<LayerOp::CreateResource>({&request});
    EXPECT_NE(surface.resource, nullptr) << shape.name;
    EXPECT_TRUE(device_->TakeReportedErrors().empty()) << shape.name;
    for (u32 index = 0; index < request.SubresourceCount(); ++index) {
      const MipSize& size = sizes[index];
      Model model;
      // A partly covered block still counts as a whole element: a mip of 10 by 6 texels becomes
      // (10 + 3) / 4 = 3 by (6 + 3) / 4 = 2 elements.
      model.width = surface.blocks ? (size.width + 3) / 4 : size.width;
      model.height = surface.blocks ? (size.height + 3) / 4 : size.height;
      model.depth = size.depth;
      // Buffers have the Unknown format and are modelled byte by byte, so their width is their
      // size in bytes.
      model.elementBytes = shape.format == DxgiFormat::Unknown ? 1 : format.bitsPerElement / 8;
      model.bytes.resize(u64(model.RowBytes()) * model.height * model.depth);
      surface.models.push_back(std::move(model));
    }
    return surfaces_.emplace_back(std::move(surface));
  }

  // Every subresource begins as the GPU leaves it; the model learns it by a first write of the whole.
  void Fill(Surface& surface) {
    for (u32 index = 0; index < surface.models.size(); ++index) Upload(surface, index, WholeBox(surface, index));
  }

  // Gives texels, rounded up to whole blocks: a compressed mip 10 texels wide has 3 elements and
  // yields a right edge of 12, which Upload divides back to 3.
  ddi::Box WholeBox(const Surface& surface, u32 index) const {
    const Model& model = surface.models[index];
    const u32 unit = surface.blocks ? 4 : 1;
    return {0, 0, 0, model.width * unit, model.height * unit, model.depth};
  }

  // A box in elements, inside the subresource.
  ddi::Box RandomElements(const Model& model) {
    // Yields a half-open range that is never empty and never passes the extent, which must be at
    // least 1. With extent 5 and low 3, Random(2) is 0 or 1, so high is 4 or 5.
    auto span = [&](u32 extent, u32& low, u32& high) {
      low = Random(extent);
      high = low + 1 + Random(extent - low);
    };
    ddi::Box box{};
    span(model.width, box.left, box.right);
    span(model.height, box.top, box.bottom);
    span(model.depth, box.front, box.back);
    return box;
  }

  // Blocks span 4 texels across and down but one slice in depth, so front and back stay as they
  // are.
  ddi::Box ToTexels(const Surface& surface, const ddi::Box& elements) const {
    if (!surface.blocks) return elements;
    return {elements.left * 4,  elements.top * 4,    elements.front,
            elements.right * 4, elements.bottom * 4, elements.back};
  }

  // Takes texels and turns them back into elements for the model. The left and top edges must sit
  // on a block boundary, while the right and bottom are rounded up, so an edge inside a block
  // takes all of that block.
  void Upload(Surface& surface, u32 index, const ddi::Box& texels) {
    Model& model = surface.models[index];
    const ddi::Box box = surface.blocks ? ddi::Box{texels.left / 4,        texels.top / 4,          texels.front,
                                                   (texels.right + 3) / 4, (texels.bottom + 3) / 4, texels.back}
                                        : texels;
    const u32 rowBytes = (box.right - box.left) * model.elementBytes;
    const u32 rows = box.bottom - box.top;
    std::vector<std::byte> data(u64(rowBytes) * rows * (box.back - box.front));
    for (std::byte& b : data) b = std::byte(Random(256));
    for (u32 z = box.front; z < box.back; ++z) {
      for (u32 y = box.top; y < box.bottom; ++y) {
        // The data holds the box alone, tightly packed, so its rows are counted from the box's
        // corner, whereas the model is addressed from the subresource's corner.
        std::memcpy(model.At(box.left, y, z), &data[(u64(z - box.front) * rows + (y - box.top)) * rowBytes], rowBytes);
      }
    }
    surface.resource->SubresourceAt(index).Upload(texels, data.data(), rowBytes, rowBytes * rows, false, 0);
  }

  // Both subresources need the same element size, which the caller sees to. A whole copy starts at
  // both origins and covers what the two have in common: from 16 by 16 into 37 by 23 it moves 16
  // by 16.
  void Copy(Surface& to, u32 toIndex, Surface& from, u32 fromIndex, bool whole) {
    Model& target = to.models[toIndex];
    const Model& origin = from.models[fromIndex];
    ddi::Box destination =
        whole ? ddi::Box{0, 0, 0, target.width, target.height, target.depth} : RandomElements(target);
    const u32 w = std::min(destination.right - destination.left, origin.width);
    const u32 h = std::min(destination.bottom - destination.top, origin.height);
    const u32 d = std::min(destination.back - destination.front, origin.depth);
    destination.right = destination.left + w;
    destination.bottom = destination.top + h;
    destination.back = destination.front + d;
    // The + 1 lets the source box touch the far edge: an origin 16 wide with w = 10 gives a left
    // of 0 to 6, and with w = 16 only 0. The three draws are made for a whole copy too, and then
    // thrown away.
    ddi::Box source{Random(origin.width - w + 1), Random(origin.height - h + 1), Random(origin.depth - d + 1), 0, 0, 0};
    if (whole) source = {};
    source.right = source.left + w;
    source.bottom = source.top + h;
    source.back = source.front + d;
    // Source and destination may be the same subresource with overlapping boxes, so all rows are
    // gathered before any is written; copying row by row could read bytes already replaced.
    std::vector<std::byte> moved;
    for (u32 z = 0; z < d; ++z) {
      for (u32 y = 0; y < h; ++y) {
        const std::byte* row = const_cast<Model&>(origin).At(source.left, source.top + y, source.front + z);
        moved.insert(moved.end(), row, row + u64(w) * origin.elementBytes);
      }
    }
    const u64 rowBytes = u64(w) * origin.elementBytes;
    for (u32 z = 0; z < d; ++z) {
      for (u32 y = 0; y < h; ++y) {
        std::memcpy(target.At(destination.left, destination.top + y, destination.front + z),
                    &moved[(u64(z) * h + y) * rowBytes], rowBytes);
      }
    }
    Subresource& destinationSubresource = to.resource->SubresourceAt(toIndex);
    Subresource& sourceSubresource = from.resource->SubresourceAt(fromIndex);
    BlitRecord blit{.destination = &destinationSubresource,
                    .destinationBox = ToTexels(to, destination),
                    .source = &sourceSubresource,
                    .sourceBox = ToTexels(from, source),
                    .flags = BlitRecordFlag::Copy};
    // Set whenever both sides are one subresource, even if the two boxes happen not to overlap.
    if (&destinationSubresource == &sourceSubresource) blit.flags.Set(BlitRecordFlag::OverlapInPlace);
    Core().BlitResource(blit);
  }

  // The box goes to the driver without ToTexels, so this suits only surfaces whose elements are
  // single texels.
  void Clear(Surface& surface, u32 index, bool whole) {
    Model& model = surface.models[index];
    const FormatInfo& format = StaticFormatInfo(surface.shape->format);
    const ddi::Box box = whole ? ddi::Box{0, 0, 0, model.width, model.height, model.depth} : RandomElements(model);
    // n / 255 lands on code n in an 8-bit normalised channel, so 51 / 255 = 0.2 is stored as 51
    // and the expected bytes do not hang on a choice of rounding.
    const Rgba color{Random(256) / 255.0f, Random(256) / 255.0f, Random(2) * 1.0f, 1.0f};
    // Sixteen bytes hold the largest element in kShapes, four 32-bit floats.
    std::array<std::byte, 16> element{};
    format.Pack(color, element.data());
    for (u32 z = box.front; z < box.back; ++z) {
      for (u32 y = box.top; y < box.bottom; ++y) {
        for (u32 x = box.left; x < box.right; ++x) std::memcpy(model.At(x, y, z), element.data(), model.elementBytes);
      }
    }
    ClearRecord record;
    // The values travel as the bits of floats, whatever the format of the resource.
    for (u32 c = 0; c < 4; ++c) record.values[c] = std::bit_cast<u32>(color[c]);
    record.boxes = &box;
    record.boxCount = 1;
    record.format = surface.shape->format;
    surface.resource->SubresourceAt(index).Clear(record);
  }

  // A discarding map gives up the old contents, so every element must be written anew for the
  // model to stay true. A plain write map keeps them, so a random box is enough.
  void MapWrite(Surface& surface, u32 index, MapType type) {
    Model& model = surface.models[index];
    const bool discard = type == MapType::WriteDiscard;
    const ddi::Box box = discard ? ddi::Box{0, 0, 0, model.width, model.height, model.depth} : RandomElements(model);
    Mapping mapping;
    surface.resource->MapSubresource(index, type, 0, mapping);
    ASSERT_NE(mapping.data, nullptr) << surface.shape->name;
    for (u32 z = box.front; z < box.back; ++z) {
      for (u32 y = box.top; y < box.bottom; ++y) {
        for (u32 x = box.left; x < box.right; ++x) {
          // A mapping may pad its rows and slices, so the address uses its own pitches, not the
          // model's packed row size.
          std::byte* element = static_cast<std::byte*>(mapping.data) + u64(z) * mapping.depthPitch +
                               u64(y) * mapping.rowPitch + u64(x) * model.elementBytes;
          // One random byte is stored in both the model and the mapping.
          for (u32 b = 0; b < model.elementBytes; ++b) element[b] = model.At(x, y, z)[b] = std::byte(Random(256));
        }
      }
    }
    surface.resource->UnmapSubresource(index);
  }

  // Rows are compared one at a time because padding in the mapping has no counterpart in the
  // model. The step serves only the failure message.
  void ExpectContents(Surface& surface, u32 index, u32 step) {
    Model& model = surface.models[index];
    Mapping mapping;
    surface.resource->MapSubresource(index, MapType::Read, 0, mapping);
    ASSERT_NE(mapping.data, nullptr) << surface.shape->name;
    for (u32 z = 0; z < model.depth; ++z) {
      for (u32 y = 0; y < model.height; ++y) {
        const auto* row =
            static_cast<const std::byte*>(mapping.data) + u64(z) * mapping.depthPitch + u64(y) * mapping.rowPitch;
        ASSERT_EQ(std::memcmp(row, model.At(0, y, z), model.RowBytes()), 0)
            << surface.shape->name << " subresource " << index << " row " << y << " slice " << z << " step " << step;
      }
    }
    surface.resource->UnmapSubresource(index);
  }

  // Returns 0 to bound - 1. Zero is handled apart, since bound - 1 would wrap round to the largest
  // u32.
  u32 Random(u32 bound) { return bound == 0 ? 0 : std::uniform_int_distribution<u32>(0, bound - 1)(random_); }

  // The fixed seed repeats the same sequence on each run, though the standard leaves the
  // distribution's algorithm to the library, so another standard library may take other steps.
  std::mt19937 random_{20261229};
  u32 submissions_ = 0;
  std::vector<Surface> surfaces_;
  // Members are destroyed in reverse order, so the adapter goes before the kernel and the library
  // it was made from.
  std::optional<DriverLibrary> library_;
  std::optional<Kernel> kernel_;
  std::optional<Adapter> adapter_;
  std::optional<LayeredDevice> device_;
};

TEST_P(ResourceContents, RandomOperationsEqualAByteModel) {
  for (const Shape& shape : kShapes) Fill(Create(shape));
  constexpr u32 kSteps = 600;
  for (u32 step = 0; step < kSteps; ++step) {
    Surface& surface = surfaces_[Random(surfaces_.size())];
    const u32 index = Random(surface.models.size());
    // A clear needs a format that can pack a colour; for any other surface the clear step passes
    // without doing anything.
    const bool colourTexture =
        surface.shape->format != DxgiFormat::Unknown && StaticFormatInfo(surface.shape->format).HasConverters();
    switch (Random(7)) {
      case 0: {
        // An update of a constant buffer replaces all of it: one that the GPU still reads is renamed.
        const Model& model = surface.models[index];
        const bool whole = surface.shape->bind.Has(BindFlag::ConstantBuffer);
        Upload(surface, index,
               ToTexels(surface, whole ? ddi::Box{0, 0, 0, model.width, model.height, model.depth}
                                       : RandomElements(surface.models[index])));
        break;
      }
      case 1:
      case 2: {
        // Into any subresource whose elements have the size of the source's.
        std::vector<std::pair<Surface*, u32>> targets;
        // The source itself always qualifies, so the list is never empty and a copy within one
        // subresource can come up. Element size decides, not format: R32Float texels may land in
        // an R8G8B8A8Unorm texture.
        for (Surface& other : surfaces_) {
          for (u32 i = 0; i < other.models.size(); ++i) {
            if (other.models[i].elementBytes == surface.models[index].elementBytes && other.blocks == surface.blocks &&
                (other.shape->format == DxgiFormat::Unknown) == (surface.shape->format == DxgiFormat::Unknown)) {
              targets.emplace_back(&other, i);
            }
          }
        }
        const auto [target, targetIndex] = targets[Random(targets.size())];
        Copy(*target, targetIndex, surface, index, Random(3) == 0);
        break;
      }
      case 3:
        if (colourTexture) Clear(surface, index, Random(2) == 0);
        break;
      case 4:
        MapWrite(surface, index,
                 surface.shape->usage == ResourceUsage::Dynamic ? MapType::WriteDiscard : MapType::Write);
        break;
      // Submits what is recorded so far, so that later steps follow work from an earlier command
      // buffer.
      case 5: Core().MainStream().FlushAlways(FlushReason::CpuWaits); break;
      default: ExpectContents(surface, index, step); break;
    }
    // An ASSERT in a helper leaves only that helper, so the loop has to stop itself.
    if (HasFatalFailure()) return;
  }
  // Catches damage that no random read happened to meet after the last change.
  for (Surface& surface : surfaces_) {
    for (u32 index = 0; index < surface.models.size(); ++index) ExpectContents(surface, index, kSteps);
  }
  // About one step in seven flushes, some 85 of 600. Half of that, 42, leaves room for chance and
  // still shows that work reached the kernel in many pieces.
  EXPECT_GT(submissions_, kSteps / 7 / 2);
}

// Runs each chip with both stream sizes. The names use underscores because gtest accepts only
// letters, digits and underscores, and each pair of family and revision has to be distinct.
INSTANTIATE_TEST_SUITE_P(Streams, ResourceContents,
                         testing::Combine(testing::Bool(),
                                          testing::ValuesIn(ChipProfiles().begin(), ChipProfiles().end())),
                         [](const auto& info) {
                           const ChipProfile& chip = std::get<ChipProfile>(info.param);
                           return std::string(std::get<bool>(info.param) ? "TinyStream_" : "DefaultStream_") +
                                  std::to_string(chip.family) + "_" + std::to_string(chip.revision);
                         });

}  // namespace
}  // namespace qor::host
