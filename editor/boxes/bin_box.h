// The binning box of the guided processing panels: the first image of the panel's science
// series with the binning band and the two sky bands drawn on it; the fields follow the bands
// as the observer drags them.
#pragma once

#include "editor/boxes/image_box.h"
#include "engine/config_value.h"

struct BinZones;

class BIN_box : public ImageBox {
    Q_OBJECT
public:
    // binning: the panels' binning group (sky, bin_size, posy), written by store_config.
    BIN_box(QWidget* owner, korvane::ConfigValue& binning);

    void set_config();
    // The first images of the panel (panel_name one of "LRcalib", "LRproc", "HRcalib", "HRproc").
    void set_image(const QString& panel_name, const PanelImages& images);
    void store_config() override;

    void img_next();
    void img_prev();
    void show_reticule();
    void erase_bin_zone();

private:
    void step(int direction);
    void update_region_change(const BinZones& zones);

    korvane::ConfigValue& binning_;
};
