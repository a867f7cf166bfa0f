// Any bytes must be refused with an error code or become machine code. Seed it with the containers of tests/jobs.
//
// Few changes of single bytes get past the translator, so most mutations here work on whole instructions.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>

#include "common/dxbc/tokens.h"
#include "tests/fuzz/dxbc_input.h"
#include "tools/qorc/offline_compiler.h"

// Feeds shaders through translation and offline compilation, and supplies libFuzzer with mutations
// that keep instructions whole. A run reads a container from the input, translates its program to
// IL and compiles that, and only an internal compiler failure aborts the process. Before a run,
// the custom mutator or crossover may cut the input into instructions, change or splice them, and
// write them back as a bare program with a fresh length word. Both fall back on the same container
// reader, so either form of input can be cut up again.
extern "C" size_t LLVMFuzzerMutate(qor::u8* data, size_t size, size_t maxSize);

namespace qor {
namespace {

using qorc::OfflineCompiler;
namespace opcode_token = dxbc::opcode_token;

// The sum of the tokens picks the generation and the level, so a shader's mutations meet them all.
void Fuzz(std::span<const u8> bytes) {
  constexpr u32 kGenerations = OfflineCompiler::kLastGeneration - OfflineCompiler::kFirstGeneration + 1;
  const dxbc::Container container = test::ReadFuzzedShader(bytes);
  // Derived from the program alone, so a failing input meets the same generation and level when it
  // is run again. If there were 4 generations, a choice of 6 would give the third one (6 % 4 = 2)
  // at O2 (6 / 4 = 1, odd).
  const u32 choice = std::accumulate(container.program.begin(), container.program.end(), 0u) % 251;
  const u32 generation = OfflineCompiler::kFirstGeneration + choice % kGenerations;
  const sc::SCOptimizationLevel level =
      choice / kGenerations % 2 != 0 ? sc::SCOptimizationLevel::O2 : sc::SCOptimizationLevel::O0;

  // The translator and the compiler must see the same bindings, so one object serves both.
  const qorc::InventedBindings bindings(container.program, container.inputs);
  TranslatorInput input = bindings.InputFor(container.program);
  input.options.Set(TranslatorOption::MinPrecision, generation >= OfflineCompiler::kFirstGenerationWith16Bits);
  TranslatedIl il;
  if (TranslateDxbcToIl(input, il) != TranslateResult::Ok) return;

  OfflineCompiler compiler(generation, level);
  // An ordinary refusal is a valid outcome; only a failure inside the compiler counts as a
  // finding.
  if (compiler.Compile(il.tokens, bindings) || !compiler.FailedInternally()) return;
  std::fprintf(stderr, "generation %u, level %u: %s\n", generation, ToUnderlying(level),
               compiler.DescribeFailure().c_str());
  std::abort();
}

// A program, cut into instructions.
class Mutant {
 public:
  Mutant(std::span<const u8> bytes, u32 seed) : random_(seed) {
    const std::vector<u32> program = test::ReadFuzzedShader(bytes).program;
    if (program.size() <= dxbc::kHeaderTokens) return;
    version_ = program[0];
    for (auto rest = std::span(program).subspan(dxbc::kHeaderTokens); !rest.empty();) {
      const bool isData = OpcodeOf(rest[0]) == dxbc::Opcode::CustomData && rest.size() > 1;
      // Custom data keeps its length in the second token, other instructions in the first. The
      // clamp lets corrupt lengths through: with 5 tokens left, 0 becomes 1, so the loop advances,
      // and 9 becomes 5. No instruction is ever empty, which AnyOf and inst[0] rely on.
      const size_t length = std::clamp<size_t>(isData ? rest[1] : opcode_token::kLength.Get(rest[0]), 1, rest.size());
      insts_.emplace_back(rest.begin(), rest.begin() + length);
      rest = rest.subspan(length);
    }
  }

  bool IsEmpty() const { return insts_.empty(); }

  // Needs at least one instruction, as Below(0) would divide by zero. Removing and splicing
  // invalidate inst, so those cases return without touching it again.
  void Mutate() {
    Inst& inst = insts_[Below(insts_.size())];
    switch (Below(10)) {
      case 0: return Remove();
      case 1: return Splice(*this);
      case 2: return inst.swap(insts_[Below(insts_.size())]);
      case 3: return ChangeStage();
      case 4:
      case 5: return ChangeOpcode(inst[0]);
      case 6: return dxbc::operand_token::kType.Set(AnyOf(inst), Below(u32(dxbc::OperandType::StencilRef) + 1));
      case 7: AnyOf(inst) ^= 1u << Below(32); return;
      case 8: AnyOf(inst) = AnyOf(insts_[Below(insts_.size())]); return;
      default: LLVMFuzzerMutate(reinterpret_cast<u8*>(&AnyOf(inst)), sizeof(u32), sizeof(u32));
    }
  }

  // Inserts a run of the donor's instructions.
  void Splice(const Mutant& donor) {
    const std::span run = RunOf(std::span(donor.insts_));
    // The donor may be this very mutant, and a vector cannot insert a range of its own elements.
    const std::vector<Inst> copy(run.begin(), run.end());
    insts_.insert(insts_.begin() + Below(insts_.size() + 1), copy.begin(), copy.end());
  }

  // As a bare program; nothing if it does not fit.
  size_t WriteTo(std::span<u8> bytes) const {
    std::vector<u32> program{version_, 0};
    for (const Inst& inst : insts_) program.insert(program.end(), inst.begin(), inst.end());
    // The second header word counts all tokens, header included: instructions of 3 and 1 tokens
    // give 6, or 24 bytes.
    program[1] = u32(program.size());
    const size_t size = program.size() * sizeof(u32);
    if (size > bytes.size()) return 0;
    std::memcpy(bytes.data(), program.data(), size);
    return size;
  }

 private:
  using Inst = std::vector<u32>;

  static dxbc::Opcode OpcodeOf(u32 token) { return dxbc::Opcode(opcode_token::kOpcode.Get(token)); }
  size_t Below(size_t limit) { return random_() % limit; }
  u32& AnyOf(Inst& inst) { return inst[Below(inst.size())]; }

  std::span<const Inst> RunOf(std::span<const Inst> insts) {
    constexpr size_t kLongestRun = 8;
    insts = insts.subspan(Below(insts.size()));
    // Half the runs are a single instruction. The others are capped by what follows the start:
    // from index 7 of 10, they hold 1 to 3.
    return insts.first(Below(2) ? 1 : 1 + Below(std::min(insts.size(), kLongestRun)));
  }

  void Remove() {
    const std::span run = RunOf(insts_);
    const auto first = insts_.begin() + (run.data() - insts_.data());
    insts_.erase(first, first + run.size());
  }

  void ChangeStage() {
    const auto type = dxbc::ProgramType(Below(u32(dxbc::ProgramType::Compute) + 1));
    version_ = dxbc::VersionToken(type, 5, dxbc::VersionToken(version_).HasRanges()).Word();
  }

  // To one that has no more operands.
  void ChangeOpcode(u32& token) {
    const dxbc::OpcodeInfo& old = dxbc::GetInfo(OpcodeOf(token));
    const auto fits = [&](const dxbc::OpcodeInfo& info) {
      return info.operands <= old.operands &&
             (info.kind == dxbc::Kind::Declaration) == (old.kind == dxbc::Kind::Declaration);
    };
    // The old opcode passes its own test, so the token may come out unchanged.
    do opcode_token::kOpcode.Set(token, Below(dxbc::kOpcodeCount));
    while (!fits(dxbc::GetInfo(OpcodeOf(token))));
  }

  std::minstd_rand random_;
  u32 version_ = 0;
  std::vector<Inst> insts_;
};

}  // namespace
}  // namespace qor

using qor::u32;
using qor::u8;

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  qor::Fuzz({data, size});
  return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(u8* data, size_t size, size_t maxSize, u32 seed) {
  constexpr u32 kByteMutationPeriod = 8;
  qor::Mutant mutant({data, size}, seed);
  // Seeds divisible by 8 mutate plain bytes, which also reaches data around the program that
  // WriteTo would drop.
  if (mutant.IsEmpty() || seed % kByteMutationPeriod == 0) return LLVMFuzzerMutate(data, size, maxSize);
  mutant.Mutate();
  const size_t newSize = mutant.WriteTo({data, maxSize});
  return newSize != 0 ? newSize : LLVMFuzzerMutate(data, size, maxSize);
}

extern "C" size_t LLVMFuzzerCustomCrossOver(const u8* first, size_t firstSize, const u8* second, size_t secondSize,
                                            u8* out, size_t maxSize, u32 seed) {
  qor::Mutant mutant({first, firstSize}, seed);
  const qor::Mutant donor({second, secondSize}, seed);
  if (donor.IsEmpty()) return 0;
  mutant.Splice(donor);
  return mutant.WriteTo({out, maxSize});
}
