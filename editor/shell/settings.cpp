/*
 * Moves the editor's per-user QSettings values between the store, the form's widgets and
 * EditorState. read_settings restores the window geometry and dock layout, selects the interface
 * action, the guided page and the HR/LR radio, and derives which guided panel each mode opens
 * first. write_settings docks main_dock back, then writes the keys read_settings reads, plus
 * interface/menu. stored_language reads only the language.
 */
#include "editor/shell/settings.h"

#include <QAction>
#include <QDockWidget>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QStackedWidget>

#include "editor/common/editor_state.h"
#include "editor/common/form_widget.h"

namespace {

// The page of interface_stacked that HR mode opens when the stored page is the first one.
constexpr int hr_calibration_panel = 2;

// Returns true as soon as any screen's geometry overlaps the rectangle. With no screens it returns
// false.
bool meets_a_screen(const QRect& rectangle) {
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen->geometry().intersects(rectangle)) return true;
    }
    return false;
}

void bring_back_floating_console(QMainWindow* form) {
    auto* dock = form_widget<QDockWidget>(form, "dock_console");
    // A docked console, or a floating one still on some screen, stays where it is. Without a
    // primary screen nothing moves.
    if (!dock->isFloating() || meets_a_screen(dock->geometry())) return;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary == nullptr) return;
    dock->move(primary->availableGeometry().topLeft() + QPoint(50, 50));
}

}  // namespace

GuidedPreferences read_settings(QMainWindow* form, EditorState& state) {
    const QSettings settings(settings_organisation, settings_application);
    // On a first run the values are empty byte arrays, so the restores fail and the form's own
    // layout stays.
    form->restoreGeometry(settings.value("MainWindow/geometry").toByteArray());
    form->restoreState(settings.value("MainWindow/windowState").toByteArray());
    // Without App/lang in the store, langue keeps whatever value it already had.
    if (settings.contains("App/lang")) state.langue = settings.value("App/lang").toString();
    state.local_data_dir = settings.value("App/local", QString()).toString();
    form_widget<QLineEdit>(form, "soustitre_graph_text")
        ->setText(settings.value("App/instru", QString()).toString());
    bring_back_floating_console(form);

    state.interface_std = settings.value("interface/menu_std", true).toBool();
    form_widget<QAction>(form, state.interface_std ? "actionStandard" : "actionAdvanced")->setChecked(true);
    const int stack_index = settings.value("interface/stack_index", 0).toInt();
    auto* stack = form_widget<QStackedWidget>(form, "interface_stacked");
    // A stored index outside the pages, such as 7 with 5 pages, leaves the form's page.
    if (stack_index >= 0 && stack_index < stack->count()) stack->setCurrentIndex(stack_index);
    state.HR_mode = settings.value("interface/radio_LRHR", false).toBool();
    form_widget<QRadioButton>(form, state.HR_mode ? "calib_hr_radio" : "calib_lr_radio")->setChecked(true);

    GuidedPreferences preferences;
    if (state.HR_mode) {
        // For example, HR with stored page 0 gives hr 2 and lr 0; HR with page 3 gives hr 3 and lr
        // 0; LR with page 1 gives lr 1 and hr 2.
        preferences.hr_panel = stack_index == 0 ? hr_calibration_panel : stack_index;
        preferences.lr_panel = 0;
    } else {
        preferences.lr_panel = stack_index;
        preferences.hr_panel = hr_calibration_panel;
    }
    return preferences;
}

void write_settings(QMainWindow* form, const EditorState& state) {
    auto* main_dock = form_widget<QDockWidget>(form, "main_dock");
    // main_dock is docked before saveState so the stored layout holds it docked on the right.
    main_dock->setFloating(false);
    form->addDockWidget(Qt::RightDockWidgetArea, main_dock);

    QSettings settings(settings_organisation, settings_application);
    settings.setValue("MainWindow/geometry", form->saveGeometry());
    settings.setValue("MainWindow/windowState", form->saveState());
    settings.setValue("App/lang", state.langue);
    settings.setValue("App/local", state.local_data_dir);
    settings.setValue("App/instru", form_widget<QLineEdit>(form, "soustitre_graph_text")->text());
    // The interface choice is read from the checked action, not from state.interface_std.
    const bool standard = form_widget<QAction>(form, "actionStandard")->isChecked();
    settings.setValue("interface/menu", standard ? "standard" : "advanced");
    settings.setValue("interface/menu_std", standard);
    settings.setValue("interface/stack_index",
                      form_widget<QStackedWidget>(form, "interface_stacked")->currentIndex());
    settings.setValue("interface/radio_LRHR", form_widget<QRadioButton>(form, "calib_hr_radio")->isChecked());
    // sync writes the store at once rather than when the QSettings object is destroyed.
    settings.sync();
}

QString stored_language() {
    const QSettings settings(settings_organisation, settings_application);
    // An unreadable store gives "Fr" without looking up the key.
    if (settings.status() != QSettings::NoError) return "Fr";
    return settings.value("App/lang", "Fr").toString();
}
