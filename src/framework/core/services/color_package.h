#pragma once

struct lua_State;

// Installs the "color" table (RGBFromHSL, RGBFromHSV, HSLFromRGB, HSVFromRGB,
// RGBToHex) and the global constructors FColor and Color in L.
int OpenColorPackage(lua_State* L);
