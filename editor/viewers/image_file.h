// FITS images for the viewers: the primary unit of a file read whole into memory through the
// toolkit's reader, either at once or on a worker thread so that a large file does not hold up
// the window.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "toolkit/fits_header.h"
#include "toolkit/image.h"
#include "toolkit/numeric/statistics.h"

struct FitsImage {
    std::shared_ptr<const korvane_util::Image> data;  // rows x columns
    korvane_util::FitsHeader header;
    // Of data's pixels, made by the reader: on its worker thread while the window goes on.
    korvane_util::PixelStatistics statistics;
};

// The file cannot be read as a 2D image; what() names the file and says what is wrong.
class FitsImageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the primary unit of file_name (complete name); throws FitsImageError.
FitsImage read_fits_image(const QString& file_name);

// Reads file_name on a worker thread; then, on context's thread, runs shown with the image or
// failed with the error text. Nothing runs when context is gone by then.
void read_fits_image_later(QObject* context, const QString& file_name, std::function<void(FitsImage)> shown,
                           std::function<void(QString)> failed);

// Reads the images of one viewer, lending each read the storage of an image that viewer no longer
// holds when the sizes agree. Faulting in the fresh pages of a large image costs more than reading
// its file, and the frames of a series, which the viewers step through, all have one size; the
// price is one image's storage kept aside once a second image has been shown.
class ImageLoader {
public:
    ImageLoader();
    ~ImageLoader();
    ImageLoader(const ImageLoader&) = delete;
    ImageLoader& operator=(const ImageLoader&) = delete;

    // Reads the primary unit of file_name (complete name); throws FitsImageError.
    FitsImage read(const QString& file_name);
    // As read_fits_image_later.
    void read_later(QObject* context, const QString& file_name, std::function<void(FitsImage)> shown,
                    std::function<void(QString)> failed);

private:
    struct Spare;
    static FitsImage read_lending(const std::shared_ptr<Spare>& spare, const QString& file_name);

    std::shared_ptr<Spare> spare_;
};

// The object name of an image: the value of the first of OBJECT, OBJNAME, TARGET, TARGNAME, NAME
// present in its header; empty when none is present, when that value ends with "-", or when the
// file cannot be read.
std::optional<QString> get_fits_object_name(const QString& filename);
