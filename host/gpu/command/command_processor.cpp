// The graphics, compute and constant engines. Each packet finishes before the next starts and there are no caches, so
// flushes do nothing and a wait that is not satisfied at once never will be.
#include "host/gpu/command/command_processor.h"

#include <algorithm>

#include "host/gpu/graphics/draw.h"
#include "host/gpu/shader/dispatch.h"
#include "host/gpu/stop.h"

namespace qor::gpu {
namespace {

constexpr u32 kFiller = 0x80000000, kOneDwordNop = 0xFFFF1000, kPacketType = 3;
constexpr BitField kPredicated{0}, kOpcode{8, 8}, kCount{16, 14}, kType{30, 2};
// 48 KiB, as the kernel stand-in reports it.
constexpr u32 kConstantRamDwords = 0x3000;
constexpr u32 kMaxCallDepth = 2;

// A counter that the GPU has written has its top bit set.
constexpr u64 kWritten = u64{1} << 63;
constexpr u32 kCounterPairBytes = 16;

enum Engines : u32 { kGraphics = 1, kCompute = 2, kConstant = 4, kMain = kGraphics | kCompute, kAll = 7 };

class CommandProcessor {
 public:
  CommandProcessor(Machine& machine, Context& context, Engines engine, CommandBuffer commands,
                   CommandProcessor* constantEngine = nullptr)
      : machine_(machine),
        memory_(machine.memory),
        context_(context),
        registers_(context.registers),
        engine_(engine),
        constantEngine_(constantEngine) {
    streams_.push_back({commands.address, commands.address + commands.sizeInBytes});
  }

  bool HasFinished() const { return streams_.empty(); }

  // To the end, or until the constant engine has to wait for the draw engine.
  void Run() {
    for (u64 steps = 0; !HasFinished() && !IsTooFarAhead(); ++steps) {
      const u64 address = streams_.back().next;
      if (address >= streams_.back().end) {
        streams_.pop_back();
        continue;
      }
      try {
        if (steps > machine_.stepLimit) Stop("the submission exceeds the step limit of %lu", machine_.stepLimit);
        RunPacket();
      } catch (const Fault& fault) {
        Stop("packet 0x%08x at 0x%lx: %s", header_, address, fault.message.c_str());
      }
    }
  }

 private:
  struct Stream {
    u64 next, end;
  };
  struct PacketKind {
    u32 opcode;
    Engines engines;
    void (CommandProcessor::*run)();
  };
  static const PacketKind kPacketKinds[];

  void RunPacket();

  void Skip(u64 dwords) {
    Stream& stream = streams_.back();
    stream.next += 4 * dwords;
    if (stream.next > stream.end) Stop("the packet reaches beyond the end of its buffer");
  }

  // The dwords after the header.
  u32 Word(u32 index) const {
    if (index >= body_.size()) Stop("the packet is too short");
    return body_[index];
  }
  std::span<const u32> WordsFrom(u32 index) const { return Word(index - 1), std::span(body_).subspan(index); }
  u64 Address(u32 index) const { return Make64(Word(index), Bits<0, 16>(Word(index + 1))); }
  u64 DwordAddress(u32 index) const { return AlignDown(Address(index), 4); }
  bool IsOldest() const { return machine_.generation == Generation::Gen13; }

  void Ignore() {}

  // Flow.

  void JumpOrCall() {
    const u32 control = Word(2);
    if (Bit<20>(control)) streams_.pop_back();
    if (streams_.size() > kMaxCallDepth) Stop("command buffers are nested too deeply");
    streams_.push_back({DwordAddress(0), DwordAddress(0) + 4 * Bits<0, 20>(control)});
  }

  void SkipIfZero() {
    if (memory_.Read(DwordAddress(0)) == 0) Skip(Bits<0, 14>(Word(IsOldest() ? 2 : 3)));
  }

  void SkipOnOtherGpus() {
    if (!Bit<24>(Word(0))) Skip(Bits<0, 14>(Word(0)));
  }

  void SetPredication() {
    constexpr u32 kOff = 0, kSamplesPassed = 1, kStreamOverflowed = 2;
    const u32 control = Word(1), operation = Bits<16, 3>(control);
    const u64 address = Make64(Word(0), Bits<0, 8>(control));
    context_.predicateFails = false;
    if (operation == kOff) return;
    if (operation == kStreamOverflowed) Stop("predication by a stream-out overflow is not modelled");
    const bool isSet = operation == kSamplesPassed ? CounterDifference(address) != 0 : memory_.Read<u64>(address) != 0;
    // A continuing packet names a further segment of the same query, which is set when any of its segments is.
    context_.predicateSet = isSet || (Bit<31>(control) && context_.predicateSet);
    context_.predicateFails = context_.predicateSet != Bit<8>(control);
  }

  // The first six dwords of the waiting and the conditionally writing packet.
  bool ConditionHolds() {
    const u32 function = Bits<0, 3>(Word(0));
    const u32 value = (Bit<4>(Word(0)) ? memory_.Read(DwordAddress(1)) : registers_.At(Bits<0, 16>(Word(1)))) & Word(4);
    constexpr u8 kOutcomes[] = {
        kLess | kEqual | kGreater, kLess, kLess | kEqual, kEqual, kLess | kGreater, kGreater | kEqual, kGreater, 0};
    return Satisfies(kOutcomes[function], value, Word(3));
  }

  void Wait() {
    if (!ConditionHolds()) Stop("the wait for 0x%x at 0x%lx can never end", Word(3), Address(1));
  }

  void WriteConditionally() {
    if (!ConditionHolds()) return;
    Bit<8>(Word(0)) ? memory_.Write(DwordAddress(5), Word(7)) : WriteRegister(Bits<0, 16>(Word(5)), Word(7));
  }

  // Registers.

  void WriteRegister(u32 address, u32 value) {
    machine_.counters.Write(address, value);
    registers_.At(address) = value;
    if (saveArea_ && address - kShaderSpace < kSpaceSize)
      memory_.Write(saveArea_ + 4 * (address - kShaderSpace), value);
    for (const MirroredSpace& mirrored : mirrored_) {
      if (mirrored.area && address - mirrored.space < kSpaceSize)
        memory_.Write(mirrored.area + 4 * (address - mirrored.space), value);
    }
  }

  u32 ReadRegister(u32 address) { return machine_.counters.Read(address).value_or(registers_.At(address)); }

  // Which kinds of register the command processor mirrors into memory; the context and user-config registers' areas
  // are the ones that they are next loaded from.
  void SetStateControl() {
    if (!Bit<31>(Word(1))) return;
    for (MirroredSpace& mirrored : mirrored_) {
      mirrored.mirrors = (Word(1) & mirrored.kind) != 0;
      if (!mirrored.mirrors) mirrored.area = 0;
    }
  }

  void CheckRange(u32 space, u32 first, u64 count) const {
    if (space == kUserConfigSpace && IsOldest()) Stop("this generation has no user-config registers");
    if ((space == kShaderSpace || space == kContextSpace) && first + count > kSpaceSize) {
      Stop("register 0x%x + %lu is outside its space", first, count);
    }
  }

  template <u32 kSpace>
  void SetRegisters() {
    u32 offset = Bits<0, 16>(Word(0));
    CheckRange(kSpace, offset, WordsFrom(1).size());
    for (u32 value : WordsFrom(1)) WriteRegister(kSpace + offset++, value);
  }

  template <u32 kSpace>
  void LoadRegisters() {
    const u64 area = DwordAddress(0);
    for (u32 i = 2; i < body_.size(); i += 2) {
      const u32 first = Bits<0, 16>(Word(i)), count = Bits<0, 14>(Word(i + 1));
      CheckRange(kSpace, first, count);
      for (u32 offset = first; offset < first + count; ++offset)
        registers_.At(kSpace + offset) = memory_.Read(area + 4 * offset);
    }
    for (MirroredSpace& mirrored : mirrored_) {
      if (kSpace == mirrored.space && mirrored.mirrors) mirrored.area = area;
    }
    if (kSpace != kShaderSpace) return;
    // From here on the area mirrors the shader registers; one that is only named, not read, catches up.
    if (saveArea_ != area && Word(3) == 0) memory_.Write(area, registers_.shader);
    saveArea_ = area;
  }

  template <u32 kSpace>
  void UpdateRegister() {
    const u32 address = kSpace + Bits<0, 16>(Word(0));
    WriteRegister(address, (registers_.At(address) & ~Word(1)) | (Word(2) & Word(1)));
  }

  void PointAtEmbeddedData() {
    const u64 address = submissionBase_ + Word(1);
    CheckRange(kShaderSpace, Word(0), 2);
    WriteRegister(kShaderSpace + Word(0), Low32(address));
    WriteRegister(kShaderSpace + Word(0) + 1, High32(address));
  }

  void ClearState() { registers_.ResetContext(); }

  // Data.

  static bool SelectsMemory(u32 select) { return select == 1 || select == 2 || select == 5; }

  void WriteData() {
    const bool toMemory = SelectsMemory(Bits<8, 4>(Word(0))), advances = !Bit<16>(Word(0));
    for (u32 i = 0; u32 value : WordsFrom(3)) {
      toMemory ? memory_.Write(DwordAddress(1) + 4 * i, value) : WriteRegister(Word(1) + i, value);
      i += advances;
    }
  }

  void CopyData() {
    constexpr u32 kImmediate = 5, kClock = 9;
    const u32 source = Bits<0, 4>(Word(0)), bytes = Bit<16>(Word(0)) ? 8 : 4;
    u64 value = 0;
    if (source == kImmediate) {
      value = Make64(Word(1), Word(2));
    } else if (source == kClock) {
      value = ++machine_.clock;
    } else if (SelectsMemory(source)) {
      memory_.ReadBytes(DwordAddress(1), &value, bytes);
    } else {
      value = Make64(ReadRegister(Word(1)), ReadRegister(Word(1) + 1));
    }
    if (SelectsMemory(Bits<8, 4>(Word(0)))) return memory_.WriteBytes(DwordAddress(3), &value, bytes);
    for (u32 i = 0; i < bytes / 4; ++i) WriteRegister(Word(3) + i, u32(value >> 32 * i));
  }

  std::span<std::byte> GlobalDataShare(u64 offset, u64 bytes) {
    const std::span<std::byte> all = std::as_writable_bytes(std::span(machine_.globalDataShare));
    if (offset + bytes > all.size()) Stop("0x%lx is outside the global data share", offset);
    return all.subspan(offset, bytes);
  }

  void MoveBytes(u32 control, u64 source, u64 destination, u32 command) {
    constexpr u32 kGlobalShare = 1, kData = 2;
    const u32 from = Bits<29, 2>(control), to = Bits<20, 2>(control), size = Bits<0, 21>(command);
    if ((Bit<26>(command) && from == 0) || (Bit<27>(command) && to == 0)) Stop("copies of registers are not modelled");
    std::vector<u32> words(DivRoundUp(size, 4), Low32(source));
    const std::span<std::byte> bytes = std::as_writable_bytes(std::span(words)).first(size);
    if (from == kGlobalShare) {
      std::ranges::copy(GlobalDataShare(source, size), bytes.begin());
    } else if (from != kData) {
      memory_.ReadBytes(source, bytes.data(), size);
    }
    if (to != kGlobalShare) return memory_.WriteBytes(destination, bytes.data(), size);
    std::ranges::copy(bytes, GlobalDataShare(destination, size).begin());
  }

  void MoveBytesShortForm() { MoveBytes(Word(1), Address(0), Address(2), Word(4)); }
  void MoveBytesLongForm() {
    if (IsOldest()) Stop("unknown packet");
    MoveBytes(Word(0), Address(1), Address(3), Word(5));
  }

  // Events.

  void WriteSelected(u32 select, u64 address, u64 value) {
    constexpr u32 kNothing = 0, kDword = 1, kQword = 2, kGlobalClock = 3, kClock = 4;
    if (select == kNothing) return;
    if (select > kClock) Stop("data select %u is not modelled", select);
    if (select >= kGlobalClock) value = ++machine_.clock;
    if (select >= kQword && address % 8) Stop("the 64-bit write to 0x%lx is misaligned", address);
    memory_.WriteBytes(address, &value, select == kDword ? 4 : 8);
  }

  void WriteAtEndOfPipe() { WriteSelected(Bits<29, 3>(Word(2)), DwordAddress(1), Make64(Word(3), Word(4))); }
  void ReleaseMemory() { WriteSelected(Bits<29, 3>(Word(1)), DwordAddress(2), Make64(Word(4), Word(5))); }

  void WriteAtEndOfShader() {
    constexpr u32 kFromGlobalShare = 1, kValue = 2;
    const u32 select = Bits<29, 3>(Word(2)), data = Word(3);
    if (select == kValue) return memory_.Write(DwordAddress(1), data);
    if (select != kFromGlobalShare) Stop("data select %u is not modelled", select);
    const std::span<std::byte> bytes = GlobalDataShare(4 * Bits<0, 16>(data), 4 * Bits<16, 16>(data));
    memory_.WriteBytes(DwordAddress(1), bytes.data(), bytes.size());
  }

  void Event() {
    constexpr u32 kSamplesDone = 0x15, kStartStatistics = 0x19, kStopStatistics = 0x1A, kSampleStatistics = 0x1E;
    constexpr u32 kFlushStreamOut = 0x1F, kDumpSampleCounters = 0x39, kStreamStatisticsIndex = 3;
    constexpr u32 kSampleStream0 = 0x20;  // The other streams' events are their numbers.
    const u32 type = Bits<0, 6>(Word(0));
    if (Bits<8, 4>(Word(0)) == kStreamStatisticsIndex) {
      if (type != kSampleStream0 && (type == 0 || type >= context_.counters.streamOut.size()))
        Stop("event %u samples no stream", type);
      const StreamOutStatistics& stream = context_.counters.streamOut[type == kSampleStream0 ? 0 : type];
      return memory_.Write(DwordAddress(1), std::array{kWritten | stream.needed, kWritten | stream.written});
    }
    switch (type) {
      case kSamplesDone:
      case kDumpSampleCounters:
        // The first render backend does all the work.
        for (u32 i = 0; i < machine_.renderBackends; ++i) {
          memory_.Write(DwordAddress(1) + i * kCounterPairBytes,
                        kWritten | (i == 0 ? context_.counters.samplesPassed : 0));
        }
        break;
      case kStartStatistics:
      case kStopStatistics: context_.countsStatistics = type == kStartStatistics; break;
      case kSampleStatistics: memory_.Write(DwordAddress(1), context_.counters.pipeline); break;
      case kFlushStreamOut: registers_.At(config::kStreamOutControl.Number(IsOldest())) = 1; break;
    }
  }

  u64 CounterDifference(u64 pair) const {
    const u64 begin = memory_.Read<u64>(pair), end = memory_.Read<u64>(pair + 8);
    if (!(begin & end & kWritten)) Stop("the wait for the counters at 0x%lx can never end", pair);
    return end - begin;
  }

  void AddOcclusionResult() {
    u64 sum = memory_.Read<u64>(DwordAddress(2));
    for (u32 i = 0; i < machine_.renderBackends; ++i) sum += CounterDifference(DwordAddress(0) + i * kCounterPairBytes);
    memory_.Write(DwordAddress(2), sum);
  }

  // The buffer's offset is how far it is filled, in dwords; memory holds it in bytes when the packet says so. Taking
  // the offset from the filled size leaves it as it is.
  void UpdateStreamOutBuffer() {
    constexpr u32 kFromPacket = 0, kFromMemory = 2;
    constexpr BitField kSavesFilledSize{0}, kOffsetSource{1, 2}, kInBytes{7}, kBuffer{8, 2};
    const u32 control = Word(0), unit = kInBytes.Get(control) ? sizeof(u32) : 1;
    u32& filled = context_.streamOutOffsets[kBuffer.Get(control)];
    if (kSavesFilledSize.Get(control)) memory_.Write(DwordAddress(1), filled * unit);
    if (kOffsetSource.Get(control) == kFromPacket) filled = Word(3);
    if (kOffsetSource.Get(control) == kFromMemory) filled = memory_.Read(DwordAddress(3)) / unit;
  }

  // The constant engine.

  std::span<u32> ConstantRam(u32 byteOffset, u64 dwords) {
    if (byteOffset / 4 + dwords > kConstantRamDwords) Stop("0x%x is outside the constant RAM", byteOffset);
    context_.constantRam.resize(kConstantRamDwords, kJunk);
    return std::span(context_.constantRam).subspan(byteOffset / 4, dwords);
  }

  void WriteConstantRam() {
    std::ranges::copy(WordsFrom(1), ConstantRam(Bits<0, 16>(Word(0)), WordsFrom(1).size()).begin());
  }

  void LoadConstantRam() {
    const std::span<u32> ram = ConstantRam(Bits<0, 16>(Word(3)), Bits<0, 15>(Word(2)));
    memory_.ReadBytes(DwordAddress(0), ram.data(), ram.size_bytes());
  }

  void DumpConstantRam() {
    const std::span<u32> ram = ConstantRam(Bits<0, 16>(Word(0)), Bits<0, 15>(Word(1)));
    memory_.WriteBytes(DwordAddress(2), ram.data(), ram.size_bytes());
  }

  void CountConstantEngine() { ++context_.constantEngineCounter; }
  void CountDrawEngine() {
    ++context_.drawEngineCounter;
    constantEngine_->Run();
  }
  void WaitForDrawEngine() { leadLimit_ = Word(0); }
  bool IsTooFarAhead() {
    if (leadLimit_ && context_.constantEngineCounter - context_.drawEngineCounter < leadLimit_) leadLimit_ = 0;
    return leadLimit_ != 0;
  }
  void WaitForConstantEngine() {
    if (context_.constantEngineCounter <= context_.drawEngineCounter)
      Stop("the wait for the constant engine can never end");
  }

  // Dispatches.

  void RunGroups(const std::array<u32, 3>& end, u32 initiator) {
    if (!Bit<0>(initiator)) Stop("the dispatch does not enable the compute shader");
    Dispatch dispatch{.stage = {.address = reg::AddressOf(
                                    Make64(registers_(ShReg::ComputeProgram),
                                           reg::program_high::kAddress.Get(registers_(ShReg::ComputeProgram, 1)))),
                                .resourceWord1 = registers_(ShReg::ComputeResources),
                                .resourceWord2 = registers_(ShReg::ComputeResources, 1),
                                .scratchRing = registers_(ShReg::ComputeScratchRing)},
                      .endGroup = end};
    std::copy_n(&registers_.shader[u32(ShReg::ComputeUserData)], dispatch.stage.userData.size(),
                dispatch.stage.userData.begin());
    u64 groups = 1, groupThreads = 1;
    for (u32 axis = 0; axis < 3; ++axis) {
      dispatch.groupSize[axis] = reg::compute_group_size::kThreads.Get(registers_(ShReg::ComputeGroupSize, axis));
      dispatch.firstGroup[axis] = registers_(ShReg::ComputeStart, axis);
      groups *= end[axis] - dispatch.firstGroup[axis];
      groupThreads *= dispatch.groupSize[axis];
    }
    const u64 threads = groups * groupThreads;
    const u32 borderColors = registers_(config::kComputeBorderColorBase, IsOldest());
    machine_.borderColorTable = reg::AddressOf(borderColors ? borderColors : registers_(ContextReg::BorderColorBase));
    RunDispatch(machine_, dispatch);
    machine_.counters.CountDispatch(groups, groupThreads);
    if (context_.countsStatistics) context_.counters.pipeline.computeInvocations += threads;
  }

  void DispatchDirect() { RunGroups({Word(0), Word(1), Word(2)}, Word(3)); }

  void DispatchIndirect() {
    const u64 address = body_.size() > 2 ? DwordAddress(0) : context_.indirectBase + Word(0);
    RunGroups(memory_.Read<std::array<u32, 3>>(address), body_.back());
  }

  // Draws.

  void SetIndirectBase() { context_.indirectBase = Address(1); }
  void SetIndexBase() { context_.indexBase = Address(0); }
  void SetIndexBufferSize() { context_.indexBufferSize = Word(0); }
  void SetIndexType() { context_.indexBytes = Bit<0>(Word(0)) ? 4 : 2; }
  void SetInstanceCount() { context_.instances = std::max(Word(0), 1u); }
  // The primitive type, then the context's primitive grouping and hull configuration.
  void SetPrimitiveState() {
    registers_.At(config::kPrimitiveType.newNumber) = Word(0);
    registers_.context[u32(ContextReg::PrimitiveGrouping)] = Word(1);
    registers_.context[u32(ContextReg::HullConfig)] = Word(2);
  }

  void StartDraw(u32 count, u32 instances, std::optional<IndexBuffer> indices) {
    const Draw draw{PrimitiveType(reg::primitive_type::kType.Get(registers_(config::kPrimitiveType, IsOldest()))),
                    count, instances, indices};
    const PipelineStatistics before = context_.counters.pipeline;
    machine_.borderColorTable = reg::AddressOf(registers_(ContextReg::BorderColorBase));
    RunDraw(machine_, context_, draw);
    machine_.counters.CountDraws(1);
    if (!context_.countsStatistics) context_.counters.pipeline = before;
  }

  IndexBuffer IndicesFrom(u32 first) const {
    return {context_.indexBase + u64{first} * context_.indexBytes, context_.indexBytes,
            context_.indexBufferSize - std::min(first, context_.indexBufferSize)};
  }

  void DrawVertices() { StartDraw(Bit<6>(Word(1)) ? StreamOutVertexCount() : Word(0), context_.instances, {}); }
  // The whole vertices that stream output wrote into vertex buffer 0 past where it starts.
  u32 StreamOutVertexCount() const {
    const u32 filled = registers_(ContextReg::DrawAutoFilledSize), offset = registers_(ContextReg::DrawAutoOffset);
    const u32 stride = registers_(ContextReg::DrawAutoStride);
    return stride == 0 || filled <= offset ? 0 : (filled - offset) / stride;
  }
  void DrawIndices() { StartDraw(Word(3), context_.instances, IndexBuffer{Address(1), context_.indexBytes, Word(0)}); }
  void DrawIndicesAtOffset() {
    IndexBuffer indices = IndicesFrom(Word(1));
    indices.size = Word(0);
    StartDraw(Word(2), context_.instances, indices);
  }

  template <bool kIndexed>
  void DrawIndirect() {
    const bool isMultiple = body_.size() > 4;
    u32 draws = isMultiple ? Word(4) : 1;
    if (isMultiple && Bit<30>(Word(3))) draws = std::min(draws, memory_.Read(DwordAddress(5)));
    for (u32 i = 0; i < draws; ++i) {
      // The count, the instance count, the first index if there is one, the first vertex and the first instance.
      const u64 address = context_.indirectBase + Word(0) + (isMultiple ? u64{i} * Word(7) : 0);
      const auto arguments = memory_.Read<std::array<u32, 4 + kIndexed>>(address);
      WriteRegister(kShaderSpace + Bits<0, 16>(Word(1)), arguments[2 + kIndexed]);
      WriteRegister(kShaderSpace + Bits<0, 16>(Word(2)), arguments[3 + kIndexed]);
      StartDraw(arguments[0], arguments[1], kIndexed ? std::optional(IndicesFrom(arguments[2])) : std::nullopt);
    }
  }

  Machine& machine_;
  Memory& memory_;
  Context& context_;
  Registers& registers_;
  Engines engine_;
  CommandProcessor* constantEngine_;
  u32 leadLimit_ = 0;  // While the constant engine waits for its lead to fall below this.
  std::vector<Stream> streams_;
  u64 submissionBase_ = 0;
  u64 saveArea_ = 0;
  // A space of registers that the state control may mirror into the area of its last load.
  struct MirroredSpace {
    u32 space, kind;
    bool mirrors = false;
    u64 area = 0;
  };
  std::array<MirroredSpace, 2> mirrored_{
      {{.space = kContextSpace, .kind = 1 << 1}, {.space = kUserConfigSpace, .kind = 1 << 15}}};
  u32 header_ = 0;
  std::vector<u32> body_;
};

constexpr u32 kNop = 0x10;

const CommandProcessor::PacketKind CommandProcessor::kPacketKinds[] = {
    {0x11, kMain, &CommandProcessor::SetIndirectBase},
    {0x12, kGraphics, &CommandProcessor::ClearState},
    {0x13, kGraphics, &CommandProcessor::SetIndexBufferSize},
    {0x15, kMain, &CommandProcessor::DispatchDirect},
    {0x16, kMain, &CommandProcessor::DispatchIndirect},
    {0x1F, kMain, &CommandProcessor::AddOcclusionResult},
    {0x20, kGraphics, &CommandProcessor::SetPredication},
    {0x21, kMain, &CommandProcessor::UpdateRegister<0>},
    {0x22, kAll, &CommandProcessor::SkipIfZero},
    {0x23, kMain, &CommandProcessor::SkipOnOtherGpus},
    {0x24, kGraphics, &CommandProcessor::DrawIndirect<false>},
    {0x25, kGraphics, &CommandProcessor::DrawIndirect<true>},
    {0x26, kGraphics, &CommandProcessor::SetIndexBase},
    {0x27, kGraphics, &CommandProcessor::DrawIndices},
    {0x28, kAll, &CommandProcessor::SetStateControl},
    {0x2A, kGraphics, &CommandProcessor::SetIndexType},
    {0x2C, kGraphics, &CommandProcessor::DrawIndirect<false>},
    {0x2D, kGraphics, &CommandProcessor::DrawVertices},
    {0x2F, kGraphics, &CommandProcessor::SetInstanceCount},
    {0x33, kConstant, &CommandProcessor::JumpOrCall},
    {0x34, kGraphics, &CommandProcessor::UpdateStreamOutBuffer},
    {0x35, kGraphics, &CommandProcessor::DrawIndicesAtOffset},
    {0x36, kGraphics, &CommandProcessor::SetPrimitiveState},
    {0x37, kAll, &CommandProcessor::WriteData},
    {0x38, kGraphics, &CommandProcessor::DrawIndirect<true>},
    {0x3C, kMain, &CommandProcessor::Wait},
    {0x3F, kMain, &CommandProcessor::JumpOrCall},
    {0x40, kMain, &CommandProcessor::CopyData},
    {0x41, kMain, &CommandProcessor::MoveBytesShortForm},
    {0x42, kMain, &CommandProcessor::Ignore},  // The prefetcher waits.
    {0x43, kMain, &CommandProcessor::Ignore},  // Cache actions.
    {0x45, kMain, &CommandProcessor::WriteConditionally},
    {0x46, kMain, &CommandProcessor::Event},
    {0x47, kMain, &CommandProcessor::WriteAtEndOfPipe},
    {0x48, kMain, &CommandProcessor::WriteAtEndOfShader},
    {0x49, kMain, &CommandProcessor::ReleaseMemory},
    {0x50, kMain, &CommandProcessor::MoveBytesLongForm},
    {0x51, kGraphics, &CommandProcessor::UpdateRegister<kContextSpace>},
    {0x58, kMain, &CommandProcessor::Ignore},     // Cache actions.
    {0x59, kCompute, &CommandProcessor::Ignore},  // Fetch the rest of the buffer again.
    {0x5E, kMain, &CommandProcessor::LoadRegisters<kUserConfigSpace>},
    {0x5F, kMain, &CommandProcessor::LoadRegisters<kShaderSpace>},
    {0x60, kMain, &CommandProcessor::LoadRegisters<kConfigSpace>},
    {0x61, kGraphics, &CommandProcessor::LoadRegisters<kContextSpace>},
    {0x68, kMain, &CommandProcessor::SetRegisters<kConfigSpace>},
    {0x69, kGraphics, &CommandProcessor::SetRegisters<kContextSpace>},
    {0x76, kMain, &CommandProcessor::SetRegisters<kShaderSpace>},
    {0x77, kMain, &CommandProcessor::PointAtEmbeddedData},
    {0x79, kMain, &CommandProcessor::SetRegisters<kUserConfigSpace>},
    {0x80, kConstant, &CommandProcessor::LoadConstantRam},
    {0x81, kConstant, &CommandProcessor::WriteConstantRam},
    {0x83, kConstant, &CommandProcessor::DumpConstantRam},
    {0x84, kConstant, &CommandProcessor::CountConstantEngine},
    {0x85, kGraphics, &CommandProcessor::CountDrawEngine},
    {0x86, kGraphics, &CommandProcessor::WaitForConstantEngine},
    {0x88, kConstant, &CommandProcessor::WaitForDrawEngine},
};

void CommandProcessor::RunPacket() {
  const u64 address = streams_.back().next;
  if (submissionBase_ == 0) submissionBase_ = address;
  header_ = 0;
  header_ = memory_.Read(address);
  if (header_ == kFiller || header_ == kOneDwordNop) return Skip(1);
  if (kType.Get(header_) != kPacketType) Stop("unknown packet");
  const u32 dwords = kCount.Get(header_) + 1;
  Skip(1 + dwords);
  if (kOpcode.Get(header_) == kNop) return;

  const auto kind = std::ranges::find(kPacketKinds, kOpcode.Get(header_), &PacketKind::opcode);
  if (kind == std::end(kPacketKinds)) Stop("unknown packet");
  if (!(kind->engines & engine_)) Stop("this engine does not have the packet");
  if (kPredicated.Get(header_) && context_.predicateFails && engine_ == kGraphics) return;
  body_.resize(dwords);
  memory_.ReadBytes(address + 4, body_.data(), 4 * dwords);
  (this->*kind->run)();
}

}  // namespace

void RunCommands(Machine& machine, Context& context, const Submission& submission) {
  if (submission.engine != Engine::Graphics && submission.constantCommands.sizeInBytes != 0) {
    Stop("constant-engine commands at 0x%lx go to an engine without one", submission.constantCommands.address);
  }
  // A predicate does not outlive the submission that set it.
  context.predicateSet = context.predicateFails = false;
  CommandProcessor constants(machine, context, kConstant, submission.constantCommands);
  constants.Run();
  const Engines engine = submission.engine == Engine::Graphics ? kGraphics : kCompute;
  CommandProcessor(machine, context, engine, submission.commands, &constants).Run();
  if (!constants.HasFinished()) Stop("the wait for the draw engine can never end");
}

}  // namespace qor::gpu
