// What a user does with the real window, and the record of each step of the session.
//
// The session drives the window with Qt Test's mouse and keyboard events on its widgets: menus
// opened on the menu bar and their actions clicked, tabs chosen on the tab bar, file names typed
// into the file chooser, message boxes answered with their buttons. Each step ends with a
// screenshot of the X screen and one line of the session's record (steps.tsv in the output
// directory): what it checked, and what failed.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QAction;
class QComboBox;
class QListWidget;
class QListWidgetItem;
class QTabWidget;
class QWidget;
class main_wnd_UI;

namespace journey {

// One step: its checks and failures, the console lines it may meet, its screenshot.
class Step {
public:
    // from_start: the step answers for the console lines of the window's start too.
    Step(main_wnd_UI& window, const QString& output_directory, const QString& id, const QString& title,
         bool from_start = false);
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;
    // Closes the step: the console and the open dialogs checked, the screenshot taken, the
    // record written.
    ~Step();

    // Records `what`; a false condition is a failure of the step.
    bool check(bool condition, const QString& what);
    // Console lines holding this text do not fail the step.
    void expect_console(const QString& text) { expected_console_ << text; }
    // The console lines printed since the step began.
    QStringList new_console_lines() const;
    // The screen now, saved as the step's picture (the last one taken is the step's).
    void screenshot(const QString& suffix = QString());
    bool failed() const { return !failures_.isEmpty(); }

private:
    main_wnd_UI& window_;
    QString output_directory_;
    QString id_;
    QString title_;
    QStringList checks_;
    QStringList failures_;
    QStringList expected_console_;
    QStringList pictures_;
    int console_start_ = 0;
};

// The console's lines, as the user reads them.
QStringList console_lines(main_wnd_UI& window);

// Mouse and keyboard on the window.
void click(QWidget* widget);
void click_action(main_wnd_UI& window, QAction* action);
void choose_tab(QTabWidget* tabs, QWidget* page);
void click_item(QListWidget* list, QListWidgetItem* item);
void double_click_item(QListWidget* list, QListWidgetItem* item);
// Opens the combo's list and clicks its entry `index`.
void choose_entry(QComboBox* combo, int index);
// The help's parameter manual chosen in its combo; the step checks that `expected` is shown.
void open_manual(main_wnd_UI& window, Step& step, const QString& expected);
QListWidgetItem* item_named(QListWidget* list, const QString& text);
// Clicks into a line edit, selects all and types text, then Return.
void type_line(QWidget* line_edit, const QString& text);

// Answers one modal dialog.
using Answer = std::function<void(QWidget* dialog)>;
// `act` is the user's action; each modal dialog that opens while it lasts (or within the time
// limit) is handed to the next answer, in order. Returns how many were answered.
int with_dialogs(const std::function<void()>& act, const std::vector<Answer>& answers,
                 int timeout_ms = 20000);

// What a message box said.
struct BoxSeen {
    bool opened = false;
    QString title;
    QString text;
};
// Records the message box into `seen`, takes a screenshot of it in `step`, presses `button`.
Answer press(Step& step, BoxSeen& seen, QMessageBox::StandardButton button);
// Types the full path of `file` into the file chooser and presses Return; `typed` tells it did.
Answer type_file(Step& step, const QString& file, bool& typed);

// The one message box that `act` opens, answered with `button`.
BoxSeen answer_box(Step& step, const std::function<void()>& act, QMessageBox::StandardButton button);
// The one file chooser that `act` opens, given `file`.
bool choose_file(Step& step, const std::function<void()>& act, const QString& file);

// Waits until `done` holds (events processed meanwhile).
bool wait_for(const std::function<bool()>& done, int timeout_ms);

}  // namespace journey
