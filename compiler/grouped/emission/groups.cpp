// Instruction groups: deciding where a clause must end before a group, emitting the group's members into the slots,
// and flushing the group into the ALU stream with its literals.
#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <utility>

#include "common/one_of.h"

#include "compiler/core/compiler.h"
#include "compiler/grouped/allocation/cross_clause.h"
#include "compiler/grouped/allocation/group_size.h"
#include "compiler/grouped/emission/code_generator.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/ir/unit/usage_recording.h"

namespace qor::sc {
namespace {

// Inputs, literals, collectors of exports and blocks of constant data declare what the program has.
bool IsDeclaration(const SCInst& inst) {
  return inst.IsDeclarationLike() || (inst.Info().layout.Has(OpLayout::Decl) && !inst.IsPhi());
}

// Declarations, and the constant-window reads that the scheduler placed in groups, take no slot.
bool IsEmitted(const SCInst& inst) {
  if (inst.Is(IrOp::SecondaryResult) && IsOneOf(inst.DstType(), RegType::Kc, RegType::KcAl, RegType::Ck)) return false;
  return inst.IsLive() && !inst.IsMarker() && !IsDeclaration(inst) && !inst.IsPhi();
}

// A declaration that selection looks at, though it makes no word of the group.
bool IsSelectedDeclaration(const SCInst& inst) { return inst.IsLive() && IsDeclaration(inst); }

// The members of the group that starts at `first`.
std::vector<SCInst*> GroupAt(SCInst* first) {
  std::vector<SCInst*> members;
  for (SCInst* inst = first; inst; inst = inst->Next()) {
    if (inst->IsMarker()) break;
    members.push_back(inst);
    if (!inst->Has(InstFlag::JoinNext)) break;
  }
  return members;
}

// The values that the program's literal registers declare go to the result for the client to supply; a "K"
// register's values the groups carry themselves, unless one of them names a value of the client's.
bool RecordsItsLiterals(const SCInst& inst) {
  if (!inst.IsLiteral()) return false;
  if (inst.DstType() != RegType::Literal) return true;
  const auto& components = inst.Literal().components;
  return std::any_of(components.begin(), components.end(),
                     [](const LiteralComponent& c) { return c.kind == LiteralKind::Reference; });
}

}  // namespace

ClauseKind BufferFetchClauseKind(const SCCompiler& compiler) {
  return compiler.Generation() <= 4 ? ClauseKind::VertexFetch : ClauseKind::Fetch;
}

ClauseKind ClauseKindOf(const SCCompiler& compiler, ClauseKind current, const SCInst& inst) {
  // Texture fetches and the reads of views share a clause.
  if (inst.Has(OpTrait::TexResource) || inst.Info().visit == OpVisit::UavLoad) return ClauseKind::Fetch;
  // Under the option, reads of constants go through the clause of the texture fetches.
  if ((inst.Is(IrOp::LoadIndexedConstant) || ReadsAsConstantLoad(inst)) &&
      compiler.IsOptionEnabled(Option::ConstbufFetchThruTc)) {
    return ClauseKind::Fetch;
  }
  // A scratch or memory read by a fetch word goes where the constant fetches go; read by a control word, it is in no
  // clause.
  if (inst.Has(OpTrait::BufResource) || ReadsAsConstantLoad(inst) || ReadsMemoryByFetchWord(inst)) {
    return BufferFetchClauseKind(compiler);
  }
  // A data-share access to the "LDS" memory has a clause kind of its own.
  if (inst.Is(IrOp::ShareRead, IrOp::ShareWrite)) {
    return ShareMemoryTypeOf(inst) == RegType::Lds ? ClauseKind::ShareFetch : ClauseKind::VertexFetch;
  }
  if (inst.Has(OpTrait::AluClass)) return ClauseKind::AluWithWindows;
  if (inst.IsDeclarationLike()) return current;
  return ClauseKind::None;
}

void SCCodeGeneratorClassic::ForgetSlotRegisters() {
  prevSlotReg_.fill(kNoRegister);
  curSlotReg_.fill(kNoRegister);
}

void SCCodeGeneratorClassic::ClearGroup() {
  slotWords_.fill(0);
  slotMask_ = 0;
  fifthSlotShared_ = false;
}

void SCCodeGeneratorClassic::SetGroupSlotDest(u32 slot, i32 reg, i32 channel) {
  for (u32 s = 0; s < grouped::kGroupSlots; ++s) {
    if (curSlotReg_[s] == reg && curSlotChan_[s] == channel) curSlotReg_[s] = curSlotChan_[s] = kNoRegister;
  }
  curSlotReg_[slot] = reg;
  curSlotChan_[slot] = channel;
}

void SCCodeGeneratorClassic::EmitInstList(SCBlock& block, bool restart) {
  if (compiler_.IsOptionEnabled(Option::RegisterSpilling)) RepairCrossClauseGroups(block);
  if (compiler_.IsOptionEnabled(Option::ForceCallFs)) EmitLeadWord();
  if (!block.HasBodyInsts()) {
    ForgetSlotRegisters();
    return;
  }
  std::optional<u32> pushWord;  // The word that pushed the predicate for the open run of predicated clauses.
  bool opensClause = restart;
  for (SCInst* first = block.BeginMarker()->Next(); first && !first->IsMarker();) {
    const std::vector<SCInst*> members = GroupAt(first);
    first = members.back()->Next();
    const bool anyEmitted = std::any_of(members.begin(), members.end(), [](SCInst* m) { return IsEmitted(*m); });
    const bool anyDeclaration =
        std::any_of(members.begin(), members.end(), [](SCInst* m) { return IsSelectedDeclaration(*m); });
    if (!anyEmitted && !anyDeclaration) continue;
    // A move to its own register does nothing, unless it opens a clause or allocation made it to stay a copy.
    if (members.size() == 1 && SCTargetClassic::IsRedundantMove(*members[0]) &&
        !members[0]->flags.HasAny(InstFlag::GroupStart | InstFlag::ForwardedProducer)) {
      ++stats_.skippedGroupCount;
      continue;
    }

    if (std::exchange(opensClause, false) || GroupBreaksClause(members)) {
      ForgetSlotRegisters();
      CloseClause();
      UpdatePredicatedRun(members, block, pushWord);
    }
    EmitPredicateRestoreGroup(members);

    ClearGroup();
    const auto slotRegisters = curSlotReg_;
    const auto slotChannels = curSlotChan_;
    EmitMembers(members);
    if (const char* const refusal = TryCloseGroup()) {
      curSlotReg_ = slotRegisters;
      curSlotChan_ = slotChannels;
      if (!EmitSplitGroup(members)) compiler_.Fail(SCError::Internal, refusal);
    }
  }
  if (pushWord) {
    CloseClause();
    EmitPopWord();
  }
  ForgetSlotRegisters();
}

void SCCodeGeneratorClassic::EmitMembers(const std::vector<SCInst*>& members, bool withDeclarations) {
  for (SCInst* inst : members) {
    if (IsSelectedDeclaration(*inst)) {
      if (withDeclarations) EmitDeclaration(*inst);
    } else if (IsEmitted(*inst)) {
      EmitInst(*inst);
    }
  }
}

// The scheduler counts on the results of the group before for some reads of a group. Where allocation has put a
// copy between the two, or the clause ended sooner than the scheduler reckoned, those reads take read cycles of
// their own, which may not be left: then one member goes into a group of its own after the others. It reads nothing
// that they write, so it reads what it would have read among them. The group's declarations were recorded when it
// was first tried.
bool SCCodeGeneratorClassic::EmitSplitGroup(const std::vector<SCInst*>& members) {
  // The member's word and its literals, after the group's words.
  constexpr u32 kMemberWords = 1 + grouped::kMaxGroupLiterals / 2;
  if (GetGroupSlotCount(members.front(), false) + kMemberWords + u32(lastAluWord_ + 1) > grouped::kMaxAluClauseWords) {
    return false;
  }
  const auto slotRegisters = curSlotReg_;
  const auto slotChannels = curSlotChan_;
  for (size_t i = members.size(); i-- > 0;) {
    if (!MayFollowItsGroup(*members[i], members)) continue;
    std::vector<SCInst*> others = members;
    others.erase(others.begin() + std::ptrdiff_t(i));
    ClearGroup();
    EmitMembers(others, false);
    if (TryCloseGroup()) {
      curSlotReg_ = slotRegisters;
      curSlotChan_ = slotChannels;
      continue;
    }
    ClearGroup();
    EmitInst(*members[i]);
    CloseGroup();
    return true;
  }
  return false;
}

// A plain ALU operation of ordinary registers that reads no result of its group and no clause temporary, in a group
// that leaves none.
bool SCCodeGeneratorClassic::MayFollowItsGroup(const SCInst& inst, const std::vector<SCInst*>& members) {
  const OpcodeClass kind = OpcodeClassOf(inst.Opcode());
  if (!IsEmitted(inst) || !IsOneOf(kind, OpcodeClass::Alu, OpcodeClass::Transcendental) || inst.Has(OpTrait::Lds) ||
      inst.Has(OpTrait::Kill) || UpdatesPredicate(inst.Opcode()) || UpdatesExecMask(inst.Opcode()) ||
      !inst.IsFlaggedTypeDst() || inst.DstType() == RegType::Rt) {
    return false;
  }
  for (const u32 k : inst.Srcs()) {
    const SCInst* const def = inst.GetSrcDef(k);
    const bool ofGroup = std::find(members.begin(), members.end(), def) != members.end();
    if (def && (ofGroup || !(def->DstType() == RegType::Temp || def->IsLiteral()))) return false;
  }
  // Nor may the others change the predicate or the lanes that it runs under.
  return std::none_of(members.begin(), members.end(), [&](const SCInst* other) {
    if (other == &inst || !IsEmitted(*other)) return false;
    return other->DstType() == RegType::Rt || other->Has(OpTrait::Kill) || UpdatesPredicate(other->Opcode()) ||
           UpdatesExecMask(other->Opcode()) || ReadsWhatWrites(inst, *other);
  });
}

// Whether a source of `reader` names a register channel that `writer` writes.
bool SCCodeGeneratorClassic::ReadsWhatWrites(const SCInst& reader, const SCInst& writer) {
  if (!writer.IsFlaggedTypeDst()) return true;
  const i32 written = AluRegisterOf(writer);
  for (const u32 k : reader.Srcs()) {
    const SCInst* const def = reader.GetSrcDef(k);
    if (!def) continue;
    for (u32 channel : reader.GetSwizzle(k).ChannelsRead()) {
      const SCInst* const source = FollowCopies(def, channel);
      if (source->IsFlaggedTypeDst() && AluRegisterOf(*source) == written && writer.WrittenChannels().Has(channel)) {
        return true;
      }
    }
  }
  return false;
}

void SCCodeGeneratorClassic::EmitDeclaration(SCInst& inst) {
  // The registers that allocation gave the pixel inputs of the hardware's own values (position, face, sample
  // index, fog, AP, primitive coordinate and type) go to the stage's words, which tell the hardware where to write.
  if (inst.Has(OpTrait::InputDeclaration)) compiler_.ClassicTarget().RecordExportSemantics(inst);
  if (RecordsItsLiterals(inst)) {
    RecordInstLiterals(compiler_.Result().usage, inst);
    ++stats_.recordedLiteralDeclarations;
    RecordConstantUse(compiler_.Result().usage, inst);
  }
  if (!inst.Is(IrOp::ConstantData)) return;
  if (!stageResult_) compiler_.Fail(SCError::Internal, "constant data selected with no result to keep it");
  const auto [values, count] = inst.ConstantData();
  std::vector<u32> block{count};
  block.insert(block.end(), values, values + count);
  StoreEmbeddedData(*stageResult_, block);
}

// Every group that reads a previous group's result across a clause boundary reads copies of its own instead.
void SCCodeGeneratorClassic::RepairCrossClauseGroups(SCBlock& block) {
  std::vector<SCInst*> firsts;
  for (SCInst* first = block.BeginMarker()->Next(); first && !first->IsMarker();) {
    const std::vector<SCInst*> members = GroupAt(first);
    first = members.back()->Next();
    if (std::any_of(members.begin(), members.end(),
                    [](SCInst* m) { return m->IsLive() && m->Has(InstFlag::ReadsAcrossClause); })) {
      firsts.push_back(members.front());
    }
  }
  for (SCInst* const first : firsts) RepairCrossClauseReads(first);
}

// The leading control-flow word that the option asks for at the program's start.
void SCCodeGeneratorClassic::EmitLeadWord() {
  if (leadWordEmitted_) return;
  compiler_.Fail(SCError::Unsupported, "the leading control-flow word, whose stack size these targets do not give");
}

// Whether the group must open a clause of its own: it says so, it does not fit the open clause's words, or one of its
// members needs a clause of another kind or finds the fetch clause full.
bool SCCodeGeneratorClassic::GroupBreaksClause(const std::vector<SCInst*>& members) {
  // The scheduler marks the member that it placed first, which need not lead the group's instructions.
  if (members.front()->Has(InstFlag::GroupStart) || std::any_of(members.begin(), members.end(), [](SCInst* m) {
        return m->IsLive() && m->Has(InstFlag::GroupStart);
      })) {
    return true;
  }
  if (clauseKind == ClauseKind::AluWithWindows &&
      (GetGroupSlotCount(members.front(), false) + u32(lastAluWord_ + 1) > grouped::kMaxAluClauseWords ||
       clauseUsesKn_)) {
    MarkClauseStart(members);
    return true;
  }
  for (const SCInst* inst : members) {
    if (!IsEmitted(*inst)) continue;
    const ClauseKind kind = ClauseKindOf(compiler_, clauseKind, *inst);
    if (OpcodeClassOf(inst->Opcode()) == OpcodeClass::ControlFlow || kind != clauseKind) return true;
    // A fetch and the words that set its gradients go into one clause.
    const u32 fetchWords = NeedGradients(*inst) + ExtraFetchSlots(*inst) + 1;
    if (IsFetchClause(clauseKind) && u32(lastClauseInst_ + 1) + fetchWords > kFetchClauseLimit) return true;
  }
  return false;
}

// The first live member opens the clause; the others lose the mark.
void SCCodeGeneratorClassic::MarkClauseStart(const std::vector<SCInst*>& members) {
  bool marked = false;
  for (SCInst* const inst : members) {
    if (!inst->IsLive()) continue;
    inst->Set(InstFlag::GroupStart, !marked);
    marked = true;
  }
}

// Fetch words that take a second slot of the fetch clause.
u32 SCCodeGeneratorClassic::ExtraFetchSlots(const SCInst& inst) {
  static constexpr std::pair<u16, u16> kTwoWordFetches[] = {
      {286, 294}, {322, 322}, {324, 324}, {335, 343}, {345, 345}, {347, 347}, {578, 581},
      {584, 585}, {754, 754}, {756, 756}, {758, 758}, {760, 760}, {762, 762}, {764, 764},
  };
  const u32 op = ToUnderlying(inst.Opcode());
  u32 extra = (op >= 310 && op <= 319) || op == 321 ? 1 : 0;
  for (const auto& [low, high] : kTwoWordFetches) {
    if (op >= low && op <= high) ++extra;
  }
  return extra;
}

// Under predication, the clauses of instructions that only the predicated lanes may run are opened by a clause that
// pushes the predicate; the first clause after them that needs no predicate pops it.
void SCCodeGeneratorClassic::UpdatePredicatedRun(const std::vector<SCInst*>& members, const SCBlock& block,
                                                 std::optional<u32>& pushWord) {
  if (PredicationTop() == SCPredication::None) return;
  const bool predicated = std::any_of(members.begin(), members.end(), [](SCInst* m) { return MustRunPredicated(*m); });
  if (!predicated) {
    if (pushWord) EmitPopWord();
    pushWord.reset();
    return;
  }
  if (pushWord) return;
  ClearGroup();
  pushWord = EmitPredicatePushClause(PredicationTop(), block.nestingLevel > 0);
}

bool SCCodeGeneratorClassic::MustRunPredicated(const SCInst& inst) {
  return inst.IsLive() && (inst.Has(OpTrait::MemAccess) || inst.Has(OpTrait::Export) || inst.Is(IrOp::UavStore) ||
                           OpcodeClassOf(inst.Opcode()) == OpcodeClass::ControlFlow);
}

// A group whose ALU members are predicated starts from the predicate that the predicate-mode register holds.
void SCCodeGeneratorClassic::EmitPredicateRestoreGroup(const std::vector<SCInst*>& members) {
  const bool restores = std::any_of(members.begin(), members.end(), [](SCInst* m) {
    return m->IsLive() && m->Has(OpTrait::AluClass) && !m->Has(InstFlag::OwnCondition) && m->predication != 0 &&
           OpcodeClassOf(m->Opcode()) != OpcodeClass::ControlFlow;
  });
  if (!restores) return;
  // A merge into the clause before drops the open clause's first word: only a restore that leads the clause is it.
  if (lastAluWord_ < 0) dropLeadingFiller_ = true;
  ClearGroup();
  EmitInst(*GetPredicateRestoreInst());
  CloseGroup();
  ++aluGroupCount;
}

void SCCodeGeneratorClassic::CloseGroup() {
  if (const char* const refusal = TryCloseGroup()) compiler_.Fail(SCError::Internal, refusal);
}

const char* SCCodeGeneratorClassic::TryCloseGroup() {
  if (slotMask_ != 0) {
    AssignConstantReads();
    RedirectLiteralConstantReads();
    if (const char* const refusal = AssignReadSwizzles()) {
      literalCount_ = 0;
      literals_ = {};
      constReadCount_ = 0;
      ClearGroup();
      return refusal;
    }
  }
  if (slotMask_ != 0 || fetchPending_) ++lastClauseInst_;
  if (slotMask_ != 0) {
    AppendGroupWords(CollectGroupWords());
    AppendGroupLiterals();
    clauseKind = ClauseKind::AluWithWindows;
  }
  if (fetchPending_) {
    Fetches().push_back(pendingFetchWord_);
    fetchPending_ = false;
  }
  prevSlotReg_ = curSlotReg_;
  prevSlotChan_ = curSlotChan_;
  literalCount_ = 0;
  literals_ = {};
  constReadCount_ = 0;
  // The group is written: closing it again writes nothing.
  ClearGroup();
  return nullptr;
}

// The fifth slot's word of a channel-bound instruction holds its channel's slot, which a filler takes when empty.
i32 SCCodeGeneratorClassic::SharedChannelToFill() const {
  if (!(slotMask_ & (1u << kFifthSlot)) || !fifthSlotShared_) return -1;
  const i32 channel = i32(fields_.Get(slotWords_[kFifthSlot], WordField::AluDstChan));
  return slotMask_ & (1u << channel) ? -1 : channel;
}

SCCodeGeneratorClassic::GroupWords SCCodeGeneratorClassic::CollectGroupWords() {
  const i32 sharedChannel = SharedChannelToFill();
  const bool fillEverySlot = compiler_.IsOptionEnabled(Option::FillNopWithTrunc0);
  GroupWords group;
  for (u32 slot = 0; slot < grouped::kGroupSlots; ++slot) {
    SCWord word = 0;
    if (slotMask_ & (1u << slot)) {
      word = slotWords_[slot];
      ++group.occupied;
    } else if (fillEverySlot) {
      fields_.Set(word, WordField::AluSrc0Select, u32(grouped::AluSelector::Zero));
      fields_.Set(word, WordField::AluSrc1Select, u32(grouped::AluSelector::Zero));
      fields_.Set(word, WordField::AluDstChan, slot == kFifthSlot ? 0 : slot);
      fields_.Set(word, WordField::AluOpcode, HwOpcodeOf(IrOp::Trunc));
      curSlotReg_[slot] = curSlotChan_[slot] = kNoRegister;
    } else if (i32(slot) == sharedChannel) {
      word = fields_.PresetAluWord(slot);
      ++group.occupied;
      curSlotReg_[slot] = curSlotChan_[slot] = kNoRegister;
    } else {
      curSlotReg_[slot] = curSlotChan_[slot] = kNoRegister;
      continue;
    }
    group.words[group.count++] = word;
  }
  return group;
}

void SCCodeGeneratorClassic::AppendGroupWords(const GroupWords& group) {
  // The clause's control word counts at most 128 words, and a group's reads of the group before it keep the two
  // in one clause: clause formation must have left the group room.
  const u32 literalWords = (literalCount_ + 1) / 2;
  if (u32(lastAluWord_ + 1) + group.count + literalWords > grouped::kMaxAluClauseWords) {
    compiler_.Fail(SCError::Internal, "an ALU group past the words that its clause can hold");
  }
  for (u32 w = 0; w < group.count; ++w) {
    Alu().push_back(group.words[w]);
    ++lastAluWord_;
    openClauseWordSet_.set(u32(lastAluWord_));
  }
  ++groupSizeHistogram[group.occupied - 1];
  ++aluGroupCount;
  fields_.Set(Alu().back(), WordField::AluLast, 1);
}

// Two literals to a word, low half first; a relocatable one is recorded by its half-word's place in the image.
void SCCodeGeneratorClassic::AppendGroupLiterals() {
  for (u32 i = 0; i < literalCount_; i += 2) {
    const u32 low = literals_[i].value;
    const u32 high = i + 1 < literalCount_ ? literals_[i + 1].value : 0;
    for (u32 half = 0; half < 2 && i + half < literalCount_; ++half) {
      if (literals_[i + half].relocatable) {
        literalRelocs.push_back((u32(aluWordBase) + u32(lastAluWord_)) * 2 + 2 + half);
      }
    }
    Alu().push_back(SCWord(high) << 32 | low);
    ++lastAluWord_;
  }
}

}  // namespace qor::sc
