// Speed of the spectrum tab as the observer feels it, on a 100,000-sample profile: opening and
// plotting the file, and a Control-drag of a region over the drawn curve (every move redrawn).
// A Qt Test benchmark program run by make bench on the offscreen platform.
#include <QLineEdit>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

#include "editor/shell/main_wnd_UI.h"
#include "editor/viewers/plot_widget.h"
#include "editor/viewers/spectrum_tab.h"
#include "tests/support/editor_test_main.h"
#include "toolkit/fits_files.h"
#include "toolkit/fits_wavelength.h"

namespace {
// Sample count of the generated profile; open_and_plot checks that the loaded wavelength array has
// exactly this many entries.
constexpr std::size_t samples = 100000;

// Delivers a mouse event synchronously with Control held, so the plot has handled it before the
// next call returns. Moves name no button of their own but carry the held buttons in `buttons`;
// presses and releases always name the left button.
void send(QWidget* widget, QEvent::Type type, QPointF pos, Qt::MouseButtons buttons) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, buttons, Qt::ControlModifier);
    QCoreApplication::sendEvent(widget, &event);
}
}  // namespace

class SpectrumViewBench : public QObject {
    Q_OBJECT
    QTemporaryDir directory;
    QString profile;

private slots:
    // Writes the profile once for every benchmark: a slow sine around 1.0 with a Gaussian dip that
    // repeats every 5000 samples. The dip is deepest, 0.5 below the sine, where i % 5000 is 2500.
    void initTestCase() {
        std::vector<double> values(samples);
        for (std::size_t i = 0; i < samples; ++i)
            values[i] =
                1.0 + 0.3 * std::sin(0.001 * i) - 0.5 * std::exp(-std::pow((i % 5000) - 2500.0, 2) / 800.0);
        profile = directory.filePath("long.fits");
        korvane_util::save_spec_fits(profile.toStdString(), values,
                                     korvane_util::minimal_profile_header(samples, 3800.0, 0.035));
    }

    void open_and_plot() {
        main_wnd_UI window;
        window.show();
        window.ui->resize(1400, 900);
        QVERIFY(QTest::qWaitForWindowExposed(window.ui));
        auto* plot = window.widget<PlotWidget>("profil_view");
        // Each timed iteration repeats the whole load: spc_efface_clicked, setting the path,
        // spc_display_clicked and the replot.
        QBENCHMARK {
            window.spectrum_tab->spc_efface_clicked();
            window.widget<QLineEdit>("spc_file_line")->setText(profile);
            window.spectrum_tab->spc_display_clicked();
            plot->replot();
        }
        // Checked after the loop, so the comparison is not timed.
        QCOMPARE(window.spectrum_tab->curr_data.lamb.size(), samples);
    }

    void control_drag_over_the_profile() {
        main_wnd_UI window;
        window.show();
        window.ui->resize(1400, 900);
        QVERIFY(QTest::qWaitForWindowExposed(window.ui));
        auto* plot = window.widget<PlotWidget>("profil_view");
        window.widget<QLineEdit>("spc_file_line")->setText(profile);
        window.spectrum_tab->spc_display_clicked();
        plot->replot();
        // Positions are taken inside the axis rectangle so they fall over the drawn curve. The
        // drag starts 50 px past the left edge and makes 20 moves of 20 px, ending 450 px in,
        // where the release happens.
        const QRect area = plot->axisRect()->rect();
        const double y = area.center().y();
        QBENCHMARK {
            send(plot, QEvent::MouseButtonPress, QPointF(area.left() + 50, y), Qt::LeftButton);
            for (int step = 1; step <= 20; ++step) {
                send(plot, QEvent::MouseMove, QPointF(area.left() + 50 + step * 20, y), Qt::LeftButton);
                // A replot after each move puts the redraw inside the timed loop.
                plot->replot();
            }
            send(plot, QEvent::MouseButtonRelease, QPointF(area.left() + 450, y), Qt::NoButton);
        }
        // After the drag the view box must hold a region, showing that the synthetic Control-drag
        // reached the plot as a region selection.
        QVERIFY(plot->view_box()->region().has_value());
    }
};

KORVANE_EDITOR_TEST_MAIN(SpectrumViewBench)
#include "spectrum_view_bench.moc"
