// The external viewer's two buttons on the help page.
#include <QFileDialog>
#include <QLabel>
#include <QProcess>

#include "editor/common/print_text.h"
#include "editor/help/external_viewer.h"
#include "editor/shell/main_wnd_UI.h"

void main_wnd_UI::parvex_dir_clicked() {
    const QString chosen = QFileDialog::getExistingDirectory(ui, "Select Directory", state.obs_file_dir);
    if (chosen.isEmpty()) return;
    state.parvex_dir = chosen;
    widget<QLabel>("parvex_dir_label")->setText(chosen);
}

void main_wnd_UI::parvex_run_clicked() {
    const QString directory = widget<QLabel>("parvex_dir_label")->text();
    const ViewerLaunch launch = parvex_launch(directory, state.racine_list);
    print_text(launch.command_line);
    if (!QProcess::startDetached(launch.program, launch.arguments)) {
        print_text(tr("Parvex_dir: .. dans fichier korvane_ini.yaml non trouvé ") + directory);
    }
}
