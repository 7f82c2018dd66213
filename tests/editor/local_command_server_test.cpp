// The local command server with a real local-socket client: a "traiter" request of an existing
// configuration asks for its run (and a run already in progress refuses the next), any other
// command is ignored, and every malformed or unsafe request prints "Erreur serveur :" with its
// reason; the client is disconnected in every case and the socket is its owner's alone.
#include "editor/runner/local_command_server.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QtTest>
#include <algorithm>
#include <cstring>

#include "editor/runner/engine_launcher.h"
#include "tests/support/console_lines.h"
#include "tests/support/demo_night.h"
#include "tests/support/editor_test_main.h"

namespace {

// Adding the process id keeps the name apart for each test process, so parallel runs never share a
// socket; the servers and the clients below all use this one name.
QString test_server_name() { return "korvane-test-" + QString::number(QCoreApplication::applicationPid()); }

// Sends one message in one write and waits until the server has closed the connection.
bool send(const QByteArray& message) {
    QLocalSocket client;
    client.connectToServer(test_server_name());
    if (!client.waitForConnected(5000)) return false;
    client.write(message);
    client.flush();
    // The server's work happens in this thread's event loop.
    QDeadlineTimer deadline(10000);
    // Each turn gives the event loop 20 ms, so the server can accept, read and close, then waits
    // 20 ms for the disconnect; the 10 second deadline stops a server that never closes.
    while (client.state() != QLocalSocket::UnconnectedState && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        client.waitForDisconnected(20);
    }
    // True only once the server has closed the connection; a timeout, or no connection within 5
    // seconds, gives false.
    return client.state() == QLocalSocket::UnconnectedState;
}

// A socket file bound and closed again, as a process that died leaves it.
bool leave_stale_socket(const QString& path) {
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // The copy stops one byte short of sun_path, so the zero-initialised address always keeps a
    // terminating zero.
    std::memcpy(address.sun_path, name.constData(),
                std::min<size_t>(name.size(), sizeof address.sun_path - 1));
    // Binding creates the socket file on disk; closing the descriptor without unlinking leaves
    // that file there with nothing listening.
    const bool bound = ::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(descriptor);
    return bound;
}

}  // namespace

class LocalCommandServerTest : public QObject {
    Q_OBJECT
private slots:
    // The checks run in order: start and its console line, owner-only permissions, one accepted
    // request, one ignored command, then each refused message.
    void requests_are_taken_or_refused() {
        korvane_test::DemoNight night;
        QVERIFY(night.ok());
        korvane_test::ConsoleLines console;
        LocalCommandServer server(night.path("_configuration"), test_server_name());
        QVERIFY(server.start());
        QVERIFY(console.lines().contains("Serveur local actif"));
        // Every group and other bit must be clear on the socket file, so only its owner can reach
        // the server.
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(QFileInfo(server.full_server_name()).permissions() & others, QFile::Permissions());
        QSignalSpy requests(&server, &LocalCommandServer::traitement_recu);

        QVERIFY(send(R"({"cmd": "traiter", "conf_file": "demo"})"));
        QCOMPARE(requests.size(), 1);
        // The signal's first argument is the bare configuration name, without directory or
        // extension.
        QCOMPARE(requests.first().first().toString(), "demo");
        // A well-formed request with another command gives no signal and no error line.
        QVERIFY(send(R"({"cmd": "afficher", "conf_file": "demo"})"));
        QCOMPARE(requests.size(), 1);
        QVERIFY(console.starting_with("Erreur serveur :").isEmpty());

        // The padding of 8000 bytes makes the message too large, while it stays valid JSON with a
        // correct command and name.
        const QByteArray oversized =
            QByteArray("{\"cmd\": \"traiter\", \"conf_file\": \"demo\", \"pad\": \"") +
            QByteArray(8000, 'x') + "\"}";
        // The cases are: not JSON, not an object, no cmd, no conf_file, a non-string name, a
        // parent-relative path, an absolute path, "..", an empty name, a configuration that does
        // not exist, and the oversized message.
        const QList<QByteArray> refused{
            "traiter demo",
            R"(["traiter", "demo"])",
            R"({"conf_file": "demo"})",
            R"({"cmd": "traiter"})",
            R"({"cmd": "traiter", "conf_file": 3})",
            R"({"cmd": "traiter", "conf_file": "../_configuration/demo"})",
            R"({"cmd": "traiter", "conf_file": "/tmp/demo"})",
            R"({"cmd": "traiter", "conf_file": ".."})",
            R"({"cmd": "traiter", "conf_file": ""})",
            R"({"cmd": "traiter", "conf_file": "absent"})",
            oversized,
        };
        for (const QByteArray& message : refused) {
            // Counting before and after each send checks for exactly one new error line per
            // message, whatever earlier cases printed.
            const qsizetype before = console.starting_with("Erreur serveur : ").size();
            QVERIFY2(send(message), message.constData());
            // Only the first 80 bytes name the failing message, so the oversized case does not
            // flood the output.
            QVERIFY2(console.starting_with("Erreur serveur : ").size() == before + 1,
                     message.left(80).constData());
        }
        // None of the refused messages emitted the signal.
        QCOMPARE(requests.size(), 1);
    }

    void a_request_during_a_run_is_refused() {
        korvane_test::DemoNight night;
        QVERIFY(night.ok());
        korvane_test::ConsoleLines console;
        LocalCommandServer server(night.path("_configuration"), test_server_name());
        QVERIFY(server.start());
        EngineLauncher launcher(night.directory());
        // The lambda starts the engine while the request is being handled, so the launcher is
        // already busy when send returns.
        connect(&server, &LocalCommandServer::traitement_recu, &launcher,
                [&](const QString& name) { launcher.start(night.path("_configuration/" + name + ".yaml")); });
        QSignalSpy results(&launcher, &EngineLauncher::result_ready);

        QVERIFY(send(R"({"cmd": "traiter", "conf_file": "demo"})"));
        QVERIFY(launcher.busy());
        // The second request arrives during the run and must print the refusal line exactly once.
        QVERIFY(send(R"({"cmd": "traiter", "conf_file": "demo"})"));
        QCOMPARE(console.lines().count("Traitement en cours : demande refusée"), 1);
        // The wait is two minutes, because the engine run itself must finish.
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 120000);
        QTRY_VERIFY(!launcher.busy());
        QCOMPARE(results.first().first().toStringList().size(), 1);
    }

    void a_stale_server_is_replaced_and_a_failure_is_told() {
        korvane_test::ConsoleLines console;
        // An earlier process ended without closing its server: its socket file stays behind.
        const QString socket = QDir::temp().filePath(test_server_name());
        QVERIFY(leave_stale_socket(socket));
        QVERIFY(QFileInfo::exists(socket));
        // An empty configuration directory is enough here, because no request is sent.
        LocalCommandServer server(QString(), test_server_name());
        QVERIFY(server.start());
        // Start succeeds over the leftover file and listens at that same path.
        QCOMPARE(server.full_server_name(), socket);
        QVERIFY(console.lines().contains("Serveur local actif"));

        // A name inside a directory that does not exist makes start fail and print its line.
        LocalCommandServer unreachable(QString(), "/no/such/directory/korvane");
        QVERIFY(!unreachable.start());
        QVERIFY(console.lines().contains("Impossible de démarrer serveur local"));
    }
};

KORVANE_EDITOR_TEST_MAIN(LocalCommandServerTest)
#include "local_command_server_test.moc"
