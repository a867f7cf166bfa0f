// The fields that several writers of packets share.
#pragma once

#include "common/bits.h"
#include "interface/handles.h"

namespace qor::pm4 {

// Most packets have room for 48 bits of an address.
constexpr u32 High16(GpuAddress address) { return Bits<0, 16>(High32(address)); }

// Of the packets that write and copy single dwords.
namespace data_control {
inline constexpr BitField kSource{0, 4}, kDestination{8, 4}, kConfirmed{20}, kStage{30, 2};
inline constexpr BitField kWide{16};          // of a copy
inline constexpr BitField kFixedAddress{16};  // of a write
}  // namespace data_control

// These share a dword with the high half of the address.
namespace event_control {
inline constexpr BitField kInterrupt{24, 2}, kData{29, 3};
}

namespace move_control {
inline constexpr BitField kStage{0}, kTo{20, 2}, kOldStage{27}, kFrom{29, 2}, kWaits{31};
}

namespace move_command {
inline constexpr BitField kBytes{0, 21};
inline constexpr BitField kSourceIsRegister{26}, kDestinationIsRegister{27}, kFixedSource{28}, kFixedDestination{29};
inline constexpr BitField kReadsAfterWrites{30};
}  // namespace move_command

namespace stream_out_control {
inline constexpr BitField kSaveFilledSize{0}, kOffsetSource{1, 2}, kInBytes{7}, kBuffer{8, 2};
inline constexpr u32 kFromMemory = 2, kUnchanged = 3;
}  // namespace stream_out_control

// The last dword of a draw says where its indices come from, that of a dispatch enables the shader.
inline constexpr u32 kIndicesFromMemory = 0, kIndicesCounted = 2, kCountFromStreamOut = 0x40;
inline constexpr u32 kEnableComputeShader = 1;

}  // namespace qor::pm4
