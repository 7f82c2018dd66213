// Files that the editor writes, compared byte for byte with a stored fixture under
// tests/data/editor. On a difference the bytes written are saved under the build's test-artifacts
// directory with the fixture's name, so that the two files can be compared side by side.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>

namespace korvane_test {

inline QByteArray fixture_bytes(const QString& name) {
    QFile file(QDir(KORVANE_TEST_DATA).filePath("editor/" + name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True when written equals the fixture (a missing fixture never matches).
inline bool matches_fixture(const QByteArray& written, const QString& name) {
    const QByteArray expected = fixture_bytes(name);
    if (!expected.isEmpty() && written == expected) return true;
    const QDir artifacts(KORVANE_TEST_ARTIFACTS);
    artifacts.mkpath(".");
    QFile actual(artifacts.filePath(name));
    if (actual.open(QIODevice::WriteOnly | QIODevice::Truncate)) actual.write(written);
    return false;
}

}  // namespace korvane_test
