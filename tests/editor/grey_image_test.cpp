// The grey image the view draws: the grey of single values through the levels (a table of
// cases, the edges and the values that are not numbers among them), the layout of a larger
// image, row 0 at the bottom, on an odd width whose scan lines are padded, and the grey on screen
// in a view with its automatic levels.
#include "editor/viewers/grey_image.h"

#include <qcustomplot.h>

#include <QtTest>
#include <limits>
#include <memory>

#include "editor/viewers/image_view.h"
#include "tests/support/editor_test_main.h"
#include "tests/support/screenshot.h"

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

int grey_of(double value, const DisplayLevels& levels) {
    korvane_util::Image image(1, 1, value);
    QImage grey;
    fill_grey(grey, image, levels);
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
        fill_grey(grey, image, {0.0, 255.0});
        QCOMPARE(grey.size(), QSize(7, 301));
        QCOMPARE(grey.format(), QImage::Format_Grayscale8);
        QVERIFY(grey.bytesPerLine() > 7);
        for (int line = 0; line < grey.height(); ++line)
            for (int c = 0; c < grey.width(); ++c)
                QCOMPARE(int(grey.constScanLine(line)[c]), std::min(255, 300 - line + c));
        const uchar* first_line = grey.constScanLine(0);
        fill_grey(grey, image, {300.0, 301.0});
        QCOMPARE(grey.constScanLine(0), first_line);  // same storage
        QCOMPARE(int(grey.constScanLine(0)[0]), 0);   // row 300, column 0: value 300
        QCOMPARE(int(grey.constScanLine(0)[1]), 255);
        QCOMPARE(int(grey.constScanLine(300)[6]), 0);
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
