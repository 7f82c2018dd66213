// The geometry box of the guided panels: the first image of the panel's series, and the
// geometry values of the configuration (xlimit, posy_exclude, tilt, slant, smile_radius) with
// their limits picked on the image and a smile measurement.
#pragma once

#include <array>

#include "editor/boxes/image_box.h"
#include "engine/config_value.h"

class QCPItemLine;
class RectRegion;

class GEOM_box : public LampImageBox {
    Q_OBJECT
public:
    // geometry: the panels' geometry group, written by store_config.
    GEOM_box(QWidget* owner, korvane::ConfigValue& geometry);

    // hidden: [hide tilt and slant, (no effect), hide smile].
    void set_config(const std::array<bool, 3>& hidden = {true, true, true});
    // The first images of the panel (panel_name one of "LRcalib", "LRproc", "HRcalib", "HRproc").
    void set_image(const QString& panel_name, const PanelImages& images);
    void store_config() override;

    void toggle_visu_lines();
    void smile_clicked();

    RectRegion* smile_roi = nullptr;

private:
    void on_click(const QPointF& position, Qt::KeyboardModifiers modifiers, QCPItemLine* line);
    void on_smile_roi_final();
    void remove_smile_roi();
    void add_limit(const QString& field_name, double at, bool vertical, const QColor& first,
                   const QColor& second);

    korvane::ConfigValue& geometry_;
};
