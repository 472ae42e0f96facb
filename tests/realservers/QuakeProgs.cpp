// SPDX-License-Identifier: GPL-3.0-or-later
#include "QuakeProgs.h"

#include <cstdint>
#include <iterator>
#include <string_view>
#include <vector>

namespace vantix::test {

namespace {

// Lowest byte first, e.g. 60 is written as 0x3C 0x00 0x00 0x00.
void put32(std::string &out, std::int32_t v)
{
    const auto u = std::uint32_t(v);
    for (int s = 0; s < 32; s += 8)
        out.push_back(char((u >> s) & 0xFF));
}

// Keeps only the low 16 bits, low byte first, for the type and offset fields of definitions.
void put16(std::string &out, int v)
{
    const auto u = std::uint16_t(v);
    out.push_back(char(u & 0xFF));
    out.push_back(char(u >> 8));
}

} // namespace

std::string quake1EmptyProgs()
{
    // Each definition writes its type as a 16-bit number, so this order fixes the values 0 to 6.
    enum Type { Void, String, Float, Vector, Entity, Field, Function };
    struct Def
    {
        Type type;
        const char *name;
    };
    // The system globals and entity fields of the layout the header CRC
    // names, in its order; engines find them by name.
    // clang-format off
    static const Def kGlobals[] = {
        {Entity, "self"}, {Entity, "other"}, {Entity, "world"}, {Float, "time"}, {Float, "frametime"},
        {Float, "force_retouch"}, {String, "mapname"}, {Float, "deathmatch"}, {Float, "coop"}, {Float, "teamplay"},
        {Float, "serverflags"}, {Float, "total_secrets"}, {Float, "total_monsters"}, {Float, "found_secrets"}, {Float, "killed_monsters"},
        {Float, "parm1"}, {Float, "parm2"}, {Float, "parm3"}, {Float, "parm4"}, {Float, "parm5"},
        {Float, "parm6"}, {Float, "parm7"}, {Float, "parm8"}, {Float, "parm9"}, {Float, "parm10"},
        {Float, "parm11"}, {Float, "parm12"}, {Float, "parm13"}, {Float, "parm14"}, {Float, "parm15"},
        {Float, "parm16"}, {Vector, "v_forward"}, {Vector, "v_up"}, {Vector, "v_right"}, {Float, "trace_allsolid"},
        {Float, "trace_startsolid"}, {Float, "trace_fraction"}, {Vector, "trace_endpos"}, {Vector, "trace_plane_normal"}, {Float, "trace_plane_dist"},
        {Entity, "trace_ent"}, {Float, "trace_inopen"}, {Float, "trace_inwater"}, {Entity, "msg_entity"}, {Function, "main"},
        {Function, "StartFrame"}, {Function, "PlayerPreThink"}, {Function, "PlayerPostThink"}, {Function, "ClientKill"}, {Function, "ClientConnect"},
        {Function, "PutClientInServer"}, {Function, "ClientDisconnect"}, {Function, "SetNewParms"}, {Function, "SetChangeParms"},
    };
    static const Def kFields[] = {
        {Float, "modelindex"}, {Vector, "absmin"}, {Vector, "absmax"}, {Float, "ltime"}, {Float, "movetype"},
        {Float, "solid"}, {Vector, "origin"}, {Vector, "oldorigin"}, {Vector, "velocity"}, {Vector, "angles"},
        {Vector, "avelocity"}, {Vector, "punchangle"}, {String, "classname"}, {String, "model"}, {Float, "frame"},
        {Float, "skin"}, {Float, "effects"}, {Vector, "mins"}, {Vector, "maxs"}, {Vector, "size"},
        {Function, "touch"}, {Function, "use"}, {Function, "think"}, {Function, "blocked"}, {Float, "nextthink"},
        {Entity, "groundentity"}, {Float, "health"}, {Float, "frags"}, {Float, "weapon"}, {String, "weaponmodel"},
        {Float, "weaponframe"}, {Float, "currentammo"}, {Float, "ammo_shells"}, {Float, "ammo_nails"}, {Float, "ammo_rockets"},
        {Float, "ammo_cells"}, {Float, "items"}, {Float, "takedamage"}, {Entity, "chain"}, {Float, "deadflag"},
        {Vector, "view_ofs"}, {Float, "button0"}, {Float, "button1"}, {Float, "button2"}, {Float, "impulse"},
        {Float, "fixangle"}, {Vector, "v_angle"}, {Float, "idealpitch"}, {String, "netname"}, {Entity, "enemy"},
        {Float, "flags"}, {Float, "colormap"}, {Float, "team"}, {Float, "max_health"}, {Float, "teleport_time"},
        {Float, "armortype"}, {Float, "armorvalue"}, {Float, "waterlevel"}, {Float, "watertype"}, {Float, "ideal_yaw"},
        {Float, "yaw_speed"}, {Entity, "aiment"}, {Entity, "goalentity"}, {Float, "spawnflags"}, {String, "target"},
        {String, "targetname"}, {Float, "dmg_take"}, {Float, "dmg_save"}, {Entity, "dmg_inflictor"}, {Entity, "owner"},
        {Vector, "movedir"}, {String, "message"}, {Float, "sounds"}, {String, "noise"}, {String, "noise1"},
        {String, "noise2"}, {String, "noise3"},
    };
    // Functions the engine calls, then the spawn functions of our maps' entities.
    static const char *const kFunctions[] = {
        "main", "StartFrame", "PlayerPreThink", "PlayerPostThink", "ClientKill",
        "ClientConnect", "PutClientInServer", "ClientDisconnect", "SetNewParms", "SetChangeParms",
        "worldspawn", "info_player_start", "info_player_deathmatch",
    };
    // clang-format on
    constexpr int kVersion = 6;
    constexpr int kHeaderCrc = 5927;
    constexpr int kReservedGlobals = 28; // null, return value, eight parameters

    // The table opens with a zero byte so that offset 0 is the empty string; intern appends
    // without merging duplicates and returns the start offset, e.g. "vantix.qc" lands at 1 and the
    // next string at 11.
    std::string strings(1, '\0');
    const auto intern = [&strings](const char *text) {
        const int at = int(strings.size());
        strings += text;
        strings.push_back('\0');
        return at;
    };
    const int fileName = intern("vantix.qc");

    // Statement 0 is never run; statement 1 returns (OP_DONE).
    std::string statements(16, '\0');

    std::string functionTable;
    // Each record is seven 32-bit fields plus 8 zero bytes, 36 bytes in all, with parameters
    // starting right after the reserved globals and no locals.
    const auto addFunction = [&](int firstStatement, int name) {
        put32(functionTable, firstStatement);
        put32(functionTable, kReservedGlobals); // parm_start
        put32(functionTable, 0);                // locals
        put32(functionTable, 0);                // profile
        put32(functionTable, name);
        put32(functionTable, fileName);
        put32(functionTable, 0); // numparms
        functionTable.append(8, '\0');
    };
    addFunction(0, 0); // function 0 is the null function
    int functionCount = 1;
    // Each listed function starts at statement 1, so any one the engine calls simply returns;
    // kFunctions[i] becomes function number i + 1.
    for (const char *f : kFunctions) {
        addFunction(1, intern(f));
        ++functionCount;
    }

    // A vector occupies three consecutive 32-bit slots; every other type takes one.
    const auto width = [](Type t) { return t == Vector ? 3 : 1; };
    const auto addDef = [](std::string &table, Type type, int offset, int name) {
        put16(table, type);
        put16(table, offset);
        put32(table, name);
    };
    // Definition 0 of globals and of fields is the null definition.
    std::string globalDefs;
    std::string fieldDefs;
    addDef(globalDefs, Void, 0, 0);
    addDef(fieldDefs, Void, 0, 0);
    // Globals are placed after the 28 reserved slots: self at 28, other 29, world 30, time 31, and
    // v_forward, the 32nd entry, at 59, with v_up at 62 because v_forward takes three.
    std::vector<std::int32_t> globalValues(kReservedGlobals, 0);
    for (const Def &g : kGlobals) {
        addDef(globalDefs, g.type, int(globalValues.size()), intern(g.name));
        std::int32_t value = 0;
        // A function global holds that function's number, e.g. ClientConnect, which is
        // kFunctions[5], holds 6; each function global here matches one of the first ten entries.
        if (g.type == Function) // the function's number
            for (int i = 0; i < int(std::size(kFunctions)); ++i)
                if (std::string_view(kFunctions[i]) == g.name)
                    value = i + 1;
        globalValues.push_back(value);
        for (int k = 1; k < width(g.type); ++k)
            globalValues.push_back(0);
    }
    // Field offsets count 32-bit slots within an entity (modelindex 0, absmin 1, absmax 4, ltime
    // 7), and the total becomes the header's last value.
    int entityFields = 0;
    for (const Def &f : kFields) {
        addDef(fieldDefs, f.type, entityFields, intern(f.name));
        entityFields += width(f.type);
    }
    std::string globals;
    for (std::int32_t v : globalValues)
        put32(globals, v);

    // Fifteen 32-bit values: the version, the CRC, six offset and count pairs and the entity field
    // size.
    constexpr int kHeaderSize = 15 * 4;
    std::string out;
    int offset = kHeaderSize;
    put32(out, kVersion);
    put32(out, kHeaderCrc);
    // Records where the next section begins and advances by its byte size, so the sections must be
    // appended in exactly the order of these calls; statements sit at 60 with 16 bytes, so the
    // global definitions start at 76.
    const auto section = [&](const std::string &bytes, int count) {
        put32(out, offset);
        put32(out, count);
        offset += int(bytes.size());
    };
    section(statements, 2);
    // Counts include definition 0, the null one added above.
    section(globalDefs, 1 + int(std::size(kGlobals)));
    section(fieldDefs, 1 + int(std::size(kFields)));
    section(functionTable, functionCount);
    // The string section's count is its length in bytes, not a number of strings.
    section(strings, int(strings.size()));
    // Counts 32-bit global slots, including the reserved ones and each vector part.
    section(globals, int(globalValues.size()));
    put32(out, entityFields);
    out += statements + globalDefs + fieldDefs + functionTable + strings + globals;
    return out;
}

} // namespace vantix::test
