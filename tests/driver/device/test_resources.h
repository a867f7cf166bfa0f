// Resources of the core device for tests of what binds and views them.
#pragma once

#include <gtest/gtest.h>

#include "driver/device/core_device.h"
#include "driver/device/resource.h"

namespace qor::test {

// Turns a plain description of a texture or buffer into a create request, and hands the result to
// the test by reference while keeping a pointer to destroy it later through the same core. The
// core is held by reference, so it must outlive the TestResources object.
struct TestShape {
  ResourceDimension dimension = ResourceDimension::Texture2D;
  DxgiFormat format = DxgiFormat::R8G8B8A8Unorm;
  Flags<BindFlag> bind = BindFlag::ShaderResource;
  u32 width = 8, height = 8, depth = 1, mips = 1, slices = 1, samples = 1;
  i32 quality = 0;
  Flags<ResourceMiscFlag> misc;
  u32 structureStride = 0;
  ResourceUsage usage = ResourceUsage::Default;
  Flags<CreateFlag> createFlags;
};

// Destroys what it made when it goes.
class TestResources {
 public:
  explicit TestResources(CoreDevice& core) : core_(core) {}
  ~TestResources() { Clear(); }

  Resource& Create(const TestShape& shape) {
    Vector<MipSize> sizes;
    // The request keeps a pointer into this list, so the list is filled before begin() is taken
    // and stays in scope until CreateResource returns.
    BuildMipSizeList(shape.slices, shape.mips, shape.width, shape.height, shape.depth, sizes);
    ResourceCreateRequest request{};
    request.mipSizes = sizes.begin();
    request.dimension = shape.dimension;
    request.usage = ToUnderlying(shape.usage);
    request.bindFlags = shape.bind;
    request.miscFlags = shape.misc;
    request.mipLevels = shape.mips;
    request.arraySize = shape.slices;
    request.format = shape.format;
    request.sampleCount = shape.samples;
    request.sampleQuality = shape.quality;
    request.structureStride = shape.structureStride;
    request.createFlags = shape.createFlags;
    Resource* resource = core_.CreateResource(request);
    if (!resource) ADD_FAILURE() << "the resource was not made";
    resources_.push_back(resource);
    return *resource;
  }
  Resource& Buffer(Flags<BindFlag> bind) {
    // Relies on the field order of TestShape: width 256, then height, depth, mips, slices and
    // samples of 1.
    return Create({ResourceDimension::Buffer, DxgiFormat::Unknown, bind, 256, 1, 1, 1, 1, 1});
  }
  void Clear() {
    for (Resource* resource : resources_) core_.DestroyResource(resource);
    // Emptying the list lets the destructor call Clear again without destroying a resource twice.
    resources_.clear();
  }

 private:
  CoreDevice& core_;
  std::vector<Resource*> resources_;
};

}  // namespace qor::test
