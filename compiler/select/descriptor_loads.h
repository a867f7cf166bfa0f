// Loads of descriptors and other user data. With an anchor, a load follows that instruction and any entry pseudo
// instructions behind it; without one it is appended to the current block.
#pragma once

#include "compiler/select/selector.h"

namespace qor::sc {

inline constexpr u32 kAddressBytes = 4 * kAddressDwords;
inline constexpr u32 kVectorBytes = 4 * kNumChannels;
inline constexpr u32 kBufferDescriptorBytes = 4 * kBufferDescriptorDwords;  // Of a sampler, too.
inline constexpr u32 kImageDescriptorBytes = 4 * kImageDescriptorDwords;

// The descriptors of the driver's ring table, by dword offset. Those of scratch memory come before them.
namespace ring_table {
inline constexpr u32 kExportRingWrite = 8;
inline constexpr u32 kExportRingRead = 12;
inline constexpr u32 kFirstStreamRing = 16;  // One for each stream.
inline constexpr u32 kTessFactors = 36;
inline constexpr u32 kOffchipPatches = 40;
inline constexpr u32 kParameters = 44;
inline constexpr u32 kSamplePositions = 48;
}  // namespace ring_table

// The descriptors of the driver's own constant buffers, in their order in a pipeline's descriptor block.
enum class DriverBuffer : u32 { ConstantData, Tessellation, SampleInfo, IntegerConstants, BooleanConstants, Dispatch };

// `table` is an address or a buffer descriptor. What it holds does not change while the shader runs, so at the end of
// the current block an earlier load may serve.
SCMachineInst* LoadFromTable(SCSelector& s, MachineBuilder b, u32 size, MachineSrc table, MachineSrc byteOffset);
// The 64-bit address of a table whose pointer takes one register. It follows `pointer`.
SCMachineInst* WidenPointer(SCSelector& s, SCMachineInst* pointer);

// ---- User data. These fail the compile if the client has not placed what they are asked for.

const SCUsageEntry& GetPlacedEntry(const SCSelector& s, UsageKind kind, u32 number);
// The address of the table that holds a record in memory.
SCMachineInst* LoadTablePointer(SCSelector& s, const SCUsageRecord& record);
SCMachineInst* GetUserDataValue(SCSelector& s, UsageKind kind);
SCMachineInst* GetDrawValue(SCSelector& s, u32 number);
// The last byte offset in table `table` at which a descriptor of its heap begins.
SCMachineInst* GetTableBound(SCSelector& s, u32 table);

// ---- The driver's descriptors

// From the ring table. With `reuse` it is loaded at most once, at the entry.
SCMachineInst* LoadInternalDescriptor(SCSelector& s, u32 dwordOffset, bool reuse = false);
SCMachineInst* LoadDriverBufferDescriptor(SCSelector& s, DriverBuffer buffer);
SCMachineInst* LoadStreamOutBufferDescriptor(SCSelector& s, u32 buffer);

// ---- The shader's descriptors, when they are laid out one by one or in a table for each kind

inline bool IsImage(const UavDescription& uav) {
  return uav.kind == ResourceKind::Typed && uav.dimension != ResourceDimension::Buffer;
}
// Whether the descriptor of a shader resource view takes no more room than a buffer's.
bool HasShortDescriptor(const SCSelector& s, u32 resource);
// The bytes of the descriptor of `slot` of a kind, as the declaration of the slot describes it.
u32 DescriptorBytesOf(const SCSelector& s, UsageKind kind, u32 slot);

// The client's size of a kind's table and of its groups of descriptors.
SCDescriptorTableShape DescriptorTableShapeOf(const SCChipInfo& chip, UsageKind kind);

// Null for a constant buffer of which only single vectors are passed.
SCMachineInst* LoadResourceDescriptor(SCSelector& s, UsageKind kind, u32 slot, SCMachineInst* anchor = nullptr);
// Of slot `index` + `firstSlot`, where the first active lane gives the index, in a table of the shape given. Size 0 is
// the kind's.
SCMachineInst* LoadResourceDescriptorDynamic(SCSelector& s, UsageKind kind, MachineSrc index, u32 firstSlot, u32 size,
                                             SCDescriptorTableShape shape);
// The address of the one table of a kind's descriptors, which an index that differs from lane to lane reads.
SCMachineInst* LoadKindTableAddress(SCSelector& s, UsageKind kind);

inline SCMachineInst* LoadConstantBufferDescriptor(SCSelector& s, u32 slot, SCMachineInst* anchor = nullptr) {
  ++s.constantBufferDescriptorLoads;
  return LoadResourceDescriptor(s, UsageKind::ConstantBuffer, slot, anchor);
}
inline SCMachineInst* LoadConstantBufferDescriptorDynamic(SCSelector& s, MachineSrc index, u32 firstSlot = 0) {
  constexpr UsageKind kKind = UsageKind::ConstantBuffer;
  return LoadResourceDescriptorDynamic(s, kKind, index, firstSlot, 0, DescriptorTableShapeOf(s.chip, kKind));
}

}  // namespace qor::sc
