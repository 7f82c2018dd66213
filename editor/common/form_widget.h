// The one way to reach an object of a loaded Designer form: by object name and kind. A form
// without that object, or with one of another kind, is a fault of the build, not of the user's
// data, so it fails loudly with the name instead of handing back a null pointer.
#pragma once

#include <QObject>
#include <QString>
#include <stdexcept>
#include <string>

class MissingFormObject : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

template <class T>
T* form_widget(const QObject* root, const QString& object_name) {
    T* found = root->findChild<T*>(object_name);
    if (found == nullptr) {
        throw MissingFormObject("the form has no " + std::string(T::staticMetaObject.className()) +
                                " named \"" + object_name.toStdString() + "\"");
    }
    return found;
}
