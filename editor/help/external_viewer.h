// The external spectrum viewer Parvex.exe, started with the output profiles of the last run.
//
// The viewer is started as a program with its argument list, one argument per profile, never as
// a line handed to a shell: a profile name holding quotes, semicolons or spaces reaches the viewer
// as it is and cannot run anything. The line shown to the user is the classic command line.
#pragma once

#include <QString>
#include <QStringList>

struct ViewerLaunch {
    QString program;        // directory, separator, Parvex.exe
    QStringList arguments;  // the profiles, one each
    QString command_line;   // program, two spaces, the profiles quoted and joined by commas
};

ViewerLaunch parvex_launch(const QString& directory, const QStringList& profiles);
