// The console capture and the console: which writes become paragraphs, output of std::cout and C
// stdio, lines printed on another thread arriving complete and in order, console_save.
#include "toolkit/console.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QtTest>
#include <cstdio>
#include <iostream>
#include <thread>

#include "editor/shell/main_wnd_UI.h"
#include "editor/shell/stdout_redirector.h"
#include "tests/support/editor_test_main.h"

namespace {
// Each QTextBlock of the log document becomes one entry, so a comparison shows how the writes were
// split into paragraphs.
QStringList paragraphs(main_wnd_UI& window) {
    QStringList texts;
    const QTextDocument* document = window.widget<QTextEdit>("log_edit")->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) texts << block.text();
    return texts;
}

// The entries keep the order of the emissions; each one is the first argument of a new_text
// signal.
QStringList spied_texts(const QSignalSpy& spy) {
    QStringList texts;
    for (const QList<QVariant>& arguments : spy) texts << arguments.at(0).toString();
    return texts;
}
}  // namespace

class ConsoleTest : public QObject {
    Q_OBJECT
private slots:
    // The rows show that a write made only of blanks, tabs and line ends is dropped once it has
    // more than one character, while a single blank is kept.
    void write_rules_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("shown");
        QTest::newRow("line end") << "\n" << false;
        QTest::newRow("two blanks") << "  " << false;
        QTest::newRow("tab and line end") << "\t\n" << false;
        QTest::newRow("one blank") << " " << true;
        QTest::newRow("text") << "x" << true;
        QTest::newRow("text in blanks") << "  End.  " << true;
    }
    void write_rules() {
        QFETCH(QString, text);
        QFETCH(bool, shown);
        StdoutRedirector redirector;
        QSignalSpy spy(&redirector, &StdoutRedirector::new_text);
        redirector.write(text);
        QCOMPARE(spy.count(), shown ? 1 : 0);
        // A shown write is emitted once and unchanged; "  End.  " keeps its surrounding blanks.
        if (shown) QCOMPARE(spy.at(0).at(0).toString(), text);
    }

    void streams_reach_the_capture() {
        StdoutRedirector redirector;
        QSignalSpy spy(&redirector, &StdoutRedirector::new_text);
        // From install until remove, writes to std::cout and to C stdout reach the redirector; the
        // flushes make each piece arrive before remove.
        redirector.install();
        std::cout << "x" << std::flush;
        std::cout << "y" << std::flush;
        korvane_util::print_line(" ");
        std::cout << "two\nlines" << std::endl;
        std::printf("from printf %d\n", 42);
        std::printf("no line end");
        std::fflush(stdout);
        std::cout << "\n\n" << std::flush;
        redirector.remove();
        // "two\nlines" arrives as two texts, the printf line loses its line end, and the final
        // "\n\n" gives nothing.
        QCOMPARE(spied_texts(spy),
                 QStringList({"x", "y", " ", "two", "lines", "from printf 42", "no line end"}));
    }

    void window_shows_each_write_as_a_paragraph() {
        main_wnd_UI window;
        window.console_clear();  // what the window printed while starting is not under test
        korvane_util::print_line("x");
        korvane_util::print_line("y");
        korvane_util::print_line(" ");
        // An empty line adds no paragraph, so the log stays at three.
        korvane_util::print_line("");
        QCOMPARE(paragraphs(window), QStringList({"x", "y", " "}));
    }

    void worker_thread_lines_arrive_in_order() {
        main_wnd_UI window;
        window.console_clear();  // what the window printed while starting is not under test
        constexpr int count = 2000;
        // The worker prints 2000 lines while the GUI thread prints one of its own, so the two
        // threads print at the same time.
        std::thread worker([] {
            for (int i = 0; i < count; ++i) korvane_util::print_line("line " + std::to_string(i));
        });
        korvane_util::print_line("from the window");
        worker.join();
        // The wait processes events for up to 20000 ms until every line has become a paragraph.
        QTRY_COMPARE_WITH_TIMEOUT(paragraphs(window).size(), count + 1, 20000);
        QStringList worker_lines = paragraphs(window);
        // The window's own line may land anywhere among the worker's; once it is removed, the
        // worker's lines must be complete and in order.
        QVERIFY(worker_lines.removeOne("from the window"));
        for (int i = 0; i < count; ++i) QCOMPARE(worker_lines.at(i), QString("line %1").arg(i));
    }

    void console_save_writes_the_observation_directory() {
        QTemporaryDir directory;
        main_wnd_UI window;
        window.console_clear();  // what the window printed while starting is not under test
        window.state.obs_file_dir = directory.path();
        // The accented text checks that console.txt is written in UTF-8.
        korvane_util::print_line("première ligne");
        window.console_save();
        QFile file(QDir(directory.path()).filePath("console.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(file.readAll()).startsWith("première ligne"));
        // After saving, the last paragraph names the file that was written.
        QCOMPARE(paragraphs(window).last(), "fichier " + file.fileName() + " enregistré");
    }

    void console_clear_empties_it() {
        main_wnd_UI window;
        // Here the window's start-up output is not cleared first, so console_clear must also
        // remove what was printed before the test's own line.
        korvane_util::print_line("x");
        window.console_clear();
        QCOMPARE(window.widget<QTextEdit>("log_edit")->toPlainText(), QString());
    }
};

KORVANE_EDITOR_TEST_MAIN(ConsoleTest)
#include "console_test.moc"
