// The form loader of the editor: Designer forms are read at run time, and their promoted widgets
// (PlainPasteTextEdit, MyListWidget, HoverButton, ImageView, PlotWidget) are made here with the
// parent and object name the form gives. Every other class is made the usual way. The main
// window and every parameter box load their forms through load_form.
#pragma once

#include <QUiLoader>
#include <stdexcept>

class MyLoader : public QUiLoader {
    Q_OBJECT
public:
    explicit MyLoader(QObject* parent = nullptr);

    QWidget* createWidget(const QString& class_name, QWidget* parent = nullptr,
                          const QString& name = QString()) override;
};

// A form that could not be loaded; what() is "Cannot open " + the path + ": " + the reason.
class FormLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The top widget of the Designer form at path, made with the given parent. Throws FormLoadError.
QWidget* load_form(const QString& path, QWidget* parent = nullptr);
