// What a command stream needs of the device that owns it. The core device is one, and its hardware layer writes the
// preambles.
#pragma once

#include "driver/memory/stream/stream_desc.h"

namespace qor {

class CmdStream;
class DdiDevice;
class Lock;
class StreamSet;
class VidMemManager;
struct SettingsBlock;

class StreamOwner {
 public:
  virtual DdiDevice& Device() const = 0;
  virtual const SettingsBlock& Settings() const = 0;
  virtual VidMemManager& Memory() const = 0;
  virtual StreamSet& Streams() = 0;
  // Guards the making of the main stream's semaphores, which any stream that waits for that engine may ask for.
  virtual Lock& SyncLock() = 0;
  // Null for an engine that has no stream.
  virtual CmdStream* Stream(EngineType engine) const = 0;
  virtual bool HasVirtualAddressing() const = 0;
  virtual bool HasUploadStreams() const = 0;
  virtual bool IsStreamKind2Enabled() const = 0;
  // Relays the sibling library's kernel events when it has a bridge; under the stream lock.
  virtual void PollSiblingEvents() = 0;

  // Writes the preambles of `modes`, after reserving their room and `room` with ReserveAllSubStreams. False, with
  // nothing written, when that flushed the stream. The stream is in no mode here, and in the next.
  virtual bool PrepareSubStreams(CmdStream& stream, StreamModes modes, StreamRoom room) = 0;
  // Writes what closes `modes`, into the room that the stream has kept for it.
  virtual void OnStreamPreamble(CmdStream& stream, StreamModes modes) = 0;

 protected:
  ~StreamOwner() = default;
};

}  // namespace qor
