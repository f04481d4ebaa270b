#pragma once

// The program's end after a server reply that leaves nothing to go on with:
// every visible window is closed as the Exit command closes them, so report
// windows ask about unsaved edits first; a window the user keeps open calls
// the end off. During start-up nothing is closed here: start-up sees the
// request and ends at once.
namespace OrderlyEnd {

void EndProgram();
// Closes every visible window; false (and the end called off) when one stays
// open. False too while a report window's command runs: the end comes again
// once that has ended.
bool CloseWindows();
// Ends the process at once: no window is asked, nothing is saved.
[[noreturn]] void EndAtOnce();
// Makes these the program's ends for the server link and the data model.
void Install();

} // namespace OrderlyEnd
