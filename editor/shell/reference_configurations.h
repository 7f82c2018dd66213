// The reference configurations compiled into the program (":/config/conf_{HR,LR}_{calib,
// processing}_ref.yaml") and their installation into the configuration directory, byte for byte.
#pragma once

#include <QString>
#include <stdexcept>

class QWidget;

class CopyResourceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Copies one embedded resource to dest_path, creating the destination's missing directories, and
// replaces the file through a temporary so that it is never half-written. Throws
// CopyResourceError with "Impossible d'ouvrir {resource_path}" when the resource cannot be
// opened, or with the destination and the reason when it cannot be written.
void copy_resource(const QString& resource_path, const QString& dest_path);

// Asks whether to replace the two configurations of mode ("HR" or "LR"); on Yes copies them into
// configuration_directory (created when missing) and says so in a box. A copy that fails stops
// the installation with its message in a box (a file copied before it stays). True when both
// files were installed.
bool install_configuration(QWidget* parent, const QString& configuration_directory, const QString& mode);
