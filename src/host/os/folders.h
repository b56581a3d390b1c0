#pragma once

#include <string>
#include <string_view>

namespace host::os {

// Folder paths are returned without a trailing "/" (except the root "/"),
// absolute. A folder the environment names is taken as it is: "\" is part
// of a name there (the rule that reads it as a separator is for names from
// game data), and a relative one ($HOME=games, ENGINE_USER_DIR=saves) is
// taken from `from`, the folder the game was started in. With `from` empty
// (that folder is not known: it was removed since) a relative folder cannot
// be placed, and the answer is empty; a caller that means the current
// folder passes it.

// Environment variables that name a data folder directly, overriding the
// rules below (used by tests and by players who keep their data elsewhere).
inline constexpr const char* kUserFolderVariable = "ENGINE_USER_DIR";
inline constexpr const char* kCommonFolderVariable = "ENGINE_COMMON_DIR";
inline constexpr const char* kDesktopFolderVariable = "ENGINE_DESKTOP_DIR";

// The folder an environment variable names, absolute (a relative one taken
// from `from`); empty when the variable is unset or empty, and for a
// relative one when `from` is not known.
std::string EnvironmentFolder(const char* variable, const std::string& from = {});

// The player's data folder for a game: $XDG_DATA_HOME (default
// ~/.local/share) + "/" + publisher + "/" + game. Nothing is created.
std::string UserDataFolder(std::string_view publisher, std::string_view game,
                           const std::string& from = {});

// The data folder shared by all players: /var/games/<publisher>/<game> when
// that folder exists and is writable or could be created there; otherwise
// the same publisher and game levels under a "common" folder in the user's
// data home ($XDG_DATA_HOME/common/<publisher>/<game>). Nothing is created.
std::string CommonDataFolder(std::string_view publisher, std::string_view game,
                             const std::string& from = {});

// The desktop: $XDG_DESKTOP_DIR, else the XDG user-dirs setting, else
// ~/Desktop. Nothing is created.
std::string DesktopFolder(const std::string& from = {});

// The user's home folder ($HOME, else the password database); empty when
// neither is known.
std::string HomeFolder();

// The running executable's full path and its folder.
std::string ExecutablePath();
std::string ExecutableFolder();

// The process's current folder; empty on failure.
std::string CurrentFolder();
// Changes the current folder; false on failure.
bool SetCurrentFolder(const std::string& path);

// The absolute form of a path, made against the current folder, with "\"
// read as "/", and "." and ".." components and doubled separators removed
// lexically (the path need not exist). Empty on failure.
std::string FullPath(std::string_view path);

// The canonical path of an existing file or folder (links resolved); empty
// when it does not exist.
std::string CanonicalPath(const std::string& path);

}  // namespace host::os
