// The per-user settings store (organisation "Tesmaro", application "korvane"): window geometry
// and layout, language, local reference directory, plot subtitle, interface choice, guided page
// and HR/LR choice. Read once at construction, written at each exit.
#pragma once

#include <QString>

class QMainWindow;
struct EditorState;

inline constexpr const char* settings_organisation = "Tesmaro";
inline constexpr const char* settings_application = "korvane";

// The guided panel shown first in each mode (pages of interface_stacked), fixed at start.
struct GuidedPreferences {
    int lr_panel = 0;
    int hr_panel = 2;
};

// Restores the window and sets langue, local_data_dir, interface_std and HR_mode; selects the
// interface action, the guided page and the HR/LR radio (no handler runs: the radio group is
// connected later); a floating console dock that meets no screen is brought back 50 pixels inside
// the primary screen. Returns the preferred guided panels.
GuidedPreferences read_settings(QMainWindow* form, EditorState& state);

// main_dock is docked back on the right, then every key is written from the window and state.
void write_settings(QMainWindow* form, const EditorState& state);

// The stored language, "Fr" when the store cannot be read or has none (program entry).
QString stored_language();
