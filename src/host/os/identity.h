#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace host::os {

using Guid = std::array<std::uint8_t, 16>;
using HardwareAddress = std::array<std::uint8_t, 8>;

// A new random GUID (version 4), in the memory order of its four fields.
Guid CreateGuid();

// Fills the buffer with random bytes from the kernel.
void RandomBytes(void* buffer, std::size_t count);

// The hardware address of the first network interface (in name order) under
// netRoot that is not the loopback and has a non-zero address. The address
// fills the field from its start; unused bytes stay 0. False when none.
bool FindHardwareAddress(HardwareAddress& address,
                         const std::string& netRoot = "/sys/class/net");

// The hardware address that identifies this computer; when there is none,
// the first 8 bytes of a new GUID (so the value then changes between runs).
HardwareAddress ComputerAddress();

}  // namespace host::os
