// The help page: built-in pages and atlas, star tables, the operator's manual, and the search
// over whichever of them is shown.
#include "editor/help/help_page.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

#include "editor/common/editor_state.h"
#include "editor/common/form_widget.h"
#include "editor/common/paths.h"
#include "editor/common/print_text.h"
#include "editor/common/status_messages.h"

namespace {

// Indices of the stackedWidget pages for HTML, PDF and star table documents; they must match the
// form's page order.
constexpr int html_page = 0;
constexpr int pdf_page = 1;
constexpr int table_page = 2;
// Resource path of the first page shown; display_help prefixes it with "qrc:".
const QString start_page = "/help/diag.html";

// One combo entry: its label and file in each language, and the kind that picks the page and the
// search.
struct HelpDocument {
    const char* french_entry;
    const char* english_entry;
    QString french_file;
    QString english_file;
    HelpKind kind;
};

// The order is the combo order: the constructor adds one item per document in this order, and
// help_combo_selection indexes this list with the combo index.
const std::vector<HelpDocument>& help_documents() {
    static const std::vector<HelpDocument> documents = {
        {"Diagramme", "Diagram", "diag.html", "diag.html", HelpKind::html},
        {"Manuel Param", "Manual Param", "manuel_ref_param.html", "manuel_ref_param_EN.html", HelpKind::html},
        {"Atlas spectre", "Spectra atlas", "Atlas.htm", "Atlas_En.htm", HelpKind::html},
        {"liste etoiles G", "G stars list", "liste_G_stars.txt", "liste_G_stars.txt", HelpKind::table},
        {"liste etoiles A", "A stars list", "liste_A_stars.txt", "liste_A_stars.txt", HelpKind::table},
        {"Manuel operateur", "Operator Manual", "korvane_editor_quickmanuel_FR.pdf",
         "korvane_editor_quickmanuel_EN.pdf", HelpKind::pdf},
    };
    return documents;
}

// A link of the help pages as a page of the built-in help: only qrc:/help/ pages are shown.
bool inside_help_resources(const QUrl& url) {
    // Example: qrc:/help/manuel.html passes, while a path outside /help/, another scheme, or a
    // path holding "/../" does not.
    return url.scheme() == "qrc" && url.path().startsWith("/help/") && !url.path().contains("/../");
}

}  // namespace

// french_ reads langue once, and the combo labels are chosen only here.
HelpPage::HelpPage(QMainWindow* form, EditorState& state, QObject* parent)
    : QObject(parent),
      form_(form),
      state_(state),
      french_(state.langue == "Fr"),
      help_combo_(form_widget<QComboBox>(form, "help_combo")),
      help_browser_(form_widget<QTextBrowser>(form, "help_browser")),
      stacked_widget_(form_widget<QStackedWidget>(form, "stackedWidget")),
      help_pdf_container_(form_widget<QWidget>(form, "help_pdf_container")),
      help_stars_table_(form_widget<QTableWidget>(form, "help_stars_table")),
      help_find_texte_(form_widget<QLineEdit>(form, "help_find_texte")),
      parvex_dir_label_(form_widget<QLabel>(form, "parvex_dir_label")) {
    for (const HelpDocument& document : help_documents()) {
        help_combo_->addItem(french_ ? document.french_entry : document.english_entry);
    }
    // The browser follows no link by itself, so every click goes through anchor_clicked, which
    // alone decides what loads.
    help_browser_->setOpenLinks(false);
    help_browser_->setOpenExternalLinks(false);
    help_browser_->setStyleSheet("QTextBrowser { background-color: white; color: black; }");
    connect(help_browser_, &QTextBrowser::anchorClicked, this, &HelpPage::anchor_clicked);
    connect(help_combo_, &QComboBox::currentIndexChanged, this, &HelpPage::help_combo_selection);
    connect(form_widget<QPushButton>(form, "help_find_btn"), &QPushButton::clicked, this,
            &HelpPage::help_find_clicked);
    connect(form_widget<QPushButton>(form, "parvex_dir_btn"), &QPushButton::clicked, this,
            &HelpPage::parvex_dir_clicked);
    connect(form_widget<QPushButton>(form, "parvex_run_btn"), &QPushButton::clicked, this,
            &HelpPage::parvex_run_clicked);
}

void HelpPage::show_help_start_page() {
    display_help(start_page);
    stacked_widget_->setCurrentIndex(html_page);
}

void HelpPage::display_help(const QString& path) { help_browser_->setSource(QUrl("qrc:" + path)); }

void HelpPage::anchor_clicked(const QUrl& link) {
    auto* browser = help_browser_;
    const QString whole = link.toString();
    // Only the text after the last "/" of the link is used, anchor included.
    const QString target = whole.mid(whole.lastIndexOf('/') + 1);
    // Targets starting with "man" are resolved against the current page and opened when they stay
    // inside the help resources; any other result falls through.
    if (target.startsWith("man")) {
        const QUrl page = browser->source().resolved(QUrl(target));
        if (inside_help_resources(page)) {
            browser->setSource(page);
            return;
        }
    }
    // Every other target becomes an anchor of the diagram page: a link ending in "/Vega" opens
    // diag.html#Vega.
    browser->setSource(QUrl("qrc:/help/diag.html#" + target));
}

void HelpPage::help_combo_selection(int index) {
    // An index outside the list, such as -1 when the combo empties, is ignored.
    if (index < 0 || index >= static_cast<int>(help_documents().size())) return;
    const HelpDocument& document = help_documents()[index];
    const QString file = french_ ? document.french_file : document.english_file;
    auto* pages = stacked_widget_;
    // The kind is recorded first so the find button searches the document now shown.
    help_search.kind = document.kind;
    switch (document.kind) {
        case HelpKind::html:
            pages->setCurrentIndex(html_page);
            display_help("/help/" + file);
            break;
        case HelpKind::table:
            pages->setCurrentIndex(table_page);
            // Table search state is reset so the matches of a previous table are not stepped
            // through.
            help_search.table_matches.clear();
            help_search.table_current = -1;
            help_search.table_last.clear();
            help_load_stars(data_path("help/" + file));
            break;
        case HelpKind::pdf:
            // The PDF is loaded before its page is shown.
            help_show_pdf(data_path("help/" + file));
            pages->setCurrentIndex(pdf_page);
            break;
        case HelpKind::none:
            break;
    }
}

void HelpPage::help_show_pdf(const QString& file) {
    auto* container = help_pdf_container_;
    // The earlier view goes before its document: a view outliving its document is fine, the
    // other way round the view reacts to the closing document while half destroyed.
    delete container->findChild<QPdfView*>(QString(), Qt::FindDirectChildrenOnly);
    delete container->findChild<QPdfDocument*>(QString(), Qt::FindDirectChildrenOnly);
    // View and document are both direct children of the container, which is how the next call
    // finds and deletes them; the container must already have a layout.
    auto* view = new QPdfView(container);
    auto* document = new QPdfDocument(container);
    document->load(file);
    view->setDocument(document);
    view->setPageMode(QPdfView::PageMode::MultiPage);
    view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    container->layout()->addWidget(view);
    // A fresh text index serves the search, and the previous search is forgotten so the next find
    // starts at the first hit.
    help_search.pdf_text = std::make_shared<PdfTextIndex>(file);
    help_search.pdf_document = document;
    help_search.pdf_results.clear();
    help_search.pdf_current = -1;
    help_search.pdf_last.clear();
}

void HelpPage::help_find_clicked() {
    const QString text = help_find_texte_->text();
    // An empty search text does nothing.
    if (text.isEmpty()) return;
    switch (help_search.kind) {
        case HelpKind::html:
            help_find_html(text);
            break;
        case HelpKind::pdf:
            help_find_pdf(text);
            break;
        case HelpKind::table:
            help_find_star(text);
            break;
        case HelpKind::none:
            break;
    }
}

void HelpPage::help_find_html(const QString& text) {
    auto* browser = help_browser_;
    // Searches forward from the cursor, then backward, so an earlier match is still found; the
    // status bar reports only when neither direction finds one.
    if (browser->find(text) || browser->find(text, QTextDocument::FindBackward)) return;
    form_->statusBar()->showMessage(no_matches_text, status_time_ms);
}

void HelpPage::help_find_pdf(const QString& text) {
    HelpSearch& search = help_search;
    // A new text recomputes the hits, while the same text again steps to the next hit. Without a
    // text index the hit list is empty.
    if (text != search.pdf_last) {
        search.pdf_last = text;
        search.pdf_results = search.pdf_text ? search.pdf_text->find(text) : std::vector<PdfHit>{};
        search.pdf_current = -1;
        if (search.pdf_results.empty()) {
            print_text(tr("Aucun résultat trouvé"));
            return;
        }
    }
    // Repeating a text that has no hits stays silent; the message is printed only on the first
    // search.
    if (search.pdf_results.empty()) return;
    // Steps cyclically: with 3 hits, successive clicks show hits 1, 2, 3, 1.
    search.pdf_current = (search.pdf_current + 1) % static_cast<int>(search.pdf_results.size());
    const PdfHit& hit = search.pdf_results[search.pdf_current];
    auto* view = help_pdf_container_->findChild<QPdfView*>(QString(), Qt::FindDirectChildrenOnly);
    // Without a view only the status message is shown; the jump keeps the current zoom.
    if (view != nullptr) {
        view->pageNavigator()->jump(hit.page, hit.rect.topLeft(), view->zoomFactor());
        view->setFocus();
    }
    // Reports the hit shown, for example "Result 2/3".
    form_->statusBar()->showMessage(
        QString("Result %1/%2").arg(search.pdf_current + 1).arg(search.pdf_results.size()), status_time_ms);
}
