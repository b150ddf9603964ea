#pragma once
// Keeps the toolkit's painting on the thread that paints, so that no paint waits for a helper
// thread the system refused.
//
// The toolkit's raster engine hands a fill of 96 spans or more to a pool of helper threads and
// waits on a semaphore until they are done (qdrawhelper.cpp, QT_THREAD_PARALLEL_FILLS, in every
// blend_* function); so do its smooth scaling and its conversions of large pictures
// (qimagescale.cpp, multithread_pixels_function; qimage_conversions.cpp, convert_generic and
// the others). The dotted focus ring of a face, which inverts what lies beneath it, is such a fill
// at 1x and more so at 2x. The pool starts a thread when the work comes and lets it go after 30 s
// idle, and QThreadPoolPrivate::startThread keeps the work for a thread whether or not the thread
// started: when the system refuses it (under a session's address-space limit, since each thread
// reserves its stack), the work never runs and the paint waits forever. No upstream report of the
// fault was found; startThread reads alike in 6.4.2, 6.8.2 and 6.11.2, all three measured:
// - Qt 6.4.2 paints with QThreadPool::globalInstance(), which has no switch: it gets one thread,
//   started here and kept for the whole run, so no paint starts another. A refusal then comes at
//   the start, before any booking.
// - Qt 6.8.2 paints with a pool of its own (QThreadPoolPrivate::qtGuiInstance), and 6.11.2 with
//   the same pool moved to QGuiApplicationPrivate::qtGuiThreadPool. QT_NO_GUI_THREADPOOL turns it
//   off in both: every fill is done in the painting thread, to the same pixels. The switch is set
//   on every release; where nothing reads it, it does nothing.
// The pool of its own came between 6.4.2 and 6.8.2, in a release upstream's notes do not name, so
// the kept thread is for every release before 6.8: at worst, 6.5 to 6.7 have one idle thread
// more. tests/corrections/paint_threads_test.cpp holds the canary, which fails once the toolkit
// paints the ring without helper threads, and the check that the window then paints without
// starting one.

// Called before the application object: the toolkit reads its switch once, at the first fill.
void keepPaintingOnThisThread();
