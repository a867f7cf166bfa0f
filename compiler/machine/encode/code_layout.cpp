// Branch relaxation, the short and long forms of branches, and alignment.
#include "compiler/machine/encode/code_layout.h"

#include "compiler/core/compiler.h"
#include "compiler/machine/encode/final_code.h"

namespace qor::sc {
namespace {

using enum MachineOp;

// In words of four bytes. A loop may start at words 0 to 4 of a line; from 5 on it is moved to the
// next line.
constexpr u32 kWordsPerCacheLine = 8;
constexpr u32 kLastLoopStart = 4;

// s_getpc, an add with its literal, and the add of the carry.
constexpr u32 kAddressWords = 4;
constexpr u32 kJumpWords = kAddressWords + 1;
constexpr u32 kPrefixWords = 2;

// 4 words for an address, 5 for a jump or a call, 7 for a conditional branch or a fork.
// EmitLongBranch must write exactly as many.
u32 LongFormWords(MachineOp op) {
  if (op == LabelAddrOf) return kAddressWords;
  return op == SBranch || op == Call ? kJumpWords : kPrefixWords + kJumpWords;
}

}  // namespace

SCCodeLayout::SCCodeLayout(const SCCfg& cfg, SCIsaEncoder& encoder)
    : compiler_(cfg.Compiler()),
      encoder_(encoder),
      stream_(compiler_.PassArena()),
      program_(compiler_.PassArena()),
      gaps_(compiler_.PassArena()),
      blockStarts_(compiler_.PassArena().NewSpan<Place>(cfg.BlockCount())) {
  // The encoder writes to this object's own stream until Finish points it at `program_`.
  encoder.SetCode(&stream_);
}

// A branch starts in its long form, and keeps it unless the short form reaches.
void SCCodeLayout::AddBranch(const SCBranch& branch) {
  gaps_.push_back({GapKind::Branch, stream_.size(), branch, LongFormWords(branch.op)});
}

// A place taken where a run is then aligned is that of the run's first instruction, behind the padding.
u32 SCCodeLayout::AddressOf(Place place) const {
  u32 gapsBefore = place.gapsBefore;
  while (gapsBefore < gaps_.size() && gaps_[gapsBefore].kind == GapKind::RunAlignment &&
         gaps_[gapsBefore].word <= place.word) {
    ++gapsBefore;
  }
  return place.word + (gapsBefore == 0 ? 0 : gaps_[gapsBefore - 1].shift);
}

void SCCodeLayout::PlaceGaps() {
  u32 shift = 0;
  for (Gap& gap : gaps_) {
    // A loop at stream word 10 with 3 words of gaps before it would start at 13, place 5 of its
    // line, and gets 3 words of padding to start at 16. A line has an even number of words, so the
    // parity within it is that of the address.
    const u32 inLine = (gap.word + shift) % kWordsPerCacheLine;
    if (gap.kind == GapKind::LoopAlignment) gap.size = inLine > kLastLoopStart ? kWordsPerCacheLine - inLine : 0;
    if (gap.kind == GapKind::RunAlignment) gap.size = inLine % 2;
    gap.shift = shift += gap.size;
  }
}

i32 SCCodeLayout::DistanceOf(const Gap& gap) const { return i32(StartOf(gap.branch.target) - gap.End()); }

bool SCCodeLayout::Reaches(const Gap& gap) const {
  const MachineOp op = gap.branch.op;
  const i32 distance = DistanceOf(gap);
  // An address has no short form, and neither has a call where the hardware lacks the opcode.
  if (op == LabelAddrOf || (op == Call && encoder_.GetHwOpcode(Call) == kNoHwOpcode)) return false;
  if (op == SCbranchFork && distance < 0 && compiler_.IsOptionEnabled(Option::ForkBackJumpWorkaround)) return false;
  // The short forms hold a signed 16-bit count of words, -32768 to 32767.
  return distance == i16(distance);
}

// Branches only ever shrink, so the layout settles.
bool SCCodeLayout::ShortenBranches() {
  bool changed = false;
  for (Gap& gap : gaps_) {
    if (gap.kind != GapKind::Branch || gap.size == 1 || !Reaches(gap)) continue;
    // The shifts are still those of the last PlaceGaps, so Finish must place the gaps again after
    // a pass that changed a size.
    gap.size = 1;
    changed = true;
  }
  return changed;
}

// Padding that grew as branches shrank can take a short branch out of reach again. Growing only, this settles too.
bool SCCodeLayout::WidenBranches() {
  bool changed = false;
  for (Gap& gap : gaps_) {
    if (gap.kind != GapKind::Branch || gap.size > 1 || Reaches(gap)) continue;
    gap.size = LongFormWords(gap.branch.op);
    changed = true;
  }
  return changed;
}

std::span<u32> SCCodeLayout::Finish() {
  // Shrinks until nothing changes, then only widens, as doing both in turn might never end. Each
  // loop stops at a pass that changed no size, so the shifts match the sizes when the words are
  // written.
  do PlaceGaps();
  while (ShortenBranches());
  while (WidenBranches()) PlaceGaps();

  program_.reserve(AddressOf(Here()));
  encoder_.SetCode(&program_);
  u32 copied = 0;
  for (const Gap& gap : gaps_) {
    program_.append({stream_.begin() + copied, stream_.begin() + gap.word});
    copied = gap.word;
    if (gap.kind == GapKind::Branch) {
      gap.size == 1 ? EmitShortBranch(gap) : EmitLongBranch(gap);
    } else {
      for (u32 i = 0; i < gap.size; ++i) encoder_.EncodeSopp(encoder_.GetHwOpcode(SNop), 0);
    }
    // A gap that wrote more or fewer words than its size would put every address behind it off.
    assert(program_.size() == gap.End());
  }
  program_.append({stream_.begin() + copied, stream_.end()});
  return program_;
}

void SCCodeLayout::EmitShortBranch(const Gap& gap) {
  const u32 op = encoder_.GetHwOpcode(gap.branch.op);
  if (gap.branch.op == SCbranchFork) {
    encoder_.EncodeSopk(op, gap.branch.forkMask, DistanceOf(gap));
  } else if (gap.branch.op == Call) {
    encoder_.EncodeSopk(op, *gap.branch.pair, DistanceOf(gap));
  } else {
    encoder_.EncodeSopp(op, DistanceOf(gap));
  }
}

void SCCodeLayout::EmitLongBranch(const Gap& gap) {
  const SCBranch& branch = gap.branch;
  if (!branch.pair) compiler_.Fail(SCError::NoEncoding, "a branch is out of range and has no registers for an address");
  const u32 pair = *branch.pair;
  const auto hw = [&](MachineOp op) { return encoder_.GetHwOpcode(op); };

  if (gap.size == kPrefixWords + kJumpWords) {
    if (branch.op == SCbranchFork) {
      // Computing the address overwrites the pair. If the mask lives there, the fork at the end
      // reads this copy in VCC instead.
      encoder_.EncodeSop1(hw(SMovB64), src_code::kVcc, branch.forkMask);
    } else {
      // The inverse condition skips the rest of the form, 6 of its 7 words: the s_nop and the five
      // of the jump.
      encoder_.EncodeSopp(hw(InverseBranch(branch.op)), gap.size - 1);
    }
    encoder_.EncodeSopp(hw(SNop), 0);
  }
  EmitAddressOf(branch.target, pair);
  if (branch.op == Call) {
    encoder_.EncodeSop1(hw(SSwappcB64), pair, pair);
  } else if (branch.op == SCbranchFork) {
    encoder_.EncodeSop2(hw(SCbranchGFork), 0, branch.forkMask == pair ? src_code::kVcc : branch.forkMask, pair);
  } else if (branch.op != LabelAddrOf) {
    encoder_.EncodeSop1(hw(SSetpcB64), 0, pair);
  }
}

void SCCodeLayout::EmitAddressOf(const SCMachineBlock* block, u32 pair) {
  encoder_.EncodeSop1(encoder_.GetHwOpcode(SGetpcB64), pair, 0);
  // s_getpc gives the address of the instruction after it, which is the program's size right here,
  // before the add is encoded. For a target 20 words back, `bytes` is -80 and 80 is subtracted.
  const i32 bytes = 4 * i32(StartOf(block) - program_.size());
  encoder_.EncodeSop2(encoder_.GetHwOpcode(bytes < 0 ? SSubU32 : SAddU32), pair, pair,
                      encoder_.SetLiteral(std::abs(bytes)));
  // Takes the carry or borrow that the low half left in SCC, so nothing that writes SCC may come
  // between them.
  encoder_.EncodeSop2(encoder_.GetHwOpcode(bytes < 0 ? SSubbU32 : SAddcU32), pair + 1, pair + 1, src_code::kZero);
}

}  // namespace qor::sc
