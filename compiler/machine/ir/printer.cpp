// Writes machine instructions and graphs as text.
#include "compiler/machine/ir/printer.h"

#include <cinttypes>
#include <cstdio>

#include "compiler/machine/cfg/cfg.h"

namespace qor::sc {
namespace {

using std::to_string;

// clang-format off
constexpr const char* kKindNames[] = {
    "_", "v", "s", "m0", "exec", "vcc", "scc", "flat_scratch", "hwreg", "%v", "%s", "%mask", "%m", "attr", "?",
    "pos", "null", "depth", "color", "param",
    "lds", "gds", "uav", "ring", "global", "scratch", "tess_factor", "token", "?",
    "stack", "live", "out", "", "B", "function", "special35", "special36", "special37", "special38", "special39", "symbol"};
// Indexed by the numeric value of the condition, so the names must stay in the order of the enum.
// The same holds for the two tables below.
constexpr const char* kConditionNames[] = {
    "", "eq", "ne", "gt", "ge", "lt", "le", "lg", "ngt", "nge", "nlt", "nle", "nlg", "class"};
// The empty first name makes Flag print nothing for an access without an atomic operation.
constexpr const char* kAtomicNames[] = {
    "", "max", "min", "add", "dec", "inc", "rsub", "sub", "exchange", "and", "or", "xor"};
constexpr const char* kRegionNames[] = {"function", "loop", "switch", "if-then", "if-else", "region"};
// clang-format on

std::string PrintImmediate(u64 value) {
  // 256 is printed as 256, and 257 as 0x101.
  constexpr u64 kLargestDecimal = 256;
  // The longest text is 0x with 16 digits and the terminator, 19 characters, so nothing is cut
  // off.
  char text[24];
  std::snprintf(text, sizeof text, value <= kLargestDecimal ? "%" PRIu64 : "0x%" PRIx64, value);
  return text;
}

// A null operand becomes a dash, which keeps the position of the others readable. Immediates are
// handled before the kind name is looked up, since they print a value and not a register.
std::string PrintOperand(const SCMachineOperand* operand) {
  using enum OperandKind;
  if (!operand) return "-";
  if (operand->IsImmediate()) return PrintImmediate(operand->value);
  const OperandKind kind = operand->kind;
  const std::string name = kKindNames[ToUnderlying(kind)];
  // There is one register of each of these kinds, or none at all, so a number would say nothing.
  if (kind == None || (kind >= M0 && kind <= FlatScratch)) return name;
  // A physical register of 8 bytes at 4 prints as s[4:5], because 4 + 2 - 1 = 5. Virtual registers
  // keep a single number even when they are wide.
  if (operand->Dwords() > 1 && (kind == Vgpr || kind == Sgpr)) {
    return name + "[" + to_string(operand->reg) + ":" + to_string(operand->reg + i32(operand->Dwords()) - 1) + "]";
  }
  return name + to_string(operand->reg);
}

std::string PrintSrc(const SCMachineInst& inst, u32 index) {
  const SCMachineSrcSlot slot = inst.GetSrcSlot(index);
  std::string text = PrintOperand(slot.operand);
  // The part is shown only if the slot reads less than the whole operand. The high half of an
  // 8-byte virtual register 7 reads %v7<4,4>: offset 4, size 4.
  if (slot.operand && (slot.offset != 0 || slot.size != slot.operand->size)) {
    text += "<" + to_string(slot.offset) + "," + to_string(slot.size) + ">";
  }
  if (const SCMachineInstValu* valu = inst.AsValu()) {
    // The modifiers wrap from the inside out, giving -|sext(%v7)|. The order matters to the
    // reader: the negation applies after the absolute value.
    if (valu->GetSrcSext(index)) text = "sext(" + text + ")";
    if (valu->GetSrcAbs(index)) text = "|" + text + "|";
    if (valu->GetSrcNeg(index)) text = "-" + text;
  }
  return text;
}

// Collects the attributes that differ from their usual value.
class AttributeText {
 public:
  // The constructor does all the work and Text only hands out the result. The order of the calls
  // is the order of the attributes in the output.
  explicit AttributeText(const SCMachineInst& inst) {
    if (const auto* valu = inst.AsValu()) AddValu(*valu);
    if (const auto* memory = inst.As<SCMachineInstMemory>()) AddMemory(*memory);
    if (const auto* image = inst.As<SCMachineInstImage>()) AddImage(*image);
    AddOthers(inst);
    Flag("essential", inst.Has(MachineInstFlag::Essential));
    Flag("elided", inst.Has(MachineInstFlag::Elidable));
    Flag("kept", inst.IsKept());
  }

  const std::string& Text() const { return text_; }

 private:
  void Flag(const char* name, bool on) {
    // An empty name is skipped, which lets callers pass a name from a table without testing it.
    if (on && *name) text_ += std::string(" ") + name;
  }

  // Prints a value only if it differs from the usual one, which is zero unless the caller says
  // otherwise. The cast to i64 lets scoped enums through, so they appear as numbers.
  template <typename T>
  void Value(const char* name, T value, T usual = T()) {
    if (value != usual) text_ += std::string(" ") + name + ":" + to_string(i64(value));
  }

  void AddValu(const SCMachineInstValu& valu) {
    Flag("clamp", valu.clamp);
    Flag("precise", valu.precise);
    Value("omod", valu.omod);
    // The usual mode depends on the opcode and the compiler, so it is computed for the
    // instruction. Only a departure from it is printed.
    Value("denorm", valu.denormMode, SCMachineInstValu::ComputeFloatMode(valu.Opcode(), valu.Compiler()));
    Value("round", valu.roundMode, RoundMode::NearestEven);
    Value("dst_offset", valu.dstOffset);
    Value("dst_width", valu.dstWidth, u8{4});
    // What happens to the unused bytes matters only when the destination is written in part.
    if (valu.HasPartialDst()) Value("dst_unused", valu.dstUnused, DstUnused::Preserve);
    if (const auto* crossLane = valu.As<SCMachineInstValuCrossLane>()) {
      Value("lanes", crossLane->crossLaneKind);
      Value("direction", crossLane->crossLaneDirection);
      Flag("bounded", crossLane->bounded);
    }
  }

  void AddMemory(const SCMachineInstMemory& memory) {
    Flag(kAtomicNames[ToUnderlying(memory.atomicOp)], true);
    Value("scope", memory.scope);
    Value("ordering", memory.ordering);
    Flag("barrier", memory.IsBarrierFence());
    if (const auto* ds = memory.As<SCMachineInstDs>()) {
      Value("offset0", ds->offset0);
      Value("offset1", ds->offset1);
      Flag("gds", ds->gds);
    }
    // A typed buffer access can also match the typed case below, which then adds its formats after
    // the common buffer attributes.
    if (const auto* buffer = memory.As<SCMachineInstBuffer>()) {
      Flag("idxen", buffer->idxen);
      Flag("offen", buffer->offen);
      Flag("addr64", buffer->addr64);
      Value("offset", buffer->offset);
      AddCacheBits(*buffer);
      Flag("tfe", buffer->tfe);
    }
    if (const auto* typed = memory.As<SCMachineInstTbuffer>()) {
      Value("dfmt", typed->dataFormat);
      Value("nfmt", typed->numberFormat);
    }
    if (const auto* flat = memory.As<SCMachineInstFlatAddress>()) AddCacheBits(*flat);
  }

  void AddImage(const SCMachineInstImage& image) {
    Flag(kAtomicNames[ToUnderlying(image.atomicOp)], true);
    Value("channels", image.channelMask);
    Value("dim", image.dim);
    Flag("unorm", image.unorm);
    AddCacheBits(image);
    Flag("tfe", image.tfe);
    Flag("d16", image.d16);
    Flag("with_offset", image.withOffset);
    Flag("with_bias", image.withBias);
    Flag("with_compare", image.withCompare);
    Flag("with_clamp", image.withClamp);
  }

  void AddCacheBits(const auto& access) {
    Flag("glc", access.glc);
    Flag("slc", access.slc);
  }

  // At most one of these branches applies, the first that fits. An instruction of another kind
  // adds nothing.
  void AddOthers(const SCMachineInst& inst) {
    if (const auto* exported = inst.As<SCMachineInstExport>()) {
      Value("channels", exported->channelMask);
      Value("format", exported->format, ExportFormat::Undecided);
    } else if (const auto* input = inst.As<SCMachineInstInitValue>()) {
      Value("input", input->inputKind);
      Value("slot", input->inputSlot);
    } else if (const auto* sopp = inst.As<SCMachineInstSopp>()) {
      Value("message", sopp->message);
      Value("stream", sopp->stream);
    } else if (const auto* field = inst.As<SCMachineInstDescriptorBfe>()) {
      Value("dword", field->dwordIndex);
      Value("bit", field->bitOffset);
      Value("width", field->bitWidth);
    }
  }

  std::string text_;
};

std::string PrintBlockList(const char* label, const SCMachineBlock::BlockVector& blocks) {
  // The label is left out along with the blocks, so a block without predecessors has no "from" in
  // its heading.
  std::string text = blocks.empty() ? "" : label;
  for (const SCMachineBlock* block : blocks) text += " B" + to_string(block->Id());
  return text;
}

std::string PrintBlockHeading(const SCMachineBlock& block) {
  std::string text = "B" + to_string(block.Id()) + ":";
  if (const SCRegion* region = block.region) {
    // The header is tested first, so a block that is both header and exit of its region is called
    // the header. A block with none of the three roles gets no region name.
    const char* const role = region->header == &block ? " header"
                             : region->exit == &block ? " exit"
                             : block.IsLoopFooter()   ? " footer"
                                                      : nullptr;
    if (role) text += std::string(" ") + kRegionNames[ToUnderlying(region->Kind())] + role;
  }
  if (block.flags.Has(MachineBlockFlag::WholeQuad)) text += " whole-quad";
  return text + PrintBlockList("  from", block.preds) + PrintBlockList("  to", block.succs) +
         PrintBlockList("  falls to", block.secondarySuccs);
}

}  // namespace

// The text runs from destinations through name, condition and sources to attributes, as in "%v3 =
// name.eq %v1, 5 clamp".
std::string PrintMachineInst(const SCMachineInst* inst) {
  std::string text;
  for (const SCMachineOperand* dst : inst->Dsts()) {
    text += (text.empty() ? "" : ", ") + PrintOperand(dst);
    // The size is added only where it differs from one register of the kind. An 8-byte virtual
    // VGPR prints as %v5:8, while an 8-byte lane mask has its normal size and stays bare.
    if (dst && dst->IsVirtual() && dst->size != GetTypeByteSize(dst->kind)) text += ":" + to_string(dst->size);
  }
  // Without destinations there is no equals sign, and the line starts with the name.
  if (!text.empty()) text += " = ";
  text += inst->Info().name;
  // GetCondition also gives False for instructions that have no condition, so a real False
  // condition is not printed either.
  if (inst->GetCondition() != SCCompareCond::False) {
    text += std::string(".") + kConditionNames[ToUnderlying(inst->GetCondition())];
  }
  for (u32 i = 0; i < inst->GetNumSrcSlots(); ++i) text += (i == 0 ? " " : ", ") + PrintSrc(*inst, i);
  return text + AttributeText(*inst).Text();
}

// Blocks and instructions appear in the order in which the graph holds them, with one heading for
// each block and its instructions indented below. An empty block still gets its heading.
std::string PrintMachineIr(const SCCfg& cfg) {
  std::string text;
  for (const SCMachineBlock* block : cfg.Blocks()) {
    text += PrintBlockHeading(*block) + "\n";
    for (const SCMachineInst* inst : block->Insts()) text += "  " + PrintMachineInst(inst) + "\n";
  }
  return text;
}

}  // namespace qor::sc
