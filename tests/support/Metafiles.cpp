/*
 * Locates the metafile test fixtures and fills QtTest data tables with the good logos and with
 * broken copies that the picture loader must reject.
 */
#include "support/Metafiles.h"

#include <QByteArray>
#include <QFile>
#include <QTest>

QString MetafileFixture(const QString& fileName)
{
    // VARNEL_METAFILE_DIR is a string literal, joined to the slash at compile time.
    return QStringLiteral(VARNEL_METAFILE_DIR "/") + fileName;
}

void AddMetafileLogoRows()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("emf") << QStringLiteral("logo.emf");
    QTest::newRow("wmf") << QStringLiteral("logo.wmf");
}

void AddUnreadableMetafileRows()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("reason");
    QFile emf(MetafileFixture(QStringLiteral("logo.emf")));
    // If the file cannot be opened, QVERIFY returns from this function, so no broken rows are
    // added.
    QVERIFY(emf.open(QIODevice::ReadOnly));
    const QByteArray good = emf.readAll();
    const QString notEmf
        = QStringLiteral("O arquivo não é um metarquivo EMF válido: está danificado ou é de outro tipo.");
    // Keeps the first half of the good EMF's bytes.
    QTest::newRow("corrupt emf") << QStringLiteral("logo.emf") << good.left(good.size() / 2) << notEmf;
    // Whole but for its last record and a little of the one before.
    QTest::newRow("emf without its end") << QStringLiteral("logo.emf") << good.left(good.size() - 24) << notEmf;
    QTest::newRow("wmf that is text")
        << QStringLiteral("logo.wmf") << QByteArray("LOGOTIPO DA EMPRESA\r\n")
        << QStringLiteral("O arquivo não é um metarquivo WMF válido: está danificado ou é de outro tipo.");
}
