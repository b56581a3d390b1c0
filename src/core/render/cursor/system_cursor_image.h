#pragma once

// The built-in cursor image: a PNG file's bytes, made at build time.
extern const unsigned char kSystemCursorPng[];
extern const unsigned kSystemCursorPngSize;
