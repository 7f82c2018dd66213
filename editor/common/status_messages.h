// Status-bar texts that more than one room shows, and how long a passing message stays.
#pragma once

#include <QString>

inline constexpr int status_time_ms = 2000;

// A text search that found nothing (shown untranslated).
inline const QString no_matches_text = QStringLiteral("No matches Found");

class QMainWindow;

// Shows text in the status bar of form for status_time_ms.
void show_status(QMainWindow* form, const QString& text);
