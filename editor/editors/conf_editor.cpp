// The configuration editor of the advanced interface: the list of configuration files with its
// mode filters and the text of the file being edited.
//
// The text view holds the file line by line, one paragraph per line; saving writes each paragraph
// followed by a line feed, so that a file shown and saved unchanged keeps its bytes (line ends
// aside: carriage returns are not kept).
#include "editor/editors/conf_editor.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>

#include "editor/boxes/widgets.h"
#include "editor/common/editor_state.h"
#include "editor/common/form_widget.h"
#include "editor/common/paths.h"
#include "editor/common/print_text.h"
#include "editor/common/status_messages.h"
#include "editor/common/user_files.h"
#include "editor/editors/conf_files.h"
#include "editor/editors/pickles_types.h"
#include "engine/file_names.h"

namespace {

// Mode number of the "Tous" row of the mode filter, which every file passes.
constexpr int kAllModes = -9;

// A format that sets only the text colour, so merging it leaves the other character attributes
// alone.
QTextCharFormat coloured(const QColor& colour) {
    QTextCharFormat format;
    format.setForeground(colour);
    return format;
}

// Text read as UTF-8 with the bytes that do not decode dropped.
QString utf8_dropping_errors(const QByteArray& bytes) {
    // fromUtf8 turns each undecodable sequence into U+FFFD; removing those characters drops the
    // bad bytes, and also drops any U+FFFD the file really held.
    QString text = QString::fromUtf8(bytes);
    text.remove(QChar::ReplacementCharacter);
    return text;
}

// The lines of a text as a line-by-line reader sees them: a final line end ends the last line.
QStringList text_lines(QString text) {
    // Windows line ends become single line feeds before splitting.
    text.replace("\r\n", "\n");
    // An empty text has no lines at all rather than one empty line.
    if (text.isEmpty()) return {};
    QStringList lines = text.split('\n');
    // "a\nb\n" splits into a, b and an empty piece, and the empty piece is dropped, giving two
    // lines; "a\n\nb" keeps its empty middle line.
    if (text.endsWith('\n')) lines.removeLast();
    return lines;
}

QString document_text(const QTextDocument* document) {
    // An emptied view still holds one empty block; it counts as an empty file rather than a lone
    // line feed.
    if (document->blockCount() == 1 && document->firstBlock().text().isEmpty()) return {};
    QString text;
    // Every block gets its own line feed, so blocks a and b give "a\nb\n".
    for (QTextBlock block = document->firstBlock(); block.isValid(); block = block.next())
        text += block.text() + "\n";
    return text;
}

QStringList sorted(QStringList names) {
    // Upper-case names come before lower-case ones: Zeta.yaml precedes alpha.yaml.
    std::sort(names.begin(), names.end());  // by character code
    return names;
}

}  // namespace

// Every widget is looked up once here; an object that is missing from the form, or is of the wrong
// kind, throws MissingFormObject before any wiring is done.
ConfEditor::ConfEditor(QMainWindow* form, EditorState& state, QObject* parent)
    : QObject(parent),
      form_(form),
      state_(state),
      conf_list_(form_widget<MyListWidget>(form, "conf_list")),
      conf_texte_(form_widget<PlainPasteTextEdit>(form, "conf_texte")),
      conf_filename_text_(form_widget<QLineEdit>(form, "conf_filename_text")),
      conf_find_text_(form_widget<QLineEdit>(form, "conf_find_text")),
      conf_line_text_(form_widget<QLineEdit>(form, "conf_line_text")),
      radio_group_(form_widget<QButtonGroup>(form, "buttonGroup_2")),
      conf_modes_combo_(form_widget<QComboBox>(form, "conf_modes_combo")),
      modes_label_({{kAllModes, tr("Tous")},
                    {0, "0  Calib_lamp"},
                    {1, "1  Calib_poly"},
                    {-1, "-1  Star_to_poly"},
                    {-2, "-2  Lamp_to_poly"},
                    {-3, "-3  Gain_noise"},
                    {-4, "-4  Points_to_poly"},
                    {-5, "-5  Raw_profile"},
                    {-6, "-6  Star_G_to_poly+rep"},
                    {-7, "-7  Star_A_to_poly+rep"},
                    {kFunctionsMode, tr("Fonctions")}}),
      pickles_sptype_(pickles_sptype_list()) {
    // A white base with a yellow highlight makes the text that find selects stand out.
    QPalette palette = conf_texte_->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Highlight, Qt::yellow);
    palette.setColor(QPalette::HighlightedText, Qt::black);
    conf_texte_->setPalette(palette);
    // With the custom policy, right-clicks reach conf_context_menu, which adds the colouring
    // action to the standard menu.
    conf_texte_->setContextMenuPolicy(Qt::CustomContextMenu);
    wire();
    fill_modes_combo(modes_label_);
    // The refresh also stores configuration_file_dir in the shared state, and the click, save and
    // filter handlers build their paths from it.
    conf_list_refresh();
}

void ConfEditor::wire() {
    connect(conf_list_, &MyListWidget::leftClicked, this, &ConfEditor::conf_file_clicked);
    connect(conf_list_, &MyListWidget::rightClicked, this, &ConfEditor::conf_list_menu);
    connect(conf_texte_, &QWidget::customContextMenuRequested, this, &ConfEditor::conf_context_menu);
    connect(form_widget<QPushButton>(form_, "conf_save_btn"), &QPushButton::clicked, this,
            [this] { conf_save_clicked(); });
    connect(form_widget<QPushButton>(form_, "conf_refresh_btn"), &QPushButton::clicked, this,
            [this] { conf_list_refresh(); });
    connect(form_widget<QPushButton>(form_, "conf_find_btn"), &QPushButton::clicked, this,
            &ConfEditor::conf_find_clicked);
    connect(form_widget<QPushButton>(form_, "conf_goto_line_btn"), &QPushButton::clicked, this,
            &ConfEditor::conf_goto_line_clicked);
    // These ids (0 all, 1 standard, 2 special) are the values that conf_radio_clicked tests and
    // that conf_modes_select passes back through checkedId.
    radio_group_->setId(form_widget<QRadioButton>(form_, "conf_all_radio"), 0);
    radio_group_->setId(form_widget<QRadioButton>(form_, "conf_standard_radio"), 1);
    radio_group_->setId(form_widget<QRadioButton>(form_, "conf_speciaux_radio"), 2);
    radio_group_->button(0)->setChecked(true);
    connect(radio_group_, &QButtonGroup::idClicked, this, &ConfEditor::conf_radio_clicked);
    // activated fires only on a user's choice, not on the setCurrentIndex calls in
    // fill_modes_combo, so refilling the filter never triggers it.
    connect(conf_modes_combo_, &QComboBox::activated, this, &ConfEditor::conf_modes_select);
}

// Each item's data is its mode number, which conf_modes_select reads back; every table passed here
// has the Tous row first, so index 0 means no mode filter.
void ConfEditor::fill_modes_combo(const QList<QPair<int, QString>>& labels) {
    conf_modes_combo_->clear();
    for (const auto& [mode, label] : labels) conf_modes_combo_->addItem(label, mode);
    conf_modes_combo_->setCurrentIndex(0);
}

void ConfEditor::show_names(const QStringList& names) {
    conf_list_->clear();
    conf_list_->addItems(sorted(names));
}

// The directory is recomputed from the program directory on each refresh and stored in the shared
// state before it is checked.
bool ConfEditor::conf_list_refresh() {
    state_.configuration_file_dir = data_path("_configuration");
    const QDir directory(state_.configuration_file_dir);
    if (!directory.exists() || !directory.isReadable()) {
        print_text(tr("Répertoire _configuration non trouvé"));
        return false;
    }
    QStringList names;
    // Hidden entries are included, and the test is ".yaml" anywhere in the name in any letter
    // case, so X.YAML and x.yaml.bak are both listed.
    for (const QString& name : directory.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        if (name.contains(".yaml", Qt::CaseInsensitive)) names << name;
    show_names(names);
    return true;
}

void ConfEditor::conf_file_clicked(QListWidgetItem* item) {
    // The item text is a bare file name; the directory comes from the last refresh.
    read_conf_file(state_.configuration_file_dir + QDir::separator() + item->text());
}

void ConfEditor::conf_list_menu(QListWidgetItem* item, const QPoint& position) {
    QMenu menu(conf_list_);
    const QString name = item->text();
    // The lambda copies the name, so the action does not depend on the item once it runs.
    menu.addAction(tr("Voir ") + name, this, [this, name] { conf_voir_fichier(name); });
    menu.exec(conf_list_->mapToGlobal(position));
}

QWidget* ConfEditor::conf_voir_fichier(const QString& name) {
    const QString path = state_.configuration_file_dir + QDir::separator() + name;
    QFile file(path);
    // A file that cannot be opened gives an empty window rather than an error.
    const QString text = file.open(QIODevice::ReadOnly) ? utf8_dropping_errors(file.readAll()) : QString();
    // The window is a child of form but appears as a top-level window kept on top;
    // WA_DeleteOnClose frees it on close, so the returned pointer is valid only until then.
    auto* window = new QWidget(form_, Qt::Window | Qt::WindowStaysOnTopHint);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(path);
    window->resize(500, 300);
    auto* view = new QPlainTextEdit(text, window);
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    window->show();
    return window;
}

// Rebuilds the view with one block per line so that each line carries its own colour; a failed
// open leaves the view empty but still shows the file name.
void ConfEditor::read_conf_file(const QString& path) {
    conf_texte_->clear();
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        QTextCursor cursor(conf_texte_->document());
        bool first = true;
        for (const QString& line : text_lines(utf8_dropping_errors(file.readAll()))) {
            // The empty document already has one block, so a block is added before each line
            // except the first: three lines make three blocks, not four.
            if (!first) cursor.insertBlock();
            first = false;
            // Only a "#" in the first column makes a line blue; a line indented before its "#"
            // stays black.
            const QTextCharFormat format = coloured(line.startsWith('#') ? Qt::blue : Qt::black);
            // Setting the block's char format as well gives text typed on an empty line the same
            // colour.
            cursor.setBlockCharFormat(format);
            cursor.insertText(line, format);
        }
    } else {
        print_text(tr("Erreur lecture fichier Configuration : ") + path);
    }
    // short_filename drops the directory and the last extension, so a/b/x.yaml shows x; saving
    // adds ".yaml" back.
    conf_filename_text_->setText(short_filename(path));
    // A cursor at the document start scrolls the view back to the top of the file.
    conf_texte_->setTextCursor(QTextCursor(conf_texte_->document()));
}

namespace {

// The spectral type named by the first "calib_file: p_<type>" line, if any.
QString library_type(const QString& text) {
    // With the multiline option, ^ matches at every line start, so the first calib_file key counts
    // whether or not it is indented; the value stops at white space.
    static const QRegularExpression key(R"(^[ \t]*calib_file[ \t]*:[ \t]*(\S+))",
                                        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = key.match(text);
    if (!match.hasMatch()) return {};
    const QString value = match.captured(1);
    // The prefix test is case-sensitive: "calib_file: p_a0v" gives a0v, while P_A0V or a bare p_
    // gives nothing.
    return value.startsWith("p_") && value.size() > 2 ? value.mid(2) : QString();
}

}  // namespace

// Returns true whenever nothing was written: a refused name, a calib type that is not in the
// library, a type that cannot be read, or a failed write; false only after a successful save.
bool ConfEditor::conf_save_clicked() {
    const QString name = conf_filename_text_->text();
    // An empty name, or one that holds a directory part, is refused, so the file can only land in
    // the configuration directory.
    if (name.isEmpty() || korvane::has_directory_part(name.toStdString())) {
        print_text(tr("Nom de fichier de configuration invalide : ") + name);
        return true;
    }
    const QString target = state_.configuration_file_dir + QDir::separator() + name + ".yaml";
    const QString text = document_text(conf_texte_->document());

    // When the text names a library type, the save goes ahead only if the closest type, compared
    // in upper case, is that same type; otherwise the closest one is printed and nothing is saved.
    if (const QString type = library_type(text); !type.isEmpty()) {
        print_text(tr("Type spectral calib : ") + type);
        try {
            const QString nearest = pickles_closest_sptype(type.toUpper(), pickles_sptype_).toUpper();
            if (nearest != type.toUpper()) {
                print_text(tr("*** Modifier le nom du fichier calib_file"));
                print_text(tr("Fichier pickles le plus proche : P_") + nearest);
                return true;
            }
        } catch (const InvalidSpectralType&) {
            // A type that cannot be interpreted also blocks the save, with no message printed
            // here.
            return true;
        }
    }
    // save_user_file has already printed the failure and shown the warning box.
    if (!save_user_file(form_, target, text.toUtf8())) return true;

    // A new file is appended at the end of the list, unsorted and whatever the current filter; an
    // existing name is not added twice.
    if (conf_list_->findItems(name + ".yaml", Qt::MatchExactly | Qt::MatchCaseSensitive).isEmpty())
        conf_list_->addItem(name + ".yaml");
    return false;
}

void ConfEditor::conf_find_clicked() {
    const QString wanted = conf_find_text_->text();
    if (wanted.isEmpty()) return;
    // Searches forward from the cursor, then backward, so a match above the cursor is still found;
    // find selects the match and moves the cursor to it.
    if (conf_texte_->find(wanted) || conf_texte_->find(wanted, QTextDocument::FindBackward)) {
        // blockNumber counts from 0, so the first line is shown as 1.
        conf_line_text_->setText(QString::number(conf_texte_->textCursor().blockNumber() + 1));
        return;
    }
    show_status(form_, no_matches_text);
}

void ConfEditor::conf_goto_line_clicked() {
    QTextCursor cursor(conf_texte_->document());
    // The cursor goes back to the top first, so a rejected line number still leaves the view at
    // the start.
    conf_texte_->setTextCursor(cursor);
    bool whole = false;
    const int line = conf_line_text_->text().trimmed().toInt(&whole);
    // Text that is not a whole number is ignored without a message.
    if (!whole) return;
    const QTextBlock block = conf_texte_->document()->findBlockByNumber(line - 1);
    if (line < 1 || !block.isValid() || block.text().isEmpty()) {
        show_status(form_, tr("ligne vide"));
        return;
    }
    cursor.setPosition(block.position());
    // The whole line is selected so the highlight shows where it is.
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    conf_texte_->setTextCursor(cursor);
}

QMenu* ConfEditor::conf_make_context_menu(const QPoint& position) {
    QMenu* menu = conf_texte_->createStandardContextMenu(position);
    QAction* first = menu->actions().isEmpty() ? nullptr : menu->actions().first();
    auto* colour = new QAction(tr("Colorer la sélection"), menu);
    connect(colour, &QAction::triggered, this, &ConfEditor::conf_color_selection);
    // The action goes in before the first standard action, followed by a separator; when the menu
    // is empty, first is null and both are appended.
    menu->insertAction(first, colour);
    menu->insertSeparator(first);
    return menu;
}

void ConfEditor::conf_context_menu(const QPoint& position) {
    QMenu* menu = conf_make_context_menu(position);
    menu->exec(conf_texte_->mapToGlobal(position));
    // exec blocks until the menu closes; deleting the menu then also frees the action, since the
    // menu owns it.
    delete menu;
}

void ConfEditor::conf_color_selection() {
    QTextCursor cursor = conf_texte_->textCursor();
    if (!cursor.hasSelection()) return;
    // Sets the selection back to black, the colour of lines that are not comments; without a
    // selection, nothing changes.
    cursor.mergeCharFormat(coloured(Qt::black));
}

// Id 0 relists every file and restores the full filter; ids 1 and 2 list the standard files (mode
// 0 and up) or the special files (negative modes) and keep only the matching filter rows, with
// Tous still first.
void ConfEditor::conf_radio_clicked(int id) {
    QList<QPair<int, QString>> labels;
    if (id == 0) {
        conf_list_refresh();
        labels = modes_label_;
    } else {
        const bool standard = id == 1;
        QStringList names;
        for (const auto& [name, mode] : extract_modes(state_.configuration_file_dir))
            if ((mode >= 0) == standard) names << name;
        show_names(names);
        for (const auto& row : modes_label_)
            if ((row.first >= 0) == standard || row.first == kAllModes) labels << row;
    }
    fill_modes_combo(labels);
}

namespace {

// Files listed for a mode item of the filter, and whether each is drawn as an old version's.
// Mode 0 takes the files of modes 0 and 3, mode 1 those of 1, 2, 4, 5 and 6 (values of earlier
// file versions, drawn in dark grey); any other item takes the files of exactly its mode.
bool listed_for(int item_mode, int file_mode) {
    if (item_mode == 0) return file_mode == 0 || file_mode == 3;
    if (item_mode == 1) return QList<int>{1, 2, 4, 5, 6}.contains(file_mode);
    return file_mode == item_mode;
}

}  // namespace

void ConfEditor::conf_modes_select(int index) {
    if (index == 0) {
        // The Tous row rebuilds the list that the checked radio button shows, and also refills the
        // mode filter.
        conf_radio_clicked(radio_group_->checkedId());
        return;
    }
    // The data stored by fill_modes_combo is the item's mode number.
    const int item_mode = conf_modes_combo_->itemData(index).toInt();
    conf_list_->clear();
    // These names are listed in the order extract_modes gives them, without going through sorted.
    for (const auto& [name, mode] : extract_modes(state_.configuration_file_dir)) {
        if (!listed_for(item_mode, mode)) continue;
        auto* item = new QListWidgetItem(name, conf_list_);
        // Every mode other than 0 and 1 is drawn in dark grey, negative ones included: mode 3
        // under item 0, and mode -5 under item -5.
        if (mode != 0 && mode != 1) item->setForeground(QColor("darkgray"));
    }
}

void ConfEditor::update_conf_file(const QString& key, const QString& value) {
    QTextDocument* document = conf_texte_->document();
    const QTextCharFormat green = coloured(QColor("seagreen"));
    // QTextDocument::find with no flags ignores letter case and matches anywhere in a line, from
    // the top of the document.
    QTextCursor found = document->find(key, QTextCursor(document));
    if (!found.isNull()) {
        found.movePosition(QTextCursor::StartOfBlock);
        found.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        // The whole line becomes key + value, so anything else on it, such as a trailing comment,
        // is replaced.
        found.insertText(key + value, green);
        return;
    }
    // The printed name drops the key's last two characters, or three when it ends in "[": "gain: "
    // gives gain, and "lines: [" gives lines.
    const QString name = key.chopped(key.endsWith('[') ? 3 : 2);
    print_text(tr("Ajout du mot clef en fin de fichier config : ") + name);
    QTextCursor end(document);
    end.movePosition(QTextCursor::End);
    // An empty document takes the line in its one existing block; otherwise a new block is added
    // after the last line.
    if (!document->isEmpty()) end.insertBlock();
    end.insertText(key + value, green);
}
