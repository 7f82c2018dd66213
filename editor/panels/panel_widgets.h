// The widgets of one guided panel, looked up once by the panel's prefix. Widgets a panel does not
// have stay null: the lamp and automatic-calibration widgets are the HR panels', the source
// choice and binning frame the processing panels', the recalibration button all but LRcalib's.
#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>

#include "editor/boxes/hover_button.h"
#include "editor/common/form_widget.h"
#include "editor/panels/panel_model.h"

// Each pointer is set once, in the constructor, from the widget named by the panel's prefix p. For
// example, prefix "LRproc" looks up "LRproc_go_btn" for go.
struct PanelWidgets {
    PanelWidgets(QMainWindow* form, const GuidedPanel& panel) {
        const QString p = panel.name;
        // The kind argument is used only for its pointee type. Passing the member that is still
        // null picks form_widget's widget type, so each lookup returns the member's own type.
        const auto get = [form](auto* kind, const QString& name) {
            return form_widget<std::remove_pointer_t<decltype(kind)>>(form, name);
        };
        directory = get(directory, "rep_" + p + "_lbl");
        object_name = get(object_name, p + "_obj_name_text");
        image_name = get(image_name, p + "_img_name_text");
        image_count = get(image_count, p + "_nb_img_text");
        go = get(go, p + "_go_btn");
        open_dir = get(open_dir, "open_dir_" + p + "_btn");
        open_files = get(open_files, "intf_open_files_" + p + "_btn");
        autofill = get(autofill, "intf_autofill_" + p + "_btn");
        // LR calibration, page 0, has no recalibration button, so its recal_hover stays null.
        if (panel.page != 0) recal_hover = get(recal_hover, "hover_" + p + "_recal_btn");
        if (panel.high_resolution()) {
            lamp_lateral = get(lamp_lateral, p + "_neon_lat_radio");
            lamp_external = get(lamp_external, p + "_neon_ext_radio");
            // The lamp button group is named by page and not by prefix: buttonGroup_5 on page 2
            // and buttonGroup_4 on page 3.
            lamp_group = get(lamp_group, panel.page == 2 ? "buttonGroup_5" : "buttonGroup_4");
            calib_name = get(calib_name, p + "_calib_name_text");
            calib_count = get(calib_count, p + "_nb_calib_text");
            calib_chooser = get(calib_chooser, "intf_open_calib_" + p + "_btn");
            calib_name_label = get(calib_name_label, p + "_nom_calib_lbl");
            calib_count_label = get(calib_count_label, p + "_nbimages_lbl");
            autocal = get(autocal, p + "_autocal_chk");
            lines_label = get(lines_label, p + "_caliblines_lbl");
        }
        if (panel.processing()) {
            star = get(star, p + "_star_radio");
            extended = get(extended, p + "_etendu_radio");
            // The source button group is likewise chosen by page: buttonGroup_6 for LR processing
            // and buttonGroup_7 for HR processing.
            source_group = get(source_group, panel.page == 1 ? "buttonGroup_6" : "buttonGroup_7");
            binning_frame = get(binning_frame, p + "_binning_frame");
            binning_label = get(binning_label, p + "_binning_lbl");
            bin_hover = get(bin_hover, "hover_" + p + "_bin_btn");
        }
    }

    // The null defaults leave the widgets of branches the constructor skips as null. Code using
    // them must test the pointer or the panel kind first.
    QLabel* directory = nullptr;
    QLineEdit* object_name = nullptr;
    QLineEdit* image_name = nullptr;
    QLineEdit* image_count = nullptr;
    QPushButton* go = nullptr;
    QPushButton* open_dir = nullptr;
    QPushButton* open_files = nullptr;
    QPushButton* autofill = nullptr;
    HoverButton* recal_hover = nullptr;

    QRadioButton* lamp_lateral = nullptr;
    QRadioButton* lamp_external = nullptr;
    QButtonGroup* lamp_group = nullptr;
    QLineEdit* calib_name = nullptr;
    QLineEdit* calib_count = nullptr;
    QPushButton* calib_chooser = nullptr;
    QLabel* calib_name_label = nullptr;
    QLabel* calib_count_label = nullptr;
    QCheckBox* autocal = nullptr;
    QLabel* lines_label = nullptr;

    QRadioButton* star = nullptr;
    QRadioButton* extended = nullptr;
    QButtonGroup* source_group = nullptr;
    QFrame* binning_frame = nullptr;
    QLabel* binning_label = nullptr;
    HoverButton* bin_hover = nullptr;
};
