// Resources in video memory, filled and read back by the driver's own copies.
#pragma once

#include <deque>
#include <functional>

#include "host/jobs/job.h"
#include "host/runtime/commands.h"
#include "host/runtime/resource.h"

namespace qor::host {

// A buffer, or with `image` a 2D texture, and the state it is in between transfers.
struct GpuData {
  ddi::HResource resource;
  GpuAddress address;
  u64 size;
  std::optional<Image> image;
  Flags<ddi::ResourceState> state;
};

// Records uploads and read-backs into one list, and owns all the resources involved.
class Transfers {
 public:
  Transfers(Device& device, CommandList& list) : device_(device), list_(list) {}

  GpuData UploadBuffer(std::span<const u8> bytes, Flags<ddi::ResourceState> state);
  GpuData UploadTexture(const Image& image, std::span<const u8> texels, Flags<ddi::ResourceState> state);

  // The function gives the contents, without padding, once the list has run.
  std::function<Bytes()> ReadBack(const GpuData& data);

 private:
  Device& device_;
  CommandList& list_;
  std::deque<Resource> resources_;
};

}  // namespace qor::host
