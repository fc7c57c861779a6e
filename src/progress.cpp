/*
 * Writes one progress line to the console and passes a refused write to the print step's report.
 */
#include "src/progress.h"

#include "platform/files/console.h"
#include "src/failure_reports.h"

namespace host {

void print_progress(const char* line) {
    if (auto printed = files::print(line); !printed) {
        report_step_failure(step_message::print, printed.failure());
    }
}

}  // namespace host
