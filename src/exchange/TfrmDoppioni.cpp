#include "exchange/TfrmDoppioni.h"

#include "archive/Archivio.h"
#include "archive/CodePage.h"
#include "archive/Doubles.h"
#include "platform/Look.h"
#include "platform/Messages.h"
#include "platform/Window.h"
#include "search/ListLine.h"
#include "search/Ricerca.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

#include <algorithm>
#include <vector>

namespace {

// Room for "  n. " and a card number.
constexpr int NumberWidth = 24;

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
        std::vector<Doubles::Index::Group> groups;
        // The cards of the groups in archive order, and their lines in the
        // same order.
        std::vector<int> wanted;
        Ricerca::Elenco cardLines;
        {
            // Both passes see the archive as one: no other copy of the program
            // writes it in between.
            TArchivio::ReadPass pass(archivio);
            index.Scan(archivio);
            groups = index.Groups();
            for (const auto& g : groups)
                for (const Doubles::Card& c : g.cards)
                    wanted.push_back(c.number);
            std::sort(wanted.begin(), wanted.end());
            wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
            if (!wanted.empty()) {
                auto next = wanted.cbegin();
                archivio.Seek(wanted.front() - 1);
                archivio.Scan([&](const TScheda& scheda, int n) {
                    if (next == wanted.cend() || *next != n)
                        return;
                    ++next;
                    // The card's number before its line, so that each card of
                    // a group can be told from the others.
                    char line[NumberWidth + ListLine::MaxSize];
                    const int prefix = std::snprintf(line, sizeof line, "  n. %-7d", n);
                    const int size =
                        ListLine::BuildInto(scheda, Campo::Note, line + prefix) + prefix;
                    cardLines.AddLine(QByteArrayView(line, size), n);
                });
            }
        }
        archivio.Close();
        for (const auto& g : groups) {
            lines.AddLine(CodePage::ToWin1252(QStringLiteral("%1: %2 (%3 schede)")
                                                  .arg(heading(g.kind), g.key)
                                                  .arg(g.cards.size())),
                          0);
            for (const Doubles::Card& c : g.cards) {
                const auto at = std::lower_bound(wanted.cbegin(), wanted.cend(), c.number);
                const qsizetype i = at - wanted.cbegin();
                // A card the second pass did not reach (the file cut short
                // under it) keeps its place, without a line.
                const bool read = i < cardLines.size() && cardLines.position(i) == c.number;
                lines.AddLine(read ? cardLines.line(i) : QByteArrayView(), c.number);
            }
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
