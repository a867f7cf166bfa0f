// The part of the blit library's client that depends on the GPU.
#pragma once

#include "driver/blit/client/blit_client.h"

namespace qor {

class HwlBlitClient final : public BlitClient {
 public:
  using BlitClient::BlitClient;

 private:
  void FillConfig(BlitLibraryCreateInfo& info) const override;
};

}  // namespace qor
