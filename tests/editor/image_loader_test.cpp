// The image loader of a viewer: a frame read while the one before is no longer held takes that
// frame's storage and holds its own pixels; a frame still held elsewhere is never written over;
// another size, a bad file and images that outlive their loader; the worker's read and the
// statistics it makes.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <numeric>

#include "editor/viewers/image_file.h"
#include "tests/support/editor_test_main.h"
#include "tests/support/fits_fixtures.h"

namespace {

// Frame k of a series: pixel (r, c) = 1000 k + 10 r + c.
double frame_pixel(int k, std::size_t r, std::size_t c) { return 1000.0 * k + 10.0 * r + c; }

bool holds_frame(const korvane_util::Image& image, int k, std::size_t rows, std::size_t columns) {
    if (image.rows() != rows || image.columns() != columns) return false;
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < columns; ++c)
            if (image(r, c) != frame_pixel(k, r, c)) return false;
    return true;
}

}  // namespace

class ImageLoaderTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir dir_;

    QString frame(int k, std::size_t rows = 3, std::size_t columns = 5) {
        return korvane_test::write_test_image(
            dir_.filePath(QString("m57-%1.fits").arg(k)), rows, columns,
            [k](std::size_t r, std::size_t c) { return frame_pixel(k, r, c); });
    }

private slots:
    void a_frame_no_longer_held_lends_its_storage_to_the_next() {
        ImageLoader loader;
        FitsImage first = loader.read(frame(1));
        const double* storage = first.data->data();
        first = {};
        const FitsImage second = loader.read(frame(2));
        QCOMPARE(second.data->data(), storage);
        QVERIFY(holds_frame(*second.data, 2, 3, 5));
        QVERIFY(second.header.has("NAXIS1"));
    }

    void a_frame_still_held_keeps_its_pixels() {
        ImageLoader loader;
        FitsImage shown = loader.read(frame(1));
        const std::shared_ptr<const korvane_util::Image> elsewhere = shown.data;
        shown = loader.read(frame(2));  // the first is still held: no storage to lend
        shown = loader.read(frame(3));
        QVERIFY(holds_frame(*elsewhere, 1, 3, 5));
        QVERIFY(holds_frame(*shown.data, 3, 3, 5));
    }

    void another_size_a_bad_file_and_a_loader_gone_first() {
        std::shared_ptr<const korvane_util::Image> kept;
        {
            ImageLoader loader;
            loader.read(frame(1));
            const FitsImage larger = loader.read(frame(2, 4, 7));
            QVERIFY(holds_frame(*larger.data, 2, 4, 7));
            const QString spoiled =
                korvane_test::write_spoiled_fits(dir_.filePath("cube.fits"), korvane_test::SpoiledFits::cube);
            QVERIFY_THROWS_EXCEPTION(FitsImageError, loader.read(spoiled));
            QVERIFY(holds_frame(*loader.read(frame(3)).data, 3, 3, 5));
            kept = loader.read(frame(4)).data;
        }
        QVERIFY(holds_frame(*kept, 4, 3, 5));
        kept.reset();  // given back to no loader: simply freed
    }

    // With the statistics of the frame it read, into the storage of the one before.
    void the_worker_reads_and_hands_the_frame_over() {
        ImageLoader loader;
        loader.read(frame(4));
        QObject context;
        QSignalSpy done(&context, &QObject::objectNameChanged);
        FitsImage received;
        loader.read_later(
            &context, frame(5),
            [&](FitsImage image) {
                received = std::move(image);
                context.setObjectName("shown");
            },
            [&](const QString& error) { context.setObjectName(error); });
        QVERIFY(done.wait(10000));
        QCOMPARE(context.objectName(), QString("shown"));
        QVERIFY(holds_frame(*received.data, 5, 3, 5));
        QCOMPARE(received.statistics.lowest, 5000.0);
        QCOMPARE(received.statistics.highest, 5024.0);
        QCOMPARE(received.statistics.finite, std::size_t{15});
        QCOMPARE(std::accumulate(received.statistics.counts.begin(), received.statistics.counts.end(),
                                 std::size_t{0}),
                 std::size_t{15});
    }
};

KORVANE_EDITOR_TEST_MAIN(ImageLoaderTest)

#include "image_loader_test.moc"
