#pragma once

// The file name the built-in cursor image is read under.
inline constexpr const char* kSystemCursorFile = "__systemcursor__.png";

// Makes the built-in cursor image readable as "__systemcursor__.png" unless
// a file of that name exists, so that an asset of that name replaces it.
// Meant as the asset index's built-in asset registrar.
void RegisterSystemCursorImage();
