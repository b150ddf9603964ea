#pragma once
// Puts the program back on the accessibility bus when the AT-SPI bus restarts.
//
// Qt joins the AT-SPI bus once. Measured on Qt 6.4.2 (Debian 12) and 6.8.2 (Debian 13): when the
// bus launcher and its registry stop and start again, the program keeps a dead connection and
// never joins the new bus, so no screen reader finds it for the rest of the run; setting
// IsEnabled or ScreenReaderEnabled on the new bus does not help. Upstream qtbase,
// src/gui/accessible/linux: the connection object (DBusConnection in 6.4, QAtSpiDBusConnection
// in 6.8) acts on the bus coming back only when the enabled state it last saw differs, which it
// still holds as true; its connectA11yBus() asks QDBusConnection::connectToBus() under the fixed
// name "a11y", which hands back the dead connection of that name; and QSpiAccessibleBridge
// registers its objects and embeds the application in the registry once only (updateStatus()).
// Its service watcher watches for the bus's registration only: the slot that would see the bus
// go (serviceUnregistered()) is never connected. 6.11.2 reads alike, and has the fault (measured
// on Debian 14), and no report of it was found upstream.
//
// So when org.a11y.Bus comes back on the session bus and the toolkit's connection is dead, the
// dead name is let go, the toolkit's own connection object is made to connect again by its slot
// (so its events go to the new bus), and the toolkit's bridge objects are registered on the new
// connection and the application embedded in the new registry, as the toolkit did at the start.
// The toolkit's objects are reached through public API only: the dead connection still lists
// what was registered on it, and the connection object is recognised by its slot when one of its
// children gets an event. Where the toolkit has joined the new bus by itself, nothing is done.
// One part of the toolkit stays on the old bus, out of reach: its application adaptor hands
// keys to the registry's keystroke listeners (a screen reader's commands) through a copy of
// the dead connection. Once back, the program takes that adaptor's event filter off and does
// its work itself: each key goes to the listeners first, and to the window unless one takes it;
// window activations go to the toolkit's adaptor as the filter would have sent them.
// The test app.atspi_bus_restart.toolkit runs the toolkit without this and fails once a release
// of Qt no longer needs it.

#include <QKeyEvent>
#include <QObject>
#include <QPointer>

#include <deque>
#include <memory>

class QCoreApplication;
class QDBusError;
class QDBusMessage;
class QEvent;
class QString;

// Has the program join the accessibility bus again each time it restarts.
void followAccessibilityBus(QCoreApplication& app);

// What followAccessibilityBus() leaves running, owned by the application.
class AccessibilityBusFollower : public QObject {
    Q_OBJECT

public:
    explicit AccessibilityBusFollower(QCoreApplication& app);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Slots, since the bus calls them by name.
    Q_SLOT void listenersChanged();
    Q_SLOT void keyAnswered(const QDBusMessage& answer);
    Q_SLOT void keyUnanswered(const QDBusError& error);
    void busCameBack();
    void join(const QString& address);
    void releaseKey(bool taken);
    bool heldForListeners(QObject* target, const QKeyEvent& key);

    struct HeldKey {
        QPointer<QObject> receiver;
        std::unique_ptr<QKeyEvent> key;
    };
    QPointer<QObject> m_toolkitConnection; // the toolkit's own, found by its slot
    QPointer<QObject> m_adaptor;           // the toolkit's, once back on a new bus
    QPointer<QObject> m_toolkitKeys;       // the toolkit's key forwarder, kept off
    std::deque<HeldKey> m_heldKeys;        // keys waiting for the keystroke listeners
};
