/*
 * Checks the choice of a hardware address from a folder of interface descriptions, the computer
 * address built on it, and the format of random GUIDs. The selection test uses a made-up folder
 * tree, while the computer address test depends on the real machine.
 */
#include "host/os/identity.h"

#include <gtest/gtest.h>

#include "host/os/file_io.h"
#include "host/os/folders.h"
#include "support/temp_folder.h"

namespace host::os {
namespace {

using test_support::TempFolder;

// A null type or address leaves that file out, which imitates an interface lacking it.
void AddInterface(const TempFolder& net, const std::string& name, const char* type, const char* address) {
  ASSERT_TRUE(CreateFolders(net / name));
  if (type) {
    ASSERT_TRUE(WriteWholeFile(net / (name + "/type"), type));
  }
  if (address) {
    ASSERT_TRUE(WriteWholeFile(net / (name + "/address"), address));
  }
}

TEST(Identity, FirstNamedInterfaceWithARealAddress) {
  TempFolder net;
  AddInterface(net, "aaa0", "1\n", nullptr);                             // no address
  AddInterface(net, "bbb0", "1\n", "00:00:00:00:00:00\n");               // all zero
  // The address is non-zero, so only the type can rule this entry out.
  AddInterface(net, "dummy", "772\n", "01:02:03:04:05:06\n");            // a loopback
  AddInterface(net, "lo", "772\n", "00:00:00:00:00:00\n");
  AddInterface(net, "wlan0", "1\n", "52:54:00:ab:CD:ef\n");
  AddInterface(net, "zzz9", "1\n", "aa:aa:aa:aa:aa:aa\n");
  HardwareAddress address{};
  ASSERT_TRUE(FindHardwareAddress(address, net.Path()));
  // The six address bytes come first, with hex digits accepted in either case, and the last two
  // bytes stay zero.
  EXPECT_EQ(address, (HardwareAddress{0x52, 0x54, 0x00, 0xab, 0xcd, 0xef, 0, 0}));

  TempFolder empty;
  EXPECT_FALSE(FindHardwareAddress(address, empty.Path()));
}

TEST(Identity, ComputerAddressIsStableWhenAnInterfaceExists) {
  HardwareAddress found{};
  if (!FindHardwareAddress(found)) GTEST_SKIP() << "no network interface with an address";
  EXPECT_EQ(ComputerAddress(), found);
  EXPECT_EQ(ComputerAddress(), ComputerAddress());
}

TEST(Identity, GuidsAreRandomVersionFour) {
  const Guid a = CreateGuid();
  const Guid b = CreateGuid();
  EXPECT_NE(a, b);
  for (const Guid& guid : {a, b}) {
    // The version sits in the high half of byte 7 and the variant in the top two bits of byte 8:
    // 0x4F >> 4 is 4, 0xBF >> 6 is 2.
    EXPECT_EQ(guid[7] >> 4, 4);
    EXPECT_EQ(guid[8] >> 6, 2);
  }
}

}  // namespace
}  // namespace host::os
