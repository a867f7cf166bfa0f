// The part of the blit library's client that depends on the GPU.
#pragma once

#include "driver/blit/client/blit_client.h"

namespace qor {

class HwlBlitClient final : public BlitLibraryClient {
 public:
  using BlitLibraryClient::BlitLibraryClient;

 private:
  void FillConfig(BlitLibraryCreateInfo& info) const override;
};

}  // namespace qor
