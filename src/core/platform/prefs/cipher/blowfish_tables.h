#pragma once

#include <array>
#include <cstdint>

// The contents of the Blowfish P-array and S-boxes before a key is mixed in.
extern const std::array<uint32_t, 18> kBlowfishInitialP;
extern const std::array<std::array<uint32_t, 256>, 4> kBlowfishInitialS;
