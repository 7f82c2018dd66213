/*
 * Keeps the record of each step and drives the window as a user does. A Step notes how many
 * console lines exist when it is made and collects its checks. Its destructor adds the checks for
 * error lines and leftover dialogs, takes a closing screenshot if needed, writes the step's
 * console file, and appends its line to steps.tsv. The input helpers send real Qt Test mouse and
 * key events, and wait with wait_for while events run. with_dialogs answers the modal dialogs that
 * a blocking action opens, from a timer that fires inside the dialog's own event loop.
 */
#include "tests/journey/session.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include "editor/shell/main_wnd_UI.h"

namespace journey {

namespace {

// Runs of tabs and line breaks become one space, e.g. "a\t\nb" gives "a b", so that a title or
// check cannot split a steps.tsv line or add a column.
QString one_field(QString text) { return text.replace(QRegularExpression("[\t\n\r]+"), " "); }

// Only visible top-level dialogs count; QMessageBox and QFileDialog are QDialogs, so they count
// too.
QList<QWidget*> open_dialogs() {
    QList<QWidget*> open;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && qobject_cast<QDialog*>(top) != nullptr) open << top;
    }
    return open;
}

}  // namespace

QStringList console_lines(main_wnd_UI& window) {
    // An empty console still gives one empty line, so the baseline taken from it is 1, not 0.
    return window.widget<QTextEdit>("log_edit")->toPlainText().split('\n');
}

Step::Step(main_wnd_UI& window, const QString& output_directory, const QString& id, const QString& title,
           bool from_start)
    : window_(window),
      output_directory_(output_directory),
      id_(id),
      title_(title),
      console_start_(from_start ? 0 : int(console_lines(window).size())) {
    qInfo("step %s: %s", qPrintable(id_), qPrintable(title_));
}

// If the console now holds fewer lines than the baseline, mid gives an empty list.
QStringList Step::new_console_lines() const { return console_lines(window_).mid(console_start_); }

bool Step::check(bool condition, const QString& what) {
    // Every check is recorded, passed or not; failures_ is the subset that the report shows as
    // "Failed".
    checks_ << what;
    if (!condition) {
        failures_ << what;
        qWarning("  FAILED: %s", qPrintable(what));
    }
    return condition;
}

void Step::screenshot(const QString& suffix) {
    // The pause lets the window repaint after the last event, before the screen is grabbed.
    QTest::qWait(300);
    const QString base = id_ + (suffix.isEmpty() ? QString() : "_" + suffix);
    QString name = base + ".png";
    // Repeated suffixes get numbered: a second "box" picture is id_box_2.png and a third
    // id_box_3.png.
    for (int n = 2; pictures_.contains(name); ++n) name = base + QString("_%1.png").arg(n);
    // Window 0 grabs the whole screen, so open menus and dialogs appear in the picture.
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    // Only a file that was saved is listed, so the report never links a missing picture.
    if (screen.save(QDir(output_directory_).filePath(name))) pictures_ << name;
}

Step::~Step() {
    QStringList unexpected;
    // The checks come first so that their failures decide the closing screenshot and the status
    // written below.
    for (const QString& line : new_console_lines()) {
        // Only lines containing "Erreur" or "ERROR" are judged; each passes if it contains any
        // text given to expect_console.
        if (!line.contains("Erreur") && !line.contains("ERROR")) continue;
        const bool expected = std::any_of(expected_console_.begin(), expected_console_.end(),
                                          [&line](const QString& text) { return line.contains(text); });
        if (!expected) unexpected << line;
    }
    check(unexpected.isEmpty(), "no unexpected error line in the console" +
                                    (unexpected.isEmpty() ? QString() : ": " + unexpected.join(" / ")));
    const QList<QWidget*> dialogs = open_dialogs();
    QStringList titles;
    for (QWidget* dialog : dialogs) titles << dialog->windowTitle();
    check(dialogs.isEmpty(),
          "no dialog left open" + (titles.isEmpty() ? QString() : ": " + titles.join(", ")));
    // A step with no picture gets one under its plain id; a failed step always gets an extra
    // "_end" picture of the screen at its close.
    if (pictures_.isEmpty() || failed()) screenshot(failed() ? "end" : QString());
    QFile console(QDir(output_directory_).filePath(id_ + "_console.txt"));
    if (console.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        console.write((new_console_lines().join('\n') + '\n').toUtf8());
    QFile record(QDir(output_directory_).filePath("steps.tsv"));
    // Append mode lets the steps of both starts gather in one file; the driver removes the old
    // steps.tsv before the first start.
    if (record.open(QIODevice::Append | QIODevice::Text)) {
        const QStringList fields = {id_,
                                    one_field(title_),
                                    failed() ? "FAIL" : "PASS",
                                    pictures_.join(","),
                                    one_field(checks_.join("; ")),
                                    one_field(failures_.join("; "))};
        record.write((fields.join('\t') + '\n').toUtf8());
    }
    qInfo("  %s", failed() ? "FAIL" : "PASS");
}

// done is tested before any wait, so a condition that already holds returns true at once;
// otherwise it is polled every 50 ms while events are processed.
bool wait_for(const std::function<bool()>& done, int timeout_ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeout_ms) return false;
        QTest::qWait(50);
    }
    return true;
}

void click(QWidget* widget) {
    // The pointer moves onto the widget first, so hover state is as a user leaves it before the
    // click.
    QTest::mouseMove(widget);
    QTest::mouseClick(widget, Qt::LeftButton);
}

// Only actions that sit directly in a top-level menu are reached; for any other action nothing is
// clicked.
void click_action(main_wnd_UI& window, QAction* action) {
    QMenuBar* bar = window.ui->menuBar();
    for (QAction* top : bar->actions()) {
        QMenu* menu = top->menu();
        if (menu == nullptr || !menu->actions().contains(action)) continue;
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(top).center());
        // If the menu does not show within 5 s, the action is not clicked.
        if (!wait_for([menu] { return menu->isVisible(); }, 5000)) return;
        QTest::qWait(200);
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
        return;
    }
}

void choose_tab(QTabWidget* tabs, QWidget* page) {
    QTabBar* bar = tabs->tabBar();
    // The tab is chosen by clicking its rectangle on the bar, not by setCurrentWidget, so the
    // change goes through the user's path.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(tabs->indexOf(page)).center());
    QTest::qWait(200);
}

// Scrolling first keeps the item's rectangle inside the viewport, where the click lands.
void click_item(QListWidget* list, QListWidgetItem* item) {
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(item).center());
}

void double_click_item(QListWidget* list, QListWidgetItem* item) {
    list->scrollToItem(item);
    const QPoint at = list->visualItemRect(item).center();
    // A plain click comes before the double-click, at the same centre.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

void choose_entry(QComboBox* combo, int index) {
    click(combo);
    QAbstractItemView* list = combo->view();
    if (!wait_for([list] { return list->isVisible(); }, 5000)) return;
    // The open list takes a release as a choice only after a double-click's time.
    QTest::qWait(QApplication::doubleClickInterval() + 200);
    const QModelIndex entry = combo->model()->index(index, 0);
    // Scrolling first makes the entry's visual rectangle lie inside the open list before it is
    // clicked.
    list->scrollTo(entry);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(entry).center());
}

QListWidgetItem* item_named(QListWidget* list, const QString& text) {
    // An exact text match is required; with duplicates the first is returned, and with none,
    // nullptr.
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

void type_line(QWidget* line_edit, const QString& text) {
    click(line_edit);
    // Ctrl+A selects any existing text so the typed text replaces it; Return then commits it as
    // the user's Enter does.
    QTest::keyClick(line_edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(line_edit, text);
    QTest::keyClick(line_edit, Qt::Key_Return);
}

// The poll starts before act because act may block inside a modal dialog's event loop; the timer
// still fires there and answers the dialog.
int with_dialogs(const std::function<void()>& act, const std::vector<Answer>& answers, int timeout_ms) {
    std::size_t answered = 0;
    QPointer<QWidget> last;
    QTimer poll;
    poll.setInterval(50);
    QElapsedTimer waited;
    waited.start();
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Once every answer is used or the time limit has passed, the poll stops, and that stop is
        // what the wait below looks for.
        if (answered == answers.size() || waited.elapsed() > timeout_ms) return poll.stop();
        QWidget* dialog = QApplication::activeModalWidget();
        // last keeps one dialog from taking two answers; QPointer turns null if it is deleted, so
        // a new dialog at the same address is still answered.
        if (dialog == nullptr || !dialog->isVisible() || dialog == last) return;
        last = dialog;
        const Answer& answer = answers[answered++];
        // The pause lets the dialog lay out before the answer screenshots and clicks it.
        QTest::qWait(300);
        answer(dialog);
    });
    poll.start();
    act();
    // After act returns, answers may still be pending for dialogs that open later, so the wait
    // allows the poll's limit plus one second.
    wait_for([&] { return !poll.isActive(); }, timeout_ms + 1000);
    poll.stop();
    return int(answered);
}

Answer press(Step& step, BoxSeen& seen, QMessageBox::StandardButton button) {
    // step and seen are captured by reference, so both must outlive the with_dialogs call that
    // runs the answer, as they do in answer_box.
    return [&step, &seen, button](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        if (box == nullptr) {
            // A dialog that is not a message box is closed unrecorded, so seen.opened stays false.
            dialog->close();
            return;
        }
        seen.opened = true;
        seen.title = box->windowTitle();
        seen.text = box->text();
        step.screenshot("box");
        QAbstractButton* answer = box->button(button);
        // Without the requested button, the box's first button is pressed instead.
        if (answer == nullptr) answer = box->buttons().value(0);
        QTest::mouseClick(answer, Qt::LeftButton);
    };
}

Answer type_file(Step& step, const QString& file, bool& typed) {
    return [&step, file, &typed](QWidget* dialog) {
        auto* chooser = qobject_cast<QFileDialog*>(dialog);
        auto* name = chooser == nullptr ? nullptr : chooser->findChild<QLineEdit*>("fileNameEdit");
        // A dialog that is not a QFileDialog, or that has no line edit named fileNameEdit, is
        // closed and typed stays false.
        if (name == nullptr) {
            dialog->close();
            return;
        }
        typed = true;
        name->setFocus();
        QTest::keyClicks(name, file);
        step.screenshot("chooser");
        QTest::keyClick(name, Qt::Key_Return);
    };
}

BoxSeen answer_box(Step& step, const std::function<void()>& act, QMessageBox::StandardButton button) {
    BoxSeen seen;
    // If act opens no dialog within the 20 s limit, the BoxSeen comes back with opened false.
    with_dialogs(act, {press(step, seen, button)});
    return seen;
}

bool choose_file(Step& step, const std::function<void()>& act, const QString& file) {
    bool typed = false;
    // The result only tells that a name was typed, not that the chooser accepted it.
    with_dialogs(act, {type_file(step, file, typed)});
    return typed;
}

// The help's parameter manual chosen in its combo, as the user does.
void open_manual(main_wnd_UI& window, Step& step, const QString& expected) {
    auto* tabs = window.widget<QTabWidget>("tab_main");
    // The help tab is shown before the combo is used, since choose_entry clicks the combo where it
    // is on screen.
    choose_tab(tabs, window.widget<QWidget>("help_tab"));
    choose_entry(window.widget<QComboBox>("help_combo"), 1);
    const QUrl source = window.widget<QTextBrowser>("help_browser")->source();
    // Entry 1 must load the page from resources: with expected "manuel_ref_param_EN.html" the
    // source has to be qrc:/help/manuel_ref_param_EN.html.
    step.check(source == QUrl("qrc:/help/" + expected),
               "the help shows " + expected + ": " + source.toString());
    step.screenshot("help");
}

}  // namespace journey
