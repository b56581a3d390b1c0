/*
 * Gives the setting keys one shared spelling, so that code writing a setting and code reading it
 * agree on the text. The settings store compares keys with effects byte by byte, so letter case
 * matters, and a changed text here no longer matches settings files, scripts or command lines that
 * use the old one.
 */
#pragma once

// The names of the settings that the engine and the framework write or read.
inline constexpr const char* kSettingPublisher = "publisher";
inline constexpr const char* kSettingGameName = "gamename";
// Keys the cheat code check, so the store recomputes the cheat mode after each write of it.
inline constexpr const char* kSettingEncryptionKey = "encryptionkey";
inline constexpr const char* kSettingBrokenIndexedVerts = "brokenindexedverts";
// Read as an integer before it reaches the display: "1" is on, while "true" counts as off.
inline constexpr const char* kSettingVSync = "vsync";
inline constexpr const char* kSettingOverlayMouse = "overlaymouse";
inline constexpr const char* kSettingAutoMergeMask = "automergemask";
inline constexpr const char* kSettingLuaTraceback = "vlua_traceback";
inline constexpr const char* kSettingMemoryMax = "memorymax";
inline constexpr const char* kSettingTextureMemoryMax = "texturememorymax";
// Written from the "-url=" switch.
inline constexpr const char* kSettingDownloadUrl = "downloadurl";
inline constexpr const char* kSettingStringTest = "stringtest";
inline constexpr const char* kSettingUtf8Mode = "utf8mode";
inline constexpr const char* kSettingUtf8ModeInit = "utf8modeinit";
inline constexpr const char* kSettingComputerId = "computerid";
inline constexpr const char* kSettingGlimmerly = "glimmerly";
inline constexpr const char* kSettingBuildTag = "buildtag";
inline constexpr const char* kSettingVersion = "version";
// Set to "1" by "-wnd=" and by "--axtest"; the text after "-wnd=" is not stored here.
inline constexpr const char* kSettingActiveX = "activex";
inline constexpr const char* kSettingWindowHandle = "hwnd";
inline constexpr const char* kSettingInstallKey = "installkey";
inline constexpr const char* kSettingStartupDir = "startupdir";
// May be written before or after the encryption key: the cheat mode is recomputed on either write,
// once both are filled.
inline constexpr const char* kSettingCheatCode = "cheatcode";
// The stored value can differ from the one written: "1" becomes "0" unless a valid cheat code is
// set.
inline constexpr const char* kSettingCheatMode = "cheatmode";
// Writing even "0" switches the flag on, so leave the key unwritten to keep the flag off.
inline constexpr const char* kSettingLegacyLineWrap = "legacylinewrap";
// Passed on as a float when effects are installed; otherwise only stored.
inline constexpr const char* kSettingViewportScale = "viewportscale";
inline constexpr const char* kSettingDxBroken = "dxbroken";
inline constexpr const char* kSettingVerboseDebug = "verbosedebug";
inline constexpr const char* kSettingMonitorFrequency = "monitorfrequency";
inline constexpr const char* kSettingLargeVramUsage = "largevramusage";
inline constexpr const char* kSettingFpuPrecision = "fpuprecision";
inline constexpr const char* kSettingSoftwareTextureCulling = "softwaretextureculling";
inline constexpr const char* kSettingTextSpriteRender = "textspriterender";
inline constexpr const char* kSettingHitTestChildren = "hittestchildren";
inline constexpr const char* kSettingFixButtonMask = "fixbuttonmask";
inline constexpr const char* kSettingAnimatedParticles = "animatedparticles";
inline constexpr const char* kSettingKeepOggUncompressed = "keepogguncompressed";
inline constexpr const char* kSettingFlashMajorVersion = "flashmajorversion";
inline constexpr const char* kSettingCurrentSpriteCount = "current_sprite_count";
inline constexpr const char* kSettingTextureRamAllocated = "texture_ram_allocated";
inline constexpr const char* kSettingMaxTextureRamAllocated = "max_texture_ram_allocated";
inline constexpr const char* kSettingLocale = "locale";
inline constexpr const char* kSettingLpsOneScript = "lpsonescript";
// Part of the table of names, though nothing in the engine reads or writes them.
inline constexpr const char* kSettingHiscoreLocal = "hiscorelocal";
// The key text is shorter than the constant's name; lookups go by the text.
inline constexpr const char* kSettingHiscoreAnonymous = "hiscoreanon";
inline constexpr const char* kSettingGameHandle = "lvgamehandle";
inline constexpr const char* kSettingGameModeName = "lvgamemodename";
inline constexpr const char* kSettingGameMedalName = "lvgamemedalname";

// The engine's own defaults, written when the platform is made.
inline constexpr const char* kDefaultMemoryMax = "100000000";
