// The device, command-list and command-queue function tables, which the driver fills in the runtime's memory.
#pragma once

#include "interface/d3d12/commands.h"
#include "interface/d3d12/root_signature.h"
#include "interface/result.h"

namespace qor::ddi {

// A shader's `code` is its program words (version token, length token, instructions), without the container.
struct DeviceFuncs {
  // The answer comes back only through the pointer. With no result code, a format that cannot be
  // used has to show in the support bits themselves.
  void (*checkFormatSupport)(HDevice, DxgiFormat, u32* support);
  u32 (*checkMultisampleQualityLevels)(HDevice, DxgiFormat, u32 sampleCount, u32 flags, u32* levels);
  void (*getMipPacking)(HDevice, HResource, u32* packedMips, u32* packedTiles);

  // The size query comes before creation, because the runtime provides the memory that the new
  // handle names from the size answered here. Creation returns nothing, so it has no result code
  // with which to report a failure.
  size_t (*calcElementLayoutSize)(HDevice, const ElementLayoutDesc*);
  void (*createElementLayout)(HDevice, const ElementLayoutDesc*, HElementLayout);
  void (*destroyElementLayout)(HDevice, HElementLayout);
  // This query sees only the device, so its one answer has to be large enough for whatever blend
  // description follows. The depth-stencil and rasterizer queries work the same way.
  size_t (*calcBlendStateSize)(HDevice);
  void (*createBlendState)(HDevice, const BlendDesc*, HBlendState);
  void (*destroyBlendState)(HDevice, HBlendState);
  size_t (*calcDepthStencilStateSize)(HDevice);
  void (*createDepthStencilState)(HDevice, const DepthStencilDesc*, HDepthStencilState);
  void (*destroyDepthStencilState)(HDevice, HDepthStencilState);
  size_t (*calcRasterizerStateSize)(HDevice);
  void (*createRasterizerState)(HDevice, const RasterizerDesc*, HRasterizerState);
  void (*destroyRasterizerState)(HDevice, HRasterizerState);

  // One size serves the vertex, pixel, geometry and compute shaders, so it must cover the largest
  // object that those four entries place in the handle's memory.
  size_t (*calcShaderSize)(HDevice);
  // No byte count comes with the code. The length token, its second word, is what tells how far
  // the program may be read.
  HResult (*createVertexShader)(HDevice, const u32* code, HShader, HRootSignature, const StageSignatures*);
  HResult (*createPixelShader)(HDevice, const u32* code, HShader, HRootSignature, const StageSignatures*);
  HResult (*createGeometryShader)(HDevice, const u32* code, HShader, HRootSignature, const StageSignatures*);
  // Compute shaders have no neighbouring stages, so no input or output signatures are passed.
  HResult (*createComputeShader)(HDevice, const u32* code, HShader, HRootSignature);
  size_t (*calcStreamOutputShaderSize)(HDevice);
  // The program comes inside the description and may be null there, so the code pointer needs a
  // check before its tokens are read.
  HResult (*createStreamOutputShader)(HDevice, const StreamOutputDesc*, HShader, HRootSignature,
                                      const StageSignatures*);
  size_t (*calcTessellationShaderSize)(HDevice);
  HResult (*createHullShader)(HDevice, const u32* code, HShader, HRootSignature, const TessellationSignatures*);
  HResult (*createDomainShader)(HDevice, const u32* code, HShader, HRootSignature, const TessellationSignatures*);
  // One entry destroys shaders of every stage. The stage is not passed, so it has to be found
  // through the handle if the cleanup depends on it.
  void (*destroyShader)(HDevice, HShader);

  size_t (*calcCommandQueueSize)(HDevice);
  HResult (*createCommandQueue)(HDevice, const CreateCommandQueueArgs*, HCommandQueue);
  void (*destroyCommandQueue)(HDevice, HCommandQueue);
  size_t (*calcCommandAllocatorSize)(HDevice);
  HResult (*createCommandAllocator)(HDevice, const CreateCommandAllocatorArgs*, HCommandAllocator);
  void (*destroyCommandAllocator)(HDevice, HCommandAllocator);
  // No device is passed, so whatever the reset needs must be reachable from the allocator.
  // Direct3D 12 requires that the GPU has finished the lists recorded from it, since their memory
  // is about to be reused.
  void (*resetCommandAllocator)(HCommandAllocator);
  size_t (*calcPipelineStateSize)(HDevice);
  HResult (*createPipelineState)(HDevice, const CreatePipelineStateArgs*, HPipelineState);
  void (*destroyPipelineState)(HDevice, HPipelineState);
  size_t (*calcCommandListSize)(HDevice);
  // The handle to fill travels inside the arguments, next to the allocator, and is not a parameter
  // of its own as in the other create entries.
  HResult (*createCommandList)(HDevice, const CreateCommandListArgs*);
  void (*destroyCommandList)(HDevice, HCommandList);
  size_t (*calcValueListSize)(HDevice);
  HResult (*createValueList)(HDevice, const ValueListDesc*, HValueList);
  void (*destroyValueList)(HDevice, HValueList);

  size_t (*calcDescriptorHeapSize)(HDevice);
  HResult (*createDescriptorHeap)(HDevice, const DescriptorHeapDesc*, HDescriptorHeap);
  void (*destroyDescriptorHeap)(HDevice, HDescriptorHeap);
  // Applications step through a heap with this value: descriptor 5 lies at the heap's start plus 5
  // times the size. The answer must therefore stay the same for a given heap type.
  u32 (*getDescriptorSize)(HDevice, DescriptorHeapType);
  CpuDescriptor (*getHeapCpuStart)(HDevice, HDescriptorHeap);
  GpuDescriptor (*getHeapGpuStart)(HDevice, HDescriptorHeap);
  // A view is only data written at the given address. That is why the view entries have neither a
  // size query nor a destroy entry, and why writing again simply replaces the descriptor.
  void (*createShaderResourceView)(HDevice, const ShaderResourceViewDesc*, CpuDescriptor);
  void (*createConstantBufferView)(HDevice, const ConstantBufferViewDesc*, CpuDescriptor);
  void (*createSampler)(HDevice, const SamplerDesc*, CpuDescriptor);
  void (*createUnorderedAccessView)(HDevice, const UnorderedAccessViewDesc*, CpuDescriptor);
  void (*createRenderTargetView)(HDevice, const RenderTargetViewDesc*, CpuDescriptor);
  void (*createDepthStencilView)(HDevice, const DepthStencilViewDesc*, CpuDescriptor);

  size_t (*calcRootSignatureSize)(HDevice);
  HResult (*createRootSignature)(HDevice, const CreateRootSignatureArgs*, HRootSignature);
  void (*destroyRootSignature)(HDevice, HRootSignature);

  // The driver supplies the blob through the last pointer, and it goes back through
  // freePipelineBlob, so both entries must agree on how the memory is allocated.
  HResult (*serializePipeline)(HDevice, HPipelineState, size_t* size, void** blob);
  void (*freePipelineBlob)(HDevice, void* blob);
  // The blob is not shown to this query, so one size must do for every pipeline that
  // createPipelineFromBlob can restore.
  size_t (*calcPipelineFromBlobSize)(HDevice);
  HResult (*createPipelineFromBlob)(HDevice, const void* blob, size_t size, HPipelineState);

  HResult (*mapHeap)(HDevice, HHeap, void** data);
  void (*unmapHeap)(HDevice, HHeap);
  // One call answers both sizes because createHeapAndResource can fill both handles at once.
  HeapAndResourceSizes (*calcHeapAndResourceSizes)(HDevice);
  // Both descriptions make a committed resource; one alone makes a heap, or a placed or reserved resource.
  HResult (*createHeapAndResource)(HDevice, const HeapDesc*, HHeap, RuntimeHandle runtimeHandle, const ResourceDesc*,
                                   HResource);
  // A heap or resource that was made alone has no partner, so either handle can be null here.
  void (*destroyHeapAndResource)(HDevice, HHeap, HResource);
  // The arguments are not const: the paging fence value and the pending flag are written back
  // through them. Evicting reports nothing but its result, so its record is const.
  HResult (*makeResident)(HDevice, MakeResidentArgs*);
  HResult (*evict)(HDevice, const EvictArgs*);
  HeapAndResourceSizes (*calcOpenedHeapAndResourceSizes)(HDevice);
  HResult (*openHeapAndResource)(HDevice, const OpenHeapArgs*, HHeap, RuntimeHandle runtimeHandle, HResource);

  // A null array of sizes means ranges of one descriptor.
  void (*copyDescriptors)(HDevice, u32 dstRangeCount, const CpuDescriptor* dstStarts, const u32* dstSizes,
                          u32 srcRangeCount, const CpuDescriptor* srcStarts, const u32* srcSizes, DescriptorHeapType);
  // Both sides are a single run. A count of 4 does what copyDescriptors does with one range of 4
  // on each side.
  void (*copyDescriptorsSimple)(HDevice, u32 count, CpuDescriptor dst, CpuDescriptor src, DescriptorHeapType);

  size_t (*calcQueryHeapSize)(HDevice);
  HResult (*createQueryHeap)(HDevice, const QueryHeapDesc*, HQueryHeap);
  void (*destroyQueryHeap)(HDevice, HQueryHeap);
  size_t (*calcCommandSignatureSize)(HDevice);
  HResult (*createCommandSignature)(HDevice, const CommandSignatureDesc*, HCommandSignature);
  void (*destroyCommandSignature)(HDevice, HCommandSignature);

  GpuAddress (*getResourceGpuAddress)(HDevice, HResource);
  // There is no result code. A description that cannot be laid out is reported by a size of all
  // ones, which callers must test before using the other fields.
  void (*getResourceAllocationInfo)(HDevice, const ResourceDesc*, ResourceAllocationInfo*);
  void (*getSubresourceLayout)(HDevice, HResource, u32 subresource, SubresourceLayout*);
  u32 (*getExistingAllocationInfo)(HDevice, HResource, ResourceAllocationInfo*, u32* kernelAllocation);
  HResult (*offer)(HDevice, const OfferArgs*);
  // Reclaiming writes back, for the objects offered earlier, whether their contents were
  // discarded, along with a paging fence value to wait for while the call is pending.
  HResult (*reclaim)(HDevice, ReclaimArgs*);

  // Entries named by a number carry their index in the table. They must keep their slots, or
  // queryNodeMap would no longer be entry 86.
  u32 (*entry84)(HDevice);
  u32 (*entry85)(HDevice);
  void (*queryNodeMap)(HDevice, u32 count, u32* nodes);
  u32 (*entry87)(HDevice, u32* answer);
  u32 (*entry88)(HDevice);
};
// Entries are found by position alone, so the table's length is part of the contract: 89 pointers
// of 8 bytes make 712 bytes.
static_assert(sizeof(DeviceFuncs) == 89 * sizeof(void*));
// The size check alone would miss an entry added in one place and removed in another. Fixing
// entries 37 and 64 narrows down where such a shift could hide.
static_assert(offsetof(DeviceFuncs, createCommandList) == 37 * sizeof(void*));
static_assert(offsetof(DeviceFuncs, createHeapAndResource) == 64 * sizeof(void*));

// Every entry returns void, so an error met while recording cannot be handed back by the call that
// met it.
struct CommandListFuncs {
  void (*close)(HCommandList);
  void (*reset)(HCommandList, const ResetCommandListArgs*);
  void (*drawInstanced)(HCommandList, u32 vertexCount, u32 instanceCount, u32 startVertex, u32 startInstance);
  // The base is signed and is added to each index after it is fetched: index 10 with a base of -4
  // reads vertex 6.
  void (*drawIndexedInstanced)(HCommandList, u32 indexCount, u32 instanceCount, u32 startIndex, i32 baseVertex,
                               u32 startInstance);
  void (*dispatch)(HCommandList, u32 x, u32 y, u32 z);

  // Both descriptors name the same view, one for the GPU and one that the CPU can read. As with
  // the other clears, a rectangle count of zero clears the whole view.
  void (*clearUavUint)(HCommandList, GpuDescriptor, CpuDescriptor, HResource, const u32 values[4], u32 rectCount,
                       const Rect*);
  void (*clearUavFloat)(HCommandList, GpuDescriptor, CpuDescriptor, HResource, const float values[4], u32 rectCount,
                        const Rect*);
  void (*clearRenderTargetView)(HCommandList, CpuDescriptor, const float color[4], u32 rectCount, const Rect*);
  void (*clearDepthStencilView)(HCommandList, CpuDescriptor, Flags<DepthStencilPlane>, float depth, u8 stencil,
                                u32 rectCount, const Rect*);
  void (*discardResource)(HCommandList, HResource);

  // The coordinates give the corner in the destination. A null source box copies the whole source,
  // and the kind in each location decides whether its subresource or its footprint applies.
  void (*copyTextureRegion)(HCommandList, const CopyLocation* dst, u32 x, u32 y, u32 z, const CopyLocation* src,
                            const Box* srcBox);
  void (*copyResource)(HCommandList, HResource dst, HResource src);
  // The flags choose the direction, so the buffer placement is the source with BufferToTiles and
  // the destination with TilesToBuffer.
  void (*copyTiles)(HCommandList, HResource tiled, const TileCoordinate*, const TileRegionSize*, BufferPlacement,
                    Flags<TileCopyFlag>);
  void (*copyBufferRegion)(HCommandList, BufferPlacement dst, BufferPlacement src, u64 byteCount);
  void (*resolveSubresource)(HCommandList, HResource dst, u32 dstSubresource, HResource src, u32 srcSubresource,
                             DxgiFormat);
  void (*executeBundle)(HCommandList, HCommandList bundle);
  // With a count buffer, the smaller of the two counts applies: a maximum of 100 and a stored 30
  // run 30 commands. Without one, the maximum is the count.
  void (*executeIndirect)(HCommandList, HCommandSignature, u32 maxCount, BufferPlacement arguments,
                          BufferPlacement count);
  void (*resourceBarrier)(HCommandList, u32 count, const ResourceBarrier*);
  void (*blt)(HCommandList, const BltArgs*);
  void (*present)(HCommandList, HCommandQueue, const PresentArgs*, PresentResult*);

  // Timestamps have no beginning; they are written by endQuery alone.
  void (*beginQuery)(HCommandList, HQueryHeap, QueryType, u32 index);
  void (*endQuery)(HCommandList, HQueryHeap, QueryType, u32 index);
  void (*resolveQueryData)(HCommandList, HQueryHeap, QueryType, u32 start, u32 count, BufferPlacement dst);
  // A placement with a null resource turns predication off.
  void (*setPredication)(HCommandList, BufferPlacement, PredicationOp);

  void (*setTopology)(HCommandList, Topology);
  void (*setViewports)(HCommandList, u32 count, const Viewport*);
  void (*setScissorRects)(HCommandList, u32 count, const Rect*);
  void (*setBlendFactor)(HCommandList, const float factor[4]);
  void (*setStencilRef)(HCommandList, u32 reference);
  void (*setPipelineState)(HCommandList, HPipelineState);
  void (*setDescriptorHeaps)(HCommandList, u32 count, const HDescriptorHeap*);

  using SetRootSignature = void (*)(HCommandList, HRootSignature);
  using SetRootTable = void (*)(HCommandList, u32 parameter, GpuDescriptor);
  using SetRootConstant = void (*)(HCommandList, u32 parameter, u32 value, u32 offset);
  using SetRootConstants = void (*)(HCommandList, u32 parameter, u32 count, const u32* values, u32 offset);
  using SetRootView = void (*)(HCommandList, u32 parameter, GpuAddress);
  // Each declaration makes two slots, compute before graphics, so setComputeRootSignature is entry
  // 31 and its graphics twin entry 32. Swapping the names would still compile and pass both
  // asserts below.
  SetRootSignature setComputeRootSignature, setGraphicsRootSignature;
  SetRootTable setComputeRootTable, setGraphicsRootTable;
  SetRootConstant setComputeRootConstant, setGraphicsRootConstant;
  // The offset counts 32-bit values: a count of 2 at offset 3 replaces constants 3 and 4 and
  // leaves the rest.
  SetRootConstants setComputeRootConstants, setGraphicsRootConstants;
  SetRootView setComputeRootCbv, setGraphicsRootCbv;
  SetRootView setComputeRootSrv, setGraphicsRootSrv;
  SetRootView setComputeRootUav, setGraphicsRootUav;

  void (*setIndexBuffer)(HCommandList, const IndexBufferView*);
  // Only the named slots change: a start of 2 with a count of 3 sets slots 2 to 4.
  void (*setVertexBuffers)(HCommandList, u32 startSlot, u32 count, const VertexBufferView*);
  void (*setStreamOutputTargets)(HCommandList, u32 startSlot, u32 count, const StreamOutputView*);
  // With `contiguous`, the first of `targets` names `count` descriptors that lie back to back.
  void (*setRenderTargets)(HCommandList, u32 count, const CpuDescriptor* targets, Bool contiguous,
                           const CpuDescriptor* depthStencil);
  void (*setMarker)(HCommandList, const u64* marker);
  void (*clearRootArguments)(HCommandList);
};
static_assert(sizeof(CommandListFuncs) == 51 * sizeof(void*));
static_assert(offsetof(CommandListFuncs, setComputeRootSignature) == 31 * sizeof(void*));

struct CommandQueueFuncs {
  void (*executeCommandLists)(HCommandQueue, u32 count, const HCommandList*);
  u32 (*entry1)(HCommandQueue);
  u32 (*entry2)(HCommandQueue);
  // Regions and ranges are two separate ways of cutting up the same run of tiles. Ranges of 3 and
  // 5 tiles can together fill one region of 8.
  HResult (*updateTileMappings)(HCommandQueue, HResource, u32 regionCount, const TileCoordinate* regionStarts,
                                const TileRegionSize* regionSizes, HHeap, u32 rangeCount,
                                const TileRangeFlag* rangeFlags, const u32* heapRangeStarts, const u32* rangeTileCounts,
                                TileMappingFlag);
  // This copies which heap tiles back the resource, not the texels stored in them.
  HResult (*copyTileMappings)(HCommandQueue, HResource dst, const TileCoordinate* dstStart, HResource src,
                              const TileCoordinate* srcStart, const TileRegionSize*, TileMappingFlag);
  // The runtime signals and awaits fences on the queue's context itself.
  void (*signalFence)(HCommandQueue);
  void (*waitForFence)(HCommandQueue);
};
static_assert(sizeof(CommandQueueFuncs) == 7 * sizeof(void*));

}  // namespace qor::ddi
