/*
 * Shared image-box behaviour: the constructor finds the form's image view and wires mouse movement
 * to the position readout and the auto-levels button to that view. display_file starts a read off
 * the calling thread and tags it with a request number, so only the most recent request can reach
 * the view. step_file works out the neighbouring file of a numbered series. LampImageBox keeps a
 * science file and a lamp file and routes the next and previous buttons to whichever one curr_img
 * names. set_panel_images fills panel, file_img and file_calib, which the show and step methods
 * then read.
 */
#include "editor/boxes/image_box.h"

#include <qcustomplot.h>

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

#include "editor/common/paths.h"
#include "editor/viewers/image_file.h"
#include "editor/viewers/image_view.h"

ImageBox::ImageBox(const QString& form_file, const QString& view_name, const QString& title, QWidget* owner)
    : BoxBase(resource_path(form_file), owner) {
    setWindowTitle(title);
    view_ = field<ImageView>(view_name);
    connect(view_, &ImageView::mouse_moved, this, &ImageBox::show_position);
    connect(field<QPushButton>("levels_auto_btn"), &QPushButton::clicked, this,
            [this] { set_auto_levels(*view_); });
}

ImageBox::PanelFiles ImageBox::first_images(const PanelImages& images) {
    const QDir directory(images.directory);
    PanelFiles files;
    files.image = directory.filePath(images.image_root + "1.fits");
    if (images.calib_root) files.calib = directory.filePath(*images.calib_root + "1.fits");
    return files;
}

bool ImageBox::display_file(const QString& file_name) {
    // Each call takes a new request number. A read that finishes after a later call sees a
    // different display_request_ and is dropped, so a slow read of an earlier file cannot replace
    // a newer image.
    const int request = ++display_request_;
    if (!QFileInfo::exists(file_name)) {
        // A missing file has already raised the counter, so any pending read is discarded too; the
        // held array and the view are both emptied.
        myimg_data.reset();
        view_->clear();
        return false;
    }
    read_fits_image_later(
        this, file_name,
        [this, request, file_name](FitsImage image) {
            if (request != display_request_) return;
            myimg_data = image.data;
            view_->show_image(myimg_data, std::move(image.statistics));
            emit image_displayed(file_name);
        },
        [this, request](const QString& error) {
            // Errors from a superseded read are not shown either, so only the latest request can
            // raise a message box.
            if (request == display_request_) QMessageBox::critical(this, tr("Erreur"), error);
        });
    return true;
}

std::optional<QString> ImageBox::step_file(const QString& file_name, int step) {
    const QFileInfo info(file_name);
    // The lazy prefix leaves all final digits to the second group: for the stem "lamp012" the
    // prefix is "lamp" and the digits are "012".
    static const QRegularExpression numbered("^(.*?)(\\d+)$");
    const QRegularExpressionMatch match = numbered.match(info.completeBaseName());
    if (!match.hasMatch()) {
        QMessageBox::warning(this, tr("Erreur"),
                             tr("Le nom de fichier ne correspond pas au format attendu."));
        return std::nullopt;
    }
    // The number is rebuilt without its leading zeros, so "lamp012" stepped by 1 gives
    // "lamp13.fits", not "lamp013.fits".
    const int index = match.captured(2).toInt() + step;
    const QString missing =
        step > 0 ? tr("Aucune image suivante trouvée.") : tr("Aucune image précédente trouvée.");
    // The candidate always gets the ".fits" extension, whatever extension the current file had.
    const QString candidate = info.dir().filePath(match.captured(1) + QString::number(index) + ".fits");
    // Series start at 1, as first_images assumes, so an index of 0 or below counts as missing:
    // stepping "lamp1" by -1 gives 0 and the information box.
    if (index < 1 || !QFileInfo::exists(candidate)) {
        QMessageBox::information(this, tr("Info"), missing);
        return std::nullopt;
    }
    return candidate;
}

void ImageBox::remove_overlays() {
    // Each item is taken off the view before the list forgets it; clearing the list keeps a later
    // call from removing the same pointers again.
    for (QCPAbstractItem* item : image_overlays) view_->remove_item(item);
    image_overlays.clear();
}

void ImageBox::show_position(const QPointF& position) {
    // pixel_at gives no value when the position lies outside the image pixels, and the readout is
    // then emptied.
    const std::optional<QPoint> pixel = view_->pixel_at(position);
    auto* readout = field<QLineEdit>("xy_text");
    if (pixel) {
        readout->setText(position_text(*pixel, view_->value_at(*pixel)));
    } else {
        readout->clear();
    }
}

// The false return lets callers stop when a click misses the image, before they use the pixel.
bool ImageBox::show_click(const QPointF& position) {
    const std::optional<QPoint> pixel = view_->pixel_at(position);
    if (!pixel) return false;
    field<QLineEdit>("xy_text")->setText(click_text(*pixel, view_->value_at(*pixel)));
    return true;
}

LampImageBox::LampImageBox(const QString& form_file, const QString& view_name, const QString& title,
                           QWidget* owner)
    : ImageBox(form_file, view_name, title, owner) {
    connect(field<QPushButton>("img_name_btn"), &QPushButton::clicked, this,
            [this] { show_science_image(); });
    connect(field<QPushButton>("calib_name_btn"), &QPushButton::clicked, this,
            &LampImageBox::show_calib_image);
    connect(field<QPushButton>("img_next_btn"), &QPushButton::clicked, this, &LampImageBox::img_next);
    connect(field<QPushButton>("img_prev_btn"), &QPushButton::clicked, this, &LampImageBox::img_prev);
}

void LampImageBox::set_panel_images(const QString& panel_name, const PanelImages& images) {
    // The lamp button is hidden first so that a panel without a lamp series does not keep the
    // previous panel's button; file_calib keeps its old value in that case.
    auto* calib_button = field<QPushButton>("calib_name_btn");
    calib_button->hide();
    const PanelFiles files = first_images(images);
    if (files.calib) {
        file_calib = *files.calib;
        calib_button->setText(QFileInfo(file_calib).fileName());
        calib_button->show();
    }
    panel = panel_name;
    file_img = files.image;
    field<QPushButton>("img_name_btn")->setText(QFileInfo(file_img).fileName());
    // show_science_image is virtual, so the subclass decides what a panel change displays;
    // RECAL_box shows nothing for LRcalib.
    show_science_image();
}

void LampImageBox::show_science_image() {
    // curr_img is set before the display, so next and previous follow the science series even when
    // the file is missing.
    curr_img = "image";
    // An empty button text is how a missing science file is shown.
    if (!display_file(file_img)) field<QPushButton>("img_name_btn")->setText("");
}

void LampImageBox::show_calib_image() {
    curr_img = "calib";
    // For other panels only curr_img changes and nothing is displayed.
    if (panel != "HRcalib" && panel != "HRproc") return;
    if (!display_file(file_calib)) field<QPushButton>("calib_name_btn")->setText("");
}

void LampImageBox::step(int direction) {
    // A reference, so the stepped name replaces whichever of the two stored files is current, and
    // the matching button's text follows.
    QString& file = curr_img == "calib" ? file_calib : file_img;
    if (const std::optional<QString> stepped = step_file(file, direction)) {
        file = *stepped;
        field<QPushButton>(curr_img == "calib" ? "calib_name_btn" : "img_name_btn")
            ->setText(QFileInfo(file).fileName());
        // The result is not checked, because step_file has already confirmed that the file exists.
        display_file(file);
    }
}

void LampImageBox::img_next() { step(1); }

void LampImageBox::img_prev() { step(-1); }
