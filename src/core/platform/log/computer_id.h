#pragma once

#include <cstdint>

#include "core/platform/text/string.h"

// A 16-character text that identifies this computer, the same from run to
// run while its first network interface is present (made from that
// interface's hardware address; from a new GUID, changing each run, when
// there is none).
TString GetComputerId();

// The identity text made from an 8-byte hardware address field.
TString ComputerIdFromAddress(const uint8_t (&address)[8]);

// Fills 16 bytes with a new GUID (its four fields in memory order).
void CreateGuid(uint8_t* guid);
