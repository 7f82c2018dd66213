// The English catalogue against the sources: every text that lupdate finds in the editor's code
// (tr) and forms is translated by the catalogue the program installs, so that a text added
// without its translation, or a form text missed, fails here.
#include <QLibraryInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include "editor/common/paths.h"
#include "editor/shell/translator.h"
#include "tests/support/editor_test_main.h"

class CatalogueTest : public QObject {
    Q_OBJECT
private slots:
    void every_editor_text_is_translated() {
        const QString root = QDir::cleanPath(QString(KORVANE_TEST_DATA) + "/../..");
        QTemporaryDir scratch;
        const QString extracted = scratch.filePath("found.ts");
        QProcess lupdate;
        lupdate.setProcessChannelMode(QProcess::MergedChannels);
        lupdate.start(QLibraryInfo::path(QLibraryInfo::BinariesPath) + "/lupdate",
                      {"-locations", "none", root + "/editor", root + "/resources/forms", "-ts", extracted});
        QVERIFY(lupdate.waitForFinished(120000));
        QCOMPARE(lupdate.exitCode(), 0);

        EditorTranslator catalogue;
        QVERIFY(catalogue.load(resource_path("lang_EN.qm")));
        QFile file(extracted);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        QString context;
        QStringList untranslated;
        int texts = 0;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement) continue;
            if (xml.name() == u"name") context = xml.readElementText();
            if (xml.name() != u"source") continue;
            const QString source = xml.readElementText();
            ++texts;
            const QByteArray context_bytes = context.toUtf8();
            const QByteArray source_bytes = source.toUtf8();
            if (catalogue.translate(context_bytes.constData(), source_bytes.constData()).isEmpty())
                untranslated << context + ": " + source;
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QVERIFY(texts > 200);
        QVERIFY2(untranslated.isEmpty(), qPrintable(untranslated.join('\n')));
    }
};

KORVANE_EDITOR_TEST_MAIN(CatalogueTest)
#include "catalogue_test.moc"
