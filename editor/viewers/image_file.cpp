/*
 * Reads the primary image of a FITS file and turns the toolkit's failures into FitsImageError with
 * a message for the observer. The pixel statistics are computed as part of each read.
 * read_on_worker runs any such read on its own QThread and hands the outcome to context's thread.
 * ImageLoader lends storage through a Spare shared with its workers. The deleter of each image it
 * reads gives that storage back to the Spare.
 */
#include "editor/viewers/image_file.h"

#include <QThread>
#include <mutex>
#include <utility>
#include <variant>

#include "editor/viewers/header_table.h"
#include "toolkit/console.h"
#include "toolkit/fits_files.h"

namespace {

// Reads file_name into `image`, whose storage serves again when it has the file's size.
korvane_util::FitsHeader read_into(const QString& file_name, korvane_util::Image& image) {
    try {
        // Only Stop and bad_alloc are translated; any other exception passes through unchanged.
        return korvane_util::load_fits_image_into(file_name.toStdString(), "", image);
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

FitsImage with_statistics(std::shared_ptr<const korvane_util::Image> image, korvane_util::FitsHeader header) {
    // The statistics are computed inside the read, so read_later computes them on the worker
    // thread.
    korvane_util::PixelStatistics statistics = korvane_util::pixel_statistics(image->values());
    return {std::move(image), std::move(header), std::move(statistics)};
}

// The image and header alone, for a look at the header.
FitsImage read_without_statistics(const QString& file_name) {
    auto image = std::make_shared<korvane_util::Image>();
    korvane_util::FitsHeader header = read_into(file_name, *image);
    // The statistics are left default-constructed.
    return {std::move(image), std::move(header), {}};
}

}  // namespace

FitsImage read_fits_image(const QString& file_name) {
    FitsImage read = read_without_statistics(file_name);
    return with_statistics(std::move(read.data), std::move(read.header));
}

namespace {

void read_on_worker(QObject* context, std::function<FitsImage()> read, std::function<void(FitsImage)> shown,
                    std::function<void(QString)> failed) {
    // The worker writes this result before finished is emitted, and the handler reads it
    // afterwards. Sharing it keeps it alive for both.
    auto result = std::make_shared<std::variant<FitsImage, QString>>();
    QThread* thread = QThread::create([result, read] {
        try {
            *result = read();
        } catch (const FitsImageError& error) {
            *result = QString::fromStdString(error.what());
        }
    });
    // The thread object deletes itself once its work is done.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // finished is emitted on the worker thread while context lives on another thread, so the
    // handler is queued to context's thread. If context is destroyed first, the connection goes
    // with it and neither callback runs.
    QObject::connect(thread, &QThread::finished, context, [result, shown, failed] {
        if (auto* image = std::get_if<FitsImage>(result.get())) {
            shown(std::move(*image));
        } else {
            failed(std::get<QString>(*result));
        }
    });
    thread->start();
}

}  // namespace

void read_fits_image_later(QObject* context, const QString& file_name, std::function<void(FitsImage)> shown,
                           std::function<void(QString)> failed) {
    read_on_worker(
        context, [file_name] { return read_fits_image(file_name); }, std::move(shown), std::move(failed));
}

// The storage of the last image given back, shared by the loader, its worker threads and the
// images it made (which may outlive it).
struct ImageLoader::Spare {
    std::mutex mutex;
    korvane_util::Image image;

    // Leaves an empty image behind: a moved-from one would keep its size without its storage.
    korvane_util::Image take() {
        // The image is swapped with an empty one under the lock, so a concurrent take gets the
        // empty image rather than sharing the storage.
        const std::lock_guard lock(mutex);
        return std::exchange(image, korvane_util::Image());
    }
    void keep(korvane_util::Image&& given) {
        // replaced is declared before the lock, so it is destroyed after the lock is released. The
        // previous spare's storage is therefore freed outside the lock.
        korvane_util::Image replaced;  // freed once the lock is released
        const std::lock_guard lock(mutex);
        replaced = std::exchange(image, std::move(given));
    }
};

ImageLoader::ImageLoader() : spare_(std::make_shared<Spare>()) {}

ImageLoader::~ImageLoader() = default;

FitsImage ImageLoader::read_lending(const std::shared_ptr<Spare>& spare, const QString& file_name) {
    // The spare may be empty. read_into reuses its storage only when the file's size matches.
    auto image = std::make_unique<korvane_util::Image>(spare->take());
    korvane_util::FitsHeader header = read_into(file_name, *image);
    // The last holder of the image gives its storage back, while the loader is still there.
    const std::weak_ptr<Spare> lender = spare;
    std::shared_ptr<const korvane_util::Image> shared(
        image.release(), [lender](const korvane_util::Image* done) {
            // The deleter receives a const pointer. The object was made non-const by make_unique,
            // so taking ownership and moving from it is allowed.
            std::unique_ptr<korvane_util::Image> owned(const_cast<korvane_util::Image*>(done));
            // keep replaces the previous spare, so at most one image's storage is kept aside.
            if (const std::shared_ptr<Spare> kept = lender.lock()) kept->keep(std::move(*owned));
        });
    return with_statistics(std::move(shared), std::move(header));
}

FitsImage ImageLoader::read(const QString& file_name) { return read_lending(spare_, file_name); }

void ImageLoader::read_later(QObject* context, const QString& file_name, std::function<void(FitsImage)> shown,
                             std::function<void(QString)> failed) {
    read_on_worker(
        context, [spare = spare_, file_name] { return read_lending(spare, file_name); }, std::move(shown),
        std::move(failed));
}

std::optional<QString> get_fits_object_name(const QString& filename) {
    FitsImage image;
    try {
        image = read_without_statistics(filename);
    } catch (const FitsImageError&) {
        return std::nullopt;
    }
    // The keys are tried in this order, and the first one present decides.
    for (const char* key : {"OBJECT", "OBJNAME", "TARGET", "TARGNAME", "NAME"}) {
        const korvane_util::FitsCard* card = image.header.find(key);
        if (card == nullptr) continue;
        const QString name = card_value_text(*card);
        // A value ending in "-" gives nothing; the later keys are not tried.
        if (name.endsWith('-')) return std::nullopt;
        return name;
    }
    return std::nullopt;
}
