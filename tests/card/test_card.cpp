#include "card/TfrmClienti.h"

#include <QTest>

class TestCard : public QObject {
    Q_OBJECT
private slots:
    void builds() { TfrmClienti w; }
};

QTEST_MAIN(TestCard)
#include "test_card.moc"
