/*
 * Makes random GUIDs and finds a network hardware address for the computer. ComputerAddress takes
 * the first usable interface in name order and falls back to the leading bytes of a new GUID, so
 * without an interface each call gives a fresh random answer. The randomness comes from the kernel
 * through RandomBytes, which throws when that fails.
 */
#include "host/os/identity.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "host/os/directory_listing.h"
#include "host/os/file_io.h"

namespace host::os {
namespace {

constexpr int kLoopbackType = 772;  // ARPHRD_LOOPBACK in /sys/class/net/<if>/type

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads "aa:bb:cc:..." into the field; false when the text is not an address
// or the address is all zero.
bool ParseAddress(const std::string& text, HardwareAddress& address) {
  // Filled apart from the caller's field, which stays untouched when parsing fails.
  HardwareAddress parsed{};
  std::size_t count = 0;
  std::size_t i = 0;
  while (i + 1 < text.size() && count < parsed.size()) {
    const int high = HexDigit(text[i]);
    const int low = HexDigit(text[i + 1]);
    if (high < 0 || low < 0) break;
    // "1a" gives 1 * 16 + 10 = 26.
    parsed[count++] = static_cast<std::uint8_t>(high * 16 + low);
    i += 2;
    if (i < text.size() && text[i] == ':') ++i;
    else break;
  }
  if (count == 0 || std::all_of(parsed.begin(), parsed.end(), [](std::uint8_t b) { return b == 0; })) {
    return false;
  }
  address = parsed;
  return true;
}

}  // namespace

void RandomBytes(void* buffer, std::size_t count) {
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  while (count > 0) {
    // One call may give fewer bytes than asked, or be interrupted by a signal, so the loop goes on
    // until the count is used up.
    const ssize_t got = getrandom(bytes, count, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("the kernel gave no random bytes");
    }
    bytes += got;
    count -= static_cast<std::size_t>(got);
  }
}

Guid CreateGuid() {
  Guid guid;
  RandomBytes(guid.data(), guid.size());
  // Version 4 in the high nibble of the third field (little-endian, byte 7)
  // and the standard variant in the top bits of byte 8.
  guid[7] = static_cast<std::uint8_t>((guid[7] & 0x0F) | 0x40);
  // Keeps the low six bits and sets the top two to 10: 0xFF becomes 0xBF.
  guid[8] = static_cast<std::uint8_t>((guid[8] & 0x3F) | 0x80);
  return guid;
}

bool FindHardwareAddress(HardwareAddress& address, const std::string& netRoot) {
  std::vector<std::string> interfaces;
  DirectoryListing listing(netRoot);
  std::string name;
  bool isFolder = false;
  while (listing.Next(name, isFolder)) interfaces.push_back(name);
  // Folder order is not fixed; sorting makes the choice repeatable while the interfaces stay the
  // same.
  std::sort(interfaces.begin(), interfaces.end());

  for (const std::string& interface : interfaces) {
    const std::string folder = netRoot + "/" + interface;
    std::string type;
    if (ReadWholeFile(folder + "/type", type, 64) && std::atoi(type.c_str()) == kLoopbackType) continue;
    // Catches the loopback by name when its type could not be read.
    if (interface == "lo") continue;
    std::string text;
    if (!ReadWholeFile(folder + "/address", text, 256)) continue;
    if (ParseAddress(text, address)) return true;
  }
  return false;
}

HardwareAddress ComputerAddress() {
  HardwareAddress address{};
  if (FindHardwareAddress(address)) return address;
  const Guid guid = CreateGuid();
  std::copy_n(guid.begin(), address.size(), address.begin());
  return address;
}

}  // namespace host::os
