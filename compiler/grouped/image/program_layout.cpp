// Where the areas of a program go, and the clause and jump addresses that follow from it.
#include "compiler/core/compiler.h"
#include "compiler/grouped/image/program_builder.h"
#include "compiler/grouped/target/classic_target.h"

namespace qor::sc {

namespace {

// Bytes of each kind of word, and the alignment of the area that holds them.
constexpr u32 kCfWordBytes = 8;
constexpr u32 kAluWordBytes = 8;
constexpr u32 kFetchWordBytes = 16;
constexpr u32 kAluAreaAlignment = 256;
constexpr u32 kFetchAreaAlignment = 128;
// Addresses in control-flow words count 8-byte units.
constexpr u32 kAddressUnit = 8;
constexpr u32 kInterleavedCapacity = 128;

bool IsFetchClause(u64 word) {
  return ClassOf(word) == CfWordClass::Plain &&
         (CodeOf(word) == CfCode::TextureFetchClause || CodeOf(word) == CfCode::VertexFetchClause);
}

SCProgramLayout ComputeLayout(const SCProgramStreams& program) {
  SCProgramLayout layout;
  const u32 cfSize = kCfWordBytes * program.cf.size();
  layout.cfSize = cfSize;
  layout.aluStart = program.alu.empty() ? cfSize : AlignUp(cfSize, kAluAreaAlignment);
  const u32 aluEnd = layout.aluStart + kAluWordBytes * program.alu.size();
  layout.aluEnd = program.alu.empty() ? 0 : aluEnd;
  layout.fetchStart = program.fetch.empty() ? aluEnd : AlignUp(aluEnd, kFetchAreaAlignment);
  layout.fetchEnd = program.fetch.empty() ? 0 : layout.fetchStart + kFetchWordBytes * program.fetch.size();
  return layout;
}

}  // namespace

u32 SCProgramLayout::ImageSize() const { return std::max({cfSize, aluEnd, fetchEnd}); }

void SCClassicProgramBuilder::LayoutProgram(bool copy) {
  SCProgramStreams& program = Streams(copy);
  for (const SCExportMark mark : {SCExportMark::Position, SCExportMark::Parameter, SCExportMark::PixelOutput}) {
    if (Mark(mark) >= 0) SetCf(program.cf[u32(Mark(mark))], WordField::CfCode, u32(CfCode::FinalExport));
  }
  if (compiler_.IsOptionEnabled(Option::SqCfFetchFifoOverflow)) InterleaveNoOps(program.cf);
  const SCProgramLayout layout = ComputeLayout(program);
  layouts_[copy] = layout;
  PlaceClauses(program.cf, layout);
  if (!copy) ThreadJumps(program.cf);
}

// Every word gets a no-op beside it: before a plain word, whose jumps are doubled with it, so that a jump to word i
// still reaches it, through the no-op at most; before an extended word, which carries the windows of the clause word
// after it and must stay right before that word; after every other word.
void SCClassicProgramBuilder::InterleaveNoOps(SCArenaVector<u64>& cf) {
  SCArenaVector<u64> interleaved(compiler_.PassArena());
  interleaved.reserve(std::max(kInterleavedCapacity, 2 * cf.size()));
  const u64 noOp = 0;
  for (u64 word : cf) {
    const bool jumps = ClassOf(word) == CfWordClass::Plain && !IsFetchClause(word);
    if (jumps) SetCf(word, WordField::CfAddress, 2 * GetCf(word, WordField::CfAddress));
    if (jumps || IsExtendedWord(word)) {
      interleaved.push_back(noOp);
      interleaved.push_back(word);
    } else {
      interleaved.push_back(word);
      interleaved.push_back(noOp);
    }
  }
  cf.clear();
  cf.append(interleaved);
}

// During selection a clause word holds the index of its clause's first word in its own list.
void SCClassicProgramBuilder::PlaceClauses(SCArenaVector<u64>& cf, const SCProgramLayout& layout) const {
  for (u64& word : cf) {
    const u32 index = GetCf(word, WordField::CfAluAddress);
    if (IsAluClause(word)) {
      const u32 op = GetCf(word, WordField::CfAluCode);
      if (op < u32(AluClauseCode::Clause) || op == u32(AluClauseCode::Extended)) continue;
      SetCf(word, WordField::CfAluAddress, (layout.aluStart + kAluWordBytes * index) / kAddressUnit);
    } else if (IsFetchClause(word)) {
      SetCf(word, WordField::CfAluAddress, (layout.fetchStart + kFetchWordBytes * index) / kAddressUnit);
    }
  }
}

// A jump that lands on a pop just before its target takes the pop over; one that lands on a jump of the same
// condition goes where that one goes. Both only as far as the jump can carry the pops.
void SCClassicProgramBuilder::ThreadJumps(SCArenaVector<u64>& cf) const {
  const auto within = [&](u32 target) { return target < cf.size(); };
  for (u32 i = cf.size(); i-- > 0;) {
    u64& w = cf[i];
    const CfCode op = CodeOf(w);
    if (ClassOf(w) != CfWordClass::Plain || (op != CfCode::Jump && op != CfCode::Push && op != CfCode::Else)) {
      continue;
    }
    const u32 limit = PopLimit(w);
    u32 target = GetCf(w, WordField::CfAddress);
    if (!within(target)) continue;
    while (CodeOf(cf[target]) == CfCode::Pop && ClassOf(cf[target]) == CfWordClass::Plain) {
      const u64 pop = cf[target];
      const u32 pops = GetCf(w, WordField::CfPopCount) + GetCf(pop, WordField::CfPopCount);
      if (pops > limit || GetCf(pop, WordField::CfAddress) != target + 1) break;
      SetCf(w, WordField::CfPopCount, pops);
      SetCf(w, WordField::CfAddress, ++target);
      if (!within(target)) break;
    }
    if (!within(target)) continue;
    const u64 next = cf[target];
    const u32 pops = GetCf(w, WordField::CfPopCount) + GetCf(next, WordField::CfPopCount);
    if (ClassOf(next) == CfWordClass::Plain && CodeOf(next) == CfCode::Jump &&
        GetCf(next, WordField::CfConditionConstant) == GetCf(w, WordField::CfConditionConstant) &&
        GetCf(next, WordField::CfCondition) == GetCf(w, WordField::CfCondition) && pops <= limit) {
      SetCf(w, WordField::CfPopCount, pops);
      SetCf(w, WordField::CfAddress, GetCf(next, WordField::CfAddress));
    }
  }
}

}  // namespace qor::sc
