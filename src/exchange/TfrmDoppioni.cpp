#include "exchange/TfrmDoppioni.h"

#include "archive/Archivio.h"
#include "core/CodePage.h"
#include "core/Failure.h"
#include "archive/Doubles.h"
#include "card/TfrmClienti.h"
#include "platform/Look.h"
#include "platform/Messages.h"
#include "platform/Window.h"
#include "search/ListLine.h"
#include "search/Ricerca.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScreen>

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
    lblGruppi_->setFont(Look::Font(Look::Face::Verdana, 12, true));
    Look::SetRole(lblGruppi_, "notice");

    // The list stays open while its cards are looked at: where the screen
    // has room it stands under the card's first section, so that the card a
    // line loads shows its name, birth data and address above the list.
    QWidget* first = frmClienti ? frmClienti->findChild<QWidget*>(QStringLiteral("shpSezione01"))
                                : nullptr;
    if (first && first->isVisible() && screen()) {
        const QRect area = screen()->availableGeometry();
        const int top = first->mapToGlobal(QPoint(0, first->height())).y() + 8;
        constexpr int TitleBar = 32; // room for the window manager's frame
        if (top + height() + TitleBar <= area.bottom() + 1)
            move(frameGeometry().x(), top);
    }
}

void TfrmDoppioni::CardShown(int number) {
    // Said in the window, which the card window's fields stand behind.
    lblGruppi_->setText(groupsText() + QStringLiteral(" Mostrata la scheda n. %1.").arg(number));
}

QString TfrmDoppioni::groupsText() const {
    return groups_ == 0 ? QStringLiteral("Nessuna scheda doppia in archivio.")
                        : QStringLiteral("Gruppi di schede doppie: %1.").arg(groups_);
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
        // For each card number: -1, -2 while its line is wanted, then the
        // place of its line in `lines`.
        std::vector<qsizetype> lineOf;
        {
            // Both passes see the archive as one: no other copy of the program
            // writes it in between.
            TArchivio::ReadPass pass(archivio);
            index.Scan(archivio);
            groups = index.Groups(false);
            int first = 0, last = 0;
            for (const auto& g : groups)
                for (const Doubles::Card& c : g.cards) {
                    first = first == 0 ? c.number : std::min(first, c.number);
                    last = std::max(last, c.number);
                }
            lineOf.assign(std::size_t(last) + 1, -1);
            for (const auto& g : groups)
                for (const Doubles::Card& c : g.cards)
                    lineOf[std::size_t(c.number)] = -2;
            // The lines of the cards of the groups, in archive order.
            if (first > 0) {
                archivio.Seek(first - 1);
                archivio.Scan([&](const TScheda& scheda, int n) {
                    if (n > last || lineOf[std::size_t(n)] != -2)
                        return;
                    // The card's number before its line, so that each card of
                    // a group can be told from the others.
                    char line[NumberWidth + ListLine::MaxSize];
                    const int prefix = std::snprintf(line, sizeof line, "  n. %-7d", n);
                    const int size =
                        ListLine::BuildInto(scheda, Campo::Note, line + prefix) + prefix;
                    lineOf[std::size_t(n)] = lines.size();
                    lines.AddLine(QByteArrayView(line, size), n);
                });
            }
        }
        archivio.Close();
        // Then each group's heading, and every line put in group order.
        std::vector<qsizetype> order;
        for (const auto& g : groups) {
            order.push_back(lines.size());
            lines.AddLine(CodePage::ToWin1252(QStringLiteral("%1: %2 (%3 schede)")
                                                  .arg(heading(g.kind), g.key)
                                                  .arg(g.cards.size())),
                          0);
            for (const Doubles::Card& c : g.cards) {
                qsizetype& at = lineOf[std::size_t(c.number)];
                // A card the second pass did not reach (the file cut short
                // under it) keeps its place, without a line.
                if (at < 0) {
                    at = lines.size();
                    lines.AddLine(QByteArrayView(), c.number);
                }
                order.push_back(at);
            }
        }
        lines.Arrange(order);
        groups_ = int(groups.size());
    } catch (const EArchivio& e) {
        // Nothing of a pass cut short: the lines would stand out of order.
        showLines(Ricerca::Elenco());
        lblGruppi_->clear();
        Messages::Plain(AccessFailureText, Failure::Informative(e.error()), this);
        return;
    }
    showLines(std::move(lines));
    resetFind();
    lblGruppi_->setText(groupsText());
    lstRecords_->setFocus(Qt::OtherFocusReason);
}
