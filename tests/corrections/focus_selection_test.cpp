// The canary of corrections/focus_selection.h: what the toolkit tells assistive technology as
// the focus comes by Tab into a line edit with text and leaves it, read by an update handler of
// this test's own in place of the program's. It passes while the toolkit tells a selection change
// of the box before the box's focus event, and another once the focus has left; it fails with
// canary::faultGone once a release tells either no more. The toolkit tells an update handler
// only while its AT-SPI bridge is on, so the test runs on X11 with an accessibility bus
// (tests/app/in_session.py) and QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1.

#include "canary.h"

#include <QAccessible>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace {

constexpr char kCorrection[] = "corrections/focus_selection.cpp";

struct Told {
    QAccessible::Event type;
    QString object;
};

QList<Told> g_told;

void record(QAccessibleEvent* event) {
    g_told.append({event->type(), event->object() ? event->object()->objectName() : QString()});
}

QString said(const Told& told) {
    switch (told.type) {
    case QAccessible::Focus:
        return QStringLiteral("focus of ") + told.object;
    case QAccessible::TextSelectionChanged:
        return QStringLiteral("selection of ") + told.object;
    case QAccessible::TextCaretMoved:
        return QStringLiteral("caret of ") + told.object;
    default:
        return QStringLiteral("event 0x%1 of %2").arg(told.type, 0, 16).arg(told.object);
    }
}

qsizetype indexOf(QAccessible::Event type, const QString& object, qsizetype from = 0) {
    for (qsizetype i = from; i < g_told.size(); ++i) {
        if (g_told[i].type == type && g_told[i].object == object)
            return i;
    }
    return -1;
}

} // namespace

class FocusSelectionTest : public QObject {
    Q_OBJECT

private slots:
    void tellsSelectionsAroundTheFocus_data() {
        QTest::addColumn<bool>("comingIn");
        QTest::newRow("coming in") << true;
        QTest::newRow("leaving") << false;
    }

    void tellsSelectionsAroundTheFocus() {
        QFETCH(bool, comingIn);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        for (const char* name : {"before", "box", "after"}) {
            auto* edit = new QLineEdit(&window);
            edit->setObjectName(QLatin1String(name));
            layout->addWidget(edit);
        }
        auto* before = window.findChild<QLineEdit*>(QStringLiteral("before"));
        auto* box = window.findChild<QLineEdit*>(QStringLiteral("box"));
        auto* after = window.findChild<QLineEdit*>(QStringLiteral("after"));
        box->setText(QStringLiteral("Ann Lee"));
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        before->setFocus();
        QTRY_VERIFY(before->hasFocus());

        // The toolkit tells nothing, not even an update handler, until its bridge is on the bus.
        QTRY_VERIFY2(QAccessible::isActive(), "the toolkit's AT-SPI bridge did not come on");
        g_told.clear();
        QAccessible::installUpdateHandler(record);
        QTest::keyClick(before, Qt::Key_Tab);
        QTRY_VERIFY(box->hasFocus());
        QTest::keyClick(box, Qt::Key_Tab);
        QTRY_VERIFY(after->hasFocus());
        QAccessible::installUpdateHandler(nullptr);

        QStringList seen;
        for (const Told& told : std::as_const(g_told))
            seen << said(told);
        const qsizetype focus = indexOf(QAccessible::Focus, QStringLiteral("box"));
        QVERIFY2(focus >= 0, qPrintable(QStringLiteral("the box's focus was not told: ") +
                                        seen.join(QStringLiteral(", "))));
        const qsizetype left = indexOf(QAccessible::Focus, QStringLiteral("after"), focus);
        QVERIFY2(left >= 0, qPrintable(QStringLiteral("the next box's focus was not told: ") +
                                       seen.join(QStringLiteral(", "))));
        const qsizetype selection =
            comingIn ? indexOf(QAccessible::TextSelectionChanged, QStringLiteral("box"))
                     : indexOf(QAccessible::TextSelectionChanged, QStringLiteral("box"), focus);
        const bool found = comingIn ? selection >= 0 && selection < focus : selection >= 0;
        QVERIFY2(found,
                 canary::faultGone(comingIn ? QStringLiteral("a selection change told "
                                                             "before the focus coming "
                                                             "in by Tab")
                                            : QStringLiteral("a selection change told as "
                                                             "the focus leaves"),
                                   kCorrection,
                                   QStringLiteral("told: ") + seen.join(QStringLiteral(", "))));
        qInfo("told: %s", qPrintable(seen.join(QStringLiteral(", "))));
    }
};

QTEST_MAIN(FocusSelectionTest)
#include "focus_selection_test.moc"
