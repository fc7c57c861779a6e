#include "tests/reliability/support/private_x_server.h"

#include <stdexcept>
#include <thread>

namespace reliability {

using namespace std::chrono_literals;

PrivateXServer::PrivateXServer(const std::vector<std::string>& extra_options) {
    // With -displayfd the server takes the first free display number itself and writes it on
    // that descriptor once it takes connections: no race with other servers for a number, and
    // no guess at when it is ready.
    const auto number_file = scratch_ / "display";
    test_support::ChildOptions options;
    options.program = test_support::find_program("Xvfb");
    options.arguments = {"-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"};
    options.arguments.insert(options.arguments.end(), extra_options.begin(), extra_options.end());
    options.working_directory = scratch_.path();
    options.stdout_file = scratch_ / "stdout";
    options.stderr_file = scratch_ / "log";
    options.fd3_file = number_file;
    server_ = std::make_unique<test_support::ChildProcess>(options);

    const auto deadline = std::chrono::steady_clock::now() + 20s;
    for (;;) {
        const std::string written = test_support::read_file(number_file);
        if (written.ends_with('\n')) {
            // Not ":" + written.substr(...): GCC 12 at -O3 warns falsely of an overlapping copy
            // inside libstdc++ there (-Wrestrict).
            display_name_ = ':';
            display_name_.append(written, 0, written.size() - 1);
            return;
        }
        if (!server_->running() || std::chrono::steady_clock::now() > deadline) {
            throw std::runtime_error("the private X server did not start: " +
                                     test_support::read_file(scratch_ / "log"));
        }
        std::this_thread::sleep_for(20ms);
    }
}

test_support::ExitStatus PrivateXServer::stop(int signal_number) {
    server_->signal(signal_number);
    return server_->wait(10s);
}

}  // namespace reliability
