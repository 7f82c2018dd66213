/*
 * Copies reference configurations embedded as Qt resources into the configuration directory once
 * the user confirms. install_configuration builds the resource and destination names for the
 * calibration file, then the processing file, of one mode, and calls copy_resource on each.
 * copy_resource reads the whole resource, makes the destination directory and writes through
 * write_file_atomically, raising CopyResourceError on any failure. install_configuration catches
 * that error, prints it and shows it.
 */
#include "editor/shell/reference_configurations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

#include "editor/common/print_text.h"
#include "editor/common/user_files.h"

void copy_resource(const QString& resource_path, const QString& dest_path) {
    QFile resource(resource_path);
    if (!resource.open(QIODevice::ReadOnly)) {
        throw CopyResourceError(("Impossible d'ouvrir " + resource_path).toStdString());
    }
    const QByteArray content = resource.readAll();
    QString reason;
    // mkpath also succeeds when the directory already exists. An empty reason from
    // write_file_atomically means the write succeeded.
    if (!QDir().mkpath(QFileInfo(dest_path).absolutePath())) {
        reason = QObject::tr("répertoire impossible à créer");
    } else {
        reason = write_file_atomically(dest_path, content);
    }
    if (!reason.isEmpty()) {
        throw CopyResourceError(
            (QObject::tr("Erreur en sauvant le fichier : ") + dest_path + " (" + reason + ")").toStdString());
    }
}

bool install_configuration(QWidget* parent, const QString& configuration_directory, const QString& mode) {
    const QString question = "Installer la configuration " + mode +
                             " va remplacer les fichiers existants.\n\n"
                             "Cette action écrasera la configuration actuelle.\n\n"
                             "Continuer ?";
    // No, or closing the box, returns false with nothing copied.
    if (QMessageBox::warning(parent, "Remplacement de configuration", question,
                             QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
        return false;
    }
    const QDir directory(configuration_directory);
    try {
        // For mode "HR" this copies ":/config/conf_HR_calib_ref.yaml" to "conf_HR_calib.yaml",
        // then the processing pair. If the second copy fails, the first file stays replaced.
        for (const QString& kind : {QString("calib"), QString("processing")}) {
            copy_resource(":/config/conf_" + mode + "_" + kind + "_ref.yaml",
                          directory.filePath("conf_" + mode + "_" + kind + ".yaml"));
        }
    } catch (const CopyResourceError& error) {
        const QString message = QString::fromStdString(error.what());
        print_text(message);
        QMessageBox::warning(parent, "Configuration", message);
        return false;
    }
    QMessageBox::information(parent, "Configuration", "Configuration " + mode + " installée.");
    return true;
}
