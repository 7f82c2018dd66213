// Numbers keep their decimal point under an observer's French locale, which Qt applies to the
// whole process when the application starts.
#include "editor/common/numeric_locale.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <clocale>
#include <cstdio>
#include <string>

#include "tests/support/editor_test_main.h"
#include "toolkit/number_text.h"

class NumericLocaleTest : public QObject {
    Q_OBJECT
private slots:
    void numbers_keep_their_point_under_a_french_locale() {
        // A French locale made from the system's locale sources, as the observer's would be.
        QTemporaryDir locales;
        QProcess localedef;
        localedef.start("localedef", {"-i", "fr_FR", "-f", "UTF-8", locales.filePath("fr_FR.UTF-8")});
        QVERIFY2(localedef.waitForFinished(120000) && localedef.exitCode() == 0,
                 qPrintable("localedef: " + localedef.readAllStandardError()));
        qputenv("LOCPATH", locales.path().toUtf8());
        qputenv("LC_ALL", "fr_FR.UTF-8");
        // What the application does at start: the environment's locale for the whole process.
        QVERIFY(std::setlocale(LC_ALL, "") != nullptr);
        QCOMPARE(std::localeconv()->decimal_point, std::string(","));

        keep_c_numeric_locale();
        QCOMPARE(std::localeconv()->decimal_point, std::string("."));
        QCOMPARE(korvane_util::fixed_text(6562.8, 2), std::string("6562.80"));
        QCOMPARE(std::to_string(0.5), std::string("0.500000"));
        char text[32];
        std::snprintf(text, sizeof text, "%g", 1.25);
        QCOMPARE(std::string(text), std::string("1.25"));
        std::setlocale(LC_ALL, "C");
    }
};

KORVANE_EDITOR_TEST_MAIN(NumericLocaleTest)
#include "numeric_locale_test.moc"
