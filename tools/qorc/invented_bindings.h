// A root signature and an input layout that fit a shader, for translating it without a pipeline.
#pragma once

#include <vector>

#include "common/dxbc/container.h"
#include "driver/shader/ilc_root_signature.h"
#include "driver/shader/translator_b/translator.h"

namespace qor::qorc {

struct InventedBindings {
  // `inputs` is the input signature; it matters to a vertex shader only.
  explicit InventedBindings(std::span<const u32> program, std::span<const dxbc::SignatureElement> inputs = {});

  // The description points to `table`, its one parameter.
  ddi::RootSignatureDesc Describe(ddi::RootParameter& table) const;
  // With the options that the driver always passes. Points into this object.
  TranslatorInput InputFor(std::span<const u32> program) const;

  // One range for each declared binding, all in one table.
  std::vector<ddi::DescriptorRange> ranges;
  IlcRootSignature rootSignature{};
  // Four 32-bit channels for each attribute, all in the first vertex buffer.
  std::vector<VertexElement> inputLayout;
};

}  // namespace qor::qorc
