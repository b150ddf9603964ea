/*
 * Exercises the name field at two levels: the function that turns line breaks into spaces, and the
 * widget around it, driven by key presses, the clipboard and its context menu. The widget tests
 * apply each edit to a plain string as well and compare that with the box's whole text, because
 * the visible text may be just a part of it. The steps of the long-name test build on one another,
 * so moving or dropping one changes what the later ones must expect.
 */
#include "one_line.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>

// Qt Test runs a slot once for each row of the slot with the same name plus _data.
class OneLineTest : public QObject {
    Q_OBJECT

private slots:
    void lineBreaksBecomeSpacesAndNothingElseChanges_data() {
        QTest::addColumn<QString>("text");
        // Cursors are positions between characters: one in the text as given, the other where it
        // must stand in the resulting line.
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("movedCursor");
        QTest::newRow("plain name") << "Ann Lee" << 7 << "Ann Lee" << 7;
        QTest::newRow("line feed") << "Ann\nLee" << 7 << "Ann Lee" << 7;
        // The text has 8 characters and the cursor stands after the last. The pair shrinks to one
        // space, so the end moves from 8 to 7.
        QTest::newRow("cr lf counts as one break") << "Ann\r\nLee" << 8 << "Ann Lee" << 7;
        QTest::newRow("cursor before the break stays") << "Ann\r\nLee" << 2 << "Ann Lee" << 2;
        QTest::newRow("lone carriage return") << "Ann\rLee" << 0 << "Ann Lee" << 0;
        QTest::newRow("two line feeds give two spaces") << "Ann\n\nLee" << 8 << "Ann  Lee" << 8;
        // Each of the three separators is replaced one for one, so the length and the cursor both
        // stay at 6.
        QTest::newRow("unicode line separators")
            << QString("A") + QChar(0x2028) + "B" + QChar(0x2029) + "C" + QChar(0x0085) << 6
            << "A B C " << 6;
        QTest::newRow("vertical tab and form feed") << "A\vB\fC" << 5 << "A B C" << 5;
        QTest::newRow("tabs are kept") << "Ann\tLee" << 7 << "Ann\tLee" << 7;
        QTest::newRow("spaces are kept") << "  Ann  " << 7 << "  Ann  " << 7;
        QTest::newRow("trailing break") << "Ann\r\n" << 5 << "Ann " << 4;
        QTest::newRow("empty") << "" << 0 << "" << 0;
    }
    void lineBreaksBecomeSpacesAndNothingElseChanges() {
        QFETCH(QString, text);
        QFETCH(int, cursor);
        QFETCH(QString, line);
        QFETCH(int, movedCursor);
        // The call rewrites the cursor through the pointer, so it has to come before the cursor is
        // compared.
        QCOMPARE(oneLine(text, &cursor), line);
        QCOMPARE(cursor, movedCursor);
    }

    // Past a few thousand characters the box gives its line edit only the part around the
    // caret; every edit still reaches the whole name, at both ends and across the part's edges.
    void longNameIsEditedWhole() {
        OneLineBox box;
        QString name;
        // The letters cycle with the position, so text that is lost or shifted is more likely to
        // show than in a run of one letter.
        while (name.size() < 20000)
            name += QChar(char16_t(u'a' + name.size() % 26));
        const auto holds = [&box](const QString& step, const QString& expected) {
            const QString whole = box.wholeText();
            return qPrintable(QString("after %1 the box holds %2 characters \"%3…%4\"; "
                                      "expected %5 \"%6…%7\"")
                                  .arg(step)
                                  .arg(whole.size())
                                  .arg(whole.left(6), whole.right(6))
                                  .arg(expected.size())
                                  .arg(expected.left(6), expected.right(6)));
        };
        box.setText(name);
        QVERIFY2(box.wholeText() == name, holds("setText", name));
        // Shows that the line edit really holds a bounded part here; otherwise the steps below
        // would not cross an edge of it.
        QVERIFY(box.text().size() <= OneLineBox::kMostShown);

        QString expected = name + "Z";
        QTest::keyClick(&box, Qt::Key_End);
        QTest::keyClicks(&box, "Z");
        QVERIFY2(box.wholeText() == expected, holds("End and a letter", expected));
        expected = "A" + expected;
        QTest::keyClick(&box, Qt::Key_Home);
        QTest::keyClicks(&box, "A");
        QVERIFY2(box.wholeText() == expected, holds("Home and a letter", expected));

        // Moved by keys well past the part first shown, the caret edits where it is.
        QTest::keyClick(&box, Qt::Key_End);
        for (int i = 0; i < 4000; ++i)
            QTest::keyClick(&box, Qt::Key_Left);
        QTest::keyClicks(&box, "Q");
        QTest::keyClick(&box, Qt::Key_Backspace);
        QTest::keyClick(&box, Qt::Key_Backspace);
        // The text has 20,002 characters, so the caret stands at 16,002. The first backspace takes
        // back the Q, the second removes the character before the caret, at index 16,001, which is
        // 20,002 - 4,001.
        expected.remove(expected.size() - 4001, 1);
        QVERIFY2(box.wholeText() == expected,
                 holds("4,000 keys left from the end, a letter and two backspaces", expected));
        QTest::keyClick(&box, Qt::Key_Home);
        for (int i = 0; i < 4000; ++i)
            QTest::keyClick(&box, Qt::Key_Right);
        QTest::keyClick(&box, Qt::Key_Delete);
        // Delete takes the character after the caret, so with the caret at 4,000 it is index 4,000
        // that goes.
        expected.remove(4000, 1);
        QVERIFY2(box.wholeText() == expected,
                 holds("4,000 keys right from the start and a delete", expected));

        const QString pasted(10000, u'y');
        QApplication::clipboard()->setText(pasted);
        QTest::keyClick(&box, Qt::Key_Home);
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(&box, Qt::Key_Right);
        QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
        expected.insert(5, pasted);
        QVERIFY2(box.wholeText() == expected, holds("a long paste", expected));

        QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
        QVERIFY2(QApplication::clipboard()->text() == expected,
                 qPrintable(QString("Select All and Copy gave %1 characters; expected %2")
                                .arg(QApplication::clipboard()->text().size())
                                .arg(expected.size())));
        // Copying leaves the selection in place, so this letter replaces all 30,000 characters,
        // including those outside the shown part.
        QTest::keyClicks(&box, "B");
        QVERIFY2(box.wholeText() == "B", holds("Select All and a letter", "B"));

        // A long text is set first so that clearing must also drop what lies outside the shown
        // part.
        box.setText(name);
        box.setText("");
        QVERIFY2(box.wholeText().isEmpty(), holds("setText(\"\")", ""));
    }

    // The line edit's own menu edits the whole name too: its items are run within the box's
    // event, where an edit is the agent's, not a text set by the program.
    void contextMenuEditsReachTheWholeName_data() {
        // Each entry is the start of a menu item's text, ampersand included, and the entries are
        // run in order, each from a newly opened menu.
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<int>("pastedLength");
        QTest::addColumn<bool>("nameKept");
        QTest::newRow("short paste") << QStringList{"&Paste"} << 1 << false;
        QTest::newRow("short paste undone") << QStringList{"&Paste", "&Undo"} << 1 << true;
        QTest::newRow("long paste") << QStringList{"&Paste"} << 10000 << false;
    }
    void contextMenuEditsReachTheWholeName() {
        QFETCH(QStringList, actions);
        QFETCH(int, pastedLength);
        QFETCH(bool, nameKept);
        OneLineBox box;
        const QString name(20000, u'n');
        const QString pasted(pastedLength, u'p');
        box.setText(name);
        QApplication::clipboard()->setText(pasted);
        // The caret must be at the end, since the expected result appends the pasted text to the
        // name.
        QTest::keyClick(&box, Qt::Key_End);
        for (const QString& action : actions) {
            // The timer is set before the menu is requested, because opening it may block in an
            // event loop of its own; the callback then runs inside that loop.
            bool triggered = false;
            // Delivered to the application, not the box, as a click on the menu is.
            QTimer::singleShot(0, qApp, [&] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                QAction* item = nullptr;
                // With no popup open the list is empty, so the item stays null and the wait below
                // fails with its message.
                for (QAction* offered : menu ? menu->actions() : QList<QAction*>())
                    if (offered->text().startsWith(action))
                        item = offered;
                // Triggering a disabled action does nothing, so such an item must not count as
                // run.
                if (item && item->isEnabled()) {
                    item->trigger();
                    triggered = true;
                }
                // Closed even when no item matched, so that a menu blocking the event delivery
                // lets it return.
                if (menu)
                    menu->close();
            });
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                    box.mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(&box, &event);
            QTRY_VERIFY2(triggered, qPrintable("the menu offered no " + action));
        }
        // After an undo the name must be back exactly as it was set.
        const QString expected = nameKept ? name : name + pasted;
        QVERIFY2(box.wholeText() == expected,
                 qPrintable(QString("the box holds %1 characters; expected %2")
                                .arg(box.wholeText().size())
                                .arg(expected.size())));
    }
};

QTEST_MAIN(OneLineTest)
#include "one_line_test.moc"
