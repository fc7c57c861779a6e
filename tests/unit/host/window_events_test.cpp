/*
 * Tests host::take_window_events, which keeps taking events through the given function until none
 * are left or a close arrives. Each resize is written into the stored resolution, so the last one
 * wins, other events are passed over, and the result says whether to draw the next frame or stop.
 * The queue left afterwards shows that nothing behind a close is taken.
 */
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "src/frame_loop.h"

namespace {

using shell::Closed;
using shell::OtherEvent;
using shell::Resized;
using shell::WindowEvent;

struct Case {
    const char* why;
    std::vector<WindowEvent> queued;
    host::AfterEvents after;
    host::StoredResolution resolution;
    std::size_t left_untaken;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.why; }

class WindowEvents : public testing::TestWithParam<Case> {};

TEST_P(WindowEvents, StoresResizesAndStopsAtTheClose) {
    const Case& c = GetParam();
    std::deque<WindowEvent> queue(c.queued.begin(), c.queued.end());
    // Every case starts from 800 by 600, so a case with no resize expects that size back.
    host::StoredResolution resolution{800, 600};
    // Hands out the queued events in order and gives nullopt once the queue is empty, which ends
    // the taking.
    auto take = [&]() -> std::optional<WindowEvent> {
        if (queue.empty()) return std::nullopt;
        WindowEvent event = queue.front();
        queue.pop_front();
        return event;
    };
    EXPECT_EQ(host::take_window_events(take, resolution), c.after) << c.why;
    EXPECT_EQ(resolution, c.resolution) << c.why;
    // Counts the events never taken, which are non-zero only when a close came before them.
    EXPECT_EQ(queue.size(), c.left_untaken) << c.why;
}

// In the last row the close comes first, so 800 by 600 stays, the result is closed, and the resize
// and other event stay queued, 2 in all.
INSTANTIATE_TEST_SUITE_P(
    Table, WindowEvents,
    testing::Values(
        Case{"no event keeps the size", {}, host::AfterEvents::next_frame, {800, 600}, 0},
        Case{"of two resizes the last counts",
             {Resized{640, 480}, Resized{1024, 768}},
             host::AfterEvents::next_frame,
             {1024, 768},
             0},
        Case{"a minimised window's zero size is stored like any other",
             {Resized{0, 0}},
             host::AfterEvents::next_frame,
             {0, 0},
             0},
        Case{"other events are dropped and taking goes on past them",
             {OtherEvent{}, Resized{300, 200}, OtherEvent{}},
             host::AfterEvents::next_frame,
             {300, 200},
             0},
        Case{"a resize then the close: stored, and the loop ends",
             {Resized{500, 400}, Closed{}},
             host::AfterEvents::closed,
             {500, 400},
             0},
        Case{"events behind the close are never taken",
             {Closed{}, Resized{10, 10}, OtherEvent{}},
             host::AfterEvents::closed,
             {800, 600},
             2}));

}  // namespace
