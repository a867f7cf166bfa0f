/*
 * Records a list into five streams of chunks and turns them into submissions. BeginStreams starts
 * the streams on an allocator and leaves placeholder room at the front; CloseStreams adds a
 * placeholder fence, puts the pre-pass before the main commands and links the chunks by jumps.
 * After that a submission rewrites only the prologue, the fence packets and the last jumps of the
 * main and constant streams. A bundle is not submitted but called from, or copied into, the list
 * that executes it. The first error sticks until the next BeginStreams.
 */
#include "driver/d3d12/cmdlist/command_streams.h"

#include "driver/d3d12/cmdlist/shared_blocks.h"
#include "driver/d3d12/device/hwl_device.h"
#include "interface/kernel_callbacks.h"

namespace qor {
namespace {

using pm4::kIndirectBufferDwords;
using Transfer = pm4::PacketWriter::Transfer;

u32 ChunkAlignmentOf(const HwlZuGpuInfo& gpu, EngineKind engine) {
  const ChunkAlignment& dwords = engine == EngineKind::Graphics  ? gpu.graphicsChunkDwords
                                 : engine == EngineKind::Compute ? gpu.computeChunkDwords
                                                                 : gpu.copyChunkDwords;
  // A length of 0 counts as no alignment; EndChunks rounds sizes up to this value and could not
  // use 0.
  return std::max(dwords.length, 1u);
}

// This needs the slots from Graphics on to run in the order of the engine kinds. Reordering either
// enum would hand a list the memory of another slot.
constexpr CommandSlot MainSlotOf(EngineKind engine) {
  return CommandSlot(ToUnderlying(CommandSlot::Graphics) + ToUnderlying(engine));
}

// A chunk keeps room for its padding and for the jump that ends it. A chained chunk keeps one dword more than that
// needs; a copy chunk, which ends in padding alone, keeps enough to end on the alignment with four more filler dwords.
u32 TailDwordsOf(EngineKind engine, u32 alignment) {
  constexpr u32 kChainReserve = kIndirectBufferDwords;
  // EndChunks later rounds payload plus jump up to the alignment. With an alignment of 8 and, say,
  // a jump of 4 dwords, that adds at most 11 dwords, which fits the 13 kept for a chained chunk
  // and the 12 kept for a copy chunk.
  return engine == EngineKind::Copy ? alignment + kIndirectBufferDwords : alignment + 1 + kChainReserve;
}

// The size includes the padding and the jump, and is final only once EndChunks has set it.
ChunkDescriptor Describe(const Chunk& chunk, Flags<ChunkFlag> flags = {}) {
  return {.commandBytes = chunk.dwords * u32{sizeof(u32)}, .flags = flags, .address = chunk.address};
}

}  // namespace

// Members are initialized in the order of their declaration: IsGraphics reads the engine, and the
// tail needs the alignment, so both must stay declared before the members that use them.
CommandStreams::CommandStreams(const HwlZuDevice& device, EngineKind engine, ddi::CommandListType type)
    : device_(device),
      format_(device.Packets()),
      engine_(engine),
      isBundle_(type == ddi::CommandListType::Bundle),
      usesConstantEngine_(IsGraphics() && device.Settings().useConstantEngine == 1),
      alignment_(ChunkAlignmentOf(device.GpuInfo(), engine)),
      tailDwords_(TailDwordsOf(engine, alignment_)) {}

void CommandStreams::Fail(HResult error) {
  if (error_ != HResult::Ok) return;
  error_ = error;
  Report(error);
}

void CommandStreams::Report(HResult error) {
  if (runtime_) runtime_->setError(runtimeList_, error);
}

void CommandStreams::BeginStreams(HwlZuCommandAllocator& allocator) {
  fence_ = {};
  fence_ = allocator.NewFenceRecord();
  // This also clears the error of the recording before.
  error_ = fence_ ? HResult::Ok : HResult::OutOfMemory;
  isClosed_ = callsMemory_ = false;

  // The pre-pass keeps a tail as well, because its chunks join the main stream at Close and are
  // ended with it. Embedded data and markers end without a jump and keep none.
  main_.Begin(allocator, fence_, MainSlotOf(engine_), tailDwords_);
  constants_.Begin(allocator, fence_, CommandSlot::ConstantEngine, tailDwords_);
  prePass_.Begin(allocator, fence_, CommandSlot::PrePass, tailDwords_);
  embedded_.Begin(allocator, fence_, CommandSlot::EmbeddedData, 0);
  markerStream_.Begin(allocator, fence_, CommandSlot::Markers, 0);
  if (isBundle_ || IsCopy()) return;
  if (!device_.HasListBlocks()) return Fail(HResult::Fail);

  // DescribeSubmission names the first chunk of this stream, so there has to be one even if
  // nothing else is written to it.
  if (usesConstantEngine_) ConstantEngine().Nop(1);
  const std::span<const u32> state = device_.ListBlocks().stateImages.For(engine_);
  // Placeholder and state images share one reservation. The written span is taken before the
  // images are appended, so it covers just the filler that WritePrologue replaces: 69 dwords on
  // graphics, 18 on compute.
  Packets out = Main(PrologueDwords(engine_) + u32(state.size()));
  out.Nop(PrologueDwords(engine_));
  prologue_ = out.Written();
  out.Append(state);
}

void CommandStreams::CloseStreams() {
  if (isClosed_) return Fail(HResult::Fail);
  isClosed_ = true;
  if (!isBundle_) {
    // Address and value are not known until submission, when PatchFence writes the packets again
    // in place. A bundle has no fence of its own.
    fencePackets_ = WriteValue(main_.Open(kShortRun), 0, 0);
    main_.Advance(u32(fencePackets_.size()));
  }
  const auto streams = {&main_, &constants_, &prePass_, &embedded_, &markerStream_};
  for (ChunkStream* stream : streams) stream->End();
  // The pre-pass chunks have to be in front before EndChunks runs, since the jumps follow the
  // order of the chunk list.
  main_.Prepend(prePass_);
  if (std::ranges::any_of(streams, &ChunkStream::HasFailed)) return Fail(HResult::OutOfMemory);
  mainEnd_ = EndChunks(main_);
  constantsEnd_ = EndChunks(constants_);
}

// Pads each chunk and writes its jump to the next. Sizes are settled in a first pass because a
// jump carries the size of its target. With an alignment of 8 and a jump of 4 dwords, a payload of
// 101 becomes 112: 7 dwords of filler, then the jump. Copy chunks get filler alone and the answer
// is null, as it is for an empty stream.
u32* CommandStreams::EndChunks(ChunkStream& stream) {
  ChunkStream::ChunkList& chunks = stream.Chunks();
  for (Chunk& chunk : chunks) chunk.dwords = AlignUp(chunk.payloadDwords + kIndirectBufferDwords, alignment_);
  u32* jump = nullptr;
  for (auto chunk = chunks.begin(); chunk != chunks.end(); ++chunk) {
    const std::span<u32> tail(chunk->words + chunk->payloadDwords, chunk->words + chunk->dwords);
    if (IsCopy()) {
      pm4::CopyWriter(format_, tail).Nop(u32(tail.size()));
      continue;
    }
    pm4::PacketWriter(format_, tail).Nop(u32(tail.size()) - kIndirectBufferDwords);
    jump = tail.last(kIndirectBufferDwords).data();
    const auto next = std::next(chunk);
    WriteJump(jump, next == chunks.end() ? nullptr : &*next, &stream == &constants_);
  }
  return jump;
}

void CommandStreams::WriteJump(u32* place, const Chunk* target, bool constantEngine) const {
  pm4::PacketWriter out(format_, {place, kIndirectBufferDwords});
  // Filler of the same length keeps the place reusable, so a later submission can turn it into a
  // jump again.
  if (!target) return out.Nop(kIndirectBufferDwords);
  out.IndirectBuffer(target->address, target->dwords, Transfer::Jump, constantEngine);
}

CommandStreams::EmbeddedData CommandStreams::Embed(u32 dwords, u32 alignmentBytes) {
  // A new chunk is aligned already.
  const GpuAddress next = embedded_.AddressOf(embedded_.Position());
  // Skips to the alignment: from an address ending in 0x8, an alignment of 16 skips 2 dwords. The
  // skip stops at the end of the chunk, and Open then has to find room elsewhere.
  embedded_.Advance(std::min(u32(AlignUp(next, alignmentBytes) - next) / u32{sizeof(u32)}, embedded_.Remaining()));
  const std::span<u32> words = embedded_.Open(dwords);
  embedded_.Advance(u32(words.size()));
  return {embedded_.AddressOf(words.data()), words};
}

CommandStreams::EmbeddedData CommandStreams::ReserveWithAddress(u32 dwords) {
  const std::span<u32> words = main_.Open(dwords);
  main_.Advance(u32(words.size()));
  return {main_.AddressOf(words.data()), words};
}

GpuAddress CommandStreams::EmbedCopy(pm4::Dwords data, u32 alignmentBytes) {
  const EmbeddedData copy = Embed(u32(data.size()), alignmentBytes);
  // The count comes from the room and not from the data, so nothing is copied when memory has run
  // out.
  std::copy_n(data.begin(), copy.words.size(), copy.words.begin());
  return copy.address;
}

// Works on any span, so it can write into an open stream or over packets already recorded.
// PatchFence relies on the packets' length not depending on address or value.
std::span<u32> CommandStreams::WriteValue(std::span<u32> space, GpuAddress address, u64 value) const {
  if (IsCopy()) {
    pm4::CopyWriter out(format_, space);
    out.WriteFence64(address, value);
    return out.Written();
  }
  pm4::PacketWriter out(format_, space);
  out.WriteAtEndOfPipe({address, pm4::DataSelect::Value64, value}, IsCompute());
  return out.Written();
}

void CommandStreams::WriteEndOfPipeValues(std::span<const GpuAddress> addresses, u64 value) {
  for (const GpuAddress address : addresses) {
    main_.Advance(u32(WriteValue(main_.Open(kShortRun), address, value).size()));
  }
}

void CommandStreams::WriteTimestamp(GpuAddress address) {
  if (!CanWriteTimestamps()) return Fail(HResult::NotImplemented);
  if (IsCopy()) return Copy().WriteTimestamp(address);
  Main().WriteAtEndOfPipe({address, pm4::DataSelect::Clock}, IsCompute());
}

// Each chunk of a copy list is submitted with the marker buffer of the same index.
void CommandStreams::WriteMarkerTimestamp() {
  // Opening first makes the main stream move to a new chunk now if it must, and not inside
  // WriteTimestamp. Otherwise the chunk index below could name the chunk before the one that gets
  // the timestamp, or wrap when there is no chunk yet.
  if (main_.Open(kShortRun).empty()) return;
  WriteTimestamp(markers_.Take(1, IsCopy() ? main_.Chunks().size() - 1 : 0).address);
}

void CommandStreams::CopyGpuData(GpuAddress destination, GpuAddress source, u32 byteCount, pm4::Stage stage,
                                 bool waits) {
  Main().MoveData(
      {.destination = destination, .source = source, .byteCount = byteCount, .stage = stage, .waits = waits});
}

void CommandStreams::AppendBundle(const CommandStreams& bundle, bool withMarkers) {
  if (!bundle.isClosed_ || !bundle.isBundle_ || bundle.engine_ != engine_) return Fail(HResult::InvalidArg);
  if (bundle.error_ != HResult::Ok) return Fail(bundle.error_);
  // A compute list copies its bundles, as MayCall holds for graphics alone.
  const bool call = MayCall() && !bundle.callsMemory_ && !device_.Settings().copyBundles;
  AppendStream(constants_, bundle.constants_, call);
  AppendStream(main_, bundle.main_, call);
  if (withMarkers) CopyMarkers(bundle.markerStream_);
}

// A bundle's chunks jump from one to the next, so a call of the first runs them all. A copy takes one reservation.
void CommandStreams::AppendStream(ChunkStream& stream, const ChunkStream& source, bool call) {
  const ChunkStream::ChunkList& chunks = source.Chunks();
  if (chunks.empty()) return;
  if (call) {
    return Packets(format_, stream, kIndirectBufferDwords)
        .IndirectBuffer(chunks.Front().address, chunks.Front().dwords, Transfer::Call, &stream == &constants_);
  }
  u32 total = 0;
  for (const Chunk& chunk : chunks) total += chunk.payloadDwords;
  Packets out(format_, stream, total);
  // Just the payloads are copied. The padding is useless here, and a bundle's jump would lead
  // execution out of this list.
  for (const Chunk& chunk : chunks) out.Append(std::span(chunk.words, chunk.payloadDwords));
}

// Has the GPU copy the bundle's timestamps into this list's buffers, since another execution of
// the bundle overwrites them. A run ends where the destination buffer does: of 10 entries with
// room for 4, the first copy moves 32 bytes and the loop goes on with the other 6.
void CommandStreams::CopyMarkers(const ChunkStream& source) {
  for (const Chunk& buffer : source.Chunks()) {
    for (auto [address, count] = MarkerBuffers::EntriesOf(buffer); count > 0;) {
      const MarkerBuffers::Entries run = markers_.Take(count);
      if (run.count == 0) return;
      CopyGpuData(run.address, address, run.count * sizeof(u64));
      address += run.count * sizeof(u64);
      count -= run.count;
    }
  }
}

void CommandStreams::WritePrologue(std::span<const u32> preamble) {
  assert(preamble.size() == prologue_.size());
  std::ranges::copy(preamble, prologue_.begin());
}

// The packets tell the GPU what to signal, and the record, which the streams were begun with,
// keeps the same word for the CPU side.
void CommandStreams::PatchFence(const FenceWord& word) {
  WriteValue(fencePackets_, word.Address(), word.Value());
  *fence_ = word;
}

// The target must be closed, as the jump takes its chunk's final size. Calling this with null
// matters too: it removes the jump that an earlier submission left. A copy list has no jump to
// patch.
void CommandStreams::ChainTo(const CommandStreams* next) {
  if (mainEnd_) WriteJump(mainEnd_, next ? next->main_.FirstChunk() : nullptr, false);
  if (constantsEnd_) WriteJump(constantsEnd_, next ? next->constants_.FirstChunk() : nullptr, true);
}

HResult CommandStreams::DescribeSubmission(u32 index, u32 submissionNumber, SubmissionTable& table,
                                           SubmitCommandArgs& args) {
  // One chunk for each engine is enough, because the jumps reach the rest of its chain.
  if (usesConstantEngine_)
    table.chunks[table.chunkCount++] = Describe(constants_.Chunks()[0], ChunkFlag::ConstantEngine);
  const ChunkDescriptor& commands = table.chunks[table.chunkCount++] = Describe(main_.Chunks()[index]);
  args.commands = commands.address;
  args.commandBytes = commands.commandBytes;
  args.privateData = &table;
  args.privateDataSize = table.Size();

  // A copy list that ran out of room in a buffer goes on in the next, which the last submission names as well.
  const size_t buffers = markerStream_.Chunks().size(), first = std::min<size_t>(index, buffers);
  // With 2 command chunks and 4 marker buffers, submission 0 names buffer 0 and submission 1 names
  // buffers 1 to 3. A graphics or compute list has one submission, which names them all.
  const size_t count = index + 1 < SubmitCount() ? std::min<size_t>(buffers - first, 1) : buffers - first;
  return markers_.Describe(first, count, submissionNumber, args.markers);
}

}  // namespace qor
