/*
 * Maps six FITS header fields between the infos group and the form's line edits through one table,
 * kFields. For each field the table gives the key, the widget's object name, the text shown when
 * the key is absent, and how the text is read back. The constructor resolves the widgets in table
 * order into fields_, and set_config and store_config walk the same indices, so the table order is
 * also the storing order.
 */
#include "editor/boxes/obsinfos_box.h"

#include <QLineEdit>

#include "editor/boxes/box_values.h"
#include "editor/common/form_widget.h"
#include "editor/common/paths.h"
#include "editor/common/value_text.h"

using korvane::ConfigValue;

namespace {
enum class Reading { text, real, whole };

struct InfoField {
    const char* key;
    const char* widget;
    const char* shown_default;
    Reading reading;
};

// In storing order.
constexpr std::array<InfoField, 6> kFields = {{{"observer", "observer_text", "", Reading::text},
                                               {"site", "site_text", "", Reading::text},
                                               {"inst", "instru_text", "", Reading::text},
                                               {"latitude", "lat_text", "48.8", Reading::real},
                                               {"longitude", "long_text", "2.5", Reading::real},
                                               {"altitude", "alt_text", "0", Reading::whole}}};

// Text fields are always stored as typed. A real or whole field whose text does not parse gives
// nullopt, which store_config treats as a stop.
std::optional<ConfigValue> read_field(const QString& text, Reading reading) {
    switch (reading) {
        case Reading::text:
            return ConfigValue::text(text.toStdString());
        case Reading::real:
            if (const std::optional<double> value = real_number(text)) return ConfigValue::real(*value);
            break;
        case Reading::whole:
            if (const std::optional<int> value = whole_number(text)) return ConfigValue::integer(*value);
            break;
    }
    return std::nullopt;
}
}  // namespace

OBSINFOS_box::OBSINFOS_box(QWidget* owner, ConfigValue& infos)
    : BoxBase(resource_path("obs_infos.ui"), owner), infos_(infos) {
    setWindowTitle(tr("Informations Entête FITS"));
    // fields_ has as many slots as kFields has rows, so index i always pairs a widget with its
    // table row.
    for (std::size_t i = 0; i < kFields.size(); ++i)
        fields_[i] = form_widget<QLineEdit>(ui, kFields[i].widget);
}

void OBSINFOS_box::set_config() {
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        const ConfigValue* value = infos_.find(kFields[i].key);
        fields_[i]->setText(value ? scalar_text(value) : QString(kFields[i].shown_default));
    }
}

void OBSINFOS_box::store_config() {
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        const std::optional<ConfigValue> value = read_field(fields_[i]->text(), kFields[i].reading);
        // Stopping rather than skipping keeps the earlier keys written and leaves the later ones
        // untouched: a bad latitude leaves the three texts stored, with longitude and altitude as
        // they were.
        if (!value) return;
        infos_.set(kFields[i].key, *value);
    }
}
