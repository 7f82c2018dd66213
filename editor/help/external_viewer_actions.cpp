// The external viewer's two buttons on the help page.
#include <QFileDialog>
#include <QLabel>
#include <QMainWindow>
#include <QProcess>

#include "editor/common/editor_state.h"
#include "editor/common/print_text.h"
#include "editor/help/external_viewer.h"
#include "editor/help/help_page.h"

void HelpPage::parvex_dir_clicked() {
    // The dialog starts in the observation directory, and a cancel keeps the previous viewer
    // directory.
    const QString chosen = QFileDialog::getExistingDirectory(form_, "Select Directory", state_.obs_file_dir);
    if (chosen.isEmpty()) return;
    state_.parvex_dir = chosen;
    parvex_dir_label_->setText(chosen);
}

void HelpPage::parvex_run_clicked() {
    // The label's text, not state_.parvex_dir, names the directory, and the line is printed before
    // the start is tried.
    const QString directory = parvex_dir_label_->text();
    const ViewerLaunch launch = parvex_launch(directory, state_.racine_list);
    print_text(launch.command_line);
    // When the process cannot be started, the message names the directory that was tried.
    if (!QProcess::startDetached(launch.program, launch.arguments)) {
        print_text(tr("Parvex_dir: .. dans fichier korvane_ini.yaml non trouvé ") + directory);
    }
}
