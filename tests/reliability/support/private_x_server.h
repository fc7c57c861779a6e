// An X server of the test's own (Xvfb, on a display number that it picks itself among the free
// ones), that the test can end while the demo draws on it, so that the display that the other
// tests share stays. It runs as the test's child, killed with the object if it still runs.
// Depends on the Xvfb program and on e2e_support's child processes. Test's main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/scratch_directory.h"

namespace reliability {

class PrivateXServer {
  public:
    // Starts the server, with the given options added to Xvfb's (such as "+iglx"), and waits
    // until it takes connections; throws std::runtime_error with its log when it does not.
    explicit PrivateXServer(const std::vector<std::string>& extra_options = {});

    // The display's name as DISPLAY gives it, such as ":91".
    const std::string& display_name() const { return display_name_; }

    // Sends the signal and waits until the server has ended.
    test_support::ExitStatus stop(int signal_number);

  private:
    test_support::ScratchDirectory scratch_{"x-server"};
    std::unique_ptr<test_support::ChildProcess> server_;
    std::string display_name_;
};

}  // namespace reliability
