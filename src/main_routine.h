// The main routine: the ten start-up stages in order, the frame loop, and the release of what
// the stages made, newest first, when the window is closed or a failure leaves it.
#pragma once

namespace host {

void main_routine();

}  // namespace host
