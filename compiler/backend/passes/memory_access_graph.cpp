// The nodes of the memory access graph and the trackers that give each access its inputs while a block is built.
// Scratch locations are byte ranges of one segment. LDS locations are byte ranges from a base address register, and
// ranges from different bases are not comparable: a base that differs from the known ones collapses what the tracker
// knows into live definitions.
#include "compiler/backend/passes/memory_access_graph.h"

#include "compiler/backend/passes/memory_tokens.h"
#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/region.h"
#include "compiler/machine/ir/source_positions.h"

namespace qor::sc {
namespace {

using enum MachineOp;
using Kind = OperandKind;

// Bounds the walks along phis, which could otherwise circle forever in a ring that does not
// contain the starting phi.
constexpr u32 kMaxRepresentativeSteps = 1024;

i32 CompareNumbers(u64 a, u64 b) { return a < b ? -1 : a > b ? 1 : 0; }

// Vector registers sort first, then scalar registers, immediates, other kinds, and last of all no
// operand.
u32 OperandRank(const SCMachineOperand* operand) {
  if (!operand) return 4;
  switch (operand->kind) {
    case Kind::VirtualVgpr: return 0;
    case Kind::VirtualSgpr: return 1;
    case Kind::Immediate: return 2;
    default: return 3;
  }
}

// Where an operand lies among the destinations of the instruction that defines it; past them when it is none of them.
u64 DstIndex(const SCMachineOperand* operand) {
  const std::span<SCMachineOperand* const> dsts = operand->def->Dsts();
  return u64(std::ranges::find(dsts, operand) - dsts.begin());
}

}  // namespace

// Gives a negative result when `a` sorts first. Registers and immediates compare by number or
// value and not by identity, so two separate operands that hold the constant 16 are equal and
// count as one LDS base.
i32 CompareOperands(const SCMachineOperand* a, const SCMachineOperand* b) {
  if (a == b) return 0;
  const u32 rankA = OperandRank(a), rankB = OperandRank(b);
  if (rankA != rankB) return rankA < rankB ? -1 : 1;
  switch (rankA) {
    case 0:
    case 1: return CompareNumbers(u32(a->reg), u32(b->reg));
    // The sign is turned, so larger constants come first: 8 sorts before 4.
    case 2: return -CompareNumbers(a->Imm32(), b->Imm32());
    default: {
      // By what defines them, so that the order does not depend on where the operands lie in memory; registers that
      // nothing defines, by their numbers.
      const u64 idA = a->def ? a->def->Id() : 0, idB = b->def ? b->def->Id() : 0;
      // The defining instruction's id sits above the 8 bits of the kind, so the kind decides only
      // between equal ids. Later ids come first: id 5 sorts before id 3.
      if (const i32 order = -CompareNumbers((idA << 8) | u8(a->kind), (idB << 8) | u8(b->kind)); order != 0) {
        return order;
      }
      if (!a->def) return CompareNumbers(u32(a->reg), u32(b->reg));
      // Two results of one instruction, by their place among its destinations; distinct operands are never one
      // location, so last of all by falling address.
      if (const i32 order = CompareNumbers(DstIndex(a), DstIndex(b)); order != 0) return order;
      return -CompareNumbers(reinterpret_cast<uintptr_t>(a), reinterpret_cast<uintptr_t>(b));
    }
  }
}

// --- Nodes ---

SCMemAccessNode::SCMemAccessNode(SCArena& arena, SCMachineInst* inst, SCMemToken token)
    : inst(inst), token(token), inputs(arena), inputSet(arena), locations(arena), users(arena) {
  // Until Resolve gives the node a byte range, its offset, size and base mean nothing, and it
  // stands for an access to unknown bytes.
  flags.Set(MemNodeFlag::Unresolved);
  const bool isPhi = inst->IsPhi();
  const bool isFence = inst->Is(Fence);
  flags.Set(MemNodeFlag::Phi, isPhi);
  const bool common = isPhi || inst->IsAtomic() || isFence || inst->Is(MemMerge, STrap);
  flags.Set(MemNodeFlag::Reads, common || inst->IsLoad() || inst->Is(Call, TermOpnd));
  // A call reads every token it has a node for, but writes only those that stand among its
  // destinations.
  const bool callWrites = inst->Is(Call) && std::ranges::any_of(inst->Dsts(), [&](const SCMachineOperand* dst) {
                            return token.Matches(dst);
                          });
  flags.Set(MemNodeFlag::Writes, common || inst->IsStore() || callWrites);
}

void SCMemAccessNode::AddInput(SCMemAccessNode* input) {
  // A scratch phi keeps one entry for each time an input is added, so adding A twice leaves A, A.
  // Another node would hold a single A.
  const bool keepsEveryEdge = IsScratch() && IsPhi();
  if (!Has(MemNodeFlag::ListForm)) {
    if (inputs.empty()) {
      inputs.push_back(input);
    } else if (inputs[0] != input || keepsEveryEdge) {
      flags.Set(MemNodeFlag::ListForm);
      inputs.push_back(input);
      inputSet.push_back(input);
    }
  } else if (inputSet.IndexOf(input) < 0) {
    inputs.push_back(input);
    inputSet.push_back(input);
  } else if (keepsEveryEdge) {
    inputs.push_back(input);
  }
  // Coverage passes from an input to a node of the same range. Both must be resolved by now, so a
  // tracker that wants this has to call Resolve before it adds inputs.
  if (input->Has(MemNodeFlag::Covered) && input->IsResolved() && IsResolved() && input->HasRange(offset, size)) {
    flags.Set(MemNodeFlag::Covered);
  }
}

void SCMemAccessNode::SetInput(u32 index, SCMemAccessNode* input) {
  if (index >= inputs.size()) {
    if (index > 0) flags.Set(MemNodeFlag::ListForm);
    // Slots that are skipped hold null: setting index 2 of an empty node gives null, null, input.
    // Walks over the inputs therefore have to test for null.
    inputs.resize(index + 1, nullptr);
  }
  inputs[index] = input;
  if (Has(MemNodeFlag::ListForm) && inputSet.IndexOf(input) < 0) inputSet.push_back(input);
}

void SCMemAccessNode::RemoveInput(SCMemAccessNode* input) {
  inputs.Remove(input);
  inputSet.Remove(input);
}

void SCMemAccessNode::Resolve(u32 first, u32 bytes, SCMachineOperand* address) {
  flags.Clear(MemNodeFlag::Unresolved);
  offset = first;
  size = bytes;
  base = address;
}

// Marks this node and, through its inputs, each resolved node whose range contains that of the
// node it feeds. From a node of bytes 4 to 8, an input of bytes 0 to 16 is marked and one of bytes
// 4 to 6 is not.
void SCMemAccessNode::MarkCovered() {
  SCArenaVector<SCMemAccessNode*> work(inst->Compiler().PassArena());
  flags.Set(MemNodeFlag::Covered);
  work.push_back(this);
  while (!work.empty()) {
    SCMemAccessNode* const node = work.pop_back();
    for (SCMemAccessNode* input : node->inputs) {
      // Skipping nodes that are covered already also ends the walk in loops. An unresolved input
      // has no range to compare and stops the walk on that path.
      if (!input || input->Has(MemNodeFlag::Covered) || !input->IsResolved()) continue;
      // The comparison is with the node just taken from the list and not with the first one, so
      // the range that an input must contain can grow along the way.
      if (input->Start() > node->Start() || input->End() < node->End()) continue;
      input->flags.Set(MemNodeFlag::Covered);
      work.push_back(input);
    }
  }
}

// Finds the first input defined outside this node's region and the regions nested in it, such as
// the value that enters a loop at its header's phi. Null when every input comes from inside.
SCMemAccessNode* SCMemAccessNode::FindOuterInput() const {
  const SCRegion* const own = inst->Block()->region;
  const auto comesFromInside = [own](const SCMemAccessNode* input) {
    for (const SCRegion* region = input->inst->Block()->region; region; region = region->parent)
      if (region == own) return true;
    return false;
  };
  for (SCMemAccessNode* input : inputs)
    if (input && !comesFromInside(input)) return input;
  return nullptr;
}

// Marks this node and everything it depends on, directly or through other nodes. A node is marked
// before it is queued, so it is queued only once and cycles end.
void SCMemAccessNode::MarkLive() {
  if (live) return;
  SCArenaVector<SCMemAccessNode*> work(inst->Compiler().PassArena());
  live = true;
  work.push_back(this);
  while (!work.empty()) {
    for (SCMemAccessNode* input : work.pop_back()->inputs) {
      if (!input || input->live) continue;
      input->live = true;
      work.push_back(input);
    }
  }
}

// The node whose state this phi passes on when all its inputs lead to one node, otherwise the phi
// itself. For a phi P with the inputs A and Q, where Q is a phi whose single input is P, the
// chains end at A and P. P adds nothing new, so the answer is A.
SCMemAccessNode* SCMemAccessNode::Representative() {
  if (!IsPhi() || inputs.empty()) return this;
  // Follows phis that pass a single value on, as far as the token's definition, an access, or this phi again.
  const auto chainEnd = [&](SCMemAccessNode* start) -> SCMemAccessNode* {
    SCMemAccessNode* node = start;
    for (u32 steps = 0; node && node->IsPhi() && node->inputs.size() == 1 && node != this; ++steps) {
      // Too long a chain gives null, which makes the caller treat the phi as standing for itself.
      if (steps == kMaxRepresentativeSteps) return nullptr;
      node = node->inputs[0];
    }
    return node;
  };
  SCMemAccessNode* end = chainEnd(inputs[0]);
  if (!end) return this;
  for (u32 i = 1; i < inputs.size(); ++i) {
    SCMemAccessNode* const other = chainEnd(inputs[i]);
    if (other == this) continue;
    // The first input led back to this phi, so the next chain's end takes its place as the
    // candidate.
    if (end == this) {
      end = other;
    } else if (other != end) {
      return this;
    }
  }
  // Here the inputs either all led back to this phi, or a later chain ran into the step limit.
  if (end == this || !end) return this;
  // The end may be a phi with several inputs that itself stands for another node, so the search
  // goes on until a node represents itself.
  for (u32 steps = 0; end->IsPhi() && steps < kMaxRepresentativeSteps; ++steps) {
    SCMemAccessNode* const next = end->Representative();
    if (next == end) break;
    end = next;
  }
  return end;
}

// Looks for a node with this range itself. One that merely contains the range does not serve.
SCMemAccessNode* SCMemAccessNode::FindLocation(u32 first, u32 bytes) const {
  for (SCMemAccessNode* node : locations) {
    if (node->HasRange(first, bytes)) return node;
  }
  return nullptr;
}

// Keeps the list ordered by offset and then by size, for example (0, 4), (0, 16), (4, 4).
void SCMemAccessNode::InsertLocation(SCMemAccessNode* node) {
  auto* it = locations.begin();
  while (it != locations.end() &&
         ((*it)->offset < node->offset || ((*it)->offset == node->offset && (*it)->size < node->size))) {
    ++it;
  }
  // The scan stops at the first entry that does not sort below the new one, so a node of the same
  // range can only be here. The one already held stays.
  if (it != locations.end() && (*it)->HasRange(node->offset, node->size)) return;
  locations.insert(it, node);
}

SCMemAccessNode* SCMemTokenMap::Find(SCMemToken token) const {
  for (SCMemAccessNode* node : nodes) {
    if (node->token == token) return node;
  }
  return nullptr;
}

// Replaces the node that has the same token, so that Find meets at most one node for each token.
void SCMemTokenMap::Set(SCMemAccessNode* node) {
  for (SCMemAccessNode*& slot : nodes) {
    if (slot->token == node->token) {
      slot = node;
      return;
    }
  }
  nodes.push_back(node);
}

// Accepts a null instruction and one that has no map, so callers can pass an origin or a defining
// instruction that may be absent.
SCMemAccessNode* FindNode(const SCMachineInst* inst, SCMemToken token) {
  const SCMemTokenMap* const map = inst ? SCMemTokenMap::Of(inst) : nullptr;
  return map ? map->Find(token) : nullptr;
}

// True for a location without writers as well. Callers that go on to read writers[0] must test for
// that first.
bool SCMemLocation::AllWritersSame() const {
  return std::ranges::all_of(writers, [&](const SCMemAccessNode* writer) { return writer == writers[0]; });
}

// --- Trackers ---

SCMemTokenTracker::SCMemTokenTracker(SCMemTokenOpt& pass, SCMachineInst* tokenDefinition, SCMemToken token)
    : tokenDefinition(tokenDefinition),
      definitions(pass.Arena()),
      locations(pass.Arena()),
      pass_(pass),
      token_(token) {}

// The binary search needs `locations` sorted by CompareKey, which is negative for a location that
// lies before the wanted key.
SCMemLocation* SCMemTokenTracker::FindLocation(u32 offset, u32 size, const SCMachineOperand* base) const {
  const auto it = std::ranges::lower_bound(locations, 0, std::less<>(), [&](const SCMemLocation* location) {
    return CompareKey(*location, offset, size, base);
  });
  return it != locations.end() && CompareKey(**it, offset, size, base) == 0 ? *it : nullptr;
}

SCMemLocation* SCMemTokenTracker::GetLocation(u32 offset, u32 size, SCMachineOperand* base) {
  auto* const it = std::ranges::lower_bound(locations, 0, std::less<>(), [&](const SCMemLocation* location) {
    return CompareKey(*location, offset, size, base);
  });
  if (it != locations.end() && CompareKey(**it, offset, size, base) == 0) return *it;
  SCMemLocation* const location = pass_.Arena().New<SCMemLocation>(pass_.Arena(), offset, size, base);
  // The search's position is where the new location belongs, so inserting it there keeps the order
  // that later searches need.
  locations.insert(it, location);
  return location;
}

// A sole definition counts whatever its range. Among several, the latest one without a known range
// is taken, and null means that no single node stands for the memory.
SCMemAccessNode* SCMemTokenTracker::CurrentDefinition() const {
  if (definitions.size() == 1) return definitions[0].node;
  for (auto it = definitions.rbegin(); it != definitions.rend(); ++it) {
    if (!it->node->IsResolved()) return it->node;
  }
  return nullptr;
}

// Copies the other tracker's definitions without repeating a node and assigns them all to `block`.
// The own list is cleared first, so `other` must not be this tracker.
void SCMemTokenTracker::MergeDefinitions(const SCMemTokenTracker& other, SCMachineBlock* block) {
  definitions.clear();
  for (const SCMemDefinition& definition : other.definitions) {
    const bool held =
        std::ranges::any_of(definitions, [&](const SCMemDefinition& d) { return d.node == definition.node; });
    if (!held) definitions.push_back({definition.node, block});
  }
}

void SCMemTokenTracker::CollapseCandidates() {
  // Goes from the end, so that erasing a location does not move those still to be visited. Where
  // the writers differ the location is forgotten, and where they agree one of them is kept.
  for (u32 i = locations.size(); i-- > 0;) {
    SCMemLocation* const location = locations[i];
    if (location->writers.size() <= 1) continue;
    if (location->AllWritersSame()) {
      location->writers.resize(1);
    } else {
      locations.erase(locations.begin() + i, locations.begin() + i + 1);
    }
  }
}

void SCMemTokenTracker::SetOnlyDefinition(SCMemAccessNode* node, SCMachineBlock* block) {
  definitions.clear();
  definitions.push_back({node, block});
}

void SCMemTokenTracker::Reset() {
  definitions.clear();
  ClearWriters();
  currentValue = nullptr;
}

bool SCMemTokenTracker::HoldsDefinition(const SCMemAccessNode* node, const SCMachineBlock* block) const {
  return std::ranges::any_of(definitions, [&](const SCMemDefinition& d) { return d.node == node && d.block == block; });
}

// The locations stay in the sorted list without writers, to be filled again later. Loops over them
// therefore have to treat an empty writer list as nothing known.
void SCMemTokenTracker::ClearWriters() {
  for (SCMemLocation* location : locations) location->writers.clear();
}

SCMemAccessNode* SCMemTokenTracker::NodeOf(SCMachineInst* inst) { return pass_.GetOrCreateNode(inst, Token()); }

// Used for an access that may touch any byte: it depends on each definition and on each writer
// still known.
void SCMemTokenTracker::AddEveryWriterAndDefinition(SCMemAccessNode* node) {
  for (const SCMemDefinition& definition : definitions) node->AddInput(definition.node);
  for (const SCMemLocation* location : locations) {
    for (SCMemAccessNode* writer : location->writers) node->AddInput(writer);
  }
}

// Calls, fences, traps and the end of a function see the whole memory, and a call or fence that defines the token again
// leaves nothing known about it.
void SCMemTokenTracker::AddOpaque(SCMachineInst* inst) {
  const SCMemToken token = Token();
  SCMemAccessNode* node = FindNode(inst, token);
  if (!node &&
      std::ranges::any_of(inst->Srcs(), [&](const SCMachineSrcSlot& slot) { return token.Matches(slot.operand); })) {
    // Inputs are added only when the node is made here. An instruction that has its node already
    // does not get them a second time.
    node = NodeOf(inst);
    if (!definitions.empty()) node->origin = definitions[0].node->origin;
    AddEveryWriterAndDefinition(node);
  }
  // An instruction that only reads the token, such as the end of a function, leaves the tracker's
  // state as it was.
  if (!node || !std::ranges::any_of(inst->Dsts(), [&](const SCMachineOperand* dst) { return token.Matches(dst); })) {
    return;
  }
  DropLocations();
  SetOnlyDefinition(node, inst->Block());
}

// --- Scratch ---

namespace {

struct ScratchRange {
  bool analysable = false;
  u32 offset = 0;
  u32 size = 0;
};

// Gives a range only for a plain scratch buffer access with a fixed place. An index, an atomic
// operation or an address that is not constant leaves it unanalysable.
ScratchRange RangeOf(const SCMachineInst* inst) {
  const auto* const access = inst->As<SCMachineInstBuffer>();
  if (!access || !access->scratchAccess || access->idxen || access->IsAtomic()) return {};
  if (access->offen && !access->IsSrcImmediate(memory_src::kAddress)) return {};
  const u32 address = access->offen ? u32(access->GetSrc(memory_src::kAddress)->value) : 0;
  const SCMachineOpcodeInfo& info = access->Info();
  // A constant address adds to the instruction's offset: offset 16 with address 32 starts at byte
  // 48.
  return {true, access->offset + address, access->IsStore() ? info.bytesStored : info.bytesLoaded};
}

}  // namespace

// Scratch is one segment, so ranges compare by offset and size, and the base plays no part.
i32 SCScratchTokenTracker::CompareKey(const SCMemLocation& location, u32 offset, u32 size,
                                      const SCMachineOperand*) const {
  if (location.offset != offset) return location.offset < offset ? -1 : 1;
  return CompareNumbers(location.size, size);
}

// The token's init node remembers the offset and descriptor of each buffer access in turn.
void SCScratchTokenTracker::RememberOperands(const SCMachineInst* inst, const SCMemAccessNode& node) const {
  if (inst->IsFlatForm() || !inst->IsBuffer()) return;
  SCMemAccessNode* const init = FindNode(node.origin, Token());
  if (!init) return;
  init->scratchOffset = inst->GetSrcSlot(memory_src::kOffset);
  init->descriptor = inst->GetSrcSlot(u32(inst->GetResourceSrcIndex()));
}

// A store with a known range depends on the writers it overlaps and replaces those of exactly its
// range. With locations of bytes 0 to 16 and 4 to 8, a store to 4 to 8 takes inputs from both. It
// becomes the only writer of the second, while the first keeps its own.
void SCScratchTokenTracker::AddStore(SCMachineInst* inst) {
  if (auto* const access = inst->As<SCMachineInstBuffer>()) FoldScratchAddress(*access);
  SCMemAccessNode* const node = NodeOf(inst);
  RememberOperands(inst, *node);
  const ScratchRange range = RangeOf(inst);
  if (range.analysable) {
    node->Resolve(range.offset, range.size);
    bool contained = false, exact = false;
    for (SCMemLocation* location : locations) {
      if (location->writers.empty()) continue;
      contained |= location->Covers(range.offset, range.size);
      if (location->Overlaps(range.offset, range.size)) {
        for (SCMemAccessNode* writer : location->writers) node->AddInput(writer);
      }
      if (location->offset == range.offset && location->size == range.size) {
        // The old writers are dropped only after they became inputs above, otherwise the store
        // would lose its dependency on them.
        location->writers.clear();
        exact = true;
      }
    }
    // When no single location contains the range, some of its bytes may come from the older
    // definitions.
    if (!contained) {
      for (const SCMemDefinition& definition : definitions) node->AddInput(definition.node);
    }
    if (exact) node->MarkCovered();
    GetLocation(range.offset, range.size, nullptr)->writers.push_back(node);
  } else {
    // Everything known must become an input before it is cleared. From here on the store stands
    // for the whole memory.
    AddEveryWriterAndDefinition(node);
    ClearWriters();
    SetOnlyDefinition(node, inst->Block());
  }
}

// Adds inputs but leaves the locations' writers and the definitions as they were, so a later
// access does not depend on this load.
void SCScratchTokenTracker::AddLoad(SCMachineInst* inst) {
  if (auto* const access = inst->As<SCMachineInstBuffer>()) FoldScratchAddress(*access);
  SCMemAccessNode* const node = NodeOf(inst);
  RememberOperands(inst, *node);
  const ScratchRange range = RangeOf(inst);
  if (!range.analysable) {
    AddEveryWriterAndDefinition(node);
    return;
  }
  node->Resolve(range.offset, range.size);
  // For a load of bytes 4 to 8, a location of 4 to 8 is exact, one of 0 to 16 contains it and one
  // of 6 to 10 is partial. The exact test comes first, so `contained` means a larger range.
  bool exact = false, contained = false, partial = false;
  for (SCMemLocation* location : locations) {
    if (location->writers.empty()) continue;
    if (location->offset == range.offset && location->size == range.size) {
      exact = true;
    } else if (location->Covers(range.offset, range.size)) {
      contained = true;
    } else if (!location->Overlaps(range.offset, range.size)) {
      continue;
    } else {
      partial = true;
    }
    for (SCMemAccessNode* writer : location->writers) node->AddInput(writer);
  }
  // A load of exactly what one store of a constant wrote has taken the constant already.
  if (exact && !contained && !partial) {
    node->MarkCovered();
  } else if (contained && !partial) {
    node->MarkCovered();
  } else if (!exact && !contained) {
    for (const SCMemDefinition& definition : definitions) {
      node->AddInput(definition.node);
      definition.node->AddUser(node);
    }
  }
}

void SCScratchTokenTracker::AddPhi(SCMachineInst* inst) {
  // The tracker has already taken this block's phi as its only definition, so there is nothing
  // left to merge.
  if (definitions.size() == 1 && definitions[0].node->IsPhi() && definitions[0].node->inst->Block() == inst->Block()) {
    return;
  }
  const SCMemToken token = Token();
  SCMemAccessNode* node = FindNode(inst, token);
  if (node) {
    // The phi was added before and now gets further inputs, so the coverage found from the earlier
    // ones no longer holds and is worked out again.
    node->flags.Clear(MemNodeFlag::Covered);
    for (SCMemAccessNode* location : node->locations) location->flags.Clear(MemNodeFlag::Covered);
  } else {
    node = NodeOf(inst);
  }
  if (definitions.empty()) {
    // Without definitions the origin comes from the phi's first source, and the token's init node
    // then serves as the input.
    if (SCMemAccessNode* const entering = FindNode(inst->GetSrcDef(0), token)) node->origin = entering->origin;
    if (SCMemAccessNode* const init = FindNode(node->origin, token)) node->AddInput(init);
  } else {
    for (const SCMemDefinition& definition : definitions) {
      // On another visit the phi can be among the definitions itself, and must not become its own
      // input or origin.
      if (definition.node == node) continue;
      node->AddInput(definition.node);
      node->origin = definition.node->origin;
    }
  }
  // Each range with known writers gets a phi node of its own, which shares the instruction but is
  // held in `locations` of the whole-memory node. Later accesses can so still be matched to a
  // range after the join.
  for (SCMemLocation* location : locations) {
    if (location->writers.empty()) continue;
    SCMemAccessNode* ranged = node->FindLocation(location->offset, location->size);
    if (!ranged) {
      ranged = pass_.Arena().New<SCMemAccessNode>(pass_.Arena(), inst, token);
      ranged->origin = node->origin;
      ranged->Resolve(location->offset, location->size);
      node->InsertLocation(ranged);
    }
    if (location->writers[0] != ranged) ranged->AddInput(location->writers[0]);
    // Equal writers need a single entry. Otherwise each writer adds one, repeats included, so A,
    // B, A leaves three inputs.
    if (!location->AllWritersSame()) {
      for (u32 i = 1; i < location->writers.size(); ++i) ranged->AddInput(location->writers[i]);
    }
  }
  ClearWriters();
  SetOnlyDefinition(node, inst->Block());
  // The phi nodes now stand in for the writers they merged, including those of ranges that only an
  // earlier visit found.
  for (SCMemAccessNode* ranged : node->locations)
    GetLocation(ranged->offset, ranged->size, nullptr)->writers.push_back(ranged);
}

void SCScratchTokenTracker::AddInit(SCMachineInst* inst) {
  // The token comes from the instruction's destination, since this is where its chain of states
  // begins.
  SCMemAccessNode* const node = pass_.GetOrCreateNode(inst, SCMemToken::Of(*inst->GetDst()));
  // Empties the slots that RememberOperands fills from the buffer accesses that follow.
  node->scratchOffset = node->descriptor = {};
  ClearWriters();
  SetOnlyDefinition(node, inst->Block());
}

// --- LDS ---

i32 SCLdsTokenTracker::CompareKey(const SCMemLocation& location, u32 offset, u32 size,
                                  const SCMachineOperand* base) const {
  if (location.offset != offset) return location.offset < offset ? -1 : 1;
  if (location.size != size) return location.size < size ? -1 : 1;
  // The same offset and size can occur with different bases, so the base decides last. The sign
  // turns the operand order around, which puts a missing base first.
  return -CompareOperands(location.base, base);
}

// Locations without writers are ignored. Bases compare by CompareOperands, so equal constants held
// by different operands count as the same base.
bool SCLdsTokenTracker::HasLocationOtherBase(const SCMachineOperand* base) const {
  return std::ranges::any_of(locations, [&](const SCMemLocation* location) {
    return !location->writers.empty() && CompareOperands(location->base, base) != 0;
  });
}

// An early return leaves `resolved` false unless it was set before, and callers then treat the
// access as one to unknown bytes.
SCLdsTokenTracker::Address SCLdsTokenTracker::AddressOf(SCMachineInst* inst) {
  Address address;
  const SCMachineOpcodeInfo& info = inst->Info();
  address.size = inst->IsStore() ? info.bytesStored : info.bytesLoaded;
  const auto* const access = inst->As<SCMachineInstDs>();
  // A global data share access addresses another memory, through M0.
  // An ordered access synchronises with the other waves' accesses: the second memory word leaves its bytes unknown.
  if (!access || inst->IsFlatForm() || access->gds || access->ordering != MemoryOrdering::None) return address;
  if (access->HasTwoOffsets()) {
    // The offsets of the two-address forms count elements, 64 of them at a time in the stride-64 forms.
    if (access->offset1 != access->offset0 + 1 || inst->Is(DsRead2st64B32, DsRead2st64B64, DsWrite2st64B32,
                                                           DsWrite2st64B64, DsWrxchg2st64RtnB32, DsWrxchg2st64RtnB64)) {
      // Two elements that do not lie side by side cannot be described by one offset and size.
      return address;
    }
    // A pair of writes stores one element's size from each data source; reads and exchanges count both.
    const u32 element = access->Class() == MachineClass::DsWrite ? address.size : address.size / 2;
    address.size = 2 * element;
    // A ds_read2_b32 with offsets 2 and 3 loads 8 bytes in elements of 4, so its range starts at
    // byte 8 and ends before byte 16.
    address.offset = access->offset0 * element;
  } else {
    address.offset = access->offset0;
  }
  // An opcode that counts no bytes for this access has no range, and stays unresolved.
  address.resolved = address.size != 0;
  // These two are placed by their offset alone and leave the base null.
  if (inst->Is(DsAppend, DsConsume)) return address;
  const SCMachineSrcSlot slot = inst->GetSrcSlot(data_share_src::kAddress);
  if (!slot.operand) return address;
  // A constant address is a base like any other: ranges are comparable only from equal constants.
  if (slot.offset != 0 && !slot.operand->IsImmediate()) {
    address.resolved = false;  // A part of a wider register: no base of its own.
    return address;
  }
  address.base = slot.operand;
  SCMemTokenOpt::ChaseVgprOffset(address.base, address.offset);
  return address;
}

// Ranges can be compared only from one base. If a store at base A is followed by one at base B,
// the first becomes an input of the second and the live definition, and the second starts a new
// set of locations.
void SCLdsTokenTracker::AddStore(SCMachineInst* inst) {
  SCMemAccessNode* const node = NodeOf(inst);
  const Address address = AddressOf(inst);
  const bool collapses = !address.resolved || HasLocationOtherBase(address.base);
  if (collapses) {
    // What the tracker knew per range becomes the live definitions that later accesses depend on.
    const SCMemAccessNode* first = nullptr;
    bool allSame = true;
    for (const SCMemLocation* location : locations) {
      for (const SCMemAccessNode* writer : location->writers) {
        if (!first) first = writer;
        // Compares instructions and not nodes, because one phi instruction can have a separate
        // node for each range.
        allSame &= writer->inst == first->inst;
      }
    }
    allSame &= first && first->IsPhi();
    if (locations.empty() || allSame) {
      for (const SCMemDefinition& definition : definitions) node->AddInput(definition.node);
    }
    for (const SCMemLocation* location : locations) {
      for (SCMemAccessNode* writer : location->writers) node->AddInput(writer);
    }
    // Without any writer no definition stays. That happens only with an unresolved address, and
    // the store then becomes the sole definition below.
    definitions.RemoveIf([&](const SCMemDefinition& d) { return !first || d.node->inst != first->inst; });
    for (const SCMemLocation* location : locations) {
      for (SCMemAccessNode* writer : location->writers) definitions.push_back({writer, inst->Block()});
    }
    // The writers have moved into `definitions` by now, so forgetting the locations does not lose
    // them.
    DropLocations();
  }
  // After a collapse the inputs are already in place, so AddInput could not pass coverage on to
  // this node. Without one, the range is set before the inputs are added.
  if (address.resolved) node->Resolve(address.offset, address.size, address.base);
  if (!collapses) {
    bool contained = false, exact = false;
    for (SCMemLocation* location : locations) {
      if (location->writers.empty() || CompareOperands(location->base, node->base) != 0) continue;
      contained |= location->Covers(address.offset, address.size);
      if (location->Overlaps(address.offset, address.size)) {
        for (SCMemAccessNode* writer : location->writers) node->AddInput(writer);
      }
      if (location->offset == address.offset && location->size == address.size) {
        location->writers.clear();
        exact = true;
      }
    }
    // No known store wrote the whole range, so the older definitions may still supply some of its
    // bytes.
    if (!contained) {
      for (const SCMemDefinition& definition : definitions) node->AddInput(definition.node);
    }
    if (exact) node->MarkCovered();
  }
  if (address.resolved) {
    // After a collapse this is the only location with a writer, so the stores leave writers of
    // just one base in the tracker.
    GetLocation(address.offset, address.size, address.base)->writers.push_back(node);
  } else {
    SetOnlyDefinition(node, inst->Block());
  }
}

void SCLdsTokenTracker::AddLoad(SCMachineInst* inst) {
  SCMemAccessNode* const node = NodeOf(inst);
  const Address address = AddressOf(inst);
  // The load may touch any of the known ranges, so all their writers become inputs. Unlike a
  // store, it does not collapse what the tracker knows.
  if (!address.resolved || HasLocationOtherBase(address.base)) {
    const SCMachineInst* first = nullptr;
    bool onePhi = true;
    for (const SCMemLocation* location : locations) {
      for (SCMemAccessNode* writer : location->writers) {
        if (!first) first = writer->inst;
        onePhi &= writer->inst == first && writer->IsPhi();
        node->AddInput(writer);
      }
    }
    if (locations.empty() || !first || !onePhi) {
      for (const SCMemDefinition& definition : definitions) node->AddInput(definition.node);
    }
    if (address.resolved) node->Resolve(address.offset, address.size, address.base);
    return;
  }
  node->Resolve(address.offset, address.size, address.base);
  bool exact = false, partial = false, contained = false;
  for (SCMemLocation* location : locations) {
    if (location->writers.empty() || CompareOperands(location->base, node->base) != 0) continue;
    if (location->offset == address.offset && location->size == address.size) {
      exact = true;
      for (SCMemAccessNode* writer : location->writers) node->AddInput(writer);
    } else if (location->Overlaps(address.offset, address.size)) {
      // A larger location counts as partial here too, unlike in the scratch tracker. A load of
      // bytes 4 to 8 after a store of 0 to 8 depends on that store but is not marked covered.
      partial = true;
      for (SCMemAccessNode* writer : location->writers) node->AddInput(writer);
    }
    contained |= location->Covers(address.offset, address.size);
  }
  if (exact && !partial) {
    node->MarkCovered();
    return;
  }
  // One location holds every byte of the load, so the older definitions have nothing to add.
  if (contained) return;
  for (const SCMemDefinition& definition : definitions) node->AddInput(definition.node);
}

void SCLdsTokenTracker::AddPhi(SCMachineInst* inst) {
  if (definitions.size() == 1 && definitions[0].node->IsPhi() && definitions[0].node->inst->Block() == inst->Block()) {
    return;
  }
  SCMemAccessNode* node = FindNode(inst, Token());
  if (node) {
    // As with scratch, coverage from an earlier visit must go before new inputs arrive.
    node->flags.Clear(MemNodeFlag::Covered);
    for (SCMemAccessNode* location : node->locations) location->flags.Clear(MemNodeFlag::Covered);
  } else {
    node = NodeOf(inst);
  }
  for (const SCMemDefinition& definition : definitions) {
    if (definition.node == node) continue;
    node->AddInput(definition.node);
    node->origin = definition.node->origin;
  }
  // The writers of all ranges flow into the one whole-memory phi, and no node for a single range
  // is made here.
  for (const SCMemLocation* location : locations) {
    for (SCMemAccessNode* writer : location->writers) node->AddInput(writer);
  }
  DropLocations();
  SetOnlyDefinition(node, inst->Block());
  // Ranges that the node already holds become known again after the drop, each with its own base.
  for (SCMemAccessNode* ranged : node->locations) {
    GetLocation(ranged->offset, ranged->size, ranged->base)->writers.push_back(ranged);
  }
}

void SCLdsTokenTracker::AddInit(SCMachineInst* inst) {
  SCMemAccessNode* const node = pass_.GetOrCreateNode(inst, SCMemToken::Of(*inst->GetDst()));
  // Writers known before the token's start must not reach the accesses after it, which depend on
  // this node alone.
  ClearWriters();
  SetOnlyDefinition(node, inst->Block());
}

}  // namespace qor::sc
