// The recalibration box of the guided panels: the first image of the panel's series and the
// table of recalibration lines (line_pos, wavelength). A Control-click takes a line's column,
// the wavelength comes from a list of reference lines, and the pair joins the table.
#pragma once

#include <yaml-cpp/yaml.h>

#include "editor/boxes/image_box.h"

class QCPItemLine;

class RECAL_box : public LampImageBox {
    Q_OBJECT
public:
    // calibration: the panels' spectral calibration group, written by store_config.
    RECAL_box(main_wnd_UI* mainwindow, YAML::Node calibration);

    void set_config(const QString& panel_name);
    void set_image(const QString& panel_name);
    void store_config();

    void show_science_image() override;
    void line_chosen(int index);
    void add_row();
    void remove_row();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void on_click(const QPointF& position, Qt::KeyboardModifiers modifiers, QCPItemLine* line);

    YAML::Node calibration_;
};
