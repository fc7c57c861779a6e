// The checks on a run that a required step of the "- audio\n" stage ended: status 101 within a
// bound that tells it from a hang, standard output holding "init demo\n- audio\n" only, no window
// ever mapped, and one failure report on standard error. Depends on GoogleTest and the e2e
// failure report's parser. Test's main thread.
#pragma once

#include <chrono>
#include <optional>

#include "tests/e2e/support/failure_report.h"
#include "tests/reliability/support/run_to_its_end.h"

namespace reliability {

// Records a test failure for each check that does not hold; gives the one failure report, or
// none when standard error holds no report of that form.
std::optional<e2e::FailureReport> expect_audio_stage_failure(const EndedRun& run,
                                                             std::chrono::milliseconds bound);

}  // namespace reliability
