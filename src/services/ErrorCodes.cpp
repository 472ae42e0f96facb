// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/ErrorCodes.h"

#include <algorithm>
#include <iterator>

namespace vantix {

namespace {

// One row of the message table: a negative code and its text as a string literal.
struct ErrorText
{
    int code;
    const char *message;
};

// Searched linearly, so row order does not affect lookups; if a code were listed twice the first
// row would win. Codes not listed, such as -66 or -89 to -91, get the unknown text from
// errorMessage. The texts go into the packet page unescaped, which is how the markup in the -3 row
// is shown there. The -999 row matches ErrorCode::TestError.
constexpr ErrorText kErrors[] = {
    {-999, "This is a dummy error message used for testing"},
    {-100, "TgameUDP1.storeSourceChallenge challenge storage failed"},
    {-99, "parser.identify packet failed"},
    {-98, "parser.updateserverlist failed on filter/update"},
    {-97, "TgameUDP1.create failed on creating GeoIP objects"},
    {-96, "TgameUDP1.send failed on saving ping information"},
    {-95, "TgameUDP1.send failed on resolving host"},
    {-94, "parser.disposeplayers failed walking/disposing player sets"},
    {-93, "parser.disposerules failed walking/disposing rule sets"},
    {-92, "parser.sortplayers failed"},
    {-88, "parser.checkplayers failed updating a non existing player"},
    {-87, "parser.updatebuddynode failed moving a partial match"},
    {-86, "parser.updatebuddynode failed moving a fulltext match"},
    {-85, "parser.checkplayers failed checking for new players"},
    {-84, "parser.checkplayers add non existing player to list failure"},
    {-83, "parser.checkplayers check for non existing players failure"},
    {-82, "parser.checkplayers general error"},
    {-81, "parser.checkplayers couldnt delete a node"},
    {-80, "fileIO.loadbuddylist caused an exception"},
    {-79, "fileIO.setP2Pinfo caused an exception"},
    {-78, "fileIO.getP2Pinfo caused an exception"},
    {-77, "ParserThread gamespy caused an exception"},
    {-76, "setup.updatecolours could not apply colour settings to setup page"},
    {-75, "Addline failed to update texts"},
    {-74, "Could not save colour scheme"},
    {-73, "Could not load colour scheme"},
    {-72, "ParserThread failed to init variables"},
    {-71, "ParserThread failed to assign packet data"},
    {-70, "ParserThread failed to increase threadcount"},
    {-69, "vhttp.get failed to retrieve the web data"},
    {-68, "fileIO.getgameinfo failed to load the game database"},
    {-67, "Join_start could not initiate the join procedures"},
    {-65, "ParserThread could not move node (synchronized)"},
    {-64, "ParserThread dispose packet caused an exception"},
    {-63, "ParserThread postupdate caused an exception"},
    {-62, "ParserThread hl_players caused an exception"},
    {-61, "ParserThread hl_details caused an exception"},
    {-60, "ParserThread hl_infostring caused an exception"},
    {-59, "ParserThread hl_rules caused an exception"},
    {-58, "ParserThread q3 caused an exception"},
    {-57, "ParserThread q3_infostring caused an exception"},
    {-56, "ParserThread hl_serverelist caused an exception"},
    {-55, "ParserThread q3_serverlist caused an exception"},
    {-54, "ParserThread failed to assign packet data to variable"},
    {-53, "ParserThread.updateserverlist_rulesinfo could not update rules information"},
    {-52, "TgameUDP1.read3 caused an exception saving the packet object"},
    {-51, "TgameUDP1.joinquery could not send a UDP packet"},
    {-50, "Join game init routine failed"},
    {-49, "Load-State routine failed"},
    {-48, "Save-State routine failed"},
    {-47, "TfileIO.exportlist failed trying to save server info"},
    {-46, "TfileIO.importlist failed trying to load server info"},
    {-45, "Tform1.findnodefromip failed trying to match a node from an IP/port"},
    {-44, "toolbar_button_refresh failed trying to queue up UDP queries"},
    {-43, "Tthreadparse.updateserverlist_playerinfo failed trying to update player/server info"},
    {-42, "Tthreadparse.findnodefromip failed trying to match a node from an IP/port"},
    {-41, "Serverlist_clearall failed disposing of server/player data"},
    {-40, "A directory path for Vantix4s installation could not be found under HKEY_CURRENT_USER"},
    {-39, "TThreadsend.send failed to send a UDP packet"},
    {-38, "TGameUDP.clearbufferout failed"},
    {-37, "TGameUDP.destroy failed"},
    {-36, "UpdateRateLimits failed"},
    {-35, "Serverlist.beforecellpaint failed"},
    {-34, "Serverlist.getimageindex failed"},
    {-33, "Serverlist.painttext failed"},
    {-32, "InterfaceTimer failed when updating"},
    {-31, "InterfaceTimer failed when updating the statusbar"},
    {-30, "Serverlist.GetText failed"},
    {-29, "Add_singleserver failed trying to add a server to the serverlist"},
    {-28, "FormCreate : A minor startup function failed"},
    {-27, "FormCreate : A major startup function failed"},
    {-26, "FormCreate : A critical startup function failed"},
    {-25, "FormClose failed"},
    {-24, "UpdateGameInfo failed to update the server display with server information"},
    {-23, "UpdatePlayerInfo failed to update the server display with player information"},
    {-22, "UpdatePlayerIcons failed to update the server display"},
    {-21, "UpdateDebugInfo failed to update the debug area"},
    {-20, "UpdateServerInfo failed in displaying the Q3 server information"},
    {-19, "TThreadParse.UpdateServerlist_Single failed trying to udpate serverlist nodes with server data"},
    {-18, "UpdateServerInfo failed in displaying the HL server information"},
    {-17, "UpdateServerInfo failed in displaying the HL player information"},
    {-16, "TgameUDP1.send could not update the ping cache entry"},
    {-15, "TgameUDP1.send_query could not flush the ping cache"},
    {-14, "TgameUDP1.send_query could not send a UDP packet"},
    {-13, "TgameUDP1.read caused an exception saving the packet object"},
    {-12, "TgameUDP1.read caused an exception working out the ping time"},
    {-11, "TgameUDP1.read could not read the data stream"},
    {-10, "TgameUDP1 Could not store/update the ping cache entry"},
    {-9, "TgameUDP1 could not flush the ping cache"},
    {-8, "TgameUDP1.send could not send a UDP packet"},
    {-7, "TThreadSend.Execute caused an exception trying to process bufferout"},
    {-6, "TgameUDP1.create could not create the Parser Object"},
    {-5, "TgameUDP1.create could not create the Sender Thread"},
    {-4, "TgameUDP1.create could not create pointer stores or buffers"},
    {-3,
     "TgameUDP1.create could not activate UDP objects<BR><font color=red><B>HINT : </B>Please try selecting "
     "a correct network adapter from the Setup->Network section.</font>"},
    {-2, "TThreadParse.Updateserverlist failed trying to udpate serverlist nodes with server data"},
    {-1, "TThreadParse.Execute crashed trying to parse packet data"},
};

// Returns a pointer into the static table, which lives for the whole program, or nullptr when the
// code is not listed.
const ErrorText *find(int code)
{
    const auto it = std::find_if(std::begin(kErrors), std::end(kErrors),
                                 [code](const ErrorText &e) { return e.code == code; });
    // The end iterator means no match and is turned into nullptr, so callers test a plain pointer.
    return it == std::end(kErrors) ? nullptr : it;
}

} // namespace

QString errorMessage(int code)
{
    // The table texts are plain literals read as Latin-1; e.g. -48 gives "Save-State routine
    // failed".
    if (const ErrorText *e = find(code))
        return QString::fromLatin1(e->message);
    // Example: -66 gives "Unknown Error Code [-66]"; a positive code such as 5 gives "Unknown
    // Error Code [5]".
    return QStringLiteral("Unknown Error Code [") + QString::number(code) + QLatin1Char(']');
}

bool isKnownErrorCode(int code)
{
    // True exactly for the codes in the table, the test code -999 included.
    return find(code) != nullptr;
}

// Only these six codes make ErrorReporter write packet.html; every other code, listed or not,
// returns false, and a packet passed with it is not written.
bool isPacketError(int code)
{
    switch (code) {
    case -62:
    case -61:
    case -60:
    case -59:
    case -2:
    case -1:
        return true;
    default:
        return false;
    }
}

QString errorLine(int code)
{
    // Example: errorLine(-21) gives "ERROR [-21] UpdateDebugInfo failed to update the debug area";
    // the unlisted -66 gives "ERROR [-66] Unknown Error Code [-66]", with the code shown twice.
    return QStringLiteral("ERROR [") + QString::number(code) + QStringLiteral("] ") + errorMessage(code);
}

} // namespace vantix
