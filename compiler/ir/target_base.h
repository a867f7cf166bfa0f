// The hardware target as both roads implement it: the scalar/vector chips' (compiler/target/target.h) and the earlier
// generations' (compiler/grouped/target). The compiler holds its one target through it, and what the shared floors ask
// of a target, whichever family of chips it serves, goes through it.
#pragma once

#include <array>
#include <optional>
#include <span>

#include "common/il/controls.h"
#include "common/il/tokens.h"
#include "compiler/core/channels.h"
#include "compiler/ir/evaluate.h"
#include "compiler/ir/opcodes.h"
#include "compiler/ir/reg_types.h"

namespace qor::sc {

class SCBlock;
class SCCompiler;
class SCIlSymbol;
class SCInst;
class SCShaderUnit;

// Where the hardware delivers a value: a HardwareInput register and its channels.
struct InputLocation {
  i32 reg;
  Swizzle swizzle;
};

// The register type that each QORIL register-type code names in a stage. Vertex, hull, domain and compute shaders
// share one map; pixel and geometry shaders have their own.
class QorilStageRegTypeMap {
 public:
  static constexpr u32 kNumCodes = 68;

  static const QorilStageRegTypeMap& Of(il::ShaderType stage);

  // Empty for a code that the stage does not have, and for one past the map.
  std::optional<RegType> Map(il::RegType code) const;

  // Only the three maps of the stages exist.
  explicit constexpr QorilStageRegTypeMap(const std::array<RegType, kNumCodes>& types) : types_(types) {}

 private:
  std::array<RegType, kNumCodes> types_;
};

// The component words of the six kinds that both families answer alike: a flag and a byte for each component.
struct ComponentDefaults {
  u32 flag;
  std::array<u8, kNumChannels> components;
};

// The registers of the compiler's own IntLiteral and BoolLiteral values, handed out upwards, per compile.
class SCConstRegisterCursor {
 public:
  static constexpr i32 kFirst = 2;
  static constexpr i32 kEnd = 128;

  void Reset() { next_ = kFirst; }
  std::optional<i32> TryTake() { return next_ < kEnd ? std::optional(next_++) : std::nullopt; }
  // Fails the compile when none is left.
  i32 Take(SCCompiler& compiler);

 private:
  i32 next_ = kFirst;
};

// What a family of chips decides for itself where the chips' words leave the choice free. Both families choose alike,
// and a test may choose otherwise to see what the compile makes of the other answer.
struct SCTargetChoices {
  // A fence of the memory of views orders each declared view of its own besides that memory.
  bool fencesOrderEachView = true;
  // An export that hands a stage input on (a PIVO or an interpolated input register) reads the register's previous
  // value whole, whatever channels it writes.
  bool forwardsInputWrites = false;
  // A load from an array may write some channels of its register and keep the others.
  bool loadsArraysInPart = true;
  // The hardware gives a compute program its thread's and its group's places in three dimensions, rather than in
  // one of the earlier generations' flat setups of register 0 (ThreadIdMode).
  bool givesDimensionalThreadIds = true;
};

// A constant that a code generator keeps in a fixed constant register. Ids count down from -1.
struct SCFixedConstant {
  u32 value;
  i32 id;
  bool isFlag;  // Tested as a condition, not read as a float.
};

class SCFixedConstants {
 public:
  static constexpr u32 kCapacity = 7;

  void Reset() { *this = {}; }
  SCFixedConstant& FindOrAdd(u32 value);
  std::span<SCFixedConstant> Entries() { return std::span(entries_).first(count_); }
  std::span<const SCFixedConstant> Entries() const { return std::span(entries_).first(count_); }

 private:
  std::array<SCFixedConstant, kCapacity> entries_{};
  u32 count_ = 0;
  i32 nextId_ = 0;
};

class SCTargetBase {
 public:
  // The signed range of the values that an operand may carry inline, both ends included.
  static constexpr i32 kInlineValueMin = -1;
  static constexpr i32 kInlineValueMax = 2;
  // 2 pi in single precision.
  static constexpr float kRadiansPerTurn = 6.2831855f;
  static constexpr u32 kNumComponentDefaultKinds = 6;
  // The buffer that holds the group count and the group size of a dispatch where the driver's constant buffers do
  // not.
  static constexpr u32 kDispatchVectorsBuffer = 147;
  // The answer of a driver buffer's query where the chip has no such buffer.
  static constexpr u32 kNoDriverBuffer = ~0u;

  SCTargetBase() = default;
  SCTargetBase(const SCTargetBase&) = delete;
  SCTargetBase& operator=(const SCTargetBase&) = delete;

  // Before each attempt at a shader.
  virtual void ResetForCompile() = 0;

  // ---- The stage
  virtual bool RunsAsHardwareVertexStage() const = 0;
  // A vertex or domain shader whose outputs go to a ring for the geometry stage.
  virtual bool RunsAsExportStage() const = 0;
  // A vertex shader before a hull shader, whose outputs go to shared memory.
  virtual bool RunsAsLocalStage() const = 0;
  // A vertex shader writes its parameters to memory, and a pixel shader reads its inputs from there.
  virtual bool ParamsThroughMemory() const = 0;
  // The vertices that the last stage before the rasterizer makes are also written to memory.
  virtual bool HasStreamOutput() const = 0;
  // The opcode of the write that defines an output symbol.
  virtual IrOp GetOutputDefOpcode() const = 0;
  // An array load becomes a fetch of its own, in place of a read by the control word.
  virtual bool WidensMemoryLoad() const { return false; }
  // A view of structured buffers takes an element in x and a byte inside it in y; otherwise the translation flattens
  // such an address to one byte offset.
  virtual bool TakesStructuredAddress() const = 0;
  // The driver keeps, for each view of a buffer, a start that its descriptor cannot express, and the program adds it
  // to the view's addresses where the client asks for that.
  virtual bool AddsResourceBaseOffset() const = 0;
  // The constant buffer of those starts, one per resource; 0 where none is added.
  virtual u32 GetResourceBaseOffsetBuffer() const = 0;
  virtual u32 GetLdsLimitDwords() const = 0;
  // QORIL's store to the memory that threads share has a form of its own. Where not, its opcode reads as a structured
  // load.
  virtual bool HasSharedStoreForm() const { return true; }
  // The threads that run in lockstep as one wave.
  virtual u32 GetWaveSize() const = 0;
  // A geometry program finds each vertex of its primitive in the input ring at an offset that the hardware delivers.
  // Where offsets are packed, two vertices share a register, a 16-bit half each.
  virtual bool PacksVertexOffsets() const = 0;
  // Turns the number of a geometry input register into its offset in the ring.
  virtual u32 GetVertexOffsetShift() const = 0;

  // ---- Registers and constant buffers
  // A register for a literal of the compiler's own. The second fails the compile when none is left.
  virtual std::optional<i32> TryAllocateConstRegister() = 0;
  virtual i32 AllocateConstRegister() = 0;
  // The client's float constants are registers of their own, not dwords of a constant buffer.
  virtual bool KeepsFloatConstRegisters() const = 0;
  // An operand read through an address register, a temporary aside, is a read of an index register of constants.
  virtual bool UsesLoopCounterIndex() const { return false; }
  virtual u32 GetFloatConstBuffer() const = 0;
  // Notes that the program reads the client's float constants from their buffer: only a family that does not keep
  // them in registers does.
  virtual void NoteFloatConstRead() = 0;
  virtual bool ReadsFloatConstBuffer() const { return false; }
  // The client has placed the descriptors by ranges, and instructions find them through their operands; otherwise
  // what an instruction asks of a resource lies in the driver's tables.
  virtual bool UsesDescriptorOperands() const = 0;
  virtual u32 GetGroupCountConstBuffer() const = 0;
  // The index register that chooses a constant buffer may be loaded from any source, not only from the address
  // register. No target can: the earlier generations load it through the address register.
  bool WritesCfIndexDirectly() const { return false; }
  // The buffer that holds, for each interface, the id of the function table that it has chosen; both families read it
  // at the same number.
  static constexpr u32 kFunctionTableBuffer = 4105;
  u32 GetFunctionTableConstBuffer() const { return kFunctionTableBuffer; }
  // The driver's buffer of sample patterns: x of an element is a count of samples and y the entry of the pattern's
  // first position, one element for each resource and, at `GetSampleInfoVector`, the rasterizer's.
  virtual u32 GetSampleInfoConstBuffer() const = 0;
  virtual u32 GetSampleInfoVector() const = 0;
  // The positions of every pattern, each pattern's entries from the centre of the pixel on.
  virtual u32 GetSamplePositionConstBuffer() const = 0;
  virtual InputLocation LocateSystemValue(RegType type, i32 number) = 0;
  // The vertex stage of either family receives the vertex id in the first component of its first input register. The
  // earlier generations also note that the program reads it.
  virtual InputLocation LocateVertexId() { return {0, kXXXX}; }
  // Both families deliver the ring offset of vertex 0 to 5 of a geometry program's primitive in the same places.
  static InputLocation LocateVertexOffset(u32 vertex);
  // The register, among those of the vertex offsets, whose component a geometry program's read of its declared
  // instance register takes in place of the ring's: the one that the primitive id comes in.
  InputLocation GetVertexInputRegister() { return LocateSystemValue(RegType::PrimitiveId, 0); }
  // And a local stage's vertex index within its patch, and the patch index, which a hull stage has one place earlier.
  static constexpr InputLocation LocateLocalVertexIndex() { return {0, kYYYY}; }
  static constexpr InputLocation LocatePatchIndex(il::ShaderType stage) {
    return {0, stage == il::ShaderType::Hull ? kYYYY : kZZZZ};
  }

  // ---- Operands
  // Whether a clamp of the result to [0, 1] may ride on an instruction of the opcode.
  virtual bool IsResultClampLegal(IrOp op) const = 0;
  // Whether the result of an instruction of the opcode may be scaled by 2 to the power `scale` on the way out.
  virtual bool SupportsOutputScale(i32 scale, IrOp op) const = 0;
  // Whether a data-share address may be scaled by the multiply of the low 24 bits.
  virtual bool CanUseMul24Address() const = 0;
  // Whether the translation multiplies indices with the signed 24-bit multiply rather than the 32-bit one.
  virtual bool HasMul24() const = 0;

  // ---- Declarations and outputs
  // Records the write of a colour target or parameter; answers the index under which it is kept.
  virtual u32 SetParamInst(SCInst* write) = 0;
  // The colour writes recorded so far, by target.
  virtual std::span<SCInst* const> ColorWrites() const = 0;
  // Gives the writes that there are the numbers 0, 1, 2 ... in their order, as target, register and the index of each
  // channel, whose usage stays. The one numbered 0 is returned.
  static SCInst* RenumberParamWrites(std::span<SCInst* const> writes);
  // Interpolates the whole of a pixel input in the entry block. The symbol that then holds it is returned, or null
  // where the input itself is to be listed.
  virtual SCIlSymbol* MapDeclaration(SCInst* declaration) = 0;
  // The hardware register of the first pixel input that an index may reach.
  virtual i32 GetFirstPixelInputRegister() const = 0;
  // Gives the reads of pixel inputs what the hardware delivers for them.
  virtual void InterpolateInputs() = 0;
  // Gives a hardware vertex stage that writes no position (0, 0, 0, 1).
  virtual void CompletePositionOutput() = 0;
  // Records that a sample reads the resource as a cube, for the resources below 32.
  virtual void MarkSlotUsed(u32 resource) = 0;
  // Fails the compile for a register type that the chip lacks; a family has every type unless it says otherwise.
  virtual void CheckOpcodeSupported(RegType /*type*/) const {}
  // Fails the compile for an instruction that the chip's table refuses; a family takes every one unless it says
  // otherwise.
  virtual void CheckIlOpcodeSupported(il::Opcode /*opcode*/) const {}
  // An output register of a geometry program, in the stream section `section`, or in none when it is negative.
  virtual void DeclareGeometryOutput(i32 section, il::Usage semantic, u32 reg, ChannelSet channels, bool isHalf) = 0;
  // The first of the written channels that the output declared with the semantic at the register of the stream takes,
  // or nothing where it takes none of them.
  virtual std::optional<u32> FindDeclaredOutputChannel(il::Usage semantic, u32 stream, u32 reg,
                                                       ChannelSet written) const = 0;

  // Fits the translated unit to its stage.
  virtual void RunPhaseHook() = 0;

  // ---- After the middle passes
  virtual void AssignDeclarationRegisters() = 0;
  // The first register that the entry's register inputs take.
  virtual u32 GetFirstEntryInputRegister() const = 0;
  // Gives the entry's register inputs their registers; answers the last register given, if any was.
  virtual std::optional<u32> AssignEntryCopyRegisters(SCShaderUnit& unit) const = 0;
  virtual void ScanExitExports(SCShaderUnit& unit) = 0;

  // ---- What the shared floors ask that the earlier generations answer
  // The temporaries of a thread: declared registers past them are read through an array.
  virtual u32 GetMaxTempRegisters() const = 0;
  // The registers past the temporaries that a program may declare for itself; 0 where it may declare none.
  virtual u32 GetExtraRegisterLimit() const = 0;
  // Every register that a thread may be given, the reserved ones among them: the size of the unit's register bit
  // vectors.
  virtual u32 GetRegisterFileLimit() const = 0;
  // The buffer whose first dword bounds the addresses of the accesses that are checked; kNoDriverBuffer where none.
  virtual u32 GetAddressLimitConstBuffer() const = 0;
  // The buffer of the bounds within which a coordinate that chooses a layer or a level is held, a set an element;
  // kNoDriverBuffer where none.
  virtual u32 GetClampConstBuffer() const = 0;
  // The unit in which the IR's sine and cosine read their argument, as constant folding evaluates them.
  virtual AngleUnit GetAngleUnit() const = 0;

  // ---- The copy of a hull shader's patches from LDS to the ring
  // The register type of the vectors on their way; none where the chip cannot copy them.
  virtual std::optional<RegType> GetHsCopyRegisterType() const = 0;
  // x of `address` = the ring address of the LDS byte offset in x of `offset`, not yet placed: in dwords, unless a
  // family addresses the ring by bytes.
  virtual SCInst* ConvertHsAddress(SCShaderUnit& unit, SCIlSymbol* offset, SCIlSymbol* address) const {
    return CreateOp246(unit, offset, address);
  }

  // ---- What a family answers unless it says otherwise
  // The value alone decides here; the families also refuse some opcodes.
  static constexpr bool IsInlineValueAllowed(i32 value) { return value >= kInlineValueMin && value <= kInlineValueMax; }
  // Sine and cosine read their argument as it stands.
  static constexpr float ScaleAngle(float x) { return x; }
  // A kind past the six is a bug of the caller.
  static ComponentDefaults GetComponentDefaults(u32 kind);
  // An instruction that stands for hardware register `reg`, not yet placed.
  static SCInst* CreateRegisterInst(SCShaderUnit& unit, u32 reg);
  // The same for hardware register 0.
  static SCInst* ForwardWithZero(SCShaderUnit& unit) { return CreateRegisterInst(unit, 0); }
  // A default answer of the targets, 0, that no caller here asks for yet.
  static void GetZero(u32& out) { out = 0; }
  // Bare instructions of these opcodes, not yet placed.
  static SCInst* CreateOp402(SCShaderUnit& unit);
  static SCInst* CreateOp408(SCShaderUnit& unit);
  // x of `destination` = `source` >> 2, not yet placed.
  static SCInst* CreateOp246(SCShaderUnit& unit, SCIlSymbol* source, SCIlSymbol* destination);
  // x of `destination` = x of `source`, not yet placed: the copy of an index that a relative address reads.
  static SCInst* CreateRelativeMove(SCShaderUnit& unit, SCIlSymbol* source, SCIlSymbol* destination);
  // The size of a block, as every instruction of its list counts.
  static u32 GetBlockCost(const SCBlock* block);
  // The size of a block as this target measures it, which is what bounds the copies of an unrolled loop.
  virtual u32 MeasureBlock(const SCBlock* block) const { return GetBlockCost(block); }

  // The floats -1, -0.5, 0.5, 0, 1, 2 and 4, and the two conditions 0 and 1, that a code generator keeps in constant
  // registers: each is made once in a compile, in this order.
  void CreateFloatLiterals();
  void CreateFlagLiterals();
  std::span<const SCFixedConstant> FixedConstants() const { return fixedConstants_.Entries(); }

  // ---- The family's own choices
  bool ScopesNeedResourceUses() const { return choices.fencesOrderEachView; }
  bool ForwardsOutputs() const { return choices.forwardsInputWrites; }
  bool GivesDimensionalThreadIds() const { return choices.givesDimensionalThreadIds; }
  // Whether the instruction may write some channels of its register and leave the rest as they were.
  bool AllowsPartialWrite(const SCInst& inst) const;

  SCTargetChoices choices;

 protected:
  ~SCTargetBase() = default;
  // The position (0, 0, 0, 1) for a hardware vertex stage that writes none.
  void CompleteDefaultPosition(SCShaderUnit& unit) const;

  // Of the compile; ResetForCompile empties it.
  SCFixedConstants fixedConstants_;
};

}  // namespace qor::sc
