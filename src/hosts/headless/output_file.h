// Output files of a replay, written whole or not at all.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace pobo {

// Writes the file at path: write gets the open stream and returns false
// when it failed. A regular file (or a new one) is written under a
// temporary name in its own folder and renamed only once it is complete and
// flushed, so a failure leaves no partial file and an old file as it was.
// Any other path (a device such as /dev/stdout, a pipe) is written directly,
// every write, the flush and the close checked. On failure the reason goes
// to error ("No space left on device") and the result is false.
bool write_output_file(const std::string& path, const std::function<bool(std::FILE*)>& write,
                       std::string& error);

// From now on SIGINT, SIGTERM and SIGHUP first remove the temporary file of
// an output being written, then end the process as the signal does. A
// signal the process was started ignoring stays ignored.
void remove_temporary_output_on_quit_signals();

}  // namespace pobo
