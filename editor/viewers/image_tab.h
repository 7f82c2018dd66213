// The image tab: one 2D FITS image, its header, and the geometry measurements made on it (line
// columns, a horizontal reference line, the smile radius, the binning and sky zones). The zones
// reach the configuration text through conf_value_written, which the window connects to the
// configuration editor.
#pragma once

#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QVector>
#include <array>
#include <memory>

#include "editor/common/editor_state.h"
#include "editor/viewers/image_file.h"
#include "toolkit/fits_header.h"
#include "toolkit/image.h"

class ImageView;
struct BinZones;
class QCPAbstractItem;
class QCPItemLine;
class QLabel;
class QLineEdit;
class QMainWindow;
class QStatusBar;
class QTableWidget;
class RectRegion;

class ImageTab : public QObject {
    Q_OBJECT
public:
    // Looks up the tab's widgets on form (MissingFormObject when one is missing) and wires them.
    ImageTab(QMainWindow* form, EditorState& state, QObject* parent = nullptr);

    void img_open();
    void new_img_name();
    // Reads the file on a worker thread and shows it; a file that cannot be read leaves the image
    // shown and says why in a message box. img_displayed follows a display.
    void img_display(const QString& file_name);
    void img_plus();
    void img_moins();
    void img_effacer_point();
    void recall_hor_line();
    void zoom11_clicked();
    void seuils_auto_clicked();
    void img_compute_smile();
    void _on_smile_roi_final();
    void bin_auto();
    void show_reticule();
    void display_bin_zone(const std::array<int, 4>& sky, int bin_size, int posy);
    // The labels follow the zones of dragged bands.
    void update_region_change(const BinZones& zones);
    void erase_bin_zone();
    // bin_size and sky into the configuration text (conf_value_written); posy is not written.
    void update_bin_conf();
    void saveas_img_clicked();
    void img_export();
    void on_mouse_move(const QPointF& position);
    void on_mouse_click(const QPointF& position, Qt::KeyboardModifiers modifiers, QCPItemLine* line);

    std::shared_ptr<const korvane_util::Image> curr_img;
    korvane_util::FitsHeader curr_img_header;
    double img_seuil_bas = 0.0;
    double img_seuil_haut = 1.0;
    QVector<double> imgpx, imgpy;
    QList<QCPAbstractItem*> image_overlays;
    int last_hor_line = 0;  // 0: no horizontal line drawn yet
    RectRegion* smile_roi = nullptr;

signals:
    // The tab shows file_name.
    void img_displayed(const QString& file_name);
    // A key line for the configuration text: key followed by value replaces the line holding key.
    void conf_value_written(const QString& key, const QString& value);

private:
    void remove_overlays();

    QMainWindow* form_;
    EditorState& state_;
    ImageView* view_;
    QLineEdit* file_text_;
    QLineEdit* points_text_;
    QLineEdit* smile_text_;
    QLabel* bin_list_label_;
    QLabel* bin_size_label_;
    QLabel* bin_posy_label_;
    QTableWidget* header_table_;
    QStatusBar* status_bar_;
    ImageLoader loader_;
    int display_request_ = 0;
};
