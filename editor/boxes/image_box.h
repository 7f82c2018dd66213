// What the image boxes of the guided panels share (geometry, recalibration and binning): a box
// with its own image view and levels, the first image of a panel's series, stepping through
// the series, and the position readout.
#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "editor/boxes/box_base.h"
#include "editor/common/form_widget.h"
#include "toolkit/image.h"

class ImageView;
class QCPAbstractItem;
class QLineEdit;

// The images of a guided panel, as the panel hands them to its boxes: the panel's directory and
// the base names of its science series and, when the panel uses an external calibration lamp,
// of its lamp series. A box shows the first image of a series, the base name followed by
// "1.fits".
struct PanelImages {
    QString directory;
    QString image_root;
    std::optional<QString> calib_root;
};

class ImageBox : public BoxBase {
    Q_OBJECT
public:
    // form_file in the resource directory; view_name the object name of its image view.
    ImageBox(const QString& form_file, const QString& view_name, const QString& title, QWidget* owner);

    // The panel that last set the image: "LRcalib", "LRproc", "HRcalib" or "HRproc".
    QString panel;
    QString file_img;
    QString file_calib;
    // Which file is shown: "image" or "calib".
    QString curr_img = "image";
    // The array shown, or null.
    std::shared_ptr<const korvane_util::Image> myimg_data;
    QList<QCPAbstractItem*> image_overlays;

    ImageView* view() const { return view_; }

signals:
    // The view shows file_name (its reading ended).
    void image_displayed(const QString& file_name);

protected:
    // The first image of the panel's science series and, when the panel uses an external
    // calibration lamp, of its lamp series.
    struct PanelFiles {
        QString image;
        std::optional<QString> calib;
    };
    static PanelFiles first_images(const PanelImages& images);

    // Shows the file when it exists (read on a worker thread), else clears the view and returns
    // false.
    bool display_file(const QString& file_name);
    // The file step images away in the same numbered series (the stem's final digits), when it
    // exists; otherwise an information or warning box has said why.
    std::optional<QString> step_file(const QString& file_name, int step);
    // Overlays removed from the view and the list emptied.
    void remove_overlays();
    // xy_text follows the mouse: "x : {x+1} , y : {y+1} , I : {value}", emptied outside the pixels.
    void show_position(const QPointF& position);
    // "click x : {x} , y : {y} , I : {value}" for a click on a pixel; false outside the pixels.
    bool show_click(const QPointF& position);

    template <class T>
    T* field(const QString& name) const {
        return form_widget<T>(ui, name);
    }

private:
    ImageView* view_;
    int display_request_ = 0;
};

// An image box that shows either the science image or the calibration-lamp image of a panel
// (img_name_btn and calib_name_btn), and steps through the series of the one shown.
class LampImageBox : public ImageBox {
    Q_OBJECT
public:
    LampImageBox(const QString& form_file, const QString& view_name, const QString& title, QWidget* owner);

    // Display of the science image; the recalibration box shows none for "LRcalib".
    virtual void show_science_image();
    // Only for the panels "HRcalib" and "HRproc".
    void show_calib_image();
    void img_next();
    void img_prev();

protected:
    // calib_name_btn hidden, then shown with the lamp image when the panel has one; the panel
    // and its science image remembered; the science image displayed.
    void set_panel_images(const QString& panel_name, const PanelImages& images);

private:
    void step(int direction);
};
