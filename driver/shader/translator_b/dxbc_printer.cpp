/*
 * Turns decoded instructions into assembly text that is appended to a character vector. The kind
 * of the opcode picks one of several printers, and they all write through a TextWriter that lives
 * for one instruction. That writer remembers whether an append failed and whether a float was
 * printed in fixed notation. Numeric codes become names through tables in which the position is
 * the code. A declaration is written in three steps: what precedes its operands, the operands, and
 * what follows them.
 */
#include "driver/shader/translator_b/dxbc_printer.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace qor::translator {
namespace {

namespace opcode_token = dxbc::opcode_token;
using dxbc::Kind;

// Indexed by OperandType, so the order must stay that of the enum. The two empty entries hold the
// places of the immediates, which Operand writes in a form of their own.
constexpr std::string_view kOperandPrefixes[] = {"r",
                                                 "v",
                                                 "o",
                                                 "x",
                                                 "",
                                                 "",
                                                 "s",
                                                 "t",
                                                 "cb",
                                                 "icb",
                                                 "label",
                                                 "vPrim",
                                                 "oDepth",
                                                 "null",
                                                 "rasterizer",
                                                 "oMask",
                                                 "m",
                                                 "fb",
                                                 "ft",
                                                 "fp",
                                                 "functionInput",
                                                 "functionOutput",
                                                 "vOutputControlPointID",
                                                 "vForkInstanceID",
                                                 "vJoinInstanceID",
                                                 "vicp",
                                                 "vocp",
                                                 "vpc",
                                                 "vDomain",
                                                 "this",
                                                 "u",
                                                 "g",
                                                 "vThreadID",
                                                 "vThreadGroupID",
                                                 "vThreadIDInGroup",
                                                 "vCoverage",
                                                 "vThreadIDInGroupFlattened",
                                                 "vGSInstanceID",
                                                 "oDepthGE",
                                                 "oDepthLE",
                                                 "vCycleCounter",
                                                 "oStencilRef"};
constexpr std::string_view kComponents[] = {"x", "y", "z", "w"};
// Indexed by dxbc::Dimension, and used both for declarations and for the dimension that an
// extended token gives.
constexpr std::string_view kDimensions[] = {
    "unknown",          "buffer",      "texture1d",        "texture2d",      "texture2dms",
    "texture3d",        "texturecube", "texture1darray",   "texture2darray", "texture2dmsarray",
    "texturecubearray", "raw_buffer",  "structured_buffer"};
constexpr std::string_view kReturnTypes[] = {"??",    "unorm", "snorm",  "sint",      "uint",
                                             "float", "mixed", "double", "continued", "unused"};
// Indexed by the query result field of ResInfo; code 0 adds nothing to the mnemonic.
constexpr std::string_view kQuerySuffixes[] = {"", "_rcpfloat", "_uint"};
constexpr std::string_view kSamplerModes[] = {"mode_default", "mode_comparison", "mode_mono"};
// The codes 6 to 9 have no name, and their placeholders keep linelist_adj at 10 and
// trianglestrip_adj at 13.
constexpr std::string_view kOutputTopologies[] = {
    "undefined", "pointlist", "linelist", "linestrip",    "trianglelist",  "trianglestrip",    "??",
    "??",        "??",        "??",       "linelist_adj", "linestrip_adj", "trianglelist_adj", "trianglestrip_adj"};
constexpr std::string_view kTessDomains[] = {"domain_undefined", "domain_isoline", "domain_tri", "domain_quad"};
constexpr std::string_view kTessPartitionings[] = {"partitioning_undefined", "partitioning_integer",
                                                   "partitioning_pow2", "partitioning_fractional_odd",
                                                   "partitioning_fractional_even"};
constexpr std::string_view kTessOutputs[] = {"output_undefined", "output_point", "output_line", "output_triangle_cw",
                                             "output_triangle_ccw"};
// Indexed by the word behind the operand of a system value declaration: 1 is position, 11 the
// first of the tessellation factors.
constexpr std::string_view kSystemValues[] = {"undefined",
                                              "position",
                                              "clip_distance",
                                              "cull_distance",
                                              "rendertarget_array_index",
                                              "viewport_array_index",
                                              "vertex_id",
                                              "primitive_id",
                                              "instance_id",
                                              "is_front_face",
                                              "sampleIndex",
                                              "finalQuadUeq0EdgeTessFactor",
                                              "finalQuadVeq0EdgeTessFactor",
                                              "finalQuadUeq1EdgeTessFactor",
                                              "finalQuadVeq1EdgeTessFactor",
                                              "finalQuadUInsideTessFactor",
                                              "finalQuadVInsideTessFactor",
                                              "finalTriUeq0EdgeTessFactor",
                                              "finalTriVeq0EdgeTessFactor",
                                              "finalTriWeq0EdgeTessFactor",
                                              "finalTriInsideTessFactor",
                                              "finalLineDetailTessFactor",
                                              "finalLineDensityTessFactor"};
constexpr std::string_view kInterpolations[] = {"undefined",
                                                "constant",
                                                "linear",
                                                "linear centroid",
                                                "linear noperspective",
                                                "linear noperspective centroid",
                                                "linear sample",
                                                "linear noperspective sample"};
// Entry i names bit i of the flag field. PrintDeclarationHead reads the table without a bounds
// check, so a field wider than eight bits needs more names here.
constexpr std::string_view kGlobalFlags[] = {
    "refactoringAllowed", "enableDoublePrecisionFloatOps", "forceEarlyDepthStencil", "enableRawAndStructuredBuffers",
    "skipOptimizations",  "enableMinimumPrecision",        "enableDoubleExtensions", "enableShaderExtensions"};

// A code past a table's end prints as the table's unknown entry would.
template <size_t N>
std::string_view NameIn(const std::string_view (&table)[N], u32 code) {
  return code < N ? table[code] : "??";
}

// The codes below 8 are plain primitives and the next 32 are patches by their number of control
// points: 8 gives patch1, 39 gives patch32, and 40 gives the unknown name.
std::string_view InputPrimitiveName(u32 code) {
  static constexpr std::string_view kNames[] = {"undefined", "point", "line",    "triangle",
                                                "??",        "??",    "lineadj", "triangleadj"};
  static constexpr std::string_view kPatches[] = {
      "patch1",  "patch2",  "patch3",  "patch4",  "patch5",  "patch6",  "patch7",  "patch8",
      "patch9",  "patch10", "patch11", "patch12", "patch13", "patch14", "patch15", "patch16",
      "patch17", "patch18", "patch19", "patch20", "patch21", "patch22", "patch23", "patch24",
      "patch25", "patch26", "patch27", "patch28", "patch29", "patch30", "patch31", "patch32"};
  constexpr u32 kFirstPatch = std::size(kNames);
  return code < kFirstPatch ? kNames[code] : NameIn(kPatches, code - kFirstPatch);
}

// How an immediate value is read: untyped values print as integers, floats or bits as they look most like.
enum class NumberKind : u8 { Untyped, Float, Integer };

// How each operand of an instruction reads its immediate values: 0 untyped, 1 float, 2 integer, operand by operand
// (destination first). An opcode or an operand that is not listed is untyped.
constexpr auto kNumberKinds = [] {
  using enum DxbcOp;
  // An opcode that no call below sets keeps an empty pattern, which NumberKindOf reads as untyped
  // for each operand.
  std::array<std::string_view, dxbc::kOpcodeCount> kinds{};
  // The digits are the values of NumberKind, so the two must change together. An opcode listed in
  // two calls would keep the pattern of the later one. The pattern 0111 of Mad leaves the
  // destination untyped and reads its three sources as floats.
  const auto set = [&](std::string_view pattern, std::initializer_list<DxbcOp> opcodes) {
    for (const DxbcOp opcode : opcodes) kinds[ToUnderlying(opcode)] = pattern;
  };
  set("2", {BreakC, Case, ContinueC, Discard, If, RetC, Switch});
  set("01", {DerivRtx,     DerivRty,       Exp,          Frc,    FToI,     FToU,     Log,
             RoundNe,      RoundNi,        RoundPi,      RoundZ, Rsq,      Sqrt,     DerivRtxCoarse,
             DerivRtxFine, DerivRtyCoarse, DerivRtyFine, Rcp,    F32ToF16, F16ToF32, FToD});
  set("02", {INeg, IToF, Not, UToF, CountBits, FirstBitHi, FirstBitLo, FirstBitShi, BfRev, IToD, UToD});
  set("20", {CallC});
  set("001", {SinCos});
  set("002", {EvalSnapped, EvalSampleIndex});
  set("011", {Add, Div, Dp2, Dp3, Dp4, Eq, Ge, Lt, Min, Max, Mul, Ne});
  set("020", {Ld, ResInfo, LdRaw});
  set("022", {And,      IAdd,      IEq,        IGe,        ILt,        IMax,       IMin,      INe, IShl,
              IShr,     Or,        ULt,        UGe,        UMax,       UMin,       UShr,      Xor, AtomicAnd,
              AtomicOr, AtomicXor, AtomicIAdd, AtomicIMax, AtomicIMin, AtomicUMax, AtomicUMin});
  set("0020", {LdS, LdRawS});
  set("0022", {IMul, UDiv, UMul, UAddC, USubB, ImmAtomicIAdd, ImmAtomicAnd, ImmAtomicOr, ImmAtomicXor, ImmAtomicExch,
               ImmAtomicIMax, ImmAtomicIMin, ImmAtomicUMax, ImmAtomicUMin});
  set("0100", {Sample, Lod, Gather4});
  set("0111", {Mad});
  set("0200", {DMovC});
  set("0202", {LdMs});
  set("0222", {IMad, UMad, UBfe, IBfe, AtomicCmpStore});
  set("00100", {Gather4S});
  set("00202", {LdMsS});
  set("00211", {SwapC});
  set("00222", {ImmAtomicCmpExch});
  set("01001", {SampleC, SampleCLz, SampleL, SampleB, Gather4C});
  set("01100", {Gather4Po});
  set("02222", {Bfi});
  set("001001", {Gather4CS, SampleLS, SampleCLzS, SampleClS});
  set("001100", {Gather4PoS});
  set("010011", {SampleD});
  set("011001", {Gather4PoC});
  set("0010011", {SampleBClS, SampleCClS});
  set("0011001", {Gather4PoCS});
  set("00100111", {SampleDClS});
  return kinds;
}();

// For Ld, with the pattern 020, operand 1 gives Integer and operand 3 lies past the pattern and
// gives Untyped. The opcode indexes the table unchecked, so it must be below kOpcodeCount.
NumberKind NumberKindOf(DxbcOp opcode, u32 operand) {
  const std::string_view pattern = kNumberKinds[ToUnderlying(opcode)];
  return operand < pattern.size() ? NumberKind(pattern[operand] - '0') : NumberKind::Untyped;
}

// Collects the text of one instruction and remembers failures, so the printers need not test each
// append. It refers to the caller's vector, which must outlive it. Use a new writer for each
// instruction, or the float notation of one would carry over to the next.
class TextWriter {
 public:
  TextWriter(Vector<char>& text, dxbc::VersionToken version) : text_(text), version_(version) {}

  bool Ok() const { return ok_; }

  // A failed append does not stop the later ones, so the text may have a gap; Ok() tells about it
  // at the end.
  void Put(std::string_view part) { ok_ &= text_.Append({part.data(), part.size()}); }

  [[gnu::format(printf, 2, 3)]] void Format(const char* format, ...) {
    std::array<char, 64> buffer;
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(buffer.data(), buffer.size(), format, arguments);
    va_end(arguments);
    // vsnprintf returns the length it wanted, so longer text is cut to the 63 characters that the
    // buffer holds beside its terminator. The largest float in %f notation takes 47 with its sign
    // and fits.
    if (length > 0) Put({buffer.data(), std::min<size_t>(size_t(length), buffer.size() - 1)});
  }

  void Unsigned(u32 value) { Format("%u", value); }

  // An untyped word is judged by its bits, and small integers win. 5 prints as 5 and 0xFFFFFFFF as
  // -1, while 0x3F800000 is far above 10000 and prints as 1.000000. A word known to be a float
  // skips the integer test, so its 0 prints as 0.000000. A known integer outside the range prints
  // as bits: 20000 gives 0x00004e20.
  void Immediate(u32 value, NumberKind kind) {
    const i32 signedValue = i32(value);
    const u32 exponent = Bits<23, 8>(value), mantissa = Bits<0, 23>(value);
    // Infinities and NaNs have the exponent 0xFF, and denormals have the exponent 0 with a
    // mantissa that is not 0. An untyped word of such a pattern is unlikely to be meant as a float
    // and prints as bits.
    const bool special = exponent == 0xFF || (exponent == 0 && mantissa != 0);
    if (kind != NumberKind::Float && signedValue >= -10000 && signedValue <= 10000) return Format("%d", signedValue);
    if (kind != NumberKind::Integer && !(kind == NumberKind::Untyped && special)) {
      // Recorded for the doubles that may follow in the same instruction.
      fixed_ = true;
      return Format("%f", double(FloatFromBits(value)));
    }
    Format("0x%08x", value);
  }

  // Doubles follow the notation that the instruction's floats set.
  void Double(u64 bits) {
    double value;
    std::memcpy(&value, &bits, sizeof(value));
    // 0.5 prints as 0.5 on its own, and as 0.500000 when a float was printed earlier in the
    // instruction.
    fixed_ ? Format("%f", value) : Format("%g", value);
  }

  // With printsSelection false the mask or swizzle is left out. With rangeForm true the operand is
  // written as a declared range of registers, unless it is an immediate.
  void Operand(const DxbcOperand& operand, NumberKind kind, bool printsSelection, bool rangeForm);
  void Operands(const DxbcInst& inst);
  void Precise(u32 mask);

  dxbc::VersionToken Version() const { return version_; }

 private:
  void Index(const DxbcIndex& index);
  void Selection(const DxbcOperand& operand);

  Vector<char>& text_;
  const dxbc::VersionToken version_;
  bool ok_ = true;
  // Set when Immediate prints a float, and not cleared afterwards.
  bool fixed_ = false;
};

// Lists the same eight opcodes as DeclaresBinding in the decoder. The two must agree: an opcode
// listed only here would print a space of 0 that the decoder has not read.
bool IsRangeDeclaration(DxbcOp opcode) {
  using enum DxbcOp;
  return opcode == DclResource || opcode == DclConstantBuffer || opcode == DclSampler || opcode == DclUavTyped ||
         opcode == DclUavRaw || opcode == DclUavStructured || opcode == DclResourceRaw ||
         opcode == DclResourceStructured;
}

void TextWriter::Index(const DxbcIndex& index) {
  if (!index.relative) return Unsigned(index.immediate);
  Operand(*index.relative, NumberKind::Untyped, true, false);
  if (index.hasImmediate && index.immediate != 0) {
    Put(" + ");
    Unsigned(index.immediate);
  }
}

void TextWriter::Selection(const DxbcOperand& operand) {
  if (!operand.isVector) return;
  // Has to be tested before selects, as a single component sets both flags and has its selector
  // repeated in the swizzle: .z would otherwise print as .zzzz.
  if (operand.selectsOne) {
    Put(".");
    return Put(kComponents[operand.swizzle[0] & 3]);
  }
  if (operand.selects) {
    Put(".");
    for (const u8 selector : operand.swizzle) Put(kComponents[selector & 3]);
    return;
  }
  // An empty mask prints nothing, not even the dot. The mask 0b1011 prints as .xyw.
  if (operand.mask == 0) return;
  Put(".");
  for (const u32 c : SetBits(operand.mask)) Put(kComponents[c]);
}

// Writes the sign, the opening bar, the operand, its selection and the closing bar, so the
// selection stands inside the bars: -|r0.xyzw|.
void TextWriter::Operand(const DxbcOperand& operand, NumberKind kind, bool printsSelection, bool rangeForm) {
  if (operand.negate) Put("-");
  if (operand.abs) Put("|");
  // An operand that is neither a vector nor a scalar has no values, and as an immediate prints
  // empty parentheses.
  const u32 valueCount = operand.isVector ? 4 : operand.components == dxbc::ComponentCount::One ? 1 : 0;
  if (operand.type == OperandType::Immediate32) {
    Put("l(");
    for (u32 i = 0; i < valueCount; ++i) {
      if (i > 0) Put(", ");
      Immediate(operand.values[i], kind);
    }
    Put(")");
  } else if (operand.type == OperandType::Immediate64) {
    Put("d(");
    const u32 doubles = std::max(valueCount / 2, valueCount);  // a scalar is one double of two words
    // Four words hold at most two doubles: i ends at 1, which reads values[2] and values[3].
    for (u32 i = 0; i < std::min(doubles, 2u); ++i) {
      if (i > 0) Put(", ");
      Double(Make64(operand.values[2 * i], operand.values[2 * i + 1]));
    }
    Put(")");
  } else if (rangeForm) {
    Put(NameIn(kOperandPrefixes, u32(operand.type)));
    // An index that is absent or purely relative counts as 0, so the three numbers are written for
    // any operand. The indices {3, 5, 9} of a resource give t3[5:9].
    const auto immediateOf = [&](u32 i) {
      return i < operand.dimensions && operand.index[i].hasImmediate ? operand.index[i].immediate : 0;
    };
    Format("%u[%u:%u]", immediateOf(0), immediateOf(1), immediateOf(2));
  } else {
    Put(NameIn(kOperandPrefixes, u32(operand.type)));
    // For these types the first index belongs to the name and an immediate one has no brackets, as
    // in x2[5] or cb0[4]. Other types bracket each index when they have several, so an input with
    // the indices 2 and 0 prints as v[2][0].
    const bool firstFollowsOneIndexRule =
        operand.type == OperandType::IndexableTemp || operand.type == OperandType::Sampler ||
        operand.type == OperandType::Resource || operand.type == OperandType::ConstantBuffer ||
        (operand.type == OperandType::Uav && version_.HasRanges());
    for (u32 i = 0; i < operand.dimensions; ++i) {
      const DxbcIndex& index = operand.index[i];
      const bool oneIndexRule = operand.dimensions == 1 || (i == 0 && firstFollowsOneIndexRule);
      // A lone immediate index is bare, as in r3, but a lone relative one needs brackets, as in
      // o[r0.x + 1].
      const bool bracketed = oneIndexRule ? index.relative != nullptr : true;
      if (bracketed) Put("[");
      Index(index);
      if (bracketed) Put("]");
    }
  }
  if (printsSelection) Selection(operand);
  if (operand.abs) Put("|");
  if (operand.nonUniform) Put("non-uniform");
}

void TextWriter::Operands(const DxbcInst& inst) {
  // Only a declaration names a whole range. Other instructions of the same program use the
  // ordinary index form.
  const bool rangeForm = version_.HasRanges() && IsRangeDeclaration(inst.opcode);
  for (u32 i = 0; i < inst.operandCount; ++i) {
    const DxbcOperand& operand = inst.operands[i];
    // A constant buffer's declaration shows a selection only when it selects something.
    const bool fullMask = !operand.selects && operand.mask == 0xF;
    const bool identity = operand.selects && !operand.selectsOne && operand.swizzle == std::array<u8, 4>{0, 1, 2, 3};
    // A constant buffer declared with .xyzw prints as cb0[4] alone, whereas operands of other
    // opcodes show a full mask or an identity swizzle too.
    const bool printsSelection = inst.opcode != DxbcOp::DclConstantBuffer || !(fullMask || identity);
    Put(i == 0 ? " " : ", ");
    Operand(operand, NumberKindOf(inst.opcode, i), printsSelection, rangeForm);
  }
}

// The mask 0xF gives [precise] without a list, 0b0101 gives [precise(xz)], and 0 gives nothing.
void TextWriter::Precise(u32 mask) {
  if (mask == 0) return;
  Put(" [precise");
  if (mask != 0xF) {
    Put("(");
    for (const u32 c : SetBits(mask)) Put(kComponents[c]);
    Put(")");
  }
  Put("]");
}

// The suffix for saturation is part of the mnemonic and so comes before the precise mark, as in
// add_sat [precise].
void PrintStandard(TextWriter& out, const DxbcInst& inst) {
  out.Put(dxbc::GetInfo(inst.opcode).mnemonic);
  if (inst.saturate) out.Put("_sat");
  out.Precise(inst.preciseMask);
  out.Operands(inst);
}

// One bit of the opcode token tells whether the test passes on a value that is not zero, which
// turns if into if_nz or if_z.
void PrintConditional(TextWriter& out, const DxbcInst& inst) {
  out.Put(dxbc::GetInfo(inst.opcode).mnemonic);
  out.Put(inst.Get(opcode_token::kTestsNonZero) ? "_nz" : "_z");
  out.Operands(inst);
}

void PrintSync(TextWriter& out, const DxbcInst& inst) {
  out.Put("sync");
  const u32 uavs = inst.Get(opcode_token::kSyncUavMemory);
  constexpr u32 kGroupUavs = 1, kGlobalUavs = 2;
  // The group bit wins when both UAV bits are set, so at most one of the two suffixes appears. The
  // suffixes for shared memory and threads are independent and keep this order, as in
  // sync_uglobal_g_t.
  if (uavs & kGroupUavs)
    out.Put("_ugroup");
  else if (uavs & kGlobalUavs)
    out.Put("_uglobal");
  if (inst.Get(opcode_token::kSyncSharedMemory)) out.Put("_g");
  if (inst.Get(opcode_token::kSyncThreads)) out.Put("_t");
}

// Rows of four words; a shorter remainder is not shown.
void PrintImmediateConstantBuffer(TextWriter& out, const DxbcInst& inst) {
  out.Put("dcl_immediateConstantBuffer { ");
  const std::span<const u32> words = inst.trailing;
  for (size_t row = 0; row < words.size() / 4; ++row) {
    if (row > 0) out.Put(",\n");
    out.Put("{ ");
    for (u32 i = 0; i < 4; ++i) {
      if (i > 0) out.Put(", ");
      // The buffer does not tell the types of its words, so one row may mix forms such as 3 and
      // 1.000000.
      out.Immediate(words[4 * row + i], NumberKind::Untyped);
    }
    out.Put("}");
  }
  out.Put(" }");
}

void PrintReturnTypes(TextWriter& out, const std::array<u8, 4>& types) {
  for (u32 c = 0; c < 4; ++c) {
    if (c > 0) out.Put(",");
    out.Put(NameIn(kReturnTypes, types[c]));
  }
}

// Splits the word of a declaration into four codes, the shape in which the decoder delivers those
// of an extended token, so that PrintReturnTypes serves both.
std::array<u8, 4> ReturnTypesOf(u32 word) {
  std::array<u8, 4> types;
  for (u32 c = 0; c < 4; ++c) types[c] = u8(dxbc::ReturnTypeOf(c).Get(word));
  return types;
}

// The parts have a fixed order: mnemonic, precise mark, texel offsets, dimension, return types,
// query suffix, operands. A sample with both kinds of extended token begins as
// sample_indexable(texture2d)(float,float,float,float). Parts whose extended token was absent are
// left out.
void PrintResource(TextWriter& out, const DxbcInst& inst) {
  out.Put(dxbc::GetInfo(inst.opcode).mnemonic);
  if (inst.hasDimension) out.Put("_indexable");
  out.Precise(inst.preciseMask);
  // Depends on the token being there and not on its values, so offsets that are all zero still
  // print as (0,0,0).
  if (inst.hasTexelOffsets) out.Format("(%d,%d,%d)", inst.texelOffsets[0], inst.texelOffsets[1], inst.texelOffsets[2]);
  if (inst.hasDimension) {
    out.Put("(");
    out.Put(NameIn(kDimensions, u32(inst.dimension)));
    // The stride is decoded for each dimension token but shown just for structured buffers.
    if (inst.dimension == dxbc::Dimension::StructuredBuffer) out.Format(", stride=%u", inst.structureStride);
    out.Put(")");
  }
  if (inst.returnTypes) {
    out.Put("(");
    PrintReturnTypes(out, *inst.returnTypes);
    out.Put(")");
  }
  if (inst.opcode == DxbcOp::ResInfo) out.Put(NameIn(kQuerySuffixes, inst.Get(opcode_token::kQueryResult)));
  // SampleInfo has an enum of its own for the result field, so the suffix table of ResInfo is not
  // used for it.
  if (inst.opcode == DxbcOp::SampleInfo && inst.Get(opcode_token::kQueryResult) == u32(dxbc::SampleInfoResult::Uint)) {
    out.Put("_uint");
  }
  out.Operands(inst);
}

// A word that the declaration lacks reads as 0, so the printers can ask for words by position
// without a bounds check.
u32 WordOf(const DxbcInst& inst, u32 i) { return i < inst.trailing.size() ? inst.trailing[i] : 0; }

// Writes what stands between the mnemonic and the operands. For DclResource and DclUavTyped it
// begins with an underscore, because the dimension continues the mnemonic. Opcodes that are not
// listed have nothing to show here.
void PrintDeclarationHead(TextWriter& out, const DxbcInst& inst) {
  using enum DxbcOp;
  // These fields overlap, since the meaning of the token's bits depends on the opcode; each may be
  // read only in the case of its own opcode.
  constexpr BitField kSampleCount{16, 7}, kGlobalFlagBits{11, 8}, kOutputTopology{11, 7};
  // Read for any opcode, but meaningful only in the resource and UAV cases that use them.
  const auto dimension = dxbc::Dimension(inst.Get(opcode_token::kDimension));
  const bool coherent = inst.Get(opcode_token::kGloballyCoherent);
  switch (inst.opcode) {
    case DclResource:
      out.Put("_");
      out.Put(NameIn(kDimensions, u32(dimension)));
      // Only the multisampled dimensions have a sample count, so the bits are not shown for
      // others.
      if (dimension == dxbc::Dimension::Texture2DMs || dimension == dxbc::Dimension::Texture2DMsArray) {
        out.Format("(%u)", inst.Get(kSampleCount));
      }
      out.Put(" (");
      PrintReturnTypes(out, ReturnTypesOf(WordOf(inst, 0)));
      out.Put(")");
      break;
    case DclUavTyped:
      out.Put("_");
      out.Put(NameIn(kDimensions, u32(dimension)));
      if (coherent) out.Put("_glc");
      out.Put(" (");
      PrintReturnTypes(out, ReturnTypesOf(WordOf(inst, 0)));
      out.Put(")");
      break;
    case DclUavRaw:
      if (coherent) out.Put("_glc");
      break;
    case DclUavStructured:
      if (coherent) out.Put("_glc");
      if (inst.Get(opcode_token::kOrderPreservingCounter)) out.Put("_opc");
      break;
    case DclOutputTopology:
      out.Put(" ");
      out.Put(NameIn(kOutputTopologies, inst.Get(kOutputTopology)));
      break;
    case DclInputPrimitive:
      out.Put(" ");
      out.Put(InputPrimitiveName(inst.Get(opcode_token::kDeclaredValue)));
      break;
    case DclMaxOut:
    case DclTemps:
    case DclHsForkPhaseInstanceCount:
    case DclHsJoinPhaseInstanceCount:
    case DclGsInstances:
      out.Put(" ");
      // These five keep their number in the word behind the token, whereas the control point
      // counts below have it in the opcode token itself.
      out.Unsigned(WordOf(inst, 0));
      break;
    case DclInputControlPointCount:
    case DclOutputControlPointCount:
      out.Put(" ");
      out.Unsigned(inst.Get(opcode_token::kDeclaredValue));
      break;
    case DclInputPs:
    case DclInputPsSgv:
    case DclInputPsSiv:
      out.Put(" ");
      out.Put(NameIn(kInterpolations, inst.Get(opcode_token::kInterpolation)));
      break;
    // The words are the register, the number of elements and the components of each: 0, 8 and 4
    // print as x0[8], 4.
    case DclIndexableTemp: out.Format(" x%u[%u], %u", WordOf(inst, 0), WordOf(inst, 1), WordOf(inst, 2)); break;
    case DclGlobalFlags: {
      bool first = true;
      // The bits 0 and 4 print as refactoringAllowed | skipOptimizations. The first name follows a
      // space and the later ones a bar, and without a set bit nothing is added.
      for (const u32 bit : SetBits(inst.Get(kGlobalFlagBits))) {
        out.Put(std::exchange(first, false) ? " " : " | ");
        out.Put(kGlobalFlags[bit]);
      }
      break;
    }
    case DclTessellatorDomain:
      out.Put(" ");
      out.Put(NameIn(kTessDomains, inst.Get(opcode_token::kTessDomain)));
      break;
    case DclTessellatorPartitioning:
      out.Put(" ");
      out.Put(NameIn(kTessPartitionings, inst.Get(opcode_token::kTessMode)));
      break;
    case DclTessellatorOutputPrimitive:
      out.Put(" ");
      out.Put(NameIn(kTessOutputs, inst.Get(opcode_token::kTessMode)));
      break;
    // The word holds the bits of a float: 0x42800000 prints as l(64.000000).
    case DclHsMaxTessFactor: out.Format(" l(%f)", double(FloatFromBits(WordOf(inst, 0)))); break;
    case DclThreadGroup: out.Format(" %u, %u, %u", WordOf(inst, 0), WordOf(inst, 1), WordOf(inst, 2)); break;
    default: break;
  }
}

// Writes what follows the operands. The size and space of a range come before the parts that
// depend on the opcode, so a constant buffer with ranges reads cb0[0:0][4], space=0,
// immediateIndexed.
void PrintDeclarationTail(TextWriter& out, const DxbcInst& inst, DeclarationMarks marks) {
  using enum DxbcOp;
  // Both fields start at bit 11 and belong to different opcodes. The access pattern is one bit
  // wide, so it can index its two names directly.
  constexpr BitField kAccessPattern{11, 1}, kSamplerMode{11, 4};
  static constexpr std::string_view kAccessPatterns[] = {", immediateIndexed", ", dynamicIndexed"};
  if (out.Version().HasRanges() && IsRangeDeclaration(inst.opcode)) {
    if (inst.opcode == DclConstantBuffer) out.Format("[%u]", WordOf(inst, 0));
    out.Format(", space=%u", inst.space);
  }
  switch (inst.opcode) {
    case DclConstantBuffer: out.Put(kAccessPatterns[inst.Get(kAccessPattern)]); break;
    case DclSampler:
      out.Put(", ");
      out.Put(NameIn(kSamplerModes, inst.Get(kSamplerMode)));
      // Comes from the caller's marks, not from the decoded instruction.
      if (marks.staticSampler) out.Put(", static");
      break;
    case DclIndexRange:
      out.Put(" ");
      // Follows a space and no comma, unlike the other values written behind an operand.
      out.Unsigned(WordOf(inst, 0));
      break;
    case DclInputSgv:
    case DclInputSiv:
    case DclInputPsSgv:
    case DclInputPsSiv:
    case DclOutputSgv:
    case DclOutputSiv:
      out.Put(", ");
      out.Put(NameIn(kSystemValues, WordOf(inst, 0)));
      break;
    case DclUavStructured:
    case DclTgsmRaw:
    case DclResourceStructured:
      out.Put(", ");
      // The word is the structure stride for the two structured buffers and the size for raw
      // shared memory. In a program with ranges the space has been written before it.
      out.Unsigned(WordOf(inst, 0));
      break;
    case DclTgsmStructured: out.Format(", %u, %u", WordOf(inst, 0), WordOf(inst, 1)); break;
    default: break;
  }
}

// The operands must be written between head and tail, as in dcl_resource_texture2d
// (float,float,float,float) t0.
void PrintDeclaration(TextWriter& out, const DxbcInst& inst, DeclarationMarks marks) {
  out.Put(dxbc::GetInfo(inst.opcode).mnemonic);
  PrintDeclarationHead(out, inst);
  out.Operands(inst);
  PrintDeclarationTail(out, inst, marks);
}

}  // namespace

// Appends the text and a newline, and returns false if an append failed, in which case part of the
// text may already be in the vector. The version must be that of the program from which the
// instruction was decoded, as it decides between the range form and the older one. The program's
// words must still exist, because trailing points into them.
bool PrintDxbcInstruction(const DxbcInst& inst, dxbc::VersionToken version, Vector<char>& text,
                          DeclarationMarks marks) {
  TextWriter out(text, version);
  switch (inst.GetKind()) {
    case Kind::Conditional: PrintConditional(out, inst); break;
    case Kind::Sync: PrintSync(out, inst); break;
    case Kind::Texture:
    case Kind::Query:
    case Kind::Memory: PrintResource(out, inst); break;
    case Kind::Declaration: PrintDeclaration(out, inst, marks); break;
    case Kind::CustomData:
      // Custom data of another class adds nothing but the newline.
      if (inst.Get(opcode_token::kCustomDataClass) == opcode_token::kImmConstantBufferClass) {
        PrintImmediateConstantBuffer(out, inst);
      }
      break;
    // Kinds without a printer of their own, interface calls among them, show the mnemonic and the
    // operands but not their trailing words.
    default: PrintStandard(out, inst); break;
  }
  out.Put("\n");
  return out.Ok();
}

}  // namespace qor::translator
