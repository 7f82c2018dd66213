// The form loader of the editor: Designer forms are read at run time, and their promoted widgets
// (PlainPasteTextEdit, MyListWidget, HoverButton, ImageView, PlotWidget) are made here with the
// parent and object name the form gives. Every other class is made the usual way.
#pragma once

#include <QUiLoader>

class MyLoader : public QUiLoader {
    Q_OBJECT
public:
    explicit MyLoader(QObject* parent = nullptr);

    QWidget* createWidget(const QString& class_name, QWidget* parent = nullptr,
                          const QString& name = QString()) override;
};
