// The fetch-and-execute loop of a wave, and its checked registers.
#include "host/gpu/shader/wave.h"

#include <cstring>

#include "host/gpu/isa/disassembler.h"
#include "host/gpu/shader/cost_model.h"
#include "host/gpu/shader/units.h"
#include "host/gpu/stop.h"

namespace qor::gpu {
namespace {

// The waves of a group take turns, so that one may spin on what another writes.
constexpr u32 kStepsPerTurn = 4096;

// Records the export with the exec mask of this moment, as the wave may change it later. Channels
// without a source stay zero.
void ExecuteExport(Wave& wave, const Instruction& inst) {
  const bool exists = inst.target <= kExportNull || inst.target >= kExportParameter0 ||
                      (inst.target >= kExportPosition0 && inst.target < kExportPosition0 + 4);
  if (!exists) Stop("unknown export target %u", inst.target);
  Export& sent = wave.exports.emplace_back(
      Export{inst.target, inst.channelMask, inst.compressed, inst.done, inst.validMask, wave.Exec()});
  for (u32 i = 0; i < 4; ++i) {
    if (inst.src[i]) sent.data[i] = wave.Vgpr(inst.src[i].index);
  }
}

}  // namespace

// Decodes on first use. References to the map's elements survive later insertions, which the
// traces need, as they hold pointers to instructions.
const Instruction& Program::At(u64 pc) {
  if (const auto known = instructions_->find(pc); known != instructions_->end()) return known->second;
  const std::span<const std::byte> bytes = machine.memory.RangeFrom(pc, "instruction fetch");
  u32 words[2] = {};
  // At the end of a memory range only one word may be left; Decode is told how many there are.
  const size_t count = std::min<size_t>(bytes.size() / 4, 2);
  std::memcpy(words, bytes.data(), 4 * count);
  return instructions_->emplace(pc, Decode(machine.generation, std::span(words, count))).first->second;
}

// The trace shares the map itself, so instructions decoded after this call are kept alive too.
WaveTrace& Program::NewTrace() const { return machine.timeline.Add(instructions_, address, resourceWord1, stage); }

// The scalar registers from this one on are special ones, which every wave has.
u32 FirstSpecialSgpr(Generation generation) {
  // The special range starts at VCC on Gen13, four registers lower with the new encoding and two
  // lower otherwise.
  if (generation == Generation::Gen13) return kVcc;
  return HasNewEncoding(generation) ? kVcc - 4 : kVcc - 2;
}

// Programs at the same address share one statistics entry, and zero code bytes mark it as not yet
// measured.
Program::Program(Machine& machine, u64 address, u32 resourceWord1, PipelineStage stage)
    : machine(machine),
      address(address),
      resourceWord1(resourceWord1),
      stage(stage),
      statistics(machine.statistics.shaders[address]) {
  if (statistics.size.codeBytes == 0) statistics.size = Measure();
}

// Walks the code in address order without executing it, and takes the highest register that an
// operand names as the register count.
ShaderSize Program::Measure() {
  ShaderSize size;
  const u32 firstSpecial = FirstSpecialSgpr(machine.generation);
  const auto name = [&](const Operand& operand) {
    const u32 end = operand.index + operand.dwords;
    if (operand.kind == Operand::Kind::Vgpr) size.vectorRegisters = std::max(size.vectorRegisters, end);
    if (operand.kind == Operand::Kind::Sgpr && operand.index < firstSpecial) {
      // An operand that reaches into the special registers counts only up to them.
      size.scalarRegisters = std::max(size.scalarRegisters, std::min(end, firstSpecial));
    }
  };
  u64 pc = address, furthestTarget = address;
  try {
    while (true) {
      const Instruction& inst = At(pc);
      pc += 4 * inst.dwords;
      for (const Operand* operand :
           {&inst.dst, &inst.src[0], &inst.src[1], &inst.src[2], &inst.src[3], &inst.maskIn, &inst.maskOut,
            &inst.address, &inst.data[0], &inst.data[1], &inst.resource, &inst.sampler, &inst.scalarOffset}) {
        name(*operand);
      }
      const Op op = inst.info->op;
      // The offset counts dwords from the next instruction, so pc must have advanced already:
      // 0xFFFE leads 8 bytes back from there. Backward targets leave the maximum as it is.
      if (IsRelativeBranch(op)) furthestTarget = std::max<u64>(furthestTarget, pc + 4 * i64(i16(inst.immediate)));
      // A target equal to pc means that a branch jumps over this end. With a branch at 0 to byte
      // 12 and s_endpgm at 8, pc is 12 and the walk goes on.
      if ((op == Op::s_endpgm || op == Op::s_setpc_b64) && pc > furthestTarget) break;
    }
  } catch (const Fault&) {
    // A wave that reaches the word stops there.
  }
  // When At fails, pc still points at the word it failed on, which is therefore not counted.
  size.codeBytes = u32(pc - address);
  return size;
}

// Register counts come from granules less one: a field value of 3 gives 32 scalar or 16 vector
// registers.
Wave::Wave(Program& program, u64 exec)
    : machine(program.machine),
      pc(program.address),
      mode(reg::program_resources1::kFloatMode.Get(program.resourceWord1) |
           kModeClampsNanToZero(reg::program_resources1::kClampNanToZero.Get(program.resourceWord1)) |
           kModeIeee(reg::program_resources1::kIeeeMode.Get(program.resourceWord1))),
      program_(program),
      scoreboard_(machine.generation),
      trace_(program.NewTrace()),
      sgprCount_(8 * (reg::program_resources1::kScalarGranules.Get(program.resourceWord1) + 1)),
      countsWork_(machine.countedCodeStart <= program.address && program.address < machine.countedCodeEnd) {
  Lanes junk;
  // Registers start with filler that differs from lane to lane instead of with zeros; M0()
  // recognises the scalar one.
  for (u32 lane = 0; lane < kWaveSize; ++lane) junk[lane] = kJunk - (lane << 8);
  vgprs_.assign(4 * (reg::program_resources1::kVectorGranules.Get(program.resourceWord1) + 1), junk);
  sgprs_.fill(kJunk);
  // Must follow the fill, which also overwrites the two registers of exec.
  SetExec(exec);
}

// Returns with the state still Running when the turn is over, so the caller has to call again.
void Wave::Run() {
  trace_.sharedMemoryBytes = u32(sharedMemory.size_bytes());
  for (u32 turn = 0; turn < kStepsPerTurn && state == State::Running; ++turn) {
    // Kept for the message below, as pc has moved on by the time an instruction fails.
    const u64 address = pc;
    const Instruction* inst = nullptr;
    try {
      inst = &program_.At(address);
      if (++steps_ > machine.stepLimit) Stop("the wave exceeds the step limit of %lu", machine.stepLimit);
      if (countsWork_ && ++machine.work > machine.workLimit) throw WorkLimitReached{};
      // Advancing before execution lets a branch simply replace pc; the comparison with `next`
      // then shows whether it did. A branch to the very next instruction counts as not taken.
      pc += 4 * inst->dwords;
      const u64 next = pc;
      Execute(*inst);
      if (countsWork_) trace_.steps.push_back({inst, pc != next});
      ++program_.statistics.instructions[size_t(ClassOf(*inst))];
    } catch (const Fault& fault) {
      // `inst` is null if the fetch itself failed. The temporary text lives until the call's full
      // expression ends.
      Stop("shader 0x%lx+0x%lx%s: %s", program_.address, address - program_.address,
           inst ? (" (" + ToText(*inst) + ")").c_str() : "", fault.message.c_str());
    }
  }
}

// Passes barriers without waiting, so it suits only a wave that needs no other wave's progress.
void Wave::RunToEnd() {
  while (state != State::Ended) {
    state = State::Running;
    Run();
  }
}

void Wave::Execute(const Instruction& inst) {
  const Format format = inst.info->format;
  // Relies on the scalar formats coming first, up to Smem. A skipped instruction bypasses the
  // scoreboard and the clock, yet Run still counts it.
  if (format > Format::Smem && kModeSkipVector.Get(mode)) return;
  // Checks come before execution and Retire after it, because the register accessors consult the
  // scoreboard in between.
  scoreboard_.CheckWaitStates(inst);
  scoreboard_.CheckSharedMemory(inst);
  if (IsVectorAlu(format)) {
    ExecuteVectorAlu(*this, inst);
  } else if (inst.info->op != Op::CacheAction) {
    switch (format) {
      case Format::Smem: ExecuteScalarMemory(*this, inst); break;
      case Format::Ds: ExecuteSharedMemory(*this, inst); break;
      case Format::Mubuf:
      case Format::Mtbuf:
      case Format::Flat: ExecuteBufferAccess(*this, inst); break;
      case Format::Mimg: ExecuteImageAccess(*this, inst); break;
      case Format::Exp: ExecuteExport(*this, inst); break;
      default: ExecuteScalarAlu(*this, inst);
    }
  }
  scoreboard_.Retire(inst);
  ++machine.clock;
}

// The order of the calls decides which register gets which value, starting at s0.
void Wave::PushSgpr(u32 value) { SetSgpr(inputSgprs_++, value); }

void Wave::CheckSgpr(u32 index) const {
  const bool isSpecial = index >= FirstSpecialSgpr(machine.generation) && index < kScalarFileSize;
  if (index >= sgprCount_ && !isSpecial) Stop("s%u is beyond the program's %u scalar registers", index, sgprCount_);
  scoreboard_.CheckSgpr(index);
}

void Wave::CheckVgpr(u32 index) const {
  if (index >= vgprs_.size()) Stop("v%u is beyond the program's %zu vector registers", index, vgprs_.size());
}

u32 Wave::Sgpr(u32 index) const {
  CheckSgpr(index);
  return sgprs_[index];
}

void Wave::SetSgpr(u32 index, u32 value) {
  CheckSgpr(index);
  sgprs_[index] = value;
}

// The register file keeps its size after construction, so references and spans into it stay valid
// while the wave exists.
const Lanes& Wave::Vgpr(u32 index) const {
  CheckVgpr(index);
  scoreboard_.CheckVgprRead(index);
  return vgprs_[index];
}

Lanes& Wave::VgprForWrite(u32 index, bool byVectorLoad) {
  CheckVgpr(index);
  scoreboard_.CheckVgprWrite(index, byVectorLoad);
  return vgprs_[index];
}

u64 Wave::Scalar(const Operand& operand) const {
  switch (operand.kind) {
    // A single register is widened with zeros, and of a wider operand only the first two are read.
    case Operand::Kind::Sgpr: return Make64(Sgpr(operand.index), operand.dwords > 1 ? Sgpr(operand.index + 1) : 0);
    case Operand::Kind::Scc: return scc;
    case Operand::Kind::VccIsZero: return Scalar(Operand::Sgpr(kVcc, 2)) == 0;
    case Operand::Kind::ExecIsZero: return Exec() == 0;
    case Operand::Kind::Vgpr: Stop("v%u stands where a scalar is needed", operand.index);
    default: return operand.value;
  }
}

// An operand of no dwords writes nothing, so callers need not test for a missing destination.
void Wave::SetScalar(const Operand& operand, u64 value) {
  for (u32 i = 0; i < operand.dwords; ++i) SetSgpr(operand.index + i, u32(value >> 32 * i));
}

std::span<const Lanes> Wave::Vector(const Operand& operand) const {
  // Called only for its checks; the span then covers the same registers, which lie next to each
  // other.
  for (u32 i = 0; i < operand.dwords; ++i) Vgpr(operand.index + i);
  return std::span(vgprs_).subspan(operand ? operand.index : 0, operand.dwords);
}

std::span<Lanes> Wave::VectorForWrite(const Operand& operand, bool byVectorLoad) {
  for (u32 i = 0; i < operand.dwords; ++i) VgprForWrite(operand.index + i, byVectorLoad);
  return std::span(vgprs_).subspan(operand ? operand.index : 0, operand.dwords);
}

// Bypasses the checks of SetSgpr, as exec exists whatever the program's register count is.
void Wave::SetExec(u64 lanes) {
  sgprs_[kExec] = Low32(lanes);
  sgprs_[kExec + 1] = High32(lanes);
}

u32 Wave::M0() const {
  if (Sgpr(kM0) == kJunk) Stop("m0 is used before it is set");
  return sgprs_[kM0];
}

}  // namespace qor::gpu
