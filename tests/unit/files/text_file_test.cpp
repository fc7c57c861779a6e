/*
 * Tests the UTF-8 check and read_text_file. A table of byte strings is checked for well-formed
 * UTF-8. Regular files in a scratch directory must come back byte for byte, keeping the byte order
 * mark and carriage returns. Invalid UTF-8, a missing path and a directory must each give a
 * failure whose description is checked. Special files are read in a forked child under an
 * address-space cap and a 5 s deadline, so a read that blocks or never ends turns into a failed
 * comparison rather than a hung run. These are a FIFO in three states and a link to /dev/zero. For
 * the FIFO with a waiting writer, the test then checks that the writer still waits, which shows
 * the reader never opened the FIFO.
 */
#include "platform/files/text_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/files/utf8.h"
#include "tests/support/case_name.h"
#include "tests/support/scratch_directory.h"

namespace {

struct Utf8Case {
    const char* why;
    std::string bytes;
    bool valid;
};

// Lets a failure or a test listing show the case's reason rather than its raw bytes.
void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.why; }

class Utf8Validation : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Validation, AcceptsOnlyWellFormedUtf8) {
    EXPECT_EQ(files::is_valid_utf8(GetParam().bytes), GetParam().valid) << GetParam().why;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Utf8Validation,
    testing::Values(Utf8Case{"empty", "", true}, Utf8Case{"ASCII", "void main() {}\r\n", true},
                    Utf8Case{"two-byte e acute", "caf\xC3\xA9", true},
                    Utf8Case{"three-byte euro", "\xE2\x82\xAC", true},
                    Utf8Case{"four-byte emoji", "\xF0\x9F\x98\x80", true},
                    Utf8Case{"the byte-order mark is valid text", "\xEF\xBB\xBF#version 150", true},
                    Utf8Case{"the last code point U+10FFFF", "\xF4\x8F\xBF\xBF", true},
                    Utf8Case{"a NUL byte is valid UTF-8", std::string("a\0b", 3), true},
                    Utf8Case{"Latin-1 accented letter", "caf\xE9", false},
                    Utf8Case{"overlong slash", "\xC0\xAF", false},
                    Utf8Case{"overlong three-byte form", "\xE0\x80\xAF", false},
                    Utf8Case{"overlong four-byte form", "\xF0\x82\x82\xAC", false},
                    Utf8Case{"surrogate U+D800", "\xED\xA0\x80", false},
                    Utf8Case{"past U+10FFFF", "\xF4\x90\x80\x80", false},
                    Utf8Case{"lead byte F5", "\xF5\x80\x80\x80", false},
                    Utf8Case{"lone continuation byte", "\x80", false},
                    Utf8Case{"sequence cut off at the end", "ok\xE2\x82", false},
                    Utf8Case{"continuation replaced by ASCII", "\xE2\x41\x41", false}));

class ReadTextFile : public testing::Test {
  protected:
    // Writes the bytes unchanged in binary mode under the scratch directory and gives back the
    // path.
    std::string write(const std::string& name, const std::string& bytes) {
        std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    test_support::ScratchDirectory dir_{"text"};
};

TEST_F(ReadTextFile, GivesTheBytesExactlyAsStored) {
    // Byte order mark, CRLF line end and a two-byte letter: the reader must strip and translate
    // none of them.
    const std::string text = "\xEF\xBB\xBF#version 150\r\nvoid main() {}\n\xC3\xA9";
    auto read = files::read_text_file(write("a.frag", text));
    ASSERT_TRUE(read.ok()) << read.failure().description;
    EXPECT_EQ(read.value(), text);
}

TEST_F(ReadTextFile, EmptyFileIsAnEmptyText) {
    auto read = files::read_text_file(write("empty", ""));
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value(), "");
}

TEST_F(ReadTextFile, ReadsFilesLongerThanOneChunk) {
    // Over a million bytes and not a round number, so the last piece read is a partial one.
    std::string text(1'000'003, 'x');
    text[500'000] = '\n';
    auto read = files::read_text_file(write("long", text));
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value(), text);
}

TEST_F(ReadTextFile, InvalidUtf8IsInvalidDataWithTheFixedText) {
    auto read = files::read_text_file(write("latin1", "// caf\xE9\n"));
    ASSERT_FALSE(read.ok());
    // The whole description is fixed, not just its kind.
    EXPECT_EQ(read.failure().description, "invalid data: stream did not contain valid UTF-8");
}

TEST_F(ReadTextFile, MissingFileIsNotFound) {
    auto read = files::read_text_file((dir_ / "absent").string());
    ASSERT_FALSE(read.ok());
    // rfind with start 0 tests only the prefix; what follows "not found: " is left free.
    EXPECT_EQ(read.failure().description.rfind("not found: ", 0), 0u) << read.failure().description;
}

TEST_F(ReadTextFile, UnreadablePathIsAFailureNotAText) {
    // A directory opens but cannot be read.
    auto read = files::read_text_file(dir_.path().string());
    ASSERT_FALSE(read.ok());
    // Only the phrase "is a directory" is required anywhere in the description.
    EXPECT_NE(read.failure().description.find("is a directory"), std::string::npos)
        << read.failure().description;
}

// Caps the address space at what the process maps now plus the margin, so that a read without end
// fails its allocation instead of filling the machine's memory. A fixed cap would not fit builds
// with AddressSanitizer, which map terabytes of address space before main.
void cap_address_space_growth(std::size_t margin_bytes) {
    // The first field of statm is the process's total mapped size in pages.
    std::ifstream statm("/proc/self/statm");
    std::size_t mapped_pages = 0;
    // Without the page count no cap is set and the read runs unlimited.
    if (!(statm >> mapped_pages)) return;
    // For example 100,000 pages of 4096 bytes plus a 256 MiB margin caps the space at about 666
    // MB.
    const rlim_t cap =
        mapped_pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) + margin_bytes;
    // Soft and hard limit are equal, so the child cannot raise its own cap again.
    const rlimit limit{cap, cap};
    ::setrlimit(RLIMIT_AS, &limit);
}

// Lets the parent tell a failed allocation apart from every other way the child ends.
constexpr int exit_out_of_memory = 3;

// What read_text_file gives for the path, read in a child process: "text: " and the text,
// "failure: " and its description, or "no result: " and why there was none. A read that blocks or
// never ends thus fails the test on the deadline instead of hanging it.
std::string outcome_of_read_in_a_child(const std::string& path) {
    using namespace std::chrono;
    constexpr seconds deadline{5};
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return "no result: no pipe";
    const pid_t child = ::fork();
    if (child < 0) return "no result: no child process";
    // The child reads under the memory cap and sends its outcome through the pipe. It leaves by
    // _exit, so no destructors or exit handlers run on its copy of the parent's state.
    if (child == 0) {
        ::close(ends[0]);
        // 256u << 20 is a margin of 256 MiB above what is mapped now.
        cap_address_space_growth(256u << 20);
        std::string outcome;
        try {
            auto read = files::read_text_file(path);
            outcome = read ? "text: " + read.value() : "failure: " + read.failure().description;
        } catch (const std::bad_alloc&) {
            ::_exit(exit_out_of_memory);
        }
        // A pipe write may send fewer bytes than asked, so the loop writes until all are out. A
        // failed write ends the child with status 1.
        for (std::size_t at = 0; at < outcome.size();) {
            const ssize_t put = ::write(ends[1], outcome.data() + at, outcome.size() - at);
            if (put <= 0) ::_exit(1);
            at += static_cast<std::size_t>(put);
        }
        ::_exit(0);
    }
    ::close(ends[1]);

    std::string outcome;
    bool overran = false;
    // The deadline is fixed once and the wait left is worked out anew on each turn, so several
    // reads together still get only 5 s.
    const auto end = steady_clock::now() + deadline;
    for (;;) {
        const auto left = duration_cast<milliseconds>(end - steady_clock::now()).count();
        pollfd readable{ends[0], POLLIN, 0};
        // poll returns 0 when nothing came before the deadline.
        if (left <= 0 || ::poll(&readable, 1, static_cast<int>(left)) == 0) {
            overran = true;
            break;
        }
        char buffer[4096];
        const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
        if (got > 0) {
            outcome.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(ends[0]);
    // Only a child that overran is killed. In every case it is then reaped, with waitpid tried
    // again when a signal interrupts it.
    if (overran) ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (overran) return "no result: still reading after " + std::to_string(deadline.count()) + " s";
    // A clean exit means the pipe carried the whole "text: " or "failure: " outcome.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return outcome;
    if (WIFEXITED(status) && WEXITSTATUS(status) == exit_out_of_memory) {
        return "no result: ran out of memory";
    }
    if (WIFEXITED(status)) {
        return "no result: the reading process ended with status " +
               std::to_string(WEXITSTATUS(status));
    }
    return "no result: the reading process ended by signal " + std::to_string(WTERMSIG(status));
}

// The four ways make can prepare the path under test.
enum class Made { fifo, fifo_held_open_for_writing, fifo_with_a_writer_waiting, link_to_dev_zero };

struct NotRegularCase {
    const char* name;
    Made made;
    // The exact outcome string, as outcome_of_read_in_a_child returns it.
    const char* outcome;
};

// Prints the case by its name.
void PrintTo(const NotRegularCase& c, std::ostream* os) { *os << c.name; }

// Only a regular file is read: a FIFO would wait on a writer, a device may never end.
class NotARegularFile : public testing::TestWithParam<NotRegularCase> {
  protected:
    // Closes the held write end and kills and reaps the waiting writer, so no process or
    // descriptor outlives the test.
    ~NotARegularFile() override {
        if (writer_ >= 0) ::close(writer_);
        if (waiting_writer_ > 0) {
            ::kill(waiting_writer_, SIGKILL);
            ::waitpid(waiting_writer_, nullptr, 0);
        }
    }

    // Until the process sleeps, as the writer does in its open until a reader comes: it does
    // nothing else that could sleep before.
    static void wait_until_asleep(pid_t pid) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            // In /proc/<pid>/stat the state letter follows the ')' that ends the command name.
            // rfind finds that last ')' even if the name holds one itself.
            std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
            std::string line;
            std::getline(stat, line);
            const auto name_end = line.rfind(')');
            // State S is an interruptible sleep, as in a blocking open.
            if (name_end != std::string::npos && line.compare(name_end, 3, ") S") == 0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        throw std::runtime_error("the writer did not come to wait in its open");
    }

    // Whether the writer that waits for a reader of the FIFO still waits: a reader's open would
    // have let it go on, and the reader's close would then have broken its pipe (SIGPIPE).
    bool writer_still_waits() const {
        // Gives a released writer 200 ms to go on or die. waitpid with WNOHANG returns 0 only
        // while it still runs.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        int status = 0;
        return ::waitpid(waiting_writer_, &status, WNOHANG) == 0;
    }

    std::string make(Made made) {
        // The same file name serves each case, since every case gets a new fixture and scratch
        // directory.
        const std::string path = (dir_ / "effect1.frag").string();
        if (made == Made::link_to_dev_zero) {
            // The path itself is a link; reading it means following the link to the character
            // device.
            std::filesystem::create_symlink("/dev/zero", path);
            return path;
        }
        if (::mkfifo(path.c_str(), 0644) != 0) throw std::runtime_error("mkfifo failed");
        // Both ends at once, so the open never waits: a writer that never writes.
        if (made == Made::fifo_held_open_for_writing) {
            // Opened for both reading and writing, it holds a writer without blocking. The
            // descriptor stays open until the destructor, so a reader would never see end of file.
            writer_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        }
        // As a shell's `seq 1 100000 > fifo` does: waits in its open for a reader, then writes.
        if (made == Made::fifo_with_a_writer_waiting) {
            waiting_writer_ = ::fork();
            if (waiting_writer_ < 0) throw std::runtime_error("fork failed");
            if (waiting_writer_ == 0) {
                ::signal(SIGPIPE, SIG_DFL);
                const int fd = ::open(path.c_str(), O_WRONLY);
                // Writes "1\n" for as long as writes succeed, blocking whenever the FIFO is full.
                for (const char line[] = "1\n"; fd >= 0;) {
                    if (::write(fd, line, sizeof line - 1) < 0) break;
                }
                ::_exit(0);
            }
            // The read under test must start only once the writer waits in its open.
            wait_until_asleep(waiting_writer_);
        }
        return path;
    }

    test_support::ScratchDirectory dir_{"text-special"};
    int writer_ = -1;
    pid_t waiting_writer_ = -1;
};

TEST_P(NotARegularFile, IsAFailureThatSaysWhatItIsAtOnce) {
    const std::string path = make(GetParam().made);
    // The whole outcome must match, so a text, a different failure, or a child that hung or ran
    // out of memory all fail.
    EXPECT_EQ(outcome_of_read_in_a_child(path), GetParam().outcome);
    if (GetParam().made == Made::fifo_with_a_writer_waiting) {
        // Only this case has a writer whose state shows whether the FIFO was opened.
        EXPECT_TRUE(writer_still_waits()) << "the FIFO was opened: its writer went on, or died";
    }
}

// All three FIFO states expect the same description. The link case names the character device, the
// kind of the target and not of the link.
INSTANTIATE_TEST_SUITE_P(
    Table, NotARegularFile,
    testing::Values(
        NotRegularCase{"AFifoWithoutAWriterIsNotWaitedOnToOpen", Made::fifo,
                       "failure: invalid input: not a regular file but a FIFO (named pipe)"},
        NotRegularCase{"AFifoWhoseWriterNeverWritesIsNotWaitedOnToRead",
                       Made::fifo_held_open_for_writing,
                       "failure: invalid input: not a regular file but a FIFO (named pipe)"},
        NotRegularCase{"AFifoWithAWriterWaitingIsNeverOpenedSoTheWriterWaitsOn",
                       Made::fifo_with_a_writer_waiting,
                       "failure: invalid input: not a regular file but a FIFO (named pipe)"},
        NotRegularCase{"ALinkToDevZeroIsNotReadWithoutEnd", Made::link_to_dev_zero,
                       "failure: invalid input: not a regular file but a character device"}),
    test_support::CaseName{});

}  // namespace
