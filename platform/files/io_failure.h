// Descriptions of input/output failures: the failure's kind and the system's message.
#pragma once

#include <sys/types.h>

#include "platform/result.h"

namespace files {

// A failure for the error number of a failed system call, e.g.
// "not found: No such file or directory (os error 2)".
Failure io_failure(int error_number);

// The failure for a path that opened as something other than a regular file, by its file mode,
// e.g. "invalid input: not a regular file but a FIFO (named pipe)".
Failure not_a_regular_file(mode_t mode);

// The failure for a path that named another file by the time it was opened than just before.
Failure replaced_while_opening();

// The kind of an input/output failure for an error number, e.g. "not found".
const char* io_failure_kind(int error_number);

}  // namespace files
