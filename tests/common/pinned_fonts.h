#pragma once
// A test's own fontconfig file, for the Qt tests that pin the fonts they draw with: the rules
// given, in fontconfig's document, written into the test's folder and named in FONTCONFIG_FILE.
// It must be in place before the application starts, since the font database reads fontconfig
// once.

#include <QFile>
#include <QString>
#include <QTemporaryDir>

// True once FONTCONFIG_FILE names the folder's fonts.conf, written with those rules.
inline bool fontconfigPinned(const QTemporaryDir& folder, const QString& rules) {
    QFile config(folder.filePath("fonts.conf"));
    if (!config.open(QIODevice::WriteOnly))
        return false;
    const QString document =
        QStringLiteral("<?xml version=\"1.0\"?>\n"
                       "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                       "<fontconfig>\n") +
        rules + QStringLiteral("</fontconfig>\n");
    if (config.write(document.toUtf8()) < 0 || !config.flush())
        return false;
    return qputenv("FONTCONFIG_FILE", config.fileName().toLocal8Bit());
}
