#pragma once
// Who the program says it is to the desktop. Desktops match a window to its desktop entry, and
// so to its icon, by the desktop file name, compared case for case: on Wayland it is the
// window's app id.

#include "frm_main.h"

#include <QGuiApplication>

inline const QString kDesktopFileName = QStringLiteral("com.tamrixair.Reservations");

inline void announceIdentity() {
    QGuiApplication::setApplicationName(kApplicationTitle);
    QGuiApplication::setDesktopFileName(kDesktopFileName);
}
