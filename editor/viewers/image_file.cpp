#include "editor/viewers/image_file.h"

#include <QThread>
#include <variant>

#include "editor/viewers/header_table.h"
#include "toolkit/console.h"
#include "toolkit/fits_files.h"

FitsImage read_fits_image(const QString& file_name) {
    try {
        auto [image, header] = korvane_util::load_fits_image(file_name.toStdString(), "");
        return {std::make_shared<const korvane_util::Image>(std::move(image)), std::move(header)};
    } catch (const korvane_util::Stop&) {
        throw FitsImageError(
            QObject::tr("Le fichier %1 ne peut pas être lu comme image FITS 2D (détail dans la console).")
                .arg(file_name)
                .toStdString());
    } catch (const std::bad_alloc&) {
        throw FitsImageError(QObject::tr("Le fichier %1 est trop grand pour la mémoire disponible.")
                                 .arg(file_name)
                                 .toStdString());
    }
}

void read_fits_image_later(QObject* context, const QString& file_name, std::function<void(FitsImage)> shown,
                           std::function<void(QString)> failed) {
    auto result = std::make_shared<std::variant<FitsImage, QString>>();
    QThread* thread = QThread::create([result, file_name] {
        try {
            *result = read_fits_image(file_name);
        } catch (const FitsImageError& error) {
            *result = QString::fromStdString(error.what());
        }
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    QObject::connect(thread, &QThread::finished, context, [result, shown, failed] {
        if (auto* image = std::get_if<FitsImage>(result.get())) {
            shown(std::move(*image));
        } else {
            failed(std::get<QString>(*result));
        }
    });
    thread->start();
}

std::optional<QString> get_fits_object_name(const QString& filename) {
    FitsImage image;
    try {
        image = read_fits_image(filename);
    } catch (const FitsImageError&) {
        return std::nullopt;
    }
    for (const char* key : {"OBJECT", "OBJNAME", "TARGET", "TARGNAME", "NAME"}) {
        const korvane_util::FitsCard* card = image.header.find(key);
        if (card == nullptr) continue;
        const QString name = card_value_text(*card);
        if (name.endsWith('-')) return std::nullopt;
        return name;
    }
    return std::nullopt;
}
