// SPDX-License-Identifier: GPL-3.0-or-later
#include "join/LaunchCommand.h"

#include "join/ArgumentSplitter.h"
#include "join/ConnectArguments.h"
#include "join/PercentVariables.h"
#include "services/Settings.h"

#include <QFileInfo>

namespace vantix {

ProgramCommand LaunchCommand::forFile(const QString &file, const QStringList &arguments,
                                      const QString &workingDirectory, const Settings &settings)
{
    ProgramCommand command;
    command.workingDirectory = workingDirectory;
    if (file.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)) {
        // A blank or whitespace-only setting falls back to plain "wine". The ".exe" test above
        // ignores case, so "GAME.EXE" also goes through Wine, with the file as Wine's first
        // argument.
        QString wine = settings.string(SettingKey::wine).trimmed();
        if (wine.isEmpty())
            wine = QStringLiteral("wine");
        command.program = wine;
        command.arguments = QStringList{file} + arguments;
    } else {
        command.program = file;
        command.arguments = arguments;
    }
    return command;
}

// The game's arguments are assembled in a fixed order: the filter's commandline, then the user's
// parameters, then the connect arguments, then the filter's commandlineAppend. Parameters are
// split into arguments before substitution, so a substituted value stays inside its one argument.
// For example, "-map=%map%" with the map "dm;6" becomes the single argument "-map=dm 6".
LaunchCommand::Result LaunchCommand::build(const LaunchTuple &tuple, const Tserverdata &server,
                                           const QString &password, const JoinFilterValues &filter,
                                           const Settings &settings)
{
    Result result;
    const ConnectArguments::Result connect = ConnectArguments::build(server, password);
    // On a connect error nothing else is built and the command stays empty, so callers must check
    // ok() before starting anything.
    if (!connect.ok()) {
        result.error = connect.error;
        return result;
    }

    // The setting is read here from the Settings passed in. Always or Never is handed on in its
    // place, so substitution never falls back to the global instance.
    const auto encoding = settings.boolean(SettingKey::mirc_encodespecial_enable)
                              ? PercentVariables::PipeEncoding::Always
                              : PercentVariables::PipeEncoding::Never;
    QStringList args = ArgumentSplitter::split(filter.commandline);
    for (const QString &argument : ArgumentSplitter::split(tuple.parameters))
        args.append(PercentVariables::substituteInArgument(argument, server, password, encoding));
    args.append(connect.arguments);
    args.append(ArgumentSplitter::split(filter.commandlineAppend));
    result.gameArguments = args;

    // A Steam tuple runs its executable directly, even one ending in ".exe", so Wine is never put
    // around it.
    if (tuple.steam) {
        result.command.program = tuple.executable;
        result.command.arguments = args;
        result.command.workingDirectory = tuple.workingDirectory;
    } else {
        result.command = forFile(tuple.executable, args, tuple.workingDirectory, settings);
    }
    return result;
}

// Each occurrence of the password is masked, even inside a longer argument. An argument that is
// empty or holds a space is wrapped in double quotes so its boundaries show. For example, password
// "ab" and argument "+password ab" give "\"+password ********\"".
QString LaunchCommand::describe(const ProgramCommand &command, const QString &password)
{
    QStringList parts{command.program};
    for (QString argument : command.arguments) {
        if (!password.isEmpty())
            argument.replace(password, QStringLiteral("********"));
        if (argument.isEmpty() || argument.contains(QLatin1Char(' ')))
            argument = QLatin1Char('"') + argument + QLatin1Char('"');
        parts.append(argument);
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace vantix
