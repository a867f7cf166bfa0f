// The graph of a function's accesses to scratch segments and to the LDS, which the memory-token optimisation builds:
// each access is a node that knows the accesses whose memory state it consumes, those that consume its own, and, when
// its address is known, the bytes that it touches.
#pragma once

#include "compiler/core/arena_vector.h"
#include "compiler/machine/ir/inst.h"

namespace qor::sc {

class SCCompiler;
class SCMemTokenOpt;

enum class MemNodeFlag : u8 {
  Unresolved = 1 << 0,  // The bytes it touches are not known.
  Covered = 1 << 1,     // Every byte it reads was written by the accesses it depends on.
  ListForm = 1 << 2,    // It has had more than one input.
  Phi = 1 << 3,
  Promoted = 1 << 4,  // Its value has moved into registers, or it was tried and stays.
  Reads = 1 << 5,
  Writes = 1 << 6,
  Removed = 1 << 7,
};
QOR_FLAGS(MemNodeFlag)

// The memory that a token stands for: one scratch segment, or the whole LDS.
struct SCMemToken {
  static SCMemToken Of(const SCMachineOperand& operand) { return {operand.kind, operand.reg}; }
  bool operator==(const SCMemToken&) const = default;
  bool Matches(const SCMachineOperand* operand) const {
    return operand && operand->kind == kind && operand->reg == reg;
  }

  OperandKind kind = OperandKind::None;
  i32 reg = 0;
};

struct SCMemAccessNode {
  SCMemAccessNode(SCArena& arena, SCMachineInst* inst, SCMemToken token);

  bool Has(MemNodeFlag flag) const { return flags.Has(flag); }
  bool IsResolved() const { return !Has(MemNodeFlag::Unresolved); }
  bool IsPhi() const { return Has(MemNodeFlag::Phi); }
  bool IsScratch() const { return token.kind == OperandKind::ScratchToken; }
  // Signed: an LDS offset that the address walk chased back to the base register may lie below it.
  i64 Start() const { return i32(offset); }
  i64 End() const { return Start() + size; }
  bool HasRange(u32 first, u32 bytes) const { return offset == first && size == bytes; }

  void AddInput(SCMemAccessNode* input);
  void SetInput(u32 index, SCMemAccessNode* input);
  void RemoveInput(SCMemAccessNode* input);  // The first occurrence.
  void AddUser(SCMemAccessNode* user) { users.push_back(user); }
  void RemoveUser(SCMemAccessNode* user) { users.Remove(user); }
  void MarkCovered();
  void MarkLive();
  void Resolve(u32 first, u32 bytes, SCMachineOperand* address = nullptr);

  // A phi that only passes one value on stands for that value.
  SCMemAccessNode* Representative();

  // The first input that comes from outside the region of this node's block: its block has no region, or no region
  // around it is this node's. Null when every input comes from inside.
  SCMemAccessNode* FindOuterInput() const;

  // Of a phi: its node for exactly these bytes, or null.
  SCMemAccessNode* FindLocation(u32 first, u32 bytes) const;
  void InsertLocation(SCMemAccessNode* node);

  SCMachineInst* inst;
  SCMemToken token;
  SCMachineInst* origin = nullptr;  // The init_opnd that defines the token.
  SCArenaVector<SCMemAccessNode*> inputs;
  SCArenaVector<SCMemAccessNode*> inputSet;   // The distinct inputs, once in list form.
  SCArenaVector<SCMemAccessNode*> locations;  // Of a phi: a node for each byte range, by offset and size.
  SCArenaVector<SCMemAccessNode*> users;
  Flags<MemNodeFlag> flags;
  bool live = false;                 // A real access depends on it.
  SCMachineOperand* base = nullptr;  // LDS: the address register that the offset is from.
  u32 offset = 0;
  u32 size = 0;
  // Of a scratch token's init node: the scratch offset and the resource descriptor of the last buffer access of the
  // token that the walk met, which the accesses that promotion makes take.
  SCMachineSrcSlot scratchOffset;
  SCMachineSrcSlot descriptor;
};

// The nodes of one instruction, one for each token that it touches. Kept in the instruction's pass data.
struct SCMemTokenMap {
  explicit SCMemTokenMap(SCArena& arena) : nodes(arena) {}
  static SCMemTokenMap* Of(const SCMachineInst* inst) { return static_cast<SCMemTokenMap*>(inst->passData); }

  SCMemAccessNode* Find(SCMemToken token) const;
  void Set(SCMemAccessNode* node);

  SCArenaVector<SCMemAccessNode*> nodes;
};

// The first destination that is the token, or null; the index of the first source that is, or -1.
SCMachineOperand* FindDstToken(const SCMachineInst* inst, SCMemToken token);
i32 FindSrcTokenIndex(const SCMachineInst* inst, SCMemToken token);

// The node of `inst` for the token, or null.
SCMemAccessNode* FindNode(const SCMachineInst* inst, SCMemToken token);

// A byte range that accesses wrote, with the last writers that may have written it.
struct SCMemLocation {
  SCMemLocation(SCArena& arena, u32 offset, u32 size, SCMachineOperand* base)
      : offset(offset), size(size), base(base), writers(arena) {}
  // The offsets are signed, as those of the nodes are, and the ends do not wrap.
  i64 Start() const { return i32(offset); }
  i64 End() const { return Start() + size; }
  bool Covers(u32 first, u32 bytes) const { return Start() <= i32(first) && End() >= i32(first) + i64(bytes); }
  bool Overlaps(u32 first, u32 bytes) const { return Start() < i32(first) + i64(bytes) && i32(first) < End(); }
  bool AllWritersSame() const;

  u32 offset;
  u32 size;
  SCMachineOperand* base;  // LDS only.
  SCArenaVector<SCMemAccessNode*> writers;
};

struct SCMemDefinition {
  SCMemAccessNode* node;
  SCMachineBlock* block;
};

// What a block knows about one token at the point being built: the live definitions of the whole token and, for each
// byte range, its candidate last writers.
class SCMemTokenTracker {
 public:
  SCMemTokenTracker(SCMemTokenOpt& pass, SCMachineInst* tokenDefinition, SCMemToken token);
  virtual ~SCMemTokenTracker() = default;

  virtual void AddStore(SCMachineInst* inst) = 0;
  virtual void AddLoad(SCMachineInst* inst) = 0;
  virtual void AddPhi(SCMachineInst* inst) = 0;
  virtual void AddInit(SCMachineInst* inst) = 0;
  void AddOpaque(SCMachineInst* inst);
  virtual bool IsLds() const = 0;

  // -1, 0 or 1 as the location sorts before, with or after the key.
  virtual i32 CompareKey(const SCMemLocation& location, u32 offset, u32 size, const SCMachineOperand* base) const = 0;

  SCMemLocation* FindLocation(u32 offset, u32 size, const SCMachineOperand* base) const;
  SCMemLocation* GetLocation(u32 offset, u32 size, SCMachineOperand* base);
  SCMemLocation* GetLocationLike(const SCMemLocation& other) {
    return GetLocation(other.offset, other.size, other.base);
  }

  SCMemToken Token() const { return token_; }
  SCMemAccessNode* CurrentDefinition() const;
  void MergeDefinitions(const SCMemTokenTracker& other, SCMachineBlock* block);
  void CollapseCandidates();
  void SetOnlyDefinition(SCMemAccessNode* node, SCMachineBlock* block);
  void Reset();
  bool HoldsDefinition(const SCMemAccessNode* node, const SCMachineBlock* block) const;

  SCMachineInst* tokenDefinition;
  SCArenaVector<SCMemDefinition> definitions;
  SCArenaVector<SCMemLocation*> locations;  // Sorted by CompareKey.
  SCMachineInst* currentValue = nullptr;    // While renaming: the mem_merge that the block made last.

 protected:
  SCMemAccessNode* NodeOf(SCMachineInst* inst);  // Of the access's token source.
  void AddEveryWriterAndDefinition(SCMemAccessNode* node);
  void ClearWriters();
  void DropLocations() { locations.clear(); }

  SCMemTokenOpt& pass_;
  SCMemToken token_;
};

class SCScratchTokenTracker : public SCMemTokenTracker {
 public:
  using SCMemTokenTracker::SCMemTokenTracker;

  void AddStore(SCMachineInst* inst) override;
  void AddLoad(SCMachineInst* inst) override;
  void AddPhi(SCMachineInst* inst) override;
  void AddInit(SCMachineInst* inst) override;
  bool IsLds() const override { return false; }
  i32 CompareKey(const SCMemLocation& location, u32 offset, u32 size, const SCMachineOperand* base) const override;

 private:
  void RememberOperands(const SCMachineInst* inst, const SCMemAccessNode& node) const;
};

class SCLdsTokenTracker : public SCMemTokenTracker {
 public:
  using SCMemTokenTracker::SCMemTokenTracker;

  void AddStore(SCMachineInst* inst) override;
  void AddLoad(SCMachineInst* inst) override;
  void AddPhi(SCMachineInst* inst) override;
  void AddInit(SCMachineInst* inst) override;
  bool IsLds() const override { return true; }
  i32 CompareKey(const SCMemLocation& location, u32 offset, u32 size, const SCMachineOperand* base) const override;

 private:
  struct Address {
    bool resolved = false;
    u32 offset = 0;
    u32 size = 0;
    SCMachineOperand* base = nullptr;
  };
  static Address AddressOf(SCMachineInst* inst);
  bool HasLocationOtherBase(const SCMachineOperand* base) const;
};

// -1, 0 or 1: virtual VGPRs by number, then virtual SGPRs by number, then immediates by the falling value of their low
// dword (the addresses they stand for have 32 bits), then other operands by
// their defining instruction, latest first, and its destinations in order (registers that nothing defines by number,
// equal when the numbers are), and distinct operands that still tie by falling address; null last.
i32 CompareOperands(const SCMachineOperand* a, const SCMachineOperand* b);

}  // namespace qor::sc
