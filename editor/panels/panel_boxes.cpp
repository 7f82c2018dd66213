// The geometry, recalibration and binning boxes of the guided panels: made once, shared by the
// panels' hover buttons, each editing one group of the panels' model, and shown the images of
// the panel that last set them.
#include "editor/boxes/bin_box.h"
#include "editor/boxes/geom_box.h"
#include "editor/boxes/recal_box.h"
#include "editor/panels/guided_panels.h"
#include "editor/panels/panel_widgets.h"

// Each box is built over one group of model.conf_dicts (geometry, spectral calibration, binning)
// and starts hidden. The geometry box is linked to a hover button on all four panels, the
// recalibration box to three, and the binning box only to the two processing panels.
void GuidedPanels::create_boxes() {
    geom_box_ = new GEOM_box(form_, model.conf_dicts[ConfDicts::geom_dict]);
    recal_box_ = new RECAL_box(form_, model.conf_dicts[ConfDicts::calib_spectral_dict]);
    bin_box_ = new BIN_box(form_, model.conf_dicts[ConfDicts::binning_dict]);
    for (BoxBase* box : std::initializer_list<BoxBase*>{geom_box_, recal_box_, bin_box_}) box->hide();
    link_box(geom_box_, {"hover_geom_LRcalib_btn", "hover_geom_LRproc_btn", "hover_geom_HRcalib_btn",
                         "hover_geom_HRproc_btn"});
    link_box(recal_box_, {"hover_LRproc_recal_btn", "hover_HRcalib_recal_btn", "hover_HRproc_recal_btn"});
    link_box(bin_box_, {"hover_LRproc_bin_btn", "hover_HRproc_bin_btn"});
}

// calib_root stays empty on LR panels. On HR panels it is set only with the external lamp checked
// and a lamp count that is set and not "-1"; a count of "-1" leaves the boxes without a lamp
// series.
PanelImages GuidedPanels::panel_images(const GuidedPanel& panel) const {
    const PanelWidgets& w = widgets(panel);
    PanelImages images{w.directory->text(), w.image_name->text(), std::nullopt};
    if (panel.high_resolution()) {
        const QString count = w.calib_count->text();
        if (w.lamp_external->isChecked() && !count.isEmpty() && count != "-1")
            images.calib_root = w.calib_name->text();
    }
    return images;
}

// boxes is a mask of BoxSet values. The config bit only acts together with the recalibration or
// binning bit, filling that box from the groups before its image is set. For example,
// recalibration_box | config (2 | 8 = 10) calls recal_set_config, then set_image.
void GuidedPanels::show_images(const GuidedPanel& panel, int boxes) {
    const PanelImages images = panel_images(panel);
    if (boxes & geometry_box) geom_box_->set_image(panel.name, images);
    if (boxes & recalibration_box) {
        if (boxes & config) recal_set_config(panel);
        recal_box_->set_image(panel.name, images);
    }
    if (boxes & binning_box) {
        if (boxes & config) bin_box_->set_config();
        bin_box_->set_image(panel.name, images);
    }
}

// Indexed by panel.page, which must be 0 to 3: LR calibration 1, LR processing 7, HR calibration
// 3, HR processing 7.
int GuidedPanels::panel_image_boxes(const GuidedPanel& panel) {
    const int boxes[] = {geometry_box, geometry_box | recalibration_box | binning_box,
                         geometry_box | recalibration_box, geometry_box | recalibration_box | binning_box};
    return boxes[panel.page];
}

void GuidedPanels::recal_set_config(const GuidedPanel& panel) { recal_box_->set_config(panel.name); }

// The first flag is false for an extended source and the last is false on HR panels; the middle
// one is always true.
void GuidedPanels::set_geometry_state(const GuidedPanel& panel, bool extended) {
    geom_box_->set_config({!extended, true, !panel.high_resolution()});
}
