// The plot widget's view box: a region drawn by Control- or Meta-drag in either direction, moved
// by its edges or whole; plain drags pan; the cursor line drags itself.
#include "editor/viewers/plot_widget.h"

#include <QMouseEvent>
#include <QtTest>
#include <memory>

#include "tests/support/editor_test_main.h"

namespace {
// An 800 by 500 plot over 6500..6700 on x and 0..1 on y; the replot lays out the axes so
// coordToPixel gives real pixels.
struct Plot {
    std::unique_ptr<PlotWidget> widget = std::make_unique<PlotWidget>();
    Plot() {
        style_plot(widget.get(), 12);
        widget->resize(800, 500);
        widget->xAxis->setRange(6500, 6700);
        widget->yAxis->setRange(0, 1);
        widget->replot();
    }
    // Converts data coordinates to widget pixels, at the vertical middle by default.
    QPointF at(double x, double y = 0.5) const {
        return {widget->xAxis->coordToPixel(x), widget->yAxis->coordToPixel(y)};
    }
    void send(QEvent::Type type, QPointF pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
        // Press and release name the left button as the one changing, a move names none, and every
        // event carries the held-button state.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, buttons, modifiers);
        QCoreApplication::sendEvent(widget.get(), &event);
    }
    // A left drag from x1 to x2 (data units) in three moves.
    void drag(double x1, double x2, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        send(QEvent::MouseButtonPress, at(x1), Qt::LeftButton, modifiers);
        // From 6550 to 6600 the moves land at about 6566.7, 6583.3 and 6600 before the release.
        for (int step = 1; step <= 3; ++step)
            send(QEvent::MouseMove, at(x1 + (x2 - x1) * step / 3.0), Qt::LeftButton, modifiers);
        send(QEvent::MouseButtonRelease, at(x2), Qt::NoButton, modifiers);
    }
};

// Both edges must lie within half a data unit of the expected band.
void compare_band(std::optional<Band> band, double lo, double hi) {
    QVERIFY(band.has_value());
    QVERIFY2(std::abs(band->lo - lo) < 0.5 && std::abs(band->hi - hi) < 0.5,
             qPrintable(QString("%1 .. %2").arg(band->lo).arg(band->hi)));
}
}  // namespace

class PlotWidgetTest : public QObject {
    Q_OBJECT
private slots:
    void control_or_meta_drag_draws_the_same_band_both_ways_data() {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<int>("modifier");
        // Both directions and both modifiers must give the same band.
        QTest::newRow("control, left to right") << 6550.0 << 6600.0 << int(Qt::ControlModifier);
        QTest::newRow("control, right to left") << 6600.0 << 6550.0 << int(Qt::ControlModifier);
        QTest::newRow("meta, right to left") << 6600.0 << 6550.0 << int(Qt::MetaModifier);
    }
    void control_or_meta_drag_draws_the_same_band_both_ways() {
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(int, modifier);
        Plot plot;
        plot.widget->view_box()->enable_region_selection = true;
        const QCPRange before = plot.widget->xAxis->range();
        plot.drag(from, to, Qt::KeyboardModifiers(modifier));
        // The band is ordered low to high whichever way it was drawn, and drawing it leaves the x
        // range unpanned.
        compare_band(plot.widget->view_box()->region(), 6550, 6600);
        QVERIFY(!plot.widget->view_box()->creating_region);
        QCOMPARE(plot.widget->xAxis->range(), before);
    }

    void plain_or_other_drags_pan_and_draw_nothing_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("modifier");
        QTest::newRow("plain") << true << int(Qt::NoModifier);
        QTest::newRow("control and shift") << true << int(Qt::ControlModifier | Qt::ShiftModifier);
        // With selection off, even a Control-drag only pans.
        QTest::newRow("control, selection off") << false << int(Qt::ControlModifier);
    }
    void plain_or_other_drags_pan_and_draw_nothing() {
        QFETCH(bool, enabled);
        QFETCH(int, modifier);
        Plot plot;
        plot.widget->view_box()->enable_region_selection = enabled;
        plot.drag(6550, 6600, Qt::KeyboardModifiers(modifier));
        QVERIFY(!plot.widget->view_box()->region().has_value());
        // A plain drag 50 units to the right pans the range left, so its lower end must drop more
        // than 30 below 6500.
        if (modifier == Qt::NoModifier) QVERIFY(plot.widget->xAxis->range().lower < 6470);
    }

    void band_moves_by_its_edges_and_whole() {
        Plot plot;
        CustomViewBox* box = plot.widget->view_box();
        QSignalSpy changes(box, &CustomViewBox::region_changed);
        // The ends are given high first and stored in order.
        box->activate_region({6620, 6560});
        compare_band(box->region(), 6560, 6620);
        // Grabbing the high edge moves it alone, to 6640.
        plot.drag(6620, 6640);
        compare_band(box->region(), 6560, 6640);
        plot.drag(6560, 6660);  // the low edge dragged past the high one
        // The low edge passes the high one at 6640 and the edges swap, so the band becomes
        // 6640..6660.
        compare_band(box->region(), 6640, 6660);
        plot.drag(6650, 6600);
        // Dragging from inside the band moves it whole by -50: 6640..6660 becomes 6590..6610,
        // without panning the axis.
        compare_band(box->region(), 6590, 6610);
        QCOMPARE(plot.widget->xAxis->range().lower, 6500.0);
        // The signal fires for the activation and during the drags.
        QVERIFY(changes.count() > 3);
        box->remove_region();
        QVERIFY(!box->region().has_value());
    }

    void cursor_line_drags_and_reports_its_position() {
        Plot plot;
        PlotCursor cursor(plot.widget.get());
        cursor.add(6550);
        plot.widget->replot();
        QSignalSpy dragged(&cursor, &PlotCursor::dragged);
        // A drag starting on the cursor line moves the line to the release point and emits
        // dragged, leaving the range unpanned.
        plot.drag(6550, 6580);
        QVERIFY(!dragged.isEmpty());
        QVERIFY(std::abs(cursor.value() - 6580) < 0.5);
        QCOMPARE(plot.widget->xAxis->range().lower, 6500.0);
        cursor.remove();
        QVERIFY(!cursor.in_plot());
    }
};

KORVANE_EDITOR_TEST_MAIN(PlotWidgetTest)
#include "plot_widget_test.moc"
