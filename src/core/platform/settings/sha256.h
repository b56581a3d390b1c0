#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// SHA-256 digests and HMAC-SHA-256 message authentication codes.
using TSha256Digest = std::array<uint8_t, 32>;

TSha256Digest Sha256(std::string_view data);
TSha256Digest HmacSha256(std::string_view key, std::string_view message);
