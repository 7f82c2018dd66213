// main() of an editor test program (Qt Test). Each program runs with a program directory of its
// own in a fresh temporary directory (data_path() resolves there: _configuration/, the ini file)
// and a settings store of its own (XDG_CONFIG_HOME in the same directory), so that no test reads
// or writes the user's files, and the local socket of its window's command server is its own. The resource
// directory stays the one beside the test program.
#pragma once

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <string>
#include <vector>

namespace korvane_test {

// The temporary program directory of the running test program.
inline QString& program_directory() {
    static QString directory;
    return directory;
}

template <class TestCase>
int run_editor_tests(int argc, char* argv[]) {
    QTemporaryDir temporary;
    if (!temporary.isValid()) return 2;
    program_directory() = temporary.path();
    QDir(temporary.path()).mkpath("_configuration");
    qputenv("XDG_CONFIG_HOME", (temporary.path() + "/settings").toUtf8());
    // Local sockets (the window's command server) and temporary files of this program only.
    qputenv("TMPDIR", temporary.path().toUtf8());
    // The window's version check asks this computer, where nothing answers, not the network.
    if (qEnvironmentVariableIsEmpty("KORVANE_VERSION_URL"))
        qputenv("KORVANE_VERSION_URL", "http://127.0.0.1:9/");
    std::string program = (temporary.path() + "/korvane_editor").toStdString();
    std::vector<char*> arguments(argv, argv + argc);
    arguments[0] = program.data();
    int count = argc;
    QApplication application(count, arguments.data());
    TestCase test_case;
    return QTest::qExec(&test_case, count, arguments.data());
}

}  // namespace korvane_test

#define KORVANE_EDITOR_TEST_MAIN(TestCase) \
    int main(int argc, char* argv[]) { return korvane_test::run_editor_tests<TestCase>(argc, argv); }
