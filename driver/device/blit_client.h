// What the core device itself asks of its client of the blit library.
#pragma once

#include "common/flags.h"
#include "interface/result.h"

namespace qor {

class CmdStream;
class GpuAllocation;

// The client has a context in each, on the streams of these engine types: Main; Upload and UploadCopy; SyncCopy;
// ExtraCopy.
enum class BlitSlot : u32 { Main, Upload, SyncCopy, ExtraCopy };

enum class BlitEngine : u32 { Graphics = 0, MemoryMover = 1, CopyEngine = 2 };

enum class FillFlag : u32 {
  Flag0 = 1 << 0,
  Flag1 = 1 << 1,
  Dwords = 1 << 2,  // otherwise the count is of bytes, each the value's lowest
  Flag3 = 1 << 3,
};
QOR_FLAGS(FillFlag)

enum class CopyFlag : u32 { Flag0 = 1 << 0, Flag1 = 1 << 1, Flag2 = 1 << 2 };
QOR_FLAGS(CopyFlag)

class BlitClient {
 public:
  virtual ~BlitClient() = default;

  // One of the two streams may be null.
  virtual HResult CreateEngineContext(BlitSlot slot, CmdStream* main, CmdStream* second) = 0;
  virtual void DestroyEngineContext(BlitSlot slot) = 0;
  virtual HResult ResetEngineContexts() = 0;
  virtual void Trim() = 0;

  [[nodiscard]] virtual bool FillMemory(GpuAllocation& allocation, u64 offset, u32 value, u32 count,
                                        Flags<FillFlag> flags, BlitEngine engine, BlitSlot slot) = 0;
  [[nodiscard]] virtual bool CopyMemory(GpuAllocation& destination, u64 destinationOffset, GpuAllocation& source,
                                        u64 sourceOffset, u32 bytes, Flags<CopyFlag> flags, BlitEngine engine,
                                        BlitSlot slot) = 0;
};

}  // namespace qor
