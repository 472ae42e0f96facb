// SPDX-License-Identifier: GPL-3.0-or-later
#include "join/ConnectArguments.h"

#include <QRegularExpression>

namespace vantix {

namespace {

// Bit flags naming which server values a branch of build() has put into its arguments; build()
// checks just those before it hands the arguments out.
enum class Needs { Nothing = 0, Mod = 1, Address = 2, QueryPort = 4, GamePort = 8 };
// The two operator| overloads let a chain such as Needs::Mod | Needs::Address | Needs::QueryPort
// fold into a plain int: the first pair gives an int, and each further flag uses the int overload.
constexpr int operator|(Needs a, Needs b)
{
    return int(a) | int(b);
}
constexpr int operator|(int a, Needs b)
{
    return a | int(b);
}
// Tests one flag in a set. For example, set 7 (Mod|Address|QueryPort) tested for GamePort (8)
// gives 7 & 8 = 0, so false.
constexpr bool has(int set, Needs n)
{
    return (set & int(n)) != 0;
}

// The flag and the password are separate arguments, so a password with blanks in it stays one
// argument.
QStringList passwordPart(const char *flag, const QString &password)
{
    // An unknown password leaves the flag on its own, as a command line ending
    // in "+password " reaches the game.
    QStringList out{QString::fromLatin1(flag)};
    if (!password.isEmpty())
        out.append(password);
    return out;
}

// Each file becomes its own "-rez" pair, in the given order: {"A", "B"} gives -rez A -rez B.
QStringList rez(std::initializer_list<const char *> files)
{
    QStringList out;
    for (const char *file : files)
        out << QStringLiteral("-rez") << QString::fromLatin1(file);
    return out;
}

} // namespace

bool ConnectArguments::isSafeMod(const QString &mod)
{
    // The pattern is anchored at both ends and needs at least one character, so an empty mod, or
    // one with a blank or "+", fails. It is built once and reused across calls.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9._-]+$"));
    return pattern.match(mod).hasMatch();
}

bool ConnectArguments::isDottedIPv4(const QString &address)
{
    const QStringList parts = address.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString &part : parts) {
        // Allowing at most three digits keeps toInt in range and rejects signs, blanks and hex;
        // leading zeros such as "010" still pass.
        if (part.isEmpty() || part.size() > 3)
            return false;
        for (const QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        if (part.toInt() > 255)
            return false;
    }
    return true;
}

bool ConnectArguments::isPort(int port)
{
    // Accepts 1 to 65535; 0 and negative numbers fail.
    return port > 0 && port <= 65535;
}

ConnectArguments::Result ConnectArguments::build(const Tserverdata &server, const QString &password)
{
    const QString code = server.gametype.toString();
    const QString lower = code.toLower();
    const QString mod = server.modtype.toString();
    const QString addr = server.ip.toString();
    // The query string uses the query port (server.port) and the game string uses the game port;
    // each family below connects to one or the other.
    const QString query = addr + QLatin1Char(':') + QString::number(server.port);
    const QString game = addr + QLatin1Char(':') + QString::number(server.gameport);
    const QString gport = QString::number(server.gameport);
    // Compares the raw code exactly and case-sensitively; the later bfvietnam, swb and avp2 tests
    // use the lowered code instead.
    const auto in = [&code](std::initializer_list<const char *> codes) {
        for (const char *c : codes)
            if (code == QLatin1String(c))
                return true;
        return false;
    };

    // A code that matches no branch leaves needs and args empty, so the result is ok with no
    // arguments at all.
    int needs = int(Needs::Nothing);
    QStringList args;
    if (in({"HL", "Source"})) {
        needs = Needs::Mod | Needs::Address | Needs::QueryPort;
        args << QStringLiteral("-game") << mod << QStringLiteral("+connect") << query
             << QStringLiteral("-console") << QStringLiteral("-noforcemparms")
             << QStringLiteral("-noforcemaccel") << QStringLiteral("-noforceparms")
             << passwordPart("+password", password);
    } else if (code == QLatin1String("ET") && mod.toLower() != QLatin1String("etmain")) {
        // An ET server whose mod is anything other than etmain (in any case) gets fs_game; an
        // etmain server falls through to the plain ET branch below.
        needs = Needs::Mod | Needs::Address | Needs::QueryPort;
        args << QStringLiteral("+set") << QStringLiteral("fs_game") << mod << QStringLiteral("+connect")
             << query << passwordPart("+password", password);
    } else if (in({"WOLF", "ET", "Q3", "Q4", "Q4D", "Call of Duty", "Call of Duty 2", "CoD:United Offensive",
                   "D3", "Q2", "Warsow"})) {
        needs = Needs::Address | Needs::QueryPort;
        args << QStringLiteral("+connect") << query << passwordPart("+password", password);
    } else if (code == QLatin1String("QW")) {
        needs = Needs::Address | Needs::QueryPort;
        args << QStringLiteral("+connect") << query << passwordPart("-password", password);
    } else if (in({"UT", "UT2", "UNREAL2"})) {
        needs = Needs::Address | Needs::GamePort;
        args << game << passwordPart("+password", password);
    } else if (in({"MOHAA", "MOHAAB", "MOHAAS"})) {
        needs = Needs::Address | Needs::GamePort;
        args << QStringLiteral("+connect") << game << passwordPart("+password", password);
    } else if (code == QLatin1String("BFIELD1942") || code == QLatin1String("BF1942")) {
        needs = Needs::Mod | Needs::Address | Needs::GamePort;
        args << QStringLiteral("+restart") << QStringLiteral("1") << QStringLiteral("+game") << mod
             << QStringLiteral("+joinServer") << game;
        // BFIELD1942 always carries +password, even with no password after it; BF1942 carries it
        // only when a password is known.
        if (code == QLatin1String("BFIELD1942") || !password.isEmpty())
            args << passwordPart("+password", password);
    } else if (lower == QLatin1String("bfvietnam")) {
        needs = Needs::Address | Needs::GamePort;
        args << QStringLiteral("+restart") << QStringLiteral("1") << QStringLiteral("+joinServer") << game
             << QStringLiteral("+isInternet") << QStringLiteral("1") << passwordPart("+password", password);
    } else if (lower == QLatin1String("swb")) {
        needs = Needs::Address | Needs::GamePort;
        args << QStringLiteral("+connect") << game << passwordPart("+password", password);
    } else if (lower == QLatin1String("avp2") || lower == QLatin1String("avp2demo") ||
               lower == QLatin1String("avp2ph")) {
        needs = Needs::Address | Needs::GamePort;
        if (lower == QLatin1String("avp2"))
            args << rez({"AVP2.REZ", "SOUNDS.REZ", "AVP2L.REZ", "AVP2DLL.REZ", "MULTI.REZ", "avp2p.rez",
                         "avp2p1.rez"});
        else if (lower == QLatin1String("avp2demo"))
            args << QStringLiteral("-windowtitle") << QStringLiteral("Aliens vs. Predator 2")
                 << rez({"AVP2.REZ", "SOUNDS.REZ", "AVP2L.REZ", "AVP2DLL.REZ", "MULTI.REZ"});
        else
            args << rez({"AVP2.REZ", "SOUNDS.REZ", "MULTI.REZ", "AVP2DLL.REZ", "AVP2L.REZ", "AVP2P.REZ",
                         "AVP2P1.REZ", "AVP2X.REZ"});
        // The avp2 family takes the address and the game port as two separate arguments rather
        // than "addr:port", and takes a password only when one is known.
        args << QStringLiteral("+gsa") << QStringLiteral("1") << QStringLiteral("+gsa_ip") << addr
             << QStringLiteral("+gsa_port") << gport;
        if (!password.isEmpty())
            args << QStringLiteral("+gsa_pw") << password;
    }

    Result result;
    // The checks run in this order and stop at the first failure, so only one error is reported;
    // the arguments are filled in only when every check passes.
    if (has(needs, Needs::Mod) && !isSafeMod(mod))
        result.error =
            QStringLiteral("The server reports a mod that cannot be passed to the game safely (\"%1\"); "
                           "only letters, digits, '.', '_' and '-' are accepted.")
                .arg(mod);
    else if (has(needs, Needs::Address) && !isDottedIPv4(addr))
        result.error =
            QStringLiteral(
                "The server address \"%1\" is not a dotted IPv4 address; the game cannot be started.")
                .arg(addr);
    else if (has(needs, Needs::QueryPort) && !isPort(server.port))
        result.error =
            QStringLiteral("The server's query port %1 is not a valid port number.").arg(server.port);
    else if (has(needs, Needs::GamePort) && !isPort(server.gameport))
        result.error =
            QStringLiteral("The server's game port %1 is not a valid port number.").arg(server.gameport);
    else
        result.arguments = args;
    return result;
}

} // namespace vantix
