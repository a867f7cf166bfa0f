#include "compiler/grouped/target/classic_target.h"

#include <algorithm>

#include "compiler/grouped/emission/code_generator.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/target_ops.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

constexpr ClassicGenerationTraits kGenerations1To4{
    .hasClassicFeatureA = true,
    .usesInstructionGroups = false,
    .usesParamIndices = false,
    .hasClassicFeatureC = true,
    .hasClassicFeatureD = true,
    .hasFeatureF = false,
    .hasFeatureP = false,
    .scalesAngles = false,
    .widensMemoryLoad = false,
    .extraRegisterLimit = 0,
    .scratchLimit = 0,
    .hasSharedStoreForm = false,
};

constexpr ClassicGenerationTraits kGenerations5To6{
    .hasClassicFeatureA = false,
    .usesInstructionGroups = true,
    .usesParamIndices = true,
    .hasClassicFeatureC = false,
    .hasClassicFeatureD = false,
    .hasFeatureF = true,
    .hasFeatureP = true,
    .scalesAngles = true,
    .widensMemoryLoad = true,
    .extraRegisterLimit = 128,
    .scratchLimit = 4096,
    .hasSharedStoreForm = true,
};

constexpr u32 kFirstGroupedGeneration = 5;

const ClassicGenerationTraits& TraitsOf(u32 generation) {
  return generation >= kFirstGroupedGeneration ? kGenerations5To6 : kGenerations1To4;
}

u32 FeatureFlagsOf(u32 generation) {
  using Target = SCTargetClassic;
  if (generation >= 4) return Target::kFeatureFlags | Target::kFeatureBit2 | Target::kFeatureBit4;
  if (generation >= 2) return Target::kFeatureFlags | Target::kFeatureBit3;
  return Target::kFeatureFlags;
}

// The mode in which a QORIL Literal register is one of the compiler's own.
constexpr u32 kOwnLiteralMode = 1;

// Parameter storage beside the registers of the waves on a shader engine.
constexpr i32 kParamStorageFamily5 = 1024;
constexpr i32 kParamStorage = 768;
constexpr i32 kParamLimitBase = 32;

// The swizzle kinds of GetDefaultSwizzleForKind.
constexpr u32 kSwizzleKindY = 85;
constexpr u32 kSwizzleKindW = 87;

// QORIL compare kinds 0 to 5, without and with the alternate (integer) form. Kinds 2 and 3 are the reversed
// relations, and take their sources exchanged.
constexpr std::array<CompareOpcode, 6> kCompareOpcodes{{
    {IrOp::FSetEq, false},
    {IrOp::FSetNe, false},
    {IrOp::FSetGt, true},
    {IrOp::FSetGe, true},
    {IrOp::FSetGt, false},
    {IrOp::FSetGe, false},
}};
constexpr std::array<CompareOpcode, 6> kAlternateCompareOpcodes{{
    {IrOp::IEq, false},
    {IrOp::INe, false},
    {IrOp::IGt, true},
    {IrOp::IGe, true},
    {IrOp::IGt, false},
    {IrOp::IGe, false},
}};

// Opcodes whose result may carry neither an inline value nor a clamp: those that compute integers, and one double
// opcode.
constexpr Flags<TargetOpFlag> kNoFoldFlags = TargetOpFlag::Integer | TargetOpFlag::IntegerResult;

bool RefusesFolding(IrOp op) { return TargetInfoOf(op).flags.HasAny(kNoFoldFlags) || op == IrOp::Op358; }

}  // namespace

// ---- The target

SCTargetClassic& SCCompiler::ClassicTarget() const {
  if (!UsesClassicTarget() || !target_) {
    const_cast<SCCompiler*>(this)->Fail(SCError::UnsupportedGeneration,
                                        "no earlier-generation target for the generation");
  }
  return static_cast<SCTargetClassic&>(*target_);
}

SCTargetClassic::SCTargetClassic(SCCompiler& compiler)
    : featureFlags(FeatureFlagsOf(compiler.Generation())),
      compiler_(compiler),
      traits_(TraitsOf(compiler.Generation())),
      model_(compiler, groupSettings_) {
  // These chips hand a compute thread its identities flat, in register 0.
  choices.givesDimensionalThreadIds = false;
  InstallOpcodeFlagTable();
  ApplyStageDefaults();
}

void SCTargetClassic::ResetForCompile() {
  state = {};
  slotUseMask_ = 0;
  constRegisters_.Reset();
  for (u32 type = 0; type < freeLiteralSlots_.size(); ++type) {
    freeLiteralSlots_[type] = {.free = {compiler_.Input().freeLiteralSlots[type]}, .next = 0};
  }
  fixedConstants_.Reset();
  groupLimiter_.Reset();
  FillGroupSettings();
  // Any other wave size keeps the granules of the compile before.
  switch (GetWaveSize()) {
    case 16:
      granules.param = 8;
      granules.derived[4] = 2;
      break;
    case 32:
      granules.param = 8;
      granules.derived[4] = 1;
      break;
    case 64:
      granules.param = 4;
      granules.derived[4] = 1;
      break;
    default: break;
  }
  granules.derived[0] = 1;
  granules.derived[1] = granules.param;
  granules.derived[2] = granules.param;
  granules.derived[3] = 2;
  granules.word = 2;
}

i32 SCTargetClassic::AllocateInternalSlot(RegType type, u32 detail, bool mayFail) {
  static constexpr RegType kLiteralTypes[] = {RegType::Literal, RegType::IntLiteral, RegType::BoolLiteral};
  const auto* const literal = std::ranges::find(kLiteralTypes, type);
  if (literal == std::end(kLiteralTypes)) return i32(detail);

  FreeSlots& slots = freeLiteralSlots_[literal - kLiteralTypes];
  for (i32 slot = slots.next; slot >= 0 && slot < 256; ++slot) {
    if (slots.free.Has(u32(slot))) {
      slots.next = slot + 1;
      return slot;
    }
  }
  slots.next = -1;
  if (!mayFail) compiler_.Fail(SCError::OutOfLiteralRegisters, detail);
  return -1;
}

float SCTargetClassic::ScaleAngle(float turns) const {
  return ScalesAngles() ? turns * kRadiansPerTurn : SCTargetBase::ScaleAngle(turns);
}

u32 SCTargetClassic::GetNumStateRows() const { return Word(SCClientStateWord::NumStateRows); }

u32 SCTargetClassic::RowWord(u32 k, u32 word) const {
  if (k >= std::min(GetNumStateRows(), kMaxClientStateRows)) return 0;
  return State()[u32(SCClientStateWord::FirstStateRow) + k * kClientStateRowWords + word];
}

// The register budget is the scheduler's to fill, once it is known.
void SCTargetClassic::FillGroupSettings() {
  SCGroupSettings& settings = groupSettings_;
  settings.pairedConstantReads = PairsConstantReads();
  settings.indexKindsShareGroup = IndexKindsShareGroup();
  settings.transOutputTakesX = (featureFlags & kFeatureBit3) != 0;
  settings.waveLimitHint = Word(SCClientStateWord::WaveLimitHint);
  settings.latencyHint = Word(SCClientStateWord::LatencyHint);
  settings.buffersShareWindows = Word(SCClientStateWord::WindowSharing) != 0;
  for (u32 buffer = 0; buffer < settings.compatibleBuffers.size(); ++buffer) {
    settings.compatibleBuffers[buffer] = State()[u32(SCClientStateWord::CompatibleWindowBuffers) + buffer];
  }
}

bool SCTargetClassic::HasStateRowKey(u32 key) const {
  const u32 rows = std::min(GetNumStateRows(), kMaxClientStateRows);
  for (u32 k = 0; k < rows; ++k) {
    if (GetStateRowKey(k) == key) return true;
  }
  return false;
}

bool SCTargetClassic::RunsAsHardwareVertexStage() const {
  switch (compiler_.Stage()) {
    case SCStage::Vertex: return !IsVertexStateModeA() && !IsVertexStateModeC();
    case SCStage::Domain: return !IsDomainStateModeA();
    default: return false;
  }
}

i32 SCTargetClassic::GetParamLimit() const {
  const i32 storage = Family() == 5 ? kParamStorageFamily5 : kParamStorage;
  return storage / i32(GetWaveSize()) / 2 + kParamLimitBase;
}

u32 SCTargetClassic::CountWideDefinitions(const SCBlock& block) {
  u32 accesses = 0;
  u32 aluChannels = 0;
  for (const SCInst* const inst : block.Insts()) {
    if (!inst->IsLive()) continue;
    accesses += inst->Has(OpTrait::MemAccess);
    if (inst->Has(OpTrait::AluClass)) aluChannels += inst->WrittenChannels().Count();
  }
  return accesses + aluChannels / kNumChannels;
}

IrOp SCTargetClassic::GetOutputDefOpcode() const { return RunsAsExportStage() ? IrOp::RingWrite : IrOp::Export; }

// The scalar/vector chips' answers that these chips have no counterpart of, or whose lowering is not built here.
[[noreturn]] static void FailUnavailable(SCCompiler& compiler, const char* what) {
  compiler.Fail(SCError::UnsupportedGeneration, what);
}

// The scratch limit bounds the data that the threads of a group share, as the later chips' limit does.
u32 SCTargetClassic::GetLdsLimitDwords() const { return GetScratchLimit(); }

Swizzle SCTargetClassic::GetTextureSwizzle(std::span<const u32> /*fetchWord*/, bool /*olderRule*/) const {
  compiler_.Fail(SCError::Unsupported, "a gather on the earlier generations, with no swizzle table");
}

void SCTargetClassic::NoteWindowConflict(u32 first, u32 second) {
  if (first >= kWindowBanks || second >= kWindowBanks) {
    compiler_.Fail(SCError::Internal, "a constant window of a buffer that no bank field names");
  }
  windowConflicts_[first].set(second);
  windowConflicts_[second].set(first);
}

bool SCTargetClassic::HasWindowConflict(u32 first, u32 second) const {
  return first < kWindowBanks && second < kWindowBanks && windowConflicts_[first].test(second);
}
u32 SCTargetClassic::GetFloatConstBuffer() const {
  FailUnavailable(compiler_, "no float constant buffer on these chips");
}
u32 SCTargetClassic::GetGroupCountConstBuffer() const {
  FailUnavailable(compiler_, "no group count buffer on these chips");
}
// The primitive id and the geometry instance id come in hardware register 0; the domain location and the control
// point id take the base answer, register 0 as it is. The ring offsets of a geometry program's vertices are in the
// hardware registers that LocateVertexOffset names.
InputLocation SCTargetClassic::LocateSystemValue(RegType type, i32 number) {
  switch (type) {
    case RegType::PrimitiveId: return {0, GetComponentSwizzleA()};
    case RegType::GsInstanceId: return {0, GetComponentSwizzleB()};
    case RegType::DomainLocation:
    case RegType::ControlPointId: return {0, Swizzle::Identity()};
    case RegType::VertexOffset: return {number, Swizzle::Identity()};
    default: FailUnavailable(compiler_, "this system value is not lowered for these chips");
  }
}
// The stage descriptor reports it.
InputLocation SCTargetClassic::LocateVertexId() {
  state.readsVertexId = true;
  return SCTargetBase::LocateVertexId();
}
SCIlSymbol* SCTargetClassic::MapDeclaration(SCInst* declaration) { return declaration->GetDstSymbol(); }
// The hardware delivers each input interpolated at its declared place, so the reads stay as they are. Evaluations at
// the centroid or at an offset are not built for these chips.
void SCTargetClassic::InterpolateInputs() {
  for (const SCBlock* const block : compiler_.Unit().Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      if (inst->IsLive() && inst->Is(IrOp::EvalCentroid, IrOp::EvalAtOffset)) {
        compiler_.Fail(SCError::UnsupportedGeneration, "an input evaluated away from its declared place");
      }
    }
  }
}
void SCTargetClassic::CompletePositionOutput() { CompleteDefaultPosition(compiler_.Unit()); }

// A client that names no stack size gets the stack that every chip of these generations has.
u32 SCTargetClassic::GetHardwareStackSize() const {
  constexpr u32 kDefaultStackUnits = 16;
  const u32 units = Word(SCClientStateWord::HardwareStackSize);
  return units != 0 ? units : kDefaultStackUnits;
}

IrOp SCTargetClassic::GetOutputOpcode() const {
  return (featureFlags & kFeatureBit2) && !(featureFlags & kFeatureBit3) ? IrOp::Op190 : IrOp::Op189;
}

// The waves of a thread group share the register pool. Where they also share memory, a share of the registers goes to
// holding it: less where the per-thread memory of the group would not fit the scratch.
u32 SCTargetClassic::GetMaxTempRegisters() const {
  const i32 limit = i32(kRegistersPerThread - GetReservedRegistersA() - GetReservedRegistersB());
  const i32 waveSize = i32(GetWaveSize());
  const ComputeState& compute = compiler_.Unit().compute;
  const i32 threads = i32(compute.Shape().Product());
  if (compiler_.Stage() == SCStage::Compute && threads == 0) {
    compiler_.Fail(SCError::InvalidShader, "a thread group of no threads");
  }
  const i32 waves = (threads + waveSize - 1) / waveSize;
  i32 pool = i32(GetRegisterPool() - compute.preallocatedRegisters);
  const bool sharesMemory = compute.ldsBytes != 0;
  if (!HasFeatureG() && sharesMemory && waves >= 2) {
    const i32 storage = Family() == 5 ? kParamStorageFamily5 : kParamStorage;
    i32 share = storage / waveSize / waves;
    const i32 need = i32(compute.ldsDwordsPerThread) * waves * waveSize;
    const i32 cap = i32(GetScratchLimit());
    if (need > cap || compute.localSizeExtra > 0) {
      share = 1;
    } else if (need > 0) {
      share = std::min(share, cap / need);
    }
    pool -= share;
  }
  if (waves > 0) pool /= waves;
  const i32 registers = std::min(limit, pool);
  if (registers < 1) compiler_.Fail(SCError::OutOfRegisters, "no temporary register is left to a thread");
  return u32(registers);
}

SCThreadRegisterBudget SCTargetClassic::GetRegisterBudgetRecord() const {
  return {GetMaxTempRegisters(), 0, GetReservedRegistersA(), GetReservedRegistersB()};
}

SCRegisterRange SCTargetClassic::GetRegisterRangeRecord() const {
  const u32 temporaries = GetMaxTempRegisters();
  return {0, -1, temporaries, temporaries + GetReservedRegistersA()};
}

i32 SCTargetClassic::SelectLiteralVariant(RegType type, u32 mode, i32 reg, bool mayFail) {
  const bool isOwnLiteral = type == RegType::IntLiteral || type == RegType::BoolLiteral ||
                            (type == RegType::Literal && mode == kOwnLiteralMode);
  if (!isOwnLiteral) return reg;
  if (mayFail) return constRegisters_.TryTake().value_or(-1);
  return constRegisters_.Take(compiler_);
}

bool SCTargetClassic::PopQueueBit() {
  const bool taken = state.gsWordB & 1;
  state.gsWordB >>= 1;
  return !taken;
}

Swizzle SCTargetClassic::GetDefaultSwizzleForKind(u32 kind) {
  switch (kind) {
    case kSwizzleKindY: return kYYYY;
    case kSwizzleKindW: return kWWWW;
    default: return kXXXX;
  }
}

Swizzle SCTargetClassic::GetComponentSwizzleA() {
  state.usesStageFeature = true;
  switch (compiler_.Stage()) {
    case SCStage::Hull: return kXXXX;
    case SCStage::Domain: return kWWWW;
    default: return kZZZZ;
  }
}

CompareOpcode SCTargetClassic::SelectKindOpcode(u32 kind, bool alternate) {
  if (kind >= kCompareOpcodes.size()) return {IrOp::None, false};
  return alternate ? kAlternateCompareOpcodes[kind] : kCompareOpcodes[kind];
}

bool SCTargetClassic::IsOpcodeFlag8(const SCInst& inst) {
  return TargetInfoOf(inst.Opcode()).Has(TargetOpFlag::Replicated);
}

u8 SCTargetClassic::GetByteByMode(u32 mode, std::span<const u8, 4> bytes) {
  return mode == 0 ? bytes[2] : bytes[3] & 0xF;
}

bool SCTargetClassic::SupportsOutputScale(i32 value, IrOp op) const {
  if (RefusesFolding(op)) return false;
  return IsInlineValueAllowed(value);
}

bool SCTargetClassic::IsResultClampLegal(IrOp op) const { return !RefusesFolding(op); }

SCCodeGeneratorClassic& SCTargetClassic::CreateCodeGenerator(SCShaderUnit& unit) const {
  return *compiler_.PassArena().New<SCCodeGeneratorClassic>(compiler_, unit);
}

}  // namespace qor::sc
