// The console lines an editor test makes, from any thread: while one lives, standard output goes
// through the editor's console capture into lines() instead of the terminal.
//
//   korvane_test::ConsoleLines console;
//   launcher.start(path);
//   QTRY_VERIFY(console.lines().contains("End."));
#pragma once

#include <QRegularExpression>
#include <QStringList>

#include "editor/shell/stdout_redirector.h"

namespace korvane_test {

class ConsoleLines {
public:
    ConsoleLines() {
        QObject::connect(&redirector_, &StdoutRedirector::new_text, &redirector_,
                         [this](const QString& text) { lines_ << text; });
        redirector_.install();
    }
    ~ConsoleLines() { redirector_.remove(); }
    ConsoleLines(const ConsoleLines&) = delete;
    ConsoleLines& operator=(const ConsoleLines&) = delete;

    const QStringList& lines() const { return lines_; }
    // Lines that begin with prefix.
    QStringList starting_with(const QString& prefix) const {
        return lines_.filter(QRegularExpression("^" + QRegularExpression::escape(prefix)));
    }

private:
    StdoutRedirector redirector_;
    QStringList lines_;
};

}  // namespace korvane_test
