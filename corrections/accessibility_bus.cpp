#include "accessibility_bus.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>
#include <QEvent>
#include <QKeyEvent>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <deque>
#include <memory>

namespace {

// The toolkit's names for its connection and for what it registers on it; AT-SPI's for the rest.
const QString kConnectionName = QStringLiteral("a11y");
const QString kBusService = QStringLiteral("org.a11y.Bus");
const QString kCachePath = QStringLiteral("/org/a11y/atspi/cache");
const QString kEventControllerPath =
    QStringLiteral("/org/a11y/atspi/registry/deviceeventcontroller");
const QString kAccessiblePath = QStringLiteral("/org/a11y/atspi/accessible");
const QString kRootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString kRegistryService = QStringLiteral("org.a11y.atspi.Registry");
const QString kRegistryPath = QStringLiteral("/org/a11y/atspi/registry");
constexpr const char* kConnectSlot = "connectA11yBus(QString)";
constexpr const char* kKeysSlot = "notifyKeyboardListenerCallback(QDBusMessage)";

// The names AT-SPI's keystroke listeners know keys by where a key has no text, as X names them.
struct KeyName {
    int key;
    const char* name;
    const char* keypadName;
};
constexpr KeyName kKeyNames[] = {
    {Qt::Key_Tab, "Tab", "Tab"},
    {Qt::Key_Backtab, "Backtab", "Backtab"},
    {Qt::Key_Control, "Control_L", "Control_L"},
    {Qt::Key_Left, "Left", "KP_Left"},
    {Qt::Key_Right, "Right", "KP_Right"},
    {Qt::Key_Up, "Up", "KP_Up"},
    {Qt::Key_Down, "Down", "KP_Down"},
    {Qt::Key_Return, "Return", "Return"},
    {Qt::Key_Enter, "Return", "Return"},
    {Qt::Key_Backspace, "BackSpace", "BackSpace"},
    {Qt::Key_Delete, "Delete", "Delete"},
    {Qt::Key_PageUp, "Page_Up", "KP_Page_Up"},
    {Qt::Key_PageDown, "Page_Down", "KP_Page_Down"},
    {Qt::Key_Home, "Home", "KP_Home"},
    {Qt::Key_End, "End", "KP_End"},
    {Qt::Key_Escape, "Escape", "Escape"},
    {Qt::Key_Space, "space", "space"},
    {Qt::Key_CapsLock, "Caps_Lock", "Caps_Lock"},
    {Qt::Key_NumLock, "Num_Lock", "Num_Lock"},
    {Qt::Key_Insert, "Insert", "Insert"},
};

QString keyText(const QKeyEvent& key) {
    const bool keypad = key.modifiers().testFlag(Qt::KeypadModifier);
    if (key.key() == Qt::Key_Clear && keypad)
        return QStringLiteral("KP_Begin");
    for (const KeyName& named : kKeyNames)
        if (named.key == key.key())
            return QLatin1String(keypad ? named.keypadName : named.name);
    return key.text();
}

// AT-SPI's modifier bits: shift, shift lock, control, alt, meta; a modifier key pressed alone
// does not count itself.
int keyModifiers(const QKeyEvent& key) {
    constexpr unsigned kLockMask = 2; // X's lock modifier
    int bits = 0;
    const auto held = [&key](Qt::KeyboardModifier modifier, int itself) {
        return key.modifiers().testFlag(modifier) && key.key() != itself;
    };
    if (held(Qt::ShiftModifier, Qt::Key_Shift))
        bits |= 1 << 0;
    if ((key.nativeModifiers() & kLockMask) != 0)
        bits |= 1 << 1;
    if (held(Qt::ControlModifier, Qt::Key_Control))
        bits |= 1 << 2;
    if (held(Qt::AltModifier, Qt::Key_Alt))
        bits |= 1 << 3;
    if (held(Qt::MetaModifier, Qt::Key_Meta))
        bits |= 1 << 4;
    return bits;
}

// The toolkit's connection object, whose class is not exported, is known by its slot.
bool hasConnectSlot(const QObject* object) {
    return object != nullptr && object->metaObject()->indexOfMethod(kConnectSlot) >= 0;
}

} // namespace

AccessibilityBusFollower::AccessibilityBusFollower(QCoreApplication& app) : QObject(&app) {
    auto* watcher = new QDBusServiceWatcher(kBusService, QDBusConnection::sessionBus(),
                                            QDBusServiceWatcher::WatchForRegistration, this);
    // Queued, so that the toolkit's own watcher has seen the bus come back first.
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this,
            &AccessibilityBusFollower::busCameBack, Qt::QueuedConnection);
    app.installEventFilter(this);
}

bool AccessibilityBusFollower::eventFilter(QObject* watched, QEvent* event) {
    if (m_toolkitConnection.isNull() &&
        (event->type() == QEvent::MetaCall || event->type() == QEvent::ChildAdded)) {
        if (hasConnectSlot(watched))
            m_toolkitConnection = watched;
        else if (hasConnectSlot(watched->parent()))
            m_toolkitConnection = watched->parent();
    }
    if (m_adaptor.isNull() || !event->spontaneous())
        return false;
    switch (event->type()) {
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        QMetaObject::invokeMethod(m_adaptor, "windowActivated", Qt::DirectConnection,
                                  Q_ARG(QObject*, watched),
                                  Q_ARG(bool, event->type() == QEvent::WindowActivate));
        return false;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return heldForListeners(watched, *static_cast<QKeyEvent*>(event));
    default:
        return false;
    }
}

void AccessibilityBusFollower::busCameBack() {
    if (m_toolkitConnection.isNull() || QDBusConnection(kConnectionName).isConnected())
        return;
    const QDBusMessage question = QDBusMessage::createMethodCall(
        kBusService, QStringLiteral("/org/a11y/bus"), kBusService, QStringLiteral("GetAddress"));
    auto* answer =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(question), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                const QDBusPendingReply<QString> address = *call;
                if (address.isValid())
                    join(address.value());
            });
}

void AccessibilityBusFollower::join(const QString& address) {
    const QDBusConnection dead(kConnectionName);
    if (dead.isConnected() || m_toolkitConnection.isNull())
        return;
    // The dead connection still lists what the toolkit registered on it.
    QObject* cache = dead.objectRegisteredAt(kCachePath);
    QObject* bridge = dead.objectRegisteredAt(kEventControllerPath);
    auto* adaptor = qobject_cast<QDBusVirtualObject*>(dead.objectRegisteredAt(kAccessiblePath));
    if (cache == nullptr || bridge == nullptr || adaptor == nullptr)
        return;

    // Else the toolkit's connectToBus() under the same name hands back the dead connection.
    QDBusConnection::disconnectFromBus(kConnectionName);
    QMetaObject::invokeMethod(m_toolkitConnection, "connectA11yBus", Qt::DirectConnection,
                              Q_ARG(QString, address));
    QDBusConnection bus(kConnectionName);
    if (!bus.isConnected())
        return;
    bus.registerObject(kCachePath, cache, QDBusConnection::ExportAdaptors);
    bus.registerObject(kEventControllerPath, bridge, QDBusConnection::ExportAdaptors);
    bus.registerVirtualObject(kAccessiblePath, adaptor, QDBusConnection::SubPath);
    m_adaptor = adaptor;
    m_toolkitKeys.clear();
    for (QObject* child : adaptor->children())
        if (child->metaObject()->indexOfMethod(kKeysSlot) >= 0)
            m_toolkitKeys = child;
    for (const QString& change :
         {QStringLiteral("EventListenerRegistered"), QStringLiteral("EventListenerDeregistered")})
        bus.connect(kRegistryService, kRegistryPath, kRegistryService, change, this,
                    SLOT(listenersChanged()));
    QMetaObject::invokeMethod(this, &AccessibilityBusFollower::listenersChanged,
                              Qt::QueuedConnection);

    QDBusMessage embed = QDBusMessage::createMethodCall(kRegistryService, kRootPath,
                                                        QStringLiteral("org.a11y.atspi.Socket"),
                                                        QStringLiteral("Embed"));
    QDBusArgument root;
    root.beginStructure();
    root << bus.baseService() << QDBusObjectPath(kRootPath);
    root.endStructure();
    embed << QVariant::fromValue(root);
    bus.asyncCall(embed);
}

// The toolkit sends only the events some listener wants; it reads which from the registry
// each time they change. It then also has its application adaptor forward keys again, which
// goes through the adaptor's own copy of the dead connection; the program forwards them.
void AccessibilityBusFollower::listenersChanged() {
    if (m_adaptor.isNull())
        return;
    QMetaObject::invokeMethod(m_adaptor, "eventListenerRegistered", Qt::DirectConnection,
                              Q_ARG(QString, QString()), Q_ARG(QString, QString()));
    if (!m_toolkitKeys.isNull())
        QCoreApplication::instance()->removeEventFilter(m_toolkitKeys);
}

// The answers come back in the order the keys were asked about.
void AccessibilityBusFollower::keyAnswered(const QDBusMessage& answer) {
    const QList<QVariant> taken = answer.arguments();
    releaseKey(!taken.isEmpty() && taken.constFirst().toBool());
}

void AccessibilityBusFollower::keyUnanswered(const QDBusError&) {
    releaseKey(false);
}

void AccessibilityBusFollower::releaseKey(bool taken) {
    if (m_heldKeys.empty())
        return;
    HeldKey held = std::move(m_heldKeys.front());
    m_heldKeys.pop_front();
    if (!taken && !held.receiver.isNull())
        QCoreApplication::postEvent(held.receiver, held.key.release());
}

// Asks the registry's keystroke listeners, as the toolkit would, whether they take the key;
// the key reaches the window afterwards unless one took it.
bool AccessibilityBusFollower::heldForListeners(QObject* target, const QKeyEvent& key) {
    QDBusMessage question =
        QDBusMessage::createMethodCall(kRegistryService, kEventControllerPath,
                                       QStringLiteral("org.a11y.atspi.DeviceEventController"),
                                       QStringLiteral("NotifyListenersSync"));
    const QString text = keyText(key);
    QDBusArgument device;
    device.beginStructure();
    device << static_cast<unsigned>(key.type() == QEvent::KeyPress ? 0 : 1)
           << static_cast<int>(key.nativeVirtualKey()) << static_cast<int>(key.nativeScanCode())
           << keyModifiers(key) << static_cast<int>(key.timestamp()) << text << !text.isEmpty();
    device.endStructure();
    question << QVariant::fromValue(device);
    constexpr int kListenersMs = 100; // a listener that does not answer holds no key longer
    if (!QDBusConnection(kConnectionName)
             .callWithCallback(question, this, SLOT(keyAnswered(QDBusMessage)),
                               SLOT(keyUnanswered(QDBusError)), kListenersMs))
        return false;
    m_heldKeys.push_back({target, std::make_unique<QKeyEvent>(
                                      key.type(), key.key(), key.modifiers(), key.nativeScanCode(),
                                      key.nativeVirtualKey(), key.nativeModifiers(), key.text(),
                                      key.isAutoRepeat(), key.count())});
    return true;
}

void followAccessibilityBus(QCoreApplication& app) {
    new AccessibilityBusFollower(app);
}
