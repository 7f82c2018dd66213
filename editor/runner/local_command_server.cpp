/*
 * Listens on a local socket, drops any peer whose kernel-reported user id differs from the
 * server's own, reads one block from each accepted client, checks it as a "traiter" request that
 * names an existing configuration, and emits traitement_recu with that name. new_connection drains
 * the pending connections and wires readyRead to read_request. read_request disconnects itself
 * first, so it runs once per client, and it closes the connection whatever the outcome. A
 * std::exception thrown while a request is read is printed, not passed on, so one bad client does
 * not stop the server.
 */
#include "editor/runner/local_command_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLocalServer>
#include <QLocalSocket>
#include <stdexcept>
#include <utility>

#include "editor/common/print_text.h"
#include "engine/file_names.h"

namespace {

// The peer's user, from the kernel: only the server's own user may ask for runs.
bool peer_is_this_user(const QLocalSocket* client) {
    // Zero-initialised so nothing is left unset; if getsockopt fails the peer counts as another
    // user and is dropped.
    ucred credentials{};
    socklen_t size = sizeof credentials;
    // socketDescriptor is a qintptr, while getsockopt takes an int descriptor.
    const auto descriptor = static_cast<int>(client->socketDescriptor());
    return ::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           credentials.uid == ::getuid();
}

std::runtime_error request_error(const QString& reason) { return std::runtime_error(reason.toStdString()); }

}  // namespace

LocalCommandServer::LocalCommandServer(QString configuration_directory, QString server_name, QObject* parent)
    : QObject(parent),
      configuration_directory_(std::move(configuration_directory)),
      server_name_(std::move(server_name)),
      server_(new QLocalServer(this)) {
    // UserAccessOption limits the socket file to the owning user, which adds to the uid check done
    // on each peer.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &LocalCommandServer::new_connection);
}

bool LocalCommandServer::start() {
    // Removes a socket file left by an earlier process that did not clean up; without this, listen
    // would fail on that name.
    QLocalServer::removeServer(server_name_);
    if (!server_->listen(server_name_)) {
        print_text(tr("Impossible de démarrer serveur local"));
        return false;
    }
    print_text(tr("Serveur local actif"));
    return true;
}

QString LocalCommandServer::full_server_name() const { return server_->fullServerName(); }

void LocalCommandServer::new_connection() {
    // Loops until no connection is pending, because one newConnection signal may stand for several
    // clients. deleteLater on disconnect also frees the clients refused just below.
    while (QLocalSocket* client = server_->nextPendingConnection()) {
        connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        if (!peer_is_this_user(client)) {
            client->disconnectFromServer();
            continue;
        }
        connect(client, &QLocalSocket::readyRead, this, [this, client] { read_request(client); });
        // The data may have arrived before readyRead was connected, and no further signal would
        // come for it.
        if (client->bytesAvailable() > 0) read_request(client);
    }
}

void LocalCommandServer::read_request(QLocalSocket* client) {
    // One block per connection: later data of this client are not read.
    QObject::disconnect(client, nullptr, this, nullptr);
    try {
        // Only the bytes already received are counted. For example, a 5000-byte block is refused
        // with "message de plus de 4096 octets" and is never parsed.
        if (client->bytesAvailable() > max_message_bytes) {
            throw request_error(tr("message de plus de %1 octets").arg(max_message_bytes));
        }
        const QString name = requested_configuration(client->readAll());
        if (!name.isEmpty()) emit traitement_recu(name);
    } catch (const std::exception& error) {
        print_text(tr("Erreur serveur :") + " " + QString::fromStdString(error.what()));
    }
    client->disconnectFromServer();
}

QString LocalCommandServer::requested_configuration(const QByteArray& message) const {
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(message, &parse);
    if (parse.error != QJsonParseError::NoError) throw request_error(parse.errorString());
    if (!document.isObject()) throw request_error(tr("le message n'est pas un objet JSON"));
    const QJsonObject request = document.object();
    if (!request.contains("cmd")) throw request_error(tr("clé \"cmd\" absente"));
    // A missing or non-text "cmd" gives an empty toString, so it is not "traiter": nothing is
    // emitted and nothing is printed.
    if (request.value("cmd").toString() != "traiter") return {};
    if (!request.value("conf_file").isString())
        throw request_error(tr("clé \"conf_file\" absente ou non texte"));
    const QString name = request.value("conf_file").toString();
    // "../x" and "a..b" are refused by the ".." test. A name with a path separator is refused when
    // has_directory_part reports a directory part.
    if (name.isEmpty() || name.contains("..") || korvane::has_directory_part(name.toStdString())) {
        throw request_error(tr("nom de configuration refusé : ") + name);
    }
    // The name must be a regular file NAME.yaml in the configuration directory; a directory of
    // that name is refused too.
    if (!QFileInfo(QDir(configuration_directory_).filePath(name + ".yaml")).isFile()) {
        throw request_error(tr("configuration inexistante : ") + name);
    }
    return name;
}
