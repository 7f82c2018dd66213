// The observation-info box of the guided panels: the observer, site and instrument that the
// engine writes into the FITS headers, with the site's latitude, longitude and altitude.
#pragma once

#include <array>

#include "editor/boxes/box_base.h"
#include "engine/config_value.h"

class QLineEdit;

class OBSINFOS_box : public BoxBase {
    Q_OBJECT
public:
    // infos: the panels' infos_obs_dict group.
    OBSINFOS_box(QWidget* owner, korvane::ConfigValue& infos);

    // A key the group lacks shows its default (latitude 48.8, longitude 2.5, altitude 0, the
    // texts empty); the group is not changed.
    void set_config();
    // The texts, then latitude and longitude as reals and altitude as a whole number, in that
    // order; a field that cannot be read ends the storing there.
    void store_config() override;

private:
    korvane::ConfigValue& infos_;
    std::array<QLineEdit*, 6> fields_;
};
