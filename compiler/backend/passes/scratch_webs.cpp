// Promotion of scratch webs to registers. A web is one constant byte range of a scratch segment, at most a dword, and
// the memory states in which that range holds a value the web knows: the state after a store of exactly the range, and
// that of a token phi for the range. The value of the range in each state becomes a register: a store's data (its low
// bits, of a byte or a short), or a register phi. A phi's edge that carries a state the web does not know takes a load
// of the range at the end of its predecessor; that state is what memory holds there, whoever wrote it, and in a loop
// header it is one load ahead of the loop. A back edge must carry a state of the web. Every load of bytes of the range
// that reads a state of the web then reads the register instead.
//
// When nothing but the web reads its states, its stores and phis go too. Otherwise (a reader of other or unknown bytes,
// a merge of states, a call) the stores stay in memory, and only in a segment small enough that keeping both is cheap.
// A web that a loop carries round, whose states from inside the loop only readers after it need in memory, needs one
// store there: of the state that leaves the loop, at the start of the loop's exit, in place of those in the loop.
//
// A load in a loop of a state from before the loop reads the same bytes on every iteration: it is made once, at the end
// of the way into the outermost loop that does not change that state.
#include "compiler/backend/passes/memory_tokens.h"

#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/cfg.h"
#include "compiler/machine/cfg/region.h"
#include "compiler/machine/ir/builder.h"
#include "compiler/machine/ir/source_positions.h"
#include "compiler/machine/result/result_builder.h"

namespace qor::sc {
namespace {

using enum MachineOp;
using Kind = OperandKind;

// A segment whose stores stay in memory is promoted only when it is smaller than this.
constexpr u32 kMaxPartialWebSegmentDwords = 256;

enum class WebClass : u8 {
  None,     // Left alone.
  Partial,  // Other readers need the memory: the stores stay.
  Carried,  // Carried round a loop, and needed in memory only after it: one store at the loop's exit.
  Exact,    // Only the web reads its states: its stores and phis go.
};

struct TokenRead {
  SCMachineInst* inst;
  u32 index;
};

struct PhiEdge {
  SCMachineInst* phi;
  u32 index;
};

// A plain load or store of a byte, a short or a dword: no format conversion, no half of a register.
SCMachineInstBuffer* AsScratchAccess(SCMachineInst* inst) {
  auto* const access = inst ? inst->As<SCMachineInstBuffer>() : nullptr;
  if (!access || !access->scratchAccess || access->tfe) return nullptr;
  const bool plain = inst->Is(BufferLoadUbyte, BufferLoadSbyte, BufferLoadUshort, BufferLoadSshort, BufferLoadDword,
                              BufferStoreByte, BufferStoreShort, BufferStoreDword);
  return plain ? access : nullptr;
}

MachineOp LoadOpcodeFor(u32 size) {
  return size == 1 ? BufferLoadUbyte : size == 2 ? BufferLoadUshort : BufferLoadDword;
}

MachineOp StoreOpcodeFor(u32 size) {
  return size == 1 ? BufferStoreByte : size == 2 ? BufferStoreShort : BufferStoreDword;
}

class ScratchWeb {
 public:
  // The web of the state that a store of the range or a phi for it defines, or that a load of it reads.
  ScratchWeb(SCCompiler& compiler, std::span<SCMachineBlock* const> blocks, const SCFunctionRegion& function,
             const SCMachineInst& access, SCMachineOperand& seed, SCScratchRange range)
      : compiler_(compiler),
        arena_(compiler.PassArena()),
        blocks_(blocks),
        function_(function),
        seedAccess_(access),
        seed_(seed),
        range_(range),
        token_(SCMemToken::Of(seed)),
        states_(arena_),
        stores_(arena_),
        phis_(arena_),
        loads_(arena_),
        ends_(arena_),
        needsMemory_(arena_),
        fromMemory_(arena_),
        values_(arena_) {}

  WebClass Classify();
  WebClass ClassifyRange();
  void Rewrite(WebClass webClass);

  std::span<SCMachineInst* const> Stores() const { return stores_; }
  std::span<SCMachineInst* const> Phis() const { return phis_; }

 private:
  bool AddState(SCMachineOperand* state);
  bool TakeDefiner(SCMachineOperand* state);
  bool TakeReaders(SCMachineOperand* state);
  void CollectReads(const SCMachineOperand* state, SCArenaVector<TokenRead>& reads) const;
  bool IsRangePhi(const SCMachineInst* phi) const;
  bool IsWebStore(const SCMachineInst* inst) const;
  SCMachineOperand* ValueOf(const SCMachineOperand* state) const;
  SCMachineInst* LoadAtEndOf(SCMachineBlock* block, SCMachineOperand* state);
  SCMachineInst* ReplaceLoad(SCMachineInstBuffer& load);
  SCMachineInst* StoredValue(SCMachineInst& store);
  SCMachineOperand* InitialToken() const;
  const SCMemAccessNode* FindInitNode() const;
  const SCMemAccessNode& InitNode() const;
  bool FindCarryingLoop();
  bool HoldsHeaderPhiOfSeedLoop() const;
  bool HoldsHeaderPhiOfAccessLoop() const;
  void StoreAfterLoop();
  void RemoveAccesses();

  SCCompiler& compiler_;
  SCArena& arena_;
  std::span<SCMachineBlock* const> blocks_;
  const SCFunctionRegion& function_;
  const SCMachineInst& seedAccess_;
  SCMachineOperand& seed_;
  SCScratchRange range_;
  SCMemToken token_;
  SCArenaVector<SCMachineOperand*> states_;  // The web's memory states, each defined by a store or a phi of the web.
  SCArenaVector<SCMachineInst*> stores_;
  SCArenaVector<SCMachineInst*> phis_;
  SCArenaVector<SCMachineInstBuffer*> loads_;
  SCArenaVector<TokenRead> ends_;            // The end of the shader, which reads no scratch byte.
  SCArenaVector<TokenRead> needsMemory_;     // Readers of the web's states that are not of the web.
  SCArenaVector<PhiEdge> fromMemory_;        // Incoming states of the web's phis that are no state of the web.
  SCArenaVector<SCMachineOperand*> values_;  // The register of the range in states_[i].
  SCMachineInstBuffer* access_ = nullptr;    // An access of the web, whose range check new ones take.
  bool partial_ = false;
  SCLoopRegion* loop_ = nullptr;           // Of a carried web.
  SCMachineOperand* loopEntry_ = nullptr;  // The state that enters it.
  SCMachineOperand* leaving_ = nullptr;    // The state that the readers after it read.
};

bool ScratchWeb::IsWebStore(const SCMachineInst* inst) const {
  auto* const access = AsScratchAccess(const_cast<SCMachineInst*>(inst));
  if (!access || !access->IsStore() || !token_.Matches(access->GetDst())) return false;
  const std::optional<SCScratchRange> range = ConstantScratchRange(*access);
  return range && *range == range_;
}

// A token phi that stands for the range alone: the phis of the whole token stand for every byte, and the states that
// their edges hand over are not always those of the last writers of this range.
bool ScratchWeb::IsRangePhi(const SCMachineInst* phi) const {
  if (!phi->IsPhi() || !token_.Matches(phi->GetDst())) return false;
  const SCMemAccessNode* const node = FindNode(phi, token_);
  return node && node->IsResolved() && node->HasRange(range_.offset, range_.size) &&
         phi->GetNumSrcSlots() == phi->Block()->preds.size();
}

// A load at the end of a loop's footer would run on every iteration, as the loads it replaces do.
bool IsBackEdge(const SCMachineBlock* block, u32 pred) {
  const SCLoopRegion* const loop = block->IsLoopHeader() ? block->InnermostLoop() : nullptr;
  return loop && loop->Contains(block->preds[pred]);
}

bool ScratchWeb::AddState(SCMachineOperand* state) {
  if (states_.IndexOf(state) >= 0) return true;
  states_.push_back(state);
  return TakeDefiner(state) && TakeReaders(state);
}

bool ScratchWeb::TakeDefiner(SCMachineOperand* state) {
  SCMachineInst* const def = state->def;
  if (IsWebStore(def)) {
    if (stores_.IndexOf(def) < 0) stores_.push_back(def);
    return true;
  }
  if (!IsRangePhi(def)) return false;
  if (phis_.IndexOf(def) >= 0) return true;
  phis_.push_back(def);
  for (u32 k = 0; k < def->GetNumSrcSlots(); ++k) {
    SCMachineOperand* const incoming = def->GetSrc(k);
    if (!incoming || !token_.Matches(incoming)) return false;
    if (IsWebStore(incoming->def) || (incoming->def && IsRangePhi(incoming->def))) {
      if (!AddState(incoming)) return false;
    } else if (incoming->def && !IsBackEdge(def->Block(), k)) {
      fromMemory_.push_back({def, k});
    } else {
      return false;
    }
  }
  return true;
}

// A reader that is not part of the web, or that reads bytes beyond the range, needs the memory.
bool ScratchWeb::TakeReaders(SCMachineOperand* state) {
  SCArenaVector<TokenRead> reads(arena_);
  CollectReads(state, reads);
  for (const TokenRead& read : reads) {
    SCMachineInst* const reader = read.inst;
    if (IsRangePhi(reader)) {
      if (!AddState(reader->GetDst())) return false;
      continue;
    }
    if (IsWebStore(reader)) {
      if (!AddState(reader->GetDst())) return false;
      continue;
    }
    SCMachineInstBuffer* const load = AsScratchAccess(reader);
    if (load && load->IsLoad()) {
      const std::optional<SCScratchRange> range = ConstantScratchRange(*load);
      const SCMachineOperand* const result = load->GetDst();
      if (range && range_.Contains(*range) && result && result->kind == Kind::VirtualVgpr && result->size == 4) {
        if (loads_.IndexOf(load) < 0) loads_.push_back(load);
        continue;
      }
    }
    if (reader->Is(TermOpnd) && function_.isMain) {
      ends_.push_back(read);
      continue;
    }
    partial_ = true;
    needsMemory_.push_back(read);
  }
  return true;
}

void ScratchWeb::CollectReads(const SCMachineOperand* state, SCArenaVector<TokenRead>& reads) const {
  for (SCMachineBlock* block : blocks_) {
    for (SCMachineInst* inst : block->Insts()) {
      for (u32 i = 0; i < inst->GetNumSrcSlots(); ++i) {
        if (inst->GetSrc(i) == state) reads.push_back({inst, i});
      }
    }
  }
}

// A web of no load or store is left alone: there is no access to remove, and none to take an address from.
// A web whose rewrite loads or stores the range needs the offset and descriptor that the token's init node remembers:
// without them it stays in memory.
WebClass ScratchWeb::Classify() {
  const WebClass webClass = ClassifyRange();
  const bool touchesMemory = !fromMemory_.empty() || (webClass == WebClass::Carried && leaving_);
  return webClass != WebClass::None && touchesMemory && !FindInitNode() ? WebClass::None : webClass;
}

WebClass ScratchWeb::ClassifyRange() {
  if (range_.size > 4 || !AddState(&seed_)) return WebClass::None;
  if (!stores_.empty()) {
    access_ = &stores_[0]->Cast<SCMachineInstBuffer>();
  } else if (!loads_.empty()) {
    access_ = loads_[0];
  } else {
    return WebClass::None;
  }
  if (HoldsHeaderPhiOfSeedLoop()) return WebClass::None;
  if (!partial_) return WebClass::Exact;
  if (FindCarryingLoop()) return WebClass::Carried;
  if (HoldsHeaderPhiOfAccessLoop()) return WebClass::None;
  const auto& segments = compiler_.Builder().scratchSegments;
  const u32 segment = u32(token_.reg);
  const u32 dwords = segment < segments.size() ? segments[segment].count * segments[segment].size : 0;
  return dwords < kMaxPartialWebSegmentDwords ? WebClass::Partial : WebClass::None;
}

// A loop round the seed that hands the web round at its header is its header phi's to carry: a web that another access
// of the loop starts is left alone.
bool ScratchWeb::HoldsHeaderPhiOfSeedLoop() const {
  return std::ranges::any_of(phis_, [&](const SCMachineInst* phi) {
    const SCMachineBlock* const header = phi->Block();
    return phi != &seedAccess_ && header->IsLoopHeader() && header->InnermostLoop()->Contains(seedAccess_.Block());
  });
}

// A web that memory must keep and that a loop around its seed or its accesses hands round at its header is left alone:
// the loop's stores would stay, and its phi take a load on the way in on top of them.
bool ScratchWeb::HoldsHeaderPhiOfAccessLoop() const {
  return std::ranges::any_of(phis_, [&](const SCMachineInst* phi) {
    const SCMachineBlock* const header = phi->Block();
    if (!header->IsLoopHeader()) return false;
    const SCLoopRegion* const loop = header->InnermostLoop();
    const auto isInLoop = [&](const SCMachineInst* access) { return loop->Contains(access->Block()); };
    return isInLoop(&seedAccess_) || std::ranges::any_of(stores_, isInLoop) || std::ranges::any_of(loads_, isInLoop);
  });
}

SCMachineOperand* ScratchWeb::ValueOf(const SCMachineOperand* state) const {
  const i32 index = states_.IndexOf(const_cast<SCMachineOperand*>(state));
  assert(index >= 0);
  return values_[u32(index)];
}

SCMachineOperand* ScratchWeb::InitialToken() const {
  for (SCMachineInst* inst : function_.header->Insts()) {
    if (inst->Is(InitOpnd) && token_.Matches(inst->GetDst())) return inst->GetDst();
  }
  return nullptr;
}

// The scratch offset and descriptor that the token's init node remembers from the accesses of the segment.
const SCMemAccessNode* ScratchWeb::FindInitNode() const {
  const SCMemAccessNode* const seed = FindNode(&seedAccess_, token_);
  const SCMemAccessNode* const node = seed && seed->origin ? FindNode(seed->origin, token_) : nullptr;
  return node && node->descriptor.operand && node->scratchOffset.operand ? node : nullptr;
}

const SCMemAccessNode& ScratchWeb::InitNode() const {
  const SCMemAccessNode* const node = FindInitNode();
  assert(node && "a web that reaches memory was classified without its init node");
  return *node;
}

// Reads the range in the state, as the stores of the web would have left it.
SCMachineInst* ScratchWeb::LoadAtEndOf(SCMachineBlock* block, SCMachineOperand* state) {
  const SCMemAccessNode& init = InitNode();
  const bool fits = SCMachineInstBuffer::IsLegalOffset(i32(range_.offset));
  MachineBuilder b = MachineBuilder::BeforeTerminators(block);
  SCMachineInst* const load =
      b.Emit(LoadOpcodeFor(range_.size), fits ? 0u : range_.offset, init.scratchOffset, init.descriptor, 0u, state);
  auto& access = load->Cast<SCMachineInstBuffer>();
  access.idxen = false;
  access.offen = !fits;
  access.offset = fits ? range_.offset : 0;
  access.scratchAccess = true;
  access.rangeCheck = access_->rangeCheck;
  return load;
}

// The range as a store leaves it: a byte or a short is its data's low bits, the rest of the register zero.
SCMachineInst* ScratchWeb::StoredValue(SCMachineInst& store) {
  MachineBuilder b = MachineBuilder::After(&store);
  if (range_.size >= 4) return b.EmitVoid(VMovB32, Src(&store, memory_src::kData));
  const u32 bits = 8 * range_.size;
  if (store.IsSrcImmediate(memory_src::kData)) {
    return b.EmitVoid(VMovB32, u32(store.GetSrc(memory_src::kData)->value) & LowMask(bits));
  }
  return b.EmitVoid(VBfeU32, Src(&store, memory_src::kData), 0u, bits);
}

// value[offset : offset + size] with the extension of the load.
SCMachineInst* ScratchWeb::ReplaceLoad(SCMachineInstBuffer& load) {
  const SCScratchRange range = *ConstantScratchRange(load);
  SCMachineOperand* const value = ValueOf(load.GetSrc(u32(FindSrcTokenIndex(&load, token_))));
  MachineBuilder b = MachineBuilder::After(&load);
  SCMachineInst* replacement = nullptr;
  if (range.size >= 4) {
    replacement = b.EmitVoid(VMovB32, value);
  } else {
    const MachineOp extract = load.Is(BufferLoadSbyte, BufferLoadSshort) ? VBfeI32 : VBfeU32;
    replacement = b.EmitVoid(extract, value, 8 * (range.offset - range_.offset), 8 * range.size);
  }
  replacement->origin = load.origin;
  return b.Replace(&load, replacement);
}

void ScratchWeb::Rewrite(WebClass webClass) {
  values_.resize(states_.size(), nullptr);
  for (u32 i = 0; i < states_.size(); ++i) {
    SCMachineInst* const def = states_[i]->def;
    SCMachineInst* value = nullptr;
    if (def->IsPhi()) {
      value = SCMachineInst::CreateByOpcode(compiler_, Phi);
      def->Block()->InsertAfter(def, value);
    } else {
      value = StoredValue(*def);
    }
    value->origin = def->origin;
    values_[i] = value->SetNewDst(0, Kind::VirtualVgpr, 4);
  }
  for (SCMachineInst* phi : phis_) {
    SCMachineInst* const value = ValueOf(phi->GetDst())->def;
    for (u32 k = 0; k < phi->GetNumSrcSlots(); ++k) {
      SCMachineOperand* const incoming = phi->GetSrc(k);
      const bool fromMemory =
          std::ranges::any_of(fromMemory_, [&](const PhiEdge& edge) { return edge.phi == phi && edge.index == k; });
      value->SetSrc(k, fromMemory ? LoadAtEndOf(phi->Block()->preds[k], incoming)->GetDst() : ValueOf(incoming));
    }
  }
  for (SCMachineInstBuffer* load : loads_) ReplaceLoad(*load);
  if (webClass == WebClass::Partial) return;
  if (webClass == WebClass::Carried && leaving_) StoreAfterLoop();
  RemoveAccesses();
}

// Of a carried web only the accesses in the loop.
void ScratchWeb::RemoveAccesses() {
  SCMachineOperand* const initial = InitialToken();
  for (const TokenRead& end : ends_) {
    if (initial) {
      end.inst->ReplaceSrcOperand(end.index, initial);
    } else {
      end.inst->RemoveSrc(end.index);
    }
  }
  for (const auto* accesses : {&stores_, &phis_}) {
    for (SCMachineInst* inst : *accesses) {
      if (loop_ && !loop_->Contains(inst->Block())) continue;
      inst->SetKept(false);
      inst->Unlink();
    }
  }
}

SCLoopRegion* EnclosingLoop(const SCLoopRegion& loop) {
  return loop.parent ? loop.parent->Enclosing<SCLoopRegion>() : nullptr;
}

// The one predecessor of the loop's header from outside the loop, or null.
SCMachineBlock* WayInto(const SCLoopRegion& loop) {
  SCMachineBlock* way = nullptr;
  for (SCMachineBlock* pred : loop.header->preds) {
    if (!pred || loop.Contains(pred)) continue;
    if (way) return nullptr;
    way = pred;
  }
  return way;
}

// The outermost loop around the load in which neither the state it reads nor another of its sources is made, when it
// has one way in.
SCLoopRegion* InvariantLoopOf(const SCMachineInst& load, const SCMachineInst& writer) {
  SCLoopRegion* outermost = nullptr;
  for (SCLoopRegion* loop = load.Block()->InnermostLoop(); loop && !loop->Contains(writer.Block());
       loop = EnclosingLoop(*loop)) {
    bool definesSource = false;
    for (u32 i = 0; i < load.GetNumSrcSlots(); ++i) {
      const SCMachineOperand* const source = load.GetSrc(i);
      definesSource |=
          source && source->kind != Kind::ScratchToken && source->def && loop->Contains(source->def->Block());
    }
    if (definesSource) break;
    outermost = loop;
  }
  return outermost && WayInto(*outermost) ? outermost : nullptr;
}

// A scratch load of a constant range into one VGPR, in a loop that does not change the state it reads. The state is
// that of the access graph, where a phi that passes one state on stands for it.
bool HoistInvariantLoad(SCMachineInstBuffer& load) {
  const SCMachineOperand* const result = load.GetDst();
  if (!ConstantScratchRange(load) || !result || result->kind != Kind::VirtualVgpr || result->size != 4) return false;
  const SCMemTokenMap* const map = SCMemTokenMap::Of(&load);
  if (!map || map->nodes.size() != 1 || !map->nodes[0]->IsScratch() || map->nodes[0]->inputs.size() != 1) return false;
  const SCMemAccessNode* const node = map->nodes[0];
  const SCMemAccessNode* const writer = node->inputs[0]->Representative();
  SCMachineOperand* const state = FindDstToken(writer->inst, node->token);
  const i32 stateIndex = FindSrcTokenIndex(&load, node->token);
  if (!state || stateIndex < 0 || !writer->inst->Block()) return false;
  SCLoopRegion* const loop = InvariantLoopOf(load, *writer->inst);
  if (!loop) return false;
  SCMachineInst* const once = load.CloneWithNewRegs();
  once->passData = nullptr;
  once->ReplaceSrcOperand(u32(stateIndex), state);
  WayInto(*loop)->InsertBeforeTerminators(once);
  MachineBuilder b = MachineBuilder::After(&load);
  b.Replace(&load, b.EmitVoid(VMovB32, once->GetDst()));
  return true;
}

// The loop of a phi of the web at its header, when the loop holds every state of the web, is entered from memory on
// its one way in, is left only to its exit, and only readers after it, of the one state that leaves it, need memory.
bool ScratchWeb::FindCarryingLoop() {
  for (SCMachineInst* phi : phis_) {
    SCMachineBlock* const header = phi->Block();
    SCLoopRegion* const loop = header->IsLoopHeader() ? header->InnermostLoop() : nullptr;
    if (!loop || !WayInto(*loop)) continue;
    const auto isInLoop = [&](const SCMachineInst* inst) { return loop->Contains(inst->Block()); };
    // The web's accesses outside the loop stay as they are: none may follow one of those in the loop, which go.
    const auto followsNoneInLoop = [&](const SCMachineInst* inst) {
      if (isInLoop(inst)) return true;
      for (u32 k = 0; k < inst->GetNumSrcSlots(); ++k) {
        const SCMachineOperand* const source = inst->GetSrc(k);
        if (token_.Matches(source) && source->def && isInLoop(source->def)) return false;
      }
      return true;
    };
    if (!std::ranges::all_of(stores_, followsNoneInLoop) || !std::ranges::all_of(phis_, followsNoneInLoop)) continue;
    const auto leavesOnlyToExit = [&](const SCMachineBlock* block) {
      if (!loop->Contains(block)) return true;
      const auto isExit = [&](const SCMachineBlock* succ) { return loop->Contains(succ) || succ == loop->exit; };
      return std::ranges::all_of(block->succs, isExit) && std::ranges::all_of(block->secondarySuccs, isExit);
    };
    if (!std::ranges::all_of(blocks_, leavesOnlyToExit)) continue;

    SCMachineOperand* const entry = phi->GetSrc(u32(header->FindPredIndex(WayInto(*loop))));
    SCMachineOperand* leaving = nullptr;
    // Memory keeps the states from outside the loop; those from inside it are read only after it, and all alike.
    const auto readsAfterLoop = [&](const TokenRead& read) {
      SCMachineOperand* const state = read.inst->GetSrc(read.index);
      if (!state->def || !isInLoop(state->def)) return true;
      const SCMachineBlock* block = read.inst->Block();
      if (read.inst->IsPhi()) {
        if (read.index >= block->preds.size()) return false;
        block = block->preds[read.index];  // A phi reads at the end of the edge.
      }
      if (loop->Contains(block) || (leaving && leaving != state)) return false;
      leaving = state;
      return true;
    };
    if (!entry || !std::ranges::all_of(needsMemory_, readsAfterLoop)) continue;
    loop_ = loop;
    loopEntry_ = entry;
    leaving_ = leaving;
    return true;
  }
  return false;
}

// The store of the state that leaves the loop follows only the state that entered it: the loop no longer writes the
// range, and its other accesses touch other bytes.
void ScratchWeb::StoreAfterLoop() {
  const SCMemAccessNode& init = InitNode();
  const bool fits = SCMachineInstBuffer::IsLegalOffset(i32(range_.offset));
  MachineBuilder b = MachineBuilder::AfterPhis(loop_->exit);
  SCMachineInst* const store =
      b.EmitTo(MachineReg::Of(Kind::ScratchToken, token_.reg), StoreOpcodeFor(range_.size), fits ? 0u : range_.offset,
               init.scratchOffset, ValueOf(leaving_), init.descriptor, loopEntry_);
  auto& access = store->Cast<SCMachineInstBuffer>();
  access.idxen = false;
  access.offen = !fits;
  access.offset = fits ? range_.offset : 0;
  access.scratchAccess = true;
  access.rangeCheck = access_->rangeCheck;
  store->origin = leaving_->def->origin;
  store->SetKept();
  for (const TokenRead& read : needsMemory_) {
    if (read.inst->GetSrc(read.index) == leaving_) read.inst->ReplaceSrcOperand(read.index, store->GetDst());
  }
}

}  // namespace

namespace {

// The state whose web a scratch access starts, with the range of the web: a store's of the bytes it writes, a phi's at
// a loop header for one range, and in a loop a load's of the bytes it reads.
struct WebSeed {
  SCMachineOperand* state;
  SCScratchRange range;
};

// A loop header's phi for a range starts a web only when the loop hands a state round to it (from the entry and from
// one back edge), something reads it, and the state it enters with is not an outer loop's phi.
bool IsCarryingPhi(SCMachineInst* phi, SCMemAccessNode& node) {
  if (!phi->Block()->IsLoopHeader() || !node.IsResolved() || !node.token.Matches(phi->GetDst())) return false;
  if (node.users.empty() || node.inputs.size() != 2 || node.inputs[1]->Representative() == &node) return false;
  const SCMachineInst* const entering = phi->GetSrcDef(0);
  return !entering || !entering->IsPhi() || !entering->Block()->IsLoopHeader();
}

std::optional<WebSeed> WebSeedOf(SCMachineInst* inst, SCMemAccessNode& node) {
  if (inst->IsPhi()) {
    if (!IsCarryingPhi(inst, node)) return {};
    return WebSeed{inst->GetDst(), {node.offset, node.size}};
  }
  SCMachineInstBuffer* const access = AsScratchAccess(inst);
  const std::optional<SCScratchRange> range = access ? ConstantScratchRange(*access) : std::nullopt;
  if (!range) return {};
  if (access->IsStore() && node.token.Matches(access->GetDst())) return WebSeed{access->GetDst(), *range};
  const i32 source = FindSrcTokenIndex(access, node.token);
  if (access->IsLoad() && node.IsResolved() && inst->Block()->GetLoopDepth() > 0 && source >= 0) {
    return WebSeed{access->GetSrc(u32(source)), *range};
  }
  return {};
}

}  // namespace

// Each scratch access that no web took yet: a load of memory that nothing wrote reads no memory, and a store, a loop
// header's phi or a load in a loop starts a web. A load in a loop that no web takes may still be made once before it.
bool SCMemTokenOpt::PromoteBlock(SCMachineBlock* block, const SCFunctionRegion& function) {
  SCArenaVector<SCMachineInst*> accesses(Arena());
  for (SCMachineInst* inst : block->Insts()) {
    const SCMemTokenMap* const map = SCMemTokenMap::Of(inst);
    if (map && map->nodes.size() == 1 && map->nodes[0]->IsScratch()) accesses.push_back(inst);
  }
  bool changed = false;
  for (SCMachineInst* inst : accesses) {
    SCMemAccessNode* const node = SCMemTokenMap::Of(inst)->nodes[0];
    if (!inst->IsLinked() || node->Has(MemNodeFlag::Promoted)) continue;
    if (ReplaceUninitialisedLoad(inst, *node)) {
      changed = true;
      continue;
    }
    const std::optional<WebSeed> seed = WebSeedOf(inst, *node);
    if (!seed) continue;
    ScratchWeb web(compiler_, blockOrder_, function, *inst, *seed->state, seed->range);
    const WebClass webClass = web.Classify();
    for (const auto members : {web.Stores(), web.Phis()}) {
      for (SCMachineInst* member : members) {
        if (SCMemAccessNode* const held = FindNode(member, node->token)) held->flags.Set(MemNodeFlag::Promoted);
      }
    }
    node->flags.Set(MemNodeFlag::Promoted);
    if (webClass == WebClass::None) continue;
    web.Rewrite(webClass);
    changed = true;
  }
  if (block->GetLoopDepth() == 0) return changed;
  SCArenaVector<SCMachineInstBuffer*> loads(Arena());
  for (SCMachineInst* inst : block->Insts()) {
    SCMachineInstBuffer* const load = AsScratchAccess(inst);
    if (load && load->IsLoad()) loads.push_back(load);
  }
  for (SCMachineInstBuffer* load : loads) changed |= HoistInvariantLoad(*load);
  return changed;
}

}  // namespace qor::sc
