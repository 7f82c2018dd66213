// The help page (help tab): the built-in pages and atlas, the star tables and the operator's
// manual chosen in help_combo, one search over whichever is shown, and the launcher of the
// external spectrum viewer (star_table.cpp, external_viewer_actions.cpp).
#pragma once

#include <QObject>
#include <QString>

#include "editor/help/help_search.h"

struct EditorState;
class QComboBox;
class QLabel;
class QLineEdit;
class QMainWindow;
class QStackedWidget;
class QTableWidget;
class QTextBrowser;
class QUrl;
class QWidget;

class HelpPage : public QObject {
    Q_OBJECT
public:
    // Looks up the page's widgets on form, fills the combo in state.langue and wires the page.
    // The documents stay in that language for the whole run, as the window's texts do: the
    // language button changes only the next start's.
    // The launcher reads state.racine_list and writes state.parvex_dir.
    HelpPage(QMainWindow* form, EditorState& state, QObject* parent = nullptr);

    // The start page (/help/diag.html) on the HTML page of stackedWidget.
    void show_help_start_page();
    // A built-in page (resource path such as /help/diag.html) in help_browser.
    void display_help(const QString& path);
    // Links of the help pages: manual links within the manual, everything else on the start page.
    void anchor_clicked(const QUrl& link);
    void help_combo_selection(int index);
    // A star table file of the help folder into help_stars_table (empty when it cannot be read);
    // an A-star table's B-V column becomes the visual extinction, titled "E(B-V)".
    void help_load_stars(const QString& file);
    void help_find_clicked();
    void parvex_dir_clicked();
    // Starts the external viewer with the profiles of racine_list as its arguments.
    void parvex_run_clicked();

    HelpSearch help_search;

private:
    void help_show_pdf(const QString& file);
    void help_find_html(const QString& text);
    void help_find_pdf(const QString& text);
    void help_find_star(const QString& text);

    QMainWindow* form_;
    EditorState& state_;
    const bool french_;
    QComboBox* help_combo_;
    QTextBrowser* help_browser_;
    QStackedWidget* stacked_widget_;
    QWidget* help_pdf_container_;
    QTableWidget* help_stars_table_;
    QLineEdit* help_find_texte_;
    QLabel* parvex_dir_label_;
};
