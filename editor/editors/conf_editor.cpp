// The configuration editor of the advanced interface: the list of configuration files with its
// mode filters and the text of the file being edited.
//
// The text view holds the file line by line, one paragraph per line; saving writes each paragraph
// followed by a line feed, so that a file shown and saved unchanged keeps its bytes (line ends
// aside: carriage returns are not kept).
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
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>

#include "editor/boxes/widgets.h"
#include "editor/common/paths.h"
#include "editor/common/print_text.h"
#include "editor/common/status_messages.h"
#include "editor/common/user_files.h"
#include "editor/editors/conf_files.h"
#include "editor/editors/pickles_types.h"
#include "editor/shell/main_wnd_UI.h"
#include "engine/file_names.h"

namespace {

QTextCharFormat coloured(const QColor& colour) {
    QTextCharFormat format;
    format.setForeground(colour);
    return format;
}

// Text read as UTF-8 with the bytes that do not decode dropped.
QString utf8_dropping_errors(const QByteArray& bytes) {
    QString text = QString::fromUtf8(bytes);
    text.remove(QChar::ReplacementCharacter);
    return text;
}

// The lines of a text as a line-by-line reader sees them: a final line end ends the last line.
QStringList text_lines(QString text) {
    text.replace("\r\n", "\n");
    if (text.isEmpty()) return {};
    QStringList lines = text.split('\n');
    if (text.endsWith('\n')) lines.removeLast();
    return lines;
}

QString document_text(const QTextDocument* document) {
    if (document->blockCount() == 1 && document->firstBlock().text().isEmpty()) return {};
    QString text;
    for (QTextBlock block = document->firstBlock(); block.isValid(); block = block.next())
        text += block.text() + "\n";
    return text;
}

QStringList sorted(QStringList names) {
    std::sort(names.begin(), names.end());  // by character code
    return names;
}

}  // namespace

void main_wnd_UI::setup_conf_editor() {
    modes_label = {{-9, tr("Tous")},
                   {0, "0  Calib_lamp"},
                   {1, "1  Calib_poly"},
                   {-1, "-1  Star_to_poly"},
                   {-2, "-2  Lamp_to_poly"},
                   {-3, "-3  Gain_noise"},
                   {-4, "-4  Points_to_poly"},
                   {-5, "-5  Raw_profile"},
                   {-6, "-6  Star_G_to_poly+rep"},
                   {-7, "-7  Star_A_to_poly+rep"},
                   {kFunctionsMode, tr("Fonctions")}};
    pickles_sptype = pickles_sptype_list();

    auto* list = widget<MyListWidget>("conf_list");
    connect(list, &MyListWidget::leftClicked, this, &main_wnd_UI::conf_file_clicked);
    connect(list, &MyListWidget::rightClicked, this, &main_wnd_UI::conf_list_menu);
    auto* text = widget<PlainPasteTextEdit>("conf_texte");
    QPalette palette = text->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Highlight, Qt::yellow);
    palette.setColor(QPalette::HighlightedText, Qt::black);
    text->setPalette(palette);
    text->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(text, &QWidget::customContextMenuRequested, this, &main_wnd_UI::conf_context_menu);
    connect(widget<QPushButton>("conf_save_btn"), &QPushButton::clicked, this,
            [this] { conf_save_clicked(); });
    connect(widget<QPushButton>("conf_refresh_btn"), &QPushButton::clicked, this,
            [this] { conf_list_refresh(); });
    connect(widget<QPushButton>("conf_find_btn"), &QPushButton::clicked, this,
            &main_wnd_UI::conf_find_clicked);
    connect(widget<QPushButton>("conf_goto_line_btn"), &QPushButton::clicked, this,
            &main_wnd_UI::conf_goto_line_clicked);

    auto* group = widget<QButtonGroup>("buttonGroup_2");
    group->setId(widget<QRadioButton>("conf_all_radio"), 0);
    group->setId(widget<QRadioButton>("conf_standard_radio"), 1);
    group->setId(widget<QRadioButton>("conf_speciaux_radio"), 2);
    widget<QRadioButton>("conf_all_radio")->setChecked(true);
    connect(group, &QButtonGroup::idClicked, this, &main_wnd_UI::conf_radio_clicked);

    auto* combo = widget<QComboBox>("conf_modes_combo");
    for (const auto& [mode, label] : modes_label) combo->addItem(label, mode);
    connect(combo, &QComboBox::activated, this, &main_wnd_UI::conf_modes_select);
}

bool main_wnd_UI::conf_list_refresh() {
    state.configuration_file_dir = data_path("_configuration");
    const QDir directory(state.configuration_file_dir);
    if (!directory.exists() || !directory.isReadable()) {
        print_text(tr("Répertoire _configuration non trouvé"));
        return false;
    }
    QStringList names;
    for (const QString& name : directory.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        if (name.contains(".yaml", Qt::CaseInsensitive)) names << name;
    auto* list = widget<MyListWidget>("conf_list");
    list->clear();
    list->addItems(sorted(names));
    return true;
}

void main_wnd_UI::conf_file_clicked(QListWidgetItem* item) {
    read_conf_file(state.configuration_file_dir + QDir::separator() + item->text());
}

void main_wnd_UI::conf_list_menu(QListWidgetItem* item, const QPoint& position) {
    auto* list = widget<MyListWidget>("conf_list");
    QMenu menu(list);
    const QString name = item->text();
    menu.addAction(tr("Voir ") + name, this, [this, name] { conf_voir_fichier(name); });
    menu.exec(list->mapToGlobal(position));
}

QWidget* main_wnd_UI::conf_voir_fichier(const QString& name) {
    const QString path = state.configuration_file_dir + QDir::separator() + name;
    QFile file(path);
    const QString text = file.open(QIODevice::ReadOnly) ? utf8_dropping_errors(file.readAll()) : QString();
    auto* window = new QWidget(ui, Qt::Window | Qt::WindowStaysOnTopHint);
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

void main_wnd_UI::read_conf_file(const QString& path) {
    auto* text = widget<PlainPasteTextEdit>("conf_texte");
    text->clear();
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        QTextCursor cursor(text->document());
        bool first = true;
        for (const QString& line : text_lines(utf8_dropping_errors(file.readAll()))) {
            if (!first) cursor.insertBlock();
            first = false;
            const QTextCharFormat format = coloured(line.startsWith('#') ? Qt::blue : Qt::black);
            cursor.setBlockCharFormat(format);
            cursor.insertText(line, format);
        }
    } else {
        print_text(tr("Erreur lecture fichier Configuration : ") + path);
    }
    widget<QLineEdit>("conf_filename_text")->setText(short_filename(path));
    QTextCursor start(text->document());
    text->setTextCursor(start);
}

namespace {

// The spectral type named by the first "calib_file: p_<type>" line, if any.
QString library_type(const QString& text) {
    static const QRegularExpression key(R"(^[ \t]*calib_file[ \t]*:[ \t]*(\S+))",
                                        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = key.match(text);
    if (!match.hasMatch()) return {};
    const QString value = match.captured(1);
    return value.startsWith("p_") && value.size() > 2 ? value.mid(2) : QString();
}

}  // namespace

bool main_wnd_UI::conf_save_clicked() {
    const QString name = widget<QLineEdit>("conf_filename_text")->text();
    if (name.isEmpty() || korvane::has_directory_part(name.toStdString())) {
        print_text(tr("Nom de fichier de configuration invalide : ") + name);
        return true;
    }
    const QString target = state.configuration_file_dir + QDir::separator() + name + ".yaml";
    const QString text = document_text(widget<PlainPasteTextEdit>("conf_texte")->document());

    if (const QString type = library_type(text); !type.isEmpty()) {
        print_text(tr("Type spectral calib : ") + type);
        try {
            const QString nearest = pickles_closest_sptype(type.toUpper(), pickles_sptype).toUpper();
            if (nearest != type.toUpper()) {
                print_text(tr("*** Modifier le nom du fichier calib_file"));
                print_text(tr("Fichier pickles le plus proche : P_") + nearest);
                return true;
            }
        } catch (const InvalidSpectralType&) {
            return true;
        }
    }
    if (!save_user_file(ui, target, text.toUtf8())) return true;

    auto* list = widget<MyListWidget>("conf_list");
    if (list->findItems(name + ".yaml", Qt::MatchExactly | Qt::MatchCaseSensitive).isEmpty())
        list->addItem(name + ".yaml");
    return false;
}

void main_wnd_UI::conf_find_clicked() {
    const QString wanted = widget<QLineEdit>("conf_find_text")->text();
    if (wanted.isEmpty()) return;
    auto* text = widget<PlainPasteTextEdit>("conf_texte");
    if (text->find(wanted) || text->find(wanted, QTextDocument::FindBackward)) {
        widget<QLineEdit>("conf_line_text")->setText(QString::number(text->textCursor().blockNumber() + 1));
        return;
    }
    ui->statusBar()->showMessage(no_matches_text, status_time_ms);
}

void main_wnd_UI::conf_goto_line_clicked() {
    auto* text = widget<PlainPasteTextEdit>("conf_texte");
    QTextCursor cursor(text->document());
    text->setTextCursor(cursor);
    bool whole = false;
    const int line = widget<QLineEdit>("conf_line_text")->text().trimmed().toInt(&whole);
    if (!whole) return;
    const QTextBlock block = text->document()->findBlockByNumber(line - 1);
    if (line < 1 || !block.isValid() || block.text().isEmpty()) {
        ui->statusBar()->showMessage(tr("ligne vide"), status_time_ms);
        return;
    }
    cursor.setPosition(block.position());
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    text->setTextCursor(cursor);
}

QMenu* main_wnd_UI::conf_make_context_menu(const QPoint& position) {
    auto* text = widget<PlainPasteTextEdit>("conf_texte");
    QMenu* menu = text->createStandardContextMenu(position);
    QAction* first = menu->actions().isEmpty() ? nullptr : menu->actions().first();
    auto* colour = new QAction(tr("Colorer la sélection"), menu);
    connect(colour, &QAction::triggered, this, &main_wnd_UI::conf_color_selection);
    menu->insertAction(first, colour);
    menu->insertSeparator(first);
    return menu;
}

void main_wnd_UI::conf_context_menu(const QPoint& position) {
    QMenu* menu = conf_make_context_menu(position);
    menu->exec(widget<PlainPasteTextEdit>("conf_texte")->mapToGlobal(position));
    delete menu;
}

void main_wnd_UI::conf_color_selection() {
    auto* text = widget<PlainPasteTextEdit>("conf_texte");
    QTextCursor cursor = text->textCursor();
    if (!cursor.hasSelection()) return;
    cursor.mergeCharFormat(coloured(Qt::black));
}

void main_wnd_UI::conf_radio_clicked(int id) {
    QList<QPair<int, QString>> labels;
    if (id == 0) {
        conf_list_refresh();
        labels = modes_label;
    } else {
        const bool standard = id == 1;
        QStringList names;
        for (const auto& [name, mode] : extract_modes(state.configuration_file_dir))
            if ((mode >= 0) == standard) names << name;
        auto* list = widget<MyListWidget>("conf_list");
        list->clear();
        list->addItems(sorted(names));
        for (const auto& row : modes_label)
            if ((row.first >= 0) == standard || row.first == -9) labels << row;
    }
    auto* combo = widget<QComboBox>("conf_modes_combo");
    combo->clear();
    for (const auto& [mode, label] : labels) combo->addItem(label, mode);
    combo->setCurrentIndex(0);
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

void main_wnd_UI::conf_modes_select(int index) {
    if (index == 0) {
        conf_radio_clicked(widget<QButtonGroup>("buttonGroup_2")->checkedId());
        return;
    }
    const int item_mode = widget<QComboBox>("conf_modes_combo")->itemData(index).toInt();
    auto* list = widget<MyListWidget>("conf_list");
    list->clear();
    for (const auto& [name, mode] : extract_modes(state.configuration_file_dir)) {
        if (!listed_for(item_mode, mode)) continue;
        auto* item = new QListWidgetItem(name, list);
        if (mode != 0 && mode != 1) item->setForeground(QColor("darkgray"));
    }
}

void main_wnd_UI::update_conf_file(const QString& key, const QString& value) {
    auto* text = widget<PlainPasteTextEdit>("conf_texte");
    QTextDocument* document = text->document();
    const QTextCharFormat green = coloured(QColor("seagreen"));
    QTextCursor found = document->find(key, QTextCursor(document));
    if (!found.isNull()) {
        found.movePosition(QTextCursor::StartOfBlock);
        found.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        found.insertText(key + value, green);
        return;
    }
    const QString name = key.chopped(key.endsWith('[') ? 3 : 2);
    print_text(tr("Ajout du mot clef en fin de fichier config : ") + name);
    QTextCursor end(document);
    end.movePosition(QTextCursor::End);
    if (!document->isEmpty()) end.insertBlock();
    end.insertText(key + value, green);
}
