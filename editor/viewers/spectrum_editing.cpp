// Editing of the spectrum tab's curves: normalisation of every curve on the region, crop of the
// active curve with a one-level undo, a shift of the profile as read followed by a new telluric
// check, and saving the active data as a FITS profile.
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QTableWidget>
#include <algorithm>
#include <array>

#include "editor/common/editor_state.h"
#include "editor/viewers/plot_widget.h"
#include "editor/viewers/spectrum_tab.h"
#include "toolkit/console.h"
#include "toolkit/dispersion.h"
#include "toolkit/fits_files.h"
#include "toolkit/profile_operations.h"

namespace {
// Header keywords that saving takes from the header table.
constexpr std::array<const char*, 7> table_keywords = {"OBJECT",   "OBJNAME",  "BSS_SITE", "BSS_INST",
                                                       "OBSERVER", "BSS_TELL", "BSS_NORM"};

// Copies the points of the graph in the order of its data container, which QCustomPlot keeps
// sorted by key.
ProfileData drawn_data(const QCPGraph* curve) {
    ProfileData data;
    data.lamb.reserve(static_cast<std::size_t>(curve->data()->size()));
    data.pro.reserve(data.lamb.capacity());
    for (const QCPGraphData& point : *curve->data()) {
        data.lamb.push_back(point.key);
        data.pro.push_back(point.value);
    }
    return data;
}

// Passes alreadySorted as true, so callers must give ascending wavelengths.
void draw(QCPGraph* curve, const std::vector<double>& lamb, const std::vector<double>& pro) {
    curve->setData(QVector<double>(lamb.begin(), lamb.end()), QVector<double>(pro.begin(), pro.end()), true);
}
}  // namespace

// Needs a selected region. The marker graph and unnamed graphs are skipped. A curve whose
// normalisation throws keeps its values, and the other curves are still normalised.
void SpectrumTab::spc_norm() {
    const std::optional<Band> band = profil_view_->view_box()->region();
    if (!band) return;
    for (int i = 0; i < profil_view_->graphCount(); ++i) {
        QCPGraph* curve = profil_view_->graph(i);
        if (curve == spc_markers || curve->name().isEmpty()) continue;
        const ProfileData data = drawn_data(curve);
        try {
            draw(curve, data.lamb, korvane_util::spec_norm(data.pro, data.lamb, band->lo, band->hi));
        } catch (const korvane_util::Stop&) {
            // The message is on the console; this curve keeps its values.
        }
    }
    // Refreshes curr_data from the active curve so that later crops and saves use the normalised
    // values.
    if (mycurve != nullptr) curr_data = drawn_data(mycurve);
    profil_view_->view_box()->remove_region();
    profil_view_->replot();
}

void SpectrumTab::spc_crop() {
    // The backup is taken before the region and curve checks. So even a call that crops nothing
    // replaces the single undo level with the current state.
    spc_crop_backup = CropBackup{curr_data, curr_header};
    const std::optional<Band> band = profil_view_->view_box()->region();
    if (!band || mycurve == nullptr) return;
    // Crops into a copy of the header, so a throwing crop leaves both curr_header and curr_data
    // unchanged.
    korvane_util::FitsHeader header = curr_header;
    try {
        korvane_util::SpectrumProfile cut =
            korvane_util::spec_crop(curr_data.pro, curr_data.lamb, band->lo, band->hi, header);
        curr_header = std::move(header);
        curr_data = {std::move(cut.wavelengths), std::move(cut.values)};
    } catch (const korvane_util::Stop&) {
        return;
    }
    draw(mycurve, curr_data.lamb, curr_data.pro);
    if (curr_data.lamb.size() > 1 && linecursor->in_plot()) linecursor->set_value(curr_data.lamb[1]);
    profil_view_->view_box()->remove_region();
    profil_view_->replot();
}

void SpectrumTab::spc_crop_undo() {
    // The backup is not cleared, so undo can be repeated and each time returns to the state before
    // the last crop call.
    if (!spc_crop_backup || mycurve == nullptr) return;
    curr_data = spc_crop_backup->data;
    curr_header = spc_crop_backup->header;
    draw(mycurve, curr_data.lamb, curr_data.pro);
    profil_view_->replot();
}

void SpectrumTab::spec_shift_ang() {
    clear_labels_clicked();
    const auto entry = curve_table.find(nom_spc_label_->text());
    if (entry == curve_table.end() || mycurve == nullptr) return;
    const QString text = spc_shift_text_->text().trimmed();
    // An empty field skips the shift but still runs the telluric check. A non-numeric field or a
    // failed shift returns before the check.
    if (!text.isEmpty()) {
        bool number = false;
        const double shift = text.toDouble(&number);
        if (!number) return;
        // The shift is applied to the profile as read, not to curr_data, so successive values
        // replace each other instead of adding up. The wavelengths stay as read.
        const CurveEntry& read = entry->second;
        std::vector<double> shifted;
        try {
            shifted = korvane_util::shift_spec_one(read.pro, read.header, shift, 0);
        } catch (const korvane_util::Stop&) {
            return;
        }
        draw(mycurve, read.lamb, shifted);
        curr_data = {read.lamb, std::move(shifted)};
        profil_view_->replot(QCustomPlot::rpQueuedReplot);
    }
    // The check adds its mean deviation to the shift stored for this curve and writes the total
    // into the shift field.
    check_atm_clicked();
}

void SpectrumTab::save_spc_clicked() {
    // The proposed path is the label's name inside the spectrum directory. A cancelled dialog
    // gives an empty path, and nothing is saved.
    const QString proposed = QDir(state_.spc_file_dir).filePath(nom_spc_label_->text());
    const QString path =
        QFileDialog::getSaveFileName(form_, tr("Sauver un fichier FITS de spectre"), proposed,
                                     tr("Fichiers FITS 1D (*.fits *.fit);;Tous les fichiers (*)"));
    if (!path.isEmpty()) save_spectrum_to(path);
}

bool SpectrumTab::save_spectrum_to(const QString& file_name) {
    auto* table = header_table_;
    korvane_util::FitsHeader header = curr_header;
    // Only rows whose trimmed key is one of table_keywords override the header copy. Rows without
    // a key cell are skipped. A listed key with no value cell makes the call return false without
    // writing anything or showing a box.
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem* key = table->item(row, 0);
        if (key == nullptr) continue;
        const std::string keyword = key->text().trimmed().toStdString();
        if (std::find(table_keywords.begin(), table_keywords.end(), keyword) == table_keywords.end())
            continue;
        const QTableWidgetItem* value = table->item(row, 1);
        if (value == nullptr) return false;
        header.set(keyword, value->text().toStdString());
    }
    try {
        korvane_util::save_spec_fits(file_name.toStdString(), curr_data.pro, header);
    } catch (const korvane_util::Stop&) {
        QMessageBox::critical(
            form_, tr("Erreur"),
            tr("Le fichier %1 n'a pas pu être écrit ; le profil reste affiché (détails dans la "
               "console).")
                .arg(file_name));
        return false;
    }
    // curr_header takes the table values only after a successful write; after a failed write it
    // stays as it was.
    curr_header = std::move(header);
    return true;
}
