// The English catalogue holds each French text of the editor once, in the context "korvane",
// whichever class or form shows it, so that a text keeps its translation when its code moves to
// another room. A text found under its own context is taken first.
#pragma once

#include <QTranslator>

class EditorTranslator : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* source_text, const char* disambiguation = nullptr,
                      int n = -1) const override;
};
