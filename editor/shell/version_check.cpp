/*
 * Fetches a short version page and compares the number it publishes with the running version.
 * start checks the address, then bounds the request's redirects, size and duration. reply_finished
 * parses a 200 answer, prints the published version and turns the label red when it differs.
 * finished is emitted in every case.
 */
#include "editor/shell/version_check.h"

#include <QHostAddress>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <utility>

#include "editor/common/print_text.h"

namespace {

// A version page is a few lines; a longer answer is not one.
constexpr qint64 max_page_bytes = 64 * 1024;

const char* const default_version_url = "https://korvane.example.org/version.txt";

}  // namespace

QUrl version_page_url() {
    // A non-empty environment setting replaces the default address.
    const QByteArray setting = qgetenv("KORVANE_VERSION_URL");
    return QUrl(setting.isEmpty() ? QString(default_version_url) : QString::fromUtf8(setting));
}

bool acceptable_version_url(const QUrl& url) {
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == "https") return true;
    if (scheme != "http") return false;
    const QString host = url.host();
    return host.compare("localhost", Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback();
}

QString published_version(const QString& page) {
    const qsizetype marker = page.indexOf("Version =");
    // "Version =" is nine characters, so the offset of ten also skips one space. For example
    // "Version = 2.4.1" gives "2.4", and a page without the marker gives an empty string.
    return marker < 0 ? QString() : page.mid(marker + 10, 3);
}

VersionCheck::VersionCheck(QLabel* label, QString version, QObject* parent)
    : QObject(parent),
      label_(label),
      version_(std::move(version)),
      network_(new QNetworkAccessManager(this)) {}

void VersionCheck::start(const QUrl& url, int limit_ms) {
    if (!acceptable_version_url(url)) {
        // finished is queued, so it never arrives while start is still running.
        QTimer::singleShot(0, this, &VersionCheck::finished);
        return;
    }
    QNetworkRequest request(url);
    // Each redirect waits for redirectAllowed, and its target is checked by the same rule as the
    // first address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setTransferTimeout(limit_ms);
    QNetworkReply* reply = network_->get(request);
    connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl& target) {
        if (acceptable_version_url(target)) {
            emit reply->redirectAllowed();
        } else {
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > max_page_bytes) reply->abort();
    });
    // The transfer timeout only counts silence; this one bounds the whole exchange.
    QTimer::singleShot(limit_ms, reply, [reply] { reply->abort(); });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { reply_finished(reply); });
}

void VersionCheck::reply_finished(QNetworkReply* reply) {
    // deleteLater is used because the reply is still the sender of the signal being handled.
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() == QNetworkReply::NoError && status == 200) {
        // At most max_page_bytes are read. An empty result leaves the label as it was, yet
        // finished is still emitted.
        const QString published = published_version(QString::fromUtf8(reply->read(max_page_bytes)));
        if (!published.isEmpty()) {
            print_text("version : " + published);
            if (published != version_) label_->setStyleSheet("color: red");
        }
    }
    emit finished();
}
