/*
 * Samples GPU counters into a query heap when a query begins and ends, and later turns the samples
 * into results. Begin and end share Supports, which fails the list for a type its engine lacks,
 * and Sample, which decides where the values go. Resolving depends on the type: timestamps are
 * copied, small numbers of occlusion queries go through packets, and the rest run a compute
 * program inside a PassScope. The element size, the offsets in Sample and the views of the
 * resolves describe one layout and have to change together.
 */
#include "driver/d3d12/passes/queries.h"

#include "driver/d3d12/cmdlist/barriers.h"
#include "driver/d3d12/device/hwl_device.h"
#include "driver/d3d12/handles.h"
#include "driver/d3d12/passes/copy/copy_region.h"
#include "driver/d3d12/passes/pass_scope.h"
#include "driver/d3d12/resource/resource.h"

namespace qor {
namespace {

using ddi::QueryType;
using pm4::Event;

constexpr u32 kCounterBytes = sizeof(u64);
constexpr u32 kCounterPairBytes = 2 * kCounterBytes;

// For each counter of a result, its place in what the GPU samples.
constexpr u8 kPipelineCounters[] = {7, 6, 5, 2, 3, 4, 1, 0, 8, 9, 10};
constexpr u8 kStreamOutCounters[] = {1, 0};

constexpr Event kStreamOutEvents[] = {Event::SampleStream0, Event::SampleStream1, Event::SampleStream2,
                                      Event::SampleStream3};

enum class Moment : u32 { Begin, End };

struct Resolve {
  GpuAddress source;
  u32 count;
  GpuAddress destination;
};

// Relies on the two occlusion types having the lowest values of the enum.
bool IsOcclusion(QueryType type) { return type <= QueryType::BinaryOcclusion; }

std::span<const u8> CountersOf(QueryType type) {
  // Whatever is not pipeline statistics is taken for stream output, so callers rule out the other
  // types first.
  return type == QueryType::PipelineStatistics ? std::span<const u8>(kPipelineCounters) : kStreamOutCounters;
}

// Only timestamps exist on every engine, and pipeline statistics on the compute engines too.
bool Supports(HwlZuCmdList& list, QueryType type) {
  const bool supported = type == QueryType::Timestamp || (type == QueryType::PipelineStatistics && !list.IsCopy()) ||
                         (type <= QueryType::StreamOutStatistics3 && list.IsGraphics());
  if (!supported) list.Fail(HResult::InvalidArg);
  return supported;
}

void Sample(HwlZuCmdList& list, QueryType type, GpuAddress query, Moment moment) {
  const bool isEnd = moment == Moment::End;
  if (type == QueryType::Timestamp) {
    // A timestamp has no beginning, so that call records nothing.
    if (isEnd) list.WriteTimestamp(query);
  } else if (IsOcclusion(type)) {
    // Counting is switched on before the first sample and off only after the last, so both are
    // taken while it runs. Begin and end values alternate, with the end 8 bytes behind its begin.
    if (!isEnd) list.BeginOcclusionQuery();
    list.Main().SampleOcclusion(query + isEnd * kCounterBytes, list.Device().GpuInfo().renderBackendMask,
                                list.Device().Chip().engineCount);
    if (isEnd) list.EndOcclusionQuery();
  } else {
    const Event event = type == QueryType::PipelineStatistics
                            ? Event::SampleStatistics
                            : kStreamOutEvents[ToUnderlying(type) - ToUnderlying(QueryType::StreamOutStatistics0)];
    // Here all begin values come first and all end values after them: the end block starts 88
    // bytes in for the 11 pipeline counters and 16 bytes in for the 2 stream output counters.
    list.Main().EventWrite(event, query + isEnd * CountersOf(type).size() * kCounterBytes);
  }
}

void ResolveTimestamps(HwlZuCmdList& list, const Resolve& resolve) {
  // Rounded down to whole timestamps, so that no piece ends in the middle of one.
  constexpr u32 kMaxPiece = AlignDown(pm4::MoveRequest::kMaxBytes, kCounterBytes);
  const u32 bytes = resolve.count * kCounterBytes;
  if (list.IsCopy()) {
    return CopyRegionOnCopyEngine(list, CopySide::InRows(resolve.destination, 1), CopySide::InRows(resolve.source, 1),
                                  {bytes}, Predicated::No);
  }
  // Earlier work may still have timestamps to write, and the copy would read the old values.
  WaitForIdle(list);
  for (u64 done = 0; done < bytes; done += kMaxPiece) {
    list.CopyGpuData(resolve.destination + done, resolve.source + done, u32(std::min<u64>(bytes - done, kMaxPiece)));
  }
}

// The packet waits for the counters itself, and adds their differences to its result.
void ResolveOcclusionByPackets(HwlZuCmdList& list, const Resolve& resolve) {
  const u32 queryBytes = QueryHeapElementSize(list.Device(), ddi::QueryHeapType::Occlusion);
  for (u64 query = 0; query < resolve.count; ++query) {
    const GpuAddress result = resolve.destination + query * kCounterBytes;
    CommandStreams::Packets out = list.Main();
    // The result must start at zero, or the sum would include what the destination held before.
    out.MoveData({result, 0, kCounterBytes, pm4::Stage::Prefetcher, pm4::MoveRequest::Source::Data});
    out.AddOcclusionResult(result, resolve.source + query * queryBytes);
  }
}

void ResolveOcclusion(PassRecorder& passes, const Resolve& resolve, bool isBinary) {
  const HwlZuGpuInfo& gpu = passes.List().Device().GpuInfo();
  const PassProgram program = PassProgram::ResolveOcclusion;
  // One thread resolves one query and reads one begin and end pair for each render backend. With
  // 10 queries and 8 backends the source view has 80 elements of 16 bytes. The row width is passed
  // because a large count is folded into rows, and a thread needs it to find its query.
  passes.Dispatch(program, {resolve.count},
                  {passes.RawBuffer(resolve.destination, resolve.count, kCounterBytes),
                   passes.RawBuffer(resolve.source, u64{resolve.count} * gpu.renderBackendCount, kCounterPairBytes)},
                  {FoldedRowWidth(program, resolve.count), gpu.renderBackendCount, gpu.renderBackendMask, isBinary},
                  Predicated::No);
}

void ResolveQueryCounters(PassRecorder& passes, const Resolve& resolve, std::span<const u8> order) {
  const PassProgram program = PassProgram::ResolveCounters;
  // One thread makes one counter, so 3 queries of pipeline statistics run 33 threads over a source
  // of 66 values.
  const u32 perQuery = u32(order.size()), total = resolve.count * perQuery;
  u64 nibbles = 0;
  // Packs the order into 4 bits per counter, the first one lowest. The pipeline counters start
  // with 7 and 6, so the low byte is 0x67. Eleven of them need 44 bits, hence two constants. The
  // packing holds at most 16 counters with places below 16.
  for (u32 i = 0; i < perQuery; ++i) nibbles |= u64{order[i]} << 4 * i;
  passes.Dispatch(program, {total},
                  {passes.RawBuffer(resolve.destination, total, kCounterBytes),
                   passes.RawBuffer(resolve.source, 2 * u64{total}, kCounterBytes)},
                  {FoldedRowWidth(program, total), perQuery, Low32(nibbles), High32(nibbles)}, Predicated::No);
}

}  // namespace

// The size covers begin and end values: 176 bytes for pipeline statistics, 32 for stream output
// and, with 8 render backends, 128 for occlusion.
u32 QueryHeapElementSize(const HwlZuDevice& device, ddi::QueryHeapType type) {
  switch (type) {
    case ddi::QueryHeapType::Occlusion: return device.GpuInfo().renderBackendCount * kCounterPairBytes;
    case ddi::QueryHeapType::Timestamp: return kCounterBytes;
    case ddi::QueryHeapType::PipelineStatistics: return std::size(kPipelineCounters) * kCounterPairBytes;
    case ddi::QueryHeapType::StreamOutStatistics: return std::size(kStreamOutCounters) * kCounterPairBytes;
  }
  return 0;
}

void BeginQuery(DdiCommandList& list, ddi::HQueryHeap heap, QueryType type, u32 index) {
  if (Supports(list.Hwl(), type)) Sample(list.Hwl(), type, ObjectOf<DdiQueryHeap>(heap)->Address(index), Moment::Begin);
}

void EndQuery(DdiCommandList& list, ddi::HQueryHeap heap, QueryType type, u32 index) {
  if (Supports(list.Hwl(), type)) Sample(list.Hwl(), type, ObjectOf<DdiQueryHeap>(heap)->Address(index), Moment::End);
}

void ResolveQueryData(DdiCommandList& list, ddi::HQueryHeap heap, QueryType type, u32 start, u32 count,
                      ddi::BufferPlacement destination) {
  HwlZuCmdList& hwl = list.Hwl();
  // Resolving nothing is no error, even for a type that the engine does not support.
  if (count == 0 || !Supports(hwl, type)) return;
  const Resolve resolve{ObjectOf<DdiQueryHeap>(heap)->Address(start), count, AddressOf(destination)};
  if (type == QueryType::Timestamp) return ResolveTimestamps(hwl, resolve);
  // Packets can only give a sum, so binary occlusion goes to the program whatever the count.
  if (type == QueryType::Occlusion && count <= hwl.Device().Settings().occlusionResolveThreshold) {
    return ResolveOcclusionByPackets(hwl, resolve);
  }

  PassScope passes(list, BindPoint::Compute);
  passes.AwaitEarlierWork();
  // The end samples must have reached memory before the program reads them.
  WaitForIdle(hwl);
  IsOcclusion(type) ? ResolveOcclusion(passes, resolve, type == QueryType::BinaryOcclusion)
                    : ResolveQueryCounters(passes, resolve, CountersOf(type));
  // Makes the results visible to later work. It is recorded before the scope ends and the
  // application's state returns.
  WriteFlushKind(hwl, FlushKind::WaitCompute | FlushKind::VectorCaches);
}

}  // namespace qor
