// count: how many cards the archive holds.

#include "archive/Archivio.h"
#include "cli/Commands.h"

namespace Cli {
namespace {

class Count : public Command {
public:
    const CommandDoc& doc() const override {
        static const CommandDoc doc{
            QStringLiteral("count"),
            QStringLiteral("count"),
            QStringLiteral("conta le schede dell'archivio"),
            QStringLiteral("Scrive il numero delle schede dell'archivio: le schede intere che "
                           "il file contiene, tranne quelle eliminate."),
            {}};
        return doc;
    }

    int run(Context& context) const override {
        if (!context.arguments().isEmpty())
            return context.usage(QStringLiteral("Il comando non vuole argomenti."));
        TArchivio archivio;
        if (!context.openForReading(archivio))
            return Failure;
        int count = 0;
        try {
            // Where the bytes lie, holes stepped over: a sparse archive of a
            // terabyte is counted in the time its cards take.
            archivio.Scan([&count](const TScheda& scheda, int) {
                count += IsErased(scheda) ? 0 : 1;
            });
        } catch (const EArchivio& e) {
            return context.accessFailure(e.error());
        }
        return context.write(QByteArray::number(count) + '\n') ? Success : Failure;
    }
};

} // namespace

const Command& CountCommand() {
    static const Count command;
    return command;
}

} // namespace Cli
