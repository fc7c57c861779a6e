// The demo with its release trace on: every held object notes its release on fd 3, so that a
// test can check the order. Built for the tests only.
#include <fcntl.h>

#include "platform/runtime/process_runtime.h"
#include "src/main_routine.h"
#include "src/release_trace.h"

int main() {
    if (fcntl(3, F_GETFD) != -1) host::enable_release_trace(3);
    return runtime::run_main(host::main_routine);
}
