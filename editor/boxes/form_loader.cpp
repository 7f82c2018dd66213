/*
 * Runs Designer forms through a QUiLoader subclass. The subclass builds the editor's own widget
 * classes from a table of class names and factories and leaves every other class to Qt. load_form
 * opens the file, loads it, and turns either failure into a FormLoadError.
 */
#include "editor/boxes/form_loader.h"

#include <QFile>
#include <functional>
#include <map>

#include "editor/boxes/hover_button.h"
#include "editor/boxes/widgets.h"
#include "editor/viewers/image_view.h"
#include "editor/viewers/plot_widget.h"

namespace {
template <class W>
QWidget* make(QWidget* parent) {
    return new W(parent);
}

// The table is a function-local static, built once on first use and shared by every loader.
const std::map<QString, std::function<QWidget*(QWidget*)>>& custom_classes() {
    static const std::map<QString, std::function<QWidget*(QWidget*)>> classes = {
        {"PlainPasteTextEdit", make<PlainPasteTextEdit>},
        {"MyListWidget", make<MyListWidget>},
        {"HoverButton", make<HoverButton>},
        {"ImageView", make<ImageView>},
        {"PlotWidget", make<PlotWidget>},
    };
    return classes;
}
}  // namespace

MyLoader::MyLoader(QObject* parent) : QUiLoader(parent) {}

QWidget* MyLoader::createWidget(const QString& class_name, QWidget* parent, const QString& name) {
    const auto custom = custom_classes().find(class_name);
    // Class names outside the table fall back to Qt's own loader.
    if (custom == custom_classes().end()) return QUiLoader::createWidget(class_name, parent, name);
    QWidget* widget = custom->second(parent);
    // The factories only take the parent, so the object name is set here; the boxes find widgets
    // by this name.
    widget->setObjectName(name);
    return widget;
}

QWidget* load_form(const QString& path, QWidget* parent) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Open errors and parse errors both throw, so a caller never receives a null form.
        throw FormLoadError(("Cannot open " + path + ": " + file.errorString()).toStdString());
    }
    MyLoader loader;
    QWidget* form = loader.load(&file, parent);
    if (form == nullptr) {
        throw FormLoadError(("Cannot open " + path + ": " + loader.errorString()).toStdString());
    }
    return form;
}
