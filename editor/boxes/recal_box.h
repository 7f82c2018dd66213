// The recalibration box of the guided panels: the first image of the panel's series and the
// table of recalibration lines (line_pos, wavelength). A Control-click takes a line's column,
// the wavelength comes from a list of reference lines, and the pair joins the table.
#pragma once

#include "editor/boxes/image_box.h"
#include "engine/config_value.h"

class QCPItemLine;

class RECAL_box : public LampImageBox {
    Q_OBJECT
public:
    // calibration: the panels' spectral calibration group, written by store_config.
    RECAL_box(QWidget* owner, korvane::ConfigValue& calibration);

    void set_config(const QString& panel_name);
    // The first images of the panel (panel_name one of "LRcalib", "LRproc", "HRcalib", "HRproc").
    void set_image(const QString& panel_name, const PanelImages& images);
    void store_config() override;

    void show_science_image() override;
    void line_chosen(int index);
    void add_row();
    void remove_row();

private:
    void on_click(const QPointF& position, Qt::KeyboardModifiers modifiers, QCPItemLine* line);

    korvane::ConfigValue& calibration_;
};
