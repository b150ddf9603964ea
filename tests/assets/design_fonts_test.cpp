// designFont uses the system's copy of a stand-in where there is one. The font database lists a
// family that two foundries ship as "Family [Foundry]", once per foundry; such a family is still
// the system's, and the carried copy is not loaded. The fonts are pinned by a private fontconfig
// file: DejaVu Sans Condensed Bold twice, the second copy under another foundry's name.
#include "design_fonts.h"
#include "pinned_fonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Two copies of the carried face, the second under another foundry's name.
bool pinFonts(const QTemporaryDir& folder) {
    const QString font = QStringLiteral(TAMRIX_FONTS_DIR "/DejaVuSansCondensed-Bold.ttf");
    for (const char* copy : {"first", "second"}) {
        const QString into = folder.filePath(copy);
        if (!QDir().mkpath(into) || !QFile::copy(font, into + "/DejaVuSansCondensed-Bold.ttf"))
            return false;
    }
    return fontconfigPinned(folder, QStringLiteral(R"(  <dir>%1/first</dir>
  <dir>%1/second</dir>
  <cachedir>%1/cache</cachedir>
  <match target="scan">
    <test name="file" compare="contains"><string>/second/</string></test>
    <edit name="foundry" mode="assign"><string>Second</string></edit>
  </match>
)")
                                        .arg(folder.path()));
}

} // namespace

class DesignFontsTest : public QObject {
    Q_OBJECT

private slots:
    void standInShippedByTwoFoundriesIsTheSystems() {
        // The family's foundries are known once its styles have been asked for, as the
        // toolkit asks for the default font's before the window is built.
        QFontDatabase::styles("DejaVu Sans Condensed");
        const QStringList listed = QFontDatabase::families().filter("DejaVu Sans Condensed");
        QVERIFY2(listed.size() == 2 && listed.contains("DejaVu Sans Condensed [Second]"),
                 qPrintable("the two copies are listed by foundry: " + listed.join(", ")));

        const QFont font = designFont("Tahoma", 12, true);
        QCOMPARE(font.family(), QString("DejaVu Sans Condensed"));
        QVERIFY2(QFontDatabase::applicationFontFamilies(0).isEmpty(),
                 "the carried copy was loaded although the system has the family");
    }
};

int main(int argc, char** argv) {
    const QTemporaryDir folder;
    if (!folder.isValid() || !pinFonts(folder))
        qFatal("could not write the private font configuration");
    QGuiApplication application(argc, argv);
    DesignFontsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "design_fonts_test.moc"
