// The page that shows the session's steps in order: one line per step saying what it checked,
// its failures, and its screenshots.
#pragma once

#include <QString>

namespace journey {

struct Summary {
    int passed = 0;
    int failed = 0;
};

// Writes output_directory/index.html from the steps recorded in output_directory/steps.tsv.
Summary write_index(const QString& output_directory);

}  // namespace journey
