#include "core/platform/log/computer_id.h"

#include <algorithm>

#include "host/os/identity.h"

namespace {

// 32 letters and digits that cannot be mistaken for one another.
constexpr char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

}  // namespace

TString ComputerIdFromAddress(const uint8_t (&address)[8]) {
  uint8_t field[8];
  std::copy(std::begin(address), std::end(address), field);
  // A 6-byte network address leaves the last two bytes unused.
  field[6] = field[3];
  field[7] = field[4];
  char id[17];
  for (int i = 0; i < 8; ++i) {
    const unsigned x = field[i] ^ field[(i + 1) % 8];
    id[2 * i] = kAlphabet[x & 31];                          // the low five bits
    id[2 * i + 1] = kAlphabet[((x >> 5) | (i << 3)) & 31];  // the top three and the position
  }
  id[16] = '\0';
  return TString(id);
}

TString GetComputerId() {
  const host::os::HardwareAddress address = host::os::ComputerAddress();
  uint8_t field[8];
  std::copy(address.begin(), address.end(), field);
  return ComputerIdFromAddress(field);
}

void CreateGuid(uint8_t* guid) {
  const host::os::Guid value = host::os::CreateGuid();
  std::copy(value.begin(), value.end(), guid);
}
