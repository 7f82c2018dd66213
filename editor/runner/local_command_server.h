// The local command server: another program on the same computer asks for a configuration to be
// processed by sending one UTF-8 JSON object, {"cmd": "traiter", "conf_file": NAME}, in one
// write to the local socket "MonAppli". The server answers nothing and closes the connection
// after the first block of data.
//
// It takes only what it can trust: the socket is open to its owner alone and a peer of another
// user is dropped; a block longer than max_message_bytes is refused unread; NAME must be a bare
// configuration name (no directory part, no "..") of an existing file NAME.yaml in the
// configuration directory. Whether a run may start (one at a time) is the receiver's rule.
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

class LocalCommandServer : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 max_message_bytes = 4096;

    LocalCommandServer(QString configuration_directory, QString server_name = "MonAppli",
                       QObject* parent = nullptr);

    // Removes a stale server of that name left by an earlier process, then listens. Prints
    // "Serveur local actif" or "Impossible de démarrer serveur local"; false when not listening
    // (the editor works on without it).
    bool start();
    // The socket's path while listening.
    QString full_server_name() const;

signals:
    // A valid "traiter" request: the configuration name, without ".yaml".
    void traitement_recu(const QString& conf_file);

private:
    void new_connection();
    void read_request(QLocalSocket* client);
    // The configuration name of a request. Throws std::runtime_error with the reason when the
    // request is malformed; an empty result means a command other than "traiter".
    QString requested_configuration(const QByteArray& message) const;

    QString configuration_directory_;
    QString server_name_;
    QLocalServer* server_ = nullptr;
};
