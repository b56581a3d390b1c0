#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "host/os/non_blocking_output.h"

namespace host::os {

// Lines written to a descriptor without ever waiting on it, for a program
// whose frames must go on whoever reads its output (a launcher that never
// drains the pipe it gave the game, a terminal scrolled back): a line the
// output cannot take at once is dropped, and counted. The descriptor is
// never changed (a terminal or pipe the shell and other programs share
// keeps its mode): a pipe is asked before each write whether it takes one
// (NonBlockingOutput::Opening::kNever), a terminal is written through a
// description of its own in non-blocking mode (a terminal that says it
// takes a write may still wait for part of it), a socket is written without
// waiting, a file as it is. Any thread.
class LineOutput {
 public:
  explicit LineOutput(int fd);
  LineOutput(const LineOutput&) = delete;
  LineOutput& operator=(const LineOutput&) = delete;

  // Writes the text line by line (a line ends after its '\n'; text after
  // the last one is a line of its own). A line the output does not take
  // whole is dropped, the rest of it when a part went out.
  void Write(const char* text, std::size_t size) noexcept;
  // How many lines were dropped so far.
  std::uint64_t DroppedLines() const { return mDropped.load(); }

  // A C stream that writes through this output, line-buffered. It is made
  // once and lives as long as the process: never close it.
  std::FILE* Stream();

 private:
  NonBlockingOutput mOutput;
  std::atomic<std::uint64_t> mDropped{0};
  std::FILE* mStream = nullptr;
};

// Puts streams that never wait (LineOutput's) in the place of the C
// library's standard output and error, so that everything the program
// prints through them (the scripts' print and io.write, the log's words on
// standard error) is written at once or dropped. Once per process, before
// threads that print start; later calls do nothing.
void MakeStandardStreamsNeverWait();

// The lines dropped so far on standard output and on standard error (0
// before MakeStandardStreamsNeverWait).
struct DroppedStandardLines {
  std::uint64_t output = 0;
  std::uint64_t error = 0;
};
DroppedStandardLines StandardLinesDropped();

}  // namespace host::os
