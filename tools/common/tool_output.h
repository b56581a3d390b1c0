#pragma once
// What a developer program writes: each output file whole or not at all,
// and every failure named.

#include <cstdint>
#include <string>

namespace tool_output {

// Names a failure to write `path` on standard error:
// "<program>: <path>: <reason>".
void SayFailure(const std::string& path, const std::string& reason);

// Writes `bytes` as the file at `path` (host::os::WriteFileWhole): the file
// takes its place only once every byte is written, so that a failure (a
// full disk, a limit on file sizes) leaves what was there before and no
// empty or partial file; a device or a pipe is written into, never replaced
// or removed. A failure is named on standard error as
// "<program>: <path>: <the system's reason>".
bool WriteWhole(const std::string& path, const std::string& bytes);

// The PNG bytes of an 8-bit RGBA picture, rows without gaps; false with the
// encoder's reason.
bool EncodePng(const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height, std::string& png,
               std::string& whyNot);

// The PNG file of an 8-bit RGBA picture, rows without gaps, written as
// WriteWhole writes; a picture the encoder refuses is named likewise.
bool WritePngWhole(const std::string& path, const std::uint8_t* rgba, std::uint32_t width,
                   std::uint32_t height);

}  // namespace tool_output
