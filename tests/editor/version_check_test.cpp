// The start-up version check against a local HTTP server: the same version leaves the label as
// it is, another one turns it red, a page without the marker, an error status, a server that
// never answers within the limit, an unsafe address or redirection change nothing; the event
// loop runs on meanwhile.
#include "editor/shell/version_check.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>
#include <map>

#include "tests/support/console_lines.h"
#include "tests/support/editor_test_main.h"

namespace {

// Answers GET requests by path with a fixed reply; a path without a reply gets no answer at all.
class PageServer : public QObject {
public:
    // Listening on LocalHost without a port lets the system pick a free one. Each accepted socket
    // is then answered on its readyRead.
    PageServer() {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* client = server_.nextPendingConnection()) {
                // Using the client as the context object drops this connection when the socket is
                // destroyed.
                connect(client, &QTcpSocket::readyRead, client, [this, client] { answer(client); });
            }
        });
    }
    // Setting a path again replaces its earlier reply.
    void set(const QString& path, const QByteArray& reply) { replies_[path] = reply; }
    QUrl url(const QString& path) const {
        // The URL uses the port the server actually obtained, so tests never depend on a fixed
        // port.
        return QUrl(QString("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
    }
    // Counts every request line read, whether it got an answer or not.
    int requests = 0;

private:
    void answer(QTcpSocket* client) {
        // The second space-separated word of the request line is the path. value(1) gives an empty
        // array when the line has no such word, so no reply is found.
        const QList<QByteArray> request_line = client->readLine().split(' ');
        client->readAll();
        ++requests;
        const auto reply = replies_.find(QString::fromUtf8(request_line.value(1)));
        // With no reply stored for the path, the connection stays open and silent. This is what
        // makes the silent-server test wait for the check's limit.
        if (reply == replies_.end()) return;
        client->write(reply->second);
        // disconnectFromHost lets the pending reply be written before the socket closes.
        client->disconnectFromHost();
    }
    QTcpServer server_;
    std::map<QString, QByteArray> replies_;
};

// Builds a raw HTTP/1.1 response with the given status, whose Content-Length is the body size.
// Each extra header must end with \r\n, as the redirect cases pass it.
QByteArray http(int status, const QByteArray& body, const QByteArray& headers = {}) {
    return "HTTP/1.1 " + QByteArray::number(status) +
           " X\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n" + headers + "\r\n" + body;
}

}  // namespace

class VersionCheckTest : public QObject {
    Q_OBJECT
private slots:
    void published_version_colours_the_label() {
        PageServer pages;
        pages.set("/same", http(200, "Korvane\nVersion = 4.0\n"));
        pages.set("/newer", http(200, "<p>Version = 4.1 (December)</p>"));
        pages.set("/no-marker", http(200, "Version: 4.1\n"));
        pages.set("/missing", http(404, "Version = 4.1\n"));
        pages.set("/to-local", http(302, "", "Location: " + pages.url("/newer").toEncoded() + "\r\n"));
        pages.set("/to-remote", http(302, "", "Location: http://192.0.2.1/version.txt\r\n"));
        struct Case {
            QString path;
            QString printed;  // the console line, empty when none
            QString style;
        };
        // The marker must read "Version = "; "Version:" does not count. A 404 page is ignored even
        // if it carries a version. A redirect to this computer is followed, one to a remote http
        // address is not. A differing version turns the label red without changing its text.
        const QList<Case> cases{
            {"/same", "version : 4.0", ""},
            {"/newer", "version : 4.1", "color: red"},
            {"/no-marker", "", ""},
            {"/missing", "", ""},
            {"/to-local", "version : 4.1", "color: red"},
            {"/to-remote", "", ""},
        };
        for (const Case& c : cases) {
            korvane_test::ConsoleLines console;
            QLabel label("Version : 4.0");
            VersionCheck check(&label, "4.0");
            QSignalSpy finished(&check, &VersionCheck::finished);
            check.start(pages.url(c.path));
            // Waits at most 5 s for finished and reports the failing path.
            QVERIFY2(finished.wait(5000), qPrintable(c.path));
            QCOMPARE(label.styleSheet(), c.style);
            QCOMPARE(console.starting_with("version : "),
                     c.printed.isEmpty() ? QStringList() : QStringList{c.printed});
            QCOMPARE(label.text(), "Version : 4.0");
        }
    }

    void a_silent_server_ends_the_check_at_the_limit_without_blocking() {
        PageServer pages;
        QLabel label("Version : 4.0");
        VersionCheck check(&label, "4.0");
        QSignalSpy finished(&check, &VersionCheck::finished);
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(10);
        QElapsedTimer clock;
        clock.start();
        // The limit is 400 ms here. The checks expect at least 350 ms elapsed, exactly one request
        // received, and more than ten ticks of the 10 ms timer, which shows the event loop kept
        // running during the wait.
        check.start(pages.url("/silent"), 400);
        QVERIFY(finished.wait(5000));
        QVERIFY(clock.elapsed() >= 350);
        QCOMPARE(pages.requests, 1);
        QVERIFY(ticks > 10);
        QCOMPARE(label.styleSheet(), QString());
    }

    void only_https_or_this_computer_is_asked() {
        for (const char* url : {"https://pages.example.org/v.txt", "http://localhost:8080/v",
                                "http://127.0.0.1/v", "http://[::1]:9/v"}) {
            QVERIFY2(acceptable_version_url(QUrl(url)), url);
        }
        for (const char* url :
             {"http://pages.example.org/v.txt", "ftp://localhost/v", "file:///etc/passwd", "", "v.txt"}) {
            QVERIFY2(!acceptable_version_url(QUrl(url)), url);
        }
        PageServer pages;
        QLabel label;
        VersionCheck check(&label, "4.0");
        QSignalSpy finished(&check, &VersionCheck::finished);
        // A refused URL still ends with finished, within the 1 s wait.
        check.start(QUrl("http://pages.example.org/v.txt"));
        QVERIFY(finished.wait(1000));
        // The environment variable overrides the page URL; without it, the URL falls back to an
        // https one.
        qputenv("KORVANE_VERSION_URL", "http://127.0.0.1:1/page");
        QCOMPARE(version_page_url(), QUrl("http://127.0.0.1:1/page"));
        qunsetenv("KORVANE_VERSION_URL");
        QCOMPARE(version_page_url().scheme(), "https");
    }

    void the_marker_gives_three_characters() {
        // Takes three characters at a fixed place after the marker. "Version =4.15" therefore
        // gives ".15", and "Version = 4" gives only the "4" that is there. The marker is
        // case-sensitive.
        QCOMPARE(published_version("xx Version = 4.1.2 yy"), "4.1");
        QCOMPARE(published_version("Version =4.15"), ".15");
        QCOMPARE(published_version("Version = 4"), "4");
        QCOMPARE(published_version("version = 4.1"), QString());
    }
};

KORVANE_EDITOR_TEST_MAIN(VersionCheckTest)
#include "version_check_test.moc"
