// Screenshots of the editor for the eye: a widget, or a whole window (pass widget->window()),
// saved as a PNG under the build's test-artifacts directory. Returns the file written.
#pragma once

#include <QString>

class QWidget;

namespace korvane_test {

QString save_screenshot(QWidget* widget, const QString& name);

}  // namespace korvane_test
