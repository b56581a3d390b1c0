#pragma once

namespace host::os {

// Readies the process for what its starter may have left it, before
// anything is opened:
// - a closed standard input, output or error (started with "2>&-") gets the
//   null device, so that the first file or pipe the process opens does not
//   take that number and receive what is written to the terminal;
// - a limit on the size of files (ulimit -f) makes a write past it fail,
//   said as any failed write is, instead of ending the process;
// - an output whose reader is gone ("qev | head -1") makes a write to it
//   fail (its lines are lost), instead of ending the process.
// The two signals are caught by a handler that does nothing, not ignored,
// so that the programs the process starts get them as usual.
void PrepareProcess() noexcept;

}  // namespace host::os
