#include "x11_icon.h"

#include "picture.h"

#include <QGuiApplication>
#include <QWidget>

#include <cstdlib>
#include <xcb/xcb.h>

bool giveX11WindowIcon(QWidget* window) {
    // The offscreen platform answers to X11's interface too, without a connection.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (QGuiApplication::platformName() != "xcb" || !connection)
        return false;
    const auto id = static_cast<xcb_window_t>(window->winId());

    static constexpr char kProperty[] = "_NET_WM_ICON";
    xcb_intern_atom_reply_t* interned = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, sizeof kProperty - 1, kProperty), nullptr);
    if (!interned)
        return false;
    const xcb_atom_t property = interned->atom;
    std::free(interned);

    // The first piece replaces what the window had and the rest are appended; the server is held
    // meanwhile, so that no task bar reads a part of the icon.
    xcb_grab_server(connection);
    auto mode = static_cast<uint8_t>(XCB_PROP_MODE_REPLACE);
    const bool whole = readWindowIcon([&](const quint32* numbers, qsizetype count) {
        xcb_change_property(connection, mode, id, property, XCB_ATOM_CARDINAL, 32,
                            static_cast<uint32_t>(count), numbers);
        mode = XCB_PROP_MODE_APPEND;
        return true;
    });
    if (!whole)
        xcb_delete_property(connection, id, property);
    xcb_ungrab_server(connection);
    xcb_flush(connection);
    return whole;
}
