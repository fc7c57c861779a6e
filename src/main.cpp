#include "platform/runtime/process_runtime.h"

void demo_main() {}

int main() { return runtime::run_main(demo_main); }
