/*
 * Counts the directory entries that belong to an image name, treating a name ending in the image
 * postfix as a series prefix and any other name as a whole file name.
 */
#include "editor/common/image_series.h"

#include <QDir>

int get_nb_image2(const QString& name, const QString& directory, const QString& image_postfix) {
    const bool series = name.endsWith(image_postfix);
    int count = 0;
    for (const QString& entry :
         QDir(directory).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const bool match = series ? entry.startsWith(name, Qt::CaseInsensitive)
                                  : entry.section('.', 0, 0).compare(name, Qt::CaseInsensitive) == 0;
        if (match) ++count;
    }
    return count == 0 ? -1 : count;
}
