#pragma once

namespace host::os {

// Whether an error number from opening or reading a file says that the
// machine was short of something for the moment rather than that the file
// itself is refused: descriptors (EMFILE, ENFILE), memory or buffers
// (ENOMEM, ENOBUFS), a call cut short or told to try again (EINTR, EAGAIN),
// a device or file system that failed or did not answer (EIO, EBUSY,
// ETIMEDOUT, ESTALE). Another run may read the same file whole. False for
// every other number: a permission (EACCES, EPERM), a name that is not
// there or not a file, and 0.
bool IsPassingFailure(int errorNumber);

}  // namespace host::os
