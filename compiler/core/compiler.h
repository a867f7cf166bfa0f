// One compiler instance: the hub through which every pass reaches the client, the options, the arenas, the shader that
// is being compiled and the way to fail.
#pragma once

#include <array>
#include <cassert>

#include "compiler/api/chip_info.h"
#include "compiler/api/compile_input.h"
#include "compiler/api/entry.h"
#include "compiler/api/shader_result.h"
#include "compiler/core/arena.h"
#include "compiler/core/error.h"
#include "compiler/core/options.h"
#include "compiler/core/retry_strategy.h"

namespace qor::sc {

class SCCfg;
class SCDwarfBuilder;
class SCIsaGeneration;
class SCCompileHooks;
class SCMachineBlock;
class SCMachineInst;
class SCPatternRegistry;
struct SCRegisterBudget;
class SCShaderResultBuilder;
class SCShaderUnit;
class SCTarget;
class SCTargetBase;
class SCTargetClassic;

// Numbers handed out while one shader is compiled. Each holds the next one: id = counters.inst++.
struct SCCounters {
  u32 inst = 0;
  u32 block = 0;
  u32 symbol = 0;
  u32 symbolTemporary = 1;
  u32 limitedSymbol = 0;  // Constant-register symbols made.
  i32 temporary = -1;     // Counts down.
  u32 parameterExport = 0;
  i32 unrolledLoops = 0;
  i32 largestUnrolledCost = 0;   // Of the loops unrolled, the cost of the costliest one's copies.
  i32 unrolledMachineLoops = 0;  // By the back end's loop unroller; code motion sinks no load when it is positive.
  u32 selectedInsts = 0;         // Middle-IR instructions that selection has turned into real work.

  u32 machineInst = 0;
  std::array<u32, 48> machineRegister{};  // By operand kind.
};

// When the earlier generations run both arms of a small if in place of the branch.
enum class SCFlattenMode : u32 {
  Off = 0,
  // Every other value flattens by the arms' cost and what they access.
  Always = 3,  // Every diamond that flattening can keep exact.
};

// Bounds on the work of single passes.
struct SCLimits {
  static constexpr i32 kUnlimited = INT32_MAX;

  i32 rewrites = kUnlimited;
  i32 copyPropagations = kUnlimited;
  i32 ifConversions = kUnlimited;
  i32 removedPhis = kUnlimited;  // Phis of one value that the optimizer takes out of a unit.
  // Of value numbering: phis of one definition taken out, and values taken from an earlier result by a move.
  i32 removedInsts = kUnlimited;
  i32 reusedValues = kUnlimited;
  SCFlattenMode flattenMode = SCFlattenMode::Off;
  u32 flattenThreshold = 0;  // The most instructions past two of an arm of an if that is flattened for its cost.
  i32 inlineDepth = kUnlimited;
  i32 allocationIterations = 64;
  // Of the earlier generations' allocation: rounds of merging registers, and moves coalesced away.
  i32 coalescingIterations = kUnlimited;
  i32 coalescedMoves = kUnlimited;
  i32 unrolledSize = 24576;
  i32 unrolledSsaLoops = kUnlimited;  // Loops that unrolling in SSA form may unroll in one unit.
  i32 rematerializationDepth = 2;
  // The most writes that the earlier generations combine into one write of consecutive registers.
  i32 combinedWrites = 4;
  // The most selects of selects and compares of selects that the earlier generations' rewrites fold; once spent, a
  // select on a value less a half stays as it is too.
  i32 selectFolds = kUnlimited;
  // Of the earlier generations' program-size check: how many values at once each register of a thread stands for.
  u32 programSizeFactor = 30;
  // The earlier generations' chains of one associative operation this long or longer are split in two.
  i32 reassociationThreshold = 4;
};

// The forms of the shader that exist at the moment, and what the shader as a whole allows. Whoever makes a form enters
// it here.
struct SCShaderState {
  SCShaderUnit* unit = nullptr;  // Until instruction selection has run.
  SCCfg* cfg = nullptr;
  SCIsaGeneration* isa = nullptr;
  SCCompileHooks* hooks = nullptr;  // Made with `isa`.
  SCShaderResultBuilder* builder = nullptr;
  SCRegisterBudget* registerBudget = nullptr;  // Of the scheduler's latest run.
  SCDwarfBuilder* dwarf = nullptr;             // Only while the client wants debug information.
  // Where one is named, the instruction of the entry block behind which the vertex stage calls its fetch code; else
  // the call follows the fetch code's inputs.
  SCMachineInst* vertexEntryAnchor = nullptr;
  // Float operations need be exact only where they are marked precise: by the shader's global flags, or an option.
  bool allowsRefactoring = false;
};

// The generation that targets and options go by (1 to 16) for a client's generation code; 0 if there is none.
u32 SCMapChipGeneration(u32 generationCode);

// A generation code that no chip has: generation 16, on which rewrites may also create the opcodes that no generation
// has, as long as the late lowering can still replace them. The test of every rewrite pattern runs there the patterns
// that no served generation lets fire.
inline constexpr u32 kEveryOpcodeGenerationCode = 15;

// Where the instructions marked MachineInstFlag::AsksPlacement (ordered accesses, and calls of functions that make
// them) may go when code moves: a client that orders them gives the bounds, and code motion keeps them in.
class SCPlacementHook {
 public:
  enum class Bound : u8 { Latest = 0, Earliest = 1 };

  virtual ~SCPlacementHook() = default;
  // Null where the client sets no bound.
  virtual SCMachineBlock* Place(const SCMachineInst& inst, Bound bound) = 0;
};

// A client's choices of where code motion puts interpolation.
struct SCInterpolationPlacement {
  // Interpolation that would rise goes no higher than the blocks through which every lane reaches the function's exit,
  // and, from there, down to its latest block when that block is one of them.
  bool keepsToTheExitPath = false;
  // v_interp_mov_f32 goes to the head of the block that it reaches, like any other instruction, not before its reader.
  bool movesGoToTheHead = false;
};

// How destinations that name virtual registers find their hardware registers (SCShaderUnit::MapDestRegister): in
// the second mode through the root of the register's class of coalesced registers.
enum class RegisterMapMode : u32 { Plain = 1, ByRoot = 2 };

class SCCompiler {
 public:
  static constexpr u32 kFirstScalarVectorGeneration = 13;
  static constexpr u32 kLastClassicGeneration = 6;
  static constexpr u32 kNoDetail = UINT32_MAX;

  SCCompiler(const SCClientCallbacks& client, u32 allocationFlags);
  SCCompiler(const SCCompiler&) = delete;
  SCCompiler& operator=(const SCCompiler&) = delete;
  ~SCCompiler();

  // Makes attempts until one succeeds or the retry strategy gives up.
  [[nodiscard]] SCError Compile(const SCCompileInput& input, SCShaderResult& result);

  // Abandons the attempt: control goes back to the enclosing Try.
  [[noreturn, gnu::cold]] void Fail(SCError error, u32 detail = kNoDetail);
  [[noreturn, gnu::cold]] void Fail(SCError error, std::string_view reason);

  // Runs work() and returns the error that it failed with, if any.
  template <typename Work>
  [[nodiscard]] SCError Try(Work&& work) {
    try {
      work();
      return SCError::None;
    } catch (const Failure& failure) {
      return failure.error;
    } catch (const std::bad_alloc&) {  // From the few places that build text on the heap.
      return SCError::OutOfMemory;
    }
  }

  std::string_view LastFailure() const { return failureText_.data(); }

  // The steps of Compile, for tests that run passes by hand.
  void BeginCompile(const SCCompileInput& input, SCShaderResult& result);
  void BeginAttempt();
  void EndAttempt();

  // The chip.
  u32 Generation() const { return generation_; }
  bool HasEveryOpcode() const { return everyOpcode_; }  // See kEveryOpcodeGenerationCode.
  bool UsesScalarVectorBackend() const { return generation_ >= kFirstScalarVectorGeneration; }
  bool UsesClassicTarget() const { return generation_ >= 1 && generation_ <= kLastClassicGeneration; }
  // The generation's one target, of either family, for what both answer. A generation without one ends the compile.
  SCTargetBase& StageTarget() const { return target_ ? *target_ : MissingTarget(); }
  bool HasTarget() const { return target_ != nullptr; }
  // Once, by whoever chooses the family of the generation. The target lives in the instance arena.
  void SetTarget(SCTargetBase& target) { target_ = &target; }
  // The same target as the family's own class, where a step asks what only that family answers: on a generation of
  // the other family the compile fails (TargetFor naming the step). Each is defined with its class.
  SCTarget& Target() const;
  SCTarget& TargetFor(std::string_view step) const;
  SCTargetClassic& ClassicTarget() const;

  // The request.
  const SCCompileInput& Input() const { return Existing(input_); }
  const SCChipInfo& Chip() const { return Existing(Input().chipInfo); }
  SCShaderResult& Result() const { return Existing(result_); }
  // Notes a register or resource in the result's used set. Under option 218 those past the first 256 go unmarked.
  void MarkStageRegisterUsed(u32 index) const;
  // Notes a register that the code reads in the result's read set.
  void MarkStageRegisterRead(u32 index) const { Result().usage.read.Set(index); }
  SCStage Stage() const { return stage_; }
  void SetStage(SCStage stage) { stage_ = stage; }
  bool WantsDebugInfo() const { return UsesScalarVectorBackend() && Chip().flags.Has(SCChipFlag::DebugInfo); }
  bool IsDebuggable() const { return UsesScalarVectorBackend() && Chip().flags.Has(SCChipFlag::Debuggable); }

  // A vertex shader that becomes a subroutine of a compute dispatch.
  bool IsDispatchDrawVertexShader() const;

  SCOptions& Options() { return options_; }
  const SCOptions& Options() const { return options_; }
  bool IsOptionEnabled(Option option) const { return options_.Has(option); }

  // Whether float rewrites must keep IEEE results in the shader as a whole. SCInst answers for one instruction.
  bool RequiresExactFloat() const;

  SCRetryStrategy& Retry() { return retry_; }
  const SCAttemptSettings& Attempt() const { return retry_.Settings(); }

  // The shader.
  SCShaderUnit& Unit() const { return Existing(shader.unit); }
  SCCfg& Cfg() const { return Existing(shader.cfg); }
  SCIsaGeneration& Isa() const { return Existing(shader.isa); }
  SCCompileHooks& Hooks() const { return Existing(shader.hooks); }
  SCShaderResultBuilder& Builder() const { return Existing(shader.builder); }
  i32 TakeTempId() { return counters.temporary--; }
  // A register number that names no other value: values are named by their ids, and this number is taken from the
  // same count.
  i32 TakeValueRegister() { return i32(counters.inst++); }

  // The arenas, from the longest-lived to the shortest. The instance and pattern arenas are made once, before the
  // target; the attempt, pass and analysis arenas at the start of every attempt, and the end of the attempt releases
  // them with the middle arena. Making one fails as the compile does when the client has no memory for it.
  void CreateArenas();
  SCArena& InstanceArena() { return Existing(instanceArena_); }  // The target.
  SCArena& PatternArena() { return Existing(patternArena_); }    // The rewrite patterns, kept from shader to shader.
  // Machine IR, the ISA description, the result builder; a fresh one takes its place at the hand-over to machine IR.
  SCArena& AttemptArena() { return Existing(Slot(ArenaSlot::Attempt)); }
  SCArena& PassArena() { return Existing(Slot(ArenaSlot::Pass)); }  // Reset after each pass.
  // What outlives a pass: liveness and the register allocator's records. Reset after allocation.
  SCArena& AnalysisArena() { return Existing(Slot(ArenaSlot::Analysis)); }
  // The middle IR, made when first asked for and released once instructions are selected.
  SCArena& MiddleArena();
  // Instruction selection builds the machine IR in a fresh attempt arena; what the earlier one holds lasts until the
  // middle IR is released with it.
  void RenewAttemptArena();
  void ReleaseMiddleArenas();

  // The client's memory. These fail the compile instead of returning null.
  const SCClientCallbacks& Client() const { return client_; }
  void* Allocate(u32 size);
  void Free(void* block) const { client_.free(client_.handle, block); }
  void* AllocOutputBuffer(u32 size, SCOutputBufferDesc* descriptor);
  void* AllocDebugBuffer(u32 size, void** slot);  // Null if the client takes no debug output.

  SCShaderState shader;
  SCCounters counters;
  SCLimits limits;
  SCPatternRegistry* patternRegistry = nullptr;  // Lives in the pattern arena; null until the matcher first runs.
  SCPlacementHook* placementHook = nullptr;      // Owned by the client; null when it sets no bounds.
  SCInterpolationPlacement interpolationPlacement;
  RegisterMapMode registerMapMode = RegisterMapMode::Plain;

 private:
  struct Failure {
    SCError error;
  };

  [[noreturn]] SCTargetBase& MissingTarget() const;

  template <typename T>
  static T& Existing(T* object) {
    assert(object);
    return *object;
  }

  SCClientCallbacks client_;
  u32 allocationFlags_;
  u32 generation_;
  bool everyOpcode_;
  SCOptions options_;
  SCRetryStrategy retry_{*this};

  // The slots of the arenas that an attempt makes and releases. Slots 3 and 6 are for arenas that a pass makes for
  // itself; the end of the attempt releases them with the others.
  enum class ArenaSlot : u8 { Attempt, Pass, Analysis, Slot3, Middle, PreviousAttempt, Slot6, Count };
  SCArena*& Slot(ArenaSlot slot) { return attemptArenas_[ToUnderlying(slot)]; }
  void DestroyArena(ArenaSlot slot);

  SCArena* instanceArena_ = nullptr;
  SCArena* patternArena_ = nullptr;
  std::array<SCArena*, ToUnderlying(ArenaSlot::Count)> attemptArenas_{};

  SCTargetBase* target_ = nullptr;
  const SCCompileInput* input_ = nullptr;
  SCShaderResult* result_ = nullptr;
  SCStage stage_ = SCStage::Compute;
  std::array<char, 512> failureText_{};
};

}  // namespace qor::sc
