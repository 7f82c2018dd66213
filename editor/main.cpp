// Program entry of the editor: language from the settings store, "fusion" style, the English
// catalogue when the language is "En", then the main window and the event loop.
#include <QApplication>
#include <QSettings>
#include <QStyleFactory>
#include <QTranslator>
#include <iostream>

#include "editor/boxes/form_loader.h"
#include "editor/common/paths.h"
#include "editor/shell/main_wnd_UI.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const QSettings settings("Tesmaro", "korvane");
    const QString language =
        settings.status() == QSettings::NoError ? settings.value("App/lang", "Fr").toString() : "Fr";
    application.setStyle(QStyleFactory::create("fusion"));
    QTranslator translator;
    if (language == "En" && translator.load(resource_path("lang_EN.qm"))) {
        application.installTranslator(&translator);
    }
    try {
        main_wnd_UI window;
        window.show();
        return application.exec();
    } catch (const FormLoadError& error) {
        std::cout << error.what() << std::endl;
        return -1;
    }
}
