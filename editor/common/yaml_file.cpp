/*
 * Connects Qt text to the engine's YAML reader and writer by converting between QString,
 * QByteArray and standard strings.
 */
#include "editor/common/yaml_file.h"

#include <QStringDecoder>

#include "engine/configuration.h"
#include "engine/yaml_writer.h"

QString decode_utf8_or_latin1(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    // Any invalid UTF-8 sequence switches the whole file to Latin-1, which maps every byte, so
    // decoding never fails.
    if (utf8.hasError()) return QString::fromLatin1(bytes);
    return text;
}

korvane::ConfigValue parse_yaml11(const QString& text) {
    return korvane::parse_yaml(text.toStdString(), korvane::ScalarRules::yaml11);
}

QByteArray yaml_bytes(const korvane::ConfigValue& value) {
    return QByteArray::fromStdString(korvane::block_yaml(value));
}
