// The compiler instance's state over a compile, its failures and its dealings with the client.
#include "compiler/core/compiler.h"

#include <cstdio>

namespace qor::sc {
namespace {

u32 SCDefaultClientQuery() { return 29; }

}  // namespace

// options_ is built from generation_, which holds only because the class declares generation_
// first: members initialise in declaration order.
SCCompiler::SCCompiler(const SCClientCallbacks& client, u32 allocationFlags)
    : client_(client),
      allocationFlags_(allocationFlags),
      generation_(SCMapChipGeneration(client.generationCode)),
      everyOpcode_(client.generationCode == kEveryOpcodeGenerationCode),
      options_(generation_) {
  // With this default in place, a caller can use the query callback without testing it for null.
  if (!client_.query) client_.query = SCDefaultClientQuery;
}

SCCompiler::~SCCompiler() {
  for (u32 slot = 0; slot < attemptArenas_.size(); ++slot) DestroyArena(ArenaSlot(slot));
  for (SCArena* const arena : {patternArena_, instanceArena_}) {
    if (arena) SCArena::Destroy(arena);
  }
}

// Slots already filled are kept, so a second attempt reuses the instance and pattern arenas and
// makes anew just the three that EndAttempt destroyed.
void SCCompiler::CreateArenas() {
  for (SCArena** const arena : {&instanceArena_, &patternArena_, &Slot(ArenaSlot::Attempt), &Slot(ArenaSlot::Pass),
                                &Slot(ArenaSlot::Analysis)}) {
    if (!*arena) *arena = SCArena::Create(*this);
  }
}

SCArena& SCCompiler::MiddleArena() {
  SCArena*& arena = Slot(ArenaSlot::Middle);
  if (!arena) arena = SCArena::Create(*this);
  return *arena;
}

// A second call needs ReleaseMiddleArenas in between, since the slot for the earlier arena must be
// empty. The new arena is created before any slot changes: if that fails, the current one stays in
// its slot and EndAttempt still frees it.
void SCCompiler::RenewAttemptArena() {
  assert(!Slot(ArenaSlot::PreviousAttempt));
  SCArena* const fresh = SCArena::Create(*this);
  Slot(ArenaSlot::PreviousAttempt) = std::exchange(Slot(ArenaSlot::Attempt), fresh);
}

void SCCompiler::ReleaseMiddleArenas() {
  DestroyArena(ArenaSlot::PreviousAttempt);
  DestroyArena(ArenaSlot::Middle);
}

void SCCompiler::DestroyArena(ArenaSlot slot) {
  if (SCArena* const arena = std::exchange(Slot(slot), nullptr)) SCArena::Destroy(arena);
}

// Needs no return value because Fail throws. The cast is there because Fail writes the failure
// text, while the target getters are const.
SCTargetBase& SCCompiler::MissingTarget() const {
  const_cast<SCCompiler*>(this)->Fail(SCError::UnsupportedGeneration, "no target for the generation");
}

// Keeps pointers to both arguments, so they must outlive the compile. What is set here holds for
// all its attempts; BeginAttempt resets only the counters and the failure text.
void SCCompiler::BeginCompile(const SCCompileInput& input, SCShaderResult& result) {
  input_ = &input;
  result_ = &result;
  limits = {};
  if (const SCChipInfo* chip = input.chipInfo; chip && chip->tuning.inlineDepth) {
    // Clamped while still unsigned, so a depth of 0x80000000 becomes INT32_MAX and not a negative
    // number. A depth of 0 leaves the default, unlimited.
    limits.inlineDepth = i32(std::min<u32>(chip->tuning.inlineDepth, SCLimits::kUnlimited));
  }
  options_.ApplyFlags(input.optionFlags);
  if (const SCDiagnostics* diagnostics = input.diagnostics) {
    for (u32 number : diagnostics->enabledOptions) options_.Set(Option(number));
    // Runs last, so an option in both lists ends up disabled.
    for (u32 number : diagnostics->disabledOptions) options_.Clear(Option(number));
  }
  retry_.Begin();
}

void SCCompiler::BeginAttempt() {
  counters = {};
  failureText_[0] = '\0';
}

// Drops the pointers to the shader's forms before the arenas beneath them go. The failure text
// stays readable until the next BeginAttempt.
void SCCompiler::EndAttempt() {
  shader = {};
  for (u32 slot = 0; slot < attemptArenas_.size(); ++slot) DestroyArena(ArenaSlot(slot));
}

void SCCompiler::Fail(SCError error, u32 detail) {
  std::array<char, 16> digits{};
  if (detail != kNoDetail) std::snprintf(digits.data(), digits.size(), "%u", detail);
  Fail(error, digits.data());
}

// Formats into a fixed member buffer, cutting the text at 511 characters, so reporting a lack of
// memory allocates no string. Detail 7 reads as the error's name, then ": 7".
void SCCompiler::Fail(SCError error, std::string_view reason) {
  assert(error != SCError::None);
  const std::string_view name = NameOf(error);
  std::snprintf(failureText_.data(), failureText_.size(), "%.*s%s%.*s", int(name.size()), name.data(),
                reason.empty() ? "" : ": ", int(reason.size()), reason.data());
  throw Failure{error};
}

bool SCCompiler::IsDispatchDrawVertexShader() const {
  if (stage_ != SCStage::Vertex || !options_.Has(Option::DispatchDraw)) return false;
  return Chip().hardwareStage != SCHardwareStage::Local && Chip().hardwareStage != SCHardwareStage::Export;
}

// Once instruction selection has released the unit, the result record keeps its flag.
void SCCompiler::MarkStageRegisterUsed(u32 index) const {
  if (index >= SCRegisterUsage::kNumRecordedResources && IsOptionEnabled(Option::SinCosFromTexture)) return;
  Result().usage.written.Set(index);
}

// Inexact rewrites need either NonIeeeMath, which overrides the rest, or both
// HonourRefactoringFlag and a shader that allows refactoring.
bool SCCompiler::RequiresExactFloat() const {
  if (options_.Has(Option::NonIeeeMath)) return false;
  return !options_.Has(Option::HonourRefactoringFlag) || !shader.allowsRefactoring;
}

void* SCCompiler::Allocate(u32 size) {
  void* const block = client_.allocate(client_.handle, size, allocationFlags_);
  if (!block) Fail(SCError::OutOfMemory);
  return block;
}

void* SCCompiler::AllocOutputBuffer(u32 size, SCOutputBufferDesc* descriptor) {
  const auto allocate = client_.allocateOutputBuffer;
  // A result record without the slot has no place for the buffer.
  void* const buffer = allocate && descriptor ? allocate(client_.handle, size, descriptor) : nullptr;
  if (!buffer) Fail(SCError::OutOfMemory, "no output buffer");
  return buffer;
}

// Null means only that the client has no such callback; a callback that returns null fails the
// compile.
void* SCCompiler::AllocDebugBuffer(u32 size, void** slot) {
  if (!client_.allocateDebugBuffer) return nullptr;
  void* const buffer = client_.allocateDebugBuffer(client_.handle, size, slot);
  if (!buffer) Fail(SCError::OutOfMemory, "no debug buffer");
  return buffer;
}

}  // namespace qor::sc
