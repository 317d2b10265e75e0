// The core's own helpers, without any window: the cause of a failure in
// Italian and the counts that agree with their number.

#include "core/Failure.h"
#include "core/Plural.h"

#include <QTest>

#include <cerrno>

class TestCore : public QObject {
    Q_OBJECT
private slots:
    // Every cause a user can act on has its own words; none is the bare number.
    void causeOfEachSystemError_data() {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("cause");
        QTest::newRow("ENOENT") << ENOENT << QStringLiteral("cartella non trovata");
        QTest::newRow("EISDIR") << EISDIR << QStringLiteral("al posto del file c'\u00e8 una cartella");
        QTest::newRow("EACCES") << EACCES << QStringLiteral("permesso negato");
        QTest::newRow("EPERM") << EPERM << QStringLiteral("permesso negato");
        QTest::newRow("ENOSPC") << ENOSPC << QStringLiteral("spazio su disco esaurito");
        QTest::newRow("EDQUOT") << EDQUOT << QStringLiteral("spazio su disco esaurito");
        QTest::newRow("EROFS") << EROFS << QStringLiteral("disco di sola lettura");
        QTest::newRow("EFBIG") << EFBIG << QStringLiteral("file troppo grande per il sistema");
        QTest::newRow("EWOULDBLOCK") << EWOULDBLOCK << QStringLiteral("bloccato da un altro programma");
        QTest::newRow("ENOTDIR") << ENOTDIR << QStringLiteral("al suo posto c'\u00e8 un file");
        QTest::newRow("EIO") << EIO << QStringLiteral("errore di lettura o scrittura sul disco");
        QTest::newRow("no file, no folder") << int(Failure::NotAFile)
                                            << QStringLiteral("al suo posto c'\u00e8 una pipe o un "
                                                              "dispositivo, non un file");
        QTest::newRow("other") << ENOEXEC << QStringLiteral("errore di sistema %1").arg(ENOEXEC);
    }
    void causeOfEachSystemError() {
        QFETCH(int, error);
        QFETCH(QString, cause);
        QCOMPARE(Failure::Cause(error), cause);
    }

    void aFolderInThePlaceNamesWhatWasWritten() {
        QCOMPARE(Failure::Cause(EISDIR, QStringLiteral("della copia")),
                 QStringLiteral("al posto della copia c'\u00e8 una cartella"));
    }

    void countsAgreeWithTheirNumber_data() {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("words");
        QTest::newRow("0") << qint64(0) << QStringLiteral("0 schede importate") << QStringLiteral("caratteri");
        QTest::newRow("1") << qint64(1) << QStringLiteral("1 scheda importata") << QStringLiteral("carattere");
        QTest::newRow("2") << qint64(2) << QStringLiteral("2 schede importate") << QStringLiteral("caratteri");
        QTest::newRow("11") << qint64(11) << QStringLiteral("11 schede importate") << QStringLiteral("caratteri");
    }
    void countsAgreeWithTheirNumber() {
        QFETCH(qint64, n);
        QFETCH(QString, count);
        QFETCH(QString, words);
        QCOMPARE(Italian::Count(n, "scheda importata", "schede importate"), count);
        QCOMPARE(Italian::Agree(n, "carattere", "caratteri"), words);
    }
};

QTEST_GUILESS_MAIN(TestCore)
#include "test_core.moc"
