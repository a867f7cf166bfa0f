// Runs a unit straight from its symbol form.
#pragma once

#include <cmath>
#include <functional>
#include <map>

#include "compiler/ir/evaluate.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {

using Vector = std::array<u32, kNumChannels>;
using Temps = std::map<i32, Vector>;

inline Vector Floats(float x, float y, float z, float w) {
  return {FloatBits(x), FloatBits(y), FloatBits(z), FloatBits(w)};
}

// Knows temporaries, literals, per-channel arithmetic and control flow. A model supplies anything else.
class SymbolInterpreter {
 public:
  // Gives the instruction's result, or nothing to leave it to the interpreter.
  using Model = std::function<std::optional<Vector>(const SCInst*, SymbolInterpreter&)>;

  explicit SymbolInterpreter(Temps temps, Model model = {}) : temps_(std::move(temps)), model_(std::move(model)) {}

  Temps Run(const SCShaderUnit& unit) {
    RunFunction(unit.Entry());
    return temps_;
  }

  // What a register of another kind (a vertex's offset, say) holds when the run starts.
  void Preset(const SCIlSymbol* symbol, const Vector& value) { systemValues_[symbol] = value; }

  u32 Read(const SCInst* inst, u32 k, u32 position) {
    constexpr u32 kSign = 1u << 31;
    const SCInstOperand& src = inst->Operand(k);
    const u32 channel = src.swizzle[position];
    const u32 value = IsRegister(src) || systemValues_.contains(src.symbol)
                          ? RegisterOf(src).at(channel)
                          : src.symbol->GetFirstDef()->Literal().components.at(channel).value;
    return (src.abs ? value & ~kSign : value) ^ (src.neg ? kSign : 0);
  }

 private:
  static bool IsRegister(const SCInstOperand& operand) { return InfoOf(operand.regType).Has(RegTypeFlag::Value); }

  Vector& RegisterOf(const SCInstOperand& operand) {
    return operand.regType == RegType::Temp ? temps_[operand.regNum] : systemValues_[operand.symbol];
  }

  // A call runs the subroutine to its exit, and goes on behind the call.
  void RunFunction(const SCBlock* block) {
    while (block && !block->IsExit() && !block->IsSubrExit()) {
      if (const auto* const call = block->As<SCCallBlock>()) RunFunction(call->callee);
      block = RunBlock(block);
    }
  }

  const SCBlock* RunBlock(const SCBlock* block) {
    for (const SCInst* const inst : block->Insts()) {
      if (inst->Is(IrOp::IfTest)) {
        const auto* const header = block->As<SCIfHeaderBlock>();
        return inst->EvaluateCompare(Read(inst, 1, kX), 0) ? header->thenBlock : header->elseBlock;
      }
      if (inst->Is(IrOp::TableJump)) return CaseOf(block->As<SCJumpTableBlock>(), Read(inst, 1, kX));
      if (inst->Is(IrOp::Return)) return FindEnd(block, inst->Return().functionId);
      if (inst->Is(IrOp::SwitchBreak)) return FindCaseFooter(block);
      const std::optional<Vector> modelled = model_ ? model_(inst, *this) : std::nullopt;
      // A model may also give what a register of another kind (an address register, say) holds.
      if (inst->DstType() == RegType::Temp || modelled || (IsRegister(inst->Dst()) && inst->Has(OpTrait::AluClass)))
        Compute(inst, modelled);
    }
    return block->GetSucc(0);
  }

  // A value of no case takes the last, as the compares that a jump table becomes do.
  static const SCBlock* CaseOf(const SCJumpTableBlock* table, u32 value) {
    u32 chosen = 0;
    while (chosen + 1 < table->succs.size() && table->caseValues[chosen] != value) ++chosen;
    return table->GetSucc(chosen);
  }

  // A function that is not inlined ends at the exit, or at its subroutine's, unless its end is marked.
  static const SCBlock* FindEnd(const SCBlock* block, u32 functionId) {
    const auto ends = [&](const SCBlock* b) {
      if (const auto* const end = b->As<SCInlineFuncEndBlock>()) return end->functionId == functionId;
      return functionId == 0 && (b->IsExit() || b->IsSubrExit());
    };
    while (!ends(block)) block = block->Next();
    return block;
  }

  static const SCBlock* FindCaseFooter(const SCBlock* block) {
    for (;; block = block->Next()) {
      if (const auto* const header = block->As<SCIfHeaderBlock>()) {
        block = header->footer;
      } else if (block->IsIfFooter() && block->As<SCIfFooterBlock>()->header->isCase) {
        return block;
      }
    }
  }

  // A model gives what a load reads; its result swizzle picks the channel, or a zero, that lands in each channel.
  static u32 Picked(const SCInst* inst, const Vector& read, u32 channel) {
    const u32 select = inst->HasResultSwizzle() ? inst->GetResultSwizzle()[channel] : channel;
    if (select == Swizzle::kZero) return 0;
    return select < kNumChannels ? read[select] : read[channel];
  }

  void Compute(const SCInst* inst, const std::optional<Vector>& modelled) {
    Vector result = RegisterOf(inst->Dst());
    for (const u32 channel : inst->WrittenChannels()) {
      const auto source = [&](u32 k) {
        return k > inst->numSrcs ? 0 : Read(inst, k, inst->HasScalarLayout() ? ScalarSrcPosition(k) : channel);
      };
      result[channel] = modelled              ? Picked(inst, *modelled, channel)
                        : inst->Is(IrOp::Mov) ? source(1)
                                              : Evaluate(inst->Opcode(), source(1), source(2), source(3),
                                                         inst->Unit().StageTarget().GetAngleUnit())
                                                    .value();
      if (inst->outputScale != 0)
        result[channel] = FloatBits(std::ldexp(FloatFromBits(result[channel]), inst->outputScale));
      if (inst->Has(InstFlag::Clamp))
        result[channel] = FloatBits(std::clamp(FloatFromBits(result[channel]), 0.0f, 1.0f));
    }
    RegisterOf(inst->Dst()) = result;
  }

  Temps temps_;
  std::map<const SCIlSymbol*, Vector> systemValues_;
  Model model_;
};

}  // namespace qor::sc
