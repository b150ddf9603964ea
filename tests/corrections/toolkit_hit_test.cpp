// The toolkit's own lookup of the control at a point, which the program's correction replaces
// (corrections/accessible_proxy.h). Each case passes while Qt still answers wrongly, and fails,
// saying so, once a release of Qt answers rightly: then the correction's part for it can go.

#include <QAccessible>
#include <QLabel>
#include <QTest>
#include <QTextEdit>
#include <QWidget>

class ToolkitHitTest : public QObject {
    Q_OBJECT

private slots:
    void findsTheLowestOfOverlappingWidgets() {
        QWidget parent;
        parent.resize(100, 100);
        auto* beneath = new QLabel("beneath", &parent);
        beneath->setGeometry(0, 0, 100, 100);
        auto* above = new QLabel("above", &parent);
        above->setGeometry(25, 25, 50, 50);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));

        QAccessibleInterface* const toolkit = QAccessible::queryAccessibleInterface(&parent);
        QVERIFY(toolkit);
        const QPoint middle = above->mapToGlobal(above->rect().center());
        const QAccessibleInterface* found = toolkit->childAt(middle.x(), middle.y());
        QVERIFY2(found && found->object() == beneath,
                 "Qt now finds the widget on top at a point: the correction's search from the top "
                 "of the stack is no longer needed");
    }

    void findsATextBoxsViewportForTheBox() {
        QWidget parent;
        parent.resize(200, 100);
        auto* box = new QTextEdit("text", &parent);
        box->setGeometry(0, 0, 200, 100);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));

        QAccessibleInterface* const toolkit = QAccessible::queryAccessibleInterface(box);
        QVERIFY(toolkit);
        const QPoint middle = box->mapToGlobal(box->rect().center());
        const QAccessibleInterface* found = toolkit->childAt(middle.x(), middle.y());
        QVERIFY2(found && found->object() == box->viewport(),
                 "Qt no longer finds a text box's viewport in the box: the correction's skipping "
                 "of it is no longer needed");
    }
};

QTEST_MAIN(ToolkitHitTest)
#include "toolkit_hit_test.moc"
