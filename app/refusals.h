#pragma once
// What the program does when the system refuses it a thread or memory: it says so in one line on
// standard error and exits with a failure, rather than waiting forever or aborting with a core.
//
// Every thread this program starts is one it goes on to wait for: the toolkit's D-Bus thread (the
// accessibility bridge's first call waits for it), its X11 event reader (without which the window
// freezes) and the painting thread of corrections/paint_threads.h, all started before the window
// shows. So a thread the toolkit could not start means the run cannot go on. Memory that ran out
// reaches here only where nothing caught the failure; an allocation that fails and is handled (a
// picture the toolkit draws without) goes on as before.
//
// Memory that runs out under the toolkit's X11 event reader is neither, as strace and gdb show on
// Qt 6.4.2 and 6.8.2 near 100 MiB: the reader's allocation fails without a word and it goes back
// to poll() on the display for good, while the main thread waits on it, for a reply (6.8,
// QXcbWindow::create in xcb_request_check) or for its end (6.4, ~QXcbConnection in QThread::wait,
// where QXcbIntegration found the connection broken). Nothing runs after that but a timer's
// signal: until the event loop runs, a main thread that has not run for some seconds is taken
// for such a wait, and the run ends with one line.

class QString;

// For the whole run: a toolkit message that says a thread was refused ends the run; every other
// message goes on to the handler that was in place.
void stopWhenTheSystemRefuses();

// Ends the run if the toolkit's message says a thread was refused; for a handler of the
// program's own that would otherwise keep the message.
void stopIfThreadRefused(const QString& message);

// From here until startIsOver(), a main thread that stands still for stillSeconds ends the run.
void stopIfTheStartStandsStill(int stillSeconds);
void startIsOver();
