// The part of the blit library's client that depends on the GPU.
#pragma once

#include "driver/blit/client/blit_client.h"

namespace qor {

struct ClearRecord;

class HwlBlitClient final : public BlitClient {
 public:
  using BlitClient::BlitClient;

  // The surface of a subresource as the library's operations take it, with the stencil plane of a depth-stencil
  // resource that keeps one: the plane lies after the depth plane and shares its tile-mode entry.
  BlitSurface DescribeSurface(Subresource& subresource) const;
  // Clears the aspects that the record names in each of its boxes through the library's clear entry, on the CPU
  // first when the settings keep copies there and the CPU can do it. `fastDepth` and `fastStencil` let the library
  // clear into metadata.
  BlitResult ClearSubresource(Subresource& subresource, const ClearRecord& record, bool fastDepth, bool fastStencil);

 private:
  void FillConfig(BlitLibraryCreateInfo& info) const override;
};

}  // namespace qor
