// Instruction groups: deciding where a clause must end before a group, emitting the group's members into the slots,
// and flushing the group into the ALU stream with its literals.
#include <algorithm>
#include <set>
#include <utility>

#include "common/one_of.h"

#include "compiler/cfg/block.h"
#include "compiler/cfg/shader_unit.h"
#include "compiler/core/compiler.h"
#include "compiler/ir/inst.h"
#include "compiler/target/classic/classic_target.h"
#include "compiler/target/grouped/emission/code_generator.h"

namespace qor::sc {
namespace {

// Declarations, and the constant-window reads that the scheduler placed in groups, take no slot.
bool IsEmitted(const SCInst& inst) {
  if (inst.Is(IrOp::SecondaryResult) && IsOneOf(inst.DstType(), RegType::Kc, RegType::KcAl, RegType::Ck)) return false;
  return inst.IsLive() && !inst.IsMarker() && !inst.IsDeclarationLike() && !inst.IsPhi();
}

// The members of the group that starts at `first`.
std::vector<SCInst*> GroupAt(SCInst* first) {
  // Follows JoinNext until the first instruction without it. Members that take no slot are
  // included, so the caller can step past the whole group. The result is empty only if `first` is
  // null or a marker, which EmitInstList rules out before it uses back().
  std::vector<SCInst*> members;
  for (SCInst* inst = first; inst; inst = inst->Next()) {
    if (inst->IsMarker()) break;
    members.push_back(inst);
    if (!inst->Has(InstFlag::JoinNext)) break;
  }
  return members;
}

// A move whose value already is in its destination's register: its group has nothing to do.
bool IsMoveToSameRegister(const SCInst& inst) {
  if (!inst.Is(IrOp::Mov) || !inst.IsPlainMove() || !inst.IsFlaggedTypeDst()) return false;
  const SCInst* const def = inst.GetSrcDef(1);
  if (!def || !def->IsFlaggedTypeDst() || SCShaderUnit::MapDestRegister(def) != SCShaderUnit::MapDestRegister(&inst)) {
    return false;
  }
  // Every written channel must read itself: a move of r3.xy from r3.xy does nothing, but one from
  // r3.yx swaps channels and has to stay.
  for (u32 c : inst.WrittenChannels()) {
    if (inst.GetSwizzle(1)[c] != c) return false;
  }
  return true;
}

}  // namespace

// The order of the tests matters, as an instruction is classed by the first trait that matches.
// Declarations answer the current kind so that they never force a clause to end.
ClauseKind ClauseKindOf(const SCCompiler& compiler, ClauseKind current, const SCInst& inst) {
  const bool earlierFetchCodes = compiler.Generation() <= 4;
  if (inst.Has(OpTrait::TexResource)) return ClauseKind::Fetch;
  if (inst.Has(OpTrait::BufResource) || inst.Is(IrOp::LoadConstant)) {
    return earlierFetchCodes ? ClauseKind::VertexFetch : ClauseKind::Fetch;
  }
  if (inst.Has(OpTrait::AluClass)) return ClauseKind::AluWithWindows;
  if (inst.IsDeclarationLike()) return current;
  return ClauseKind::None;
}

// The channel arrays can keep old values, because a slot without a register matches no source.
void SCCodeGeneratorClassic::ForgetSlotRegisters() {
  prevSlotReg_.fill(kNoRegister);
  curSlotReg_.fill(kNoRegister);
}

// Literals and constant reads are not reset here; CloseGroup does that once it has written them
// out.
void SCCodeGeneratorClassic::ClearGroup() {
  slotWords_.fill(0);
  slotMask_ = 0;
  fifthSlotShared_ = false;
}

// Keeps each register channel in one slot at most, the latest, so that a reader in the next group
// finds a single match.
void SCCodeGeneratorClassic::SetGroupSlotDest(u32 slot, i32 reg, i32 channel) {
  for (u32 s = 0; s < grouped::kGroupSlots; ++s) {
    if (curSlotReg_[s] == reg && curSlotChan_[s] == channel) curSlotReg_[s] = curSlotChan_[s] = kNoRegister;
  }
  curSlotReg_[slot] = reg;
  curSlotChan_[slot] = channel;
}

// The ALU words and literal words that the group will take: its slots, and one word for each two literals.
static u32 EstimateGroupWords(const std::vector<SCInst*>& members) {
  // Every defined channel of a literal is counted, even one that is not read or that has an inline
  // selector, so the literal part tends to come out high and a clause may end a little early.
  u32 slots = 0;
  std::set<u32> literals;
  for (const SCInst* inst : members) {
    if (!IsEmitted(*inst)) continue;
    slots += OpcodeClassOf(inst->Opcode()) == OpcodeClass::FourSlot ? 4 : std::max(1u, inst->WrittenChannels().Count());
    for (u32 k : inst->FixedSrcs()) {
      const SCInst* def = inst->GetSrcDef(k);
      if (!def || !def->IsLiteral()) continue;
      for (u32 c : def->Literal().defined) literals.insert(def->Literal().components[c].value);
    }
  }
  // Rounds up to pairs: three slots and three literals give 3 + 2 = 5 words.
  const u32 literalWords = (std::min<u32>(u32(literals.size()), grouped::kMaxGroupLiterals) + 1) / 2;
  return std::min(slots, grouped::kGroupSlots) + literalWords;
}

// Walks the block group by group, ending the clause first where needed. With `restart`, the first
// group that is really emitted opens a new clause.
void SCCodeGeneratorClassic::EmitInstList(SCBlock& block, bool restart) {
  if (!block.HasBodyInsts()) {
    ForgetSlotRegisters();
    return;
  }
  bool opensClause = restart;
  for (SCInst* first = block.BeginMarker()->Next(); first && !first->IsMarker();) {
    const std::vector<SCInst*> members = GroupAt(first);
    first = members.back()->Next();
    const bool anyEmitted = std::any_of(members.begin(), members.end(), [](SCInst* m) { return IsEmitted(*m); });
    if (!anyEmitted) continue;
    // Skipping emits no group, so the previous results stay readable for the next one. A move that
    // carries GroupStart is kept, because the clause break it asks for would be lost with it.
    if (members.size() == 1 && IsMoveToSameRegister(*members[0]) && !members[0]->Has(InstFlag::GroupStart)) {
      ++stats_.skippedGroupCount;
      continue;
    }

    // The exchange stands first so that the restart request is used up by this group even if
    // GroupStart is set too.
    bool clauseBreak = std::exchange(opensClause, false) || members[0]->Has(InstFlag::GroupStart);
    // lastAluWord_ is an index, so adding 1 gives the number of words already in the clause. The
    // whole group has to fit, literals included.
    if (!clauseBreak && clauseKind == ClauseKind::AluWithWindows &&
        (EstimateGroupWords(members) + u32(lastAluWord_ + 1) > grouped::kMaxAluClauseWords || clauseUsesKn_)) {
      clauseBreak = true;
    }
    for (const SCInst* inst : members) {
      if (clauseBreak || !IsEmitted(*inst)) continue;
      const ClauseKind kind = ClauseKindOf(compiler_, clauseKind, *inst);
      if (OpcodeClassOf(inst->Opcode()) == OpcodeClass::ControlFlow || kind != clauseKind) clauseBreak = true;
      // The first + 1 turns the last index into a count and the second adds this instruction.
      if (IsFetchClause(clauseKind) && u32(lastClauseInst_ + 1) + 1 > kFetchClauseLimit) clauseBreak = true;
    }
    if (clauseBreak) {
      // Previous results cannot be read across a clause end, so sources must go back to the
      // registers before this group is encoded.
      ForgetSlotRegisters();
      CloseClause();
    }

    ClearGroup();
    for (SCInst* inst : members) {
      if (IsEmitted(*inst)) EmitInst(*inst);
    }
    CloseGroup();
  }
  ForgetSlotRegisters();
}

// Appends the group to the ALU or fetch stream and makes its results the previous group's. Each
// emitted group must pass through here before the next ClearGroup.
void SCCodeGeneratorClassic::CloseGroup() {
  if (slotMask_ != 0 || fetchPending_) ++lastClauseInst_;
  if (slotMask_ != 0) {
    // These run before the loop below copies the slot words, since later changes to slotWords_
    // would not reach the stream.
    AssignConstantReads();
    RedirectLiteralConstantReads();
    AssignReadSwizzles();
    // The fifth slot's word of a channel-bound instruction holds its channel's slot, which a filler takes when empty.
    i32 sharedChannel = -1;
    if ((slotMask_ & (1u << kFifthSlot)) && fifthSlotShared_) {
      sharedChannel = i32(fields_.Get(slotWords_[kFifthSlot], WordField::AluDstChan));
      if (slotMask_ & (1u << sharedChannel)) sharedChannel = -1;
    }
    const bool fillEverySlot = compiler_.IsOptionEnabled(Option::FillNopWithTrunc0);
    u32 counted = 0;
    for (u32 slot = 0; slot < grouped::kGroupSlots; ++slot) {
      SCWord word = 0;
      if (slotMask_ & (1u << slot)) {
        word = slotWords_[slot];
        // Real words and the preset filler are counted for the histogram, Trunc fillers are not.
        // As slotMask_ is not zero here, the count is at least 1.
        ++counted;
      } else if (fillEverySlot) {
        fields_.Set(word, WordField::AluSrc0Select, u32(grouped::AluSelector::Zero));
        fields_.Set(word, WordField::AluSrc1Select, u32(grouped::AluSelector::Zero));
        fields_.Set(word, WordField::AluDstChan, slot == kFifthSlot ? 0 : slot);
        fields_.Set(word, WordField::AluOpcode, HwOpcodeOf(IrOp::Trunc));
        curSlotReg_[slot] = curSlotChan_[slot] = kNoRegister;
      } else if (i32(slot) == sharedChannel) {
        word = fields_.PresetAluWord(4);
        fields_.Set(word, WordField::AluDstChan, slot);
        fields_.Set(word, WordField::AluLast, 0);
        ++counted;
        curSlotReg_[slot] = curSlotChan_[slot] = kNoRegister;
      } else {
        curSlotReg_[slot] = curSlotChan_[slot] = kNoRegister;
        continue;
      }
      Alu().push_back(word);
      ++lastAluWord_;
      openClauseWordSet_.set(u32(lastAluWord_));
    }
    ++groupSizeHistogram[counted - 1];
    ++aluGroupCount;
    // Has to come before the literals are pushed, while the back of the stream is still an
    // instruction word.
    fields_.Set(Alu().back(), WordField::AluLast, 1);

    // Two literals share a 64-bit word, the even one in the low half; an odd count leaves the last
    // high half zero.
    for (u32 i = 0; i < literalCount_; i += 2) {
      const u32 low = literals_[i].value;
      const u32 high = i + 1 < literalCount_ ? literals_[i + 1].value : 0;
      for (u32 half = 0; half < 2 && i + half < literalCount_; ++half) {
        if (literals_[i + half].relocatable) {
          // A dword index into the stream. lastAluWord_ still names the word before this pair,
          // hence the + 2: with a base of 0 and a last word of 2, the pair fills word 3, dwords 6
          // and 7.
          literalRelocs.push_back((u32(aluWordBase) + u32(lastAluWord_)) * 2 + 2 + half);
        }
      }
      Alu().push_back(SCWord(high) << 32 | low);
      ++lastAluWord_;
    }
    clauseKind = ClauseKind::AluWithWindows;
  }
  if (fetchPending_) {
    Fetches().push_back(pendingFetchWord_);
    fetchPending_ = false;
  }
  // From here on, EncodeAluSource can replace register reads with this group's results.
  prevSlotReg_ = curSlotReg_;
  prevSlotChan_ = curSlotChan_;
  literalCount_ = 0;
  literals_ = {};
  constReadCount_ = 0;
}

}  // namespace qor::sc
