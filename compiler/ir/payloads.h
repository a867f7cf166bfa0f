// The per-opcode data of an instruction. All of these are views of the same bytes, which start out zero, survive a
// change of opcode and are compared as a whole by value numbering.
#pragma once

#include <array>

#include "compiler/core/atomic_op.h"
#include "compiler/ir/condition.h"
#include "compiler/ir/literal.h"
#include "compiler/ir/reg_types.h"
#include "compiler/ir/resource.h"
#include "compiler/machine/isa/descriptor_fields.h"
#include "compiler/machine/result/stage_io.h"

namespace qor::sc {

class SCInst;

using PayloadBytes = std::array<std::byte, 56>;

// IfCompare, IfTest, IfBool.
struct [[gnu::may_alias]] BranchPayload {
  Condition condition;
};

// Return, SwitchBreak.
struct [[gnu::may_alias]] ReturnPayload {
  u32 functionId;
};

struct [[gnu::may_alias]] LiteralPayload {
  ChannelSet defined;  // A reference is never among them.
  FloatLiteralClass floatClass;
  LiteralVector components;

  // Sets a channel and whether it is defined.
  void Set(u32 channel, LiteralComponent component) {
    components[channel] = component;
    defined.Set(channel, component.kind != LiteralKind::Reference && component.kind != LiteralKind::None);
  }
};

// What a channel of a stage's input or output carries.
enum class ChannelUsage : u8 {
  Position = 0,
  PointSize = 1,
  Color = 2,
  BackColor = 3,
  Fog = 4,
  Coverage = 5,
  Generic = 6,
  Color0 = 7,
  Color1 = 8,
  Face = 9,
  WindowPosition = 10,
  Usage11 = 11,  // Links as a position.
  RenderTargetIndex = 12,
  ViewportIndex = 13,
  ClipDistance = 14,
  CullDistance = 15,
  PrimitiveId = 16,
  FrontFace = 17,
  SampleIndex = 18,
  PrimitiveCoord = 19,
  PrimitiveType = 20,
  Ap = 21,
  LineStipple = 22,
  Section = 23,
  Usage26 = 26,
  Usage27 = 27,
  Usage31 = 31,  // Links as an edge tessellation factor.
  Usage37 = 37,  // The usages from 37 on link as named ones before them.
  Usage38 = 38,
  Usage40 = 40,
  Usage42 = 42,
  Usage43 = 43,
  Usage44 = 44,
  Usage45 = 45,
  Usage46 = 46,
  Usage47 = 47,
  Usage48 = 48,
  Usage67 = 67,
  Usage83 = 83,
};

// The mode of an input channel that has no default value.
inline constexpr u8 kDeclaredByCompiler = 3;

// The window position, whose channels the pixel stage's hardware loads one by one.
constexpr bool IsPositionUsage(ChannelUsage usage) {
  return usage == ChannelUsage::Position || usage == ChannelUsage::WindowPosition;
}

struct ChannelSemantic {
  u16 index = 0;
  ChannelUsage usage = ChannelUsage::Generic;
  u8 mode = 0;  // Of an input: 0 if the channel is not declared; 1 and 2 also choose its default value.
};

// The flag moves of the earlier generations (Op42, Op161, Op189 and Op190): the value that they set.
struct [[gnu::may_alias]] FlagPayload {
  bool value;
};

// A read of the earlier generations' constant cache (a special load that writes RegType::Kc or KcAl).
struct [[gnu::may_alias]] ConstantCachePayload {
  u32 buffer;
  u32 index;  // Of the constant in its buffer.
};

// The earlier generations' window declaration (SymbolDef of RegType::Ck): a constant-cache window that the reads of
// one group use, numbered by the destination register.
struct [[gnu::may_alias]] AccessWindowPayload {
  u32 size;  // Constants: 16, or 32 when widened.
  u32 buffer;
  u32 start;  // A multiple of 16.
  u32 kind;   // SCAccessWindow::Kind.
};

// One output of a combined write, which writes its outputs in the order of its registers.
struct SCOutputRecord {
  const SCInst* write;
  ChannelUsage kind;
  u32 index;
};

// PixelInput, Export and RingWrite. Emit, Cut and EmitThenCut use the stream.
struct [[gnu::may_alias]] IoPayload {
  std::array<ChannelSemantic, kNumChannels> channels;
  RegType declaredType;
  u32 index;  // The register number as declared: the parameter index or output slot.
  u32 stream;
  u32 packedSemantic;  // Of a pair of 16-bit values in one register: the other one's semantic index.
  u32 pairedIndex;     // Of such a pair of inputs: the index of the first.
  bool isHalf;
  bool isPaired;
  bool noStreamOut;
  // Of a ring write: it waits for the view accesses before it, where the option that orders the two asks for it.
  bool ordersAfterViews;
  u32 burst;  // Of a combined write: how many consecutive registers it writes past its first.

  // Inputs only.
  InterpolationFlags interpolation;
  bool offsetsPosition : 1;  // These three adjust the window position.
  bool invertsPosition : 1;
  bool centersPosition : 1;
  bool isPerspectiveBarycentric : 1;
  bool readsVertices : 1;  // Read at a vertex of the primitive, without interpolation.
};

// Opcodes with OpTrait::TexResource.
struct [[gnu::may_alias]] ImagePayload {
  i32 resource;
  ResourceDimension dimension;  // Of the resource; read only where it is indexed, which no record describes.
  u32 unnormalized;             // 0 no, 1 yes, 2 as the sampler says; all ones at first.
  SCSamplerState* samplerState;
  u32 gatherChannel;
  Swizzle resultSwizzle;
  bool isUav;
  bool returnsStatus;
  bool isVariant;  // Takes the machine opcode's first variant.
  bool returnsLodStatus;
  bool hasHalfResult;
  bool hasHalfAddress;
  bool isFineDerivative;
  bool readsOtherField;  // SampleInfo: the entry of the first position of the descriptor's sample pattern, in place of
                         // the count.
};

// Opcodes with OpTrait::BufResource.
struct [[gnu::may_alias]] BufferPayload {
  u32 dataFormat;
  u32 numberFormat;
  i32 resource;  // LoadVertexInput: the input slot.
  u32 stride;    // In dwords.
  Swizzle resultSwizzle;
  bool isUav;
  bool returnsStatus;
  bool hasHalfResult;
  bool isUntyped;

  DescriptorField field;  // BufferInfo: the field of the descriptor to read.
};

// The size of an element of an untyped access.
enum class UavElement : u8 { Typed = 0, Dword = 4, Byte = 6, Short = 7 };

// UavLoad, Op389 and the opcodes with OpTrait::UavWrite.
struct [[gnu::may_alias]] UavPayload {
  u32 dataFormat;
  u32 numberFormat;
  i32 resource;
  Swizzle resultSwizzle;
  UavDescription description;
  UavElement element;
  AtomicOp atomicOp;
  bool returnsValue : 1;
  bool isCached : 1;
  bool isCoherent : 1;
  bool isAligned : 1;
  bool isSigned : 1;
  bool isIndexed : 1;  // Source 3 chooses the resource, and `description` stands in for its record.
  bool usesStride : 1;
  bool has64BitAddress : 1;
  bool storesGivenChannels : 1;  // A typed store of fewer than four channels.
  bool returnsStatus : 1;
  bool hasHalfData : 1;
  bool hasHalfAddress : 1;
  bool hasMipLevel : 1;
  bool isWide : 1;  // A 64-bit atomic.
  bool isOrdered : 1;
  // Of a load on the earlier generations: it waits for the memory's earlier writes first; its destination channels
  // take the view's components in order, whatever its result swizzle; and the class of its element count, above 1
  // for a read of whole dwords.
  bool waitsForMemory : 1;
  bool selectsInOrder : 1;
  u8 countClass;
  // Of a store of a view's channels or of a buffer's dwords: the array size that the earlier generations' control
  // word of a store takes.
  u8 storeArraySize;
};

// LoadConstant, LoadArray, StoreArray and the opcodes with OpTrait::Lds.
struct [[gnu::may_alias]] MemoryPayload {
  u32 secondOffset;  // LdsWrite2: in dwords from the first.
  u32 buffer;
  AtomicOp atomicOp;
  RegType offsetType;  // LoadStoreOffset if `offset` is added to the address.
  u32 offset;
  Swizzle resultSwizzle;
  // A StoreArray of declared registers: how many, from the index on, its sources before the extra one hold.
  u32 groupRegisters;
  // Of a combined store to global memory: how many consecutive registers it writes past its first, each to the
  // element after the one before.
  u32 burst;
  // Of a global memory access: its address counts single dwords, channel c reaching the dword c after it, where
  // otherwise it counts elements of four dwords.
  bool dwordUnits;
  // Of a LoadArray read by a fetch word, or of a StoreArray: the access waits for the memory's earlier writes first.
  bool waitsForMemory;
  // Of a StoreArray: the write is acknowledged, and where the options ask for it the write guard follows it.
  bool guarded;
};

// ShareRead, ShareWrite: the earlier generations' data-share accesses. Their settings keep neutral names: the words
// that carry them tell only where each goes.
struct [[gnu::may_alias]] SharePayload {
  u32 dwordOffset;   // ShareWrite: where the value goes, in dwords. Writes of one offset may become one.
  u32 writeSetting;  // ShareWrite: 1 clears the last bit of the write word.
  // ShareRead: A sets the read word's three-bit setting to 1; bit 17 is set when neither A nor `oddStride` is.
  u8 readSettingA;
  bool mayBeUniform;    // Its maker lets the optimiser mark the read where its address is one for all lanes.
  bool uniformAddress;  // Sets bit 16 of the read word.
  // The address, masked to its low two bits, is the lane's number times an odd constant plus values of all lanes.
  bool oddStride;
};

// Opcodes with OpTrait::Gds.
struct [[gnu::may_alias]] GdsPayload {
  u32 counter;
  bool hasCounter;
  bool readsW;  // TessFactorWrite.
  AtomicOp atomicOp;
  u32 orderedMode;
  u32 orderedOperation;
};

// GwsInit, GwsSignal, GwsWait, GwsBarrier.
struct [[gnu::may_alias]] GwsPayload {
  u32 id;
  u32 count;
  bool isRelative;
};

// Opcodes with OpTrait::FenceOrTimer.
struct [[gnu::may_alias]] FencePayload {
  bool isBarrier;
  bool ordersLds;
  bool ordersGds;
  bool ordersSharedRegisters;
  bool ordersGlobal;
  bool isGroupScoped;
};

struct [[gnu::may_alias]] PhiPayload {
  SCInst* previousPiece;  // Of a phi that was split into channels.
  bool isPaired;          // Two 16-bit channels in one register.
};

// SymbolDef, SpillSlot.
struct [[gnu::may_alias]] SymbolDefPayload {
  u32 size;    // As declared.
  u32 number;  // Of the buffer or array; of a spill slot, its index.
  u32 base;
  u32 allocatedSize;
  u32 array;  // Of a spill slot: the number of the array that it indexes.
};

struct [[gnu::may_alias]] ConstantDataPayload {
  const u32* values;
  u32 count;
};

struct [[gnu::may_alias]] SystemInputPayload {
  u32 laneStride;  // The difference between neighbouring lanes.
  bool hasLaneStride;
};

struct [[gnu::may_alias]] RegisterInputPayload {
  u32 number;
};

struct [[gnu::may_alias]] SecondaryResultPayload {
  bool roundsIndex;  // A float index goes to the nearest integer, not down.
  bool isIntegerIndex;
  bool isScalarIndex;
};

// InterpXY, InterpZW, InterpConstant.
struct [[gnu::may_alias]] InterpPayload {
  bool isHalf;
  bool readsHighHalf;
  bool hasVertex;
  u8 vertex;
};

// Opcodes with OpTrait::ExportCollector.
struct [[gnu::may_alias]] CollectorPayload {
  u32 lastExport;
};

// FetchDescriptor.
struct [[gnu::may_alias]] DescriptorPayload {
  u32 extraIndex;
};

struct [[gnu::may_alias]] ReceiveLanePayload {
  u8 mode;
};

}  // namespace qor::sc
