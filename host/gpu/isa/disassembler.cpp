// Printing of decoded instructions.
#include "host/gpu/isa/disassembler.h"

#include <bit>

#include "host/gpu/isa/instruction.h"
#include "host/gpu/stop.h"

namespace qor::gpu {
namespace {

// Indexed by Select. The last entry is empty because a whole register needs no suffix.
constexpr const char* kSelectNames[] = {".b0", ".b1", ".b2", ".b3", ".lo", ".hi", ""};

std::string RegisterText(char file, const Operand& operand) {
  if (operand.dwords == 1) return Printf("%c%u", file, operand.index);
  return Printf("%c[%u:%u]", file, operand.index, operand.index + operand.dwords - 1);
}

// The special registers are told apart by number, and a single one gets its half from the parity
// of that number: 107 is vcc_hi, 126 exec_lo.
std::string ScalarText(const Operand& operand) {
  if (operand.index < kVcc) return RegisterText('s', operand);
  if (operand.index == kM0) return "m0";
  const std::string pair = operand.index < kExec ? "vcc" : "exec";
  return operand.dwords == 2 ? pair : pair + (operand.index % 2 ? "_hi" : "_lo");
}

// Patterns from -16 to 64 print as integers even for float types, where they would be zero, tiny
// denormals or NaN. Other finite floats get a point or an exponent, so the integer 2 prints as "2"
// and 0x40000000 as an F32 prints as "2.0".
std::string ConstantText(u64 value, Type type) {
  const i64 integer = DwordsOf(type) > 1 ? i64(value) : i32(value);
  if (integer >= -16 && integer <= 64) return std::to_string(integer);
  if (type != Type::F32 && type != Type::F64) return Printf("0x%lx", value);
  const std::string text =
      type == Type::F32 ? Printf("%.9g", FloatFromBits(u32(value))) : Printf("%.17g", std::bit_cast<double>(value));
  // Both "nan" and "inf" contain an n, which no finite number does, so these fall back to their
  // bits.
  if (text.find('n') != std::string::npos) return Printf("0x%lx", value);
  return text.find_first_of(".e") == std::string::npos ? text + ".0" : text;
}

std::string OperandText(const Operand& operand, Type type) {
  std::string text;
  switch (operand.kind) {
    case Operand::Kind::None: return "off";
    case Operand::Kind::Sgpr: text = ScalarText(operand); break;
    case Operand::Kind::Vgpr: text = RegisterText('v', operand); break;
    case Operand::Kind::Constant: text = ConstantText(operand.value, type); break;
    case Operand::Kind::Scc: text = "scc"; break;
    case Operand::Kind::VccIsZero: text = "vccz"; break;
    case Operand::Kind::ExecIsZero: text = "execz"; break;
  }
  // Selection is innermost and negation outermost, as in -|sext(v1.b0)|.
  text += kSelectNames[u32(operand.select)];
  if (operand.signExtend) text = "sext(" + text + ")";
  if (operand.absolute) text = "|" + text + "|";
  return operand.negate ? "-" + text : text;
}

std::string TargetText(u32 target) {
  if (target >= kExportParameter0) return Printf("param%u", target - kExportParameter0);
  if (target >= kExportPosition0) return Printf("pos%u", target - kExportPosition0);
  if (target == kExportDepth) return "depth";
  return target == kExportNull ? "null" : Printf("color%u", target);
}

bool IsBranch(const OpInfo& info) {
  return info.format == Format::Sopp && (info.op == Op::s_branch || info.name.starts_with("s_cbranch"));
}

// Builds the text by appending in reading order, with `items_` choosing between the space after
// the name and the commas. It holds references to the instruction and its entry, so it must not
// outlive them.
class Printer {
 public:
  explicit Printer(const Instruction& inst) : inst_(inst), info_(*inst.info), text_(info_.name) {}

  std::string Run() {
    if (info_.format == Format::Exp) {
      PrintExport();
    } else if (info_.format == Format::Smem || info_.format >= Format::Ds) {
      PrintMemory();
    } else {
      PrintAlu();
    }
    return text_;
  }

 private:
  void Item(const std::string& item) { text_ += (items_++ ? ", " : " ") + item; }
  void Item(const Operand& operand, Type type = Type::B32) {
    if (operand) Item(OperandText(operand, type));
  }
  void Flag(bool on, const char* name) {
    if (on) text_ += std::string(" ") + name;
  }
  void Field(bool on, const char* name, u32 value) {
    if (on) text_ += Printf(" %s:%u", name, value);
  }

  void PrintAlu() {
    Item(inst_.dst);
    Item(inst_.maskOut);
    // The decoder repeats the destination as source 2 of these, and printing it again would only
    // duplicate the first item.
    const bool accumulates = info_.name.starts_with("v_mac") || info_.op == Op::v_interp_p2_f32;
    for (u32 i = 0; i < (accumulates ? 2 : 3); ++i) Item(inst_.src[i], info_.sources[i]);
    Item(inst_.maskIn, Type::B64);
    PrintImmediate();
    constexpr const char* kOutputModifiers[] = {"", "mul:2", "mul:4", "div:2"};
    Flag(inst_.outputModifier != OutputModifier::None, kOutputModifiers[u32(inst_.outputModifier)]);
    Flag(inst_.clamp, "clamp");
    Flag(inst_.unusedBits == UnusedBits::SignExtend, "sext");
    Flag(inst_.unusedBits == UnusedBits::Preserve, "preserve");
    if (const auto& lanes = inst_.crossLane) {
      text_ += Printf(" dpp:0x%x row_mask:0x%x bank_mask:0x%x", lanes->control, lanes->rowMask, lanes->bankMask);
      Flag(lanes->zeroWhenInvalid, "bound_ctrl");
    }
  }

  void PrintImmediate() {
    const u32 immediate = inst_.immediate;
    if (IsBranch(info_)) return Item(std::to_string(i16(immediate)));
    if (IsInterpolation(info_)) {
      // Immediates 0, 1 and 2 print as vertex1, vertex2 and vertex0.
      if (info_.op == Op::v_interp_mov_f32) Item(Printf("vertex%u", (immediate + 1) % 3));
      Item(Printf("attr%u.%c", inst_.attribute, "xyzw"[inst_.channel]));
      return Flag(inst_.highHalf, "high");
    }
    switch (info_.op) {
      case Op::s_waitcnt:
        for (const auto& [name, field] : {std::pair{"vmcnt", kWaitVm}, {"expcnt", kWaitExp}, {"lgkmcnt", kWaitLgkm}}) {
          // A counter at its maximum asks for no wait and is left out; an immediate of 0 prints
          // all three.
          if (field.Get(immediate) != field.Max()) text_ += Printf(" %s(%u)", name, field.Get(immediate));
        }
        break;
      case Op::s_getreg_b32:
      case Op::s_setreg_b32:
      case Op::s_setreg_imm32_b32:
        Item(Printf("hwreg(%u, %u, %u)", kHwRegId.Get(immediate), kHwRegOffset.Get(immediate),
                    kHwRegSizeMinus1.Get(immediate) + 1));
        break;
      default:
        // A Sopk immediate is already among the sources, where the decoder put it, so printing it
        // here would repeat it. s_nop shows its count even at 0.
        if (info_.op == Op::s_nop || (immediate != 0 && info_.format != Format::Sopk)) Item(std::to_string(immediate));
    }
  }

  void PrintMemory() {
    const bool isBuffer = info_.format == Format::Mubuf || info_.format == Format::Mtbuf;
    const bool dataComesFirst = info_.format != Format::Ds && info_.format != Format::Flat;
    // Buffers and images use one register field for data and result, so a returning atomic needs
    // it printed only once. Data wins, since it may span more registers.
    Item(dataComesFirst && inst_.data[0] ? inst_.data[0] : inst_.dst);
    // A buffer access without an address shows "off" here. This goes through OperandText because
    // Item would skip an empty operand.
    if (inst_.address || (isBuffer && inst_.resource)) Item(OperandText(inst_.address, Type::B32));
    if (!dataComesFirst) {
      for (const Operand& data : inst_.data) Item(data);
    }
    Item(inst_.resource);
    Item(inst_.sampler);
    Item(inst_.scalarOffset);
    Flag(inst_.hasIndex, "idxen");
    Flag(inst_.hasOffset, "offen");
    Flag(inst_.hasAddress64, "addr64");
    // Paired accesses split the 16 bits into two offsets: 0x0201 prints offset0:1 offset1:2.
    Field(info_.pairStride, "offset0", Bits<0, 8>(inst_.immediate));
    Field(info_.pairStride, "offset1", Bits<8, 8>(inst_.immediate));
    Field(!info_.pairStride && inst_.immediate, "offset", inst_.immediate);
    Field(info_.format == Format::Mtbuf, "dfmt", inst_.dataFormat);
    Field(info_.format == Format::Mtbuf, "nfmt", inst_.numberFormat);
    if (info_.format == Format::Mimg) text_ += Printf(" dmask:0x%x", inst_.channelMask);
    Flag(inst_.unnormalized, "unorm");
    Flag(inst_.isArray, "da");
    // Buffer operations have d16 in their names already; images carry it as a flag.
    Flag(inst_.halves && !info_.halves, "d16");
    Flag(inst_.coherent, "glc");
    Flag(inst_.streaming, "slc");
    Flag(inst_.returnsStatus, "tfe");
    Flag(inst_.toSharedMemory, "lds");
    Flag(inst_.isGlobal, "gds");
  }

  void PrintExport() {
    Item(TargetText(inst_.target));
    for (u32 i = 0; i < (inst_.compressed ? 2 : 4); ++i) Item(OperandText(inst_.src[i], Type::B32));
    Flag(inst_.compressed, "compr");
    Flag(inst_.done, "done");
    Flag(inst_.validMask, "vm");
  }

  const Instruction& inst_;
  const OpInfo& info_;
  std::string text_;
  u32 items_ = 0;
};

}  // namespace

std::string ToText(const Instruction& inst) { return Printer(inst).Run(); }

std::string Disassemble(Generation generation, std::span<const u32> code) {
  std::string listing;
  for (size_t at = 0; at < code.size();) {
    u32 dwords = 1;
    std::string text;
    // A fault from Decode leaves `dwords` at 1, so an unknown word costs one line and the listing
    // goes on at the very next word.
    try {
      const Instruction inst = Decode(generation, code.subspan(at));
      dwords = inst.dwords;
      text = ToText(inst);
      // The offset counts dwords from the word after the branch: at dword 2 with immediate 0xFFFE
      // the target is 4 * (2 + 1 - 2) = byte 4.
      if (IsBranch(*inst.info)) text += Printf("  ; to %04zx", 4 * (at + 1 + i16(inst.immediate)));
    } catch (const Fault& fault) {
      text = "; " + fault.message;
    }
    // The decoder has checked that the second word exists, so `at + 1` is in range.
    const std::string second = dwords > 1 ? Printf("%08x", code[at + 1]) : "";
    listing += Printf("%04zx: %08x %8s  %s\n", 4 * at, code[at], second.c_str(), text.c_str());
    at += dwords;
  }
  return listing;
}

}  // namespace qor::gpu
