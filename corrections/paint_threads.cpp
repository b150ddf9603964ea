#include "paint_threads.h"

#include <QLibraryInfo>
#include <QThreadPool>
#include <QVersionNumber>
#include <QtGlobal>

void keepPaintingOnThisThread() {
    qputenv("QT_NO_GUI_THREADPOOL", "1");
    if (QLibraryInfo::version() < QVersionNumber(6, 8)) {
        QThreadPool* pool = QThreadPool::globalInstance();
        pool->setExpiryTimeout(-1);
        pool->setMaxThreadCount(1);
        // The thread is made as the work is handed over, here, and then waits for the next.
        pool->start([] {});
    }
}
