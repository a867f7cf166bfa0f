// The graphics, compute and constant engines. Each packet finishes before the next starts and there are no caches, so
// flushes do nothing and a wait that is not satisfied at once never will be.
#include "host/gpu/command/command_processor.h"

#include <algorithm>

#include "common/descriptor_fields.h"
#include "common/packets.h"
#include "host/gpu/graphics/draw.h"
#include "host/gpu/shader/dispatch.h"
#include "host/gpu/shader/wave.h"
#include "host/gpu/stop.h"

namespace qor::gpu {
namespace {

using pm4::Opcode;
// A no-op of the longest count, which takes its header alone.
constexpr u32 kOneDwordNop =
    pm4::header::kType(pm4::header::kType3) | pm4::header::kCount.Mask() | pm4::header::kOpcode(Opcode::Nop);
// 48 KiB, as the kernel stand-in reports it.
constexpr u32 kConstantRamDwords = 0x3000;
// The submission's own buffer does not count, so up to three streams are stacked: that buffer, one
// that it calls and one that this calls in turn.
constexpr u32 kMaxCallDepth = 2;

// A counter that the GPU has written has its top bit set.
constexpr u64 kWritten = u64{1} << 63;
constexpr u32 kCounterPairBytes = 16;

enum Engines : u32 { kGraphics = 1, kCompute = 2, kConstant = 4, kMain = kGraphics | kCompute, kAll = 7 };

// Runs the command buffers of one engine. A graphics submission has two of these over the same
// context: the constant engine runs first, stops when it has to wait, and is resumed from within a
// packet of the draw engine. Run takes packets from the top of a stack of streams, and RunPacket
// finds the method for the opcode and calls it with the packet's words in body_.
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
    // Called again, this goes on where the constant engine stopped, since the streams are kept;
    // the step count starts anew.
    for (u64 steps = 0; !HasFinished() && !IsTooFarAhead(); ++steps) {
      const u64 address = streams_.back().next;
      // The end of a called buffer uncovers its caller, whose position is already past the call.
      // An empty buffer ends here too, before anything is read from it.
      if (address >= streams_.back().end) {
        streams_.pop_back();
        continue;
      }
      try {
        if (steps > machine_.stepLimit) Stop("the submission exceeds the step limit of %lu", machine_.stepLimit);
        RunPacket();
      } catch (const Fault& fault) {
        // The address was taken before the packet moved the stream on, so the message names the
        // packet's own place. A fault in the constant engine while the draw engine resumes it
        // passes through here twice and names both packets.
        Stop("packet 0x%08x at 0x%lx: %s", header_, address, fault.message.c_str());
      }
    }
  }

 private:
  struct Stream {
    u64 next, end;
  };
  struct PacketKind {
    Opcode opcode;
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
  // The comma's left side is there for its check: with the word before known to exist, the subspan
  // may be empty but does not start beyond the body.
  std::span<const u32> WordsFrom(u32 index) const { return Word(index - 1), std::span(body_).subspan(index); }
  // Addresses have 48 bits. The upper half of the second word is left out because some packets
  // keep control fields in the same word, such as the data select of an end-of-pipe write.
  u64 Address(u32 index) const { return Make64(Word(index), Bits<0, 16>(Word(index + 1))); }
  u64 DwordAddress(u32 index) const { return AlignDown(Address(index), 4); }
  bool IsOldest() const { return machine_.generation == Generation::Gen13; }

  void Ignore() {}

  // Flow.

  void JumpOrCall() {
    using namespace pm4::indirect_buffer;
    const u32 control = Word(2);
    // A jump drops the current stream first, so it adds no depth and nothing returns to it. A call
    // leaves that stream below the new one, already moved past this packet.
    if (kJump.Get(control)) streams_.pop_back();
    if (streams_.size() > kMaxCallDepth) Stop("command buffers are nested too deeply");
    streams_.push_back({DwordAddress(0), DwordAddress(0) + 4 * kDwords.Get(control)});
  }

  void SkipIfZero() {
    // The count lies one word earlier on the oldest generation. It is taken from behind this
    // packet, which RunPacket has skipped already.
    if (memory_.Read(DwordAddress(0)) == 0) Skip(Bits<0, 14>(Word(IsOldest() ? 2 : 3)));
  }

  void SkipOnOtherGpus() {
    using namespace pm4::execute_on_gpus;
    if (!(kGpus.Get(Word(0)) & 1)) Skip(kDwords.Get(Word(0)));  // this is the first GPU
  }

  void SetPredication() {
    using enum pm4::PredicateSource;
    using namespace pm4::predication_control;
    const u32 control = Word(1);
    const auto operation = pm4::PredicateSource(kSource.Get(control));
    const u64 address = Make64(Word(0), kAddressHigh.Get(control));
    // Cleared first, so that a packet without a source ends the predication. predicateMet is left
    // alone, for a continuing packet to build on.
    context_.predicateFails = false;
    if (operation == None) return;
    if (operation != SamplesPassed && operation != StreamOverflowed)
      Stop("predicate source %u", ToUnderlying(operation));
    // One pair is enough for the samples, because Event gives the render backends after the first
    // a count of zero.
    const bool met = operation == SamplesPassed ? CounterDifference(address) != 0 : StreamOverflowedIn(address);
    // A continuing packet names a further segment of the same query, which meets the condition when any of its
    // segments does.
    context_.predicateMet = met || (kContinues.Get(control) && context_.predicateMet);
    // The sense bit draws while samples passed, or while no stream overflowed.
    const bool set = operation == SamplesPassed ? context_.predicateMet : !context_.predicateMet;
    // With 5 samples passed and the sense bit 1, both sides are true and the draws go on; with the
    // bit 0 they are dropped.
    context_.predicateFails = set != kDrawsWhenSet.Get(control);
  }

  // The first six dwords of the waiting and the conditionally writing packet.
  bool ConditionHolds() {
    using namespace pm4::poll_control;
    const u32 function = kCompare.Get(Word(0));
    // The mask applies to the value read and not to the reference, so a reference with bits
    // outside the mask cannot be equal to it.
    const u32 value =
        (kReadsMemory.Get(Word(0)) ? memory_.Read(DwordAddress(1)) : registers_.At(Bits<0, 16>(Word(1)))) & Word(4);
    // By pm4::Compare, and none for the function after the last.
    constexpr u8 kOutcomes[] = {
        kLess | kEqual | kGreater, kLess, kLess | kEqual, kEqual, kLess | kGreater, kGreater | kEqual, kGreater, 0};
    return Satisfies(kOutcomes[function], value, Word(3));
  }

  void Wait() {
    if (!ConditionHolds()) Stop("the wait for 0x%x at 0x%lx can never end", Word(3), Address(1));
  }

  void WriteConditionally() {
    if (!ConditionHolds()) return;
    pm4::poll_control::kWritesMemory.Get(Word(0)) ? memory_.Write(DwordAddress(5), Word(7))
                                                  : WriteRegister(Bits<0, 16>(Word(5)), Word(7));
  }

  // Registers.

  void WriteRegister(u32 address, u32 value) {
    machine_.counters.Write(address, value);
    registers_.At(address) = value;
    // The difference is unsigned: a register below the space wraps round to a large number and
    // fails the comparison, so one test covers both ends.
    if (saveArea_ && address - kShaderSpace < kSpaceSize)
      memory_.Write(saveArea_ + 4 * (address - kShaderSpace), value);
    for (const MirroredSpace& mirrored : mirrored_) {
      if (mirrored.area && address - mirrored.space < mirrored.size)
        memory_.Write(mirrored.area + 4 * (address - mirrored.space), value);
    }
  }

  u32 ReadRegister(u32 address) { return machine_.counters.Read(address).value_or(registers_.At(address)); }

  // Which kinds of register the command processor mirrors into memory; the config, context and user-config registers'
  // areas are the ones that they are next loaded from.
  void SetStateControl() {
    if (!Bit<31>(Word(1))) return;
    for (MirroredSpace& mirrored : mirrored_) {
      mirrored.mirrors = (Word(1) & mirrored.kind) != 0;
      // With its area forgotten, a space that is switched on again is not mirrored until its next
      // load.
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
      // The area is an image of the whole space and not a packed list: registers 0x10 and 0x11
      // come from area + 0x40 and area + 0x44. They are stored directly and not by WriteRegister,
      // so a load is not echoed into the mirrored areas or the counters.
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
    // The mask selects the bits that change: old 0xf0, mask 0x0f and data 0x35 give 0xf5.
    WriteRegister(address, (registers_.At(address) & ~Word(1)) | (Word(2) & Word(1)));
  }

  // The packet's index word lies where a buffer descriptor keeps its stride: a descriptor of the data that goes on
  // from these two registers counts its records in strides of that many bytes.
  void PointAtEmbeddedData() {
    // The offset counts from the first packet that this processor ran, even when the packet stands
    // in a called buffer.
    const u64 address = submissionBase_ + Word(1);
    CheckRange(kShaderSpace, Word(0), 2);
    WriteRegister(kShaderSpace + Word(0), Low32(address));
    WriteRegister(kShaderSpace + Word(0) + 1,
                  High32(address) | buffer_word1::kStride(buffer_word1::kStride.Get(Word(2))));
  }

  void ClearState() { registers_.ResetContext(); }

  // Data.

  // Select 2 is memory as well.
  static bool SelectsMemory(u32 select) {
    using enum pm4::DataDestination;
    return select == ToUnderlying(SynchronousMemory) || select == 2 || select == ToUnderlying(Memory);
  }

  void WriteData() {
    using namespace pm4::data_control;
    // With a fixed address i stays 0, and all the values go to one place in turn.
    const bool toMemory = SelectsMemory(kDestination.Get(Word(0))), advances = !kFixedAddress.Get(Word(0));
    for (u32 i = 0; u32 value : WordsFrom(3)) {
      toMemory ? memory_.Write(DwordAddress(1) + 4 * i, value) : WriteRegister(Word(1) + i, value);
      i += advances;
    }
  }

  void CopyData() {
    using namespace pm4::data_control;
    const u32 source = kSource.Get(Word(0)), bytes = kWide.Get(Word(0)) ? 8 : 4;
    u64 value = 0;
    if (source == ToUnderlying(pm4::DataSource::Immediate)) {
      value = Make64(Word(1), Word(2));
    } else if (source == ToUnderlying(pm4::DataSource::Clock)) {
      // The clock moves on by one at each reading, so a later timestamp is greater than an earlier
      // one.
      value = ++machine_.clock;
    } else if (SelectsMemory(source)) {
      memory_.ReadBytes(DwordAddress(1), &value, bytes);
    } else {
      value = Make64(ReadRegister(Word(1)), ReadRegister(Word(1) + 1));
    }
    if (SelectsMemory(kDestination.Get(Word(0)))) return memory_.WriteBytes(DwordAddress(3), &value, bytes);
    for (u32 i = 0; i < bytes / 4; ++i) WriteRegister(Word(3) + i, u32(value >> 32 * i));
  }

  std::span<std::byte> GlobalDataShare(u64 offset, u64 bytes) {
    const std::span<std::byte> all = std::as_writable_bytes(std::span(machine_.globalDataShare));
    if (offset + bytes > all.size()) Stop("0x%lx is outside the global data share", offset);
    return all.subspan(offset, bytes);
  }

  void MoveBytes(u32 control, u64 source, u64 destination, u32 command) {
    using namespace pm4::move_control;
    using namespace pm4::move_command;
    const auto from = pm4::MoveSource(kFrom.Get(control));
    const auto to = pm4::MoveDestination(kTo.Get(control));
    const u32 size = kBytes.Get(command);
    if ((kSourceIsRegister.Get(command) && from == pm4::MoveSource::Memory) ||
        (kDestinationIsRegister.Get(command) && to == pm4::MoveDestination::Memory))
      Stop("copies of registers are not modelled");
    // Starting each word as the low half of the source makes a fill of it, which is all that a
    // Data source needs. A size of 6 takes two words, of which the first 6 bytes are used. Other
    // sources overwrite the pattern.
    std::vector<u32> words(DivRoundUp(size, 4), Low32(source));
    const std::span<std::byte> bytes = std::as_writable_bytes(std::span(words)).first(size);
    if (from == pm4::MoveSource::GlobalShare) {
      std::ranges::copy(GlobalDataShare(source, size), bytes.begin());
    } else if (from != pm4::MoveSource::Data) {
      memory_.ReadBytes(source, bytes.data(), size);
    }
    // The whole source has been read before anything is written, so an overlapping destination
    // does not disturb the copy.
    if (to != pm4::MoveDestination::GlobalShare) return memory_.WriteBytes(destination, bytes.data(), size);
    std::ranges::copy(bytes, GlobalDataShare(destination, size).begin());
  }

  // The short form has its control in the word that also holds the upper bits of the source
  // address. The long form gives it a word of its own in front, which moves the others on by one.
  void MoveBytesShortForm() { MoveBytes(Word(1), Address(0), Address(2), Word(4)); }
  void MoveBytesLongForm() {
    if (IsOldest()) Stop("unknown packet");
    MoveBytes(Word(0), Address(1), Address(3), Word(5));
  }

  // Events.

  void WriteSelected(u32 select, u64 address, u64 value) {
    using enum pm4::DataSelect;
    if (select == ToUnderlying(None)) return;
    if (select > ToUnderlying(Select4)) Stop("data select %u is not modelled", select);
    if (select >= ToUnderlying(Clock)) value = ++machine_.clock;
    if (select >= ToUnderlying(Value64) && address % 8) Stop("the 64-bit write to 0x%lx is misaligned", address);
    memory_.StoreWord(address, value, select == ToUnderlying(Value32) ? 4 : 8);
  }

  // The earlier packets have finished by now, so the end of the pipe is reached at once and the
  // value is written here and then.
  void WriteAtEndOfPipe() {
    WriteSelected(pm4::event_control::kData.Get(Word(2)), DwordAddress(1), Make64(Word(3), Word(4)));
  }
  void ReleaseMemory() {
    WriteSelected(pm4::event_control::kData.Get(Word(1)), DwordAddress(2), Make64(Word(4), Word(5)));
  }

  void WriteAtEndOfShader() {
    const u32 select = pm4::event_control::kData.Get(Word(2)), data = Word(3);
    if (select == ToUnderlying(pm4::ShaderDataSelect::Value)) return memory_.Write(DwordAddress(1), data);
    if (select != ToUnderlying(pm4::ShaderDataSelect::GlobalShare)) Stop("data select %u is not modelled", select);
    // The data word now describes a range in dwords, offset below and count above: 0x00020004
    // copies 8 bytes from offset 16.
    const std::span<std::byte> bytes = GlobalDataShare(4 * Bits<0, 16>(data), 4 * Bits<16, 16>(data));
    memory_.WriteBytes(DwordAddress(1), bytes.data(), bytes.size());
  }

  void Event() {
    using enum pm4::Event;
    const u32 type = pm4::event_word::kType.Get(Word(0));
    // The other streams' events are their numbers.
    const bool isStreamZero = type == ToUnderlying(SampleStream0);
    if (pm4::event_word::kIndex.Get(Word(0)) == pm4::event_word::kStreamStatistics) {
      // A stream other than 0 has to be an index into streamOut. A type of 0 is refused because
      // stream 0 has an event of its own.
      if (!isStreamZero && (type == 0 || type >= context_.counters.streamOut.size()))
        Stop("event %u samples no stream", type);
      const StreamOutStatistics& stream = context_.counters.streamOut[isStreamZero ? 0 : type];
      // StreamOverflowedIn reads the two in this order, needed before written. The top bit marks
      // both as present and cancels out when two samples are subtracted.
      return memory_.Write(DwordAddress(1), std::array{kWritten | stream.needed, kWritten | stream.written});
    }
    switch (pm4::Event(type)) {
      case SamplesDone:
      case DumpSampleCounters:
        // The first render backend does all the work.
        for (u32 i = 0; i < machine_.renderBackends; ++i) {
          // The other backends get a zero count with the mark set, so that a sum over the pairs
          // does not stop at one that was not written.
          memory_.Write(DwordAddress(1) + i * kCounterPairBytes,
                        kWritten | (i == 0 ? context_.counters.samplesPassed : 0));
        }
        break;
      case StartStatistics:
      case StopStatistics: context_.countsStatistics = type == ToUnderlying(StartStatistics); break;
      case SampleStatistics: memory_.Write(DwordAddress(1), context_.counters.pipeline); break;
      case FlushStreamOut: registers_.At(config::kStreamOutControl.Number(IsOldest())) = 1; break;
      default: break;
    }
  }

  // Of two written samples of one counter.
  u64 CounterDifference(u64 begin, u64 end) const {
    const u64 first = memory_.Read<u64>(begin), last = memory_.Read<u64>(end);
    // Both samples need the mark, since nothing that runs later could still write them for this
    // packet. In the subtraction the marks cancel: a marked 7 less a marked 2 is 5.
    if (!(first & last & kWritten)) Stop("the wait for the counters at 0x%lx can never end", begin);
    return last - first;
  }
  u64 CounterDifference(u64 pair) const { return CounterDifference(pair, pair + 8); }

  // A stream's statistics between the samples at the start and at the end of a segment, {room needed, primitives
  // written} each: the stream overflowed when its primitives needed room that they were not written into.
  bool StreamOverflowedIn(u64 segment) const {
    constexpr u64 kWrittenAt = 8, kEndAt = 16;
    // A segment holds {needed, written} at 0 and 8, then again at 16 and 24. If the needed count
    // rose by 10 and the written one by 7, the stream overflowed.
    return CounterDifference(segment, segment + kEndAt) !=
           CounterDifference(segment + kWrittenAt, segment + kEndAt + kWrittenAt);
  }

  void AddOcclusionResult() {
    // The sum goes on top of what the result already holds, so several queries can be gathered in
    // one place; a single query needs it zeroed beforehand.
    u64 sum = memory_.Read<u64>(DwordAddress(2));
    for (u32 i = 0; i < machine_.renderBackends; ++i) sum += CounterDifference(DwordAddress(0) + i * kCounterPairBytes);
    memory_.Write(DwordAddress(2), sum);
  }

  // The buffer's offset is how far it is filled, in dwords; memory holds it in bytes when the packet says so. Taking
  // the offset from the filled size leaves it as it is.
  void UpdateStreamOutBuffer() {
    using namespace pm4::stream_out_control;
    const u32 control = Word(0), unit = kInBytes.Get(control) ? sizeof(u32) : 1;
    u32& filled = context_.streamOutOffsets[kBuffer.Get(control)];
    // Saved before the offset changes, so one packet can store the old fill and set a new one.
    // With 6 dwords filled and bytes asked for, memory gets 24, and 24 read back gives 6 again.
    if (kSaveFilledSize.Get(control)) memory_.Write(DwordAddress(1), filled * unit);
    if (kOffsetSource.Get(control) == kFromPacket) filled = Word(3);
    if (kOffsetSource.Get(control) == kFromMemory) filled = memory_.Read(DwordAddress(3)) / unit;
  }

  // The constant engine.

  std::span<u32> ConstantRam(u32 byteOffset, u64 dwords) {
    if (byteOffset / 4 + dwords > kConstantRamDwords) Stop("0x%x is outside the constant RAM", byteOffset);
    // The first use fills the RAM with kJunk; later calls keep its contents, as the size is then
    // the same already. It belongs to the context and not to this processor, so it outlasts the
    // submission.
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
    // Counted before the resumption, because the constant engine compares the two counters to see
    // whether it may go on. It then runs, nested in this packet, until its next wait or its end.
    ++context_.drawEngineCounter;
    constantEngine_->Run();
  }
  // Run tests the limit before its next step, so the packet behind this one is held back. A limit
  // of 0 holds nothing back.
  void WaitForDrawEngine() { leadLimit_ = Word(0); }
  bool IsTooFarAhead() {
    // With a limit of 2 and the counters at 5 and 3 the lead is 2 and the engine waits; one more
    // count of the draw engine makes it 1 and clears the limit.
    if (leadLimit_ && context_.constantEngineCounter - context_.drawEngineCounter < leadLimit_) leadLimit_ = 0;
    return leadLimit_ != 0;
  }
  void WaitForConstantEngine() {
    // The constant engine has already run as far as it could, and waiting here would not run it
    // further, so it has to be ahead by now.
    if (context_.constantEngineCounter <= context_.drawEngineCounter)
      Stop("the wait for the constant engine can never end");
  }

  // Dispatches.

  void RunGroups(const std::array<u32, 3>& end, u32 initiator) {
    if (!(initiator & pm4::kEnableComputeShader)) Stop("the dispatch does not enable the compute shader");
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
      // The packet gives the end of the range and not a count: with start 2 and end 5 there are 3
      // groups on this axis.
      groups *= end[axis] - dispatch.firstGroup[axis];
      groupThreads *= dispatch.groupSize[axis];
    }
    const u64 threads = groups * groupThreads;
    const u32 borderColors = registers_(config::kComputeBorderColorBase, IsOldest());
    // When the compute register is 0, the border colours come from the one that draws use.
    machine_.borderColorTable = reg::AddressOf(borderColors ? borderColors : registers_(ContextReg::BorderColorBase));
    machine_.timeline.Clear();
    RunDispatch(machine_, dispatch);
    machine_.FinishWork();
    machine_.counters.CountDispatch(groups, groupThreads);
    if (context_.countsStatistics) context_.counters.pipeline.computeInvocations += threads;
  }

  void DispatchDirect() { RunGroups({Word(0), Word(1), Word(2)}, Word(3)); }

  void DispatchIndirect() {
    // The longer form carries a full address, the shorter one an offset from the base that
    // SetIndirectBase stored. The initiator is the last word in both.
    const u64 address = body_.size() > 2 ? DwordAddress(0) : context_.indirectBase + Word(0);
    RunGroups(memory_.Read<std::array<u32, 3>>(address), body_.back());
  }

  // Draws.

  void SetIndirectBase() { context_.indirectBase = Address(1); }
  void SetIndexBase() { context_.indexBase = Address(0); }
  void SetIndexBufferSize() { context_.indexBufferSize = Word(0); }
  void SetIndexType() { context_.indexBytes = pm4::IndexType(Bit<0>(Word(0))) == pm4::IndexType::Uint32 ? 4 : 2; }
  // A count of 0 becomes one instance here, while an indirect draw passes its own count on as it
  // is.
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
    // A draw may count into the statistics even while they are stopped, so they are put back
    // afterwards. The samples passed are a separate counter and keep what the draw added.
    const PipelineStatistics before = context_.counters.pipeline;
    machine_.borderColorTable = reg::AddressOf(registers_(ContextReg::BorderColorBase));
    machine_.timeline.Clear();
    RunDraw(machine_, context_, draw);
    machine_.FinishWork();
    machine_.counters.CountDraws(1);
    if (!context_.countsStatistics) context_.counters.pipeline = before;
  }

  IndexBuffer IndicesFrom(u32 first) const {
    // A first index beyond the buffer leaves a size of 0 and not a wrapped one: of 100 indices,
    // first 30 leaves 70 and first 120 none.
    return {context_.indexBase + u64{first} * context_.indexBytes, context_.indexBytes,
            context_.indexBufferSize - std::min(first, context_.indexBufferSize)};
  }

  void DrawVertices() {
    StartDraw(Word(1) & pm4::kCountFromStreamOut ? StreamOutVertexCount() : Word(0), context_.instances, {});
  }
  // The whole vertices that stream output wrote into vertex buffer 0 past where it starts.
  u32 StreamOutVertexCount() const {
    const u32 filled = registers_(ContextReg::DrawAutoFilledSize), offset = registers_(ContextReg::DrawAutoOffset);
    const u32 stride = registers_(ContextReg::DrawAutoStride);
    // A filled size of 100, an offset of 4 and a stride of 16 give 6 vertices. The tests keep out
    // a division by zero and a difference that would wrap round.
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
    // A long packet is the multiple form: word 4 is the number of draws, words 5 and 6 are the
    // address of a count that may lower it, and word 7 is the stride from one set of arguments to
    // the next.
    const bool isMultiple = body_.size() > 4;
    u32 draws = isMultiple ? Word(4) : 1;
    if (isMultiple && pm4::draw_indirect::kCountFromMemory.Get(Word(3)))
      draws = std::min(draws, memory_.Read(DwordAddress(5)));
    for (u32 i = 0; i < draws; ++i) {
      // The count, the instance count, the first index if there is one, the first vertex and the first instance.
      const u64 address = context_.indirectBase + Word(0) + (isMultiple ? u64{i} * Word(7) : 0);
      // An indexed draw has five arguments, with the first index as the third, so its first vertex
      // and first instance move on by one.
      const auto arguments = memory_.Read<std::array<u32, 4 + kIndexed>>(address);
      // Both values go to shader registers that the packet names, and have to be there before the
      // draw starts.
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
  // Null in the constant engine itself, which has no packet that uses it.
  CommandProcessor* constantEngine_;
  u32 leadLimit_ = 0;  // While the constant engine waits for its lead to fall below this.
  std::vector<Stream> streams_;
  u64 submissionBase_ = 0;
  // 0 until a load names an area for the shader registers. It lives as long as this processor, so
  // a new submission starts without one.
  u64 saveArea_ = 0;
  // A space of registers that the state control may mirror into the area of its last load.
  struct MirroredSpace {
    u32 space, size, kind;
    bool mirrors = false;
    u64 area = 0;
  };
  // The config registers run up to the shader registers.
  std::array<MirroredSpace, 3> mirrored_{{{.space = kConfigSpace, .size = kShaderSpace - kConfigSpace, .kind = 1 << 0},
                                          {.space = kContextSpace, .size = kSpaceSize, .kind = 1 << 1},
                                          {.space = kUserConfigSpace, .size = kSpaceSize, .kind = 1 << 15}}};
  u32 header_ = 0;
  std::vector<u32> body_;
};

// Searched from the top by opcode; an opcode stands here once, so the order does not matter. The
// engine bits say who may run the packet. UpdateRegister with space 0 takes full register numbers.
const CommandProcessor::PacketKind CommandProcessor::kPacketKinds[] = {
    {Opcode::SetBase, kMain, &CommandProcessor::SetIndirectBase},
    {Opcode::ClearState, kGraphics, &CommandProcessor::ClearState},
    {Opcode::IndexBufferSize, kGraphics, &CommandProcessor::SetIndexBufferSize},
    {Opcode::DispatchDirect, kMain, &CommandProcessor::DispatchDirect},
    {Opcode::DispatchIndirect, kMain, &CommandProcessor::DispatchIndirect},
    {Opcode::OcclusionQuery, kMain, &CommandProcessor::AddOcclusionResult},
    {Opcode::SetPredication, kGraphics, &CommandProcessor::SetPredication},
    {Opcode::UpdateRegister, kMain, &CommandProcessor::UpdateRegister<0>},
    {Opcode::ConditionalExecute, kAll, &CommandProcessor::SkipIfZero},
    {Opcode::ExecuteOnGpus, kMain, &CommandProcessor::SkipOnOtherGpus},
    {Opcode::DrawIndirect, kGraphics, &CommandProcessor::DrawIndirect<false>},
    {Opcode::DrawIndexedIndirect, kGraphics, &CommandProcessor::DrawIndirect<true>},
    {Opcode::IndexBase, kGraphics, &CommandProcessor::SetIndexBase},
    {Opcode::DrawIndexed, kGraphics, &CommandProcessor::DrawIndices},
    {Opcode::ContextControl, kAll, &CommandProcessor::SetStateControl},
    {Opcode::IndexType, kGraphics, &CommandProcessor::SetIndexType},
    {Opcode::DrawIndirectMulti, kGraphics, &CommandProcessor::DrawIndirect<false>},
    {Opcode::DrawAuto, kGraphics, &CommandProcessor::DrawVertices},
    {Opcode::NumInstances, kGraphics, &CommandProcessor::SetInstanceCount},
    {Opcode::IndirectBufferConst, kConstant, &CommandProcessor::JumpOrCall},
    {Opcode::StreamOutBufferUpdate, kGraphics, &CommandProcessor::UpdateStreamOutBuffer},
    {Opcode::DrawIndexedAtOffset, kGraphics, &CommandProcessor::DrawIndicesAtOffset},
    {Opcode::PrimitiveState, kGraphics, &CommandProcessor::SetPrimitiveState},
    {Opcode::WriteData, kAll, &CommandProcessor::WriteData},
    {Opcode::DrawIndexedIndirectMulti, kGraphics, &CommandProcessor::DrawIndirect<true>},
    {Opcode::Wait, kMain, &CommandProcessor::Wait},
    {Opcode::IndirectBuffer, kMain, &CommandProcessor::JumpOrCall},
    {Opcode::CopyData, kMain, &CommandProcessor::CopyData},
    {Opcode::OldMoveData, kMain, &CommandProcessor::MoveBytesShortForm},
    {Opcode::SyncPrefetcher, kMain, &CommandProcessor::Ignore},  // The prefetcher waits.
    {Opcode::SurfaceSync, kMain, &CommandProcessor::Ignore},     // Cache actions.
    {Opcode::ConditionalWrite, kMain, &CommandProcessor::WriteConditionally},
    {Opcode::EventWrite, kMain, &CommandProcessor::Event},
    {Opcode::EndOfPipeWrite, kMain, &CommandProcessor::WriteAtEndOfPipe},
    {Opcode::EndOfShaderWrite, kMain, &CommandProcessor::WriteAtEndOfShader},
    {Opcode::ReleaseMemory, kMain, &CommandProcessor::ReleaseMemory},
    {Opcode::MoveData, kMain, &CommandProcessor::MoveBytesLongForm},
    {Opcode::UpdateContextReg, kGraphics, &CommandProcessor::UpdateRegister<kContextSpace>},
    {Opcode::AcquireMemory, kMain, &CommandProcessor::Ignore},  // Cache actions.
    {Opcode::Rewind, kCompute, &CommandProcessor::Ignore},      // Fetch the rest of the buffer again.
    {Opcode::LoadUserConfigReg, kMain, &CommandProcessor::LoadRegisters<kUserConfigSpace>},
    {Opcode::LoadShReg, kMain, &CommandProcessor::LoadRegisters<kShaderSpace>},
    {Opcode::LoadConfigReg, kMain, &CommandProcessor::LoadRegisters<kConfigSpace>},
    {Opcode::LoadContextReg, kGraphics, &CommandProcessor::LoadRegisters<kContextSpace>},
    {Opcode::SetConfigReg, kMain, &CommandProcessor::SetRegisters<kConfigSpace>},
    {Opcode::SetContextReg, kGraphics, &CommandProcessor::SetRegisters<kContextSpace>},
    {Opcode::SetShReg, kMain, &CommandProcessor::SetRegisters<kShaderSpace>},
    {Opcode::SetShRegOffset, kMain, &CommandProcessor::PointAtEmbeddedData},
    {Opcode::SetUserConfigReg, kMain, &CommandProcessor::SetRegisters<kUserConfigSpace>},
    {Opcode::LoadConstRam, kConstant, &CommandProcessor::LoadConstantRam},
    {Opcode::WriteConstRam, kConstant, &CommandProcessor::WriteConstantRam},
    {Opcode::DumpConstRam, kConstant, &CommandProcessor::DumpConstantRam},
    {Opcode::IncrementConstCounter, kConstant, &CommandProcessor::CountConstantEngine},
    {Opcode::IncrementDrawCounter, kGraphics, &CommandProcessor::CountDrawEngine},
    {Opcode::WaitOnConstCounter, kGraphics, &CommandProcessor::WaitForConstantEngine},
    {Opcode::WaitOnDrawCounterDifference, kConstant, &CommandProcessor::WaitForDrawEngine},
};

void CommandProcessor::RunPacket() {
  const u64 address = streams_.back().next;
  if (submissionBase_ == 0) submissionBase_ = address;
  // Zero in case the read itself fails, so that the message does not show the previous packet's
  // header.
  header_ = 0;
  header_ = memory_.Read(address);
  using namespace pm4::header;
  // These two consist of their header alone, so they are handled before the count is used: the
  // no-op's count field is all ones and would skip far too much.
  if (header_ == pm4::kOldFiller || header_ == kOneDwordNop) return Skip(1);
  if (kType.Get(header_) != kType3) Stop("unknown packet");
  // The count field is one less than the number of words behind the header: a count of 2 means 3
  // words, so 4 dwords are skipped.
  const u32 dwords = kCount.Get(header_) + 1;
  // The stream moves on before the packet runs, because calls and conditional skips work from the
  // position behind it.
  Skip(1 + dwords);
  const auto opcode = Opcode(kOpcode.Get(header_));
  if (opcode == Opcode::Nop) return;

  const auto kind = std::ranges::find(kPacketKinds, opcode, &PacketKind::opcode);
  if (kind == std::end(kPacketKinds)) Stop("unknown packet");
  if (!(kind->engines & engine_)) Stop("this engine does not have the packet");
  // Tested before the body is read, so a dropped packet has no effect beyond being skipped. The
  // compute and constant engines ignore the bit.
  if ((header_ & ToUnderlying(pm4::PacketFlag::Predicated)) && context_.predicateFails && engine_ == kGraphics) return;
  body_.resize(dwords);
  memory_.ReadBytes(address + 4, body_.data(), 4 * dwords);
  (this->*kind->run)();
}

// A pipeline that was bound and never ran still has its code counted: the programs that the registers name once a
// submission ends are entered in the statistics, as a draw or dispatch of them would.
void CountBoundPrograms(Machine& machine, const Registers& registers) {
  for (const ShReg program : {ShReg::LocalProgram, ShReg::HullProgram, ShReg::ExportProgram, ShReg::GeometryProgram,
                              ShReg::VertexProgram, ShReg::PixelProgram, ShReg::ComputeProgram}) {
    const u64 address =
        reg::AddressOf(Make64(registers(program), reg::program_high::kAddress.Get(registers(program, 1))));
    // An address of 0 means that no program is bound. One that the statistics already hold, from a
    // draw, a dispatch or an earlier submission, is not counted again.
    if (address == 0 || machine.statistics.shaders.contains(address)) continue;
    // Its constructor measures the code into the statistics.
    const Program counted(machine, address, registers(program, 2));
  }
}

}  // namespace

void RunCommands(Machine& machine, Context& context, const Submission& submission) {
  if (submission.engine != Engine::Graphics && submission.constantCommands.sizeInBytes != 0) {
    Stop("constant-engine commands at 0x%lx go to an engine without one", submission.constantCommands.address);
  }
  // A predicate does not outlive the submission that set it.
  context.predicateMet = context.predicateFails = false;
  CommandProcessor constants(machine, context, kConstant, submission.constantCommands);
  // The constant engine gets its head start here, up to its first wait or its end. Without
  // constant commands its empty stream is popped and it finishes at once.
  constants.Run();
  const Engines engine = submission.engine == Engine::Graphics ? kGraphics : kCompute;
  CommandProcessor(machine, context, engine, submission.commands, &constants).Run();
  // The draw engine is done, so nothing will raise its counter again in this submission, and a
  // constant engine that still waits is stuck.
  if (!constants.HasFinished()) Stop("the wait for the draw engine can never end");
  CountBoundPrograms(machine, context.registers);
}

}  // namespace qor::gpu
