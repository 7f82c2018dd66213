// The main window built from editor_6.ui: its pages in their places, the loader's custom widget
// classes, and the two interfaces.
#include <QBuffer>
#include <QRadioButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QtTest>
#include <memory>

#include "editor/boxes/form_loader.h"
#include "editor/boxes/hover_button.h"
#include "editor/boxes/widgets.h"
#include "editor/shell/main_wnd_UI.h"
#include "editor/shell/settings.h"
#include "editor/viewers/image_view.h"
#include "editor/viewers/plot_widget.h"
#include "tests/support/editor_test_main.h"
#include "tests/support/screenshot.h"

namespace {
// Gives the object names of the stack's pages in index order.
QStringList child_names(QStackedWidget* stack) {
    QStringList names;
    for (int i = 0; i < stack->count(); ++i) names << stack->widget(i)->objectName();
    return names;
}
}  // namespace

class WindowTest : public QObject {
    Q_OBJECT
private slots:
    void pages_are_in_their_places() {
        main_wnd_UI window;
        auto* tabs = window.widget<QTabWidget>("tab_main");
        QStringList pages;
        for (int i = 0; i < tabs->count(); ++i) pages << tabs->widget(i)->objectName();
        // The eight tabs of the main window, in the order they must appear.
        QCOMPARE(pages, QStringList({"intf_tab", "conf_tab", "Spc_tab", "img_tab", "obs_tab", "galerie_tab",
                                     "tab_rep", "help_tab"}));
        QCOMPARE(child_names(window.widget<QStackedWidget>("interface_stacked")),
                 QStringList({"LRcalib_page", "LRproc_page", "HRcalib_page", "HRproc_page"}));
        // The side panel has two pages, one for each interface, and the image list shows icons.
        QCOMPARE(window.widget<QStackedWidget>("panelWidget")->count(), 2);
        QVERIFY(window.widget<QListWidget>("img_list_view")->viewMode() == QListView::IconMode);
    }

    void missing_widget_names_itself() {
        main_wnd_UI window;
        try {
            // widget<T> throws MissingFormObject when no child has the name. Its message quotes
            // the name and gives the requested class.
            window.widget<QTextEdit>("no_such_text");
            QFAIL("no exception");
        } catch (const MissingFormObject& error) {
            QVERIFY(QString(error.what()).contains("\"no_such_text\""));
            QVERIFY(QString(error.what()).contains("QTextEdit"));
        }
    }

    void loader_makes_the_custom_classes() {
        // Each custom class is declared as extending a Qt base class. qobject_cast then proves
        // that the loader built the real subclass and not just the declared base.
        QByteArray form = R"(<ui version="4.0"><class>Form</class>
            <widget class="QWidget" name="Form"><layout class="QVBoxLayout" name="l">
            <item><widget class="PlainPasteTextEdit" name="a"/></item>
            <item><widget class="MyListWidget" name="b"/></item>
            <item><widget class="HoverButton" name="c"/></item>
            <item><widget class="ImageView" name="d"/></item>
            <item><widget class="PlotWidget" name="e"/></item>
            </layout></widget>
            <customwidgets>
            <customwidget><class>PlainPasteTextEdit</class><extends>QTextEdit</extends></customwidget>
            <customwidget><class>MyListWidget</class><extends>QListWidget</extends></customwidget>
            <customwidget><class>HoverButton</class><extends>QToolButton</extends></customwidget>
            <customwidget><class>ImageView</class><extends>QWidget</extends></customwidget>
            <customwidget><class>PlotWidget</class><extends>QWidget</extends></customwidget>
            </customwidgets></ui>)";
        QBuffer buffer(&form);
        buffer.open(QIODevice::ReadOnly);
        MyLoader loader;
        // The unique_ptr deletes the loaded root widget when the test ends.
        std::unique_ptr<QWidget> root(loader.load(&buffer));
        QVERIFY(root != nullptr);
        QVERIFY(qobject_cast<PlainPasteTextEdit*>(root->findChild<QWidget*>("a")));
        QVERIFY(qobject_cast<MyListWidget*>(root->findChild<QWidget*>("b")));
        QVERIFY(qobject_cast<HoverButton*>(root->findChild<QWidget*>("c")));
        QVERIFY(qobject_cast<ImageView*>(root->findChild<QWidget*>("d")));
        QVERIFY(qobject_cast<PlotWidget*>(root->findChild<QWidget*>("e")));
    }

    void interfaces_show_their_pages() {
        main_wnd_UI window;
        window.show();
        auto* tabs = window.widget<QTabWidget>("tab_main");
        auto* panel = window.widget<QStackedWidget>("panelWidget");
        // In advanced mode, tab 0 is hidden, tabs 1 and 4 are shown, tab 1 is current and the
        // panel is on page 1. QTRY_COMPARE keeps processing events until the tab index changes.
        window.interface_advanced();
        QTRY_COMPARE(tabs->currentIndex(), 1);
        QVERIFY(!tabs->isTabVisible(0));
        QVERIFY(tabs->isTabVisible(1) && tabs->isTabVisible(4));
        QCOMPARE(panel->currentIndex(), 1);
        // The standard mode reverses each of these: tab 0 current and visible, tabs 1 and 4
        // hidden, panel 0.
        window.interface_standard();
        QCOMPARE(tabs->currentIndex(), 0);
        QVERIFY(tabs->isTabVisible(0));
        QVERIFY(!tabs->isTabVisible(1) && !tabs->isTabVisible(4));
        QCOMPARE(panel->currentIndex(), 0);
        // A non-empty result means the screenshot was saved.
        QVERIFY(!korvane_test::save_screenshot(window.ui, "window_guided").isEmpty());
    }

    void the_modes_radio_and_preferred_panels_at_start() {
        struct Case {
            bool hr;
            int stack_index;
            int shown;  // the page shown at start
            int other;  // the page shown after switching to the other mode
        };
        // Stack pages 0 and 1 belong to LR, pages 2 and 3 to HR. A stored index in the chosen
        // mode's range is shown as it is, otherwise that mode's first page. Switching mode lands
        // on the other mode's first page, and switching back returns to the page shown before.
        for (const Case& c :
             {Case{false, 0, 0, 2}, Case{false, 1, 1, 2}, Case{true, 0, 2, 0}, Case{true, 3, 3, 0}}) {
            {
                QSettings store(settings_organisation, settings_application);
                store.clear();
                store.setValue("interface/radio_LRHR", c.hr);
                store.setValue("interface/stack_index", c.stack_index);
            }
            main_wnd_UI window;
            window.show();
            auto* hr = window.widget<QRadioButton>("calib_hr_radio");
            auto* lr = window.widget<QRadioButton>("calib_lr_radio");
            auto* stack = window.widget<QStackedWidget>("interface_stacked");
            QCOMPARE(hr->isChecked(), c.hr);
            QCOMPARE(lr->isChecked(), !c.hr);
            QCOMPARE(stack->currentIndex(), c.shown);
            (c.hr ? lr : hr)->click();
            QCOMPARE(stack->currentIndex(), c.other);
            (c.hr ? hr : lr)->click();
            QCOMPARE(stack->currentIndex(), c.shown);
        }
        // Clears the stored settings so the last case's mode does not carry over into later
        // windows.
        QSettings(settings_organisation, settings_application).clear();
    }
};

KORVANE_EDITOR_TEST_MAIN(WindowTest)
#include "window_test.moc"
