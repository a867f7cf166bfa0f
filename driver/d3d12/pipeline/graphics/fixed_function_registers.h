// The registers of a graphics pipeline's fixed-function state.
#pragma once

#include "driver/d3d12/pipeline/graphics/pipeline_request.h"
#include "driver/pm4/packet_writer.h"

namespace qor {

// The blend controls, alpha to coverage and the targets' write masks.
void WriteBlendRegisters(const GfxPipelineRequest& request, pm4::PacketWriter& out);
void WriteColorControl(const GfxPipelineRequest& request, pm4::PacketWriter& out);
void WriteRasterizerRegisters(const DdiRasterizerState& state, pm4::PacketWriter& out);
// All but the sample mask, which comes later.
void WriteMultisampleRegisters(const GfxPipelineRequest& request, pm4::PacketWriter& out);
// The mask over both pixels, each of its two registers in a packet of its own.
void WriteSampleMask(const GfxPipelineRequest& request, pm4::PacketWriter& out);
void WriteDepthStencilRegisters(const ddi::PipelineDepthStencilDesc& desc, pm4::PacketWriter& out);

// For each target, four bits: the source values for which blending leaves the target as it is, so that the hardware
// can drop the pixel.
u32 ComputeBlendCodes(const DdiBlendState& blend);

}  // namespace qor
