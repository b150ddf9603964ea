// The toolkit's own lookup of the control at a point, which the program's correction replaces
// (corrections/accessible_proxy.h). Each case passes while Qt still answers wrongly, and fails,
// with canary::faultGone once a release of Qt answers rightly: then the correction's part for it
// can go.

#include "canary.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>
#include <QTextEdit>
#include <QWidget>

namespace {

constexpr char kCorrection[] = "corrections/accessible_proxy.cpp";

QString named(const QAccessibleInterface* found) {
    if (!found)
        return QStringLiteral("nothing");
    return found->object() ? QStringLiteral("\"%1\"").arg(found->object()->objectName())
                           : QStringLiteral("an interface of no object");
}

// What the toolkit's own interface of `asked` finds at the middle of `at`, once the window is
// shown.
const QAccessibleInterface* toolkitAtMiddleOf(QWidget* asked, const QWidget* at) {
    QAccessibleInterface* const toolkit = QAccessible::queryAccessibleInterface(asked);
    if (!toolkit)
        return nullptr;
    const QPoint middle = at->mapToGlobal(at->rect().center());
    return toolkit->childAt(middle.x(), middle.y());
}

} // namespace

class ToolkitHitTest : public QObject {
    Q_OBJECT

private slots:
    void findsTheLowestOfOverlappingWidgets() {
        QWidget parent;
        parent.resize(100, 100);
        auto* beneath = new QLabel("beneath", &parent);
        beneath->setObjectName(QStringLiteral("beneath"));
        beneath->setGeometry(0, 0, 100, 100);
        auto* above = new QLabel("above", &parent);
        above->setObjectName(QStringLiteral("above"));
        above->setGeometry(25, 25, 50, 50);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));

        const QAccessibleInterface* found = toolkitAtMiddleOf(&parent, above);
        QVERIFY2(found && found->object() == beneath,
                 canary::faultGone(QStringLiteral("childAt() finding the lowest of overlapping "
                                                  "widgets"),
                                   kCorrection,
                                   QStringLiteral("found %1 where \"above\" lies over "
                                                  "\"beneath\"")
                                       .arg(named(found)))
                     .constData());
    }

    void findsATextBoxsViewportForTheBox() {
        QWidget parent;
        parent.resize(200, 100);
        auto* box = new QTextEdit("text", &parent);
        box->setObjectName(QStringLiteral("box"));
        box->setGeometry(0, 0, 200, 100);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));

        const QAccessibleInterface* found = toolkitAtMiddleOf(box, box);
        QVERIFY2(
            found && found->object() == box->viewport(),
            canary::faultGone(QStringLiteral("childAt() finding a text box's viewport in "
                                             "the box"),
                              kCorrection,
                              QStringLiteral("found %1 in the middle of the box").arg(named(found)))
                .constData());
    }
};

QTEST_MAIN(ToolkitHitTest)
#include "toolkit_hit_test.moc"
