// The middle IR as text.
#include "compiler/ir/printer.h"

#include <cstdio>

#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

template <typename... Args>
std::string Format(const char* format, Args... args) {
  // Longer text is cut to 95 characters, so callers format short pieces and join them as strings.
  // The arguments go through C varargs: pass numbers and C strings, not std::string.
  char text[96];
  std::snprintf(text, sizeof(text), format, args...);
  return text;
}

std::string PrintRegister(const SCInstOperand& operand) {
  // This test comes before the look-up of the type's name, so Unset and the values after it are
  // not looked up.
  if (operand.regType >= RegType::Unset) return "none";
  return InfoOf(operand.regType).name + std::to_string(operand.regNum);
}

std::string PrintSwizzle(Swizzle swizzle) {
  if (swizzle == Swizzle::Identity()) return "";
  std::string text = ".";
  // Selectors 0 to 3 print as channel letters, 4 as _, 5 as 0, 6 as 1, and larger ones as a
  // question mark. Selectors 0, 0, 5, 6 give ".xx01".
  for (const u32 position : kAllChannels) text += "xyzw_01?"[std::min(swizzle[position], 7u)];
  return text;
}

std::string PrintMask(ChannelMask mask) {
  if (mask == ChannelMask::All()) return "";
  std::string text = ".";
  for (const u32 channel : kAllChannels) {
    // A computed channel prints its own letter. The other states pick from the second string by
    // their number: 1 gives _, 2 gives 0 and 3 gives 1.
    text += mask[channel] == ChannelWrite::Computed ? "xyzw"[channel] : "?_01"[ToUnderlying(mask[channel])];
  }
  return text;
}

std::string PrintComponent(LiteralComponent component) {
  // Small integers read best as counts, large ones as bit patterns: 65535 prints in decimal, 65536
  // as 0x10000.
  constexpr u32 kLargestDecimal = 0xFFFF;
  switch (component.kind) {
    case LiteralKind::None: break;
    case LiteralKind::Reference: return Format("ref(%u, %u)", component.ReferenceClass(), component.ReferenceIndex());
    // Nine significant digits are enough to tell any two floats apart: 1.0 prints as 1f, 0.1 as
    // 0.100000001f.
    case LiteralKind::Float: return Format("%.9gf", FloatFromBits(component.value));
    case LiteralKind::Boolean:
    case LiteralKind::Integer: return Format(component.value <= kLargestDecimal ? "%u" : "0x%X", component.value);
  }
  return "_";
}

// A value that all used positions share is printed once.
std::string PrintLiteral(const SCInst* literal, Swizzle swizzle) {
  // Selectors past w name no component, so they yield a default one and do not index the array.
  const auto at = [&](u32 selector) {
    return selector < kNumChannels ? literal->Literal().components[selector] : LiteralComponent();
  };
  // The cast turns a negative selector into a large one, which the lambda above also answers with
  // a default component.
  const LiteralComponent first = at(u32(swizzle.FirstUsedSelector()));
  bool isUniform = true;
  std::string text;
  for (const u32 position : kAllChannels) {
    // Unused positions do not count against uniformity. With components 1, 1, 1, 2 and w unused,
    // the text is {1f}; with w read in its place, all four positions are printed.
    isUniform &= swizzle[position] == Swizzle::kUnused || at(swizzle[position]) == first;
    text += (position == 0 ? "" : ", ") + PrintComponent(at(swizzle[position]));
  }
  return "{" + (isUniform ? PrintComponent(first) : text) + "}";
}

std::string PrintSrc(const SCInst* inst, u32 k) {
  const SCInstOperand& src = inst->Operand(k);
  // A source without a direct definition can still show a literal, through the first definition of
  // a limited symbol.
  const SCInst* const def = src.def                                 ? src.def
                            : src.symbol && src.symbol->IsLimited() ? src.symbol->GetFirstDef()
                                                                    : nullptr;
  std::string text;
  // Channel x decides for the whole literal: if it has no kind, the source is printed by its id or
  // register.
  if (def && def->IsLiteral() && def->Literal().components[kX].kind != LiteralKind::None) {
    text = PrintLiteral(def, src.swizzle);
  } else {
    // Tests the direct definition again, so a value reached through a symbol prints as its
    // register.
    text = (src.def ? Format("%%%u", src.def->Id()) : PrintRegister(src)) + PrintSwizzle(src.swizzle);
  }
  // The bars go on before the sign, so a source with both modifiers reads -|v|.
  if (src.abs) text = "|" + text + "|";
  return src.neg ? "-" + text : text;
}

std::string PrintIo(const IoPayload& io) {
  std::string text = Format(" %s%u usage", InfoOf(io.declaredType).name, io.index);
  for (const ChannelSemantic channel : io.channels)
    text += Format(" %u:%u", ToUnderlying(channel.usage), channel.index);
  return io.stream == 0 ? text : text + Format(" stream %u", io.stream);
}

std::string PrintPayload(const SCInst* inst) {
  // Indexed by the number of the Condition, so the order must follow that enum. Values above None
  // are clamped to it before the look-up.
  constexpr const char* kConditions[] = {"feq", "fne", "fgt", "fge", "flt", "fle", "zero", "nonzero", "ieq", "ine",
                                         "igt", "ige", "ilt", "ile", "ugt", "uge", "ult",  "ule",     "none"};
  // Indexed by the number of the AtomicOp, without a clamp: a new operation needs its name here.
  // Entry 0 is empty, so an access without an atomic operation adds nothing.
  constexpr const char* kAtomicOps[] = {"",      " max", " min",  " add", " dec", " inc",
                                        " rsub", " sub", " swap", " and", " or",  " xor"};
  const auto atomic = [&](AtomicOp op) { return kAtomicOps[ToUnderlying(op)]; };

  // The payloads are views of the same bytes, so the opcode must be tested before a view is read.
  // The resource text comes last, for what the earlier tests let through.
  if (inst->Is(IrOp::Literal)) return " " + PrintLiteral(inst, Swizzle::Identity());
  if (inst->IsOutputWrite() || inst->Is(IrOp::PixelInput)) return PrintIo(inst->Io());
  if (inst->Is(IrOp::IfCompare, IrOp::IfTest, IrOp::IfBool)) {
    return Format(" %s", kConditions[ToUnderlying(std::min(inst->Branch().condition, Condition::None))]);
  }
  if (inst->Is(IrOp::Emit, IrOp::Cut, IrOp::EmitThenCut)) return Format(" stream %u", inst->Io().stream);
  if (inst->Is(IrOp::Fence)) return inst->Fence().isBarrier ? " barrier" : "";
  if (inst->Has(OpTrait::Lds)) return atomic(inst->Memory().atomicOp);
  if (inst->Has(OpTrait::Gds)) return atomic(inst->Gds().atomicOp);
  if (inst->GetResourceNumber() < 0) return "";
  // The letter is u where the access has a resource slot, and t otherwise. The atomic operation is
  // read for view accesses alone, since other payloads hold other data in those bytes.
  return Format(" %c%d %s%s", inst->GetResourceSlot() >= 0 ? 'u' : 't', inst->GetResourceNumber(),
                InfoOf(inst->GetResourceDimension()).name, inst->IsUavAccess() ? atomic(inst->Uav().atomicOp) : "");
}

std::string PrintAttributes(const SCInst* inst) {
  constexpr std::pair<InstFlag, const char*> kFlags[] = {{InstFlag::Root, " root"},
                                                         {InstFlag::Precise, " precise"},
                                                         {InstFlag::Needed, " needed"},
                                                         {InstFlag::TargetDstReg, " fixed"},
                                                         {InstFlag::NonUniformResource, " nonuniform"}};
  // PrintInst puts a literal's value right after the opcode name, so it is left out here and not
  // printed twice.
  std::string text = inst->Is(IrOp::Literal) ? "" : PrintPayload(inst);
  if (inst->GetResultSwizzle() != Swizzle::Identity()) text += " result" + PrintSwizzle(inst->GetResultSwizzle());
  if (inst->indexBase != 0) text += Format(" base %u", inst->indexBase);
  for (const auto& [flag, name] : kFlags) {
    if (inst->Has(flag)) text += name;
  }
  return text.empty() ? text : "  ;" + text;
}

std::string PrintEdges(const char* label, const SCArenaVector<SCBlock*>& edges) {
  std::string text = edges.empty() ? "" : label;
  for (const SCBlock* const block : edges) text += Format(" B%u", block->Id());
  return text;
}

}  // namespace

std::string PrintInst(const SCInst* inst) {
  std::string text = Format("%%%u ", inst->Id());
  if (inst->DstType() != RegType::Unset) text += PrintRegister(inst->Dst()) + PrintMask(inst->mask) + " = ";
  text += inst->Info().name;
  // The scale is a power of two: 1 prints _x2, 2 prints _x4 and -1 prints _d2.
  if (inst->outputScale != 0)
    text += Format("_%c%d", inst->outputScale > 0 ? 'x' : 'd', 1 << std::abs(inst->outputScale));
  if (inst->Has(InstFlag::Clamp)) text += "_sat";
  if (inst->Is(IrOp::Literal)) text += PrintPayload(inst);
  for (const u32 k : inst->Srcs()) {
    // Sources count from 1. The test for the extra source comes first, so that it reads "keeps"
    // even when it is the only one.
    text += k > inst->GetNumSrcsBeforeExtra() ? " keeps " : k == 1 ? " " : ", ";
    text += PrintSrc(inst, k);
  }
  return text + PrintAttributes(inst);
}

// Blocks appear in the unit's own order, each with its edges on the heading line and its
// instructions indented below.
std::string PrintUnit(const SCShaderUnit& unit) {
  std::string text;
  for (const SCBlock* const block : unit.Blocks()) {
    text += Format("B%u %s", block->Id(), block->GetKindName());
    text += PrintEdges("  from", block->preds) + PrintEdges("  to", block->succs) + "\n";
    for (const SCInst* const inst : block->Insts()) text += "  " + PrintInst(inst) + "\n";
  }
  return text;
}

}  // namespace qor::sc
