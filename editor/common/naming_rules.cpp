/*
 * Maps the naming-rule box's separator choice text to the separator itself.
 */
#include "editor/common/naming_rules.h"

QString separator_value(const QString& choice) {
    return choice == "Aucun" || choice == "None" ? QString() : choice;
}
