// The binning box of the guided processing panels: the first image of the panel's science
// series with the binning band and the two sky bands drawn on it; the fields follow the bands
// as the observer drags them.
#pragma once

#include "editor/boxes/image_box.h"
#include "engine/config_value.h"

class BIN_box : public ImageBox {
    Q_OBJECT
public:
    // binning: the panels' binning group (sky, bin_size, posy), written by store_config.
    BIN_box(main_wnd_UI* mainwindow, korvane::ConfigValue& binning);

    void set_config();
    void set_image(const QString& panel_name);
    void store_config();

    void img_next();
    void img_prev();
    void show_reticule();
    void erase_bin_zone();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void step(int direction);
    void update_region_change();

    korvane::ConfigValue& binning_;
};
