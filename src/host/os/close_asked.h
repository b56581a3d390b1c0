#pragma once

#include <chrono>

namespace host::os {

// Whether the process has been asked to close (a close signal came; the
// game's signal handler notes it here). The start's bounded waits on the
// desktop's services that may never answer (a sound server, the session
// bus, a window manager) end as soon as it is noted, so that a close asked
// for during any of them is answered within the close's time limit, however
// the waits add up: each looks at the note at least every kCloseAskedLook.
// Once noted it stays so for the rest of the run.
bool CloseAsked();
// Notes the request: a lock-free store alone, fit for a signal handler.
void NoteCloseAsked();
// Forgets the request, for a game started afresh in the same process (the
// close signals' object forgets it as it is made).
void ForgetCloseAsked();

// The longest a wait that a close request ends goes without looking.
inline constexpr std::chrono::milliseconds kCloseAskedLook{20};

}  // namespace host::os
