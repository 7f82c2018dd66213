/*
 * Shows a passing status-bar message for the shared display time.
 */
#include "editor/common/status_messages.h"

#include <QMainWindow>
#include <QStatusBar>

void show_status(QMainWindow* form, const QString& text) {
    form->statusBar()->showMessage(text, status_time_ms);
}
