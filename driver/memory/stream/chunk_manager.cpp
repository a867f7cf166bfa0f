/*
 * Provides the memory that a command stream writes into and hands the finished commands to the
 * kernel. Create picks one of three ways: straight into the kernel's command buffer, or into
 * chunks of GPU memory submitted by address or through a table with patch locations. Begin opens
 * the command areas, the stream fills them, and Submit closes them and passes them on; chunks are
 * given up only after a successful submission, so a failed one leaves them for the next Begin. The
 * wanted sizes grow separately and don't alter an open buffer.
 */
#include "driver/memory/stream/chunk_manager.h"

#include <cstring>

#include "driver/memory/stream/chunk_ring.h"
#include "driver/memory/stream/cmd_stream.h"
#include "driver/memory/vid_mem_manager.h"
#include "driver/services/ddi_device.h"

namespace qor {
namespace {

// Writes into the kernel's own command buffer.
class RenderChunkManager final : public CmdStreamChunkManager {
 public:
  explicit RenderChunkManager(CmdStream& stream) : CmdStreamChunkManager(stream) {}

  // The area is set before the lists begin, because each list entry records an offset into it.
  HResult Begin() override {
    areas_[0] = CommandArea(context_.Buffers().commands);
    BeginLists();
    AddAllocationEntry(nullptr, {.kind = ReferenceKind::Chunk, .subIndex = desc_.enginePatchValue});
    return HResult::Ok;
  }
  HResult Submit() override { return SubmitRender(areas_[0].UsedBytes()); }

 private:
  HResult Init() override { return context_.Create(WantedRenderSizes()); }
};

// A ring, and the chunk of it that the open buffer uses.
struct ChunkSource {
  bool Acquire(u32 bytes) { return current || (current = ring->Acquire(bytes)); }

  // Empty for sub-streams that the engine doesn't use.
  std::optional<ChunkRing> ring;
  // Null from a successful submission until the next Begin.
  Chunk* current = nullptr;
};

// Writes each sub-stream into chunks of GPU memory.
class RingChunkManager : public CmdStreamChunkManager {
 public:
  void ReleaseChunks() override {
    for (ChunkSource& source : Sources()) source.ring->Trim();
  }
  // Zero while the sub-stream holds no chunk; AllocationOf may be called only when it does.
  GpuAddress CurrentChunkAddress(SubStream subStream) const override {
    const GpuAllocation* chunk =
        sources_[ToUnderlying(subStream)].current ? AllocationOf(ToUnderlying(subStream)) : nullptr;
    return chunk ? chunk->GetGpuAddress() : 0;
  }

 protected:
  explicit RingChunkManager(CmdStream& stream) : CmdStreamChunkManager(stream) {
    for (u32 i = 0; i < desc_.subStreamCount; ++i) {
      sources_[i].ring.emplace(stream.Device().Memory(), desc_.ringDepths[i], ChunkRing::Kind::Commands);
    }
  }

  // Only these have a ring. Walking the whole array would dereference empty optionals.
  std::span<ChunkSource> Sources() { return std::span(sources_).first(desc_.subStreamCount); }
  GpuAllocation* AllocationOf(u32 subStream) const { return sources_[subStream].current->allocation.get(); }

  // Chunks that were not submitted are used again. Their ends are aligned, so that padding always fits.
  HResult BeginChunks() {
    // Cleared first, so that a failure below leaves no area pointing into an earlier buffer.
    areas_ = {};
    // All chunks are acquired before the first area is opened. If one is missing, those already
    // acquired stay current for the next attempt.
    for (u32 i = 0; i < desc_.subStreamCount; ++i) {
      if (!sources_[i].Acquire(sizes_.commandBytes[i])) return HResult::OutOfMemory;
    }
    for (u32 i = 0; i < desc_.subStreamCount; ++i) {
      const std::span<u32> dwords = sources_[i].current->dwords;
      // With an alignment of 8 dwords, a chunk of 1003 offers 1000, and rounding up the used
      // length can't pass the end.
      areas_[i] = CommandArea(dwords.first(AlignDown(dwords.size(), AlignmentDwords())));
    }
    return HResult::Ok;
  }

  // Pads every sub-stream to the engine's alignment and describes it. The main one comes last.
  SubmissionTable CloseChunks(bool withAddresses) {
    constexpr Flags<ChunkFlag> kFlags[] = {
        {}, ChunkFlag::ConstantEngine, ChunkFlag::ConstantEngine | ChunkFlag::Preamble};
    SubmissionTable table;
    for (u32 i = desc_.subStreamCount; i-- > 0;) {
      CommandArea& area = areas_[i];
      // With 13 dwords used and an alignment of 8, the end is at 16 and 3 dwords are padded.
      u32* const end = area.base + AlignUp(area.UsedDwords(), AlignmentDwords());
      // The exchange moves `next` to the end and yields the old position, where the padding
      // starts. The byte count below therefore includes the padding.
      stream_.WritePadding({std::exchange(area.next, end), end});
      table.chunks[table.chunkCount++] = {.commandBytes = area.UsedBytes(),
                                          .flags = kFlags[i],
                                          .address = withAddresses ? AllocationOf(i)->GetGpuAddress() : 0};
    }
    return table;
  }

  // Called only once the kernel has accepted the submission. The next Begin then takes chunks from
  // the rings again.
  void RetireChunks() {
    for (ChunkSource& source : Sources()) source.current = nullptr;
  }

 private:
  // The descriptor gives the alignment in bytes.
  u32 AlignmentDwords() const { return desc_.lengthAlignment / sizeof(u32); }

  std::array<ChunkSource, kSubStreamCount> sources_;
};

// With virtual addressing the kernel needs no lists, only the primaries that a submission writes.
class SubmitCommandChunkManager final : public RingChunkManager {
 public:
  explicit SubmitCommandChunkManager(CmdStream& stream) : RingChunkManager(stream) {}

  // The chunks get no entry in this manager, so their stamps are set here directly.
  HResult Begin() override {
    primaryCount_ = 0;
    QOR_TRY(BeginChunks());
    for (u32 i = 0; i < desc_.subStreamCount; ++i)
      AllocationOf(i)->SetStreamStamp(desc_.Index(), stream_.OpenFenceId());
    return HResult::Ok;
  }

  // The first reference of a buffer counts as its entry, so that the stream looks at the other engines' use once.
  bool AddAllocationEntry(GpuAllocation* allocation, const AllocationReference& reference) override {
    // Markers without an allocation have nothing to track.
    if (!allocation) return false;
    // Has to be read before the stamp is overwritten.
    const bool isNew = allocation->GetStreamStamp(desc_.Index()) != stream_.OpenFenceId();
    allocation->SetStreamStamp(desc_.Index(), stream_.OpenFenceId());
    // Tested for each reference, not just the first: a primary may be read first and written later
    // in the same buffer.
    if (allocation->IsPrimary() && IsWritingReferenceKind(reference.kind)) NotePrimary(allocation->GetKernelHandle());
    return isNew;
  }

  // The chunks are closed before the arguments are filled in, because the main chunk's length must
  // include its padding. The table is passed by pointer and has to live until the call returns.
  HResult Submit() override {
    stream_.Device().Memory().Paging().WaitOnGpu(context_.Handle());
    const SubmissionTable table = CloseChunks(true);
    SubmitCommandArgs args{.commands = AllocationOf(0)->GetGpuAddress(),
                           .commandBytes = areas_[0].UsedBytes(),
                           .privateData = &table,
                           .privateDataSize = table.Size(),
                           .writtenPrimaryCount = primaryCount_};
    std::copy_n(primaries_.begin(), primaryCount_, args.writtenPrimaries);
    QOR_TRY(context_.SubmitCommand(args));
    RetireChunks();
    return HResult::Ok;
  }

 private:
  // A context of virtual addresses needs the driver's own residency; without it the context is one that lends the
  // driver its buffers. The choice is made again with each context, such as one made after the last sibling user left.
  HResult Init() override {
    return stream_.Device().Memory().Paging().IsEnabled() ? context_.CreateVirtual()
                                                          : context_.Create(WantedRenderSizes());
  }

  // Those beyond the record's room go unlisted.
  void NotePrimary(KernelHandle handle) {
    // When the array is full, `end` is its real end and nothing more is stored. Otherwise a handle
    // is added only if it isn't listed yet.
    const auto end = primaries_.begin() + primaryCount_;
    if (end != primaries_.end() && std::find(primaries_.begin(), end, handle) == end)
      primaries_[primaryCount_++] = handle;
  }

  std::array<KernelHandle, SubmitCommandArgs::kMaxWrittenPrimaries> primaries_{};
  // Handles past this count are left over from earlier buffers.
  u32 primaryCount_ = 0;
};

// Without virtual addressing the kernel's command buffer holds the table of chunks, and patch locations name them.
class PatchListChunkManager final : public RingChunkManager {
 public:
  // The fence chunks have a ring of their own, as deep as that of the main sub-stream.
  explicit PatchListChunkManager(CmdStream& stream) : RingChunkManager(stream) {
    fence_.ring.emplace(stream.Device().Memory(), desc_.ringDepths[0], ChunkRing::Kind::Fence);
  }

  // The areas are cleared before the lists begin, so that the start marker gets offset 0 and not a
  // position in the previous buffer.
  HResult Begin() override {
    constexpr u32 kChunkSubIndex = 2;
    areas_ = {};
    BeginLists();
    if (!fence_.Acquire(desc_.fenceChunkBytes)) return HResult::OutOfMemory;
    QOR_TRY(BeginChunks());
    AddAllocationEntry(nullptr, {.kind = ReferenceKind::ChunkTable});
    // The same order as in the table that CloseChunks builds: the main sub-stream after the
    // others, and the fence last.
    for (u32 i = desc_.subStreamCount; i-- > 0;) {
      AddAllocationEntry(AllocationOf(i),
                         {.kind = ReferenceKind::Chunk, .subIndex = kChunkSubIndex, .subStream = SubStream(i)});
    }
    AddAllocationEntry(fence_.current->allocation.get(), {.kind = ReferenceKind::FenceChunk});
    return HResult::Ok;
  }

  // The chunks go without addresses, and the length submitted is that of the table, not of the
  // commands. The fence is appended before the size is taken, so that it is counted.
  HResult Submit() override {
    SubmissionTable table = CloseChunks(false);
    table.chunks[table.chunkCount++] = {.type = ChunkType::Fence,
                                        .commandBytes = u32(fence_.current->dwords.size_bytes())};
    const std::span<u32> commands = context_.Buffers().commands;
    // Checked before the copy; on failure the chunks stay current.
    if (commands.size_bytes() < table.Size()) return HResult::Fail;
    std::memcpy(commands.data(), &table, table.Size());
    QOR_TRY(SubmitRender(table.Size()));
    RetireChunks();
    fence_.current = nullptr;
    return HResult::Ok;
  }

  // The fence ring isn't among the sources that the base class trims.
  void ReleaseChunks() override {
    RingChunkManager::ReleaseChunks();
    fence_.ring->Trim();
  }

 private:
  HResult Init() override { return context_.Create(WantedRenderSizes()); }

  ChunkSource fence_;
};

// True when `size` changed.
bool GrowTo(u32& size, u64 needed, u32 limit) {
  // Rounds up to a power of two within the limit: 5000 gives 8192, or 6000 if that is the limit.
  // True doesn't promise that `needed` fits, as the limit may be lower; at the limit it returns
  // false.
  if (needed <= size || limit <= size) return false;
  size = u32(std::min<u64>(std::bit_ceil(needed), limit));
  return true;
}

// Doubles in 64 bits, so that a large size can't wrap around before the limit is applied.
void Double(u32& size, u32 limit) { size = u32(std::min<u64>(u64{size} * 2, limit)); }

}  // namespace

// A shared device writes no commands of its own: it has no kernel context to submit them to.
Owned<CmdStreamChunkManager> CmdStreamChunkManager::Create(CmdStream& stream) {
  // Null also when the manager can't be allocated or its context can't be created, so callers have
  // to check.
  if (stream.Device().Device().Has(DeviceFlag::Shared)) return nullptr;
  Owned<CmdStreamChunkManager> manager;
  if (!stream.Desc().chunkSubmit) {
    manager = MakeOwned<RenderChunkManager>(stream);
  } else if (stream.Device().HasVirtualAddressing()) {
    manager = MakeOwned<SubmitCommandChunkManager>(stream);
  } else {
    manager = MakeOwned<PatchListChunkManager>(stream);
  }
  // Init is virtual and so can't run from the base constructor, where the derived override isn't
  // in place yet.
  return manager && Succeeded(manager->Init()) ? std::move(manager) : nullptr;
}

CmdStreamChunkManager::CmdStreamChunkManager(CmdStream& stream)
    : stream_(stream), desc_(stream.Desc()), context_(stream.Device().Device(), desc_), sizes_(desc_.firstSizes) {}

// Unused sub-streams have empty areas and don't affect the answer.
bool CmdStreamChunkManager::IsEmpty() const {
  return std::ranges::all_of(areas_, [](const CommandArea& area) { return area.UsedDwords() == 0; });
}

// Replaces the lists of the previous buffer, and any overflow noted in them. The areas must be set
// or cleared before. A manager that submits by address never calls this, so its `lists_` stays
// empty.
void CmdStreamChunkManager::BeginLists() {
  constexpr AllocationReference kStartMarker{.kind = ReferenceKind::BufferStart, .address = 0x2000000, .subIndex = 3};
  lists_.emplace(desc_).Begin(context_.Buffers().allocations, context_.Buffers().patches, stream_.OpenFenceId());
  AddAllocationEntry(nullptr, kStartMarker);
}

// The offset is in dwords from the start of the sub-stream's area: that of `patchBase` if given,
// otherwise where the next command will go.
bool CmdStreamChunkManager::AddAllocationEntry(GpuAllocation* allocation, const AllocationReference& reference) {
  const CommandArea& area = Area(reference.subStream);
  return lists_->Add(allocation, reference, u32((reference.patchBase ? reference.patchBase : area.next) - area.base));
}

// With chunks the kernel's buffer holds only their table, so its size is fixed; otherwise it
// follows the growth of the main sub-stream.
RenderSizes CmdStreamChunkManager::WantedRenderSizes() const {
  return {desc_.chunkSubmit ? desc_.chunkTableBufferBytes : sizes_.commandBytes[0], sizes_.allocationEntries,
          sizes_.patchEntries};
}

// The sibling library's kernel events are looked at after the submissions of the engines that it may use.
HResult CmdStreamChunkManager::SubmitRender(u32 commandBytes) {
  // Overflowed lists miss entries, so nothing is submitted with them.
  if (lists_->HasOverflowed()) return HResult::OutOfMemory;
  stream_.Device().Memory().Paging().WaitOnGpu(context_.Handle());
  // The sizes wanted by now go along with the submission, which is how growth reaches the kernel.
  QOR_TRY(context_.Render({commandBytes, lists_->AllocationCount(), lists_->PatchCount()}, WantedRenderSizes()));
  if (!desc_.IsUpload() && desc_.engine != EngineType::SyncCopy) stream_.Device().PollSiblingEvents();
  return HResult::Ok;
}

// True when at least one size grew. Room for 3000 dwords needs 12000 bytes and gives 16384 if the
// limit allows. The results are joined with |=, which doesn't short-circuit, so each size gets its
// turn.
bool CmdStreamChunkManager::EnsureCapacity(const StreamRoom& room) {
  const BufferSizes& limits = desc_.largestSizes;
  bool grew = false;
  for (u32 i = 0; i < desc_.subStreamCount; ++i) {
    grew |= GrowTo(sizes_.commandBytes[i], u64{room.dwords[i]} * sizeof(u32), limits.commandBytes[i]);
  }
  grew |= GrowTo(sizes_.allocationEntries, room.entries, limits.allocationEntries);
  grew |= GrowTo(sizes_.patchEntries, room.entries, limits.patchEntries);
  return grew;
}

void CmdStreamChunkManager::GrowSubStream(u32 index) {
  Double(sizes_.commandBytes[index], desc_.largestSizes.commandBytes[index]);
}

void CmdStreamChunkManager::GrowLists() {
  Double(sizes_.allocationEntries, desc_.largestSizes.allocationEntries);
  Double(sizes_.patchEntries, desc_.largestSizes.patchEntries);
}

// Narrows the area to the given range: position 100 with 20 dwords puts `next` at 100 and `end` at
// 120, while the base stays, so that offsets still count from the start. A refusal changes
// nothing. The earlier area is saved once per sub-stream, so it must be restored before that
// sub-stream is redirected again.
u32* CmdStreamChunkManager::RedirectSubStream(SubStream subStream, u32 position, u32 dwords, u32 entries) {
  CommandArea& area = Area(subStream);
  if (u64{position} + dwords > u64(area.end - area.base)) return nullptr;
  if (lists_ && (entries > lists_->AllocationCapacity() || entries > lists_->PatchCapacity())) return nullptr;
  redirected_[ToUnderlying(subStream)] = area;
  releasedEntries_ = entries;
  area.end = area.base + position + dwords;
  return area.next = area.base + position;
}

// Puts back the old position and end. Only valid after a successful redirection; without one the
// sub-stream would be left with an empty area.
void CmdStreamChunkManager::RestoreSubStream(SubStream subStream) {
  Area(subStream) = std::exchange(redirected_[ToUnderlying(subStream)], {});
  releasedEntries_ = 0;
}

// Does nothing when there are no lists, as when submitting by address, or when there is no entry
// at that index.
void CmdStreamChunkManager::SetAllocationHandle(u32 index, const GpuAllocation& allocation) {
  if (AllocationListEntry* entry = lists_ ? lists_->Entry(index) : nullptr)
    entry->allocation = allocation.GetKernelHandle();
}

}  // namespace qor
