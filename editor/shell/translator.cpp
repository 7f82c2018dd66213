/*
 * Looks each text up under the caller's context first, then under the shared context; an empty
 * result means neither holds it.
 */
#include "editor/shell/translator.h"

QString EditorTranslator::translate(const char* context, const char* source_text, const char* disambiguation,
                                    int n) const {
    const QString own = QTranslator::translate(context, source_text, disambiguation, n);
    if (!own.isEmpty()) return own;
    return QTranslator::translate("korvane", source_text, disambiguation, n);
}
