// Speed of the editor's image view as the observer feels it, on a 6000 x 4000 image: showing it
// with automatic levels once read (99th percentile by selection, the grey of the pixels in view,
// one replot), a pan step (one replot), a levels change, the next frame of a series shown in the
// same view, and the file read that runs on a worker thread with the pixels' statistics (a frame
// of a series, and the first frame).
// Qt Test benchmarks on the offscreen platform; each prints its milliseconds per iteration.
#include <qcustomplot.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <random>

#include "editor/viewers/image_file.h"
#include "editor/viewers/image_view.h"
#include "toolkit/fits_files.h"

namespace {

constexpr std::size_t kRows = 4000, kColumns = 6000;

std::shared_ptr<const korvane_util::Image> sky_image() {
    auto image = std::make_shared<korvane_util::Image>(kRows, kColumns);
    std::mt19937 random(3);
    std::normal_distribution<double> noise(1000.0, 30.0);
    for (std::size_t r = 0; r < kRows; ++r)
        for (std::size_t c = 0; c < kColumns; ++c)
            (*image)(r, c) =
                noise(random) + 20000.0 * std::exp(-0.5 * std::pow((double(r) - 2000.0) / 4.0, 2));
    return image;
}

}  // namespace

class ImageViewBenchmark : public QObject {
    Q_OBJECT
private:
    std::shared_ptr<const korvane_util::Image> image_ = sky_image();
    // Made with the read, on its worker thread, as the viewers' readers do.
    korvane_util::PixelStatistics statistics_ = korvane_util::pixel_statistics(image_->values());

private slots:
    void display_with_automatic_levels() {
        QBENCHMARK {
            ImageView view;
            view.resize(1400, 900);
            view.show();
            view.show_image(image_, statistics_);
            view.plot()->replot(QCustomPlot::rpImmediateRefresh);
        }
    }

    void pan_step() {
        ImageView view;
        view.resize(1400, 900);
        view.show();
        view.show_image(image_);
        view.plot()->replot(QCustomPlot::rpImmediateRefresh);
        int step = 0;
        QBENCHMARK {
            const double shift = (++step % 2 ? 1 : -1) * view.plot()->xAxis->range().size() * 0.05;
            view.plot()->xAxis->moveRange(shift);
            view.plot()->replot(QCustomPlot::rpImmediateRefresh);
        }
    }

    void levels_change() {
        ImageView view;
        view.resize(1400, 900);
        view.show();
        view.show_image(image_);
        int step = 0;
        QBENCHMARK {
            view.set_levels({900.0, 1500.0 + (++step % 2)});
            view.plot()->replot(QCustomPlot::rpImmediateRefresh);
        }
    }

    // Stepping through a series: each frame is read while the one before is still shown, then
    // replaces it.
    void file_read_off_the_window() {
        QTemporaryDir dir;
        const QString file = dir.filePath("big.fits");
        korvane_util::save_fits_image(file.toStdString(), *image_, {}, "");
        ImageLoader loader;
        FitsImage shown = loader.read(file);
        shown = loader.read(file);  // from here on a frame's storage waits for the next
        QBENCHMARK {
            FitsImage next = loader.read(file);
            shown = std::move(next);
        }
    }

    // The first frame a viewer reads, into memory of its own.
    void first_file_read() {
        QTemporaryDir dir;
        const QString file = dir.filePath("big.fits");
        korvane_util::save_fits_image(file.toStdString(), *image_, {}, "");
        QBENCHMARK { read_fits_image(file); }
    }

    // The next frame of a series in a view that shows one: its levels are kept.
    void next_frame_display() {
        ImageView view;
        view.resize(1400, 900);
        view.show();
        view.show_image(image_);
        view.plot()->replot(QCustomPlot::rpImmediateRefresh);
        QBENCHMARK {
            view.show_image(image_, statistics_);
            view.plot()->replot(QCustomPlot::rpImmediateRefresh);
        }
    }
};

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ImageViewBenchmark benchmark;
    return QTest::qExec(&benchmark, argc, argv);
}

#include "image_view_benchmark.moc"
