// The real program under Xvfb, on a fresh home and a fresh program directory: korvane_editor
// opens, the advanced interface is chosen from the menu, the demo night's configuration (the
// first of the list, shown at start) is run by the Run button, the window answers the keyboard
// while the engine works, the run writes its profiles, and Exit saves the ini file and the
// settings. Screenshots of the screen during and after the run go to build/test-artifacts.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include "tests/support/demo_night.h"

namespace {

QString xdotool(const QStringList& arguments) {
    QProcess process;
    process.start("xdotool", arguments);
    process.waitForFinished(20000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QImage screen() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }

QString save(const QImage& image, const QString& name) {
    const QDir artifacts(KORVANE_TEST_ARTIFACTS);
    artifacts.mkpath(".");
    const QString path = artifacts.filePath(name + ".png");
    return image.save(path) ? path : QString();
}

// Enough targets that the run lasts seconds even on a quiet computer (a demo target reduces in
// about a tenth of a second), so that the window can be tried while the engine works.
QStringList many_targets() {
    QStringList names;
    for (int i = 1; i <= 30; ++i) names << QString("Target %1").arg(i, 2, 10, QChar('0'));
    return names;
}

QStringList plots(const korvane_test::DemoNight& night) {
    return QDir(night.directory()).entryList({"_*.png"}, QDir::Files);
}

}  // namespace

class RealWindowTest : public QObject {
    Q_OBJECT
private slots:
    void demo_night_reduced_from_the_run_button() {
        const QStringList targets = many_targets();
        korvane_test::DemoNight night(targets);
        QVERIFY(night.ok());
        QTemporaryDir fresh;
        const QDir root(fresh.path());
        QVERIFY(root.mkpath("home") && root.mkpath("program/_configuration"));
        QVERIFY(QFile::copy(night.configuration(), root.filePath("program/_configuration/demo.yaml")));
        QVERIFY(QFile::link(QString(KORVANE_BIN_DIR) + "/korvane_editor",
                            root.filePath("program/korvane_editor")));

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", root.filePath("home"));
        environment.insert("XDG_CONFIG_HOME", root.filePath("home/.config"));
        environment.insert("TMPDIR", fresh.path());
        environment.insert("KORVANE_VERSION_URL", "http://127.0.0.1:9/");
        environment.insert("QT_QPA_PLATFORM", "xcb");
        QProcess editor;
        editor.setProcessEnvironment(environment);
        editor.setProcessChannelMode(QProcess::ForwardedChannels);
        editor.start(root.filePath("program/korvane_editor"), {});
        QVERIFY(editor.waitForStarted());

        const QString window =
            xdotool({"search", "--sync", "--onlyvisible", "--name", "^Korvane$"}).section('\n', 0, 0);
        QVERIFY2(!window.isEmpty(), "no window");
        // No window manager under Xvfb: the window is given the keyboard focus directly.
        xdotool({"windowfocus", "--sync", window});
        QTest::qWait(1000);
        xdotool({"key", "alt+i"});
        QTest::qWait(500);
        xdotool({"key", "a"});
        QTest::qWait(1000);
        QVERIFY(!save(screen(), "real_window_advanced").isEmpty());

        xdotool({"key", "alt+l"});
        QTest::qWait(300);
        // While the engine works: the menu opens and is drawn at once.
        const QImage before = screen();
        xdotool({"key", "alt+i"});
        QTest::qWait(400);
        const QImage during = screen();
        const bool still_running = plots(night).size() < targets.size();
        xdotool({"key", "Escape"});
        QVERIFY(!save(during, "real_window_during_run").isEmpty());
        QVERIFY2(still_running, "the run ended before the window could be tried");
        QVERIFY(before != during);

        QTRY_COMPARE_WITH_TIMEOUT(plots(night).size(), targets.size(), 120000);
        QTest::qWait(2000);
        const QString shot = save(screen(), "real_window_gallery");
        QVERIFY(!shot.isEmpty());
        qInfo("screenshot: %s", qPrintable(shot));

        xdotool({"key", "alt+q"});
        QVERIFY(editor.waitForFinished(20000));
        QCOMPARE(editor.exitCode(), 0);
        QFile ini(root.filePath("program/korvane_ini.yaml"));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY(ini.readAll().contains("config_file: demo.yaml\n"));
        QFile settings(root.filePath("home/.config/Tesmaro/korvane.conf"));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QVERIFY(settings.readAll().contains("menu=advanced"));
    }
};

QTEST_MAIN(RealWindowTest)
#include "real_window_test.moc"
