/*
 * Builds the launch of Parvex.exe from its directory: the program path, the profiles as separate
 * arguments, and a display line.
 */
#include "editor/help/external_viewer.h"

#include <QDir>

ViewerLaunch parvex_launch(const QString& directory, const QStringList& profiles) {
    ViewerLaunch launch;
    launch.program = directory + QDir::separator() + "Parvex.exe";
    launch.arguments = profiles;
    QStringList quoted;
    for (const QString& profile : profiles) quoted << "\"" + profile + "\"";
    // With no profiles the line is the program and one space; otherwise two spaces come before the
    // profiles.
    launch.command_line =
        profiles.isEmpty() ? launch.program + " " : launch.program + "  " + quoted.join(",");
    return launch;
}
