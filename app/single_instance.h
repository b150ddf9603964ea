#pragma once
// One window a session, as desktop programs keep it. The first start owns the session bus's name
// that is the program's app id and serves org.freedesktop.Application on the path spelled from
// it; a later start finds the name owned, asks the owner to Activate with the launcher's token it
// was given, and ends, so two windows never sell the same seat. Nothing is kept anywhere: the bus
// forgets the name when the first start ends. Without a session bus every start opens its window.

#include <QObject>
#include <QVariantMap>

class QWidget;

// The launcher's token for this start, as org.freedesktop.Application's platform data. Read
// before the toolkit starts: its X11 platform takes DESKTOP_STARTUP_ID out of the environment.
QVariantMap launchPlatformData();

class SingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    SingleInstance();

    // Whether another start in this session owns the name.
    bool runsElsewhere() const { return m_elsewhere; }
    // Asks that start to bring its window forward; returns this start's exit status.
    int handOver(const QVariantMap& platformData) const;
    // The window an Activate brings forward.
    void serve(QWidget* window) { m_window = window; }

    // org.freedesktop.Application's methods, named as the bus calls them.
    Q_SCRIPTABLE void Activate(const QVariantMap& platformData);
    // The program opens no documents and has no actions: both only bring the window forward.
    Q_SCRIPTABLE void Open(const QStringList& uris, const QVariantMap& platformData);
    Q_SCRIPTABLE void ActivateAction(const QString& name, const QVariantList& parameter,
                                     const QVariantMap& platformData);

private:
    bool m_elsewhere = false;
    QWidget* m_window = nullptr;
};
