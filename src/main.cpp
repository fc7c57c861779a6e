/*
 * Hands the main routine to the runtime and returns its exit status.
 */
#include "platform/runtime/process_runtime.h"
#include "src/main_routine.h"

int main() { return runtime::run_main(host::main_routine); }
