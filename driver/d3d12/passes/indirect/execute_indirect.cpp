// Runs indirect commands: plain ones by the command processor's own packets, the others by packets that a program
// generates and the list then executes.
#include "driver/d3d12/cmdlist/command_list.h"
#include "driver/d3d12/device/ddi12_device.h"
#include "driver/d3d12/handles.h"
#include "driver/d3d12/passes/indirect/command_signature.h"
#include "driver/d3d12/passes/indirect/operation_table.h"
#include "driver/d3d12/passes/pass_recorder.h"
#include "driver/d3d12/pipeline/compute_pipeline.h"
#include "driver/d3d12/resource/resource.h"

namespace qor {
namespace {

using namespace pm4;
using Packets = CommandStreams::Packets;

constexpr u32 kDwordBytes = sizeof(u32);
constexpr u32 kGeneratorDwords = 2 * CommandStreams::kShortRun + HwlZuComputePso::kImageDwords;
// The longest run that one conditional-execute packet is given to skip. Run sizes its batches by
// this, because ExecuteInStream predicates a whole batch with a single packet.
constexpr u32 kMaxConditionalDwords = LowMask(14);
constexpr u32 kGeneratorArgumentDwords = 4;
constexpr ShReg kGeneratorArguments = ShReg::ComputeUserData + kFirstRootUserData;

struct IndirectCall {
  const DdiCommandSignature& signature;
  u32 maxCount;
  GpuAddress arguments;
  GpuAddress count;  // or 0
};

// The command processor has no counted dispatch, so each is skipped unless the count exceeds its number.
void DispatchPlain(HwlZuCmdList& list, const IndirectCall& call) {
  // With maxCount 4 and a count of 2, commands 0 and 1 find the count greater than their number
  // and get a 1, while commands 2 and 3 keep their 0 and are skipped. Without a count buffer no
  // dword is embedded and the address stays 0.
  for (u32 command = 0; command < call.maxCount; ++command) {
    const GpuAddress runs = call.count ? list.Embed(1).address : 0;
    if (runs) {
      Packets out = list.Main();
      // The GPU resets the dword itself, since a list may be executed again and would then find
      // the 1 of its previous run.
      out.WriteData(runs, {0u}, list.IsCompute() ? Stage::Executor : Stage::Prefetcher);
      out.WriteIf({.address = call.count, .reference = command, .compare = Compare::Greater}, runs, 1);
      // Holds the prefetcher back until the conditional write is done, so that it does not read
      // the predicate too early.
      if (list.IsGraphics()) out.SyncPrefetcher();
    }
    list.DispatchIndirect(call.arguments + u64{command} * call.signature.ByteStride(), runs);
  }
}

class CommandGenerator {
 public:
  // The operation table is copied into the list once and serves all batches. Without a count
  // buffer maxCount itself is embedded as the count, so the program reads a count from memory in
  // both cases.
  CommandGenerator(PassRecorder& passes, const HwlZuComputePso& program, const IndirectCall& call)
      : passes_(passes),
        list_(passes.List()),
        program_(program),
        call_(call),
        table_(list_.Device().Chip(), call.signature, call.signature.IsCompute() ? nullptr : list_.GraphicsPipeline()),
        tableAddress_(list_.EmbedCopy(table_.Words())),
        countAddress_(call.count ? call.count : list_.EmbedCopy({call.maxCount})) {}

  void Run() {
    // With a setting of 1000 and 30 packet dwords a command, 16383 / 30 allows 546, so 1200
    // commands run as batches of 546, 546 and 108. The lower bound of 1 keeps the loop advancing
    // when the quotient or the setting is 0.
    const u32 batchSize = std::max(
        std::min(list_.Device().Settings().indirectBatchSize, kMaxConditionalDwords / table_.PacketDwords()), 1u);
    // The counter has 64 bits so that adding a batch to it cannot wrap when maxCount is close to
    // the 32-bit limit.
    for (u64 first = 0; first < call_.maxCount && list_.Error() == HResult::Ok; first += batchSize) {
      RunBatch({u32(first), std::min(batchSize, u32(call_.maxCount - first))});
    }
    // The generated packets have set index buffers of their own, so the one that the list bound
    // before no longer holds.
    if (table_.ChangesIndices()) list_.UnbindIndexBuffer();
  }

 private:
  // The scratch address stays 0 when the table needs no scratch memory. The packets' address is
  // known only once their room is reserved, after the dispatch has been recorded.
  struct Batch {
    u32 first, count;
    GpuAddress scratch = 0, packets = 0;
  };

  // Decides three things that must agree: how the end of the program is signalled, how caches are
  // invalidated, and whether the packets lie in the list's own stream or in an embedded buffer
  // that it calls.
  bool UsesRewind() const { return list_.IsCompute() && !list_.IsBundle() && !list_.Device().Packets().oldPacketSet; }

  // Ahead of the whole list nothing waits for the program. But there it would miss arguments that the list itself
  // writes, and the tables that commands start from; and a bundle's front is the middle of its caller.
  bool GeneratesInPlace() const {
    return list_.HasSeenBarrier() || list_.Device().Settings().generateIndirectInline || table_.ScratchDwords() != 0 ||
           list_.IsBundle();
  }

  GpuAddress ArgumentsOf(const Batch& batch) const {
    return call_.arguments + u64{batch.first} * call_.signature.ByteStride();
  }

  // The tables are embedded first because the dispatch needs their address, but the CPU fills them
  // last, because one view covers the generated packets, whose place is only then known. That
  // works as the GPU reads them no sooner than the list is submitted.
  void RunBatch(Batch batch) {
    const u32 dwords = batch.count * table_.PacketDwords(), padded = AlignUp(dwords, list_.ChunkAlignment());
    if (table_.ScratchDwords() != 0) batch.scratch = SeedScratch(batch.count);
    const GpuAddress marker = list_.Embed(1).address;
    const bool inPlace = GeneratesInPlace();

    const CommandStreams::EmbeddedData tables = list_.Embed(kTablesDwords, kViewDescriptorSize);
    if (inPlace) {
      GenerateInPlace(tables.address, batch.count);
    } else {
      // Packets ahead of the list cannot count on state that the list sets, so they synchronize
      // the caches and zero the start of the dispatch themselves.
      Packets out = list_.PrePass(kGeneratorDwords);
      out.SyncCaches(list_.IsCompute(), kShaderCaches);
      out.SetShRegs(ShReg::ComputeStart, {0, 0, 0});
      WriteDispatch(out, tables.address, batch.count);
    }
    AwaitGenerator(marker);
    batch.packets = UsesRewind() ? ExecuteInStream(dwords) : CallEmbedded(batch, padded);
    FillTables(tables, batch);
    list_.Arguments().BalanceCounters();
  }

  // What a command does not change of a table keeps the value that the list gave it.
  GpuAddress SeedScratch(u32 count) {
    // One block for each command, holding its tables at their offsets. With 24 scratch dwords a
    // command, the table at offset 16 of command 2 begins at dword 2 * 24 + 16 = 64, which is byte
    // 256.
    const GpuAddress scratch = list_.Embed(count * table_.ScratchDwords()).address;
    UserData& tables = list_.Arguments();
    for (u32 command = 0; command < count; ++command) {
      const auto placeOf = [&](const OperationTable::ScratchTable& table) {
        return scratch + (command * table_.ScratchDwords() + table.offset) * kDwordBytes;
      };
      for (PipelineStage stage : kPipelineStages) {
        if (const auto& table = table_.SpillTables()[stage]; table.dwords != 0) {
          tables.CopySpillTable(stage, placeOf(table), table.dwords * kDwordBytes);
        }
      }
      if (const auto& table = table_.VertexBuffers(); table.dwords != 0) {
        tables.CopyVertexBuffers(placeOf(table), table.dwords * kDwordBytes);
      }
    }
    // The program patches these copies, so they must have landed before it runs, or a late copy
    // could overwrite a patched entry.
    tables.AwaitDumps();
    return scratch;
  }

  // A bundle does not know the arguments that it inherited, so the GPU keeps them.
  void GenerateInPlace(GpuAddress tables, u32 count) {
    // The four registers hold the two addresses that WriteDispatch sets. They must be saved before
    // it does so; outside bundles the list can restore them from its own record.
    const GpuAddress saved = list_.IsBundle() ? list_.Embed(kGeneratorArgumentDwords).address : 0;
    if (saved) list_.Main().SaveShRegs(kGeneratorArguments, kGeneratorArgumentDwords, saved);
    {
      Packets out = list_.Main(kGeneratorDwords);
      WriteDispatch(out, tables, count);
    }
    // The program's image has replaced the state of the bound compute pipeline, so that is set
    // again before the user data is restored.
    if (list_.ComputePipeline()) list_.SetComputePipeline(*list_.ComputePipeline());
    saved ? list_.Main().RestoreShRegs(kGeneratorArguments, kGeneratorArgumentDwords, saved)
          : list_.Arguments().RestoreCompute();
  }

  // The constants follow the five view descriptors in the same embedded block. The grid is
  // operations by commands, so 6 operations and 100 commands make 600 items. Statistics are
  // stopped around the dispatch to keep it out of the application's pipeline queries.
  void WriteDispatch(Packets& out, GpuAddress tables, u32 count) const {
    const GpuAddress constants = tables + kViewCount * kViewDescriptorSize;
    const Extent3D groups = ComputeGroupCounts(PassProgram::GenerateCommands, {table_.Count(), count});
    out.EventWrite(Event::StopStatistics);
    out.Append(program_.Image());
    out.SetShRegs(kGeneratorArguments, {Low32(tables), High32(tables), Low32(constants), High32(constants)});
    out.Dispatch(groups.width, groups.height, groups.depth);
    out.EventWrite(Event::StartStatistics);
  }

  // The marker is cleared first because an earlier execution of the same list leaves the final
  // value in it, and the wait would then pass at once. The caches are invalidated after the wait,
  // since doing it earlier could let stale data back in.
  void AwaitGenerator(GpuAddress marker) {
    constexpr u32 kGenerated = 0xD0D0D0D0;
    Packets out = list_.Main(2 * CommandStreams::kShortRun);
    out.WriteData(marker, {0u}, list_.IsCompute() ? Stage::Executor : Stage::Prefetcher);
    if (UsesRewind()) {
      out.WriteAtEndOfPipe({marker, DataSelect::Value32, kGenerated, Event::ComputeDone}, true);
    } else {
      out.WriteAtEndOfShader(Event::ComputeDone, marker, kGenerated);
    }
    out.Wait({marker, kGenerated}, Stage::Prefetcher, UsesRewind() ? PacketFlag::Compute : Flags<PacketFlag>());
    constexpr Flags<CacheAction> kCaches = {CacheAction::Vector, CacheAction::Shared, CacheAction::Scalar};
    UsesRewind() ? out.AcquireMemory(kCaches) : out.SurfaceSync(kCaches, {}, Stage::Prefetcher);
  }

  // These two answer where the generated packets go.
  GpuAddress ExecuteInStream(u32 dwords) {
    // Reserves the packets' room as a Nop that the program overwrites. The rewind comes first so
    // that the command processor does not go on with a Nop that it fetched earlier. The address is
    // taken after the conditional packet, so the skipped dwords are exactly the generated ones.
    Packets out = list_.Main(CommandStreams::kShortRun + dwords);
    out.Rewind();
    if (list_.ComputePredicate()) out.ConditionalExecute(list_.ComputePredicate(), dwords);
    const GpuAddress packets = out.Address();
    out.Nop(dwords);
    return packets;
  }

  GpuAddress CallEmbedded(const Batch& batch, u32 paddedDwords) {
    const u32 dwords = batch.count * table_.PacketDwords();
    const auto [address, words] = list_.Embed(paddedDwords, kCommandBufferAlignment);
    PacketWriter space(list_.Device().Packets(), words);
    // Two Nops, because the program overwrites the first one, header included, and the padding
    // needs a header that survives. With an alignment of 8, 100 dwords are padded to 104, giving
    // Nops of 100 and 4.
    space.Nop(dwords);
    space.Nop(paddedDwords - dwords);

    list_.NoteCall();
    Packets out = list_.Main();
    // The base moves with the batch, to the same first command at which the argument view in
    // FillTables begins.
    if (call_.signature.Action() == ddi::IndirectArgumentType::DrawIndexed) out.SetIndirectBase(ArgumentsOf(batch));
    if (list_.ComputePredicate()) out.ConditionalExecute(list_.ComputePredicate(), kIndirectBufferDwords);
    out.IndirectBuffer(address, paddedDwords, PacketWriter::Transfer::Call);
    return address;
  }

  // Has the packet writer build a whole packet and keeps its last dword, the payload, so the
  // encoding of 16-bit indices stays in one place.
  u32 IndexTypeBits() const {
    std::array<u32, 2> packet;
    PacketWriter(list_.Device().Packets(), packet).SetIndexType(IndexType::Uint16);
    return packet.back();
  }

  void FillTables(const CommandStreams::EmbeddedData& tables, const Batch& batch) const {
    const DdiCommandSignature& signature = call_.signature;
    // The last command counts with its arguments only, not with a full stride, because the buffer
    // may end right after them. Three commands with a stride of 8 dwords and 6 dwords of arguments
    // give a view of 2 * 8 + 6 = 22.
    const u32 stride = signature.ByteStride() / kDwordBytes;
    u32 commandDwords = 0;
    for (const auto& argument : signature.Arguments()) commandDwords += ArgumentBytesOf(argument) / kDwordBytes;
    const auto dwords = [&](GpuAddress address, u64 count) { return passes_.RawBuffer(address, count, kDwordBytes); };
    // The order of views and constants is an agreement with the program, and their numbers must
    // match kViewCount and kConstantCount. An operation of 32 bytes is seen as two elements of 16,
    // hence twice the table's count.
    passes_.WriteTables(
        tables,
        {dwords(batch.packets, batch.count * table_.PacketDwords()),
         dwords(ArgumentsOf(batch), u64{batch.count - 1} * stride + commandDwords),
         dwords(batch.scratch, batch.count * table_.ScratchDwords()),
         passes_.RawBuffer(tableAddress_, 2 * table_.Count(), sizeof(IndirectOperation) / 2), dwords(countAddress_, 1)},
        {batch.first, batch.count, stride, table_.PacketDwords(), Low32(batch.scratch), High32(batch.scratch),
         table_.ScratchDwords(), list_.Device().Has(ChipTrait::WriteBackCache), IndexTypeBits()});
  }

  static constexpr u32 kCommandBufferAlignment = 256;
  static constexpr u32 kViewCount = 5, kConstantCount = 9;
  static constexpr u32 kTablesDwords = PassRecorder::TablesDwords(kViewCount, kConstantCount);

  // Members are initialized in this order, and it matters: the table is built from the list, and
  // its copy from the finished table.
  PassRecorder& passes_;
  HwlZuCmdList& list_;
  const HwlZuComputePso& program_;
  const IndirectCall& call_;
  const OperationTable table_;
  const GpuAddress tableAddress_, countAddress_;
};

void RunGenerated(DdiCommandList& list, const IndirectCall& call) {
  HwlZuCmdList& hwl = list.Hwl();
  PassRecorder passes(list.Device().Passes(list.Gpu()), hwl);
  const HwlZuComputePso* program = passes.Context().GetComputePipeline(PassProgram::GenerateCommands);
  if (!program) return hwl.Fail(HResult::Fail);
  const bool isCompute = call.signature.IsCompute();
  // The list's own state has to be on the GPU before the generated packets run, since they change
  // only what the signature names.
  isCompute ? hwl.Arguments().CommitComputeTables() : hwl.PrepareIndirectDraw();
  CommandGenerator(passes, *program, call).Run();
  if (!isCompute) {
    hwl.FinishDraw();
    // The generated packets wrote user-data registers behind the list's back, so what it remembers
    // of them must not be used to leave out later writes.
    hwl.Arguments().ForgetGraphics();
  }
  list.Root(isCompute ? BindPoint::Compute : BindPoint::Graphics).NoteOverwritten();
}

}  // namespace

void ExecuteIndirect(DdiCommandList& list, ddi::HCommandSignature handle, u32 maxCount, ddi::BufferPlacement arguments,
                     ddi::BufferPlacement count) {
  const DdiCommandSignature& signature = *ObjectOf<DdiCommandSignature>(handle);
  // No command to run is no command dropped.
  if (maxCount == 0) return;
  constexpr DrawingCall kCall = DrawingCall::ExecuteIndirect;
  if (!(signature.IsCompute() ? list.PrepareDispatch(kCall) : list.PrepareDraw(kCall))) return;
  const IndirectCall call{signature, maxCount, AddressOf(arguments), AddressOf(count)};
  // Signatures with more than the action go through the generator. Plain dispatches are unrolled
  // into one packet sequence per command, while plain draws need a single call that takes the
  // count and stride along.
  if (!signature.IsPlain()) return RunGenerated(list, call);
  if (signature.IsCompute()) return DispatchPlain(list.Hwl(), call);
  list.Hwl().DrawIndirect(HwlResourceOf(arguments.resource)->Address(),
                          {u32(arguments.offset), signature.ByteStride(), maxCount, call.count,
                           signature.Action() == ddi::IndirectArgumentType::DrawIndexed});
}

}  // namespace qor
