// The compiler's entry functions.
#include "compiler/api/entry.h"

#include "compiler/api/client_state.h"

#include "compiler/core/compiler.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/target/target.h"

namespace qor::sc {
namespace {

// Both revision bounds are inclusive, and a row that gives none fits every revision of its family.
// A narrow row must stand before its family's open row, or it would never be reached.
struct ChipRange {
  i32 family;
  u32 generationCode;
  u32 firstRevision = 0;
  u32 lastRevision = UINT32_MAX;
};

// The first row that fits a chip decides.
constexpr ChipRange kChips[] = {
    {70, 1},          {71, 3, 41, 60},    {71, 2},   {72, 3, 41, 60}, {72, 2},   {75, 5},   {81, 4, 1, 20},
    {81, 6},          {82, 4, 1, 20},     {82, 6},   {85, 6},         {90, 7},   {91, 7},   {95, 7},
    {100, 7, 20, 79}, {100, 9},           {105, 10}, {110, 11},       {120, 12}, {125, 12}, {130, 13},
    {135, 13, 1, 32}, {135, 14, 33, 254},
};

// The target of the generation's family, where it has one. False if memory runs out.
bool CreateTarget(SCCompiler& compiler) {
  // The arenas come first because the target is allocated in one of them. If neither query holds,
  // no target is set, and that alone does not count as a failure.
  return compiler.Try([&compiler] {
    compiler.CreateArenas();
    SCArena& arena = compiler.InstanceArena();
    if (compiler.UsesScalarVectorBackend()) compiler.SetTarget(*arena.New<SCTarget>(compiler));
    if (compiler.UsesClassicTarget()) compiler.SetTarget(*arena.New<SCTargetClassic>(compiler));
  }) == SCError::None;
}

bool HasRequiredCallbacks(const SCClientCallbacks& client) {
  return client.allocate && client.free && client.reserved && client.openFile && client.closeFile && client.writeFile &&
         client.readFile;
}

}  // namespace

u32 SCGetChipGeneration(i32 family, i32 revision) {
  for (const ChipRange& chip : kChips) {
    // The cast turns a negative revision into a huge number, which fits only rows without an upper
    // bound. Family 71 gives 3 at revision 50 and falls through to 2 at revision 10; family 135 at
    // revision 0 fits neither of its rows and gives 0.
    if (chip.family == family && u32(revision) >= chip.firstRevision && u32(revision) <= chip.lastRevision) {
      return chip.generationCode;
    }
  }
  return 0;
}

u32 SCMapChipGeneration(u32 generationCode) {
  // Indexed by generation code, and neither in order nor one to one: 3, 4 and 5 become 4, 5 and 3,
  // while 14 and 15 both become 16. Codes past the end give 0.
  constexpr u8 kGenerations[] = {0, 1, 2, 4, 5, 3, 6, 7, 10, 11, 12, 13, 14, 15, 16, 16};
  static_assert(std::size(kGenerations) == kEveryOpcodeGenerationCode + 1);
  return generationCode < std::size(kGenerations) ? kGenerations[generationCode] : 0;
}

SCCompiler* SCCreateCompiler(const SCClientCallbacks* callbacks, const void* token, u32 allocationFlags) {
  if (!callbacks || !token || !HasRequiredCallbacks(*callbacks)) return nullptr;
  void* const block = callbacks->allocate(callbacks->handle, sizeof(SCCompiler), allocationFlags);
  if (!block) return nullptr;

  auto* const compiler = new (block) SCCompiler(*callbacks, allocationFlags);
  if (CreateTarget(*compiler)) return compiler;
  // Runs the destructor and hands the block back through the client's free, so the caller gets
  // null and owns nothing.
  SCDestroyCompiler(compiler);
  return nullptr;
}

SCResultCode SCDestroyCompiler(SCCompiler* compiler) {
  if (!compiler) return SCResultCode::InvalidHandle;
  // Copied out because the callbacks must outlive the compiler: its memory is freed after its
  // destructor has run.
  const SCClientCallbacks client = compiler->Client();
  compiler->~SCCompiler();
  client.free(client.handle, compiler);
  return SCResultCode::Ok;
}

SCResultCode SCCompileShader(SCCompiler* compiler, const SCCompileInput* input, SCShaderResult* result) {
  if (!compiler || !input || !result) return SCResultCode::InvalidHandle;
  // The scalar/vector generations learn the chip from its record; the earlier ones from the client's state block.
  if (compiler->UsesScalarVectorBackend() ? !input->chipInfo : !CheckClientState(input->clientState).empty()) {
    return SCResultCode::InvalidHandle;
  }
  return SCMapResultCode(compiler->Compile(*input, *result));
}

SCResultCode SCCheckHandle(const void* handle) { return handle ? SCResultCode::Ok : SCResultCode::InvalidHandle; }

std::string_view SCDescribeLastFailure(const SCCompiler& compiler) { return compiler.LastFailure(); }

}  // namespace qor::sc
