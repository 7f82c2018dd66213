// Program entry of the editor: language from the settings store, "fusion" style, the English
// catalogue when the language is "En", then the main window and the event loop.
#include <QApplication>
#include <QStyleFactory>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "editor/boxes/form_loader.h"
#include "editor/common/numeric_locale.h"
#include "editor/common/paths.h"
#include "editor/runner/runner.h"
#include "editor/shell/main_wnd_UI.h"
#include "editor/shell/settings.h"
#include "editor/shell/translator.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    keep_c_numeric_locale();
    const QString language = stored_language();
    application.setStyle(QStyleFactory::create("fusion"));
    EditorTranslator translator;
    if (language == "En" && translator.load(resource_path("lang_EN.qm"))) {
        application.installTranslator(&translator);
    }
    try {
        main_wnd_UI window;
        window.show();
        const int status = application.exec();
        if (window.runner->busy()) {
            // An engine run still going is abandoned: ending the process normally would destroy
            // what its thread is using. The ini file and the settings are already written.
            std::cout.flush();
            std::fflush(stdout);
            std::_Exit(status);
        }
        return status;
    } catch (const FormLoadError& error) {
        std::cout << error.what() << std::endl;
        return -1;
    } catch (const NoConfigurationDirectory&) {
        return 0;
    }
}
