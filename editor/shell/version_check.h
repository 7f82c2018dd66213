// The start-up version check: the maker's version page is fetched in the background, so the
// window never waits for it, and when it names another version than the editor's the version
// label turns red. That colour, and the console line "version : " with the published version,
// are its only effects; any failure (no network, an error status, no marker, no answer within
// the time limit, an unsafe address) ends it silently.
//
// The page's address is a setting: the environment variable KORVANE_VERSION_URL, else the
// default below. It must be HTTPS; plain HTTP is accepted only for this computer (tests), and a
// redirection is followed only to an address that passes the same rule.
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

class QLabel;
class QNetworkAccessManager;
class QNetworkReply;

// KORVANE_VERSION_URL when set, else the maker's page.
QUrl version_page_url();

// HTTPS, or HTTP to localhost or a loopback address.
bool acceptable_version_url(const QUrl& url);

// The three characters that begin ten characters after the first "Version =" of the page, or an
// empty text when the page has no marker.
QString published_version(const QString& page);

class VersionCheck : public QObject {
    Q_OBJECT
public:
    static constexpr int time_limit_ms = 10000;

    VersionCheck(QLabel* label, QString version, QObject* parent = nullptr);

    // Sends the request and returns at once; finished follows, whatever the outcome.
    void start(const QUrl& url = version_page_url(), int limit_ms = time_limit_ms);

signals:
    void finished();

private:
    void reply_finished(QNetworkReply* reply);

    QLabel* label_;
    QString version_;
    QNetworkAccessManager* network_ = nullptr;
};
