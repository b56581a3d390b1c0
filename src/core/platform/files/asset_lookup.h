#pragma once

#include "core/platform/files/asset_index.h"
#include "core/platform/text/string.h"

// Looking assets up by name.
//
// Game code names assets by their path inside the "assets" folder
// ("scripts/mainloop.lua"), or with a prefix: "::" (relative to the current
// folder), "user:", "common:" and "desktop:" (the data folders). These
// functions turn such names into forms the file layer opens.
//
// Names are matched ignoring letter case, with "\" read as "/". A prefixed
// name whose path climbs out of its folder ("user:../x", "::../x") or is
// absolute never resolves. The folders behind the prefixes are set in
// data_folders.h. Everything here belongs to the main thread.

// The process-wide asset index.
TAssetIndex& GetAssetIndex();

// The form an index key takes: lower case (A to Z), "\" turned into "/".
TString NormaliseAssetName(const TString& name);

// True when a relative path stays inside the folder it starts from: not
// absolute, and no ".." climbs above its start.
bool StaysInsideFolder(const TString& relativePath);

// The resolved form of a name, or an empty string (see the source for the
// order of the rules).
TString ResolvePath(TString name, bool forReading);

// True when the name resolves for reading.
bool FileExists(TString name);

// Why a name does not resolve for reading, as the system's error number: a
// folder of the assets tree that could not be listed when the index was
// built (EMFILE: too many open files) hides the files in it; EISDIR when a
// folder of the assets tree stands under the name; ENOENT otherwise.
int WhyNotFound(TString name);

// What the name resolves to on disk when that is neither a regular file nor
// a folder ("a named pipe", "a device", "a socket"): something a reader must
// not open, since opening or reading it may wait for ever; for a "::" name,
// what stands at its path in the current folder. Null otherwise (pack
// entries and memory blocks included).
const char* SpecialFileKindOf(TString name);

// Builds the index at start-up: the built-in assets, the manifest
// ("final.txt", or "glimmerly.txt" for the preview edition), the "assets"
// folder with its packs, then (unless the setting "activex" is "1") the user
// and common data folders.
void BuildAssetIndex();

// Enters a folder tree: keys are the path below "assets" with an empty
// prefix, the prefix and the path below the folder otherwise. Folders of
// the tree that are there but cannot be listed (too many open files) are
// said once for the tree (LogError: the first, and how many more), and
// kept for WhyNotFound.
void IndexAssetFolder(TString folder, TString prefix);

// Reads manifest text: every word (split at blanks, tabs, CR and LF) is an
// excluded name; the word "-*" empties the exclusion set.
void LoadAssetManifest(const char* text);

// True when the name is not excluded by the manifest.
bool IsNotExcludedAsset(TString name);

// Walks the indexed names inside a folder in index order, one per call:
// start with an empty cursor and call until false. Without recursive, names
// in subfolders are left out.
bool FindNextAssetFile(TString folder, TString& cursor, bool recursive);

// Removes every index entry (and the folders that could not be listed).
void ClearAssetIndex();

// The preview edition reads "glimmerly.txt" as its manifest.
void SetPreviewEdition(bool preview);

// Registers the engine's built-in assets (such as the default cursor image)
// at the start of BuildAssetIndex, so that files of the same name among the
// assets replace them. Null removes the hook.
using TBuiltInAssetRegistrar = void (*)();
void SetBuiltInAssetRegistrar(TBuiltInAssetRegistrar registrar);

// Makes a block of memory readable under a file name: enters the normalised
// name with the form "&<address>,<size>"; a null address removes the name.
// The caller keeps the block alive and unchanged while it is registered.
void RegisterMemoryFile(TAssetIndex& index, TString name, const void* address, unsigned size);
void RegisterMemoryFileAs(TString name, const void* address, unsigned size);

// The "file" package's operations for scripts.
namespace file {
// Deletes a file of the user or common data folder, or unregisters a memory
// file; pack entries and other names cannot be deleted.
bool Delete(TString name);
// The process's current folder.
TString GetCWD();
}  // namespace file
