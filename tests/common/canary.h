#pragma once
// What a canary of a correction says (corrections/). A canary runs the toolkit without the
// correction and compares what it finds with whether the correction is on for the running Qt:
// a fault gone where the correction is on means the correction can end at this release, and a
// fault found where it is off means its guard leaves this release out.

#include <QByteArray>
#include <QLibraryInfo>
#include <QString>
#include <QVersionNumber>

namespace canary {

// The running Qt's release, as "6.8".
inline QString release() {
    const QVersionNumber version = QLibraryInfo::version();
    return QStringLiteral("%1.%2").arg(version.majorVersion()).arg(version.minorVersion());
}

// "Qt 6.12 no longer has FAULT; the correction in FILE can end at 6.12", and what was seen.
inline QByteArray faultGone(const QString& fault, const char* file, const QString& seen = {}) {
    QString line = QStringLiteral("Qt %1 no longer has %2; the correction in %3 can end at %1")
                       .arg(release(), fault, QString::fromLatin1(file));
    if (!seen.isEmpty())
        line += QStringLiteral(" (%1)").arg(seen);
    return line.toUtf8();
}

// The fault is there on a release the correction's guard leaves out.
inline QByteArray faultUncorrected(const QString& fault, const char* file,
                                   const QString& seen = {}) {
    QString line = QStringLiteral("Qt %1 has %2, and the correction in %3 is off there: its guard "
                                  "must take in %1")
                       .arg(release(), fault, QString::fromLatin1(file));
    if (!seen.isEmpty())
        line += QStringLiteral(" (%1)").arg(seen);
    return line.toUtf8();
}

} // namespace canary
