// korvane_journey OUTPUT_DIR: a new observer's first night with the real editor window, under
// the X display of the caller (Xvfb in `make journey`).
//
// The driver writes the nights with korvane-sim, makes a fresh home and a fresh program
// directory (this program linked there, so that the window finds its _configuration and ini file
// there), then starts the window twice as its own child process, as a user starts the program:
// the first night through to Exit, then the start after it. Each start records its steps into
// OUTPUT_DIR/steps.tsv; the driver writes OUTPUT_DIR/index.html over them and ends with the
// count of passed and failed steps.
#include "tests/journey/journey.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStyleFactory>
#include <QTimer>
#include <QtTest>
#include <cstdio>

#include "editor/common/numeric_locale.h"
#include "editor/common/paths.h"
#include "editor/shell/main_wnd_UI.h"
#include "editor/shell/settings.h"
#include "editor/shell/translator.h"
#include "tests/journey/report.h"
#include "tests/journey/session.h"

namespace journey {

QString Places::lr_profile() const {
    const QStringList profiles = QDir(lr_night())
                                     .entryList({"_hd217014_*.fits"}, QDir::Files, QDir::Name)
                                     .filter(QRegularExpression("\\d\\.fits$"));
    return profiles.isEmpty() ? QString() : lr_night() + "/" + profiles.first();
}

namespace {

bool run(const QString& program, const QStringList& arguments, const QString& directory = QString(),
         int timeout_ms = 120000) {
    QProcess process;
    process.setWorkingDirectory(directory);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    return process.waitForFinished(timeout_ms) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

bool write_file(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

QByteArray read_file(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The LR star night processed by the command-line engine with the simulator's dispersion law:
// the profile the observer brings to the response tab.
bool process_lr_night(const Places& places) {
    QByteArray configuration = read_file(places.lr_night() + "/_configuration/lr-star-g.yaml");
    configuration.replace("calib_mode: -1", "calib_mode: 1")
        .replace("line_type: \"cold\"", "line_type: \"none\"");
    configuration += "calib_coef: [-1.85e-09, 2.775e-05, 1.8028458145813657, 3700]\n";
    return write_file(places.lr_night() + "/_configuration/lr-profile.yaml", configuration) &&
           run(KORVANE_BIN_DIR "/korvane", {"lr-profile"}, places.lr_night()) &&
           !places.lr_profile().isEmpty();
}

bool prepare(const Places& places) {
    QDir(places.root).removeRecursively();
    if (!QDir().mkpath(places.home()) || !QDir().mkpath(places.configurations())) return false;
    QProcess hr;
    hr.setStandardOutputFile(QProcess::nullDevice());
    // The HR night is observed through water vapour, so that the spectrum tab's telluric check has
    // lines to measure and its proposed shift is a measurement, not a fit of noise.
    hr.start(KORVANE_BIN_DIR "/korvane-sim", {"hr-lamp", places.hr_night(), "--telluric",
                                              KORVANE_BIN_DIR "/atmo_molecular/h2o_synthetic.fits"});
    const bool lr = run(KORVANE_BIN_DIR "/korvane-sim", {"lr-star-g", places.lr_night()});
    if (!hr.waitForFinished(120000) || hr.exitCode() != 0 || !lr) return false;
    const QString given = Places::hr_configuration() + ".yaml";
    const QByteArray image = read_file(places.hr_night() + "/vega-1.fits");
    return QFile::copy(places.hr_night() + "/_configuration/" + given,
                       places.configurations() + "/" + given) &&
           write_file(places.truncated_image(), image.left(image.size() / 3)) && process_lr_night(places) &&
           QFile::link(QCoreApplication::applicationFilePath(), places.program() + "/korvane_journey") &&
           QFile::link(KORVANE_BIN_DIR "/help", places.program() + "/help");
}

// One start of the window as the program itself: a child process on the fresh home.
bool start_window(const Places& places, const QString& which) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", places.home());
    environment.insert("XDG_CONFIG_HOME", places.home() + "/.config");
    environment.insert("TMPDIR", places.root);
    environment.insert("KORVANE_VERSION_URL", "http://127.0.0.1:9/");
    environment.insert("QT_QPA_PLATFORM", "xcb");
    QProcess window;
    window.setProcessEnvironment(environment);
    window.setProcessChannelMode(QProcess::ForwardedChannels);
    window.setWorkingDirectory(places.root);
    window.start(places.program() + "/korvane_journey", {"--start", which, places.output, places.root});
    const bool ended = window.waitForFinished(240000);
    if (!ended) window.kill();
    std::printf("journey: the %s start ended %s\n", qPrintable(which),
                ended ? qPrintable(QString("with status %1").arg(window.exitCode())) : "only when killed");
    return ended && window.exitStatus() == QProcess::NormalExit && window.exitCode() == 0;
}

int drive(const QString& output) {
    const Places places{QDir(output).absolutePath(), QDir(output).absoluteFilePath("session")};
    QDir(places.output).mkpath(".");
    for (const QString& old :
         QDir(places.output).entryList({"*.png", "*_console.txt", "steps.tsv", "index.html"}, QDir::Files))
        QFile::remove(places.output + "/" + old);
    if (!prepare(places)) {
        std::printf("journey: the nights could not be prepared in %s\n", qPrintable(places.root));
        return 1;
    }
    const bool first = start_window(places, "first");
    const bool second = first && start_window(places, "second");
    const Summary summary = write_index(places.output);
    std::printf("journey: screenshots and index in %s/index.html\n", qPrintable(places.output));
    std::printf("%d passed, %d failed\n", summary.passed, summary.failed);
    return first && second && summary.failed == 0 && summary.passed > 0 ? 0 : 1;
}

// The program entry of the editor, then the steps once the window is on the screen.
int start(int argc, char* argv[], const QString& which, const Places& places) {
    QApplication application(argc, argv);
    keep_c_numeric_locale();
    const QString language = stored_language();
    application.setStyle(QStyleFactory::create("fusion"));
    EditorTranslator translator;
    if (language == "En" && translator.load(resource_path("lang_EN.qm")))
        application.installTranslator(&translator);
    main_wnd_UI window;
    window.show();
    bool steps_ended = false;
    QTimer::singleShot(0, &application, [&] {
        if (!QTest::qWaitForWindowExposed(window.ui)) qWarning("the window was never shown");
        QTest::qWait(1000);
        which == "first" ? first_start(window, places) : second_start(window, places);
        steps_ended = true;
        // Exit was pressed by the last step; a window still open after that is a failure.
        QTimer::singleShot(15000, &application, [] { QApplication::exit(3); });
    });
    const int status = application.exec();
    return steps_ended ? status : 2;
}

}  // namespace

}  // namespace journey

int main(int argc, char* argv[]) {
    if (argc == 5 && QString(argv[1]) == "--start") {
        return journey::start(argc, argv, argv[2], journey::Places{argv[3], argv[4]});
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: korvane_journey OUTPUT_DIR\n");
        return 2;
    }
    QCoreApplication application(argc, argv);
    return journey::drive(argv[1]);
}
