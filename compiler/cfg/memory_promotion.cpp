// Replaces memory accesses whose address is a constant, while the unit is in symbol form.
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/machine/isa/isa_generation.h"

namespace qor::sc {
namespace {

constexpr u32 kAddressSrc = 2;

std::optional<u32> GetConstantAddress(const SCInst* access) {
  const SCIlSymbol* const symbol = access->GetOperandSymbol(kAddressSrc);
  const SCInst* const def = symbol && symbol->IsLimited() ? symbol->GetFirstDef() : nullptr;
  const u32 channel = access->GetSwizzle(kAddressSrc)[kX];
  if (!def || !def->IsDeclChannelSet(channel) || access->HasSrcModifier(kAddressSrc)) return std::nullopt;
  return def->Literal().components[channel].value;
}

// The operand of a load or store that names the memory.
u32 MemoryOperand(const SCInst* access) { return access->Is(IrOp::StoreArray) ? 0 : 1; }

bool AccessesArray(const SCInst* inst) {
  return inst->Is(IrOp::LoadArray, IrOp::StoreArray) && inst->Operand(MemoryOperand(inst)).regType == RegType::Array;
}

class ArrayPromoter {
 public:
  explicit ArrayPromoter(SCShaderUnit& unit)
      : unit_(unit),
        accesses_(unit.Compiler().PassArena()),
        inRegisters_(unit.Compiler().PassArena()),
        elements_(unit.Compiler().PassArena()) {}

  void Run() {
    for (const SCBlock* const block : unit_.Blocks()) {
      for (SCInst* const inst : block->Insts()) Note(inst);
    }
    ChooseArrays();
    for (SCInst* const access : accesses_) {
      if (inRegisters_[u32(access->Operand(MemoryOperand(access)).regNum)]) ReplaceByMove(access);
    }
    for (u32 i = 0; i < unit_.arrays.size(); ++i) {
      if (inRegisters_[i]) unit_.arrays.At(i).size = 0;
    }
  }

 private:
  // In the order of their numbers, as long as they fit.
  void ChooseArrays() {
    SCCompiler& compiler = unit_.Compiler();
    const u32 room = SCIsaGeneration(compiler, compiler.Generation()).GetArrayVgprRoom();
    u32 taken = 0;
    inRegisters_.assign(unit_.arrays.size(), false);
    for (u32 i = 0; i < unit_.arrays.size(); ++i) {
      const ArrayInfo& array = unit_.arrays.At(i);
      const u32 dwords = array.size * array.DwordsPerElement();
      if (array.isIndexed || taken + dwords > room) continue;
      inRegisters_[i] = true;
      taken += dwords;
    }
  }

  ArrayInfo& ArrayOf(const SCInst* inst, u32 k) { return unit_.arrays.At(u32(inst->Operand(k).regNum)); }

  // Any other mention than its definition or an access with a constant index keeps an array in memory.
  void Note(SCInst* inst) {
    if (AccessesArray(inst) && GetConstantAddress(inst) && inst->Memory().offsetType != RegType::LoadStoreOffset) {
      accesses_.push_back(inst);
    } else if (!inst->Is(IrOp::SymbolDef)) {
      for (const u32 k : OperandIndices{0, inst->numSrcs}) {
        if (inst->Operand(k).regType == RegType::Array) ArrayOf(inst, k).isIndexed = true;
      }
    }
  }

  void ReplaceByMove(SCInst* access) {
    SCIlSymbol*& element = elements_[{access->Operand(MemoryOperand(access)).regNum, *GetConstantAddress(access)}];
    if (!element) element = unit_.NewTempSymbol();

    SCInst* const move = SCCreateInst(unit_, IrOp::Mov);
    move->CopyOperand(0, access, 0);
    move->Set(InstFlag::Clamp, access->Has(InstFlag::Clamp));
    if (access->Is(IrOp::StoreArray)) {
      move->SetOperandSymbol(0, element);
      move->CopyOperand(1, access, 1);
    } else {
      move->SetSrc(1, element, access->GetResultSwizzle());
    }
    access->Block()->InsertAfter(access, move);
    unit_.LinkInstOperands(move);
    access->Block()->EraseInst(access);
  }

  SCShaderUnit& unit_;
  SCArenaVector<SCInst*> accesses_;
  SCArenaVector<bool> inRegisters_;                       // By array.
  SCHashMap<std::pair<i32, u32>, SCIlSymbol*> elements_;  // By array and index.
};

// The constant vector that a load reads: every channel of the address that the load uses names one channel of a
// declaration that holds the vector's number.
std::optional<u32> GetKnownVector(const SCInst* load) {
  const SCIlSymbol* const symbol = load->GetOperandSymbol(kAddressSrc);
  const SCInst* const def = symbol && symbol->IsLimited() ? symbol->GetFirstDef() : nullptr;
  const i32 channel = load->GetSwizzle(kAddressSrc).UniformSelector();
  if (!def || channel < 0 || !def->IsDeclChannelSet(u32(channel)) || load->HasSrcModifier(kAddressSrc)) {
    return std::nullopt;
  }
  return def->Literal().components[channel].value;
}

// A value that the client knows is written over the channel of the load's result that it names; the load's result
// is the move's previous value, so that the other channels keep what the load read. A channel that the load does not
// write keeps what it held.
void ApplyKnownValues(SCShaderUnit& unit, SCInst* load, std::span<const SCConstantValue> values) {
  const std::optional<u32> vector = GetKnownVector(load);
  if (!vector || load->Operand(1).regType != RegType::ConstBuffer) return;
  for (const SCConstantValue& known : values) {
    if (i32(known.slot) != load->Operand(1).regNum || known.vector != *vector || !load->mask.Writes(known.component)) {
      continue;
    }
    SCInst* const move = SCCreateInst(unit, IrOp::Mov, {load->GetDstSymbol(), ChannelMask::Of(u32{known.component})},
                                      {IntLiteral(known.value)});
    move->AppendSrc(load->GetDstSymbol());
    load->Block()->InsertAfter(load, move);
    unit.LinkInstOperands(move);
  }
}

}  // namespace

void SCShaderUnit::ApplyResourceValueList() {
  const std::span<const SCConstantValue> values = compiler_.Input().constantValues;
  if (values.empty()) return;
  for (const SCBlock* const block : blocks_) {
    for (SCInst* const inst : block->Insts()) {
      if (inst->Is(IrOp::LoadConstant)) ApplyKnownValues(*this, inst, values);
    }
  }
}

void SCShaderUnit::PromoteArrays() {
  if (!compiler_.IsOptionEnabled(Option::ExpandPlaceholderResources) || arrays.empty()) return;
  if (!compiler_.IsDebuggable()) ArrayPromoter(*this).Run();
  for (ArrayInfo& array : arrays) array.size = DivRoundUp(array.size * array.DwordsPerElement(), kNumChannels);
}

}  // namespace qor::sc
