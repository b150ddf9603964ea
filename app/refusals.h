#pragma once
// What the program does when the system refuses it a thread or memory: it says so in one line on
// standard error and exits with a failure, rather than waiting forever or aborting with a core.
//
// Every thread this program starts is one it goes on to wait for: the toolkit's D-Bus thread (the
// accessibility bridge's first call waits for it), its X11 event reader (without which the window
// freezes) and the painting thread of window/paint_threads.h, all started before the window shows.
// So a thread the toolkit could not start means the run cannot go on. Memory that ran out reaches
// here only where nothing caught the failure; an allocation that fails and is handled (a picture
// the toolkit draws without) goes on as before.

class QString;

// For the whole run: a toolkit message that says a thread was refused ends the run; every other
// message goes on to the handler that was in place.
void stopWhenTheSystemRefuses();

// Ends the run if the toolkit's message says a thread was refused; for a handler of the
// program's own that would otherwise keep the message.
void stopIfThreadRefused(const QString& message);
