// The grey image the view draws: the grey of single values through the levels (a table of
// cases, the edges and the values that are not numbers among them), the layout of a larger
// image, row 0 at the bottom, on an odd width whose scan lines are padded, the image pixel each
// screen pixel shows at several zooms and pans, and the grey on screen in a view with its
// automatic levels.
#include "editor/viewers/grey_image.h"

#include <qcustomplot.h>

#include <QtTest>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <vector>

#include "editor/viewers/image_view.h"
#include "tests/support/editor_test_main.h"
#include "tests/support/screenshot.h"

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Every pixel of the image, top row first as on screen.
void fill_whole_grey(QImage& grey, const korvane_util::Image& image, const DisplayLevels& levels) {
    std::vector<std::size_t> columns(image.columns()), rows(image.rows());
    std::iota(columns.begin(), columns.end(), 0);
    std::iota(rows.rbegin(), rows.rend(), 0);
    GreyRows image_rows;
    image_rows.reset(&image, levels);
    fill_grey(grey, image_rows, columns, rows);
}

int grey_of(double value, const DisplayLevels& levels) {
    korvane_util::Image image(1, 1, value);
    QImage grey;
    fill_whole_grey(grey, image, levels);
    return grey.constScanLine(0)[0];
}

}  // namespace

class GreyImageTest : public QObject {
    Q_OBJECT
private slots:
    void value_through_levels_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<int>("grey");
        // Levels 100 .. 355: one grey step per unit, truncated.
        QTest::newRow("below the low level") << 40.0 << 100.0 << 355.0 << 0;
        QTest::newRow("at the low level") << 100.0 << 100.0 << 355.0 << 0;
        QTest::newRow("just under one step") << 100.999 << 100.0 << 355.0 << 0;
        QTest::newRow("one step") << 101.0 << 100.0 << 355.0 << 1;
        QTest::newRow("half-way, truncated") << 227.9 << 100.0 << 355.0 << 127;
        QTest::newRow("at the high level") << 355.0 << 100.0 << 355.0 << 255;
        QTest::newRow("far above") << 1e300 << 100.0 << 355.0 << 255;
        QTest::newRow("plus infinity") << kInfinity << 100.0 << 355.0 << 255;
        QTest::newRow("minus infinity") << -kInfinity << 100.0 << 355.0 << 0;
        QTest::newRow("not a number") << std::nan("") << 100.0 << 355.0 << 0;
        QTest::newRow("negative levels") << -1.5 << -2.0 << -1.0 << 127;
        // Levels with no span: white from the high level up.
        QTest::newRow("equal levels, under") << 49.0 << 50.0 << 50.0 << 0;
        QTest::newRow("equal levels, at") << 50.0 << 50.0 << 50.0 << 255;
        QTest::newRow("equal levels, not a number") << std::nan("") << 50.0 << 50.0 << 0;
        QTest::newRow("crossed levels, at the high one") << 5.0 << 10.0 << 5.0 << 255;
        QTest::newRow("crossed levels, under the high one") << 4.0 << 10.0 << 5.0 << 0;
    }

    void value_through_levels() {
        QFETCH(double, value);
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(int, grey);
        QCOMPARE(grey_of(value, {low, high}), grey);
    }

    // 301 rows of 7 columns, pixel (r, c) = r + c: scan line k holds row 300 - k, and a second
    // fill into the same QImage with other levels leaves nothing of the first.
    void rows_upwards_on_padded_lines() {
        korvane_util::Image image(301, 7);
        for (std::size_t r = 0; r < image.rows(); ++r)
            for (std::size_t c = 0; c < image.columns(); ++c) image(r, c) = static_cast<double>(r + c);
        QImage grey;
        fill_whole_grey(grey, image, {0.0, 255.0});
        QCOMPARE(grey.size(), QSize(7, 301));
        QCOMPARE(grey.format(), QImage::Format_Grayscale8);
        QVERIFY(grey.bytesPerLine() > 7);
        for (int line = 0; line < grey.height(); ++line)
            for (int c = 0; c < grey.width(); ++c)
                QCOMPARE(int(grey.constScanLine(line)[c]), std::min(255, 300 - line + c));
        const uchar* first_line = grey.constScanLine(0);
        fill_whole_grey(grey, image, {300.0, 301.0});
        QCOMPARE(grey.constScanLine(0), first_line);  // same storage
        QCOMPARE(int(grey.constScanLine(0)[0]), 0);   // row 300, column 0: value 300
        QCOMPARE(int(grey.constScanLine(0)[1]), 255);
        QCOMPARE(int(grey.constScanLine(300)[6]), 0);
    }

    // The view makes the grey of the screen's pixels only, at any zoom and pan, from rows it
    // keeps between replots: each screen pixel shows the image pixel under its centre, the one
    // the mouse readouts name there, through the current levels, and the background where there
    // is none. Pixel (r, c) is (31 r + 7 c) mod 251 with levels
    // 0 .. 255, so a pixel taken one off in either direction shows. Scales in image pixels per
    // screen pixel (0: the whole image, as first shown), centres in view coordinates.
    void screen_pixel_shows_the_pixel_under_its_centre_data() {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QPointF>("centre");
        QTest::newRow("whole image, as first shown") << 0.0 << QPointF();
        QTest::newRow("one image pixel per screen pixel") << 1.0 << QPointF(200.0, 140.0);
        QTest::newRow("zoomed in, off the pixel grid") << 1.0 / 3.7 << QPointF(101.37, 67.81);
        QTest::newRow("zoomed out, not a whole ratio") << 2.37 << QPointF(301.2, 41.6);
        QTest::newRow("corner of the image inside the view") << 0.61 << QPointF(3.3, 295.9);
        QTest::newRow("image beyond the view") << 0.5 << QPointF(-1000.0, 140.0);
    }

    void screen_pixel_shows_the_pixel_under_its_centre() {
        QFETCH(double, scale);
        QFETCH(QPointF, centre);
        auto image = std::make_shared<korvane_util::Image>(301, 457);
        for (std::size_t r = 0; r < image->rows(); ++r)
            for (std::size_t c = 0; c < image->columns(); ++c)
                (*image)(r, c) = double((31 * r + 7 * c) % 251);
        ImageView view;
        view.resize(640, 430);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // What was drawn before, another image of the same size and other levels, leaves nothing.
        view.show_image(std::make_shared<korvane_util::Image>(301, 457, 7.0));
        view.plot()->replot(QCustomPlot::rpImmediateRefresh);
        view.show_image(image);
        view.plot()->replot(QCustomPlot::rpImmediateRefresh);
        view.set_levels({0.0, 255.0});
        view.plot()->replot(QCustomPlot::rpImmediateRefresh);
        const QRect area = view.plot()->axisRect()->rect();
        if (scale != 0.0) {
            view.plot()->xAxis->setRange(centre.x(), scale * area.width(), Qt::AlignCenter);
            view.plot()->yAxis->setRange(centre.y(), scale * area.height(), Qt::AlignCenter);
            view.plot()->replot(QCustomPlot::rpImmediateRefresh);
        }
        const QImage screen = view.plot()->grab().toImage();
        const QRgb background = view.plot()->axisRect()->backgroundBrush().color().rgb();
        // Clear of the axes' frame and ticks; the tick labels of the new ranges may have moved it.
        const QRect inside = view.plot()->axisRect()->rect().adjusted(8, 8, -8, -8);
        int wrong = 0, shown = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x) {
                const QPointF position = view.view_position(QPointF(x + 0.5, y + 0.5));
                const std::optional<QPoint> pixel = view.pixel_at(position);
                QRgb expected = background;
                if (view.in_image_rect(position) && pixel) {
                    const int grey = static_cast<int>(view.value_at(*pixel));
                    expected = qRgb(grey, grey, grey);
                    ++shown;
                }
                if (screen.pixel(x, y) != expected) ++wrong;
            }
        QCOMPARE(wrong, 0);
        QCOMPARE(shown > 0, QString(QTest::currentDataTag()) != "image beyond the view");
        const QString name =
            QString("image_view_screen_pixels_%1").arg(QTest::currentDataTag()).replace(' ', '_');
        QVERIFY(!korvane_test::save_screenshot(&view, name).isEmpty());
    }

    // Pixels equal to their column (0 .. 59) but for a middle block of 30: the automatic levels
    // are 0 and 59 (99th percentile), so the middle of the view is grey 30 * 255 / 59, truncated.
    void view_shows_the_grey_of_its_automatic_levels() {
        auto image = std::make_shared<korvane_util::Image>(40, 60);
        for (std::size_t r = 0; r < 40; ++r)
            for (std::size_t c = 0; c < 60; ++c)
                (*image)(r, c) = r >= 10 && r < 30 && c >= 20 && c < 40 ? 30.0 : static_cast<double>(c);
        ImageView view;
        view.resize(700, 450);
        view.show();
        view.show_image(image);
        QCOMPARE(view.levels().low, 0.0);
        QCOMPARE(view.levels().high, 59.0);
        view.plot()->replot(QCustomPlot::rpImmediateRefresh);
        const QImage screen = view.plot()->grab().toImage();
        QVERIFY(!korvane_test::save_screenshot(&view, "image_view_automatic_levels").isEmpty());
        const QPoint middle = view.plot()->axisRect()->rect().center();
        QCOMPARE(screen.pixelColor(middle), QColor(129, 129, 129));
    }
};

KORVANE_EDITOR_TEST_MAIN(GreyImageTest)

#include "grey_image_test.moc"
