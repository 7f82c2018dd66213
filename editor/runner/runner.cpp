/*
 * Ties the three run entry points to one EngineLauncher and routes its signals back. result_ready
 * goes to korvane_result, stopped goes to engine_stopped, and run_ended is passed on as this
 * object's own signal. Each entry point calls refuse_if_busy before it starts anything.
 * korvane_result stores the list in state_.racine_list. It then shows the list either as a
 * response calibration in the LR panels or as processing output. In the advanced interface that
 * output is the gallery. When the HR calibration page is current it is the HR profile view, and
 * otherwise it is the spectrum tab.
 */
#include "editor/runner/runner.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPixmap>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <exception>
#include <utility>

#include "editor/common/editor_state.h"
#include "editor/common/form_widget.h"
#include "editor/common/paths.h"
#include "editor/common/print_text.h"
#include "editor/runner/calibration_result.h"
#include "editor/runner/engine_launcher.h"
#include "editor/runner/guided_run_panels.h"

namespace {

// Index of the HR calibration page in interface_stacked. When that page is current, a processing
// result goes to the HR profile view instead of the spectrum tab.
constexpr int hr_calibration_page = 2;
const QSize gallery_icon_size(300, 200);

}  // namespace

Runner::Runner(QMainWindow* form, EditorState& state, RunnerRooms rooms, GuidedRunPanels& guided,
               QObject* parent)
    : QObject(parent),
      state_(state),
      rooms_(std::move(rooms)),
      guided_(guided),
      launcher_(new EngineLauncher(data_path("."), this)),
      conf_filename_text_(form_widget<QLineEdit>(form, "conf_filename_text")),
      tab_main_(form_widget<QTabWidget>(form, "tab_main")),
      galerie_tab_(form_widget<QWidget>(form, "galerie_tab")),
      img_list_view_(form_widget<QListWidget>(form, "img_list_view")),
      interface_stacked_(form_widget<QStackedWidget>(form, "interface_stacked")),
      spc_tab_(form_widget<QWidget>(form, "Spc_tab")),
      spc_file_line_(form_widget<QLineEdit>(form, "spc_file_line")),
      nom_spc_label_(form_widget<QLabel>(form, "nom_spc_label")) {
    connect(form_widget<QPushButton>(form, "run_korvane_btn"), &QPushButton::clicked, this,
            &Runner::run_korvane_clicked);
    connect(launcher_, &EngineLauncher::result_ready, this, &Runner::korvane_result);
    connect(launcher_, &EngineLauncher::stopped, this, &Runner::engine_stopped);
    // A signal connected to a signal: each run_ended of the launcher is emitted again by the
    // runner.
    connect(launcher_, &EngineLauncher::run_ended, this, &Runner::run_ended);
}

bool Runner::busy() const { return launcher_->busy(); }

QString Runner::configuration_path(const QString& name) const {
    return state_.configuration_file_dir + QDir::separator() + name + ".yaml";
}

void Runner::start_engine(const QString& configuration_file) { launcher_->start(configuration_file); }

void Runner::run_korvane_clicked() {
    const QString name = conf_filename_text_->text();
    // With an empty name nothing is saved and the launcher is not asked.
    if (name.isEmpty()) {
        print_text(tr("pas de fichier de config"));
        return;
    }
    // Refused before anything is saved: the run in progress may still read those files.
    if (launcher_->refuse_if_busy()) return;
    // When obs_fields_bool is false, only the message is printed and the observation file on disk
    // is left as it is.
    if (obs_fields_bool) {
        rooms_.obs_save_clicked();
    } else {
        print_text(tr("obs file not saved"));
    }
    const QString path = configuration_path(conf_filename_text_->text());
    // A true return stops the run after the observation file has already been saved.
    if (rooms_.conf_save_clicked()) return;
    start_engine(path);
}

void Runner::run_korvane_std() {
    const QString name = guided_.conf_filename();
    const QString path = configuration_path(name);
    print_text(tr("fichier config : ") + name);
    // The name is printed even when the run is refused.
    if (launcher_->refuse_if_busy()) return;
    try {
        // A true return means the panel's check refused the run, and the Go buttons keep their
        // style.
        if (guided_.conf_obs_save()) return;
        guided_.set_just_lr_calib(false);
        // The running style is restored to idle in one of four places: a failed start here, an
        // exception below, engine_stopped, or korvane_result in the guided interface.
        guided_.set_go_buttons_style(go_running_style);
        if (!launcher_->start(path)) guided_.set_go_buttons_style(go_idle_style);
    } catch (const std::exception&) {
        print_text(tr("Std Erreur"));
        guided_.set_go_buttons_style(go_idle_style);
    }
}

void Runner::lancer_traitement(const QString& conf_file) {
    const QString path = configuration_path(conf_file);
    print_text(tr("run serveur : ") + path);
    if (launcher_->refuse_if_busy()) return;
    // The configuration editor loads the requested file before the run starts, so the editor shows
    // the configuration being processed.
    rooms_.read_conf_file(path);
    start_engine(path);
}

QString Runner::name_to_png(const QString& path) {
    const QFileInfo file(path);
    // QFileInfo gives the last suffix. For example, "/d/a.b.fits" has suffix "fits" (4 chars), so
    // left(size - 5) gives "/d/a.b", and the result is "/d/a.b.png". A path with no suffix just
    // gets ".png" appended.
    const QString stem = file.suffix().isEmpty() ? path : path.left(path.size() - file.suffix().size() - 1);
    return stem + ".png";
}

void Runner::engine_stopped() { guided_.set_go_buttons_style(go_idle_style); }

void Runner::korvane_result(const QStringList& result) {
    state_.racine_list = result;
    if (state_.interface_std) guided_.set_go_buttons_style(go_idle_style);
    // An empty result still replaces racine_list, then nothing is shown.
    if (result.isEmpty()) return;
    if (!is_calibration_result(result)) {
        show_processing_result();
        return;
    }
    // In the advanced interface a calibration result is only stored in racine_list.
    if (!state_.interface_std) return;
    try {
        const CalibrationResult calibration = read_calibration_result(result);
        guided_.show_lr_calibration(calibration);
        guided_.set_just_lr_calib(true);
    } catch (const BadCalibrationResult& error) {
        print_text(tr("Résultat de calibration illisible : ") + QString::fromStdString(error.what()));
    }
}

void Runner::show_processing_result() {
    // first() needs a non-empty list, which korvane_result checks before calling this.
    const QString first = state_.racine_list.first();
    if (!state_.interface_std) {
        show_gallery();
        return;
    }
    // The HR page gets even an empty first path, which its panel draws as nothing.
    if (interface_stacked_->currentIndex() == hr_calibration_page) {
        guided_.show_hr_calibration_profile(first);
        return;
    }
    if (first.isEmpty()) return;
    tab_main_->setCurrentWidget(spc_tab_);
    spc_file_line_->setText(first);
    nom_spc_label_->setText(short_filename(first));
    try {
        // The viewer is cleared before the new profile is drawn; an exception from either step is
        // ignored.
        rooms_.spc_efface_clicked();
        rooms_.spc_display_clicked();
    } catch (const std::exception&) {
        // The spectrum viewer says nothing of a profile it cannot show here.
    }
}

void Runner::show_gallery() {
    tab_main_->setCurrentWidget(galerie_tab_);
    img_list_view_->clear();
    for (const QString& path : state_.racine_list) {
        // A missing or unreadable PNG gives a null pixmap. The item is added anyway, so the
        // gallery keeps one item per entry of racine_list, in the same order.
        QPixmap plot(name_to_png(path));
        if (!plot.isNull())
            plot = plot.scaled(gallery_icon_size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        img_list_view_->addItem(new QListWidgetItem(QIcon(plot), QString()));
    }
}
