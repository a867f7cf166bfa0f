/*
 * Creates a job's root signature and pipeline, then records one dispatch or one draw into a single
 * command list, executes it and gathers the results. RunJob puts a check of the bindings in front
 * of RunJobAsBound, which does the rest. The uploads and the read-backs go through one Transfers
 * into the same list, so the order of recording is the order in which the GPU sees them. Each
 * read-back is kept by name as a function and called after the list has been executed.
 */
#include "host/jobs/run_job.h"

#include "host/jobs/bindings.h"
#include "host/jobs/job_pipeline.h"
#include "host/jobs/shader_bindings.h"
#include "host/runtime/error.h"

namespace qor::host {
namespace {

using ddi::CommandListFuncs;
using ddi::ResourceState;

// The depth target is cleared, with a view of it at `descriptor`.
void PrepareDepthTarget(Device& device, CommandList& list, const DepthTest& test, ddi::HResource depth,
                        ddi::CpuDescriptor descriptor) {
  list.Transition(depth, {}, ResourceState::DepthWrite);
  const ddi::DepthStencilViewDesc view{.resource = depth,
                                       .format = test.format,
                                       .dimension = ddi::ResourceDimension::Texture2D,
                                       .texture = {.mipCount = 1, .sliceCount = 1}};
  // The device writes the descriptor at once, outside the list, and recording the clear reads it,
  // so the view has to exist first.
  device.Call(&ddi::DeviceFuncs::createDepthStencilView, &view, descriptor);
  list.Call(&CommandListFuncs::clearDepthStencilView, descriptor, ddi::DepthStencilPlane::Depth, test.clear, 0, 0,
            nullptr);
}

// The target must carry an image, as one from UploadTexture does: the view's format and the drawn
// area come from it. A null `depthStencil` leaves the draw without a depth buffer.
void BindTarget(Device& device, CommandList& list, const GpuData& target, ddi::CpuDescriptor descriptor,
                const ddi::CpuDescriptor* depthStencil) {
  const Image& image = *target.image;
  const ddi::RenderTargetViewDesc view{.resource = target.resource,
                                       .format = image.texel.format,
                                       .dimension = ddi::ResourceDimension::Texture2D,
                                       .texture = {.mipCount = 1, .sliceCount = 1}};
  device.Call(&ddi::DeviceFuncs::createRenderTargetView, &view, descriptor);
  list.Call(&CommandListFuncs::setRenderTargets, 1, &descriptor, false, depthStencil);

  // Both cover the whole image: a 64 by 32 target gets a viewport of that size and a scissor from
  // (0, 0) to (64, 32). D3D12 starts a list with empty scissors, which would discard every pixel.
  const ddi::Viewport viewport{0, 0, float(image.width), float(image.height), 0, 1};
  const ddi::Rect scissor{0, 0, i32(image.width), i32(image.height)};
  list.Call(&CommandListFuncs::setViewports, 1, &viewport);
  list.Call(&CommandListFuncs::setScissorRects, 1, &scissor);
}

void RecordDraw(CommandList& list, const Draw& draw, Transfers& transfers) {
  list.Call(&CommandListFuncs::setTopology, NamesOf(draw).topology);
  if (!draw.vertices.empty()) {
    const GpuData buffer = transfers.UploadBuffer(draw.vertices, ResourceState::VertexAndConstantBuffer);
    const ddi::VertexBufferView view{buffer.address, u32(buffer.size), draw.stride};
    list.Call(&CommandListFuncs::setVertexBuffers, 0, 1, &view);
  }
  // Without indices the draw's own vertex count applies; with them that count is not used, and the
  // number of indices takes its place.
  if (draw.indices.empty())
    return list.Call(&CommandListFuncs::drawInstanced, draw.vertexCount, draw.instanceCount, 0, 0);

  // The size is in bytes, so six indices give 24, which matches the R32Uint format of the view.
  const std::span indexBytes(reinterpret_cast<const u8*>(draw.indices.data()), draw.indices.size() * sizeof(u32));
  const GpuData buffer = transfers.UploadBuffer(indexBytes, ResourceState::IndexBuffer);
  const ddi::IndexBufferView view{buffer.address, u32(buffer.size), DxgiFormat::R32Uint};
  list.Call(&CommandListFuncs::setIndexBuffer, &view);
  list.Call(&CommandListFuncs::drawIndexedInstanced, u32(draw.indices.size()), draw.instanceCount, 0, 0, 0);
}

// A stream-out buffer, and the buffer that holds how far it is filled.
struct StreamOutTarget {
  GpuData buffer, filledSize;
};

// The targets are returned so that ReadStreamOut can unbind and read them after the draw; an empty
// vector makes it do nothing.
std::vector<StreamOutTarget> BindStreamOut(CommandList& list, const Job& job, Transfers& transfers) {
  if (!job.streamOut) return {};
  std::vector<StreamOutTarget> targets;
  std::vector<ddi::StreamOutputView> views;
  for (const StreamOutBuffer& buffer : job.streamOut->buffers) {
    // A u64 copy gives the upload eight bytes to read, of which ReadStreamOut later keeps four.
    const u64 filled = buffer.filled;
    const StreamOutTarget& target = targets.emplace_back(
        StreamOutTarget{transfers.UploadBuffer(buffer.data, ResourceState::StreamOut),
                        transfers.UploadBuffer(std::span(reinterpret_cast<const u8*>(&filled), sizeof(filled)),
                                               ResourceState::StreamOut)});
    views.push_back({target.buffer.address, target.buffer.size, target.filledSize.address});
  }
  list.Call(&CommandListFuncs::setStreamOutputTargets, 0, u32(views.size()), views.data());
  return targets;
}

// Unbinding the buffers saves how far they are filled.
void ReadStreamOut(CommandList& list, const std::vector<StreamOutTarget>& targets, Transfers& transfers,
                   std::map<std::string, std::function<Bytes()>>& readBacks) {
  if (targets.empty()) return;
  // Null views clear the same slots that BindStreamOut filled from 0. This has to precede the
  // read-backs, which move the buffers out of the StreamOut state and copy the saved sizes.
  list.Call(&CommandListFuncs::setStreamOutputTargets, 0, u32(targets.size()), nullptr);
  for (u32 i = 0; const StreamOutTarget& target : targets) {
    const std::string number = std::to_string(i++);
    readBacks[kStreamOutName + number] = transfers.ReadBack(target.buffer);
    // Keeps the low half of the eight-byte count: 48 is stored as 48 and seven zero bytes, and the
    // first four still say 48.
    readBacks[kFilledSizeName + number] = [whole = transfers.ReadBack(target.filledSize)] {
      Bytes bytes = whole();
      bytes.resize(sizeof(u32));
      return bytes;
    };
  }
}

// A job that only builds its pipeline also binds it once, as an application would before its first draw, so that the
// GPU learns where its code lies.
void BindOnly(Device& device, const Job& job, const RootSignature& rootSignature, const Pipeline& pipeline) {
  Queue queue(device, QueueType::Direct);
  CommandList list(device, QueueType::Direct);
  // Compute and graphics have separate root signature slots, so the choice follows the kind of
  // pipeline; a direct list accepts either.
  list.Call(job.shaders.contains("cs") ? &CommandListFuncs::setComputeRootSignature
                                       : &CommandListFuncs::setGraphicsRootSignature,
            rootSignature);
  list.Call(&CommandListFuncs::setPipelineState, pipeline);
  list.Close();
  queue.Execute({list});
}

}  // namespace

JobResults RunJob(Device& device, const Job& job, QueueType dispatchQueue, const std::function<void()>& pipelineCreated,
                  const std::function<std::vector<u8>(std::vector<u8>)>& throughBlob) {
  // Throws before the device is used, so a mismatched job creates nothing.
  CheckShaderBindings(job);
  return RunJobAsBound(device, job, dispatchQueue, pipelineCreated, throughBlob);
}

JobResults RunJobAsBound(Device& device, const Job& job, QueueType dispatchQueue,
                         const std::function<void()>& pipelineCreated,
                         const std::function<std::vector<u8>(std::vector<u8>)>& throughBlob) {
  const RootSignature rootSignature = CreateRootSignature(device, job);
  const Pipeline created = CreatePipeline(device, rootSignature, job);
  // `created` supplies the bytes and stays alive beside the pipeline loaded from what
  // `throughBlob` returns.
  const std::optional<Pipeline> loaded =
      throughBlob ? std::optional<Pipeline>(std::in_place, device, throughBlob(created.Serialize())) : std::nullopt;
  const Pipeline& pipeline = loaded ? *loaded : created;
  // Comes before the job is sorted by kind, so it is also called for a job that only builds its
  // pipeline, and for a draw then refused for want of a target.
  if (pipelineCreated) pipelineCreated();
  if (!job.dispatch && !job.draw) {
    BindOnly(device, job, rootSignature, pipeline);
    return {};
  }
  if (job.draw && !job.target) throw Error("a draw needs a target");

  // A job with both a dispatch and a draw runs the dispatch alone.
  const QueueType queueType = job.dispatch ? dispatchQueue : QueueType::Direct;
  Queue queue(device, queueType);
  CommandList list(device, queueType);
  // Declared before `readBacks` and so destroyed after it: those functions refer to staging
  // resources that this object owns.
  Transfers transfers(device, list);
  const Bindings bindings(device, job, transfers);

  // Root arguments are set against the current root signature, so it has to be in place before
  // SetRootArguments.
  list.Call(job.dispatch ? &CommandListFuncs::setComputeRootSignature : &CommandListFuncs::setGraphicsRootSignature,
            rootSignature);
  list.Call(&CommandListFuncs::setPipelineState, pipeline);
  bindings.SetRootArguments(list);

  std::map<std::string, std::function<Bytes()>> readBacks;
  const DescriptorHeap targetViews(device, ddi::DescriptorHeapType::RenderTarget, 1);
  const DescriptorHeap depthViews(device, ddi::DescriptorHeapType::DepthStencil, 1);
  // Declared outside the branch so that the depth texture lives until the list has been executed.
  std::optional<Resource> depth;
  if (job.dispatch) {
    const auto [x, y, z] = *job.dispatch;
    list.Call(&CommandListFuncs::dispatch, x, y, z);
  } else {
    // Pixels that the draw leaves alone read back as zero. With a row size of 64 bytes and 8 rows
    // this is 512 bytes.
    const Bytes zeros(size_t{job.target->RowSize()} * job.target->height);
    const GpuData target = transfers.UploadTexture(*job.target, zeros, ResourceState::RenderTarget);
    const ddi::CpuDescriptor depthView = depthViews.Cpu(0);
    if (job.depth) {
      const Image& image = *job.target;
      depth.emplace(device,
                    Texture2DDesc(job.depth->format, image.width, image.height, ddi::ResourceFlag::DepthStencil));
      PrepareDepthTarget(device, list, *job.depth, *depth, depthView);
    }
    // Without a depth test the descriptor was never filled, so null is passed instead of its
    // address.
    BindTarget(device, list, target, targetViews.Cpu(0), depth ? &depthView : nullptr);
    const std::vector<StreamOutTarget> streamOut = BindStreamOut(list, job, transfers);
    RecordDraw(list, *job.draw, transfers);
    readBacks[kTargetName] = transfers.ReadBack(target);
    ReadStreamOut(list, streamOut, transfers, readBacks);
  }
  for (const auto& [reg, data] : bindings.Data()) {
    // Registers of other kinds are inputs, and are left out of the results.
    if (reg.kind == 'u') readBacks[reg.Name()] = transfers.ReadBack(data);
  }
  list.Close();
  queue.Execute({list});

  JobResults results;
  for (const auto& [name, readBack] : readBacks) results[name] = readBack();
  return results;
}

}  // namespace qor::host
