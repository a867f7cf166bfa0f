// The records of the kernel callbacks that allocate, lock and page GPU memory and give it addresses.
#pragma once

#include "common/flags.h"
#include "interface/handles.h"

namespace qor {

enum class AllocationInfoFlag : u32 {
  Primary = 1 << 0,
  Stereo = 1 << 1,
};
QOR_FLAGS(AllocationInfoFlag)

struct AllocationInfo {
  KernelHandle allocation;  // out
  void* systemMemory;       // CPU memory that the allocation wraps, or null
  void* privateData;        // an AllocationPrivateData with its records
  u32 privateDataSize;
  u32 videoSourceId;
  Flags<AllocationInfoFlag> flags;
};

// The private data that goes with a whole allocate request.
struct ResourcePrivateData {
  u32 node;
  u32 reserved[15];
};
static_assert(sizeof(ResourcePrivateData) == 64);

struct AllocateArgs {
  const void* privateData;  // a ResourcePrivateData
  u32 privateDataSize;
  RuntimeHandle resource;       // the runtime's resource that the allocations belong to, or null
  KernelHandle kernelResource;  // out
  u32 allocationCount;
  AllocationInfo* allocations;
};

struct DeallocateArgs {
  RuntimeHandle resource;  // when set, all allocations of this resource go and the list is not read
  u32 allocationCount;
  const KernelHandle* allocations;
};

// The five classes of allocation priority; a level within the class goes into bits 8 to 11.
inline constexpr u32 kPriorityMinimum = 0x28000000;
inline constexpr u32 kPriorityLow = 0x50000000;
inline constexpr u32 kPriorityNormal = 0x78000000;
inline constexpr u32 kPriorityHigh = 0xA0000000;
inline constexpr u32 kPriorityMaximum = 0xC8000000;

struct SetPriorityArgs {
  RuntimeHandle resource;
  u32 allocationCount;
  const KernelHandle* allocations;
  const u32* priorities;
};

enum class ResidencyStatus : u32 { GpuMemory = 1, SharedMemory = 2, NotResident = 3 };

struct QueryResidencyArgs {
  RuntimeHandle resource;
  u32 allocationCount;
  const KernelHandle* allocations;
  ResidencyStatus* statuses;  // out
};

struct SetDisplayModeArgs {
  KernelHandle primary;
  u32 formatAttribute;
};

struct LockArgs {
  KernelHandle allocation;
  u32 flags;
  void* data;  // out
};

struct UnlockArgs {
  KernelHandle allocation;
};

enum class MakeResidentFlag : u32 { CannotTrimFurther = 1 << 0 };

// The callback may answer "pending": the memory is then usable once the paging fence has reached `pagingFence`.
struct MakeResidentArgs {
  KernelHandle pagingQueue;
  u32 allocationCount;
  const KernelHandle* allocations;
  const u32* priorities;
  Flags<MakeResidentFlag> flags;
  u64 pagingFence;  // out
};
static_assert(offsetof(MakeResidentArgs, flags) == 24 && offsetof(MakeResidentArgs, pagingFence) == 32);

struct EvictArgs {
  u32 allocationCount;
  const KernelHandle* allocations;
  u32 flags;
};

enum class OfferPriority : u32 { None = 0, Low = 1, Normal = 2, High = 3, Automatic = 4 };

// Offer and reclaim list either resources or allocations; the other pointer is null.
struct OfferAllocationsArgs {
  const RuntimeHandle* resources;
  const KernelHandle* allocations;
  u32 count;
  OfferPriority priority;
};

struct ReclaimAllocationsArgs {
  const RuntimeHandle* resources;
  const KernelHandle* allocations;
  u32* discarded;  // out, may be null: 1 for each entry whose contents are lost
  u32 count;
  u64 pagingFence;  // out, with the answer "pending"
};

struct CreatePagingQueueArgs {
  u32 priority;
  u32 node;
  KernelHandle pagingQueue;  // out
  KernelHandle syncObject;   // out: the paging fence
  u64* fenceValue;           // out: where the CPU reads it
};

struct DestroyPagingQueueArgs {
  KernelHandle pagingQueue;
};

inline constexpr u64 kGpuAddressReservationUnit = 0x10000;
inline constexpr u64 kPageProtectionWrite = 1;
inline constexpr u64 kTileDriverProtection = 0x8000000000000001;

struct ReserveGpuAddressArgs {
  KernelHandle pagingQueue;
  GpuAddress baseAddress;
  GpuAddress minimumAddress;
  GpuAddress maximumAddress;
  u64 size;
  u32 reservationType;
  u64 driverProtection;
  GpuAddress address;  // out
};

struct MapGpuAddressArgs {
  KernelHandle pagingQueue;
  GpuAddress baseAddress;  // 0: anywhere, at the alignment that the allocation's private data asks for
  GpuAddress minimumAddress;
  GpuAddress maximumAddress;
  KernelHandle allocation;
  u64 offsetInPages;
  u64 sizeInPages;
  u64 protection;
  GpuAddress address;  // out
  u64 pagingFence;     // out, with the answer "pending"
};

struct FreeGpuAddressArgs {
  GpuAddress address;
  u64 size;
};

// One change to the page table of a reserved range.
struct GpuAddressOperation {
  enum class Type : u32 { Unmap = 1, Copy = 2, Map = 3 };

  Type type;
  GpuAddress address;  // the source of a copy
  u64 size;
  union {
    GpuAddress destination;   // Copy
    KernelHandle allocation;  // Map, like all that follows
  };
  u64 allocationOffset;
  u64 allocationSize;
  u64 protection;
  u64 driverProtection;
};
static_assert(offsetof(GpuAddressOperation, allocationOffset) == 32 && sizeof(GpuAddressOperation) == 64);

enum class UpdateGpuAddressFlag : u32 { NoHazard = 1 << 0 };

// The operations run once the fence has reached `fenceValue` (at once with NoHazard); it then becomes one more.
struct UpdateGpuAddressArgs {
  ContextHandle context;
  KernelHandle fence;
  u32 operationCount;
  const GpuAddressOperation* operations;
  u64 reserved[2];
  u64 fenceValue;
  Flags<UpdateGpuAddressFlag> flags;
};
static_assert(offsetof(UpdateGpuAddressArgs, fenceValue) == 40 && offsetof(UpdateGpuAddressArgs, flags) == 48);

}  // namespace qor
