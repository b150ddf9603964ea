#include "single_instance.h"

#include "identity.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace {

const QString kInterface = QStringLiteral("org.freedesktop.Application");
const QString kX11Token = QStringLiteral("desktop-startup-id");
const QString kWaylandToken = QStringLiteral("activation-token");
// A start whose owner is frozen says so rather than waiting with it.
constexpr int kAnswerTimeout = 5000;

QString objectPath() {
    return QLatin1Char('/') + QString(kDesktopFileName).replace(QLatin1Char('.'), QLatin1Char('/'));
}

xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* interned = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t atom = interned ? interned->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(interned);
    return atom;
}

void sendToRoot(xcb_connection_t* connection, xcb_window_t root,
                const xcb_client_message_event_t& event, uint32_t mask) {
    xcb_send_event(connection, 0, root, mask, reinterpret_cast<const char*>(&event));
}

// Ends the launch feedback of the start that handed over (a busy pointer, a task bar's entry), as
// the startup notification protocol asks of whoever shows the window that launch was for.
void endLaunchFeedback(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window,
                       const QByteArray& token) {
    QByteArray removal = "remove: ID=\"";
    for (const char c : token) {
        if (c == '"' || c == '\\')
            removal += '\\';
        removal += c;
    }
    removal += "\"";
    removal += '\0';
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 8;
    message.window = window;
    message.type = atomNamed(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atomNamed(connection, "_NET_STARTUP_INFO");
    constexpr qsizetype kPiece = sizeof message.data.data8;
    for (qsizetype at = 0; at < removal.size(); at += kPiece) {
        std::memset(message.data.data8, 0, sizeof message.data.data8);
        std::memcpy(message.data.data8, removal.constData() + at,
                    static_cast<size_t>(std::min(kPiece, removal.size() - at)));
        sendToRoot(connection, root, message, XCB_EVENT_MASK_PROPERTY_CHANGE);
        message.type = more;
    }
}

// Under X11 the window asks to be activated at the time the launcher's token carries, the time
// of the click that made the second start: the toolkit would give the time of the last event
// this window saw, older than the user's work in the window in front, and mutter's focus
// stealing prevention then leaves the window behind. False where there is no such token.
bool activateOnX11(QWidget* window, const QString& token) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (QGuiApplication::platformName() != "xcb" || !connection || token.isEmpty())
        return false;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const QByteArray utf8 = token.toUtf8();
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id,
                        atomNamed(connection, "_NET_STARTUP_ID"),
                        atomNamed(connection, "UTF8_STRING"), 8, static_cast<uint32_t>(utf8.size()),
                        utf8.constData());
    endLaunchFeedback(connection, root, id, utf8);

    const qsizetype mark = token.lastIndexOf(QLatin1String("_TIME"));
    bool timed = false;
    const uint32_t time = mark < 0 ? 0 : token.mid(mark + 5).toUInt(&timed);
    if (!timed) {
        xcb_flush(connection);
        return false;
    }
    xcb_client_message_event_t activation{};
    activation.response_type = XCB_CLIENT_MESSAGE;
    activation.format = 32;
    activation.window = id;
    activation.type = atomNamed(connection, "_NET_ACTIVE_WINDOW");
    activation.data.data32[0] = 1; // from an application
    activation.data.data32[1] = time;
    sendToRoot(connection, root, activation,
               XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    xcb_flush(connection);
    return true;
}

} // namespace

QVariantMap launchPlatformData() {
    QVariantMap data;
    if (const QString x11 = qEnvironmentVariable("DESKTOP_STARTUP_ID"); !x11.isEmpty())
        data.insert(kX11Token, x11);
    if (const QString wayland = qEnvironmentVariable("XDG_ACTIVATION_TOKEN"); !wayland.isEmpty())
        data.insert(kWaylandToken, wayland);
    return data;
}

SingleInstance::SingleInstance() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return;
    bus.registerObject(objectPath(), this, QDBusConnection::ExportScriptableInvokables);
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        bus.interface()->registerService(kDesktopFileName,
                                         QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
    m_elsewhere =
        reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceNotRegistered;
}

int SingleInstance::handOver(const QVariantMap& platformData) const {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kDesktopFileName, objectPath(), kInterface, "Activate");
    call << platformData;
    const QDBusMessage answer =
        QDBusConnection::sessionBus().call(call, QDBus::Block, kAnswerTimeout);
    if (answer.type() == QDBusMessage::ErrorMessage) {
        const QByteArray why = answer.errorMessage().toLocal8Bit();
        std::fprintf(stderr,
                     "tamrix-air: already running in this session, but it does not answer: %s\n",
                     why.constData());
        return EXIT_FAILURE;
    }
    std::printf("tamrix-air: already running in this session; its window was asked forward\n");
    return EXIT_SUCCESS;
}

void SingleInstance::Activate(const QVariantMap& platformData) {
    if (!m_window)
        return;
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    // qtwayland's xdg-activation takes the compositor's token from here when the window asks to
    // be activated, and clears it (Qt 6.4 and 6.8 alike).
    if (const QString token = platformData.value(kWaylandToken).toString(); !token.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
    if (!activateOnX11(m_window, platformData.value(kX11Token).toString()))
        m_window->activateWindow();
}

void SingleInstance::Open(const QStringList& /*uris*/, const QVariantMap& platformData) {
    Activate(platformData);
}

void SingleInstance::ActivateAction(const QString& /*name*/, const QVariantList& /*parameter*/,
                                    const QVariantMap& platformData) {
    Activate(platformData);
}
