#include "exchange/TfrmDoppioni.h"

#include "archive/Archivio.h"
#include "archive/CodePage.h"
#include "archive/Doubles.h"
#include "platform/Look.h"
#include "platform/Messages.h"
#include "platform/Window.h"
#include "search/ListLine.h"
#include "search/Ricerca.h"

#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

#include <set>

namespace {

QString heading(Doubles::Kind kind) {
    switch (kind) {
    case Doubles::Kind::CodFisc:
        return QStringLiteral("Stesso codice fiscale");
    case Doubles::Kind::PartitaIva:
        return QStringLiteral("Stessa partita IVA");
    case Doubles::Kind::Email:
        return QStringLiteral("Stesso indirizzo e-mail");
    default:
        return QStringLiteral("Stesso nome");
    }
}

} // namespace

TfrmDoppioni::TfrmDoppioni(TfrmClienti* frmClienti, QWidget* parent)
    : ClientListWindow(frmClienti, Campo::Note, QStringLiteral("Schede doppie"), parent) {
    setObjectName(QStringLiteral("frmDoppioni"));
    Window::SetupFixed(this, QStringLiteral(" Schede doppie"), 862, 560);
    loadByNumber_ = true;

    QFrame* panContainer = makePanel("panContainer", QStringLiteral("Schede doppie in archivio"));
    buildResultPanel(panContainer, QStringLiteral("Schede doppie in archivio"));
    lblGruppi_ = new QLabel(panContainer);
    lblGruppi_->setObjectName(QStringLiteral("lblGruppi"));
    lblGruppi_->setGeometry(150, 482, 530, 32);
    lblGruppi_->setFont(Window::Font(QStringLiteral("Verdana"), 12, true));
    Look::SetRole(lblGruppi_, "notice");
}

void TfrmDoppioni::FormShow() {
    resetFind();
    Window::WaitCursor wait;
    Ricerca::Elenco lines;
    groups_ = 0;
    try {
        TArchivio archivio;
        archivio.Open(ArchivePath());
        Doubles::Index index{Doubles::Kind::CodFisc, Doubles::Kind::PartitaIva,
                             Doubles::Kind::Email, Doubles::Kind::Nome};
        index.Scan(archivio);
        const std::vector<Doubles::Index::Group> groups = index.Groups();
        // The cards of the groups, read once more for their lines.
        std::set<int> wanted;
        for (const auto& g : groups)
            for (const Doubles::Card& c : g.cards)
                wanted.insert(c.number);
        QHash<int, QByteArray> lineOf;
        char line[ListLine::MaxSize];
        for (const int n : wanted) {
            TScheda scheda;
            archivio.Seek(n - 1);
            archivio.Read(scheda);
            const int size = ListLine::BuildInto(scheda, Campo::Note, line);
            // The card's number before its line, so that each card of a
            // group can be told from the others.
            lineOf.insert(n, QByteArray("  n. ") + QByteArray::number(n).leftJustified(7, ' ') +
                                 QByteArray(line, size));
        }
        archivio.Close();
        for (const auto& g : groups) {
            lines.AddLine(CodePage::ToWin1252(QStringLiteral("%1: %2 (%3 schede)")
                                                  .arg(heading(g.kind), g.key)
                                                  .arg(g.cards.size())),
                          0);
            for (const Doubles::Card& c : g.cards)
                lines.AddLine(lineOf.value(c.number), c.number);
        }
        groups_ = int(groups.size());
    } catch (const EArchivio&) {
        showLines(std::move(lines));
        lblGruppi_->clear();
        Messages::Plain(AccessFailureText, this);
        return;
    }
    showLines(std::move(lines));
    resetFind();
    lblGruppi_->setText(groups_ == 0 ? QStringLiteral("Nessuna scheda doppia in archivio.")
                                     : QStringLiteral("Gruppi di schede doppie: %1.").arg(groups_));
    lstRecords_->setFocus(Qt::OtherFocusReason);
}
