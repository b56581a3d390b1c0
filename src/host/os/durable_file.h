#pragma once

#include <string>
#include <vector>

namespace host::os {

// How ReplaceFileDurably ended.
enum class ReplaceResult {
  kReplaced,       // the new contents are in place and on the disk
  kWriteFailed,    // the new file could not be written or flushed; the old file is untouched
  kKeepOldFailed,  // the old file could not be moved aside (or every name for it is taken); it is
                   // untouched
  kRenameFailed,   // the new file could not take the old one's place; the old file stays
                   // (under the name it was kept as, when it had to be moved aside)
  kFolderFlushFailed,  // in place, but the folder could not be flushed: a power cut may undo the
                       // rename
};

// Replaces the file at `path` with `contents` so that a killed process or a
// power cut leaves either the whole old file or the whole new one, never an
// empty or partial file. A `path` that is a symbolic link to a file (see
// FileBehindLinks) is saved through: the file it leads to is replaced, in
// its own folder, and the link stays. The bytes go to a new file beside the
// file replaced, named for this save alone ("<path>.new.<process>.<count>",
// so that two processes saving the same file at once never write into one
// temporary file: the last rename wins, whole) and locked from its making
// until it is in place or removed (see RemoveAbandonedNewFiles), which is
// flushed to the disk before it is renamed over the file, and the folder is
// flushed after the rename so that the rename itself is on the disk. The new
// file keeps the permissions of the file it replaces, where the file system
// takes them (a file made private stays so); a file made new takes the
// default, narrowed by the mask of new files. With
// `keepOldAs` not empty, a file at `path` is first kept under the first free
// name of "<keepOldAs>", "<keepOldAs>.2", "<keepOldAs>.3", ... (never over a
// file kept before; in the same folder), which `keptAs` (when given) receives:
// as a second name of the file, which the new one then replaces in one
// step, so that the file is never missing from its place (another copy of
// the game starting then would take it for a first run); renamed there
// where the file system has no second names (or for a folder). Nothing is
// kept when there is no file at `path`. Every failing step is
// reported, with the system's error number of the step in `errorNumber`
// (when given; 0 on success); on any failure before the rename the new
// file is removed and the old file is not changed.
ReplaceResult ReplaceFileDurably(const std::string& path, const std::string& contents,
                                 const std::string& keepOldAs = std::string(),
                                 std::string* keptAs = nullptr, int* errorNumber = nullptr);

// The file a save to `path` replaces: where `path` is a symbolic link (or a
// chain of them) that leads to a regular file, or to a name not made yet in
// a folder that exists, the path it leads to; `path` itself otherwise (no
// link, or a link to a folder, a device or a pipe: such a link is itself
// what a save replaces). Empty, with errno ELOOP, for links that lead round
// in a circle, and with errno ENOENT for a link into a folder that is not
// there (see LinkIntoMissingFolder): such a link is never replaced.
std::string FileBehindLinks(const std::string& path);

// Where a symbolic link at `path` (or a chain of them) leads when that is a
// name in a folder that is not there, such as a synced folder not mounted
// at this moment: nothing can be saved there, and the link is the player's
// to keep. Empty otherwise (no link, links that go round, or a link to
// something there or into a folder that is there).
std::string LinkIntoMissingFolder(const std::string& path);

// A new file a start met beside a saved file, which it could not test.
struct UntestedNewFile {
  std::string path;
  int errorNumber;  // why: the system's error number of the open or the lock
};

// What RemoveAbandonedNewFiles did.
struct AbandonedNewFiles {
  std::vector<std::string> removed;       // the files removed
  std::vector<UntestedNewFile> untested;  // the files left because nothing could tell
};

// Removes the new files that ReplaceFileDurably left beside `path`
// ("<path>.new.<process>.<count>") in saves that never finished: a process
// killed as it saved. A save holds a lock on its new file from its making
// until the file is in place or removed, and the lock goes with the
// process: a file whose lock this start can take is no save's any more. A
// file still locked (another copy of the game saving at this moment, in
// this process, another, one in a sandbox or, where the file system passes
// locks on, on another machine, whatever process numbers they see) is left
// alone, and so is one whose lock cannot be tested (a file system without
// locks, a file this run may not open): those come back in `untested`.
AbandonedNewFiles RemoveAbandonedNewFiles(const std::string& path);

// How many kept copies of one file the series of names above allows.
inline constexpr int kMaxKeptCopies = 1000;

// Moves the file at `path` aside in its own folder, to the first free name
// of "<base>", "<base>.2", "<base>.3", ... (never over a file there), and
// flushes the folder so that the move is on the disk. Answers the name it
// took; empty with errno set when it could not be moved (then nothing is
// changed).
std::string KeepFileAside(const std::string& path, const std::string& base);

// Writes `contents` as the file at `path`, whole or not at all, for a
// program that makes files (a tool's output, a frame picture): the bytes go
// to a new file beside it that takes the place of `path` only once every
// byte is written, so that a failure (a full disk, a limit on file sizes)
// leaves what was there before and no empty or partial file. A link is
// followed: the file it names is replaced (or made, when the link leads to
// no file yet), the link stays. A path that names
// something other than a file, such as a device or a pipe, is written into
// as it stands (it is never replaced, nor removed), without waiting for a
// reader: a named pipe that nobody reads is refused at once, as a folder is.
// False with the reason, in the system's words, in `whyNot` (when given).
bool WriteFileWhole(const std::string& path, const std::string& contents,
                    std::string* whyNot = nullptr);

}  // namespace host::os
