// Executes the middle IR for one thread, and collects what it exports.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "compiler/ir/evaluate.h"
#include "compiler/ir/printer.h"
#include "compiler/middle/numbering/simplify_context.h"

namespace qor::sc {

// Runs either form. In SSA form, reading a channel that its definition does not provide fails the test.
class Interpreter {
 public:
  // Gives the value of an input register's channel.
  using Inputs = std::function<u32(u32 number, u32 channel)>;

  explicit Interpreter(Inputs inputs) : inputs_(std::move(inputs)) {}

  std::vector<u32> Run(const SCShaderUnit& unit) {
    RunFunction(unit.Entry(), 0);
    return outputs_;
  }

 private:
  using Value = std::array<std::optional<u32>, kNumChannels>;

  void RunFunction(SCBlock* block, u32 edge) {
    while (!block->IsExit() && !block->IsSubrExit()) {
      RunPhis(block, edge);
      for (const SCInst* const inst : block->Insts()) {
        if (!inst->IsPhi()) RunInst(inst);
      }
      if (auto* const call = block->As<SCCallBlock>())
        RunFunction(call->callee, u32(call->callee->FindCallerIndex(call)));
      SCBlock* next = block->GetSucc(0);
      if (const auto* const header = block->As<SCIfHeaderBlock>()) {
        next = header->condition->EvaluateCompare(Read(header->condition, 1, kX), 0) ? header->thenBlock
                                                                                     : header->elseBlock;
      }
      edge = u32(next->FindPredIndex(std::exchange(block, next)));
    }
  }

  void RunPhis(const SCBlock* block, u32 edge) {
    std::map<const void*, Value> merged;
    for (const SCInst* const phi : block->Insts()) {
      if (!phi->IsPhi()) continue;
      for (const u32 channel : phi->WrittenChannels()) merged[phi][channel] = Read(phi, edge + 1, channel);
    }
    for (const auto& [phi, value] : merged) values_[phi] = value;
  }

  const Value& ValueOf(const SCInstOperand& src) { return values_[src.def ? src.def : static_cast<void*>(src.symbol)]; }

  u32 Read(const SCInst* inst, u32 k, u32 position) {
    const SCInstOperand& src = inst->Operand(k);
    const SCInst* const literal = src.def ? src.def : src.symbol->IsLimited() ? src.symbol->GetFirstDef() : nullptr;
    const u32 channel = src.swizzle[position];
    const std::optional<u32> bits = channel >= kNumChannels           ? std::nullopt
                                    : literal && literal->IsLiteral() ? literal->Literal().components[channel].value
                                                                      : ValueOf(src)[channel];
    if (!bits) throw std::runtime_error("a channel without a value is read by " + PrintInst(inst));
    return inst->ApplySrcModifiers(k, position, *bits, sizeof(float));
  }

  u32 Compute(const SCInst* inst, u32 channel) {
    if (inst->Is(IrOp::RegisterInput)) return inputs_(inst->RegisterInput().number, channel);
    if (inst->Is(IrOp::LoadArray)) return Element(inst, RegType::Array, 2)[channel].value_or(0);
    if (inst->Is(IrOp::LdsRead)) return Element(inst, RegType::Lds, 1)[kX].value_or(0);
    std::array<u32, 3> srcs{};
    for (const u32 k : inst->FixedSrcs()) {
      srcs[k - 1] = Read(inst, k, inst->HasScalarLayout() ? ScalarSrcPosition(k) : channel);
    }
    const u32 bits = Apply(inst->Opcode(), srcs);
    return inst->HasExtraState() ? ApplyResultModifiers(inst, bits) : bits;
  }

  static u32 Apply(IrOp op, std::array<u32, 3> srcs) {
    if (op == IrOp::ScopeCopy) return srcs[0];
    if (op == IrOp::FMad) return *Evaluate(IrOp::FAdd, *Evaluate(IrOp::FMul, srcs[0], srcs[1]), srcs[2]);
    return Evaluate(op, srcs[0], srcs[1], srcs[2]).value();
  }

  // Arrays and LDS.
  Value& Element(const SCInst* access, RegType memory, u32 k) { return memory_[{memory, Read(access, k, kX)}]; }

  void RunInst(const SCInst* inst) {
    if (inst->Is(IrOp::Export)) {
      for (const u32 channel : inst->WrittenChannels()) outputs_.push_back(Read(inst, 1, channel));
    }
    if (inst->Is(IrOp::StoreArray)) {
      for (const u32 channel : inst->WrittenChannels())
        Element(inst, RegType::Array, 2)[channel] = Read(inst, 1, channel);
    }
    if (inst->Is(IrOp::LdsWrite)) Element(inst, RegType::Lds, 1)[kX] = Read(inst, 2, kX);
    if (inst->DstType() != RegType::Temp || inst->Is(IrOp::Undefined)) return;
    Value value = inst->HasExtraSrc() ? ValueOf(inst->Operand(inst->numSrcs)) : Value();
    for (const u32 channel : inst->WrittenChannels()) value[channel] = Compute(inst, channel);
    values_[inst->Unit().IsSsaForm() ? static_cast<const void*>(inst) : inst->GetDstSymbol()] = value;
  }

  Inputs inputs_;
  std::map<const void*, Value> values_;
  std::map<std::pair<RegType, u32>, Value> memory_;
  std::vector<u32> outputs_;
};

}  // namespace qor::sc
