#include "attach/Misc.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QTest>

// Stands in for the desktop's open command: a script that writes the number of
// arguments it got and each argument, NUL-terminated, into a file.
class RecordingCommand {
public:
    RecordingCommand() {
        const QByteArray script = "#!/bin/sh\n"
                                  "printf '%s\\0' \"$#\" \"$@\" > '" +
                                  record().toUtf8() + "'\n";
        folder_.write(QStringLiteral("open-command"), script);
        QFile::setPermissions(folder_.file(QStringLiteral("open-command")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        TMisc::SetCommandForTests(folder_.file(QStringLiteral("open-command")));
    }
    ~RecordingCommand() { TMisc::SetCommandForTests(QString()); }

    QString record() const { return folder_.file(QStringLiteral("record")); }
    QString marker() const { return folder_.file(QStringLiteral("marker")); }
    bool ran() const { return QFile::exists(record()); }
    void reset() const { QFile::remove(record()); }

    // The arguments of the last run; empty when the command did not run.
    QStringList arguments() const {
        QList<QByteArray> parts = folder_.read(QStringLiteral("record")).split('\0');
        if (parts.isEmpty())
            return {};
        parts.removeLast(); // after the last terminator
        QStringList args;
        for (const QByteArray& p : parts.mid(1))
            args << QString::fromUtf8(p);
        if (parts.value(0).toInt() != args.size())
            qWarning("argument count %s, got %lld", parts.value(0).constData(),
                     qlonglong(args.size()));
        return args;
    }

private:
    ScratchFolder folder_;
};

class TestAttach : public QObject {
    Q_OBJECT
private slots:
    void openPassesTargetAsOneArgument_data();
    void openPassesTargetAsOneArgument();
    void openIgnoresFailingCommand();
};

void TestAttach::openPassesTargetAsOneArgument_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("argument");
    auto row = [](const char* name, const QString& target, const QString& argument) {
        QTest::newRow(name) << target << argument;
    };
    const QString same; // the argument is the target itself
    row("blanks", QStringLiteral("/home/anna/Documenti/carta d identità.pdf"), same);
    row("apostrophe", QStringLiteral("/srv/clienti/l'Aquila/contratto di D'Angelo.odt"), same);
    row("double quotes", QStringLiteral("/tmp/il \"vecchio\" preventivo.txt"), same);
    row("ampersand", QStringLiteral("/tmp/Rossi & figli.pdf"), same);
    row("semicolon", QStringLiteral("/tmp/a; touch MARKER"), same);
    row("command substitution", QStringLiteral("/tmp/$(touch MARKER).pdf"), same);
    row("backquotes", QStringLiteral("/tmp/`touch MARKER`.pdf"), same);
    row("pipe and redirection", QStringLiteral("/tmp/a | touch MARKER > b"), same);
    row("mail with blanks",
        QStringLiteral("mailto:a@b.it?subject=Software Rubricora&body=Salve, x:"), same);
    row("bare mailto", QStringLiteral("mailto:"), same);
    row("empty", QString(), same);
    row("leading dash", QStringLiteral("-rf file.pdf"), QStringLiteral("./-rf file.pdf"));
    row("leading double dash", QStringLiteral("--help"), QStringLiteral("./--help"));
}

void TestAttach::openPassesTargetAsOneArgument() {
    QFETCH(QString, target);
    QFETCH(QString, argument);
    RecordingCommand command;
    target.replace(QStringLiteral("MARKER"), command.marker());
    argument = argument.isNull() ? target : argument;

    TMisc::Open(target);

    QVERIFY(command.ran());
    QCOMPARE(command.arguments(), QStringList{argument});
    QVERIFY2(!QFile::exists(command.marker()), "part of the target was run as a command");
}

void TestAttach::openIgnoresFailingCommand() {
    ScratchFolder folder;
    // A command that does not exist, and one that fails: Open returns quietly.
    TMisc::SetCommandForTests(folder.file(QStringLiteral("no-such-command")));
    TMisc::Open(QStringLiteral("/tmp/x.pdf"));
    folder.write(QStringLiteral("fail"), "#!/bin/sh\necho rotto >&2\nexit 3\n");
    QFile::setPermissions(folder.file(QStringLiteral("fail")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    TMisc::SetCommandForTests(folder.file(QStringLiteral("fail")));
    TMisc::Open(QStringLiteral("/tmp/x.pdf"));
    TMisc::SetCommandForTests(QString());
}

QTEST_MAIN(TestAttach)
#include "test_attach.moc"
