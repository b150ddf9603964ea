#include "accessibility_bus.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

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

// The toolkit's connection object, whose class is not exported, is known by its slot.
bool hasConnectSlot(const QObject* object) {
    return object != nullptr && object->metaObject()->indexOfMethod(kConnectSlot) >= 0;
}

class BusFollower : public QObject {
public:
    explicit BusFollower(QCoreApplication& app) : QObject(&app) {
        auto* watcher = new QDBusServiceWatcher(kBusService, QDBusConnection::sessionBus(),
                                                QDBusServiceWatcher::WatchForRegistration, this);
        // Queued, so that the toolkit's own watcher has seen the bus come back first.
        connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, &BusFollower::busCameBack,
                Qt::QueuedConnection);
        app.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MetaCall || event->type() == QEvent::ChildAdded) {
            if (hasConnectSlot(watched))
                m_toolkitConnection = watched;
            else if (hasConnectSlot(watched->parent()))
                m_toolkitConnection = watched->parent();
            if (!m_toolkitConnection.isNull())
                QCoreApplication::instance()->removeEventFilter(this);
        }
        return false;
    }

private:
    void busCameBack() {
        if (m_toolkitConnection.isNull() || QDBusConnection(kConnectionName).isConnected())
            return;
        const QDBusMessage question =
            QDBusMessage::createMethodCall(kBusService, QStringLiteral("/org/a11y/bus"),
                                           kBusService, QStringLiteral("GetAddress"));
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

    void join(const QString& address) {
        QDBusConnection dead(kConnectionName);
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
        bus.connect(kRegistryService, kRegistryPath, kRegistryService,
                    QStringLiteral("EventListenerRegistered"), adaptor,
                    SLOT(eventListenerRegistered(QString, QString)));
        bus.connect(kRegistryService, kRegistryPath, kRegistryService,
                    QStringLiteral("EventListenerDeregistered"), adaptor,
                    SLOT(eventListenerDeregistered(QString, QString)));
        // The toolkit sends only the events some listener wants; this reads the new registry's.
        QMetaObject::invokeMethod(adaptor, "eventListenerRegistered", Qt::QueuedConnection,
                                  Q_ARG(QString, QString()), Q_ARG(QString, QString()));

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

    QPointer<QObject> m_toolkitConnection;
};

} // namespace

void followAccessibilityBus(QCoreApplication& app) {
    new BusFollower(app);
}
